'use strict';
// The editor on the main page in headless Chromium, over the browser
// stand-in deck with a recording gate in front of it (calls seen, replies
// held back or failed, a hook run as a command is called): start-up,
// the code panes and the preview, saving while the person keeps typing,
// and the slide list with its commands.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');
const { EDITOR_TAG } = require('../lib/editor-page.js');

const LIMIT = { timeout: 120000 };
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

async function editorPage(query) {
  const opened = await browser.open('/index.html' + (query || ''), { rewrite });
  // Ready once the editor has handed its File page hooks over.
  await opened.page.waitForFunction(() => document.readyState === 'complete' && typeof Editor === 'object' &&
    !!window.__backstage && typeof window.__backstage.onOpen === 'function');
  return opened;
}

// A slide as a file holds it: a generated block in its style, a script.
function slideHtml(title, extra) {
  return '<!DOCTYPE html>\n<html>\n<head>\n<title>' + title + '</title>\n<style>\n' +
    '/* === OVRADECK THEME === */\n:root { --od-accent: #c23049; }\n/* === END THEME === */\n' +
    'h1 { font-size: 6vmin; }\n</style>\n</head>\n<body>\n<div class="slide">\n  <h1>' + title + '</h1>\n' +
    (extra || '') + '</div>\n<script>\nconsole.log("' + title + '");\n</script>\n</body>\n</html>\n';
}

function deck(titles, more) {
  return Object.assign({
    title: 'Q3 review',
    slides: titles.map((title) => ({ title, html: slideHtml(title) })),
  }, more || {});
}

// Opens a deck record in the editor the way the page controller does.
async function openDeck(page, record) {
  await page.evaluate(async (r) => {
    document.getElementById('editor').classList.remove('hidden');
    await Editor.openEditor(__host.real.seed(r));
  }, record);
}

const text = (page, id) => page.evaluate((i) => document.getElementById(i).textContent, id);
const toasts = (page) => page.evaluate(() => __host.said.slice());
const said = (page, words) => page.evaluate((w) => __host.said.filter((t) => t.endsWith(': ' + w)).length, words);
const waitToast = (page, words, times) => page.waitForFunction(([w, n]) => __host.said.filter((t) => t.endsWith(': ' + w)).length >= n,
  [words, times || 1]);
const calls = (page, cmd) => page.evaluate((c) => __host.named(c).map((x) => x.args), cmd);
const pane = (page, key) => page.evaluate((k) => document.querySelector('#pane-' + k + ' .CodeMirror').CodeMirror.getValue(), key);
const undoDepth = (page, key) => page.evaluate((k) => document.querySelector('#pane-' + k + ' .CodeMirror').CodeMirror.historySize().undo, key);
const click = (page, selector) => page.evaluate((s) => document.querySelector(s).click(), selector);

// Types at the end of the Body pane as a person does.
async function typeInBody(page, words) {
  await page.evaluate(() => {
    if (document.getElementById('status-mode').textContent !== 'Split') document.getElementById('view-split').click();
    const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
    cm.focus();
    cm.setCursor(cm.lineCount(), 0);
  });
  await page.keyboard.type(words);
}

function bodyTyping(page, words) {
  return page.evaluate((w) => {
    const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
    cm.replaceRange(w, { line: cm.lineCount(), ch: 0 }, undefined, '+input');
  }, words);
}

// The Design tab's theme controls; its slide size waits for its feature.
const DESIGN_TAB = ['btn-apply-theme', 'btn-design-tokens', 'btn-edit-theme', 'btn-global-css', 'btn-reset-theme', 'btn-themes',
  'theme-accent', 'theme-bg', 'theme-effects', 'theme-fg', 'theme-secondary', 'variant-0', 'variant-1', 'variant-2', 'variant-3',
  'variant-4'].concat(['paper', 'sand', 'mist', 'sage', 'blush', 'midnight'].map((id) => 'strip-theme-' + id));

// The formatting and arranging controls, live from the start.
const FORMATTING = ['font-family', 'text-highlight', 'text-case', 'letter-spacing', 'line-height', 'text-direction', 'font-grow',
  'font-shrink', 'btn-strike', 'btn-clear-format', 'indent-less', 'indent-more', 'para-left', 'para-center', 'para-right', 'para-justify',
  'bullet-style', 'number-style', 'list-toggle', 'arr-align-left', 'arr-align-center', 'arr-align-right', 'arr-align-top',
  'arr-align-middle', 'arr-align-bottom', 'arr-align-to', 'arr-front', 'arr-back', 'arr-down', 'arr-up', 'arr-rot-left', 'arr-rot-right',
  'arr-flip-h', 'arr-flip-v', 'arr-lock', 'arr-pane', 'home-btn-arrange', 'fmt-padding', 'fmt-radius', 'home-shape-fill',
  'home-shape-stroke', 'home-select-all', 'btn-insert-table', 'tbl-row-after', 'tbl-row-del', 'tbl-col-after', 'tbl-col-del',
  'shape-fill', 'shape-fill-none', 'shape-stroke', 'shape-stroke-width', 'shape-opacity', 'pic-replace', 'pic-fit', 'pic-radius',
  'pic-alt', 'tbl-header', 'tbl-density'];
// Built, and off until the selection gives them something to act on.
const WAIT_FOR_SELECTION = ['arr-dist-h', 'arr-dist-v', 'arr-group', 'arr-ungroup', 'arr-w', 'arr-h', 'arr-x', 'arr-y', 'arr-rot'];
const ON_EVERY_SLIDE = ['btn-header-footer', 'btn-insert-date', 'btn-insert-slidenumber', 'size-fixed', 'size-preset'];
const VIEW_TAB = ['view-design', 'view-split', 'view-preview', 'view-presenter-mode', 'view-sorter', 'panel-sidebar', 'panel-notes',
  'panel-thumbnails', 'panel-inspector', 'panel-code', 'panel-console', 'zoom-out', 'view-zoom', 'zoom-in', 'zoom-fit-width',
  'zoom-fit-slide', 'guide-ruler', 'guide-guides', 'guide-safe', 'guide-grid', 'guide-snap', 'device-desktop', 'device-tablet',
  'device-mobile', 'theme-light', 'theme-dark'];
