// A text control on a slide of 200 text boxes, all selected, in headless
// Chromium, beside a floor measured in the same run:
// - a family chosen in the Font box, from the choice to the canvas holding
//   the 200 again after its reload, with the Arrange boxes, the Selection
//   pane and the outline drawn for that selection;
// - the floor: the same choice, one edit writing the same declaration and
//   the same reload, on a page without those panels to draw (each is
//   skipped when its container is missing).
// Goal: at most 1.5 times the floor. Prints medians; never fails.
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { startBrowser } = require('../tests/ui/lib/browser.js');

const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
const ms = (t) => t.toFixed(3).padStart(9) + ' ms';
const COUNT = 200;

function slide() {
  const boxes = [];
  for (let i = 0; i < COUNT; i += 1) {
    const x = (i % 20) * 4.8 + 2;
    const y = Math.floor(i / 20) * 9 + 4;
    boxes.push('  <p class="o" style="left: ' + x + 'vw; top: ' + y + 'vh;">Box ' + i + '</p>');
  }
  return '<!DOCTYPE html>\n<html>\n<head>\n<style>\nbody { margin: 0; }\n' +
    '.slide { position: relative; width: 100vw; height: 100vh; }\n' +
    '.o { position: absolute; margin: 0; width: 4vw; height: 7vh; background: #dde; font: 1.6vmin sans-serif; }\n</style>\n</head>\n<body>\n' +
    '<div class="slide">\n' + boxes.join('\n') + '\n</div>\n</body>\n</html>\n';
}

// The page over the browser stand-in host, as the editor's browser checks open it.
const { standInRewrite: rewrite } = require('../tests/ui/lib/editor-page.js');

async function editor(browser, panels) {
  const { page } = await browser.open('/index.html', { rewrite });
  await page.setViewportSize({ width: 1600, height: 1000 });
  await page.waitForFunction(() => document.readyState === 'complete' && typeof Editor === 'object');
  await page.evaluate(async ([h, keep]) => {
    if (!keep) {
      for (const id of ['outline-tree', 'selection-pane', 'arr-w', 'arr-h', 'arr-x', 'arr-y', 'arr-rot']) document.getElementById(id).remove();
    }
    window.__reports = [];
    Editor.onCanvasSelect((d) => window.__reports.push({ at: performance.now(), all: d ? 1 + (d.also || []).length : 0 }));
    document.getElementById('editor').classList.remove('hidden');
    await Editor.openEditor(__host.real.seed({ title: 'Bench', slides: [{ title: 'One', html: h }] }));
  }, [slide(), panels]);
  const frame = page.frameLocator('#visual-preview');
  await frame.locator('.o').first().waitFor();
  // A marquee from the slide's empty corner over every box.
  const f = await page.locator('#visual-preview').boundingBox();
  await page.mouse.move(f.x + 3, f.y + 3);
  await page.mouse.down();
  for (let i = 1; i <= 8; i += 1) await page.mouse.move(f.x + 3 + (f.width - 6) * i / 8, f.y + 3 + (f.height - 6) * i / 8);
  await page.mouse.up();
  await page.waitForFunction((n) => window.__reports.some((r) => r.all === n), COUNT);
  if (panels) {
    await page.evaluate(() => document.getElementById('arr-pane').click());
    await page.waitForFunction((n) => document.querySelectorAll('#selection-pane-list .selection-pane-row').length === n + 1, COUNT);
  }
  return page;
}

const FAMILIES = ["Georgia, 'Times New Roman', serif", 'Arial, Helvetica, sans-serif'];

// From the choice to the first report of all 200 after the canvas loaded
// its new copy: the panels are drawn before that report goes out.
async function choose(page, round) {
  return page.evaluate(([family, n]) => new Promise((done) => {
    const f = document.getElementById('visual-preview');
    const start = performance.now();
    let loaded = Infinity;
    f.addEventListener('load', () => { loaded = performance.now(); }, { once: true });
    const from = window.__reports.length;
    const watch = setInterval(() => {
      const r = window.__reports.slice(from).find((x) => x.at > loaded && x.all === n);
      if (!r) return;
      clearInterval(watch);
      done(r.at - start);
    }, 1);
    const box = document.getElementById('font-family');
    box.value = family;
    box.dispatchEvent(new Event('change'));
  }), [FAMILIES[round % FAMILIES.length], COUNT]);
}

const browser = await startBrowser();
try {
  const withPanels = await editor(browser, true);
  const bare = await editor(browser, false);
  const rounds = 9;
  const times = { panels: [], floor: [] };
  for (let r = 0; r < rounds; r += 1) {
    times.floor.push(await choose(bare, r));
    times.panels.push(await choose(withPanels, r));
  }
  const rows = await withPanels.evaluate(() => [document.querySelectorAll('#outline-tree .outline-row').length,
    document.querySelectorAll('#selection-pane-list .selection-pane-row').length]);
  const floor = median(times.floor);
  const full = median(times.panels);
  console.log('a family on ' + COUNT + ' selected text boxes, choice to the canvas holding them again (median of ' + rounds + ')');
  console.log('  one edit and the reload, no panels (floor) ' + ms(floor));
  console.log('  with Arrange boxes, Selection pane (' + rows[1] + ' rows) and outline (' + rows[0] + ' rows) ' + ms(full) + '   ' +
    (full / floor).toFixed(2) + 'x the floor (goal <= 1.5)');
} finally {
  await browser.stop();
}
