'use strict';
// The slide viewer on the main page over a stand-in host, with the clock
// standing still unless a check moves it: navigation past hidden slides,
// the transition lock and its stuck bound, a slide that cannot be read,
// what a slide's bridge reports and what a slide forges, a click on the
// slide, click actions, and the bridge's reports. Without the shell each
// copy carries the bridge as its first script; its reports cross its port
// to `onShowReport`, which the checks watch.

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { startBrowser, FIXTURES } = require('../lib/browser.js');

const LIMIT = { timeout: 120000 };
const HOST = { path: path.join(FIXTURES, 'fake-host.js') };
const NOW = Date.parse('2026-03-01T09:00:00Z');
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

const slideDoc = (n, extra = '') =>
  `<!DOCTYPE html><html><head><title>S${n}</title></head><body><h1>Slide ${n}</h1>${extra}</body></html>`;

// Six slides; each check sets which are hidden and whether the deck loops.
const SETUP = `
  window.__deck = { loop: false, slides: [1, 2, 3, 4, 5, 6].map((n) => ({
    title: 'Slide ' + n, id: 's' + n, html: (${slideDoc.toString()})(n) })) };
  window.__seen = [];
  // The page's own log lines, read in the page: the driver's console
  // events may come in after what the page has done since.
  window.__lines = [];
  const write = console.log;
  console.log = function (...args) {
    __lines.push(args.map(String).join(' '));
    return write.apply(this, args);
  };
  window.__pointed = 0;
  // What the slides post themselves.
  window.addEventListener('message', (e) => {
    const frames = [document.getElementById('frame-a'), document.getElementById('frame-b')];
    if (frames.some((f) => f && f.contentWindow === e.source)) __seen.push(e.data);
  });
  document.addEventListener('keydown', (e) => {
    (window.__keys = window.__keys || []).push([e.key, e.ctrlKey, e.isTrusted]);
  }, true);
`;

async function viewerPage() {
  const opened = await browser.open('/index.html', {
    init: [{ content: SETUP }, HOST],
    clock: { time: NOW, paused: true },
  });
  const { page } = opened;
  await page.waitForFunction(() => document.readyState === 'complete' && window.currentMode === 'start');
  // What the bridges report, as "bridge-" and the report's type with its
  // payload, in the order each port delivers.
  await page.evaluate(() => {
    const heard = onShowReport;
    window.onShowReport = function (frame, port, d) {
      if (d && typeof d === 'object') {
        __seen.push(Object.assign({ type: 'bridge-' + d.type }, d.payload));
        if (d.type === 'pointer' && frame === activeFrame) __pointed += 1;
      }
      return heard.apply(this, arguments);
    };
  });
  const loads = () => page.evaluate(() => __lines.filter((l) => l.startsWith('[ovradeck] iframe loaded for slide')).length);
  // The slide changes the viewer took on, by index; the documents of the
  // neighbouring slides are asked for ahead of a move, so the host's calls
  // do not tell.
  const fetches = () => page.evaluate(() => __lines.filter((l) => l.startsWith('[ovradeck] showing slide '))
    .map((l) => Number(l.slice('[ovradeck] showing slide '.length))));
  const counter = () => page.textContent('#counter');
  // Waits for the next frame load, then lets the lock go.
  async function loaded(before) {
    await waitFor(async () => (await loads()) > before);
    await page.clock.runFor(450);
  }
  async function waitFor(condition) {
    const until = Date.now() + 20000;
    while (!(await condition())) {
      if (Date.now() > until) throw new Error('gave up waiting for ' + condition);
      await new Promise((r) => setImmediate(r));
    }
  }
  async function enter(start, { hidden = [], loop = false } = {}) {
    const before = await loads();
    await page.evaluate(([h, l]) => {
      __deck.loop = l;
      __deck.slides.forEach((s, i) => { s.hidden = h.includes(i); });
    }, [hidden, loop]);
    await page.evaluate((s) => { enterViewerFromEditor(s); }, start);
    await loaded(before);
  }
  async function press(key) {
    const before = await loads();
    const fetched = (await fetches()).length;
    await page.keyboard.press(key);
    if ((await fetches()).length === fetched) return false;
    await loaded(before);
    return true;
  }
  const frame = async () => (await page.$('#frame-' + (await page.evaluate(() => activeFrame.id.slice(-1))))).contentFrame();
  // A press on a new copy of a slide before it has drawn is lost (the
  // engine runs it in a process of its own), and its drawing is not the
  // page's clock's to wait for: the pointer goes to (x, y), over the copy
  // on show, until that copy says it is under the pointer.
  async function pointAt(x, y) {
    const before = await page.evaluate(() => __pointed);
    const until = Date.now() + 20000;
    for (let i = 0; (await page.evaluate(() => __pointed)) === before; i += 1) {
      if (Date.now() > until) throw new Error('the slide on show never took the pointer');
      await page.mouse.move(x + (i % 2), y);
    }
    await page.mouse.move(x, y);
  }
  async function pointAtFrame() {
    const box = await (await page.$('#' + (await page.evaluate(() => activeFrame.id)))).boundingBox();
    await pointAt(box.x + box.width / 2, box.y + box.height / 2);
  }
  // What the slide on show reported since `from`, once the bridge's port
  // has delivered all it sent before: a pointer movement closes the list,
  // its report coming after every earlier one on the same port.
  async function reportedSince(from) {
    const box = await (await page.$('#' + (await page.evaluate(() => activeFrame.id)))).boundingBox();
    await pointAt(box.x + box.width / 2 + 1, box.y + box.height - 2);
    const all = await page.evaluate((k) => __seen.slice(k), from);
    const last = all.map((m) => m.type).lastIndexOf('bridge-pointer');
    return all.slice(0, last).filter((m) => String(m.type).startsWith('bridge-') && m.type !== 'bridge-pointer');
  }
  return Object.assign(opened, { loads, fetches, counter, loaded, waitFor, enter, press, frame, pointAt, pointAtFrame, reportedSince });
}

