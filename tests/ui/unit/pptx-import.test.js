'use strict';
// The PowerPoint import's page half over a fake host: the toast's words,
// the grouped skipped texts in the report, the save list and the
// conversion notes, the effects written back into slides, and what the
// import leaves for a Save over the file on every way it can end.

const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain, outcome } = require('../lib/load.js');

const page = loadPage(['transitions', 'animations', 'slide-doc', 'pptx-import']);
const P = page.PptxImport;

test('the toast: counts, what did not come across and a scan that failed', () => {
  const cases = [
    [{ slides: 1, images: 0 }, 'Imported 1 slide', 'success'],
    [{ slides: 1, images: 1 }, 'Imported 1 slide and 1 image', 'success'],
    [{ slides: 12, images: 3, importLines: [{ text: 'a' }, { text: 'b' }] },
      'Imported 12 slides and 3 images. 2 things did not come across as they were', 'info'],
    [{ slides: 2, images: 0, groups: [{ text: 'a chart', count: 3 }] },
      'Imported 2 slides. 1 thing did not come across as they were', 'info'],
    [{ slides: 2, images: 0, importLines: [{ text: 'a' }], groups: [{ text: 'x', count: 2 }, { text: 'y', count: 1 }] },
      'Imported 2 slides. 3 things did not come across as they were', 'info'],
    [{ slides: 2, images: 0, scanFailed: true }, 'Imported 2 slides. What the file contained could not be checked', 'info'],
    [{ slides: 0, images: 0, scanFailed: true, refusal: 'ppt/media/big.png unpacks past 512 MiB.', groups: [{ text: 'x', count: 1 }] },
      'Imported 0 slides. 1 thing did not come across as they were. ppt/media/big.png unpacks past 512 MiB. ' +
      'What the file contained could not be checked', 'info'],
  ];
  for (const [facts, text, kind] of cases) assert.deepEqual(plain(P.importMessage(facts)), { text, kind }, text);
});

test('repeated skipped texts: counted once, with their count in the report, the save list and the notes', () => {
  const groups = P.groupSkipped(['a chart', 'a video', 'a chart', 'a chart', '<b>']);
  assert.deepEqual(plain(groups), [{ text: 'a chart', count: 3 }, { text: 'a video', count: 1 }, { text: '<b>', count: 1 }]);
  assert.deepEqual(plain(groups.map((g) => P.groupText(g))), ['3 × a chart', 'a video', '<b>']);
  assert.deepEqual(plain(P.saveLosses({ saveLines: ['The slide design is replaced.'], groups, scanFailed: true })), [
    'The slide design is replaced.',
    'Not read from the file, so not written back into it: 3 × a chart, a video, <b>.',
    P.UNKNOWN_LOSSES,
  ]);
  assert.deepEqual(plain(P.saveLosses({ saveLines: [], groups: [] })), []);
  const notes = P.conversionNotes({ importLines: [{ text: 'Speaker notes are plain text' }], groups, scanFailed: true });
  assert.deepEqual(plain(notes), [
    { kind: 'lost', what: 'Speaker notes are plain text' },
    { kind: 'lost', what: '3 x a chart (not read)' },
    { kind: 'lost', what: 'a video (not read)' },
    { kind: 'lost', what: '<b> (not read)' },
    { kind: 'lost', what: 'What the file contained could not be checked.' },
  ]);
  assert.deepEqual(plain(P.conversionNotes({ groups: [], scanFailed: true, refusal: 'Too big.' })),
    [{ kind: 'lost', what: 'Too big.' }]);
});

function slideFile(body, head) {
  return '<!DOCTYPE html>\n<html>\n<head>\n<title>t</title>\n<style>\n' + (head || '') + 'h1 { color: red; }\n</style>\n' +
    '</head>\n<body>\n' + body + '\n</body>\n</html>\n';
}

// A fake host and editor around one import; `answers` overrides commands.
function harness(answers, slides) {
  const calls = [];
  const said = [];
  const logged = [];
  const opened = [];
  const reports = [];
  const state = { file: '/old.pptx', losses: ['old loss'], answered: true, reported: true, ready: null };
  const deck = slides || [{ html: slideFile('<h1>One</h1>'), title: 'One', transition: null }];
  const table = Object.assign({
    import_pptx: () => ({ info: { title: 'talk', total_slides: deck.length }, slides: deck.length, images: 0, skipped: [] }),
    get_slide_raw: ({ index }) => Object.assign({ notes: null }, deck[index]),
    save_slide: () => null,
    import_source_bytes: () => [80, 75, 5, 6],
    keeps_pptx_source: () => false,
    clear_import_source: () => null,
    deck_origin: () => '/home/ann/talk.pptx',
  }, answers || {});
  const invoke = async (cmd, args) => {
    calls.push([cmd, args === undefined ? null : JSON.parse(JSON.stringify(args))]);
    const answer = table[cmd];
    if (answer === undefined) throw new Error('no command ' + cmd);
    return typeof answer === 'function' ? answer(args || {}) : answer;
  };
  let readyAtOpen;
  page.ImportReport = { show: async (doc, info) => { reports.push(plain(info)); return 'ok'; } };
  const importer = P.create({
    invoke,
    toast: (text, kind) => said.push(kind + ': ' + text),
    log: (...args) => logged.push(args.map(String).join(' ')),
    openEditor: async (info) => {
      readyAtOpen = state.ready;
      if (table.openEditor) table.openEditor(info);
      opened.push(plain(info));
    },
    showSaveStatus: () => said.push('status'),
    doc: {},
    state,
  });
  return {
    importer, calls, said, logged, opened, reports, state,
    readyAtOpen: () => readyAtOpen,
    named: (cmd) => calls.filter((c) => c[0] === cmd).map((c) => c[1]),
  };
}

