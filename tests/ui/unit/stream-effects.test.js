'use strict';
// StreamEffects outside a browser: the selector rules, the notice's
// sentence, and the scanner text the viewer writes into slide frames.
// The scan itself needs a style engine and runs in the browser checks.

const test = require('node:test');
const assert = require('node:assert/strict');
const StreamEffects = require('../../../ui/stream-effects.js');

test('withoutPseudo and pseudosIn: the five uncrossable states, the longer focus forms first', () => {
  const cases = [
    ['.row:hover .card', '.row .card', [':hover']],
    ['a:focus-visible', 'a', [':focus-visible']],
    ['.menu:focus-within > a:focus', '.menu > a', [':focus-within']],
    ['button:active:hover', 'button', [':hover', ':active']],
    [':hover', '', [':hover']],
    ['.plain > p', '.plain > p', []],
  ];
  for (const [selector, base, pseudos] of cases) {
    assert.equal(StreamEffects.withoutPseudo(selector), base, selector);
    assert.deepEqual(StreamEffects.pseudosIn(selector), pseudos, selector);
  }
  assert.deepEqual(StreamEffects.UNCROSSABLE, [':hover', ':active', ':focus-visible', ':focus-within', ':focus']);
});

test('describe names the kinds in order, pointer only without hover; anything adds the counts', () => {
  const tail = ' effects your audience will not see. They happen on your screen alone. Clicks and typing do reach the room.';
  const cases = [
    [{ hover: 2, active: 1, focus: 0, pointer: 3 }, 'This slide has hover and press' + tail],
    [{ hover: 1, active: 1, focus: 1, pointer: 0 }, 'This slide has hover, press and focus' + tail],
    [{ hover: 0, active: 0, focus: 0, pointer: 1 }, 'This slide has pointer' + tail],
    [{ hover: 0, active: 2, focus: 0, pointer: 4 }, 'This slide has press and pointer' + tail],
    [{ hover: 0, active: 0, focus: 0, pointer: 0, selectors: [] }, ''],
    [null, ''],
    [{ hover: 'many' }, ''],
  ];
  for (const [found, sentence] of cases) {
    assert.equal(StreamEffects.describe(found), sentence, JSON.stringify(found));
    assert.equal(StreamEffects.anything(found), sentence !== '', JSON.stringify(found));
  }
});

test('the scanner text stands alone and may be written into a script element', () => {
  const text = StreamEffects.scannerSource;
  assert.ok(!/<\/script/i.test(text) && !text.includes('<!--'), 'nothing that ends or bends a script element');
  // Made from its text alone, with none of this module around it.
  const scanner = new Function('return (' + text + ')();')();
  assert.deepEqual(Object.keys(scanner).sort(), ['UNCROSSABLE', 'pseudosIn', 'scan', 'scanPointerHandlers', 'withoutPseudo']);
  assert.equal(scanner.withoutPseudo('.row:hover .card'), '.row .card');
  assert.deepEqual(scanner.scan(null), { hover: 0, active: 0, focus: 0, pointer: 0, selectors: [] });
});
