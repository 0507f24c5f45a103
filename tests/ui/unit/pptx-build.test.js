'use strict';
// The PowerPoint build under node with the pinned writer: the layout, the
// deck's sections, hidden slides and notes, the report, and the rescue of a
// slide the writer refused.

const test = require('node:test');
const assert = require('node:assert/strict');
const { E, slide, deck, box, text, build, PNG } = require('../lib/pptx-package.js');

test('a 10 x 7.5 in deck and a 13.333 x 7.5 in deck declare their own layouts', async () => {
  const four = await build(deck([slide([text('e1', 'Four by three')])]), { slideInches: { w: 10, h: 7.5 } });
  const pres = four.parts['ppt/presentation.xml'];
  assert.match(pres, /<p:sldSz cx="9144000" cy="6858000"/);
  assert.deepEqual(E.layoutFor({ w: 10, h: 7.5 }), { name: 'DECK_10000x7500', width: 10, height: 7.5 });
  const wide = await build(deck([slide([text('e1', 'Wide')])]), {});
  assert.match(wide.parts['ppt/presentation.xml'], /<p:sldSz cx="1219\d{4}" cy="6858000"/);
  assert.equal(E.layoutFor(undefined).name, 'WIDE16x9');
  assert.equal(E.layoutFor({ w: 13.333, h: 7.5 }).name, 'WIDE16x9');
  assert.equal(E.layoutFor({ w: NaN, h: 7.5 }).name, 'WIDE16x9', 'an unreadable size is the default');
});

test('sections exist before their slides, a hidden slide is not shown, notes are added and counted', async () => {
  const slides = deck([
    slide([text('e1', 'One')], { section: 'Intro', notes: 'Say hello' }),
    slide([text('e1', 'Two')], { section: 'Body', hidden: true }),
    slide([text('e1', 'Three')], { section: 'Intro', notes: '' }),
    slide([text('e1', 'Four')], { notes: 42 }),
  ]);
  const out = await build(slides, { title: 'Deck & co', author: 'Ann' });
  const pres = out.parts['ppt/presentation.xml'];
  const sections = [...pres.matchAll(/<p14:section name="([^"]*)"[^>]*><p14:sldIdLst>(.*?)<\/p14:sldIdLst>/g)].map((m) => [m[1], (m[2].match(/id="\d+"/g) || []).length]);
  assert.deepEqual(sections.slice(0, 2), [['Intro', 2], ['Body', 1]], 'both Intro slides in the one Intro section');
  assert.match(out.slide(2), /^[^>]*>[^]*<p:sld [^>]*show="0"/);
  assert.doesNotMatch(out.slide(1), /show="0"/);
  assert.equal(out.stats.notes, 1, 'empty notes and notes that are not text are not counted');
  assert.ok(out.names.includes('ppt/notesSlides/notesSlide1.xml'));
  assert.match(out.parts['docProps/core.xml'], /<dc:title>Deck &amp; co<\/dc:title>/);
  assert.equal(out.stats.slides, 4);
});

