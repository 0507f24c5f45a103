'use strict';
// Described slides mapped to PowerPoint shapes: the conversions from CSS
// pixels and computed colours to inches, points and hex, the role-to-shape
// rules on hand-made descriptions, and descriptions forged by a hostile
// slide, which must map to something finite, escaped and harmless.

const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');

const { PptxMap: M } = loadPage(['text-scan', 'pptx-units', 'pptx-map']);

const STYLE = {
  color: 'rgb(20, 20, 20)', fontFamily: 'Inter', fontSize: '32px', fontWeight: '400', fontStyle: 'normal',
  textAlign: 'left', lineHeight: 'normal', letterSpacing: 'normal', textTransform: 'none', textDecorationLine: 'none',
  writingMode: 'horizontal-tb', textOrientation: 'mixed', rotate: 'none', fontVariantCaps: 'normal',
  columnCount: 'auto', columnGap: 'normal', backgroundColor: 'rgba(0, 0, 0, 0)', borderColor: 'rgb(20, 20, 20)',
  paddingTop: '0px', paddingRight: '0px', paddingBottom: '0px', paddingLeft: '0px', display: 'block',
  flexDirection: 'row', justifyContent: 'normal', opacity: 1,
};

let serial = 0;
function node(over) {
  serial += 1;
  const style = Object.assign({}, STYLE, over && over.style);
  return Object.assign({ id: 'e' + serial, tag: 'p', role: 'body', rect: { x: 96, y: 54, w: 480, h: 40 }, ancestors: [] }, over, { style });
}

// A 960 x 540 slide on the 13.333 x 7.5 in page.
function mapped(nodes, extra) {
  return plain(M.mapSlide(Object.assign({ viewport: { w: 960, h: 540 }, background: null, nodes, unsupported: [] }, extra), {}));
}

const run = (text, over) => Object.assign({
  text, color: 'rgb(20, 20, 20)', baseline: null, bold: false, italic: false, underline: false, strike: false,
  fontSize: '32px', smallCaps: false,
}, over);

