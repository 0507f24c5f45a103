'use strict';
// A click on the slide in the program, over a three-slide deck set to
// advance On click whose first slide has a button of its own: in the slide
// show a real click on the button runs the slide's handler and leaves the
// show where it is, and one on free space moves to slide 2; in Presenter
// View the audience window does the same, through the presenter window.
// Saves build/e2e-shots/show-click-*.png.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');
const { showDriver } = require('./lib/show');

const COLOURS = ['#1d4e89', '#2f7d4f', '#8a2b2b'];
// Where the first slide's button sits, in fractions of the slide.
const BUTTON = { left: 0.1, top: 0.1, width: 0.25, height: 0.15 };

let display;
let app;
let mainId;
let page;
let onMain;
let onPresenter;
let mainOn;
let clickSlide;
let press;

// The button's handler tells the page it ran, two timer turns later: by
// then the viewer's own judgement of the same click, which waits one turn,
// has been posted ahead of it.
function slideHtml(n) {
  const button = n !== 1 ? '' : '<button id="own" style="position: absolute; left: ' + BUTTON.left * 100 + '%; top: ' +
    BUTTON.top * 100 + '%; width: ' + BUTTON.width * 100 + '%; height: ' + BUTTON.height * 100 + '%; font: 4vmin sans-serif">' +
    'Vote</button><script>let votes = 0; document.getElementById("own").addEventListener("click", () => { votes += 1; ' +
    'setTimeout(() => setTimeout(() => parent.postMessage({ type: "test-pressed", votes }, "*"), 0), 0); });</' + 'script>';
  return '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Slide ' + n + '</title><style>' +
    'html, body { margin: 0; height: 100%; overflow: hidden; background: ' + COLOURS[n - 1] + '; }' +
    'h1 { color: #fff; font: 700 14vmin system-ui, sans-serif; text-align: center; margin-top: 40vh; }' +
    '</style></head><body><h1>Slide ' + n + '</h1>' + button + '</body></html>';
}

function writeDeck(folder) {
  fs.mkdirSync(folder, { recursive: true });
  const slides = [1, 2, 3].map((n) => {
    fs.writeFileSync(path.join(folder, 's' + n + '.html'), slideHtml(n));
    return { file: 's' + n + '.html', id: 'slide00' + n, title: 'Slide ' + n };
  });
  fs.writeFileSync(path.join(folder, 'manifest.json'), JSON.stringify({
    version: '1.0.0', title: 'Clicks', slides, show: { loop_show: false, advance: 'manual' },
  }, null, 2));
  return folder;
}

// The main page's record of the slide's reports and of the slides the
// viewer took on.
async function recordMain() {
  await onMain();
  await page(() => {
    window.__pressed = [];
    window.__shows = [];
    if (window.__recording) return;
    window.__recording = true;
    window.addEventListener('message', (e) => {
      if (e.data && e.data.type === 'test-pressed') __pressed.push(e.data.votes);
    });
    const write = console.log;
    console.log = function (...args) {
      if (args[0] === '[ovradeck]' && args[1] === 'showing slide') __shows.push(args[2]);
      return write.apply(this, args);
    };
  });
}

const clickButton = () => clickSlide(BUTTON.left + BUTTON.width / 2, BUTTON.top + BUTTON.height / 2);
const clickFreeSpace = () => clickSlide(0.7, 0.85);

async function pressedTimes(n) {
  await onMain();
  await waitFor('the slide\'s button to have run ' + n + ' times', async () => (await page(() => __pressed)).length === n);
}

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay({ windowManager: true });
  const home = makeHome('ovra-e2e-show-click-');
  const deck = writeDeck(path.join(fs.realpathSync(home.work), 'clicks'));
  app = await startApp({ display, home, binary: PROGRAM, args: [deck] });
  mainId = await app.windowId('Deck \u2014 Clicks');
  ({ run: page, onMain, onPresenter, mainOn, clickSlide, press } = showDriver(app, mainId));
  await waitFor('the deck in the editor', async () =>
    (await app.run(() => document.getElementById('status-slide').textContent)).value === 'Slide 1 / 3', { timeout: 30000 });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

describe('a click on a slide of a show set to On click', () => {
  it('in the slide show: the button is the slide\'s, free space moves to slide 2', async (t) => {
    if (!app) return t.skip('the program has no window in this build');
    await press(mainId, 'F5');
    await mainOn('1 / 3');
    await recordMain();

    await clickButton();
    await pressedTimes(1);
    assert.deepEqual(await page(() => __shows), [], 'the button\'s click moved nothing');
    assert.equal(await page(() => document.getElementById('counter').textContent), '1 / 3');
    await app.windowShot('show-click-button', mainId);

    await clickFreeSpace();
    await mainOn('2 / 3');
    assert.deepEqual(await page(() => __shows), [1]);
    await app.windowShot('show-click-moved', mainId);

    await press(mainId, 'Escape');
    await waitFor('the editor', async () => (await page(() => currentMode)) === 'editor');
  });

  it('in Presenter View\'s audience window: the same, the presenter window moving first', async (t) => {
    if (!app) return t.skip('the program has no window in this build');
    if (!display.wm) return t.skip('no window manager to carry out full screen');
    await onMain();
    await page(() => document.querySelector('#slide-list .slide-item[data-index="0"]').click());
    await press(mainId, 'F6');
    await app.windowId('Deck \u2014 Presenter');
    await onPresenter();
    // What the presenter window hears from the audience window, in order.
    await page(() => {
      window.__heard = [];
      const shell = window.__OVRA_SHELL__;
      return Promise.all(['audience-key', 'test-mark'].map((name) => shell.event.listen(name, (e) => __heard.push([name, e.payload]))))
        .then(() => null);
    });
    await mainOn('1 / 3');
    await recordMain();

    await clickButton();
    await pressedTimes(1);
    // Anything the button's click had sent the presenter window is ahead of this mark.
    await page(() => window.__OVRA_SHELL__.event.emit('test-mark', {}).then(() => null));
    await onPresenter();
    await waitFor('the mark in the presenter window', async () => (await page(() => __heard)).length > 0);
    assert.deepEqual(await page(() => __heard), [['test-mark', {}]], 'the button\'s click asked the presenter window nothing');
    assert.equal(await page(() => document.getElementById('counter').textContent), '1 / 3');

    await clickFreeSpace();
    await onPresenter();
    await waitFor('the presenter window on 2 / 3', async () => (await page(() => document.getElementById('counter').textContent)) === '2 / 3');
    assert.deepEqual(await page(() => __heard), [['test-mark', {}], ['audience-key', { action: 'next' }]]);
    await mainOn('2 / 3');
    assert.deepEqual(await page(() => __shows), [1]);
    await app.windowShot('show-click-audience', mainId);

    await press(mainId, 'Escape');
    await onMain();
    await waitFor('the editor', async () => (await page(() => currentMode)) === 'editor');
    await waitFor('the presenter window to close', async () =>
      (await app.xdotool('search', '--onlyvisible', '--name', '^Deck \u2014 Presenter$')).stdout.trim() === '');
  });
});
