'use strict';
// Slides laid out in a real engine at the export's render size (960 x 540)
// and described: which elements become nodes and of what kind, in what
// order, with which looks, and what the mapper makes of them.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');
const { slidePage } = require('../lib/slide-page.js');
const Shapes = require('../../../ui/shapes.js');

const LIMIT = { timeout: 60000 };
const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

let browser;
let slide;
test.before(async () => {
  browser = await startBrowser();
  slide = await slidePage(browser);
});
test.after(async () => { await browser.stop(); });

const byText = (d, text) => d.nodes.find((n) => n.text === text);
const byTag = (d, tag) => d.nodes.filter((n) => n.tag === tag);
const near = (a, b, label) => assert.ok(Math.abs(a - b) < 0.6, `${label}: ${a} is not about ${b}`);

// Each case: a slide's body and what its description must show.
const CASES = [
  ['a heading with a coloured word is one title of two runs; the word\'s own node sits under it',
    '<h1 style="font: 700 48px sans-serif; color: rgb(20, 20, 20)">Introducing <span style="color: rgb(200, 0, 0)">Deck</span></h1>',
    ({ described: d, mapped: m }) => {
      const h = d.nodes[0];
      assert.deepEqual([h.role, h.text, h.runs.map((r) => [r.text, r.color])],
        ['title', 'Introducing Deck', [['Introducing ', 'rgb(20, 20, 20)'], ['Deck', 'rgb(200, 0, 0)']]]);
      assert.deepEqual(d.nodes[1].ancestors, [h.id]);
      assert.deepEqual(m.shapes.map((s) => [s.type, s.runs.length]), [['text', 2]]);
    }],
  ['a div of nine span words is one text node with runs, and one text box',
    '<div style="font-size: 28px">' + 'one two three four five six seven eight nine'.split(' ')
      .map((w, i) => `<span${i === 4 ? ' style="font-weight: 700"' : ''}>${w}</span> `).join('') + '</div>',
    ({ described: d, mapped: m }) => {
      const box = d.nodes[0];
      assert.deepEqual([box.tag, box.role, box.text], ['div', null, 'one two three four five six seven eight nine']);
      assert.ok(box.runs.length >= 9);
      assert.equal(byTag(d, 'span').length, 9);
      for (const s of byTag(d, 'span')) assert.deepEqual(s.ancestors, [box.id]);
      assert.deepEqual(m.shapes.map((s) => s.type), ['text']);
    }],
  ['words in front of a fraction box are loose words aligned right',
    '<div style="display: flex; align-items: center; font-size: 32px">NSE = 1 − <div style="display: inline-flex; flex-direction: column"><span>a</span><span>b</span></div></div>',
    ({ described: d }) => {
      const loose = d.nodes.find((n) => n.tag === 'text');
      assert.deepEqual([loose.id.endsWith('-t1'), loose.text, loose.style.textAlign, loose.role], [true, 'NSE = 1 −', 'right', null]);
      assert.equal(loose.ancestors[0], loose.id.slice(0, -3));
    }],
  ['a card paints its panel first; the full-bleed wrapper is the background and no panel',
    '<div style="position: absolute; inset: 0; background: rgb(10, 20, 30)"><div style="background: rgb(240, 240, 250); padding: 20px; width: 300px; border-radius: 8px">' +
      '<h2>Card</h2><p>Body</p></div></div>',
    ({ described: d, mapped: m }) => {
      assert.equal(d.background, 'rgb(10, 20, 30)');
      assert.deepEqual(d.nodes.map((n) => n.role), ['panel', 'title', 'body']);
      assert.deepEqual([d.nodes[0].paint.fill, d.nodes[0].paint.radius], ['rgb(240, 240, 250)', 8]);
      assert.deepEqual([m.background, m.shapes[0].shapeType], ['0A141E', 'roundRect']);
    }],
  ['a div at opacity 0 hides every descendant, though each reports opacity 1',
    '<p>Shown</p><div style="opacity: 0"><p>Gone</p><div><h1>Also gone</h1></div></div>',
    ({ described: d }) => assert.deepEqual(d.nodes.map((n) => n.text), ['Shown'])],
  ['sliders are drawn: at the minimum no fill, above the maximum the knob at the end',
    '<input type="range" min="0" max="10" value="0" style="position: absolute; margin: 0; left: 100px; top: 100px; width: 216px; height: 20px">' +
      '<input type="range" min="0" max="10" value="50" style="position: absolute; margin: 0; left: 100px; top: 200px; width: 216px; height: 20px">',
    ({ described: d }) => {
      const [low, high] = [d.nodes.slice(0, 2), d.nodes.slice(2)];
      assert.deepEqual(low.map((n) => n.id.replace(/^e\d+/, '')), ['-track', '-knob']);
      assert.deepEqual(high.map((n) => n.id.replace(/^e\d+/, '')), ['-track', '-fill', '-knob']);
      near(high[2].rect.x + high[2].rect.w, 316, 'the knob ends at the slider\'s right edge');
      near(low[1].rect.x, 100, 'the low knob starts at the left edge');
      assert.deepEqual(high[1].paint.fill, 'rgb(0, 117, 255)');
    }],
  ['a broken picture and a bordered frame are named; the frame\'s border is a panel',
    '<img src="data:image/png;base64,AAAA" alt="">' +
      '<iframe style="border: 3px solid rgb(0, 0, 0); width: 200px; height: 100px"></iframe>',
    ({ described: d, mapped: m }) => {
      assert.deepEqual(d.unsupported.map((u) => [u.tag, u.reason]), [['img', 'image-not-loaded'], ['iframe', 'embedded-frame']]);
      const frame = d.nodes.find((n) => n.tag === 'iframe' && n.role === 'panel');
      assert.deepEqual([frame.paint.stroke.width, frame.paint.edges], [3, null]);
      assert.equal(m.shapes.some((s) => s.type === 'fallbackImage' && s.id === d.nodes.find((n) => n.tag === 'img').id), false,
        'the broken picture has no size and maps to nothing');
      assert.deepEqual(m.stats.droppedBy, { 'image-not-loaded': 1, 'embedded-frame': 1 });
    }],
  ['turns: a paragraph in a turned box loses it, one turned 20° keeps its upright box, a skewed one loses it',
    '<div style="transform: rotate(10deg); position: absolute; left: 20px; top: 20px"><p style="margin: 0">Inside</p></div>' +
      '<p style="position: absolute; margin: 0; left: 300px; top: 200px; width: 200px; height: 40px; transform: rotate(20deg)">Turned</p>' +
      '<p style="position: absolute; margin: 0; left: 300px; top: 400px; width: 200px; height: 40px; transform: skewX(20deg)">Skewed</p>',
    ({ described: d }) => {
      const [inside, turned, skewed] = ['Inside', 'Turned', 'Skewed'].map((t) => byText(d, t));
      assert.deepEqual([inside.degraded, inside.turn], ['rotation-lost', undefined]);
      assert.deepEqual([turned.turn.angle, turned.turn.flipH, turned.degraded], [20, false, undefined]);
      near(turned.turn.w, 200, 'upright width');
      near(turned.turn.h, 40, 'upright height');
      near(turned.turn.cx, 400, 'centre x');
      near(turned.turn.cy, 220, 'centre y');
      assert.ok(turned.rect.h > 80, 'the rectangle is the turned shape\'s box');
      assert.deepEqual([skewed.degraded, skewed.turn], ['rotation-lost', undefined]);
    }],
  ['copies of one imported shape are numbered in document order; groups and effects come from the nearest',
    '<div data-pptx="s5" data-pptx-group="g7"><p>First</p></div><p data-pptx="s5">Second</p>' +
      '<div data-od-group="g1" data-od-anim="rise" style="animation-delay: 1.5s; animation-duration: 90000000ms"><p>Late</p></div>' +
      '<p data-od-anim="fade-in" style="animation-delay: -1s">Negative</p><p data-od-anim="Not A Name">Unnamed</p>',
    ({ described: d }) => {
      assert.deepEqual([byText(d, 'First').pptx, byText(d, 'First').pptxGroup, byText(d, 'Second').pptx], ['s5#0', 'g7', 's5#1']);
      assert.deepEqual([byText(d, 'Late').odGroup, byText(d, 'Late').odAnim], ['g1', { name: 'rise', delayMs: 1500, durMs: 3600000 }]);
      assert.deepEqual(byText(d, 'Negative').odAnim, { name: 'fade-in', delayMs: null, durMs: null });
      assert.equal(byText(d, 'Unnamed').odAnim, undefined);
    }],
  ['list paragraphs: levels, schemes, start numbers and bullets',
    '<div data-od-role="body" style="font-size: 24px"><ul><li>Top<ul><li>Second<ul><li>Third</li></ul></li></ul></li></ul>' +
      '<ol data-od-num="romanUcParenR" start="3"><li>Roman</li></ol><ol data-od-num="bogus" style="list-style-type: lower-alpha"><li>Alpha</li></ol>' +
      '<ul style="list-style: none"><li>Plain</li></ul><ul style="list-style-type: square"><li data-od-level="4">Square</li></ul></div>',
    ({ described: d, mapped: m }) => {
      const runs = d.nodes[0].runs.filter((r) => r.text.trim());
      const li = (text) => runs.find((r) => r.text === text).li;
      assert.deepEqual([li('Top').level, li('Second').level, li('Third').level], [0, 1, 2]);
      assert.deepEqual([li('Top').kind, li('Top').glyph, li('Second').glyph], ['bullet', '\u2022', '\u25CB']);
      assert.deepEqual([li('Roman').scheme, li('Roman').startAt, li('Alpha').scheme], ['romanUcParenR', 3, 'alphaLcPeriod']);
      assert.equal(li('Plain'), undefined);
      assert.deepEqual([li('Square').level, li('Square').glyph], [4, '\u25AA']);
      const bullets = m.shapes[0].runs.map((r) => [r.text, r.options.bullet || null]);
      assert.deepEqual(bullets.find((b) => b[0] === 'Roman')[1], { type: 'number', style: 'romanUcParenR', startAt: 3 });
      assert.deepEqual(bullets.find((b) => b[0] === 'Square')[1], { code: '25AA' });
    }],
  ['gradients of boxes, of the slide and of an imported outline',
    '<style>body { background: linear-gradient(180deg, rgb(0, 0, 0), rgb(0, 0, 80)); }</style>' +
      '<div style="width: 200px; height: 50px; background: linear-gradient(to right, rgb(255, 0, 0) 0%, rgb(0, 0, 255))"></div>' +
      '<div style="width: 200px; height: 50px; background: radial-gradient(circle at 25% 75%, rgb(255, 255, 255), rgb(0, 0, 0))"></div>' +
      '<div data-od-shape="ellipse" style="position: relative; width: 200px; height: 100px"><svg data-od-geom="1" viewBox="0 0 200 100" style="position: absolute; inset: 0">' +
      '<defs><linearGradient id="g"><stop offset="0" stop-color="rgb(1, 2, 3)"/><stop offset="1" stop-color="rgb(4, 5, 6)"/></linearGradient></defs>' +
      '<path d="M0 50 A100 50 0 1 0 200 50 A100 50 0 1 0 0 50Z" fill="url(#g)" stroke="rgb(0, 0, 0)" stroke-width="2" stroke-dasharray="8 6"/></svg></div>',
    ({ described: d, mapped: m }) => {
      assert.deepEqual(d.backgroundGradient, { type: 'linear', angle: 180, stops: [{ color: 'rgb(0, 0, 0)', pos: 0 }, { color: 'rgb(0, 0, 80)', pos: 1 }] });
      assert.equal(d.background, 'rgb(0, 0, 0)', 'a gradient background gives its first colour');
      const [bar, round, outline] = d.nodes;
      assert.deepEqual([bar.paint.fill, bar.paint.gradient.angle, bar.paint.gradient.stops.map((s) => s.pos)], ['rgb(255, 0, 0)', 90, [0, 1]]);
      assert.deepEqual([round.paint.gradient.type, round.paint.gradient.circle, round.paint.gradient.cx, round.paint.gradient.cy], ['radial', true, 0.25, 0.75]);
      assert.deepEqual([outline.outline, outline.shape, outline.paint.fill, outline.paint.gradient.angle, outline.paint.stroke.dash], [true, 'ellipse', 'rgb(1, 2, 3)', 90, [4, 3]]);
      assert.deepEqual([m.shapes[2].shapeType, m.shapes[2].opts.line.dashType, m.backgroundGradient.angle], ['ellipse', 'dash', 180]);
    }],
  ['an imported picture keeps its crop, recolouring and fade',
    `<div data-od-role="image" data-od-recolour="grey;lum 0.1 -0.2" style="position: relative; overflow: hidden; width: 200px; height: 100px; opacity: 0.5">` +
      `<img src="${PNG}" style="position: absolute; width: 125%; height: 100%; left: -25%; top: 0%"><svg width="0" height="0"><filter id="f"></filter></svg></div>` +
      `<div data-od-role="image" style="width: 100px; height: 100px; filter: blur(2px)"><img src="${PNG}" style="width: 100%; height: 100%"></div>`,
    ({ described: d, mapped: m }) => {
      const [picture, blurred] = d.nodes.filter((n) => n.role === 'image' && n.tag === 'div');
      assert.deepEqual([picture.src, picture.crop, picture.recolour], [PNG, { l: 0.2, t: 0, r: 0, b: 0 }, { grey: true, lum: [0.1, -0.2], alpha: 0.5 }]);
      assert.equal(blurred.unreadPicture, true, 'a filter PowerPoint has no form for');
      assert.deepEqual(m.shapes.filter((s) => s.id === picture.id).map((s) => [s.type, s.opts.transparency]), [['image', 50]]);
      assert.deepEqual(m.shapes.filter((s) => s.id === blurred.id).map((s) => s.reason), ['picture-unread']);
    }],
  ['the fields block: a slide number, and a date the slide keeps current',
    '<div data-od-generated="fields" style="position:absolute;inset:0;pointer-events:none;">' +
      '<div data-od-field="footer" style="position:absolute;left:5vmin;right:5vmin;display:flex;gap:2vmin;align-items:baseline;font-size:1.7vmin;bottom:3vmin;justify-content:space-between;">' +
      '<span data-od-field="footer-text"></span><span data-od-field="date">1 May</span><span data-od-field="slide-number">3 / 9</span></div></div>' +
      '<script data-od-generated="fields">void 0;</script>',
    ({ described: d, mapped: m }) => {
      assert.deepEqual(d.nodes.filter((n) => n.field).map((n) => n.field), ['date-today', 'slide-number']);
      assert.deepEqual(m.shapes.map((s) => [s.text, s.opts.objectName]), [['1 May', 'OvraDeck date today'], ['3 / 9', 'OvraDeck slide number']]);
    }],
  ['paint: a rule under a row, an outline on four sides, shadows, and a CSS shape',
    '<div style="width: 300px; height: 30px; border-bottom: 2px solid rgb(200, 200, 200)"></div>' +
      '<div style="width: 300px; height: 30px; border: 1px dashed rgb(0, 0, 0); box-shadow: rgb(0, 0, 0) 0px 0px 0px 0px"></div>' +
      '<div style="width: 300px; height: 30px; background: rgb(9, 9, 9); box-shadow: inset 0 2px 4px rgb(0, 0, 0)"></div>' +
      '<div style="width: 300px; height: 30px; background: rgb(9, 9, 9); box-shadow: 0 4px 8px rgba(0, 0, 0, 0.2)"></div>' +
      '<div data-od-role="shape" data-od-shape="ellipse" style="width: 100px; height: 100px; background: rgb(1, 2, 3)">Inside</div>',
    ({ described: d }) => {
      const [rule, outlined, inset, shadowed, shape] = d.nodes;
      assert.deepEqual([rule.paint.stroke, rule.paint.edges], [null, [{ side: 'bottom', color: 'rgb(200, 200, 200)', width: 2 }]]);
      assert.deepEqual([outlined.paint.stroke, outlined.paint.shadow], [{ color: 'rgb(0, 0, 0)', width: 1, style: 'dashed' }, null]);
      assert.equal(inset.paint.shadow, null);
      assert.deepEqual(shadowed.paint.shadow, { offsetX: 0, offsetY: 4, blur: 8, color: 'rgba(0, 0, 0, 0.2)' });
      assert.deepEqual([shape.role, shape.shape], ['panel', 'ellipse']);
      assert.equal(d.nodes.filter((n) => n.id === shape.id && n.role !== 'panel').length, 0, 'a painted CSS shape is its panel alone');
    }],
  ['one look in a bigger span: no runs, and the span\'s size; a list of role body keeps its role',
    '<h1 style="font-size: 30px"><span style="font-size: 60px">Big</span></h1>' +
      '<ul data-od-role="body"><li>Each</li><li>On its own</li></ul>',
    ({ described: d, mapped: m }) => {
      const h = d.nodes[0];
      assert.deepEqual([h.runs, h.style.fontSize], [undefined, '60px']);
      const list = d.nodes.find((n) => n.tag === 'ul');
      assert.deepEqual([list.role, list.items, list.text], ['body', ['Each', 'On its own'], undefined]);
      assert.deepEqual(m.shapes.map((s) => s.text), ['Big', 'Each', 'On its own'], 'the mapper passes the list by; its items are body text');
    }],
  ['a chart keeps its binding, the series it drew and the theme colours',
    '<style>:root { --od-accent: rgb(1, 2, 3); --od-secondary: rgb(4, 5, 6); }</style>' +
      '<div data-od-role="chart" style="width: 300px; height: 200px" data-od-chart=\'{"type":"column","colors":["#112233"]}\' ' +
      'data-od-chart-series=\'[{"name":"S","labels":["a","b"],"values":[1,2]}]\'></div>' +
      '<div data-od-role="chart" style="width: 300px; height: 200px" data-od-chart="not json"></div>',
    ({ described: d, mapped: m }) => {
      const [kept, broken] = d.nodes;
      assert.deepEqual([kept.chart.type, kept.chart.series[0].values, kept.chart.themeColors.slice(0, 2)], ['column', [1, 2], ['rgb(1, 2, 3)', 'rgb(4, 5, 6)']]);
      assert.equal(broken.chart, null);
      assert.deepEqual(m.shapes.map((s) => [s.type, s.chartType || s.reason]), [['chart', 'bar'], ['fallbackImage', 'chart-unbound']]);
      assert.equal(d.nodes.length, 2, 'the colour probe is gone again');
    }],
  ['shapes drawn in the theme\'s colour are written in the colour the theme gives them now, or a style rule gives one',
    '<style>:root { --od-accent: rgb(26, 127, 55) } svg.ruled ellipse { fill: rgb(0, 0, 200) }</style>' +
      Shapes.markup('Ellipse') + Shapes.markup('Ellipse').replace('<svg ', '<svg class="ruled" ') + Shapes.markup('Line'),
    ({ described: d, mapped: m }) => {
      // The filled ones have no outline on the slide, so none in the file.
      assert.deepEqual(d.nodes.map((n) => [n.shape, n.style.fill, n.style.stroke]),
        [['ellipse', 'rgb(26, 127, 55)', 'none'], ['ellipse', 'rgb(0, 0, 200)', 'none'], ['line', 'none', 'rgb(26, 127, 55)']]);
      assert.deepEqual(m.shapes.map((s) => [s.opts.fill && s.opts.fill.color, s.opts.line && s.opts.line.color]),
        [['1A7F37', undefined], ['0000C8', undefined], [undefined, '1A7F37']]);
    }],
  ['a legend key drawn by ::before is a swatch left of its words, whichever way its rule is written',
    '<style>.key::before { content: ""; width: 10px; height: 10px; background: rgb(0, 128, 0); margin-right: 6px; position: absolute; left: -16px; top: 3px }' +
      '@media screen { .held:before { content: "x"; width: 8px; height: 8px; background: rgb(0, 0, 200); position: absolute; left: -12px } }' +
      '.nest { & .deep::before { content: ""; width: 6px; height: 6px; background: rgb(200, 0, 0); position: absolute; left: -10px } }' +
      '.clear::before { content: ""; width: 6px; height: 6px; position: absolute }</style>' +
      '<span class="key" style="position: absolute; left: 100px; top: 100px; font-size: 16px">Sales</span>' +
      '<span class="held" style="position: absolute; left: 100px; top: 200px; font-size: 16px">Held</span>' +
      '<div class="nest"><span class="deep" style="position: absolute; left: 100px; top: 300px; font-size: 16px">Deep</span></div>' +
      '<span class="clear" style="position: absolute; left: 100px; top: 400px">Clear</span>' +
      '<span style="position: absolute; left: 300px; top: 100px">Plain</span>',
    ({ described: d }) => {
      const keys = byTag(d, 'before');
      assert.deepEqual(keys.map((k) => k.paint.fill), ['rgb(0, 128, 0)', 'rgb(0, 0, 200)', 'rgb(200, 0, 0)'], 'no key for a transparent or absent ::before');
      const sales = byText(d, 'Sales');
      assert.equal(keys[0].id, sales.id + '-before');
      near(keys[0].rect.x, sales.rect.x - 10 - 6, 'left of the words by its margin');
      near(keys[0].rect.y + keys[0].rect.h / 2, sales.rect.y + sales.rect.h / 2, 'centred on the words');
      near(keys[1].rect.x, byText(d, 'Held').rect.x - 8 - 4, 'a gap of 4 px without a margin');
    }],
];

