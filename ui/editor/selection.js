/* The selection on the canvas and what follows it: everyone watching it,
 * the breadcrumb, the inspector and the font boxes. */
Editor.controller('selection', function (ctx) {
  'use strict';

  const { el, log, onClick } = ctx.common;

  const selectionWatchers = [];

  /** Calls `fn` with every selection the canvas reports (null for none);
   * answers the function that stops it. */
  function onCanvasSelect(fn) {
    if (typeof fn !== 'function') return () => {};
    selectionWatchers.push(fn);
    return () => {
      const at = selectionWatchers.indexOf(fn);
      if (at >= 0) selectionWatchers.splice(at, 1);
    };
  }

  function canvasSelection() {
    return ctx.canvas ? ctx.canvas.selection : null;
  }

  // The selected objects that have a path, the primary first.
  function selectedObjects() {
    const all = ctx.canvas && Array.isArray(ctx.canvas.selections) ? ctx.canvas.selections : [];
    const primary = canvasSelection();
    const list = all.filter((s) => s && Array.isArray(s.path) && s !== primary);
    if (primary && Array.isArray(primary.path)) list.unshift(primary);
    return list;
  }

  // ---- what the canvas shows beside the slide ------------------------------------------------

  function friendlyName(tag, role) {
    const N = window.DeckNames;
    return N && typeof N.friendly === 'function' ? N.friendly(tag, role) : tag;
  }

  function renderBreadcrumb(sel) {
    const bar = el('canvas-breadcrumb');
    if (!bar) return;
    bar.textContent = '';
    if (!sel) return;
    const steps = (Array.isArray(sel.ancestors) ? sel.ancestors : []).concat([{ id: sel.id, tag: sel.tag, role: sel.role }]);
    steps.forEach((s, i) => {
      if (i > 0) {
        const sep = document.createElement('span');
        sep.className = 'canvas-crumb-sep';
        sep.textContent = '›';
        bar.appendChild(sep);
      }
      const crumb = document.createElement('button');
      crumb.type = 'button';
      crumb.className = 'canvas-crumb' + (i === steps.length - 1 ? ' current' : '');
      crumb.textContent = friendlyName(s.tag, s.role);
      crumb.title = '<' + s.tag + '>';
      crumb.addEventListener('click', () => { if (ctx.canvas) ctx.canvas.selectId(s.id); });
      bar.appendChild(crumb);
    });
  }

  function hexColour(text) {
    const m = /^rgba?\(\s*(\d+)[\s,]+(\d+)[\s,]+(\d+)/i.exec(String(text));
    if (!m) return String(text);
    return '#' + [m[1], m[2], m[3]].map((n) => Math.min(255, Number(n)).toString(16).padStart(2, '0')).join('');
  }

  function renderInspector(sel) {
    const box = el('inspector-body');
    if (box) {
      box.textContent = '';
      if (!sel) {
        const p = document.createElement('p');
        p.className = 'inspector-empty';
        p.textContent = 'Click an element in the preview to select it.';
        box.appendChild(p);
      } else {
        const rows = [['Object', friendlyName(sel.tag, sel.role)]];
        if (sel.className !== '') rows.push(['Style class', sel.className]);
        rows.push(['Size', Math.round(sel.rect.w) + ' × ' + Math.round(sel.rect.h)]);
        rows.push(['Children', String(sel.childCount)]);
        if (sel.text) rows.push(['Text', sel.text]);
        for (const [name, value] of rows) {
          const row = document.createElement('div');
          row.className = 'inspector-row';
          const label = document.createElement('span');
          label.textContent = name;
          const code = document.createElement('code');
          code.textContent = value;
          row.append(label, code);
          box.appendChild(row);
        }
      }
    }
    if (!sel) return;
    const colour = el('insp-color');
    if (colour) {
      const hex = hexColour(sel.computed.color);
      if (/^#[0-9a-f]{6}$/.test(hex)) colour.value = hex;
    }
    const align = el('insp-align');
    if (align) align.value = sel.computed.textAlign === 'start' ? 'left' : sel.computed.textAlign;
  }

  function syncFontBoxes(sel) {
    const family = el('font-family');
    const size = el('font-size');
    for (const box of [family, size]) {
      if (!box) continue;
      for (const option of Array.from(box.querySelectorAll('option[data-selection]'))) option.remove();
      box.value = '';
    }
    if (!sel || !sel.text) return;
    const extra = (box, text) => {
      const option = document.createElement('option');
      option.textContent = text;
      option.value = '';
      option.setAttribute('data-selection', '');
      box.appendChild(option);
      option.selected = true;
    };
    if (family) {
      const first = String(sel.computed.fontFamily || '').split(',')[0].trim().replace(/^["']|["']$/g, '');
      if (first !== '' && !first.startsWith('-')) {
        const lower = first.toLowerCase();
        const match = Array.from(family.options).find((o) => o.value !== '' && (o.textContent.toLowerCase() === lower ||
          o.value.replace(/^["']/, '').toLowerCase().startsWith(lower)));
        if (match) match.selected = true;
        else extra(family, first);
      }
    }
    if (size) {
      const n = parseFloat(sel.computed.fontSize) / sel.vmin;
      if (n > 0 && Number.isFinite(n)) {
        const match = Array.from(size.options).find((o) => o.value !== '' && Math.abs(parseFloat(o.value) - n) <= 0.06);
        if (match) match.selected = true;
        else extra(size, (Math.round(n * 10) / 10) + ' vmin');
      }
    }
  }

  // A resize keeps the edges opposite its handle: measured once the
  // element comes back, and moved back by what it drifted.
  function correctResize(sel) {
    const anchor = ctx.resizeAnchor;
    ctx.resizeAnchor = null;
    if (!anchor || !sel || !sel.rect || !ctx.manipulator) return;
    const r = sel.rect;
    const drift = (a, start, size) => {
      if (!a) return 0;
      const at = a.edge === 'right' || a.edge === 'bottom' ? start + size : start;
      return a.at - at;
    };
    const dx = drift(anchor.x, r.x, r.w);
    const dy = drift(anchor.y, r.y, r.h);
    if (Math.abs(dx) >= 1 || Math.abs(dy) >= 1) ctx.manipulator.moveBy(Math.abs(dx) >= 1 ? dx : 0, Math.abs(dy) >= 1 ? dy : 0);
  }

  function onSelectionReport(sel) {
    // A report already on its way when Preview began picks nothing.
    if (sel && ctx.view.workspace === 'preview' && ctx.canvas) {
      ctx.canvas.clear();
      return;
    }
    renderBreadcrumb(sel);
    renderInspector(sel);
    syncFontBoxes(sel);
    ctx.formatting.syncTextToggles(sel);
    ctx.ribbon.updateContextualTabs(sel);
    if (ctx.manipulator) ctx.manipulator.refresh();
    correctResize(sel);
    ctx.painter.paintSelectionIfWaiting(sel);
    if (ctx.panels) {
      ctx.panels.syncArrangeBoxes(sel);
      ctx.panels.refreshSelectionPane();
      ctx.panels.refreshOutline();
    }
    for (const fn of selectionWatchers.slice()) {
      try {
        fn(sel);
      } catch (err) {
        log('selection watcher failed:', err);
      }
    }
  }

  function initInspectorControls() {
    const weightIsBold = (w) => w === 'bold' || w === '700' || Number(w) >= 600;
    const computed = () => {
      const sel = canvasSelection();
      return sel ? sel.computed : null;
    };
    onClick('insp-bold', () => {
      const c = computed();
      if (!c) return void ctx.canvasEdits.mutateSelection(() => {});
      ctx.canvasEdits.styleSelection('font-weight', weightIsBold(c.fontWeight) ? '400' : '700');
    });
    onClick('insp-italic', () => {
      const c = computed();
      if (!c) return void ctx.canvasEdits.mutateSelection(() => {});
      ctx.canvasEdits.styleSelection('font-style', c.fontStyle === 'italic' ? 'normal' : 'italic');
    });
    onClick('insp-delete', () => ctx.clipboard.deleteObjects());
    const onChange = (id, prop) => {
      const box = el(id);
      if (!box) return;
      box.addEventListener('change', () => ctx.canvasEdits.styleSelection(prop, box.value));
      ctx.wired.add(id);
    };
    onChange('insp-color', 'color');
    onChange('insp-bg', 'background-color');
    onChange('insp-size', 'font-size');
    onChange('insp-align', 'text-align');
  }

  // ---- the canvas selection, as the ribbon reads it ------------------------------------------

  function canvasController() {
    return ctx.canvas;
  }

  function clearCanvasSelection() {
    const c = canvasController();
    if (c && typeof c.clear === 'function') c.clear();
  }

  function setCanvasPainting(on) {
    const c = canvasController();
    if (c && typeof c.setPainting === 'function') c.setPainting(on);
  }

  function canvasTextEditOpen() {
    const c = canvasController();
    return !!(c && typeof c.isEditing === 'function' && c.isEditing());
  }

  return Object.freeze({
    onCanvasSelect,
    canvasSelection,
    selectedObjects,
    onSelectionReport,
    initInspectorControls,
    canvasController,
    clearCanvasSelection,
    setCanvasPainting,
    canvasTextEditOpen,
  });
});