test('conversions from the rendered slide to the writer\'s units', () => {
  const four3 = M.scaler({ w: 1024, h: 768 }, { widthIn: 10, heightIn: 7.5 });
  const wide = M.scaler({ w: 1, h: 540 }, { heightIn: 7.5 });
  const stretched = M.scaler({ w: 1920, h: 540 }, {});
  const cases = [
    ['a 4:3 viewport on a 4:3 page keeps both axes', [four3.x(1024), four3.y(768), four3.x(512)], [10, 7.5, 5]],
    ['a 16:9 page over a wider viewport scales the axes apart', [stretched.x(1920), stretched.y(540)], [13.333, 7.5]],
    ['16 px at 540 px on 7.5 in is 16 pt', wide.pt(16), 16],
    ['2 px is raised to 6 pt', wide.pt(2), 6],
    ['a letter spacing of 0.1 px is 0.1 pt, not raised', wide.pts(0.1), 0.1],
    ['a viewport of zero reads as one pixel', M.scaler({ w: 0, h: 0 }, {}).x(1), 13.333],
    ['an invisible rgba() colour is no colour, not black', M.toHex('rgba(0, 0, 0, 0)'), null],
    ['rgba() keeps its digits and gives its alpha as transparency', [M.toHex('rgba(10, 20, 30, 0.15)'), M.transparencyOf('rgba(10, 20, 30, 0.15)')], ['0A141E', 85]],
    ['color(srgb) channels from 0 to 1', M.toHex('color(srgb 1 0.5 0)'), 'FF8000'],
    ['a colour name has no hex, so the caller\'s default applies', M.toHex('red'), null],
    ['short and long hex, with or without #', [M.toHex('#abc'), M.toHex('a1b2c3'), M.toHex('#11223344')], ['AABBCC', 'A1B2C3', null]],
    ['an opaque colour has no transparency', M.transparencyOf('rgb(1, 2, 3)'), undefined],
    ['a shadow 4 px straight down', plain(M.shadowSpec({ offsetX: 0, offsetY: 4, blur: 0, color: 'rgb(0, 0, 0)' }, wide)),
      { type: 'outer', color: '000000', blur: 0, offset: 4, angle: 90, opacity: 0.35 }],
    ['a shadow in a colour at alpha 0.2 keeps that opacity', M.shadowSpec({ offsetX: 2, offsetY: 0, blur: 4, color: 'rgba(0, 0, 0, 0.2)' }, wide).opacity, 0.2],
    ['a one-value dash [3] is 3, 3: dash', M.dashTypeOf([3]), 'dash'],
    ['[2, 1.5] ties sysDash and sysDot: the earlier entry', M.dashTypeOf([2, 1.5]), 'sysDash'],
    ['a dotted border is a dotted line whatever the pattern', M.dashTypeOf([9, 1], 'dotted'), 'sysDot'],
    ['no pattern is no dash', M.dashTypeOf(null), undefined],
    ['safeText drops a control character and escapes the mark range', M.safeText('a\u0001b\uE003c\uE011'), 'ab\uE00FDc\uE00FR'],
    ['safeText of nothing is empty text', M.safeText(undefined), ''],
    ['a generic family becomes a face people have', [M.typeface('sans-serif'), M.typeface(' Monospace '), M.typeface('Inter')], ['Arial', 'Courier New', 'Inter']],
    ['a middle stop written transparent takes the next stop\'s colour at 100',
      plain(M.gradientSpec({ type: 'linear', angle: 450, stops: [{ color: 'rgb(255, 0, 0)', pos: 0 }, { color: 'transparent', pos: 0.5 }, { color: 'rgb(0, 0, 255)', pos: 1 }] })),
      { type: 'linear', angle: 90, stops: [{ color: 'FF0000', transparency: 0, pos: 0 }, { color: '0000FF', transparency: 100, pos: 0.5 }, { color: '0000FF', transparency: 0, pos: 1 }] }],
    ['a radial gradient centred outside the box is none',
      M.gradientSpec({ type: 'radial', cx: 1.5, cy: 0.5, stops: [{ color: '#000', pos: 0 }, { color: '#fff', pos: 1 }] }), undefined],
    ['a centred box moves left by its slack and widens by twice it', plain(M.withSlack({ x: 1.665, y: 1, w: 10, h: 1 }, 'center')), { x: 0.865, y: 1, w: 11.6, h: 1 }],
    ['a narrow box gets at least 0.14 in', plain(M.withSlack({ x: 1, y: 1, w: 1, h: 1 }, 'left')), { x: 1, y: 1, w: 1.14, h: 1 }],
  ];
  for (const [label, got, expected] of cases) assert.deepEqual(plain(got), expected, label);
});

