/* Start-up: the editor's set-up steps in their one fixed order, then the
 * members `Editor` publishes. */
Editor.controller('start', function (ctx) {
  'use strict';

  const { el, log, messageOf, toast } = ctx.common;

  function step(name, fn) {
    const failed = (err) => {
      log('init step "' + name + '" failed:', err);
      toast(name + ' could not start: ' + messageOf(err), 'error');
    };
    try {
      const answer = fn();
      if (answer && typeof answer.then === 'function') answer.then(null, failed);
    } catch (err) {
      failed(err);
    }
  }

  function init() {
    step('initCodeMirror', ctx.panes.initCodeMirror);
    step('initExporter', ctx.importExport.initExporter);
    step('initCanvas', ctx.canvasEdits.initCanvas);
    step('initChartModal', ctx.charts.initChartModal);
    step('initTableControls', ctx.formatting.initTableControls);
    step('initContextualPanels', ctx.formatting.initContextualPanels);
    step('initEquations', ctx.equations.initEquations);
    step('initIconPicker', ctx.galleries.initIconPicker);
    step('initModelPicker', () => ctx.ribbon.ribbonPanels().review.initModelPicker());
    step('initFields', ctx.viewAndFields.initFields);
    step('initActions', () => ctx.ribbon.ribbonPanels().review.initActions());
    step('initSlideSize', ctx.viewAndFields.initSlideSize);
    step('initFontAndParagraph', ctx.formatting.initFontAndParagraph);
    step('initFormatPainter', ctx.painter.initFormatPainter);
    step('initFindReplace', ctx.find.initFindReplace);
    step('initLayout', ctx.layouts.initLayout);
    step('initListControls', ctx.formatting.initListControls);
    step('initRibbonIcons', ctx.ribbon.initRibbonIcons);
    step('initElementLibrary', ctx.galleries.initElementLibrary);
    step('initElementsGallery', ctx.galleries.initElementsGallery);
    step('initShapesGallery', ctx.galleries.initShapesGallery);
    step('initThemeGallery', ctx.theme.initThemeGallery);
    step('initThemeOptions', ctx.theme.initThemeOptions);
    step('initTokens', ctx.theme.initTokens);
    step('initModelLibrary', () => ctx.ribbon.ribbonPanels().review.initModelLibrary());
    step('initSlideShow', ctx.slideShow.initSlideShow);
    step('initReview', () => ctx.ribbon.ribbonPanels().review.initReview());
    step('initTemplateLibrary', ctx.templates.initTemplateLibrary);
    step('initBackstage', ctx.filePage.initBackstage);
    step('initCanvasDrop', ctx.galleries.initCanvasDrop);
    step('initDockTabs', ctx.galleries.initDockTabs);
    step('initDockResize', ctx.viewAndFields.initDockResize);
    step('initArrangeAndAnimate', ctx.formatting.initArrangeAndAnimate);
    step('initTransitions', () => ctx.ribbon.ribbonPanels().effects.initTransitions());
    step('initAnimations', () => ctx.ribbon.ribbonPanels().effects.initAnimations());
    step('initInspectorControls', ctx.selection.initInspectorControls);
    step('initStructuredTabs', ctx.panes.initStructuredTabs);
    step('initRibbon', ctx.ribbon.initRibbon);
    step('initRibbonButtons', ctx.ribbon.initRibbonButtons);
    step('initSections', ctx.sections.initSections);
    step('initView', ctx.viewAndFields.initView);
    step('initNarration', () => ctx.ribbon.ribbonPanels().show.initNarration());
    step('initTimingEditor', () => ctx.ribbon.ribbonPanels().show.initTimingEditor());
    step('initProperties', ctx.opening.initProperties);
    step('initGlobalCSSModal', ctx.theme.initGlobalCSSModal);
    step('initNewPresentationModal', ctx.templates.initNewPresentationModal);
    step('initNewSlideModal', ctx.templates.initNewSlideModal);
    step('initKeyboardShortcuts', ctx.keys.initKeyboardShortcuts);
    step('initTextareaShortcuts', ctx.keys.initTextareaShortcuts);
    step('initPreviewScaling', ctx.preview.initPreviewScaling);
    step('initSplitDivider', ctx.viewAndFields.initSplitDivider);
    ctx.menus.installMenus();
    ctx.filePage.dimLaterCommands();
    ctx.ribbon.dimUnwiredRibbon();
    const canvasFrame = el('visual-preview');
    if (canvasFrame) canvasFrame.addEventListener('load', ctx.preview.canvasLoaded);

    const panes = ctx.PANES.map((p) => ctx.cmInstances[p.key]).filter(Boolean);
    if (ctx.cmInstances.body) {
      for (const cm of panes) cm.on('change', () => ctx.preview.updatePreviewDebounced());
    } else {
      for (const pane of ctx.PANES) {
        const box = el(pane.textarea);
        if (box) box.addEventListener('input', () => ctx.preview.updatePreviewDebounced());
      }
    }
    log('editor initialized');
  }

  ctx.saving.installCloseGuard();
  ctx.saving.installFileWatch();
  try {
    // The page's scripts are deferred: they run while it is interactive,
    // before DOMContentLoaded, which comes once all of them have run.
    if (document.readyState === 'loading' || document.readyState === 'interactive') document.addEventListener('DOMContentLoaded', init);
    else init();
  } catch (err) {
    console.error('[editor] init failed:', err);
  }

  ctx.publish({
    restoreTitle: ctx.opening.restoreTitle,
    openEditor: ctx.opening.openEditor,
    forgetDeck: ctx.opening.forgetDeck,
    importPptx: ctx.importExport.importPptx,
    showNewPresentationModal: ctx.templates.showNewPresentationModal,
    convertExportPdf(options) {
      if (!ctx.importExport.canExportPdf()) throw new Error('This build cannot export PDF files.');
      return ctx.exporter.exportToPdf(Object.assign({ convert: true }, options));
    },
    convertExportPptx(options) {
      if (!ctx.importExport.canWritePptx()) throw new Error('This build cannot write PowerPoint files.');
      return ctx.exporter.exportToPptx(Object.assign({ convert: true }, options));
    },
    get convertDeck() { return ctx.presentationInfo; },
    sameFilePath: ctx.saving.sameFilePath,
    effectsCssFor: ctx.effects.effectsCssFor,
    saveCurrentSlide: ctx.saving.saveCurrentSlide,
    addSlideAfter: ctx.slideCommands.addSlideAfter,
    saveBeforeUpdate: ctx.saving.saveBeforeUpdate,
    confirmSaveBeforeAction: ctx.saving.confirmSaveBeforeAction,
    installCloseGuard: ctx.saving.installCloseGuard,
    installFileWatch: ctx.saving.installFileWatch,
    get currentSlideIndex() { return ctx.currentSlideIndex; },
    // The canvas selection for other parts of the page: the primary
    // object's description (or null), and every report as it comes.
    get canvasSelection() { return ctx.selection.canvasSelection(); },
    onCanvasSelect: ctx.selection.onCanvasSelect,
    get isDirty() { return ctx.isDirty; },
    // Whether an edit is still on its way to the canvas: a click in the
    // copy on show now may land in one about to be replaced.
    get previewPending() { return ctx.previewTimer !== null || ctx.previewsRunning > 0; },
  });

  return null;
});
