'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { UI, DECKIO, loadPage, plain, outcome } = require('../lib/load.js');

const noStandin = (cmd) => 'No browser stand-in for the command ' + cmd +
  '. Add one to deckio or the control that calls it cannot be tested outside the desktop.';

// A shell bridge that records its calls and answers from a script of replies.
function fakeShell(reply) {
  const calls = [];
  const shell = {
    core: {
      invoke(cmd, args) {
        calls.push([cmd, args]);
        return reply ? reply(cmd, args) : Promise.resolve('from the host');
      },
    },
  };
  return { shell, calls };
}

test('without a bridge, names the stand-in lacks reject with the sentence naming them', async () => {
  const win = loadPage([...DECKIO]);
  const names = ['toString', 'constructor', 'hasOwnProperty', '__proto__', 'valueOf', 'no_such', 'about_info', ''];
  for (const name of names) {
    const { error } = await outcome(win.DeckIO.invoke(name, {}));
    assert.ok(error, name + ' should reject');
    assert.equal(typeof error, 'object', name);
    assert.equal(error.message, noStandin(name), name);
  }
});

test('COMMANDS lists exactly what the stand-in answers', async () => {
  const win = loadPage([...DECKIO]);
  const { COMMANDS } = win.DeckIO;
  assert.ok(COMMANDS.length > 0);
  assert.ok(Object.isFrozen(COMMANDS));
  // Answered means handled: a refusal of the stand-in's own is an answer too.
  for (const name of COMMANDS) {
    const { error } = await outcome(win.DeckIO.invoke(name, { key: 'k', value: 1 }));
    const message = error && (typeof error === 'string' ? error : error.message);
    assert.notEqual(message, noStandin(name), name + ' should be answered');
  }
  assert.equal(new Set(COMMANDS).size, COMMANDS.length);
});

test('stand-in answers and arguments are copies', async () => {
  const win = loadPage([...DECKIO]);
  const { invoke } = win.DeckIO;
  const mine = { list: [1, 2], nested: { a: 'x' } };
  await invoke('set_setting', { key: 'ui.view', value: mine });
  mine.list.push(3);
  mine.nested.a = 'changed by the caller';

  const first = await invoke('get_setting', { key: 'ui.view' });
  assert.deepEqual(plain(first), { list: [1, 2], nested: { a: 'x' } });
  first.list.length = 0;
  first.nested.a = 'changed by the receiver';
  const second = await invoke('get_setting', { key: 'ui.view' });
  assert.deepEqual(plain(second), { list: [1, 2], nested: { a: 'x' } });
  assert.notEqual(first, second);

  const cases = [
    ['a text', 'dark'],
    ['null', null],
    ['a number', 3.5],
    ['false', false],
  ];
  for (const [label, value] of cases) {
    await invoke('set_setting', { key: 'k', value });
    assert.equal(await invoke('get_setting', { key: 'k' }), value, label);
  }
  assert.equal(await invoke('get_setting', { key: 'never stored' }), null);
});

test('a value that cannot be copied rejects instead of throwing', async () => {
  const win = loadPage([...DECKIO]);
  let promise;
  assert.doesNotThrow(() => { promise = win.DeckIO.invoke('set_setting', { key: 'k', value: 10n }); });
  const { error } = await outcome(promise);
  assert.ok(error);
  assert.equal(await win.DeckIO.invoke('get_setting', { key: 'k' }), null);
});

test('a bridge put on the global after loading is found, used and kept', async () => {
  const win = loadPage([...DECKIO]);
  const { DeckIO } = win;
  assert.equal(DeckIO.hasBackend(), false);

  const { shell, calls } = fakeShell((cmd) => Promise.resolve(cmd === 'get_total_slides' ? 3 : null));
  win.__OVRA_SHELL__ = shell;
  assert.equal(await DeckIO.invoke('get_total_slides'), 3);
  assert.equal(DeckIO.hasBackend(), true);

  delete win.__OVRA_SHELL__;
  await DeckIO.invoke('get_slide', { index: 1 });
  await DeckIO.invoke('no_such', null);
  assert.equal(DeckIO.hasBackend(), true);
  assert.deepEqual(plain(calls), [
    ['get_total_slides', {}],
    ['get_slide', { index: 1 }],
    ['no_such', {}],
  ]);

  const { error } = await outcome(DeckIO.invoke('toString'));
  assert.equal(error, undefined, 'once a bridge was seen the stand-in answers nothing');
});

