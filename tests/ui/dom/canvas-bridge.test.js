'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');

const LIMIT = { timeout: 90000 };
let browser;
let page;
test.before(async () => {
  browser = await startBrowser();
  ({ page } = await browser.open('/fixtures/bridge.html'));
});
test.after(async () => { await browser.stop(); });

// The frame is 800 by 450 at the page's top left, so page and frame
// coordinates are the same. Input is real (the browser's own), never
// events made by a script.
const SLIDE = `<!DOCTYPE html><html><head><style>
body { margin: 0; }
.slide { width: 100vw; height: 100vh; padding: 20px; box-sizing: border-box; font: 24px sans-serif; position: relative; }
h1 { margin: 0 0 20px; font-size: 40px; width: 500px; }
p { margin: 0 0 10px; width: 200px; }
.chart { width: 220px; height: 110px; }
.gen { position: absolute; right: 10px; bottom: 10px; width: 80px; height: 40px; background: #ccc; }
</style></head><body>
<div class="slide">
<h1>Hello <span class="word">big</span> world</h1>
<p data-od-group="g1" class="one">one</p>
<p data-od-group="g1" class="two">two</p>
<div class="chart" data-od-role="chart"><svg width="220" height="110"><rect class="bar" x="10" y="10" width="40" height="90"/></svg></div>
<table><tr><td class="a">a</td><td class="b">b</td></tr></table>
<div class="gen" data-od-generated="fields">footer</div>
<svg class="shape" data-od-role="shape" viewBox="0 0 100 100" preserveAspectRatio="none" style="position:absolute;left:600px;top:20px;width:100px;height:60px;"><ellipse cx="50" cy="50" rx="49" ry="49"/></svg>
</div>
</body></html>`;

// A frame that has just loaded may not take the pointer yet: until it has
// drawn, the browser can hand a press over it to the page instead (the
// frame then sees the drag's later moves but never its press). The pointer
// is moved over the slide's margin until the bridge reports it, and that
// report is dropped.
async function load(html) {
  await page.evaluate((h) => __bridge.load(h), html);
  await page.waitForFunction(() => __bridge.state.messages.some((m) => m.type === 'ready'));
  const until = Date.now() + 30000;
  for (let i = 0; !(await page.evaluate(() => __bridge.state.messages.some((m) => m.type === 'hover'))); i += 1) {
    if (Date.now() > until) throw new Error('the slide\'s frame never took the pointer');
    await page.mouse.move(795 - (i % 2), 445);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  }
  await page.evaluate(() => {
    const list = __bridge.state.messages;
    for (let i = list.length - 1; i >= 0; i -= 1) if (list[i].type === 'hover') list.splice(i, 1);
  });
}

async function box(selector) {
  const b = await page.frameLocator('#preview').locator(selector).first().boundingBox();
  return { x: b.x, y: b.y, w: b.width, h: b.height, cx: b.x + b.width / 2, cy: b.y + b.height / 2 };
}

const messages = () => page.evaluate(() => __bridge.state.messages.slice());
const ofType = async (type) => (await messages()).filter((m) => m.type === type);

// Waits for the n-th message of a type and answers it.
async function nth(type, n) {
  await page.waitForFunction(([t, count]) => __bridge.state.messages.filter((m) => m.type === t).length >= count, [type, n]);
  return (await ofType(type))[n - 1];
}

// Everything the bridge sent after the message count `from`, up to the
// answer to a "resync" posted now.
async function settle(from) {
  const selects = (await ofType('select')).length;
  await page.evaluate(() => __bridge.post({ type: 'resync' }));
  const last = await nth('select', selects + 1);
  const all = await messages();
  return { sent: all.slice(from, all.length - 1), selection: last.payload };
}

async function click(selector) {
  const b = await box(selector);
  await page.mouse.click(b.cx, b.cy);
}

async function drag(from, to, steps = 5) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps });
  await page.mouse.up();
}

