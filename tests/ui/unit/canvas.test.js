'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { webcrypto } = require('node:crypto');
const { loadPage, plain } = require('../lib/load.js');
const { FIRST_SCRIPT_CASES } = require('../../shared/first-script-cases.js');

// The page's timers and clock are this file's, looked up at each call, so
// a check can mock them.
const page = loadPage(['text-scan', 'canvas-bridge', 'canvas'], {
  crypto: webcrypto,
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (id) => clearTimeout(id),
  Date: { now: () => Date.now() },
});
const C = page.Canvas;
const TOKEN = '0123456789abcdef0123456789abcdef';
const BRIDGE = /<script>\(function bridge\(KEY, ORIGIN\) \{[\s\S]*?\)\("([0-9a-f]{32})", "null"\);<\/script>/;
const HOOK = /<script>\(function consoleHook\(\) \{[\s\S]*?\)\(\);<\/script>/;

// Where the copy's first script lands, as the text before it: the bridge,
// then the console hook, and nothing else changed.
function before(html, token = TOKEN) {
  const out = C.withBridge(html, token);
  const bridge = BRIDGE.exec(out);
  assert.ok(bridge, 'the bridge is in the copy');
  const hook = HOOK.exec(out.slice(bridge.index + bridge[0].length));
  assert.ok(hook && hook.index === 0, 'the console hook follows it');
  const end = bridge.index + bridge[0].length + hook[0].length;
  assert.equal(out.slice(0, bridge.index) + out.slice(end), html, 'nothing else changes');
  return out.slice(0, bridge.index);
}

test('the copy\'s first script goes ahead of anything of the slide that can run', () => {
  for (const [label, html, expected] of FIRST_SCRIPT_CASES) {
    if (typeof html === 'string') assert.equal(before(html), expected, label);
  }
});

test('the key marks the copy once, and only a plain key is taken', () => {
  const out = C.withBridge('<p>x</p>', TOKEN);
  assert.equal(out.split(TOKEN).length, 2);
  assert.ok(out.includes(')("' + TOKEN + '", "null");</script>'));
  assert.equal(out.split('</script>').length, 3, 'neither script holds a closing script tag of its own');
  for (const bad of [undefined, 'short', '"); alert(1); ("' + TOKEN]) {
    const copy = C.withBridge('<p>x</p>', bad);
    const token = BRIDGE.exec(copy);
    assert.ok(token && token[1].length === 32, String(bad));
    assert.ok(!copy.includes('alert(1)'), String(bad));
  }
  assert.notEqual(BRIDGE.exec(C.withBridge(''))[1], BRIDGE.exec(C.withBridge(''))[1]);
});

// Just enough of the editor's window for the controller: an overlay that
// takes boxes, a frame with a window of its own, listeners to fire, and
// ports as the bridge hands them over. The person is at the frame (it has
// the focus, the window a real press's activation) until `w.away()`.
function fakeWindow() {
  const handlers = {};
  const on = (owner) => {
    owner.addEventListener = (type, fn) => { (handlers[owner.name + type] = handlers[owner.name + type] || []).push(fn); };
    owner.removeEventListener = () => {};
  };
  const doc = {
    createElement() {
      return { style: {}, classList: { toggle() {} }, appendChild() {}, set className(v) { this.cls = v; } };
    },
  };
  const activation = { isActive: true, hasBeenActive: true };
  const win = { name: 'win', navigator: { userActivation: activation } };
  on(win);
  doc.defaultView = win;
  const frameWindow = { posted: [], postMessage(m) { this.posted.push(m); }, focus() {} };
  const frame = { name: 'frame', contentWindow: frameWindow, getBoundingClientRect: () => ({ left: 100, top: 50 }) };
  on(frame);
  doc.activeElement = frame;
  const overlay = { ownerDocument: doc, firstChild: null, appendChild() {} };
  const fire = (owner, type, event) => { for (const fn of handlers[owner + type] || []) fn(event); };
  const away = (how) => {
    if (how === 'focus') doc.activeElement = { name: 'body' };
    else activation.isActive = false;
  };
  const back = () => {
    doc.activeElement = frame;
    activation.isActive = true;
  };
  // A press in the frame, as the engine moves the focus there: the frame
  // is the focused element, the window hears its blur, and only then does
  // the frame take the keys, whatever a listener focused meanwhile.
  const pressIn = () => {
    back();
    fire('win', 'blur', {});
    doc.keys = 'frame';
  };
  // A greeting from the frame with `key` and a port of its own: the port
  // keeps what the editor posts into it.
  const greet = (key, over) => {
    const port = { posted: [], closed: false, onmessage: null, postMessage(m) { this.posted.push(plain(m)); }, close() { this.closed = true; } };
    fire('win', 'message', Object.assign({ source: frameWindow, origin: 'null', data: { source: 'ovradeck-canvas', type: 'hello', key },
      ports: [port] }, over));
    return port;
  };
  const report = (port, type, payload) => {
    if (port.onmessage) port.onmessage({ data: { source: 'ovradeck-canvas', type, payload } });
  };
  return { win, doc, frame, frameWindow, overlay, fire, away, back, pressIn, greet, report };
}

const WELCOME = { source: 'ovradeck-editor', type: 'welcome' };

test('the controller takes one greeting for each copy it hands over, and hears only the port it took', () => {
  const w = fakeWindow();
  const seen = [];
  const canvas = C.createCanvas(w.frame, w.overlay, { onSave: () => seen.push('onSave'), onMoved: () => seen.push('onMoved') });
  const key = BRIDGE.exec(canvas.withBridge('<p>x</p>'))[1];
  const cases = [
    ['from another window', key, { source: {} }, false],
    ['from an origin that is not opaque', key, { origin: 'http://127.0.0.1' }, false],
    ['with a guessed key', '0'.repeat(32), {}, false],
    ['without a port', key, { ports: [] }, false],
    ['with two ports', key, { ports: [{}, {}] }, false],
    ['with the copy\'s key', key, {}, true],
    ['a second time', key, {}, false],
  ];
  let taken = null;
  for (const [label, k, over, expected] of cases) {
    const port = w.greet(k, over);
    assert.deepEqual(port.posted, expected ? [WELCOME] : [], label);
    seen.length = 0;
    w.report(port, 'save', {});
    assert.deepEqual(seen, expected ? ['onSave'] : [], label + ': its reports');
    if (expected) taken = port;
  }
  w.report(taken, 'save', {});
  assert.deepEqual(seen, ['onSave'], 'the port taken is still heard');

  // Once the next copy is handed over, the one on its way out is heard for
  // a key for the deck alone (it still has the keys until the next comes),
  // is sent nothing, and is closed when it says it is gone: what it sent
  // before it went may come after the next copy has greeted.
  const next = BRIDGE.exec(canvas.withBridge('<p>y</p>'))[1];
  assert.notEqual(next, key);
  seen.length = 0;
  w.report(taken, 'moved', { dx: 1, dy: 2 });
  w.report(taken, 'save', {});
  canvas.selectPath([0]);
  assert.deepEqual([seen, taken.posted], [['onSave'], [WELCOME]]);
  assert.deepEqual(w.greet(key).posted, [], 'nor is a greeting with the old copy\'s key');
  const port = w.greet(next);
  seen.length = 0;
  w.report(taken, 'moved', { dx: 1, dy: 2 });
  w.report(taken, 'save', {});
  assert.deepEqual([seen, taken.closed], [['onSave'], false], 'its key for the deck, come after the next greeted');
  w.report(taken, 'gone', {});
  seen.length = 0;
  w.report(taken, 'save', {});
  assert.deepEqual([seen, taken.closed], [[], true], 'the copy gone is not heard');
  canvas.selectPath([0, 2]);
  assert.deepEqual(port.posted, [WELCOME, { path: [0, 2], source: 'ovradeck-editor', type: 'select-path' }]);
  assert.deepEqual(w.frameWindow.posted, [], 'nothing goes through the frame\'s window, where a slide would hear it');
});

test('with the shell, the copy carries the console hook alone, and the shell\'s key opens the port', () => {
  const KEY = 'e'.repeat(64);
  page.__OVRA_SHELL__ = { canvasKey: KEY };
  try {
    const w = fakeWindow();
    const canvas = C.createCanvas(w.frame, w.overlay, {});
    const html = '<!DOCTYPE html><html><head><title>t</title></head><body><p>x</p></body></html>';
    const copy = canvas.withBridge(html);
    const hook = HOOK.exec(copy);
    assert.ok(hook && hook.index === '<!DOCTYPE html><html><head>'.length, 'the hook first in the head');
    assert.equal(copy.replace(HOOK, ''), html, 'and nothing else: the shell runs the bridge');
    assert.equal(copy.includes(KEY), false);
    assert.deepEqual(w.greet('f'.repeat(64)).posted, []);
    assert.deepEqual(w.greet(KEY).posted, [WELCOME]);
    assert.deepEqual(w.greet(KEY).posted, [], 'one greeting a copy');
  } finally {
    delete page.__OVRA_SHELL__;
  }
});

test('the controller acts on reports in their shape, and a load it did not start deafens it', () => {
  const w = fakeWindow();
  const seen = [];
  const record = (name) => (payload) => seen.push([name, payload === undefined ? null : JSON.parse(JSON.stringify(payload))]);
  const names = ['onSelect', 'onMoved', 'onSave', 'onTextChanged', 'onConsole', 'onPresent', 'onEditing', 'onUndo', 'onContextMenu',
    'onObjectKey'];
  const canvas = C.createCanvas(w.frame, w.overlay, Object.fromEntries(names.map((n) => [n, record(n)])));
  const key = BRIDGE.exec(canvas.withBridge('<p>x</p>'))[1];
  w.fire('frame', 'load', {});
  const port = w.greet(key);

  const d = {
    id: 'od1', path: [0, 0], tag: 'h1', computed: Object.fromEntries(['color', 'fontSize', 'fontFamily', 'fontWeight', 'fontStyle',
      'textAlign', 'textDecoration', 'textTransform', 'letterSpacing', 'lineHeight', 'paddingInlineStart', 'direction', 'transform',
      'backgroundColor'].map((k) => [k, ''])),
    vmin: 4.5, role: null, group: null, alt: null, action: null, actionTip: null, className: '', text: 'Hi',
    rect: { x: 1, y: 2, w: 3, h: 4 }, box: { w: 3, h: 4 }, slide: { x: 0, y: 0, w: 800, h: 450 }, ancestors: [], childCount: 0,
  };
  const cases = [
    ['a type of no report', 'constructor', {}, []],
    ['a move that is not numbers', 'moved', { dx: '1', dy: 2 }, []],
    ['a move', 'moved', { dx: 1.5, dy: -2 }, [['onMoved', { dx: 1.5, dy: -2 }]]],
    ['a negative step', 'select', Object.assign({}, d, { path: [0, -1] }), []],
    ['a selection', 'select', d, [['onSelect', d]]],
    ['a selection of several', 'select', Object.assign({}, d, { also: [d] }), [['onSelect', Object.assign({}, d, { also: [d] })]]],
    ['a nested list of others', 'select', Object.assign({}, d, { also: [Object.assign({}, d, { also: [d] })] }), []],
    ['text from an edit never opened', 'text-changed', { path: [0, 0], html: 'forged' }, []],
    ['an edit opened', 'editing', { path: [0, 1] }, [['onEditing', { path: [0, 1] }]]],
    ['text for another element', 'text-changed', { path: [0, 0], html: 'forged' }, []],
    ['text whose flag is no flag', 'text-changed', { path: [0, 1], html: 'x', addRow: 1 }, []],
    ['the edit ends', 'text-changed', { path: [0, 1], html: 'typed' }, [['onTextChanged', { path: [0, 1], html: 'typed' }]]],
    ['and only once', 'text-changed', { path: [0, 1], html: 'again' }, []],
    ['a key the editor does not take', 'present', { key: 'F7', shift: false }, []],
    ['a key for the objects', 'object-key', { key: 'Delete' }, [['onObjectKey', { key: 'Delete' }]]],
    ['a letter for the objects', 'object-key', { key: 'v' }, [['onObjectKey', { key: 'v' }]]],
    ['a key the objects do not take', 'object-key', { key: 'a' }, []],
    ['a level of no console', 'console', { level: 'alert', text: 'x' }, []],
    ['a console line', 'console', { level: 'warn', text: 'x' }, [['onConsole', { level: 'warn', text: 'x' }]]],
    ['a save with no payload', 'save', null, []],
    ['a menu, placed in the window', 'contextmenu', { x: 5, y: 6, editable: false, selected: true },
      [['onContextMenu', { x: 105, y: 56, editable: false, selected: true }]]],
  ];
  for (const [label, type, payload, expected] of cases) {
    seen.length = 0;
    w.report(port, type, payload);
    assert.deepEqual(seen, expected, label);
  }
  seen.length = 0;
  port.onmessage({ data: { source: 'ovradeck-slide', type: 'save', payload: {} } });
  assert.deepEqual(seen, [], 'a report of another source');

  // A load the editor did not start deafens the canvas until the next copy.
  seen.length = 0;
  w.fire('frame', 'load', {});
  w.report(port, 'save', {});
  assert.deepEqual([seen, port.closed], [[['onSelect', null]], true], 'revoked: the selection goes, the save is not heard');
  const posted = port.posted.length;
  canvas.selectPath([0]);
  assert.equal(port.posted.length, posted, 'nothing is posted to a page the editor did not load');
  assert.deepEqual(w.greet(key).posted, [], 'the reloaded copy\'s greeting is not taken either');
  const next = BRIDGE.exec(canvas.withBridge('<p>y</p>'))[1];
  w.fire('frame', 'load', {});
  seen.length = 0;
  w.report(w.greet(next), 'save', {});
  assert.deepEqual(seen, [['onSave', null]]);
});

test('a dialog a held report opens keeps the keys once the press is known', (t) => {
  t.mock.timers.enable({ apis: ['setTimeout', 'Date'] });
  const w = fakeWindow();
  const opened = [];
  // Each dialog takes the keys as it opens.
  const dialog = (name) => () => {
    opened.push(name);
    w.doc.keys = name;
  };
  const canvas = C.createCanvas(w.frame, w.overlay, {
    onDiagramEdit: dialog('diagram'), onChartEdit: dialog('chart'), onEquationEdit: dialog('equation'), onContextMenu: dialog('menu'),
  });
  const port = w.greet(BRIDGE.exec(canvas.withBridge('<p>x</p>'))[1]);
  const cases = [['diagram-edit', { path: [0] }, 'diagram'], ['chart-edit', { path: [1] }, 'chart'],
    ['equation-edit', { path: [2] }, 'equation'], ['contextmenu', { x: 1, y: 2, editable: false, selected: false }, 'menu']];
  for (const [type, payload, name] of cases) {
    // The report comes before the page hears of the press that made it.
    w.away('focus');
    w.doc.keys = 'page';
    w.report(port, type, payload);
    t.mock.timers.tick(20);
    assert.deepEqual(opened, [], type + ': not before the press');
    w.pressIn();
    t.mock.timers.tick(20);
    assert.deepEqual([opened, w.doc.keys], [[name], name], type + ': open, with the keys');
    opened.length = 0;
  }
});

test('what changes the slide or the deck counts only when the person is at the frame', (t) => {
  t.mock.timers.enable({ apis: ['setTimeout', 'Date'] });
  // The clock moved in small steps, as time passes: a look at the page
  // arms the next one.
  const pass = (ms) => {
    for (let gone = 0; gone < ms; gone += 10) t.mock.timers.tick(10);
  };
  const names = ['onMoved', 'onSave', 'onTextChanged', 'onPresent', 'onEditing', 'onUndo', 'onContextMenu', 'onChartEdit',
    'onDiagramEdit', 'onEquationEdit', 'onSelect', 'onWheel', 'onConsole', 'onObjectKey'];
  const byHand = [['moved', { dx: 1, dy: 2 }], ['save', {}], ['undo', { redo: false }], ['present', { key: 'F5', shift: false }],
    ['object-key', { key: 'Delete' }],
    ['editing', { path: [0] }], ['contextmenu', { x: 1, y: 2, editable: false, selected: false }], ['chart-edit', { path: [0] }],
    ['diagram-edit', { path: [0] }], ['equation-edit', { path: [0] }]];
  const free = [['select', null], ['wheel', { dy: 1, mode: 0, x: 1, y: 2 }], ['console', { level: 'log', text: 'x' }]];
  for (const how of ['activation', 'focus']) {
    const w = fakeWindow();
    const seen = [];
    const canvas = C.createCanvas(w.frame, w.overlay, Object.fromEntries(names.map((n) => [n, () => seen.push(n)])));
    const key = BRIDGE.exec(canvas.withBridge('<p>x</p>'))[1];
    w.fire('frame', 'load', {});
    const port = w.greet(key);
    const report = (type, payload) => w.report(port, type, payload);

    // No press: what needs one waits for it while a press would still be
    // news, and what came after waits behind it; then only what changes
    // nothing is acted on.
    w.away(how);
    for (const [type, payload] of byHand.concat(free)) report(type, payload);
    report('text-changed', { path: [0], html: 'forged' });
    pass(4900);
    assert.deepEqual(seen, [], how + ': all wait behind the first that needs the hand');
    pass(200);
    assert.deepEqual(seen, ['onSelect', 'onWheel', 'onConsole'], how + ': only what changes nothing');

    // The page hears of the press after the report it made (the slide in
    // a process of its own): the report is acted on then, in its turn.
    seen.length = 0;
    report('contextmenu', { x: 1, y: 2, editable: false, selected: false });
    report('select', null);
    pass(300);
    assert.deepEqual(seen, [], how + ': before the press is known');
    w.back();
    pass(20);
    assert.deepEqual(seen, ['onContextMenu', 'onSelect'], how + ': once it is');

    // An edit the editor asks for is taken when the frame opens it, once.
    w.away(how);
    seen.length = 0;
    canvas.editPath([0, 1]);
    report('editing', { path: [0, 1] });
    report('editing', { path: [0, 1] });
    report('text-changed', { path: [0, 1], html: 'typed' });
    pass(5100);
    assert.deepEqual(seen, ['onEditing', 'onTextChanged'], how + ': the edit asked for');

    seen.length = 0;
    w.back();
    for (const [type, payload] of byHand) report(type, payload);
    assert.equal(seen.length, byHand.length, how + ': all of them by hand');

    // What the copy on its way out still had waiting goes with it, but for
    // a key for the deck, which still waits for the press.
    w.away(how);
    seen.length = 0;
    report('moved', { dx: 1, dy: 2 });
    report('save', {});
    canvas.withBridge('<p>y</p>');
    w.back();
    pass(100);
    assert.deepEqual(seen, ['onSave'], how + ': of the last copy, the key for the deck');

    // A load the editor did not start takes the keys for the deck too.
    w.away(how);
    seen.length = 0;
    const third = BRIDGE.exec(canvas.withBridge('<p>z</p>'))[1];
    // The loads of the copy before and of this one.
    w.fire('frame', 'load', {});
    w.fire('frame', 'load', {});
    const taken = w.greet(third);
    w.report(taken, 'save', {});
    w.fire('frame', 'load', {});
    w.back();
    pass(100);
    assert.deepEqual(seen, ['onSelect'], how + ': after a load of the slide\'s own, only the selection cleared');
  }
});
