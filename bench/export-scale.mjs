// PowerPoint and PDF export of generated decks of 40 and 160 slides, each
// slide a title, a few lines of text and one JPEG of some 300 KB, beside
// the floors measured in the same run on the same slides:
// - PowerPoint: the conversion job ovdk → pptx, beside LibreOffice
//   converting the same deck's pptx (the file the job wrote) to pptx;
// - PDF: the conversion job ovdk → pdf, beside headless Chromium printing
//   the same slide documents, one page a slide, and beside LibreOffice
//   converting the program's own PowerPoint export of the deck to PDF.
// Every run is printed, then the median and range of each, the ratio to
// the floor at the largest deck (goals: PowerPoint 2 or less in time and
// 1.5 or less in memory; PDF 1.5 or less of Chromium's time, 2 or less of
// LibreOffice's, 1.5 or less of either's memory) and the growth from each
// smaller deck to the largest (goal 4.5 or less from a quarter of it). Memory is the peak of
// the whole process tree each started (the program with its web
// processes, LibreOffice, Chromium with its helpers), sampled every 50 ms.
//
// Then the largest deck is opened in the program and exported from the
// page, PowerPoint and PDF, while a script round trip to the main page is
// timed every 250 ms; the worst of them is printed (goal 100 ms or less at
// every sample), with the progress the status strip showed, beside the
// same window's round trips over 15 s with nothing running. The export's
// last write is answered in the page (the save dialog would wait for a
// person), after the bytes (or the file the host kept) have gone to the
// host's write and been refused there.
//
// Never fails on a slow figure. OVRA_BENCH_RUNS sets the runs (3),
// OVRA_BENCH_SIZES the deck sizes ("40,160"), OVRA_BENCH_ONLY one of
// "pptx", "pdf", "latency". A deck this size takes gigabytes in places:
// run it inside a memory limit on a shared machine.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');
const { PROGRAM, makeHome, programHasWindow, spawnProgram, startApp, startDisplay, waitFor } = require('../tests/e2e/lib/app.js');
const { writePackage, median, noiseJpegs } = require('./lib/deck.js');
const { memoryWatch } = require('./lib/memory.js');

const RUNS = Number(process.env.OVRA_BENCH_RUNS) || 3;
const SIZES = (process.env.OVRA_BENCH_SIZES || '40,160').split(',').map(Number).filter((n) => n > 0);
const ONLY = process.env.OVRA_BENCH_ONLY || '';
const CHROMIUM = process.env.OVRA_CHROMIUM || '/usr/bin/chromium';
const PHOTO_SIDE = 640;
const SAMPLE_MS = 250;
const IDLE_MS = 15000;
const JOB_MS = 1800000;

function slideHtml(k) {
  return '<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Slide ' + k + '</title><style>' +
    'html, body { margin: 0; width: 100%; height: 100%; overflow: hidden; background: #fbfaf6; }' +
    'body { font-family: "DejaVu Sans", sans-serif; color: #1d2a35; }' +
    'h1 { font-size: 6vmin; margin: 6vmin 8vmin 2vmin; } p { font-size: 3vmin; margin: 1vmin 8vmin; width: 40%; }' +
    'img { position: absolute; right: 8vmin; top: 22vmin; width: 40vmin; height: 40vmin; }' +
    '</style></head><body>' +
    '<h1 data-od-role="title">Field notes, part ' + k + '</h1>' +
    '<p data-od-role="body">The survey of site ' + k + ' found ' + (k % 7 + 3) + ' new nesting places.</p>' +
    '<p data-od-role="body">Water levels held through the summer; the reed beds spread east.</p>' +
    '<img data-od-role="image" src="images/photo-' + k + '.jpg" alt="Site ' + k + '">' +
    '</body></html>';
}

