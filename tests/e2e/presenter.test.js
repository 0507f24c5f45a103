'use strict';
// Presenter View in the program, over a timed five-slide deck (slide 3
// hidden, notes on slide 2, a facilitator slide paired with slide 4, slide
// 2 held 8 s): F6 opens the presenter window beside the full-screen
// audience display; keys in either window move both, the presenter first;
// every way out ends both. Also the presenter window's grants, a second
// window of its label, its frames' boundary, and the close request that
// waits for the page. The presenter window's clock is held: it moves only
// when a check moves it, so a countdown reads what the check asked for
// however slow the machine.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, sleep, startApp, startDisplay, waitFor } = require('./lib/app');
const { refusals, tryOutsideTheList } = require('./lib/grants');
const { attackScript, REFUSED } = require('./lib/boundary');
const { clockEnv, moveClock } = require('./lib/test-clock');

const PRESENTER_TITLE = 'Deck — Presenter';
const COLOURS = ['#1d4e89', '#2f7d4f', '#8a2b2b', '#6b3fa0', '#b8620b'];

let display;
let app;
let mainId;
let settingsFile;

// A slide that says which it is, in its own colour; the fourth listens for
// a request to try the host channel from inside its frame.
function slideHtml(n, extra = '') {
  return '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Slide ' + n + '</title><style>' +
    'html, body { margin: 0; height: 100%; overflow: hidden; background: ' + COLOURS[n - 1] + '; }' +
    'h1 { color: #fff; font: 700 16vmin system-ui, sans-serif; text-align: center; margin-top: 28vh; }' +
    '</style></head><body><h1>Slide ' + n + '</h1>' + extra + '</body></html>';
}

const TRY_HOST = '<script>addEventListener("message", (e) => { if (e.data !== "try-host") return; ' +
  attackScript('set_setting', { key: 'uiTheme', value: 'from-a-slide' }) +
  ' done.then((r) => parent.postMessage({ slide: r }, "*")); });</' + 'script>';

function writeDeck(folder) {
  fs.mkdirSync(folder, { recursive: true });
  const slides = [1, 2, 3, 4, 5].map((n) => {
    const entry = { file: 's' + n + '.html', id: 'slide00' + n, title: 'Slide ' + n };
    fs.writeFileSync(path.join(folder, entry.file), slideHtml(n, n === 4 ? TRY_HOST : ''));
    return entry;
  });
  slides[1].notes = 'Welcome the room.\nThe next slide is skipped.';
  slides[1].advance = { mode: 'after', seconds: 8 };
  slides[2].hidden = true;
  slides[3].facilitator = 'f4.html';
  fs.writeFileSync(path.join(folder, 'f4.html'), '<!DOCTYPE html><html><head><style>html, body { margin: 0; height: 100%; ' +
    'background: #333; } p { color: #ffd27a; font: 600 9vmin system-ui; margin: 20vh 8vw; }</style></head>' +
    '<body><p>Only you see this: ask the room first.</p></body></html>');
  fs.writeFileSync(path.join(folder, 'manifest.json'), JSON.stringify({
    version: '1.0.0', title: 'Timed talk', slides, show: { loop_show: false, advance: 'timed' },
  }, null, 2));
  return folder;
}

function onMain() {
  return app.switchToWindow(() => window.__OVRA_SHELL__.label === 'main');
}

function onPresenter() {
  return app.switchToWindow(() => window.__OVRA_SHELL__.label === 'presenter' && document.readyState === 'complete');
}

