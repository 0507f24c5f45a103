'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');
const { FIRST_SCRIPT_CASES } = require('../../shared/first-script-cases.js');

const { DeckTextScan: T } = loadPage(['text-scan']);

// Texts that trip the scans: unterminated starts, quotes and marks at the
// edges, several matches, matches next to each other.
const SAMPLES = [
  '',
  '<head>',
  '<HEAD lang="en"><title>x</title></head>',
  '<head data-x="a>b" id=1>',
  '<head',
  'x <header> <head>',
  '<head><head',
  'a <img contenteditable="true" src="x"> b',
  '<p contenteditable="false"contenteditable="x">',
  '<p\ncontenteditable="a" \t CONTENTEDITABLE="b">',
  '<p contenteditable="no closing quote>',
  'contenteditable="at the start"',
  '/* a */ b /* c */',
  '/*/ x */',
  'keep /* open',
  '/**/',
  'a(b(c)d)e',
  '((()))',
  'f(',
  'translate(1px) rotate(2deg)',
  'matrix3d(1)',
  'rotate(3',
  'a(b(c)',
  '(x) y(z) 9(1) _q(2)',
];

test('startTag gives what its pattern gives where no quote stands in the tag, and withoutTags always', () => {
  const pattern = /<head\b/i;
  for (const text of SAMPLES) {
    const m = /<head\b[^>]*>/i.exec(text);
    if (!m || !/["']/.test(m[0])) {
      assert.deepEqual(plain(T.startTag(text, pattern)), m ? [m.index, m.index + m[0].length] : null, text);
    }
    assert.equal(T.withoutTags(text, pattern), text.replace(/<head\b[^>]*>/gi, ''), text);
  }
  assert.equal(T.withoutTags('<HEAD a><head b', '<head\\b'), '<head b');
});

test('startTag ends a tag where a browser does: not at a ">" inside a quoted value', () => {
  const head = /<head(?=[\s/>])/i;
  const rows = [
    ['<head data-x="a>b">', [0, 19]],
    ['<head data-x="a>">X', [0, 18]],
    ["<head a='x>y'>", [0, 14]],
    ['<head a = "x>y" b>', [0, 18]],
    ['<head data-x="a>b" id=1>', [0, 24]],
    // A quote opens a value only after "=": elsewhere it is part of a name
    // or an unquoted value, and the first ">" ends the tag.
    ['<head a"b>c">', [0, 10]],
    ['<head ="a>" b>', [0, 10]],
    ['<head a=b"c>d">', [0, 12]],
    ['<head a="1"b=\'>\'>', [0, 17]],
    ['<head/>', [0, 7]],
    ['<head a=>', [0, 9]],
    ['<head data-x="never closed>', null],
    ['<HEAD\n\tlang="en"\f>', [0, 18]],
  ];
  for (const [text, expected] of rows) assert.deepEqual(plain(T.startTag(text, head)), expected, text);
});

test('withoutAttribute gives what the pattern of each option set gives', () => {
  const literal = 'contenteditable="';
  const options = [
    [{ all: true, optionalSpace: true, ignoreCase: true }, /\s*contenteditable="[^"]*"/gi],
    [{ all: true }, /\s+contenteditable="[^"]*"/g],
    [{}, /\s+contenteditable="[^"]*"/],
    [{ optionalSpace: true }, /\s*contenteditable="[^"]*"/],
    [{ all: true, ignoreCase: true }, /\s+contenteditable="[^"]*"/gi],
  ];
  for (const [opts, re] of options) {
    for (const text of SAMPLES) {
      assert.equal(T.withoutAttribute(text, literal, opts), text.replace(re, ''), JSON.stringify([opts, text]));
    }
  }
  const cases = [
    ['a <b contenteditable="true">', { all: true, optionalSpace: true, ignoreCase: true }, 'a <b>'],
    ['<b contenteditable="open', { all: true, optionalSpace: true, ignoreCase: true }, '<b contenteditable="open'],
    ['<a x="1"data-od-action="slide:k" data-od-action="slide:k">', {}, '<a x="1"data-od-action="slide:k">'],
  ];
  for (const [text, opts, expected] of cases) {
    const lit = text.includes('data-od') ? 'data-od-action="slide:' : literal;
    assert.equal(T.withoutAttribute(text, lit, opts), expected, text);
  }
});

test('withoutComments, emptyParens and calls give what their patterns give', () => {
  for (const text of SAMPLES) {
    assert.equal(T.withoutComments(text), text.replace(/\/\*[\s\S]*?\*\//g, ''), text);
    assert.equal(T.emptyParens(text), text.replace(/\([^)]*\)/g, '()'), text);
    const expected = [...text.matchAll(/[A-Za-z]+\([^)]*\)/g)].map((m) => {
      const open = m[0].indexOf('(');
      return { index: m.index, end: m.index + m[0].length, name: m[0].slice(0, open), args: m[0].slice(open + 1, -1) };
    });
    assert.deepEqual(plain(T.calls(text)), expected, text);
  }
});

test('the scans\' own cases', () => {
  assert.deepEqual(plain(T.calls('translate(1px) rotate(2deg)')).map((c) => [c.name, c.args]),
    [['translate', '1px'], ['rotate', '2deg']]);
  assert.deepEqual(plain(T.calls('matrix3d(1)')), [{ index: 7, end: 11, name: 'd', args: '1' }]);
  assert.deepEqual(plain(T.calls('rotate(3')), []);
  assert.equal(T.emptyParens('a(b(c)d)e'), 'a()d)e');
  assert.equal(T.withoutComments('a /* x */ b /* open'), 'a  b /* open');
});

test('unterminated starts in a long text give the patterns\' answers', () => {
  const cases = [
    ['<head', (t) => T.withoutTags(t, /<head\b/i), (t) => t.replace(/<head\b[^>]*>/gi, '')],
    ['(', (t) => T.emptyParens(t), (t) => t.replace(/\([^)]*\)/g, '()')],
    ['a(', (t) => plain(T.calls(t)).length, (t) => [...t.matchAll(/[A-Za-z]+\([^)]*\)/g)].length],
    ['/* ', (t) => T.withoutComments(t), (t) => t.replace(/\/\*[\s\S]*?\*\//g, '')],
    [' x="', (t) => T.withoutAttribute(t, 'x="', { all: true }), (t) => t.replace(/\s+x="[^"]*"/g, '')],
  ];
  for (const [unit, scan, expected] of cases) {
    const text = unit.repeat(Math.ceil(20000 / unit.length)) + '>)"';
    // Compared whole, not printed: a failure here would print 20,000 characters.
    assert.ok(JSON.stringify(scan(text)) === JSON.stringify(expected(text)), unit);
  }
});

// Where a script of ours goes at the top of a slide: the canvas's bridge
// and the show's press watch go there.
test('firstScriptAt puts a script ahead of anything of the slide that can run', () => {
  for (const [label, html, expected] of FIRST_SCRIPT_CASES) {
    assert.equal(String(html).slice(0, T.firstScriptAt(html)), expected, label);
  }
});