test('hand-drawn outlines as the writer\'s points', () => {
  const box = { w: 2, h: 1 };
  const arc = M.custPoints({ d: 'M 0 100 C 55 100 100 55 100 0', x: 0, y: 0, w: 100, h: 100 }, box);
  assert.deepEqual(plain(arc), [
    { x: 0, y: 1, moveTo: true },
    { x: 2, y: 0, curve: { type: 'cubic', x1: 1.1, y1: 1, x2: 2, y2: 0.55 } },
  ], 'a quarter arc is one cubic, in inches of the box');
  const many = 'M 0 0' + ' L 1 1'.repeat(4000);
  const refused = [
    ['4,001 points', { d: many, x: 0, y: 0, w: 100, h: 100 }, box],
    ['an arc command (A)', { d: 'M 0 0 A 5 5 0 0 1 10 10', x: 0, y: 0, w: 100, h: 100 }, box],
    ['a coordinate of 101 in on a large box', { d: 'M 0 0 L 101 0', x: 0, y: 0, w: 1, h: 1 }, { w: 20, h: 20 }],
    ['a coordinate 12 times the box away', { d: 'M 0 0 L 1200 0', x: 0, y: 0, w: 100, h: 100 }, box],
    ['a command where a number should be', { d: 'M 0 L 1 1', x: 0, y: 0, w: 100, h: 100 }, box],
    ['only moves and closes', { d: 'M 0 0 Z', x: 0, y: 0, w: 100, h: 100 }, box],
    ['no viewBox width', { d: 'M 0 0 L 1 1', x: 0, y: 0, w: 0, h: 100 }, box],
  ];
  for (const [label, path, b] of refused) assert.equal(M.custPoints(path, b), null, label);
  assert.equal(M.custPoints({ d: 'M 0 0' + ' L 1 1'.repeat(3999), x: 0, y: 0, w: 100, h: 100 }, box).length, 4000, '4,000 points are taken');

  const drawn = mapped([node({ role: 'panel', tag: 'div', paint: { fill: 'rgb(1, 2, 3)', stroke: null, edges: null, radius: 0, shadow: null },
    shape: 'custom', outline: true, path: { d: many, x: 0, y: 0, w: 100, h: 100 } })]);
  assert.equal(drawn.shapes[0].shapeType, 'rect', 'an outline that cannot be read is its box');
  assert.equal(drawn.shapes[0].degraded, 'custom-shape-as-box');
  assert.deepEqual(drawn.stats.degraded, { 'custom-shape-as-box': 1 });
});

test('text shapes: runs, paragraphs, slack, one-line labels, lists and fields', () => {
  const title = node({ tag: 'h1', role: 'title', text: 'Introducing Deck', style: { fontSize: '48px', fontWeight: '700' },
    runs: [run('Introducing ', { fontSize: '48px', bold: true }), run('Deck', { color: 'rgb(200, 0, 0)', fontSize: '48px', bold: true })] });
  const [t] = mapped([title]).shapes;
  assert.equal(t.type, 'text');
  assert.deepEqual(t.runs.map((r) => [r.text, r.options.color]), [['Introducing ', '141414'], ['Deck', 'C80000']]);
  for (const r of t.runs) {
    assert.equal(r.options.fontSize, undefined, 'a run does not repeat the box\'s size');
    assert.equal(r.options.fontFace, undefined, 'nor its face');
  }
  assert.deepEqual([t.opts.fontSize, t.opts.fontFace, t.opts.bold], [48, 'Inter', true]);

  const card = node({ text: 'First\nSecond', runs: [run('First'), run('\n'), run('Second')] });
  const [c] = mapped([card]).shapes;
  assert.deepEqual(c.runs.map((r) => [r.text, !!r.options.breakLine]), [['First', true], ['Second', false]], 'two paragraphs stay two');

  const centred = node({ tag: 'h1', role: 'title', text: 'Centred', rect: { x: 120, y: 40, w: 800, h: 80 }, style: { textAlign: 'center' } });
  const [ct] = plain(M.mapSlide({ viewport: { w: 960, h: 540 }, nodes: [centred] }, { widthIn: 12, heightIn: 7.5 })).shapes;
  assert.deepEqual([ct.opts.x, ct.opts.w], [0.7, 11.6], 'a 10 in centred title moves 0.8 in left and widens 1.6 in');

  const labels = mapped([
    node({ role: 'label', text: 'Twelve chars', rect: { x: 0, y: 0, w: 200, h: 40 } }),
    node({ role: 'label', text: 'A label that runs to forty-one characters', rect: { x: 0, y: 0, w: 200, h: 40 } }),
  ]).shapes;
  assert.deepEqual(labels.map((l) => l.opts.wrap), [false, undefined]);

  const numbered = node({
    tag: 'div', role: 'body', text: 'Third\nFourth',
    runs: [
      run('Third', { li: { level: 0, look: null, kind: 'number', scheme: 'romanUcParenR', startAt: 3 } }), run('\n'),
      run('Fourth', { li: { level: 1, look: { color: 'rgb(255, 0, 0)' }, kind: 'number', scheme: 'nonsense', startAt: 3 } }), run('\n'),
    ],
  });
  const [n] = mapped([numbered]).shapes;
  assert.deepEqual(n.runs.map((r) => [r.text, r.options.bullet, r.options.indentLevel, r.bulletLook, !!r.options.breakLine]), [
    ['Third', { type: 'number', style: 'romanUcParenR', startAt: 3 }, undefined, undefined, true],
    ['Fourth', { type: 'number', style: 'arabicPeriod', startAt: 3 }, 1, { color: 'FF0000' }, false],
  ], '`start` 3 numbers from 3, and the last paragraph adds no empty one');

  const list = node({ role: 'bullets', tag: 'ul', items: ['One', '  ', 'Two'], itemLooks: [null, null, { size: 1.5 }] });
  const [b] = mapped([list]).shapes;
  assert.deepEqual([b.type, b.items, b.itemLooks, b.opts.bullet], ['bullets', ['One', 'Two'], [null, { sizePct: 150 }], true]);

  const fields = mapped([
    node({ role: 'label', text: '3', field: 'slide-number' }),
    node({ role: 'label', text: '1 May', field: 'date-today' }),
  ]).shapes;
  assert.deepEqual(fields.map((f) => f.opts.objectName), ['OvraDeck slide number', 'OvraDeck date today']);

  const looks = mapped([node({ text: 'Set in columns', fit: { scale: 62500, less: 10000 },
    style: { columnCount: '2', columnGap: '18px', fontVariantCaps: 'small-caps', textTransform: 'uppercase' } })]).shapes[0];
  assert.deepEqual([looks.text, looks.look], ['SET IN COLUMNS', { smallCaps: true, columns: { count: 2, gapPt: 18 }, fit: { scale: 62500, less: 10000 } }]);

  const upright = mapped([node({ text: 'Turned', turn: { angle: 20, flipH: false, w: 200, h: 40, cx: 480, cy: 270 }, rect: { x: 370, y: 200, w: 220, h: 140 } })]).shapes[0];
  assert.deepEqual([upright.opts.y, upright.opts.h, upright.opts.rotate], [3.4722, 0.5556, 20], 'a turned box is placed by its upright box');
});

