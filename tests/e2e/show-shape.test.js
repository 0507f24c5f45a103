'use strict';
// A deck of a fixed 4:3 page on a 16:9 screen, in the program: the slide
// show keeps the page's shape with bars beside it, and so do the audience
// display and the presenter window of Presenter View; the presenter window
// stays above the full-screen audience display, where the presenter sees
// it, and the editor comes back when it ends.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, XWINDOW, makeHome, programHasWindow, run, startApp, startDisplay, waitFor } = require('./lib/app');

const PRESENTER_TITLE = 'Deck — Presenter';

let display;
let app;
let mainId;

// A circle on a coloured page: drawn as an oval when the page is stretched.
function slideHtml(n, colour) {
  return '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Round ' + n + '</title><style>' +
    'html, body { margin: 0; height: 100%; overflow: hidden; background: ' + colour + '; }' +
    '.dot { position: absolute; left: 50%; top: 50%; width: 60vmin; height: 60vmin; margin: -30vmin 0 0 -30vmin;' +
    ' border-radius: 50%; background: #f4f4f4; }' +
    '</style></head><body><div class="dot"></div></body></html>';
}

function writeDeck(folder) {
  fs.mkdirSync(folder, { recursive: true });
  const slides = [['#1d4e89', 1], ['#2f7d4f', 2]].map(([colour, n]) => {
    const file = 'r' + n + '.html';
    fs.writeFileSync(path.join(folder, file), slideHtml(n, colour));
    return { file, id: 'round00' + n, title: 'Round ' + n };
  });
  fs.writeFileSync(path.join(folder, 'manifest.json'), JSON.stringify({
    version: '1.0.0', title: 'Square talk', slides,
    slide_size: { mode: 'fixed', width: 1024, height: 768, preset: '4-3' },
  }, null, 2));
  return folder;
}

const onMain = () => app.switchToWindow(() => window.__OVRA_SHELL__.label === 'main');
const onPresenter = () =>
  app.switchToWindow(() => window.__OVRA_SHELL__.label === 'presenter' && document.readyState === 'complete');

async function press(id, ...keys) {
  await app.xdotool('windowactivate', '--sync', id);
  await app.xdotool('windowfocus', '--sync', id);
  for (const key of keys) await app.xdotool('key', key);
}

async function fullScreen(id) {
  const g = await app.geometry(id);
  return !!g && g.width === 1920 && g.height === 1080;
}

// The colour the screen shows at a point, whatever window is there.
async function screenPixel(x, y) {
  const root = (await run('xwininfo', ['-root'], { ...process.env, DISPLAY: app.display })).stdout;
  const id = /Window id: (0x[0-9a-f]+)/.exec(root)[1];
  const r = await run(XWINDOW, ['pixel', id, String(x), String(y)], { ...process.env, DISPLAY: app.display });
  return r.stdout.trim().split(' ').map(Number);
}

const near = (rgb, hex) => {
  const want = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  return rgb.every((v, i) => Math.abs(v - want[i]) <= 12);
};

// The show's frame on screen, in the audience window.
async function shownFrame() {
  return (await app.run(() => {
    const r = activeFrame.getBoundingClientRect();
    return { x: Math.round(r.left), y: Math.round(r.top), w: Math.round(r.width), h: Math.round(r.height),
      mode: currentMode, counter: document.getElementById('counter').textContent };
  })).value;
}

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay({ windowManager: true });
  const home = makeHome('ovra-e2e-show-shape-');
  const deck = writeDeck(path.join(fs.realpathSync(home.work), 'square'));
  app = await startApp({ display, home, binary: PROGRAM, args: [deck] });
  mainId = await app.windowId('Deck \u2014 Square talk');
  await waitFor('the deck in the editor', async () =>
    (await app.run(() => document.getElementById('status-slide').textContent)).value === 'Slide 1 / 2', { timeout: 30000 });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

function skipped(t) {
  if (app && display.wm) return false;
  t.skip(app ? 'no window manager to carry out full screen' : 'the program has no window in this build');
  return true;
}

