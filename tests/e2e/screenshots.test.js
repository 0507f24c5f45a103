'use strict';
// Screenshots through the real program under openbox: another process's
// windows listed and taken, the program's own left out, the main window
// brought back after a screen capture, the picture kept in a deck, and the
// picker's two views over real thumbnails.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { after, before, it } = require('node:test');
const { PROGRAM, programHasWindow, run, startApp, startDisplay, waitFor } = require('./lib/app');

const BUILD = process.env.OVRA_BUILD_DIR || path.resolve(__dirname, '../../build');
const TEST_WINDOWS = path.join(BUILD, 'host/screenshot/ovra-test-windows');

let display;
let app;
let mainId;
let helper;
let ids;

// The helper's windows: only Probe and Just so can be taken.
const SPECS = ['Probe:200x100:250,20,20', 'Tiny:79x100:20,250,20', '   :200x100:20,20,250',
  'Just so:80x60:200,200,20', 'Hidden:150x90:20,200,200:unmapped'];

function startHelper(env) {
  const child = spawn(TEST_WINDOWS, SPECS, { env, stdio: ['pipe', 'pipe', 'inherit'] });
  let out = '';
  const lines = [];
  child.stdout.on('data', (d) => {
    out += d;
    let at;
    while ((at = out.indexOf('\n')) >= 0) {
      lines.push(out.slice(0, at));
      out = out.slice(at + 1);
    }
  });
  return {
    child,
    async line() {
      return waitFor('a line from the test windows', async () => lines.shift());
    },
    async ask(text) {
      child.stdin.write(text + '\n');
      return this.line();
    },
  };
}

async function rootProperty(name) {
  const r = await run('xprop', ['-root', name], { ...process.env, DISPLAY: app.display });
  return r.stdout;
}

async function windowState(id) {
  const r = await run('xprop', ['-id', String(id), '_NET_WM_STATE'], { ...process.env, DISPLAY: app.display });
  return r.stdout;
}

// Width, height and the middle pixel of a PNG data URL, read by the page.
function pictureOf(url) {
  return app.run((u) => new Promise((resolve) => {
    const img = new Image();
    img.onload = () => {
      const c = document.createElement('canvas');
      c.width = img.naturalWidth;
      c.height = img.naturalHeight;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      const p = g.getImageData(c.width >> 1, c.height >> 1, 1, 1).data;
      resolve([img.naturalWidth, img.naturalHeight, p[0], p[1], p[2]]);
    };
    img.onerror = () => resolve(null);
    img.src = u;
  }), url);
}

before(async () => {
  display = await startDisplay({ windowManager: true });
  if (!display.wm || !(await programHasWindow())) return;
  app = await startApp({ display, binary: PROGRAM });
  mainId = await app.windowId();
  if (!fs.existsSync(TEST_WINDOWS)) throw new Error(TEST_WINDOWS + ' is not built');
  helper = startHelper({ ...process.env, DISPLAY: app.display });
  const ready = (await helper.line()).split(' ');
  assert.equal(ready[0], 'ready');
  ids = ready.slice(1).map(Number);
});

after(async () => {
  if (helper) helper.child.kill('SIGTERM');
  if (app) await app.stop();
  if (display) await display.stop();
});

const skipped = (t) => {
  if (app) return false;
  t.skip(display.wm ? 'this build has no window layer' : 'no window manager is installed');
  return true;
};

it('lists the screen, then only the other program\'s windows a person can take, and takes one', async (t) => {
  if (skipped(t)) return;
  const [probe, , , just] = ids;
  const listing = await waitFor('both windows listed', async () => {
    const r = await app.invoke('screenshot_sources');
    const titles = r.value && r.value.sources.filter((s) => s.kind === 'window').map((s) => s.title);
    return titles && titles.length === 2 ? r.value : null;
  });
  assert.equal(listing.mode, 'list');
  assert.deepEqual(listing.sources.map((s) => [s.kind, s.kind === 'window' ? s.title : '']),
    [['screen', ''], ['window', 'Probe'], ['window', 'Just so']]);
  const [screen, probeSource, justSource] = listing.sources;
  assert.deepEqual([screen.width, screen.height, screen.app], [1920, 1080, '']);
  assert.deepEqual(await pictureOf(screen.thumb).then((r) => r.value.slice(0, 2)), [320, 180]);
  assert.deepEqual([probeSource.id, probeSource.app, probeSource.width, probeSource.height], [probe, 'OvraTestWindows', 200, 100]);
  assert.deepEqual([justSource.id, justSource.width, justSource.height], [just, 80, 60]);

  const taken = await app.invoke('screenshot_take', { kind: 'window', id: probe });
  assert.match(taken.value, /^data:image\/png;base64,/);
  assert.deepEqual((await pictureOf(taken.value)).value, [200, 100, 250, 20, 20]);

  // Kept in a deck, stamped, listed.
  assert.ok((await app.deckio('create_scratch_presentation', { title: 'Shots' })).value);
  const saved = await app.deckio('save_screenshot', { dataUrl: taken.value });
  assert.match(saved.value, /^\.\/images\/screenshot-\d{8}-\d{6}\.png$/);
  const listed = await app.deckio('list_assets', { kind: 'images' });
  assert.deepEqual(listed.value, [saved.value.slice(2)]);

  assert.equal((await helper.ask('close ' + probe)), 'done');
  const closed = await app.invoke('screenshot_take', { kind: 'window', id: probe });
  assert.deepEqual(closed, { error: 'That window has closed' });
});

