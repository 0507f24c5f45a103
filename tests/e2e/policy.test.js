'use strict';
// The page security policy is enforced, not only sent: WebKitGTK applies the
// header of our custom-scheme pages, to the page and to the sandboxed slide
// frames that inherit it; the frames open no connection at all, the
// loopback address the page may reach included.

const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const http = require('node:http');
const { after, before, describe, it } = require('node:test');
const { startApp, startDisplay } = require('./lib/app');

const POLICY =
  "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'; " +
  "img-src 'self' data: blob: ovra-app://localhost/.deck/; font-src 'self' data:; connect-src 'self' ipc: https://ovraoffice.example " +
  'wss://ovraoffice.example https://deck.ovraoffice.example wss://deck.ovraoffice.example http://127.0.0.1:* ' +
  "ws://127.0.0.1:*; media-src 'self' blob:";

let display;
let app;
let ws;

// Enough of a WebSocket server to accept a handshake.
function startSocketServer() {
  const hosts = [];
  const server = http.createServer((req, res) => res.end());
  server.on('upgrade', (req, socket) => {
    hosts.push(req.headers.host);
    const accept = crypto
      .createHash('sha1')
      .update(req.headers['sec-websocket-key'] + '258EAFA5-E914-47DA-95CA-C5AB0DC85B11')
      .digest('base64');
    socket.on('error', () => {});
    socket.write('HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n' +
      'Sec-WebSocket-Accept: ' + accept + '\r\n\r\n');
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, hosts, port: server.address().port })));
}

// Runs in the page or in a frame: tries each connection and reports
// whether it opened and what the policy said.
function probeConnections(port) {
  const violations = [];
  document.addEventListener('securitypolicyviolation', (e) => violations.push(e.blockedURI));
  const socket = (url) => new Promise((resolve) => {
    let s;
    try {
      s = new WebSocket(url);
    } catch (e) {
      resolve('thrown ' + e.name);
      return;
    }
    s.onopen = () => {
      s.close();
      resolve('open');
    };
    s.onerror = () => resolve('error');
  });
  const get = (url) => fetch(url).then(() => 'fetched', (e) => 'failed ' + e.name);
  return Promise.all([
    socket('ws://127.0.0.1:' + port + '/'),
    socket('ws://localhost:' + port + '/'),
    get('https://example.com/'),
    get('https://ovraoffice.example/api/templates/'),
  ]).then((outcomes) => new Promise((r) => setTimeout(() => r({ outcomes, violations }), 300)));
}

before(async () => {
  display = await startDisplay();
  ws = await startSocketServer();
  app = await startApp({ display });
});

after(async () => {
  if (app) await app.stop();
  if (ws) ws.server.close();
  if (display) await display.stop();
});

describe('the policy header', () => {
  it('is on pages only and equals the configured policy', async () => {
    const got = await app.run(async () => {
      const header = async (p) => (await fetch(p)).headers.get('content-security-policy');
      const icons = await fetch('vendor/icons/icon-data.json');
      return {
        index: await header('index.html'),
        root: await header('/'),
        script: await header('deckio.js'),
        icons: icons.headers.get('content-security-policy'),
        iconsType: icons.headers.get('content-type'),
        iconsParse: typeof (await icons.json()),
        indexType: (await fetch('index.html')).headers.get('content-type'),
        // A page file with characters beyond ASCII arrives as written.
        dots: (await (await fetch('find-replace.js')).text()).includes('\u2026'),
      };
    });
    assert.deepEqual(got.value, {
      index: POLICY,
      root: POLICY,
      script: null,
      icons: null,
      iconsType: 'application/json; charset=utf-8',
      indexType: 'text/html; charset=utf-8',
      dots: true,
      iconsParse: 'object',
    });
  });
});

