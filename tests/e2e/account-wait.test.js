'use strict';
// Signing in in the program while nothing comes back: the account site is
// down, and the desktop has no web browser at first, then one that never
// returns, then one that fails as it starts. File > Account > Sign in says
// at once that there is no browser; with one that never returns it shows
// "Waiting for your browser..." with Cancel under the button, and Cancel
// closes the listener; pressed twice it leaves one listener open, not two;
// a launcher that fails says so at once. Saves
// build/e2e-shots/account-wait-*.png.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { isDeepStrictEqual } = require('node:util');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');
const { startAccountSite } = require('./lib/account-site');
const { installOpener, linesOf } = require('./lib/address-handler');

const WAITING = { text: 'Waiting for your browser...', cancel: true, failed: false };

let display;
let siteAddress;

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay();
  // A site that was there and is gone: nothing answers on its port.
  const site = await startAccountSite();
  siteAddress = site.site;
  await site.stop();
});

after(async () => {
  if (display) await display.stop();
});

function makeAccountHome() {
  const home = makeHome('ovra-e2e-account-wait-');
  const config = path.join(home.config, 'com.ovraoffice.deck');
  fs.mkdirSync(config, { recursive: true });
  fs.writeFileSync(path.join(config, 'settings.json'), JSON.stringify({ accountSite: siteAddress, uiTheme: 'light' }, null, 2));
  return home;
}

// No application for web addresses in the home, and the system's own ones
// (a browser the machine has for other checks) taken away.
function noBrowser(home) {
  fs.writeFileSync(path.join(home.config, 'mimeapps.list'), '[Removed Associations]\n' +
    'x-scheme-handler/https=chromium.desktop;\nx-scheme-handler/http=chromium.desktop;\n');
}

// A browser that notes each address it is given and then, as the file
// `mode` says, keeps running without ever coming back ("stay") or stops at
// once with a failure ("fail").
function quietBrowser(home) {
  const opened = path.join(home.root, 'browser-opened.txt');
  const mode = path.join(home.root, 'browser-mode');
  installOpener(home, 'quiet-browser', 'Quiet browser', 'printf "%s\\n" "$1" >> ' + JSON.stringify(opened) + '\n' +
    '[ "$(cat ' + JSON.stringify(mode) + ')" = fail ] && exit 1\nexec sleep 600\n');
  return {
    set: (m) => fs.writeFileSync(mode, m),
    launches: () => linesOf(opened).length,
  };
}

// The TCP ports the program listens on at 127.0.0.1, by the sockets its
// processes hold.
function loopbackListeners(app) {
  const held = new Set();
  for (const pid of app.ownProcesses()) {
    let fds = [];
    try {
      fds = fs.readdirSync('/proc/' + pid + '/fd');
    } catch (_) {
      continue;
    }
    for (const fd of fds) {
      try {
        const m = /^socket:\[(\d+)\]$/.exec(fs.readlinkSync('/proc/' + pid + '/fd/' + fd));
        if (m) held.add(m[1]);
      } catch (_) {
        // Closed meanwhile.
      }
    }
  }
  const ports = [];
  for (const line of fs.readFileSync('/proc/net/tcp', 'utf8').split('\n').slice(1)) {
    const f = line.trim().split(/\s+/);
    if (f.length < 10 || f[3] !== '0A' || !f[1].startsWith('0100007F:') || !held.has(f[9])) continue;
    ports.push(parseInt(f[1].split(':')[1], 16));
  }
  return ports;
}

