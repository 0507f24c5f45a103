'use strict';
// The ribbon's Home and Insert handlers, layouts and Find and Replace on
// the main page in headless Chromium, over the browser stand-in deck with
// the recording gate in front of it: where a new element lands and what a
// text control acts on, the clipboard's refusals and pasted pictures,
// Layout and Reset on picked slides, and searches and replacements that
// read the deck again before they write.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');
const { EDITOR_TAG } = require('../lib/editor-page.js');
const { canvasSettled } = require('../lib/canvas-frame.js');

const LIMIT = { timeout: 180000 };
let browser;
// The painter's checks press on objects whose press reloads the canvas.
test.before(async () => { browser = await startBrowser({ framesInPage: true }); });
test.after(async () => { await browser.stop(); });

function rewrite(html) {
  const host = '<script defer src="deckio.js"></script>';
  const editor = EDITOR_TAG;
  assert.ok(html.includes(host) && html.includes(editor), 'the page loads deckio and the editor');
  return html
    .replace(host, host + '\n  <script defer src="/fixtures/editor-host.js"></script>')
    .replace(editor, '<script defer src="/fixtures/editor-standins.js"></script>\n  ' + editor);
}

async function editorPage() {
  const opened = await browser.open('/index.html', { rewrite });
  await opened.page.waitForFunction(() => document.readyState === 'complete' && typeof Editor === 'object' &&
    !!window.__backstage && typeof window.__backstage.onOpen === 'function');
  return opened;
}

function slideHtml(body, title) {
  return '<!DOCTYPE html>\n<html>\n<head>\n<title>' + (title || 'Slide') + '</title>\n<style>\nh1 { font-size: 6vmin; }\n</style>\n' +
    '</head>\n<body>\n' + body + '\n</body>\n</html>\n';
}

async function openDeck(page, slides) {
  await page.evaluate(async (list) => {
    document.getElementById('editor').classList.remove('hidden');
    await Editor.openEditor(__host.real.seed({ title: 'Checks', slides: list }));
  }, slides.map((s, i) => (typeof s === 'string' ? { title: 'Slide ' + (i + 1), html: slideHtml(s) } : s)));
}

const body = (page) => page.evaluate(() => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue());
const said = (page) => page.evaluate(() => __host.said.slice());
const lastSaid = (page) => page.evaluate(() => __host.said[__host.said.length - 1] || null);
const saves = (page) => page.evaluate(() => __host.named('save_slide').map((c) => c.args.index));
const click = (page, selector) => page.evaluate((s) => document.querySelector(s).click(), selector);
async function waitSaid(page, words) {
  try {
    await page.waitForFunction((w) => __host.said.includes(w), words, { timeout: 20000 });
  } catch (err) {
    throw new Error('not said: ' + words + '; said: ' + JSON.stringify(await said(page)));
  }
}
const stored = (page, index) => page.evaluate(async (i) => (await __host.real.invoke('get_slide_raw', { index: i })).html, index);

// Splits the Body text around the element a selector names, as it stands.
async function outside(page, selector) {
  return page.evaluate((sel) => {
    const text = document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue();
    const doc = new DOMParser().parseFromString('<body>' + text + '</body>', 'text/html');
    const node = doc.querySelector(sel);
    const path = [];
    for (let at = node; at !== doc.body; at = at.parentElement) path.unshift([...at.parentElement.children].indexOf(at));
    const range = SlideDoc.findElementRange(text, path);
    return [text.slice(0, range.start), text.slice(range.end)];
  }, selector);
}

test('new elements land in the content, not after it, and text controls act on a highlight or say what they need', LIMIT, async () => {
  const { page, pageErrors } = await editorPage();
  const wrapped = '<div class="slide">\n  <img class="bg" src="bg.png" alt="">\n  <p>a<br/>b &amp; c <span class=x>d</span></p>\n' +
    '  <div class="content">\n    <h1>Plan</h1>\n  </div>\n</div>';
  const loose = '<h1>Loose</h1>\n<p>one<br/>two &amp; three</p>';
  await openDeck(page, [wrapped, loose]);

  // A single wrapper holding a full-height content box: the new element is
  // the content box's last child, and nothing outside that box changed.
  const cases = [
    ['#btn-insert-textbox', '<p data-od-role="body">Your text here</p>'],
    ['#btn-insert-link', '<a href="#" style="color: var(--od-accent);">Link text</a>'],
    ['#btn-insert-list', '<ul>\n  <li>Item one</li>\n  <li>Item two</li>\n  <li>Item three</li>\n</ul>'],
  ];
  for (const [button, markup] of cases) {
    const [before, after] = await outside(page, '.content');
    await click(page, button);
    const text = await body(page);
    const [nowBefore, nowAfter] = await outside(page, '.content');
    assert.deepEqual([nowBefore, nowAfter], [before, after], button + ' changed bytes outside the content box');
    const last = await page.evaluate(() => {
      const doc = new DOMParser().parseFromString('<body>' + document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue() +
        '</body>', 'text/html');
      return doc.querySelector('.content').lastElementChild.outerHTML;
    });
    assert.equal(last, markup, button);
    assert.ok(text.includes('<p>a<br/>b &amp; c <span class=x>d</span></p>'), 'the untouched markup keeps its bytes');
  }

  // Loose elements at the top: the markup is appended to the text as it stands.
  await page.evaluate(() => document.querySelector('.slide-item[data-index="1"]').click());
  await page.waitForFunction(() => document.getElementById('status-slide').textContent === 'Slide 2 / 2');
  await click(page, '#btn-insert-textbox');
  assert.equal(await body(page), loose + '\n<p data-od-role="body">Your text here</p>\n');

  // A highlight in a structured pane is what a text control acts on; in
  // Raw, or with nothing highlighted and nothing selected, it says so.
  await click(page, '#view-split');
  const highlight = (pane, word) => page.evaluate(([p, w]) => {
    document.querySelector('.struct-tab[data-pane="' + p + '"]').click();
    const cm = document.querySelector('#pane-' + p + ' .CodeMirror').CodeMirror;
    const at = cm.getValue().indexOf(w);
    cm.setSelection(cm.posFromIndex(at), cm.posFromIndex(at + w.length));
  }, [pane, word]);
  const formats = [
    ['bold', () => click(page, '#btn-bold'), '<strong>Loose</strong>'],
    ['italic', () => click(page, '#btn-italic'), '<em>Loose</em>'],
    ['underline', () => click(page, '#btn-underline'), '<u>Loose</u>'],
    ['size', () => page.evaluate(() => {
      const s = document.getElementById('font-size');
      s.value = '3vmin';
      s.dispatchEvent(new Event('change'));
    }), '<span style="font-size: 3vmin">Loose</span>'],
    ['colour', () => page.evaluate(() => {
      const c = document.getElementById('text-color');
      c.value = '#c23049';
      c.dispatchEvent(new Event('change'));
    }), '<span style="color: #c23049">Loose</span>'],
  ];
  for (const [name, act, wrapped] of formats) {
    const text = await body(page);
    await highlight('body', 'Loose');
    await act();
    assert.equal(await body(page), text.replace('Loose', wrapped), name);
    await page.evaluate(() => document.querySelector('#pane-body .CodeMirror').CodeMirror.undo());
    assert.equal(await body(page), text);
  }
  const text = await body(page);
  await highlight('raw', 'Loose');
  await click(page, '#btn-bold');
  assert.equal(await lastSaid(page), 'info: Select some text, or click an element on the canvas');
  await highlight('body', '');
  await click(page, '#btn-italic');
  assert.equal(await body(page), text);
  assert.deepEqual((await said(page)).slice(-2), ['info: Select some text, or click an element on the canvas',
    'info: Select some text, or click an element on the canvas']);
  assert.deepEqual(pageErrors, []);
  await page.close();
});

