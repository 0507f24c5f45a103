/* Formatting: the Home tab's text buttons and the formatting panels module. */
Editor.controller('formatting', function (ctx) {
  'use strict';

  const { el, invoke, messageOf, toast, onClick } = ctx.common;

  const NOTHING_TO_FORMAT = 'Select some text, or click an element on the canvas';

  function formatText(kind) {
    const tag = { bold: 'strong', italic: 'em', underline: 'u' }[kind];
    if (!tag) return;
    if (ctx.placement.paneSelectionText(true) !== '') {
      ctx.panes.wrapSelection('<' + tag + '>', '</' + tag + '>');
      return;
    }
    const selection = ctx.selection.canvasSelection();
    if (!selection) {
      toast(NOTHING_TO_FORMAT, 'info');
      return;
    }
    const on = looks(selection.computed);
    if (kind === 'bold') ctx.canvasEdits.styleSelection('font-weight', on.bold ? '400' : '700');
    else if (kind === 'italic') ctx.canvasEdits.styleSelection('font-style', on.italic ? 'normal' : 'italic');
    else ctx.canvasEdits.styleSelection('text-decoration', on.underline ? 'none' : 'underline');
  }

  // Which of the text toggles a computed style already has: the rule the
  // buttons turn them off by.
  function looks(computed) {
    const c = computed || {};
    const weight = String(c.fontWeight || '').trim();
    const n = Number(weight);
    const decoration = String(c.textDecoration || '');
    return {
      bold: weight === '700' || weight === 'bold' || (weight !== '' && Number.isFinite(n) && n >= 600),
      italic: String(c.fontStyle || '') === 'italic',
      underline: /underline/.test(decoration),
      strike: /line-through/.test(decoration),
    };
  }

  const TOGGLES = Object.freeze({ 'btn-bold': 'bold', 'btn-italic': 'italic', 'btn-underline': 'underline', 'btn-strike': 'strike' });

  // The toggles show pressed while the selected element has their look,
  // as the slide's menu shows them on.
  function syncTextToggles(selection) {
    const on = selection ? looks(selection.computed) : {};
    for (const [id, look] of Object.entries(TOGGLES)) {
      const button = el(id);
      if (button) button.setAttribute('aria-pressed', on[look] ? 'true' : 'false');
    }
  }

  function applyTextValue(prop, value, wrapTemplate) {
    if (ctx.placement.paneSelectionText(true) !== '') {
      ctx.panes.wrapSelection(wrapTemplate(value), '</span>');
      return;
    }
    if (!ctx.selection.canvasSelection()) {
      toast(NOTHING_TO_FORMAT, 'info');
      return;
    }
    ctx.canvasEdits.styleSelection(prop, value);
  }

  // ---- formatting panels ---------------------------------------------------------------------

  // The ribbon's formatting and arranging controls live in their own
  // module; they reach the slide only through the editor's operations.
  // It is made by the first of its start-up steps, whichever runs.
  function formatPanels() {
    if (ctx.panels) return ctx.panels;
    const P = window.FormatPanels;
    if (!P || typeof P.install !== 'function') return null;
    ctx.panels = P.install({
      wire: (id) => ctx.wired.add(id),
      onClick,
      toast,
      messageOf,
      invoke,
      promptDialog: ctx.dialogs.promptDialog,
      canvas: () => ctx.canvas,
      slideOpen: () => !!ctx.slideEnvelope,
      selection: ctx.selection.canvasSelection,
      selectedObjects: ctx.selection.selectedObjects,
      getBody: () => ctx.panes.getCMValue('body'),
      setBody: ctx.canvasEdits.setBodyText,
      edited: ctx.canvasEdits.edited,
      parse: ctx.canvasEdits.parseBodyMarkup,
      walkPath: ctx.canvasEdits.walkPath,
      pathIn: ctx.canvasEdits.pathIn,
      spliceChecked: ctx.canvasEdits.spliceChecked,
      wholeBody: ctx.canvasEdits.wholeBody,
      mutateSelection: ctx.canvasEdits.mutateSelection,
      styleSelection: ctx.canvasEdits.styleSelection,
      setShapeAttr: ctx.canvasEdits.setShapeAttr,
      applyStyles: ctx.canvasEdits.applyStyles,
      applyStylesEach: ctx.canvasEdits.applyStylesEach,
      applyTextValue,
      wrapSelection: ctx.panes.wrapSelection,
      paneSelectionText: ctx.placement.paneSelectionText,
      getActiveCM: ctx.panes.getActiveCM,
      markDirty: ctx.saving.markDirty,
      updatePreview: ctx.preview.updatePreview,
      insertIntoSlide: ctx.placement.insertIntoSlide,
      appendEmptyRow: ctx.canvasEdits.appendEmptyRow,
      moveObjects: ctx.canvasEdits.moveObjects,
      designWidth: () => (ctx.view.size && ctx.view.size.mode === 'fixed' && ctx.view.size.width > 0 ? ctx.view.size.width : 1920),
    });
    return ctx.panels;
  }

  const panelStep = (name) => () => {
    const panels = formatPanels();
    if (panels) panels[name]();
  };

  return Object.freeze({
    formatText,
    syncTextToggles,
    applyTextValue,
    initTableControls: panelStep('initTableControls'),
    initContextualPanels: panelStep('initContextualPanels'),
    initFontAndParagraph: panelStep('initFontAndParagraph'),
    initListControls: panelStep('initListControls'),
    initArrangeAndAnimate: panelStep('initArrangeAndAnimate'),
  });
});
