/* Held clock: for end-to-end tests only, in the windows a test names.
 *
 * Under --automation a test may ask that a window's pages keep time only
 * when told to: from document start the page's clock (Date.now, new Date(),
 * performance.now) stands still and its timers wait, until the test moves
 * the clock with `window.__OVRA_TEST_CLOCK__.tick(ms)`, which fires every
 * timer that falls due on the way, in order, each at its own time. A timer
 * asked for no later than now runs on the next turn, as it would. So a
 * countdown or a timed advance is read at the moment the test chooses,
 * however slow the machine; `realNow()` and `wall` are the wall clock and
 * the engine's own timers, for ordering what two windows did and for a
 * test's own waiting.
 */
(function () {
  'use strict';
  if (window.top !== window || Object.prototype.hasOwnProperty.call(window, '__OVRA_TEST_CLOCK__')) return;
  const RealDate = Date;
  const realNow = RealDate.now.bind(RealDate);
  const realPerformanceNow = performance.now.bind(performance);
  const realSetTimeout = window.setTimeout.bind(window);
  const realClearTimeout = window.clearTimeout.bind(window);
  const realClearInterval = window.clearInterval.bind(window);

  const start = realNow();
  const performanceStart = realPerformanceNow();
  let moved = 0;
  let nextId = 1;
  // id -> { at, every (for an interval), run }
  const timers = new Map();

  function now() {
    return start + moved;
  }

  function add(run, delay, every) {
    const id = nextId;
    nextId += 1;
    const wait = Math.max(0, Number(delay) || 0);
    timers.set(id, { at: now() + wait, every: every ? Math.max(1, wait) : 0, run });
    if (wait === 0) realSetTimeout(() => due(now()), 0);
    return id;
  }

  // Runs every timer due by `until`, the earliest first, with the clock at
  // its time; a timer set meanwhile runs too when it falls due by then.
  function due(until) {
    for (;;) {
      let id = null;
      let first = null;
      for (const [k, t] of timers) {
        if (t.at <= until && (first === null || t.at < first.at || (t.at === first.at && k < id))) {
          id = k;
          first = t;
        }
      }
      if (first === null) return;
      moved = Math.max(moved, first.at - start);
      if (first.every) first.at += first.every;
      else timers.delete(id);
      try {
        first.run();
      } catch (err) {
        realSetTimeout(() => { throw err; }, 0);
      }
    }
  }

  // A timer of text (never ours) keeps the engine's own timers.
  const realSetInterval = window.setInterval.bind(window);
  window.setTimeout = (handler, delay, ...args) =>
    typeof handler === 'function' ? add(() => handler(...args), delay, false) : realSetTimeout(handler, delay);
  window.setInterval = (handler, delay, ...args) =>
    typeof handler === 'function' ? add(() => handler(...args), delay, true) : realSetInterval(handler, delay);
  window.clearTimeout = (id) => {
    if (!timers.delete(id)) realClearTimeout(id);
  };
  window.clearInterval = (id) => {
    if (!timers.delete(id)) realClearInterval(id);
  };

  function HeldDate(...args) {
    if (!new.target) return new RealDate(now()).toString();
    return args.length === 0 ? new RealDate(now()) : new RealDate(...args);
  }
  HeldDate.prototype = RealDate.prototype;
  HeldDate.now = now;
  HeldDate.parse = RealDate.parse;
  HeldDate.UTC = RealDate.UTC;
  window.Date = HeldDate;
  performance.now = () => performanceStart + moved;

  Object.defineProperty(window, '__OVRA_TEST_CLOCK__', {
    value: Object.freeze({
      tick(ms) {
        const until = now() + Math.max(0, Number(ms) || 0);
        due(until);
        moved = until - start;
        return now();
      },
      now,
      realNow,
      // The engine's own timers, for a test's script that must wait in
      // real time in such a page.
      wall: Object.freeze({ setTimeout: realSetTimeout, clearTimeout: realClearTimeout, setInterval: realSetInterval,
        clearInterval: realClearInterval }),
    }),
  });
})();
