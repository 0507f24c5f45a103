'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');

const { DeckSections: S } = loadPage(['sections']);
const _ = null;
const run = (name, start, end, lead = false) => ({ name, start, end, lead });
const slides = (names) => names.map((section, i) => ({ title: 'S' + i, section }));

test('runs of a names list', () => {
  const cases = [
    [[], []],
    [[_, _], [run(null, 0, 2, true)]],
    [['A', _, 'B'], [run('A', 0, 2), run('B', 2, 3)]],
    [[_, 'A'], [run(null, 0, 1, true), run('A', 1, 2)]],
    [['', 'A', ''], [run(null, 0, 1, true), run('A', 1, 3)]],
    [['A', 'A'], [run('A', 0, 1), run('A', 1, 2)]],
    [[_, 7, 'B'], [run(null, 0, 2, true), run('B', 2, 3)]],
  ];
  for (const [names, runs] of cases) {
    assert.deepEqual(plain(S.ranges(names)), runs, JSON.stringify(names));
  }
});

test('nameOf, any and rangeOf', () => {
  const names = [
    [{ section: 'Intro' }, 'Intro'],
    [{ section: '  Intro ' }, '  Intro '],
    [{ section: ' \t\u00a0' }, null],
    [{ section: '' }, null],
    [{ section: 3 }, null],
    [{}, null],
    [null, null],
  ];
  for (const [slide, name] of names) assert.equal(S.nameOf(slide), name, JSON.stringify(slide));

  assert.equal(S.any([_, '', _]), false);
  assert.equal(S.any([_, 'A']), true);

  const list = [_, 'A', _, 'B'];
  const found = [
    [0, run(null, 0, 1, true)],
    [2, run('A', 1, 3)],
    [3, run('B', 3, 4)],
    [4, null],
    [-1, null],
  ];
  for (const [index, expected] of found) assert.deepEqual(plain(S.rangeOf(list, index)), expected, String(index));
  assert.deepEqual(plain(S.slidesOf(run('A', 1, 3))), [1, 2]);
});

test('passOn hands a section to the slide after it, or lets it go', () => {
  const cases = [
    ['no section here', [_, 'A', _], 0, [_, 'A', _]],
    ['to the next slide', ['A', _, 'B'], 0, [_, 'A', 'B']],
    ['last slide: gone', [_, 'A'], 1, [_, _]],
    ['next has its own', ['A', 'B'], 0, [_, 'B']],
    ['blank counts as none', ['A', '  '], 0, [_, 'A']],
  ];
  for (const [label, names, index, after] of cases) {
    const list = slides(names);
    S.passOn(list, index);
    assert.deepEqual(list.map((s) => s.section), after, label);
  }
});

test('movedOpener finds the one section opener a new order moves by itself', () => {
  const cases = [
    ['identity', ['A', _, 'B'], [0, 1, 2], null],
    ['opener dragged down', ['A', _], [1, 0], 0],
    ['whole section moved up', ['A', _, 'B', _], [2, 3, 0, 1], null],
    ['plain slide moved', [_, 'A', _, _], [0, 1, 3, 2], null],
    ['neighbour swap: the opener counts as moved', [_, 'A', _], [0, 2, 1], 1],
    ['opener dragged to the end', ['A', _, _], [1, 2, 0], 0],
    ['swap of two openers: the first placed', ['A', 'B'], [1, 0], 1],
    ['opener dragged up past a plain slide', [_, _, 'B'], [0, 2, 1], 2],
  ];
  for (const [label, names, order, expected] of cases) {
    assert.equal(S.movedOpener(order, slides(names)), expected, label);
  }
});

test('reordering hands the dragged opener\'s section on first', () => {
  const list = slides(['A', _]);
  const order = [1, 0];
  S.passOn(list, S.movedOpener(order, list));
  const reordered = order.map((old) => list[old]);
  assert.deepEqual(reordered.map((s) => [s.title, s.section]), [['S1', 'A'], ['S0', null]]);
});

test('moveOrder swaps a section with its neighbour, never past the lead run', () => {
  const cases = [
    [[_, 'A', _, 'B'], 2, -1, [0, 3, 1, 2]],
    [[_, 'A', _, 'B'], 1, -1, null],
    [[_, 'A', _, 'B'], 2, 1, null],
    [[_, 'A', _, 'B'], 1, 1, [0, 3, 1, 2]],
    [['A', _, 'B', _, _], 0, 1, [2, 3, 4, 0, 1]],
    [['A', 'B', 'C'], 2, -1, [0, 2, 1]],
    [[], 0, 1, null],
  ];
  for (const [names, k, step, expected] of cases) {
    assert.deepEqual(plain(S.moveOrder(names, k, step)), expected, JSON.stringify([names, k, step]));
  }
});

test('pptxNames puts every slide in a section once any is named', () => {
  const cases = [
    [[_, 'A', _], ['Default Section', 'A', 'A']],
    [[_, _], []],
    [['A', 'B', _], ['A', 'B', 'B']],
    [[], []],
  ];
  for (const [names, expected] of cases) assert.deepEqual(plain(S.pptxNames(names)), expected, JSON.stringify(names));
});