test('the clipboard without a selection, and pictures pasted or placed', LIMIT, async () => {
  const { page, pageErrors } = await editorPage();
  await openDeck(page, ['<div class="slide">\n  <h1>Pictures</h1>\n</div>']);
  const start = await body(page);
  await click(page, '#btn-copy');
  await click(page, '#btn-cut');
  await click(page, '#btn-paste');
  await page.waitForFunction(() => __host.said.length >= 3);
  assert.deepEqual(await said(page), ['info: Select an element first', 'info: Select an element first', 'info: Nothing to paste']);
  assert.equal(await body(page), start);

  // Copied from a web page: markup with a remote address and the bytes. The
  // bytes win, at the cursor of the focused pane.
  await click(page, '#view-split');
  await page.evaluate(() => {
    const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
    cm.focus();
    cm.setCursor(cm.posFromIndex(cm.getValue().indexOf('</div>')));
    const dt = new DataTransfer();
    dt.setData('text/html', '<img src="https://elsewhere.example/cat.png">');
    const png = Uint8Array.from(atob('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg=='),
      (c) => c.charCodeAt(0));
    dt.items.add(new File([png], 'cat.png', { type: 'image/png' }));
    const event = new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true });
    document.activeElement.dispatchEvent(event);
    window.__pasteCancelled = event.defaultPrevented;
  });
  await waitSaid(page, 'success: Image pasted');
  const pasted = await body(page);
  assert.ok(await page.evaluate(() => window.__pasteCancelled), 'the ordinary paste is cancelled');
  assert.equal((pasted.match(/<img /g) || []).length, 1);
  assert.match(pasted, /<img src="data:image\/png;base64,iVBORw0KGgo[^"]*" alt="" style="max-width: 60%; max-height: 50vh; object-fit: contain;">/);
  assert.ok(!pasted.includes('elsewhere.example'));

  // The screenshot picker's way in, with nothing focused: into the slide.
  await page.evaluate(() => document.activeElement.blur());
  await page.evaluate(() => window.DeckInsertPicture('./images/screenshot-1.png', 'Screenshot'));
  assert.ok((await body(page)).includes('<img src="./images/screenshot-1.png" alt="Screenshot" ' +
    'style="max-width: 60%; max-height: 50vh; object-fit: contain;"></div>'));

  // Insert > Image: a cancelled dialog does nothing; a refusal says why.
  const before = await body(page);
  await click(page, '#btn-insert-image');
  await page.evaluate(() => __host.fail('import_image', new Error('Image too large: 6000000 bytes (max 5242880 bytes / 5 MB)')));
  await click(page, '#btn-insert-image');
  await waitSaid(page, 'error: Failed to import image: Image too large: 6000000 bytes (max 5242880 bytes / 5 MB)');
  assert.equal(await body(page), before);
  assert.deepEqual(pageErrors, []);
  await page.close();
});

// A slide whose title and text have a place in every content layout and
// whose quote has none.
function quoted(n) {
  return { title: 'Plan ' + n, html: slideHtml('<div class="slide">\n  <h1 data-od-role="title">Plan ' + n + '</h1>\n' +
    '  <p data-od-role="body">Typed ' + n + '</p>\n  <blockquote data-od-role="quote" data-od-anim="fade">Kept ' + n +
    '</blockquote>\n</div>', 'Plan ' + n) };
}

