/* The main page's controller: what the one window shows (the start page,
 * the editor or the slide viewer), the start of the page, opening decks,
 * the viewer with its two slide frames, and a few services for the rest of
 * the page (short messages, logging, full screen).
 *
 * Its functions and state are globals of the page: the editor, the File
 * page and later sections of this module find them by name.
 */
'use strict';

// ---- bridge ----------------------------------------------------------------

var deckBridge = window.DeckIO || null;

function shellApi() {
  return window.__OVRA_SHELL__ || null;
}

function invoke(cmd, args) {
  if (deckBridge) return deckBridge.invoke(cmd, args);
  const shell = shellApi();
  if (!shell || !shell.core) return Promise.reject('The desktop bridge is missing from this window');
  return shell.core.invoke(cmd, args || {});
}

function getCurrentWindow() {
  if (deckBridge) return deckBridge.getCurrentWindow();
  const shell = shellApi();
  return shell && shell.window ? shell.window.getCurrentWindow() : null;
}

function log(...values) {
  console.log('[ovradeck]', ...values);
}

function logError(...values) {
  console.error('[ovradeck]', ...values);
}

// Host sentences arrive as bare strings; anything else is an Error.
function errorText(err) {
  if (typeof err === 'string') return err;
  if (err && typeof err.message === 'string') return err.message;
  return String(err);
}

// A step another section of this module owns, run when it is there: the
// show's clock, rehearsal and narration arrive after the viewer does.
// The editor module, found by name: a property of the window, or the
// global name its script declares.
function editorModule() {
  if (window.Editor) return window.Editor;
  return typeof Editor !== 'undefined' && Editor ? Editor : null;
}

function runStep(name, ...args) {
  const step = window[name];
  return typeof step === 'function' ? step(...args) : undefined;
}

// ---- page state ------------------------------------------------------------

var currentMode = 'start';
var loadedPath = null;
var currentIndex = -1;
var totalSlides = 0;

// Whether the host holds a deck this page opened or made: the File page
// may be left only towards one.
var deckOpen = false;

// The rules below also load where there is no document (the unit tests).
var pageDocument = typeof document === 'undefined' ? null : document;

function byId(id) {
  return pageDocument ? pageDocument.getElementById(id) : null;
}

var viewportEl = byId('viewport');
var editorEl = byId('editor');
var frameA = byId('frame-a');
var frameB = byId('frame-b');
var counterEl = byId('counter');

var activeFrame = frameA;
var bufferFrame = frameB;
var isTransitioning = false;
var transitionStartedAt = 0;
var STUCK_TRANSITION_MS = 2500;
var TRANSITION_SETTLE_MS = 450;
var PEN_HIDE_MS = 5000;
var penIcon = null;
var penTimeout = null;
var effectsNoticeDismissed = false;
var RELAYABLE_KEYS = new Set([
  'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'PageUp', 'PageDown',
  'Home', 'End', ' ', 'Spacebar', 'Enter', 'Escape', 'Backspace',
]);

// The slides a move can go to next (the shown slides on either side),
// fetched while the show waits for a key, so a move goes straight to the
// frame. Kept for one show only: the deck may be edited between shows.
var slidesAhead = new Map();
// The slide last read for the screen: the previous one once the show
// moves on, and so kept for a move back.
var slideOnScreen = null;

function forgetSlidesAhead() {
  slidesAhead.clear();
  slideOnScreen = null;
}

// Each accepted slide change gets a turn; a load or a release that belongs
// to an older turn (one overridden after the stuck bound) changes nothing.
var slideTurn = 0;

// Read here, owned by the presenter and joined-talk sections.
var isAudienceMode = false;
var joinedSlides = null;

// The show setup; the rest of the show's clock builds on it.
var showSetup = { hidden: [], loop_show: false, advance: 'manual', default_seconds: null };
var slideDurations = [];
var slideAdvances = [];
var advanceTimer = null;
var showClockOrigin = 0;
var rehearseSince = null;

// ---- short messages ----------------------------------------------------------

