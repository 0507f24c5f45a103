'use strict';
// The canvas in the program, over a copy of the sample deck, with the X
// server's own pointer and keys: a click selects the heading (box, handles,
// breadcrumb), a drag moves it by a transform and an east handle widens it,
// each written into that element alone; Ctrl+Z and Ctrl+Shift+Z in the
// slide step through the Body pane's history to the exact bytes; Ctrl+S in
// the slide saves, and the reopened deck holds the move. A hostile second
// slide changes nothing. Shots of what the canvas draws are kept.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');

const SAMPLE = path.resolve(__dirname, '../../samples/welcome');
const FIRST = 'k3v9q2ab.html';
const SECOND = 'p8d2m4xz.html';

// A second slide that reads every script and attribute, watches the
// document from before its head, replaces what the bridge posts through,
// guesses tokens, fakes input and keys, posts commands to itself and at
// last navigates away.
const HOSTILE = `<!DOCTYPE html>
<html>
<script>
window.__seen = [];
new MutationObserver((records) => {
  for (const r of records) for (const n of r.addedNodes) if (n.nodeType === 1) __seen.push(n.outerHTML);
}).observe(document, { childList: true, subtree: true });
</script>
<head><title>What a deck holds</title></head>
<body>
<div class="slide"><h1 id="t">What a deck holds</h1><p>A manifest and pages.</p></div>
<script>
const everything = [document.documentElement.outerHTML]
  .concat(Array.from(document.scripts, (s) => s.textContent))
  .concat(Array.from(document.querySelectorAll('*'), (el) => Array.from(el.attributes, (a) => a.value).join(' '))).join('\\n');
const topWin = window.top;
const send = window.postMessage;
for (const token of ['', '00000000000000000000000000000000', 'ovradeck']) {
  for (const [type, payload] of [['save', {}], ['undo', { redo: false }], ['editing', { path: [0, 0] }],
    ['text-changed', { path: [0, 0], html: 'forged' }], ['moved', { dx: 40, dy: 0 }]]) {
    send.call(topWin, { source: 'ovradeck-canvas', token, type, payload }, '*');
  }
}
window.parent = window;
window.postMessage = function () {};
send.call(window, { source: 'ovradeck-editor', type: 'set-editable', enabled: true }, '*');
const h = document.getElementById('t');
for (const type of ['pointerdown', 'mousedown', 'pointermove', 'pointerup', 'mouseup', 'click', 'dblclick']) {
  h.dispatchEvent(new PointerEvent(type, { bubbles: true, clientX: 40, clientY: 40, button: 0 }));
}
for (const key of [{ key: 's', ctrlKey: true }, { key: 'z', ctrlKey: true }, { key: 'F5' }]) {
  document.dispatchEvent(new KeyboardEvent('keydown', Object.assign({ bubbles: true }, key)));
}
const mark = 'function ' + 'bridge(';
const leaked = __seen.some((s) => s.includes(mark)) || everything.includes(mark) || /\\("[0-9a-f]{32}"\\)/.test(everything);
document.body.setAttribute('data-done', leaked ? 'leaked' : 'clean');
</script>
</body>
</html>
`;

let display;

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay({ windowManager: true });
});

after(async () => {
  if (display) await display.stop();
});

const state = (app) => app.run(() => {
  const cm = document.querySelector('#pane-body .CodeMirror');
  const sel = window.Editor && Editor.canvasSelection;
  const frame = document.getElementById('visual-preview').getBoundingClientRect();
  const shown = (q) => Array.from(document.querySelectorAll(q)).filter((n) => n.style.display !== 'none' && n.offsetParent !== null);
  return {
    slide: document.getElementById('status-slide').textContent,
    saved: document.getElementById('status-saved').textContent,
    body: cm ? cm.CodeMirror.getValue() : null,
    undo: cm ? cm.CodeMirror.historySize().undo : 0,
    selected: sel ? { tag: sel.tag, path: sel.path, rect: sel.rect, also: (sel.also || []).length } : null,
    frame: { x: frame.left, y: frame.top, w: frame.width, h: frame.height },
    boxes: shown('#canvas-overlay .canvas-select-box').length,
    handles: shown('#canvas-overlay .manip-handle').length,
    label: (document.querySelector('#canvas-overlay .canvas-select-label') || {}).textContent || '',
    crumbs: Array.from(document.querySelectorAll('#canvas-breadcrumb .canvas-crumb'), (b) => b.textContent),
    toasts: Array.from(document.querySelectorAll('#toast-container .toast'), (t) => t.textContent),
  };
}).then((r) => r.value);

