'use strict';
// The show clock in the viewer, over a stand-in host and with the page's
// clock standing still unless a check moves it: timed advances by dwell and
// by cue, rebasing on a move by hand, loops, the lock a short dwell meets,
// the rehearsal's records and the narration prompt's sentences.

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { startBrowser, FIXTURES } = require('../lib/browser.js');

const LIMIT = { timeout: 180000 };
const HOST = { path: path.join(FIXTURES, 'fake-host.js') };
const NOW = Date.parse('2026-03-01T09:00:00Z');
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

const slideDoc = (n) => `<!DOCTYPE html><html><head><title>S${n}</title></head><body><h1>Slide ${n}</h1></body></html>`;

// Each counter change with the page clock's reading, from the show's start.
const SETUP = `
  window.__deck = { loop: false, slides: [1, 2, 3, 4, 5, 6].map((n) => ({
    title: 'Slide ' + n, id: 's' + n, html: (${slideDoc.toString()})(n) })) };
  window.__shown = [];
  window.__answers = { set_slide_duration: null };
  if (window.top === window) document.addEventListener('DOMContentLoaded', () => {
    new MutationObserver(() => __shown.push([Date.now(), document.getElementById('counter').textContent]))
      .observe(document.getElementById('counter'), { childList: true, characterData: true, subtree: true });
  });
`;

const after = (seconds) => ({ mode: 'after', seconds });
const at = (seconds) => ({ mode: 'at', seconds });

async function showPage() {
  const opened = await browser.open('/index.html', { init: [{ content: SETUP }, HOST], clock: { time: NOW, paused: true } });
  const { page } = opened;
  await page.waitForFunction(() => document.readyState === 'complete' && window.currentMode === 'start');
  const count = (lead) => opened.consoleLines.filter((l) => l.text.startsWith(lead)).length;
  const asked = () => count('[ovradeck] showing slide ');
  const loads = () => count('[ovradeck] iframe loaded for slide');
  async function waitFor(condition) {
    const until = Date.now() + 20000;
    while (!(await condition())) {
      if (Date.now() > until) throw new Error('gave up waiting for ' + condition);
      await new Promise((r) => setTimeout(r, 2));
    }
  }
  // Moves the page clock on in small steps, letting every slide asked for
  // load before the clock goes further, as a show that keeps up would.
  async function run(ms, step = 50) {
    for (let t = 0; t < ms; t += step) {
      await page.clock.runFor(step);
      await waitFor(() => asked() === loads());
    }
  }
  // Opens a show of the first `count` slides with the setup given.
  async function enter(setup, { count = 6, start = 0 } = {}) {
    // The last change of a show before settles first.
    await page.clock.runFor(500);
    await page.evaluate(([s, n]) => {
      __deck.slides = __deck.slides.slice(0, n);
      const blank = __deck.slides.map(() => null);
      __answers.get_show_setup = Object.assign({ loop_show: false, advance: 'timed', hidden: [], durations: blank,
        advances: blank, default_seconds: null }, s);
      __shown.length = 0;
      window.__started = Date.now();
    }, [setup, count]);
    const before = loads();
    await page.evaluate((s) => { enterViewerFromEditor(s); }, start);
    await waitFor(() => loads() > before);
  }
  // The counter's changes as [seconds since the show opened, text].
  const shown = () => page.evaluate(() => __shown.map(([t, text]) => [(t - __started) / 1000, text]));
  const counter = () => page.textContent('#counter');
  const clock = () => page.evaluate(() => (Date.now() - showClockOrigin) / 1000);
  return Object.assign(opened, { run, enter, shown, counter, clock, waitFor, asked, loads });
}

test('a manual deck with timings of its own never moves by itself', LIMIT, async () => {
  const v = await showPage();
  await v.enter({ advance: 'manual', durations: [1, 1, 1], advances: [after(1), at(2), after(1)], default_seconds: 1 },
    { count: 3 });
  await v.run(10000, 250);
  assert.deepEqual(await v.shown(), [[0, '1 / 3']]);
  assert.equal(await v.page.evaluate(() => advanceTimer), null);
  await v.page.close();
});

