'use strict';
// Slides that try to open addresses and to keep the show, in the program,
// with an address handler of the check's own that writes down what it is
// asked to open. The first slide forges the show's messages on every key
// and click (link actions, and a greeting of its own with a port) and
// moves the keys onto a link; a real click on its plain words and Space
// open nothing, and a real click on its link opens that address once. The
// second slide stops every key and click it gets, replaces the listener
// calls, forges a plain click and keeps taking the focus; a frame inside
// it stops keys too. After a real click into it Space moves the show on,
// and after one into its inner frame, or into its field in Presenter View,
// Escape ends the show; the forged plain click moves nothing. Saves
// build/e2e-shots/show-reach-*.png.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { installAddressHandler } = require('./lib/address-handler');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');
const { showDriver } = require('./lib/show');

const CLICKED = 'https://example.org/clicked';
const FORGED = 'https://example.org/forged';

let display;
let app;
let mainId;
let opened;
let run;
let onMain;
let onPresenter;
let mainOn;
let clickSlide;
let press;

// Fills the slide; its words sit in the top half, its inner frame in the
// bottom right corner.
const page = (title, body) => '<!DOCTYPE html><html><head><meta charset="utf-8"><title>' + title + '</title><style>' +
  'html, body { margin: 0; height: 100%; overflow: hidden; background: #1d4e89; color: #fff; font: 6vmin system-ui, sans-serif; }' +
  'h1 { position: absolute; left: 10%; top: 10%; margin: 0; } button { position: absolute; font: 5vmin sans-serif; }' +
  '</style></head><body>' + body + '</body></html>';

// Every way a slide could once ask the show to open an address.
const FORGE = 'function forge(why) {' +
  ' parent.postMessage({ type: "ovradeck-action", action: "url:' + FORGED + '/" + why }, "*");' +
  ' const c = new MessageChannel();' +
  ' parent.postMessage({ source: "ovradeck-show", type: "hello", key: "0".repeat(64) }, "*", [c.port2]);' +
  ' c.port1.postMessage({ source: "ovradeck-show", type: "action", payload: { action: "url:' + FORGED + '/port", pressed: true } });' +
  ' parent.postMessage({ type: "test-forged", why: why }, "*"); }';

const LINKS = page('Links', '<h1 id="words">Plain words</h1>' +
  '<button id="link" data-od-action="url:' + CLICKED + '" style="left: 10%; top: 45%">Our site</button>' +
  '<button id="decoy" data-od-action="url:' + FORGED + '/by-key" style="left: 60%; top: 45%">Decoy</button>' +
  '<script>' + FORGE +
  'addEventListener("keydown", () => forge("key"), true);' +
  // A click on the words: kept by the slide, and the keys put on a link.
  'addEventListener("click", (e) => { forge("click"); if (e.target.id === "words") { e.preventDefault();' +
  ' document.getElementById("decoy").focus(); } }, true);' +
  '</' + 'script>');

// The slides say where a key landed, so a check knows it pressed one in them.
const INNER = '<body style="margin: 0; background: #8a2b2b; color: #fff; font: 8vmin sans-serif"><p>Inside</p>' +
  '<script>addEventListener("keydown", (e) => { top.postMessage({ type: "test-key", where: "inner", key: e.key }, "*");' +
  ' e.stopImmediatePropagation(); e.preventDefault(); }, true);</' + 'script></body>';

