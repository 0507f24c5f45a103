// Compares every imported slide with another program's rendering of the
// same file: our slide page drawn by headless Chromium, theirs a page of the
// PDF that program wrote, both brought to grey pictures 320 pixels wide and
// compared by structural similarity (SSIM, 11-pixel Gaussian window). Prints
// one line per slide and the distribution; the pictures are kept so that a
// person can look at the slides that differ most (ours left, theirs right).
// Run by pptx-looks.sh.
//
//   node bench/pptx-looks.mjs <decks folder> <pdf pictures folder> <pictures out>
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const [decksDir, theirsDir, picsDir] = process.argv.slice(2).map((p) => resolve(p));
if (!picsDir) {
  console.error('usage: node bench/pptx-looks.mjs <decks> <pdf pictures> <pictures out>');
  process.exit(2);
}
mkdirSync(picsDir, { recursive: true });

const RENDER_WIDTH = 960;
const COMPARE_WIDTH = 320;

// Runs in the comparison page: both pictures scaled to the comparison width,
// made grey, and compared window by window.
function ssimInPage({ ours, theirs, width }) {
  const load = (src) =>
    new Promise((ok, fail) => {
      const img = new Image();
      img.onload = () => ok(img);
      img.onerror = () => fail(new Error('picture did not load'));
      img.src = src;
    });
  const grey = (img, w, h) => {
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    const g = c.getContext('2d');
    g.imageSmoothingEnabled = true;
    g.imageSmoothingQuality = 'high';
    g.fillStyle = '#fff';
    g.fillRect(0, 0, w, h);
    g.drawImage(img, 0, 0, w, h);
    const d = g.getImageData(0, 0, w, h).data;
    const out = new Float64Array(w * h);
    for (let i = 0; i < w * h; i++) out[i] = 0.299 * d[4 * i] + 0.587 * d[4 * i + 1] + 0.114 * d[4 * i + 2];
    return out;
  };
  const blur = (src, w, h, k) => {
    const r = (k.length - 1) / 2;
    const tmp = new Float64Array(w * h);
    const out = new Float64Array(w * h);
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        let s = 0;
        for (let i = -r; i <= r; i++) s += k[i + r] * src[y * w + Math.min(w - 1, Math.max(0, x + i))];
        tmp[y * w + x] = s;
      }
    }
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        let s = 0;
        for (let i = -r; i <= r; i++) s += k[i + r] * tmp[Math.min(h - 1, Math.max(0, y + i)) * w + x];
        out[y * w + x] = s;
      }
    }
    return out;
  };
  return Promise.all([load(ours), load(theirs)]).then(([a, b]) => {
    const w = width;
    const h = Math.max(1, Math.round((width * b.naturalHeight) / b.naturalWidth));
    const x = grey(a, w, h);
    const y = grey(b, w, h);
    const k = [];
    let sum = 0;
    for (let i = -5; i <= 5; i++) {
      const v = Math.exp(-(i * i) / (2 * 1.5 * 1.5));
      k.push(v);
      sum += v;
    }
    for (let i = 0; i < k.length; i++) k[i] /= sum;
    const xx = new Float64Array(w * h);
    const yy = new Float64Array(w * h);
    const xy = new Float64Array(w * h);
    for (let i = 0; i < w * h; i++) {
      xx[i] = x[i] * x[i];
      yy[i] = y[i] * y[i];
      xy[i] = x[i] * y[i];
    }
    const mx = blur(x, w, h, k);
    const my = blur(y, w, h, k);
    const sxx = blur(xx, w, h, k);
    const syy = blur(yy, w, h, k);
    const sxy = blur(xy, w, h, k);
    const c1 = (0.01 * 255) ** 2;
    const c2 = (0.03 * 255) ** 2;
    let total = 0;
    for (let i = 0; i < w * h; i++) {
      const vx = sxx[i] - mx[i] * mx[i];
      const vy = syy[i] - my[i] * my[i];
      const cv = sxy[i] - mx[i] * my[i];
      total += ((2 * mx[i] * my[i] + c1) * (2 * cv + c2)) / ((mx[i] ** 2 + my[i] ** 2 + c1) * (vx + vy + c2));
    }
    return total / (w * h);
  });
}

