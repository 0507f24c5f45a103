'use strict';
// File formats without a document: registering and its refusals, the
// capability table's problems, lookups, the sentences of the loss notice,
// the tracked format and where Save goes.

const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');

const fresh = () => loadPage(['shell/formats']).OvraFormats;

const DOCX = {
  id: 'docx', label: 'Word', ext: 'docx', description: 'For Word users',
  capabilities: {
    features: [
      { id: 'tables', label: 'Tables', state: 'carried' },
      { id: 'comments', label: 'Comments', state: 'writer-gap', reason: 'Comments are not written yet.', detect: '.comment' },
      { id: 'macros', label: 'Macros', state: 'format-limit', reason: 'The file kind holds no scripts.', detect: 'fact:scripts',
        spec: 'section 17', negativeControl: 'a file with a script is refused' },
      { id: 'charts', label: 'Charts', state: 'unverified', note: 'Nobody has tried charts.', detect: '[data-chart]' },
    ],
  },
};
const SUITE = { formats: [{ id: 'page', label: 'OvraPage', ext: 'ovpg', own: true }, DOCX,
  { id: 'odt', label: 'OpenDocument', ext: 'odt', status: 'coming' }] };

test('register refuses a registry it cannot trust, with one sentence each', () => {
  const F = fresh();
  const own = { id: 'page', label: 'OvraPage', ext: 'ovpg', own: true };
  const cases = [
    ['no spec', 'app', undefined, "register(app, { formats: [...] }) needs at least the suite's own format"],
    ['no formats', 'app', { formats: [] }, "register(app, { formats: [...] }) needs at least the suite's own format"],
    ['no application', '', { formats: [own] }, "register(app, { formats: [...] }) needs at least the suite's own format"],
    ['own not first', 'app', { formats: [DOCX, own] }, "the first format of app must be the suite's own"],
    ['no extension', 'app', { formats: [own, { id: 'x', label: 'X' }] }, 'a format needs id, label and ext'],
    ['an id twice', 'app', { formats: [own, { id: 'page', label: 'Again', ext: 'pg' }] }, 'format page is registered twice for app'],
    ['a table with problems', 'app', { formats: [own, { id: 'x', label: 'X', ext: 'x', capabilities: { features: [
      { id: 'a', label: 'A', state: 'writer-gap', reason: 'We cannot hold it.', detect: '.a' },
      { id: 'a', label: 'A', state: 'carried' }] } }] },
    'capabilities of app/x: a is a writer gap and its reason says the format cannot hold it; a appears twice'],
  ];
  for (const [what, app, spec, sentence] of cases) {
    assert.throws(() => F.register(app, spec), (e) => e.message === sentence, what);
  }
  assert.deepEqual(plain(F.formatsFor('app')), [], 'nothing refused is kept');
});

