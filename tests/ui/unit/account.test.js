'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { createHash, webcrypto } = require('node:crypto');
const { loadPage, plain, outcome } = require('../lib/load.js');

const DAY = 86400000;
const NOW = 1800000000000;
const B64URL = /^[A-Za-z0-9_-]+$/;

// The account module over a host of the test's own: `answers` maps a
// command to a value or a function of its arguments (throwing rejects the
// call), `calls` records every call in order.
function account({ answers = {}, platform = 'Linux x86_64', settings = {}, shellOnly = false } = {}) {
  const calls = [];
  const kept = { ...settings };
  const host = {
    get_setting: ({ key }) => (key in kept ? kept[key] : null),
    set_setting: ({ key, value }) => {
      kept[key] = value;
      return null;
    },
    account_signed_in: true,
    begin_sign_in: 4321,
    open_in_browser: null,
    cancel_sign_in: null,
    account_exchange: null,
    account_sign_out: null,
    ...answers,
  };
  const invoke = async (cmd, args) => {
    calls.push([cmd, plain(args)]);
    if (!(cmd in host)) throw new Error('unexpected command ' + cmd);
    const answer = host[cmd];
    return typeof answer === 'function' ? answer(args || {}) : answer;
  };
  const FakeDate = class extends Date {
    static now() { return NOW; }
  };
  const page = loadPage(['account'], {
    crypto: webcrypto,
    Date: FakeDate,
    navigator: platform === null ? {} : { platform },
    ...(shellOnly ? { __OVRA_SHELL__: { core: { invoke } } } : { DeckIO: { invoke } }),
  });
  return { A: page.Account, calls, kept, names: () => calls.map(([c]) => c), page };
}

// The browser's return for the attempt that waits for `state`.
const returning = (extra) => ({ state }) => ({ code: 'c-1', state, error: null, ...extra(state) });

async function signIn(answers = {}, back = () => ({}), options = {}) {
  const hostAnswers = {
    account_whoami: { status: 200, body: { name: ' Ann Example ', username: 'ann@example.org' } },
    await_sign_in: returning(back),
    ...answers,
  };
  const a = account({ answers: hostAnswers, ...options });
  const steps = [];
  const result = await outcome(a.A.signIn((s) => steps.push(s)));
  return { ...a, steps, result };
}

test('a sign-in opens the site with a fresh proof key and keeps the name it comes back with', async () => {
  const { result, steps, calls, kept, names } = await signIn();
  assert.deepEqual(result, { value: 'Ann Example' });
  assert.deepEqual(steps, ['Waiting for your browser...', 'Finishing...']);
  // The wait runs while the browser starts.
  assert.deepEqual(names(), [
    'get_setting', 'begin_sign_in', 'await_sign_in', 'open_in_browser', 'account_exchange',
    'account_signed_in', 'account_whoami', 'set_setting', 'set_setting',
  ]);
  const url = new URL(calls.find(([c]) => c === 'open_in_browser')[1].url);
  assert.deepEqual(calls.find(([c]) => c === 'await_sign_in')[1], { state: url.searchParams.get('state') },
    'the host is told which return to wait for');
  const { code, verifier } = calls.find(([c]) => c === 'account_exchange')[1];
  assert.equal(code, 'c-1');
  assert.equal(verifier.length, 64);
  assert.match(verifier, B64URL);
  const challenge = url.searchParams.get('code_challenge');
  assert.equal(challenge.length, 43);
  assert.equal(challenge, createHash('sha256').update(verifier).digest('base64url'));
  const state = url.searchParams.get('state');
  assert.equal(state.length, 22);
  assert.match(state, B64URL);
  assert.equal(kept.accountName, 'Ann Example');
  assert.deepEqual(JSON.parse(kept.accountCache), { username: 'ann@example.org', name: ' Ann Example ', checked: NOW });
});

test('each attempt has a proof key and a state of its own', async () => {
  const one = await signIn();
  const two = await signIn();
  const key = (a) => a.calls.find(([c]) => c === 'account_exchange')[1].verifier;
  const state = (a) => new URL(a.calls.find(([c]) => c === 'open_in_browser')[1].url).searchParams.get('state');
  assert.notEqual(key(one), key(two));
  assert.notEqual(state(one), state(two));
});

