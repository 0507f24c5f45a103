'use strict';
// The PowerPoint export against a fake host that records every call
// (headless Chromium, the real render frame, describe pass and writer):
// the order of the host's commands, Escape while slides are read, a strict
// save refused, passes that fail and what the list then says, comments and
// the kept original matched to the slides in the file, the notices and the
// report dialog, and a conversion's notes.

const test = require('node:test');
const assert = require('node:assert/strict');
const JSZip = require('jszip');
const { startBrowser } = require('../lib/browser.js');

const LIMIT = { timeout: 180000 };
let browser;
test.before(async () => {
  browser = await startBrowser();
});
test.after(async () => {
  await browser.stop();
});

const slide = (words, origin) => '<!DOCTYPE html><html><head><meta charset="utf-8"><style>body{margin:0;font:24px sans-serif}' +
  'h1{position:absolute;left:5vw;top:5vh;margin:0}p{position:absolute;left:5vw;top:40vh;margin:0}</style></head><body>' +
  '<h1' + (origin ? ' data-pptx="' + origin + '"' : '') + '>' + words + '</h1><p>Page of ' + words + '</p></body></html>';
const WORDS = ['Alpha', 'Beta', 'Gamma', 'Delta', 'Epsilon', 'Zeta', 'Eta', 'Theta', 'Iota', 'Kappa'];
const deckOf = (n, origins) => Array.from({ length: n }, (_, i) => WORDS[i] || 'Slide ' + (i + 1))
  .map((w, i) => slide(w, origins ? 'sp' + (i + 2) : null));
const said = (id, author, text, replyTo) => ({ id, author, text, created: '2026-03-01T10:00:00Z', resolved: false, reply_to: replyTo || null });