function fakeScan(lines, failure) {
  return {
    scan: async (bytes, zip) => {
      if (failure) throw failure;
      return { bytes: Array.from(bytes), zip: typeof zip };
    },
    lines: (scan, options) => lines.filter((l) => options.design !== false || l.id !== 'design'),
  };
}

test('an import with nothing lost: a success toast, no report, the file and an empty save list', async () => {
  page.PptxScan = fakeScan([]);
  const h = harness();
  assert.deepEqual(plain(await h.importer.importPptx('/home/ann/talk.pptx')), { slides: 1, images: 0 });
  delete page.PptxScan;
  assert.deepEqual(h.named('import_pptx'), [{ path: '/home/ann/talk.pptx' }]);
  assert.deepEqual(h.said, ['info: Reading the PowerPoint file...', 'success: Imported 1 slide', 'status']);
  assert.deepEqual(h.reports, []);
  assert.deepEqual(h.opened, [{ title: 'talk', total_slides: 1 }]);
  assert.deepEqual(plain(h.state), { file: '/home/ann/talk.pptx', losses: [], answered: false, reported: false, ready: null });
  // A Save made while the import ran waited on a promise that is settled now.
  assert.ok(h.readyAtOpen() && typeof h.readyAtOpen().then === 'function');
  assert.equal(await Promise.race([h.readyAtOpen().then(() => 'settled'), new Promise((r) => setImmediate(() => r('open')))]),
    'settled');
  const order = h.calls.map((c) => c[0]).filter((c) => c !== 'get_slide_raw');
  assert.deepEqual(order, ['import_pptx', 'import_source_bytes', 'keeps_pptx_source', 'clear_import_source', 'deck_origin']);
});

test('lines, repeated skipped texts and a refused package: the toast, the report and the save list', async () => {
  const lines = [{ id: 'design', text: 'The slide design is replaced.' }, { id: 'video', fate: 'kept', text: 'A video' }];
  const skipped = ['a chart', 'a chart', 'a chart', '<i>odd</i>'];
  const answers = {
    import_pptx: () => ({ info: { total_slides: 12 }, slides: 12, images: 3, skipped }),
    get_slide_raw: () => ({ html: slideFile('<p>x</p>'), title: 'x', transition: null }),
  };

  page.PptxScan = fakeScan(lines);
  const h = harness(answers);
  assert.deepEqual(plain(await h.importer.importPptx('/t.pptx')), { slides: 12, images: 3 });
  assert.equal(h.said[1], 'info: Imported 12 slides and 3 images. 3 things did not come across as they were');
  assert.deepEqual(h.reports, [{ slides: 12, images: 3, lines: [lines[1]], skipped: ['3 × a chart', '<i>odd</i>'] }]);
  assert.deepEqual(plain(h.state.losses), ['The slide design is replaced.', 'A video',
    'Not read from the file, so not written back into it: 3 × a chart, <i>odd</i>.']);

  const refusal = Object.assign(new Error('ppt/media/image1.png unpacks past 512 MiB.'), { refusal: true });
  page.PptxScan = fakeScan(lines, refusal);
  const r = harness(answers);
  await r.importer.importPptx('/t.pptx');
  assert.equal(r.said[1], 'info: Imported 12 slides and 3 images. 2 things did not come across as they were. ' +
    'ppt/media/image1.png unpacks past 512 MiB. What the file contained could not be checked');
  assert.deepEqual(r.reports[0].lines, []);
  assert.equal(r.state.losses[r.state.losses.length - 1], P.UNKNOWN_LOSSES);
  assert.ok(r.logged.some((l) => l.startsWith('package scan failed:')));
  assert.equal(r.named('clear_import_source').length, 1);
  delete page.PptxScan;
});

