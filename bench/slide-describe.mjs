// Describing and mapping slides in headless Chromium at the export's render
// size (960 x 540): a generated slide of 300 elements, and every slide of
// the corpus files as the program imports them (when the program is built
// and ../shared is here). Beside each, the floor measured in the same run:
// one walk of the same slide reading each element's box and its computed
// style once (the values the record carries). Goal: describe and map
// within 3 times the floor. Prints every run; never fails.
import fs from 'node:fs';
import path from 'node:path';
import os from 'node:os';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { startBrowser } = require('../tests/ui/lib/browser.js');
const { slidePage } = require('../tests/ui/lib/slide-page.js');
const { median } = require('./lib/deck.js');

const ROUNDS = 25;
// Rounds run first and not counted, so both walks are measured compiled.
const WARM = 8;
const CORPUS = path.resolve(import.meta.dirname, '../../shared/corpus/pptx');
const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

// 300 elements of the kinds a slide holds: cards of a heading and
// paragraphs with a coloured word, lists, a table, pictures, shapes and
// turned labels.
function generatedSlide() {
  const parts = ['<div style="position:absolute;inset:0;background:rgb(250,250,247);font-family:\'DejaVu Sans\',sans-serif">'];
  let count = 1;
  let k = 0;
  while (count < 300) {
    const x = (k % 6) * 158 + 4;
    const y = Math.floor(k / 6) % 6 * 88 + 4;
    const box = `position:absolute;left:${x}px;top:${y}px;width:150px;height:82px;`;
    switch (k % 6) {
      case 0:
        parts.push(`<div style="${box}background:rgb(255,255,255);border-radius:6px;box-shadow:0 2px 4px rgba(0,0,0,.2)"><h3 style="margin:0;font-size:12px">Card ${k}</h3><p style="margin:0;font-size:9px">Some <span style="color:rgb(194,48,73)">coloured</span> words</p></div>`);
        count += 4;
        break;
      case 1:
        parts.push(`<ul data-od-role="bullets" style="${box}margin:0;font-size:9px"><li>One</li><li>Two</li><li>Three</li></ul>`);
        count += 4;
        break;
      case 2:
        parts.push(`<table data-od-role="table" style="${box}font-size:8px;border-collapse:collapse"><tr><td>a</td><td>1</td></tr><tr><td>b</td><td>2</td></tr></table>`);
        count += 7;
        break;
      case 3:
        parts.push(`<img src="${PNG}" alt="" style="${box}">`);
        count += 1;
        break;
      case 4:
        parts.push(`<svg data-od-role="shape" data-od-shape="ellipse" viewBox="0 0 100 100" preserveAspectRatio="none" style="${box}"><ellipse cx="50" cy="50" rx="48" ry="48" fill="rgb(91,63,168)"/></svg>`);
        count += 2;
        break;
      default:
        parts.push(`<p style="${box}margin:0;transform:rotate(-8deg);font-size:10px;background:rgb(230,240,255)">Turned label ${k}</p>`);
        count += 1;
    }
    k += 1;
  }
  parts.push('</div>');
  return parts.join('');
}

// The corpus as the program imports it: one conversion job per file.
async function importedSlides() {
  if (!fs.existsSync(CORPUS)) return { why: 'the corpus is not here (' + CORPUS + ')' };
  const app = require('../tests/e2e/lib/app.js');
  if (!(await app.programHasWindow())) return { why: 'the program has no window in this build' };
  const JSZip = require('jszip');
  const display = await app.startDisplay();
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'ovra-bench-describe-'));
  const slides = [];
  try {
    for (const name of fs.readdirSync(CORPUS).filter((f) => f.endsWith('.pptx')).sort()) {
      const out = path.join(work, name + '.ovdk');
      const job = path.join(work, name + '.job.json');
      fs.writeFileSync(job, JSON.stringify({ version: 1, hidden_window: true, overwrite: false, input: path.join(CORPUS, name), output: out, from: 'pptx', to: 'ovdk' }));
      const ended = await app.spawnProgram({ display, binary: app.PROGRAM, args: ['--convert', job, '--result', path.join(work, name + '.result.json')] }).ended;
      if (ended.code !== 0) continue;
      const zip = await JSZip.loadAsync(fs.readFileSync(out));
      const manifest = JSON.parse(await zip.file('manifest.json').async('string'));
      for (const entry of manifest.slides) {
        let markup = await zip.file(entry.file).async('string');
        for (const m of new Set(markup.match(/images\/[A-Za-z0-9._-]+/g) || [])) {
          const file = zip.file(m);
          if (file) markup = markup.split(m).join('data:image/' + m.split('.').pop().replace('jpg', 'jpeg') + ';base64,' + (await file.async('base64')));
        }
        slides.push({ name: name + ' ' + (slides.length + 1), markup });
      }
    }
  } finally {
    await display.stop();
    fs.rmSync(work, { recursive: true, force: true });
  }
  return { slides };
}

