/* Narration: a deck that follows its narration track.
 *
 * When the track drives the slides, the slide on screen is a function of
 * the audio position and nothing else, and moving by hand seeks the audio,
 * so a listener always hears what a straight play-through would give. A
 * deck is timed only when every shown slide has a cue: one short and the
 * audio plays while the slides stay. Hidden slides keep their cues, which
 * still mark where their stretch of the track ends, so the show jumps that
 * stretch with the slide. Pure functions over plain values; this is not the
 * show clock, which a deck runs itself.
 */
(function (root, factory) {
  'use strict';
  const Narration = factory(root);
  if (typeof module === 'object' && module && module.exports) {
    module.exports = Narration;
  } else {
    root.Narration = Narration;
  }
})(typeof window !== 'undefined' ? window : globalThis, function (root) {
  'use strict';

  // The containers a recording may go into, best first; decks play them all.
  const FORMATS = Object.freeze([
    Object.freeze({ mime: 'audio/webm;codecs=opus', ext: 'webm' }),
    Object.freeze({ mime: 'audio/webm', ext: 'webm' }),
    Object.freeze({ mime: 'audio/mp4;codecs=mp4a.40.2', ext: 'm4a' }),
    Object.freeze({ mime: 'audio/mp4', ext: 'm4a' }),
    Object.freeze({ mime: 'audio/ogg;codecs=opus', ext: 'ogg' }),
  ]);

  function isNumber(value) {
    return typeof value === 'number' && Number.isFinite(value);
  }

  // `hidden` is one flag per slide, as the narration reply gives it.
  function isHidden(hidden, index) {
    return Array.isArray(hidden) && hidden[index] === true;
  }

  /** Where to seek for a slide, or null to let the track carry on. */
  function seekFor(cues, index) {
    if (!Array.isArray(cues)) return null;
    const cue = cues[index];
    return isNumber(cue) && cue >= 0 ? cue : null;
  }

  /** The slide that belongs on screen at a moment of the track. */
  function slideAt(cues, seconds, hidden) {
    if (!Array.isArray(cues) || cues.length === 0 || !isNumber(seconds)) return 0;
    let best = -1;
    for (let i = 0; i < cues.length; i += 1) {
      const cue = cues[i];
      if (isHidden(hidden, i) || !isNumber(cue) || cue > seconds) continue;
      // A tie goes to the lower index, the slide playback reaches first.
      if (best < 0 || cue > cues[best]) best = i;
    }
    if (best >= 0) return best;
    // Silence before the first cue, or only hidden slides' cues so far.
    if (Array.isArray(hidden)) {
      for (let i = 0; i < cues.length; i += 1) if (!isHidden(hidden, i)) return i;
    }
    return 0;
  }

  /** Where a slide's stretch of the track ends, or null: play to the end. */
  function segmentEnd(cues, index, trackSeconds, ends) {
    const start = seekFor(cues, index);
    if (start === null) return null;
    // The next cue in time, of any slide: a cue equal to the start would
    // make a stretch of no length that is never left.
    let end = null;
    for (const cue of cues) {
      if (isNumber(cue) && cue > start && (end === null || cue < end)) end = cue;
    }
    if (end === null && isNumber(trackSeconds) && trackSeconds > start) end = trackSeconds;
    // A set end can shorten a stretch, never run into the next one.
    const set = Array.isArray(ends) ? ends[index] : undefined;
    if (isNumber(set) && set > start) end = end === null ? set : Math.min(end, set);
    return end;
  }

  /** The next slide, in slide order, that the track plays; -1 when none. */
  function nextPlayed(cues, hidden, index) {
    if (!Array.isArray(cues)) return -1;
    for (let i = index + 1; i < cues.length; i += 1) {
      if (!isHidden(hidden, i) && seekFor(cues, i) !== null) return i;
    }
    return -1;
  }

  /** Hidden slides that still hold a cue: stretches the show jumps over. */
  function skippedSections(cues, hidden) {
    if (!Array.isArray(cues) || !Array.isArray(hidden)) return [];
    const out = [];
    for (let i = 0; i < cues.length; i += 1) {
      if (isHidden(hidden, i) && seekFor(cues, i) !== null) out.push(i);
    }
    return out;
  }

  /** Shown slides still missing a cue; nobody sees a hidden one. */
  function untimedSlides(cues, hidden) {
    if (!Array.isArray(cues)) return [];
    const out = [];
    for (let i = 0; i < cues.length; i += 1) {
      if (!isHidden(hidden, i) && !isNumber(cues[i])) out.push(i);
    }
    return out;
  }

  function shownCount(cues, hidden) {
    if (!Array.isArray(cues)) return 0;
    let n = 0;
    for (let i = 0; i < cues.length; i += 1) if (!isHidden(hidden, i)) n += 1;
    return n;
  }

  /** Whether the track drives the slides: every shown slide has a cue. */
  function isTimed(state) {
    if (!state || !state.file) return false;
    if (shownCount(state.cues, state.hidden) === 0) return false;
    return untimedSlides(state.cues, state.hidden).length === 0;
  }

  function plural(n, one, many) {
    return n === 1 ? one : n + many;
  }

  /** The sentence that says how the deck and its track go together. */
  function describe(state) {
    if (!state || !state.file) return '';
    if (isTimed(state)) {
      const skipped = skippedSections(state.cues, state.hidden).length;
      if (skipped === 0) return 'The slides follow the audio.';
      return 'The slides follow the audio. ' +
        plural(skipped, '1 hidden slide has its narration skipped.', ' hidden slides have their narration skipped.');
    }
    // Two clocks started at different moments would drift apart.
    if (state.hasAdvance) {
      return 'The slides are on their own timings and are not following the audio. ' +
        'Time the deck to let the audio drive it.';
    }
    const missing = untimedSlides(state.cues, state.hidden).length;
    const stay = 'The audio plays and the slides stay until you move them.';
    return missing === 0 ? stay : stay + ' ' + plural(missing, '1 slide has no cue.', ' slides have no cue.');
  }

  function pad2(n) {
    return n < 10 ? '0' + n : String(n);
  }

  /** "m:ss" or "h:mm:ss", for cue labels and track lengths. */
  function clock(seconds) {
    const value = isNumber(seconds) ? seconds : 0;
    const total = Math.max(0, Math.floor(value + 0.5));
    const h = Math.floor(total / 3600);
    const m = Math.floor((total % 3600) / 60);
    const s = total % 60;
    return h > 0 ? h + ':' + pad2(m) + ':' + pad2(s) : m + ':' + pad2(s);
  }

  function supports(Recorder, mime) {
    try {
      return Recorder.isTypeSupported(mime) === true;
    } catch (_) {
      return false;
    }
  }

  // The container the recorder will really write. Null means this system
  // cannot record in a form decks play, which the caller says, rather than
  // recording silence.
  function recordingFormat(Recorder) {
    const R = Recorder === undefined || Recorder === null ? root && root.MediaRecorder : Recorder;
    if (!R || typeof R.isTypeSupported !== 'function') return null;
    const found = FORMATS.find((format) => supports(R, format.mime));
    return found ? { mime: found.mime, ext: found.ext } : null;
  }

  return Object.freeze({
    seekFor,
    slideAt,
    segmentEnd,
    nextPlayed,
    skippedSections,
    untimedSlides,
    isTimed,
    describe,
    clock,
    recordingFormat,
  });
});
