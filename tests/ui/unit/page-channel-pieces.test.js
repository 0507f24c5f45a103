'use strict';
// The page API's byte pieces over a stand-in host channel: files go to the
// host in pieces of the size the host names, come back in pieces, and
// whatever a call put or was handed is let go of when the call ends half
// way.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const CORE = fs.readFileSync(path.join(__dirname, '../../../host/window/page-api/core.js'), 'utf8');
const ORIGIN = 'ovra-app://localhost';
// Eight characters a piece: six bytes.
const PIECE_CHARS = 8;

// A page whose host keeps what is put, as the shell does, and answers the
// call as `answer` says; every message is recorded.
function pageWithHost({ refusePut = -1, answer = () => 'Jnull', refuseTake = -1 } = {}) {
  const sent = [];
  const puts = new Map();
  const held = new Map();
  let putCount = 0;
  let takeCount = 0;
  const reply = (message) => {
    const call = JSON.parse(typeof message === 'string' ? message : message.call);
    sent.push({ cmd: call.cmd, args: call.args, piece: typeof message === 'string' ? null : message.bytes[0] });
    if (call.cmd === 'channel|put') {
      if (putCount++ === refusePut) {
        puts.delete(call.args.id);
        return 'EA page may hand the host at most 1 GiB at once';
      }
      puts.set(call.args.id, (puts.get(call.args.id) || '') + message.bytes[0]);
      return 'Jnull';
    }
    if (call.cmd === 'channel|take') {
      const text = held.get(call.args.id);
      if (takeCount++ === refuseTake || text === undefined) return 'EThat answer is not held';
      const piece = text.slice(call.args.at, call.args.at + PIECE_CHARS);
      if (call.args.at + piece.length >= text.length) held.delete(call.args.id);
      return 'T' + piece;
    }
    if (call.cmd === 'channel|drop') {
      for (const id of call.args.puts || []) puts.delete(id);
      if (call.args.held !== undefined) held.delete(call.args.held);
      return 'Jnull';
    }
    const taken = (call.pieces || []).map((id) => puts.get(id));
    for (const id of call.pieces || []) puts.delete(id);
    return answer(call, taken, (text) => {
      const id = held.size + 1;
      held.set(id, text);
      return id;
    });
  };
  const win = {
    location: { origin: ORIGIN },
    atob: (t) => Buffer.from(t, 'base64').toString('binary'),
    btoa: (t) => Buffer.from(t, 'binary').toString('base64'),
    setTimeout: (f) => setImmediate(f),
    webkit: { messageHandlers: { ovra: { postMessage: (m) => Promise.resolve(reply(m)) } } },
  };
  win.window = win;
  win.top = win;
  const facts = JSON.stringify({ key: 'k', label: 'main', name: 'Deck', version: '1', identifier: 'x', origin: ORIGIN,
    channel: 'ovra', canvasKey: 'c', pieceChars: PIECE_CHARS });
  vm.runInNewContext(CORE.replace('__OVRA_FACTS__', facts), Object.assign(win, { console }));
  return { invoke: win.__OVRA_SHELL__.core.invoke, sent, puts, held };
}

const settle = async () => {
  for (let i = 0; i < 20; i += 1) await new Promise((r) => setImmediate(r));
};
const bytes = (n) => Uint8Array.from({ length: n }, (_, i) => (i * 7) & 255);
const outcome = (promise) => promise.then((v) => ({ value: v }), (e) => ({ error: e }));

test('a file goes in pieces of the size the host names and arrives whole beside the call', async () => {
  let got = null;
  const page = pageWithHost({
    answer: (call, taken) => {
      got = { args: call.args, binary: call.binary, bytes: taken.map((t) => Buffer.from(t, 'base64').length) };
      return 'Jtrue';
    },
  });
  const r = await outcome(page.invoke('save_it', { data: bytes(20), more: bytes(6), name: 'n' }));
  assert.deepEqual(r, { value: true });
  const pieces = page.sent.filter((m) => m.cmd === 'channel|put').map((m) => m.piece.length);
  assert.deepEqual(pieces, [8, 8, 8, 4, 8], 'six bytes a piece: 20 bytes in four, 6 in one');
  assert.deepEqual(got, { args: { name: 'n' }, binary: ['data', 'more'], bytes: [20, 6] });
  assert.equal(page.sent.filter((m) => m.cmd === 'channel|drop').length, 0, 'a call that ends well lets go of nothing');
  assert.equal(page.puts.size, 0);
});

test('a call that ends half way leaves nothing with the host', async () => {
  const cases = [
    ['a put refused on its third piece', { refusePut: 2 }, 'A page may hand the host at most 1 GiB at once'],
    ['the call refused after its pieces were put', { answer: () => 'EThis page may not call the host' }, 'This page may not call the host'],
    ['an answer in pieces whose second take is refused', {
      answer: (call, taken, hold) => 'P' + hold(Buffer.from(bytes(20)).toString('base64')) + ':20:28',
      refuseTake: 1,
    }, 'That answer is not held'],
  ];
  for (const [what, host, sentence] of cases) {
    const page = pageWithHost(host);
    const r = await outcome(page.invoke('save_it', { data: bytes(20), more: bytes(6) }));
    await settle();
    assert.deepEqual(r, { error: sentence }, what);
    assert.equal(page.puts.size, 0, what + ': nothing put stays');
    assert.equal(page.held.size, 0, what + ': nothing held stays');
  }
});

test('an answer taken in pieces comes back whole and is let go with its last piece', async () => {
  const page = pageWithHost({
    answer: (call, taken, hold) => 'P' + hold(Buffer.from(bytes(20)).toString('base64')) + ':20:28',
  });
  const r = await outcome(page.invoke('read_it', {}));
  assert.deepEqual(Array.from(new Uint8Array(r.value)), Array.from(bytes(20)));
  assert.equal(page.held.size, 0);
  assert.equal(page.sent.filter((m) => m.cmd === 'channel|drop').length, 0);
});