test('dwells of 1 s stop on the last slide; a looping deck wraps with the clock at zero', LIMIT, async () => {
  const v = await showPage();
  await v.enter({ default_seconds: 1 }, { count: 3 });
  await v.run(6000);
  const stops = await v.shown();
  assert.deepEqual(stops.map((s) => s[1]), ['1 / 3', '2 / 3', '3 / 3']);
  // Each dwell is held from the slide's arrival, so each lands a second on.
  assert.deepEqual(stops.map((s) => s[0]), [0, 1, 2]);

  await v.page.evaluate(() => showEditor());
  await v.enter({ default_seconds: 1, loop_show: true }, { count: 3 });
  await v.run(2000);
  assert.equal(await v.counter(), '3 / 3');
  await v.run(1000);
  assert.equal(await v.counter(), '1 / 3');
  assert.ok((await v.clock()) < 0.06, 'the clock restarted at the wrap: ' + (await v.clock()));
  await v.run(1000);
  assert.equal(await v.counter(), '2 / 3', 'the second pass keeps the first one\'s schedule');
  await v.page.close();
});

test('a jump by hand in a cued deck keeps its cue ahead; automatic moves never rebase', LIMIT, async () => {
  const v = await showPage();
  await v.enter({ advances: [at(5), at(10), at(15), at(20), null, null] });
  await v.run(1000);
  await v.page.evaluate(() => showSlide(2));
  await v.run(50);
  assert.equal(await v.counter(), '3 / 6');
  // The clock now reads slide 3's start, 10 s, so its cue at 15 is 5 s on.
  assert.ok(Math.abs((await v.clock()) - 10.05) < 0.001, 'rebased to 10 s: ' + (await v.clock()));
  await v.run(4850);
  assert.equal(await v.counter(), '3 / 6', 'not before its cue');
  await v.run(200);
  assert.equal(await v.counter(), '4 / 6');
  // The automatic move left the clock alone: slide 4 leaves at 20.
  assert.ok(Math.abs((await v.clock()) - 15.1) < 0.06, 'not rebased: ' + (await v.clock()));
  await v.run(5000);
  assert.equal(await v.counter(), '5 / 6');
  await v.run(10000);
  assert.equal(await v.counter(), '5 / 6', 'an on-click slide waits');
  await v.page.close();
});

test('dwells of 0.3 s, shorter than a change settles, still reach the last slide', LIMIT, async () => {
  const v = await showPage();
  await v.enter({ advances: [0.3, 0.3, 0.3, 0.3, 0.3, 0.3] });
  await v.run(8000);
  assert.deepEqual((await v.shown()).map((s) => s[1]), ['1 / 6', '2 / 6', '3 / 6', '4 / 6', '5 / 6', '6 / 6']);
  assert.deepEqual(v.pageErrors, []);
  await v.page.close();
});

