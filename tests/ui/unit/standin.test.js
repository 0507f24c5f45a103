'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { DECKIO, loadPage, plain, outcome } = require('../lib/load.js');

// A page with a fresh stand-in, and shorthands for its calls.
function page(deck, extra) {
  const { DeckIO } = loadPage(['text-scan', 'sections', ...DECKIO], extra);
  if (deck !== false) DeckIO.seed(deck);
  const call = async (cmd, args) => plain(await DeckIO.invoke(cmd, args));
  const refusal = async (cmd, args) => {
    const { value, error } = await outcome(DeckIO.invoke(cmd, args));
    assert.ok(error, cmd + ' should be refused, answered ' + JSON.stringify(value));
    return typeof error === 'string' ? 'text: ' + error : error.message;
  };
  return { DeckIO, call, refusal };
}

const slides = (...titles) => ({ slides: titles.map((title) => ({ title })) });
const numbers = { show_slide_number: true };

test('adding slides: index answered, styling and furniture written', async () => {
  const { call } = page();
  assert.equal(await call('add_slide', {}), 1);
  assert.equal(await call('add_slide', {}), 2);
  assert.ok((await call('get_slide', { index: 2 })).includes('/* === OVRADECK THEME === */'));
  assert.equal((await call('get_slide_info', { index: 2 })).title, 'Slide 3');
  const cases = [
    [{ afterIndex: -5, title: 'first' }, 0],
    [{ afterIndex: 0, title: 'second' }, 1],
    [{ afterIndex: 99, title: 'last' }, 5],
    [{ afterIndex: 'x', title: 'after last' }, 6],
  ];
  for (const [args, index] of cases) {
    assert.equal(await call('add_slide', args), index, JSON.stringify(args));
    assert.equal((await call('get_slide_info', { index })).title, args.title);
  }
  const raw = await call('get_slide_raw', { index: 0 });
  assert.ok(!raw.html.includes('OVRADECK'), 'the editor copy carries no generated block');
  assert.equal(raw.transition, null);
});

test('deleting: the only slide stays, sections pass on, links to the slide go', async () => {
  const one = page();
  const before = one.DeckIO.digest();
  assert.equal(await one.refusal('delete_slide', { index: 0 }), 'A presentation needs at least one slide');
  assert.equal(one.DeckIO.digest(), before);

  const link = (id) => '<body><a data-od-action="slide:' + id + '" data-od-action-tip="Go">x</a></body>';
  const { call, refusal } = page({
    slides: [
      { title: 'A', id: 'ab12', section: 'Intro' },
      { title: 'B', html: link('ab12') },
      { title: 'C', html: link('ab12x') },
    ],
  });
  assert.equal(await refusal('delete_slide', { index: 3 }), 'No such slide: 3');
  assert.equal(await call('delete_slide', { index: 0 }), null);
  assert.equal(await call('get_slide', { index: 0 }), '<body><a>x</a></body>');
  assert.equal(await call('get_slide', { index: 1 }), link('ab12x'), 'another id keeps its link');
  assert.equal((await call('get_slide_info', { index: 0 })).section, 'Intro');
});

test('an index that names no slide is refused with the number it was given, and changes nothing', async () => {
  const { DeckIO, refusal } = page(slides('A', 'B', 'C'));
  const before = DeckIO.digest();
  const cases = [
    ['get_slide', { index: 7 }, 'No such slide: 7'],
    ['get_slide_raw', { index: 3 }, 'No such slide: 3'],
    ['save_slide', { index: 7, html: '<p>x</p>' }, 'No such slide: 7'],
    ['set_slide_hidden', { index: -1, hidden: true }, 'No such slide: -1'],
    ['duplicate_slide', { index: 1.5 }, 'No such slide: 1.5'],
  ];
  for (const [cmd, args, sentence] of cases) assert.equal(await refusal(cmd, args), sentence, cmd);
  assert.equal(DeckIO.digest(), before);
});

