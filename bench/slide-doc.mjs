// The slide document splitter on slides of 0.5, 1 and 2 MB built against
// its scans: tags that never close, quotes that never end, many siblings of
// one name, deep nesting. Each should take about twice as long for twice
// the text (the ratio printed last). Prints figures; never fails.
import { createRequire } from 'node:module';
import { performance } from 'node:perf_hooks';

const require = createRequire(import.meta.url);
const D = require('../ui/slide-doc.js');

const MB = 1024 * 1024;
const fill = (unit, bytes, head = '', tail = '') => head + unit.repeat(Math.ceil(bytes / unit.length)) + tail;
const count = (unit, bytes) => Math.ceil(bytes / unit.length);

const CASES = [
  ['parse, "<div>" never closed', (n) => fill('<div>', n, '<body>'), (t) => D.parseSlideDocument(t)],
  ['parse, "<script>" never closed', (n) => fill('<script>', n, '<body>'), (t) => D.parseSlideDocument(t)],
  ['assemble with new CSS, comments everywhere', (n) => fill('<!-- c --><p>x</p>', n, '<html><body>', '</body></html>'),
    (t) => D.assembleSlideDocument(Object.assign(D.parseSlideDocument(t), { css: 'a{}' }))],
  ['last of many sibling paragraphs', (n) => fill('<p>x</p>', n), (t, n) => D.findElementRange(t, [count('<p>x</p>', n) - 1])],
  ['a path down deep nesting', (n) => fill('<div>', n / 2) + '</div>'.repeat(count('<div>', n / 2)),
    (t) => D.findElementRange(t, [0, 0, 0, 0, 0, 0, 0, 0])],
  ['a quote that never ends', (n) => fill('<p a="', n), (t) => D.findElementRange(t, [0])],
  ['insertion point of one wrapper of many children', (n) => fill('<p>x</p>', n, '<div>', '</div>'),
    (t) => D.contentInsertionPoint(t)],
];

function median(run, text, n, runs = 5) {
  const times = [];
  for (let i = 0; i < runs; i += 1) {
    const start = performance.now();
    run(text, n);
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return times[runs >> 1];
}

const ms = (t) => t.toFixed(t < 10 ? 2 : 1).padStart(8) + ' ms';
for (const [name, make, run] of CASES) {
  const times = [0.5, 1, 2].map((size) => median(run, make(size * MB), size * MB));
  console.log(name);
  console.log('  0.5 MB' + ms(times[0]) + '   1 MB' + ms(times[1]) + '   2 MB' + ms(times[2]) +
    '   2 MB / 1 MB ' + (times[2] / times[1]).toFixed(2));
}
