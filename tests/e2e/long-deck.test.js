'use strict';
// A deck folder of 10001 slides in the program: the slide list and the
// sorter say at once that the deck has more slides than they show, instead
// of reading every slide's record and drawing every item for minutes, and
// the first slide is open in the editor. Reached with the mouse.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');

const COUNT = 10001;
const SENTENCE = 'This deck has 10001 slides, more than the 10000 the slide list shows.';

// Eight letters per slide from its number, as the deck's ids are.
const idOf = (i) => String(i).padStart(8, '0').replace(/[0-9]/g, (d) => 'abcdefghij'[d]);

function writeDeck(folder) {
  fs.mkdirSync(folder, { recursive: true });
  const slides = [];
  for (let i = 0; i < COUNT; i += 1) {
    const file = idOf(i) + '.html';
    slides.push({ file, id: idOf(i), title: 'Slide ' + (i + 1) });
    fs.writeFileSync(path.join(folder, file), '<!DOCTYPE html>\n<html>\n<head>\n<title>S</title>\n</head>\n<body>\n' +
      '<div class="slide"><h1>Slide number ' + (i + 1) + '</h1></div>\n</body>\n</html>\n');
  }
  fs.writeFileSync(path.join(folder, 'manifest.json'), JSON.stringify({ title: 'Long', slides }));
}

let display;
let app;
let id;

const page = (fn, ...args) => app.run(fn, ...args).then((r) => {
  if (r.error) throw new Error(r.error);
  return r.value;
});

const clickOn = (selector) => app.clickOn(selector, id);

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay({ windowManager: true });
  const home = makeHome('ovra-e2e-long-');
  const deck = path.join(fs.realpathSync(home.work), 'long');
  writeDeck(deck);
  app = await startApp({ display, home, binary: PROGRAM, args: [deck] });
  id = await app.windowId('Deck — Long');
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

describe('a deck of more slides than the list shows', () => {
  it('is one sentence in the slide list and the sorter, and its first slide is open', async (t) => {
    if (!app) {
      t.skip('the program has no window in this build');
      return;
    }
    const listed = () => page(() => Array.from(document.getElementById('slide-list').children, (n) => n.textContent));
    await waitFor('the slide list', async () => (await listed()).length > 0, { timeout: 60000 });
    assert.deepEqual(await listed(), [SENTENCE]);
    assert.equal(await page(() => document.getElementById('status-slide').textContent), 'Slide 1 / ' + COUNT);
    await waitFor('the first slide in the pane', () => page(() => {
      const cm = document.querySelector('#pane-body .CodeMirror');
      return !!cm && cm.CodeMirror.getValue().includes('Slide number 1<');
    }));
    await app.windowShot('long-deck-list', id);

    await clickOn('.ribbon-tab[data-tab="view"]');
    await waitFor('the View tab', () => page(() => document.querySelector('.ribbon-panel[data-tab="view"]').classList.contains('active')));
    await clickOn('#view-sorter');
    const sorted = () => page(() => {
      const sorter = document.getElementById('slide-sorter');
      return sorter.classList.contains('hidden') ? null : Array.from(sorter.children, (n) => n.textContent);
    });
    await waitFor('the sorter', async () => ((await sorted()) || []).length > 0);
    assert.deepEqual(await sorted(), [SENTENCE]);
    await app.windowShot('long-deck-sorter', id);
  });
});
