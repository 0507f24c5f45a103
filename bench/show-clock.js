#!/usr/bin/env node
'use strict';
// An unattended show in the program under Xvfb, run twice over the same
// 60-slide folder deck: first cued every 10 s on the show clock ("at" 10,
// 20, ...), then held 10 s each ("after" 10). For every advance it takes
// the first frame painted after the viewer swaps its frames and sets it
// against the moment the show clock made that slide due: for the cued deck
// the cue itself, for the held deck the same 10 s grid, so a dwell's
// lateness, which adds up slide by slide, shows as growth.
//
// The floor, in the same run and the same window: a bare pair of sandboxed
// frames holding their documents already, swapped by a timer of the page,
// from the timer's due time to the first painted frame after the swap.
// The goal: the cued deck's lateness at minute 10 within 2x the floor; the
// held deck's growth per slide is printed in floor multiples. Prints
// figures; never fails on a slow one.
//
// OVRA_BENCH_SLIDES (default 60) and OVRA_BENCH_SECONDS (default 10) make
// a shorter run.

const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { PROGRAM, makeHome, startApp, startDisplay, waitFor } = require('../tests/e2e/lib/app');
const { writeDeckFolder, median } = require('./lib/deck');

const SLIDES = Number(process.env.OVRA_BENCH_SLIDES || 60);
const SECONDS = Number(process.env.OVRA_BENCH_SECONDS || 10);
const FLOOR_RUNS = 30;

function slideHtml(n) {
  return '<!DOCTYPE html><html><head><meta charset="utf-8"><title>S' + n + '</title><style>' +
    'body{margin:0;font-family:sans-serif;background:#fff}.s{height:100vh;display:flex;align-items:center;' +
    'justify-content:center;font-size:12vmin;color:#c23049}</style></head><body><div class="s">Slide ' + n +
    '</div></body></html>';
}

function writeDeck(dir) {
  const slides = [];
  for (let i = 1; i <= SLIDES; i += 1) {
    const id = 's' + String(i).padStart(7, '0');
    slides.push({ file: id + '.html', id, title: 'Slide ' + i, html: slideHtml(i) });
  }
  writeDeckFolder(dir, slides, { title: 'Clock', show: { loop_show: false, advance: 'timed' } });
}

// In the page: the wall time of the first paint after each swap of the
// viewer's frames, with the slide then on screen.
function installMeter() {
  window.__paints = [];
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.timeOrigin + performance.now());
    channel.port2.postMessage(null);
  }));
  window.__meterSwap = (index) => painted().then((t) => __paints.push([index, t]));
  if (!window.__meterWatch) {
    window.__meterWatch = new MutationObserver(() => window.__meterSwap(currentIndex));
    for (const id of ['frame-a', 'frame-b']) {
      window.__meterWatch.observe(document.getElementById(id), { attributes: true, attributeFilter: ['class'] });
    }
  }
  return null;
}

// The floor: two loaded sandboxed frames over the viewer, swapped by a
// timer `runs` times, 300 ms apart; each lateness from the timer's due time
// to the paint after its swap.
function measureFloor(runs) {
  return Promise.all([invoke('get_slide', { index: 0 }), invoke('get_slide', { index: 1 })]).then(async (docs) => {
    const box = document.createElement('div');
    box.style.cssText = 'position:fixed;inset:0;z-index:1000;background:#000';
    const frames = docs.map((doc, i) => {
      const f = document.createElement('iframe');
      f.setAttribute('sandbox', 'allow-scripts');
      f.style.cssText = 'position:absolute;inset:0;width:100%;height:100%;border:0;opacity:' + (i === 0 ? 1 : 0);
      box.appendChild(f);
      const loaded = new Promise((resolve) => { f.onload = resolve; });
      f.srcdoc = withViewerBridge(doc);
      return { f, loaded };
    });
    document.body.appendChild(box);
    await Promise.all(frames.map((x) => x.loaded));
    const late = [];
    let shown = 0;
    for (let r = 0; r < runs; r += 1) {
      const due = Date.now() + 300;
      await new Promise((resolve) => setTimeout(() => {
        frames[shown].f.style.opacity = '0';
        shown = 1 - shown;
        frames[shown].f.style.opacity = '1';
        requestAnimationFrame(() => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => { late.push(performance.timeOrigin + performance.now() - due); resolve(); };
          channel.port2.postMessage(null);
        });
      }, due - Date.now()));
    }
    box.remove();
    return late;
  });
}

