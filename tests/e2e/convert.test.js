'use strict';
// Conversion jobs end to end, the host's half: the program started with
// "--convert" and "--result", the job handed to the page with its grants, a
// deck output written at exactly the job's path, the outcome written and
// the process ended with 0 or 1, and a hidden window that is never mapped
// while the page's timers and animation frames run.
//
// The page's conversion runner is not part of this build: under WebDriver
// the start page leaves the job to the test, which takes the steps the
// runner will take.

const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, run, spawnProgram, startApp, startDisplay, waitFor } = require('./lib/app');

let display;
let hasWindow = false;

// Every window of the program's mapped on the display while it runs, as the
// X server tells it: without a window manager each toplevel is a child of
// the root. GTK's own 1x1 helper, an override-redirect window off the
// screen at -100,-100, is no window anyone sees and is not counted.
function watchMaps() {
  const child = spawn('xev', ['-root', '-event', 'substructure'], {
    env: { ...process.env, ...display.env },
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  let text = '';
  child.stdout.on('data', (d) => (text += d));
  return {
    maps: () => (text.match(/^MapNotify event.*\n.*override NO/gm) || []).length,
    stop: () => child.kill('SIGTERM'),
  };
}

// A job held open by the check itself: under WebDriver the page leaves
// the job to the session, which here never carries it out, so the job
// waits with its page open for as long as the test likes.
async function startHeldJob(job) {
  const s = setUp(job);
  const app = await startApp({ display, binary: PROGRAM, home: s.home, args: s.args });
  return { s, input: s.deck, app };
}

// The web processes of the program run with this home.
function pagesOf(home) {
  const mark = 'HOME=' + home.home;
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (!fs.readFileSync('/proc/' + entry + '/comm', 'utf8').startsWith('WebKitWebProces')) continue;
      if (fs.readFileSync('/proc/' + entry + '/environ', 'utf8').split('\0').includes(mark)) found.push(Number(entry));
    } catch (_) {
      // Gone meanwhile, or not ours to read.
    }
  }
  return found;
}

// The 3D drawing threads of the program's processes, by process name.
function drawingThreads(app) {
  const found = [];
  for (const pid of app.ownProcesses()) {
    try {
      const name = fs.readFileSync('/proc/' + pid + '/comm', 'utf8').trim();
      for (const task of fs.readdirSync('/proc/' + pid + '/task')) {
        if (/^llvmpipe/.test(fs.readFileSync('/proc/' + pid + '/task/' + task + '/comm', 'utf8'))) found.push(name);
      }
    } catch (_) {
      // Gone meanwhile.
    }
  }
  return [...new Set(found)];
}

// A folder deck of one slide, and a job for it.
function setUp(job) {
  const home = makeHome('ovra-e2e-convert-');
  const work = fs.realpathSync(home.work);
  const deck = path.join(work, 'talk');
  fs.mkdirSync(deck);
  fs.writeFileSync(path.join(deck, 'manifest.json'),
    JSON.stringify({ title: 'Talk', slides: [{ title: 'One', file: 'one.html' }] }));
  fs.writeFileSync(path.join(deck, 'one.html'), '<!doctype html><html><body><h1>One</h1></body></html>');
  const jobFile = path.join(work, 'job.json');
  const result = path.join(work, 'result.json');
  const full = { version: 1, input: deck, output: path.join(work, 'talk.odsl'), from: 'ovdk', to: 'odsl', ...job };
  fs.writeFileSync(jobFile, JSON.stringify(full));
  return { home, work, deck, jobFile, result, job: full, args: ['--convert', jobFile, '--result', result] };
}

// convert_done never answers: the process ends. The call goes out once the
// script that sends it has returned, so that WebDriver hears back first.
function endJob(app, outcome) {
  return app.run((o) => {
    setTimeout(() => window.DeckIO.invoke('convert_done', { outcome: o }), 100);
    return null;
  }, outcome);
}

function firstEntryName(file) {
  const bytes = fs.readFileSync(file);
  assert.equal(bytes.readUInt32LE(0), 0x04034b50, 'a zip local header first');
  const nameLength = bytes.readUInt16LE(26);
  return bytes.subarray(30, 30 + nameLength).toString('utf8');
}

before(async () => {
  hasWindow = await programHasWindow();
  display = await startDisplay();
});

after(async () => {
  if (display) await display.stop();
});

const skipped = (t) => {
  if (hasWindow) return false;
  t.skip('ovradeck has no window layer in this build yet');
  return true;
};

