'use strict';
// The window's own caption and what the engine never shows, in the program
// under a window manager: `titlebar_install` takes the system's frame away
// and leaves a resize border on every edge and corner; the host keeps the
// Maximise rectangle; a right-click brings no engine menu, in the page or
// in a sandboxed slide frame; and scripts cannot read the clipboard. A
// second start, told by the test configuration to refuse the install,
// keeps the system's frame.

const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, XWINDOW, makeHome, programHasWindow, run, startApp, startDisplay, waitFor } =
  require('./lib/app');

let display;

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay({ windowManager: true });
});

after(async () => {
  if (display) await display.stop();
});

const xprop = async (id, ...atoms) =>
  (await run('xprop', ['-id', String(id), ...atoms], { ...process.env, DISPLAY: display.display })).stdout;

// Where the window manager's frame is: [left, right, top, bottom].
async function frameExtents(id) {
  const m = /_NET_FRAME_EXTENTS\(CARDINAL\) = (\d+), (\d+), (\d+), (\d+)/.exec(await xprop(id, '_NET_FRAME_EXTENTS'));
  return m ? m.slice(1).map(Number) : null;
}

async function outline(app, id) {
  const r = await run('xwininfo', ['-id', String(id)], { ...process.env, DISPLAY: app.display });
  const n = (label) => Number(new RegExp(label + ':\\s+(-?\\d+)').exec(r.stdout)[1]);
  return { x: n('Absolute upper-left X'), y: n('Absolute upper-left Y'), width: n('Width'), height: n('Height') };
}

async function popups(app) {
  const r = await run(XWINDOW, ['popups'], { ...process.env, DISPLAY: app.display });
  return r.stdout.trim().split('\n').filter(Boolean);
}

// Presses at a point of the screen, drags by (dx, dy) and lets go.
async function drag(app, x, y, dx, dy) {
  await app.xdotool('mousemove', '--sync', String(x), String(y));
  await app.xdotool('mousedown', '1');
  await app.xdotool('mousemove_relative', '--sync', '--', String(dx), String(dy));
  await app.xdotool('mouseup', '1');
}

// Drags from the point `at` gives for the window's outline and waits for
// the outline to change as `change` says. A busy machine can lose the
// press before the window manager takes the drag; nothing moves then, and
// the drag is tried again.
async function resizeBy(app, id, at, dx, dy, change) {
  let want;
  let now;
  for (let attempt = 0; attempt < 3; attempt += 1) {
    const was = await outline(app, id);
    want = { ...was };
    for (const [k, v] of Object.entries(change)) want[k] += v;
    const [x, y] = at(was).map(Math.round);
    await drag(app, x, y, dx, dy);
    now = await waitFor('the window to resize', async () => {
      const o = await outline(app, id);
      return Object.keys(want).every((k) => Math.abs(o[k] - want[k]) <= 2) ? o : null;
    }, { timeout: 4000 }).catch(() => outline(app, id));
    if (Object.keys(was).some((k) => now[k] !== was[k])) break;
  }
  return { want, now };
}

