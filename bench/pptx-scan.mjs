// The page's package scan (PptxScan.scan) of every corpus file, and of a
// package whose one slide is 4 MB of start tags that never end, beside the
// page's zip library reading the same slide texts, in the same run: the
// goal is the ratio to that floor. Prints figures; never fails on a slow one.
import { createRequire } from 'node:module';
import { performance } from 'node:perf_hooks';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
const JSZip = require('jszip');
const PptxScan = require('../ui/pptx-scan.js');

const here = path.dirname(fileURLToPath(import.meta.url));
const corpus = process.env.OVRA_PPTX_CORPUS || path.resolve(here, '../../shared/corpus/pptx');
const runs = Number(process.env.OVRA_BENCH_RUNS || 7);

const slidePart = (name) => /^ppt\/slides\/slide[0-9]+\.xml$/.test(name);

// The floor: load the package and read every slide part as text.
async function readTexts(bytes) {
  const zip = await JSZip.loadAsync(bytes);
  let length = 0;
  for (const name of Object.keys(zip.files).filter(slidePart)) length += (await zip.file(name).async('string')).length;
  return length;
}

async function median(run) {
  const times = [];
  for (let i = 0; i < runs; i += 1) {
    const start = performance.now();
    await run();
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return times[runs >> 1];
}

async function compare(name, packages) {
  const scan = await median(async () => {
    for (const bytes of packages) await PptxScan.scan(bytes, JSZip).catch(() => null);
  });
  const floor = await median(async () => {
    for (const bytes of packages) await readTexts(bytes).catch(() => null);
  });
  console.log(name);
  console.log('  PptxScan.scan ' + scan.toFixed(1) + ' ms, JSZip reading the slide texts ' + floor.toFixed(1) +
    ' ms (medians of ' + runs + '), ratio ' + (scan / floor).toFixed(2));
}

const files = fs.existsSync(corpus) ? fs.readdirSync(corpus).filter((f) => f.endsWith('.pptx')).sort() : [];
if (files.length === 0) {
  console.log('bench: no corpus at ' + corpus);
} else {
  await compare('the corpus, ' + files.length + ' files', files.map((f) => fs.readFileSync(path.join(corpus, f))));
}

// Stored, not packed: so regular a text packs far tighter than the limits
// let a part. The second slide ends in one of each tag the rules look for
// after a start, so no rule can stop early for want of one.
const unit = '<p:pic <a:blip <p:sp <a:tc ';
const tail = '<a:rPr><a:hlinkClick/></a:rPr><a:outerShdw/></p:pic><a:srcRect l="1"/><a:hsl/></a:blip></a:tc></p:sp>';
async function slidePackage(text) {
  const zip = new JSZip();
  zip.file('[Content_Types].xml', '<Types/>');
  zip.file('ppt/presentation.xml', '<p:presentation/>');
  zip.file('ppt/slides/slide1.xml', text);
  return zip.generateAsync({ type: 'uint8array', compression: 'STORE' });
}
const open = unit.repeat(Math.ceil(4 * 1048576 / unit.length));
await compare('one 4 MB slide of unclosed <p:pic <a:blip <p:sp <a:tc', [await slidePackage(open)]);
await compare('the same, ending in one of each later tag', [await slidePackage(open + tail)]);
