// Fitting the ribbon as the window narrows from 1280 to 720 pixels and
// widens back, in headless Chromium on the real page with the editor shown.
// Each step's RibbonFit.layout() (all fifteen panels) stands beside the
// floor: the same step with fitting off, one forced layout that reads
// every panel's scroll width. Goal: within 8 times the floor. Also shown:
// the first fitting after the editor shows, which measures every panel,
// and a fitting after one panel's content changed, which measures it
// again. Prints figures; never fails.
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { startBrowser } = require('../tests/ui/lib/browser.js');

const STEP = 16;
const ROUNDS = 5;

const browser = await startBrowser();
try {
  const { page } = await browser.open('/index.html');
  await page.setViewportSize({ width: 1280, height: 720 });
  await page.waitForFunction(() => document.readyState === 'complete' && window.RibbonFit);
  const result = await page.evaluate(([step, rounds]) => {
    const editor = document.getElementById('editor');
    editor.classList.remove('hidden');
    const panels = Array.from(document.querySelectorAll('.ribbon-panel'));
    const widths = [];
    for (let w = 1280; w >= 720; w -= step) widths.push(w);
    for (let w = 720 + step; w <= 1280; w += step) widths.push(w);
    const setWidth = (w) => { editor.style.right = (1280 - w) + 'px'; };

    const floorTimes = [];
    const fitTimes = [];
    // Shown afresh: the fitting of a shell that was out of the display
    // measures every panel.
    editor.classList.add('hidden');
    RibbonFit.layout();
    editor.classList.remove('hidden');
    let t0 = performance.now();
    for (const p of panels) void p.scrollWidth;
    const shown = performance.now() - t0;
    t0 = performance.now();
    RibbonFit.layout();
    const first = performance.now() - t0;
    const changed = [];
    for (let r = 0; r < rounds; r++) {
      for (const w of widths) {
        setWidth(w);
        const t0 = performance.now();
        let sum = 0;
        for (const p of panels) sum += p.scrollWidth;
        floorTimes.push([w, performance.now() - t0, sum]);
      }
      for (const w of widths) {
        setWidth(w);
        const t0 = performance.now();
        RibbonFit.layout();
        fitTimes.push([w, performance.now() - t0]);
      }
      // A word changed in Home, then the same width fitted again.
      const word = document.querySelector('#btn-paste .tile-label');
      word.textContent = r % 2 ? 'Paste' : 'Paste ';
      t0 = performance.now();
      RibbonFit.layout();
      changed.push(performance.now() - t0);
    }
    const shed = document.querySelectorAll('.more-shed > *').length;
    return { floorTimes, fitTimes, steps: widths.length, shed, first, shown, changed };
  }, [STEP, ROUNDS]);

  const median = (xs) => {
    const s = xs.slice().sort((a, b) => a - b);
    return s[s.length >> 1];
  };
  const fit = result.fitTimes.map(([, t]) => t);
  const floor = result.floorTimes.map(([, t]) => t);
  const worst = result.fitTimes.reduce((a, b) => (b[1] > a[1] ? b : a));
  const fitMedian = median(fit);
  const floorMedian = median(floor);
  console.log('ribbon-fit: ' + result.steps + ' steps of ' + STEP + ' px, 1280 to 720 and back, ' + ROUNDS + ' rounds, 15 panels');
  console.log('  RibbonFit.layout() median ' + fitMedian.toFixed(3) + ' ms   worst ' + worst[1].toFixed(3) + ' ms (at ' + worst[0] + ' px)');
  console.log('  floor (one forced layout, every panel\'s scroll width) median ' + floorMedian.toFixed(3) + ' ms   worst ' +
    Math.max(...floor).toFixed(3) + ' ms');
  console.log('  ratio of medians ' + (fitMedian / floorMedian).toFixed(2) + ' (goal 8)');
  console.log('  first fitting once shown (every panel measured) ' + result.first.toFixed(3) + ' ms, beside the shown shell\'s first layout ' +
    result.shown.toFixed(3) + ' ms; after a word changed in Home, median ' +
    median(result.changed).toFixed(3) + ' ms');
} finally {
  await browser.stop();
}
