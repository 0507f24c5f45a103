/* The describe pass: a deck taken slide by slide from markup to records.
 *
 * Each slide is opened in a fresh frame through a render handle, settled,
 * described, mapped, scanned for what the writers drop and snapshotted;
 * what would not map is drawn as pictures. Geometry only exists once a
 * slide is laid out, so every measurement comes from a real rendering.
 * One bad slide never costs the deck: every attempt runs under a deadline,
 * a slide that fails is tried once more in a fresh frame, one that fails
 * again is drawn as one picture of its markup with nothing run, and only a
 * slide that cannot even be drawn is given up on, by number. The pass runs
 * under a time ceiling and can be cancelled between slides.
 *
 * Handed ExportEngine, to which it adds `describeSlides`, `ceilingMs`,
 * `pictureUsable`, `captureDocument` and `wholeSlideRecord`. The clock, the
 * deadlines and the waits can be given, so that checks never wait them out.
 */
(function (root, install) {
  'use strict';
  const asModule = typeof module === 'object' && module && module.exports;
  const ExportEngine = asModule ? require('./export-engine.js') : root.ExportEngine;
  if (!ExportEngine || typeof ExportEngine.addPart !== 'function') return;
  install(root, ExportEngine);
  if (asModule) module.exports = ExportEngine;
})(typeof window !== 'undefined' ? window : globalThis, function (root, E) {
  'use strict';

  const DEFAULT_RENDER = { w: 960, h: 540 };
  const DEFAULT_INCHES = { w: 13.333, h: 7.5 };
  const STATIC_SETTLE_MS = [250, 60];
  const SAMPLES = 4000;
  const MAX_CEILING_MS = 30 * 60 * 1000;

  // html2canvas's foreign-object renderer puts its drawing `scale` units in
  // from the corner and then shifts it back by x·(1 + scale): an offset of
  // scale / (1 + scale) lands it on the corner instead of leaving a strip
  // that turns black in a JPEG page.
  const foreignObjectOffset = (scale) => scale / (1 + scale);

  // What an encoder may answer for a picture: its data address, or its
  // encoded bytes.
  const isPicture = (v) => (typeof v === 'string' && v.startsWith('data:image/')) ||
    (ArrayBuffer.isView(v) && v.byteLength > 0);

  /** The pass's time ceiling in ms, or null for none. */
  function ceilingMs(count, budgetMs) {
    if (budgetMs === null) return null;
    if (budgetMs !== undefined) return budgetMs;
    return Math.min(MAX_CEILING_MS, 60000 + 15000 * count);
  }

  /**
   * Whether a whole-slide picture shows anything: one narrower or lower
   * than the render size does not, nor one all of one colour (a blank page
   * in the file is worse than a save that says it could not draw it). One
   * whose pixels cannot be read cannot be judged and counts as drawn.
   */
  function pictureUsable(canvas, w, h) {
    if (!canvas || !(canvas.width >= w) || !(canvas.height >= h)) return false;
    let data;
    try {
      data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    } catch (_) {
      return true;
    }
    const pixels = canvas.width * canvas.height;
    const step = Math.max(1, Math.floor(pixels / SAMPLES));
    for (let p = step; p < pixels; p += step) {
      const i = p * 4;
      if (data[i] !== data[0] || data[i + 1] !== data[1] || data[i + 2] !== data[2] || data[i + 3] !== data[3]) {
        return true;
      }
    }
    return false;
  }

  // Pictures decode before the drawing, so a large one is not drawn blank.
  function decodePictures(doc, ms) {
    const all = [];
    try {
      for (const img of doc.querySelectorAll('img')) {
        try {
          img.decoding = 'sync';
          if (typeof img.decode === 'function') all.push(img.decode().catch(() => null));
        } catch (_) {
          // One picture that will not decode is drawn as it is.
        }
      }
    } catch (_) {
      return Promise.resolve();
    }
    return E.withDeadline(Promise.all(all), ms, null).catch(() => null);
  }

  // A picture inside the drawer's picture of the document can load nothing
  // from an address: the deck's pictures an export copy names are put in
  // as data addresses first.
  const DECK_PICTURE = /^ovra-app:\/\/localhost\/\.deck\//;
  function carryPictures(doc, ms) {
    const all = [];
    try {
      for (const img of doc.querySelectorAll('img')) {
        const src = img.getAttribute('src');
        if (!src || !DECK_PICTURE.test(src)) continue;
        all.push(root.fetch(src).then((answer) => answer.blob()).then((blob) => new Promise((resolve) => {
          const reader = new root.FileReader();
          reader.onload = () => resolve(reader.result);
          reader.onerror = () => resolve(null);
          reader.readAsDataURL(blob);
        })).then((data) => {
          if (typeof data === 'string') img.setAttribute('src', data);
        }, () => null));
      }
    } catch (_) {
      return Promise.resolve();
    }
    return all.length ? E.withDeadline(Promise.all(all), ms, null).catch(() => null) : Promise.resolve();
  }

  /** The whole document drawn at the render size and scale 2; a canvas or null. */
  async function captureDocument(doc, size, options) {
    const o = options || {};
    const draw = o.html2canvas || root.html2canvas;
    const ms = o.pictureDeadlineMs !== undefined ? o.pictureDeadlineMs : E.PICTURE_DEADLINE_MS;
    if (typeof draw !== 'function' || !doc || !doc.documentElement) return null;
    await carryPictures(doc, ms);
    await decodePictures(doc, ms);
    const scale = 2;
    // The drawer's copy of the document, emptied once drawn: its pictures
    // are let go at once instead of when the collector comes by.
    let copy = null;
    const emptyCopy = () => {
      try {
        if (copy) copy.textContent = '';
      } catch (_) {
        // Nothing to let go.
      }
    };
    const drawing = draw(doc.documentElement, {
      foreignObjectRendering: true,
      x: foreignObjectOffset(scale),
      y: foreignObjectOffset(scale),
      width: size.w,
      height: size.h,
      windowWidth: size.w,
      windowHeight: size.h,
      scale,
      useCORS: true,
      backgroundColor: null,
      logging: false,
      onclone: (cloned, element) => { copy = element; },
    });
    Promise.resolve(drawing).then(emptyCopy, emptyCopy);
    const canvas = await E.withDeadline(drawing, o.drawDeadlineMs !== undefined ? o.drawDeadlineMs : ms, null);
    return canvas || null;
  }

  /** The record of a slide written as one picture. */
  function wholeSlideRecord(position, data, render, inches) {
    return {
      background: 'FFFFFF',
      shapes: [{
        type: 'fallbackImage',
        box: { x: 0, y: 0, w: inches.w, h: inches.h },
        id: 'slide-' + position,
        reason: 'slide-picture',
        data,
      }],
      dropped: [],
      stats: { total: 1, native: 0, rasterised: 1, byReason: { 'slide-picture': 1 }, degraded: {}, dropped: 0 },
      described: { viewport: { w: render.w, h: render.h }, nodes: [] },
      index: position,
      pictured: true,
    };
  }

  // The counts the frame's inspect step answers; nothing else it says
  // reaches the record, since the frame runs the slide's own scripts.
  function inspectFields(answer) {
    const out = {};
    if (!answer || typeof answer !== 'object') return out;
    for (const key of ['animations', 'handWrittenAnimations']) {
      const n = answer[key];
      if (typeof n === 'number' && Number.isFinite(n) && n >= 0) out[key] = Math.floor(n);
    }
    return out;
  }

  function quietly(fn) {
    try {
      const r = fn();
      if (r && typeof r.then === 'function') r.then(null, () => null);
    } catch (_) {
      // Taking a frame away never fails the pass.
    }
  }

  // A handle that missed its deadline is still alive; taking it away
  // stops its timers, which would fight the next attempt for the thread.
  function abandon(handle) {
    if (!handle) return;
    quietly(() => handle.abandon && handle.abandon());
    if (handle.isolated) quietly(() => handle.close && handle.close());
  }

  function byId(doc, id) {
    try {
      for (const el of doc.querySelectorAll('[data-od-export-id]')) {
        if (el.getAttribute('data-od-export-id') === id) return el;
      }
    } catch (_) {
      // No document to look in.
    }
    return null;
  }

  /**
   * Runs the pass. Options: count, getSlide(position), renderW, renderH,
   * renderer {open, openStatic}, captureImages, prepare, inspect,
   * slideInches, budgetMs, shouldCancel(), onProgress(current, total, note),
   * encodeImage(canvas) (each picture kept as what it answers, or resolves
   * with: a data address or the encoded bytes), paintPage(text, size) (the
   * slide's picture drawn elsewhere from its snapshot's text: resolves with
   * its encoded bytes; the page draws it itself where that fails), lookAhead (true, or a number
   * of slides: the next slides taken through their attempts while one is),
   * onRecord(record, place) (each record as it joins the list, in deck
   * order, awaited), drawAhead (how many of those may be drawn at once, 1 by default),
   * loadAhead (how many of those may be loading their frames at once, 2 by
   * default);
   * and for checks and callers that need no PowerPoint pictures: mapSlide,
   * now(), slideDeadlineMs, pictureDeadlineMs, wait(ms), html2canvas,
   * drawFallbacks (false skips drawing the objects that would not map).
   */
  async function describeSlides(options) {
    const o = options || {};
    const count = Math.max(0, Math.floor(Number(o.count) || 0));
    const render = { w: o.renderW || DEFAULT_RENDER.w, h: o.renderH || DEFAULT_RENDER.h };
    const inches = o.slideInches && o.slideInches.w > 0 && o.slideInches.h > 0
      ? { w: o.slideInches.w, h: o.slideInches.h } : DEFAULT_INCHES;
    const page = o.slideInches ? { widthIn: inches.w, heightIn: inches.h } : undefined;
    const now = typeof o.now === 'function' ? o.now : () => Date.now();
    const deadline = o.slideDeadlineMs !== undefined ? o.slideDeadlineMs : E.SLIDE_DEADLINE_MS;
    const pictureMs = o.pictureDeadlineMs !== undefined ? o.pictureDeadlineMs : E.PICTURE_DEADLINE_MS;
    const wait = typeof o.wait === 'function' ? o.wait : (ms) => new Promise((r) => setTimeout(r, ms));
    const progress = typeof o.onProgress === 'function' ? o.onProgress : () => {};
    const cancelled = () => typeof o.shouldCancel === 'function' && !!o.shouldCancel();
    const renderer = o.renderer;
    const mapSlide = typeof o.mapSlide === 'function' ? o.mapSlide
      : (root.PptxMap && typeof root.PptxMap.mapSlide === 'function'
        ? (d, p) => root.PptxMap.mapSlide(d, p) : () => ({ shapes: [], dropped: [] }));
    const ceiling = ceilingMs(count, o.budgetMs);
    const began = now();
    const overBudget = () => ceiling !== null && now() - began > ceiling;
    const drawOptions = { html2canvas: o.html2canvas, pictureDeadlineMs: pictureMs };
    const encodeImage = typeof o.encodeImage === 'function' ? o.encodeImage : null;
    // Asked no more once it has failed: the page draws the rest itself.
    let paintPage = typeof o.paintPage === 'function' ? o.paintPage : null;
    const onRecord = typeof o.onRecord === 'function' ? o.onRecord : null;

    // A track follows one handle: a handle that arrives after its attempt
    // was given up is taken away at once.
    function opened(track, handle) {
      track.handle = handle;
      if (track.dead) {
        abandon(handle);
        throw new Error('the attempt was given up');
      }
      return handle;
    }

    async function fallbacks(record, doc) {
      for (const shape of Array.isArray(record.shapes) ? record.shapes : []) {
        if (!shape || shape.type !== 'fallbackImage') continue;
        try {
          let data = null;
          if (typeof shape.src === 'string' && shape.src !== '') {
            data = await E.drawImageToPng(shape.src, shape.box, doc);
          }
          if (!data) {
            const element = byId(doc, shape.id);
            if (element) data = await E.rasteriseElement(element, o.html2canvas);
          }
          if (data) shape.data = data;
        } catch (_) {
          // One object that cannot be drawn is reported by the build.
        }
      }
    }

    // With `lookAhead` (true for one, or a number of slides) the next
    // slides are taken through their whole attempt while this one is: most
    // of an attempt is waiting (the settle's waits, the frame loading, the
    // answers from the frame), and each slide's waits are its own. Records
    // still come in deck order, one attempt per slide unless it fails. At
    // most `drawAhead` slides are drawn at once (a drawing holds a copy of
    // the slide and a canvas of the page's size), the earliest first. Once
    // a slide fails the pass goes one slide at a time, so a slide whose
    // script holds the thread cannot make the ones beside it fail again.
    const depth = o.lookAhead === true ? 1 : Math.max(0, Math.floor(Number(o.lookAhead) || 0));
    let lookAhead = depth > 0;
    const drawLimit = Math.max(1, Math.floor(Number(o.drawAhead) || 1));
    const ahead = new Map();

    // A few slots for a kind of work, handed out earliest slide first.
    function slots(limit) {
      let busy = 0;
      const queue = [];
      return {
        take(position) {
          if (busy < limit) {
            busy += 1;
            return Promise.resolve();
          }
          return new Promise((resolve) => {
            queue.push({ position, resolve });
            queue.sort((a, b) => a.position - b.position);
          });
        },
        give() {
          const next = queue.shift();
          if (next) next.resolve();
          else busy -= 1;
        },
      };
    }
    const drawing = slots(drawLimit);
    // Loading a slide's frame (its markup parsed, the agent's scripts run)
    // is the thread's work: only a few load at once, so the window keeps
    // answering while many slides wait out their settles. The slide's
    // markup is asked for before a slot is taken: waiting for the host is
    // none of the thread's work.
    const loading = slots(Math.max(1, Math.floor(Number(o.loadAhead) || 2)));

    function dropAhead(next) {
      if (!next) return;
      next.track.dead = true;
      abandon(next.track.handle);
    }

    function dropAllAhead() {
      for (const next of ahead.values()) dropAhead(next);
      ahead.clear();
    }

    function openAhead(from) {
      for (let position = from; position < Math.min(count, from + depth); position++) {
        if (!lookAhead || cancelled() || overBudget()) return;
        if (ahead.has(position)) continue;
        const track = { handle: null, dead: false };
        const done = (async () => {
          const html = await o.getSlide(position);
          await loading.take(position);
          let handle;
          try {
            if (track.dead) throw new Error('the attempt was given up');
            handle = opened(track, await renderer.open(html, { w: render.w, h: render.h }));
          } finally {
            loading.give();
          }
          return finish(position, handle, track);
        })();
        done.catch(() => {});
        ahead.set(position, { position, track, done });
      }
    }

    async function attempt(position, track) {
      const next = ahead.get(position);
      if (next) {
        ahead.delete(position);
        track.ahead = next;
        openAhead(position + 1);
        const record = await next.done;
        if (track.dead) throw new Error('the attempt was given up');
        return record;
      }
      const html = await o.getSlide(position);
      const handle = opened(track, await renderer.open(html, { w: render.w, h: render.h }));
      openAhead(position + 1);
      return finish(position, handle, track);
    }

    // An attempt's steps on its open frame; the frame is closed however
    // they end (an isolated frame keeps running the slide's scripts).
    async function finish(position, handle, track) {
      try {
        await handle.settle();
        if (o.prepare) await handle.models();
        const described = await handle.describe({ width: render.w, height: render.h });
        const mapped = mapSlide(described, page);
        const record = mapped && typeof mapped === 'object' ? mapped : { shapes: [], dropped: [] };
        record.described = described;
        record.index = position;
        try {
          const scan = await handle.scan();
          record.slideScan = scan && typeof scan === 'object' ? scan : null;
        } catch (_) {
          record.slideScan = null;
        }
        if (o.inspect) Object.assign(record, inspectFields(await handle.inspect(position)));
        // The snapshot is read by the steps below only: the slide's picture
        // and its objects drawn as pictures. A slide that needs neither is
        // done without it (drawing a copy of every slide was most of the
        // time a PowerPoint export spent).
        const fallbacksToDraw = o.drawFallbacks !== false && Array.isArray(record.shapes) &&
          record.shapes.some((shape) => shape && shape.type === 'fallbackImage');
        if (!o.captureImages && !fallbacksToDraw) return record;
        // A picture drawn elsewhere takes nothing of the page's thread, so
        // it waits for no turn to draw.
        if (o.captureImages && !fallbacksToDraw && await paint(record, handle)) return record;
        await drawing.take(position);
        let encoding;
        try {
          if (track.dead) throw new Error('the attempt was given up');
          ({ encoding } = await draw(record, handle));
        } finally {
          drawing.give();
        }
        // An encoder that works off the thread lets the next slide draw
        // while this one's picture is encoded.
        await encoding;
        return record;
      } finally {
        quietly(() => handle.close());
      }
    }

    async function paint(record, handle) {
      if (!paintPage || typeof handle.snapshot !== 'function') return false;
      try {
        const bytes = await E.withDeadline(Promise.resolve(handle.snapshot()).then((text) => paintPage(text, render)),
          2 * pictureMs, null);
        if (isPicture(bytes)) {
          record.image = bytes;
          return true;
        }
      } catch (_) {
        // Drawn by the page below.
      }
      paintPage = null;
      return false;
    }

    // Draws what the record needs; answers {encoding}, a promise of the page
    // picture's encoding (or null), which the caller waits for once the
    // drawing slot is free.
    async function draw(record, handle) {
      const doc = await handle.document();
      let encoding = null;
      if (o.captureImages) {
        try {
          const canvas = await captureDocument(doc, render, drawOptions);
          if (canvas && encodeImage) {
            encoding = (async () => {
              try {
                const data = await encodeImage(canvas);
                if (isPicture(data)) record.image = data;
              } catch (_) {
                // Without its picture the slide can still be written.
              } finally {
                // A deck's worth of full-size canvases would hold gigabytes.
                canvas.width = 0;
                canvas.height = 0;
              }
            })();
          } else if (canvas) {
            record.image = canvas;
          }
        } catch (_) {
          // Without its picture the slide can still be written.
        }
      }
      if (o.drawFallbacks !== false) await fallbacks(record, doc);
      return { encoding };
    }

    async function picture(position, track) {
      const html = await o.getSlide(position);
      const handle = opened(track, await renderer.openStatic(html, { w: render.w, h: render.h }));
      try {
        const doc = await handle.document();
        await wait(STATIC_SETTLE_MS[0]);
        E.settleDocument(doc);
        await wait(STATIC_SETTLE_MS[1]);
        const canvas = await captureDocument(doc, render,
          Object.assign({ drawDeadlineMs: 2 * pictureMs }, drawOptions));
        if (!pictureUsable(canvas, render.w, render.h)) return null;
        return wholeSlideRecord(position, E.encodeCanvas(canvas), render, inches);
      } finally {
        quietly(() => handle.close());
      }
    }

    // One run of `step` under the slide deadline: its record, or null
    // having taken its frame away; and how long it took.
    async function underDeadline(step, position) {
      const track = { handle: null, dead: false };
      const start = now();
      let record = null;
      try {
        record = await E.withDeadline(step(position, track), deadline, null);
      } catch (_) {
        record = null;
      }
      const took = now() - start;
      if (!record) {
        track.dead = true;
        abandon(track.handle);
        dropAhead(track.ahead);
      }
      return { record, took };
    }

    const list = [];
    list.gaveUp = [];
    list.retried = [];
    list.pictured = [];
    list.stopped = null;
    list.notReached = [];
    // Milliseconds each slide reached took, every attempt at it counted.
    list.took = [];
    list.pictureOf = async (position) => (await underDeadline(picture, position)).record;

    for (let position = 0; position < count; position++) {
      const reason = cancelled() ? 'cancelled' : overBudget() ? 'budget' : null;
      if (reason) {
        dropAllAhead();
        list.stopped = { reason, at: position };
        for (let p = position; p < count; p++) list.notReached.push(p);
        progress(position, count, reason === 'cancelled' ? 'cancelled' : 'out of time');
        break;
      }
      progress(position + 1, count);
      const slideBegan = now();
      const first = await underDeadline(attempt, position);
      let record = first.record;
      if (!record) lookAhead = false;
      // A script that kept the thread busy would freeze the window again.
      const blocked = first.took > 2 * deadline;
      if (!record && !blocked && !cancelled() && !overBudget()) {
        progress(position + 1, count, 'trying this slide again');
        record = (await underDeadline(attempt, position)).record;
        if (record) list.retried.push(position);
      }
      if (!record && !cancelled()) {
        progress(position + 1, count, 'writing this slide as a picture');
        record = (await underDeadline(picture, position)).record;
        if (record) list.pictured.push(position);
      }
      list.took.push(now() - slideBegan);
      if (!record) {
        list.gaveUp.push(position);
        progress(position + 1, count, 'gave up on this slide');
        continue;
      }
      list.push(record);
      if (onRecord) {
        try {
          await onRecord(record, list.length - 1);
        } catch (err) {
          // The pass ends here: the slides read ahead go with it.
          dropAllAhead();
          throw err;
        }
      }
    }
    return list;
  }

  E.addPart({ describeSlides, ceilingMs, pictureUsable, captureDocument, wholeSlideRecord });
});
