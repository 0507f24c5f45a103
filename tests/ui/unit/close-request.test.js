'use strict';
// The page API's close request, run over a stand-in host channel: every
// close handler of a window answers one request, and the window goes only
// when all have run and none held it back or failed.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const CORE = fs.readFileSync(path.join(__dirname, '../../../host/window/page-api/core.js'), 'utf8');
const ORIGIN = 'ovra-app://localhost';

// A window whose channel records every command and answers each at once.
function pageWithCore() {
  const sent = [];
  const win = {
    location: { origin: ORIGIN },
    atob: (t) => Buffer.from(t, 'base64').toString('binary'),
    btoa: (t) => Buffer.from(t, 'binary').toString('base64'),
    webkit: {
      messageHandlers: {
        ovra: {
          postMessage(text) {
            sent.push(JSON.parse(text));
            return Promise.resolve('J');
          },
        },
      },
    },
  };
  win.window = win;
  win.top = win;
  const facts = JSON.stringify({ key: 'k', label: 'main', name: 'Deck', version: '1', identifier: 'x', origin: ORIGIN, channel: 'ovra' });
  vm.runInNewContext(CORE.replace('__OVRA_FACTS__', facts), Object.assign(win, { console }));
  const shell = win.__OVRA_SHELL__;
  const ask = () => shell.__deliver('ovra://close-requested', 'null', 'main');
  const destroyed = () => sent.filter((m) => m.cmd === 'plugin:window|destroy').length;
  const listening = () => sent.filter((m) => m.cmd === 'plugin:event|listen' && m.args.event === 'ovra://close-requested').length -
    sent.filter((m) => m.cmd === 'plugin:event|unlisten' && m.args.event === 'ovra://close-requested').length;
  return { shell, win: shell.window.getCurrentWindow(), ask, destroyed, listening };
}

const settle = () => new Promise((r) => setImmediate(r));

const HANDLERS = {
  lets: () => {},
  holds: (e) => e.preventDefault(),
  holdsLater: async (e) => {
    await settle();
    e.preventDefault();
  },
  throws: () => {
    throw new Error('broken handler');
  },
};

test('the window goes only when every handler has run and none held it back', async () => {
  const cases = [
    [['lets'], true],
    [['lets', 'lets'], true],
    [['lets', 'holds'], false],
    [['holds', 'lets'], false],
    [['lets', 'holdsLater'], false],
    [['lets', 'throws'], false],
  ];
  const quiet = console.error;
  console.error = () => {};
  try {
    for (const [names, goes] of cases) {
      const page = pageWithCore();
      for (const name of names) await page.win.onCloseRequested(HANDLERS[name]);
      assert.equal(page.listening(), 1, names + ': one host listener carries the request');
      page.ask();
      for (let i = 0; i < 5; i += 1) await settle();
      assert.equal(page.destroyed(), goes ? 1 : 0, names.join(', '));
    }
  } finally {
    console.error = quiet;
  }
});

test('a handler taken away no longer holds the window; the last one takes the host listener with it', async () => {
  const page = pageWithCore();
  let asked = 0;
  const unhold = await page.win.onCloseRequested((e) => {
    asked += 1;
    e.preventDefault();
  });
  const unlet = await page.win.onCloseRequested(() => {});
  page.ask();
  for (let i = 0; i < 5; i += 1) await settle();
  assert.deepEqual([asked, page.destroyed()], [1, 0]);

  unhold();
  unhold();
  page.ask();
  for (let i = 0; i < 5; i += 1) await settle();
  assert.deepEqual([asked, page.destroyed()], [1, 1]);

  assert.equal(page.listening(), 1);
  unlet();
  await settle();
  assert.equal(page.listening(), 0, 'a window nobody asks about closes without waiting');
  await page.win.onCloseRequested(() => {});
  assert.equal(page.listening(), 1);
});
