/* The page controller's viewer: navigation past hidden slides, the show
 * setup, entering a show, one slide change across the two slide frames, the
 * bridge written into the displayed copy of every slide, the messages that
 * come back from slides, a click on the slide, click actions, keys, the pen
 * icon and the effects notice.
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

// ---- the bridge written into the displayed copy of every slide -----------------------------

// Runs inside the slide's frame, handed the effects scanner (the text of
// StreamEffects' own, or null without it). It must never hold the text
// that closes a script element, since it is written into the slide's
// markup.
function viewerBridge(makeScanner) {
  var replaying = false;

  function send(message) {
    try {
      window.parent.postMessage(message, '*');
    } catch (_) {
      // Nothing to tell.
    }
  }

  function isEditable(node) {
    if (!node || node.nodeType !== 1) return false;
    var tag = node.tagName;
    return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || !!node.isContentEditable;
  }

  // What is typed into a password field never leaves the slide: a
  // broadcast would hand it to every watcher.
  function isSecret(node) {
    return !!node && node.nodeType === 1 && node.tagName === 'INPUT' && String(node.type).toLowerCase() === 'password';
  }

  function pathOf(node) {
    var root = document.documentElement;
    var path = [];
    var at = node;
    while (at && at !== root) {
      var parent = at.parentElement;
      if (!parent) return null;
      path.unshift(Array.prototype.indexOf.call(parent.children, at));
      at = parent;
    }
    return at === root ? path : null;
  }

  function report(kind, target, extra) {
    if (replaying || isSecret(target)) return;
    var path = pathOf(target);
    if (!path) return;
    var message = { type: 'ovradeck-interact', kind: kind, path: path };
    for (var key in extra) message[key] = extra[key];
    send(message);
  }

  function scanEffects() {
    var scanner = null;
    try {
      scanner = typeof makeScanner === 'function' ? makeScanner() : null;
      if (scanner) return scanner.scan(document);
    } catch (_) {
      // A slide the scan trips over reports nothing.
    }
    return { hover: 0, active: 0, focus: 0, pointer: 0, selectors: [] };
  }

  document.addEventListener('keydown', function (e) {
    send({
      type: 'ovradeck-keydown', key: e.key, code: e.code, keyCode: e.keyCode, ctrlKey: e.ctrlKey,
      shiftKey: e.shiftKey, altKey: e.altKey, metaKey: e.metaKey, editable: isEditable(e.target),
    });
    report('keydown', e.target, { key: e.key, code: e.code });
  }, true);
  document.addEventListener('mousemove', function () {
    send({ type: 'ovradeck-mousemove' });
  });
  send({ type: 'ovradeck-effects', found: scanEffects() });
  document.addEventListener('click', function (e) {
    report('click', e.target, {});
  }, true);
  try {
    var style = document.createElement('style');
    style.textContent = '[data-od-action]{cursor:pointer}';
    (document.head || document.documentElement).appendChild(style);
  } catch (_) {
    // The pointer cursor is a nicety.
  }
  document.addEventListener('click', function (e) {
    if (replaying) return;
    var at = e.target;
    while (at && at.nodeType === 1 && !at.hasAttribute('data-od-action')) at = at.parentElement;
    if (!at || at.nodeType !== 1) return;
    send({ type: 'ovradeck-action', action: at.getAttribute('data-od-action') });
    e.preventDefault();
  }, true);
  ['input', 'change'].forEach(function (kind) {
    document.addEventListener(kind, function (e) {
      var t = e.target;
      report(kind, t, { value: t && t.value !== undefined ? t.value : undefined, checked: !!(t && t.checked) });
    }, true);
  });
  window.addEventListener('message', function (e) {
    var data = e.data;
    if (!data || typeof data !== 'object' || data.type !== 'ovradeck-replay') return;
    var event = data.event;
    if (!event || !Array.isArray(event.path)) return;
    var node = document.documentElement;
    for (var i = 0; i < event.path.length; i += 1) {
      node = node && node.children[event.path[i]];
      if (!node) return;
    }
    replaying = true;
    try {
      if (event.kind === 'click') {
        node.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, view: window }));
      } else if (event.kind === 'keydown') {
        node.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, key: event.key, code: event.code }));
      } else if (event.kind === 'input' || event.kind === 'change') {
        if ('checked' in node) node.checked = !!event.checked;
        if ('value' in node) node.value = event.value;
        node.dispatchEvent(new Event(event.kind, { bubbles: true }));
      }
    } catch (_) {
      // A replay that throws is the slide's own trouble.
    } finally {
      replaying = false;
    }
  });
}

var VIEWER_BRIDGE = '<script>(' + viewerBridge.toString() + ')(' +
  (window.StreamEffects && typeof StreamEffects.scannerSource === 'string' ? StreamEffects.scannerSource : 'null') +
  ');</' + 'script>';

// Runs inside the slide's frame before any of the slide's own script, so
// that it sees every press handler the slide adds. It tells the page of a
// plain left click: one that lands on nothing of the slide's own and that
// no handler of the slide cancelled or kept to itself. Nothing of the
// slide's is in the way of the click; the slide can always keep a click by
// cancelling it. Like the bridge, it must never hold the text that closes
// a script element.
function slideClickWatch() {
  var PRESSES = ['click', 'dblclick', 'mousedown', 'mouseup', 'pointerdown', 'pointerup', 'touchstart', 'touchend'];
  var HANDLER_ATTRIBUTES = PRESSES.map(function (type) { return 'on' + type; });
  var CONTROLS = ['button', 'input', 'select', 'textarea', 'option', 'optgroup', 'label', 'summary', 'video', 'audio',
    'embed', 'object', 'iframe'];
  var ROLES = ['button', 'link', 'checkbox', 'radio', 'switch', 'tab', 'menuitem', 'menuitemcheckbox', 'menuitemradio',
    'option', 'slider', 'spinbutton', 'textbox', 'combobox', 'searchbox', 'treeitem'];
  // A press that moved further than this between down and up is a drag.
  var DRAG_PX = 6;
  var up = window.parent;
  var later = window.setTimeout;
  var pressed = new WeakSet();
  var add = EventTarget.prototype.addEventListener;

  try {
    // Elements the slide gives a press handler of its own are marked as
    // they get it; the call itself is the engine's own.
    EventTarget.prototype.addEventListener = function addEventListener(type, listener) {
      if (listener && this && this.nodeType === 1 && PRESSES.indexOf(String(type).toLowerCase()) !== -1) pressed.add(this);
      return add.apply(this, arguments);
    };
  } catch (_) {
    // Without the marks, handler properties and attributes still count.
  }

  function role(node) {
    return String(node.getAttribute('role') || '').trim().toLowerCase().split(/\s+/)[0];
  }

  function hasHandler(node) {
    if (pressed.has(node)) return true;
    for (var i = 0; i < HANDLER_ATTRIBUTES.length; i += 1) {
      var name = HANDLER_ATTRIBUTES[i];
      if (typeof node[name] === 'function' || node.hasAttribute(name)) return true;
    }
    return false;
  }

  // The body and the root stand for the slide as a whole: a handler there
  // keeps a click only by cancelling it.
  function isSlidesOwn(target) {
    try {
      if (window.getComputedStyle(target).cursor === 'pointer') return true;
    } catch (_) {
      // Not an element with a style: the walk decides.
    }
    var root = document.documentElement;
    for (var at = target; at && at.nodeType === 1 && at !== root && at !== document.body; at = at.parentElement) {
      var tag = at.localName;
      if (at.hasAttribute('data-od-action')) return true;
      if ((tag === 'a' || tag === 'area') && (at.hasAttribute('href') || at.hasAttribute('xlink:href'))) return true;
      if (CONTROLS.indexOf(tag) !== -1 || at.isContentEditable || ROLES.indexOf(role(at)) !== -1) return true;
      if (hasHandler(at)) return true;
    }
    return false;
  }

  var down = null;
  add.call(window, 'mousedown', function (e) {
    down = e.button === 0 ? { x: e.clientX, y: e.clientY } : null;
  }, true);
  // On the window, where a click arrives last unless the slide kept it.
  add.call(window, 'click', function (e) {
    var from = down;
    down = null;
    if (!e.isTrusted || e.button !== 0 || e.ctrlKey || e.metaKey || e.altKey) return;
    if (from && Math.abs(e.clientX - from.x) + Math.abs(e.clientY - from.y) > DRAG_PX) return;
    var target = e.target;
    // Judged once every handler of this click has had its turn; the timer
    // is the one the page had before the slide's own script ran.
    later(function () {
      if (e.defaultPrevented || isSlidesOwn(target)) return;
      try {
        up.postMessage({ type: 'ovradeck-plain-click' }, '*');
      } catch (_) {
        // Nothing to tell.
      }
    }, 0);
  });
}

var CLICK_WATCH = '<script>(' + slideClickWatch.toString() + ')();</' + 'script>';

// Where the click watch goes: after the doctype and the html and head
// start tags that open the document, ahead of everything else in it.
function leadingTagsEnd(text) {
  let at = 0;
  const skipSpace = () => {
    while (at < text.length && /[\s\uFEFF]/.test(text[at])) at += 1;
  };
  // The end of the tag that begins at `at`, quoted values kept whole.
  const tagEnd = () => {
    let quote = '';
    for (let i = at + 1; i < text.length; i += 1) {
      const c = text[i];
      if (quote) {
        if (c === quote) quote = '';
      } else if (c === '"' || c === "'") {
        quote = c;
      } else if (c === '>') {
        return i + 1;
      }
    }
    return -1;
  };
  for (const opening of [/^<!doctype[\s>]/i, /^<html[\s>]/i, /^<head[\s>]/i]) {
    skipSpace();
    if (!opening.test(text.slice(at, at + 10))) continue;
    const end = tagEnd();
    if (end === -1) return at;
    at = end;
  }
  return at;
}

function withViewerBridge(html) {
  const text = typeof html === 'string' ? html : '';
  const lead = leadingTagsEnd(text);
  const watched = text.slice(0, lead) + CLICK_WATCH + text.slice(lead);
  const at = watched.lastIndexOf('</body>');
  if (at === -1) return watched + VIEWER_BRIDGE;
  return watched.slice(0, at) + VIEWER_BRIDGE + watched.slice(at);
}

// ---- messages from the slides ------------------------------------------------------------------

function fromViewerFrame(source) {
  return !!source && !!frameA && !!frameB && (source === frameA.contentWindow || source === frameB.contentWindow);
}

function onFrameMessage(e) {
  if (!fromViewerFrame(e.source)) return;
  if (currentMode !== 'viewer') return;
  const data = e.data;
  if (!data || typeof data !== 'object') return;
  switch (data.type) {
    case 'ovradeck-keydown': {
      if (!RELAYABLE_KEYS.has(data.key)) return;
      if (data.editable && isAudienceMode) return;
      // Ctrl, Alt and Meta never cross, so a slide cannot press a shortcut.
      const relayed = new KeyboardEvent('keydown', {
        key: data.key, code: typeof data.code === 'string' ? data.code : '',
        keyCode: Number(data.keyCode) || 0, shiftKey: !!data.shiftKey, bubbles: false, cancelable: true,
      });
      document.dispatchEvent(relayed);
      return;
    }
    case 'ovradeck-mousemove':
      onViewerMouseMove();
      return;
    case 'ovradeck-action':
      runAction(typeof data.action === 'string' ? data.action : '');
      return;
    case 'ovradeck-plain-click':
      if (activeFrame && e.source === activeFrame.contentWindow) clickAdvance();
      return;
    case 'ovradeck-effects':
      showEffectsNotice(data.found);
      return;
    case 'ovradeck-interact':
      if (isAudienceMode) return;
      if (typeof window.__odStreamInteract === 'function') {
        window.__odStreamInteract({
          kind: data.kind, path: data.path, key: data.key, code: data.code, value: data.value, checked: data.checked,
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

async function runAction(action) {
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
    try {
      await invoke('open_external', { url: text.slice('url:'.length) });
    } catch (err) {
      logError('action: address not opened:', err);
    }
  }
  return undefined;
}

// ---- keys ------------------------------------------------------------------------------------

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
