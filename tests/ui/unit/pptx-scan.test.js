'use strict';
// The page's package scan over packages made here: what each rule counts,
// how the lines word it, and what the scan refuses.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const JSZip = require('jszip');
const { loadPage, plain, outcome } = require('../lib/load.js');

const page = loadPage(['zip-limits-values', 'zip-limits', 'pptx-scan']);
const { PptxScan } = page;

const NS = ' xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"' +
  ' xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"' +
  ' xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"';

function slide(body, after) {
  return '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<p:sld' + NS + '><p:cSld><p:spTree>' +
    '<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>' + body +
    '</p:spTree></p:cSld>' + (after || '') + '</p:sld>';
}

// A package of these parts, packed for real; `slides` are slide texts for
// ppt/slides/slide1.xml on.
async function packageOf(slides, parts, compression) {
  const zip = new JSZip();
  zip.file('[Content_Types].xml', '<Types/>');
  zip.file('ppt/presentation.xml', '<p:presentation' + NS + '/>');
  (slides || []).forEach((text, i) => zip.file('ppt/slides/slide' + (i + 1) + '.xml', text));
  for (const [name, content] of parts || []) zip.file(name, content);
  return zip.generateAsync({ type: 'uint8array', compression: compression || 'DEFLATE' });
}

async function scanOf(slides, parts, compression) {
  return PptxScan.scan(await packageOf(slides, parts, compression), JSZip);
}

// The rows that counted something, as id: count.
function counted(report) {
  const out = {};
  for (const row of report.rows) if (row.count > 0) out[row.id] = row.count;
  return out;
}

const sp = (inner, spPr) => '<p:sp><p:nvSpPr><p:cNvPr id="2" name="S"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>' +
  (spPr || '') + '</p:spPr>' + (inner || '') + '</p:sp>';
const xfrm = (attrs) => '<a:xfrm' + (attrs || '') + '><a:off x="0" y="0"/><a:ext cx="100" cy="100"/></a:xfrm>';
const pic = (inner) => '<p:pic><p:nvPicPr><p:cNvPr id="3" name="P"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr>' +
  '<p:blipFill><a:blip r:embed="rId2"/>' + inner + '</p:blipFill><p:spPr/></p:pic>';
const cell = (run) => '<a:tbl><a:tr h="10"><a:tc><a:txBody><a:bodyPr/><a:p><a:r>' + run +
  '<a:t>x</a:t></a:r></a:p></a:txBody><a:tcPr/></a:tc></a:tr></a:tbl>';
function outline(commands, path) {
  return sp('', xfrm() + '<a:custGeom><a:avLst/><a:pathLst><a:path' + (path === undefined ? ' w="100" h="100"' : path) + '>' +
    commands + '</a:path></a:pathLst></a:custGeom>');
}
const lines = (n) => '<a:moveTo><a:pt x="0" y="0"/></a:moveTo>' + '<a:lnTo><a:pt x="50" y="50"/></a:lnTo>'.repeat(n);
function timing(effects) {
  return '<p:timing><p:tnLst><p:par><p:cTn id="1" dur="indefinite" restart="never" nodeType="tmRoot"><p:childTnLst>' +
    '<p:seq concurrent="1" nextAc="seek"><p:cTn id="2" dur="indefinite" nodeType="mainSeq"><p:childTnLst>' +
    effects + '</p:childTnLst></p:cTn></p:seq></p:childTnLst></p:cTn></p:par></p:tnLst></p:timing>';
}
function effect(cls, preset, subtype, node, spid, byParagraph) {
  return '<p:par><p:cTn id="5" presetID="' + preset + '" presetClass="' + cls + '"' +
    (subtype === null ? '' : ' presetSubtype="' + subtype + '"') + ' fill="hold" nodeType="' + node + '">' +
    '<p:childTnLst><p:set><p:cBhvr><p:cTn id="6" dur="1"/><p:tgtEl><p:spTgt spid="' + spid + '">' +
    (byParagraph ? '<p:txEl><p:pRg st="0" end="0"/></p:txEl>' : '') +
    '</p:spTgt></p:tgtEl></p:cBhvr></p:set></p:childTnLst></p:cTn></p:par>';
}