for (const [name, body, check] of CASES) {
  test(name, LIMIT, async () => {
    check(await slide.describe(body));
    assert.deepEqual(slide.pageErrors.map(String), []);
  });
}

test('an empty slide and a document without a body', LIMIT, async () => {
  const { described, mapped } = await slide.describe('<div style="width: 100px; height: 100px"></div>');
  assert.deepEqual([described.nodes, described.background, mapped.background, mapped.shapes], [[], null, 'FFFFFF', []]);
  const none = await slide.page.evaluate(() => SlideDescribe.describeSlide(document.implementation.createDocument(null, 'x'), {}));
  assert.deepEqual(none, { viewport: { w: 0, h: 0 }, background: null, backgroundGradient: null, nodes: [], unsupported: [] });
});

test('which elements are asked for a ::before: those its rules name, or all when a rule cannot be read', LIMIT, async () => {
  await slide.load('<style>p.a::before { content: "" } @supports (display: grid) { @media screen { li:nth-child(2)::before { content: "" } } }</style>' +
    '<p class="a">A</p><p class="b">B</p><ul><li>1</li><li>2</li></ul>');
  const asked = await slide.page.evaluate(() => {
    const named = (test) => Array.from(document.body.querySelectorAll('p, li'), (el) => test(el)).join(' ');
    const first = named(SlideRead.beforeTest(document));
    const none = SlideRead.beforeTest(document.implementation.createHTMLDocument(''))(document.body);
    const nested = document.createElement('style');
    nested.textContent = '.b { &::before { content: "" } }';
    document.head.appendChild(nested);
    const all = named(SlideRead.beforeTest(document));
    return { first, none, all };
  });
  assert.deepEqual(asked, { first: 'true false false true', none: false, all: 'true true true true' });
});
