'use strict';
// The presenter window: opened by the main page on presenter.html?slide=2
// with the label "presenter", its created, creation-error and destroyed
// notices, the events between the two windows, its keys, the grants it has
// by its label, and the close request that waits for the page.

const assert = require('node:assert/strict');
const { isDeepStrictEqual } = require('node:util');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, PROBE, programHasWindow, sleep, startApp, startDisplay, waitFor } = require('./lib/app');
const { refusals, tryOutsideTheList } = require('./lib/grants');

let display;
let app;
let mainId;

const PRESENTER_TITLE = 'Deck — Presenter';

// Opens the presenter window the way the audience side does: first the
// listener for its commands, then the window, then its three notices.
function openPresenter(slide) {
  return app.run((n, title) => {
    const s = window.__OVRA_SHELL__;
    window.__log = window.__log || [];
    const log = window.__log;
    const ready = s.event.listen('presenter-cmd', (e) => log.push(['presenter-cmd', e.payload, e.windowLabel]));
    return ready.then((unlisten) => {
      window.__unlistenCmd = unlisten;
      const w = new s.webviewWindow.WebviewWindow('presenter', {
        url: 'presenter.html?slide=' + n, title, width: 1200, height: 700, resizable: true,
      });
      window.__presenter = w;
      w.once(s.event.NOTICES.CREATED, () => log.push(['created']));
      w.once(s.event.NOTICES.CREATION_ERROR, (e) => log.push(['creation-error', e.payload]));
      w.once(s.event.NOTICES.DESTROYED, () => log.push(['destroyed']));
      return null;
    });
  }, slide, PRESENTER_TITLE);
}

async function mainLog() {
  return (await app.run(() => window.__log)).value;
}

// WebDriver hands objects back with their keys in an order of its own, so
// entries are compared by value.
async function logHas(entry) {
  return waitFor(JSON.stringify(entry) + ' in the main window', async () =>
    (await mainLog()).some((e) => isDeepStrictEqual(e, entry)));
}

async function closedWindow(title) {
  await waitFor(title + ' to close', async () =>
    (await app.xdotool('search', '--onlyvisible', '--name', '^' + title + '$')).stdout.trim() === '');
}

function onMain() {
  return app.switchToWindow(() => window.__OVRA_SHELL__.label === 'main');
}

function onPresenter() {
  return app.switchToWindow(() => window.__OVRA_SHELL__.label === 'presenter' && document.readyState === 'complete');
}

async function presenterSlide() {
  return (await app.run(() => document.getElementById('slide-number').textContent)).value;
}