it('a screen that is gone still brings the main window back, focused', async (t) => {
  if (skipped(t)) return;
  const gone = await app.invoke('screenshot_take', { kind: 'screen', id: 999 });
  assert.deepEqual(gone, { error: 'That screen is no longer there' });
  await waitFor('the main window shown and focused', async () => {
    const active = /window id # (0x[0-9a-f]+)/.exec(await rootProperty('_NET_ACTIVE_WINDOW'));
    return active && Number(active[1]) === Number(mainId) && !/HIDDEN/.test(await windowState(mainId));
  });

  // A screen that is there: the picture is the whole screen, without the
  // program's window in it.
  const listing = (await app.invoke('screenshot_sources')).value;
  const shot = await app.invoke('screenshot_take', { kind: 'screen', id: listing.sources[0].id });
  assert.deepEqual((await pictureOf(shot.value)).value.slice(0, 2), [1920, 1080]);
  assert.ok(!/HIDDEN/.test(await windowState(mainId)));
});

it('Insert > Screenshot puts a window, then a dragged part of the screen, on the slide and in the deck', async (t) => {
  if (skipped(t)) return;
  const body = () => app.run(() => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue()).then((r) => r.value);
  assert.deepEqual(await app.run(() => typeof window.DeckScreenshot.open), { value: 'function' });
  await app.run(() => createBlankPresentation());
  await waitFor('a slide in the editor', async () => (await app.run(() => document.getElementById('status-slide').textContent)).value === 'Slide 1 / 1');
  await app.run(() => document.querySelector('.ribbon-tab[data-tab="insert"]').click());
  await app.windowShot('insert-tab', mainId);
  await app.run(() => document.getElementById('btn-insert-screenshot').click());
  await waitFor('the picker', async () => (await app.run(() => document.querySelectorAll('#screenshot-modal .screenshot-card').length)).value === 2);
  const cards = await app.run(() => [...document.querySelectorAll('#screenshot-modal .screenshot-card-title')].map((e) => e.textContent));
  assert.equal(cards.value[0], 'Just so');
  await app.windowShot('screenshot-picker', mainId);

  // A window: taken, kept in the deck and placed at once.
  await app.run(() => document.querySelectorAll('#screenshot-modal .screenshot-card')[0].click());
  const first = await waitFor('the window on the slide', async () => {
    const m = /<img src="(\.\/images\/screenshot-\d{8}-\d{6}(?:-\d+)?\.png)" alt="Screenshot" style="max-width: 60%; max-height: 50vh; object-fit: contain;">/
      .exec(await body());
    return m ? m[1] : null;
  });
  assert.deepEqual((await app.deckio('list_assets', { kind: 'images' })).value, [first.slice(2)]);

  // The screen: the part dragged out, at the picture's own scale.
  assert.ok((await app.run(() => document.getElementById('screenshot-modal').classList.contains('hidden'))).value, 'the picker put itself away');
  await app.run(() => document.getElementById('btn-insert-screenshot').click());
  await waitFor('the picker again', async () => (await app.run(() => !document.getElementById('screenshot-modal').classList.contains('hidden') &&
    document.querySelectorAll('#screenshot-modal .screenshot-card').length === 2)).value);
  await app.run(() => document.querySelectorAll('#screenshot-modal .screenshot-card')[1].click());
  await waitFor('the crop view', async () => (await app.run(() => {
    const i = document.querySelector('.screenshot-crop img');
    return !!(i && i.complete && i.naturalWidth) && !document.getElementById('screenshot-modal').classList.contains('hidden');
  })).value);
  await app.run(() => {
    const frame = document.querySelector('.screenshot-crop');
    const r = frame.getBoundingClientRect();
    const at = (type, x, y) => frame.dispatchEvent(new PointerEvent(type, { bubbles: true, pointerId: 1, button: 0,
      clientX: r.left + x, clientY: r.top + y }));
    at('pointerdown', 30, 20);
    at('pointermove', 200, 120);
    at('pointerup', 200, 120);
  });
  await app.windowShot('screenshot-crop', mainId);
  const k = (await app.run(() => {
    const i = document.querySelector('.screenshot-crop img');
    return i.naturalWidth / i.getBoundingClientRect().width;
  })).value;
  assert.ok(k > 1, 'the screen is shown smaller than it is');
  await app.run(() => [...document.querySelectorAll('.screenshot-actions button')]
    .find((b) => b.textContent === 'Insert the part chosen').click());
  const second = await waitFor('the part on the slide', async () => {
    const all = [...(await body()).matchAll(/<img src="(\.\/images\/screenshot-[^"]+\.png)" alt="Screenshot"/g)].map((m) => m[1]);
    return all.length === 2 ? all[1] : null;
  });
  const images = (await app.deckio('list_assets', { kind: 'images' })).value;
  assert.deepEqual(images, [first.slice(2), second.slice(2)]);
  const shown = await app.deckio('inline_slide_images', { index: 0, html: '<img src="' + second + '">' });
  const url = /src="(data:image\/png;base64,[^"]+)"/.exec(shown.value)[1];
  const [w, h] = (await pictureOf(url)).value;
  assert.ok(Math.abs(w - Math.round(170 * k)) <= 1 && Math.abs(h - Math.round(100 * k)) <= 1, w + ' × ' + h + ' at ' + k);
  await app.windowShot('screenshot-on-slide', mainId);
});
