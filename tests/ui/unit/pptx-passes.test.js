'use strict';
// The package passes, built through the pinned writer under node: text
// (paragraphs, equations, looks, notes), shapes (groups, pictures,
// gradients, backgrounds, scatter axes), entrance effects and click actions.

const test = require('node:test');
const assert = require('node:assert/strict');
const { E, slide, deck, box, text, build, PNG } = require('../lib/pptx-package.js');

const MATH = 'http://schemas.openxmlformats.org/officeDocument/2006/math';
const omml = (letters, extra) => '<m:oMath xmlns:m="' + MATH + '"' + (extra || '') + '><m:r><m:t>' + letters + '</m:t></m:r></m:oMath>';
const one = async (shapes, fields, meta) => build(deck([slide(shapes, fields)]), meta);
const shapesOf = (xml) => xml.match(/<p:sp>[^]*?<\/p:sp>/g) || [];
const count = (xml, re) => (xml.match(re) || []).length;

// ---- text -----------------------------------------------------------------

const TEXT = [
  ['a heading of two runs in two colours keeps one a:pPr, the first run\'s', () => one([text('e1', 'Big Deck', {
    runs: [{ text: 'Big ', options: { color: '111111', align: 'center' } }, { text: 'Deck', options: { color: 'C23049' } }],
  })]), (out) => {
    const para = /<a:p>[^]*?<\/a:p>/.exec(out.slide(1))[0];
    assert.equal(count(para, /<a:pPr\b/g), 1);
    assert.match(para, /^<a:p><a:pPr[^>]*algn="ctr"/);
  }],
  ['a word and an equation: alternate content with a14:m in Choice, the letters in Fallback, one shape id', () => one([text('e1', 'Area x2', {
    runs: [{ text: 'Area ', options: {} }, { text: 'x2', options: {}, omml: omml('x2') }],
  })]), (out) => {
    const xml = out.slide(1);
    const alt = /<mc:AlternateContent xmlns:mc="http:\/\/schemas.openxmlformats.org\/markup-compatibility\/2006"><mc:Choice xmlns:a14="http:\/\/schemas.microsoft.com\/office\/drawing\/2010\/main" Requires="a14">([^]*)<\/mc:Choice><mc:Fallback>([^]*)<\/mc:Fallback><\/mc:AlternateContent>/.exec(xml);
    assert.ok(alt, 'alternate content');
    assert.match(alt[1], /<a14:m><m:oMath xmlns:m="[^"]+"><m:r><m:t>x2<\/m:t><\/m:r><\/m:oMath><\/a14:m>/);
    assert.match(alt[2], /<a:t>Area <\/a:t>[^]*<a:t>x2<\/a:t>/);
    assert.doesNotMatch(alt[2], /a14:m/);
    const ids = [...xml.matchAll(/<p:cNvPr id="(\d+)"/g)].map((m) => m[1]);
    assert.deepEqual(ids.slice(1), ['2', '2']);
    assert.equal(out.stats.degraded['equation-source'], undefined);
  }],
  ['an equation declaring its namespace twice is written with it once; a malformed one as its letters, counted', () => one([
    text('e1', 'y', { runs: [{ text: 'y', options: {}, omml: omml('y', ' xmlns:m="' + MATH + '"') }] }),
    text('e2', 'broken', { runs: [{ text: 'z<1', options: {}, omml: '<m:oMath xmlns:m="' + MATH + '"><m:r>' }, { text: ' and', options: {} }] }),
    text('e3', 'two', { runs: [{ text: 'w', options: {}, omml: '<m:oMath xmlns:m="' + MATH + '"/><m:oMath xmlns:m="' + MATH + '"/>' }] }),
    text('e4', 'other', { runs: [{ text: 'v', options: {}, omml: '<p:sp/>' }] }),
  ]), (out) => {
    const xml = out.slide(1);
    assert.equal(count(xml, /xmlns:m=/g), 1);
    assert.equal(count(xml, /<mc:AlternateContent/g), 1);
    assert.match(xml, /<a:t>z&lt;1<\/a:t>/);
    assert.match(xml, /<a:t>w<\/a:t>/);
    assert.deepEqual(out.stats.degraded, { 'equation-source': 3 });
  }],
  ['small capitals with a link: cap="small" and the link on the run', () => one([text('e1', 'Read more', {
    look: { smallCaps: true },
    runs: [{ text: 'Read ', options: {} }, { text: 'more', options: {}, link: { action: 'url:https://example.org/', tip: null } }],
  })]), (out) => {
    const runs = out.slide(1).match(/<a:r>[^]*?<\/a:r>/g);
    assert.equal(runs.length, 2);
    for (const r of runs) assert.match(r, /<a:rPr [^>]*cap="small"/);
    assert.match(runs[1], /<a:hlinkClick [^>]*r:id="rIdLink1"\/><\/a:rPr><a:t>more<\/a:t>/);
    assert.match(out.parts['ppt/slides/_rels/slide1.xml.rels'], /<Relationship Id="rIdLink1" Type="[^"]+\/hyperlink" Target="https:\/\/example.org\/" TargetMode="External"\/>/);
  }],
  ['two columns at 0.25 in, and a box shrunk to 62.5 % with 10 % less', () => one([
    text('e1', 'Columns', { look: { columns: { count: 2, gapPt: 18 } } }),
    text('e2', 'Shrunk', { opts: Object.assign(box(1, 3, 4, 1), { fontSize: 15 }), look: { fit: { scale: 62500, less: 10000 } } }),
    text('e3', 'Spaced', { opts: Object.assign(box(1, 5, 4, 1), { fontSize: 15, lineSpacing: 20 }), look: { fit: { scale: 62500, less: 10000 } } }),
    text('e4', 'Seventeen', { look: { columns: { count: 17, gapPt: 1 } } }),
  ]), (out) => {
    const [cols, shrunk, spaced, many] = shapesOf(out.slide(1));
    assert.match(cols, /<a:bodyPr [^>]*numCol="2" spcCol="228600">/);
    assert.match(shrunk, /sz="2400"/);
    assert.doesNotMatch(shrunk, /sz="1500"/);
    assert.match(shrunk, /<a:bodyPr [^>]*><a:normAutofit fontScale="62500" lnSpcReduction="10000"\/>/);
    assert.match(spaced, /<a:normAutofit fontScale="62500"\/>/);
    assert.doesNotMatch(many, /numCol/);
  }],
  ['bullet looks: a colour and size, a colour alone leaving the size, items as paragraphs', () => one([
    { type: 'bullets', id: 'e1', items: ['Red', 'Plain', 'Blue'], itemLooks: [{ color: 'ff0000', sizePct: 150 }, null, { color: '0000FF' }], opts: Object.assign(box(1, 1, 4, 2), { bullet: true, fontSize: 18 }) },
  ]), (out) => {
    const paras = out.slide(1).match(/<a:p>[^]*?<\/a:p>/g);
    assert.equal(paras.length, 3);
    assert.match(paras[0], /<a:buClr><a:srgbClr val="FF0000"\/><\/a:buClr><a:buSzPct val="150000"\/><a:buChar/);
    assert.equal(count(paras[0], /buSzPct/g), 1);
    assert.doesNotMatch(paras[1], /buClr/);
    assert.match(paras[2], /<a:buClr><a:srgbClr val="0000FF"\/><\/a:buClr><a:buSzPct val="100000"\/>/);
    assert.match(paras[2], /<a:t>Blue<\/a:t>/);
  }],
  ['notes of three lines, the middle one empty, are three paragraphs', () => one([text('e1', 'Slide')], { notes: 'First & one\n\nThird <line>' }), (out) => {
    const notes = out.parts['ppt/notesSlides/notesSlide1.xml'];
    const body = /<p:sp>(?:(?!<\/p:sp>)[^])*type="body"[^]*?<\/p:sp>/.exec(notes)[0];
    const paras = body.match(/<a:p>[^]*?<\/a:p>/g);
    assert.equal(paras.length, 3);
    assert.match(paras[0], /<a:t>First &amp; one<\/a:t>/);
    assert.equal(paras[1], '<a:p><a:endParaRPr lang="en-US" dirty="0"/></a:p>');
    assert.match(paras[2], /<a:t>Third &lt;line&gt;<\/a:t>/);
  }],
];

