#!/usr/bin/env node
'use strict';
// A day's work in a few minutes: the program under Xvfb with a generated
// package deck (60 slides, each a title, a paragraph and a ~200 KB
// picture), driven by real input (xdotool): moves between slides by clicks
// on their items in the slide list, notes typed into the notes field and
// committed with Ctrl+S (each rewriting the ~12 MB package twice), and a
// show advanced with the Right key. After every 100 actions it prints the
// proportional set size of the program's own process and of its web
// processes, with the program's descriptors and threads, and at the end of
// each kind the growth per further 100 actions after the first 100 (goal:
// under 5 MiB for the program's own process, the web processes level).
// Never fails on a figure. Run after a build: `node bench/soak.js` (it
// starts an X server of its own); about half an hour on a busy machine.
//
// OVRA_SOAK_MOVES (default 1000), OVRA_SOAK_NOTES (200) and
// OVRA_SOAK_ADVANCES (400) set how many actions of each kind it makes;
// OVRA_SOAK_FOLDER=1 opens the same deck as a folder instead; OVRA_SOAK_ENV
// adds environment to the program's ("MALLOC_ARENA_MAX=1 A=b");
// OVRA_SOAK_HEAPTRACK=file runs the program under heaptrack, its record
// written to that file (heaptrack_print --print-leaks reads it).

const fs = require('node:fs');
const path = require('node:path');
const { PROGRAM, makeHome, startApp, startDisplay, waitFor } = require('../tests/e2e/lib/app');
const { writeDeckFolder, writePackage, noisePng } = require('./lib/deck');
const { pssKiB } = require('./lib/memory');

const SLIDES = 60;
// 260 x 260 RGB noise: about 200 KB as PNG, which no compression shrinks.
const PICTURE_SIDE = 260;
const STEP = 100;
const count = (name, fallback) => {
  const n = Number(process.env[name]);
  return Number.isInteger(n) && n >= 0 ? n : fallback;
};
const MOVES = count('OVRA_SOAK_MOVES', 1000);
const NOTES = count('OVRA_SOAK_NOTES', 200);
const ADVANCES = count('OVRA_SOAK_ADVANCES', 400);

function slideHtml(n) {
  return '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Slide ' + n + '</title><style>' +
    'html,body{margin:0;height:100%;overflow:hidden;font-family:sans-serif;background:#fff}' +
    '.slide{position:absolute;inset:0;padding:6vmin}h1{font-size:7vmin;margin:0 0 3vmin}p{font-size:3vmin;max-width:60%}' +
    'img{position:absolute;right:6vmin;bottom:6vmin;width:40vmin;height:40vmin}</style></head><body><div class="slide">' +
    '<h1>Slide ' + n + '</h1><p>Paragraph ' + n + ' of the soak deck: a few words that a person reads while the picture ' +
    'beside them shows.</p><img src="images/picture-' + n + '.png" alt=""></div></body></html>';
}

function writeDeck(dir, asFolder) {
  const slides = [];
  const files = [];
  for (let n = 1; n <= SLIDES; n += 1) {
    const id = 'soak' + String(n).padStart(4, '0');
    slides.push({ file: id + '.html', id, title: 'Slide ' + n, transition: 'none', html: slideHtml(n) });
    files.push({ name: 'images/picture-' + n + '.png', bytes: noisePng(PICTURE_SIDE) });
  }
  const extra = { images: files.map((f) => f.name) };
  if (!asFolder) {
    const file = dir + '.ovdk';
    writePackage(file, slides, extra, files);
    return file;
  }
  writeDeckFolder(dir, slides, extra);
  for (const f of files) {
    fs.mkdirSync(path.dirname(path.join(dir, f.name)), { recursive: true });
    fs.writeFileSync(path.join(dir, f.name), f.bytes);
  }
  return dir;
}

// ---- what the program's processes hold --------------------------------------------------

const WEB = new Set(['WebKitWebProcess', 'WebKitNetworkProcess', 'WebKitGPUProcess']);

function exeOf(pid) {
  try {
    return path.basename(fs.readlinkSync('/proc/' + pid + '/exe'));
  } catch (_) {
    return '';
  }
}

function sample(app) {
  let host = null;
  let web = 0;
  let webCount = 0;
  for (const pid of app.ownProcesses()) {
    const exe = exeOf(pid);
    if (exe === path.basename(PROGRAM)) host = pid;
    else if (WEB.has(exe)) {
      web += pssKiB(pid);
      webCount += 1;
    }
  }
  if (host === null) throw new Error('the program\'s process is gone');
  const status = fs.readFileSync('/proc/' + host + '/status', 'utf8');
  return {
    host: pssKiB(host) / 1024,
    web: web / 1024,
    webCount,
    fds: fs.readdirSync('/proc/' + host + '/fd').length,
    threads: Number(/^Threads:\s+(\d+)/m.exec(status)[1]),
  };
}

