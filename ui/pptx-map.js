/* PptxMap: a described slide as PowerPoint shapes, in inches and points.
 *
 * `mapSlide` turns the flat record `SlideDescribe.describeSlide` made of a
 * rendered slide into what the PowerPoint writer takes: text boxes with runs,
 * lists, tables, pictures, preset and drawn shapes and charts, stacked in the
 * order the slide drew them, and a picture of one element where nothing
 * native fits, so a hand-written slide loses locally rather than becoming one
 * picture. Pure data: no document, no writer.
 *
 * The record comes out of the slide's own frame, where the slide's script
 * can post anything, so every field is read as untrusted: a value of the
 * wrong type counts as absent, numbers must be finite and stay within their
 * clamps, colours leave only as six hex digits, texts only through
 * `safeText`, and objects are read by their own keys.
 */
(function (root, factory) {
  'use strict';
  const PptxMap = factory(root);
  if (typeof module === 'object' && module && module.exports) {
    module.exports = PptxMap;
  } else {
    root.PptxMap = PptxMap;
  }
})(typeof window !== 'undefined' ? window : globalThis, function (root) {
  'use strict';

  const U = typeof require === 'function' ? require('./pptx-units.js') : root.PptxUnits;
  const { isObject, own, textAt, numberAt, objectAt, listAt, bump, clamp, px, round4 } = U.read;
  const { SLIDE_W_IN, SLIDE_H_IN, finite, scaler, strokePoints, spaced, alignOf, insetsOf, anchorOf, withSlack,
    toHex, transparencyOf, gradientSpec, shadowSpec, safeText, typeface, dashTypeOf, custPoints } = U;
  const hasOwn = Object.prototype.hasOwnProperty;
  const FAR_PX = 1e6;

  const ROLE_MAP = Object.freeze({
    title: 'text', subtitle: 'text', caption: 'text', eyebrow: 'text', body: 'text', quote: 'text',
    attribution: 'text', metric: 'text', label: 'text', button: 'text', equation: 'text',
    bullets: 'bullets',
    image: 'image', video: 'image',
    shape: 'shape',
    panel: 'panel',
    chart: 'chart',
    table: 'table',
    diagram: 'diagram',
  });

  const CHART_TYPES = Object.freeze({
    bar: Object.freeze({ chartType: 'bar', options: Object.freeze({ barDir: 'bar' }) }),
    column: Object.freeze({ chartType: 'bar', options: Object.freeze({ barDir: 'col' }) }),
    line: Object.freeze({ chartType: 'line', options: Object.freeze({}) }),
    area: Object.freeze({ chartType: 'area', options: Object.freeze({}) }),
    pie: Object.freeze({ chartType: 'pie', options: Object.freeze({}) }),
    donut: Object.freeze({ chartType: 'doughnut', options: Object.freeze({}) }),
    scatter: Object.freeze({
      chartType: 'line',
      options: Object.freeze({ lineSize: 0, lineDataSymbol: 'circle', lineDataSymbolSize: 10 }),
    }),
  });

  const NUMBER_SCHEMES = Object.freeze([
    'arabicPeriod', 'arabicParenR', 'arabicParenBoth', 'arabicPlain', 'alphaLcPeriod', 'alphaUcPeriod',
    'alphaLcParenR', 'alphaUcParenR', 'alphaLcParenBoth', 'alphaUcParenBoth', 'romanLcPeriod', 'romanUcPeriod',
    'romanLcParenR', 'romanUcParenR', 'romanLcParenBoth', 'romanUcParenBoth',
  ]);

  const LINE_ENDS = Object.freeze(['triangle', 'stealth', 'arrow', 'diamond', 'oval']);

  const FIELD_NAMES = Object.freeze({
    'slide-number': 'OvraDeck slide number',
    date: 'OvraDeck date',
    'date-today': 'OvraDeck date today',
  });

  // ---- one node ------------------------------------------------------------

  // The look every text-carrying kind reads from the carried style.
  function lookOf(node, style, box) {
    const look = {};
    const decoration = textAt(style, 'textDecorationLine') || '';
    const writing = textAt(style, 'writingMode') || '';
    const fontPx = px(textAt(style, 'fontSize'));
    look.align = alignOf(textAt(style, 'textAlign'));
    look.caps = textAt(style, 'textTransform') === 'uppercase';
    look.underline = decoration.indexOf('underline') >= 0;
    look.strike = decoration.indexOf('line-through') >= 0;
    if (writing.startsWith('vertical')) {
      if (textAt(style, 'textOrientation') === 'upright') look.vert = 'eaVert';
      else if ((textAt(style, 'rotate') || '').startsWith('180')) look.vert = 'vert270';
      else look.vert = 'vert';
    }
    look.fontPx = fontPx > 0 ? fontPx : 16;
    const extra = {};
    if (textAt(style, 'fontVariantCaps') === 'small-caps') extra.smallCaps = true;
    const count = Math.floor(finite(px(textAt(style, 'columnCount'))));
    if (count >= 2) {
      const gapText = textAt(style, 'columnGap');
      const gap = gapText === undefined || gapText === 'normal' ? look.fontPx : px(gapText);
      extra.columns = { count: Math.min(16, count), gapPt: Math.max(0, box.scale.pts(finite(gap))) };
    }
    const fit = objectAt(node, 'fit');
    const scale = numberAt(fit, 'scale');
    const less = numberAt(fit, 'less');
    if (scale >= 5000 && scale <= 100000 && less >= 0 && less <= 90000) {
      extra.fit = { scale: Math.round(scale), less: Math.round(less) };
    }
    if (Object.keys(extra).length) look.extra = extra;
    const opacity = numberAt(style, 'opacity');
    if (opacity !== undefined && opacity < 0.999) look.fade = Math.round((1 - clamp(opacity, 0, 1)) * 100);
    return look;
  }

  const isBold = (w) => w === 'bold' || parseInt(w, 10) >= 600;

  function textOptions(node, style, box, look) {
    const scale = box.scale;
    const opts = withSlack(box.plain, look.align);
    const color = toHex(textAt(style, 'color'));
    if (color) opts.color = color;
    if (look.fade !== undefined) opts.transparency = look.fade;
    const face = typeface(textAt(style, 'fontFamily'));
    if (face) opts.fontFace = face;
    opts.fontSize = scale.pt(look.fontPx);
    const lh = textAt(style, 'lineHeight');
    if (spaced(lh)) opts.lineSpacing = clamp(scale.pts(px(lh)), 0, 1584);
    const ls = textAt(style, 'letterSpacing');
    if (spaced(ls)) opts.charSpacing = scale.pts(px(ls));
    opts.align = look.align;
    if (isBold(textAt(style, 'fontWeight'))) opts.bold = true;
    if (textAt(style, 'fontStyle') === 'italic') opts.italic = true;
    if (look.underline) opts.underline = { style: 'sng' };
    if (look.strike) opts.strike = 'sngStrike';
    if (look.vert) opts.vert = look.vert;
    if (box.rotate !== undefined) opts.rotate = box.rotate;
    if (box.flipH) opts.flipH = true;
    opts.margin = insetsOf(style, scale);
    if (!look.vert) opts.valign = anchorOf(style);
    const field = textAt(node, 'field');
    if (field !== undefined && hasOwn.call(FIELD_NAMES, field)) opts.objectName = FIELD_NAMES[field];
    return opts;
  }

  function markerLookSpec(look) {
    if (!isObject(look)) return null;
    const out = {};
    const color = toHex(textAt(look, 'color'));
    if (color) out.color = color;
    const size = numberAt(look, 'size');
    if (size !== undefined) {
      const pct = clamp(Math.round(size * 100), 25, 400);
      if (pct !== 100) out.sizePct = pct;
    }
    return Object.keys(out).length ? out : null;
  }

  function listParagraphOf(li) {
    if (!isObject(li)) return null;
    const level = Math.round(clamp(finite(numberAt(li, 'level')), 0, 8));
    const out = { level, look: markerLookSpec(objectAt(li, 'look')) };
    if (own(li, 'kind') === 'number') {
      const scheme = textAt(li, 'scheme');
      const startAt = numberAt(li, 'startAt');
      out.number = {
        style: scheme !== undefined && NUMBER_SCHEMES.indexOf(scheme) >= 0 ? scheme : 'arabicPeriod',
        startAt: startAt >= 1 ? Math.min(32767, Math.floor(startAt)) : 1,
      };
    } else {
      const glyph = textAt(li, 'glyph');
      const code = glyph !== undefined && glyph.length === 1 ? glyph.charCodeAt(0) : 0x2022;
      if (code !== 0x2022 && code >= 0x20) out.code = code.toString(16).toUpperCase().padStart(4, '0');
    }
    return out;
  }

  // Runs holding list items, cut into paragraphs, each paragraph's first run
  // carrying its bullet.
  function listParagraphs(runs) {
    const paragraphs = [];
    let current = [];
    for (const run of runs) {
      current.push(run);
      if (run.options.breakLine) {
        paragraphs.push(current);
        current = [];
      }
    }
    if (current.length) paragraphs.push(current);
    const out = [];
    for (const para of paragraphs) {
      const holder = para.find((r) => r.li);
      const li = holder ? holder.li : null;
      if (!li && !para.some((r) => r.text.trim() !== '')) continue;
      if (li) {
        const first = para[0];
        first.options = Object.assign({}, first.options);
        if (li.level > 0) first.options.indentLevel = li.level;
        if (li.number) first.options.bullet = { type: 'number', style: li.number.style, startAt: li.number.startAt };
        else if (li.code) first.options.bullet = { code: li.code };
        else first.options.bullet = true;
        if (li.look) first.bulletLook = li.look;
      }
      out.push(...para);
    }
    for (const run of out) delete run.li;
    if (out.length) {
      const last = out[out.length - 1];
      if (last.options.breakLine) {
        last.options = Object.assign({}, last.options);
        delete last.options.breakLine;
      }
    }
    return out;
  }

  function textRunsOf(node, style, look, scale, boxColor) {
    const made = [];
    const boxFontPt = scale.pt(look.fontPx);
    for (const run of listAt(node, 'runs')) {
      if (!isObject(run)) continue;
      let text = safeText(textAt(run, 'text'));
      if (look.caps) text = text.toUpperCase();
      if (text === '') continue;
      const options = {};
      const color = toHex(textAt(run, 'color')) || boxColor;
      if (color) options.color = color;
      if (own(run, 'bold') === true) options.bold = true;
      if (own(run, 'italic') === true) options.italic = true;
      if (own(run, 'baseline') === 'sub') options.subscript = true;
      if (own(run, 'baseline') === 'super') options.superscript = true;
      if (own(run, 'underline') === true || look.underline) options.underline = { style: 'sng' };
      if (own(run, 'strike') === true || look.strike) options.strike = 'sngStrike';
      const size = px(textAt(run, 'fontSize'));
      if (size > 0 && scale.pt(size) !== boxFontPt) options.fontSize = scale.pt(size);
      const para = objectAt(run, 'para');
      const before = finite(numberAt(para, 'before'));
      const after = finite(numberAt(para, 'after'));
      if (before > 0) options.paraSpaceBefore = scale.pts(before);
      if (after > 0) options.paraSpaceAfter = scale.pts(after);
      const extra = {};
      const omml = textAt(run, 'omml');
      if (omml !== undefined) extra.omml = safeText(omml);
      if (own(run, 'smallCaps') === true) extra.smallCaps = true;
      const li = listParagraphOf(objectAt(run, 'li'));
      if (li) extra.li = li;
      const link = objectAt(run, 'link');
      const action = textAt(link, 'action');
      if (action !== undefined) {
        const tip = textAt(link, 'tip');
        extra.link = { action: safeText(action), tip: tip === undefined ? null : safeText(tip) };
      }
      const parts = text.split('\n');
      parts.forEach((part, k) => {
        if (k > 0 && made.length) {
          const last = made[made.length - 1];
          last.options = Object.assign({}, last.options, { breakLine: true });
        }
        if (part !== '') made.push(Object.assign({ text: part, options: Object.assign({}, options) }, extra));
      });
    }
    return made.some((r) => r.li) ? listParagraphs(made) : made;
  }

  function fallback(node, box, reason, withSource) {
    const spec = { type: 'fallbackImage', id: box.id, box: box.plain, reason };
    if (withSource) {
      const src = textAt(node, 'src');
      if (src !== undefined) spec.src = safeText(src);
    }
    return spec;
  }

  function mapText(node, style, box, look) {
    const text = safeText(textAt(node, 'text')).trim();
    if (text === '') return null;
    const opts = textOptions(node, style, box, look);
    const spec = { type: 'text', text: look.caps ? text.toUpperCase() : text, opts };
    const runs = textRunsOf(node, style, look, box.scale, opts.color);
    const rich = runs.some((r) => r.omml !== undefined || r.link || r.options.bullet ||
      r.options.paraSpaceBefore || r.options.paraSpaceAfter);
    const shifted = runs.length === 1 && (runs[0].options.subscript || runs[0].options.superscript);
    if (runs.length > 1 || rich || shifted) {
      spec.runs = runs;
    } else if (text.indexOf('\n') >= 0) {
      const lines = spec.text.split('\n');
      spec.runs = lines.map((line, k) => ({ text: line, options: k < lines.length - 1 ? { breakLine: true } : {} }));
    }
    if (text.indexOf('\n') < 0 && text.length <= 40 && box.hPx < 1.9 * look.fontPx) opts.wrap = false;
    if (look.extra) spec.look = look.extra;
    return spec;
  }

  function mapBullets(node, style, box, look) {
    const looks = listAt(node, 'itemLooks');
    const items = [];
    const itemLooks = [];
    listAt(node, 'items').forEach((item, k) => {
      const text = safeText(typeof item === 'string' ? item : '').trim();
      if (text === '') return;
      items.push(look.caps ? text.toUpperCase() : text);
      itemLooks.push(markerLookSpec(looks[k]));
    });
    if (!items.length) return null;
    const opts = textOptions(node, style, box, look);
    opts.bullet = true;
    const spec = { type: 'bullets', items, opts };
    if (itemLooks.some((l) => l)) spec.itemLooks = itemLooks;
    if (look.extra) spec.look = look.extra;
    return spec;
  }

  const FALLBACK_BY_TAG = { video: 'video-poster', canvas: 'canvas-picture', svg: 'svg-picture' };

  function recolourSpec(r) {
    if (!isObject(r)) return undefined;
    const out = {};
    const hex6 = (v) => (typeof v === 'string' && /^[0-9A-F]{6}$/.test(v) ? v : undefined);
    if (own(r, 'grey') === true) out.grey = true;
    const lum = listAt(r, 'lum');
    if (lum.length === 2 && lum.every((v) => typeof v === 'number' && v >= -1 && v <= 1)) out.lum = lum.slice();
    const bilevel = numberAt(r, 'bilevel');
    if (bilevel >= 0 && bilevel <= 1) out.bilevel = bilevel;
    const duo = listAt(r, 'duotone');
    if (duo.length === 2 && hex6(duo[0]) && hex6(duo[1])) out.duotone = [duo[0], duo[1]];
    const clr = listAt(r, 'clr');
    if (clr.length === 3 && hex6(clr[0]) && hex6(clr[1]) && typeof clr[2] === 'number' && clr[2] >= 0 && clr[2] <= 1) {
      out.clr = [clr[0], clr[1], clr[2]];
    }
    const alpha = numberAt(r, 'alpha');
    if (alpha >= 0 && alpha < 1) out.alpha = alpha;
    return out;
  }

  function mapImage(node, box) {
    if (own(node, 'unreadPicture') === true) return fallback(node, box, 'picture-unread', true);
    const src = textAt(node, 'src');
    if (!U.rasterPicture(src)) {
      const tag = textAt(node, 'tag');
      let reason = 'image-not-raster';
      if (tag !== undefined && hasOwn.call(FALLBACK_BY_TAG, tag)) reason = FALLBACK_BY_TAG[tag];
      else if (src === undefined || src === '') reason = 'image-no-source';
      return fallback(node, box, reason, true);
    }
    const opts = Object.assign({}, box.plain);
    if (box.rotate !== undefined) opts.rotate = box.rotate;
    if (box.flipH) opts.flipH = true;
    const spec = { type: 'image', data: src, opts };
    const recolour = recolourSpec(objectAt(node, 'recolour'));
    if (recolour) {
      spec.recolour = recolour;
      if (recolour.alpha !== undefined) opts.transparency = Math.round((1 - recolour.alpha) * 100);
    }
    const crop = objectAt(node, 'crop');
    if (crop) {
      const sides = ['l', 't', 'r', 'b'].map((k) => numberAt(crop, k));
      if (sides.every((v) => v !== undefined && v > -10 && v < 1)) {
        spec.crop = { l: sides[0], t: sides[1], r: sides[2], b: sides[3] };
      }
    }
    return spec;
  }

  // A fade on top of a colour's own transparency.
  function combined(t, fade) {
    return Math.round(100 - (100 - (t || 0)) * (1 - fade));
  }

  const EDGE_ORDER = ['top', 'right', 'bottom', 'left'];

  function mapPanel(node, style, box) {
    const paint = objectAt(node, 'paint') || {};
    const scale = box.scale;
    const opacity = numberAt(style, 'opacity');
    const fade = opacity !== undefined && opacity < 0.999 ? 1 - clamp(opacity, 0, 1) : 0;
    const fill = textAt(paint, 'fill');
    const stroke = objectAt(paint, 'stroke');
    const edges = listAt(paint, 'edges').filter(isObject);
    const hasFill = fill !== undefined && fill !== '';
    if (!hasFill && !stroke && edges.length) {
      return rulesOf(edges, box, fade);
    }
    const spec = { type: 'shape', claims: false, opts: Object.assign({}, box.plain) };
    const opts = spec.opts;
    const preset = textAt(node, 'shape');
    const radius = finite(numberAt(paint, 'radius'));
    if (preset === 'custom') {
      const points = custPoints(objectAt(node, 'path'), box.plain);
      if (points) {
        spec.shapeType = 'custGeom';
        opts.points = points;
      } else {
        spec.shapeType = 'rect';
        spec.degraded = 'custom-shape-as-box';
      }
    } else if (preset !== undefined && preset !== '') {
      spec.shapeType = safeText(preset);
    } else {
      spec.shapeType = radius > 0 ? 'roundRect' : 'rect';
    }
    if (box.rotate !== undefined) opts.rotate = box.rotate;
    if (box.flipH || own(node, 'flipH') === true) opts.flipH = true;
    if (own(node, 'flipV') === true) opts.flipV = true;
    if (spec.shapeType === 'roundRect') {
      opts.rectRadius = finite(round4(Math.min(0.5, scale.y(radius) / Math.max(0.01, Math.min(box.plain.w, box.plain.h)))));
    }
    if (hasFill) {
      opts.fill = { color: toHex(fill) || 'FFFFFF', transparency: combined(transparencyOf(fill), fade) };
    } else {
      opts.fill = { type: 'none' };
    }
    if (stroke) {
      const colour = textAt(stroke, 'color');
      const line = {
        color: toHex(colour) || '888888',
        width: clamp(scale.pts(Math.max(0, finite(numberAt(stroke, 'width')))), 0.5, U.MAX_LINE_PT),
      };
      const t = transparencyOf(colour);
      if (t !== undefined) line.transparency = t;
      const dash = dashTypeOf(own(stroke, 'dash'), own(stroke, 'style'));
      if (dash) line.dashType = dash;
      opts.line = line;
    }
    const shadow = shadowSpec(objectAt(paint, 'shadow'), scale);
    if (shadow) opts.shadow = shadow;
    if (hasFill) {
      const gradient = gradientSpec(objectAt(paint, 'gradient'));
      if (gradient) spec.gradient = gradient;
    }
    if (own(node, 'outline') === true) spec.outline = true;
    return spec;
  }

  // A panel ruled on some sides only, neither filled nor outlined: one thin
  // rectangle per bordered side, inside the box at that side.
  function rulesOf(edges, box, fade) {
    const scale = box.scale;
    const b = box.plain;
    const bySide = {};
    for (const e of edges) {
      const side = own(e, 'side');
      if (typeof side === 'string' && EDGE_ORDER.indexOf(side) >= 0 && !bySide[side]) bySide[side] = e;
    }
    const rules = [];
    for (const side of EDGE_ORDER) {
      const e = bySide[side];
      if (!e) continue;
      const width = Math.max(0, finite(numberAt(e, 'width')));
      const across = side === 'top' || side === 'bottom';
      const thick = Math.max(0.005, round4(across ? scale.y(width) : scale.x(width)));
      const r = across
        ? { x: b.x, y: side === 'top' ? b.y : round4(b.y + b.h - thick), w: b.w, h: thick }
        : { x: side === 'left' ? b.x : round4(b.x + b.w - thick), y: b.y, w: thick, h: b.h };
      const colour = textAt(e, 'color');
      rules.push({
        type: 'shape', shapeType: 'rect', claims: false,
        opts: Object.assign(r, {
          fill: { color: toHex(colour) || '888888', transparency: combined(transparencyOf(colour), fade) },
          line: { type: 'none' },
        }),
      });
    }
    if (!rules.length) return null;
    const first = rules[0];
    if (rules.length > 1) first.rules = rules.slice(1);
    return first;
  }

  function mapShape(node, style, box) {
    const preset = textAt(node, 'shape');
    if (preset === undefined || preset === '') return fallback(node, box, 'shape-unnamed', false);
    const opts = Object.assign({}, box.plain);
    if (box.rotate !== undefined) opts.rotate = box.rotate;
    if (own(node, 'flipH') === true || box.flipH) opts.flipH = true;
    if (own(node, 'flipV') === true) opts.flipV = true;
    const fill = textAt(style, 'fill');
    if (fill !== undefined && fill !== 'none' && fill !== '') {
      opts.fill = { color: toHex(fill) || 'C23049' };
      const t = transparencyOf(fill);
      if (t !== undefined) opts.fill.transparency = t;
    }
    const stroke = textAt(style, 'stroke');
    if (stroke !== undefined && stroke !== 'none' && stroke !== '') {
      const line = { color: toHex(stroke) || 'C23049', width: strokePoints(own(style, 'strokeWidth'), box.scale) };
      const t = transparencyOf(stroke);
      if (t !== undefined) line.transparency = t;
      const dash = dashTypeOf(own(style, 'dash'), own(style, 'borderStyle'));
      if (dash) line.dashType = dash;
      const head = textAt(node, 'head');
      const tail = textAt(node, 'tail');
      if (head !== undefined && LINE_ENDS.indexOf(head) >= 0) line.beginArrowType = head;
      if (tail !== undefined && LINE_ENDS.indexOf(tail) >= 0) line.endArrowType = tail;
      opts.line = line;
    }
    return { type: 'shape', shapeType: safeText(preset), opts };
  }

  function mapTable(node, style, box) {
    const looks = listAt(node, 'cells');
    const rows = [];
    listAt(node, 'rows').forEach((row, r) => {
      if (!Array.isArray(row)) return;
      const rowLooks = Array.isArray(looks[r]) ? looks[r] : [];
      rows.push(row.map((cell, c) => {
        const text = safeText(typeof cell === 'string' ? cell : '');
        const look = rowLooks[c];
        if (!isObject(look)) return text;
        const options = {};
        const fill = toHex(textAt(look, 'fill'));
        if (fill) options.fill = { color: fill };
        const color = toHex(textAt(look, 'color'));
        if (color) options.color = color;
        const size = px(textAt(look, 'fontSize'));
        if (size > 0) options.fontSize = box.scale.pt(size);
        if (isBold(textAt(look, 'fontWeight'))) options.bold = true;
        if (textAt(look, 'fontStyle') === 'italic') options.italic = true;
        const align = textAt(look, 'textAlign');
        if (align !== undefined && align !== '') options.align = alignOf(align);
        const valign = textAt(look, 'verticalAlign');
        if (valign === 'middle' || valign === 'bottom') options.valign = valign;
        const colspan = numberAt(look, 'colspan');
        const rowspan = numberAt(look, 'rowspan');
        if (colspan > 1) options.colspan = Math.min(1000, Math.floor(colspan));
        if (rowspan > 1) options.rowspan = Math.min(1000, Math.floor(rowspan));
        return Object.keys(options).length ? { text, options } : text;
      }));
    });
    if (!rows.some((row) => row.length)) return fallback(node, box, 'table-empty', false);
    const opts = Object.assign({}, box.plain);
    const color = toHex(textAt(style, 'color'));
    if (color) opts.color = color;
    opts.border = { pt: 0.5, color: toHex(textAt(style, 'borderColor')) || 'D8DEE9' };
    const widths = listAt(node, 'colWidths').map((w) => clamp(finite(typeof w === 'number' ? w : 0), 0, FAR_PX));
    const sum = widths.reduce((a, b) => a + b, 0);
    if (widths.length >= 2 && sum > 0) opts.colW = widths.map((w) => finite(round4(w * box.plain.w / sum)));
    return { type: 'table', rows, opts };
  }

  function seriesOf(list) {
    return list.filter(isObject).map((s) => {
      const out = {
        name: safeText(textAt(s, 'name')),
        labels: listAt(s, 'labels').map((l) => safeText(typeof l === 'number' ? String(l) : l)),
        values: listAt(s, 'values').map((v) => finite(typeof v === 'string' ? parseFloat(v) : v)),
      };
      const x = listAt(s, 'x');
      if (x.length) out.x = x.map((v) => finite(v));
      if (own(s, 'xDates') === true) out.xDates = true;
      return out;
    });
  }

  function seriesColours(chart, type, count) {
    if (type === 'pie' || type === 'donut') return undefined;
    const given = listAt(chart, 'colors');
    const theme = listAt(chart, 'themeColors').map((c) => toHex(c)).filter(Boolean);
    const out = [];
    for (let i = 0; i < count; i += 1) {
      const c = given[i];
      const m = typeof c === 'string' ? /^#?([0-9a-fA-F]{6})$/.exec(c) : null;
      if (m) out.push(m[1].toUpperCase());
      else if (theme.length) out.push(theme[i % theme.length]);
      else return undefined;
    }
    return out.length ? out : undefined;
  }

  function mapChart(node, box) {
    const chart = objectAt(node, 'chart');
    const series = seriesOf(listAt(chart, 'series'));
    if (!series.length) return fallback(node, box, 'chart-unbound', false);
    const typeText = textAt(chart, 'type');
    const type = typeText === undefined ? 'bar' : typeText;
    if (!hasOwn.call(CHART_TYPES, type)) return fallback(node, box, 'chart-type-unknown', false);
    const colours = seriesColours(chart, type, series.length);
    const opts = Object.assign({}, box.plain);
    // The title is what the chart says it shows, as much as its numbers.
    const title = safeText(textAt(chart, 'title') || '').trim();
    if (title) Object.assign(opts, { showTitle: true, title });
    const first = series[0];
    const sameX = type === 'scatter' && first.x && first.x.length &&
      series.every((s) => s.x && s.x.length === first.x.length && s.x.every((v, k) => v === first.x[k]));
    if (sameX) {
      opts.lineSize = own(chart, 'lines') ? 2 : 0;
      opts.lineDataSymbol = own(chart, 'markers') === false ? 'none' : 'circle';
      opts.lineDataSymbolSize = 7;
      const xFormat = textAt(chart, 'xFormat');
      if (xFormat !== undefined && xFormat !== '') opts.valAxisLabelFormatCode = safeText(xFormat);
      else if (own(chart, 'xDates') === true || first.xDates) opts.valAxisLabelFormatCode = 'yyyy-mm-dd';
      if (colours) opts.chartColors = colours;
      if (series.length > 1) opts.showLegend = true;
      const data = [{ name: 'X', values: first.x.slice() }].concat(series.map((s) => ({ name: s.name, values: s.values })));
      return { type: 'chart', chartType: 'scatter', data, opts };
    }
    const entry = CHART_TYPES[type];
    Object.assign(opts, entry.options);
    if (series.length > 1) opts.showLegend = true;
    if (colours) opts.chartColors = colours;
    const data = series.map((s) => ({ name: s.name, labels: s.labels, values: s.values }));
    return { type: 'chart', chartType: entry.chartType, data, opts };
  }

  // The node's box in inches; a turned node is measured by its upright box.
  function boxOf(node, scale) {
    const rect = objectAt(node, 'rect');
    // Nothing a million pixels away shows; the writer multiplies what it is
    // given into EMU, where a huge value overflows to "Infinity".
    const at = (o, k, lo) => clamp(finite(numberAt(o, k)), lo, FAR_PX);
    const x = at(rect, 'x', -FAR_PX);
    const y = at(rect, 'y', -FAR_PX);
    const w = at(rect, 'w', 0);
    const h = at(rect, 'h', 0);
    const box = { scale, id: safeText(textAt(node, 'id')), hPx: h };
    const turn = objectAt(node, 'turn');
    const tw = numberAt(turn, 'w') === undefined ? undefined : at(turn, 'w', 0);
    const th = numberAt(turn, 'h') === undefined ? undefined : at(turn, 'h', 0);
    const cx = numberAt(turn, 'cx') === undefined ? undefined : at(turn, 'cx', -FAR_PX);
    const cy = numberAt(turn, 'cy') === undefined ? undefined : at(turn, 'cy', -FAR_PX);
    const angle = numberAt(turn, 'angle');
    if (tw !== undefined && th !== undefined && cx !== undefined && cy !== undefined && angle !== undefined) {
      box.plain = { x: scale.x(cx - tw / 2), y: scale.y(cy - th / 2), w: scale.x(tw), h: scale.y(th) };
      box.rotate = Math.round((((angle % 360) + 360) % 360) * 100) / 100;
      if (own(turn, 'flipH') === true) box.flipH = true;
      box.hPx = th;
    } else {
      box.plain = { x: scale.x(x), y: scale.y(y), w: scale.x(w), h: scale.y(h) };
    }
    return box;
  }

  function mapElement(node, scale) {
    if (!isObject(node)) return null;
    const s = scale && typeof scale.x === 'function' ? scale : scaler({ w: 1280, h: 720 });
    const box = boxOf(node, s);
    const role = textAt(node, 'role');
    const style = objectAt(node, 'style') || {};
    const line = role === 'shape' && own(node, 'shape') === 'line';
    if (line ? box.plain.w <= 0 && box.plain.h <= 0 : box.plain.w <= 0 || box.plain.h <= 0) return null;
    let kind = role !== undefined && hasOwn.call(ROLE_MAP, role) ? ROLE_MAP[role] : undefined;
    if (kind === undefined) {
      if (safeText(textAt(node, 'text')).trim() === '') return fallback(node, box, 'empty-element', false);
      kind = 'text';
    }
    const spec = byKind(kind, node, style, box);
    if (spec) spec.id = box.id;
    return spec;
  }

  function byKind(kind, node, style, box) {
    switch (kind) {
      case 'text': return mapText(node, style, box, lookOf(node, style, box));
      case 'bullets': return mapBullets(node, style, box, lookOf(node, style, box));
      case 'image': return mapImage(node, box);
      case 'panel': return mapPanel(node, style, box);
      case 'shape': return mapShape(node, style, box);
      case 'table': return mapTable(node, style, box);
      case 'chart': return mapChart(node, box);
      default: return null;
    }
  }

  // A chart node alone, for a caller holding only the node.
  function chartSpec(node, scale) {
    if (!isObject(node)) return null;
    const spec = mapChart(node, boxOf(node, scale && typeof scale.x === 'function' ? scale : scaler({ w: 1280, h: 720 })));
    spec.id = safeText(textAt(node, 'id'));
    return spec;
  }

  // ---- a whole slide -------------------------------------------------------

  const MOVED_FROM_OUTLINE = ['x', 'y', 'w', 'h', 'shape', 'points', 'fill', 'line', 'shadow', 'flipH', 'flipV'];

  function joinCodes(a, b) {
    const codes = [];
    for (const c of [a, b].join(' ').split(/\s+/)) if (c && codes.indexOf(c) < 0) codes.push(c);
    return codes.join(' ');
  }

  function copyNodeFields(shape, node, group) {
    if (group !== undefined) shape.group = group;
    const degraded = textAt(node, 'degraded');
    if (degraded !== undefined && shape.degraded === undefined && degraded.trim() !== '') shape.degraded = safeText(degraded);
    const action = textAt(node, 'action');
    if (action !== undefined) shape.action = safeText(action);
    const tip = textAt(node, 'actionTip');
    if (tip !== undefined) shape.actionTip = safeText(tip);
    const anim = objectAt(node, 'odAnim');
    const name = textAt(anim, 'name');
    if (name !== undefined) {
      const ms = (k) => {
        const v = numberAt(anim, k);
        return v === undefined ? null : Math.round(clamp(v, 0, 3600000));
      };
      shape.anim = { name: safeText(name), delayMs: ms('delayMs'), durMs: ms('durMs') };
    }
    const pptx = textAt(node, 'pptx');
    if (pptx !== undefined) shape.pptx = safeText(pptx);
    const pptxGroup = textAt(node, 'pptxGroup');
    if (pptxGroup !== undefined) shape.pptxGroup = safeText(pptxGroup);
  }

  // A preset and its words are one shape in PowerPoint, as they were where
  // the deck came from.
  function takeOutline(outline, shape) {
    const rotate = shape.opts.rotate;
    for (const key of MOVED_FROM_OUTLINE) {
      const from = key === 'shape' ? outline.shapeType : outline.opts[key];
      if (from === undefined) delete shape.opts[key];
      else shape.opts[key] = from;
    }
    if (rotate !== undefined) shape.opts.rotate = rotate;
    else if (outline.opts.rotate !== undefined) shape.opts.rotate = outline.opts.rotate;
    if (outline.gradient) shape.gradient = outline.gradient;
    if (outline.degraded) shape.degraded = joinCodes(shape.degraded, outline.degraded);
  }

  function statsOf(shapes, dropped) {
    const stats = { total: shapes.length, native: 0, rasterised: 0, byReason: {}, degraded: {}, dropped: dropped.length, droppedBy: {} };
    for (const s of shapes) {
      if (s.type === 'fallbackImage') {
        stats.rasterised += 1;
        bump(stats.byReason, s.reason || 'role-unmapped');
      } else {
        stats.native += 1;
      }
      if (typeof s.degraded === 'string') {
        for (const code of s.degraded.split(/\s+/)) if (code) bump(stats.degraded, code);
      }
    }
    for (const d of dropped) bump(stats.droppedBy, d.reason);
    return stats;
  }

  function droppedOf(list) {
    return list.filter(isObject).map((entry) => {
      const rect = objectAt(entry, 'rect');
      return {
        tag: safeText(textAt(entry, 'tag')),
        reason: safeText(textAt(entry, 'reason')),
        rect: {
          x: finite(numberAt(rect, 'x')), y: finite(numberAt(rect, 'y')),
          w: finite(numberAt(rect, 'w')), h: finite(numberAt(rect, 'h')),
        },
      };
    });
  }

  function mapSlide(described, options) {
    const d = isObject(described) ? described : {};
    const viewport = objectAt(d, 'viewport');
    const vw = numberAt(viewport, 'w');
    const vh = numberAt(viewport, 'h');
    const scale = scaler({ w: vw > 0 ? vw : 1280, h: vh > 0 ? vh : 720 }, isObject(options) ? options : {});
    const shapes = [];
    const claimed = new Set();
    const diagrams = new Set();
    for (const node of listAt(d, 'nodes')) {
      if (!isObject(node)) continue;
      const id = textAt(node, 'id');
      const ancestors = listAt(node, 'ancestors').filter((a) => typeof a === 'string');
      if (ancestors.some((a) => claimed.has(a))) continue;
      if (own(node, 'role') === 'diagram' && id !== undefined) diagrams.add(id);
      const shape = mapElement(node, scale);
      if (!shape) continue;
      const diagram = ancestors.find((a) => diagrams.has(a));
      const odGroup = textAt(node, 'odGroup');
      let group;
      if (diagram !== undefined) group = safeText(diagram);
      else if (odGroup !== undefined && odGroup !== '') group = 'group:' + safeText(odGroup);
      copyNodeFields(shape, node, group);
      const prev = shapes[shapes.length - 1];
      if (prev && prev.outline && prev.id === shape.id && (shape.type === 'text' || shape.type === 'bullets')) {
        shapes.pop();
        takeOutline(prev, shape);
      }
      const rules = shape.rules;
      delete shape.rules;
      shapes.push(shape);
      if (rules) {
        for (const rule of rules) {
          copyNodeFields(rule, node, group);
          rule.id = shape.id;
          shapes.push(rule);
        }
      }
      if (shape.claims !== false && id !== undefined) claimed.add(id);
    }
    const dropped = droppedOf(listAt(d, 'unsupported'));
    const out = {
      background: toHex(textAt(d, 'background')) || 'FFFFFF',
      shapes,
      dropped,
      stats: statsOf(shapes, dropped),
    };
    const gradient = gradientSpec(objectAt(d, 'backgroundGradient'));
    if (gradient) out.backgroundGradient = gradient;
    return out;
  }

  return Object.freeze({
    mapSlide,
    mapElement,
    listParagraphs,
    gradientSpec,
    shadowSpec,
    scaler,
    finite,
    strokePoints,
    withSlack,
    toHex,
    transparencyOf,
    chartSpec,
    CHART_TYPES,
    typeface,
    ROLE_MAP,
    SLIDE_W_IN,
    SLIDE_H_IN,
    safeText,
    dashTypeOf,
    DASHES: U.DASHES,
    GENERIC_FACES: U.GENERIC_FACES,
    RASTER_DATA_URI: U.RASTER_DATA_URI,
    custPoints,
    alignOf,
    insetsOf,
    anchorOf,
    spaced,
  });
});