const EFFECT_SHOW_REVIEW = ['anim-clear', 'anim-delay', 'anim-duration', 'anim-preview', 'btn-anim-more', 'btn-apply-transition-all',
  'btn-insert-action', 'btn-insert-model', 'btn-models', 'btn-pic-action', 'btn-shape-action', 'btn-transition-more', 'join-open', 'narration-import',
  'narration-record', 'narration-remove', 'narration-stop', 'narration-time', 'review-add', 'review-show', 'review-spellcheck', 'show-advance',
  'show-clear-timings', 'show-from-here', 'show-from-start', 'show-hide-slide', 'show-loop', 'show-presenter', 'show-rehearse',
  'stream-open', 'stream-stop', 'transition-preview'].concat(['fade-in', 'fly-in-left', 'rise', 'zoom-in'].map((id) => 'strip-anim-' + id),
  ['fade', 'none', 'push', 'wipe', 'zoom'].map((id) => 'strip-transition-' + id));
// Off while there is nothing for them to do: no direction for no
// transition, no timing for a deck that advances on click.
const RESTING = ['show-advance-seconds', 'slide-advance-mode', 'slide-advance-value', 'transition-direction'];

test('start-up: a failing step is said once and the rest works; a deck opens on its first slide', LIMIT, async () => {
  const broken = await editorPage('?boom');
  assert.deepEqual(await toasts(broken.page), ['error: initDockResize could not start: boom']);
  await openDeck(broken.page, deck(['One', 'Two', 'Three']));
  assert.equal(await text(broken.page, 'status-mode'), 'Visual');
  await click(broken.page, '#view-split');
  assert.equal(await text(broken.page, 'status-mode'), 'Split');
  assert.ok(await broken.page.evaluate(() => document.getElementById('editor-content').classList.contains('split-mode')));
  await broken.page.close();

  const { page, pageErrors } = await editorPage();
  assert.deepEqual(await toasts(page), []);

  // The ribbon's controls the editor acts on are live; the rest say why not.
  const ribbon = await page.evaluate((WAIT_FOR_SELECTION) => {
    const controls = Array.from(document.querySelectorAll('.ribbon-panel :is(button, select, input)'));
    const tip = (c) => (c.matches('input, select') && c.closest('label') ? c.closest('label') : c).title;
    return {
      enabled: controls.filter((c) => !c.disabled).map((c) => c.id).sort(),
      silent: controls.filter((c) => c.disabled && !/: Not in this version of Deck yet$/.test(tip(c)) && !WAIT_FOR_SELECTION.includes(c.id))
        .map((c) => c.id),
      later: ['btn-file-export-folder', 'btn-file-export-pptx', 'btn-file-export-pdf'].map((id) => [document.getElementById(id).disabled, document.getElementById(id).title]),
    };
  }, WAIT_FOR_SELECTION.concat(RESTING));
  // The title bar choice is the caption module's, live wherever it is loaded.
  assert.deepEqual(ribbon.enabled, ['btn-bold', 'btn-copy', 'btn-insert-chart', 'chart-edit', 'chart-retype', 'btn-cut', 'btn-delete-slide', 'btn-duplicate', 'btn-elements',
    'btn-format-painter', 'btn-insert-diagram', 'btn-insert-equation', 'btn-insert-icon', 'btn-insert-image', 'btn-insert-link', 'btn-insert-list',
    'btn-insert-screenshot', 'btn-insert-textbox', 'btn-italic', 'btn-layout', 'btn-new-slide', 'btn-new-slide-more',
    'btn-paste', 'btn-reset-slide', 'btn-save-template', 'btn-section', 'btn-shapes', 'btn-underline', 'btn-undo', 'eq-edit', 'eq-size',
    'facilitator-add', 'facilitator-edit', 'facilitator-remove', 'font-size',
    'home-btn-shapes', 'home-find', 'home-replace', 'insp-align', 'insp-bg', 'insp-bold', 'insp-color', 'insp-delete',
    'insp-italic', 'insp-size', 'strip-Eyebrow', 'strip-Heading', 'strip-Paragraph', 'strip-Subheading', 'text-color',
    'titlebar-mode', 'ui-theme'].concat(DESIGN_TAB, FORMATTING, ON_EVERY_SLIDE, VIEW_TAB, EFFECT_SHOW_REVIEW).sort());
  // A page size is typed only for a custom page.
  assert.deepEqual(ribbon.silent, ['size-width', 'size-height']);
  // Save to a folder and the two export tiles are live.
  assert.deepEqual(ribbon.later, [[false, ''], [false, ''], [false, '']]);
  await openDeck(page, deck(['One', 'Two', 'Three']));
  assert.equal(await page.evaluate(() => __host.titles[__host.titles.length - 1]), 'Deck — Q3 review');
  assert.equal(await text(page, 'status-slide'), 'Slide 1 / 3');
  assert.equal(await text(page, 'status-mode'), 'Visual');
  assert.equal(await page.evaluate(() => document.getElementById('slide-title').value), 'One');
  for (const key of ['body', 'css', 'js', 'raw']) {
    assert.ok(!(await pane(page, key)).includes('OVRADECK'), key + ' holds a generated block');
  }
  assert.equal(await pane(page, 'css'), 'h1 { font-size: 6vmin; }');
  assert.equal(await pane(page, 'js'), 'console.log("One");');

  // The deck loses slides behind the list's back; opening one that is gone
  // says so and keeps the open slide.
  await openDeck(page, deck(['A', 'B', 'C', 'D', 'E', 'F']));
  await page.evaluate(() => __host.real.invoke('delete_slide', { index: 5 }));
  await click(page, '.slide-item[data-index="5"]');
  await waitToast(page, 'Failed to load slide: No such slide: 5');
  assert.equal(await text(page, 'status-slide'), 'Slide 1 / 6');
  assert.equal(await page.evaluate(() => document.getElementById('slide-title').value), 'A');
  assert.equal(await page.evaluate(() => Editor.currentSlideIndex), 0);
  assert.deepEqual(pageErrors, []);
});

