'use strict';
// The effects scan where it runs: inside a sandboxed slide frame, from the
// scanner text the viewer's bridge carries, reporting what hover, press,
// focus and pointer effects apply to that slide.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');

const LIMIT = { timeout: 60000 };
let browser;
let page;
test.before(async () => {
  browser = await startBrowser();
  ({ page } = await browser.open('/fixtures/modules.html'));
});
test.after(async () => { await browser.stop(); });

// The slide's `found`, as its own frame scans it.
function scanned(head, body) {
  return page.evaluate(([h, b]) => new Promise((resolve) => {
    const frame = document.createElement('iframe');
    frame.setAttribute('sandbox', 'allow-scripts');
    const listen = (e) => {
      if (e.source !== frame.contentWindow) return;
      window.removeEventListener('message', listen);
      frame.remove();
      resolve(e.data);
    };
    window.addEventListener('message', listen);
    frame.srcdoc = '<!DOCTYPE html><html><head>' + h + '</head><body>' + b + '<script>parent.postMessage((' +
      StreamEffects.scannerSource + ')().scan(document), "*");</' + 'script></body></html>';
    document.getElementById('stage').appendChild(frame);
  }), [head, body]);
}

const none = { hover: 0, active: 0, focus: 0, pointer: 0, selectors: [] };
const style = (css) => '<style>' + css + '</style>';

test('rules count only where they apply: hover with and without its element, focus once, inside @media', LIMIT, async () => {
  const cases = [
    ['.card:hover with a card', style('.card:hover { color: red }'), '<div class="card">c</div>',
      { ...none, hover: 1, selectors: ['.card:hover'] }],
    ['.card:hover without one', style('.card:hover { color: red }'), '<p>no card</p>', none],
    ['a:focus-visible counts one focus', style('a:focus-visible { outline: 0 }'), '<a href="#x">a</a>',
      { ...none, focus: 1, selectors: ['a:focus-visible'] }],
    ['a rule inside @media', style('@media screen { .b:active { color: green } }'), '<button class="b">b</button>',
      { ...none, active: 1, selectors: ['.b:active'] }],
    ['inside @supports and a layer', style('@supports (display: grid) { @layer ui { .b:hover:focus { color: red } } }'),
      '<button class="b">b</button>', { ...none, hover: 1, focus: 1, selectors: ['.b:hover:focus'] }],
    ['a state with nothing left around it', style(':hover { color: red }'), '<p>p</p>', none],
    ['what the browser cannot select after the state goes', style('.x:not(:hover) { color: red }'), '<p class="x">x</p>', none],
    ['plain rules', style('.card { color: red } p > a { color: blue }'), '<div class="card"><p><a>a</a></p></div>', none],
  ];
  for (const [why, head, body, expected] of cases) assert.deepEqual(await scanned(head, body), expected, why);
});

test('pointer handlers in scripts and attributes; eight selectors at most', LIMIT, async () => {
  const scripts = '<script>const b = document.body; b.addEventListener( "mouseenter", () => {}); ' +
    "b.addEventListener('pointerover', () => {}); b.addEventListener(`mouseover`, f); function f() {} " +
    'b.addEventListener("mousemove", () => {}); b.addEventListener("pointerleave", () => {}); ' +
    'b.addEventListener("click", () => {});</' + 'script>';
  const found = await scanned('', '<div onpointerover="void 0" onmousemove="void 0">x</div><span onmouseenter="void 0">y</span>' +
    '<div onclick="void 0">z</div>' + scripts);
  assert.deepEqual(found, { ...none, pointer: 5 },
    'three listeners and two elements (one with two handlers); listeners for move, leave and click are not counted');

  const rules = Array.from({ length: 10 }, (_, i) => '.c' + i + ':hover { color: red }').join(' ');
  const cards = Array.from({ length: 10 }, (_, i) => '<i class="c' + i + '">' + i + '</i>').join('');
  const many = await scanned(style(rules), cards);
  assert.equal(many.hover, 10);
  assert.deepEqual(many.selectors, Array.from({ length: 8 }, (_, i) => '.c' + i + ':hover'));
});
