'use strict';
// Signing in to the account site in the program, with a key ring, a
// stand-in site and a stand-in browser of the test's own: File > Account >
// Sign in goes through the browser and back to the program's listener, the
// token lands in the key ring and nowhere in the home, the name stays
// across a restart, a token the site revoked signs the user out with the
// reason, a declined sign-in exchanges nothing, and Sign out forgets the
// account. Saves build/e2e-shots/account-*.png.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');
const { startAccountSite, installBrowser, startKeyring } = require('./lib/account-site');

const SIGNED_OUT = 'Not signed in on this computer.';
const REVOKED = 'Not signed in on this computer. Your saved sign-in was not accepted, so you have been signed out. ' +
  'Signing in again will fix it.';

let display;
let keyring;
let site;
let home;
let browser;

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay();
  keyring = await startKeyring();
  site = await startAccountSite();
  home = makeHome('ovra-e2e-account-');
  browser = installBrowser(home);
  const config = path.join(home.config, 'com.ovraoffice.deck');
  fs.mkdirSync(config, { recursive: true });
  fs.writeFileSync(path.join(config, 'settings.json'), JSON.stringify({ accountSite: site.site, uiTheme: 'light' }, null, 2));
});

after(async () => {
  if (site) await site.stop();
  if (keyring) await keyring.stop();
  if (display) await display.stop();
});

// What the site heard of the sign-in itself, from the `from`th request on:
// the page also reads the template catalogue and asks who is signed in.
const signInPaths = (from = 0) =>
  site.paths().slice(from).filter((x) => !['GET /api/templates/', 'GET /api/whoami/'].includes(x));

const settingsText = () => fs.readFileSync(path.join(home.config, 'com.ovraoffice.deck', 'settings.json'), 'utf8');

// Every file below `root` whose bytes hold `needle`.
function filesHolding(root, needle) {
  const out = [];
  for (const entry of fs.readdirSync(root, { withFileTypes: true, recursive: true })) {
    const file = path.join(entry.parentPath || entry.path, entry.name);
    if (entry.isFile() && fs.readFileSync(file).includes(needle)) out.push(file);
  }
  return out;
}

// The program on the File page, its notices kept as they are shown.
async function start() {
  const app = await startApp({ display, home, binary: PROGRAM, env: keyring.env });
  const id = await app.windowId('Deck');
  const page = (fn, ...args) => app.run(fn, ...args).then((r) => {
    if (r.error) throw new Error(r.error);
    return r.value;
  });
  await waitFor('the File page', async () => page(() => !!window.Backstage && Backstage.isOpen()));
  await app.keepNotices({ kind: false });
  // A real click in the middle of an element, as a person makes it.
  const click = async (selector) => {
    const r = await page((s) => {
      const box = document.querySelector(s).getBoundingClientRect();
      return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
    }, selector);
    await app.xdotool('windowfocus', '--sync', id);
    await app.xdotool('mousemove', '--window', id, '--sync', String(r.x), String(r.y));
    await app.xdotool('click', '1');
  };
  const pane = () => page(() => ({
    who: document.getElementById('account-who').textContent,
    rail: document.getElementById('bs-account-who').textContent,
    signIn: !document.getElementById('account-signin').hidden,
    signOut: !document.getElementById('account-signout').hidden,
  }));
  const said = () => page(() => window.__said.slice());
  return { app, id, page, click, pane, said };
}

async function toAccountPane(p) {
  await p.click('.bs-nav-item.bs-account');
  await waitFor('the Account pane', async () => p.page(() => {
    const active = document.querySelector('.bs-pane.active');
    return !!active && active.dataset.section === 'account';
  }));
}

// The stand-in browser keeps a page once it has read the whole answer, which
// comes after the program's listener has taken the callback and said so.
const browserPage = (n) => waitFor('the browser\'s page ' + (n + 1), async () => browser.pages()[n]);

const paneReads = (p, who) => waitFor('the pane to read "' + who + '"', async () => (await p.pane()).who === who, { timeout: 30000 });

