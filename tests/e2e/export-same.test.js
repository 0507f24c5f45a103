'use strict';
// What the exports write, kept as it was: three decks of the corpus, each
// imported by a conversion job, then exported to PowerPoint and to PDF by
// the program on its own, and what the files hold compared with what is
// written down in tests/e2e/fixtures/export-same.json: for the PowerPoint
// file, every part in its order with a digest of its text (the times and
// random ids a file is stamped with put aside); for the PDF, the page count
// and sizes and the text layer of each page by digest, and the page
// pictures by what they show. A change to how the exports work must leave
// all of it as it was; a change meant to alter the files writes it again
// with OVRA_RECORD=1 and says why in its commit.
//
// A page picture is not the same bytes on every machine: the engine draws a
// slide's canvas on the CPU in a hidden job's window and where the system
// has no GPU render node (/dev/dri/renderD*), and on the GPU in a shown
// window otherwise, and the two resample pictures apart (at most 35 in a
// channel at a pixel, 2.1 in the mean of a 16-pixel square, on these decks).
// So each picture is written down as the mean colour of its 16-pixel
// squares and may stray from it by SQUARE_BOUND; a picture of another slide
// strays by over 150. Each PDF is written by a hidden job and by a job
// whose window is shown, so a machine with a GPU checks both paths at once.

const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { after, before, describe, it } = require('node:test');
const JSZip = require('jszip');
const { PROGRAM, makeHome, programHasWindow, spawnProgram, startDisplay } = require('./lib/app');
const { CORPUS, needCorpus, underCi } = require('../shared/corpus');
const { missingTools } = require('./lib/libreoffice');

const DECKS = ['shp-picture.pptx', 'cht-charts.pptx', 'prs-notes.pptx'];
const FIXTURE = path.join(__dirname, 'fixtures', 'export-same.json');
const RECORD = process.env.OVRA_RECORD === '1';

let display;
let work;
let home;

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay();
  home = makeHome('ovra-e2e-export-same-');
  work = fs.realpathSync(home.work);
});

after(async () => {
  if (display) await display.stop();
});

async function convert(name, job) {
  const jobFile = path.join(work, name + '.job.json');
  const result = path.join(work, name + '.result.json');
  fs.writeFileSync(jobFile, JSON.stringify({ version: 1, hidden_window: true, overwrite: true, ...job }));
  const p = spawnProgram({ display, binary: PROGRAM, home, args: ['--convert', jobFile, '--result', result] });
  const ended = await p.ended;
  const said = JSON.parse(fs.readFileSync(result, 'utf8'));
  assert.equal(ended.code, 0, name + ': ' + JSON.stringify(said));
  assert.equal(said.ok, true, name + ': ' + JSON.stringify(said));
}

const digest = (data) => crypto.createHash('sha256').update(data).digest('hex').slice(0, 16);

// What is stamped afresh on every export: the time, and the ids the writer
// draws at random for sections and chart parts.
function steady(name, text) {
  let out = text.replace(/\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}/gi, '{id}')
    .replace(/-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/gi, '-id');
  if (name === 'docProps/core.xml') out = out.replace(/(<dcterms:(created|modified)[^>]*>)[^<]*/g, '$1');
  return out;
}

async function pptxParts(file) {
  const zip = await JSZip.loadAsync(fs.readFileSync(file));
  const out = [];
  for (const name of Object.keys(zip.files)) {
    const entry = zip.files[name];
    if (entry.dir) continue;
    const bytes = await entry.async('nodebuffer');
    const textual = /\.(xml|rels)$/.test(name);
    out.push([name, digest(textual ? steady(name, bytes.toString('utf8')) : bytes)]);
  }
  return out;
}

// A page picture's mean colour in each SQUARE-pixel square, row by row, a
// byte for each channel: what the picture shows, less how it was resampled.
const SQUARE = 16;
// Four times the most the two painting paths part by, far under what a
// picture of another slide strays by.
const SQUARE_BOUND = 8;

function squaresOf(file, page) {
  const bytes = fs.readFileSync(file);
  const head = /^P([56])\s+(\d+)\s+(\d+)\s+255\s/.exec(bytes.subarray(0, 40).toString('latin1'));
  if (!head) throw new Error('page ' + page + ' holds a picture of another kind than 8-bit grey or colour: ' + path.basename(file));
  const channels = head[1] === '6' ? 3 : 1;
  const width = Number(head[2]);
  const height = Number(head[3]);
  const pixels = bytes.subarray(head[0].length);
  const across = Math.ceil(width / SQUARE);
  const sums = new Float64Array(across * Math.ceil(height / SQUARE) * channels);
  const counts = new Uint32Array(sums.length / channels);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const square = Math.floor(y / SQUARE) * across + Math.floor(x / SQUARE);
      counts[square] += 1;
      for (let c = 0; c < channels; c++) sums[square * channels + c] += pixels[(y * width + x) * channels + c];
    }
  }
  const means = Buffer.alloc(sums.length);
  for (let i = 0; i < sums.length; i++) means[i] = Math.round(sums[i] / counts[Math.floor(i / channels)]);
  return { page, size: width + ' x ' + height, channels, squares: means.toString('base64') };
}