// In the page: the floor, then describe and map, one after the other.
function measure([rounds, warm]) {
  const KEYS = ['color', 'fontFamily', 'fontSize', 'fontWeight', 'fontStyle', 'textAlign', 'lineHeight', 'letterSpacing',
    'textTransform', 'textDecorationLine', 'writingMode', 'textOrientation', 'rotate', 'fontVariantCaps', 'columnCount',
    'columnGap', 'backgroundColor', 'borderTopColor', 'paddingTop', 'paddingRight', 'paddingBottom', 'paddingLeft',
    'display', 'flexDirection', 'justifyContent', 'opacity', 'visibility', 'transform'];
  const floor = [];
  const work = [];
  let elements = 0;
  let nodes = 0;
  for (let r = -warm; r < rounds; r += 1) {
    let t0 = performance.now();
    let sum = 0;
    elements = 0;
    for (const el of document.body.querySelectorAll('*')) {
      const b = el.getBoundingClientRect();
      const s = getComputedStyle(el);
      for (const k of KEYS) sum += String(s[k]).length;
      sum += b.width;
      elements += 1;
    }
    if (r >= 0) floor.push(performance.now() - t0);
    t0 = performance.now();
    const d = SlideDescribe.describeSlide(document, { width: 960, height: 540 });
    const m = PptxMap.mapSlide(d, {});
    if (r >= 0) work.push(performance.now() - t0);
    nodes = d.nodes.length + m.shapes.length * 0;
    if (sum < 0) throw new Error('unreachable');
  }
  return { floor, work, elements, nodes };
}

const fmt = (xs) => xs.map((t) => t.toFixed(2)).join(' ');
const browser = await startBrowser();
try {
  const page = await slidePage(browser);
  console.log('slide-describe: headless Chromium, 960 x 540, ' + ROUNDS + ' rounds each after ' + WARM + ' not counted; load ' + os.loadavg().map((l) => l.toFixed(2)).join(' '));
  await page.load(generatedSlide());
  const g = await page.page.evaluate(measure, [ROUNDS, WARM]);
  console.log(`generated slide: ${g.elements} elements, ${g.nodes} described nodes`);
  console.log('  floor (one walk, box and style)  ms: ' + fmt(g.floor) + '   median ' + median(g.floor).toFixed(2));
  console.log('  describe + map                   ms: ' + fmt(g.work) + '   median ' + median(g.work).toFixed(2));
  console.log('  ratio ' + (median(g.work) / median(g.floor)).toFixed(2) + ' (goal at most 3)');

  const imported = await importedSlides();
  if (imported.why) {
    console.log('imported slides: not measured: ' + imported.why);
  } else {
    const floors = [];
    const works = [];
    let elements = 0;
    for (const s of imported.slides) {
      await page.load(s.markup);
      const r = await page.page.evaluate(measure, [ROUNDS, WARM]);
      floors.push(median(r.floor));
      works.push(median(r.work));
      elements += r.elements;
    }
    const f = floors.reduce((a, b) => a + b, 0);
    const w = works.reduce((a, b) => a + b, 0);
    console.log(`imported slides: ${imported.slides.length} slides of the corpus, ${elements} elements`);
    console.log('  per slide, median of ' + ROUNDS + ' runs: floor ms ' + fmt(floors));
    console.log('  per slide, median of ' + ROUNDS + ' runs: work  ms ' + fmt(works));
    console.log(`  all slides: floor ${f.toFixed(1)} ms, describe + map ${w.toFixed(1)} ms, ratio ${(w / f).toFixed(2)} (goal at most 3)`);
  }
} finally {
  await browser.stop();
}