test('a rehearsal records each slide it showed as it is left, and the next show records nothing', LIMIT, async () => {
  const v = await showPage();
  const durations = () => v.page.evaluate(() => __calls.filter((c) => c[0] === 'set_slide_duration').map((c) => c[1]));
  const next = async () => {
    const before = v.asked();
    await v.page.keyboard.press('ArrowRight');
    await v.waitFor(() => v.asked() > before && v.loads() === v.asked());
  };
  // Slides held 1.5 s, 2 s and 0.75 s, then Escape.
  await v.page.evaluate(() => { window.__odRehearse = true; });
  await v.enter({ advance: 'manual' }, { count: 4 });
  await v.run(1500);
  await next();
  await v.run(2000);
  await next();
  await v.run(750);
  await v.page.keyboard.press('Escape');
  await v.waitFor(() => v.page.evaluate(() => currentMode === 'editor'));
  assert.deepEqual(await durations(), [{ index: 0, seconds: 1.5 }, { index: 1, seconds: 2 }, { index: 2, seconds: 0.75 }]);
  assert.equal(await v.page.evaluate(() => window.__odRehearse), false);

  // A slide left within 0.2 s records nothing; a refused store stops nothing.
  await v.page.evaluate(() => {
    __calls.length = 0;
    window.__odRehearse = true;
    __answers.set_slide_duration = () => { throw 'No presentation loaded'; };
  });
  await v.enter({ advance: 'manual' }, { count: 4 });
  await v.run(1000);
  await next();
  await v.page.clock.runFor(150);
  await v.page.keyboard.press('Escape');
  await v.waitFor(() => v.page.evaluate(() => currentMode === 'editor'));
  assert.deepEqual(await durations(), [{ index: 0, seconds: 1 }]);
  assert.ok(v.consoleLines.some((l) => l.text === '[ovradeck] set_slide_duration failed: No presentation loaded'));

  await v.page.evaluate(() => { __calls.length = 0; });
  await v.enter({ advance: 'manual' }, { count: 4 });
  await v.run(1000);
  await next();
  await v.page.keyboard.press('Escape');
  await v.waitFor(() => v.page.evaluate(() => currentMode === 'editor'));
  assert.deepEqual(await durations(), [], 'an ordinary show stores no times');
  await v.page.close();
});

// A stand-in player in place of the track: the check sets where the
// playhead is, and every seek the show asks for is recorded.
test('the show follows its track: no seek back at a part\'s end, and a seek that lands short keeps its slide', LIMIT, async () => {
  const v = await showPage();
  await v.page.evaluate(() => {
    __answers.get_narration = { file: 'audio/talk.wav', duration_seconds: 8, autoplay: false, cues: [0, 1.5, null, 3, 4.5, 6],
      timed: true, untimed: [], ends: [null, null, null, null, null, null], hidden: [false, false, true, false, false, false] };
    __answers.read_narration_bytes = [82, 73, 70, 70];
  });
  await v.enter({ advance: 'manual', hidden: [2] }, { count: 6 });
  await v.page.evaluate(() => {
    window.__seeks = [];
    narrationAudio = { now: 0, duration: 8, pause() {}, play() { return Promise.resolve(); }, removeEventListener() {}, removeAttribute() {}, load() {},
      get currentTime() { return this.now; }, set currentTime(t) { __seeks.push(t); this.now = t; } };
  });
  const playheadAt = async (seconds) => {
    await v.page.evaluate((t) => { narrationAudio.now = t; followTrack(); }, seconds);
    await v.run(600);
  };
  const steps = [
    ['the first part', () => playheadAt(0.2), '1 / 6', []],
    ['just past the second cue', () => playheadAt(1.6), '2 / 6', []],
    // The hidden slide has no part: the fourth's starts where the second's ends.
    ['late past the second part\'s end', () => playheadAt(3.25), '4 / 6', []],
    ['a move by hand seeks to the fifth cue', async () => { await v.page.evaluate(() => nextSlide()); await v.run(600); }, '5 / 6', [4.5]],
    ['the seek lands a little short', () => playheadAt(4.46), '5 / 6', [4.5]],
    ['and plays on', () => playheadAt(4.8), '5 / 6', [4.5]],
    ['into the last part', () => playheadAt(6.1), '6 / 6', [4.5]],
  ];
  for (const [why, step, counter, seeks] of steps) {
    await step();
    assert.deepEqual([await v.counter(), await v.page.evaluate(() => __seeks.slice())], [counter, seeks], why);
  }
  await v.page.evaluate(() => showEditor());
  await v.page.close();
});

