'use strict';
// The View tab, the console, the slide sorter, the slide size group and
// the Header & Footer dialog on the main page in headless Chromium, over
// the browser stand-in deck with the recording gate in front of it: what
// each control sends to the host and in which order, what is refused,
// and how the canvas frame is placed.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');
const { frameCaughtUp } = require('../lib/canvas-frame.js');

const LIMIT = { timeout: 180000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

function rewrite(html) {
  const host = '<script defer src="deckio.js"></script>';
  const editor = '<script defer src="view-tab.js"></script>';
  assert.ok(html.includes(host) && html.includes(editor), 'the page loads deckio and the view tab');
  return html
    .replace(host, host + '\n  <script defer src="/fixtures/editor-host.js"></script>')
    .replace(editor, '<script defer src="/fixtures/editor-standins.js"></script>\n  ' + editor);
}

async function editorPage(init) {
  const opened = await browser.open('/index.html', { rewrite, init });
  await opened.page.setViewportSize({ width: 1400, height: 900 });
  await opened.page.waitForFunction(() => document.readyState === 'complete' && typeof Editor === 'object' &&
    !!window.__backstage && typeof window.__backstage.onOpen === 'function');
  return opened;
}

function slideHtml(body, title, script) {
  return '<!DOCTYPE html>\n<html>\n<head>\n<title>' + (title || 'Slide') + '</title>\n<style>\nh1 { font-size: 6vmin; }\n</style>\n' +
    '</head>\n<body>\n' + body + (script ? '\n<script>' + script + '</script>' : '') + '\n</body>\n</html>\n';
}

async function openDeck(page, slides) {
  await page.evaluate(async (list) => {
    document.getElementById('editor').classList.remove('hidden');
    await Editor.openEditor(__host.real.seed({ title: 'Checks', slides: list }));
  }, slides.map((s, i) => (typeof s === 'string' ? { title: 'Slide ' + (i + 1), html: slideHtml(s) } : s)));
}

// A frame that has just loaded (each move loads the slide again) may not
// take the pointer yet: until it has drawn, Chromium can hand a press over
// it to the page, and the frame sees only the later moves of a drag, or
// none of a click. The pointer goes off the element and onto it until the
// canvas draws the hover box the frame reports.
async function pointAt(page, at, off) {
  const until = Date.now() + 30000;
  for (;;) {
    await page.mouse.move(off.x, off.y);
    await page.mouse.move(at.x, at.y);
    await page.evaluate(() => new Promise((go) => requestAnimationFrame(() => go())));
    if (await page.evaluate(() => document.querySelector('#canvas-overlay .canvas-hover-box').style.display === 'block')) return;
    if (Date.now() > until) throw new Error('the slide\'s frame never took the pointer');
  }
}

const said = (page) => page.evaluate(() => __host.said.slice());
const calls = (page, ...names) => page.evaluate((n) => __host.calls.filter((c) => n.includes(c.cmd)).map((c) => [c.cmd, c.args]), names);
const forget = (page) => page.evaluate(() => { __host.calls.length = 0; __host.said.length = 0; });
const click = (page, selector) => page.evaluate((s) => document.querySelector(s).click(), selector);
const attr = (page, id, name) => page.evaluate(([i, n]) => document.getElementById(i).getAttribute(n), [id, name]);
const hasClass = (page, id, name) => page.evaluate(([i, n]) => document.getElementById(i).classList.contains(n), [id, name]);
async function waitSaid(page, words) {
  try {
    await page.waitForFunction((w) => __host.said.includes(w), words, { timeout: 20000 });
  } catch (err) {
    throw new Error('not said: ' + words + '; said: ' + JSON.stringify(await said(page)));
  }
}
async function change(page, id, value) {
  await page.evaluate(([i, v]) => {
    const box = document.getElementById(i);
    if (box.type === 'checkbox') box.checked = v;
    else box.value = v;
    box.dispatchEvent(new Event('change', { bubbles: true }));
  }, [id, value]);
}
async function typeUnsaved(page) {
  await click(page, '#view-split');
  await page.evaluate(() => {
    const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
    cm.setValue(cm.getValue() + '\n<p>unsaved</p>');
  });
  await click(page, '#view-design');
}
// A zoom that is no step, as a pinch leaves it.
const zoomTo = (page, pct) => page.evaluate((v) => {
  const s = document.getElementById('view-zoom');
  const o = document.createElement('option');
  o.value = String(v);
  s.appendChild(o);
  s.value = String(v);
  s.dispatchEvent(new Event('change'));
}, pct);
const frameSize = (page) => page.evaluate(() => {
  const f = document.getElementById('canvas-frame');
  return [f.clientWidth, f.clientHeight];
});

test('slide size: each change stores the record and reshapes the frame; an unsaved edit that cannot be written stores nothing', LIMIT, async () => {
  const { page, pageErrors } = await editorPage();
  await openDeck(page, ['<h1>One</h1>', '<h1>Two</h1>', '<h1>Three</h1>']);
  assert.equal(await page.evaluate(() => document.getElementById('size-fixed').disabled), false);
  assert.equal(await hasClass(page, 'size-fixed-row', 'hidden'), true);
  assert.equal(await page.evaluate(() => document.getElementById('size-mode-label').textContent), 'Responsive');
  const options = await page.evaluate(() => Array.from(document.getElementById('size-preset').options).map((o) => [o.value, o.textContent, o.title]));
  assert.deepEqual(options.slice(3, 5).concat(options.slice(-1)), [
    ['a4-landscape', 'A4 wide', 'A4 landscape, 1122 × 794'], ['a4-portrait', 'A4 tall', 'A4 portrait, 794 × 1122'], ['custom', 'Custom', 'Custom'],
  ]);
  const before = await page.evaluate(() => __host.real.invoke('get_slide_raw', { index: 1 }));

  await forget(page);
  await change(page, 'size-fixed', true);
  await waitSaid(page, 'success: Fixed at 1920 × 1080');
  assert.deepEqual(await calls(page, 'set_slide_size'), [['set_slide_size', { size: { mode: 'fixed', width: 1920, height: 1080, preset: '16-9', css: '' } }]]);
  assert.equal(await page.evaluate(() => document.getElementById('size-mode-label').textContent), 'Fixed size');
  assert.equal(await hasClass(page, 'size-fixed-row', 'hidden'), false);
  assert.equal(await hasClass(page, 'canvas-stack', 'letterboxed'), true);
  let [w, h] = await frameSize(page);
  assert.ok(Math.abs(w / h - 16 / 9) < 0.01, 'a 16:9 frame, got ' + w + ' × ' + h);
  const after = await page.evaluate(() => __host.real.invoke('get_slide_raw', { index: 1 }));
  assert.equal(after.html, before.html, 'no slide content changed');

  // A preset fills the disabled fields; Custom opens them; typed sizes are normalised.
  await forget(page);
  await change(page, 'size-preset', 'a4-portrait');
  await waitSaid(page, 'success: Fixed at 794 × 1122');
  assert.deepEqual(await page.evaluate(() => ['size-width', 'size-height'].map((id) => [document.getElementById(id).value, document.getElementById(id).disabled])),
    [['794', true], ['1122', true]]);
  [w, h] = await frameSize(page);
  assert.ok(Math.abs(w / h - 794 / 1122) < 0.01, 'an A4 tall frame, got ' + w + ' × ' + h);
  assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('.slide-item-thumbnail')).aspectRatio), '794 / 1122');
  await change(page, 'size-preset', 'custom');
  await waitSaid(page, 'success: Fixed at 794 × 1122');
  assert.equal(await page.evaluate(() => document.getElementById('size-width').disabled), false);
  await forget(page);
  await change(page, 'size-width', '0');
  await waitSaid(page, 'success: Fixed at 1920 × 1122');
  await change(page, 'size-width', '-5');
  await waitSaid(page, 'success: Fixed at 1 × 1122');
  assert.deepEqual((await calls(page, 'set_slide_size')).map(([, a]) => [a.size.width, a.size.preset]), [[1920, 'custom'], [1, 'custom']]);

  // The open slide is saved first; when that fails the stored size comes back.
  await change(page, 'size-preset', '4-3');
  await waitSaid(page, 'success: Fixed at 1024 × 768');
  await typeUnsaved(page);
  await page.waitForFunction(() => Editor.isDirty);
  await page.evaluate(() => __host.fail('save_slide', 'The disk is full'));
  await forget(page);
  await change(page, 'size-preset', 'a4-landscape');
  await waitSaid(page, 'error: Failed to save: The disk is full');
  await page.waitForFunction(() => document.getElementById('size-preset').value === '4-3');
  assert.deepEqual((await calls(page, 'save_slide', 'set_slide_size', 'get_slide_size')).map(([c]) => c), ['save_slide', 'get_slide_size']);
  assert.deepEqual(await page.evaluate(() => __host.real.invoke('get_slide_size')),
    { mode: 'fixed', width: 1024, height: 768, preset: '4-3', css: '' });
  assert.deepEqual(await page.evaluate(() => ['size-width', 'size-height'].map((id) => document.getElementById(id).value)), ['1024', '768']);
  await page.evaluate(() => __host.heal('save_slide'));

  // With the edit saved, off says what it means.
  await forget(page);
  await change(page, 'size-fixed', false);
  await waitSaid(page, 'success: Responsive: slides fill the screen');
  assert.deepEqual((await calls(page, 'save_slide', 'set_slide_size')).map(([c]) => c), ['save_slide', 'set_slide_size']);
  // A responsive deck is still drawn at its page's shape, as it is exported.
  assert.equal(await hasClass(page, 'canvas-stack', 'letterboxed'), true);
  [w, h] = await frameSize(page);
  assert.ok(Math.abs(w / h - 4 / 3) < 0.01, 'a 4:3 frame, got ' + w + ' × ' + h);

  // A fixed deck opened after start-up shows its size.
  await page.evaluate(async () => {
    const info = __host.real.seed({ title: 'Fixed', slides: [{ title: 'A', html: '<!DOCTYPE html><html><head></head><body><h1>A</h1></body></html>' }] });
    await __host.real.invoke('set_slide_size', { size: { mode: 'fixed', width: 1024, height: 768, preset: '4-3', css: '' } });
    await Editor.openEditor(info);
  });
  assert.deepEqual(await page.evaluate(() => [document.getElementById('size-fixed').checked, document.getElementById('size-preset').value,
    document.getElementById('size-mode-label').textContent]), [true, '4-3', 'Fixed size']);
  assert.deepEqual(pageErrors, []);
  await page.close();
});