// A page whose chart dialog's step fails and whose exporter only notes
// what it is asked; with `bare`, the code editor component is not loaded.
async function startUpPage({ bare }) {
  const before = '<script defer src="/fixtures/start-up-faults.js"></script>\n  ';
  const opened = await browser.open('/index.html', {
    rewrite: (html) => {
      let page = rewrite(html).replace(EDITOR_TAG, before + EDITOR_TAG);
      if (bare) page = page.replace(/<script defer src="vendor\/codemirror\/[^"]*"><\/script>/g, '');
      return page;
    },
  });
  await opened.page.waitForFunction(() => document.readyState === 'complete' && typeof Editor === 'object' &&
    !!window.__backstage && typeof window.__backstage.onOpen === 'function');
  return opened;
}

test('start-up: the chart dialog failing is named and the steps after it work; the preview without the code editor', LIMIT, async () => {
  const { page, pageErrors, consoleLines } = await startUpPage({ bare: false });
  assert.deepEqual(await toasts(page), ['error: initChartModal could not start: no drawing here']);
  const lines = consoleLines.map((l) => l.text).filter((t) => t.startsWith('[editor]'));
  assert.ok(lines.some((l) => l.startsWith('[editor] init step "initChartModal" failed:')), lines.join('\n'));
  assert.equal(lines[lines.length - 1], '[editor] editor initialized');
  assert.equal(lines.filter((l) => / failed:/.test(l)).length, 1, lines.join('\n'));
  // The dialog's own controls stay inert and say so.
  assert.deepEqual(await page.evaluate(() => [document.getElementById('btn-insert-chart').disabled,
    / Not in this version of Deck yet$/.test(document.getElementById('btn-insert-chart').title)]), [true, true]);

  await openDeck(page, deck(['One', 'Two']));
  await click(page, '#btn-insert-table');
  assert.equal(await page.evaluate(() => document.querySelectorAll('#table-picker-grid .table-picker-cell').length), 80);
  await click(page, '#btn-header-footer');
  assert.equal(await page.evaluate(() => !document.getElementById('fields-modal').classList.contains('hidden')), true);
  await page.evaluate(() => document.getElementById('fields-modal').classList.add('hidden'));
  await page.evaluate(() => {
    const box = document.getElementById('show-hide-slide');
    box.checked = true;
    box.dispatchEvent(new Event('change'));
  });
  await page.waitForFunction(() => __host.named('set_slide_hidden').length === 1);
  // The last steps: the split divider and the keys.
  await click(page, '#view-split');
  assert.equal(await text(page, 'status-mode'), 'Split');

  // A conversion's options are laid over convert: true; its own convert wins.
  await page.evaluate(async () => {
    await Editor.convertExportPdf({ pages: [1] });
    await Editor.convertExportPdf({ pages: [1], convert: false });
  });
  assert.deepEqual(await page.evaluate(() => __exports), [{ convert: true, pages: [1] }, { convert: false, pages: [1] }]);
  assert.deepEqual(pageErrors, []);
  await page.close();

  // Without the code editor component the panes are plain text areas, and
  // typing in the body one still reaches the canvas after the pause.
  const bare = await startUpPage({ bare: true });
  assert.equal(await bare.page.evaluate(() => typeof window.CodeMirror), 'undefined');
  await openDeck(bare.page, deck(['One']));
  await bare.page.waitForFunction(() => document.getElementById('visual-preview').srcdoc.includes('One'));
  await bare.page.evaluate(() => {
    const area = document.getElementById('editor-body');
    area.value = area.value.replace('<h1>One</h1>', '<h1>Typed here</h1>');
    area.dispatchEvent(new Event('input', { bubbles: true }));
  });
  await bare.page.waitForFunction(() => document.getElementById('visual-preview').srcdoc.includes('Typed here'));
  await bare.page.close();
});