test('the narration prompt says how the track and the slides go together', LIMIT, async () => {
  const v = await showPage();
  const S = false;
  const H = true;
  const cases = [
    ['an untimed track in a timed deck', { advance: 'timed' }, [0, null, 4, 6], [S, S, S, S], false,
      'This deck has audio, and the slides are on their own timings instead of following it.'],
    ['an untimed track beside an authored advance', { advance: 'manual', advances: [null, after(3), null, null] },
      [0, null, 4, 6], [S, S, S, S], false,
      'This deck has audio, and the slides are on their own timings instead of following it.'],
    ['one hidden slide with a cue', { advance: 'manual', hidden: [1] }, [0, 2, 4, 6], [S, H, S, S], true,
      'This deck has audio. One hidden slide has its narration skipped.'],
    ['two hidden slides with cues', { advance: 'timed', hidden: [1, 2] }, [0, 2, 4, 6], [S, H, H, S], true,
      'This deck has audio. 2 hidden slides have their narration skipped.'],
    ['a timed track, nothing skipped', { advance: 'manual' }, [0, 2, 4, 6], [S, S, S, S], true, 'This deck has audio.'],
  ];
  for (const [why, setup, cues, hidden, timed, sentence] of cases) {
    await v.page.evaluate(([c, h, t]) => {
      __answers.get_narration = { file: 'audio/talk.wav', duration_seconds: 8, autoplay: false, cues: c, timed: t,
        untimed: [], ends: c.map(() => null), hidden: h };
      __answers.read_narration_bytes = [82, 73, 70, 70];
    }, [cues, hidden, timed]);
    await v.enter(setup, { count: 4, start: hidden[0] ? 1 : 0 });
    const prompt = await v.page.evaluate(() => ({
      text: document.getElementById('narration-prompt-text').textContent,
      shown: !document.getElementById('narration-prompt').classList.contains('hidden'),
      blob: String(narrationUrl).startsWith('blob:'),
    }));
    assert.deepEqual(prompt, { text: sentence, shown: true, blob: true }, why);
    await v.page.click('#narration-prompt-skip');
    assert.equal(await v.page.evaluate(() => document.getElementById('narration-prompt').classList.contains('hidden')),
      true, why + ': "No thanks" puts it away');
    assert.equal(await v.page.evaluate(() => narrationAudio !== null), true, why + ': and keeps the track');
    await v.page.evaluate(() => showEditor());
    assert.equal(await v.page.evaluate(() => narrationAudio === null && narrationUrl === null), true, why + ': released');
  }

  // A track set to play by itself starts with the prompt put away; when
  // the player refuses (these bytes are no audio), the prompt comes back.
  await v.page.evaluate(() => { __answers.get_narration.autoplay = true; });
  await v.enter({ advance: 'manual' }, { count: 4 });
  await v.waitFor(() => v.consoleLines.some((l) => l.text.startsWith('[ovradeck] narration refused to play:')));
  assert.equal(await v.page.evaluate(() => document.getElementById('narration-prompt').classList.contains('hidden')),
    false, 'offered again after a refused start');
  await v.page.evaluate(() => showEditor());

  // No track, or a track that cannot be read: no prompt.
  await v.page.evaluate(() => {
    __answers.get_narration = { file: null, duration_seconds: null, autoplay: false, cues: [null], timed: false,
      untimed: [0], ends: [null], hidden: [false] };
  });
  await v.enter({}, { count: 1 });
  assert.equal(await v.page.evaluate(() => document.getElementById('narration-prompt').classList.contains('hidden')), true);
  await v.page.evaluate(() => {
    showEditor();
    __answers.get_narration.file = 'audio/gone.wav';
    __answers.read_narration_bytes = () => { throw 'File not found in archive: audio/gone.wav'; };
  });
  await v.enter({}, { count: 1 });
  assert.equal(await v.page.evaluate(() => document.getElementById('narration-prompt').classList.contains('hidden')), true);
  assert.ok(v.consoleLines.some((l) => l.text ===
    '[ovradeck] the narration track could not be read: File not found in archive: audio/gone.wav'));
  await v.page.close();
});
