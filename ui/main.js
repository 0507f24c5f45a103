/* The main page's controller: what the one window shows (the start page,
 * the editor or the slide viewer), the page state, the start of the page,
 * opening decks, and a few services for the rest of the page (short
 * messages, logging, full screen).
 *
 * Its functions and state are globals of the page: the editor, the File
 * page and the controller's other files find them by name. Those files
 * (main-viewer.js, the viewer; main-audience.js, Presenter View's audience
 * side and joined talks) load just before this one and only declare; this
 * one ends by wiring the page and starting it. main-timing.js, the show
 * clock, loads after it.
 */
'use strict';

// ---- bridge ----------------------------------------------------------------

var deckBridge = window.DeckIO || null;

function shellApi() {
  return window.__OVRA_SHELL__ || null;
}

// Through DeckIO only, which marks what changes the deck.
function invoke(cmd, args) {
  if (deckBridge) return deckBridge.invoke(cmd, args);
  return Promise.reject('The desktop bridge is missing from this window');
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
  stopViewerSlides();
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
  stopViewerSlides();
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

// A PowerPoint file is imported, anything else opened as a deck; a
// conversion job says which its input is, whatever the file is called.
function openChosenFile(path, options) {
  const kind = options && options.kind;
  if (kind === 'pptx' || (kind !== 'deck' && /\.pptx$/i.test(String(path)))) {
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
      await editor.openEditor(info, options.convert ? { convert: true } : undefined);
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
var NOT_BUILT = 'Not in this version of Deck yet';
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
      DeckConvert.run(job, { invoke: invoke, openFile: openChosenFile, Editor: editorModule() });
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

// ---- wiring -------------------------------------------------------------------------------------

if (pageDocument) {
  window.addEventListener('message', onFrameMessage);
  document.addEventListener('keydown', onViewerKey);
  // Deferred page scripts run while the page is interactive, before DOMContentLoaded.
  if (document.readyState === 'loading' || document.readyState === 'interactive') {
    document.addEventListener('DOMContentLoaded', wireFilePage);
  } else {
    wireFilePage();
  }
  startup();
}
