'use strict';
// The shell's update service in the program, through the page API the
// update offer uses, against a feed on 127.0.0.1 that this test signs with
// a key pair of its own (handed to the program through the test
// configuration, with the feed's certificate). The program runs from a copy
// in a folder of its own, which the update replaces as a whole; the
// restart then starts what the update brought.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, WINDOW_MODULE, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');
const { makeCertificate, makePackage, makeSigningKey, snapshot, startFeed } = require('./lib/update-feed');

const FEED_PATH = '/updates/deck/linux/x86_64/0.8.1';
const SIGNED = 'timestamp:1700000000 file:deck-1.2.3.zip version:1.2.3 target:linux arch:x86_64';

let display;
let certificate;
let feed;
let ours;
let home;

function writeSettings(object, into = home) {
  const folder = path.join(into.config, 'com.ovraoffice.deck');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'settings.json'), JSON.stringify(object));
}

function offer(pkg, signature) {
  feed.route('/deck-1.2.3.zip', 200, pkg);
  feed.route(FEED_PATH, 200, JSON.stringify({
    version: '1.2.3', url: feed.site + '/deck-1.2.3.zip', signature, notes: 'Faster saves', pub_date: '2026-11-20T04:40:14Z',
  }));
}

// The program's own copy: the build's program, its window module and the
// marker, plus a file only the old copy has.
function installCopy(root) {
  fs.mkdirSync(path.join(root, 'bin'), { recursive: true });
  fs.mkdirSync(path.join(root, 'lib', 'ovradeck'), { recursive: true });
  fs.mkdirSync(path.join(root, 'share'), { recursive: true });
  fs.copyFileSync(PROGRAM, path.join(root, 'bin', 'ovradeck'));
  fs.chmodSync(path.join(root, 'bin', 'ovradeck'), 0o755);
  fs.copyFileSync(WINDOW_MODULE, path.join(root, 'lib', 'ovradeck', 'ovradeck-window.so'));
  fs.writeFileSync(path.join(root, 'ovradeck-copy'), 'This folder is one copy of OvraDeck.\n');
  fs.writeFileSync(path.join(root, 'share', 'old-only.txt'), 'old');
}

// The page API's check and install, settled as { value } or { error }.
const check = (app) => app.run(() => window.__OVRA_SHELL__.updater.check().then((u) =>
  u && { version: u.version, currentVersion: u.currentVersion, date: u.date, body: u.body }));

// The About pane's "Check for updates", pressed as a person would: what the
// pane says, and the update bar's words once it has its answer.
const aboutCheck = (app) => app.run(() => new Promise((resolve, reject) => {
  const cleared = document.querySelectorAll('#toast-container .toast');
  cleared.forEach((n) => n.remove());
  // Emptied first, so what is read is the pane filled afresh.
  document.getElementById('about-body').replaceChildren();
  Backstage.open('about');
  const until = Date.now() + 20000;
  const seen = [];
  const look = () => {
    const status = document.querySelector('#about-body .about-update-status');
    const button = document.querySelector('#about-body .about-update');
    if (status && status.textContent && seen[seen.length - 1] !== status.textContent) seen.push(status.textContent);
    if (button && !seen.length) button.click();
    if (button && seen.length > 1 && !button.disabled) {
      const bar = document.getElementById('update-bar');
      resolve({ said: seen, bar: bar.hidden ? null : document.getElementById('update-text').textContent, filePage: Backstage.isOpen() });
      return;
    }
    if (Date.now() > until) reject(new Error('the About pane said ' + JSON.stringify(seen)));
    else setTimeout(look, 20);
  };
  look();
}));

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay();
  home = makeHome('ovra-e2e-updates-');
  certificate = makeCertificate(home.root);
  feed = await startFeed(certificate);
  ours = makeSigningKey(1);
  fs.writeFileSync(path.join(home.root, 'test-config.json'), JSON.stringify({
    updater: { publicKey: ours.publicKey, caFile: certificate.caFile },
  }));
});

after(async () => {
  if (feed) await feed.stop();
  if (display) await display.stop();
});

