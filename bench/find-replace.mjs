// Find and Replace in the editor in headless Chromium over the browser
// stand-in deck: a search of 500 slides, from Enter to the drawn list,
// against the floor of the same run, reading the same 500 slides with
// get_slide_raw and nothing else (goal: at most 1.3 times). Prints medians;
// never fails.
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { startBrowser } = require('../tests/ui/lib/browser.js');

const SLIDES = 500;
const ROUNDS = 7;

function rewrite(html) {
  return html
    .replace('<script src="deckio.js"></script>', '<script src="deckio.js"></script>\n<script src="/fixtures/editor-host.js"></script>')
    .replace('<script src="editor.js"></script>', '<script src="/fixtures/editor-standins.js"></script>\n<script src="editor.js"></script>');
}

function slide(n) {
  const lines = [];
  for (let i = 0; i < 12; i += 1) lines.push('  <p>Line ' + i + ' of slide ' + n + (i === 5 ? ', where the kestrel waits' : '') + '.</p>');
  return '<!DOCTYPE html>\n<html>\n<head>\n<title>Slide ' + n + '</title>\n<style>\np { margin: 0; }\n</style>\n</head>\n<body>\n' +
    '<div class="slide">\n' + lines.join('\n') + '\n</div>\n</body>\n</html>\n';
}

const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];

const browser = await startBrowser();
try {
  const { page } = await browser.open('/index.html', { rewrite });
  await page.waitForFunction(() => document.readyState === 'complete' && typeof Editor === 'object');
  await page.evaluate(async (record) => {
    document.getElementById('editor').classList.remove('hidden');
    await Editor.openEditor(__host.real.seed(record));
    document.getElementById('home-find').click();
  }, { title: 'Bench', slides: Array.from({ length: SLIDES }, (_, n) => ({ title: 'Slide ' + (n + 1), html: slide(n) })) });

  const find = [];
  const floor = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    floor.push(await page.evaluate(async (count) => {
      const t0 = performance.now();
      for (let index = 0; index < count; index += 1) await DeckIO.invoke('get_slide_raw', { index });
      return performance.now() - t0;
    }, SLIDES));
    find.push(await page.evaluate(async (word) => {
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
    }, round % 2 ? 'kestrel' : 'Kestrel'));
  }
  const f = median(find);
  const r = median(floor);
  console.log('find over ' + SLIDES + ' slides: ' + f.toFixed(1) + ' ms; ' + SLIDES + ' get_slide_raw reads: ' + r.toFixed(1) +
    ' ms; ratio ' + (f / r).toFixed(2) + ' (goal at most 1.3)');
} finally {
  await browser.stop();
}
