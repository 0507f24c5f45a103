/* Panes: the boundary beside a pane, draggable, keyboard-operable and
 * remembered per pane on this machine. The width lives in a CSS custom
 * property; how the layout uses it is the application's business.
 */
(function (root) {
  'use strict';

  const PREFIX = 'ovraoffice.pane.';

  function storage() {
    try {
      return root.localStorage || null;
    } catch (_) {
      return null;
    }
  }

  // Storage that cannot be used reads as nothing stored.
  function remembered(key) {
    const s = storage();
    let text = null;
    try {
      text = s ? s.getItem(PREFIX + key) : null;
    } catch (_) {
      text = null;
    }
    if (text == null || String(text).trim() === '') return null;
    const n = Number(text);
    return Number.isFinite(n) ? n : null;
  }

  function remember(key, width) {
    const s = storage();
    try {
      if (s) s.setItem(PREFIX + key, String(Math.round(width)));
    } catch (_) {
      /* resizing still works without a memory */
    }
  }

  function forget(key) {
    const s = storage();
    try {
      if (s) s.removeItem(PREFIX + key);
    } catch (_) {
      /* nothing was kept */
    }
  }

  function resizable(opts) {
    const o = opts || {};
    const handle = o.handle;
    if (!handle) return null;
    const doc = handle.ownerDocument;
    const min = typeof o.min === 'number' ? o.min : 120;
    const max = typeof o.max === 'number' ? o.max : 640;
    const hold = (w) => Math.min(max, Math.max(min, w));
    const initial = hold(typeof o.initial === 'number' ? o.initial : min);
    const target = o.target || doc.documentElement;
    const end = o.edge === 'end';
    const key = o.key;
    let width = initial;
    let drag = null;

    function apply(w, store) {
      width = hold(w);
      if (o.variable) target.style.setProperty(o.variable, width + 'px');
      handle.setAttribute('aria-valuenow', String(Math.round(width)));
      if (store && key != null) remember(key, width);
      if (typeof o.onChange === 'function') o.onChange(width);
    }

    handle.setAttribute('role', 'separator');
    handle.setAttribute('aria-orientation', 'vertical');
    handle.setAttribute('aria-valuemin', String(Math.round(min)));
    handle.setAttribute('aria-valuemax', String(Math.round(max)));
    if (!handle.hasAttribute('tabindex')) handle.tabIndex = 0;
    if (!handle.hasAttribute('aria-label') && !handle.hasAttribute('aria-labelledby')) {
      handle.setAttribute('aria-label', 'Resize panel');
    }

    const stored = key != null ? remembered(key) : null;
    apply(stored != null ? stored : initial, false);

    function onDown(e) {
      if (e.button !== 0) return;
      drag = { x: e.clientX, width, pointer: e.pointerId };
      try {
        handle.setPointerCapture(e.pointerId);
      } catch (_) {
        /* a drag that leaves the handle then ends there */
      }
      doc.documentElement.classList.add('pane-resizing');
      e.preventDefault();
    }

    function onMove(e) {
      if (!drag) return;
      const travel = e.clientX - drag.x;
      apply(drag.width + (end ? -travel : travel), false);
    }

    function onUp() {
      if (!drag) return;
      const pointer = drag.pointer;
      drag = null;
      try {
        if (handle.hasPointerCapture && handle.hasPointerCapture(pointer)) handle.releasePointerCapture(pointer);
      } catch (_) {
        /* already released */
      }
      doc.documentElement.classList.remove('pane-resizing');
      // A drag is one decision: stored once, at its end.
      if (key != null) remember(key, width);
    }

    function onKey(e) {
      let next;
      const by = e.shiftKey ? 48 : 16;
      switch (e.key) {
        case 'ArrowLeft': next = width + (end ? by : -by); break;
        case 'ArrowRight': next = width + (end ? -by : by); break;
        case 'Home': next = min; break;
        case 'End': next = max; break;
        case 'Enter':
        case ' ':
          next = initial;
          break;
        default:
          return;
      }
      e.preventDefault();
      apply(next, true);
    }

    function onDouble() {
      reset();
    }

    function reset() {
      if (key != null) forget(key);
      apply(initial, false);
    }

    handle.addEventListener('pointerdown', onDown);
    handle.addEventListener('pointermove', onMove);
    handle.addEventListener('pointerup', onUp);
    handle.addEventListener('pointercancel', onUp);
    handle.addEventListener('lostpointercapture', onUp);
    handle.addEventListener('keydown', onKey);
    handle.addEventListener('dblclick', onDouble);

    return {
      set: (w) => apply(Number(w), true),
      reset,
      width: () => width,
      destroy() {
        handle.removeEventListener('pointerdown', onDown);
        handle.removeEventListener('pointermove', onMove);
        handle.removeEventListener('pointerup', onUp);
        handle.removeEventListener('pointercancel', onUp);
        handle.removeEventListener('lostpointercapture', onUp);
        handle.removeEventListener('keydown', onKey);
        handle.removeEventListener('dblclick', onDouble);
        if (drag) {
          drag = null;
          doc.documentElement.classList.remove('pane-resizing');
        }
      },
    };
  }

  root.Panes = Object.freeze({ resizable, remembered, forget });
})(typeof window !== 'undefined' ? window : globalThis);
