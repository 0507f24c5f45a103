'use strict';
// Shows that run themselves, in the real program under Xvfb: a timed show
// started with F5, a rehearsal whose times survive a reopen, a narration
// track that drives the slides past a hidden one, and a recording from the
// web view's test microphone stored as the deck's track. The main window's
// clock is the test's: the timed show and the rehearsal run on it, held and
// moved by the checks, so their times are exact however slow the machine;
// the track and the recorder keep real time.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');
const { wav } = require('../shared/tone');
const { clockEnv, hold, release, countShowLoads, showCaughtUp, runShow: runShowFor } = require('./lib/test-clock');

let display;
let app;
let deckPath;
let windowId;

function slideHtml(n, body = '') {
  return '<!DOCTYPE html><html><head><meta charset="utf-8"><title>S' + n + '</title><style>' +
    'body{margin:0;font-family:sans-serif;background:#fff;color:#16181d}' +
    '.slide{height:100vh;display:flex;flex-direction:column;justify-content:center;padding:0 10vmin}' +
    'h1{font-size:9vmin;color:#c23049;margin:0}</style></head>' +
    '<body><section class="slide"><h1>Slide ' + n + '</h1>' + body + '</section></body></html>';
}

// The fifth slide asks for the microphone as it loads and says what it got.
const ASKS_FOR_MICROPHONE = '<script>(async () => { let said;' +
  ' try { await navigator.mediaDevices.getUserMedia({ audio: true }); said = "granted"; }' +
  ' catch (e) { said = "refused: " + (e && e.name); }' +
  ' parent.postMessage({ type: "microphone", said }, "*"); })();</script>';

function writeDeck(dir) {
  fs.mkdirSync(dir, { recursive: true });
  const slides = [1, 2, 3, 4, 5].map((n) => {
    fs.writeFileSync(path.join(dir, 's' + n + '.html'), slideHtml(n, n === 5 ? ASKS_FOR_MICROPHONE : ''));
    return { file: 's' + n + '.html', id: 'tttt000' + n, title: 'Part ' + n };
  });
  fs.writeFileSync(path.join(dir, 'manifest.json'), JSON.stringify({
    title: 'Timed', author: { name: 'Test' }, slides, version: '1.0.0',
  }));
}


async function call(command, args) {
  const r = await app.deckio(command, args || {});
  assert.equal(r.error, undefined, command + ': ' + r.error);
  return r.value;
}

const page = async (fn, ...args) => (await app.run(fn, ...args)).value;
const counter = () => page(() => document.getElementById('counter').textContent);
const mode = () => page(() => window.currentMode);
const counterIs = (text, timeout) => waitFor('the counter at ' + text, async () => (await counter()) === text, { timeout });
const unlocked = () => waitFor('the lock let go', () => page(() => !window.isTransitioning));

async function press(key) {
  await app.xdotool('windowactivate', '--sync', windowId);
  await app.xdotool('windowfocus', '--sync', windowId);
  await app.xdotool('key', key);
}

const clickOn = (selector) => app.clickOn(selector, windowId);

// Every counter change from now on, with the page clock's time it happened.
async function watchCounter() {
  await page(() => {
    window.__shown = [];
    if (!window.__watching) {
      window.__watching = new MutationObserver(() =>
        __shown.push([Date.now(), document.getElementById('counter').textContent]));
      window.__watching.observe(document.getElementById('counter'), { childList: true, characterData: true, subtree: true });
    }
    return null;
  });
}

const countLoads = () => countShowLoads(app);
const caughtUp = () => showCaughtUp(app);
const runShow = (ms) => runShowFor(app, ms);

