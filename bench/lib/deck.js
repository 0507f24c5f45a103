'use strict';
// What the program benchmarks share: the decks they open and the median
// they report.

const fs = require('node:fs');
const path = require('node:path');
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

module.exports = { writeDeckFolder, writePackage, median };
