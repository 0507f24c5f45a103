#!/usr/bin/env node
'use strict';
// Starting a broadcast in the program under Xvfb: from the press of Start
// streaming to the moment the relay holds the "deck" message, for package
// decks of 20 and 100 slides that each show a picture of their own. The
// floor, measured in the same run and the same program: the same
// `get_slide` reads in a bare loop in the page, then one send of those
// bytes, as the same message, over a socket already open to the relay.
// The relay is the stand-in one on 127.0.0.1. Both clocks are read as
// wall-clock time (`performance.timeOrigin + performance.now()`). Prints
// every run, the medians and their ratio (goal: within 1.2x); never fails
// on a slow figure.
//
// OVRA_BENCH_RUNS sets the runs per deck (default 5).

const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { PROGRAM, makeHome, startApp, startDisplay, waitFor } = require('../tests/e2e/lib/app');
const { writeDeckFolder, median, noisePng } = require('./lib/deck');
const { startRelay } = require('../tests/shared/relay.js');

const RUNS = Number(process.env.OVRA_BENCH_RUNS || 5);
const SIZES = [20, 100];
// Each slide's picture: RGB noise, 256 x 256, about 200 kB as PNG.
const PICTURE_SIDE = 256;
const PROGRAM_ROOM = { key: 'bench-program-abcdefgh', code: 'benchprog' };
const FLOOR_ROOM = { key: 'bench-floor-abcdefghijk', code: 'benchfloor' };

const now = () => performance.timeOrigin + performance.now();

// A package deck of `count` slides, each with its own picture.
function writeDeck(file, count) {
  const dir = fs.mkdtempSync(path.join(path.dirname(file), 'pkg-'));
  fs.mkdirSync(path.join(dir, 'images'));
  const images = [];
  const slides = [];
  for (let n = 1; n <= count; n += 1) {
    const image = 'images/p' + n + '.png';
    fs.writeFileSync(path.join(dir, image), noisePng(PICTURE_SIDE));
    images.push(image);
    slides.push({
      file: 'slide' + String(n).padStart(3, '0') + '.html', id: 'slide' + n, title: 'Slide ' + n,
      html: '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Slide ' + n + '</title><style>html,body{margin:0;' +
        'height:100%}h1{font:700 8vmin sans-serif;margin:6vh 6vw}img{position:absolute;inset:25vh 25vw;width:50vw;' +
        'height:60vh;object-fit:cover}</style></head><body><h1>Slide ' + n + '</h1><img src="' + image + '" alt=""></body></html>',
    });
  }
  writeDeckFolder(dir, slides, { images });
  fs.writeFileSync(path.join(dir, 'mimetype'), 'application/vnd.ovraoffice.deck');
  execFileSync('zip', ['-q', '-X', '-0', file, 'mimetype'], { cwd: dir });
  execFileSync('zip', ['-q', '-X', '-r', file, 'manifest.json', 'images', ...slides.map((s) => s.file)], { cwd: dir });
  fs.rmSync(dir, { recursive: true, force: true });
  return fs.statSync(file).size;
}

