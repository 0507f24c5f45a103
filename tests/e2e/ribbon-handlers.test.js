'use strict';
// The ribbon's handlers in the program, over a package deck, with the
// window's own keyboard: the editor's keys and where each one does
// nothing, Find and Replace that list, re-read and write only what was
// agreed, and Layout and Reset on picked slides, checked in the package
// file itself.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');

let display;
let app;
let id;
let deck;

// Thirty slides with a title, a text and a quote: twenty "cat" each, twenty
// "dog" in the first twenty-five; "emu" three times in slides 27 and 28;
// the last slide was made before layouts.
const COUNT = 31;
function slideFile(n) {
  const words = (w, k) => (w + ' ').repeat(k).trim();
  const text = n === 30 ? 'No layout here' : words('cat', 20) + (n < 25 ? ' ' + words('dog', 20) : '') +
    (n === 26 ? ' emu, emu' : n === 27 ? ' emu' : '');
  return '<!DOCTYPE html>\n<html>\n<head>\n<meta charset="utf-8">\n<title>Plan ' + (n + 1) + '</title>\n<style>\n' +
    '.slide { padding: 6vmin; }\n</style>\n</head>\n<body>\n<div class="slide">\n  <h1 data-od-role="title">Plan ' + (n + 1) +
    '</h1>\n  <p data-od-role="body">' + text + '</p>\n  <blockquote data-od-role="quote">Kept ' + (n + 1) +
    '</blockquote>\n</div>\n</body>\n</html>\n';
}

function fileOf(n) {
  return 's' + String(n).padStart(7, '0') + '.html';
}

function makeDeck(dir) {
  const folder = path.join(dir, 'plans');
  fs.mkdirSync(folder, { recursive: true });
  const slides = [];
  for (let n = 0; n < COUNT; n += 1) {
    fs.writeFileSync(path.join(folder, fileOf(n)), slideFile(n));
    slides.push({ file: fileOf(n), id: 'i' + String(n).padStart(7, '0'), title: 'Plan ' + (n + 1) });
  }
  fs.writeFileSync(path.join(folder, 'manifest.json'), JSON.stringify({
    title: 'Plans', author: { name: 'Checks' }, version: '1.0.0', created: '2026-12-16T09:00:00+00:00',
    theme: { accent: '#c23049', background: '#ffffff', foreground: '#16181d', secondary: '#5b3fa8' }, slides,
  }, null, 2));
  fs.writeFileSync(path.join(folder, 'mimetype'), 'application/vnd.ovraoffice.deck');
  const file = path.join(dir, 'plans.ovdk');
  execFileSync('zip', ['-q', '-X', '-0', file, 'mimetype'], { cwd: folder });
  execFileSync('zip', ['-q', '-X', '-r', file, ...fs.readdirSync(folder).filter((f) => f !== 'mimetype')], { cwd: folder });
  return file;
}

// The slide files as the package holds them now.
function part(name) {
  return execFileSync('unzip', ['-p', deck, name]).toString('utf8');
}

function manifest() {
  return JSON.parse(part('manifest.json'));
}

function slideInPackage(n) {
  return part(manifest().slides[n].file);
}

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay({ windowManager: true });
  const home = makeHome('ovra-e2e-ribbon-');
  deck = makeDeck(home.work);
  app = await startApp({ display, binary: PROGRAM, args: [deck], home });
  id = await app.windowId('Deck — Plans');
  await waitFor('the deck in the editor', async () => (await look()).slide === 'Slide 1 / ' + COUNT, { timeout: 30000 });
  // Every notice, kept after the page takes it away.
  await app.keepNotices({ kind: false });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

function skipped(t) {
  if (app) return false;
  t.skip('the program has no window in this build');
  return true;
}

const look = () => app.run(() => ({
  slide: document.getElementById('status-slide').textContent,
  body: document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue(),
  modals: [...document.querySelectorAll('.modal:not(.hidden)')].map((m) => m.id),
  filePage: window.Backstage.isOpen(),
  showing: !document.getElementById('viewport').classList.contains('hidden'),
  focus: document.activeElement ? document.activeElement.id || document.activeElement.className : '',
  said: window.__said ? window.__said.slice() : [],
  marker: window.__notReloaded === true,
})).then((r) => r.value);

