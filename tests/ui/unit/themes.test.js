'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { DECKIO, loadPage, plain } = require('../lib/load.js');

const page = loadPage(['sections', 'text-scan', ...DECKIO, 'themes', 'tokens']);
const T = page.Themes;
const K = page.DeckTokens;
const deps = { themeCss: page.DeckIO.themeCss };
const CASES = JSON.parse(fs.readFileSync(path.resolve(__dirname, '../../shared/slide_blocks_cases.json'), 'utf8'));
const paper = T.THEMES[0];

test('the presets are rows of the table the host\'s theme generator is held to', () => {
  for (const preset of T.THEMES) {
    const row = CASES.themes.find((r) => r.name === 'preset ' + preset.name);
    assert.ok(row, preset.name + ' has a row');
    assert.deepEqual(row.theme, plain(T.palette(preset)), preset.name);
    assert.equal(page.DeckIO.themeCss(row.theme), row.css, preset.name);
  }
  // Paper is the deck's default theme.
  assert.equal(page.DeckIO.themeCss(T.palette(paper)), page.DeckIO.themeCss({}));
});

test('contrast', () => {
  const cases = [['#000', '#fff', 21], ['#ffffff', 'ffffff', 1], ['#c23049', '#C23049', 1], ['#777777', '#ffffff', 4.478]];
  for (const [a, b, expected] of cases) assert.equal(Math.round(T.contrast(a, b) * 1000) / 1000, expected, a + ' ' + b);
  for (const bad of ['red', '#ffff', '', undefined, '##fff']) assert.ok(Number.isNaN(T.contrast(bad, '#fff')), String(bad));
});

test('variants of a palette', () => {
  const light = T.variants(paper);
  assert.deepEqual(plain(light.map((v) => [v.id, v.name])), [['original', 'As chosen'], ['inverted', 'Dark'],
    ['swapped', 'Accents swapped'], ['tinted', 'Tinted'], ['bold', 'Bold']]);
  assert.deepEqual(plain(light[0].theme), plain(T.palette(paper)));
  assert.deepEqual(plain(light[1].theme), { background: '#0e1013', foreground: '#ffffff', accent: '#c23049', secondary: '#6b52b1' });
  assert.deepEqual(plain(light[4].theme), { background: '#741d2c', foreground: '#ffffff', accent: '#b5a9d8', secondary: '#edc1c8' });
  const midnight = T.variants(T.THEMES.find((t) => t.id === 'midnight'));
  assert.equal(midnight[1].name, 'Light');
  assert.deepEqual(plain(midnight[1].theme), { background: '#ffffff', foreground: '#0c0a21', accent: '#e94560', secondary: '#533483' });
  // A colour that passes its floor comes back as written, letter case too.
  assert.equal(T.variants({ background: '#FFFFFF', foreground: '#000000', accent: '#C23049', secondary: '#5B3FA8' })[0].theme.accent, '#C23049');
  for (const theme of [{ ...paper, accent: 'red' }, { background: '#fff' }, null]) assert.deepEqual(plain(T.variants(theme)), []);
  // A text colour equal to its background steps toward white; only the end
  // colour itself reads at 4.5.
  const grey = T.variants({ background: '#757575', foreground: '#757575', accent: '#757575', secondary: '#757575' })[0].theme;
  assert.equal(grey.foreground, '#ffffff');
  for (const v of T.variants(T.THEMES[3])) {
    assert.ok(T.contrast(v.theme.foreground, v.theme.background) >= 4.5, v.id);
    assert.ok(T.contrast(v.theme.accent, v.theme.background) >= 3, v.id);
  }
});

