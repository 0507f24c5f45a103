'use strict';
// Conversion jobs carried out by the program on its own, without WebDriver,
// as a script calling it would: a PowerPoint file of the corpus to a deck
// package, that package to the older kind and back and to PowerPoint, PDF
// files from a deck package and from the PowerPoint file, each ending with
// its status and its result; and jobs that would write somewhere they were
// not told.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, spawnProgram, startDisplay } = require('./lib/app');
const { CORPUS, needCorpus, underCi } = require('../shared/corpus');
const { writePdfDeck, readPdf, pagePicture, page, WORDS } = require('./lib/pdf-deck');
const { missingTools, toPdf, pageCount, pageText } = require('./lib/libreoffice');

const SOURCE = path.join(CORPUS, 'txt-font-props.pptx');

let display;
let work;
let home;

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay();
  home = makeHome('ovra-e2e-convert-run-');
  work = fs.realpathSync(home.work);
});

after(async () => {
  if (display) await display.stop();
});

function skipped(t, { corpus = false, tools = false } = {}) {
  if (!display) {
    t.skip('the program has no window in this build');
    return true;
  }
  const lacking = tools ? missingTools() : null;
  if (lacking) {
    if (underCi()) assert.fail('cannot run: ' + lacking);
    t.skip(lacking);
    return true;
  }
  return corpus && !needCorpus(t, path.basename(SOURCE));
}

// Runs one job to its end; answers the exit status and the result.
async function convert(name, job) {
  const jobFile = path.join(work, name + '.job.json');
  const result = path.join(work, name + '.result.json');
  fs.writeFileSync(jobFile, JSON.stringify({ version: 1, hidden_window: true, overwrite: false, ...job }));
  const p = spawnProgram({ display, binary: PROGRAM, home, args: ['--convert', jobFile, '--result', result] });
  const ended = await p.ended;
  return { code: ended.code, result: JSON.parse(fs.readFileSync(result, 'utf8')) };
}

// The slide titles a deck package holds, from its manifest.
function slidesOf(file) {
  const manifest = JSON.parse(execFileSync('unzip', ['-p', file, 'manifest.json']).toString('utf8'));
  for (const slide of manifest.slides) execFileSync('unzip', ['-l', file, slide.file]);
  return manifest.slides.map((s) => s.title);
}

const slideCount = (file) => (execFileSync('unzip', ['-p', file, 'ppt/presentation.xml']).toString('utf8')
  .match(/<p:sldId /g) || []).length;

describe('conversion jobs run by the program', () => {
  it('imports a PowerPoint file into a package, changes its kind and back, and writes it as PowerPoint again', async (t) => {
    if (skipped(t, { corpus: true, tools: true })) return;
    const count = slideCount(SOURCE);
    assert.ok(count > 1);

    const ovdk = path.join(work, 'fonts.ovdk');
    const imported = await convert('import', { input: SOURCE, output: ovdk, from: 'pptx', to: 'ovdk' });
    assert.equal(imported.code, 0, JSON.stringify(imported.result));
    assert.deepEqual([imported.result.ok, imported.result.pages, imported.result.code], [true, count, null]);
    assert.ok(imported.result.notes.every((n) => n.kind === 'lost'), JSON.stringify(imported.result.notes));
    const titles = slidesOf(ovdk);
    assert.equal(titles.length, count);

    const odsl = path.join(work, 'fonts.odsl');
    const older = await convert('older', { input: ovdk, output: odsl, from: 'ovdk', to: 'odsl' });
    assert.deepEqual([older.code, older.result], [0, { ok: true, pages: count, notes: [], error: null, code: null, outputs: [] }]);
    assert.deepEqual(slidesOf(odsl), titles);

    const again = path.join(work, 'again.ovdk');
    const back = await convert('back', { input: odsl, output: again, from: 'odsl', to: 'ovdk' });
    assert.deepEqual([back.code, back.result.ok, back.result.pages], [0, true, count]);
    assert.deepEqual(slidesOf(again), titles);

    const pdf = path.join(work, 'fonts.pdf');
    const printed = await convert('to-pdf', { input: SOURCE, output: pdf, from: 'pptx', to: 'pdf' });
    assert.deepEqual([printed.code, printed.result.ok, printed.result.pages, printed.result.code], [0, true, count, null],
      JSON.stringify(printed.result));
    const read = readPdf(pdf);
    assert.equal(read.check, 0, read.checkSays);
    assert.equal(read.pages.length, count);
    assert.ok(read.pages[0].text.includes('Italic'), 'the first slide\'s words: ' + read.pages[0].text);

    const pptx = path.join(work, 'fonts.pptx');
    const written = await convert('to-pptx', { input: ovdk, output: pptx, from: 'ovdk', to: 'pptx' });
    assert.deepEqual([written.code, written.result.ok, written.result.pages, written.result.code], [0, true, count, null],
      JSON.stringify(written.result));
    // How the file differs from the deck travels as the job's notes.
    assert.ok(written.result.notes.every((n) => ['lost', 'changed'].includes(n.kind) && typeof n.what === 'string' && n.what !== ''),
      JSON.stringify(written.result.notes));
    assert.equal(slideCount(pptx), count);
    assert.match(execFileSync('unzip', ['-p', pptx, 'docProps/app.xml']).toString('utf8'), /OvraOffice Deck/);
    const opened = await toPdf(pptx, fs.mkdtempSync(path.join(work, 'lo-')));
    assert.equal(pageCount(opened), count);
    assert.ok(pageText(opened, 1).includes('Italic'), 'LibreOffice finds the first slide\'s words');

    const unreadable = path.join(work, 'notes.pptx');
    fs.writeFileSync(unreadable, 'These are my notes.\n');
    const nothing = await convert('unreadable', { input: unreadable, output: path.join(work, 'notes.ovdk'), from: 'pptx', to: 'ovdk' });
    assert.equal(nothing.code, 1);
    assert.equal(nothing.result.code, 'unreadable');
    assert.match(nothing.result.error, /^Deck could not open .*notes\.pptx: Not a readable PowerPoint file: i\/o error: /);
  });
});