test('the authorization address names its six keys in order under the site', async () => {
  const cases = [
    { site: 'https://acct.example//', platform: 'Linux x86_64', base: 'https://acct.example', device: 'Deck+on+Linux+x86_64' },
    { site: '  ', platform: null, base: 'https://ovraoffice.example', device: 'Deck+on+this+computer' },
    { site: null, platform: 'MacIntel', base: 'https://ovraoffice.example', device: 'Deck+on+MacIntel' },
  ];
  for (const c of cases) {
    const { calls } = await signIn({}, () => ({}), { platform: c.platform, settings: c.site === null ? {} : { accountSite: c.site } });
    const url = calls.find(([cmd]) => cmd === 'open_in_browser')[1].url;
    const q = new URL(url).searchParams;
    assert.equal(
      url,
      c.base + '/account/authorize/?redirect_uri=http%3A%2F%2F127.0.0.1%3A4321%2Fcallback&code_challenge=' +
        q.get('code_challenge') + '&code_challenge_method=S256&state=' + q.get('state') + '&device_name=' + c.device + '&app=deck',
      c.site,
    );
  }
});

test('a return that is not this attempt\'s own code exchanges nothing', async () => {
  const cases = [
    ['declined, with a code', () => ({ error: 'access_denied' }), 'You declined the sign-in.'],
    ['refused by the site', () => ({ code: null, error: 'server_error' }), 'The site refused the sign-in: server_error'],
    ['another attempt\'s state', () => ({ state: 'not-this-one' }), 'That sign-in did not match the one this app started.'],
    ['no state', () => ({ state: null }), 'That sign-in did not match the one this app started.'],
    ['no code', () => ({ code: null }), 'The browser came back without a code.'],
    ['an empty code', () => ({ code: '' }), 'The browser came back without a code.'],
  ];
  for (const [what, back, sentence] of cases) {
    const { result, names } = await signIn({}, back);
    assert.ok(result.error instanceof Error || result.error.constructor.name === 'Error', what);
    assert.equal(result.error.message, sentence, what);
    assert.ok(!names().includes('account_exchange'), what);
    assert.ok(!names().includes('set_setting'), what);
  }
});

test('a wait or a browser that fails is followed by cancelling the listener', async () => {
  const waited = await signIn({ await_sign_in: () => { throw 'Sign-in timed out. Nothing was changed.'; } });
  assert.equal(waited.result.error.message, 'Sign-in timed out. Nothing was changed.');
  assert.deepEqual(waited.names().slice(-3), ['await_sign_in', 'open_in_browser', 'cancel_sign_in']);

  // The wait already runs when the browser fails: cancelling ends it, and
  // its end says nothing more.
  const browser = await signIn({
    await_sign_in: () => new Promise(() => {}),
    open_in_browser: () => { throw 'Could not open the browser: Test browser stopped at once (status 3)'; },
    cancel_sign_in: () => { throw 'poisoned lock: another task failed inside'; },
  });
  assert.equal(browser.result.error, 'Could not open the browser: Test browser stopped at once (status 3)',
    'the host\'s sentence itself');
  assert.deepEqual(browser.names().slice(-3), ['await_sign_in', 'open_in_browser', 'cancel_sign_in']);

  const begun = await signIn({ begin_sign_in: () => { throw 'Could not listen: Address already in use'; } });
  assert.equal(begun.result.error, 'Could not listen: Address already in use');
  assert.ok(!begun.names().includes('open_in_browser'));
  assert.deepEqual(begun.steps, []);
});

// A host whose wait runs until it is cancelled or a new listener replaces
// it, as the real one does; `holdBegin` keeps the next listener opening
// until `openBegin` is called.
function hostThatWaits() {
  const waits = [];
  let held = null;
  const endWaits = () => {
    for (const w of waits.splice(0)) w.reject('Sign-in was cancelled. Nothing was changed.');
  };
  const answers = {
    await_sign_in: ({ state }) => new Promise((resolve, reject) => waits.push({ state, resolve, reject })),
    begin_sign_in: () => {
      endWaits();
      if (!held) return 4321;
      return new Promise((go) => { held.go = () => go(4321); });
    },
    cancel_sign_in: () => {
      endWaits();
      return null;
    },
  };
  return {
    waits,
    answers,
    holdBegin: () => { held = {}; },
    openBegin: () => {
      const h = held;
      held = null;
      h.go();
    },
  };
}