test('navigation walks past hidden slides; Home and End reach hidden ones', LIMIT, async () => {
  const v = await viewerPage();
  const cases = [
    ['Right from slide 1 over two hidden slides', 0, { hidden: [1, 2] }, ['ArrowRight'], '4 / 6', true],
    ['a show asked to open on a hidden slide', 0, { hidden: [0] }, [], '2 / 6', true],
    ['a looping deck wraps at the end', 5, { loop: true }, ['ArrowRight'], '1 / 6', true],
    ['a looping deck wraps back at the start', 0, { loop: true, hidden: [5] }, ['ArrowLeft'], '5 / 6', true],
    ['the last slide of a deck that does not loop stays', 5, {}, ['ArrowRight'], '6 / 6', false],
    ['every slide hidden: open on the one asked for, then nowhere', 2, { hidden: [0, 1, 2, 3, 4, 5] },
      ['ArrowRight'], '3 / 6', false],
    ['one shown slide on a looping deck loads again', 3, { loop: true, hidden: [0, 1, 2, 4, 5] }, ['ArrowRight'], '4 / 6', true],
    ['Home to a hidden first slide', 2, { hidden: [0, 5] }, ['Home'], '1 / 6', true],
    ['End to a hidden last slide', 2, { hidden: [0, 5] }, ['End'], '6 / 6', true],
  ];
  for (const [why, start, setup, keys, counter, moved] of cases) {
    await v.enter(start, setup);
    let any = false;
    for (const key of keys) any = (await v.press(key)) || any;
    assert.equal(await v.counter(), counter, why);
    if (keys.length) assert.equal(any, moved, why + ': whether a slide was asked for');
  }
  await v.enter(0, { hidden: [1, 2] });
  await v.press('ArrowRight');
  const seen = await v.page.evaluate(() => ({
    title: __win.title,
    frames: ['frame-a', 'frame-b'].map((id) => [document.getElementById(id).getAttribute('sandbox'),
      document.getElementById(id).classList.contains('active')]),
    presenting: document.body.classList.contains('presenting'),
    awake: __calls.filter((c) => c[0] === 'set_stay_awake').map((c) => c[1].on).pop(),
  }));
  assert.equal(seen.title, 'Deck \u2014 Slide 4 (4/6)');
  assert.deepEqual(seen.frames.map((f) => f[0]), ['allow-scripts', 'allow-scripts']);
  assert.equal(seen.frames.filter((f) => f[1]).length, 1, 'one frame is on screen');
  assert.deepEqual([seen.presenting, seen.awake], [true, true]);
  assert.deepEqual(v.pageErrors, []);
  await v.page.close();
});

