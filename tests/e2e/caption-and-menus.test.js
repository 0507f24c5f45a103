'use strict';
// The window's own caption, the menus and the close question, in the
// program under a window manager. With no setting the page takes the
// system's frame away at start and draws Minimise, Maximise and Close at
// the end of the tab strip; every edge and corner still resizes; Maximise
// maximises and restores; the strip moves the window. A right-click brings
// no engine menu, in the page or in a sandboxed slide frame, and the
// program's own menus draw in its place; scripts cannot read the clipboard.
// Closing with unsaved work asks first. The System bar choice holds from
// the next start, and a pane's width survives it. A start told by the test
// configuration to refuse the install keeps the system's frame.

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
  const n = (label) => {
    const m = new RegExp(label + ':\\s+(-?\\d+)').exec(r.stdout);
    if (!m) throw new Error('xwininfo gave no ' + label + ' for window ' + id + ': ' + (r.stderr || r.stdout).trim());
    return Number(m[1]);
  };
  return { x: n('Absolute upper-left X'), y: n('Absolute upper-left Y'), width: n('Width'), height: n('Height') };
}

// The popups on the screen ("<id> <kind>"), tooltips left out: a tooltip
// comes when the pointer rests on a control long enough, which a loaded
// machine's slow steps can make it do; it is no menu.
async function popups(app) {
  const r = await run(XWINDOW, ['popups'], { ...process.env, DISPLAY: app.display });
  return r.stdout.trim().split('\n').filter((line) => line && !/ tooltip$/.test(line));
}

// A person's drag of the caption: the page hands the move to the window
// manager once the pointer moves with the button down, so the pointer
// goes in small steps until the window follows (or twenty steps show it
// does not), then the rest of the way.
async function dragSlowly(app, id, x, y, dx, dy) {
  const was = await outline(app, id);
  await app.xdotool('mousemove', '--sync', String(x), String(y));
  await app.xdotool('mousedown', '1');
  let gone = [0, 0];
  for (let i = 0; i < 20; i += 1) {
    const step = [Math.round(dx / 20) || 1, Math.round(dy / 20) || 1];
    await app.xdotool('mousemove_relative', '--sync', '--', String(step[0]), String(step[1]));
    gone = [gone[0] + step[0], gone[1] + step[1]];
    const o = await outline(app, id);
    if (o.x !== was.x || o.y !== was.y) break;
  }
  await app.xdotool('mousemove_relative', '--sync', '--', String(dx - gone[0]), String(dy - gone[1]));
  await app.xdotool('mouseup', '1');
}

