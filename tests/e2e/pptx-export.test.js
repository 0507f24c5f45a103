'use strict';
// File > Export > PowerPoint in the program, by mouse and keys, on a deck
// imported from a corpus file and given what PowerPoint keeps: slide
// transitions, narration cues, slide numbers and dates, a hidden slide,
// sections and comment threads (a reply, one resolved). Escape while the
// slides are read stops it with no dialog and no file; the export proper
// goes through GTK's "Export" dialog answered by typing, shows its progress
// and its list, and LibreOffice reads the file. Then Save writes into the
// imported file with the original merged in, a slide that cannot be read
// makes it write nothing, and Save As to a .pptx leaves the deck unsaved.

const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');
const { missingTools, toPdf, pageCount, pageText } = require('./lib/libreoffice');
const { CORPUS, needCorpus, underCi } = require('../shared/corpus');

const SHOTS = process.env.OVRA_E2E_SHOTS || path.resolve(__dirname, '../../build/e2e-shots');
const SOURCE = path.join(CORPUS, 'txt-font-props.pptx');

let display;
let app;
let work;
let temp;
let imported;
let why = null;

before(async () => {
  if (!(await programHasWindow())) {
    why = 'the program has no window in this build';
    return;
  }
  if (!fs.existsSync(SOURCE)) return;
  why = missingTools();
  if (why) return;
  display = await startDisplay();
  const home = makeHome('ovra-e2e-pptx-export-');
  work = fs.realpathSync(home.work);
  // The imported deck's folder where the test can find it.
  temp = path.join(work, 'tmp');
  fs.mkdirSync(temp);
  imported = path.join(work, 'talk.pptx');
  fs.copyFileSync(SOURCE, imported);
  app = await startApp({ display, home, binary: PROGRAM, args: [imported], env: { TMPDIR: temp } });
  // Every notice shown, kept after it fades; every list shown, as shown.
  await app.keepNotices();
  await app.run(() => {
    window.__lists = [];
    new MutationObserver(() => {
      const d = document.querySelector('dialog.oo-import-report');
      if (!d || d.dataset.seen) return;
      d.dataset.seen = '1';
      window.__lists.push({ title: d.querySelector('h2').textContent, items: Array.from(d.querySelectorAll('li')).map((li) => li.textContent) });
    }).observe(document.body, { childList: true });
  });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

function skipped(t) {
  if (!needCorpus(t, path.basename(SOURCE))) return true;
  if (app) return false;
  if (underCi() && why !== 'the program has no window in this build') assert.fail('cannot run: ' + why);
  t.skip(why);
  return true;
}

const mainWindow = () => app.windowId('Deck( — .*)?');

async function deckio(cmd, args) {
  const r = await app.deckio(cmd, args);
  assert.equal(r.error, undefined, cmd + ': ' + r.error);
  return r.value;
}

const look = () => app.run(() => ({
  status: document.getElementById('status-saved').textContent,
  slide: document.getElementById('status-slide').textContent,
  said: window.__said.slice(),
  lists: window.__lists.slice(),
  listOpen: !!document.querySelector('dialog.oo-import-report[open]'),
  filePage: !!(window.Backstage && Backstage.isOpen()),
})).then((r) => r.value);

const clickOn = async (selector) => app.clickOn(selector, await mainWindow());

async function closeList() {
  await clickOn('dialog.oo-import-report[open] button');
  await waitFor('the list to close', async () => !(await look()).listOpen);
}

// The first notice since `from` that `probe` takes; the notices shown when none does.
async function said(from, probe, timeout = 120000) {
  try {
    return await waitFor('a notice', async () => (await look()).said.slice(from).find(probe) || null, { timeout });
  } catch (err) {
    const s = await look();
    throw new Error(err.message + '; shown: ' + JSON.stringify(s.said.slice(from)) + ', status ' + s.status);
  }
}

const entries = (file) => execFileSync('unzip', ['-Z1', file]).toString('utf8').split('\n').filter(Boolean);
const part = (file, name) => execFileSync('unzip', ['-p', file, name]).toString('utf8');
const sha = (file) => crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');
const slideParts = (file) => entries(file).filter((n) => /^ppt\/slides\/slide\d+\.xml$/.test(n))
  .sort((a, b) => Number(/(\d+)\.xml$/.exec(a)[1]) - Number(/(\d+)\.xml$/.exec(b)[1]));

describe('PowerPoint export in the program', () => {
  it('exports an imported deck by mouse and keys with what PowerPoint keeps, after an export stopped by Escape', async (t) => {
    if (skipped(t)) return;
    await waitFor('the imported deck', async () => (await look()).slide === 'Slide 1 / 5', { timeout: 60000 });
    if ((await look()).listOpen) await closeList();

    // What the deck carries into the file, set as the panes would set it.
    const transitions = ['fade', 'push-left', 'split-v', null, 'fade'];
    for (let index = 0; index < 5; index++) {
      const raw = await deckio('get_slide_raw', { index });
      await deckio('save_slide', { index, html: raw.html, title: raw.title, notes: raw.notes || null, transition: transitions[index] });
    }
    const track = await deckio('save_recording', { bytes: Array.from(Buffer.from('narration')), ext: 'm4a' });
    await deckio('set_narration', { file: track, durationSeconds: 30 });
    for (let index = 0; index < 5; index++) await deckio('set_slide_cue', { index, seconds: index * 6 });
    await deckio('set_slide_hidden', { index: 3, hidden: true });
    await deckio('set_slide_section', { index: 0, name: 'Opening' });
    await deckio('set_slide_section', { index: 2, name: 'Details' });
    await deckio('set_deck_fields', {
      fields: { header: null, footer: 'Talk', show_slide_number: true, show_date: true, date_mode: 'today', fixed_date: null, skip_first_slide: false, number_only: false },
    });
    const first = await deckio('add_comment', { index: 1, author: 'Ann Lee', text: 'Why <42pt> & not 40?' });
    await deckio('add_comment', { index: 1, author: 'bo', text: 'Because it reads from the back.', replyTo: first.id });
    const done = await deckio('add_comment', { index: 4, author: 'Ann Lee', text: 'Fixed the colours.' });
    await deckio('update_comment', { index: 4, id: done.id, resolved: true });
    assert.deepEqual(await deckio('narration_slide_lengths'), [6000, 6000, 6000, 6000, 6000]);

    // Escape while the slides are read: no dialog, no file.
    await app.xdotool('windowfocus', '--sync', await mainWindow());
    await clickOn('.ribbon-tab[data-tab="file"]');
    await waitFor('the File page', async () => (await look()).filePage);
    await clickOn('.bs-nav-item[data-section="export"]');
    const before = (await look()).said.length;
    await clickOn('#btn-file-export-pptx');
    await waitFor('the progress', async () => /^Exporting [12]\/5\.\.\.$/.test((await look()).status), { every: 20 });
    await app.xdotool('key', 'Escape');
    const stop = await said(before, (w) => /^info: Export cancelled after \d of 5 slides\. Nothing was written\.$/.test(w));
    assert.ok(Number(/after (\d)/.exec(stop)[1]) < 5, stop);
    assert.deepEqual(await app.dialogsNamed('Export'), []);
    assert.deepEqual(fs.readdirSync(work).filter((n) => n.endsWith('.pptx')), ['talk.pptx']);

    // The export proper.
    await clickOn('.ribbon-tab[data-tab="file"]');
    await waitFor('the File page', async () => (await look()).filePage);
    await clickOn('.bs-nav-item[data-section="export"]');
    const from = (await look()).said.length;
    await clickOn('#btn-file-export-pptx');
    assert.equal((await said(from, (w) => w.startsWith('info: Building PowerPoint objects'))), 'info: Building PowerPoint objects... (Esc cancels)');
    await waitFor('the progress', async () => /^Exporting \d\/5\.\.\.$/.test((await look()).status), { every: 20 });
    await app.windowShot('pptx-export-progress', await mainWindow());
    const file = path.join(work, 'exported.pptx');
    await app.answerChooser('Export', file, { shot: 'pptx-export-chooser-export' });
    const notice = await said(from, (w) => / editable objects/.test(w));
    assert.match(notice, /^info: Exported \d+ editable objects\. \d+ things? differ from the deck; see the list\.$/);
    await waitFor('the list', async () => (await look()).listOpen);
    await app.windowShot('pptx-export-list', await mainWindow());
    const list = (await look()).lists.pop();
    assert.equal(list.title, 'Exported 5 slides. Some of it is not in the file as it was.');
    assert.ok(list.items.includes('5 slide timings are carried, but not the audio itself: export it separately.'), JSON.stringify(list.items));
    await closeList();

    // The file as PowerPoint reads it.
    const slides = slideParts(file);
    assert.equal(slides.length, 5);
    const xml = slides.map((n) => part(file, n));
    assert.match(xml[0], /<p:transition spd="med" advClick="1" advTm="6000"><p:fade\/><\/p:transition>/);
    assert.match(xml[1], /<p:transition [^>]*advTm="6000"><p:push dir="l"\/><\/p:transition>/);
    assert.match(xml[2], /<p:transition [^>]*advTm="6000"><p:split orient="vert" dir="out"\/><\/p:transition>/);
    assert.match(xml[3], /<p:transition [^>]*advTm="6000"\/>/);
    assert.match(xml[3], /<p:sld [^>]*show="0"/);
    xml.forEach((s, k) => {
      assert.match(s, new RegExp('<a:fld id="[^"]+" type="slidenum">(<[^>]*>)*' + (k + 1) + '<'), 'slide ' + (k + 1) + ' numbers itself');
      assert.match(s, /<a:fld id="[^"]+" type="datetime1">/, 'slide ' + (k + 1) + ' dates itself');
    });
    assert.match(part(file, 'ppt/presentation.xml'), /<p14:section name="Opening"[\s\S]*<p14:section name="Details"/);
    assert.match(part(file, 'docProps/app.xml'), /<Application>OvraOffice Deck( [0-9.]+)?<\/Application>/);
    const authors = part(file, 'ppt/commentAuthors.xml');
    assert.match(authors, /name="Ann Lee" initials="AL"/);
    assert.match(authors, /name="bo" initials="B"/);
    const comments = entries(file).filter((n) => /^ppt\/comments\/comment\d+\.xml$/.test(n)).map((n) => part(file, n));
    assert.equal(comments.length, 2);
    assert.ok(comments.some((c) => c.includes('Why &lt;42pt&gt; &amp; not 40?') && /p15:parentCm/.test(c)), 'the thread and its reply');
    assert.ok(comments.some((c) => c.includes('[Resolved] Fixed the colours.')), 'the resolved thread');

    // LibreOffice converts it to the visible slides' pages.
    const pdf = await toPdf(file, fs.mkdtempSync(path.join(work, 'lo-')));
    assert.equal(pageCount(pdf), 4);
    assert.match(pageText(pdf, 1), /Italic/);
    assert.match(pageText(pdf, 2), /42pt text/);
    fs.mkdirSync(SHOTS, { recursive: true });
    execFileSync('pdftoppm', ['-png', '-r', '40', pdf, path.join(SHOTS, 'pptx-export-libreoffice')]);
  });

  it('saves into the imported file with its original, writes nothing when a slide cannot be read, and Save As leaves edits unsaved', async (t) => {
    if (skipped(t)) return;
    const original = part(SOURCE, 'ppt/slides/slide1.xml');
    const raw = await deckio('get_slide_raw', { index: 1 });
    assert.ok(raw.html.includes('42pt text'), raw.html);
    await deckio('save_slide', { index: 1, html: raw.html.replace('42pt text', '42pt words'), title: raw.title, notes: null, transition: 'push-left' });

    // Ctrl+S writes into talk.pptx, the list shown this first time.
    await app.xdotool('windowfocus', '--sync', await mainWindow());
    let from = (await look()).said.length;
    await app.xdotool('key', 'ctrl+s');
    await waitFor('the list', async () => (await look()).listOpen, { timeout: 120000 });
    await closeList();
    assert.equal(await said(from, (w) => w.startsWith('success: Saved')), 'success: Saved talk.pptx');
    assert.equal((await look()).status, 'Saved');
    assert.equal(slideParts(imported).length, 5);
    const saved = slideParts(imported).map((n) => part(imported, n));
    assert.match(saved[1], /42pt words/);
    assert.doesNotMatch(saved[1], /42pt text/);
    assert.ok(saved[0].includes('Italic = True') && saved[0].includes('<p:transition'), 'slide 1 carries its words and its transition');
    // The original's own parts travel with it: its first slide's shapes by their PowerPoint names.
    for (const name of original.match(/<p:cNvPr [^>]*name="[^"]*"/g)) assert.ok(saved[0].includes(name), name);
    assert.match(part(imported, 'docProps/app.xml'), /OvraOffice Deck/);
    // Every entry unpacks as a file anyone may read, and every picture in
    // it is one a part names through a relationship.
    const listed = execFileSync('zipinfo', [imported]).toString('utf8').split('\n').filter((l) => /^[-d?l]/.test(l));
    assert.equal(listed.length, entries(imported).length);
    assert.deepEqual(listed.filter((l) => !/^-rw-r--r-- .* unx /.test(l) && !/ fat /.test(l)), [], 'every entry readable');
    const used = new Set();
    for (const rels of entries(imported).filter((n) => n.endsWith('.rels'))) {
      const owner = rels.replace(/_rels\/([^/]*)\.rels$/, '$1');
      const text = owner === '' ? '' : part(imported, owner);
      for (const m of part(imported, rels).matchAll(/<Relationship ([^>]*)\/>/g)) {
        const id = /Id="([^"]*)"/.exec(m[1])[1];
        if (/TargetMode="External"/.test(m[1]) || !text.includes('"' + id + '"')) continue;
        used.add(path.posix.normalize(path.posix.join(path.posix.dirname(owner), /Target="([^"]*)"/.exec(m[1])[1])));
      }
    }
    assert.deepEqual(entries(imported).filter((n) => n.startsWith('ppt/media/') && !used.has(n)), [], 'no picture that nothing names');

    // A slide whose file is gone: nothing written, the file as it was.
    const folder = fs.readdirSync(temp).filter((n) => n.startsWith('ovradeck-import-')).map((n) => path.join(temp, n))
      .find((f) => fs.existsSync(path.join(f, 'manifest.json')));
    const manifest = JSON.parse(fs.readFileSync(path.join(folder, 'manifest.json'), 'utf8'));
    const third = path.join(folder, manifest.slides[2].file);
    const sum = sha(imported);
    fs.renameSync(third, third + '.away');
    try {
      await clickOn('#slide-notes');
      await app.xdotool('type', '--delay', '20', 'Say hello.');
      await waitFor('the edit', async () => (await look()).status === 'Unsaved');
      from = (await look()).said.length;
      await app.xdotool('key', 'ctrl+s');
      assert.equal(await said(from, (w) => w.startsWith('error:')),
        'error: Nothing was written: slide 3 could not be read and is not in the file');
      assert.equal(sha(imported), sum);
      await app.windowShot('pptx-export-refused', await mainWindow());
    } finally {
      fs.renameSync(third + '.away', third);
    }
    assert.equal((await look()).status, 'Unsaved');

    // Save As to a .pptx writes a copy and leaves the edit unsaved.
    await clickOn('.ribbon-tab[data-tab="file"]');
    await waitFor('the File page', async () => (await look()).filePage);
    await clickOn('.bs-nav-item[data-section="save"]');
    from = (await look()).said.length;
    await clickOn('#btn-file-save-odsl');
    const copy = path.join(work, 'copy.pptx');
    await app.answerChooser('Save Presentation', copy, { shot: 'pptx-export-chooser-save-presentation' });
    await waitFor('the list', async () => (await look()).listOpen, { timeout: 120000 });
    await closeList();
    await said(from, (w) => / editable objects/.test(w));
    assert.equal(slideParts(copy).length, 5);
    assert.equal((await look()).status, 'Unsaved');
    assert.equal(sha(imported), sum, 'a copy leaves the imported file alone');
    await app.windowShot('pptx-export-save-as', await mainWindow());
  });
});
