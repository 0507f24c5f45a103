/* Arrange: aligning and spreading objects, reading and setting position,
 * size and rotation, turning, flipping and naming groups.
 *
 * An object is moved, turned and flipped with one inline transform,
 * "translate(Xvmin, Yvmin) rotate(Ndeg) scale(SX, SY)". Appending a
 * translate to whatever was there runs along the turned axes once the
 * object is rotated and grows the value with every drag, so the whole
 * transform is read as one matrix, changed, and written back in that one
 * form: a move is always on the slide's axes.
 *
 * Pure: the editor passes what the canvas measured and writes back what
 * this returns. Sizes shown to the person are design pixels of the slide's
 * nominal width, so they do not change with the window or the zoom.
 */
(function (root, factory) {
  'use strict';
  const Arrange = factory(root);
  if (typeof module === 'object' && module && module.exports) {
    module.exports = Arrange;
  } else {
    root.Arrange = Arrange;
  }
})(typeof window !== 'undefined' ? window : globalThis, function (root) {
  'use strict';

  const IDENTITY = Object.freeze([1, 0, 0, 1, 0, 0]);
  const NUMBER = /^-?\d+(?:\.\d+)?$/;
  const LENGTH = /^(-?\d+(?:\.\d+)?)(px|vmin)?$/;
  const ANGLE = /^(-?\d+(?:\.\d+)?)(deg|rad|turn)?$/;

  function scan() {
    if (root && root.DeckTextScan) return root.DeckTextScan;
    if (typeof require === 'function') {
      try {
        return require('./text-scan.js');
      } catch (_) {
        return null;
      }
    }
    return null;
  }

  /** Rounded half up to `places`, without a negative zero. */
  function round(value, places) {
    const f = Math.pow(10, places);
    const r = Math.round(value * f) / f;
    return r === 0 ? 0 : r;
  }

  function perVmin(value) {
    const n = Number(value);
    return n > 0 && Number.isFinite(n) ? n : 1;
  }

  function finite(value, fallback) {
    const n = Number(value);
    return Number.isFinite(n) ? n : fallback;
  }

  function asMatrix(value) {
    return Array.isArray(value) && value.length === 6 ? value.map((v) => finite(v, 0)) : IDENTITY.slice();
  }

  /** The matrix applying n first, then m. */
  function multiply(first, second) {
    const m = asMatrix(first);
    const n = asMatrix(second);
    return [
      m[0] * n[0] + m[2] * n[1],
      m[1] * n[0] + m[3] * n[1],
      m[0] * n[2] + m[2] * n[3],
      m[1] * n[2] + m[3] * n[3],
      m[0] * n[4] + m[2] * n[5] + m[4],
      m[1] * n[4] + m[3] * n[5] + m[5],
    ];
  }

  function length(text, vmin) {
    const m = LENGTH.exec(text);
    if (!m) return null;
    const n = Number(m[1]);
    if (m[2] === 'vmin') return n * vmin;
    if (m[2] === 'px') return n;
    return n === 0 ? 0 : null;
  }

  function angle(text) {
    const m = ANGLE.exec(text);
    if (!m) return null;
    const n = Number(m[1]);
    if (m[2] === 'deg') return n;
    if (m[2] === 'rad') return n * 180 / Math.PI;
    if (m[2] === 'turn') return n * 360;
    return n === 0 ? 0 : null;
  }

  function plainNumber(text) {
    return NUMBER.test(text) ? Number(text) : null;
  }

  function rotation(degrees) {
    const r = degrees * Math.PI / 180;
    return [Math.cos(r), Math.sin(r), -Math.sin(r), Math.cos(r), 0, 0];
  }

  // One transform function as a matrix, or null when it is not read here.
  function step(name, args, vmin) {
    const all = (read) => {
      const values = args.map(read);
      return values.some((v) => v === null) ? null : values;
    };
    switch (name) {
      case 'translate': {
        if (args.length > 2) return null;
        const v = all((a) => length(a, vmin));
        return v && [1, 0, 0, 1, v[0], v.length > 1 ? v[1] : 0];
      }
      case 'translateX':
      case 'translateY': {
        const v = args.length === 1 ? length(args[0], vmin) : null;
        if (v === null) return null;
        return name === 'translateX' ? [1, 0, 0, 1, v, 0] : [1, 0, 0, 1, 0, v];
      }
      case 'rotate': {
        const a = args.length === 1 ? angle(args[0]) : null;
        return a === null ? null : rotation(a);
      }
      case 'scale': {
        if (args.length > 2) return null;
        const v = all(plainNumber);
        return v && [v[0], 0, 0, v.length > 1 ? v[1] : v[0], 0, 0];
      }
      case 'scaleX':
      case 'scaleY': {
        const s = args.length === 1 ? plainNumber(args[0]) : null;
        if (s === null) return null;
        return name === 'scaleX' ? [s, 0, 0, 1, 0, 0] : [1, 0, 0, s, 0, 0];
      }
      case 'matrix': {
        const v = args.length === 6 ? all(plainNumber) : null;
        return v;
      }
      default:
        return null;
    }
  }

  /** The transform text as a matrix in pixels, or null when it holds
   * something not read here (the caller then appends instead). */
  function parse(text, pxPerVmin) {
    const vmin = perVmin(pxPerVmin);
    const s = typeof text === 'string' ? text : '';
    const trimmed = s.trim();
    if (trimmed === '' || trimmed === 'none') return IDENTITY.slice();
    const T = scan();
    if (!T) return null;
    const found = T.calls(s);
    if (found.length === 0) return null;
    let running = IDENTITY.slice();
    let done = 0;
    for (const call of found) {
      if (s.slice(done, call.index).trim() !== '') return null;
      const matrix = step(call.name, call.args.split(',').map((a) => a.trim()), vmin);
      if (!matrix) return null;
      running = multiply(running, matrix);
      done = call.end;
    }
    if (s.slice(done).trim() !== '') return null;
    return running;
  }

  /** Parts {x, y, rotate, sx, sy} of a matrix; a skew is dropped. */
  function decompose(value, pxPerVmin) {
    const vmin = perVmin(pxPerVmin);
    const [a, b, c, d, e, f] = asMatrix(value);
    const sxp = Math.hypot(a, b);
    const det = a * d - b * c;
    let rotate = sxp === 0 ? 0 : Math.atan2(b, a) * 180 / Math.PI;
    let sx = sxp === 0 ? 1 : sxp;
    let sy = sxp === 0 ? 1 : det / sxp;
    if (sy < 0) {
      // A mirror image reads as a flip across its own vertical axis, not
      // as a half turn and a flip upside down.
      rotate += 180;
      sx = -sx;
      sy = -sy;
    }
    return { x: e / vmin, y: f / vmin, rotate, sx, sy };
  }

  function compose(parts, vmin) {
    const move = [1, 0, 0, 1, parts.x * vmin, parts.y * vmin];
    return multiply(multiply(move, rotation(parts.rotate)), [parts.sx, 0, 0, parts.sy, 0, 0]);
  }

  function normalAngle(degrees) {
    let r = round(degrees, 2) % 360;
    if (r > 180) r -= 360;
    if (r <= -180) r += 360;
    return round(r, 2);
  }

  /** The transform text in the one written form; "" for none at all. */
  function format(value) {
    const parts = value && typeof value === 'object' ? value : {};
    const out = [];
    const x = round(finite(parts.x, 0), 2);
    const y = round(finite(parts.y, 0), 2);
    if (x !== 0 || y !== 0) out.push('translate(' + x + 'vmin, ' + y + 'vmin)');
    const r = normalAngle(finite(parts.rotate, 0));
    if (r !== 0) out.push('rotate(' + r + 'deg)');
    const sx = round(finite(parts.sx, 1), 4);
    const sy = round(finite(parts.sy, 1), 4);
    if (sx !== 1 || sy !== 1) out.push('scale(' + sx + ', ' + sy + ')');
    return out.join(' ');
  }

  function appended(base, operation, vmin) {
    let tail;
    if (operation.move) {
      tail = 'translate(' + round(finite(operation.move[0], 0) / vmin, 2) + 'vmin, ' +
        round(finite(operation.move[1], 0) / vmin, 2) + 'vmin)';
    } else if (operation.turn !== undefined || operation.turnTo !== undefined) {
      tail = 'rotate(' + finite(operation.turn !== undefined ? operation.turn : operation.turnTo, 0) + 'deg)';
    } else if (operation.flip !== undefined) {
      tail = operation.flip === 'x' ? 'scaleX(-1)' : 'scaleY(-1)';
    } else {
      return String(base);
    }
    return (String(base).trim() + ' ' + tail).trim();
  }

  /** The base transform changed by {move: [dx, dy]} (pixels), {turn},
   * {turnTo} (degrees) or {flip: "x" | "y"}. */
  function change(base, operation, pxPerVmin) {
    const vmin = perVmin(pxPerVmin);
    const op = operation && typeof operation === 'object' ? operation : {};
    const text = typeof base === 'string' ? base : '';
    const matrix = parse(text, vmin);
    if (!matrix) return appended(text, op, vmin);
    const parts = decompose(matrix, vmin);
    if (op.move) {
      parts.x += finite(op.move[0], 0) / vmin;
      parts.y += finite(op.move[1], 0) / vmin;
    } else if (op.turn !== undefined) {
      parts.rotate += finite(op.turn, 0);
    } else if (op.turnTo !== undefined) {
      parts.rotate = finite(op.turnTo, 0);
    } else if (op.flip === 'x') {
      parts.sx = -parts.sx;
    } else if (op.flip !== undefined) {
      parts.sy = -parts.sy;
    }
    // Through the matrix once more: a flip that undoes another leaves
    // nothing, and an upside-down flip comes out in the written form.
    return format(decompose(compose(parts, vmin), vmin));
  }

  /** Degrees the element is turned by; 0 when the text is not read here. */
  function rotationOf(text, pxPerVmin) {
    const matrix = parse(text, pxPerVmin);
    if (!matrix) return 0;
    const r = round(decompose(matrix, pxPerVmin).rotate, 2);
    return r === -180 ? 180 : r;
  }

  function rectOf(value) {
    if (!value || typeof value !== 'object') return null;
    const r = { x: Number(value.x), y: Number(value.y), w: Number(value.w), h: Number(value.h) };
    return [r.x, r.y, r.w, r.h].every(Number.isFinite) ? r : null;
  }

  const ALIGN = {
    left: (r, s) => ({ dx: s.x - r.x, dy: 0 }),
    centre: (r, s) => ({ dx: s.x + (s.w - r.w) / 2 - r.x, dy: 0 }),
    right: (r, s) => ({ dx: s.x + s.w - r.w - r.x, dy: 0 }),
    top: (r, s) => ({ dx: 0, dy: s.y - r.y }),
    middle: (r, s) => ({ dx: 0, dy: s.y + (s.h - r.h) / 2 - r.y }),
    bottom: (r, s) => ({ dx: 0, dy: s.y + s.h - r.h - r.y }),
  };

  /** {dx, dy} in pixels that aligns the rect to the slide. */
  function alignDelta(kind, rect, slide) {
    const r = rectOf(rect);
    const s = rectOf(slide);
    const rule = Object.prototype.hasOwnProperty.call(ALIGN, kind) ? ALIGN[kind] : null;
    if (!r || !s || !rule) return { dx: 0, dy: 0 };
    const d = rule(r, s);
    return { dx: round(d.dx, 2), dy: round(d.dy, 2) };
  }

  function unionRect(rects) {
    let box = null;
    for (const value of Array.isArray(rects) ? rects : []) {
      const r = rectOf(value);
      if (!r) continue;
      if (!box) {
        box = { x: r.x, y: r.y, w: r.w, h: r.h };
        continue;
      }
      const x2 = Math.max(box.x + box.w, r.x + r.w);
      const y2 = Math.max(box.y + box.h, r.y + r.h);
      box.x = Math.min(box.x, r.x);
      box.y = Math.min(box.y, r.y);
      box.w = x2 - box.x;
      box.h = y2 - box.y;
    }
    return box;
  }

  /** The things that act as one object: each group of selected objects
   * sharing a `group` value, and every other object alone. */
  function units(descriptions) {
    const list = [];
    const byGroup = new Map();
    for (const d of Array.isArray(descriptions) ? descriptions : []) {
      if (!d || !rectOf(d.rect)) continue;
      const group = d.group === null || d.group === undefined ? null : d.group;
      const unit = group !== null ? byGroup.get(group) : undefined;
      if (unit) {
        unit.members.push(d);
        unit.rect = unionRect(unit.members.map((m) => m.rect));
        continue;
      }
      const fresh = { members: [d], rect: rectOf(d.rect) };
      if (group !== null) byGroup.set(group, fresh);
      list.push(fresh);
    }
    return list;
  }

  function alignUnits(kind, list, area) {
    return (Array.isArray(list) ? list : []).map((u) => alignDelta(kind, u.rect, area));
  }

  /** Even gaps between units along an axis ("h" or "v"); null with too few. */
  function distributeUnits(axis, list, area) {
    const all = Array.isArray(list) ? list : [];
    const box = rectOf(area);
    if (all.length < (box ? 2 : 3)) return null;
    const horizontal = axis === 'h';
    const startOf = (r) => (horizontal ? r.x : r.y);
    const sizeOf = (r) => (horizontal ? r.w : r.h);
    const ordered = all.map((u, i) => ({ i, r: u.rect })).sort((a, b) => startOf(a.r) - startOf(b.r) || a.i - b.i);
    const first = ordered[0].r;
    const last = ordered[ordered.length - 1].r;
    const from = box ? startOf(box) : startOf(first);
    const to = box ? startOf(box) + sizeOf(box) : startOf(last) + sizeOf(last);
    const sizes = ordered.reduce((sum, o) => sum + sizeOf(o.r), 0);
    const gap = (to - from - sizes) / (ordered.length - 1);
    const offsets = new Array(all.length);
    let at = from;
    for (const o of ordered) {
      const d = round(at - startOf(o.r), 2);
      offsets[o.i] = horizontal ? { dx: d, dy: 0 } : { dx: 0, dy: d };
      at += sizeOf(o.r) + gap;
    }
    return offsets;
  }

  function newGroupId(ids) {
    const used = new Set(Array.isArray(ids) ? ids : []);
    let n = used.size + 1;
    while (used.has('g' + n)) n += 1;
    return 'g' + n;
  }

  /** Design pixels per drawn pixel. */
  function designScale(slide, designWidth) {
    const w = slide && Number(slide.w);
    const dw = Number(designWidth);
    return w > 0 && dw > 0 && Number.isFinite(w) && Number.isFinite(dw) ? dw / w : 1;
  }

  function sizeBefore(d) {
    const box = d && d.box;
    if (box && Number(box.w) > 0 && Number.isFinite(Number(box.h))) return { w: Number(box.w), h: Number(box.h) };
    const r = rectOf(d && d.rect) || { w: 0, h: 0 };
    return { w: r.w, h: r.h };
  }

  /** {width, height, x, y, rotation} for the Size and Position boxes. */
  function readout(d, designWidth) {
    const desc = d || {};
    const f = designScale(desc.slide, designWidth);
    const slide = rectOf(desc.slide) || { x: 0, y: 0, w: 0, h: 0 };
    const rect = rectOf(desc.rect) || { x: 0, y: 0, w: 0, h: 0 };
    const size = sizeBefore(desc);
    const transform = desc.computed && typeof desc.computed.transform === 'string' ? desc.computed.transform : '';
    return {
      width: round(size.w * f, 0),
      height: round(size.h * f, 0),
      x: round((rect.x - slide.x) * f, 0),
      y: round((rect.y - slide.y) * f, 0),
      rotation: rotationOf(transform, desc.vmin),
    };
  }

  /** {dx, dy} in drawn pixels that puts the object at design x and y. */
  function positionDelta(d, x, y, designWidth) {
    const desc = d || {};
    const f = designScale(desc.slide, designWidth);
    const slide = rectOf(desc.slide) || { x: 0, y: 0, w: 0, h: 0 };
    const rect = rectOf(desc.rect) || { x: 0, y: 0, w: 0, h: 0 };
    const at = (value, origin, now) => (value === null || value === undefined || !Number.isFinite(Number(value))
      ? 0 : round(Number(value) / f + origin - now, 2));
    return { dx: at(x, slide.x, rect.x), dy: at(y, slide.y, rect.y) };
  }

  /** The width and/or height in vmin for a size typed in design pixels. */
  function sizeStyles(d, changed, value, keepShape, designWidth) {
    const desc = d || {};
    const f = designScale(desc.slide, designWidth);
    const vmin = perVmin(desc.vmin);
    const v = Math.max(1, finite(value, 1));
    const css = (px) => round(px / f / vmin, 2) + 'vmin';
    const size = sizeBefore(desc);
    const out = {};
    if (changed === 'height') {
      out.height = css(v);
      if (keepShape && size.h > 0) out.width = css(v * size.w / size.h);
    } else {
      out.width = css(v);
      if (keepShape && size.w > 0) out.height = css(v * size.h / size.w);
    }
    return out;
  }

  return Object.freeze({
    parse,
    matrixOf: parse,
    decompose,
    format,
    change,
    rotationOf,
    alignDelta,
    unionRect,
    units,
    alignUnits,
    distributeUnits,
    newGroupId,
    designScale,
    readout,
    positionDelta,
    sizeStyles,
    multiply,
  });
});
