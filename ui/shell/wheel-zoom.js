/* OvraWheelZoom: Ctrl (Cmd on macOS) with the wheel, and a touchpad pinch,
 * zoom the application's own view; the engine never zooms the whole page,
 * chrome included.
 */
(function (root) {
  'use strict';

  const NOTCH = 100;
  const MAX_NOTCHES = 3;
  const PINCH_RATE = 0.01;
  const LINE = 16;
  const PAGE = 800;
  // Wheel travel from this far on is a mouse wheel, below it a touchpad.
  const MOUSE_TRAVEL = 50;
  const EPSILON = 1e-9;

  function platformIsMac() {
    const nav = root.navigator;
    if (!nav) return false;
    return /Mac|iPhone|iPad/.test(String(nav.platform || '') + ' ' + String(nav.userAgent || ''));
  }

  function wants(event, mac) {
    return !!(event && (event.ctrlKey || (mac && event.metaKey)));
  }

  function travelOf(event) {
    const dy = Number(event.deltaY) || 0;
    if (event.deltaMode === 1) return dy * LINE;
    if (event.deltaMode === 2) return dy * PAGE;
    return dy;
  }

  // Above 1 zooms in.
  function factorFor(event, notch) {
    const travel = travelOf(event);
    if (travel === 0) return 1;
    const step = typeof notch === 'number' && notch > 1 ? notch : 1.1;
    if (event.deltaMode === 1 || event.deltaMode === 2 || Math.abs(travel) >= MOUSE_TRAVEL) {
      const notches = Math.max(-MAX_NOTCHES, Math.min(MAX_NOTCHES, travel / NOTCH));
      return Math.pow(step, -notches);
    }
    return Math.exp(-travel * PINCH_RATE);
  }

  function attach(options) {
    const o = options || {};
    const mac = typeof o.isMac === 'boolean' ? o.isMac : platformIsMac();
    const watched = new Map();

    function handle(event, toTop) {
      if (!wants(event, mac)) return;
      event.preventDefault();
      if (typeof o.enabled === 'function' && o.enabled(event) === false) return;
      const factor = factorFor(event, o.notch);
      event.stopPropagation();
      if (typeof event.stopImmediatePropagation === 'function') event.stopImmediatePropagation();
      if (factor === 1) return;
      const at = typeof toTop === 'function' ? toTop(event) : { x: event.clientX, y: event.clientY };
      if (typeof o.zoomBy === 'function') {
        o.zoomBy(factor, at);
        return;
      }
      const before = Number(o.get());
      let next = before * factor;
      if (typeof o.min === 'number') next = Math.max(o.min, next);
      if (typeof o.max === 'number') next = Math.min(o.max, next);
      if (!(before > 0) || Math.abs(next - before) < EPSILON) return;
      const scroller = typeof o.scroller === 'function' ? o.scroller() : null;
      let anchor = null;
      if (scroller && at) {
        const r = scroller.getBoundingClientRect();
        anchor = { x: at.x - r.left, y: at.y - r.top, left: scroller.scrollLeft, top: scroller.scrollTop };
      }
      o.set(next, at || null);
      const ratio = Number(o.get()) / before;
      if (anchor && ratio > 0 && ratio !== 1) {
        scroller.scrollLeft = (anchor.left + anchor.x) * ratio - anchor.x;
        scroller.scrollTop = (anchor.top + anchor.y) * ratio - anchor.y;
      }
    }

    function add(doc, toTop) {
      if (!doc || watched.has(doc)) return;
      const listener = (e) => handle(e, toTop);
      doc.addEventListener('wheel', listener, { capture: true, passive: false });
      watched.set(doc, listener);
    }

    function remove(doc) {
      const listener = watched.get(doc);
      if (!listener) return;
      doc.removeEventListener('wheel', listener, { capture: true });
      watched.delete(doc);
    }

    function detach() {
      for (const doc of Array.from(watched.keys())) remove(doc);
    }

    add(o.target || root.document, null);
    return { add, remove, detach, handle };
  }

  root.OvraWheelZoom = Object.freeze({ attach, factorFor, wants, NOTCH, MAX_NOTCHES, PINCH_RATE, LINE, PAGE });
})(typeof window !== 'undefined' ? window : globalThis);