describe('enforcement', () => {
  it('lets inline script, styles and data: and blob: pictures work in a sandboxed slide frame', async () => {
    const got = await app.run(() => new Promise((resolve) => {
      const png = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==';
      const slide = `<div id="box" style="width: 37px">x</div><script>
        const load = (src) => new Promise((r) => { const i = new Image(); i.onload = () => r(i.naturalWidth); i.onerror = () => r('refused'); i.src = src; });
        const bytes = Uint8Array.from(atob('${png}'), (c) => c.charCodeAt(0));
        Promise.all([load('data:image/png;base64,${png}'), load(URL.createObjectURL(new Blob([bytes], { type: 'image/png' })))])
          .then(([data, blob]) => parent.postMessage({ slide: true, inline: 'ran',
            width: getComputedStyle(document.getElementById('box')).width, data, blob }, '*'));
      <\/script>`;
      const frame = document.createElement('iframe');
      frame.setAttribute('sandbox', 'allow-scripts');
      frame.srcdoc = slide;
      window.addEventListener('message', (e) => e.data && e.data.slide && resolve(e.data));
      document.body.appendChild(frame);
    }));
    assert.deepEqual(got.value, { slide: true, inline: 'ran', width: '37px', data: 1, blob: 1 });
  });

  it('lets the page reach 127.0.0.1 and our sites, and refuses localhost and other hosts', async () => {
    ws.hosts.length = 0;
    const got = await app.run(probeConnections, ws.port);
    const [loopback, localhost, other, family] = got.value.outcomes;
    assert.equal(loopback, 'open');
    assert.notEqual(localhost, 'open');
    assert.equal(other, 'failed TypeError');
    assert.equal(family, 'failed TypeError');
    const blocked = got.value.violations.map((u) => u.replace(/\/$/, ''));
    assert.ok(blocked.includes('ws://localhost:' + ws.port), JSON.stringify(got.value));
    assert.ok(blocked.some((u) => u.startsWith('https://example.com')), JSON.stringify(got.value));
    assert.ok(!blocked.some((u) => u.includes('ovraoffice.example')), JSON.stringify(got.value));
    assert.ok(!blocked.some((u) => u.includes('127.0.0.1')), JSON.stringify(got.value));
    assert.deepEqual(ws.hosts, ['127.0.0.1:' + ws.port]);
  });

  it('lets a sandboxed slide frame open no connection, not even to 127.0.0.1', async () => {
    ws.hosts.length = 0;
    const got = await app.run((port, probe) => new Promise((resolve) => {
      const frame = document.createElement('iframe');
      frame.setAttribute('sandbox', 'allow-scripts');
      frame.srcdoc = `<script>(${probe})(${port}).then((r) => parent.postMessage({ slide: true, r }, '*'));<\/script>`;
      window.addEventListener('message', (e) => e.data && e.data.slide && resolve(e.data.r));
      document.body.appendChild(frame);
    }), ws.port, probeConnections.toString());
    const [loopback, localhost, other, family] = got.value.outcomes;
    assert.deepEqual([loopback, localhost, other, family], ['error', 'thrown SecurityError', 'failed TypeError', 'failed TypeError'],
      JSON.stringify(got.value));
    assert.deepEqual(ws.hosts, []);
  });

  it('plays media from blob: addresses and refuses data: media', async () => {
    const got = await app.run(() => {
      // One second of silence as 8 kHz 8-bit mono WAV.
      const rate = 8000;
      const bytes = new Uint8Array(44 + rate);
      const view = new DataView(bytes.buffer);
      const text = (at, s) => [...s].forEach((c, i) => (bytes[at + i] = c.charCodeAt(0)));
      text(0, 'RIFF');
      view.setUint32(4, 36 + rate, true);
      text(8, 'WAVEfmt ');
      view.setUint32(16, 16, true);
      view.setUint16(20, 1, true);
      view.setUint16(22, 1, true);
      view.setUint32(24, rate, true);
      view.setUint32(28, rate, true);
      view.setUint16(32, 1, true);
      view.setUint16(34, 8, true);
      text(36, 'data');
      view.setUint32(40, rate, true);
      bytes.fill(128, 44);
      const violations = [];
      document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective + ' ' + e.blockedURI.slice(0, 5)));
      const play = (src) => new Promise((resolve) => {
        const a = new Audio();
        a.onloadedmetadata = () => resolve('loaded ' + Math.round(a.duration));
        a.onerror = () => resolve('error');
        a.src = src;
        // The first media element of a fresh home builds the media
        // framework's plugin registry, which takes long on a busy machine.
        setTimeout(() => resolve('no answer'), 25000);
      });
      let binary = '';
      bytes.forEach((b) => (binary += String.fromCharCode(b)));
      return Promise.all([
        play(URL.createObjectURL(new Blob([bytes], { type: 'audio/wav' }))),
        play('data:audio/wav;base64,' + btoa(binary)),
      ]).then((outcomes) => ({ outcomes, violations }));
    });
    assert.equal(got.value.outcomes[0], 'loaded 1', JSON.stringify(got.value));
    assert.notEqual(got.value.outcomes[1], 'loaded 1', JSON.stringify(got.value));
    assert.ok(got.value.violations.includes('media-src data'), JSON.stringify(got.value));
  });
});