describe('a hidden deck job, step by step', () => {
  it('hands over the job, writes the deck at the output, ends 0 with the result, and never maps a window', async (t) => {
    if (skipped(t)) return;
    const s = setUp({ hidden_window: true, overwrite: false });
    const watch = watchMaps();
    const app = await startApp({ display, binary: PROGRAM, home: s.home, args: s.args });
    try {
      const job = await app.run(() => window.DeckIO.invoke('convert_job').then((j) => ({ keys: Object.keys(j), job: j })));
      assert.deepEqual(job.value.keys, ['version', 'input', 'output', 'from', 'to', 'overwrite', 'hidden_window', 'options']);
      assert.deepEqual(job.value.job, { ...s.job, options: null });

      // The input was granted: it opens as the user's own choice would.
      const opened = await app.deckio('load_presentation', { folder: s.deck });
      assert.equal(opened.value && opened.value.total_slides, 1, JSON.stringify(opened));
      // A job's decks are not the user's recent work.
      assert.deepEqual(await app.deckio('add_recent_file', { path: s.deck, title: 'Talk' }), { value: null });
      assert.deepEqual(await app.deckio('get_recent_files'), { value: [] });

      // The page renders in the hidden window with its clocks running: its
      // animation frames and timers keep coming, as many as a busy machine
      // lets through, not none. The frames go on after: the screenshot is
      // taken at the window's next drawing, which an idle page never asks for.
      const clocks = await app.run(() => new Promise((resolve) => {
        let frames = 0;
        let ticks = 0;
        let counting = true;
        const timer = setInterval(() => (ticks += 1), 10);
        const count = () => {
          frames += 1;
          if (counting && frames > 5 && ticks > 5) {
            counting = false;
            clearInterval(timer);
            resolve({ frames, ticks, hidden: document.visibilityState });
          }
          requestAnimationFrame(count);
        };
        requestAnimationFrame(count);
      }));
      assert.ok(clocks.value.frames > 5 && clocks.value.ticks > 5, JSON.stringify(clocks.value));
      assert.equal(clocks.value.hidden, 'visible');
      await app.screenshot('convert-hidden-page');

      // Drawn without a 3D context in any of its processes: under Xvfb 3D
      // drawing is Mesa's software renderer, which starts its drawing
      // threads with a context. A slide that asks for one (a 3D model in a
      // PDF job) still gets it.
      assert.deepEqual(drawingThreads(app), []);
      const webgl = await app.run(() => !!document.createElement('canvas').getContext('webgl'));
      assert.equal(webgl.value, true);
      assert.ok(drawingThreads(app).length > 0, 'the count sees a 3D context once there is one');

      assert.deepEqual(await app.deckio('convert_save_deck'), { value: s.job.output });
      assert.equal(firstEntryName(s.job.output), 'mimetype');

      const tree = await run('xwininfo', ['-root', '-tree'], { ...process.env, ...display.env });
      assert.doesNotMatch(tree.stdout, /"Deck"/);

      await endJob(app, { ok: true, pages: 1 });
      assert.equal(await app.exitStatus(), 0);
      assert.equal(fs.readFileSync(s.result, 'utf8'), '{"ok":true,"pages":1,"notes":[],"error":null,"code":null,"outputs":[]}');
      assert.equal(watch.maps(), 0, 'a window was mapped');
    } finally {
      watch.stop();
      await app.stop();
    }
  });
});

describe('a job with a failed outcome', () => {
  it('ends with 1, and its window is shown when it does not ask to hide', async (t) => {
    if (skipped(t)) return;
    const s = setUp({ hidden_window: false });
    const app = await startApp({ display, binary: PROGRAM, home: s.home, args: s.args });
    try {
      await app.windowId('Deck');
      await endJob(app, { ok: false, notes: [{ kind: 'lost', what: 'a chart' }], error: 'Deck could not open x', code: 'unreadable' });
      assert.equal(await app.exitStatus(), 1);
      assert.equal(fs.readFileSync(s.result, 'utf8'),
        '{"ok":false,"pages":null,"notes":[{"kind":"lost","what":"a chart"}],"error":"Deck could not open x","code":"unreadable","outputs":[]}');
    } finally {
      await app.stop();
    }
  });

  it('refuses an outcome that is not one, and the job goes on', async (t) => {
    if (skipped(t)) return;
    const s = setUp({ hidden_window: true });
    const app = await startApp({ display, binary: PROGRAM, home: s.home, args: s.args });
    try {
      const bad = await app.deckio('convert_done', { outcome: { ok: true, pages: -1 } });
      assert.match(bad.error, /^invalid args `outcome` for command `convert_done`/);
      assert.equal(fs.existsSync(s.result), false);
      await endJob(app, [false]);
      assert.equal(await app.exitStatus(), 1);
      assert.equal(fs.readFileSync(s.result, 'utf8'), '{"ok":false,"pages":null,"notes":[],"error":null,"code":null,"outputs":[]}');
    } finally {
      await app.stop();
    }
  });
});