test('panes: a load starts each history afresh, visits to Raw, the preview follows typing', LIMIT, async () => {
  const { page, pageErrors } = await editorPage();
  await openDeck(page, deck(['One', 'Two'], { slides: [{ title: 'One', html: slideHtml('One'), transition: 'warp-9' }, { title: 'Two', html: slideHtml('Two') }] }));
  await click(page, '#view-split');
  for (const key of ['body', 'css', 'js', 'raw']) assert.equal(await undoDepth(page, key), 0, key);

  // To Raw and back without an edit: nothing written, no history lost.
  await typeInBody(page, 'x');
  const before = { body: await pane(page, 'body'), css: await pane(page, 'css'), js: await pane(page, 'js') };
  await click(page, '.struct-tab[data-pane="raw"]');
  await click(page, '.struct-tab[data-pane="body"]');
  assert.deepEqual({ body: await pane(page, 'body'), css: await pane(page, 'css'), js: await pane(page, 'js') }, before);
  assert.equal(await undoDepth(page, 'body'), 1);
  assert.equal(await undoDepth(page, 'css'), 0);

  // An edit in Raw reaches the three panes.
  await click(page, '.struct-tab[data-pane="raw"]');
  await page.evaluate(() => {
    const cm = document.querySelector('#pane-raw .CodeMirror').CodeMirror;
    cm.setValue(cm.getValue().replace('6vmin', '7vmin').replace('<h1>One</h1>', '<h1>Raw one</h1>').replace('console.log("One")', 'console.log("raw")'));
  });
  await click(page, '.struct-tab[data-pane="raw"]');
  await click(page, '.struct-tab[data-pane="body"]');
  assert.match(await pane(page, 'body'), /<h1>Raw one<\/h1>/);
  assert.equal(await pane(page, 'css'), 'h1 { font-size: 7vmin; }');
  assert.equal(await pane(page, 'js'), 'console.log("raw");');

  // Half a second after typing, the canvas and the slide's thumbnail show it,
  // with the deck's styles right after the head tag (on the canvas, after
  // the selection bridge, which runs before anything of the slide).
  await typeInBody(page, '<p>Zebra crossing</p>');
  await page.waitForFunction(() => document.getElementById('visual-preview').srcdoc.includes('Zebra crossing'));
  const shown = await page.evaluate(() => document.getElementById('visual-preview').srcdoc);
  assert.match(shown, /<head><script>\(function bridge\([^]*?<\/script>\s*<style data-od-preview-styles>\n[^]*--od-accent[^]*<\/style>\s*<title>/);
  await page.waitForFunction(() => document.querySelector('.slide-item[data-index="0"] iframe').srcdoc.includes('Zebra crossing'));
  assert.equal(await text(page, 'status-saved'), 'Not saved yet');

  // A code pane's own menu: what is off says why; Select All selects the pane.
  const paneMenu = () => page.evaluate(() => {
    const target = document.querySelector('#pane-css .CodeMirror textarea');
    const items = __menuProviders.map((p) => p({ target }, target)).find((x) => Array.isArray(x));
    window.__paneItems = items;
    return items.map((i) => (i.separator ? '-' : i.label + '|' + i.disabled));
  });
  await click(page, '.struct-tab[data-pane="css"]');
  assert.deepEqual(await paneMenu(), ['Cut|Select some code to cut it.', 'Copy|Select some code to copy it.', 'Paste|false', '-',
    'Select All|false']);
  await page.evaluate(() => __paneItems.find((i) => i.label === 'Select All').action());
  assert.equal(await page.evaluate(() => document.querySelector('#pane-css .CodeMirror').CodeMirror.getSelection()),
    await pane(page, 'css'));
  assert.deepEqual((await paneMenu()).slice(0, 2), ['Cut|false', 'Copy|false']);
  assert.equal(await page.evaluate(() => __menuProviders.map((p) => p({ target: document.getElementById('slide-title') },
    document.getElementById('slide-title'))).find((x) => Array.isArray(x)) || null), null, 'a text field keeps the shared menu');
  await click(page, '.struct-tab[data-pane="body"]');

  // A transition this build does not know is shown and saved as it was.
  assert.deepEqual(await page.evaluate(() => {
    const s = document.getElementById('slide-transition');
    return [s.value, s.selectedOptions[0].textContent];
  }), ['warp-9', 'warp-9 (not in this build)']);
  assert.equal(await page.evaluate(() => Editor.saveCurrentSlide()), true);
  const saved = JSON.parse(await page.evaluate(() => __host.real.digest())).slides[0];
  assert.equal(saved.transition, 'warp-9');
  const file = await page.evaluate(() => __host.real.invoke('get_slide', { index: 0 }));
  assert.match(file, /Zebra crossing/);
  assert.match(file, /OVRADECK THEME/, 'the host put the blocks back');
  assert.deepEqual(pageErrors, []);
});

test('saving while the person keeps typing', LIMIT, async () => {
  const { page, pageErrors } = await editorPage();
  await openDeck(page, deck(['One', 'Two']));
  const status = () => page.evaluate(() => {
    const s = document.getElementById('status-saved');
    return s.textContent + ' ' + s.className;
  });
  assert.equal(await status(), 'Not saved yet unsaved');

  // A deck with no file is saved through Save As.
  await page.evaluate(() => __host.real.invoke('standin_setup', { saveAsTo: '/tmp/t.ovdk' }));
  await typeInBody(page, 'a');
  await click(page, '#btn-file-save');
  await waitToast(page, 'Saved as t.ovdk');
  assert.equal(await status(), 'Saved saved');
  assert.deepEqual(await calls(page, 'add_recent_file'), [{ path: '/tmp/t.ovdk', title: 'Q3 review' }]);
  await typeInBody(page, 'b');
  assert.equal(await status(), 'Unsaved unsaved');

  // Typing while the slide is written: written again, said once.
  const saves = (await calls(page, 'save_slide')).length;
  const slideSaved = () => said(page, 'Slide saved');
  await page.evaluate(() => {
    __host.hold('save_slide');
    window.__commit = Editor.saveCurrentSlide();
  });
  await page.waitForFunction(() => __host.waiting('save_slide') === 1);
  await bodyTyping(page, 'c');
  await page.evaluate(() => __host.release('save_slide'));
  assert.equal(await page.evaluate(() => window.__commit), true);
  const written = (await calls(page, 'save_slide')).slice(saves);
  assert.equal(written.length, 2);
  assert.ok(written[1].html.includes('bc') && !written[0].html.includes('bc'));
  assert.equal(await slideSaved(), 1);
  assert.equal(await page.evaluate(() => Editor.isDirty), false);

  // Typing through every attempt: still unsaved, and said so.
  await page.evaluate(() => {
    let n = 0;
    __host.hook('save_slide', () => {
      const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
      cm.replaceRange(String(n++), { line: cm.lineCount(), ch: 0 }, undefined, '+input');
    });
  });
  await bodyTyping(page, 'd');
  assert.equal(await page.evaluate(() => Editor.saveCurrentSlide()), false);
  assert.equal((await calls(page, 'save_slide')).length, saves + 7);
  await waitToast(page, 'The slide kept changing while it was being saved, so it is still unsaved. Save again.');
  assert.equal(await page.evaluate(() => Editor.isDirty), true);
  await page.evaluate(() => __host.hook('save_slide', null));

  // An edit while the deck's file is written keeps it unsaved.
  await page.evaluate(() => __host.hold('save_presentation'));
  await click(page, '#btn-file-save');
  await page.waitForFunction(() => __host.waiting('save_presentation') === 1);
  await bodyTyping(page, 'e');
  await page.evaluate(() => __host.release('save_presentation'));
  await waitToast(page, 'Saved t.ovdk, but not what you changed while it was saving. Save again to include it.');
  assert.equal(await status(), 'Unsaved unsaved');

  const same = await page.evaluate(() => [
    ['C:\\Decks\\Talk.pptx', 'c:/decks/talk.PPTX'],
    ['//?/C:/x', 'C:\\x'],
    ['\\\\server\\share\\a.pptx', '//SERVER/share/A.pptx'],
    ['/a/B', '/a/b'],
    ['/a/b', '/a/b'],
    ['', ''],
    ['/a/b', ''],
  ].map(([a, b]) => Editor.sameFilePath(a, b)));
  assert.deepEqual(same, [true, true, true, false, true, false, false]);

  // Opening a recent deck asks first: Cancel opens nothing, Discard opens it.
  await page.evaluate(() => {
    window.__opened = [];
    window.loadPresentationForEditing = (path) => { window.__opened.push(path); return Promise.resolve(false); };
  });
  const modalShown = () => page.evaluate(() => !document.getElementById('save-confirm-modal').classList.contains('hidden'));
  await page.evaluate(() => __backstage.openDeck('/decks/b.ovdk'));
  assert.equal(await modalShown(), true);
  await click(page, '#save-confirm-cancel');
  assert.equal(await modalShown(), false);
  assert.deepEqual(await calls(page, 'open_recent'), []);
  await page.evaluate(() => __backstage.openDeck('/decks/b.ovdk'));
  await click(page, '#save-confirm-discard');
  await page.waitForFunction(() => window.__opened.length === 1);
  assert.deepEqual(await calls(page, 'open_recent'), [{ path: '/decks/b.ovdk' }]);
  assert.deepEqual(await page.evaluate(() => window.__opened), ['/decks/b.ovdk']);
  assert.equal(await page.evaluate(() => Editor.isDirty), false);

  // The File page's back arrow returns to the tab that was open.
  await click(page, '.ribbon-tab[data-tab="design"]');
  await click(page, '.ribbon-tab[data-tab="file"]');
  assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll('.ribbon-tab.active')).length), 0);
  await click(page, '#bs-back');
  assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll('.ribbon-tab.active'), (t) => t.dataset.tab)),
    ['design']);

  // A commit that fails runs no action and starts no show.
  await page.evaluate(() => {
    window.__shows = [];
    window.enterViewerFromEditor = (at) => { window.__shows.push(at); return Promise.resolve(); };
    __host.fail('save_slide', 'disk full');
  });
  await bodyTyping(page, 'f');
  await click(page, '#btn-present-always');
  await waitToast(page, 'Failed to save: disk full');
  await page.evaluate(() => __backstage.openDeck('/decks/c.ovdk'));
  await click(page, '#save-confirm-save');
  await waitToast(page, 'Failed to save: disk full', 2);
  assert.deepEqual(await page.evaluate(() => window.__shows), []);
  assert.deepEqual(await calls(page, 'open_recent'), [{ path: '/decks/b.ovdk' }]);
  assert.equal(await page.evaluate(() => Editor.isDirty), true);

  // The commit fixed, the show starts from the open slide.
  await page.evaluate(() => __host.heal('save_slide'));
  await click(page, '#btn-present-always');
  await page.waitForFunction(() => window.__shows.length === 1);
  assert.deepEqual(await page.evaluate(() => window.__shows), [0]);
  assert.deepEqual(pageErrors, []);
});

