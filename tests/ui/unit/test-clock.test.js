'use strict';
// The clock end-to-end checks hold in the program's pages: held, a timer
// fires when the clock is moved to its time, and a delay is read as the web
// engine reads it, so a page under a held clock does what it would do
// under the real one.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const SCRIPT = fs.readFileSync(path.join(__dirname, '../../../host/window/page-api/test-clock.js'), 'utf8');

function pageWithClock(held) {
  const win = {
    setTimeout,
    clearTimeout,
    setInterval,
    clearInterval,
    performance: { now: () => performance.now() },
  };
  win.window = win;
  win.top = win;
  vm.runInNewContext(SCRIPT.replace('__OVRA_CLOCK_HELD__', String(held)), win);
  return win;
}

test('a held clock fires each timer at the time the engine would give its delay', () => {
  const win = pageWithClock(true);
  const clock = win.__OVRA_TEST_CLOCK__;
  const start = clock.now();
  const cases = [
    // [delay as asked, ms after it was set that it fires, or null for not within the move]
    [5, 5],
    [1.9, 1],
    [-5, 0],
    [Number.NaN, 0],
    ['3', 3],
    ['soon', 0],
    [undefined, 0],
    [Infinity, 0],
    [2 ** 31 - 1, null],
    [2 ** 31, 0],
    [2 ** 32 + 7, 7],
  ];
  const fired = new Map();
  cases.forEach(([delay], i) => win.setTimeout(() => fired.set(i, clock.now() - start), delay));
  clock.tick(10);
  for (const [i, [delay, at]] of cases.entries()) {
    assert.equal(fired.has(i) ? fired.get(i) : null, at, 'a delay of ' + String(delay));
  }
});

test('a held clock runs timers in time order and an interval at each of its times', () => {
  const win = pageWithClock(true);
  const clock = win.__OVRA_TEST_CLOCK__;
  const start = clock.now();
  const seen = [];
  const every = win.setInterval(() => seen.push('every ' + (clock.now() - start)), 40);
  win.setTimeout(() => seen.push('late ' + (clock.now() - start)), 90);
  win.setTimeout(() => {
    seen.push('early ' + (clock.now() - start));
    win.setTimeout(() => seen.push('set meanwhile ' + (clock.now() - start)), 15);
  }, 10);
  clock.tick(99);
  assert.deepEqual(seen, ['early 10', 'set meanwhile 25', 'every 40', 'every 80', 'late 90']);
  assert.equal(clock.now() - start, 99);
  win.clearInterval(every);
  clock.tick(100);
  assert.equal(seen.length, 5);
  assert.equal(new win.Date().getTime(), clock.now());
});
