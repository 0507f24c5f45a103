'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');

const { FormatPainter: P } = loadPage(['format-painter']);

test('parseStyle keeps declarations whole across quotes and brackets', () => {
  const cases = [
    ['plain', 'color: red; font-size: 2vmin', { color: 'red', 'font-size': '2vmin' }],
    ['a data address with ";" inside brackets', 'background: url("data:image/png;base64,AAA;") no-repeat; opacity: .5',
      { background: 'url("data:image/png;base64,AAA;") no-repeat', opacity: '.5' }],
    ['a quoted font name holding ";"', "font-family: 'A;B', serif; color: blue", { 'font-family': "'A;B', serif", color: 'blue' }],
    ['unbalanced closing bracket', 'a: x); b: y', { a: 'x)', b: 'y' }],
    ['property case and a repeat', 'COLOR: red; color: blue', { color: 'blue' }],
    ['empty parts are ignored', ';; :x; y:; z : w ;', { z: 'w' }],
    ['no colon', 'nothing here', {}],
    ['a colon in the value', 'background: url(http://x/y.png)', { background: 'url(http://x/y.png)' }],
    ['not text', undefined, {}],
  ];
  for (const [label, text, expected] of cases) assert.deepEqual(plain(P.parseStyle(text)), expected, label);
});

test('toVmin converts pixel lengths only', () => {
  const cases = [['64px', 10.8, '5.93vmin'], [' -10px ', 5, '-2vmin'], ['10.5px', 5, '2.1vmin'], ['0px', 5, '0vmin'],
    ['normal', 5, null], ['2em', 5, null], ['10px', 0, null], ['10px', 'x', null], ['10 px', 5, null], [12, 5, null]];
  for (const [value, vmin, expected] of cases) assert.equal(P.toVmin(value, vmin), expected, String(value));
});

const computed = (over) => Object.assign({
  color: 'rgb(22, 24, 29)', fontFamily: 'Inter', fontSize: '64px', fontWeight: '700', fontStyle: 'normal',
  textDecoration: 'none', textAlign: 'left', textTransform: 'none', letterSpacing: 'normal', lineHeight: 'normal',
  backgroundColor: 'rgba(0, 0, 0, 0)',
}, over);

test('capture takes looks, not places', () => {
  const heading = P.capture({ role: 'title', styleText: 'margin: 2vmin; border: 1px solid red', computed: computed(), vmin: 10.8 });
  assert.deepEqual(plain(heading), {
    kind: 'box',
    style: { border: '1px solid red', color: 'rgb(22, 24, 29)', 'font-family': 'Inter', 'font-size': '5.93vmin',
      'font-weight': '700', 'font-style': 'normal', 'text-decoration': 'none', 'text-align': 'left', 'text-transform': 'none' },
    attrs: {},
    raw: { color: 'rgb(22, 24, 29)', 'font-family': 'Inter', 'font-size': '64px', 'font-weight': '700', 'font-style': 'normal',
      'text-decoration': 'none', 'text-align': 'left', 'text-transform': 'none' },
  });
  const inline = P.capture({ styleText: 'font-size: 3vmin', computed: computed({ fontSize: '32px' }), vmin: 10 });
  assert.equal(inline.style['font-size'], '3vmin');
  assert.equal(inline.raw['font-size'], '32px');
  const classFill = P.capture({ styleText: '', computed: computed({ backgroundColor: 'rgb(1, 2, 3)' }), vmin: 10 });
  assert.equal(classFill.style['background-color'], 'rgb(1, 2, 3)');
  const clear = P.capture({ styleText: '', computed: computed({ backgroundColor: 'rgba(0,0,0,0.0)' }), vmin: 10 });
  assert.ok(!('background-color' in clear.style));
  const shape = P.capture({ role: 'shape', styleText: 'opacity: 0.5', attrs: { fill: 'var(--od-accent)', stroke: '', id: 'x' },
    computed: computed(), vmin: 10 });
  assert.deepEqual(plain(shape), { kind: 'shape', style: { opacity: '0.5' }, attrs: { fill: 'var(--od-accent)', stroke: '' }, raw: {} });
});

test('plan: what a paint writes on its target', () => {
  const box = (styleText, over) => P.capture({ role: 'body', styleText, computed: computed(over), vmin: 10 });
  const shape = (attrs, styleText = '') => P.capture({ role: 'shape', styleText, attrs, computed: computed(), vmin: 10 });
  const allBoxLooks = ['background', 'background-color', 'background-image', 'border', 'border-color', 'border-width',
    'border-style', 'border-radius', 'box-shadow', 'text-shadow', 'opacity', 'filter'];
  const without = (list, ...gone) => list.filter((p) => !gone.includes(p));
  const cases = [
    ['box on a box that already looks the same: colour, weight and size not written',
      box('', { color: 'rgb(200, 0, 0)', fontWeight: '600', fontSize: '40px' }),
      { role: 'body', computed: computed({ color: 'rgb(200, 0, 0)', fontWeight: '600', fontSize: '40px', textAlign: 'center' }) },
      { set: { 'text-align': 'left' }, remove: allBoxLooks, attrSet: {}, attrRemove: [] }],
    ['a plain box removes the target\'s inline border and every other look',
      box('', { fontSize: 'x' }), { role: 'body', computed: computed() },
      { set: {}, remove: allBoxLooks, attrSet: {}, attrRemove: [] }],
    ['box looks set in BOX_PROPS order, then text',
      box('opacity: 0.5; background: red', { color: 'rgb(9, 9, 9)' }), { role: 'body', computed: computed() },
      { set: { background: 'red', opacity: '0.5', color: 'rgb(9, 9, 9)' }, remove: without(allBoxLooks, 'background', 'opacity'),
        attrSet: {}, attrRemove: [] }],
    ['shape on a shape: its paint, and the other paint attributes removed',
      shape({ fill: '#f00', stroke: 'blue' }), { role: 'shape', computed: computed() },
      { set: {}, remove: ['box-shadow', 'opacity', 'filter'], attrSet: { fill: '#f00', stroke: 'blue' },
        attrRemove: ['stroke-width', 'stroke-dasharray', 'fill-opacity', 'stroke-opacity'] }],
    ['a box whose fill comes from a class, on a shape: the shape\'s fill',
      box('box-shadow: 0 0 1px x; border: 1px solid', { backgroundColor: 'rgb(1, 2, 3)' }), { role: 'shape', computed: computed() },
      { set: { 'box-shadow': '0 0 1px x' }, remove: ['opacity', 'filter'], attrSet: { fill: 'rgb(1, 2, 3)' }, attrRemove: [] }],
    ['a box with a background shorthand, on a shape', box('background: var(--od-accent)'), { role: 'shape' },
      { set: {}, remove: ['box-shadow', 'opacity', 'filter'], attrSet: { fill: 'var(--od-accent)' }, attrRemove: [] }],
    ['a shape filled "none" on a box writes no fill and clears the box\'s looks',
      shape({ fill: 'none' }), { role: 'body', computed: computed() },
      { set: {}, remove: allBoxLooks, attrSet: {}, attrRemove: [] }],
    ['a shape\'s fill on a box becomes its background colour',
      shape({ fill: 'var(--od-accent)' }, 'opacity: 0.8'), { role: 'body', computed: computed() },
      { set: { 'background-color': 'var(--od-accent)', opacity: '0.8' }, remove: without(allBoxLooks, 'background-color', 'opacity'),
        attrSet: {}, attrRemove: [] }],
  ];
  for (const [label, captured, target, expected] of cases) assert.deepEqual(plain(P.plan(captured, target)), expected, label);
});
