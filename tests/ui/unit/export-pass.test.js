'use strict';
// The describe pass over a fake renderer and a fake clock: retries, the
// blocked rule, whole-slide pictures, giving up by number, cancel, the
// time ceiling and the objects drawn as pictures. Each case says what each
// attempt at each slide does; nothing waits out a real deadline.

const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');

const win = loadPage(['export-engine', 'export-engine-pass']);
const E = win.ExportEngine;

// A canvas whose pixels are all `rgba`, or vary when `drawn`.
function fakeCanvas(w, h, { drawn = true, rgba = [255, 255, 255, 255] } = {}) {
  const data = new Uint8ClampedArray(w * h * 4);
  for (let i = 0; i < data.length; i += 4) {
    data.set(rgba, i);
    if (drawn && (i / 4) % 7 === 0) data[i] = 10;
  }
  return {
    localName: 'canvas',
    width: w,
    height: h,
    getContext: () => ({ getImageData: () => ({ data }) }),
    toDataURL: (type) => 'data:' + (type || 'image/png') + ';base64,AAAA',
  };
}

function fakeDoc(elements = []) {
  return {
    documentElement: {},
    querySelectorAll: (sel) => (sel === 'img' ? [] : elements),
    createElement: () => ({}),
  };
}

// `plan[position]` lists what each live attempt does, in order: "ok",
// "hang" (never answers), "fail", "block" (fails after the clock moved
// 91 s), "slow" (succeeds after the clock moved 30 s), or a function of
// the handle's context. `pictures[position]`: "drawn", "blank" or "fail".
function scenario({ count, plan = {}, pictures = {}, shapes = {}, elements = {}, cancelAt } = {}) {
  const clock = { t: 1000000 };
  const log = [];
  const tries = {};
  let cancel = false;
  const renderer = {
    isolated: true,
    open: async (html) => {
      const position = Number(html);
      const n = tries[position] = (tries[position] || 0) + 1;
      const what = (plan[position] || [])[n - 1] || 'ok';
      log.push('open ' + position + ' #' + n);
      if (position === cancelAt) cancel = true;
      const step = async () => {
        if (what === 'hang') return new Promise(() => {});
        if (what === 'fail') throw new Error('broken');
        if (what === 'block') {
          clock.t += 91000;
          throw new Error('spun');
        }
        if (what === 'slow') clock.t += 30000;
        return true;
      };
      return {
        isolated: true,
        settle: step,
        models: async () => true,
        describe: async ({ width, height }) => ({ viewport: { w: width, h: height }, nodes: [{ id: 'e1', text: 'slide ' + position }] }),
        scan: async () => ({ rows: { canvas: position + 1 }, other: {} }),
        inspect: async () => ({ animations: 2, handWrittenAnimations: 1, index: 99 }),
        document: async () => {
          log.push('snapshot ' + position);
          return fakeDoc(elements[position] || []);
        },
        close: () => log.push('close ' + position),
        abandon: () => log.push('abandon ' + position),
      };
    },
    openStatic: async (html) => {
      const position = Number(html);
      log.push('static ' + position);
      return {
        isolated: false,
        document: async () => (pictures[position] === 'fail' ? Promise.reject(new Error('no')) : fakeDoc()),
        close: () => log.push('close static ' + position),
        abandon: () => log.push('abandon static ' + position),
      };
    },
  };
  const progress = [];
  const options = {
    count,
    getSlide: async (position) => String(position),
    renderer,
    renderW: 40,
    renderH: 20,
    prepare: true,
    inspect: true,
    now: () => clock.t,
    wait: async () => {},
    slideDeadlineMs: 45000,
    mapSlide: (described) => ({ shapes: JSON.parse(JSON.stringify(shapes[Number(described.nodes[0].text.slice(6))] || [])), dropped: [] }),
    html2canvas: async (root, o) => {
      const position = Number(root.position);
      return fakeCanvas(o.width * o.scale, o.height * o.scale, { drawn: pictures[position] !== 'blank' });
    },
    onProgress: (...args) => progress.push(args.join(' ')),
    shouldCancel: () => cancel,
  };
  return { options, log, progress, clock };
}