test('the lock: moves during a change and before 450 ms after the load are dropped', LIMIT, async () => {
  const v = await viewerPage();
  await v.enter(0);
  const start = (await v.fetches()).length;
  await v.page.keyboard.press('ArrowRight');
  await v.waitFor(async () => (await v.page.evaluate(() => document.getElementById('counter').textContent)) === '2 / 6');
  await v.page.keyboard.press('ArrowRight');
  assert.equal((await v.fetches()).length, start + 1, 'a move right after the load is dropped');
  await v.page.clock.runFor(449);
  await v.page.keyboard.press('ArrowRight');
  assert.equal((await v.fetches()).length, start + 1, 'and still at 449 ms');
  await v.page.clock.runFor(1);
  assert.equal(await v.press('ArrowRight'), true, 'at 450 ms a move is taken');
  assert.equal(await v.counter(), '3 / 6');

  // A slide that answers slowly holds every move while it comes: End goes
  // past the slides fetched ahead.
  await v.page.evaluate(() => {
    __answers.get_slide = (a) => new Promise((resolve) => { window.__slow = () => resolve(__deck.slides[a.index].html); });
  });
  const before = await v.loads();
  await v.page.keyboard.press('End');
  await v.page.keyboard.press('ArrowLeft');
  await v.page.keyboard.press('ArrowRight');
  assert.deepEqual((await v.fetches()).slice(-2), [2, 5], 'one change for three moves');
  await v.waitFor(() => v.page.evaluate(() => typeof window.__slow === 'function'));
  await v.page.evaluate(() => { delete __answers.get_slide; __slow(); });
  await v.loaded(before);
  assert.equal(await v.counter(), '6 / 6');
  await v.page.close();
});

test('the shown slides on either side are read ahead, for one show only', LIMIT, async () => {
  const v = await viewerPage();
  const asked = () => v.page.evaluate(() => __calls.filter((c) => c[0] === 'get_slide').map((c) => c[1].index));
  await v.enter(2, { hidden: [1, 4] });
  await v.waitFor(async () => (await asked()).length === 3);
  assert.deepEqual(await asked(), [2, 3, 0], 'the slide shown, then the next and the previous shown ones');
  assert.equal(await v.press('ArrowRight'), true);
  assert.equal(await v.counter(), '4 / 6');
  await v.waitFor(async () => (await asked()).length === 4);
  assert.deepEqual((await asked()).slice(3), [5], 'the move asked nothing; the slide left is kept, the next past the hidden one read');
  assert.equal(await v.press('ArrowLeft'), true);
  assert.equal(await v.counter(), '3 / 6');
  assert.equal(await (await v.frame()).evaluate(() => document.querySelector('h1').textContent), 'Slide 3');
  assert.deepEqual((await asked()).slice(3), [5, 0], 'going back to the slide left asks only for the one before it');
  const before = await v.loads();
  await v.page.evaluate(() => showSlide(currentIndex));
  await v.loaded(before);
  assert.equal(await (await v.frame()).evaluate(() => document.querySelector('h1').textContent), 'Slide 3');
  assert.deepEqual((await asked()).slice(3), [5, 0], 'the slide on screen shown again is not read again');

  // The deck may be edited between shows: the next show reads it again.
  await v.page.evaluate(() => {
    __deck.slides[5].html = '<!DOCTYPE html><html><head><title>S6</title></head><body><h1>Edited</h1></body></html>';
    showEditor();
  });
  await v.enter(5);
  assert.equal(await (await v.frame()).evaluate(() => document.querySelector('h1').textContent), 'Edited');
  assert.deepEqual(v.pageErrors, []);
  await v.page.close();
});

