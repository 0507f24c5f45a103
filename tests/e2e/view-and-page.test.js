'use strict';
// The deck's furniture, its page size, the slide sorter and the View tab in
// the program, on a three-slide package named on the command line, used with
// the mouse and keys: every deck-wide change is checked in the package's
// slide files themselves (`unzip -p`), the zoom by what the page shows, a
// touchpad pinch through the window layer's test hook, and the remembered
// switches across a restart.

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const JSZip = require('jszip');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');

let display;
let app;
let home;
let id;
let deck;
const FILES = ['a.html', 'b.html', 'c.html'];

const SIZE = '/* === OVRADECK SIZE === */\nhtml { background: #eee; }\n/* === END SIZE === */\n';
const slide = (body, script) => '<!DOCTYPE html>\n<html>\n<head>\n<title>S</title>\n<style>\n' + SIZE +
  'body { margin: 0; font: 5vmin sans-serif; }\n.slide { position: relative; width: 100vw; height: 100vh; padding: 4vmin; box-sizing: border-box; }\n' +
  '</style>\n</head>\n<body>\n<div class="slide">\n' + body + '\n</div>\n' + (script ? '<script>' + script + '</script>\n' : '') + '</body>\n</html>\n';

async function writeDeck(file) {
  const zip = new JSZip();
  zip.file('mimetype', 'application/vnd.ovraoffice.deck', { compression: 'STORE' });
  zip.file('manifest.json', JSON.stringify({
    title: 'Quarter',
    slides: [
      { file: 'a.html', title: 'Opening', id: 'slidea01' },
      { file: 'b.html', title: 'Numbers', id: 'slideb02', section: 'Results' },
      { file: 'c.html', title: 'Close', id: 'slidec03' },
    ],
  }));
  zip.file('a.html', slide('<h1>Opening</h1>\n<p class="lead">First words</p>'));
  zip.file('b.html', slide('<h1>Numbers</h1>', 'console.log("counted"); throw new Error("the numbers ran out");'));
  zip.file('c.html', slide('<h1>Close</h1>'));
  fs.writeFileSync(file, await zip.generateAsync({ type: 'nodebuffer', compression: 'DEFLATE' }));
}

const unzipP = (name) => execFileSync('unzip', ['-p', deck, name]).toString('utf8');
const stored = () => FILES.map(unzipP);
const manifest = () => JSON.parse(unzipP('manifest.json'));
const fileOf = (title) => manifest().slides.find((s) => s.title === title).file;

const page = (fn, ...args) => app.run(fn, ...args).then((r) => {
  if (r.error) throw new Error(r.error);
  return r.value;
});
const said = () => page(() => window.__said.slice());

async function startProgram() {
  app = await startApp({ display, home, binary: PROGRAM, args: ['deck.ovdk'], cwd: fs.realpathSync(home.work) });
  id = await app.windowId('Deck — Quarter');
  await waitFor('the deck in the editor', async () => (await page(() => document.getElementById('status-slide').textContent)) === 'Slide 1 / 3',
    { timeout: 30000 });
  await app.keepNotices({ kind: false });
}

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay({ windowManager: true });
  home = makeHome('ovra-e2e-view-');
  deck = path.join(fs.realpathSync(home.work), 'deck.ovdk');
  await writeDeck(deck);
  await startProgram();
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

const skipped = (t) => {
  if (app) return false;
  t.skip('the program has no window in this build');
  return true;
};

async function saidOnce(words) {
  await waitFor('"' + words + '"', async () => (await said()).includes(words), { timeout: 20000 });
  await page(() => { window.__said.length = 0; return null; });
}

async function pointAt(selector) {
  return page((s) => {
    const node = document.querySelector(s);
    const box = (node.closest('label') || node).getBoundingClientRect();
    return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2), w: box.width };
  }, selector);
}

const clickOn = (selector) => app.clickOn(selector, id);

async function tab(name) {
  await clickOn('.ribbon-tab[data-tab="' + name + '"]');
  await waitFor('the ' + name + ' tab', () => page((n) => document.querySelector('.ribbon-panel[data-tab="' + n + '"]').classList.contains('active'), name));
}