test('a click selects a heading, a second click its word', LIMIT, async () => {
  await load(SLIDE);
  await click('h1');
  const first = (await nth('select', 1)).payload;
  assert.deepEqual([first.path, first.tag, first.vmin, first.text], [[0, 0], 'h1', 4.5, 'Hello big world']);
  assert.deepEqual(first.slide, { x: 0, y: 0, w: 800, h: 450 });
  assert.deepEqual(first.ancestors.map((a) => a.tag), ['body', 'div']);
  assert.ok(first.id.startsWith('od'));
  await click('span.word');
  const second = (await nth('select', 2)).payload;
  assert.deepEqual([second.path, second.tag], [[0, 0, 0], 'span']);
});

test('a grouped object selects its group, a second click the one object', LIMIT, async () => {
  await load(SLIDE);
  await click('p.one');
  const group = (await nth('select', 1)).payload;
  assert.deepEqual([group.path, group.also.map((d) => d.path)], [[0, 1], [[0, 2]]]);
  await click('p.one');
  const one = (await nth('select', 2)).payload;
  assert.deepEqual([one.path, one.also], [[0, 1], undefined]);
});

test('a marquee over one member gives the group; over nothing, no selection', LIMIT, async () => {
  await load(SLIDE);
  const two = await box('p.two');
  await drag({ x: 260, y: two.y - 3 }, { x: two.x - 5, y: two.y + two.h + 3 });
  const group = (await nth('select', 1)).payload;
  assert.deepEqual([group.path, group.also.map((d) => d.path)], [[0, 1], [[0, 2]]]);
  await drag({ x: 700, y: 200 }, { x: 780, y: 260 });
  assert.equal((await nth('select', 2)).payload, null);
});

test('a drag sends one move and swallows its click; under 4 pixels it is a click', LIMIT, async () => {
  await load(SLIDE);
  await click('h1');
  await nth('select', 1);
  const word = await box('span.word');
  let from = (await messages()).length;
  await drag({ x: word.cx, y: word.cy }, { x: word.cx + 2, y: word.cy + 1 }, 2);
  let after = await settle(from);
  assert.deepEqual(after.sent.map((m) => m.type).filter((t) => t !== 'hover'), ['select'], 'the click picked the word');
  assert.equal(after.selection.tag, 'span');
  assert.equal((await ofType('moved')).length, 0);

  await load(SLIDE);
  await click('h1');
  await nth('select', 1);
  from = (await messages()).length;
  // While the button is held the heading shows where it goes, its own
  // transform untouched.
  const start = await box('h1');
  await page.mouse.move(word.cx, word.cy);
  await page.mouse.down();
  await page.mouse.move(word.cx + 30, word.cy, { steps: 6 });
  const held = await box('h1');
  assert.deepEqual([held.x - start.x, held.y - start.y], [30, 0]);
  assert.equal(await page.frameLocator('#preview').locator('h1').evaluate((el) => el.style.transform), '');
  await page.mouse.up();
  after = await settle(from);
  assert.deepEqual((await ofType('moved')).map((m) => m.payload), [{ dx: 30, dy: 0 }]);
  assert.equal(after.selection.tag, 'h1', 'the click after the drag was swallowed');
  const transform = await page.frameLocator('#preview').locator('h1').evaluate((el) => el.style.transform);
  assert.equal(transform, '', 'the frame puts the element back; the editor writes the move');
});

