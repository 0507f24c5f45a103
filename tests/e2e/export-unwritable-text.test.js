'use strict';
// A deck whose title, author, speaker notes, slide text and comments hold
// characters XML cannot carry (pasted controls, U+FFFE, U+FFFF) beside
// markup that must be escaped ("]]>", "<"), exported by mouse and keys from
// the File page to PowerPoint and to PDF: every XML part of the PowerPoint
// file reads in xmllint and LibreOffice converts it slide for slide; the
// PDF passes qpdf's check and its metadata reads as XML; and the words are
// there, less what XML cannot hold.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const JSZip = require('jszip');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');
const { missingTools, toPdf, pageCount, pageText } = require('./lib/libreoffice');
const { page } = require('./lib/pdf-deck');
const { underCi } = require('../shared/corpus');

// Every kind of character at stake, and what a reader sees of it.
const UNWRITABLE = 'A\u0001B\u000BC\u001FD\uFFFEE\uFFFFF]]>G<H';
const AS_XML = 'ABCDEF]]&gt;G&lt;H';
// A slide's words are read as they are laid out, where U+000B is white space.
const LAID_OUT = 'AB CDEF]]>G<H';
const html = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;');

const SLIDES = [
  { file: 'one.html', title: UNWRITABLE, notes: UNWRITABLE, body: '<h1 data-od-role="title">' + html(UNWRITABLE) + '</h1><p data-od-role="subtitle">First page</p>' },
  { file: 'two.html', title: 'Two', notes: 'Plain notes', body: '<h1 data-od-role="title">Second page</h1><ul data-od-role="bullets"><li>' + html(UNWRITABLE) + '</li><li>Plain item</li></ul>' },
  { file: 'three.html', title: 'Three', body: '<h1 data-od-role="title">Third page</h1><p data-od-role="body">Closing ' + html(UNWRITABLE) + '</p>' },
];

function writeDeck(file) {
  const dir = fs.mkdtempSync(path.join(path.dirname(file), 'deck-'));
  const entries = SLIDES.map(({ body, ...entry }) => {
    fs.writeFileSync(path.join(dir, entry.file), page(html(entry.title), body));
    return entry;
  });
  fs.writeFileSync(path.join(dir, 'manifest.json'), JSON.stringify({
    version: '1.0.0', title: UNWRITABLE, author: { name: UNWRITABLE }, slides: entries,
  }, null, 2));
  fs.writeFileSync(path.join(dir, 'mimetype'), 'application/vnd.ovraoffice.deck');
  execFileSync('zip', ['-q', '-X', '-0', file, 'mimetype'], { cwd: dir });
  execFileSync('zip', ['-q', '-X', file, 'manifest.json', ...SLIDES.map((s) => s.file)], { cwd: dir });
  fs.rmSync(dir, { recursive: true, force: true });
  return file;
}

let display;
let app;
let work;
let why = null;

