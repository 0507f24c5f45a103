#!/usr/bin/env node
// Fills ui/vendor/ from the pinned npm packages, and the 3D viewer from its
// source, under the names the pages load. CodeMirror 5 ships no minified files, so its script and add-ons are
// minified here; the icon sets' SVG files become one icon-data.json.
//
//   node scripts/vendor.mjs [--out DIR]
//
// Run `npm ci` first. The folder is generated: never edit it by hand.

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const ROOT = path.resolve(HERE, '..');

function pkgDir(name) {
  const dir = path.join(ROOT, 'node_modules', ...name.split('/'));
  if (!fs.existsSync(path.join(dir, 'package.json'))) throw new Error(name + ' is not installed; run npm ci first');
  return dir;
}

function pkgVersion(name) {
  return JSON.parse(fs.readFileSync(path.join(pkgDir(name), 'package.json'), 'utf8')).version;
}

// ---- scripts and style sheets ---------------------------------------------

// [package, file in the package, file under vendor/, how]
const FILES = [
  ['codemirror', 'lib/codemirror.js', 'codemirror/codemirror.min.js', 'minify'],
  ['codemirror', 'lib/codemirror.css', 'codemirror/codemirror.min.css', 'css'],
  ['codemirror', 'mode/xml/xml.js', 'codemirror/mode/xml.js', 'copy'],
  ['codemirror', 'mode/javascript/javascript.js', 'codemirror/mode/javascript.js', 'copy'],
  ['codemirror', 'mode/css/css.js', 'codemirror/mode/css.js', 'copy'],
  ['codemirror', 'mode/htmlmixed/htmlmixed.js', 'codemirror/mode/htmlmixed.js', 'copy'],
  ['codemirror', 'addon/hint/show-hint.js', 'codemirror/addon/hint/show-hint.min.js', 'minify'],
  ['codemirror', 'addon/hint/show-hint.css', 'codemirror/addon/hint/show-hint.min.css', 'css'],
  ['codemirror', 'addon/hint/xml-hint.js', 'codemirror/addon/hint/xml-hint.min.js', 'minify'],
  ['codemirror', 'addon/hint/html-hint.js', 'codemirror/addon/hint/html-hint.min.js', 'minify'],
  ['codemirror', 'addon/hint/css-hint.js', 'codemirror/addon/hint/css-hint.min.js', 'minify'],
  ['codemirror', 'addon/hint/javascript-hint.js', 'codemirror/addon/hint/javascript-hint.min.js', 'minify'],
  ['html2canvas', 'dist/html2canvas.min.js', 'html2canvas.min.js', 'copy'],
  ['jspdf', 'dist/jspdf.umd.min.js', 'jspdf.umd.min.js', 'copy'],
  // Already minified, and it carries JSZip, which the package scan uses.
  ['pptxgenjs', 'dist/pptxgen.bundle.js', 'pptxgenjs.bundle.min.js', 'copy'],
];

// Files of our own that pages load from vendor/: [source in the repository,
// file under vendor/]. The 3D viewer has one source, which the host also
// compiles in and writes into decks, so the page's copy and the decks'
// never differ.
const OWN_FILES = [
  ['host/lib/model_viewer/od-model.js', 'model-viewer/od-model.js'],
];

function banner(pkg) {
  const notes = {
    codemirror: 'CodeMirror ' + pkgVersion('codemirror') + ' | MIT licence | (c) Marijn Haverbeke and others',
  };
  return '/*! ' + notes[pkg] + ' */\n';
}

async function minifyScript(source, pkg) {
  const { minify } = await import('terser');
  const out = await minify(source, {
    compress: true,
    mangle: true,
    format: { comments: false, preamble: banner(pkg).trimEnd() },
  });
  return out.code + '\n';
}

// Only what is never significant in CSS outside strings is taken out: comments,
// runs of white space, and the space next to braces and semicolons.
export function minifyCss(source) {
  const bare = source.replace(/\/\*[\s\S]*?\*\//g, '');
  for (const m of bare.matchAll(/"[^"\n]*"|'[^'\n]*'/g)) {
    if (/[{};]|\/\*|\*\/|\s\s/.test(m[0])) {
      throw new Error('the string ' + m[0] + ' would not survive this simple minifier');
    }
  }
  return bare
    .replace(/\s+/g, ' ')
    .replace(/\s*([{};])\s*/g, '$1')
    .replace(/;}/g, '}')
    .trim() + '\n';
}

