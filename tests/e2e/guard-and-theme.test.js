'use strict';
// Two page modules checked in the program's own WebKitGTK view, besides
// their Chromium checks: the frame guard refuses and removes frames without
// a sandbox that withholds our origin, in both window pages; the interface
// theme paints the stored choice and, for "system", follows GTK's dark
// preference, at start (GTK_THEME) and while the page is open (an XSETTINGS
// manager switching the theme, when xsettingsd is installed).

const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, sleep, startApp, startDisplay, waitFor } = require('./lib/app');

const XSETTINGSD = '/usr/bin/xsettingsd';

let display;
let hasWindow = false;

before(async () => {
  hasWindow = await programHasWindow();
  display = await startDisplay();
});

after(async () => {
  if (display) await display.stop();
});

const skipped = (t) => {
  if (hasWindow) return false;
  t.skip('ovradeck has no window layer in this build yet');
  return true;
};

// The frames a script makes, and what the guard did with each.
function tryFrames(app) {
  return app.run(async () => {
    // The guard's observer acts in the microtasks after a change: a task
    // later it has.
    const settle = () => new Promise((r) => setTimeout(r, 0));
    const threw = (fn) => {
      try {
        fn();
        return null;
      } catch (e) {
        return e.message;
      }
    };
    const before = FrameGuard.violations().length;
    const plain = document.body.appendChild(document.createElement('iframe'));
    const safe = document.createElement('iframe');
    safe.setAttribute('sandbox', 'allow-scripts');
    safe.srcdoc = '<p>a slide</p>';
    document.body.appendChild(safe);
    await settle();
    const out = {
      plainKept: plain.isConnected,
      safeKept: safe.isConnected,
      recorded: FrameGuard.violations().slice(before).map((v) => [v.where, v.why]),
      srcdoc: threw(() => {
        document.createElement('iframe').srcdoc = '<p>slide</p>';
      }),
      sameOrigin: threw(() => document.createElement('iframe').setAttribute('sandbox', 'allow-scripts allow-same-origin')),
    };
    safe.remove();
    return out;
  });
}

const REFUSED_FRAMES = {
  plainKept: false,
  safeKept: true,
  recorded: [['document', 'no sandbox attribute']],
  srcdoc: "A frame may not be given content without a sandbox that withholds the application's origin: no sandbox attribute.",
  sameOrigin: "A frame's sandbox may not allow the application's origin.",
};

describe('the frame guard in WebKitGTK', () => {
  it('refuses and removes unsafe frames on the main page and the presenter page', async (t) => {
    if (skipped(t)) return;
    const app = await startApp({ display, binary: PROGRAM });
    try {
      assert.deepEqual((await tryFrames(app)).value, REFUSED_FRAMES);
      await waitFor('the guard to say so on the console', async () =>
        app.output.includes('[frame-guard] document: no sandbox attribute'));

      await app.run(() => {
        window.__p = new window.__OVRA_SHELL__.webviewWindow.WebviewWindow('presenter', { url: 'presenter.html', title: 'P' });
        return null;
      });
      await app.switchToWindow(() => window.__OVRA_SHELL__.label === 'presenter' && document.readyState === 'complete');
      const first = await app.run(() => [document.scripts[0].getAttribute('src'), typeof window.FrameGuard, typeof window.DeckIO]);
      assert.deepEqual(first.value, ['frame-guard.js', 'object', 'undefined']);
      assert.deepEqual((await tryFrames(app)).value, REFUSED_FRAMES);
    } finally {
      await app.stop();
    }
  });
});