before(async () => {
  if (!(await programHasWindow())) {
    why = 'the program has no window in this build';
    return;
  }
  why = missingTools() || (spawnSync('xmllint', ['--version']).status === 0 ? null
    : 'xmllint is not installed (scripts/setup.sh installs libxml2-utils)');
  if (why) return;
  display = await startDisplay();
  const home = makeHome('ovra-e2e-unwritable-');
  work = fs.realpathSync(home.work);
  const deck = writeDeck(path.join(work, 'pasted.ovdk'));
  app = await startApp({ display, home, binary: PROGRAM, args: [deck] });
  await app.keepNotices();
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

function skipped(t) {
  if (app) return false;
  if (underCi() && why !== 'the program has no window in this build') assert.fail('cannot run: ' + why);
  t.skip(why);
  return true;
}

const mainWindow = () => app.windowId('Deck( — .*)?');

const look = () => app.run(() => ({
  slide: document.getElementById('status-slide').textContent,
  said: window.__said.slice(),
  listOpen: !!document.querySelector('dialog.oo-import-report[open]'),
  pdfDialog: !document.getElementById('pdf-export-modal').classList.contains('hidden'),
  filePage: !!(window.Backstage && Backstage.isOpen()),
})).then((r) => r.value);

const clickOn = async (selector) => app.clickOn(selector, await mainWindow());

// The first notice since `from` that `probe` takes.
async function said(from, probe, timeout = 120000) {
  try {
    return await waitFor('a notice', async () => (await look()).said.slice(from).find(probe) || null, { timeout });
  } catch (err) {
    throw new Error(err.message + '; shown: ' + JSON.stringify((await look()).said.slice(from)));
  }
}

async function openExports() {
  await clickOn('.ribbon-tab[data-tab="file"]');
  await waitFor('the File page', async () => (await look()).filePage);
  await clickOn('.bs-nav-item[data-section="export"]');
}

// What xmllint says of a text, or null when it reads it.
function xmllint(text) {
  const r = spawnSync('xmllint', ['--noout', '-'], { input: text, encoding: 'utf8' });
  return r.status === 0 ? null : r.stderr.trim();
}

// unzip takes "[" in a name for a pattern: the parts are read with JSZip.
async function partsOf(file) {
  const zip = await JSZip.loadAsync(fs.readFileSync(file));
  const parts = {};
  for (const name of Object.keys(zip.files)) if (!zip.files[name].dir) parts[name] = await zip.file(name).async('string');
  return parts;
}

describe('a deck holding what XML cannot carry', () => {
  it('exports to PowerPoint and PDF by mouse and keys as files every reader takes', async (t) => {
    if (skipped(t)) return;
    await waitFor('the deck', async () => (await look()).slide === 'Slide 1 / 3', { timeout: 60000 });
    const r = await app.deckio('add_comment', { index: 0, author: UNWRITABLE, text: UNWRITABLE });
    assert.equal(r.error, undefined, r.error);
    await app.xdotool('windowfocus', '--sync', await mainWindow());

    // PowerPoint.
    await openExports();
    let from = (await look()).said.length;
    await clickOn('#btn-file-export-pptx');
    const pptx = path.join(work, 'pasted.pptx');
    await app.answerChooser('Export', pptx);
    const exported = await said(from, (w) => / editable objects/.test(w) || w.startsWith('error:'));
    assert.match(exported, /^(success|info): Exported \d+ editable objects/);
    if (/see the list/.test(exported)) {
      await waitFor('the list', async () => (await look()).listOpen);
      await clickOn('dialog.oo-import-report[open] button');
      await waitFor('the list to close', async () => !(await look()).listOpen);
    }

    const parts = await partsOf(pptx);
    const bad = [];
    for (const [name, text] of Object.entries(parts)) {
      if (!/\.(xml|rels)$/.test(name)) continue;
      const says = xmllint(text);
      if (says) bad.push(name + ': ' + says.split('\n')[0]);
    }
    assert.deepEqual(bad, [], 'every XML part reads');
    const core = parts['docProps/core.xml'];
    assert.ok(core.includes('<dc:title>' + AS_XML + '</dc:title>'), core);
    assert.ok(core.includes('<dc:creator>' + AS_XML + '</dc:creator>'), core);
    const words = (xml) => JSON.stringify([...xml.matchAll(/<a:t>([^<]*)<\/a:t>/g)].map((m) => m[1]));
    assert.ok(parts['ppt/slides/slide1.xml'].includes(html(LAID_OUT).replace(/>/g, '&gt;')), 'the slide keeps its words: ' + words(parts['ppt/slides/slide1.xml']));
    const named = (pattern) => Object.keys(parts).filter((n) => pattern.test(n)).map((n) => parts[n]);
    assert.ok(named(/^ppt\/notesSlides\/notesSlide\d+\.xml$/).some((n) => n.includes(AS_XML)), 'the notes keep their words');
    assert.ok(named(/^ppt\/comments\/comment\d+\.xml$/).some((c) => c.includes('<p:text>' + AS_XML + '</p:text>')), 'the comment keeps its words');
    assert.ok(parts['ppt/commentAuthors.xml'].includes('name="' + AS_XML + '"'), 'and its author');

    const converted = await toPdf(pptx, fs.mkdtempSync(path.join(work, 'lo-')));
    assert.equal(pageCount(converted), 3);
    assert.ok(pageText(converted, 1).includes(LAID_OUT), pageText(converted, 1));

    // PDF.
    await openExports();
    await clickOn('#btn-file-export-pdf');
    await waitFor('the export dialog', async () => (await look()).pdfDialog);
    from = (await look()).said.length;
    await clickOn('#pdf-export-go');
    const pdf = path.join(work, 'pasted.pdf');
    const ended = await waitFor('the Export dialog or a failure', async () => {
      const failure = (await look()).said.slice(from).find((w) => w.startsWith('error:'));
      if (failure) return failure;
      return (await app.dialogsNamed('Export')).length > 0 ? 'asked' : null;
    }, { timeout: 180000 });
    assert.equal(ended, 'asked', 'the PDF export got as far as asking where to write');
    await app.answerChooser('Export', pdf);
    const printed = await said(from, (w) => w.startsWith('success: Exported') || w.startsWith('error:'));
    assert.match(printed, /^success: Exported to PDF/);

    const check = spawnSync('qpdf', ['--check', pdf], { encoding: 'utf8' });
    assert.equal(check.status, 0, check.stdout + check.stderr);
    assert.match(execFileSync('pdfinfo', [pdf]).toString('utf8'), /^Pages:\s+3$/m);
    const meta = execFileSync('pdfinfo', ['-meta', pdf]).toString('utf8');
    assert.equal(xmllint(meta), null, meta);
    assert.ok(meta.includes('<rdf:li xml:lang="x-default">' + AS_XML + '</rdf:li>'), meta);
    assert.ok(meta.includes('<dc:creator><rdf:Seq><rdf:li>' + AS_XML + '</rdf:li>'), meta);
    const first = execFileSync('pdftotext', ['-f', '1', '-l', '1', pdf, '-']).toString('utf8');
    assert.ok(first.includes(LAID_OUT), 'the first page finds its title: ' + JSON.stringify(first));
    const shots = process.env.OVRA_E2E_SHOTS || path.resolve(__dirname, '../../build/e2e-shots');
    fs.mkdirSync(shots, { recursive: true });
    execFileSync('pdftoppm', ['-png', '-r', '30', '-f', '1', '-l', '1', pdf, path.join(shots, 'unwritable-pdf')]);
    execFileSync('pdftoppm', ['-png', '-r', '30', '-f', '1', '-l', '1', converted, path.join(shots, 'unwritable-pptx')]);
    await app.windowShot('unwritable-exported', await mainWindow());
  });
});