function showToast(message, type, ms) {
  const container = document.getElementById('toast-container');
  if (!container) return;
  const toast = document.createElement('div');
  toast.className = 'toast ' + (type || 'info');
  toast.setAttribute('role', type === 'error' ? 'alert' : 'status');
  toast.textContent = String(message);
  container.appendChild(toast);
  const shown = typeof ms === 'number' && ms >= 0 ? ms : 3000;
  setTimeout(() => {
    toast.style.transition = 'opacity 0.3s';
    toast.style.opacity = '0';
    setTimeout(() => toast.remove(), 300);
  }, shown);
}

// ---- modes -------------------------------------------------------------------

function stayAwake(on) {
  Promise.resolve()
    .then(() => invoke('set_stay_awake', { on: !!on }))
    .catch((err) => logError('set_stay_awake failed:', err));
}

function captionShows(text) {
  if (window.OvraTitlebar && typeof OvraTitlebar.setTitle === 'function') OvraTitlebar.setTitle(text);
}

function suppressCaption(hide) {
  if (window.OvraTitlebar && typeof OvraTitlebar.suppress === 'function') OvraTitlebar.suppress(hide);
}

function closeFilePage() {
  if (window.Backstage && Backstage.isOpen()) Backstage.dismiss();
}

function setWindowTitle(text) {
  const win = getCurrentWindow();
  if (!win) return Promise.resolve();
  return Promise.resolve().then(() => win.setTitle(text));
}

function showStartPage() {
  runStep('stopNarration');
  forgetSlidesAhead();
  currentMode = 'start';
  suppressCaption(false);
  viewportEl.classList.add('hidden');
  editorEl.classList.remove('hidden');
  hidePenIcon();
  if (window.Backstage) Backstage.open('start');
  stayAwake(false);
  setWindowTitle('Deck').catch(() => {});
  captionShows('Deck');
  document.body.classList.remove('presenting');
}

function showViewer() {
  currentMode = 'viewer';
  closeFilePage();
  viewportEl.classList.remove('hidden');
  editorEl.classList.add('hidden');
  initPenIcon();
  stayAwake(true);
  const container = document.getElementById('toast-container');
  if (container) container.replaceChildren();
  suppressCaption(true);
  document.body.classList.add('presenting');
}

function showEditor() {
  if (currentMode === 'viewer') {
    endRehearsal().catch((err) => logError('endRehearsal failed:', err));
    if (advanceTimer) {
      clearTimeout(advanceTimer);
      advanceTimer = null;
    }
    runStep('stopNarration');
  }
  currentMode = 'editor';
  forgetSlidesAhead();
  viewportEl.classList.add('hidden');
  editorEl.classList.remove('hidden');
  if (editorModule() && typeof editorModule().restoreTitle === 'function') editorModule().restoreTitle();
  hidePenIcon();
  suppressCaption(false);
  stayAwake(false);
  document.body.classList.remove('presenting');
}

async function endRehearsal() {
  if (!window.__odRehearse) return;
  await runStep('recordRehearsedTime', currentIndex);
  window.__odRehearse = false;
  rehearseSince = null;
  if (advanceTimer) {
    clearTimeout(advanceTimer);
    advanceTimer = null;
  }
}

async function toggleFullscreen() {
  try {
    const win = getCurrentWindow();
    const full = await win.isFullscreen();
    await win.setFullscreen(!full);
  } catch (err) {
    logError('toggleFullscreen failed:', err);
  }
}

// ---- opening decks -------------------------------------------------------------

function openChosenFile(path, options) {
  if (/\.pptx$/i.test(String(path))) {
    showEditor();
    const editor = editorModule();
    if (!editor || typeof editor.importPptx !== 'function') {
      if (options && options.convert) return Promise.reject(new Error('the editor did not start'));
      log('Editor module not available');
      showToast('Editor failed to initialize. Check console for errors.', 'error', 3000);
      return Promise.resolve(false);
    }
    // A file that brought nothing leaves the start page where nothing was open.
    return editor.importPptx(path, options).then((done) => {
      if (done) deckOpen = true;
      else if (!deckOpen && !(options && options.convert)) showStartPage();
      return done;
    });
  }
  return loadPresentationForEditing(path, options);
}

