'use strict';
// What the editor counts as unsaved, in headless Chromium over the browser
// stand-in deck, with a stand-in for the shell's window and events so that
// the close guard and the file watch install. A slide committed to a deck
// with a file of its own (a package or a folder) is in that file: the
// status reads "Saved", and closing and the update ask nothing. A new deck
// and one opened from PowerPoint commit into a working folder and stay
// unsaved. A write the host held back over a change on disk stays unsaved
// wherever it is asked about.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');
const { standInRewrite } = require('../lib/editor-page.js');

const LIMIT = { timeout: 120000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

// Opens a two-slide deck that lives `where` says: `file` (its package or
// folder), `origin` (the PowerPoint file it came from) or neither.
async function editorWith(where) {
  const { page, pageErrors } = await browser.open('/index.html', { rewrite: standInRewrite });
  await page.waitForFunction(() => document.readyState === 'complete' && typeof Editor === 'object' &&
    !!window.__backstage && typeof window.__backstage.onOpen === 'function');
  await page.setViewportSize({ width: 1400, height: 900 });
  await page.evaluate(async (w) => {
    // The shell's window and events, as far as the guard and the bar use them.
    const shell = { close: null, destroyed: 0, listeners: Object.create(null) };
    window.__shell = shell;
    window.__OVRA_SHELL__ = {
      window: {
        getCurrentWindow: () => ({
          onCloseRequested(fn) { shell.close = fn; return Promise.resolve(() => {}); },
          destroy() { shell.destroyed += 1; return Promise.resolve(); },
        }),
      },
      event: {
        listen(name, fn) { (shell.listeners[name] = shell.listeners[name] || []).push(fn); return Promise.resolve(() => {}); },
      },
    };
    window.__emit = (name, payload) => (shell.listeners[name] || []).forEach((fn) => fn({ payload }));
    // Whether a close request was held back for the question.
    window.__requestClose = () => {
      const event = { prevented: false, preventDefault() { this.prevented = true; } };
      shell.close(event);
      return event.prevented;
    };
    Editor.installCloseGuard(true);
    Editor.installFileWatch(true);
    document.getElementById('editor').classList.remove('hidden');
    const slide = (t) => '<!DOCTYPE html>\n<html>\n<head>\n<title>' + t + '</title>\n</head>\n<body>\n<div class="slide"><h1>' + t +
      '</h1></div>\n</body>\n</html>\n';
    const info = __host.real.seed({ title: 'Q3 review', slides: ['One', 'Two'].map((t) => ({ title: t, html: slide(t) })) });
    if (w.file) await __host.real.invoke('standin_setup', { file: w.file });
    if (w.origin) await __host.real.invoke('standin_setup', { origin: w.origin });
    await Editor.openEditor(info);
  }, where);
  await page.waitForFunction((w) => document.getElementById('status-saved').textContent === w, where.opened);
  return { page, pageErrors };
}

const look = (page) => page.evaluate(() => ({
  status: document.getElementById('status-saved').textContent,
  slide: document.getElementById('status-slide').textContent,
  question: (document.querySelector('dialog.oo-close-guard:not(.oo-file-confirm) p') || {}).textContent || null,
  said: __host.said.slice(),
}));
const calls = (page, cmd) => page.evaluate((c) => __host.named(c).length, cmd);

async function typeNotes(page, words) {
  await page.click('#slide-notes');
  await page.keyboard.type(words);
}

async function toSlide(page, index) {
  await page.click('#slide-list .slide-item[data-index="' + index + '"]');
  await page.waitForFunction((n) => document.getElementById('status-slide').textContent.startsWith('Slide ' + n + ' /'), index + 1);
}

// Answers the question on show with the button of that label.
async function answer(page, label) {
  await page.evaluate((l) => Array.from(document.querySelectorAll('dialog.oo-close-guard button'))
    .find((b) => b.textContent === l).click(), label);
  await page.waitForFunction(() => !document.querySelector('dialog.oo-close-guard'));
}

const CLOSING = 'This presentation has changes that are not saved. Save them before closing?';
const UPDATING = 'This presentation has changes that are not saved. Save them before installing the update?';

// Where the deck lives, what the status reads once it opened and once slide
// 1 was committed, and what the commit said.
const WHERE = [
  { name: 'a package', file: '/d/talk.ovdk', opened: 'Saved', typed: 'Unsaved', committed: 'Saved',
    said: 'success: Slide saved' },
  { name: 'a folder', file: '/d/talk', opened: 'Saved', typed: 'Unsaved', committed: 'Saved', said: 'success: Slide saved' },
  { name: 'a deck opened from PowerPoint', origin: '/d/Talk.pptx', opened: 'Saved', typed: 'Unsaved', committed: 'Unsaved',
    said: 'info: Slide saved in the deck. Use File > Save to write it into Talk.pptx.' },
  { name: 'a new deck', opened: 'Not saved yet', typed: 'Not saved yet', committed: 'Not saved yet',
    said: 'info: Not saved yet: this deck has no file. Use File > Save As.' },
];

for (const where of WHERE) {
  test('a slide committed in ' + where.name + ': the status, the close question and the update', LIMIT, async () => {
    const { page, pageErrors } = await editorWith(where);
    const inFile = where.committed === 'Saved';

    // Notes typed and not yet committed: unsaved everywhere.
    await typeNotes(page, 'Kestrel');
    assert.equal((await look(page)).status, where.typed);
    assert.equal(await page.evaluate(() => __requestClose()), true);
    assert.equal((await look(page)).question, CLOSING);
    await answer(page, 'Cancel');

    // Slide 2 commits slide 1.
    await toSlide(page, 1);
    await page.waitForFunction((w) => __host.said.includes(w), where.said);
    assert.equal((await look(page)).status, where.committed);
    assert.equal(await page.evaluate(() => __requestClose()), !inFile, 'closing asks only about what the file lacks');
    if (!inFile) {
      assert.equal((await look(page)).question, CLOSING);
      await answer(page, 'Cancel');
    }

    // The update saves what the file lacks, and nothing more.
    const saves = await calls(page, 'save_presentation');
    const update = page.evaluate(() => Editor.saveBeforeUpdate(false).then(() => 'go on', (e) => e.message));
    if (inFile) {
      assert.equal(await update, 'go on');
      assert.equal(await calls(page, 'save_presentation'), saves, 'the file holds the deck already');
    } else {
      await page.waitForFunction(() => !!document.querySelector('dialog.oo-close-guard'));
      assert.equal((await look(page)).question, UPDATING);
      await answer(page, 'Cancel');
      assert.equal(await update, 'the update was put off, so the deck is kept as it is');
    }

    // Typed again and closed: asked, and Don't save lets the window go.
    await typeNotes(page, 'Osprey');
    assert.equal(await page.evaluate(() => __requestClose()), true);
    await answer(page, 'Don\'t save');
    await page.waitForFunction(() => __shell.destroyed === 1);
    assert.deepEqual(pageErrors, []);
  });
}

test('a write held back over a change on disk stays unsaved until Save writes over it', LIMIT, async () => {
  const { page, pageErrors } = await editorWith({ file: '/d/talk.ovdk', opened: 'Saved' });
  // Another program changed the file; the host holds every write to it and
  // says so while the command runs, before it answers.
  await page.evaluate(() => {
    __emit('file-changed', { id: '/d/talk.ovdk', change: 'changed' });
    __host.hook('save_slide', () => __emit('deck-write-held', null));
  });
  await page.waitForFunction(() => !document.querySelector('.oo-file-bar').hidden);

  await typeNotes(page, 'Kestrel');
  await toSlide(page, 1);
  const held = 'info: Not written to the file: it changed on disk. Your edits are kept here. Choose Reload or Keep this version in the bar.';
  await page.waitForFunction((w) => __host.said.some((x) => x === w || x.startsWith('error:')), held);
  const now = await look(page);
  assert.ok(now.said.includes(held), JSON.stringify(now.said));
  assert.equal(now.status, 'Unsaved');
  assert.equal(await calls(page, 'save_slide'), 1, 'the notice of the held write is no edit to write again');
  assert.equal(await page.evaluate(() => Editor.isDirty), false);

  // Closing asks.
  assert.equal(await page.evaluate(() => __requestClose()), true);
  assert.equal((await look(page)).question, CLOSING);
  await answer(page, 'Cancel');

  // Opening another deck asks too; its Save asks before writing over the
  // other program's version, and Cancel there opens nothing.
  await page.evaluate(() => {
    window.__opened = 0;
    Editor.confirmSaveBeforeAction(() => { window.__opened += 1; });
  });
  const asking = () => page.evaluate(() => !document.getElementById('save-confirm-modal').classList.contains('hidden'));
  assert.equal(await asking(), true);
  await page.click('#save-confirm-save');
  await page.waitForFunction(() => !!document.querySelector('dialog.oo-file-confirm'));
  await page.click('dialog.oo-file-confirm button[data-value="cancel"]');
  assert.equal(await page.evaluate(() => window.__opened), 0);
  assert.equal((await look(page)).status, 'Unsaved');

  // Asked again, Save over it writes the file, and the action goes on.
  await page.evaluate(() => {
    __host.hook('save_slide', null);
    Editor.confirmSaveBeforeAction(() => { window.__opened += 1; });
  });
  await page.click('#save-confirm-save');
  await page.waitForFunction(() => !!document.querySelector('dialog.oo-file-confirm'));
  await page.click('dialog.oo-file-confirm button[data-value="save"]');
  await page.waitForFunction(() => window.__opened === 1);
  assert.equal((await look(page)).status, 'Saved');
  assert.ok((await look(page)).said.includes('success: Saved talk.ovdk'));
  assert.equal(await page.evaluate(() => __requestClose()), false);
  assert.deepEqual(pageErrors, []);
});
