'use strict';
// What the editor counts as unsaved, in headless Chromium over the browser
// stand-in deck, with a stand-in for the shell's window and events so that
// the close guard and the file watch install. A slide committed to a deck
// with a file of its own (a package or a folder) is in that file: the
// status reads "Saved", and closing and the update ask nothing. A new deck
// and one opened from PowerPoint commit into a working folder and stay
// unsaved. A write the host held back over a change on disk stays unsaved
// wherever it is asked about. The same holds for every change the host
// makes outside a slide commit: a slide added, the theme, a timing...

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

// ---- changes the host makes outside a slide commit -----------------------------------------
//
// Each command below changes the deck through a host command of its own.
// The host writes the change where the deck lives: a package's or a folder's
// own file, so nothing is unsaved then; a new deck's or a PowerPoint deck's
// working folder, so the deck is unsaved until Save and closing asks.

const KINDS = [
  { name: 'a package', setup: { file: '/d/talk.ovdk' }, after: 'Saved', asks: false },
  { name: 'a folder', setup: { file: '/d/talk' }, after: 'Saved', asks: false },
  { name: 'a deck opened from PowerPoint', setup: { origin: '/d/Talk.pptx' }, after: 'Unsaved', asks: true },
  { name: 'a new deck', setup: null, after: 'Not saved yet', asks: true },
];

const press = (page, selector) => page.evaluate((s) => document.querySelector(s).click(), selector);
const shown = (page, id) => page.waitForFunction((i) => !document.getElementById(i).classList.contains('hidden'), id);
async function setValue(page, selector, value) {
  await page.evaluate(([s, v]) => {
    const box = document.querySelector(s);
    if (box.type === 'checkbox') box.checked = v;
    else box.value = v;
    box.dispatchEvent(new Event('input', { bubbles: true }));
    box.dispatchEvent(new Event('change', { bubbles: true }));
  }, [selector, value]);
}
async function confirmed(page) {
  await shown(page, 'confirm-modal');
  await press(page, '#confirm-ok');
}
const typeInBody = (page, words) => page.evaluate((w) => {
  const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
  cm.replaceRange(w, { line: cm.lineCount(), ch: 0 }, undefined, '+input');
}, words);