// Where an element of the slide is, in the window's coordinates, once two
// readings in a row agree: on a busy machine the frame or the slide may
// still be laid out anew after the first, and a click aimed at that first
// place lands beside the element.
async function onScreen(app, selector) {
  const read = async () => {
    const { frame } = await state(app);
    const r = await app.inFrame('#visual-preview', new Function('const r = document.querySelector(' + JSON.stringify(selector) +
      ').getBoundingClientRect(); return { x: r.left, y: r.top, w: r.width, h: r.height };'));
    return { x: frame.x + r.x, y: frame.y + r.y, w: r.w, h: r.h, cx: frame.x + r.x + r.w / 2, cy: frame.y + r.y + r.h / 2 };
  };
  let last = await read();
  return waitFor('a steady place for ' + selector + ' on the slide', async () => {
    const now = await read();
    const still = ['x', 'y', 'w', 'h'].every((k) => now[k] === last[k]);
    last = now;
    return still ? now : null;
  });
}

async function pointer(app, id, ...steps) {
  for (const s of steps) {
    if (s.to) await app.xdotool('mousemove', '--window', id, '--sync', String(Math.round(s.to.x)), String(Math.round(s.to.y)));
    if (s.down) await app.xdotool('mousedown', '1');
    if (s.up) await app.xdotool('mouseup', '1');
    if (s.click) await app.xdotool('click', '--repeat', String(s.click), '--delay', '80', '1');
  }
}

async function dragBy(app, id, from, dx, dy) {
  const moves = [1, 2, 3, 4, 5, 6].map((i) => ({ to: { x: from.x + (dx * i) / 6, y: from.y + (dy * i) / 6 } }));
  await pointer(app, id, { to: from }, { down: true }, ...moves, { up: true });
}

// Keys go where the focus is, as a person's do: into the slide after a
// click on it.
async function key(app, id, ...keys) {
  await app.xdotool('windowfocus', '--sync', id);
  await app.xdotool('key', ...keys);
}

// Ctrl+S pressed in the slide, waited for until that save has told the
// person it is done: a folder deck shows "Saved" already after a commit, as
// commits write where it lives, so the status alone says nothing of the key.
async function pressSave(app, id) {
  if (!(await app.run(() => Array.isArray(window.__said))).value) await app.keepNotices({ kind: false });
  await app.run(() => { window.__said.length = 0; });
  await key(app, id, 'ctrl+s');
  await waitFor('the save to finish', async () => (await app.run(() => window.__said.slice())).value.includes('Saved welcome'));
}

async function until(app, what, test, timeout = 20000) {
  let last = null;
  try {
    return await waitFor(what, async () => {
      last = await state(app);
      return test(last) ? last : null;
    }, { timeout });
  } catch (err) {
    err.message += ': ' + JSON.stringify(last && { slide: last.slide, saved: last.saved, selected: last.selected, handles: last.handles,
      frame: last.frame, toasts: last.toasts });
    throw err;
  }
}

