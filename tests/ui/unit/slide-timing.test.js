'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');

const { SlideTiming: T } = loadPage(['slide-timing']);

const after = (seconds) => ({ mode: 'after', seconds });
const at = (seconds) => ({ mode: 'at', seconds });
const ctx = (advances, more = {}) => Object.assign({ advances, durations: [], defaultSeconds: null, hidden: [] }, more);

test('normalise: what a stored timing means', () => {
  const cases = [
    ['a stored number', 8, after(8)],
    ['a stored text of a number', '8', after(8)],
    ['zero', 0, null],
    ['an empty text', '', null],
    ['a typed unit is not a stored value', '8s', null],
    ['negative', -3, null],
    ['a flag', true, null],
    ['null', null, null],
    ['absent', undefined, null],
    ['infinite', Infinity, null],
    ['a cue at the very start', at(0), at(0)],
    ['a dwell of zero', after(0), null],
    ['an unknown mode is a dwell', { mode: 'before', seconds: 5 }, after(5)],
    ['no seconds', { mode: 'at' }, null],
    ['null seconds read as zero', { mode: 'at', seconds: null }, at(0)],
    ['seconds as text', { mode: 'at', seconds: '12' }, at(12)],
    ['a negative cue', at(-1), null],
  ];
  for (const [label, raw, timing] of cases) assert.deepEqual(plain(T.normalise(raw)), timing, label);
});

test('resolve: a slide\'s own timing, then rehearsed, then the deck', () => {
  const cases = [
    ['authored wins', ctx([at(30)], { durations: [12], defaultSeconds: 10 }), { mode: 'at', seconds: 30, source: 'slide' }],
    ['rehearsed next', ctx([null], { durations: [12], defaultSeconds: 10 }),
      { mode: 'after', seconds: 12, source: 'rehearsed' }],
    ['the deck default last', ctx([], { defaultSeconds: 10 }), { mode: 'after', seconds: 10, source: 'deck' }],
    ['a rehearsed cue record is still a dwell', ctx([], { durations: [at(4)] }),
      { mode: 'after', seconds: 4, source: 'rehearsed' }],
    ['a rehearsed zero falls through', ctx([], { durations: [at(0)], defaultSeconds: 3 }),
      { mode: 'after', seconds: 3, source: 'deck' }],
    ['nothing: on click', ctx([]), null],
    ['no context', undefined, null],
  ];
  for (const [label, c, timing] of cases) assert.deepEqual(plain(T.resolve(0, c)), timing, label);
});

test('the show clock: offsets, delays and the 250 ms floor', () => {
  const deck = ctx([after(5), after(5), at(30), null]);
  const offsets = [
    ['first slide', deck, 0, 0],
    ['after two dwells', deck, 2, 10],
    ['the cue sets the clock', deck, 3, 30],
    ['a cue behind the clock leaves it', ctx([after(4), after(6), at(3), after(1)]), 4, 11],
    ['an on-click slide stops the walk', ctx([after(5), null, after(5)]), 3, 5],
    ['hidden slides add nothing', ctx([after(5), after(100), after(5)], { hidden: [1] }), 3, 10],
    ['a hidden on-click slide does not stop it', ctx([after(5), null, after(5)], { hidden: [1] }), 3, 10],
  ];
  for (const [label, c, index, seconds] of offsets) {
    assert.equal(T.startOffset(index, c), seconds, label);
    assert.equal(T.rebasedElapsedMs(index, c), seconds * 1000, label);
  }

  const delays = [
    ['a dwell', ctx([after(8)]), 0, 0, 8000],
    ['a short dwell is floored', ctx([after(0.1)]), 0, 0, 250],
    ['a cue ahead', ctx([at(10)]), 4000, 0, 6000],
    ['a cue long past is floored, never zero', ctx([at(10)]), 60000, 0, 250],
    ['a missing clock reads as zero', ctx([at(10)]), undefined, 0, 10000],
    ['a clock that is not a number', ctx([at(10)]), 'soon', 0, 10000],
    ['on click', ctx([null]), 0, 0, null],
  ];
  for (const [label, c, elapsed, index, ms] of delays) assert.equal(T.delayMs(index, c, elapsed), ms, label);

  assert.equal(T.hasAnyTiming(2, ctx([null, after(3)])), true);
  assert.equal(T.hasAnyTiming(1, ctx([null, after(3)])), false);
  assert.equal(T.hasAnyTiming(2, ctx([null, after(3)], { hidden: [1] })), true);
  assert.equal(T.MIN_DELAY_MS, 250);
  assert.equal(T.DEFAULT_DWELL_SECONDS, 10);
  assert.deepEqual(plain(T.MODES), ['after', 'at']);
});

test('parse: what a person types', () => {
  const cases = [
    ['8', 8], ['8s', 8], ['8 sec', 8], [' 8 Seconds ', 8], ['2m', 120], ['1.5 min', 90], ['3 minutes', 180],
    ['1:30', 90], ['1:5', 65], ['1:02:03', 3723], ['90:00', 5400], ['0', 0],
    ['1:60', null], ['.5', null], ['-5', null], ['8 hours', null], ['1:2:3:4', null], ['8ss', null],
    ['', null], ['   ', null], [null, null], [undefined, null],
  ];
  for (const [text, seconds] of cases) assert.equal(T.parse(text), seconds, String(text));
});

test('format and describe', () => {
  const formats = [
    [8, '8s'], [8.25, '8.3s'], [1.15, '1.2s'], [0.04, '0s'], [59.96, '60s'], [60, '1:00'], [90, '1:30'],
    [600, '10:00'], [3723, '1:02:03'], [3599.5, '1:00:00'], [-1, ''], [NaN, ''], ['8', ''],
  ];
  for (const [seconds, text] of formats) assert.equal(T.format(seconds), text, String(seconds));

  const descriptions = [
    [null, 'On click'],
    [{ mode: 'after', seconds: 8, source: 'rehearsed' }, 'After 8s (rehearsed)'],
    [{ mode: 'after', seconds: 10, source: 'deck' }, 'After 10s (deck)'],
    [{ mode: 'after', seconds: 2.5, source: 'slide' }, 'After 2.5s'],
    [{ mode: 'at', seconds: 105, source: 'slide' }, 'At 1:45'],
  ];
  for (const [timing, text] of descriptions) assert.equal(T.describe(timing), text, text);
});
