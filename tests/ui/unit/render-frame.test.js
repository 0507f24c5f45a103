'use strict';
// Where the render agent goes into a slide's markup, and which addresses
// the snapshot cleaner takes for code.

const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/load.js');

const win = loadPage(['render-frame', 'text-scan', 'snapshot'], { URL });
const { RenderFrame: F, Snapshot: S } = win;
const BASE = 'ovra-app://localhost/';
const AGENT = F.agentMarkup(BASE);

test('the agent markup: the policy first, then each agent script by its address', () => {
  assert.ok(AGENT.startsWith('<meta http-equiv="Content-Security-Policy" content="default-src \'none\'; script-src \'unsafe-inline\' ovra-app://localhost;'));
  const scripts = [...AGENT.matchAll(/<script data-od-generated="export" src="([^"]*)"><\/script>/g)].map((m) => m[1]);
  assert.deepEqual(scripts, [...F.AGENT_SCRIPTS].map((n) => BASE + n + '.js'));
  assert.equal(scripts[scripts.length - 1], BASE + 'render-agent.js', 'the agent itself runs last');
  assert.ok(!F.agentMarkup('ovra-app://localhost/a"b/').includes('a"b'), 'a quote in the address never ends the attribute');
});

test('the agent\'s files given as text go in as inline scripts that a "</script" inside cannot end', () => {
  const texts = [...F.AGENT_SCRIPTS].map((name) => 'var n = "' + name + '</script><b>";');
  const markup = F.agentMarkup(BASE, texts);
  const scripts = [...markup.matchAll(/<script data-od-generated="export">([\s\S]*?)<\/script>/g)].map((m) => m[1]);
  assert.deepEqual(scripts, [...F.AGENT_SCRIPTS].map((name) => 'var n = "' + name + '<\\/script><b>";'));
  assert.ok(!markup.includes(' src='));
});

test('the agent goes in before any of the slide\'s own scripts', () => {
  const cases = [
    ['a head tag in capitals with an attribute', '<!DOCTYPE html><HTML><HEAD lang="en"><script>1</script></HEAD><body>x</body></HTML>',
      '<!DOCTYPE html><HTML><HEAD lang="en">' + AGENT + '<script>1</script></HEAD><body>x</body></HTML>'],
    ['a header element is not a head', '<html><body><header>h</header></body></html>',
      '<html><head>' + AGENT + '</head><body><header>h</header></body></html>'],
    ['an html tag and no head', '<html lang="el"><body>x</body></html>',
      '<html lang="el"><head>' + AGENT + '</head><body>x</body></html>'],
    ['a doctype, then text', '  <!doctype html>text<script>2</script>',
      '  <!doctype html><html><head>' + AGENT + '</head><body>text<script>2</script></body></html>'],
    ['a bare fragment', '<p>x</p>', '<html><head>' + AGENT + '</head><body><p>x</p></body></html>'],
  ];
  for (const [name, markup, expected] of cases) assert.equal(F.withAgent(markup, BASE), expected, name);
});

test('the frame\'s policy lets nothing out: no connection, picture, style, font or media from outside, pictures only from the deck', () => {
  const policy = F.framePolicy('ovra-app://localhost');
  assert.equal(policy, "default-src 'none'; script-src 'unsafe-inline' ovra-app://localhost; " +
    "style-src 'unsafe-inline' ovra-app://localhost; img-src data: blob: ovra-app://localhost/.deck/; font-src data: blob:; " +
    'media-src data: blob:');
  assert.ok(!/connect-src|\*|https?:/.test(policy));
});

test('addresses that run code or bring in markup are unsafe, written any way a parser reads them', () => {
  const cases = [
    ['javascript:alert(1)', true],
    ['Java\tScr\uFEFFipt:alert(1)', true],
    [' \u00a0JAVASCRIPT\n:void(0)', true],
    ['j\u2028avascript:x', true],
    ['VBScript:msgbox', true],
    ['livescript:x', true],
    ['mocha:x', true],
    ['data:text/html,<script>alert(1)</script>', true],
    ['DATA:Text/HTML;base64,PHNjcmlwdD4=', true],
    ['data:application/xhtml+xml,<x/>', true],
    ['data:text/xml,<x/>', true],
    ['data:application/xml,<x/>', true],
    ['data:image/svg+xml;script=1,<svg/>', true],
    ['data:image/svg+xml;charset=utf-8,<svg><script/></svg>', false],
    ['data:image/svg+xml,<svg/>', false],
    ['data:image/png;base64,iVBORw0KGgo=', false],
    ['https://example.org/x.png', false],
    ['images/a.png', false],
    ['', false],
    // Parameters of any length, read to the first comma, skipped characters and all.
    ['data:image/svg+xml;' + 'a=b;'.repeat(50) + 'SCR\tIPT=1,<svg/>', true],
    ['data:image/svg+xml;' + 'a=b;'.repeat(50) + ',script', false],
    ['data:image/svg+xml;' + 'a=b;'.repeat(50), false],
    ['data:image/svg+xml;scr\u00a0ipt', true],
    ['d\u3000ata:te\nxt/h\ttml,x', true],
    ['\ufeff'.repeat(40) + 'javascript:x', true],
  ];
  for (const [value, unsafe] of cases) assert.equal(S.unsafeUrl(value), unsafe, JSON.stringify(value).slice(0, 80));
});
