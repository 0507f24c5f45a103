'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { pathToFileURL } = require('node:url');

const script = pathToFileURL(path.resolve(__dirname, '../../../scripts/vendor.mjs')).href;

test('icon SVG becomes the parts the icon library draws', async () => {
  const { iconParts } = await import(script);
  const svg = (body, box = '0 0 16 16') => '<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" ' +
    'fill="currentColor" class="bi" viewBox="' + box + '">\n  ' + body + '\n</svg>';
  const cases = [
    ['a path', svg('<path d="M1 1h2v2z"/>'), [{ d: 'M1 1h2v2z' }]],
    ['an even-odd path', svg('<path fill-rule="evenodd" d="M0 0h4v4z"/>'), [{ d: 'M0 0h4v4z', r: 'evenodd' }]],
    ['a non-zero path', svg('<path fill-rule="nonzero" d="M0 0z"/>'), [{ d: 'M0 0z' }]],
    ['a circle', svg('<circle cx="8" cy="8" r="1.5"/>'), [{ c: [8, 8, 1.5] }]],
    ['a box', svg('<rect width="4" height="2" x="1" y="3"/>'), [{ d: 'M1 3H5V5H1Z' }]],
    ['a rounded box', svg('<rect width="4" height="12" x="6" y="1" rx="1"/>'),
      [{ d: 'M7 1H9A1 1 0 0 1 10 2V12A1 1 0 0 1 9 13H7A1 1 0 0 1 6 12V2A1 1 0 0 1 7 1Z' }]],
    ['a flipped rounded box', svg('<rect width="4" height="12" rx="1" transform="matrix(1 0 0 -1 6 15)"/>'),
      [{ d: 'M7 3H9A1 1 0 0 1 10 4V14A1 1 0 0 1 9 15H7A1 1 0 0 1 6 14V4A1 1 0 0 1 7 3Z' }]],
    ['parts in order', svg('<circle cx="1" cy="2" r="3"/><path d="M0 0z"/>'), [{ c: [1, 2, 3] }, { d: 'M0 0z' }]],
    ['the material grid', '<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 -960 960 960">' +
      '<path d="M160-120v-480l320-240z"/></svg>', [{ d: 'M160-120v-480l320-240z' }], '0 -960 960 960'],
  ];
  for (const [label, text, parts, box] of cases) {
    assert.deepEqual(iconParts(text, box || '0 0 16 16'), parts, label);
  }
  const refused = [
    ['another grid', svg('<path d="M0 0z"/>', '0 0 24 24'), /drawn on 0 0 24 24/],
    ['an element it cannot draw', svg('<ellipse cx="1" cy="1" rx="1" ry="2"/>'), /cannot draw: ellipse/],
    ['a turned path', svg('<path transform="rotate(45)" d="M0 0z"/>'), /transform on path/],
    ['a turned box', svg('<rect width="1" height="1" transform="rotate(45)"/>'), /unsupported transform/],
    ['nothing to draw', svg(''), /nothing to draw/],
  ];
  for (const [label, text, message] of refused) {
    assert.throws(() => iconParts(text, '0 0 16 16'), message, label);
  }
});

test('style sheets lose only what carries no meaning', async () => {
  const { minifyCss } = await import(script);
  const cases = [
    ['.a {\n  color: red;\n}\n', '.a{color: red}\n'],
    ['/* note */ .a  .b { x: 1 ; y: 2; }\n.c:after { content: \'\'; }', '.a .b{x: 1;y: 2}.c:after{content: \'\'}\n'],
    ['@media (max-width: 10px) {\n  .a { b: c }\n}', '@media (max-width: 10px){.a{b: c}}\n'],
  ];
  for (const [css, out] of cases) assert.equal(minifyCss(css), out, css);
  assert.throws(() => minifyCss('.a:after { content: "{"; }'), /would not survive/);
});

test('the icon data holds both sets in full', async () => {
  const { buildIconData } = await import(script);
  const data = buildIconData();
  assert.deepEqual(Object.keys(data), ['bootstrap', 'material']);
  assert.equal(data.bootstrap.viewBox, '0 0 16 16');
  assert.equal(data.material.viewBox, '0 -960 960 960');
  assert.equal(Object.keys(data.bootstrap.icons).length, 2078);
  assert.ok(!Object.keys(data.material.icons).some((n) => n.endsWith('-fill')));
  assert.ok(Object.keys(data.material.icons).length > 3800);
  for (const set of Object.values(data)) {
    for (const parts of Object.values(set.icons)) {
      for (const part of parts) {
        assert.ok(typeof part.d === 'string' ? part.d.length > 0 && (part.r === undefined || part.r === 'evenodd')
          : Array.isArray(part.c) && part.c.length === 3, JSON.stringify(part));
      }
    }
  }
  assert.deepEqual(data.bootstrap.icons['circle-fill'], [{ c: [8, 8, 8] }]);
});