test('a load that never comes holds moves for 2,500 ms, then the next change swaps once', LIMIT, async () => {
  const v = await viewerPage();
  await v.enter(0);
  // The next document given to either frame is never loaded.
  await v.page.evaluate(() => {
    const setter = Object.getOwnPropertyDescriptor(HTMLIFrameElement.prototype, 'srcdoc').set;
    window.__swallow = 1;
    for (const f of [document.getElementById('frame-a'), document.getElementById('frame-b')]) {
      Object.defineProperty(f, 'srcdoc', {
        configurable: true,
        set(value) {
          if (window.__swallow > 0) { window.__swallow -= 1; return; }
          setter.call(this, value);
        },
      });
    }
  });
  const fetched = (await v.fetches()).length;
  await v.page.keyboard.press('ArrowRight');
  await v.waitFor(() => v.page.evaluate(() => window.__swallow === 0));
  await v.page.clock.runFor(2499);
  await v.page.keyboard.press('ArrowRight');
  assert.equal((await v.fetches()).length, fetched + 1, 'held at 2,499 ms');
  await v.page.clock.runFor(1);
  assert.equal(await v.press('ArrowRight'), true, 'let go at 2,500 ms');
  assert.ok(v.consoleLines.some((l) => l.text === '[ovradeck] slide transition never reported a load; unlocking navigation'));
  const seen = await v.page.evaluate(() => ({
    counter: document.getElementById('counter').textContent,
    shown: activeFrame.classList.contains('active'),
    other: bufferFrame.classList.contains('active'),
    index: currentIndex,
  }));
  assert.deepEqual(seen, { counter: '3 / 6', shown: true, other: false, index: 2 });
  await v.page.close();
});

test('a slide that cannot be read keeps the index, the counter and the title', LIMIT, async () => {
  const v = await viewerPage();
  await v.page.evaluate(() => {
    __answers.get_slide = (a) => {
      if (a.index === 1) throw 'File not found in archive: s2.html';
      return __deck.slides[a.index].html;
    };
  });
  await v.enter(0);
  const before = await v.page.evaluate(() => [currentIndex, document.getElementById('counter').textContent, __win.title]);
  await v.page.keyboard.press('ArrowRight');
  await v.waitFor(() => v.consoleLines.some((l) => l.text.startsWith('[ovradeck] showSlide failed:')));
  assert.deepEqual(await v.page.evaluate(() => [currentIndex, document.getElementById('counter').textContent, __win.title]), before);
  await v.page.evaluate(() => { delete __answers.get_slide; });
  assert.equal(await v.press('ArrowRight'), true, 'the lock went at once, and the next move asks for the same slide');
  assert.deepEqual((await v.fetches()).slice(-2), [1, 1]);
  assert.equal(await v.counter(), '2 / 6');
  await v.page.close();
});

test('the show hears its bridge only: what a slide forges moves nothing; only show keys cross, never with Ctrl', LIMIT, async () => {
  const v = await viewerPage();
  await v.page.evaluate(() => {
    __deck.slides[0].html = '<!DOCTYPE html><html><head></head><body><h1>Slide 1</h1><input id="field"></body></html>';
  });
  await v.enter(0);
  await v.pointAtFrame();
  const f = await v.frame();
  // The messages a slide once moved the show with, and a greeting of its
  // own with a key it made up and a port it holds.
  await f.evaluate(() => {
    for (const m of [{ type: 'ovradeck-keydown', key: 'End', code: 'End' }, { type: 'ovradeck-action', action: 'last' },
      { type: 'ovradeck-plain-click' }, { source: 'ovradeck-show', type: 'key', payload: { key: 'End' } }]) {
      parent.postMessage(m, '*');
    }
    const forged = new MessageChannel();
    parent.postMessage({ source: 'ovradeck-show', type: 'hello', key: 'f'.repeat(32) }, '*', [forged.port2]);
    forged.port1.postMessage({ source: 'ovradeck-show', type: 'action', payload: { action: 'last', pressed: true } });
    forged.port1.postMessage({ source: 'ovradeck-show', type: 'key', payload: { key: 'End', code: 'End' } });
  });
  // The person's own keys, typed in the slide's field: only show keys
  // cross, and with Ctrl off.
  await f.click('#field');
  await v.page.evaluate(() => { window.__keys = []; });
  const fetched = (await v.fetches()).length;
  const loadsBefore = await v.loads();
  for (const key of ['Delete', 'F6', 'Control+ArrowRight']) await v.page.keyboard.press(key);
  await v.loaded(loadsBefore);
  assert.deepEqual(await v.page.evaluate(() => __keys), [['ArrowRight', false, false]], 'relayed with Ctrl off');
  assert.equal((await v.fetches()).length, fetched + 1, 'it moves the show, and nothing forged did');
  assert.equal(await v.counter(), '2 / 6');

  // Another frame of the page, whose copy carries a bridge of its own, is
  // not heard.
  await v.page.evaluate(() => {
    const other = document.createElement('iframe');
    other.id = 'other';
    other.setAttribute('sandbox', 'allow-scripts');
    other.style.cssText = 'position: fixed; left: 0; top: 0; width: 200px; height: 100px; z-index: 99999';
    other.srcdoc = withViewerBridge('<!DOCTYPE html><html><head></head><body><input id="there"></body></html>');
    document.body.appendChild(other);
  });
  const other = await (await v.page.waitForSelector('#other')).contentFrame();
  await other.waitForSelector('#there');
  await other.click('#there');
  await v.page.keyboard.press('ArrowRight');
  assert.equal((await v.fetches()).length, fetched + 1, 'nothing moved');
  assert.deepEqual(v.pageErrors, []);
  await v.page.close();
});