test('header and footer: the dialog reads the deck, writes the slide switch first and the whole record, and a failed save stores nothing', LIMIT, async () => {
  const { page, pageErrors } = await editorPage();
  await openDeck(page, ['<h1>One</h1>', '<h1>Two</h1>', '<h1>Three</h1>']);
  const modalShown = () => page.evaluate(() => !document.getElementById('fields-modal').classList.contains('hidden'));

  // Slide Number opens with it ticked although the deck has it off; Cancel stores nothing.
  await forget(page);
  await click(page, '#btn-insert-slidenumber');
  await page.waitForFunction(() => document.getElementById('fields-number').checked);
  assert.equal(await modalShown(), true);
  assert.equal(await page.evaluate(() => document.getElementById('fields-hide-here-label').textContent), 'Hide the fields on slide 1');
  await click(page, '#fields-cancel');
  assert.equal(await modalShown(), false);
  assert.deepEqual((await calls(page, 'get_deck_fields', 'get_slide_hide_fields', 'set_deck_fields', 'set_slide_hide_fields')).map(([c]) => c),
    ['get_deck_fields', 'get_slide_hide_fields']);

  // Date with Today: the fixed date is off and the note speaks of the script.
  await click(page, '#btn-insert-date');
  await page.waitForFunction(() => document.getElementById('fields-date').checked);
  assert.deepEqual(await page.evaluate(() => [document.getElementById('fields-date-mode').disabled, document.getElementById('fields-fixed-date').disabled,
    document.getElementById('fields-date-note').textContent]), [false, false, "Written into the slides as text. Leave it empty to use today's date."]);
  await change(page, 'fields-date-mode', 'today');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('fields-fixed-date').disabled, document.getElementById('fields-date-note').textContent]),
    [true, 'The deck carries a few lines of script to read the clock when it opens.']);
  await change(page, 'fields-date', false);
  assert.equal(await page.evaluate(() => document.getElementById('fields-date-mode').disabled), true);
  await click(page, '#fields-close');

  // On slide 3: spaces are no header, the switch for this slide goes first.
  await click(page, '.slide-item[data-index="2"]');
  await page.waitForFunction(() => document.getElementById('status-slide').textContent === 'Slide 3 / 3');
  await click(page, '#btn-header-footer');
  await page.waitForFunction(() => document.getElementById('fields-hide-here-label').textContent === 'Hide the fields on slide 3');
  await page.evaluate(() => {
    document.getElementById('fields-header').value = '   ';
    document.getElementById('fields-footer').value = '  Q3 <b>&</b> ';
    document.getElementById('fields-number').checked = true;
    document.getElementById('fields-hide-here').checked = true;
  });
  await forget(page);
  await click(page, '#fields-apply');
  await waitSaid(page, 'success: Applied to every slide');
  assert.equal(await modalShown(), false);
  assert.deepEqual(await calls(page, 'set_slide_hide_fields', 'set_deck_fields'), [
    ['set_slide_hide_fields', { index: 2, hide: true }],
    ['set_deck_fields', { fields: { header: null, footer: 'Q3 <b>&</b>', show_slide_number: true, show_date: false, date_mode: 'fixed',
      fixed_date: null, skip_first_slide: false, number_only: false } }],
  ]);
  await click(page, '#btn-header-footer');
  await page.waitForFunction(() => document.getElementById('fields-footer').value === 'Q3 <b>&</b>');
  assert.equal(await page.evaluate(() => document.getElementById('fields-hide-here').checked), true);
  // Unchanged switch: only the deck record is written.
  await forget(page);
  await click(page, '#fields-apply');
  await waitSaid(page, 'success: Applied to every slide');
  assert.deepEqual((await calls(page, 'set_slide_hide_fields', 'set_deck_fields')).map(([c]) => c), ['set_deck_fields']);

  // An unsaved edit that cannot be written: nothing stored, the dialog stays.
  await typeUnsaved(page);
  await page.waitForFunction(() => Editor.isDirty);
  await page.evaluate(() => __host.fail('save_slide', 'The disk is full'));
  await click(page, '#btn-header-footer');
  await page.waitForFunction(() => !document.getElementById('fields-modal').classList.contains('hidden'));
  await page.evaluate(() => { document.getElementById('fields-hide-here').checked = false; document.getElementById('fields-footer').value = 'Other'; });
  await forget(page);
  await click(page, '#fields-apply');
  await waitSaid(page, 'error: Failed to save: The disk is full');
  assert.deepEqual((await calls(page, 'set_slide_hide_fields', 'set_deck_fields')), []);
  assert.equal(await modalShown(), true);
  assert.equal((await page.evaluate(() => __host.real.invoke('get_deck_fields'))).footer, 'Q3 <b>&</b>');
  assert.deepEqual(pageErrors, []);
  await page.close();
});

