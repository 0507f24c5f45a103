'use strict';
// The stream's rules without a relay: which pasted texts become which
// socket addresses, the deck's shape, the deck gathered from the stand-in
// deck, and the sessions' timing over a fake socket and fake timers
// (keep-alive, the reconnect delays and the give-up, a replaced socket's
// late events).

const test = require('node:test');
const assert = require('node:assert/strict');
const { DECKIO, loadPage, addScript, plain } = require('../lib/load.js');
const Stream = require('../../../ui/stream.js');

const KEY = 'Abcdefgh_ijk-mn0';
const CODE = 'k3n9x2q';

test('socketUrlFor: keys and presenter addresses become sockets, anything else null', () => {
  const secure = 'https://relay.test';
  const cases = [
    ['a bare key of 16 allowed characters', KEY, secure, 'wss://relay.test/ws/present/' + KEY],
    ['a key of 15 characters', KEY.slice(1), secure, null],
    ['a key with a character outside the set', KEY.slice(1) + '.', secure, null],
    ['a secure address ending in /s/{key}/ keeps its own host', 'https://h.test:8443/s/' + KEY + '/', secure,
      'wss://h.test:8443/ws/present/' + KEY],
    ['an audience address', 'https://relay.test/p/abcde', secure, null],
    ['a web address that is no presenter address', 'https://relay.test/' + KEY, secure, null],
    ['a scheme in capitals', 'HTTPS://h.test/s/' + KEY, secure, 'wss://h.test/ws/present/' + KEY],
    ['blank', '   ', secure, null],
    ['a plain base on a local-network host with a port', KEY, 'http://192.168.1.5:8080',
      'ws://192.168.1.5:8080/ws/present/' + KEY],
    ['a plain base on an internet host', KEY, 'http://relay.test', null],
    ['a plain base named like a private network', KEY, 'http://10.evil.example', null],
    ['a plain base on a private address with a port', KEY, 'http://10.0.0.5:8080', 'ws://10.0.0.5:8080/ws/present/' + KEY],
    ['a plain base written with a leading zero', KEY, 'http://010.0.0.5', null],
    ['a plain base at the edge of 172.16/12', KEY, 'http://172.31.0.1', 'ws://172.31.0.1/ws/present/' + KEY],
    ['a plain base just outside 172.16/12', KEY, 'http://172.32.0.1', null],
    ['a plain base on this machine', KEY, 'http://127.0.0.1:4000/', 'ws://127.0.0.1:4000/ws/present/' + KEY],
    ['a plain base on the v6 loopback', KEY, 'http://[::1]:4000', 'ws://[::1]:4000/ws/present/' + KEY],
    ['a plain base on a .local name', KEY, 'http://hall.local', 'ws://hall.local/ws/present/' + KEY],
    ['a plain presenter address off the network', 'http://relay.test/s/' + KEY, secure, null],
    ['no base for a bare key', KEY, null, null],
  ];
  for (const [why, input, base, expected] of cases) assert.equal(Stream.socketUrlFor(input, base), expected, why);
});

