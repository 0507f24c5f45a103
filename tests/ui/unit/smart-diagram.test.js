'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');

const { DeckSmartDiagram: S } = loadPage(['smart-diagram']);
const r2 = (v) => Math.round(v * 100) / 100;
const boxes = (spec) => plain(S.layout(spec)).filter((p) => p.type === 'box')
  .map((b) => [b.text, r2(b.x), r2(b.y), r2(b.w), r2(b.h)]);
const lines = (spec) => plain(S.layout(spec)).filter((p) => p.type === 'line');

test('the text as a tree', () => {
  const item = (text, children = []) => ({ text, children });
  const cases = [
    ['a point under an item', 'A\n  a1\nB', [item('A', [item('a1')]), item('B')]],
    ['a tab and two spaces are one step', 'A\n\tx\n  y', [item('A', [item('x'), item('y')])]],
    ['a deeper indent is still a child of the line above', 'A\n    deep\nB', [item('A', [item('deep')]), item('B')]],
    ['dashes, stars and bullets lose their mark', '- one\n* two\n\u2022 three\n-four', [item('one'), item('two'), item('three'), item('-four')]],
    ['blank lines and carriage returns', 'A\r\n\r\n   \r\nB\r\n', [item('A'), item('B')]],
    ['back out two levels', 'A\n  B\n    C\nD', [item('A', [item('B', [item('C')])]), item('D')]],
    ['an indented first line', '  A\nB', [item('A'), item('B')]],
    ['empty', '', []],
  ];
  for (const [label, text, expected] of cases) assert.deepEqual(plain(S.parse(text)), expected, label);
});

test('layouts of the four kinds', () => {
  assert.deepEqual(boxes({ kind: 'list', text: 'A\n  a1\nB\nC' }),
    [['A', 0, 0, 100, 30.67], ['B', 0, 34.67, 100, 30.67], ['C', 0, 69.33, 100, 30.67]]);
  assert.deepEqual(plain(S.layout({ kind: 'list', text: 'A\n  a1\nB' }))[0].points, ['a1']);

  const cycle = S.layout({ kind: 'cycle', text: S.SAMPLES.cycle });
  assert.deepEqual(boxes({ kind: 'cycle', text: S.SAMPLES.cycle }).slice(0, 2), [['Plan', 35, 0, 30, 24], ['Do', 70, 38, 30, 24]]);
  const arrows = lines({ kind: 'cycle', text: S.SAMPLES.cycle });
  assert.equal(arrows.length, 4);
  assert.ok(arrows.every((l) => l.arrow));
  // The last arrow runs from the fourth box back to the first.
  const [plan, , , act] = plain(cycle).slice(0, 4);
  const last = arrows[3];
  assert.ok(last.x1 < plan.x && last.y1 > plan.y + plan.h && last.x2 > act.x + act.w, JSON.stringify(last));

  const tree = plain(S.layout({ kind: 'hierarchy', text: S.SAMPLES.hierarchy })).filter((p) => p.type === 'box');
  assert.deepEqual(tree.map((b) => [b.text, b.level]), [['Director', 0], ['Hydrology', 1], ['Water quality', 1],
    ['Modelling', 2], ['Field work', 2], ['Laboratory', 2]]);
  const cw = 100 / 3;
  const w = Math.min(0.86 * cw, 30);
  const colOf = (b) => r2((b.x + b.w / 2) / cw - 0.5);
  assert.deepEqual(tree.map(colOf), [1.25, 0.5, 2, 0, 1, 2]);
  assert.deepEqual(tree.map((b) => [r2(b.w), r2(b.h)])[0], [r2(w), 25.33]);
  assert.deepEqual(tree.map((b) => r2(b.y)), [0, 37.33, 37.33, 74.67, 74.67, 74.67]);
  const connectors = lines({ kind: 'hierarchy', text: S.SAMPLES.hierarchy });
  // Director: down, across, two drops; Hydrology: down, across, two drops;
  // Water quality: down and one drop.
  assert.equal(connectors.length, 10);
  assert.ok(connectors.every((l) => !l.arrow));
  assert.deepEqual([r2(connectors[0].y1), r2(connectors[0].y2)], [25.33, 31.33]);

  assert.deepEqual(boxes({ kind: 'process', text: 'Only' }), [['Only', 0, 30, 100, 40]]);
  assert.deepEqual(lines({ kind: 'process', text: 'Only' }), []);
  const steps = boxes({ kind: 'process', text: 'A\n  a\n  b\nB\nC' });
  assert.deepEqual(steps.map((b) => [b[1], b[3], b[4]]), [[0, 28.67, 52], [35.67, 28.67, 52], [71.33, 28.67, 52]]);
  const pr = lines({ kind: 'process', text: 'A\nB' });
  assert.deepEqual(pr.map((l) => [r2(l.x1), r2(l.y1), r2(l.x2), r2(l.y2)]), [[48, 50, 52, 50]]);

  assert.deepEqual(boxes({ kind: 'cycle', text: 'One' }), [['One', 30, 35, 40, 30]]);
  assert.deepEqual(boxes({ kind: 'unknown', text: 'A\nB' }), boxes({ kind: 'list', text: 'A\nB' }));
  assert.deepEqual(plain(S.layout({ kind: 'process', text: '  \n' })), []);
});