// The window's outline once the window manager has stopped moving it: the
// same in two looks in a row.
async function steady(app, id) {
  let last = null;
  return waitFor('the window to keep still', async () => {
    const o = await outline(app, id);
    const same = last && ['x', 'y', 'width', 'height'].every((k) => o[k] === last[k]);
    last = o;
    return same ? o : null;
  });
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

// One home for the first start and the next, so that the title bar
// choice and the pane's width carry over.
let home;

describe('the integrated caption', () => {
  let app;
  let id;

  before(async () => {
    if (!display) return;
    home = makeHome('ovra-e2e-caption-');
    app = await startApp({ display, binary: PROGRAM, home });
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

  it('takes the frame away at start and ends the tab strip with the window buttons', async (t) => {
    if (needApp(t)) return;
    await waitFor('the integrated caption', async () =>
      (await app.run(() => document.documentElement.getAttribute('data-titlebar'))).value === 'integrated');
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

    // The editor shell, as the page controller shows it.
    await app.run(() => {
      document.getElementById('editor').classList.remove('hidden');
      OvraTitlebar.setTitle('Quarterly review');
      return null;
    });
    const strip = await app.run(() => {
      const host = document.querySelector('[data-oo-caption-host]');
      const group = host.lastElementChild;
      const r = host.getBoundingClientRect();
      return {
        last: group.className,
        names: Array.from(group.children).map((b) => b.getAttribute('aria-label')),
        atEnd: Math.round(group.getBoundingClientRect().right) === Math.round(r.right) && Math.round(r.right) === innerWidth,
        top: Math.round(r.top),
        mount: document.documentElement.getAttribute('data-titlebar-mount'),
      };
    });
    assert.deepEqual(strip.value, { last: 'oo-caption-buttons', names: ['Minimise', 'Maximise', 'Close'], atEnd: true, top: 0, mount: 'host' });
    await app.windowShot('caption-light', id);
    await app.run(() => document.documentElement.setAttribute('data-theme', 'dark'));
    await app.windowShot('caption-dark', id);
    await app.run(() => document.documentElement.setAttribute('data-theme', 'light'));
  });

  it('leaves every edge and corner resizing the window', async (t) => {
    if (needApp(t)) return;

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
    // The strip's own ground fills its first few pixels.
    await waitFor('the border to go', async () => (await pixel(0, 0)) === (await pixel(5, 5)));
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
    // The frame goes whatever happens: left over the page, it would take
    // the next check's clicks.
    try {
      await app.settle();
      const o = await outline(app, id);
      const before = await popups(app);
      for (const [x, y] of [[o.x + 150, o.y + 120], [o.x + 340, o.y + 220], [o.x + 500, o.y + 400]]) {
        await app.xdotool('mousemove', '--sync', String(x), String(y));
        await app.xdotool('click', '3');
        // A menu would be on screen by the time the page has painted twice.
        await app.settle(300);
        assert.deepEqual(await popups(app), before, 'a popup came up at ' + x + ',' + y);
        assert.equal((await app.run(() => document.querySelectorAll('.context-menu').length)).value, 0, 'a menu at ' + x + ',' + y);
        await app.xdotool('key', 'Escape');
      }
      await app.windowShot('caption-right-click', id);
    } finally {
      await app.run(() => document.getElementById('slide-frame').remove());
    }
  });

  // Where a caption element is on the screen: its centre.
  const centre = async (selector) => {
    const o = await outline(app, id);
    const r = (await app.run((sel) => {
      const b = document.querySelector(sel).getBoundingClientRect();
      return [b.left + b.width / 2, b.top + b.height / 2];
    }, selector)).value;
    return [Math.round(o.x + r[0]), Math.round(o.y + r[1])];
  };
  const maximisedState = () => app.run(() => [document.documentElement.getAttribute('data-window-maximized'),
    document.querySelector('.oo-caption-max').getAttribute('aria-label')]);

  it('moves when the empty strip is dragged, and not when a tab is', async (t) => {
    if (needApp(t)) return;
    const cases = [
      // [what, where the press lands, how far the window moves]
      ['the empty strip', '.oo-titlebar-drag', { x: 60, y: 40 }],
      ['the Home tab', '[data-tab="home"]', { x: 0, y: 0 }],
      ['the window title', '.oo-titlebar-title', { x: -40, y: 30 }],
    ];
    for (const [what, selector, by] of cases) {
      let was;
      let now;
      for (let attempt = 0; attempt < 3; attempt += 1) {
        was = await steady(app, id);
        const [x, y] = await centre(selector);
        const moves = by.x !== 0 || by.y !== 0;
        await dragSlowly(app, id, x, y, moves ? by.x : 50, moves ? by.y : 40);
        await app.settle(200);
        now = await waitFor(what + ' to move the window', async () => {
          const o = await outline(app, id);
          return Math.abs(o.x - was.x - by.x) <= 2 && Math.abs(o.y - was.y - by.y) <= 2 ? o : null;
        }, { timeout: 3000 }).catch(() => outline(app, id));
        if (!moves || now.x !== was.x || now.y !== was.y) break;
      }
      assert.deepEqual([now.x - was.x, now.y - was.y], [by.x, by.y], what);
    }
  });

  it('maximises from its own button and restores on a double click of the empty strip', async (t) => {
    if (needApp(t)) return;
    const [mx, my] = await centre('.oo-caption-max');
    await app.xdotool('mousemove', '--sync', String(mx), String(my));
    await app.xdotool('click', '1');
    await waitFor('the caption to say Restore', async () => (await maximisedState()).value[0] === 'true');
    assert.deepEqual((await maximisedState()).value, ['true', 'Restore']);
    const full = await outline(app, id);
    assert.deepEqual([full.x, full.y, full.width, full.height], [0, 0, 1920, 1080]);
    await app.windowShot('caption-maximised-button', id);

    const [dx, dy] = await centre('.oo-titlebar-drag');
    for (let attempt = 0; attempt < 3; attempt += 1) {
      await app.xdotool('mousemove', '--sync', String(dx), String(dy));
      await app.xdotool('click', '--repeat', '2', '--delay', '60', '1');
      const restored = await waitFor('the window to restore', async () =>
        (await maximisedState()).value[0] === 'false', { timeout: 4000 }).catch(() => false);
      if (restored) break;
    }
    assert.deepEqual((await maximisedState()).value, ['false', 'Maximise']);
    const back = await steady(app, id);
    assert.ok(back.width < 1920 && back.height < 1080, JSON.stringify(back));
  });

  it('draws its own menus where the engine\'s never show: the text menu in a field, a shape\'s with its Order submenu', async (t) => {
    if (needApp(t)) return;
    // The window-wide install the editor will make.
    await app.run(() => {
      window.__removeMenus = ContextMenu.install({ label: 'Deck' });
      return null;
    });
    const before = await popups(app);
    const [fx, fy] = await centre('#slide-title');
    await app.xdotool('mousemove', '--sync', String(fx), String(fy));
    await app.xdotool('click', '3');
    const menu = await waitFor('the text menu', async () => {
      const r = await app.run(() => Array.from(document.querySelectorAll('.context-menu .context-menu-item'))
        .map((b) => b.querySelector('.context-menu-label').textContent + (b.getAttribute('aria-disabled') === 'true' ? ' (' + b.title + ')' : '')));
      return r.value && r.value.length ? r.value : null;
    });
    assert.deepEqual(menu, ['Cut (Select some text to cut it.)', 'Copy (Select some text to copy it.)', 'Paste', 'Select All']);
    assert.deepEqual(await popups(app), before, 'no engine menu beside it');
    assert.equal((await app.run(() => document.activeElement.querySelector('.context-menu-label').textContent)).value, 'Paste');
    await app.windowShot('menu-text-field', id);
    // Paste with the read refused says how to paste instead.
    await app.xdotool('key', 'Return');
    const said = await waitFor('the paste sentence', async () =>
      (await app.run(() => (document.getElementById('context-menu-live') || {}).textContent || null)).value);
    assert.equal(said, 'This window cannot read the clipboard. Paste with Ctrl+V.');

    await app.run(() => {
      const act = { run() {}, blocked: () => false, active: (id) => id === 'front' };
      ContextMenu.open(DeckMenu.build(DeckCommands.COMMANDS, { context: 'shape', hasSelection: true }, act),
        { x: 520, y: 260, label: 'Shape' });
      return null;
    });
    const [ox, oy] = await centre('.context-menu-item[aria-haspopup="menu"]');
    await app.xdotool('mousemove', '--sync', String(ox - 20), String(oy));
    await app.xdotool('mousemove', '--sync', String(ox), String(oy));
    const sub = await waitFor('the Order submenu', async () => {
      const r = await app.run(() => {
        const menus = document.querySelectorAll('.context-menu');
        return menus.length === 2 ? Array.from(menus[1].querySelectorAll('.context-menu-label')).map((e) => e.textContent) : null;
      });
      return r.value;
    });
    assert.deepEqual(sub, ['Bring to front', 'Bring forward', 'Send backward', 'Send to back']);
    await app.windowShot('menu-shape-order', id);
    await app.xdotool('key', 'Escape');
    await app.xdotool('key', 'Escape');
    await app.run(() => {
      ContextMenu.close();
      window.__removeMenus();
      return null;
    });
  });

  it('stores the System bar for the next start and keeps this window\'s caption', async (t) => {
    if (needApp(t)) return;
    const chosen = await app.run(() => {
      const select = document.getElementById('titlebar-mode');
      if (select && !select.hidden && typeof window.showToast === 'function') {
        select.value = 'system';
        select.dispatchEvent(new Event('change', { bubbles: true }));
        return 'select';
      }
      OvraTitlebar.setMode('system');
      return 'setMode';
    });
    const file = path.join(home.config, 'com.ovraoffice.deck', 'settings.json');
    const stored = await waitFor('the stored choice', async () => {
      const text = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '';
      return text.includes('titlebar') ? JSON.parse(text).titlebar : null;
    });
    assert.equal(stored, 'system');
    if (chosen.value === 'select') {
      assert.match((await app.run(() => document.getElementById('toast-container').textContent)).value,
        /Title bar changes when OvraDeck next starts/);
    }
    assert.deepEqual((await app.run(() => [document.documentElement.getAttribute('data-titlebar'),
      document.querySelectorAll('.oo-caption-btn').length])).value, ['integrated', 3]);
    assert.deepEqual(await frameExtents(id), [0, 0, 0, 0]);

    // The slide dock's width, as the editor remembers it.
    const width = await app.run(() => {
      const pane = Panes.resizable({ handle: document.getElementById('dock-handle'), variable: '--pane-dock', key: 'deck.dock',
        min: 150, max: 520, initial: 180 });
      pane.set(333);
      return [pane.width(), localStorage.getItem('ovraoffice.pane.deck.dock')];
    });
    assert.deepEqual(width.value, [333, '333']);
  });

  it('asks before closing with unsaved work, from the window manager and from its own Close', async (t) => {
    if (needApp(t)) return;
    // The window is followed by its X id: its title names the open deck.
    const env = { ...process.env, DISPLAY: display.display };
    const windowThere = async () => (await run('xwininfo', ['-id', String(id)], env)).code === 0;
    const question = () => app.run(() => {
      const d = document.querySelector('dialog.oo-close-guard');
      return d && d.open ? [d.querySelector('h2').textContent, d.querySelector('p').textContent, document.activeElement.textContent] : null;
    });
    const asked = () => waitFor('the question', async () => (await question()).value);
    const gone = () => waitFor('the question to go', async () => (await question()).value === null);
    const WORDS = ['Unsaved changes', 'This presentation has changes that are not saved. Save them before closing?', 'Save'];
    const click = async (selector) => {
      const [x, y] = await centre(selector);
      await app.xdotool('mousemove', '--sync', String(x), String(y));
      await app.xdotool('click', '1');
    };
    // The work: a slide title typed into the editor's own field, which the
    // editor's own guard counts as unsaved.
    await app.run(async () => {
      if (!Editor.convertDeck) await createBlankPresentation();
      return null;
    });
    await click('#slide-title');
    await app.xdotool('key', 'ctrl+a');
    await app.xdotool('type', '--delay', '40', 'Kept draft');
    const work = () => app.run(() => [document.getElementById('slide-title').value, Editor.isDirty]);
    // xdotool is done once it has sent the keys, not once the page has
    // them: the question must not come while the last letters are on the
    // way, or they land in it.
    await waitFor('the edit', async () => {
      const [title, dirty] = (await work()).value;
      return title === 'Kept draft' && dirty === true;
    });

    await display.close(id);
    assert.deepEqual(await asked(), WORDS);
    await app.windowShot('close-question', id);
    await click('.oo-close-guard-cancel');
    await gone();
    assert.deepEqual((await work()).value, ['Kept draft', true], 'Cancel keeps the work');
    assert.ok(await windowThere(), 'Cancel keeps the window');

    await click('.oo-caption-close');
    assert.deepEqual(await asked(), WORDS, 'the caption\'s Close asks too');
    await app.xdotool('key', 'Escape');
    await gone();
    assert.deepEqual((await work()).value, ['Kept draft', true]);
    assert.ok(await windowThere(), 'Escape keeps the window');

    // A save that fails, and not saving, with a save step of the test's.
    await app.run(() => {
      window.__guard = { saves: 0 };
      OvraCloseGuard.install({
        what: 'presentation',
        isDirty: () => true,
        save: () => {
          window.__guard.saves += 1;
          return false;
        },
      });
      return null;
    });
    await display.close(id);
    await asked();
    await click('.oo-close-guard-save');
    await gone();
    assert.equal((await app.run(() => window.__guard.saves)).value, 1);
    assert.ok(await windowThere(), 'a save that answered false keeps the window');

    await display.close(id);
    assert.deepEqual(await asked(), WORDS, 'and the next close asks again');
    await click('.oo-close-guard-discard');
    await waitFor('the window to go', async () => !(await windowThere()));
  });
});

describe('the next start', () => {
  let app;
  let id;

  before(async () => {
    if (!display || !display.wm || !home) return;
    app = await startApp({ display, binary: PROGRAM, home });
    id = await app.windowId();
  });

  after(async () => {
    if (app) await app.stop();
  });

  it('keeps the system frame with no buttons, remembers the pane, and closes a clean window unasked', async (t) => {
    if (!app) {
      t.skip('no window manager, or no window layer in this build');
      return;
    }
    await waitFor('the mode', async () => (await app.run(() => document.documentElement.getAttribute('data-titlebar'))).value === 'system');
    await waitFor('the window manager\'s frame', async () => ((await frameExtents(id)) || []).some((n) => n > 0));
    const seen = await app.run(() => {
      document.getElementById('editor').classList.remove('hidden');
      return [document.querySelectorAll('.oo-caption-btn, .oo-resize-edge').length, Panes.remembered('deck.dock')];
    });
    assert.deepEqual(seen.value, [0, 333]);
    await app.windowShot('caption-system-frame', id);
    await app.run(() => {
      OvraCloseGuard.install({ what: 'presentation', isDirty: () => false, save: () => true });
      return null;
    });
    await display.close(id);
    await waitFor('the clean window to go', async () => {
      const r = await app.xdotool('search', '--onlyvisible', '--name', '^Deck$');
      return r.stdout.trim() === '';
    });
  });
});

describe('a clipboard', () => {
  let app;
  let id;

  before(async () => {
    if (!display || !display.wm) return;
    app = await startApp({ display, binary: PROGRAM });
    id = await app.windowId();
  });

  after(async () => {
    if (app) await app.stop();
  });

  const needApp = (t) => {
    if (!app) {
      t.skip('no window manager, or no window layer in this build');
      return true;
    }
    return false;
  };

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
      // Asked again: the window taking its frame at start may be a new one.
      const o = await outline(app, await app.windowId());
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
    // The page tried, heard the refusal and went back to the system frame.
    await waitFor('the page to fall back', async () =>
      (await app.run(() => document.documentElement.getAttribute('data-titlebar'))).value === 'system' &&
      /\[ovradeck:warn\] the window keeps the system title bar/.test(app.output));
    assert.equal((await app.run(() => document.querySelectorAll('.oo-caption-btn, .oo-resize-edge').length)).value, 0);
    assert.deepEqual(await app.invoke('titlebar_install'), { error: 'This window cannot draw its own title bar' });
    assert.equal(await framed(), id);
  });
});