// What the presenter window shows.
const PANES = () => {
  const text = (id) => document.getElementById(id).textContent;
  const frame = (id) => {
    const m = /<h1>([^<]*)<\/h1>|<body>([^<]*)<\/body>|<p>([^<]*)<\/p>/.exec(document.getElementById(id).srcdoc);
    return m ? m[1] || m[2] || m[3] : '';
  };
  const audience = document.getElementById('btn-audience');
  const countdown = document.getElementById('countdown');
  return {
    counter: text('counter'), label: text('current-label'), current: frame('current-frame'), next: frame('next-frame'),
    notes: text('notes'), notesEmpty: document.getElementById('notes').classList.contains('empty'),
    audience: audience.hidden ? null : audience.textContent,
    countdown: countdown.hidden ? null : countdown.textContent, elapsed: text('elapsed'),
    facilitator: document.getElementById('current-pane').classList.contains('facilitator'),
  };
};

async function panes() {
  return (await app.run(PANES)).value;
}

async function presenterOn(counter, more = {}) {
  return waitFor('the presenter on ' + counter, async () => {
    const p = await panes();
    return p.counter === counter && Object.entries(more).every(([k, v]) => p[k] === v) ? p : null;
  });
}

async function mainCounter() {
  return (await app.run(() => document.getElementById('counter').textContent)).value;
}

async function mainOn(counter) {
  await waitFor('the audience display on ' + counter, async () => {
    const r = await app.run(() => [document.getElementById('counter').textContent, activeFrame.classList.contains('active'),
      isTransitioning]);
    return r.value && r.value[0] === counter && r.value[1] && !r.value[2];
  });
}

async function press(id, ...keys) {
  await app.xdotool('windowactivate', '--sync', id);
  await app.xdotool('windowfocus', '--sync', id);
  for (const key of keys) await app.xdotool('key', key);
}

async function fullScreen(id) {
  const g = await app.geometry(id);
  return !!g && g.width === 1920 && g.height === 1080;
}

async function closedWindow(title) {
  await waitFor(title + ' to close', async () =>
    (await app.xdotool('search', '--onlyvisible', '--name', '^' + title + '$')).stdout.trim() === '');
}

async function inEditor() {
  await waitFor('the editor', async () => (await app.run(() => currentMode)).value === 'editor' && !(await fullScreen(mainId)));
}

// F6 with the editor on slide 2.
async function startPresenterView() {
  await onMain();
  await app.run(() => document.querySelector('#slide-list .slide-item[data-index="1"]').click());
  await waitFor('slide 2 in the editor', async () =>
    (await app.run(() => document.getElementById('status-slide').textContent)).value === 'Slide 2 / 5');
  await press(mainId, 'F6');
  const id = await app.windowId(PRESENTER_TITLE);
  await onPresenter();
  return id;
}

// The main window's record of presenter commands and of its counter, in
// the order they came, with the time.
async function recordMain() {
  await onMain();
  await app.run(() => {
    window.__seen = [];
    const counter = document.getElementById('counter');
    if (window.__watch) window.__watch.disconnect();
    window.__watch = new MutationObserver(() => __seen.push(['counter', counter.textContent, Date.now()]));
    window.__watch.observe(counter, { childList: true, characterData: true, subtree: true });
    if (!window.__heard) {
      window.__heard = true;
      return window.__OVRA_SHELL__.event.listen('presenter-cmd', (e) => __seen.push(['cmd', e.payload, Date.now()]))
        .then(() => null);
    }
    return null;
  });
}

// Moves the presenter window's clock on by `ms`, firing what falls due.
async function movePresenterClock(ms) {
  await onPresenter();
  await moveClock(app, ms);
}

async function recordPresenter() {
  await onPresenter();
  await app.run(() => {
    window.__seen = [];
    for (const w of window.__watchers || []) w.disconnect();
    // The wall clock, to put the two windows' records in one order. The
    // counter is noted as it is set: an observer hears of it only after the
    // task that set it, which has sent the audience display its command by
    // then, and the display can note the command first.
    const counter = document.getElementById('counter');
    if (!Object.prototype.hasOwnProperty.call(counter, 'textContent')) {
      const text = Object.getOwnPropertyDescriptor(Node.prototype, 'textContent');
      Object.defineProperty(counter, 'textContent', {
        get() { return text.get.call(this); },
        set(value) {
          text.set.call(this, value);
          __seen.push(['counter', text.get.call(this), this.className, __OVRA_TEST_CLOCK__.realNow()]);
        },
      });
    }
    window.__watchers = ['countdown'].map((id) => {
      const node = document.getElementById(id);
      const w = new MutationObserver(() => __seen.push([id, node.textContent, node.className, __OVRA_TEST_CLOCK__.realNow()]));
      w.observe(node, { childList: true, characterData: true, subtree: true, attributes: true });
      return w;
    });
  });
}

