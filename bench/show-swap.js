#!/usr/bin/env node
'use strict';
// The slide show's change in the program under Xvfb: from a real key press
// (xdotool) to the first frame painted after the viewer swaps its frames,
// at slides 1, 100 and 199 of a 200-slide package. The floor, measured in
// the same run and the same window: a bare pair of sandboxed frames on a
// page of our own scheme, both holding their documents in advance, swapped
// by the same key. Both are timed alike: from the page's first sight of the
// key (the event's own time stamp comes from the X server's clock and is
// tens of milliseconds off the page's) to a task queued after the next
// animation frame, which runs once that frame has been painted, each press
// after the same quiet spell. Prints medians and their ratios; never fails
// on a slow figure.
//
// OVRA_BENCH_RUNS sets the presses per position (default 9).

const path = require('node:path');
const { PROGRAM, makeHome, startApp, startDisplay, waitFor } = require('../tests/e2e/lib/app');
const { writePackage, median } = require('./lib/deck');

const RUNS = Number(process.env.OVRA_BENCH_RUNS || 9);
const SLIDES = 200;
const POSITIONS = [1, 100, 199];
const QUIET_MS = 700;

function slideHtml(n) {
  return '<!DOCTYPE html><html><head><meta charset="utf-8"><title>S' + n + '</title><style>' +
    'body{margin:0;font-family:sans-serif;background:#fff}.s{height:100vh;display:flex;align-items:center;' +
    'justify-content:center;font-size:12vmin;color:#c23049}</style></head><body><div class="s">Slide ' + n +
    '</div></body></html>';
}

function writeDeck(file) {
  const slides = [];
  for (let i = 1; i <= SLIDES; i += 1) {
    const id = 's' + String(i).padStart(7, '0');
    slides.push({ file: id + '.html', id, title: 'Slide ' + i, html: slideHtml(i) });
  }
  writePackage(file, slides);
}

// In the page: time stamps of key presses, and a paint after each swap of
// whichever pair of frames is being measured.
function installMeter() {
  window.__meter = { t0: null, done: [] };
  document.addEventListener('keydown', (e) => {
    if (e.isTrusted) __meter.t0 = performance.now();
  }, true);
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now());
    channel.port2.postMessage(null);
  }));
  window.__meterSwap = () => {
    const t0 = __meter.t0;
    if (t0 === null) return;
    __meter.t0 = null;
    painted().then((t1) => __meter.done.push(t1 - t0));
  };
  const watch = new MutationObserver(() => window.__meterSwap());
  for (const id of ['frame-a', 'frame-b']) {
    watch.observe(document.getElementById(id), { attributes: true, attributeFilter: ['class'] });
  }
  return null;
}

// The floor: two sandboxed frames over the viewer, holding the documents
// of slides `index` and `index + 1` already loaded; a key swaps them. With
// `loadOnKey` (a reference beside the floor, not the goal's measure) the
// second frame gets its document, held as text, only on the key, and the
// swap waits for its load: the engine's share of a change.
function installFloor([index, loadOnKey]) {
  return Promise.all([invoke('get_slide', { index }), invoke('get_slide', { index: index + 1 })]).then((docs) => {
    const box = document.createElement('div');
    box.id = 'bench-floor';
    box.style.cssText = 'position:fixed;inset:0;z-index:1000;background:#000';
    const frames = docs.map((doc, i) => {
      const f = document.createElement('iframe');
      f.setAttribute('sandbox', 'allow-scripts');
      f.style.cssText = 'position:absolute;inset:0;width:100%;height:100%;border:0;opacity:' + (i === 0 ? 1 : 0);
      box.appendChild(f);
      if (loadOnKey && i === 1) return null;
      const loaded = new Promise((resolve) => { f.onload = resolve; });
      f.srcdoc = withViewerBridge(doc);
      return loaded;
    });
    document.body.appendChild(box);
    let shown = 0;
    window.__floorKey = (e) => {
      if (!e.isTrusted) return;
      e.stopImmediatePropagation();
      e.preventDefault();
      const all = box.querySelectorAll('iframe');
      const swap = () => {
        all[shown].style.opacity = '0';
        shown = 1 - shown;
        all[shown].style.opacity = '1';
        window.__meterSwap();
      };
      if (!loadOnKey) {
        swap();
        return;
      }
      all[1].onload = () => {
        all[1].onload = null;
        swap();
      };
      all[1].srcdoc = withViewerBridge(docs[1]);
    };
    document.addEventListener('keydown', window.__floorKey, true);
    return Promise.all(frames).then(() => {
      document.body.focus();
      return null;
    });
  });
}