test('click actions: slides by id hidden or not, addresses through the host, links that do not navigate', LIMIT, async () => {
  const v = await viewerPage();
  await v.page.evaluate(() => {
    __deck.slides[0].html = '<!DOCTYPE html><html><head></head><body>' +
      '<a id="to5" href="https://example.org/" data-od-action="slide:s5">five</a>' +
      '<button id="gone" data-od-action="slide:nothere">gone</button>' +
      '<button id="web" data-od-action="url:https://example.org/a?b=1">web</button>' +
      '<button id="js" data-od-action="url:javascript:alert(1)">js</button></body></html>';
  });
  await v.enter(0, { hidden: [4] });
  await v.pointAtFrame();
  const f = await v.frame();
  const calls = (name) => v.page.evaluate((n) => __calls.filter((c) => c[0] === n).map((c) => c[1]), name);

  await f.click('#gone');
  await v.waitFor(async () => (await calls('get_slide_ids')).length === 1);
  // A key on the link opens nothing; the host is not asked.
  await f.focus('#web');
  await v.page.keyboard.press('Enter');
  await v.waitFor(() => v.consoleLines.some((l) => l.text ===
    '[ovradeck] action: address not opened: A link opens only when it is clicked in the slide'));
  assert.deepEqual(await calls('open_external'), []);
  await f.click('#web');
  await v.waitFor(async () => (await calls('open_external')).length === 1);
  await f.click('#js');
  await v.waitFor(() => v.consoleLines.some((l) => l.text.startsWith('[ovradeck] action: address not opened:')));
  assert.deepEqual(await calls('open_external'), [{ url: 'https://example.org/a?b=1' }, { url: 'javascript:alert(1)' }]);
  assert.ok(v.consoleLines.some((l) => l.text === '[ovradeck] action: address not opened: That address is not one a link may open'));
  assert.deepEqual(await v.fetches(), [0], 'an unknown id shows nothing');

  const before = await v.loads();
  await f.click('#to5');
  await v.loaded(before);
  assert.equal(await v.counter(), '5 / 6', 'a hidden slide by its id');
  const left = await (await v.page.$('#frame-' + (await v.page.evaluate(() => bufferFrame.id.slice(-1))))).contentFrame();
  assert.equal(await left.evaluate(() => location.href), 'about:srcdoc', 'the link did not navigate its frame');
  await v.page.close();
});

