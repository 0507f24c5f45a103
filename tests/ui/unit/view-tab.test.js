'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');

const { EditorView: V, EditorPageSetup: P } = loadPage(['view-tab', 'page-setup']);
const DEFAULTS = { sidebar: true, notes: true, thumbnails: true, inspector: true, console: false,
  ruler: false, grid: false, guides: false, snap: false, safe: false };

test('remembered view switches are merged switch by switch, booleans only', () => {
  const cases = [
    ['nothing remembered', null, DEFAULTS],
    ['not JSON', 'not json', DEFAULTS],
    ['JSON that is no object', '[true]', DEFAULTS],
    ['JSON null', 'null', DEFAULTS],
    ['some switches', '{"ruler":true,"notes":false}', Object.assign({}, DEFAULTS, { ruler: true, notes: false })],
    ['a switch that is no boolean, and one unknown', '{"grid":"yes","console":1,"zoom":true,"safe":true}', Object.assign({}, DEFAULTS, { safe: true })],
  ];
  for (const [name, text, expected] of cases) assert.deepEqual(plain(V.mergePrefs(text)), expected, name);
  assert.deepEqual(plain(V.VIEW_DEFAULTS), DEFAULTS);
  assert.equal(V.VIEW_PREFS_KEY, 'viewPrefs');
});

test('a console line keeps the bridge\'s levels, turns any other into "log" and cuts its text', () => {
  const cases = [
    [{ level: 'error', text: 'boom' }, { level: 'error', text: 'boom' }],
    [{ level: 'trace', text: 'x' }, { level: 'log', text: 'x' }],
    [{ text: '<img src=x onerror=alert(1)>' }, { level: 'log', text: '<img src=x onerror=alert(1)>' }],
    [{ level: 'warn' }, { level: 'warn', text: '' }],
    [null, { level: 'log', text: '' }],
    [{ level: 'info', text: 42 }, { level: 'info', text: '42' }],
  ];
  for (const [entry, expected] of cases) assert.deepEqual(plain(V.consoleLine(entry)), expected, JSON.stringify(entry));
  assert.equal(V.consoleLine({ text: 'y'.repeat(2500) }).text.length, 2000);
  assert.equal(V.errorCountText([]), '');
  assert.equal(V.errorCountText([{ level: 'warn' }]), '');
  assert.equal(V.errorCountText([{ level: 'error' }, { level: 'log' }]), '1 error');
  assert.equal(V.errorCountText([{ level: 'error' }, { level: 'error' }]), '2 errors');
});

test('the dialog\'s controls make the whole fields record, blank texts as none', () => {
  assert.deepEqual(plain(P.fieldsRecord({ header: '   ', footer: '  Q3 <b>&</b> ', number: true, date: false, dateMode: 'today', fixedDate: ' ',
    skipFirst: true, numberOnly: false })), {
    header: null, footer: 'Q3 <b>&</b>', show_slide_number: true, show_date: false, date_mode: 'today', fixed_date: null,
    skip_first_slide: true, number_only: false,
  });
  assert.deepEqual(plain(P.fieldsRecord({ dateMode: 'sometime', fixedDate: '12 August 2026' })), {
    header: null, footer: null, show_slide_number: false, show_date: false, date_mode: 'fixed', fixed_date: '12 August 2026',
    skip_first_slide: false, number_only: false,
  });
});
