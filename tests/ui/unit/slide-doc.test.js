'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');

const { SlideDoc: D } = loadPage(['slide-doc']);

// Small slides, each holding what a parse-and-serialise round would change.
const SLIDES = {
  crlf: '<!DOCTYPE html>\r\n<html lang="en">\r\n<head>\r\n<meta charset="utf-8">\r\n<style>\r\n' +
    '  h1 { color: var(--od-accent); }\r\n</style>\r\n</head>\r\n<body class=slide>\r\n' +
    '  <h1>Title</h1><br/>\r\n  <p data-x=1>a &amp; b</p>\r\n<script>\r\n  console.log(1);\r\n</script>\r\n' +
    '</body>\r\n</html>\r\n',
  comments: '<!doctype html><!-- <body class="old"> --><html><head><!-- <style>p{}</style> -->' +
    '<style type="text/css">p { margin: 0 }</style></head>\n<BODY>\n<!-- <p>gone</p> --><p>kept</p>\n</BODY></html>',
  twoOfEach: '<html><head><style>a{}</style><style>b{}</style><script>var head = 1;</script></head><body>\n' +
    '<div>x</div>\n<script>first();</script>\n<p>between</p>\n<script>second();</script>\n</body></html>',
  noBodyClose: '<!DOCTYPE html><html><head><style>x{}</style></head><body><main><p>one</p></main>\n',
  onload: '<html><head></head><body onload="if (a>b) go()" data-k=\'>\'>\n<p>hi</p>\n</body></html>',
  srcOnly: '<html><head><style>s{}</style></head><body>\n<p>text</p>\n<script src="chart.js"></script>\n</body></html>',
  header: '<!DOCTYPE html>\n<html>\n<body>\n<header><h1>Top</h1></header>\n<p>x</p>\n</body>\n</html>',
  bodyguard: '<html><bodyguard>no</bodyguard><body><p>yes</p></body></html>',
  styleInBody: '<html><head></head><body><style>.in{}</style><p>x</p></body></html>',
  unclosedScript: '<html><head><style>a{}</style></head><body><p>x</p><script>never ends</body></html>',
  fragment: '<div class="slide"><h1>Loose</h1><br/></div>',
};

test('untouched panes give the slide back byte for byte', () => {
  for (const [name, html] of Object.entries(SLIDES)) {
    const parts = D.parseSlideDocument(html);
    assert.equal(D.assembleSlideDocument(parts), html, name);
    assert.equal(D.assembleSlideDocument(plain(parts)), html, name + ' (copied parts)');
  }
});

test('what each pane holds', () => {
  const cases = [
    ['crlf', 'h1 { color: var(--od-accent); }', 'console.log(1);', '<h1>Title</h1><br/>\r\n  <p data-x=1>a &amp; b</p>'],
    ['comments', 'p { margin: 0 }', '', '<!-- <p>gone</p> --><p>kept</p>'],
    ['twoOfEach', 'a{}', 'first();', '<div>x</div>\n\n<p>between</p>\n<script>second();</script>'],
    ['noBodyClose', 'x{}', '', '<main><p>one</p></main>'],
    ['onload', '', '', '<p>hi</p>'],
    ['srcOnly', 's{}', '', '<p>text</p>'],
    ['bodyguard', '', '', '<p>yes</p>'],
    ['styleInBody', '', '', '<style>.in{}</style><p>x</p>'],
    ['unclosedScript', 'a{}', '', '<p>x</p><script>never ends'],
    ['fragment', '', '', SLIDES.fragment],
  ];
  for (const [name, css, js, body] of cases) {
    const parts = D.parseSlideDocument(SLIDES[name]);
    assert.deepEqual([parts.css, parts.js, parts.body], [css, js, body], name);
  }
  assert.equal(D.parseSlideDocument(SLIDES.fragment).envelope.kind, 'fragment');
  assert.equal(D.parseSlideDocument(SLIDES.noBodyClose).envelope.kind, 'document');
  for (const odd of [null, undefined, 42, {}]) {
    assert.deepEqual(plain(D.parseSlideDocument(odd)), { css: '', js: '', body: '', envelope: { kind: 'fragment' } });
  }
});

// The bytes outside [start, end) of `before` are those of `after`.
function sameOutside(before, after, start, end, label) {
  assert.equal(after.slice(0, start), before.slice(0, start), label + ': before the region');
  assert.equal(after.slice(after.length - (before.length - end)), before.slice(end), label + ': after the region');
}

test('an edited pane changes only its own region', () => {
  for (const [name, html] of Object.entries(SLIDES)) {
    const parts = D.parseSlideDocument(html);
    const env = parts.envelope;
    if (env.kind !== 'document') continue;
    const body = D.assembleSlideDocument(Object.assign({}, parts, { body: parts.body + '<p>new</p>' }));
    sameOutside(html, body, env.body.start, env.body.end, name + ' body');
    assert.ok(body.includes('<p>new</p>'), name);
    if (env.style) {
      const css = D.assembleSlideDocument(Object.assign({}, parts, { css: 'q { x: 1 }' }));
      sameOutside(html, css, env.style.start, env.style.end, name + ' css');
      assert.equal(css.slice(env.style.start, env.style.start + 12), '\nq { x: 1 }\n', name);
    }
  }
});