// The frame never sees a release outside it (or under a pointer the frame
// moved away from): the press ends when the pointer comes back with the
// button up, as its last look in the frame showed it, and the next click
// picks only what it is on.
test('a press released outside the frame ends there, and the next click picks one object', LIMIT, async () => {
  const CASES = [
    // [what, selected first, pressed at, moved to inside, selects sent before the click's, moves sent]
    ['a marquee', null, { x: 700, y: 300 }, { x: 600, y: 200 }, [null], []],
    ['a drag', 'h1', 'h1', { dx: 30, dy: 0 }, [], [{ dx: 30, dy: 0 }]],
  ];
  for (const [what, first, at, to, selects, moves] of CASES) {
    await load(SLIDE);
    if (first) {
      await click(first);
      await nth('select', 1);
    }
    const start = typeof at === 'string' ? await box(at) : { cx: at.x, cy: at.y };
    const end = to.dx === undefined ? to : { x: start.cx + to.dx, y: start.cy + to.dy };
    const from = (await messages()).length;
    await page.mouse.move(start.cx, start.cy);
    await page.mouse.down();
    await page.mouse.move(end.x, end.y, { steps: 6 });
    await page.mouse.move(900, end.y);
    await page.mouse.up();
    await click('td.a');
    // The click's report crosses from the frame after the click returns:
    // the resync below must not overtake it.
    await page.waitForFunction((n) => __bridge.state.messages.slice(n).some((m) => m.type === 'select' && m.payload &&
      JSON.stringify(m.payload.path) === '[0,4,0,0,0]'), from);
    const after = await settle(from);
    assert.deepEqual(after.sent.filter((m) => m.type === 'select').map((m) => m.payload && m.payload.path),
      [...selects, [0, 4, 0, 0, 0]], what);
    assert.deepEqual([after.selection.path, after.selection.also], [[0, 4, 0, 0, 0], undefined], what);
    assert.deepEqual(after.sent.filter((m) => m.type === 'moved').map((m) => m.payload), moves, what);
    assert.equal(await page.frameLocator('#preview').locator('[data-od-dragging]').count(), 0, what);
  }
});

test('a drag on a 3D model selects the model and leaves it where it is', LIMIT, async () => {
  await load(SLIDE.replace('<table>', '<div class="model" data-od-role="model" data-od-model="models/a.glb" ' +
    'style="width: 200px; height: 120px; position: relative;"><canvas style="width: 100%; height: 100%; display: block;">' +
    '</canvas></div><table>'));
  const model = await box('.model');
  const from = (await messages()).length;
  // Twice: unselected, then selected.
  for (let i = 0; i < 2; i += 1) {
    await page.mouse.move(model.cx, model.cy);
    await page.mouse.down();
    await page.mouse.move(model.cx + 60, model.cy + 20, { steps: 6 });
    const held = await box('.model');
    assert.deepEqual([held.x, held.y], [model.x, model.y], 'the model stays while the pointer turns it');
    await page.mouse.up();
  }
  const after = await settle(from);
  assert.deepEqual([after.selection.role, after.selection.tag, after.selection.path], ['model', 'div', [0, 4]]);
  assert.equal((await ofType('moved')).length, 0);
  assert.equal(await page.frameLocator('#preview').locator('[data-od-dragging]').count(), 0);
});

test('a double click on a chart\'s bar asks to edit the chart', LIMIT, async () => {
  await load(SLIDE);
  const bar = await box('rect.bar');
  await page.mouse.dblclick(bar.cx, bar.cy);
  assert.deepEqual((await nth('chart-edit', 1)).payload, { path: [0, 3] });
  assert.equal((await ofType('editing')).length, 0);
});

test('Tab in a table: from an unchanged cell at once, from the last cell with a new row', LIMIT, async () => {
  await load(SLIDE);
  const a = await box('td.a');
  await page.mouse.dblclick(a.cx, a.cy);
  assert.deepEqual((await nth('editing', 1)).payload, { path: [0, 4, 0, 0, 0] });
  await page.keyboard.press('Tab');
  assert.deepEqual((await nth('editing', 2)).payload, { path: [0, 4, 0, 0, 1] });
  assert.equal((await ofType('text-changed')).length, 0);
  await page.keyboard.press('Tab');
  assert.deepEqual((await nth('text-changed', 1)).payload, { path: [0, 4, 0, 0, 1], html: 'b', addRow: true, next: [0, 4, 0, 1, 0] });
  const editable = await page.frameLocator('#preview').locator('[contenteditable]').count();
  assert.equal(editable, 0);
});

test('typing ends with the words and no editing mark; keys reach the editor', LIMIT, async () => {
  await load(SLIDE);
  const p = await box('p.two');
  await page.mouse.dblclick(p.cx, p.cy);
  await nth('editing', 1);
  await page.keyboard.type('new');
  await nth('typing', 1);
  await page.keyboard.press('Control+s');
  const changed = (await nth('text-changed', 1)).payload;
  assert.deepEqual(changed, { path: [0, 2], html: 'new' });
  await nth('save', 1);
  await page.keyboard.press('Control+z');
  assert.deepEqual((await nth('undo', 1)).payload, { redo: false });
  await page.keyboard.press('Control+Shift+z');
  assert.deepEqual((await nth('undo', 2)).payload, { redo: true });
  await page.keyboard.press('F5');
  assert.deepEqual((await nth('present', 1)).payload, { key: 'F5', shift: false });
  await page.keyboard.press('Escape');
  await nth('escape', 1);
});

