'use strict';
// The menu's pure rules: where a menu goes, how the keys move through it,
// how shortcuts read, and how a registry's commands become items.

const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');

const page = loadPage(['shell/context-menu', 'shell/registry-menu']);
const { ContextMenu, RegistryMenu } = page;

test('a menu opens beside the pointer or its item and stays inside a 1280 by 800 window', () => {
  const cases = [
    // [what, x, y, w, h, beside, {left, top}]
    ['room below and to the right', 100, 100, 220, 300, null, { left: 100, top: 100 }],
    ['too near the right edge opens to the left', 1200, 100, 220, 300, null, { left: 980, top: 100 }],
    ['too near the bottom opens above', 100, 700, 220, 300, null, { left: 100, top: 400 }],
    ['at the very corner keeps 4 px off the edges', 2, 2, 220, 300, null, { left: 4, top: 4 }],
    ['taller than the window is pinned to the top', 100, 100, 220, 2000, null, { left: 100, top: 4 }],
    ['wider than the window is pinned to the left', 600, 100, 2000, 300, null, { left: 4, top: 100 }],
    ['a submenu beside its item', 0, 0, 200, 150, { left: 400, right: 620, top: 200 }, { left: 618, top: 196 }],
    ['a submenu with no room on the right goes left', 0, 0, 200, 150, { left: 1000, right: 1220, top: 200 }, { left: 802, top: 196 }],
    ['fractions are taken to whole pixels', 100.4, 100.6, 220, 300, null, { left: 100, top: 101 }],
  ];
  for (const [what, x, y, w, h, beside, want] of cases) {
    assert.deepEqual(plain(ContextMenu.place(x, y, w, h, 1280, 800, beside)), want, what);
  }
});

test('moving through a menu wraps, passes over separators and stops on disabled items', () => {
  const a = { label: 'A' };
  const off = { label: 'Off', disabled: 'Not now.' };
  const sep = { separator: true };
  const items = [a, sep, off, sep, { label: 'D' }];
  const cases = [
    // [from, delta, want]
    [0, 1, 2],
    [2, 1, 4],
    [4, 1, 0],
    [0, -1, 4],
    [-1, 1, 0],
    [-1, -1, 4],
  ];
  for (const [from, delta, want] of cases) assert.equal(ContextMenu.step(items, from, delta), want, from + ' by ' + delta);
  assert.equal(ContextMenu.step([sep, sep], 0, 1), -1);
  assert.equal(ContextMenu.step([], -1, 1), -1);

  const firsts = [
    ['the first usable one', [sep, off, a], 2],
    ['every item disabled: the first, so its reason can be read', [sep, off, { label: 'B', disabled: true }], 1],
    ['only separators', [sep], -1],
  ];
  for (const [what, list, want] of firsts) assert.equal(ContextMenu.firstUsable(list), want, what);
});

test('shortcuts read as the platform writes them', () => {
  const cases = [
    ['Mod+C', true, '\u2318C'],
    ['Shift+Delete', true, '\u21e7\u232b'],
    ['Mod+Shift+Alt+Ctrl+K', true, '\u2318\u21e7\u2325\u2303K'],
    ['Mod+C', false, 'Ctrl+C'],
    ['Mod+Shift+Delete', false, 'Ctrl+Shift+Delete'],
    ['F2', false, 'F2'],
    ['', true, ''],
    [undefined, false, ''],
  ];
  for (const [key, mac, want] of cases) assert.equal(ContextMenu.shortcut(key, mac), want, key + (mac ? ' on a Mac' : ''));
});

const REGISTRY = [
  { id: 'cut', label: 'Cut', icon: 'cut', phone: true, contexts: ['shape', 'image'] },
  { id: 'bold', label: 'Bold', icon: 'bold', phone: true, contexts: ['text'] },
  { id: 'front', label: 'Bring to front', icon: 'front', phone: true, contexts: ['shape'] },
  { id: 'everywhere', label: 'Everywhere', icon: 'star', phone: true, contexts: ['any'] },
  { id: 'desk', label: 'Desk only', icon: 'more', phone: false, contexts: ['shape'] },
];

function built(spec, context, act, all) {
  const ran = [];
  const items = RegistryMenu.build({
    registry: REGISTRY,
    context,
    spec,
    all,
    act: Object.assign({ run: (id) => ran.push(id), blocked: () => false, active: () => false }, act),
  });
  return { items, ran };
}

const shape = (items) => items.map((i) => (i.separator ? '|' : i.label + (i.submenu ? '[' + shape(i.submenu).join(',') + ']' : '')));

test('a registry menu offers a command only where it applies, and leaves no stray separator', () => {
  const cases = [
    ['a section that does not serve the context is dropped', [['cut'], ['bold'], ['front']], 'shape', ['Cut', '|', 'Bring to front']],
    ['two empty sections in a row leave one separator', [['cut'], ['bold'], [null], ['front']], 'shape', ['Cut', '|', 'Bring to front']],
    ['"any" serves every context', [['everywhere', 'bold']], 'text', ['Everywhere', 'Bold']],
    ['an unknown id and a null entry are skipped', [['nope', null, 'cut']], 'image', ['Cut']],
    ['small-surface commands only with all', [['desk', 'cut']], 'shape', ['Cut']],
    ['a group with no usable command is dropped', [[{ group: 'Order', icon: 'arrange', commands: ['bold'] }, 'cut']], 'shape', ['Cut']],
    ['a group keeps its usable commands', [[{ group: 'Order', icon: 'arrange', commands: ['front', 'bold'] }]], 'shape', ['Order[Bring to front]']],
    ['own items pass through in any context', [[{ item: { label: 'Mine' } }], ['bold']], 'shape', ['Mine']],
  ];
  for (const [what, spec, context, want] of cases) assert.deepEqual(plain(shape(built(spec, context).items)), want, what);
  assert.deepEqual(plain(shape(built([['desk', 'cut']], 'shape', {}, true).items)), ['Desk only', 'Cut']);
});

test('a registry item takes its words from the registry, overrides on top, and runs its own command', () => {
  const { items, ran } = built([[{ command: 'bold', label: 'Make it bold', shortcut: 'Mod+B' }]], 'text', {
    active: (id) => id === 'bold',
  });
  assert.deepEqual(plain(items.map(({ action, ...rest }) => rest)), [
    { label: 'Make it bold', icon: 'bold', disabled: false, checked: true, shortcut: 'Mod+B' },
  ]);
  items[0].action();
  assert.deepEqual(ran, ['bold']);
  assert.equal('command' in items[0], false);

  const blocked = built([['cut', 'front']], 'shape', { blocked: (id) => (id === 'cut' ? 'Select something first.' : false) });
  assert.deepEqual(plain(blocked.items.map((i) => [i.label, i.disabled, 'checked' in i])), [
    ['Cut', 'Select something first.', false],
    ['Bring to front', false, false],
  ]);
  assert.equal(RegistryMenu.serves(REGISTRY[0], 'image'), true);
  assert.equal(RegistryMenu.serves(REGISTRY[0], 'text'), false);
});