// A slide's document, static or live, has to say which slide it is for the
// fake drawing; a wrapper marks it.
function withPositions(s) {
  const { renderer } = s.options;
  for (const kind of ['openStatic', 'open']) {
    const open = renderer[kind];
    renderer[kind] = async (html) => {
      const handle = await open(html);
      const doc = handle.document;
      handle.document = async () => {
        const d = await doc();
        d.documentElement = { position: Number(html) };
        return d;
      };
      return handle;
    };
  }
  return s;
}

function summary(list) {
  return {
    indexes: list.map((r) => r.index),
    pictured: list.map((r) => !!r.pictured),
    gaveUp: plain(list.gaveUp),
    retried: plain(list.retried),
    picturedList: plain(list.pictured),
    stopped: plain(list.stopped),
    notReached: plain(list.notReached),
  };
}

const CASES = [
  {
    name: 'a slide whose first attempt misses its deadline and whose second comes through is retried',
    setup: { count: 2, plan: { 0: ['hang', 'ok'] } },
    deadline: 20,
    expect: { indexes: [0, 1], pictured: [false, false], gaveUp: [], retried: [0], picturedList: [], stopped: null, notReached: [] },
    progress: ['1 2', '1 2 trying this slide again', '2 2'],
  },
  {
    name: 'a slide that froze the thread past twice the deadline goes straight to its picture',
    setup: { count: 2, plan: { 0: ['block', 'ok'] }, pictures: { 0: 'drawn' } },
    budgetMs: null,
    expect: { indexes: [0, 1], pictured: [true, false], gaveUp: [], retried: [], picturedList: [0], stopped: null, notReached: [] },
    progress: ['1 2', '1 2 writing this slide as a picture', '2 2'],
  },
  {
    name: 'a slide that fails twice and whose picture is one colour is given up on by number; the next still comes',
    setup: { count: 3, plan: { 1: ['fail', 'fail'] }, pictures: { 1: 'blank' } },
    expect: { indexes: [0, 2], pictured: [false, false], gaveUp: [1], retried: [], picturedList: [], stopped: null, notReached: [] },
    progress: ['1 3', '2 3', '2 3 trying this slide again', '2 3 writing this slide as a picture', '2 3 gave up on this slide', '3 3'],
  },
  {
    name: 'cancel asked while slide 3 is described: slide 3 is not retried or pictured, the rest never tried',
    setup: { count: 5, plan: { 2: ['fail'] }, cancelAt: 2 },
    expect: { indexes: [0, 1], pictured: [false, false], gaveUp: [2], retried: [], picturedList: [], stopped: { reason: 'cancelled', at: 3 }, notReached: [3, 4] },
    progress: ['1 5', '2 5', '3 5', '3 5 gave up on this slide', '3 5 cancelled'],
  },
  {
    name: 'ten slides of 30 s each with the default ceiling (210 s) stop at the ninth',
    setup: { count: 10, plan: Object.fromEntries(Array.from({ length: 10 }, (_, i) => [i, ['slow']])) },
    expect: { indexes: [0, 1, 2, 3, 4, 5, 6, 7], pictured: Array(8).fill(false), gaveUp: [], retried: [], picturedList: [], stopped: { reason: 'budget', at: 8 }, notReached: [8, 9] },
    took: Array(8).fill(30000),
  },
  {
    name: 'the same deck with no ceiling (budgetMs null) is described to the end',
    setup: { count: 10, plan: Object.fromEntries(Array.from({ length: 10 }, (_, i) => [i, ['slow']])) },
    budgetMs: null,
    expect: { indexes: [0, 1, 2, 3, 4, 5, 6, 7, 8, 9], pictured: Array(10).fill(false), gaveUp: [], retried: [], picturedList: [], stopped: null, notReached: [] },
  },
  {
    name: 'an empty deck gives an empty list and nothing stopped',
    setup: { count: 0 },
    expect: { indexes: [], pictured: [], gaveUp: [], retried: [], picturedList: [], stopped: null, notReached: [] },
    progress: [],
  },
];

