'use strict';
// 3D models in the program: the cube and the car from the model library,
// put on a slide through the code pane and saved, drawn in the editor's
// canvas, in the show and in the presenter window; the real pointer's drag
// turns a model's picture and leaves the slide as it was; the frozen
// picture an export takes; and the saved slide opened straight from disk
// in headless Chromium, where only the sidecars can bring the models in.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { after, before, describe, it } = require('node:test');
const { PICTURES } = require('./lib/model-pictures');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');

const REPO = path.resolve(__dirname, '../..');
const SHOTS = process.env.OVRA_E2E_SHOTS || path.join(process.env.OVRA_BUILD_DIR || path.join(REPO, 'build'), 'e2e-shots');
const MODEL3D = fs.readFileSync(path.join(REPO, 'ui/model3d.js'), 'utf8');
const PRESENTER_TITLE = 'Deck — Presenter';

let display;
let app;
let mainId;
let deck;

function slideHtml(n, body) {
  return '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Slide ' + n + '</title><style>' +
    'html, body { margin: 0; height: 100%; overflow: hidden; background: #f4f1ea; }' +
    'h1 { color: #233; font: 700 8vmin system-ui, sans-serif; text-align: center; margin: 6vh 0 2vh; }' +
    '</style></head><body>' + body + '</body></html>';
}

function writeDeck(folder) {
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 's1.html'), slideHtml(1, '<h1>Two models</h1>'));
  fs.writeFileSync(path.join(folder, 's2.html'), slideHtml(2, '<h1>After the models</h1>'));
  fs.writeFileSync(path.join(folder, 'manifest.json'), JSON.stringify({
    version: '1.0.0', title: 'Models', slides: [
      { file: 's1.html', id: 'slide001', title: 'Two models' },
      { file: 's2.html', id: 'slide002', title: 'After the models' },
    ],
  }, null, 2));
  return folder;
}

// Both models drawn in that frame, their notes gone.
async function drawnIn(selector) {
  let last = null;
  try {
    return await waitFor('both models drawn in ' + selector, async () => {
      last = await app.inFrame(selector, PICTURES);
      return last.length === 2 && last.every((p) => p.mounted && p.note === null && p.drawn > 500) ? last : null;
    }, { timeout: 40000 });
  } catch (err) {
    err.message += ': ' + JSON.stringify(last);
    throw err;
  }
}

// The pictures once two looks a moment apart agree.
async function steady(selector) {
  let last = await drawnIn(selector);
  return waitFor('the pictures steady in ' + selector, async () => {
    await app.settle(300);
    const now = await drawnIn(selector);
    const same = JSON.stringify(now) === JSON.stringify(last);
    last = now;
    return same ? now : null;
  });
}

// Where a model's canvas is in the window, from the frame's place and the
// canvas's place in the frame.
async function modelOnScreen(selector, label) {
  const f = (await app.run((s) => {
    const r = document.querySelector(s).getBoundingClientRect();
    return { x: r.left, y: r.top };
  }, selector)).value;
  const r = await app.inFrame(selector, (l) => {
    const b = document.querySelector('[aria-label="' + l + '"] canvas').getBoundingClientRect();
    return { x: b.left, y: b.top, w: b.width, h: b.height };
  }, label);
  return { x: f.x + r.x + r.w / 2, y: f.y + r.y + r.h / 2, w: r.w, h: r.h };
}

// A press, six steps of movement and a release, with the X server's pointer.
async function drag(id, from, dx, dy) {
  const at = (x, y) => app.xdotool('mousemove', '--window', id, '--sync', String(Math.round(x)), String(Math.round(y)));
  await app.xdotool('windowactivate', '--sync', id);
  await app.xdotool('windowfocus', '--sync', id);
  await at(from.x, from.y);
  await app.xdotool('mousedown', '1');
  for (let i = 1; i <= 6; i += 1) await at(from.x + (dx * i) / 6, from.y + (dy * i) / 6);
  await app.xdotool('mouseup', '1');
}

async function press(id, ...keys) {
  await app.xdotool('windowactivate', '--sync', id);
  await app.xdotool('windowfocus', '--sync', id);
  for (const key of keys) await app.xdotool('key', key);
}

const print = (pictures, label) => pictures.find((p) => p.label === label).print;

// The car's picture after the drag differs from the one before it.
async function turned(selector, label, before) {
  return waitFor(label + ' turned in ' + selector, async () => {
    const now = await app.inFrame(selector, PICTURES);
    return print(now, label) !== before ? now : null;
  });
}

