'use strict';
// The page controller in the program: the start page and the recent list
// across a restart, decks named at launch, the slide show over a package
// with hidden slides, its keys and click actions, and the changed-file bar
// when another program rewrites or removes the open package.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { after, before, describe, it } = require('node:test');
const { installAddressHandler } = require('./lib/address-handler');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');
const { clockEnv, moveClock } = require('./lib/test-clock');

let display;

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay({ windowManager: true });
});

after(async () => {
  if (display) await display.stop();
});

function skipped(t) {
  if (display) return false;
  t.skip('the program has no window in this build');
  return true;
}

// One pixel of red, for the picture a slide shows from images/.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==', 'base64');

function slideHtml(n, body = '') {
  return '<!DOCTYPE html><html><head><meta charset="utf-8"><title>S' + n + '</title><style>' +
    'body{margin:0;font-family:sans-serif;background:#fff;color:#16181d}' +
    '.slide{height:100vh;display:flex;flex-direction:column;justify-content:center;padding:0 10vmin}' +
    'h1{font-size:9vmin;color:#c23049;margin:0}button{font-size:4vmin;margin:1vmin}</style></head>' +
    '<body><section class="slide"><h1>Slide ' + n + '</h1>' + body + '</section></body></html>';
}

// A package of six slides, the second and third hidden; the fourth shows a
// picture from images/ and tells the page how wide it came out.
function writeSix(file, title = 'Six') {
  const dir = fs.mkdtempSync(path.join(path.dirname(file), 'pkg-'));
  const ids = ['aaaa0001', 'aaaa0002', 'aaaa0003', 'aaaa0004', 'aaaa0005', 'aaaa0006'];
  const bodies = {
    1: '<button id="to3" data-od-action="slide:aaaa0003">Three</button>' +
       '<button id="nowhere" data-od-action="slide:zzzz9999">Nowhere</button>' +
       '<button id="web" data-od-action="url:https://example.org/from-slide">Web</button>' +
       '<button id="js" data-od-action="url:javascript:alert(1)">Script</button>',
    4: '<img id="pic" src="images/pic.png" width="40" height="40" alt="">' +
       '<script>addEventListener("load", () => parent.postMessage({ type: "pic-seen", width: ' +
       'document.getElementById("pic").naturalWidth }, "*"));</script>',
    // Late enough that the slide is the one shown when its timer posts,
    // however slowly a loaded machine swaps the frames.
    6: '<script>setTimeout(() => parent.postMessage({ type: "ovradeck-action", action: "url:https://example.org/timer" }, "*"), 1500);' +
       'setTimeout(() => parent.postMessage({ type: "timer-posted" }, "*"), 1700);</script>',
  };
  fs.writeFileSync(path.join(dir, 'mimetype'), 'application/vnd.ovraoffice.deck');
  fs.mkdirSync(path.join(dir, 'images'));
  fs.writeFileSync(path.join(dir, 'images', 'pic.png'), PNG);
  const slides = ids.map((id, i) => {
    fs.writeFileSync(path.join(dir, id + '.html'), slideHtml(i + 1, bodies[i + 1] || ''));
    return Object.assign({ file: id + '.html', id, title: 'Part ' + (i + 1) }, i === 1 || i === 2 ? { hidden: true } : {});
  });
  // On timings, none given: the clicks that hand a slide the keys move nothing.
  fs.writeFileSync(path.join(dir, 'manifest.json'), JSON.stringify({
    title, author: { name: 'Test' }, slides, version: '1.0.0', show: { advance: 'timed' },
  }));
  execFileSync('zip', ['-q', '-X', '-0', file, 'mimetype'], { cwd: dir });
  execFileSync('zip', ['-q', '-X', '-r', file, 'manifest.json', 'images', ...ids.map((id) => id + '.html')], { cwd: dir });
  fs.rmSync(dir, { recursive: true, force: true });
}