describe('a fixed 4:3 page on a 16:9 screen', () => {
  it('is letterboxed in the slide show: the circle stays round, with bars beside it', async (t) => {
    if (skipped(t)) return;
    await onMain();
    await app.run(() => document.querySelector('#slide-list .slide-item[data-index="0"]').click());
    await press(mainId, 'F5');
    await waitFor('the show', async () => (await shownFrame()).counter === '1 / 2');
    await press(mainId, 'f');
    await waitFor('the show full screen', () => fullScreen(mainId));
    const frame = await waitFor('the page at its shape', async () => {
      const f = await shownFrame();
      return f.w === 1440 && f.h === 1080 ? f : null;
    });
    assert.deepEqual([frame.x, frame.y], [240, 0]);
    await app.windowShot('show-4-3-letterboxed', mainId);
    assert.ok(near(await screenPixel(100, 540), '#000000'), 'a bar left of the page');
    assert.ok(near(await screenPixel(1820, 540), '#000000'), 'a bar right of the page');
    assert.ok(near(await screenPixel(300, 540), '#1d4e89'), 'the page beside the circle');
    // The circle, 60% of the page's 1080 pixels across, as wide as it is high.
    for (const [x, y] of [[960 - 340, 540], [960 + 340, 540], [960, 540 - 340], [960, 540 + 340]]) {
      assert.ok(near(await screenPixel(x, y), '#1d4e89'), 'the page outside the circle at ' + x + ',' + y);
    }
    for (const [x, y] of [[960 - 305, 540], [960 + 305, 540], [960, 540 - 305], [960, 540 + 305]]) {
      assert.ok(near(await screenPixel(x, y), '#f4f4f4'), 'the circle at ' + x + ',' + y);
    }
    // Escape leaves full screen first, then the show.
    await press(mainId, 'Escape');
    await waitFor('the window out of full screen', async () => !(await fullScreen(mainId)));
    if ((await app.run(() => currentMode)).value === 'viewer') await press(mainId, 'Escape');
    await waitFor('the editor again', async () => (await app.run(() => currentMode)).value === 'editor' && !(await fullScreen(mainId)));
  });

  it('keeps the presenter window above the full-screen audience display, both at the page\'s shape', async (t) => {
    if (skipped(t)) return;
    await onMain();
    await app.run(() => document.querySelector('#slide-list .slide-item[data-index="0"]').click());
    await press(mainId, 'F6');
    const presenterId = await app.windowId(PRESENTER_TITLE);
    await waitFor('the audience display full screen', async () => (await fullScreen(mainId)) &&
      (await shownFrame()).w === 1440);
    await onPresenter();
    const shapes = await waitFor('the presenter\'s slides', async () => {
      const r = (await app.run(() => ['current-frame', 'next-frame'].map((id) => {
        const b = document.getElementById(id).getBoundingClientRect();
        return b.width / b.height;
      }).concat(document.getElementById('counter').textContent))).value;
      return r[2] === '1 / 2' ? r : null;
    });
    for (const shape of shapes.slice(0, 2)) assert.ok(Math.abs(shape - 4 / 3) < 0.02, 'a 4:3 frame: ' + shape);
    // Above the audience display: the screen shows the presenter window's
    // dark stage round its slides where it is.
    const info = (await run('xwininfo', ['-id', presenterId], { ...process.env, DISPLAY: app.display })).stdout;
    const px = Number(/Absolute upper-left X:\s+(-?\d+)/.exec(info)[1]);
    const py = Number(/Absolute upper-left Y:\s+(-?\d+)/.exec(info)[1]);
    await waitFor('the presenter window on top', async () => near(await screenPixel(px + 5, py + 5), '#0a0a1a') &&
      near(await screenPixel(px + 600, py + 5), '#0a0a1a'));
    const stacking = (await run('xprop', ['-root', '_NET_CLIENT_LIST_STACKING'], { ...process.env, DISPLAY: app.display })).stdout;
    const order = (stacking.split('#')[1] || '').split(',').map((s) => Number(s.trim()));
    assert.ok(order.indexOf(Number(presenterId)) > order.indexOf(Number(mainId)), 'stacked above: ' + stacking);
    await app.windowShot('presenter-one-screen');
    await press(presenterId, 'Escape');
    await onMain();
    await waitFor('the editor after Presenter View', async () =>
      (await app.run(() => currentMode)).value === 'editor' && !(await fullScreen(mainId)));
  });
});