test('an edited body moves its script to the end; an emptied script pane drops it', () => {
  const parts = D.parseSlideDocument(SLIDES.twoOfEach);
  const head = '<html><head><style>a{}</style><style>b{}</style><script>var head = 1;</script></head><body>';
  const cases = [
    ['script kept', { body: '<p>only</p>' }, head + '\n<p>only</p>\n<script>\nfirst();\n</script>\n</body></html>'],
    ['script changed', { js: 'other();' }, head + '\n' + parts.body + '\n<script>\nother();\n</script>\n</body></html>'],
    ['script emptied', { js: ' ' }, head + '\n' + parts.body + '\n</body></html>'],
    // A copy to point into, unchanged: its body's elements are the pane's,
    // in the pane's order, so "between" is the second child as in the pane.
    ['as the panes hold it', { asPanes: true }, head + '\n' + parts.body + '\n<script>\nfirst();\n</script>\n</body></html>'],
  ];
  for (const [label, change, expected] of cases) {
    assert.equal(D.assembleSlideDocument(Object.assign({}, parts, change)), expected, label);
  }
  const crlf = D.parseSlideDocument(SLIDES.crlf);
  const out = D.assembleSlideDocument(Object.assign({}, crlf, { body: '<h1>T</h1>' }));
  assert.ok(out.endsWith('<body class=slide>\n<h1>T</h1>\n<script>\nconsole.log(1);\n</script>\n</body>\r\n</html>\r\n'), out);
});

test('a script that only names its file stays when the body is edited', () => {
  const parts = D.parseSlideDocument(SLIDES.srcOnly);
  const out = D.assembleSlideDocument(Object.assign({}, parts, { body: '<p>edited</p>' }));
  assert.equal(out, '<html><head><style>s{}</style></head><body>\n<p>edited</p>\n<script src="chart.js"></script>\n</body></html>');
  const typed = D.assembleSlideDocument(Object.assign({}, parts, { body: '<p>edited</p>', js: 'go();' }));
  assert.ok(typed.includes('<script src="chart.js">\ngo();\n</script>'), typed);
});

test('a body without its closing tag: an edit replaces exactly the rest of the text', () => {
  const parts = D.parseSlideDocument(SLIDES.noBodyClose);
  const start = SLIDES.noBodyClose.indexOf('<body>') + 6;
  assert.deepEqual(plain(D.findBodyRange(SLIDES.noBodyClose)), { contentStart: start, contentEnd: SLIDES.noBodyClose.length, synthetic: true });
  const out = D.assembleSlideDocument(Object.assign({}, parts, { body: '<p>two</p>' }));
  assert.equal(out, '<!DOCTYPE html><html><head><style>x{}</style></head><body>\n<p>two</p>\n');
});

test('new CSS lands inside the document, never before the doctype or in a header', () => {
  const withCss = (html) => D.assembleSlideDocument(Object.assign({}, D.parseSlideDocument(html), { css: 'n{}' }));
  const cases = [
    ['before the head closing tag', '<!DOCTYPE html><html><head><title>t</title></head><body><p>x</p></body></html>',
      '<!DOCTYPE html><html><head><title>t</title><style>\nn{}\n</style>\n</head><body><p>x</p></body></html>'],
    ['after a head that never closes', '<!DOCTYPE html><html><head>\n<body><p>x</p></body></html>',
      '<!DOCTYPE html><html><head>\n<style>\nn{}\n</style>\n\n<body><p>x</p></body></html>'],
    ['after the html tag, not in the header', SLIDES.header,
      '<!DOCTYPE html>\n<html>\n<style>\nn{}\n</style>\n\n<body>\n<header><h1>Top</h1></header>\n<p>x</p>\n</body>\n</html>'],
    ['at the end with neither tag', '<!DOCTYPE html><body><p>x</p></body>',
      '<!DOCTYPE html><body><p>x</p></body>\n<style>\nn{}\n</style>\n'],
    ['a fragment becomes a minimal document', '<p>x</p>',
      '<!DOCTYPE html>\n<html>\n<head>\n<style>\nn{}\n</style>\n</head>\n<body>\n<p>x</p>\n</body>\n</html>'],
  ];
  for (const [label, html, expected] of cases) assert.equal(withCss(html), expected, label);
  const scriptOnly = D.assembleSlideDocument({ css: '', js: 'go();', body: '<p>x</p>' });
  assert.equal(scriptOnly, '<!DOCTYPE html>\n<html>\n<head>\n<style>\n\n</style>\n</head>\n<body>\n<p>x</p>\n<script>\ngo();\n</script>\n</body>\n</html>');
});

