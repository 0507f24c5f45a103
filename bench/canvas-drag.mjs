// Dragging on the canvas in headless Chromium, each figure beside a floor
// measured in the same run:
// - script time per pointer move while dragging on a slide of 200 objects,
//   one of them and all 200, against one 16.7 ms frame (goal: at most 0.25
//   of it) and against the same drag on a slide of one object (goal: at
//   most 1.5 times);
// - the release's write into the Body pane and the reload of the canvas,
//   against loading the same display copy into a bare sandboxed frame
//   (goal: at most 1.5 times).
// Prints medians; never fails.
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { startBrowser } = require('../tests/ui/lib/browser.js');

const FRAME = 1000 / 60;
const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
const ms = (t) => t.toFixed(3).padStart(9) + ' ms';

function slide(count) {
  const boxes = [];
  for (let i = 0; i < count; i += 1) {
    const x = (i % 20) * 4.8 + 1;
    const y = Math.floor(i / 20) * 9 + 2;
    boxes.push('  <div class="o" style="left: ' + x + 'vw; top: ' + y + 'vh;">' + i + '</div>');
  }
  return '<!DOCTYPE html>\n<html>\n<head>\n<style>\nbody { margin: 0; }\n' +
    '.slide { position: relative; width: 100vw; height: 100vh; }\n' +
    '.o { position: absolute; width: 4vw; height: 7vh; background: #dde; font: 2vmin sans-serif; }\n</style>\n</head>\n<body>\n' +
    '<div class="slide">\n' + boxes.join('\n') + '\n</div>\n</body>\n</html>\n';
}

// Script time of the renderers: the window's and the sandboxed frame's,
// which runs in a process of its own.
async function scriptTime(sessions) {
  let total = 0;
  for (const cdp of sessions) {
    const { metrics } = await cdp.send('Performance.getMetrics');
    total += metrics.find((m) => m.name === 'ScriptDuration').value * 1000;
  }
  return total;
}

// One drag in the bridge's frame: per pointer move, the script time spent.
async function dragCost(page, cdp, html, all, moves) {
  await page.evaluate((h) => __bridge.load(h), html);
  await page.waitForFunction(() => __bridge.state.messages.some((m) => m.type === 'ready'));
  const inner = await page.context().newCDPSession(page.frames().find((f) => f !== page.mainFrame()));
  await inner.send('Performance.enable');
  const sessions = [cdp, inner];
  const count = await page.frameLocator('#preview').locator('.o').count();
  const from = await page.frameLocator('#preview').locator('.o').first().boundingBox();
  if (all) {
    await page.evaluate((n) => __bridge.post({ type: 'select-paths', paths: Array.from({ length: n }, (_, i) => [0, i]) }), count);
  } else {
    await page.evaluate(() => __bridge.post({ type: 'select-path', path: [0, 0] }));
  }
  await page.waitForFunction(() => __bridge.state.messages.some((m) => m.type === 'select'));
  const x = from.x + 5;
  const y = from.y + 5;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + 10, y + 2);
  const before = await scriptTime(sessions);
  for (let i = 0; i < moves; i += 1) await page.mouse.move(x + 10 + (i % 40), y + 2 + (i % 7));
  const spent = (await scriptTime(sessions)) - before;
  await page.mouse.up();
  await page.waitForFunction(() => __bridge.state.messages.some((m) => m.type === 'moved'));
  await inner.detach();
  return spent / moves;
}

// The page over the browser stand-in host, as the editor's browser checks open it.
const { standInRewrite: rewrite } = require('../tests/ui/lib/editor-page.js');

