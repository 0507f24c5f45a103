'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const vm = require('node:vm');
const { loadPage, plain } = require('../lib/load.js');

const page = loadPage(['text-scan', 'slide-doc', 'templates', 'slide-layout']);
const L = page.SlideLayout;

test('splitRules: top-level rules as written', () => {
  const cases = [
    ['rules and an import', '@import x;\n.a { b: c }\n\n.d{e:f}', ['@import x;', '.a { b: c }', '.d{e:f}']],
    ['comments dropped', '/* one */ .a {} /* two */ .b {}', ['.a {}', '.b {}']],
    ['an unclosed comment keeps the rest', '.a {} /* open .b {}', ['.a {}', '/* open .b {}']],
    ['braces inside quoted strings', '.a::after { content: "}" } .b { content: \'{\' }',
      ['.a::after { content: "}" }', '.b { content: \'{\' }']],
    ['a nested block is one rule', '@media print { .a { x: y } .b {} } .c {}', ['@media print { .a { x: y } .b {} }', '.c {}']],
    ['unclosed text at the end', '.a {} .b { x: y', ['.a {}', '.b { x: y']],
    ['a stray closing brace', '} .a {}', ['}', '.a {}']],
    ['empty', '   ', []],
    ['not text', 42, []],
  ];
  for (const [label, css, expected] of cases) assert.deepEqual(plain(L.splitRules(css)), expected, label);
});

test('mergeCss keeps only the rules no built-in template ships', () => {
  const known = L.knownRules(['.slide { padding: 1vmin; }\n.x {a:b}', '@import y;']);
  const cases = [
    ['only known rules', '.slide {\n  padding: 1vmin;\n}\n  .x {a:b}', '  .layout {}  ', '.layout {}'],
    ['an own rule follows the note', '.x {a:b} .mine { color: var(--od-accent) }', '.layout {}',
      '.layout {}\n\n/* Rules this slide had of its own */\n.mine { color: var(--od-accent) }'],
    ['a space before the brace missing: not known', '.slide{ padding: 1vmin; } @import y;', '',
      '\n\n/* Rules this slide had of its own */\n.slide{ padding: 1vmin; }'],
    ['own rules keep their order and text', '.b  {x:y}\n.a {}', 'L', 'L\n\n/* Rules this slide had of its own */\n.b  {x:y}\n.a {}'],
    ['nothing of its own and no layout text', '', undefined, ''],
  ];
  for (const [label, slideCss, layoutCss, expected] of cases) assert.equal(L.mergeCss(slideCss, layoutCss, known), expected, label);
  assert.equal(L.mergeCss('.x {a:b} .y {}', 'L', ['.x {a:b}']), 'L\n\n/* Rules this slide had of its own */\n.y {}', 'a list of known rules');

  // Every built-in template's own style text is known, so switching
  // between two built-in layouts carries no rules across.
  const templates = vm.runInContext('SLIDE_TEMPLATES', page);
  const cssOf = (t) => page.SlideDoc.parseSlideDocument(t.html).css;
  const builtIn = L.knownRules(templates.map(cssOf));
  assert.equal(L.mergeCss(cssOf(templates[7]), cssOf(templates[9]), builtIn), cssOf(templates[9]));
});

test('matchRoles pairs placeholders by role, then by a role that can stand in', () => {
  const cases = [
    ['title, body, body into title, subtitle', ['title', 'body', 'body'], ['title', 'subtitle'],
      { pairs: [[0, 0], [1, 1]], extras: [2] }],
    ['subtitle into body, body', ['subtitle'], ['body', 'body'], { pairs: [[0, 0]], extras: [] }],
    ['the k-th of a role takes the k-th', ['image', 'title', 'image'], ['image', 'image', 'title'],
      { pairs: [[0, 0], [1, 2], [2, 1]], extras: [] }],
    ['exact matches first, stand-ins after', ['subtitle', 'body'], ['body'], { pairs: [[1, 0]], extras: [0] }],
    ['nothing in common', ['chart'], ['title'], { pairs: [], extras: [0] }],
    ['a role named like a property of every object', ['constructor'], ['constructor', 'body'], { pairs: [[0, 0]], extras: [] }],
    ['toString has no stand-in', ['toString'], ['body'], { pairs: [], extras: [0] }],
    ['empty', [], ['title'], { pairs: [], extras: [] }],
  ];
  for (const [label, olds, news, expected] of cases) assert.deepEqual(plain(L.matchRoles(olds, news)), expected, label);
});
