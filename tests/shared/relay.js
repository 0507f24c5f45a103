'use strict';
// A stand-in for the streaming relay on the account site, speaking what the
// program relies on of it: presenters on "/ws/present/{key}" and watchers
// on "/ws/watch/{code}", for the rooms a test registers. It forwards the
// presenter's "deck", "slide" and "interact" to every watcher; a watcher it
// accepts gets the current deck with the current index, "waiting" while
// nobody presents, or "ended" after "end"; a room is dropped with its
// presenter; what watchers send is ignored. Its closes: 4001 a second
// presenter, 4002 a message of an unknown type, 4003 an expired room, 4004
// an unknown key or code, 4005 a full room. Every connection, message and
// close is kept in `heard`, in order.
//
// `attachRelay(server)` adds it to an HTTP server of the caller's (the
// stand-in account site shares its port); `startRelay()` runs it alone on
// 127.0.0.1 with a port of the system's choice.

const http = require('node:http');
const { WebSocketServer } = require('ws');

const WAIT_MS = 30000;

function attachRelay(server) {
  const wss = new WebSocketServer({ noServer: true });
  const rooms = new Map();
  const heard = [];
  const waiters = [];

  function note(entry) {
    heard.push(entry);
    for (const w of waiters.slice()) {
      if (!w.test(entry)) continue;
      waiters.splice(waiters.indexOf(w), 1);
      clearTimeout(w.timer);
      w.resolve(entry);
    }
  }

  function roomByKey(key) {
    for (const room of rooms.values()) if (room.key === key) return room;
    return null;
  }

  const sendTo = (room, message) => {
    const text = JSON.stringify(message);
    for (const w of room.watchers) w.send(text);
  };

  function present(ws, key) {
    const room = roomByKey(key);
    const end = (code) => {
      note({ role: 'presenter', event: 'refused', key, code });
      ws.close(code);
    };
    if (!room) return end(4004);
    if (room.expired) return end(4003);
    if (room.presenter) return end(4001);
    room.presenter = ws;
    room.ended = false;
    note({ role: 'presenter', event: 'open', key, code: room.code });
    ws.on('message', (data, binary) => {
      const text = binary ? null : data.toString();
      let m = null;
      try {
        m = JSON.parse(text);
      } catch (_) {
        m = null;
      }
      note({ role: 'presenter', event: 'message', code: room.code, type: m && m.type, message: m, text });
      if (room.presenter !== ws) return;
      switch (m && m.type) {
        case 'deck':
          room.deck = { slides: m.slides, shape: m.shape === undefined ? null : m.shape };
          room.index = 0;
          sendTo(room, { type: 'deck', slides: room.deck.slides, index: 0, shape: room.deck.shape });
          return;
        case 'slide':
          room.index = m.index;
          sendTo(room, { type: 'slide', index: m.index });
          return;
        case 'interact':
          sendTo(room, { type: 'interact', event: m.event });
          return;
        case 'ping':
          return;
        case 'end':
          room.ended = true;
          room.deck = null;
          room.index = 0;
          sendTo(room, { type: 'ended' });
          return;
        default:
          ws.close(4002);
      }
    });
    ws.on('close', (code) => {
      note({ role: 'presenter', event: 'close', code: room.code, closeCode: code });
      if (room.presenter !== ws) return;
      room.presenter = null;
      // The room goes with its presenter; a new connection starts empty.
      room.deck = null;
      room.index = 0;
      if (!room.ended) sendTo(room, { type: 'waiting' });
    });
  }

  function watch(ws, code) {
    const room = rooms.get(code);
    const end = (closeCode) => {
      note({ role: 'watcher', event: 'refused', code, closeCode });
      ws.close(closeCode);
    };
    if (!room) return end(4004);
    if (room.expired) return end(4003);
    if (room.watchers.size >= room.capacity) return end(4005);
    room.watchers.add(ws);
    note({ role: 'watcher', event: 'open', code });
    if (room.deck) ws.send(JSON.stringify({ type: 'deck', slides: room.deck.slides, index: room.index, shape: room.deck.shape }));
    else ws.send(JSON.stringify({ type: room.ended ? 'ended' : 'waiting' }));
    ws.on('message', (data) => note({ role: 'watcher', event: 'message', code, text: data.toString() }));
    ws.on('close', (closeCode) => {
      room.watchers.delete(ws);
      note({ role: 'watcher', event: 'close', code, closeCode });
    });
  }

  function onUpgrade(req, socket, head) {
    const path = new URL(req.url, 'http://127.0.0.1').pathname;
    const m = /^\/ws\/(present|watch)\/([^/]+)$/.exec(path);
    if (!m) {
      socket.destroy();
      return;
    }
    wss.handleUpgrade(req, socket, head, (ws) => (m[1] === 'present' ? present(ws, m[2]) : watch(ws, m[2])));
  }
  server.on('upgrade', onUpgrade);

  return {
    heard,
    // A room: the presenter's key, the watchers' code; `capacity` watchers
    // at most; an `expired` room refuses both sides.
    register(key, code, { capacity = 50, expired = false } = {}) {
      rooms.set(code, { key, code, capacity, expired, presenter: null, watchers: new Set(), deck: null, index: 0, ended: false });
    },
    // The presenter's messages, in order, as the relay read them.
    presented: (type) => heard.filter((h) => h.role === 'presenter' && h.event === 'message' && (!type || h.type === type))
      .map((h) => h.message),
    // Drops the presenter's socket as a failing network would.
    dropPresenter(code) {
      const room = rooms.get(code);
      if (room && room.presenter) room.presenter.terminate();
    },
    // Closes the presenter of the room with this key, with `closeCode`.
    closePresenter(key, closeCode) {
      const room = roomByKey(key);
      if (room && room.presenter) room.presenter.close(closeCode);
    },
    // Texts sent as they are to every watcher of the room.
    sendToWatchers(code, texts) {
      const room = rooms.get(code);
      for (const text of texts) for (const w of room ? room.watchers : []) w.send(text);
    },
    // The first entry of `heard`, from `from` on, that passes `test`; waits
    // for one to come, for `ms` at most.
    next(test, { from = 0, ms = WAIT_MS, what = 'the relay to hear it' } = {}) {
      const had = heard.slice(from).find(test);
      if (had) return Promise.resolve(had);
      // Made now, so that a timeout names the wait that failed.
      const timedOut = new Error('timed out waiting for ' + what);
      return new Promise((resolve, reject) => {
        const w = { test, resolve };
        w.timer = setTimeout(() => {
          waiters.splice(waiters.indexOf(w), 1);
          const since = heard.slice(from).map((h) => h.role + ' ' + h.event + (h.type ? ' ' + h.type : '') +
            (h.closeCode !== undefined ? ' ' + h.closeCode : ''));
          timedOut.message += '; heard since: ' + (since.slice(-12).join(', ') || 'nothing');
          reject(timedOut);
        }, ms);
        waiters.push(w);
      });
    },
    close() {
      server.off('upgrade', onUpgrade);
      for (const ws of wss.clients) ws.terminate();
      for (const w of waiters.splice(0)) clearTimeout(w.timer);
      wss.close();
    },
  };
}

async function startRelay() {
  const server = http.createServer((req, res) => {
    res.writeHead(404, { 'content-type': 'text/plain' });
    res.end('not here');
  });
  const relay = attachRelay(server);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const site = 'http://127.0.0.1:' + server.address().port;
  return Object.assign(relay, {
    site,
    async stop() {
      relay.close();
      await new Promise((resolve) => server.close(resolve));
    },
  });
}

module.exports = { attachRelay, startRelay };
