'use strict';
// The ovradeck program itself, with the real command layer behind the
// channel: its commands answer through DeckIO, and a slide frame or a page
// of another origin gets none of them run. A command with an effect one can
// see from outside proves it: `set_setting` writes settings.json.
// Skipped while the program of this build has no window layer.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, sleep, startApp, startDisplay } = require('./lib/app');
const { fromOtherOrigin, fromSandboxedFrame, REFUSED } = require('./lib/boundary');

let display;
let app;
let settingsFile;
let deck;

function settings() {
  return fs.existsSync(settingsFile) ? JSON.parse(fs.readFileSync(settingsFile, 'utf8')) : {};
}

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay();
  const home = makeHome('ovra-e2e-program-');
  settingsFile = path.join(home.config, 'com.ovraoffice.deck', 'settings.json');
  deck = path.join(fs.realpathSync(home.work), 'talk');
  fs.mkdirSync(deck);
  fs.writeFileSync(path.join(deck, 'manifest.json'), 'not a manifest');
  app = await startApp({ display, home, binary: PROGRAM, args: ['talk'] });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

const skipped = (t) => {
  if (app) return false;
  t.skip('ovradeck has no window layer in this build yet');
  return true;
};

describe('the program', () => {
  it('answers its commands through DeckIO', async (t) => {
    if (skipped(t)) return;
    assert.deepEqual(await app.deckio('get_setting', { key: 'uiTheme' }), { value: null });
    assert.deepEqual(await app.deckio('no_such'), { error: 'Command no_such not found' });
    assert.deepEqual(await app.deckio('get_initial_path'), { value: deck });
    // The launch path was granted: the deck is opened (and found broken),
    // not refused as one the user never chose.
    const opened = await app.deckio('load_presentation', { folder: deck });
    assert.ok(opened.error && !/not opened by you/.test(opened.error), JSON.stringify(opened));
    const elsewhere = await app.deckio('load_presentation', { folder: path.dirname(deck) });
    assert.match(elsewhere.error, /^That presentation was not opened by you: /);
  });

  it('runs no command for a sandboxed frame or a page of another origin', async (t) => {
    if (skipped(t)) return;
    const frame = await fromSandboxedFrame(app, 'set_setting', { key: 'uiTheme', value: 'slide' });
    const foreign = await fromOtherOrigin(app, 'set_setting', { key: 'uiTheme', value: 'elsewhere' });
    for (const got of [frame, foreign]) {
      assert.equal(got.shell, 'undefined');
      for (const way of ['no key', 'guessed key', 'empty key', 'object']) assert.equal(got.ways[way], REFUSED, way);
    }
    await sleep(300);
    assert.equal(settings().uiTheme, undefined, 'a command ran for a page that is not ours');
    // The same command from our page does run.
    assert.deepEqual(await app.deckio('set_setting', { key: 'uiTheme', value: 'dark' }), { value: null });
    assert.equal(settings().uiTheme, 'dark');
    await app.windowShot('program-start-page', await app.windowId());
  });
});
