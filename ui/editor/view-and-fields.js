/* How the editor is laid out and viewed: visual or split mode, the divider
 * and the dock, and the View tab, page shape and header and footer fields. */
Editor.controller('viewAndFields', function (ctx) {
  'use strict';

  const { invoke, el, log, messageOf, toast, onClick } = ctx.common;

  function setStatusMode(text) {
    const mode = el('status-mode');
    if (mode) mode.textContent = text;
  }

  function setEditMode(mode) {
    ctx.currentEditMode = mode === 'split' ? 'split' : 'visual';
    const content = el('editor-content');
    const code = el('structured-editor');
    const stack = el('canvas-stack');
    if (content) content.classList.remove('split-mode');
    if (ctx.currentEditMode === 'visual') {
      if (code) code.classList.add('hidden');
      if (stack) stack.classList.remove('hidden');
      setStatusMode('Visual');
    } else {
      if (content) content.classList.add('split-mode');
      if (code) code.classList.remove('hidden');
      if (stack) stack.classList.remove('hidden');
      ctx.panes.refreshSoon(ctx.panes.getActiveCM());
      setStatusMode('Split');
    }
    ctx.preview.updatePreview();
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
        const cm = ctx.panes.getActiveCM();
        if (cm) cm.refresh();
      };
      const up = () => {
        divider.classList.remove('dragging');
        content.classList.remove('resizing');
        document.removeEventListener('mousemove', move);
        document.removeEventListener('mouseup', up);
        const cm = ctx.panes.getActiveCM();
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

  // ---- the View tab, the page shape and the deck's fields ------------------------------------

  // They live in modules of their own, handed what of the editor they use.
  ctx.viewTab = window.EditorView && typeof window.EditorView.create === 'function' ? window.EditorView.create({
    view: ctx.view,
    invoke,
    log,
    onClick,
    wire: (id) => ctx.wired.add(id),
    editMode: () => ctx.currentEditMode,
    setEditMode: (mode) => setEditMode(mode),
    canvas: () => ctx.canvas,
    manipulator: () => ctx.manipulator,
    presenterMode: () => ctx.slideShow.presenterMode(),
    setThumbnails: (on) => { ctx.thumbnailsEnabled = !!on; },
    refreshSlidePanel: () => ctx.slideList.refreshSlidePanel(),
    loadSlide: (index) => ctx.opening.loadSlide(index),
    slideDragging: (item, index) => ctx.slideList.slideDragging(item, index),
    currentIndex: () => ctx.currentSlideIndex,
    slideInfos: (count) => ctx.slideList.slideInfos(count),
    tooManySlides: (count) => ctx.slideList.tooManySlides(count),
    sectionNames: () => ctx.sectionNames,
    runsOf: (names) => ctx.slideList.runsOf(names),
    sectionHeader: (run, where) => ctx.slideList.sectionHeader(run, where),
    thumbnailShelf: (rootOf, dress) => ctx.thumbnails.shelf(rootOf, dress),
    forgetThumbnails: () => ctx.thumbnails.forgetAll(),
  }) : null;

  function syncViewControls() {
    if (ctx.viewTab) ctx.viewTab.syncViewControls();
  }

  function layoutCanvas() {
    if (ctx.viewTab) ctx.viewTab.layoutCanvas();
  }

  function initView() {
    if (ctx.viewTab) ctx.viewTab.initView();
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
    view: ctx.view,
    invoke,
    log,
    toast,
    messageOf,
    onClick,
    wire: (id) => ctx.wired.add(id),
    normalisedSize,
    layoutCanvas: () => layoutCanvas(),
    isDirty: () => ctx.isDirty,
    saveCurrentSlide: () => ctx.saving.saveCurrentSlide(),
    loadSlide: (index) => ctx.opening.loadSlide(index),
    currentIndex: () => ctx.currentSlideIndex,
    refreshSlidePanelLazy: () => ctx.slideList.refreshSlidePanelLazy(),
    setSizeReload: (fn) => { ctx.reloadSlideSize = fn; },
  }) : null;

  // The page shape is read again for every deck: set-up ran before one was open.
  function initSlideSize() {
    if (pageSetup) pageSetup.initSlideSize();
  }

  function initFields() {
    if (pageSetup) pageSetup.initFields();
  }

  return Object.freeze({
    setEditMode,
    initSplitDivider,
    initDockResize,
    initView,
    initSlideSize,
    initFields,
  });
});
