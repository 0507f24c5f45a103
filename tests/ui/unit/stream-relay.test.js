'use strict';
// The presenter's session and a watcher's connection against the stand-in
// relay on 127.0.0.1: what the room is sent and in what order, what a
// dropped connection restores by itself, and how each of the relay's
// closes ends or retries either side.

const test = require('node:test');
const assert = require('node:assert/strict');
const { WebSocket } = require('ws');
const Stream = require('../../../ui/stream.js');
const { startRelay } = require('../../shared/relay.js');

const KEY = 'key-abcdefghijklmnop';
const CODE = 'k3n9x2q';
const SLIDES = ['<!DOCTYPE html><html><body><h1>One</h1></body></html>', '<!DOCTYPE html><html><body><h1>Two</h1></body></html>'];
const SHAPE = { mode: 'responsive', width: 1920, height: 1080 };

let relay;
test.before(async () => {
  globalThis.WebSocket = WebSocket;
  relay = await startRelay();
});
test.after(async () => {
  await relay.stop();
  delete globalThis.WebSocket;
});

const present = (key) => relay.site.replace('http:', 'ws:') + '/ws/present/' + key;
const watch = (code) => relay.site.replace('http:', 'ws:') + '/ws/watch/' + code;

// A state handler that keeps every state, and waits for one.
function recorder() {
  const states = [];
  const waiting = [];
  const state = (s, detail) => {
    states.push(detail ? s + ': ' + detail : s);
    for (const w of waiting.splice(0)) if (!w(states)) waiting.push(w);
  };
  const reach = (wanted, ms = 20000) => new Promise((resolve, reject) => {
    const check = (all) => {
      if (!all.includes(wanted)) return false;
      clearTimeout(timer);
      resolve(all.slice());
      return true;
    };
    const timer = setTimeout(() => reject(new Error('no state ' + wanted + ' in ' + JSON.stringify(states))), ms);
    if (!check(states)) waiting.push(check);
  });
  return { states, state, reach };
}

// A watcher's handler calls, in order.
function watcher(code) {
  const seen = recorder();
  const got = [];
  const audience = Stream.Audience(watch(code), {
    deck: (slides, index, shape) => got.push(['deck', slides.length, index, shape.mode]),
    slide: (index) => got.push(['slide', index]),
    interact: (event) => got.push(['interact', event.kind, event.path.join('.')]),
    state: seen.state,
  });
  return { audience, got, ...seen };
}

const typesFrom = (from) => relay.heard.slice(from).filter((h) => h.role === 'presenter' && h.event === 'message').map((h) => h.type);

test('deck then slide; a dropped session restores both unasked; an interaction made while closed never arrives', async () => {
  relay.register(KEY, CODE);
  const from = relay.heard.length;
  const p = recorder();
  const session = Stream.Session(present(KEY), { state: p.state });
  session.send({ slides: SLIDES, shape: SHAPE });
  session.show(1);
  await p.reach('live');
  await relay.next((h) => h.type === 'slide', { from });
  assert.deepEqual(relay.presented().slice(-2), [
    { type: 'deck', slides: SLIDES, shape: SHAPE }, { type: 'slide', index: 1 },
  ]);
  const w = watcher(CODE);
  await w.reach('connected');
  await waitUntil(() => w.got.length >= 1);
  assert.deepEqual(w.got, [['deck', 2, 1, 'responsive']], 'a watcher joining late is given the deck at the current slide');

  const dropped = relay.heard.length;
  relay.dropPresenter(CODE);
  await p.reach('reconnecting');
  session.interact({ kind: 'click', path: [1, 0] });
  await relay.next((h) => h.role === 'presenter' && h.type === 'slide', { from: dropped });
  assert.deepEqual(typesFrom(dropped), ['deck', 'slide'], 'the room gets the deck and then the slide back');
  assert.deepEqual(relay.presented().slice(-1), [{ type: 'slide', index: 1 }]);

  session.interact({ kind: 'click', path: [1, 2] });
  await relay.next((h) => h.type === 'interact', { from: dropped });
  await waitUntil(() => w.got.some((g) => g[0] === 'interact'));
  assert.deepEqual(w.got.filter((g) => g[0] === 'interact'), [['interact', 'click', '1.2']], 'only the interaction made while open');
  assert.deepEqual(w.states.filter((s) => s !== 'connected'), ['waiting'], 'the watcher saw the room empty meanwhile');

  const stopping = relay.heard.length;
  session.stop();
  await relay.next((h) => h.role === 'presenter' && h.event === 'close', { from: stopping });
  assert.deepEqual(typesFrom(stopping), ['end']);
  assert.equal(p.states[p.states.length - 1], 'stopped');
  await w.reach('ended');
  w.audience.leave();
  assert.equal(w.states[w.states.length - 1], 'left');
});

