'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');

const { FindReplace: F } = loadPage(['find-replace']);
const texts = (markup) => plain(F.textRanges(markup)).map(([a, b]) => markup.slice(a, b));

test('runs of text skip the head, tags, comments, scripts and styles', () => {
  const cases = [
    ['<head><title>Hidden</title></head><body><p>Seen</p></body>', ['Seen']],
    ['<p>a</p><!-- note -->b', ['a', 'b']],
    ['<body><p title="x>y" data-a=\'>\'>v</p></body>', ['v']],
    ['<body><script>var a = "<p>x</p>";</script><style>p{}</style>w</body>', ['w']],
    ['<BODY class=a>t</BODY>', ['t']],
    ['no body at all <i>x</i>', ['no body at all ', 'x']],
    ['a < b <3 <-x', ['a < b <3 <-x']],
    ['<body>a<!-- open', ['a']],
    ['<body><p>x<span', ['x']],
    ['<bodyguard>x</bodyguard>', ['x']],
    ['<body><scripts>x</scripts></body>', ['x']],
    ['<?xml v?><!doctype html>t', ['t']],
  ];
  for (const [markup, runs] of cases) assert.deepEqual(texts(markup), runs, markup);
});

test('words drawn from data are no runs of text: charts, diagrams, equations, formulas, generated content', () => {
  const drawnOf = (markup) => {
    const drawn = [];
    F.textRanges(markup, drawn);
    return plain(drawn).map(([a, b]) => markup.slice(a, b));
  };
  // [markup, its runs, the runs drawn from data]
  const cases = [
    ['<p>Quay</p><div data-od-role="chart" data-od-chart="{}"><svg><text>Quay 1</text><g><text>Quay 2</text></g></svg></div>after',
      ['Quay', 'after'], ['Quay 1', 'Quay 2']],
    ['<div data-od-role=\'diagram\'><div><div>a</div></div><div>b</div></div><div>c</div>', ['c'], ['a', 'b']],
    ['<div data-od-role=equation data-od-tex="x"><math><mi>x</mi></math></div>y', ['y'], ['x']],
    ['<span data-od-omml="m"><math><mrow><mi>z</mi></mrow></math> beside</span>', [' beside'], ['z']],
    ['<div data-od-generated="fields"><span>7</span></div>t', ['t'], ['7']],
    ['<p data-od-role="body">chart</p><svg data-od-role="chart"/>w', ['chart', 'w'], []],
    ['<p data-od-roles="chart">own</p><img data-od-generated src="a.png">v', ['own', 'v'], []],
    ['<div data-od-role="chart"><div>open to the end', [], ['open to the end']],
  ];
  for (const [markup, runs, drawn] of cases) {
    assert.deepEqual(texts(markup), runs, markup);
    assert.deepEqual(drawnOf(markup), drawn, markup);
  }
  const deck = [{ title: 'Quay', html: '<body><p>Quay</p><div data-od-role="chart"><svg><text>Quay 1</text></svg></div></body>' }];
  assert.deepEqual(plain(F.findInDeck(deck, 'quay', {})), {
    rows: [{ slide: 0, field: 'title', occurrence: 0, before: '', match: 'Quay', after: '' },
      { slide: 0, field: 'text', occurrence: 0, before: '', match: 'Quay', after: '' }],
    total: 2,
    drawn: 1,
  });
  const replaced = plain(F.replaceInDeck(deck, 'quay', 'Pier', {}));
  assert.equal(replaced.slides[0].html, '<body><p>Pier</p><div data-od-role="chart"><svg><text>Quay 1</text></svg></div></body>');
});