test('Layout puts picked slides in a layout and Reset puts them back, keeping what was typed', LIMIT, async () => {
  const { page, pageErrors } = await editorPage();
  await openDeck(page, [quoted(1), quoted(2), quoted(3), quoted(4), quoted(5)]);
  const untouched = [await stored(page, 0), await stored(page, 4)];
  const pick = (i) => page.evaluate((k) => document.querySelector('.slide-item[data-index="' + k + '"]')
    .dispatchEvent(new MouseEvent('click', { bubbles: true, ctrlKey: true })), i);
  await page.evaluate(() => document.querySelector('.slide-item[data-index="1"]').click());
  await page.waitForFunction(() => document.getElementById('status-slide').textContent === 'Slide 2 / 5');
  await pick(2);
  await pick(3);

  // Reset before any layout: nothing is written.
  await click(page, '#btn-reset-slide');
  await waitSaid(page, 'info: None of those slides has a layout yet. Choose one with Layout first.');
  assert.deepEqual(await saves(page), []);

  await click(page, '#btn-layout');
  assert.equal(await page.evaluate(() => document.getElementById('layout-note').textContent),
    'The 3 slides\' content moves into the matching placeholders. Nothing is deleted.');
  await page.waitForFunction(() => document.querySelectorAll('#layout-template-grid .template-card').length > 30);
  await page.evaluate(() => [...document.querySelectorAll('#layout-template-grid .template-card')]
    .find((c) => c.querySelector('.template-card-name').textContent === 'Two column').click());
  await waitSaid(page, 'success: Two column layout applied to 3 slides. 3 objects with no place in the layout stayed at the end');
  assert.ok(await page.evaluate(() => document.getElementById('layout-modal').classList.contains('hidden')));
  assert.deepEqual(await saves(page), [1, 2, 3]);
  for (const i of [1, 2, 3]) {
    const html = await stored(page, i);
    assert.match(html, /<div class="slide columns" data-od-layout="Two column">/);
    assert.match(html, new RegExp('<h2 data-od-role="title">Plan ' + (i + 1) + '</h2>'));
    assert.match(html, new RegExp('<p data-od-role="body">Typed ' + (i + 1) + '</p>'));
    assert.match(html, new RegExp('<blockquote data-od-role="quote" data-od-anim="fade">Kept ' + (i + 1) + '</blockquote>\\s*</div>'));
    assert.ok(html.includes('/* Rules this slide had of its own */\nh1 { font-size: 6vmin; }'), 'the slide\'s own rule follows the layout\'s');
  }
  assert.deepEqual([await stored(page, 0), await stored(page, 4)], untouched);

  // The open slide shows what was written; a word typed into it survives a
  // Reset, which puts the layout's placeholders back.
  assert.match(await body(page), /data-od-layout="Two column"/);
  await page.evaluate(() => {
    const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
    cm.setValue(cm.getValue().replace('Typed 2', 'Typed again'));
  });
  await page.evaluate(() => document.querySelector('.slide-item[data-index="1"]').click());
  await click(page, '#btn-reset-slide');
  await waitSaid(page, 'success: Reset 1 slide. 1 object with no place in the layout stayed at the end');
  const reset = await stored(page, 1);
  assert.match(reset, /<p data-od-role="body">Typed again<\/p>/);
  assert.equal(reset.split('Kept 2').length, 2, 'the kept object stays once');

  // A slide with no layout: said, and left as it was.
  await page.evaluate(() => document.querySelector('.slide-item[data-index="4"]').click());
  await page.waitForFunction(() => document.getElementById('status-slide').textContent === 'Slide 5 / 5');
  const count = (await saves(page)).length;
  await click(page, '#btn-reset-slide');
  await waitSaid(page, 'info: This slide has no layout yet. Choose one with Layout first.');
  assert.equal((await saves(page)).length, count);
  assert.equal(await stored(page, 4), untouched[1]);
  assert.deepEqual(pageErrors, []);
  await page.close();
});

