'use strict';
// The deck named on the command line, asked for by the page through the
// real channel, in a folder of the test's own.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, REPO, makeHome, programHasWindow, run, startApp, startDisplay, waitFor } = require('./lib/app');
const { clockEnv, moveClock } = require('./lib/test-clock');

const REFUSAL = ' was not opened: Deck opens .ovdk and .odsl presentations and PowerPoint .pptx decks';

let display;

before(async () => {
  display = await startDisplay();
});

after(async () => {
  if (display) await display.stop();
});

function folder() {
  const home = makeHome('ovra-e2e-launch-');
  const work = fs.realpathSync(home.work);
  fs.writeFileSync(path.join(work, 'TALK.PPTX'), 'x');
  fs.writeFileSync(path.join(work, 'notes.txt'), 'x');
  fs.mkdirSync(path.join(work, 'folder.pptx'));
  fs.mkdirSync(path.join(work, 'deckdir'));
  fs.writeFileSync(path.join(work, 'deckdir', 'manifest.json'), '{}');
  fs.writeFileSync(path.join(path.dirname(work), 'up.ovdk'), 'x');
  return { home, work };
}

describe('the launch path', () => {
  it('answers each argument list through the page and grants what it answers', async (t) => {
    const { home, work } = folder();
    const cases = [
      { args: ['TALK.PPTX'], initial: path.join(work, 'TALK.PPTX'), refusal: null },
      { args: ['--flag', 'up.ovdk'], initial: path.join(path.dirname(work), 'up.ovdk'), refusal: null },
      { args: ['deckdir'], initial: path.join(work, 'deckdir'), refusal: null },
      { args: ['folder.pptx'], initial: null, refusal: null },
      { args: ['notes.txt'], initial: null, refusal: 'notes.txt' + REFUSAL },
      { args: ['missing.ovdk', 'notes.txt'], initial: null, refusal: 'notes.txt' + REFUSAL },
      // A link of the program's scheme arrives as an argument; it is no deck
      // and is neither opened nor refused.
      { args: ['ovradeck://watch/ABC123'], initial: null, refusal: null },
    ];
    for (const c of cases) {
      const app = await startApp({ display, home, args: c.args, cwd: work });
      try {
        assert.deepEqual(await app.deckio('get_initial_path'), { value: c.initial }, c.args.join(' '));
        assert.deepEqual(await app.deckio('launch_refusal'), { value: c.refusal }, c.args.join(' '));
        // The start page asks too, so the one path may be granted twice.
        const grants = await app.invoke('probe_grants');
        assert.deepEqual([...new Set(grants.value)], c.initial ? [c.initial] : [], c.args.join(' '));
      } finally {
        await app.stop();
      }
    }
  });
});

describe('the launch refusal', () => {
  // The toast lasts 3 s from early in the page's start, which a busy
  // machine can let pass before the session first looks: the page's clock
  // is held from its start, so the toast stays until the check moves the
  // clock past its time. The session looks while the page loads and, at its
  // first look, starts noting every error toast that arrives.
  it('is said in an error toast over the page, which then goes', async (t) => {
    if (!(await programHasWindow())) {
      t.skip('ovradeck has no window layer in this build yet');
      return;
    }
    const { home, work } = folder();
    const app = await startApp({ display, binary: PROGRAM, home, args: ['notes.txt'], cwd: work, early: true,
      env: clockEnv(home, { main: 'held' }) });
    try {
      const arrived = () => app.run(() => {
        if (!location.href.startsWith('ovra-app://localhost/')) return null;
        if (!window.__toastsSeen) {
          const seen = [];
          window.__toastsSeen = seen;
          const note = (n) => {
            if (n.nodeType === 1 && n.matches('.toast.error')) seen.push(n.textContent);
          };
          document.querySelectorAll('.toast.error').forEach(note);
          new MutationObserver((records) => {
            for (const r of records) r.addedNodes.forEach(note);
          }).observe(document.documentElement, { childList: true, subtree: true });
        }
        return window.__toastsSeen.length ? window.__toastsSeen : null;
      });
      const shown = await waitFor('the refusal toast', async () => (await arrived()).value, { timeout: 60000 });
      assert.deepEqual(shown, ['notes.txt' + REFUSAL]);
      await app.waitForPage();
      const there = () => app.run((text) =>
        Array.from(document.querySelectorAll('#toast-container > .toast')).some((e) => e.textContent === text), shown[0]);
      assert.equal((await there()).value, true);
      await moveClock(app, 3300);
      await waitFor('the toast to go', async () => (await there()).value === false);
    } finally {
      await app.stop();
    }
  });
});

describe('the link scheme', () => {
  const entry = path.join(REPO, 'host', 'app', 'linux', 'com.ovraoffice.deck.desktop');

  it('is claimed by the desktop entry, which hands the link over as an argument', async (t) => {
    const lines = fs.readFileSync(entry, 'utf8').split('\n');
    assert.equal(lines[0], '[Desktop Entry]');
    const keys = Object.fromEntries(lines.filter((l) => l.includes('=')).map((l) => [l.slice(0, l.indexOf('=')), l.slice(l.indexOf('=') + 1)]));
    assert.equal(keys.Type, 'Application');
    assert.equal(keys.Exec, 'ovradeck %u');
    assert.equal(keys.MimeType, 'x-scheme-handler/ovradeck;');
    const validator = '/usr/bin/desktop-file-validate';
    if (!fs.existsSync(validator)) {
      t.diagnostic('desktop-file-validate is not installed; the entry was read by hand only');
      return;
    }
    const validate = await run(validator, [entry], process.env);
    assert.equal(validate.code, 0, validate.stdout + validate.stderr);
  });
});