test('the describe pass, slide by slide', async (t) => {
  for (const c of CASES) {
    await t.test(c.name, async () => {
      const s = withPositions(scenario(c.setup));
      if (c.deadline !== undefined) s.options.slideDeadlineMs = c.deadline;
      if ('budgetMs' in c) s.options.budgetMs = c.budgetMs;
      const list = await E.describeSlides(s.options);
      assert.deepEqual(plain(summary(list)), c.expect);
      if (c.progress) assert.deepEqual(s.progress, c.progress);
      if (c.took) assert.deepEqual(plain(list.took), c.took, 'the time each slide reached took');
      assert.equal(list.took.length, c.expect.indexes.length + c.expect.gaveUp.length);
      // Every frame the pass opened is gone from the page again.
      const opened = s.log.filter((l) => l.startsWith('open ') || l.startsWith('static ')).length;
      const gone = s.log.filter((l) => l.startsWith('close ')).length;
      assert.ok(gone >= opened, 'every handle closed: ' + s.log.join(', '));
    });
  }
});

test('a record carries its description, scan, counts, picture and the objects drawn as pictures', async () => {
  const s = withPositions(scenario({
    count: 1,
    shapes: { 0: [{ type: 'fallbackImage', id: 'e1', box: { w: 1, h: 1 } }, { type: 'fallbackImage', id: 'e9', box: { w: 1, h: 1 } }] },
    elements: { 0: [Object.assign(fakeCanvas(4, 4), { getAttribute: () => 'e1' })] },
  }));
  s.options.captureImages = true;
  s.options.renderer.open = ((open) => async (html) => {
    const handle = await open(html);
    const doc = handle.document;
    handle.document = async () => Object.assign(await doc(), { documentElement: { position: 0 } });
    return handle;
  })(s.options.renderer.open);
  const [record] = await E.describeSlides(s.options);
  assert.equal(record.index, 0);
  assert.deepEqual(plain(record.described.viewport), { w: 40, h: 20 });
  assert.deepEqual(plain(record.slideScan), { rows: { canvas: 1 }, other: {} });
  assert.equal(record.animations, 2);
  assert.equal(record.handWrittenAnimations, 1);
  assert.equal(record.image.width, 80, 'the picture is drawn at twice the render size');
  assert.ok(record.shapes[0].data.startsWith('data:image/jpeg'), 'the found element is drawn');
  assert.equal(record.shapes[1].data, undefined, 'an element no longer in the snapshot keeps no picture');
});

test('with an encoder each picture is kept as the data address it answers, and its canvas let go', async () => {
  const s = withPositions(scenario({ count: 1 }));
  s.options.captureImages = true;
  const drawn = [];
  s.options.html2canvas = async (root, o) => {
    const canvas = fakeCanvas(o.width * o.scale, o.height * o.scale);
    drawn.push(canvas);
    return canvas;
  };
  s.options.encodeImage = (canvas) => canvas.toDataURL('image/jpeg', 0.85);
  const [record] = await E.describeSlides(s.options);
  assert.equal(record.image, 'data:image/jpeg;base64,AAAA');
  assert.deepEqual([drawn[0].width, drawn[0].height], [0, 0]);
  s.options.encodeImage = () => 'not a picture';
  assert.equal((await E.describeSlides(s.options))[0].image, undefined);
});

test('a picture drawn elsewhere from the snapshot\'s text is kept as its bytes; where that fails once, the page draws the rest itself', async () => {
  const s = withPositions(scenario({ count: 3 }));
  s.options.captureImages = true;
  for (const kind of ['open']) {
    const open = s.options.renderer[kind];
    s.options.renderer[kind] = async (html) => Object.assign(await open(html), { snapshot: async () => 'text of ' + html });
  }
  const painted = [];
  s.options.paintPage = async (text, size) => {
    painted.push([text, size.w, size.h]);
    if (text === 'text of 1') throw new Error('the host drew nothing');
    return new Uint8Array([0xff, 0xd8, 0xff]);
  };
  let drawn = 0;
  s.options.html2canvas = async (root, o) => {
    drawn += 1;
    return fakeCanvas(o.width * o.scale, o.height * o.scale);
  };
  const records = await E.describeSlides(s.options);
  assert.deepEqual(painted, [['text of 0', 40, 20], ['text of 1', 40, 20]], 'not asked again once it failed');
  assert.deepEqual(Array.from(records[0].image), [0xff, 0xd8, 0xff]);
  assert.equal(drawn, 2, 'the failed slide and the one after it drawn by the page');
  assert.equal(typeof records[1].image.getContext, 'function');
  assert.deepEqual(s.log.filter((l) => l.startsWith('snapshot ')), ['snapshot 1', 'snapshot 2'], 'no document made for the painted slide');
});

