'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');

const { Charts: C } = loadPage(['shell/charts']);

test('parseCsv: quotes, line ends, trailing blank rows and other delimiters', () => {
  const cases = [
    ['a,b\r\nc,d\r\n\r\n', undefined, [['a', 'b'], ['c', 'd']]],
    ['"x,\ny""z"', undefined, [['x,\ny"z']]],
    ['a,b\rc,d', undefined, [['a', 'b'], ['c', 'd']]],
    ['a,b\n,\n1,2\n,,\n  , \n', undefined, [['a', 'b'], ['', ''], ['1', '2']]],
    ['ab"c,d"e\n', undefined, [['abc,de']]],
    ['a\tb\n1\t"2\t3"', '\t', [['a', 'b'], ['1', '2\t3']]],
    ['last,', undefined, [['last', '']]],
    ['', undefined, []],
    // The apostrophe that keeps a formula-like text a text in a spreadsheet.
    ["'=1+1,\"'=a,b\",'-3,'@x,'plain,''=y\n", undefined, [['=1+1', '=a,b', '-3', '@x', "'plain", "'=y"]]],
  ];
  for (const [text, delimiter, rows] of cases) assert.deepEqual(plain(C.parseCsv(text, delimiter)), rows, JSON.stringify(text));
});

test('toCsv quotes what the reader would split, and reads back', () => {
  assert.equal(C.toCsv([['a\rb', 'c']]), '"a\rb",c\n');
  const rows = [['Category', 'Sales'], ['North, East', 'say "hi"'], ['two\nlines', ''], [null, 3]];
  const text = C.toCsv(rows);
  assert.equal(text, 'Category,Sales\n"North, East","say ""hi"""\n"two\nlines",\n,3\n');
  assert.deepEqual(plain(C.parseCsv(text)), [['Category', 'Sales'], ['North, East', 'say "hi"'], ['two\nlines', ''], ['', '3']]);
});

test('toNumber reads a dot-decimal number and nothing else', () => {
  const cases = [[' +2.5 ', 2.5], ['-1e3', -1000], ['0', 0], ['1E-2', 0.01], [7, 7], ['1,5', null], ['abc', null], ['', null],
    ['.5', null], ['5.', null], ['1e400', null], ['12 kg', null], ['++1', null], [null, null], [undefined, null]];
  for (const [value, number] of cases) assert.equal(C.toNumber(value), number, JSON.stringify(value));
});

test('toRecords trims headers and cells; a later column of the same name wins', () => {
  assert.deepEqual(plain(C.toRecords([[' Sales ', 'Sales'], ['1', '2'], ['3']])),
    { columns: ['Sales', 'Sales'], records: [{ Sales: '2' }, { Sales: '' }] });
  assert.deepEqual(plain(C.toRecords([])), { columns: [], records: [] });
  assert.deepEqual(plain(C.toRecords([['x', 'y'], [' a ', ' 1 ']]).records), [{ x: 'a', y: '1' }]);
});

test('buildSeries: skipped rows, gaps kept as gaps, labels', () => {
  const records = C.toRecords(C.parseCsv('Category,A,B\nQ1,1,\nQ2,,\nQ3,2,x\nQ4,3,4\n')).records;
  assert.deepEqual(plain(C.buildSeries(records, { x: 'Category', y: ['A', 'B'], type: 'column' })), {
    labels: ['Q1', 'Q3', 'Q4'],
    series: [{ name: 'A', values: [1, 2, 3] }, { name: 'B', values: [null, null, 4] }],
    skipped: 1,
  });
  // One column name instead of a list; no label column numbers the rows.
  assert.deepEqual(plain(C.buildSeries(records, { y: 'B' })), { labels: ['1'], series: [{ name: 'B', values: [4] }], skipped: 3 });
  assert.deepEqual(plain(C.buildSeries(records, { x: 'Missing', y: [] })), { labels: [], series: [], skipped: 4 });
  assert.deepEqual(plain(C.buildSeries(records, { x: 'Missing', y: ['A'] }).labels), ['', '', '']);
});

test('buildSeries: a scatter reads its labels as numbers or dates across', () => {
  const build = (xs, type) => plain(C.buildSeries(xs.map((x, i) => ({ x, v: String(i) })), { x: 'x', y: ['v'], type: type || 'scatter' }));
  const cases = [
    [['2013-01-31', '2013-02-28', '2013-06-30'], { x: [41305, 41333, 41455], xDates: true }],
    [['2', '10'], { x: [2, 10] }],
    [['Jan'], {}],
    [['2013-02-30'], {}],
    [['0001-01-01', '1899-12-30', '1900-03-01'], { x: [-693593, 0, 61], xDates: true }],
    [['2', '2013-01-31'], {}],
  ];
  for (const [xs, extra] of cases) {
    const got = build(xs);
    assert.deepEqual({ x: got.x, xDates: got.xDates }, { x: extra.x, xDates: extra.xDates }, JSON.stringify(xs));
  }
  const line = build(['2013-01-31'], 'line');
  assert.equal(line.x, undefined);
  assert.equal(line.xDates, undefined);
});

test('the chart types and the deck theme', () => {
  assert.deepEqual(plain(C.TYPES), ['bar', 'column', 'line', 'area', 'pie', 'donut', 'scatter']);
  assert.deepEqual(plain(C.DECK_THEME), {
    series: ['var(--od-accent)', 'var(--od-secondary)', 'var(--od-muted)', 'var(--od-foreground)'],
    text: 'var(--od-foreground)', muted: 'var(--od-muted)', border: 'var(--od-border)',
  });
});