describe('account sign-in in the program', () => {
  it('signs in through the browser, keeps the name across a restart, and says why a revoked token signed out', async (t) => {
    if (!display) return t.skip('the program has no window in this build');

    let p = await start();
    try {
      await toAccountPane(p);
      await paneReads(p, SIGNED_OUT);
      assert.deepEqual(await p.pane(), { who: SIGNED_OUT, rail: 'Sign In', signIn: true, signOut: false });
      await p.app.windowShot('account-signed-out', p.id);

      await p.click('#account-signin');
      await waitFor('the sign-in to finish', async () => (await p.said()).includes('Signed in as Ann Example'), { timeout: 60000 });
      assert.deepEqual(await p.said(), [
        'Opening your browser to sign in...', 'Waiting for your browser...', 'Finishing...', 'Signed in as Ann Example',
      ]);
      await paneReads(p, 'Signed in as Ann Example on this computer.');
      assert.deepEqual(await p.pane(), {
        who: 'Signed in as Ann Example on this computer.', rail: 'Ann Example', signIn: false, signOut: true,
      });
      // The pane's line about saved documents follows the account at once.
      await waitFor('the name-in-documents line', async () => (await p.page(() => {
        const line = document.querySelector('.name-in-documents + .backstage-note');
        return line ? line.textContent : '';
      })).includes('Documents you save record Ann Example as the last person to save them.'));
      await p.app.windowShot('account-signed-in', p.id);
    } finally {
      await p.app.stop();
    }

    // What the site saw: the browser with the six keys, then the host.
    const authorize = site.heard.find((r) => r.path === '/account/authorize/');
    assert.deepEqual(authorize.keys, ['redirect_uri', 'code_challenge', 'code_challenge_method', 'state', 'device_name', 'app']);
    assert.match(authorize.query.redirect_uri, /^http:\/\/127\.0\.0\.1:\d+\/callback$/);
    assert.equal(authorize.query.code_challenge_method, 'S256');
    assert.equal(authorize.query.app, 'deck');
    assert.match(authorize.query.device_name, /^Deck on \S/);
    assert.deepEqual(signInPaths(), ['GET /account/authorize/', 'POST /api/token/']);
    const [token] = site.tokens();
    const whoami = site.heard.filter((r) => r.path === '/api/whoami/');
    assert.ok(whoami.length >= 1);
    for (const r of whoami) {
      assert.equal(r.headers.authorization, 'Bearer ' + token);
      assert.equal(r.headers['user-agent'], 'OvraOffice/0.1.0');
    }
    assert.match(await browserPage(0), /<h1>You are signed in<\/h1>/);
    assert.equal((await keyring.items()).length, 1, 'one item in the key ring');
    assert.deepEqual(filesHolding(home.root, token), [], 'no file of the home holds the token');
    assert.deepEqual(Object.keys(JSON.parse(settingsText())).sort(), ['accountCache', 'accountName', 'accountSite', 'uiTheme']);

    p = await start();
    try {
      await toAccountPane(p);
      await paneReads(p, 'Signed in as Ann Example on this computer.');
      assert.equal((await p.pane()).rail, 'Ann Example');
    } finally {
      await p.app.stop();
    }

    site.revokeAll();
    p = await start();
    try {
      await toAccountPane(p);
      await paneReads(p, REVOKED);
      assert.deepEqual(await p.pane(), { who: REVOKED, rail: 'Sign In', signIn: true, signOut: false });
      await p.app.windowShot('account-revoked', p.id);
      assert.deepEqual(await keyring.items(), [], 'the refused token is gone from the key ring');
      assert.deepEqual(Object.keys(JSON.parse(settingsText())).sort(), ['accountSite', 'uiTheme']);

      // Declined in the browser: nothing is exchanged.
      const heardBefore = site.heard.length;
      site.decline();
      await p.click('#account-signin');
      await waitFor('the refusal', async () => (await p.said()).includes('You declined the sign-in.'), { timeout: 60000 });
      assert.deepEqual(signInPaths(heardBefore), ['GET /account/authorize/']);
      assert.match(await browserPage(1), /<h1>Sign-in stopped<\/h1>/);
      assert.equal((await p.pane()).signIn, true);

      // Signed in again, then out.
      await p.click('#account-signin');
      await paneReads(p, 'Signed in as Ann Example on this computer.');
      const signedInWith = site.tokens()[0];
      await p.click('#account-signout');
      await waitFor('the sign-out', async () => (await p.said()).includes('Signed out on this computer'), { timeout: 30000 });
      await paneReads(p, SIGNED_OUT);
      assert.deepEqual(await p.pane(), { who: SIGNED_OUT, rail: 'Sign In', signIn: true, signOut: false });
      const signOut = site.heard.filter((r) => r.path === '/api/sign-out/');
      assert.equal(signOut.length, 1);
      assert.equal(signOut[0].method, 'POST');
      assert.equal(signOut[0].headers.authorization, 'Bearer ' + signedInWith);
      assert.deepEqual(await keyring.items(), []);
      assert.deepEqual(site.tokens(), [], 'the site revoked the token it was told about');
      await p.app.windowShot('account-after-sign-out', p.id);
    } finally {
      await p.app.stop();
    }
  });
});
