'use strict';
// What the program benchmarks share: the decks they open and the median
// they report.

const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');
const zlib = require('node:zlib');
const { execFileSync } = require('node:child_process');

// A deck folder: each slide's file and the manifest listing them. `slides`
// are manifest entries with the slide's markup in `html`; `extra` joins the
// manifest's other fields.
function writeDeckFolder(dir, slides, extra) {
  fs.mkdirSync(dir, { recursive: true });
  const entries = slides.map(({ html, ...entry }) => {
    fs.writeFileSync(path.join(dir, entry.file), html);
    return entry;
  });
  fs.writeFileSync(path.join(dir, 'manifest.json'), JSON.stringify(Object.assign({
    title: 'Bench', author: { name: 'Bench' }, slides: entries, version: '1.0.0',
  }, extra || {})));
}

// The same slides as a package: the mimetype first and stored, as a
// reader expects it. `files` ({name, bytes}, deck-relative names such as
// "images/a.jpg") are stored as they are, pictures not shrinking.
function writePackage(file, slides, extra, files) {
  const dir = fs.mkdtempSync(path.join(path.dirname(file), 'pkg-'));
  writeDeckFolder(dir, slides, extra);
  for (const f of files || []) {
    fs.mkdirSync(path.dirname(path.join(dir, f.name)), { recursive: true });
    fs.writeFileSync(path.join(dir, f.name), f.bytes);
  }
  fs.writeFileSync(path.join(dir, 'mimetype'), 'application/vnd.ovraoffice.deck');
  execFileSync('zip', ['-q', '-X', '-0', file, 'mimetype'], { cwd: dir });
  execFileSync('zip', ['-q', '-X', file, 'manifest.json', ...slides.map((s) => s.file)], { cwd: dir });
  if (files && files.length) execFileSync('zip', ['-q', '-X', '-0', file, ...files.map((f) => f.name)], { cwd: dir });
  fs.rmSync(dir, { recursive: true, force: true });
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// An RGB PNG of `side` x `side` whose picture data is `data`: the rows,
// each led by its filter byte, deflated.
function rgbPng(side, data) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const b of buf) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, body) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(body.length);
    const typed = Buffer.concat([Buffer.from(type, 'ascii'), body]);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc(typed));
    return Buffer.concat([len, typed, sum]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(side, 0);
  header.writeUInt32BE(side, 4);
  header[8] = 8;
  header[9] = 2;
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header), chunk('IDAT', data),
    chunk('IEND', Buffer.alloc(0))]);
}

// A PNG of `side` x `side` RGB noise, which does not compress.
function noisePng(side) {
  const rows = [];
  for (let y = 0; y < side; y += 1) rows.push(Buffer.from([0]), crypto.randomBytes(side * 3));
  return rgbPng(side, zlib.deflateSync(Buffer.concat(rows), { level: 1 }));
}

// `count` JPEGs of `side` x `side` RGB noise at quality 0.85, each its own
// (about 0.72 bytes a pixel: 640 gives some 300 KB), encoded by headless
// Chromium, which every machine of the project has.
async function noiseJpegs(count, side) {
  const { chromium } = require('playwright-core');
  const browser = await chromium.launch({ executablePath: process.env.OVRA_CHROMIUM || '/usr/bin/chromium', headless: true,
    args: ['--no-sandbox', '--disable-gpu'] });
  try {
    const page = await browser.newPage();
    const out = [];
    for (let k = 0; k < count; k += 1) {
      const text = await page.evaluate(async (n) => {
        const canvas = document.createElement('canvas');
        canvas.width = n;
        canvas.height = n;
        const g = canvas.getContext('2d');
        const pixels = g.createImageData(n, n);
        const random = new Uint8Array(pixels.data.length);
        for (let at = 0; at < random.length; at += 65536) crypto.getRandomValues(random.subarray(at, at + 65536));
        for (let i = 0; i < random.length; i += 1) pixels.data[i] = i % 4 === 3 ? 255 : random[i];
        g.putImageData(pixels, 0, 0);
        const url = canvas.toDataURL('image/jpeg', 0.85);
        return url.slice(url.indexOf(',') + 1);
      }, side);
      out.push(Buffer.from(text, 'base64'));
    }
    return out;
  } finally {
    await browser.close();
  }
}

module.exports = { writeDeckFolder, writePackage, median, rgbPng, noisePng, noiseJpegs };
