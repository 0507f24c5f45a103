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
  'about_info', 'delete_user_template', 'draw_page_picture', 'get_facilitator_slide', 'name_in_documents_get',
  'name_in_documents_preview', 'name_in_documents_set', 'package_managed', 'read_deck_picture', 'titlebar_appearance',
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
  assert.equal(COMMANDS.length, 120);
});

test('the commands left out reject with the sentence that names them', async () => {
  const { DeckIO } = loadPage(['text-scan', 'sections', ...DECKIO]);
  DeckIO.seed();
  for (const name of NOT_STOOD_IN) {
    const { error } = await outcome(DeckIO.invoke(name, {}));
    assert.equal(error && error.message, noStandin(name), name);
  }
});

// Every host command the bridge does not report as a change of the open
// deck, by why: so that a new command is sorted into one list or the other
// and never left out of what counts as unsaved.
const LEAVE_THE_DECK = {
  'read it': [
    'deck_file', 'deck_origin', 'get_comments', 'get_deck_fields', 'get_export_slide', 'get_facilitator_slide',
    'get_facilitator_slide_raw', 'get_global_css', 'get_narration', 'get_show_setup', 'get_slide',
    'get_slide_hide_fields', 'get_slide_ids', 'get_slide_info', 'get_slide_raw', 'get_slide_size',
    'get_theme_css', 'get_total_slides', 'import_source_bytes', 'inline_slide_images', 'keeps_pptx_source',
    'list_assets', 'list_data_files', 'narration_slide_lengths', 'read_data_file', 'read_deck_picture', 'read_narration_bytes',
  ],
  'open, leave or save it': [
    'cleanup_scratch', 'clear_import_source', 'convert_done', 'convert_job', 'convert_save_deck',
    'create_scratch_presentation', 'get_initial_path', 'import_pptx', 'launch_refusal', 'load_presentation',
    'open_recent', 'prepare_origin_save', 'save_as_odsl', 'save_presentation',
  ],
  'write elsewhere': [
    'add_pdf_presentation_features', 'add_pptx_comments', 'add_pptx_transitions', 'choose_export_folder',
    'export_narration', 'export_to_folder', 'keep_pptx_source', 'save_export_file', 'write_granted_export',
  ],
  'keep the person\'s settings, lists and templates': [
    'add_recent_file', 'cache_platform_templates', 'cached_platform_templates', 'delete_user_template',
    'get_recent_files', 'get_setting', 'list_model_library', 'list_user_templates', 'name_in_documents_get',
    'name_in_documents_preview', 'name_in_documents_set', 'remove_recent_file', 'save_user_template', 'set_setting',
  ],
  'watch the file': ['file_check', 'file_keep', 'file_unwatch', 'file_watch'],
  'serve the program, its window and the account': [
    'about_info', 'account_destinations', 'account_exchange', 'account_sign_out', 'account_signed_in',
    'account_whoami', 'await_sign_in', 'begin_sign_in', 'can_update_in_place', 'cancel_sign_in',
    'clear_macos_quarantine', 'draw_page_picture', 'open_external', 'open_folder_dialog', 'open_in_browser',
    'open_presentation_dialog', 'package_managed', 'pdf_text_font', 'reveal_in_folder', 'screenshot_sources',
    'screenshot_take', 'set_stay_awake', 'titlebar_appearance', 'titlebar_default', 'titlebar_install',
    'titlebar_max_hovered', 'titlebar_set_max_button',
  ],
};

test('every host command either changes the open deck, as the bridge reports, or is known to leave it', () => {
  const host = hostCommandNames();
  const { DECK_CHANGES } = loadPage([...DECKIO]).DeckIO;
  const changes = plain(DECK_CHANGES);
  const leaving = Object.values(LEAVE_THE_DECK).flat();
  for (const name of changes.concat(leaving)) assert.ok(host.includes(name), name + ' is a host command');
  assert.deepEqual(changes.filter((name) => leaving.includes(name)), [], 'in both lists');
  assert.deepEqual(host.filter((name) => !changes.includes(name) && !leaving.includes(name)), [], 'sorted into neither list');
});
