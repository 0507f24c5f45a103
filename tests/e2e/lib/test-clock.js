'use strict';
// The test clock of the program's windows: under --automation the test
// configuration's "clocks" gives the pages of the windows it names a clock
// a check holds and moves (host/window/page-api/test-clock.js), so that a
// countdown, a timed advance or a rehearsed time reads what the check asked
// for however slow the machine. Each call acts on the window WebDriver is
// on.

const fs = require('node:fs');
const path = require('node:path');

/** The environment that gives these windows a clock: { label: 'held' | 'running' }. */
function clockEnv(home, clocks) {
  const file = path.join(home.root, 'test-clock.json');
  fs.writeFileSync(file, JSON.stringify({ clocks }));
  return { OVRADECK_TEST_CONFIG: file };
}

const hold = (app) => app.run(() => window.__OVRA_TEST_CLOCK__.hold());
const release = (app) => app.run(() => window.__OVRA_TEST_CLOCK__.release());

/**
 * Moves the clock on by `ms`, `step` at a time, and after each step waits
 * for `settled()` (when given) to say the page has caught up, as a page on
 * a fast machine would have.
 */
async function moveClock(app, ms, { step = ms, settled } = {}) {
  for (let done = 0; done < ms; done += step) {
    await app.run((n) => window.__OVRA_TEST_CLOCK__.tick(n), Math.min(step, ms - done));
    if (settled) await settled();
  }
}

// The main window's show: counts the slides it asked for and the ones that
// came, from the page's own log lines, so that a held clock is moved on
// only once the show has caught up with it.
async function countShowLoads(app) {
  await app.run(() => {
    if (window.__showLoads) return null;
    window.__showLoads = { asked: 0, came: 0 };
    const log = console.log.bind(console);
    console.log = (...parts) => {
      if (parts[0] === '[ovradeck]' && parts[1] === 'showing slide') __showLoads.asked += 1;
      if (parts[0] === '[ovradeck]' && parts[1] === 'iframe loaded for slide') __showLoads.came += 1;
      log(...parts);
    };
    return null;
  });
}

async function showCaughtUp(app) {
  const { waitFor } = require('./app');
  await waitFor('the show to catch up', async () => (await app.run(() => __showLoads.asked === __showLoads.came)).value);
}

/** Moves a held show on by `ms` in steps of 50 ms, the show caught up after each. */
const runShow = (app, ms) => moveClock(app, ms, { step: 50, settled: () => showCaughtUp(app) });

module.exports = { clockEnv, hold, release, moveClock, countShowLoads, showCaughtUp, runShow };