test('zoom: fit letterboxes a responsive deck at its page\'s shape, steps stop at the ends, a pinch moves in small steps, the wheel zooms only the canvas', LIMIT, async () => {
  const { page, pageErrors } = await editorPage();
  await openDeck(page, ['<h1>One</h1>', '<h1>Two</h1>']);
  await page.waitForFunction(() => document.getElementById('canvas-frame').clientWidth > 0);
  const state = () => page.evaluate(() => {
    const s = document.getElementById('view-zoom');
    const scroller = document.getElementById('canvas-scroll');
    return { value: s.value, options: Array.from(s.options).map((o) => o.textContent), pane: scroller.clientWidth,
      paneHeight: scroller.clientHeight, frame: document.getElementById('canvas-frame').clientWidth,
      frameHeight: document.getElementById('canvas-frame').clientHeight,
      letterboxed: document.getElementById('canvas-stack').classList.contains('letterboxed') };
  });
  let s = await state();
  assert.equal(s.letterboxed, true);
  const fit = Math.min((s.pane - 32) / 1920, (s.paneHeight - 32) / 1080);
  assert.deepEqual([s.frame, s.frameHeight], [Math.round(1920 * fit), Math.round(1080 * fit)]);
  assert.equal(s.value, String(Math.round(fit * 100)));
  assert.equal(await attr(page, 'zoom-fit-slide', 'aria-pressed'), 'true');

  await change(page, 'view-zoom', '400');
  await click(page, '#zoom-in');
  s = await state();
  assert.equal(s.value, '400');
  assert.equal(s.frame, 1920 * 4);
  assert.equal(await attr(page, 'zoom-fit-slide', 'aria-pressed'), 'false');
  await page.evaluate(() => { document.getElementById('view-zoom').value = ''; });

  // A pinch from 57 %: 4 px Ctrl wheels over the slide, each a small step.
  const wheel = (dy, n) => page.evaluate(([d, count]) => {
    const scroller = document.getElementById('canvas-scroll');
    const r = scroller.getBoundingClientRect();
    for (let i = 0; i < count; i += 1) {
      scroller.dispatchEvent(new WheelEvent('wheel', { deltaY: d, deltaMode: 0, ctrlKey: true, clientX: r.left + 50, clientY: r.top + 50,
        bubbles: true, cancelable: true }));
    }
  }, [dy, n]);
  await zoomTo(page, 57);
  assert.equal((await state()).value, '57');
  await wheel(-4, 1);
  s = await state();
  assert.equal(s.value, String(Math.round(57 * Math.exp(0.04))));
  assert.ok(s.options.includes(s.value + '%'), 'the current percentage is an entry: ' + s.options.join(' '));
  await wheel(-4, 5);
  s = await state();
  assert.equal(s.value, String(Math.round(57 * Math.exp(0.24))));
  assert.deepEqual(s.options.filter((o) => !['25%', '33%', '50%', '67%', '75%', '100%', '125%', '150%', '200%', '300%', '400%'].includes(o)), [s.value + '%']);
  // The page itself never zooms: the wheel's default is stopped.
  const stopped = await page.evaluate(() => {
    const e = new WheelEvent('wheel', { deltaY: -4, ctrlKey: true, bubbles: true, cancelable: true, clientX: 300, clientY: 300 });
    document.getElementById('canvas-scroll').dispatchEvent(e);
    return e.defaultPrevented;
  });
  assert.equal(stopped, true);
  // A dialog that holds the page stops it; the Selection pane does not.
  const v = (await state()).value;
  await page.evaluate(() => document.getElementById('fields-modal').classList.remove('hidden'));
  await wheel(-40, 1);
  assert.equal((await state()).value, v);
  await page.evaluate(() => { document.getElementById('fields-modal').classList.add('hidden'); document.getElementById('selection-pane').classList.remove('hidden'); });
  await wheel(-40, 1);
  assert.notEqual((await state()).value, v);
  await page.evaluate(() => document.getElementById('selection-pane').classList.add('hidden'));

  // Zoom Out at 26 % goes to 25 %; Fit Width fills the width.
  await zoomTo(page, 26);
  await click(page, '#zoom-out');
  assert.equal((await state()).value, '25');
  await click(page, '#zoom-out');
  assert.equal((await state()).value, '25');
  await click(page, '#zoom-fit-width');
  s = await state();
  assert.equal(await attr(page, 'zoom-fit-width', 'aria-pressed'), 'true');
  assert.equal(s.frame, s.pane - 32);

  // A Ctrl wheel inside the slide reaches the same zoom.
  const from = (await state()).value;
  const frame = await (await page.$('#visual-preview')).contentFrame();
  await frame.waitForFunction(() => document.body && document.body.textContent.includes('One'));
  const box = await (await page.$('#visual-preview')).boundingBox();
  await page.mouse.move(box.x + 40, box.y + 40);
  await page.keyboard.down('Control');
  await page.mouse.wheel(0, -100);
  await page.keyboard.up('Control');
  await page.waitForFunction((f) => document.getElementById('view-zoom').value !== f, from);
  assert.ok(Number((await state()).value) > Number(from));
  assert.deepEqual(pageErrors, []);
  await page.close();
});

