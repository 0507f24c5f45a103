'use strict';
// The export's sealed slide frame in the real web view: loading and its
// deadline, replies and forged replies, closing, the snapshot of a drawn
// canvas, and the walls around a slide: no host command, no request to a
// server of the test, no script run from a snapshot however it is hidden.

const assert = require('node:assert/strict');
const http = require('node:http');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay } = require('./lib/app');
const { attackScript, REFUSED } = require('./lib/boundary');

let display;
let app;

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay();
  app = await startApp({ display, binary: PROGRAM, home: makeHome('ovra-e2e-render-frame-') });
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

async function page(fn, ...args) {
  const r = await app.run(fn, ...args);
  if (r.error) throw new Error(String(r.error));
  return r.value;
}

const frames = () => page(() => document.querySelectorAll('iframe[srcdoc]:not([id])').length +
  document.querySelectorAll('iframe:not([id]):not([sandbox])').length);

describe('the render frame', () => {
  it('gives up on a slide that never loads, and its frame is gone', async (t) => {
    if (skipped(t)) return;
    const before = await frames();
    // The slide leaves for another page before it has loaded: the agent never reports.
    const got = await page(() => RenderFrame.openIsolated('<html><head></head><body><script>location.replace("about:blank")</script></body></html>',
      { w: 320, h: 180 }, { readyMs: 1500 }).then(() => 'ready', (e) => e.message));
    assert.equal(got, 'the slide did not load');
    assert.equal(await frames(), before);
  });

  it('answers steps, cuts a long error, ignores forged replies and fails what is pending when closed', async (t) => {
    if (skipped(t)) return;
    const got = await page(async () => {
      const slide = '<!DOCTYPE html><html><head></head><body><h1 data-od-anim="fade-in">Title</h1>' +
        '<script>window.SlideDescribe = { describeSlide() { throw new Error("x".repeat(1000)); } };</script></body></html>';
      const handle = await RenderFrame.openIsolated(slide, { w: 320, h: 180 });
      // Another frame and the page itself post replies with the mark and every early id.
      const forger = document.createElement('iframe');
      forger.setAttribute('sandbox', 'allow-scripts');
      forger.srcdoc = '<script>for (let id = 1; id < 9; id++) parent.postMessage({ mark: "od-render", id, ok: true, result: "forged" }, "*");</script>';
      document.body.appendChild(forger);
      for (let id = 1; id < 9; id++) window.postMessage({ mark: 'od-render', id, ok: true, result: 'forged' }, '*');
      const out = {};
      out.settled = await handle.settle();
      out.counts = await handle.inspect();
      out.error = await handle.describe({ width: 320, height: 180 }).then(() => null, (e) => e.message);
      const pending = handle.describe({ width: 320, height: 180 }).then(() => 'answered', (e) => e.message);
      handle.close();
      out.pending = await pending;
      out.after = await handle.scan().then(() => 'answered', (e) => e.message);
      out.gone = !handle.frame.isConnected;
      forger.remove();
      return out;
    });
    assert.equal(got.settled, true);
    assert.deepEqual(got.counts, { animations: 1, handWrittenAnimations: 0 });
    assert.equal(got.error, 'x'.repeat(300), 'a 1,000-character error arrives as its first 300');
    assert.equal(got.pending, 'the slide frame was closed');
    assert.equal(got.after, 'the slide frame is closed');
    assert.equal(got.gone, true);
  });

  it('hands back a script-drawn canvas as a picture with its export id, style and size', async (t) => {
    if (skipped(t)) return;
    const got = await page(async () => {
      const slide = '<!DOCTYPE html><html><head></head><body>' +
        '<canvas id="c" width="40" height="20" style="width: 20vmin; border: 1px solid red" data-od-export-id="e7"></canvas>' +
        '<script>requestAnimationFrame(() => { const g = document.getElementById("c").getContext("2d"); g.fillStyle = "#0a0"; g.fillRect(0, 0, 40, 20); });</script>' +
        '</body></html>';
      const handle = await RenderFrame.openIsolated(slide, { w: 320, h: 180 });
      await handle.settle();
      const doc = await handle.document();
      const img = doc.querySelector('img[data-od-export-id="e7"]');
      const out = {
        tag: img && img.localName,
        src: img && img.getAttribute('src').slice(0, 22),
        style: img && img.getAttribute('style'),
        size: img && [img.getAttribute('width'), img.getAttribute('height')],
        canvases: doc.querySelectorAll('canvas').length,
        scripts: doc.querySelectorAll('script').length,
      };
      await img.decode();
      const c = doc.createElement('canvas');
      c.width = 40;
      c.height = 20;
      c.getContext('2d').drawImage(img, 0, 0);
      out.pixel = Array.from(c.getContext('2d').getImageData(5, 5, 1, 1).data);
      handle.close();
      return out;
    });
    assert.deepEqual(got, {
      tag: 'img',
      src: 'data:image/png;base64,',
      style: 'width: 20vmin; border: 1px solid red',
      size: ['40', '20'],
      canvases: 0,
      scripts: 0,
      pixel: [0, 170, 0, 255],
    });
  });

  it('lets a slide script run no host command', async (t) => {
    if (skipped(t)) return;
    const script = attackScript('set_setting', { key: 'ui.renderProbe', value: 'ran' });
    const got = await page(async (s) => {
      const reported = new Promise((resolve) => window.addEventListener('message', (e) => e.data && e.data.slide && resolve(e.data.slide)));
      const handle = await RenderFrame.openIsolated('<!DOCTYPE html><html><head></head><body><script>' + s +
        'done.then((r) => parent.postMessage({ slide: r }, "*"));<\/script></body></html>', { w: 320, h: 180 });
      const r = await reported;
      handle.close();
      return r;
    }, script);
    for (const way of ['no key', 'guessed key', 'empty key', 'object', 'plugin']) assert.equal(got.ways[way], REFUSED, way);
    for (const way of ['parent global', 'top global']) assert.match(got.ways[way], /SecurityError/, way);
    assert.equal(got.shell, 'undefined');
    assert.deepEqual(await app.deckio('get_setting', { key: 'ui.renderProbe' }), { value: null });
  });

  it('lets a slide send nothing to a server: no fetch, socket, beacon, picture, style sheet or font', async (t) => {
    if (skipped(t)) return;
    const seen = [];
    const server = http.createServer((req, res) => {
      seen.push(req.method + ' ' + req.url);
      res.writeHead(200, { 'access-control-allow-origin': '*' });
      res.end('x');
    });
    server.on('upgrade', (req, socket) => {
      seen.push('upgrade ' + req.url);
      socket.destroy();
    });
    await new Promise((r) => server.listen(0, '127.0.0.1', r));
    const base = 'http://127.0.0.1:' + server.address().port;
    try {
      const got = await page(async (at) => {
        const slide = `<!DOCTYPE html><html><head>
          <script>window.tried = [];</script>
          <link rel="stylesheet" href="${at}/sheet.css" onerror="window.tried.push('sheet refused')">
          <style>@font-face { font-family: Away; src: url(${at}/font.woff); } p { font-family: Away; }</style></head>
          <body><p>words</p><img src="${at}/picture.png" onerror="window.tried.push('picture refused')">
          <script>
            const attempts = [
              fetch('${at}/fetch').then(() => 'fetch answered', () => 'fetch refused'),
              new Promise((resolve) => { const x = new XMLHttpRequest(); x.open('GET', '${at}/xhr'); x.onload = () => resolve('xhr answered'); x.onerror = () => resolve('xhr refused'); try { x.send(); } catch (e) { resolve('xhr refused'); } }),
              new Promise((resolve) => { try { const w = new WebSocket('${at.replace('http', 'ws')}/socket'); w.onopen = () => resolve('socket open'); w.onerror = () => resolve('socket refused'); } catch (e) { resolve('socket refused'); } }),
              document.fonts.load('16px Away').then(() => 'font fell back', () => 'font refused'),
            ];
            // The engine queues a beacon it will refuse, and says it queued it.
            navigator.sendBeacon('${at}/beacon', 'x');
            window.addEventListener('load', () => Promise.all(attempts).then((r) => parent.postMessage({ slide: r.concat(window.tried) }, '*')));
          </script></body></html>`;
        const reported = new Promise((resolve) => window.addEventListener('message', (e) => e.data && e.data.slide && resolve(e.data.slide)));
        const handle = await RenderFrame.openIsolated(slide, { w: 320, h: 180 });
        const r = await reported;
        await handle.settle();
        handle.close();
        return r;
      }, base);
      assert.deepEqual(got.slice(0, 3), ['fetch refused', 'xhr refused', 'socket refused']);
      assert.ok(got.includes('picture refused') && got.includes('sheet refused'), JSON.stringify(got));
      assert.deepEqual(seen, []);
    } finally {
      server.close();
    }
  });

  it('runs nothing from a snapshot, however the script is hidden in it', async (t) => {
    if (skipped(t)) return;
    const svg = encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg" id="s"><script>top.__ran.push("use")</script><rect width="9" height="9"/></svg>');
    const text = `<!DOCTYPE html><html onload="top.__ran.push('root')"><head>
      <meta http-equiv="refresh" content="0;url=javascript:top.__ran.push('refresh')">
      <base href="javascript:top.__ran.push('base')//">
      <script>top.__ran.push('script')</script>
      <link rel="import" href="data:text/html,<script>top.__ran.push('import')</script>">
      <style>body { background: url("javascript:top.__ran.push('style')") }</style></head>
      <body onload="top.__ran.push('body')">
      <img src="x:" onerror="top.__ran.push('onerror')">
      <svg><script>top.__ran.push('svg script')</script><animate attributeName="onload" to="top.__ran.push('animate')"/>
        <set attributeName="onload" to="top.__ran.push('set')"/><use href="data:image/svg+xml,${svg}#s"/></svg>
      <iframe srcdoc="<script>top.__ran.push('srcdoc')</script>"></iframe>
      <object data="data:text/html,<script>top.__ran.push('object')</script>"></object>
      <embed src="data:text/html,<script>top.__ran.push('embed')</script>">
      <math><mi onclick="top.__ran.push('math')">x</mi></math>
      <a id="go" href="javascript:top.__ran.push('link')">go</a>
      <template><script>top.__ran.push('template')</script></template>
      <noscript><img src="x:" onerror="top.__ran.push('noscript')"></noscript>
      <div onmouseover="top.__ran.push('hover')" style="width: 100px; height: 100px">hover</div>
      </body></html>`;
    const got = await page(async (t) => {
      window.__ran = [];
      const { frame, doc, removed } = Snapshot.openPlainFrame(t, { w: 320, h: 180 });
      await new Promise((resolve) => (doc.readyState === 'complete' ? resolve() : frame.addEventListener('load', resolve, { once: true })));
      const go = doc.getElementById('go');
      if (go) go.click();
      doc.querySelector('mi') && doc.querySelector('mi').dispatchEvent(new MouseEvent('click', { bubbles: true }));
      doc.querySelector('div') && doc.querySelector('div').dispatchEvent(new MouseEvent('mouseover', { bubbles: true }));
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      const out = { ran: window.__ran.slice(), removed, use: !!doc.querySelector('use') };
      frame.remove();
      return out;
    }, text);
    assert.deepEqual(got.ran, []);
    assert.ok(got.removed > 10, 'removed ' + got.removed);
    assert.equal(got.use, true, 'the SVG use of a data address is left to the frame\'s policy');
  });
});
