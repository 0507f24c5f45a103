// The editor in headless Chromium over the browser stand-in deck, each
// figure beside a floor measured in the same run:
// - a keystroke in a 2,000-line Body pane, against a bare CodeMirror holding
//   the same text (goal: at most 1.2 times, and under half of a 16.7 ms frame);
// - the preview refresh that follows an edit, against loading the same
//   display copy into a bare sandboxed frame (goal: at most 1.5 times);
// - opening another slide in a 200-slide deck, against the same switch in
//   a 2-slide deck (goal: at most 1.2 times).
// Prints medians; never fails.
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { startBrowser } = require('../tests/ui/lib/browser.js');

// The page over the browser stand-in host, as the editor's browser checks open it.
const { standInRewrite: rewrite } = require('../tests/ui/lib/editor-page.js');

function slide(n, lines) {
  const body = [];
  for (let i = 0; i < lines; i += 1) body.push('  <p data-line="' + i + '">Line ' + i + ' of slide ' + n + ', with some words in it.</p>');
  return '<!DOCTYPE html>\n<html>\n<head>\n<title>Slide ' + n + '</title>\n<style>\np { margin: 0; font-size: 1vmin; }\n</style>\n' +
    '</head>\n<body>\n<div class="slide">\n' + body.join('\n') + '\n</div>\n</body>\n</html>\n';
}

const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
const ms = (t) => t.toFixed(2).padStart(8) + ' ms';

async function open(browser, slides) {
  const { page } = await browser.open('/index.html', { rewrite });
  await page.setViewportSize({ width: 1600, height: 1000 });
  await page.waitForFunction(() => document.readyState === 'complete' && typeof Editor === 'object');
  await page.evaluate(async (record) => {
    // What each frame showed when it last finished loading.
    document.addEventListener('load', (e) => { if (e.target.tagName === 'IFRAME') e.target.__shown = e.target.srcdoc; }, true);
    document.getElementById('editor').classList.remove('hidden');
    await Editor.openEditor(__host.real.seed(record));
    document.getElementById('view-split').click();
  }, { title: 'Bench', slides });
  await settled(page);
  return page;
}

// Every frame on the page has drawn what it was last given, so nothing
// loading in the background takes the main thread from what is measured.
function settled(page) {
  return page.waitForFunction(() => Array.from(document.querySelectorAll('iframe'))
    .filter((f) => f.hasAttribute('srcdoc') && f.id !== 'bench-bare').every((f) => f.__shown === f.srcdoc), null, { timeout: 120000 });
}

// Keystrokes: the same edit, then a layout read, in the editor's pane and
// in a bare CodeMirror of the same size holding the same text.
async function keystrokes(page, rounds) {
  return page.evaluate((n) => {
    const pane = document.querySelector('#pane-body .CodeMirror').CodeMirror;
    const host = document.createElement('div');
    const box = document.querySelector('#pane-body').getBoundingClientRect();
    host.style.cssText = 'position:fixed;left:0;top:0;width:' + box.width + 'px;height:' + box.height + 'px;z-index:-1';
    document.body.appendChild(host);
    const bare = CodeMirror(host, { value: pane.getValue(), mode: 'htmlmixed', lineNumbers: true, lineWrapping: true });
    bare.setSize('100%', '100%');
    for (const cm of [pane, bare]) cm.setCursor(1000, 0);
    const one = (cm) => {
      const start = performance.now();
      cm.replaceRange('x', cm.getCursor(), undefined, '+input');
      cm.getWrapperElement().offsetHeight;
      cm.cursorCoords();
      return performance.now() - start;
    };
    const times = { pane: [], bare: [] };
    for (let i = 0; i < n; i += 1) {
      times.pane.push(one(pane));
      times.bare.push(one(bare));
    }
    host.remove();
    return times;
  }, rounds);
}

