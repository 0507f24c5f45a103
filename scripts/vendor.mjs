#!/usr/bin/env node
// Fills ui/vendor/ from the pinned npm packages, and the 3D viewer from its
// source, under the names the pages load. CodeMirror 5 ships no minified
// files, so its script and add-ons are minified here; the icon library's SVG
// files become one icon-data.json.
// It also checks that the shell's line drawings written into the page files
// are still the ones scripts/icon-table.mjs names, and stops when they are
// not; `--icons` writes them there instead.
//
//   node scripts/vendor.mjs [--out DIR]   fill ui/vendor, check the drawings
//   node scripts/vendor.mjs --icons       write the drawings into the pages
//   node scripts/vendor.mjs --check-icons only check them
//
// Run `npm ci` first. The folder is generated: never edit it by hand.

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { GLYPH_SETS, HAND, PROGRAM, SAME, SHELL } from './icon-table.mjs';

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
    'The shell\'s line drawings (`ShellIcons`, `Icons`) are not here: `--icons` writes the ones',
    '`scripts/icon-table.mjs` names from ' + LINE_PKG + ' ' + pkgVersion(LINE_PKG) +
      ' into `ui/shell/icons.js` and `ui/icons.js`; their licence is `LICENSE-lucide-static`',
    '(ISC, with the MIT notice for the drawings it lists).',
    '',
  ].join('\n');
}

// ---- the shell's line drawings ---------------------------------------------

const LINE_PKG = 'lucide-static';

// The one root every drawing of the package must have, apart from its class.
const LINE_ROOT = {
  xmlns: 'http://www.w3.org/2000/svg',
  width: '24',
  height: '24',
  viewBox: '0 0 24 24',
  fill: 'none',
  stroke: 'currentColor',
  'stroke-width': '2',
  'stroke-linecap': 'round',
  'stroke-linejoin': 'round',
};

// Plain shapes and their geometry; a dot may be filled with the ink.
const LINE_SHAPES = {
  path: ['d'],
  circle: ['cx', 'cy', 'r'],
  ellipse: ['cx', 'cy', 'rx', 'ry'],
  rect: ['x', 'y', 'width', 'height', 'rx', 'ry'],
  line: ['x1', 'x2', 'y1', 'y2'],
  polyline: ['points'],
  polygon: ['points'],
};

function attributeList(text, what) {
  const out = [];
  const rest = text.replace(/([a-zA-Z_:][\w:.-]*)\s*=\s*"([^"]*)"/g, (_, name, value) => {
    out.push([name, value]);
    return '';
  });
  if (rest.replace(/\/$/, '').trim() !== '') throw new Error(what + ': attribute text it cannot read: ' + rest.trim());
  return out;
}

// The shapes of one drawing as markup on the 24-unit grid, checked against
// the common root and stroke; `root` is false for a hand drawing, which is
// shapes only.
export function lineShapes(svg, { root = true } = {}) {
  let body = svg.replace(/<!--[\s\S]*?-->/g, '').trim();
  if (root) {
    const m = /^<svg\b([^>]*)>([\s\S]*)<\/svg>$/.exec(body);
    if (!m) throw new Error('not one svg element');
    const attrs = Object.fromEntries(attributeList(m[1], 'the root'));
    delete attrs.class;
    for (const [name, value] of Object.entries(LINE_ROOT)) {
      if (attrs[name] !== value) throw new Error('its root has ' + name + ' ' + JSON.stringify(attrs[name]) + ', not "' + value + '"');
      delete attrs[name];
    }
    const extra = Object.keys(attrs);
    if (extra.length) throw new Error('its root has ' + extra.join(', ') + ' besides the common stroke');
    body = m[2];
  }
  for (const m of body.matchAll(/<([a-zA-Z][\w:-]*)/g)) {
    if (!LINE_SHAPES[m[1]]) throw new Error('it draws a <' + m[1] + '>, not a plain shape');
  }
  const parts = [];
  const rest = body.replace(/<([a-zA-Z][\w:-]*)\b([^>]*?)\/>|<([a-zA-Z][\w:-]*)\b([^>]*)><\/\3>/g, (_, t1, a1, t2, a2) => {
    const tag = t1 || t2;
    const allowed = LINE_SHAPES[tag];
    if (!allowed) throw new Error('it draws a <' + tag + '>, not a plain shape');
    const attrs = attributeList(a1 !== undefined ? a1 : a2, '<' + tag + '>');
    for (const [name, value] of attrs) {
      if (name === 'fill' && value === 'currentColor' && tag !== 'path') continue;
      if (allowed.indexOf(name) === -1) throw new Error('its <' + tag + '> carries ' + name + '="' + value + '"');
    }
    parts.push('<' + tag + attrs.map(([n, v]) => ' ' + n + '="' + v + '"').join('') + '/>');
    return '';
  });
  if (rest.trim() !== '') throw new Error('it holds more than plain shapes: ' + rest.trim().slice(0, 60));
  if (parts.length === 0) throw new Error('nothing to draw');
  return parts.join('');
}

