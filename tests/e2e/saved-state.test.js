'use strict';
// What the status line and the close question say about the deck's file,
// in the program, by mouse and keys. Notes typed on slide 1 and a click on
// slide 2 commit the slide: a package or a folder then holds the words and
// the status reads "Saved". Notes typed on slide 2 and the window closed
// ask first, and "Don't save" leaves the file with the first words only. A
// deck opened from a PowerPoint file commits into its working folder and
// reads "Unsaved" until Save writes into the PowerPoint file, and so it
// does after New slide, which a package's own file holds at once. A package
// another program changed holds the commit back: the slide still changes,
// the status stays "Unsaved", and "Don't save" leaves that program's file.

const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { after, before, describe, it } = require('node:test');
const PptxGenJS = require('pptxgenjs');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');

const SAMPLE = path.resolve(__dirname, '../../samples/welcome');
const FIRST_WORDS = 'Kestrel over the ridge';
const SECOND_WORDS = 'Osprey at dusk';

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

const sha = (file) => crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');

// The sample deck as a folder, or zipped into a package as the program
// writes one (the mimetype first, stored).
function deckFolder(work) {
  const folder = path.join(work, 'welcome');
  fs.cpSync(SAMPLE, folder, { recursive: true });
  return folder;
}

function deckPackage(work) {
  const folder = deckFolder(work);
  const file = path.join(work, 'welcome.ovdk');
  fs.writeFileSync(path.join(folder, 'mimetype'), 'application/vnd.ovraoffice.deck');
  execFileSync('zip', ['-q', '-X', '-0', file, 'mimetype'], { cwd: folder });
  execFileSync('zip', ['-q', '-X', '-r', file, ...fs.readdirSync(folder).filter((n) => n !== 'mimetype')], { cwd: folder });
  fs.rmSync(folder, { recursive: true });
  return file;
}

async function deckPptx(work) {
  const pres = new PptxGenJS();
  for (const title of ['Field notes', 'Second look']) pres.addSlide().addText(title, { x: 1, y: 1, w: 8, h: 1, fontSize: 32 });
  const file = path.join(work, 'talk.pptx');
  fs.writeFileSync(file, await pres.write({ outputType: 'nodebuffer' }));
  return file;
}

// The slides' notes as the deck's own file holds them.
const manifestNotes = (text) => JSON.parse(text).slides.map((s) => s.notes || '');
const NOTES_ON_DISK = {
  folder: (deck) => manifestNotes(fs.readFileSync(path.join(deck, 'manifest.json'), 'utf8')),
  package: (deck) => manifestNotes(execFileSync('unzip', ['-p', deck, 'manifest.json']).toString('utf8')),
  // Every notes page of the PowerPoint file, in one text.
  pptx: (deck) => {
    const parts = execFileSync('unzip', ['-Z1', deck]).toString('utf8').split('\n').filter((n) => /^ppt\/notesSlides\/[^/]+\.xml$/.test(n));
    return [parts.map((n) => execFileSync('unzip', ['-p', deck, n]).toString('utf8')).join('\n')];
  },
};

// Each kind of deck: how it is made, what the status reads once slide 1 is
// committed, and whether that commit reaches the file the deck came from.
const KINDS = [
  { kind: 'package', make: deckPackage, window: 'Deck — Welcome to OvraDeck', slides: 2, committed: 'Saved', reachesFile: true },
  { kind: 'folder', make: deckFolder, window: 'Deck — Welcome to OvraDeck', slides: 2, committed: 'Saved', reachesFile: true },
  { kind: 'pptx', make: deckPptx, window: 'Deck( — .*)?', slides: 2, committed: 'Unsaved', reachesFile: false },
];

