'use strict';
// The main window: one window of 1280x720 titled "Deck", no smaller than
// 720x480, showing index.html from the files compiled into the program.
// Runs the ovradeck program once it carries the window layer, the probe
// (the same window layer) until then.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { PROBE, PROGRAM, REPO, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');

let display;
let app;
let binary;

before(async () => {
  display = await startDisplay();
  binary = (await programHasWindow()) ? PROGRAM : PROBE;
  // The desktop's own frame: the window's sizes here are the system
  // window's, which the page's caption would widen by its resize border.
  const home = makeHome('ovra-e2e-window-');
  const folder = path.join(home.config, 'com.ovraoffice.deck');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'settings.json'), JSON.stringify({ titlebar: 'system' }));
  app = await startApp({ display, binary, home });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

describe('the main window', () => {
  it('is one window of 1280x720 titled Deck', async () => {
    const r = await app.xdotool('search', '--onlyvisible', '--name', '^Deck$');
    const ids = r.stdout.trim().split('\n').filter(Boolean);
    assert.equal(ids.length, 1, r.stdout);
    assert.deepEqual(await app.geometry(ids[0]), { width: 1280, height: 720 });
    assert.equal(await app.session.title(), 'Deck');
    const file = await app.windowShot('main-window', ids[0]);
    assert.ok(fs.statSync(file).size > 0);
  });

  it('cannot be made smaller than 720x480 but can grow', async () => {
    const id = await app.windowId();
    const cases = [
      [500, 300, { width: 720, height: 480 }],
      [600, 900, { width: 720, height: 900 }],
      [1000, 400, { width: 1000, height: 480 }],
      [1440, 900, { width: 1440, height: 900 }],
    ];
    for (const [w, h, want] of cases) {
      await app.xdotool('windowsize', id, String(w), String(h));
      const got = await waitFor(w + 'x' + h + ' to settle', async () => {
        const g = await app.geometry(id);
        return g && g.width === want.width && g.height === want.height ? g : null;
      }, { timeout: 5000 });
      assert.deepEqual(got, want, w + 'x' + h);
    }
    await app.xdotool('windowsize', id, '1280', '720');
  });

  it('shows index.html from the compiled-in page files', async () => {
    assert.equal(await app.session.url(), 'ovra-app://localhost/index.html');
    const got = await app.run(async () => ({
      source: await (await fetch('index.html')).text(),
      scripts: Array.from(document.scripts).map((s) => s.getAttribute('src')),
      guard: typeof window.FrameGuard,
      bridge: window.DeckIO.hasBackend(),
    }));
    assert.equal(got.value.source, fs.readFileSync(path.join(REPO, 'ui', 'index.html'), 'utf8'));
    assert.equal(got.value.scripts[0], 'frame-guard.js');
    assert.equal(got.value.guard, 'object');
    assert.equal(got.value.bridge, true);
  });

  it('answers the application name and version to the page', async () => {
    const got = await app.run(async () => {
      const a = window.__OVRA_SHELL__.app;
      return [await a.getName(), await a.getVersion(), await a.getIdentifier()];
    });
    assert.deepEqual(got.value, ['OvraDeck', '0.8.1', 'com.ovraoffice.deck']);
  });
});