test('panels and guides: notes move with their text, the sorter hides the dock, Preview selects nothing, switches are kept as JSON text', LIMIT, async () => {
  const { page, pageErrors } = await editorPage();
  await openDeck(page, ['<h1>One</h1><p class="p">Text</p>', '<h1>Two</h1>']);
  // The defaults: notes under the slide, console off, guides off.
  assert.equal(await page.evaluate(() => document.getElementById('slide-notes').parentElement.id), 'notes-host');
  assert.equal(await hasClass(page, 'view-dock', 'hidden'), false);
  assert.equal(await attr(page, 'panel-notes', 'aria-checked'), 'true');
  await page.evaluate(() => { document.getElementById('slide-notes').value = 'typed just now'; });
  await forget(page);
  await click(page, '#panel-notes');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('slide-notes').parentElement.id, document.getElementById('slide-notes').value,
    document.getElementById('slide-notes-label').hidden]), ['notes-home', 'typed just now', false]);
  assert.equal(await hasClass(page, 'view-dock', 'hidden'), true);
  const written = await calls(page, 'set_setting');
  assert.equal(written.length, 1);
  assert.equal(written[0][1].key, 'viewPrefs');
  assert.equal(typeof written[0][1].value, 'string');
  assert.deepEqual(JSON.parse(written[0][1].value), { sidebar: true, notes: false, thumbnails: true, inspector: true, console: false,
    ruler: false, grid: false, guides: false, snap: false, safe: false });

  // Sorter hides the dock even with notes on; the editor content goes.
  await click(page, '#panel-notes');
  await click(page, '#view-sorter');
  assert.equal(await hasClass(page, 'view-dock', 'hidden'), true);
  assert.equal(await hasClass(page, 'editor-content', 'view-off'), true);
  assert.equal(await attr(page, 'view-sorter', 'aria-pressed'), 'true');
  await click(page, '#view-design');
  assert.equal(await hasClass(page, 'view-dock', 'hidden'), false);

  // Guides, grid, safe area and the side panels.
  for (const [id, cls] of [['guide-grid', 'show-grid'], ['guide-guides', 'show-guides'], ['guide-safe', 'show-safe']]) {
    await change(page, id, true);
    assert.equal(await hasClass(page, 'canvas-stack', cls), true, id);
  }
  await click(page, '#panel-sidebar');
  await click(page, '#panel-inspector');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('slide-panel').classList.contains('view-off'),
    document.getElementById('dock-handle').classList.contains('view-off'), document.querySelector('.properties-panel').classList.contains('view-off')]),
  [true, true, true]);
  await click(page, '#panel-sidebar');
  await click(page, '#panel-inspector');

  // Preview: the selection goes and a click selects nothing.
  const frame = await (await page.$('#visual-preview')).contentFrame();
  await frame.waitForFunction(() => !!document.querySelector('p.p'));
  const p = await (await frame.$('p.p')).boundingBox();
  const corner = await (await page.$('#visual-preview')).boundingBox();
  await pointAt(page, { x: p.x + 5, y: p.y + 5 }, { x: corner.x + 2, y: corner.y + 2 });
  await page.mouse.click(p.x + 5, p.y + 5);
  await page.waitForFunction(() => !!Editor.canvasSelection);
  await click(page, '#view-preview');
  assert.equal(await page.evaluate(() => Editor.canvasSelection), null);
  assert.equal(await attr(page, 'view-preview', 'aria-pressed'), 'true');
  await page.mouse.click(p.x + 5, p.y + 5);
  await page.mouse.click(p.x + 6, p.y + 6);
  assert.equal(await page.evaluate(() => Editor.canvasSelection), null);
  await frameCaughtUp(page, () => click(page, '#view-design'));
  await page.mouse.click(p.x + 5, p.y + 5);
  await page.waitForFunction(() => !!Editor.canvasSelection);

  // Rulers take the interface's colours, and the dark ones after Dark.
  await change(page, 'guide-ruler', true);
  const rulerInk = () => page.evaluate(() => {
    const c = document.getElementById('ruler-h');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    return [d[0], d[1], d[2]];
  });
  await page.waitForFunction(() => document.getElementById('canvas-stack').classList.contains('with-ruler') && document.getElementById('ruler-h').width > 0);
  const light = await rulerInk();
  await click(page, '#theme-dark');
  await page.waitForFunction(() => document.documentElement.getAttribute('data-theme') === 'dark');
  const dark = await rulerInk();
  assert.ok(light[0] > 200 && dark[0] < 100, 'light ' + light + ', dark ' + dark);
  assert.equal(await attr(page, 'theme-dark', 'aria-pressed'), 'true');
  await click(page, '#theme-light');

  // Tablet: the frame sits in a device screen.
  await click(page, '#device-tablet');
  assert.equal(await hasClass(page, 'canvas-screen', 'device'), true);
  assert.equal(await attr(page, 'device-tablet', 'aria-pressed'), 'true');
  const [w, h] = await frameSize(page);
  assert.ok(Math.abs(w / h - 820 / 1180) < 0.01);
  assert.deepEqual(pageErrors, []);
  await page.close();

  // What was remembered comes back; a text that is not JSON leaves the defaults.
  // The setting is written in the stand-in host once every page script has
  // run and before the editor starts: this listener comes before its own.
  const remembered = (text) => 'window.__seedViewPrefs = ' + JSON.stringify(text) + ';';
  for (const [text, ruler, notes] of [[JSON.stringify({ ruler: true, notes: false, grid: 'yes' }), true, false], ['not json', false, true]]) {
    const again = await editorPage([remembered(text), () => {
      document.addEventListener('DOMContentLoaded', () => {
        window.__host.real.invoke('set_setting', { key: 'viewPrefs', value: window.__seedViewPrefs });
      }, { once: true });
    }]);
    await again.page.waitForFunction((r) => document.getElementById('guide-ruler').checked === r &&
      document.getElementById('panel-notes').getAttribute('aria-checked') === String(!r), ruler);
    assert.equal(await again.page.evaluate(() => document.getElementById('guide-grid').checked), false);
    assert.equal(await again.page.evaluate(() => document.getElementById('panel-notes').getAttribute('aria-checked')), String(notes));
    await again.page.close();
  }
});