function writeFolderDeck(dir, title) {
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 's1.html'), slideHtml(1));
  fs.writeFileSync(path.join(dir, 'manifest.json'), JSON.stringify({
    title, author: { name: 'Test' }, slides: [{ file: 's1.html', id: 'bbbb0001', title: 'One' }], version: '1.0.0',
  }));
}

const pageState = (app) => app.run(() => ({
  mode: window.currentMode,
  filePage: window.Backstage ? Backstage.isOpen() : null,
  pane: (document.querySelector('.bs-pane.active') || {}).dataset ? document.querySelector('.bs-pane.active').dataset.section : null,
  toasts: Array.from(document.querySelectorAll('#toast-container .toast')).map((t) => t.className + ': ' + t.textContent),
}));

// Records what the controller logs as errors and asks of the host by name.
const spy = (app) => app.run(() => {
  window.__errors = [];
  window.__asked = [];
  const logged = window.logError;
  window.logError = (...v) => {
    __errors.push(v.map((x) => (typeof x === 'string' ? x : JSON.stringify(x))).join(' '));
    return logged(...v);
  };
  const called = window.invoke;
  window.invoke = (c, a) => {
    __asked.push([c, a]);
    return called(c, a);
  };
  window.__seen = [];
  addEventListener('message', (e) => {
    if (e.data && typeof e.data === 'object' && /^(pic-seen|timer-posted)$/.test(e.data.type)) __seen.push(e.data);
  });
  return null;
});

