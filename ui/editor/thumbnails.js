/* Slide thumbnails for the slide list and the sorter: a slide's document
 * is read from the host only when its box comes near the view, a frame
 * shows it only while the box is there, and a bounded number of read
 * documents is kept for boxes that come back.
 *
 * A thumbnail's document carries the slide's pictures inlined, so one slide
 * can weigh megabytes: reading every slide of a long deck before anything
 * is shown, and keeping every copy, made opening grow with the deck. */
Editor.controller('thumbnails', function (ctx) {
  'use strict';

  const { invoke, log } = ctx.common;

  // Documents kept for boxes scrolled away and back, the last used last.
  const KEEP = 40;
  const KEEP_CHARS = 48 * 1024 * 1024;
  let kept = new Map();
  let keptChars = 0;
  // A new list numbers its reads anew: a document read for an older list
  // may no longer be the slide at that index.
  let generation = 0;
  const queue = [];
  const reading = new Map();
  let pumping = false;
  // How many boxes near a view show each slide: a read nobody waits for
  // any more is not made.
  const nearCount = new Map();

  function forgetAll() {
    kept = new Map();
    keptChars = 0;
    generation += 1;
    reading.clear();
    for (const job of queue.splice(0)) job.resolve(undefined);
  }

  function keep(index, html) {
    const size = typeof html === 'string' ? html.length : 0;
    if (kept.has(index)) keptChars -= kept.get(index).size;
    kept.delete(index);
    kept.set(index, { html, size });
    keptChars += size;
    for (const [old, entry] of kept) {
      if (kept.size <= KEEP && keptChars <= KEEP_CHARS) break;
      if (old === index) continue;
      kept.delete(old);
      keptChars -= entry.size;
    }
  }

  // The kept document of a slide (null for a failed read), or undefined.
  function keptFor(index) {
    const entry = kept.get(index);
    if (!entry) return undefined;
    kept.delete(index);
    kept.set(index, entry);
    return entry.html;
  }

  async function pump() {
    if (pumping) return;
    pumping = true;
    try {
      while (queue.length > 0) {
        const job = queue.shift();
        if (job.generation !== generation || !(nearCount.get(job.index) > 0)) {
          if (reading.get(job.index) === job.promise) reading.delete(job.index);
          job.resolve(undefined);
          continue;
        }
        let html = null;
        try {
          const answer = await invoke('get_slide', { index: job.index });
          html = typeof answer === 'string' ? answer : null;
        } catch (err) {
          log('get_slide failed for slide', job.index + 1, err);
        }
        if (job.generation !== generation) {
          job.resolve(undefined);
          continue;
        }
        keep(job.index, html);
        if (reading.get(job.index) === job.promise) reading.delete(job.index);
        job.resolve(html);
      }
    } finally {
      pumping = false;
    }
  }

  // One read of a slide at a time: the host answers them in turn anyway,
  // and a read still queued is dropped once its box has gone.
  function read(index) {
    const known = reading.get(index);
    if (known) return known;
    const job = { index, generation, resolve: null, promise: null };
    job.promise = new Promise((resolve) => { job.resolve = resolve; });
    reading.set(index, job.promise);
    queue.push(job);
    pump();
    return job.promise;
  }

  function countNear(index, step) {
    const n = (nearCount.get(index) || 0) + step;
    if (n > 0) nearCount.set(index, n);
    else nearCount.delete(index);
  }

  // The thumbnails of one list of boxes inside the scrolling element
  // `rootOf()` answers; `dress(frame)` sizes a new frame for that list.
  function shelf(rootOf, dress) {
    let watcher = null;
    const boxes = new Set();
    // The open slide's copy as the editor last drew it in this list, edits
    // and all: kept apart, so no amount of scrolling loses what the person
    // is typing. Only this list was given it: another (the sorter) draws the
    // slide as read, whenever the editor's drawing lands. A new list of any
    // kind forgets it, as its index may name another slide now.
    let shown = null;

    function shownFor(index) {
      return shown && shown.generation === generation && shown.index === index ? shown : null;
    }

    function frameIn(box) {
      return box.querySelector('iframe');
    }

    function draw(box, html) {
      let frame = frameIn(box);
      if (!frame) {
        frame = document.createElement('iframe');
        frame.setAttribute('sandbox', 'allow-scripts');
        frame.setAttribute('tabindex', '-1');
        frame.setAttribute('aria-hidden', 'true');
        box.prepend(frame);
        if (dress) dress(frame);
      }
      // A slide that could not be read shows as an empty page.
      const page = typeof html === 'string' ? html : '';
      if (frame.getAttribute('srcdoc') !== page) frame.srcdoc = page;
    }

    function arrive(box) {
      if (box.__near) return;
      box.__near = true;
      const index = box.__slide;
      countNear(index, 1);
      const own = shownFor(index);
      const html = own ? own.html : keptFor(index);
      if (html !== undefined) {
        draw(box, html);
        return;
      }
      read(index).then((answer) => {
        if (answer === undefined || !box.__near || !box.isConnected || box.__slide !== index) return;
        // The open slide may have been drawn meanwhile, newer than its file.
        const own = shownFor(index);
        draw(box, own ? own.html : answer);
      });
    }

    // A frame holds a page of its own, and the browser lays the frames out
    // again whenever any one loads: a frame nobody sees only costs.
    function leave(box) {
      if (!box.__near) return;
      box.__near = false;
      countNear(box.__slide, -1);
      const frame = frameIn(box);
      if (frame) frame.remove();
    }

    function observer() {
      if (watcher || typeof IntersectionObserver !== 'function') return watcher;
      watcher = new IntersectionObserver((seen) => {
        for (const entry of seen) {
          const box = entry.target;
          if (!box.isConnected) {
            leave(box);
            watcher.unobserve(box);
            boxes.delete(box);
          } else if (entry.isIntersecting) {
            arrive(box);
          } else {
            leave(box);
          }
        }
      }, { root: rootOf(), rootMargin: '200px 0px' });
      return watcher;
    }

    return Object.freeze({
      // Shows slide `index` in `box` whenever the box is near the view.
      watch(box, index) {
        box.__slide = index;
        box.__near = false;
        boxes.add(box);
        const w = observer();
        if (w) w.observe(box);
        else arrive(box);
      },
      // Boxes of an earlier list that are gone give up their frames and
      // their claims on reads.
      sweep() {
        for (const box of Array.from(boxes)) {
          if (box.isConnected) continue;
          leave(box);
          if (watcher) watcher.unobserve(box);
          boxes.delete(box);
        }
      },
      // The open slide `index` drawn as `html`: in its box's frame when the
      // box is near, and whenever it comes near again.
      show(index, html) {
        shown = { index, html, generation };
        for (const box of boxes) {
          if (box.__slide === index && box.__near && box.isConnected) draw(box, html);
        }
      },
    });
  }

  return Object.freeze({ shelf, forgetAll });
});
