'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');

const LIMIT = { timeout: 120000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

// The probe pauses each animation as soon as the frame has parsed; long
// durations keep a slow machine from finishing one first (an element's own
// inline duration wins over the library's, as the editor writes it).
const LONG = '600s';

// A declaration the engine drops leaves the property where it was all the
// way through, so a quarter of the way it must differ from both ends.
function assertMoves(run, label) {
  const differs = (a, b) => a.opacity !== b.opacity || a.transform !== b.transform || a.clipPath !== b.clipPath;
  assert.ok(differs(run.quarter, run.start) && differs(run.quarter, run.end),
    label + ' does not move: ' + JSON.stringify(run));
}

test('every transition plays on the slide body in a sandboxed frame', LIMIT, async () => {
  const { page, pageErrors } = await browser.open('/fixtures/effects.html');
  const runs = await page.evaluate(async (long) => {
    const runs = await Promise.all(Transitions.NAMES.map((name) =>
      playInFrame('t-' + name, Transitions.cssFor(name, long), '<p>slide</p>')));
    return Object.fromEntries(Transitions.NAMES.map((name, i) => [name, runs[i]]));
  }, LONG);
  assert.equal(Object.keys(runs).length, 23);
  for (const [name, list] of Object.entries(runs)) {
    if (name === 'none') {
      assert.deepEqual(list, [], 'none runs nothing');
      continue;
    }
    assert.deepEqual(list.map((r) => [r.on, r.name]), [['body', 'od-t-' + name]], name);
    assertMoves(list[0], name);
  }
  assert.deepEqual(pageErrors, []);
  await page.close();
});

test('every element effect plays on its element, from one block', LIMIT, async () => {
  const { page, pageErrors } = await browser.open('/fixtures/effects.html');
  const { names, runs } = await page.evaluate(async (long) => {
    const all = Animations.names();
    const body = all.map((n) => '<div data-od-anim="' + n + '" style="animation-duration: ' + long + '"></div>').join('');
    return { names: all, runs: await playInFrame('effects', Animations.cssForHtml(body), body) };
  }, LONG);
  assert.equal(names.length, 24);
  assert.deepEqual(runs.map((r) => [r.on, r.name]), names.map((n) => [n, 'od-a-' + n]));
  for (const run of runs) assertMoves(run, run.on);
  assert.deepEqual(pageErrors, []);
  await page.close();
});
