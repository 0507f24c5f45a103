/* Where new elements land in the slide: near the selection, inside the
 * content box, or at the cursor of the code pane in use. */
Editor.controller('placement', function (ctx) {
  'use strict';

  const { parseBody } = ctx.common;

  // Pieces of text inside which a new element must not land: a click on a
  // heading often selects one word of it.
  const INLINE_TAGS = new Set(['SPAN', 'STRONG', 'EM', 'B', 'I', 'U', 'S', 'A', 'SMALL', 'SUP', 'SUB', 'CODE', 'MARK',
    'BR', 'LABEL']);
  const BOX_TAGS = new Set(['DIV', 'SECTION', 'ARTICLE', 'MAIN', 'HEADER', 'FOOTER', 'ASIDE', 'NAV']);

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
    ctx.panes.setCMValue('body', text);
    ctx.saving.markDirty();
    ctx.preview.updatePreview();
  }

  // The body text with `html` near the selection, or null when there is
  // no place there.
  function nearSelection(text, html) {
    const body = parseBody(text).body;
    const selection = ctx.selection.canvasSelection();
    const path = selection && Array.isArray(selection.path) ? selection.path : null;
    let node = body;
    if (path) {
      node = nodeAtPath(body, path);
      if (!node) return null;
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
      if (target === body && !path) return null;
      target.appendChild(fragmentOf(body.ownerDocument, html));
    } else {
      insertAfter(node, html);
      target = node.parentElement;
    }
    let next = null;
    if (target !== body) next = SlideDoc.spliceElementAt(text, pathOfNode(target, body), target.outerHTML);
    return typeof next === 'string' ? next : body.innerHTML.trim();
  }

  /** The Body pane's text with `html` in the slide: near the selection,
   * else in the slide's content box. Nothing is written. */
  function withInserted(html) {
    const text = ctx.panes.getCMValue('body');
    const near = nearSelection(text, html);
    if (near !== null) return near;
    const at = SlideDoc.contentInsertionPoint(text);
    return typeof at === 'number'
      ? text.slice(0, at) + html + '\n' + text.slice(at)
      : text.replace(/\s+$/, '') + '\n' + html + '\n';
  }

  function insertIntoSlide(html) {
    setBody(withInserted(html));
    return true;
  }

  function paneHasFocus() {
    if (ctx.currentEditMode !== 'split') return false;
    const cm = ctx.panes.getActiveCM();
    if (cm) return cm.hasFocus();
    const area = ctx.panes.textareaOf(ctx.activePane);
    return !!area && document.activeElement === area;
  }

  function insertElement(html) {
    if (paneHasFocus()) {
      ctx.panes.insertAtCursor(html);
      ctx.preview.updatePreview();
      return true;
    }
    return insertIntoSlide(html);
  }

  // The text highlighted in the active pane, while the panes are on screen:
  // a highlight nobody can see states nothing.
  function paneSelectionText(structuredOnly) {
    if (ctx.currentEditMode !== 'split' || (structuredOnly && ctx.activePane === 'raw')) return '';
    const cm = ctx.panes.getActiveCM();
    if (cm) return cm.getSelection();
    const area = ctx.panes.textareaOf(ctx.activePane);
    return area ? area.value.slice(area.selectionStart, area.selectionEnd) : '';
  }

  return Object.freeze({
    nodeAtPath,
    insertAfter,
    setBody,
    withInserted,
    insertIntoSlide,
    paneHasFocus,
    insertElement,
    paneSelectionText,
  });
});
