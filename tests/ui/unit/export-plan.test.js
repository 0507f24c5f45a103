'use strict';
// The export plan: what the writer, the host's passes and the merge need,
// looked up by each slide's deck position, and the sentences a person
// reads about the file from the build's statistics and the merge's report.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const ExportPlan = require('../../../ui/export-plan.js');

const texts = (lines) => lines.map((l) => l.text);

test('slides that came through take what belongs to their own deck position', () => {
  // Position 1 was given up on: the lists still run over the whole deck.
  const records = [{ index: 0, transition: 'fade' }, { index: 2, transition: null }, { index: 3, transition: 'none' }];
  const plan = ExportPlan.build({
    storedSize: { mode: 'fixed', preset: '16-9', width: 1920, height: 1080 },
    slides: records,
    lengths: [0, 1500, 2500, null],
    hidden: new Set([1, 2]),
    sections: ['Intro', 'Intro', 'Middle', 'End'],
  });
  assert.deepEqual(plan, { slideInches: { w: 13.333, h: 7.5 }, transitions: ['fade', null, 'none'], advanceMs: [0, 2500, null] });
  assert.deepEqual(records.map((r) => [r.hidden, r.section]), [[false, 'Intro'], [true, 'Middle'], [false, 'End']]);
  // A hand-built list without positions, a hidden list, nothing timed.
  const loose = [{ transition: 'push-left' }, {}];
  assert.deepEqual(ExportPlan.build({ storedSize: null, slides: loose, lengths: [], hidden: [1], sections: [] }),
    { slideInches: null, transitions: ['push-left', null], advanceMs: [null, null] });
  assert.deepEqual(loose.map((r) => [r.hidden, r.section]), [[false, null], [true, null]]);
});

test('the page a deck declares, in inches', () => {
  assert.equal(ExportPlan.pageFor(null), null);
  assert.deepEqual(ExportPlan.pageFor({ mode: 'fixed', preset: '4-3', width: 1024, height: 768 }), { w: 10, h: 7.5 });
});

const scanWith = (rows) => ({ rows, other: { tags: {}, attrs: {}, roles: {}, inline: {} } });

test('the lines of a build, in their order', () => {
  const stats = {
    gaveUp: [1], stopped: { reason: 'budget', at: 12 }, notReached: [12, 13],
    failed: [{ slide: 4 }, { slide: 2 }, { slide: 4 }, { id: 'x' }], pictured: [5, 8],
    unreadPictures: [{ slide: 6, id: 'a' }, { slide: 2, id: 'b' }, { slide: 6, id: 'c' }],
    degraded: { 'rotation-lost': 1, sparkle: 2, 'equation-source': 3 },
    byReason: { 'slide-picture': 2, 'canvas-picture': 2, 'svg-picture': 1, 'video-poster': 3, mystery: 2 },
    droppedBy: { 'embedded-frame': 1, audio: 2, whatever: 1, 'image-not-loaded': 1 },
  };
  assert.deepEqual(texts(ExportPlan.lines(stats)), [
    'Slide 2 could not be read and is not in the file.',
    'The export stopped (out of time) after 12 slides; slides 13, 14 were not read.',
    '4 objects could not be written (slides 5, 3).',
    '3 pictures could not be read and are left out (slides 7, 3).',
    'Slides 6, 9 could not be read as objects and are written as one picture each.',
    '1 rotated object is written upright (skewed, mirrored and SVG objects, and anything inside a rotated group, cannot be turned yet).',
    '2 sparkles written in a plainer form.',
    '3 equations are written as source text, not as maths.',
    'Kept as pictures, not editable shapes: 2 canvases, 1 drawing, 3 videos (first frame only), 2 mysterys.',
    'Not written at all: 1 embedded frame, 2 audio, 1 whatever, 1 picture that did not load.',
  ]);
  assert.deepEqual(ExportPlan.lines(stats).map((l) => l.id), ['gave-up', 'stopped', 'failed', 'unread-pictures', 'pictured', 'degraded:rotation-lost',
    'degraded:sparkle', 'degraded:equation-source', 'pictures', 'dropped']);
  assert.deepEqual(texts(ExportPlan.lines({
    gaveUp: [0, 3], stopped: { reason: 'cancelled', at: 1 }, notReached: [1], failed: [{ id: 'a' }], pictured: [2],
    unreadPictures: [{ slide: 4, id: 'p' }],
  })), [
    'Slides 1, 4 could not be read and are not in the file.',
    'The export stopped (cancelled) after 1 slide; slides 2 were not read.',
    '1 object could not be written.',
    '1 picture could not be read and is left out (slide 5).',
    'Slide 3 could not be read as objects and is written as one picture each.',
  ]);
  assert.deepEqual(ExportPlan.lines({}), []);
});

test('what the loss scan tells is told there: canvases, embedded frames and audio', () => {
  const stats = { byReason: { 'canvas-picture': 2 }, droppedBy: { audio: 1, 'embedded-frame': 1 } };
  assert.deepEqual(texts(ExportPlan.lines(stats)), [
    'Kept as pictures, not editable shapes: 2 canvases.', 'Not written at all: 1 audio, 1 embedded frame.',
  ]);
  const scanned = texts(ExportPlan.lines(Object.assign({}, stats, {
    slideScan: scanWith({ canvas: { count: 2, slides: [1] }, audio: { count: 1, slides: [2] } }),
  })));
  assert.equal(scanned[0], 'Not written at all: 1 embedded frame.');
  assert.deepEqual(texts(ExportPlan.lines({ droppedBy: { 'image-not-loaded': 2, 'embedded-object': 3 } })),
    ['Not written at all: 2 pictures that did not load, 3 embedded objects.']);
  assert.ok(!scanned.some((t) => t.startsWith('Kept as pictures')), scanned.join('\n'));
  // And the scan's own lines follow, as it words them.
  assert.ok(scanned.slice(1).some((t) => /^Canvases drawn by a script .* on slide 1: kept in a plainer form\.$/.test(t)), scanned.join('\n'));
  assert.ok(scanned.slice(1).some((t) => t === 'Audio on slide 2: not written into PowerPoint files yet.'), scanned.join('\n'));
});

