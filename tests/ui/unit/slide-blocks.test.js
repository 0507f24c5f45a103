'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { DECKIO, loadPage } = require('../lib/load.js');

// The table the host's generators are held to as well (host test
// SlideBlocksTwin), so the two sides give one text for one input.
const CASES = JSON.parse(fs.readFileSync(path.resolve(__dirname, '../../shared/slide_blocks_cases.json'), 'utf8'));

// A clock stopped where the table's is: `new Date()` without arguments.
function stoppedDate(ms) {
  return class extends Date {
    constructor(...args) {
      super(...(args.length ? args : [ms]));
    }
    static now() {
      return ms;
    }
  };
}

const page = loadPage(['text-scan', 'sections', ...DECKIO], { Date: stoppedDate(CASES.now_ms) });
const D = page.DeckIO;

test('the shared table: themeCss gives the host\'s token text', () => {
  assert.ok(CASES.themes.length >= 10);
  for (const row of CASES.themes) assert.equal(D.themeCss(row.theme), row.css, row.name);
});

test('the shared table: fieldsBlock and injectFields give the host\'s furniture', () => {
  assert.ok(CASES.fields.length >= 10);
  for (const row of CASES.fields) {
    assert.equal(D.fieldsBlock(row.fields, row.index, row.total), row.block, row.name + ' (block)');
    assert.equal(D.injectFields(row.html, row.fields, row.index, row.total), row.out, row.name);
  }
});

test('the shared table: applySlideCss gives the host\'s style blocks', () => {
  assert.ok(CASES.slides.length >= 10);
  for (const row of CASES.slides) {
    const out = D.applySlideCss(row.html, row.global_css, row.theme, row.effects, row.size);
    assert.equal(out, row.out, row.name);
    assert.equal(D.applySlideCss(out, row.global_css, row.theme, row.effects, row.size), out, row.name + ': twice');
  }
});

const lineOf = (css, name) => css.split('\n').find((l) => l.startsWith('  ' + name + ':'));

test('theme tokens: defaults, verbatim colours and choices', () => {
  const plainDefault = D.themeCss({});
  assert.ok(plainDefault.startsWith(':root {\n  --od-background: #ffffff;\n  --od-foreground: #16181d;\n' +
    '  --od-accent: #c23049;\n  --od-secondary: #5b3fa8;\n'));
  assert.ok(plainDefault.endsWith('}') && !plainDefault.endsWith('\n}\n'));
  assert.equal(D.themeCss(undefined), plainDefault);
  const cases = [
    [{ background: '#FFF' }, '--od-background', '#FFF'],
    [{ background: 'red' }, '--od-background', 'red'],
    // The host writes a present colour as stored, even empty.
    [{ accent: '' }, '--od-accent', ''],
    [{ background: null }, '--od-background', '#ffffff'],
    [{ shadow: 'lift' }, '--od-shadow', '0 1vmin 3vmin rgba(0, 0, 0, 0.24)'],
    [{ font_heading: 'serif' }, '--od-font-heading', undefined],
    [{ radius: 2 }, '--od-radius-scale', undefined],
    [{ shadow: 'toString' }, '--od-shadow', undefined],
  ];
  for (const [theme, name, value] of cases) {
    const line = lineOf(D.themeCss(theme), name);
    assert.equal(line, value === undefined ? undefined : '  ' + name + ': ' + value + ';', JSON.stringify(theme));
  }
  for (const name of ['--od-muted', '--od-surface', '--od-border']) {
    assert.equal(lineOf(D.themeCss({ background: 'red' }), name), lineOf(plainDefault, name), name);
    assert.equal(lineOf(D.themeCss({ background: '#FFF' }), name), lineOf(plainDefault, name), name);
  }
});

