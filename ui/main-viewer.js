/* The page controller's viewer: navigation past hidden slides, the show
 * setup, entering a show, one slide change across the two slide frames,
 * what the displayed copy of every slide carries, the greeting and reports
 * of each slide's bridge (show-bridge.js), a click on the slide, click
 * actions, keys, the pen icon and the effects notice.
 *
 * Part of the controller (main.js), whose state and services it shares as
 * page globals; it only declares, and main.js wires it to the page.
 */
'use strict';

// ---- navigation past hidden slides ----------------------------------------------

function nextVisibleIn(from, step, total, hidden, loop) {
  const isOff = (i) => hidden.includes(i);
  for (let i = from + step; i >= 0 && i < total; i += step) {
    if (!isOff(i)) return i;
  }
  if (!loop || total <= 0) return -1;
  let i = step > 0 ? 0 : total - 1;
  for (let n = 0; n < total; n += 1) {
    if (!isOff(i)) return i;
    i = (i + step + total) % total;
  }
  return -1;
}

function firstVisibleIn(preferred, total, hidden, loop) {
  if (!hidden.includes(preferred)) return preferred;
  const ahead = nextVisibleIn(preferred, 1, total, hidden, loop);
  if (ahead !== -1) return ahead;
  const behind = nextVisibleIn(preferred, -1, total, hidden, loop);
  return behind !== -1 ? behind : preferred;
}

function hiddenList() {
  return Array.isArray(showSetup.hidden) ? showSetup.hidden : [];
}

function isHidden(index) {
  return hiddenList().includes(index);
}

function nextVisible(from, step) {
  return nextVisibleIn(from, step, totalSlides, hiddenList(), !!showSetup.loop_show);
}

function firstVisible(preferred) {
  return firstVisibleIn(preferred, totalSlides, hiddenList(), !!showSetup.loop_show);
}

function nextSlide() {
  const target = nextVisible(currentIndex, 1);
  if (target !== -1) return showSlide(target);
  return Promise.resolve();
}

function prevSlide() {
  const target = nextVisible(currentIndex, -1);
  if (target !== -1) return showSlide(target);
  return Promise.resolve();
}

// ---- the show setup ------------------------------------------------------------------

async function loadShowSetup() {
  try {
    const setup = await invoke('get_show_setup', {});
    showSetup = {
      hidden: Array.isArray(setup && setup.hidden) ? setup.hidden : [],
      loop_show: !!(setup && setup.loop_show),
      advance: setup && typeof setup.advance === 'string' && setup.advance !== '' ? setup.advance : 'manual',
      default_seconds: setup && typeof setup.default_seconds === 'number' && setup.default_seconds !== 0
        ? setup.default_seconds : null,
    };
    slideDurations = Array.isArray(setup && setup.durations) ? setup.durations : [];
    slideAdvances = Array.isArray(setup && setup.advances) ? setup.advances : [];
  } catch (err) {
    logError('get_show_setup failed:', err);
    slideDurations = [];
    slideAdvances = [];
  }
  showClockOrigin = Date.now();
}

// ---- the page's shape ----------------------------------------------------------------------

// A deck of a fixed page size is shown at its own shape, centred, with bars
// where the screen is another shape; a responsive deck fills the screen.
// The frame takes the shape, so inside it the viewport is the page.
function setSlideShape(size) {
  const fixed = !!size && size.mode === 'fixed' && window.SlideSize;
  viewportEl.classList.toggle('fixed-page', !!fixed);
  if (fixed) viewportEl.style.setProperty('--page-ratio', String(SlideSize.aspectNumber(size)));
  else viewportEl.style.removeProperty('--page-ratio');
}

async function loadSlideShape() {
  let size = null;
  try {
    size = await invoke('get_slide_size', {});
  } catch (err) {
    logError('get_slide_size failed:', err);
  }
  setSlideShape(size);
}

// ---- entering a show ---------------------------------------------------------------------

async function enterViewerFromEditor(startSlide) {
  showViewer();
  forgetSlidesAhead();
  currentIndex = -1;
  try {
    totalSlides = await invoke('get_total_slides', {});
  } catch (err) {
    logError('get_total_slides failed:', err);
    return;
  }
  await loadSlideShape();
  await loadShowSetup();
  await runStep('loadNarration');
  await showSlide(firstVisible(Number.isInteger(startSlide) ? startSlide : 0));
  runStep('scheduleAdvance');
}

