/* SlideTiming: when a slide leaves on its own.
 *
 * A dwell ("after") holds a slide for a length from the moment it arrives,
 * so lateness adds up; a cue ("at") is a position on the show clock, so a
 * late slide gets what is left of its window and the deck keeps to
 * schedule. Pure functions over plain numbers, with no timer or clock of
 * their own, so the viewer, the presenter window and the timing controls
 * reach one answer. Three rules hold throughout: a move a person asks for
 * rebases the clock (automatic advances do not, absorbing drift is what a
 * cue is for); a slide's own timing beats a rehearsed one, which beats the
 * deck default; nothing waits less than MIN_DELAY_MS.
 */
(function (root, factory) {
  'use strict';
  const SlideTiming = factory();
  if (typeof module === 'object' && module && module.exports) {
    module.exports = SlideTiming;
  } else {
    root.SlideTiming = SlideTiming;
  }
})(typeof window !== 'undefined' ? window : globalThis, function () {
  'use strict';

  const MIN_DELAY_MS = 250;
  const DEFAULT_DWELL_SECONDS = 10;
  const MODES = Object.freeze(['after', 'at']);

  /** One stored timing as {mode, seconds}, or null. */
  function normalise(raw) {
    if (raw === null || raw === undefined) return null;
    if (typeof raw === 'number' || typeof raw === 'string') {
      // Older decks stored a bare number of seconds: a dwell.
      const seconds = Number(raw);
      return Number.isFinite(seconds) && seconds > 0 ? { mode: 'after', seconds } : null;
    }
    if (typeof raw !== 'object') return null;
    const seconds = Number(raw.seconds);
    if (!Number.isFinite(seconds) || seconds < 0) return null;
    const mode = raw.mode === 'after' || raw.mode === 'at' ? raw.mode : 'after';
    // A cue at zero is the start of the show, a real position; a dwell of
    // zero is no timing at all.
    if (mode === 'after' && seconds <= 0) return null;
    return { mode, seconds };
  }

  function entry(list, index) {
    return Array.isArray(list) ? list[index] : undefined;
  }

  function dwell(raw, source) {
    const timing = normalise(raw);
    return timing && timing.seconds > 0 ? { mode: 'after', seconds: timing.seconds, source } : null;
  }

  /** What governs a slide: {mode, seconds, source} or null (on click). */
  function resolve(index, ctx) {
    const c = ctx || {};
    const own = normalise(entry(c.advances, index));
    if (own) return { mode: own.mode, seconds: own.seconds, source: 'slide' };
    // A rehearsal measures how long a slide stayed: always a dwell.
    return dwell(entry(c.durations, index), 'rehearsed') || dwell(c.defaultSeconds, 'deck');
  }

  function hiddenSet(ctx) {
    return new Set(ctx && Array.isArray(ctx.hidden) ? ctx.hidden : []);
  }

  /** Where a slide sits on the show clock, in seconds. */
  function startOffset(index, ctx) {
    const hidden = hiddenSet(ctx);
    let at = 0;
    for (let i = 0; i < index; i += 1) {
      if (hidden.has(i)) continue;
      const timing = resolve(i, ctx);
      if (!timing) return at;
      at = timing.mode === 'at' ? Math.max(at, timing.seconds) : at + timing.seconds;
    }
    return at;
  }

  /** Milliseconds until a slide leaves, or null to wait for a click. */
  function delayMs(index, ctx, elapsedMs) {
    const timing = resolve(index, ctx);
    if (!timing) return null;
    if (timing.mode === 'after') return Math.max(timing.seconds * 1000, MIN_DELAY_MS);
    const elapsed = typeof elapsedMs === 'number' && Number.isFinite(elapsedMs) ? elapsedMs : 0;
    return Math.max(timing.seconds * 1000 - elapsed, MIN_DELAY_MS);
  }

  // After a move a person asked for, so the slide's own cue is still ahead.
  function rebasedElapsedMs(index, ctx) {
    return startOffset(index, ctx) * 1000;
  }

  function hasAnyTiming(count, ctx) {
    for (let i = 0; i < count; i += 1) {
      if (resolve(i, ctx)) return true;
    }
    return false;
  }

  const CLOCK = /^(\d+):([0-5]\d?)(?::([0-5]\d?))?$/;
  const PLAIN = /^(\d+(?:\.\d+)?) *(s|sec|secs|second|seconds|m|min|mins|minute|minutes)?$/;

  /** Seconds from a timing a person typed, or null (never a silent zero). */
  function parse(text) {
    const t = String(text === null || text === undefined ? '' : text).trim().toLowerCase();
    if (t === '') return null;
    const clock = CLOCK.exec(t);
    if (clock) {
      const [a, b, c] = [clock[1], clock[2], clock[3]].map((part) => (part === undefined ? undefined : Number(part)));
      return c === undefined ? a * 60 + b : a * 3600 + b * 60 + c;
    }
    const plain = PLAIN.exec(t);
    if (!plain) return null;
    const value = Number(plain[1]);
    return plain[2] && plain[2][0] === 'm' ? value * 60 : value;
  }

  // Halves up, without the binary error that makes 1.15 × 10 fall short of
  // 11.5.
  function roundHalfUp(value) {
    return Math.floor(Number(value.toPrecision(12)) + 0.5);
  }

  function pad2(n) {
    return n < 10 ? '0' + n : String(n);
  }

  function hms(total) {
    const h = Math.floor(total / 3600);
    const m = Math.floor((total % 3600) / 60);
    const s = total % 60;
    return h > 0 ? h + ':' + pad2(m) + ':' + pad2(s) : m + ':' + pad2(s);
  }

  /** Seconds as a person writes them: "8s", "8.3s", "1:30", "1:02:03". */
  function format(seconds) {
    if (typeof seconds !== 'number' || !Number.isFinite(seconds) || seconds < 0) return '';
    if (seconds < 60) {
      const tenths = roundHalfUp(seconds * 10);
      return (tenths % 10 === 0 ? String(tenths / 10) : (tenths / 10).toFixed(1)) + 's';
    }
    return hms(roundHalfUp(seconds));
  }

  function describe(timing) {
    if (!timing) return 'On click';
    if (timing.mode === 'at') return 'At ' + format(timing.seconds);
    const from = timing.source === 'rehearsed' ? ' (rehearsed)' : timing.source === 'deck' ? ' (deck)' : '';
    return 'After ' + format(timing.seconds) + from;
  }

  return Object.freeze({
    MIN_DELAY_MS,
    DEFAULT_DWELL_SECONDS,
    MODES,
    normalise,
    resolve,
    startOffset,
    delayMs,
    rebasedElapsedMs,
    hasAnyTiming,
    parse,
    format,
    describe,
  });
});