async function start(home) {
  const app = await startApp({ display, home, binary: PROGRAM });
  const id = await app.windowId('Deck');
  const page = (fn, ...args) => app.run(fn, ...args).then((r) => {
    if (r.error) throw new Error(r.error);
    return r.value;
  });
  await waitFor('the File page', async () => page(() => !!window.Backstage && Backstage.isOpen()));
  await app.keepNotices({ kind: false });
  const click = async (selector) => {
    const r = await page((s) => {
      const box = document.querySelector(s).getBoundingClientRect();
      return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
    }, selector);
    await app.xdotool('windowfocus', '--sync', id);
    await app.xdotool('mousemove', '--window', id, '--sync', String(r.x), String(r.y));
    await app.xdotool('click', '1');
  };
  const step = () => page(() => {
    const box = document.getElementById('account-step');
    if (box.hidden || box.getBoundingClientRect().height === 0) return null;
    return {
      text: document.getElementById('account-step-text').textContent,
      cancel: !document.getElementById('account-step-cancel').hidden,
      failed: box.classList.contains('failed'),
    };
  });
  const stepReads = (wanted) => waitFor('the step to read ' + JSON.stringify(wanted), async () =>
    isDeepStrictEqual(await step(), wanted)).catch(async (err) => {
    throw new Error(err.message + '; it reads ' + JSON.stringify(await step()));
  });
  // The program's own listeners before any sign-in (the automation's) are
  // not the sign-in's.
  const before = new Set(loopbackListeners(app));
  const signInPorts = () => loopbackListeners(app).filter((port) => !before.has(port));
  const listeners = (n) => waitFor(n + ' sign-in listener(s) on 127.0.0.1', async () => signInPorts().length === n);
  await click('.bs-nav-item.bs-account');
  await waitFor('the Account pane', async () => page(() => {
    const active = document.querySelector('.bs-pane.active');
    return !!active && active.dataset.section === 'account';
  }));
  return { app, id, page, click, step, stepReads, listeners, signInPorts, said: () => page(() => window.__said.slice()) };
}

describe('signing in while nothing comes back', () => {
  it('says at once that there is no browser', async (t) => {
    if (!display) return t.skip('the program has no window in this build');
    const home = makeAccountHome();
    noBrowser(home);
    const p = await start(home);
    try {
      const sentence = 'Could not open the browser: there is no web browser set up on this computer';
      await p.click('#account-signin');
      await p.stepReads({ text: sentence, cancel: false, failed: true });
      await p.listeners(0);
      assert.ok((await p.said()).includes(sentence));
      await p.app.windowShot('account-wait-no-browser', p.id);
    } finally {
      await p.app.stop();
    }
  });

  it('waits with Cancel for a browser that never returns, keeps one listener, and says when the browser fails', async (t) => {
    if (!display) return t.skip('the program has no window in this build');
    const home = makeAccountHome();
    const browser = quietBrowser(home);
    browser.set('stay');
    const p = await start(home);
    try {
      await p.listeners(0);
      // When the press came and when the waiting step showed, as the page saw them.
      await p.page((waiting) => {
        window.__times = {};
        document.getElementById('account-signin').addEventListener('click', () => { __times.pressed = performance.now(); }, true);
        const box = document.getElementById('account-step');
        new MutationObserver(() => {
          const shows = !box.hidden && document.getElementById('account-step-text').textContent === waiting &&
            !document.getElementById('account-step-cancel').hidden;
          if (shows && !('shown' in __times)) __times.shown = performance.now();
        }).observe(box, { attributes: true, childList: true, characterData: true, subtree: true });
      }, WAITING.text);
      await p.click('#account-signin');
      await p.stepReads(WAITING);
      // Time is the subject: the person is told within a second of the
      // press that the program is waiting, whatever the browser does.
      const times = await p.page(() => __times);
      const delay = Math.round(times.shown - times.pressed);
      assert.ok(delay < 1000, 'the step showed ' + delay + ' ms after the press');
      await waitFor('the browser to be started', async () => browser.launches() === 1);
      await p.listeners(1);
      await p.app.windowShot('account-wait-waiting', p.id);

      await p.click('#account-step-cancel');
      await p.stepReads(null);
      await p.listeners(0);

      // Pressed twice: the first attempt's listener is closed before the
      // second one opens, so once the second browser has its address only
      // one listener is left.
      await p.click('#account-signin');
      await waitFor('the second browser', async () => browser.launches() === 2);
      await p.click('#account-signin');
      await waitFor('the third browser', async () => browser.launches() === 3);
      assert.equal(p.signInPorts().length, 1, 'one listener after two presses');
      await p.stepReads(WAITING);
      assert.deepEqual((await p.said()).filter((s) => !/^(Opening your browser to sign in\.\.\.|Waiting for your browser\.\.\.)$/.test(s)), [],
        'a cancelled or replaced attempt says nothing');

      // A launcher that stops at once: the press replaces the one waiting.
      browser.set('fail');
      const sentence = 'Could not open the browser: Quiet browser stopped at once (status 1)';
      await p.click('#account-signin');
      await p.stepReads({ text: sentence, cancel: false, failed: true });
      await p.listeners(0);
      assert.ok((await p.said()).includes(sentence));
      await p.app.windowShot('account-wait-failed', p.id);
    } finally {
      await p.app.stop();
    }
  });
});
