/* The ribbon: its drawings, tabs and contextual tabs, the Home and File
 * buttons, the feature panels made with the editor's operations, and the
 * controls whose features are not built, dimmed. */
Editor.controller('ribbon', function (ctx) {
  'use strict';

  const { invoke, el, log, messageOf, toast, field, onClick } = ctx.common;

  // ---- the feature panels --------------------------------------------------------------------

  // The ribbon's feature panels, made once with the editor's operations.
  let panelSet = null;

  function ribbonPanels() {
    if (panelSet) return panelSet;
    const wire = (id) => ctx.wired.add(id);
    const ops = {
      el, invoke, toast, log, messageOf, onClick, wire,
      markDirty: ctx.saving.markDirty,
      mutateSelection: ctx.canvasEdits.mutateSelection,
      setShapeAttr: ctx.canvasEdits.setShapeAttr,
      shapeAttr: ctx.canvasEdits.shapeAttr,
      insertIntoSlide: ctx.placement.insertIntoSlide,
      confirmDialog: ctx.dialogs.confirmDialog,
      saveCurrentSlide: ctx.saving.saveCurrentSlide,
      refreshSlidePanelLazy: ctx.slideList.refreshSlidePanelLazy,
      ensureTransitionOption: ctx.opening.ensureTransitionOption,
      applyTransitionToAll: ctx.effects.applyTransitionToAll,
      presenterMode: ctx.slideShow.presenterMode,
      updatePreview: ctx.preview.updatePreview,
      canvasSelection: ctx.selection.canvasSelection,
      startTagOf: ctx.equations.startTagOf,
      onChange(id, action) {
        const box = el(id);
        if (!box) return;
        box.addEventListener('change', () => action());
        ctx.wired.add(id);
      },
      fieldValue: field,
      bodyText: () => ctx.panes.getCMValue('body'),
      currentSlideIndex: () => ctx.currentSlideIndex,
      totalSlides: () => ctx.totalSlides,
      isDirty: () => ctx.isDirty,
      editingFacilitator: () => ctx.editingFacilitator,
      transitionState: () => ({ importedValue: ctx.importedTransitionValue, importedSource: ctx.importedTransitionSource }),
      transitionEdited() {
        ctx.importedTransitionSource = null;
        ctx.transitionEdited = true;
      },
      forgetCanvasCopy() {
        ctx.shownOnCanvas = null;
        ctx.frameShows = null;
        if (ctx.canvas) ctx.canvas.keepSelection();
      },
    };
    const none = { create: () => new Proxy({}, { get: () => () => {} }) };
    panelSet = {
      effects: (window.EffectsPanels || none).create(ops),
      show: (window.ShowPanels || none).create(ops),
      review: (window.ReviewPanels || none).create(ops),
    };
    return panelSet;
  }

  // ---- the ribbon ----------------------------------------------------------------------------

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
        ctx.tabBeforeBackstage = null;
        if (page && typeof page.isOpen === 'function' && page.isOpen()) page.close();
        activateTab(name);
      });
    }
    const collapse = window.OvraRibbonCollapse;
    if (collapse && typeof collapse.init === 'function') collapse.init({ storageKey: 'ovradeck.ribbonCollapsed' });
    ctx.selection.onCanvasSelect(updateContextualTabs);
    ctx.selection.onCanvasSelect(() => ribbonPanels().effects.refreshAnimationUI());
  }

  // Controls other modules of this build act on.
  const WORKING = { 'ui-theme': 'UiTheme', 'titlebar-mode': 'OvraTitlebar' };

  function dimUnwiredRibbon() {
    for (const control of document.querySelectorAll('.ribbon-panel :is(button, select, input)')) {
      if (ctx.wired.has(control.id)) continue;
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
    onClick('btn-cut', () => ctx.clipboard.copyElement({ cut: true }));
    onClick('btn-copy', () => ctx.clipboard.copyElement());
    onClick('btn-paste', () => ctx.clipboard.pasteElement());
    onClick('btn-bold', () => ctx.formatting.formatText('bold'));
    onClick('btn-italic', () => ctx.formatting.formatText('italic'));
    onClick('btn-underline', () => ctx.formatting.formatText('underline'));
    const size = el('font-size');
    if (size) {
      ctx.wired.add('font-size');
      size.addEventListener('change', () => {
        if (size.value !== '') ctx.formatting.applyTextValue('font-size', size.value, (v) => '<span style="font-size: ' + v + '">');
      });
    }
    const colour = el('text-color');
    if (colour) {
      ctx.wired.add('text-color');
      colour.addEventListener('change', () => ctx.formatting.applyTextValue('color', colour.value, (v) => '<span style="color: ' + v + '">'));
    }
    onClick('btn-new-slide', () => ctx.slideCommands.addSlideAfter(ctx.currentSlideIndex));
    onClick('btn-new-slide-more', () => ctx.templates.showNewSlideModal());
    onClick('btn-duplicate', () => ctx.slideCommands.duplicateSlide());
    onClick('btn-delete-slide', () => ctx.slideCommands.deleteSlide());
    onClick('btn-save-template', () => ctx.templates.saveCurrentSlideAsTemplate());
    onClick('btn-global-css', () => ctx.theme.openGlobalCSSModal());
    onClick('btn-apply-theme', () => ctx.theme.applyTheme());
    onClick('btn-reset-theme', () => ctx.theme.resetTheme());
    onClick('btn-undo', () => ctx.canvasEdits.undoRedo(false));
    onClick('btn-insert-image', () => ctx.clipboard.importImage());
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
    onClick('btn-insert-textbox', () => ctx.placement.insertIntoSlide('<p data-od-role="body">Your text here</p>'));
    onClick('btn-insert-list', () => ctx.placement.insertIntoSlide(
      '\n<ul>\n  <li>Item one</li>\n  <li>Item two</li>\n  <li>Item three</li>\n</ul>\n'));
    onClick('btn-insert-link', () => ctx.placement.insertIntoSlide('<a href="#" style="color: var(--od-accent);">Link text</a>'));
    onClick('btn-present-always', () => ctx.slideShow.presentMode());
    ctx.filePage.initFileCommands();
    window.DeckInsertPicture = (src, alt) => ctx.clipboard.insertPicture(src, alt);
    window.DeckDiagramHost = Object.freeze({
      selected() {
        const selection = ctx.selection.canvasSelection();
        if (!selection || selection.role !== 'diagram' || !Array.isArray(selection.path)) return null;
        const text = ctx.panes.getCMValue('body');
        const range = SlideDoc.findElementRange(text, selection.path);
        return range ? { html: text.slice(range.start, range.end), path: selection.path.slice() } : null;
      },
      // `was`, when given, is the diagram's text as it was opened: another
      // element now at the same path is not the diagram.
      replace(path, html, was) {
        const text = ctx.panes.getCMValue('body');
        const range = Array.isArray(path) ? SlideDoc.findElementRange(text, path) : null;
        const current = range ? text.slice(range.start, range.end) : null;
        const next = current !== null && (typeof was !== 'string' || current === was)
          ? SlideDoc.spliceElementAt(text, path, html) : null;
        if (typeof next !== 'string') {
          toast('The diagram is out of date, click it again', 'error');
          return false;
        }
        const c = ctx.selection.canvasController();
        if (c && typeof c.keepSelection === 'function') c.keepSelection();
        ctx.placement.setBody(next);
        return true;
      },
      insert: (html) => ctx.placement.insertElement(html),
    });
    document.addEventListener('paste', ctx.clipboard.pasteImage);
  }

  // ---- contextual tabs -----------------------------------------------------------------------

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
    if (kind === 'chart') {
      const binding = ctx.charts.chartBindingOf(selection);
      ctx.charts.showChartType(binding ? binding.type : '');
    }
  }

  return Object.freeze({
    ribbonPanels,
    initRibbonIcons,
    activateTab,
    initRibbon,
    dimUnwiredRibbon,
    initRibbonButtons,
    contextOf,
    updateContextualTabs,
  });
});