const settled = async (until) => {
  while (!until()) await new Promise((go) => setImmediate(go));
};

test('Cancel ends the wait, and a second press ends the first attempt through its own listener', async () => {
  const host = hostThatWaits();
  const a = account({ answers: { ...host.answers, account_whoami: { status: 200, body: { name: 'Ann' } } } });
  const first = outcome(a.A.signIn());
  await settled(() => host.waits.length === 1);
  await a.A.cancelSignIn();
  assert.equal((await first).error.message, 'Sign-in was cancelled. Nothing was changed.');
  assert.ok(!a.names().includes('account_exchange'));

  const one = outcome(a.A.signIn());
  await settled(() => host.waits.length === 1);
  const from = a.calls.length;
  const two = outcome(a.A.signIn());
  assert.equal((await one).error.message, 'Sign-in was cancelled. Nothing was changed.');
  await settled(() => host.waits.length === 1);
  // The first attempt tidies nothing up after the second has begun.
  assert.deepEqual(a.names().slice(from), ['get_setting', 'begin_sign_in', 'await_sign_in', 'open_in_browser']);
  const wait = host.waits.pop();
  wait.resolve({ code: 'c-2', state: wait.state, error: null });
  assert.deepEqual(await two, { value: 'Ann' });
  assert.equal(a.names().filter((c) => c === 'account_exchange').length, 1, 'only the second attempt exchanges');
});

test('an attempt ended while its port opens closes that port before the next one opens', async () => {
  for (const how of ['Cancel', 'a second press']) {
    const host = hostThatWaits();
    const a = account({ answers: host.answers });
    host.holdBegin();
    const first = outcome(a.A.signIn());
    await settled(() => a.names().includes('begin_sign_in'));
    const second = how === 'Cancel' ? null : outcome(a.A.signIn());
    if (!second) await a.A.cancelSignIn();
    const from = a.calls.length;
    host.openBegin();
    assert.equal((await first).error.message, 'Sign-in was cancelled. Nothing was changed.', how);
    if (second) await settled(() => host.waits.length === 1);
    assert.deepEqual(a.names().slice(from), second
      ? ['cancel_sign_in', 'get_setting', 'begin_sign_in', 'await_sign_in', 'open_in_browser'] : ['cancel_sign_in'], how);
    assert.ok(!a.names().slice(0, from).includes('open_in_browser'), how + ': the first browser was never opened');
  }
});

test('an exchange that fails says the host\'s words, or that the site would not finish', async () => {
  const cases = [
    ['The site would not issue a token.', 'The site would not issue a token.'],
    [new Error('bad code'), 'bad code'],
    [{ nothing: 1 }, 'The site would not complete the sign-in. Try again.'],
  ];
  for (const [thrown, sentence] of cases) {
    const { result, names } = await signIn({ account_exchange: () => { throw thrown; } });
    assert.equal(result.error.message, sentence);
    assert.ok(!names().includes('account_whoami'));
  }
});

test('after the sign-in the name kept is the one answered, empty when the site names nobody', async () => {
  const cases = [
    [{ status: 200, body: { name: '', username: 'bo@example.org' } }, 'bo'],
    [{ status: 503, body: null }, ''],
  ];
  for (const [whoami, name] of cases) {
    const { result, kept } = await signIn({ account_whoami: whoami });
    assert.deepEqual(result, { value: name });
    assert.equal(kept.accountName, name);
  }
  const refused = await signIn({ set_setting: () => { throw 'The settings could not be written: disk full'; } });
  assert.equal(refused.result.error, 'The settings could not be written: disk full');
});

test('offline, a kept answer names the user for thirty days', async () => {
  const cache = (age) => JSON.stringify({ username: 'ann@example.org', name: '', checked: NOW - age });
  const cases = [
    ['29 days old', cache(29 * DAY), 'ann'],
    ['31 days old', cache(31 * DAY), null],
    ['from the future', cache(-5 * DAY), 'ann'],
    ['no time', JSON.stringify({ name: 'Ann' }), null],
    ['damaged', '{"name":', null],
    ['a list', '["Ann"]', null],
    ['none', null, null],
  ];
  for (const [what, text, name] of cases) {
    for (const fails of [() => { throw 'Could not reach ovraoffice.example.'; }, { status: 200, body: null }]) {
      const { A } = account({ settings: text === null ? {} : { accountCache: text }, answers: { account_whoami: fails } });
      assert.equal(await A.whoAmI(), name, what);
      assert.equal(A.signOutReason(), null, what);
    }
  }
});