// A slide of things of its own, each in a cell of a grid, and free space
// along the bottom; its handlers count their runs in `__ran`.
const CLICK_SLIDE = '<!DOCTYPE html><html><head><style>' +
  'html, body { margin: 0; height: 100%; } .c { position: absolute; width: 9%; height: 12%; font: 12px sans-serif; }' +
  '</style><script>window.__ran = {}; const ran = (id) => () => { __ran[id] = (__ran[id] || 0) + 1; };' +
  'document.addEventListener("click", (e) => { if (e.target.id === "kept") e.preventDefault(); });' +
  'document.addEventListener("click", (e) => { if (e.target.id === "halted") e.stopPropagation(); }, true);' +
  '</' + 'script></head><body>' +
  [['words', 'p', ''], ['button', 'button', ''], ['listened', 'div', ''], ['attribute', 'div', ' onclick="ran(\'attribute\')()"'],
    ['property', 'div', ''], ['pressed', 'div', ''], ['role', 'span', ' role="Button"'], ['hand', 'div', ''],
    ['field', 'input', ''], ['kept', 'div', ''], ['halted', 'div', ''], ['inner', 'button', ''], ['link', 'a', ' href="https://example.org/" target="_blank"'],
    ['action', 'div', ' data-od-action="nothing"'], ['editable', 'div', ' contenteditable']]
    .map(([id, tag, more], i) => '<' + tag + ' id="' + id + '" class="c"' + more + ' style="left: ' + (i % 8) * 11 + '%; top: ' +
      Math.floor(i / 8) * 15 + '%;' + (id === 'hand' ? ' cursor: pointer' : '') + '">' +
      (id === 'inner' ? '<span id="inside">in</span>' : id) + (tag === 'input' ? '' : '</' + tag + '>')).join('') +
  '<script>document.getElementById("button").addEventListener("click", ran("button"));' +
  'document.getElementById("inner").addEventListener("click", ran("inner"));' +
  'document.getElementById("listened").addEventListener("click", ran("listened"));' +
  'document.getElementById("property").onclick = ran("property");' +
  'document.getElementById("pressed").addEventListener("pointerdown", ran("pressed"));' +
  'document.body.addEventListener("click", ran("body"));' +
  '</' + 'script></body></html>';

test('a click on the slide: only one on nothing of the slide\'s own moves a show set to On click', LIMIT, async () => {
  const v = await viewerPage();
  // On timings, so that what the bridge says moves nothing here.
  await v.page.evaluate((html) => {
    __deck.slides[0].html = html;
    __deck.advance = 'timed';
  }, CLICK_SLIDE);
  await v.enter(0);
  const f = await v.frame();
  const box = await (await v.page.$('#' + (await v.page.evaluate(() => activeFrame.id)))).boundingBox();
  const free = { x: box.x + box.width * 0.5, y: box.y + box.height * 0.9 };
  await v.pointAt(free.x, free.y);
  // The frame's reports: its clicks by the path of what they landed on,
  // and its plain clicks.
  const said = (reports) => reports.map((m) => {
    if (m.type === 'bridge-plain') return 'plain';
    if (m.type !== 'bridge-interact' || m.kind !== 'click') return null;
    return m.path.join('.');
  }).filter(Boolean);
  const heard = async (from) => said(await v.page.evaluate((k) => __seen.slice(k), from));
  const pathOf = (sel) => f.evaluate((s) => {
    const path = [];
    for (let at = document.querySelector(s); at !== document.documentElement; at = at.parentElement) {
      path.unshift(Array.prototype.indexOf.call(at.parentElement.children, at));
    }
    return path.join('.');
  }, sel);
  const bodyPath = await pathOf('body');
  // What the slide said of one click, once the bridge has judged it: once
  // the click's report says it was dispatched (the bridge's timer is set in
  // the same dispatch), the clock runs that timer, then a pointer movement
  // closes the list. A click that is no click reports nothing.
  async function saidOf(click, { isClick = true } = {}) {
    const from = await v.page.evaluate(() => __seen.length);
    await click();
    if (isClick) await v.waitFor(async () => (await heard(from)).some((h) => h !== 'plain'));
    await v.page.clock.runFor(1);
    return said(await v.reportedSince(from));
  }

  assert.deepEqual(await saidOf(() => v.page.mouse.click(free.x, free.y)), [bodyPath, 'plain'], 'free space');
  const own = ['button', 'listened', 'attribute', 'property', 'pressed', 'role', 'hand', 'field', 'kept', 'halted',
    'inside', 'link', 'action', 'editable'];
  for (const id of own) {
    const said = await saidOf(() => f.click('#' + id));
    assert.deepEqual(said, [await pathOf('#' + id)], id + ' is the slide\'s own: no plain click');
  }
  assert.deepEqual(await f.evaluate(() => __ran), { button: 1, inner: 1, listened: 1, attribute: 1, property: 1, pressed: 1,
    body: 1 + own.length - 1 }, 'the slide\'s handlers ran, the one on the body for each click that reached it');
  assert.deepEqual(await saidOf(() => f.click('#words')), [await pathOf('#words'), 'plain'], 'plain words are no control');
  // A drag across the slide and a right click are not clicks that move.
  assert.deepEqual(await saidOf(async () => {
    await v.page.mouse.move(free.x - 200, free.y);
    await v.page.mouse.down();
    await v.page.mouse.move(free.x - 100, free.y, { steps: 4 });
    await v.page.mouse.up();
  }), [bodyPath], 'a drag');
  assert.deepEqual(await saidOf(() => v.page.mouse.click(free.x, free.y, { button: 'right' }), { isClick: false }), [],
    'a right click');
  // A click the slide's script makes is not the person's: nothing of it
  // is reported.
  assert.deepEqual(await saidOf(() => f.evaluate(() => document.body.click()), { isClick: false }), [], 'a scripted click');
  assert.deepEqual(v.pageErrors, []);
  await v.page.close();
});

