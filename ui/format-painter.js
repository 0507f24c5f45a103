/* FormatPainter: what the Format Painter copies from one object and what it
 * writes on the next.
 *
 * Looks only: the text's face, size, colour, weight and the rest of its
 * typography, the fill, border, shadows, opacity and filter, and a shape's
 * paint attributes. Position, size and margins stay with the target. Text
 * properties come from the computed style, because a heading's size usually
 * lives in a class rather than on the element; lengths go back in vmin, so
 * the result scales with the slide. Pure: the editor reads the elements and
 * applies the plan.
 */
(function (root, factory) {
  'use strict';
  const FormatPainter = factory();
  if (typeof module === 'object' && module && module.exports) {
    module.exports = FormatPainter;
  } else {
    root.FormatPainter = FormatPainter;
  }
})(typeof window !== 'undefined' ? window : globalThis, function () {
  'use strict';

  const TEXT_PROPS = Object.freeze([
    ['color', 'color'],
    ['font-family', 'fontFamily'],
    ['font-size', 'fontSize'],
    ['font-weight', 'fontWeight'],
    ['font-style', 'fontStyle'],
    ['text-decoration', 'textDecoration'],
    ['text-align', 'textAlign'],
    ['text-transform', 'textTransform'],
    ['letter-spacing', 'letterSpacing'],
    ['line-height', 'lineHeight'],
  ].map(([prop, key]) => Object.freeze({ prop, key })));
  const LENGTH_PROPS = new Set(['font-size', 'letter-spacing', 'line-height']);
  const BOX_PROPS = Object.freeze(['background', 'background-color', 'background-image', 'border', 'border-color',
    'border-width', 'border-style', 'border-radius', 'box-shadow', 'text-shadow', 'opacity', 'filter']);
  const PAINT_ATTRS = Object.freeze(['fill', 'stroke', 'stroke-width', 'stroke-dasharray', 'fill-opacity', 'stroke-opacity']);
  // What a shape takes of a box's looks besides its fill.
  const SHAPE_LOOKS = ['box-shadow', 'opacity', 'filter'];
  const PX = /^-?\d+(?:\.\d+)?px$/;

  function has(map, key) {
    return !!map && Object.prototype.hasOwnProperty.call(map, key);
  }

  /** Declarations of a style attribute, property (lower case) to value; a
   * ";" inside quotes or brackets does not end one (a data address, a
   * quoted font name). */
  function parseStyle(text) {
    const s = typeof text === 'string' ? text : '';
    const out = {};
    const declarations = [];
    let quote = null;
    let depth = 0;
    let start = 0;
    for (let i = 0; i < s.length; i += 1) {
      const ch = s[i];
      if (quote) {
        if (ch === quote) quote = null;
      } else if (ch === '"' || ch === '\'') {
        quote = ch;
      } else if (ch === '(') {
        depth += 1;
      } else if (ch === ')') {
        depth = Math.max(0, depth - 1);
      } else if (ch === ';' && depth === 0) {
        declarations.push(s.slice(start, i));
        start = i + 1;
      }
    }
    declarations.push(s.slice(start));
    for (const d of declarations) {
      const colon = d.indexOf(':', 1);
      if (colon < 0) continue;
      const prop = d.slice(0, colon).trim().toLowerCase();
      const value = d.slice(colon + 1).trim();
      if (prop !== '' && value !== '') out[prop] = value;
    }
    return out;
  }

  function round2(value) {
    const r = Math.round(value * 100) / 100;
    return r === 0 ? 0 : r;
  }

  /** A pixel length as "{n}vmin" at `vmin` pixels per vmin, else null. */
  function toVmin(value, vmin) {
    const v = typeof value === 'string' ? value.trim() : '';
    const per = Number(vmin);
    if (!PX.test(v) || !(per > 0) || !Number.isFinite(per)) return null;
    return round2(parseFloat(v) / per) + 'vmin';
  }

  function isTransparent(value) {
    const v = String(value).replace(/\s+/g, '').toLowerCase();
    return v === '' || v === 'transparent' || /^rgba\(\d+,\d+,\d+,0(?:\.0*)?\)$/.test(v);
  }

  /** What a source object's looks are: {kind, style, attrs, raw}. */
  function capture(source) {
    const src = source || {};
    const kind = src.role === 'shape' ? 'shape' : 'box';
    const written = parseStyle(src.styleText);
    const computed = src.computed || {};
    const style = {};
    const attrs = {};
    const raw = {};
    for (const prop of BOX_PROPS) if (has(written, prop)) style[prop] = written[prop];
    if (kind === 'shape') {
      for (const name of PAINT_ATTRS) {
        if (has(src.attrs, name) && src.attrs[name] !== null && src.attrs[name] !== undefined) attrs[name] = String(src.attrs[name]);
      }
      return { kind, style, attrs, raw };
    }
    for (const { prop, key } of TEXT_PROPS) {
      const value = computed[key];
      if (typeof value !== 'string' || value === '') continue;
      if (has(written, prop)) {
        style[prop] = written[prop];
      } else if (LENGTH_PROPS.has(prop)) {
        const length = toVmin(value, src.vmin);
        if (length === null) continue;
        style[prop] = length;
      } else {
        style[prop] = value;
      }
      raw[prop] = value;
    }
    // A fill that comes from a class still has to travel.
    const bg = computed.backgroundColor;
    if (!has(written, 'background-color') && !has(written, 'background') && typeof bg === 'string' && !isTransparent(bg)) {
      style['background-color'] = bg;
    }
    return { kind, style, attrs, raw };
  }

  /** What to write on a target: {set, remove, attrSet, attrRemove}; the
   * removals go first, since clearing `background` clears its longhands. */
  function plan(captured, target) {
    const cap = captured || { kind: 'box', style: {}, attrs: {}, raw: {} };
    const style = cap.style || {};
    const attrs = cap.attrs || {};
    const tgt = target || {};
    const onShape = tgt.role === 'shape';
    const computed = tgt.computed || {};
    const set = {};
    const remove = [];
    const attrSet = {};
    const attrRemove = [];

    if (onShape) {
      if (cap.kind === 'shape') {
        for (const name of PAINT_ATTRS) {
          if (has(attrs, name)) attrSet[name] = attrs[name];
          else attrRemove.push(name);
        }
      } else {
        // A box's fill is a shape's fill.
        const fill = has(style, 'background-color') ? style['background-color'] : has(style, 'background') ? style.background : null;
        if (fill !== null) attrSet.fill = fill;
      }
      for (const prop of SHAPE_LOOKS) {
        if (has(style, prop)) set[prop] = style[prop];
        else remove.push(prop);
      }
      return { set, remove, attrSet, attrRemove };
    }

    const looks = {};
    for (const prop of BOX_PROPS) if (has(style, prop)) looks[prop] = style[prop];
    if (cap.kind === 'shape' && has(attrs, 'fill') && attrs.fill.trim().toLowerCase() !== 'none') {
      looks['background-color'] = attrs.fill;
    }
    for (const prop of BOX_PROPS) {
      if (has(looks, prop)) set[prop] = looks[prop];
      else remove.push(prop);
    }
    if (cap.kind === 'box') {
      for (const { prop, key } of TEXT_PROPS) {
        if (!has(style, prop)) continue;
        // The target already looks the same: nothing is written, so its
        // style attribute stays honest.
        if (has(cap.raw, prop) && cap.raw[prop] === computed[key]) continue;
        set[prop] = style[prop];
      }
    }
    return { set, remove, attrSet, attrRemove };
  }

  return Object.freeze({
    TEXT_PROPS,
    BOX_PROPS,
    PAINT_ATTRS,
    parseStyle,
    capture,
    plan,
    toVmin,
  });
});