test('a refused token signs out with a reason that the next answer clears', async () => {
  let reply = { status: 401, body: { detail: 'Invalid token.' } };
  const { A } = account({ answers: { account_whoami: () => reply } });
  assert.equal(await A.whoAmI(), null);
  assert.equal(
    A.signOutReason(),
    'Your saved sign-in was not accepted, so you have been signed out. Signing in again will fix it.',
  );
  reply = { status: 200, body: { name: 'Ann' } };
  assert.equal(await A.whoAmI(), 'Ann');
  assert.equal(A.signOutReason(), null);
});

test('nobody signed in asks the site nothing', async () => {
  const { A, names } = account({ answers: { account_signed_in: false } });
  assert.equal(await A.whoAmI(), null);
  assert.deepEqual(plain(await A.destinations()), []);
  assert.equal(A.streamingUnavailable(), null);
  const failing = account({ answers: { account_signed_in: () => { throw 'no'; } } });
  assert.equal(await failing.A.signedIn(), false);
  assert.deepEqual(names(), ['account_signed_in', 'account_signed_in']);
});

test('destinations tell an absent service from an empty list', async () => {
  const list = [{ name: 'Main', broadcast_path: '/live/k', code: 'k3n9x2q', expired: false }];
  const cases = [
    ['listed', { status: 200, body: { destinations: list } }, list, null],
    ['no member', { status: 200, body: {} }, [], null],
    ['no body', { status: 200, body: null }, [], null],
    ['no service', { status: 404, body: null }, [], 'Streaming is not available from this account system yet.'],
    ['a failing site', { status: 500, body: null }, [], null],
    ['unreachable', () => { throw 'Could not reach ovraoffice.example.'; }, [], 'Streaming could not be reached.'],
  ];
  for (const [what, answer, destinations, note] of cases) {
    const { A } = account({ answers: { account_destinations: answer } });
    assert.deepEqual(plain(await A.destinations()), destinations, what);
    assert.equal(A.streamingUnavailable(), note, what);
  }
});

test('the name shown never carries an address', () => {
  const { A } = account();
  const cases = [
    [{ name: '  Ann Example  ' }, 'Ann Example'],
    [{ name: '', username: 'ann@example.org' }, 'ann'],
    [{ name: '   ', username: ' bo ' }, 'bo'],
    [{ username: ' x@y@z' }, 'x'],
    [{ name: 7 }, '7'],
    [{}, ''],
    [null, ''],
    [undefined, ''],
  ];
  for (const [payload, shown] of cases) assert.equal(A.shownName(payload), shown, JSON.stringify(payload));
  assert.equal(A.GRACE_DAYS, 30);
});

test('the site is the setting without its trailing slashes, else the family site', async () => {
  const cases = [
    [{ accountSite: 'https://acct.example///' }, 'https://acct.example'],
    [{ accountSite: '' }, 'https://ovraoffice.example'],
    [{ accountSite: 5 }, 'https://ovraoffice.example'],
    [{}, 'https://ovraoffice.example'],
  ];
  for (const [settings, site] of cases) assert.equal(await account({ settings }).A.site(), site);
  const failing = account({ answers: { get_setting: () => { throw 'That setting is not available to the window.'; } } });
  assert.equal(await failing.A.site(), 'https://ovraoffice.example');
});

test('signing out never fails; without DeckIO nothing goes straight to the shell', async () => {
  for (const [shellOnly, called] of [[false, ['account_sign_out']], [true, []]]) {
    const { A, names } = account({ shellOnly, answers: { account_sign_out: () => { throw 'Could not write'; } } });
    assert.equal(await A.signOut(), undefined);
    assert.deepEqual(names(), called, shellOnly ? 'the shell alone' : 'through DeckIO');
  }
});

test('the bridge is the one present when the module loaded', async () => {
  const a = account();
  a.page.DeckIO = undefined;
  assert.equal(await a.A.signedIn(), true);
  assert.deepEqual(a.names(), ['account_signed_in']);
});
