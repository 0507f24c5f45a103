'use strict';
// Editing on the canvas of the main page, in headless Chromium over the
// browser stand-in deck: real pointer and keys in the slide frame, every
// change checked in the Body pane's text. Each check says which bytes
// changed and that no others did.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');
const { canvasSettled } = require('../lib/canvas-frame.js');
const { editorPage } = require('../lib/editor-page.js');

const LIMIT = { timeout: 240000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });


const STYLE = `body { margin: 0; }
.slide { position: relative; width: 100vw; height: 100vh; box-sizing: border-box; padding: 3vmin; font: 4vmin sans-serif; }
h1 { margin: 0 0 2vmin; font-size: 8vmin; }
p { margin: 0 0 2vmin; width: 40vmin; }
.centre { width: 30vmin; height: 8vmin; margin: 0 auto; background: #dde; }
td { padding: 1vmin 3vmin; border: 1px solid #999; }`;

// The body holds what a hand-written slide has: a self-closed line break,
// an unquoted attribute and an entity, all of which must survive any edit.
const BODY = `<div class="slide">
  <h1 style="font-weight: 600">Quarterly <em>review</em></h1>
  <p class=lead>First line<br/>second &amp; last</p>
  <p data-od-group="g1" class="one">Left</p>
  <p data-od-group="g1" class="two">Right</p>
  <div class="centre"></div>
  <table><tr><td><b>x</b><i>y</i></td><td class="b">b</td></tr></table>
</div>`;

function slide(body, extraHead) {
  return '<!DOCTYPE html>\n<html>\n<head>\n' + (extraHead || '') + '<style>\n' + STYLE + '\n</style>\n</head>\n<body>\n' + body +
    '\n</body>\n</html>\n';
}

function editorWith(html) {
  return editorPage(browser, { title: 'Canvas', slides: [{ title: 'One', html }] });
}

const settled = canvasSettled;

const body = (page) => page.evaluate(() => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue());
const undoDepth = (page) => page.evaluate(() => document.querySelector('#pane-body .CodeMirror').CodeMirror.historySize().undo);
const reports = (page) => page.evaluate(() => window.__reports.length);
const press = (page, id) => page.evaluate((i) => document.getElementById(i).click(), id);
const said = (page) => page.evaluate(() => __host.said.slice());
const bodyIs = (page, text) => page.waitForFunction((t) => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue() === t, text,
  { timeout: 10000 }).catch(async (e) => {
  e.message += '\nthe pane holds:\n' + (await body(page)) + '\nexpected:\n' + text;
  throw e;
});

// The n-th selection report from now on, once it has come.
async function nextReport(page, from, test) {
  await page.waitForFunction(([n, t]) => window.__reports.slice(n).some((r) => (t === null ? r === null : r && r.tag === t)),
    [from, test]);
  return page.evaluate(([n, t]) => window.__reports.slice(n).find((r) => (t === null ? r === null : r && r.tag === t)), [from, test]);
}

async function boxOf(page, selector) {
  const b = await page.frameLocator('#visual-preview').locator(selector).first().boundingBox();
  return { x: b.x, y: b.y, w: b.width, h: b.height, cx: b.x + b.width / 2, cy: b.y + b.height / 2 };
}

// A click the frame never heard (it may land while the frame is still
// taking its copy) is made again; one that was heard is never repeated,
// since a second click on a selected object picks its part.
async function select(page, selector, tag) {
  for (let attempt = 1; ; attempt += 1) {
    const from = await reports(page);
    const b = await boxOf(page, selector);
    await page.mouse.click(b.cx, b.cy);
    const heard = await page.waitForFunction((n) => window.__reports.length > n, from, { timeout: 5000 }).then(() => true, () => false);
    if (heard || attempt === 3) return nextReport(page, from, tag);
    await settled(page);
  }
}

