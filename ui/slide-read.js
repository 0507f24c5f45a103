/* SlideRead: what the export reads of one element of a rendered slide.
 *
 * Small readers, each of one element or one computed value, answering a
 * value or null: what counts as transparent, where a line breaks, when text
 * is one run or several, how a gradient, a shadow, a turn or a crop reads.
 * `SlideDescribe` walks the slide with them; they run wherever the slide's
 * document lives, the export's sealed frame included, so they reach nothing
 * but the element's own document and never throw for ordinary content.
 */
(function (root, factory) {
  'use strict';
  const asModule = typeof module === 'object' && module && module.exports;
  const SlideRead = factory(asModule ? require('./text-scan.js') : root.DeckTextScan);
  if (asModule) {
    module.exports = SlideRead;
  } else {
    root.SlideRead = SlideRead;
  }
})(typeof window !== 'undefined' ? window : globalThis, function (TextScan) {
  'use strict';

  const SVG_NS = 'http://www.w3.org/2000/svg';
  const SKIP_TAGS = new Set(['SCRIPT', 'STYLE', 'META', 'LINK', 'TITLE', 'HEAD', 'BR', 'HR']);
  const BLOCK_DISPLAY = new Set(['block', 'flex', 'grid', 'list-item', 'table', 'table-row', 'flow-root']);
  const OPAQUE_TAGS = new Set(['IMG', 'VIDEO', 'CANVAS', 'SVG', 'IFRAME', 'OBJECT', 'TABLE']);
  const NUMBER_SCHEMES = new Set([
    'arabicPeriod', 'arabicParenR', 'arabicParenBoth', 'arabicPlain', 'alphaLcPeriod', 'alphaUcPeriod',
    'alphaLcParenR', 'alphaUcParenR', 'alphaLcParenBoth', 'alphaUcParenBoth', 'romanLcPeriod', 'romanUcPeriod',
    'romanLcParenR', 'romanUcParenR', 'romanLcParenBoth', 'romanUcParenBoth',
  ]);
  const CSS_SCHEMES = {
    decimal: 'arabicPeriod', 'lower-alpha': 'alphaLcPeriod', 'lower-latin': 'alphaLcPeriod',
    'upper-alpha': 'alphaUcPeriod', 'upper-latin': 'alphaUcPeriod', 'lower-roman': 'romanLcPeriod',
    'upper-roman': 'romanUcPeriod',
  };
  const GLYPHS = { disc: '\u2022', circle: '\u25CB', square: '\u25AA' };
  const SIDE_ANGLES = {
    top: 0, right: 90, bottom: 180, left: 270,
    'top right': 45, 'right top': 45, 'bottom right': 135, 'right bottom': 135,
    'bottom left': 225, 'left bottom': 225, 'top left': 315, 'left top': 315,
  };
  const PLACES = { left: 0, top: 0, center: 0.5, right: 1, bottom: 1 };
  const SERIES_VARS = ['--od-accent', '--od-secondary', '--od-muted', '--od-foreground'];
  const hasOwn = Object.prototype.hasOwnProperty;

  const collapse = (t) => String(t).replace(/\s+/g, ' ');
  const tagOf = (el) => String(el.tagName || '').toUpperCase();
  const num = (v) => parseFloat(v);
  const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
  const round3 = (v) => Math.round(v * 1000) / 1000;

  function computed(el, pseudo) {
    try {
      const win = el.ownerDocument.defaultView;
      return win.getComputedStyle(el, pseudo || null);
    } catch (_) {
      return null;
    }
  }

  // Every computed value the export reads.
  const READ = [
    'display', 'visibility', 'opacity', 'rotate', 'transform', 'color', 'fontFamily', 'fontSize', 'fontWeight',
    'fontStyle', 'textAlign', 'lineHeight', 'letterSpacing', 'textTransform', 'textDecorationLine', 'textDecoration',
    'writingMode', 'textOrientation', 'fontVariantCaps', 'columnCount', 'columnGap', 'backgroundColor',
    'backgroundImage', 'paddingTop', 'paddingRight', 'paddingBottom', 'paddingLeft', 'flexDirection',
    'justifyContent', 'verticalAlign', 'listStyleType', 'marginTop', 'marginBottom', 'marginRight',
    'borderTopLeftRadius', 'boxShadow', 'filter', 'fill', 'stroke', 'strokeWidth', 'strokeDasharray',
    'vectorEffect', 'stopColor', 'accentColor', 'content', 'width', 'height',
  ];
  for (const side of ['Top', 'Right', 'Bottom', 'Left']) READ.push('border' + side + 'Width', 'border' + side + 'Style', 'border' + side + 'Color');

  // While one slide is described nothing it reads changes, and reading a
  // computed value is what the walk spends its time on: each value of each
  // element is read once and remembered until the walk ends.
  function Remembered(style) {
    this.style = style;
    this.seen = Object.create(null);
  }
  for (const name of READ) {
    Object.defineProperty(Remembered.prototype, name, {
      get() {
        const v = this.seen[name];
        return v !== undefined ? v : (this.seen[name] = this.style[name]);
      },
    });
  }

  let remembered = null;

  function styleOf(el, pseudo) {
    if (!remembered) return computed(el, pseudo);
    const key = pseudo || '';
    let map = remembered.get(key);
    if (!map) {
      map = new Map();
      remembered.set(key, map);
    }
    let s = map.get(el);
    if (s === undefined) {
      const raw = computed(el, pseudo);
      s = raw ? new Remembered(raw) : null;
      map.set(el, s);
    }
    return s;
  }

  function withStyles(fn) {
    const before = remembered;
    remembered = new Map();
    try {
      return fn();
    } finally {
      remembered = before;
    }
  }

  function hasOmml(el) {
    return typeof el.hasAttribute === 'function' && el.hasAttribute('data-od-omml');
  }

  // ---- text ----------------------------------------------------------------

  function ownText(el) {
    let t = '';
    for (const n of el.childNodes) if (n.nodeType === 3) t += n.data;
    return collapse(t).trim();
  }

  function deepText(el) {
    return collapse(el.textContent || '').trim();
  }

  function isHidden(el, style) {
    const s = style || styleOf(el);
    if (!s) return false;
    return s.display === 'none' || s.visibility === 'hidden' || num(s.opacity) === 0;
  }

  // The element's words with its line breaks: two block spans are two
  // lines, not one run-together word.
  function linedText(el) {
    let out = '';
    const newline = () => {
      if (out !== '' && !out.endsWith('\n')) out += '\n';
    };
    const read = (parent) => {
      for (const child of parent.childNodes) {
        if (child.nodeType === 3) {
          out += collapse(child.data);
          continue;
        }
        if (child.nodeType !== 1) continue;
        const tag = tagOf(child);
        if (tag === 'BR') {
          newline();
          continue;
        }
        if (hasOmml(child)) {
          out += String(child.textContent || '').replace(/\s+/g, '');
          continue;
        }
        if (SKIP_TAGS.has(tag)) continue;
        const s = styleOf(child);
        if (isHidden(child, s)) continue;
        const block = s ? BLOCK_DISPLAY.has(s.display) : false;
        if (block) newline();
        read(child);
        if (block) newline();
      }
    };
    read(el);
    return out.split('\n').map((l) => collapse(l).trim()).filter((l) => l !== '').join('\n');
  }

  function lookOf(el, s, withTag) {
    const tag = withTag ? tagOf(el) : '';
    const weight = s ? s.fontWeight : '';
    const decoration = s ? (s.textDecorationLine || s.textDecoration || '') : '';
    let baseline = null;
    if (tag === 'SUB' || (s && s.verticalAlign === 'sub')) baseline = 'sub';
    else if (tag === 'SUP' || (s && s.verticalAlign === 'super')) baseline = 'super';
    return {
      color: s ? s.color : '',
      baseline,
      bold: weight === 'bold' || parseInt(weight, 10) >= 600,
      italic: !!s && s.fontStyle === 'italic',
      underline: decoration.indexOf('underline') >= 0,
      strike: decoration.indexOf('line-through') >= 0,
      fontSize: s ? s.fontSize : '',
      smallCaps: !!s && s.fontVariantCaps === 'small-caps',
    };
  }

  const LOOK_KEYS = ['color', 'bold', 'italic', 'underline', 'strike', 'baseline', 'fontSize', 'smallCaps'];

  // The text cut where its look changes; null when it is all one look.
  function textRuns(el) {
    const runs = [];
    const push = (text, look, ctx, extra) => {
      const run = Object.assign({ text }, look);
      if (ctx.li) run.li = ctx.li;
      if (ctx.para) run.para = ctx.para;
      if (ctx.link) run.link = ctx.link;
      if (extra) Object.assign(run, extra);
      runs.push(run);
    };
    const endsLine = () => runs.length === 0 || runs[runs.length - 1].text.endsWith('\n');
    const read = (parent, look, ctx) => {
      for (const child of parent.childNodes) {
        if (child.nodeType === 3) {
          const t = collapse(child.data);
          if (t !== '') push(t, look, ctx);
          continue;
        }
        if (child.nodeType !== 1) continue;
        const tag = tagOf(child);
        if (tag === 'BR') {
          push('\n', look, ctx);
          continue;
        }
        if (hasOmml(child)) {
          const t = String(child.textContent || '').replace(/\s+/g, '');
          push(t || '[equation]', look, ctx, { omml: child.getAttribute('data-od-omml') });
          continue;
        }
        if (SKIP_TAGS.has(tag)) continue;
        const s = styleOf(child);
        if (isHidden(child, s)) continue;
        const own = lookOf(child, s, true);
        if (!own.baseline) own.baseline = look.baseline;
        const block = s ? BLOCK_DISPLAY.has(s.display) : false;
        const next = {
          li: tag === 'LI' ? listParagraph(child, el) : ctx.li,
          para: block ? paraSpacing(child, s) : ctx.para,
          link: child.hasAttribute('data-od-action')
            ? { action: child.getAttribute('data-od-action'), tip: child.getAttribute('data-od-action-tip') }
            : ctx.link,
        };
        if (block && !endsLine()) push('\n', look, ctx);
        read(child, own, next);
        if (block && !endsLine()) push('\n', look, ctx);
      }
    };
    read(el, lookOf(el, styleOf(el), false), { li: null, para: null, link: null });
    const kept = runs.length > 1 ? runs : runs.filter((r) => r.text.trim() !== '');
    if (kept.some((r) => r.omml !== undefined || r.li || r.para || r.link)) return kept;
    if (kept.length < 2) return null;
    const worded = kept.filter((r) => r.text.trim() !== '');
    if (!worded.length) return null;
    const first = worded[0];
    return worded.every((r) => LOOK_KEYS.every((k) => r[k] === first[k])) ? null : kept;
  }

  // A paragraph's own spacing, only where its inline style sets it (an
  // imported paragraph's); a style sheet's margin is the layout's business.
  function paraSpacing(el, style) {
    const inline = el.style;
    if (!inline || (!inline.marginTop && !inline.marginBottom)) return null;
    const s = style || styleOf(el);
    const before = inline.marginTop && s ? num(s.marginTop) || 0 : 0;
    const after = inline.marginBottom && s ? num(s.marginBottom) || 0 : 0;
    return before > 0 || after > 0 ? { before: Math.max(0, before), after: Math.max(0, after) } : null;
  }

  function listParagraph(li, box) {
    const s = styleOf(li);
    if (!s || s.listStyleType === 'none') return null;
    let depth = 0;
    let list = null;
    for (let p = li.parentElement; p && p !== box; p = p.parentElement) {
      const tag = tagOf(p);
      if (tag === 'UL' || tag === 'OL') {
        depth += 1;
        if (!list) list = p;
      }
    }
    const written = li.getAttribute('data-od-level');
    const level = written !== null && /^\s*-?\d+\s*$/.test(written) ? parseInt(written, 10) : depth - 1;
    const out = { level: clamp(level, 0, 8), look: markerLook(li, s) };
    if (list && tagOf(list) === 'OL') {
      const named = list.getAttribute('data-od-num');
      out.kind = 'number';
      out.scheme = named !== null && NUMBER_SCHEMES.has(named) ? named
        : (hasOwn.call(CSS_SCHEMES, s.listStyleType) ? CSS_SCHEMES[s.listStyleType] : 'arabicPeriod');
      const start = parseInt(list.getAttribute('start'), 10);
      out.startAt = Number.isFinite(start) && start >= 1 ? start : 1;
    } else {
      out.kind = 'bullet';
      const type = s.listStyleType || '';
      if (type.startsWith('"') && type.length > 2) out.glyph = Array.from(type.slice(1))[0];
      else if (hasOwn.call(GLYPHS, type)) out.glyph = GLYPHS[type];
    }
    return out;
  }

  // The marker's own colour and size where they differ from the words'.
  function markerLook(li, style) {
    const own = style || styleOf(li);
    const marker = styleOf(li, '::marker');
    if (!own || !marker || !marker.color || !own.color) return null;
    const look = {};
    if (marker.color !== own.color) look.color = marker.color;
    const ms = num(marker.fontSize);
    const is = num(own.fontSize);
    if (ms > 0 && is > 0 && Math.abs(ms / is - 1) > 0.005) look.size = ms / is;
    return Object.keys(look).length ? look : null;
  }

  // The element holding the first words; for words of an equation, the
  // element around the equation, since a symbol of its MathML is set in the
  // maths font.
  function firstTextHolder(el) {
    const doc = el.ownerDocument;
    const walker = doc.createTreeWalker(el, 4);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      if (n.data.trim() === '') continue;
      const parent = n.parentElement;
      if (!parent || SKIP_TAGS.has(tagOf(parent))) continue;
      const eq = parent.closest('[data-od-omml]');
      if (eq && el.contains(eq)) return eq === el ? el : eq.parentElement;
      return parent;
    }
    return null;
  }

  function isTextBlock(el) {
    if (deepText(el) === '') return false;
    for (const d of el.querySelectorAll('*')) {
      if (OPAQUE_TAGS.has(tagOf(d))) return false;
      const s = styleOf(d);
      const display = s ? s.display : '';
      if (!(display.startsWith('inline') || display === 'contents')) return false;
    }
    return true;
  }

  // ---- visibility and colour -------------------------------------------------

  function effectiveOpacity(el) {
    let product = 1;
    for (let e = el; e && e.nodeType === 1; e = e.parentElement) {
      const s = styleOf(e);
      const o = s ? num(s.opacity) : NaN;
      if (Number.isFinite(o)) product *= o;
    }
    return round3(product);
  }

  function isTransparent(v) {
    if (typeof v !== 'string') return true;
    const t = v.trim().toLowerCase();
    if (t === '' || t === 'transparent') return true;
    let m = /^color\([^/)]*\/\s*([^)]*)\)$/.exec(t);
    if (m) return num(m[1]) === 0;
    m = /^rgba\(\s*\d+\s*,\s*\d+\s*,\s*\d+\s*,\s*([^)]*)\)$/.exec(t);
    if (m) return num(m[1]) === 0 && /^[\d.]+$/.test(m[1].trim());
    return false;
  }

  const firstOpaque = (v) => (isTransparent(v) ? null : v);

  const COLOUR_IN_TEXT = /rgba?\([^()]*\)|#[0-9a-fA-F]{3,8}\b/;

  function imageStop(image) {
    if (typeof image !== 'string' || image === 'none') return null;
    const m = COLOUR_IN_TEXT.exec(image);
    return m && !isTransparent(m[0]) ? m[0] : null;
  }

  // ---- gradients -------------------------------------------------------------

  function topLevel(list) {
    const parts = [];
    let depth = 0;
    let start = 0;
    for (let i = 0; i < list.length; i += 1) {
      const c = list[i];
      if (c === '(') depth += 1;
      else if (c === ')') depth = Math.max(0, depth - 1);
      else if (c === ',' && depth === 0) {
        parts.push(list.slice(start, i).trim());
        start = i + 1;
      }
    }
    parts.push(list.slice(start).trim());
    return parts;
  }

  const STOP = /^(rgba?\([^()]*\)|#[0-9a-f]{3,8}|color\([^()]*\)|transparent)(?:\s+(-?[\d.]+)%)?$/i;

  function gradientStops(parts) {
    const stops = [];
    for (const part of parts.slice(0, 32)) {
      const m = STOP.exec(part);
      if (!m) return null;
      const pos = m[2] === undefined ? null : clamp(num(m[2]) / 100, 0, 1);
      if (pos !== null && !Number.isFinite(pos)) return null;
      stops.push({ color: m[1], pos });
    }
    if (stops.length < 2) return null;
    if (stops[0].pos === null) stops[0].pos = 0;
    if (stops[stops.length - 1].pos === null) stops[stops.length - 1].pos = 1;
    for (let i = 1; i < stops.length; i += 1) {
      if (stops[i].pos !== null) continue;
      let j = i;
      while (stops[j].pos === null) j += 1;
      const from = stops[i - 1].pos;
      const step = (stops[j].pos - from) / (j - i + 1);
      for (let k = i; k < j; k += 1) stops[k].pos = from + step * (k - i + 1);
      i = j;
    }
    for (let i = 1; i < stops.length; i += 1) stops[i].pos = Math.max(stops[i].pos, stops[i - 1].pos);
    return stops;
  }

  const ANGLE_UNITS = { deg: 1, turn: 360, rad: 180 / Math.PI, grad: 0.9 };
  const STARTS_WITH_COLOUR = /^(?:rgba?\(|#|color\(|transparent\b|hsla?\()/i;

  function gradientOf(value) {
    if (typeof value !== 'string') return null;
    const m = /^(linear|radial)-gradient\(([\s\S]*)\)$/.exec(value.trim());
    if (!m || m[2].length > 4000) return null;
    let depth = 0;
    for (const c of m[2]) {
      if (c === '(') depth += 1;
      else if (c === ')' && --depth < 0) return null;
    }
    if (depth !== 0) return null;
    const parts = topLevel(m[2]);
    if (parts.some((p) => p === '')) return null;
    const head = STARTS_WITH_COLOUR.test(parts[0]) ? null : parts[0];
    const stops = gradientStops(head === null ? parts : parts.slice(1));
    if (!stops) return null;
    if (m[1] === 'linear') {
      let angle = 180;
      if (head !== null) {
        const a = /^(-?[\d.]+)(deg|turn|rad|grad)$/.exec(head);
        const side = /^to\s+(.+)$/.exec(head);
        if (a && Number.isFinite(num(a[1]))) angle = num(a[1]) * ANGLE_UNITS[a[2]];
        else if (side && hasOwn.call(SIDE_ANGLES, side[1].trim().replace(/\s+/g, ' '))) {
          angle = SIDE_ANGLES[side[1].trim().replace(/\s+/g, ' ')];
        } else return null;
      }
      return { type: 'linear', angle: ((angle % 360) + 360) % 360, stops };
    }
    let cx = 0.5;
    let cy = 0.5;
    let circle = false;
    if (head !== null) {
      const at = head.split(' at ');
      circle = /\bcircle\b/.test(at[0]);
      if (at.length > 1) {
        const words = at.slice(1).join(' at ').trim().split(/\s+/);
        if (words.length !== 2) return null;
        const place = (w) => {
          if (hasOwn.call(PLACES, w)) return PLACES[w];
          const p = /^(-?[\d.]+)%$/.exec(w);
          return p && Number.isFinite(num(p[1])) ? clamp(num(p[1]) / 100, 0, 1) : null;
        };
        cx = place(words[0]);
        cy = place(words[1]);
        if (cx === null || cy === null) return null;
      }
    }
    return { type: 'radial', circle, cx, cy, stops };
  }

  // An outline's fill that names a gradient paint server of its own SVG.
  function svgGradientOf(fill, svg) {
    const m = /^url\(\s*["']?#([A-Za-z0-9_-]+)["']?\s*\)$/.exec(String(fill || '').trim());
    if (!m || !svg) return null;
    let server = null;
    for (const g of svg.querySelectorAll('linearGradient, radialGradient')) {
      if (g.getAttribute('id') === m[1]) {
        server = g;
        break;
      }
    }
    if (!server) return null;
    const stops = [];
    for (const stop of Array.from(server.querySelectorAll('stop')).slice(0, 32)) {
      const s = styleOf(stop);
      const color = (s && s.stopColor) || stop.getAttribute('stop-color');
      const offset = stop.getAttribute('offset');
      const pos = offset !== null && /^\s*-?[\d.]+\s*$/.test(offset) ? num(offset) : NaN;
      if (!color || !Number.isFinite(pos)) return null;
      stops.push({ color, pos: clamp(pos, 0, 1) });
    }
    if (stops.length < 2) return null;
    const attr = (name, dflt) => {
      const v = server.getAttribute(name);
      return v !== null && Number.isFinite(num(v)) && /^\s*-?[\d.]+\s*$/.test(v) ? num(v) : dflt;
    };
    if (tagOf(server) === 'LINEARGRADIENT') {
      const dx = attr('x2', 1) - attr('x1', 0);
      const dy = attr('y2', 0) - attr('y1', 0);
      if (dx === 0 && dy === 0) return null;
      const angle = Math.atan2(dy, dx) * 180 / Math.PI + 90;
      return { type: 'linear', angle: ((angle % 360) + 360) % 360, stops };
    }
    return { type: 'radial', circle: server.getAttribute('data-circle') === '1', cx: attr('cx', 0.5), cy: attr('cy', 0.5), stops };
  }

  // ---- paint -------------------------------------------------------------------

  function shadowOf(value) {
    if (typeof value !== 'string' || value === '' || value === 'none' || value.indexOf('inset') >= 0) return null;
    const m = COLOUR_IN_TEXT.exec(value);
    const color = m ? m[0] : 'rgba(0, 0, 0, 0.3)';
    const rest = value.replace(new RegExp(COLOUR_IN_TEXT.source, 'g'), ' ');
    const lengths = (rest.match(/-?[\d.]+px/g) || []).map(num);
    const [x = 0, y = 0, blur = 0] = lengths;
    if (x === 0 && y === 0 && blur === 0) return null;
    return { offsetX: x, offsetY: y, blur, color };
  }

  function dropShadowOf(filter) {
    const m = /drop-shadow\(((?:[^()]|\([^()]*\))*)\)/.exec(String(filter || ''));
    if (!m) return null;
    const s = shadowOf(m[1]);
    if (s) s.blur *= 2;
    return s;
  }

  const SIDES = ['Top', 'Right', 'Bottom', 'Left'].map((side) => ({
    side: side.toLowerCase(), width: 'border' + side + 'Width', style: 'border' + side + 'Style', color: 'border' + side + 'Color',
  }));

  function panelPaint(el, style) {
    const s = style || styleOf(el);
    if (!s) return null;
    let fill = firstOpaque(s.backgroundColor);
    const image = s.backgroundImage;
    const fillIsColour = fill !== null;
    if (fill === null && image && image !== 'none') fill = imageStop(image);
    const bordered = [];
    for (const side of SIDES) {
      const width = num(s[side.width]);
      if (width > 0 && s[side.style] !== 'none' && !isTransparent(s[side.color])) bordered.push({ side, width });
    }
    let stroke = null;
    let edges = null;
    if (bordered.length === 4) {
      stroke = { color: s.borderTopColor, width: bordered[0].width, style: s.borderTopStyle };
    } else if (bordered.length) {
      edges = bordered.map((b) => ({ side: b.side.side, color: s[b.side.color], width: b.width }));
    }
    if (fill === null && !stroke && !edges) return null;
    const paint = { fill, stroke, edges, radius: num(s.borderTopLeftRadius) || 0, shadow: shadowOf(s.boxShadow) };
    if (!fillIsColour || fill === s.backgroundColor) {
      const gradient = gradientOf(image);
      if (gradient) paint.gradient = gradient;
    }
    return paint;
  }

  // An imported preset drawn as an SVG outline; its box paints nothing.
  function geomPaint(svg, box) {
    const path = svg.querySelector('path');
    if (!path) return null;
    const ps = styleOf(path);
    const gradient = svgGradientOf(ps ? ps.fill : path.getAttribute('fill'), svg);
    let fill = null;
    if (gradient) fill = gradient.stops[0].color;
    else if (ps && ps.fill && ps.fill !== 'none' && !isTransparent(ps.fill) && !ps.fill.startsWith('url(')) fill = ps.fill;
    const widthAttr = num(path.getAttribute('stroke-width'));
    const width = Number.isFinite(widthAttr) ? widthAttr : 1;
    let stroke = null;
    if (ps && ps.stroke && ps.stroke !== 'none' && !isTransparent(ps.stroke)) {
      stroke = { color: ps.stroke, width, dash: dashRatio(path.getAttribute('stroke-dasharray') || ps.strokeDasharray, width) };
    }
    if (fill === null && !stroke) return null;
    const paint = { fill, stroke, edges: null, radius: 0, shadow: null };
    if (gradient) paint.gradient = gradient;
    const boxStyle = styleOf(box);
    paint.shadow = (boxStyle && shadowOf(boxStyle.boxShadow)) || dropShadowOf((styleOf(svg) || {}).filter);
    return paint;
  }

  function dashRatio(array, width) {
    if (typeof array !== 'string' || array.trim() === '' || array.trim() === 'none') return null;
    const w = Number(width);
    if (!(w > 0)) return null;
    const values = array.trim().split(/[\s,]+/).slice(0, 12).map((v) => num(v) / w);
    if (!values.every((v) => Number.isFinite(v) && v >= 0) || !values.some((v) => v > 0)) return null;
    return values;
  }

  // ---- geometry ----------------------------------------------------------------

  function matrixOf(transform) {
    const m = /^matrix\(([^)]*)\)$/.exec(String(transform || '').trim());
    if (!m) return null;
    const v = m[1].split(',').map(num);
    return v.length === 6 ? v : null;
  }

  function isTurned(style) {
    if (!style) return false;
    if (style.rotate && style.rotate !== 'none') return true;
    const t = String(style.transform || '');
    if (t.startsWith('matrix3d(')) return true;
    const m = matrixOf(t);
    if (!m) return false;
    return Math.abs(m[1]) > 1e-6 || Math.abs(m[2]) > 1e-6 || m[0] < 0 || m[3] < 0;
  }

  // The upright box and angle of a turned element; null for a skew or for
  // what has no layout box (an SVG).
  function turnOf(el, style, rect) {
    if (!style || (style.rotate && style.rotate !== 'none')) return null;
    const m = matrixOf(style.transform);
    if (!m || !m.slice(0, 4).every(Number.isFinite)) return null;
    const [a, b, c, d] = m;
    const sx = Math.hypot(a, b);
    const sy = Math.hypot(c, d);
    const det = a * d - b * c;
    if (sx < 1e-6 || Math.abs(sx - sy) > 0.001 * sx || Math.abs(a * c + b * d) > 0.001 * sx * sy || det === 0) return null;
    const ow = el.offsetWidth;
    const oh = el.offsetHeight;
    if (!(ow > 0 && oh > 0)) return null;
    const mirrored = det < 0;
    const angle = mirrored ? Math.atan2(-b, -a) : Math.atan2(b, a);
    return {
      angle: Math.round(angle * 180 / Math.PI * 100) / 100,
      flipH: mirrored,
      w: ow * sx,
      h: oh * sx,
      cx: rect.x + rect.w / 2,
      cy: rect.y + rect.h / 2,
    };
  }

  // ---- pictures from PowerPoint ------------------------------------------------

  const HEX6 = /^[0-9A-F]{6}$/;
  const HEX8 = /^[0-9A-F]{8}$/;

  function recolourOf(text) {
    if (typeof text !== 'string' || text.length > 200) return null;
    const out = {};
    const inRange = (v, lo, hi) => Number.isFinite(v) && v >= lo && v <= hi;
    for (const part of text.split(';')) {
      const w = part.trim().split(/\s+/);
      const n = (i) => (w[i] !== undefined && /^-?(?:\d+\.?\d*|\.\d+)$/.test(w[i]) ? Number(w[i]) : NaN);
      if (w[0] === 'grey' && w.length === 1) out.grey = true;
      else if (w[0] === 'lum' && w.length === 3 && inRange(n(1), -1, 1) && inRange(n(2), -1, 1)) out.lum = [n(1), n(2)];
      else if (w[0] === 'bilevel' && w.length === 2 && inRange(n(1), 0, 1)) out.bilevel = n(1);
      else if (w[0] === 'duotone' && w.length === 3 && HEX6.test(w[1]) && HEX6.test(w[2])) out.duotone = [w[1], w[2]];
      else if (w[0] === 'clr' && w.length === 3 && HEX6.test(w[1]) && HEX8.test(w[2])) {
        out.clr = [w[1], w[2].slice(0, 6), parseInt(w[2].slice(6), 16) / 255];
      }
    }
    return Object.keys(out).length || /\balpha\b/.test(text) ? out : null;
  }

  const PERCENT = /^-?\d+(?:\.\d+)?%$/;

  function cropOf(img) {
    const st = img && img.style;
    if (!st || st.position !== 'absolute') return null;
    const values = [st.width, st.height, st.left, st.top];
    if (!values.every((v) => typeof v === 'string' && PERCENT.test(v.trim()))) return null;
    const [width, height, left, top] = values.map(num);
    if (!(width > 0 && height > 0)) return null;
    const kw = 100 / width;
    const kh = 100 / height;
    const l = -left / 100 * kw;
    const t = -top / 100 * kh;
    const six = (v) => Math.round(v * 1e6) / 1e6 || 0;
    const crop = { l: six(l), t: six(t), r: six(1 - kw - l), b: six(1 - kh - t) };
    if (!(kw > 0.01 && kh > 0.01)) return null;
    return Object.values(crop).every((v) => Number.isFinite(v) && v > -10 && v < 1) ? crop : null;
  }

  // The one image of an imported picture box, when PowerPoint can take it
  // as it is placed.
  function wholeImage(box) {
    const recoloured = box.hasAttribute('data-od-recolour');
    if (!recoloured && (box.style.filter || box.style.opacity)) return null;
    const kids = Array.from(box.children).filter((k) => !(recoloured && tagOf(k) === 'SVG' &&
      k.getAttribute('width') === '0' && k.querySelector('filter')));
    if (kids.length !== 1 || tagOf(kids[0]) !== 'IMG') return null;
    const img = kids[0];
    if (img.style.position === 'absolute') return cropOf(img) ? img : null;
    return img.style.width === '100%' && img.style.height === '100%' ? img : null;
  }

  // ---- tables, actions, charts, SVG pictures -----------------------------------

  function cellLook(cell) {
    let words = cell;
    while (words.children.length === 1 && ownText(words) === '') words = words.children[0];
    const ws = styleOf(words);
    const cs = styleOf(cell);
    const look = {
      fill: cs ? cs.backgroundColor : '',
      textAlign: cs ? cs.textAlign : '',
      verticalAlign: cs ? cs.verticalAlign : '',
      color: ws ? ws.color : '',
      fontSize: ws ? ws.fontSize : '',
      fontWeight: ws ? ws.fontWeight : '',
      fontStyle: ws ? ws.fontStyle : '',
    };
    const colspan = parseInt(cell.getAttribute('colspan'), 10);
    const rowspan = parseInt(cell.getAttribute('rowspan'), 10);
    if (colspan > 1) look.colspan = colspan;
    if (rowspan > 1) look.rowspan = rowspan;
    return look;
  }

  // Which elements may draw a ::before: asking an element for its
  // pseudo-element's style computes one, and few elements have any. Only a
  // style sheet rule naming "before" can give one (a style attribute cannot,
  // and the browser's own such rules draw no background), so the elements
  // matching those rules with the pseudo-element taken off are asked; a
  // sheet that cannot be read, or a rule that cannot be read this way,
  // means every element is asked. Returns a test, el => boolean.
  function beforeTest(doc) {
    const everyone = () => true;
    const selectors = [];
    let unsure = false;
    const visit = (rules, depth) => {
      if (depth > 16) {
        unsure = true;
        return;
      }
      for (const rule of Array.from(rules || [])) {
        const text = rule.selectorText;
        if (typeof text === 'string') {
          if (/before/i.test(text)) {
            if (text.includes('&')) unsure = true;
            else selectors.push(text.replace(/::?before\b/gi, ':where(*)'));
          }
          if (rule.cssRules && rule.cssRules.length) visit(rule.cssRules, depth + 1);
        } else if (rule.styleSheet) {
          visitSheet(rule.styleSheet, depth + 1);
        } else if (rule.cssRules) {
          visit(rule.cssRules, depth + 1);
        }
      }
    };
    const visitSheet = (sheet, depth) => {
      try {
        visit(sheet.cssRules, depth);
      } catch (_) {
        unsure = true;
      }
    };
    try {
      for (const sheet of Array.from(doc.styleSheets || [])) visitSheet(sheet, 0);
      for (const sheet of Array.from(doc.adoptedStyleSheets || [])) visitSheet(sheet, 0);
    } catch (_) {
      return everyone;
    }
    if (unsure) return everyone;
    if (!selectors.length) return () => false;
    let asked;
    try {
      asked = new Set(doc.querySelectorAll(selectors.join(', ')));
    } catch (_) {
      return everyone;
    }
    return (el) => asked.has(el);
  }

  function actionOf(el) {
    const acting = el.closest('[data-od-action]');
    if (!acting) return null;
    const out = { action: acting.getAttribute('data-od-action') };
    if (acting.hasAttribute('data-od-action-tip')) out.actionTip = acting.getAttribute('data-od-action-tip');
    return out;
  }

  // The four theme series colours as this slide resolves them.
  function themeSeries(chart) {
    const doc = chart.ownerDocument;
    const probe = doc.createElement('span');
    probe.style.display = 'none';
    chart.appendChild(probe);
    try {
      return SERIES_VARS.map((name) => {
        probe.style.color = '';
        probe.style.color = 'var(' + name + ')';
        const s = computed(probe);
        return s && s.color ? s.color : null;
      });
    } finally {
      probe.remove();
    }
  }

  // An inline SVG is already a picture; the element rasteriser would lose
  // most of its drawing.
  function svgDataUri(svg, rect) {
    try {
      const doc = svg.ownerDocument;
      const win = doc.defaultView;
      if (!win || typeof win.XMLSerializer !== 'function') return null;
      const copy = svg.cloneNode(true);
      copy.setAttribute('xmlns', SVG_NS);
      copy.setAttribute('width', String(Math.max(1, Math.round(rect.w))));
      copy.setAttribute('height', String(Math.max(1, Math.round(rect.h))));
      const s = styleOf(svg);
      if (s) {
        copy.style.color = s.color;
        copy.style.fontFamily = s.fontFamily;
      }
      const sheet = doc.createElementNS(SVG_NS, 'style');
      sheet.textContent = Array.from(doc.querySelectorAll('style')).map((st) => st.textContent).join('\n');
      copy.insertBefore(sheet, copy.firstChild);
      // A pasted control character in its text would leave the picture blank.
      const text = TextScan.xmlChars(new win.XMLSerializer().serializeToString(copy));
      return 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(text);
    } catch (_) {
      return null;
    }
  }

  return Object.freeze({
    SVG_NS,
    SKIP_TAGS,
    BLOCK_DISPLAY,
    styleOf,
    withStyles,
    tagOf,
    collapse,
    ownText,
    deepText,
    linedText,
    textRuns,
    paraSpacing,
    listParagraph,
    markerLook,
    firstTextHolder,
    isTextBlock,
    isHidden,
    effectiveOpacity,
    isTransparent,
    firstOpaque,
    imageStop,
    topLevel,
    gradientStops,
    gradientOf,
    svgGradientOf,
    shadowOf,
    dropShadowOf,
    panelPaint,
    geomPaint,
    dashRatio,
    isTurned,
    turnOf,
    recolourOf,
    cropOf,
    wholeImage,
    cellLook,
    actionOf,
    beforeTest,
    themeSeries,
    svgDataUri,
  });
});