for (const [name, make, check] of TEXT) test(name, async () => check(await make()));

test('the looks pass on its own: colour only leaves an existing size; no bullet element leaves the properties alone', () => {
  const para = (ppr, mark) => '<p:sld><a:p>' + ppr + '<a:r><a:rPr/><a:t>' + mark + 'x</a:t></a:r></a:p></p:sld>';
  const looks = [{ color: '00ff00' }, { color: 'nothex', sizePct: 500 }];
  assert.equal(E.looksInSlide(para('<a:pPr><a:buClr>old</a:buClr><a:buSzPct val="7"/><a:buChar char="x"/></a:pPr>', '\uE0090\uE00A'), looks),
    para('<a:pPr><a:buClr><a:srgbClr val="00FF00"/></a:buClr><a:buSzPct val="7"/><a:buChar char="x"/></a:pPr>', ''));
  assert.equal(E.looksInSlide(para('<a:pPr><a:buClr>old</a:buClr><a:buChar/></a:pPr>', '\uE0091\uE00A'), looks), para('<a:pPr><a:buChar/></a:pPr>', ''));
  assert.equal(E.looksInSlide(para('<a:pPr><a:buClr>old</a:buClr></a:pPr>', '\uE0090\uE00A'), looks), para('<a:pPr><a:buClr>old</a:buClr></a:pPr>', ''));
  assert.equal(E.looksInSlide(para('<a:pPr/>', '\uE0099\uE00A'), looks), para('<a:pPr/>', ''));
  assert.equal(E.fitInShape('<p:sp><a:bodyPr/><a:rPr sz="50"/></p:sp>', 100000, 0), '<p:sp><a:bodyPr><a:normAutofit/></a:bodyPr><a:rPr sz="50"/></p:sp>');
  assert.equal(E.fitInShape('<p:sp><a:bodyPr><a:prstTxWarp/><a:noAutofit/></a:bodyPr><a:rPr sz="399999"/></p:sp>', 5000, 0),
    '<p:sp><a:bodyPr><a:prstTxWarp/><a:normAutofit fontScale="5000"/></a:bodyPr><a:rPr sz="400000"/></p:sp>');
  assert.equal(E.fitInShape('<p:sp/>', 4000, 0), '<p:sp/>');
  assert.equal(E.onceEach('<m:oMath a="1" b="2" a="3"><x/></m:oMath>'), '<m:oMath a="1" b="2"><x/></m:oMath>');
});

