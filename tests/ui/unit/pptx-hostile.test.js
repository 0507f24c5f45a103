'use strict';
// Slide content reaches the package only escaped: a deck whose every text,
// name, tip, typeface, cell, chart label and address holds markup
// characters, characters XML forbids and the marks' own range builds a
// package whose every XML part xmllint reads.

const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const { slide, deck, box, text, build, PNG } = require('../lib/pptx-package.js');
const PptxMap = require('../../../ui/pptx-map.js');

const H = 'A"<b>&amp;\'\u0001\u000B\uFFFE\uE000\uE0011\uE001\uE00F\uE00E\uE011 end';
const hasXmllint = spawnSync('xmllint', ['--version']).status === 0;
const reason = 'xmllint is not installed (scripts/setup.sh installs libxml2-utils)';

function hostileDeck() {
  const run = (t, fields) => Object.assign({ text: t, options: { fontFace: H, color: '112233', lang: H } }, fields);
  const shapes = [
    text('t1', H, { opts: Object.assign(box(0.5, 0.5, 5, 1), { objectName: H, fontFace: H }), action: 'url:https://x.org/?q="<>&' + H, actionTip: H, group: H, anim: { name: H, delayMs: 0, durMs: 10 }, pptx: H }),
    text('t2', H, {
      runs: [run(H, { link: { action: 'url:https://y.org/' + H, tip: H } }), run(H, { omml: '<m:oMath xmlns:m="' + H + '">' }), run(H, { omml: H }), run(H, { smallCaps: true, bulletLook: { color: H, sizePct: 100 } })],
      look: { smallCaps: true, columns: { count: 2, gapPt: 5 } }, opts: Object.assign(box(0.5, 2, 5, 1), { fontFace: H }),
    }),
    { type: 'bullets', id: 'b1', items: [H, H], itemLooks: [{ color: H, sizePct: 'x' }, null], opts: Object.assign(box(6, 0.5, 4, 2), { bullet: true, fontFace: H }) },
    { type: 'table', id: 'tb', rows: [[H, { text: H, options: { fontFace: H, color: 'FFFFFF', fill: { color: '000000' } } }], [{ text: H }, H]], opts: Object.assign(box(6, 3, 4, 1), { fontFace: H, fontSize: 10 }) },
    { type: 'chart', id: 'c1', chartType: 'bar', data: [{ name: H, labels: [H, 'b'], values: [1, 2] }], opts: Object.assign(box(0.5, 3.5, 5, 3), { showLegend: true, legendFontFace: H, catAxisLabelFontFace: H, showTitle: true, title: H }) },
    { type: 'chart', id: 'c2', chartType: 'doughnut', data: [{ name: H, labels: [H, H], values: [1, 2] }], opts: Object.assign(box(6, 4.5, 3, 2), { dataLabelFontFace: H }) },
    { type: 'chart', id: 'c3', chartType: 'scatter', data: [{ name: 'X', values: [1, 2] }, { name: H, values: [3, 4] }], opts: Object.assign(box(9, 4.5, 3, 2), { valAxisLabelFormatCode: H }) },
    { type: 'image', id: 'i1', data: PNG, opts: Object.assign(box(10, 0.5, 1, 1), { objectName: H, altText: H }), recolour: { duotone: [H, H] }, crop: { l: H } },
    { type: 'fallbackImage', id: 'f1', box: Object.assign(box(11, 0.5, 1, 1), { objectName: H }), reason: H, data: PNG },
    { type: 'shape', id: 's1', shapeType: 'rect', opts: Object.assign(box(11, 2, 1, 1), { objectName: H, fill: { color: '00FF00' } }), gradient: { type: 'linear', angle: 0, stops: [{ color: H, pos: 0 }, { color: '000000', pos: 1 }] } },
  ];
  return deck([
    slide(shapes, { notes: H + '\n' + H, section: H }),
    slide([text('t', 'Second')], { section: H, hidden: true, notes: H }),
  ]);
}

function unreadable(parts) {
  const bad = [];
  for (const [name, xml] of Object.entries(parts)) {
    const r = spawnSync('xmllint', ['--noout', '-'], { input: xml, encoding: 'utf8' });
    if (r.status !== 0) bad.push(name + ': ' + r.stderr.split('\n').slice(0, 2).join(' '));
  }
  return bad;
}

test('a deck of hostile values builds a package whose every XML part xmllint reads', { skip: !hasXmllint && !process.env.CI && reason }, async () => {
  assert.ok(hasXmllint, reason);
  const meta = { title: H, author: H, slideIds: [H], keepPptx: true };
  const out = await build(hostileDeck(), meta);
  assert.deepEqual(unreadable(out.parts), []);
  assert.ok(Object.keys(out.parts).length > 20);
  // The words are there as written, less what XML cannot hold.
  const shown = H.replace(/[\u0001\u000B\uFFFE]/g, '').replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;').replace(/'/g, '&apos;');
  assert.ok(out.slide(1).includes('<a:t>' + shown + '</a:t>'), 'the text shape keeps its words');
  assert.ok(out.slide(1).includes('<p:cNvPr id="2" name="' + shown.split('\uE000')[0]), 'its name is escaped once');
  assert.ok(out.parts['ppt/charts/chart1.xml'].includes('b&gt;'), 'the chart keeps its label');
  assert.equal(out.stats.failed.length, 0, JSON.stringify(out.stats.failed));
  const bare = out.slide(1).replace(/\uE006[^\uE007]*\uE007/g, '').replace(new RegExp('[' + '\uE000\uE001\uE00E\uE00F\uE011' + ']', 'g'), '');
  assert.doesNotMatch(bare, /[\uE000-\uE011]/, 'no mark left but origin marks and the slide\'s own characters');
});

test('hostile descriptions mapped by PptxMap build a readable package too', { skip: !hasXmllint && !process.env.CI && reason }, async () => {
  assert.ok(hasXmllint, reason);
  const style = { color: H, fontFamily: H, fontSize: '20px', fontWeight: H, textAlign: H, lineHeight: H, letterSpacing: H, opacity: 1 };
  const node = (id, fields) => Object.assign({ id, tag: 'p', role: 'body', rect: { x: 10, y: 10, w: 300, h: 40 }, style, ancestors: [] }, fields);
  const described = {
    viewport: { w: 960, h: 540 }, background: H,
    nodes: [
      node('a', { text: H, runs: [{ text: H, color: H, link: { action: 'url:https://x.org/' + H, tip: H } }, { text: H, omml: H }], action: 'slide:#1', actionTip: H, odAnim: { name: H, delayMs: 1, durMs: 1 }, pptx: H, odGroup: H }),
      node('b', { role: 'bullets', items: [H, H], itemLooks: [{ color: H, sizePct: 100 }] }),
      node('c', { role: 'table', rows: [[H, H], [H, H]], cells: [[{ color: H, background: H }]] }),
      node('d', { role: 'chart', chart: { type: 'bar', series: [{ name: H, labels: [H], values: [1] }] } }),
      node('e', { role: 'shape', shape: H, style: Object.assign({}, style, { fill: H, stroke: H }) }),
      node('f', { role: 'image', src: PNG, recolour: { clr: [H, H, 1] }, crop: { l: 0.1, t: 0, r: 0, b: 0 } }),
    ],
    unsupported: [{ tag: H, reason: H, rect: {} }],
  };
  const mapped = Object.assign(PptxMap.mapSlide(described, {}), { index: 0, notes: H });
  const out = await build(deck([mapped]), { keepPptx: true, title: H });
  assert.deepEqual(unreadable(out.parts), []);
});