// A slide whose picture covers it all, with a title over it.
const COVERED = [{
  file: 'cover.html', title: 'Cover',
  html: page('Cover', '<img alt="" style="position: absolute; inset: 0; width: 100%; height: 100%" src="data:image/svg+xml,' +
    encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg" width="16" height="9"><rect width="16" height="9" fill="#c0392b"/></svg>') +
    '"><h1 data-od-role="title" style="position: relative">On the picture</h1>'),
}];

describe('PDF conversion jobs', () => {
  it('prints every slide, the pages asked for with their own timings, notes pages, and slides without backgrounds', async (t) => {
    if (skipped(t)) return;
    const deck = writePdfDeck(path.join(work, 'review.ovdk'));
    const job = (name, options) => {
      const output = path.join(work, name + '.pdf');
      return convert(name, { input: deck, output, from: 'ovdk', to: 'pdf', options }).then((r) => ({ ...r, output }));
    };

    const all = await job('all');
    assert.deepEqual([all.code, all.result], [0, { ok: true, pages: 5, notes: [], error: null, code: null, outputs: [] }]);
    const whole = readPdf(all.output);
    assert.equal(whole.check, 0, whole.checkSays);
    assert.deepEqual(whole.size, [1440, 810]);
    whole.pages.forEach((p, k) => {
      for (const w of WORDS[k]) assert.ok(p.text.replace(/\s+/g, ' ').includes(w), 'page ' + (k + 1) + ' finds ' + w);
    });

    const two = await job('two', { pages: '2-3' });
    assert.deepEqual([two.code, two.result.ok, two.result.pages], [0, true, 2]);
    const part = readPdf(two.output);
    assert.deepEqual(part.pages.map((p) => [p.trans, p.dur]), [['/Push', 6], ['/Wipe', null]], 'slides 2 and 3, not 1 and 2');
    assert.ok(part.pages[0].text.includes('Three things went well'));

    const none = await job('none', { pages: '9' });
    assert.deepEqual([none.code, none.result.ok, none.result.code, none.result.error], [1, false, 'export',
      'Deck could not write ' + none.output + ': none of the pages asked for is in the deck, which has 5 slides']);
    assert.equal(fs.existsSync(none.output), false);

    const notes = await job('notes', { notes: true, paper: 'A5' });
    assert.deepEqual([notes.code, notes.result.pages], [0, 5]);
    const paper = readPdf(notes.output);
    assert.deepEqual(paper.size.map((v) => Math.round(v * 10) / 10), [419.5, 595.3]);
    assert.ok(paper.pages[0].text.includes('Welcome everyone; start with the headline numbers.'), paper.pages[0].text);
    assert.ok(paper.pages[0].text.includes('Καλημέρα κόσμε'));

    const covered = writePdfDeck(path.join(work, 'covered.ovdk'), COVERED);
    const colourOf = async (name, options) => {
      const output = path.join(work, name + '.pdf');
      const r = await convert(name, { input: covered, output, from: 'ovdk', to: 'pdf', options });
      assert.deepEqual([r.code, r.result.pages], [0, 1], JSON.stringify(r.result));
      return pagePicture(output, 1).at(0.5, 0.8);
    };
    const [r, g, b] = await colourOf('covered');
    assert.ok(r > 150 && g < 100 && b < 100, 'the picture covers the page: ' + [r, g, b]);
    const white = await colourOf('plain', { backgrounds: false });
    assert.ok(white.every((v) => v > 250), 'the page is white: ' + white);
  });
});