async function editFile() {
  try {
    log('opening file dialog for editing...');
    const path = await invoke('open_presentation_dialog', {});
    log('edit dialog returned:', path);
    if (path === null || path === undefined) return;
    await openChosenFile(path);
  } catch (err) {
    logError('editFile failed:', err);
    showToast('Failed to open for editing: ' + errorText(err), 'error', 3000);
  }
}

async function editFolder() {
  try {
    log('opening folder dialog for editing...');
    const path = await invoke('open_folder_dialog', {});
    log('edit folder dialog returned:', path);
    if (path === null || path === undefined) return;
    await loadPresentationForEditing(path);
  } catch (err) {
    logError('editFolder failed:', err);
    showToast('Failed to open for editing: ' + errorText(err), 'error', 3000);
  }
}

// One open at a time: two opens started together would let the editor
// show one deck while the host holds the other, so a later one waits for
// the earlier to end.
var openQueue = Promise.resolve();

function loadPresentationForEditing(path, options) {
  const run = openQueue.then(() => loadNow(path, options || {}));
  openQueue = run.catch(() => {});
  return run;
}

// The host removes a scratch deck's folder itself once the new deck is in
// place, so a failed open leaves the scratch deck on screen whole.
async function loadNow(path, options) {
  try {
    log('loading presentation for editing:', path);
    const info = await invoke('load_presentation', { folder: path });
    log('loaded for editing:', info);
    loadedPath = path;
    deckOpen = true;
    showEditor();
    Promise.resolve()
      .then(() => invoke('add_recent_file', { path: path, title: info && info.title ? info.title : '' }))
      .catch((err) => logError('Failed to record recent file:', err));
    trackDeckFile(path);
    const editor = editorModule();
    if (editor && typeof editor.openEditor === 'function') {
      await editor.openEditor(info);
    } else {
      if (options.convert) throw new Error('the editor did not start');
      log('Editor module not available');
      closeFilePage();
      showToast('Editor failed to initialize. Check console for errors.', 'error', 3000);
      return false;
    }
    return { slides: info.total_slides, title: info.title };
  } catch (err) {
    logError('loadPresentationForEditing failed:', err);
    if (options.convert) throw err;
    const nothingOpen = loadedPath === null;
    if (nothingOpen) showStartPage();
    showToast('Failed to open for editing: ' + errorText(err), 'error', nothingOpen ? 12000 : 3000);
    return false;
  }
}

async function createBlankPresentation() {
  const info = await invoke('create_scratch_presentation', {});
  deckOpen = true;
  showEditor();
  trackDeckFile(null);
  const editor = editorModule();
  if (editor && typeof editor.openEditor === 'function') {
    await editor.openEditor(info);
  } else {
    log('Editor module not available');
    showToast('Editor failed to initialize. Check console for errors.', 'error', 3000);
  }
  return info;
}

// Links of the scheme can come from anything on the machine and their only
// power is joining a talk, so only a well-formed watch link passes.
function handleDeepLink(link) {
  const m = /^ovradeck:\/\/watch\/([A-Za-z0-9]{5,16})\/?$/i.exec(String(link));
  if (!m || typeof window.joinByCode !== 'function') return false;
  window.joinByCode(m[1]);
  return true;
}

// ---- the File page until the editor wires it ----------------------------------

// File page buttons whose work belongs to the editor; without it they are
// dimmed and say why instead of doing nothing.
var EDITOR_BUTTONS = [
  'btn-file-new', 'btn-file-import-pptx', 'btn-file-save', 'btn-file-save-odsl', 'btn-file-export-folder',
  'btn-file-export-pdf', 'btn-file-export-pptx', 'bs-join-open', 'account-signin',
];
var NOT_BUILT = 'This version of Deck cannot do this yet';
var filePageDimmed = [];

function dimEditorButtons() {
  for (const id of EDITOR_BUTTONS) {
    const button = document.getElementById(id);
    if (!button || button.disabled) continue;
    button.disabled = true;
    button.title = NOT_BUILT;
    filePageDimmed.push(button);
    for (const proxy of document.querySelectorAll('[data-bs-proxy="' + id + '"]')) {
      proxy.disabled = true;
      proxy.title = NOT_BUILT;
      filePageDimmed.push(proxy);
    }
  }
}