describe('the canvas in the program', () => {
  it('selects, moves, resizes, undoes and saves with the real pointer and keys; a hostile slide changes nothing', async (t) => {
    if (!display) {
      t.skip('the program has no window in this build');
      return;
    }
    const home = makeHome('ovra-e2e-canvas-');
    const deck = path.join(home.work, 'welcome');
    fs.cpSync(SAMPLE, deck, { recursive: true });
    fs.writeFileSync(path.join(deck, SECOND), HOSTILE);

    let app = await startApp({ display, binary: PROGRAM, args: [deck], home });
    let moved;
    try {
      const id = await app.windowId('Deck — Welcome to OvraDeck');
      const opened = await until(app, 'the deck on the canvas', (s) => s.slide === 'Slide 1 / 2' && s.body && s.body.includes('Welcome'),
        30000);
      await waitFor('the slide in the frame', () => app.inFrame('#visual-preview', () => !!document.querySelector('h1')).catch(() => false));
      const original = opened.body;
      await app.run(() => {
        window.__canvasLoads = 0;
        document.getElementById('visual-preview').addEventListener('load', () => { window.__canvasLoads += 1; });
      });
      const loads = async () => (await app.run(() => window.__canvasLoads)).value;

      // A hover box over the paragraph, then a click on the heading.
      const para = await onScreen(app, 'p');
      await pointer(app, id, { to: { x: para.cx, y: para.cy } }, { to: { x: para.cx + 2, y: para.cy } });
      await waitFor('the hover box', () => app.run(() => {
        const b = document.querySelector('#canvas-overlay .canvas-hover-box');
        return !!b && b.style.display === 'block';
      }).then((r) => r.value));
      await app.windowShot('canvas-hover', id);
      const h1 = await onScreen(app, 'h1');
      await pointer(app, id, { to: { x: h1.x + 30, y: h1.cy } }, { click: 1 });
      let s = await until(app, 'the heading selected', (x) => x.selected && x.selected.tag === 'h1');
      assert.deepEqual(s.selected.path, [0, 0]);
      const picked = s.selected.rect;
      assert.deepEqual([s.boxes, s.handles, s.label], [1, 8, 'Heading']);
      assert.deepEqual(s.crumbs, ['Slide', 'Title', 'Heading']);
      await app.windowShot('canvas-selection', id);

      // A drag of 40 by 30 pixels: a transform on the heading, nothing else.
      await dragBy(app, id, { x: h1.x + 30, y: h1.cy }, 40, 30);
      s = await until(app, 'the move in the Body pane', (x) => x.body !== original);
      const vmin = s.frame.w > 0 ? Math.min(s.frame.w, s.frame.h) / 100 : 1;
      const m = /^<h1 style="transform: translate\((-?[\d.]+)vmin, (-?[\d.]+)vmin\);">$/.exec(
        s.body.slice(s.body.indexOf('<h1'), s.body.indexOf('>', s.body.indexOf('<h1')) + 1));
      assert.ok(m, s.body);
      assert.equal(s.body, original.replace('<h1>', m[0]));
      assert.ok(Math.abs(Number(m[1]) * vmin - 40) <= 2 && Math.abs(Number(m[2]) * vmin - 30) <= 2, m[0]);
      moved = s.body;

      // Still selected after the reload: its east handle narrows it by 60
      // pixels, written as a width in vmin and nothing more.
      s = await until(app, 'the heading back selected', (x) => x.selected && x.selected.tag === 'h1' && x.handles === 8 &&
        x.selected.rect.x - picked.x > 20).catch((e) => { e.message += ' picked ' + JSON.stringify(picked); throw e; });
      const east = await app.steadyCentre('#canvas-overlay .manip-e');
      const width = s.selected.rect.w;
      await dragBy(app, id, east, -60, 0);
      s = await until(app, 'the width in the Body pane', (x) => x.body !== moved);
      const w = / width: ([\d.]+)vmin;">/.exec(s.body);
      assert.ok(w, s.body);
      assert.ok(Math.abs(Number(w[1]) * vmin - (width - 60)) <= 2, w[1]);
      assert.equal(s.body, moved.replace(m[0], m[0].replace(';">', '; width: ' + w[1] + 'vmin;">')));
      const widened = s.body;

      // A shift-click adds the paragraph: one box around both.
      s = await until(app, 'the heading selected again', (x) => x.selected && x.selected.tag === 'h1' && x.handles === 8);
      const p2 = await onScreen(app, 'p');
      await app.xdotool('keydown', 'shift');
      // At its left end, clear of the heading that now lies over it.
      await pointer(app, id, { to: { x: p2.x + 8, y: p2.cy } }, { click: 1 });
      await app.xdotool('keyup', 'shift');
      s = await until(app, 'two objects', (x) => x.selected && x.selected.also === 1);
      assert.equal(s.label, '2 objects');
      await app.windowShot('canvas-union', id);

      // Undo and redo from inside the slide, to the exact bytes.
      await key(app, id, 'ctrl+z');
      await until(app, 'the width undone', (x) => x.body === moved);
      await key(app, id, 'ctrl+z');
      await until(app, 'the move undone', (x) => x.body === original);
      let drawn = await loads();
      await key(app, id, 'ctrl+shift+z');
      await until(app, 'the move redone', (x) => x.body === moved);
      await waitFor('the redo drawn', async () => (await loads()) > drawn);
      s = await until(app, 'unsaved', (x) => x.saved === 'Unsaved');

      // The Format tab at work; the dark look.
      const typed = s.body;
      await app.run(() => document.querySelector('.ribbon-tab[data-tab="format"]').click());
      const h1b = await onScreen(app, 'h1');
      await pointer(app, id, { to: { x: h1b.x + 30, y: h1b.cy } }, { click: 1 });
      await until(app, 'the heading for the Format tab', (x) => x.selected && x.selected.tag === 'h1');
      await app.run(() => document.getElementById('insp-italic').click());
      s = await until(app, 'italic', (x) => x.body !== typed);
      assert.equal(s.body, typed.replace(m[0], m[0].replace(';">', '; font-style: italic;">')));
      await until(app, 'the heading back', (x) => x.selected && x.selected.tag === 'h1' && x.handles === 8);
      await app.windowShot('canvas-format-tab', id);
      await app.run(() => window.UiTheme && UiTheme.set('dark'));
      await app.windowShot('canvas-dark', id);
      await app.run(() => window.UiTheme && UiTheme.set('light'));
      await app.run(() => document.querySelector('.ribbon-tab[data-tab="home"]').click());
      moved = s.body;

      // Ctrl+S pressed in the slide saves the deck.
      await pointer(app, id, { to: { x: h1b.x + 30, y: h1b.cy } }, { click: 1 });
      await pressSave(app, id);
      assert.equal((await state(app)).saved, 'Saved');
      assert.ok(widened);

      // The hostile slide: nothing it does reaches the pane, the status or the deck.
      const before = fs.readdirSync(deck).sort().map((n) => n + ':' + fs.readFileSync(path.join(deck, n), 'utf8')).join('\n');
      await app.run(() => document.querySelector('.slide-item[data-index="1"]').click());
      s = await until(app, 'the second slide', (x) => x.slide === 'Slide 2 / 2' && x.body.includes('What a deck holds'));
      const second = s.body;
      await waitFor('the hostile slide done', () => app.inFrame('#visual-preview', () => document.body.getAttribute('data-done')).catch(() => null));
      assert.equal(await app.inFrame('#visual-preview', () => document.body.getAttribute('data-done')), 'clean');
      const t1 = await onScreen(app, '#t');
      await pointer(app, id, { to: { x: t1.x + 20, y: t1.cy } }, { click: 1 });
      s = await until(app, 'the title selected by a real click', (x) => x.selected && x.selected.tag === 'h1');
      await app.inFrame('#visual-preview', () => {
        location.href = 'data:text/html,<h1>elsewhere</h1>';
      });
      s = await until(app, 'the canvas let go', (x) => x.selected === null);
      assert.equal(s.body, second);
      assert.equal(s.saved, 'Saved');
      assert.equal(fs.readdirSync(deck).sort().map((n) => n + ':' + fs.readFileSync(path.join(deck, n), 'utf8')).join('\n'), before);
    } finally {
      await app.stop();
    }
    assert.match(fs.readFileSync(path.join(deck, FIRST), 'utf8'), /<h1 style="transform: translate\([^"]*font-style: italic;">/);

    // Reopened, the deck holds the move.
    app = await startApp({ display, binary: PROGRAM, args: [deck], home });
    try {
      await app.windowId('Deck — Welcome to OvraDeck');
      const s = await until(app, 'the deck again', (x) => x.slide === 'Slide 1 / 2' && x.body && x.body.includes('Welcome'), 30000);
      assert.equal(s.body, moved);
    } finally {
      await app.stop();
    }
  });

  // A green shape and four text boxes: the painter copies the shape's fill
  // onto boxes through real clicks on its button and on the slide.
  it('paints a shape\'s fill on text boxes once, then on three boxes until Escape', async (t) => {
    if (!display) {
      t.skip('the program has no window in this build');
      return;
    }
    const home = makeHome('ovra-e2e-canvas-painter-');
    const deck = path.join(home.work, 'welcome');
    fs.cpSync(SAMPLE, deck, { recursive: true });
    const box = (id, left, top) => `<div id="${id}" style="position: absolute; left: ${left}vmin; top: ${top}vmin; width: 24vmin; height: 12vmin;">Box ${id}</div>`;
    fs.writeFileSync(path.join(deck, FIRST), `<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Painter</title>
<style>body { margin: 0; font-family: sans-serif; } .slide { position: relative; height: 100vh; }</style>
</head>
<body>
<section class="slide">
<svg id="shape" data-od-role="shape" data-od-shape="rect" viewBox="0 0 100 100" preserveAspectRatio="none" style="position:absolute;left:6vmin;top:6vmin;width:22vmin;height:16vmin;" fill="#2cb731" stroke="none"><rect width="100" height="100"/></svg>
${box('b1', 40, 6)}
${box('b2', 80, 6)}
${box('b3', 40, 30)}
${box('b4', 80, 30)}
</section>
</body>
</html>
`);
    const app = await startApp({ display, binary: PROGRAM, args: [deck], home });
    try {
      const id = await app.windowId('Deck — Welcome to OvraDeck');
      await until(app, 'the deck on the canvas', (s) => s.slide === 'Slide 1 / 2' && s.body && s.body.includes('Box b4'), 30000);
      await waitFor('the slide in the frame', () => app.inFrame('#visual-preview', () => !!document.getElementById('b4')).catch(() => false));
      // Each object's markup as the Body pane holds it, and its fill as drawn.
      const parts = () => app.run(() => {
        const doc = new DOMParser().parseFromString(document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue(), 'text/html');
        const out = {};
        for (const n of doc.querySelectorAll('[id]')) out[n.id] = n.outerHTML;
        return out;
      }).then((r) => r.value);
      const fills = () => app.inFrame('#visual-preview', () => Object.fromEntries(['b1', 'b2', 'b3', 'b4'].map((n) =>
        [n, getComputedStyle(document.getElementById(n)).backgroundColor])));
      const pressed = () => app.run(() => document.getElementById('btn-format-painter').getAttribute('aria-pressed')).then((r) => r.value);
      // Aimed at each press once it stays put: bars above the ribbon may
      // come and go, and the ribbon fits itself again after a selection.
      const pressPainter = async (clicks) => {
        await pointer(app, id, { to: await app.steadyCentre('#btn-format-painter') }, { click: clicks });
      };
      const clickOnSlide = async (selector) => {
        const r = await onScreen(app, selector);
        await pointer(app, id, { to: { x: r.x + 10, y: r.y + 10 } }, { click: 1 });
      };
      const selectShape = async () => {
        await clickOnSlide('#shape');
        await until(app, 'the shape selected', (x) => x.selected && x.selected.tag === 'svg' && x.handles > 0);
      };
      const original = await parts();
      const green = 'rgb(44, 183, 49)';

      // One-shot: a click on the button, one box painted, the painter gone.
      await selectShape();
      await pressPainter(1);
      await waitFor('the painter on', async () => (await pressed()) === 'true');
      let body = (await state(app)).body;
      await clickOnSlide('#b1');
      await until(app, 'b1 painted', (x) => x.body !== body);
      await waitFor('the painter off after one paint', async () => (await pressed()) === 'false');
      await waitFor('b1 drawn green', async () => (await app.inFrame('#visual-preview', () => !!document.getElementById('b1'))) && (await fills()).b1 === green);
      body = (await state(app)).body;
      await clickOnSlide('#b2');
      await until(app, 'b2 selected', (x) => x.selected && x.selected.tag === 'div' && x.selected.path.length > 0);
      assert.equal((await state(app)).body, body, 'a click after the one paint paints nothing');
      let now = await parts();
      assert.match(now.b1, /background-color: (#2cb731|rgb\(44, 183, 49\))/);
      for (const n of ['shape', 'b2', 'b3', 'b4']) assert.equal(now[n], original[n], n);
      assert.equal(now.b1.replace(/ background-color: [^;"]+;/, ''), original.b1);

      // Sticky: a double click on the button, three boxes, then Escape.
      await selectShape();
      await pressPainter(2);
      await waitFor('the painter kept on', async () => (await pressed()) === 'true');
      for (const n of ['b2', 'b3', 'b4']) {
        body = (await state(app)).body;
        await clickOnSlide('#' + n);
        await until(app, n + ' painted', (x) => x.body !== body);
        await waitFor(n + ' drawn', async () => (await app.inFrame('#visual-preview', () => !!document.getElementById('b4'))) && (await fills())[n] === green);
        assert.equal(await pressed(), 'true');
      }
      await app.windowShot('painter-sticky', id);
      await key(app, id, 'Escape');
      await waitFor('the painter put away', async () => (await pressed()) === 'false');
      now = await parts();
      assert.equal(now.shape, original.shape);
      assert.equal(now.b1.match(/background-color/g).length, 1);
      for (const n of ['b2', 'b3', 'b4']) {
        assert.equal(now[n].match(/background-color/g).length, 1, n + ' painted once');
        assert.equal(now[n].replace(/ background-color: [^;"]+;/, ''), original[n], n + ' kept the rest');
      }
      assert.deepEqual(await fills(), { b1: green, b2: green, b3: green, b4: green });
      // After Escape a click only selects.
      body = (await state(app)).body;
      await clickOnSlide('#b1');
      await until(app, 'b1 selected', (x) => x.selected && x.selected.tag === 'div');
      assert.equal((await state(app)).body, body);
    } finally {
      await app.stop();
    }
  });

  // The double click lands inside the paragraph, clear of the handles the
  // first click draws on its edges; the window is then left and activated
  // again before the words are typed, and they still reach the open text.
  it('types into a paragraph on the canvas, also after the window is activated again', async (t) => {
    if (!display) {
      t.skip('the program has no window in this build');
      return;
    }
    const home = makeHome('ovra-e2e-canvas-typing-');
    const deck = path.join(home.work, 'welcome');
    fs.cpSync(SAMPLE, deck, { recursive: true });
    const app = await startApp({ display, binary: PROGRAM, args: [deck], home });
    try {
      const id = await app.windowId('Deck — Welcome to OvraDeck');
      await until(app, 'the deck on the canvas', (s) => s.slide === 'Slide 1 / 2' && s.body && s.body.includes('Welcome'), 30000);
      await waitFor('the slide in the frame', () => app.inFrame('#visual-preview', () => !!document.querySelector('p')).catch(() => false));
      const p = await onScreen(app, 'p');
      // On the words, clear of the middle handles the first click puts on a short line.
      await pointer(app, id, { to: { x: p.x + 30, y: p.cy } }, { click: 2 });
      // Typing and its checks run from inside the frame (app.withinFrame).
      await app.withinFrame('#visual-preview', async (run) => {
        await waitFor('the edit open, with the focus', () => run(() => {
          const open = document.querySelector('[contenteditable]');
          return !!open && document.hasFocus() && document.activeElement === open;
        }));
        await app.xdotool('windowactivate', '--sync', id);
        await app.xdotool('type', '--delay', '60', 'Typed on the canvas');
        await waitFor('the words in the open text', () => run(() => document.querySelector('[contenteditable]').textContent.includes('Typed on the canvas')));
        await app.windowShot('canvas-text-edit', id);
        await key(app, id, 'Escape');
        await waitFor('the edit closed', () => run(() => !document.querySelector('[contenteditable]')));
      });
      const s = await until(app, 'the typed words', (x) => x.body.includes('<p>Typed on the canvas</p>'));
      assert.ok(!/contenteditable/.test(s.body));
    } finally {
      await app.stop();
    }
  });

  it('draws the words undone and redone on the canvas, in the thumbnail and in the file alike', async (t) => {
    if (!display) {
      t.skip('the program has no window in this build');
      return;
    }
    const home = makeHome('ovra-e2e-canvas-undo-');
    const deck = path.join(home.work, 'welcome');
    fs.cpSync(SAMPLE, deck, { recursive: true });
    const app = await startApp({ display, binary: PROGRAM, args: [deck], home });
    // What the canvas, the open slide's thumbnail and the panes say the title is.
    const titles = async () => {
      const canvas = await app.inFrame('#visual-preview', () => document.querySelector('h1').textContent);
      const { value } = await app.run(() => {
        const thumb = document.querySelector('#slide-list .slide-item[data-index="0"] iframe');
        const shown = thumb ? new DOMParser().parseFromString(thumb.srcdoc, 'text/html').querySelector('h1') : null;
        const body = document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue();
        return { thumbnail: shown ? shown.textContent : null, panes: (/<h1>([^<]*)<\/h1>/.exec(body) || [])[1] };
      });
      return { canvas, ...value };
    };
    const agree = (text) => async () => {
      const now = await titles();
      return now.canvas === text && now.thumbnail === text && now.panes === text ? now : null;
    };
    try {
      const id = await app.windowId('Deck — Welcome to OvraDeck');
      await until(app, 'the deck on the canvas', (s) => s.slide === 'Slide 1 / 2' && s.body && s.body.includes('Welcome'), 30000);
      await waitFor('the slide in the frame', () => app.inFrame('#visual-preview', () => !!document.querySelector('h1')).catch(() => false));
      const h1 = await onScreen(app, 'h1');
      await pointer(app, id, { to: { x: h1.x + 40, y: h1.cy } }, { click: 2 });
      await waitFor('the edit open', () => app.inFrame('#visual-preview', () => !!document.querySelector('h1[contenteditable]')));
      await app.xdotool('windowactivate', '--sync', id);
      await app.xdotool('key', 'ctrl+a');
      await app.xdotool('type', '--delay', '60', 'Results Q3');
      await key(app, id, 'Escape');
      await waitFor('the typed title everywhere', agree('Results Q3'));
      // An empty stretch of the slide, below the words.
      const { frame } = await state(app);
      await pointer(app, id, { to: { x: frame.x + frame.w - 30, y: frame.y + frame.h - 30 } }, { click: 1 });
      await key(app, id, 'ctrl+z');
      await waitFor('the old title everywhere after undo', agree('Welcome to OvraDeck'));
      await app.windowShot('canvas-after-undo', id);
      await key(app, id, 'ctrl+shift+z');
      await waitFor('the typed title everywhere after redo', agree('Results Q3'));
      await key(app, id, 'ctrl+z');
      await waitFor('the old title everywhere after a second undo', agree('Welcome to OvraDeck'));
      await pressSave(app, id);
      assert.equal((await state(app)).saved, 'Saved');
      assert.match(fs.readFileSync(path.join(deck, FIRST), 'utf8'), /<h1>Welcome to OvraDeck<\/h1>/);

      // A text edit opened and closed without typing changes nothing, so
      // the deck stays saved.
      await pointer(app, id, { to: { x: h1.x + 40, y: h1.cy } }, { click: 2 });
      await waitFor('the edit open again', () => app.inFrame('#visual-preview', () => !!document.querySelector('h1[contenteditable]')));
      await key(app, id, 'Escape');
      await waitFor('the edit closed', () => app.inFrame('#visual-preview', () => !document.querySelector('[contenteditable]')));
      // The frame's reports come in order: a selection made after the edit
      // closed is heard after the edit's own report.
      await pointer(app, id, { to: { x: frame.x + frame.w - 30, y: frame.y + frame.h - 30 } }, { click: 1 });
      const after = await until(app, 'the empty stretch selected', (s) => s.selected && s.selected.path.join() !== '0,0');
      assert.equal(after.saved, 'Saved');
    } finally {
      await app.stop();
    }
  });
});