async function main() {
  const relay = await startRelay();
  relay.register(PROGRAM_ROOM.key, PROGRAM_ROOM.code);
  relay.register(FLOOR_ROOM.key, FLOOR_ROOM.code);
  const display = await startDisplay({ windowManager: true });
  const results = [];
  try {
    for (const count of SIZES) {
      const home = makeHome('ovra-bench-stream-');
      const deck = path.join(fs.realpathSync(home.work), 'bench-' + count + '.ovdk');
      const bytes = writeDeck(deck, count);
      const app = await startApp({ display, binary: PROGRAM, home, args: [deck] });
      const page = (fn, ...a) => app.run(fn, ...a).then((r) => {
        if (r.error) throw new Error(r.error);
        return r.value;
      });
      const heard = (room, type, from) => relay.next((h) => h.role === 'presenter' && h.code === room.code &&
        (type === 'close' ? h.event === 'close' : h.type === type), { from, ms: 120000, what: type + ' at the relay' });
      try {
        await waitFor('the deck', async () => (await page(() => document.getElementById('status-slide').textContent)) ===
          'Slide 1 / ' + count, { timeout: 120000 });
        const address = relay.site + '/s/' + PROGRAM_ROOM.key;
        const floorSocket = 'ws://' + relay.site.replace(/^http:\/\//, '') + '/ws/present/' + FLOOR_ROOM.key;
        const runs = { program: [], floor: [], sent: 0 };
        // The floor: the bare reads, then the one send.
        const floorRun = async () => {
          const from = relay.heard.length;
          const floorStart = await page((url, n) => new Promise((resolve, reject) => {
            const socket = new WebSocket(url);
            socket.onerror = () => reject(new Error('the floor socket failed'));
            socket.onopen = async () => {
              const t0 = performance.timeOrigin + performance.now();
              const slides = [];
              for (let i = 0; i < n; i += 1) slides.push(await DeckIO.invoke('get_slide', { index: i }));
              const size = await DeckIO.invoke('get_slide_size', {}).catch(() => null);
              socket.send(JSON.stringify({ type: 'deck', slides, shape: size }));
              window.__floorSocket = socket;
              resolve(t0);
            };
          }), floorSocket, count);
          await heard(FLOOR_ROOM, 'deck', from);
          runs.floor.push(now() - floorStart);
          await page(() => {
            window.__floorSocket.close();
            return null;
          });
          await heard(FLOOR_ROOM, 'close', from);
        };
        // The program: Start streaming with the private address pasted.
        const programRun = async () => {
          const from = relay.heard.length;
          // The dialog opened and done asking the account what it offers,
          // as when a person presses Start: the same two questions, asked
          // after its own, answer after them.
          await page(async () => {
            document.getElementById('stream-open').click();
            await Account.destinations();
            await Account.site();
            return null;
          });
          await page((a) => {
            document.getElementById('stream-url').value = a;
            window.__startAt = null;
            document.getElementById('stream-start').addEventListener('click', () => {
              window.__startAt = performance.timeOrigin + performance.now();
            }, { capture: true, once: true });
            document.getElementById('stream-start').click();
            return null;
          }, address);
          const deckHeard = await heard(PROGRAM_ROOM, 'deck', from);
          const at = now();
          runs.program.push(at - (await page(() => window.__startAt)));
          runs.sent = deckHeard.text.length;
          await page(() => {
            document.getElementById('stream-stop').click();
            return null;
          });
          await heard(PROGRAM_ROOM, 'close', from);
        };
        // One of each first, unmeasured: the slide list is still reading
        // the deck's records just after it opened.
        await floorRun();
        await programRun();
        runs.floor.length = 0;
        runs.program.length = 0;
        // Taken in turns, so neither has the warmer caches. What the relay
        // heard is let go after each pair: it holds every deck it was sent.
        for (let run = 0; run < RUNS; run += 1) {
          relay.heard.splice(0);
          if (run % 2 === 0) {
            await floorRun();
            await programRun();
          } else {
            await programRun();
            await floorRun();
          }
        }
        results.push({ count, bytes, ...runs, load: fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ') });
      } finally {
        await app.stop();
      }
    }
  } finally {
    await display.stop();
    await relay.stop();
  }

  console.log('stream-start: Start streaming to the relay holding "deck", against the same get_slide reads in a bare loop ' +
    'and one send to the relay; ' + RUNS + ' runs each');
  for (const r of results) {
    const p = median(r.program);
    const f = median(r.floor);
    console.log('  ' + String(r.count).padStart(3) + ' slides (package ' + (r.bytes / 1e6).toFixed(1) + ' MB, message ' +
      (r.sent / 1e6).toFixed(1) + ' MB): start ' + p.toFixed(1) + ' ms, floor ' + f.toFixed(1) + ' ms, ratio ' +
      (p / f).toFixed(2));
    console.log('      start runs: ' + r.program.map((x) => x.toFixed(1)).join(', '));
    console.log('      floor runs: ' + r.floor.map((x) => x.toFixed(1)).join(', '));
    console.log('      load after these runs: ' + r.load);
  }
}

main().catch((err) => {
  console.error('stream-start: ' + (err && err.stack ? err.stack : err));
  process.exit(1);
});