const page = (fn, ...args) => app.run(fn, ...args).then((r) => {
  if (r.error) throw new Error(r.error);
  return r.value;
});

// A key pressed on the window's own keyboard.
async function key(...keys) {
  await app.xdotool('windowfocus', '--sync', id);
  await app.xdotool('key', '--clearmodifiers', ...keys);
}

// Waits for the next "Saved" notice after `from` of them.
async function savedAfter(from) {
  try {
    await waitFor('the save', async () => (await look()).said.filter((w) => w === 'Saved plans.ovdk').length > from);
  } catch (err) {
    const l = await look();
    throw new Error(err.message + '; said ' + JSON.stringify(l.said.slice(-6)) + ' focus ' + l.focus + ' modals ' + l.modals + ' dirty ' + (await page(() => Editor.isDirty)));
  }
}

async function saidOnce(words) {
  await waitFor('"' + words + '"', async () => (await look()).said.includes(words));
}

// Asks the page a round trip, so a key's late effects have landed.
async function settled() {
  await page(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
}

describe('the ribbon and keys in the program', () => {
  it('keys act where the editor is, and leave fields, dialogs and the File page alone', async (t) => {
    if (skipped(t)) return;
    await page(() => { window.__notReloaded = true; });
    const focusOn = (selector) => page((s) => document.querySelector(s).focus(), selector);

    // Ctrl+S saves once from the slide list, and once from a code pane.
    await page(() => {
      const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
      cm.replaceRange('\n<p>saved by key</p>', { line: cm.lineCount(), ch: 0 });
    });
    await focusOn('.slide-item.active');
    await key('ctrl+s');
    await saidOnce('Saved plans.ovdk');
    await page(() => document.getElementById('view-split').click());
    await page(() => document.querySelector('#pane-body .CodeMirror').CodeMirror.focus());
    await key('ctrl+s');
    await waitFor('the second save', async () => (await look()).said.filter((s) => s === 'Saved plans.ovdk').length >= 2);
    await settled();
    assert.equal((await look()).said.filter((s) => s === 'Saved plans.ovdk').length, 2);
    assert.match(slideInPackage(0), /<p>saved by key<\/p>/);

    // Ctrl+Z from outside a field reaches the Body pane's history.
    const bodyBefore = (await look()).body;
    await page(() => {
      const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
      cm.replaceRange('<p>undone</p>', { line: cm.lineCount(), ch: 0 });
    });
    await focusOn('.slide-item.active');
    await key('ctrl+z');
    await waitFor('the undo', async () => (await look()).body === bodyBefore);
    await key('ctrl+shift+z');
    await waitFor('the redo', async () => (await look()).body.endsWith('<p>undone</p>'));
    await key('ctrl+z');
    await waitFor('the undo again', async () => (await look()).body === bodyBefore);

    // Delete in a field takes a character; on the slide list it asks.
    await page(() => {
      const box = document.getElementById('slide-title');
      box.focus();
      box.setSelectionRange(0, 0);
    });
    await key('Delete');
    await waitFor('a character gone', async () => (await page(() => document.getElementById('slide-title').value)) === 'lan 1');
    assert.deepEqual((await look()).modals, []);
    await key('ctrl+m');
    await settled();
    assert.equal((await look()).slide, 'Slide 1 / ' + COUNT, 'Ctrl+M in the title field adds nothing');
    await page(() => {
      const box = document.getElementById('slide-title');
      box.value = 'Plan 1';
      box.dispatchEvent(new Event('input'));
    });
    await focusOn('.slide-item.active');
    await key('Delete');
    await waitFor('the question', async () => (await look()).modals.includes('confirm-modal'));
    assert.match(await page(() => document.getElementById('confirm-message').textContent), /^Delete "Plan 1"\?/);
    // Ctrl+M under a dialog does nothing; Escape answers the question as No.
    await key('ctrl+m');
    await settled();
    assert.equal((await look()).slide, 'Slide 1 / ' + COUNT);
    await key('Escape');
    await waitFor('the question gone', async () => (await look()).modals.length === 0);
    assert.equal((await look()).slide, 'Slide 1 / ' + COUNT);

    // Ctrl+M on the slide list adds a slide after this one; Ctrl+D copies it.
    await focusOn('.slide-item.active');
    await key('ctrl+m');
    await waitFor('the new slide', async () => (await look()).slide === 'Slide 2 / ' + (COUNT + 1));
    await focusOn('.slide-item.active');
    await key('ctrl+d');
    await waitFor('the copy', async () => (await look()).slide === 'Slide 3 / ' + (COUNT + 2));
    for (const k of [2, 1]) {
      await page((i) => document.querySelector('.slide-item[data-index="' + i + '"]').click(), k);
      await waitFor('slide ' + (k + 1), async () => (await look()).slide.startsWith('Slide ' + (k + 1) + ' '));
      await page(() => document.getElementById('btn-delete-slide').click());
      await waitFor('the question', async () => (await look()).modals.includes('confirm-modal'));
      await page(() => document.getElementById('confirm-ok').click());
      await waitFor('the deletion', async () => (await look()).slide.endsWith('/ ' + (COUNT + k - 1)));
    }

    // Ctrl+N opens Add Slide; Escape closes it. Ctrl+F and Ctrl+H open Find
    // on the box each names.
    await focusOn('.slide-item.active');
    await key('ctrl+n');
    await waitFor('Add Slide', async () => (await look()).modals.includes('new-slide-modal'));
    await key('Escape');
    await waitFor('Add Slide gone', async () => (await look()).modals.length === 0);
    await key('ctrl+f');
    await waitFor('Find', async () => (await look()).focus === 'find-query');
    await page(() => document.getElementById('find-done').click());
    await focusOn('.slide-item.active');
    await key('ctrl+h');
    await waitFor('Replace', async () => (await look()).focus === 'find-replacement');
    await key('Escape');
    await waitFor('Find gone', async () => (await look()).modals.length === 0);

    // On the File page neither Ctrl+M nor Ctrl+H acts; Escape puts it away.
    const here = (await look()).slide;
    await page(() => document.querySelector('.ribbon-tab[data-tab="file"]').click());
    await waitFor('the File page', async () => (await look()).filePage);
    await key('ctrl+m');
    await key('ctrl+h');
    await settled();
    assert.deepEqual([(await look()).slide, (await look()).modals], [here, []]);
    await key('Escape');
    await waitFor('the File page gone', async () => !(await look()).filePage);

    // F5 shows from the first slide, Shift+F5 from this one; neither reloads.
    await page(() => document.querySelector('.slide-item[data-index="3"]').click());
    await waitFor('slide 4', async () => (await look()).slide.startsWith('Slide 4 '));
    await focusOn('.slide-item.active');
    await key('F5');
    await waitFor('the show', async () => (await look()).showing);
    await app.windowShot('keys-show-from-start', id);
    await key('Escape');
    await waitFor('the editor again', async () => !(await look()).showing);
    await focusOn('.slide-item.active');
    await key('shift+F5');
    await waitFor('the show', async () => (await look()).showing);
    await key('Escape');
    await waitFor('the editor again', async () => !(await look()).showing);
    assert.ok((await look()).marker, 'the page was not reloaded');
    // Back from the show, the keys are the editor's again.
    await focusOn('.slide-item.active');
    await key('ctrl+n');
    await waitFor('Add Slide after the show', async () => (await look()).modals.includes('new-slide-modal'));
    await key('Escape');
    await waitFor('Add Slide gone', async () => (await look()).modals.length === 0);
    const end = await look();
    assert.deepEqual([end.filePage, end.showing], [false, false]);
  });

  it('Find lists what it finds, and Replace writes only what the person agreed to', async (t) => {
    if (skipped(t)) return;
    const search = (words) => page((w) => {
      const box = document.getElementById('find-query');
      box.value = w;
      box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    }, words);
    const status = (words) => waitFor('the status "' + words + '"', async () =>
      (await page(() => document.getElementById('find-status').textContent)) === words);
    const rows = () => page(() => document.querySelectorAll('#find-results .find-row').length);
    await page(() => document.getElementById('home-find').click());
    await search('cat');
    await status('600 matches, the first 500 are listed');
    assert.equal(await rows(), 500);
    await search('dog');
    await status('500 matches in 25 slides');
    assert.equal(await rows(), 500);
    await app.windowShot('find-dialog', id);

    // The slide is edited and saved after the list was drawn: its row no
    // longer says what the slide holds, so nothing is written.
    await search('emu');
    await status('3 matches in 2 slides');
    await page(() => document.querySelector('.slide-item[data-index="26"]').click());
    await waitFor('slide 27', async () => (await look()).slide.startsWith('Slide 27 '));
    await page(() => {
      const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
      cm.setValue(cm.getValue().replace('cat emu, emu', 'cat the emu, emu'));
    });
    const saves = (await look()).said.filter((w) => w === 'Saved plans.ovdk').length;
    await page(() => document.querySelector('.slide-item.active').focus());
    await key('ctrl+s');
    await savedAfter(saves);
    const saved = fs.readFileSync(deck);
    await page(() => {
      document.getElementById('find-replacement').value = 'owl';
      document.querySelector('#find-results .find-row-replace').click();
    });
    await saidOnce('That slide has changed, so the list was updated');
    await status('3 matches in 2 slides');
    assert.ok(fs.readFileSync(deck).equals(saved), 'nothing was written');

    const before = manifest().slides.map((s) => part(s.file));
    await page(() => document.getElementById('find-replace-all').click());
    await waitFor('the question', async () => (await look()).modals.includes('confirm-modal'));
    assert.equal(await page(() => document.getElementById('confirm-title').textContent), 'Replace 3 matches in 2 slides?');
    await page(() => document.getElementById('confirm-cancel').click());
    await settled();
    assert.ok(fs.readFileSync(deck).equals(saved), 'declined, nothing was written');
    await page(() => document.getElementById('find-replace-all').click());
    await waitFor('the question', async () => (await look()).modals.includes('confirm-modal'));
    await page(() => document.getElementById('confirm-ok').click());
    await saidOnce('Replaced 3 matches in 2 slides');
    await status('Replaced 3 in 2 slides. No matches.');
    await page(() => document.getElementById('find-done').click());
    await page(() => document.querySelector('.slide-item.active').focus());
    await key('ctrl+s');
    await waitFor('the deck written', async () => !fs.readFileSync(deck).equals(saved));
    const now = manifest().slides.map((s) => part(s.file));
    const changed = now.map((text, i) => (text === before[i] ? null : i)).filter((i) => i !== null);
    assert.deepEqual(changed, [26, 27]);
    assert.match(now[26], /cat the owl, owl/);
    assert.match(now[27], /cat owl/);
  });

  it('Layout puts picked slides in a layout, a new slide follows it, Reset keeps what was typed', async (t) => {
    if (skipped(t)) return;
    await page(() => document.querySelector('.slide-item[data-index="1"]').click());
    await waitFor('slide 2', async () => (await look()).slide.startsWith('Slide 2 '));
    await app.windowShot('layout-before', id);
    await page(() => {
      for (const i of [2, 3]) {
        document.querySelector('.slide-item[data-index="' + i + '"]').dispatchEvent(new MouseEvent('click', { bubbles: true, ctrlKey: true }));
      }
      document.getElementById('btn-layout').click();
    });
    await waitFor('the layouts', async () => (await page(() => document.querySelectorAll('#layout-template-grid .template-card').length)) > 30);
    assert.equal(await page(() => document.getElementById('layout-note').textContent),
      'The 3 slides\' content moves into the matching placeholders. Nothing is deleted.');
    await app.windowShot('layout-dialog', id);
    await page(() => [...document.querySelectorAll('#layout-template-grid .template-card')]
      .find((c) => c.querySelector('.template-card-name').textContent === 'Two column').click());
    await saidOnce('Two column layout applied to 3 slides. 3 objects with no place in the layout stayed at the end');
    await app.windowShot('layout-after', id);
    const last = COUNT - 1;
    const untouched = slideInPackage(last);

    // A slide added after a Two column slide is one too.
    await page(() => document.getElementById('btn-new-slide').click());
    await waitFor('the new slide', async () => (await look()).slide === 'Slide 3 / ' + (COUNT + 1));
    assert.match((await look()).body, /data-od-layout="Two column"/);

    // Reset puts the layout back and keeps the words typed into it.
    await page(() => document.querySelector('.slide-item[data-index="1"]').click());
    await waitFor('slide 2', async () => (await look()).slide.startsWith('Slide 2 '));
    await page(() => {
      const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
      cm.setValue(cm.getValue().replace('>Plan 2<', '>Plan two, typed<'));
      document.getElementById('btn-reset-slide').click();
    });
    await saidOnce('Reset 1 slide. 1 object with no place in the layout stayed at the end');
    assert.match((await look()).body, /<h2 data-od-role="title">Plan two, typed<\/h2>/);

    // A slide made before layouts: said, and left alone.
    await page((i) => document.querySelector('.slide-item[data-index="' + i + '"]').click(), last + 1);
    await waitFor('the last slide', async () => (await look()).slide === 'Slide ' + (last + 2) + ' / ' + (COUNT + 1));
    await page(() => document.getElementById('btn-reset-slide').click());
    await saidOnce('This slide has no layout yet. Choose one with Layout first.');
    await page(() => document.querySelector('.slide-item.active').focus());
    const saves = (await look()).said.filter((w) => w === 'Saved plans.ovdk').length;
    await key('ctrl+s');
    await savedAfter(saves);
    const slides = manifest().slides;
    for (const n of [1, 2, 3, 4]) assert.match(part(slides[n].file), /<div class="slide columns" data-od-layout="Two column">/, 'slide ' + (n + 1));
    assert.match(part(slides[1].file), /Plan two, typed/);
    assert.equal(part(slides[last + 1].file), untouched);
  });

  it('Shapes and icons are put on the slide from their galleries', async (t) => {
    if (skipped(t)) return;
    await page(() => document.querySelector('.ribbon-tab[data-tab="home"]').click());
    await app.windowShot('home-tab', id);
    await page(() => document.getElementById('home-btn-shapes').click());
    await waitFor('the Shapes gallery', async () => page(() => !document.getElementById('home-shapes-gallery').classList.contains('hidden')));
    await app.windowShot('shapes-gallery', id);
    await page(() => document.getElementById('tile-home-Arrow').click());
    await saidOnce('Arrow inserted');
    assert.match((await look()).body, /<svg data-od-role="shape" data-od-shape="rightArrow"/);
    await page(() => {
      document.querySelector('.ribbon-tab[data-tab="insert"]').click();
      document.getElementById('btn-insert-icon').click();
    });
    await waitFor('the icons', async () => (await page(() => document.querySelectorAll('#icon-grid .icon-tile').length)) === 240);
    await page(() => {
      const box = document.getElementById('icon-search');
      box.value = 'rocket';
      box.dispatchEvent(new Event('input'));
    });
    await app.windowShot('icon-dialog', id);
    const name = await page(() => document.querySelector('#icon-grid .icon-tile').title);
    await page(() => document.querySelector('#icon-grid .icon-tile').click());
    await saidOnce(name + ' inserted');
    assert.match((await look()).body, new RegExp('<svg data-od-role="icon" data-od-icon="bootstrap:' + name + '"'));
    await app.windowShot('icon-on-slide', id);
  });

  it('no key does anything of the editor\'s on the start page', async (t) => {
    if (skipped(t)) return;
    await page(() => {
      Editor.forgetDeck();
      showStartPage();
    });
    const start = await look();
    for (const k of ['ctrl+m', 'ctrl+n', 'ctrl+d', 'Delete', 'F5', 'ctrl+f', 'ctrl+s']) await key(k);
    await settled();
    const after = await look();
    assert.deepEqual([after.slide, after.modals, after.showing, after.said.length], [start.slide, [], false, start.said.length]);
  });
});