// ---- shapes ---------------------------------------------------------------

const shape = (id, x, fields) => Object.assign({ type: 'shape', id, shapeType: 'rect', opts: Object.assign(box(x, 1, 1, 1), { fill: { color: '336699' } }) }, fields);

test('three shapes of one diagram in a row are one group with the next free id and a box around all three', async () => {
  const out = await one([shape('a', 1, { group: 'd7' }), shape('b', 3, { group: 'd7' }), shape('c', 5, { group: 'd7' }), shape('d', 7)]);
  const xml = out.slide(1);
  const group = /<p:grpSp><p:nvGrpSpPr><p:cNvPr id="(\d+)" name="([^"]*)"\/><p:cNvGrpSpPr\/><p:nvPr\/><\/p:nvGrpSpPr><p:grpSpPr><a:xfrm>(.*?)<\/a:xfrm><\/p:grpSpPr>([^]*?)<\/p:grpSp>/.exec(xml);
  assert.deepEqual([group[1], group[2]], ['6', 'Diagram 1']);
  assert.equal(group[3], '<a:off x="914400" y="914400"/><a:ext cx="4572000" cy="914400"/><a:chOff x="914400" y="914400"/><a:chExt cx="4572000" cy="914400"/>');
  assert.equal(count(group[4], /<p:sp>/g), 3);
  assert.equal(count(xml, /<p:sp>/g), 4);
});