// A preview refresh: an edit, then Design asks for the preview at once;
// timed to the canvas frame's load. The floor loads that same copy into a
// bare frame of the same size.
async function refreshes(page, rounds) {
  const times = { editor: [], bare: [] };
  await page.evaluate(() => {
    if (window.__sideLoads !== undefined) return;
    window.__sideLoads = 0;
    document.getElementById('slide-preview').addEventListener('load', () => { window.__sideLoads += 1; });
  });
  for (let i = 0; i < rounds; i += 1) {
    const sideBefore = await page.evaluate(() => window.__sideLoads);
    const t = await page.evaluate(() => new Promise((done) => {
      const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
      cm.replaceRange('y', { line: 5, ch: 0 });
      const frame = document.getElementById('visual-preview');
      const start = performance.now();
      frame.addEventListener('load', () => done(performance.now() - start), { once: true });
      document.getElementById('view-split').click();
    }));
    times.editor.push(t);
    // The small copies are drawn after the canvas; the floor waits for them.
    await page.waitForFunction((n) => window.__sideLoads > n, sideBefore);
    // The bare frame, like the canvas, replaces the copy it showed before.
    const floor = await page.evaluate(() => new Promise((done) => {
      const shown = document.getElementById('visual-preview');
      let bare = document.getElementById('bench-bare');
      if (!bare) {
        const box = shown.getBoundingClientRect();
        bare = document.createElement('iframe');
        bare.id = 'bench-bare';
        bare.setAttribute('sandbox', 'allow-scripts');
        bare.style.cssText = 'position:fixed;left:0;top:0;border:0;width:' + box.width + 'px;height:' + box.height + 'px;z-index:-1';
        document.body.appendChild(bare);
      }
      const copy = shown.srcdoc;
      const start = performance.now();
      bare.addEventListener('load', () => done(performance.now() - start), { once: true });
      bare.srcdoc = copy;
    }));
    times.bare.push(floor);
  }
  return times;
}

// Slide switches: a click on a slide in the list, to the canvas frame's
// load, each from a page at rest (the small copies the last switch redrew
// have drawn). The two decks take turns, so both meet the machine alike.
async function switchOnce(page) {
  await settled(page);
  // Between the first two slides, both in view: the same switch in both decks.
  const from = await page.evaluate(() => Editor.currentSlideIndex);
  return page.evaluate((index) => new Promise((done) => {
    const frame = document.getElementById('visual-preview');
    const start = performance.now();
    frame.addEventListener('load', () => done(performance.now() - start), { once: true });
    document.querySelector('.slide-item[data-index="' + index + '"]').click();
  }), from === 0 ? 1 : 0);
}

async function switches(pages, rounds) {
  const times = pages.map(() => []);
  for (let i = 0; i < rounds; i += 1) {
    for (const [k, page] of pages.entries()) times[k].push(await switchOnce(page));
  }
  return times;
}

const browser = await startBrowser();
try {
  const big = await open(browser, [{ title: 'Long', html: slide(0, 2000) }]);
  // Warm both editors first.
  await keystrokes(big, 20);
  const keys = await keystrokes(big, 200);
  const kPane = median(keys.pane);
  const kBare = median(keys.bare);
  console.log('keystroke, 2,000-line Body pane');
  console.log('  editor' + ms(kPane) + '   bare CodeMirror' + ms(kBare) + '   ratio ' + (kPane / kBare).toFixed(2) +
    '   (goal at most 1.2, and under 8.35 ms)');

  await refreshes(big, 3);
  const pre = await refreshes(big, 15);
  const pEditor = median(pre.editor);
  const pBare = median(pre.bare);
  console.log('preview refresh after an edit, 2,000-line slide');
  console.log('  editor' + ms(pEditor) + '   bare frame' + ms(pBare) + '   ratio ' + (pEditor / pBare).toFixed(2) +
    '   (goal at most 1.5)');
  await big.close();

  const many = [];
  for (let i = 0; i < 200; i += 1) many.push({ title: 'Slide ' + (i + 1), html: slide(i + 1, 12) });
  const large = await open(browser, many);
  const small = await open(browser, many.slice(0, 2));
  await switches([large, small], 4);
  const [tLarge, tSmall] = await switches([large, small], 21);
  const sLarge = median(tLarge);
  const sSmall = median(tSmall);
  console.log('slide switch');
  console.log('  200 slides' + ms(sLarge) + '   2 slides' + ms(sSmall) + '   ratio ' + (sLarge / sSmall).toFixed(2) +
    '   (goal at most 1.2)');
} finally {
  await browser.stop();
}