function undimEditorButtons() {
  for (const button of filePageDimmed) {
    button.disabled = false;
    button.removeAttribute('title');
  }
  filePageDimmed = [];
}

var filePageHooks = null;
var revealItem = null;

// "Open containing folder" on the File page's rail, mounted once.
function mountReveal() {
  if (revealItem || !window.OvraReveal) return;
  const nav = document.querySelector('#backstage .bs-nav');
  if (!nav || nav.querySelector('.reveal-item')) return;
  revealItem = OvraReveal.mount({
    nav: nav,
    panel: document.getElementById('backstage'),
    enabled: () => invoke('deck_file', {}).then((file) => typeof file === 'string' && file !== ''),
    reveal: () => invoke('reveal_in_folder', {}),
    say: (text) => showToast(text, 'error'),
  });
}

// Connects the File page to the host and this controller: the page runs
// it while there is no editor. An editor may call it with what only it
// knows (the unsaved question as `confirm(go)`, the tab memory as `onOpen`
// and `onClose`, `hasDeck`, `onRefresh`, `log`); those hooks then win.
function initBackstage(extra) {
  const more = extra || {};
  mountReveal();
  if (!window.Backstage) return;
  const ask = typeof more.confirm === 'function' ? more.confirm : (go) => go();
  filePageHooks = {
    onOpen: more.onOpen,
    onClose: more.onClose,
    recentFiles: () => invoke('get_recent_files', {}),
    forgetRecent: (path) => invoke('remove_recent_file', { path: path }),
    hasDeck: typeof more.hasDeck === 'function' ? more.hasDeck : () => deckOpen,
    startBlank: () => createBlankPresentation(),
    openDeck: (path) => ask(() => openRecent(path)),
    onRefresh: more.onRefresh,
    log: typeof more.log === 'function' ? more.log : log,
  };
  Backstage.init(filePageHooks);
  if (extra) undimEditorButtons();
}

async function openRecent(path) {
  try {
    await invoke('open_recent', { path: path });
  } catch (err) {
    showToast('Could not open that presentation: ' + errorText(err), 'error');
    return false;
  }
  return loadPresentationForEditing(path);
}

// Runs once the document has been read, after the editor (loaded earlier)
// has wired what it wires.
function wireFilePage() {
  mountReveal();
  // Escape leaves the File page once no dialog is open over it.
  document.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape' || e.defaultPrevented || currentMode === 'viewer') return;
    if (!window.Backstage || !Backstage.isOpen()) return;
    if (document.querySelector('.modal:not(.hidden), dialog[open]')) return;
    e.preventDefault();
    Backstage.close();
  });
  if (editorModule()) return;
  initBackstage();
  dimEditorButtons();
  const open = document.getElementById('btn-file-open-odsl');
  if (open) open.addEventListener('click', () => editFile());
  const folder = document.getElementById('btn-file-open-folder');
  if (folder) folder.addEventListener('click', () => editFolder());
}

// ---- the changed-file bar until the editor installs it -------------------------

var fileWatch = null;

function trackDeckFile(path) {
  if (editorModule() || !window.OvraFileWatch) return;
  if (!fileWatch) {
    fileWatch = OvraFileWatch.install({
      invoke: invoke,
      after: document.querySelector('.ribbon'),
      doc: (id) => (id && id === loadedPath && deckOpen ? {
        name: String(id).split(/[/\\]/).filter(Boolean).pop() || String(id),
        dirty: () => false,
        reload: () => loadPresentationForEditing(id),
        markDirty: () => {},
      } : null),
    });
  }
  if (fileWatch) fileWatch.track(path);
}

// ---- start-up ----------------------------------------------------------------------

async function startup() {
  try {
    const job = await invoke('convert_job', {});
    if (job) {
      // A WebDriver session carries a job out step by step itself.
      if (navigator.webdriver) return;
      if (window.DeckConvert && typeof DeckConvert.run === 'function') {
        DeckConvert.run(job, { invoke: invoke, openFile: openChosenFile, Editor: editorModule() });
      } else {
        await invoke('convert_done', {
          outcome: { ok: false, notes: [], error: 'this build of Deck cannot carry out conversion jobs yet', code: 'failed' },
        });
      }
      return;
    }
    log('checking for initial path...');
    const path = await invoke('get_initial_path', {});
    log('initial path:', path);
    if (path) {
      await openChosenFile(path);
      return;
    }
    showStartPage();
    const refusal = await invoke('launch_refusal', {});
    if (typeof refusal === 'string' && refusal !== '') showToast(refusal, 'error', 3000);
  } catch (err) {
    logError('startup failed:', err);
  }
}