before(async () => {
  display = await startDisplay({ windowManager: true });
  const binary = (await programHasWindow()) ? PROGRAM : PROBE;
  app = await startApp({ display, binary, keepStatus: true });
  mainId = await app.windowId();
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

describe('the presenter window', () => {
  it('opens on presenter.html?slide=2 and its first move reaches the main window', async () => {
    await openPresenter(2);
    await logHas(['created']);
    await logHas(['presenter-cmd', { cmd: 'slide', index: 2 }, 'presenter']);
    const id = await app.windowId(PRESENTER_TITLE);
    assert.deepEqual(await app.geometry(id), { width: 1200, height: 700 });
    await onPresenter();
    assert.equal(await app.session.url(), 'ovra-app://localhost/presenter.html?slide=2');
    assert.equal(await presenterSlide(), '3');
    await app.windowShot('presenter-window', id);
    await onMain();
  });

  it('moves on the main window\'s audience keys, and only on navigation', async () => {
    await app.run(() => window.__OVRA_SHELL__.event.emit('audience-key', { action: 'next' }));
    await logHas(['presenter-cmd', { cmd: 'slide', index: 3 }, 'presenter']);
    await app.run(() => window.__OVRA_SHELL__.event.emit('audience-key', { action: 'exit' }));
    await app.run(() => window.__OVRA_SHELL__.event.emit('audience-key', { action: 'prev' }));
    await logHas(['presenter-cmd', { cmd: 'slide', index: 2 }, 'presenter']);
    assert.ok(!(await mainLog()).some((e) => e[1] && e[1].cmd === 'exit'));
    await onPresenter();
    assert.equal(await presenterSlide(), '3');
    await onMain();
  });

  it('has the grants of its label and no more', async () => {
    await onPresenter();
    const own = await app.run(async () => {
      const w = window.__OVRA_SHELL__.window.getCurrentWindow();
      return [await w.isFullscreen(), await w.isMaximized()];
    });
    assert.deepEqual(own.value, [false, false]);
    assert.deepEqual(await tryOutsideTheList(app), refusals('presenter'));
    await onMain();
  });

  it('is refused a second window of the same label', async () => {
    await app.run(() => {
      const s = window.__OVRA_SHELL__;
      const again = new s.webviewWindow.WebviewWindow('presenter', { url: 'presenter.html' });
      again.once(s.event.NOTICES.CREATION_ERROR, (e) => window.__log.push(['second', e.payload]));
    });
    await logHas(['second', 'a window with the label `presenter` already exists']);
    await app.run(() => {
      const s = window.__OVRA_SHELL__;
      const away = new s.webviewWindow.WebviewWindow('elsewhere', { url: 'https://ovraoffice.example/' });
      away.once(s.event.NOTICES.CREATION_ERROR, (e) => window.__log.push(['elsewhere', e.payload]));
    });
    await logHas(['elsewhere', "A window shows only the program's own pages, not https://ovraoffice.example/"]);
  });

  it('leaves full screen on Escape first, then leaves the show and closes', async () => {
    const id = await app.windowId(PRESENTER_TITLE);
    await app.xdotool('windowactivate', '--sync', id);
    await app.xdotool('key', 'f');
    await waitFor('the presenter in full screen', async () => {
      const r = await app.xdotool('getwindowgeometry', id);
      return /Geometry: 1920x1080/.test(r.stdout);
    });
    await app.xdotool('key', 'Escape');
    await waitFor('the presenter out of full screen', async () => {
      const r = await app.xdotool('getwindowgeometry', id);
      return /Geometry: 1200x700/.test(r.stdout);
    });
    assert.ok(!(await mainLog()).some((e) => e[1] && e[1].cmd === 'exit'));
    await app.xdotool('key', 'Escape');
    await logHas(['presenter-cmd', { cmd: 'exit' }, 'presenter']);
    await logHas(['destroyed']);
    await closedWindow(PRESENTER_TITLE);
  });

  it('gives the destroyed notice when the main window closes it, or the window manager does', async () => {
    await app.run(() => {
      window.__unlistenCmd();
      window.__log = [];
    });
    await openPresenter(0);
    await logHas(['created']);
    await app.run(() => window.__presenter.close());
    await logHas(['destroyed']);
    await closedWindow(PRESENTER_TITLE);

    await app.run(() => {
      window.__unlistenCmd();
      window.__log = [];
    });
    await openPresenter(1);
    await logHas(['presenter-cmd', { cmd: 'slide', index: 1 }, 'presenter']);
    await display.close(await app.windowId(PRESENTER_TITLE));
    await logHas(['destroyed']);
    await closedWindow(PRESENTER_TITLE);
  });
});

describe('the close request', () => {
  it('waits for the page, which may keep the window', async () => {
    await app.run(() => {
      window.__asked = 0;
      return window.__OVRA_SHELL__.window.getCurrentWindow().onCloseRequested((e) => {
        window.__asked += 1;
        e.preventDefault();
      }).then((unlisten) => {
        window.__unlistenClose = unlisten;
        return null;
      });
    });
    await display.close(mainId);
    await waitFor('the page to be asked', async () => (await app.run(() => window.__asked)).value === 1);
    await sleep(300);
    assert.equal((await app.xdotool('search', '--onlyvisible', '--name', '^Deck$')).stdout.trim(), mainId);
    // The caption's close button goes the same way.
    await app.run(() => window.__OVRA_SHELL__.window.getCurrentWindow().close());
    await waitFor('the page to be asked again', async () => (await app.run(() => window.__asked)).value === 2);
    assert.equal((await app.xdotool('search', '--onlyvisible', '--name', '^Deck$')).stdout.trim(), mainId);
  });

  it('closes the main window, the presenter window with it, and ends the program', async () => {
    await openPresenter(0);
    await logHas(['created']);
    await app.windowId(PRESENTER_TITLE);
    // A handler that lets the close go: the window is destroyed after it.
    await app.run(() => {
      window.__unlistenClose();
      return window.__OVRA_SHELL__.window.getCurrentWindow().onCloseRequested(() => {}).then(() => null);
    });
    await display.close(mainId);
    assert.equal(await app.exitStatus(), 0);
    await closedWindow(PRESENTER_TITLE);
    await closedWindow('Deck');
  });
});
