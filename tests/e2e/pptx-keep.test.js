'use strict';
// A PowerPoint file saved from a deck imported from one: in the program,
// the page builds the file with PptxGenJS, naming every shape it draws
// from an imported element with its mark, and the host merges it with the
// stored original. The slide nobody touched goes out as PowerPoint had it,
// the edited one is spliced, the new one is the page's; LibreOffice reads
// the result, and every link and content type in it names a part.

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const JSZip = require('jszip');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay } = require('./lib/app');

const { CORPUS, needCorpus } = require('../shared/corpus');
const SOURCE = path.join(CORPUS, 'txt-font-props.pptx');

let display;
let app;
let home;
let work;

before(async () => {
  if (!(await programHasWindow()) || !fs.existsSync(SOURCE)) return;
  display = await startDisplay();
  home = makeHome('ovra-e2e-pptx-keep-');
  work = fs.realpathSync(home.work);
  app = await startApp({ display, binary: PROGRAM, home });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

function skipped(t) {
  if (!needCorpus(t, path.basename(SOURCE))) return true;
  if (app) return false;
  t.skip('the program has no window in this build');
  return true;
}

async function deckio(cmd, args) {
  const r = await app.deckio(cmd, args);
  assert.equal(r.error, undefined, cmd + ': ' + r.error);
  return r.value;
}

// The page's export of the slides at `positions`, at the deck's size, each
// shape drawn from an imported element named with its mark, handed to the
// host's merge.
function exportInThePage(positions) {
  return app.run(async (at) => {
    await DeckLibraries.exportLibraries();
    const pptx = new PptxGenJS();
    pptx.defineLayout({ name: 'DECK', width: 10, height: 7.5 });
    pptx.layout = 'DECK';
    for (const index of at) {
      const raw = await DeckIO.invoke('get_slide_raw', { index });
      const doc = new DOMParser().parseFromString(raw.html, 'text/html');
      const slide = pptx.addSlide();
      const seen = {};
      let y = 0.4;
      const marked = Array.from(doc.querySelectorAll('[data-pptx]'));
      for (const el of marked) {
        const id = el.getAttribute('data-pptx');
        seen[id] = seen[id] === undefined ? 0 : seen[id] + 1;
        slide.addText(el.textContent.trim(), {
          x: 0.5, y, w: 9, h: 0.9, fontSize: 20, objectName: 'Text \uE006' + id + '#' + seen[id] + '\uE007',
        });
        y += 1.1;
      }
      if (marked.length === 0) slide.addText(doc.body.textContent.trim(), { x: 0.5, y, w: 9, h: 0.9, fontSize: 20 });
    }
    const data = await pptx.write({ outputType: 'uint8array' });
    const answer = await DeckIO.invoke('keep_pptx_source', { data: Array.from(data), slides: at });
    return { data: answer.data, report: answer.report };
  }, positions);
}

function resolve(from, target) {
  if (target.startsWith('/')) return target.replace(/^\/+/, '');
  const parts = path.posix.dirname(from).split('/').filter((s) => s && s !== '.');
  for (const seg of target.split('/')) {
    if (seg === '..') parts.pop();
    else if (seg && seg !== '.') parts.push(seg);
  }
  return parts.join('/');
}

describe('a PowerPoint file saved from an imported deck', () => {
  it('keeps the untouched slide, splices the edited one and adds the new one', async (t) => {
    if (skipped(t)) return;
    const file = path.join(work, 'txt-font-props.pptx');
    fs.copyFileSync(SOURCE, file);
    const folder = path.join(home.data, 'com.ovraoffice.deck');
    fs.mkdirSync(folder, { recursive: true });
    fs.writeFileSync(path.join(folder, 'recent_files.json'),
      JSON.stringify([{ path: file, title: 'txt-font-props', last_opened: '2026-01-01T00:00:00+00:00' }]));
    await deckio('open_recent', { path: file });
    await deckio('cleanup_scratch');
    const report = await deckio('import_pptx', { path: file });
    assert.equal(report.slides, 5);
    assert.equal(await deckio('keeps_pptx_source'), true);

    // A text of slide 2 edited, a slide added at the end.
    const raw = await deckio('get_slide_raw', { index: 1 });
    assert.ok(raw.html.includes('42pt text'), raw.html);
    await deckio('save_slide', {
      index: 1, html: raw.html.replace('42pt text', '42pt words'), title: raw.title, notes: null,
      transition: raw.transition || null,
    });
    await deckio('add_slide', { afterIndex: 4, html: '<section class="slide"><p>A slide added in the deck</p></section>', title: 'Added' });

    const answer = await exportInThePage([0, 1, 5]);
    assert.equal(answer.error, undefined, answer.error);
    const { data, report: merged } = answer.value;
    assert.deepEqual(merged, {
      whole: 1, spliced: 1, new: 1, shapes: 1, animationsDropped: 0, animationsChanged: 0,
      animationsLost: { exits: 0, emphasis: 0, paths: 0, other: 0, restarted: 0 }, notKept: null, refused: [],
      slides: [{ slide: 2, way: 'spliced', why: 'edited' }, { slide: 3, way: 'new', why: 'added' }],
    });
    const bytes = Buffer.from(data);
    assert.ok(!bytes.includes(Buffer.from('\uE006')), 'no mark in the file');
    const out = path.join(work, 'saved.pptx');
    fs.writeFileSync(out, bytes);

    const zip = await JSZip.loadAsync(bytes);
    const original = await JSZip.loadAsync(fs.readFileSync(SOURCE));
    assert.equal(await zip.file('ppt/slides/slide1.xml').async('string'),
      await original.file('ppt/slides/slide1.xml').async('string'), 'slide 1 as stored');
    assert.deepEqual(Object.keys(zip.files).filter((n) => /^ppt\/slides\/slide\d+\.xml$/.test(n)).sort(),
      ['ppt/slides/slide1.xml', 'ppt/slides/slide2.xml', 'ppt/slides/slide3.xml']);

    // Every relationship inside the package and every Override names a part.
    for (const name of Object.keys(zip.files).filter((n) => n.endsWith('.rels'))) {
      const text = await zip.file(name).async('string');
      const owner = name.replace(/_rels\/([^/]*)\.rels$/, '$1');
      for (const m of text.matchAll(/<Relationship ([^>]*)\/>/g)) {
        if (/TargetMode="External"/.test(m[1])) continue;
        const target = /Target="([^"]*)"/.exec(m[1])[1].replace(/&amp;/g, '&');
        const part = resolve(owner, target);
        assert.ok(zip.file(part), name + ' names ' + part + ', which is not in the file');
      }
    }
    const types = await zip.file('[Content_Types].xml').async('string');
    for (const m of types.matchAll(/<Override PartName="\/([^"]*)"/g)) assert.ok(zip.file(m[1]), 'Override for ' + m[1]);
    assert.equal(Object.keys(zip.files)[0], '[Content_Types].xml');

    // LibreOffice reads it: three pages, each with its slide's words.
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'ovra-e2e-soffice-'));
    try {
      execFileSync('soffice', ['-env:UserInstallation=file://' + profile, '--headless', '--convert-to', 'pdf',
        '--outdir', work, out], { stdio: 'pipe', timeout: 240000 });
    } finally {
      fs.rmSync(profile, { recursive: true, force: true });
    }
    const pdf = path.join(work, 'saved.pdf');
    const info = execFileSync('pdfinfo', [pdf]).toString();
    assert.match(info, /^Pages:\s+3$/m);
    const page = (n) => execFileSync('pdftotext', ['-f', String(n), '-l', String(n), '-layout', pdf, '-']).toString();
    assert.match(page(1), /Italic = True/);
    assert.match(page(2), /A default textbox/);
    assert.match(page(2), /42pt words/);
    assert.doesNotMatch(page(2), /42pt text/);
    assert.match(page(3), /A slide added in the deck/);
    // The pages as LibreOffice draws them, to look at.
    const shots = process.env.OVRA_E2E_SHOTS || path.resolve(__dirname, '../../build/e2e-shots');
    fs.mkdirSync(shots, { recursive: true });
    execFileSync('pdftoppm', ['-png', '-r', '40', pdf, path.join(shots, 'pptx-keep-saved')]);
  });
});
