'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');
const { cssValues, styleAttributes, colourLiterals } = require('../lib/colours.js');

test('palette snippets are single elements on theme tokens', () => {
  const { Elements: E, SlideDoc: D } = loadPage(['slide-doc', 'elements']);
  assert.equal(E.ELEMENTS.length, 25);
  for (const el of E.ELEMENTS) {
    assert.ok(E.CATEGORIES.includes(el.category), el.name);
    assert.ok(D.findElementRange(el.html, [0]), el.name);
    assert.equal(D.findElementRange(el.html, [1]), null, el.name + ' is one element');
    for (const value of styleAttributes(el.html).flatMap(cssValues)) {
      assert.deepEqual(colourLiterals(value), [], el.name + ': ' + value);
    }
  }
  assert.deepEqual(plain(E.ELEMENTS.filter((e) => e.pick).map((e) => [e.name, e.pick])), [['Image', 'image']]);
  // Multi-line snippets put each child on its own line, two spaces in.
  assert.equal(E.ELEMENTS.find((e) => e.name === 'Bulleted list').html,
    '<ul data-od-role="bullets">\n  <li>First point</li>\n  <li>Second point</li>\n  <li>Third point</li>\n</ul>');
});

test('shape markup', () => {
  const { Shapes: S } = loadPage(['shapes']);
  const cases = [
    ['the Line in the flow', S.byName('Line'), undefined,
      '<svg data-od-role="shape" data-od-shape="line" viewBox="0 0 100 100" preserveAspectRatio="none" ' +
      'style="width:28vmin;height:20vmin;overflow:visible;" fill="none" stroke="var(--od-accent)" stroke-width="3">' +
      '<line x1="2" y1="98" x2="98" y2="2"/></svg>'],
    ['the Arrow on the slide', S.byName('Arrow'), { onSlide: true },
      '<svg data-od-role="shape" data-od-shape="rightArrow" viewBox="0 0 100 100" preserveAspectRatio="none" ' +
      'style="position:absolute;left:calc(50% - 14vmin);top:calc(50% - 10vmin);width:28vmin;height:20vmin;overflow:visible;" ' +
      'fill="var(--od-accent)" stroke="var(--od-accent)" stroke-width="0">' +
      '<polygon points="2,38 62,38 62,14 98,50 62,86 62,62 2,62"/></svg>'],
    ['by name', 'Rounded', undefined, S.markup(S.byName('Rounded'))],
    ['a shape of the caller\'s own making', { name: 'Mine', geometry: '<script>x()</script>' }, undefined, ''],
    ['nothing', null, undefined, ''],
  ];
  for (const [label, shape, options, expected] of cases) assert.equal(S.markup(shape, options), expected, label);
  assert.deepEqual(plain(S.SHAPES.map((s) => s.pptx)),
    ['rect', 'roundRect', 'ellipse', 'triangle', 'diamond', 'line', 'rightArrow', 'wedgeRectCallout']);
  assert.equal(S.byName('line'), null);
});

test('plain names of slide objects', () => {
  const { DeckNames: N } = loadPage(['names']);
  const cases = [
    ['div', 'bullets', 'Bullets'], ['h2', null, 'Heading'], ['DIV', '', 'Box'], ['g', null, 'Group'],
    ['div', 'constructor', 'Constructor'], ['div', '__proto__', 'Proto'], ['div', 'key-figure', 'Key figure'],
    ['div', 'key__figure--x', 'Key figure x'], ['img', 'image', 'Picture'], ['p', '  ', 'Text'], ['div', '--', 'Box'],
    ['toString', null, 'Group'], [undefined, undefined, 'Group'], ['TD', null, 'Cell'], ['canvas', 'model', '3D model'],
  ];
  for (const [tag, role, expected] of cases) assert.equal(N.friendly(tag, role), expected, tag + ' ' + role);
  assert.equal(Object.keys(N.TAGS).length, 54);
});

