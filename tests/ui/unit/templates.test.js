'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const vm = require('node:vm');
const { loadPage } = require('../lib/load.js');
const { cssValues, styleAttributes, colourLiterals } = require('../lib/colours.js');

// The templates are top-level constants of their script, shared with the
// scripts after it the way a page shares them, not window properties.
const page = loadPage(['slide-doc', 'templates']);
const shared = (name) => vm.runInContext(name, page);
const SLIDE_TEMPLATES = shared('SLIDE_TEMPLATES');
const TEMPLATE_CATEGORIES = shared('TEMPLATE_CATEGORIES');
const buildSlide = shared('buildSlide');
const resolveTemplate = shared('resolveTemplate');
const D = page.SlideDoc;

test('templates are whole slides on theme tokens only', () => {
  assert.equal(SLIDE_TEMPLATES.length, 37);
  assert.equal(SLIDE_TEMPLATES[0].name, 'Blank');
  assert.equal(SLIDE_TEMPLATES[6].name, 'Title and body');
  let transparent = 0;
  for (const t of SLIDE_TEMPLATES) {
    assert.ok(TEMPLATE_CATEGORIES.includes(t.category), t.name);
    assert.ok(!t.html.includes('{{'), t.name + ' holds a placeholder');
    assert.ok(t.html.includes('<title>' + t.name + '</title>'), t.name);
    const parts = D.parseSlideDocument(t.html);
    for (const value of [parts.css, ...styleAttributes(parts.body)].flatMap(cssValues)) {
      const literals = colourLiterals(value);
      transparent += literals.filter((l) => l === 'transparent').length;
      assert.deepEqual(literals.filter((l) => l !== 'transparent'), [], t.name + ': ' + value);
    }
    assert.ok(D.findElementRange(parts.body, [0]), t.name + ' has a wrapper');
    assert.equal(D.findElementRange(parts.body, [1]), null, t.name + ' has one wrapper');
    assert.ok(/^<div class="slide[ "]/.test(parts.body), t.name);
  }
  // The ghost pill's clear background, in the base rules only.
  assert.equal(transparent, SLIDE_TEMPLATES.length);
  assert.equal(new Set(SLIDE_TEMPLATES.map((t) => t.name)).size, 37);
});

test('the roles the templates use are the slide vocabulary\'s', () => {
  const vocabulary = ['title', 'subtitle', 'eyebrow', 'body', 'bullets', 'label', 'quote', 'attribution', 'metric',
    'image', 'table', 'chart', 'video', 'button'];
  const used = new Set();
  for (const t of SLIDE_TEMPLATES) for (const m of t.html.matchAll(/data-od-role="([^"]*)"/g)) used.add(m[1]);
  assert.deepEqual([...used].sort(), [...vocabulary].sort());
});

test('buildSlide writes the document line by line', () => {
  const html = buildSlide('T & <b>', '<div class="slide"></div>', '\n.x { a: b; }');
  const lines = html.split('\n');
  assert.deepEqual(lines.slice(0, 6), ['<!DOCTYPE html>', '<html lang="en">', '<head>', '<meta charset="UTF-8">',
    '<meta name="viewport" content="width=device-width, initial-scale=1.0">', '<title>T & <b></title>']);
  assert.ok(lines[6].startsWith('<style>'));
  assert.deepEqual(lines.slice(-7), ['.x { a: b; }', '</style>', '</head>', '<body>', '<div class="slide"></div>',
    '</body>', '</html>']);
  assert.ok(buildSlide('T', 'b').includes('img { max-width: 100%; display: block; }\n</style>'));
});

test('resolveTemplate fills the old colour placeholders', () => {
  const cases = [
    ['null', null, {}, null],
    ['empty', '', {}, ''],
    ['nothing to fill', 'a { color: red }', { accent: '#123456' }, 'a { color: red }'],
    ['no theme colour', '{{accent}}', {}, 'var(--od-accent)'],
    ['no theme at all', '{{accent}} {{background}}', undefined, 'var(--od-accent) var(--od-background)'],
    ['the theme colour, everywhere', '{{accent}}/{{accent}}', { accent: '#123456' }, '#123456/#123456'],
    ['other placeholders stay', '{{title}} {{secondary}}', { secondary: 'rgb(1, 2, 3)' }, '{{title}} rgb(1, 2, 3)'],
    ['a colour that would leave its value', '{{foreground}}', { foreground: 'red}</style><script>x()</script>' },
      'var(--od-foreground)'],
    ['a blank colour', '{{foreground}}', { foreground: '  ' }, 'var(--od-foreground)'],
  ];
  for (const [label, html, theme, expected] of cases) assert.equal(resolveTemplate(html, theme), expected, label);
  for (const t of SLIDE_TEMPLATES) assert.equal(resolveTemplate(t.html, { accent: '#000000' }), t.html);
});

test('the tables cannot be changed by a caller', () => {
  assert.throws(() => { SLIDE_TEMPLATES[0].html = 'x'; }, /read only|not extensible/);
  assert.throws(() => { TEMPLATE_CATEGORIES.push('Other'); }, /read only|not extensible/);
  assert.equal(page.SLIDE_TEMPLATES, undefined);
});
