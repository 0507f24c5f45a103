// Find and Replace in the program under Xvfb: a search of a 500-slide deck,
// from Enter to the drawn list, against the floor of the same run: the
// same 500 get_slide_raw reads from the same page and nothing else (goal: at
// most 1.3 times). Without a built program it runs in headless Chromium over
// the browser stand-in deck, whose reads cost next to nothing, and says so.
// Prints medians; never fails.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const SLIDES = 500;
const ROUNDS = 7;

function slide(n) {
  const lines = [];
  for (let i = 0; i < 12; i += 1) lines.push('  <p>Line ' + i + ' of slide ' + n + (i === 5 ? ', where the kestrel waits' : '') + '.</p>');
  return '<!DOCTYPE html>\n<html>\n<head>\n<title>Slide ' + n + '</title>\n<style>\np { margin: 0; }\n</style>\n</head>\n<body>\n' +
    '<div class="slide">\n' + lines.join('\n') + '\n</div>\n</body>\n</html>\n';
}

const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];

// Both run in the page: the reads alone, then a search through the dialog.
const READS = async (count) => {
  const t0 = performance.now();
  for (let index = 0; index < count; index += 1) await DeckIO.invoke('get_slide_raw', { index });
  return performance.now() - t0;
};
const SEARCH = async (word) => {
  const status = document.getElementById('find-status');
  const box = document.getElementById('find-query');
  status.textContent = '';
  box.value = word;
  const t0 = performance.now();
  const done = new Promise((resolve) => {
    const watch = new MutationObserver(() => {
      if (status.textContent === '') return;
      watch.disconnect();
      resolve(performance.now() - t0);
    });
    watch.observe(status, { childList: true, characterData: true, subtree: true });
  });
  box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
  return done;
};

async function measure(run, where) {
  const find = [];
  const floor = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    floor.push(await run(READS, SLIDES));
    find.push(await run(SEARCH, round % 2 ? 'kestrel' : 'Kestrel'));
  }
  const f = median(find);
  const r = median(floor);
  console.log(where + ': find over ' + SLIDES + ' slides ' + f.toFixed(1) + ' ms; ' + SLIDES + ' get_slide_raw reads ' +
    r.toFixed(1) + ' ms; ratio ' + (f / r).toFixed(2) + ' (goal at most 1.3)');
}

async function inProgram() {
  const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('../tests/e2e/lib/app.js');
  if (!(await programHasWindow())) return false;
  const home = makeHome('ovra-bench-find-');
  const folder = path.join(home.work, 'bench');
  fs.mkdirSync(folder);
  const slides = [];
  for (let n = 0; n < SLIDES; n += 1) {
    const file = 's' + String(n).padStart(7, '0') + '.html';
    fs.writeFileSync(path.join(folder, file), slide(n));
    slides.push({ file, title: 'Slide ' + (n + 1) });
  }
  fs.writeFileSync(path.join(folder, 'manifest.json'), JSON.stringify({ title: 'Bench', version: '1.0.0', slides }));
  const display = await startDisplay({ windowManager: true });
  const app = await startApp({ display, binary: PROGRAM, args: [folder], home });
  try {
    const run = async (fn, arg) => {
      const r = await app.run(fn, arg);
      if (r.error) throw new Error(r.error);
      return r.value;
    };
    await waitFor('the deck', async () => (await run(() => document.getElementById('status-slide').textContent)) === 'Slide 1 / ' + SLIDES,
      { timeout: 120000 });
    await run(() => document.getElementById('home-find').click());
    await measure(run, 'program');
  } finally {
    await app.stop();
    await display.stop();
  }
  return true;
}

async function inChromium() {
  const { startBrowser } = require('../tests/ui/lib/browser.js');
  const { standInRewrite: rewrite } = require('../tests/ui/lib/editor-page.js');
  const browser = await startBrowser();
  try {
    const { page } = await browser.open('/index.html', { rewrite });
    await page.waitForFunction(() => document.readyState === 'complete' && typeof Editor === 'object');
    await page.evaluate(async (record) => {
      document.getElementById('editor').classList.remove('hidden');
      await Editor.openEditor(__host.real.seed(record));
      document.getElementById('home-find').click();
    }, { title: 'Bench', slides: Array.from({ length: SLIDES }, (_, n) => ({ title: 'Slide ' + (n + 1), html: slide(n) })) });
    await measure((fn, arg) => page.evaluate(fn, arg), 'Chromium over the stand-in deck (its reads are in memory)');
  } finally {
    await browser.stop();
  }
}

if (!(await inProgram())) await inChromium();
