'use strict';
// The PDF export against a host that is only a stub (headless Chromium, the
// real render frame): the file written when the host cannot stamp it or has
// no text font, nothing at all when the save dialog is cancelled or the
// open slide cannot be saved, and a slide that cannot be drawn named while
// the pages after it keep their own words and their own slide's timings.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { startBrowser } = require('../lib/browser.js');

const LIMIT = { timeout: 120000 };
const FONT = fs.readFileSync('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf').toString('base64');
let browser;
let dir;
test.before(async () => {
  browser = await startBrowser();
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ovra-export-pdf-'));
});
test.after(async () => {
  await browser.stop();
  fs.rmSync(dir, { recursive: true, force: true });
});

const slide = (words) => '<!DOCTYPE html><html><head><meta charset="utf-8"><style>body{margin:0;font:24px sans-serif}</style>' +
  '</head><body><h1>' + words + '</h1><p>Page of ' + words + '</p></body></html>';
const SLIDES = ['Alpha', 'Beta', 'Gamma', 'Delta', 'Epsilon'].map(slide);

// One export in the page: the host's answers are `host`'s (a function's
// throw is the command's failure), the slide whose text says "Gamma" fails
// to draw when `broken`. Answers the commands called, the notices and the
// bytes written.
async function exportWith({ host = {}, broken = false, dirty = false, silentWorker = false, noWriter } = {}) {
  const { page } = await browser.open('/fixtures/export.html');
  await page.waitForFunction(() => !!window.Exporter && !!window.RenderFrame);
  const seen = await page.evaluate(async ({ slides, host, broken, dirty, font, silentWorker, noWriter }) => {
    // Workers made, by script; with `noWriter` true the PDF writer's cannot
    // start, with `silentWorker` the picture worker takes every page and
    // never answers.
    const workers = [];
    const RealWorker = window.Worker;
    const silent = { postMessage() {}, terminate() {} };
    window.Worker = function Worker(script) {
      const name = String(script).replace(/^.*\//, '');
      workers.push(name);
      if (noWriter && name === 'pdf-writer.js') throw new Error('no workers here');
      if (silentWorker && name === 'jpeg-worker.js') return silent;
      return new RealWorker(script);
    };
    // Where the writer's worker can start, the page has no writer of its
    // own: the pages come from the worker or not at all.
    if (noWriter === false) window.jspdf = undefined;
    const calls = [];
    const said = [];
    let written = null;
    const answers = {
      save_presentation: null,
      get_total_slides: slides.length,
      get_slide_size: { width: 1920, height: 1080 },
      get_narration: null,
      pdf_text_font: font,
      add_pdf_presentation_features: 'stamp',
      save_export_file: '/home/ada/talk.pdf',
      ...host,
    };
    const invoke = async (cmd, args) => {
      calls.push([cmd, cmd === 'get_export_slide' || cmd === 'get_slide_info' ? args.index : cmd === 'add_pdf_presentation_features' ? args.slides : null]);
      if (cmd === 'get_export_slide') return slides[args.index];
      if (cmd === 'get_slide_info') return { transition: 'fade', notes: '' };
      const answer = answers[cmd];
      if (answer === 'refuse') throw new Error(cmd + ' was refused');
      // Stamping hands the file back as it came; the check reads the
      // positions it was given.
      if (answer === 'stamp') return args.data;
      // A host that keeps the stamped file answers its length.
      if (answer === 'keep') return args.hold ? args.data.length : args.data;
      if (cmd === 'save_export_file' && args.held) calls.push(['held']);
      if (cmd === 'save_export_file' && answer) written = args.data;
      return answer;
    };
    const real = window.RenderFrame;
    const frames = real.renderer({ baseUrl: location.origin + '/' });
    const failing = (html) => broken && html.includes('Gamma');
    window.RenderFrame = Object.freeze(Object.assign({}, real, {
      renderer: () => ({
        isolated: true,
        open: (html, size) => (failing(html) ? Promise.reject(new Error('the slide did not load')) : frames.open(html, size)),
        openStatic: (html, size) => (failing(html) ? Promise.reject(new Error('no picture')) : frames.openStatic(html, size)),
      }),
    }));
    const exporter = Exporter.createExporter({
      invoke,
      el: () => null,
      toast: (text, kind) => said.push(kind + ': ' + text),
      log: () => {},
      isDirty: () => dirty,
      saveCurrentSlide: async () => false,
      getPresentation: () => ({ title: 'Talk' }),
      pdfSizes: [{ label: 'a' }, { label: '1080p (1920 × 1080)', pxW: 1920, pxH: 1080, mmW: 508, mmH: 285.75 }],
    });
    await exporter.exportToPdf();
    window.RenderFrame = real;
    let bytes = null;
    if (written) {
      let text = '';
      for (const b of written) text += String.fromCharCode(b);
      bytes = btoa(text);
    }
    return { calls, said, bytes, workers };
  }, { slides: SLIDES, host, broken, dirty, font: FONT, silentWorker, noWriter });
  await page.close();
  if (seen.bytes) {
    const file = path.join(dir, 'out-' + Math.random().toString(36).slice(2) + '.pdf');
    fs.writeFileSync(file, Buffer.from(seen.bytes, 'base64'));
    seen.file = file;
    seen.pages = Number(/Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [file]).toString())[1]);
    seen.text = (k) => execFileSync('pdftotext', ['-f', String(k), '-l', String(k), file, '-']).toString().replace(/\s+/g, ' ').trim();
    seen.fonts = execFileSync('pdffonts', [file]).toString();
  }
  return seen;
}