test('an editor group split by another shape makes two groups of one name; a group of one is not wrapped', async () => {
  const out = await one([shape('a', 1, { group: 'group:g1' }), shape('b', 2, { group: 'group:g1' }), shape('x', 3), shape('c', 4, { group: 'group:g1' }),
    shape('d', 5, { group: 'group:g1' }), shape('e', 6, { group: 'group:solo' })]);
  const names = [...out.slide(1).matchAll(/<p:grpSp><p:nvGrpSpPr><p:cNvPr id="(\d+)" name="([^"]*)"/g)].map((m) => [m[1], m[2]]);
  assert.deepEqual(names, [['8', 'Group 1'], ['9', 'Group 1']]);
  assert.doesNotMatch(out.slide(1), /Group 2/);
});

test('pictures: crops 0.1 and 0.6 with 0.4, a faded greyscale picture keeps its fade first', async () => {
  assert.equal(E.cropXml({ l: 0.1, t: 0, r: 0, b: 0 }), '<a:srcRect l="10000"/>');
  assert.equal(E.cropXml({ l: 0.6, t: 0, r: 0.4, b: 0 }), '');
  assert.equal(E.cropXml({ l: 0, t: 0, r: 0, b: 0 }), '');
  assert.equal(E.cropXml({ l: -0.5, t: 0.25, r: 0, b: 0 }), '<a:srcRect l="-50000" t="25000"/>');
  assert.equal(E.cropXml({ l: 0.1, t: 0 }), '');
  assert.equal(E.recolourXml({ clr: ['FFFFFF', '000000', 0.5], bilevel: 0.5, duotone: ['111111', 'EEEEEE'], grey: true, lum: [0.2, -0.1] }),
    '<a:clrChange><a:clrFrom><a:srgbClr val="FFFFFF"/></a:clrFrom><a:clrTo><a:srgbClr val="000000"><a:alpha val="50000"/></a:srgbClr></a:clrTo></a:clrChange>' +
    '<a:biLevel thresh="50000"/><a:duotone><a:srgbClr val="111111"/><a:srgbClr val="EEEEEE"/></a:duotone><a:grayscl/><a:lum bright="20000" contrast="-10000"/>');
  assert.equal(E.recolourXml({ clr: ['fff', '000000', 1], duotone: ['zzzzzz', '000000'], lum: [2, 0] }), '');
  const out = await one([
    { type: 'image', id: 'e1', data: PNG, opts: Object.assign(box(1, 1, 2, 2), { transparency: 40 }), recolour: { grey: true }, crop: { l: 0.1, t: 0, r: 0, b: 0 } },
    { type: 'image', id: 'e2', data: PNG, opts: box(4, 1, 2, 2), crop: { l: 0.6, t: 0, r: 0.4, b: 0 } },
  ]);
  const pics = out.slide(1).match(/<p:pic>[^]*?<\/p:pic>/g);
  assert.match(pics[0], /<a:blip r:embed="[^"]+">\s*<a:alphaModFix amt="60000"\/><a:grayscl\/><\/a:blip><a:srcRect l="10000"\/>/);
  assert.doesNotMatch(pics[1], /srcRect l=|grayscl/);
  assert.doesNotMatch(out.slide(1), /[\uE010\uE011]/);
});

