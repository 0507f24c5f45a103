'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const vm = require('node:vm');
const { loadPage } = require('../lib/load.js');

// The templates are top-level constants of their script, shared with the
// scripts after it the way a page shares them, not window properties.
const page = loadPage(['slide-doc', 'templates']);
const shared = (name) => vm.runInContext(name, page);
const SLIDE_TEMPLATES = shared('SLIDE_TEMPLATES');
const TEMPLATE_CATEGORIES = shared('TEMPLATE_CATEGORIES');
const buildSlide = shared('buildSlide');
const resolveTemplate = shared('resolveTemplate');
const D = page.SlideDoc;

// CSS's named colours: none may stand in a template.
const NAMED_COLOURS = ('aliceblue antiquewhite aqua aquamarine azure beige bisque black blanchedalmond blue ' +
  'blueviolet brown burlywood cadetblue chartreuse chocolate coral cornflowerblue cornsilk crimson cyan darkblue ' +
  'darkcyan darkgoldenrod darkgray darkgreen darkgrey darkkhaki darkmagenta darkolivegreen darkorange darkorchid ' +
  'darkred darksalmon darkseagreen darkslateblue darkslategray darkslategrey darkturquoise darkviolet deeppink ' +
  'deepskyblue dimgray dimgrey dodgerblue firebrick floralwhite forestgreen fuchsia gainsboro ghostwhite gold ' +
  'goldenrod gray green greenyellow grey honeydew hotpink indianred indigo ivory khaki lavender lavenderblush ' +
  'lawngreen lemonchiffon lightblue lightcoral lightcyan lightgoldenrodyellow lightgray lightgreen lightgrey ' +
  'lightpink lightsalmon lightseagreen lightskyblue lightslategray lightslategrey lightsteelblue lightyellow lime ' +
  'limegreen linen magenta maroon mediumaquamarine mediumblue mediumorchid mediumpurple mediumseagreen ' +
  'mediumslateblue mediumspringgreen mediumturquoise mediumvioletred midnightblue mintcream mistyrose moccasin ' +
  'navajowhite navy oldlace olive olivedrab orange orangered orchid palegoldenrod palegreen paleturquoise ' +
  'palevioletred papayawhip peachpuff peru pink plum powderblue purple rebeccapurple red rosybrown royalblue ' +
  'saddlebrown salmon sandybrown seagreen seashell sienna silver skyblue slateblue slategray slategrey snow ' +
  'springgreen steelblue tan teal thistle tomato turquoise violet wheat white whitesmoke yellow yellowgreen ' +
  'currentcolor canvas canvastext').split(' ');

// Every CSS value a template holds: its style element and style attributes.
function cssValues(html) {
  const parts = D.parseSlideDocument(html);
  const attrs = [...parts.body.matchAll(/\sstyle="([^"]*)"/g)].map((m) => m[1]);
  return [parts.css, ...attrs].join('\n').replace(/\/\*[\s\S]*?\*\//g, '')
    .split(/[;{}]/).filter((d) => d.includes(':') && !/^\s*[^:]*::/.test(d))
    .map((d) => d.slice(d.indexOf(':') + 1).trim());
}

function colourLiterals(value) {
  const found = [];
  if (/#[0-9a-f]{3,8}\b/i.test(value)) found.push('hex');
  if (/\b(rgba?|hsla?|hwb|lab|lch|oklab|oklch|color)\(/i.test(value)) found.push('function');
  for (const word of value.toLowerCase().match(/[a-z][a-z0-9-]*/g) || []) {
    if (NAMED_COLOURS.includes(word) || word === 'transparent') found.push(word);
  }
  return found;
}

test('templates are whole slides on theme tokens only', () => {
  assert.equal(SLIDE_TEMPLATES.length, 37);
  assert.equal(SLIDE_TEMPLATES[0].name, 'Blank');
  assert.equal(SLIDE_TEMPLATES[6].name, 'Title and body');
  let transparent = 0;
  for (const t of SLIDE_TEMPLATES) {
    assert.ok(TEMPLATE_CATEGORIES.includes(t.category), t.name);
    assert.ok(!t.html.includes('{{'), t.name + ' holds a placeholder');
    assert.ok(t.html.includes('<title>' + t.name + '</title>'), t.name);
    for (const value of cssValues(t.html)) {
      const literals = colourLiterals(value);
      transparent += literals.filter((l) => l === 'transparent').length;
      assert.deepEqual(literals.filter((l) => l !== 'transparent'), [], t.name + ': ' + value);
    }
    const parts = D.parseSlideDocument(t.html);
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