async function makeDeck(work, count, jpegs) {
  const slides = Array.from({ length: count }, (_, i) => ({
    file: 'slide-' + (i + 1) + '.html', title: 'Part ' + (i + 1), transition: 'fade', html: slideHtml(i + 1),
  }));
  const files = jpegs.slice(0, count).map((bytes, i) => ({ name: 'images/photo-' + (i + 1) + '.jpg', bytes }));
  const deck = path.join(work, 'deck-' + count + '.ovdk');
  writePackage(deck, slides, { title: 'Bench ' + count }, files);
  // The same slide documents for Chromium, each beside its picture.
  const folder = path.join(work, 'slides-' + count);
  fs.mkdirSync(path.join(folder, 'images'), { recursive: true });
  for (const s of slides) fs.writeFileSync(path.join(folder, s.file), s.html);
  for (const f of files) fs.writeFileSync(path.join(folder, f.name), f.bytes);
  fs.writeFileSync(path.join(folder, 'all.html'), '<!DOCTYPE html><html><head><style>' +
    '@page { size: 1920px 1080px; margin: 0 } html, body { margin: 0 }' +
    'iframe { display: block; width: 1920px; height: 1080px; border: 0; break-after: page }</style></head><body>' +
    slides.map((s) => '<iframe src="' + s.file + '"></iframe>').join('') + '</body></html>');
  return { deck, folder, bytes: fs.statSync(deck).size };
}

// One conversion job, the whole program from its start to its end.
async function programJob(display, work, deck, to, output) {
  const home = makeHome('ovra-bench-scale-');
  const job = path.join(work, 'job.json');
  const result = path.join(work, 'result.json');
  fs.rmSync(output, { force: true });
  fs.rmSync(result, { force: true });
  fs.writeFileSync(job, JSON.stringify({ version: 1, input: deck, output, from: 'ovdk', to, hidden_window: true, overwrite: true }));
  const watch = memoryWatch({ every: 50 });
  const t0 = performance.now();
  const p = spawnProgram({ display, binary: PROGRAM, home, args: ['--convert', job, '--result', result] });
  const closed = new Promise((resolve) => p.child.once('close', resolve));
  const ended = await p.ended;
  await closed;
  const ms = performance.now() - t0;
  const mib = watch.stop();
  fs.rmSync(home.root, { recursive: true, force: true });
  const said = fs.existsSync(result) ? JSON.parse(fs.readFileSync(result, 'utf8')) : null;
  if (ended.code !== 0 || !said || !said.ok) {
    throw new Error('the ' + to + ' job failed (' + ended.code + ', ' + ended.signal + '): ' + JSON.stringify(said) + '\n' +
      (p.output.stderr || '').slice(-2000));
  }
  return { ms, mib, size: fs.statSync(output).size };
}

// LibreOffice converting a pptx to pptx (or to `to`), headless, with a
// profile of its own.
async function libreOffice(input, work, to = 'pptx') {
  const outdir = fs.mkdtempSync(path.join(work, 'lo-'));
  const profile = fs.mkdtempSync(path.join(work, 'lo-profile-'));
  const watch = memoryWatch({ every: 50 });
  const t0 = performance.now();
  const code = await new Promise((resolve) => {
    const child = spawn('soffice', ['-env:UserInstallation=file://' + profile, '--headless', '--norestore',
      '--convert-to', to, '--outdir', outdir, input], { stdio: 'ignore' });
    child.on('exit', resolve);
  });
  const ms = performance.now() - t0;
  const mib = watch.stop();
  const out = path.join(outdir, path.basename(input, path.extname(input)) + '.' + to);
  const size = fs.existsSync(out) ? fs.statSync(out).size : 0;
  fs.rmSync(outdir, { recursive: true, force: true });
  fs.rmSync(profile, { recursive: true, force: true });
  if (code !== 0 || size === 0) throw new Error('LibreOffice did not convert ' + input + ' (' + code + ')');
  return { ms, mib, size };
}

