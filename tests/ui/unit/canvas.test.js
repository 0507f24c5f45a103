'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { webcrypto } = require('node:crypto');
const { loadPage, plain } = require('../lib/load.js');

const { Canvas: C } = loadPage(['text-scan', 'canvas-bridge', 'canvas'], { crypto: webcrypto });
const TOKEN = '0123456789abcdef0123456789abcdef';

// Where the bridge's script lands, as the text before it.
function before(html, token = TOKEN) {
  const out = C.withBridge(html, token);
  const at = out.indexOf('<script>(function bridge(');
  assert.ok(at >= 0, 'the bridge is in the copy');
  const end = out.indexOf('</script>', at) + '</script>'.length;
  assert.equal(out.slice(0, at) + out.slice(end), html, 'nothing else changes');
  return out.slice(0, at);
}

test('the bridge is the copy\'s first script, ahead of anything of the slide', () => {
  const cases = [
    ['after the head tag of a plain document', '<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="UTF-8">',
      '<!DOCTYPE html>\n<html lang="en">\n<head>'],
    ['comments and white space may come first', '<!doctype html><!-- made by hand -->\n<html>\n  <HEAD data-x="a">',
      '<!doctype html><!-- made by hand -->\n<html>\n  <HEAD data-x="a">'],
    ['a slide script before the head: first of all', '<html><script>watch()</script><head></head>', ''],
    ['a slide script after the doctype: right after the doctype', '<!DOCTYPE html><script>watch()</script><head>', '<!DOCTYPE html>'],
    ['a header is not the head', '<!DOCTYPE html><body><header><h1>x</h1></header></body>', '<!DOCTYPE html>'],
    ['a head tag inside a comment is not the head', '<!-- <head> --><p>x</p>', ''],
    ['a fragment', '<div class="slide">x</div>', ''],
    ['an html tag with a ">" in a quoted attribute: earlier, never later', '<html data-a="x>y"><head>', ''],
    ['two html tags are not a preamble', '<html><html><head>', ''],
    ['a head tag with a ">" in a quoted value: after the whole tag', '<!DOCTYPE html><html><head data-x="a>"><title>',
      '<!DOCTYPE html><html><head data-x="a>">'],
  ];
  for (const [label, html, expected] of cases) assert.equal(before(html), expected, label);
});

test('the token marks the copy once, and only a plain token is taken', () => {
  const out = C.withBridge('<p>x</p>', TOKEN);
  assert.equal(out.split(TOKEN).length, 2);
  assert.ok(out.includes(')("' + TOKEN + '");</script>'));
  assert.equal(out.indexOf('</script>'), out.lastIndexOf('</script>'), 'the bridge holds no closing script tag of its own');
  for (const bad of [undefined, 'short', '"); alert(1); ("' + TOKEN]) {
    const copy = C.withBridge('<p>x</p>', bad);
    const token = /\)\("([0-9a-f]+)"\);<\/script>/.exec(copy);
    assert.ok(token && token[1].length === 32, String(bad));
    assert.ok(!copy.includes('alert(1)'), String(bad));
  }
  assert.notEqual(/\("([0-9a-f]+)"\)/.exec(C.withBridge(''))[1], /\("([0-9a-f]+)"\)/.exec(C.withBridge(''))[1]);
});

// Just enough of the editor's window for the controller: an overlay that
// takes boxes, a frame with a window of its own, listeners to fire. The
// person is at the frame (it has the focus, the window a real press's
// activation) until `w.away()`.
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
  return { win, frame, frameWindow, overlay, fire, away, back };
}