test('what each rule counts on a slide', async () => {
  const cases = [
    ['a plain slide', slide(sp()), {}],
    ['a crop to almost nothing across', slide(pic('<a:srcRect l="50000" r="49000"/>')), { 'picture-crop': 1 }],
    ['a crop that leaves more', slide(pic('<a:srcRect l="50000" r="48999"/>')), {}],
    ['a crop far beyond the picture', slide(pic('<a:srcRect t="-1000000"/>')), { 'picture-crop': 1 }],
    ['a crop of a picture that never ends', slide('<p:pic><a:srcRect l="99000"/>'), {}],
    ['an outline of 4000 commands', slide(outline(lines(3999))), {}],
    ['an outline of 4001 commands', slide(outline(lines(4000))), { 'custom-shape-other': 1 }],
    ['outlines past 20000 commands on the slide', slide(outline(lines(3999)).repeat(5) + outline(lines(1))),
      { 'custom-shape-other': 1 }],
    ['an outline point from a formula', slide(outline('<a:moveTo><a:pt x="w" y="0"/></a:moveTo><a:lnTo><a:pt x="1" y="1"/></a:lnTo>')),
      { 'custom-shape': 1 }],
    ['an outline size from a formula', slide(outline(lines(1), ' w="wd2" h="100"')), { 'custom-shape': 1 }],
    ['an outline point far outside', slide(outline('<a:moveTo><a:pt x="0" y="0"/></a:moveTo><a:lnTo><a:pt x="1101" y="1"/></a:lnTo>')),
      { 'custom-shape-other': 1 }],
    ['paths that differ in fill', slide(sp('', '<a:custGeom><a:pathLst><a:path w="9" h="9">' + lines(1) +
      '</a:path><a:path w="9" h="9" fill="none">' + lines(1) + '</a:path></a:pathLst></a:custGeom>')), { 'custom-shape-other': 1 }],
    ['an arc', slide(outline('<a:moveTo><a:pt x="0" y="0"/></a:moveTo><a:arcTo wR="10" hR="10" stAng="0" swAng="16200000"/>')), {}],
    ['a flipped rectangle', slide(sp('', xfrm(' flipH="1"') + '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom>')), { flip: 1 }],
    ['a flipped triangle', slide(sp('', xfrm(' flipV="true"') + '<a:prstGeom prst="triangle"><a:avLst/></a:prstGeom>')), {}],
    ['a flipped outline from a formula', slide(sp('', xfrm(' flipH="1"') +
      '<a:custGeom><a:pathLst><a:path w="h" h="9">' + lines(1) + '</a:path></a:pathLst></a:custGeom>')), { flip: 1, 'custom-shape': 1 }],
    ['a flipped drawn outline', slide(sp('', xfrm(' flipH="1"') +
      '<a:custGeom><a:pathLst><a:path w="99" h="99">' + lines(1) + '</a:path></a:pathLst></a:custGeom>')), {}],
    ['an entrance the deck plays', slide(sp(), timing(effect('entr', 10, 0, 'afterEffect', 2))), {}],
    ['an entrance on a click', slide(sp(), timing(effect('entr', 2, 4, 'clickEffect', 2))), { 'animation-start': 1 }],
    ['an entrance by paragraph', slide(sp(), timing(effect('entr', 1, null, 'withEffect', 2, true))), { 'animation-start': 1 }],
    ['a second entrance on one shape', slide(sp(), timing(effect('entr', 10, 0, 'afterEffect', 2) + effect('entr', 10, 0, 'afterEffect', 2))),
      { animation: 1 }],
    ['an exit', slide(sp(), timing(effect('exit', 10, 0, 'afterEffect', 2))), { animation: 1 }],
    ['an entrance the deck has not', slide(sp(), timing(effect('entr', 14, 10, 'afterEffect', 2))), { animation: 1 }],
    ['an entrance outside the main sequence', slide(sp(), '<p:timing><p:tnLst><p:par><p:cTn id="1" nodeType="tmRoot"><p:childTnLst>' +
      '<p:seq><p:cTn id="3" nodeType="interactiveSeq"><p:childTnLst>' + effect('entr', 10, 0, 'clickEffect', 2) +
      '</p:childTnLst></p:cTn></p:seq></p:childTnLst></p:cTn></p:par></p:tnLst></p:timing>'), { animation: 1 }],
    ['a glow', slide(sp('', '<a:effectLst><a:glow rad="1"/></a:effectLst>')), { effects: 1 }],
    ['a soft edge after a shadow', slide(sp('', '<a:effectLst><a:outerShdw blurRad="1"/> <a:softEdge rad="2"/></a:effectLst>')),
      { effects: 1 }],
    ['a reflection after a shadow with a colour', slide(sp('', '<a:effectLst><a:outerShdw><a:srgbClr val="000000"/></a:outerShdw>' +
      '<a:reflection/></a:effectLst>')), { effects: 1 }],
    ['a shadow alone', slide(sp('', '<a:effectLst><a:outerShdw blurRad="1"/></a:effectLst>')), {}],
    ['a shadow on a picture', slide(pic('<a:effectLst><a:outerShdw/></a:effectLst>')), { shadow: 1 }],
    ['a shadow on a run', slide(sp('<p:txBody><a:p><a:r><a:rPr><a:effectLst><a:outerShdw/></a:effectLst></a:rPr></a:r></a:p></p:txBody>')),
      { shadow: 1 }],
    ['a link in a table cell', slide(cell('<a:rPr lang="en-US"><a:hlinkClick r:id="rId1"/></a:rPr>')), { hyperlink: 1 }],
    ['a closed run then a link after the cell', slide(cell('<a:rPr lang="en-US"/>') + '<a:hlinkClick r:id="rId1"/>'), {}],
    ['a run closed before its link', slide(cell('<a:rPr lang="en-US"></a:rPr>') + '<a:hlinkClick r:id="rId1"/>'), {}],
    ['a gradient on a shape', slide(sp('', '<a:gradFill><a:gsLst/></a:gradFill>')), {}],
    ['a gradient on the background', slide('', '').replace('<p:cSld>', '<p:cSld><p:bg><p:bgPr><a:gradFill/></p:bgPr></p:bg>'), {}],
    ['a gradient on a line', slide(sp('', '<a:ln><a:gradFill/></a:ln>')), { gradient: 1 }],
    ['a gradient on a group', slide('<p:grpSp><p:grpSpPr><a:gradFill/></p:grpSpPr></p:grpSp>'), { gradient: 1, group: 1 }],
    ['a pattern fill on a shape', slide(sp('', '<a:pattFill prst="pct5"/>')), { gradient: 1 }],
    ['a long dash on a rectangle', slide(sp('', '<a:prstGeom prst="rect"/><a:ln w="1"><a:prstDash val="lgDash"/></a:ln>')),
      { 'line-dash': 1 }],
    ['a plain dash on a rectangle', slide(sp('', '<a:prstGeom prst="rect"/><a:ln><a:prstDash val="dash"/></a:ln>')), {}],
    ['a long dash on a triangle', slide(sp('', '<a:prstGeom prst="triangle"/><a:ln><a:prstDash val="lgDash"/></a:ln>')), {}],
    ['a recoloured picture', slide(pic('').replace('<a:blip r:embed="rId2"/>', '<a:blip r:embed="rId2"><a:clrRepl/></a:blip>')),
      { 'picture-effects': 1 }],
    ['marks the rows count by name', slide('<m:oMath/><dgm:relIds r:dm="x"/><a:videoFile r:link="x"/><p:oleObj progId="x"/>' +
      '<p:contentPart r:id="x"/><a:stCxn id="1"/><a:endCxn id="2"/><ask:lineSketchStyleProps/><m:oMathPara/>'),
      { equation: 1, smartart: 1, media: 1, ole: 1, ink: 1, 'connector-glue': 2, 'line-style': 1 }],
  ];
  for (const [what, text, expected] of cases) {
    const report = await scanOf([text]);
    assert.deepEqual(counted(report), expected, what);
  }
});