describe('a copy that updates itself', () => {
  let app;
  let root;
  let restarted;

  before(async () => {
    if (!display) return;
    root = path.join(home.root, 'apps', 'Deck');
    installCopy(root);
    restarted = path.join(home.root, 'restarted.txt');
    writeSettings({ accountSite: feed.site + '/' });
    app = await startApp({
      display,
      home,
      binary: path.join(root, 'bin', 'ovradeck'),
      env: { OVRADECK_TEST_CONFIG: path.join(home.root, 'test-config.json'), OVRA_TEST_RESTARTED: restarted },
    });
  });

  after(async () => {
    if (app) await app.stop();
  });

  const needApp = (t) => {
    if (app) return false;
    t.skip('ovradeck has no window layer in this build yet');
    return true;
  };

  it('hears that it is current, asking the feed of the account site', async (t) => {
    if (needApp(t)) return;
    feed.route(FEED_PATH, 204);
    assert.deepEqual(await check(app), { value: null });
    assert.deepEqual(feed.requests.splice(0), [FEED_PATH]);
  });

  it('says so on the About pane: current, or a version offered in the bar', async (t) => {
    if (needApp(t)) return;
    feed.route(FEED_PATH, 204);
    const current = await aboutCheck(app);
    assert.deepEqual(current.value, {
      said: ['Checking for updates...', 'You have the latest version'], bar: null, filePage: true,
    });
    const pkg = makePackage(home.root, { 'ovradeck-copy': { text: 'x' } }).bytes;
    offer(pkg, ours.sign(pkg, SIGNED));
    const offered = await aboutCheck(app);
    assert.deepEqual(offered.value, {
      said: ['Checking for updates...', 'Version 1.2.3 is available'], bar: 'Deck 1.2.3 is available.', filePage: false,
    });
    await app.windowShot('updates-offer-bar', await app.windowId('Deck'));
    await app.run(() => {
      document.getElementById('update-later').click();
      return null;
    });
    feed.requests.splice(0);
  });

  it('refuses a feed over http unasked, and says when the server cannot be reached', async (t) => {
    if (needApp(t)) return;
    const plain = http.createServer((req, res) => {
      plain.heard = (plain.heard || 0) + 1;
      res.writeHead(204).end();
    });
    await new Promise((r) => plain.listen(0, '127.0.0.1', r));
    const port = plain.address().port;
    writeSettings({ accountSite: 'http://127.0.0.1:' + port });
    assert.deepEqual(await check(app), {
      error: 'The update address must use https: http://127.0.0.1:' + port + FEED_PATH,
    });
    await new Promise((r) => plain.close(r));
    assert.equal(plain.heard, undefined);

    // Nothing listens there any more.
    writeSettings({ accountSite: 'https://127.0.0.1:' + port });
    const gone = await check(app);
    assert.match(gone.error, /^Could not reach the update server: /);
    writeSettings({ accountSite: feed.site });
  });

  const files = {
    'bin/ovradeck': { text: '#!/bin/sh\necho "1.2.3 $*" > "$OVRA_TEST_RESTARTED"\n', mode: 0o755 },
    'lib/ovradeck/ovradeck-window.so': { text: 'window 1.2.3' },
    'ovradeck-copy': { text: 'This folder is one copy of OvraDeck.\n' },
    'share/new.txt': { text: 'new' },
  };

  it('offers nothing signed with another key, and installs nothing changed after signing', async (t) => {
    if (needApp(t)) return;
    const pkg = makePackage(home.root, files).bytes;
    const before = snapshot(root);
    offer(pkg, makeSigningKey(2).sign(pkg, SIGNED));
    assert.deepEqual(await check(app), { error: "That update is not signed with this program's key" });

    offer(Buffer.concat([pkg, Buffer.from('tail')]), ours.sign(pkg, SIGNED));
    assert.deepEqual(await check(app), {
      value: { version: '1.2.3', currentVersion: '0.8.1', date: '2026-11-20T04:40:14Z', body: 'Faster saves' },
    });
    const installed = await app.run(async () => (await window.__OVRA_SHELL__.updater.check()).downloadAndInstall());
    assert.deepEqual(installed, { error: 'That update was changed after it was signed' });
    assert.deepEqual(snapshot(root), before);
    assert.deepEqual(fs.readdirSync(path.dirname(root)), ['Deck']);
    feed.requests.splice(0);
  });

  it('downloads with progress, replaces the copy as a whole and restarts into it', async (t) => {
    if (needApp(t)) return;
    const pkg = makePackage(home.root, files);
    offer(pkg.bytes, ours.sign(pkg.bytes, SIGNED));
    const notices = await app.run(async () => {
      const update = await window.__OVRA_SHELL__.updater.check();
      const heard = [];
      await update.downloadAndInstall((n) => heard.push(n));
      return heard;
    });
    assert.ok(notices.value, JSON.stringify(notices));
    const kinds = notices.value.map((n) => n.event).filter((e, i, all) => e !== all[i - 1]);
    assert.deepEqual(kinds, ['started', 'progress', 'finished']);
    assert.equal(notices.value[0].contentLength, pkg.bytes.length);
    assert.equal(notices.value.reduce((sum, n) => sum + (n.chunkLength || 0), 0), pkg.bytes.length);
    assert.deepEqual(feed.requests, [FEED_PATH, '/deck-1.2.3.zip']);
    // The copy is the package's files and nothing else, with nothing left
    // beside it.
    assert.deepEqual(snapshot(root), pkg.files);
    assert.deepEqual(fs.readdirSync(path.dirname(root)), ['Deck']);

    await app.run(() => {
      setTimeout(() => window.__OVRA_SHELL__.process.relaunch(), 50);
      return null;
    });
    const said = await waitFor('the new version to start', async () =>
      fs.existsSync(restarted) && fs.readFileSync(restarted, 'utf8'));
    assert.equal(said, '1.2.3 --automation\n');
  });
});

describe('a copy a package manager installed', () => {
  let app;

  before(async () => {
    if (!display) return;
    const managed = makeHome('ovra-e2e-managed-');
    writeSettings({ accountSite: feed.site }, managed);
    app = await startApp({
      display,
      binary: PROGRAM,
      env: { OVRADECK_TEST_CONFIG: path.join(home.root, 'test-config.json'), OVRAOFFICE_PACKAGE_MANAGED: ' 1 ' },
      home: managed,
    });
  });

  after(async () => {
    if (app) await app.stop();
  });

  it('never asks the feed', async (t) => {
    if (!app) {
      t.skip('ovradeck has no window layer in this build yet');
      return;
    }
    feed.requests.splice(0);
    const got = await app.run(() => window.__OVRA_SHELL__.updater.check().then(() => 'checked', (e) => e));
    assert.deepEqual(got, { value: "Updates for this copy come from your system's package manager" });
    assert.deepEqual(feed.requests, []);
  });

  it('says so on the About pane, asking the host once and the feed never', async (t) => {
    if (!app) {
      t.skip('ovradeck has no window layer in this build yet');
      return;
    }
    feed.requests.splice(0);
    for (let i = 0; i < 2; i += 1) {
      const said = await aboutCheck(app);
      assert.deepEqual(said.value.said, ['Checking for updates...', "Updates for this copy come from your system's package manager"]);
    }
    assert.deepEqual(feed.requests, []);
  });
});