test('gradient fills at 180 and 90 degrees and radial, on a shape, a text box and the slide', async () => {
  const stops = [{ color: 'FF0000', pos: 0, transparency: 0 }, { color: '0000FF', pos: 1, transparency: 25 }];
  assert.match(E.gradFillXml({ type: 'linear', angle: 180, stops }), /<a:lin ang="5400000" scaled="0"\/><\/a:gradFill>$/);
  assert.match(E.gradFillXml({ type: 'linear', angle: 90, stops }), /<a:lin ang="0" scaled="0"\/>/);
  assert.match(E.gradFillXml({ type: 'linear', angle: 0, stops }), /<a:lin ang="16200000"/);
  assert.equal(E.gradFillXml({ type: 'radial', cx: 0.25, cy: 0.75, circle: true, stops }),
    '<a:gradFill rotWithShape="1"><a:gsLst><a:gs pos="0"><a:srgbClr val="FF0000"/></a:gs><a:gs pos="100000"><a:srgbClr val="0000FF"><a:alpha val="75000"/></a:srgbClr></a:gs></a:gsLst>' +
    '<a:path path="circle"><a:fillToRect l="25000" t="75000" r="75000" b="25000"/></a:path></a:gradFill>');
  assert.equal(E.gradFillXml({ type: 'linear', angle: 0, stops: [stops[0]] }), '');
  assert.equal(E.gradFillXml({ type: 'linear', angle: 0, stops: [stops[0], { color: 'red', pos: 1 }] }), '');
  assert.equal(E.gradFillXml({ type: 'conic', angle: 0, stops }), '');
  const out = await build(deck([
    slide([shape('a', 1, { gradient: { type: 'linear', angle: 180, stops } }), text('t', 'Words', { gradient: { type: 'radial', cx: 0.5, cy: 0.5, stops } })],
      { background: 'FF0000', backgroundGradient: { type: 'linear', angle: 90, stops } }),
    slide([text('t', 'Flat')], { background: '00FF00' }),
  ]));
  const [a, t] = shapesOf(out.slide(1));
  assert.match(a, /<a:prstGeom prst="rect"><a:avLst><\/a:avLst><\/a:prstGeom><a:gradFill rotWithShape="1">[^]*<a:lin ang="5400000" scaled="0"\/><\/a:gradFill><a:ln/);
  assert.doesNotMatch(a, /solidFill><a:srgbClr val="336699"/);
  assert.match(t, /<\/a:prstGeom><a:gradFill rotWithShape="1">[^]*<a:path path="rect">/);
  assert.match(out.slide(1), /<p:bg><p:bgPr><a:gradFill rotWithShape="1">[^]*<a:lin ang="0" scaled="0"\/><\/a:gradFill>/);
  assert.match(out.slide(2), /<p:bg><p:bgPr><a:solidFill><a:srgbClr val="00FF00"\/><\/a:solidFill>/);
});

test('a scatter over dates gets its code on the x numbers and the horizontal axis, General up the side', async () => {
  const out = await one([{
    type: 'chart', id: 'c1', chartType: 'scatter',
    data: [{ name: 'X', values: [45292, 45323, 45352] }, { name: 'Sales', values: [3, 5, 4] }],
    opts: Object.assign(box(1, 1, 6, 4), { lineSize: 0, lineDataSymbol: 'circle', valAxisLabelFormatCode: 'yyyy-mm-dd' }),
  }, {
    type: 'chart', id: 'c2', chartType: 'scatter',
    data: [{ name: 'X', values: [1, 2] }, { name: 'Plain', values: [3, 5] }], opts: box(1, 1, 6, 4),
  }]);
  const dated = out.parts['ppt/charts/chart1.xml'];
  const axes = dated.match(/<c:valAx>[^]*?<\/c:valAx>/g);
  const across = axes.find((a) => /<c:axPos val="[bt]"\/>/.test(a));
  const up = axes.find((a) => /<c:axPos val="[lr]"\/>/.test(a));
  assert.match(across, /<c:numFmt formatCode="yyyy-mm-dd" sourceLinked="0"\/>/);
  assert.match(up, /<c:numFmt formatCode="General"/);
  assert.match(/<c:xVal>[^]*?<\/c:xVal>/.exec(dated)[0], /<c:formatCode>yyyy-mm-dd<\/c:formatCode>/);
  const plain = out.parts['ppt/charts/chart2.xml'];
  assert.doesNotMatch(plain, /yyyy/);
});

