'use strict';
// The describe step in the program's own engine: the page makes a frame
// sandboxed to scripts alone, holding a fixture slide and the describe
// modules by their addresses beside the page; the frame posts its
// description back. It must read as headless Chromium reads the same slide
// (roles, kinds, words, colours; boxes within 2 px), and a screenshot with
// the described boxes drawn over the slide shows each box on its element.

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');
const { startBrowser } = require('../ui/lib/browser.js');
const { slidePage, MODULES } = require('../ui/lib/slide-page.js');
const PptxMap = require('../../ui/pptx-map.js');

const W = 960;
const H = 540;
const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

// One of each kind the export tells apart, in a face both engines have.
const SLIDE = `<!doctype html><html><head><meta charset="utf-8"><style>
  html, body { margin: 0; height: 100%; font-family: 'DejaVu Sans', sans-serif; }
  .wrap { position: absolute; inset: 0; background: rgb(245, 243, 236); }
  h1 { position: absolute; left: 60px; top: 30px; margin: 0; font-size: 44px; color: rgb(22, 24, 29); }
  .card { position: absolute; left: 60px; top: 120px; width: 300px; height: 170px; padding: 16px; box-sizing: border-box;
    background: rgb(255, 255, 255); border-radius: 10px; box-shadow: 0 4px 12px rgba(0, 0, 0, 0.2); }
  .card p { margin: 0 0 8px; font-size: 18px; color: rgb(60, 60, 70); }
  .turned { position: absolute; left: 420px; top: 150px; width: 220px; height: 50px; margin: 0; transform: rotate(-15deg);
    background: rgb(194, 48, 73); color: rgb(255, 255, 255); font-size: 22px; text-align: center; line-height: 50px; }
  ul { position: absolute; left: 60px; top: 320px; margin: 0; font-size: 20px; color: rgb(22, 24, 29); }
  img { position: absolute; left: 700px; top: 110px; width: 180px; height: 120px; }
  svg { position: absolute; left: 700px; top: 270px; width: 180px; height: 100px; }
  table { position: absolute; left: 420px; top: 400px; border-collapse: collapse; font-size: 16px; }
  td { border-bottom: 2px solid rgb(91, 63, 168); padding: 4px 12px; }
  .eq { position: absolute; left: 420px; top: 300px; font-size: 24px; }
</style>__MODULES__</head><body><div class="wrap">
  <h1>Describing <span style="color: rgb(194, 48, 73)">slides</span></h1>
  <div class="card"><p>First paragraph of the card</p><p>And the second one</p></div>
  <p class="turned">Turned box</p>
  <ul data-od-role="bullets"><li>One item</li><li>Another item</li></ul>
  <img src="${PNG}" alt="">
  <svg data-od-role="shape" data-od-shape="ellipse" viewBox="0 0 100 100" preserveAspectRatio="none"><ellipse cx="50" cy="50" rx="48" ry="48" fill="rgb(91, 63, 168)" stroke="rgb(0, 0, 0)" stroke-width="2"/></svg>
  <table data-od-role="table"><tr><td>North</td><td>12</td></tr><tr><td>South</td><td>30</td></tr></table>
  <div class="eq">NSE = 1 − <span style="display: inline-flex; flex-direction: column; vertical-align: middle"><span>a</span><span>b</span></span></div>
</div>__AFTER__</body></html>`;

// The frame describes itself once laid out and posts the record back.
const POST = '<script>addEventListener("load", function () {' +
  ' parent.postMessage({ mark: "od-describe-check", description: SlideDescribe.describeSlide(document, { width: ' + W + ', height: ' + H + ' }) }, "*");' +
  '});</script>';

let display;
let app;
let why = null;