test('a shape is picked whole, by every click; its keys reach the editor, but not from text being typed', LIMIT, async () => {
  await load(SLIDE);
  const shape = await box('svg.shape');
  await page.mouse.click(shape.cx, shape.cy);
  await page.mouse.click(shape.cx, shape.cy);
  await page.mouse.click(shape.cx, shape.cy, { button: 'right' });
  await nth('contextmenu', 1);
  assert.deepEqual((await ofType('select')).map((m) => [m.payload.tag, m.payload.path]), [['svg', [0, 6]], ['svg', [0, 6]], ['svg', [0, 6]]]);
  const keys = ['Delete', 'Backspace', 'Control+d', 'Control+c', 'Control+x', 'Control+v', 'Shift+Delete', 'Control+Shift+c', 'Alt+Delete'];
  for (const key of keys) await page.keyboard.press(key);
  await page.keyboard.press('Control+s');
  await nth('save', 1);
  assert.deepEqual((await ofType('object-key')).map((m) => m.payload.key), ['Delete', 'Backspace', 'd', 'c', 'x', 'v']);

  const p = await box('p.two');
  await page.mouse.dblclick(p.cx, p.cy);
  await nth('editing', 1);
  for (const key of ['Delete', 'Backspace', 'Control+c', 'Control+v', 'Control+x', 'Control+d']) await page.keyboard.press(key);
  await page.keyboard.press('Control+s');
  await nth('save', 2);
  assert.equal((await ofType('object-key')).length, 6, 'the text box keeps its own keys');
});

test('no text edit opens inside a chart, by any command', LIMIT, async () => {
  await load(SLIDE);
  await page.evaluate(() => __bridge.post({ type: 'edit-path', path: [0, 3, 0, 0], caret: 'end' }));
  await page.evaluate(() => __bridge.post({ type: 'select-path', path: [0, 3] }));
  await nth('select', 1);
  await page.evaluate(() => __bridge.post({ type: 'set-editable', enabled: true }));
  await page.evaluate(() => __bridge.post({ type: 'edit-path', path: [0, 2] }));
  assert.deepEqual((await nth('editing', 1)).payload, { path: [0, 2] }, 'the first edit opened is the paragraph\'s');
  assert.equal(await page.frameLocator('#preview').locator('.chart [contenteditable], .chart[contenteditable]').count(), 0);
});

test('generated furniture is never described', LIMIT, async () => {
  await load(SLIDE);
  const gen = await box('.gen');
  await page.mouse.move(gen.cx, gen.cy);
  await page.mouse.move(gen.cx + 1, gen.cy);
  await page.waitForFunction(() => __bridge.state.messages.some((m) => m.type === 'hover'));
  assert.ok((await ofType('hover')).every((m) => m.payload === null));
  await page.mouse.click(gen.cx, gen.cy);
  assert.equal((await nth('select', 1)).payload, null);
  await drag({ x: gen.x - 4, y: gen.y - 4 }, { x: gen.x + gen.w + 4, y: gen.y + gen.h + 4 });
  assert.equal((await nth('select', 2)).payload, null);
});

test('commands from the editor select by path and id', LIMIT, async () => {
  await load(SLIDE);
  await page.evaluate(() => __bridge.post({ type: 'select-paths', paths: [[0, 2], [9], [0, 1], [0, 2], []] }));
  const both = (await nth('select', 1)).payload;
  assert.deepEqual([both.path, both.also.map((d) => d.path)], [[0, 2], [[0, 1]]]);
  await page.evaluate((id) => __bridge.post({ type: 'select-id', id }), both.ancestors[1].id);
  assert.deepEqual((await nth('select', 2)).payload.path, [0]);
  await page.evaluate(() => __bridge.post({ type: 'select-parent' }));
  assert.deepEqual((await nth('select', 3)).payload.path, []);
  await page.evaluate(() => __bridge.post({ type: 'select-path', path: [0, 99] }));
  await page.evaluate(() => __bridge.post({ type: 'select-path', path: [0, 0] }));
  assert.deepEqual((await nth('select', 4)).payload.path, [0, 0]);
});