test('Find lists what it finds, and Replace writes only what the person agreed to, after reading the deck again', LIMIT, async () => {
  const { page, pageErrors } = await editorPage();
  const many = (n) => '<div class="slide">\n  <p>' + 'cat '.repeat(n).trim() + '</p>\n</div>';
  await openDeck(page, Array.from({ length: 30 }, () => many(20)));
  const find = (query) => page.evaluate((q) => {
    const box = document.getElementById('find-query');
    box.value = q;
    box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
  }, query);
  const status = (words) => page.waitForFunction((w) => document.getElementById('find-status').textContent === w, words);
  const rows = () => page.evaluate(() => document.querySelectorAll('#find-results .find-row').length);

  await click(page, '#home-find');
  assert.ok(await page.evaluate(() => !document.getElementById('find-modal').classList.contains('hidden') &&
    document.activeElement.id === 'find-query'));
  await find('cat');
  await status('600 matches, the first 500 are listed');
  assert.equal(await rows(), 500);
  assert.equal(await page.evaluate(() => document.getElementById('find-replace-all').disabled), false);
  await find('dog');
  await status('No matches.');
  assert.equal(await page.evaluate(() => document.getElementById('find-replace-all').disabled), true);
  await page.evaluate(() => document.getElementById('find-done').click());

  // Exactly 500 in 25 slides; the rows are text, whatever the slide holds.
  const { page: p2 } = await editorPage();
  await openDeck(p2, Array.from({ length: 25 }, () => many(20)).concat(['<div class="slide">\n  <p>&lt;b&gt; dog</p>\n</div>']));
  await p2.evaluate(() => document.getElementById('home-find').click());
  await p2.evaluate(() => {
    const box = document.getElementById('find-query');
    box.value = 'cat';
    box.dispatchEvent(new Event('input'));
  });
  await p2.waitForFunction(() => document.getElementById('find-status').textContent === '500 matches in 25 slides');
  assert.equal(await p2.evaluate(() => document.querySelectorAll('#find-results .find-row').length), 500);
  await p2.evaluate(() => {
    const box = document.getElementById('find-query');
    box.value = 'dog';
    box.dispatchEvent(new Event('input'));
  });
  await p2.waitForFunction(() => document.getElementById('find-status').textContent === '1 match in 1 slide');
  assert.deepEqual(await p2.evaluate(() => {
    const row = document.querySelector('#find-results .find-row');
    return [row.querySelector('.find-row-where').textContent, row.querySelector('.find-row-text').innerHTML];
  }), ['Slide 26 · Text', '&lt;b&gt; <mark>dog</mark>']);
  await p2.close();
  await page.close();

  const { page: p3 } = await editorPage();
  await openDeck(p3, ['<div class="slide">\n  <p>red fox, red hen</p>\n</div>', '<div class="slide">\n  <p>a red sky</p>\n</div>',
    '<div class="slide">\n  <p>blue</p>\n</div>']);
  const before = [await stored(p3, 0), await stored(p3, 1), await stored(p3, 2)];
  await p3.evaluate(() => {
    document.getElementById('home-replace').click();
    document.getElementById('find-replacement').value = 'green';
    const box = document.getElementById('find-query');
    box.value = 'red';
    box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
  });
  await p3.waitForFunction(() => document.getElementById('find-status').textContent === '3 matches in 2 slides');

  // The slide changes elsewhere after the list was drawn: the row's match
  // is no longer where it was, so nothing is written.
  await p3.evaluate(() => __host.real.invoke('save_slide', { index: 1, title: 'Slide 2',
    html: '<!DOCTYPE html>\n<html>\n<head>\n<title>Slide</title>\n</head>\n<body>\n<div class="slide">\n  <p>a red dawn</p>\n</div>\n</body>\n</html>\n' }));
  const changed = await stored(p3, 1);
  await p3.evaluate(() => document.querySelectorAll('#find-results .find-row-replace')[2].click());
  await waitSaid(p3, 'info: That slide has changed, so the list was updated');
  assert.deepEqual(await saves(p3), []);
  await p3.waitForFunction(() => document.querySelectorAll('#find-results .find-row').length === 3 &&
    document.querySelectorAll('#find-results .find-row-text')[2].textContent.includes('dawn'));

  await p3.evaluate(() => document.getElementById('find-replace-all').click());
  await p3.waitForFunction(() => !document.getElementById('confirm-modal').classList.contains('hidden'));
  assert.deepEqual(await p3.evaluate(() => [document.getElementById('confirm-title').textContent,
    document.getElementById('confirm-message').textContent, document.getElementById('confirm-ok').textContent]),
  ['Replace 3 matches in 2 slides?', 'Undo cannot bring them back.', 'Replace']);
  await p3.evaluate(() => document.getElementById('confirm-cancel').click());
  assert.deepEqual(await saves(p3), []);
  assert.deepEqual([await stored(p3, 0), await stored(p3, 1), await stored(p3, 2)], [before[0], changed, before[2]]);

  await p3.evaluate(() => document.getElementById('find-replace-all').click());
  await p3.waitForFunction(() => !document.getElementById('confirm-modal').classList.contains('hidden'));
  await p3.evaluate(() => document.getElementById('confirm-ok').click());
  await waitSaid(p3, 'success: Replaced 3 matches in 2 slides');
  await p3.waitForFunction(() => document.getElementById('find-status').textContent === 'Replaced 3 in 2 slides. No matches.');
  assert.deepEqual(await saves(p3), [0, 1]);
  assert.equal(await stored(p3, 0), before[0].replace('red fox, red hen', 'green fox, green hen'));
  assert.equal(await stored(p3, 1), changed.replace('a red dawn', 'a green dawn'));
  assert.equal(await stored(p3, 2), before[2]);
  assert.deepEqual(pageErrors, []);
  await p3.close();
});