describe('a job the page carries out by itself', () => {
  it('ends with the status its result says and maps no window when hidden', async (t) => {
    if (skipped(t)) return;
    const s = setUp({ hidden_window: true });
    const watch = watchMaps();
    try {
      const p = spawnProgram({ display, binary: PROGRAM, args: s.args, home: s.home });
      const ended = await p.ended;
      const result = JSON.parse(fs.readFileSync(s.result, 'utf8'));
      assert.equal(ended.code, result.ok ? 0 : 1, JSON.stringify({ ended, result }));
      assert.deepEqual(Object.keys(result), ['ok', 'pages', 'notes', 'error', 'code', 'outputs']);
      assert.equal(watch.maps(), 0, 'a window was mapped');
    } finally {
      watch.stop();
    }
  });

  it('ends with 1 and a result that says why when its page stops', { timeout: 120000 }, async (t) => {
    if (skipped(t)) return;
    const { s, input, app } = await startHeldJob({ hidden_window: true });
    try {
      const pages = pagesOf(s.home);
      assert.equal(pages.length, 1);
      process.kill(pages[0], 'SIGKILL');
      assert.equal(await app.exitStatus(), 1, app.output);
      const result = JSON.parse(fs.readFileSync(s.result, 'utf8'));
      assert.deepEqual([result.ok, result.code, result.pages], [false, 'failed', null]);
      // What the system counts as ended for want of memory may include
      // another program's on a busy machine; the sentence is one of the two.
      assert.match(result.error,
        new RegExp('^Deck could not finish converting ' + input + ': (its page stopped unexpectedly|the computer ran out of memory)$'));
    } finally {
      await app.stop();
    }
  });

  it('ends with 1 and a result that says why when its window is closed first', { timeout: 120000 }, async (t) => {
    if (skipped(t)) return;
    const { s, input, app } = await startHeldJob({ hidden_window: false });
    try {
      // The page may give the window its own caption meanwhile, for which
      // the system window is made anew: a close sent to the window found
      // before then finds no window, and is sent again to the one there now.
      await waitFor('the job\'s window closed', async () => {
        const found = (await run('xdotool', ['search', '--onlyvisible', '--name', '^Deck'], { ...process.env, ...display.env })).stdout.trim();
        return found !== '' && (await display.close(found.split('\n')[0])).code === 0;
      });
      assert.equal(await app.exitStatus(), 1, app.output);
      assert.equal(fs.readFileSync(s.result, 'utf8'), '{"ok":false,"pages":null,"notes":[],"error":"Deck could not finish ' +
        'converting ' + input + ': its window was closed before the job was done","code":"failed","outputs":[]}');
    } finally {
      await app.stop();
    }
  });

  it('a refused job ends with 1 before any window exists', async (t) => {
    if (skipped(t)) return;
    const s = setUp({ from: 'pdf', to: 'pptx', hidden_window: false });
    const watch = watchMaps();
    try {
      const ended = await spawnProgram({ display, binary: PROGRAM, args: s.args, home: s.home }).ended;
      assert.equal(ended.code, 1);
      assert.equal(fs.readFileSync(s.result, 'utf8'),
        '{"ok":false,"pages":null,"notes":[],"error":"Deck does not convert pdf to pptx","code":"job","outputs":[]}');
      assert.equal(watch.maps(), 0, 'a window was mapped');
    } finally {
      watch.stop();
    }
  });
});

describe('outside a job', () => {
  it('the conversion commands say this is not a conversion', async (t) => {
    if (skipped(t)) return;
    const app = await startApp({ display, binary: PROGRAM });
    try {
      assert.deepEqual(await app.deckio('convert_job'), { value: null });
      assert.deepEqual(await app.deckio('convert_done', { outcome: { ok: true } }), { error: 'this is not a conversion' });
      assert.deepEqual(await app.deckio('convert_save_deck'), { error: 'this is not a conversion' });
    } finally {
      await app.stop();
    }
  });
});
