'use strict';
// Presenter View with two screens side by side, in the program: the
// audience display goes full screen on the screen the editor was on, and
// the presenter window opens on the other one, so neither covers the
// other. Two screens need an X server with two outputs: the X.Org server
// with its dummy video driver, set up with xrandr.

const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, WINDOW_MANAGER, XWINDOW, makeHome, programHasWindow, run, startApp, waitFor } = require('./lib/app');

const XORG = '/usr/lib/xorg/Xorg';
const DUMMY = '/usr/lib/xorg/modules/drivers/dummy_drv.so';
const PRESENTER_TITLE = 'Deck — Presenter';

const CONFIG = `
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 3840 1080
  EndSubSection
EndSection
`;

// Two 1920 × 1080 screens, left and right, with the window manager.
async function startTwoScreens() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ovra-e2e-screens-'));
  fs.writeFileSync(path.join(dir, 'xorg.conf'), CONFIG);
  const server = spawn(XORG, ['-displayfd', '3', '-config', path.join(dir, 'xorg.conf'), '-noreset', '-nolisten', 'tcp',
    '-novtswitch', '-sharevts', '-logfile', path.join(dir, 'xorg.log')], { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let errors = '';
  server.stderr.on('data', (d) => (errors += d));
  const number = await new Promise((resolve, reject) => {
    let text = '';
    server.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve(text.trim());
    });
    server.on('exit', (code) => reject(new Error('Xorg ended with ' + code + ': ' + errors)));
  });
  const display = ':' + number;
  const env = { ...process.env, DISPLAY: display };
  const steps = [
    ['--addmode', 'DUMMY1', '1920x1080'],
    ['--output', 'DUMMY0', '--mode', '1920x1080', '--pos', '0x0', '--primary', '--output', 'DUMMY1', '--mode', '1920x1080',
      '--pos', '1920x0'],
    // A full query makes the server look at its outputs again; until then
    // it tells programs of one screen.
    [],
  ];
  for (const args of steps) {
    const r = await run('xrandr', args, env);
    if (r.code !== 0) throw new Error('xrandr ' + args.join(' ') + ': ' + r.stderr);
  }
  const wmHome = fs.mkdtempSync(path.join(os.tmpdir(), 'ovra-e2e-screens-wm-'));
  const wm = spawn(WINDOW_MANAGER, [], { env: { ...env, HOME: wmHome, XDG_CONFIG_HOME: wmHome }, stdio: 'ignore' });
  await waitFor('the window manager', async () => /window id/.test((await run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], env)).stdout),
    { timeout: 60000 });
  return {
    display,
    wm: true,
    env: { DISPLAY: display },
    xdotool: (...args) => run('xdotool', args, env),
    close: (id) => run(XWINDOW, ['close', String(id)], env),
    async stop() {
      for (const p of [wm, server]) {
        if (p.exitCode === null) {
          p.kill('SIGTERM');
          await new Promise((r) => p.once('exit', r));
        }
      }
      for (const d of [dir, wmHome]) fs.rmSync(d, { recursive: true, force: true });
    },
  };
}

let display;
let app;
let mainId;
let why = null;

function writeDeck(folder) {
  fs.mkdirSync(folder, { recursive: true });
  const slides = ['#1d4e89', '#2f7d4f'].map((colour, i) => {
    const file = 's' + (i + 1) + '.html';
    fs.writeFileSync(path.join(folder, file), '<!DOCTYPE html><html><head><meta charset="utf-8"><style>html, body { margin: 0;' +
      ' height: 100%; background: ' + colour + '; } h1 { color: #fff; font: 700 14vmin system-ui; text-align: center;' +
      ' margin-top: 30vh; }</style></head><body><h1>Part ' + (i + 1) + '</h1></body></html>');
    return { file, id: 'screen0' + (i + 1), title: 'Part ' + (i + 1) };
  });
  fs.writeFileSync(path.join(folder, 'manifest.json'), JSON.stringify({ version: '1.0.0', title: 'Two screens', slides }, null, 2));
  return folder;
}

// Where a window is on the whole desktop, and how big.
async function placeOf(id) {
  const info = (await run('xwininfo', ['-id', String(id)], { ...process.env, DISPLAY: display.display })).stdout;
  const n = (label) => Number(new RegExp(label + ':\\s+(-?\\d+)').exec(info)[1]);
  return { x: n('Absolute upper-left X'), y: n('Absolute upper-left Y'), w: n('Width'), h: n('Height') };
}

async function press(id, ...keys) {
  await app.xdotool('windowactivate', '--sync', id);
  await app.xdotool('windowfocus', '--sync', id);
  for (const key of keys) await app.xdotool('key', key);
}

before(async () => {
  if (!(await programHasWindow())) {
    why = 'the program has no window in this build';
    return;
  }
  if (!fs.existsSync(XORG) || !fs.existsSync(DUMMY) || !WINDOW_MANAGER) {
    why = 'two screens need the X.Org server, its dummy driver and a window manager (scripts/setup.sh installs them)';
    return;
  }
  display = await startTwoScreens();
  const home = makeHome('ovra-e2e-screens-');
  const deck = writeDeck(path.join(fs.realpathSync(home.work), 'two'));
  app = await startApp({ display, home, binary: PROGRAM, args: [deck] });
  mainId = await app.windowId('Deck \u2014 Two screens');
  await waitFor('the deck in the editor', async () =>
    (await app.run(() => document.getElementById('status-slide').textContent)).value === 'Slide 1 / 2', { timeout: 30000 });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

describe('Presenter View on two screens', () => {
  it('puts the presenter window on the screen the audience display does not cover', async (t) => {
    if (why) {
      if (process.env.CI === 'true') assert.fail(why);
      t.skip(why);
      return;
    }
    const start = await placeOf(mainId);
    assert.ok(start.x < 1920, 'the editor starts on the left screen: ' + JSON.stringify(start));
    await app.switchToWindow(() => window.__OVRA_SHELL__.label === 'main');
    await app.run(() => document.querySelector('#slide-list .slide-item[data-index="0"]').click());
    await press(mainId, 'F6');
    const presenterId = await app.windowId(PRESENTER_TITLE);
    const audience = await waitFor('the audience display over the left screen', async () => {
      const p = await placeOf(mainId);
      return p.x === 0 && p.y === 0 && p.w === 1920 && p.h === 1080 ? p : null;
    });
    const presenter = await waitFor('the presenter window on the right screen', async () => {
      const p = await placeOf(presenterId);
      return p.x >= 1920 && p.x + p.w <= 3840 ? p : null;
    });
    assert.deepEqual([audience.w, audience.h], [1920, 1080]);
    assert.ok(presenter.w >= 1000, JSON.stringify(presenter));
    await app.windowShot('presenter-two-screens');
    await press(presenterId, 'Escape');
    await app.switchToWindow(() => window.__OVRA_SHELL__.label === 'main');
    await waitFor('the editor after Presenter View', async () => (await app.run(() => currentMode)).value === 'editor');
  });
});