// ---- one slide change --------------------------------------------------------------------

async function showSlide(index, options) {
  const opts = options || {};
  if (!Number.isInteger(index) || index < 0 || index >= totalSlides) return;
  if (isTransitioning) {
    if (Date.now() - transitionStartedAt < STUCK_TRANSITION_MS) return;
    log('slide transition never reported a load; unlocking navigation');
  }
  isTransitioning = true;
  transitionStartedAt = Date.now();
  const turn = ++slideTurn;
  log('showing slide', index);

  // The slide is fetched before anything moves: a slide that cannot be read
  // leaves the index, the counter, the title and the broadcast where they
  // were, so the next move goes on from the slide still on screen.
  let html;
  let info;
  try {
    // The slide on screen asked for again (Home on the first slide, a
    // looping deck with one shown slide) is already read.
    const again = slideOnScreen && slideOnScreen.index === index ? Promise.resolve(slideOnScreen.read) : null;
    const ahead = slidesAhead.get(index) || again;
    slidesAhead.delete(index);
    ({ html, info } = await (ahead || fetchSlide(index)));
  } catch (err) {
    logError('showSlide failed:', err);
    if (turn === slideTurn) isTransitioning = false;
    return;
  }
  if (turn !== slideTurn) return;
  if (slideOnScreen && slideOnScreen.index !== index) slidesAhead.set(slideOnScreen.index, Promise.resolve(slideOnScreen.read));
  slideOnScreen = { index: index, read: { html: html, info: info } };
  const doc = typeof html === 'string' ? html : '';
  const record = info || {};
  log('slide loaded:', record.title, doc.length);

  try {
    await runStep('recordRehearsedTime', currentIndex);
  } catch (err) {
    logError('set_slide_duration failed:', err);
  }
  if (turn !== slideTurn) return;
  if (!opts.auto) runStep('rebaseShowClock', index);
  if (!opts.fromTrack) runStep('seekNarrationTo', index);
  currentIndex = index;
  if (window.__odRehearse && rehearseSince === null) rehearseSince = Date.now();
  runStep('scheduleAdvance');
  if (typeof window.__odStreamShow === 'function') {
    try {
      window.__odStreamShow(index);
    } catch (_) {
      // The broadcast's trouble is its own; the show goes on.
    }
  }

  let shown = doc;
  if (window.Transitions && typeof Transitions.withImportedEffect === 'function') {
    try {
      shown = Transitions.withImportedEffect(doc, record.transition, record.transition_source);
    } catch (err) {
      logError('showSlide failed:', err);
    }
  }
  const frame = bufferFrame;
  // One handler per frame: a load overridden after the stuck bound is
  // replaced, never joined, so a late load cannot swap the frames twice.
  frame.onload = () => {
    frame.onload = null;
    if (turn !== slideTurn) return;
    if (typeof opts.onLoaded === 'function') opts.onLoaded();
    // A slide asked for ahead of its cue is not shown before it.
    const wait = typeof opts.notBefore === 'number' ? opts.notBefore - Date.now() : 0;
    if (wait <= 0) {
      onSlideFrameLoaded(frame, index, record, turn);
      return;
    }
    setTimeout(() => {
      if (turn === slideTurn) onSlideFrameLoaded(frame, index, record, turn);
    }, wait);
  };
  forgetShowPorts(frame);
  frame.srcdoc = withViewerBridge(shown);
}

function fetchSlide(index) {
  return invoke('get_slide', { index: index }).then((html) =>
    invoke('get_slide_info', { index: index }).then((info) => ({ html: html, info: info })));
}

// Once a change has settled: the next moves cannot come sooner, and the
// host is not asked while the new slide paints.
function fetchAhead(index) {
  if (currentMode !== 'viewer' || joinedSlides !== null || index !== currentIndex) return;
  const wanted = [nextVisible(index, 1), nextVisible(index, -1)].filter((i) => i !== -1 && i !== index);
  for (const held of Array.from(slidesAhead.keys())) {
    if (!wanted.includes(held)) slidesAhead.delete(held);
  }
  for (const i of wanted) {
    if (slidesAhead.has(i)) continue;
    const got = fetchSlide(i);
    slidesAhead.set(i, got);
    // One that fails is asked again by the move itself, which reports it.
    got.catch(() => {
      if (slidesAhead.get(i) === got) slidesAhead.delete(i);
    });
  }
}

