'use strict';
// The writer's private-use marks and the matchers every package pass uses:
// a slide's own characters in the mark range come back, no mark is left
// behind, and malformed slide XML is read once and left as it was.

const test = require('node:test');
const assert = require('node:assert/strict');
const { E, slide, deck, box, text, build, PNG, MARK_RANGE } = require('../lib/pptx-package.js');

const { scan, MARKS } = E;

test('a slide\'s own U+E000 comes back unchanged and is not taken for an equation', async () => {
  const own = 'Private \uE00FA and \uE00FB\uE00FR';
  const out = await build(deck([slide([text('e1', own), text('e2', 'runs', { runs: [{ text: '\uE00FA', options: {} }, { text: ' x', options: {} }] })])]));
  const xml = out.slide(1);
  assert.match(xml, /<a:t>Private \uE000 and \uE001\uE011<\/a:t>/);
  assert.match(xml, /<a:t>\uE000<\/a:t>/);
  assert.doesNotMatch(xml, /a14:m|AlternateContent/);
  assert.equal(E.unescapeMarks('\uE00FA\uE00FR\uE00FS'), '\uE000\uE011\uE00FS');
});

test('a pptx key holding U+E005 is marked without it; only origin marks stay, and only when the deck keeps its source', async () => {
  assert.equal(E.withPptxMark({ type: 'text', pptx: 's\uE0055#0', opts: { objectName: 'OvraDeck date' } }).opts.objectName, 'OvraDeck date\uE006s5#0\uE007');
  assert.equal(E.withPptxMark({ type: 'fallbackImage', pptx: 'x\uF8FF', box: box(0, 0, 1, 1) }).box.objectName, '\uE006x\uE007');
  const kept = await build(deck([slide([Object.assign(text('e1', 'Kept'), { pptx: 's\uE0055#0' })])]), { keepPptx: true });
  assert.match(kept.slide(1), /<p:cNvPr id="2" name="\uE006s5#0\uE007"/);
  const everything = [
    Object.assign(text('e1', 'Linked words', {
      runs: [{ text: 'Linked', options: {}, link: { action: 'next', tip: null }, smallCaps: true }, { text: ' eq', options: {}, omml: '<m:oMath xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math"><m:r><m:t>q</m:t></m:r></m:oMath>' }],
      look: { smallCaps: true, columns: { count: 2, gapPt: 18 }, fit: { scale: 90000, less: 0 } },
    }), { pptx: 's1#0', anim: { name: 'fade-in', delayMs: 0, durMs: 500 }, action: 'previous', group: 'group:g' }),
    { type: 'bullets', id: 'e2', items: ['a', 'b'], itemLooks: [{ color: 'FF0000', sizePct: 120 }, null], opts: Object.assign(box(1, 3, 3, 2), { bullet: true }), pptx: 's2#0', group: 'group:g', gradient: { type: 'radial', cx: 0.5, cy: 0.5, stops: [{ color: 'FFFFFF', pos: 0 }, { color: '000000', pos: 1 }] } },
    { type: 'image', id: 'e3', data: PNG, opts: box(5, 1, 1, 1), recolour: { grey: true }, crop: { l: 0.1, t: 0, r: 0, b: 0 }, pptx: 's3#0', anim: { name: 'zoom-in', delayMs: 100, durMs: 200 } },
  ];
  for (const keepPptx of [false, true]) {
    const out = await build(deck([slide(everything, { notes: 'Notes' })]), { keepPptx });
    for (const [name, xml] of Object.entries(out.parts)) {
      const left = xml.replace(keepPptx ? /\uE006s\d#0\uE007/g : /(?!)/g, '');
      assert.doesNotMatch(left, MARK_RANGE, name + ' holds a mark');
    }
    const origins = out.slide(1).match(/\uE006[^\uE007]*\uE007/g) || [];
    assert.deepEqual(origins, keepPptx ? ['\uE006s1#0\uE007', '\uE006s1#0\uE007', '\uE006s2#0\uE007', '\uE006s3#0\uE007'] : []);
  }
});

// A part of a thousand shape starts and not one shape end, its names and
// texts marked; and a worse one, where no tag closes either.
const unclosed = '<p:sld><p:cSld><p:spTree>' + Array.from({ length: 1000 }, (_, k) => '<p:sp><p:nvSpPr><p:cNvPr id="' + (k + 2) +
  '" name="s\uE0040\uE005\uE00D0\uE00E\uE0100\uE011"/></p:nvSpPr><p:txBody><a:bodyPr/><a:p><a:pPr/><a:r><a:rPr lang="en-US"/><a:t>\uE0000\uE001</a:t></a:r></a:p>').join('') +
  '</p:spTree></p:cSld></p:sld>';
const tagless = '<p:sld><p:sp><p:nvSpPr><p:cNvPr id="2" name="x\uE0040\uE005"<a:p><a:pPr><a:r><a:rPr sz="100" <a:t>\uE000' +
  '<p:sp><a:p><a:r><a:rPr lang="en-US"<a:t>\uE008\uE0021\uE003<p:pic><a:blip <mc:AlternateContent '.repeat(1000);
const MARK = /[\uE000\uE004\uE00D\uE010]\d+[\uE001\uE005\uE00E\uE011]/g;

test('a part of a thousand shape starts and no ends comes through every slide pass unchanged', () => {
  const equations = [{ omml: '<m:oMath/>', text: 'x' }];
  const passes = {
    onePprEach: (x) => E.onePprEach(x),
    equationsInSlide: (x) => E.equationsInSlide(x, equations),
    looksInSlide: (x) => E.looksInSlide(x, []),
    groupsInSlide: (x) => E.groupsInSlide(x, ['a']),
    picturesInSlide: (x) => E.picturesInSlide(x, [{ effects: '<a:grayscl/>', crop: '' }]),
    backgroundsInSlide: (x) => E.backgroundsInSlide(x, '<a:gradFill/>'),
    animsInSlide: (x) => E.animsInSlide(x, [{ name: 'fade-in', delayMs: 0, durMs: 1 }]),
    actionsInSlide: (x) => E.actionsInSlide(x, true, [{ action: 'next' }], []).xml,
    notesInSlide: (x) => E.notesInSlide(x),
    unescapeMarks: (x) => E.unescapeMarks(x),
  };
  const bare = unclosed.replace(MARK, '');
  for (const [name, pass] of Object.entries(passes)) {
    assert.equal(pass(bare), bare, name + ' changed the part');
    assert.equal(pass(unclosed).replace(MARK, ''), bare, name + ' changed the part beyond taking marks out');
    assert.equal(typeof pass(tagless), 'string', name);
  }
  assert.equal(E.equationsInSlide(unclosed, equations), unclosed, 'no shape closes, so no equation is written');
  assert.deepEqual(scan.shapePieces(unclosed, ['sp', 'pic'], true), []);
  assert.deepEqual(scan.shapePieces(tagless, ['sp', 'pic'], true), []);
  assert.deepEqual(scan.elementsOf(tagless, 'a:pPr'), []);
  assert.equal(scan.greatestCnvId(unclosed), 1001);
});

test('greatestCnvId over shapes numbered 2 to 40,000 is 40,000, each tag\'s last id counting', () => {
  const parts = [];
  for (let id = 2; id <= 40000; id += 1) parts.push('<p:sp><p:nvSpPr><p:cNvPr id="' + id + '" name="s"/></p:nvSpPr></p:sp>');
  assert.equal(scan.greatestCnvId(parts.join('')), 40000);
  assert.equal(scan.greatestCnvId('<p:cNvPr id="9" id="3" name="a"/><p:cNvPr name="b"/><p:cNvPrX id="99"/>'), 3);
  assert.equal(scan.greatestCnvId('no shapes'), 0);
});

test('the matchers find what their patterns would, and remember a miss', () => {
  const at = scan.nextIndex('a.b.c', '.');
  assert.deepEqual([at(0), at(1), at(2), at(4), at(4)], [1, 1, 3, -1, -1]);
  const m = scan.nextMatch('x1y22', /\d+/);
  assert.deepEqual([m(0)[0], m(2)[0], m(5)], ['1', '22', null]);
  assert.equal(scan.lastWhere([1, 2, 3, 7, 9], (v) => v < 5), 2);
  assert.equal(scan.lastWhere([6, 7], (v) => v < 5), -1);
  const xml = '<a:pPr/><a:pPrX/><a:pPr a="1">in</a:pPr><a:pPr b="2">open';
  assert.deepEqual(scan.elementsOf(xml, 'a:pPr').map((e) => xml.slice(e.start, e.end)), ['<a:pPr/>', '<a:pPr a="1">in</a:pPr>']);
  assert.equal(scan.withoutElements(xml, 'a:pPr'), '<a:pPrX/><a:pPr b="2">open');
  assert.deepEqual(scan.firstTag('<p:cNvPr name="a"><p:cNvPr id="4" id="7">', 'p:cNvPr', true), { start: 18, end: 41, tag: '<p:cNvPr id="4" id="7">', id: '7' });
  assert.deepEqual(scan.firstSelfClosed('<a:blip r="1"><a:blip/>', 'a:blip'), { start: 14, end: 23 });
  assert.equal(scan.withoutFirst('a<b>c</b>d</b>', '<b>', '</b>'), 'ad</b>');
  const pieces = scan.shapePieces('<p:sp>1</p:sp> <mc:AlternateContent x><p:sp>2</p:sp></mc:AlternateContent><p:pic>3</p:pic>', ['sp', 'pic'], true);
  assert.deepEqual(pieces.map((p) => p.kind), ['sp', 'mc', 'pic']);
  assert.equal(scan.replaceSizes('<a:rPr lang="x" sz="100" b="1"/><a:defRPr sz="7"/><a:rPrX sz="1"/>', (name, before, size) => before + 'sz="' + size * 2 + '"'),
    '<a:rPr lang="x" sz="200" b="1"/><a:defRPr sz="14"/><a:rPrX sz="1"/>');
  assert.equal(scan.replaceFirstPpr('<a:pPr x="1"><a:buChar/></a:pPr>', (p) => '[' + p + ']'), '[<a:pPr x="1"><a:buChar/></a:pPr>]');
  assert.equal(scan.replaceFirstSpPr('<p:spPr><a:xfrm/><a:solidFill>s</a:solidFill><a:ln w="1"/></p:spPr>', (tag, middle, token) => tag + scan.swapFill(middle, '<G/>') + token),
    '<p:spPr><a:xfrm/><G/><a:ln w="1"/></p:spPr>');
  assert.equal(scan.swapFill('<a:noFill/><a:solidFill>x</a:solidFill>', '<G/>'), '<G/><a:solidFill>x</a:solidFill>');
  assert.equal(scan.replaceFirstBlip('<a:blipFill><a:blip r:embed="a"> <a:alphaModFix amt="5"/><a:extLst/></a:blip>', (tag, fades) => tag + fades + '<E/>'),
    '<a:blipFill><a:blip r:embed="a"> <a:alphaModFix amt="5"/><E/><a:extLst/></a:blip>');
  assert.equal(scan.smallCapsMarks('<a:rPr b="1"/><a:t>\uE008Hi</a:t></a:r><a:rPr/></a:r><a:t>\uE008no</a:t>', (tag) => tag.replace('/>', ' cap="small"/>')),
    '<a:rPr b="1" cap="small"/><a:t>Hi</a:t></a:r><a:rPr/></a:r><a:t>\uE008no</a:t>');
  assert.equal(scan.hasBodyPlaceholder('<p:ph type="body" idx="1"/>'), true);
  assert.equal(scan.hasBodyPlaceholder('<p:ph type="sldNum"/>'), false);
  assert.deepEqual(scan.spansOf('<a:p>1<a:p>2</a:p>3</a:p>', '<a:p>', '</a:p>'), [{ start: 6, end: 18 }]);
  assert.equal(MARKS.ESCAPE, '\uE00F');
});