test('the animation counts of one slide text', () => {
  assert.deepEqual(plain(PptxScan.animations(slide(sp()))), { unplayed: 0, changed: 0 });
  const text = slide(sp(), timing(effect('entr', 2, 4, 'clickEffect', 2) + effect('emph', 6, 0, 'afterEffect', 2)));
  assert.deepEqual(plain(PptxScan.animations(text)), { unplayed: 1, changed: 1 });
  assert.deepEqual(plain(PptxScan.animations(text)), { unplayed: 1, changed: 1 }, 'asked again');
});

test('slides in number order, and the slides a line names', async () => {
  const slides = [];
  for (let i = 1; i <= 10; i += 1) slides.push(slide(i === 9 || i === 10 ? '<p:grpSp><p:grpSpPr/></p:grpSp>' : ''));
  const report = await scanOf(slides);
  assert.equal(report.slides, 10);
  assert.deepEqual(plain(report.rows.find((r) => r.id === 'group')), { id: 'group', fate: 'degraded', count: 2, slides: [9, 10] });

  const one = await scanOf(['', '', slide('<p:grpSp/>')]);
  assert.equal(PptxScan.lines(one, { design: false }).find((l) => l.id === 'group').text,
    '1 group on slide 3: each becomes one Deck group; a group inside a group is merged into it.');
});

