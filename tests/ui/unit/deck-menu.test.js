'use strict';
// The command registry against the page it presses buttons on, and the
// program's menus as a person sees them in each place: their items in
// order, the separators between them, and why a greyed item is greyed.

const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');
const { assemblePage } = require('../../../scripts/page.js');

const page = loadPage(['shell/icons', 'shell/registry-menu', 'deck-commands', 'deck-menu', 'ribbon-gallery']);
const { DeckCommands, DeckMenu, ShellIcons, RibbonGallery } = page;
const COMMANDS = DeckCommands.COMMANDS;

test('the registry: unique ids, known tabs and places, icons from the shell set', () => {
  const ids = COMMANDS.map((c) => c.id);
  assert.equal(new Set(ids).size, ids.length, 'an id twice');
  assert.equal(COMMANDS.length, 42);
  const tabs = DeckCommands.TABS.map((t) => t.id);
  assert.deepEqual(plain(DeckCommands.TABS.map((t) => t.label)), ['Home', 'Insert', 'Arrange', 'Format']);
  assert.deepEqual(plain(DeckCommands.CONTEXTS), ['slide', 'shape', 'text', 'table', 'image']);
  for (const c of COMMANDS) {
    assert.ok(tabs.includes(c.tab), c.id + ' tab');
    assert.ok(c.contexts.length > 0 && c.contexts.every((x) => DeckCommands.CONTEXTS.includes(x)), c.id + ' places');
    assert.equal(c.phone, true, c.id);
    assert.ok(Object.prototype.hasOwnProperty.call(ShellIcons.ICONS, c.icon), c.id + ' icon ' + c.icon);
  }
  // The two ribbon ids that read the other way round.
  assert.deepEqual(['forward', 'backward'].map((id) => COMMANDS.find((c) => c.id === id).control), ['arr-down', 'arr-up']);
});

test('every command presses one ribbon button of the main page', () => {
  const html = assemblePage();
  const tags = new Map();
  for (const m of html.matchAll(/<([a-z]+)\b[^>]*\sid="([^"]+)"/g)) {
    tags.set(m[2], (tags.get(m[2]) || []).concat(m[1]));
  }
  for (const c of COMMANDS) assert.deepEqual(tags.get(c.control), ['button'], c.id + ' presses #' + c.control);
});

// A menu as lines: "Label", "Label (reason)", "Label!" for a destructive
// item, "Label >" with its submenu, "---" for a separator.
function lines(items) {
  return items.map((i) => {
    if (i.separator) return '---';
    let text = i.label;
    if (i.danger) text += '!';
    if (typeof i.disabled === 'string') text += ' (' + i.disabled + ')';
    if (i.submenu) text += ' > ' + lines(i.submenu).join(', ');
    return text;
  });
}

const ORDER = 'Order > Bring to front, Bring forward, Send backward, Send to back';
const ALIGN = 'Align > Align left, Align centre, Align right, Align top, Align middle, Align bottom';
const ROTATE = 'Rotate and flip > Rotate left, Rotate right, Flip horizontal, Flip vertical';
const NOTHING = 'Click an element on the slide first.';

const PLACES = [
  ['the space under the slides', { context: 'slides' }, ['New slide']],
  ['the first slide', { context: 'slide', first: true }, [
    'New slide', 'Duplicate', 'Move Up (This is the first slide.)', 'Move Down', '---', 'Add section here', '---', 'Delete slide!',
  ]],
  ['the last slide, which opens a section', { context: 'slide', last: true, hasSection: true }, [
    'New slide', 'Duplicate', 'Move Up', 'Move Down (This is the last slide.)', '---',
    'Add section here (This slide already opens a section.)', '---', 'Delete slide!',
  ]],
  ['text with nothing selected', { context: 'text', selected: false }, [
    'Cut (Select some text first.)', 'Copy (Select some text first.)', 'Paste', '---',
    'Font > Bold, Italic, Underline, Strikethrough, Bigger text, Smaller text',
    'Paragraph > Align left, Align centre, Align right, Bulleted or numbered, Decrease indent, Increase indent',
    'Link', '---', 'Select All',
  ]],
  ['a shape with nothing selected', { hasSelection: false }, [
    'Edit text (' + NOTHING + ')', 'Select parent element (' + NOTHING + ')', '---', 'Cut', 'Copy', 'Paste', '---',
    ORDER, ALIGN, ROTATE, 'Group', 'Ungroup', '---', 'Action\u2026', '---', 'Delete shape!',
  ]],
  ['a chart, drawn from its data', { context: 'shape', hasSelection: true, drawn: true }, [
    'Select parent element', '---', 'Cut', 'Copy', 'Paste', '---',
    ORDER, ALIGN, ROTATE, 'Group', 'Ungroup', '---', 'Action\u2026', '---', 'Delete shape!',
  ]],
  ['a picture', { context: 'image', hasSelection: true }, [
    'Select parent element', '---', 'Cut', 'Copy', 'Paste', '---', 'Replace picture\u2026', 'Alt text\u2026', '---',
    ORDER, ALIGN, ROTATE, 'Group', 'Ungroup', '---', 'Action\u2026', '---', 'Delete picture!',
  ]],
  ['a table', { context: 'table', hasSelection: true }, [
    'Edit text', 'Select parent element', '---', 'Cut', 'Copy', 'Paste', '---',
    'Add row', 'Add column', 'Delete last row', 'Delete last column', 'Header row', '---',
    ORDER, ALIGN, ROTATE, 'Group', 'Ungroup', '---', 'Delete table!',
  ]],
];