// The engine sends keys and pointer events to the page in two queues, so a
// click after typing can be taken before the last keys: the field has to
// hold the words before anything else is done.
async function typeInto(selector, text) {
  await clickOn(selector);
  await app.xdotool('key', 'ctrl+a');
  await app.xdotool('type', '--delay', '20', text);
  await waitFor('"' + text + '" in ' + selector, () => page((s, v) => document.querySelector(s).value === v, selector, text));
}

// A click on a slide of the list; one that lands while the list is being
// drawn again is made once more.
async function openSlide(n) {
  const shown = async () => (await page(() => document.getElementById('status-slide').textContent)) === 'Slide ' + n + ' / 3';
  for (let attempt = 0; attempt < 3 && !(await shown()); attempt += 1) {
    await clickOn('.slide-item[data-index="' + (n - 1) + '"]');
    await waitFor('slide ' + n, shown, { timeout: 5000 }).catch(() => null);
  }
  assert.equal(await shown(), true, 'slide ' + n + ' open');
}

const checked = (selector) => page((s) => document.querySelector(s).checked, selector);

describe('the deck-wide furniture, the page size, the sorter and the View tab', () => {
  it('puts the footer and numbers into every slide file as text, leaves out the bare ones and takes them all away again', async (t) => {
    if (skipped(t)) return;
    const original = stored();
    await tab('insert');
    await clickOn('#btn-header-footer');
    await waitFor('the dialog', () => page(() => !document.getElementById('fields-modal').classList.contains('hidden')));
    await app.windowShot('header-footer-dialog', id);
    await typeInto('#fields-footer', 'Q3 <b>&</b>');
    await clickOn('#fields-number');
    await clickOn('#fields-apply');
    await saidOnce('Applied to every slide');
    const [a, b, c] = stored();
    for (const [text, n] of [[a, 1], [b, 2], [c, 3]]) {
      assert.ok(text.includes('<span data-od-field="footer-text">Q3 &lt;b&gt;&amp;&lt;/b&gt;</span>'), text);
      assert.ok(text.includes('<span data-od-field="slide-number">' + n + ' / 3</span>'), text);
      assert.ok(!text.includes('<b>&</b>'));
    }

    // The first slide bare, and slide 3 by its own switch.
    await openSlide(3);
    await clickOn('#btn-header-footer');
    await waitFor('the dialog on slide 3', () => page(() => document.getElementById('fields-hide-here-label').textContent === 'Hide the fields on slide 3'));
    await clickOn('#fields-skip-first');
    await clickOn('#fields-hide-here');
    await clickOn('#fields-apply');
    await saidOnce('Applied to every slide');
    const [a2, b2, c2] = stored();
    assert.ok(!a2.includes('data-od-field'), a2);
    assert.ok(b2.includes('>2 / 3</span>'), b2);
    assert.ok(!c2.includes('data-od-field'), c2);
    assert.equal(manifest().slides[2].hide_fields, true);

    // Everything off: every file as it was.
    await clickOn('#btn-header-footer');
    await waitFor('the dialog', () => page(() => !document.getElementById('fields-modal').classList.contains('hidden')));
    await typeInto('#fields-footer', ' ');
    for (const box of ['#fields-number', '#fields-skip-first', '#fields-hide-here']) if (await checked(box)) await clickOn(box);
    await clickOn('#fields-apply');
    await saidOnce('Applied to every slide');
    assert.deepEqual(stored(), original);
    assert.equal((await page(() => document.getElementById('status-slide').textContent)), 'Slide 3 / 3');
  });

  it('fixes the page at A4 tall in the manifest and every file, shapes the frame and the pictures, and goes back to responsive', async (t) => {
    if (skipped(t)) return;
    await tab('design');
    await clickOn('#size-fixed');
    await saidOnce('Fixed at 1920 × 1080');
    await page(() => {
      const s = document.getElementById('size-preset');
      s.value = 'a4-portrait';
      s.dispatchEvent(new Event('change'));
      return null;
    });
    await saidOnce('Fixed at 794 × 1122');
    assert.deepEqual(manifest().slide_size, { mode: 'fixed', width: 794, height: 1122, preset: 'a4-portrait', css: '' });
    for (const text of stored()) assert.ok(!text.includes('OVRADECK SIZE'), text);
    const shape = await page(() => {
      const f = document.getElementById('canvas-frame');
      const th = document.querySelector('.slide-item-thumbnail');
      return [f.clientWidth / f.clientHeight, th.clientWidth / th.clientHeight];
    });
    for (const ratio of shape) assert.ok(Math.abs(ratio - 794 / 1122) < 0.02, String(shape));
    await app.windowShot('design-fixed-a4', id);
    await clickOn('#size-fixed');
    await saidOnce('Responsive: slides fill the screen');
    assert.equal(manifest().slide_size.mode, 'responsive');
    // Drawn at its page's shape still, as the exports draw it.
    const responsive = await page(() => {
      const f = document.getElementById('canvas-frame');
      return [document.getElementById('canvas-stack').classList.contains('letterboxed'), f.clientWidth / f.clientHeight];
    });
    assert.equal(responsive[0], true);
    assert.ok(Math.abs(responsive[1] - 794 / 1122) < 0.02, String(responsive));
  });

  it('reorders the package when slide 3 is dragged onto slide 1 in the sorter, the editor staying on its slide', async (t) => {
    if (skipped(t)) return;
    await openSlide(2);
    await tab('view');
    await clickOn('#view-sorter');
    await waitFor('the sorter', () => page(() => document.querySelectorAll('#slide-sorter .sorter-item').length === 3));
    assert.deepEqual(await page(() => Array.from(document.querySelectorAll('#slide-sorter .sorter-section')).map((s) => s.textContent)), ['Results2 slides']);
    await app.windowShot('sorter-sections', id);
    await clickOn('#theme-dark');
    await waitFor('dark', () => page(() => document.documentElement.getAttribute('data-theme') === 'dark'));
    await app.windowShot('sorter-sections-dark', id);
    await clickOn('#theme-light');
    await waitFor('light', () => page(() => document.documentElement.getAttribute('data-theme') === 'light'));
    // The engine's drag and drop does not follow a pointer driven from
    // outside under Xvfb, so the drag is the page's own events: the item's
    // dragstart fills the transfer, which slide 1's dragover and drop read.
    const took = await page(() => {
      const item = (n) => document.querySelector('#slide-sorter .sorter-item[data-index="' + n + '"]');
      const data = new DataTransfer();
      item(2).dispatchEvent(new DragEvent('dragstart', { dataTransfer: data, bubbles: true, cancelable: true }));
      item(0).dispatchEvent(new DragEvent('dragover', { dataTransfer: data, bubbles: true, cancelable: true }));
      const over = item(0).classList.contains('drag-over');
      item(0).dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
      return over && !item(0).classList.contains('drag-over');
    });
    assert.equal(took, true, 'slide 1 showed it takes the drop');
    await saidOnce('Slides reordered');
    assert.deepEqual(manifest().slides.map((s) => s.title), ['Close', 'Opening', 'Numbers']);
    await waitFor('the sorter redrawn', () => page(() => Array.from(document.querySelectorAll('#slide-sorter .sorter-title')).map((s) => s.textContent).join() ===
      'Close,Opening,Numbers'));
    // The editor is still on Numbers, now third.
    assert.equal(await page(() => document.getElementById('status-slide').textContent), 'Slide 3 / 3');
    assert.equal(await page(() => document.getElementById('slide-title').value), 'Numbers');
    await clickOn('#view-design');
  });

  it('zooms the canvas, never the page, by steps, the select, Fit Width, Ctrl and the wheel, and a pinch', async (t) => {
    if (skipped(t)) return;
    const zoom = () => page(() => ({ pct: document.getElementById('view-zoom').value, frame: document.getElementById('canvas-frame').clientWidth,
      page: window.visualViewport ? window.visualViewport.scale : 1, width: document.documentElement.clientWidth }));
    await tab('view');
    const start = await zoom();
    await clickOn('#zoom-in');
    const up = await zoom();
    assert.ok(Number(up.pct) > Number(start.pct), JSON.stringify([start, up]));
    await page(() => {
      const s = document.getElementById('view-zoom');
      s.value = '50';
      s.dispatchEvent(new Event('change'));
      return null;
    });
    assert.equal((await zoom()).pct, '50');
    await clickOn('#zoom-fit-width');
    assert.equal(await page(() => document.getElementById('zoom-fit-width').getAttribute('aria-pressed')), 'true');

    // Ctrl with the wheel over the slide.
    const before = await zoom();
    const over = await pointAt('#visual-preview');
    await app.xdotool('mousemove', '--window', String(id), '--sync', String(over.x), String(over.y));
    await app.xdotool('keydown', 'ctrl');
    await app.xdotool('click', '4');
    await app.xdotool('keyup', 'ctrl');
    await waitFor('a zoom in', async () => Number((await zoom()).pct) > Number(before.pct));
    const wheeled = await zoom();
    assert.equal(wheeled.page, 1);
    assert.equal(wheeled.width, before.width);

    // A pinch fed to the window as a touchpad sends it.
    const at = await pointAt('#canvas-scroll');
    const pinched = await app.invoke('plugin:automation|pinch', { x: at.x, y: at.y, scales: [1.05, 1.1, 1.2] });
    assert.deepEqual(pinched, { value: null });
    await waitFor('the pinch', async () => Math.abs(Number((await zoom()).pct) - Math.round(Number(wheeled.pct) * 1.2)) <= 1, { timeout: 5000 })
      .catch(async (err) => { throw new Error(err.message + ': ' + JSON.stringify([wheeled, await zoom(), app.output.slice(-1500)])); });
    const after = await zoom();
    assert.equal(after.page, 1);
    assert.equal(after.width, before.width);
    await clickOn('#zoom-fit-slide');
  });

  it('draws rulers, redrawn dark, the grid, guides and safe area, a tablet, and Preview selects nothing', async (t) => {
    if (skipped(t)) return;
    await clickOn('#guide-ruler');
    await clickOn('#guide-grid');
    await waitFor('rulers', () => page(() => document.getElementById('canvas-stack').classList.contains('with-ruler')));
    const ink = () => page(() => {
      const c = document.getElementById('ruler-h');
      const d = c.getContext('2d').getImageData(1, 1, 1, 1).data;
      return [d[0], d[1], d[2]];
    });
    const light = await ink();
    await app.windowShot('view-rulers-grid', id);
    await clickOn('#theme-dark');
    await waitFor('dark', () => page(() => document.documentElement.getAttribute('data-theme') === 'dark'));
    const dark = await ink();
    assert.ok(light[0] > 200 && dark[0] < 100, JSON.stringify([light, dark]));
    await app.windowShot('view-rulers-dark', id);
    await clickOn('#theme-light');
    await clickOn('#guide-guides');
    await clickOn('#guide-safe');
    assert.deepEqual(await page(() => ['show-grid', 'show-guides', 'show-safe'].map((c) => document.getElementById('canvas-stack').classList.contains(c))),
      [true, true, true]);
    await clickOn('#device-tablet');
    await waitFor('a tablet', () => page(() => document.getElementById('canvas-screen').classList.contains('device')));
    await app.windowShot('view-tablet', id);
    await clickOn('#device-desktop');
    await clickOn('#guide-guides');
    await clickOn('#guide-safe');
    await clickOn('#guide-grid');

    // The console under the slide shows the error of slide 3's script.
    await clickOn('#panel-console');
    // The engine withholds a sandboxed frame's error message; the line says so.
    await waitFor('the error', () => page(() => document.querySelectorAll('#console-log .console-line.error').length > 0 &&
      document.getElementById('console-count').textContent === '1 error'));
    assert.equal(await page(() => document.querySelector('#console-log .console-line.log').textContent), 'counted');
    await app.windowShot('console-error', id);
    await clickOn('#panel-console');

    await clickOn('#view-preview');
    const title = await pointAt('#visual-preview');
    await app.xdotool('mousemove', '--window', String(id), '--sync', String(title.x), String(title.y));
    await app.xdotool('click', '1');
    await app.xdotool('click', '1');
    assert.equal(await page(() => Editor.canvasSelection), null);
    await clickOn('#view-design');
  });

  it('keeps Ruler on across a restart as JSON text in the settings', async (t) => {
    if (skipped(t)) return;
    assert.equal(await checked('#guide-ruler'), true);
    const settings = JSON.parse(fs.readFileSync(path.join(home.config, 'com.ovraoffice.deck', 'settings.json'), 'utf8'));
    assert.equal(typeof settings.viewPrefs, 'string');
    assert.equal(JSON.parse(settings.viewPrefs).ruler, true);
    await app.stop();
    app = null;
    await startProgram();
    await waitFor('the ruler remembered', () => page(() => document.getElementById('guide-ruler').checked &&
      document.getElementById('canvas-stack').classList.contains('with-ruler')));
  });
});
