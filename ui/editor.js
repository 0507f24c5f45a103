/* Editor: the deck open for editing, one slide at a time.
 *
 * A slide is held as text in four code panes (Body, CSS, JS and the whole
 * document) cut out of the slide file by SlideDoc and spliced back, so a
 * slide opened and saved keeps every byte nobody edited. The deck is
 * written in two stages: the open slide is committed to the deck with
 * `save_slide`, and the deck's own file is written with Save. Every write
 * is asynchronous while the person keeps typing, so instead of locks each
 * write compares the edit counter before and after.
 *
 * One module scope: everything here shares its state; only `Editor` and a
 * few window globals are seen from outside. Modules this one calls are
 * found by name when called, and their absence skips what needs them.
 */
const Editor = (function () {
  'use strict';

  const io = window.DeckIO || null;

  // ---- state ----------------------------------------------------------------

  let currentSlideIndex = 0;
  let totalSlides = 0;
  let presentationInfo = null;
  let editingFacilitator = false;
  let importedTransitionValue = null;
  let importedTransitionSource = null;
  let transitionEdited = false;
  let thumbnailsEnabled = true;

  // Page sizes the PDF export offers; millimetres are the PDF page, at 96
  // pixels per inch for the screen sizes.
  const PDF_SIZES = Object.freeze([
    { label: '1440p (2560 × 1440)', pxW: 2560, pxH: 1440, mmW: 677.333, mmH: 381 },
    { label: '1080p (1920 × 1080)', pxW: 1920, pxH: 1080, mmW: 508, mmH: 285.75 },
    { label: '720p (1280 × 720)', pxW: 1280, pxH: 720, mmW: 338.667, mmH: 190.5 },
    { label: 'A4 Landscape', pxW: 1122, pxH: 794, mmW: 297, mmH: 210 },
    { label: 'A4 Portrait', pxW: 794, pxH: 1122, mmW: 210, mmH: 297 },
    { label: 'Letter Landscape', pxW: 1056, pxH: 816, mmW: 279.4, mmH: 215.9 },
    { label: 'Letter Portrait', pxW: 816, pxH: 1056, mmW: 215.9, mmH: 279.4 },
  ].map((size) => Object.freeze(size)));

  // The code panes.
  const PANES = Object.freeze([
    { key: 'body', textarea: 'editor-body', mode: 'htmlmixed' },
    { key: 'css', textarea: 'editor-css', mode: 'css' },
    { key: 'js', textarea: 'editor-js', mode: 'javascript' },
    { key: 'raw', textarea: 'code-editor', mode: 'htmlmixed' },
  ]);
  const cmInstances = { body: null, css: null, js: null, raw: null };
  let activePane = 'body';
  let lastRawSync = null;
  let slideEnvelope = null;
  let currentEditMode = 'visual';
  let previewTimer = null;
  // Refreshes under way, between the edit and the copy handed to the frames.
  let previewsRunning = 0;

  // Unsaved changes and the deck's file.
  let isDirty = false;
  let everChanged = false;
  let loadingSlide = 0;
  let panesHold = null;
  let editRevision = 0;
  let deckFile = null;
  let pptxFile = null;
  let pptxLosses = [];
  let pptxLossesAnswered = false;
  let pptxLossesReady = null;
  let pptxReported = false;
  let fileWatch = null;
  let heldSaid = false;
  let closeGuardOn = false;
  let exporter = null;

  // The slide list.
  let slideSelection = new Set();
  let slidePanelRun = 0;
  let sectionNames = [];
  const collapsedSections = new Set();
  let sectionDialog = null;
  let lazyPanelTimer = null;

  // The ribbon and the File page.
  let tabBeforeBackstage = null;

  // How the canvas shows the slide: the deck's page shape, the zoom, the
  // device and the workspace. The editor starts at Fit Slide on the desktop.
  const view = {
    size: { mode: 'responsive', width: 1920, height: 1080, preset: '16-9', css: '' },
    zoom: { fit: 'slide' },
    pct: 100,
    device: 'desktop',
    workspace: 'design',
    prefs: window.EditorView ? Object.assign({}, window.EditorView.VIEW_DEFAULTS) : { ruler: false, snap: false, guides: false },
    consoleLines: [],
  };
  let reloadSlideSize = null;

  // The deck's theme tokens and global style sheet, put in front of every
  // display copy: both are stripped from what the panes hold.
  let cachedThemeCss = '';
  let cachedGlobalCss = '';

  // ---- common operations -------------------------------------------------------

  function invoke(cmd, args) {
    if (io && typeof io.invoke === 'function') return io.invoke(cmd, args);
    const shell = window.__OVRA_SHELL__;
    if (shell && shell.core && typeof shell.core.invoke === 'function') {
      try {
        return Promise.resolve(shell.core.invoke(cmd, args || {}));
      } catch (err) {
        return Promise.reject(err);
      }
    }
    return Promise.reject(new Error('No host to run ' + cmd));
  }

  function el(id) {
    return document.getElementById(id);
  }

  function log(...args) {
    console.log('[editor]', ...args);
  }

  function messageOf(err) {
    if (err && typeof err === 'object' && typeof err.message === 'string' && err.message !== '') return err.message;
    return String(err);
  }

  function showing(element) {
    return !!element && !element.classList.contains('hidden');
  }

  function toast(message, type) {
    const kind = type === 'success' || type === 'error' ? type : 'info';
    // Nothing but an error is said over a slide being presented.
    if (kind !== 'error' && showing(el('viewport'))) return;
    const box = el('toast-container');
    if (!box) return;
    const note = document.createElement('div');
    note.className = 'toast ' + kind;
    note.textContent = String(message);
    box.appendChild(note);
    setTimeout(() => {
      note.style.transition = 'opacity 0.3s';
      note.style.opacity = '0';
      setTimeout(() => note.remove(), 300);
    }, 3000);
  }

  function fileNameOf(path) {
    const text = String(path === null || path === undefined ? '' : path);
    return text.slice(Math.max(text.lastIndexOf('/'), text.lastIndexOf('\\')) + 1);
  }

  function step(name, fn) {
    const failed = (err) => {
      log('step failed:', name, err);
      toast(name + ' could not start: ' + messageOf(err), 'error');
    };
    try {
      const answer = fn();
      if (answer && typeof answer.then === 'function') answer.then(null, failed);
    } catch (err) {
      failed(err);
    }
  }

  // ---- title ---------------------------------------------------------------------

  function restoreTitle() {
    const title = presentationInfo && typeof presentationInfo.title === 'string' && presentationInfo.title !== ''
      ? presentationInfo.title : '';
    try {
      const win = io && typeof io.getCurrentWindow === 'function' ? io.getCurrentWindow() : null;
      if (win && typeof win.setTitle === 'function') {
        Promise.resolve(win.setTitle(title ? 'Deck — ' + title : 'Deck')).catch(() => {});
      }
    } catch (_) {
      // A window that cannot be renamed keeps its name.
    }
    if (window.OvraTitlebar && typeof window.OvraTitlebar.setTitle === 'function') {
      window.OvraTitlebar.setTitle(title || 'Deck');
    }
  }

  // ---- code panes ----------------------------------------------------------------

  function parseSlideHTML(html) {
    const parts = SlideDoc.parseSlideDocument(html);
    slideEnvelope = parts.envelope;
    return parts;
  }

  function assembleSlideHTML(css, body, js) {
    return SlideDoc.assembleSlideDocument({ css, body, js, envelope: slideEnvelope });
  }

  function hintFor(mode) {
    const hint = window.CodeMirror && window.CodeMirror.hint;
    if (!hint) return null;
    if (mode === 'css') return hint.css || null;
    if (mode === 'javascript') return hint.javascript || null;
    return hint.html || null;
  }

  function createCM(textareaId, mode) {
    const CM = window.CodeMirror;
    const area = el(textareaId);
    if (!CM || typeof CM.fromTextArea !== 'function' || !area) return null;
    const hint = hintFor(mode);
    const complete = (cm) => {
      if (hint && typeof cm.showHint === 'function') cm.showHint({ hint, completeSingle: false });
    };
    const cm = CM.fromTextArea(area, {
      mode,
      lineNumbers: true,
      lineWrapping: true,
      indentUnit: 2,
      tabSize: 2,
      indentWithTabs: false,
      extraKeys: {
        'Ctrl-S': () => { saveDeck(); },
        'Cmd-S': () => { saveDeck(); },
        'Ctrl-Space': complete,
        Tab: (c) => {
          if (c.somethingSelected()) c.indentSelection('add');
          else c.replaceSelection('  ', 'end', '+input');
        },
      },
    });
    cm.on('inputRead', (c, change) => {
      if (!change || change.origin !== '+input') return;
      const typed = change.text.join('');
      const ch = typed.slice(-1);
      const opens = ch === '<' || ch === '/' || (mode !== 'htmlmixed' && /[A-Za-z-]/.test(ch));
      if (opens && typed.length === 1) complete(c);
    });
    cm.on('change', () => markDirty());
    return cm;
  }

  function initCodeMirror() {
    for (const pane of PANES) cmInstances[pane.key] = createCM(pane.textarea, pane.mode);
    const area = el('editor-body');
    if (area && !cmInstances.body) {
      for (const pane of PANES) {
        const box = el(pane.textarea);
        if (box) box.addEventListener('input', () => markDirty());
      }
    }
    log('CodeMirror initialized (structured)');
  }

  function getActiveCM() {
    return cmInstances[activePane] || null;
  }

  function textareaOf(key) {
    const pane = PANES.find((p) => p.key === key);
    return pane ? el(pane.textarea) : null;
  }

  function getCMValue(key) {
    const cm = cmInstances[key];
    if (cm) return cm.getValue();
    const area = textareaOf(key);
    return area ? area.value : '';
  }

  function setCMValue(key, value, options) {
    const text = String(value === null || value === undefined ? '' : value);
    const cm = cmInstances[key];
    if (cm) {
      if (cm.getValue() !== text) cm.setValue(text);
      if (options && options.resetHistory) cm.clearHistory();
      return;
    }
    const area = textareaOf(key);
    if (area) area.value = text;
  }

  function getEditorContent() {
    if (activePane === 'raw') return getCMValue('raw');
    return assembleSlideHTML(getCMValue('css'), getCMValue('body'), getCMValue('js'));
  }

  function refreshSoon(cm) {
    if (cm) setTimeout(() => cm.refresh(), 10);
  }

  function setEditorContent(html) {
    loadingSlide += 1;
    try {
      setCMValue('raw', html, { resetHistory: true });
      const parts = parseSlideHTML(html);
      // A different slide's undo history is not this slide's.
      setCMValue('body', parts.body, { resetHistory: true });
      setCMValue('css', parts.css, { resetHistory: true });
      setCMValue('js', parts.js, { resetHistory: true });
    } finally {
      loadingSlide -= 1;
    }
    refreshSoon(getActiveCM());
  }

  function insertAtCursor(text) {
    const cm = getActiveCM();
    if (cm) {
      cm.replaceRange(String(text), cm.getCursor());
      cm.focus();
    }
    markDirty();
  }

  function wrapSelection(before, after) {
    const cm = getActiveCM();
    if (cm) {
      cm.replaceSelection(String(before) + cm.getSelection() + String(after));
      cm.focus();
    }
    markDirty();
  }

  function switchPane(target) {
    if (!PANES.some((p) => p.key === target)) return;
    if (target !== activePane) {
      if (target === 'raw') {
        setCMValue('raw', getEditorContent());
        lastRawSync = getCMValue('raw');
      } else if (activePane === 'raw') {
        const raw = getCMValue('raw');
        // A visit to Raw without an edit changes nothing and loses no undo step.
        if (raw !== lastRawSync) {
          const parts = parseSlideHTML(raw);
          setCMValue('body', parts.body);
          setCMValue('css', parts.css);
          setCMValue('js', parts.js);
        }
      }
    }
    activePane = target;
    for (const tab of document.querySelectorAll('.struct-tab')) {
      tab.classList.toggle('active', tab.dataset.pane === target);
    }
    for (const pane of PANES) {
      const box = el('pane-' + pane.key);
      if (box) box.classList.toggle('active', pane.key === target);
    }
    refreshSoon(getActiveCM());
  }

  function initStructuredTabs() {
    for (const tab of document.querySelectorAll('.struct-tab')) {
      tab.addEventListener('click', () => switchPane(tab.dataset.pane));
    }
  }

  // ---- preview ---------------------------------------------------------------------

  function withDeckStylesForPreview(html) {
    const css = [cachedThemeCss, cachedGlobalCss].filter((text) => text !== '').join('\n');
    const text = String(html);
    if (css === '') return text;
    const block = '<style data-od-preview-styles>\n' + css + '\n</style>';
    const T = window.DeckTextScan;
    const head = T && typeof T.startTag === 'function' ? T.startTag(text, /<head(?=[\s/>])/i) : null;
    if (head) return text.slice(0, head[1]) + block + text.slice(head[1]);
    const m = /<head(?=[\s/>])[^>]*>/i.exec(text);
    return m ? text.slice(0, m.index + m[0].length) + block + text.slice(m.index + m[0].length) : block + text;
  }

  function refreshThemeCss() {
    return invoke('get_theme_css').then((css) => {
      cachedThemeCss = typeof css === 'string' ? css : '';
      return cachedThemeCss;
    }, (err) => {
      log('get_theme_css failed:', err);
      cachedThemeCss = '';
      return '';
    });
  }

  async function refreshDeckStyles() {
    await refreshThemeCss();
    try {
      const css = await invoke('get_global_css');
      cachedGlobalCss = typeof css === 'string' ? css : '';
    } catch (_) {
      cachedGlobalCss = '';
    }
  }

  // What the canvas frame was last given; a reload of the same copy would
  // only flicker. While it loads, what else shows the slide waits here.
  let shownOnCanvas = null;
  let afterCanvas = null;

  function canvasLoaded() {
    const next = afterCanvas;
    afterCanvas = null;
    if (!next) return;
    // The small copies wait for the canvas's first painted frame as well:
    // they load in the same process, and a slide's effects start with its
    // first frame. A page out of sight paints nothing, so a timer bounds it.
    let done = false;
    const run = () => {
      if (done) return;
      done = true;
      next();
    };
    requestAnimationFrame(() => setTimeout(run, 0));
    setTimeout(run, 100);
  }

  async function updatePreview() {
    previewsRunning += 1;
    try {
      const html = getEditorContent();
      if (!slideEnvelope) return;
      // The canvas points at elements by their place in the Body pane, so
      // the copy shown holds the script where the panes put it.
      const moved = activePane !== 'raw' && slideEnvelope.script;
      let display = !moved ? html : SlideDoc.assembleSlideDocument({
        css: getCMValue('css'), body: getCMValue('body'), js: getCMValue('js'), envelope: slideEnvelope, asPanes: true,
      });
      const shownHtml = display;
      try {
        const inlined = await invoke('inline_slide_images', { html: shownHtml, index: currentSlideIndex });
        if (typeof inlined === 'string') display = inlined;
      } catch (_) {
        // The undecorated slide is still the slide.
      }
      display = withDeckStylesForPreview(withEffects(display));

      const frame = el('visual-preview');
      const others = () => {
        // The list shows the audience slides, never a facilitator page.
        if (!editingFacilitator) showInThumbnail(currentSlideIndex, display);
        const side = el('slide-preview');
        if (side) {
          if (side.srcdoc !== display) side.srcdoc = display;
          scaleSidePreview();
        }
      };
      // The slide being edited is drawn first; the small copies of it
      // follow once it stands, rather than competing with it.
      // After words typed in the frame, the frame already shows them.
      const framed = frameShows && frameShows.index === currentSlideIndex && frameShows.html === html;
      if (frame && showing(el('canvas-stack')) && shownOnCanvas !== display && !framed) {
        shownOnCanvas = display;
        frameShows = null;
        afterCanvas = others;
        // A new run of the slide's scripts: what the last one printed goes.
        if (viewTab) viewTab.resetConsole();
        frame.srcdoc = canvas ? canvas.withBridge(display) : display;
      } else if (afterCanvas) {
        afterCanvas = others;
      } else {
        others();
      }
      if (panels) panels.refreshOutline();
    } catch (err) {
      log('updatePreview failed:', err);
      toast('Preview could not be refreshed: ' + messageOf(err), 'error');
    } finally {
      previewsRunning -= 1;
    }
  }

  function updatePreviewDebounced() {
    clearTimeout(previewTimer);
    previewTimer = setTimeout(() => {
      previewTimer = null;
      // A reload would end the words being typed in the slide; the end of
      // the edit redraws it.
      if (canvas && canvas.isEditing()) return;
      if (canvas && canvas.selection && canvas.keptRecently(900)) canvas.keepSelection();
      updatePreview();
    }, 500);
  }

  function scaleSidePreview() {
    const box = document.querySelector('.preview-container');
    const side = el('slide-preview');
    if (box && side) side.style.transform = 'scale(' + (box.clientWidth / 960) + ')';
  }

  function initPreviewScaling() {
    const box = document.querySelector('.preview-container');
    if (!box || typeof ResizeObserver !== 'function') return;
    new ResizeObserver(scaleSidePreview).observe(box);
  }

  // ---- the canvas ------------------------------------------------------------------

  // The canvas edits the slide's source, never the preview: every change
  // parses the Body pane, changes the parsed copy and splices only the
  // element it touched back into the text, through the pane's history, so
  // it is undone like typing and every other byte stays as written.
  let canvas = null;
  let manipulator = null;
  let resizeAnchor = null;
  let frameShows = null;
  let editBeforeGesture = null;
  const selectionWatchers = [];

  // Inline values that mean "no longer set": the attribute says only what
  // was really changed.
  const STYLE_DEFAULTS = Object.freeze({
    'font-weight': ['400', 'normal'],
    'font-style': ['normal'],
    'text-align': ['', 'start', 'left'],
    'text-transform': ['none'],
    'text-decoration': ['none'],
    padding: ['0', '0px'],
    'border-radius': ['0', '0px'],
    transform: ['none'],
  });

  /** Calls `fn` with every selection the canvas reports (null for none);
   * answers the function that stops it. */
  function onCanvasSelect(fn) {
    if (typeof fn !== 'function') return () => {};
    selectionWatchers.push(fn);
    return () => {
      const at = selectionWatchers.indexOf(fn);
      if (at >= 0) selectionWatchers.splice(at, 1);
    };
  }

  function canvasSelection() {
    return canvas ? canvas.selection : null;
  }

  // The selected objects that have a path, the primary first.
  function selectedObjects() {
    const all = canvas && Array.isArray(canvas.selections) ? canvas.selections : [];
    const primary = canvasSelection();
    const list = all.filter((s) => s && Array.isArray(s.path) && s !== primary);
    if (primary && Array.isArray(primary.path)) list.unshift(primary);
    return list;
  }

  function parseBodyMarkup(text) {
    return new DOMParser().parseFromString('<!DOCTYPE html><html><body>' + text + '</body></html>', 'text/html');
  }

  function walkPath(doc, path) {
    let at = doc.body;
    for (const index of path) {
      at = at && at.children[index];
      if (!at) return null;
    }
    return at;
  }

  function pathIn(doc, node) {
    const path = [];
    for (let at = node; at && at !== doc.body; at = at.parentElement) {
      if (!at.parentElement) return null;
      path.unshift(Array.prototype.indexOf.call(at.parentElement.children, at));
    }
    return path;
  }

  function isUnset(prop, value) {
    if (value === null || value === undefined) return true;
    const v = String(value).trim();
    if (v === '') return true;
    return Object.prototype.hasOwnProperty.call(STYLE_DEFAULTS, prop) && STYLE_DEFAULTS[prop].includes(v);
  }

  function writeStyles(element, styles) {
    for (const [prop, value] of Object.entries(styles || {})) {
      if (isUnset(prop, value)) element.style.removeProperty(prop);
      else element.style.setProperty(prop, String(value).trim());
    }
    const left = element.getAttribute('style');
    if (left !== null && left.trim() === '') element.removeAttribute('style');
  }

  // The text with the element at `path` replaced, or null. The scan of the
  // text and the parser can disagree where a parser repairs markup (a row
  // without its tbody): a range that does not open with the parsed
  // element's tag is another element, and is not touched.
  function spliceChecked(text, path, tag, replacement) {
    const D = window.SlideDoc;
    if (!D || typeof D.findElementRange !== 'function') return null;
    const range = D.findElementRange(text, path);
    if (!range) return null;
    const name = String(tag).toLowerCase();
    const opening = text.slice(range.start, range.start + name.length + 2).toLowerCase();
    if (opening.slice(0, name.length + 1) !== '<' + name || /[a-z0-9-]/.test(opening.slice(name.length + 1))) return null;
    return text.slice(0, range.start) + replacement + text.slice(range.end);
  }

  function wholeBody(doc) {
    return doc.body.innerHTML.trim();
  }

  // One history step that changes only what differs, so undo gives the
  // exact old text back and the pane keeps its place.
  function setBodyText(text) {
    const cm = cmInstances.body;
    if (!cm) {
      const area = textareaOf('body');
      if (area) area.value = text;
      markDirty();
      return;
    }
    const old = cm.getValue();
    if (old === text) return;
    let start = 0;
    const limit = Math.min(old.length, text.length);
    while (start < limit && old[start] === text[start]) start += 1;
    let endOld = old.length;
    let endNew = text.length;
    while (endOld > start && endNew > start && old[endOld - 1] === text[endNew - 1]) {
      endOld -= 1;
      endNew -= 1;
    }
    cm.replaceRange(text.slice(start, endNew), cm.posFromIndex(start), cm.posFromIndex(endOld), 'canvas');
  }

  function edited() {
    markDirty();
    updatePreview();
  }

  function mutateSelection(mutator) {
    const sel = canvasSelection();
    if (!sel || !Array.isArray(sel.path)) {
      toast('Select an element first', 'info');
      return false;
    }
    const before = getCMValue('body');
    const doc = parseBodyMarkup(before);
    const element = walkPath(doc, sel.path);
    if (!element) {
      toast('Selection is out of date, click the element again', 'error');
      return false;
    }
    if (element === doc.body) {
      toast('Select an element inside the slide', 'info');
      return false;
    }
    const parent = element.parentNode;
    const kids = Array.from(parent.childNodes);
    const tag = element.localName;
    mutator(element);
    const now = Array.from(parent.childNodes);
    const siblingsChanged = now.length !== kids.length || now.some((node, i) => node !== kids[i]);
    const rest = kids.filter((k) => k !== element);
    const removedAlone = !doc.body.contains(element) && now.length === kids.length - 1 && now.every((node, i) => node === rest[i]);
    let text = null;
    if (removedAlone) {
      text = spliceChecked(before, sel.path, tag, '');
    } else if (siblingsChanged && parent !== doc.body) {
      const parentPath = sel.path.slice(0, -1);
      text = spliceChecked(before, parentPath, parent.localName, parent.outerHTML);
    } else if (siblingsChanged) {
      text = wholeBody(doc);
    } else {
      text = spliceChecked(before, sel.path, tag, doc.body.contains(element) ? element.outerHTML : '');
    }
    if (text === null) {
      log('splice failed, falling back to full serialisation');
      text = wholeBody(doc);
    }
    setBodyText(text);
    if (doc.body.contains(element)) {
      const moved = pathIn(doc, element);
      if (moved && moved.length) sel.path = moved;
    }
    canvas.keepSelection();
    edited();
    return true;
  }

  function styleSelection(prop, value) {
    return mutateSelection((element) => writeStyles(element, { [prop]: value }));
  }

  // One attribute of the selected element, removed when value is null;
  // answers whether the edit was written.
  function setShapeAttr(name, value) {
    return mutateSelection((element) => {
      if (value === null || value === undefined) element.removeAttribute(name);
      else element.setAttribute(name, String(value));
    });
  }

  function applyStylesEach(pairs) {
    if (!Array.isArray(pairs) || pairs.length === 0) return false;
    const before = getCMValue('body');
    const doc = parseBodyMarkup(before);
    const found = pairs.map((pair) => ({ pair, element: Array.isArray(pair.path) ? walkPath(doc, pair.path) : null }));
    if (found.some((f) => !f.element || f.element === doc.body)) {
      toast('Selection is out of date, click the objects again', 'error');
      return false;
    }
    for (const f of found) writeStyles(f.element, f.pair.styles);
    let text = before;
    for (const f of found) {
      text = text === null ? null : spliceChecked(text, f.pair.path, f.element.localName, f.element.outerHTML);
    }
    if (text === null) {
      log('splice failed, falling back to full serialisation');
      text = wholeBody(doc);
    }
    setBodyText(text);
    canvas.keepSelection();
    edited();
    return true;
  }

  function applyStyles(styles) {
    const objects = selectedObjects();
    if (objects.length >= 2) return applyStylesEach(objects.map((d) => ({ path: d.path, styles })));
    return mutateSelection((element) => writeStyles(element, styles));
  }

  // A move of every selected object by the same offsets, each from its own
  // transform, in one edit.
  // A drag on the slide lands on the grid while Snap is on, and on the
  // slide's centre lines too while the guides show.
  function snappedMove(dx, dy) {
    const V = window.ViewLayout;
    const frame = el('visual-preview');
    if (!view.prefs.snap || !V || !frame) return { dx, dy };
    const rects = selectedObjects().map((d) => d.rect).filter(Boolean);
    const A = window.Arrange;
    const box = rects.length > 1 && A ? A.unionRect(rects) : rects[0];
    if (!box) return { dx, dy };
    const centre = view.prefs.guides ? { w: frame.clientWidth, h: frame.clientHeight } : null;
    return V.snapDelta('move', null, box, dx, dy, V.gridStep(frame.clientWidth), centre);
  }

  function moveObjects(dx, dy) {
    const objects = selectedObjects();
    if (objects.length >= 2) {
      const A = window.Arrange;
      if (!A || (dx === 0 && dy === 0)) return false;
      return applyStylesEach(objects.map((d) => ({
        path: d.path,
        styles: { transform: A.change(d.computed ? d.computed.transform : '', { move: [dx, dy] }, d.vmin) },
      })));
    }
    if (manipulator) manipulator.moveBy(dx, dy);
    return true;
  }

  function undoRedo(redo) {
    const cm = cmInstances.body;
    if (!cm) return;
    if (redo) cm.redo();
    else cm.undo();
    markDirty();
    updatePreview();
  }

  // A copy of the table's last row with every cell emptied, after it.
  function appendEmptyRow(table) {
    const rows = table.querySelectorAll('tr');
    const last = rows[rows.length - 1];
    if (!last) return;
    const row = last.cloneNode(true);
    for (const cell of row.querySelectorAll('td, th')) cell.textContent = '';
    last.parentNode.insertBefore(row, last.nextSibling);
  }

  function escapeAttr(text) {
    return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
      .replace(/"/g, '&quot;').replace(/'/g, '&#39;');
  }

  // Words typed on the canvas: what editing in the frame adds (the
  // editable mark, the engine's closing line break) never reaches the source.
  function onTextChanged(payload) {
    if (!payload || !Array.isArray(payload.path)) return;
    const before = getCMValue('body');
    const doc = parseBodyMarkup(before);
    const element = walkPath(doc, payload.path);
    if (!element) {
      toast('Could not place that edit, the slide has changed', 'error');
      return;
    }
    if (element === doc.body) return;
    const T = window.DeckTextScan;
    let html = String(payload.html);
    if (T && typeof T.withoutAttribute === 'function') {
      html = T.withoutAttribute(html, 'contenteditable="', { all: true, optionalSpace: true, ignoreCase: true });
    }
    html = html.replace(/<br>$/i, '');
    element.innerHTML = html;
    let changed = element;
    if (payload.addRow) {
      const table = element.closest('table');
      if (table) {
        appendEmptyRow(table);
        changed = table;
      }
    }
    let text = spliceChecked(before, pathIn(doc, changed), changed.localName, changed.outerHTML);
    if (text === null) text = wholeBody(doc);
    setBodyText(text);
    // The frame already shows the words; a reload would only interrupt
    // the next click. A new row is not in the frame yet.
    frameShows = payload.addRow ? null : { index: currentSlideIndex, html: getEditorContent() };
    edited();
  }

  // ---- what the canvas shows beside the slide

  function friendlyName(tag, role) {
    const N = window.DeckNames;
    return N && typeof N.friendly === 'function' ? N.friendly(tag, role) : tag;
  }

  function renderBreadcrumb(sel) {
    const bar = el('canvas-breadcrumb');
    if (!bar) return;
    bar.textContent = '';
    if (!sel) return;
    const steps = (Array.isArray(sel.ancestors) ? sel.ancestors : []).concat([{ id: sel.id, tag: sel.tag, role: sel.role }]);
    steps.forEach((s, i) => {
      if (i > 0) {
        const sep = document.createElement('span');
        sep.className = 'canvas-crumb-sep';
        sep.textContent = '›';
        bar.appendChild(sep);
      }
      const crumb = document.createElement('button');
      crumb.type = 'button';
      crumb.className = 'canvas-crumb' + (i === steps.length - 1 ? ' current' : '');
      crumb.textContent = friendlyName(s.tag, s.role);
      crumb.title = '<' + s.tag + '>';
      crumb.addEventListener('click', () => { if (canvas) canvas.selectId(s.id); });
      bar.appendChild(crumb);
    });
  }

  function hexColour(text) {
    const m = /^rgba?\(\s*(\d+)[\s,]+(\d+)[\s,]+(\d+)/i.exec(String(text));
    if (!m) return String(text);
    return '#' + [m[1], m[2], m[3]].map((n) => Math.min(255, Number(n)).toString(16).padStart(2, '0')).join('');
  }

  function renderInspector(sel) {
    const box = el('inspector-body');
    if (box) {
      box.textContent = '';
      if (!sel) {
        const p = document.createElement('p');
        p.className = 'inspector-empty';
        p.textContent = 'Click an element in the preview to select it.';
        box.appendChild(p);
      } else {
        const rows = [['Object', friendlyName(sel.tag, sel.role)]];
        if (sel.className !== '') rows.push(['Style class', sel.className]);
        rows.push(['Size', Math.round(sel.rect.w) + ' × ' + Math.round(sel.rect.h)]);
        rows.push(['Children', String(sel.childCount)]);
        if (sel.text) rows.push(['Text', sel.text]);
        for (const [name, value] of rows) {
          const row = document.createElement('div');
          row.className = 'inspector-row';
          const label = document.createElement('span');
          label.textContent = name;
          const code = document.createElement('code');
          code.textContent = value;
          row.append(label, code);
          box.appendChild(row);
        }
      }
    }
    if (!sel) return;
    const colour = el('insp-color');
    if (colour) {
      const hex = hexColour(sel.computed.color);
      if (/^#[0-9a-f]{6}$/.test(hex)) colour.value = hex;
    }
    const align = el('insp-align');
    if (align) align.value = sel.computed.textAlign === 'start' ? 'left' : sel.computed.textAlign;
  }

  function syncFontBoxes(sel) {
    const family = el('font-family');
    const size = el('font-size');
    for (const box of [family, size]) {
      if (!box) continue;
      for (const option of Array.from(box.querySelectorAll('option[data-selection]'))) option.remove();
      box.value = '';
    }
    if (!sel || !sel.text) return;
    const extra = (box, text) => {
      const option = document.createElement('option');
      option.textContent = text;
      option.value = '';
      option.setAttribute('data-selection', '');
      box.appendChild(option);
      option.selected = true;
    };
    if (family) {
      const first = String(sel.computed.fontFamily || '').split(',')[0].trim().replace(/^["']|["']$/g, '');
      if (first !== '' && !first.startsWith('-')) {
        const lower = first.toLowerCase();
        const match = Array.from(family.options).find((o) => o.value !== '' && (o.textContent.toLowerCase() === lower ||
          o.value.replace(/^["']/, '').toLowerCase().startsWith(lower)));
        if (match) match.selected = true;
        else extra(family, first);
      }
    }
    if (size) {
      const n = parseFloat(sel.computed.fontSize) / sel.vmin;
      if (n > 0 && Number.isFinite(n)) {
        const match = Array.from(size.options).find((o) => o.value !== '' && Math.abs(parseFloat(o.value) - n) <= 0.06);
        if (match) match.selected = true;
        else extra(size, (Math.round(n * 10) / 10) + ' vmin');
      }
    }
  }

  // A resize keeps the edges opposite its handle: measured once the
  // element comes back, and moved back by what it drifted.
  function correctResize(sel) {
    const anchor = resizeAnchor;
    resizeAnchor = null;
    if (!anchor || !sel || !sel.rect || !manipulator) return;
    const r = sel.rect;
    const drift = (a, start, size) => {
      if (!a) return 0;
      const at = a.edge === 'right' || a.edge === 'bottom' ? start + size : start;
      return a.at - at;
    };
    const dx = drift(anchor.x, r.x, r.w);
    const dy = drift(anchor.y, r.y, r.h);
    if (Math.abs(dx) >= 1 || Math.abs(dy) >= 1) manipulator.moveBy(Math.abs(dx) >= 1 ? dx : 0, Math.abs(dy) >= 1 ? dy : 0);
  }

  function onSelectionReport(sel) {
    // A report already on its way when Preview began picks nothing.
    if (sel && view.workspace === 'preview' && canvas) {
      canvas.clear();
      return;
    }
    renderBreadcrumb(sel);
    renderInspector(sel);
    syncFontBoxes(sel);
    updateContextualTabs(sel);
    if (manipulator) manipulator.refresh();
    correctResize(sel);
    paintSelectionIfWaiting(sel);
    if (panels) {
      panels.syncArrangeBoxes(sel);
      panels.refreshSelectionPane();
      panels.refreshOutline();
    }
    for (const fn of selectionWatchers.slice()) {
      try {
        fn(sel);
      } catch (err) {
        log('selection watcher failed:', err);
      }
    }
  }

  function initCanvas() {
    const frame = el('visual-preview');
    const overlay = el('canvas-overlay');
    const C = window.Canvas;
    if (!frame || !overlay || !C || typeof C.createCanvas !== 'function') return;
    canvas = C.createCanvas(frame, overlay, {
      onSelect: onSelectionReport,
      onTyping: () => markDirty(),
      onEscape: () => stopPainter(),
      onTextChanged,
      onEscape: () => stopPainter(),
      onSave: () => setTimeout(() => saveDeck(), 60),
      onUndo: (p) => undoRedo(!!(p && p.redo)),
      onPresent: (p) => setTimeout(() => {
        if (p.key === 'F6') presenterMode();
        else presentMode(p.shift ? currentSlideIndex : 0);
      }, 60),
      onMoved: (p) => {
        const to = snappedMove(p.dx, p.dy);
        moveObjects(to.dx, to.dy);
      },
      onContextMenu: (p) => openCanvasMenu(p),
      onDiagramEdit: () => {
        const D = window.DeckSmartDiagram;
        if (D && typeof D.open === 'function') D.open();
      },
      onEquationEdit: () => showEquationModal(),
      onEditResult: (p) => {
        if (p.command === 'paste' && !p.ok) menuPasteRefused();
      },
      onReady: () => {
        if (view.workspace === 'preview') canvas.setSelectMode(false);
      },
      onWheel: (p) => {
        if (viewTab) viewTab.frameWheel(p);
      },
      onConsole: (line) => {
        if (viewTab) viewTab.addConsoleLine(line);
      },
    });
    // The handles and boxes drawn over the slide take the right click a
    // slide object would: the menu is that of the selection.
    overlay.addEventListener('contextmenu', (e) => {
      e.preventDefault();
      openCanvasMenu({ x: e.clientX, y: e.clientY, editable: false, selected: false });
    });
    const M = window.Manipulate;
    if (!M || typeof M.createManipulator !== 'function') return;
    manipulator = M.createManipulator(overlay, {
      getSelection: () => (selectedObjects().length === 1 ? canvas.selection : null),
      getViewport: () => ({ w: frame.clientWidth, h: frame.clientHeight }),
      onResize: (styles, anchor) => {
        resizeAnchor = anchor;
        applyStyles(styles);
      },
      onMove: (styles) => applyStyles(styles),
      onBegin: () => {
        const sel = canvas.selection;
        editBeforeGesture = canvas.isEditing() && sel ? sel.path.slice() : null;
      },
      onCommit: () => {
        if (editBeforeGesture) canvas.resumeEditAt(editBeforeGesture);
        editBeforeGesture = null;
        updatePreview();
      },
      onCancel: () => {
        if (editBeforeGesture) canvas.editPath(editBeforeGesture);
        editBeforeGesture = null;
      },
      snap: (kind, dir, rect, dx, dy) => {
        const V = window.ViewLayout;
        if (!view.prefs.snap || !V) return null;
        const centre = view.prefs.guides ? { w: frame.clientWidth, h: frame.clientHeight } : null;
        return V.snapDelta(kind, dir, rect, dx, dy, V.gridStep(frame.clientWidth), centre);
      },
    });
  }

  function initInspectorControls() {
    const weightIsBold = (w) => w === 'bold' || w === '700' || Number(w) >= 600;
    const computed = () => {
      const sel = canvasSelection();
      return sel ? sel.computed : null;
    };
    onClick('insp-bold', () => {
      const c = computed();
      if (!c) return void mutateSelection(() => {});
      styleSelection('font-weight', weightIsBold(c.fontWeight) ? '400' : '700');
    });
    onClick('insp-italic', () => {
      const c = computed();
      if (!c) return void mutateSelection(() => {});
      styleSelection('font-style', c.fontStyle === 'italic' ? 'normal' : 'italic');
    });
    onClick('insp-delete', () => {
      if (mutateSelection((element) => element.remove())) {
        canvas.clear();
        toast('Element removed', 'success');
      }
    });
    const onChange = (id, prop) => {
      const box = el(id);
      if (!box) return;
      box.addEventListener('change', () => styleSelection(prop, box.value));
      wired.add(id);
    };
    onChange('insp-color', 'color');
    onChange('insp-bg', 'background-color');
    onChange('insp-size', 'font-size');
    onChange('insp-align', 'text-align');
  }

  // ---- edit mode, divider, dock -----------------------------------------------------

  function setStatusMode(text) {
    const mode = el('status-mode');
    if (mode) mode.textContent = text;
  }

  function setEditMode(mode) {
    currentEditMode = mode === 'split' ? 'split' : 'visual';
    const content = el('editor-content');
    const code = el('structured-editor');
    const stack = el('canvas-stack');
    if (content) content.classList.remove('split-mode');
    if (currentEditMode === 'visual') {
      if (code) code.classList.add('hidden');
      if (stack) stack.classList.remove('hidden');
      setStatusMode('Visual');
    } else {
      if (content) content.classList.add('split-mode');
      if (code) code.classList.remove('hidden');
      if (stack) stack.classList.remove('hidden');
      refreshSoon(getActiveCM());
      setStatusMode('Split');
    }
    updatePreview();
    syncViewControls();
    requestAnimationFrame(() => layoutCanvas());
  }

  function initSplitDivider() {
    const divider = el('split-divider');
    const content = el('editor-content');
    if (!divider || !content) return;
    divider.addEventListener('mousedown', (down) => {
      down.preventDefault();
      divider.classList.add('dragging');
      content.classList.add('resizing');
      const move = (e) => {
        const box = content.getBoundingClientRect();
        if (box.width <= 0) return;
        const pct = Math.min(85, Math.max(15, (e.clientX - box.left) / box.width * 100));
        content.style.setProperty('--split-code-width', pct + '%');
        const cm = getActiveCM();
        if (cm) cm.refresh();
      };
      const up = () => {
        divider.classList.remove('dragging');
        content.classList.remove('resizing');
        document.removeEventListener('mousemove', move);
        document.removeEventListener('mouseup', up);
        const cm = getActiveCM();
        if (cm) cm.refresh();
      };
      document.addEventListener('mousemove', move);
      document.addEventListener('mouseup', up);
    });
  }

  function initDockResize() {
    const Panes = window.Panes;
    if (!Panes || typeof Panes.resizable !== 'function') return;
    let handle = null;
    let lastWidth = -1;
    const make = () => {
      const width = document.documentElement.clientWidth;
      if (width === lastWidth) return;
      lastWidth = width;
      if (handle && typeof handle.destroy === 'function') handle.destroy();
      handle = Panes.resizable({
        handle: el('dock-handle'),
        variable: '--pane-dock',
        key: 'deck.dock',
        min: 150,
        initial: 180,
        max: Math.max(150, Math.min(520, width * 0.4)),
      });
    };
    make();
    window.addEventListener('resize', make);
  }

  // ---- unsaved changes ---------------------------------------------------------------

  function showSaveStatus() {
    const status = el('status-saved');
    if (!status) return;
    const target = deckFile || pptxFile;
    const saved = !!target && !everChanged;
    status.textContent = !target ? 'Not saved yet' : saved ? 'Saved' : 'Unsaved';
    status.classList.toggle('saved', saved);
    status.classList.toggle('unsaved', !saved);
  }

  function markDirty() {
    // An edit with no slide in the panes is none: nothing could save it.
    if (loadingSlide > 0 || panesHold === null) return;
    editRevision += 1;
    everChanged = true;
    if (!isDirty) {
      isDirty = true;
      showSaveStatus();
    }
  }

  function markUnsavedFile() {
    editRevision += 1;
    everChanged = true;
    showSaveStatus();
  }

  function markClean() {
    isDirty = false;
    showSaveStatus();
  }

  function fileWritten(revision, name) {
    if (editRevision === revision) {
      everChanged = false;
      markClean();
      return true;
    }
    showSaveStatus();
    toast('Saved ' + name + ', but not what you changed while it was saving. Save again to include it.', 'info');
    return false;
  }

  async function refreshDeckFile() {
    let file = null;
    try {
      file = await invoke('deck_file');
    } catch (_) {
      file = null;
    }
    deckFile = typeof file === 'string' && file !== '' ? file : null;
    let origin = null;
    if (deckFile === null) {
      try {
        origin = await invoke('deck_origin');
      } catch (_) {
        origin = null;
      }
      if (typeof origin !== 'string' || origin === '') origin = null;
    }
    if (origin !== pptxFile) {
      pptxLosses = [];
      pptxLossesAnswered = false;
      pptxReported = false;
    }
    pptxFile = origin;
    if (fileWatch && typeof fileWatch.track === 'function') fileWatch.track(deckFile);
    if (!isDirty) markClean();
  }

  function fileWritesHeld() {
    if (!fileWatch || !deckFile || !fileWatch.pending) return false;
    const pending = fileWatch.pending;
    const change = typeof pending.get === 'function' ? pending.get(deckFile) : pending[deckFile];
    return change === 'changed';
  }

  function writeHeld() {
    markUnsavedFile();
    if (heldSaid) return;
    heldSaid = true;
    toast('Not written to the file: it changed on disk. Your edits are kept here. Choose Reload or Keep this version in the bar.', 'info');
  }

  // Two paths name one file when they read the same once backslashes are
  // turned and the long-path prefix is gone; Windows paths ignore case.
  // Links are not followed: a link to a file is another file.
  function sameFilePath(a, b) {
    const norm = (p) => {
      let s = String(p === null || p === undefined ? '' : p).replace(/\\/g, '/');
      if (s.startsWith('//?/')) s = s.slice(4);
      return s;
    };
    const x = norm(a);
    const y = norm(b);
    if (x === '' || y === '') return false;
    const windows = /^[A-Za-z]:\//.test(x) || x.startsWith('//');
    return windows ? x.toLowerCase() === y.toLowerCase() : x === y;
  }

  function field(id) {
    const box = el(id);
    return box ? box.value : '';
  }

  async function saveCurrentSlide() {
    if (editingFacilitator) return saveFacilitatorSlide();
    if (panesHold !== currentSlideIndex) {
      log('not saving slide', currentSlideIndex, 'the panes hold', panesHold);
      isDirty = false;
      return true;
    }
    try {
      let written = false;
      for (let attempt = 0; attempt < 5 && !written; attempt += 1) {
        const revision = editRevision;
        const title = field('slide-title');
        const notes = field('slide-notes');
        const transition = field('slide-transition');
        await invoke('save_slide', {
          index: currentSlideIndex,
          html: getEditorContent(),
          title: title !== '' ? title : 'Slide ' + (currentSlideIndex + 1),
          notes: notes !== '' ? notes : null,
          transition: transition !== '' ? transition : null,
          effectsCss: currentEffectsCss(),
          transitionEdited,
        });
        written = editRevision === revision;
      }
      if (!written) {
        toast('The slide kept changing while it was being saved, so it is still unsaved. Save again.', 'error');
        return false;
      }
      transitionEdited = false;
      markClean();
      if (fileWritesHeld()) writeHeld();
      else if (deckFile) toast('Slide saved', 'success');
      else if (pptxFile) toast('Slide saved in the deck. Use File > Save to write it into ' + fileNameOf(pptxFile) + '.', 'info');
      else toast('Not saved yet: this deck has no file. Use File > Save As.', 'info');
      updatePreview();
      refreshSlidePanelLazy();
      log('saved slide', currentSlideIndex);
      return true;
    } catch (err) {
      log('saveCurrentSlide error:', err);
      toast('Failed to save: ' + messageOf(err), 'error');
      return false;
    }
  }

  // Commits the open slide when it has edits; false stops the caller.
  async function commitFirst() {
    return isDirty ? saveCurrentSlide() : true;
  }

  async function saveDeck() {
    try {
      if (deckFile && fileWatch && typeof fileWatch.beforeSave === 'function') {
        if (!(await fileWatch.beforeSave(deckFile))) return false;
      }
      if (isDirty && !(await saveCurrentSlide())) return false;
      if (!deckFile) return pptxFile ? await saveIntoPptx() : await saveAsOdsl();
      const file = deckFile;
      const revision = editRevision;
      await invoke('save_presentation');
      if (!fileWritten(revision, fileNameOf(file))) return false;
      toast('Saved ' + fileNameOf(file), 'success');
      return true;
    } catch (err) {
      toast('Could not save the presentation: ' + messageOf(err), 'error');
      return false;
    }
  }

  async function saveIntoPptx() {
    if (!exporter) {
      toast('This build cannot write PowerPoint files. Use File > Save As.', 'error');
      return false;
    }
    const file = pptxFile;
    const revision = editRevision;
    await invoke('save_presentation');
    if (pptxLossesReady) {
      toast('Checking what the PowerPoint file contains before saving over it...', 'info');
      await pptxLossesReady;
    }
    if (pptxLosses.length > 0 && !pptxLossesAnswered && window.OvraFormats &&
        typeof window.OvraFormats.confirmLoss === 'function') {
      const answer = await window.OvraFormats.confirmLoss({
        intent: 'save', losses: pptxLosses, sentences: pptxLosses, fileLabel: 'PowerPoint file', offerCopy: false,
      });
      if (answer === 'cancel') return false;
      pptxLossesAnswered = true;
    }
    const target = await invoke('prepare_origin_save');
    if (target && target.copy) toast('Kept a copy of the original as ' + target.copy, 'success');
    const wrote = await exportToPptx({ path: target && target.path, strict: true, report: !pptxReported });
    if (!wrote) {
      showSaveStatus();
      return false;
    }
    pptxReported = true;
    if (!fileWritten(revision, fileNameOf(file))) return false;
    toast('Saved ' + fileNameOf(file), 'success');
    return true;
  }

  async function saveAsOdsl() {
    try {
      if (isDirty && !(await saveCurrentSlide())) return false;
      const revision = editRevision;
      await invoke('save_presentation');
      const path = await invoke('save_as_odsl');
      if (path === null || path === undefined || path === '') return false;
      if (/\.pptx$/i.test(String(path))) {
        if (pptxFile && sameFilePath(pptxFile, path)) return await saveIntoPptx();
        if (!exporter) {
          toast('This build cannot write PowerPoint files. Use File > Save As.', 'error');
          return false;
        }
        return !!(await exportToPptx({ path }));
      }
      deckFile = String(path);
      pptxFile = null;
      if (fileWatch) {
        if (typeof fileWatch.forget === 'function') fileWatch.forget(deckFile);
        if (typeof fileWatch.track === 'function') fileWatch.track(deckFile);
      }
      if (!fileWritten(revision, fileNameOf(deckFile))) return false;
      const title = presentationInfo && presentationInfo.title ? presentationInfo.title : fileNameOf(deckFile);
      try {
        await invoke('add_recent_file', { path: deckFile, title });
      } catch (_) {
        // The recent list is a convenience; the deck is saved.
      }
      toast('Saved as ' + fileNameOf(deckFile), 'success');
      return true;
    } catch (err) {
      toast('Could not save the presentation: ' + messageOf(err), 'error');
      return false;
    }
  }

  async function saveBeforeUpdate(again) {
    const changed = again ? isDirty : isDirty || everChanged;
    if (isDirty && !(await saveCurrentSlide())) throw new Error('the open slide could not be saved');
    if (!changed) return;
    if (deckFile) {
      if (!(await saveDeck())) throw new Error('the deck could not be saved');
      return;
    }
    const guard = window.OvraCloseGuard;
    if (!guard || typeof guard.ask !== 'function') throw new Error('this deck has no file to be saved into');
    const answer = await guard.ask('presentation', 'installing the update');
    if (answer === 'cancel') {
      const err = new Error('the update was put off, so the deck is kept as it is');
      err.kept = true;
      throw err;
    }
    if (answer === 'save' && !(await saveDeck())) throw new Error('the deck could not be saved');
  }

  // The dialog that waits for an answer, so Escape can answer it.
  let pendingQuestion = null;

  function confirmSaveBeforeAction(callback) {
    if (!isDirty) {
      callback();
      return;
    }
    const modal = el('save-confirm-modal');
    if (!modal) {
      // Without the dialog nothing may drop the edits unasked.
      saveCurrentSlide().then((ok) => { if (ok) callback(); });
      return;
    }
    const buttons = {
      save: el('save-confirm-save'),
      discard: el('save-confirm-discard'),
      cancel: el('save-confirm-cancel'),
    };
    const close = () => {
      for (const [key, button] of Object.entries(buttons)) if (button) button.removeEventListener('click', handlers[key]);
      modal.classList.add('hidden');
      if (pendingQuestion && pendingQuestion.modal === modal) pendingQuestion = null;
    };
    const handlers = {
      async save() {
        close();
        if (!(await saveCurrentSlide())) return;
        try {
          await invoke('save_presentation');
        } catch (err) {
          toast('Could not save the presentation: ' + messageOf(err), 'error');
          return;
        }
        callback();
      },
      discard() {
        close();
        markClean();
        callback();
      },
      cancel() {
        close();
      },
    };
    for (const [key, button] of Object.entries(buttons)) if (button) button.addEventListener('click', handlers[key]);
    pendingQuestion = { modal, cancel: handlers.cancel };
    modal.classList.remove('hidden');
  }

  function installCloseGuard(again) {
    if (closeGuardOn && !again) return;
    const guard = window.OvraCloseGuard;
    const shell = window.__OVRA_SHELL__;
    if (!guard || typeof guard.install !== 'function' || !shell || !shell.window) return;
    guard.install({
      what: 'presentation',
      isDirty: () => isDirty || everChanged,
      save: () => saveDeck(),
    });
    closeGuardOn = true;
  }

  function installFileWatch(again) {
    if (fileWatch && !again) return;
    const watch = window.OvraFileWatch;
    const shell = window.__OVRA_SHELL__;
    if (!watch || typeof watch.install !== 'function' || !shell || !shell.event) return;
    if (fileWatch && fileWatch.element) fileWatch.element.remove();
    fileWatch = watch.install({
      invoke,
      after: document.querySelector('.ribbon'),
      changed: () => { heldSaid = false; },
      doc: (id) => (id !== deckFile || !deckFile ? null : {
        name: fileNameOf(deckFile),
        dirty: () => isDirty || everChanged,
        reload: () => (typeof window.loadPresentationForEditing === 'function'
          ? window.loadPresentationForEditing(id) : false),
        markDirty: markUnsavedFile,
      }),
    });
    if (!fileWatch) return;
    fileWatch.track(deckFile);
    if (typeof shell.event.listen === 'function') shell.event.listen('deck-write-held', () => writeHeld());
  }

  function initExporter() {
    const make = window.Exporter && window.Exporter.createExporter;
    if (typeof make !== 'function') return;
    exporter = make({
      invoke, el, log, toast, markClean, showSaveStatus, saveCurrentSlide,
      isDirty: () => isDirty,
      getPresentation: () => presentationInfo,
      pdfSizes: PDF_SIZES,
    });
  }

  // ---- PowerPoint import ---------------------------------------------------------

  // The import's page half lives in its own module; it fills the loss list
  // and the file this deck came from, which are this module's state.
  let pptxImporter = null;

  function importPptx(path, options) {
    const make = window.PptxImport && window.PptxImport.create;
    if (typeof make !== 'function') return Promise.reject(new Error('the PowerPoint import is not part of this build'));
    if (!pptxImporter) {
      pptxImporter = make({
        invoke, toast, log, openEditor, showSaveStatus, doc: document,
        state: {
          get file() { return pptxFile; },
          set file(value) { pptxFile = value; },
          set losses(value) { pptxLosses = value; },
          set answered(value) { pptxLossesAnswered = value; },
          set reported(value) { pptxReported = value; },
          get ready() { return pptxLossesReady; },
          set ready(value) { pptxLossesReady = value; },
        },
      });
    }
    return pptxImporter.importPptx(path, options);
  }

  function exportToPptx(options) {
    return exporter && typeof exporter.exportToPptx === 'function' ? exporter.exportToPptx(options) : Promise.resolve(false);
  }

  function initTextareaShortcuts() {
    const area = el('code-editor');
    if (!area) return;
    area.addEventListener('keydown', (e) => {
      if ((e.ctrlKey || e.metaKey) && (e.key === 's' || e.key === 'S')) {
        e.preventDefault();
        saveDeck();
      }
    });
  }

  async function presentMode(from) {
    if (!(await commitFirst())) return;
    const start = typeof from === 'number' ? from : currentSlideIndex;
    if (typeof window.enterViewerFromEditor === 'function') await window.enterViewerFromEditor(start);
  }

  async function presenterMode() {
    if (!(await commitFirst())) return;
    if (typeof window.enterPresenterMode === 'function') await window.enterPresenterMode(currentSlideIndex);
  }

  // ---- opening a slide -----------------------------------------------------------------

  function transitionOption(select, value) {
    return Array.from(select.options).some((option) => option.value === value);
  }

  // The select shows canonical names only; a stored name it lacks gets a
  // hidden option, so the next save does not write "none" over it.
  function ensureTransitionOption(value) {
    const select = el('slide-transition');
    if (!select || typeof value !== 'string' || value === '' || transitionOption(select, value)) return;
    const T = window.Transitions;
    let label;
    if (value.startsWith('pptx:')) {
      label = 'PowerPoint ' + value.slice(5).split('|')[0] + ' (imported)';
    } else {
      const canonical = T && typeof T.resolve === 'function' ? T.resolve(value) : null;
      const entry = canonical && T.TRANSITIONS ? T.TRANSITIONS[canonical] : null;
      label = entry && entry.label ? entry.label : value + ' (not in this build)';
    }
    const option = document.createElement('option');
    option.value = value;
    option.textContent = label;
    option.hidden = true;
    select.appendChild(option);
  }

  // ---- the effects block ---------------------------------------------------------------

  // Made again from the slide's transition and its data-od-anim records on
  // every save and display, never read back out of the slide's text.
  const EFFECTS_START = '/* === OVRADECK EFFECTS === */';
  const EFFECTS_END = '/* === END EFFECTS === */';

  function effectsCssFor(transitionName, bodyHtml, source) {
    const T = window.Transitions;
    const A = window.Animations;
    const parts = [];
    if (T && transitionName) {
      const css = T.cssFor(transitionName, T.importDuration(source === undefined ? null : source));
      if (css !== '') parts.push(css);
    }
    if (A) {
      const css = A.cssForHtml(typeof bodyHtml === 'string' ? bodyHtml : '');
      if (css !== '') parts.push(css);
    }
    return parts.join('\n');
  }

  // The imported record counts only while the slide keeps the transition
  // it came with, untouched.
  function currentEffectsCss() {
    const value = field('slide-transition');
    const name = value !== '' ? value : null;
    const source = !transitionEdited && name === importedTransitionValue ? importedTransitionSource : null;
    return effectsCssFor(name, getCMValue('body'), source);
  }

  // Where the host puts the block in the saved file: the top of the first
  // style element, so the slide's own rules come after it and win.
  function withEffects(html) {
    const text = String(html);
    const css = currentEffectsCss();
    if (css === '') return text;
    const block = '\n' + EFFECTS_START + '\n' + css + '\n' + EFFECTS_END + '\n';
    const style = /<style\b[^>]*>/i.exec(text);
    if (style) {
      const at = style.index + style[0].length;
      return text.slice(0, at) + '\n' + block + text.slice(at);
    }
    const element = '<style>\n' + block + '</style>\n';
    const head = /<\/head\s*>/i.exec(text);
    return head ? text.slice(0, head.index) + element + text.slice(head.index) : element + text;
  }

  // Every name a picker may write, each under the library's label.
  function refillTransitionSelect() {
    const select = el('slide-transition');
    const T = window.Transitions;
    if (!select || !T) return;
    const previous = select.value;
    const none = document.createElement('option');
    none.value = '';
    none.textContent = 'None';
    const options = [none];
    for (const name of T.galleryNames()) {
      if (name === 'none') continue;
      const option = document.createElement('option');
      option.value = name;
      option.textContent = T.TRANSITIONS[name].label;
      options.push(option);
    }
    select.replaceChildren(...options);
    ensureTransitionOption(previous);
    select.value = previous;
  }

  // Every slide gets the open slide's transition and keeps its own
  // animations; the open slide is committed first.
  async function applyTransitionToAll() {
    const chosen = field('slide-transition');
    if (chosen.startsWith('pptx:')) {
      toast('Choose a supported transition before applying it to all slides.', 'info');
      return;
    }
    if (!(await commitFirst())) return;
    const name = chosen !== '' ? chosen : null;
    try {
      for (let index = 0; index < totalSlides; index += 1) {
        const raw = await invoke('get_slide_raw', { index });
        const html = raw && typeof raw.html === 'string' ? raw.html : '';
        await invoke('save_slide', {
          index,
          html,
          title: raw && typeof raw.title === 'string' && raw.title !== '' ? raw.title : 'Slide ' + (index + 1),
          notes: raw && typeof raw.notes === 'string' ? raw.notes : null,
          transition: name,
          effectsCss: effectsCssFor(name, SlideDoc.parseSlideDocument(html).body),
          transitionEdited: true,
        });
      }
    } catch (err) {
      toast('Failed to apply transition: ' + messageOf(err), 'error');
      return;
    }
    transitionEdited = false;
    importedTransitionValue = name;
    importedTransitionSource = null;
    toast('Transition applied to all slides', 'success');
    refreshSlidePanelLazy();
  }

  // The ribbon's feature panels, made once with the editor's operations.
  let panelSet = null;

  function ribbonPanels() {
    if (panelSet) return panelSet;
    const wire = (id) => wired.add(id);
    const ctx = {
      el, invoke, toast, log, messageOf, markDirty, mutateSelection, setShapeAttr, insertIntoSlide, confirmDialog,
      onClick, wire, saveCurrentSlide, refreshSlidePanelLazy, ensureTransitionOption, applyTransitionToAll,
      presenterMode, updatePreview, canvasSelection, startTagOf,
      onChange(id, action) {
        const box = el(id);
        if (!box) return;
        box.addEventListener('change', () => action());
        wired.add(id);
      },
      fieldValue: field,
      bodyText: () => getCMValue('body'),
      currentSlideIndex: () => currentSlideIndex,
      totalSlides: () => totalSlides,
      isDirty: () => isDirty,
      editingFacilitator: () => editingFacilitator,
      transitionState: () => ({ importedValue: importedTransitionValue, importedSource: importedTransitionSource }),
      transitionEdited() {
        importedTransitionSource = null;
        transitionEdited = true;
      },
      forgetCanvasCopy() {
        shownOnCanvas = null;
        frameShows = null;
        if (canvas) canvas.keepSelection();
      },
    };
    const none = { create: () => new Proxy({}, { get: () => () => {} }) };
    panelSet = {
      effects: (window.EffectsPanels || none).create(ctx),
      show: (window.ShowPanels || none).create(ctx),
      review: (window.ReviewPanels || none).create(ctx),
    };
    return panelSet;
  }

  function setStatusSlide() {
    const status = el('status-slide');
    if (status) status.textContent = 'Slide ' + (currentSlideIndex + 1) + ' / ' + totalSlides;
  }

  async function loadSlide(index) {
    if (slideSelection.size > 0 && !slideSelection.has(index)) slideSelection = new Set();
    if (!(await commitFirst())) return;
    let raw;
    try {
      raw = await invoke('get_slide_raw', { index });
    } catch (err) {
      log('loadSlide failed:', err);
      toast('Failed to load slide: ' + messageOf(err), 'error');
      return;
    }
    currentSlideIndex = index;
    editingFacilitator = false;
    setEditorContent(raw && typeof raw.html === 'string' ? raw.html : '');
    // Nothing selected on one slide is anything on the next.
    frameShows = null;
    if (canvas) {
      canvas.keepPaths([]);
      canvas.clear();
    }
    panesHold = index;
    const title = el('slide-title');
    if (title) title.value = raw && typeof raw.title === 'string' ? raw.title : '';
    const notes = el('slide-notes');
    if (notes) notes.value = raw && typeof raw.notes === 'string' ? raw.notes : '';
    const transition = raw && typeof raw.transition === 'string' ? raw.transition : '';
    ensureTransitionOption(transition);
    const select = el('slide-transition');
    if (select) select.value = transition;
    importedTransitionSource = raw && raw.transition_source !== undefined ? raw.transition_source : null;
    importedTransitionValue = transition !== '' ? transition : null;
    transitionEdited = false;
    refreshFacilitatorUI(!!(raw && raw.has_facilitator));
    ribbonPanels().effects.refreshTransitionUI();
    ribbonPanels().show.refreshShowTabForSlide();
    markClean();
    await updatePreview();
    highlightActiveSlide();
    setStatusSlide();
  }

  // ---- the slide list ----------------------------------------------------------------

  function whole(value) {
    return Number.isInteger(value);
  }

  async function slideInfos(count) {
    const infos = [];
    for (let i = 0; i < count; i += 1) {
      try {
        const info = await invoke('get_slide_info', { index: i });
        infos.push(info && typeof info === 'object' ? info : {});
      } catch (err) {
        log('get_slide_info failed for slide', i + 1, err);
        infos.push({});
      }
    }
    const rules = window.DeckSections;
    sectionNames = infos.map((info) => (rules ? rules.nameOf(info) : (info.section || null)));
    return infos;
  }

  function runsOf(names) {
    return window.DeckSections ? window.DeckSections.ranges(names) : [];
  }

  function countText(n) {
    return n === 1 ? '1 slide' : n + ' slides';
  }

  function sectionHeader(run, where) {
    const head = document.createElement('div');
    const count = run.end - run.start;
    head.dataset.name = run.name;
    head.dataset.start = String(run.start);
    const name = document.createElement('span');
    name.className = 'section-name';
    name.textContent = run.name;
    const tally = document.createElement('span');
    tally.className = 'section-count';
    tally.textContent = countText(count);
    if (where === 'sorter') {
      head.className = 'sorter-section';
      head.append(name, tally);
    } else {
      head.className = 'slide-section';
      head.tabIndex = 0;
      head.setAttribute('role', 'button');
      head.title = 'Click to fold or unfold this section, right-click for its menu';
      const chevron = document.createElement('span');
      chevron.className = 'section-chevron';
      chevron.setAttribute('aria-hidden', 'true');
      head.append(chevron, name, tally);
      const toggle = () => {
        if (collapsedSections.has(run.name)) collapsedSections.delete(run.name);
        else collapsedSections.add(run.name);
        applySectionCollapse();
      };
      head.addEventListener('click', toggle);
      head.addEventListener('keydown', (e) => {
        if (e.key === 'Enter' || e.key === ' ') {
          e.preventDefault();
          toggle();
        }
      });
    }
    head.addEventListener('contextmenu', (e) => {
      e.preventDefault();
      e.stopPropagation();
      openSectionMenu(run.start, e.clientX, e.clientY);
    });
    return head;
  }

  function applySectionCollapse() {
    const list = el('slide-list');
    if (!list) return;
    let folded = false;
    for (const child of Array.from(list.children)) {
      if (child.classList.contains('slide-list-add')) continue;
      if (child.classList.contains('slide-section')) {
        folded = collapsedSections.has(child.dataset.name);
        child.classList.toggle('collapsed', folded);
        const expanded = folded ? 'false' : 'true';
        if (child.getAttribute('aria-expanded') !== expanded) child.setAttribute('aria-expanded', expanded);
      } else if (child.classList.contains('slide-item')) {
        child.classList.toggle('section-collapsed', folded);
        // The open slide stays in view inside a folded section.
        const hide = folded && Number(child.dataset.index) !== currentSlideIndex;
        if (child.hidden !== hide) child.hidden = hide;
      }
    }
  }

  function newSlideIcon() {
    const icons = window.Icons && window.Icons.ICONS;
    return icons && typeof icons.newSlide === 'string' ? icons.newSlide : '';
  }

  function paintSelection() {
    const list = el('slide-list');
    if (!list) return;
    for (const item of list.querySelectorAll('.slide-item')) {
      item.classList.toggle('selected', slideSelection.has(Number(item.dataset.index)));
    }
  }

  function toggleSlideSelection(index) {
    if (slideSelection.size === 0) slideSelection.add(currentSlideIndex);
    if (slideSelection.has(index)) slideSelection.delete(index);
    else slideSelection.add(index);
    // One slide picked is no pick: it is the slide on screen.
    if (slideSelection.size <= 1) slideSelection = new Set();
    paintSelection();
  }

  function selectSlideRange(index) {
    slideSelection = new Set();
    if (index !== currentSlideIndex) {
      const [from, to] = index < currentSlideIndex ? [index, currentSlideIndex] : [currentSlideIndex, index];
      for (let i = from; i <= to; i += 1) slideSelection.add(i);
    }
    paintSelection();
  }

  function layoutTargets() {
    const picked = Array.from(slideSelection).filter((i) => i < totalSlides).sort((a, b) => a - b);
    return picked.length > 0 ? picked : [currentSlideIndex];
  }

  // Thumbnails have frames only while their boxes are near the list's view,
  // and give them up when scrolled away, keeping the document to show.
  // Every frame holds a page of its own, and the browser lays the frames
  // out again whenever any one loads, so frames of slides nobody sees
  // would make each switch in a long deck slower than in a short one.
  let thumbWatch = null;

  function thumbFrame(box) {
    const frame = document.createElement('iframe');
    frame.setAttribute('sandbox', 'allow-scripts');
    frame.setAttribute('tabindex', '-1');
    frame.setAttribute('aria-hidden', 'true');
    if (typeof box.__thumb === 'string') frame.srcdoc = box.__thumb;
    box.prepend(frame);
    return frame;
  }

  function dropThumbFrame(box) {
    const frame = box.querySelector('iframe');
    if (!frame) return;
    if (frame.hasAttribute('srcdoc')) box.__thumb = frame.srcdoc;
    frame.remove();
  }

  function drawWhenSeen(box, html) {
    box.__thumb = html;
    if (typeof IntersectionObserver !== 'function') {
      thumbFrame(box);
      return;
    }
    if (!thumbWatch) {
      thumbWatch = new IntersectionObserver((seen) => {
        for (const entry of seen) {
          const shown = entry.target;
          if (!shown.isConnected) thumbWatch.unobserve(shown);
          else if (!entry.isIntersecting) dropThumbFrame(shown);
          else if (!shown.querySelector('iframe')) thumbFrame(shown);
        }
      }, { root: el('slide-list'), rootMargin: '200px 0px' });
    }
    thumbWatch.observe(box);
  }

  // Shows `html` in a slide's thumbnail: in its frame, or, before the frame
  // is made, in the frame it will get.
  function showInThumbnail(index, html) {
    const list = el('slide-list');
    const item = list ? list.querySelector('.slide-item[data-index="' + index + '"]') : null;
    const box = item ? item.querySelector('.slide-item-thumbnail') : null;
    if (!box) return;
    box.__thumb = html;
    const frame = box.querySelector('iframe');
    if (frame && frame.srcdoc !== html) frame.srcdoc = html;
  }

  function slideItem(index, info, thumbHtml) {
    const item = document.createElement('div');
    item.className = 'slide-item';
    if (index === currentSlideIndex) item.classList.add('active');
    if (slideSelection.has(index)) item.classList.add('selected');
    item.dataset.index = String(index);
    item.draggable = true;
    item.tabIndex = index === currentSlideIndex ? 0 : -1;
    const title = info && typeof info.title === 'string' && info.title !== '' ? info.title : 'Slide ' + (index + 1);
    const number = document.createElement('span');
    number.className = 'slide-item-number';
    number.textContent = String(index + 1);
    const name = document.createElement('span');
    name.className = 'slide-item-title';
    name.textContent = title;
    if (thumbnailsEnabled) {
      item.classList.add('has-thumbnail');
      const box = document.createElement('div');
      box.className = 'slide-item-thumbnail';
      const cover = document.createElement('div');
      cover.className = 'slide-item-cover';
      box.append(cover);
      drawWhenSeen(box, typeof thumbHtml === 'string' ? thumbHtml : undefined);
      const row = document.createElement('div');
      row.className = 'slide-item-info';
      row.append(number, name);
      item.append(box, row);
    } else {
      item.append(number, name);
    }
    item.addEventListener('click', (e) => {
      if (e.ctrlKey || e.metaKey) toggleSlideSelection(index);
      else if (e.shiftKey) selectSlideRange(index);
      else {
        slideSelection = new Set();
        paintSelection();
        loadSlide(index);
      }
    });
    item.addEventListener('contextmenu', (e) => {
      e.preventDefault();
      e.stopPropagation();
      openSlideMenu(index, e.clientX, e.clientY);
    });
    slideDragging(item, index);
    item.addEventListener('dragstart', () => { item.style.opacity = '0.5'; });
    item.addEventListener('dragend', () => { item.style.opacity = ''; });
    return item;
  }

  // A slide's item, in the list or the sorter, carries its index when
  // dragged, and moves a slide dropped on it to its place.
  function slideDragging(item, index) {
    item.addEventListener('dragstart', (e) => {
      e.dataTransfer.setData('text/plain', String(index));
      e.dataTransfer.effectAllowed = 'move';
    });
    item.addEventListener('dragover', (e) => {
      e.preventDefault();
      e.dataTransfer.dropEffect = 'move';
      item.classList.add('drag-over');
    });
    item.addEventListener('dragleave', () => item.classList.remove('drag-over'));
    item.addEventListener('drop', (e) => {
      e.preventDefault();
      item.classList.remove('drag-over');
      const text = String(e.dataTransfer.getData('text/plain') || '').trim();
      const from = /^\d+$/.test(text) ? Number(text) : NaN;
      if (whole(from) && from !== index) reorderSlide(from, index);
    });
  }

  async function refreshSlidePanel() {
    const list = el('slide-list');
    if (!list) return;
    const run = ++slidePanelRun;
    try {
      const total = await invoke('get_total_slides');
      totalSlides = whole(total) ? total : 0;
    } catch (err) {
      log('get_total_slides failed:', err);
      return;
    }
    const count = totalSlides;
    const infos = await slideInfos(count);
    if (run !== slidePanelRun) return;
    const thumbs = [];
    if (thumbnailsEnabled) {
      for (let i = 0; i < count; i += 1) {
        try {
          thumbs.push(await invoke('get_slide', { index: i }));
        } catch (err) {
          log('get_slide failed for slide', i + 1, err);
          thumbs.push(null);
        }
        if (run !== slidePanelRun) return;
      }
    }
    const fragment = document.createDocumentFragment();
    const openers = new Map(runsOf(sectionNames).filter((r) => !r.lead).map((r) => [r.start, r]));
    for (let i = 0; i < count; i += 1) {
      try {
        if (openers.has(i)) fragment.appendChild(sectionHeader(openers.get(i), 'panel'));
        fragment.appendChild(slideItem(i, infos[i], thumbs[i]));
      } catch (err) {
        log('slide list item failed for slide', i + 1, err);
      }
    }
    const add = document.createElement('button');
    add.type = 'button';
    add.className = 'slide-list-add';
    add.id = 'btn-list-new-slide';
    add.title = 'New slide at the end of the deck';
    add.innerHTML = newSlideIcon();
    add.appendChild(document.createTextNode('New slide'));
    fragment.appendChild(add);
    const hadFocus = list.contains(document.activeElement);
    list.replaceChildren(fragment);
    if (hadFocus) {
      const open = list.querySelector('.slide-item.active');
      if (open) open.focus({ preventScroll: true });
    }
    applySectionCollapse();
    setStatusSlide();
    if (view.workspace === 'sorter' && viewTab) viewTab.renderSorter();
  }

  function refreshSlidePanelLazy() {
    clearTimeout(lazyPanelTimer);
    lazyPanelTimer = setTimeout(() => {
      lazyPanelTimer = null;
      refreshSlidePanel();
    }, 200);
  }

  function highlightActiveSlide() {
    const list = el('slide-list');
    if (!list) return;
    // Only the items whose state changes are touched: a long deck's list
    // is not restyled on every switch.
    for (const item of list.querySelectorAll('.slide-item.active, .slide-item[data-index="' + currentSlideIndex + '"]')) {
      const open = Number(item.dataset.index) === currentSlideIndex;
      item.classList.toggle('active', open);
      if (item.tabIndex !== (open ? 0 : -1)) item.tabIndex = open ? 0 : -1;
      if (open) item.scrollIntoView({ block: 'nearest' });
    }
    applySectionCollapse();
  }

  // ---- the question and name dialogs -----------------------------------------------

  // The page's own dialogs: the system's look foreign, and a menu that
  // opened one left the page waiting on it.
  function confirmDialog(message, options) {
    const opts = options || {};
    const modal = el('confirm-modal');
    if (!modal) return Promise.resolve(window.confirm(String(message)));
    return new Promise((resolve) => {
      const ok = el('confirm-ok');
      const cancel = el('confirm-cancel');
      const closer = el('confirm-close');
      el('confirm-title').textContent = opts.title || 'Are you sure?';
      el('confirm-message').textContent = String(message);
      if (ok) ok.textContent = opts.ok || 'OK';
      const finish = (answer) => {
        if (ok) ok.removeEventListener('click', yes);
        if (cancel) cancel.removeEventListener('click', no);
        if (closer) closer.removeEventListener('click', no);
        modal.removeEventListener('keydown', keys, true);
        modal.classList.add('hidden');
        if (pendingQuestion && pendingQuestion.modal === modal) pendingQuestion = null;
        resolve(answer);
      };
      const yes = () => finish(true);
      const no = () => finish(false);
      const keys = (e) => {
        if (e.key === 'Escape') {
          e.preventDefault();
          e.stopPropagation();
          finish(false);
        }
      };
      if (ok) ok.addEventListener('click', yes);
      if (cancel) cancel.addEventListener('click', no);
      if (closer) closer.addEventListener('click', no);
      modal.addEventListener('keydown', keys, true);
      pendingQuestion = { modal, cancel: no };
      modal.classList.remove('hidden');
      if (cancel) cancel.focus();
    });
  }

  function promptDialog(label, options) {
    const opts = options || {};
    const modal = el('prompt-modal');
    if (!modal) {
      const answer = window.prompt(String(label), opts.value || '');
      return Promise.resolve(answer === null ? null : answer);
    }
    return new Promise((resolve) => {
      const input = el('prompt-input');
      const ok = el('prompt-ok');
      const cancel = el('prompt-cancel');
      const closer = el('prompt-close');
      el('prompt-title').textContent = opts.title || 'Name';
      el('prompt-label').textContent = String(label);
      if (ok) ok.textContent = opts.ok || 'OK';
      input.value = typeof opts.value === 'string' ? opts.value : '';
      const finish = (answer) => {
        if (ok) ok.removeEventListener('click', yes);
        if (cancel) cancel.removeEventListener('click', no);
        if (closer) closer.removeEventListener('click', no);
        input.removeEventListener('keydown', keys);
        modal.classList.add('hidden');
        if (pendingQuestion && pendingQuestion.modal === modal) pendingQuestion = null;
        resolve(answer);
      };
      const yes = () => finish(input.value);
      const no = () => finish(null);
      const keys = (e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          yes();
        } else if (e.key === 'Escape') {
          e.preventDefault();
          e.stopPropagation();
          no();
        }
      };
      if (ok) ok.addEventListener('click', yes);
      if (cancel) cancel.addEventListener('click', no);
      if (closer) closer.addEventListener('click', no);
      input.addEventListener('keydown', keys);
      pendingQuestion = { modal, cancel: no };
      modal.classList.remove('hidden');
      input.focus();
      input.select();
    });
  }

  function openSectionDialog(title, ok, name, index) {
    const modal = el('section-modal');
    const input = el('section-name');
    if (!modal || !input) return;
    sectionDialog = { title, ok, name, index };
    const heading = el('section-modal-title');
    if (heading) heading.textContent = title;
    const button = el('section-ok');
    if (button) button.textContent = ok;
    input.maxLength = 200;
    input.value = name;
    modal.classList.remove('hidden');
    input.focus();
    input.select();
  }

  function closeSectionDialog() {
    const modal = el('section-modal');
    if (modal) modal.classList.add('hidden');
    sectionDialog = null;
  }

  function confirmSectionDialog() {
    const input = el('section-name');
    if (!sectionDialog || !input) return;
    const name = input.value.trim();
    if (name === '') {
      input.focus();
      return;
    }
    const index = sectionDialog.index;
    closeSectionDialog();
    setSectionName(index, name);
  }

  // ---- sections ------------------------------------------------------------------------

  async function setSectionName(index, name) {
    if (!(await commitFirst())) return;
    try {
      await invoke('set_slide_section', { index, name });
    } catch (err) {
      log('set_slide_section failed:', err);
      toast('Could not change the section: ' + messageOf(err), 'error');
      return;
    }
    await refreshSlidePanel();
  }

  async function moveSection(k, stepBy) {
    const order = window.DeckSections ? window.DeckSections.moveOrder(sectionNames, k, stepBy) : null;
    if (!order) return;
    if (!(await commitFirst())) return;
    try {
      await invoke('reorder_slides', { newOrder: order });
    } catch (err) {
      log('moving a section failed:', err);
      toast('Failed to move the section: ' + messageOf(err), 'error');
      return;
    }
    const place = order.indexOf(currentSlideIndex);
    panesHold = panesHold === currentSlideIndex ? place : null;
    currentSlideIndex = place;
    await refreshSlidePanel();
  }

  function sectionMenuItems(index) {
    const runs = runsOf(sectionNames);
    const k = runs.findIndex((r) => r.start <= index && index < r.end);
    const run = k >= 0 ? runs[k] : null;
    const inSection = !!run && !run.lead;
    const rules = window.DeckSections;
    const notIn = 'This slide is not in a section.';
    const opens = typeof sectionNames[index] === 'string' && sectionNames[index] !== '';
    const none = !(rules && rules.any(sectionNames)) ? 'The deck has no sections.' : false;
    const up = !inSection ? notIn : rules.moveOrder(sectionNames, k, -1) === null ? 'It is already the first section.' : false;
    const down = !inSection ? notIn : rules.moveOrder(sectionNames, k, 1) === null ? 'It is already the last section.' : false;
    return [
      { label: 'Add section here', icon: 'section', disabled: opens ? 'This slide already opens a section.' : false,
        action: () => openSectionDialog('Add section', 'Add', '', index) },
      { label: 'Rename section', icon: 'rename', disabled: inSection ? false : notIn,
        action: () => openSectionDialog('Rename section', 'Rename', run.name, run.start) },
      { label: 'Remove section', icon: 'clear', disabled: inSection ? false : notIn,
        action: () => setSectionName(run.start, null) },
      { separator: true },
      { label: 'Move section up', icon: 'up', disabled: up, action: () => moveSection(k, -1) },
      { label: 'Move section down', icon: 'down', disabled: down, action: () => moveSection(k, 1) },
      { separator: true },
      { label: 'Fold all sections', icon: 'zoomOut', disabled: none, action: () => {
        collapsedSections.clear();
        for (const r of runs) if (!r.lead) collapsedSections.add(r.name);
        applySectionCollapse();
      } },
      { label: 'Unfold all sections', icon: 'zoomIn', disabled: none, action: () => {
        collapsedSections.clear();
        applySectionCollapse();
      } },
    ];
  }

  function openMenu(items, x, y, label) {
    const menu = window.ContextMenu;
    if (menu && typeof menu.open === 'function') menu.open(items, { x, y, label });
  }

  function openSectionMenu(index, x, y) {
    openMenu(sectionMenuItems(index), x, y, 'Section');
  }

  function buildMenu(facts, actions) {
    const D = window.DeckMenu;
    const C = window.DeckCommands;
    if (!D || typeof D.build !== 'function' || !C) return null;
    return D.build(C.COMMANDS, facts, actions);
  }

  function openSlideMenu(index, x, y) {
    const items = buildMenu({
      context: 'slide',
      first: index === 0,
      last: index >= totalSlides - 1,
      hasSection: typeof sectionNames[index] === 'string' && sectionNames[index] !== '',
    }, {
      newSlide: () => addSlideAfter(index),
      duplicate: () => duplicateSlide(index),
      moveUp: () => moveSlide(index, -1),
      moveDown: () => moveSlide(index, 1),
      addSection: () => openSectionDialog('Add section', 'Add', '', index),
      remove: () => deleteSlide(index),
    });
    if (items) openMenu(items, x, y, 'Slide ' + (index + 1));
  }

  function commandControl(id) {
    const C = window.DeckCommands;
    const command = C ? C.COMMANDS.find((c) => c.id === id) : null;
    return command ? el(command.control) : null;
  }

  // The slide's own menu: its items press the ribbon's buttons, so each
  // does what the ribbon does with the selection the right click made.
  function openCanvasMenu(p) {
    if (!canvas || !p) return;
    const sel = canvasSelection();
    const kind = contextOf(sel);
    const context = p.editable ? 'text' : kind === 'table' || kind === 'image' ? kind : 'shape';
    const items = buildMenu({ context, hasSelection: !!sel, selected: !!p.selected }, {
      editText: () => {
        if (sel && Array.isArray(sel.path)) canvas.editPath(sel.path);
      },
      selectParent: () => canvas.selectParent(),
      cut: () => (p.editable ? canvas.editCommand('cut') : copyElement({ cut: true })),
      copy: () => (p.editable ? canvas.editCommand('copy') : copyElement()),
      paste: () => (p.editable ? canvas.editCommand('paste') : pasteElement()),
      selectAll: () => canvas.editCommand('selectAll'),
      run: (id) => {
        const control = commandControl(id);
        if (control && !control.disabled) control.click();
      },
      blocked: (id) => {
        const control = commandControl(id);
        return !control || control.disabled ? 'Not for this selection.' : false;
      },
    });
    if (items) openMenu(items, p.x, p.y, 'Slide');
  }

  function showSlideListMenu(x, y) {
    const items = buildMenu({ context: 'slides' }, { newSlide: () => addSlideAfter(totalSlides - 1) });
    if (items) openMenu(items, x, y, 'Slides');
  }

  function initSections() {
    const button = el('btn-section');
    if (button) {
      wired.add('btn-section');
      button.addEventListener('click', () => {
        const box = button.getBoundingClientRect();
        openSectionMenu(currentSlideIndex, box.left, box.bottom + 2);
      });
    }
    const ok = el('section-ok');
    if (ok) ok.addEventListener('click', confirmSectionDialog);
    for (const id of ['section-cancel', 'section-close']) {
      const b = el(id);
      if (b) b.addEventListener('click', closeSectionDialog);
    }
    const input = el('section-name');
    if (input) {
      input.addEventListener('keydown', (e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          confirmSectionDialog();
        } else if (e.key === 'Escape') {
          e.preventDefault();
          e.stopPropagation();
          closeSectionDialog();
        }
      });
    }
  }

  // ---- slide commands ------------------------------------------------------------------

  function parseBody(markup) {
    const doc = new DOMParser().parseFromString('<!DOCTYPE html><html><head></head><body>' + markup + '</body></html>', 'text/html');
    return doc;
  }

  async function templateForNewSlide(index) {
    const templates = allTemplates();
    const content = templates.find((t) => t.name === 'Title and body') ||
      templates.find((t) => t.name === 'Blank') || templates[0] || null;
    try {
      const raw = await invoke('get_slide_raw', { index });
      const body = SlideDoc.parseSlideDocument(raw && raw.html).body;
      const layout = window.SlideLayout ? window.SlideLayout.layoutOf(body, (text) => parseBody(text)) : null;
      const found = layout ? templates.find((t) => t.name === layout) : null;
      if (!found) return content;
      // A title slide is followed by a content slide.
      if (found.category === 'Title' && found.name !== 'Blank') return content;
      return found;
    } catch (_) {
      return content;
    }
  }

  function escapeAttribute(text) {
    return String(text).replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  }

  // The layout's name on the slide's wrapper, written into the opening tag
  // as text so every other byte stays as the template has it.
  function markLayout(html, name) {
    const parts = SlideDoc.parseSlideDocument(html);
    const range = SlideDoc.findElementRange(parts.body, [0]);
    if (!range) return html;
    const source = String(html);
    const env = parts.envelope;
    let bodyStart = 0;
    if (env && env.kind === 'document') {
      const text = source.slice(env.body.start, env.body.end);
      bodyStart = env.body.start + text.indexOf(parts.body);
    } else {
      bodyStart = source.indexOf(parts.body);
    }
    const at = bodyStart + range.start;
    const tagEnd = (() => {
      let quote = null;
      for (let i = at + 1; i < source.length; i += 1) {
        const ch = source[i];
        if (quote) { if (ch === quote) quote = null; } else if (ch === '"' || ch === '\'') quote = ch;
        else if (ch === '>') return i;
      }
      return -1;
    })();
    if (tagEnd < 0) return html;
    const tag = source.slice(at, tagEnd + 1);
    const attr = 'data-od-layout="' + escapeAttribute(name) + '"';
    const existing = /\sdata-od-layout\s*=\s*("[^"]*"|'[^']*'|[^\s>]*)/i;
    let marked;
    if (existing.test(tag)) marked = tag.replace(existing, ' ' + attr);
    else {
      const close = tag.endsWith('/>') ? tag.length - 2 : tag.length - 1;
      marked = tag.slice(0, close).replace(/\s*$/, '') + ' ' + attr + tag.slice(close);
    }
    return source.slice(0, at) + marked + source.slice(tagEnd + 1);
  }

  function clampIndex(index) {
    const i = whole(index) ? index : currentSlideIndex;
    return Math.min(Math.max(i, 0), Math.max(totalSlides - 1, 0));
  }

  async function addSlideAfter(index) {
    if (!(await commitFirst())) return null;
    const after = clampIndex(index);
    try {
      const template = await templateForNewSlide(after);
      if (!template) throw new Error('no slide template is available');
      return await addNewSlide(template.html, template.name, after);
    } catch (err) {
      toast('Failed to add slide: ' + messageOf(err), 'error');
      return null;
    }
  }

  async function addNewSlide(templateHtml, layoutName, afterIndex) {
    if (!(await commitFirst())) return null;
    try {
      const theme = presentationInfo && presentationInfo.theme ? presentationInfo.theme : {};
      let html = typeof resolveTemplate === 'function' ? resolveTemplate(templateHtml, theme) : templateHtml;
      if (layoutName) html = markLayout(html, layoutName);
      const added = await invoke('add_slide', {
        afterIndex: whole(afterIndex) ? afterIndex : currentSlideIndex,
        html,
        title: 'New Slide',
      });
      totalSlides += 1;
      currentSlideIndex = added;
      slideSelection = new Set();
      await refreshSlidePanel();
      await loadSlide(added);
      highlightActiveSlide();
      toast('Slide added', 'success');
      return added;
    } catch (err) {
      log('add_slide failed:', err);
      toast('Failed to add slide: ' + messageOf(err), 'error');
      return null;
    }
  }

  async function duplicateSlide(index) {
    if (!(await commitFirst())) return;
    try {
      const copyIndex = await invoke('duplicate_slide', { index: whole(index) ? index : currentSlideIndex });
      totalSlides += 1;
      currentSlideIndex = copyIndex;
      await refreshSlidePanel();
      await loadSlide(copyIndex);
      toast('Slide duplicated', 'success');
    } catch (err) {
      log('duplicate_slide failed:', err);
      toast('Failed to duplicate: ' + messageOf(err), 'error');
    }
  }

  async function deleteSlide(index) {
    const target = whole(index) ? index : currentSlideIndex;
    if (totalSlides <= 1) {
      toast('Cannot delete the last slide', 'error');
      return;
    }
    let name = 'slide ' + (target + 1);
    try {
      const info = await invoke('get_slide_info', { index: target });
      if (info && typeof info.title === 'string' && info.title.trim() !== '') name = '"' + info.title + '"';
    } catch (_) {
      // The question still names the slide by its number.
    }
    const sure = await confirmDialog('Delete ' + name + '? This cannot be undone.', { title: 'Delete slide', ok: 'Delete' });
    if (!sure) return;
    if (!(await commitFirst())) return;
    try {
      await invoke('delete_slide', { index: target });
    } catch (err) {
      log('delete_slide failed:', err);
      toast('Failed to delete: ' + messageOf(err), 'error');
      return;
    }
    panesHold = null;
    totalSlides -= 1;
    if (target < currentSlideIndex) currentSlideIndex -= 1;
    else if (target === currentSlideIndex) currentSlideIndex = Math.min(target, totalSlides - 1);
    await refreshSlidePanel();
    await loadSlide(currentSlideIndex);
    toast('Slide deleted', 'success');
  }

  function moveSlide(index, direction) {
    const to = index + direction;
    if (to < 0 || to >= totalSlides) return Promise.resolve();
    return reorderSlide(index, to);
  }

  async function reorderSlide(from, to) {
    if (!(await commitFirst())) return;
    const order = [];
    for (let i = 0; i < totalSlides; i += 1) order.push(i);
    order.splice(from, 1);
    order.splice(to, 0, from);
    try {
      await invoke('reorder_slides', { newOrder: order });
    } catch (err) {
      log('reorder_slides failed:', err);
      toast('Failed to reorder: ' + messageOf(err), 'error');
      return;
    }
    const open = currentSlideIndex;
    let moved = open;
    if (open === from) moved = to;
    else if (from < open && to >= open) moved = open - 1;
    else if (from > open && to <= open) moved = open + 1;
    panesHold = panesHold === open ? moved : null;
    currentSlideIndex = moved;
    await refreshSlidePanel();
    toast('Slides reordered', 'success');
  }

  // ---- the ribbon ------------------------------------------------------------------------

  // The ribbon's drawings: icon buttons and the Present button wear their
  // drawing in place of their words (the tooltip stays their name), colour
  // tools their drawing over a bar of the chosen colour, and every tile and
  // line that names a drawing gets it in its icon span.
  const ICON_BUTTONS = [
    ['btn-undo', 'undo'], ['btn-bold', 'bold'], ['btn-italic', 'italic'], ['btn-underline', 'underline'], ['btn-strike', 'strike'],
    ['font-grow', 'fontGrow'], ['font-shrink', 'fontShrink'], ['btn-clear-format', 'clear'], ['para-left', 'alignLeft'],
    ['para-center', 'alignCenter'], ['para-right', 'alignRight'], ['para-justify', 'justify'], ['indent-less', 'indentLess'],
    ['indent-more', 'indentMore'], ['list-toggle', 'numbering'], ['show-from-start', 'playFromStart'], ['show-from-here', 'playFromHere'],
    ['show-presenter', 'presenterView'], ['show-rehearse', 'rehearse'], ['show-clear-timings', 'clearTimings'],
    ['narration-import', 'narrationAdd'], ['narration-record', 'narrationRecord'], ['narration-stop', 'narrationStop'],
    ['narration-time', 'narrationTime'], ['narration-remove', 'narrationRemove'], ['stream-open', 'stream'], ['stream-stop', 'streamStop'],
    ['join-open', 'join'], ['facilitator-add', 'facilitatorAdd'], ['facilitator-edit', 'facilitatorEdit'],
    ['facilitator-remove', 'facilitatorRemove'], ['arr-front', 'front'], ['arr-back', 'back'], ['arr-up', 'sendBackward'],
    ['arr-down', 'bringForward'], ['arr-align-left', 'objLeft'], ['arr-align-center', 'objCentre'], ['arr-align-right', 'objRight'],
    ['arr-align-top', 'objTop'], ['arr-align-middle', 'objMiddle'], ['arr-align-bottom', 'objBottom'], ['arr-dist-h', 'distributeH'],
    ['arr-dist-v', 'distributeV'], ['arr-group', 'groupObjects'], ['arr-ungroup', 'ungroupObjects'], ['arr-rot-left', 'rotateLeft'],
    ['arr-rot-right', 'rotateRight'], ['arr-flip-h', 'flipHorizontal'], ['arr-flip-v', 'flipVertical'], ['arr-lock', 'lockAspect'],
    ['arr-pane', 'selectionPane'], ['btn-present-always', 'present'],
  ];

  function initRibbonIcons() {
    const icons = window.Icons;
    if (!icons || typeof icons.apply !== 'function' || !icons.ICONS) return;
    const drawing = (name) => (Object.prototype.hasOwnProperty.call(icons.ICONS, name) ? icons.ICONS[name] : null);
    for (const [id, name] of ICON_BUTTONS) icons.apply(id, name);
    for (const tool of document.querySelectorAll('.color-tool')) {
      const holder = tool.querySelector('.color-tool-icon[data-icon]');
      const input = tool.querySelector('input[type="color"]');
      if (!holder || !input || !drawing(holder.dataset.icon)) continue;
      holder.innerHTML = drawing(holder.dataset.icon) + '<span class="color-tool-bar" data-colour-bar></span>';
      const paint = () => {
        for (const bar of tool.querySelectorAll('[data-colour-bar]')) bar.style.background = input.value;
      };
      paint();
      input.addEventListener('input', paint);
      input.addEventListener('change', paint);
    }
    for (const control of document.querySelectorAll('.ribbon .ribbon-tile[data-icon], .ribbon .ribbon-line[data-icon]')) {
      const span = control.querySelector('.tile-icon, .line-icon');
      if (span && drawing(control.dataset.icon)) span.innerHTML = drawing(control.dataset.icon);
    }
  }

  function activateTab(name) {
    for (const node of document.querySelectorAll('.ribbon-tab, .ribbon-panel')) {
      node.classList.toggle('active', node.dataset.tab === name);
    }
  }

  function initRibbon() {
    for (const tab of document.querySelectorAll('.ribbon-tab')) {
      tab.addEventListener('click', () => {
        const name = tab.dataset.tab;
        const page = window.Backstage;
        if (name === 'file') {
          if (page && typeof page.open === 'function') page.open('start');
          return;
        }
        // This click chooses the tab; a remembered one would win when the
        // File page finishes closing.
        tabBeforeBackstage = null;
        if (page && typeof page.isOpen === 'function' && page.isOpen()) page.close();
        activateTab(name);
      });
    }
    const collapse = window.OvraRibbonCollapse;
    if (collapse && typeof collapse.init === 'function') collapse.init({ storageKey: 'ovradeck.ribbonCollapsed' });
    onCanvasSelect(updateContextualTabs);
    onCanvasSelect(() => ribbonPanels().effects.refreshAnimationUI());
  }

  // The ribbon controls something here acts on; every other one is
  // dimmed at the end of set-up and says its feature is not in yet.
  const wired = new Set();

  function onClick(id, action) {
    const button = el(id);
    if (!button) return;
    button.addEventListener('click', () => action());
    wired.add(id);
  }

  // Controls other modules of this build act on.
  const WORKING = { 'ui-theme': 'UiTheme', 'titlebar-mode': 'OvraTitlebar' };

  function dimUnwiredRibbon() {
    for (const control of document.querySelectorAll('.ribbon-panel :is(button, select, input)')) {
      if (wired.has(control.id)) continue;
      const owner = WORKING[control.id];
      if (owner && window[owner]) continue;
      control.disabled = true;
      const drawn = control.matches('input, select') && control.closest('label') ? control.closest('label') : control;
      const name = drawn.getAttribute('title') || control.getAttribute('title') || drawn.textContent.trim() || control.id;
      drawn.setAttribute('title', name + ': Not in this version of Deck yet');
      if (drawn !== control && control.hasAttribute('title')) control.setAttribute('title', name + ': Not in this version of Deck yet');
    }
  }

  function initRibbonButtons() {
    onClick('btn-cut', () => copyElement({ cut: true }));
    onClick('btn-copy', () => copyElement());
    onClick('btn-paste', () => pasteElement());
    onClick('btn-bold', () => formatText('bold'));
    onClick('btn-italic', () => formatText('italic'));
    onClick('btn-underline', () => formatText('underline'));
    const size = el('font-size');
    if (size) {
      wired.add('font-size');
      size.addEventListener('change', () => {
        if (size.value !== '') applyTextValue('font-size', size.value, (v) => '<span style="font-size: ' + v + '">');
      });
    }
    const colour = el('text-color');
    if (colour) {
      wired.add('text-color');
      colour.addEventListener('change', () => applyTextValue('color', colour.value, (v) => '<span style="color: ' + v + '">'));
    }
    onClick('btn-new-slide', () => addSlideAfter(currentSlideIndex));
    onClick('btn-new-slide-more', () => showNewSlideModal());
    onClick('btn-duplicate', () => duplicateSlide());
    onClick('btn-delete-slide', () => deleteSlide());
    onClick('btn-save-template', () => saveCurrentSlideAsTemplate());
    onClick('btn-global-css', () => openGlobalCSSModal());
    onClick('btn-apply-theme', () => applyTheme());
    onClick('btn-reset-theme', () => resetTheme());
    onClick('btn-undo', () => undoRedo(false));
    onClick('btn-insert-image', () => importImage());
    onClick('btn-insert-screenshot', () => {
      const S = window.DeckScreenshot;
      if (S && typeof S.open === 'function') S.open();
      else toast('Screenshots are not available in this build', 'error');
    });
    onClick('btn-insert-diagram', () => {
      const D = window.DeckSmartDiagram;
      if (D && typeof D.open === 'function') D.open();
      else toast('Smart Diagram is not available in this build', 'error');
    });
    onClick('btn-insert-textbox', () => insertIntoSlide('<p data-od-role="body">Your text here</p>'));
    onClick('btn-insert-list', () => insertIntoSlide('\n<ul>\n  <li>Item one</li>\n  <li>Item two</li>\n  <li>Item three</li>\n</ul>\n'));
    onClick('btn-insert-link', () => insertIntoSlide('<a href="#" style="color: var(--od-accent);">Link text</a>'));
    onClick('btn-present-always', () => presentMode());
    // The File page puts itself away when one of its tiles is used over a deck.
    onClick('btn-file-new', () => confirmSaveBeforeAction(() => showNewPresentationModal()));
    onClick('btn-file-open-odsl', () => confirmSaveBeforeAction(() => {
      if (typeof window.editFile === 'function') window.editFile();
    }));
    onClick('btn-file-open-folder', () => confirmSaveBeforeAction(() => {
      if (typeof window.editFolder === 'function') window.editFolder();
    }));
    onClick('btn-file-import-pptx', () => confirmSaveBeforeAction(() => importPptx()));
    onClick('btn-file-save-odsl', () => saveAsOdsl());
    onClick('btn-file-save', () => saveDeck());
    onClick('btn-file-export-audio', async () => {
      try {
        const answer = await invoke('export_narration');
        if (answer !== null && answer !== undefined) toast('Audio exported.', 'success');
      } catch (err) {
        toast(messageOf(err), 'error');
      }
    });
    window.DeckInsertPicture = (src, alt) => insertPicture(src, alt);
    window.DeckDiagramHost = Object.freeze({
      selected() {
        const selection = canvasSelection();
        if (!selection || selection.role !== 'diagram' || !Array.isArray(selection.path)) return null;
        const text = getCMValue('body');
        const range = SlideDoc.findElementRange(text, selection.path);
        return range ? { html: text.slice(range.start, range.end), path: selection.path.slice() } : null;
      },
      // `was`, when given, is the diagram's text as it was opened: another
      // element now at the same path is not the diagram.
      replace(path, html, was) {
        const text = getCMValue('body');
        const range = Array.isArray(path) ? SlideDoc.findElementRange(text, path) : null;
        const current = range ? text.slice(range.start, range.end) : null;
        const next = current !== null && (typeof was !== 'string' || current === was)
          ? SlideDoc.spliceElementAt(text, path, html) : null;
        if (typeof next !== 'string') {
          toast('The diagram is out of date, click it again', 'error');
          return false;
        }
        const c = canvasController();
        if (c && typeof c.keepSelection === 'function') c.keepSelection();
        setBody(next);
        return true;
      },
      insert: (html) => insertElement(html),
    });
    document.addEventListener('paste', pasteImage);
  }

  function initProperties() {
    for (const id of ['slide-title', 'slide-notes']) {
      const box = el(id);
      if (box) box.addEventListener('input', () => markDirty());
    }
    refillTransitionSelect();
    const select = el('slide-transition');
    if (select) {
      select.addEventListener('change', () => {
        transitionEdited = true;
        importedTransitionSource = null;
        markDirty();
        updatePreview();
      });
    }
  }

  // ---- the canvas selection, as the ribbon reads it ---------------------------------

  function canvasController() {
    return canvas;
  }

  function clearCanvasSelection() {
    const c = canvasController();
    if (c && typeof c.clear === 'function') c.clear();
  }

  function setCanvasPainting(on) {
    const c = canvasController();
    if (c && typeof c.setPainting === 'function') c.setPainting(on);
  }

  function canvasTextEditOpen() {
    const c = canvasController();
    return !!(c && typeof c.isEditing === 'function' && c.isEditing());
  }

  // ---- where new elements land ---------------------------------------------------------

  // Pieces of text inside which a new element must not land: a click on a
  // heading often selects one word of it.
  const INLINE_TAGS = new Set(['SPAN', 'STRONG', 'EM', 'B', 'I', 'U', 'S', 'A', 'SMALL', 'SUP', 'SUB', 'CODE', 'MARK',
    'BR', 'LABEL']);
  const BOX_TAGS = new Set(['DIV', 'SECTION', 'ARTICLE', 'MAIN', 'HEADER', 'FOOTER', 'ASIDE', 'NAV']);
  const PICTURE_STYLE = 'max-width: 60%; max-height: 50vh; object-fit: contain;';

  // A box that holds content; an object on the slide (a role, or placed at
  // a position) is a thing in its own right and takes nothing inside.
  function isContainer(node) {
    if (!node || node.nodeType !== 1 || !BOX_TAGS.has(node.tagName)) return false;
    if (!node.firstElementChild || node.hasAttribute('data-od-role')) return false;
    const style = node.getAttribute('style') || '';
    return !/(?:^|;)\s*position\s*:\s*(?:absolute|fixed)\s*(?:;|!|$)/i.test(style);
  }

  function nodeAtPath(body, path) {
    let node = body;
    for (const i of path) {
      node = node && Number.isInteger(i) && i >= 0 ? node.children[i] : null;
      if (!node) return null;
    }
    return node;
  }

  function pathOfNode(node, body) {
    const path = [];
    for (let at = node; at && at !== body; at = at.parentElement) {
      if (!at.parentElement) return null;
      path.unshift(Array.prototype.indexOf.call(at.parentElement.children, at));
    }
    return path;
  }

  function fragmentOf(doc, html) {
    const t = doc.createElement('template');
    t.innerHTML = String(html);
    return t.content;
  }

  // Through a fragment, so a snippet of several nodes keeps its order.
  function insertAfter(node, html) {
    node.parentNode.insertBefore(fragmentOf(node.ownerDocument, html), node.nextSibling);
  }

  function setBody(text) {
    setCMValue('body', text);
    markDirty();
    updatePreview();
  }

  function insertNearSelection(html) {
    const text = getCMValue('body');
    const body = parseBody(text).body;
    const selection = canvasSelection();
    const path = selection && Array.isArray(selection.path) ? selection.path : null;
    let node = body;
    if (path) {
      node = nodeAtPath(body, path);
      if (!node) return false;
    }
    const wrapper = body.children.length === 1 ? body.children[0] : null;
    while (node !== wrapper && node !== body && (INLINE_TAGS.has(node.tagName) || node.tagName === 'LI')) node = node.parentElement;
    let target;
    if (node === wrapper || node === body || isContainer(node)) {
      // Templates nest their content: a wrapper holding a background and
      // a full-height content box. After the box the element would fall
      // below the slide's bottom, where the slide hides it.
      target = node === body && wrapper ? wrapper : node;
      while (target.lastElementChild && isContainer(target.lastElementChild)) target = target.lastElementChild;
      if (target === body && !path) return false;
      target.appendChild(fragmentOf(body.ownerDocument, html));
    } else {
      insertAfter(node, html);
      target = node.parentElement;
    }
    let next = null;
    if (target !== body) next = SlideDoc.spliceElementAt(text, pathOfNode(target, body), target.outerHTML);
    if (typeof next !== 'string') next = body.innerHTML.trim();
    setBody(next);
    return true;
  }

  function insertIntoSlide(html) {
    if (insertNearSelection(html)) return true;
    const text = getCMValue('body');
    const at = SlideDoc.contentInsertionPoint(text);
    setBody(typeof at === 'number'
      ? text.slice(0, at) + html + '\n' + text.slice(at)
      : text.replace(/\s+$/, '') + '\n' + html + '\n');
    return true;
  }

  function paneHasFocus() {
    if (currentEditMode !== 'split') return false;
    const cm = getActiveCM();
    if (cm) return cm.hasFocus();
    const area = textareaOf(activePane);
    return !!area && document.activeElement === area;
  }

  function insertElement(html) {
    if (paneHasFocus()) {
      insertAtCursor(html);
      updatePreview();
      return true;
    }
    return insertIntoSlide(html);
  }

  // The text highlighted in the active pane, while the panes are on screen:
  // a highlight nobody can see states nothing.
  function paneSelectionText(structuredOnly) {
    if (currentEditMode !== 'split' || (structuredOnly && activePane === 'raw')) return '';
    const cm = getActiveCM();
    if (cm) return cm.getSelection();
    const area = textareaOf(activePane);
    return area ? area.value.slice(area.selectionStart, area.selectionEnd) : '';
  }

  const NOTHING_TO_FORMAT = 'Select some text, or click an element on the canvas';

  function formatText(kind) {
    const tag = { bold: 'strong', italic: 'em', underline: 'u' }[kind];
    if (!tag) return;
    if (paneSelectionText(true) !== '') {
      wrapSelection('<' + tag + '>', '</' + tag + '>');
      return;
    }
    const selection = canvasSelection();
    if (!selection) {
      toast(NOTHING_TO_FORMAT, 'info');
      return;
    }
    const computed = selection.computed || {};
    if (kind === 'bold') {
      const weight = String(computed.fontWeight || '').trim();
      const n = Number(weight);
      const bold = weight === '700' || weight === 'bold' || (weight !== '' && Number.isFinite(n) && n >= 600);
      styleSelection('font-weight', bold ? '400' : '700');
    } else if (kind === 'italic') {
      styleSelection('font-style', String(computed.fontStyle || '') === 'italic' ? 'normal' : 'italic');
    } else {
      styleSelection('text-decoration', /underline/.test(String(computed.textDecoration || '')) ? 'none' : 'underline');
    }
  }

  function applyTextValue(prop, value, wrapTemplate) {
    if (paneSelectionText(true) !== '') {
      wrapSelection(wrapTemplate(value), '</span>');
      return;
    }
    if (!canvasSelection()) {
      toast(NOTHING_TO_FORMAT, 'info');
      return;
    }
    styleSelection(prop, value);
  }

  // ---- contextual tabs -------------------------------------------------------------------

  const CONTEXT_ROLES = new Set(['shape', 'image', 'table', 'chart', 'equation']);
  const TABLE_TAGS = new Set(['table', 'td', 'th', 'tr', 'thead', 'tbody', 'tfoot', 'caption']);

  function contextOf(selection) {
    if (!selection) return null;
    if (CONTEXT_ROLES.has(selection.role)) return selection.role;
    const tag = String(selection.tag || '').toLowerCase();
    if (tag === 'img') return 'image';
    return TABLE_TAGS.has(tag) ? 'table' : null;
  }

  function updateContextualTabs(selection) {
    const kind = contextOf(selection);
    let lost = false;
    for (const tab of document.querySelectorAll('.ribbon-tab.contextual')) {
      const on = kind !== null && tab.dataset.context === kind;
      if (!on && tab.classList.contains('active')) lost = true;
      tab.classList.toggle('hidden', !on);
    }
    if (lost) activateTab('home');
  }

  // ---- the element clipboard and pictures ------------------------------------------------
  //
  // Objects copied on the canvas stay in page memory, never on the system
  // clipboard: slide markup is noise in another program, and markup from
  // elsewhere would have to be made safe before it could go into a slide.

  let elementClipboard = null;

  function comparePaths(a, b) {
    for (let i = 0; i < Math.min(a.length, b.length); i += 1) {
      if (a[i] !== b[i]) return a[i] - b[i];
    }
    return a.length - b.length;
  }

  function samePath(a, b) {
    return Array.isArray(a) && Array.isArray(b) && a.length === b.length && comparePaths(a, b) === 0;
  }

  function selectionMarkup() {
    const objects = selectedObjects();
    if (objects.length === 0) return null;
    const text = getCMValue('body');
    const pieces = [];
    for (const o of objects.slice().sort((x, y) => comparePaths(x.path, y.path))) {
      const range = SlideDoc.findElementRange(text, o.path);
      if (!range) return null;
      pieces.push(text.slice(range.start, range.end));
    }
    return pieces.join('\n');
  }

  // From the end of the slide backwards, so the paths still to go stay right.
  function removeObjects(list) {
    const objects = list.filter((o) => o && Array.isArray(o.path)).sort((x, y) => comparePaths(y.path, x.path));
    let text = getCMValue('body');
    for (const o of objects) {
      const next = SlideDoc.spliceElementAt(text, o.path, '');
      if (typeof next !== 'string') {
        toast('Selection is out of date, click the objects again', 'error');
        return false;
      }
      text = next;
    }
    setBody(text);
    return true;
  }

  // Copies of grouped objects start groups of their own.
  function freshGroups(markup) {
    const ATTR = /(\sdata-od-group\s*=\s*)("([^"]*)"|'([^']*)'|([^\s"'>]+))/gi;
    const text = String(markup);
    const idOf = (m) => (m[3] !== undefined ? m[3] : m[4] !== undefined ? m[4] : m[5]);
    const olds = [];
    for (const m of text.matchAll(ATTR)) if (!olds.includes(idOf(m))) olds.push(idOf(m));
    if (olds.length === 0) return text;
    const used = [];
    for (const m of getCMValue('body').matchAll(ATTR)) if (!used.includes(idOf(m))) used.push(idOf(m));
    const A = window.Arrange;
    const fresh = new Map();
    for (const old of olds) {
      let id;
      if (A && typeof A.newGroupId === 'function') id = A.newGroupId(used);
      else for (let n = used.length + 1; !id || used.includes(id); n += 1) id = 'g' + n;
      used.push(id);
      fresh.set(old, id);
    }
    return text.replace(ATTR, (all, head, value, dq, sq, bare) => {
      const old = dq !== undefined ? dq : sq !== undefined ? sq : bare;
      return head + '"' + escapeAttribute(fresh.get(old)) + '"';
    });
  }

  async function copyElement(options) {
    const cut = !!(options && options.cut);
    const highlighted = paneSelectionText(false);
    if (highlighted !== '') {
      await copyText(highlighted);
      if (cut) {
        const cm = getActiveCM();
        if (cm) cm.replaceSelection('');
      }
      return;
    }
    const objects = selectedObjects();
    if (objects.length === 0) {
      toast('Select an element first', 'info');
      return;
    }
    const markup = selectionMarkup();
    if (markup === null) {
      toast('Selection is out of date, click the element again', 'error');
      return;
    }
    elementClipboard = markup;
    if (cut) {
      const gone = objects.length >= 2 ? removeObjects(objects) : mutateSelection((node) => { node.remove(); });
      if (!gone) return;
      clearCanvasSelection();
    }
    toast(cut ? 'Element cut' : 'Element copied', 'success');
  }

  async function pasteElement() {
    if (elementClipboard === null) {
      let text = null;
      try {
        text = navigator.clipboard && typeof navigator.clipboard.readText === 'function' ? await navigator.clipboard.readText() : null;
      } catch (_) {
        text = null;
      }
      if (typeof text === 'string' && text !== '') insertAtCursor(text);
      else toast('Nothing to paste', 'info');
      return;
    }
    if (paneHasFocus()) {
      insertAtCursor(elementClipboard);
      updatePreview();
      return;
    }
    insertIntoSlide(freshGroups(elementClipboard));
    toast('Element pasted', 'success');
  }

  function duplicateElement() {
    if (selectedObjects().length === 0) {
      toast('Select an element to duplicate', 'info');
      return;
    }
    const markup = selectionMarkup();
    if (markup === null) {
      toast('Selection is out of date, click the element again', 'error');
      return;
    }
    insertIntoSlide(freshGroups(markup));
    toast('Element duplicated', 'success');
  }

  function pictureMarkup(src, alt) {
    return '<img src="' + escapeAttribute(src) + '" alt="' + escapeAttribute(alt) + '" style="' + PICTURE_STYLE + '">';
  }

  function insertPicture(src, alt) {
    return insertElement(pictureMarkup(src, typeof alt === 'string' && alt !== '' ? alt : 'image'));
  }

  // A bitmap beats markup: markup copied from a web page points at somebody
  // else's server, and a deck exists to carry its own pictures.
  function pasteImage(e) {
    const C = window.ClipboardImages;
    const editor = el('editor');
    if (!C || !e.clipboardData || !showing(editor) || panesHold === null || !C.hasImages(e.clipboardData)) return;
    e.preventDefault();
    C.imagesFrom(e.clipboardData).then((pictures) => {
      if (pictures.length === 0) return;
      for (const p of pictures) insertElement(pictureMarkup(p.dataUrl, ''));
      toast(pictures.length === 1 ? 'Image pasted' : pictures.length + ' images pasted', 'success');
    });
  }

  async function importImage() {
    let path;
    try {
      path = await invoke('import_image');
    } catch (err) {
      log('import_image failed:', err);
      toast('Failed to import image: ' + messageOf(err), 'error');
      return;
    }
    if (typeof path !== 'string' || path === '') return;
    insertPicture(path, 'image');
    toast('Image imported', 'success');
  }

  // ---- the Format Painter -------------------------------------------------------------

  // `skipPath` is the object just copied from or painted: the report that
  // follows the preview's reload names it again and is no click on it.
  const painter = { painted: null, sticky: false, skipPath: null };

  function painterButton(on) {
    const button = el('btn-format-painter');
    if (!button) return;
    button.classList.toggle('active', on);
    button.setAttribute('aria-pressed', on ? 'true' : 'false');
  }

  function startPainter(sticky) {
    const F = window.FormatPainter;
    if (!F) return;
    stopPainter();
    const selection = canvasSelection();
    const path = selection && Array.isArray(selection.path) ? selection.path : null;
    const node = path && path.length > 0 ? nodeAtPath(parseBody(getCMValue('body')).body, path) : null;
    if (!node) {
      toast('Select an object to copy its format from', 'info');
      return;
    }
    const attrs = {};
    for (const name of F.PAINT_ATTRS) if (node.hasAttribute(name)) attrs[name] = node.getAttribute(name);
    painter.painted = F.capture({
      role: selection.role || null,
      styleText: node.getAttribute('style') || '',
      attrs,
      computed: selection.computed || {},
      vmin: selection.vmin,
    });
    painter.sticky = !!sticky;
    painter.skipPath = path.slice();
    painterButton(true);
    setCanvasPainting(true);
    toast(sticky ? 'Format copied. Click objects to paint them, Escape to stop' : 'Format copied. Click an object to paint it', 'info');
  }

  function stopPainter() {
    if (!painter.painted) return false;
    painter.painted = null;
    painter.sticky = false;
    painter.skipPath = null;
    painterButton(false);
    setCanvasPainting(false);
    return true;
  }

  function applyPaint(node, plan) {
    // Removals first: clearing `background` also clears its longhands.
    for (const prop of plan.remove) node.style.removeProperty(prop);
    for (const [prop, value] of Object.entries(plan.set)) node.style.setProperty(prop, value);
    if ((node.getAttribute('style') || '').trim() === '') node.removeAttribute('style');
    for (const name of plan.attrRemove) node.removeAttribute(name);
    for (const [name, value] of Object.entries(plan.attrSet)) node.setAttribute(name, value);
  }

  function paintSelectionIfWaiting(selection) {
    if (!painter.painted || !selection || !Array.isArray(selection.path)) return;
    if (samePath(selection.path, painter.skipPath)) return;
    const plan = window.FormatPainter.plan(painter.painted, { role: selection.role || null, computed: selection.computed || {} });
    if (painter.sticky) painter.skipPath = selection.path.slice();
    else stopPainter();
    mutateSelection((node) => applyPaint(node, plan));
  }

  function initFormatPainter() {
    const button = el('btn-format-painter');
    if (!button) return;
    onCanvasSelect(paintSelectionIfWaiting);
    wired.add('btn-format-painter');
    button.setAttribute('aria-pressed', 'false');
    // The two clicks of a double click start and stop it first; the
    // double click then leaves it on.
    button.addEventListener('click', () => {
      if (painter.painted) stopPainter();
      else startPainter(false);
    });
    button.addEventListener('dblclick', () => {
      stopPainter();
      startPainter(true);
    });
  }

  // ---- templates and the picker ----------------------------------------------------------

  const MY_TEMPLATES = 'My templates';
  let userTemplates = [];
  let platformTemplates = [];

  function allTemplates() {
    const builtIn = typeof SLIDE_TEMPLATES !== 'undefined' ? Array.from(SLIDE_TEMPLATES) : [];
    return builtIn
      .concat(platformTemplates.map((t) => ({ name: t.name, category: t.category, description: t.description, html: t.html })))
      .concat(userTemplates.map((t) => ({
        name: t.name, category: MY_TEMPLATES, description: 'Saved template', html: t.html, userId: t.id,
      })));
  }

  async function refreshUserTemplates() {
    try {
      const list = await invoke('list_user_templates');
      userTemplates = Array.isArray(list) ? list.filter((t) => t && typeof t.html === 'string') : [];
    } catch (err) {
      log('list_user_templates failed:', err);
      userTemplates = [];
    }
    return userTemplates;
  }

  function withThemeForPreview(html) {
    const text = String(html);
    if (cachedThemeCss === '') return text;
    const block = '<style>\n' + cachedThemeCss + '\n</style>';
    const at = text.indexOf('</head>');
    return at < 0 ? block + text : text.slice(0, at) + block + text.slice(at);
  }

  function scaleCards(grid) {
    for (const box of grid.querySelectorAll('.template-card-preview')) {
      const w = box.clientWidth;
      const frame = box.querySelector('iframe');
      if (w > 0 && frame) frame.style.transform = 'scale(' + (w / 1280) + ')';
    }
  }

  function populateTemplateGrid(containerId, onSelect) {
    const box = el(containerId);
    if (!box) return;
    const categories = typeof TEMPLATE_CATEGORIES !== 'undefined' ? Array.from(TEMPLATE_CATEGORIES) : [];
    let active = 'All';
    let query = '';
    let selected = 0;
    const bar = document.createElement('div');
    bar.className = 'template-picker-bar';
    const search = document.createElement('input');
    search.type = 'search';
    search.className = 'template-search';
    search.placeholder = 'Search templates';
    search.setAttribute('aria-label', 'Search templates');
    const cats = document.createElement('div');
    cats.className = 'template-cats';
    bar.append(search, cats);
    const grid = document.createElement('div');
    grid.className = 'template-grid-inner';
    grid.setAttribute('role', 'listbox');
    const empty = document.createElement('p');
    empty.className = 'template-empty hidden';
    empty.textContent = 'No templates match that search.';
    box.replaceChildren(bar, grid, empty);

    const drawCategories = () => {
      const names = ['All'].concat(categories, userTemplates.length > 0 ? [MY_TEMPLATES] : []);
      cats.replaceChildren(...names.map((name) => {
        const b = document.createElement('button');
        b.type = 'button';
        b.className = 'template-cat' + (name === active ? ' active' : '');
        b.textContent = name;
        b.addEventListener('click', () => {
          active = name;
          for (const other of cats.children) other.classList.toggle('active', other === b);
          drawGrid();
        });
        return b;
      }));
    };
    const choose = (card, index) => {
      selected = index;
      for (const other of grid.children) {
        other.classList.toggle('selected', other === card);
        other.setAttribute('aria-selected', other === card ? 'true' : 'false');
      }
      onSelect(index);
    };
    const drawGrid = () => {
      const entries = allTemplates().map((t, index) => ({ t, index })).filter(({ t }) => {
        if (active !== 'All' && t.category !== active) return false;
        if (query === '') return true;
        return [t.name, t.description, t.category].some((v) => String(v || '').toLowerCase().includes(query));
      });
      grid.replaceChildren();
      empty.classList.toggle('hidden', entries.length > 0);
      entries.forEach(({ t, index }, k) => {
        const card = document.createElement('div');
        card.className = 'template-card' + (index === selected ? ' selected' : '');
        card.tabIndex = k === 0 ? 0 : -1;
        card.setAttribute('role', 'option');
        card.setAttribute('aria-selected', index === selected ? 'true' : 'false');
        card.title = t.description ? String(t.description) : String(t.name);
        const preview = document.createElement('div');
        preview.className = 'template-card-preview';
        const frame = document.createElement('iframe');
        frame.className = 'template-card-frame';
        // The template's scripts run, never with the page's origin.
        frame.setAttribute('sandbox', 'allow-scripts');
        frame.setAttribute('scrolling', 'no');
        frame.setAttribute('tabindex', '-1');
        frame.srcdoc = withThemeForPreview(t.html);
        preview.appendChild(frame);
        const name = document.createElement('div');
        name.className = 'template-card-name';
        name.textContent = String(t.name);
        card.append(preview, name);
        card.addEventListener('click', () => choose(card, index));
        card.addEventListener('keydown', (e) => {
          if (e.key !== 'Enter' && e.key !== ' ') return;
          e.preventDefault();
          choose(card, index);
        });
        grid.appendChild(card);
      });
      requestAnimationFrame(() => scaleCards(grid));
    };
    search.addEventListener('input', () => {
      query = search.value.trim().toLowerCase();
      drawGrid();
    });
    if (typeof ResizeObserver === 'function') new ResizeObserver(() => scaleCards(grid)).observe(grid);
    drawCategories();
    drawGrid();
    Promise.all([refreshThemeCss(), refreshUserTemplates()]).then(() => {
      drawCategories();
      drawGrid();
    });
  }

  // ---- the New Slide and New Presentation dialogs ------------------------------------------

  let newSlideTitle = null;

  function showNewSlideModal() {
    const modal = el('new-slide-modal');
    if (!modal) return;
    populateTemplateGrid('slide-template-grid', (index) => {
      const t = allTemplates()[index];
      hideNewSlideModal();
      if (t) addNewSlide(t.html, t.name, currentSlideIndex);
    });
    const trigger = el('btn-new-slide-more');
    // The system tooltip would stay on screen over the dialog's close button.
    if (trigger && trigger.hasAttribute('title') && newSlideTitle === null) {
      newSlideTitle = trigger.getAttribute('title');
      trigger.removeAttribute('title');
    }
    modal.classList.remove('hidden');
  }

  function hideNewSlideModal() {
    const modal = el('new-slide-modal');
    if (modal) modal.classList.add('hidden');
    const trigger = el('btn-new-slide-more');
    if (trigger && newSlideTitle !== null) trigger.setAttribute('title', newSlideTitle);
    newSlideTitle = null;
  }

  function initNewSlideModal() {
    const close = el('new-slide-close');
    if (close) close.addEventListener('click', hideNewSlideModal);
  }

  let selectedTemplate = 0;
  let chosenTemplate = null;

  function showNewPresentationModal() {
    const modal = el('new-presentation-modal');
    if (!modal) return;
    refreshPlatformTemplates();
    const title = el('new-pres-title');
    if (title) title.value = 'New Presentation';
    const author = el('new-pres-author');
    if (author) author.value = '';
    selectedTemplate = 0;
    chosenTemplate = null;
    populateTemplateGrid('template-grid', (index) => {
      selectedTemplate = index;
      chosenTemplate = allTemplates()[index] || null;
    });
    modal.classList.remove('hidden');
  }

  async function createPresentation() {
    const title = field('new-pres-title') || 'New Presentation';
    const author = field('new-pres-author') || 'Unknown';
    const modal = el('new-presentation-modal');
    if (modal) modal.classList.add('hidden');
    try {
      await invoke('cleanup_scratch');
      const made = await invoke('create_scratch_presentation', { title });
      await invoke('update_manifest_metadata', { title, authorName: author });
      const info = Object.assign({}, made, { title, author });
      if (selectedTemplate > 0 && chosenTemplate) {
        const theme = info.theme || {};
        const html = typeof resolveTemplate === 'function' ? resolveTemplate(chosenTemplate.html, theme) : chosenTemplate.html;
        const body = SlideDoc.parseSlideDocument(html).body;
        await invoke('save_slide', {
          index: 0, html, title: chosenTemplate.name, notes: null, transition: 'fade', effectsCss: effectsCssFor('fade', body),
        });
      }
      if (typeof window.showEditor === 'function') window.showEditor();
      await openEditor(info);
      toast('Presentation created', 'success');
    } catch (err) {
      log('create presentation error:', err);
      toast('Failed to create: ' + messageOf(err), 'error');
    }
  }

  function initNewPresentationModal() {
    const create = el('new-pres-create');
    if (create) create.addEventListener('click', () => createPresentation());
    for (const id of ['new-pres-cancel', 'new-pres-close']) {
      const b = el(id);
      if (b) b.addEventListener('click', () => el('new-presentation-modal').classList.add('hidden'));
    }
  }

  async function saveCurrentSlideAsTemplate() {
    const name = await promptDialog('Name for this template:', { title: 'Save as template', ok: 'Save' });
    if (name === null) return;
    try {
      await invoke('save_user_template', { name, html: getEditorContent() });
    } catch (err) {
      toast(messageOf(err), 'error');
      return;
    }
    await refreshUserTemplates();
    toast('Saved as template', 'success');
  }

  // ---- Layout and Reset --------------------------------------------------------------------

  let layoutCache = null;

  // What the built-in templates ship, worked out once: their style rules
  // and their placeholders' prompts.
  function layoutCaches() {
    if (!layoutCache) {
      const parts = (typeof SLIDE_TEMPLATES !== 'undefined' ? Array.from(SLIDE_TEMPLATES) : [])
        .map((t) => SlideDoc.parseSlideDocument(t.html));
      layoutCache = {
        known: SlideLayout.knownRules(parts.map((p) => p.css)),
        samples: SlideLayout.samplesOf(parts.map((p) => p.body), parseBody),
      };
    }
    return layoutCache;
  }

  function plural(n, one, many) {
    return n + ' ' + (n === 1 ? one : many);
  }

  function layoutSummary(verb, result) {
    let text = verb + ' ' + plural(result.slides, 'slide', 'slides');
    if (result.kept > 0) text += '. ' + plural(result.kept, 'object', 'objects') + ' with no place in the layout stayed at the end';
    return text;
  }

  async function relayoutSlides(indexes, choose) {
    if (!(await commitFirst())) return null;
    const caches = layoutCaches();
    const theme = presentationInfo && presentationInfo.theme ? presentationInfo.theme : {};
    const result = { moved: 0, kept: 0, skipped: 0, slides: 0 };
    let wrote = false;
    try {
      for (const index of indexes) {
        const first = await invoke('get_slide_raw', { index });
        const template = choose(index, first);
        if (!template) {
          result.skipped += 1;
          continue;
        }
        const raw = await invoke('get_slide_raw', { index });
        const slide = SlideDoc.parseSlideDocument(raw && raw.html);
        const html = typeof resolveTemplate === 'function' ? resolveTemplate(template.html, theme) : template.html;
        const layout = SlideDoc.parseSlideDocument(html);
        const applied = SlideLayout.apply(slide.body, layout.body, template.name, parseBody, caches.samples);
        const css = SlideLayout.mergeCss(slide.css, layout.css, caches.known);
        const out = SlideDoc.assembleSlideDocument({ css, body: applied.body, js: slide.js, envelope: slide.envelope });
        await invoke('save_slide', {
          index,
          html: out,
          title: raw && typeof raw.title === 'string' && raw.title !== '' ? raw.title : 'Slide ' + (index + 1),
          notes: raw && typeof raw.notes === 'string' && raw.notes !== '' ? raw.notes : null,
          transition: raw && typeof raw.transition === 'string' && raw.transition !== '' ? raw.transition : null,
          effectsCss: effectsCssFor(raw && raw.transition, applied.body, raw ? raw.transition_source : null),
        });
        wrote = true;
        result.moved += applied.moved;
        result.kept += applied.kept;
      }
    } finally {
      if (wrote) {
        markClean();
        await loadSlide(currentSlideIndex);
        await refreshSlidePanel();
      }
    }
    result.slides = indexes.length - result.skipped;
    return result;
  }

  function showLayoutModal() {
    const modal = el('layout-modal');
    if (!modal) return;
    const targets = layoutTargets();
    const note = el('layout-note');
    if (note) {
      note.textContent = (targets.length === 1 ? 'The slide\'s content moves' : 'The ' + targets.length + ' slides\' content moves') +
        ' into the matching placeholders. Nothing is deleted.';
    }
    populateTemplateGrid('layout-template-grid', async (index) => {
      const template = allTemplates()[index];
      modal.classList.add('hidden');
      if (!template) return;
      try {
        const result = await relayoutSlides(targets, () => template);
        if (result) toast(layoutSummary(template.name + ' layout applied to', result), 'success');
      } catch (err) {
        log('layout failed:', err);
        toast('Could not apply the layout: ' + messageOf(err), 'error');
      }
    });
    modal.classList.remove('hidden');
  }

  async function resetSlides() {
    const targets = layoutTargets();
    const templateOf = (index, raw) => {
      const body = SlideDoc.parseSlideDocument(raw && raw.html).body;
      const name = SlideLayout.layoutOf(body, parseBody);
      return name === null ? null : allTemplates().find((t) => t.name === name) || null;
    };
    try {
      const result = await relayoutSlides(targets, templateOf);
      if (!result) return;
      if (result.slides === 0) {
        toast(targets.length === 1 ? 'This slide has no layout yet. Choose one with Layout first.'
          : 'None of those slides has a layout yet. Choose one with Layout first.', 'info');
        return;
      }
      let text = layoutSummary('Reset', result);
      if (result.skipped > 0) text += '. ' + result.skipped + ' had no layout and were left alone';
      toast(text, 'success');
    } catch (err) {
      log('reset failed:', err);
      toast('Could not reset: ' + messageOf(err), 'error');
    }
  }

  function initLayout() {
    if (!window.SlideLayout) return;
    onClick('btn-layout', () => showLayoutModal());
    onClick('btn-reset-slide', () => resetSlides());
    const close = el('layout-close');
    if (close) close.addEventListener('click', () => el('layout-modal').classList.add('hidden'));
  }

  // ---- Find and Replace ----------------------------------------------------------------------
  //
  // The dialog leaves the editor usable, so every search and replacement
  // reads the slides again, and a single replacement checks that its match
  // is still where the list said.

  const FIELD_LABELS = { title: 'Title', text: 'Text', notes: 'Notes' };
  let findRows = [];
  let findTimer = null;

  function rowIdentity(row) {
    return [row.slide, row.field, row.occurrence, row.before, row.match, row.after].join('\u0000');
  }

  function findOptions() {
    const on = (id) => !!(el(id) && el(id).checked);
    return { matchCase: on('find-case'), wholeWord: on('find-word') };
  }

  async function readDeckForFind() {
    if (!(await commitFirst())) return null;
    const count = await invoke('get_total_slides');
    const slides = [];
    for (let index = 0; index < (whole(count) ? count : 0); index += 1) {
      const raw = (await invoke('get_slide_raw', { index })) || {};
      const text = (v) => (typeof v === 'string' ? v : '');
      const slide = { html: text(raw.html), title: text(raw.title), notes: text(raw.notes),
        transition: typeof raw.transition === 'string' && raw.transition !== '' ? raw.transition : null };
      if (raw.transition_source !== undefined) slide.transitionSource = raw.transition_source;
      slides.push(slide);
    }
    return slides;
  }

  function findStatus(text) {
    const status = el('find-status');
    if (status) status.textContent = text;
  }

  function replaceAllEnabled(on) {
    const button = el('find-replace-all');
    if (button) button.disabled = !on;
  }

  function findRow(row) {
    const item = document.createElement('li');
    item.className = 'find-row';
    const go = document.createElement('button');
    go.type = 'button';
    go.className = 'find-row-go';
    const where = document.createElement('span');
    where.className = 'find-row-where';
    where.textContent = 'Slide ' + (row.slide + 1) + ' \u00b7 ' + (FIELD_LABELS[row.field] || row.field);
    const words = document.createElement('span');
    words.className = 'find-row-text';
    const mark = document.createElement('mark');
    mark.textContent = row.match;
    // Slide text decoded from markup can hold "<": it goes in as text.
    words.append(document.createTextNode(row.before), mark, document.createTextNode(row.after));
    go.append(where, words);
    go.addEventListener('click', () => {
      if (row.slide !== currentSlideIndex) loadSlide(row.slide);
    });
    const replace = document.createElement('button');
    replace.type = 'button';
    replace.className = 'btn-secondary find-row-replace';
    replace.textContent = 'Replace';
    replace.addEventListener('click', () => {
      replaceOneMatch(row).catch((err) => toast('Replace failed: ' + messageOf(err), 'error'));
    });
    item.append(go, replace);
    return item;
  }

  function drawFindRows(rows) {
    findRows = rows;
    const list = el('find-results');
    if (list) list.replaceChildren(...rows.map(findRow));
  }

  async function runFind(prefix) {
    const query = field('find-query');
    if (query === '') {
      drawFindRows([]);
      findStatus('');
      replaceAllEnabled(false);
      return;
    }
    const slides = await readDeckForFind();
    if (!slides) {
      drawFindRows([]);
      findStatus('The search did not run because the open slide could not be saved.');
      replaceAllEnabled(false);
      return;
    }
    const found = FindReplace.findInDeck(slides, query, findOptions());
    drawFindRows(found.rows);
    let text;
    if (found.total === 0) text = 'No matches.';
    else {
      text = plural(found.total, 'match', 'matches');
      if (found.total > found.rows.length) text += ', the first ' + found.rows.length + ' are listed';
      else text += ' in ' + plural(new Set(found.rows.map((r) => r.slide)).size, 'slide', 'slides');
    }
    findStatus((prefix || '') + text);
    replaceAllEnabled(found.total !== 0);
  }

  function searchNow(prefix) {
    clearTimeout(findTimer);
    findTimer = null;
    return runFind(prefix).catch((err) => toast('Search failed: ' + messageOf(err), 'error'));
  }

  function searchSoon() {
    clearTimeout(findTimer);
    findTimer = setTimeout(() => {
      findTimer = null;
      searchNow();
    }, 200);
  }

  async function writeChangedSlides(before, after, changed) {
    for (const index of changed) {
      const slide = after[index];
      await invoke('save_slide', {
        index,
        html: slide.html,
        title: slide.title !== '' ? slide.title : 'Slide ' + (index + 1),
        notes: slide.notes !== '' ? slide.notes : null,
        transition: slide.transition,
        effectsCss: effectsCssFor(slide.transition, SlideDoc.parseSlideDocument(slide.html).body, slide.transitionSource),
      });
    }
    markClean();
    await loadSlide(currentSlideIndex);
    await refreshSlidePanel();
  }

  async function replaceOneMatch(row) {
    const query = field('find-query');
    const slides = query === '' ? null : await readDeckForFind();
    if (!slides) return;
    const options = findOptions();
    const now = FindReplace.findInDeck(slides, query, options, Number.MAX_SAFE_INTEGER).rows;
    const wanted = rowIdentity(row);
    const still = now.find((r) => rowIdentity(r) === wanted);
    if (!still) {
      toast('That slide has changed, so the list was updated', 'info');
      await searchNow();
      return;
    }
    const done = FindReplace.replaceInDeck(slides, query, field('find-replacement'), options,
      { slide: still.slide, field: still.field, occurrence: still.occurrence });
    if (done.count > 0) await writeChangedSlides(slides, done.slides, done.changed);
    await searchNow();
  }

  async function replaceAllMatches() {
    const query = field('find-query');
    if (query === '') return;
    const slides = await readDeckForFind();
    if (!slides) return;
    const done = FindReplace.replaceInDeck(slides, query, field('find-replacement'), findOptions());
    if (done.count === 0) {
      await searchNow();
      return;
    }
    const what = plural(done.count, 'match', 'matches') + ' in ' + plural(done.changed.length, 'slide', 'slides');
    const sure = await confirmDialog('Undo cannot bring them back.', { title: 'Replace ' + what + '?', ok: 'Replace' });
    if (!sure) return;
    await writeChangedSlides(slides, done.slides, done.changed);
    toast('Replaced ' + what, 'success');
    await searchNow('Replaced ' + done.count + ' in ' + plural(done.changed.length, 'slide', 'slides') + '. ');
  }

  function openFind(focusReplace) {
    const modal = el('find-modal');
    if (!modal) return;
    modal.classList.remove('hidden');
    const query = el('find-query');
    const selection = canvasSelection();
    const words = selection && typeof selection.text === 'string' ? selection.text : '';
    // A word selected on the slide is the likeliest thing to look for.
    if (query && query.value === '' && words !== '' && words.length < 60 && !/[\r\n]/.test(words)) query.value = words;
    if (focusReplace) {
      const box = el('find-replacement');
      if (box) box.focus();
    } else if (query) {
      query.focus();
      query.select();
    }
    searchSoon();
  }

  function closeFind() {
    const modal = el('find-modal');
    if (modal) modal.classList.add('hidden');
  }

  function initFindReplace() {
    if (!window.FindReplace) return;
    onClick('home-find', () => openFind(false));
    onClick('home-replace', () => openFind(true));
    const query = el('find-query');
    if (query) {
      query.addEventListener('input', searchSoon);
      query.addEventListener('keydown', (e) => {
        if (e.key !== 'Enter') return;
        e.preventDefault();
        searchNow();
      });
    }
    for (const id of ['find-case', 'find-word']) {
      const box = el(id);
      if (box) box.addEventListener('change', searchSoon);
    }
    const all = el('find-replace-all');
    if (all) {
      all.disabled = true;
      all.addEventListener('click', () => {
        replaceAllMatches().catch((err) => toast('Replace failed: ' + messageOf(err), 'error'));
      });
    }
    for (const id of ['find-close', 'find-done']) {
      const b = el(id);
      if (b) b.addEventListener('click', closeFind);
    }
  }

  // ---- galleries, the element pane and the icon picker -------------------------------------

  function escapeText(text) {
    return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  }

  function pickElement(item) {
    if (item.pick === 'image') {
      importImage();
      return;
    }
    insertElement('\n' + item.html + '\n');
    toast(item.name + ' inserted', 'success');
  }

  function elementItems() {
    const E = window.Elements;
    if (!E || !Array.isArray(E.ELEMENTS)) return [];
    return E.ELEMENTS.map((e) => ({
      id: e.id || e.name, name: e.name, icon: escapeText(e.icon), category: e.category, html: e.html, pick: e.pick,
    }));
  }

  function initShapesGallery() {
    const S = window.Shapes;
    const G = window.RibbonGallery;
    if (!S || !G || !Array.isArray(S.SHAPES)) return;
    const items = S.SHAPES.map((shape) => ({ id: shape.id || shape.name, name: shape.name, icon: escapeText(shape.icon), shape }));
    const onPick = (item) => {
      insertIntoSlide(S.markup(item.shape, { onSlide: true }));
      toast(item.name + ' inserted', 'success');
    };
    for (const [expander, panel, prefix] of [['home-btn-shapes', 'home-shapes-gallery', 'home-'], ['btn-shapes', 'shapes-gallery', '']]) {
      if (!el(expander) || !el(panel)) continue;
      G.create({ expander: el(expander), panel: el(panel), items, inline: 0, idPrefix: prefix, onPick });
      wired.add(expander);
    }
  }

  function initElementsGallery() {
    const G = window.RibbonGallery;
    const items = elementItems();
    if (!G || items.length === 0 || !el('btn-elements') || !el('elements-gallery')) return;
    G.create({
      expander: el('btn-elements'), panel: el('elements-gallery'), strip: el('elements-strip'), items, inline: 4,
      groups: Array.from(window.Elements.CATEGORIES), onPick: pickElement,
    });
    wired.add('btn-elements');
    const strip = el('elements-strip');
    if (strip) for (const tile of strip.querySelectorAll('button[id]')) wired.add(tile.id);
  }

  let draggedElement = null;

  function initElementLibrary() {
    const list = el('element-list');
    const items = elementItems();
    if (!list || items.length === 0) return;
    const search = el('element-search');
    const draw = () => {
      const q = search ? search.value.trim().toLowerCase() : '';
      list.replaceChildren();
      for (const category of window.Elements.CATEGORIES) {
        const members = items.filter((i) => i.category === category &&
          (q === '' || i.name.toLowerCase().includes(q) || i.category.toLowerCase().includes(q)));
        if (members.length === 0) continue;
        const head = document.createElement('div');
        head.className = 'element-group';
        head.textContent = category;
        list.appendChild(head);
        for (const item of members) {
          const b = document.createElement('button');
          b.type = 'button';
          b.className = 'element-item';
          b.draggable = true;
          b.title = item.name;
          const icon = document.createElement('span');
          icon.className = 'element-icon';
          icon.innerHTML = item.icon;
          const name = document.createElement('span');
          name.className = 'element-name';
          name.textContent = item.name;
          b.append(icon, name);
          b.addEventListener('click', () => pickElement(item));
          b.addEventListener('dragstart', (e) => {
            e.dataTransfer.setData('text/plain', item.html);
            e.dataTransfer.effectAllowed = 'copy';
            draggedElement = item;
          });
          b.addEventListener('dragend', () => { draggedElement = null; });
          list.appendChild(b);
        }
      }
    };
    if (search) search.addEventListener('input', draw);
    draw();
  }

  function initCanvasDrop() {
    const stack = el('canvas-stack');
    if (!stack) return;
    stack.addEventListener('dragover', (e) => {
      // Files and text from elsewhere keep their own handling.
      if (!draggedElement) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = 'copy';
      stack.classList.add('drop-target');
    });
    stack.addEventListener('dragleave', () => stack.classList.remove('drop-target'));
    stack.addEventListener('drop', (e) => {
      stack.classList.remove('drop-target');
      if (!draggedElement) return;
      e.preventDefault();
      const item = draggedElement;
      draggedElement = null;
      if (item.pick === 'image') {
        importImage();
        return;
      }
      const placed = canvasSelection() && mutateSelection((node) => insertAfter(node, item.html));
      if (!placed) setBody(getCMValue('body') + '\n' + item.html + '\n');
      toast(item.name + ' added', 'success');
    });
  }

  function initDockTabs() {
    const tabs = Array.from(document.querySelectorAll('.dock-tab'));
    for (const tab of tabs) {
      tab.addEventListener('click', () => {
        for (const other of tabs) other.classList.toggle('active', other === tab);
        for (const pane of document.querySelectorAll('.dock-pane')) pane.classList.toggle('active', pane.id === 'dock-' + tab.dataset.dock);
      });
    }
  }

  const ICON_PAGE = 240;
  const iconPicker = { activeSet: 'bootstrap', query: '' };

  function drawIconSets() {
    const I = window.IconLib;
    const sets = el('icon-sets');
    if (!sets) return;
    const counts = I.counts();
    sets.replaceChildren(...I.SETS.map((set) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.className = 'template-cat' + (set.key === iconPicker.activeSet ? ' active' : '');
      b.textContent = set.label + ' (' + (counts[set.key] || 0) + ')';
      b.addEventListener('click', () => {
        iconPicker.activeSet = set.key;
        drawIconSets();
        drawIcons();
      });
      return b;
    }));
  }

  function drawIcons() {
    const I = window.IconLib;
    const grid = el('icon-grid');
    if (!grid) return;
    const names = I.search(iconPicker.activeSet, iconPicker.query);
    const shown = names.slice(0, ICON_PAGE);
    grid.replaceChildren(...shown.map((name) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.className = 'icon-tile';
      b.title = name;
      b.innerHTML = I.preview(iconPicker.activeSet, name, 22);
      b.addEventListener('click', () => {
        insertIntoSlide(I.markup(iconPicker.activeSet, name));
        el('icon-modal').classList.add('hidden');
        toast(name + ' inserted', 'success');
      });
      return b;
    }));
    const note = el('icon-note');
    if (note) {
      note.textContent = names.length > shown.length
        ? 'Showing ' + shown.length + ' of ' + names.length + ' matches. Refine the search to see more.'
        : names.length + (names.length === 1 ? ' icon.' : ' icons.');
    }
  }

  async function openIconPicker() {
    const modal = el('icon-modal');
    const note = el('icon-note');
    modal.classList.remove('hidden');
    if (note) note.textContent = 'Loading icons...';
    try {
      await window.IconLib.load();
    } catch (err) {
      if (note) note.textContent = 'Could not load the icon set: ' + messageOf(err);
      return;
    }
    drawIconSets();
    drawIcons();
    const search = el('icon-search');
    if (search) search.focus();
  }

  function initIconPicker() {
    if (!window.IconLib || !el('icon-modal') || !el('icon-grid')) return;
    onClick('btn-insert-icon', () => openIconPicker());
    const search = el('icon-search');
    if (search) {
      search.addEventListener('input', () => {
        iconPicker.query = search.value;
        drawIcons();
      });
    }
    const close = el('icon-close');
    if (close) close.addEventListener('click', () => el('icon-modal').classList.add('hidden'));
  }

  // ---- equations --------------------------------------------------------------------------
  //
  // An equation keeps its source on the element, so selecting it reopens
  // what was typed rather than an opaque block of MathML.

  let editingEquationPath = null;
  let editingEquationHtml = null;
  let equationPresetsFilled = false;

  function renderEquationPreview() {
    const E = window.Equations;
    const box = el('eq-preview');
    if (!E || !box) return;
    // Every text of the source is escaped: the markup holds no tag of the person's.
    box.innerHTML = E.toMathML(field('eq-source'), { display: true });
  }

  // The start tag of an element's markup, to the first ">" outside quotes.
  function startTagOf(markup) {
    let quote = null;
    for (let i = 0; i < markup.length; i += 1) {
      const ch = markup[i];
      if (quote) {
        if (ch === quote) quote = null;
      } else if (ch === '"' || ch === "'") {
        quote = ch;
      } else if (ch === '>') {
        return markup.slice(0, i + 1);
      }
    }
    return markup;
  }

  function showEquationModal() {
    const E = window.Equations;
    const modal = el('equation-modal');
    const source = el('eq-source');
    if (!E || !modal || !source) return;
    editingEquationPath = null;
    editingEquationHtml = null;
    let tex = '';
    const selection = canvasSelection();
    if (selection && selection.role === 'equation' && Array.isArray(selection.path)) {
      const text = getCMValue('body');
      const range = SlideDoc.findElementRange(text, selection.path);
      const markup = range ? text.slice(range.start, range.end) : '';
      // Read by the page's own parser from the start tag alone, inert, so
      // every entity a rewrite of the body may have used reads back.
      const start = startTagOf(markup);
      const holder = /\sdata-od-tex="/.test(start)
        ? new DOMParser().parseFromString('<body>' + start + '</body>', 'text/html').body.firstElementChild : null;
      if (holder && holder.hasAttribute('data-od-tex')) {
        tex = holder.getAttribute('data-od-tex');
        editingEquationPath = selection.path.slice();
        editingEquationHtml = markup;
      }
    }
    source.value = tex;
    const apply = el('eq-apply');
    if (apply) apply.textContent = editingEquationPath ? 'Update' : 'Insert';
    const presets = el('eq-preset');
    if (presets && !equationPresetsFilled) {
      equationPresetsFilled = true;
      const none = document.createElement('option');
      none.value = '';
      none.textContent = 'Choose an example';
      presets.appendChild(none);
      for (const preset of E.PRESETS) {
        const option = document.createElement('option');
        option.value = preset.tex;
        option.textContent = preset.name;
        presets.appendChild(option);
      }
    }
    if (presets) presets.value = '';
    renderEquationPreview();
    modal.classList.remove('hidden');
    source.focus();
  }

  function hideEquationModal() {
    const modal = el('equation-modal');
    if (modal) modal.classList.add('hidden');
  }

  function applyEquation() {
    const E = window.Equations;
    if (!E) return;
    const tex = field('eq-source').trim();
    if (tex === '') {
      toast('Type an equation first', 'info');
      return;
    }
    const html = E.markup(tex);
    const updating = editingEquationPath !== null;
    if (updating) {
      const text = getCMValue('body');
      const range = SlideDoc.findElementRange(text, editingEquationPath);
      // Another element now standing at that path is not the equation.
      const same = !!range && text.slice(range.start, range.end) === editingEquationHtml;
      const next = same ? SlideDoc.spliceElementAt(text, editingEquationPath, html) : null;
      if (typeof next !== 'string') {
        toast('Equation is out of date, click it again', 'error');
        return;
      }
      const c = canvasController();
      if (c && typeof c.keepSelection === 'function') c.keepSelection();
      setBody(next);
    } else {
      insertIntoSlide(html);
    }
    editingEquationPath = null;
    editingEquationHtml = null;
    hideEquationModal();
    toast('Equation ' + (updating ? 'updated' : 'inserted'), 'success');
  }

  function initEquations() {
    if (!window.Equations) return;
    onClick('btn-insert-equation', () => showEquationModal());
    onClick('eq-edit', () => showEquationModal());
    onClick('eq-apply', () => applyEquation());
    for (const id of ['eq-cancel', 'eq-close']) {
      const button = el(id);
      if (button) button.addEventListener('click', () => hideEquationModal());
    }
    const source = el('eq-source');
    if (source) source.addEventListener('input', () => renderEquationPreview());
    const presets = el('eq-preset');
    if (presets) {
      presets.addEventListener('change', () => {
        if (presets.value === '' || !source) return;
        source.value = presets.value;
        renderEquationPreview();
      });
    }
    const size = el('eq-size');
    if (size) {
      wired.add('eq-size');
      size.addEventListener('change', () => styleSelection('font-size', size.value));
    }
  }

  // ---- facilitator slides -----------------------------------------------------------------
  //
  // The presenter's private page beside a slide, edited on the same panes,
  // canvas and preview. The pairing belongs to the slide, so the slide list,
  // the numbering and the open index go on meaning the audience deck; only
  // what the surface loads and where a save goes change. The band above
  // the surface says which one is open, since the two often look alike.

  const FACILITATOR_TIP = 'Edit the facilitator slide instead of the audience one';
  const AUDIENCE_TIP = 'Back to the audience slide';

  function refreshFacilitatorUI(hasPair) {
    const paired = !!hasPair;
    const band = el('facilitator-band');
    if (band) band.hidden = !editingFacilitator;
    const add = el('facilitator-add');
    if (add) add.hidden = paired;
    const edit = el('facilitator-edit');
    if (edit) {
      edit.hidden = !paired;
      const tip = editingFacilitator ? AUDIENCE_TIP : FACILITATOR_TIP;
      edit.title = tip;
      edit.setAttribute('aria-label', tip);
    }
    const remove = el('facilitator-remove');
    if (remove) remove.hidden = !paired;
    // Title, notes and transition belong to the audience slide.
    for (const id of ['slide-title', 'slide-notes', 'slide-transition']) {
      const box = el(id);
      if (box) box.disabled = editingFacilitator;
    }
    ribbonPanels().effects.refreshTransitionUI();
  }

  async function editFacilitatorSlide() {
    // Opening the other surface would replace edits that could not be saved.
    if (isDirty && !(await saveCurrentSlide())) return;
    const index = currentSlideIndex;
    let raw;
    try {
      raw = await invoke('get_facilitator_slide_raw', { index });
      if (raw === null || raw === undefined) {
        await invoke('create_facilitator_slide', { index });
        raw = await invoke('get_facilitator_slide_raw', { index });
      }
      if (raw === null || raw === undefined) throw new Error('could not open the facilitator slide');
    } catch (err) {
      log('editFacilitatorSlide error:', err);
      toast('Failed to open facilitator slide: ' + messageOf(err), 'error');
      return;
    }
    // The person moved on while the page was read.
    if (index !== currentSlideIndex || isDirty) return;
    editingFacilitator = true;
    setEditorContent(typeof raw.html === 'string' ? raw.html : '');
    frameShows = null;
    if (canvas) {
      canvas.keepPaths([]);
      canvas.clear();
    }
    refreshFacilitatorUI(true);
    markClean();
    updatePreview();
    log('editing facilitator slide for', index);
  }

  async function editAudienceSlide() {
    // Going on would load the audience slide over presenter-only text, and
    // the next save would write that text into the audience slide.
    if (isDirty && !(await saveCurrentSlide())) return;
    // The slide is read again: the facilitator save may have changed the
    // deck's blocks. The mode ends once the audience slide is in the panes.
    await loadSlide(currentSlideIndex);
  }

  async function saveFacilitatorSlide() {
    const index = currentSlideIndex;
    try {
      let written = false;
      for (let attempt = 0; attempt < 5 && !written; attempt += 1) {
        const revision = editRevision;
        await invoke('save_facilitator_slide', { index, html: getEditorContent() });
        written = editRevision === revision;
      }
      if (!written) {
        toast('The slide kept changing while it was being saved, so it is still unsaved. Save again.', 'error');
        return false;
      }
      markClean();
      toast('Facilitator slide saved', 'success');
      updatePreview();
      log('saved facilitator slide for', index);
      return true;
    } catch (err) {
      log('saveFacilitatorSlide error:', err);
      toast('Failed to save: ' + messageOf(err), 'error');
      return false;
    }
  }

  async function removeFacilitatorSlide() {
    // There is no undo for a deck operation, and what is on a facilitator
    // slide exists nowhere else.
    const sure = await confirmDialog('The notes, timings and answers on the facilitator slide go with it. The audience slide is not touched.',
      { title: 'Delete the facilitator slide?', ok: 'Delete' });
    if (!sure) return;
    const index = currentSlideIndex;
    try {
      await invoke('remove_facilitator_slide', { index });
    } catch (err) {
      log('removeFacilitatorSlide error:', err);
      toast('Failed to remove: ' + messageOf(err), 'error');
      return;
    }
    // Unsaved facilitator edits go with it. Until the audience slide is
    // read, the panes hold no slide, so nothing of them is written anywhere.
    editingFacilitator = false;
    panesHold = null;
    markClean();
    await loadSlide(index);
    toast('Facilitator slide removed', 'success');
  }

  // The Slide Show tab's facilitator group.
  function initSlideShow() {
    onClick('facilitator-add', () => editFacilitatorSlide());
    onClick('facilitator-edit', () => (editingFacilitator ? editAudienceSlide() : editFacilitatorSlide()));
    onClick('facilitator-remove', () => removeFacilitatorSlide());
    const exit = el('facilitator-band-exit');
    if (exit) exit.addEventListener('click', () => editAudienceSlide());
    ribbonPanels().show.initSlideShow();
  }

  // ---- the keyboard -------------------------------------------------------------------------

  function isField(node) {
    return !!node && node.nodeType === 1 && (node.matches('input, textarea, select') || node.isContentEditable);
  }

  function typingIn(node) {
    return isField(node) || !!(node && node.closest && node.closest('.CodeMirror'));
  }

  function dialogOpen() {
    return !!document.querySelector('.modal:not(.hidden)');
  }

  function filePageOpen() {
    const page = window.Backstage;
    return !!(page && typeof page.isOpen === 'function' && page.isOpen());
  }

  // Every open dialog closed as its own Cancel closes it.
  function closeDialogs() {
    let closed = false;
    for (const modal of Array.from(document.querySelectorAll('.modal:not(.hidden)'))) {
      closed = true;
      if (pendingQuestion && pendingQuestion.modal === modal) pendingQuestion.cancel();
      else if (modal.id === 'new-slide-modal') hideNewSlideModal();
      else if (modal.id === 'section-modal') closeSectionDialog();
      else modal.classList.add('hidden');
    }
    return closed;
  }

  function onEditorKey(e) {
    // The start page is the File page over an editor with no deck.
    if (!showing(el('editor')) || presentationInfo === null) return;
    const ctrl = e.ctrlKey || e.metaKey;
    const key = e.key;
    const lower = typeof key === 'string' && key.length === 1 ? key.toLowerCase() : key;
    const focus = document.activeElement;
    if (ctrl && lower === 's') {
      // A code pane and the whole-document box save through their own keys.
      if (focus && ((focus.closest && focus.closest('.CodeMirror')) || focus.id === 'code-editor')) return;
      e.preventDefault();
      saveDeck();
      return;
    }
    if (ctrl && (lower === 'z' || lower === 'y')) {
      const cm = cmInstances.body;
      const active = getActiveCM();
      if (!cm || isField(focus) || cm.hasFocus() || (active && active.hasFocus())) return;
      e.preventDefault();
      undoRedo(e.shiftKey || lower === 'y');
      return;
    }
    if (ctrl && (lower === 'f' || lower === 'h') && !e.altKey && !e.shiftKey) {
      if (presentationInfo === null || filePageOpen()) return;
      e.preventDefault();
      openFind(lower === 'h');
      return;
    }
    if (ctrl && lower === 'm' && !e.shiftKey && !e.altKey) {
      if (typingIn(focus) || dialogOpen() || filePageOpen() || canvasTextEditOpen()) return;
      e.preventDefault();
      addSlideAfter(currentSlideIndex);
      return;
    }
    if (ctrl && lower === 'n') {
      e.preventDefault();
      showNewSlideModal();
      return;
    }
    if (ctrl && lower === 'd') {
      e.preventDefault();
      if (selectedObjects().length > 0) duplicateElement();
      else duplicateSlide();
      return;
    }
    if (key === 'Delete' && !typingIn(focus)) {
      e.preventDefault();
      deleteSlide();
      return;
    }
    if (key === 'F5') {
      e.preventDefault();
      presentMode(e.shiftKey ? currentSlideIndex : 0);
      return;
    }
    if (key === 'F6') {
      e.preventDefault();
      presenterMode();
      return;
    }
    if (key === 'Escape') {
      if (stopPainter() || closeDialogs()) {
        e.preventDefault();
        return;
      }
      if (filePageOpen()) {
        e.preventDefault();
        window.Backstage.close();
      }
    }
  }

  // ---- the slide list's own keys and menus ----------------------------------------------

  function initSlideListActions() {
    const dock = el('dock-slides');
    if (!dock) return;
    dock.addEventListener('keydown', (e) => {
      if (e.key !== 'Enter' || e.ctrlKey || e.metaKey || e.altKey || e.shiftKey) return;
      const item = e.target;
      if (!item || !item.classList || !item.classList.contains('slide-item')) return;
      e.preventDefault();
      addSlideAfter(Number(item.dataset.index));
    });
    dock.addEventListener('contextmenu', (e) => {
      if (e.target.closest && e.target.closest('.slide-item, .slide-section')) return;
      e.preventDefault();
      showSlideListMenu(e.clientX, e.clientY);
    });
    dock.addEventListener('click', (e) => {
      if (e.target.closest && e.target.closest('.slide-list-add')) addSlideAfter(totalSlides - 1);
    });
  }

  function initKeyboardShortcuts() {
    initSlideListActions();
    document.addEventListener('keydown', onEditorKey);
  }

  // ---- the code panes' menu ----------------------------------------------------------------

  function paneAt(target) {
    if (!target || !target.closest) return null;
    const box = target.closest('.struct-pane');
    if (!box) return null;
    const key = box.id.replace(/^pane-/, '');
    return PANES.some((p) => p.key === key) ? key : null;
  }

  function menuPasteRefused() {
    toast('Paste with Ctrl+V. The clipboard is only readable from a keystroke.', 'info');
  }

  async function copyText(text) {
    try {
      if (navigator.clipboard && typeof navigator.clipboard.writeText === 'function') {
        await navigator.clipboard.writeText(text);
        return true;
      }
    } catch (_) {
      // Falls back to the document's copy command below.
    }
    const area = document.createElement('textarea');
    area.value = text;
    area.style.position = 'fixed';
    area.style.opacity = '0';
    area.style.left = '-1000px';
    document.body.appendChild(area);
    area.select();
    let done = false;
    try {
      done = document.execCommand('copy');
    } catch (_) {
      done = false;
    }
    area.remove();
    return done;
  }

  function paneMenuItems(key) {
    const cm = cmInstances[key];
    const area = textareaOf(key);
    const readOnly = cm ? !!cm.getOption('readOnly') : !!(area && area.readOnly);
    const selection = cm ? cm.getSelection() : area ? area.value.slice(area.selectionStart, area.selectionEnd) : '';
    const focus = () => (cm ? cm.focus() : area && area.focus());
    const replace = (text) => {
      if (cm) cm.replaceSelection(text);
      else if (area) area.setRangeText(text, area.selectionStart, area.selectionEnd, 'end');
    };
    return [
      { label: 'Cut', shortcut: 'Mod+X',
        disabled: readOnly ? 'This editor is read-only.' : selection === '' ? 'Select some code to cut it.' : false,
        action: async () => {
          if (await copyText(selection)) replace('');
          focus();
        } },
      { label: 'Copy', shortcut: 'Mod+C', disabled: selection === '' ? 'Select some code to copy it.' : false,
        action: async () => {
          await copyText(selection);
          focus();
        } },
      { label: 'Paste', shortcut: 'Mod+V', disabled: readOnly ? 'This editor is read-only.' : false,
        action: async () => {
          focus();
          try {
            replace(await navigator.clipboard.readText());
          } catch (_) {
            menuPasteRefused();
          }
        } },
      { separator: true },
      { label: 'Select All', shortcut: 'Mod+A', disabled: false,
        action: () => {
          focus();
          if (cm) cm.execCommand('selectAll');
          else if (area) area.select();
        } },
    ];
  }

  function installPaneMenu() {
    const menu = window.ContextMenu;
    if (!menu || typeof menu.install !== 'function') return;
    menu.install({
      label: 'Deck',
      provide: (e, target) => {
        const key = paneAt(target || e.target);
        return key ? paneMenuItems(key) : null;
      },
    });
  }

  // ---- the View tab, the page shape and the deck's fields -------------------------------

  // They live in modules of their own, handed what of the editor they use.
  const viewTab = window.EditorView && typeof window.EditorView.create === 'function' ? window.EditorView.create({
    view,
    invoke,
    log,
    onClick,
    wire: (id) => wired.add(id),
    editMode: () => currentEditMode,
    setEditMode: (mode) => setEditMode(mode),
    canvas: () => canvas,
    manipulator: () => manipulator,
    presenterMode: () => presenterMode(),
    setThumbnails: (on) => { thumbnailsEnabled = !!on; },
    refreshSlidePanel: () => refreshSlidePanel(),
    loadSlide: (index) => loadSlide(index),
    slideDragging: (item, index) => slideDragging(item, index),
    currentIndex: () => currentSlideIndex,
    slideInfos: (count) => slideInfos(count),
    sectionNames: () => sectionNames,
    runsOf: (names) => runsOf(names),
    sectionHeader: (run, where) => sectionHeader(run, where),
  }) : null;

  function syncViewControls() {
    if (viewTab) viewTab.syncViewControls();
  }

  function layoutCanvas() {
    if (viewTab) viewTab.layoutCanvas();
  }

  function initView() {
    if (viewTab) viewTab.initView();
  }

  function normalisedSize(size) {
    const S = window.SlideSize;
    if (S && typeof S.normalise === 'function') return S.normalise(size);
    const record = size && typeof size === 'object' ? size : {};
    const number = (value, fallback) => {
      const n = Number(value);
      if (!Number.isFinite(n) || n === 0) return fallback;
      return n < 0 ? 1 : Math.round(n);
    };
    return {
      mode: record.mode === 'fixed' ? 'fixed' : 'responsive',
      width: number(record.width, 1920),
      height: number(record.height, 1080),
      preset: typeof record.preset === 'string' ? record.preset : '16-9',
      css: '',
    };
  }

  const pageSetup = window.EditorPageSetup && typeof window.EditorPageSetup.create === 'function' ? window.EditorPageSetup.create({
    view,
    invoke,
    log,
    toast,
    messageOf,
    onClick,
    wire: (id) => wired.add(id),
    normalisedSize,
    layoutCanvas: () => layoutCanvas(),
    isDirty: () => isDirty,
    saveCurrentSlide: () => saveCurrentSlide(),
    loadSlide: (index) => loadSlide(index),
    currentIndex: () => currentSlideIndex,
    refreshSlidePanelLazy: () => refreshSlidePanelLazy(),
    setSizeReload: (fn) => { reloadSlideSize = fn; },
  }) : null;

  // The page shape is read again for every deck: set-up ran before one was open.
  function initSlideSize() {
    if (pageSetup) pageSetup.initSlideSize();
  }

  function initFields() {
    if (pageSetup) pageSetup.initFields();
  }

  // ---- the deck's theme, its own style sheet and its design tokens -------------------------

  // What a new deck starts with; the host writes the same when a deck has
  // no theme.
  const DEFAULT_THEME = Object.freeze({ background: '#ffffff', foreground: '#16181d', accent: '#c23049', secondary: '#5b3fa8' });
  const THEME_INPUTS = Object.freeze({ background: 'theme-bg', foreground: 'theme-fg', accent: 'theme-accent', secondary: 'theme-secondary' });
  const THEME_EDIT_INPUTS = Object.freeze({
    background: 'theme-edit-bg', foreground: 'theme-edit-fg', accent: 'theme-edit-accent', secondary: 'theme-edit-secondary',
  });
  const CHOICE_SELECTS = Object.freeze({
    font_heading: 'theme-edit-heading', font_body: 'theme-edit-body', radius: 'theme-edit-radius', shadow: 'theme-edit-shadow',
  });
  const AS_DESIGNED = 'As designed';
  // The deck's font, corner and shadow names; "" leaves each template its own.
  const themeChoices = { font_heading: '', font_body: '', radius: '', shadow: '' };
  let globalCssCodeMirror = null;

  // A colour picker holds only "#rrggbb".
  function pickerColour(value) {
    const m = typeof value === 'string' ? /^#?([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(value.trim()) : null;
    if (!m) return null;
    const d = m[1].toLowerCase();
    return '#' + (d.length === 3 ? d[0] + d[0] + d[1] + d[1] + d[2] + d[2] : d);
  }

  function pickedPalette() {
    const out = {};
    for (const [key, id] of Object.entries(THEME_INPUTS)) {
      const input = el(id);
      out[key] = input ? input.value : DEFAULT_THEME[key];
    }
    return out;
  }

  function currentTheme() {
    const theme = pickedPalette();
    for (const key of Object.keys(themeChoices)) if (themeChoices[key] !== '') theme[key] = themeChoices[key];
    return theme;
  }

  function setPalette(colours) {
    for (const [key, id] of Object.entries(THEME_INPUTS)) {
      const input = el(id);
      const colour = colours ? pickerColour(colours[key]) : null;
      if (input && colour) {
        input.value = colour;
        input.dispatchEvent(new Event('input'));
      }
    }
  }

  // The one writer of the deck's theme: the host stores it whole, works out
  // the other colours and rewrites every slide, so everything drawn before
  // is stale afterwards.
  async function applyTheme() {
    const theme = currentTheme();
    try {
      await invoke('update_manifest_metadata', { theme });
    } catch (err) {
      toast('Failed to update theme: ' + messageOf(err), 'error');
      return false;
    }
    if (presentationInfo) presentationInfo.theme = theme;
    await refreshDeckStyles();
    refreshThemeControls();
    await loadSlide(currentSlideIndex);
    await refreshSlidePanel();
    await updatePreview();
    toast('Theme applied to all slides', 'success');
    return true;
  }

  function resetTheme() {
    for (const key of Object.keys(themeChoices)) themeChoices[key] = '';
    setPalette(DEFAULT_THEME);
    return applyTheme();
  }

  // A deck without a theme, or without some colour, is drawn in the
  // default one, so that is what the controls show.
  function loadThemeToUI(theme) {
    const t = theme && typeof theme === 'object' ? theme : {};
    const colours = {};
    for (const key of Object.keys(THEME_INPUTS)) colours[key] = pickerColour(t[key]) || DEFAULT_THEME[key];
    setPalette(colours);
    for (const key of Object.keys(themeChoices)) themeChoices[key] = typeof t[key] === 'string' ? t[key] : '';
    refreshThemeControls();
  }

  function refreshThemeControls() {
    const T = window.Themes;
    if (!T) return;
    const strip = el('variants-strip');
    const list = T.variants(pickedPalette());
    for (let i = 0; i < Math.max(list.length, 5); i += 1) {
      let button = el('variant-' + i);
      const variant = list[i];
      if (!variant) {
        if (button) button.hidden = true;
        continue;
      }
      if (!button) {
        if (!strip) continue;
        // Made once and then changed in place: fitting the ribbon to a
        // narrow window may have moved it into the group's More menu.
        button = document.createElement('button');
        button.type = 'button';
        button.id = 'variant-' + i;
        button.className = 'variant-swatch';
        button.addEventListener('click', () => {
          const chosen = T.variants(pickedPalette())[i];
          if (!chosen) return;
          setPalette(chosen.theme);
          applyTheme();
        });
        strip.appendChild(button);
        wired.add(button.id);
      }
      button.hidden = false;
      button.dataset.shed = String(list.length - i);
      button.title = variant.name;
      button.setAttribute('aria-label', 'Variant: ' + variant.name);
      button.setAttribute('aria-pressed', i === 0 ? 'true' : 'false');
      button.innerHTML = T.swatch(variant.theme);
    }
    const effects = el('theme-effects');
    if (effects) {
      if (effects.options.length === 0) {
        const option = (value, text) => {
          const o = document.createElement('option');
          o.value = value;
          o.textContent = text;
          return o;
        };
        effects.appendChild(option('', 'Effects'));
        for (const effect of T.EFFECTS) effects.appendChild(option(effect.id, effect.name));
        const custom = option('custom', 'Custom');
        custom.hidden = true;
        effects.appendChild(custom);
      }
      const effect = T.effectOf(themeChoices);
      effects.value = effect !== '' ? effect : (themeChoices.radius !== '' || themeChoices.shadow !== '' ? 'custom' : '');
    }
  }

  function fillChoiceSelect(select, first, rows) {
    if (!select || select.options.length > 0) return;
    for (const row of (first === null ? [] : [{ id: '', name: first }]).concat(rows)) {
      const o = document.createElement('option');
      o.value = row.id;
      o.textContent = row.name;
      select.appendChild(o);
    }
  }

  function initThemeOptions() {
    const T = window.Themes;
    // The pickers write nothing by themselves; Apply Theme does.
    for (const id of Object.values(THEME_INPUTS)) if (el(id)) wired.add(id);
    const effects = el('theme-effects');
    if (effects) {
      wired.add('theme-effects');
      effects.addEventListener('change', () => {
        const effect = T ? T.EFFECTS.find((e) => e.id === effects.value) : null;
        if (!effect) {
          refreshThemeControls();
          return;
        }
        themeChoices.radius = effect.radius;
        themeChoices.shadow = effect.shadow;
        applyTheme();
      });
    }
    const modal = el('theme-modal');
    onClick('btn-edit-theme', () => {
      if (!modal || !T) return;
      const picked = pickedPalette();
      for (const [key, id] of Object.entries(THEME_EDIT_INPUTS)) if (el(id)) el(id).value = picked[key];
      fillChoiceSelect(el('theme-edit-heading'), null, T.FONTS);
      fillChoiceSelect(el('theme-edit-body'), null, T.FONTS);
      fillChoiceSelect(el('theme-edit-radius'), AS_DESIGNED, T.RADII);
      fillChoiceSelect(el('theme-edit-shadow'), AS_DESIGNED, T.SHADOWS);
      for (const [key, id] of Object.entries(CHOICE_SELECTS)) {
        const select = el(id);
        if (!select) continue;
        select.value = themeChoices[key];
        if (select.value !== themeChoices[key]) select.value = '';
      }
      modal.classList.remove('hidden');
    });
    const hide = () => {
      if (modal) modal.classList.add('hidden');
    };
    for (const id of ['theme-close', 'theme-cancel']) {
      const b = el(id);
      if (b) b.addEventListener('click', hide);
    }
    const apply = el('theme-apply');
    if (apply) {
      apply.addEventListener('click', () => {
        const colours = {};
        for (const [key, id] of Object.entries(THEME_EDIT_INPUTS)) if (el(id)) colours[key] = el(id).value;
        setPalette(colours);
        for (const [key, id] of Object.entries(CHOICE_SELECTS)) if (el(id)) themeChoices[key] = el(id).value;
        hide();
        applyTheme();
      });
    }
    refreshThemeControls();
  }

  // The preset gallery: picking one shows its colours in the pickers and
  // applies them with the deck's own font, corner and shadow choices.
  function initThemeGallery() {
    const T = window.Themes;
    const G = window.RibbonGallery;
    if (!T || !G || typeof G.create !== 'function') return;
    const strip = el('themes-strip');
    const expander = el('btn-themes');
    const gallery = G.create({
      strip,
      expander,
      panel: el('themes-gallery'),
      groups: T.GROUPS,
      idPrefix: 'theme-',
      items: T.THEMES.map((t) => ({ id: t.id, name: t.name, icon: T.swatch(t), category: t.group })),
      onPick: (item) => {
        const preset = T.THEMES.find((t) => t.id === item.id);
        if (!preset) return;
        setPalette(T.palette(preset));
        applyTheme();
      },
    });
    if (!gallery) return;
    if (expander) wired.add(expander.id);
    if (strip) for (const tile of strip.querySelectorAll('button[id]')) wired.add(tile.id);
  }

  function tokenDeps() {
    return { themeCss: io && typeof io.themeCss === 'function' ? io.themeCss : () => '' };
  }

  async function copyTokenReference(text) {
    if (await copyText(text)) toast('Copied ' + text, 'success');
    else toast('Could not copy: ' + text, 'error');
  }

  function tokenControl(row, render) {
    const T = window.Themes;
    if (row.kind === 'colour' && row.editable) {
      const input = document.createElement('input');
      input.type = 'color';
      input.value = pickerColour(row.value) || DEFAULT_THEME[row.key] || '#000000';
      input.setAttribute('aria-label', row.label);
      input.addEventListener('change', async () => {
        setPalette({ [row.key]: input.value });
        await applyTheme();
        render();
      });
      return input;
    }
    if (row.kind === 'colour') {
      const swatch = document.createElement('span');
      swatch.className = 'tokens-swatch';
      // Set through the style object, never as markup.
      swatch.style.background = row.value;
      return swatch;
    }
    const select = document.createElement('select');
    select.setAttribute('aria-label', row.label);
    const table = !T ? [] : row.kind === 'font' ? T.FONTS : row.kind === 'radius' ? T.RADII : T.SHADOWS;
    fillChoiceSelect(select, row.kind === 'font' ? 'Template default' : AS_DESIGNED, table.filter((r) => r.id !== ''));
    select.value = row.name;
    select.addEventListener('change', async () => {
      themeChoices[row.key] = select.value;
      await applyTheme();
      render();
    });
    return select;
  }

  function renderTokens() {
    const D = window.DeckTokens;
    const list = el('tokens-list');
    if (!D || !list) return;
    list.replaceChildren();
    let group = null;
    for (const row of D.rows(currentTheme(), tokenDeps())) {
      if (row.group !== group) {
        group = row.group;
        const head = document.createElement('div');
        head.className = 'tokens-group';
        head.textContent = group;
        list.appendChild(head);
      }
      const line = document.createElement('div');
      line.className = 'tokens-row';
      line.dataset.token = row.token;
      const about = document.createElement('div');
      const label = document.createElement('span');
      label.className = 'tokens-label';
      label.textContent = row.label;
      const name = document.createElement('code');
      name.className = 'tokens-name';
      name.textContent = row.token;
      about.append(label, name);
      if (row.note) {
        const note = document.createElement('span');
        note.className = 'tokens-note';
        note.textContent = row.note;
        about.appendChild(note);
      }
      const control = document.createElement('div');
      control.appendChild(tokenControl(row, renderTokens));
      const value = document.createElement('span');
      value.className = 'tokens-value';
      value.textContent = row.value || '';
      const copy = document.createElement('button');
      copy.type = 'button';
      copy.className = 'btn-secondary';
      copy.textContent = 'Copy';
      const reference = 'var(' + row.token + ')';
      copy.title = 'Copy ' + reference;
      copy.setAttribute('aria-label', 'Copy ' + reference);
      copy.addEventListener('click', () => copyTokenReference(reference));
      line.append(about, control, value, copy);
      list.appendChild(line);
    }
  }

  async function exportTokens(kind) {
    const D = window.DeckTokens;
    if (!D) return;
    const json = kind === 'json';
    const text = json ? D.toJson(currentTheme(), tokenDeps()) : D.toCss(currentTheme(), tokenDeps());
    const title = presentationInfo && typeof presentationInfo.title === 'string' && presentationInfo.title !== ''
      ? presentationInfo.title : 'presentation';
    try {
      const path = await invoke('save_export_file', {
        data: Array.from(new TextEncoder().encode(text)),
        defaultName: title + '-tokens.' + (json ? 'json' : 'css'),
        filterName: json ? 'Design tokens' : 'Style sheet',
        filterExt: [json ? 'json' : 'css'],
      });
      if (typeof path === 'string') toast('Design tokens saved', 'success');
    } catch (err) {
      toast('Could not save the design tokens: ' + messageOf(err), 'error');
    }
  }

  async function importTokens(input) {
    const D = window.DeckTokens;
    const file = input.files && input.files[0];
    // Cleared at once, so that the same file can be chosen again.
    input.value = '';
    if (!file || !D) return;
    let text;
    try {
      text = await file.text();
    } catch (err) {
      toast('Could not read that file: ' + messageOf(err), 'error');
      return;
    }
    const answer = D.fromText(text, tokenDeps());
    if (answer.error) {
      toast(answer.error, 'error');
      return;
    }
    const colours = {};
    for (const [key, value] of Object.entries(answer.theme)) {
      if (Object.prototype.hasOwnProperty.call(THEME_INPUTS, key)) colours[key] = value;
      else themeChoices[key] = value;
    }
    setPalette(colours);
    if (answer.applied > 0) await applyTheme();
    renderTokens();
    let words = 'Read ' + answer.applied + ' design token' + (answer.applied === 1 ? '' : 's');
    if (answer.ignored.length > 0) words += ', ' + answer.ignored.length + ' not used (' + answer.ignored.join('; ') + ')';
    toast(words, answer.ignored.length > 0 ? 'info' : 'success');
  }

  function initTokens() {
    const modal = el('tokens-modal');
    if (!window.DeckTokens || !modal || !el('tokens-list')) return;
    onClick('btn-design-tokens', () => {
      renderTokens();
      modal.classList.remove('hidden');
    });
    for (const id of ['tokens-close', 'tokens-done']) {
      const b = el(id);
      if (b) b.addEventListener('click', () => modal.classList.add('hidden'));
    }
    const json = el('tokens-export-json');
    if (json) json.addEventListener('click', () => exportTokens('json'));
    const css = el('tokens-export-css');
    if (css) css.addEventListener('click', () => exportTokens('css'));
    const file = el('tokens-import-file');
    if (file) file.addEventListener('change', () => importTokens(file));
  }

  async function openGlobalCSSModal() {
    const modal = el('global-css-modal');
    const area = el('global-css-editor');
    if (!modal || !area) return;
    let css;
    try {
      css = await invoke('get_global_css');
    } catch (err) {
      toast('Failed to load global CSS: ' + messageOf(err), 'error');
      return;
    }
    const text = typeof css === 'string' ? css : '';
    if (!globalCssCodeMirror && typeof window.CodeMirror === 'function' && typeof window.CodeMirror.fromTextArea === 'function') {
      globalCssCodeMirror = window.CodeMirror.fromTextArea(area, {
        mode: 'css', lineNumbers: true, lineWrapping: true, indentUnit: 2, tabSize: 2, indentWithTabs: false,
      });
    }
    if (globalCssCodeMirror) globalCssCodeMirror.setValue(text);
    else area.value = text;
    modal.classList.remove('hidden');
    if (globalCssCodeMirror) setTimeout(() => globalCssCodeMirror.refresh(), 50);
  }

  function initGlobalCSSModal() {
    const modal = el('global-css-modal');
    if (!modal) return;
    const hide = () => modal.classList.add('hidden');
    const save = el('global-css-save');
    if (save) {
      save.addEventListener('click', async () => {
        const area = el('global-css-editor');
        const css = globalCssCodeMirror ? globalCssCodeMirror.getValue() : (area ? area.value : '');
        try {
          await invoke('save_global_css', { css });
        } catch (err) {
          toast('Failed to save global CSS: ' + messageOf(err), 'error');
          return;
        }
        await refreshDeckStyles();
        hide();
        toast('Global CSS saved', 'success');
        await updatePreview();
      });
    }
    for (const id of ['global-css-cancel', 'global-css-close']) {
      const b = el(id);
      if (b) b.addEventListener('click', hide);
    }
  }

  // ---- the template catalogue ---------------------------------------------------------------

  const FAMILY_SITE = 'https://ovraoffice.example';

  // The account site's address: the setting without its trailing slashes,
  // else the family's own site.
  async function accountSite() {
    if (window.Account && typeof window.Account.site === 'function') return window.Account.site();
    try {
      const value = await invoke('get_setting', { key: 'accountSite' });
      const site = typeof value === 'string' ? value.trim().replace(/\/+$/, '') : '';
      if (site !== '') return site;
    } catch (_) {
      // The family's site stands.
    }
    return FAMILY_SITE;
  }

  // Nothing waits for the catalogue: a list that lands later shows the next
  // time a picker is drawn.
  function refreshPlatformTemplates() {
    const library = window.TemplateLibrary;
    if (!library || typeof library.templates !== 'function') return;
    Promise.resolve(library.templates()).then((list) => {
      platformTemplates = Array.isArray(list) ? list : [];
    }, (err) => log('platform templates unavailable:', err));
  }

  function initTemplateLibrary() {
    const library = window.TemplateLibrary;
    if (!library || typeof library.init !== 'function') return;
    library.init({ invoke, site: accountSite, log });
    refreshPlatformTemplates();
  }

  // ---- the File page -----------------------------------------------------------------------

  // What only the editor knows of the File page: the unsaved question, the
  // tab memory and whether a deck is open. The page controller adds the
  // host's and its own hooks to these; without it they go to the File page
  // directly.
  function backstageHooks() {
    return {
      onOpen: () => {
        const active = document.querySelector('.ribbon-tab.active');
        tabBeforeBackstage = active ? active.dataset.tab : null;
        for (const tab of document.querySelectorAll('.ribbon-tab')) tab.classList.remove('active');
      },
      onClose: () => {
        if (tabBeforeBackstage) activateTab(tabBeforeBackstage);
        tabBeforeBackstage = null;
      },
      hasDeck: () => presentationInfo !== null,
      confirm: (go) => confirmSaveBeforeAction(go),
      log,
    };
  }

  function initBackstage() {
    const page = window.Backstage;
    if (!page || typeof page.init !== 'function') return;
    const hooks = backstageHooks();
    if (typeof window.initBackstage === 'function') {
      window.initBackstage(hooks);
      return;
    }
    page.init({
      onOpen: hooks.onOpen,
      onClose: hooks.onClose,
      recentFiles: () => invoke('get_recent_files'),
      forgetRecent: (path) => invoke('remove_recent_file', { path }),
      hasDeck: hooks.hasDeck,
      startBlank: () => (typeof window.createBlankPresentation === 'function' ? window.createBlankPresentation() : null),
      openDeck: (path) => confirmSaveBeforeAction(async () => {
        try {
          await invoke('open_recent', { path });
          if (typeof window.loadPresentationForEditing === 'function') await window.loadPresentationForEditing(path);
        } catch (err) {
          toast('Could not open that presentation: ' + messageOf(err), 'error');
        }
      }),
      log,
    });
  }

  // File page commands whose features come later: dimmed, saying so.
  const LATER = ['btn-file-export-folder', 'btn-file-export-pdf', 'btn-file-export-pptx', 'btn-file-export-audio'];
  const NOT_YET = 'This version of Deck cannot do this yet';

  function dimLaterCommands() {
    for (const id of LATER) {
      for (const control of [el(id), ...document.querySelectorAll('[data-bs-proxy="' + id + '"]')]) {
        if (!control) continue;
        control.disabled = true;
        control.title = NOT_YET;
      }
    }
  }

  // ---- formatting panels -------------------------------------------------------------------

  // The ribbon's formatting and arranging controls live in their own
  // module; they reach the slide only through the operations here.
  let panels = null;

  function initFormatPanels() {
    const P = window.FormatPanels;
    if (!P || typeof P.install !== 'function') return;
    panels = P.install({
      wire: (id) => wired.add(id),
      onClick,
      toast,
      messageOf,
      invoke,
      promptDialog,
      canvas: () => canvas,
      slideOpen: () => !!slideEnvelope,
      selection: canvasSelection,
      selectedObjects,
      getBody: () => getCMValue('body'),
      setBody: setBodyText,
      edited,
      parse: parseBodyMarkup,
      walkPath,
      pathIn,
      spliceChecked,
      wholeBody,
      mutateSelection,
      styleSelection,
      setShapeAttr,
      applyStyles,
      applyStylesEach,
      applyTextValue,
      wrapSelection,
      paneSelectionText,
      getActiveCM,
      markDirty,
      updatePreview,
      insertIntoSlide,
      appendEmptyRow,
      moveObjects,
      designWidth: () => (view.size && view.size.mode === 'fixed' && view.size.width > 0 ? view.size.width : 1920),
    });
    panels.initArrangeAndAnimate();
    panels.initFontAndParagraph();
    panels.initListControls();
    panels.initTableControls();
    panels.initContextualPanels();
  }

  // ---- opening a deck, set-up ---------------------------------------------------------------

  async function openEditor(info) {
    presentationInfo = info;
    const page = window.Backstage;
    if (page && typeof page.dismiss === 'function' && typeof page.isOpen === 'function' && page.isOpen()) page.dismiss();
    totalSlides = info && whole(info.total_slides) ? info.total_slides : 0;
    currentSlideIndex = 0;
    panesHold = null;
    editingFacilitator = false;
    isDirty = false;
    everChanged = false;
    loadThemeToUI(info ? info.theme : null);
    await refreshDeckStyles();
    await refreshSlidePanel();
    await loadSlide(0);
    restoreTitle();
    markClean();
    refreshDeckFile();
    setEditMode('visual');
    if (typeof reloadSlideSize === 'function') await reloadSlideSize();
    await ribbonPanels().show.refreshShowTab();
  }

  function forgetDeck() {
    presentationInfo = null;
  }

  function init() {
    step('initCodeMirror', initCodeMirror);
    step('initExporter', initExporter);
    step('initCanvas', initCanvas);
    step('initEquations', initEquations);
    step('initIconPicker', initIconPicker);
    step('initModelPicker', () => ribbonPanels().review.initModelPicker());
    step('initFields', initFields);
    step('initActions', () => ribbonPanels().review.initActions());
    step('initSlideSize', initSlideSize);
    step('initFormatPainter', initFormatPainter);
    step('initFindReplace', initFindReplace);
    step('initLayout', initLayout);
    step('initElementLibrary', initElementLibrary);
    step('initElementsGallery', initElementsGallery);
    step('initShapesGallery', initShapesGallery);
    step('initThemeGallery', initThemeGallery);
    step('initThemeOptions', initThemeOptions);
    step('initTokens', initTokens);
    step('initRibbonIcons', initRibbonIcons);
    step('initModelLibrary', () => ribbonPanels().review.initModelLibrary());
    step('initSlideShow', initSlideShow);
    step('initReview', () => ribbonPanels().review.initReview());
    step('initTemplateLibrary', initTemplateLibrary);
    step('initBackstage', initBackstage);
    step('initCanvasDrop', initCanvasDrop);
    step('initDockTabs', initDockTabs);
    step('initDockResize', initDockResize);
    step('initTransitions', () => ribbonPanels().effects.initTransitions());
    step('initAnimations', () => ribbonPanels().effects.initAnimations());
    step('initInspectorControls', initInspectorControls);
    step('initStructuredTabs', initStructuredTabs);
    step('initRibbon', initRibbon);
    step('initRibbonButtons', initRibbonButtons);
    step('initFormatPanels', initFormatPanels);
    step('initSections', initSections);
    step('initView', initView);
    step('initNarration', () => ribbonPanels().show.initNarration());
    step('initTimingEditor', () => ribbonPanels().show.initTimingEditor());
    step('initProperties', initProperties);
    step('initGlobalCSSModal', initGlobalCSSModal);
    step('initNewPresentationModal', initNewPresentationModal);
    step('initNewSlideModal', initNewSlideModal);
    step('initKeyboardShortcuts', initKeyboardShortcuts);
    step('initTextareaShortcuts', initTextareaShortcuts);
    step('initPreviewScaling', initPreviewScaling);
    step('initSplitDivider', initSplitDivider);
    installPaneMenu();
    dimLaterCommands();
    dimUnwiredRibbon();
    const canvasFrame = el('visual-preview');
    if (canvasFrame) canvasFrame.addEventListener('load', canvasLoaded);

    const panes = PANES.map((p) => cmInstances[p.key]).filter(Boolean);
    if (cmInstances.body) {
      for (const cm of panes) cm.on('change', () => updatePreviewDebounced());
    } else {
      for (const pane of PANES) {
        const box = el(pane.textarea);
        if (box) box.addEventListener('input', () => updatePreviewDebounced());
      }
    }
    log('editor initialized');
  }

  // ---- start -----------------------------------------------------------------------------

  installCloseGuard();
  installFileWatch();
  try {
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', init);
    else init();
  } catch (err) {
    console.error('[editor] init failed:', err);
  }

  const api = {
    restoreTitle,
    openEditor,
    forgetDeck,
    importPptx,
    showNewPresentationModal,
    convertExportPdf(options) {
      if (!exporter) throw new Error('This build cannot export PDF files.');
      return exporter.exportToPdf(Object.assign({}, options, { convert: true }));
    },
    convertExportPptx(options) {
      if (!exporter) throw new Error('This build cannot write PowerPoint files.');
      return exporter.exportToPptx(Object.assign({}, options, { convert: true }));
    },
    get convertDeck() { return presentationInfo; },
    sameFilePath,
    effectsCssFor,
    saveCurrentSlide,
    addSlideAfter,
    saveBeforeUpdate,
    confirmSaveBeforeAction,
    installCloseGuard,
    installFileWatch,
    get currentSlideIndex() { return currentSlideIndex; },
    // The canvas selection for other parts of the page: the primary
    // object's description (or null), and every report as it comes.
    get canvasSelection() { return canvasSelection(); },
    onCanvasSelect,
    get isDirty() { return isDirty; },
    // Whether an edit is still on its way to the canvas: a click in the
    // copy on show now may land in one about to be replaced.
    get previewPending() { return previewTimer !== null || previewsRunning > 0; },
  };
  return Object.freeze(api);
})();

// The page controller looks for the editor on the window.
window.Editor = Editor;