test('the Unsaved Changes dialog\'s Save that cannot write the file says why', LIMIT, async () => {
  const { page } = await editorPage();
  await openDeck(page, deck(['One']));
  await page.evaluate(() => {
    window.__opened = [];
    window.loadPresentationForEditing = (path) => { window.__opened.push(path); return Promise.resolve(false); };
    __host.fail('save_presentation', 'No room left on the disk');
  });
  await typeInBody(page, 'x');
  await page.evaluate(() => __backstage.openDeck('/decks/b.ovdk'));
  await click(page, '#save-confirm-save');
  await waitToast(page, 'Could not save the presentation: No room left on the disk');
  assert.deepEqual(await page.evaluate(() => window.__opened), []);
});

async function listed(page) {
  return page.evaluate(() => Array.from(document.querySelectorAll('#slide-list > *'), (e) => (e.classList.contains('slide-item')
    ? e.dataset.index + ':' + e.querySelector('.slide-item-title').textContent + (e.classList.contains('active') ? '*' : '')
    : e.classList.contains('slide-section') ? '[' + e.querySelector('.section-name').textContent + ' ' +
      e.querySelector('.section-count').textContent + ']' : e.textContent)));
}

function dropOn(page, index, carried) {
  return page.evaluate(([i, t]) => {
    const data = new DataTransfer();
    data.setData('text/plain', t);
    document.querySelector('.slide-item[data-index="' + i + '"]').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, [index, carried]);
}

async function confirmShown(page) {
  await page.waitForFunction(() => !document.getElementById('confirm-modal').classList.contains('hidden'));
  return page.evaluate(() => [document.getElementById('confirm-title').textContent,
    document.getElementById('confirm-message').textContent, document.getElementById('confirm-ok').textContent]);
}

test('slide list: one row per slide, drags, deletes and new slides in the layout that follows', LIMIT, async () => {
  const { page, pageErrors } = await editorPage();
  const record = deck(['Intro', 'B', 'C', 'D']);
  await page.evaluate(async (r) => {
    document.getElementById('editor').classList.remove('hidden');
    const info = __host.real.seed(r);
    await Promise.all([Editor.openEditor(info), Editor.openEditor(info)]);
  }, record);
  assert.deepEqual(await listed(page), ['0:Intro*', '1:B', '2:C', '3:D', 'New slide']);
  assert.equal(await page.evaluate(() => document.getElementById('btn-list-new-slide').title), 'New slide at the end of the deck');

  // Slide 1 dragged onto slide 3: it stays open, now third.
  await dropOn(page, 2, '0');
  await waitToast(page, 'Slides reordered');
  assert.deepEqual(await calls(page, 'reorder_slides'), [{ newOrder: [1, 2, 0, 3] }]);
  assert.deepEqual(await listed(page), ['0:B', '1:C', '2:Intro*', '3:D', 'New slide']);
  assert.equal(await text(page, 'status-slide'), 'Slide 3 / 4');
  await dropOn(page, 1, 'two');
  assert.equal((await calls(page, 'reorder_slides')).length, 1, 'a drop that is no slide number moves nothing');

  // Deleting a slide before the open one keeps the open one, one lower.
  await click(page, '.slide-item[data-index="3"]');
  await page.waitForFunction(() => document.getElementById('status-slide').textContent === 'Slide 4 / 4');
  await page.evaluate(() => document.querySelector('.slide-item[data-index="2"]').dispatchEvent(
    new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 40, clientY: 40 })));
  const menu = await page.evaluate(() => __menus[__menus.length - 1].options.label);
  assert.equal(menu, 'Slide 3');
  await page.evaluate(() => { __menus[__menus.length - 1].items.find((i) => i.label === 'Delete slide').action(); });
  assert.deepEqual(await confirmShown(page), ['Delete slide', 'Delete "Intro"? This cannot be undone.', 'Delete']);
  await click(page, '#confirm-ok');
  await waitToast(page, 'Slide deleted');
  assert.equal(await text(page, 'status-slide'), 'Slide 3 / 3');
  assert.deepEqual(await listed(page), ['0:B', '1:C', '2:D*', 'New slide']);

  // Deleting the open last slide opens the new last one; Cancel deletes nothing.
  await click(page, '#btn-delete-slide');
  await confirmShown(page);
  await click(page, '#confirm-cancel');
  assert.equal((await calls(page, 'delete_slide')).length, 1);
  await click(page, '#btn-delete-slide');
  await confirmShown(page);
  await click(page, '#confirm-ok');
  await page.waitForFunction(() => document.getElementById('status-slide').textContent === 'Slide 2 / 2');
  assert.deepEqual(await listed(page), ['0:B', '1:C*', 'New slide']);

  // The last slide is never deleted, and nothing is asked.
  await openDeck(page, deck(['Only']));
  await click(page, '#btn-delete-slide');
  await waitToast(page, 'Cannot delete the last slide');
  assert.equal(await page.evaluate(() => document.getElementById('confirm-modal').classList.contains('hidden')), true);

  // New slides take the layout that follows the one they come after.
  const layouts = [['Title', 'Title and body'], ['Two column', 'Two column'], [null, 'Title and body']];
  for (const [after, made] of layouts) {
    const html = await page.evaluate((name) => {
      const t = SLIDE_TEMPLATES.find((x) => x.name === (name || 'Title'));
      return name ? t.html.replace('<div class="slide', '<div data-od-layout="' + name + '" class="slide') : t.html;
    }, after);
    await openDeck(page, { title: 'Layouts', slides: [{ title: 'First', html }] });
    const before = (await calls(page, 'add_slide')).length;
    await click(page, '#btn-new-slide');
    await waitToast(page, 'Slide added');
    const sent = (await calls(page, 'add_slide')).slice(before);
    assert.equal(sent.length, 1);
    assert.equal(sent[0].afterIndex, 0);
    assert.equal(sent[0].title, 'New Slide');
    assert.match(sent[0].html, new RegExp('<div class="slide[^>]*data-od-layout="' + made + '"'), String(after));
    assert.ok(sent[0].html.includes('<title>' + made + '</title>'), String(after));
    assert.equal(await text(page, 'status-slide'), 'Slide 2 / 2');
    await page.evaluate(() => { __host.said.length = 0; });
  }
  assert.deepEqual(pageErrors, []);
});

