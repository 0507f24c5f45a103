'use strict';
// The File page's Account pane on the main page in headless Chromium, over
// the browser stand-in deck with the recording gate in front of it: the
// sentence about who is signed in and the one button shown, redrawn each
// time the File page asks; a revoked sign-in saying why; Sign in saying
// what the stand-in refused, showing its step with Cancel while it waits
// and saying where it was pressed why it ended; Sign out forgetting the
// account.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');
const { editorPage } = require('../lib/editor-page.js');

const LIMIT = { timeout: 120000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

const DECK = {
  title: 'Pane',
  slides: [{ title: 'One', html: '<!DOCTYPE html>\n<html>\n<head>\n<title>One</title>\n</head>\n<body>\n<h1>One</h1>\n</body>\n</html>\n' }],
};

const pane = (page) => page.evaluate(() => ({
  who: document.getElementById('account-who').textContent,
  rail: document.getElementById('bs-account-who').textContent,
  signIn: !document.getElementById('account-signin').hidden,
  signOut: !document.getElementById('account-signout').hidden,
}));

async function paneReads(page, who) {
  const limit = Date.now() + 10000;
  while (Date.now() < limit) {
    if ((await pane(page)).who === who) return;
    await new Promise((go) => setTimeout(go, 50));
  }
  throw new Error('the pane never read "' + who + '": ' + JSON.stringify(await pane(page)));
}

async function until(page, what, fn) {
  await page.waitForFunction(fn, null, { timeout: 10000 }).catch(async () => {
    throw new Error('not reached: ' + what + '; said ' + JSON.stringify(await page.evaluate(() => __host.said.slice())));
  });
}

// The page's redraws of the account, counted by the event it sends.
const counting = (page) => page.evaluate(() => {
  window.__changed = 0;
  window.addEventListener('ovraoffice-account-changed', () => { window.__changed += 1; });
});

const signedInAs = (page, body) => page.evaluate((b) => {
  __host.answer('account_signed_in', true);
  __host.answer('account_whoami', { status: 200, body: b });
}, body);

test('nobody signed in: the pane says so, offers Sign in, and the rail reads Sign In', LIMIT, async () => {
  const { page, pageErrors } = await editorPage(browser, DECK);
  await paneReads(page, 'Not signed in on this computer.');
  assert.deepEqual(await pane(page), { who: 'Not signed in on this computer.', rail: 'Sign In', signIn: true, signOut: false });
  assert.deepEqual(pageErrors, []);
});

test('the File page redraw asks again: a name, then a revoked sign-in with its reason', LIMIT, async () => {
  const { page, pageErrors } = await editorPage(browser, DECK);
  await paneReads(page, 'Not signed in on this computer.');
  await counting(page);

  await signedInAs(page, { username: 'ana@example.com', name: 'Ana Lima' });
  await page.evaluate(() => __backstage.onRefresh());
  await paneReads(page, 'Signed in as Ana Lima on this computer.');
  assert.deepEqual(await pane(page), { who: 'Signed in as Ana Lima on this computer.', rail: 'Ana Lima', signIn: false, signOut: true });
  assert.equal(await page.evaluate(() => window.__changed), 1);

  // No display name: the user name before its @.
  await signedInAs(page, { username: 'bo@example.com', name: '' });
  await page.evaluate(() => __backstage.onRefresh());
  await paneReads(page, 'Signed in as bo on this computer.');

  await page.evaluate(() => __host.answer('account_whoami', { status: 401, body: null }));
  await page.evaluate(() => __backstage.onRefresh());
  const revoked = 'Not signed in on this computer. Your saved sign-in was not accepted, so you have been signed out. ' +
    'Signing in again will fix it.';
  await paneReads(page, revoked);
  assert.deepEqual(await pane(page), { who: revoked, rail: 'Sign In', signIn: true, signOut: false });
  assert.equal(await page.evaluate(() => window.__changed), 3);
  assert.deepEqual(pageErrors, []);
});

test('Sign in on the stand-in deck says it needs the desktop application and leaves the pane as it was', LIMIT, async () => {
  const { page, pageErrors } = await editorPage(browser, DECK);
  await paneReads(page, 'Not signed in on this computer.');
  const from = await page.evaluate(() => __host.said.length);
  await page.evaluate(() => document.getElementById('account-signin').click());
  await until(page, 'the refusal', () => __host.said.some((s) => s.startsWith('error: ')));
  assert.deepEqual(await page.evaluate((k) => __host.said.slice(k), from), [
    'info: Opening your browser to sign in...',
    'error: Signing in needs the desktop application.',
  ]);
  assert.deepEqual(await page.evaluate(() => __host.named('begin_sign_in').length), 1);
  assert.deepEqual(await page.evaluate(() => __host.named('open_in_browser').length), 0);
  assert.deepEqual(await pane(page), { who: 'Not signed in on this computer.', rail: 'Sign In', signIn: true, signOut: false });
  assert.deepEqual(pageErrors, []);
});

// The sign-in's step under the buttons: its text, whether Cancel is
// offered, and whether it tells of a failure; null when hidden.
const step = (page) => page.evaluate(() => {
  const box = document.getElementById('account-step');
  if (box.hidden) return null;
  return {
    text: document.getElementById('account-step-text').textContent,
    cancel: !document.getElementById('account-step-cancel').hidden,
    failed: box.classList.contains('failed'),
  };
});

async function stepReads(page, wanted) {
  const limit = Date.now() + 10000;
  while (Date.now() < limit) {
    if (JSON.stringify(await step(page)) === JSON.stringify(wanted)) return;
    await new Promise((go) => setTimeout(go, 50));
  }
  throw new Error('the step never read ' + JSON.stringify(wanted) + ': ' + JSON.stringify(await step(page)));
}

// A host whose browser opens and whose wait, begun anew at each listener,
// lasts until it is cancelled.
const waitingHost = (page) => page.evaluate(() => {
  __host.answer('begin_sign_in', 4321);
  __host.answer('open_in_browser', null);
  __host.answer('await_sign_in', { code: 'never', state: 'never', error: null });
  __host.hold('await_sign_in');
  __host.hook('begin_sign_in', () => {
    __host.heal('await_sign_in');
    __host.hold('await_sign_in');
  });
  __host.hook('cancel_sign_in', () => {
    __host.fail('await_sign_in', 'Sign-in was cancelled. Nothing was changed.');
    __host.release('await_sign_in');
  });
});

test('a sign-in that waits shows its step with Cancel, and Cancel ends it without a word', LIMIT, async () => {
  const { page, pageErrors } = await editorPage(browser, DECK);
  await paneReads(page, 'Not signed in on this computer.');
  assert.equal(await step(page), null, 'no step before Sign in is pressed');
  await waitingHost(page);
  await page.evaluate(() => document.getElementById('account-signin').click());
  await stepReads(page, { text: 'Waiting for your browser...', cancel: true, failed: false });
  const from = await page.evaluate(() => __host.said.length);
  await page.evaluate(() => document.getElementById('account-step-cancel').click());
  await stepReads(page, null);
  await until(page, 'the wait to end', () => __host.waiting('await_sign_in') === 0);
  assert.ok(await page.evaluate(() => __host.named('cancel_sign_in').length) >= 1);
  assert.deepEqual(await page.evaluate((k) => __host.said.slice(k), from), [], 'a cancelled sign-in says nothing more');
  assert.deepEqual(await pane(page), { who: 'Not signed in on this computer.', rail: 'Sign In', signIn: true, signOut: false });

  // Pressed twice: the first attempt ends without a word, the second waits.
  await page.evaluate(() => document.getElementById('account-signin').click());
  await stepReads(page, { text: 'Waiting for your browser...', cancel: true, failed: false });
  const begun = await page.evaluate(() => __host.named('begin_sign_in').length);
  await page.evaluate(() => document.getElementById('account-signin').click());
  await until(page, 'the second listener', () => __host.named('begin_sign_in').length === 2 + 1);
  assert.equal(begun, 2);
  await stepReads(page, { text: 'Waiting for your browser...', cancel: true, failed: false });
  assert.deepEqual((await page.evaluate(() => __host.said.slice())).filter((s) => s.startsWith('error: ')), []);
  assert.deepEqual(pageErrors, []);
});

test('a sign-in that cannot go on says why at once where it was pressed', LIMIT, async () => {
  const cases = [
    ['no browser', 'open_in_browser', 'Could not open the browser: there is no web browser set up on this computer'],
    ['a launcher that fails', 'open_in_browser', 'Could not open the browser: Test browser stopped at once (status 3)'],
    ['the end of the wait', 'await_sign_in', 'Sign-in timed out. Nothing was changed.'],
  ];
  const { page, pageErrors } = await editorPage(browser, DECK);
  await paneReads(page, 'Not signed in on this computer.');
  for (const [what, cmd, sentence] of cases) {
    await waitingHost(page);
    await page.evaluate(([c, s]) => {
      __host.heal('open_in_browser');
      // The wait that runs out ends with its sentence; the others wait on.
      __host.hook('begin_sign_in', () => {
        __host.heal('await_sign_in');
        if (c === 'await_sign_in') __host.release('await_sign_in');
        else __host.hold('await_sign_in');
        __host.fail(c, s);
      });
    }, [cmd, sentence]);
    await page.evaluate(() => document.getElementById('account-signin').click());
    await stepReads(page, { text: sentence, cancel: false, failed: true }).catch((err) => {
      throw new Error(what + ': ' + err.message);
    });
    assert.ok((await page.evaluate(() => __host.said.slice())).includes('error: ' + sentence), what);
    await page.evaluate(() => __host.release('await_sign_in'));
  }
  assert.deepEqual(pageErrors, []);
});

test('Sign out forgets the account on this computer and says so, even when the site cannot be told', LIMIT, async () => {
  const { page, pageErrors } = await editorPage(browser, DECK);
  await signedInAs(page, { username: 'ana', name: 'Ana Lima' });
  await page.evaluate(() => __backstage.onRefresh());
  await paneReads(page, 'Signed in as Ana Lima on this computer.');
  await page.evaluate(() => {
    __host.fail('account_sign_out', 'Could not reach ovraoffice.example: timed out');
    __host.hook('account_sign_out', () => __host.answer('account_signed_in', false));
  });
  const from = await page.evaluate(() => __host.said.length);
  await page.evaluate(() => document.getElementById('account-signout').click());
  await until(page, 'the sign-out notice', () => __host.said.includes('success: Signed out on this computer'));
  assert.deepEqual(await page.evaluate((k) => __host.said.slice(k), from), ['success: Signed out on this computer']);
  assert.deepEqual(await pane(page), { who: 'Not signed in on this computer.', rail: 'Sign In', signIn: true, signOut: false });
  assert.deepEqual(pageErrors, []);
});
