/* The page controller's show clock: the timed advance and its rebasing when
 * somebody moves by hand, the rehearsal that records how long each slide
 * stayed up, and the narration track that is loaded, offered, played and
 * followed.
 *
 * Part of the controller (main.js), whose state it shares as page globals:
 * the viewer calls these steps by name at each slide change. The rules of
 * time are SlideTiming's and Narration's; this holds the state, the order
 * of the calls and the reactions around them. Two clocks never both run:
 * a deck timed against its track follows the track, and the show clock
 * stands down.
 */
'use strict';

// A playhead this close to where it is asked to go is already there; a
// seek to it would break the sound.
var TRACK_SEEK_EPSILON = 0.05;
// A timed advance that meets a slide change still settling waits for it,
// asking again this often.
var ADVANCE_LOCK_POLL_MS = 40;
// A slide up for less than this records no rehearsed time.
var REHEARSAL_FLOOR_SECONDS = 0.2;

var narrationAudio = null;
var narrationUrl = null;
var narration = null;
var narrationSeeking = false;
// Where the last seek asked the playhead to go. A compressed track lands a
// seek a little short of it, on a point it can start from; until the
// playhead reaches it, a position up to TRACK_LANDING_SLACK before it still
// belongs to the slide the seek was for, not the one before.
var trackLanding = null;
var TRACK_LANDING_SLACK = 0.5;

function timingContext() {
  return {
    advances: slideAdvances,
    durations: slideDurations,
    defaultSeconds: showSetup.default_seconds,
    hidden: showSetup.hidden,
  };
}

// ---- the show clock --------------------------------------------------------------

function clearAdvance() {
  dwell = null;
  if (advanceTimer) {
    clearTimeout(advanceTimer);
    advanceTimer = null;
  }
}

function scheduleAdvance() {
  clearAdvance();
  if (showSetup.advance !== 'timed' || !window.SlideTiming) return;
  // The presenter window keeps the clock of a presenter view; a track that
  // drives the deck is its clock.
  if (currentIndex < 0 || narrationDrives() || isAudienceMode || joinedSlides !== null) return;
  const ctx = timingContext();
  const delay = SlideTiming.delayMs(currentIndex, ctx, Date.now() - showClockOrigin);
  if (delay === null) return;
  const from = currentIndex;
  const armed = Date.now();
  if (SlideTiming.resolve(from, ctx).mode !== 'at') {
    // A dwell holds the slide from its arrival on screen, which comes once
    // the slide has loaded; until then it waits from now.
    dwell = { index: from, delay: delay };
    advanceTimer = setTimeout(() => timedAdvance(from, null, armed + delay), delay);
    return;
  }
  // A cue is a moment on the show clock: the next slide is read and laid
  // out ahead of it and shown at the moment itself.
  const due = armed + delay;
  const lead = delay - cueLeadMs >= SlideTiming.MIN_DELAY_MS ? cueLeadMs : 0;
  advanceTimer = setTimeout(() => timedAdvance(from, due, due - lead), delay - lead);
}

// The dwell armed for the slide on its way to the screen.
var dwell = null;
// How far ahead of a cue the next slide is asked for: about the longest
// that recent cued advances took from their timer to a laid-out slide, and
// a margin for a timer that fires late.
var cueLeadMs = 0;
var CUE_LEAD_MARGIN_MS = 40;
var CUE_LEAD_LIMIT_MS = 1000;

// The viewer's word that a slide is on screen.
function onSlideShown(index) {
  const held = dwell;
  dwell = null;
  if (!held || held.index !== index || currentIndex !== index || !advanceTimer) return;
  clearTimeout(advanceTimer);
  advanceTimer = setTimeout(() => timedAdvance(index, null, Date.now() + held.delay), held.delay);
}