async function onSlideFrameLoaded(frame, index, record, turn) {
  log('iframe loaded for slide', index);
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
  const n = index + 1;
  if (counterEl) counterEl.textContent = n + ' / ' + totalSlides;
  document.body.focus();
  runStep('onSlideShown', index);
  setTimeout(() => {
    if (turn !== slideTurn) return;
    isTransitioning = false;
    fetchAhead(index);
  }, TRANSITION_SETTLE_MS);
  try {
    await setWindowTitle('Deck \u2014 ' + (record.title || '') + ' (' + n + '/' + totalSlides + ')');
  } catch (err) {
    logError('setTitle failed:', err);
  }
}

// ---- what the displayed copy of every slide carries ------------------------------------------

// Runs first in the copy, among the slide's own scripts, so that it sees
// every press handler the slide gives an element; the show's bridge, out
// of the slide's reach, asks it whether a click landed on one, and it
// answers by cancelling the question. The slide can rewrite it, and so
// decide no more than whether its own clicks move the show. Like the
// bridge, it must never hold the text that closes a script element.
function slidePressWatch() {
  var PRESSES = ['click', 'dblclick', 'mousedown', 'mouseup', 'pointerdown', 'pointerup', 'touchstart', 'touchend'];
  var PROPERTIES = PRESSES.map(function (type) { return 'on' + type; });
  var proto = EventTarget.prototype;
  var add = proto.addEventListener;
  var remove = proto.removeEventListener;
  // Per element, its press listeners as the engine tells them apart: the
  // type, the listener and whether it captures.
  var held = new WeakMap();
  function capturing(options) {
    return typeof options === 'boolean' ? options : !!(options && options.capture);
  }
  function find(list, type, listener, capture) {
    for (var i = 0; i < list.length; i += 1) {
      if (list[i].type === type && list[i].listener === listener && list[i].capture === capture) return i;
    }
    return -1;
  }
  try {
    proto.addEventListener = function addEventListener(type, listener, options) {
      if (listener && this && this.nodeType === 1 && PRESSES.indexOf(type) !== -1) {
        var list = held.get(this) || [];
        if (find(list, type, listener, capturing(options)) === -1) list.push({ type: type, listener: listener, capture: capturing(options) });
        held.set(this, list);
      }
      return add.apply(this, arguments);
    };
    proto.removeEventListener = function removeEventListener(type, listener, options) {
      var list = this && held.get(this);
      var at = list ? find(list, type, listener, capturing(options)) : -1;
      if (at !== -1) list.splice(at, 1);
      return remove.apply(this, arguments);
    };
  } catch (_) {
    // Without the marks, handler properties and attributes still count.
  }
  function hasHandler(node) {
    var list = held.get(node);
    if (list && list.length) return true;
    for (var i = 0; i < PROPERTIES.length; i += 1) if (typeof node[PROPERTIES[i]] === 'function') return true;
    return false;
  }
  // The body and the root stand for the slide as a whole: a handler there
  // keeps a click only by cancelling it.
  add.call(window, 'ovradeck-press-handler', function (e) {
    var top = document.documentElement;
    for (var at = e.target; at && at.nodeType === 1 && at !== top && at !== document.body; at = at.parentElement) {
      if (hasHandler(at)) {
        e.preventDefault();
        return;
      }
    }
  }, true);
}

var PRESS_WATCH = '<script>(' + slidePressWatch.toString() + ')();</' + 'script>';

var BRIDGE_KEY = /^[A-Za-z0-9_-]{16,128}$/;

// The key of the bridge the shell runs in every slide frame, out of the
// slide's reach; null without the shell.
function shellBridgeKey() {
  const shell = window.__OVRA_SHELL__;
  return shell && typeof shell.canvasKey === 'string' && BRIDGE_KEY.test(shell.canvasKey) ? shell.canvasKey : null;
}

// Without the shell each copy carries the bridge itself, with a key of its
// own; the keys of copies not yet heard from, oldest first.
var copyBridgeKeys = [];

