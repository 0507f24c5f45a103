'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const { loadPage, plain } = require('../lib/load.js');

// The account site's catalogue on 127.0.0.1: each request takes the next
// reply from the queue (status, content type, body) and is counted.
let server;
let origin;
const replies = [];
const requests = [];
test.before(async () => {
  server = http.createServer((req, res) => {
    requests.push(req.url);
    const [status, type, body] = replies.shift() || [500, 'text/plain', 'no reply queued'];
    res.writeHead(status, { 'content-type': type });
    res.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = 'http://127.0.0.1:' + server.address().port;
});
test.after(() => new Promise((resolve) => server.close(resolve)));

const catalogue = (templates, version = '1') => JSON.stringify({ version, templates });
const GOOD = catalogue([
  { slug: 12, name: 'Quarterly', category: null, description: 'Numbers', html: '<!DOCTYPE html><body>q</body>', extra: 1 },
  { name: '', html: '<p>x</p>' },
  7,
  { name: 'No markup' },
]);

// A fresh page with a stopped clock, a host keeping the copy, and a log.
function library(options) {
  const opts = options || {};
  const clock = { now: opts.now || 1800000000000 };
  const FakeDate = class extends Date {
    static now() { return clock.now; }
  };
  const kept = { text: opts.kept === undefined ? null : opts.kept, writes: [] };
  const lines = [];
  const page = loadPage(['template-library'], { fetch, Date: FakeDate });
  const L = page.TemplateLibrary;
  L.init({
    invoke: async (cmd, args) => {
      if (cmd === 'cached_platform_templates') {
        if (opts.cacheFails) throw new Error('read failed');
        return kept.text;
      }
      if (cmd === 'cache_platform_templates') {
        kept.writes.push(args.payload);
        kept.text = args.payload;
        return null;
      }
      throw new Error('unexpected ' + cmd);
    },
    site: async () => (opts.site === undefined ? origin : opts.site),
    log: (message, value) => lines.push([message, value && typeof value.message === 'string' ? 'error' : value]),
  });
  return { L, clock, kept, lines };
}

const names = (list) => plain(list).map((t) => t.name);
const settled = () => new Promise((resolve) => setImmediate(resolve));
async function until(check) {
  for (let i = 0; i < 500 && !check(); i += 1) await new Promise((resolve) => setTimeout(resolve, 10));
  assert.ok(check());
}

test('no copy and no site: an empty list and one log line', async () => {
  const { L, lines } = library({ site: 'http://127.0.0.1:1' });
  assert.deepEqual(plain(await L.templates()), []);
  assert.deepEqual(lines, [['templates: could not reach the site:', 'error']]);
});

test('a site address that is not https is never asked', async () => {
  requests.length = 0;
  const { L, lines } = library({ site: 'http://example.com' });
  assert.deepEqual(plain(await L.templates()), []);
  assert.deepEqual([requests, lines], [[], [['templates: could not reach the site:', 'error']]]);
});

test('one good template among bad items, and the copy is the body as sent', async () => {
  requests.length = 0;
  replies.push([200, 'application/json', GOOD]);
  const { L, kept, lines } = library();
  const list = await L.templates();
  assert.deepEqual(plain(list), [{ slug: '12', name: 'Quarterly', category: 'Content', description: 'Numbers',
    html: '<!DOCTYPE html><body>q</body>', source: 'platform' }]);
  assert.deepEqual(kept.writes, [GOOD]);
  assert.deepEqual([requests, lines], [['/api/templates/'], []]);
  assert.deepEqual(names(L.current()), ['Quarterly']);
});

test('a 404 or a page in the way changes neither the list nor the copy, and logs nothing', async () => {
  for (const reply of [[404, 'text/plain', 'missing'], [200, 'text/html', '<!DOCTYPE html><title>Sign in to the network</title>']]) {
    replies.push(reply);
    const { L, kept, lines } = library({ kept: GOOD });
    // The kept copy answers at once; the failed refresh runs behind it.
    assert.deepEqual(names(await L.templates()), ['Quarterly']);
    await until(() => replies.length === 0);
    await settled();
    assert.deepEqual([names(L.current()), kept.writes, lines], [['Quarterly'], [], []], String(reply[0]));
  }
});

test('a kept copy is used at once while the site is down, and the site is asked again next time', async () => {
  const { L, lines } = library({ kept: GOOD, site: 'http://127.0.0.1:1' });
  assert.deepEqual(names(await L.templates()), ['Quarterly']);
  await until(() => lines.length === 1);
  assert.deepEqual(names(await L.templates()), ['Quarterly']);
  await until(() => lines.length === 2);
});

test('a fetch 23 hours old is kept; one a day and a millisecond old is made again', async () => {
  requests.length = 0;
  replies.push([200, 'application/json', GOOD]);
  const { L, clock, kept } = library();
  await L.templates();
  clock.now += 23 * 3600000;
  await L.templates();
  assert.equal(requests.length, 1);
  clock.now += 3600000;
  await L.templates();
  assert.equal(requests.length, 1, 'exactly a day is not stale yet');
  clock.now += 1;
  const newer = catalogue([{ name: 'Fresh', html: '<p>f</p>' }], '2');
  replies.push([200, 'application/json', newer]);
  assert.deepEqual(names(await L.templates()), ['Quarterly'], 'answered at once, behind the held list');
  await until(() => kept.writes.length === 2);
  await settled();
  assert.deepEqual(names(L.current()), ['Fresh']);
  assert.equal(requests.length, 2);
});

test('force waits for the site, and keeps the held list when it fails', async () => {
  replies.push([200, 'application/json', GOOD]);
  const { L } = library();
  await L.templates();
  replies.push([200, 'application/json', catalogue([])]);
  assert.deepEqual(plain(await L.templates({ force: true })), [], 'an empty catalogue replaces a full one');
  replies.push([503, 'text/plain', 'busy']);
  assert.deepEqual(plain(await L.templates({ force: true })), []);
  replies.push([200, 'application/json', GOOD]);
  assert.deepEqual(names(await L.templates({ force: true })), ['Quarterly']);
});

test('a copy that cannot be read or kept is only logged', async () => {
  replies.push([200, 'application/json', GOOD]);
  const unreadable = library({ cacheFails: true });
  assert.deepEqual(names(await unreadable.L.templates()), ['Quarterly']);
  assert.deepEqual(unreadable.lines, [['templates: no usable cache:', 'error']]);

  const broken = library({ kept: 'not a catalogue', site: 'http://127.0.0.1:1' });
  assert.deepEqual(plain(await broken.L.templates()), []);
  assert.deepEqual(broken.lines, [['templates: could not reach the site:', 'error']]);
});

test('init without a host or a site asks nothing', async () => {
  requests.length = 0;
  const page = loadPage(['template-library'], { fetch });
  page.TemplateLibrary.init({ log: 'not a function' });
  assert.deepEqual(plain(await page.TemplateLibrary.templates({ force: true })), []);
  assert.equal(requests.length, 0);
});

test('readCatalogue', () => {
  const { L } = library();
  for (const raw of ['[]', 'null', 'not json', '{"templates": {}}', null, [], 5, '{"version": 2}']) {
    assert.equal(L.readCatalogue(raw), null, String(raw));
  }
  assert.deepEqual(plain(L.readCatalogue({ version: 3, templates: [] })), { version: null, templates: [] });
  assert.deepEqual(plain(L.readCatalogue('{"templates":[{"name":"A","html":"h","slug":false,"description":0,"category":"Data"}]}')),
    { version: null, templates: [{ slug: '', name: 'A', category: 'Data', description: '', html: 'h', source: 'platform' }] });
  assert.equal(L.REFRESH_AFTER_MS, 86400000);
});