test('every live control of Home, Insert and the File page does what it says', LIMIT, async () => {
  const { page, pageErrors } = await editorPage();
  await openDeck(page, ['<div class="slide">\n  <h1>Controls</h1>\n</div>', '<div class="slide">\n  <h1>Two</h1>\n</div>']);
  const CASES = [
    // [control, what it gives: a dialog, a notice, words in the Body pane, a host command or a menu]
    ['btn-paste', 'toast', 'info: Nothing to paste'],
    ['btn-cut', 'toast', 'info: Select an element first'],
    ['btn-copy', 'toast', 'info: Select an element first'],
    ['btn-format-painter', 'toast', 'info: Select an object to copy its format from'],
    ['btn-bold', 'toast', 'info: Select some text, or click an element on the canvas'],
    ['btn-italic', 'toast', 'info: Select some text, or click an element on the canvas'],
    ['btn-underline', 'toast', 'info: Select some text, or click an element on the canvas'],
    ['font-size', 'toast', 'info: Select some text, or click an element on the canvas'],
    ['text-color', 'toast', 'info: Select some text, or click an element on the canvas'],
    ['btn-strike', 'toast', 'info: Select some text, or click an element on the canvas'],
    ['font-grow', 'toast', 'info: Click the text on the slide first'],
    ['font-shrink', 'toast', 'info: Click the text on the slide first'],
    ['text-highlight', 'toast', 'info: Select some text, or click an element on the canvas'],
    ['btn-clear-format', 'toast', 'info: Select an element to clear'],
    ['list-toggle', 'toast', 'info: Select a list, or an item inside one'],
    ['indent-less', 'toast', 'info: Select an element to indent'],
    ['indent-more', 'toast', 'info: Select an element to indent'],
    ['para-left', 'toast', 'info: Select an element first'],
    ['para-center', 'toast', 'info: Select an element first'],
    ['para-right', 'toast', 'info: Select an element first'],
    ['para-justify', 'toast', 'info: Select an element first'],
    ['home-shape-fill', 'toast', 'info: Select an element first'],
    ['home-shape-stroke', 'toast', 'info: Select an element first'],
    ['home-btn-arrange', 'gallery', 'home-arrange-gallery'],
    ['tile-arrange-front', 'toast', 'info: Select an element first'],
    ['tile-arrange-left', 'toast', 'info: Select an object on the slide first'],
    ['home-btn-shapes', 'gallery', 'home-shapes-gallery'],
    ['tile-home-Rectangle', 'body', '<svg data-od-role="shape" data-od-shape="rect"'],
    ['home-find', 'dialog', 'find-modal'],
    ['home-replace', 'dialog', 'find-modal'],
    ['btn-undo', 'undo', ''],
    ['btn-reset-slide', 'toast', 'info: This slide has no layout yet. Choose one with Layout first.'],
    ['btn-new-slide', 'call', 'add_slide'],
    ['btn-new-slide-more', 'dialog', 'new-slide-modal'],
    ['btn-layout', 'dialog', 'layout-modal'],
    ['btn-section', 'menu', 'Section'],
    ['btn-duplicate', 'call', 'duplicate_slide'],
    ['btn-delete-slide', 'dialog', 'confirm-modal'],
    ['btn-save-template', 'dialog', 'prompt-modal'],
    ['btn-insert-image', 'call', 'import_image'],
    ['btn-insert-screenshot', 'call', 'screenshot_sources'],
    ['btn-insert-diagram', 'dialog', 'diagram-modal'],
    ['btn-insert-equation', 'dialog', 'equation-modal'],
    ['btn-insert-table', 'gallery', 'table-picker'],
    ['btn-shapes', 'gallery', 'shapes-gallery'],
    ['tile-Line', 'body', '<svg data-od-role="shape" data-od-shape="line"'],
    ['btn-elements', 'gallery', 'elements-gallery'],
    ['tile-Quote', 'body', '<blockquote data-od-role="quote">A line worth quoting.</blockquote>'],
    ['strip-Heading', 'body', '<h2 data-od-role="title">Heading</h2>'],
    ['btn-insert-textbox', 'body', '<p data-od-role="body">Your text here</p>'],
    ['btn-insert-list', 'body', '<li>Item one</li>'],
    ['btn-insert-link', 'body', '<a href="#" style="color: var(--od-accent);">Link text</a>'],
    ['btn-insert-icon', 'dialog', 'icon-modal'],
    ['btn-file-new', 'dialog', 'new-presentation-modal'],
    ['btn-file-open-odsl', 'call', 'open_presentation_dialog'],
    ['btn-file-open-folder', 'call', 'open_folder_dialog'],
    ['btn-file-save-odsl', 'call', 'save_as_odsl'],
    ['btn-file-save', 'call', 'save_presentation'],
  ];
  for (const [id, kind, what] of CASES) {
    // The File page's commands ask first about unsaved edits; here the
    // slide is saved, so each does its own work.
    if (id.startsWith('btn-file-')) await page.evaluate(() => Editor.saveCurrentSlide());
    const before = await page.evaluate(() => ({
      said: __host.said.length, calls: __host.calls.length, menus: __menus.length,
      body: document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue(),
    }));
    if (kind === 'undo') {
      await page.evaluate(() => {
        const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
        cm.replaceRange('<p>typed</p>', { line: cm.lineCount(), ch: 0 });
      });
    }
    await page.evaluate((i) => {
      const control = document.getElementById(i);
      if (control.matches('select, input')) {
        control.value = control.matches('select') ? '3vmin' : '#336699';
        control.dispatchEvent(new Event('change'));
      } else control.click();
    }, id);
    const check = {
      toast: () => page.waitForFunction(([n, w]) => __host.said.slice(n).includes(w), [before.said, what]),
      dialog: () => page.waitForFunction((m) => !document.getElementById(m).classList.contains('hidden'), what),
      gallery: () => page.waitForFunction((m) => !document.getElementById(m).classList.contains('hidden'), what),
      body: () => page.waitForFunction(([w, b]) => {
        const text = document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue();
        return text !== b && text.includes(w);
      }, [what, before.body]),
      undo: () => page.waitForFunction((b) => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue() === b, before.body),
      call: () => page.waitForFunction(([n, c]) => __host.calls.slice(n).some((x) => x.cmd === c), [before.calls, what]),
      menu: () => page.waitForFunction(([n, l]) => __menus.length > n && __menus[__menus.length - 1].options.label === l, [before.menus, what]),
    }[kind];
    await check().catch(async () => {
      throw new Error(id + ' did not give its ' + kind + ' ' + what + '; said ' + JSON.stringify((await said(page)).slice(before.said)));
    });
    // Put away whatever it opened before the next control.
    await page.evaluate(() => {
      for (const m of document.querySelectorAll('.modal:not(.hidden)')) {
        const cancel = m.querySelector('#confirm-cancel, #prompt-cancel, .modal-close');
        if (cancel) cancel.click();
        else m.classList.add('hidden');
      }
      if (window.Backstage.isOpen()) window.Backstage.dismiss();
    });
  }
  assert.deepEqual(pageErrors, []);
  await page.close();
});