async function editorReady() {
  await waitFor('the editor showing the deck', async () =>
    (await page(() => document.getElementById('status-saved').textContent)) === 'Saved');
  await waitFor('the editor', async () => (await mode()) === 'editor');
}

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay({ windowManager: true });
  const home = makeHome('ovra-e2e-timing-');
  deckPath = path.join(home.work, 'timed');
  writeDeck(deckPath);
  app = await startApp({ display, binary: PROGRAM, home, args: ['timed'],
    env: { OVRADECK_TEST_MICROPHONE: '1', ...clockEnv(home, { main: 'running' }) } });
  await waitFor('the deck opened', async () => (await page(() => window.loadedPath)) !== null);
  await editorReady();
  windowId = await app.windowId('Deck.*');
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

describe('shows that run themselves', () => {
  it('F5 plays a timed deck by its dwells and its cue, and after Escape nothing moves', async (t) => {
    if (!app) return t.skip('the program has no window in this build');
    await call('set_show_setup', { loopShow: false, advance: 'timed', advanceSeconds: null });
    await call('set_slide_advance', { index: 0, mode: 'after', seconds: 1.5 });
    await call('set_slide_advance', { index: 1, mode: 'after', seconds: 1.5 });
    await call('set_slide_advance', { index: 2, mode: 'at', seconds: 6 });
    await watchCounter();
    await countLoads();
    await page(() => { document.querySelector('.slide-item[data-index="0"]').click(); return null; });
    await hold(app);
    await press('F5');
    await counterIs('1 / 5');
    await caughtUp();
    await runShow(6000);
    const origin = await page(() => showClockOrigin);
    const shown = await page(() => __shown);
    // Each dwell held its slide from its arrival; slide 4 came at its cue.
    assert.deepEqual(shown.map((s) => [s[1], (s[0] - origin) / 1000]), [['1 / 5', 0], ['2 / 5', 1.5], ['3 / 5', 3], ['4 / 5', 6]]);
    await app.windowShot('timing-timed-show', windowId);

    await press('Escape');
    await waitFor('the editor again', async () => (await mode()) === 'editor');
    const asked = (await page(() => __shown.length));
    await runShow(2500);
    assert.equal(await page(() => __shown.length), asked, 'no slide changes behind the editor');
    assert.equal(await page(() => advanceTimer), null);
    await release(app);
  });

  it('a rehearsal of three slides leaves three times that a reopen still answers', async (t) => {
    if (!app) return t.skip('the program has no window in this build');
    await call('set_show_setup', { loopShow: false, advance: 'manual', advanceSeconds: null });
    for (let i = 0; i < 3; i += 1) await call('set_slide_advance', { index: i, mode: null, seconds: null });
    // As the Slide Show tab's Rehearse Timings does.
    await hold(app);
    await page(() => { window.__odRehearse = true; enterViewerFromEditor(0); return null; });
    await counterIs('1 / 5');
    await caughtUp();
    await runShow(1200);
    await unlocked();
    await press('Right');
    await counterIs('2 / 5');
    await caughtUp();
    await runShow(800);
    await unlocked();
    await press('Right');
    await counterIs('3 / 5');
    await caughtUp();
    await runShow(600);
    await press('Escape');
    await waitFor('the editor again', async () => (await mode()) === 'editor');
    await waitFor('the last time stored', async () => (await call('get_show_setup')).durations[2] !== null);
    assert.deepEqual((await call('get_show_setup')).durations.slice(0, 3), [1.2, 0.8, 0.6]);
    await release(app);

    await page((p) => { loadPresentationForEditing(p); return null; }, deckPath);
    await editorReady();
    const durations = (await call('get_show_setup')).durations;
    assert.deepEqual(durations, [1.2, 0.8, 0.6, null, null]);
    assert.equal(await page(() => window.__odRehearse), false);
  });

  it('a narration track drives the show past a hidden slide, and moving by hand seeks it', async (t) => {
    if (!app) return t.skip('the program has no window in this build');
    for (let i = 0; i < 5; i += 1) await call('set_slide_duration', { index: i, seconds: 0 });
    // Cues 0, 2 and 4 on a 6 s track; the slide of cue 2 is hidden, as are
    // the last two, which have none.
    const cues = [0, 2, 4];
    for (let i = 0; i < cues.length; i += 1) await call('set_slide_cue', { index: i, seconds: cues[i] });
    for (const i of [1, 3, 4]) await call('set_slide_hidden', { index: i, hidden: true });
    const name = await call('save_recording', { bytes: Array.from(wav(6)), ext: 'wav' });
    await call('set_narration', { file: name, durationSeconds: 6 });
    assert.equal((await call('get_narration')).timed, true);

    await watchCounter();
    await page(() => { enterViewerFromEditor(0); return null; });
    await waitFor('the prompt', () => page(() => !document.getElementById('narration-prompt').classList.contains('hidden')));
    assert.equal(await page(() => document.getElementById('narration-prompt-text').textContent),
      'This deck has audio. One hidden slide has its narration skipped.');
    assert.equal(await page(() => String(narrationUrl).startsWith('blob:')), true);
    await app.windowShot('timing-narration-prompt', windowId);

    await clickOn('#narration-prompt-play');
    await waitFor('the track playing', () => page(() => !!narrationAudio && !narrationAudio.paused && narrationAudio.currentTime > 0.2));
    assert.equal(await page(() => advanceTimer), null, 'the track is the clock');
    // At 2 s the stretch of the first slide ends; the hidden slide's
    // stretch is jumped with it.
    await counterIs('3 / 5', 30000);
    // The track goes on while a loaded machine lays the slide out: at most to its end.
    const landed = await page(() => narrationAudio.currentTime);
    assert.ok(landed >= 3.95 && landed <= 6.05, 'the playhead jumped to 4: ' + landed);
    // From here the track, the show's clock, runs at a twentieth of its
    // pace, so what a move by hand does is read before the track moves on.
    await page(() => { narrationAudio.playbackRate = 0.05; return null; });
    assert.deepEqual((await page(() => __shown)).map((s) => s[1]), ['1 / 5', '3 / 5']);
    await app.windowShot('timing-narration-show', windowId);

    // Back to the start replays; forward skips to the next shown slide's cue.
    await unlocked();
    await press('Left');
    await counterIs('1 / 5');
    assert.ok((await page(() => narrationAudio.currentTime)) < 2, 'the playhead went back to 0');
    await unlocked();
    await press('Right');
    await counterIs('3 / 5');
    const ahead = await page(() => narrationAudio.currentTime);
    assert.ok(ahead >= 3.95 && ahead <= 6.05, 'the playhead at the next cue: ' + ahead);

    const held = await page(() => { window.__track = narrationAudio; window.__url = narrationUrl; return __shown.length; });
    await press('Escape');
    await waitFor('the editor again', async () => (await mode()) === 'editor');
    assert.equal(await page(() => __track.paused), true, 'the sound stopped');
    const released = await page(() => fetch(__url).then(() => 'still there', () => 'released'));
    assert.equal(released, 'released');
    await hold(app);
    await runShow(2500);
    assert.equal(await page(() => __shown.length), held, 'no slide changes after');
    await release(app);
  });

  it('a slide frame never gets the microphone', async (t) => {
    if (!app) return t.skip('the program has no window in this build');
    await call('clear_narration');
    await page(() => {
      window.__microphone = null;
      window.addEventListener('message', (e) => { if (e.data && e.data.type === 'microphone') __microphone = e.data.said; });
      enterViewerFromEditor(0);
      return null;
    });
    await counterIs('1 / 5');
    await unlocked();
    await page(() => { showSlide(4); return null; });
    const said = await waitFor('the slide\'s answer', () => page(() => window.__microphone));
    assert.match(said, /^refused: /);
    await press('Escape');
    await waitFor('the editor again', async () => (await mode()) === 'editor');
  });

  it('three seconds from the test microphone become the deck\'s track, with their measured length', async (t) => {
    if (!app) return t.skip('the program has no window in this build');
    const format = await page(() => Narration.recordingFormat());
    assert.deepEqual(format, { mime: 'audio/mp4;codecs=mp4a.40.2', ext: 'm4a' });
    const recorded = await app.run(async () => {
      const format = Narration.recordingFormat();
      const stream = await navigator.mediaDevices.getUserMedia({ audio: true });
      const recorder = new MediaRecorder(stream, { mimeType: format.mime });
      const parts = [];
      recorder.ondataavailable = (e) => { if (e.data.size) parts.push(e.data); };
      const started = new Promise((r) => { recorder.onstart = r; });
      const stopped = new Promise((r) => { recorder.onstop = r; });
      recorder.start();
      // The recorder starts once the engine gets to it, which on a busy
      // machine can be seconds after start(): a stop asked for before then
      // ends a recording that never began. So the time runs from its start,
      // by the engine's timers and its events' own times, which the page's
      // test clock does not move.
      const from = (await started).timeStamp;
      await new Promise((r) => __OVRA_TEST_CLOCK__.wall.setTimeout(r, 3000));
      recorder.stop();
      const measured = ((await stopped).timeStamp - from) / 1000;
      stream.getTracks().forEach((track) => track.stop());
      const bytes = Array.from(new Uint8Array(await new Blob(parts).arrayBuffer()));
      const name = await DeckIO.invoke('save_recording', { bytes, ext: format.ext });
      await DeckIO.invoke('set_narration', { file: name, durationSeconds: measured });
      return { name, measured, bytes };
    });
    assert.equal(recorded.error, undefined, recorded.error);
    const made = recorded.value;
    assert.match(made.name, /^audio\/narration-[a-z0-9]{8}\.m4a$/);
    // The recorder ran at least the three seconds waited; a busy machine
    // only makes it longer, and the deck keeps what was measured.
    assert.ok(made.measured >= 3, 'measured ' + made.measured);
    const stored = fs.readFileSync(path.join(deckPath, made.name));
    assert.equal(Buffer.compare(stored, Buffer.from(made.bytes)), 0, 'the deck holds the recording as it was made');
    assert.equal(stored.subarray(4, 8).toString('latin1'), 'ftyp');
    const narration = await call('get_narration');
    assert.deepEqual([narration.file, narration.duration_seconds], [made.name, made.measured]);

    // The track the deck hands back plays to its end. How much sound it
    // holds is the test microphone's affair: it makes its tone on the
    // page's own thread, so a busy machine leaves gaps and a track shorter
    // than the time recorded; and the length the engine first states is
    // as far as its reader got through the fragments, one or all of them.
    // Neither is the deck's to answer for.
    const playing = await app.run(async () => {
      const bytes = await DeckIO.invoke('read_narration_bytes', {});
      const audio = new Audio(URL.createObjectURL(new Blob([Uint8Array.from(bytes)])));
      const failed = new Promise((r, j) => { audio.onerror = () => j(new Error('no media: ' + (audio.error && audio.error.message))); });
      await Promise.race([new Promise((r) => { audio.onloadedmetadata = r; }), failed]);
      const first = audio.duration;
      // Muted: the engine starts sound only after a press, and the check
      // is the playhead, not the sound.
      audio.muted = true;
      const ended = new Promise((r) => audio.addEventListener('ended', r, { once: true }));
      await audio.play();
      await Promise.race([ended, failed]);
      return { first, reached: audio.currentTime, bytes };
    });
    assert.equal(playing.error, undefined, playing.error);
    const played = playing.value;
    t.diagnostic('recorded for ' + made.measured + ' s; the engine first said ' + played.first +
      ' s; the track ended at ' + played.reached + ' s');
    assert.equal(Buffer.compare(Buffer.from(played.bytes), stored), 0, 'the deck hands back the track it holds');
    assert.ok(played.reached > 0, 'the track ended at ' + played.reached + ' s');
  });
});