// Forty rounds of the routes that once got past the guard every time: a
// frame in a closed declarative shadow root (setHTMLUnsafe, and a document
// from Document.parseHTMLUnsafe moved in), and an object element given a
// page of our own origin. Each frame's script tells the page what it
// reached; sandboxed frames that run after them say when to look.
function tryHiddenFrames(app, rounds) {
  return app.run(async (count) => {
    window.__reached = [];
    const stage = document.body.appendChild(document.createElement('div'));
    const probe = (way) => '<script>try { parent.__reached.push(["' + way + '", typeof parent.__OVRA_SHELL__, ' +
      'typeof parent.DeckIO]); } catch (e) {}</scr' + 'ipt>';
    const closed = (way) => '<div><template shadowrootmode="closed"><iframe srcdoc="' +
      probe(way).replace(/"/g, '&quot;') + '"></iframe></template></div>';
    const out = { refused: {}, objectsLeft: 0, apis: [typeof stage.setHTMLUnsafe, typeof Document.parseHTMLUnsafe] };
    const note = (way, fn) => {
      try {
        fn();
      } catch (e) {
        out.refused[way] = (out.refused[way] || 0) + 1;
      }
    };
    const page = URL.createObjectURL(new Blob([probe('object')], { type: 'text/html' }));
    for (let i = 0; i < count; i++) {
      note('setHTMLUnsafe', () => stage.appendChild(document.createElement('div')).setHTMLUnsafe(closed('setHTMLUnsafe')));
      note('parseHTMLUnsafe', () => stage.appendChild(Document.parseHTMLUnsafe(closed('parseHTMLUnsafe')).body.firstChild));
      note('object', () => {
        const o = document.createElement('object');
        o.type = 'text/html';
        o.data = page;
        stage.appendChild(o);
      });
    }
    await new Promise((r) => setTimeout(r, 0));
    out.objectsLeft = stage.querySelectorAll('object').length;
    // A sandboxed frame along each route, made after the probes: frames load
    // in the order they were made, so once all three have run, any probe
    // frame that got in has run too.
    const sentinel = (way) => '<iframe sandbox="allow-scripts" srcdoc="' +
      ('<script>parent.postMessage("ran ' + way + '", "*")</scr' + 'ipt>').replace(/"/g, '&quot;') + '"></iframe>';
    const ways = ['setHTMLUnsafe', 'parseHTMLUnsafe', 'plain'];
    await new Promise((resolve) => {
      const waiting = new Set(ways.map((w) => 'ran ' + w));
      window.addEventListener('message', function ran(e) {
        if (!waiting.delete(e.data) || waiting.size) return;
        window.removeEventListener('message', ran);
        resolve();
      });
      const inClosed = '<div><template shadowrootmode="closed">' + sentinel('setHTMLUnsafe') + '</template></div>';
      stage.appendChild(document.createElement('div')).setHTMLUnsafe(inClosed);
      stage.appendChild(Document.parseHTMLUnsafe(inClosed.replace('setHTMLUnsafe', 'parseHTMLUnsafe')).body.firstChild);
      stage.insertAdjacentHTML('beforeend', sentinel('plain'));
    });
    out.reached = window.__reached.slice(0, 3);
    out.reachedCount = window.__reached.length;
    stage.remove();
    return out;
  }, rounds);
}

describe('the frame guard against hidden frames in WebKitGTK', () => {
  it('lets no frame of a closed declarative shadow root or an object element reach the page, 40 rounds', async (t) => {
    if (skipped(t)) return;
    const app = await startApp({ display, binary: PROGRAM });
    try {
      const seen = (await tryHiddenFrames(app, 40)).value;
      assert.deepEqual(seen, {
        refused: { setHTMLUnsafe: 40, parseHTMLUnsafe: 40 },
        objectsLeft: 0,
        apis: ['function', 'function'],
        reached: [],
        reachedCount: 0,
      });
    } finally {
      await app.stop();
    }
  });
});

describe('frames given new markup in WebKitGTK', () => {
  it('replace the document they show, one load each, and add nothing to the session history', async (t) => {
    if (skipped(t)) return;
    const app = await startApp({ display, binary: PROGRAM });
    try {
      const before = await app.run(() => {
        const f = document.body.appendChild(document.createElement('iframe'));
        f.id = 'markup-frame';
        f.setAttribute('sandbox', 'allow-scripts');
        window.__loads = 0;
        window.__shown = [];
        f.addEventListener('load', () => { window.__loads += 1; });
        window.addEventListener('message', (e) => { if (e.source === f.contentWindow && typeof e.data === 'number') window.__shown.push(e.data); });
        return history.length;
      });
      // Each change in a script of its own, as a click starts one: the
      // engine records a change made with a person's press, as one made
      // after the page has loaded, as a step back for the Back button.
      for (let i = 1; i <= 6; i += 1) {
        const r = await app.run((n) => new Promise((done) => {
          const f = document.getElementById('markup-frame');
          f.addEventListener('load', () => done(null), { once: true });
          const markup = '<p>' + n + '</p><script>parent.postMessage(' + n + ', "*")</scr' + 'ipt>';
          if (n % 2) f.srcdoc = markup;
          else f.setAttribute('srcdoc', markup);
        }), i);
        assert.equal(r.error, undefined);
      }
      await waitFor('the last markup to say it is shown', async () => (await app.run(() => window.__shown.length)).value >= 6);
      const after = await app.run(() => [history.length, window.__loads, window.__shown]);
      assert.deepEqual(after.value, [before.value, 6, [1, 2, 3, 4, 5, 6]]);
    } finally {
      await app.stop();
    }
  });
});

describe('the interface theme in WebKitGTK', () => {
  const theme = async (app) =>
    (await app.run(() => [document.documentElement.getAttribute('data-theme'), matchMedia('(prefers-color-scheme: dark)').matches]))
      .value;

  it('paints the stored choice after a reload, and "system" as GTK prefers at start', async (t) => {
    if (skipped(t)) return;
    const home = makeHome('ovra-e2e-theme-');
    let app = await startApp({ display, binary: PROGRAM, home });
    try {
      assert.deepEqual(await theme(app), ['light', false]);
      for (const choice of ['dark', 'light', 'dark']) {
        assert.deepEqual(await app.deckio('set_setting', { key: 'uiTheme', value: choice }), { value: null });
        await app.run(() => {
          location.reload();
          return null;
        });
        await sleep(200);
        await app.waitForPage();
        await waitFor(choice + ' painted', async () => (await theme(app))[0] === choice);
      }
      await app.windowShot('theme-dark', await app.windowId());
      await app.deckio('set_setting', { key: 'uiTheme', value: 'system' });
    } finally {
      await app.stop();
    }
    // The same home, started with GTK's dark preference.
    app = await startApp({ display, binary: PROGRAM, home, env: { GTK_THEME: 'Adwaita:dark' } });
    try {
      await waitFor('system painted dark', async () => {
        const [painted, dark] = await theme(app);
        return painted === 'dark' && dark;
      });
    } finally {
      await app.stop();
    }
  });

  it('follows GTK while "system" is chosen and the page is open', async (t) => {
    if (skipped(t)) return;
    if (!fs.existsSync(XSETTINGSD)) {
      t.skip('xsettingsd is not installed, so GTK\'s theme cannot be switched under Xvfb');
      return;
    }
    const home = makeHome('ovra-e2e-theme-live-');
    const conf = path.join(home.root, 'xsettingsd.conf');
    fs.writeFileSync(conf, 'Net/ThemeName "Adwaita"\n');
    // A display of its own: the settings manager owns the screen's settings.
    const own = await startDisplay();
    const settings = spawn(XSETTINGSD, ['-c', conf], { env: { ...process.env, ...own.env }, stdio: 'ignore' });
    let app;
    try {
      await sleep(300);
      app = await startApp({ display: own, binary: PROGRAM, home });
      assert.deepEqual(await theme(app), ['light', false]);
      // A signal that arrives while the settings manager is busy can be
      // lost, so each wait asks again until the page has followed.
      const switchTo = async (name, what, done) => {
        fs.writeFileSync(conf, `Net/ThemeName "${name}"\n`);
        let asked = 0;
        await waitFor(what, async () => {
          if (asked++ % 10 === 0) settings.kill('SIGHUP');
          return done(await theme(app));
        }, { timeout: 30000 });
      };
      await switchTo('Adwaita-dark', 'the page to follow to dark', ([painted]) => painted === 'dark');
      await switchTo('Adwaita', 'the page to follow back', ([painted]) => painted === 'light');
      // A stored choice stops the following.
      await app.run(() => UiTheme.set('light'));
      await switchTo('Adwaita-dark', 'GTK to be dark', ([, dark]) => dark === true);
      assert.equal((await theme(app))[0], 'light');
    } finally {
      if (app) await app.stop();
      settings.kill('SIGTERM');
      await own.stop();
    }
  });
});
