/* The page controller's audience side: this window as Presenter View's
 * audience display (following the presenter window), and joined talks,
 * whose slides arrive over a stream and are held in memory.
 *
 * Part of the controller (main.js), whose state and viewer (main-viewer.js)
 * it shares as page globals; it only declares.
 */
'use strict';

// ============================================================================
// Presenter View: this window as the audience display
// ============================================================================

var presenterWindow = null;
var presenterUnlisten = null;
var followWanted = null;
var following = false;
var PRESENTER_TITLE = 'Deck \u2014 Presenter';
var FOLLOW_POLL_MS = 40;

function pause(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// The presenter window owns the slide number; this window shows what it
// names and sends its own show keys back.
async function enterPresenterMode(startSlide) {
  try {
    log('launching presenter window...');
    const shell = shellApi();
    const start = Number.isInteger(startSlide) && startSlide >= 0 ? startSlide : 0;
    const win = new shell.webviewWindow.WebviewWindow('presenter', {
      url: 'presenter.html?slide=' + start, title: PRESENTER_TITLE, width: 1200, height: 700, resizable: true,
    });
    presenterWindow = win;
    const notices = shell.event.NOTICES;
    win.once(notices.CREATED, () => log('presenter window created \u2014 move it to your second monitor and press F to fullscreen'));
    win.once(notices.CREATION_ERROR, (e) => logError('presenter window error:', e.payload));
    win.once(notices.DESTROYED, () => {
      log('presenter window destroyed');
      if (isAudienceMode) exitPresenterMode();
    });
    presenterUnlisten = await shell.event.listen('presenter-cmd', (e) => {
      const cmd = e.payload || {};
      if (cmd.cmd === 'slide' && Number.isInteger(cmd.index)) followPresenter(cmd.index);
      else if (cmd.cmd === 'exit') exitPresenterMode();
    });
    isAudienceMode = true;
    showViewer();
    // A field of the editor would otherwise swallow the show's keys.
    if (document.activeElement && typeof document.activeElement.blur === 'function') document.activeElement.blur();
    currentIndex = -1;
    forgetSlidesAhead();
    totalSlides = await invoke('get_total_slides', {});
    await loadSlideShape();
    await loadShowSetup();
    await showSlide(firstVisible(start));
    await getCurrentWindow().setFullscreen(true);
  } catch (err) {
    logError('enterPresenterMode failed:', err);
  }
}

// Holds the latest slide asked for until the viewer is free, so a burst of
// moves ends on the slide the presenter window is on.
async function followPresenter(index) {
  followWanted = index;
  if (following) return;
  following = true;
  try {
    while (followWanted !== null) {
      while (isTransitioning && Date.now() - transitionStartedAt < STUCK_TRANSITION_MS) await pause(FOLLOW_POLL_MS);
      const target = followWanted;
      followWanted = null;
      if (isAudienceMode && target !== currentIndex) await showSlide(target);
    }
  } finally {
    following = false;
  }
}

// Every way out may fire, in any order; the first one does the work.
async function exitPresenterMode() {
  if (!isAudienceMode) return;
  isAudienceMode = false;
  followWanted = null;
  if (presenterUnlisten) {
    try {
      presenterUnlisten();
    } catch (_) {
      // The listener goes with the page anyway.
    }
    presenterUnlisten = null;
  }
  try {
    await getCurrentWindow().setFullscreen(false);
  } catch (_) {
    // The editor comes back regardless.
  }
  const win = presenterWindow;
  presenterWindow = null;
  if (win) {
    try {
      await win.close();
    } catch (_) {
      // It closed itself.
    }
  }
  showEditor();
}

function emitAudienceKey(action) {
  Promise.resolve()
    .then(() => shellApi().event.emit('audience-key', { action: action }))
    .catch((err) => logError('audience key failed:', err));
}

// This window never moves itself: the presenter window moves and answers
// with "slide", so the two cannot end on different slides.
function audienceKey(e) {
  if (!window.ShowKeys) return;
  ShowKeys.handle(e, (action) => {
    if (action === 'exit') exitPresenterMode().catch((err) => logError('audience key failed:', err));
    else emitAudienceKey(action);
  });
}

var AUDIENCE_ACTIONS = { next: 'next', previous: 'prev', first: 'first', last: 'last' };

// A click action in the audience display asks the presenter window, as a
// key does; a jump to a named slide would part the two windows.
function audienceAction(text) {
  if (Object.prototype.hasOwnProperty.call(AUDIENCE_ACTIONS, text)) {
    emitAudienceKey(AUDIENCE_ACTIONS[text]);
    return true;
  }
  if (text.startsWith('slide:')) {
    log('action ignored in the audience display:', text);
    return true;
  }
  return false;
}

// ============================================================================
// Joined talks: slides that arrive over a stream, held in memory
// ============================================================================

var joinedSession = null;
var joinedFrom = null;
// Interactions that came while the slide they belong to was still loading:
// the presenter's click follows the move, and the frame on screen then is
// the one being replaced.
var joinedPending = null;

function joinNotice() {
  let notice = document.getElementById('join-notice');
  if (notice) return notice;
  notice = document.createElement('div');
  notice.id = 'join-notice';
  notice.className = 'join-notice';
  const text = document.createElement('p');
  text.id = 'join-notice-text';
  const leave = document.createElement('button');
  leave.id = 'join-notice-leave';
  leave.className = 'join-notice-leave';
  leave.type = 'button';
  leave.textContent = 'Leave';
  leave.addEventListener('click', () => leaveAudienceMode());
  notice.append(text, leave);
  viewportEl.appendChild(notice);
  return notice;
}

// An inline display, never the hidden attribute: the overlay must hide
// again after a talk that ended and started again.
function showJoinNotice(text) {
  const notice = joinNotice();
  document.getElementById('join-notice-text').textContent = String(text === undefined || text === null ? '' : text);
  notice.style.display = 'flex';
}

function hideJoinNotice() {
  const notice = document.getElementById('join-notice');
  if (notice) notice.style.display = 'none';
}

function enterAudienceMode() {
  joinedFrom = currentMode === 'editor' ? 'editor' : 'start';
  showViewer();
  // The talk's slides arrive at the watcher's own screen shape.
  setSlideShape(null);
  joinedSlides = [];
  currentIndex = -1;
  // The audience does not drive the deck.
  if (advanceTimer) {
    clearTimeout(advanceTimer);
    advanceTimer = null;
  }
  showJoinNotice('Waiting for the presenter...');
}

function setJoinedDeck(slides, index) {
  if (joinedSlides === null) return;
  joinedSlides = Array.isArray(slides) ? slides.map((s) => String(s)) : [];
  totalSlides = joinedSlides.length;
  showJoinedSlide(index === undefined || index === null ? 0 : index);
}

function showJoinedSlide(index) {
  if (!Array.isArray(joinedSlides) || joinedSlides.length === 0) return;
  const count = joinedSlides.length;
  const wanted = Number.isInteger(index) ? index : 0;
  const at = Math.min(Math.max(wanted, 0), count - 1);
  currentIndex = at;
  const frame = bufferFrame;
  const pending = [];
  joinedPending = pending;
  // The handler goes on before the content, so a fast load is not missed.
  frame.onload = () => {
    frame.onload = null;
    if (joinedPending === pending) joinedPending = null;
    if (joinedSlides === null) return;
    const before = activeFrame;
    frame.classList.add('active');
    if (before !== frame) before.classList.remove('active');
    try {
      frame.contentWindow.postMessage({ type: 'ovradeck-visible' }, '*');
    } catch (_) {
      // A frame that cannot be posted to still shows its slide.
    }
    activeFrame = frame;
    bufferFrame = before === frame ? bufferFrame : before;
    document.body.focus();
    for (const event of pending) replayInFrame(frame, event);
  };
  forgetShowPorts(frame);
  frame.srcdoc = withViewerBridge(joinedSlides[at]);
  if (counterEl) counterEl.textContent = (at + 1) + ' / ' + count;
  hideJoinNotice();
}

function setJoinNotice(text) {
  showJoinNotice(text);
}

function setJoinedSession(session) {
  joinedSession = session || null;
}

// Only the slide on screen: the buffer frame is empty or holds the slide
// just left, where a replay would land on the wrong element.
function applyJoinedInteract(event) {
  if (joinedSlides === null || !activeFrame) return;
  if (joinedPending) {
    joinedPending.push(event);
    return;
  }
  replayInFrame(activeFrame, event);
}

function leaveAudienceMode() {
  const session = joinedSession;
  joinedSession = null;
  if (session && typeof session.leave === 'function') {
    try {
      session.leave();
    } catch (err) {
      logError('leaving the talk failed:', err);
    }
  }
  joinedSlides = null;
  joinedPending = null;
  const notice = document.getElementById('join-notice');
  if (notice) notice.remove();
  if (joinedFrom === 'editor' && loadedPath) showEditor();
  else showStartPage();
  joinedFrom = null;
}
