'use strict';
// What the person acts on is what changes, in the program with the X
// server's own pointer and keys, on a deck made from the "Title and body"
// template: the canvas draws the slide at the deck's shape, as the show and
// the PDF do, so a paragraph wraps alike in all three, in a window of
// 1280 × 720 and maximised. On a second slide, an ellipse inserted from the
// ribbon is deleted by Delete pressed inside the slide and brought back by
// Ctrl+Z, while Delete with only the slide's own box selected asks about
// the slide; Ctrl+D, Ctrl+X and Ctrl+C inside the slide act on the shape
// and Ctrl+V with the slide list focused pastes it on the first slide; a
// right-click keeps the whole shape selected, and its menu's Copy pastes
// markup that draws.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');
const { slideView } = require('./lib/slide-view');
const { pagePicture } = require('./lib/pdf-deck');

const SHOTS = process.env.OVRA_E2E_SHOTS || path.resolve(__dirname, '../../build/e2e-shots');

// Long enough to wrap at one width and not at a wider one.
const WORDS = 'Ships that reach the outer quay before the tide turns are unloaded first and leave the harbour while the water is deep';

let display;
let app;
let id;
let work;

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay({ windowManager: true });
  const home = makeHome('ovra-e2e-canvas-objects-');
  work = fs.realpathSync(home.work);
  app = await startApp({ display, home, binary: PROGRAM });
  id = await app.windowId('Deck');
  await app.keepNotices({ kind: false });
  view = slideView(app, id);
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

function skipped(t) {
  if (app) return false;
  t.skip('the program has no window in this build');
  return true;
}

// The test's eyes, once the program runs.
let view;
const page = (...args) => view.page(...args);
const inFrame = (...args) => view.inFrame(...args);
const onSlide = (selector) => view.onSlide(selector);

const look = () => page(() => {
  const cm = document.querySelector('#pane-body .CodeMirror');
  const sel = window.Editor && Editor.canvasSelection;
  const frame = document.getElementById('visual-preview').getBoundingClientRect();
  const confirm = document.getElementById('confirm-modal');
  const shown = document.querySelector('#viewport:not(.hidden) #frame-a.active, #viewport:not(.hidden) #frame-b.active');
  return {
    slide: document.getElementById('status-slide').textContent,
    body: cm ? cm.CodeMirror.getValue() : null,
    selected: sel ? { tag: sel.tag, path: sel.path } : null,
    frame: { x: frame.left, y: frame.top, w: frame.width, h: frame.height },
    asks: confirm && !confirm.classList.contains('hidden') ? document.getElementById('confirm-title').textContent : null,
    show: shown ? { w: shown.clientWidth, h: shown.clientHeight } : null,
    said: window.__said.slice(),
  };
});

const until = (...args) => view.untilSeen(look, (s) => ({ ...s, body: s.body && s.body.slice(-400) }))(...args);

const pointAt = (...args) => view.pointAt(...args);
const clickOn = (selector) => view.clickOn(selector);
const keys = (...names) => view.keys(...names);

const svgCount = (s) => (s.body.match(/<svg\b/g) || []).length;
const sawSince = (from, words) => (s) => s.said.slice(from).includes(words);

// The lines a paragraph of the canvas is drawn on.
const linesOnCanvas = () => inFrame(() => {
  const range = document.createRange();
  range.selectNodeContents(document.querySelector('.statement-body'));
  return new Set(Array.from(range.getClientRects(), (r) => Math.round(r.top))).size;
});

// The shape of the canvas's frame, and of the show's, started by F5 pressed
// in the slide and ended by Escape.
async function shapes() {
  const canvas = (await look()).frame;
  await keys('F5');
  await until('the show', (s) => s.show !== null);
  // Full screen, as the audience sees it: the display is 1920 × 1080.
  await keys('f');
  const shown = await until('the show on the whole screen', (s) => s.show && s.show.w === 1920);
  const fullScreen = () => page(() => getCurrentWindow().isFullscreen());
  await waitFor('the window full screen', fullScreen);
  await app.windowShot('canvas-objects-show', id);
  await keys('Escape');
  await waitFor('full screen left', async () => !(await fullScreen()));
  await keys('Escape');
  await until('the editor again', (s) => !s.show && s.slide === 'Slide 1 / 1');
  return { canvas: canvas.w / canvas.h, show: shown.show.w / shown.show.h };
}