function timedAdvance(from, due, firing) {
  advanceTimer = null;
  dwell = null;
  if (currentMode !== 'viewer' || currentIndex !== from) return;
  // The change before this one is still settling: a short dwell ends
  // inside it, and a dropped advance would stop the show for good.
  if (isTransitioning && Date.now() - transitionStartedAt < STUCK_TRANSITION_MS) {
    advanceTimer = setTimeout(() => timedAdvance(from, due, firing), ADVANCE_LOCK_POLL_MS);
    return;
  }
  const target = nextVisible(from, 1);
  if (target === -1) return;
  // A wrap starts the show over, so a second pass keeps the first's schedule.
  if (target <= from) showClockOrigin = Date.now();
  const options = { auto: true };
  if (due !== null && target > from) {
    options.notBefore = due;
    options.onLoaded = () => {
      // A slow load raises the lead at once; fast ones lower it slowly.
      const took = Date.now() - firing + CUE_LEAD_MARGIN_MS;
      cueLeadMs = Math.min(Math.max(took, cueLeadMs * 0.8, 0), CUE_LEAD_LIMIT_MS);
    };
  }
  showSlide(target, options);
}

// A move a person asked for: the clock reads where the slide was due to
// start, so its own cue is still ahead of it.
function rebaseShowClock(index) {
  if (!window.SlideTiming) return;
  showClockOrigin = Date.now() - SlideTiming.rebasedElapsedMs(index, timingContext());
}

// ---- rehearsal ---------------------------------------------------------------------

async function recordRehearsedTime(index) {
  if (!window.__odRehearse || rehearseSince === null || !(index >= 0)) return;
  const now = Date.now();
  const seconds = (now - rehearseSince) / 1000;
  rehearseSince = now;
  if (seconds < REHEARSAL_FLOOR_SECONDS) return;
  try {
    await invoke('set_slide_duration', { index: index, seconds: seconds });
  } catch (err) {
    // The slide keeps the time it had; the rehearsal goes on.
    logError('set_slide_duration failed:', err);
  }
}

// ---- narration ---------------------------------------------------------------------

function narrationDrives() {
  return !!narration && narration.timed === true && !!narrationAudio;
}

function promptEl() {
  return document.getElementById('narration-prompt');
}

function hideNarrationPrompt() {
  const prompt = promptEl();
  if (prompt) prompt.classList.add('hidden');
}

function showNarrationPrompt() {
  const prompt = promptEl();
  if (prompt) prompt.classList.remove('hidden');
}

function bytesOf(answer) {
  if (answer instanceof Uint8Array) return answer;
  if (answer instanceof ArrayBuffer) return new Uint8Array(answer);
  return Uint8Array.from(Array.isArray(answer) ? answer : []);
}

function listOr(value) {
  return Array.isArray(value) ? value : [];
}

async function loadNarration() {
  stopNarration();
  let info;
  try {
    info = await invoke('get_narration', {});
  } catch (_) {
    return;
  }
  if (!info || !info.file) return;
  let bytes;
  try {
    bytes = bytesOf(await invoke('read_narration_bytes', {}));
  } catch (err) {
    logError('the narration track could not be read:', err);
    return;
  }
  narrationUrl = URL.createObjectURL(new Blob([bytes]));
  narrationAudio = new Audio();
  narrationAudio.preload = 'auto';
  narrationAudio.src = narrationUrl;
  narration = {
    cues: listOr(info.cues),
    hidden: listOr(info.hidden),
    ends: listOr(info.ends),
    timed: info.timed === true,
    autoplay: info.autoplay === true,
  };
  narrationAudio.addEventListener('timeupdate', followTrack);
  // The last slide stays up at the end: nothing advances past it or loops.
  narrationAudio.addEventListener('ended', hideNarrationPrompt);
  offerNarration();
}

function promptText() {
  const ownTimings = showSetup.advance === 'timed' || slideAdvances.some((a) => a !== null && a !== undefined);
  if (!narration.timed && ownTimings) {
    return 'This deck has audio, and the slides are on their own timings instead of following it.';
  }
  const skipped = window.Narration ? Narration.skippedSections(narration.cues, narration.hidden).length : 0;
  if (skipped === 1) return 'This deck has audio. One hidden slide has its narration skipped.';
  if (skipped > 1) return 'This deck has audio. ' + skipped + ' hidden slides have their narration skipped.';
  return 'This deck has audio.';
}