// Headless Chromium launched, printing every slide document on a page of
// its own to one file, and closed.
async function chromiumPrint(folder, output) {
  fs.rmSync(output, { force: true });
  const watch = memoryWatch({ every: 50 });
  const t0 = performance.now();
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: ['--no-sandbox', '--disable-gpu'] });
  const page = await browser.newPage({ viewport: { width: 1920, height: 1080 } });
  await page.goto('file://' + path.join(folder, 'all.html'), { waitUntil: 'load', timeout: JOB_MS });
  await page.pdf({ path: output, width: '1920px', height: '1080px', printBackground: true, timeout: JOB_MS });
  await browser.close();
  const ms = performance.now() - t0;
  const mib = watch.stop();
  if (!fs.existsSync(output)) throw new Error('Chromium wrote nothing');
  return { ms, mib, size: fs.statSync(output).size };
}

const seconds = (ms) => (ms / 1000).toFixed(1) + ' s';
const spread = (xs, show) => show(median(xs)) + ' [' + show(Math.min(...xs)) + '–' + show(Math.max(...xs)) + ']';
const ratio = (a, b) => (a / b).toFixed(2) + '×';
const loadNow = () => fs.readFileSync('/proc/loadavg', 'utf8').split(' ')[0];

function summary(label, runs) {
  return label + ' ' + spread(runs.map((r) => r.ms), seconds) + ', ' + spread(runs.map((r) => r.mib), (m) => Math.round(m) + ' MiB');
}

// The table of one kind of export: ours and each floor at each size, the
// ratios at the largest and the growth from the smallest to the largest.
// `floors` are [{key, label, time, memory}] (the goals as ratios).
function table(title, oursLabel, floors, results) {
  const at = (runs, key) => median(runs.map((x) => x[key]));
  console.log('');
  console.log(title + ' (median [range] of ' + RUNS + ' runs; memory is the peak of the whole process tree)');
  console.log('| slides | ' + oursLabel + ' | ' + floors.map((f) => f.label + ' | ratio (time, memory)').join(' | ') + ' |');
  console.log('|---|---|' + floors.map(() => '---|---|').join(''));
  for (const count of SIZES) {
    const r = results.get(count);
    const cells = floors.map((f) => summary('', r[f.key]).trim() + ' | ' +
      (at(r.ours, 'ms') / at(r[f.key], 'ms')).toFixed(2) + '×, ' + (at(r.ours, 'mib') / at(r[f.key], 'mib')).toFixed(2) + '×');
    console.log('| ' + count + ' | ' + summary('', r.ours).trim() + ' | ' + cells.join(' | ') + ' |');
  }
  const largest = SIZES[SIZES.length - 1];
  const large = results.get(largest);
  for (const f of floors) {
    console.log('at ' + largest + ' slides: ' + ratio(at(large.ours, 'ms'), at(large[f.key], 'ms')) + ' ' + f.label + '\'s time (goal ' +
      f.time + '× or less), ' + ratio(at(large.ours, 'mib'), at(large[f.key], 'mib')) + ' its memory (goal ' + f.memory + '× or less)');
  }
  // The goal's growth is a quarter of the largest deck to the largest (40 to 160).
  for (const count of SIZES.slice(0, -1)) {
    const small = results.get(count);
    const goal = count * 4 === largest ? ' (goal 4.5× or less)' : '';
    console.log('from ' + count + ' to ' + largest + ' slides: time grew ' + ratio(at(large.ours, 'ms'), at(small.ours, 'ms')) +
      ', memory ' + ratio(at(large.ours, 'mib'), at(small.ours, 'mib')) + goal + '; ' + floors.map((f) => f.label + '\'s time ' +
      ratio(at(large[f.key], 'ms'), at(small[f.key], 'ms')) + ', memory ' + ratio(at(large[f.key], 'mib'), at(small[f.key], 'mib'))).join('; '));
  }
}