test('the merge\'s animation lines, only for slides whose animations were written from the deck', () => {
  const lost = { exits: 2, emphasis: 0, paths: 1, other: 0, restarted: 1 };
  assert.deepEqual(texts(ExportPlan.keptAnimationLines({ animationsChanged: 1, animationsDropped: 2, animationsLost: lost })), [
    'On 1 slide an animation was changed here, so the animations are written from the deck, not as PowerPoint had them.',
    'On 2 slides a shape PowerPoint animated was changed, so the animations are written from the deck, not as PowerPoint had them.',
    'Not in the file from those slides, since Deck cannot play them: 2 exits and 1 motion path.',
    '1 entrance that waited for a click or came in a paragraph at a time now plays on its own when the slide opens.',
  ]);
  assert.deepEqual(texts(ExportPlan.keptAnimationLines({ animationsChanged: 3, animationsLost: { exits: 1, emphasis: 2, paths: 0, other: 1, restarted: 4 } })), [
    'On 3 slides an animation was changed here, so the animations are written from the deck, not as PowerPoint had them.',
    'Not in the file from those slides, since Deck cannot play them: 1 exit, 2 emphasis effects and 1 other effect.',
    '4 entrances that waited for a click or came in a paragraph at a time now play on their own when the slide opens.',
  ]);
  assert.deepEqual(ExportPlan.keptAnimationLines({ animationsChanged: 0, animationsDropped: 0, animationsLost: lost }), []);
  assert.deepEqual(ExportPlan.keptAnimationLines(null), []);
});

test('how the slides went back into the file, and why each one not whole did not', () => {
  const report = (over) => Object.assign({ whole: 3, spliced: 2, new: 1, notKept: null, refused: [], slides: [
    { slide: 2, way: 'spliced', why: 'edited' },
    { slide: 4, way: 'spliced', why: 'refused', note: 'an action that runs a program or opens a file' },
    { slide: 6, way: 'new', why: 'added' },
  ] }, over);
  // The file holds deck slides 1, 2, 4, 5, 6 and 7: slide 3 was given up on.
  const inFile = [0, 1, 3, 4, 5, 6];
  assert.deepEqual(ExportPlan.keptSlideLines(report(), inFile), [
    { id: 'kept-slides', text: '3 of 6 slides went back into the file as PowerPoint had them; 2 are rebuilt from the deck ' +
      'around what was not changed; 1 is new from the deck.' },
    { id: 'kept-slide', text: 'Slide 2 is rebuilt from the deck around what was not changed: it was changed here.' },
    { id: 'kept-slide', text: 'Slide 5 is rebuilt from the deck around what was not changed: an action that runs a program ' +
      'or opens a file (not kept, for safety).' },
    { id: 'kept-slide', text: 'Slide 7 is new from the deck: it was not in the PowerPoint file.' },
  ]);
  const cases = [
    ['one slide, spliced', { whole: 0, spliced: 1, new: 0, slides: [{ slide: 1, way: 'spliced', why: 'unresolved' }] },
      ['0 of 1 slide went back into the file as PowerPoint had it; 1 is rebuilt from the deck around what was not changed.',
        'Slide 1 is rebuilt from the deck around what was not changed: something on it was left out of the original, ' +
        'for safety (such as a link to outside the file).']],
    ['a reason this page does not know', { whole: 1, spliced: 1, new: 0, slides: [{ slide: 2, way: 'spliced', why: 'later' }] },
      ['1 of 2 slides went back into the file as PowerPoint had it; 1 is rebuilt from the deck around what was not changed.',
        'Slide 2 is rebuilt from the deck around what was not changed: it could not go back as it was.']],
    ['every slide whole', { whole: 6, spliced: 0, new: 0, slides: [] }, []],
    ['the original not used', { whole: 0, spliced: 0, new: 6, notKept: 'the slide size changed', slides: [] }, []],
    ['an older host without slides', { slides: undefined }, []],
  ];
  for (const [name, over, lines] of cases) assert.deepEqual(texts(ExportPlan.keptSlideLines(report(over), [])), lines, name);
  assert.deepEqual(ExportPlan.keptSlideLines(null, inFile), []);
  // Every reason the merge gives has its words.
  for (const why of ['added', 'repeated', 'unrecorded', 'edited', 'properties', 'timing', 'transition', 'fields', 'not-kept',
    'unresolved', 'refused']) assert.equal(typeof ExportPlan.KEPT_REASONS[why], 'string', why);
});

test('the plan is a plain script of the page, with its neighbours found by name', () => {
  const win = { console };
  win.window = win;
  const context = vm.createContext(win);
  for (const name of ['slide-size', 'slide-scan', 'export-plan']) {
    vm.runInContext(fs.readFileSync(path.join(__dirname, '../../../ui', name + '.js'), 'utf8'), context, { filename: name + '.js' });
  }
  assert.deepEqual(vm.runInContext('JSON.stringify(ExportPlan.pageFor({ preset: "16-10" }))', context), '{"w":12,"h":7.5}');
  assert.equal(vm.runInContext('ExportPlan.lines({ slideScan: { rows: { audio: { count: 1, slides: [3] } } } })[0].text', context),
    'Audio on slide 3: not written into PowerPoint files yet.');
});
