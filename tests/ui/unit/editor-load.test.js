'use strict';
// The editor's files loaded one after another into one `vm` context, as
// the page loads them: together they leave one global, `Editor`, frozen,
// with exactly the members other modules use and no hook for more files,
// beside the window functions of a broadcast and of joining a talk.
// Set-up waits for the document, which never comes here.

const test = require('node:test');
const assert = require('node:assert/strict');
const vm = require('node:vm');
const { loadPage, addScript } = require('../lib/load.js');
const { EDITOR_SCRIPTS } = require('../../shared/main-page.js');

const METHODS = ['restoreTitle', 'openEditor', 'forgetDeck', 'importPptx', 'showNewPresentationModal', 'convertExportPdf',
  'convertExportPptx', 'sameFilePath', 'effectsCssFor', 'saveCurrentSlide', 'addSlideAfter', 'saveBeforeUpdate',
  'confirmSaveBeforeAction', 'installCloseGuard', 'installFileWatch', 'onCanvasSelect'];
// What each reading member answers before a deck is open.
const READINGS = { convertDeck: null, currentSlideIndex: 0, canvasSelection: null, isDirty: false, previewPending: false };

function loaded() {
  const waiting = [];
  const document = { readyState: 'loading', addEventListener: (type) => waiting.push(type) };
  const win = loadPage([], { document });
  const before = Object.keys(win);
  for (const name of EDITOR_SCRIPTS) addScript(win, name);
  return { win, before, waiting, Editor: vm.runInContext('Editor', win) };
}

test('the editor files publish one frozen Editor with its members and nothing else', () => {
  const { win, before, waiting, Editor } = loaded();
  assert.deepEqual(Object.keys(win).filter((k) => !before.includes(k)).sort(),
    ['Editor', '__odStreamInteract', '__odStreamShow', 'joinByCode']);
  // The broadcast's hooks exist only while a broadcast runs.
  assert.deepEqual([win.__odStreamShow, win.__odStreamInteract, typeof win.joinByCode], [null, null, 'function']);
  assert.equal(win.Editor, Editor);
  assert.ok(Object.isFrozen(Editor));
  assert.deepEqual(Reflect.ownKeys(Editor).slice().sort(), METHODS.concat(Object.keys(READINGS)).sort());
  for (const name of METHODS) assert.equal(typeof Editor[name], 'function', name);
  for (const [name, value] of Object.entries(READINGS)) assert.equal(Editor[name], value, name);
  assert.deepEqual(waiting, ['DOMContentLoaded']);
});