test('console: lines arrive as text, at most 500 are kept, errors are counted with the pane off, a reload empties it', LIMIT, async () => {
  const { page, pageErrors } = await editorPage();
  const script = 'console.log("<img src=x onerror=window.parent.__bad=1>"); console.warn("careful"); throw new Error("boom");';
  await openDeck(page, [{ title: 'S', html: slideHtml('<h1>One</h1>', 'S', script) }]);
  await page.waitForFunction(() => document.getElementById('console-count').textContent === '1 error');
  await click(page, '#panel-console');
  const rows = await page.evaluate(() => Array.from(document.querySelectorAll('#console-log .console-line')).map((r) => [r.className, r.textContent, r.children.length]));
  assert.deepEqual(rows.slice(0, 2), [['console-line log', '<img src=x onerror=window.parent.__bad=1>', 0], ['console-line warn', 'careful', 0]]);
  assert.equal(rows[2][0], 'console-line error');
  assert.match(rows[2][1], /boom/);
  assert.equal(await page.evaluate(() => window.__bad), undefined);

  // Clear, then 502 lines, two of them errors, the first two dropped. The
  // last two come a moment later, as a slide's lines do: the count reads
  // "1 error" both before them and after.
  await click(page, '#console-clear');
  assert.equal(await page.evaluate(() => document.querySelector('#console-log .console-empty').textContent),
    "Nothing printed. Anything the slide's scripts log or throw shows up here.");
  assert.equal(await page.evaluate(() => document.getElementById('console-count').textContent), '');
  await click(page, '#panel-console');
  const script2 = 'console.error("first"); for (let i = 1; i < 500; i += 1) console.log("line " + i);' +
    'setTimeout(() => { console.error("last"); console.log("x".repeat(3000)); }, 1500);';
  await page.evaluate((js) => {
    const cm = document.querySelector('#pane-js .CodeMirror').CodeMirror;
    cm.setValue(js);
  }, script2);
  await page.waitForFunction(() => document.getElementById('console-count').textContent === '1 error', null, { timeout: 20000 });
  await click(page, '#panel-console');
  // The lines cross from the frame one message each: the pane is read once
  // the last one is in.
  await page.waitForFunction(() => {
    const rows = document.querySelectorAll('#console-log .console-line');
    return rows.length > 0 && rows[rows.length - 1].textContent === 'x'.repeat(2000);
  }, null, { timeout: 20000 });
  assert.equal(await page.evaluate(() => document.getElementById('console-count').textContent), '1 error');
  const kept = await page.evaluate(() => Array.from(document.querySelectorAll('#console-log .console-line')).map((r) => r.textContent));
  assert.equal(kept.length, 500);
  assert.equal(kept[0], 'line 2');
  assert.equal(kept[498], 'last');
  assert.equal(kept[499].length, 2000);
  // A new render empties it.
  await page.evaluate(() => {
    const cm = document.querySelector('#pane-js .CodeMirror').CodeMirror;
    cm.setValue('');
  });
  await page.waitForFunction(() => document.querySelector('#console-log .console-empty') !== null, null, { timeout: 20000 });
  assert.deepEqual(pageErrors.filter((e) => !/boom/.test(e.message)), []);
  await page.close();
});