// Ours on the left, theirs on the right, 480 pixels wide each, as PNG in base64.
function sideBySide({ ours, theirs }) {
  const load = (src) =>
    new Promise((ok) => {
      const img = new Image();
      img.onload = () => ok(img);
      img.src = src;
    });
  return Promise.all([load(ours), load(theirs)]).then(([a, b]) => {
    const w = 480;
    const h = Math.round((w * b.naturalHeight) / b.naturalWidth);
    const c = document.createElement('canvas');
    c.width = 2 * w + 8;
    c.height = h;
    const g = c.getContext('2d');
    g.fillStyle = '#888';
    g.fillRect(0, 0, c.width, h);
    g.drawImage(a, 0, 0, w, h);
    g.drawImage(b, w + 8, 0, w, h);
    return c.toDataURL('image/png').split(',')[1];
  });
}

function dataUrl(bytes) {
  return 'data:image/png;base64,' + Buffer.from(bytes).toString('base64');
}

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--allow-file-access-from-files'],
});
const rows = [];
const unaligned = [];
try {
  const compare = await browser.newPage();
  await compare.setContent('<!DOCTYPE html><title>compare</title>');
  for (const deck of readdirSync(decksDir).sort()) {
    const manifestPath = join(decksDir, deck, 'manifest.json');
    if (!existsSync(manifestPath)) continue;
    const manifest = JSON.parse(readFileSync(manifestPath, 'utf8'));
    const theirs = readdirSync(theirsDir)
      .filter((f) => f.startsWith(deck + '-') && f.endsWith('.png') && /^\d+$/.test(f.slice(deck.length + 1, -4)))
      .sort((a, b) => Number(a.slice(deck.length + 1, -4)) - Number(b.slice(deck.length + 1, -4)));
    const all = manifest.slides;
    const shown = all.filter((s) => !s.hidden);
    const slides = theirs.length === shown.length ? shown : theirs.length === all.length ? all : null;
    if (!slides) {
      unaligned.push(`${deck}: ${all.length} slides, ${theirs.length} pages`);
      continue;
    }
    const size = manifest.slide_size || { width: 16, height: 9 };
    const height = Math.round((RENDER_WIDTH * size.height) / size.width);
    const page = await browser.newPage({ viewport: { width: RENDER_WIDTH, height } });
    for (let i = 0; i < slides.length; i++) {
      await page.goto(pathToFileURL(join(decksDir, deck, slides[i].file)).href, { waitUntil: 'load' });
      await page.evaluate(() => document.fonts.ready.then(() => new Promise((ok) => requestAnimationFrame(() => ok()))));
      // Entrance effects play once the page shows; the other program shows each slide as it stands at the end.
      await page.evaluate(() => document.getAnimations().forEach((a) => a.finish()));
      const ours = await page.screenshot({ type: 'png' });
      const theirsPng = readFileSync(join(theirsDir, theirs[i]));
      const n = String(i + 1).padStart(2, '0');
      const pair = { ours: dataUrl(ours), theirs: dataUrl(theirsPng) };
      writeFileSync(join(picsDir, `${deck}-${n}.png`), Buffer.from(await compare.evaluate(sideBySide, pair), 'base64'));
      const ssim = await compare.evaluate(ssimInPage, { ...pair, width: COMPARE_WIDTH });
      rows.push({ deck, slide: i + 1, ssim });
      console.log(`${deck} ${i + 1} ${ssim.toFixed(3)}`);
    }
    await page.close();
  }
} finally {
  await browser.close();
}

for (const u of unaligned) console.log(`not compared (page count differs): ${u}`);
const values = rows.map((r) => r.ssim).sort((a, b) => a - b);
const share = (t) => values.filter((v) => v >= t).length / Math.max(values.length, 1);
const median = values.length ? values[Math.floor((values.length - 1) / 2)] : NaN;
console.log(`slides compared: ${values.length} in ${new Set(rows.map((r) => r.deck)).size} decks`);
console.log(`median SSIM: ${median.toFixed(3)}, mean ${(values.reduce((a, b) => a + b, 0) / Math.max(values.length, 1)).toFixed(3)}`);
const edges = [0, 0.5, 0.6, 0.7, 0.8, 0.9, 0.95, 1.0001];
for (let i = 0; i + 1 < edges.length; i++) {
  const count = values.filter((v) => v >= edges[i] && v < edges[i + 1]).length;
  const label = i + 2 === edges.length ? '[0.95, 1]' : `[${edges[i].toFixed(2)}, ${edges[i + 1].toFixed(2)})`;
  console.log(`  ${label.padEnd(13)} ${String(count).padStart(4)} ${'#'.repeat(count)}`);
}
console.log(`at 0.90 or more: ${(100 * share(0.9)).toFixed(0)}%, at 0.80 or more: ${(100 * share(0.8)).toFixed(0)}%`);