test('the bridge gets the caller\'s arguments and its promise comes back unchanged', async () => {
  const win = loadPage([...DECKIO]);
  const settled = Promise.reject('Command no_such not found');
  settled.catch(() => {});
  const { shell, calls } = fakeShell(() => settled);
  win.__OVRA_SHELL__ = shell;
  const args = { key: 'uiTheme' };
  const answer = win.DeckIO.invoke('no_such', args);
  assert.equal(answer, settled);
  assert.equal(calls[0][1], args);
  const { error } = await outcome(answer);
  assert.equal(error, 'Command no_such not found');
});

test('a bridge that throws at once still answers with a rejected promise', async () => {
  const win = loadPage([...DECKIO]);
  win.__OVRA_SHELL__ = { core: { invoke() { throw new Error('channel closed'); } } };
  let promise;
  assert.doesNotThrow(() => { promise = win.DeckIO.invoke('get_total_slides'); });
  const { error } = await outcome(promise);
  assert.equal(error.message, 'channel closed');
});

test('only an object with an invoke operation counts as the bridge', async () => {
  const shapes = [
    ['empty object', {}],
    ['core without invoke', { core: {} }],
    ['invoke that is not a function', { core: { invoke: 'yes' } }],
    ['a number', 7],
  ];
  for (const [label, shape] of shapes) {
    const win = loadPage([...DECKIO], { __OVRA_SHELL__: shape });
    await win.DeckIO.invoke('set_setting', { key: 'k', value: 'v' });
    assert.equal(await win.DeckIO.invoke('get_setting', { key: 'k' }), 'v', label);
    assert.equal(win.DeckIO.hasBackend(), false, label);
  }
});

test('on the program\'s own origin a missing bridge is an error, not the stand-in', async () => {
  const win = loadPage([...DECKIO], { location: { protocol: 'ovra-app:', href: 'ovra-app://localhost/index.html' } });
  const { DeckIO } = win;
  for (const name of ['save_presentation', 'set_setting', 'toString']) {
    const { error } = await outcome(DeckIO.invoke(name, { key: 'k', value: 'v' }));
    assert.equal(typeof error, 'string', name);
    assert.equal(error, 'The desktop bridge is missing from this window, so the command ' + name +
      ' did not run and nothing was saved or changed. Close the window and open it again.');
  }
  assert.equal(DeckIO.hasBackend(), false);

  const { shell, calls } = fakeShell(() => Promise.resolve(null));
  win.__OVRA_SHELL__ = shell;
  assert.equal(await DeckIO.invoke('get_setting', { key: 'k' }), null);
  assert.equal(calls.length, 1);
});

test('other origins without a bridge use the stand-in', async () => {
  for (const protocol of ['http:', 'https:', 'file:']) {
    const win = loadPage([...DECKIO], { location: { protocol } });
    await win.DeckIO.invoke('set_setting', { key: 'k', value: protocol });
    assert.equal(await win.DeckIO.invoke('get_setting', { key: 'k' }), protocol);
  }
});

test('without a bridge the window stand-in does nothing and resolves', async () => {
  const win = loadPage([...DECKIO]);
  const w = win.DeckIO.getCurrentWindow();
  assert.equal(await w.isFullscreen(), false);
  for (const op of ['setTitle', 'setFullscreen', 'close', 'show', 'destroy']) {
    assert.equal(await w[op]('x'), undefined, op);
  }
  const unlisten = await w.onCloseRequested(() => { throw new Error('never called'); });
  assert.equal(typeof unlisten, 'function');
  assert.equal(unlisten(), undefined);
  assert.notEqual(win.DeckIO.getCurrentWindow(), w);
});

