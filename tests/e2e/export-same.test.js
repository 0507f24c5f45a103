'use strict';
// What the exports write, kept as it was: three decks of the corpus, each
// imported by a conversion job, then exported to PowerPoint and to PDF by
// the program on its own, and what the files hold compared with the
// digests written down in tests/e2e/fixtures/export-same.json: for the
// PowerPoint file, every part in its order with a digest of its text (the
// times and random ids a file is stamped with put aside); for the PDF, the
// page count and sizes, the text layer of each page and the page pictures.
// A change to how the exports work must leave all of it as it was; a
// change meant to alter the files writes the digests again with
// OVRA_RECORD=1 and says why in its commit.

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

function pdfFacts(file) {
  const info = execFileSync('pdfinfo', ['-f', '1', '-l', '9999', file], { encoding: 'utf8' });
  const pages = Number(/^Pages:\s+(\d+)/m.exec(info)[1]);
  const sizes = [...info.matchAll(/^Page\s+\d+ size:\s+([\d.]+ x [\d.]+)/gm)].map((m) => m[1]);
  const text = [];
  for (let k = 1; k <= pages; k++) {
    text.push(digest(execFileSync('pdftotext', ['-f', String(k), '-l', String(k), '-layout', file, '-'], { encoding: 'utf8' })));
  }
  const dir = fs.mkdtempSync(path.join(work, 'images-'));
  execFileSync('pdfimages', ['-all', file, path.join(dir, 'p')]);
  const images = fs.readdirSync(dir).sort().map((n) => digest(fs.readFileSync(path.join(dir, n))));
  fs.rmSync(dir, { recursive: true, force: true });
  return { pages, sizes, text, images };
}

describe('the exports write the same files as before', () => {
  const seen = {};

  for (const name of DECKS) {
    it(name + ': its PowerPoint parts, its PDF pages and their text layer', async (t) => {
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
      await convert(short + '-pdf', { input: base + '.ovdk', output: base + '.pdf', from: 'ovdk', to: 'pdf' });
      const now = { pptx: await pptxParts(base + '.pptx'), pdf: pdfFacts(base + '.pdf') };
      seen[name] = now;
      if (RECORD) return;
      const kept = JSON.parse(fs.readFileSync(FIXTURE, 'utf8'))[name];
      assert.ok(kept, 'no digests written down for ' + name + ' (OVRA_RECORD=1 writes them)');
      assert.deepEqual(now.pptx.map((p) => p[0]), kept.pptx.map((p) => p[0]), 'the same parts in the same order');
      assert.deepEqual(now.pptx, kept.pptx, 'each part as it was');
      assert.deepEqual(now.pdf, kept.pdf, 'the same pages, sizes, text layer and pictures');
    });
  }

  after(() => {
    if (RECORD && Object.keys(seen).length === DECKS.length) {
      fs.mkdirSync(path.dirname(FIXTURE), { recursive: true });
      fs.writeFileSync(FIXTURE, JSON.stringify(seen, null, 1) + '\n');
    }
  });
});