// One export in the page. `host` overrides the fake host's answers (a
// function is called with the arguments, 'refuse' makes the command fail,
// 'same' hands the package back; `keepReport` is the merge's report); the
// slide whose text holds `broken`
// cannot be drawn; Escape is pressed while slide `escapeAt` (from 0) is
// read and the clock jumps two hours while slide `lateAt` is read, as the
// progress in the status strip tells (the next slide may be fetched early).
// Answers the commands called, the notices, the dialog as shown, the
// answer, the notes collected and the files handed over.
async function exportWith({ slides = deckOf(5), host = {}, options, broken = null, escapeAt = null, lateAt = null } = {}) {
  const { page } = await browser.open('/fixtures/export-pptx.html');
  await page.waitForFunction(() => !!window.Exporter && !!window.RenderFrame && !!window.ExportPlan && !!window.PptxGenJS);
  const seen = await page.evaluate(async ({ slides, host, options, broken, escapeAt, lateAt }) => {
    const calls = [];
    const holds = [];
    const notices = [];
    const files = {};
    const answers = {
      save_presentation: null,
      get_total_slides: slides.length,
      get_slide_size: null,
      get_show_setup: { hidden: [] },
      narration_slide_lengths: [],
      get_slide_ids: slides.map((_, i) => 'id' + i),
      keeps_pptx_source: false,
      add_pptx_transitions: 'same',
      add_pptx_comments: 'same',
      keep_pptx_source: (a) => ({ data: a.data, report: host.keepReport || { whole: 0, spliced: 0, new: a.slides.length, shapes: 0,
        animationsDropped: 0, animationsChanged: 0, animationsLost: { exits: 0, emphasis: 0, paths: 0, other: 0, restarted: 0 },
        notKept: null, refused: [], slides: [] } }),
      write_granted_export: (a) => a.path,
      save_export_file: '/home/ada/Talk.pptx',
      ...host,
    };
    const realNow = Date.now;
    const keep = (name, data) => {
      let text = '';
      for (const b of data) text += String.fromCharCode(b);
      files[name] = btoa(text);
    };
    const invoke = async (cmd, args) => {
      const a = args || {};
      const summary = {
        get_export_slide: () => a.index, get_slide_info: () => a.index, get_comments: () => a.index,
        add_pptx_transitions: () => ({ transitions: a.transitions, advanceMs: a.advanceMs }),
        add_pptx_comments: () => a.comments.map((list) => list.map((c) => c.id)),
        keep_pptx_source: () => a.slides,
        write_granted_export: () => a.path + (a.held ? ' held' : ''),
        save_export_file: () => [a.defaultName, a.filterName, a.filterExt].concat(a.held ? ['held'] : []),
      }[cmd];
      calls.push(summary ? [cmd, summary()] : [cmd]);
      if (a.hold === true) holds.push(cmd);
      if (cmd === 'get_export_slide') {
        return slides[a.index];
      }
      if (cmd === 'get_slide_info') {
        return { transition: ['fade', null, 'push-left', 'none', 'split-v'][a.index % 5], notes: '', section: a.index === 0 ? 'Opening' : null };
      }
      if (cmd === 'get_comments') {
        const byIndex = host.comments || {};
        return byIndex[a.index] || [];
      }
      if (a.data && (cmd === 'keep_pptx_source' || cmd === 'write_granted_export' || cmd === 'save_export_file')) keep(cmd, a.data);
      let answer = answers[cmd];
      if (typeof answer === 'function') answer = answer(a);
      if (answer === 'refuse') throw cmd + ' was refused';
      if (answer === 'same') answer = a.data;
      // A host that keeps what it is asked to keep answers its length.
      if (answer === 'keep') answer = a.hold ? 12345 : a.data;
      return answer === undefined ? null : answer;
    };
    const real = window.RenderFrame;
    const frames = real.renderer({ baseUrl: location.origin + '/' });
    const failing = (html) => broken !== null && html.includes('>' + broken + '<');
    window.RenderFrame = Object.freeze(Object.assign({}, real, {
      renderer: () => ({
        isolated: true,
        open: (html, size) => (failing(html) ? Promise.reject(new Error('the slide did not load')) : frames.open(html, size)),
        openStatic: (html, size) => (failing(html) ? Promise.reject(new Error('no picture')) : frames.openStatic(html, size)),
      }),
    }));
    // The report dialog, read as shown and closed by its button.
    const dialogs = [];
    new MutationObserver(() => {
      const d = document.querySelector('dialog.oo-import-report');
      if (!d || d.dataset.read) return;
      d.dataset.read = '1';
      dialogs.push({
        title: d.querySelector('h2').textContent,
        intro: d.querySelector('p').textContent,
        items: Array.from(d.querySelectorAll('li')).map((li) => li.textContent),
      });
      d.querySelector('button').click();
    }).observe(document.body, { childList: true });
    // The status strip: its progress says which slide is read.
    const status = {
      classList: { add() {}, remove() {} },
      set textContent(text) {
        const at = /^Exporting (\d+)\//.exec(text);
        const reading = at ? Number(at[1]) - 1 : null;
        if (reading === escapeAt) document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
        if (reading === lateAt) Date.now = () => realNow.call(Date) + 2 * 3600 * 1000;
      },
    };
    const marks = [];
    const exporter = Exporter.createExporter({
      invoke,
      el: (id) => (id === 'status-saved' ? status : null),
      toast: (text, kind) => notices.push(kind + ': ' + text),
      log: () => {},
      isDirty: () => false,
      saveCurrentSlide: async () => true,
      getPresentation: () => ({ title: 'Talk/2', author: 'Ada' }),
      markClean: () => marks.push('clean'),
      showSaveStatus: () => marks.push('status'),
    });
    const opts = options === 'click' ? new MouseEvent('click') : options;
    let answer;
    let failure = null;
    try {
      answer = await exporter.exportToPptx(opts);
    } catch (err) {
      failure = String(err && err.message ? err.message : err);
    } finally {
      Date.now = realNow;
      window.RenderFrame = real;
    }
    return { calls, holds, notices, files, dialogs, marks, answer: answer === undefined ? 'nothing' : answer, failure, lookAhead: Exporter.LOOK_AHEAD,
      collected: opts && Array.isArray(opts.collect) ? opts.collect : null };
  }, { slides, host, options, broken, escapeAt, lateAt });
  await page.close();
  return seen;
}

const names = (seen) => seen.calls.map((c) => c[0]);
const callOf = (seen, cmd) => seen.calls.find((c) => c[0] === cmd);
const writes = (seen) => seen.calls.filter((c) => c[0] === 'write_granted_export' || c[0] === 'save_export_file');