test('each record is handed on as it joins the list, in deck order; one that cannot be taken ends the pass, its frames closed', async () => {
  const s = withPositions(scenario({ count: 5, plan: { 1: ['fail', 'fail'] }, pictures: { 1: 'blank' } }));
  s.options.lookAhead = 2;
  const seen = [];
  s.options.onRecord = async (record, place) => {
    await null;
    seen.push([record.index, place]);
  };
  const list = await E.describeSlides(s.options);
  assert.deepEqual(seen, [[0, 0], [2, 1], [3, 2], [4, 3]]);
  assert.deepEqual(plain(list.gaveUp), [1]);

  const t = withPositions(scenario({ count: 6 }));
  t.options.lookAhead = 3;
  t.options.onRecord = async (record) => {
    if (record.index === 1) throw new Error('the writer is full');
  };
  await assert.rejects(E.describeSlides(t.options), /the writer is full/);
  const opened = t.log.filter((l) => l.startsWith('open ')).length;
  const closed = t.log.filter((l) => /^(close|abandon) \d/.test(l)).length;
  assert.ok(opened > 2, 'slides were read ahead');
  assert.ok(closed >= opened, 'every frame opened is taken away: ' + t.log.join(', '));
});

test('a slide is snapshotted only for what reads the snapshot: its picture, or an object drawn as one', async () => {
  const s = withPositions(scenario({ count: 3, shapes: { 1: [{ type: 'fallbackImage', id: 'x', box: { w: 1, h: 1 } }] } }));
  await E.describeSlides(s.options);
  assert.deepEqual(s.log.filter((l) => l.startsWith('snapshot ')), ['snapshot 1']);
  s.log.length = 0;
  s.options.drawFallbacks = false;
  await E.describeSlides(s.options);
  assert.deepEqual(s.log.filter((l) => l.startsWith('snapshot ')), []);
  s.log.length = 0;
  s.options.captureImages = true;
  await E.describeSlides(s.options);
  assert.deepEqual(s.log.filter((l) => l.startsWith('snapshot ')), ['snapshot 0', 'snapshot 1', 'snapshot 2']);
});

// The frames open at once, at their most, from the pass's log.
function mostOpen(log) {
  let open = 0;
  let most = 0;
  for (const line of log) {
    if (line.startsWith('open ')) most = Math.max(most, ++open);
    else if (line.startsWith('close ') && !line.startsWith('close static')) open -= 1;
  }
  return most;
}

test('looking ahead by three: the three slides after the one read go through their attempts beside it, each once, every frame closed', async () => {
  const s = withPositions(scenario({ count: 6 }));
  s.options.lookAhead = 3;
  const list = await E.describeSlides(s.options);
  assert.deepEqual(plain(list.map((r) => r.index)), [0, 1, 2, 3, 4, 5]);
  const opens = s.log.filter((l) => l.startsWith('open '));
  assert.deepEqual(opens, ['open 0 #1', 'open 1 #1', 'open 2 #1', 'open 3 #1', 'open 4 #1', 'open 5 #1']);
  assert.ok(s.log.indexOf('open 3 #1') < s.log.indexOf('close 0'), 'slides 1 to 3 open before slide 0 is done: ' + s.log.join(', '));
  assert.equal(mostOpen(s.log), 4, 'never more than four frames at once: ' + s.log.join(', '));
  for (let p = 0; p < 6; p++) assert.ok(s.log.includes('close ' + p), 'frame ' + p + ' closed');
});

