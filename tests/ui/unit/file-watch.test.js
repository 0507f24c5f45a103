'use strict';
// The changed-file bar's controller with no page: the questions it asks,
// in which order, what each answer asks of the host and of the document,
// and the question before a save.

const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');

const { OvraFileWatch: W } = loadPage(['shell/file-watch']);

const settle = () => new Promise((r) => setImmediate(r));

// A window showing the given files, each a document that records what it
// is asked; `reload` answers what `reloads` says for it.
function setup({ open = ['/d/a.ovdk'], reloads = {}, confirm = () => true, dirty = {} } = {}) {
  const calls = [];
  const shown = [];
  const marks = [];
  const reloaded = [];
  const docs = new Set(open);
  const ctl = W.controller({
    invoke: (cmd, args) => {
      calls.push([cmd, args.id]);
      return Promise.resolve(null);
    },
    doc: (id) => (docs.has(id) ? {
      name: id.split('/').pop(),
      dirty: () => !!dirty[id],
      markDirty: () => marks.push(id),
      reload: () => {
        reloaded.push(id);
        const r = reloads[id];
        if (r instanceof Error) return Promise.reject(r);
        return Promise.resolve(r === undefined ? true : r);
      },
    } : null),
    show: (state) => shown.push(state ? [state.id, state.change, state.text] : null),
    confirm: (name) => Promise.resolve(confirm(name)),
  });
  return { ctl, calls, shown, marks, reloaded, docs };
}

test('describe: the bar\'s words and buttons', () => {
  const cases = [
    ['changed, clean', 'changed', { name: 't.ovdk', dirty: () => false },
      '\u201ct.ovdk\u201d was changed by another program.', ['reload', 'keep']],
    ['changed with unsaved edits', 'changed', { name: 't.ovdk', dirty: () => true },
      '\u201ct.ovdk\u201d was changed by another program. Reload discards your unsaved changes.', ['reload', 'keep']],
    ['changed with edits and a copy to save', 'changed', { name: 't.ovdk', dirty: () => true, saveCopy() {} },
      '\u201ct.ovdk\u201d was changed by another program. Reload discards your unsaved changes.', ['reload', 'keep', 'copy']],
    ['removed', 'removed', { name: 't.ovdk' },
      '\u201ct.ovdk\u201d was deleted or moved. Your version is still open; Save writes it back.', ['dismiss']],
    ['removed from a reader', 'removed', { name: 't.ovdk', cannotSave: true },
      '\u201ct.ovdk\u201d was deleted or moved. This window shows what it has already read.', ['dismiss']],
  ];
  for (const [why, change, doc, text, actions] of cases) {
    const d = W.describe(change, doc);
    assert.equal(d.text, text, why);
    assert.deepEqual(plain(d.actions.map((a) => a.action)), actions, why);
  }
  assert.deepEqual(plain(W.describe('changed', { name: 'x', dirty: () => false }).actions.map((a) => a.label)),
    ['Reload', 'Keep this version']);
});

test('one question per file, updated in place; the oldest file is asked first', async () => {
  const { ctl, shown, marks } = setup({ open: ['/d/a.ovdk', '/d/b.ovdk'] });
  ctl.changed('/d/other.ovdk', 'changed');
  ctl.changed('/d/a.ovdk', 'renamed');
  assert.deepEqual(shown, [], 'a file not open here and an unknown change are ignored');

  ctl.changed('/d/a.ovdk', 'changed');
  ctl.changed('/d/b.ovdk', 'changed');
  ctl.changed('/d/a.ovdk', 'removed');
  assert.deepEqual(plain([...ctl.pending]), [['/d/a.ovdk', 'removed'], ['/d/b.ovdk', 'changed']]);
  assert.deepEqual(shown.map((s) => s && s.slice(0, 2)), [['/d/a.ovdk', 'changed'], ['/d/a.ovdk', 'removed']],
    'b waits while a is on show; a further change to a updates the bar');
  assert.deepEqual(marks, ['/d/a.ovdk'], 'a removed file is unsaved at once');

  ctl.changed('/d/a.ovdk', 'changed');
  assert.equal(ctl.current.change, 'changed');
  await ctl.answer('keep');
  assert.deepEqual(marks, ['/d/a.ovdk', '/d/a.ovdk'], 'removed, then changed: still unsaved, and kept');
  assert.deepEqual(plain(ctl.current), { id: '/d/b.ovdk', change: 'changed' }, 'then the other file');
});

