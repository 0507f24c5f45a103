'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');

const { SlideSize: S } = loadPage(['slide-size']);
const asModule = require('../../../ui/slide-size.js');

for (const [where, M] of [['page script', S], ['module', asModule]]) {
  test(`completing a stored size (${where})`, () => {
    const cases = [
      ['nothing stored is the responsive 16:9 default', null,
        { mode: 'responsive', preset: '16-9', width: 1920, height: 1080 }],
      ['a missing record is the default', undefined,
        { mode: 'responsive', preset: '16-9', width: 1920, height: 1080 }],
      ['a preset decides the size', { mode: 'fixed', preset: '4-3', width: 500, height: 500 },
        { mode: 'fixed', preset: '4-3', width: 1024, height: 768 }],
      ['a custom zero width takes the default width', { mode: 'fixed', preset: 'custom', width: 0, height: 600 },
        { mode: 'fixed', preset: 'custom', width: 1920, height: 600 }],
      ['a negative width is at least one pixel', { mode: 'fixed', preset: 'custom', width: -5, height: 600 },
        { mode: 'fixed', preset: 'custom', width: 1, height: 600 }],
      ['an unknown mode is responsive and keeps the size', { mode: 'stretch', preset: 'custom', width: 800, height: 600 },
        { mode: 'responsive', preset: 'custom', width: 800, height: 600 }],
      ['a text width is not a number', { mode: 'fixed', preset: 'custom', width: '800', height: 600, css: '' },
        { mode: 'fixed', preset: 'custom', width: 1920, height: 600, css: '' }],
    ];
    for (const [label, stored, expected] of cases) assert.deepEqual(plain(M.normalise(stored)), expected, label);
  });

  test(`aspects, ratios and PowerPoint pages (${where})`, () => {
    assert.deepEqual(plain(M.ratio(1920, 1080)), { w: 16, h: 9 });
    assert.deepEqual(plain(M.ratio(1122, 794)), { w: 561, h: 397 });
    assert.deepEqual(plain(M.ratio(0, -3)), { w: 1, h: 1 });
    assert.equal(M.aspect({ mode: 'fixed', preset: 'a4-portrait' }), '397 / 561');
    assert.equal(M.aspectNumber({ mode: 'fixed', preset: '16-9' }), 1920 / 1080);
    const pages = [
      [{ mode: 'fixed', preset: 'custom', width: 1000, height: 1000 }, { w: 7.5, h: 7.5 }],
      [{ mode: 'fixed', preset: 'custom', width: 1000, height: 2000 }, { w: 7.5, h: 15 }],
      [{ mode: 'fixed', preset: 'custom', width: 2560, height: 1080 }, { w: 17.778, h: 7.5 }],
      [{ mode: 'fixed', preset: '16-9' }, { w: 13.333, h: 7.5 }],
      [{ mode: 'fixed', preset: 'a4-portrait' }, { w: 8.268, h: 11.693 }],
      [null, { w: 13.333, h: 7.5 }],
      // An imported file's own page wins over its preset's.
      [{ mode: 'fixed', preset: '16-9', width: 1920, height: 1080, pptx_page: { cx: 9144000, cy: 5143500 } }, { w: 10, h: 5.625 }],
      [{ mode: 'fixed', preset: '4-3', pptx_page: { cx: 9144000, cy: 6858000 } }, { w: 10, h: 7.5 }],
      [{ mode: 'fixed', preset: '16-9', pptx_page: { cx: 0, cy: 5143500 } }, { w: 13.333, h: 7.5 }],
      [{ mode: 'fixed', preset: '16-9', pptx_page: { cx: '9144000', cy: 5143500 } }, { w: 13.333, h: 7.5 }],
      [{ mode: 'fixed', preset: '16-9', pptx_page: null }, { w: 13.333, h: 7.5 }],
    ];
    for (const [size, page] of pages) assert.deepEqual(plain(M.pptxInches(size)), page, JSON.stringify(size));
  });

  test(`presets and the size block (${where})`, () => {
    assert.deepEqual(plain(M.PRESETS.map((p) => p.id)),
      ['16-9', '16-10', '4-3', 'a4-landscape', 'a4-portrait', 'letter-landscape', 'custom']);
    assert.equal(M.preset('letter-landscape').short, 'Letter');
    assert.equal(M.preset('nope'), null);
    for (const size of [null, { mode: 'fixed', preset: '4-3' }, { mode: 'fixed', preset: 'custom', width: 3, height: 4 }]) {
      assert.equal(M.css(size), '');
    }
  });
}