// ---- icons ---------------------------------------------------------------

const ICON_SETS = [
  { key: 'bootstrap', pkg: 'bootstrap-icons', folder: 'icons', viewBox: '0 0 16 16', take: () => true },
  // The outlined set; its "-fill" twins are another style of the same icons.
  { key: 'material', pkg: '@material-symbols/svg-400', folder: 'outlined', viewBox: '0 -960 960 960',
    take: (name) => !name.endsWith('-fill') },
];

function attributes(text) {
  const out = {};
  for (const m of text.matchAll(/([a-zA-Z_:][\w:.-]*)\s*=\s*"([^"]*)"/g)) out[m[1]] = m[2];
  return out;
}

function num(text, what) {
  const n = Number(text);
  if (!Number.isFinite(n)) throw new Error('not a number for ' + what + ': ' + text);
  return n;
}

function fmt(n) {
  return String(Math.round(n * 1e4) / 1e4);
}

// The sets' few boxes and their one flip become path data, so the icon data
// holds only the two part kinds the icon library draws.
function rectPath(a) {
  let x = num(a.x || '0', 'x');
  let y = num(a.y || '0', 'y');
  let w = num(a.width, 'width');
  let h = num(a.height, 'height');
  let rx = a.rx !== undefined ? num(a.rx, 'rx') : undefined;
  let ry = a.ry !== undefined ? num(a.ry, 'ry') : rx;
  if (rx === undefined) rx = ry;
  if (a.transform) {
    const m = /^\s*matrix\(([^)]*)\)\s*$/.exec(a.transform);
    const v = m ? m[1].trim().split(/[\s,]+/).map((t) => num(t, 'matrix')) : null;
    if (!v || v.length !== 6 || v[1] !== 0 || v[2] !== 0) throw new Error('unsupported transform ' + a.transform);
    const [sx, , , sy, tx, ty] = v;
    const x2 = sx * (x + w) + tx;
    const y2 = sy * (y + h) + ty;
    x = sx * x + tx;
    y = sy * y + ty;
    [x, w] = [Math.min(x, x2), Math.abs(x2 - x)];
    [y, h] = [Math.min(y, y2), Math.abs(y2 - y)];
    if (rx !== undefined) rx *= Math.abs(sx);
    if (ry !== undefined) ry *= Math.abs(sy);
  }
  if (!rx || !ry) return 'M' + fmt(x) + ' ' + fmt(y) + 'H' + fmt(x + w) + 'V' + fmt(y + h) + 'H' + fmt(x) + 'Z';
  rx = Math.min(rx, w / 2);
  ry = Math.min(ry, h / 2);
  const arc = (ex, ey) => 'A' + fmt(rx) + ' ' + fmt(ry) + ' 0 0 1 ' + fmt(ex) + ' ' + fmt(ey);
  return 'M' + fmt(x + rx) + ' ' + fmt(y) + 'H' + fmt(x + w - rx) + arc(x + w, y + ry) +
    'V' + fmt(y + h - ry) + arc(x + w - rx, y + h) + 'H' + fmt(x + rx) + arc(x, y + h - ry) +
    'V' + fmt(y + ry) + arc(x + rx, y) + 'Z';
}

// One icon's SVG text to its parts: {d, r?} for a path, {c: [cx, cy, r]} for
// a circle. Anything the icon library could not draw stops the build.
export function iconParts(svg, viewBox) {
  const root = /<svg\b([^>]*)>/.exec(svg);
  if (!root) throw new Error('no svg element');
  const box = attributes(root[1]).viewBox;
  if (box !== viewBox) throw new Error('drawn on ' + box + ' instead of ' + viewBox);
  const parts = [];
  for (const m of svg.matchAll(/<([a-zA-Z][\w:-]*)\b([^>]*?)\/?>/g)) {
    const [, tag, rest] = m;
    const a = attributes(rest);
    if (tag === 'svg') continue;
    if (a.transform && tag !== 'rect') throw new Error('unsupported transform on ' + tag);
    if (tag === 'path') {
      if (!a.d) throw new Error('a path without data');
      parts.push(a['fill-rule'] === 'evenodd' ? { d: a.d, r: 'evenodd' } : { d: a.d });
    } else if (tag === 'circle') {
      parts.push({ c: [num(a.cx || '0', 'cx'), num(a.cy || '0', 'cy'), num(a.r, 'r')] });
    } else if (tag === 'rect') {
      parts.push({ d: rectPath(a) });
    } else {
      throw new Error('an element the icon library cannot draw: ' + tag);
    }
  }
  if (parts.length === 0) throw new Error('nothing to draw');
  return parts;
}

