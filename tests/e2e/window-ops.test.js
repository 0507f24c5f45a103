'use strict';
// The window operations pages call through `__OVRA_SHELL__.window`, under a
// window manager (full screen, minimising and drags are its to carry out),
// and the grants: the two show windows by their exact labels, everything
// outside the list refused from both, and a window labelled otherwise
// refused every one of the shell's operations while its host commands
// still run.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, WINDOW_MANAGER, XWINDOW, makeHome, programHasWindow, PROBE, run, sleep, startApp, startDisplay, waitFor } =
  require('./lib/app');
const { refusals, tryOutsideTheList } = require('./lib/grants');

let display;
let app;
let id;

async function netState(windowId) {
  const p = await run('xprop', ['-id', String(windowId), '_NET_WM_STATE', 'WM_STATE'], { ...process.env, DISPLAY: app.display });
  return p.stdout;
}

async function position(windowId) {
  const r = await app.xdotool('getwindowgeometry', windowId);
  const at = /Position: (-?\d+),(-?\d+)/.exec(r.stdout);
  const size = /Geometry: (\d+)x(\d+)/.exec(r.stdout);
  return { x: Number(at[1]), y: Number(at[2]), width: Number(size[1]), height: Number(size[2]) };
}

// One operation of the current window, by its page-API name.
function windowCall(op, ...args) {
  return app.run((o, ...a) => window.__OVRA_SHELL__.window.getCurrentWindow()[o](...a), op, ...args);
}

before(async () => {
  display = await startDisplay({ windowManager: true });
  const binary = (await programHasWindow()) ? PROGRAM : PROBE;
  // The desktop's own frame, as the window checks expect it.
  const home = makeHome('ovra-e2e-window-ops-');
  const folder = path.join(home.config, 'com.ovraoffice.deck');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'settings.json'), JSON.stringify({ titlebar: 'system' }));
  app = await startApp({ display, binary, home });
  id = await app.windowId();
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

const needWm = (t) => {
  if (display.wm) return false;
  t.skip('no window manager is installed (' + (WINDOW_MANAGER || 'openbox') + ')');
  return true;
};

describe('the main window', () => {
  it('is renamed by setTitle, through the handle DeckIO gives the page modules', async () => {
    const handle = await app.run(() => {
      const w = window.DeckIO.getCurrentWindow();
      return [w.label, w === window.__OVRA_SHELL__.window.getCurrentWindow()];
    });
    assert.deepEqual(handle.value, ['main', true]);
    assert.deepEqual(await app.run(() => window.DeckIO.getCurrentWindow().setTitle('Probe')), { value: null });
    const renamed = await waitFor('the title Probe', async () => {
      const r = await app.xdotool('search', '--name', '^Probe$');
      return r.stdout.trim();
    });
    assert.equal(renamed, id);
    assert.equal((await app.xdotool('getwindowname', id)).stdout.trim(), 'Probe');
    await app.windowShot('window-title-probe');
    await app.run(() => window.__OVRA_SHELL__.window.getCurrentWindow().setTitle('Deck'));
    await app.windowId('Deck');
  });

  it('goes full screen and back in the window manager', async (t) => {
    if (needWm(t)) return;
    assert.deepEqual(await windowCall('isFullscreen'), { value: false });
    assert.deepEqual(await windowCall('setFullscreen', true), { value: null });
    await waitFor('the full-screen state', async () => /_NET_WM_STATE_FULLSCREEN/.test(await netState(id)));
    assert.deepEqual(await position(id), { x: 0, y: 0, width: 1920, height: 1080 });
    assert.deepEqual(await windowCall('isFullscreen'), { value: true });
    await app.windowShot('window-fullscreen');
    await windowCall('setFullscreen', false);
    await waitFor('the full-screen state to go', async () => !/_NET_WM_STATE_FULLSCREEN/.test(await netState(id)));
    await waitFor('isFullscreen false', async () => (await windowCall('isFullscreen')).value === false);
  });

  it('maximises, restores and minimises', async (t) => {
    if (needWm(t)) return;
    const call = windowCall;
    await call('toggleMaximize');
    await waitFor('the maximised state', async () => (await call('isMaximized')).value === true);
    assert.match(await netState(id), /_NET_WM_STATE_MAXIMIZED_VERT/);
    await call('toggleMaximize');
    await waitFor('the maximised state to go', async () => (await call('isMaximized')).value === false);
    await call('minimize');
    await waitFor('the window to be iconic', async () => /window state: Iconic/.test(await netState(id)));
    await app.xdotool('windowactivate', '--sync', id);
    await waitFor('the window back', async () => /window state: Normal/.test(await netState(id)));
  });

  it('moves and resizes with drags started by the page', async (t) => {
    if (needWm(t)) return;
    // A handle at the page's top left that starts the drag on press, as the
    // integrated title bar does.
    await app.run(() => {
      for (const [name, op] of [['mover', (w) => w.startDragging()], ['sizer', (w) => w.startResizeDragging('SouthEast')]]) {
        const el = document.createElement('div');
        el.id = name;
        el.style.cssText = 'position:fixed;width:40px;height:40px;background:#b4542d;top:0;' +
          (name === 'mover' ? 'left:0' : 'right:0;top:auto;bottom:0');
        el.addEventListener('mousedown', () => op(window.__OVRA_SHELL__.window.getCurrentWindow()));
        document.body.appendChild(el);
      }
    });
    await app.settle();
    const start = await position(id);
    await app.xdotool('mousemove', '--window', id, '20', '20', 'mousedown', '1');
    await sleep(300);
    await app.xdotool('mousemove_relative', '--sync', '150', '90');
    await sleep(300);
    await app.xdotool('mouseup', '1');
    const moved = await waitFor('the window to move', async () => {
      const p = await position(id);
      return p.x !== start.x || p.y !== start.y ? p : null;
    });
    assert.ok(Math.abs(moved.x - start.x - 150) <= 2 && Math.abs(moved.y - start.y - 90) <= 2, JSON.stringify([start, moved]));

    await app.xdotool('mousemove', '--window', id, String(start.width - 20), String(start.height - 20), 'mousedown', '1');
    await sleep(300);
    await app.xdotool('mousemove_relative', '--sync', '120', '60');
    await sleep(300);
    await app.xdotool('mouseup', '1');
    const grown = await waitFor('the window to grow', async () => {
      const p = await position(id);
      return p.width > start.width ? p : null;
    });
    assert.ok(Math.abs(grown.width - start.width - 120) <= 2 && Math.abs(grown.height - start.height - 60) <= 2,
      JSON.stringify([start, grown]));
    await app.windowShot('window-after-drags');
    await app.run(() => {
      document.getElementById('mover').remove();
      document.getElementById('sizer').remove();
    });
  });

  it('takes the background colour behind the page', async () => {
    const set = (c) => app.run((v) => window.__OVRA_SHELL__.window.getCurrentWindow().setBackgroundColor(v), c);
    assert.deepEqual(await set([12, 200, 40, 255]), { value: null });
    assert.deepEqual(await set('#ff0000'), { value: null });
    assert.match((await set('salmon')).error, /^invalid colour "salmon"/);
    assert.match((await set([1, 2])).error, /^invalid colour: expected/);
    // With the page see-through, the window's colour is what shows: every
    // part of the page (the File page, the caption, the editor) is hidden.
    await set([12, 200, 40, 255]);
    await app.run(() => {
      document.documentElement.style.background = 'transparent';
      document.body.style.background = 'transparent';
      for (const part of document.body.children) part.style.visibility = 'hidden';
    });
    await app.settle();
    const r = await run(XWINDOW, ['pixel', String(id), '5', '5'], { ...process.env, DISPLAY: app.display });
    assert.equal(r.stdout.trim(), '12 200 40');
    await app.windowShot('window-background');
    await app.run(() => {
      document.documentElement.style.background = '';
      document.body.style.background = '';
      for (const part of document.body.children) part.style.visibility = '';
    });
  });

  it('refuses what is outside the list', async () => {
    assert.deepEqual(await tryOutsideTheList(app), refusals('main'));
  });
});

