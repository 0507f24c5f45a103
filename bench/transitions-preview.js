#!/usr/bin/env node
'use strict';
// The Transitions tab's Preview in the program under Xvfb: from a real
// click on Preview (xdotool) to the first frame painted with the slide's
// transition running on the editor's canvas, for each of the library's
// names (the cover names, which no picker offers, on slides that store
// them). The floor, measured in the same run and the same window: the same
// copy the canvas was given, set as the `srcdoc` of a bare frame sandboxed
// "allow-scripts" on a page of our own scheme, laid over the canvas at its
// size, by a click on a button of its own. Both are timed alike, from the page's first sight of the click
// to the slide's own report of a painted frame after its animation
// started, on one clock (each side's time origin plus its now). Prints
// medians and the worst, with the ratio; never fails on a slow figure.
//
// OVRA_BENCH_RUNS sets the presses per name (default 9).

const path = require('node:path');
const { PROGRAM, makeHome, startApp, startDisplay, waitFor } = require('../tests/e2e/lib/app');
const { writePackage, median } = require('./lib/deck');
const Transitions = require('../ui/transitions.js');

const RUNS = Number(process.env.OVRA_BENCH_RUNS || 9);
const NAMES = Transitions.NAMES.slice();

// Each slide tells its parent when its body's animation has started and a
// frame with it has been painted.
const REPORTER = '<script>document.addEventListener("animationstart", function (e) {' +
  ' if (e.target !== document.body) return;' +
  ' requestAnimationFrame(function () { var c = new MessageChannel(); c.port1.onmessage = function () {' +
  ' parent.postMessage({ benchPainted: performance.timeOrigin + performance.now() }, "*"); }; c.port2.postMessage(null); });' +
  '}, true);</script>';

function slideHtml(name) {
  return '<!DOCTYPE html><html><head><meta charset="utf-8"><title>' + name + '</title><style>' +
    'body{margin:0;font-family:sans-serif;background:#fff}.s{height:100vh;display:flex;align-items:center;' +
    'justify-content:center;font-size:10vmin;color:#c23049}</style></head><body><div class="s">' + name +
    '</div>' + REPORTER + '</body></html>';
}

function writeDeck(file) {
  writePackage(file, NAMES.map((name, i) => {
    const id = 't' + String(i).padStart(7, '0');
    return { file: id + '.html', id, title: name, transition: name === 'none' ? undefined : name, html: slideHtml(name) };
  }));
}

// In the page: the time of each trusted press on Preview or the floor's
// button, and each painted report from a slide.
function installMeter() {
  window.__meter = { t0: null, done: [] };
  document.addEventListener('mousedown', (e) => {
    if (!e.isTrusted || !e.target.closest) return;
    if (e.target.closest('#transition-preview, #bench-floor-go')) __meter.t0 = performance.timeOrigin + performance.now();
  }, true);
  window.addEventListener('message', (e) => {
    if (!e.data || typeof e.data.benchPainted !== 'number' || __meter.t0 === null) return;
    __meter.done.push(e.data.benchPainted - __meter.t0);
    __meter.t0 = null;
  });
  // The floor: a bare frame and a button that hands it the canvas's copy.
  const box = document.createElement('div');
  box.id = 'bench-floor';
  box.style.cssText = 'position:fixed;z-index:1000;background:#000;display:none';
  const frame = document.createElement('iframe');
  frame.setAttribute('sandbox', 'allow-scripts');
  frame.style.cssText = 'width:100%;height:100%;border:0';
  const go = document.createElement('button');
  go.id = 'bench-floor-go';
  go.textContent = 'Floor';
  go.style.cssText = 'position:fixed;right:8px;bottom:8px;z-index:1001;width:120px;height:28px;display:none';
  go.addEventListener('click', () => {
    frame.srcdoc = '';
    frame.srcdoc = window.__floorCopy;
  });
  box.appendChild(frame);
  document.body.append(box, go);
  return null;
}