test('furniture: numbers, skips, escapes and the date', () => {
  const block = D.fieldsBlock({ show_slide_number: true }, 2, 10);
  assert.match(block, /<span data-od-field="footer-text"><\/span>\n {4}<span data-od-field="date"><\/span>\n {4}<span data-od-field="slide-number">3 \/ 10<\/span>/);
  assert.match(D.fieldsBlock({ show_slide_number: true, number_only: true }, 2, 10), /slide-number">3<\/span>/);
  assert.equal(D.fieldsBlock({ show_slide_number: true, skip_first_slide: true }, 0, 3), '');
  const old = D.injectFields('<body></body>', { header: 'H' }, 0, 3);
  assert.equal(D.injectFields(old, { show_slide_number: true, skip_first_slide: true }, 0, 3), '<body></body>');
  assert.match(D.fieldsBlock({ header: '<a & "b"> it\'s' }, 0, 1), />&lt;a &amp; &quot;b&quot;&gt; it's<\/div>/);
  assert.match(D.fieldsBlock({ show_date: true, fixed_date: '  ' }, 0, 1), /date">14 December 2026<\/span>/);
  const today = D.fieldsBlock({ show_date: true, date_mode: 'today' }, 0, 1);
  assert.ok(today.includes('<script data-od-generated="fields">document.querySelectorAll(\'[data-od-field="date"]\')' +
    '.forEach(function(n){n.textContent=new Date().toLocaleDateString(undefined,{year:\'numeric\',month:\'long\',' +
    'day:\'numeric\'});});</script>\n<!-- === END FIELDS === -->\n'));
  const slide = '<body><p>x</p></body>';
  const once = D.injectFields(slide, { footer: 'F' }, 0, 1);
  assert.equal(D.injectFields(once, { footer: 'F' }, 0, 1), once);
});

test('style blocks: placement, absent and blank effects and size', () => {
  const typed = D.applySlideCss('<style type="text/css">.a{}</style>', 'g{}', {}, 'e{}', 's{}');
  const at = (marker) => typed.indexOf(marker);
  assert.ok(typed.startsWith('<style type="text/css">\n/* === OVRADECK THEME === */'));
  assert.ok(at('THEME') < at('GLOBAL CSS') && at('GLOBAL CSS') < at('EFFECTS') &&
    at('EFFECTS') < at('.a{}') && at('.a{}') < at('OVRADECK SIZE'));
  assert.equal(D.applySlideCss('<body></body>', '', {}), '<head><style>\n/* === OVRADECK THEME === */\n' +
    D.themeCss({}) + '\n/* === END THEME === */\n</style></head>\n<body></body>');

  const base = D.applySlideCss('<style>.a{}</style>', '', null, 'e{}', 's{}');
  const cases = [
    ['effects absent keeps them', [undefined, undefined], true, true],
    ['effects null keeps them', [null, null], true, true],
    ['empty effects remove them', ['', undefined], false, true],
    ['empty size removes it', [undefined, ''], true, false],
  ];
  for (const [label, [effects, size], hasEffects, hasSize] of cases) {
    const out = D.applySlideCss(base, '', null, effects, size);
    assert.equal(out.includes('e{}'), hasEffects, label);
    assert.equal(out.includes('s{}'), hasSize, label);
  }
  const lone = '<style>/* === OVRADECK EFFECTS === */ .a{}</style>';
  assert.equal(D.applySlideCss(lone, '', null, undefined, undefined), lone);
});

test('withoutSlideAction takes out the first slide link and the first tip', () => {
  const cases = [
    ['<a data-od-action="slide:ab12" data-od-action-tip="Go" href="#">', '<a href="#">'],
    ['<a\ndata-od-action="slide:x">', '<a>'],
    ['<a data-od-action="url:x" data-od-action-tip="t">', '<a data-od-action="url:x">'],
    ['<a x="1"data-od-action="slide:k">', '<a x="1"data-od-action="slide:k">'],
    ['<a data-od-action="slide:open', '<a data-od-action="slide:open'],
  ];
  for (const [tag, expected] of cases) assert.equal(D.withoutSlideAction(tag), expected, tag);
});