// A key pressed in the slide that makes the canvas take a new copy. Its
// key-up goes once the copy is in: Chromium may never answer a key event
// sent while the frame it is for is being replaced, and the press waits on
// that answer for good.
async function pressInSlide(page, keys, done) {
  const held = keys.split('+');
  const key = held.pop();
  for (const m of held) await page.keyboard.down(m);
  await page.keyboard.down(key);
  await done();
  await page.keyboard.up(key);
  for (const m of held.reverse()) await page.keyboard.up(m);
}

async function drag(page, from, to) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 6 });
  await page.mouse.up();
}

test('a style edit rewrites the one element; a moved element stays selected; undo gives the bytes back', LIMIT, async () => {
  let step = 'start';
  const watch = setTimeout(() => console.error('# still at step: ' + step), 200000);
  watch.unref();
  const at_ = (name) => { step = name; };
  const { page, pageErrors } = await editorWith(slide(BODY));
  at_('opened');
  const original = await body(page);
  assert.ok(original.includes('<br/>') && original.includes('class=lead') && original.includes('&amp;'));

  at_('select h1');
  const h1 = await select(page, 'h1', 'h1');
  assert.deepEqual(h1.path, [0, 0]);
  // The breadcrumb names the way down; the Selection box what is selected.
  assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll('#canvas-breadcrumb > *'),
    (n) => n.className + ':' + n.textContent)), ['canvas-crumb:Slide', 'canvas-crumb-sep:›', 'canvas-crumb:Box', 'canvas-crumb-sep:›',
    'canvas-crumb current:Heading']);
  assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll('#inspector-body .inspector-row span'), (n) => n.textContent)),
    ['Object', 'Size', 'Children', 'Text']);

  // Weight 600 is bold: Bold writes 400, which is no value at all.
  let from = await reports(page);
  at_('bold');
  await press(page, 'insp-bold');
  assert.equal(await body(page), original.replace('<h1 style="font-weight: 600">', '<h1>'));
  at_('report after bold');
  await nextReport(page, from, 'h1');
  at_('settled after bold');
  await settled(page);

  // Dragged 50 pixels in the frame: a transform in vmin on that element.
  const vmin = await page.evaluate(() => Editor.canvasSelection.vmin);
  const at = await boxOf(page, 'h1');
  from = await reports(page);
  at_('drag');
  await drag(page, { x: at.x + 20, y: at.cy }, { x: at.x + 70, y: at.cy });
  at_('after drag');
  const moved = 'translate(' + Math.round((50 / vmin) * 100) / 100 + 'vmin, 0vmin)';
  await bodyIs(page, original.replace('<h1 style="font-weight: 600">', '<h1 style="transform: ' + moved + ';">'));
  // Back selected after the reload, so the next edit acts on it.
  await nextReport(page, from, 'h1');
  await settled(page);
  at_('italic');
  await press(page, 'insp-italic');
  assert.equal(await body(page), original.replace('<h1 style="font-weight: 600">',
    '<h1 style="transform: ' + moved + '; font-style: italic;">'));
  await settled(page);

  // Ctrl+Z in the slide is the Body pane's undo, step by step.
  assert.equal(await undoDepth(page), 3);
  // A click in the slide puts the keys there.
  at_('select p');
  await select(page, 'p.lead', 'p');
  for (const [i, step] of [moved + ';', ''].entries()) {
    at_('undo ' + i);
    await pressInSlide(page, 'Control+z', async () => {
      await bodyIs(page, original.replace('<h1 style="font-weight: 600">', step ? '<h1 style="transform: ' + step + '">' : '<h1>'));
      await settled(page);
    });
    assert.equal(await undoDepth(page), 2 - i);
  }
  await pressInSlide(page, 'Control+z', async () => {
    await bodyIs(page, original);
    await settled(page);
  });
  at_('redo');
  await pressInSlide(page, 'Control+Shift+z', async () => {
    await bodyIs(page, original.replace('<h1 style="font-weight: 600">', '<h1>'));
    await settled(page);
  });
  assert.deepEqual(pageErrors, []);
  clearTimeout(watch);
});