async function main() {
  const display = await startDisplay({ windowManager: true });
  const home = makeHome('ovra-bench-preview-');
  writeDeck(path.join(home.work, 'bench.ovdk'));
  const app = await startApp({ display, binary: PROGRAM, home, args: ['bench.ovdk'] });
  try {
    await waitFor('the deck', async () => (await app.run(() => window.loadedPath)).value, { timeout: 60000 });
    await waitFor('the editor with every slide', async () => (await app.run((n) => document.getElementById('status-saved').textContent === 'Saved' &&
      document.querySelectorAll('.slide-item').length === n, NAMES.length)).value, { timeout: 60000 });
    const windowId = await app.windowId('Deck.*');
    await app.run(() => { document.querySelector('.ribbon-tab[data-tab="transitions"]').click(); return null; });
    await app.run(installMeter);
    const centre = async (selector) => (await app.run((s) => {
      const r = document.querySelector(s).getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
    }, selector)).value;
    const press = async (selector) => {
      const at = await centre(selector);
      await app.xdotool('windowactivate', '--sync', windowId);
      await app.xdotool('mousemove', '--window', windowId, String(at.x), String(at.y));
      await app.xdotool('click', '1');
    };
    const measured = (count) => waitFor('a painted report', async () => {
      const done = (await app.run(() => __meter.done.slice())).value;
      return done.length >= count ? done[done.length - 1] : null;
    }, { timeout: 20000 });

    const rows = [];
    for (let index = 0; index < NAMES.length; index += 1) {
      const name = NAMES[index];
      await app.run((i) => { document.querySelector('.slide-item[data-index="' + i + '"]').scrollIntoView({ block: 'center' }); return null; }, index);
      await press('.slide-item[data-index="' + index + '"]');
      await waitFor('slide ' + name + ' on the canvas', async () => (await app.run((i, n) => Editor.currentSlideIndex === i &&
        document.getElementById('visual-preview').srcdoc.includes('>' + n + '</div>'), index, name)).value);
      if (name === 'none') {
        rows.push({ name, preview: null, floor: null });
        continue;
      }
      const preview = [];
      const floor = [];
      for (let run = 0; run < RUNS; run += 1) {
        await app.run(() => { __meter.done.length = 0; return null; });
        await press('#transition-preview');
        preview.push(await measured(1));
        await app.run(() => {
          window.__floorCopy = document.getElementById('visual-preview').srcdoc;
          // Over the canvas at its size: a frame's paint grows with its area.
          const r = document.getElementById('visual-preview').getBoundingClientRect();
          const box = document.getElementById('bench-floor');
          Object.assign(box.style, { left: r.left + 'px', top: r.top + 'px', width: r.width + 'px', height: r.height + 'px' });
          box.style.display = 'block';
          document.getElementById('bench-floor-go').style.display = 'block';
          __meter.done.length = 0;
          return null;
        });
        await press('#bench-floor-go');
        floor.push(await measured(1));
        await app.run(() => {
          document.getElementById('bench-floor').style.display = 'none';
          document.getElementById('bench-floor-go').style.display = 'none';
          return null;
        });
      }
      rows.push({ name, preview: median(preview), floor: median(floor), worst: Math.max(...preview), floorWorst: Math.max(...floor) });
    }
    console.log('transitions-preview: click on Preview to the first painted frame running the transition, median of ' + RUNS +
      ' presses; floor: the same copy as srcdoc of a bare allow-scripts frame');
    for (const r of rows) {
      if (r.preview === null) {
        console.log('  ' + r.name.padEnd(12) + ' (no transition: nothing runs)');
        continue;
      }
      console.log('  ' + r.name.padEnd(12) + ' preview ' + r.preview.toFixed(1) + ' ms (worst ' + r.worst.toFixed(1) + '), floor ' +
        r.floor.toFixed(1) + ' ms (worst ' + r.floorWorst.toFixed(1) + '), ratio ' + (r.preview / r.floor).toFixed(2));
    }
    const timed = rows.filter((r) => r.preview !== null);
    console.log('  all names: median ratio ' + median(timed.map((r) => r.preview / r.floor)).toFixed(2) + ', worst ratio ' +
      Math.max(...timed.map((r) => r.preview / r.floor)).toFixed(2) + ' (goal: within 1.5)');
  } finally {
    await app.stop();
    await display.stop();
  }
}

main().catch((err) => {
  console.error('transitions-preview: ' + (err && err.stack ? err.stack : err));
  process.exit(1);
});