describe('the canvas acts on what the person selected, and shows the slide as it is', () => {
  it('draws a new deck at its shape, so a paragraph wraps as in the show and the PDF, at 1280 × 720 and maximised', async (t) => {
    if (skipped(t)) return;
    await clickOn('.bs-tile[data-bs-proxy="btn-file-new"]');
    await waitFor('the template grid', () => page(() => document.querySelectorAll('#template-grid .template-card').length > 5));
    const card = await page(() => {
      const found = Array.from(document.querySelectorAll('#template-grid .template-card'))
        .find((c) => c.querySelector('.template-card-name').textContent === 'Title and body');
      found.id = 'pick-title-and-body';
      return true;
    });
    assert.ok(card);
    await clickOn('#pick-title-and-body');
    await clickOn('#new-pres-create');
    await until('the new deck on the canvas', (s) => s.slide === 'Slide 1 / 1' && /statement-body/.test(s.body || ''));
    await onSlide('.statement-body');

    // The paragraph's words typed on the canvas: the double click lands on
    // the words, clear of the handles the first click draws at its edges.
    const p = await onSlide('.statement-body');
    await pointAt({ x: p.x + 40, y: p.cy }, 1, 2);
    await view.withinFrame(async (run) => {
      await waitFor('the paragraph open for typing, with the focus', () => run(() => {
        const open = document.querySelector('.statement-body[contenteditable]');
        return !!open && document.hasFocus() && document.activeElement === open;
      }));
      await app.xdotool('key', 'ctrl+a');
      await app.xdotool('type', '--delay', '15', WORDS);
      await waitFor('the words in the open text', () => run((w) => document.querySelector('.statement-body').textContent === w, WORDS));
      await keys('Escape');
      await waitFor('the edit closed', () => run(() => !document.querySelector('[contenteditable]')));
    });
    await until('the words in the Body pane', (s) => s.body.includes('>' + WORDS + '</p>'));
    await waitFor('the slide drawn with them', () => inFrame((w) => {
      const body = document.querySelector('.statement-body');
      return !!body && !body.isContentEditable && body.textContent === w;
    }, WORDS));

    const small = await shapes();
    const smallLines = await linesOnCanvas();
    await app.windowShot('canvas-objects-1280', id);

    // Maximised from the caption's own button.
    const before = (await look()).frame;
    await clickOn('.oo-caption-max');
    await until('the canvas redrawn larger', (s) => s.frame.w > before.w + 100);
    await waitFor('a steady canvas', async () => {
      const a = (await look()).frame;
      await page(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      const b = (await look()).frame;
      return a.w === b.w && a.h === b.h;
    });
    const large = await shapes();
    const largeLines = await linesOnCanvas();
    await app.windowShot('canvas-objects-maximised', id);

    // The PDF, by File > Export > PDF and GTK's Export dialog.
    await clickOn('.ribbon-tab[data-tab="file"]');
    await clickOn('.bs-nav-item[data-section="export"]');
    await clickOn('#btn-file-export-pdf');
    await waitFor('the export dialog', () => page(() => !document.getElementById('pdf-export-modal').classList.contains('hidden')));
    const from = (await look()).said.length;
    await clickOn('#pdf-export-go');
    const save = await waitFor('the Export dialog', async () => {
      const r = await app.xdotool('search', '--onlyvisible', '--name', '^Export$');
      return r.stdout.trim().split('\n').filter(Boolean)[0] || null;
    }, { timeout: 120000 });
    const file = path.join(work, 'harbour.pdf');
    await app.xdotool('windowfocus', '--sync', save);
    await app.xdotool('key', 'ctrl+a');
    await app.xdotool('type', '--delay', '10', file);
    await app.pressReturn('Export', save);
    await until('the export done', (s) => s.said.slice(from).some((w) => w.startsWith('Exported')), 120000);

    // The paragraph's lines on the page: bands of ink under its top edge,
    // across its width, where nothing else stands.
    const box = await onSlide('.statement-body');
    const { frame } = await look();
    fs.mkdirSync(SHOTS, { recursive: true });
    const picture = pagePicture(file, 1, { dpi: 72, png: path.join(SHOTS, 'canvas-objects-pdf.png') });
    const left = (box.x - frame.x) / frame.w;
    const right = (box.x - frame.x + box.w) / frame.w;
    const top = (box.y - frame.y) / frame.h - 0.01;
    let bands = 0;
    let inked = false;
    for (let y = Math.max(0, top); y < 0.98; y += 1 / picture.height) {
      let ink = false;
      for (let x = left; x < right && !ink; x += 1 / picture.width) {
        const [r, g, b] = picture.at(x, y);
        ink = r + g + b < 600;
      }
      if (ink && !inked) bands += 1;
      inked = ink;
    }
    t.diagnostic('canvas ' + small.canvas.toFixed(4) + ' and ' + large.canvas.toFixed(4) + ', show ' + small.show.toFixed(4) + ' and ' +
      large.show.toFixed(4) + '; the paragraph on ' + smallLines + ' and ' + largeLines + ' lines, on ' + bands + ' in the PDF');
    assert.deepEqual([smallLines, largeLines], [bands, bands], 'the paragraph\'s lines on the canvas at 1280 × 720 and maximised, as in the PDF');
    assert.ok(Math.abs(small.canvas - small.show) < 0.01, 'at 1280 × 720 the canvas is ' + small.canvas + ' wide to 1 high, the show ' + small.show);
    assert.ok(Math.abs(large.canvas - large.show) < 0.01, 'maximised the canvas is ' + large.canvas + ' wide to 1 high, the show ' + large.show);
  });

  // Each check below starts on the second slide, with an ellipse inserted
  // from the ribbon when that slide has none.
  async function slideWithShape() {
    let s = await look();
    if (s.slide.endsWith('/ 1')) {
      await clickOn('#btn-new-slide');
      s = await until('a second slide', (x) => x.slide === 'Slide 2 / 2');
    } else if (s.slide !== 'Slide 2 / 2') {
      await clickOn('#slide-list .slide-item[data-index="1"]');
      s = await until('the second slide', (x) => x.slide === 'Slide 2 / 2');
    }
    if (svgCount(s) === 0) {
      await clickOn('#home-btn-shapes');
      await clickOn('#tile-home-Ellipse');
      s = await until('the ellipse in the slide', (x) => svgCount(x) === 1);
    }
    return s;
  }

  // A first click on the shape, after one on the slide's empty space.
  async function pickShape() {
    const { frame } = await look();
    await pointAt({ x: frame.x + frame.w - 20, y: frame.y + frame.h - 20 });
    await until('the slide\'s own box selected', (x) => x.selected && x.selected.path.length === 1);
    const shape = await onSlide('svg[data-od-role="shape"]');
    await pointAt({ x: shape.cx, y: shape.cy });
    return until('the shape selected', (x) => x.selected && x.selected.tag === 'svg');
  }

  // The first slide, picked in the list; it holds no shape until one is pasted.
  async function firstSlide() {
    await clickOn('#slide-list .slide-item[data-index="0"]');
    return until('the first slide', (x) => x.slide === 'Slide 1 / 2');
  }

  it('deletes the selected shape with Delete inside the slide, brings it back with Ctrl+Z, and asks about the slide with nothing selected', async (t) => {
    if (skipped(t)) return;
    const withShape = (await slideWithShape()).body;
    await pickShape();
    let from = (await look()).said.length;
    await keys('Delete');
    let s = await until('the shape deleted', (x) => svgCount(x) === 0 && sawSince(from, 'Element removed')(x));
    assert.equal(s.slide, 'Slide 2 / 2');
    assert.equal(s.asks, null);
    await keys('ctrl+z');
    await until('the shape back', (x) => x.body === withShape);

    // A click on the slide's empty space selects its own box, which is the
    // slide: Delete asks about the slide.
    const { frame } = await look();
    await pointAt({ x: frame.x + frame.w - 20, y: frame.y + frame.h - 20 });
    await until('the slide\'s own box selected', (x) => x.selected && x.selected.path.length === 1);
    await keys('Delete');
    s = await until('the question about the slide', (x) => x.asks !== null);
    assert.equal(s.asks, 'Delete slide');
    await app.windowShot('canvas-objects-delete-slide', id);
    await keys('Escape');
    s = await until('the question gone', (x) => x.asks === null);
    assert.deepEqual([s.slide, s.body], ['Slide 2 / 2', withShape]);
  });

  it('duplicates, cuts and copies the selected shape with Ctrl+D, Ctrl+X and Ctrl+C inside the slide; Ctrl+V pastes it on another', async (t) => {
    if (skipped(t)) return;
    await slideWithShape();
    await pickShape();
    let from = (await look()).said.length;
    await keys('ctrl+d');
    let s = await until('the shape duplicated', (x) => svgCount(x) === 2 && sawSince(from, 'Element duplicated')(x));
    assert.equal(s.slide, 'Slide 2 / 2');
    await pickShape();
    from = (await look()).said.length;
    await keys('ctrl+x');
    await until('a shape cut', (x) => svgCount(x) === 1 && sawSince(from, 'Element cut')(x));

    await pickShape();
    from = (await look()).said.length;
    await keys('ctrl+c');
    await until('the shape copied', sawSince(from, 'Element copied'));
    const there = svgCount(await firstSlide());
    from = (await look()).said.length;
    // The focus is on the slide list now.
    await keys('ctrl+v');
    s = await until('the shape pasted', (x) => svgCount(x) === there + 1 && sawSince(from, 'Element pasted')(x));
    const pasted = Array.from(s.body.matchAll(/<svg\b[^>]*>[\s\S]*?<\/svg>/g)).pop()[0];
    assert.match(pasted, /^<svg [^>]*data-od-role="shape"[^>]*><ellipse [^>]*><\/ellipse><\/svg>$/);
    await waitFor('the pasted shape drawn', () => inFrame((n) => Array.from(document.querySelectorAll('svg[data-od-role="shape"] ellipse'))
      .filter((e) => e.getBoundingClientRect().width > 20).length === n, there + 1));
  });

  it('copies the whole shape from the menu of a right-click on it, and the paste draws', async (t) => {
    if (skipped(t)) return;
    await slideWithShape();
    await pickShape();
    const shape = await onSlide('svg[data-od-role="shape"]');
    await pointAt({ x: shape.cx, y: shape.cy }, 3);
    await waitFor('the menu', () => page(() => !!document.querySelector('.context-menu')));
    let s = await look();
    assert.equal(s.selected.tag, 'svg', 'the right-click keeps the shape, not a piece of its drawing');
    await page(() => {
      const item = Array.from(document.querySelectorAll('.context-menu [role="menuitem"]')).find((n) => n.textContent.trim() === 'Copy');
      item.id = 'menu-copy';
      return true;
    });
    let from = s.said.length;
    await clickOn('#menu-copy');
    await until('copied from the menu', sawSince(from, 'Element copied'));
    const there = svgCount(await firstSlide());
    from = (await look()).said.length;
    await clickOn('#btn-paste');
    s = await until('pasted', (x) => sawSince(from, 'Element pasted')(x));
    const loose = await page((text) => Array.from(new DOMParser().parseFromString('<body>' + text, 'text/html').querySelectorAll('ellipse'))
      .filter((e) => !e.closest('svg')).length, s.body);
    assert.equal(loose, 0, 'every ellipse inside its drawing: ' + s.body);
    assert.equal(svgCount(s), there + 1);
    await waitFor('the shapes drawn', () => inFrame((n) => Array.from(document.querySelectorAll('svg[data-od-role="shape"] ellipse'))
      .filter((e) => e.getBoundingClientRect().width > 20).length === n, there + 1));
    await app.windowShot('canvas-objects-pasted', id);
  });
});