test('without a package scan the toast says the file could not be checked, and the bytes are let go', async () => {
  const h = harness({ keeps_pptx_source: () => { throw new Error('not asked'); } });
  await h.importer.importPptx('/t.pptx');
  assert.deepEqual(h.said.slice(1), ['info: Imported 1 slide. What the file contained could not be checked', 'status']);
  assert.deepEqual(plain(h.state.losses), [P.UNKNOWN_LOSSES]);
  assert.equal(h.named('clear_import_source').length, 1);
  assert.deepEqual(h.reports, []);
});

test('effects: slides that play something are saved with their block, the others are left as imported', async () => {
  const slides = [
    { html: slideFile('<h1 data-od-anim="fade-in">A</h1>'), title: 'A', transition: null },
    { html: slideFile('<h1>B</h1>'), title: 'B', transition: 'pptx:vortex' },
    { html: slideFile('<h1>C</h1>'), title: 'C', transition: 'pptx:ripple|fade',
      transition_source: { durationMs: 1500 }, notes: 'said' },
    { html: slideFile('<h1>D</h1>'), title: 'D', transition: null },
    { html: slideFile('<h1 data-od-anim="rise">E</h1>'), title: 'E', transition: 'fade' },
  ];
  const h = harness({
    get_slide_raw: ({ index }) => {
      if (index === 3) throw new Error('gone');
      return Object.assign({ notes: null }, slides[index]);
    },
  }, slides);
  await h.importer.importPptx('/t.pptx');
  const saved = h.named('save_slide');
  assert.deepEqual(saved.map((s) => [s.index, s.title, s.notes, s.transition, s.html === slides[s.index].html]), [
    [0, 'A', null, null, true],
    [2, 'C', 'said', 'pptx:ripple|fade', true],
    [4, 'E', null, 'fade', true],
  ]);
  assert.match(saved[0].effectsCss, /^@keyframes od-a-fade-in /);
  assert.ok(!saved[0].effectsCss.includes('body {'), 'a transition rule on a slide without one');
  assert.match(saved[1].effectsCss, /body \{ animation: \S+ 1\.5s/);
  assert.match(saved[2].effectsCss, /^@keyframes \S+fade[\s\S]*\n@keyframes od-a-rise /);
  assert.ok(h.logged.some((l) => l.startsWith('animation styles not written for slide 4:')));
  assert.equal(h.said[1], 'info: Imported 5 slides. What the file contained could not be checked');
});

test('cancel, a refused file, a failure after the deck opened, and conversion mode', async () => {
  const cancelled = harness({ import_pptx: null });
  assert.equal(await cancelled.importer.importPptx(), undefined);
  assert.deepEqual(cancelled.named('import_pptx'), [{}]);
  assert.deepEqual(cancelled.said, ['info: Reading the PowerPoint file...']);
  assert.deepEqual(plain(cancelled.state), { file: '/old.pptx', losses: ['old loss'], answered: true, reported: true, ready: null });

  const sentence = 'Not a readable PowerPoint file: i/o error: not a readable zip package: no end record';
  const refused = harness({ import_pptx: () => { throw sentence; } });
  assert.equal(await refused.importer.importPptx('/x.pptx'), undefined);
  assert.deepEqual(refused.said, ['info: Reading the PowerPoint file...', 'error: Could not import that file: ' + sentence]);
  assert.equal(refused.state.file, '/old.pptx');
  assert.deepEqual(refused.state.losses, ['old loss']);
  assert.ok(refused.logged.some((l) => l.startsWith('importPptx error:')));

  // The new deck is the open one: a Save over its file is not left waiting
  // and does not write as if nothing were missing.
  const broken = harness({ openEditor: () => { throw new Error('the canvas broke'); } });
  await broken.importer.importPptx('/t.pptx');
  assert.equal(broken.said[1], 'error: Could not import that file: the canvas broke');
  assert.deepEqual(plain(broken.state), {
    file: '/home/ann/talk.pptx', losses: [P.UNKNOWN_LOSSES], answered: false, reported: true, ready: null,
  });

  const thrown = harness({ import_pptx: () => { throw sentence; } });
  const failed = await outcome(thrown.importer.importPptx('/x.pptx', { convert: true, collect: [] }));
  assert.equal(failed.error, sentence);
  assert.deepEqual(thrown.said, ['info: Reading the PowerPoint file...']);

  const collect = [];
  const quiet = harness({ import_pptx: () => ({ info: { total_slides: 1 }, slides: 1, images: 0, skipped: ['a chart', 'a chart'] }) });
  assert.deepEqual(plain(await quiet.importer.importPptx('/t.pptx', { convert: true, collect })), { slides: 1, images: 0 });
  assert.deepEqual(plain(collect), [
    { kind: 'lost', what: '2 x a chart (not read)' },
    { kind: 'lost', what: 'What the file contained could not be checked.' },
  ]);
  assert.deepEqual(quiet.reports, []);
  assert.deepEqual(quiet.said, ['info: Reading the PowerPoint file...', 'status']);
});