async function session(kind, deck, home) {
  const app = await startApp({ display, binary: PROGRAM, args: [deck], home, env: { TMPDIR: home.work } });
  const id = await app.windowId(kind.window);
  const page = async (fn, ...args) => {
    const r = await app.run(fn, ...args);
    if (r.error) throw new Error(r.error);
    return r.value;
  };
  await app.keepNotices();
  await page(() => {
    window.__clicks = 0;
    window.addEventListener('click', () => { window.__clicks += 1; }, true);
    return null;
  });
  const look = () => page(() => ({
    status: document.getElementById('status-saved').textContent,
    slide: document.getElementById('status-slide').textContent,
    notes: document.getElementById('slide-notes').value,
    said: window.__said.slice(),
    list: !!document.querySelector('dialog.oo-import-report[open]'),
    question: (document.querySelector('dialog.oo-close-guard') || {}).textContent || null,
    bar: (document.querySelector('.oo-file-bar:not([hidden]) .oo-file-bar-text') || {}).textContent || null,
  }));
  const until = (what, probe, timeout = 30000) => waitFor(what, async () => {
    const s = await look();
    return probe(s) ? s : null;
  }, { timeout }).catch(async (err) => { throw new Error(err.message + '; the page shows ' + JSON.stringify(await look())); });

  // A press in the middle of an element, as a person makes it; the page has
  // taken it once its handlers have run.
  const click = async (selector) => {
    const at = await app.steadyCentre(selector);
    const seen = await page(() => window.__clicks);
    await app.xdotool('windowfocus', '--sync', id);
    await app.xdotool('mousemove', '--window', id, '--sync', String(at.x), String(at.y));
    await app.xdotool('click', '1');
    await waitFor('the click on ' + selector, () => page((n) => window.__clicks > n, seen));
  };
  // Words typed over what a field holds.
  const typeOver = async (words) => {
    await app.xdotool('windowfocus', '--sync', id);
    await app.xdotool('key', 'ctrl+a');
    await app.xdotool('type', '--delay', '40', words);
  };
  return { app, id, page, look, until, click, typeOver };
}