test('looking ahead, each slide comes out as it does one at a time', async (t) => {
  // A cancel asked by opening a slide, and a ceiling met on a clock the
  // slides move, come sooner when slides open early: those two are the
  // one-at-a-time cases above.
  for (const c of CASES.filter((k) => !k.setup.cancelAt && !k.took)) {
    await t.test(c.name, async () => {
      const s = withPositions(scenario(c.setup));
      s.options.lookAhead = 3;
      if (c.deadline !== undefined) s.options.slideDeadlineMs = c.deadline;
      if ('budgetMs' in c) s.options.budgetMs = c.budgetMs;
      const list = await E.describeSlides(s.options);
      assert.deepEqual(plain(summary(list)), c.expect);
      if (c.progress) assert.deepEqual(s.progress, c.progress);
    });
  }
});

test('looking ahead: a slide that fails ahead is tried again in a fresh frame, and the pass goes one slide at a time after', async () => {
  const s = withPositions(scenario({ count: 5, plan: { 1: ['fail', 'ok'] } }));
  s.options.lookAhead = 2;
  const list = await E.describeSlides(s.options);
  assert.deepEqual(plain(summary(list)), { indexes: [0, 1, 2, 3, 4], pictured: [false, false, false, false, false], gaveUp: [],
    retried: [1], picturedList: [], stopped: null, notReached: [] });
  const at = (line) => s.log.indexOf(line);
  assert.ok(at('open 1 #2') > at('abandon 1'), 'the second attempt is a fresh frame: ' + s.log.join(', '));
  // Slides 2 and 3 were on their way when slide 1 failed; slide 4 waits its turn.
  assert.ok(at('open 4 #1') > at('close 3') && at('open 4 #1') > at('close 1'), 'slide 4 opens alone: ' + s.log.join(', '));
});

test('looking ahead: at most drawAhead slides are drawn at once, the earliest first', async () => {
  const s = withPositions(scenario({ count: 6 }));
  s.options.lookAhead = 5;
  s.options.drawAhead = 2;
  s.options.captureImages = true;
  let drawing = 0;
  let most = 0;
  const order = [];
  const tick = () => new Promise((resolve) => setImmediate(resolve));
  s.options.html2canvas = async (root, o) => {
    order.push(root.position);
    most = Math.max(most, ++drawing);
    await tick();
    await tick();
    drawing -= 1;
    return fakeCanvas(o.width * o.scale, o.height * o.scale);
  };
  const list = await E.describeSlides(s.options);
  assert.deepEqual(plain(list.map((r) => r.index)), [0, 1, 2, 3, 4, 5]);
  assert.ok(list.every((r) => r.image && r.image.width === 80), 'every slide has its picture');
  assert.equal(most, 2, 'two drawings at once, never three');
  assert.deepEqual(order, [0, 1, 2, 3, 4, 5], 'drawn in deck order');
});

test('looking ahead: the next slide is drawn while the one before is still being encoded', async () => {
  const s = withPositions(scenario({ count: 3 }));
  s.options.lookAhead = 2;
  s.options.captureImages = true;
  const events = [];
  const encoded = [];
  s.options.html2canvas = async (root, o) => {
    events.push('draw ' + root.position);
    return Object.assign(fakeCanvas(o.width * o.scale, o.height * o.scale), { position: root.position });
  };
  s.options.slideDeadlineMs = 5000;
  // An encoding ends only once the next slide has been drawn (the last one at once).
  s.options.encodeImage = (canvas) => new Promise((resolve) => {
    const done = () => {
      events.push('encoded ' + canvas.position);
      resolve('data:image/jpeg;base64,' + canvas.position);
    };
    encoded.push({ position: canvas.position, done });
    if (canvas.position === 2) for (const e of encoded.splice(0)) e.done();
    else if (canvas.position > 0) encoded.shift().done();
  });
  const list = await E.describeSlides(s.options);
  assert.deepEqual(plain(list.map((r) => r.image)), ['data:image/jpeg;base64,0', 'data:image/jpeg;base64,1', 'data:image/jpeg;base64,2']);
  assert.deepEqual(events.slice(0, 3), ['draw 0', 'draw 1', 'encoded 0'], 'slide 1 drawn before slide 0 is encoded');
});

