/* Manipulate: resize handles and moving on the canvas selection.
 *
 * The handles live on the overlay that draws the selection box, which lies
 * in the preview frame's own coordinates: a pointer position on it is a
 * position in the slide, and nothing has to reach into the sandboxed frame.
 * The module knows nothing about the document; it reports the styles a
 * gesture implies and the caller writes them into the slide's source.
 *
 * Sizes and moves are written in vmin: slides are laid out in viewport
 * units so they keep their proportions on any screen, and a pixel width
 * would be the one value that stops scaling. Only the handles move while
 * the pointer does; the document is written once, when the gesture ends.
 */
(function (root, factory) {
  'use strict';
  const Manipulate = factory(root);
  if (typeof module === 'object' && module && module.exports) {
    module.exports = Manipulate;
  } else {
    root.Manipulate = Manipulate;
  }
})(typeof window !== 'undefined' ? window : globalThis, function (root) {
  'use strict';

  const HANDLES = Object.freeze([
    Object.freeze({ dir: 'nw', fx: 0, fy: 0 }),
    Object.freeze({ dir: 'n', fx: 0.5, fy: 0 }),
    Object.freeze({ dir: 'ne', fx: 1, fy: 0 }),
    Object.freeze({ dir: 'w', fx: 0, fy: 0.5 }),
    Object.freeze({ dir: 'e', fx: 1, fy: 0.5 }),
    Object.freeze({ dir: 'sw', fx: 0, fy: 1 }),
    Object.freeze({ dir: 's', fx: 0.5, fy: 1 }),
    Object.freeze({ dir: 'se', fx: 1, fy: 1 }),
  ]);
  const MIN_PX = 12;

  function round2(value) {
    const r = Math.round(value * 100) / 100;
    return r === 0 ? 0 : r;
  }

  function call(fn, ...args) {
    return typeof fn === 'function' ? fn(...args) : undefined;
  }

  // The edges opposite the handle, which the resize must leave in place.
  // Where they end up depends on the layout, so the caller measures the
  // element after the change and moves it back.
  function anchorOf(dir, box) {
    let x = null;
    let y = null;
    if (dir.includes('w')) x = { edge: 'right', at: box.x + box.w };
    else if (dir.includes('e')) x = { edge: 'left', at: box.x };
    if (dir.includes('n')) y = { edge: 'bottom', at: box.y + box.h };
    else if (dir.includes('s')) y = { edge: 'top', at: box.y };
    return { x, y };
  }

  // The box a resize shows while the pointer moves.
  function resizedBox(dir, box, w, h, dx, dy) {
    const out = { x: box.x, y: box.y, w, h };
    if (dir.includes('e')) out.w = Math.max(MIN_PX, w + dx);
    if (dir.includes('w')) {
      out.w = Math.max(MIN_PX, w - dx);
      out.x = box.x + (w - out.w);
    }
    if (dir.includes('s')) out.h = Math.max(MIN_PX, h + dy);
    if (dir.includes('n')) {
      out.h = Math.max(MIN_PX, h - dy);
      out.y = box.y + (h - out.h);
    }
    return out;
  }

  function createManipulator(overlay, options) {
    const opts = options || {};
    const doc = overlay.ownerDocument;
    const win = doc.defaultView;
    const layer = doc.createElement('div');
    layer.className = 'manip-layer';
    const handles = HANDLES.map((h) => {
      const el = doc.createElement('div');
      el.className = 'manip-handle manip-' + h.dir;
      el.setAttribute('data-dir', h.dir);
      el.setAttribute('data-fx', String(h.fx));
      el.setAttribute('data-fy', String(h.fy));
      el.addEventListener('pointerdown', (event) => beginResize(h.dir, event));
      layer.appendChild(el);
      return el;
    });
    overlay.appendChild(layer);

    let enabled = true;
    let gesture = null;

    function selection() {
      return call(opts.getSelection) || null;
    }

    function pxPerVmin() {
      const vp = call(opts.getViewport);
      const w = vp && Number(vp.w);
      const h = vp && Number(vp.h);
      return w > 0 && h > 0 ? Math.min(w, h) / 100 : 1;
    }

    function vmin(px) {
      return round2(px / pxPerVmin()) + 'vmin';
    }

    function place(box) {
      if (!box) {
        layer.style.display = 'none';
        return;
      }
      layer.style.display = '';
      HANDLES.forEach((h, i) => {
        handles[i].style.left = (box.x + box.w * h.fx) + 'px';
        handles[i].style.top = (box.y + box.h * h.fy) + 'px';
      });
    }

    function refresh() {
      const sel = selection();
      const rect = sel && sel.rect;
      place(enabled && rect && Number(rect.w) > 0 ? rect : null);
    }

    function moveStyles(start, dx, dy) {
      const Arrange = root && root.Arrange;
      if (Arrange && typeof Arrange.change === 'function') {
        return { transform: Arrange.change(start, { move: [dx, dy] }, pxPerVmin()) };
      }
      const base = start && start !== 'none' ? start + ' ' : '';
      return { transform: base + 'translate(' + vmin(dx) + ', ' + vmin(dy) + ')' };
    }

    function startTransform(sel) {
      const t = sel && sel.computed && sel.computed.transform;
      return typeof t === 'string' ? t : '';
    }

    function begin(kind, event, extra) {
      call(opts.onBegin, kind);
      gesture = Object.assign({ kind, x0: Number(event.clientX) || 0, y0: Number(event.clientY) || 0, dx: 0, dy: 0, moved: false }, extra);
      if (doc.body) doc.body.classList.add('manip-active');
    }

    function beginResize(dir, event) {
      const sel = selection();
      if (!enabled || gesture || !sel || !sel.rect) return;
      begin('resize', event, {
        dir,
        w: Number(sel.rect.w),
        h: Number(sel.rect.h),
        box: { x: Number(sel.rect.x), y: Number(sel.rect.y), w: Number(sel.rect.w), h: Number(sel.rect.h) },
      });
      event.preventDefault();
      event.stopPropagation();
    }

    function beginMove(event) {
      const sel = selection();
      if (gesture || !sel) return;
      begin('move', event || {}, { start: startTransform(sel) });
    }

    function onPointerMove(event) {
      const g = gesture;
      if (!g) return;
      let dx = (Number(event.clientX) || 0) - g.x0;
      let dy = (Number(event.clientY) || 0) - g.y0;
      const sel = selection();
      const rect = sel && sel.rect;
      if (typeof opts.snap === 'function' && rect) {
        const box = g.kind === 'resize'
          ? { x: Number(rect.x), y: Number(rect.y), w: g.w, h: g.h }
          : { x: Number(rect.x), y: Number(rect.y), w: Number(rect.w), h: Number(rect.h) };
        const snapped = opts.snap(g.kind, g.kind === 'resize' ? g.dir : null, box, dx, dy);
        if (snapped) {
          dx = Number(snapped.dx) || 0;
          dy = Number(snapped.dy) || 0;
        }
      }
      g.dx = dx;
      g.dy = dy;
      g.moved = g.moved || dx !== 0 || dy !== 0;
      if (g.kind === 'resize') {
        place(resizedBox(g.dir, g.box, g.w, g.h, dx, dy));
      } else if (rect) {
        place({ x: Number(rect.x) + dx, y: Number(rect.y) + dy, w: Number(rect.w), h: Number(rect.h) });
      }
    }

    function end(commit) {
      const g = gesture;
      if (!g) return;
      gesture = null;
      if (doc.body) doc.body.classList.remove('manip-active');
      if (!commit || !g.moved) {
        refresh();
        call(opts.onCancel);
        return;
      }
      if (g.kind === 'resize') {
        const styles = {};
        if (g.dir.includes('e') || g.dir.includes('w')) {
          styles.width = vmin(Math.max(MIN_PX, g.dir.includes('e') ? g.w + g.dx : g.w - g.dx));
        }
        if (g.dir.includes('n') || g.dir.includes('s')) {
          styles.height = vmin(Math.max(MIN_PX, g.dir.includes('s') ? g.h + g.dy : g.h - g.dy));
        }
        call(opts.onResize, styles, anchorOf(g.dir, g.box));
      } else {
        call(opts.onMove, moveStyles(g.start, g.dx, g.dy));
      }
      call(opts.onCommit);
    }

    const onPointerUp = () => end(true);
    // A pointer the system takes away ends the gesture with nothing written.
    const onPointerCancel = () => end(false);
    win.addEventListener('pointermove', onPointerMove);
    win.addEventListener('pointerup', onPointerUp);
    win.addEventListener('pointercancel', onPointerCancel);

    function moveBy(dx, dy) {
      const x = Number(dx);
      const y = Number(dy);
      const sel = selection();
      if (!sel || !Number.isFinite(x) || !Number.isFinite(y) || (x === 0 && y === 0)) return;
      call(opts.onMove, moveStyles(startTransform(sel), x, y));
      call(opts.onCommit);
    }

    function destroy() {
      win.removeEventListener('pointermove', onPointerMove);
      win.removeEventListener('pointerup', onPointerUp);
      win.removeEventListener('pointercancel', onPointerCancel);
      if (gesture && doc.body) doc.body.classList.remove('manip-active');
      gesture = null;
      if (layer.parentNode) layer.parentNode.removeChild(layer);
    }

    refresh();
    return Object.freeze({
      refresh,
      beginMove,
      moveBy,
      get dragging() {
        return gesture !== null;
      },
      setEnabled(value) {
        enabled = !!value;
        refresh();
      },
      destroy,
    });
  }

  return Object.freeze({ createManipulator, HANDLES });
});