function removeFloor() {
  document.removeEventListener('keydown', window.__floorKey, true);
  document.getElementById('bench-floor').remove();
  return null;
}

async function main() {
  const display = await startDisplay({ windowManager: true });
  const home = makeHome('ovra-bench-show-');
  writeDeck(path.join(home.work, 'bench.ovdk'));
  const app = await startApp({ display, binary: PROGRAM, home, args: ['bench.ovdk'] });
  try {
    await waitFor('the deck', async () => (await app.run(() => window.loadedPath)).value, { timeout: 60000 });
    const windowId = await app.windowId('Deck');
    // A real key press, through the X server's input: the toolkit takes no
    // key sent to a window by another program.
    // Every press, the viewer's and the floor's, comes after the same quiet
    // spell, as a person's does: a page that has just painted answers its
    // next frame sooner than one that has been still, and the floor's
    // frames finish loading just before its press while the viewer waits
    // out its change, so without it the floor is timed warm and the viewer
    // cold.
    const press = async (key) => {
      await app.xdotool('windowactivate', '--sync', windowId);
      await new Promise((r) => setTimeout(r, QUIET_MS));
      await app.xdotool('key', key);
    };
    await app.run(() => enterViewerFromEditor(0));
    await waitFor('the first slide', async () => (await app.run(() => document.getElementById('counter').textContent)).value === '1 / ' + 200);
    await app.run(installMeter);
    const settled = () => waitFor('the lock let go', async () => (await app.run(() => !window.isTransitioning)).value);
    const measured = async (count) => waitFor('a painted swap', async () =>
      (await app.run(() => __meter.done.length)).value >= count ? (await app.run(() => __meter.done[__meter.done.length - 1])).value : null);

    const rows = [];
    for (const position of POSITIONS) {
      const viewer = [];
      const floor = [];
      const load = [];
      for (let run = 0; run < RUNS; run += 1) {
        // The viewer: from the slide before, Right brings `position` up.
        await app.run((i) => showSlide(i), Math.max(0, position - 2));
        await settled();
        await app.run(() => { __meter.done.length = 0; document.body.focus(); return null; });
        await press(position === 1 ? 'Home' : 'Right');
        viewer.push(await measured(1));
        await settled();

        for (const [into, loadOnKey] of [[floor, false], [load, true]]) {
          await app.run(installFloor, [Math.max(0, position - 2), loadOnKey]);
          await app.run(() => { __meter.done.length = 0; return null; });
          await press('Right');
          into.push(await measured(1));
          await app.run(removeFloor);
        }
      }
      rows.push({ position, viewer: median(viewer), floor: median(floor), load: median(load) });
    }
    console.log('show-swap: key to the first painted frame after the swap, median of ' + RUNS + ' presses');
    for (const r of rows) {
      console.log('  slide ' + String(r.position).padStart(3) + ': viewer ' + r.viewer.toFixed(1) + ' ms, floor ' +
        r.floor.toFixed(1) + ' ms, ratio ' + (r.viewer / r.floor).toFixed(2) + ' (a bare frame loading the copy on the key: ' +
        r.load.toFixed(1) + ' ms, ratio ' + (r.load / r.floor).toFixed(2) + ')');
    }
  } finally {
    await app.stop();
    await display.stop();
  }
}

main().catch((err) => {
  console.error('show-swap: ' + (err && err.stack ? err.stack : err));
  process.exit(1);
});