test('the element pane, the dock tabs and the icon dialog', LIMIT, async () => {
  const { page, pageErrors } = await editorPage();
  await openDeck(page, ['<div class="slide">\n  <h1>Icons</h1>\n</div>']);
  const pane = (q) => page.evaluate((query) => {
    const box = document.getElementById('element-search');
    box.value = query;
    box.dispatchEvent(new Event('input'));
    return [...document.querySelectorAll('#element-list > *')].map((e) => (e.classList.contains('element-group') ? '#' : '') + e.textContent);
  }, q);
  assert.deepEqual(await pane('list'), ['#Text', '•Bulleted list', '1.Numbered list']);
  assert.deepEqual(await pane('media'), ['#Media', '▣Image', '⬚Image frame', '▶Video']);
  assert.deepEqual(await pane('nothing like it'), []);
  await pane('');
  await page.evaluate(() => document.querySelector('.dock-tab[data-dock="elements"]').click());
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('.dock-pane.active, .dock-tab.active')]
    .map((e) => e.id || e.dataset.dock)), ['elements', 'dock-elements']);
  await page.evaluate(() => [...document.querySelectorAll('.element-item')].find((b) => b.title === 'Callout').click());
  await waitSaid(page, 'success: Callout inserted');
  assert.ok((await body(page)).includes('<p>Something worth calling out.</p>'));

  await click(page, '#btn-insert-icon');
  await page.waitForFunction(() => document.querySelectorAll('#icon-grid .icon-tile').length > 0);
  const sets = await page.evaluate(() => [...document.querySelectorAll('#icon-sets .template-cat')].map((b) => b.textContent));
  const counts = await page.evaluate(() => IconLib.counts());
  assert.deepEqual(sets, ['Bootstrap (' + counts.bootstrap + ')', 'Material (' + counts.material + ')']);
  assert.ok(counts.bootstrap > 1000 && counts.material > 1000, 'both sets come from the data');
  const search = (q) => page.evaluate((query) => {
    const box = document.getElementById('icon-search');
    box.value = query;
    box.dispatchEvent(new Event('input'));
    return [document.querySelectorAll('#icon-grid .icon-tile').length, document.getElementById('icon-note').textContent];
  }, q);
  await page.evaluate(() => document.querySelectorAll('#icon-sets .template-cat')[1].click());
  assert.deepEqual(await search(''), [240, 'Showing 240 of ' + counts.material + ' matches. Refine the search to see more.']);
  const one = await page.evaluate(() => IconLib.search('material', '').find((n) => IconLib.search('material', n).length === 1));
  assert.deepEqual(await search(one), [1, '1 icon.']);
  assert.deepEqual(await search('arrow up'), [0, '0 icons.']);
  await page.evaluate(() => document.getElementById('icon-close').click());
  await click(page, '#btn-insert-icon');
  await page.waitForFunction(() => document.getElementById('icon-note').textContent === '0 icons.');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('icon-search').value,
    document.querySelector('#icon-sets .template-cat.active').textContent.split(' ')[0]]), ['arrow up', 'Material']);
  await search(one);
  await page.evaluate(() => document.querySelector('#icon-grid .icon-tile').click());
  await waitSaid(page, 'success: ' + one + ' inserted');
  assert.ok(await page.evaluate(() => document.getElementById('icon-modal').classList.contains('hidden')));
  assert.ok((await body(page)).includes('<svg data-od-role="icon" data-od-icon="material:' + one + '"'));
  assert.deepEqual(pageErrors, []);
  await page.close();
});

test('new decks and slides from the template picker, and a slide saved as a template', LIMIT, async () => {
  const { page, pageErrors } = await editorPage();
  await openDeck(page, ['<div class="slide">\n  <h1>Mine</h1>\n</div>']);
  const cards = (grid) => page.waitForFunction((g) => document.querySelectorAll('#' + g + ' .template-card').length > 30, grid);
  const pickCard = (grid, name) => page.evaluate(([g, n]) => [...document.querySelectorAll('#' + g + ' .template-card')]
    .find((c) => c.querySelector('.template-card-name').textContent === n).click(), [grid, name]);

  // Twice opened, twice fresh; the search narrows and says when nothing is left.
  for (let round = 0; round < 2; round += 1) {
    await click(page, '#btn-file-new');
    await cards('template-grid');
    assert.deepEqual(await page.evaluate(() => [document.getElementById('new-pres-title').value, document.getElementById('new-pres-author').value,
      document.querySelector('#template-grid .template-card.selected .template-card-name').textContent]), ['New Presentation', '', 'Blank']);
    await page.evaluate(() => {
      document.getElementById('new-pres-title').value = 'Changed';
      document.getElementById('new-pres-author').value = 'Ann';
    });
    await page.evaluate(() => document.getElementById('new-pres-cancel').click());
  }
  await click(page, '#btn-file-new');
  await cards('template-grid');
  const shown = (q) => page.evaluate((query) => {
    const box = document.querySelector('#template-grid .template-search');
    box.value = query;
    box.dispatchEvent(new Event('input'));
    return [document.querySelectorAll('#template-grid .template-card').length,
      !document.querySelector('#template-grid .template-empty').classList.contains('hidden')];
  }, q);
  assert.deepEqual(await shown('no such template'), [0, true]);
  const data = await page.evaluate(() => SLIDE_TEMPLATES.filter((t) => t.category === 'Data').length);
  assert.ok((await shown('data'))[0] >= data);
  await shown('');
  assert.equal(await page.evaluate(() => document.querySelector('#template-grid iframe').getAttribute('sandbox')), 'allow-scripts');
  await pickCard('template-grid', 'Agenda');
  await page.evaluate(() => {
    document.getElementById('new-pres-title').value = '';
    document.getElementById('new-pres-create').click();
  });
  await waitSaid(page, 'success: Presentation created');
  const made = await page.evaluate(() => ({
    meta: __host.named('update_manifest_metadata').map((c) => c.args),
    saved: __host.named('save_slide').map((c) => [c.args.index, c.args.title, c.args.transition]),
  }));
  assert.deepEqual(made, { meta: [{ title: 'New Presentation', authorName: 'Unknown' }], saved: [[0, 'Agenda', 'fade']] });
  assert.match(await stored(page, 0), /Agenda/);

  // Add Slide: the trigger's tooltip is put away while the dialog is up.
  await click(page, '#btn-new-slide-more');
  await cards('slide-template-grid');
  assert.equal(await page.evaluate(() => document.getElementById('btn-new-slide-more').hasAttribute('title')), false);
  await pickCard('slide-template-grid', 'Quote');
  await waitSaid(page, 'success: Slide added');
  assert.equal(await page.evaluate(() => document.getElementById('btn-new-slide-more').title), 'New slide: choose a layout');
  assert.match(await stored(page, 1), /data-od-layout="Quote"/);

  // Saved as a template: the next picker has it under My templates.
  await click(page, '#btn-save-template');
  await page.evaluate(() => {
    document.getElementById('prompt-input').value = 'My quote';
    document.getElementById('prompt-ok').click();
  });
  await waitSaid(page, 'success: Saved as template');
  await click(page, '#btn-new-slide-more');
  await cards('slide-template-grid');
  await page.waitForFunction(() => [...document.querySelectorAll('#slide-template-grid .template-cat')].some((b) => b.textContent === 'My templates'));
  assert.equal(await page.evaluate(() => [...document.querySelectorAll('#slide-template-grid .template-card')]
    .find((c) => c.querySelector('.template-card-name').textContent === 'My quote').title), 'Saved template');
  assert.deepEqual(pageErrors, []);
  await page.close();
});