// An export started in the page of the running program; its outcome is
// left in window.__bench. The last write is refused by the host (no grant)
// once the bytes have crossed, and answered here.
function startPageExport(app, kind) {
  return app.run((which) => {
    window.__bench = null;
    let size = 0;
    // The length of a file a pass kept on the host for the write.
    let kept = 0;
    const invoke = async (cmd, args) => {
      if (cmd === 'save_export_file') {
        const data = args.data;
        size = args.held ? kept : data && (data.byteLength !== undefined ? data.byteLength : data.length);
        const file = args.held ? { held: true } : { data };
        await window.DeckIO.invoke('write_granted_export', Object.assign({ path: '/nowhere/bench.out' }, file)).catch(() => null);
        return 'bench.out';
      }
      const answer = await window.DeckIO.invoke(cmd, args);
      if (args && args.hold && typeof answer === 'number') kept = answer;
      return answer;
    };
    const exporter = window.Exporter.createExporter({
      invoke, el: (id) => document.getElementById(id), log: () => {}, toast: () => {},
      isDirty: () => false, saveCurrentSlide: async () => true, markClean: () => {}, showSaveStatus: () => {},
      getPresentation: () => ({ title: 'Bench', author: 'Bench' }), pdfSizes: [{ pxW: 1920, pxH: 1080, mmW: 508, mmH: 285.75 }],
    });
    const t0 = performance.now();
    const run = which === 'pptx' ? exporter.exportToPptx({ report: false }) : exporter.exportToPdf();
    run.then(() => {
      window.__bench = size > 0 ? { value: { ms: performance.now() - t0, size } } : { error: 'the export wrote nothing' };
    }, (err) => { window.__bench = { error: String(err) }; });
    return true;
  }, kind);
}

// Round trips to the page every 250 ms, each running `script`, for as long
// as `goOn(answer, elapsed ms)` says (asked first with no answer).
async function roundTrips(app, script, goOn) {
  const trips = [];
  const t0 = performance.now();
  for (let answer; goOn(answer, performance.now() - t0);) {
    const next = performance.now() + SAMPLE_MS;
    const a = performance.now();
    answer = await app.session.executeSync(script);
    trips.push(performance.now() - a);
    const wait = next - performance.now();
    if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
  }
  return trips;
}

const tripsLine = (trips) => {
  const sorted = [...trips].sort((x, y) => x - y);
  return trips.length + ' round trips, worst ' + Math.round(sorted[sorted.length - 1]) + ' ms, median ' +
    Math.round(median(trips)) + ' ms, ' + trips.filter((ms) => ms > 100).length + ' over 100 ms';
};

// Round trips to the page every 250 ms while the export runs, after as
// many seconds of the same window idle.
async function latency(app, kind) {
  const idleLoad = loadNow();
  // With nothing running: the floor the export's round trips are set
  // beside, on a machine whose load alone can hold a round trip past the goal.
  const idle = await roundTrips(app, 'return 1;', (answer, ms) => ms < IDLE_MS);
  console.log('the window idle, before the ' + kind + ' export (load ' + idleLoad + ' → ' + loadNow() + '): ' + tripsLine(idle));
  const load = loadNow();
  const started = await startPageExport(app, kind);
  if (started.error !== undefined) throw new Error(started.error);
  const progress = new Set();
  let done = null;
  const trips = await roundTrips(app,
    'return [window.__bench, (document.getElementById("status-saved") || {}).textContent || ""];', (r, ms) => {
      if (r && r[1] && /^Exporting \d+\/\d+\.\.\.$/.test(r[1])) progress.add(r[1]);
      if (r && r[0]) done = r[0];
      return !done && ms < JOB_MS;
    });
  if (!done || done.error !== undefined) throw new Error('the ' + kind + ' export in the page failed: ' + JSON.stringify(done));
  console.log(kind + ' export of ' + SIZES[SIZES.length - 1] + ' slides in the page (load ' + load + ' → ' + loadNow() + '): ' + seconds(done.value.ms) + ', ' +
    done.value.size + ' bytes; ' + tripsLine(trips) + ' (goal: none); progress seen ' + progress.size + ' times, last ' +
    JSON.stringify([...progress].pop() || ''));
}

