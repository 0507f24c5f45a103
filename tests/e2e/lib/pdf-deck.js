'use strict';
// The five-slide deck the PDF checks export: Greek words, a list, a table,
// speaker notes, an entrance effect, a canvas a script draws, transitions,
// a dwell and a cue, a hidden slide and a script that throws.

const fs = require('node:fs');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');

function page(title, body, head = '') {
  return '<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>' + title + '</title><style>' +
    'html, body { margin: 0; width: 100%; height: 100%; overflow: hidden; }' +
    'body { background: linear-gradient(135deg, #fdfbf5, #e9e2d0); font-family: "DejaVu Sans", sans-serif; color: #1d2a35; }' +
    'h1 { font-size: 7vmin; margin: 8vmin 8vmin 3vmin; } p, li, td, th { font-size: 3.6vmin; }' +
    'ul, table { margin: 0 8vmin; }' + '</style>' + head + '</head><body>' + body + '</body></html>';
}

// Each slide's words, by slide: what the text layer has to find on its page.
const WORDS = [
  ['Καλημέρα κόσμε', 'Quarterly review'],
  ['Three things went well', 'Revenue grew', 'Costs fell', 'Churn halved'],
  ['Regional figures', 'Northern', 'Southern'],
  ['Drawn live', 'The circle is drawn by a script'],
  ['Closing thoughts', 'Thank you'],
];

const SLIDES = [
  {
    file: 'opening.html', title: 'Opening', notes: 'Welcome everyone; start with the headline numbers.',
    transition: 'fade', advance: { mode: 'after', seconds: 5 },
    html: page('Opening', '<h1 data-od-role="title">Καλημέρα κόσμε</h1><p data-od-role="subtitle">Quarterly review</p>'),
  },
  {
    file: 'list.html', title: 'Three things', transition: 'push-left', advance: { mode: 'after', seconds: 6 },
    html: page('Three things', '<h1 data-od-role="title">Three things went well</h1>' +
      '<ul data-od-role="bullets" data-od-anim="fade-in" class="enter"><li>Revenue grew</li><li>Costs fell</li><li>Churn halved</li></ul>',
    '<style>@keyframes enter { from { opacity: 0; transform: translateY(8vmin); } to { opacity: 1; transform: none; } }' +
      '.enter { animation: enter 0.8s ease-out 1.2s; opacity: 0; }</style>'),
  },
  {
    file: 'table.html', title: 'Regional figures', hidden: true, transition: 'wipe-right',
    html: page('Regional figures', '<h1 data-od-role="title">Regional figures</h1>' +
      '<table data-od-role="table"><tr><th>Region</th><th>Q1</th><th>Q2</th></tr>' +
      '<tr><td>Northern</td><td>12</td><td>15</td></tr><tr><td>Southern</td><td>9</td><td>11</td></tr></table>'),
  },
  {
    file: 'canvas.html', title: 'Drawn live', advance: { mode: 'after', seconds: 4 },
    html: page('Drawn live', '<h1 data-od-role="title">Drawn live</h1><p>The circle is drawn by a script</p>' +
      '<canvas id="c" width="400" height="240" style="margin-left: 8vmin; width: 40vmin; height: 24vmin"></canvas>' +
      '<script>let r = 0; function grow() { r += 4; const g = document.getElementById("c").getContext("2d");' +
      ' g.clearRect(0, 0, 400, 240); g.fillStyle = "#c0392b"; g.beginPath(); g.arc(200, 120, Math.min(r, 100), 0, 7); g.fill();' +
      ' if (r < 100) requestAnimationFrame(grow); } requestAnimationFrame(grow);</script>'),
  },
  {
    file: 'closing.html', title: 'Closing thoughts', transition: 'split-h', advance: { mode: 'after', seconds: 3 },
    html: page('Closing thoughts', '<h1 data-od-role="title">Closing thoughts</h1><p data-od-role="body">Thank you</p>' +
      '<script>throw new Error("this slide\'s script is broken");</script>'),
  },
];

