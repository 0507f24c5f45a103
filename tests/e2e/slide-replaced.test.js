'use strict';
// A slide that keeps sending its own frame away (every few milliseconds,
// to an address the frame may not load) is still replaced by the next
// slide, in the program: on the canvas and in the side preview when
// another slide is clicked in the list, and in Presenter View's panes for
// the current and the next slide as the show moves on and back. The
// engine drops a frame's pending load when the document in it starts a
// navigation, refused or not, so such a slide once kept each of them on
// itself while the editor or the show went on (and a slide that sends
// itself away once, as it loads, did so now and then on a busy machine).

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');

const page = (title, script) => '<!DOCTYPE html><html><head><meta charset="utf-8"><title>' + title + '</title>' +
  '<style>body { margin: 0; background: #f4efe4; font: 6vmin sans-serif; }</style></head><body><h1>' + title + '</h1>' +
  '<a id="away" href="https://example.invalid/away">Away</a>' + (script ? '<script>' + script + '</' + 'script>' : '') +
  '</body></html>';

const AWAY = 'setInterval(() => document.getElementById("away").click(), 5);';
const SLIDES = [
  { title: 'Leaves first', html: page('Leaves first', AWAY) },
  { title: 'Stays put', html: page('Stays put', '') },
  { title: 'Leaves last', html: page('Leaves last', AWAY) },
];

let display;
let app;
let mainId;

function writeDeck(folder) {
  fs.mkdirSync(folder, { recursive: true });
  const slides = SLIDES.map((s, i) => {
    const file = 'slide' + i + '.html';
    fs.writeFileSync(path.join(folder, file), s.html);
    return { file, id: 'leave00' + i, title: s.title };
  });
  fs.writeFileSync(path.join(folder, 'manifest.json'), JSON.stringify({
    version: '1.0.0', title: 'Leaving', slides,
  }, null, 2));
  return folder;
}

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay({ windowManager: true });
  const home = makeHome('ovra-e2e-slide-replaced-');
  app = await startApp({ display, home, binary: PROGRAM, args: [writeDeck(path.join(home.work, 'leaving'))] });
  mainId = await app.windowId('Deck — Leaving');
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

// The heading of the slide in a frame of the page, or null while it loads.
const headingIn = (selector) => app.inFrame(selector, () => (document.querySelector('h1') || {}).textContent || null)
  .catch(() => null);

async function press(windowId, key) {
  await app.xdotool('windowactivate', '--sync', windowId);
  await app.xdotool('windowfocus', '--sync', windowId);
  await app.xdotool('key', key);
}

describe('a slide that keeps sending its frame away', () => {
  it('gives way to the slide clicked next, on the canvas and in the side preview', async (t) => {
    if (!app) return t.skip('the program has no window in this build');
    // Each step leaves a slide that sends itself away, or arrives at one.
    for (const index of [0, 1, 2, 0, 2, 1]) {
      await app.run((i) => document.querySelector('#slide-list .slide-item[data-index="' + i + '"]').click(), index);
      const title = SLIDES[index].title;
      for (const frame of ['#slide-preview', '#visual-preview']) {
        await waitFor(title + ' in ' + frame, async () => (await headingIn(frame)) === title);
      }
      const status = await app.run(() => document.getElementById('status-slide').textContent);
      assert.equal(status.value, 'Slide ' + (index + 1) + ' / ' + SLIDES.length);
    }
  });

  it('gives way to the next slide in Presenter View', async (t) => {
    if (!app) return t.skip('the program has no window in this build');
    if (!display.wm) return t.skip('no window manager to carry out full screen');
    await app.run(() => document.querySelector('#slide-list .slide-item[data-index="0"]').click());
    await waitFor('slide 1 in the editor', async () =>
      (await app.run(() => document.getElementById('status-slide').textContent)).value === 'Slide 1 / 3');
    await press(mainId, 'F6');
    const presenter = await app.windowId('Deck — Presenter');
    await app.switchToWindow(() => window.__OVRA_SHELL__.label === 'presenter' && document.readyState === 'complete');
    // The current slide's pane, and the next one's, each take the slide
    // after the one they show.
    for (const [key, n] of [[null, 1], ['Right', 2], ['Right', 3], ['Left', 2], ['Left', 1]]) {
      if (key) await press(presenter, key);
      await waitFor('the presenter on ' + n + ' / 3', async () =>
        (await app.run(() => document.getElementById('counter').textContent)).value === n + ' / 3');
      await waitFor(SLIDES[n - 1].title + ' as the current slide', async () => (await headingIn('#current-frame')) === SLIDES[n - 1].title);
      if (n < 3) await waitFor(SLIDES[n].title + ' up next', async () => (await headingIn('#next-frame')) === SLIDES[n].title);
    }
    await press(presenter, 'Escape');
    await app.switchToWindow(() => window.__OVRA_SHELL__.label === 'main');
    await waitFor('the editor again', async () => (await app.run(() => window.currentMode)).value === 'editor');
  });
});
