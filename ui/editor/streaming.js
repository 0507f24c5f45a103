/* Streaming the open deck to a room, and joining a talk somebody else
 * streams. The relay, the presenter's session and a watcher's connection
 * are the stream module (`Stream`); the viewer shows a joined talk (the page
 * controller's window functions). This file is the dialogs, the order of
 * the steps and what each says.
 *
 * The deck stays on this computer: the room is sent display copies of the
 * running order, read one by one, which never include a facilitator slide.
 * The broadcast key is the stream's only credential, so it appears in no
 * log line, message or status: only the password-style address field and
 * the destination list's values hold it.
 */
Editor.controller('streaming', function (ctx) {
  'use strict';

  const { el, log, messageOf, toast, field, onClick } = ctx.common;

  const NOT_A_STREAMING_ADDRESS = 'That does not look like a streaming address. It is the private one from your ' +
    'account page, not the link you sent your audience.';
  const SLIDE_NOT_SAVED = 'Streaming did not start because the open slide could not be saved.';
  const NOT_A_PRESENTATION_LINK = 'That does not look like a presentation link. It is the one you were sent, ending ' +
    'in /p/ and a short code.';
  const SHARE = 'Share this link with your audience.';
  const CODE = /^[A-Za-z0-9]{5,16}$/;

  const JOIN_NOTICES = Object.freeze({
    waiting: 'Nobody is presenting yet. This starts on its own when they begin.',
    reconnecting: 'Lost the connection. Trying again...',
    ended: 'The presentation has ended.',
    full: 'This talk has all the viewers it can take. Try again in a little while.',
    expired: 'That link has expired.',
    unknown: 'That code was not recognised.',
    lost: 'Lost the connection and could not get it back.',
  });

  // The presenter's live session while a broadcast runs.
  let streaming = null;
  let starting = false;
  // Each opening of the stream dialog; an older one's late answer is dropped.
  let dialogTurn = 0;

  // The viewer's two broadcast hooks exist exactly while a broadcast runs.
  window.__odStreamShow = null;
  window.__odStreamInteract = null;

  async function accountSite() {
    const account = window.Account;
    if (!account || typeof account.site !== 'function') return null;
    try {
      return await account.site();
    } catch (_) {
      return null;
    }
  }

  // A sentence with every secret in it put out of sight.
  function withoutSecrets(text, secrets) {
    let out = String(text);
    for (const secret of secrets) if (secret) out = out.split(secret).join('…');
    return out;
  }

  function keyOf(socketUrl) {
    return String(socketUrl).slice(String(socketUrl).lastIndexOf('/') + 1);
  }

  // ---- the stream dialog -----------------------------------------------------------------------

  // A pasted address is always accepted: streaming from a machine that is
  // not signed in, or to an address a colleague sent, are real cases.
  async function openStreamDialog() {
    const turn = ++dialogTurn;
    const status = el('stream-status');
    if (status) status.textContent = '';
    const modal = el('stream-modal');
    if (modal) modal.classList.remove('hidden');
    const picker = el('stream-picker');
    const list = el('stream-destination');
    const account = window.Account;
    if (!picker || !list || !account) return;
    picker.hidden = true;
    list.replaceChildren();
    updateStreamAudience();

    let answered = [];
    try {
      answered = await account.destinations();
    } catch (err) {
      log('could not list destinations:', messageOf(err));
      answered = [];
    }
    const site = await accountSite();
    if (turn !== dialogTurn) return;
    const usable = (Array.isArray(answered) ? answered : []).filter((d) => d && typeof d === 'object' && !d.expired &&
      typeof d.broadcast_path === 'string' && d.broadcast_path !== '');

    // A feature that is absent and a feature with nothing in it must not
    // look alike.
    const unavailable = el('stream-unavailable');
    const why = typeof account.streamingUnavailable === 'function' ? account.streamingUnavailable() : null;
    if (unavailable) {
      unavailable.textContent = why || '';
      unavailable.hidden = !why;
    }
    if (usable.length === 0 || !site) {
      picker.hidden = true;
      return;
    }
    const choose = document.createElement('option');
    choose.value = '';
    choose.textContent = 'Choose a destination...';
    list.appendChild(choose);
    for (const d of usable) {
      const option = document.createElement('option');
      option.value = site + d.broadcast_path;
      option.textContent = d.name === undefined || d.name === null ? '' : String(d.name);
      // Made from the public code only, never from the private address.
      if (typeof d.code === 'string' && CODE.test(d.code)) option.dataset.audience = site + '/p/' + d.code + '/';
      list.appendChild(option);
    }
    picker.hidden = false;
    selectTyped();
    updateStreamAudience();
  }

  // The destination whose address is the one typed, or the empty choice.
  function selectTyped() {
    const list = el('stream-destination');
    if (!list) return;
    const typed = field('stream-url');
    const match = Array.from(list.options).findIndex((o) => o.value !== '' && o.value === typed);
    list.selectedIndex = match === -1 ? (list.options.length ? 0 : -1) : match;
  }

  function audienceLink() {
    const list = el('stream-destination');
    const chosen = list && list.selectedIndex >= 0 ? list.options[list.selectedIndex] : null;
    if (!chosen || chosen.value === '' || chosen.value !== field('stream-url')) return '';
    return chosen.dataset.audience || '';
  }

  function updateStreamAudience() {
    const link = audienceLink();
    const url = el('stream-audience-url');
    if (url) url.value = link;
    const box = el('stream-audience');
    if (box) box.hidden = link === '';
    const status = el('stream-copy-status');
    if (status) status.textContent = SHARE;
  }

  async function copyStreamAudience() {
    const box = el('stream-audience-url');
    const link = box ? box.value : '';
    if (!link) return;
    // Selected first: where the web view denies the clipboard, the person
    // copies it by hand.
    box.focus();
    box.select();
    let copied = false;
    try {
      if (navigator.clipboard && typeof navigator.clipboard.writeText === 'function') {
        await navigator.clipboard.writeText(link);
        copied = true;
      }
    } catch (_) {
      copied = false;
    }
    // The destination changed while the clipboard was being asked.
    if (box.value !== link) return;
    if (!copied) {
      box.select();
      try {
        copied = document.execCommand('copy') === true;
      } catch (_) {
        copied = false;
      }
    }
    const status = el('stream-copy-status');
    if (status) status.textContent = copied ? 'Audience link copied.' : 'Press Ctrl+C to copy the selected audience link.';
  }

  function closeStreamDialog() {
    const modal = el('stream-modal');
    if (modal) modal.classList.add('hidden');
  }

  function showStreamButtons(live) {
    const open = el('stream-open');
    if (open) open.hidden = live;
    const stop = el('stream-stop');
    if (stop) stop.hidden = !live;
  }

  function sessionState(session, state, detail) {
    if (session !== streaming) return;
    if (state === 'live') toast('Streaming', 'success');
    else if (state === 'reconnecting') toast('Lost the connection, retrying...', 'info');
    else if (state === 'refused') {
      toast(detail || 'Streaming stopped', 'error');
      stopStreaming();
    }
  }

  async function startStreaming() {
    if (starting || streaming) return;
    const status = el('stream-status');
    const say = (text) => {
      if (status) status.textContent = text;
    };
    const typed = field('stream-url');
    const Stream = window.Stream;
    const socketUrl = Stream ? Stream.socketUrlFor(typed, await accountSite()) : null;
    if (!socketUrl) {
      say(NOT_A_STREAMING_ADDRESS);
      return;
    }
    const secrets = [keyOf(socketUrl), typed.trim()];
    starting = true;
    try {
      // The room is sent the slides as they are in the deck.
      if (ctx.isDirty && !(await ctx.saving.saveCurrentSlide())) {
        say(SLIDE_NOT_SAVED);
        return;
      }
      say('Gathering slides...');
      const deck = await Stream.gatherDeck((done, total) => say('Gathering slides... ' + done + ' of ' + total));
      // The viewer cannot reach the editor's state: the session is handed
      // over as functions.
      window.__odStreamShow = (index) => {
        if (streaming) streaming.show(index);
      };
      window.__odStreamInteract = (event) => {
        if (streaming) streaming.interact(event);
      };
      if (typeof window.resetEffectsNotice === 'function') window.resetEffectsNotice();
      const session = Stream.Session(socketUrl, { state: (state, detail) => sessionState(session, state, detail) });
      streaming = session;
      session.send(deck);
      session.show(ctx.currentSlideIndex);
      showStreamButtons(true);
      closeStreamDialog();
    } catch (err) {
      const text = withoutSecrets(messageOf(err), secrets);
      log('startStreaming error:', text);
      say(text);
      if (streaming) stopStreaming();
      else forgetHooks();
    } finally {
      starting = false;
    }
  }

  function forgetHooks() {
    window.__odStreamShow = null;
    window.__odStreamInteract = null;
  }

  // Tells the room the talk ended, and takes the viewer's hooks away so a
  // later show calls into nothing that has gone.
  function stopStreaming() {
    const session = streaming;
    streaming = null;
    if (session) {
      try {
        session.stop();
      } catch (err) {
        log('stopStreaming:', messageOf(err));
      }
    }
    forgetHooks();
    if (typeof window.resetEffectsNotice === 'function') window.resetEffectsNotice();
    showStreamButtons(false);
  }

  // So that a watching room moves with the editor.
  function streamCurrentSlide() {
    if (streaming) streaming.show(ctx.currentSlideIndex);
  }

  // A room left on the previous deck while the index went on being sent
  // would show a different slide under the same number: a restream that
  // fails stops the broadcast.
  async function restreamOpenDeck() {
    const session = streaming;
    if (!session) return;
    toast('Sending the new presentation to the room...', 'info');
    try {
      const deck = await window.Stream.gatherDeck();
      if (session !== streaming) return;
      session.send(deck);
      session.show(ctx.currentSlideIndex);
      toast('The room is on the new presentation', 'success');
    } catch (err) {
      log('restreamOpenDeck error:', messageOf(err));
      toast('Could not restream this deck, so streaming stopped: ' + messageOf(err), 'error');
      if (session === streaming) stopStreaming();
    }
  }

  // ---- joining a talk --------------------------------------------------------------------------

  async function joinPresentation() {
    const status = el('join-status');
    const say = (text) => {
      if (status) status.textContent = text;
    };
    const Stream = window.Stream;
    const socketUrl = Stream ? Stream.watchUrlFor(field('join-code'), await accountSite()) : null;
    if (!socketUrl) {
      say(NOT_A_PRESENTATION_LINK);
      return;
    }
    say('Connecting...');
    // One talk at a time: a link followed while watching replaces the talk.
    if (window.joinedSlides !== null && window.joinedSlides !== undefined && typeof window.leaveAudienceMode === 'function') {
      window.leaveAudienceMode();
    }
    // Before the socket opens: the relay sends a running talk its deck the
    // instant it accepts the socket, and a viewer prepared afterwards would
    // wipe that deck and wait for ever.
    window.enterAudienceMode();
    const modal = el('join-modal');
    if (modal) modal.classList.add('hidden');
    const audience = Stream.Audience(socketUrl, {
      deck: (slides, index) => window.setJoinedDeck(slides, index),
      slide: (index) => window.showJoinedSlide(index),
      interact: (event) => window.applyJoinedInteract(event),
      state: (state) => {
        if (Object.prototype.hasOwnProperty.call(JOIN_NOTICES, state)) window.setJoinNotice(JOIN_NOTICES[state]);
      },
    });
    window.setJoinedSession(audience);
  }

  // A talk joined from a link and one joined by typing its code take the
  // same road.
  function joinByCode(code) {
    const box = el('join-code');
    if (box) box.value = code === undefined || code === null ? '' : String(code);
    const status = el('join-status');
    if (status) status.textContent = '';
    return joinPresentation();
  }

  function openJoinDialog() {
    const status = el('join-status');
    if (status) status.textContent = '';
    const modal = el('join-modal');
    if (modal) modal.classList.remove('hidden');
    const box = el('join-code');
    if (box) box.focus();
  }

  function closeJoinDialog() {
    const modal = el('join-modal');
    if (modal) modal.classList.add('hidden');
  }

  window.joinByCode = joinByCode;

  // The Slide Show tab's Stream group and the two dialogs.
  function initStreaming() {
    onClick('stream-open', () => openStreamDialog());
    onClick('join-open', () => window.openJoinDialog());
    onClick('join-close', closeJoinDialog);
    onClick('join-cancel', closeJoinDialog);
    onClick('join-start', () => joinPresentation());
    onClick('stream-close', closeStreamDialog);
    onClick('stream-cancel', closeStreamDialog);
    onClick('stream-start', () => startStreaming());
    onClick('stream-stop', stopStreaming);
    const list = el('stream-destination');
    if (list) {
      list.addEventListener('change', () => {
        const url = el('stream-url');
        if (url && list.value !== '') url.value = list.value;
        updateStreamAudience();
      });
    }
    const url = el('stream-url');
    if (url) {
      url.addEventListener('input', () => {
        selectTyped();
        updateStreamAudience();
      });
      url.addEventListener('keydown', (e) => {
        if (e.key !== 'Enter') return;
        e.preventDefault();
        startStreaming();
      });
    }
    const code = el('join-code');
    if (code) {
      code.addEventListener('keydown', (e) => {
        if (e.key !== 'Enter') return;
        e.preventDefault();
        joinPresentation();
      });
    }
    onClick('stream-copy-audience', () => copyStreamAudience());
    window.openJoinDialog = openJoinDialog;
  }

  return Object.freeze({
    openStreamDialog,
    updateStreamAudience,
    copyStreamAudience,
    closeStreamDialog,
    startStreaming,
    stopStreaming,
    streamCurrentSlide,
    restreamOpenDeck,
    joinPresentation,
    joinByCode,
    openJoinDialog,
    initStreaming,
  });
});