function freshBridgeKey() {
  const bytes = new Uint8Array(16);
  window.crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

function copyBridge() {
  const key = freshBridgeKey();
  copyBridgeKeys.push(key);
  if (copyBridgeKeys.length > 64) copyBridgeKeys.shift();
  const scanner = window.StreamEffects && typeof StreamEffects.scannerSource === 'string' ? StreamEffects.scannerSource : 'null';
  return '<script>(' + ShowBridge.toString() + ')(' + JSON.stringify(key) + ', ' + JSON.stringify(location.origin) + ', ' +
    scanner + ');</' + 'script>';
}

// The displayed copy of a slide: the press watch ahead of anything of the
// slide that can run, and without the shell the bridge ahead of it.
function withViewerBridge(html) {
  const text = typeof html === 'string' ? html : '';
  const at = window.DeckTextScan ? DeckTextScan.firstScriptAt(text) : 0;
  const first = (shellBridgeKey() || !window.ShowBridge ? '' : copyBridge()) + PRESS_WATCH;
  return text.slice(0, at) + first + text.slice(at);
}

// ---- the bridge in each slide frame --------------------------------------------------------------

// Per viewer frame, the port of its slide's bridge, those of frames inside
// the slide (which relay keys and pointer movement only), and the replays
// waiting for the slide's bridge.
var showPorts = new Map();

function portsOf(frame) {
  let held = showPorts.get(frame);
  if (!held) {
    held = { slide: null, inside: [], replays: [] };
    showPorts.set(frame, held);
  }
  return held;
}

// A new copy goes into the frame: what the one before still says is not
// heard.
function forgetShowPorts(frame) {
  const held = portsOf(frame);
  for (const port of [held.slide, ...held.inside]) if (port) port.close();
  held.slide = null;
  held.inside = [];
  held.replays = [];
}

// The viewer frame whose slide sent a greeting, from the slide's window or
// from a frame inside it.
function viewerFrameOf(source) {
  let at = source;
  for (let depth = 0; at && depth < 8; depth += 1) {
    if (frameA && at === frameA.contentWindow) return frameA;
    if (frameB && at === frameB.contentWindow) return frameB;
    let up = null;
    try {
      up = at.parent;
    } catch (_) {
      return null;
    }
    if (!up || up === at) return null;
    at = up;
  }
  return null;
}

function isBridgeKey(key) {
  const shellKey = shellBridgeKey();
  if (shellKey) return key === shellKey;
  const at = copyBridgeKeys.indexOf(key);
  if (at === -1) return false;
  copyBridgeKeys.splice(0, at + 1);
  return true;
}

// The bridge greets the page with the key and the port it reports
// through; a greeting without the key, or from any other window, is no
// bridge of ours.
function onFrameMessage(e) {
  const data = e.data;
  if (!data || typeof data !== 'object' || data.source !== 'ovradeck-show' || data.type !== 'hello') return;
  if (e.origin !== 'null' || !e.ports || e.ports.length !== 1) return;
  const frame = viewerFrameOf(e.source);
  if (!frame || !isBridgeKey(data.key)) return;
  const port = e.ports[0];
  const held = portsOf(frame);
  if (e.source === frame.contentWindow) {
    const replays = held.replays;
    forgetShowPorts(frame);
    held.slide = port;
    held.replays = replays;
  } else {
    held.inside.push(port);
    if (held.inside.length > 16) held.inside.shift().close();
  }
  port.onmessage = (m) => onShowReport(frame, port, m.data);
  port.postMessage({ source: 'ovradeck-viewer', type: 'welcome' });
  if (port === held.slide) for (const event of held.replays.splice(0)) postReplay(port, event);
}

function postReplay(port, event) {
  try {
    port.postMessage({ source: 'ovradeck-viewer', type: 'replay', event: event });
  } catch (_) {
    // An event that cannot be copied is not replayed.
  }
}

// Repeats an interaction in the slide a frame shows, once its bridge is
// there.
function replayInFrame(frame, event) {
  const held = portsOf(frame);
  if (held.slide) postReplay(held.slide, event);
  else held.replays.push(event);
}

// What a bridge reports, from the person's own input in the slide: acted
// on only in viewer mode, and from the copy the frame holds now.
function onShowReport(frame, port, d) {
  const held = showPorts.get(frame);
  if (!held || (held.slide !== port && !held.inside.includes(port))) return;
  if (currentMode !== 'viewer') return;
  if (!d || typeof d !== 'object' || d.source !== 'ovradeck-show') return;
  const p = d.payload && typeof d.payload === 'object' ? d.payload : {};
  const fromSlide = held.slide === port;
  switch (d.type) {
    case 'key': {
      if (!RELAYABLE_KEYS.has(p.key)) return;
      // In the audience display a key typed into a slide's field is the
      // slide's (Backspace there corrects the field), but Escape: a slide
      // that keeps a field focused must not keep the show.
      if (p.editable && isAudienceMode && p.key !== 'Escape') return;
      // Ctrl, Alt and Meta never cross, so a slide cannot press a shortcut.
      const relayed = new KeyboardEvent('keydown', {
        key: p.key, code: typeof p.code === 'string' ? p.code : '',
        keyCode: Number(p.keyCode) || 0, shiftKey: !!p.shiftKey, bubbles: false, cancelable: true,
      });
      document.dispatchEvent(relayed);
      return;
    }
    case 'pointer':
      onViewerMouseMove();
      return;
    case 'action':
      if (fromSlide && frame === activeFrame) runAction(typeof p.action === 'string' ? p.action : '', { pressed: p.pressed === true });
      return;
    case 'plain':
      if (fromSlide && frame === activeFrame) clickAdvance();
      return;
    case 'effects':
      if (fromSlide) showEffectsNotice(p.found);
      return;
    case 'interact':
      if (!fromSlide || isAudienceMode) return;
      if (typeof window.__odStreamInteract === 'function') {
        window.__odStreamInteract({
          kind: p.kind, path: p.path, key: p.key, code: p.code, value: p.value, checked: p.checked,
        });
      }
      return;
    default:
  }
}

// ---- a click on the slide -----------------------------------------------------------------

// A plain click on the slide moves a show set to advance On click, as a
// key does: in the audience display the presenter window moves first. A
// joined talk moves with its presenter only.
function clickAdvance() {
  if (joinedSlides !== null || showSetup.advance !== 'manual') return;
  if (isAudienceMode) {
    emitAudienceKey('next');
    return;
  }
  nextSlide();
}

// ---- click actions ----------------------------------------------------------------------

var LINK_NEEDS_A_PRESS = 'A link opens only when it is clicked in the slide';

// `pressed`: the show saw the person's press of the pointer land on the
// element that carries the action. Only such a press opens an address: a
// key never does.
async function runAction(action, { pressed = false } = {}) {
  const text = String(action);
  if (joinedSlides !== null && !text.startsWith('url:')) {
    log('action ignored in a joined talk:', text);
    return undefined;
  }
  if (isAudienceMode && audienceAction(text)) return undefined;
  if (text === 'next') return nextSlide();
  if (text === 'previous') return prevSlide();
  if (text === 'first') return showSlide(0);
  if (text === 'last') return showSlide(totalSlides - 1);
  if (text.startsWith('slide:')) {
    const id = text.slice('slide:'.length);
    let ids;
    try {
      ids = await invoke('get_slide_ids', {});
    } catch (err) {
      logError('action: slide ids not read:', err);
      return undefined;
    }
    const at = Array.isArray(ids) ? ids.indexOf(id) : -1;
    if (at !== -1) return showSlide(at);
    return undefined;
  }
  if (text.startsWith('url:')) {
    if (!pressed) {
      logError('action: address not opened:', LINK_NEEDS_A_PRESS);
      return undefined;
    }
    try {
      await invoke('open_external', { url: text.slice('url:'.length) });
    } catch (err) {
      logError('action: address not opened:', err);
    }
  }
  return undefined;
}

// ---- keys ------------------------------------------------------------------------------------

// Leaving the viewer stops its slides. Left running behind the editor, a
// slide could take the editor's keys (a hidden frame's document can still
// take the focus) or go on sounding; the next show starts from empty
// frames, which show nothing until its first slide has loaded. A show
// left by a key pressed in a slide leaves the keys in its frame: they come
// back to the page.
function stopViewerSlides() {
  const held = document.activeElement;
  if (held && (held === frameA || held === frameB)) {
    held.blur();
    document.body.focus();
  }
  slideTurn += 1;
  isTransitioning = false;
  for (const frame of [frameA, frameB]) {
    if (!frame) continue;
    frame.onload = null;
    forgetShowPorts(frame);
    frame.classList.remove('active');
    frame.removeAttribute('srcdoc');
  }
}

async function leaveShowByEscape() {
  try {
    const win = getCurrentWindow();
    if (joinedSlides !== null) {
      if (await win.isFullscreen()) await win.setFullscreen(false);
      leaveAudienceMode();
      return;
    }
    if (await win.isFullscreen()) {
      await win.setFullscreen(false);
      return;
    }
    await endRehearsal();
    showEditor();
  } catch (err) {
    logError('escape failed:', err);
  }
}

function onViewerKey(e) {
  if (currentMode !== 'viewer') return;
  if (isAudienceMode) {
    audienceKey(e);
    return;
  }
  // A joined talk moves only with the stream: the open deck's slides are
  // not the room's.
  if (joinedSlides !== null && e.key !== 'Escape' && e.key !== 'f' && e.key !== 'F') return;
  switch (e.key) {
    case 'ArrowRight':
    case 'ArrowDown':
    case ' ':
      e.preventDefault();
      nextSlide();
      return;
    case 'ArrowLeft':
    case 'ArrowUp':
      e.preventDefault();
      prevSlide();
      return;
    case 'Home':
      e.preventDefault();
      showSlide(0);
      return;
    case 'End':
      e.preventDefault();
      showSlide(totalSlides - 1);
      return;
    case 'f':
    case 'F':
      e.preventDefault();
      toggleFullscreen();
      return;
    case 'Escape':
      e.preventDefault();
      leaveShowByEscape();
      return;
    default:
  }
}

// ---- the pen icon -----------------------------------------------------------------------------

var SVG_NS = 'http://www.w3.org/2000/svg';

function makePenIcon() {
  const icon = document.createElement('div');
  icon.id = 'pen-icon';
  icon.title = 'Edit this presentation';
  const svg = document.createElementNS(SVG_NS, 'svg');
  const attrs = {
    width: '24', height: '24', viewBox: '0 0 24 24', fill: 'none', stroke: 'currentColor',
    'stroke-width': '2', 'stroke-linecap': 'round', 'stroke-linejoin': 'round',
  };
  for (const [k, v] of Object.entries(attrs)) svg.setAttribute(k, v);
  for (const d of ['M17 3a2.83 2.83 0 1 1 4 4L7.5 20.5 2 22l1.5-5.5Z', 'm15 5 4 4']) {
    const path = document.createElementNS(SVG_NS, 'path');
    path.setAttribute('d', d);
    svg.appendChild(path);
  }
  icon.appendChild(svg);
  icon.addEventListener('click', () => {
    if (currentMode !== 'viewer' || isAudienceMode || joinedSlides !== null) return;
    endRehearsal()
      .catch((err) => logError('endRehearsal failed:', err))
      .then(() => showEditor());
  });
  viewportEl.appendChild(icon);
  return icon;
}

function initPenIcon() {
  if (!penIcon) penIcon = makePenIcon();
  penIcon.classList.remove('visible');
  viewportEl.addEventListener('mousemove', onViewerMouseMove);
}

function hidePenIcon() {
  if (penIcon) penIcon.classList.remove('visible');
  viewportEl.removeEventListener('mousemove', onViewerMouseMove);
  if (penTimeout) {
    clearTimeout(penTimeout);
    penTimeout = null;
  }
}

function onViewerMouseMove() {
  if (currentMode !== 'viewer' || !penIcon) return;
  penIcon.classList.add('visible');
  if (penTimeout) clearTimeout(penTimeout);
  penTimeout = setTimeout(() => {
    penTimeout = null;
    if (penIcon) penIcon.classList.remove('visible');
  }, PEN_HIDE_MS);
}

// ---- the effects notice ------------------------------------------------------------------------

function effectsNotice() {
  let notice = document.getElementById('effects-notice');
  if (notice) return notice;
  notice = document.createElement('div');
  notice.id = 'effects-notice';
  notice.className = 'effects-notice hidden';
  const text = document.createElement('p');
  text.id = 'effects-notice-text';
  const dismiss = document.createElement('button');
  dismiss.id = 'effects-notice-dismiss';
  dismiss.className = 'effects-notice-dismiss';
  dismiss.type = 'button';
  dismiss.textContent = 'Got it';
  dismiss.addEventListener('click', () => {
    effectsNoticeDismissed = true;
    notice.classList.add('hidden');
  });
  notice.append(text, dismiss);
  document.body.appendChild(notice);
  return notice;
}

function showEffectsNotice(found) {
  const notice = effectsNotice();
  if (typeof window.__odStreamInteract !== 'function' || effectsNoticeDismissed || !window.StreamEffects) {
    notice.classList.add('hidden');
    return;
  }
  const sentence = StreamEffects.describe(found || {});
  if (!sentence) {
    notice.classList.add('hidden');
    return;
  }
  document.getElementById('effects-notice-text').textContent = sentence;
  notice.classList.remove('hidden');
}

function resetEffectsNotice() {
  effectsNoticeDismissed = false;
  const notice = document.getElementById('effects-notice');
  if (notice) notice.classList.add('hidden');
}
