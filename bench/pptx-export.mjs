// The PowerPoint export of generated decks of 20 and 100 slides in the
// program, under Xvfb, beside the floor measured in the same run and the
// same web view: each slide fetched from the host and loaded once in a bare
// sandboxed frame, plus the 310 ms every slide is given to settle. The
// export is the editor's own Exporter, every host command real (describe,
// build, the transitions and comments passes), up to the file's bytes
// handed to the save, which answers without asking where. Each slide holds
// a title, a list that enters late, a table, a shape, a picture and a
// canvas a script draws; every slide has a transition, a narration cue and
// a comment. Prints every run, the medians, the ratio to the floor (goal 2
// or less) and the program's peak memory during the export, its helper
// processes counted. Never fails on a slow figure. OVRA_BENCH_RUNS sets the
// runs (3).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('../tests/e2e/lib/app.js');
const { writePackage, median } = require('./lib/deck.js');
const { slidesOf } = require('./lib/pdf-slides.js');
const { memoryWatch } = require('./lib/memory.js');

const RUNS = Number(process.env.OVRA_BENCH_RUNS) || 3;
const SIZES = [20, 100];
const SETTLE_MS = 310;

async function call(app, fn, ...args) {
  const r = await app.run(fn, ...args);
  if (r.error !== undefined) throw new Error(String(r.error));
  return r.value;
}

// What a page run that started in the background (it leaves its outcome
// in window.__bench) answered, waited for past the driver's script limit.
async function outcome(app) {
  const done = await waitFor('the page\'s run', async () => (await app.run(() => window.__bench)).value, { timeout: 1800000, every: 200 });
  if (done.error !== undefined) throw new Error(done.error);
  return done.value;
}

// The deck's narration and comments, as the panes would set them.
async function timedAndReviewed(app, count) {
  await call(app, async (n) => {
    const io = window.DeckIO;
    const track = await io.invoke('save_recording', { bytes: Array.from(new TextEncoder().encode('narration')), ext: 'm4a' });
    await io.invoke('set_narration', { file: track, durationSeconds: n * 5 });
    for (let index = 0; index < n; index++) {
      await io.invoke('set_slide_cue', { index, seconds: index * 5 });
      await io.invoke('add_comment', { index, author: 'Ann Lee', text: 'Check slide ' + (index + 1) });
    }
  }, count);
}

// One export in the page, its milliseconds and the size of the file.
async function exportOnce(app) {
  await call(app, () => {
    window.__bench = null;
    let size = 0;
    const invoke = (cmd, args) => {
      if (cmd === 'save_export_file') {
        size = args.data.length;
        return Promise.resolve('bench.pptx');
      }
      return window.DeckIO.invoke(cmd, args);
    };
    const exporter = window.Exporter.createExporter({
      invoke, el: (id) => document.getElementById(id), log: () => {}, toast: () => {},
      isDirty: () => false, saveCurrentSlide: async () => true, markClean: () => {}, showSaveStatus: () => {},
      getPresentation: () => ({ title: 'Bench', author: 'Bench' }),
    });
    const t0 = performance.now();
    // A repeated save's notice, without the list that would wait for a person.
    exporter.exportToPptx({ report: false }).then((wrote) => {
      const ms = performance.now() - t0;
      window.__bench = wrote === true && size > 0 ? { value: { ms, size } } : { error: 'the export wrote nothing' };
    }, (err) => { window.__bench = { error: String(err) }; });
    return true;
  });
  return outcome(app);
}

// The floor: every slide fetched and loaded once in a bare sandboxed frame
// of the export's size, one after another, and the settle's fixed time.
async function floorOnce(app, count) {
  await call(app, (n, settle) => {
    window.__bench = null;
    const t0 = performance.now();
    (async () => {
      for (let index = 0; index < n; index++) {
        const html = await window.DeckIO.invoke('get_slide', { index });
        const frame = document.createElement('iframe');
        frame.setAttribute('sandbox', 'allow-scripts');
        frame.style.cssText = 'position: fixed; left: -10000px; top: 0; width: 960px; height: 540px; border: 0';
        const loaded = new Promise((resolve) => frame.addEventListener('load', resolve, { once: true }));
        frame.srcdoc = html;
        document.body.appendChild(frame);
        await loaded;
        frame.remove();
      }
    })().then(() => { window.__bench = { value: performance.now() - t0 + n * settle }; },
      (err) => { window.__bench = { error: String(err) }; });
    return true;
  }, count, SETTLE_MS);
  return outcome(app);
}

async function main() {
  if (!(await programHasWindow())) {
    console.log('bench: build first (scripts/build.sh); the program has no window layer');
    return;
  }
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'ovra-bench-pptx-export-'));
  const display = await startDisplay();
  try {
    console.log('load: ' + fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ') + '; runs: ' + RUNS);
    for (const count of SIZES) {
      const deck = path.join(work, 'deck-' + count + '.ovdk');
      writePackage(deck, slidesOf(count), { title: 'Bench ' + count });
      const home = makeHome('ovra-bench-pptx-');
      const app = await startApp({ display, home, binary: PROGRAM, args: [deck] });
      try {
        await waitFor('the deck', async () => (await app.run(() => document.getElementById('status-slide').textContent)).value ===
          'Slide 1 / ' + count, { timeout: 120000 });
        await timedAndReviewed(app, count);
        const ours = [];
        const floor = [];
        for (let run = 1; run <= RUNS; run++) {
          const watch = memoryWatch();
          const a = await exportOnce(app);
          const mib = watch.stop();
          const b = await floorOnce(app, count);
          ours.push({ ...a, mib });
          floor.push(b);
          console.log(count + ' slides, run ' + run + ': export ' + Math.round(a.ms) + ' ms (' + a.size + ' bytes, peak ' + mib +
            ' MiB); floor ' + Math.round(b) + ' ms (of it ' + count * SETTLE_MS + ' ms settling)');
        }
        const exportMs = median(ours.map((r) => r.ms));
        const floorMs = median(floor);
        console.log(count + ' slides: export ' + Math.round(exportMs) + ' ms (median of ' + RUNS + '), floor ' + Math.round(floorMs) +
          ' ms; ratio to the floor ' + (exportMs / floorMs).toFixed(2) + ' (goal 2 or less); peak memory ' +
          median(ours.map((r) => r.mib)) + ' MiB');
      } finally {
        await app.stop();
        fs.rmSync(home.root, { recursive: true, force: true });
      }
    }
  } finally {
    await display.stop();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

await main();
