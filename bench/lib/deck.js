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
// reader expects it.
function writePackage(file, slides, extra) {
  const dir = fs.mkdtempSync(path.join(path.dirname(file), 'pkg-'));
  writeDeckFolder(dir, slides, extra);
  fs.writeFileSync(path.join(dir, 'mimetype'), 'application/vnd.ovraoffice.deck');
  execFileSync('zip', ['-q', '-X', '-0', file, 'mimetype'], { cwd: dir });
  execFileSync('zip', ['-q', '-X', file, 'manifest.json', ...slides.map((s) => s.file)], { cwd: dir });
  fs.rmSync(dir, { recursive: true, force: true });
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// A PNG of `side` x `side` RGB noise, which does not compress.
function noisePng(side) {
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
  const chunk = (type, data) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc(body));
    return Buffer.concat([len, body, sum]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(side, 0);
  header.writeUInt32BE(side, 4);
  header[8] = 8;
  header[9] = 2;
  const rows = [];
  for (let y = 0; y < side; y += 1) rows.push(Buffer.from([0]), crypto.randomBytes(side * 3));
  const data = zlib.deflateSync(Buffer.concat(rows), { level: 1 });
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header), chunk('IDAT', data),
    chunk('IEND', Buffer.alloc(0))]);
}

module.exports = { writeDeckFolder, writePackage, median, noisePng };