test('watchUrlFor: codes and audience links become sockets; keys and presenter addresses never', () => {
  const secure = 'https://relay.test';
  const watch = (code) => 'wss://relay.test/ws/watch/' + code;
  const cases = [
    ['a bare code', 'abcde', watch('abcde')],
    ['p/ and a code', 'p/abcde', watch('abcde')],
    ['/p/ and a code', '/p/abcde', watch('abcde')],
    ['a host and /p/', 'h.test/p/abcde', 'wss://h.test/ws/watch/abcde'],
    ['a host and /p/ with a query', 'h.test/p/abcde?ref=mail', 'wss://h.test/ws/watch/abcde'],
    ['a secure web address, capitals, a slash and a fragment', 'https://h.test/p/ABCDE/#top', 'wss://h.test/ws/watch/ABCDE'],
    ['a local host with a port', 'localhost:8000/p/abcde', 'ws://localhost:8000/ws/watch/abcde'],
    ['a code of four', 'abcd', null],
    ['a code of seventeen', 'a'.repeat(17), null],
    ['a broadcast key', KEY, null],
    ['a presenter address', 'https://relay.test/s/' + KEY, null],
    ['a web address with more path', 'https://h.test/x/p/abcde', null],
    ['a plain web address off the network', 'http://h.test/p/abcde', null],
    ['a plain web address on the network', 'http://192.168.0.9:8080/p/abcde', 'ws://192.168.0.9:8080/ws/watch/abcde'],
    ['blank', '', null],
  ];
  for (const [why, input, expected] of cases) assert.equal(Stream.watchUrlFor(input, secure), expected, why);
  assert.equal(Stream.watchUrlFor('abcde', 'http://relay.test'), null, 'a bare code on a plain internet base');
});

test('normaliseShape: fixed only when the record says so; sizes only when positive', () => {
  const cases = [
    [{ mode: 'fixed', width: 1280, height: 720 }, { mode: 'fixed', width: 1280, height: 720 }],
    [{ mode: 'auto', width: 1280, height: 720 }, { mode: 'responsive', width: 1280, height: 720 }],
    [{ mode: 'fixed', width: 0, height: -5 }, { mode: 'fixed', width: 1920, height: 1080 }],
    [{ mode: 'fixed', width: '1280', height: Infinity }, { mode: 'fixed', width: 1920, height: 1080 }],
    [null, { mode: 'responsive', width: 1920, height: 1080 }],
    ['fixed', { mode: 'responsive', width: 1920, height: 1080 }],
  ];
  for (const [size, shape] of cases) assert.deepEqual(Stream.normaliseShape(size), shape, JSON.stringify(size));
});

// The stand-in deck behind a recording bridge; `failing` names commands
// that fail.
function gatherPage(deck, failing = []) {
  const page = loadPage(['text-scan', 'sections', ...DECKIO]);
  page.DeckIO.seed(deck);
  const real = page.DeckIO;
  const calls = [];
  page.DeckIO = {
    invoke(cmd, args) {
      calls.push(cmd + (args && args.index !== undefined ? ' ' + args.index : ''));
      if (failing.includes(cmd)) return Promise.reject('Slide size unreadable');
      return real.invoke(cmd, args);
    },
  };
  addScript(page, 'stream');
  return { page, calls };
}

test('gatherDeck reads the running order only: hidden slides in, no facilitator read, progress before each', async () => {
  const html = (n) => '<!DOCTYPE html><html><body><h1>S' + n + '</h1></body></html>';
  const { page, calls } = gatherPage({
    slides: [
      { title: 'One', html: html(1), facilitator: '<body>private</body>' },
      { title: 'Two', html: html(2), hidden: true },
      { title: 'Three', html: html(3) },
    ],
    slideSize: { mode: 'fixed', width: 1280, height: 720, preset: 'custom' },
  });
  const progress = [];
  const deck = plain(await page.Stream.gatherDeck((done, total) => progress.push([done, total, calls.length])));
  assert.deepEqual(progress, [[1, 3, 1], [2, 3, 2], [3, 3, 3]], 'each report comes before its slide is read');
  assert.deepEqual(calls, ['get_total_slides', 'get_slide 0', 'get_slide 1', 'get_slide 2', 'get_slide_size']);
  assert.equal(deck.slides.length, 3);
  deck.slides.forEach((s, i) => assert.match(s, new RegExp('<h1>S' + (i + 1) + '</h1>')));
  assert.ok(!deck.slides.some((s) => s.includes('private')), 'the facilitator slide never travels');
  assert.deepEqual(deck.shape, { mode: 'fixed', width: 1280, height: 720 });

  const failed = gatherPage({ slides: [{ title: 'One' }], slideSize: { mode: 'fixed', width: 800, height: 600 } }, ['get_slide_size']);
  assert.deepEqual(plain(await failed.page.Stream.gatherDeck()).shape, { mode: 'responsive', width: 1920, height: 1080 });
});