test('a long deck\'s list reads and draws only the thumbnails near its view, and one scrolled away comes back as it was', LIMIT, async () => {
  const { page, pageErrors } = await editorPage();
  const titles = Array.from({ length: 60 }, (_, i) => 'S' + (i + 1));
  await openDeck(page, deck(titles));
  const read = async () => (await calls(page, 'get_slide')).map((a) => a.index);
  const frames = () => page.evaluate(() => Array.from(document.querySelectorAll('#slide-list .slide-item'))
    .filter((item) => item.querySelector('.slide-item-thumbnail iframe')).map((item) => Number(item.dataset.index)));
  const thumbOf = (index) => page.evaluate((i) => {
    const f = document.querySelector('.slide-item[data-index="' + i + '"] iframe');
    return f ? f.srcdoc : null;
  }, index);
  const scrollTo = (where) => page.evaluate((w) => {
    const list = document.getElementById('slide-list');
    list.scrollTop = w === 'end' ? list.scrollHeight : 0;
  }, where);

  await page.waitForFunction(() => !!document.querySelector('.slide-item[data-index="0"] iframe'));
  const first = await frames();
  assert.equal(await page.evaluate(() => document.querySelectorAll('#slide-list .slide-item').length), 60);
  assert.ok(first.includes(0) && !first.includes(59) && first.length < 30, 'frames near the top only: ' + first);
  assert.match(await thumbOf(0), /<h1>S1<\/h1>/);
  // Slide 1 was in the editor before any thumbnail was read, and only the
  // slides near the view were read, each once.
  const order = await page.evaluate(() => __host.calls.map((c) => c.cmd).filter((c) => c === 'get_slide' || c === 'get_slide_raw'));
  assert.equal(order[0], 'get_slide_raw');
  const top = await read();
  assert.ok(top.length > 0 && top.every((i) => i < 30) && new Set(top).size === top.length, 'reads near the top only: ' + top);

  // An edit shows in the open slide's thumbnail, and still does once the
  // list has been scrolled to the end and back.
  await typeInBody(page, '<p>Yellow kite</p>');
  await page.waitForFunction(() => (document.querySelector('.slide-item[data-index="0"] iframe') || {}).srcdoc.includes('Yellow kite'));
  await scrollTo('end');
  await page.waitForFunction(() => !!document.querySelector('.slide-item[data-index="59"] iframe') &&
    !document.querySelector('.slide-item[data-index="0"] iframe'));
  assert.match(await thumbOf(59), /<h1>S60<\/h1>/);
  // The slides scrolled past were never near the view, so never read.
  assert.ok(!(await read()).includes(30), 'no read in the middle: ' + (await read()));
  await scrollTo('top');
  await page.waitForFunction(() => !!document.querySelector('.slide-item[data-index="0"] iframe'));
  assert.match(await thumbOf(0), /Yellow kite/);
  assert.ok(!(await frames()).includes(59));

  // Scrolled through slide by slide, the list keeps copies of the last
  // slides it read, not of all: the first ones are read again on the way back.
  for (let i = 1; i < 60; i += 1) {
    await page.evaluate((n) => document.querySelector('.slide-item[data-index="' + n + '"]').scrollIntoView(), i);
    await page.waitForFunction((n) => !!document.querySelector('.slide-item[data-index="' + n + '"] iframe'), i);
  }
  await scrollTo('top');
  await page.waitForFunction(() => !!document.querySelector('.slide-item[data-index="1"] iframe'));
  assert.ok((await read()).filter((i) => i === 1).length >= 2, 'slide 2 read again: ' + (await read()));
  assert.match(await thumbOf(0), /Yellow kite/);
  assert.deepEqual(pageErrors, []);
});