// A tiny icon file and a fetch that counts its calls and fails on demand.
const ICONS = {
  bootstrap: { viewBox: '0 0 16 16', icons: {
    'arrow-up-right': [{ d: 'M1 1h2z', r: 'evenodd' }, { c: [8, 8, 1.5] }],
    'Arrow-left': [{ d: 'M2 2z' }],
    house: [{ d: 'M0 0z' }],
  } },
  material: { viewBox: '0 -960 960 960', icons: { arrow_back: [{ d: 'M1-1z' }] } },
};

function iconPage(replies) {
  const calls = [];
  const fetch = (url) => {
    calls.push(url);
    const reply = replies.shift();
    if (reply instanceof Error) return Promise.reject(reply);
    return Promise.resolve({ ok: reply === 200, status: reply, json: () => Promise.resolve(JSON.parse(JSON.stringify(ICONS))) });
  };
  return { I: loadPage(['iconlib'], { fetch }).IconLib, calls };
}

test('icon data loads once, however many ask, and a failed load is tried again', async () => {
  const { I, calls } = iconPage([new Error('offline'), 503, 200]);
  assert.deepEqual(plain(I.search('bootstrap', 'arrow')), []);
  assert.deepEqual(plain(I.counts()), {});
  await assert.rejects(I.load(), /offline/);
  await assert.rejects(I.load(), /^Error: icon data unavailable \(503\)$/);
  const [a, b] = await Promise.all([I.load(), I.load()]);
  assert.equal(a, b);
  await I.load();
  assert.deepEqual(calls, ['vendor/icons/icon-data.json', 'vendor/icons/icon-data.json', 'vendor/icons/icon-data.json']);
  assert.deepEqual(plain(I.counts()), { bootstrap: 3, material: 1 });
});

test('searching and drawing icons', async () => {
  const { I } = iconPage([200]);
  await I.load();
  const searches = [
    [['bootstrap', ' Arrow '], ['arrow-up-right', 'Arrow-left']],
    [['bootstrap', ''], ['arrow-up-right', 'Arrow-left', 'house']],
    [['bootstrap', 'arrow', 1], ['arrow-up-right']],
    [['bootstrap', 'arrow', 0], []],
    [['bootstrap', 'arrow', '1'], ['arrow-up-right', 'Arrow-left']],
    [['other', 'a'], []],
    [['constructor', ''], []],
  ];
  for (const [args, expected] of searches) assert.deepEqual(plain(I.search(...args)), expected, JSON.stringify(args));

  assert.equal(I.markup('bootstrap', 'arrow-up-right'),
    '<svg data-od-role="icon" data-od-icon="bootstrap:arrow-up-right" viewBox="0 0 16 16" ' +
    'style="width:6vmin;height:6vmin;color:var(--od-accent);" fill="currentColor" role="img" aria-label="arrow up right">' +
    '<path fill-rule="evenodd" d="M1 1h2z"/><circle cx="8" cy="8" r="1.5"/></svg>');
  assert.equal(I.markup('material', 'arrow_back', { size: '4vmin', color: 'var(--od-foreground)' }),
    '<svg data-od-role="icon" data-od-icon="material:arrow_back" viewBox="0 -960 960 960" ' +
    'style="width:4vmin;height:4vmin;color:var(--od-foreground);" fill="currentColor" role="img" aria-label="arrow back">' +
    '<path d="M1-1z"/></svg>');
  assert.equal(I.preview('bootstrap', 'house', 30),
    '<svg viewBox="0 0 16 16" width="30" height="30" fill="currentColor" aria-hidden="true"><path d="M0 0z"/></svg>');
  assert.ok(I.preview('bootstrap', 'house').includes('width="22" height="22"'));
  for (const name of ['missing', 'constructor', 'toString']) {
    assert.equal(I.markup('bootstrap', name), '', name);
    assert.equal(I.preview('bootstrap', name), '', name);
    assert.equal(I.shapes('bootstrap', name), null, name);
  }
  assert.ok(!I.markup('bootstrap', 'house', { color: '"><script>' }).includes('<script>'));
  assert.deepEqual(plain(I.SETS), [{ key: 'bootstrap', label: 'Bootstrap' }, { key: 'material', label: 'Material' }]);
});