function lineDrawing(source, pkgIcons) {
  if (source && typeof source === 'object') {
    if (!HAND[source.hand]) throw new Error('no hand drawing named ' + source.hand);
    try {
      return lineShapes(HAND[source.hand], { root: false });
    } catch (err) {
      throw new Error('the hand drawing ' + source.hand + ': ' + err.message);
    }
  }
  const file = path.join(pkgIcons, source + '.svg');
  if (!fs.existsSync(file)) throw new Error(LINE_PKG + ' has no icons/' + source + '.svg');
  try {
    return lineShapes(fs.readFileSync(file, 'utf8'));
  } catch (err) {
    throw new Error(LINE_PKG + ' icons/' + source + '.svg: ' + err.message);
  }
}

// Both sets' shapes by name, in the table's order. Stops at the first name
// whose drawing cannot be used, naming it.
export function lineSets(table = { SHELL, PROGRAM, SAME }, pkgIcons = path.join(pkgDir(LINE_PKG), 'icons')) {
  const shell = {};
  for (const [name, source] of Object.entries(table.SHELL)) {
    try {
      shell[name] = lineDrawing(source, pkgIcons);
    } catch (err) {
      throw new Error('shell icon ' + name + ': ' + err.message);
    }
  }
  const program = {};
  const asShell = new Set();
  for (const [name, source] of Object.entries(table.PROGRAM)) {
    try {
      if (source === table.SAME) {
        if (!(name in shell)) throw new Error('is drawn as the shell set draws it, but the shell set has no such name');
        program[name] = shell[name];
        asShell.add(name);
      } else {
        program[name] = lineDrawing(source, pkgIcons);
      }
    } catch (err) {
      throw new Error('program icon ' + name + ': ' + err.message);
    }
  }
  return { shell, program, asShell };
}

const BEGIN_JS = '// BEGIN generated drawings: node scripts/vendor.mjs --icons';
const END_JS = '// END generated drawings';
const BEGIN_CSS = '/* BEGIN generated select arrows: node scripts/vendor.mjs --icons */';
const END_CSS = '/* END generated select arrows */';
// The main page's part that holds the File page (see scripts/page.js).
const FILE_PAGE = 'ui/index/5-file-page.html';
const GLYPH = /(<svg class="bs-glyph" data-glyph="([A-Za-z0-9_]+)"[^>]*>)([\s\S]*?)(<\/svg>)/g;

// A set's drawings by name, in order. Names in `asShell` are drawn as the
// shell set draws them and are written as runs of names that take the
// shell set's drawings (`...asShell('a b c')`), never as a second copy.
const SHELL_RUN = 96;

function bodiesBlock(bodies, indent, asShell = new Set()) {
  const lines = [indent + BEGIN_JS, indent + 'const BODIES = {'];
  let run = [];
  const endRun = () => {
    if (run.length) lines.push(indent + "  ...asShell('" + run.join(' ') + "'),");
    run = [];
  };
  for (const [name, body] of Object.entries(bodies)) {
    if (asShell.has(name)) {
      if (run.length && (run.join(' ') + ' ' + name).length > SHELL_RUN) endRun();
      run.push(name);
      continue;
    }
    endRun();
    if (body.includes("'") || body.includes('\\')) throw new Error('the drawing of ' + name + ' cannot stand in quotes');
    lines.push(indent + '  ' + name + ": '" + body + "',");
  }
  endRun();
  lines.push(indent + '};', indent + END_JS);
  return lines.join('\n');
}

// What a block names, in order: [name, its drawing] or [name, null] for a
// name that takes the shell set's drawing.
function readBodies(block) {
  const out = [];
  for (const m of block.matchAll(/^\s*(?:([A-Za-z0-9_]+): '([^']*)'|\.\.\.asShell\('([A-Za-z0-9_ ]*)'\)),$/gm)) {
    if (m[3] !== undefined) for (const name of m[3].split(' ')) out.push([name, null]);
    else out.push([m[1], m[2]]);
  }
  return out;
}