async function slideTexts(base64) {
  const zip = await JSZip.loadAsync(Buffer.from(base64, 'base64'));
  const parts = Object.keys(zip.files).filter((n) => /^ppt\/slides\/slide\d+\.xml$/.test(n)).sort();
  return Promise.all(parts.map((n) => zip.file(n).async('string')));
}

test('the tile\'s export: the host\'s commands in their order, the save dialog, and a clean deck', LIMIT, async () => {
  const seen = await exportWith({
    options: 'click',
    host: { keeps_pptx_source: true, narration_slide_lengths: [5000, 0, 7000, null, 1000], comments: { 1: [said('c1', 'Ann', 'Why?')] } },
  });
  // One entry for a run of the same command.
  const order = names(seen).filter((n, i, all) => n !== all[i - 1]);
  assert.deepEqual(order, ['get_slide_size', 'save_presentation', 'get_total_slides', 'get_export_slide', 'get_slide_info',
    'get_show_setup', 'narration_slide_lengths', 'get_total_slides', 'get_slide_info', 'get_slide_ids', 'keeps_pptx_source',
    'get_comments', 'add_pptx_transitions', 'add_pptx_comments', 'keep_pptx_source', 'save_export_file']);
  assert.deepEqual(callOf(seen, 'add_pptx_transitions')[1], {
    transitions: ['fade', null, 'push-left', 'none', 'split-v'], advanceMs: [5000, 0, 7000, null, 1000],
  });
  assert.deepEqual(callOf(seen, 'add_pptx_comments')[1], [[], ['c1'], [], [], []]);
  assert.deepEqual(callOf(seen, 'keep_pptx_source')[1], [0, 1, 2, 3, 4]);
  assert.deepEqual(callOf(seen, 'save_export_file')[1], ['Talk-2.pptx', 'PowerPoint Presentation', ['pptx']]);
  assert.equal(seen.answer, true);
  assert.deepEqual(seen.marks, ['clean']);
  // Three slides timed (0 is the slide's own and no timing), the list says so.
  assert.equal(seen.notices[0], 'info: Building PowerPoint objects... (Esc cancels)');
  assert.match(seen.notices[1], /^info: Exported \d+ editable objects\. 1 thing differ from the deck; see the list\.$/);
  assert.deepEqual(seen.dialogs, [{
    title: 'Exported 5 slides. Some of it is not in the file as it was.',
    intro: 'The deck is untouched. The PowerPoint file differs from it in these ways:',
    items: ['3 slide timings are carried, but not the audio itself: export it separately.'],
  }]);
  // The section of the first slide reached the writer.
  const xml = await slideTexts(seen.files.save_export_file);
  assert.equal(xml.length, 5);
  assert.match(xml[0], /Alpha/);
});

test('Escape while slide 4 of 30 is read stops the export before anything is written', LIMIT, async () => {
  const seen = await exportWith({ slides: deckOf(30), escapeAt: 3 });
  assert.deepEqual(seen.notices, ['info: Building PowerPoint objects... (Esc cancels)',
    'info: Export cancelled after 4 of 30 slides. Nothing was written.']);
  // Slides 1 to 4 read in order, and none past those read ahead of slide 4.
  const reads = seen.calls.filter((c) => c[0] === 'get_export_slide').map((c) => c[1]);
  assert.deepEqual(reads.slice(0, 4), [0, 1, 2, 3]);
  assert.ok(Math.max(...reads) <= 3 + seen.lookAhead && Math.max(...reads) < 29, 'read ' + reads.join(', '));
  assert.deepEqual(writes(seen), []);
  assert.ok(!names(seen).includes('add_pptx_transitions'));
  assert.equal(seen.answer, 'nothing');
  assert.deepEqual(seen.marks, ['status']);
});

test('a strict save with a slide that cannot be read writes nothing and says what', LIMIT, async () => {
  const seen = await exportWith({ broken: 'Gamma', options: { path: '/home/ada/talk.pptx', strict: true, report: true } });
  assert.deepEqual(seen.notices.slice(1), ['error: Nothing was written: slide 3 could not be read and is not in the file']);
  assert.deepEqual(writes(seen), []);
  assert.equal(seen.answer, 'nothing');
});

