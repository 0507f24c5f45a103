#!/usr/bin/env node
'use strict';
// Presenter View's Next in the program under Xvfb: from a real key press
// in the presenter window (xdotool) to the first frame the audience window
// paints after its viewer swaps to the next slide, onto a plain slide and
// onto one holding a 5 MB picture. The floor, measured in the same run on
// the same deck: the same step in a single-window show, from the key in the
// main window to its first painted frame after the swap. The two windows'
// pages have clocks of their own, so both are read as wall-clock time
// (`performance.timeOrigin + performance.now()`). Prints medians and their
// ratios (goal: within 1.5x); never fails on a slow figure.
//
// OVRA_BENCH_RUNS sets the presses per case (default 9).

const fs = require('node:fs');
const path = require('node:path');
const { PROGRAM, makeHome, startApp, startDisplay, waitFor } = require('../tests/e2e/lib/app');
const { writeDeckFolder, median, noisePng } = require('./lib/deck');

const RUNS = Number(process.env.OVRA_BENCH_RUNS || 9);
// A picture that does not compress: 1280 x 1280 RGB noise, 4.9 MB as PNG.
const PICTURE_SIDE = 1280;

function slideHtml(n, extra) {
  return '<!DOCTYPE html><html><head><meta charset="utf-8"><title>S' + n + '</title><style>' +
    'html,body{margin:0;height:100%;overflow:hidden;font-family:sans-serif;background:#fff}.s{position:absolute;inset:0;' +
    'display:flex;align-items:center;justify-content:center;font-size:12vmin;color:#c23049}' +
    'img{position:absolute;inset:10vh 20vw;width:60vw;height:80vh;object-fit:cover}</style></head><body>' +
    (extra || '') + '<div class="s">Slide ' + n + '</div></body></html>';
}

// Slides 1 and 2 plain, slide 3 with the picture, slide 4 plain.
function writeDeck(folder) {
  fs.mkdirSync(path.join(folder, 'images'), { recursive: true });
  fs.writeFileSync(path.join(folder, 'images', 'noise.png'), noisePng(PICTURE_SIDE));
  writeDeckFolder(folder, [1, 2, 3, 4].map((n) => ({
    file: 'bench00' + n + '.html', id: 'bench00' + n, title: 'Slide ' + n,
    html: slideHtml(n, n === 3 ? '<img src="images/noise.png" alt="">' : ''),
  })), { images: ['images/noise.png'] });
  return fs.statSync(path.join(folder, 'images', 'noise.png')).size;
}

// In a page: the wall-clock time of its last real key press, and of the
// first paint after each swap of the viewer's frames.
function installMeter() {
  const now = () => performance.timeOrigin + performance.now();
  window.__meter = { key: null, swaps: [] };
  document.addEventListener('keydown', (e) => {
    if (e.isTrusted) __meter.key = now();
  }, true);
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(now());
    channel.port2.postMessage(null);
  }));
  const frames = ['frame-a', 'frame-b'].map((id) => document.getElementById(id)).filter(Boolean);
  const watch = new MutationObserver(() => painted().then((t) => __meter.swaps.push(t)));
  for (const f of frames) watch.observe(f, { attributes: true, attributeFilter: ['class'] });
  return null;
}

async function main() {
  const display = await startDisplay({ windowManager: true });
  const home = makeHome('ovra-bench-presenter-');
  const deck = path.join(fs.realpathSync(home.work), 'bench');
  const pictureBytes = writeDeck(deck);
  const app = await startApp({ display, binary: PROGRAM, home, args: [deck] });
  try {
    await waitFor('the deck', async () => (await app.run(() => window.loadedPath)).value, { timeout: 60000 });
    const mainId = await app.windowId('Deck \u2014 Bench');
    const press = async (id, key) => {
      await app.xdotool('windowactivate', '--sync', id);
      await app.xdotool('key', key);
    };
    const onMain = () => app.switchToWindow(() => window.__OVRA_SHELL__.label === 'main');
    const onPresenter = () => app.switchToWindow(() => window.__OVRA_SHELL__.label === 'presenter' && document.readyState === 'complete');
    const mainAt = (n) => waitFor('the main window on ' + n, async () => {
      const r = await app.run(() => [document.getElementById('counter').textContent, window.isTransitioning, window.following]);
      return r.value[0] === n + ' / 4' && !r.value[1] && !r.value[2];
    }, { timeout: 60000 });
    const lastSwap = (count) => waitFor('a painted swap', async () => {
      const r = await app.run(() => __meter.swaps.slice());
      return r.value.length >= count ? r.value[r.value.length - 1] : null;
    }, { timeout: 60000 });
    const cases = [['plain', 1], ['picture', 2]];

    // The floor: a single-window show.
    await app.run(() => enterViewerFromEditor(0));
    await mainAt(1);
    await app.run(installMeter);
    const floor = { plain: [], picture: [] };
    for (let run = 0; run < RUNS; run += 1) {
      for (const [name, from] of cases) {
        await app.run((i) => showSlide(i), from - 1);
        await mainAt(from);
        const count = (await app.run(() => __meter.swaps.length)).value;
        await press(mainId, 'Right');
        const painted = await lastSwap(count + 1);
        floor[name].push(painted - (await app.run(() => __meter.key)).value);
        await mainAt(from + 1);
      }
    }
    await app.run(() => showEditor());

    // Presenter View: the key in the presenter window, the paint in the room.
    await app.run(() => enterPresenterMode(0));
    const presenterId = await app.windowId('Deck \u2014 Presenter');
    await onMain();
    await mainAt(1);
    await app.run(installMeter);
    await onPresenter();
    await app.run(installMeter);
    const presenter = { plain: [], picture: [] };
    for (let run = 0; run < RUNS; run += 1) {
      for (const [name, from] of cases) {
        await press(presenterId, 'Home');
        await onMain();
        await mainAt(1);
        for (let at = 1; at < from; at += 1) {
          await press(presenterId, 'Right');
          await mainAt(at + 1);
        }
        const count = (await app.run(() => __meter.swaps.length)).value;
        await press(presenterId, 'Right');
        const painted = await lastSwap(count + 1);
        await onPresenter();
        presenter[name].push(painted - (await app.run(() => __meter.key)).value);
        await onMain();
        await mainAt(from + 1);
      }
    }
    await press(presenterId, 'Escape');

    console.log('presenter-next: key in the presenter window to the audience window\'s first painted frame of the next ' +
      'slide, median of ' + RUNS + ' presses (picture ' + (pictureBytes / 1e6).toFixed(1) + ' MB)');
    for (const [name] of cases) {
      const p = median(presenter[name]);
      const f = median(floor[name]);
      console.log('  ' + name.padEnd(8) + ': presenter view ' + p.toFixed(1) + ' ms, floor (single-window show) ' +
        f.toFixed(1) + ' ms, ratio ' + (p / f).toFixed(2));
    }
  } finally {
    await app.stop();
    await display.stop();
  }
}

main().catch((err) => {
  console.error('presenter-next: ' + (err && err.stack ? err.stack : err));
  process.exit(1);
});
