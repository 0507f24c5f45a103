'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { webcrypto } = require('node:crypto');
const { loadPage } = require('../lib/load.js');

const { Canvas: C } = loadPage(['text-scan', 'canvas'], { crypto: webcrypto });
const TOKEN = '0123456789abcdef0123456789abcdef';

// Where the bridge's script lands, as the text before it.
function before(html, token = TOKEN) {
  const out = C.withBridge(html, token);
  const at = out.indexOf('<script>(function bridge(');
  assert.ok(at >= 0, 'the bridge is in the copy');
  const end = out.indexOf('</script>', at) + '</script>'.length;
  assert.equal(out.slice(0, at) + out.slice(end), html, 'nothing else changes');
  return out.slice(0, at);
}

test('the bridge is the copy\'s first script, ahead of anything of the slide', () => {
  const cases = [
    ['after the head tag of a plain document', '<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="UTF-8">',
      '<!DOCTYPE html>\n<html lang="en">\n<head>'],
    ['comments and white space may come first', '<!doctype html><!-- made by hand -->\n<html>\n  <HEAD data-x="a">',
      '<!doctype html><!-- made by hand -->\n<html>\n  <HEAD data-x="a">'],
    ['a slide script before the head: first of all', '<html><script>watch()</script><head></head>', ''],
    ['a slide script after the doctype: right after the doctype', '<!DOCTYPE html><script>watch()</script><head>', '<!DOCTYPE html>'],
    ['a header is not the head', '<!DOCTYPE html><body><header><h1>x</h1></header></body>', '<!DOCTYPE html>'],
    ['a head tag inside a comment is not the head', '<!-- <head> --><p>x</p>', ''],
    ['a fragment', '<div class="slide">x</div>', ''],
    ['an html tag with a ">" in a quoted attribute: earlier, never later', '<html data-a="x>y"><head>', ''],
    ['two html tags are not a preamble', '<html><html><head>', ''],
  ];
  for (const [label, html, expected] of cases) assert.equal(before(html), expected, label);
});

test('the token marks the copy once, and only a plain token is taken', () => {
  const out = C.withBridge('<p>x</p>', TOKEN);
  assert.equal(out.split(TOKEN).length, 2);
  assert.ok(out.includes(')("' + TOKEN + '");</script>'));
  assert.equal(out.indexOf('</script>'), out.lastIndexOf('</script>'), 'the bridge holds no closing script tag of its own');
  for (const bad of [undefined, 'short', '"); alert(1); ("' + TOKEN]) {
    const copy = C.withBridge('<p>x</p>', bad);
    const token = /\)\("([0-9a-f]+)"\);<\/script>/.exec(copy);
    assert.ok(token && token[1].length === 32, String(bad));
    assert.ok(!copy.includes('alert(1)'), String(bad));
  }
  assert.notEqual(/\("([0-9a-f]+)"\)/.exec(C.withBridge(''))[1], /\("([0-9a-f]+)"\)/.exec(C.withBridge(''))[1]);
});