const commands = (seen) => seen.calls.map((c) => c[0]);

test('the pages are written by a worker of their own; where none can start, by the page, the same five pages', LIMIT, async () => {
  for (const noWriter of [false, true]) {
    const seen = await exportWith({ noWriter });
    assert.equal(seen.workers.filter((w) => w === 'pdf-writer.js').length, 1, 'one writer asked for');
    assert.deepEqual(seen.said, ['info: Rendering slides for PDF...', 'success: Exported to PDF with transitions and 10 searchable text runs']);
    assert.equal(seen.pages, 5);
    assert.deepEqual([1, 3, 5].map(seen.text), ['Alpha Page of Alpha', 'Gamma Page of Gamma', 'Epsilon Page of Epsilon']);
    assert.match(seen.fonts, /OvraDeckText/);
  }
});

test('a host that cannot stamp the file: the plain PDF, and a notice without transitions', LIMIT, async () => {
  const seen = await exportWith({ host: { add_pdf_presentation_features: 'refuse' } });
  assert.deepEqual(seen.said, ['info: Rendering slides for PDF...', 'success: Exported to PDF with 10 searchable text runs']);
  assert.equal(seen.pages, 5);
  assert.equal(seen.text(2), 'Beta Page of Beta');
  assert.match(seen.fonts, /OvraDeckText/);
});

test('no text font from the host keeps the standard one, and the words still search', LIMIT, async () => {
  for (const font of ['refuse', '', null]) {
    const seen = await exportWith({ host: { pdf_text_font: font } });
    assert.deepEqual(seen.said, ['info: Rendering slides for PDF...', 'success: Exported to PDF with transitions and 10 searchable text runs']);
    assert.doesNotMatch(seen.fonts, /OvraDeckText/);
    assert.match(seen.fonts, /Helvetica/);
    assert.equal(seen.text(1), 'Alpha Page of Alpha');
  }
});

test('a cancelled save dialog writes nothing and says nothing more', LIMIT, async () => {
  const seen = await exportWith({ host: { save_export_file: null } });
  assert.deepEqual(seen.said, ['info: Rendering slides for PDF...']);
  assert.equal(seen.bytes, null);
  assert.ok(!commands(seen).includes('write_granted_export'));
});

test('an open slide that cannot be saved stops the export before anything is drawn', LIMIT, async () => {
  const seen = await exportWith({ dirty: true });
  assert.deepEqual(seen.said, ['info: Rendering slides for PDF...',
    'error: Failed to export PDF: The open slide could not be saved, so nothing was exported.']);
  assert.deepEqual(commands(seen), []);
});

test('a slide that cannot be drawn is named, and the pages after it keep their own words and timings', LIMIT, async () => {
  const seen = await exportWith({ broken: true });
  assert.deepEqual(seen.said, ['info: Rendering slides for PDF...',
    'error: Exported to PDF with transitions and 8 searchable text runs. Not in the file: slide 3, which could not be drawn.']);
  assert.equal(seen.pages, 4);
  assert.deepEqual([1, 2, 3, 4].map(seen.text), ['Alpha Page of Alpha', 'Beta Page of Beta', 'Delta Page of Delta', 'Epsilon Page of Epsilon']);
  // The host times each page from the slide it shows.
  assert.deepEqual(seen.calls.filter((c) => c[0] === 'add_pdf_presentation_features'), [['add_pdf_presentation_features', [0, 1, 3, 4]]]);
  // Two tries and a picture asked for slide 3, once each for the others
  // (the slides after it were read ahead while it was tried).
  const reads = seen.calls.filter((c) => c[0] === 'get_export_slide').map((c) => c[1]);
  assert.deepEqual([...reads].sort((a, b) => a - b), [0, 1, 2, 2, 2, 3, 4]);
});

test('a picture worker that never answers does not hold the export: every page is drawn all the same', LIMIT, async () => {
  const seen = await exportWith({ silentWorker: true });
  assert.deepEqual(seen.said, ['info: Rendering slides for PDF...', 'success: Exported to PDF with transitions and 10 searchable text runs']);
  assert.equal(seen.pages, 5);
  assert.equal(seen.text(5), 'Epsilon Page of Epsilon');
  const pictures = execFileSync('pdfimages', ['-list', seen.file]).toString().trim().split('\n').slice(2);
  assert.equal(pictures.length, 5, 'one picture a page');
});

test('the stamped file stays on the host for the write where the host keeps it: the save dialog is given no bytes', LIMIT, async () => {
  const seen = await exportWith({ host: { add_pdf_presentation_features: 'keep' } });
  assert.deepEqual(seen.said, ['info: Rendering slides for PDF...', 'success: Exported to PDF with transitions and 10 searchable text runs']);
  assert.deepEqual(commands(seen).slice(-2), ['save_export_file', 'held']);
  assert.equal(seen.bytes, null, 'no bytes crossed to the dialog');
});
