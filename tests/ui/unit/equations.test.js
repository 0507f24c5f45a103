'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');

const { Equations: E } = loadPage(['equations']);
const inner = (tex) => {
  const m = /^<math xmlns="http:\/\/www\.w3\.org\/1998\/Math\/MathML" display="block">([\s\S]*)<\/math>$/.exec(E.toMathML(tex));
  return m ? m[1] : 'not a math element: ' + E.toMathML(tex);
};

test('the source drawn as MathML', () => {
  const cases = [
    ['a power', 'x^{2}', '<msup><mi>x</mi><mrow><mn>2</mn></mrow></msup>'],
    ['the Sum preset', '\\sum_{i=1}^{n} x_{i}',
      '<msubsup><mo movablelimits="false">\u2211</mo><mrow><mi>i</mi><mo>=</mo><mn>1</mn></mrow><mrow><mi>n</mi></mrow></msubsup>' +
      '<msub><mi>x</mi><mrow><mi>i</mi></mrow></msub>'],
    ['a later script of the same kind replaces the earlier', 'x^a^b', '<msup><mi>x</mi><mi>b</mi></msup>'],
    ['a fraction with one group', '\\frac{a}', '<mfrac><mrow><mi>a</mi></mrow><mi></mi></mfrac>'],
    ['a fraction alone', '\\frac', '<mfrac><mi></mi><mi></mi></mfrac>'],
    ['a root', '\\sqrt{x}', '<msqrt><mrow><mi>x</mi></mrow></msqrt>'],
    ['a function name upright, a variable not', 'sin x', '<mi mathvariant="normal">sin</mi><mi>x</mi>'],
    ['two letters are one name', 'xy', '<mi mathvariant="normal">xy</mi>'],
    ['a number with a point', '3.14', '<mn>3.14</mn>'],
    ['a number then a point', '3.', '<mn>3</mn><mo>.</mo>'],
    ['markup characters escaped', 'a<b&c>d', '<mi>a</mi><mo>&lt;</mo><mi>b</mi><mo>&amp;</mo><mi>c</mi><mo>&gt;</mo><mi>d</mi>'],
    ['a stray closing brace is ignored', 'a}b', '<mi>a</mi><mi>b</mi>'],
    ['a caret with nothing before it', '^2', '<mn>2</mn>'],
    ['a script with nothing after it', 'x_', '<msub><mi>x</mi><mi></mi></msub>'],
    ['an unclosed group at the end', '{a', '<mrow><mi>a</mi></mrow>'],
    ['an escaped brace is a brace', '\\{a\\}', '<mrow><mi>a</mi></mrow>'],
    ['Greek, case-sensitive', '\\delta\\Delta', '<mi>\u03b4</mi><mi>\u0394</mi>'],
    ['operators', 'a \\leq b \\times c', '<mi>a</mi><mo>\u2264</mo><mi>b</mi><mo>\u00d7</mo><mi>c</mi>'],
    ['an unknown command is named', '\\foo', '<mi>foo</mi>'],
    ['text keeps its letters, not its spaces, and shows "<"', '\\text{a b<1}', '<mtext>ab&lt;1</mtext>'],
    ['text of an ampersand is escaped once', '\\text{&}', '<mtext>&amp;</mtext>'],
    ['a bar over its atom', '\\bar{x}', '<mover accent="true"><mrow><mi>x</mi></mrow><mo>\u00af</mo></mover>'],
    ['letters of any script', '\u03b1\u03b2', '<mi mathvariant="normal">\u03b1\u03b2</mi>'],
    ['empty', '', '<mi></mi>'],
    ['not text', undefined, '<mi></mi>'],
  ];
  for (const [label, tex, expected] of cases) assert.equal(inner(tex), expected, label);
  assert.ok(E.toMathML('x', { display: false }).startsWith('<math xmlns="http://www.w3.org/1998/Math/MathML" display="inline">'));
});

test('a source of markup gives only escaped text', () => {
  const hostile = '<script>alert(1)</script><img src=x onerror="alert(2)">\\text{<b>&quot;</b>}';
  const out = E.markup(hostile);
  const drawn = out.slice(out.indexOf('<math'));
  const tags = [...drawn.matchAll(/<([a-z]+)/g)].map((m) => m[1]);
  assert.deepEqual([...new Set(tags)].sort(), ['math', 'mi', 'mn', 'mo', 'mtext']);
  // The source stands whole in its attribute: nothing of it leaves the quotes.
  const attr = /^<div data-od-role="equation" data-od-tex="([^"]*)" style="/.exec(out);
  assert.ok(attr, out);
  assert.equal(attr[1].replace(/&quot;/g, '"').replace(/&amp;/g, '&'), hostile);
});

test('the element keeps its source with its quotes and ampersands', () => {
  assert.equal(E.markup('a "b" & c'),
    '<div data-od-role="equation" data-od-tex="a &quot;b&quot; &amp; c" style="font-size: 3vmin; color: var(--od-foreground); ' +
    'text-align: center;">' + E.toMathML('a "b" & c') + '</div>');
});

test('every preset draws, the Mean with a bar', () => {
  assert.deepEqual(plain(E.PRESETS.map((p) => p.name)), ['Fraction', 'Power', 'Subscript', 'Root', 'Sum', 'Integral',
    'Rational method', 'Manning', 'Water balance', 'Mean']);
  for (const preset of E.PRESETS) assert.ok(!inner(preset.tex).includes('<mi></mi>'), preset.name);
  assert.ok(inner(E.PRESETS[9].tex).startsWith('<mover accent="true"><mrow><mi>x</mi></mrow><mo>\u00af</mo></mover><mo>=</mo>'));
  assert.ok(!inner(E.PRESETS[9].tex).includes('>bar<'));
});

test('deep nesting neither overflows nor hangs', () => {
  for (const tex of ['{'.repeat(100000) + 'x', '\\frac'.repeat(50000), 'x^'.repeat(50000), '\\sqrt{'.repeat(20000)]) {
    assert.equal(typeof E.toMathML(tex), 'string');
  }
  assert.equal(inner('{'.repeat(300) + 'a' + '}'.repeat(300) + 'b').endsWith('<mi>b</mi>'), true);
});