test('match, palette, effects and the swatch', () => {
  assert.equal(T.match({ background: '#FFFFFF', accent: '#C23049', foreground: 'x' }).id, 'paper');
  assert.equal(T.match({ background: '#ffffff', accent: '#000000' }), null);
  assert.equal(T.match(null), null);
  assert.deepEqual(plain(T.palette({ ...paper, radius: 'round' })), plain({ background: paper.background,
    foreground: paper.foreground, accent: paper.accent, secondary: paper.secondary }));
  const effects = [[{ radius: 'round' }, 'rounded'], [{ shadow: 'soft' }, 'soft'], [{}, ''], [{ radius: 'square', shadow: 'lift' }, ''],
    [{ radius: 'square', shadow: 'none' }, 'flat'], [{ radius: 'soft', shadow: 'lift' }, 'lifted'], [null, '']];
  for (const [theme, expected] of effects) assert.equal(T.effectOf(theme), expected, JSON.stringify(theme));
  const tile = T.swatch(paper);
  assert.ok(tile.includes('background:#ffffff;') && tile.includes('background:#5b3fa8;'), tile);
  const hostile = T.swatch({ background: '"><img src=x onerror=alert(1)>', accent: 'red;x' });
  assert.ok(!hostile.includes('<img') && !hostile.includes('red'), hostile);
});

test('design tokens read from style sheets', () => {
  const cases = [
    ['three digits in capitals', '--od-accent: #ABC;', { theme: { accent: '#aabbcc' }, applied: 1, ignored: [] }],
    ['a colour name', ':root { --od-accent: red; }', { theme: {}, applied: 0, ignored: ['Accent: not a hex colour'] }],
    ['corner scale 1.8', '--od-radius-scale: 1.8;', { theme: { radius: 'round' }, applied: 1, ignored: [] }],
    ['a lifted shadow written loosely', '--od-shadow:  0 1VMIN 3vmin   RGBA(0, 0, 0, 0.24) ;',
      { theme: { shadow: 'lift' }, applied: 1, ignored: [] }],
    ['a corner scale OvraDeck does not offer', '--od-radius-scale: 3;',
      { theme: {}, applied: 0, ignored: ['Corner scale: not one OvraDeck offers'] }],
    ['fonts by their stacks', "--od-font-heading: Georgia, 'Times New Roman', serif; --od-font-body: Comic Sans;",
      { theme: { font_heading: 'georgia' }, applied: 1, ignored: ['Body font: not one OvraDeck offers'] }],
    ['an empty value', '--od-accent: ;', { theme: {}, applied: 0, ignored: ['Accent: not a hex colour'] }],
    ['derived colours alone', '--od-muted: #111; --od-surface: #222;', { error: 'No --od- properties found in that file.' }],
    ['a colon then ";" at once is no property', '--od-accent:;', { error: 'No --od- properties found in that file.' }],
    ['a value ended by "}" is no property', '--od-accent: #fff}', { error: 'No --od- properties found in that file.' }],
    ['a later one wins', '--od-background: #000; --od-background: #fff;', { theme: { background: '#ffffff' }, applied: 1, ignored: [] }],
  ];
  for (const [label, css, expected] of cases) assert.deepEqual(plain(K.fromCss(css, deps)), expected, label);
  assert.deepEqual(plain(K.parseProps('a { --od-x-y : 1 ; --od-: 2; --od-z: var(--od-q); }')), { 'x-y': '1', z: 'var(--od-q)' });
});

test('design tokens read from JSON files, and the four sentences', () => {
  const font = (token) => JSON.stringify({ font: { heading: token } });
  const cases = [
    ['an empty object', '{}', { error: 'No OvraDeck design tokens found in that file.' }],
    ['an array', '[1]', { error: 'No OvraDeck design tokens found in that file.' }],
    ['null', 'null', { error: 'No OvraDeck design tokens found in that file.' }],
    ['not JSON', '{ colour', { error: 'That file is not valid JSON.' }],
    ['the choice extension wins over the value', font({ $value: 'whatever', $extensions: { ovraoffice: { choice: 'georgia' } } }),
      { theme: { font_heading: 'georgia' }, applied: 1, ignored: [] }],
    ['the value alone', font({ $value: "Georgia, 'Times New Roman', serif" }), { theme: { font_heading: 'georgia' }, applied: 1, ignored: [] }],
    ['an unknown choice', font({ $value: { family: 'x' }, $extensions: { ovraoffice: { choice: 'constructor' } } }),
      { theme: {}, applied: 0, ignored: ['Heading font: not one OvraDeck offers'] }],
    ['colours', JSON.stringify({ color: { accent: { $value: '#ABCDEF' }, background: { $value: 'white' }, muted: { $value: '#000' } } }),
      { theme: { accent: '#abcdef' }, applied: 1, ignored: ['Background: not a hex colour'] }],
    ['a radius as a number', JSON.stringify({ radius: { scale: { $value: 0 } } }), { theme: { radius: 'square' }, applied: 1, ignored: [] }],
    ['colours in an array are not read', JSON.stringify({ color: [{ $value: '#fff' }] }), { error: 'No OvraDeck design tokens found in that file.' }],
  ];
  for (const [label, text, expected] of cases) assert.deepEqual(plain(K.fromJson(text, deps)), expected, label);
  const huge = ' '.repeat(200001);
  for (const read of [K.fromJson, K.fromCss, K.fromText]) {
    assert.deepEqual(plain(read(huge, deps)), { error: 'That file is too large to be a set of design tokens.' });
  }
  assert.deepEqual(plain(K.fromText('[1]', deps)), { error: 'No --od- properties found in that file.' });
  assert.deepEqual(plain(K.fromText('  \n{}', deps)), { error: 'No OvraDeck design tokens found in that file.' });
});

