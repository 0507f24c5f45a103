'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { DECKIO, loadPage, plain, outcome } = require('../lib/load.js');

const DISPATCH = path.resolve(__dirname, '../../../host/lib/src/commands/dispatch.cpp');

// The host's command names, read from its one table of them: the rows
// `{"name", S}` / `{"name", A}` of `kCommands`, whose declared size must
// match what was read, so a change of layout fails here instead of
// silently reading fewer names.
function hostCommandNames() {
  const source = fs.readFileSync(DISPATCH, 'utf8');
  const table = /std::array<CommandName,\s*(\d+)>\s*kCommands\s*=\s*\{\{([\s\S]*?)\}\};/.exec(source);
  assert.ok(table, 'kCommands not found in ' + DISPATCH);
  const names = [...table[2].matchAll(/\{\s*"([a-z0-9_]+)"\s*,\s*[SA]\s*\}/g)].map((m) => m[1]);
  assert.equal(names.length, Number(table[1]), 'rows read against the declared size');
  return names;
}

// Host commands only the desktop's own chrome calls; the stand-in leaves
// them unanswered on purpose.
const NOT_STOOD_IN = [
  'about_info', 'delete_user_template', 'get_facilitator_slide', 'name_in_documents_get',
  'name_in_documents_preview', 'name_in_documents_set', 'package_managed', 'titlebar_appearance',
  'titlebar_default', 'titlebar_install', 'titlebar_max_hovered', 'titlebar_set_max_button',
];
const STANDIN_ONLY = [
  'standin_setup', 'standin_file_image', 'standin_origin_asked', 'standin_revealed',
  'standin_file_watch', 'standin_written_exports',
];

const noStandin = (cmd) => 'No browser stand-in for the command ' + cmd +
  '. Add one to deckio or the control that calls it cannot be tested outside the desktop.';

test('COMMANDS is the host\'s table less what only the desktop answers, plus the stand-in\'s own', () => {
  const host = hostCommandNames();
  assert.equal(host.length, 125);
  for (const name of NOT_STOOD_IN) assert.ok(host.includes(name), name + ' is a host command');
  const expected = host.filter((name) => !NOT_STOOD_IN.includes(name)).concat(STANDIN_ONLY).sort();
  const { COMMANDS } = loadPage(['text-scan', 'sections', ...DECKIO]).DeckIO;
  assert.deepEqual(plain(COMMANDS).sort(), expected);
  assert.equal(COMMANDS.length, 119);
});

test('the commands left out reject with the sentence that names them', async () => {
  const { DeckIO } = loadPage(['text-scan', 'sections', ...DECKIO]);
  DeckIO.seed();
  for (const name of NOT_STOOD_IN) {
    const { error } = await outcome(DeckIO.invoke(name, {}));
    assert.equal(error && error.message, noStandin(name), name);
  }
});
