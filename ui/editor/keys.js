/* The editor's keyboard shortcuts. */
Editor.controller('keys', function (ctx) {
  'use strict';

  const { el, showing, parseBody } = ctx.common;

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

  // The index of the slide's wrapper among the body's elements (the one
  // child that is no script, style or template), or -1.
  function wrapperIndex() {
    const kids = Array.from(parseBody(ctx.panes.getCMValue('body')).body.children);
    const content = kids.filter((k) => !['SCRIPT', 'STYLE', 'TEMPLATE'].includes(k.tagName));
    return content.length === 1 ? kids.indexOf(content[0]) : -1;
  }

  // An object on the slide is selected. The slide itself is none: the body,
  // and the wrapper a click on its empty space selects.
  function objectsSelected() {
    const objects = ctx.selection.selectedObjects().filter((o) => o.path.length > 0);
    if (objects.length === 0) return false;
    const wrapper = wrapperIndex();
    return objects.some((o) => !(o.path.length === 1 && o.path[0] === wrapper));
  }

  /** Delete, Backspace, or the letter of Ctrl with D, C, X or V, for the
   * objects on the slide: pressed on the page, or inside the slide and
   * passed up by the canvas. With none selected, Delete and Ctrl+D mean
   * the slide. Answers whether the key did anything. */
  function objectKey(key) {
    const objects = objectsSelected();
    if (key === 'Delete' || key === 'Backspace') {
      if (objects) {
        ctx.clipboard.deleteObjects();
        return true;
      }
      if (key === 'Backspace') return false;
      ctx.slideCommands.deleteSlide();
      return true;
    }
    if (key === 'd') {
      if (objects) ctx.clipboard.duplicateElement();
      else ctx.slideCommands.duplicateSlide();
      return true;
    }
    if (key === 'c' || key === 'x') {
      if (!objects) return false;
      ctx.clipboard.copyElement({ cut: key === 'x', objects: true });
      return true;
    }
    if (key === 'v') {
      ctx.clipboard.pasteElement();
      return true;
    }
    return false;
  }

  // Text highlighted on the page itself is what Ctrl+C copies there.
  function pageTextSelected() {
    const sel = window.getSelection();
    return !!sel && !sel.isCollapsed;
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
      objectKey('d');
      return;
    }
    // As Ctrl+D: a selected object goes, not the slide it is on (undo
    // brings it back); the slide only when nothing on it is selected.
    if (key === 'Delete' && !typingIn(focus)) {
      e.preventDefault();
      if (dialogOpen()) ctx.slideCommands.deleteSlide();
      else objectKey('Delete');
      return;
    }
    const forObjects = !typingIn(focus) && !dialogOpen() && !e.altKey;
    if (key === 'Backspace' && !ctrl && forObjects && objectsSelected()) {
      e.preventDefault();
      objectKey('Backspace');
      return;
    }
    if (ctrl && (lower === 'c' || lower === 'x') && !e.shiftKey && forObjects && objectsSelected() && !pageTextSelected()) {
      e.preventDefault();
      objectKey(lower);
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
    objectKey,
    typingIn,
    dialogOpen,
  });
});