test('markup escapes every text and keeps the given style', () => {
  const spec = { kind: 'list', text: '<b>bold</b> & "quoted"\n  <img src=x onerror=alert(1)>' };
  const out = S.markup(spec, 'left: 1%; top: "2%"');
  assert.ok(out.startsWith('<div data-od-role="diagram" data-od-diagram="{&quot;kind&quot;:&quot;list&quot;,&quot;text&quot;:' +
    '&quot;&lt;b&gt;bold&lt;/b&gt; &amp; \\&quot;quoted\\&quot;\\n  &lt;img src=x onerror=alert(1)&gt;&quot;}" ' +
    'style="left: 1%; top: &quot;2%&quot;">\n'), out);
  assert.ok(out.includes('<span style="display: block;">&lt;b&gt;bold&lt;/b&gt; &amp; &quot;quoted&quot;</span>'));
  assert.ok(!/<b>|<img/.test(out));
  assert.ok(out.endsWith('</span></div>\n</div>'));
  assert.ok(S.markup({ kind: 'process', text: '' }).endsWith('font-size: 2.6vmin;">\n\n</div>'));
  assert.ok(S.markup({ kind: 'list', text: 'A' }).includes('style="' + S.DEFAULT_STYLE + '"'));
});

test('line markup: arrows carry a head, connectors none, and no view box', () => {
  const out = S.markup({ kind: 'process', text: 'A\nB' });
  const svg = out.split('\n').find((l) => l.startsWith('<svg'));
  const id = /<marker id="(od-sd-[0-9a-z]+-\d+)"/.exec(svg)[1];
  assert.equal(svg, '<svg data-od-role="shape" data-od-shape="line" data-od-tail="triangle" style="position: absolute; left: 48%; ' +
    'top: 50%; width: 4%; height: 1px; overflow: visible;"><defs><marker id="' + id + '" viewBox="0 0 10 10" refX="9" refY="5" ' +
    'markerUnits="strokeWidth" markerWidth="4" markerHeight="4" orient="auto-start-reverse"><path d="M0,0 L10,5 L0,10 z" ' +
    'fill="var(--od-muted, #718096)"/></marker></defs><line x1="0%" y1="50%" x2="100%" y2="50%" stroke="var(--od-muted, #718096)" ' +
    'stroke-width="2" vector-effect="non-scaling-stroke" marker-end="url(#' + id + ')"/></svg>');
  const second = /<marker id="(od-sd-[0-9a-z]+-\d+)"/.exec(S.markup({ kind: 'process', text: 'A\nB' }))[1];
  assert.notEqual(second, id);
  const tree = S.markup({ kind: 'hierarchy', text: 'A\n  B' });
  assert.ok(!tree.includes('marker') && !tree.includes('data-od-tail') && !tree.includes('viewBox'));
  assert.ok(tree.includes('background: var(--od-secondary, #4a5568);') && tree.includes('background: var(--od-accent, #2b6cb0);'));
});
