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

const LUCIDE_ROOT = '<svg\n  class="lucide lucide-x"\n  xmlns="http://www.w3.org/2000/svg"\n  width="24"\n  height="24"\n' +
  '  viewBox="0 0 24 24"\n  fill="none"\n  stroke="currentColor"\n  stroke-width="2"\n  stroke-linecap="round"\n' +
  '  stroke-linejoin="round"\n>\n';

test('a line drawing passes with the common root around plain shapes, and is refused otherwise', async () => {
  const { lineShapes } = await import(script);
  const file = (body, root = LUCIDE_ROOT) => '<!-- @license lucide-static v1.87.0 - ISC -->\n' + root + body + '\n</svg>\n';
  const passes = [
    ['shapes of each kind, in order', file('  <path d="M4 4h16" />\n  <circle cx="6" cy="6" r="3" />\n  <rect x="1" y="2" width="3" height="4" rx="1" />\n' +
      '  <line x1="1" x2="2" y1="3" y2="4" />\n  <ellipse cx="12" cy="12" rx="10" ry="6" />\n  <polyline points="1 2 3 4" />'),
    '<path d="M4 4h16"/><circle cx="6" cy="6" r="3"/><rect x="1" y="2" width="3" height="4" rx="1"/>' +
      '<line x1="1" x2="2" y1="3" y2="4"/><ellipse cx="12" cy="12" rx="10" ry="6"/><polyline points="1 2 3 4"/>'],
    ['a dot filled with the ink', file('  <circle cx="12" cy="4" r="1" fill="currentColor" />'), '<circle cx="12" cy="4" r="1" fill="currentColor"/>'],
  ];
  for (const [label, svg, shapes] of passes) assert.equal(lineShapes(svg), shapes, label);
  const refused = [
    ['another stroke width', file('  <path d="M0 0h1" />', LUCIDE_ROOT.replace('stroke-width="2"', 'stroke-width="1.5"')), /stroke-width "1.5"/],
    ['a filled root', file('  <path d="M0 0h1" />', LUCIDE_ROOT.replace('fill="none"', 'fill="currentColor"')), /fill "currentColor"/],
    ['another grid', file('  <path d="M0 0h1" />', LUCIDE_ROOT.replace('0 0 24 24', '0 0 16 16')), /viewBox "0 0 16 16"/],
    ['something more on the root', file('  <path d="M0 0h1" />', LUCIDE_ROOT.replace('>\n', ' opacity="0.5"\n>\n')), /opacity besides/],
    ['words', file('  <text x="2" y="20">fx</text>'), /draws a <text>/],
    ['a group', file('  <g><path d="M0 0h1" /></g>'), /draws a <g>/],
    ['a filled outline', file('  <path d="M0 0h1z" fill="currentColor" />'), /<path> carries fill/],
    ['a stroke of its own', file('  <path d="M0 0h1" stroke-width="3" />'), /carries stroke-width="3"/],
    ['nothing', file(''), /nothing to draw/],
  ];
  for (const [label, svg, message] of refused) assert.throws(() => lineShapes(svg), message, label);
});

test('the table\'s sets are built from the package and hand drawings, naming the icon that cannot be', async () => {
  const { lineSets } = await import(script);
  const SAME = Symbol('same');
  const sets = lineSets({ SHELL: { cut: 'scissors', fx: { hand: 'fx' } }, PROGRAM: { cut: SAME, fit: 'shrink' }, SAME });
  assert.deepEqual(Object.keys(sets.shell), ['cut', 'fx']);
  assert.equal(sets.program.cut, sets.shell.cut);
  assert.match(sets.program.fit, /^<path /);
  const wrong = [
    [{ SHELL: { cut: 'no-such-drawing' }, PROGRAM: {}, SAME }, /shell icon cut: lucide-static has no icons\/no-such-drawing\.svg$/],
    [{ SHELL: {}, PROGRAM: { cut: SAME }, SAME }, /program icon cut: is drawn as the shell set draws it, but/],
    [{ SHELL: { x: { hand: 'nope' } }, PROGRAM: {}, SAME }, /shell icon x: no hand drawing named nope$/],
  ];
  for (const [table, message] of wrong) assert.throws(() => lineSets(table), message);
});

test('the drawings in the page files are the table\'s; a hand edit stops the check naming the icon', async () => {
  const { checkLines, writeLines } = await import(script);
  const fs = require('node:fs');
  const os = require('node:os');
  const ui = path.resolve(__dirname, '../../../ui');
  assert.deepEqual(Object.keys(checkLines()).sort(), ['program', 'shell']);

  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'ovra-lines-'));
  try {
    for (const rel of ['shell/icons.js', 'icons.js', 'shell/theme.css', 'index/5-file-page.html']) {
      fs.mkdirSync(path.dirname(path.join(root, 'ui', rel)), { recursive: true });
      fs.copyFileSync(path.join(ui, rel), path.join(root, 'ui', rel));
    }
    const edit = (rel, from, to) => {
      const file = path.join(root, 'ui', rel);
      const text = fs.readFileSync(file, 'utf8');
      assert.ok(text.includes(from), rel + ' holds ' + from);
      fs.writeFileSync(file, text.replace(from, to));
    };
    edit('icons.js', "  fontGrow: '", "  fontGrow: '<circle cx=\"1\" cy=\"1\" r=\"1\"/>");
    edit('shell/icons.js', /\n {4}check: '[^']*',/.exec(fs.readFileSync(path.join(ui, 'shell/icons.js'), 'utf8'))[0], '');
    edit('index/5-file-page.html', 'data-glyph="save" viewBox="0 0 24 24" aria-hidden="true"><', 'data-glyph="save" viewBox="0 0 24 24" aria-hidden="true"><path d="M0 0"/><');
    assert.throws(() => checkLines(root), (err) => /ui\/shell\/icons\.js: check;/.test(err.message) &&
      /ui\/icons\.js: fontGrow;/.test(err.message) && /ui\/index\/5-file-page\.html: save$/.test(err.message) &&
      /run node scripts\/vendor\.mjs --icons/.test(err.message));
    assert.deepEqual(writeLines(root), ['ui/shell/icons.js', 'ui/icons.js', 'ui/index/5-file-page.html']);
    checkLines(root);
    for (const rel of ['shell/icons.js', 'icons.js', 'index/5-file-page.html']) {
      assert.equal(fs.readFileSync(path.join(root, 'ui', rel), 'utf8'), fs.readFileSync(path.join(ui, rel), 'utf8'), rel);
    }
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});
