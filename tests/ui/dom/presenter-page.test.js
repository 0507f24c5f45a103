'use strict';
// The presenter page over a stand-in shell: moves that a slow host lets
// overlap, the end of the deck with and without looping, a setup that
// cannot be read, and the interface theme it is told.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');

const LIMIT = { timeout: 120000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

// A shell whose host answers from `__deck`, holds back `get_slide` for the
// indices in `__slow` until `__release()`, and records what the page emits.
const SHELL = `
  window.__emits = [];
  window.__slow = new Set();
  const held = [];
  window.__release = () => held.splice(0).forEach((go) => go());
  const deck = () => window.__deck;
  const answers = {
    get_setting: () => deck().theme === undefined ? null : deck().theme,
    get_total_slides: () => deck().slides.length,
    get_show_setup: () => {
      if (deck().setupFails) throw 'poisoned lock: another task failed inside';
      return { loop_show: !!deck().loop, advance: 'manual', hidden: deck().hidden || [],
        durations: deck().slides.map(() => null), advances: deck().slides.map(() => null), default_seconds: null };
    },
    get_slide: (a) => '<!DOCTYPE html><html><body><h1>' + deck().slides[a.index] + '</h1></body></html>',
    get_facilitator_slide: () => null,
    get_slide_size: () => deck().size || null,
    get_slide_info: (a) => ({ notes: '', has_facilitator: false, title: deck().slides[a.index] }),
  };
  const listeners = {};
  window.__OVRA_SHELL__ = {
    core: { invoke: (cmd, args) => new Promise((resolve, reject) => {
      const run = () => { try { resolve(answers[cmd](args || {})); } catch (e) { reject(e); } };
      if (cmd === 'get_slide' && window.__slow.has(args.index)) held.push(run); else setTimeout(run, 0);
    }) },
    event: {
      listen: (name, handler) => { (listeners[name] = listeners[name] || []).push(handler); return Promise.resolve(() => {}); },
      emit: (name, payload) => { __emits.push([name, payload]); return Promise.resolve(); },
    },
    window: { getCurrentWindow: () => ({ isFullscreen: () => Promise.resolve(false), setFullscreen: () => Promise.resolve(),
      close: () => { __emits.push(['closed']); return Promise.resolve(); } }) },
  };
  window.__audienceKey = (action) => (listeners['audience-key'] || []).forEach((h) => h({ payload: { action } }));
`;

async function presenterPage(deck, slide = 0) {
  const opened = await browser.open('/presenter.html?slide=' + slide, {
    init: [{ content: 'window.__deck = ' + JSON.stringify(deck) + ';' }, { content: SHELL }],
  });
  const { page } = opened;
  const state = () => page.evaluate(() => ({
    counter: document.getElementById('counter').textContent,
    current: (/<h1>([^<]*)</.exec(document.getElementById('current-frame').srcdoc) || [])[1] || '',
    next: (/<h1>([^<]*)<|<body>([^<]*)</.exec(document.getElementById('next-frame').srcdoc) || []).slice(1).join(''),
    slides: __emits.filter((e) => e[0] === 'presenter-cmd').map((e) => e[1].cmd === 'slide' ? e[1].index : e[1].cmd),
  }));
  const until = (want) => page.waitForFunction((w) => {
    const c = document.getElementById('counter').textContent;
    return c === w;
  }, want);
  return Object.assign(opened, { state, until });
}

test('two quick moves while the host is slow end on the second; the first is never sent', LIMIT, async () => {
  const { page, state, until, pageErrors } = await presenterPage({ slides: ['A', 'B', 'C', 'D'] });
  await until('1 / 4');
  await page.waitForFunction(() => document.getElementById('next-frame').srcdoc.includes('<h1>B</h1>'));
  // C is slow: the first Next reaches B, whose Up Next waits; the second
  // goes to C, which waits too; then D's read overtakes them.
  await page.evaluate(() => { __slow.add(2); });
  await page.keyboard.press('ArrowRight');
  await until('2 / 4');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.evaluate(() => __release());
  await until('4 / 4');
  await page.waitForFunction(() => document.getElementById('next-frame').srcdoc.includes('End of presentation'));
  await page.evaluate(() => __release());
  await new Promise((r) => setTimeout(r, 200));
  const s = await state();
  assert.deepEqual([s.counter, s.current, s.next], ['4 / 4', 'D', 'End of presentation']);
  assert.deepEqual(s.slides, [0, 1, 3]);
  // Without looping, Next on the last slide does nothing.
  await page.keyboard.press('ArrowRight');
  await page.evaluate(() => __audienceKey('next'));
  await new Promise((r) => setTimeout(r, 200));
  assert.deepEqual((await state()).slides, [0, 1, 3]);
  assert.deepEqual(pageErrors, []);
  await page.close();
});

test('a looping deck previews its first shown slide; keys from the room; a setup that fails runs on click', LIMIT, async () => {
  const looping = await presenterPage({ slides: ['A', 'B', 'C'], loop: true, hidden: [0], theme: 'dark' }, 2);
  await looping.until('3 / 3');
  await looping.page.waitForFunction(() => document.getElementById('next-frame').srcdoc.includes('<h1>B</h1>'));
  assert.equal(await looping.page.evaluate(() => document.documentElement.getAttribute('data-theme')), 'dark');
  // The room's keys move this window; an exit from there is not one.
  await looping.page.evaluate(() => __audienceKey('next'));
  await looping.until('2 / 3');
  await looping.page.evaluate(() => { __audienceKey('exit'); __audienceKey('first'); });
  await looping.until('1 / 3');
  assert.deepEqual((await looping.state()).slides, [2, 1, 0]);
  assert.ok(!(await looping.page.evaluate(() => __emits.some((e) => e[0] === 'closed'))));
  await looping.page.close();

  const failing = await presenterPage({ slides: ['A', 'B'], loop: true, setupFails: true, theme: 'light' }, 1);
  await failing.until('2 / 2');
  await failing.page.waitForFunction(() => document.getElementById('next-frame').srcdoc.includes('End of presentation'));
  assert.equal(await failing.page.evaluate(() => document.getElementById('countdown').hidden), true);
  assert.equal(await failing.page.evaluate(() => document.documentElement.getAttribute('data-theme')), 'light');
  await failing.page.keyboard.press('Escape');
  await failing.page.waitForFunction(() => __emits.some((e) => e[0] === 'closed'));
  assert.deepEqual((await failing.state()).slides, [1, 'exit']);
  await failing.page.close();
});

// The current and next slides keep a fixed page's shape, and the common
// 16:9 for a responsive deck.
test('the slides are drawn at the deck\'s fixed page shape', LIMIT, async () => {
  const cases = [
    ['a 4:3 page', { mode: 'fixed', width: 1024, height: 768 }, 4 / 3],
    ['a portrait page', { mode: 'fixed', width: 794, height: 1122 }, 794 / 1122],
    ['a responsive deck', { mode: 'responsive', width: 1024, height: 768 }, 16 / 9],
    ['no page size', null, 16 / 9],
  ];
  for (const [why, size, ratio] of cases) {
    const { page, until, pageErrors } = await presenterPage({ slides: ['A', 'B'], size });
    await until('1 / 2');
    await page.setViewportSize({ width: 1200, height: 700 });
    const shapes = await page.evaluate(() => ['current-frame', 'next-frame'].map((id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return r.width / r.height;
    }));
    for (const shape of shapes) assert.ok(Math.abs(shape - ratio) < 0.02, why + ': ' + shapes.join(', '));
    assert.deepEqual(pageErrors, []);
    await page.close();
  }
});