test('each answer: what reaches the host, the document and the bar', async () => {
  const cases = [
    ['reload that reads', 'reload', {}, [['file_keep', '/d/a.ovdk']], ['/d/a.ovdk'], [], []],
    ['reload that reads nothing asks again', 'reload', { '/d/a.ovdk': false },
      [['file_keep', '/d/a.ovdk']], ['/d/a.ovdk'], [], [['/d/a.ovdk', 'changed']]],
    ['reload that fails asks again', 'reload', { '/d/a.ovdk': new Error('gone') },
      [['file_keep', '/d/a.ovdk']], ['/d/a.ovdk'], [], [['/d/a.ovdk', 'changed']]],
    ['keep', 'keep', {}, [['file_keep', '/d/a.ovdk']], [], ['/d/a.ovdk'], []],
    ['dismiss', 'dismiss', {}, [], [], [], []],
  ];
  for (const [why, action, reloads, calls, reloaded, marks, left] of cases) {
    const s = setup({ reloads });
    s.ctl.changed('/d/a.ovdk', 'changed');
    await s.ctl.answer(action);
    assert.deepEqual(s.calls, calls, why);
    assert.deepEqual(s.reloaded, reloaded, why);
    assert.deepEqual(s.marks, marks, why);
    assert.deepEqual(plain([...s.ctl.pending]), left, why);
    assert.deepEqual(s.ctl.current && [s.ctl.current.id, s.ctl.current.change], left[0] || null, why);
  }
});

test('beforeSave asks only over an unanswered change: "Save over it" accepts the file, Cancel stops', async () => {
  const cases = [
    ['nothing pending', null, true, true, 0, []],
    ['removed pending needs no question', 'removed', true, true, 0, []],
    ['changed, Save over it', 'changed', true, true, 1, [['file_keep', '/d/a.ovdk']]],
    ['changed, Cancel', 'changed', false, false, 1, []],
  ];
  for (const [why, change, yes, expected, asked, calls] of cases) {
    const names = [];
    const s = setup({ confirm: (name) => { names.push(name); return yes; } });
    if (change) s.ctl.changed('/d/a.ovdk', change);
    assert.equal(await s.ctl.beforeSave('/d/a.ovdk'), expected, why);
    assert.equal(names.length, asked, why);
    if (asked) assert.equal(names[0], 'a.ovdk', why);
    assert.deepEqual(s.calls, calls, why);
    if (change === 'changed') assert.equal(s.ctl.pending.has('/d/a.ovdk'), !yes, why);
  }
});

test('track registers the one file shown and drops the one before; checkAll looks at it again', async () => {
  const s = setup({ open: ['/d/a.ovdk', '/d/b.ovdk'] });
  s.ctl.track('/d/a.ovdk');
  s.ctl.track('/d/a.ovdk');
  s.ctl.changed('/d/a.ovdk', 'changed');
  s.ctl.track('/d/b.ovdk');
  s.ctl.checkAll();
  s.ctl.track('');
  s.ctl.checkAll();
  await settle();
  assert.deepEqual(s.calls, [
    ['file_watch', '/d/a.ovdk'],
    ['file_unwatch', '/d/a.ovdk'],
    ['file_watch', '/d/b.ovdk'],
    ['file_check', '/d/b.ovdk'],
    ['file_unwatch', '/d/b.ovdk'],
  ]);
  assert.equal(s.ctl.pending.size, 0, 'the question about the file left behind goes with it');
  assert.equal(s.shown[s.shown.length - 1], null);
});

test('a question whose document has closed is dropped when the next is shown', async () => {
  const s = setup({ open: ['/d/a.ovdk', '/d/b.ovdk'] });
  s.ctl.changed('/d/a.ovdk', 'changed');
  s.ctl.changed('/d/b.ovdk', 'changed');
  s.docs.delete('/d/b.ovdk');
  await s.ctl.answer('keep');
  assert.equal(s.ctl.current, null);
  assert.equal(s.ctl.pending.size, 0);
});