// ---- entrance effects -----------------------------------------------------

const animated = (id, name, delayMs, durMs, fields) => text(id, 'Words ' + id, Object.assign({ anim: { name, delayMs, durMs } }, fields));
const timingOf = (xml) => /<p:timing>[^]*<\/p:timing>/.exec(xml);
const effectsOf = (xml) => [...xml.matchAll(/<p:cTn id="\d+" presetID="(\d+)" presetClass="entr" presetSubtype="(\d+)"[^>]*><p:stCondLst><p:cond delay="(\d+)"\/>/g)].map((m) => m.slice(1).map(Number));

test('fly-in-left at 500 ms with no duration, a 0 ms fade as Appear, fly-in-up at 0 ms showing only', async () => {
  const out = await one([animated('a', 'fly-in-left', 500, null), animated('b', 'fade-in', 0, 0), animated('c', 'fly-in-up', 100, 0)]);
  const xml = out.slide(1);
  assert.ok(timingOf(xml));
  assert.deepEqual(effectsOf(xml), [[1, 0, 0], [2, 4, 100], [2, 8, 500]]);
  const fly = /<p:par><p:cTn id="\d+" presetID="2" presetClass="entr" presetSubtype="8"[^]*?<\/p:childTnLst><\/p:cTn><\/p:par>/.exec(xml)[0];
  assert.deepEqual([...fly.matchAll(/<p:anim calcmode="lin" valueType="num"><p:cBhvr additive="base"><p:cTn id="\d+" dur="(\d+)"/g)].map((m) => m[1]), ['600', '600']);
  assert.match(fly, /<p:attrName>ppt_x<\/p:attrName>[^]*?<p:strVal val="0-#ppt_w\/2"\/>[^]*?<p:strVal val="#ppt_x"\/>/);
  const appear = /presetID="1"[^]*?<\/p:par>/.exec(xml)[0];
  assert.doesNotMatch(appear, /p:anim|p:animEffect/);
  const ids = [...timingOf(xml)[0].matchAll(/<p:cTn id="(\d+)"/g)].map((m) => Number(m[1]));
  assert.deepEqual(ids.slice(0, 4), [1, 2, 3, 4]);
  assert.deepEqual(ids.slice(4), ids.slice(4).map((_, k) => 5 + k), 'time nodes numbered in the order made');
  assert.match(xml, /<p:clrMapOvr><a:masterClrMapping\/><\/p:clrMapOvr><p:timing>/);
});

test('equal delays keep their order, no delay comes first; emphasis and unknown names are not written; slide-in is fly-in-left', async () => {
  const out = await one([animated('a', 'rise', 200, 300), animated('b', 'sink', 200, 300), animated('c', 'zoom-in', null, 300),
    animated('d', 'pulse', 0, 300), animated('e', 'nonsense', 0, 300), animated('f', ' Slide-In ', 900, 300)]);
  assert.deepEqual(effectsOf(out.slide(1)), [[23, 16, 0], [42, 0, 200], [47, 0, 200], [2, 8, 900]]);
  assert.doesNotMatch(out.slide(1), /[\uE00D\uE00E]/);
  assert.deepEqual(E.animOf({ name: 'fly-in-left', delayMs: 1e12, durMs: -5 }), { name: 'fly-in-left', delayMs: 3600000, durMs: 0 });
  assert.equal(E.animOf({ name: 5 }), null);
  assert.equal(E.timingFor([['x1', { name: 'rise' }], ['2', { name: 'pulse' }]]), null);
});