// On the canvas with real pointer input: the frame's objects are found by
// their boxes, as a person finds them.
const CANVAS_STYLE = 'body { margin: 0; }\n.slide { position: relative; width: 100vw; height: 100vh; box-sizing: border-box; padding: 3vmin; ' +
  'font: 4vmin sans-serif; }\nh1 { margin: 0 0 2vmin; font-size: 7vmin; }\n.box { width: 30vmin; margin: 0 0 2vmin; }\n' +
  'img { width: 8vmin; height: 8vmin; display: block; }\ntd { padding: 1vmin 3vmin; border: 1px solid #999; }';
const CANVAS_BODY = '<div class="slide">\n  <h1 data-od-role="title">Plans for <em>spring</em></h1>\n' +
  '  <svg data-od-role="shape" data-od-shape="rect" viewBox="0 0 100 100" preserveAspectRatio="none" ' +
  'style="width:20vmin;height:8vmin;display:block" fill="#336699" stroke="#112233" stroke-width="2"><rect x="1" y="1" width="98" height="98"/></svg>\n' +
  '  <p class="box a">Alpha</p>\n  <p class="box b" style="border: 2px solid red">Beta</p>\n  <p class="box c">Gamma</p>\n' +
  '  <img src="data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg==" alt="">\n' +
  '  <table><tr><td>cell</td></tr></table>\n</div>';

async function canvasPage() {
  const opened = await editorPage();
  const { page } = opened;
  await page.setViewportSize({ width: 1400, height: 900 });
  await page.evaluate(async (html) => {
    const frame = document.getElementById('visual-preview');
    window.__loads = 0;
    window.__loaded = null;
    frame.addEventListener('load', () => {
      window.__loads += 1;
      window.__loaded = frame.srcdoc;
    });
    window.__reports = [];
    Editor.onCanvasSelect((d) => window.__reports.push(d ? { tag: d.tag, path: d.path } : null));
    document.getElementById('editor').classList.remove('hidden');
    await Editor.openEditor(__host.real.seed({ title: 'Canvas', slides: [{ title: 'One', html }] }));
  }, '<!DOCTYPE html>\n<html>\n<head>\n<style>\n' + CANVAS_STYLE + '\n</style>\n</head>\n<body>\n' + CANVAS_BODY + '\n</body>\n</html>\n');
  await page.waitForFunction(() => window.__loads > 0);
  return opened;
}

const settled = canvasSettled;

async function pickOn(page, selector, tag) {
  await settled(page);
  const from = await page.evaluate(() => window.__reports.length);
  const b = await page.frameLocator('#visual-preview').locator(selector).first().boundingBox();
  await page.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
  await page.waitForFunction(([n, t]) => window.__reports.slice(n).some((r) => (t === null ? r === null : r && r.tag === t)), [from, tag]);
}

// Clicks the slide's empty lower right corner, off every object.
async function pickBackground(page) {
  const from = await page.evaluate(() => window.__reports.length);
  const b = await page.locator('#visual-preview').boundingBox();
  await page.mouse.click(b.x + b.width - 12, b.y + b.height - 12);
  await page.waitForFunction((n) => window.__reports.length > n && !['td', 'table', 'tr', 'tbody', 'img', 'svg']
    .includes((window.__reports[window.__reports.length - 1] || {}).tag), from);
}

// The parsed Body pane's element for a selector: its style attribute.
const styleOf = (page, selector) => page.evaluate((s) => {
  const doc = new DOMParser().parseFromString('<body>' + document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue() + '</body>',
    'text/html');
  const node = doc.querySelector(s);
  return node ? node.getAttribute('style') : undefined;
}, selector);

test('the contextual tabs follow the selection, and new elements go beside a selected word', LIMIT, async () => {
  const { page, pageErrors } = await canvasPage();
  const tabs = () => page.evaluate(() => ({
    shown: [...document.querySelectorAll('.ribbon-tab.contextual:not(.hidden)')].map((t) => t.dataset.tab),
    active: document.querySelector('.ribbon-tab.active').dataset.tab,
  }));
  const CASES = [['td', 'td', 'ctx-table'], ['img', 'img', 'ctx-image'], ['svg', 'svg', 'ctx-shape'], ['p.a', 'p', null]];
  for (const [selector, tag, tab] of CASES) {
    await pickOn(page, selector, tag);
    assert.deepEqual((await tabs()).shown, tab ? [tab] : [], selector);
  }
  await pickOn(page, 'td', 'td');
  await page.evaluate(() => document.querySelector('.ribbon-tab[data-tab="ctx-table"]').click());
  assert.equal((await tabs()).active, 'ctx-table');
  await pickBackground(page);
  assert.deepEqual(await tabs(), { shown: [], active: 'home' });

  // A word of the heading: the text box goes after the heading, not in it.
  await pickOn(page, 'h1', 'h1');
  await pickOn(page, 'h1 em', 'em');
  const [before] = await outside(page, 'h1');
  await click(page, '#btn-insert-textbox');
  const text = await body(page);
  assert.ok(text.includes('<h1 data-od-role="title">Plans for <em>spring</em></h1><p data-od-role="body">Your text here</p>'), text);
  assert.ok(text.startsWith(before));
  assert.deepEqual(pageErrors, []);
  await page.close();
});