test('groups on eight slides, with and without a kept source', async () => {
  const report = await scanOf(Array.from({ length: 8 }, () => slide('<p:grpSp>' + sp() + '</p:grpSp>')),
    [['ppt/slideMasters/slideMaster1.xml', '<m/>'], ['ppt/slideLayouts/slideLayout1.xml', '<l/>'],
      ['ppt/slideLayouts/slideLayout2.xml', '<l/>'], ['ppt/theme/theme1.xml', '<t/>']]);
  const group = '8 groups on slides 1, 2, 3, 4, 5, 6 and 2 more: each becomes one Deck group; a group inside a group is merged into it.';
  const design = 'The slide design is replaced: this deck\'s 1 master, 2 layouts and theme are not kept, nor are its document ' +
    'properties (author, dates); the slides are rebuilt on a plain design.';
  assert.deepEqual(plain(PptxScan.lines(report, {})), [
    { id: 'design', text: design },
    { id: 'group', fate: 'degraded', text: group },
  ]);
  assert.deepEqual(plain(PptxScan.lines(report, { design: false })), [{ id: 'group', fate: 'degraded', text: group }]);
  assert.deepEqual(plain(PptxScan.lines(report, { kept: true })), [
    { id: 'group', fate: 'kept', text: group.slice(0, -1) + '. ' + PptxScan.KEPT_NOTE },
  ]);
});