test('reordering: whole orders only, furniture renumbered, a dragged opener hands its section on', async () => {
  const { DeckIO, call, refusal } = page({ slides: [{ title: 'A', section: 'One' }, { title: 'B' }, { title: 'C' }] });
  await call('set_deck_fields', { fields: numbers });
  const bad = [[2, 1], [0, 0, 1], [0, 1, 5], 'x', [0, 1, 1.5]];
  for (const order of bad) {
    assert.equal(await refusal('reorder_slides', { newOrder: order }), 'reorder_slides wants the whole new order', JSON.stringify(order));
  }
  const unchanged = DeckIO.digest();
  await call('reorder_slides', { newOrder: [2, 1, 0] });
  assert.notEqual(DeckIO.digest(), unchanged);
  const infos = [];
  for (let i = 0; i < 3; i += 1) infos.push(await call('get_slide_info', { index: i }));
  // Three slides reversed are not one move, so the section stays with A.
  assert.deepEqual(infos.map((s) => [s.title, s.section]), [['C', null], ['B', null], ['A', 'One']]);
  assert.match(await call('get_slide', { index: 0 }), /slide-number">1 \/ 3</);
  assert.match(await call('get_slide', { index: 2 }), /slide-number">3 \/ 3</);

  const dragged = page({ slides: [{ title: 'A', section: 'One' }, { title: 'B' }, { title: 'C' }] });
  await dragged.call('reorder_slides', { newOrder: [1, 0, 2] });
  const titles = [];
  for (let i = 0; i < 3; i += 1) titles.push(await dragged.call('get_slide_info', { index: i }));
  assert.deepEqual(titles.map((s) => [s.title, s.section]), [['B', 'One'], ['A', null], ['C', null]],
    'A dragged down alone hands its section to B, which followed it');
});

test('duplicating copies the slide without its id, section, comments, facilitator and cues', async () => {
  const { DeckIO, call } = page({
    slides: [{ title: 'A', id: 'x1', section: 'S', cue_seconds: 2, cue_end_seconds: 3, hidden: true }, { title: 'B' }],
  });
  await call('add_comment', { index: 0, text: 'note' });
  await call('create_facilitator_slide', { index: 0 });
  assert.equal(await call('duplicate_slide', { index: 0 }), 1);
  const copy = JSON.parse(DeckIO.digest()).slides[1];
  assert.deepEqual(copy, {
    title: 'A (copy)', notes: '', transition: null, hidden: true, section: null, duration_seconds: null,
    advance: null, cue_seconds: null, cue_end_seconds: null, effectsCss: null, facilitator: false, comments: 0,
  });
  assert.deepEqual(await call('get_slide_ids'), ['x1', null, null]);
});

test('hiding, sections and ids', async () => {
  const { call, refusal } = page(slides('A', 'B'));
  assert.equal(await call('set_slide_hidden', { index: 0, hidden: true }), true);
  assert.equal(await refusal('set_slide_hidden', { index: 1, hidden: true }), 'That is the last slide still showing');
  const names = [
    ['  Part one  ', 'Part one'],
    ['x'.repeat(200), 'x'.repeat(200)],
    ['é'.repeat(200), 'é'.repeat(200)],
    [' \u3000 ', null],
    [null, null],
    [7, null],
  ];
  for (const [name, stored] of names) {
    assert.equal(await call('set_slide_section', { index: 1, name }), stored, JSON.stringify(name));
  }
  assert.equal(await refusal('set_slide_section', { index: 9, name: 'x'.repeat(201) }), 'A section name can be at most 200 characters');
  const id = await call('ensure_slide_id', { index: 1 });
  assert.match(id, /^[0-9a-z]{8}$/);
  assert.equal(await call('ensure_slide_id', { index: 1 }), id);
});

test('deck file and grants: Save As, outside changes, origin saves, exports', async () => {
  const { call, refusal } = page();
  assert.equal(await call('save_as_odsl'), null, 'a cancelled dialog');
  await call('standin_setup', { save_as_to: '/d/x.PPTX' });
  assert.equal(await call('save_as_odsl'), '/d/x.PPTX');
  assert.equal(await call('deck_file'), null);
  assert.equal(await call('write_granted_export', { path: '/d/x.PPTX', data: [1, 2] }), '/d/x.PPTX');
  assert.equal(await refusal('write_granted_export', { path: '/d/x.PPTX', data: [1] }), 'That file was not chosen in a Save As dialog');
  assert.deepEqual(await call('standin_written_exports'), [{ path: '/d/x.PPTX', bytes: 2 }]);

  await call('standin_setup', { file: '/d/a.ovdk', changed_on_disk: true });
  const image = await call('standin_file_image');
  assert.deepEqual(JSON.parse(image).length, 1);
  await call('add_slide', {});
  await call('save_presentation');
  assert.equal(await call('standin_file_image'), image, 'an outside change holds the save');
  await call('file_watch', { id: 'w1' });
  await call('file_keep', { id: 'w1' });
  await call('save_presentation');
  assert.equal(JSON.parse(await call('standin_file_image')).length, 2);
  assert.deepEqual(await call('standin_file_watch'), [{ command: 'file_watch', id: 'w1' }, { command: 'file_keep', id: 'w1' }]);

  assert.equal(await call('reveal_in_folder'), null);
  assert.deepEqual(await call('standin_revealed'), ['/d/a.ovdk']);
  await call('standin_setup', { file: '' });
  assert.equal(await refusal('reveal_in_folder'), 'text: Save the deck first. It is not a file on disk yet.');
  assert.equal(await refusal('prepare_origin_save'), 'text: This deck was not opened from a PowerPoint file');

  await call('standin_setup', { origin: '/d/Talk.PPTX' });
  assert.deepEqual(await call('prepare_origin_save'), { path: '/d/Talk.PPTX', copy: 'Talk.original.pptx' });
  assert.deepEqual(await call('prepare_origin_save'), { path: '/d/Talk.PPTX', copy: null });
  assert.equal(await call('write_granted_export', { path: '/d/Talk.PPTX', data: [] }), '/d/Talk.PPTX');
  assert.equal(await call('deck_origin'), '/d/Talk.PPTX');
  assert.equal(await call('standin_origin_asked'), 1);

  await call('standin_setup', { save_as_to: '/d/b.ovdk' });
  assert.equal(await call('save_as_odsl'), '/d/b.ovdk');
  assert.equal(await call('deck_file'), '/d/b.ovdk');
  assert.equal(await call('deck_origin'), null, 'Save As to a deck drops the origin');
});

test('opening and importing', async () => {
  const { DeckIO, call } = page(false);
  assert.equal(DeckIO.digest(), 'no deck');
  assert.equal(await call('import_pptx'), null);
  const info = await call('load_presentation', { folder: '/ignored' });
  assert.deepEqual(Object.keys(info), ['title', 'author', 'description', 'total_slides', 'theme']);
  assert.equal(info.title, 'Untitled Presentation');
  await call('add_slide', {});
  assert.equal((await call('load_presentation', {})).total_slides, 2, 'an open deck stays open');
  await call('standin_setup', { import_as: '/d/in.pptx', import_skipped: ['a chart'] });
  const report = await call('import_pptx');
  assert.deepEqual(report, { info: report.info, slides: 1, images: 0, skipped: ['a chart'] });
  assert.equal(await call('deck_origin'), '/d/in.pptx');
  await call('cleanup_scratch');
  assert.equal(await call('deck_origin'), null);
  DeckIO.reset();
  assert.equal(DeckIO.digest(), 'no deck');
  assert.equal(await call('get_slide_size'), null);
});

test('the imported package\'s bytes arrive after the set delay', async (t) => {
  // The page's timers are the test's clock: it moves only as the test moves it.
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const { DeckIO, call } = page(undefined, { setTimeout: (...a) => globalThis.setTimeout(...a) });
  await call('standin_setup', { scan_delay_ms: 30 });
  let settled = false;
  const pending = DeckIO.invoke('import_source_bytes').then((v) => { settled = true; return v; });
  const settle = async () => { for (let i = 0; i < 5; i++) await Promise.resolve(); };
  await settle();
  t.mock.timers.tick(29);
  await settle();
  assert.equal(settled, false);
  t.mock.timers.tick(1);
  assert.equal(await pending, null);
});

test('slide advance, cues and the show', async () => {
  const { call, refusal } = page(slides('A', 'B', 'C'));
  const advances = [
    [{ mode: 'after', seconds: 0 }, 'A slide has to be held for longer than that'],
    [{ mode: 'fly', seconds: 1 }, 'Unknown advance mode: fly'],
    [{ mode: 'at', seconds: -1 }, 'A timing must be zero or more seconds'],
    [{ mode: 'after', seconds: 'soon' }, 'A slide has to be held for longer than that'],
    [{ mode: 'at', seconds: 0 }, { mode: 'at', seconds: 0 }],
    [{ mode: 'after', seconds: 2.5 }, { mode: 'after', seconds: 2.5 }],
    [{ mode: 'manual', seconds: 3 }, null],
  ];
  for (const [args, expected] of advances) {
    const sent = Object.assign({ index: 0 }, args);
    if (typeof expected === 'string') {
      assert.equal(await refusal('set_slide_advance', sent), expected, JSON.stringify(args));
    } else {
      await call('set_slide_advance', sent);
      assert.deepEqual((await call('get_show_setup')).advances[0], expected, JSON.stringify(args));
    }
  }
  const cues = [
    ['set_slide_cue_end', { index: 1, seconds: 4 }, 'Give the slide a cue before saying where it ends'],
    ['set_slide_cue', { index: 1, seconds: -1 }, 'A cue is a position in the track, in seconds'],
    ['set_slide_cue', { index: 1, seconds: 3 }, null],
    ['set_slide_cue_end', { index: 1, seconds: 3 }, 'A section has to end after it starts'],
    ['set_slide_cue_end', { index: 1, seconds: 'x' }, 'An end is a position in the track, in seconds'],
    ['set_slide_cue_end', { index: 1, seconds: 5 }, null],
  ];
  for (const [cmd, args, expected] of cues) {
    if (expected === null) assert.equal(await call(cmd, args), null);
    else assert.equal(await refusal(cmd, args), expected, cmd + ' ' + JSON.stringify(args));
  }

  await call('set_slide_duration', { index: 2, seconds: 7 });
  await call('set_slide_hidden', { index: 2, hidden: true });
  await call('set_show_setup', { loopShow: true, advanceSeconds: 0 });
  assert.deepEqual(await call('get_show_setup'), {
    loop_show: true, advance: 'manual', hidden: [2], durations: [null, null, 7],
    advances: [null, null, null], default_seconds: null,
  });
  assert.deepEqual(await page(false).call('get_show_setup'), {
    loop_show: false, advance: 'manual', hidden: [], durations: [], advances: [], default_seconds: null,
  });
});

test('narration: timed only with a track and every shown slide cued', async () => {
  const { call, refusal } = page(slides('A', 'B', 'C'));
  assert.equal(await refusal('read_narration_bytes'), 'This deck has no narration track');
  await call('set_slide_cue', { index: 0, seconds: 0 });
  await call('set_slide_cue', { index: 1, seconds: 4 });
  await call('set_slide_hidden', { index: 2, hidden: true });
  assert.equal((await call('get_narration')).timed, false, 'no track yet');
  const name = await call('save_recording', { bytes: [1, 2, 3], ext: ' .OGG ' });
  assert.match(name, /^audio\/narration-\d{8}-\d{6}-[0-9a-z]{4}\.ogg$/);
  await call('set_narration', { file: name, durationSeconds: 9 });
  await call('set_narration_autoplay', { autoplay: true });
  assert.deepEqual(await call('get_narration'), {
    file: name, duration_seconds: 9, autoplay: true, cues: [0, 4, null], timed: true,
    untimed: [], ends: [null, null, null], hidden: [false, false, true],
  });
  assert.deepEqual(await call('read_narration_bytes'), [1, 2, 3]);
  await call('set_slide_hidden', { index: 2, hidden: false });
  const shown = await call('get_narration');
  assert.equal(shown.timed, false);
  assert.deepEqual(shown.untimed, [2]);
  await call('clear_narration');
  const cleared = await call('get_narration');
  assert.deepEqual([cleared.file, cleared.cues, cleared.autoplay], [null, [null, null, null], false]);
});

test('comments: threads, replies to replies, resolving and deleting', async () => {
  const { call, refusal } = page();
  assert.equal(await refusal('add_comment', { index: 0, text: '  ' }), 'A comment needs some text');
  const first = await call('add_comment', { index: 0, text: ' Fix the title ', author: 'Ana' });
  assert.deepEqual(Object.keys(first), ['id', 'author', 'text', 'created', 'resolved']);
  assert.equal(first.text, 'Fix the title');
  assert.match(first.created, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  const reply = await call('add_comment', { index: 0, text: 'Done', replyTo: first.id });
  const again = await call('add_comment', { index: 0, text: 'Thanks', replyTo: reply.id });
  assert.equal(reply.reply_to, first.id);
  assert.equal(again.reply_to, first.id, 'a reply to a reply names the thread\'s first comment');
  assert.equal(await refusal('add_comment', { index: 0, text: 'x', replyTo: 'gone' }), 'The comment being answered is gone');
  assert.equal(await refusal('update_comment', { index: 0, id: 'nope', resolved: true }), 'No such comment: nope');

  await call('update_comment', { index: 0, id: first.id, resolved: true });
  assert.deepEqual((await call('get_comments', { index: 0 })).map((c) => c.resolved), [true, true, true]);
  const other = await call('add_comment', { index: 0, text: 'Separate' });
  assert.equal(new Set((await call('get_comments', { index: 0 })).map((c) => c.id)).size, 4);
  await call('update_comment', { index: 0, id: first.id, delete: true });
  assert.deepEqual((await call('get_comments', { index: 0 })).map((c) => c.id), [other.id]);
  assert.deepEqual(await call('get_comments', { index: 5 }), []);
  assert.deepEqual(await page(false).call('get_comments', { index: 0 }), []);
});

test('data files, screenshots, templates and models', async () => {
  const { DeckIO, call, refusal } = page();
  assert.equal(await call('write_data_file', { name: 'data/chart-1.csv', text: 'a,b' }), 'data/chart-1.csv');
  assert.equal(await call('write_data_file', { text: 'x' }), 'data/chart-2.csv');
  for (const name of ['data/sub/x.csv', 'data/x.txt', 'x.csv', 'data/.csv/']) {
    assert.equal(await refusal('write_data_file', { name, text: 'x' }), "Chart data has to be a CSV in the deck's data folder", name);
  }
  assert.equal(await call('read_data_file', { name: 'data/chart-1.csv' }), 'a,b');
  assert.equal(await refusal('read_data_file', { name: 'data/none.csv' }), 'No such file: data/none.csv');
  assert.deepEqual(await call('list_data_files'), ['data/chart-1.csv', 'data/chart-2.csv']);

  const shots = [
    ['data:image/png;base64,iVBORw==', /^\.\/images\/screenshot-\d{8}-\d{6}-[0-9a-z]{4}\.png$/],
    ['data:image/jpeg;base64,/9j/', /\.jpg$/],
  ];
  for (const [dataUrl, name] of shots) assert.match(await call('save_screenshot', { dataUrl }), name);
  for (const dataUrl of ['data:image/gif;base64,R0lG', 'data:image/png,abc', 'data:image/png;base64,***', 7]) {
    assert.equal(await refusal('save_screenshot', { dataUrl }), 'A screenshot must be a PNG or a JPEG', String(dataUrl));
  }

  assert.equal(await refusal('save_user_template', { name: ' ' }), 'Template name cannot be empty');
  const template = await call('save_user_template', { name: ' Mine ', html: '<p>t</p>' });
  assert.equal(template.name, 'Mine');
  assert.match(template.id, /^tpl-\d{8}-\d{6}-[0-9a-z]{4}$/);
  assert.deepEqual(await call('list_user_templates'), [template]);

  const models = await call('list_model_library');
  assert.equal(models.length, 12);
  assert.deepEqual(models[7], { id: 'pin', name: 'Map pin', category: 'Diagram' });
  assert.equal(await refusal('add_library_model', { id: 'dragon' }), 'No such model: dragon');
  assert.equal(await call('add_library_model', { id: 'cube' }), 'models/cube.glb');
  assert.ok(JSON.parse(DeckIO.digest()).files.includes('models/cube.glb'));
});

test('PowerPoint passes, desktop-only commands and fixed answers', async () => {
  const { call, refusal } = page();
  assert.deepEqual(await call('keep_pptx_source', { data: [1], slides: [0, 1] }), {
    data: [1],
    // Every key the host's report has.
    report: { whole: 0, spliced: 0, new: 2, shapes: 0, animationsDropped: 0, animationsChanged: 0,
      animationsLost: { exits: 0, emphasis: 0, paths: 0, other: 0, restarted: 0 }, notKept: 'the deck keeps no original',
      refused: [], slides: [] },
  });
  assert.equal(await refusal('add_pptx_transitions', { data: [1] }), 'Rewriting a PowerPoint file needs the desktop application.');
  await call('standin_setup', { pptx_rewrite: true });
  assert.deepEqual(await call('add_pptx_comments', { data: [4, 5] }), [4, 5]);
  const refusals = [
    ['add_pdf_presentation_features', 'Rewriting a PDF needs the desktop application.'],
    ['begin_sign_in', 'Signing in needs the desktop application.'],
    ['await_sign_in', 'Signing in needs the desktop application.'],
    ['account_exchange', 'text: this needs the desktop app'],
  ];
  for (const [cmd, sentence] of refusals) assert.equal(await refusal(cmd), sentence, cmd);
  const fixed = [
    ['open_presentation_dialog', null], ['import_image', null], ['account_signed_in', false],
    ['can_update_in_place', false], ['get_recent_files', []], ['account_whoami', { status: 0, body: null }],
    ['clear_macos_quarantine', 'not macOS'], ['screenshot_sources', { mode: 'list', sources: [] }],
  ];
  for (const [cmd, value] of fixed) assert.deepEqual(await call(cmd), value, cmd);
  const addresses = [
    ['https://example.com/a', null], ['HTTP://x', null], ['mailto:a@b.c', null],
    ['javascript:alert(1)', 'That address is not one a link may open'],
    ['https://a b', 'That address is not one a link may open'],
    ['https://a"b', 'That address is not one a link may open'],
    ['ftp://x', 'That address is not one a link may open'],
  ];
  for (const [url, expected] of addresses) {
    if (expected === null) assert.equal(await call('open_external', { url }), null, url);
    else assert.equal(await refusal('open_external', { url }), expected, url);
  }
});

test('styling: theme, global style sheet, size and fields reach every slide', async () => {
  const { DeckIO, call } = page(slides('A', 'B'));
  await call('create_facilitator_slide', { index: 1 });
  await call('update_manifest_metadata', { authorName: 'Ana', theme: { accent: '#000000' } });
  assert.equal(JSON.parse(DeckIO.digest()).author, 'Ana');
  const themeBlock = DeckIO.themeCss({ accent: '#000000' });
  for (const index of [0, 1]) assert.ok((await call('get_slide', { index })).includes(themeBlock), 'slide ' + index);
  assert.ok((await call('get_facilitator_slide_raw', { index: 1 })).html.includes('<h1 class="title">Slide</h1>'));
  assert.equal(await call('get_theme_css'), themeBlock);

  await call('save_global_css', { css: 'h1{color:red}' });
  assert.equal(await call('get_global_css'), 'h1{color:red}');
  await call('save_slide', { index: 0, effectsCss: '.slide{animation:x 1s}' });
  await call('set_slide_size', { size: { mode: 'fixed', width: 1920, height: 1080, css: 'html{width:1920px}' } });
  const styled = await call('get_slide', { index: 0 });
  for (const part of ['h1{color:red}', '.slide{animation:x 1s}', '/* === OVRADECK SIZE === */\nhtml{width:1920px}']) {
    assert.ok(styled.includes(part), part);
  }
  await call('set_slide_size', { size: { mode: 'responsive' } });
  assert.equal(await call('get_slide_size'), null);
  const unsized = await call('get_slide', { index: 0 });
  assert.ok(!unsized.includes('OVRADECK SIZE') && unsized.includes('.slide{animation:x 1s}'), 'effects stay');

  await call('set_deck_fields', { fields: { footer: 'F', show_slide_number: true } });
  assert.deepEqual(await call('get_deck_fields'), {
    header: null, footer: 'F', date_mode: null, fixed_date: null,
    show_slide_number: true, show_date: false, skip_first_slide: false, number_only: false,
  });
  await call('set_slide_hide_fields', { index: 1, hide: true });
  assert.equal(await call('get_slide_hide_fields', { index: 1 }), true);
  assert.match(await call('get_slide', { index: 0 }), /slide-number">1 \/ 2</);
  assert.ok(!(await call('get_slide', { index: 1 })).includes('OVRADECK FIELDS'));
  assert.match(await call('inline_slide_images', { html: '<body></body>', index: 0 }), /1 \/ 2/);

  await call('set_deck_fields', { fields: { show_slide_number: false, show_date: false } });
  for (const index of [0, 1]) assert.ok(!(await call('get_slide', { index })).includes('OVRADECK FIELDS'));
});

test('refusals without a deck, and getters that answer defaults', async () => {
  const { call, refusal } = page(false);
  for (const cmd of ['get_total_slides', 'add_slide', 'get_global_css', 'set_deck_fields', 'save_presentation']) {
    assert.equal(await refusal(cmd, {}), 'No presentation loaded', cmd);
  }
  assert.equal(await call('get_theme_css'), (await page().call('get_theme_css')));
  assert.deepEqual(await call('get_deck_fields'), {
    header: null, footer: null, date_mode: null, fixed_date: null,
    show_slide_number: false, show_date: false, skip_first_slide: false, number_only: false,
  });
  assert.equal(await call('inline_slide_images', { html: 5 }), '');
});

test('seed takes a partial deck; digest reads it back in its fixed shape', () => {
  const { DeckIO } = page(false);
  const info = plain(DeckIO.seed({ title: 'T', slides: [{ title: 'One', notes: 'n' }, { title: 'Two' }] }));
  assert.deepEqual(info, {
    title: 'T', author: 'Unknown', description: '', total_slides: 2,
    theme: { background: '#ffffff', foreground: '#16181d', accent: '#c23049', secondary: '#5b3fa8' },
  });
  const digest = JSON.parse(DeckIO.digest());
  assert.deepEqual(Object.keys(digest), ['title', 'author', 'description', 'theme', 'fields', 'show', 'slideSize',
    'globalCss', 'narration', 'settings', 'templates', 'files', 'slides']);
  assert.deepEqual(Object.keys(digest.slides[0]), ['title', 'notes', 'transition', 'hidden', 'section',
    'duration_seconds', 'advance', 'cue_seconds', 'cue_end_seconds', 'effectsCss', 'facilitator', 'comments']);
  assert.equal(digest.slides[0].notes, 'n');
});