test('failing passes cost nothing but themselves, and the list leads with what is missing', LIMIT, async () => {
  const seen = await exportWith({
    host: { add_pptx_transitions: 'refuse', get_show_setup: 'refuse', comments: { 0: [said('a', 'Bo', 'Hm')] }, add_pptx_comments: 'refuse' },
    options: { path: '/home/ada/copy.pptx' },
  });
  assert.deepEqual(writes(seen), [['write_granted_export', '/home/ada/copy.pptx']]);
  assert.equal(seen.answer, true);
  assert.match(seen.notices[1], /^error: Exported \d+ editable objects\. 4 things differ from the deck; see the list\.$/);
  // Missing sentences lead, the last one found first.
  assert.deepEqual(seen.dialogs[0].items, [
    'Which slides are hidden could not be read, so any hidden slide is written as visible.',
    'The review comments could not be added.',
    'Transitions and timings could not be added.',
    '3 transitions could not be written.',
  ]);
  // Save As leaves the editor's unsaved mark as it was.
  assert.deepEqual(seen.marks, ['status']);
});

test('a slide given up on: the slide after it takes its place with its own comments, transition, id and kept source', LIMIT, async () => {
  // The merge rebuilt the file's second slide, which is the deck's third.
  const keepReport = { whole: 3, spliced: 1, new: 0, shapes: 1, animationsDropped: 0, animationsChanged: 0,
    animationsLost: { exits: 0, emphasis: 0, paths: 0, other: 0, restarted: 0 }, notKept: null, refused: [],
    slides: [{ slide: 2, way: 'spliced', why: 'not-kept' }] };
  const seen = await exportWith({
    broken: 'Beta',
    host: { keeps_pptx_source: true, keepReport, comments: { 2: [said('g1', 'Ann', 'On Gamma'), said('g2', 'Bo', 'Yes', 'g1')] } },
  });
  const items = seen.dialogs[0].items;
  assert.ok(items.includes('3 of 4 slides went back into the file as PowerPoint had them; 1 is rebuilt from the deck around ' +
    'what was not changed.'), items.join('\n'));
  assert.ok(items.includes('Slide 3 is rebuilt from the deck around what was not changed: the original slide was not kept, ' +
    'for safety.'), items.join('\n'));
  assert.deepEqual(callOf(seen, 'add_pptx_transitions')[1].transitions, ['fade', 'push-left', 'none', 'split-v']);
  assert.deepEqual(callOf(seen, 'add_pptx_comments')[1], [[], ['g1', 'g2'], [], []]);
  assert.deepEqual(callOf(seen, 'keep_pptx_source')[1], [0, 2, 3, 4]);
  assert.deepEqual(seen.calls.filter((c) => c[0] === 'get_comments').map((c) => c[1]), [0, 2, 3, 4]);
  assert.equal(seen.dialogs[0].items[0], 'Slide 2 could not be read and is not in the file.');
  assert.equal(seen.dialogs[0].items.filter((t) => /could not be read/.test(t)).length, 1, 'told once');
  assert.equal(seen.dialogs[0].title, 'Exported 4 slides. Some of it is not in the file as it was.');
});

test('a deck without comments makes no comments call; ids that cannot be read cost only the links', LIMIT, async () => {
  const seen = await exportWith({ host: { get_slide_ids: 'refuse', keeps_pptx_source: true } });
  assert.ok(!names(seen).includes('add_pptx_comments'));
  assert.deepEqual(seen.calls.filter((c) => c[0] === 'get_comments').map((c) => c[1]), [0, 1, 2, 3, 4]);
  assert.deepEqual(callOf(seen, 'keep_pptx_source')[1], [0, 1, 2, 3, 4]);
  assert.match(seen.notices[1], /^success: Exported \d+ editable objects$/);
  assert.deepEqual(seen.dialogs, []);
});