// The release in the editor: from the button coming up to the canvas frame
// loaded again with the move written; then the same copy into a bare frame.
async function releaseCost(browser, rounds) {
  const { page } = await browser.open('/index.html', { rewrite });
  await page.setViewportSize({ width: 1600, height: 1000 });
  await page.waitForFunction(() => document.readyState === 'complete' && typeof Editor === 'object');
  await page.evaluate(async (h) => {
    window.__shown = new WeakMap();
    document.addEventListener('load', (e) => { if (e.target.tagName === 'IFRAME') window.__shown.set(e.target, e.target.srcdoc); }, true);
    document.getElementById('editor').classList.remove('hidden');
    await Editor.openEditor(__host.real.seed({ title: 'Bench', slides: [{ title: 'One', html: h }] }));
  }, slide(200));
  const frame = page.frameLocator('#visual-preview');
  await frame.locator('.o').first().waitFor();
  const times = { editor: [], bare: [] };
  for (let r = 0; r < rounds; r += 1) {
    const b = await frame.locator('.o').nth(r % 20).boundingBox();
    await page.mouse.click(b.x + 5, b.y + 5);
    await page.waitForFunction(() => Editor.canvasSelection !== null);
    await page.mouse.move(b.x + 5, b.y + 5);
    await page.mouse.down();
    for (let i = 1; i <= 6; i += 1) await page.mouse.move(b.x + 5 + i * 3, b.y + 5);
    await page.evaluate(() => {
      const f = document.getElementById('visual-preview');
      window.__reloaded = new Promise((done) => {
        const start = performance.now();
        let set = 0;
        const watch = new MutationObserver(() => { set = performance.now() - start; watch.disconnect(); });
        watch.observe(f, { attributes: true, attributeFilter: ['srcdoc'] });
        f.addEventListener('load', () => { window.__set = set; done(performance.now() - start); }, { once: true });
      });
    });
    await page.mouse.up();
    times.editor.push(await page.evaluate(() => window.__reloaded));
    times.set = (times.set || []).concat([await page.evaluate(() => window.__set)]);
    // The small copies follow the canvas; the floor is measured once they stand.
    await page.waitForFunction(() => Array.from(document.querySelectorAll('iframe[srcdoc]'))
      .filter((f) => f.id !== 'bench-bare').every((f) => window.__shown.get(f) === f.srcdoc));
    times.bare.push(await page.evaluate(() => new Promise((done) => {
      const copy = document.getElementById('visual-preview').srcdoc;
      const box = document.getElementById('visual-preview').getBoundingClientRect();
      let bare = document.getElementById('bench-bare');
      if (!bare) {
        bare = document.createElement('iframe');
        bare.id = 'bench-bare';
        bare.setAttribute('sandbox', 'allow-scripts');
        bare.style.cssText = 'position:fixed;left:0;top:0;border:0;width:' + box.width + 'px;height:' + box.height + 'px;z-index:-1';
        document.body.appendChild(bare);
      }
      const start = performance.now();
      bare.addEventListener('load', () => done(performance.now() - start), { once: true });
      bare.srcdoc = copy;
    })));
    await page.waitForFunction(() => Editor.canvasSelection !== null);
  }
  await page.close();
  return { editor: median(times.editor), bare: median(times.bare), set: median(times.set) };
}

const browser = await startBrowser();
try {
  const { page } = await browser.open('/fixtures/bridge.html');
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const moves = 200;
  const rounds = 5;
  const runs = { small: [], one: [], all: [] };
  for (let r = 0; r < rounds; r += 1) {
    runs.small.push(await dragCost(page, cdp, slide(1), false, moves));
    runs.one.push(await dragCost(page, cdp, slide(200), false, moves));
    runs.all.push(await dragCost(page, cdp, slide(200), true, moves));
  }
  const small = median(runs.small);
  console.log('script time per pointer move while dragging (median of ' + rounds + ' drags of ' + moves + ' moves)');
  console.log('  one-object slide (floor)   ' + ms(small));
  for (const [label, key] of [['200 objects, one dragged  ', 'one'], ['200 objects, all dragged  ', 'all']]) {
    const t = median(runs[key]);
    console.log('  ' + label + ms(t) + '   ' + (t / FRAME).toFixed(3) + ' of a frame (goal <= 0.25)   ' +
      (t / small).toFixed(2) + 'x the floor (goal <= 1.5)');
  }
  const release = await releaseCost(browser, 7);
  console.log('release: write and reload (median of 7)');
  console.log('  bare frame, same copy (floor) ' + ms(release.bare));
  console.log('  editor                        ' + ms(release.editor) + '   ' + (release.editor / release.bare).toFixed(2) +
    'x the floor (goal <= 1.5)');
  console.log('    of which until the copy is handed to the frame ' + ms(release.set));
} finally {
  await browser.stop();
}