test('a slide that has a timing gets no second one and loses its marks; a picture gets an effect but no bldP', async () => {
  const xml = '<p:sld><p:cSld><p:spTree><p:sp><p:nvSpPr><p:cNvPr id="7" name="a\uE00D0\uE00E"/></p:nvSpPr><p:txBody/></p:sp></p:spTree></p:cSld><p:timing/></p:sld>';
  assert.equal(E.animsInSlide(xml, [{ name: 'fade-in', delayMs: 0, durMs: 10 }]), xml.replace('\uE00D0\uE00E', ''));
  const out = await one([animated('t', 'wipe-in-left', 0, 400), { type: 'image', id: 'p', data: PNG, opts: box(5, 1, 1, 1), anim: { name: 'split-in-v', delayMs: 50, durMs: 400 } }]);
  const timing = timingOf(out.slide(1))[0];
  assert.deepEqual(effectsOf(out.slide(1)), [[22, 2, 0], [16, 37, 50]]);
  assert.match(timing, /filter="wipe\(left\)"/);
  assert.match(timing, /filter="barn\(outVertical\)"/);
  assert.deepEqual([...timing.matchAll(/<p:bldP spid="(\d+)" grpId="0" animBg="1"\/>/g)].map((m) => m[1]), ['2']);
});

test('an effect on an equation\'s shape is written once for its one shape id', async () => {
  const out = await one([text('e1', 'x', { runs: [{ text: 'x', options: {}, omml: omml('x') }], anim: { name: 'fade-in', delayMs: 0, durMs: 500 } })]);
  assert.equal(count(out.slide(1), /presetClass="entr"/g), 1);
  assert.equal(count(out.slide(1), /<p:bldP /g), 1);
});

// ---- click actions and links ------------------------------------------------

const acting = (id, action, fields) => text(id, 'Go ' + id, Object.assign({ action }, fields));

test('click actions: next, a slide by id, one given up on, addresses, a quoted tip, an unnamed shape', async () => {
  const slides = deck([
    slide([
      acting('a', 'next'),
      acting('b', 'slide:s3', { actionTip: 'Say "hi" & <go>' }),
      acting('c', 'slide:gone', { opts: Object.assign(box(1, 1, 2, 1), { objectName: 'Kept name' }) }),
      acting('d', 'url:HTTPS://Example.org/a?b=1&c=2'),
      acting('e', 'url:javascript:alert(1)'),
      acting('f', 'slide:#6'),
    ]),
    slide([text('x', 'Two')]), slide([text('x', 'Three')]), slide([text('x', 'Four')]), slide([text('x', 'Five')]),
  ]);
  const out = await build(slides, { slideIds: ['s1', 's2', 's3', 's4', 's5'] });
  const xml = out.slide(1);
  const tags = [...xml.matchAll(/<p:cNvPr id="\d+" name="([^"]*)"(\/>|>(.*?)<\/p:cNvPr>)/g)].slice(1).map((m) => [m[1], m[3] || '']);
  const R = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"';
  assert.deepEqual(tags, [
    ['Link 1', '<a:hlinkClick ' + R + ' r:id="" action="ppaction://hlinkshowjump?jump=nextslide"/>'],
    ['Link 2', '<a:hlinkClick ' + R + ' r:id="rIdAct2" action="ppaction://hlinksldjump" tooltip="Say &quot;hi&quot; &amp; &lt;go&gt;"/>'],
    ['Kept name', ''],
    ['Link 4', '<a:hlinkClick ' + R + ' r:id="rIdAct4"/>'],
    ['Link 5', ''],
    ['Link 6', ''],
  ]);
  const rels = out.parts['ppt/slides/_rels/slide1.xml.rels'];
  assert.match(rels, /<Relationship Id="rIdAct2" Type="http:\/\/schemas.openxmlformats.org\/officeDocument\/2006\/relationships\/slide" Target="slide3.xml"\/>/);
  assert.match(rels, /<Relationship Id="rIdAct4" Type="[^"]+\/hyperlink" Target="HTTPS:\/\/Example.org\/a\?b=1&amp;c=2" TargetMode="External"\/>/);
  assert.doesNotMatch(rels, /rIdAct[156]/);
  assert.doesNotMatch(xml, /[\uE002\uE003]/);
});

