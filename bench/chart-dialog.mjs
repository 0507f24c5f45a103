// A keystroke in the chart dialog's grid of 1,000 rows, in headless
// Chromium over the browser stand-in deck, beside a floor measured in the
// same run:
// - the dialog: from the key going down in a number cell to the preview
//   frame having loaded the drawing with the new number;
// - the floor: the same records drawn by the chart module into a bare
//   element and that drawing loaded into a bare frame with no permissions,
//   on the same page.
// Goal: at most 1.5 times the floor. Prints every run and the medians;
// never fails.
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { startBrowser } = require('../tests/ui/lib/browser.js');
const { standInRewrite: rewrite } = require('../tests/ui/lib/editor-page.js');

const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
const ms = (t) => t.toFixed(1).padStart(7) + ' ms';
const ROWS = 1000;
const ROUNDS = 11;

function csv() {
  const lines = ['Month,Sales,Costs'];
  for (let i = 0; i < ROWS; i += 1) lines.push('m' + i + ',' + ((i * 37) % 500) + ',' + ((i * 53) % 400));
  return lines.join('\n') + '\n';
}

async function dialogPage(browser) {
  const { page } = await browser.open('/index.html', { rewrite });
  await page.setViewportSize({ width: 1600, height: 1000 });
  await page.waitForFunction(() => document.readyState === 'complete' && typeof Editor === 'object');
  await page.evaluate(async (data) => {
    document.getElementById('editor').classList.remove('hidden');
    await Editor.openEditor(__host.real.seed({ title: 'Bench', slides: [{ title: 'One' }], data: { 'data/big.csv': data } }));
  }, csv());
  await page.evaluate(() => document.getElementById('btn-insert-chart').click());
  await page.waitForFunction(() => document.activeElement && document.activeElement.dataset.row === '0');
  await page.evaluate(() => {
    const source = document.getElementById('chart-source');
    source.value = 'data/big.csv';
    source.dispatchEvent(new Event('change'));
  });
  await page.waitForFunction((n) => document.querySelectorAll('#chart-grid input[data-col="1"]').length === n + 1, ROWS);
  // The bare frame of the floor, beside the dialog on the same page.
  await page.evaluate(() => {
    const frame = document.createElement('iframe');
    frame.id = 'floor-frame';
    frame.setAttribute('sandbox', '');
    frame.style.cssText = 'position: fixed; left: 0; top: 0; width: 600px; height: 180px;';
    document.body.appendChild(frame);
  });
  return page;
}

// The key in a number cell to the preview frame's next load.
async function keystroke(page, round) {
  await page.focus('#chart-grid input[data-row="500"][data-col="1"]');
  await page.evaluate(() => {
    const input = document.activeElement;
    input.setSelectionRange(input.value.length, input.value.length);
    window.__timing = new Promise((done) => {
      const frame = document.getElementById('chart-preview');
      let start = null;
      document.addEventListener('keydown', () => { start = performance.now(); }, { capture: true, once: true });
      frame.addEventListener('load', () => done(performance.now() - start), { once: true });
    });
  });
  await page.keyboard.press(round % 2 ? 'Backspace' : '7');
  return page.evaluate(() => window.__timing);
}

// The same records drawn by the chart module into a bare element, loaded
// into the bare frame.
function floor(page) {
  return page.evaluate(() => new Promise((done) => {
    const frame = document.getElementById('floor-frame');
    const rows = [...document.querySelectorAll('#chart-grid tr')].map((tr) => [...tr.querySelectorAll('input')].map((i) => i.value))
      .filter((r) => r.length);
    const start = performance.now();
    const { records } = Charts.toRecords(rows);
    const host = document.createElement('div');
    host.style.cssText = 'position: fixed; left: -10000px; top: 0; width: 960px; height: 540px;';
    document.body.appendChild(host);
    Charts.render(host, Charts.buildSeries(records, { type: 'column', x: 'Month', y: ['Sales', 'Costs'] }), { type: 'column' });
    const svg = host.innerHTML;
    host.remove();
    frame.addEventListener('load', () => done(performance.now() - start), { once: true });
    frame.srcdoc = '<!DOCTYPE html><html><head><meta charset="utf-8"><style>html,body{margin:0;height:100%}</style></head><body>' + svg + '</body></html>';
  }));
}

const browser = await startBrowser();
try {
  const page = await dialogPage(browser);
  const chosen = await page.evaluate(() => [...document.getElementById('chart-y').selectedOptions].map((o) => o.value));
  const runs = { dialog: [], floor: [] };
  for (let r = 0; r < ROUNDS; r += 1) {
    runs.floor.push(await floor(page));
    runs.dialog.push(await keystroke(page, r));
  }
  console.log('a keystroke in a ' + ROWS + '-row chart grid (values ' + chosen.join(', ') + '), key to the preview holding the new drawing');
  console.log('  floor runs:  ' + runs.floor.map((t) => t.toFixed(1)).join(' '));
  console.log('  dialog runs: ' + runs.dialog.map((t) => t.toFixed(1)).join(' '));
  const f = median(runs.floor);
  const d = median(runs.dialog);
  console.log('  the chart module into a bare element, loaded in a bare frame (floor) ' + ms(f));
  console.log('  the dialog, key to preview                                          ' + ms(d) + '   ' +
    (d / f).toFixed(2) + 'x the floor (goal <= 1.5)');
} finally {
  await browser.stop();
}