// The select arrow is the shell set's chevronDown in each palette's
// secondary ink: a background image cannot take the current colour.
function arrowBlock(chevron) {
  const uri = (ink) => 'url("data:image/svg+xml,' + encodeURIComponent(
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="' + ink +
    '" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">' + chevron + '</svg>').replace(/'/g, '%27') + '")';
  return [
    BEGIN_CSS,
    ':root {',
    '  --oo-ui-select-arrow: ' + uri('#4d5666') + ';',
    '}',
    ':root[data-theme="dark"] {',
    '  --oo-ui-select-arrow: ' + uri('#8899aa') + ';',
    '}',
    END_CSS,
  ].join('\n');
}

function between(text, begin, end, file) {
  const a = text.indexOf(begin);
  const b = text.indexOf(end);
  if (a < 0 || b < a) throw new Error(file + ' has no "' + begin + '" ... "' + end + '" block');
  const lineStart = text.lastIndexOf('\n', a) + 1;
  return { before: text.slice(0, lineStart), indent: text.slice(lineStart, a), block: text.slice(lineStart, b + end.length), after: text.slice(b + end.length) };
}

// Each page file the drawings go into: what it should hold, and which
// names in it differ from that.
function lineTargets(sets) {
  const glyph = (name) => {
    for (const set of GLYPH_SETS) if (sets[set][name]) return sets[set][name];
    throw new Error(FILE_PAGE + ': the File page glyph ' + name + ' is in neither icon set');
  };
  const jsTarget = (rel, bodies, asShell = new Set()) => ({
    rel,
    make(text) {
      const at = between(text, BEGIN_JS, END_JS, rel);
      return at.before + bodiesBlock(bodies, at.indent, asShell) + at.after;
    },
    // A name whose drawing, or whether it takes the shell set's, is not the table's.
    differ(text) {
      const found = new Map(readBodies(between(text, BEGIN_JS, END_JS, rel).block));
      const wanted = new Map(Object.entries(bodies).map(([name, body]) => [name, asShell.has(name) ? null : body]));
      const names = new Set([...found.keys(), ...wanted.keys()]);
      return [...names].filter((n) => found.get(n) !== wanted.get(n));
    },
  });
  return [
    jsTarget('ui/shell/icons.js', sets.shell),
    jsTarget('ui/icons.js', sets.program, sets.asShell),
    {
      rel: 'ui/shell/theme.css',
      make(text) {
        const at = between(text, BEGIN_CSS, END_CSS, this.rel);
        return at.before + arrowBlock(sets.shell.chevronDown) + at.after;
      },
      differ(text) {
        return between(text, BEGIN_CSS, END_CSS, this.rel).block === arrowBlock(sets.shell.chevronDown) ? [] : ['chevronDown'];
      },
    },
    {
      rel: FILE_PAGE,
      make(text) {
        return text.replace(GLYPH, (_, open, name, body, close) => open + glyph(name) + close);
      },
      differ(text) {
        return [...text.matchAll(GLYPH)].filter((m) => m[3] !== glyph(m[2])).map((m) => m[2]);
      },
    },
  ];
}

// Writes the drawings into the page files; answers the files it changed.
export function writeLines(root = ROOT) {
  const changed = [];
  for (const t of lineTargets(lineSets())) {
    const file = path.join(root, t.rel);
    const text = fs.readFileSync(file, 'utf8');
    const made = t.make(text);
    if (made !== text) {
      fs.writeFileSync(file, made);
      changed.push(t.rel);
    }
  }
  return changed;
}

// Stops with the names whose drawings in the page files are not the
// table's: a hand edit, or a package bump nobody wrote out.
export function checkLines(root = ROOT) {
  const sets = lineSets();
  const wrong = [];
  for (const t of lineTargets(sets)) {
    const names = t.differ(fs.readFileSync(path.join(root, t.rel), 'utf8'));
    if (names.length) wrong.push(t.rel + ': ' + names.join(', '));
  }
  if (wrong.length) {
    throw new Error('these drawings are not the ones scripts/icon-table.mjs names (run node scripts/vendor.mjs --icons, ' +
      'or change the table, never the files): ' + wrong.join('; '));
  }
  return { shell: sets.shell, program: sets.program };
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
  // The shell's drawings are in the page files themselves; their licence
  // travels here.
  checkLines();
  bytes += write(out, 'icons/LICENSE-lucide-static', fs.readFileSync(path.join(pkgDir(LINE_PKG), 'LICENSE')));
  count += 5;
  return { count, bytes };
}

function main() {
  if (process.argv.includes('--icons')) {
    const changed = writeLines();
    console.log('vendor: drawings written' + (changed.length ? ' into ' + changed.join(', ') : '; nothing changed'));
    return;
  }
  if (process.argv.includes('--check-icons')) {
    const sets = checkLines();
    console.log('vendor: ' + Object.keys(sets.shell).length + ' shell and ' + Object.keys(sets.program).length +
      ' program drawings as the table names them');
    return;
  }
  const at = process.argv.indexOf('--out');
  const out = at > 0 && process.argv[at + 1] ? path.resolve(process.argv[at + 1]) : path.join(ROOT, 'ui', 'vendor');
  vendor(out).then(({ count, bytes }) => {
    console.log('vendor: ' + count + ' files, ' + bytes + ' bytes in ' + path.relative(process.cwd(), out));
  }, (err) => {
    console.error('vendor: ' + err.message);
    process.exit(1);
  });
}

if (process.argv[1] && import.meta.url === pathToFileURL(path.resolve(process.argv[1])).href) {
  try {
    main();
  } catch (err) {
    console.error('vendor: ' + err.message);
    process.exit(1);
  }
}