test('a plain click moves the local show and asks the presenter window, on an On click deck only, never in a joined talk', LIMIT, async () => {
  const v = await viewerPage();
  const plainClick = async () => {
    const from = await v.page.evaluate(() => __seen.length);
    const f = await v.frame();
    const box = await (await v.page.$('#' + (await v.page.evaluate(() => activeFrame.id)))).boundingBox();
    await v.pointAt(box.x + box.width / 2, box.y + box.height * 0.8);
    await v.page.mouse.click(box.x + box.width / 2, box.y + box.height * 0.8);
    // Dispatched once reported; then the bridge's timer runs.
    await v.waitFor(() => v.page.evaluate((k) => __seen.slice(k).some((m) => m.type === 'bridge-interact'), from));
    await v.page.clock.runFor(1);
    await v.waitFor(() => v.page.evaluate((k) => __seen.slice(k).some((m) => m.type === 'bridge-plain'), from));
    return f;
  };

  await v.enter(0);
  const before = await v.loads();
  await plainClick();
  await v.loaded(before);
  assert.equal(await v.counter(), '2 / 6', 'On click: the next slide');

  await v.page.evaluate(() => { __deck.advance = 'timed'; });
  await v.enter(0);
  let fetched = (await v.fetches()).length;
  await plainClick();
  assert.equal((await v.fetches()).length, fetched, 'On timings: a click does not move the show');

  await v.page.evaluate(() => { __deck.advance = 'manual'; });
  await v.enter(0);
  fetched = (await v.fetches()).length;
  await v.page.evaluate(() => { isAudienceMode = true; });
  await plainClick();
  assert.deepEqual(await v.page.evaluate(() => __emitted), [['audience-key', { action: 'next' }]],
    'the audience display asks the presenter window');
  assert.equal((await v.fetches()).length, fetched, 'and does not move by itself');
  await v.page.evaluate(() => { isAudienceMode = false; });

  const was = await v.page.evaluate(() => {
    enterAudienceMode();
    setJoinedDeck(__deck.slides.map((s) => s.html), 0);
    return activeFrame.id;
  });
  await v.waitFor(() => v.page.evaluate((id) => activeFrame.id !== id, was));
  await plainClick();
  assert.equal(await v.page.evaluate(() => currentIndex), 0, 'a joined talk moves with its presenter only');
  assert.deepEqual(await v.page.evaluate(() => __emitted.length), 1);
  assert.deepEqual(v.pageErrors, []);
  await v.page.close();
});

