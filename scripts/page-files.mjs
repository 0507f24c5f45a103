// Lays out the page files the program compiles in: every file of ui/, as it
// is, except the page's own scripts and style sheets, which are served
// without their comments and layout white space. The page reads and parses
// every one of them before its first frame, and most of their bytes are
// comments; the code itself is printed back unchanged (no renaming, no
// rewriting), so what runs is what ui/ holds.
//
//   node scripts/page-files.mjs <ui dir> <out dir> <depfile> <stamp>
//
// Only files whose served form changed are written, and files that left
// ui/ leave the out folder, so the page table is rebuilt exactly when it
// must be. The depfile names every file and folder read.
import { readFileSync, writeFileSync, readdirSync, mkdirSync, rmSync, existsSync, statSync } from 'node:fs';
import { join, relative, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

// Libraries under vendor/ are served as their packages ship them.
function isOwn(rel) {
  return !rel.startsWith('vendor/');
}

// Comments and runs of white space go; strings and url(...) stay exactly as
// written, and one space is kept wherever white space separated two tokens
// (a descendant combinator, `margin: 0 auto`, `and (`).
export function minifyCss(source) {
  let out = '';
  let pendingSpace = false;
  const put = (text) => {
    if (pendingSpace && out !== '' && !/[{};,>]$/.test(out) && !/^[{};,>]/.test(text)) out += ' ';
    pendingSpace = false;
    out += text;
  };
  let i = 0;
  while (i < source.length) {
    const c = source[i];
    if (c === '/' && source[i + 1] === '*') {
      const end = source.indexOf('*/', i + 2);
      if (end < 0) throw new Error('a comment is not closed');
      i = end + 2;
      pendingSpace = true;
    } else if (c === '"' || c === "'") {
      let j = i + 1;
      while (j < source.length && source[j] !== c) {
        if (source[j] === '\\') j++;
        else if (source[j] === '\n') throw new Error('a string runs past the end of its line');
        j++;
      }
      if (j >= source.length) throw new Error('a string is not closed');
      put(source.slice(i, j + 1));
      i = j + 1;
    } else if (/\s/.test(c)) {
      while (i < source.length && /\s/.test(source[i])) i++;
      pendingSpace = true;
    } else if (/^url\(/i.test(source.slice(i, i + 4)) && !/["']/.test(source.slice(i + 4).trimStart()[0] || '')) {
      const end = source.indexOf(')', i);
      if (end < 0) throw new Error('a url( is not closed');
      put(source.slice(i, end + 1));
      i = end + 1;
    } else {
      // Punctuation that white space never has to separate.
      if (c === '{' || c === '}' || c === ';' || c === ',' || c === '>') pendingSpace = false;
      put(c);
      i++;
    }
  }
  return out.replace(/;}/g, '}') + '\n';
}

export async function minifyScript(source, name) {
  const { minify } = await import('terser');
  try {
    const out = await minify(source, {
      compress: false,
      mangle: false,
      ecma: 2022,
      format: { comments: false, ecma: 2022 },
    });
    return out.code + '\n';
  } catch (err) {
    throw new Error(name + ': ' + (err && err.message ? err.message : err) +
      (err && err.line ? ' (line ' + err.line + ', column ' + err.col + ')' : ''));
  }
}

export async function servedForm(rel, bytes) {
  if (!isOwn(rel)) return bytes;
  if (rel.endsWith('.js')) return Buffer.from(await minifyScript(bytes.toString('utf8'), rel), 'utf8');
  if (rel.endsWith('.css')) {
    try {
      return Buffer.from(minifyCss(bytes.toString('utf8')), 'utf8');
    } catch (err) {
      throw new Error(rel + ': ' + err.message);
    }
  }
  return bytes;
}

function walk(dir, files, folders) {
  folders.push(dir);
  for (const name of readdirSync(dir).sort()) {
    const p = join(dir, name);
    const s = statSync(p);
    if (s.isDirectory()) walk(p, files, folders);
    else if (s.isFile()) files.push(p);
  }
}

function depEscape(path) {
  return path.replace(/([ #\\])/g, '\\$1').replace(/\$/g, '$$$$');
}

async function main(argv) {
  if (argv.length !== 4) {
    console.error('usage: node scripts/page-files.mjs <ui dir> <out dir> <depfile> <stamp>');
    return 2;
  }
  const [ui, out, depfile, stamp] = argv.map((a) => resolve(a));
  const files = [];
  const folders = [];
  walk(ui, files, folders);
  const wanted = new Set();
  for (const file of files) {
    const rel = relative(ui, file).split('\\').join('/');
    wanted.add(rel);
    const target = join(out, rel);
    const served = await servedForm(rel, readFileSync(file));
    if (existsSync(target) && readFileSync(target).equals(served)) continue;
    mkdirSync(dirname(target), { recursive: true });
    writeFileSync(target, served);
  }
  if (existsSync(out)) {
    const left = [];
    walk(out, left, []);
    for (const file of left) {
      const rel = relative(out, file).split('\\').join('/');
      if (!wanted.has(rel)) rmSync(file);
    }
  }
  const deps = [...folders, ...files].map(depEscape).join(' \\\n  ');
  writeFileSync(depfile, depEscape(stamp) + ': \\\n  ' + deps + '\n');
  writeFileSync(stamp, '');
  return 0;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  main(process.argv.slice(2)).then((code) => process.exit(code), (err) => {
    console.error('page-files: ' + (err && err.message ? err.message : err));
    process.exit(1);
  });
}
