/* The Format Painter. */
Editor.controller('painter', function (ctx) {
  'use strict';

  const { el, toast, parseBody } = ctx.common;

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
    const selection = ctx.selection.canvasSelection();
    const path = selection && Array.isArray(selection.path) ? selection.path : null;
    const node = path && path.length > 0 ? ctx.placement.nodeAtPath(parseBody(ctx.panes.getCMValue('body')).body, path) : null;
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
    ctx.selection.setCanvasPainting(true);
    toast(sticky ? 'Format copied. Click objects to paint them, Escape to stop' : 'Format copied. Click an object to paint it', 'info');
  }

  function stopPainter() {
    if (!painter.painted) return false;
    painter.painted = null;
    painter.sticky = false;
    painter.skipPath = null;
    painterButton(false);
    ctx.selection.setCanvasPainting(false);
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
    if (ctx.clipboard.samePath(selection.path, painter.skipPath)) return;
    const plan = window.FormatPainter.plan(painter.painted, { role: selection.role || null, computed: selection.computed || {} });
    if (painter.sticky) painter.skipPath = selection.path.slice();
    else stopPainter();
    ctx.canvasEdits.mutateSelection((node) => applyPaint(node, plan));
  }

  function initFormatPainter() {
    const button = el('btn-format-painter');
    if (!button) return;
    ctx.selection.onCanvasSelect(paintSelectionIfWaiting);
    ctx.wired.add('btn-format-painter');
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

  return Object.freeze({
    stopPainter,
    paintSelectionIfWaiting,
    initFormatPainter,
  });
});