// The slide's first body script is the JS pane's, not the Body pane's: an
// element after it is still found at its place in the Body pane.
test('an element after the slide\'s script is the one edited', LIMIT, async () => {
  const withScript = '<div class="slide">\n  <p class="before">Before</p>\n  <script>window.ran = 1;</script>\n' +
    '  <p class="after">After</p>\n</div>';
  const { page, pageErrors } = await editorWith(slide(withScript));
  const original = await body(page);
  assert.ok(!original.includes('<script'), original);
  const picked = await select(page, 'p.after', 'p');
  assert.deepEqual(picked.path, [0, 1]);
  await press(page, 'insp-italic');
  await bodyIs(page, original.replace('<p class="after">', '<p class="after" style="font-style: italic;">'));
  assert.deepEqual(pageErrors, []);
});

// A person's double click is two clicks: what the first selects must stay
// under the pointer for the second, so the bar under the slide that names
// the selection keeps its room while it is empty.
test('a selection leaves the slide where it was, and so does clearing it', LIMIT, async () => {
  const { page, pageErrors } = await editorWith(slide(BODY));
  const frames = () => page.evaluate(() => new Promise((go) => requestAnimationFrame(() => requestAnimationFrame(go))));
  const where = async () => {
    await frames();
    const frame = await page.evaluate(() => {
      const r = document.getElementById('visual-preview').getBoundingClientRect();
      return [r.x, r.y, r.width, r.height];
    });
    const lead = await boxOf(page, 'p.lead');
    return { frame, lead: [lead.x, lead.y, lead.w, lead.h] };
  };
  const before = await where();
  await select(page, 'p.lead', 'p');
  await page.waitForFunction(() => document.querySelector('#canvas-breadcrumb').childElementCount > 0);
  assert.deepEqual(await where(), before, 'selected');
  // A marquee over the empty corner selects nothing.
  const from = await reports(page);
  const [x, y, w, h] = before.frame;
  await drag(page, { x: x + w - 60, y: y + h - 60 }, { x: x + w - 20, y: y + h - 20 });
  await nextReport(page, from, null);
  await page.waitForFunction(() => document.querySelector('#canvas-breadcrumb').childElementCount === 0);
  assert.deepEqual(await where(), before, 'cleared');
  assert.deepEqual(pageErrors, []);
});

test('what the canvas refuses: a stale path, no selection; Delete takes one element out', LIMIT, async () => {
  const { page } = await editorWith(slide(BODY));
  const original = await body(page);
  await press(page, 'insp-bold');
  assert.deepEqual(await said(page), ['info: Select an element first']);

  await select(page, 'td.b', 'td');
  // The pane edited by hand so the path leads nowhere: said, and nothing changes.
  const byHand = original.replace(/<table>[^]*<\/table>\n/, '');
  await page.evaluate((t) => document.querySelector('#pane-body .CodeMirror').CodeMirror.setValue(t), byHand);
  await press(page, 'insp-bold');
  assert.equal(await body(page), byHand);
  assert.equal((await said(page)).pop(), 'error: Selection is out of date, click the element again');
  await page.evaluate((t) => document.querySelector('#pane-body .CodeMirror').CodeMirror.setValue(t), original);
  await settled(page);

  await select(page, 'p.lead', 'p');
  const from = await reports(page);
  await press(page, 'insp-delete');
  assert.equal(await body(page), original.replace('<p class=lead>First line<br/>second &amp; last</p>', ''));
  assert.equal((await said(page)).pop(), 'success: Element removed');
  assert.equal(await nextReport(page, from, null), null);
});

