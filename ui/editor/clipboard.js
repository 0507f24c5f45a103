/* The element clipboard and pictures: canvas objects cut, copied, pasted
 * and duplicated, text copied out, and pictures pasted or imported. */
Editor.controller('clipboard', function (ctx) {
  'use strict';

  const { invoke, el, log, messageOf, showing, toast, escapeAttribute, parseBody } = ctx.common;

  // Objects copied on the canvas stay in page memory, never on the system
  // clipboard: slide markup is noise in another program, and markup from
  // elsewhere would have to be made safe before it could go into a slide.

  let elementClipboard = null;

  const PICTURE_STYLE = 'max-width: 60%; max-height: 50vh; object-fit: contain;';

  function comparePaths(a, b) {
    for (let i = 0; i < Math.min(a.length, b.length); i += 1) {
      if (a[i] !== b[i]) return a[i] - b[i];
    }
    return a.length - b.length;
  }

  function samePath(a, b) {
    return Array.isArray(a) && Array.isArray(b) && a.length === b.length && comparePaths(a, b) === 0;
  }

  function selectionMarkup() {
    const objects = ctx.selection.selectedObjects();
    if (objects.length === 0) return null;
    const text = ctx.panes.getCMValue('body');
    const pieces = [];
    for (const o of objects.slice().sort((x, y) => comparePaths(x.path, y.path))) {
      const range = SlideDoc.findElementRange(text, o.path);
      if (!range) return null;
      pieces.push(text.slice(range.start, range.end));
    }
    return pieces.join('\n');
  }

  // From the end of the slide backwards, so the paths still to go stay right.
  function removeObjects(list) {
    const objects = list.filter((o) => o && Array.isArray(o.path)).sort((x, y) => comparePaths(y.path, x.path));
    let text = ctx.panes.getCMValue('body');
    for (const o of objects) {
      const next = SlideDoc.spliceElementAt(text, o.path, '');
      if (typeof next !== 'string') {
        toast('Selection is out of date, click the objects again', 'error');
        return false;
      }
      text = next;
    }
    ctx.placement.setBody(text);
    return true;
  }

  // Copies of grouped objects start groups of their own.
  function freshGroups(markup) {
    const ATTR = /(\sdata-od-group\s*=\s*)("([^"]*)"|'([^']*)'|([^\s"'>]+))/gi;
    const text = String(markup);
    const idOf = (m) => (m[3] !== undefined ? m[3] : m[4] !== undefined ? m[4] : m[5]);
    const olds = [];
    for (const m of text.matchAll(ATTR)) if (!olds.includes(idOf(m))) olds.push(idOf(m));
    if (olds.length === 0) return text;
    const used = [];
    for (const m of ctx.panes.getCMValue('body').matchAll(ATTR)) if (!used.includes(idOf(m))) used.push(idOf(m));
    const A = window.Arrange;
    const fresh = new Map();
    for (const old of olds) {
      let id;
      if (A && typeof A.newGroupId === 'function') id = A.newGroupId(used);
      else for (let n = used.length + 1; !id || used.includes(id); n += 1) id = 'g' + n;
      used.push(id);
      fresh.set(old, id);
    }
    return text.replace(ATTR, (all, head, value, dq, sq, bare) => {
      const old = dq !== undefined ? dq : sq !== undefined ? sq : bare;
      return head + '"' + escapeAttribute(fresh.get(old)) + '"';
    });
  }

  // `objects`: the key was pressed with the objects in hand (on the slide,
  // or with the focus on no text), so a highlight left in a pane is not
  // what it means.
  async function copyElement(options) {
    const cut = !!(options && options.cut);
    const highlighted = options && options.objects ? '' : ctx.placement.paneSelectionText(false);
    if (highlighted !== '') {
      await copyText(highlighted);
      if (cut) {
        const cm = ctx.panes.getActiveCM();
        if (cm) cm.replaceSelection('');
      }
      return;
    }
    const objects = ctx.selection.selectedObjects();
    if (objects.length === 0) {
      toast('Select an element first', 'info');
      return;
    }
    const markup = selectionMarkup();
    if (markup === null) {
      toast('Selection is out of date, click the element again', 'error');
      return;
    }
    elementClipboard = markup;
    if (cut) {
      const gone = objects.length >= 2 ? removeObjects(objects) : ctx.canvasEdits.mutateSelection((node) => { node.remove(); });
      if (!gone) return;
      ctx.selection.clearCanvasSelection();
    }
    toast(cut ? 'Element cut' : 'Element copied', 'success');
  }

  async function pasteElement() {
    if (elementClipboard === null) {
      let text = null;
      try {
        text = navigator.clipboard && typeof navigator.clipboard.readText === 'function' ? await navigator.clipboard.readText() : null;
      } catch (_) {
        text = null;
      }
      if (typeof text === 'string' && text !== '') ctx.panes.insertAtCursor(text);
      else toast('Nothing to paste', 'info');
      return;
    }
    if (ctx.placement.paneHasFocus()) {
      ctx.panes.insertAtCursor(elementClipboard);
      ctx.preview.updatePreview();
      return;
    }
    const before = ctx.panes.getCMValue('body');
    const copy = freshGroups(elementClipboard);
    const after = ctx.placement.withInserted(copy);
    if (!landsWhole(before, after, copy)) {
      toast('That copy is a piece of a table or a drawing, which cannot stand on the slide by itself. Copy the whole table or drawing instead.',
        'error');
      return;
    }
    ctx.placement.setBody(after);
    toast('Element pasted', 'success');
  }

  // What the slide's parser makes of a body: its elements, and those it
  // knows no drawing for (a shape's ellipse outside its svg).
  function census(doc) {
    const all = doc.body.getElementsByTagName('*');
    let unknown = 0;
    for (const node of all) {
      if (node.localName.indexOf('-') < 0 && Object.prototype.toString.call(node) === '[object HTMLUnknownElement]') unknown += 1;
    }
    return { count: all.length, unknown };
  }

  // Whether every element of `markup` is in the slide as itself once the
  // slide is read again: a cell or a row outside its table is dropped by
  // the parser, and a piece of a drawing outside it draws nothing.
  function landsWhole(before, after, markup) {
    const piece = document.createElement('template');
    piece.innerHTML = markup;
    const was = census(parseBody(before));
    const now = census(parseBody(after));
    return now.count === was.count + piece.content.querySelectorAll('*').length && now.unknown === was.unknown;
  }

  // The selected objects taken out of the slide (the ribbon's Delete, and
  // Delete or Backspace with objects selected), in one undoable edit.
  function deleteObjects() {
    const objects = ctx.selection.selectedObjects().filter((o) => o.path.length > 0);
    const gone = objects.length >= 2 ? removeObjects(objects) : ctx.canvasEdits.mutateSelection((node) => node.remove());
    if (!gone) return false;
    ctx.selection.clearCanvasSelection();
    toast(objects.length >= 2 ? objects.length + ' elements removed' : 'Element removed', 'success');
    return true;
  }

  function duplicateElement() {
    if (ctx.selection.selectedObjects().length === 0) {
      toast('Select an element to duplicate', 'info');
      return;
    }
    const markup = selectionMarkup();
    if (markup === null) {
      toast('Selection is out of date, click the element again', 'error');
      return;
    }
    ctx.placement.insertIntoSlide(freshGroups(markup));
    toast('Element duplicated', 'success');
  }

  function pictureMarkup(src, alt) {
    return '<img src="' + escapeAttribute(src) + '" alt="' + escapeAttribute(alt) + '" style="' + PICTURE_STYLE + '">';
  }

  function insertPicture(src, alt) {
    return ctx.placement.insertElement(pictureMarkup(src, typeof alt === 'string' && alt !== '' ? alt : 'image'));
  }

  // A bitmap beats markup: markup copied from a web page points at somebody
  // else's server, and a deck exists to carry its own pictures.
  function pasteImage(e) {
    const C = window.ClipboardImages;
    const editor = el('editor');
    if (!e.clipboardData || !showing(editor) || ctx.panesHold === null) return;
    if (!C || !C.hasImages(e.clipboardData)) {
      // Ctrl+V where no text is typed (the slide list, the breadcrumb):
      // the objects copied on the canvas go into the open slide.
      if (elementClipboard !== null && !ctx.keys.typingIn(document.activeElement) && !ctx.keys.dialogOpen()) {
        e.preventDefault();
        pasteElement();
      }
      return;
    }
    e.preventDefault();
    C.imagesFrom(e.clipboardData).then((pictures) => {
      if (pictures.length === 0) return;
      for (const p of pictures) ctx.placement.insertElement(pictureMarkup(p.dataUrl, ''));
      toast(pictures.length === 1 ? 'Image pasted' : pictures.length + ' images pasted', 'success');
    });
  }

  async function importImage() {
    let path;
    try {
      path = await invoke('import_image');
    } catch (err) {
      log('import_image failed:', err);
      toast('Failed to import image: ' + messageOf(err), 'error');
      return;
    }
    if (typeof path !== 'string' || path === '') return;
    insertPicture(path, 'image');
    toast('Image imported', 'success');
  }

  async function copyText(text) {
    try {
      if (navigator.clipboard && typeof navigator.clipboard.writeText === 'function') {
        await navigator.clipboard.writeText(text);
        return true;
      }
    } catch (_) {
      // Falls back to the document's copy command below.
    }
    const area = document.createElement('textarea');
    area.value = text;
    area.style.position = 'fixed';
    area.style.opacity = '0';
    area.style.left = '-1000px';
    document.body.appendChild(area);
    area.select();
    let done = false;
    try {
      done = document.execCommand('copy');
    } catch (_) {
      done = false;
    }
    area.remove();
    return done;
  }

  return Object.freeze({
    samePath,
    copyElement,
    pasteElement,
    deleteObjects,
    duplicateElement,
    insertPicture,
    pasteImage,
    importImage,
    copyText,
  });
});
