'use strict';
// The open dialogs under Xvfb: their titles and filters, cancelling,
// choosing, and the page and other commands going on while one is open.
// Without a window manager every dialog opens at the screen's top left, so
// the clicks below are at fixed places of GTK's file chooser.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { makeHome, sleep, startApp, startDisplay, waitFor } = require('./lib/app');

let display;
let app;
let work;

// Starts the dialog command without waiting for it; `answer()` waits.
async function openDialog(command) {
  await app.run((c) => {
    window.__dialog = window.__OVRA_SHELL__.core.invoke(c).then((value) => ({ value }), (error) => ({ error }));
  }, command);
  return {
    answer: async () => (await app.run(() => window.__dialog)).value,
  };
}

async function closedWindow(title) {
  await waitFor(title + ' to close', async () => {
    const r = await app.xdotool('search', '--onlyvisible', '--name', '^' + title + '$');
    return r.stdout.trim() === '';
  });
}

before(async () => {
  display = await startDisplay();
  const home = makeHome('ovra-e2e-dialogs-');
  work = fs.realpathSync(home.work);
  fs.writeFileSync(path.join(work, 'TALK.PPTX'), 'x');
  fs.writeFileSync(path.join(work, 'notes.txt'), 'x');
  fs.mkdirSync(path.join(work, 'deckdir'));
  app = await startApp({ display, home });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

describe('the presentation dialog', () => {
  it('has its title and filters, lets other calls through, and answers null when cancelled', async () => {
    const dialog = await openDialog('open_presentation_dialog');
    const id = await app.windowId('Open Presentation');
    assert.deepEqual(await app.invoke('probe_echo', { during: 'dialog' }), {
      value: { args: { during: 'dialog' }, window: 'main' },
    });
    // The filter list, open, for a person to look at.
    await app.xdotool('mousemove', '--window', id, '995', '752', 'click', '1');
    await app.windowShot('open-presentation-filters');
    // One Escape closes the list, the next cancels the dialog; keys sent to
    // a window without the focus are ignored by GTK.
    await app.xdotool('windowfocus', '--sync', id);
    await app.xdotool('key', 'Escape');
    await sleep(300);
    await app.xdotool('key', 'Escape');
    await closedWindow('Open Presentation');
    assert.deepEqual(await dialog.answer(), { value: null });
    assert.deepEqual((await app.invoke('probe_grants')).value, []);
  });

  it('shows TALK.PPTX but not notes.txt, and grants the file chosen', async () => {
    const dialog = await openDialog('open_presentation_dialog');
    const id = await app.windowId('Open Presentation');
    // The working folder, fourth in the side bar after Recent, Home, Desktop.
    await app.xdotool('mousemove', '--window', id, '54', '135', 'click', '1');
    await sleep(800);
    await app.windowShot('open-presentation-listing', id);
    // The first and only row: with the filter taking no account of case,
    // TALK.PPTX is there and notes.txt is not.
    await app.xdotool('mousemove', '--window', id, '300', '86', 'click', '--repeat', '2', '1');
    await closedWindow('Open Presentation');
    const chosen = path.join(work, 'TALK.PPTX');
    assert.deepEqual(await dialog.answer(), { value: chosen });
    assert.deepEqual((await app.invoke('probe_grants')).value, [chosen]);
  });
});

describe('the folder dialog', () => {
  it('has its title and grants the folder chosen', async () => {
    const dialog = await openDialog('open_folder_dialog');
    const id = await app.windowId('Open Presentation Folder');
    // The working folder in the side bar, then its one sub-folder (the
    // second row, between the greyed files), then Open.
    await app.xdotool('mousemove', '--window', id, '54', '135', 'click', '1');
    await sleep(800);
    await app.xdotool('mousemove', '--window', id, '300', '106', 'click', '1');
    await sleep(300);
    await app.windowShot('open-folder-dialog', id);
    await app.xdotool('mousemove', '--window', id, '1046', '798', 'click', '1');
    await closedWindow('Open Presentation Folder');
    const folder = path.join(work, 'deckdir');
    assert.deepEqual(await dialog.answer(), { value: folder });
    assert.deepEqual((await app.invoke('probe_grants')).value.slice(-1), [folder]);
  });
});