test('looking ahead: at most loadAhead slides ahead load their frames at once, while the others wait for their markup or their settles', async () => {
  const s = withPositions(scenario({ count: 8 }));
  s.options.lookAhead = 6;
  s.options.loadAhead = 2;
  let loading = 0;
  let most = 0;
  let asking = 0;
  let mostAsking = 0;
  const tick = () => new Promise((resolve) => setImmediate(resolve));
  const getSlide = s.options.getSlide;
  s.options.getSlide = async (position) => {
    mostAsking = Math.max(mostAsking, ++asking);
    await tick();
    asking -= 1;
    return getSlide(position);
  };
  const open = s.options.renderer.open;
  s.options.renderer.open = async (html) => {
    most = Math.max(most, ++loading);
    await tick();
    await tick();
    loading -= 1;
    const handle = await open(html);
    // A settle is a wait of its own.
    const settle = handle.settle;
    handle.settle = async () => {
      for (let k = 0; k < 8; k++) await tick();
      return settle();
    };
    return handle;
  };
  const list = await E.describeSlides(s.options);
  assert.deepEqual(plain(list.map((r) => r.index)), [0, 1, 2, 3, 4, 5, 6, 7]);
  assert.equal(most, 2, 'two frames loading at once, never more');
  assert.ok(mostAsking > 2, 'the markup of more slides than that asked for at once: ' + mostAsking);
  assert.ok(mostOpen(s.log) > 3, 'more slides than that under way: ' + s.log.join(', '));
});

test('looking ahead: a cancel takes the frame opened ahead away, and that slide is not reached', async () => {
  const s = withPositions(scenario({ count: 4, cancelAt: 0 }));
  s.options.lookAhead = true;
  const list = await E.describeSlides(s.options);
  assert.deepEqual(plain(summary(list)).stopped, { reason: 'cancelled', at: 1 });
  assert.deepEqual(plain(list.notReached), [1, 2, 3]);
  const opened = s.log.filter((l) => l.startsWith('open '));
  assert.deepEqual(opened, ['open 0 #1'], 'nothing opens ahead once a cancel is asked: ' + s.log.join(', '));
});

test('pictureOf draws a slide again after the pass; a blank one is none', async () => {
  const s = withPositions(scenario({ count: 2, pictures: { 0: 'drawn', 1: 'blank' } }));
  const list = await E.describeSlides(s.options);
  const drawn = await list.pictureOf(0);
  assert.equal(drawn.pictured, true);
  assert.equal(drawn.shapes[0].id, 'slide-0');
  assert.deepEqual(plain(drawn.shapes[0].box), { x: 0, y: 0, w: 13.333, h: 7.5 });
  assert.equal(await list.pictureOf(1), null);
  assert.ok(s.log.includes('close static 1'), 'its frame is taken out of the page');
});

test('the ceiling follows the deck: 60 s and 15 s a slide, at most 30 minutes; null is none', () => {
  assert.equal(E.ceilingMs(10), 210000);
  assert.equal(E.ceilingMs(116), 30 * 60 * 1000);
  assert.equal(E.ceilingMs(500), 30 * 60 * 1000);
  assert.equal(E.ceilingMs(10, null), null);
  assert.equal(E.ceilingMs(10, 5000), 5000);
});

test('a whole-slide picture is usable only when it is big enough and not all one colour', () => {
  assert.equal(E.pictureUsable(fakeCanvas(80, 40), 40, 20), true);
  assert.equal(E.pictureUsable(fakeCanvas(80, 40, { drawn: false }), 40, 20), false);
  assert.equal(E.pictureUsable(fakeCanvas(30, 40), 40, 20), false);
  assert.equal(E.pictureUsable(null, 40, 20), false);
  const tainted = Object.assign(fakeCanvas(80, 40), { getContext: () => ({ getImageData: () => { throw new Error('tainted'); } }) });
  assert.equal(E.pictureUsable(tainted, 40, 20), true);
});