async function main() {
  if (!(await programHasWindow())) {
    console.log('bench: build first (scripts/build.sh); the program has no window layer');
    return;
  }
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'ovra-bench-export-scale-'));
  const display = await startDisplay();
  try {
    console.log('load: ' + fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ') + '; runs: ' + RUNS +
      '; cores: ' + os.cpus().length);
    const jpegs = await noiseJpegs(Math.max(...SIZES), PHOTO_SIDE);
    const decks = new Map();
    for (const count of SIZES) {
      const d = await makeDeck(work, count, jpegs);
      decks.set(count, d);
      console.log(count + ' slides: the package is ' + (d.bytes / 1048576).toFixed(1) + ' MiB');
    }
    // The program's own PowerPoint file of each deck, LibreOffice's input
    // for both of its floors.
    const kept = new Map();
    const keptPptx = async (count) => {
      if (!kept.has(count)) {
        const file = path.join(work, 'deck-' + count + '.pptx');
        await programJob(display, work, decks.get(count).deck, 'pptx', file);
        kept.set(count, file);
      }
      return kept.get(count);
    };
    if (!ONLY || ONLY === 'pptx') {
      const results = new Map();
      for (const count of SIZES) {
        const { deck } = decks.get(count);
        const r = { ours: [], lo: [] };
        for (let run = 1; run <= RUNS; run++) {
          const out = path.join(work, 'out-' + count + '.pptx');
          const load = loadNow();
          const a = await programJob(display, work, deck, 'pptx', out);
          if (!kept.has(count)) {
            fs.copyFileSync(out, path.join(work, 'deck-' + count + '.pptx'));
            kept.set(count, path.join(work, 'deck-' + count + '.pptx'));
          }
          const b = await libreOffice(kept.get(count), work);
          r.ours.push(a);
          r.lo.push(b);
          console.log(count + ' slides, run ' + run + ' (load ' + load + '): ovdk to pptx job ' + seconds(a.ms) + ' (' + a.size +
            ' bytes, peak ' + a.mib + ' MiB); LibreOffice pptx to pptx ' + seconds(b.ms) + ' (peak ' + b.mib + ' MiB)');
        }
        results.set(count, r);
      }
      table('PowerPoint export', 'ovdk → pptx job', [{ key: 'lo', label: 'LibreOffice pptx → pptx', time: 2, memory: 1.5 }], results);
    }
    if (!ONLY || ONLY === 'pdf') {
      const results = new Map();
      for (const count of SIZES) {
        const { deck, folder } = decks.get(count);
        const pptx = await keptPptx(count);
        const r = { ours: [], chromium: [], lo: [] };
        for (let run = 1; run <= RUNS; run++) {
          const load = loadNow();
          const a = await programJob(display, work, deck, 'pdf', path.join(work, 'out-' + count + '.pdf'));
          const b = await chromiumPrint(folder, path.join(work, 'chromium-' + count + '.pdf'));
          const c = await libreOffice(pptx, work, 'pdf');
          r.ours.push(a);
          r.chromium.push(b);
          r.lo.push(c);
          console.log(count + ' slides, run ' + run + ' (load ' + load + '): ovdk to pdf job ' + seconds(a.ms) + ' (' + a.size +
            ' bytes, peak ' + a.mib + ' MiB); Chromium printing ' + seconds(b.ms) + ' (' + b.size + ' bytes, peak ' + b.mib +
            ' MiB); LibreOffice pptx to pdf ' + seconds(c.ms) + ' (' + c.size + ' bytes, peak ' + c.mib + ' MiB)');
        }
        results.set(count, r);
      }
      table('PDF export', 'ovdk → pdf job', [
        { key: 'chromium', label: 'Chromium printing', time: 1.5, memory: 1.5 },
        { key: 'lo', label: 'LibreOffice pptx → pdf', time: 2, memory: 1.5 },
      ], results);
    }
    if (!ONLY || ONLY === 'latency') {
      console.log('');
      const count = SIZES[SIZES.length - 1];
      const home = makeHome('ovra-bench-scale-');
      const app = await startApp({ display, home, binary: PROGRAM, args: [decks.get(count).deck] });
      try {
        await waitFor('the deck', async () => (await app.run(() => document.getElementById('status-slide').textContent)).value ===
          'Slide 1 / ' + count, { timeout: 120000 });
        await app.run(() => (window.DeckLibraries ? window.DeckLibraries.exportLibraries().then(() => true) : true));
        for (const kind of ['pptx', 'pdf']) await latency(app, kind);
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