test('only a slide with notes has a notes slide', async () => {
  const out = await build(deck([slide([text('e1', 'One')]), slide([text('e1', 'Two')], { notes: 'Say two' }), slide([text('e1', 'Three')], { notes: ' ' })]));
  const notes = out.names.filter((n) => /^ppt\/notesSlides\//.test(n));
  assert.deepEqual(notes, ['ppt/notesSlides/notesSlide2.xml', 'ppt/notesSlides/_rels/notesSlide2.xml.rels']);
  assert.match(out.parts['ppt/notesSlides/notesSlide2.xml'], /Say two/);
  const named = (k) => out.parts['ppt/slides/_rels/slide' + k + '.xml.rels'];
  assert.deepEqual([1, 2, 3].map((k) => /notesSlide/.test(named(k))), [false, true, false]);
  const types = out.parts['[Content_Types].xml'];
  assert.deepEqual((types.match(/notesSlides\/notesSlide\d+\.xml/g) || []), ['notesSlides/notesSlide2.xml']);
});

test('notes the writer refuses are left out and not counted', async () => {
  const slides = deck([slide([text('e1', 'One')], { notes: 'kept' })]);
  const PptxGenJS = require('pptxgenjs');
  const add = PptxGenJS.prototype.addSlide;
  PptxGenJS.prototype.addSlide = function addSlide(...args) {
    const s = add.apply(this, args);
    s.addNotes = () => { throw new Error('no notes today'); };
    return s;
  };
  try {
    const out = await build(slides);
    assert.equal(out.stats.notes, 0);
    assert.deepEqual(out.stats.failed, []);
  } finally {
    PptxGenJS.prototype.addSlide = add;
  }
});

test('the report sums the slides\' counts and passes the describe pass\'s lists through as copies', async () => {
  const a = slide([text('e1', 'A')], { stats: { native: 2, rasterised: 1, byReason: { 'svg-picture': 1 }, degraded: { 'rotation-lost': 1 }, droppedBy: { audio: 1 } }, dropped: [{ tag: 'audio' }] });
  const b = slide([text('e1', 'B')], { stats: { native: 1, rasterised: 2, byReason: { 'svg-picture': 1, 'canvas-picture': 1 }, degraded: {}, droppedBy: { audio: 2 } }, dropped: [{}, {}] });
  const slides = deck([a, b], { gaveUp: [5], retried: [1], pictured: [0], stopped: { reason: 'budget', at: 6 }, notReached: [6, 7] });
  const { stats } = await build(slides);
  assert.deepEqual([stats.native, stats.rasterised, stats.dropped], [3, 3, 3]);
  assert.deepEqual([stats.byReason, stats.degraded, stats.droppedBy], [{ 'svg-picture': 2, 'canvas-picture': 1 }, { 'rotation-lost': 1 }, { audio: 3 }]);
  assert.deepEqual([stats.gaveUp, stats.retried, stats.pictured, stats.stopped, stats.notReached, stats.rescued], [[5], [1], [0], { reason: 'budget', at: 6 }, [6, 7], []]);
  assert.notEqual(stats.gaveUp, slides.gaveUp);
  assert.equal(stats.slideScan, undefined, 'no scan total without the loss scan module');
});

test('each slide\'s scan is added to the total under its slide number', async () => {
  const seen = [];
  globalThis.SlideScan = {
    emptyTotal: () => ({ slides: [] }),
    add: (total, number, scan) => {
      seen.push([number, scan]);
      return { slides: total.slides.concat(number) };
    },
  };
  try {
    const { stats } = await build(deck([slide([text('e1', 'A')], { slideScan: { x: 1 } }), slide([text('e1', 'B')], { index: 4, slideScan: null }), slide([], { index: 7, slideScan: { y: 2 } })]));
    assert.deepEqual(seen, [[1, { x: 1 }], [8, { y: 2 }]]);
    assert.deepEqual(stats.slideScan, { slides: [1, 8] });
  } finally {
    delete globalThis.SlideScan;
  }
});

test('with the real loss scan module the total names each row and tag with its count and slides', async () => {
  globalThis.SlideScan = require('../../../ui/slide-scan.js');
  try {
    const { stats } = await build(deck([
      slide([text('e1', 'A')], { slideScan: { rows: { 'text-shadow': 2 }, other: { tags: { video: 1 } } } }),
      slide([text('e1', 'B')], { index: 4, slideScan: { rows: { 'text-shadow': 1, 'no-such-row': 3 }, other: { attrs: { contenteditable: 'many' } } } }),
    ]));
    assert.deepEqual(stats.slideScan, {
      rows: { 'text-shadow': { count: 3, slides: [1, 5] } },
      other: { tags: { video: { count: 1, slides: [1] } }, attrs: {}, roles: {}, inline: {} },
    });
  } finally {
    delete globalThis.SlideScan;
  }
});

test('a failing object is recorded by slide and object, and the other objects still go on', async () => {
  const shapes = [
    text('e1', 'Before'),
    { type: 'shape', id: 'e2', shapeType: 'foo', opts: box(1, 1, 1, 1) },
    { type: 'chart', id: 'e3', chartType: 'pies', data: [], opts: box(1, 1, 1, 1) },
    { type: 'fallbackImage', id: 'e4', box: box(1, 1, 1, 1), reason: 'svg-picture' },
    { type: 'fallbackImage', id: 'e5', box: box(1, 1, 1, 1) },
    text('e6', 'After'),
  ];
  const out = await build(deck([slide([text('e0', 'Fine')]), slide(shapes)]));
  assert.deepEqual(out.stats.failed, [
    { slide: 1, id: 'e2', type: 'shape', reason: null, error: 'no PowerPoint shape named foo' },
    { slide: 1, id: 'e3', type: 'chart', reason: null, error: 'no PowerPoint chart type named pies' },
    { slide: 1, id: 'e4', type: 'fallbackImage', reason: 'svg-picture', error: 'no picture could be made' },
    { slide: 1, id: 'e5', type: 'fallbackImage', reason: 'role-unmapped', error: 'no picture could be made' },
  ]);
  assert.match(out.slide(2), /Before[^]*After/);
  assert.doesNotMatch(out.slide(2), /prst="rect"><a:avLst><\/a:avLst><\/a:prstGeom><a:noFill\/><a:ln><\/a:ln><\/p:spPr><\/p:sp>/, 'no rectangle drawn for the unknown preset');
});

function pictureRecord(index) {
  return {
    background: 'FFFFFF', index, pictured: true, dropped: [],
    shapes: [{ type: 'fallbackImage', box: { x: 0, y: 0, w: 13.333, h: 7.5 }, id: 'slide-' + index, reason: 'slide-picture', data: PNG }],
    stats: { total: 1, native: 0, rasterised: 1, byReason: { 'slide-picture': 1 }, degraded: {}, dropped: 0 },
    described: { viewport: { w: 960, h: 540 }, nodes: [] },
  };
}

test('a slide with an object the writer refuses is written again as one picture, keeping its place in the deck', async () => {
  const broken = slide([
    Object.assign(text('e1', 'Words'), { pptx: 's5#0', anim: { name: 'fade-in', delayMs: 0, durMs: 300 } }),
    { type: 'shape', id: 'e2', shapeType: 'foo', opts: box(1, 1, 1, 1) },
  ], { index: 1, hidden: true, section: 'Middle', notes: 'Keep me', transition: 'fade' });
  const asked = [];
  const slides = deck([
    slide([Object.assign(text('e1', 'First'), { pptx: 's1#0', anim: { name: 'rise', delayMs: 0, durMs: 400 } })], { section: 'Start' }),
    broken,
  ], { pictured: [], gaveUp: [3], pictureOf: async (i) => { asked.push(i); return pictureRecord(i); } });
  const out = await build(slides, { keepPptx: true });
  assert.deepEqual(asked, [1]);
  assert.deepEqual(out.stats.rescued, [1]);
  assert.deepEqual(out.stats.failed, []);
  assert.deepEqual(out.stats.rescuedFrom, [{ slide: 1, id: 'e2', type: 'shape', reason: null, error: 'no PowerPoint shape named foo' }]);
  assert.deepEqual([out.stats.pictured, out.stats.gaveUp], [[1], [3]]);
  const second = out.slide(2);
  assert.match(second, /show="0"/);
  assert.match(second, /<p:pic>/);
  assert.doesNotMatch(second, /Words/);
  assert.match(out.parts['ppt/presentation.xml'], /<p14:section name="Middle"[^>]*><p14:sldIdLst><p14:sldId id="257"\/>/);
  assert.equal(out.stats.notes, 1, 'the replaced slide\'s notes go with the picture');
  assert.match(out.parts['ppt/notesSlides/notesSlide2.xml'], /Keep me/);
  // The first slide was built again: one origin mark, one effect, numbered afresh.
  assert.equal((out.slide(1).match(/\uE006s1#0\uE007/g) || []).length, 1);
  assert.equal((out.slide(1).match(/presetClass="entr"/g) || []).length, 1);
  assert.doesNotMatch(out.slide(1), /[\uE000-\uE005\uE008-\uE011]/);
  assert.equal(broken.shapes[0].opts.objectName, undefined, 'the mapped slide is never changed');
  assert.equal(slides[1], broken);
});

test('the picture slide keeps the transition and leaves out notes the slide did not have', async () => {
  const slides = deck([slide([{ type: 'shape', id: 'e2', shapeType: 'foo', opts: box(1, 1, 1, 1) }], { transition: 'push', section: 'S' })], {
    retried: [0], stopped: null, notReached: [], pictureOf: async (i) => Object.assign(pictureRecord(i), { notes: 'not mine' }),
  });
  const built = [];
  const original = E.buildOnce;
  E.buildOnce = (list, meta) => {
    built.push(list);
    return original(list, meta);
  };
  try {
    const out = await E.buildPptx(slides, {});
    assert.deepEqual(out.stats.rescued, [0]);
    assert.equal(out.stats.notes, 0);
  } finally {
    E.buildOnce = original;
  }
  const second = built[1];
  assert.deepEqual([second[0].transition, second[0].section, second[0].notes, second[0].pictured], ['push', 'S', undefined, true]);
  assert.deepEqual([second.retried, second.pictured, second.pictureOf], [slides.retried, [0], slides.pictureOf]);
});

test('without pictureOf, or when no picture can be drawn, the failure stays', async () => {
  const bad = () => deck([slide([{ type: 'shape', id: 'e2', shapeType: 'foo', opts: box(1, 1, 1, 1) }])]);
  const none = await build(bad());
  assert.equal(none.stats.failed.length, 1);
  assert.equal(none.stats.rescuedFrom, undefined);
  const nothing = await build(Object.assign(bad(), { pictureOf: async () => null }));
  assert.equal(nothing.stats.failed.length, 1);
  const throws = await build(Object.assign(bad(), { pictureOf: async () => { throw new Error('frame gone'); } }));
  assert.equal(throws.stats.failed.length, 1);
  const blank = await build(Object.assign(bad(), { pictureOf: async (i) => Object.assign(pictureRecord(i), { shapes: [{ type: 'fallbackImage', id: 'slide-0', box: box(0, 0, 13.333, 7.5), reason: 'slide-picture' }] }) }));
  assert.deepEqual(blank.stats.rescued, [0], 'the picture slide was written');
  assert.deepEqual(blank.stats.failed.map((f) => f.error), ['no picture could be made'], 'a picture without pixels is a failure of its own');
});

test('every object handed to the writer is a copy: a slide built twice writes the same values', async () => {
  const shadowed = { type: 'shape', id: 'e1', shapeType: 'rect', opts: Object.assign(box(1, 1, 2, 1), { shadow: { type: 'outer', blur: 8, offset: 4, angle: 90, color: '000000', opacity: 0.35 } }) };
  const table = { type: 'table', id: 'e2', rows: [[{ text: 'a', options: { fontFace: 'Arial' } }, 'b']], opts: Object.assign(box(1, 3, 3, 1), { fontSize: 12 }) };
  const slides = deck([slide([shadowed, table])]);
  const before = JSON.stringify(slides);
  const one = await build(slides);
  const two = await build(slides);
  assert.equal(JSON.stringify(slides), before);
  assert.match(one.slide(1), /blurRad="101600"/);
  assert.equal(one.slide(1), two.slide(1));
});

test('toBase64 turns bytes into base64 text in chunks', () => {
  const bytes = new Uint8Array(200000).map((_, k) => (k * 7) & 255);
  assert.equal(E.toBase64(bytes), Buffer.from(bytes).toString('base64'));
  assert.equal(E.toBase64(bytes.buffer), Buffer.from(bytes).toString('base64'));
  assert.equal(E.toBase64(new Uint8Array(0)), '');
});

test('every picture reaches the package as its own bytes, a picture written in lines of base64 too', async () => {
  const jpeg = Buffer.from(Array.from({ length: 3000 }, (_, i) => (i * 37) & 255));
  const lines = 'data:image/jpeg;base64,' + jpeg.toString('base64').replace(/(.{76})/g, '$1\n');
  const slides = deck([
    slide([{ type: 'image', id: 'e1', data: PNG, opts: box(1, 1, 2, 2) }, { type: 'image', id: 'e2', data: lines, opts: box(4, 1, 2, 2) }]),
    slide([{ type: 'image', id: 'e1', data: PNG, opts: box(1, 1, 2, 2) },
      { type: 'fallbackImage', id: 'e3', reason: 'role-unmapped', box: box(4, 1, 2, 2), data: 'data:image/png;base64,' + jpeg.toString('base64') }]),
  ]);
  const out = await build(slides, {});
  const media = out.names.filter((n) => n.startsWith('ppt/media/'));
  assert.equal(media.length, 4, 'one part for each picture: ' + media.join(', '));
  const bytes = {};
  for (const n of media) bytes[n] = await out.zip.file(n).async('nodebuffer');
  const png = Buffer.from(PNG.split(',')[1], 'base64');
  const want = [png, jpeg, png, jpeg];
  // The parts are in the order the slides hold them; their names say which slide.
  media.sort();
  assert.deepEqual(media.map((n) => bytes[n].equals(want[media.indexOf(n)])), [true, true, true, true]);
  assert.match(media[1], /\.jpeg$/, 'the kind of each picture names its part');
  assert.equal(out.stats.failed.length, 0);
});

test('a deck picture named by its address reaches the package as the bytes the address answers, in the part its type names', async () => {
  const head = 'ovra-app://localhost/.deck/k3y/images/';
  const pictures = { [head + 'a%20b.jpg?image/jpeg']: Buffer.from([0xff, 0xd8, 0xff, 1, 2, 3]), [head + 'c.png?image/png']: Buffer.from(PNG.split(',')[1], 'base64') };
  const asked = [];
  const saved = globalThis.fetch;
  globalThis.fetch = async (address) => {
    asked.push(address);
    const bytes = pictures[address];
    return { ok: !!bytes, status: bytes ? 200 : 404, arrayBuffer: async () => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length) };
  };
  try {
    const names = Object.keys(pictures);
    const out = await build(deck([slide([{ type: 'image', id: 'e1', data: names[0], opts: box(1, 1, 2, 2) },
      { type: 'image', id: 'e2', data: names[1], opts: box(4, 1, 2, 2) }])]), {});
    const media = out.names.filter((n) => n.startsWith('ppt/media/')).sort();
    assert.deepEqual(media.map((n) => n.replace(/^.*\./, '')), ['jpeg', 'png']);
    for (const [k, n] of media.entries()) assert.ok((await out.zip.file(n).async('nodebuffer')).equals(pictures[names[k]]), n);
    assert.deepEqual(asked.sort(), names.slice().sort(), 'each address read once');
    assert.equal(out.stats.failed.length, 0);

    await assert.rejects(build(deck([slide([{ type: 'image', id: 'e1', data: head + 'gone.png?image/png', opts: box(1, 1, 2, 2) }])]), {}),
      /a picture of the deck could not be read \(404\)/);
  } finally {
    globalThis.fetch = saved;
  }
});

test('a picture whose base64 does not read is left out by its slide, the rest written; one without its padding reads as the platform reads it', async () => {
  const bytes = Buffer.from(Array.from({ length: 1000 }, (_, i) => (i * 11) & 255));
  const unpadded = 'data:image/png;base64,' + bytes.toString('base64').replace(/=+$/, '');
  const cut = 'data:image/png;base64,' + bytes.toString('base64').slice(0, -3);
  const slides = deck([
    slide([text('e1', 'First'), { type: 'image', id: 'e2', data: unpadded, opts: box(1, 1, 2, 2) }]),
    slide([text('e1', 'Second'), { type: 'image', id: 'e2', data: cut, opts: box(1, 1, 2, 2) },
      { type: 'fallbackImage', id: 'e3', reason: 'svg-picture', box: box(4, 1, 2, 2), data: 'data:image/png;base64,A%%%' }]),
  ]);
  const out = await build(slides, {});
  assert.deepEqual(out.stats.unreadPictures, [{ slide: 1, id: 'e2' }, { slide: 1, id: 'e3' }]);
  assert.deepEqual([out.stats.failed, out.stats.rescued], [[], []], 'the slide is not rescued as one picture');
  const media = out.names.filter((n) => n.startsWith('ppt/media/'));
  assert.equal(media.length, 1, media.join(', '));
  assert.ok((await out.zip.file(media[0]).async('nodebuffer')).equals(bytes));
  assert.match(out.slide(2), /Second/);
  assert.doesNotMatch(out.slide(2), /<p:pic>/);
});