// `cmd` is the host command the control must call; `said` the notice it
// ends with, when it has one.
const CHANGES = [
  { name: 'New slide', cmd: 'add_slide', said: 'success: Slide added', act: (p) => press(p, '#btn-new-slide') },
  { name: 'Duplicate', cmd: 'duplicate_slide', said: 'success: Slide duplicated', act: (p) => press(p, '#btn-duplicate') },
  { name: 'Delete slide', cmd: 'delete_slide', said: 'success: Slide deleted', async act(p) {
    await press(p, '#btn-delete-slide');
    await confirmed(p);
  } },
  { name: 'a slide dragged to another place', cmd: 'reorder_slides', said: 'success: Slides reordered', act: (p) => p.evaluate(() => {
    const data = new DataTransfer();
    data.setData('text/plain', '0');
    document.querySelector('.slide-item[data-index="1"]').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }) },
  { name: 'Hide slide', cmd: 'set_slide_hidden', act: (p) => setValue(p, '#show-hide-slide', true) },
  { name: 'Add section here', cmd: 'set_slide_section', async act(p) {
    await press(p, '#btn-section');
    await p.evaluate(() => __menus[__menus.length - 1].items.find((i) => i.label === 'Add section here').action());
    await shown(p, 'section-modal');
    await p.fill('#section-name', 'Results');
    await press(p, '#section-ok');
  } },
  { name: 'a layout', cmd: 'save_slide', said: 'success: Title and body layout applied to 1 slide', async act(p) {
    await press(p, '#btn-layout');
    await shown(p, 'layout-modal');
    await p.evaluate(() => Array.from(document.querySelectorAll('#layout-template-grid .template-card'))
      .find((c) => c.querySelector('.template-card-name').textContent === 'Title and body').click());
  } },
  { name: 'a fixed slide size', cmd: 'set_slide_size', said: 'success: Fixed at 1920 × 1080', act: (p) => setValue(p, '#size-fixed', true) },
  { name: 'Apply theme', cmd: 'update_manifest_metadata', said: 'success: Theme applied to all slides', act: (p) => press(p, '#btn-apply-theme') },
  { name: 'the global style sheet', cmd: 'save_global_css', said: 'success: Global CSS saved', async act(p) {
    await press(p, '#btn-global-css');
    await shown(p, 'global-css-modal');
    await p.evaluate(() => {
      const cm = document.querySelector('#global-css-modal .CodeMirror');
      if (cm) cm.CodeMirror.setValue('h1 { letter-spacing: 0.02em; }');
      else document.getElementById('global-css-editor').value = 'h1 { letter-spacing: 0.02em; }';
    });
    await press(p, '#global-css-save');
  } },
  { name: 'design tokens read from a file', cmd: 'update_manifest_metadata', said: 'success: Read 1 design token', async act(p) {
    await press(p, '#btn-design-tokens');
    await shown(p, 'tokens-modal');
    await p.setInputFiles('#tokens-import-file', { name: 'brand.css', mimeType: 'text/css', buffer: Buffer.from(':root { --od-accent: #cc3300; }') });
  } },
  { name: 'header and footer fields', cmd: 'set_deck_fields', said: 'success: Applied to every slide', async act(p) {
    await press(p, '#btn-header-footer');
    await shown(p, 'fields-modal');
    await p.fill('#fields-footer', 'Quarterly review');
    await press(p, '#fields-apply');
  } },
  { name: 'a comment', cmd: 'add_comment', said: 'success: Comment added', async act(p) {
    await press(p, '#review-add');
    await shown(p, 'comments-modal');
    await p.fill('#comment-text', 'Check the figures');
    await press(p, '#comment-add');
  } },
  { name: 'a facilitator slide added', cmd: 'create_facilitator_slide', act: (p) => press(p, '#facilitator-add') },
  { name: 'a facilitator slide written', cmd: 'save_facilitator_slide', said: 'success: Facilitator slide saved', async act(p) {
    await press(p, '#facilitator-add');
    await p.waitForFunction(() => !document.getElementById('facilitator-band').hidden);
    await typeInBody(p, '<p>Ask who has tried it</p>');
    await press(p, '#facilitator-edit');
  } },
  { name: 'Loop the show', cmd: 'set_show_setup', act: (p) => setValue(p, '#show-loop', true) },
  { name: 'Clear timings', cmd: 'set_slide_duration', said: 'success: Rehearsed timings cleared', act: (p) => press(p, '#show-clear-timings') },
  { name: 'the narration removed', cmd: 'clear_narration', said: 'success: Audio removed.',
    seed: { narration: { file: 'audio/talk.wav', duration_seconds: 6, autoplay: false } }, async act(p) {
      await p.waitForFunction(() => !document.getElementById('narration-remove').hidden);
      await press(p, '#narration-remove');
      await confirmed(p);
    } },
  { name: 'a transition applied to all slides', cmd: 'save_slide', said: 'success: Transition applied to all slides',
    act: (p) => press(p, '#btn-apply-transition-all') },
  { name: 'Replace all', cmd: 'save_slide', said: 'success: Replaced 2 matches in 1 slide', async act(p) {
    await press(p, '#home-replace');
    await shown(p, 'find-modal');
    await p.fill('#find-query', 'Two');
    await p.fill('#find-replacement', 'Deux');
    await p.waitForFunction(() => !document.getElementById('find-replace-all').disabled);
    await press(p, '#find-replace-all');
    await confirmed(p);
  } },
];

// The deck reopened as it was, living where `kind` says, with nothing unsaved.
async function reopen(page, kind, more) {
  await page.evaluate(async ([k, extra]) => {
    for (const box of document.querySelectorAll('.modal:not(.hidden)')) box.classList.add('hidden');
    const slide = (t) => '<!DOCTYPE html>\n<html>\n<head>\n<title>' + t + '</title>\n</head>\n<body>\n<div class="slide"><h1>' + t +
      '</h1></div>\n</body>\n</html>\n';
    const info = __host.real.seed(Object.assign({ title: 'Q3 review', slides: ['One', 'Two'].map((t) => ({ title: t, html: slide(t) })) }, extra));
    if (k.setup) await __host.real.invoke('standin_setup', k.setup);
    await Editor.openEditor(info);
  }, [kind, more || {}]);
  await page.waitForFunction((w) => document.getElementById('status-saved').textContent === w && __host.busy() === 0,
    kind.setup ? 'Saved' : 'Not saved yet');
}

// What the status says and whether closing asks, the question answered.
async function closing(page) {
  const asks = await page.evaluate(() => __requestClose());
  const { status, question } = await look(page);
  if (asks) await answer(page, 'Cancel');
  return { status, asks, question: asks ? question : null };
}