test('pictures, panels, rules, preset shapes and tables', () => {
  const png = 'data:image/png;base64,iVBORw0KGgo=';
  const shapes = mapped([
    node({ role: 'image', tag: 'div', src: png, crop: { l: 0.1, t: 0, r: 0, b: 0 }, recolour: { grey: true, alpha: 0.4 } }),
    node({ role: 'image', tag: 'svg', src: 'data:image/svg+xml;charset=utf-8,%3Csvg%3E' }),
    node({ role: 'image', tag: 'video', src: 'clip.mp4' }),
    node({ role: 'image', tag: 'img', src: null }),
    node({ role: 'image', tag: 'div', unreadPicture: true, src: png }),
    node({ role: 'panel', tag: 'div', style: { opacity: 0.5 }, paint: { fill: 'rgba(0, 0, 255, 0.5)', stroke: { color: 'rgb(0, 0, 0)', width: 2, style: 'dashed' }, edges: null, radius: 12, shadow: null } }),
    node({ role: 'panel', tag: 'tr', rect: { x: 0, y: 100, w: 960, h: 40 }, paint: { fill: null, stroke: null, radius: 0, shadow: null,
      edges: [{ side: 'bottom', color: 'rgb(200, 200, 200)', width: 2 }, { side: 'top', color: 'rgb(9, 9, 9)', width: 1 }] } }),
    node({ role: 'shape', tag: 'svg', shape: 'line', rect: { x: 10, y: 10, w: 300, h: 0 }, style: { fill: 'none', stroke: 'rgb(255, 0, 0)', strokeWidth: 3 }, head: 'oval', tail: 'bogus' }),
    node({ role: 'shape', tag: 'svg', shape: null }),
    node({ role: 'table', tag: 'table', rows: [['A', 'B'], ['1', '2']], cells: [[{ fill: 'rgb(0, 0, 0)', fontWeight: '700', colspan: 2 }, null]], colWidths: [300, 100] }),
    node({ role: 'table', tag: 'table', rows: [] }),
  ]).shapes;
  const [image, svg, video, none, unread, panel, rule, ruleBelow, line, unnamed, table, empty] = shapes;
  assert.deepEqual([image.type, image.data, image.crop, image.recolour, image.opts.transparency],
    ['image', png, { l: 0.1, t: 0, r: 0, b: 0 }, { grey: true, alpha: 0.4 }, 60]);
  assert.deepEqual([svg, video, none, unread].map((s) => [s.type, s.reason]),
    [['fallbackImage', 'svg-picture'], ['fallbackImage', 'video-poster'], ['fallbackImage', 'image-no-source'], ['fallbackImage', 'picture-unread']]);
  assert.equal(svg.src.startsWith('data:image/svg+xml'), true, 'the driver can draw it from its source');
  assert.deepEqual([panel.shapeType, panel.claims, panel.opts.fill, panel.opts.line.dashType, panel.opts.rectRadius > 0],
    ['roundRect', false, { color: '0000FF', transparency: 75 }, 'dash', true], 'a fade on a half-transparent fill');
  assert.deepEqual([rule.opts.y, rule.opts.h, rule.opts.fill.color, ruleBelow.opts.y, ruleBelow.opts.h, ruleBelow.opts.fill.color, ruleBelow.id],
    [1.3889, 0.0139, '090909', 1.9167, 0.0278, 'C8C8C8', rule.id], 'a row ruled above and below keeps both rules, top first');
  assert.deepEqual([line.shapeType, line.opts.line.beginArrowType, line.opts.line.endArrowType, line.opts.fill], ['line', 'oval', undefined, undefined]);
  assert.equal(unnamed.reason, 'shape-unnamed');
  assert.deepEqual(table.rows, [[{ text: 'A', options: { fill: { color: '000000' }, bold: true, colspan: 2 } }, 'B'], ['1', '2']]);
  assert.deepEqual([table.opts.colW, table.opts.border], [[4.9999, 1.6666], { pt: 0.5, color: '141414' }]);
  assert.equal(empty.reason, 'table-empty');
});