describe('the saved state in the program', () => {
  for (const kind of KINDS) {
    it('tells what the ' + kind.kind + '\'s file holds after a slide is committed, and asks before closing over edits', async (t) => {
      if (skipped(t)) return;
      const home = makeHome('ovra-e2e-saved-' + kind.kind + '-');
      const deck = await kind.make(home.work);
      const notesOnDisk = () => NOTES_ON_DISK[kind.kind](deck);
      const opened = kind.reachesFile ? null : sha(deck);
      const s = await session(kind, deck, home);
      let closed = false;
      try {
        let now = await s.until('the deck in the editor, saved', (x) => x.slide === 'Slide 1 / ' + kind.slides && x.status === 'Saved');
        // An import may list what did not come across.
        if (now.list) {
          await s.click('dialog.oo-import-report[open] button');
          await s.until('the list closed', (x) => !x.list);
        }

        await s.click('#slide-notes');
        await s.typeOver(FIRST_WORDS);
        now = await s.until('the notes typed', (x) => x.notes === FIRST_WORDS);
        assert.equal(now.status, 'Unsaved');
        if (kind.kind === 'package') await s.app.windowShot('saved-state-typed', s.id);

        // Slide 2 from the slide panel commits slide 1.
        await s.click('#slide-list .slide-item[data-index="1"]');
        now = await s.until('slide 2 open and slide 1 committed', (x) => x.slide === 'Slide 2 / ' + kind.slides &&
          x.said.some((w) => w.startsWith('success: Slide saved') || w.startsWith('info: Slide saved in the deck')));
        if (kind.reachesFile) {
          now = await s.until('the status after the commit', (x) => x.status === kind.committed);
          assert.equal(notesOnDisk()[0], FIRST_WORDS, 'the file holds the commit');
          if (kind.kind === 'package') await s.app.windowShot('saved-state-committed', s.id);
        } else {
          assert.equal(now.status, kind.committed);
          assert.equal(sha(deck), opened, 'the PowerPoint file is not written by a commit');
          // Save writes into it: the first time, with the list of how the
          // file differs from the deck.
          const from = now.said.length;
          await s.app.xdotool('windowfocus', '--sync', s.id);
          await s.app.xdotool('key', 'ctrl+s');
          await s.until('the list', (x) => x.list, 120000);
          await s.click('dialog.oo-import-report[open] button');
          now = await s.until('the save', (x) => x.said.slice(from).includes('success: Saved talk.pptx') && !x.list, 120000);
          assert.equal(now.status, 'Saved');
          assert.ok(notesOnDisk()[0].includes(FIRST_WORDS), 'the PowerPoint file holds the notes once saved');
        }
        const committed = notesOnDisk();

        // Edited again without leaving the slide, then closed.
        await s.click('#slide-notes');
        await s.typeOver(SECOND_WORDS);
        now = await s.until('the second notes typed', (x) => x.notes === SECOND_WORDS);
        assert.equal(now.status, 'Unsaved');
        await display.close(s.id);
        now = await s.until('the close question', (x) => x.question);
        assert.match(now.question, /This presentation has changes that are not saved\. Save them before closing\?/);
        await s.click('dialog.oo-close-guard .oo-close-guard-discard').catch(async (err) => {
          // The answer closes the window: the page can be gone before its
          // click is counted, which is the answer's own outcome.
          if ((await s.app.exitStatus().catch(() => null)) !== 0) throw err;
        });
        assert.equal(await s.app.exitStatus(), 0);
        closed = true;
        assert.deepEqual(notesOnDisk(), committed, 'Don\'t save wrote nothing');
        assert.ok(!notesOnDisk().join('\n').includes(SECOND_WORDS));
      } finally {
        await s.app.stop();
      }
      assert.ok(closed);
    });
  }

  // New slide writes the deck itself, outside a slide commit: into a
  // package's own file, but only into the working folder of a deck opened
  // from a PowerPoint file, which then lacks the slide until it is saved.
  const NEW_SLIDE = [
    { kind: KINDS[2], status: 'Unsaved', asks: true },
    { kind: KINDS[0], status: 'Saved', asks: false },
  ];
  for (const c of NEW_SLIDE) {
    it('after New slide on a ' + c.kind.kind + ' the status reads ' + c.status + (c.asks ? ' and closing asks' : ' and closing asks nothing'), async (t) => {
      if (skipped(t)) return;
      const home = makeHome('ovra-e2e-saved-new-' + c.kind.kind + '-');
      const deck = await c.kind.make(home.work);
      const opened = sha(deck);
      const s = await session(c.kind, deck, home);
      let closed = false;
      try {
        let now = await s.until('the deck in the editor, saved', (x) => x.slide === 'Slide 1 / 2' && x.status === 'Saved');
        if (now.list) {
          await s.click('dialog.oo-import-report[open] button');
          await s.until('the list closed', (x) => !x.list);
        }
        await s.click('#btn-new-slide');
        now = await s.until('the new slide open', (x) => x.slide === 'Slide 2 / 3' && x.said.includes('success: Slide added'));
        assert.equal(now.status, c.status);
        if (c.asks) await s.app.windowShot('saved-state-new-slide', s.id);

        await display.close(s.id);
        if (c.asks) {
          now = await s.until('the close question', (x) => x.question);
          assert.match(now.question, /This presentation has changes that are not saved\. Save them before closing\?/);
          await s.click('dialog.oo-close-guard .oo-close-guard-discard').catch(async (err) => {
            if ((await s.app.exitStatus().catch(() => null)) !== 0) throw err;
          });
        }
        assert.equal(await s.app.exitStatus(), 0);
        closed = true;
        if (c.asks) assert.equal(sha(deck), opened, 'Don\'t save leaves the PowerPoint file as it was');
        else assert.equal(manifestNotes(execFileSync('unzip', ['-p', deck, 'manifest.json']).toString('utf8')).length, 3, 'the package holds the slide');
      } finally {
        await s.app.stop();
      }
      assert.ok(closed);
    });
  }

  it('keeps a commit held back over another program\'s change unsaved, and Don\'t save leaves that program\'s version', async (t) => {
    if (skipped(t)) return;
    const home = makeHome('ovra-e2e-saved-held-');
    const deck = deckPackage(home.work);
    const s = await session(KINDS[0], deck, home);
    try {
      await s.until('the deck in the editor, saved', (x) => x.slide === 'Slide 1 / 2' && x.status === 'Saved');
      // Another program writes the file anew, beside it and renamed over it.
      const theirs = path.join(home.work, 'theirs.ovdk');
      fs.copyFileSync(deck, theirs);
      fs.writeFileSync(path.join(home.work, 'theirs.txt'), 'their change');
      execFileSync('zip', ['-q', theirs, 'theirs.txt'], { cwd: home.work });
      fs.renameSync(theirs, deck);
      const their = sha(deck);
      await s.until('the changed-file bar', (x) => x.bar && x.bar.includes('was changed by another program'), 60000);

      await s.click('#slide-notes');
      await s.typeOver(FIRST_WORDS);
      await s.until('the notes typed', (x) => x.notes === FIRST_WORDS);
      await s.click('#slide-list .slide-item[data-index="1"]');
      const now = await s.until('slide 2 open, the write held', (x) => x.slide === 'Slide 2 / 2' &&
        x.said.includes('info: Not written to the file: it changed on disk. Your edits are kept here. Choose Reload or Keep this version in the bar.'));
      assert.equal(now.status, 'Unsaved');
      assert.deepEqual(now.said.filter((w) => w.startsWith('error:')), []);
      assert.equal(sha(deck), their, 'the other program\'s version stays');

      await display.close(s.id);
      await s.until('the close question', (x) => x.question);
      await s.click('dialog.oo-close-guard .oo-close-guard-discard').catch(async (err) => {
        if ((await s.app.exitStatus().catch(() => null)) !== 0) throw err;
      });
      assert.equal(await s.app.exitStatus(), 0);
      assert.equal(sha(deck), their);
    } finally {
      await s.app.stop();
    }
  });
});