export function buildIconData() {
  const data = {};
  for (const set of ICON_SETS) {
    const folder = path.join(pkgDir(set.pkg), set.folder);
    const icons = {};
    const files = fs.readdirSync(folder).filter((f) => f.endsWith('.svg')).sort();
    for (const file of files) {
      const name = file.slice(0, -'.svg'.length);
      if (!set.take(name)) continue;
      try {
        icons[name] = iconParts(fs.readFileSync(path.join(folder, file), 'utf8'), set.viewBox);
      } catch (err) {
        throw new Error(set.pkg + ' ' + file + ': ' + err.message);
      }
    }
    data[set.key] = { viewBox: set.viewBox, icons };
  }
  return data;
}

function iconReadme(data) {
  const line = (set) => '- `' + set.key + '`: ' + set.pkg + ' ' + pkgVersion(set.pkg) + ', folder `' + set.folder +
    '`, ' + Object.keys(data[set.key].icons).length + ' icons on the grid "' + set.viewBox + '".';
  return [
    '# Icon data',
    '',
    'Generated by `scripts/vendor.mjs` from the icon sets\' SVG files; do not edit.',
    '',
    '`icon-data.json` holds one member per set key, each `{ "viewBox": …, "icons": { name: [part, …] } }`.',
    'A part is a path, `{ "d": path data }`, with `"r": "evenodd"` when the path is filled by that rule,',
    'or a circle, `{ "c": [centre x, centre y, radius] }`. Boxes in the SVG files become path data (with',
    'their one flip applied); an opacity on a part is not carried, so every part is drawn solid.',
    '',
    ...ICON_SETS.map(line),
    '',
    'Licences: `LICENSE-bootstrap-icons` (MIT) and `LICENSE-material-symbols` (Apache 2.0).',
    '',
  ].join('\n');
}

// ---- run -------------------------------------------------------------------

function write(out, rel, content) {
  const file = path.join(out, rel);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, content);
  return Buffer.byteLength(content);
}

export async function vendor(out) {
  fs.rmSync(out, { recursive: true, force: true });
  let bytes = 0;
  let count = 0;
  for (const [pkg, from, to, how] of FILES) {
    const source = fs.readFileSync(path.join(pkgDir(pkg), from), 'utf8');
    let content = source;
    if (how === 'minify') content = await minifyScript(source, pkg);
    else if (how === 'css') content = banner(pkg) + minifyCss(source);
    bytes += write(out, to, content);
    count += 1;
  }
  for (const [from, to] of OWN_FILES) {
    bytes += write(out, to, fs.readFileSync(path.join(ROOT, from)));
    count += 1;
  }
  const data = buildIconData();
  bytes += write(out, 'icons/icon-data.json', JSON.stringify(data));
  bytes += write(out, 'icons/README.md', iconReadme(data));
  bytes += write(out, 'icons/LICENSE-bootstrap-icons', fs.readFileSync(path.join(pkgDir('bootstrap-icons'), 'LICENSE')));
  bytes += write(out, 'icons/LICENSE-material-symbols',
    fs.readFileSync(path.join(pkgDir('@material-symbols/svg-400'), 'LICENSE')));
  count += 4;
  return { count, bytes };
}

if (process.argv[1] && import.meta.url === pathToFileURL(path.resolve(process.argv[1])).href) {
  const at = process.argv.indexOf('--out');
  const out = at > 0 && process.argv[at + 1] ? path.resolve(process.argv[at + 1]) : path.join(ROOT, 'ui', 'vendor');
  vendor(out).then(({ count, bytes }) => {
    console.log('vendor: ' + count + ' files, ' + bytes + ' bytes in ' + path.relative(process.cwd(), out));
  }, (err) => {
    console.error('vendor: ' + err.message);
    process.exit(1);
  });
}
