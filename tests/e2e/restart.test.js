'use strict';
// The restart a page may ask for (after an update is installed): the same
// program with the same arguments in place of this one. The X server sees
// the old window go and a new one come; WebDriver loses its page with the
// old process, so the new window is told apart by the server's notices.

const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, programHasWindow, run, startApp, startDisplay, waitFor } = require('./lib/app');

let display;
let app;

// Gone, or a zombie its parent has not reaped yet.
function ended(pid) {
  try {
    const stat = fs.readFileSync('/proc/' + pid + '/stat', 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] === 'Z';
  } catch (_) {
    return true;
  }
}

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay();
  app = await startApp({ display, binary: PROGRAM });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

describe('the restart', () => {
  it('replaces the program with a new start of itself', async (t) => {
    if (!app) {
      t.skip('ovradeck has no window layer in this build yet');
      return;
    }
    const old = await app.windowId();
    // The window may be mapped before its process id is set on it.
    const pid = await waitFor('the window\'s process id', async () => {
      const said = await run('xprop', ['-id', old, '_NET_WM_PID'], { ...process.env, ...display.env });
      const m = /= (\d+)/.exec(said.stdout);
      return m ? Number(m[1]) : null;
    });
    const xev = spawn('xev', ['-root', '-event', 'substructure'], { env: { ...process.env, ...display.env }, stdio: ['ignore', 'pipe', 'ignore'] });
    let notices = '';
    xev.stdout.on('data', (d) => (notices += d));
    try {
      await new Promise((r) => setTimeout(r, 200));
      // Sent once the script has returned: the process is gone before any
      // answer could reach WebDriver.
      await app.run(() => {
        setTimeout(() => window.__OVRA_SHELL__.process.relaunch(), 50);
        return null;
      });
      await waitFor('the old window to go and a new one to be mapped', async () => {
        const destroyed = notices.search(new RegExp('DestroyNotify event[^\\n]*\\n[^\\n]*window 0x' + Number(old).toString(16) + '\\b'));
        if (destroyed < 0) return false;
        return /MapNotify event.*\n.*override NO/.test(notices.slice(destroyed));
      });
      const now = await app.windowId();
      assert.ok(now);
      // The new start owns the window; ask it to close, which ends it.
      await display.close(now);
      await waitFor('the restarted program to end', async () =>
        (await app.xdotool('search', '--onlyvisible', '--name', '^Deck$')).stdout.trim() === '');
      await waitFor('the process to end', async () => ended(pid));
    } finally {
      xev.kill('SIGTERM');
      if (!ended(pid)) process.kill(pid, 'SIGTERM');
    }
  });
});