describe('a window labelled otherwise', () => {
  it('is refused every operation of the shell and still runs host commands', async () => {
    await app.run(() => {
      window.__other = new window.__OVRA_SHELL__.webviewWindow.WebviewWindow('other', { url: 'index.html', title: 'Other' });
    });
    const otherId = await app.windowId('Other');
    await app.switchToWindow(() => window.__OVRA_SHELL__.label === 'other');
    const got = await app.run(async () => {
      const s = window.__OVRA_SHELL__;
      const w = s.window.getCurrentWindow();
      const settle = (p) => p.then(() => 'resolved', (e) => e);
      return {
        setTitle: await settle(w.setTitle('Renamed')),
        setFullscreen: await settle(w.setFullscreen(true)),
        close: await settle(w.close()),
        listen: await settle(s.event.listen('audience-key', () => {})),
        emit: await settle(s.event.emit('presenter-cmd', { cmd: 'exit' })),
        name: await settle(s.app.getName()),
        open: await settle(s.core.invoke('plugin:webview|create_webview_window', { label: 'third', title: 'third' })),
        setting: await s.core.invoke('get_setting', { key: 'uiTheme' }).then((v) => ['resolved', v], (e) => e),
        deckio: await window.DeckIO.invoke('deck_file').then((v) => ['resolved', v], (e) => e),
      };
    });
    const no = (op) => 'The window "other" may not call ' + op;
    assert.equal(got.value.setTitle, no('window|set_title'));
    assert.equal(got.value.setFullscreen, no('window|set_fullscreen'));
    assert.equal(got.value.close, no('window|close'));
    assert.equal(got.value.listen, no('event|listen'));
    assert.equal(got.value.emit, no('event|emit'));
    assert.equal(got.value.name, no('app|name'));
    assert.equal(got.value.open, no('webview|create_webview_window'));
    assert.deepEqual(got.value.setting[0], 'resolved');
    assert.deepEqual(got.value.deckio[0], 'resolved');
    assert.equal((await app.xdotool('getwindowname', otherId)).stdout.trim(), 'Other');
    assert.equal((await app.xdotool('search', '--name', '^third$')).stdout.trim(), '');
    assert.deepEqual(await tryOutsideTheList(app), refusals('other'));
    await app.switchToWindow(() => window.__OVRA_SHELL__.label === 'main');
    // The main window may close it.
    await app.run(() => window.__other.close());
    await waitFor('the other window to go', async () => (await app.xdotool('search', '--name', '^Other$')).stdout.trim() === '');
  });
});
