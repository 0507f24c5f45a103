'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { UI, loadPage, addScript, plain } = require('../lib/load.js');

// A settings store behind an invoke function, recording what it was asked.
function settingsHost(stored) {
  const calls = [];
  const invoke = (cmd, args) => {
    calls.push([cmd, plain(args)]);
    if (cmd === 'get_setting') return Promise.resolve(stored);
    return Promise.resolve(null);
  };
  return { invoke, calls };
}

function darkQuery(matches) {
  const listeners = [];
  return {
    query: { matches, addEventListener: (type, fn) => listeners.push(fn) },
    flip(to) {
      this.query.matches = to;
      for (const fn of listeners) fn({ matches: to });
    },
  };
}

test('the stored value decides the choice; anything unknown is "system"', async () => {
  const cases = [
    ['light', false, 'light', 'light'],
    ['dark', false, 'dark', 'dark'],
    ['system', true, 'system', 'dark'],
    ['system', false, 'system', 'light'],
    ['blue', true, 'system', 'dark'],
    ['', false, 'system', 'light'],
    [null, true, 'system', 'dark'],
    [42, false, 'system', 'light'],
    [{ theme: 'dark' }, false, 'system', 'light'],
  ];
  for (const [stored, systemDark, current, shown] of cases) {
    const host = settingsHost(stored);
    const media = darkQuery(systemDark);
    const win = loadPage(['ui-theme'], { DeckIO: { invoke: host.invoke }, matchMedia: () => media.query });
    await win.UiTheme.init();
    const label = JSON.stringify(stored) + (systemDark ? ' on a dark system' : ' on a light system');
    assert.equal(win.UiTheme.current, current, label);
    assert.equal(win.UiTheme.resolve(), shown, label);
    assert.deepEqual(host.calls, [['get_setting', { key: 'uiTheme' }]], label + ': nothing is written back');
  }
});

test('"system" follows the preference as it changes; a fixed choice does not', async () => {
  const media = darkQuery(false);
  const win = loadPage(['ui-theme'], { DeckIO: settingsHost(null), matchMedia: () => media.query });
  await win.UiTheme.init();
  media.flip(true);
  assert.equal(win.UiTheme.resolve(), 'dark');
  await win.UiTheme.set('light', { save: false });
  media.flip(false);
  media.flip(true);
  assert.equal(win.UiTheme.resolve(), 'light');
});

test('before the preference is set up, "system" shows light', () => {
  const win = loadPage(['ui-theme'], { matchMedia: () => ({ matches: true, addEventListener() {} }) });
  assert.equal(win.UiTheme.current, 'system');
  assert.equal(win.UiTheme.resolve(), 'light');
});

test('calls go through the DeckIO taken at load, and never straight to the shell', async () => {
  const taken = settingsHost(null);
  const win = loadPage(['ui-theme'], { DeckIO: { invoke: taken.invoke } });
  const later = settingsHost(null);
  win.DeckIO = { invoke: later.invoke };
  await win.UiTheme.set('dark');
  assert.deepEqual(taken.calls, [['set_setting', { key: 'uiTheme', value: 'dark' }]]);
  assert.deepEqual(later.calls, []);

  const shell = settingsHost(null);
  const bare = loadPage([], {});
  bare.__OVRA_SHELL__ = { core: { invoke: shell.invoke } };
  addScript(bare, 'ui-theme');
  await bare.UiTheme.set('purple');
  assert.equal(bare.UiTheme.current, 'system');
  assert.deepEqual(shell.calls, [], 'the shell would not mark a change to the deck');
});

test('loaded as a module it exports the switch without starting it', () => {
  const UiTheme = require(path.join(UI, 'ui-theme.js'));
  assert.deepEqual(Object.keys(UiTheme).sort(), ['current', 'init', 'resolve', 'set']);
  assert.equal(UiTheme.current, 'system');
  assert.equal(globalThis.UiTheme, undefined);
});