function writeFolder(dir, slides = SLIDES) {
  fs.mkdirSync(dir, { recursive: true });
  const entries = slides.map(({ html, ...entry }) => {
    fs.writeFileSync(path.join(dir, entry.file), html);
    return entry;
  });
  fs.writeFileSync(path.join(dir, 'manifest.json'), JSON.stringify({
    version: '1.0.0', title: 'Quarterly review', author: { name: 'Ada' }, slides: entries,
  }, null, 2));
  return dir;
}

// The deck as a package: the mimetype first and stored. `files` ({name,
// bytes}, deck names such as "images/a.png") go in as they are.
function writePdfDeck(file, slides = SLIDES, files = []) {
  const dir = fs.mkdtempSync(path.join(path.dirname(file), 'deck-'));
  writeFolder(dir, slides);
  for (const f of files) {
    fs.mkdirSync(path.dirname(path.join(dir, f.name)), { recursive: true });
    fs.writeFileSync(path.join(dir, f.name), f.bytes);
  }
  fs.writeFileSync(path.join(dir, 'mimetype'), 'application/vnd.ovraoffice.deck');
  execFileSync('zip', ['-q', '-X', '-0', file, 'mimetype'], { cwd: dir });
  execFileSync('zip', ['-q', '-X', file, 'manifest.json', ...slides.map((s) => s.file), ...files.map((f) => f.name)], { cwd: dir });
  fs.rmSync(dir, { recursive: true, force: true });
  return file;
}

// What a written PDF holds, as the tools a reader would use see it: qpdf's
// check, its page size in points, its title and page mode, and each page's
// words, time on screen and transition.
function readPdf(file) {
  const check = spawnSync('qpdf', ['--check', file], { encoding: 'utf8' });
  const info = execFileSync('pdfinfo', [file]).toString('utf8');
  const size = /Page size:\s+([\d.]+) x ([\d.]+) pts/.exec(info);
  // qpdf passes the writer's numbers through as written, "576." too, which
  // JSON does not allow.
  const text = execFileSync('qpdf', ['--json=2', '--json-key=pages', '--json-key=qpdf', file], { maxBuffer: 1 << 28 }).toString('utf8');
  const json = JSON.parse(text.replace(/(\d)\.(\s*[,\]}])/g, '$1.0$2'));
  const objects = json.qpdf[1];
  const value = (ref) => (typeof ref === 'string' && / R$/.test(ref) ? objects['obj:' + ref].value : ref);
  const trailer = objects.trailer.value;
  const catalog = value(trailer['/Root']);
  const pages = json.pages.map((p, k) => {
    const page = value(p.object);
    const trans = value(page['/Trans']);
    return {
      dur: page['/Dur'] === undefined ? null : page['/Dur'],
      trans: trans ? trans['/S'] : null,
      text: execFileSync('pdftotext', ['-f', String(k + 1), '-l', String(k + 1), file, '-']).toString('utf8'),
    };
  });
  const title = value(trailer['/Info'] && value(trailer['/Info'])['/Title']);
  return {
    check: check.status,
    checkSays: check.stdout + check.stderr,
    size: size ? [Number(size[1]), Number(size[2])] : null,
    pageMode: catalog['/PageMode'] || null,
    title: typeof title === 'string' ? title.replace(/^u:/, '') : null,
    pages,
  };
}

// One page drawn at `dpi` as { width, height, at(x, y) → [r, g, b] } from
// x and y as fractions of the page; kept as a PNG when `png` is given.
function pagePicture(file, page, { dpi = 24, png } = {}) {
  const args = ['-r', String(dpi), '-f', String(page), '-l', String(page), '-singlefile'];
  if (png) execFileSync('pdftoppm', [...args, '-png', file, png.replace(/\.png$/, '')]);
  const ppm = execFileSync('pdftoppm', [...args, file], { maxBuffer: 1 << 28 });
  const head = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(ppm.subarray(0, 40).toString('latin1'));
  const width = Number(head[1]);
  const height = Number(head[2]);
  const pixels = ppm.subarray(head[0].length);
  const at = (x, y) => {
    const i = 3 * (Math.min(height - 1, Math.floor(y * height)) * width + Math.min(width - 1, Math.floor(x * width)));
    return [pixels[i], pixels[i + 1], pixels[i + 2]];
  };
  return { width, height, at };
}

module.exports = { writePdfDeck, readPdf, pagePicture, page, WORDS, SLIDES };
