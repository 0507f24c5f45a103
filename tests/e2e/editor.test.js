'use strict';
// The editor in the program, over the sample deck as a package and as a
// folder: opened from the command line, a word typed into the Body pane
// reaches the canvas and Ctrl+S writes it where the deck lives; after a
// restart the pane and the file hold it, with the generated blocks back; a
// slide added, one deleted and a section named survive a restart; closing
// with unsaved work asks first, and each answer does what it says.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');

const SAMPLE = path.resolve(__dirname, '../../samples/welcome');
const FIRST = 'k3v9q2ab.html';

let display;

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay({ windowManager: true });
});

after(async () => {
  if (display) await display.stop();
});

function skipped(t) {
  if (display) return false;
  t.skip('the program has no window in this build');
  return true;
}

function copyFolder(to) {
  fs.cpSync(SAMPLE, to, { recursive: true });
  return to;
}

function packageOf(folder, file) {
  fs.writeFileSync(path.join(folder, 'mimetype'), 'application/vnd.ovraoffice.deck');
  execFileSync('zip', ['-q', '-X', '-0', file, 'mimetype'], { cwd: folder });
  const rest = fs.readdirSync(folder).filter((name) => name !== 'mimetype');
  execFileSync('zip', ['-q', '-X', '-r', file, ...rest], { cwd: folder });
  return file;
}

// What the deck holds on disk: the first slide's file and the manifest.
function onDisk(deck) {
  if (fs.statSync(deck).isDirectory()) {
    return {
      slide: (name) => fs.readFileSync(path.join(deck, name), 'utf8'),
      manifest: () => JSON.parse(fs.readFileSync(path.join(deck, 'manifest.json'), 'utf8')),
      bytes: () => fs.readdirSync(deck).sort().map((n) => n + ':' + fs.readFileSync(path.join(deck, n), 'utf8')).join('\n'),
    };
  }
  const part = (name) => execFileSync('unzip', ['-p', deck, name]).toString('utf8');
  return { slide: part, manifest: () => JSON.parse(part('manifest.json')), bytes: () => fs.readFileSync(deck).toString('base64') };
}

const state = (app) => app.run(() => ({
  slide: (document.getElementById('status-slide') || {}).textContent,
  saved: (document.getElementById('status-saved') || {}).textContent,
  mode: (document.getElementById('status-mode') || {}).textContent,
  body: (() => {
    const cm = document.querySelector('#pane-body .CodeMirror');
    return cm ? cm.CodeMirror.getValue() : null;
  })(),
  canvas: (document.getElementById('visual-preview') || {}).srcdoc || '',
  items: Array.from(document.querySelectorAll('#slide-list > .slide-item, #slide-list > .slide-section'), (e) =>
    (e.classList.contains('slide-section') ? '[' + e.dataset.name + ']' : e.querySelector('.slide-item-title').textContent)),
  // Every message shown since the first look, however soon it went.
  toasts: (() => {
    const box = document.getElementById('toast-container');
    if (!box) return [];
    if (!window.__toastsSeen) {
      const seen = Array.from(box.querySelectorAll('.toast'), (t) => t.textContent);
      new MutationObserver((changes) => {
        for (const c of changes) for (const n of c.addedNodes) if (n.classList && n.classList.contains('toast')) seen.push(n.textContent);
      }).observe(box, { childList: true });
      window.__toastsSeen = seen;
    }
    return window.__toastsSeen.slice();
  })(),
})).then((r) => r.value);

async function openedOn(app, slides) {
  await waitFor('the deck in the editor', async () => {
    const s = await state(app);
    return s.slide === 'Slide 1 / ' + slides && s.body && s.body.includes('Welcome') ? s : null;
  }, { timeout: 30000 });
}

async function focusBodyEnd(app) {
  await app.run(() => {
    const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
    cm.focus();
    cm.setCursor(cm.lineCount(), 0);
  });
}

async function type(app, id, ...keys) {
  await app.xdotool('windowfocus', '--sync', id);
  await app.xdotool('type', '--delay', '40', ...keys);
}

// xdotool is done once the X server has the keys; the page takes them in
// later, so a check that reads or acts on what was typed waits for it.
const bodyHolds = (app, words) => waitFor('"' + words + '" in the Body pane', async () => ((await state(app)).body || '').includes(words));