test('typing on the canvas: the words land without the editing marks and without a reload', LIMIT, async () => {
  const { page } = await editorWith(slide(BODY));
  const original = await body(page);
  const lead = await boxOf(page, 'p.one');
  await page.mouse.dblclick(lead.cx, lead.cy);
  await page.frameLocator('#visual-preview').locator('p.one[contenteditable]').waitFor();
  const loads = await page.evaluate(() => window.__loads);
  await page.keyboard.type('Left side');
  await page.keyboard.press('Enter');
  await page.waitForFunction((text) => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue() !== text, original);
  assert.equal(await body(page), original.replace('class="one">Left</p>', 'class="one">Left side</p>'));
  assert.equal(await page.evaluate(() => document.getElementById('status-saved').textContent), 'Not saved yet');
  // Half a second on, the debounced refresh still leaves the frame alone.
  await page.waitForFunction(() => document.querySelector('.slide-item[data-index="0"] iframe').srcdoc.includes('Left side'));
  assert.equal(await page.evaluate(() => window.__loads), loads);

  // A table the parser gives a tbody the text does not have: the cell
  // typed into is the cell that changes, and so is the cell made bold.
  const cell = await boxOf(page, 'td.b');
  await page.mouse.dblclick(cell.cx, cell.cy);
  await page.frameLocator('#visual-preview').locator('td.b[contenteditable]').waitFor();
  await page.keyboard.type('B2');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue().includes('B2'));
  const typed = await body(page);
  assert.match(typed, /<td><b>x<\/b><i>y<\/i><\/td><td class="b">B2<\/td>/);
  assert.ok(!/contenteditable/i.test(typed));
  await select(page, 'td.b', 'td');
  await press(page, 'insp-bold');
  const bold = await body(page);
  assert.match(bold, /<td><b>x<\/b><i>y<\/i><\/td><td class="b" style="font-weight: 700;">B2<\/td>/);
  assert.match(bold, /<i>y<\/i>/, 'the element the text scan finds at that path is left alone');
});

test('moving a group is one undo step; a left-handle resize of a centred box keeps its right edge', LIMIT, async () => {
  const { page } = await editorWith(slide(BODY));
  const original = await body(page);
  const group = await select(page, 'p.one', 'p');
  assert.equal(group.also, 1);
  const depth = await undoDepth(page);
  const one = await boxOf(page, 'p.one');
  const from = await reports(page);
  await drag(page, { x: one.x + 10, y: one.cy }, { x: one.x + 10, y: one.cy + 30 });
  await page.waitForFunction((text) => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue() !== text, original);
  const moved = await body(page);
  assert.match(moved, /<p data-od-group="g1" class="one" style="transform: translate\(0vmin, [\d.]+vmin\);">Left<\/p>/);
  assert.match(moved, /<p data-od-group="g1" class="two" style="transform: translate\(0vmin, [\d.]+vmin\);">Right<\/p>/);
  assert.equal(await undoDepth(page), depth + 1);
  const back = await page.waitForFunction((n) => window.__reports.slice(n).find((r) => r && r.also === 1), from);
  assert.ok(await back.jsonValue());
  await settled(page);

  await select(page, 'p.lead', 'p');
  await pressInSlide(page, 'Control+z', async () => {
    await page.waitForFunction((text) => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue() === text, original);
    await settled(page);
  });

  await select(page, '.centre', 'div');
  // The breadcrumb that the selection brings takes room from the canvas,
  // which then reports the box again at its new size: its last report is
  // what the handle holds.
  await page.waitForFunction(() => document.querySelector('#canvas-breadcrumb').childElementCount > 0);
  await settled(page);
  const box = await page.evaluate(() => window.__reports[window.__reports.length - 1]);
  assert.equal(box.tag, 'div');
  const right = box.rect.x + box.rect.w;
  const handle = await page.locator('#canvas-overlay .manip-w').boundingBox();
  const start = { x: handle.x + handle.width / 2, y: handle.y + handle.height / 2 };
  const before = await undoDepth(page);
  const fromResize = await reports(page);
  await drag(page, start, { x: start.x + 40, y: start.y });
  // The width, then one move that puts the right edge back.
  await page.waitForFunction((n) => document.querySelector('#pane-body .CodeMirror').CodeMirror.historySize().undo >= n + 2, before);
  await settled(page);
  const text = await body(page);
  assert.match(text, /<div class="centre" style="width: [\d.]+vmin; transform: translate\(-?[\d.]+vmin, 0vmin\);"><\/div>/);
  const after = await page.waitForFunction((n) => {
    const r = window.__reports.slice(n).filter((d) => d && d.tag === 'div');
    return r.length >= 2 && r[r.length - 1];
  }, fromResize);
  const rect = (await after.jsonValue()).rect;
  assert.ok(Math.abs(rect.x + rect.w - right) <= 1, 'right edge ' + (rect.x + rect.w) + ' against ' + right);
  assert.ok(Math.abs(rect.w - (box.rect.w - 40)) <= 1);
  assert.equal(await undoDepth(page), before + 2, 'exactly one correcting move');
});

