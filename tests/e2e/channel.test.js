'use strict';
// The host channel end to end: page calls reach host commands and come back
// with their answers; nothing but a top-level page of our own origin gets a
// command run; host events reach listening pages.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { startApp, startDisplay, makeHome, sleep, waitFor } = require('./lib/app');
const { fromOtherOrigin, fromSandboxedFrame, REFUSED } = require('./lib/boundary');

let display;
let app;
let marks;

function markLines() {
  return fs.existsSync(marks) ? fs.readFileSync(marks, 'utf8').split('\n').filter(Boolean) : [];
}

before(async () => {
  display = await startDisplay();
  const home = makeHome('ovra-e2e-channel-');
  marks = path.join(home.root, 'marks.txt');
  // The web engine's memory comes from the system allocator, which gives a
  // big block back to the system once it is freed: a string the engine
  // still reads after freeing it is read from memory that is gone, so such
  // a fault shows every time instead of now and then.
  const freedIsGone = { Malloc: '1', MALLOC_MMAP_THRESHOLD_: '131072' };
  app = await startApp({ display, home, env: { OVRA_PROBE_MARKS: marks, ...freedIsGone } });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

describe('page calls', () => {
  it('reach host commands through DeckIO and come back with their answers', async () => {
    const cases = [
      ['probe_echo', { slide: 3, title: 'Ünïcode “quotes”' }, { args: { slide: 3, title: 'Ünïcode “quotes”' }, window: 'main' }],
      ['probe_echo', undefined, { args: {}, window: 'main' }],
      ['probe_later', { ms: 120 }, 120],
      ['probe_mark', { from: 'top page' }, true],
    ];
    for (const [cmd, args, want] of cases) {
      assert.deepEqual(await app.deckio(cmd, args), { value: want }, cmd);
    }
    assert.deepEqual(markLines(), ['{"from":"top page"}']);
  });

  it('answers calls that outlast the web engine\'s idle time, and the program lives on', async () => {
    // The engine lets go of the script context it reads the channel in
    // after ten seconds without a message and makes another for the next
    // reply: the late answer comes after such a wait, as a long import's
    // does on a busy machine, and many quick ones follow it, as the
    // import's slides do.
    const late = await app.deckio('probe_later', { ms: 11000, size: 1 << 20 });
    assert.equal(late.value.length, 1 << 20);
    const echoed = await app.run(async () => {
      let same = 0;
      for (let i = 0; i < 2000; i += 1) {
        const r = await window.DeckIO.invoke('probe_echo', { i, text: String(i).padStart(i % 1000, '.') });
        if (r.args.i === i) same += 1;
      }
      return same;
    });
    assert.deepEqual(echoed, { value: 2000 });
    assert.deepEqual(await app.deckio('probe_later', { ms: 11000 }), { value: 11000 });
    assert.deepEqual(await app.deckio('probe_echo', { after: 'late' }), { value: { args: { after: 'late' }, window: 'main' } });
  });

  it('carries bytes both ways', async () => {
    const got = await app.run(async () => {
      const shell = window.__OVRA_SHELL__;
      const reply = await shell.core.invoke('probe_bytes');
      const sent = await shell.core.invoke('probe_echo', new Uint8Array([1, 2, 3, 250]));
      return { isBuffer: reply instanceof ArrayBuffer, bytes: Array.from(new Uint8Array(reply)).slice(250), sent };
    });
    assert.deepEqual(got.value, {
      isBuffer: true,
      bytes: [250, 251, 252, 253, 254, 255],
      sent: { args: {}, bytes: 4, window: 'main' },
    });
  });

  it('carries files larger than a piece both ways, beside the rest of the call', async () => {
    // A piece is 3 MiB of bytes; these take one, two and four pieces.
    for (const size of [5, 3 * 1048576, 3 * 1048576 + 1, 10 * 1048576 + 7]) {
      const got = await app.run(async (n) => {
        const data = new Uint8Array(n);
        for (let i = 0; i < n; i++) data[i] = (i * 31 + (i >> 11)) & 255;
        const reply = await window.DeckIO.invoke('probe_turn', { data, tag: 'x' });
        const back = new Uint8Array(reply);
        let wrong = -1;
        for (let i = 0; i < n && wrong < 0; i++) if (back[i] !== 255 - data[i]) wrong = i;
        return { isBuffer: reply instanceof ArrayBuffer, length: back.length, wrong };
      }, size);
      assert.deepEqual(got.value, { isBuffer: true, length: size, wrong: -1 }, size + ' bytes: ' + JSON.stringify(got.error));
    }
    // A call whose rest cannot be written puts nothing.
    const refused = await app.run(() => {
      const loop = {};
      loop.self = loop;
      return window.DeckIO.invoke('probe_turn', { data: new Uint8Array(4), loop }).then(() => 'resolved', (e) => typeof e);
    });
    assert.equal(refused.value, 'string');
    assert.deepEqual(await app.invoke('channel|count'), { value: { putting: 0, held: 0 } }, 'every piece went with its call');
  });

  it('leaves no pieces with the host from a call refused once its pieces were put', async () => {
    // The host's reader refuses a lone surrogate, which the page writes
    // without a word: the call goes out only after its 7 MB were put.
    const got = await app.run(() => window.DeckIO.invoke('probe_turn', { data: new Uint8Array(7 << 20), note: '\ud800' })
      .then(() => 'resolved', (e) => e));
    assert.equal(got.value, 'This page may not call the host');
    assert.deepEqual(await app.invoke('channel|count'), { value: { putting: 0, held: 0 } });
  });

  it('rejects with the bare sentence', async () => {
    const cases = [
      ['no_such', 'Command no_such not found'],
      ['Probe_echo', 'Command Probe_echo not found'],
      ['probe_echo ', 'Command probe_echo  not found'],
      ['', 'Command  not found'],
      ['probe_fail', 'the probe failed on purpose'],
      ['probe_drop', 'The command ended without an answer'],
      ['plugin:dialog|open', 'The window "main" may not call dialog|open'],
      ['plugin:event|emit_to', 'The window "main" may not call event|emit_to'],
    ];
    for (const [cmd, sentence] of cases) {
      const got = await app.run(
        (c) => window.DeckIO.invoke(c, {}).then(
          () => 'resolved',
          (e) => ({ type: typeof e, text: e })),
        cmd);
      assert.deepEqual(got.value, { type: 'string', text: sentence }, JSON.stringify(cmd));
    }
  });

  it('keeps the key out of reach of the page; the canvas key it holds opens nothing', async () => {
    const got = await app.run(async () => {
      const shell = window.__OVRA_SHELL__;
      // The page holds the canvas key, for the bridge's greetings; no other
      // key is in reach.
      const text = (JSON.stringify(shell) + Object.getOwnPropertyNames(shell).join(',')).split(shell.canvasKey).join('');
      const h = window.webkit.messageHandlers.ovra;
      const call = await h.postMessage(JSON.stringify({ key: shell.canvasKey, cmd: 'get_total_slides', args: {} }));
      return { canvasKey: /^[0-9a-f]{64}$/.test(shell.canvasKey), hasKey: /[0-9a-f]{64}/.test(text), call, replaced: (() => {
        try {
          window.__OVRA_SHELL__ = {};
        } catch (_) {
          // strict code throws; either way the global stays
        }
        return window.__OVRA_SHELL__ === shell;
      })() };
    });
    assert.deepEqual(got.value, { canvasKey: true, hasKey: false, call: 'EThis page may not call the host', replaced: true });
  });
});

describe('the boundary', () => {
  it('runs no command for a sandboxed frame, however it posts', async () => {
    const before = markLines().length;
    const got = await fromSandboxedFrame(app, 'probe_mark', { from: 'slide' });
    assert.equal(got.handler, true, 'the channel is visible to the frame, as WebKitGTK does it');
    assert.equal(got.shell, 'undefined');
    for (const way of ['no key', 'guessed key', 'empty key', 'object', 'plugin']) assert.equal(got.ways[way], REFUSED, way);
    for (const way of ['parent global', 'top global']) assert.match(got.ways[way], /SecurityError/, way);
    assert.match(got.ways['own global'], /TypeError/);
    await sleep(300);
    assert.equal(markLines().length, before, 'a command ran for the frame');
    assert.match(app.output, /refused a host call: the message does not carry the invoke key/);
  });

  it('runs no command for a page of another origin', async () => {
    const before = markLines().length;
    const got = await fromOtherOrigin(app, 'probe_mark', { from: 'elsewhere' });
    assert.equal(got.shell, 'undefined');
    for (const way of ['no key', 'guessed key', 'empty key', 'object', 'plugin']) assert.equal(got.ways[way], REFUSED, way);
    await sleep(300);
    assert.equal(markLines().length, before);
    assert.match(app.output, /refused a host call: the calling page is not one of ours: http:\/\/127\.0\.0\.1/);
    // Back on our page, the same command runs again.
    assert.deepEqual(await app.deckio('probe_mark', { from: 'back home' }), { value: true });
    assert.equal(markLines().length, before + 1);
  });

  it('keeps the window on our pages when a page tries to leave', async () => {
    let asked = 0;
    const server = http.createServer((req, res) => {
      asked += 1;
      res.writeHead(200, { 'content-type': 'text/html' });
      res.end('<!doctype html><title>Away</title>');
    });
    await new Promise((r) => server.listen(0, '127.0.0.1', r));
    const away = 'http://localhost:' + server.address().port + '/away.html';
    try {
      await app.run((to) => {
        location.href = to;
      }, away);
      await waitFor('the server to be asked', async () => asked > 0);
      await sleep(500);
      assert.equal(await app.session.url(), 'ovra-app://localhost/index.html');
      assert.ok(app.output.includes('stays on its page instead of showing ' + away), app.output);
    } finally {
      server.close();
    }
  });
});

describe('events', () => {
  it('reach listening pages from host threads and from pages', async () => {
    const got = await app.run(async () => {
      const shell = window.__OVRA_SHELL__;
      const seen = [];
      const until = (n) => new Promise((resolve) => {
        const look = () => (seen.length >= n ? resolve() : setTimeout(look, 20));
        look();
      });
      const stop = await shell.event.listen('probe-event', (e) => seen.push([e.event, e.payload]));
      await shell.event.listen('page-event', (e) => seen.push([e.event, e.payload]));
      await shell.core.invoke('probe_emit', { event: 'probe-event', payload: { n: 1, text: 'é' } });
      await shell.core.invoke('probe_emit', { event: 'probe-event', payload: { n: 2 }, target: 'main' });
      await shell.core.invoke('probe_emit', { event: 'probe-event', payload: { n: 3 }, target: 'presenter' });
      await shell.core.invoke('probe_emit', { event: 'other-event', payload: { n: 4 } });
      await shell.event.emit('page-event', [1, 2]);
      // No page sends to one named window; events between windows go to all.
      const to = await shell.event.emitTo('main', 'page-event', 'to main').then(() => 'sent', (e) => e);
      seen.push(['emitTo', to]);
      await until(4);
      stop();
      // Events reach the page in the order they were sent, so once the
      // marker is in, the one after stop() would have been too.
      await shell.core.invoke('probe_emit', { event: 'probe-event', payload: { n: 5 } });
      await shell.event.emit('page-event', 'marker');
      await until(5);
      return seen;
    });
    assert.deepEqual(got.value, [
      ['probe-event', { n: 1, text: 'é' }],
      ['probe-event', { n: 2 }],
      ['page-event', [1, 2]],
      ['emitTo', 'The window "main" may not call event|emit_to'],
      ['page-event', 'marker'],
    ]);
  });
});
