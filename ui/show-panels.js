/* ShowPanels: the Slide Show tab, its Narration group and the "Time the
 * slides" dialog.
 *
 * Every setting here lives in the deck's manifest and goes to the host at
 * once; no slide file is touched. What a typed timing means, which timing
 * governs a slide and how a track and its cues go together are the pure
 * modules SlideTiming and Narration; this file only asks them.
 *
 * `create(ctx)` is given the editor's own operations (see editor/ribbon.js).
 */
(function (root) {
  'use strict';

  const TRY_TIMING = 'Try 8s, 90, or 1:30';

  /** Seconds from "105", "1:45", "1:02:03" or "1:30.5"; null when it does not read. */
  function parseClock(text) {
    const t = String(text === null || text === undefined ? '' : text).trim();
    if (t === '') return null;
    let total = 0;
    for (const raw of t.split(':')) {
      const part = raw.trim();
      if (part === '' || !/^\d*\.?\d+$|^\d+\.$/.test(part)) return null;
      const n = Number(part);
      if (!Number.isFinite(n) || n < 0) return null;
      total = total * 60 + n;
    }
    return Number.isFinite(total) ? total : null;
  }

  function create(ctx) {
    const { el, toast, log, invoke } = ctx;
    const S = () => root.SlideTiming || null;
    const N = () => root.Narration || null;
    const message = (err) => ctx.messageOf(err);

    let slideDurations = [];
    let slideAdvances = [];
    let deckDefaultSeconds = null;
    let refreshShowTiming = null;
    let refreshSlideTiming = null;

    // ---- show setup -------------------------------------------------------------

    function checked(id) {
      const box = el(id);
      return !!(box && box.checked);
    }

    function value(id) {
      const box = el(id);
      return box ? box.value : '';
    }

    async function saveSetup() {
      try {
        await invoke('set_show_setup', {
          loopShow: checked('show-loop'),
          advance: value('show-advance') || 'manual',
          advanceSeconds: deckDefaultSeconds,
        });
      } catch (err) {
        toast('Could not save the show setup: ' + message(err), 'error');
      }
    }

    // {ok, seconds}: ok false when the text does not read as a timing.
    function readTiming(box) {
      const text = box.value.trim();
      if (text === '') {
        box.classList.remove('rejected');
        return { ok: true, seconds: null };
      }
      const seconds = S() ? S().parse(text) : null;
      if (seconds === null) {
        box.classList.add('rejected');
        return { ok: false, seconds: null };
      }
      box.classList.remove('rejected');
      return { ok: true, seconds };
    }

    function refreshSlideTimingNote() {
      const note = el('slide-advance-note');
      if (!note) return;
      const timing = S();
      if (value('show-advance') !== 'timed' || !timing) {
        note.textContent = '';
        return;
      }
      const resolved = timing.resolve(ctx.currentSlideIndex(), {
        advances: slideAdvances, durations: slideDurations, defaultSeconds: deckDefaultSeconds,
      });
      note.textContent = !resolved || resolved.source === 'slide' ? '' : timing.describe(resolved);
    }

    function refreshTimingEnabled() {
      const off = value('show-advance') !== 'timed';
      for (const id of ['show-advance-seconds', 'slide-advance-mode', 'slide-advance-value']) {
        const box = el(id);
        if (box) box.disabled = off;
      }
      refreshSlideTimingNote();
    }

    function refreshHiddenLabel(hidden) {
      const box = el('show-hide-slide');
      if (box) box.checked = !!hidden;
      const label = el('show-hide-label');
      if (label) label.textContent = hidden ? 'Hidden' : 'Shown';
    }

    function hiddenIn(setup) {
      return !!(setup && Array.isArray(setup.hidden) && setup.hidden.includes(ctx.currentSlideIndex()));
    }

    async function refreshShowTab() {
      let setup;
      try {
        setup = await invoke('get_show_setup');
      } catch (err) {
        log('get_show_setup failed:', err);
        return;
      }
      const loop = el('show-loop');
      if (loop) loop.checked = !!(setup && setup.loop_show);
      const advance = el('show-advance');
      if (advance) advance.value = setup && setup.advance === 'timed' ? 'timed' : 'manual';
      refreshHiddenLabel(hiddenIn(setup));
      if (refreshShowTiming) refreshShowTiming(setup);
      await refreshNarration();
    }

    function refreshShowTabForSlide() {
      invoke('get_show_setup').then((setup) => {
        refreshHiddenLabel(hiddenIn(setup));
        slideDurations = setup && Array.isArray(setup.durations) ? setup.durations : [];
        slideAdvances = setup && Array.isArray(setup.advances) ? setup.advances : [];
        if (refreshSlideTiming) refreshSlideTiming();
      }, (err) => log('get_show_setup failed:', err));
    }

    async function presentFrom(index, options) {
      if (ctx.isDirty() && !(await ctx.saveCurrentSlide())) return;
      try {
        await invoke('save_presentation');
      } catch (err) {
        toast('The show could not start: ' + message(err), 'error');
        return;
      }
      if (options && options.rehearse) startRehearsal();
      if (typeof root.enterViewerFromEditor === 'function') await root.enterViewerFromEditor(index);
    }

    function startRehearsal() {
      root.__odRehearse = true;
      toast('Rehearsing. Each slide\'s time is saved as you move on.', 'info');
    }

    async function deckHoldChanged() {
      const box = el('show-advance-seconds');
      const read = readTiming(box);
      if (!read.ok) {
        toast(TRY_TIMING, 'error');
        return;
      }
      deckDefaultSeconds = read.seconds;
      await saveSetup();
      box.value = read.seconds === null ? '' : S().format(read.seconds);
      refreshSlideTimingNote();
    }

    async function saveSlideTiming() {
      const mode = value('slide-advance-mode');
      const box = el('slide-advance-value');
      const index = ctx.currentSlideIndex();
      if (mode === 'manual' || mode === '') {
        box.hidden = true;
        box.classList.remove('rejected');
        try {
          await invoke('set_slide_advance', { index, mode: null, seconds: null });
          slideAdvances[index] = null;
        } catch (err) {
          toast('Could not clear the timing: ' + message(err), 'error');
        }
        refreshSlideTimingNote();
        return;
      }
      box.hidden = false;
      const read = readTiming(box);
      if (!read.ok || read.seconds === null) {
        if (!read.ok) toast(TRY_TIMING, 'error');
        refreshSlideTimingNote();
        return;
      }
      try {
        await invoke('set_slide_advance', { index, mode, seconds: read.seconds });
        slideAdvances[index] = { mode, seconds: read.seconds };
        box.value = S().format(read.seconds);
      } catch (err) {
        toast(message(err), 'error');
      }
      refreshSlideTimingNote();
    }

    async function hideChanged() {
      const box = el('show-hide-slide');
      const wanted = box.checked;
      try {
        const answer = await invoke('set_slide_hidden', { index: ctx.currentSlideIndex(), hidden: wanted });
        const now = typeof answer === 'boolean' ? answer : wanted;
        refreshHiddenLabel(now);
        ctx.refreshSlidePanelLazy();
        await announceHiddenNarration(now);
      } catch (err) {
        refreshHiddenLabel(!wanted);
        toast(message(err), 'error');
      }
    }

    async function clearTimings() {
      const count = ctx.totalSlides();
      for (let index = 0; index < count; index += 1) {
        try {
          await invoke('set_slide_duration', { index, seconds: 0 });
        } catch (err) {
          toast('Could not clear timings: ' + message(err), 'error');
          return;
        }
      }
      toast('Rehearsed timings cleared', 'success');
      await refreshShowTab();
    }

    function initSlideShow() {
      const timing = S();
      refreshShowTiming = (setup) => {
        deckDefaultSeconds = setup && typeof setup.default_seconds === 'number' ? setup.default_seconds : null;
        slideDurations = setup && Array.isArray(setup.durations) ? setup.durations : [];
        slideAdvances = setup && Array.isArray(setup.advances) ? setup.advances : [];
        const hold = el('show-advance-seconds');
        if (hold) {
          hold.value = deckDefaultSeconds === null || !timing ? '' : timing.format(deckDefaultSeconds);
          hold.classList.remove('rejected');
        }
        refreshSlideTiming();
        refreshTimingEnabled();
      };
      refreshSlideTiming = () => {
        const own = timing ? timing.normalise(slideAdvances[ctx.currentSlideIndex()]) : null;
        const mode = el('slide-advance-mode');
        if (mode) mode.value = own ? own.mode : 'manual';
        const box = el('slide-advance-value');
        if (box) {
          box.hidden = !own;
          box.value = own ? timing.format(own.seconds) : '';
          box.classList.remove('rejected');
        }
        refreshSlideTimingNote();
      };
      ctx.onClick('show-from-start', () => presentFrom(0));
      ctx.onClick('show-from-here', () => presentFrom(ctx.currentSlideIndex()));
      ctx.onClick('show-presenter', () => ctx.presenterMode());
      ctx.onChange('show-loop', () => saveSetup());
      ctx.onChange('show-advance', async () => {
        await saveSetup();
        refreshTimingEnabled();
      });
      ctx.onChange('show-advance-seconds', () => deckHoldChanged());
      ctx.onChange('slide-advance-mode', () => saveSlideTiming());
      ctx.onChange('slide-advance-value', () => saveSlideTiming());
      ctx.onChange('show-hide-slide', () => hideChanged());
      ctx.onClick('show-rehearse', () => presentFrom(0, { rehearse: true }));
      ctx.onClick('show-clear-timings', () => clearTimings());
      refreshTimingEnabled();
    }

    // ---- narration --------------------------------------------------------------

    let recorder = null;
    // The engine starts a recorder when it gets to it, on a busy machine
    // seconds after it was asked: until then there is no sound to keep, so
    // the panel says it records, and offers Stop, only from then.
    let recorderStarted = false;
    let recordedChunks = [];
    let recordingStream = null;

    function showBtn(id, shown) {
      const button = el(id);
      if (button) button.hidden = !shown;
    }

    function durationOf(blob) {
      return new Promise((resolve) => {
        const url = URL.createObjectURL(blob);
        const audio = document.createElement('audio');
        const done = (seconds) => {
          URL.revokeObjectURL(url);
          resolve(seconds);
        };
        audio.preload = 'metadata';
        audio.addEventListener('loadedmetadata', () => {
          const d = audio.duration;
          done(Number.isFinite(d) && d > 0 ? d : null);
        });
        audio.addEventListener('error', () => done(null));
        audio.src = url;
      });
    }

    async function trackBytes() {
      const bytes = await invoke('read_narration_bytes');
      return new Uint8Array(Array.isArray(bytes) ? bytes : (bytes || []));
    }

    async function adoptTrack(file) {
      try {
        const duration = await durationOf(new Blob([await trackBytes()]));
        if (duration !== null) await invoke('set_narration', { file, durationSeconds: duration });
      } catch (err) {
        log('the track length could not be read:', err);
      }
    }

    async function refreshNarration() {
      let state = null;
      try {
        state = await invoke('get_narration');
      } catch (_) {
        state = null;
      }
      const has = !!(state && state.file);
      const recording = recorder !== null;
      showBtn('narration-import', !has && !recording);
      showBtn('narration-record', !has && !recording);
      showBtn('narration-stop', recording && recorderStarted);
      showBtn('narration-time', has && !recording);
      showBtn('narration-remove', has && !recording);
      showBtn('btn-file-export-audio', has);
      const note = el('narration-note');
      if (!note) return;
      if (recording) {
        note.textContent = recorderStarted ? 'Recording. Stop when you are done.' : '';
        return;
      }
      if (!has) {
        note.textContent = '';
        return;
      }
      let hasAdvance = false;
      try {
        const setup = await invoke('get_show_setup');
        const authored = Array.isArray(setup.advances) && setup.advances.some((a) => a !== null && a !== undefined);
        hasAdvance = authored || (setup.advance === 'timed' && typeof setup.default_seconds === 'number' && setup.default_seconds !== 0);
      } catch (_) {
        hasAdvance = false;
      }
      const n = N();
      if (!n) {
        note.textContent = '';
        return;
      }
      const length = typeof state.duration_seconds === 'number' ? n.clock(state.duration_seconds) + '. ' : '';
      note.textContent = length + n.describe({ file: state.file, cues: state.cues, hidden: state.hidden, hasAdvance });
    }

    async function addTrack() {
      try {
        const file = await invoke('import_asset', { kind: 'audio' });
        if (!file) return;
        await invoke('set_narration', { file, durationSeconds: null });
        await adoptTrack(file);
        toast('Audio added. Time the slides to let it drive the deck.', 'success');
        await refreshNarration();
      } catch (err) {
        toast(message(err), 'error');
      }
    }

    async function startRecording() {
      const n = N();
      const format = n ? n.recordingFormat() : null;
      if (!format) {
        toast('This system cannot record audio in a format decks can play.', 'error');
        return;
      }
      let stream;
      try {
        stream = await navigator.mediaDevices.getUserMedia({ audio: true });
      } catch (_) {
        toast('Deck needs permission to use the microphone.', 'error');
        return;
      }
      recordingStream = stream;
      recordedChunks = [];
      const rec = new MediaRecorder(stream, { mimeType: format.mime });
      rec.addEventListener('dataavailable', (e) => {
        if (e.data && e.data.size > 0) recordedChunks.push(e.data);
      });
      let startedAt = null;
      rec.addEventListener('start', async () => {
        startedAt = performance.now();
        recorderStarted = true;
        await refreshNarration();
        toast('Recording.', 'info');
      });
      rec.addEventListener('stop', () => landRecording(format, startedAt === null ? null : (performance.now() - startedAt) / 1000));
      recorder = rec;
      rec.start();
      await refreshNarration();
    }

    // `elapsed`: how long the recorder ran. Some engines write fragments
    // whose header states a fraction of what was recorded, so the track
    // keeps the longer of the header's length and the time it ran.
    async function landRecording(format, elapsed) {
      if (recordingStream) {
        for (const track of recordingStream.getTracks()) track.stop();
      }
      recordingStream = null;
      const blob = new Blob(recordedChunks, { type: format.mime });
      recordedChunks = [];
      recorder = null;
      recorderStarted = false;
      try {
        const bytes = Array.from(new Uint8Array(await blob.arrayBuffer()));
        const file = await invoke('save_recording', { bytes, ext: format.ext });
        const stated = await durationOf(blob);
        const ran = typeof elapsed === 'number' && elapsed > 0 ? elapsed : null;
        const duration = stated === null ? ran : ran === null ? stated : Math.max(stated, ran);
        await invoke('set_narration', { file, durationSeconds: duration });
        toast('Recording saved. Time the slides to let it drive the deck.', 'success');
      } catch (err) {
        toast(message(err), 'error');
      }
      await refreshNarration();
    }

    function stopRecording() {
      if (!recorder) return;
      try {
        recorder.stop();
      } catch (err) {
        toast(message(err), 'error');
      }
    }

    async function removeTrack() {
      let state = null;
      try {
        state = await invoke('get_narration');
      } catch (_) {
        state = null;
      }
      const cues = state && Array.isArray(state.cues) ? state.cues.filter((c) => typeof c === 'number').length : 0;
      const ok = cues > 0
        ? await ctx.confirmDialog('The cues are positions in this recording and cannot be reused with another.', {
          title: 'Remove the audio and ' + cues + (cues === 1 ? ' cue?' : ' cues?'), ok: 'Remove',
        })
        : await ctx.confirmDialog('', { title: 'Remove the audio from this deck?', ok: 'Remove' });
      if (!ok) return;
      try {
        await invoke('clear_narration');
        toast('Audio removed.', 'success');
        await refreshNarration();
      } catch (err) {
        toast(message(err), 'error');
      }
    }

    async function announceHiddenNarration(nowHidden) {
      let state;
      try {
        state = await invoke('get_narration');
      } catch (_) {
        return;
      }
      if (!state || !state.file) return;
      await refreshNarration();
      const cue = Array.isArray(state.cues) ? state.cues[ctx.currentSlideIndex()] : null;
      if (typeof cue !== 'number') return;
      const at = N() ? N().clock(cue) : String(cue);
      toast(nowHidden
        ? 'Hidden. Its narration from ' + at + ' is skipped; use Time Slides to retime the track.'
        : 'Showing again. Its narration from ' + at + ' plays with it.', 'info');
    }

    function initNarration() {
      ctx.onClick('narration-import', () => addTrack());
      ctx.onClick('narration-record', () => startRecording());
      ctx.onClick('narration-stop', () => stopRecording());
      ctx.onClick('narration-remove', () => removeTrack());
      ctx.onClick('narration-time', () => openTimingEditor());
    }

    // ---- the timing editor ------------------------------------------------------

    let cueState = null;
    let cueNext = 0;
    let cueAudio = null;
    let cueUrl = null;

    function clockOf(seconds) {
      return N() ? N().clock(seconds) : String(seconds);
    }

    async function openTimingEditor() {
      const modal = el('narration-modal');
      if (!modal) return;
      let state;
      try {
        state = await invoke('get_narration');
      } catch (err) {
        toast(message(err), 'error');
        return;
      }
      if (!state || !state.file) {
        toast('Add audio before timing the slides.', 'error');
        return;
      }
      const count = Array.isArray(state.cues) ? state.cues.length : ctx.totalSlides();
      const titles = [];
      for (let i = 0; i < count; i += 1) {
        let title = '';
        try {
          const info = await invoke('get_slide_info', { index: i });
          title = info && typeof info.title === 'string' ? info.title : '';
        } catch (_) {
          title = '';
        }
        titles.push(title !== '' ? title : 'Slide ' + (i + 1));
      }
      const next = {
        cues: Array.isArray(state.cues) ? state.cues.slice() : [],
        ends: Array.isArray(state.ends) ? state.ends.slice() : [],
        hidden: Array.isArray(state.hidden) ? state.hidden.slice() : [],
        titles,
        duration: typeof state.duration_seconds === 'number' ? state.duration_seconds : null,
      };
      let url;
      try {
        url = URL.createObjectURL(new Blob([await trackBytes()]));
      } catch (err) {
        toast('The audio could not be read: ' + message(err), 'error');
        return;
      }
      cueState = next;
      const untimed = N() ? N().untimedSlides(next.cues, next.hidden) : [];
      cueNext = untimed.length ? untimed[0] : 0;
      cueUrl = url;
      cueAudio = new Audio(url);
      cueAudio.addEventListener('timeupdate', syncTransport);
      cueAudio.addEventListener('loadedmetadata', syncTransport);
      cueAudio.addEventListener('ended', () => {
        const play = el('cue-play');
        if (play) play.textContent = 'Play';
      });
      renderCueList();
      syncTransport();
      modal.classList.remove('hidden');
    }

    // The stored length wins over a shorter one from the track's header,
    // which some recorders write short.
    function trackLength() {
      const d = cueAudio.duration;
      const stored = cueState && typeof cueState.duration === 'number' ? cueState.duration : null;
      if (!Number.isFinite(d)) return stored !== null ? stored : d;
      return stored !== null && stored > d ? stored : d;
    }

    function syncTransport() {
      if (!cueAudio) return;
      const d = trackLength();
      el('cue-position').textContent = clockOf(cueAudio.currentTime);
      el('cue-duration').textContent = Number.isFinite(d) ? clockOf(d) : '--:--';
      if (Number.isFinite(d) && d > 0) el('cue-scrub').value = String(Math.round((cueAudio.currentTime / d) * 1000));
    }

    function cueInput(className, text, placeholder, tip) {
      const input = document.createElement('input');
      input.type = 'text';
      input.className = className;
      input.value = text;
      input.placeholder = placeholder;
      input.title = tip;
      return input;
    }

    function renderCueList() {
      if (!cueState) return;
      const list = el('cue-list');
      const n = N();
      const rows = [];
      const count = cueState.cues.length;
      for (let i = 0; i < count; i += 1) {
        const cue = cueState.cues[i];
        const hasCue = typeof cue === 'number';
        const hidden = cueState.hidden[i] === true;
        const row = document.createElement('div');
        row.className = 'cue-row' + (i === cueNext ? ' cue-next' : '') + (hidden ? ' cue-hidden' : '');
        const num = document.createElement('span');
        num.className = 'cue-num';
        num.textContent = String(i + 1);
        const title = document.createElement('span');
        title.className = 'cue-title';
        title.textContent = cueState.titles[i] || 'Slide ' + (i + 1);
        const at = cueInput('cue-at', hasCue ? clockOf(cue) : '', hidden ? 'skipped' : 'not set',
          'When this slide comes up, as m:ss');
        at.addEventListener('change', () => {
          const text = at.value.trim();
          if (text === '') {
            writeCue(i, null);
            return;
          }
          const seconds = parseClock(text);
          if (seconds === null) {
            toast('A cue is a time like 1:45.', 'error');
            at.value = hasCue ? clockOf(cue) : '';
            return;
          }
          writeCue(i, seconds);
        });
        const end = cueState.ends[i];
        const derived = n ? n.segmentEnd(cueState.cues, i, cueState.duration, []) : null;
        const until = cueInput('cue-at cue-until', typeof end === 'number' ? clockOf(end) : '',
          typeof derived === 'number' ? clockOf(derived) : 'end',
          'Where this slide\'s audio stops. Leave empty to run to the next cue.');
        until.disabled = !hasCue;
        until.addEventListener('change', () => {
          const text = until.value.trim();
          if (text === '') {
            writeCueEnd(i, null);
            return;
          }
          const seconds = parseClock(text);
          if (seconds === null) {
            toast('An end is a time like 1:45.', 'error');
            until.value = typeof end === 'number' ? clockOf(end) : '';
            return;
          }
          writeCueEnd(i, seconds);
        });
        const play = document.createElement('button');
        play.className = 'cue-jump';
        play.textContent = '▶';
        play.title = 'Play from this slide\'s cue';
        play.disabled = !hasCue;
        play.addEventListener('click', () => {
          if (!cueAudio) return;
          cueAudio.currentTime = cue;
          cueAudio.play().then(() => { el('cue-play').textContent = 'Pause'; }, () => {});
        });
        const clear = document.createElement('button');
        clear.className = 'cue-jump';
        clear.textContent = '×';
        clear.title = 'Clear this cue';
        clear.disabled = !hasCue;
        clear.addEventListener('click', () => writeCue(i, null));
        row.append(num, title, at, until, play, clear);
        rows.push(row);
      }
      list.replaceChildren(...rows);
      let shown = 0;
      let missing = 0;
      for (let i = 0; i < count; i += 1) {
        if (cueState.hidden[i] === true) continue;
        shown += 1;
        if (typeof cueState.cues[i] !== 'number') missing += 1;
      }
      el('cue-progress').textContent = missing > 0
        ? (shown - missing) + ' of ' + shown + ' timed. The deck follows the audio once every slide has a cue.'
        : 'Every slide has a cue. The deck follows the audio.';
      el('cue-next-number').textContent = String(cueNext + 1);
      el('cue-mark').disabled = cueNext >= count;
    }

    async function writeCue(index, seconds) {
      try {
        await invoke('set_slide_cue', { index, seconds });
        if (cueState) cueState.cues[index] = seconds;
        if (seconds === null && cueState && typeof cueState.ends[index] === 'number') {
          await invoke('set_slide_cue_end', { index, seconds: null });
          cueState.ends[index] = null;
        }
      } catch (err) {
        toast(message(err), 'error');
      }
      renderCueList();
      await refreshNarration();
    }

    async function writeCueEnd(index, seconds) {
      try {
        await invoke('set_slide_cue_end', { index, seconds });
        if (cueState) cueState.ends[index] = seconds;
        renderCueList();
        await refreshNarration();
      } catch (err) {
        toast(message(err), 'error');
      }
    }

    async function markHere() {
      if (!cueAudio || !cueState || cueNext >= cueState.cues.length) return;
      const index = cueNext;
      await writeCue(index, cueAudio.currentTime);
      if (!cueState) return;
      let next = index + 1;
      while (next < cueState.cues.length && cueState.hidden[next] === true) next += 1;
      cueNext = next;
      renderCueList();
    }

    function closeTimingEditor() {
      if (cueAudio) {
        cueAudio.pause();
        cueAudio.removeAttribute('src');
        cueAudio.load();
      }
      cueAudio = null;
      if (cueUrl) URL.revokeObjectURL(cueUrl);
      cueUrl = null;
      cueState = null;
      const modal = el('narration-modal');
      if (modal) modal.classList.add('hidden');
      const play = el('cue-play');
      if (play) play.textContent = 'Play';
    }

    function initTimingEditor() {
      const modal = el('narration-modal');
      if (!modal) return;
      const play = el('cue-play');
      play.addEventListener('click', () => {
        if (!cueAudio) return;
        if (cueAudio.paused) {
          cueAudio.play().catch((err) => toast(message(err), 'error'));
          play.textContent = 'Pause';
        } else {
          cueAudio.pause();
          play.textContent = 'Play';
        }
      });
      el('cue-scrub').addEventListener('input', () => {
        if (cueAudio && Number.isFinite(trackLength())) {
          cueAudio.currentTime = (Number(el('cue-scrub').value) / 1000) * trackLength();
        }
      });
      el('cue-mark').addEventListener('click', () => markHere());
      el('cue-clear-all').addEventListener('click', async () => {
        const ok = await ctx.confirmDialog('The audio stays; only the timings go.', { title: 'Clear every cue?', ok: 'Clear' });
        if (!ok || !cueState) return;
        for (let i = 0; i < cueState.cues.length; i += 1) {
          if (cueState && typeof cueState.cues[i] === 'number') await writeCue(i, null);
        }
        cueNext = 0;
        renderCueList();
      });
      el('narration-modal-done').addEventListener('click', () => closeTimingEditor());
      el('narration-modal-close').addEventListener('click', () => closeTimingEditor());
      document.addEventListener('keydown', (e) => {
        if (modal.classList.contains('hidden')) return;
        const target = e.target;
        if (e.code === 'Space' || e.keyCode === 32) {
          if (target && target.matches && target.matches('input[type="text"], input:not([type]), textarea')) return;
          e.preventDefault();
          markHere();
        } else if (e.key === 'Escape') {
          e.preventDefault();
          closeTimingEditor();
        }
      });
    }

    return {
      initSlideShow,
      initNarration,
      initTimingEditor,
      refreshShowTab,
      refreshShowTabForSlide,
      refreshNarration,
      presentFrom,
    };
  }

  const published = Object.freeze({ create, parseClock });
  if (typeof module === 'object' && module && module.exports) module.exports = published;
  else root.ShowPanels = published;
})(typeof window !== 'undefined' ? window : globalThis);
