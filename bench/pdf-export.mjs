// PDF conversion jobs of generated decks of 20 and 100 slides, the whole
// program from its start to its end under Xvfb, beside the floor measured
// in the same run: headless Chromium (playwright-core) launched, printing
// the same slide documents at the same page size to one file, and closed.
// Each slide holds a title, a list that enters late, a table, a shape, a
// picture and a canvas a script draws. Prints every run, the medians, the
// ratio to the floor (goal 1 or less), the median and 95th percentile of
// the time a slide took in the program's export, as its log says, and the
// peak memory of each, its helper processes counted. Never fails on a slow
// figure. OVRA_BENCH_RUNS sets the runs (3).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');
const { PROGRAM, makeHome, programHasWindow, spawnProgram, startDisplay } = require('../tests/e2e/lib/app.js');
const { writePackage, median } = require('./lib/deck.js');
const { slidesOf } = require('./lib/pdf-slides.js');
const { memoryWatch } = require('./lib/memory.js');

const RUNS = Number(process.env.OVRA_BENCH_RUNS) || 3;
const SIZES = [20, 100];
const CHROMIUM = process.env.OVRA_CHROMIUM || '/usr/bin/chromium';
async function programJob(display, work, deck, output) {
  const home = makeHome('ovra-bench-pdf-');
  const job = path.join(work, 'job.json');
  const result = path.join(work, 'result.json');
  fs.rmSync(output, { force: true });
  fs.writeFileSync(job, JSON.stringify({ version: 1, input: deck, output, from: 'ovdk', to: 'pdf', hidden_window: true, overwrite: true }));
  const watch = memoryWatch({ every: 50 });
  const t0 = performance.now();
  const p = spawnProgram({ display, binary: PROGRAM, home, args: ['--convert', job, '--result', result] });
  // Its output is all read only once the pipes close, which can be after it ends.
  const closed = new Promise((resolve) => p.child.once('close', resolve));
  const ended = await p.ended;
  await closed;
  const ms = performance.now() - t0;
  const mib = watch.stop();
  fs.rmSync(home.root, { recursive: true, force: true });
  const said = JSON.parse(fs.readFileSync(result, 'utf8'));
  if (ended.code !== 0 || !said.ok) throw new Error('the job failed: ' + JSON.stringify(said));
  const line = /a slide took (\d+) ms \(median\), (\d+) ms \(95th percentile\)/.exec(p.output.stdout + p.output.stderr);
  return { ms, mib, pages: said.pages, p50: line ? Number(line[1]) : null, p95: line ? Number(line[2]) : null };
}

// The floor: every slide document in one page, each in a frame of the
// page's size on a page of its own, printed to one file.
async function chromiumPrint(folder, output) {
  fs.rmSync(output, { force: true });
  const watch = memoryWatch({ every: 50 });
  const t0 = performance.now();
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: ['--no-sandbox', '--disable-gpu'] });
  const page = await browser.newPage({ viewport: { width: 1920, height: 1080 } });
  await page.goto('file://' + path.join(folder, 'all.html'), { waitUntil: 'load' });
  await page.pdf({ path: output, width: '1920px', height: '1080px', printBackground: true });
  await browser.close();
  const ms = performance.now() - t0;
  const mib = watch.stop();
  if (!fs.existsSync(output)) throw new Error('Chromium wrote nothing');
  return { ms, mib };
}

async function main() {
  if (!(await programHasWindow())) {
    console.log('bench: build first (scripts/build.sh); the program has no window layer');
    return;
  }
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'ovra-bench-pdf-export-'));
  const display = await startDisplay();
  try {
    console.log('load: ' + fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ') + '; runs: ' + RUNS);
    for (const count of SIZES) {
      const slides = slidesOf(count);
      const deck = path.join(work, 'deck-' + count + '.ovdk');
      writePackage(deck, slides, { title: 'Bench ' + count });
      const folder = path.join(work, 'slides-' + count);
      fs.mkdirSync(folder);
      for (const s of slides) fs.writeFileSync(path.join(folder, s.file), s.html);
      fs.writeFileSync(path.join(folder, 'all.html'), '<!DOCTYPE html><html><head><style>' +
        '@page { size: 1920px 1080px; margin: 0 } html, body { margin: 0 }' +
        'iframe { display: block; width: 1920px; height: 1080px; border: 0; break-after: page }</style></head><body>' +
        slides.map((s) => '<iframe src="' + s.file + '"></iframe>').join('') + '</body></html>');

      const ours = [];
      const floor = [];
      for (let run = 1; run <= RUNS; run++) {
        const a = await programJob(display, work, deck, path.join(work, 'out-' + count + '.pdf'));
        const b = await chromiumPrint(folder, path.join(work, 'chromium-' + count + '.pdf'));
        ours.push(a);
        floor.push(b);
        console.log(count + ' slides, run ' + run + ': ovdk to pdf job ' + Math.round(a.ms) + ' ms (' + a.pages + ' pages, a slide ' +
          a.p50 + ' ms median, ' + a.p95 + ' ms p95, peak ' + a.mib + ' MiB); Chromium printing ' + Math.round(b.ms) +
          ' ms (peak ' + b.mib + ' MiB)');
      }
      const job = median(ours.map((r) => r.ms));
      const print = median(floor.map((r) => r.ms));
      console.log(count + ' slides: job ' + Math.round(job) + ' ms (median of ' + RUNS + '), floor ' + Math.round(print) +
        ' ms; ratio to the floor ' + (job / print).toFixed(2) + ' (goal 1 or less)');
      console.log(count + ' slides: a slide took ' + median(ours.map((r) => r.p50)) + ' ms (median), ' +
        median(ours.map((r) => r.p95)) + ' ms (95th percentile); peak memory: job ' + median(ours.map((r) => r.mib)) +
        ' MiB, floor ' + median(floor.map((r) => r.mib)) + ' MiB');
    }
  } finally {
    await display.stop();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

await main();