// ============================================================================
// The viewer
// ============================================================================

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

// Runs inside the slide's frame. It must never hold the text that closes
// a script element, since it is written into the slide's markup.
function viewerBridge() {
  var replaying = false;
  var PSEUDO = [':hover', ':active', ':focus-visible', ':focus-within', ':focus'];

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
    if (replaying) return;
    var path = pathOf(target);
    if (!path) return;
    var message = { type: 'ovradeck-interact', kind: kind, path: path };
    for (var key in extra) message[key] = extra[key];
    send(message);
  }

  function collectRules(list, into) {
    for (var i = 0; i < list.length; i += 1) {
      var rule = list[i];
      if (typeof rule.selectorText === 'string') into.push(rule);
      var inner;
      try {
        inner = rule.cssRules;
      } catch (_) {
        inner = null;
      }
      if (inner && inner.length) collectRules(inner, into);
    }
  }

  function scanEffects() {
    var found = { hover: 0, active: 0, focus: 0, pointer: 0 };
    var handler = /addEventListener\s*\(\s*["'`](mouseenter|mouseover|pointerenter|pointerover)["'`]/g;
    var scripts = document.getElementsByTagName('script');
    for (var s = 0; s < scripts.length; s += 1) {
      var hits = (scripts[s].textContent || '').match(handler);
      if (hits) found.pointer += hits.length;
    }
    found.pointer += document.querySelectorAll(
      '[onmouseenter],[onmouseover],[onmousemove],[onpointerenter],[onpointerover]').length;
    var rules = [];
    for (var k = 0; k < document.styleSheets.length; k += 1) {
      try {
        collectRules(document.styleSheets[k].cssRules, rules);
      } catch (_) {
        // A sheet whose rules cannot be read counts for nothing.
      }
    }
    rules.forEach(function (rule) {
      var selector = rule.selectorText;
      var noted = [];
      PSEUDO.forEach(function (p) {
        if (selector.indexOf(p) === -1) return;
        for (var n = 0; n < noted.length; n += 1) if (noted[n].indexOf(p) === 0) return;
        noted.push(p);
      });
      if (!noted.length) return;
      var rest = selector;
      PSEUDO.forEach(function (p) { rest = rest.split(p).join(''); });
      rest = rest.trim();
      if (!rest) return;
      try {
        if (!document.querySelector(rest)) return;
      } catch (_) {
        return;
      }
      noted.forEach(function (p) {
        if (p === ':hover') found.hover += 1;
        else if (p === ':active') found.active += 1;
        else found.focus += 1;
      });
    });
    return found;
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

var VIEWER_BRIDGE = '<script>(' + viewerBridge.toString() + ')();</' + 'script>';

function withViewerBridge(html) {
  const text = typeof html === 'string' ? html : '';
  const at = text.lastIndexOf('</body>');
  if (at === -1) return text + VIEWER_BRIDGE;
  return text.slice(0, at) + VIEWER_BRIDGE + text.slice(at);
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
  // The handler goes on before the content, so a fast load is not missed.
  frame.onload = () => {
    frame.onload = null;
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
  };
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
  try {
    activeFrame.contentWindow.postMessage({ type: 'ovradeck-replay', event: event }, '*');
  } catch (_) {
    // Between documents: the next interaction lands.
  }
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
  const notice = document.getElementById('join-notice');
  if (notice) notice.remove();
  if (joinedFrom === 'editor' && loadedPath) showEditor();
  else showStartPage();
  joinedFrom = null;
}

// ---- wiring -------------------------------------------------------------------------------------

if (pageDocument) {
  window.addEventListener('message', onFrameMessage);
  document.addEventListener('keydown', onViewerKey);
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', wireFilePage);
  } else {
    wireFilePage();
  }
  startup();
}