for (const kind of KINDS) {
  test('changes the host makes in ' + kind.name + ': the status and the close question', { timeout: 600000 }, async () => {
    const { page, pageErrors } = await editorWith(Object.assign({ opened: kind.setup ? 'Saved' : 'Not saved yet' }, kind.setup || {}));
    const seen = [];
    for (const change of CHANGES) {
      await reopen(page, kind, change.seed);
      const before = await closing(page);
      assert.equal(before.asks, false, change.name + ': nothing to ask about before it');
      const from = await page.evaluate(() => ({ calls: __host.calls.length, said: __host.said.length }));
      await change.act(page);
      try {
        await page.waitForFunction(([f, c]) => (!c.said || __host.said.slice(f.said).includes(c.said)) &&
          __host.calls.slice(f.calls).some((x) => x.cmd === c.cmd) && __host.busy() === 0, [from, { cmd: change.cmd, said: change.said }], { timeout: 20000 });
      } catch (err) {
        throw new Error(change.name + ' never called ' + change.cmd + ' or said ' + change.said + '; ' +
          JSON.stringify(await page.evaluate((f) => ({ said: __host.said.slice(f.said), calls: __host.calls.slice(f.calls).map((c) => c.cmd),
            busy: __host.busy() }), from)));
      }
      const now = await closing(page);
      seen.push({ change: change.name, status: now.status, asks: now.asks, question: now.question });
    }
    const expected = CHANGES.map((c) => ({ change: c.name, status: kind.after, asks: kind.asks, question: kind.asks ? CLOSING : null }));
    assert.deepEqual(seen, expected);
    assert.equal(await page.evaluate(() => __shell.destroyed), 0);
    assert.deepEqual(pageErrors, []);
  });
}

test('a deck just imported from PowerPoint or made with File > New asks nothing, though the host wrote it while it opened', LIMIT, async () => {
  // From a deck with no file of its own, whose changes count as unsaved.
  const { page, pageErrors } = await editorWith({ opened: 'Not saved yet' });
  const idle = (status) => page.waitForFunction((s) => document.getElementById('status-saved').textContent === s && __host.busy() === 0, status);

  // The import writes its slides' effects before the deck opens.
  let from = await page.evaluate(() => __host.calls.length);
  await page.evaluate(async () => {
    await __host.real.invoke('standin_setup', { import_as: '/d/Talk.pptx' });
    window.__imported = Editor.importPptx('/d/Talk.pptx');
  });
  await page.waitForFunction(() => __host.said.some((s) => s.startsWith('info: Imported 1 slide')));
  await idle('Saved');
  assert.deepEqual(await page.evaluate((f) => __host.calls.slice(f).map((c) => c.cmd).filter((c) => c === 'import_pptx' || c === 'save_slide'), from),
    ['import_pptx', 'save_slide']);
  assert.equal(await page.evaluate(() => __requestClose()), false, 'closing an untouched import asks nothing');

  // A new deck from a template: its title and first slide are written before it opens.
  from = await page.evaluate(() => __host.calls.length);
  await page.evaluate(() => Editor.showNewPresentationModal());
  await page.waitForFunction(() => document.querySelectorAll('#template-grid .template-card').length > 1);
  await page.evaluate(() => document.querySelectorAll('#template-grid .template-card')[1].click());
  await press(page, '#new-pres-create');
  await page.waitForFunction(() => __host.said.includes('success: Presentation created'));
  await idle('Not saved yet');
  assert.deepEqual(await page.evaluate((f) => __host.calls.slice(f).map((c) => c.cmd)
    .filter((c) => ['create_scratch_presentation', 'update_manifest_metadata', 'save_slide'].includes(c)), from),
  ['create_scratch_presentation', 'update_manifest_metadata', 'save_slide']);
  assert.equal(await page.evaluate(() => __requestClose()), false, 'closing an untouched new deck asks nothing');
  assert.deepEqual(pageErrors, []);
});

test('in a package, a change the host writes leaves unsaved what was unsaved before it', LIMIT, async () => {
  const { page, pageErrors } = await editorWith({ file: '/d/talk.ovdk', opened: 'Saved' });
  const hide = async (hidden) => {
    const from = await page.evaluate(() => __host.named('set_slide_hidden').length);
    await setValue(page, '#show-hide-slide', hidden);
    await page.waitForFunction((f) => __host.named('set_slide_hidden').length > f && __host.busy() === 0, from);
  };

  // Typed notes are not in the file; hiding the slide writes the file without them.
  await typeNotes(page, 'Kestrel');
  await hide(true);
  assert.deepEqual(await closing(page), { status: 'Unsaved', asks: true, question: CLOSING });
  assert.equal(await page.evaluate(() => Editor.isDirty), true);
  await toSlide(page, 1);
  await page.waitForFunction(() => __host.said.includes('success: Slide saved'));
  assert.deepEqual(await closing(page), { status: 'Saved', asks: false, question: null });

  // Another program changed the file: the host holds the change back.
  await page.evaluate(() => {
    __emit('file-changed', { id: '/d/talk.ovdk', change: 'changed' });
    __host.hook('set_slide_hidden', () => __emit('deck-write-held', null));
  });
  await page.waitForFunction(() => !document.querySelector('.oo-file-bar').hidden);
  await hide(true);
  assert.ok((await look(page)).said.includes('info: Not written to the file: it changed on disk. Your edits are kept here. ' +
    'Choose Reload or Keep this version in the bar.'));
  assert.deepEqual(await closing(page), { status: 'Unsaved', asks: true, question: CLOSING });
  assert.deepEqual(pageErrors, []);
});
