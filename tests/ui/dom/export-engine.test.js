'use strict';
// The export's tools on a real engine (headless Chromium): settling, the
// frame pump, picture encoding and sizes; the snapshot cleaner and its
// plain frame; the loss scan of rendered slides and its report lines.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');

const LIMIT = { timeout: 60000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

async function fixture() {
  const opened = await browser.open('/fixtures/export.html');
  await opened.page.waitForFunction(() => !!window.Exporter);
  return opened;
}

test('settling: an entrance with fill mode none and a 2 s delay ends visible', LIMIT, async () => {
  const { page } = await fixture();
  const opacity = await page.evaluate(() => {
    const style = document.createElement('style');
    style.textContent = '@keyframes rise { from { opacity: 0 } to { opacity: 1 } } #t { opacity: 0; animation: rise 1s 2s; }';
    document.head.appendChild(style);
    const t = document.createElement('h1');
    t.id = 't';
    t.textContent = 'Title';
    document.body.appendChild(t);
    ExportEngine.settleDocument(document);
    return getComputedStyle(t).opacity;
  });
  assert.equal(opacity, '1');
  await page.close();
});

test('the frame pump plays a slide\'s frames and timers to the end in milliseconds', LIMIT, async () => {
  const { page } = await fixture();
  const seen = await page.evaluate(() => {
    const out = {};
    const run = (setup) => {
      const pump = ExportEngine.installFramePump(window);
      const state = setup();
      const t0 = performance.now();
      pump.run();
      pump.restore();
      state.realMs = performance.now() - t0;
      return state;
    };
    out.counter = run(() => {
      const s = { n: 0 };
      const id = setInterval(() => { s.n += 1; if (s.n === 400) clearInterval(id); }, 30);
      return s;
    });
    out.clock = run(() => {
      const s = { start: Date.now(), perf: performance.now() };
      setTimeout(() => { s.after = Date.now() - s.start; s.perfAfter = performance.now() - s.perf; }, 1000);
      return s;
    });
    out.endless = run(() => {
      const s = { frames: 0, stamps: [] };
      const loop = (t) => { s.frames += 1; if (s.stamps.length < 3) s.stamps.push(t); requestAnimationFrame(loop); };
      requestAnimationFrame(loop);
      return s;
    });
    out.doubling = run(() => {
      const s = { calls: 0 };
      const grow = () => { s.calls += 1; requestAnimationFrame(grow); requestAnimationFrame(grow); };
      requestAnimationFrame(grow);
      return s;
    });
    out.throwing = run(() => {
      const s = { later: false };
      setTimeout(() => { throw new Error('slide bug'); }, 10);
      setTimeout(() => { s.later = true; }, 20);
      return s;
    });
    out.long = run(() => {
      const s = { fired: false };
      setTimeout(() => { s.fired = true; }, 100000);
      return s;
    });
    // The real timers are back: a timer set now runs for real.
    return new Promise((resolve) => setTimeout(() => resolve(Object.assign(out, { realBack: true })), 50));
  });
  assert.equal(seen.counter.n, 400, 'a 30 ms interval counting to 400 ends at 400');
  // Virtual frames of 33 ms carry the clock past the second; the real
  // milliseconds the run took count as well.
  const late = 33 + seen.clock.realMs;
  assert.ok(seen.clock.after >= 1000 && seen.clock.after <= 1000 + late, 'Date.now read ' + seen.clock.after);
  assert.ok(seen.clock.perfAfter >= 1000 && seen.clock.perfAfter <= 1000 + late, 'performance.now read ' + seen.clock.perfAfter);
  assert.equal(seen.endless.frames, 600, 'a frame that asks for the next stops after 600 frames');
  assert.deepEqual(seen.endless.stamps, [33, 66, 99]);
  assert.equal(seen.doubling.calls, 20000, 'a frame that asks for two more stops after 20,000 callbacks');
  assert.equal(seen.throwing.later, true, 'a callback that throws costs only itself');
  assert.equal(seen.long.fired, false, 'a 100 s timer is dropped by restore');
  assert.equal(seen.realBack, true);
  for (const key of ['counter', 'endless', 'doubling']) assert.ok(seen[key].realMs < 5000, key + ' took ' + seen[key].realMs + ' ms');
  await page.close();
});

test('pictures: opaque ones as JPEG, transparent ones as PNG, tainted ones none, at the size their box takes', LIMIT, async () => {
  const { page } = await fixture();
  // A picture of another origin, served without leave to read it.
  await page.route('http://pictures.test/red.svg', (route) => route.fulfill({
    status: 200, contentType: 'image/svg+xml',
    body: '<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect width="4" height="4" fill="red"/></svg>',
  }));
  const seen = await page.evaluate(async () => {
    const canvas = (w, h, paint) => {
      const c = document.createElement('canvas');
      c.width = w;
      c.height = h;
      paint(c.getContext('2d'));
      return c;
    };
    const opaque = canvas(4, 4, (g) => { g.fillStyle = '#123456'; g.fillRect(0, 0, 4, 4); });
    const onePixel = canvas(4, 4, (g) => { g.fillStyle = '#123456'; g.fillRect(0, 0, 4, 4); g.clearRect(3, 3, 1, 1); });
    const picture = canvas(8, 8, (g) => { g.fillStyle = '#c00'; g.fillRect(0, 0, 8, 8); }).toDataURL();
    const foreign = await new Promise((resolve) => {
      const i = new Image();
      i.onload = () => resolve(i);
      i.onerror = () => resolve(null);
      i.src = 'http://pictures.test/red.svg';
    });
    const tainted = canvas(4, 4, (g) => g.drawImage(foreign, 0, 0));
    document.body.appendChild(tainted);
    let readable = true;
    try {
      tainted.getContext('2d').getImageData(0, 0, 1, 1);
    } catch (_) {
      readable = false;
    }
    const sizeOf = async (box) => {
      const url = await ExportEngine.drawImageToPng(picture, box);
      const i = new Image();
      i.src = url;
      await i.decode();
      return [url.slice(0, 15), i.naturalWidth, i.naturalHeight];
    };
    return {
      opaque: ExportEngine.encodeCanvas(opaque).slice(0, 15),
      onePixel: ExportEngine.encodeCanvas(onePixel).slice(0, 14),
      readable,
      tainted: await ExportEngine.rasteriseElement(tainted),
      small: await sizeOf({ w: 2, h: 1 }),
      wide: await sizeOf({ w: 20, h: 10 }),
      wider: await sizeOf({ w: 30, h: 10 }),
      none: await ExportEngine.drawImageToPng('data:image/png;base64,AAAA', { w: 1, h: 1 }),
      element: (await ExportEngine.rasteriseElement(opaque)).slice(0, 15),
    };
  });
  assert.equal(seen.opaque, 'data:image/jpeg');
  assert.equal(seen.onePixel, 'data:image/png');
  assert.deepEqual(seen.small, ['data:image/jpeg', 384, 192]);
  assert.deepEqual(seen.wide, ['data:image/jpeg', 2400, 1200]);
  assert.deepEqual(seen.wider, ['data:image/jpeg', 2880, 960]);
  assert.equal(seen.none, null, 'a picture that does not decode gives none');
  assert.equal(seen.element, 'data:image/jpeg', 'a readable canvas is its own picture');
  assert.equal(seen.readable, false, 'the foreign picture taints the canvas');
  assert.equal(seen.tainted, null, 'a canvas that cannot be read back gives no picture, and no failure');
  await page.close();
});
