'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');

const LIMIT = { timeout: 60000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

test('the library files load under the page names and work', LIMIT, async () => {
  const { page, pageErrors } = await browser.open('/fixtures/vendor.html');
  const seen = await page.evaluate(async () => {
    const cm = CodeMirror(document.getElementById('editor'), { mode: 'htmlmixed', value: '<p style="color:red">x</p>' });
    const token = cm.getTokenAt({ line: 0, ch: 2 }).type;
    const pdf = new Uint8Array(new jspdf.jsPDF().output('arraybuffer'));
    const pptx = new PptxGenJS();
    pptx.addSlide().addText('Hello', { x: 1, y: 1 });
    const deck = await pptx.write({ outputType: 'uint8array' });
    const unpacked = await JSZip.loadAsync(deck);
    const canvas = await html2canvas(document.getElementById('paint'), { logging: false });
    return {
      version: CodeMirror.version,
      modes: ['xml', 'javascript', 'css', 'htmlmixed'].filter((m) => CodeMirror.modes[m]),
      hints: ['xml', 'html', 'css', 'javascript'].filter((h) => CodeMirror.hint && CodeMirror.hint[h]),
      showHint: typeof CodeMirror.prototype.showHint,
      token,
      styled: getComputedStyle(document.querySelector('.CodeMirror')).position,
      pdf: String.fromCharCode(...pdf.slice(0, 5)),
      pptxHasSlide: !!unpacked.file('ppt/slides/slide1.xml'),
      canvas: [canvas.width > 0, canvas.height > 0],
    };
  });
  assert.deepEqual(seen, {
    version: '5.65.21',
    modes: ['xml', 'javascript', 'css', 'htmlmixed'],
    hints: ['xml', 'html', 'css', 'javascript'],
    showHint: 'function',
    token: 'tag',
    styled: 'relative',
    pdf: '%PDF-',
    pptxHasSlide: true,
    canvas: [true, true],
  });
  assert.deepEqual(pageErrors, []);
  await page.close();
});