// The model library's copy of the page module, run inside a slide frame:
// what an export does to the slide before it rasterises it.
async function flattenIn(selector) {
  return app.inFrame(selector, (source) => {
    (0, eval)(source); // eslint-disable-line no-eval
    const replaced = window.Model3D.flattenForCapture(document);
    return {
      replaced,
      pictures: Array.from(document.querySelectorAll('img[data-od-model-capture="1"]'), (img) => img.getAttribute('src').slice(0, 22)),
      canvases: document.querySelectorAll('[data-od-model] canvas').length,
    };
  }, MODEL3D).catch(async () => {
    // A frame whose policy refuses eval runs the module as the script itself.
    const frame = await app.session.command('POST', '/element', { using: 'css selector', value: selector });
    await app.session.command('POST', '/frame', { id: frame });
    try {
      return await app.session.executeSync(MODEL3D + '\nconst replaced = window.Model3D.flattenForCapture(document);\n' +
        'return { replaced, pictures: Array.from(document.querySelectorAll(\'img[data-od-model-capture="1"]\'), ' +
        '(img) => img.getAttribute(\'src\').slice(0, 22)), canvases: document.querySelectorAll(\'[data-od-model] canvas\').length };');
    } finally {
      await app.session.command('POST', '/frame/parent', {});
    }
  });
}

const editorState = () => app.run(() => {
  const cm = document.querySelector('#pane-body .CodeMirror');
  return {
    slide: document.getElementById('status-slide').textContent,
    dirty: Editor.isDirty,
    body: cm ? cm.CodeMirror.getValue() : null,
  };
}).then((r) => r.value);

async function inEditor() {
  await waitFor('the editor', async () => (await app.run(() => currentMode)).value === 'editor');
}

async function closedWindow(title) {
  await waitFor(title + ' to close', async () =>
    (await app.xdotool('search', '--onlyvisible', '--name', '^' + title + '$')).stdout.trim() === '');
}

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay({ windowManager: true });
  const home = makeHome('ovra-e2e-models-');
  deck = writeDeck(path.join(fs.realpathSync(home.work), 'models'));
  app = await startApp({ display, home, binary: PROGRAM, args: [deck] });
  mainId = await app.windowId('Deck \u2014 Models');
  await app.xdotool('windowsize', '--sync', mainId, '1600', '960');
  await waitFor('the deck in the editor', async () => {
    const s = await editorState();
    return s.slide === 'Slide 1 / 2' && s.body && s.body.includes('Two models');
  }, { timeout: 30000 });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

function skipped(t) {
  if (app && display.wm) return false;
  t.skip(app ? 'no window manager to carry out full screen' : 'the program has no window in this build');
  return true;
}

