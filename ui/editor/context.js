/* The editor's one global, `Editor`, and the context its files share: the
 * state more than one of them reads or writes, under one object.
 *
 * The editor holds the deck open for editing, one slide at a time. A slide
 * is held as text in four code panes (Body, CSS, JS and the whole document)
 * cut out of the slide file by SlideDoc and spliced back, so a slide opened
 * and saved keeps every byte nobody edited. The deck is written in two
 * stages: the open slide is committed to the deck with `save_slide`, and
 * the deck's own file is written with Save. Every write is asynchronous
 * while the person keeps typing, so instead of locks each write compares
 * the edit counter before and after.
 *
 * Each file of editor/ is one controller. `Editor.controller(name, build)`
 * runs `build(ctx)` as the file loads and keeps what it answers as
 * `ctx[name]`: a file reaches another's operations as `ctx.panes.getCMValue`
 * and the shared state as `ctx.currentSlideIndex`, never through a variable
 * of another file. A file takes its helpers from `ctx.common`, which loads
 * first; it calls any other file only once all have loaded, from the
 * set-up steps that start.js runs. start.js loads last and publishes the
 * members other modules use, after which `Editor` is frozen and the hook
 * for controllers is gone. Modules outside the editor are found by name
 * when called, and their absence skips what needs them.
 */
const Editor = (function () {
  'use strict';

  const editor = {};

  const ctx = {
    // The one instance, as its controllers are handed it.
    editor,
    // The host bridge.
    io: window.DeckIO || null,

    // The deck and the slide open in the panes.
    currentSlideIndex: 0,
    totalSlides: 0,
    presentationInfo: null,
    editingFacilitator: false,
    importedTransitionValue: null,
    importedTransitionSource: null,
    transitionEdited: false,
    thumbnailsEnabled: true,

    // The code panes.
    PANES: Object.freeze([
      { key: 'body', textarea: 'editor-body', mode: 'htmlmixed' },
      { key: 'css', textarea: 'editor-css', mode: 'css' },
      { key: 'js', textarea: 'editor-js', mode: 'javascript' },
      { key: 'raw', textarea: 'code-editor', mode: 'htmlmixed' },
    ]),
    cmInstances: { body: null, css: null, js: null, raw: null },
    activePane: 'body',
    slideEnvelope: null,
    currentEditMode: 'visual',
    previewTimer: null,
    // Refreshes under way, between the edit and the copy handed to the frames.
    previewsRunning: 0,

    // Unsaved changes and the file the deck came from.
    isDirty: false,
    // Something the deck's own file lacks: the panes' edits, a commit to the
    // working folder of a deck with no file of its own (a new one, one
    // opened from PowerPoint), or a write held back over a change on disk
    // and what is on screen once such a change was kept or the file removed.
    everChanged: false,
    loadingSlide: 0,
    panesHold: null,
    editRevision: 0,
    pptxFile: null,
    pptxLosses: [],
    pptxLossesAnswered: false,
    pptxLossesReady: null,
    pptxReported: false,
    exporter: null,
    // The dialog that waits for an answer, so Escape can answer it.
    pendingQuestion: null,

    // The slide list.
    slideSelection: new Set(),
    sectionNames: [],
    collapsedSections: new Set(),

    // The ribbon and the File page.
    tabBeforeBackstage: null,
    // The ribbon controls the editor acts on; every other one is
    // dimmed at the end of set-up and says its feature is not in yet.
    wired: new Set(),
    // The formatting panels' module, once set-up has installed it.
    panels: null,

    // How the canvas shows the slide: the deck's page shape, the zoom, the
    // device and the workspace. The editor starts at Fit Slide on the desktop.
    view: {
      size: { mode: 'responsive', width: 1920, height: 1080, preset: '16-9', css: '' },
      zoom: { fit: 'slide' },
      pct: 100,
      device: 'desktop',
      workspace: 'design',
      prefs: window.EditorView ? Object.assign({}, window.EditorView.VIEW_DEFAULTS) : { ruler: false, snap: false, guides: false },
      consoleLines: [],
    },
    // The View tab's module (view-and-fields.js makes it as it loads).
    viewTab: null,
    reloadSlideSize: null,

    // The deck's theme tokens, put in front of every display copy: they
    // are stripped from what the panes hold.
    cachedThemeCss: '',
    // What the canvas frame was last given; a reload of the same copy would
    // only flicker.
    shownOnCanvas: null,

    // The canvas edits the slide's source, never the preview: every change
    // parses the Body pane, changes the parsed copy and splices only the
    // element it touched back into the text, through the pane's history, so
    // it is undone like typing and every other byte stays as written.
    canvas: null,
    manipulator: null,
    resizeAnchor: null,
    frameShows: null,

    // Gives `Editor` its published members, once, from start.js.
    publish(members) {
      delete editor.controller;
      Object.defineProperties(editor, Object.getOwnPropertyDescriptors(members));
      Object.freeze(editor);
      // The page controller looks for the editor on the window.
      window.Editor = editor;
    },
  };

  Object.defineProperty(editor, 'controller', {
    configurable: true,
    value(name, build) {
      if (Object.prototype.hasOwnProperty.call(ctx, name)) throw new Error('The editor has a ' + name + ' already');
      ctx[name] = build(ctx);
    },
  });

  return editor;
})();
