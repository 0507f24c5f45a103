/* ExportEngine: the export's tools that know nothing of the application.
 *
 * A slide is a live page: entrance effects start invisible, scripts draw
 * frame by frame or count up on timers, and an off-screen frame may never
 * be given a frame at all. These tools bring a slide to the state an
 * audience sees at rest (`settleDocument`, `installFramePump`), bound every
 * wait (`withDeadline`) and turn what has to be a picture into a compact one
 * (`drawImageToPng`, `encodeCanvas`, `rasteriseElement`). They take
 * documents, windows and elements only, so the same file runs in the
 * application's window and inside a slide's sealed frame.
 *
 * Other files add their parts with `addPart` (the describe pass, the
 * PowerPoint writer); a name is given once.
 */
(function (root, factory) {
  'use strict';
  const ExportEngine = factory(root);
  if (typeof module === 'object' && module && module.exports) {
    module.exports = ExportEngine;
  } else if (!Object.prototype.hasOwnProperty.call(root, 'ExportEngine')) {
    root.ExportEngine = ExportEngine;
  }
})(typeof window !== 'undefined' ? window : globalThis, function (root) {
  'use strict';

  const PUMP_FRAMES = 600;
  const PUMP_STEP_MS = 33;
  const PUMP_MAX_CALLBACKS = 20000;
  const PICTURE_DEADLINE_MS = 8000;
  const SLIDE_DEADLINE_MS = 45000;
  const MAX_EDGE = 2400;
  const JPEG_QUALITY = 0.86;

  // Our own timer, taken before a frame pump can replace the window's.
  const realSetTimeout = typeof root.setTimeout === 'function' ? root.setTimeout.bind(root) : null;
  const realClearTimeout = typeof root.clearTimeout === 'function' ? root.clearTimeout.bind(root) : null;

  const SETTLED_RULE =
    '*, *::before, *::after { animation-delay: 0s !important; animation-duration: 0s !important; ' +
    'animation-fill-mode: both !important; transition-duration: 0s !important; transition-delay: 0s !important; }';

  /**
   * Finishes every animation of the document and holds its end state: a
   * finished animation whose fill mode is none goes back to its start,
   * which for an entrance is invisible, so the rule keeps the end; the rule
   * does nothing for what a script drives, which the frame pump finishes.
   */
  function settleDocument(doc) {
    if (!doc) return;
    try {
      for (const animation of doc.getAnimations()) {
        try {
          animation.finish();
        } catch (_) {
          // An endless animation cannot finish; the rule below ends it.
        }
      }
    } catch (_) {
      // No animation list: the document is taken as it stands.
    }
    try {
      const style = doc.createElement('style');
      style.textContent = SETTLED_RULE;
      (doc.head || doc.documentElement).appendChild(style);
    } catch (_) {
      // A document that takes no element has nothing to hold.
    }
  }

  /**
   * Replaces the window's frame requests, timers and clocks with virtual
   * ones, so that `run` plays a slide's own frames and timers forward in
   * milliseconds of real time; `restore` puts the window's own back and
   * drops whatever is still waiting.
   */
  function installFramePump(win) {
    if (!win || typeof win.requestAnimationFrame !== 'function') return { run() {}, restore() {} };
    const real = {
      requestAnimationFrame: win.requestAnimationFrame,
      cancelAnimationFrame: win.cancelAnimationFrame,
    };
    let queue = [];
    win.requestAnimationFrame = function requestAnimationFrame(callback) {
      queue.push(callback);
      return queue.length;
    };
    win.cancelAnimationFrame = function cancelAnimationFrame() {};

    let offset = 0;
    const DateType = win.Date;
    const perf = win.performance;
    const realDateNow = DateType && typeof DateType.now === 'function' ? DateType.now : null;
    const realPerfNow = perf && typeof perf.now === 'function' ? perf.now : null;
    const now = () => (realDateNow ? realDateNow.call(DateType) : 0) + offset;
    if (realDateNow) DateType.now = function now_() { return realDateNow.call(DateType) + offset; };
    if (realPerfNow) perf.now = function now_() { return realPerfNow.call(perf) + offset; };

    const timers = new Map();
    let nextTimer = 1;
    const hasTimers = typeof win.setTimeout === 'function' && typeof win.setInterval === 'function';
    if (hasTimers) {
      Object.assign(real, {
        setTimeout: win.setTimeout,
        setInterval: win.setInterval,
        clearTimeout: win.clearTimeout,
        clearInterval: win.clearInterval,
      });
      const add = (repeat) => function (callback, delay, ...args) {
        const id = nextTimer++;
        if (typeof callback !== 'function') return id;
        const n = Number(delay);
        const wait = Number.isFinite(n) && n > 0 ? n : 0;
        timers.set(id, { callback, args, due: now() + wait, period: repeat ? Math.max(1, wait) : 0 });
        return id;
      };
      const clear = function (id) { timers.delete(Number(id)); };
      win.setTimeout = add(false);
      win.setInterval = add(true);
      win.clearTimeout = clear;
      win.clearInterval = clear;
    }

    function run() {
      let frameClock = 0;
      let calls = 0;
      for (let frame = 0; frame < PUMP_FRAMES; frame++) {
        const batch = queue;
        queue = [];
        if (batch.length === 0 && timers.size === 0) return;
        frameClock += PUMP_STEP_MS;
        offset += PUMP_STEP_MS;
        const at = now();
        const due = [];
        for (const [id, timer] of timers) if (timer.due <= at) due.push([id, timer]);
        due.sort((a, b) => a[1].due - b[1].due || a[0] - b[0]);
        for (const [id, timer] of due) {
          if (!timers.has(id)) continue;
          if (++calls > PUMP_MAX_CALLBACKS) return;
          if (timer.period) timer.due += timer.period;
          else timers.delete(id);
          try {
            timer.callback.apply(win, timer.args);
          } catch (_) {
            // A slide's failing callback costs only itself.
          }
        }
        for (const callback of batch) {
          if (++calls > PUMP_MAX_CALLBACKS) return;
          try {
            if (typeof callback === 'function') callback(frameClock);
          } catch (_) {
            // As above.
          }
        }
      }
    }

    function restore() {
      win.requestAnimationFrame = real.requestAnimationFrame;
      win.cancelAnimationFrame = real.cancelAnimationFrame;
      if (hasTimers) {
        win.setTimeout = real.setTimeout;
        win.setInterval = real.setInterval;
        win.clearTimeout = real.clearTimeout;
        win.clearInterval = real.clearInterval;
      }
      if (realDateNow) DateType.now = realDateNow;
      if (realPerfNow) perf.now = realPerfNow;
      timers.clear();
      queue = [];
    }

    return { run, restore };
  }

  /**
   * Settles like `promise`, or with `fallback` once `ms` have passed. A
   * promise that fails makes the race fail; nothing stops the loser.
   */
  function withDeadline(promise, ms, fallback) {
    let timer = null;
    const late = new Promise((resolve) => {
      timer = realSetTimeout(() => resolve(fallback), ms);
    });
    return Promise.race([Promise.resolve(promise), late]).finally(() => {
      if (realClearTimeout) realClearTimeout(timer);
    });
  }

  function isOpaque(canvas) {
    try {
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      for (let i = 3; i < data.length; i += 4) if (data[i] !== 255) return false;
      return true;
    } catch (_) {
      return false;
    }
  }

  /** JPEG when every pixel is opaque (a gradient is kilobytes, not megabytes), else PNG. */
  function encodeCanvas(canvas) {
    return isOpaque(canvas) ? canvas.toDataURL('image/jpeg', JPEG_QUALITY) : canvas.toDataURL('image/png');
  }

  // Pixels for a box in inches: twice its size at 96 per inch, down to once
  // where the longer edge would pass MAX_EDGE.
  function pictureSize(box) {
    const side = (v) => (Number.isFinite(Number(v)) && Number(v) > 0 ? Number(v) : 1);
    const w = side(box && box.w);
    const h = side(box && box.h);
    const factor = Math.max(1, Math.min(2, MAX_EDGE / (96 * Math.max(w, h))));
    return { width: Math.max(1, Math.round(w * 96 * factor)), height: Math.max(1, Math.round(h * 96 * factor)) };
  }

  function loadPicture(doc, src) {
    return new Promise((resolve) => {
      const img = doc.createElement('img');
      img.onload = () => resolve(img);
      img.onerror = () => resolve(null);
      img.src = src;
    });
  }

  /** A picture source drawn at the size its box (inches) takes; a data URL or null. */
  async function drawImageToPng(src, box, doc) {
    const d = doc || root.document;
    try {
      const img = await withDeadline(loadPicture(d, String(src)), PICTURE_DEADLINE_MS, null);
      if (!img) return null;
      const { width, height } = pictureSize(box);
      const canvas = d.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      canvas.getContext('2d').drawImage(img, 0, 0, width, height);
      return encodeCanvas(canvas);
    } catch (_) {
      return null;
    }
  }

  /** One element drawn on its own: a canvas from its pixels, else by html2canvas. */
  async function rasteriseElement(element, html2canvas) {
    if (!element) return null;
    if (String(element.localName).toLowerCase() === 'canvas') {
      try {
        return encodeCanvas(element);
      } catch (_) {
        // Tainted: drawn anew below.
      }
    }
    const draw = html2canvas || root.html2canvas;
    if (typeof draw !== 'function') return null;
    try {
      // Its own renderer: the foreign-object one drew boxes styled by CSS blank.
      const canvas = await withDeadline(draw(element, { scale: 2, backgroundColor: null, logging: false }),
        PICTURE_DEADLINE_MS, null);
      return canvas ? encodeCanvas(canvas) : null;
    } catch (_) {
      return null;
    }
  }

  const ExportEngine = {
    PUMP_FRAMES,
    PUMP_STEP_MS,
    PUMP_MAX_CALLBACKS,
    PICTURE_DEADLINE_MS,
    SLIDE_DEADLINE_MS,
    MAX_EDGE,
    JPEG_QUALITY,
    settleDocument,
    installFramePump,
    withDeadline,
    pictureSize,
    drawImageToPng,
    encodeCanvas,
    rasteriseElement,
  };

  // A later file's members join the engine; one name is never given twice,
  // so two parts cannot quietly replace each other.
  Object.defineProperty(ExportEngine, 'addPart', {
    value: function addPart(members) {
      for (const key of Object.keys(members)) {
        if (Object.prototype.hasOwnProperty.call(ExportEngine, key)) {
          throw new Error('ExportEngine already has ' + key);
        }
      }
      Object.assign(ExportEngine, members);
      return ExportEngine;
    },
  });

  return ExportEngine;
});
