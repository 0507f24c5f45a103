/* Edits made on the canvas, spliced into the Body pane's text, and the
 * canvas and its handles made at start-up. */
Editor.controller('canvasEdits', function (ctx) {
  'use strict';

  const { el, log, toast } = ctx.common;

  let editBeforeGesture = null;

  // Inline values that mean "no longer set": the attribute says only what
  // was really changed.
  const STYLE_DEFAULTS = Object.freeze({
    'font-weight': ['400', 'normal'],
    'font-style': ['normal'],
    'text-align': ['', 'start', 'left'],
    'text-transform': ['none'],
    'text-decoration': ['none'],
    padding: ['0', '0px'],
    'border-radius': ['0', '0px'],
    transform: ['none'],
  });

  function parseBodyMarkup(text) {
    return new DOMParser().parseFromString('<!DOCTYPE html><html><body>' + text + '</body></html>', 'text/html');
  }

  function walkPath(doc, path) {
    let at = doc.body;
    for (const index of path) {
      at = at && at.children[index];
      if (!at) return null;
    }
    return at;
  }

  function pathIn(doc, node) {
    const path = [];
    for (let at = node; at && at !== doc.body; at = at.parentElement) {
      if (!at.parentElement) return null;
      path.unshift(Array.prototype.indexOf.call(at.parentElement.children, at));
    }
    return path;
  }

  function isUnset(prop, value) {
    if (value === null || value === undefined) return true;
    const v = String(value).trim();
    if (v === '') return true;
    return Object.prototype.hasOwnProperty.call(STYLE_DEFAULTS, prop) && STYLE_DEFAULTS[prop].includes(v);
  }

  function writeStyles(element, styles) {
    for (const [prop, value] of Object.entries(styles || {})) {
      if (isUnset(prop, value)) element.style.removeProperty(prop);
      else element.style.setProperty(prop, String(value).trim());
    }
    const left = element.getAttribute('style');
    if (left !== null && left.trim() === '') element.removeAttribute('style');
  }

  // The text with the element at `path` replaced, or null. The scan of the
  // text and the parser can disagree where a parser repairs markup (a row
  // without its tbody): a range that does not open with the parsed
  // element's tag is another element, and is not touched.
  function spliceChecked(text, path, tag, replacement) {
    const D = window.SlideDoc;
    if (!D || typeof D.findElementRange !== 'function') return null;
    const range = D.findElementRange(text, path);
    if (!range) return null;
    const name = String(tag).toLowerCase();
    const opening = text.slice(range.start, range.start + name.length + 2).toLowerCase();
    if (opening.slice(0, name.length + 1) !== '<' + name || /[a-z0-9-]/.test(opening.slice(name.length + 1))) return null;
    return text.slice(0, range.start) + replacement + text.slice(range.end);
  }

  function wholeBody(doc) {
    return doc.body.innerHTML.trim();
  }

  // One history step that changes only what differs, so undo gives the
  // exact old text back and the pane keeps its place.
  function setBodyText(text) {
    const cm = ctx.cmInstances.body;
    if (!cm) {
      const area = ctx.panes.textareaOf('body');
      if (area) area.value = text;
      ctx.saving.markDirty();
      return;
    }
    const old = cm.getValue();
    if (old === text) return;
    let start = 0;
    const limit = Math.min(old.length, text.length);
    while (start < limit && old[start] === text[start]) start += 1;
    let endOld = old.length;
    let endNew = text.length;
    while (endOld > start && endNew > start && old[endOld - 1] === text[endNew - 1]) {
      endOld -= 1;
      endNew -= 1;
    }
    cm.replaceRange(text.slice(start, endNew), cm.posFromIndex(start), cm.posFromIndex(endOld), 'canvas');
  }

  function edited() {
    ctx.saving.markDirty();
    ctx.preview.updatePreview();
  }

  function mutateSelection(mutator) {
    const sel = ctx.selection.canvasSelection();
    if (!sel || !Array.isArray(sel.path)) {
      toast('Select an element first', 'info');
      return false;
    }
    const before = ctx.panes.getCMValue('body');
    const doc = parseBodyMarkup(before);
    const element = walkPath(doc, sel.path);
    if (!element) {
      toast('Selection is out of date, click the element again', 'error');
      return false;
    }
    if (element === doc.body) {
      toast('Select an element inside the slide', 'info');
      return false;
    }
    const parent = element.parentNode;
    const kids = Array.from(parent.childNodes);
    const tag = element.localName;
    mutator(element);
    const now = Array.from(parent.childNodes);
    const siblingsChanged = now.length !== kids.length || now.some((node, i) => node !== kids[i]);
    const rest = kids.filter((k) => k !== element);
    const removedAlone = !doc.body.contains(element) && now.length === kids.length - 1 && now.every((node, i) => node === rest[i]);
    let text = null;
    if (removedAlone) {
      text = spliceChecked(before, sel.path, tag, '');
    } else if (siblingsChanged && parent !== doc.body) {
      const parentPath = sel.path.slice(0, -1);
      text = spliceChecked(before, parentPath, parent.localName, parent.outerHTML);
    } else if (siblingsChanged) {
      text = wholeBody(doc);
    } else {
      text = spliceChecked(before, sel.path, tag, doc.body.contains(element) ? element.outerHTML : '');
    }
    if (text === null) {
      log('splice failed, falling back to full serialisation');
      text = wholeBody(doc);
    }
    // An edit that leaves the text as it was (an attribute set to the value
    // it had) changes nothing, and the deck stays saved if it was.
    if (text === before) return true;
    setBodyText(text);
    if (doc.body.contains(element)) {
      const moved = pathIn(doc, element);
      if (moved && moved.length) sel.path = moved;
    }
    ctx.canvas.keepSelection();
    edited();
    return true;
  }

  function styleSelection(prop, value) {
    return mutateSelection((element) => writeStyles(element, { [prop]: value }));
  }

  // An attribute of the selected element as the Body pane's text has it:
  // the copy on the canvas, and so the selection's description, shows an
  // edit only once it has loaded again. Undefined when the text has no
  // element at the selection's path.
  function shapeAttr(name) {
    const sel = ctx.selection.canvasSelection();
    if (!sel || !Array.isArray(sel.path)) return undefined;
    const element = walkPath(parseBodyMarkup(ctx.panes.getCMValue('body')), sel.path);
    if (!element || element.localName !== sel.tag) return undefined;
    return element.getAttribute(name);
  }

  // One attribute of the selected element, removed when value is null;
  // answers whether the edit was written.
  function setShapeAttr(name, value) {
    return mutateSelection((element) => {
      if (value === null || value === undefined) element.removeAttribute(name);
      else element.setAttribute(name, String(value));
    });
  }

  function applyStylesEach(pairs) {
    if (!Array.isArray(pairs) || pairs.length === 0) return false;
    const before = ctx.panes.getCMValue('body');
    const doc = parseBodyMarkup(before);
    const found = pairs.map((pair) => ({ pair, element: Array.isArray(pair.path) ? walkPath(doc, pair.path) : null }));
    if (found.some((f) => !f.element || f.element === doc.body)) {
      toast('Selection is out of date, click the objects again', 'error');
      return false;
    }
    for (const f of found) writeStyles(f.element, f.pair.styles);
    let text = before;
    for (const f of found) {
      text = text === null ? null : spliceChecked(text, f.pair.path, f.element.localName, f.element.outerHTML);
    }
    if (text === null) {
      log('splice failed, falling back to full serialisation');
      text = wholeBody(doc);
    }
    setBodyText(text);
    ctx.canvas.keepSelection();
    edited();
    return true;
  }

  function applyStyles(styles) {
    const objects = ctx.selection.selectedObjects();
    if (objects.length >= 2) return applyStylesEach(objects.map((d) => ({ path: d.path, styles })));
    return mutateSelection((element) => writeStyles(element, styles));
  }

  // A move of every selected object by the same offsets, each from its own
  // transform, in one edit.
  // A drag on the slide lands on the grid while Snap is on, and on the
  // slide's centre lines too while the guides show.
  function snappedMove(dx, dy) {
    const V = window.ViewLayout;
    const frame = el('visual-preview');
    if (!ctx.view.prefs.snap || !V || !frame) return { dx, dy };
    const rects = ctx.selection.selectedObjects().map((d) => d.rect).filter(Boolean);
    const A = window.Arrange;
    const box = rects.length > 1 && A ? A.unionRect(rects) : rects[0];
    if (!box) return { dx, dy };
    const centre = ctx.view.prefs.guides ? { w: frame.clientWidth, h: frame.clientHeight } : null;
    return V.snapDelta('move', null, box, dx, dy, V.gridStep(frame.clientWidth), centre);
  }

  function moveObjects(dx, dy) {
    const objects = ctx.selection.selectedObjects();
    if (objects.length >= 2) {
      const A = window.Arrange;
      if (!A || (dx === 0 && dy === 0)) return false;
      return applyStylesEach(objects.map((d) => ({
        path: d.path,
        styles: { transform: A.change(d.computed ? d.computed.transform : '', { move: [dx, dy] }, d.vmin) },
      })));
    }
    if (ctx.manipulator) ctx.manipulator.moveBy(dx, dy);
    return true;
  }

  function undoRedo(redo) {
    const cm = ctx.cmInstances.body;
    if (!cm) return;
    if (redo) cm.redo();
    else cm.undo();
    ctx.saving.markDirty();
    ctx.preview.updatePreview();
  }

  // A copy of the table's last row with every cell emptied, after it.
  function appendEmptyRow(table) {
    const rows = table.querySelectorAll('tr');
    const last = rows[rows.length - 1];
    if (!last) return;
    const row = last.cloneNode(true);
    for (const cell of row.querySelectorAll('td, th')) cell.textContent = '';
    last.parentNode.insertBefore(row, last.nextSibling);
  }

  function escapeAttr(text) {
    return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
      .replace(/"/g, '&quot;').replace(/'/g, '&#39;');
  }

  // Words typed on the canvas: what editing in the frame adds (the
  // editable mark, the engine's closing line break) never reaches the source.
  function onTextChanged(payload) {
    if (!payload || !Array.isArray(payload.path)) return;
    const before = ctx.panes.getCMValue('body');
    const doc = parseBodyMarkup(before);
    const element = walkPath(doc, payload.path);
    if (!element) {
      toast('Could not place that edit, the slide has changed', 'error');
      return;
    }
    if (element === doc.body) return;
    const T = window.DeckTextScan;
    let html = String(payload.html);
    if (T && typeof T.withoutAttribute === 'function') {
      html = T.withoutAttribute(html, 'contenteditable="', { all: true, optionalSpace: true, ignoreCase: true });
    }
    html = html.replace(/<br>$/i, '');
    element.innerHTML = html;
    let changed = element;
    if (payload.addRow) {
      const table = element.closest('table');
      if (table) {
        appendEmptyRow(table);
        changed = table;
      }
    }
    let text = spliceChecked(before, pathIn(doc, changed), changed.localName, changed.outerHTML);
    if (text === null) text = wholeBody(doc);
    // An edit opened and closed without a change (a double click, then a
    // click elsewhere) leaves the slide as it was, and saved if it was.
    if (text === before) return;
    setBodyText(text);
    // The frame already shows the words; a reload would only interrupt
    // the next click. A new row is not in the frame yet. Either way the
    // frame no longer shows the copy it was last loaded with, so an undo
    // back to that copy loads it again.
    ctx.frameShows = payload.addRow ? null : { index: ctx.currentSlideIndex, html: ctx.panes.getEditorContent() };
    ctx.shownOnCanvas = null;
    edited();
  }

  function initCanvas() {
    const frame = el('visual-preview');
    const overlay = el('canvas-overlay');
    const C = window.Canvas;
    if (!frame || !overlay || !C || typeof C.createCanvas !== 'function') return;
    ctx.canvas = C.createCanvas(frame, overlay, {
      onSelect: ctx.selection.onSelectionReport,
      onTyping: () => ctx.saving.markDirty(),
      onEscape: () => ctx.painter.stopPainter(),
      onTextChanged,
      onObjectKey: (p) => ctx.keys.objectKey(p.key),
      onSave: () => setTimeout(() => ctx.saving.saveDeck(), 60),
      onUndo: (p) => undoRedo(!!(p && p.redo)),
      onPresent: (p) => setTimeout(() => {
        if (p.key === 'F6') ctx.slideShow.presenterMode();
        else ctx.slideShow.presentMode(p.shift ? ctx.currentSlideIndex : 0);
      }, 60),
      onMoved: (p) => {
        const to = snappedMove(p.dx, p.dy);
        moveObjects(to.dx, to.dy);
      },
      onContextMenu: (p) => ctx.menus.openCanvasMenu(p),
      onDiagramEdit: () => {
        const D = window.DeckSmartDiagram;
        if (D && typeof D.open === 'function') D.open();
      },
      onChartEdit: () => ctx.charts.showChartModal(),
      onEquationEdit: () => ctx.equations.showEquationModal(),
      onEditResult: (p) => {
        if (p.command === 'paste' && !p.ok) ctx.menus.menuPasteRefused();
      },
      onReady: () => {
        if (ctx.view.workspace === 'preview') ctx.canvas.setSelectMode(false);
      },
      onWheel: (p) => {
        if (ctx.viewTab) ctx.viewTab.frameWheel(p);
      },
      onConsole: (line) => {
        if (ctx.viewTab) ctx.viewTab.addConsoleLine(line);
      },
    });
    // The handles and boxes drawn over the slide take the right click a
    // slide object would: the menu is that of the selection.
    overlay.addEventListener('contextmenu', (e) => {
      e.preventDefault();
      ctx.menus.openCanvasMenu({ x: e.clientX, y: e.clientY, editable: false, selected: false });
    });
    const M = window.Manipulate;
    if (!M || typeof M.createManipulator !== 'function') return;
    ctx.manipulator = M.createManipulator(overlay, {
      getSelection: () => (ctx.selection.selectedObjects().length === 1 ? ctx.canvas.selection : null),
      getViewport: () => ({ w: frame.clientWidth, h: frame.clientHeight }),
      onResize: (styles, anchor) => {
        ctx.resizeAnchor = anchor;
        applyStyles(styles);
      },
      onMove: (styles) => applyStyles(styles),
      onBegin: () => {
        const sel = ctx.canvas.selection;
        editBeforeGesture = ctx.canvas.isEditing() && sel ? sel.path.slice() : null;
      },
      onCommit: () => {
        if (editBeforeGesture) ctx.canvas.resumeEditAt(editBeforeGesture);
        editBeforeGesture = null;
        ctx.preview.updatePreview();
      },
      onCancel: () => {
        if (editBeforeGesture) ctx.canvas.editPath(editBeforeGesture);
        editBeforeGesture = null;
      },
      snap: (kind, dir, rect, dx, dy) => {
        const V = window.ViewLayout;
        if (!ctx.view.prefs.snap || !V) return null;
        const centre = ctx.view.prefs.guides ? { w: frame.clientWidth, h: frame.clientHeight } : null;
        return V.snapDelta(kind, dir, rect, dx, dy, V.gridStep(frame.clientWidth), centre);
      },
    });
  }

  return Object.freeze({
    parseBodyMarkup,
    walkPath,
    pathIn,
    spliceChecked,
    wholeBody,
    setBodyText,
    edited,
    mutateSelection,
    styleSelection,
    setShapeAttr,
    shapeAttr,
    applyStylesEach,
    applyStyles,
    moveObjects,
    undoRedo,
    appendEmptyRow,
    initCanvas,
  });
});
