'use strict';
// The served form of the page's own scripts and style sheets: comments and
// layout white space go, everything that carries meaning stays.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const UI = path.join(__dirname, '..', '..', '..', 'ui');
const load = () => import('../../../scripts/page-files.mjs');

test('style sheets keep every token and string, and lose comments and layout white space', async () => {
  const { minifyCss } = await load();
  const cases = [
    ['/* a */\na  b > c ,\n d {\n  margin: 0  auto;\n}\n', 'a b>c,d{margin: 0 auto}\n'],
    ['a::after { content: "/* not a comment */ ; { }  two  spaces"; }', 'a::after{content: "/* not a comment */ ; { }  two  spaces"}\n'],
    ["b { background: url(data:image/svg+xml;utf8,<svg/>) no-repeat; }", 'b{background: url(data:image/svg+xml;utf8,<svg/>) no-repeat}\n'],
    ["c { background: url('x;y.png'); }", "c{background: url('x;y.png')}\n"],
    ['@media (max-width: 600px) and (hover: none) { .x:hover .y { color: red !important; } }',
      '@media (max-width: 600px) and (hover: none){.x:hover .y{color: red !important}}\n'],
    ['d { width: calc(100% - 2 * var(--gap)); }', 'd{width: calc(100% - 2 * var(--gap))}\n'],
    ['e{content:"a\\"b"}', 'e{content:"a\\"b"}\n'],
  ];
  for (const [source, served] of cases) assert.equal(minifyCss(source), served, source);
  assert.throws(() => minifyCss('a { color: red; } /* open'), /comment is not closed/);
  assert.throws(() => minifyCss('a::after { content: "open }'), /string/);
});

test('a script runs the same served, functions written into slides included', async () => {
  const { servedForm } = await load();
  const source = [
    '/* Published by the page. */',
    '(function (root) {',
    "  'use strict';",
    '  // Written into a slide by its text.',
    '  function bridge() { return "ok" + \'</scr\' + \'ipt>\'; }',
    '  const TAG = \'<script>(\' + bridge.toString() + \')();</scr\' + \'ipt>\';',
    '  root.Published = { tag: TAG, ran: bridge(), list: [1, 2, 3].map((n) => n * 2), text: `a ${1 + 1} b` };',
    '})(globalThis);',
  ].join('\n');
  const served = (await servedForm('published.js', Buffer.from(source))).toString('utf8');
  assert.doesNotMatch(served, /Published by the page|Written into a slide/);
  assert.ok(served.length < source.length);
  const run = (text) => {
    const ctx = vm.createContext({});
    vm.runInContext(text, ctx);
    return ctx.Published;
  };
  const before = run(source);
  const after = run(served);
  assert.equal(after.ran, before.ran);
  assert.deepEqual([...after.list], [...before.list]);
  assert.equal(after.text, before.text);
  // The function written into a slide is still one whole function there.
  const inner = after.tag.slice('<script>('.length, after.tag.indexOf(')();</script>'));
  assert.equal(vm.runInNewContext('(' + inner + ')()'), 'ok</script>');
});

test('every script and style sheet of ours has a served form, and libraries are served as shipped', async () => {
  const { servedForm } = await load();
  const files = [];
  const walk = (dir) => {
    for (const name of fs.readdirSync(dir)) {
      const p = path.join(dir, name);
      if (fs.statSync(p).isDirectory()) walk(p);
      else files.push(path.relative(UI, p).split(path.sep).join('/'));
    }
  };
  walk(UI);
  let own = 0;
  for (const rel of files) {
    const bytes = fs.readFileSync(path.join(UI, rel));
    const served = await servedForm(rel, bytes);
    if (rel.startsWith('vendor/') || !/\.(js|css)$/.test(rel)) {
      assert.ok(served.equals(bytes), rel + ' is served as it is');
      continue;
    }
    own++;
    if (rel.endsWith('.js')) assert.doesNotThrow(() => new vm.Script(served.toString('utf8'), { filename: rel }), rel);
    assert.ok(served.length <= bytes.length, rel);
  }
  assert.ok(own > 100, 'the page has its scripts and style sheets: ' + own);
});
