'use strict';
// How the window modes start and end: exit 0 when the window closes, the
// status a command asks for, 101 with one line when the start-up fails, and
// a conversion job's hidden window.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { makeHome, runProgram, spawnProgram, startApp, startDisplay, waitFor } = require('./lib/app');

let display;

before(async () => {
  display = await startDisplay();
});

after(async () => {
  if (display) await display.stop();
});

describe('exit statuses', () => {
  it('is 0 when the last window closes', async () => {
    const run = spawnProgram({ display });
    const id = await waitFor('the window', async () => {
      const { exitCode, signalCode } = run.child;
      if (exitCode !== null || signalCode !== null) {
        throw Object.assign(new Error('the program ended with ' + (signalCode || 'status ' + exitCode) + ' before its window came: ' +
          (run.output.stderr.trim() || 'it said nothing') + '; ' + display.state()), { programEnded: true });
      }
      const r = await display.xdotool('search', '--onlyvisible', '--name', '^Deck$');
      return r.code === 0 ? r.stdout.trim().split('\n')[0] : null;
    });
    await display.close(id);
    const end = await run.ended;
    assert.equal(end.code, 0, end.stderr);
  });

  it('is the status a command asks for', async () => {
    const home = makeHome('ovra-e2e-exit-');
    const statusFile = path.join(home.root, 'status');
    const app = await startApp({ display, home, env: { OVRA_PROBE_STATUS: statusFile } });
    try {
      // The program may end before the driver hears back from the page.
      await app.run(() => {
        window.__OVRA_SHELL__.core.invoke('probe_exit', { status: 3 });
      }).catch(() => null);
      await waitFor('the program to end', async () => fs.existsSync(statusFile));
      assert.equal(fs.readFileSync(statusFile, 'utf8'), '3\n');
    } finally {
      await app.stop();
    }
  });

  it('is 101 with one line when the start-up fails', async () => {
    const cases = [
      [{ args: ['--probe-fail-context'] }, 'the application context failed during its creation: the probe broke the context on purpose\n'],
      [{ args: [], env: { DISPLAY: '' } }, 'error while running OvraDeck: cannot open the display\n'],
    ];
    for (const [opts, line] of cases) {
      const r = await runProgram({ display, ...opts });
      assert.equal(r.code, 101, r.stderr);
      assert.equal(r.stderr.split('\n').filter((l) => !l.startsWith('(')).join('\n'), line);
    }
  });
});

describe('a conversion job with a hidden window', () => {
  it('runs its page in a window that is never on screen', async () => {
    const app = await startApp({ display, args: ['--probe-hidden'] });
    try {
      const r = await display.xdotool('search', '--name', '^Deck$');
      assert.equal(r.stdout.trim(), '', 'a window titled Deck is on the X server');
      const got = await app.run(async () => {
        // The page runs as shown: frames and timers keep going.
        let frames = 0;
        await new Promise((resolve) => {
          const tick = () => (++frames >= 10 ? resolve() : requestAnimationFrame(tick));
          requestAnimationFrame(tick);
        });
        return {
          echo: await window.DeckIO.invoke('probe_echo', { job: true }),
          visibility: document.visibilityState,
          frames,
          width: innerWidth,
          height: innerHeight,
        };
      });
      assert.deepEqual(got.value, {
        echo: { args: { job: true }, window: 'main' },
        visibility: 'visible',
        frames: 10,
        width: 1280,
        height: 720,
      });
    } finally {
      await app.stop();
    }
  });
});