describe('the integrated caption', () => {
  let app;
  let id;

  before(async () => {
    if (!display) return;
    app = await startApp({ display, binary: PROGRAM });
    id = await app.windowId();
  });

  after(async () => {
    if (app) await app.stop();
  });

  const needApp = (t) => {
    if (!display || !display.wm) {
      t.skip(display ? 'no window manager is installed' : 'ovradeck has no window layer in this build yet');
      return true;
    }
    return false;
  };

  it('takes the frame away and leaves every edge and corner resizing the window', async (t) => {
    if (needApp(t)) return;
    await waitFor('the window manager\'s frame', async () => (await frameExtents(id) || []).some((n) => n > 0));

    assert.deepEqual(await app.invoke('titlebar_install'), { value: null });
    // The window is made anew without the frame.
    id = await waitFor('the window without its frame', async () => {
      const now = await app.windowId();
      const extents = await frameExtents(now);
      return extents && extents.every((n) => n === 0) ? now : null;
    });
    assert.match(await xprop(id, '_MOTIF_WM_HINTS'), /= 0x2, 0x0, 0x0/);
    assert.deepEqual(await app.invoke('titlebar_install'), { value: null });
    assert.equal(await app.windowId(), id, 'a second install changes nothing');
    assert.equal((await run(XWINDOW, ['painted', id], { ...process.env, DISPLAY: app.display })).code, 0);
    await app.windowShot('caption-installed', id);

    // Each edge and corner, pressed one pixel inside the window.
    const cases = [
      ['the bottom-right corner', (o) => [o.x + o.width - 2, o.y + o.height - 2], 40, 30, { width: 40, height: 30 }],
      ['the top edge', (o) => [o.x + o.width / 2, o.y + 1], 0, -30, { y: -30, height: 30 }],
      ['the left edge', (o) => [o.x + 1, o.y + o.height / 2], -30, 0, { x: -30, width: 30 }],
      ['the right edge', (o) => [o.x + o.width - 2, o.y + o.height / 2], 30, 0, { width: 30 }],
      ['the bottom edge', (o) => [o.x + o.width / 2, o.y + o.height - 2], 0, 30, { height: 30 }],
      ['the top-left corner', (o) => [o.x + 1, o.y + 1], -20, -20, { x: -20, y: -20, width: 20, height: 20 }],
    ];
    for (const [what, at, dx, dy, change] of cases) {
      const { want, now } = await resizeBy(app, id, at, dx, dy, change);
      assert.deepEqual(Object.keys(want).map((k) => Math.abs(now[k] - want[k]) <= 2), [true, true, true, true],
        what + ': ' + JSON.stringify({ want, now }));
    }
    await app.windowShot('caption-after-resizes', id);
  });

  it('maximises and restores without a frame', async (t) => {
    if (needApp(t)) return;
    const call = (op) => app.run((o) => window.__OVRA_SHELL__.window.getCurrentWindow()[o](), op);
    await call('toggleMaximize');
    await waitFor('the maximised state', async () => (await call('isMaximized')).value === true);
    const full = await outline(app, id);
    assert.deepEqual([full.x, full.y, full.width, full.height], [0, 0, 1920, 1080]);
    // No border is left round the page: its corner shows the page itself.
    const pixel = async (x, y) =>
      (await run(XWINDOW, ['pixel', id, String(x), String(y)], { ...process.env, DISPLAY: app.display })).stdout.trim();
    await waitFor('the border to go', async () => (await pixel(0, 0)) === (await pixel(20, 20)));
    await app.windowShot('caption-maximised', id);
    await call('toggleMaximize');
    await waitFor('the maximised state to go', async () => (await call('isMaximized')).value === false);
  });

  it('keeps the Maximise rectangle and answers that nothing hovers it', async (t) => {
    if (needApp(t)) return;
    assert.deepEqual(await app.invoke('titlebar_set_max_button', { x: 100, y: 0, width: 46, height: 32 }), { value: null });
    assert.deepEqual(await app.invoke('titlebar_max_hovered'), { value: false });
    assert.deepEqual(await app.invoke('titlebar_set_max_button', { x: 100, y: 0, width: 0, height: 32 }), { value: null });
    assert.deepEqual(await app.invoke('titlebar_max_hovered'), { value: false });
    assert.match((await app.invoke('titlebar_set_max_button', { x: 1, y: 2, width: 3 })).error, /missing required key height/);
  });

  it('shows no engine menu on a right-click, in the page or in a sandboxed slide frame', async (t) => {
    if (needApp(t)) return;
    await app.run(() => {
      const frame = document.createElement('iframe');
      frame.id = 'slide-frame';
      frame.setAttribute('sandbox', 'allow-scripts');
      frame.srcdoc = '<body style="margin:0;background:#2d6cb4"><p contenteditable>Slide text</p>' +
        '<img src="data:image/gif;base64,R0lGODlhAQABAAAAACw=" width=80 height=80></body>';
      frame.style.cssText = 'position:fixed;left:300px;top:200px;width:400px;height:300px;border:0;z-index:99';
      document.body.appendChild(frame);
      return new Promise((resolve) => frame.addEventListener('load', () => resolve(null)));
    });
    await app.settle();
    const o = await outline(app, id);
    const before = await popups(app);
    for (const [x, y] of [[o.x + 150, o.y + 120], [o.x + 340, o.y + 220], [o.x + 500, o.y + 400]]) {
      await app.xdotool('mousemove', '--sync', String(x), String(y));
      await app.xdotool('click', '3');
      // A menu would be on screen by the time the page has painted twice.
      await app.settle(300);
      assert.deepEqual(await popups(app), before, 'a popup came up at ' + x + ',' + y);
      await app.xdotool('key', 'Escape');
    }
    await app.windowShot('caption-right-click', id);
  });

  it('lets no script read what another program put on the clipboard, even from a click', async (t) => {
    if (needApp(t)) return;
    // Another program owns the clipboard, as when a person copied
    // something elsewhere; xclip serves it until the test ends.
    const owner = spawn('xclip', ['-selection', 'clipboard', '-i', '-quiet'], {
      env: { ...process.env, DISPLAY: app.display }, stdio: ['pipe', 'ignore', 'ignore'],
    });
    owner.stdin.end('a password copied elsewhere');
    try {
      await waitFor('the clipboard to be owned', async () =>
        (await run('xclip', ['-selection', 'clipboard', '-o'], { ...process.env, DISPLAY: app.display })).stdout ===
        'a password copied elsewhere');
      await app.run(() => {
        const add = (id, left, onClick) => {
          const button = document.createElement('button');
          button.id = id;
          button.textContent = id;
          button.style.cssText = 'position:fixed;top:600px;width:120px;height:40px;z-index:99;left:' + left + 'px';
          button.addEventListener('click', onClick);
          document.body.appendChild(button);
        };
        window.__heard = {};
        add('read', 40, () => {
          window.__heard.paste = document.execCommand('paste');
          navigator.clipboard.readText().then((text) => (window.__heard.read = 'read ' + text), (e) => (window.__heard.read = e.name));
        });
        add('copy', 200, () => {
          window.__heard.copy = document.execCommand('copy');
        });
        return null;
      });
      const unasked = await app.run(async () => ({
        copy: document.execCommand('copy'),
        paste: document.execCommand('paste'),
        read: await navigator.clipboard.readText().then((text) => 'read ' + text, (e) => e.name),
      }));
      assert.deepEqual(unasked.value, { copy: false, paste: false, read: 'NotAllowedError' });

      await app.settle();
      const o = await outline(app, id);
      await app.xdotool('mousemove', '--sync', String(o.x + 100), String(o.y + 620));
      await app.xdotool('click', '1');
      const heard = await waitFor('the click to be answered', async () => {
        const h = (await app.run(() => window.__heard)).value;
        return h && h.read ? h : null;
      });
      assert.deepEqual(heard, { paste: false, read: 'NotAllowedError' });
      await app.windowShot('clipboard-read-refused');
      assert.deepEqual(await popups(app), [], 'no paste prompt either');

      // A person's click may still copy out of the page.
      await app.xdotool('mousemove', '--sync', String(o.x + 260), String(o.y + 620));
      await app.xdotool('click', '1');
      assert.equal(await waitFor('the copy', async () => (await app.run(() => window.__heard.copy)).value), true);
    } finally {
      owner.kill('SIGTERM');
    }
  });
});

describe('a refused install', () => {
  let app;

  before(async () => {
    if (!display || !display.wm) return;
    const home = makeHome('ovra-e2e-caption-');
    const config = path.join(home.root, 'test-config.json');
    fs.writeFileSync(config, JSON.stringify({ refuseTitlebar: true }));
    app = await startApp({ display, binary: PROGRAM, home, env: { OVRADECK_TEST_CONFIG: config } });
  });

  after(async () => {
    if (app) await app.stop();
  });

  it('keeps the system frame with the shell\'s sentence', async (t) => {
    if (!app) {
      t.skip('no window manager, or no window layer in this build');
      return;
    }
    // Asked anew each time: the first start's window may still be going.
    const framed = async () => {
      const id = await app.windowId();
      const extents = await frameExtents(id);
      return extents && extents.some((n) => n > 0) ? id : null;
    };
    const id = await waitFor('the window manager\'s frame', framed);
    assert.deepEqual(await app.invoke('titlebar_install'), { error: 'This window cannot draw its own title bar' });
    assert.equal(await framed(), id);
  });
});
