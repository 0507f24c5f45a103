'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');

const { Transitions: T } = loadPage(['transitions']);

test('resolve: canonical, legacy and imported names', () => {
  const cases = [
    [' FADE ', 'fade'],
    ['box', 'box'],
    ['none', 'none'],
    ['slide-left', 'push-left'],
    ['zoom', 'zoom-in'],
    ['split-in', 'split-h'],
    ['blinds', 'blinds-h'],
    ['cover-top', 'cover-top'],
    ['PPTX:VORTEX|FADE', 'fade'],
    ['pptx:ripple|slide-right', 'push-right'],
    ['pptx:vortex', null],
    ['pptx:vortex|', null],
    ['pptx:|fade', null],
    ['pptx:a|b|c', null],
    ['pptx:vortex|swirl', null],
    ['uncover', null],
    ['constructor', null],
    ['__proto__', null],
    ['', null],
    [null, null],
    [undefined, null],
  ];
  for (const [name, canonical] of cases) assert.equal(T.resolve(name), canonical, String(name));
});

test('names, galleries and directions', () => {
  assert.equal(T.NAMES.length, 23);
  assert.deepEqual(plain(T.galleryNames()), plain(T.NAMES.filter((n) => !n.startsWith('cover-'))));
  assert.equal(T.galleryNames().length, 19);
  assert.deepEqual(plain(T.baseNames()),
    ['none', 'fade', 'dissolve', 'push', 'wipe', 'split', 'blinds', 'box', 'zoom', 'flip']);

  const parts = [
    ['push-left', 'push', 'left'],
    ['zoom', 'zoom', 'in'],
    ['split-v', 'split', 'v'],
    ['box', 'box', null],
    ['fade', 'fade', null],
    ['none', 'none', null],
    ['vortex', 'none', null],
  ];
  for (const [name, base, direction] of parts) assert.deepEqual(plain(T.parts(name)), { base, direction }, name);

  const composed = [
    ['wipe', 'left', 'wipe-left'],
    ['split', 'left', 'split-h'],
    ['split', 'v', 'split-v'],
    ['push', null, 'push-left'],
    ['push', 'bottom', 'push-bottom'],
    ['zoom', 'out', 'zoom-out'],
    ['zoom', 'left', 'zoom-in'],
    ['blinds', 'left', 'blinds-h'],
    ['box', 'h', 'box'],
    ['fade', 'in', 'fade'],
    ['none', 'left', 'none'],
    ['', 'left', 'none'],
    ['vortex', 'left', 'none'],
  ];
  for (const [base, direction, name] of composed) assert.equal(T.compose(base, direction), name, base + ' ' + direction);

  const directions = [
    ['push', ['left', 'right', 'top', 'bottom']],
    ['cover', ['left', 'right', 'top', 'bottom']],
    ['wipe', ['left', 'right', 'top', 'bottom']],
    ['split', ['h', 'v']],
    ['blinds', ['h', 'v']],
    ['zoom', ['in', 'out']],
    ['fade', []],
    ['box', []],
    ['vortex', []],
  ];
  for (const [base, list] of directions) assert.deepEqual(plain(T.directionsFor(base)), list, base);
});

test('style text of a transition', () => {
  assert.equal(T.ruleFor('fade', '2s'), 'body { animation: od-t-fade 2s both }');
  assert.equal(T.ruleFor('fade', ''), 'body { animation: od-t-fade 0.4s both }');
  assert.equal(T.ruleFor('slide-left'), 'body { animation: od-t-push-left 0.4s both }');
  assert.equal(T.cssFor('dissolve'), '@keyframes od-t-dissolve {\n  from { opacity: 0 }\n  to { opacity: 1 }\n}\n' +
    'body { animation: od-t-dissolve 0.4s steps(12, end) both }');
  for (const name of ['none', 'vortex', null]) {
    assert.equal(T.keyframesFor(name), '', String(name));
    assert.equal(T.ruleFor(name), '', String(name));
    assert.equal(T.cssFor(name), '', String(name));
  }
  assert.equal(T.keyframeName('box'), 'od-t-box');

  const start = T.TRANSITIONS['blinds-h'].from;
  assert.ok(start.startsWith('clip-path: polygon(0 0.000%, 100% 0.000%, 100% 0.000%, 0 0.000%, 0 12.500%, '), start);
  assert.equal(start.split(', ').length, 32);
  assert.ok(T.TRANSITIONS['blinds-h'].to.startsWith('clip-path: polygon(0 0.000%, 100% 0.000%, 100% 12.500%, 0 12.500%, '));
  assert.ok(T.TRANSITIONS['blinds-v'].from.endsWith('87.500% 0, 87.500% 0, 87.500% 100%, 87.500% 100%)'));
  assert.ok(T.TRANSITIONS['blinds-v'].to.endsWith('87.500% 0, 100.000% 0, 100.000% 100%, 87.500% 100%)'));
});