test('a deck picture named by its address is a picture when its type is one PowerPoint takes', () => {
  const head = 'ovra-app://localhost/.deck/k3y/images/';
  const cases = [
    [head + 'a.jpg?image/jpeg', 'image', null],
    [head + 'odd%20name.png?image/png', 'image', null],
    [head + 'v.svg?image/svg+xml', 'fallbackImage', 'image-not-raster'],
    [head + 'x.JPG?application/octet-stream', 'fallbackImage', 'image-not-raster'],
    ['ovra-app://localhost/.deck/k3y/manifest.json?image/png', 'fallbackImage', 'image-not-raster'],
    ['https://example.com/images/a.jpg?image/jpeg', 'fallbackImage', 'image-not-raster'],
  ];
  for (const [src, type, reason] of cases) {
    const shape = mapped([node({ role: 'image', tag: 'img', src })]).shapes[0];
    assert.deepEqual([shape.type, shape.reason || null], [type, reason], src);
    assert.equal(type === 'image' ? shape.data : shape.src, src, src + ': its address goes on');
  }
});

test('charts: types, colours and scatters', () => {
  const series = [{ name: 'A', labels: ['x', 'y'], values: [1, 2] }, { name: 'B', labels: ['x', 'y'], values: [3, 4] }];
  const chart = (binding) => mapped([node({ role: 'chart', tag: 'div', chart: binding })]).shapes[0];
  const bar = chart({ type: 'bar', series, colors: ['#ff0000'], themeColors: ['rgb(0, 0, 255)', null] });
  assert.deepEqual([bar.type, bar.chartType, bar.opts.barDir, bar.opts.showLegend, bar.opts.chartColors], ['chart', 'bar', 'bar', true, ['FF0000', '0000FF']]);
  const donut = chart({ type: 'donut', series: series.slice(0, 1), colors: ['ff0000'] });
  assert.deepEqual([donut.chartType, donut.opts.chartColors, donut.opts.showLegend], ['doughnut', undefined, undefined]);
  assert.deepEqual([chart({ type: 'radar', series }).reason, chart({ type: 'bar' }).reason, chart(null).reason], ['chart-type-unknown', 'chart-unbound', 'chart-unbound']);
  assert.equal(chart({ series }).chartType, 'bar', 'a chart with no type is taken as bars');
  const titled = chart({ type: 'column', title: '  Ships per week ', series });
  assert.deepEqual([titled.opts.showTitle, titled.opts.title], [true, 'Ships per week'], 'the binding\'s title is the chart\'s');
  for (const none of [undefined, '', '   ', 7]) assert.equal(chart({ type: 'column', title: none, series }).opts.showTitle, undefined, String(none));

  const shared = chart({ type: 'scatter', xDates: true, series: [{ name: 'A', values: [1, 2], x: [10, 20] }, { name: 'B', values: [3, 4], x: [10, 20] }] });
  assert.deepEqual([shared.chartType, shared.data.map((s) => s.name), shared.data[0].values, shared.opts.valAxisLabelFormatCode, shared.opts.lineSize],
    ['scatter', ['X', 'A', 'B'], [10, 20], 'yyyy-mm-dd', 0], 'series sharing x make a native scatter');
  const apart = chart({ type: 'scatter', series: [{ name: 'A', labels: ['1', '2'], values: [1, 2], x: [1, 2] }, { name: 'B', labels: ['1', '2'], values: [3, 4], x: [1, 3] }] });
  assert.deepEqual([apart.chartType, apart.opts.lineSize, apart.opts.lineDataSymbol], ['line', 0, 'circle'], 'different x: markers over labels, no line');
});

