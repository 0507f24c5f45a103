'use strict';
// The controller's rules that need no page: navigation past hidden slides,
// what a slide's displayed copy carries, and which links of the scheme are
// let in.

const test = require('node:test');
const assert = require('node:assert/strict');
const { webcrypto } = require('node:crypto');
const { loadPage } = require('../lib/load.js');

const quiet = { console: { log() {}, error() {}, warn() {} } };
const page = loadPage(['text-scan', 'stream-effects', 'show-bridge', 'main-viewer', 'main-audience', 'main'],
  { ...quiet, crypto: webcrypto, location: { origin: 'null' } });

test('nextVisibleIn walks past hidden slides, wrapping only on a looping deck', () => {
  const all = [0, 1, 2, 3, 4];
  const cases = [
    ['a run of hidden slides in one move', 0, 1, 5, [1, 2, 3], false, 4],
    ['past the end without loop', 4, 1, 5, [1, 2, 3], false, -1],
    ['past the end with loop', 4, 1, 5, [1, 2, 3], true, 0],
    ['back past the start with loop', 0, -1, 5, [4], true, 3],
    ['back past the start without loop', 0, -1, 5, [], false, -1],
    ['back over hidden slides', 4, -1, 5, [2, 3], false, 1],
    ['every slide hidden, looping', 2, 1, 5, all, true, -1],
    ['every slide hidden, not looping', 2, 1, 5, all, false, -1],
    ['one shown slide on a looping deck is found again', 3, 1, 5, [0, 1, 2, 4], true, 3],
    ['hidden start on a looping deck wraps past it', 4, 1, 5, [0], true, 1],
    ['an empty deck', -1, 1, 0, [], true, -1],
  ];
  for (const [why, from, step, total, hidden, loop, expected] of cases) {
    assert.equal(page.nextVisibleIn(from, step, total, hidden, loop), expected, why);
  }
});

test('firstVisibleIn opens on the slide asked for, else the nearest shown one', () => {
  const cases = [
    ['a shown slide', 2, 5, [1], false, 2],
    ['a hidden slide opens on the next shown one', 2, 5, [2], false, 3],
    ['hidden to the end opens on the one before', 3, 5, [3, 4], false, 2],
    ['hidden to the end of a looping deck wraps to the start', 3, 5, [3, 4], true, 0],
    ['every slide hidden opens on the slide asked for', 1, 3, [0, 1, 2], true, 1],
  ];
  for (const [why, preferred, total, hidden, loop, expected] of cases) {
    assert.equal(page.firstVisibleIn(preferred, total, hidden, loop), expected, why);
  }
});

test('withViewerBridge puts the press watch ahead of the slide, and without the shell the bridge ahead of it', () => {
  const watch = page.PRESS_WATCH;
  assert.match(watch, /^<script>\(function slidePressWatch\(\)/);
  assert.equal(watch.slice(0, -'</script>'.length).includes('</'), false, 'the watch holds no closing tag of its own');
  // With the shell, its bridge runs out of the slide's reach: the copy
  // carries the watch alone, where DeckTextScan puts a first script.
  page.__OVRA_SHELL__ = { canvasKey: 'a'.repeat(64) };
  const cases = [
    ['a fragment', '<p>x</p>', watch + '<p>x</p>'],
    ['not text', null, watch],
    ['a whole document', '<!DOCTYPE html>\n<html lang="en">\n<head><meta charset="utf-8"><script>s()</script></head><body>x</body></html>',
      '<!DOCTYPE html>\n<html lang="en">\n<head>' + watch + '<meta charset="utf-8"><script>s()</script></head><body>x</body></html>'],
    ['no head', '<!doctype html><body onload="go()">x', '<!doctype html>' + watch + '<body onload="go()">x'],
    ['a comment before the doctype', '<!-- by hand --><!DOCTYPE html><p>x', '<!-- by hand --><!DOCTYPE html>' + watch + '<p>x'],
  ];
  for (const [why, html, expected] of cases) assert.equal(page.withViewerBridge(html), expected, why);

  // Without it the copy carries the bridge first, with a key of its own
  // that the page then takes a greeting with, once.
  delete page.__OVRA_SHELL__;
  const copy = page.withViewerBridge('<!DOCTYPE html><html><head><title>t</title></head><body>x</body></html>');
  const bridge = /^<!DOCTYPE html><html><head><script>\(function bridge\(KEY, ORIGIN, makeScanner\) \{[\s\S]*?\}\)\("([0-9a-f]{32})", "null", ([\s\S]*?)\);<\/script>/.exec(copy);
  assert.ok(bridge, 'the bridge first in the head');
  assert.equal(bridge[2], page.StreamEffects.scannerSource, 'handed the scanner of StreamEffects');
  assert.equal(copy.slice(bridge[0].length), watch + '<title>t</title></head><body>x</body></html>');
  assert.equal(copy.split('</script>').length, 3, 'neither script holds a closing script tag of its own');
  assert.notEqual(/"([0-9a-f]{32})"/.exec(page.withViewerBridge(''))[1], bridge[1], 'a key per copy');
  assert.equal(page.isBridgeKey(bridge[1]), true);
  assert.equal(page.isBridgeKey(bridge[1]), false, 'a key greets once');
  assert.equal(page.isBridgeKey('b'.repeat(32)), false);
});

test('handleDeepLink lets in only a watch link with a code of 5 to 16 letters or digits', () => {
  const joined = [];
  page.joinByCode = (code) => joined.push(code);
  const cases = [
    ['ovradeck://watch/ab12c', 'ab12c'],
    ['OVRADECK://WATCH/AB12C/', 'AB12C'],
    ['ovradeck://watch/abcdefghij123456', 'abcdefghij123456'],
    ['ovradeck://watch/abcd', null],
    ['ovradeck://watch/abcdefghij1234567', null],
    ['ovradeck://watch/ab12c//', null],
    ['ovradeck://watch/ab-12c', null],
    ['ovradeck://open/ab12c', null],
    ['https://watch/ab12c', null],
    [' ovradeck://watch/ab12c', null],
  ];
  for (const [link, code] of cases) {
    const before = joined.length;
    assert.equal(page.handleDeepLink(link), code !== null, link);
    assert.deepEqual(joined.slice(before), code === null ? [] : [code], link);
  }
  delete page.joinByCode;
  assert.equal(page.handleDeepLink('ovradeck://watch/ab12c'), false, 'without a way to join, nothing is let in');
});