test('PDF and PowerPoint answers', () => {
  assert.equal(T.pdfFor('none'), null);
  assert.equal(T.pptxFor('none'), null);
  assert.deepEqual(plain(T.pdfFor('push-bottom')), { style: 'Push', di: 90 });
  assert.deepEqual(plain(T.pdfFor('split-v')), { style: 'Split', dm: 'V', m: 'O' });
  assert.equal(T.pptxFor('cover-left'), 'cover');
  assert.equal(T.pptxFor('pptx:vortex|flip'), 'flip');
  const approximate = T.NAMES.filter((n) => T.isApproximate(n));
  assert.deepEqual(plain(approximate), ['zoom-in', 'zoom-out', 'flip']);
  assert.equal(T.isApproximate('zoom'), true);
  assert.equal(T.isApproximate('vortex'), false);
  assert.ok(Object.isFrozen(T) && Object.isFrozen(T.TRANSITIONS) && Object.isFrozen(T.TRANSITIONS.fade.pdf));
});

test('importDuration: the file\'s own timing while it is kept', () => {
  const cases = [
    [{ durationMs: 0 }, '0.01s'],
    [{ durationMs: 1500 }, '1.5s'],
    [{ durationMs: 250 }, '0.25s'],
    [{ durationMs: 2000 }, '2s'],
    [{ durationMs: 4294967295 }, '4294967.295s'],
    [{ durationMs: 2.5 }, null],
    [{ durationMs: -1 }, null],
    [{ durationMs: 4294967296 }, null],
    [{ durationMs: '1500' }, null],
    [{ durationMs: 2.5, speed: 'fast' }, null],
    [{ speed: 'med' }, '0.75s'],
    [{ durationMs: null, speed: 'fast' }, '0.5s'],
    [{ speed: 'slow' }, '1s'],
    [{ speed: 'toString' }, null],
    [{}, null],
    [{ durationMs: 800, settingsChanged: true }, null],
    [{ durationMs: 800, retained: false }, null],
    [{ durationMs: 800, retained: true }, '0.8s'],
    [null, null],
    ['1s', null],
    [[800], null],
  ];
  for (const [source, duration] of cases) assert.equal(T.importDuration(source), duration, JSON.stringify(source));
});

test('importNote: three pieces for the transition pane', () => {
  const kept = 'Original transition timing is retained for PowerPoint export while these settings are unchanged. ';
  const cases = [
    ['pptx:vortex|fade', { effect: 'vortex', unsupported: true, durationMs: 2000 },
      'PowerPoint vortex is not played here. The file\'s Fade fallback is shown. ' + kept +
      'Preview uses the imported duration (2s) and OvraDeck\'s navigation.'],
    ['pptx:vortex', { effect: 'vortex', unsupported: true, durationMs: 2000 },
      'PowerPoint vortex is not played here. No preview effect is substituted. ' + kept +
      'Preview uses OvraDeck\'s default duration and navigation.'],
    ['pptx:fade', { effect: 7, unsupported: true },
      'PowerPoint transition is not played here. No preview effect is substituted. ' + kept +
      'Preview uses OvraDeck\'s default duration and navigation.'],
    ['wipe-right', { effect: 'wipe', speed: 'med' },
      kept + 'Preview uses the imported duration (0.75s) and OvraDeck\'s navigation.'],
    ['wipe-right', { speed: 'med', settingsChanged: true },
      'Transition or timing settings changed, so the original transition will not be restored on PowerPoint ' +
      'export. Preview uses OvraDeck\'s default duration and navigation.'],
    ['wipe-right', { speed: 'med', retained: false },
      'The PowerPoint original could not be retained in this deck. ' +
      'Preview uses OvraDeck\'s default duration and navigation.'],
    ['fade', null, ''],
    ['fade', 'x', ''],
  ];
  for (const [name, source, note] of cases) assert.equal(T.importNote(name, source), note, name);
});

test('withImportedEffect: a never-saved imported slide plays its transition', () => {
  const source = { effect: 'fade', durationMs: 1500 };
  const block = '<style>/* === OVRADECK EFFECTS === */\n' + T.cssFor('fade', '1.5s') + '\n/* === END EFFECTS === */</style>';
  const cases = [
    ['after a head tag with ">" in a quoted value',
      '<html><head data-x="a>b"><title>t</title></head></html>',
      '<html><head data-x="a>b">' + block + '<title>t</title></head></html>'],
    ['a capitalised head after a header-like tag',
      '<!doctype html><HEADER></HEADER><HEAD lang=\'x>y\'>x',
      '<!doctype html><HEADER></HEADER><HEAD lang=\'x>y\'>' + block + 'x'],
    ['no head tag', '<body>x</body>', block + '<body>x</body>'],
    ['a head tag left open', '<head data-x="a>b', block + '<head data-x="a>b'],
  ];
  for (const [label, html, out] of cases) assert.equal(T.withImportedEffect(html, 'fade', source), out, label);

  const saved = '<head><style>/* === OVRADECK EFFECTS === */\nbody{}\n/* === END EFFECTS === */</style></head>';
  const unchanged = [
    ['a slide the editor saved', saved, 'fade', source],
    ['no source record', '<head></head>', 'fade', null],
    ['a source that is not a record', '<head></head>', 'fade', 'fade'],
    ['none plays nothing', '<head></head>', 'none', source],
    ['an unknown effect', '<head></head>', 'pptx:vortex', source],
  ];
  for (const [label, html, name, src] of unchanged) assert.equal(T.withImportedEffect(html, name, src), html, label);
  assert.equal(T.withImportedEffect(7, 'fade', source), 7);
});