test('a slide: what owns what, outlines with words, groups, stats and the viewport', () => {
  const slide = mapped([
    node({ id: 'p1', role: 'panel', tag: 'div', paint: { fill: 'rgb(1, 1, 1)', stroke: null, edges: null, radius: 0, shadow: null } }),
    node({ id: 'h', tag: 'div', role: null, text: 'Nine words', runs: [run('Nine '), run('words', { bold: true })], ancestors: ['p1'] }),
    node({ id: 's', tag: 'span', role: null, text: 'words', ancestors: ['h', 'p1'] }),
    node({ id: 'o', role: 'panel', tag: 'div', outline: true, shape: 'ellipse', paint: { fill: 'rgb(0, 128, 0)', stroke: null, edges: null, radius: 0, shadow: null },
      rect: { x: 100, y: 100, w: 200, h: 200 }, odAnim: { name: 'rise', delayMs: 200, durMs: null }, pptx: 's7#0' }),
    node({ id: 'o', tag: 'div', role: 'body', text: 'Inside', rect: { x: 120, y: 180, w: 160, h: 40 }, odAnim: { name: 'rise', delayMs: 200, durMs: null }, pptx: 's7#0' }),
    node({ id: 'd', role: 'diagram', tag: 'div' }),
    node({ id: 'd1', role: 'label', text: 'Step', ancestors: ['d'], odGroup: 'g1' }),
    node({ id: 'g', role: 'label', text: 'Grouped', odGroup: 'g1', action: 'next', actionTip: 'On' }),
    node({ id: 'icon', role: 'icon', tag: 'svg' }),
  ], { unsupported: [{ tag: 'iframe', reason: 'embedded-frame', rect: { x: 0, y: 0, w: 10, h: 10 } }] });
  assert.deepEqual(slide.shapes.map((s) => [s.id, s.type]), [['p1', 'shape'], ['h', 'text'], ['o', 'text'], ['d1', 'text'], ['g', 'text'], ['icon', 'fallbackImage']],
    'a text block owns its spans; a panel owns nothing');
  const words = slide.shapes[2];
  assert.deepEqual([words.opts.shape, words.opts.x, words.opts.w, words.opts.fill, words.anim, words.pptx],
    ['ellipse', 1.3889, 2.7777, { color: '008000', transparency: 0 }, { name: 'rise', delayMs: 200, durMs: null }, 's7#0'],
    'an outline and its words are one shape at the outline\'s box');
  assert.deepEqual([slide.shapes[3].group, slide.shapes[4].group, slide.shapes[4].action, slide.shapes[4].actionTip], ['d', 'group:g1', 'next', 'On'],
    'a diagram\'s group beats an editor group');
  assert.deepEqual(slide.stats, { total: 6, native: 5, rasterised: 1, byReason: { 'empty-element': 1 }, degraded: {}, dropped: 1, droppedBy: { 'embedded-frame': 1 } });
  assert.deepEqual([slide.background, slide.dropped[0].reason], ['FFFFFF', 'embedded-frame'], 'a slide with nothing painted is white');

  const unmeasured = M.mapSlide({ viewport: { w: 0, h: 0 }, nodes: [node({ text: 'Anything', rect: { x: 10, y: 10, w: 100, h: 20 } })] }, { widthIn: 0, heightIn: Infinity });
  const json = JSON.stringify(unmeasured);
  assert.doesNotMatch(json, /Infinity|NaN|null,"y"/);
  assert.equal(unmeasured.shapes.length, 1, 'a zero viewport is read as 1280 x 720');
});

