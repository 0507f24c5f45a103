'use strict';
// Web storage lives under the data folder and survives a restart.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, it } = require('node:test');
const { makeHome, startApp, startDisplay } = require('./lib/app');

let display;

before(async () => {
  display = await startDisplay();
});

after(async () => {
  if (display) await display.stop();
});

it('keeps page settings across a restart', async () => {
  const home = makeHome('ovra-e2e-storage-');
  const first = await startApp({ display, home });
  try {
    const set = await first.run(() => {
      localStorage.setItem('ovradeck.ribbonCollapsed', '1');
      localStorage.setItem('ovraoffice.pane.slides', '212');
      return localStorage.length;
    });
    assert.deepEqual(set, { value: 2 });
  } finally {
    await first.stop();
  }
  assert.ok(fs.existsSync(path.join(home.data, 'com.ovraoffice.deck', 'webview')), 'no web storage folder');

  const second = await startApp({ display, home });
  try {
    const got = await second.run(() => [
      localStorage.getItem('ovradeck.ribbonCollapsed'),
      localStorage.getItem('ovraoffice.pane.slides'),
    ]);
    assert.deepEqual(got, { value: ['1', '212'] });
  } finally {
    await second.stop();
  }

  // Another data folder is another store.
  const fresh = await startApp({ display });
  try {
    assert.deepEqual(await fresh.run(() => localStorage.length), { value: 0 });
  } finally {
    await fresh.stop();
  }
});
