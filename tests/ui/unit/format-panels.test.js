'use strict';
// The formatting panels' pure rules: the font steps Grow and Shrink go
// to, and the markup of a new table with its clamped size.

const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/load.js');

const { FormatPanels: F } = loadPage(['format-rules', 'format-panels']);

test('Grow and Shrink: the next step in the direction pressed, none past either end', () => {
  const cases = [
    // [size now in vmin, direction, step]
    [2.2, 1, 2.6], [2.23, 1, 2.6], [2.1, 1, 2.2], [2.16, 1, 2.6], [10, 1, null], [12, 1, null],
    [2.2, -1, 2], [2.23, -1, 2], [1.2, -1, null], [1.22, -1, null], [0.5, 1, 1.2],
  ];
  for (const [now, direction, step] of cases) assert.equal(F.fontStep(now, direction), step, now + ' ' + direction);
});

test('a new table: a header row, empty body rows, sizes clamped to 1..30 by 1..12', () => {
  const head = (j) => '<th style="text-align:left;padding:1.4vmin;border-bottom:1px solid var(--od-border);color:var(--od-accent);">Column ' +
    j + '</th>';
  const cell = '<td style="padding:1.4vmin;border-bottom:1px solid var(--od-border);">&nbsp;</td>';
  const open = '<table data-od-role="table" style="width:100%;border-collapse:collapse;font-size:2vmin;">\n  <thead><tr>';
  assert.equal(F.makeTable(1, 1), open + head(1) + '</tr></thead>\n  <tbody></tbody>\n</table>');
  assert.equal(F.makeTable(2, 2), open + head(1) + head(2) + '</tr></thead>\n  <tbody><tr>' + cell + cell + '</tr></tbody>\n</table>');
  const count = (text, what) => text.split(what).length - 1;
  for (const [rows, cols, r, c] of [[50, 20, 30, 12], [0, 0, 1, 1], ['x', '3', 1, 3], [-4, 2.9, 1, 2], ['7.8', 12, 7, 12]]) {
    const t = F.makeTable(rows, cols);
    assert.deepEqual([count(t, '<tr>'), count(t, '<th '), count(t, '<td ')], [r, c, (r - 1) * c], rows + ' x ' + cols);
  }
});
