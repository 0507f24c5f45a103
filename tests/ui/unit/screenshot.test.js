'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');

// Loads with no document at all, as every page module must.
const { DeckScreenshot } = loadPage(['screenshot']);

test('a drag gives one rectangle whichever way it went, and one under 4 pixels is dropped', () => {
  const cases = [
    [[10, 20], [110, 80], { x: 10, y: 20, w: 100, h: 60 }],
    [[110, 80], [10, 20], { x: 10, y: 20, w: 100, h: 60 }],
    [[10, 80], [110, 20], { x: 10, y: 20, w: 100, h: 60 }],
    [[110, 20], [10, 80], { x: 10, y: 20, w: 100, h: 60 }],
    [[5, 5], [8, 50], null],
    [[5, 5], [50, 8], null],
    [[5, 5], [9, 9], { x: 5, y: 5, w: 4, h: 4 }],
    [[5, 5], [5, 5], null],
  ];
  for (const [a, b, kept] of cases) {
    const r = DeckScreenshot.between({ x: a[0], y: a[1] }, { x: b[0], y: b[1] });
    assert.deepEqual(plain(DeckScreenshot.keptSelection(r)), kept, JSON.stringify([a, b]));
  }
});