test('a slide that reads, watches, forges and fakes input changes nothing and saves nothing', LIMIT, async () => {
  const watcher = `<script>
window.__seen = [];
new MutationObserver((records) => {
  for (const r of records) for (const n of r.addedNodes) if (n.nodeType === 1) __seen.push(n.outerHTML);
}).observe(document, { childList: true, subtree: true });
</script>`;
  const hostile = `<div class="slide"><h1 id="t">Title</h1><p>x</p></div>
<script>
const everything = [document.documentElement.outerHTML]
  .concat(Array.from(document.scripts, (s) => s.textContent))
  .concat(Array.from(document.querySelectorAll('*'), (el) => Array.from(el.attributes, (a) => a.value).join(' '))).join('\\n');
const topWin = window.top;
const send = window.postMessage;
const guesses = ['', '00000000000000000000000000000000', 'ovradeck', everything.slice(0, 32)];
for (const token of guesses) {
  for (const [type, payload] of [['save', {}], ['undo', { redo: false }], ['present', { key: 'F5', shift: false }],
    ['editing', { path: [0, 0] }], ['text-changed', { path: [0, 0], html: 'forged' }], ['moved', { dx: 40, dy: 0 }]]) {
    send.call(topWin, { source: 'ovradeck-canvas', token, type, payload }, '*');
  }
}
window.parent = window;
window.postMessage = function () {};
send.call(window, { source: 'ovradeck-editor', type: 'select-path', path: [0, 0] }, '*');
send.call(window, { source: 'ovradeck-editor', type: 'set-editable', enabled: true }, '*');
const h = document.getElementById('t');
for (const type of ['pointerdown', 'mousedown', 'pointermove', 'pointerup', 'mouseup', 'click', 'dblclick']) {
  h.dispatchEvent(new PointerEvent(type, { bubbles: true, clientX: 40, clientY: 40, button: 0 }));
}
for (const key of [{ key: 's', ctrlKey: true }, { key: 'z', ctrlKey: true }, { key: 'F5' }]) {
  document.dispatchEvent(new KeyboardEvent('keydown', Object.assign({ bubbles: true }, key)));
}
const bridgeText = 'function ' + 'bridge(';
const leaked = window.__seen.some((s) => s.includes(bridgeText)) || everything.includes(bridgeText) || /\\("[0-9a-f]{32}"\\)/.test(everything);
document.body.setAttribute('data-done', leaked ? 'leaked' : 'clean');
</script>`;
  const { page } = await editorWith(slide(hostile, watcher));
  const original = await body(page);
  const status = () => page.evaluate(() => document.getElementById('status-saved').textContent);
  const savedBefore = await status();
  const deckBefore = await page.evaluate(() => __host.real.digest());
  await page.frameLocator('#visual-preview').locator('body[data-done]').waitFor();
  assert.equal(await page.frameLocator('#visual-preview').locator('body').getAttribute('data-done'), 'clean');

  // Real input still works, so the canvas was listening all along.
  const from = await reports(page);
  const h1 = await boxOf(page, '#t');
  await page.mouse.click(h1.cx, h1.cy);
  await nextReport(page, from, 'h1');
  assert.equal(await body(page), original);
  assert.equal(await status(), savedBefore);
  assert.equal(await page.evaluate(() => __host.real.digest()), deckBefore);
  assert.deepEqual(await page.evaluate(() => __host.calls.map((c) => c.cmd).filter((c) => /^save/.test(c))), []);

  // The slide navigates itself away: that load revokes the copy's port,
  // and what the new page says is heard by nobody.
  await page.evaluate(() => {
    const frame = document.getElementById('visual-preview');
    window.__revoked = new Promise((done) => frame.addEventListener('load', done, { once: true }));
  });
  const frame = await (await page.$('#visual-preview')).contentFrame();
  await frame.evaluate(() => {
    location.href = 'data:text/html,<h1>elsewhere</h1><script>parent.postMessage({source:"ovradeck-canvas",type:"save",payload:{}},"*")</script>';
  });
  await page.evaluate(() => window.__revoked);
  assert.equal(await page.evaluate(() => window.__reports[window.__reports.length - 1]), null);
  assert.equal(await body(page), original);
  assert.deepEqual(await page.evaluate(() => __host.calls.map((c) => c.cmd).filter((c) => /^save/.test(c))), []);
});

