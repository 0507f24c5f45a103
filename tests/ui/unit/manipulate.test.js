'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');

// Just enough of a document for the handles: elements with styles,
// attributes, classes and listeners, and a window that takes listeners.
function fakeDocument() {
  const listeners = (owner) => {
    owner.handlers = {};
    owner.addEventListener = (type, fn) => { (owner.handlers[type] = owner.handlers[type] || []).push(fn); };
    owner.removeEventListener = (type, fn) => {
      owner.handlers[type] = (owner.handlers[type] || []).filter((f) => f !== fn);
    };
    owner.fire = (type, event) => { for (const fn of owner.handlers[type] || []) fn(event); };
  };
  const doc = {
    createElement(tag) {
      const classes = new Set();
      const el = {
        tag, style: {}, attrs: {}, children: [], parentNode: null, ownerDocument: doc,
        set className(v) { classes.clear(); String(v).split(' ').forEach((c) => c && classes.add(c)); },
        classList: { add: (c) => classes.add(c), remove: (c) => classes.delete(c), contains: (c) => classes.has(c) },
        setAttribute(name, value) { this.attrs[name] = String(value); },
        appendChild(child) { child.parentNode = this; this.children.push(child); return child; },
        removeChild(child) { this.children = this.children.filter((c) => c !== child); child.parentNode = null; },
      };
      listeners(el);
      return el;
    },
  };
  doc.body = doc.createElement('body');
  doc.defaultView = {};
  listeners(doc.defaultView);
  return doc;
}

function press(target, x, y) {
  const event = { clientX: x, clientY: y, prevented: false, stopped: false,
    preventDefault() { this.prevented = true; }, stopPropagation() { this.stopped = true; } };
  target.fire('pointerdown', event);
  return event;
}

function setUp(modules, selection, viewport) {
  const page = loadPage(modules);
  const doc = fakeDocument();
  const overlay = doc.createElement('div');
  const calls = [];
  const m = page.Manipulate.createManipulator(overlay, {
    getSelection: () => selection,
    getViewport: () => viewport,
    onBegin: (kind) => calls.push(['begin', kind]),
    onResize: (styles, anchor) => calls.push(['resize', plain(styles), plain(anchor)]),
    onMove: (styles) => calls.push(['move', plain(styles)]),
    onCommit: () => calls.push(['commit']),
    onCancel: () => calls.push(['cancel']),
  });
  const layer = overlay.children[0];
  const handle = (dir) => layer.children.find((h) => h.attrs['data-dir'] === dir);
  return { m, doc, win: doc.defaultView, layer, handle, calls };
}

const box = (x, y, w, h, transform = 'none') => ({ rect: { x, y, w, h }, computed: { transform } });

test('resize gestures write widths and heights in vmin', () => {
  const cases = [
    ['west handle past the right edge is floored at 12 px, anchored on the right', 'w', 50, 0, box(100, 100, 40, 40),
      { w: 500, h: 500 }, [['begin', 'resize'], ['resize', { width: '2.4vmin' }, { x: { edge: 'right', at: 140 }, y: null }], ['commit']]],
    ['east handle to 180 px on a 1000 by 500 frame', 'e', 80, 0, box(0, 0, 100, 50), { w: 1000, h: 500 },
      [['begin', 'resize'], ['resize', { width: '36vmin' }, { x: { edge: 'left', at: 0 }, y: null }], ['commit']]],
    ['south-east writes both', 'se', 10, 20, box(10, 10, 100, 50), { w: 1000, h: 500 },
      [['begin', 'resize'], ['resize', { width: '22vmin', height: '14vmin' }, { x: { edge: 'left', at: 10 }, y: { edge: 'top', at: 10 } }],
        ['commit']]],
    ['north writes only the height', 'n', 30, -10, box(10, 10, 100, 50), { w: 1000, h: 500 },
      [['begin', 'resize'], ['resize', { height: '12vmin' }, { x: null, y: { edge: 'bottom', at: 60 } }], ['commit']]],
    ['no viewport: one vmin is one pixel', 'e', 5, 0, box(0, 0, 10, 10), null,
      [['begin', 'resize'], ['resize', { width: '15vmin' }, { x: { edge: 'left', at: 0 }, y: null }], ['commit']]],
  ];
  for (const [label, dir, dx, dy, selection, viewport, expected] of cases) {
    const { m, doc, win, handle, calls } = setUp(['manipulate'], selection, viewport);
    const down = press(handle(dir), 300, 300);
    assert.ok(down.prevented && down.stopped, label);
    assert.ok(m.dragging && doc.body.classList.contains('manip-active'), label);
    win.fire('pointermove', { clientX: 300 + dx, clientY: 300 + dy });
    win.fire('pointerup', {});
    assert.deepEqual(calls, expected, label);
    assert.ok(!m.dragging && !doc.body.classList.contains('manip-active'), label);
  }
});

