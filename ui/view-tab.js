/* EditorView: the View tab, the console under the slide and the slide
 * sorter. How the editor shows the deck: the workspace, the panels, the
 * zoom of the slide frame, the guides over it and the device it is shown
 * on. Nothing here changes a slide.
 *
 * The editor hands `create` the few operations of its own this needs
 * (loading a slide, the edit mode, the slide list, the canvas); the rest
 * is the page's.
 */
(function (root) {
  'use strict';

  const VIEW_DEFAULTS = Object.freeze({
    sidebar: true, notes: true, thumbnails: true, inspector: true, console: false,
    ruler: false, grid: false, guides: false, snap: false, safe: false,
  });
  const VIEW_PREFS_KEY = 'viewPrefs';
  // The ruler band (18 px ruler and its gap) and a device's bezel.
  const RULER_BAND = 22;
  const RULER = 18;
  const BEZEL = 28;
  const CONSOLE_KEEP = 500;
  const CONSOLE_TEXT = 2000;
  const CONSOLE_LEVELS = ['log', 'info', 'warn', 'error', 'debug'];
  const PANEL_TILES = Object.freeze({
    'panel-sidebar': 'sidebar', 'panel-notes': 'notes', 'panel-thumbnails': 'thumbnails',
    'panel-inspector': 'inspector', 'panel-console': 'console',
  });
  const GUIDE_BOXES = Object.freeze({
    'guide-ruler': 'ruler', 'guide-guides': 'guides', 'guide-safe': 'safe', 'guide-grid': 'grid', 'guide-snap': 'snap',
  });
  const DEVICE_TILES = Object.freeze({ 'device-desktop': 'desktop', 'device-tablet': 'tablet', 'device-mobile': 'mobile' });
  const SORTER_TIP = 'Click to go to this slide, double-click to edit it, drag to move it';

  /** Switches read from a remembered text: each known switch given as a
   * boolean replaces its default; anything else leaves the defaults. */
  function mergePrefs(text) {
    const out = Object.assign({}, VIEW_DEFAULTS);
    if (typeof text !== 'string') return out;
    let read;
    try {
      read = JSON.parse(text);
    } catch (_) {
      return out;
    }
    if (!read || typeof read !== 'object' || Array.isArray(read)) return out;
    for (const key of Object.keys(VIEW_DEFAULTS)) {
      if (typeof read[key] === 'boolean') out[key] = read[key];
    }
    return out;
  }

  /** One console line as kept: a level the bridge reports, else "log";
   * the text as text, cut to its length limit. */
  function consoleLine(entry) {
    const e = entry && typeof entry === 'object' ? entry : {};
    const level = CONSOLE_LEVELS.includes(e.level) ? e.level : 'log';
    const text = e.text === undefined || e.text === null ? '' : String(e.text).slice(0, CONSOLE_TEXT);
    return { level, text };
  }

  function errorCountText(lines) {
    const n = lines.filter((l) => l.level === 'error').length;
    if (n === 0) return '';
    return n === 1 ? '1 error' : n + ' errors';
  }

  function create(core) {
    const view = core.view;
    const doc = root.document;
    const el = (id) => doc.getElementById(id);
    const log = (...args) => core.log(...args);
    const invoke = (cmd, args) => core.invoke(cmd, args);
    const showing = (node) => !!node && !node.classList.contains('hidden');
    view.prefs = Object.assign({}, VIEW_DEFAULTS, view.prefs || {});
    if (!Array.isArray(view.consoleLines)) view.consoleLines = [];
    let wheelZoom = null;
    // The wheel's reading, a fraction so a pinch's small steps add up.
    let wheelPct = 100;
    let sorterRender = 0;

    // ---- placing the frame ----------------------------------------------------------

    function layoutCanvas() {
      const stack = el('canvas-stack');
      const scroller = el('canvas-scroll');
      const V = root.ViewLayout;
      if (!stack || !scroller || !V || !showing(stack) || scroller.clientWidth <= 0) return;
      if (stack.closest('.view-off')) return;
      stack.classList.toggle('with-ruler', !!view.prefs.ruler);
      const band = view.prefs.ruler ? RULER_BAND : 0;
      const bezel = view.device !== 'desktop' ? BEZEL : 0;
      const pane = { w: scroller.clientWidth - band - bezel, h: scroller.clientHeight - band - bezel };
      const box = V.frameBox(pane, view.size, view.device, view.zoom);
      view.pct = box.pct;
      const frame = el('canvas-frame');
      if (frame) {
        frame.style.width = box.frame.w + 'px';
        frame.style.height = box.frame.h + 'px';
        frame.style.setProperty('--od-grid', V.gridStep(box.frame.w) + 'px');
      }
      const screen = el('canvas-screen');
      if (screen) {
        screen.classList.toggle('device', !!box.screen);
        screen.style.width = box.screen ? box.screen.w + 'px' : '';
        screen.style.height = box.screen ? box.screen.h + 'px' : '';
      }
      const outer = box.screen || box.frame;
      stack.classList.toggle('zoomed', outer.w > pane.w + 1 || outer.h > pane.h + 1);
      stack.classList.toggle('letterboxed', !box.fills);
      drawRulers(box);
      syncZoomControls();
      const handles = core.manipulator();
      if (handles && typeof handles.refresh === 'function') handles.refresh();
    }

    function rulerUnits() {
      const V = root.ViewLayout;
      if (view.size && view.size.mode === 'fixed') return Math.max(1, Number(view.size.width) || 1920);
      const device = V && V.DEVICES ? V.DEVICES[view.device] : null;
      if (device) return device.width;
      return 1920;
    }

    function uiColour(name, fallback) {
      const value = root.getComputedStyle(el('canvas-stack') || doc.documentElement).getPropertyValue(name).trim();
      return value !== '' ? value : fallback;
    }

    function drawRuler(canvas, length, units, side) {
      const V = root.ViewLayout;
      const ratio = root.devicePixelRatio || 1;
      const long = Math.max(1, Math.round(length));
      const w = side ? RULER : long;
      const h = side ? long : RULER;
      canvas.width = Math.round(w * ratio);
      canvas.height = Math.round(h * ratio);
      canvas.style.width = w + 'px';
      canvas.style.height = h + 'px';
      const g = canvas.getContext('2d');
      if (!g) return;
      g.setTransform(ratio, 0, 0, ratio, 0, 0);
      g.fillStyle = uiColour('--od-ui-surface', '#ffffff');
      g.fillRect(0, 0, w, h);
      const ink = uiColour('--od-ui-text-muted', '#667');
      g.strokeStyle = ink;
      g.fillStyle = ink;
      g.lineWidth = 1;
      g.font = '9px system-ui, sans-serif';
      g.textBaseline = 'top';
      for (const tick of V.rulerTicks(long, units)) {
        const at = Math.round(tick.at) + 0.5;
        const size = tick.major ? 8 : 4;
        g.beginPath();
        if (side) {
          g.moveTo(RULER, at);
          g.lineTo(RULER - size, at);
        } else {
          g.moveTo(at, RULER);
          g.lineTo(at, RULER - size);
        }
        g.stroke();
        if (!tick.major || tick.label === null) continue;
        if (side) {
          g.save();
          g.translate(1, at + 2);
          g.rotate(-Math.PI / 2);
          g.textAlign = 'right';
          g.fillText(tick.label, 0, 0);
          g.restore();
        } else {
          g.textAlign = 'left';
          g.fillText(tick.label, at + 2, 1);
        }
      }
    }

    function drawRulers(box) {
      if (!view.prefs.ruler || !root.ViewLayout || !box || !box.frame) return;
      const top = el('ruler-h');
      const side = el('ruler-v');
      const units = rulerUnits();
      const sideUnits = Math.round(units * box.frame.h / Math.max(1, box.frame.w));
      if (top) drawRuler(top, box.frame.w, units, false);
      if (side) drawRuler(side, box.frame.h, sideUnits, true);
    }

    // ---- zoom -----------------------------------------------------------------------

    function setZoom(zoom) {
      view.zoom = zoom;
      layoutCanvas();
    }

    function zoomValues() {
      const V = root.ViewLayout;
      const steps = V ? Array.from(V.ZOOM_STEPS) : [];
      if (!steps.includes(view.pct)) steps.push(view.pct);
      return steps.sort((a, b) => a - b);
    }

    function syncZoomControls() {
      const select = el('view-zoom');
      if (select) {
        const values = zoomValues().map(String);
        const now = Array.from(select.options).map((o) => o.value);
        if (now.join(',') !== values.join(',')) {
          select.replaceChildren(...values.map((v) => {
            const option = doc.createElement('option');
            option.value = v;
            option.textContent = v + '%';
            return option;
          }));
        }
        select.value = String(view.pct);
      }
      const fit = view.zoom && view.zoom.fit;
      pressed('zoom-fit-width', fit === 'width');
      pressed('zoom-fit-slide', fit === 'slide');
    }

    function stepZoom(direction) {
      const V = root.ViewLayout;
      if (!V) return;
      setZoom({ pct: V.stepZoom(view.pct, direction) });
    }

    // Only a dialog that holds the page stops the wheel: the Selection
    // pane and Find and Replace leave the slide in use beside them.
    function dialogOpen() {
      return !!doc.querySelector('.modal:not(.hidden):not(.selection-pane):not(.find-modal)');
    }

    function attachWheel() {
      const W = root.OvraWheelZoom;
      const V = root.ViewLayout;
      if (!W || typeof W.attach !== 'function' || !V) return;
      const steps = V.ZOOM_STEPS;
      wheelZoom = W.attach({
        target: doc,
        min: steps[0],
        max: steps[steps.length - 1],
        enabled: () => !dialogOpen() && showing(el('canvas-stack')) && !(el('editor-content') || {}).classList.contains('view-off'),
        get: () => {
          if (Math.round(wheelPct) !== view.pct) wheelPct = view.pct;
          return wheelPct;
        },
        set: (value) => {
          wheelPct = value;
          setZoom({ pct: value });
        },
        scroller: () => el('canvas-scroll'),
      });
    }

    /** A Ctrl wheel the slide frame reported, handed to the wheel zoom as
     * if the page had heard it. */
    function frameWheel(p) {
      if (!wheelZoom || !p) return;
      wheelZoom.handle({
        ctrlKey: true, metaKey: true, deltaY: Number(p.deltaY) || 0, deltaMode: Number(p.deltaMode) || 0,
        clientX: Number(p.clientX) || 0, clientY: Number(p.clientY) || 0,
        preventDefault() {}, stopPropagation() {},
      });
    }

    // ---- workspaces and panels ---------------------------------------------------------

    function setWorkspace(ws) {
      view.workspace = ws;
      const sorter = el('slide-sorter');
      const content = el('editor-content');
      if (ws === 'sorter') {
        if (sorter) sorter.classList.remove('hidden');
        if (content) content.classList.add('view-off');
        renderSorter();
      } else {
        if (sorter) sorter.classList.add('hidden');
        if (content) content.classList.remove('view-off');
        core.setEditMode(ws === 'split' ? 'split' : 'visual');
        const canvas = core.canvas();
        const preview = ws === 'preview';
        if (canvas) {
          canvas.setSelectMode(!preview);
          if (preview) {
            // Nothing is picked again when the slide reloads either.
            canvas.keepPaths([]);
            canvas.clear();
          }
        }
        const handles = core.manipulator();
        if (handles && typeof handles.setEnabled === 'function') handles.setEnabled(!preview);
      }
      applyPanels();
      syncViewControls();
    }

    function codeShowing() {
      const mode = core.editMode();
      return mode === 'split' || mode === 'code';
    }

    function applyPanels() {
      const p = view.prefs;
      for (const node of [el('slide-panel'), el('dock-handle')]) if (node) node.classList.toggle('view-off', !p.sidebar);
      const inspector = doc.querySelector('.properties-panel');
      if (inspector) inspector.classList.toggle('view-off', !p.inspector);
      // The one notes box is moved, so what is typed and its listeners go along.
      const notes = el('slide-notes');
      const host = el('notes-host');
      const home = el('notes-home');
      if (notes && host && home) {
        const into = p.notes ? host : home;
        if (notes.parentElement !== into) into.appendChild(notes);
      }
      const label = el('slide-notes-label');
      if (label) label.hidden = !!p.notes;
      const sorter = view.workspace === 'sorter';
      const dock = el('view-dock');
      if (dock) dock.classList.toggle('hidden', sorter || !(p.notes || p.console));
      const notesPane = el('notes-pane');
      if (notesPane) notesPane.classList.toggle('hidden', !p.notes);
      const consolePane = el('console-pane');
      if (consolePane) consolePane.classList.toggle('hidden', !p.console);
      if (p.console) renderConsole();
      const stack = el('canvas-stack');
      if (stack) {
        stack.classList.toggle('show-grid', !!p.grid);
        stack.classList.toggle('show-guides', !!p.guides);
        stack.classList.toggle('show-safe', !!p.safe);
      }
      root.requestAnimationFrame(() => layoutCanvas());
    }

    function writePrefs() {
      Promise.resolve()
        .then(() => invoke('set_setting', { key: VIEW_PREFS_KEY, value: JSON.stringify(view.prefs) }))
        .catch((err) => log('viewPrefs could not be written:', err));
    }

    function setPref(key, value) {
      if (!Object.prototype.hasOwnProperty.call(VIEW_DEFAULTS, key)) return;
      const before = view.prefs[key];
      view.prefs[key] = !!value;
      if (key === 'thumbnails' && before !== view.prefs[key]) {
        core.setThumbnails(view.prefs[key]);
        core.refreshSlidePanel();
      }
      applyPanels();
      syncViewControls();
      writePrefs();
    }

    function pressed(id, on) {
      const tile = el(id);
      if (tile) tile.setAttribute('aria-pressed', on ? 'true' : 'false');
    }

    function checked(id, on) {
      const tile = el(id);
      if (tile) tile.setAttribute('aria-checked', on ? 'true' : 'false');
    }

    function syncViewControls() {
      const mode = core.editMode();
      const ws = view.workspace;
      pressed('view-design', ws === 'design' && mode === 'visual');
      pressed('view-split', ws !== 'sorter' && mode === 'split');
      pressed('view-preview', ws === 'preview' && mode === 'visual');
      pressed('view-sorter', ws === 'sorter');
      for (const [id, key] of Object.entries(PANEL_TILES)) checked(id, view.prefs[key]);
      checked('panel-code', ws !== 'sorter' && codeShowing());
      for (const [id, key] of Object.entries(GUIDE_BOXES)) {
        const box = el(id);
        if (box) box.checked = !!view.prefs[key];
      }
      for (const [id, device] of Object.entries(DEVICE_TILES)) pressed(id, view.device === device);
      const theme = root.UiTheme && typeof root.UiTheme.resolve === 'function' ? root.UiTheme.resolve() : 'light';
      pressed('theme-light', theme !== 'dark');
      pressed('theme-dark', theme === 'dark');
    }

    async function loadViewPrefs() {
      let text = null;
      try {
        text = await invoke('get_setting', { key: VIEW_PREFS_KEY });
      } catch (err) {
        log('viewPrefs could not be read:', err);
      }
      if (typeof text === 'string') {
        try {
          JSON.parse(text);
        } catch (err) {
          log('viewPrefs is not readable, the defaults stay:', err);
        }
        view.prefs = mergePrefs(text);
      }
      core.setThumbnails(view.prefs.thumbnails);
    }

    // ---- the console -------------------------------------------------------------------

    function renderConsole() {
      const lines = view.consoleLines;
      const count = el('console-count');
      if (count) count.textContent = errorCountText(lines);
      const box = el('console-log');
      if (!view.prefs.console || !box) return;
      if (lines.length === 0) {
        const empty = doc.createElement('div');
        empty.className = 'console-empty';
        empty.textContent = "Nothing printed. Anything the slide's scripts log or throw shows up here.";
        box.replaceChildren(empty);
        return;
      }
      box.replaceChildren(...lines.map((line) => {
        const row = doc.createElement('div');
        row.className = 'console-line ' + line.level;
        row.textContent = line.text;
        return row;
      }));
      box.scrollTop = box.scrollHeight;
    }

    function resetConsole() {
      view.consoleLines = [];
      renderConsole();
    }

    function addConsoleLine(entry) {
      view.consoleLines.push(consoleLine(entry));
      if (view.consoleLines.length > CONSOLE_KEEP) view.consoleLines.splice(0, view.consoleLines.length - CONSOLE_KEEP);
      renderConsole();
    }

    // ---- the sorter --------------------------------------------------------------------

    function pageSize() {
      if (view.size && view.size.mode === 'fixed') {
        return { w: Math.max(1, Number(view.size.width) || 1920), h: Math.max(1, Number(view.size.height) || 1080) };
      }
      const design = root.ViewLayout ? root.ViewLayout.RESPONSIVE_DESIGN : { width: 1920, height: 1080 };
      return { w: design.width, h: design.height };
    }

    function markActive(index) {
      const sorter = el('slide-sorter');
      if (!sorter) return;
      for (const item of sorter.querySelectorAll('.sorter-item')) {
        const on = Number(item.dataset.index) === index;
        item.classList.toggle('active', on);
        item.setAttribute('aria-selected', on ? 'true' : 'false');
      }
    }

    // The sorter's thumbnails come and go with the view, as the list's do;
    // without the editor's shelf every slide is read at once.
    let sorterShelf = null;
    function shelf() {
      if (!sorterShelf && typeof core.thumbnailShelf === 'function') {
        sorterShelf = core.thumbnailShelf(() => el('slide-sorter'), (frame) => {
          const page = pageSize();
          frame.style.width = page.w + 'px';
          frame.style.height = page.h + 'px';
          scaleFrame(frame);
        });
      }
      return sorterShelf;
    }

    function sorterItem(index, info, html, page, thumbs) {
      const item = doc.createElement('div');
      item.className = 'sorter-item';
      const active = index === core.currentIndex();
      if (active) item.classList.add('active');
      item.tabIndex = 0;
      item.setAttribute('role', 'option');
      item.setAttribute('aria-selected', active ? 'true' : 'false');
      item.draggable = true;
      item.title = SORTER_TIP;
      item.dataset.index = String(index);
      const thumb = doc.createElement('div');
      thumb.className = 'sorter-thumb';
      thumb.style.aspectRatio = page.w + ' / ' + page.h;
      if (thumbs) {
        thumbs.push([thumb, index]);
      } else {
        const frame = doc.createElement('iframe');
        frame.setAttribute('sandbox', 'allow-scripts');
        frame.setAttribute('tabindex', '-1');
        frame.setAttribute('aria-hidden', 'true');
        frame.style.width = page.w + 'px';
        frame.style.height = page.h + 'px';
        frame.srcdoc = typeof html === 'string' ? html : '';
        thumb.appendChild(frame);
      }
      const caption = doc.createElement('div');
      caption.className = 'sorter-caption';
      const number = doc.createElement('span');
      number.className = 'sorter-number';
      number.textContent = String(index + 1);
      const title = doc.createElement('span');
      title.className = 'sorter-title';
      title.textContent = info && typeof info.title === 'string' && info.title !== '' ? info.title : 'Slide ' + (index + 1);
      caption.append(number, title);
      item.append(thumb, caption);

      const open = async () => {
        await core.loadSlide(index);
        setWorkspace('design');
      };
      item.addEventListener('click', async () => {
        await core.loadSlide(index);
        markActive(index);
      });
      item.addEventListener('dblclick', () => open());
      item.addEventListener('keydown', (e) => {
        if (e.key !== 'Enter') return;
        e.preventDefault();
        open();
      });
      core.slideDragging(item, index);
      return item;
    }

    async function renderSorter() {
      const sorter = el('slide-sorter');
      if (!sorter) return;
      const run = ++sorterRender;
      let total;
      try {
        total = await invoke('get_total_slides');
      } catch (err) {
        log('get_total_slides failed:', err);
        return;
      }
      const count = Number.isInteger(total) ? total : 0;
      const tooMany = typeof core.tooManySlides === 'function' ? core.tooManySlides(count) : null;
      if (tooMany) {
        sorter.replaceChildren(tooMany);
        return;
      }
      const infos = await core.slideInfos(count);
      if (run !== sorterRender) return;
      const runs = core.runsOf(core.sectionNames());
      const openers = new Map(runs.filter((r) => !r.lead).map((r) => [r.start, r]));
      const page = pageSize();
      const parts = [];
      const lazy = shelf();
      const thumbs = lazy ? [] : null;
      for (let i = 0; i < count; i += 1) {
        if (openers.has(i)) parts.push(core.sectionHeader(openers.get(i), 'sorter'));
        let html = '';
        if (!lazy) {
          try {
            html = await invoke('get_slide', { index: i });
          } catch (err) {
            log('get_slide failed for slide', i + 1, err);
          }
          if (run !== sorterRender) return;
        }
        parts.push(sorterItem(i, infos[i], html, page, thumbs));
      }
      if (run !== sorterRender) return;
      if (lazy) core.forgetThumbnails();
      sorter.replaceChildren(...parts);
      if (lazy) {
        lazy.sweep();
        for (const [thumb, index] of thumbs) lazy.watch(thumb, index);
      }
      scaleSorter();
      const active = sorter.querySelector('.sorter-item.active');
      if (active && typeof active.scrollIntoView === 'function') active.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    }

    function scaleFrame(frame) {
      const thumb = frame.parentElement;
      const width = parseFloat(frame.style.width) || 1;
      const shown = thumb ? thumb.clientWidth : 0;
      frame.style.transform = 'scale(' + (shown / width) + ')';
    }

    function scaleSorter() {
      const sorter = el('slide-sorter');
      if (!sorter) return;
      for (const frame of sorter.querySelectorAll('.sorter-thumb > iframe')) scaleFrame(frame);
    }

    // ---- start-up -------------------------------------------------------------------------

    function initView() {
      if (!el('view-design')) return;
      const on = (id, fn) => core.onClick(id, fn);
      on('view-design', () => setWorkspace('design'));
      on('view-split', () => setWorkspace('split'));
      on('view-preview', () => setWorkspace('preview'));
      on('view-sorter', () => setWorkspace('sorter'));
      on('view-presenter-mode', () => core.presenterMode());
      on('panel-code', () => setWorkspace(codeShowing() && view.workspace !== 'sorter' ? 'design' : 'split'));
      for (const [id, key] of Object.entries(PANEL_TILES)) on(id, () => setPref(key, !view.prefs[key]));
      for (const [id, key] of Object.entries(GUIDE_BOXES)) {
        const box = el(id);
        if (!box) continue;
        core.wire(id);
        box.addEventListener('change', () => setPref(key, box.checked));
      }
      on('zoom-in', () => stepZoom(1));
      on('zoom-out', () => stepZoom(-1));
      on('zoom-fit-width', () => setZoom({ fit: 'width' }));
      on('zoom-fit-slide', () => setZoom({ fit: 'slide' }));
      const select = el('view-zoom');
      if (select) {
        core.wire('view-zoom');
        select.addEventListener('change', () => {
          const n = Number(select.value);
          setZoom({ pct: Number.isFinite(n) && n > 0 ? n : 100 });
        });
      }
      for (const [id, device] of Object.entries(DEVICE_TILES)) {
        on(id, () => {
          view.device = device;
          layoutCanvas();
          syncViewControls();
        });
      }
      const look = (choice) => {
        if (root.UiTheme && typeof root.UiTheme.set === 'function') root.UiTheme.set(choice);
      };
      on('theme-light', () => look('light'));
      on('theme-dark', () => look('dark'));
      root.addEventListener('ovradeck-ui-theme', () => {
        syncViewControls();
        if (view.prefs.ruler) layoutCanvas();
      });
      attachWheel();
      on('console-clear', () => resetConsole());

      if (typeof root.ResizeObserver === 'function') {
        const scroller = el('canvas-scroll');
        if (scroller) new root.ResizeObserver(() => layoutCanvas()).observe(scroller);
        const sorter = el('slide-sorter');
        if (sorter) new root.ResizeObserver(() => scaleSorter()).observe(sorter);
      }
      loadViewPrefs().then(() => {
        applyPanels();
        syncViewControls();
        if (!view.prefs.thumbnails) core.refreshSlidePanel();
      });
      syncViewControls();
    }

    return Object.freeze({
      initView, layoutCanvas, setZoom, setWorkspace, setPref, applyPanels, syncViewControls, syncZoomControls,
      drawRulers, loadViewPrefs, resetConsole, addConsoleLine, renderConsole, renderSorter, scaleSorter, frameWheel,
      get wheelZoom() { return wheelZoom; },
    });
  }

  const api = Object.freeze({ create, mergePrefs, consoleLine, errorCountText, VIEW_DEFAULTS, VIEW_PREFS_KEY });
  if (typeof module === 'object' && module && module.exports) module.exports = api;
  else root.EditorView = api;
})(typeof window !== 'undefined' ? window : globalThis);