test('a capability table names each problem', () => {
  const F = fresh();
  const S = 'says neither how a document using it is found (detect) nor why it cannot be (undetectable)';
  const cases = [
    ['no table', undefined, ['no features list']],
    ['no list', { features: 'x' }, ['no features list']],
    ['a sound table', DOCX.capabilities, []],
    ['no id or label', { features: [{ id: 'a' }, { label: 'B' }, null] },
      ['a feature has no id or label', 'a feature has no id or label', 'a feature has no id or label']],
    ['an unknown state', { features: [{ id: 'a', label: 'A', state: 'maybe' }, { id: 'b', label: 'B' }] },
      ['a has state "maybe"', 'b has state null']],
    ['unverified without a note or a way to find it', { features: [{ id: 'u', label: 'U', state: 'unverified' }] },
      ['u is unverified and says what is not known (note)', 'u is unverified and ' + S]],
    ['unverified and undetectable', { features: [{ id: 'u', label: 'U', state: 'unverified', note: 'n', undetectable: 'no trace' }] }, []],
    ['not carried, without reason or detection', { features: [{ id: 'g', label: 'G', state: 'writer-gap', reason: '  ' }] },
      ['g is not carried and gives no reason', 'g is not carried and ' + S]],
    ['a writer gap blaming the format', { features: [
      { id: 'a', label: 'A', state: 'writer-gap', reason: "Word can't show it.", detect: '.a' },
      { id: 'b', label: 'B', state: 'writer-gap', reason: 'The file does NOT SUPPORT it.', detect: '.b' },
      { id: 'c', label: 'C', state: 'writer-gap', reason: 'Unsupported here.', detect: '.c' },
      { id: 'd', label: 'D', state: 'writer-gap', reason: 'Cannotated is not a word we look for.', detect: '.d' },
    ] }, ['a is a writer gap and its reason says the format cannot hold it',
      'b is a writer gap and its reason says the format cannot hold it',
      'c is a writer gap and its reason says the format cannot hold it']],
    ['a format limit without its citation or control', { features: [
      { id: 'f', label: 'F', state: 'format-limit', reason: 'Not in the format.', undetectable: 'x' }] },
    ['f is a format limit with no spec citation', 'f is a format limit with no negative control']],
  ];
  for (const [what, table, want] of cases) assert.deepEqual(plain(F.validateTable(table)), want, what);
});

test('lookups and states of a registered suite', () => {
  const F = fresh();
  F.register('page', SUITE);
  const cases = [
    [F.fromPath('page', '/home/me/Report.DOCX'), 'docx'],
    [F.fromPath('page', 'notes.ovpg'), 'page'],
    [F.fromPath('page', 'archive.zip'), null],
    [F.fromPath('page', 'no-extension'), null],
    [F.label('page', 'docx'), 'Word (.docx)'],
    [F.label('page', 'rtf'), 'rtf'],
    [F.ownFormat('page').id, 'page'],
    [F.formatInfo('page', 'odt').reason, 'Working in this format comes after Word.'],
    [F.formatInfo('other', 'docx'), null],
    [F.state('page', 'page', 'anything'), 'carried'],
    [F.state('page', 'docx', 'comments'), 'writer-gap'],
    [F.state('page', 'docx', 'typo'), 'unknown'],
    [F.state('page', 'odt', 'comments'), 'carried'],
    [F.blockedReason('page', 'docx', 'tables'), false],
    [F.blockedReason('page', 'docx', 'charts'), false],
    [F.blockedReason('page', 'docx', 'comments'), 'Comments are not written yet.'],
    [F.blockedReason('page', 'docx', 'typo'), 'This control is not in the Word (.docx) feature list yet.'],
  ];
  cases.forEach(([got, want], i) => assert.equal(got, want, 'case ' + i));
  assert.deepEqual(plain(F.unknownFeatures('page', 'docx', ['tables', 'typo', 'macros'])), ['typo']);
  const copy = F.formatsFor('page');
  copy.pop();
  assert.equal(F.formatsFor('page').length, 3, 'a copy of the list');

  const told = [];
  F.onBlocked('page', (reason, feature) => told.push(feature + ': ' + reason));
  assert.equal(F.allow('page', 'docx', 'tables'), true);
  assert.equal(F.allow('page', 'docx', 'comments'), false);
  assert.equal(F.allow('page', 'docx', 'macros', (reason) => told.push('own ' + reason)), false);
  assert.deepEqual(told, ['comments: Comments are not written yet.', 'own The file kind holds no scripts.']);
});