test('the bridge: the effects report counts what applies here; a replay runs the slide and reports nothing', LIMIT, async () => {
  const v = await viewerPage();
  await v.page.evaluate(() => {
    __deck.slides[0].html = '<!DOCTYPE html><html><head><style>' +
      '.btn:hover { color: red } .none:hover { color: blue } a:focus-visible { outline: 0 }' +
      '@media screen { .btn:active { color: green } }</style></head><body><div></div>' +
      '<div><button class="btn" onclick="parent.postMessage({ type: \'slide-clicked\' }, \'*\')">b</button>' +
      '<a href="#x" onmouseover="void 0">a</a><input id="field"><input id="secret" type="Password"></div>' +
      '<script>document.getElementById("field").addEventListener("input", () => ' +
      'parent.postMessage({ type: "slide-typed", value: document.getElementById("field").value }, "*"));</' + 'script>' +
      '</body></html>';
  });
  await v.enter(0);
  const seen = () => v.page.evaluate(() => __seen);
  await v.waitFor(async () => (await seen()).some((m) => m.type === 'bridge-effects'));
  assert.deepEqual((await seen()).find((m) => m.type === 'bridge-effects').found,
    { hover: 1, active: 1, focus: 1, pointer: 1, selectors: ['.btn:hover', 'a:focus-visible', '.btn:active'] });

  await v.pointAtFrame();
  const f = await v.frame();
  await v.page.evaluate(() => { __seen.length = 0; });
  await f.click('.btn');
  await v.waitFor(async () => (await seen()).some((m) => m.type === 'slide-clicked'));
  assert.deepEqual((await v.reportedSince(0)).filter((m) => m.type === 'bridge-interact'),
    [{ type: 'bridge-interact', kind: 'click', path: [1, 1, 0] }]);

  // A password field: keys still reach the show, nothing of it is reported.
  await v.page.evaluate(() => { __seen.length = 0; });
  await f.click('#secret');
  await f.type('#secret', 'hunter2');
  await f.press('#secret', 'Tab');
  await v.waitFor(async () => (await seen()).filter((m) => m.type === 'bridge-key').length >= 8);
  assert.deepEqual((await v.reportedSince(0)).filter((m) => m.type === 'bridge-interact'), [],
    'a password field reports no interaction');
  assert.ok(!JSON.stringify(await seen()).includes('hunter2'), 'its value goes nowhere');

  // Replays reach the slide through its bridge and report nothing; a path
  // past the last child is dropped.
  await v.page.evaluate(() => { __seen.length = 0; });
  await v.page.evaluate(() => {
    replayInFrame(activeFrame, { kind: 'click', path: [1, 9] });
    replayInFrame(activeFrame, { kind: 'input', path: [1, 1, 2], value: 'abc' });
    replayInFrame(activeFrame, { kind: 'click', path: [1, 1, 0] });
  });
  await v.waitFor(async () => (await seen()).some((m) => m.type === 'slide-clicked'));
  assert.deepEqual((await seen()).filter((m) => m.type.startsWith('slide-')).map((m) => m.type === 'slide-typed' ? m.type + ' ' + m.value : m.type),
    ['slide-typed abc', 'slide-clicked']);
  assert.deepEqual(await v.reportedSince(0), [], 'replays report nothing');
  assert.equal(await f.evaluate(() => document.querySelector('style:last-of-type').textContent), '[data-od-action]{cursor:pointer}');
  await v.page.close();
});

// The page's shape in the show: a fixed size keeps its aspect in the middle
// of a window of another shape, with bars beside or above it; a responsive
// deck and a joined talk fill the window.
test('a fixed page size is letterboxed in the show; responsive decks and joined talks fill the window', LIMIT, async () => {
  const v = await viewerPage();
  await v.page.setViewportSize({ width: 1600, height: 900 });
  const box = () => v.page.evaluate(() => {
    const r = activeFrame.getBoundingClientRect();
    return [r.left, r.top, r.width, r.height].map(Math.round);
  });
  const cases = [
    ['a 4:3 page in a 16:9 window: bars left and right', { mode: 'fixed', preset: '4-3', width: 1024, height: 768 }, [200, 0, 1200, 900]],
    ['a portrait page: bars left and right', { mode: 'fixed', preset: 'a4-portrait', width: 794, height: 1122 }, [482, 0, 637, 900]],
    ['a page wider than the window: bars above and below', { mode: 'fixed', preset: 'custom', width: 3200, height: 1000 }, [0, 200, 1600, 500]],
    ['a responsive deck fills the window', { mode: 'responsive', preset: '4-3', width: 1024, height: 768 }, [0, 0, 1600, 900]],
    ['a deck with no page size fills the window', null, [0, 0, 1600, 900]],
  ];
  for (const [why, size, expected] of cases) {
    await v.page.evaluate((s) => { __deck.size = s; }, size);
    await v.enter(0);
    assert.deepEqual(await box(), expected, why);
  }
  await v.page.evaluate(() => { __deck.size = { mode: 'fixed', preset: '4-3', width: 1024, height: 768 }; });
  await v.enter(0);
  await v.page.evaluate(() => enterAudienceMode());
  assert.deepEqual(await box(), [0, 0, 1600, 900], 'a joined talk takes the watcher\'s screen');
  assert.deepEqual(v.pageErrors, []);
  await v.page.close();
});
