'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');

const { ShowKeys: K } = loadPage(['show-keys']);

// Enough of an element for the key map: its tag, role, href and whether the
// page made it content-editable.
function node(tag, { role, href, editable } = {}) {
  const attrs = {};
  if (role !== undefined) attrs.role = role;
  if (href !== undefined) attrs.href = href;
  return {
    nodeType: 1,
    tagName: tag,
    isContentEditable: editable === true,
    getAttribute: (name) => (name in attrs ? attrs[name] : null),
    hasAttribute: (name) => name in attrs,
  };
}

const body = node('BODY');
const key = (k, target = body, mods = {}) => Object.assign({ key: k, target }, mods);

test('actionFor: the key map, read top to bottom', () => {
  const cases = [
    ['Space', key(' '), 'next'],
    ['old Spacebar', key('Spacebar'), 'next'],
    ['Shift+Space', key(' ', body, { shiftKey: true }), 'prev'],
    ['Shift only matters for Space', key('ArrowRight', body, { shiftKey: true }), 'next'],
    ['ArrowRight', key('ArrowRight'), 'next'],
    ['ArrowDown', key('ArrowDown'), 'next'],
    ['PageDown', key('PageDown'), 'next'],
    ['Enter on the page', key('Enter'), 'next'],
    ['ArrowLeft', key('ArrowLeft'), 'prev'],
    ['ArrowUp', key('ArrowUp'), 'prev'],
    ['PageUp', key('PageUp'), 'prev'],
    ['Backspace', key('Backspace'), 'prev'],
    ['Home', key('Home'), 'first'],
    ['End', key('End'), 'last'],
    ['Escape', key('Escape'), 'exit'],
    ['a key of no meaning', key('b'), null],
    ['F is the windows\' own', key('f'), null],
    ['Escape in an input gives the keys back', key('Escape', node('INPUT')), 'blur'],
    ['Escape in a lower-case textarea', key('Escape', node('textarea')), 'blur'],
    ['a key in a select', key('ArrowDown', node('SELECT')), null],
    ['Space in a text box role', key(' ', node('DIV', { role: 'textbox' })), null],
    ['Escape in a search box role', key('Escape', node('DIV', { role: 'searchbox' })), 'blur'],
    ['a key in a content-editable element', key('ArrowRight', node('P', { editable: true })), null],
    ['Escape in a content-editable element', key('Escape', node('P', { editable: true })), 'blur'],
    ['Enter on a button', key('Enter', node('BUTTON')), null],
    ['Enter on a tab', key('Enter', node('DIV', { role: 'tab' })), null],
    ['Enter on a summary', key('Enter', node('SUMMARY')), null],
    ['Enter on a link', key('Enter', node('A', { href: '#x' })), null],
    ['Enter on an anchor without href', key('Enter', node('A')), 'next'],
    ['Enter on a menu item role', key('Enter', node('LI', { role: 'menuitem' })), null],
    ['Space on a button still turns the slide', key(' ', node('BUTTON')), 'next'],
    ['Ctrl+Right', key('ArrowRight', body, { ctrlKey: true }), null],
    ['Alt+Home', key('Home', body, { altKey: true }), null],
    ['Meta+Space', key(' ', body, { metaKey: true }), null],
    ['Ctrl+Escape in an input', key('Escape', node('INPUT'), { ctrlKey: true }), null],
    ['no target', { key: 'End', target: null }, 'last'],
    ['a text node target', key('End', { nodeType: 3 }), 'last'],
  ];
  for (const [label, event, action] of cases) assert.equal(K.actionFor(event), action, label);
  assert.equal(K.actionFor(null), null);
  assert.deepEqual(plain(K.NAVIGATION), ['next', 'prev', 'first', 'last']);
  assert.ok(Object.isFrozen(K) && Object.isFrozen(K.NAVIGATION));
});

test('handle runs the action, blurs a field, and leaves other keys alone', () => {
  const seen = [];
  const event = (k, target) => {
    const e = key(k, target);
    e.prevented = false;
    e.preventDefault = () => { e.prevented = true; };
    return e;
  };

  const next = event('ArrowRight');
  assert.equal(K.handle(next, (a) => seen.push(a)), true);
  assert.equal(next.prevented, true);

  const input = node('INPUT');
  let blurred = 0;
  input.blur = () => { blurred += 1; };
  const escape = event('Escape', input);
  assert.equal(K.handle(escape, (a) => seen.push(a)), true);
  assert.equal(escape.prevented, true);
  assert.equal(blurred, 1);

  const typed = event('x', input);
  assert.equal(K.handle(typed, (a) => seen.push(a)), false);
  assert.equal(typed.prevented, false);

  const pressed = event('Enter', node('BUTTON'));
  assert.equal(K.handle(pressed, (a) => seen.push(a)), false);
  assert.equal(pressed.prevented, false);

  assert.deepEqual(seen, ['next']);
});
