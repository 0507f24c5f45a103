/* Test clock: for end-to-end tests only, in the windows a test names.
 *
 * Under --automation a test may give a window's pages a clock it can hold:
 * Date.now, new Date(), performance.now and the page's timers run through
 * it. Running, it keeps the wall clock's time and fires timers when they
 * fall due, as the engine would. Held (from document start when the test
 * asks, or from `hold()`), it stands still and timers wait until the test
 * moves it with `tick(ms)`, which fires every timer that falls due on the
 * way, in order, each at its own time; a timer asked for no later than now
 * still runs on the next turn. `release()` lets it run on from where it
 * stands. So a countdown or a timed advance is read at the moment the test
 * chooses, however slow the machine. `realNow()` and `wall` are the wall
 * clock and the engine's own timers, for ordering what two windows did and
 * for a test's own waiting in such a page.
 */
(function (startHeld) {
  'use strict';
  if (window.top !== window || Object.prototype.hasOwnProperty.call(window, '__OVRA_TEST_CLOCK__')) return;
  const RealDate = Date;
  const realNow = RealDate.now.bind(RealDate);
  const realPerformanceNow = performance.now.bind(performance);
  const realSetTimeout = window.setTimeout.bind(window);
  const realClearTimeout = window.clearTimeout.bind(window);
  const realSetInterval = window.setInterval.bind(window);
  const realClearInterval = window.clearInterval.bind(window);

  const start = realNow();
  const performanceStart = realPerformanceNow();
  let held = startHeld;
  let frozen = start;
  // Running: the clock reads the wall clock moved on by this.
  let offset = 0;
  let nextId = 1;
  // id -> { at, every (for an interval), run, real (the engine's timer while running) }
  const timers = new Map();

  function now() {
    return held ? frozen : realNow() + offset;
  }

  function arm(id, t) {
    if (held) return;
    t.real = realSetTimeout(() => {
      if (timers.get(id) === t) due(Math.max(now(), t.at));
    }, Math.max(0, t.at - now()));
  }

  function add(run, delay, every) {
    const id = nextId;
    nextId += 1;
    // As the engine takes it: whole milliseconds in a signed 32-bit count,
    // so a delay past 2^31 - 1 wraps and one below nothing is none.
    const wait = Math.max(0, Number(delay) | 0);
    const t = { at: now() + wait, every: every ? Math.max(1, wait) : 0, run, real: null };
    timers.set(id, t);
    if (!held) arm(id, t);
    else if (wait === 0) realSetTimeout(() => due(now()), 0);
    return id;
  }

  // Runs every timer due by `until`, the earliest first, a held clock set
  // to each one's time; a timer set meanwhile runs too when due by then.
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
      if (held) frozen = Math.max(frozen, first.at);
      if (first.every) {
        first.at += first.every;
        arm(id, first);
      } else {
        timers.delete(id);
      }
      try {
        first.run();
      } catch (err) {
        realSetTimeout(() => { throw err; }, 0);
      }
    }
  }

  function drop(id) {
    const t = timers.get(id);
    if (!t) return false;
    if (t.real !== null) realClearTimeout(t.real);
    timers.delete(id);
    return true;
  }

  // A timer of text (never ours) keeps the engine's own timers.
  window.setTimeout = (handler, delay, ...args) =>
    typeof handler === 'function' ? add(() => handler(...args), delay, false) : realSetTimeout(handler, delay);
  window.setInterval = (handler, delay, ...args) =>
    typeof handler === 'function' ? add(() => handler(...args), delay, true) : realSetInterval(handler, delay);
  window.clearTimeout = (id) => {
    if (!drop(id)) realClearTimeout(id);
  };
  window.clearInterval = (id) => {
    if (!drop(id)) realClearInterval(id);
  };

  function TestDate(...args) {
    if (!new.target) return new RealDate(now()).toString();
    return args.length === 0 ? new RealDate(now()) : new RealDate(...args);
  }
  TestDate.prototype = RealDate.prototype;
  TestDate.now = now;
  TestDate.parse = RealDate.parse;
  TestDate.UTC = RealDate.UTC;
  window.Date = TestDate;
  performance.now = () => performanceStart + (now() - start);

  function hold() {
    if (held) return now();
    frozen = now();
    held = true;
    for (const t of timers.values()) {
      if (t.real !== null) realClearTimeout(t.real);
      t.real = null;
    }
    return frozen;
  }

  Object.defineProperty(window, '__OVRA_TEST_CLOCK__', {
    value: Object.freeze({
      hold,
      release() {
        if (!held) return now();
        offset = frozen - realNow();
        held = false;
        for (const [id, t] of timers) arm(id, t);
        return now();
      },
      tick(ms) {
        hold();
        const until = frozen + Math.max(0, Number(ms) || 0);
        due(until);
        frozen = until;
        return frozen;
      },
      now,
      realNow,
      wall: Object.freeze({ setTimeout: realSetTimeout, clearTimeout: realClearTimeout, setInterval: realSetInterval,
        clearInterval: realClearInterval }),
    }),
  });
})(__OVRA_CLOCK_HELD__);