test('design tokens written out and read back', () => {
  const themes = [
    { background: '#0F1115', foreground: '#e8e6e3', accent: '#7AA2F7', secondary: '#533483', font_heading: 'mono',
      font_body: 'inter', radius: 'square', shadow: 'lift' },
    { background: '#fff', foreground: '#000', accent: '#c23049', secondary: '#5b3fa8', radius: 'bouncy' },
  ];
  for (const theme of themes) {
    const back = K.fromJson(K.toJson(theme, deps), deps);
    const expected = { background: K.hex(theme.background), foreground: K.hex(theme.foreground), accent: K.hex(theme.accent),
      secondary: K.hex(theme.secondary) };
    for (const key of ['font_heading', 'font_body', 'radius', 'shadow']) {
      if (['mono', 'inter', 'square', 'lift'].includes(theme[key])) expected[key] = theme[key];
    }
    assert.deepEqual(plain(back), { theme: expected, applied: Object.keys(expected).length, ignored: [] });
  }
  const plainFile = JSON.parse(K.toJson({}, deps));
  assert.deepEqual(Object.keys(plainFile), ['$description', 'color']);
  assert.deepEqual(plainFile.color.muted, { $type: 'color', $value: '#737477', $extensions: { ovraoffice: { derived: true } } });
  const full = JSON.parse(K.toJson(themes[0], deps));
  assert.deepEqual(full.radius, { scale: { $type: 'number', $value: 0, $extensions: { ovraoffice: { choice: 'square' } } } });
  assert.ok(K.toJson({}, deps).endsWith('\n}\n'));
  assert.equal(K.toCss({}, deps), page.DeckIO.themeCss({}) + '\n');
});

test('the tokens dialog rows of an empty theme', () => {
  const rows = plain(K.rows(undefined, deps));
  assert.deepEqual(rows.map((r) => [r.token, r.value]), [
    ['--od-background', '#ffffff'], ['--od-foreground', '#16181d'], ['--od-accent', '#c23049'], ['--od-secondary', '#5b3fa8'],
    ['--od-muted', '#737477'], ['--od-on-accent', '#ffffff'], ['--od-surface', '#f1f1f1'], ['--od-border', '#d0d1d2'],
    ['--od-font-heading', ''], ['--od-font-body', ''], ['--od-radius-scale', ''], ['--od-shadow', ''],
  ]);
  assert.deepEqual(rows.slice(8).map((r) => [r.group, r.kind, r.name, r.note]), [
    ['Type', 'font', '', 'Not set: each template uses its own.'], ['Type', 'font', '', 'Not set: each template uses its own.'],
    ['Shape', 'radius', '', 'Not set: each template uses its own.'], ['Shape', 'shadow', '', 'Not set: each template uses its own.']]);
  assert.deepEqual(rows.map((r) => r.editable), [true, true, true, true, false, false, false, false, true, true, true, true]);
  const chosen = plain(K.rows({ radius: 'round', shadow: 'deep' }, deps)).slice(10);
  assert.deepEqual(chosen.map((r) => [r.name, r.value, r.note]), [['round', '1.8', ''], ['', '', 'Not set: each template uses its own.']]);
});
