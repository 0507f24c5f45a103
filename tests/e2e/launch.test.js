'use strict';
// The deck named on the command line, asked for by the page through the
// real channel, in a folder of the test's own.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { REPO, makeHome, run, startApp, startDisplay, waitFor } = require('./lib/app');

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
  // Open: the page shows it for 3 s (seen by hand), which is often over
  // before the driver's first look at the page.
  it('is said in an error toast over the page', { todo: 'the toast is gone before the driver first looks' }, async () => {
    const { home, work } = folder();
    const app = await startApp({ display, home, args: ['notes.txt'], cwd: work });
    try {
      const shown = await waitFor('the refusal toast', async () => {
        const r = await app.run(() => Array.from(document.querySelectorAll('#toast-container > .toast.error')).map((e) => e.textContent));
        return r.value.length ? r.value : null;
      });
      assert.deepEqual(shown, ['notes.txt' + REFUSAL]);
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
