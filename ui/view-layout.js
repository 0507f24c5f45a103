/* ViewLayout: where the slide frame sits on the canvas, where ruler ticks
 * go, the grid step and where a gesture lands when Snap is on.
 *
 * Zoom resizes the frame and never scales it. A slide is laid out in vmin,
 * which resolves against the frame's own viewport, so a larger frame draws a
 * larger slide with the same layout; and the selection overlay, which draws
 * geometry in the frame's own coordinates, stays true only while the frame
 * is not scaled. Pure arithmetic: no window, no document.
 */
(function (root, factory) {
  'use strict';
  const ViewLayout = factory();
  if (typeof module === 'object' && module && module.exports) {
    module.exports = ViewLayout;
  } else {
    root.ViewLayout = ViewLayout;
  }
})(typeof window !== 'undefined' ? window : globalThis, function () {
  'use strict';

  const DEVICES = Object.freeze({
    desktop: null,
    tablet: Object.freeze({ width: 820, height: 1180, label: 'Tablet' }),
    mobile: Object.freeze({ width: 390, height: 844, label: 'Mobile' }),
  });
  const ZOOM_STEPS = Object.freeze([25, 33, 50, 67, 75, 100, 125, 150, 200, 300, 400]);
  const RESPONSIVE_DESIGN = Object.freeze({ width: 1920, height: 1080 });
  const PAD = 16;
  // Major tick spacings in page units; the first at least 60 pixels long
  // keeps labels from running together.
  const MAJOR_UNITS = [1, 2, 5, 10, 20, 25, 50, 100, 200, 250, 500, 1000, 2000];
  const EPSILON = 0.000001;

  function number(value, fallback) {
    const n = Number(value);
    return Number.isFinite(n) ? n : fallback;
  }

  function deviceOf(key) {
    return typeof key === 'string' && Object.prototype.hasOwnProperty.call(DEVICES, key) ? DEVICES[key] : null;
  }

  function scaleFor(zoom, room, design) {
    const z = zoom && typeof zoom === 'object' ? zoom : { fit: 'slide' };
    if (z.fit === 'width') return room.w / design.w;
    if (z.fit !== 'slide' && z.pct !== undefined) {
      const pct = number(z.pct, 0) || 100;
      return Math.max(0.05, pct / 100);
    }
    return Math.min(room.w / design.w, room.h / design.h);
  }

  /** The frame box {screen, frame, pct, fills} for a pane, page size,
   * device and zoom. */
  function frameBox(pane, size, device, zoom) {
    const p = pane || {};
    const w = Math.max(1, number(p.w, 1));
    const h = Math.max(1, number(p.h, 1));
    const dev = deviceOf(device);
    const fixed = !!size && size.mode === 'fixed';

    // A responsive deck is drawn at its page's shape too, as the thumbnails
    // and the exports draw it: in a frame the pane's shape its words would
    // wrap otherwise than there.
    const page = {
      w: Math.max(1, number(size && size.width, 0) || RESPONSIVE_DESIGN.width),
      h: Math.max(1, number(size && size.height, 0) || RESPONSIVE_DESIGN.height),
    };
    const design = dev ? { w: dev.width, h: dev.height } : page;
    const room = { w: Math.max(1, w - 2 * PAD), h: Math.max(1, h - 2 * PAD) };
    const scale = scaleFor(zoom, room, design);
    const outer = { w: Math.round(design.w * scale), h: Math.round(design.h * scale) };
    const pct = Math.round(scale * 100);

    if (!dev) return { screen: null, frame: outer, pct, fills: false };
    let frame = outer;
    if (fixed) {
      // Letterboxed on the device's screen, the way it is presented there.
      const ratio = page.w / page.h;
      frame = outer.w / outer.h > ratio
        ? { w: Math.round(outer.h * ratio), h: outer.h }
        : { w: outer.w, h: Math.round(outer.w / ratio) };
    }
    return { screen: outer, frame, pct, fills: false };
  }

  /** The next zoom step up (direction 1) or down (-1); steps within half a
   * percent of the current zoom are passed over. */
  function stepZoom(percent, direction) {
    const p = number(percent, 0) || 100;
    if (direction > 0) {
      const up = ZOOM_STEPS.find((s) => s > p + 0.5);
      return up === undefined ? ZOOM_STEPS[ZOOM_STEPS.length - 1] : up;
    }
    let down = ZOOM_STEPS[0];
    for (const s of ZOOM_STEPS) if (s < p - 0.5) down = s;
    return down;
  }

  function round1(value) {
    return Math.round(value * 10) / 10;
  }

  /** The ticks {at, major, label} of a ruler `pixels` long showing `units`
   * page units. */
  function rulerTicks(pixels, units) {
    const px = number(pixels, 0);
    const n = number(units, 0);
    if (!(px > 0) || !(n > 0)) return [];
    const perUnit = px / n;
    const major = MAJOR_UNITS.find((u) => u * perUnit >= 60) || MAJOR_UNITS[MAJOR_UNITS.length - 1];
    const minor = (major / 5) * perUnit >= 6 ? major / 5 : major / 2;
    const ticks = [];
    for (let k = 0; k * minor <= n + EPSILON; k += 1) {
      const u = k * minor;
      const isMajor = Math.abs(u - Math.round(u / major) * major) <= EPSILON;
      ticks.push({ at: round1(u * perUnit), major: isMajor, label: isMajor ? String(Math.round(u)) : null });
    }
    return ticks;
  }

  /** Grid spacing for a frame width: a 32-column page, at least 4 pixels. */
  function gridStep(frameWidth) {
    return Math.max(4, number(frameWidth, 0) / 32);
  }

  /** The offsets {dx, dy} of a move or resize, put on the grid (and, for a
   * move with a centre target, on the slide's centre lines). */
  function snapDelta(kind, direction, box, dx, dy, step, centre) {
    const s = number(step, 0);
    if (!(s > 0) || !box) return { dx, dy };
    const grid = (v) => Math.round(v / s) * s;
    const b = { x: number(box.x, 0), y: number(box.y, 0), w: number(box.w, 0), h: number(box.h, 0) };
    if (kind === 'move') {
      let x = grid(b.x + dx);
      let y = grid(b.y + dy);
      if (centre) {
        if (Math.abs(b.x + dx + b.w / 2 - centre.w / 2) < s / 2) x = (centre.w - b.w) / 2;
        if (Math.abs(b.y + dy + b.h / 2 - centre.h / 2) < s / 2) y = (centre.h - b.h) / 2;
      }
      return { dx: x - b.x, dy: y - b.y };
    }
    const dir = typeof direction === 'string' ? direction : '';
    let ndx = dx;
    let ndy = dy;
    if (dir.includes('e')) ndx = grid(b.x + b.w + dx) - (b.x + b.w);
    else if (dir.includes('w')) ndx = grid(b.x + dx) - b.x;
    if (dir.includes('s')) ndy = grid(b.y + b.h + dy) - (b.y + b.h);
    else if (dir.includes('n')) ndy = grid(b.y + dy) - b.y;
    return { dx: ndx, dy: ndy };
  }

  return Object.freeze({
    DEVICES,
    ZOOM_STEPS,
    RESPONSIVE_DESIGN,
    PAD,
    frameBox,
    stepZoom,
    rulerTicks,
    gridStep,
    snapDelta,
  });
});