// One sentence for each picture that is not the one written down.
function pictureDifferences(now, kept) {
  if (now.length !== kept.length) return ['the PDF holds ' + now.length + ' pictures, not ' + kept.length];
  const out = [];
  now.forEach((picture, k) => {
    const was = kept[k];
    const name = 'the picture on page ' + picture.page;
    if (picture.page !== was.page || picture.size !== was.size || picture.channels !== was.channels) {
      out.push(name + ' is ' + picture.size + ' in ' + picture.channels + ' channels where page ' + was.page + "'s was " + was.size + ' in ' + was.channels);
      return;
    }
    const a = Buffer.from(picture.squares, 'base64');
    const b = Buffer.from(was.squares, 'base64');
    let worst = 0;
    let at = 0;
    for (let i = 0; i < a.length; i++) {
      const d = Math.abs(a[i] - b[i]);
      if (d > worst) [worst, at] = [d, i];
    }
    if (worst <= SQUARE_BOUND) return;
    const across = Math.ceil(Number(picture.size.split(' x ')[0]) / SQUARE);
    const square = Math.floor(at / picture.channels);
    out.push(name + ' strays by ' + worst + ' (bound ' + SQUARE_BOUND + ') in the mean of the square at ' +
      (square % across) * SQUARE + ', ' + Math.floor(square / across) * SQUARE);
  });
  return out;
}

function pdfFacts(file) {
  const info = execFileSync('pdfinfo', ['-f', '1', '-l', '9999', file], { encoding: 'utf8' });
  const pages = Number(/^Pages:\s+(\d+)/m.exec(info)[1]);
  const sizes = [...info.matchAll(/^Page\s+\d+ size:\s+([\d.]+ x [\d.]+)/gm)].map((m) => m[1]);
  const text = [];
  for (let k = 1; k <= pages; k++) {
    text.push(digest(execFileSync('pdftotext', ['-f', String(k), '-l', String(k), '-layout', file, '-'], { encoding: 'utf8' })));
  }
  // Decoded, each named by its page: p-<page>-<n>.ppm.
  const dir = fs.mkdtempSync(path.join(work, 'images-'));
  execFileSync('pdfimages', ['-p', file, path.join(dir, 'p')]);
  const images = fs.readdirSync(dir).sort().map((n) => squaresOf(path.join(dir, n), Number(/^p-(\d+)-/.exec(n)[1])));
  fs.rmSync(dir, { recursive: true, force: true });
  return { pages, sizes, text, images };
}

// `file` with its first two pages in each other's place.
function firstPagesSwapped(file, pages) {
  const out = file.replace(/\.pdf$/, '-swapped.pdf');
  execFileSync('qpdf', ['--empty', '--pages', file, '2,1' + (pages > 2 ? ',3-z' : ''), '--', out]);
  return out;
}

describe('the exports write the same files as before', () => {
  const seen = {};

  for (const name of DECKS) {
    it(name + ': its PowerPoint parts, and its PDF pages, text layer and pictures from a hidden and a shown job window', async (t) => {
      if (!display) {
        if (underCi()) assert.fail('the program has no window in this build');
        t.skip('the program has no window in this build');
        return;
      }
      const lacking = missingTools();
      if (lacking) {
        if (underCi()) assert.fail('cannot run: ' + lacking);
        t.skip(lacking);
        return;
      }
      if (!needCorpus(t, name)) return;
      const short = path.basename(name, '.pptx');
      const base = path.join(work, short);
      await convert(short + '-import', { input: path.join(CORPUS, name), output: base + '.ovdk', from: 'pptx', to: 'ovdk' });
      await convert(short + '-pptx', { input: base + '.ovdk', output: base + '.pptx', from: 'ovdk', to: 'pptx' });
      const pdf = {};
      for (const window of ['hidden', 'shown']) {
        await convert(short + '-pdf-' + window, {
          input: base + '.ovdk', output: base + '-' + window + '.pdf', from: 'ovdk', to: 'pdf', hidden_window: window === 'hidden',
        });
        pdf[window] = pdfFacts(base + '-' + window + '.pdf');
      }
      const now = { pptx: await pptxParts(base + '.pptx'), pdf: pdf.hidden };
      seen[name] = now;
      const kept = RECORD ? now : JSON.parse(fs.readFileSync(FIXTURE, 'utf8'))[name];
      assert.ok(kept, 'no digests written down for ' + name + ' (OVRA_RECORD=1 writes them)');
      assert.deepEqual(now.pptx.map((p) => p[0]), kept.pptx.map((p) => p[0]), 'the same parts in the same order');
      assert.deepEqual(now.pptx, kept.pptx, 'each part as it was');
      for (const window of ['hidden', 'shown']) {
        const { pages, sizes, text, images } = pdf[window];
        assert.deepEqual({ pages, sizes, text }, { pages: kept.pdf.pages, sizes: kept.pdf.sizes, text: kept.pdf.text },
          'the same pages, sizes and text layer from a job whose window is ' + window);
        assert.deepEqual(pictureDifferences(images, kept.pdf.images), [],
          'the same page pictures from a job whose window is ' + window);
      }
      // And the pictures tell one page from another.
      if (now.pdf.pages > 1) {
        const swapped = pdfFacts(firstPagesSwapped(base + '-hidden.pdf', now.pdf.pages));
        const told = pictureDifferences(swapped.images, kept.pdf.images).map((d) => /^the picture on page (\d+) strays/.exec(d));
        assert.deepEqual(told.map((m) => m && Number(m[1])), [1, 2], 'the first two pages swapped stray on both');
      }
    });
  }

  after(() => {
    if (RECORD && Object.keys(seen).length === DECKS.length) {
      fs.mkdirSync(path.dirname(FIXTURE), { recursive: true });
      fs.writeFileSync(FIXTURE, JSON.stringify(seen, null, 1) + '\n');
    }
  });
});
