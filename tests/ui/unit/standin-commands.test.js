'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { DECKIO, loadPage, plain, outcome } = require('../lib/load.js');

const REPO = path.resolve(__dirname, '../../..');
const BUILD = process.env.OVRA_BUILD_DIR || path.join(REPO, 'build');
const NAMES = path.join(BUILD, 'host/lib/command_names.txt');

// The host's command names, as the build writes them from its one table:
// one a line, in ascending order, each once.
function hostCommandNames() {
  assert.ok(fs.existsSync(NAMES), 'build the host first (scripts/build.sh): ' + NAMES + ' is missing');
  const names = fs.readFileSync(NAMES, 'utf8').split('\n');
  assert.equal(names.pop(), '', 'the list ends with a line break');
  for (const name of names) assert.match(name, /^[a-z][a-z0-9_]*$/, 'a command name');
  assert.deepEqual(names, [...new Set(names)].sort(), 'ascending, each once');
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