function offerNarration() {
  if (!promptEl() || !narration) return;
  const text = document.getElementById('narration-prompt-text');
  if (text) text.textContent = promptText();
  if (narration.autoplay) {
    hideNarrationPrompt();
    playNarration();
  } else {
    showNarrationPrompt();
  }
}

function playNarration() {
  hideNarrationPrompt();
  const audio = narrationAudio;
  if (!audio) return;
  Promise.resolve()
    .then(() => audio.play())
    .catch((err) => {
      logError('narration refused to play:', err);
      // Offer it again, so the sound is one press away.
      if (audio === narrationAudio && currentMode === 'viewer') showNarrationPrompt();
    });
}

function stopNarration() {
  const audio = narrationAudio;
  if (audio) {
    audio.pause();
    audio.removeEventListener('timeupdate', followTrack);
    audio.removeEventListener('ended', hideNarrationPrompt);
    audio.removeAttribute('src');
    try {
      audio.load();
    } catch (_) {
      // An element with no source has nothing to let go of.
    }
  }
  narrationAudio = null;
  trackLanding = null;
  if (narrationUrl) URL.revokeObjectURL(narrationUrl);
  narrationUrl = null;
  narration = null;
  hideNarrationPrompt();
}

function followTrack() {
  if (!narrationDrives() || narrationSeeking || !window.Narration) return;
  const audio = narrationAudio;
  const position = audio.currentTime;
  if (trackLanding !== null) {
    if (position < trackLanding && position >= trackLanding - TRACK_LANDING_SLACK) return;
    trackLanding = null;
  }
  const end = Narration.segmentEnd(narration.cues, currentIndex, audio.duration, narration.ends);
  if (end !== null && position >= end) {
    const next = Narration.nextPlayed(narration.cues, narration.hidden, currentIndex);
    if (next === -1) {
      // What is left belongs to slides this show does not present.
      audio.pause();
      return;
    }
    // Where the next slide's part starts at this one's end, the playhead
    // just past the end is already in it, and a seek back would play that
    // moment twice; a skipped stretch, or a part earlier in the track, is
    // sought.
    const start = Narration.seekFor(narration.cues, next);
    const alreadyThere = start !== null && start >= end - TRACK_SEEK_EPSILON && start <= position;
    if (!alreadyThere) seekTrack(start);
    showSlide(next, { auto: true, fromTrack: true });
    return;
  }
  const at = Narration.slideAt(narration.cues, position, narration.hidden);
  if (at !== currentIndex && at >= 0 && at < totalSlides) showSlide(at, { auto: true, fromTrack: true });
}

function seekTrack(seconds) {
  const audio = narrationAudio;
  if (seconds === null || seconds === undefined || !audio) return;
  if (Math.abs(audio.currentTime - seconds) <= TRACK_SEEK_EPSILON) return;
  trackLanding = seconds;
  narrationSeeking = true;
  try {
    audio.currentTime = seconds;
  } catch (_) {
    // Before the length is known a seek may be refused; the next move lands it.
  }
  // The seek's own position notice comes after this returns.
  setTimeout(() => {
    narrationSeeking = false;
  }, 0);
}

// Forwards skips narration, backwards replays it: what is heard is what a
// straight play-through would give at that slide.
function seekNarrationTo(index) {
  if (!narrationDrives() || !window.Narration) return;
  seekTrack(Narration.seekFor(narration.cues, index));
}

// ---- wiring ------------------------------------------------------------------------

if (typeof document !== 'undefined') {
  const play = document.getElementById('narration-prompt-play');
  if (play) play.addEventListener('click', () => playNarration());
  const skip = document.getElementById('narration-prompt-skip');
  // The track stays loaded: a timed deck stays on its still playhead.
  if (skip) skip.addEventListener('click', () => hideNarrationPrompt());
}