describe('3D models in the program', () => {
  it('adds the cube and the car from the library and saves them on a slide', async (t) => {
    if (skipped(t)) return;
    assert.deepEqual(await app.invoke('add_library_model', { id: 'cube' }), { value: 'models/cube.glb' });
    assert.deepEqual(await app.invoke('add_library_model', { id: 'car' }), { value: 'models/car.glb' });
    const markup = (await app.run(() => '<div style="display: flex; justify-content: center; gap: 6vmin;">' +
      Model3D.markup('models/cube.glb', { label: 'Cube', width: '36vmin', height: '36vmin' }) +
      Model3D.markup('models/car.glb', { label: 'Car', width: '44vmin', height: '36vmin' }) + '</div>')).value;
    await app.run((text) => {
      const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
      const at = cm.getValue().indexOf('</body>');
      cm.replaceRange(text, at === -1 ? { line: cm.lineCount(), ch: 0 } : cm.posFromIndex(at), undefined, '+input');
    }, markup);
    await waitFor('unsaved', async () => (await editorState()).dirty);
    await press(mainId, 'ctrl+s');
    await waitFor('the slide saved', async () => !(await editorState()).dirty &&
      fs.readFileSync(path.join(deck, 's1.html'), 'utf8').includes('<script src="viewer/od-model.js"></script>'));
    const saved = fs.readFileSync(path.join(deck, 's1.html'), 'utf8');
    assert.ok(saved.includes('<script src="models/cube.glb.js"></script>\n<script src="models/car.glb.js"></script>'), saved);
    for (const file of ['models/cube.glb', 'models/cube.glb.js', 'models/car.glb', 'models/car.glb.js', 'viewer/od-model.js']) {
      assert.ok(fs.existsSync(path.join(deck, file)), file);
    }
    assert.deepEqual(JSON.parse(fs.readFileSync(path.join(deck, 'manifest.json'), 'utf8')).models, ['models/cube.glb', 'models/car.glb']);
  });

  it('draws both in the editor, where a drag turns the car and leaves the slide alone', async (t) => {
    if (skipped(t)) return;
    await drawnIn('#visual-preview');
    const body = (await editorState()).body;
    await app.windowShot('models-editor', mainId);
    // A click picks the car (the panes change around the canvas as it
    // does); the drag after it starts from that picture.
    let car = await modelOnScreen('#visual-preview', '3D model: Car');
    await drag(mainId, car, 0, 0);
    await waitFor('the car picked', async () => (await app.run(() => Editor.canvasSelection && Editor.canvasSelection.role)).value === 'model');
    const before = await steady('#visual-preview');
    car = await modelOnScreen('#visual-preview', '3D model: Car');
    await drag(mainId, car, 120, 40);
    await turned('#visual-preview', '3D model: Car', print(before, '3D model: Car'));
    const s = await editorState();
    assert.deepEqual([s.slide, s.dirty, s.body === body], ['Slide 1 / 2', false, true]);
    // The press picked the model as a whole, ready for the arrange controls.
    assert.equal((await app.run(() => Editor.canvasSelection && Editor.canvasSelection.role)).value, 'model');
    const now = await app.inFrame('#visual-preview', PICTURES);
    assert.equal(print(now, '3D model: Cube'), print(before, '3D model: Cube'), JSON.stringify([before, now]));
    await app.windowShot('models-editor-turned', mainId);
  });

  it('draws both in the show, where a drag turns the cube and the show stays on the slide', async (t) => {
    if (skipped(t)) return;
    await press(mainId, 'F5');
    await waitFor('the show on slide 1', async () => (await app.run(() => [currentMode,
      document.getElementById('counter').textContent, isTransitioning].join())).value === 'viewer,1 / 2,false');
    const frame = (await app.run(() => '#' + activeFrame.id)).value;
    const before = await steady(frame);
    await app.windowShot('models-show', mainId);
    const cube = await modelOnScreen(frame, '3D model: Cube');
    await drag(mainId, cube, -90, 60);
    const after = await turned(frame, '3D model: Cube', print(before, '3D model: Cube'));
    assert.equal(print(after, '3D model: Car'), print(before, '3D model: Car'));
    assert.equal((await app.run(() => [currentMode, document.getElementById('counter').textContent, '#' + activeFrame.id].join())).value,
      'viewer,1 / 2,' + frame);
    await app.windowShot('models-show-turned', mainId);
    const captured = await flattenIn(frame);
    assert.deepEqual(captured, { replaced: 2, pictures: ['data:image/png;base64,', 'data:image/png;base64,'], canvases: 0 });
    await press(mainId, 'Escape');
    await inEditor();
  });

  it('draws both in the presenter window\'s current slide', async (t) => {
    if (skipped(t)) return;
    await app.switchToWindow(() => window.__OVRA_SHELL__.label === 'main');
    await press(mainId, 'F6');
    const presenterId = await app.windowId(PRESENTER_TITLE);
    await app.switchToWindow(() => window.__OVRA_SHELL__.label === 'presenter' && document.readyState === 'complete');
    await waitFor('the presenter on slide 1', async () => (await app.run(() =>
      document.getElementById('counter').textContent)).value === '1 / 2');
    await drawnIn('#current-frame');
    await app.xdotool('windowactivate', '--sync', presenterId);
    await app.windowShot('models-presenter', presenterId);
    const captured = await flattenIn('#current-frame');
    assert.equal(captured.replaced, 2);
    assert.deepEqual(captured.pictures, ['data:image/png;base64,', 'data:image/png;base64,']);
    await press(presenterId, 'Escape');
    await closedWindow(PRESENTER_TITLE);
    await app.switchToWindow(() => window.__OVRA_SHELL__.label === 'main');
    await inEditor();
  });

  it('opened from disk in Chromium, the saved slide draws its models through the sidecars', async (t) => {
    if (skipped(t)) return;
    const { startBrowser } = require('../ui/lib/browser.js');
    const browser = await startBrowser();
    try {
      const { page } = await browser.open('/fixtures/model-viewer.html');
      const fetched = [];
      page.on('request', (r) => { if (r.url().includes('.glb') && !r.url().endsWith('.js')) fetched.push(r.url()); });
      await page.setViewportSize({ width: 1280, height: 720 });
      await page.goto(pathToFileURL(path.join(deck, 's1.html')).href);
      await page.waitForFunction(() => document.querySelectorAll('[data-od-model-mounted="1"]').length === 2 &&
        !document.querySelector('[data-od-model-note]'), null, { timeout: 40000 });
      const pictures = await page.evaluate(PICTURES);
      assert.deepEqual(pictures.map((p) => [p.label, p.note, p.drawn > 500]), [['3D model: Cube', null, true], ['3D model: Car', null, true]]);
      assert.deepEqual(fetched, []);
      fs.mkdirSync(SHOTS, { recursive: true });
      await page.screenshot({ path: path.join(SHOTS, 'models-from-disk.png') });
      await page.close();
    } finally {
      await browser.stop();
    }
  });
});