describe('the page controller in the program', () => {
  it('starts on the File page titled Deck; a deck that fails to open says why for 12 s', async (t) => {
    if (skipped(t)) return;
    const home = makeHome('ovra-e2e-controller-');
    let app = await startApp({ display, binary: PROGRAM, home });
    try {
      await app.windowId('Deck');
      await waitFor('the start page', async () => (await pageState(app)).value.filePage === true);
      const state = (await pageState(app)).value;
      assert.deepEqual(state, { mode: 'start', filePage: true, pane: 'start', toasts: [] });
      await app.windowShot('controller-start-empty', await app.windowId('Deck'));
    } finally {
      await app.stop();
    }

    const broken = path.join(home.work, 'broken');
    fs.mkdirSync(broken);
    fs.writeFileSync(path.join(broken, 'manifest.json'), '{ "title": ');
    // The page's clock is held from its start: the message stays until the
    // check moves the clock, however long a busy machine takes to show it.
    app = await startApp({ display, binary: PROGRAM, home, args: ['broken'], env: clockEnv(home, { main: 'held' }) });
    try {
      const shown = await waitFor('the failure toast', async () => {
        const s = (await pageState(app)).value;
        return s.toasts.length ? s : null;
      });
      assert.equal(shown.mode, 'start');
      assert.equal(shown.filePage, true);
      assert.equal(shown.toasts.length, 1);
      assert.match(shown.toasts[0], /^toast error: Failed to open for editing: Invalid manifest\.json: /);
      await app.windowShot('controller-broken-manifest', await app.windowId('Deck'));
      await moveClock(app, 11999);
      assert.equal((await pageState(app)).value.toasts.length, 1, 'said for 12 s');
      await moveClock(app, 301);
      await waitFor('the message gone after 12 s', async () => (await pageState(app)).value.toasts.length === 0);
    } finally {
      await app.stop();
    }
  });

  it('keeps opened decks in the recent list across a restart, searchable, forgettable', async (t) => {
    if (skipped(t)) return;
    const home = makeHome('ovra-e2e-recent-');
    const talk = path.join(home.work, 'talk.ovdk');
    writeSix(talk, 'talk');
    writeFolderDeck(path.join(home.work, 'plan'), '<b>x</b>');
    for (const deck of ['talk.ovdk', 'plan']) {
      const app = await startApp({ display, binary: PROGRAM, home, args: [deck] });
      try {
        await waitFor('the deck opened', async () => (await app.run(() => window.loadedPath)).value);
        const file = await app.deckio('deck_file');
        if (deck === 'talk.ovdk') assert.deepEqual(file, { value: talk }, 'the package is the open deck in the host');
        await waitFor('the deck recorded', async () => {
          const list = JSON.parse(fs.readFileSync(path.join(home.data, 'com.ovraoffice.deck', 'recent_files.json'), 'utf8'));
          return list.some((e) => e.path.endsWith(deck));
        });
      } finally {
        await app.stop();
      }
    }

    const app = await startApp({ display, binary: PROGRAM, home });
    try {
      const rows = await waitFor('both recent decks', async () => {
        const r = await app.run(() => Array.from(document.querySelectorAll('.bs-pane[data-section="start"] [data-bs-recents] > *'))
          .map((e) => (e.tagName === 'H3' ? '# ' + e.textContent
            : e.querySelector('.bs-recent-title').textContent + ' | ' + e.querySelector('.bs-recent-when').textContent)));
        return r.value && r.value.length === 3 ? r.value : null;
      });
      assert.deepEqual(rows, ['# Today', '<b>x</b> | Just now', 'talk | Just now']);
      assert.deepEqual(await app.run(() => document.querySelectorAll('#backstage b').length), { value: 0 });
      await app.windowShot('controller-start-recent', await app.windowId('Deck'));
      for (const pane of ['new', 'open', 'save', 'export', 'join', 'account', 'about']) {
        await app.run((p) => Backstage.show(p), pane);
        if (pane === 'about') {
          await waitFor('the build facts', async () => (await app.run(() => !!document.querySelector('#about-body .about-app'))).value);
        }
        await app.windowShot('controller-file-' + pane, await app.windowId('Deck'));
      }
      await app.run(() => Backstage.show('start'));
      await app.run(() => {
        const box = document.querySelector('.bs-pane[data-section="start"] [data-bs-search]');
        box.value = 'talk';
        box.dispatchEvent(new Event('input'));
        return null;
      });
      assert.deepEqual(await app.run(() => Array.from(document.querySelectorAll('[data-bs-count]')).map((e) => e.textContent)),
        { value: ['1 of 2', '1 of 2'] });
      await app.windowShot('controller-start-search', await app.windowId('Deck'));
      await app.run(() => Backstage.setQuery(''));

      await app.run(() => {
        document.querySelector('.bs-pane[data-section="start"] .bs-recent:last-child .bs-recent-forget').click();
        return null;
      });
      await waitFor('the entry forgotten', async () =>
        (await app.run(() => document.querySelectorAll('.bs-pane[data-section="start"] .bs-recent').length)).value === 1);
      assert.deepEqual((await pageState(app)).value.mode, 'start', 'forgetting opens nothing');

      await app.run(() => {
        document.querySelector('.bs-pane[data-section="start"] .bs-recent').click();
        return null;
      });
      await waitFor('the recent deck opened', async () => (await app.run(() => window.loadedPath)).value);
      assert.deepEqual(await app.run(() => window.loadedPath), { value: path.join(home.work, 'plan') });
    } finally {
      await app.stop();
    }
  });

  it('plays a package past its hidden slides, with keys, full screen and click actions', async (t) => {
    if (skipped(t)) return;
    const home = makeHome('ovra-e2e-show-');
    const heard = installAddressHandler(home);
    writeSix(path.join(home.work, 'six.ovdk'));
    const app = await startApp({ display, binary: PROGRAM, home, args: ['six.ovdk'] });
    try {
      await waitFor('the deck opened', async () => (await app.run(() => window.loadedPath)).value);
      await spy(app);
      // A person starts the show from the editor once it shows the deck.
      await app.run(() => openQueue);
      await waitFor('the editor showing the deck', async () =>
        (await app.run(() => document.getElementById('status-saved').textContent)).value === 'Saved');
      const windowId = await app.windowId('Deck.*');
      // Presses go through the X server's input, as a person's do: the
      // toolkit takes no key or button sent to a window by another program.
      // Activation goes through the window manager and may leave the
      // keyboard's focus elsewhere for a moment; the focus is asked of the
      // server as well, and waited for.
      const press = async (key) => {
        await app.xdotool('windowactivate', '--sync', windowId);
        await app.xdotool('windowfocus', '--sync', windowId);
        await app.xdotool('key', key);
      };
      const clickAt = async (x, y) => {
        await app.xdotool('mousemove', '--window', windowId, String(x), String(y));
        await app.xdotool('click', '1');
      };
      await app.run(() => enterViewerFromEditor(0));
      const counter = () => app.run(() => document.getElementById('counter').textContent);
      const counterIs = (text) => waitFor('the counter at ' + text, async () => (await counter()).value === text);
      // The lock lets go 450 ms after a load; the next move waits for it.
      const unlocked = () => waitFor('the lock let go', async () => (await app.run(() => !window.isTransitioning)).value);
      await counterIs('1 / 6');
      const first = (await app.run(() => activeFrame.id)).value;
      const frames = await app.run(() => ({
        sandbox: ['frame-a', 'frame-b'].map((id) => document.getElementById(id).getAttribute('sandbox')),
        active: ['frame-a', 'frame-b'].filter((id) => document.getElementById(id).classList.contains('active')),
        awake: __asked.filter((c) => c[0] === 'set_stay_awake').map((c) => c[1].on),
        presenting: document.body.classList.contains('presenting'),
      }));
      assert.deepEqual(frames.value.sandbox, ['allow-scripts', 'allow-scripts']);
      assert.equal(frames.value.active.length, 1);
      assert.deepEqual([frames.value.awake, frames.value.presenting], [[true], true]);

      await unlocked();
      await press('Right');
      await counterIs('4 / 6');
      await app.windowId('Deck \u2014 Part 4 \\(4/6\\)');
      assert.notEqual((await app.run(() => activeFrame.id)).value, first, 'the frames took turns');
      const pic = await waitFor('the picture', async () => (await app.run(() => __seen.find((m) => m.type === 'pic-seen'))).value);
      assert.equal(pic.width, 1, 'the picture from images/ loaded');
      await app.windowShot('controller-show-mid', windowId);

      // A key pressed inside the slide reaches the viewer through the bridge.
      await unlocked();
      const geometry = await app.geometry(windowId);
      await clickAt(Math.round(geometry.width / 2), Math.round(geometry.height / 2));
      await press('Right');
      await counterIs('5 / 6');

      await unlocked();
      await press('f');
      await waitFor('full screen', async () => (await app.run(() => getCurrentWindow().isFullscreen())).value === true);
      await press('Escape');
      await waitFor('full screen left', async () => (await app.run(() => getCurrentWindow().isFullscreen())).value === false);
      assert.equal((await app.run(() => window.currentMode)).value, 'viewer', 'the first Escape only leaves full screen');

      // The last slide posts a link's address from a timer: the show does
      // not hear it (what it posted came before its second message).
      await press('End');
      await counterIs('6 / 6');
      await waitFor('the timer fired', async () => (await app.run(() => __seen.some((m) => m.type === 'timer-posted'))).value);
      assert.deepEqual((await app.run(() => __asked.filter((c) => c[0] === 'open_external'))).value, []);

      // Click actions on the first slide, with real presses.
      await unlocked();
      await press('Home');
      await counterIs('1 / 6');
      // Tab order runs through the slide's four buttons; Enter presses each.
      const enterOn = async (nth) => {
        await clickAt(5, Math.round(geometry.height / 2));
        for (let i = 0; i < nth; i += 1) await press('Tab');
        await press('Return');
      };
      // A key never opens an address; a click on the link does.
      await enterOn(3);
      const keyRefusal = await waitFor('the address refused to a key', async () =>
        (await app.run(() => __errors.find((e) => e.startsWith('action: address not opened:')))).value);
      assert.equal(keyRefusal, 'action: address not opened: A link opens only when it is clicked in the slide');
      assert.deepEqual((await app.run(() => __asked.filter((c) => c[0] === 'open_external'))).value, []);
      // A real click on the middle of a button of the slide on show.
      const clickIn = async (id) => {
        const frame = (await app.run(() => {
          const r = activeFrame.getBoundingClientRect();
          return { id: activeFrame.id, x: r.left, y: r.top };
        })).value;
        const element = await app.session.command('POST', '/element', { using: 'css selector', value: '#' + frame.id });
        await app.session.command('POST', '/frame', { id: element });
        const button = (await app.run((b) => {
          const r = document.getElementById(b).getBoundingClientRect();
          return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
        }, id)).value;
        await app.session.command('POST', '/frame/parent', {});
        await clickAt(Math.round(frame.x + button.x), Math.round(frame.y + button.y));
      };
      await clickIn('web');
      await waitFor('the address opened', async () => heard().length === 1, { timeout: 20000 });
      assert.deepEqual(heard(), ['https://example.org/from-slide']);
      await clickIn('js');
      const jsRefusal = await waitFor('the script address refused', async () =>
        (await app.run(() => __errors.find((e) => e.includes('That address is not one a link may open')))).value);
      assert.equal(jsRefusal, 'action: address not opened: That address is not one a link may open');
      await enterOn(2);
      await waitFor('the unknown id looked up', async () =>
        (await app.run(() => __asked.filter((c) => c[0] === 'get_slide_ids').length)).value === 1);
      assert.equal((await counter()).value, '1 / 6', 'an unknown id shows nothing');
      await enterOn(1);
      await counterIs('3 / 6');
      assert.deepEqual(heard(), ['https://example.org/from-slide'], 'each address reached the handler once');

      await unlocked();
      await press('Escape');
      await waitFor('the editor', async () => (await app.run(() => window.currentMode)).value === 'editor');
      assert.deepEqual(await app.run(() => [document.body.classList.contains('presenting'),
        __asked.filter((c) => c[0] === 'set_stay_awake').map((c) => c[1].on).pop()]), { value: [false, false] });
    } finally {
      await app.stop();
    }
  });

  it('raises the changed-file bar when another program rewrites or removes the package', async (t) => {
    if (skipped(t)) return;
    const home = makeHome('ovra-e2e-changed-');
    const talk = path.join(home.work, 'talk.ovdk');
    writeSix(talk);
    const app = await startApp({ display, binary: PROGRAM, home, args: ['talk.ovdk'] });
    try {
      // The editor has the file watched once it knows the deck's file: the
      // status, which its open set to "Not saved yet", then says "Saved". A
      // host call the page makes after that is answered after the
      // registration.
      await waitFor('the deck opened', async () => (await app.run(() => window.loadedPath)).value);
      await app.run(() => openQueue);
      await waitFor('the deck\'s file known', async () =>
        (await app.run(() => document.getElementById('status-saved').textContent)).value === 'Saved');
      await app.invoke('deck_file');
      const bar = () => app.run(() => {
        const b = document.querySelector('.oo-file-bar');
        return b && !b.hidden ? [b.querySelector('.oo-file-bar-text').textContent,
          ...Array.from(b.querySelectorAll('button')).map((x) => x.textContent)] : null;
      });
      // Written again from outside, as another program would: a new file
      // renamed over the old one.
      writeSix(talk + '.new.ovdk', 'Six, edited elsewhere');
      fs.renameSync(talk + '.new.ovdk', talk);
      await waitFor('the bar', async () => (await bar()).value, { timeout: 30000 });
      assert.deepEqual((await bar()).value,
        ['\u201ctalk.ovdk\u201d was changed by another program.', 'Reload', 'Keep this version']);
      await app.windowShot('controller-changed-bar', await app.windowId('Deck.*'));
      await app.run(() => {
        document.querySelector('.oo-file-bar button[data-action="keep"]').click();
        return null;
      });
      fs.rmSync(talk);
      const removed = await waitFor('the removed sentence', async () => {
        const b = (await bar()).value;
        return b && b[0].includes('deleted') ? b : null;
      }, { timeout: 30000 });
      assert.deepEqual(removed, ['\u201ctalk.ovdk\u201d was deleted or moved. Your version is still open; Save writes it back.', 'OK']);
    } finally {
      await app.stop();
    }
  });
});