// Answers the close question. The click runs after the script has
// returned: an answer that closes the window ends the page under it. On a
// loaded machine the program can take the click, close its last window and
// exit before the script's value has reached the driver; a clean exit is
// then the answer's own outcome, which the caller checks.
async function answerClose(app, label) {
  await app.run((l) => {
    const button = Array.from(document.querySelectorAll('dialog.oo-close-guard button')).find((b) => b.textContent === l);
    setTimeout(() => button.click(), 0);
  }, label).catch(async (err) => {
    // The driver can lose the window a moment before the process is gone.
    if ((await app.exitStatus().catch(() => null)) !== 0) throw err;
  });
}

// Shots of what the editor shows, to be looked at: a folded section, each
// pane in the split view, completion, the dark look.
async function lookAround(app, id) {
  await app.windowShot('editor-sections', id);
  await app.run(() => document.querySelector('.slide-section').click());
  await app.windowShot('editor-section-folded', id);
  await app.run(() => document.getElementById('view-split').click());
  for (const pane of ['css', 'js', 'raw', 'body']) {
    await app.run((p) => document.querySelector('.struct-tab[data-pane="' + p + '"]').click(), pane);
    await app.windowShot('editor-pane-' + pane, id);
  }
  await focusBodyEnd(app);
  await type(app, id, '<');
  await waitFor('the completion list', () => app.run(() => !!document.querySelector('.CodeMirror-hints')).then((r) => r.value));
  await app.windowShot('editor-completion', id);
  await app.xdotool('key', '--window', id, 'Escape');
  await app.run(() => {
    const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
    cm.undo();
  });
  await app.run(() => window.UiTheme && UiTheme.set('dark'));
  await app.windowShot('editor-dark', id);
  await app.run(() => window.UiTheme && UiTheme.set('light'));
}