// ---- fake socket and timers ------------------------------------------------------------

class FakeSocket {
  constructor(url) {
    this.url = url;
    this.readyState = 0;
    this.sent = [];
    this.closedByPage = false;
    FakeSocket.made.push(this);
  }

  send(text) {
    if (this.readyState !== 1) throw new Error('sent on a socket that is not open');
    this.sent.push(JSON.parse(text).type);
    this.texts = (this.texts || []).concat([text]);
  }

  close() {
    this.closedByPage = true;
    this.readyState = 3;
  }

  accept() {
    this.readyState = 1;
    this.onopen({});
  }

  drop(code = 1006) {
    this.readyState = 3;
    this.onclose({ code });
  }
}

function withFakes(t) {
  FakeSocket.made = [];
  const before = globalThis.WebSocket;
  globalThis.WebSocket = FakeSocket;
  t.after(() => { globalThis.WebSocket = before; });
  t.mock.timers.enable({ apis: ['setTimeout', 'setInterval'] });
  const states = [];
  const handlers = { state: (s, d) => states.push(d ? s + ': ' + d : s) };
  return { states, handlers, last: () => FakeSocket.made[FakeSocket.made.length - 1], count: () => FakeSocket.made.length };
}

test('the deck message is the gathered deck as JSON, the same again after a reconnection, afresh once changed', async (t) => {
  const { handlers } = withFakes(t);
  const html = (n) => '<!DOCTYPE html><html><body><h1 title="a \\ b">S' + n + ' \u00e9\u2028</h1><script>"</' +
    'script></body></html>';
  const { page } = gatherPage({ slides: [{ title: 'One', html: html(1) }, { title: 'Two', html: html(2) }],
    slideSize: { mode: 'fixed', width: 1280, height: 720 } });
  page.WebSocket = FakeSocket;
  for (const name of ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval']) {
    page[name] = (...args) => globalThis[name](...args);
  }
  const deck = await page.Stream.gatherDeck();
  const expected = (d) => JSON.stringify({ type: 'deck', slides: d.slides, shape: d.shape });
  const session = page.Stream.Session('ws://127.0.0.1/ws/present/' + KEY, handlers);
  const first = FakeSocket.made[FakeSocket.made.length - 1];
  first.accept();
  session.send(deck);
  assert.equal(first.texts[0], expected(deck));
  first.drop(1006);
  t.mock.timers.tick(1000);
  const second = FakeSocket.made[FakeSocket.made.length - 1];
  second.accept();
  assert.equal(second.texts[0], expected(deck), 'sent again as it was');
  deck.slides[1] = '<p>changed since</p>';
  session.send(deck);
  assert.equal(second.texts[2], expected(deck), 'a slide changed after the gathering is in the message');
  session.stop();
});

test('a session pings every 15 s while open, and stops with its socket', (t) => {
  const { handlers, last } = withFakes(t);
  const session = Stream.Session('ws://127.0.0.1/ws/present/' + KEY, handlers);
  const first = last();
  first.accept();
  t.mock.timers.tick(14999);
  assert.deepEqual(first.sent, []);
  t.mock.timers.tick(1);
  assert.deepEqual(first.sent, ['ping']);
  t.mock.timers.tick(30000);
  assert.deepEqual(first.sent, ['ping', 'ping', 'ping']);
  first.drop();
  t.mock.timers.tick(1000);
  const second = last();
  assert.notEqual(second, first);
  second.accept();
  t.mock.timers.tick(15000);
  assert.deepEqual([first.sent.length, second.sent], [3, ['ping']], 'the dropped socket pings no more');
  session.stop();
  t.mock.timers.tick(60000);
  assert.deepEqual(second.sent, ['ping', 'end']);
  assert.equal(second.closedByPage, true);
});