// The lowest of three readings a second apart: a web process's collector
// and the allocators give memory back in their own time, and a reading in
// the middle of that says more about the moment than about growth.
async function steadySample(app) {
  let low = null;
  for (let i = 0; i < 3; i += 1) {
    if (i) await new Promise((r) => setTimeout(r, 1000));
    const s = sample(app);
    low = low ? Object.fromEntries(Object.entries(low).map(([k, v]) => [k, Math.min(v, s[k])])) : s;
  }
  // What the program's own holders have open for the page: byte pieces put
  // and not called with, answers not yet taken.
  const counted = await app.invoke('channel|count');
  low.pieces = counted.value ? counted.value.putting + counted.value.held : NaN;
  return low;
}

const mib = (x) => x.toFixed(1).padStart(7);

function printSample(kind, done, s) {
  console.log('  ' + kind.padEnd(9) + String(done).padStart(5) + ':  host ' + mib(s.host) + ' MiB   web ' + mib(s.web) +
    ' MiB (' + s.webCount + ' processes)   descriptors ' + String(s.fds).padStart(4) + '   threads ' + String(s.threads).padStart(4) +
    '   byte pieces held ' + s.pieces);
}

// ---- real input ---------------------------------------------------------------------------

async function main() {
  const display = await startDisplay({ width: 1600, height: 1000 });
  const home = makeHome('ovra-bench-soak-');
  const asFolder = process.env.OVRA_SOAK_FOLDER === '1';
  const deck = writeDeck(path.join(fs.realpathSync(home.work), 'soak'), asFolder);
  const env = {};
  for (const pair of (process.env.OVRA_SOAK_ENV || '').split(/\s+/).filter(Boolean)) {
    const at = pair.indexOf('=');
    env[pair.slice(0, at)] = pair.slice(at + 1);
  }
  let binary = PROGRAM;
  if (process.env.OVRA_SOAK_HEAPTRACK) {
    binary = path.join(home.work, 'under-heaptrack.sh');
    fs.writeFileSync(binary, '#!/bin/sh\nexec heaptrack -o \'' + path.resolve(process.env.OVRA_SOAK_HEAPTRACK) + '\' \'' +
      PROGRAM + '\' "$@"\n', { mode: 0o755 });
  }
  const app = await startApp({ display, binary, home, args: [deck], env });
  const figures = [];
  try {
    await waitFor('the deck', async () => (await app.run(() => window.loadedPath)).value, { timeout: 120000 });
    const id = await app.windowId('Deck \u2014 Bench');
    const page = async (fn, ...args) => {
      const r = await app.run(fn, ...args);
      if (r.error) throw new Error(r.error);
      return r.value;
    };
    const statusIs = (n) => waitFor('slide ' + n + ' open', async () =>
      page((want) => {
        const status = document.getElementById('status-slide');
        return !!status && status.textContent === 'Slide ' + want + ' / ' + document.querySelectorAll('#slide-list .slide-item').length;
      }, n), { timeout: 60000 });
    await statusIs(1);
    const click = async (x, y) => {
      // Without --sync: the pointer is often where it was for the last
      // click already, and a move that moves nothing is never reported.
      await app.xdotool('mousemove', '--window', id, String(x), String(y), 'click', '1');
    };
    const key = async (...keys) => {
      await app.xdotool('windowfocus', '--sync', id);
      await app.xdotool('key', '--clearmodifiers', ...keys);
    };
    // The middle of a slide's item, brought into the list's view first as
    // the person would scroll to it.
    const itemCentre = (index) => page((i) => new Promise((done) => {
      const item = document.querySelector('#slide-list .slide-item[data-index="' + i + '"]');
      item.scrollIntoView({ block: 'nearest' });
      requestAnimationFrame(() => requestAnimationFrame(() => {
        const b = item.getBoundingClientRect();
        done({ x: Math.round(b.left + b.width / 2), y: Math.round(b.top + Math.min(b.height / 2, 20)) });
      }));
    }), index);
    await app.settle(0);
    const start = await steadySample(app);
    console.log('soak: ' + (asFolder ? 'deck folder' : 'package deck ' + (fs.statSync(deck).size / 1e6).toFixed(1) + ' MB') +
      ', ' + SLIDES + ' slides, each with a ' + PICTURE_SIDE + ' x ' + PICTURE_SIDE + ' picture; a sample after every ' +
      STEP + ' actions');
    printSample('start', 0, start);

    const runKind = async (kind, total, act) => {
      const rows = [];
      for (let done = 0; done < total;) {
        await act(done);
        done += 1;
        if (done % STEP === 0 || done === total) {
          await app.settle(0);
          const s = await steadySample(app);
          rows.push({ done, ...s });
          printSample(kind, done, s);
        }
      }
      figures.push({ kind, total, rows });
      // What the person sees after the last action of the kind, for a look.
      if (total) console.log('  (window after the ' + kind + ': ' + (await app.windowShot('soak-' + kind, id)) + ')');
    };

    // Moves: the next slide's item clicked, round and round the deck.
    let open = 0;
    await runKind('moves', MOVES, async (n) => {
      const next = (n + 1) % SLIDES;
      const at = await itemCentre(next);
      await click(at.x, at.y);
      await statusIs(next + 1);
      open = next;
    });

    // Notes: the notes field clicked, its text replaced by typing, Ctrl+S.
    const notesAt = await page(() => {
      const b = document.getElementById('slide-notes').getBoundingClientRect();
      return { x: Math.round(b.left + b.width / 2), y: Math.round(b.top + b.height / 2) };
    });
    await runKind('notes', NOTES, async (n) => {
      const saved = await page(() => (window.__soakSaved = (window.__soakSaved || 0)));
      await click(notesAt.x, notesAt.y);
      await key('ctrl+a');
      await app.xdotool('type', '--delay', '0', 'Note ' + (n + 1) + ' on slide ' + (open + 1));
      await page(() => {
        if (window.__soakWatch) return null;
        window.__soakWatch = new MutationObserver((changes) => {
          for (const change of changes) {
            for (const node of change.addedNodes) {
              if (node.classList && node.classList.contains('toast') && /^Saved /.test(node.textContent)) window.__soakSaved += 1;
            }
          }
        });
        window.__soakWatch.observe(document.getElementById('toast-container'), { childList: true });
        return null;
      });
      await key('ctrl+s');
      await waitFor('the save', async () => page((before) => window.__soakSaved > before, saved), { timeout: 60000 });
    });

    // Show advances: F5, then Right to the last slide and Home back to the
    // first, each a slide change.
    if (ADVANCES > 0) {
      await key('F5');
      const shown = (n) => waitFor('slide ' + n + ' in the show', async () => page((want) => {
        const counter = document.getElementById('counter');
        return !!counter && counter.textContent.startsWith(want + ' / ') && !window.isTransitioning;
      }, n), { timeout: 60000 });
      await shown(1);
      let at = 0;
      await runKind('advances', ADVANCES, async () => {
        if (at === SLIDES - 1) {
          await key('Home');
          at = 0;
        } else {
          await key('Right');
          at += 1;
        }
        await shown(at + 1);
      });
      await key('Escape');
    }

    // Growth per further STEP actions: the slope of a straight line through
    // the samples from the first STEP on, so that one reading taken in the
    // middle of a collection neither hides growth nor makes it.
    const slope = (rows, x) => {
      const n = rows.length;
      const mx = rows.reduce((a, r) => a + r.done, 0) / n;
      const my = rows.reduce((a, r) => a + r[x], 0) / n;
      const sxx = rows.reduce((a, r) => a + (r.done - mx) ** 2, 0);
      return (rows.reduce((a, r) => a + (r.done - mx) * (r[x] - my), 0) / sxx) * STEP;
    };
    const spread = (rows, x) => Math.min(...rows.map((r) => r[x])) + '..' + Math.max(...rows.map((r) => r[x]));
    console.log('soak: growth per further ' + STEP + ' actions after the first ' + STEP + ' of each kind, beside the goals');
    console.log('  start: host ' + mib(start.host).trim() + ' MiB, web ' + mib(start.web).trim() + ' MiB, descriptors ' +
      start.fds + ', threads ' + start.threads);
    for (const { kind, total, rows } of figures) {
      const after = rows.filter((r) => r.done >= STEP);
      if (after.length < 2) {
        console.log('  ' + kind.padEnd(9) + ': fewer than ' + (2 * STEP) + ' actions, no growth figure');
        continue;
      }
      const first = after[0];
      const last = after[after.length - 1];
      console.log('  ' + kind.padEnd(9) + ': ' + total + ' actions');
      console.log('    host       ' + mib(first.host).trim() + ' -> ' + mib(last.host).trim() + ' MiB, ' +
        slope(after, 'host').toFixed(2) + ' MiB per ' + STEP + '   (goal: under 5 MiB)');
      console.log('    web        ' + mib(first.web).trim() + ' -> ' + mib(last.web).trim() + ' MiB, ' +
        slope(after, 'web').toFixed(2) + ' MiB per ' + STEP + '   (goal: level)');
      console.log('    descriptors ' + spread(after, 'fds') + ', threads ' + spread(after, 'threads') +
        ', byte pieces held ' + spread(after, 'pieces') + '   (goal: level)');
    }
  } finally {
    await app.stop();
    await display.stop();
  }
}

main().catch((err) => {
  console.error('soak: ' + (err && err.stack ? err.stack : err));
  process.exit(1);
});
