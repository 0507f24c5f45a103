/* The editor's keyboard shortcuts. */
Editor.controller('keys', function (ctx) {
  'use strict';

  const { el, showing } = ctx.common;

  function initTextareaShortcuts() {
    const area = el('code-editor');
    if (!area) return;
    area.addEventListener('keydown', (e) => {
      if ((e.ctrlKey || e.metaKey) && (e.key === 's' || e.key === 'S')) {
        e.preventDefault();
        ctx.saving.saveDeck();
      }
    });
  }

  // ---- the keyboard --------------------------------------------------------------------------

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
      if (ctx.pendingQuestion && ctx.pendingQuestion.modal === modal) ctx.pendingQuestion.cancel();
      else if (modal.id === 'new-slide-modal') ctx.templates.hideNewSlideModal();
      else if (modal.id === 'section-modal') ctx.sections.closeSectionDialog();
      else if (modal.id === 'chart-modal') ctx.charts.closeChartModal();
      else modal.classList.add('hidden');
    }
    return closed;
  }

  function onEditorKey(e) {
    // The start page is the File page over an editor with no deck.
    if (!showing(el('editor')) || ctx.presentationInfo === null) return;
    const ctrl = e.ctrlKey || e.metaKey;
    const key = e.key;
    const lower = typeof key === 'string' && key.length === 1 ? key.toLowerCase() : key;
    const focus = document.activeElement;
    if (ctrl && lower === 's') {
      // A code pane and the whole-document box save through their own keys.
      if (focus && ((focus.closest && focus.closest('.CodeMirror')) || focus.id === 'code-editor')) return;
      e.preventDefault();
      ctx.saving.saveDeck();
      return;
    }
    if (ctrl && (lower === 'z' || lower === 'y')) {
      const cm = ctx.cmInstances.body;
      const active = ctx.panes.getActiveCM();
      if (!cm || isField(focus) || cm.hasFocus() || (active && active.hasFocus())) return;
      e.preventDefault();
      ctx.canvasEdits.undoRedo(e.shiftKey || lower === 'y');
      return;
    }
    if (ctrl && (lower === 'f' || lower === 'h') && !e.altKey && !e.shiftKey) {
      if (ctx.presentationInfo === null || filePageOpen()) return;
      e.preventDefault();
      ctx.find.openFind(lower === 'h');
      return;
    }
    if (ctrl && lower === 'm' && !e.shiftKey && !e.altKey) {
      if (typingIn(focus) || dialogOpen() || filePageOpen() || ctx.selection.canvasTextEditOpen()) return;
      e.preventDefault();
      ctx.slideCommands.addSlideAfter(ctx.currentSlideIndex);
      return;
    }
    if (ctrl && lower === 'n') {
      e.preventDefault();
      ctx.templates.showNewSlideModal();
      return;
    }
    if (ctrl && lower === 'd') {
      e.preventDefault();
      if (ctx.selection.selectedObjects().length > 0) ctx.clipboard.duplicateElement();
      else ctx.slideCommands.duplicateSlide();
      return;
    }
    if (key === 'Delete' && !typingIn(focus)) {
      e.preventDefault();
      ctx.slideCommands.deleteSlide();
      return;
    }
    if (key === 'F5') {
      e.preventDefault();
      ctx.slideShow.presentMode(e.shiftKey ? ctx.currentSlideIndex : 0);
      return;
    }
    if (key === 'F6') {
      e.preventDefault();
      ctx.slideShow.presenterMode();
      return;
    }
    if (key === 'Escape') {
      if (ctx.painter.stopPainter() || closeDialogs()) {
        e.preventDefault();
        return;
      }
      if (filePageOpen()) {
        e.preventDefault();
        window.Backstage.close();
      }
    }
  }

  function initKeyboardShortcuts() {
    ctx.slideList.initSlideListActions();
    document.addEventListener('keydown', onEditorKey);
  }

  return Object.freeze({
    initTextareaShortcuts,
    initKeyboardShortcuts,
  });
});
