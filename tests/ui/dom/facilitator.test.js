'use strict';
// Facilitator slides in the editor, on the main page in headless Chromium
// over the browser stand-in deck with the recording gate in front of it:
// the two surfaces, where each save goes, and the failures that must not
// let the surface switch or write one surface's text into the other.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');
const { EDITOR_TAG } = require('../lib/editor-page.js');

const LIMIT = { timeout: 180000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

function rewrite(html) {
  const host = '<script defer src="deckio.js"></script>';
  const editor = EDITOR_TAG;
  assert.ok(html.includes(host) && html.includes(editor), 'the page loads deckio and the editor');
  return html
    .replace(host, host + '\n  <script defer src="/fixtures/editor-host.js"></script>')
    .replace(editor, '<script defer src="/fixtures/editor-standins.js"></script>\n  ' + editor);
}

async function editorWith(titles) {
  const opened = await browser.open('/index.html', { rewrite });
  const { page } = opened;
  await page.waitForFunction(() => document.readyState === 'complete' && typeof Editor === 'object' &&
    !!window.__backstage && typeof window.__backstage.onOpen === 'function');
  await page.evaluate(async (list) => {
    document.getElementById('editor').classList.remove('hidden');
    await Editor.openEditor(__host.real.seed({
      title: 'Workshop',
      slides: list.map((title) => ({ title, html: '<!DOCTYPE html>\n<html>\n<head>\n<title>' + title + '</title>\n</head>\n' +
        '<body>\n<div class="slide">\n  <h1>' + title + '</h1>\n</div>\n</body>\n</html>\n', notes: 'Say hello', transition: 'fade' })),
    }));
  }, titles);
  return opened;
}

// What the person sees of the two surfaces.
const surface = (page) => page.evaluate(() => {
  const shown = (id) => !document.getElementById(id).hidden;
  const edit = document.getElementById('facilitator-edit');
  return {
    slide: Editor.currentSlideIndex,
    band: shown('facilitator-band'),
    add: shown('facilitator-add'),
    edit: shown('facilitator-edit'),
    remove: shown('facilitator-remove'),
    editTip: [edit.title, edit.getAttribute('aria-label')],
    fields: ['slide-title', 'slide-notes', 'slide-transition'].map((id) => {
      const f = document.getElementById(id);
      return (f.disabled ? 'off:' : 'on:') + f.value;
    }),
    dirty: Editor.isDirty,
    body: document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue(),
  };
});

const since = (page, n) => page.evaluate((k) => __host.calls.slice(k).map((c) => c.cmd), n);
const mark = (page) => page.evaluate(() => ({ calls: __host.calls.length, said: __host.said.length }));
const saidSince = (page, n) => page.evaluate((k) => __host.said.slice(k), n);
const click = (page, selector) => page.evaluate((s) => document.querySelector(s).click(), selector);
const typing = (page, words) => page.evaluate((w) => {
  const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
  cm.replaceRange(w, { line: cm.lineCount(), ch: 0 }, undefined, '+input');
}, words);
const stored = (page, index) => page.evaluate(async (i) => (await __host.real.invoke('get_slide_raw', { index: i })).html, index);
const storedFacilitator = (page, index) => page.evaluate(async (i) => {
  const raw = await __host.real.invoke('get_facilitator_slide_raw', { index: i });
  return raw ? raw.html : null;
}, index);
async function until(page, what, test) {
  try {
    await page.waitForFunction(test, undefined, { timeout: 20000 });
  } catch (err) {
    throw new Error('not reached: ' + what + '; ' + JSON.stringify(await surface(page)) + ' said ' +
      JSON.stringify(await page.evaluate(() => __host.said.slice(-4))));
  }
}
const onFacilitator = () => !document.getElementById('facilitator-band').hidden;
const onAudience = () => document.getElementById('facilitator-band').hidden;

test('the two surfaces: opening, saving, leaving, coming back and removing', LIMIT, async () => {
  const { page, pageErrors } = await editorWith(['One', 'Two']);
  const audience = await stored(page, 0);
  const start = await surface(page);
  assert.deepEqual([start.band, start.add, start.edit, start.remove], [false, true, false, false]);
  assert.deepEqual(start.fields, ['on:One', 'on:Say hello', 'on:fade']);

  // The first Add makes the page, opens it clean and says which surface is open.
  let at = await mark(page);
  await click(page, '#facilitator-add');
  await until(page, 'the facilitator surface', onFacilitator);
  assert.deepEqual((await since(page, at.calls)).filter((c) => c !== 'inline_slide_images'),
    ['get_facilitator_slide_raw', 'create_facilitator_slide', 'get_facilitator_slide_raw']);
  let s = await surface(page);
  assert.deepEqual(s, Object.assign({}, s, {
    slide: 0, band: true, add: false, edit: true, remove: true, dirty: false,
    editTip: ['Back to the audience slide', 'Back to the audience slide'],
    fields: ['off:One', 'off:Say hello', 'off:fade'],
  }));
  assert.equal(s.body.includes('<h1>One</h1>'), false, 'the panes hold the facilitator page, not the slide');

  // Ctrl+S writes the facilitator page and never the audience slide.
  await typing(page, '<p>Ask who has tried it</p>');
  at = await mark(page);
  await page.keyboard.press('Control+s');
  await until(page, 'the facilitator save said', () => __host.said.includes('success: Facilitator slide saved'));
  const sent = await page.evaluate((k) => __host.calls.slice(k).filter((c) => /^save_/.test(c.cmd)).map((c) => [c.cmd, Object.keys(c.args || {})]),
    at.calls);
  assert.deepEqual(sent[0], ['save_facilitator_slide', ['index', 'html']]);
  assert.ok(!sent.some(([cmd]) => cmd === 'save_slide'), JSON.stringify(sent));
  assert.ok((await storedFacilitator(page, 0)).includes('Ask who has tried it'));
  assert.equal(await stored(page, 0), audience);

  // An edit that keeps arriving during the write is written again, and
  // one that arrives through every attempt stays unsaved, said so.
  await page.evaluate(() => {
    let n = 0;
    __host.hook('save_facilitator_slide', () => {
      if (n++ === 0) {
        const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
        cm.replaceRange('<p>late</p>', { line: cm.lineCount(), ch: 0 }, undefined, '+input');
      }
    });
  });
  await typing(page, '<p>early</p>');
  at = await mark(page);
  assert.equal(await page.evaluate(() => Editor.saveCurrentSlide()), true);
  assert.deepEqual((await since(page, at.calls)).filter((c) => c.startsWith('save_')), ['save_facilitator_slide', 'save_facilitator_slide']);
  assert.ok((await storedFacilitator(page, 0)).includes('<p>late</p>'));
  await page.evaluate(() => __host.hook('save_facilitator_slide', () => {
    const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
    cm.replaceRange('x', { line: cm.lineCount(), ch: 0 }, undefined, '+input');
  }));
  await typing(page, '<p>busy</p>');
  at = await mark(page);
  assert.equal(await page.evaluate(() => Editor.saveCurrentSlide()), false);
  assert.equal((await since(page, at.calls)).filter((c) => c === 'save_facilitator_slide').length, 5);
  assert.ok((await saidSince(page, at.said)).includes(
    'error: The slide kept changing while it was being saved, so it is still unsaved. Save again.'));
  await page.evaluate(() => __host.hook('save_facilitator_slide', null));

  // A save that fails keeps the surface: no other slide is loaded over it.
  await page.evaluate(() => __host.fail('save_facilitator_slide', 'The disk is full'));
  at = await mark(page);
  await click(page, '.slide-item[data-index="1"]');
  await until(page, 'the refusal said', () => __host.said.includes('error: Failed to save: The disk is full'));
  s = await surface(page);
  assert.deepEqual([s.slide, s.band, s.dirty], [0, true, true]);
  assert.ok(!(await since(page, at.calls)).includes('get_slide_raw'));
  for (const control of ['#facilitator-edit', '#facilitator-band-exit']) {
    const n = (await mark(page)).said;
    await click(page, control);
    await page.waitForFunction((k) => __host.said.slice(k).includes('error: Failed to save: The disk is full'), n);
    assert.deepEqual((({ slide, band, dirty }) => [slide, band, dirty])(await surface(page)), [0, true, true], control);
  }
  await page.evaluate(() => __host.heal('save_facilitator_slide'));

  // Changing slide saves the facilitator page first and lands on the
  // other slide's audience side.
  at = await mark(page);
  await click(page, '.slide-item[data-index="1"]');
  await until(page, 'slide two', () => Editor.currentSlideIndex === 1);
  const order = (await since(page, at.calls)).filter((c) => c === 'save_facilitator_slide' || c === 'get_slide_raw' || c === 'save_slide');
  assert.deepEqual(order, ['save_facilitator_slide', 'get_slide_raw']);
  s = await surface(page);
  assert.deepEqual([s.band, s.add, s.edit, s.remove, s.fields[0]], [false, true, false, false, 'on:Two']);
  assert.equal(await stored(page, 0), audience);

  // Back on slide one: paired, offered for editing, on the audience side.
  await click(page, '.slide-item[data-index="0"]');
  await until(page, 'slide one', () => Editor.currentSlideIndex === 0 && document.getElementById('slide-title').value === 'One');
  s = await surface(page);
  assert.deepEqual([s.band, s.add, s.edit, s.remove], [false, false, true, true]);
  assert.deepEqual(s.editTip, ['Edit the facilitator slide instead of the audience one',
    'Edit the facilitator slide instead of the audience one']);
  assert.ok(s.body.includes('<h1>One</h1>'));

  // Edit and back: the audience slide is read again.
  await click(page, '#facilitator-edit');
  await until(page, 'the facilitator surface again', onFacilitator);
  assert.ok((await surface(page)).body.includes('Ask who has tried it'));
  at = await mark(page);
  await click(page, '#facilitator-band-exit');
  await until(page, 'the audience surface', onAudience);
  // The Slide Show tab's per-slide controls read the show setup again.
  assert.deepEqual((await since(page, at.calls)).filter((c) => !c.startsWith('inline') && !c.startsWith('get_slide_info')),
    ['get_slide_raw', 'get_show_setup']);

  // Removing asks; Cancel and Escape remove nothing.
  await click(page, '#facilitator-edit');
  await until(page, 'the facilitator surface for removing', onFacilitator);
  await typing(page, '<p>never saved</p>');
  for (const how of ['cancel', 'escape']) {
    at = await mark(page);
    await click(page, '#facilitator-remove');
    await until(page, 'the question', () => !document.getElementById('confirm-modal').classList.contains('hidden'));
    assert.deepEqual(await page.evaluate(() => [document.getElementById('confirm-title').textContent,
      document.getElementById('confirm-message').textContent, document.getElementById('confirm-ok').textContent]),
    ['Delete the facilitator slide?', 'The notes, timings and answers on the facilitator slide go with it. The audience slide is not touched.',
      'Delete']);
    if (how === 'cancel') await click(page, '#confirm-cancel');
    else await page.keyboard.press('Escape');
    await until(page, 'the question gone', () => document.getElementById('confirm-modal').classList.contains('hidden'));
    assert.ok(!(await since(page, at.calls)).includes('remove_facilitator_slide'), how);
    assert.deepEqual((({ band, dirty }) => [band, dirty])(await surface(page)), [true, true], how);
  }
  // Confirmed: the unsaved facilitator edits go with the page, nothing is
  // written, and the audience slide is as it was.
  at = await mark(page);
  await click(page, '#facilitator-remove');
  await until(page, 'the question once more', () => !document.getElementById('confirm-modal').classList.contains('hidden'));
  await click(page, '#confirm-ok');
  await until(page, 'removed', () => __host.said.includes('success: Facilitator slide removed'));
  const done = await since(page, at.calls);
  assert.ok(done.includes('remove_facilitator_slide') && !done.some((c) => c.startsWith('save_')), JSON.stringify(done));
  s = await surface(page);
  assert.deepEqual([s.band, s.add, s.edit, s.remove, s.dirty, s.fields[0]], [false, true, false, false, false, 'on:One']);
  assert.equal(await stored(page, 0), audience);
  assert.equal(await storedFacilitator(page, 0), null);
  assert.deepEqual(pageErrors, []);
  await page.close();
});

test('audience edits that cannot be written keep the audience slide open', LIMIT, async () => {
  const { page, pageErrors } = await editorWith(['Solo']);
  await typing(page, '<p>typed</p>');
  await page.evaluate(() => __host.fail('save_slide', 'The deck is read-only'));
  const at = await mark(page);
  await click(page, '#facilitator-add');
  await until(page, 'the refusal', () => __host.said.includes('error: Failed to save: The deck is read-only'));
  const s = await surface(page);
  assert.deepEqual([s.band, s.add, s.dirty], [false, true, true]);
  assert.ok(s.body.includes('<p>typed</p>'));
  assert.deepEqual((await since(page, at.calls)).filter((c) => c.includes('facilitator')), []);

  // A refused read leaves the surface as it was, said with the reason.
  await page.evaluate(() => {
    __host.heal('save_slide');
    __host.fail('create_facilitator_slide', 'No presentation loaded');
  });
  await click(page, '#facilitator-add');
  await until(page, 'the read refused', () => __host.said.includes('error: Failed to open facilitator slide: No presentation loaded'));
  assert.deepEqual((({ band, add, fields }) => [band, add, fields[0]])(await surface(page)), [false, true, 'on:Solo']);
  assert.deepEqual(pageErrors, []);
  await page.close();
});
