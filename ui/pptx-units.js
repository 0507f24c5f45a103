/* PptxUnits: measured CSS values in the terms the PowerPoint writer takes.
 *
 * Pixels of a rendered slide as inches and points, computed colours as hex
 * with a transparency beside them, gradients and shadows, typefaces, dashes,
 * a hand-drawn outline as the writer's points, and any text as text that can
 * go into XML. Pure functions; the values they read may come from a slide's
 * own frame, so each reads its input as untrusted: a value of the wrong type
 * counts as absent and objects are read by their own keys only.
 */
(function (root, factory) {
  'use strict';
  const asModule = typeof module === 'object' && module && module.exports;
  const PptxUnits = factory(asModule ? require('./text-scan.js') : root.DeckTextScan);
  if (asModule) {
    module.exports = PptxUnits;
  } else {
    root.PptxUnits = PptxUnits;
  }
})(typeof window !== 'undefined' ? window : globalThis, function (TextScan) {
  'use strict';

  const SLIDE_W_IN = 13.333;
  const SLIDE_H_IN = 7.5;
  const EMU_PER_IN = 914400;
  // The largest slide side PowerPoint takes.
  const MAX_SLIDE_IN = 56;

  // The same table the PowerPoint reader draws dashes with.
  const DASHES = Object.freeze({
    dash: Object.freeze([4, 3]),
    dot: Object.freeze([1, 3]),
    lgDash: Object.freeze([8, 3]),
    dashDot: Object.freeze([4, 3, 1, 3]),
    lgDashDot: Object.freeze([8, 3, 1, 3]),
    lgDashDotDot: Object.freeze([8, 3, 1, 3, 1, 3]),
    sysDash: Object.freeze([3, 1]),
    sysDot: Object.freeze([1, 1]),
    sysDashDot: Object.freeze([3, 1, 1, 1]),
    sysDashDotDot: Object.freeze([3, 1, 1, 1, 1, 1]),
  });

  // A generic family written as a typeface names a font nobody has, and
  // PowerPoint's substitute has other widths.
  const GENERIC_FACES = Object.freeze({
    'system-ui': 'Arial', 'ui-sans-serif': 'Arial', 'sans-serif': 'Arial', '-apple-system': 'Arial',
    blinkmacsystemfont: 'Arial', fantasy: 'Arial',
    serif: 'Times New Roman', 'ui-serif': 'Times New Roman',
    monospace: 'Courier New', 'ui-monospace': 'Courier New',
    cursive: 'Comic Sans MS',
  });

  const RASTER_DATA_URI = /^data:image\/(?:png|jpe?g|gif|webp|bmp)[;,]/i;
  // The form the writer decodes: base64 and nothing else after the comma.
  const BASE64_RASTER = /^data:image\/(?:png|jpe?g|gif|webp|bmp);base64,[A-Za-z0-9+/=\s]*$/i;
  // How an export's copy of a slide names a picture of the deck instead of
  // carrying it: the program's own scheme, the run's key, the picture's
  // name and, after "?", the media type the deck gives it (what a data
  // address of it would say). The writer reads the bytes from the address.
  const PICTURE_ADDRESS = /^ovra-app:\/\/localhost\/\.deck\/[a-z0-9]+\/images\/[^?#]+\?([a-z]+\/[a-z0-9.+-]+)$/;

  /** The media type of a picture address of the deck, or null. */
  function addressType(src) {
    const m = typeof src === 'string' ? PICTURE_ADDRESS.exec(src) : null;
    return m ? m[1] : null;
  }

  /** Whether a picture is one the writer takes: a raster data address, or the address of a raster deck picture. */
  function rasterPicture(src) {
    if (typeof src !== 'string') return false;
    if (RASTER_DATA_URI.test(src)) return BASE64_RASTER.test(src);
    return /^image\/(?:png|jpeg|gif|webp|bmp)$/.test(addressType(src) || '');
  }

  // ---- reading an untrusted record -----------------------------------------

  const hasOwn = Object.prototype.hasOwnProperty;

  function isObject(v) {
    return v !== null && typeof v === 'object' && !Array.isArray(v);
  }

  function own(o, key) {
    return o !== null && typeof o === 'object' && hasOwn.call(o, key) ? o[key] : undefined;
  }

  function textAt(o, key) {
    const v = own(o, key);
    return typeof v === 'string' ? v : undefined;
  }

  function numberAt(o, key) {
    const v = own(o, key);
    return typeof v === 'number' && Number.isFinite(v) ? v : undefined;
  }

  function objectAt(o, key) {
    const v = own(o, key);
    return isObject(v) ? v : undefined;
  }

  function listAt(o, key) {
    const v = own(o, key);
    return Array.isArray(v) ? v : [];
  }

  // A count kept under a key the record chose: an own data property, even
  // for "__proto__".
  function bump(counts, key, by) {
    const now = hasOwn.call(counts, key) ? counts[key] : 0;
    Object.defineProperty(counts, key, { value: now + (by === undefined ? 1 : by), enumerable: true, writable: true, configurable: true });
  }

  function clamp(v, lo, hi) {
    return Math.min(hi, Math.max(lo, v));
  }

  const round4 = (v) => Math.round(v * 10000) / 10000;

  // A computed length ("12.5px") as a number, or NaN.
  function px(v) {
    return typeof v === 'string' || typeof v === 'number' ? parseFloat(v) : NaN;
  }

  // ---- units ---------------------------------------------------------------

  // The largest text size and spacing PowerPoint takes, in points.
  const MAX_PT = 4000;

  // "Infinity" or "NaN" written into the XML makes the file unopenable.
  function finite(n) {
    return typeof n === 'number' && Number.isFinite(n) ? n : 0;
  }

  // From the viewport in px to the slide in inches, each axis apart, so a
  // 4:3 deck is not stretched to 16:9.
  function scaler(viewport, slide) {
    const vw = finite(numberAt(viewport, 'w'));
    const vh = finite(numberAt(viewport, 'h'));
    const wIn = numberAt(slide, 'widthIn');
    const hIn = numberAt(slide, 'heightIn');
    const sx = finite((wIn > 0 ? Math.min(wIn, MAX_SLIDE_IN) : SLIDE_W_IN) / (vw > 0 ? vw : 1));
    const sy = finite((hIn > 0 ? Math.min(hIn, MAX_SLIDE_IN) : SLIDE_H_IN) / (vh > 0 ? vh : 1));
    return Object.freeze({
      sx,
      sy,
      x: (v) => finite(round4(finite(v) * sx)),
      y: (v) => finite(round4(finite(v) * sy)),
      pt: (v) => clamp(finite(Math.round(finite(v) * sy * 72)), 6, MAX_PT),
      pts: (v) => clamp(finite(Math.round(finite(v) * sy * 72 * 100) / 100), -MAX_PT, MAX_PT),
    });
  }

  // The widest line PowerPoint draws.
  const MAX_LINE_PT = 1584;

  function strokePoints(width, scale) {
    const w = px(width);
    if (!(w > 0)) return 2;
    return clamp(scale.pts(w), 0.5, MAX_LINE_PT);
  }

  function spaced(v) {
    if (typeof v !== 'string' || v === 'normal') return false;
    const n = parseFloat(v);
    return Number.isFinite(n) && n !== 0;
  }

  function alignOf(v) {
    if (v === 'center') return 'center';
    if (v === 'right' || v === 'end') return 'right';
    if (v === 'justify') return 'justify';
    return 'left';
  }

  function insetsOf(style, scale) {
    const sides = ['paddingLeft', 'paddingRight', 'paddingBottom', 'paddingTop']
      .map((k) => scale.pts(Math.max(0, finite(px(textAt(style, k))))));
    return sides.every((v) => v === 0) ? 0 : sides;
  }

  function anchorOf(style) {
    const display = textAt(style, 'display') || '';
    const direction = textAt(style, 'flexDirection') || '';
    if (display.indexOf('flex') < 0 || !direction.startsWith('column')) return 'top';
    const justify = textAt(style, 'justifyContent');
    if (justify === 'center') return 'middle';
    if (justify === 'flex-end' || justify === 'end') return 'bottom';
    return 'top';
  }

  // PowerPoint sets the words with its own metrics, and a box measured to
  // the pixel wraps its last word; the aligned edge stays where it was.
  function withSlack(box, align) {
    const slack = Math.max(0.14, 0.08 * box.w);
    let { x, w } = box;
    if (align === 'center') {
      x -= slack;
      w += 2 * slack;
    } else if (align === 'right') {
      x -= slack;
      w += slack;
    } else {
      w += slack;
    }
    return { x: finite(round4(x)), y: box.y, w: finite(round4(w)), h: box.h };
  }

  // ---- colours -------------------------------------------------------------

  const hex2 = (n) => clamp(Math.round(n), 0, 255).toString(16).padStart(2, '0').toUpperCase();

  function alphaValue(text) {
    const t = text.trim();
    if (t.endsWith('%')) return parseFloat(t) / 100;
    return parseFloat(t);
  }

  // The parts of "rgb(…)", "rgba(…)" or "color(srgb …)": channels and alpha.
  function colourParts(value) {
    if (typeof value !== 'string') return null;
    const v = value.trim().toLowerCase();
    let m = /^color\(\s*srgb\s+([^)/]*?)\s*(?:\/\s*([^)]*?))?\s*\)$/.exec(v);
    if (m) {
      const ch = m[1].split(/\s+/).map(Number);
      if (ch.length !== 3 || !ch.every(Number.isFinite)) return null;
      const a = m[2] === undefined ? 1 : alphaValue(m[2]);
      if (!Number.isFinite(a)) return null;
      return { rgb: ch.map((c) => clamp(c, 0, 1) * 255), alpha: a };
    }
    m = /^rgba?\(([^)]*)\)$/.exec(v);
    if (m) {
      const [body, slash] = m[1].split('/');
      let parts = body.split(/[\s,]+/).filter((p) => p !== '');
      let a = 1;
      if (slash !== undefined) a = alphaValue(slash);
      else if (parts.length === 4) a = alphaValue(parts.pop());
      if (parts.length !== 3 || !Number.isFinite(a)) return null;
      parts = parts.map(Number);
      if (!parts.every(Number.isFinite)) return null;
      return { rgb: parts, alpha: a };
    }
    return null;
  }

  function toHex(value) {
    if (typeof value !== 'string') return null;
    const v = value.trim();
    if (v === '' || v.toLowerCase() === 'transparent') return null;
    const parts = colourParts(v);
    if (parts) return parts.alpha <= 0 ? null : parts.rgb.map(hex2).join('');
    let m = /^#?([0-9a-f]{6})$/i.exec(v);
    if (m) return m[1].toUpperCase();
    m = /^#?([0-9a-f]{3})$/i.exec(v);
    if (m) return m[1].split('').map((c) => c + c).join('').toUpperCase();
    return null;
  }

  // CSS carries opacity in the colour, PowerPoint beside it: a hairline at
  // 15 % must not arrive as a solid bar.
  function transparencyOf(value) {
    const parts = colourParts(value);
    if (!parts || !(parts.alpha < 1)) return undefined;
    return Math.round((1 - Math.max(0, parts.alpha)) * 100);
  }

  function gradientSpec(g) {
    if (!isObject(g)) return undefined;
    const stops = listAt(g, 'stops');
    if (stops.length < 2 || stops.length > 32) return undefined;
    const read = [];
    for (const s of stops) {
      const pos = numberAt(s, 'pos');
      if (pos === undefined || pos < 0 || pos > 1) return undefined;
      const colour = textAt(s, 'color');
      const hex = toHex(colour);
      read.push({ pos, hex, transparency: hex ? (transparencyOf(colour) || 0) : 100 });
    }
    if (!read.some((s) => s.hex)) return undefined;
    const out = read.map((s, i) => {
      let hex = s.hex;
      if (!hex) {
        const later = read.slice(i + 1).find((o) => o.hex);
        const earlier = read.slice(0, i).reverse().find((o) => o.hex);
        hex = (later || earlier).hex;
      }
      return { color: hex, transparency: s.transparency, pos: s.pos };
    });
    const type = own(g, 'type');
    if (type === 'linear') {
      const angle = numberAt(g, 'angle');
      if (angle === undefined) return undefined;
      return { type: 'linear', angle: ((angle % 360) + 360) % 360, stops: out };
    }
    if (type === 'radial') {
      const cx = numberAt(g, 'cx');
      const cy = numberAt(g, 'cy');
      if (!(cx >= 0 && cx <= 1 && cy >= 0 && cy <= 1)) return undefined;
      return { type: 'radial', circle: own(g, 'circle') === true, cx, cy, stops: out };
    }
    return undefined;
  }

  // CSS places a shadow by x and y, PowerPoint by angle and distance. The
  // font helper's floor of 6 would make every shadow a six-point one.
  function shadowSpec(shadow, scale) {
    if (!isObject(shadow)) return undefined;
    const x = finite(numberAt(shadow, 'offsetX'));
    const y = finite(numberAt(shadow, 'offsetY'));
    const blur = Math.max(0, finite(numberAt(shadow, 'blur')));
    const points = (len) => finite(Math.round(scale.y(len) * 72));
    const colour = textAt(shadow, 'color');
    const t = transparencyOf(colour);
    let angle = Math.round(Math.atan2(y, x) * 180 / Math.PI);
    angle = ((angle % 360) + 360) % 360;
    return {
      type: 'outer',
      color: toHex(colour) || '000000',
      blur: Math.min(100, points(blur)),
      offset: Math.min(200, points(Math.sqrt(x * x + y * y))),
      angle,
      opacity: t === undefined ? 0.35 : clamp(Math.round(100 - t) / 100, 0, 1),
    };
  }

  // ---- text ----------------------------------------------------------------

  // The export's own marks; the last package pass puts these back.
  const MARK_RANGE = /[\uE000-\uE011]/g;

  // What XML does not allow is left out, the marks' range escaped.
  function safeText(value) {
    return TextScan.xmlChars(value)
      .replace(MARK_RANGE, (c) => '\uE00F' + String.fromCharCode(0x41 + c.charCodeAt(0) - 0xE000));
  }

  function typeface(family) {
    if (typeof family !== 'string') return undefined;
    const f = family.trim();
    if (f === '') return undefined;
    const lower = f.toLowerCase();
    return safeText(hasOwn.call(GENERIC_FACES, lower) ? GENERIC_FACES[lower] : f);
  }

  // ---- dashes --------------------------------------------------------------

  function dashTypeOf(pattern, borderStyle) {
    if (borderStyle === 'dashed') return 'dash';
    if (borderStyle === 'dotted') return 'sysDot';
    if (!Array.isArray(pattern) || pattern.length === 0) return undefined;
    let p = pattern.map((v) => finite(v));
    if (p.length % 2 === 1) p = p.concat(p);
    let best = 'dash';
    let bestScore = Infinity;
    for (const name of Object.keys(DASHES)) {
      const entry = DASHES[name];
      const n = Math.max(p.length, entry.length);
      let sum = 0;
      for (let k = 0; k < n; k += 1) {
        const d = p[k % p.length] - entry[k % entry.length];
        sum += d * d;
      }
      const score = sum / n + (p.length === entry.length ? 0 : 1);
      if (score < bestScore) {
        best = name;
        bestScore = score;
      }
    }
    return best;
  }

  // ---- drawn outlines ------------------------------------------------------

  const PATH_CHARS = /^[MLCQZ0-9.eE+\-,\s]*$/;
  const PATH_TOKEN = /[MLCQZ]|[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/g;
  const ARGS = { M: 2, L: 2, C: 6, Q: 4, Z: 0 };
  const MAX_POINTS = 4000;

  // A hand-drawn outline's path in its viewBox as the writer's points in a
  // box of `box.w` by `box.h` inches; null where it cannot be read safely
  // (the writer would take a coordinate of 100 in or more as EMU).
  function custPoints(path, box) {
    const d = textAt(path, 'd');
    const vx = finite(numberAt(path, 'x'));
    const vy = finite(numberAt(path, 'y'));
    const vw = numberAt(path, 'w');
    const vh = numberAt(path, 'h');
    const bw = finite(numberAt(box, 'w'));
    const bh = finite(numberAt(box, 'h'));
    if (d === undefined || !(vw > 0) || !(vh > 0)) return null;
    if (d.length > 400000 || !PATH_CHARS.test(d)) return null;
    const fx = bw / vw;
    const fy = bh / vh;
    const tokens = d.match(PATH_TOKEN) || [];
    const emu = (inches) => Math.round(inches * EMU_PER_IN) / EMU_PER_IN;
    const coord = (value, origin, factor, size) => {
      const inches = (value - origin) * factor;
      if (!Number.isFinite(inches) || Math.abs(inches) >= 100) return null;
      if (inches < -10 * Math.abs(size) || inches > 11 * Math.abs(size)) return null;
      return emu(inches);
    };
    const points = [];
    let draws = false;
    let i = 0;
    while (i < tokens.length) {
      const cmd = tokens[i];
      if (!hasOwn.call(ARGS, cmd)) return null;
      const n = ARGS[cmd];
      const nums = [];
      for (let k = 1; k <= n; k += 1) {
        const t = tokens[i + k];
        if (t === undefined || hasOwn.call(ARGS, t)) return null;
        nums.push(Number(t));
      }
      i += n + 1;
      const xy = [];
      for (let k = 0; k < n; k += 2) {
        const x = coord(nums[k], vx, fx, bw);
        const y = coord(nums[k + 1], vy, fy, bh);
        if (x === null || y === null) return null;
        xy.push(x, y);
      }
      if (cmd === 'M') points.push({ x: xy[0], y: xy[1], moveTo: true });
      else if (cmd === 'L') points.push({ x: xy[0], y: xy[1] });
      else if (cmd === 'C') {
        points.push({ x: xy[4], y: xy[5], curve: { type: 'cubic', x1: xy[0], y1: xy[1], x2: xy[2], y2: xy[3] } });
      } else if (cmd === 'Q') points.push({ x: xy[2], y: xy[3], curve: { type: 'quadratic', x1: xy[0], y1: xy[1] } });
      else points.push({ close: true });
      if (cmd === 'L' || cmd === 'C' || cmd === 'Q') draws = true;
      if (points.length > MAX_POINTS) return null;
    }
    return draws ? points : null;
  }

  return Object.freeze({
    SLIDE_W_IN,
    SLIDE_H_IN,
    EMU_PER_IN,
    DASHES,
    GENERIC_FACES,
    RASTER_DATA_URI,
    BASE64_RASTER,
    addressType,
    rasterPicture,
    MAX_LINE_PT,
    read: Object.freeze({ isObject, own, textAt, numberAt, objectAt, listAt, bump, clamp, px, round4 }),
    finite,
    scaler,
    strokePoints,
    spaced,
    alignOf,
    insetsOf,
    anchorOf,
    withSlack,
    toHex,
    transparencyOf,
    gradientSpec,
    shadowSpec,
    safeText,
    typeface,
    dashTypeOf,
    custPoints,
  });
});
