/* The element clipboard and pictures: canvas objects cut, copied, pasted
 * and duplicated, text copied out, and pictures pasted or imported. */
Editor.controller('clipboard', function (ctx) {
  'use strict';

  const { invoke, el, log, messageOf, showing, toast, escapeAttribute } = ctx.common;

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

  async function copyElement(options) {
    const cut = !!(options && options.cut);
    const highlighted = ctx.placement.paneSelectionText(false);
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
    ctx.placement.insertIntoSlide(freshGroups(elementClipboard));
    toast('Element pasted', 'success');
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
    if (!C || !e.clipboardData || !showing(editor) || ctx.panesHold === null || !C.hasImages(e.clipboardData)) return;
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
    duplicateElement,
    insertPicture,
    pasteImage,
    importImage,
    copyText,
  });
});