test('each place gets its items, reasons and separators', () => {
  const act = { run() {}, blocked: () => false, active: () => false };
  for (const [what, facts, want] of PLACES) {
    assert.deepEqual(plain(lines(DeckMenu.build(COMMANDS, facts, act))), want, what);
  }
});

test('menu items run what they name, and carry their shortcuts and drawings', () => {
  const heard = [];
  const act = {
    run: (id) => heard.push('run ' + id),
    blocked: (id) => (id === 'paste' ? 'Nothing to paste.' : false),
    active: (id) => id === 'bold',
    cut: () => heard.push('cut'),
    newSlide: () => heard.push('newSlide'),
    remove: () => heard.push('remove'),
  };
  const text = DeckMenu.build(COMMANDS, { context: 'text', selected: true }, act);
  const font = text.find((i) => i.label === 'Font').submenu;
  assert.deepEqual(plain(font.slice(0, 3).map((i) => [i.label, i.shortcut, i.checked === true])), [
    ['Bold', 'Mod+B', true], ['Italic', 'Mod+I', false], ['Underline', 'Mod+U', false],
  ]);
  font[1].action();
  text[0].action();
  const shape = DeckMenu.build(COMMANDS, { context: 'shape', hasSelection: true }, act);
  assert.equal(shape.find((i) => i.label === 'Paste').disabled, 'Nothing to paste.');
  shape.find((i) => i.label === 'Delete shape').action();
  const slide = DeckMenu.build(COMMANDS, { context: 'slide' }, act);
  slide[0].action();
  slide.find((i) => i.label === 'Delete slide').action();
  // An action the caller did not give does nothing.
  slide.find((i) => i.label === 'Duplicate').action();
  assert.deepEqual(heard, ['run italic', 'cut', 'run element-delete', 'newSlide', 'remove']);

  const icons = [];
  const walk = (items) => items.forEach((i) => {
    if (i.icon) icons.push(i.icon);
    if (i.submenu) walk(i.submenu);
  });
  for (const [, facts] of PLACES) walk(DeckMenu.build(COMMANDS, facts, act));
  assert.deepEqual(icons.filter((n) => !Object.prototype.hasOwnProperty.call(ShellIcons.ICONS, n)), []);
  assert.deepEqual(plain(DeckMenu.SHORTCUTS), { bold: 'Mod+B', italic: 'Mod+I', underline: 'Mod+U' });
});

test('a gallery strip shows the featured items once each, in their order, or the first few', () => {
  const items = 'abcdefgh'.split('').map((id) => ({ id, name: id.toUpperCase() }));
  const cases = [
    ['no list: the first six', undefined, undefined, 'abcdef'],
    ['an empty list: the first n', [], 3, 'abc'],
    ['a listed id twice and one that matches nothing', ['b', 'b', 'zz'], 6, 'b'],
    ['the order of the list, not cut to n', ['h', 'a', 'c', 'd'], 2, 'hacd'],
  ];
  for (const [what, featured, n, want] of cases) {
    assert.equal(RibbonGallery.featuredItems(items, featured, n).map((i) => i.id).join(''), want, what);
  }
  assert.equal(RibbonGallery.INLINE_COUNT, 6);
  assert.equal(RibbonGallery.create({ items: [] }), null);
});