test('reconnect delays grow 1 s a try up to 8 s; the 21st failure gives up', (t) => {
  for (const side of ['presenter', 'watcher']) {
    const { states, handlers, last, count } = withFakes(t);
    if (side === 'presenter') Stream.Session('ws://127.0.0.1/ws/present/' + KEY, handlers);
    else Stream.Audience('ws://127.0.0.1/ws/watch/' + CODE, handlers);
    const delays = [];
    for (let failure = 1; failure <= 20; failure += 1) {
      last().drop(1006);
      const made = count();
      let waited = 0;
      while (count() === made && waited < 20000) {
        t.mock.timers.tick(500);
        waited += 500;
      }
      delays.push(waited);
    }
    assert.deepEqual(delays, [1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 8000, 8000, 8000, 8000, 8000, 8000, 8000,
      8000, 8000, 8000, 8000, 8000], side);
    last().drop(1006);
    t.mock.timers.tick(60000);
    assert.equal(count(), 21, side + ': no 22nd socket');
    const ending = side === 'presenter' ? 'refused: Lost the connection and could not get it back.' : 'lost';
    assert.deepEqual(states.slice(-2), ['reconnecting', ending], side);
    assert.equal(states.filter((s) => s === 'reconnecting').length, 20, side);
    t.mock.timers.reset();
  }
});

test('a replaced socket: its late close changes nothing, and its late open closes it', (t) => {
  const { states, handlers, last, count } = withFakes(t);
  Stream.Session('ws://127.0.0.1/ws/present/' + KEY, handlers);
  const old = last();
  old.accept();
  old.drop(1006);
  t.mock.timers.tick(1000);
  const live = last();
  live.accept();
  const before = states.slice();
  old.onclose({ code: 4001 });
  old.onclose({ code: 1006 });
  t.mock.timers.tick(15000);
  assert.deepEqual(states, before, 'no refusal, no second reconnection');
  assert.equal(count(), 2);
  assert.deepEqual(live.sent, ['ping'], "the live socket's keep-alive runs on");

  // One that opens after its successor was made is closed at once.
  live.drop(1006);
  t.mock.timers.tick(1000);
  const newest = last();
  live.onopen({});
  assert.equal(live.closedByPage, true);
  assert.deepEqual(states.slice(-1), ['reconnecting']);
  newest.accept();
  assert.deepEqual(states.slice(-1), ['live']);
});

test("the relay's close codes: which end each side and which are tried again", (t) => {
  const cases = [
    ['presenter', 4001, 'refused: Something else is already presenting there.', false],
    ['presenter', 4002, 'refused: The relay rejected what this app sent.', false],
    ['presenter', 4003, 'refused: That destination has expired.', false],
    ['presenter', 4004, 'refused: That streaming address was not recognised.', false],
    ['presenter', 4005, 'reconnecting', true],
    ['presenter', 1000, 'reconnecting', true],
    ['watcher', 4001, 'reconnecting', true],
    ['watcher', 4002, 'reconnecting', true],
    ['watcher', 4003, 'expired', false],
    ['watcher', 4004, 'unknown', false],
    ['watcher', 4005, 'full', false],
    ['watcher', 1006, 'reconnecting', true],
  ];
  for (const [side, code, state, again] of cases) {
    const { states, handlers, last, count } = withFakes(t);
    if (side === 'presenter') Stream.Session('ws://127.0.0.1/ws/present/' + KEY, handlers);
    else Stream.Audience('ws://127.0.0.1/ws/watch/' + CODE, handlers);
    last().accept();
    last().drop(code);
    t.mock.timers.tick(60000);
    const label = side + ' ' + code;
    assert.deepEqual(states, [side === 'presenter' ? 'live' : 'connected', state], label);
    assert.equal(count(), again ? 2 : 1, label);
    t.mock.timers.reset();
  }
});