test("the relay's closes: 4001 to 4004 end a presenter with their sentences, 4005 is tried again", async () => {
  relay.register('key-holder-abcdefgh', 'taken1');
  relay.register('key-expired-abcdefg', 'expired1', { expired: true });
  relay.register('key-talker-abcdefgh', 'talker1');
  relay.register('key-full-abcdefghij', 'full1');
  const holder = recorder();
  const first = Stream.Session(present('key-holder-abcdefgh'), { state: holder.state });
  await holder.reach('live');
  const cases = [
    ['a second presenter', 'key-holder-abcdefgh', null, 'refused: Something else is already presenting there.'],
    ['a rejected message', 'key-talker-abcdefgh', 4002, 'refused: The relay rejected what this app sent.'],
    ['an expired destination', 'key-expired-abcdefg', null, 'refused: That destination has expired.'],
    ['an unknown key', 'key-nobody-abcdefgh', null, 'refused: That streaming address was not recognised.'],
  ];
  for (const [why, key, closeWith, ending] of cases) {
    const r = recorder();
    const session = Stream.Session(present(key), { state: r.state });
    if (closeWith) {
      await r.reach('live');
      relay.closePresenter(key, closeWith);
    }
    const states = await r.reach(ending);
    assert.ok(!states.includes('reconnecting'), why);
    session.stop();
  }

  // 4005 is a watcher's limit; to a presenter it is one more close.
  const full = recorder();
  const session = Stream.Session(present('key-full-abcdefghij'), { state: full.state });
  session.send(SLIDES);
  await full.reach('live');
  await relay.next((h) => h.role === 'presenter' && h.code === 'full1' && h.type === 'deck');
  const from = relay.heard.length;
  relay.closePresenter('key-full-abcdefghij', 4005);
  await full.reach('reconnecting');
  await relay.next((h) => h.role === 'presenter' && h.code === 'full1' && h.type === 'deck', { from });
  assert.deepEqual(full.states, ['live', 'reconnecting', 'live']);
  session.stop();
  first.stop();
});

test('a watcher: 4003, 4004 and 4005 end it; a second deck replaces the first; broken messages are ignored', async () => {
  relay.register('key-room-abcdefghij', 'room1', { capacity: 1 });
  relay.register('key-old-abcdefghijk', 'old01', { expired: true });
  const p = recorder();
  const session = Stream.Session(present('key-room-abcdefghij'), { state: p.state });
  await p.reach('live');
  const w = watcher('room1');
  await w.reach('waiting');
  for (const [code, ending] of [['old01', 'expired'], ['nobody1', 'unknown'], ['room1', 'full']]) {
    const other = watcher(code);
    assert.deepEqual(await other.reach(ending), ['connected', ending], code);
  }

  session.send(SLIDES);
  session.send({ slides: SLIDES.slice(0, 1), shape: { mode: 'fixed', width: 800, height: 600 } });
  session.show(0);
  await waitUntil(() => w.got.length >= 3);
  assert.deepEqual(w.got, [['deck', 2, 0, 'responsive'], ['deck', 1, 0, 'fixed'], ['slide', 0]], 'the deck handler runs for each deck');

  // What a garbled relay might send: each is ignored, and the good one
  // after them lands.
  relay.sendToWatchers('room1', [
    'not json', '[]', '{"type":"deck","slides":[1,2]}', '{"type":"deck","slides":["a"],"index":1.5}',
    '{"type":"slide","index":"2"}', '{"type":"slide","index":-1}', '{"type":"interact","event":{"kind":"click","path":["0"]}}',
    '{"type":"interact","event":{"kind":"hover","path":[0]}}', '{"type":"interact","event":{"kind":"input","path":[0],"value":5}}',
    '{"type":"mystery"}', '{"type":"slide","index":3}',
  ]);
  await waitUntil(() => w.got.length >= 4);
  assert.deepEqual(w.got.slice(3), [['slide', 3]]);
  assert.deepEqual(w.states, ['connected', 'waiting']);
  session.stop();
  w.audience.leave();
});

function waitUntil(probe, ms = 20000) {
  const until = Date.now() + ms;
  return new Promise((resolve, reject) => {
    const look = () => {
      if (probe()) return resolve();
      if (Date.now() > until) return reject(new Error('timed out'));
      setTimeout(look, 20);
    };
    look();
  });
}