test('hits and replacements in markup and in plain text', () => {
  const cases = [
    ['markup split by a tag', F.hitsInHtml('<b>Hel</b>lo', 'Hello'), []],
    ['ampersand as its entity', F.hitsInHtml('<p>a &amp; b</p>', 'a & b'), [{ index: 3, length: 9 }]],
    ['lone "<" is text but the query is encoded', F.hitsInHtml('a < b', '<'), []],
    ['never in attributes', F.hitsInHtml('<p title="cat">dog</p>', 'cat'), []],
    ['whole word', F.hitsInPlain('the cat. cats bobcat', 'cat', { wholeWord: true }), [{ index: 4, length: 3 }]],
    ['case ignored by default', F.hitsInPlain('Cat', 'cat', { wholeWord: true }), [{ index: 0, length: 3 }]],
    ['match case', F.hitsInPlain('Cat cat', 'cat', { matchCase: true }), [{ index: 4, length: 3 }]],
    ['letters of any script', F.hitsInPlain('кот котик', 'кот', { wholeWord: true }), [{ index: 0, length: 3 }]],
    ['a run edge is a word edge', F.hitsInHtml('<b>cat</b>s', 'cat', { wholeWord: true }), [{ index: 3, length: 3 }]],
    ['pattern characters literal', F.hitsInPlain('a.b a+b (x)', '(x)'), [{ index: 8, length: 3 }]],
    ['empty query', F.hitsInPlain('abc', ''), []],
  ];
  for (const [label, got, expected] of cases) assert.deepEqual(plain(got), expected, label);

  assert.deepEqual(plain(F.replaceHtml('<p>x and x</p>', 'x', '<y>', {})), { text: '<p>&lt;y&gt; and &lt;y&gt;</p>', count: 2 });
  assert.deepEqual(plain(F.replaceHtml('<p>x and x</p>', 'x', 'z', {}, 1)), { text: '<p>x and z</p>', count: 1 });
  assert.deepEqual(plain(F.replacePlain('a<b', '<', '&', {})), { text: 'a&b', count: 1 });
  assert.equal(F.build('', {}), null);
  assert.equal(F.encodeText('<&>'), '&lt;&amp;&gt;');
  assert.equal(F.decodeText('&amp;lt; &lt;&gt;&quot;&#39;&nbsp;'), '&lt; <>"\' ');
});

test('a deck\'s results: rows in reading order, the limit, the context', () => {
  const deck = [
    { title: 'Intro cat', html: '<body><p>A cat &amp; a dog</p></body>', notes: 'no' },
    { title: 'Two', html: '<body>x</body>', notes: 'cat cat' },
  ];
  const found = plain(F.findInDeck(deck, 'cat', {}));
  assert.equal(found.total, 4);
  assert.deepEqual(found.rows.map((r) => [r.slide, r.field, r.occurrence]),
    [[0, 'title', 0], [0, 'text', 0], [1, 'notes', 0], [1, 'notes', 1]]);
  assert.deepEqual(found.rows[0], { slide: 0, field: 'title', occurrence: 0, before: 'Intro ', match: 'cat', after: '' });
  assert.deepEqual(found.rows[1].before + '[' + found.rows[1].match + ']' + found.rows[1].after, 'A [cat] & a dog');

  const long = 'word '.repeat(20) + 'cat' + ' middle  of   the '.repeat(5);
  const row = plain(F.findInDeck([{ title: long }], 'cat', {})).rows[0];
  assert.ok(row.before.startsWith('…') && row.after.endsWith('…'));
  assert.ok(!/\s\s/.test(row.after));
  const entity = plain(F.findInDeck([{ html: '<p>&amp;&amp; cat</p>' }], 'cat', {})).rows[0];
  assert.deepEqual([entity.before, entity.match], ['&& ', 'cat'], 'placed by decoded length');

  const many = [{ html: '<p>' + 'a '.repeat(600) + '</p>' }];
  const capped = plain(F.findInDeck(many, 'a', { wholeWord: true }));
  assert.equal(capped.rows.length, 500);
  assert.equal(capped.total, 600);
});

test('replacing across the deck, or only where pointed', () => {
  const deck = [
    { title: 'a', html: '<p>a</p>', notes: '' },
    { title: 'b', html: '<p>b</p>', notes: '' },
    { title: 'c', html: '<p>c</p>', notes: 'x x x', extra: 1 },
  ];
  const one = F.replaceInDeck(deck, 'x', 'y', {}, { slide: 2, field: 'notes', occurrence: 1 });
  assert.equal(one.count, 1);
  assert.deepEqual(plain(one.changed), [2]);
  assert.deepEqual(plain(one.slides[2]), { title: 'c', html: '<p>c</p>', notes: 'x y x', extra: 1 });
  assert.equal(one.slides[0], deck[0]);
  assert.equal(deck[2].notes, 'x x x', 'the input is not changed');

  const all = F.replaceInDeck(deck, 'a', '<z>', {});
  assert.deepEqual(plain(all.changed), [0]);
  assert.deepEqual(plain(all.slides[0]), { title: '<z>', html: '<p>&lt;z&gt;</p>', notes: '' });
  assert.equal(all.count, 2);
});