test('sorter: sections, a drop moves the slide, a drop on itself or a slide\'s own messages change nothing, the newest drawing wins', LIMIT, async () => {
  const { page, pageErrors } = await editorPage();
  const noisy = 'window.parent.postMessage({ source: "ovradeck-canvas", type: "save", payload: {} }, "*");' +
    'window.parent.postMessage({ type: "select", payload: null }, "*");';
  const slides = [1, 2, 3, 4, 5].map((n) => ({ title: n === 4 ? '' : 'S' + n, html: slideHtml('<h1>S' + n + '</h1>', 'S' + n, n === 2 ? noisy : '') }));
  await openDeck(page, slides);
  await page.evaluate(() => __host.real.invoke('set_slide_section', { index: 2, name: 'Middle' }));
  await forget(page);
  await click(page, '#view-sorter');
  await page.waitForFunction(() => document.querySelectorAll('#slide-sorter .sorter-item').length === 5);
  const items = await page.evaluate(() => Array.from(document.querySelectorAll('#slide-sorter > *')).map((n) => n.className + ':' + n.textContent));
  assert.equal(items[0], 'sorter-item active:1S1');
  assert.deepEqual(items.slice(1, 4), ['sorter-item:2S2', 'sorter-section:Middle3 slides', 'sorter-item:3S3']);
  assert.ok(items.includes('sorter-item:4Slide 4'));
  // A thumbnail's frame comes once its slide is read, after its box is seen.
  await page.waitForFunction(() => document.querySelectorAll('.sorter-thumb iframe').length === 5);
  const frames = await page.evaluate(() => Array.from(document.querySelectorAll('.sorter-thumb iframe')).map((f) => [f.getAttribute('sandbox'), f.getAttribute('tabindex'),
    f.style.width, f.style.height, /^scale\(/.test(f.style.transform)]));
  assert.deepEqual(frames[0], ['allow-scripts', '-1', '1920px', '1080px', true]);
  // Slide 2 posts to the page once it has run; nothing is acted on.
  const thumb = await (await page.$('#slide-sorter .sorter-item[data-index="1"] iframe')).contentFrame();
  await thumb.waitForFunction(() => document.readyState === 'complete' && document.body.textContent.includes('S2'));
  await page.evaluate(() => new Promise((go) => setTimeout(go, 0)));
  assert.deepEqual((await calls(page, 'save_slide', 'save_presentation')), []);

  // Dropping on itself changes nothing; slide 5 dropped on slide 2 moves it there.
  const drop = (from, to) => page.evaluate(([f, t]) => {
    const target = document.querySelector('#slide-sorter .sorter-item[data-index="' + t + '"]');
    const data = new DataTransfer();
    data.setData('text/plain', String(f));
    target.dispatchEvent(new DragEvent('dragover', { dataTransfer: data, bubbles: true, cancelable: true }));
    target.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, [from, to]);
  await drop(2, 2);
  assert.deepEqual(await calls(page, 'reorder_slides'), []);
  await drop(4, 1);
  await waitSaid(page, 'success: Slides reordered');
  assert.deepEqual(await calls(page, 'reorder_slides'), [['reorder_slides', { newOrder: [0, 4, 1, 2, 3] }]]);
  await page.waitForFunction(() => Array.from(document.querySelectorAll('#slide-sorter .sorter-title')).map((t) => t.textContent).join(',') === 'S1,S5,S2,S3,Slide 5');

  // Two quick rebuilds: one complete sorter.
  await page.evaluate(() => document.getElementById('btn-new-slide').click());
  await page.evaluate(() => document.getElementById('btn-new-slide').click());
  await page.waitForFunction(() => document.querySelectorAll('#slide-sorter .sorter-item').length === 7, null, { timeout: 20000 });
  assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll('#slide-sorter .sorter-item')).map((i) => i.dataset.index)),
    ['0', '1', '2', '3', '4', '5', '6']);

  // A slide that cannot be read: an empty picture with its number and
  // title. The open one too, though the editor's drawing of an edit to it,
  // asked before the sorter, lands while the sorter's reads are on their way.
  await page.evaluate(() => __host.hold('inline_slide_images'));
  await click(page, '#view-split');
  await page.evaluate(() => {
    const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
    cm.focus();
    cm.setCursor(cm.lineCount(), 0);
  });
  await page.keyboard.type('<p>Kite</p>');
  await page.waitForFunction(() => __host.named('inline_slide_images').some((c) => c.args.html.includes('<p>Kite</p>')), null, { timeout: 20000 });
  await page.evaluate(() => {
    __host.hold('get_slide');
    __host.fail('get_slide', 'unreadable');
  });
  await click(page, '#view-sorter');
  await page.waitForFunction(() => __host.waiting('get_slide') > 0, null, { timeout: 20000 });
  await page.evaluate(() => __host.release('inline_slide_images'));
  await page.waitForFunction(() => (document.querySelector('#slide-list .slide-item.active iframe') || {}).srcdoc.includes('Kite'), null, { timeout: 20000 });
  await page.evaluate(() => __host.release('get_slide'));
  await page.waitForFunction(() => document.querySelectorAll('#slide-sorter .sorter-thumb iframe').length === 7, null, { timeout: 20000 });
  assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll('#slide-sorter .sorter-thumb iframe')).map((f) => f.getAttribute('srcdoc'))),
    ['', '', '', '', '', '', '']);
  await page.evaluate(() => __host.heal('get_slide'));

  // Double click opens the slide in Design.
  await page.evaluate(() => document.querySelector('#slide-sorter .sorter-item[data-index="2"]').dispatchEvent(new MouseEvent('dblclick', { bubbles: true })));
  await page.waitForFunction(() => document.getElementById('status-slide').textContent.startsWith('Slide 3 /') &&
    document.getElementById('slide-sorter').classList.contains('hidden'));
  assert.equal(await attr(page, 'view-design', 'aria-pressed'), 'true');
  assert.deepEqual(pageErrors, []);
  await page.close();
});

