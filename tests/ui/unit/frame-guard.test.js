'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { UI, loadPage, addScript } = require('../lib/load.js');

// The few element operations problemWith relies on.
function fakeFrame(attrs) {
  return {
    hasAttribute: (n) => Object.prototype.hasOwnProperty.call(attrs, n),
    getAttribute: (n) => (Object.prototype.hasOwnProperty.call(attrs, n) ? attrs[n] : null),
  };
}

test('isSafeSandbox reads the value as a token list', () => {
  const win = loadPage(['frame-guard']);
  const cases = [
    [null, false],
    [undefined, false],
    ['', true],
    ['   ', true],
    ['allow-scripts', true],
    ['allow-scripts allow-same-origin', false],
    ['ALLOW-SAME-ORIGIN', false],
    ['allow-scripts\tAllow-Same-Origin', false],
    ['allow-scripts\nallow-same-origin\f', false],
    ['allow-same-origins', true],
    ['allow-same-origin-x allow-scripts', true],
    ['allow-scripts,allow-same-origin', true],
  ];
  for (const [value, safe] of cases) {
    assert.equal(win.FrameGuard.isSafeSandbox(value), safe, JSON.stringify(value));
  }
});

test('problemWith names what is wrong with a frame', () => {
  const win = loadPage(['frame-guard']);
  const cases = [
    [{}, 'no sandbox attribute'],
    [{ sandbox: '' }, null],
    [{ sandbox: 'allow-scripts' }, null],
    [{ sandbox: 'allow-scripts allow-same-origin' }, "sandbox allows the application's origin (allow-scripts allow-same-origin)"],
    [{ sandbox: 'Allow-Same-Origin' }, "sandbox allows the application's origin (Allow-Same-Origin)"],
  ];
  for (const [attrs, problem] of cases) {
    assert.equal(win.FrameGuard.problemWith(fakeFrame(attrs)), problem, JSON.stringify(attrs));
  }
  const exempted = fakeFrame({});
  assert.equal(win.FrameGuard.problemWith(exempted, new Set([exempted])), null);
  assert.equal(win.FrameGuard.problemWith(exempted, new Set()), 'no sandbox attribute');
});

test('without a document only the two pure functions are published', () => {
  const win = loadPage(['frame-guard']);
  assert.deepEqual(Object.keys(win.FrameGuard).sort(), ['isSafeSandbox', 'problemWith']);
  assert.ok(Object.isFrozen(win.FrameGuard));
  const first = win.FrameGuard;
  addScript(win, 'frame-guard');
  assert.equal(win.FrameGuard, first);
});

test('loaded as a module it exports the pure functions', () => {
  const guard = require(path.join(UI, 'frame-guard.js'));
  assert.equal(guard.isSafeSandbox('allow-scripts'), true);
  assert.equal(guard.problemWith(fakeFrame({})), 'no sandbox attribute');
  assert.equal(globalThis.FrameGuard, undefined);
});