test('a slide without an id keeps its place: the slide after it is still found by its own', async () => {
  const slides = deck([slide([acting('a', 'slide:s3')]), slide([text('x', 'Two')]), slide([text('x', 'Three')])]);
  const out = await build(slides, { slideIds: ['s1', null, 's3'] });
  assert.match(out.parts['ppt/slides/_rels/slide1.xml.rels'], /<Relationship Id="rIdAct1" Type="[^"]+\/slide" Target="slide3.xml"\/>/);
});

test('slide:#5 without slide ids is a jump to slide 5; a link inside a sentence touches only its run', async () => {
  assert.deepEqual(E.hlinkFor('slide:#5', []), { action: 'ppaction://hlinksldjump', rel: { type: 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide', target: 'slide5.xml', external: false } });
  assert.equal(E.hlinkFor('slide:#0', []), null);
  assert.equal(E.hlinkFor('slide:#6', ['a', 'b', 'c', 'd', 'e']), null);
  assert.equal(E.hlinkFor('url:mailto:ann@example.org').rel.target, 'mailto:ann@example.org');
  assert.equal(E.hlinkFor('url:  https://x.org  ').rel.target, 'https://x.org');
  assert.equal(E.hlinkFor('url:file:///etc/passwd'), null);
  assert.equal(E.hlinkFor('elsewhere'), null);
  const out = await one([text('e1', 'See the page now', {
    runs: [{ text: 'See ', options: {} }, { text: 'the page', options: { underline: { style: 'sng' } }, link: { action: 'previous', tip: 'Back' } }, { text: ' now', options: {} }],
  })]);
  const runs = out.slide(1).match(/<a:r>[^]*?<\/a:r>/g);
  assert.deepEqual(runs.map((r) => /hlinkClick/.test(r)), [false, true, false]);
  assert.match(runs[1], /<a:hlinkClick [^>]*r:id="" action="ppaction:\/\/hlinkshowjump\?jump=previousslide" tooltip="Back"\/><\/a:rPr><a:t>the page<\/a:t>/);
  assert.match(runs[0], /<a:t>See <\/a:t>/);
});

test('a run\'s own link element is replaced, and the link goes before a mouse-over or extension list', () => {
  const xml = '<p:sld><a:r><a:rPr b="1"><a:solidFill/><a:hlinkClick r:id="old"/><a:extLst/></a:rPr><a:t>\uE0020\uE003word</a:t></a:r></p:sld>';
  const done = E.actionsInSlide(xml, false, [{ action: 'first', tip: null }], []);
  assert.equal(done.xml, '<p:sld><a:r><a:rPr b="1"><a:solidFill/><a:hlinkClick xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" r:id="" action="ppaction://hlinkshowjump?jump=firstslide"/><a:extLst/></a:rPr><a:t>word</a:t></a:r></p:sld>');
  assert.deepEqual(done.added, []);
  const noRels = E.actionsInSlide('<p:cNvPr id="2" name="\uE0020\uE003"></p:cNvPr>', false, [{ action: 'url:https://x.org', tip: null }], []);
  assert.deepEqual(noRels, { xml: '<p:cNvPr id="2" name="Link 1"></p:cNvPr>', added: [] });
  const twice = E.actionsInSlide('<p:cNvPr id="2" name="a\uE0020\uE003"/><p:cNvPr id="2" name="a\uE0020\uE003"/>', true, [{ action: 'url:https://x.org', tip: null }], []);
  assert.equal(twice.added.length, 1, 'both copies refer to one relationship');
});