describe('the editor in the program', () => {
  for (const kind of ['package', 'folder']) {
    it('edits, saves and keeps the ' + kind + ' of the sample deck', async (t) => {
      if (skipped(t)) return;
      const home = makeHome('ovra-e2e-editor-' + kind + '-');
      const folder = copyFolder(path.join(home.work, 'welcome'));
      const deck = kind === 'package' ? packageOf(folder, path.join(home.work, 'welcome.ovdk')) : folder;
      const name = path.basename(deck);
      const disk = onDisk(deck);

      let app = await startApp({ display, binary: PROGRAM, args: [deck], home });
      let id;
      try {
        id = await app.windowId('Deck — Welcome to OvraDeck');
        await openedOn(app, 2);
        assert.equal((await state(app)).mode, 'Visual');
        if (kind === 'package') await app.windowShot('editor-visual', id);

        await app.run(() => document.getElementById('view-split').click());
        await waitFor('the split view', async () => (await state(app)).mode === 'Split');
        await focusBodyEnd(app);
        await type(app, id, '<p>Kestrel</p>');
        await waitFor('the word on the canvas', async () => (await state(app)).canvas.includes('<p>Kestrel</p>'));
        assert.equal((await state(app)).saved, 'Unsaved');
        if (kind === 'package') await app.windowShot('editor-split-body', id);

        await app.xdotool('key', '--window', id, 'ctrl+s');
        await waitFor('the save', async () => (await state(app)).toasts.includes('Saved ' + name));
        assert.equal((await state(app)).saved, 'Saved');
      } finally {
        await app.stop();
      }
      const file = disk.slide(FIRST);
      assert.match(file, /<p>Kestrel<\/p>/);
      assert.match(file, /OVRADECK THEME/, 'the generated blocks are written back');

      // After a restart the pane holds the word and no generated block.
      app = await startApp({ display, binary: PROGRAM, args: [deck], home });
      try {
        id = await app.windowId('Deck — Welcome to OvraDeck');
        await openedOn(app, 2);
        const opened = await state(app);
        assert.match(opened.body, /<p>Kestrel<\/p>/);
        assert.ok(!opened.body.includes('OVRADECK'));

        // A slide added after the first, the old second deleted, a section named.
        await app.run(() => document.getElementById('btn-new-slide').click());
        await waitFor('the new slide', async () => (await state(app)).slide === 'Slide 2 / 3');
        await app.run(() => document.querySelector('.slide-item[data-index="2"]').click());
        await waitFor('the third slide', async () => (await state(app)).slide === 'Slide 3 / 3');
        await app.run(() => document.getElementById('btn-delete-slide').click());
        await waitFor('the question', () => app.run(() => !document.getElementById('confirm-modal').classList.contains('hidden'))
          .then((r) => r.value));
        if (kind === 'package') await app.windowShot('editor-delete-question', id);
        await app.run(() => document.getElementById('confirm-ok').click());
        await waitFor('the deletion', async () => (await state(app)).slide === 'Slide 2 / 2');
        await app.run(() => document.querySelector('.slide-item[data-index="0"]').click());
        await waitFor('the first slide', async () => (await state(app)).slide === 'Slide 1 / 2');
        await app.run(() => document.getElementById('btn-section').click());
        await waitFor('the section menu', () => app.run(() => !!document.querySelector('.context-menu')).then((r) => r.value));
        if (kind === 'package') await app.windowShot('editor-section-menu', id);
        await app.run(() => Array.from(document.querySelectorAll('.context-menu [role="menuitem"], .context-menu button'))
          .find((b) => b.textContent.includes('Add section here')).click());
        await waitFor('the name dialog', () => app.run(() => !document.getElementById('section-modal').classList.contains('hidden'))
          .then((r) => r.value));
        await type(app, id, 'Opening');
        await waitFor('the name typed', () => app.run(() => document.getElementById('section-name').value === 'Opening')
          .then((r) => r.value));
        if (kind === 'package') await app.windowShot('editor-section-name', id);
        await app.run(() => document.getElementById('section-ok').click());
        await waitFor('the section heading', async () => (await state(app)).items[0] === '[Opening]');
        assert.deepEqual((await state(app)).items, ['[Opening]', 'Welcome', 'New Slide']);
        if (kind === 'package') await lookAround(app, id);
      } finally {
        await app.stop();
      }
      const manifest = disk.manifest();
      assert.deepEqual(manifest.slides.map((s) => [s.title, s.section || null]), [['Welcome', 'Opening'], ['New Slide', null]]);

      let untouched;
      app = await startApp({ display, binary: PROGRAM, args: [deck], home });
      try {
        id = await app.windowId('Deck — Welcome to OvraDeck');
        await openedOn(app, 2);
        assert.deepEqual((await state(app)).items, ['[Opening]', 'Welcome', 'New Slide']);

        // Closing with unsaved work asks; Don't save writes nothing.
        await app.run(() => document.getElementById('view-split').click());
        await focusBodyEnd(app);
        await type(app, id, 'Osprey');
        await bodyHolds(app, 'Osprey');
        assert.equal((await state(app)).saved, 'Unsaved');
        untouched = disk.bytes();
        await display.close(id);
        await waitFor('the close question', () => app.run(() => {
          const d = document.querySelector('dialog.oo-close-guard');
          return d ? d.textContent : null;
        }).then((r) => r.value));
        const asked = (await app.run(() => document.querySelector('dialog.oo-close-guard').textContent)).value;
        assert.match(asked, /This presentation has changes that are not saved\. Save them before closing\?/);
        if (kind === 'package') await app.windowShot('editor-close-question', id);
        await answerClose(app, 'Don\'t save');
        await waitFor('the window to close', async () => {
          const r = await app.xdotool('search', '--onlyvisible', '--name', '^Deck — Welcome to OvraDeck$');
          return r.code !== 0 || r.stdout.trim() === '';
        });
      } finally {
        await app.stop();
      }
      assert.equal(disk.bytes(), untouched, 'Don\'t save wrote nothing');

      // Save writes, then the window closes.
      app = await startApp({ display, binary: PROGRAM, args: [deck], home });
      try {
        id = await app.windowId('Deck — Welcome to OvraDeck');
        await openedOn(app, 2);
        await app.run(() => document.getElementById('view-split').click());
        await focusBodyEnd(app);
        await type(app, id, 'Heron');
        await bodyHolds(app, 'Heron');
        assert.equal((await state(app)).saved, 'Unsaved');
        await display.close(id);
        await waitFor('the close question', () => app.run(() => !!document.querySelector('dialog.oo-close-guard'))
          .then((r) => r.value));
        await answerClose(app, 'Save');
        await waitFor('the window to close', async () => {
          const r = await app.xdotool('search', '--onlyvisible', '--name', '^Deck — Welcome to OvraDeck$');
          return r.code !== 0 || r.stdout.trim() === '';
        });
      } finally {
        await app.stop();
      }
      assert.match(disk.slide(FIRST), /Heron/);
      assert.ok(!disk.slide(FIRST).includes('Osprey'));
    });
  }
});