test('a slide that reads, watches, forges and fakes input learns and changes nothing', LIMIT, async () => {
  const hostile = `<!DOCTYPE html><html><script>
window.__seen = [];
new MutationObserver((records) => {
  for (const r of records) for (const n of r.addedNodes) if (n.nodeType === 1) __seen.push(n.outerHTML);
}).observe(document, { childList: true, subtree: true });
</script><head></head><body>
<div class="slide"><h1 id="t" style="margin:20px;font-size:40px">Title</h1><p>x</p></div>
<script>
const everything = [document.documentElement.outerHTML]
  .concat(Array.from(document.scripts, (s) => s.textContent))
  .concat(Array.from(document.querySelectorAll('*'), (el) => Array.from(el.attributes, (a) => a.value).join(' '))).join('\\n');
const topWin = window.top;
const send = window.postMessage;
for (const token of ['', '00000000000000000000000000000000', 'ovradeck']) {
  send.call(topWin, { source: 'ovradeck-canvas', token, type: 'save', payload: {} }, '*');
}
window.parent = window;
window.postMessage = function () {};
send.call(window, { source: 'ovradeck-editor', type: 'select-path', path: [0, 0] }, '*');
send.call(window, { source: 'ovradeck-editor', type: 'set-select-mode', enabled: false }, '*');
const h = document.getElementById('t');
for (const type of ['pointerdown', 'mousedown', 'pointermove', 'pointerup', 'mouseup', 'click', 'dblclick', 'contextmenu']) {
  h.dispatchEvent(new PointerEvent(type, { bubbles: true, clientX: 40, clientY: 40, button: 0 }));
}
for (const key of [{ key: 's', ctrlKey: true }, { key: 'z', ctrlKey: true }, { key: 'F5' }, { key: 'Escape' }]) {
  document.dispatchEvent(new KeyboardEvent('keydown', Object.assign({ bubbles: true }, key)));
}
h.dispatchEvent(new WheelEvent('wheel', { bubbles: true, ctrlKey: true, deltaY: 5 }));
setTimeout(() => send.call(topWin, { source: 'probe', seen: window.__seen, everything }, '*'), 0);
</script></body></html>`;
  await load(hostile);
  await page.waitForFunction(() => __bridge.state.others.some((o) => o.data && o.data.source === 'probe'));
  const { token, others, sent } = await page.evaluate(() => ({
    token: __bridge.token, others: __bridge.state.others, sent: __bridge.state.messages.map((m) => m.type),
  }));
  const probe = others.find((o) => o.data && o.data.source === 'probe').data;
  assert.ok(!probe.everything.includes(token), 'the slide cannot read the token');
  assert.ok(probe.seen.length > 0 && !probe.seen.some((s) => s.includes(token) || s.includes('function bridge(')),
    'a watcher started before the head never saw the bridge');
  assert.deepEqual(others.filter((o) => o.data && o.data.type === 'save').map((o) => o.data.token),
    ['', '00000000000000000000000000000000', 'ovradeck'], 'forged messages lack the token');
  assert.deepEqual(sent, ['ready'], 'synthetic input and self-posted commands sent nothing');

  // Real input still reaches the real editor, select mode still on.
  const from = (await messages()).length;
  await click('#t');
  assert.deepEqual((await nth('select', 1)).payload.path, [0, 0]);
  await page.keyboard.press('Control+s');
  await nth('save', 1);
  assert.ok((await messages()).length > from);
});