test('overlapping edits give the source back unchanged', () => {
  // The style element runs on past the body's opening tag.
  const html = '<html><head><style>a{} <body><p>x</p></style></body></html>';
  const parts = D.parseSlideDocument(html);
  assert.equal(D.assembleSlideDocument(Object.assign({}, parts, { css: 'b{}', body: 'y' })), html);
});

test('raw text elements and the body, found outside comments', () => {
  const html = '<!-- <style>c{}</style> --><STYLE media=all>real{}</STYLE><body data-a="x>y">z</body>';
  const open = html.indexOf('<STYLE');
  assert.deepEqual(plain(D.findRawTextElement(html, 'style')),
    { openStart: open, contentStart: open + 17, contentEnd: open + 23, closeEnd: open + 31 });
  assert.equal(D.findRawTextElement(html, 'style', open + 1), null);
  assert.equal(D.findRawTextElement('<style>never closed', 'style'), null);
  assert.equal(D.findRawTextElement('<style>a</style', 'style'), null);
  const z = html.indexOf('>z<') + 1;
  assert.deepEqual(plain(D.findBodyRange(html)), { contentStart: z, contentEnd: z + 1, synthetic: false });
  assert.equal(D.findBodyRange('<bodyguard>x</bodyguard>'), null);
  assert.equal(D.findBodyRange('<!-- <body> -->'), null);
});

test('element ranges by index path', () => {
  const body = '<div>\n  <p>one</p>\n  <!-- <p>not counted</p> -->\n  <p>two</p>\n</div>\n' +
    '<section><div><div>in</div></div><a href=#><abbr>x</abbr></a><br/><img src=a.png></section>\n' +
    '<table><tr><td>r1</td></tr><tr><td>r2</td></tr></table>';
  const at = (path) => {
    const r = D.findElementRange(body, path);
    return r && body.slice(r.start, r.end);
  };
  const cases = [
    [[0, 1], '<p>two</p>'],
    [[1, 0], '<div><div>in</div></div>'],
    [[1, 0, 0], '<div>in</div>'],
    [[1, 1], '<a href=#><abbr>x</abbr></a>'],
    [[1, 2], '<br/>'],
    [[1, 3], '<img src=a.png>'],
    [[1, 4], null],
    [[2, 0], '<tr><td>r1</td></tr>'],
    [[2, 1, 0], '<td>r2</td>'],
    [[3], null],
    [[], null],
    [[0, -1], null],
    [[0.5], null],
    ['0', null],
  ];
  for (const [path, expected] of cases) assert.equal(at(path), expected, JSON.stringify(path));
});

test('splicing replaces exactly the element, every other byte kept', () => {
  const body = '<p class=a>x<br/>y</p>\n<p title="a &amp; b">old</p>\n<p>z</p>';
  assert.equal(D.spliceElementAt(body, [1], '<p>new</p>'), '<p class=a>x<br/>y</p>\n<p>new</p>\n<p>z</p>');
  assert.equal(D.spliceElementAt(body, [0, 0], ''), '<p class=a>xy</p>\n<p title="a &amp; b">old</p>\n<p>z</p>');
  assert.equal(D.spliceElementAt(body, [5], 'x'), null);
});

test('where a new element goes when nothing is selected', () => {
  const wrapper = '\n<div class="slide">\n  <h1>T</h1>\n  <div>inner</div>\n</div>\n';
  const cases = [
    ['the wrapper\'s closing tag', wrapper, wrapper.lastIndexOf('</div>')],
    ['two top-level elements', '<div></div><p></p>', null],
    ['a comment beside the wrapper', '<!-- c --><div></div>', null],
    ['an image alone', '<img src="a.png">', null],
    ['a self-closing root', '<div/>', null],
    ['white space inside the closing tag', '<div><p>x</p></div >', null],
    ['nothing', '  ', null],
    ['text around it', 'x<div></div>', null],
  ];
  for (const [label, html, expected] of cases) assert.equal(D.contentInsertionPoint(html), expected, label);
});

test('unterminated text neither hangs nor throws', () => {
  const tails = ['<div a="x', '<p>x</div', '<!-- open', '<body', '<body><p', '<style>', '<html><body><div><div><div>',
    '<', '</', '<a\'', '<body onload="x>'];
  for (const tail of tails) {
    const html = '<p>start</p>' + tail;
    const parts = D.parseSlideDocument(html);
    assert.equal(typeof D.assembleSlideDocument(Object.assign({}, parts, { css: 'a{}', body: 'b' })), 'string', tail);
    for (const path of [[0], [1], [1, 0, 0]]) {
      D.findElementRange(html, path);
      D.spliceElementAt(html, path, '');
    }
    D.contentInsertionPoint(tail);
  }
  // Long runs of open starts stay fast enough to finish here at all.
  const big = '<div>'.repeat(20000) + '<p a="'.repeat(2000);
  assert.equal(D.findElementRange(big, [0]).start, 0);
  assert.equal(D.parseSlideDocument('<body>' + '<script>'.repeat(20000)).js, '');
});