async function unattended(app, label, advance) {
  for (let i = 0; i < SLIDES - 1; i += 1) {
    const r = await app.deckio('set_slide_advance', { index: i, ...advance(i) });
    if (r.error) throw new Error('set_slide_advance: ' + r.error);
  }
  await app.run(installMeter);
  await app.run(() => { __paints.length = 0; enterViewerFromEditor(0); return null; });
  const last = '' + SLIDES + ' / ' + SLIDES;
  await waitFor(label + ' to reach its last slide', async () =>
    (await app.run(() => document.getElementById('counter').textContent)).value === last,
  { timeout: (SLIDES * SECONDS + 120) * 1000, every: 1000 });
  await waitFor('the last paint', async () => (await app.run(() => __paints.length)).value >= SLIDES)
    .catch(() => console.log('  (' + label + ': a swap painted nothing)'));
  const { origin, paints } = (await app.run(() => ({ origin: showClockOrigin, paints: __paints }))).value;
  await app.run(() => { showEditor(); return null; });
  // Slide k (from 0) is due k times the step after the clock's zero.
  return paints.filter(([k]) => k > 0).map(([k, t]) => [k, t - (origin + k * SECONDS * 1000)]);
}

// Least-squares slope of lateness over the slide number.
function slope(points) {
  const n = points.length;
  const mx = points.reduce((a, [x]) => a + x, 0) / n;
  const my = points.reduce((a, [, y]) => a + y, 0) / n;
  let num = 0;
  let den = 0;
  for (const [x, y] of points) {
    num += (x - mx) * (y - my);
    den += (x - mx) * (x - mx);
  }
  return den ? num / den : 0;
}

async function main() {
  const display = await startDisplay({ windowManager: true });
  // The X server blanks its screen after ten idle minutes, and a blank
  // screen paints no frames.
  execFileSync('xset', ['s', 'off'], { env: { ...process.env, ...display.env } });
  const home = makeHome('ovra-bench-clock-');
  writeDeck(path.join(home.work, 'clock'));
  const app = await startApp({ display, binary: PROGRAM, home, args: ['clock'] });
  try {
    await waitFor('the deck', async () => (await app.run(() => window.loadedPath)).value, { timeout: 60000 });
    await waitFor('the editor', async () => (await app.run(() => window.currentMode)).value === 'editor');
    const floor = median((await app.run(measureFloor, FLOOR_RUNS)).value);

    const cued = await unattended(app, 'the cued deck', (i) => ({ mode: 'at', seconds: (i + 1) * SECONDS }));
    const held = await unattended(app, 'the held deck', () => ({ mode: 'after', seconds: SECONDS }));

    const tail = (rows) => median(rows.slice(-5).map(([, late]) => late));
    const minutes = (SLIDES * SECONDS / 60).toFixed(1);
    console.log('show-clock: ' + SLIDES + ' slides every ' + SECONDS + ' s, lateness of the first painted frame ' +
      'against the show clock\'s due time');
    console.log('  floor (a bare timer-driven frame swap): ' + floor.toFixed(1) + ' ms, median of ' + FLOOR_RUNS);
    console.log('  cued deck: median ' + median(cued.map(([, l]) => l)).toFixed(1) + ' ms, at minute ' + minutes +
      ' (last 5) ' + tail(cued).toFixed(1) + ' ms, ratio ' + (tail(cued) / floor).toFixed(2) + ' (goal: within 2)');
    const growth = slope(held);
    console.log('  held deck: at minute ' + minutes + ' (last 5) ' + tail(held).toFixed(1) + ' ms late; growth ' +
      growth.toFixed(1) + ' ms per slide, ' + (growth / floor).toFixed(2) + ' floors per slide');
  } finally {
    await app.stop();
    await display.stop();
  }
}

main().catch((err) => {
  console.error('show-clock: ' + (err && err.stack ? err.stack : err));
  process.exit(1);
});