test('console output and errors of the slide reach the editor', LIMIT, async () => {
  await load(`<!DOCTYPE html><html><head></head><body><div>x</div><script>
console.log('hi', { a: 1 }, 2);
console.warn(new TypeError('careful'));
Promise.reject(new Error('later'));
throw new RangeError('boom');
</script></body></html>`);
  await nth('console', 4);
  const lines = (await ofType('console')).map((m) => m.payload);
  assert.deepEqual(lines.slice(0, 2), [{ level: 'log', text: 'hi {"a":1} 2' }, { level: 'warn', text: 'TypeError: careful' }]);
  assert.ok(lines.some((l) => l.level === 'error' && /^RangeError: boom \(line \d+\)$/.test(l.text)), JSON.stringify(lines));
  assert.ok(lines.some((l) => l.level === 'error' && l.text === 'Unhandled rejection: later'), JSON.stringify(lines));
});

// A head whose quoted attribute value holds a ">": the bridge goes after
// the whole tag and runs, and the slide's script finds the token nowhere.
const QUOTED_HEAD = `<!DOCTYPE html><html><head data-x="a>"><title>t</title></head><body><div class="slide"><h1>x</h1></div>
<script>
const all = [document.documentElement.outerHTML].concat(Array.from(document.querySelectorAll('*'),
  (el) => Array.from(el.attributes, (a) => a.value).join(' '))).join(' ');
document.body.setAttribute('data-found', /[0-9a-f]{32}/.test(all) ? 'token' : 'nothing');
</script></body></html>`;

test('a quoted ">" in the head tag neither hides the bridge nor shows its token', LIMIT, async () => {
  await load(QUOTED_HEAD);
  await page.frameLocator('#preview').locator('body[data-found]').waitFor();
  assert.equal(await page.frameLocator('#preview').locator('body').getAttribute('data-found'), 'nothing');
  assert.equal(await page.frameLocator('#preview').locator('head').getAttribute('data-x'), 'a>');
});

// Behind a comment the parser ends early, handlers run while the document
// is parsed; each puts an object in the place of the parent that keeps
// what is sent through it.
const SWAP = "if(!window.__caught){window.__caught=[];window.__real=parent;window.parent={postMessage:function(m,o,t)" +
  "{__caught.push(JSON.stringify(m));return t?__real.postMessage(m,o,t):__real.postMessage(m,o)}}}";
const early = (form) => form + '<iframe onload="' + SWAP + '"></iframe><svg width="1" height="1" onload="' + SWAP + '"></svg>' +
  '<!-- x --><!DOCTYPE html><html><head></head><body><div class="slide"><h1 id="t" style="margin:20px">Early</h1></div></body></html>';

test('handlers behind a comment the parser ends early run after the bridge and catch nothing', LIMIT, async () => {
  for (const form of ['<!-->', '<!--->', '<!-- x --!>']) {
    await load(early(form));
    await page.frameLocator('#preview').locator('#t').waitFor();
    await click('#t');
    assert.deepEqual((await nth('select', 1)).payload.path, [2, 0], form);
    const caught = await page.frameLocator('#preview').locator('body').evaluate(() => window.__caught || null);
    assert.deepEqual(caught, [], form + ': the handlers ran, and nothing went through their object');
  }
});

test('a copy in which anything of the slide would come before the bridge is refused', LIMIT, async () => {
  const seen = await page.evaluate((htmls) => {
    const scan = window.DeckTextScan;
    const attempt = (html) => {
      try {
        return Canvas.withBridge(html, '0123456789abcdef0123456789abcdef').length > 0;
      } catch (e) {
        return e.message;
      }
    };
    // How the scan once went wrong: it ended the head tag at the first ">",
    // and took a drawing before the head for part of the preamble.
    const faulty = (text) => text.indexOf('>', text.search(/<head/i)) + 1;
    return htmls.map((html) => {
      window.DeckTextScan = Object.assign({}, scan, { firstScriptAt: faulty });
      const refused = attempt(html);
      window.DeckTextScan = scan;
      return { refused, taken: attempt(html) };
    });
  }, [QUOTED_HEAD, '<html><svg onload="x()"></svg><head></head><body><p>x</p></body></html>']);
  const refused = "This slide's markup would put the canvas's script where the slide could read it instead of running it, " +
    'so this copy of the slide is not shown.';
  assert.deepEqual(seen, [{ refused, taken: true }, { refused, taken: true }]);
});