test('the painter copies a look once, or until Escape, and writes only on what it paints', LIMIT, async () => {
  const { page, pageErrors } = await canvasPage();
  const undo = () => page.evaluate(() => document.querySelector('#pane-body .CodeMirror').CodeMirror.historySize().undo);
  const pressed = () => page.evaluate(() => document.getElementById('btn-format-painter').getAttribute('aria-pressed'));

  // Once: the shape's fill becomes the text box's background, and the next
  // click only selects.
  await pickOn(page, 'svg', 'svg');
  await click(page, '#btn-format-painter');
  await waitSaid(page, 'info: Format copied. Click an object to paint it');
  assert.equal(await pressed(), 'true');
  const start = await body(page);
  await pickOn(page, 'p.a', 'p');
  await page.waitForFunction(() => /class="box a" style="background-color:/.test(document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue()));
  assert.equal(await styleOf(page, 'p.a'), 'background-color: rgb(51, 102, 153);');
  assert.equal(await pressed(), 'false');
  const once = await body(page);
  assert.equal(once.replace(' style="background-color: rgb(51, 102, 153);"', ''), start, 'only the painted element changed');
  await pickOn(page, 'p.c', 'p');
  assert.equal(await styleOf(page, 'p.c'), null);

  // Until Escape: three objects painted, each once, across the reloads; the
  // box's own border goes, since the source has none.
  await pickOn(page, 'p.a', 'p');
  await page.evaluate(() => document.getElementById('btn-format-painter').dispatchEvent(new MouseEvent('dblclick', { bubbles: true })));
  await waitSaid(page, 'info: Format copied. Click objects to paint them, Escape to stop');
  const depth = await undo();
  for (const target of ['p.b', 'p.c', 'h1']) {
    await pickOn(page, target, target.split('.')[0]);
    await page.waitForFunction(([s, d]) => {
      const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
      const doc = new DOMParser().parseFromString('<body>' + cm.getValue() + '</body>', 'text/html');
      return cm.historySize().undo >= d && /background-color/.test(doc.querySelector(s).getAttribute('style') || '');
    }, [target, depth + 1]);
  }
  // Every paint was one write: after the reloads nothing was painted twice.
  await page.waitForFunction(() => window.__loads >= 4);
  assert.equal(await undo(), depth + 3);
  assert.equal(await styleOf(page, 'p.b'), 'background-color: rgb(51, 102, 153);');
  assert.equal(await pressed(), 'true');

  // Escape puts the painter away first, then closes the dialog over it.
  await click(page, '#home-find');
  await page.keyboard.press('Escape');
  assert.equal(await pressed(), 'false');
  assert.ok(await page.evaluate(() => !document.getElementById('find-modal').classList.contains('hidden')));
  await page.keyboard.press('Escape');
  assert.ok(await page.evaluate(() => document.getElementById('find-modal').classList.contains('hidden')));
  assert.deepEqual(pageErrors, []);
  await page.close();
});

test('objects copied and pasted come in slide order, a pasted group starts its own', LIMIT, async () => {
  const { page, pageErrors } = await canvasPage();
  await page.evaluate(() => {
    const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
    cm.setValue(cm.getValue().replace('<p class="box a">', '<p class="box a" data-od-group="g1">').replace('<p class="box b"', '<p data-od-group="g1" class="box b"'));
  });
  await page.waitForFunction(() => window.__loads >= 2);
  await pickOn(page, 'p.c', 'p');
  const from = await page.evaluate(() => window.__reports.length);
  const b = await page.frameLocator('#visual-preview').locator('svg').boundingBox();
  await page.keyboard.down('Shift');
  await page.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
  await page.keyboard.up('Shift');
  await page.waitForFunction((n) => window.__reports.length > n, from);
  await click(page, '#btn-copy');
  await waitSaid(page, 'success: Element copied');
  await click(page, '#btn-paste');
  await waitSaid(page, 'success: Element pasted');
  const text = await body(page);
  const svgAt = text.lastIndexOf('<svg');
  const gammaAt = text.lastIndexOf('<p class="box c">Gamma</p>');
  assert.ok(text.split('<svg').length === 3 && text.split('Gamma').length === 3, 'both pasted');
  assert.ok(svgAt < gammaAt, 'in slide order');

  await pickOn(page, 'p.a', 'p');
  await click(page, '#btn-copy');
  await click(page, '#btn-paste');
  await page.waitForFunction(() => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue().split('Beta').length === 3);
  // A click on a member takes the group: both come across, as a group of
  // their own.
  const groups = [...(await body(page)).matchAll(/<p (?:class="box \w" )?data-od-group="([^"]+)"[^>]*>(\w+)/g)].map((m) => m[2] + ':' + m[1]);
  assert.deepEqual(groups.sort(), ['Alpha:g1', 'Alpha:g2', 'Beta:g1', 'Beta:g2']);

  // Ctrl+D with an object selected copies the object, not the slide.
  await pickOn(page, 'p.c', 'p');
  await page.evaluate(() => document.querySelector('.slide-item.active').focus());
  await page.keyboard.press('Control+d');
  await waitSaid(page, 'success: Element duplicated');
  assert.equal(await page.evaluate(() => __host.named('duplicate_slide').length), 0);
  assert.deepEqual(pageErrors, []);
  await page.close();
});