// Every string of a mapped value, with where it stands.
function strings(value, at, out) {
  if (typeof value === 'string') out.push([at, value]);
  else if (Array.isArray(value)) value.forEach((v, i) => strings(v, at + '[' + i + ']', out));
  else if (value && typeof value === 'object') for (const k of Object.keys(value)) strings(value[k], at + '.' + k, out);
  return out;
}

function numbers(value, out) {
  if (typeof value === 'number') out.push(value);
  else if (value && typeof value === 'object') for (const k of Object.keys(value)) numbers(value[k], out);
  return out;
}

test('descriptions forged by the slide map to finite, escaped values and touch no prototype', () => {
  const evil = 'a"<>&\u0000\u0008\u000B\uFFFE\uE000\uE005\uE011 z';
  const big = 1e308;
  const forged = JSON.parse(JSON.stringify({
    viewport: { w: 'wide', h: -5 },
    background: 'rgb(1e400, 2, 3)',
    backgroundGradient: { type: 'linear', angle: big, stops: [{ color: 'rgb(1, 2, 3)', pos: 0 }, { color: 'rgb(1, 2, 3)', pos: 1 }] },
    unsupported: [7, { tag: evil, reason: '__proto__', rect: { x: big, y: 'y' } }],
    nodes: [
      null, 5, 'text', [],
      { id: evil, role: 'title', text: evil, rect: { x: big, y: -big, w: big, h: big }, style: { fontSize: '1e308px', fontFamily: '"Evil" <b>&amp;', color: { r: 1 }, opacity: 'x', lineHeight: '1e999px' },
        runs: [{ text: evil, color: 'rgb(300, -1, 2)', fontSize: 'Infinitypx', link: { action: evil, tip: 5 }, omml: evil, li: { level: 1e9, kind: 'number', scheme: evil, startAt: big } }, 'run', null],
        fit: { scale: big, less: -1 }, field: '__proto__', degraded: '__proto__ constructor', odAnim: { name: evil, delayMs: big, durMs: -big }, pptx: evil, action: evil, actionTip: evil },
      { id: 'x', role: 'bullets', items: [evil, 7, null], itemLooks: 'no', style: 'no', rect: { x: 0, y: 0, w: 10, h: 10 }, ancestors: 'e1' },
      { id: 'c', role: 'chart', rect: { x: 0, y: 0, w: 100, h: 100 },
        chart: JSON.parse('{"__proto__":{"polluted":1},"type":"bar","colors":["<x>"],"series":[{"name":"' + evil.replace(/"/g, '\\"').replace(/[\u0000-\u001f]/g, '') + '","labels":["<a>",{"__proto__":1}],"values":["1e999",null,{}]}],"themeColors":[1]}') },
      { id: 't', role: 'table', rect: { x: 0, y: 0, w: 100, h: 100 }, rows: [[evil, 5], 'row'], cells: [[{ fill: evil, colspan: big, fontSize: '1e308px' }]], colWidths: [big, big] },
      { id: 'i', role: 'image', tag: 'img', src: 'data:image/png;base64,' + evil, rect: { x: 0, y: 0, w: 100, h: 100 }, crop: { l: big, t: 0, r: 0, b: 0 }, recolour: { lum: [big, 0], duotone: [evil, 'FFFFFF'], alpha: big } },
      { id: 'p', role: 'panel', tag: 'div', rect: { x: 0, y: 0, w: 100, h: 100 }, shape: evil, outline: 'yes',
        paint: { fill: evil, stroke: { color: evil, width: big, dash: [big] }, edges: [{ side: '__proto__' }], radius: big, shadow: { offsetX: big, offsetY: big, blur: big, color: evil }, gradient: { type: 'radial', cx: 0.5, cy: 0.5, stops: [{ color: evil, pos: 0 }, { color: 'rgb(0, 0, 0)', pos: 1 }] } } },
      { id: 'q', role: 'panel', tag: 'div', rect: { x: 0, y: 0, w: 100, h: 100 }, shape: 'custom', path: { d: evil, x: 0, y: 0, w: big, h: big }, paint: { fill: 'rgb(0, 0, 0)' } },
      { id: 's', role: 'shape', tag: 'svg', rect: { x: 0, y: 0, w: 100, h: 100 }, shape: 'line', style: { stroke: evil, strokeWidth: big, fill: evil } },
    ],
  }).replace(/"__proto__x"/g, '"__proto__"'));
  let out;
  assert.doesNotThrow(() => {
    out = M.mapSlide(forged, { widthIn: big, heightIn: 'tall' });
  });
  assert.equal({}.polluted, undefined);
  assert.equal(Object.prototype.polluted, undefined);
  for (const n of numbers(out, [])) assert.ok(Number.isFinite(n), 'every number is finite: ' + n);
  assert.doesNotMatch(JSON.stringify(out), /Infinity|NaN/);
  for (const [at, s] of strings(out, 'slide', [])) {
    assert.doesNotMatch(s, /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]/, at + ' holds no character XML forbids');
    assert.doesNotMatch(s.replace(/\uE00F[A-R]/g, ''), /[\uE000-\uE011]/, at + ' holds no mark of its own');
    if (/(^|\.)(color|background)$|chartColors\[\d+\]$/.test(at)) assert.match(s, /^[0-9A-F]{6}$/, at + ' is six hex digits');
  }
  const shapes = plain(out.shapes);
  const title = shapes.find((s) => s.type === 'text');
  assert.equal(title.opts.fontFace, '"Evil" <b>&amp;', 'a hostile family is text like any other: the writer escapes it');
  assert.equal(title.opts.objectName, undefined, 'an unknown field names nothing');
  const chart = shapes.find((s) => s.type === 'chart');
  assert.deepEqual(chart.data[0].labels, ['<a>', ''], 'labels are texts; an object is none');
  assert.deepEqual(chart.data[0].values, [0, 0, 0]);
  assert.equal(M.mapSlide('not a record').background, 'FFFFFF', 'a record that is not an object is a white slide');
  assert.deepEqual(plain(M.mapSlide(null).shapes), []);
});