before(async () => {
  if (!(await programHasWindow())) {
    why = 'the program has no window in this build';
    return;
  }
  display = await startDisplay();
  app = await startApp({ display, binary: PROGRAM });
  await app.waitForPage();
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

function comparable(d) {
  const hex = (v) => PptxMap.toHex(v);
  return d.nodes.map((n) => ({
    id: n.id, tag: n.tag, role: n.role, text: n.text, items: n.items, rows: n.rows,
    color: hex(n.style.color), fill: n.paint ? hex(n.paint.fill) : undefined, turn: n.turn ? n.turn.angle : undefined,
  }));
}

describe('the describe step in the program\'s engine', { timeout: 180000 }, () => {
  it('reads a slide in a sealed frame as headless Chromium reads it', async (t) => {
    if (why) return t.skip(why);
    const modules = MODULES.filter((m) => m.startsWith('slide-')).map((m) => '<script src="' + m + '.js"></script>').join('');
    const markup = SLIDE.replace('__MODULES__', modules).replace('__AFTER__', POST);
    const posted = await app.run((html, w, h) => new Promise((resolve, reject) => {
      const frame = document.createElement('iframe');
      frame.setAttribute('sandbox', 'allow-scripts');
      frame.id = 'describe-check';
      frame.style.cssText = 'position: fixed; left: 0; top: 0; width: ' + w + 'px; height: ' + h + 'px; border: 0; z-index: 2147483000; background: white;';
      const timer = setTimeout(() => reject(new Error('the frame posted nothing')), 30000);
      addEventListener('message', function heard(e) {
        if (e.source !== frame.contentWindow || !e.data || e.data.mark !== 'od-describe-check') return;
        removeEventListener('message', heard);
        clearTimeout(timer);
        resolve(e.data.description);
      });
      frame.srcdoc = html;
      document.body.appendChild(frame);
    }), markup, W, H);
    assert.equal(posted.error, undefined, String(posted.error));
    const engine = posted.value;

    const browser = await startBrowser();
    let chromium;
    try {
      const page = await slidePage(browser);
      chromium = (await page.describe(SLIDE.replace('__MODULES__', '').replace('__AFTER__', ''))).described;
    } finally {
      await browser.stop();
    }

    assert.deepEqual(comparable(engine), comparable(chromium));
    assert.deepEqual(PptxMap.mapSlide(engine, {}).shapes.map((s) => s.type), PptxMap.mapSlide(chromium, {}).shapes.map((s) => s.type));
    assert.deepEqual([PptxMap.toHex(engine.background), engine.viewport], [PptxMap.toHex(chromium.background), chromium.viewport]);
    for (const [i, n] of engine.nodes.entries()) {
      const c = chromium.nodes[i];
      for (const k of ['x', 'y', 'w', 'h']) assert.ok(Math.abs(n.rect[k] - c.rect[k]) <= 2, `${n.id} ${k}: ${n.rect[k]} here, ${c.rect[k]} in Chromium`);
    }
    const kinds = PptxMap.mapSlide(engine, {}).shapes.map((s) => s.type);
    for (const kind of ['text', 'bullets', 'image', 'shape', 'table']) assert.ok(kinds.includes(kind), kind + ' among ' + kinds);
    assert.ok(engine.nodes.some((n) => n.turn && n.turn.angle === -15), 'the turned box keeps its turn');

    // The described boxes drawn over the slide, for a person to look at.
    await app.run((nodes) => {
      const layer = document.createElement('div');
      layer.style.cssText = 'position: fixed; left: 0; top: 0; width: 960px; height: 540px; z-index: 2147483001; pointer-events: none;';
      for (const n of nodes) {
        const box = document.createElement('div');
        const r = n.turn ? { x: n.turn.cx - n.turn.w / 2, y: n.turn.cy - n.turn.h / 2, w: n.turn.w, h: n.turn.h } : n.rect;
        box.style.cssText = `position: absolute; left: ${r.x}px; top: ${r.y}px; width: ${r.w}px; height: ${r.h}px; box-sizing: border-box;` +
          `outline: 2px solid ${n.role === 'panel' ? 'rgba(0, 160, 255, 0.9)' : 'rgba(0, 200, 80, 0.9)'};` +
          (n.turn ? `transform: rotate(${n.turn.angle}deg);` : '');
        layer.appendChild(box);
      }
      document.body.appendChild(layer);
    }, engine.nodes);
    await waitFor('the boxes to be drawn', async () => (await app.run(() => document.querySelectorAll('#describe-check').length)).value === 1);
    const shot = await app.windowShot('describe-boxes', await app.windowId());
    t.diagnostic('boxes over the slide: ' + shot);
  });
});