test('the controller acts only on reports from its frame, with the copy\'s token, in their shape', () => {
  const w = fakeWindow();
  const seen = [];
  const record = (name) => (payload) => seen.push([name, payload === undefined ? null : JSON.parse(JSON.stringify(payload))]);
  const names = ['onSelect', 'onMoved', 'onSave', 'onTextChanged', 'onConsole', 'onPresent', 'onEditing', 'onUndo', 'onContextMenu'];
  const canvas = C.createCanvas(w.frame, w.overlay, Object.fromEntries(names.map((n) => [n, record(n)])));
  const copy = canvas.withBridge('<p>x</p>');
  const token = /\)\("([0-9a-f]{32})"\);<\/script>/.exec(copy)[1];
  w.fire('frame', 'load', {});
  const report = (type, payload, over) => w.fire('win', 'message', Object.assign({
    source: w.frameWindow, origin: 'null', data: { source: 'ovradeck-canvas', token, type, payload },
  }, over));

  const d = {
    id: 'od1', path: [0, 0], tag: 'h1', computed: Object.fromEntries(['color', 'fontSize', 'fontFamily', 'fontWeight', 'fontStyle',
      'textAlign', 'textDecoration', 'textTransform', 'letterSpacing', 'lineHeight', 'paddingInlineStart', 'direction', 'transform',
      'backgroundColor'].map((k) => [k, ''])),
    vmin: 4.5, role: null, group: null, alt: null, action: null, actionTip: null, className: '', text: 'Hi',
    rect: { x: 1, y: 2, w: 3, h: 4 }, box: { w: 3, h: 4 }, slide: { x: 0, y: 0, w: 800, h: 450 }, ancestors: [], childCount: 0,
  };
  const cases = [
    ['another window', 'moved', { dx: 1, dy: 2 }, { source: {} }, []],
    ['an origin that is not opaque', 'moved', { dx: 1, dy: 2 }, { origin: 'http://127.0.0.1' }, []],
    ['a guessed token', 'save', {}, { data: { source: 'ovradeck-canvas', token: '0'.repeat(32), type: 'save', payload: {} } }, []],
    ['a type of no report', 'constructor', {}, {}, []],
    ['a move that is not numbers', 'moved', { dx: '1', dy: 2 }, {}, []],
    ['a move', 'moved', { dx: 1.5, dy: -2 }, {}, [['onMoved', { dx: 1.5, dy: -2 }]]],
    ['a negative step', 'select', Object.assign({}, d, { path: [0, -1] }), {}, []],
    ['a selection', 'select', d, {}, [['onSelect', d]]],
    ['a selection of several', 'select', Object.assign({}, d, { also: [d] }), {}, [['onSelect', Object.assign({}, d, { also: [d] })]]],
    ['a nested list of others', 'select', Object.assign({}, d, { also: [Object.assign({}, d, { also: [d] })] }), {}, []],
    ['text from an edit never opened', 'text-changed', { path: [0, 0], html: 'forged' }, {}, []],
    ['an edit opened', 'editing', { path: [0, 1] }, {}, [['onEditing', { path: [0, 1] }]]],
    ['text for another element', 'text-changed', { path: [0, 0], html: 'forged' }, {}, []],
    ['text whose flag is no flag', 'text-changed', { path: [0, 1], html: 'x', addRow: 1 }, {}, []],
    ['the edit ends', 'text-changed', { path: [0, 1], html: 'typed' }, {}, [['onTextChanged', { path: [0, 1], html: 'typed' }]]],
    ['and only once', 'text-changed', { path: [0, 1], html: 'again' }, {}, []],
    ['a key the editor does not take', 'present', { key: 'F7', shift: false }, {}, []],
    ['a level of no console', 'console', { level: 'alert', text: 'x' }, {}, []],
    ['a console line', 'console', { level: 'warn', text: 'x' }, {}, [['onConsole', { level: 'warn', text: 'x' }]]],
    ['a save with no payload', 'save', null, {}, []],
    ['a menu, placed in the window', 'contextmenu', { x: 5, y: 6, editable: false, selected: true }, {},
      [['onContextMenu', { x: 105, y: 56, editable: false, selected: true }]]],
  ];
  for (const [label, type, payload, over, expected] of cases) {
    seen.length = 0;
    report(type, payload, over);
    assert.deepEqual(seen, expected, label);
  }

  // A load the editor did not start deafens the canvas until the next copy.
  seen.length = 0;
  w.fire('frame', 'load', {});
  report('save', {});
  assert.deepEqual(seen, [['onSelect', null]], 'revoked: the selection goes, the save is not heard');
  seen.length = 0;
  const posted = w.frameWindow.posted.length;
  canvas.selectPath([0]);
  assert.equal(w.frameWindow.posted.length, posted, 'nothing is posted to a page the editor did not load');
  const next = /\)\("([0-9a-f]{32})"\);<\/script>/.exec(canvas.withBridge('<p>y</p>'))[1];
  assert.notEqual(next, token);
  w.fire('frame', 'load', {});
  w.fire('win', 'message', { source: w.frameWindow, origin: 'null', data: { source: 'ovradeck-canvas', token: next, type: 'save', payload: {} } });
  assert.deepEqual(seen, [['onSave', null]]);
  canvas.selectPath([0, 2]);
  assert.deepEqual(plain(w.frameWindow.posted.pop()), { path: [0, 2], source: 'ovradeck-editor', type: 'select-path' });
});

test('what changes the slide or the deck counts only when the person is at the frame', () => {
  const names = ['onMoved', 'onSave', 'onTextChanged', 'onPresent', 'onEditing', 'onUndo', 'onContextMenu', 'onChartEdit',
    'onDiagramEdit', 'onEquationEdit', 'onSelect', 'onWheel', 'onConsole'];
  const byHand = [['moved', { dx: 1, dy: 2 }], ['save', {}], ['undo', { redo: false }], ['present', { key: 'F5', shift: false }],
    ['editing', { path: [0] }], ['contextmenu', { x: 1, y: 2, editable: false, selected: false }], ['chart-edit', { path: [0] }],
    ['diagram-edit', { path: [0] }], ['equation-edit', { path: [0] }]];
  const free = [['select', null], ['wheel', { dy: 1, mode: 0, x: 1, y: 2 }], ['console', { level: 'log', text: 'x' }]];
  for (const how of ['activation', 'focus']) {
    const w = fakeWindow();
    const seen = [];
    const canvas = C.createCanvas(w.frame, w.overlay, Object.fromEntries(names.map((n) => [n, () => seen.push(n)])));
    const token = /\)\("([0-9a-f]{32})"\);<\/script>/.exec(canvas.withBridge('<p>x</p>'))[1];
    w.fire('frame', 'load', {});
    const report = (type, payload) => w.fire('win', 'message', {
      source: w.frameWindow, origin: 'null', data: { source: 'ovradeck-canvas', token, type, payload },
    });
    w.away(how);
    for (const [type, payload] of byHand.concat(free)) report(type, payload);
    report('text-changed', { path: [0], html: 'forged' });
    assert.deepEqual(seen, ['onSelect', 'onWheel', 'onConsole'], how + ': only what changes nothing');

    // An edit the editor asks for is taken when the frame opens it, once.
    seen.length = 0;
    canvas.editPath([0, 1]);
    report('editing', { path: [0, 1] });
    report('editing', { path: [0, 1] });
    report('text-changed', { path: [0, 1], html: 'typed' });
    assert.deepEqual(seen, ['onEditing', 'onTextChanged'], how + ': the edit asked for');

    seen.length = 0;
    w.back();
    for (const [type, payload] of byHand) report(type, payload);
    assert.equal(seen.length, byHand.length, how + ': all of them by hand');
  }
});