// A conversion job writes the deck out and never shows it: opened for one,
// no slide is drawn (the first one's 3D drawing makes no graphics context)
// and the list is neither read nor made; opened for a person, the same deck
// draws its first slide, context and all, and lists every slide. A slide is
// drawn once a frame is handed it, which the editor does from a timer as
// well: the job's side is looked at once the editor has no copy of a slide
// on its way, and every frame the page hands the slide is noted.
test('a deck opened for a conversion job draws no slide and reads nothing for the slide list', LIMIT, async () => {
  const { page, pageErrors } = await editorPage();
  const drawsIn3d = '<canvas width="8" height="8"></canvas><script>parent.postMessage({ graphics: ' +
    '!!document.querySelector("canvas").getContext("webgl") }, "*");</' + 'script>';
  const record = deck(['One', 'Two', 'Three']);
  record.slides[0].html = slideHtml('One', drawsIn3d);
  await page.evaluate(async (r) => {
    window.__graphics = [];
    window.addEventListener('message', (e) => { if (e.data && 'graphics' in e.data) __graphics.push(e.data.graphics); }, true);
    window.__handed = [];
    const note = (frame) => {
      if (String(frame.srcdoc).includes('getContext("webgl")')) __handed.push(frame.id || frame.className || 'a frame');
    };
    new MutationObserver((changes) => {
      for (const c of changes) {
        if (c.type === 'attributes') note(c.target);
        for (const n of c.addedNodes) {
          if (n.nodeType !== 1) continue;
          if (n.localName === 'iframe') note(n);
          n.querySelectorAll('iframe').forEach(note);
        }
      }
    }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['srcdoc'] });
    document.getElementById('editor').classList.remove('hidden');
    const info = __host.real.seed(r);
    __host.calls.length = 0;
    await Editor.openEditor(info, { convert: true });
  }, record);
  await page.waitForFunction(() => !Editor.previewPending);
  const asked = await page.evaluate(() => __host.calls.map((c) => c.cmd));
  assert.deepEqual(asked.filter((c) => c === 'get_slide_raw' || c === 'get_slide_info' || c === 'get_slide'), []);
  assert.equal(await page.evaluate(() => document.querySelectorAll('#slide-list .slide-item').length), 0);
  assert.deepEqual(await page.evaluate(() => __handed), [], 'no frame was handed the slide');
  assert.deepEqual(await page.evaluate(() => __graphics), []);

  await openDeck(page, record);
  await page.waitForFunction(() => document.querySelectorAll('#slide-list .slide-item').length === 3);
  assert.match(await pane(page, 'body'), /<h1>One<\/h1>/);
  await page.waitForFunction(() => __graphics.includes(true));
  assert.ok((await page.evaluate(() => __handed)).includes('visual-preview'), 'the canvas was handed the slide');
  assert.deepEqual(pageErrors, []);
});