test('the original that cannot be merged leaves no mark in the file, and says so', LIMIT, async () => {
  const seen = await exportWith({
    slides: deckOf(3, true),
    host: { keeps_pptx_source: true, keep_pptx_source: 'refuse' },
    options: { path: '/home/ada/talk.pptx' },
  });
  const handed = await slideTexts(seen.files.keep_pptx_source);
  assert.ok(handed.every((xml) => /name="[^"]*\uE006sp\d+#0\uE007"/.test(xml)), 'the merge was handed marked names');
  const file = await slideTexts(seen.files.write_granted_export);
  assert.equal(file.length, 3);
  for (const xml of file) assert.doesNotMatch(xml, /[\uE006\uE007]/);
  assert.match(file[1], /Beta/);
  assert.equal(seen.dialogs[0].items[0],
    'The PowerPoint original could not be used (keep_pptx_source was refused), so every slide is written from the deck.');
});

test('a plain export out of time writes what it read, time-out first; a repeated save says so without the list', LIMIT, async () => {
  const seen = await exportWith({
    lateAt: 1,
    host: { comments: { 1: [said('b', 'Ann', 'Read')], 3: [said('d', 'Ann', 'Not read')] } },
    options: { path: '/home/ada/talk.pptx', report: false },
  });
  assert.deepEqual(seen.calls.filter((c) => c[0] === 'get_comments').map((c) => c[1]), [0, 1]);
  assert.deepEqual(callOf(seen, 'add_pptx_comments')[1], [[], ['b']]);
  assert.match(seen.notices[1], /^error: Exported \d+ editable objects\. 1 thing differ from the deck, as at the first save\.$/);
  assert.deepEqual(seen.dialogs, []);
  assert.equal((await slideTexts(seen.files.write_granted_export)).length, 2);
});

test('a conversion shows nothing, collects every line, and fails on a stop', LIMIT, async () => {
  const seen = await exportWith({
    broken: 'Delta',
    host: { narration_slide_lengths: [1000, 1000, 1000, 1000, 1000] },
    options: { convert: true, path: '/out/talk.pptx', collect: [] },
  });
  assert.equal(seen.answer, true);
  assert.deepEqual(seen.notices, []);
  assert.deepEqual(seen.collected, [
    { kind: 'lost', what: 'Slide 4 could not be read and is not in the file.' },
    { kind: 'changed', what: '4 slide timings are carried, but not the audio itself: export it separately.' },
  ]);
  assert.deepEqual(writes(seen), [['write_granted_export', '/out/talk.pptx']]);

  const late = await exportWith({ lateAt: 0, options: { convert: true, path: '/out/talk.pptx', collect: [] } });
  assert.equal(late.failure, 'the export stopped: budget');
  assert.deepEqual(writes(late), []);
});

test('the last pass keeps the file on the host for the write, where the host can; where it answers the file, the page hands it on', LIMIT, async () => {
  const keepsIt = 'keep';
  for (const [what, host, held] of [
    ['no comments: the transitions pass keeps it', { add_pptx_transitions: keepsIt }, 'add_pptx_transitions'],
    ['comments: their pass keeps it', { add_pptx_transitions: keepsIt, add_pptx_comments: keepsIt, comments: { 2: [said('c1', 'Ann', 'Why?')] } },
      'add_pptx_comments'],
    ['a host that answers the file', {}, null],
  ]) {
    const seen = await exportWith({ options: { path: '/home/ada/Talk.pptx' }, host });
    assert.deepEqual(seen.holds, [held || 'add_pptx_transitions'], what + ': the last pass is asked to keep it');
    assert.deepEqual(callOf(seen, 'write_granted_export')[1], '/home/ada/Talk.pptx' + (held ? ' held' : ''), what);
    if (!held) assert.equal((await slideTexts(seen.files.write_granted_export)).length, 5, what + ': the file handed on is whole');
  }
  // A deck keeping its PowerPoint source merges last, on the page's bytes.
  const kept = await exportWith({ options: { path: '/home/ada/Talk.pptx' }, host: { keeps_pptx_source: true, add_pptx_transitions: keepsIt } });
  assert.deepEqual(kept.holds, []);
  assert.equal(callOf(kept, 'write_granted_export')[1], '/home/ada/Talk.pptx');
  assert.equal((await slideTexts(kept.files.write_granted_export)).length, 5);
});