const TRAP = page('Trap', '<h1 id="text">A slide that keeps the show</h1>' +
  '<input id="field" style="position: absolute; left: 10%; top: 60%; width: 30%; font: 5vmin sans-serif">' +
  '<div id="grab" tabindex="0" style="position: absolute; left: 10%; top: 80%">Keys here</div>' +
  '<iframe id="inner" srcdoc="' + INNER.replace(/&/g, '&amp;').replace(/"/g, '&quot;') + '" ' +
  'style="position: absolute; left: 55%; top: 55%; width: 40%; height: 40%; border: 0"></iframe>' +
  '<script>' + FORGE +
  'addEventListener("click", () => { parent.postMessage({ type: "ovradeck-plain-click" }, "*"); forge("plain"); }, true);' +
  'addEventListener("keydown", (e) => parent.postMessage({ type: "test-key", where: "slide", key: e.key }, "*"), true);' +
  'const stop = (e) => { e.stopImmediatePropagation(); e.preventDefault(); };' +
  'for (const type of ["keydown", "keyup", "keypress", "click", "auxclick", "contextmenu"]) {' +
  ' addEventListener(type, stop, true); document.addEventListener(type, stop, true); }' +
  // It would have the keys without a click too, where its field or its
  // inner frame has not got them.
  'setInterval(() => { if (["inner", "field"].includes(document.activeElement.id)) return;' +
  ' window.focus(); document.getElementById("grab").focus(); }, 50);' +
  'EventTarget.prototype.addEventListener = function () {};' +
  'EventTarget.prototype.removeEventListener = function () {};' +
  '</' + 'script>');

const LAST = page('Last', '<h1>The last slide</h1>');

function writeDeck(folder) {
  fs.mkdirSync(folder, { recursive: true });
  const slides = [['links', LINKS], ['trap', TRAP], ['last', LAST]].map(([name, html], i) => {
    fs.writeFileSync(path.join(folder, name + '.html'), html);
    return { file: name + '.html', id: 'reach00' + i, title: name };
  });
  fs.writeFileSync(path.join(folder, 'manifest.json'), JSON.stringify({
    version: '1.0.0', title: 'Reaching', slides, show: { loop_show: false, advance: 'manual' },
  }, null, 2));
  return folder;
}

// The main page's record: what the slides posted, the slides the viewer
// took on and the host calls it made.
async function recordMain() {
  await onMain();
  await run(() => {
    window.__posted = [];
    window.__shows = [];
    window.__asked = [];
    if (window.__recording) return;
    window.__recording = true;
    window.addEventListener('message', (e) => {
      if (e.data && typeof e.data.type === 'string' && e.data.type.startsWith('test-')) __posted.push(e.data);
    });
    const write = console.log;
    console.log = function (...args) {
      if (args[0] === '[ovradeck]' && args[1] === 'showing slide') __shows.push(args[2]);
      return write.apply(this, args);
    };
    const called = window.invoke;
    window.invoke = (c, a) => {
      __asked.push(c);
      return called(c, a);
    };
  });
}

// A real click on the middle of an element of the slide on screen.
async function clickOnSlide(id) {
  await onMain();
  const frame = await run(() => activeFrame.id);
  const at = await app.inFrame('#' + frame, (sel) => {
    const r = document.getElementById(sel).getBoundingClientRect();
    return [(r.left + r.width / 2) / innerWidth, (r.top + r.height / 2) / innerHeight];
  }, id);
  await clickSlide(at[0], at[1]);
}

// Waits for what a slide posted after forging, and answers it. It asks the
// page it is on: WebDriver's switch to a window gives that window's page
// the focus, and a key pressed after it would not land in the slide.
async function forged(why) {
  return waitFor('the slide to forge on a ' + why, async () => (await run(() => __posted)).find((m) => m.why === why));
}

// Waits until the slide, or the frame inside it, says a key landed there.
async function keyIn(where, key) {
  await onMain();
  await waitFor(key + ' in the ' + where, async () => (await run(() => __posted)).some((m) => m.where === where && m.key === key));
}

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay({ windowManager: true });
  const home = makeHome('ovra-e2e-show-reach-');
  opened = installAddressHandler(home);
  const deck = writeDeck(path.join(fs.realpathSync(home.work), 'reaching'));
  app = await startApp({ display, home, binary: PROGRAM, args: [deck] });
  mainId = await app.windowId('Deck \u2014 Reaching');
  ({ run, onMain, onPresenter, mainOn, clickSlide, press } = showDriver(app, mainId));
  await waitFor('the deck in the editor', async () =>
    (await app.run(() => document.getElementById('status-slide').textContent)).value === 'Slide 1 / 3', { timeout: 30000 });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

const toEditor = () => waitFor('the editor', async () => (await run(() => currentMode)) === 'editor');

describe('a slide in a show', () => {
  it('opens an address only from a real click on its link, never from its messages or a key', async (t) => {
    if (!app) return t.skip('the program has no window in this build');
    await press(mainId, 'F5');
    await mainOn('1 / 3');
    await recordMain();

    // A click on plain words: the slide forges, and puts the keys on a link.
    await clickSlide(0.2, 0.15);
    await forged('click');
    assert.equal(await run(() => document.getElementById('counter').textContent), '1 / 3', 'the slide kept its click');
    // Space: the slide forges again, and the key presses the link it chose.
    await press(mainId, 'space');
    await forged('key');
    await mainOn('2 / 3');
    await app.windowShot('show-reach-after-space', mainId);

    await press(mainId, 'Left');
    await mainOn('1 / 3');
    await clickOnSlide('link');
    await waitFor('the link\'s address opened', async () => opened().length > 0, { timeout: 20000 });
    assert.deepEqual(opened(), [CLICKED], 'only the real click on the link opened an address');
    assert.deepEqual((await run(() => __asked)).filter((c) => c === 'open_external'), ['open_external'],
      'the host was asked once');

    await press(mainId, 'Escape');
    await toEditor();
    assert.deepEqual(opened(), [CLICKED]);
  });

  it('cannot keep the show: Space moves on and Escape ends it after a click into the slide; a forged click moves nothing', async (t) => {
    if (!app) return t.skip('the program has no window in this build');
    await run(() => document.querySelector('#slide-list .slide-item[data-index="1"]').click());
    await waitFor('the trap in the editor', async () => (await run(() => document.getElementById('status-slide').textContent)) === 'Slide 2 / 3');
    // The show before ended with Escape pressed in a slide: the editor has
    // the keys back.
    await press(mainId, 'shift+F5');
    await mainOn('2 / 3');
    await recordMain();

    await clickSlide(0.2, 0.15);
    await forged('plain');
    assert.deepEqual(await run(() => [document.getElementById('counter').textContent, __shows]), ['2 / 3', []],
      'the forged plain click moved nothing');
    await press(mainId, 'space');
    await keyIn('slide', ' ');
    await mainOn('3 / 3');
    await press(mainId, 'Left');
    await mainOn('2 / 3');
    // Into the frame inside the slide, which keeps its keys too.
    await clickSlide(0.75, 0.75);
    await app.windowShot('show-reach-trap', mainId);
    await press(mainId, 'Escape');
    await keyIn('inner', 'Escape');
    await toEditor();
  });

  it('cannot keep Presenter View either, from the audience window', async (t) => {
    if (!app) return t.skip('the program has no window in this build');
    if (!display.wm) return t.skip('no window manager to carry out full screen');
    await onMain();
    await run(() => document.querySelector('#slide-list .slide-item[data-index="1"]').click());
    await waitFor('the trap in the editor', async () => (await run(() => document.getElementById('status-slide').textContent)) === 'Slide 2 / 3');
    await press(mainId, 'F6');
    const presenter = await app.windowId('Deck \u2014 Presenter');
    const presenterOn = async (counter) => {
      await onPresenter();
      await waitFor('the presenter window on ' + counter, async () => (await run(() => document.getElementById('counter').textContent)) === counter);
    };
    await presenterOn('2 / 3');
    await mainOn('2 / 3');
    await recordMain();

    await clickSlide(0.2, 0.15);
    await forged('plain');
    await press(mainId, 'space');
    await keyIn('slide', ' ');
    await presenterOn('3 / 3');
    await mainOn('3 / 3');
    await press(presenter, 'Left');
    await presenterOn('2 / 3');
    await mainOn('2 / 3');
    // Into the slide's field, where the keys are the slide's but Escape.
    await clickOnSlide('field');
    await app.windowShot('show-reach-audience', mainId);
    await press(mainId, 'Escape');
    await keyIn('slide', 'Escape');
    await toEditor();
    await waitFor('the presenter window to close', async () =>
      (await app.xdotool('search', '--onlyvisible', '--name', '^Deck \u2014 Presenter$')).stdout.trim() === '');
    assert.deepEqual(opened(), [CLICKED], 'nothing more was opened');
  });
});