test('the handles show the box while the pointer moves, and nothing is written until release', () => {
  const { handle, win, calls } = setUp(['manipulate'], box(100, 100, 40, 20), { w: 500, h: 500 });
  press(handle('w'), 0, 0);
  win.fire('pointermove', { clientX: 10, clientY: 0 });
  assert.deepEqual([handle('nw').style.left, handle('e').style.left], ['110px', '140px']);
  win.fire('pointermove', { clientX: 100, clientY: 0 });
  assert.deepEqual([handle('nw').style.left, handle('e').style.left], ['128px', '140px']);
  assert.deepEqual(calls, [['begin', 'resize']]);
});

test('a press released without moving is cancelled and writes nothing', () => {
  const { m, handle, win, calls } = setUp(['manipulate'], box(0, 0, 40, 40), { w: 500, h: 500 });
  press(handle('se'), 5, 5);
  win.fire('pointermove', { clientX: 5, clientY: 5 });
  win.fire('pointerup', {});
  m.beginMove({ clientX: 1, clientY: 1 });
  win.fire('pointerup', {});
  assert.deepEqual(calls, [['begin', 'resize'], ['cancel'], ['begin', 'move'], ['cancel']]);
});

test('moves rewrite the transform, with the arrange rules and without them', () => {
  const cases = [
    ['with the arrange rules', ['text-scan', 'arrange', 'manipulate'], 'none', 'translate(10vmin, 0vmin)'],
    ['after a turn', ['text-scan', 'arrange', 'manipulate'], 'matrix(0, 1, -1, 0, 0, 0)', 'translate(10vmin, 0vmin) rotate(90deg)'],
    ['without them: appended', ['manipulate'], 'rotate(5deg)', 'rotate(5deg) translate(10vmin, 0vmin)'],
    ['without them, from none', ['manipulate'], 'none', 'translate(10vmin, 0vmin)'],
  ];
  for (const [label, modules, transform, expected] of cases) {
    const { m, win, calls } = setUp(modules, box(0, 0, 40, 40, transform), { w: 1000, h: 500 });
    m.beginMove({ clientX: 0, clientY: 0 });
    win.fire('pointermove', { clientX: 50, clientY: 0 });
    win.fire('pointerup', {});
    assert.deepEqual(calls, [['begin', 'move'], ['move', { transform: expected }], ['commit']], label);
    calls.length = 0;
    m.moveBy(50, 0);
    assert.deepEqual(calls, [['move', { transform: expected }], ['commit']], label + ' (moveBy)');
  }
});

test('moveBy with nothing to do writes nothing', () => {
  const { m, calls } = setUp(['manipulate'], box(0, 0, 40, 40), { w: 500, h: 500 });
  m.moveBy(0, 0);
  m.moveBy(Number.NaN, 3);
  const empty = setUp(['manipulate'], null, { w: 500, h: 500 });
  empty.m.moveBy(10, 10);
  empty.m.beginMove({ clientX: 0, clientY: 0 });
  press(empty.handle('e'), 0, 0);
  assert.deepEqual([calls, empty.calls, empty.m.dragging], [[], [], false]);
});

test('snapping replaces the offsets a gesture reports', () => {
  const page = loadPage(['view-layout', 'manipulate']);
  const doc = fakeDocument();
  const overlay = doc.createElement('div');
  const seen = [];
  const m = page.Manipulate.createManipulator(overlay, {
    getSelection: () => box(10, 10, 100, 50),
    getViewport: () => ({ w: 1000, h: 500 }),
    snap: (kind, dir, b, dx, dy) => { seen.push([kind, dir, plain(b)]); return page.ViewLayout.snapDelta(kind, dir, b, dx, dy, 30, null); },
    onResize: (styles) => seen.push(plain(styles)),
  });
  const east = overlay.children[0].children.find((h) => h.attrs['data-dir'] === 'e');
  press(east, 0, 0);
  doc.defaultView.fire('pointermove', { clientX: 37, clientY: 0 });
  doc.defaultView.fire('pointerup', {});
  assert.deepEqual(seen, [['resize', 'e', { x: 10, y: 10, w: 100, h: 50 }], { width: '28vmin' }]);
  m.destroy();
  assert.equal(overlay.children.length, 0);
});

test('the handles hide without a usable selection or when disabled', () => {
  let selection = box(10, 20, 100, 50);
  const page = loadPage(['manipulate']);
  const doc = fakeDocument();
  const overlay = doc.createElement('div');
  const m = page.Manipulate.createManipulator(overlay, { getSelection: () => selection });
  const layer = overlay.children[0];
  assert.equal(layer.style.display, '');
  const se = layer.children.find((h) => h.attrs['data-dir'] === 'se');
  assert.deepEqual([se.style.left, se.style.top], ['110px', '70px']);
  m.setEnabled(false);
  assert.equal(layer.style.display, 'none');
  m.setEnabled(true);
  selection = box(0, 0, 0, 10);
  m.refresh();
  assert.equal(layer.style.display, 'none');
  assert.deepEqual(plain(page.Manipulate.HANDLES.map((h) => h.dir)), ['nw', 'n', 'ne', 'w', 'e', 'sw', 's', 'se']);
});
