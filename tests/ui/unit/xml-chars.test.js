'use strict';
// What XML 1.0 does not allow (pasted controls, U+FFFE, U+FFFF, half of a
// surrogate pair) is left out in one place, DeckTextScan.xmlChars, and the
// page's writers of XML and of the PDF's words go through it: a deck whose
// text holds one still writes files every reader takes.

const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/load.js');

const win = loadPage(['text-scan', 'pptx-units', 'export-engine', 'export-engine-marks', 'slide-size', 'export']);
const { DeckTextScan: S, PptxUnits: U, ExportEngine: E, Exporter: X } = win;

const PASTED = 'A\u0001B\u000BC\u001FD\uFFFEE\uFFFFF]]>G<H';

test('xmlChars leaves out each character XML does not allow and keeps every other', () => {
  const cases = [
    ['U+0000', 'a\u0000b', 'ab'],
    ['U+0001', '\u0001', ''],
    ['U+0008', 'x\u0008', 'x'],
    ['U+000B', 'line\u000Btab', 'linetab'],
    ['U+000C', '\u000C', ''],
    ['U+000E', '\u000E', ''],
    ['U+001F', '\u001Fz', 'z'],
    ['U+FFFE', 'a\uFFFEb', 'ab'],
    ['U+FFFF', '\uFFFF', ''],
    ['a high surrogate alone', 'a\uD800b', 'ab'],
    ['a low surrogate alone', 'a\uDC00b', 'ab'],
    ['two high surrogates, then a pair', '\uD83D\uD83D\uDE00', '\uD83D\uDE00'],
    ['tab, line feed and carriage return', '\t\n\r', '\t\n\r'],
    ['space, U+007F and U+0085', ' \u007F\u0085', ' \u007F\u0085'],
    ['U+D7FF, U+E000 and U+FFFD', '\uD7FF\uE000\uFFFD', '\uD7FF\uE000\uFFFD'],
    ['a character beyond U+FFFF', '\uD83D\uDE00', '\uD83D\uDE00'],
    ['markup', ']]><a&b>', ']]><a&b>'],
    ['nothing', undefined, ''],
    ['a number', 12, ''],
    ['all of it at once', PASTED, 'ABCDEF]]>G<H'],
  ];
  for (const [what, text, want] of cases) assert.equal(S.xmlChars(text), want, what);
});

test('the PowerPoint writer\'s texts and escapes go through it', () => {
  const cases = [
    ['a slide text for the writer', U.safeText(PASTED), 'ABCDEF]]>G<H'],
    ['a slide text with a mark character', U.safeText('\u0001\uE003'), '\uE00FD'],
    ['element text a pass writes', E.xmlText(PASTED), 'ABCDEF]]&gt;G&lt;H'],
    ['an attribute a pass writes', E.attrText('"' + PASTED), '&quot;ABCDEF]]&gt;G&lt;H'],
    ['the writer\'s own cleaning', E.xmlChars(PASTED), 'ABCDEF]]>G<H'],
  ];
  for (const [what, got, want] of cases) assert.equal(got, want, what);
});

test('the PDF\'s text layer writes a slide\'s words without them, titles, lists and tables alike', () => {
  const words = [];
  const doc = {
    saveGraphicsState() {}, restoreGraphicsState() {}, setFont() {}, setFontSize() {}, setTextColor() {},
    internal: { write() {} },
    text: (w) => words.push(w),
  };
  const node = (fields) => Object.assign({ rect: { x: 0, y: 0, w: 0, h: 0 }, style: { fontSize: '20px' } }, fields);
  X.drawTextLayer(doc, {
    viewport: { w: 960, h: 540 },
    nodes: [
      node({ role: 'title', text: PASTED }),
      node({ role: 'bullets', items: [PASTED, '\u0001'] }),
      node({ role: 'table', rows: [[PASTED, 'x'], ['\uFFFE', '\u0001']] }),
    ],
  }, 100, 100);
  assert.deepEqual(words, ['ABCDEF]]>G<H', 'ABCDEF]]>G<H', 'ABCDEF]]>G<H  x']);
});