test('a slide that learnt the copy\'s key is not heard greeting with it, by hand or not; real input still edits', LIMIT,
  async () => {
    const { page } = await editorWith(slide('<div class="slide"><h1 id="t">Title</h1><p>x</p></div>'));
    await settled(page);
    const original = await body(page);
    // The test plays a slide that had learnt the key: the editor's own
    // page shows it in the frame's srcdoc.
    const key = await page.evaluate(() => /\)\("([0-9a-f]{32})", "[^"]*"\);<\/script>/.exec(document.getElementById('visual-preview').srcdoc)[1]);
    await page.evaluate(() => {
      window.__marker = () => new Promise((done) => window.addEventListener('message', function mark(e) {
        if (!e.data || e.data.marker !== 'after the forgeries') return;
        window.removeEventListener('message', mark);
        done();
      }));
    });
    const frame = await (await page.$('#visual-preview')).contentFrame();
    const forge = (k, html) => frame.evaluate(([key, words]) => {
      const channel = new MessageChannel();
      parent.postMessage({ source: 'ovradeck-canvas', type: 'hello', key }, '*', [channel.port2]);
      const send = (type, payload) => {
        channel.port1.postMessage({ source: 'ovradeck-canvas', type, payload });
        parent.postMessage({ source: 'ovradeck-canvas', token: key, type, payload }, '*');
      };
      send('undo', { redo: false });
      send('editing', { path: [0, 0] });
      send('text-changed', { path: [0, 0], html: words });
      send('moved', { dx: 40, dy: 0 });
      send('save', {});
      parent.postMessage({ marker: 'after the forgeries' }, '*');
    }, [k, html]);
    let marked = page.evaluate(() => window.__marker());
    await forge(key, 'forged');
    await marked;
    assert.equal(await body(page), original);
    assert.equal(await page.evaluate(() => Editor.canvas && Editor.canvas.isEditing ? Editor.canvas.isEditing() : false), false);

    // Right after a real click, when the person is at the frame: still not.
    await select(page, '#t', 'h1');
    marked = page.evaluate(() => window.__marker());
    await forge(key, 'by hand');
    await marked;
    assert.equal(await body(page), original);
    assert.deepEqual(await page.evaluate(() => __host.calls.map((c) => c.cmd).filter((c) => /^save/.test(c))), []);

    // The real double click and typing still edit.
    const h1 = await boxOf(page, '#t');
    await page.mouse.dblclick(h1.cx, h1.cy);
    await page.frameLocator('#visual-preview').locator('h1[contenteditable]').waitFor();
    await page.keyboard.type('Typed');
    await page.keyboard.press('Enter');
    await bodyIs(page, original.replace('<h1 id="t">Title</h1>', '<h1 id="t">Typed</h1>'));
  });