test('what the lines say of parts and of content no table knows', async () => {
  const cases = [
    ['an unknown element three times', [slide('<p15:foo/><p15:foo a="1"/><p15:foo>x</p15:foo>')], [], {},
      [{ id: 'other', text: 'Other content this program does not recognise, so it is not kept: p15:foo (3).' }]],
    ['the same, kept', [slide('<p15:foo/><p15:foo/><p15:foo/>')], [], { kept: true },
      [{ id: 'other', text: 'Other content this program does not recognise: p15:foo (3). ' + PptxScan.KEPT_NOTE }]],
    ['a name before a tab is not counted', [slide('<p15:foo\t/>')], [], {}, []],
    ['macros, kept', [], [['ppt/vbaProject.bin', 'x']], { kept: true },
      [{ id: 'refused', text: 'Macros and ActiveX controls in the file are not kept, for safety: ppt/vbaProject.bin (1).' }]],
    ['macros, not kept', [], [['ppt/vbaProject.bin', 'x'], ['ppt/activeX/activeX3.xml', '<a/>']], {},
      [{ id: 'other', text: 'Other content this program does not recognise, so it is not kept: ppt/vbaProject.bin (1), ' +
        'ppt/activeX/activeX3.xml (1).' }]],
    ['part names quoted as they are, digits and all', [], [['ppt/s2/sec/x10.xml', '<a/>'], ['ppt/s2/sec/x11.xml', '<a/>']], {},
      [{ id: 'other', text: 'Other content this program does not recognise, so it is not kept: ppt/s2/sec/x10.xml (1), ' +
        'ppt/s2/sec/x11.xml (1).' }]],
    ['two comments parts', [], [['ppt/comments/comment1.xml', '<c/>'], ['ppt/comments/comment2.xml', '<c/>']], {},
      [{ id: 'part:comments', text: '2 comments parts in the file: not kept.' }]],
    ['two comments parts, kept', [], [['ppt/comments/comment1.xml', '<c/>'], ['ppt/comments/comment2.xml', '<c/>']], { kept: true }, []],
    ['tags, kept', [], [['ppt/tags/tag1.xml', '<t/>']], { kept: true },
      [{ id: 'part:tags', text: '1 tags part in the file: written back to PowerPoint as they were.' }]],
    ['ink parts on a slide with ink', [slide('<p:contentPart r:id="x"/>')], [['ppt/ink/ink1.xml', '<i/>']], {},
      [{ id: 'ink', fate: 'lost', text: 'Ink drawings on slide 1: not kept.' }]],
    ['routine parts say nothing', [], [['docProps/app.xml', '<a/>'], ['customXml/item1.xml', '<c/>'], ['ppt/media/image1.png', 'x']],
      { kept: true }, []],
  ];
  for (const [what, slides, parts, options, expected] of cases) {
    const report = await scanOf(slides, parts);
    assert.deepEqual(plain(PptxScan.lines(report, Object.assign({ design: false }, options))), expected, what);
  }
  const counts = await scanOf([slide('<x:b/><x:a/><x:a/>')], [['customXml/item1.xml', '<c/>'], ['customXml/item2.xml', '<c/>']]);
  assert.deepEqual(plain(counts.unaccounted), { 'x:b': 1, 'x:a': 2 });
  assert.equal(PptxScan.lines(counts, {})[0].text, 'The slide design is replaced: this deck\'s 0 masters, 0 layouts and theme are ' +
    'not kept, nor are its document properties (author, dates) or its 2 document-management parts; the slides are rebuilt on a plain design.');
  assert.equal(PptxScan.lines(counts, {})[1].text, 'Other content this program does not recognise, so it is not kept: x:a (2), x:b (1).');
});

test('what the scan refuses', async () => {
  const none = await outcome(PptxScan.scan(await packageOf([]), null));
  assert.equal(none.error.message, 'no JSZip to read the package with');
  assert.notEqual((await outcome(PptxScan.scan(new Uint8Array([1, 2, 3]), JSZip))).error, undefined);

  const many = [];
  for (let i = 0; i < 19999; i += 1) many.push(['d/p' + i + '.xml', '']);
  const refused = await outcome(PptxScan.scan(await packageOf([], many), JSZip));
  assert.equal(refused.error.message, 'The file has 20001 parts; the most it may have is 20000.');
  assert.equal(refused.error.refusal, true);
});

test('rules read a slide of start tags that never end in one pass', async () => {
  // Read twice as slowly by a rule that reads again from each start, this
  // would not end within the test's time.
  const text = '<p:pic <a:blip <p:sp <a:tc <a:rPr <a:effectLst><a:outerShdw <p:timing><p:cTn '.repeat(20000);
  // Stored, since it packs far tighter than the limits allow a part to.
  const report = await scanOf([text], [], 'STORE');
  assert.equal(report.slides, 1);
  assert.equal(counted(report).group, undefined);
});

test('the entrances are the host reader\'s table', () => {
  const shared = JSON.parse(fs.readFileSync(path.join(__dirname, '../../shared/entrances.json'), 'utf8'));
  assert.deepEqual(plain(PptxScan.ENTRANCES),
    shared.rows.map((r) => ({ presetID: r.presetID, subtype: r.subtype === 'any' ? null : r.subtype, effect: r.effect })));
});