test('the sentences of the notice', () => {
  const F = fresh();
  const items = 'abcdefghij'.split('').map((x, i) => ({ item: '<' + x + '>', count: i === 0 ? 3 : 1 }));
  assert.equal(F.otherSentence(items.slice(0, 2)),
    'This document has formatting OvraPage does not make, from a paste, an import or a template: <a> (3), <b>. ' +
    'Word may show those parts differently, so look them over in Word after saving.');
  assert.match(F.otherSentence(items), /: <a> \(3\), <b>, <c>, <d>, <e>, <f>, <g>, <h>, and 2 more\. Word may/);
  assert.equal(F.notCheckedSentence([{ label: 'Charts', count: 2 }, { label: 'Text Boxes', count: 1 }]),
    'OvraPage has not checked what Word keeps of: charts (2), text boxes.');
  const pics = [
    { n: 1, alt: 'A map', left: 'it is too large', detail: '40 MB', where: 'on page 2' },
    { n: 2, alt: '', left: 'it is a link', detail: '', where: 'in the header' },
    { n: 3, left: 'x', where: 'y' }, { n: 4, left: 'x', where: 'y' }, { n: 5, left: 'x', where: 'y' },
    { n: 6, left: 'x', where: 'y' }, { n: 7, left: 'x', where: 'y' },
  ];
  const left = F.leftOutSentences(pics);
  assert.deepEqual(plain([left[0], left[1], left[5], left.length]), [
    'Picture 1 (A map) will not be in the Word file: it is too large (40 MB). It is on page 2.',
    'Picture 2 will not be in the Word file: it is a link. It is in the header.',
    '2 more pictures will not be in the Word file either.',
    6,
  ]);
  assert.deepEqual(plain(F.lossSentences([
    { label: 'Comments', count: 4, reason: 'Comments are not written yet.' },
    { label: 'Macros', count: 1, reason: 'No scripts' },
  ])), ['Comments (4): Comments are not written yet, so it would be left out.', 'Macros: No scripts, so it would be left out.']);
  for (const empty of [F.otherSentence([]), F.notCheckedSentence(), plain(F.leftOutSentences([])), plain(F.lossSentences())]) {
    assert.deepEqual(empty, typeof empty === 'string' ? '' : []);
  }
  assert.equal(F.lossTitle({ intent: 'save', fileLabel: 'PowerPoint file' }), 'Before this replaces the PowerPoint file');
  assert.equal(F.lossTitle({ intent: 'save' }), 'Before this replaces the file');
  assert.equal(F.lossTitle({}), 'Before the format changes');
});

test('a tracked format changes only the ways a document may change it', () => {
  const F = fresh();
  F.register('page', SUITE);
  assert.throws(() => F.track('page', 'rtf'), /^Error: unknown format rtf for page$/);
  const heard = [];
  const t = F.track('page', 'page', { onChange: (next, old, via) => heard.push([next, old, via].join(' ')) });
  const later = [];
  const stop = t.subscribe((next) => later.push(next));
  t.set('page');
  t.set('docx');
  t.markEdited();
  assert.equal(t.edited(), true);
  assert.throws(() => t.set('page'), /the format is set before the first edit; use convert\(\) after it/);
  assert.throws(() => t.convert('page'), /a format change on a document with content goes through Save as/);
  assert.throws(() => t.convert('rtf', 'save-as'), /unknown format rtf for page/);
  t.convert('page', 'save-as');
  F.allowDirectChange(true);
  stop();
  t.convert('docx');
  t.reset('docx');
  t.reset('page');
  assert.equal(t.edited(), false);
  assert.deepEqual(heard, ['docx page set', 'page docx save-as', 'docx page direct', 'page docx reset']);
  assert.deepEqual(later, ['docx', 'page']);

  const cases = [
    [{ app: 'page', format: 'page', path: '/d/a.ovpg' }, { action: 'write', path: '/d/a.ovpg', format: 'page' }],
    [{ app: 'page', format: 'page', path: '/d/a.ovpg', saveAs: true }, { action: 'pick', format: 'page', extensions: ['ovpg', 'docx'] }],
    [{ app: 'page', format: 'docx' }, { action: 'pick', format: 'docx', extensions: ['docx', 'ovpg'] }],
  ];
  for (const [request, want] of cases) assert.deepEqual(plain(F.routeSave(request)), want, JSON.stringify(request));
  assert.throws(() => F.routeSave({ app: 'page', format: 'odf' }), /unknown format odf for page/);
});