describe('jobs write only the file they name', () => {
  it('replaces a link at the output and leaves the file it named as it was', async (t) => {
    if (skipped(t)) return;
    const deck = writePdfDeck(path.join(work, 'linked-in.ovdk'));
    const victim = path.join(work, 'victim.txt');
    const output = path.join(work, 'linked-out.odsl');
    fs.writeFileSync(victim, 'not yours');
    fs.symlinkSync(victim, output);
    const r = await convert('link', { input: deck, output, from: 'ovdk', to: 'odsl', overwrite: true });
    assert.deepEqual([r.code, r.result.ok], [0, true], JSON.stringify(r.result));
    assert.equal(fs.readFileSync(victim, 'utf8'), 'not yours');
    assert.equal(fs.lstatSync(output).isSymbolicLink(), false);
    assert.equal(slidesOf(output).length, 5);
  });

  it('refuses at once, with a sentence, what it cannot do as asked, and writes nothing', { timeout: 120000 }, async (t) => {
    if (skipped(t)) return;
    const deck = writePdfDeck(path.join(work, 'kept.ovdk'));
    const before = fs.readFileSync(deck);
    const pipe = path.join(work, 'waiting.ovdk');
    execFileSync('mkfifo', [pipe]);
    const out = (name) => path.join(work, 'refused-' + name);
    const cases = [
      ['own-input', { input: deck, output: deck, from: 'ovdk', to: 'pdf', overwrite: true }, 'job',
        'Deck does not write ' + deck + ': it is the job\'s input, which would be lost'],
      ['pipe', { input: pipe, output: out('pipe.pdf'), from: 'ovdk', to: 'pdf' }, 'unreadable',
        'Deck could not open ' + pipe + ': it is a pipe, not a deck package or a deck folder'],
      ['device-as-pptx', { input: '/dev/zero', output: out('zero.ovdk'), from: 'pptx', to: 'ovdk' }, 'unreadable',
        'Deck could not open /dev/zero: it is a device, not a PowerPoint file'],
      ['nul-in-input', { input: deck + '\u0000.pdf', output: out('nul.pdf'), from: 'ovdk', to: 'pdf' }, 'job',
        'the job ' + path.join(work, 'nul-in-input.job.json') + ' is not valid: its input holds a null character, which no path can'],
    ];
    for (const [name, job, code, error] of cases) {
      const r = await convert(name, job);
      assert.deepEqual([r.code, r.result], [1, { ok: false, pages: null, notes: [], error, code, outputs: [] }], name);
      assert.equal(fs.existsSync(job.output) && job.output !== deck, false, name + ': nothing written');
    }
    assert.ok(fs.readFileSync(deck).equals(before), 'the input keeps its bytes');
    assert.equal(fs.statSync(pipe).isFIFO(), true);
  });

  it('reads its input as the kind it names, whatever the file is called', async (t) => {
    if (skipped(t)) return;
    const zip = path.join(work, 'talk.zip');
    fs.copyFileSync(writePdfDeck(path.join(work, 'named.ovdk')), zip);
    const deck = await convert('zip', { input: zip, output: path.join(work, 'from-zip.odsl'), from: 'ovdk', to: 'odsl' });
    assert.deepEqual([deck.code, deck.result.ok, deck.result.pages], [0, true, 5], JSON.stringify(deck.result));
    if (!needCorpus(t, path.basename(SOURCE))) return;
    const bin = path.join(work, 'slides.bin');
    fs.copyFileSync(SOURCE, bin);
    const imported = await convert('bin', { input: bin, output: path.join(work, 'from-bin.ovdk'), from: 'pptx', to: 'ovdk' });
    assert.deepEqual([imported.code, imported.result.ok, imported.result.pages], [0, true, slideCount(SOURCE)],
      JSON.stringify(imported.result));
  });
});