test('snap: a drag on the slide lands on the grid, and with the guides on the centre lines', LIMIT, async () => {
  const { page, pageErrors } = await editorPage();
  const box = '<div class="slide" style="position: relative; width: 100vw; height: 100vh;">\n' +
    '  <p class="b" style="width: 21vmin; margin: 0; position: absolute; left: 7vmin; top: 9vmin; background: #c33;">Box</p>\n</div>';
  await page.evaluate(() => {
    const frame = document.getElementById('visual-preview');
    window.__loaded = null;
    frame.addEventListener('load', () => { window.__loaded = frame.srcdoc; });
  });
  await openDeck(page, [box]);
  await change(page, 'guide-snap', true);
  // The frame shows what it was last given.
  const settled = () => page.waitForFunction(() => window.__loaded !== null && window.__loaded === document.getElementById('visual-preview').srcdoc);
  const frameOf = async () => (await page.$('#visual-preview')).contentFrame();
  const rectOf = async () => {
    const f = await frameOf();
    await f.waitForFunction(() => !!document.querySelector('.b'));
    return f.evaluate(() => {
      const r = document.querySelector('.b').getBoundingClientRect();
      return { x: r.x, y: r.y, w: r.width, h: r.height, vw: innerWidth, vh: innerHeight };
    });
  };
  const dragBy = async (dx, dy) => {
    await settled();
    const r = await rectOf();
    const at = await (await page.$('#visual-preview')).boundingBox();
    const from = { x: at.x + r.x + r.w / 2, y: at.y + r.y + r.h / 2 };
    await pointAt(page, from, { x: at.x + 4, y: at.y + 4 });
    // A second click on the selected box would pick inside it.
    if (!(await page.evaluate(() => !!Editor.canvasSelection))) {
      await page.mouse.click(from.x, from.y);
      await page.waitForFunction(() => !!Editor.canvasSelection);
      await settled();
      await (await frameOf()).evaluate(() => new Promise((go) => requestAnimationFrame(() => requestAnimationFrame(go))));
    }
    const before = await page.evaluate(() => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue());
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x + dx, from.y + dy, { steps: 8 });
    await page.mouse.up();
    await page.waitForFunction((b) => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue() !== b, before);
    await settled();
    for (;;) {
      const now = await rectOf().catch(() => null);
      if (now && (Math.abs(now.x - r.x) > 1 || Math.abs(now.y - r.y) > 1)) return now;
      await page.waitForFunction(() => new Promise((go) => requestAnimationFrame(() => go(true))));
    }
  };
  const r = await dragBy(37, 23);
  const step = Math.max(4, r.vw / 32);
  for (const v of [r.x, r.y]) {
    const off = Math.abs(v / step - Math.round(v / step)) * step;
    assert.ok(off < 1.5, 'on the grid of ' + step + ': ' + JSON.stringify(r));
  }
  await change(page, 'guide-guides', true);
  const c = await rectOf();
  const near = await dragBy(Math.round(c.vw / 2 - (c.x + c.w / 2)) + 3, Math.round(c.vh / 2 - (c.y + c.h / 2)) - 2);
  assert.ok(Math.abs(near.x + near.w / 2 - near.vw / 2) < 1.5 && Math.abs(near.y + near.h / 2 - near.vh / 2) < 1.5,
    'on the centre lines: ' + JSON.stringify(near));
  assert.deepEqual(pageErrors, []);
  await page.close();
});