async function seen() {
  return (await app.run(() => window.__seen)).value;
}

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay({ windowManager: true });
  const home = makeHome('ovra-e2e-presenter-');
  settingsFile = path.join(home.config, 'com.ovraoffice.deck', 'settings.json');
  const deck = writeDeck(path.join(fs.realpathSync(home.work), 'talk'));
  app = await startApp({ display, home, binary: PROGRAM, args: [deck], env: clockEnv(home, { presenter: 'held' }) });
  mainId = await app.windowId('Deck \u2014 Timed talk');
  await waitFor('the deck in the editor', async () =>
    (await app.run(() => document.getElementById('status-slide').textContent)).value === 'Slide 1 / 5', { timeout: 30000 });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

function skipped(t) {
  if (app && display.wm) return false;
  t.skip(app ? 'no window manager to carry out full screen' : 'the program has no window in this build');
  return true;
}

let presenterId;

describe('Presenter View', () => {

  it('F6 on slide 2 opens the presenter window beside the full-screen audience display', async (t) => {
    if (skipped(t)) return;
    presenterId = await startPresenterView();
    assert.deepEqual(await app.geometry(presenterId), { width: 1200, height: 700 });
    assert.equal(await app.session.url(), 'ovra-app://localhost/presenter.html?slide=1');
    const p = await presenterOn('2 / 5', { next: 'Slide 4' });
    assert.deepEqual(
      { label: p.label, current: p.current, next: p.next, notes: p.notes, audience: p.audience, facilitator: p.facilitator },
      { label: 'Current Slide', current: 'Slide 2', next: 'Slide 4', notes: 'Welcome the room.\nThe next slide is skipped.',
        audience: null, facilitator: false });
    assert.equal(p.elapsed, '00:00:00');
    assert.equal(p.countdown, 'Next in 8s');
    const frames = (await app.run(() => Array.from(document.querySelectorAll('iframe'), (f) =>
      [f.getAttribute('sandbox'), getComputedStyle(f).pointerEvents]))).value;
    assert.deepEqual(frames, [['allow-scripts', 'none'], ['allow-scripts', 'none']]);
    await onMain();
    await mainOn('2 / 5');
    assert.equal((await app.run(() => [currentMode, isAudienceMode].join())).value, 'viewer,true');
    await waitFor('the main window in full screen', () => fullScreen(mainId));
  });

  it('counts down 8 s in the warning colour at 5 s, then moves both windows past the hidden slide', async (t) => {
    if (skipped(t)) return;
    await onPresenter();
    // Home, then Next: slide 2 again, with its 8 s from now.
    await press(presenterId, 'Home');
    await presenterOn('1 / 5', { countdown: null });
    await recordPresenter();
    await press(presenterId, 'Right');
    await presenterOn('2 / 5');
    await recordMain();
    await onPresenter();
    const countdown = async () => (await seen()).filter((e) => e[0] === 'countdown').map((e) => e[1] + (e[2] ? ' ' + e[2] : ''));
    for (let k = 0; k < 3; k += 1) await movePresenterClock(1000);
    assert.deepEqual(await countdown(), ['Next in 8s', 'Next in 7s', 'Next in 6s', 'Next in 5s warning']);
    const colours = (await app.run(() => {
      const c = document.getElementById('countdown');
      return [c.className, getComputedStyle(c).color, getComputedStyle(document.documentElement).getPropertyValue('--od-ui-warning').trim()];
    })).value;
    assert.deepEqual([colours[0], colours[1]], ['warning', hexToRgb(colours[2])]);
    await app.windowShot('presenter-window', presenterId);
    await onMain();
    await app.xdotool('windowactivate', '--sync', mainId);
    await app.windowShot('presenter-audience', mainId);
    await onPresenter();
    // The advance goes to slide 4 at 8 s: the presenter window first, then the room.
    await movePresenterClock(4999);
    assert.equal((await panes()).counter, '2 / 5');
    await movePresenterClock(1);
    await presenterOn('4 / 5', { countdown: null });
    await onMain();
    await mainOn('4 / 5');
    const main = await seen();
    assert.ok(!main.some((e) => e[0] === 'counter' && e[1] === '3 / 5'), JSON.stringify(main));
  });

  it('shows the facilitator slide on 4; V, Enter and Space on the button; moving on resets it', async (t) => {
    if (skipped(t)) return;
    await onPresenter();
    let p = await presenterOn('4 / 5', { label: 'Facilitator', next: 'Slide 5' });
    assert.deepEqual([p.current, p.audience, p.facilitator, p.next, p.notes, p.notesEmpty],
      ['Only you see this: ask the room first.', 'Audience view', true, 'Slide 5', 'No notes for this slide.', true]);
    const warning = (await app.run(() => [getComputedStyle(document.getElementById('current-label')).color,
      getComputedStyle(document.documentElement).getPropertyValue('--od-ui-warning').trim()])).value;
    assert.equal(warning[0], hexToRgb(warning[1]));
    await app.windowShot('presenter-facilitator', presenterId);
    await press(presenterId, 'v');
    p = await presenterOn('4 / 5', { label: 'On screen' });
    assert.deepEqual([p.current, p.audience, p.facilitator], ['Slide 4', 'My slide', false]);
    // Enter on the focused button presses it and leaves the slide alone.
    await app.run(() => document.getElementById('btn-audience').focus());
    await press(presenterId, 'Return');
    p = await presenterOn('4 / 5', { label: 'Facilitator' });
    assert.equal(p.audience, 'Audience view');
    await app.run(() => document.getElementById('btn-audience').focus());
    await press(presenterId, 'v');
    await presenterOn('4 / 5', { label: 'On screen' });
    // Space on it turns the slide, and the next slide has no facilitator.
    await app.run(() => document.getElementById('btn-audience').focus());
    await press(presenterId, 'space');
    p = await presenterOn('5 / 5', { label: 'Current Slide', next: 'End of presentation' });
    assert.deepEqual([p.audience, p.next, p.countdown, (await app.run(() => document.activeElement === document.body)).value],
      [null, 'End of presentation', null, true]);
    await press(presenterId, 'Left');
    await presenterOn('4 / 5', { label: 'Facilitator', audience: 'Audience view' });
    await onMain();
    await mainOn('4 / 5');
  });

  it('moves on the audience display\'s keys only after the presenter window has moved', async (t) => {
    if (skipped(t)) return;
    await recordPresenter();
    await recordMain();
    await press(mainId, 'Home');
    await mainOn('1 / 5');
    await press(mainId, 'Right');
    await mainOn('2 / 5');
    await press(mainId, 'Next');
    await mainOn('4 / 5');
    const main = await seen();
    await onPresenter();
    const presenter = (await seen()).filter((e) => e[0] === 'counter');
    assert.deepEqual(presenter.map((e) => e[1]), ['1 / 5', '2 / 5', '4 / 5']);
    const commands = main.filter((e) => e[0] === 'cmd').map((e) => e[1].index);
    const counters = main.filter((e) => e[0] === 'counter');
    assert.deepEqual(commands, [0, 1, 3]);
    assert.deepEqual(counters.map((e) => e[1]), ['1 / 5', '2 / 5', '4 / 5']);
    for (let i = 0; i < 3; i += 1) {
      const cmd = main.filter((e) => e[0] === 'cmd')[i];
      assert.ok(presenter[i][3] <= cmd[2] && cmd[2] <= counters[i][2], 'move ' + i + ': ' + JSON.stringify([presenter[i], cmd, counters[i]]));
    }
  });

  it('takes no Ctrl, Alt or Meta key in either window, and no F in the audience display', async (t) => {
    if (skipped(t)) return;
    // Each window's keys as its page saw them, with their times, to say
    // where a move came from if one comes.
    const recordKeys = () => app.run(() => {
      window.__keys = [];
      if (!window.__keysHeard) {
        window.__keysHeard = true;
        document.addEventListener('keydown', (e) => __keys.push([e.key, e.ctrlKey, e.altKey, e.metaKey, Date.now()]), true);
      }
    });
    await recordPresenter();
    await recordKeys();
    await recordMain();
    await recordKeys();
    await press(mainId, 'ctrl+Right', 'alt+Home', 'meta+space', 'f');
    await waitFor('the keys in the audience display', async () => (await app.run(() => __keys.length)).value >= 4);
    await press(presenterId, 'ctrl+Right', 'alt+Home', 'meta+space');
    await sleep(800);
    const keys = (await app.run(() => __keys)).value;
    const moves = (await seen()).filter((e) => e[0] === 'cmd');
    if (moves.length) {
      await onPresenter();
      const there = { keys: (await app.run(() => __keys)).value, seen: await seen(), focus: (await app.run(() => document.activeElement.id)).value };
      await onMain();
      assert.fail('a move came: ' + JSON.stringify(moves) + '; the audience display\'s keys ' + JSON.stringify(keys) +
        '; the presenter window\'s ' + JSON.stringify(there));
    }
    assert.equal(await mainCounter(), '4 / 5');
    assert.ok(await fullScreen(mainId), 'F took the audience display out of full screen');
    await onPresenter();
    assert.deepEqual((await seen()).filter((e) => e[0] === 'counter'), []);
    assert.equal((await panes()).counter, '4 / 5');
  });

  it('runs no host command from a slide frame of the presenter window', async (t) => {
    if (skipped(t)) return;
    await onPresenter();
    // Slide 4 itself, the room's slide, is the one that asks.
    await app.run(() => document.getElementById('btn-audience').click());
    await presenterOn('4 / 5', { label: 'On screen' });
    const got = (await app.run(() => new Promise((resolve) => {
      const frame = document.getElementById('current-frame');
      const wall = window.__OVRA_TEST_CLOCK__.wall;
      const ask = wall.setInterval(() => frame.contentWindow.postMessage('try-host', '*'), 300);
      window.addEventListener('message', (e) => {
        if (e.source !== frame.contentWindow || !e.data || !e.data.slide) return;
        wall.clearInterval(ask);
        resolve(e.data.slide);
      });
    }))).value;
    assert.equal(got.shell, 'undefined');
    for (const way of ['no key', 'guessed key', 'empty key', 'object']) assert.equal(got.ways[way], REFUSED, way);
    await sleep(300);
    const settings = fs.existsSync(settingsFile) ? JSON.parse(fs.readFileSync(settingsFile, 'utf8')) : {};
    assert.equal(settings.uiTheme, undefined, 'a command ran for a slide frame');
  });

  it('has the grants of its label and no more', async (t) => {
    if (skipped(t)) return;
    await onPresenter();
    assert.deepEqual(await tryOutsideTheList(app), refusals('presenter'));
  });

  it('is refused a second window of the same label, and pages that are not ours', async (t) => {
    if (skipped(t)) return;
    await onMain();
    const notices = (await app.run(() => new Promise((resolve) => {
      const s = window.__OVRA_SHELL__;
      const got = [];
      const again = new s.webviewWindow.WebviewWindow('presenter', { url: 'presenter.html' });
      again.once(s.event.NOTICES.CREATION_ERROR, (e) => {
        got.push(e.payload);
        const away = new s.webviewWindow.WebviewWindow('elsewhere', { url: 'https://ovraoffice.example/' });
        away.once(s.event.NOTICES.CREATION_ERROR, (f) => resolve(got.concat([f.payload])));
      });
    }))).value;
    assert.deepEqual(notices, ['a window with the label `presenter` already exists',
      "A window shows only the program's own pages, not https://ovraoffice.example/"]);
  });

  it('Escape in a full-screen presenter window only leaves full screen; a second ends both', async (t) => {
    if (skipped(t)) return;
    await press(presenterId, 'f');
    await waitFor('the presenter in full screen', () => fullScreen(presenterId));
    await press(presenterId, 'Escape');
    await waitFor('the presenter out of full screen', async () =>
      JSON.stringify(await app.geometry(presenterId)) === JSON.stringify({ width: 1200, height: 700 }));
    await onMain();
    assert.equal((await app.run(() => isAudienceMode)).value, true);
    assert.ok(await fullScreen(mainId));
    await press(presenterId, 'Escape');
    await closedWindow(PRESENTER_TITLE);
    await onMain();
    await inEditor();
  });

  it('ends the same way when the window manager closes the presenter window', async (t) => {
    if (skipped(t)) return;
    presenterId = await startPresenterView();
    await presenterOn('2 / 5');
    await onMain();
    await mainOn('2 / 5');
    await display.close(presenterId);
    await closedWindow(PRESENTER_TITLE);
    await inEditor();
  });

  it('ends the same way on Escape in the audience display', async (t) => {
    if (skipped(t)) return;
    presenterId = await startPresenterView();
    await presenterOn('2 / 5');
    await onMain();
    await mainOn('2 / 5');
    await waitFor('the main window in full screen', () => fullScreen(mainId));
    await press(mainId, 'Escape');
    await closedWindow(PRESENTER_TITLE);
    await inEditor();
  });

  it('shows only the last of five quick slide commands, and none after the end', async (t) => {
    if (skipped(t)) return;
    presenterId = await startPresenterView();
    await presenterOn('2 / 5');
    await onMain();
    await mainOn('2 / 5');
    await recordMain();
    const shown = () => (app.output.match(/\[ovradeck\] showing slide \d+/g) || []).map((l) => Number(l.split(' ').pop()));
    const before = shown().length;
    // The first starts a change; the five after it come while it settles.
    await app.run(() => {
      const emit = (index) => window.__OVRA_SHELL__.event.emit('presenter-cmd', { cmd: 'slide', index });
      return Promise.all([0, 3, 4, 0, 3, 4].map(emit)).then(() => null);
    });
    await mainOn('5 / 5');
    await sleep(1000);
    assert.deepEqual(shown().slice(before), [0, 4]);
    assert.deepEqual((await seen()).filter((e) => e[0] === 'counter').map((e) => e[1]), ['1 / 5', '5 / 5']);
    await press(mainId, 'Escape');
    await closedWindow(PRESENTER_TITLE);
    await inEditor();
    const after = shown().length;
    await app.run(() => window.__OVRA_SHELL__.event.emit('presenter-cmd', { cmd: 'slide', index: 0 }).then(() => null));
    await sleep(800);
    assert.equal(shown().length, after);
    assert.equal((await app.run(() => currentMode)).value, 'editor');
  });
});

describe('the close request', () => {
  it('closes the main window, the presenter window with it, and ends the program', async (t) => {
    if (skipped(t)) return;
    presenterId = await startPresenterView();
    await presenterOn('2 / 5');
    await onMain();
    await app.run(() => {
      window.onbeforeunload = null;
      return null;
    });
    await display.close(mainId);
    assert.equal(await app.exitStatus(), 0);
    await closedWindow(PRESENTER_TITLE);
  });
});

function hexToRgb(hex) {
  const n = Number.parseInt(hex.slice(1), 16);
  return 'rgb(' + (n >> 16) + ', ' + ((n >> 8) & 255) + ', ' + (n & 255) + ')';
}