test('the shell\'s current window is answered when the bridge offers one', () => {
  const shellWindow = { setTitle() {} };
  const cases = [
    ['with window operations', { core: { invoke: () => Promise.resolve() }, window: { getCurrentWindow: () => shellWindow } }, true],
    ['without them', { core: { invoke: () => Promise.resolve() } }, false],
  ];
  for (const [label, shell, isShells] of cases) {
    const win = loadPage([...DECKIO], { __OVRA_SHELL__: shell });
    const w = win.DeckIO.getCurrentWindow();
    assert.equal(w === shellWindow, isShells, label);
    if (!isShells) assert.equal(typeof w.isFullscreen, 'function', label);
  }
});

test('loaded as a module it exports the object and sets no global', async () => {
  const DeckIO = require(path.join(UI, 'deckio.js'));
  assert.equal(typeof DeckIO.invoke, 'function');
  assert.equal(globalThis.DeckIO, undefined);
  const { error } = await outcome(DeckIO.invoke('toString'));
  assert.equal(error.message, noStandin('toString'));
});

test('a command that changed the open deck is told once it answered, before its caller goes on', async () => {
  // [command, what the host answers, whether the listener hears of it]
  const cases = [
    ['add_slide', () => Promise.resolve(2), true],
    ['set_slide_hidden', () => Promise.resolve(true), true],
    ['save_slide', () => Promise.resolve(null), true],
    ['import_image', () => Promise.resolve('./images/cat.png'), true],
    ['import_image', () => Promise.resolve(null), false],
    ['import_asset', () => Promise.resolve(undefined), false],
    ['delete_slide', () => Promise.reject('Cannot delete the last slide'), false],
    ['get_slide_raw', () => Promise.resolve({ html: '' }), false],
    ['save_presentation', () => Promise.resolve(null), false],
    ['set_setting', () => Promise.resolve(null), false],
  ];
  for (const [cmd, reply, told] of cases) {
    const label = cmd + ' ' + reply.toString();
    const win = loadPage([...DECKIO]);
    const heard = [];
    const stop = win.DeckIO.onDeckChange((name) => heard.push(name));
    win.DeckIO.onDeckChange(() => { throw new Error('a listener that fails'); });
    win.__OVRA_SHELL__ = fakeShell(reply).shell;
    win.console = { error: () => {} };
    const { value, error } = await outcome(win.DeckIO.invoke(cmd, {}).then((v) => {
      heard.push('the caller');
      return v;
    }));
    const expected = await outcome(reply());
    assert.deepEqual([value, error], [expected.value, expected.error], label + ': the answer is the host\'s');
    assert.deepEqual(heard, told ? [cmd, 'the caller'] : error === undefined ? ['the caller'] : [], label);
    stop();
    await outcome(win.DeckIO.invoke(cmd, {}));
    assert.equal(heard.filter((h) => h === cmd).length, told ? 1 : 0, label + ': a stopped listener hears no more');
  }
});

test('a slide id asked for changes the deck only when the slide had none', async () => {
  // [the ids the host holds, or its refusal; the slide asked for; whether the listener hears of it]
  const cases = [
    [['k3v9q2ab', null], 0, false],
    [['k3v9q2ab', null], 1, true],
    [['k3v9q2ab', ''], 1, true],
    [[], 0, true],
    ['No presentation loaded', 0, true],
  ];
  for (const [ids, index, told] of cases) {
    const label = JSON.stringify([ids, index]);
    const win = loadPage([...DECKIO]);
    const heard = [];
    win.DeckIO.onDeckChange((name) => heard.push(name));
    const { shell, calls } = fakeShell((cmd) => {
      if (cmd === 'get_slide_ids') return typeof ids === 'string' ? Promise.reject(ids) : Promise.resolve(ids);
      return Promise.resolve('n3wslid3');
    });
    win.__OVRA_SHELL__ = shell;
    assert.equal(await win.DeckIO.invoke('ensure_slide_id', { index }), 'n3wslid3', label);
    assert.deepEqual(calls.map(([cmd]) => cmd), ['get_slide_ids', 'ensure_slide_id'], label + ': asked first');
    assert.deepEqual(heard, told ? ['ensure_slide_id'] : [], label);
  }
});