test('sections: the menu says why an item is off; a failing commit stops every slide command', LIMIT, async () => {
  const { page, pageErrors } = await editorPage();
  const named = ['Lead', 'Intro', 'Two', 'Body', 'Five'];
  const sections = [null, 'Intro', null, 'Body', null];
  await openDeck(page, { title: 'Sections', slides: named.map((title, i) => ({ title, html: slideHtml(title), section: sections[i] })) });
  assert.deepEqual(await listed(page), ['0:Lead*', '[Intro 2 slides]', '1:Intro', '2:Two', '[Body 2 slides]', '3:Body', '4:Five',
    'New slide']);

  const menuFor = async (index) => {
    await click(page, '.slide-item[data-index="' + index + '"]');
    await page.waitForFunction((i) => Editor.currentSlideIndex === i, index);
    await click(page, '#btn-section');
    return page.evaluate(() => {
      const last = __menus[__menus.length - 1];
      return [last.options.label, Object.fromEntries(last.items.filter((i) => !i.separator).map((i) => [i.label, i.disabled]))];
    });
  };
  const notIn = 'This slide is not in a section.';
  const cases = [
    [0, { 'Add section here': false, 'Rename section': notIn, 'Remove section': notIn, 'Move section up': notIn,
      'Move section down': notIn, 'Fold all sections': false, 'Unfold all sections': false }],
    [1, { 'Add section here': 'This slide already opens a section.', 'Rename section': false, 'Remove section': false,
      'Move section up': 'It is already the first section.', 'Move section down': false, 'Fold all sections': false,
      'Unfold all sections': false }],
    [4, { 'Add section here': false, 'Rename section': false, 'Remove section': false, 'Move section up': false,
      'Move section down': 'It is already the last section.', 'Fold all sections': false, 'Unfold all sections': false }],
  ];
  for (const [index, expected] of cases) {
    const [label, items] = await menuFor(index);
    assert.equal(label, 'Section');
    assert.deepEqual(items, expected, 'slide ' + (index + 1));
  }

  // Folding keeps the open slide in view; a name is trimmed and an empty one refused.
  await page.evaluate(() => __menus[__menus.length - 1].items.find((i) => i.label === 'Fold all sections').action());
  assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll('.slide-item'))
    .filter((i) => !i.hidden).map((i) => i.dataset.index)), ['0', '4']);
  await menuFor(2);
  await page.evaluate(() => __menus[__menus.length - 1].items.find((i) => i.label === 'Add section here').action());
  await page.evaluate(() => { document.getElementById('section-name').value = '   '; });
  await click(page, '#section-ok');
  assert.equal(await page.evaluate(() => document.getElementById('section-modal').classList.contains('hidden')), false);
  await page.evaluate(() => { document.getElementById('section-name').value = '  Middle  '; });
  await click(page, '#section-ok');
  await page.waitForFunction(() => !!document.querySelector('.slide-section[data-name="Middle"]'));
  assert.deepEqual(await calls(page, 'set_slide_section'), [{ index: 2, name: 'Middle' }]);

  // No sections: folding has nothing to fold.
  await openDeck(page, deck(['A', 'B']));
  const [, plain] = await menuFor(0);
  assert.equal(plain['Fold all sections'], 'The deck has no sections.');

  // An edit that cannot be committed stops every command before the deck changes.
  await page.evaluate(() => __host.fail('save_slide', 'disk full'));
  await typeInBody(page, 'x');
  await click(page, '#btn-new-slide');
  await click(page, '#btn-duplicate');
  await click(page, '#btn-delete-slide');
  await confirmShown(page);
  await click(page, '#confirm-ok');
  await dropOn(page, 1, '0');
  await waitToast(page, 'Failed to save: disk full', 4);
  for (const cmd of ['add_slide', 'duplicate_slide', 'delete_slide', 'reorder_slides']) {
    assert.deepEqual(await calls(page, cmd), [], cmd);
  }
  assert.deepEqual(pageErrors, []);
});

// An imported chart is one line of megabytes, which a wrapping pane
// measures at a cost growing faster than the line: such a text is shown
// unwrapped, and the next slide's wraps again.
test('panes: a text with a line past 10000 characters is shown unwrapped', LIMIT, async () => {
  const { page } = await editorPage();
  const path = '<svg viewBox="0 0 100 100"><path d="' + 'L1 2 '.repeat(2500) + '"/></svg>\n';
  await openDeck(page, deck(['Chart', 'Plain'], {
    slides: [{ title: 'Chart', html: slideHtml('Chart', path) }, { title: 'Plain', html: slideHtml('Plain') }],
  }));
  await click(page, '#view-split');
  const wrapping = () => page.evaluate(() => ['body', 'css', 'raw'].map((k) =>
    document.querySelector('#pane-' + k + ' .CodeMirror').CodeMirror.getOption('lineWrapping')));
  await page.waitForFunction(() => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue().includes('<svg'));
  assert.deepEqual(await wrapping(), [false, true, false]);
  await click(page, '.slide-item[data-index="1"]');
  await page.waitForFunction(() => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue().includes('<h1>Plain</h1>'));
  assert.deepEqual(await wrapping(), [true, true, true]);
});

// A deck of very many slides: the list says so at once instead of reading
// every slide's record one by one for minutes; the open slide is there.
test('the slide list of a deck past 10000 slides is one sentence, and the first slide opens', LIMIT, async () => {
  const { page } = await editorPage();
  await page.evaluate(async () => {
    const slides = [];
    for (let i = 0; i < 10001; i += 1) slides.push({ title: 'S' + i, html: '<p>' + i + '</p>' });
    document.getElementById('editor').classList.remove('hidden');
    await Editor.openEditor(__host.real.seed({ title: 'Long', slides }));
  });
  await page.waitForFunction(() => !!document.querySelector('#slide-list .slide-item, #slide-list .slide-list-note'));
  assert.deepEqual(await page.evaluate(() => Array.from(document.getElementById('slide-list').children, (n) => n.className + ': ' +
    n.textContent)), ['slide-list-note: This deck has 10001 slides, more than the 10000 the slide list shows.']);
  assert.equal(await text(page, 'status-slide'), 'Slide 1 / 10001');
  assert.match(await pane(page, 'body'), /<p>0<\/p>/);
});
