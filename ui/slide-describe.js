/* SlideDescribe: one rendered slide as a flat record of what it shows.
 *
 * The export measures a slide only once it is laid out: `describeSlide`
 * walks the live document and records every element that shows, as what it
 * is (text, list, table, picture, panel, shape, chart, equation), with its
 * box, its look and where it came from. The mapper, the PDF's text layer and
 * the export report read the record as plain data.
 *
 * What says what it is (`data-od-role`) is always described; a heading is a
 * title and a paragraph body text in any deck; a container that says nothing
 * is layout, unless it paints a box of its own or holds one block of inline
 * text. It runs alone in the export's sealed frame too, beside `SlideRead`,
 * so it reaches nothing of the application; the only marks it leaves are the
 * `data-od-export-id` of each element it names.
 */
(function (root, factory) {
  'use strict';
  const SlideDescribe = factory(root);
  if (typeof module === 'object' && module && module.exports) {
    module.exports = SlideDescribe;
  } else {
    root.SlideDescribe = SlideDescribe;
  }
})(typeof window !== 'undefined' ? window : globalThis, function (root) {
  'use strict';

  const R = typeof require === 'function' ? require('./slide-read.js') : root.SlideRead;
  const { SVG_NS, SKIP_TAGS, styleOf, tagOf, collapse, ownText, deepText } = R;

  const ID_ATTR = 'data-od-export-id';
  const INFERRED_ROLE = { H1: 'title', H2: 'title', H3: 'subtitle', P: 'body', LI: 'body', BLOCKQUOTE: 'body', FIGCAPTION: 'caption' };
  const MEDIA = new Set(['IMG', 'VIDEO', 'CANVAS', 'SVG']);
  const UNSUPPORTED = { IFRAME: 'embedded-frame', OBJECT: 'embedded-object', EMBED: 'embedded-object', AUDIO: 'audio' };
  const DRAWINGS = 'line, rect, ellipse, circle, polygon, polyline, path';
  const TEXT_KEYS = ['color', 'fontFamily', 'fontSize', 'fontWeight', 'fontStyle', 'textAlign', 'lineHeight',
    'letterSpacing', 'textTransform', 'textDecorationLine'];
  const RUN_KEYS = new Set(['color', 'fontWeight', 'fontStyle', 'textDecorationLine']);
  const MAX_MS = 3600000;

  const rectOf = (r) => ({ x: r.left, y: r.top, w: r.width, h: r.height });

  // The first family of a font list, its quotes taken off.
  function firstFamily(list) {
    const text = String(list || '');
    let out = '';
    let quote = null;
    for (const c of text) {
      if (quote) {
        if (c === quote) quote = null;
        else out += c;
      } else if (c === '"' || c === "'") quote = c;
      else if (c === ',') break;
      else out += c;
    }
    return out.trim();
  }

  // `known` holds the values the walk has read already.
  function pickStyle(s, opacity, known) {
    if (!s) return { opacity };
    // Written out name by name: one object of one shape, read by name.
    const decoration = s.textDecorationLine;
    return {
      color: s.color || '', fontFamily: firstFamily(s.fontFamily), fontSize: s.fontSize || '', fontWeight: s.fontWeight || '',
      fontStyle: s.fontStyle || '', textAlign: s.textAlign || '', lineHeight: s.lineHeight || '',
      letterSpacing: s.letterSpacing || '', textTransform: s.textTransform || '',
      textDecorationLine: decoration || s.textDecoration || '', writingMode: s.writingMode || '',
      textOrientation: s.textOrientation || '', rotate: (known ? known.rotate : s.rotate) || '',
      fontVariantCaps: s.fontVariantCaps || '', columnCount: s.columnCount || '', columnGap: s.columnGap || '',
      backgroundColor: s.backgroundColor || '', borderColor: s.borderTopColor || '', paddingTop: s.paddingTop || '',
      paddingRight: s.paddingRight || '', paddingBottom: s.paddingBottom || '', paddingLeft: s.paddingLeft || '',
      display: (known ? known.display : s.display) || '', flexDirection: s.flexDirection || '',
      justifyContent: s.justifyContent || '', opacity,
    };
  }

  // ---- the slide's background ------------------------------------------------

  function backgroundOf(fullBleeds, body, rootEl) {
    const bodyStyle = styleOf(body);
    const rootStyle = rootEl ? styleOf(rootEl) : null;
    let background = null;
    for (const { style } of fullBleeds) {
      const flat = R.firstOpaque(style.backgroundColor);
      const stop = R.imageStop(style.backgroundImage);
      if (flat || stop) {
        background = flat || stop;
        break;
      }
    }
    if (background === null) {
      background = (bodyStyle && R.firstOpaque(bodyStyle.backgroundColor)) ||
        (rootStyle && R.firstOpaque(rootStyle.backgroundColor)) ||
        (bodyStyle && R.imageStop(bodyStyle.backgroundImage)) ||
        (rootStyle && R.imageStop(rootStyle.backgroundImage)) || null;
    }
    let gradient;
    for (const { style } of fullBleeds) {
      gradient = R.gradientOf(style.backgroundImage);
      if (gradient) break;
      if (R.firstOpaque(style.backgroundColor) || R.imageStop(style.backgroundImage)) {
        gradient = null;
        break;
      }
      gradient = undefined;
    }
    if (gradient === undefined) {
      gradient = null;
      for (const s of [bodyStyle, rootStyle]) {
        if (!s) continue;
        const g = R.gradientOf(s.backgroundImage);
        if (g) {
          gradient = g;
          break;
        }
        if (R.firstOpaque(s.backgroundColor) || (s.backgroundImage && s.backgroundImage !== 'none')) break;
      }
    }
    return { background, backgroundGradient: gradient };
  }

  // ---- pieces one element draws ------------------------------------------------

  // A range input: the browser paints nothing a style sheet can read, and it
  // went out as a blank box.
  function sliderNodes(el, rect, style, id, ancestors) {
    const min = el.min === '' ? 0 : Number(el.min);
    const max = el.max === '' ? 100 : Number(el.max);
    const value = Number(el.value);
    const at = max > min && Number.isFinite(value) ? Math.min(1, Math.max(0, (value - min) / (max - min))) : 0.5;
    const accent = style && style.accentColor && style.accentColor !== 'auto' ? style.accentColor : 'rgb(0, 117, 255)';
    const knob = Math.min(rect.h, 16);
    const track = Math.max(2, Math.round(knob / 4));
    const start = rect.x + knob / 2;
    const span = Math.max(0, rect.w - knob);
    const middle = rect.y + rect.h / 2;
    const piece = (suffix, r, paint) => ({
      id: id + suffix, tag: 'input', role: 'panel', rect: r, style: { opacity: 1 }, ancestors,
      paint: Object.assign({ stroke: null, edges: null, shadow: null }, paint),
    });
    const out = [piece('-track', { x: start, y: middle - track / 2, w: span, h: track }, { fill: 'rgb(206, 206, 206)', radius: track / 2 })];
    if (at > 0) out.push(piece('-fill', { x: start, y: middle - track / 2, w: span * at, h: track }, { fill: accent, radius: track / 2 }));
    out.push(piece('-knob', { x: start + span * at - knob / 2, y: middle - knob / 2, w: knob, h: knob },
      { fill: 'rgb(255, 255, 255)', radius: knob / 2, stroke: { color: 'rgb(170, 170, 170)', width: 1 } }));
    return out;
  }

  // A legend's key drawn by the element's ::before.
  function swatchOf(el, rect) {
    const s = styleOf(el, '::before');
    if (!s || !s.content || s.content === 'none' || s.content === 'normal' || s.display === 'none') return null;
    if (R.isTransparent(s.backgroundColor)) return null;
    const w = parseFloat(s.width);
    const h = parseFloat(s.height);
    if (!(w > 0 && h > 0) || !(w < rect.w + 1) || !(h <= rect.h + 1)) return null;
    const margin = parseFloat(s.marginRight);
    const gap = margin > 0 || margin < 0 ? margin : 4;
    return {
      rect: { x: rect.x - w - gap, y: rect.y + (rect.h - h) / 2, w, h },
      paint: { fill: s.backgroundColor, radius: parseFloat(s.borderTopLeftRadius) || 0, stroke: null, edges: null, shadow: null },
    };
  }

  // ---- one content node's own fields -----------------------------------------

  function bulletsOf(node, el) {
    const items = [];
    const looks = [];
    for (const li of el.children) {
      if (tagOf(li) !== 'LI') continue;
      const text = deepText(li);
      if (text === '') continue;
      items.push(text);
      looks.push(R.markerLook(li));
    }
    node.items = items;
    if (looks.some((l) => l)) node.itemLooks = looks;
  }

  function tableOf(node, el) {
    node.rows = [];
    node.cells = [];
    let columns = 0;
    const trs = Array.from(el.querySelectorAll('tr'));
    for (const tr of trs) {
      const cells = Array.from(tr.children);
      node.rows.push(cells.map(deepText));
      node.cells.push(cells.map(R.cellLook));
      const span = cells.reduce((sum, c) => sum + Math.max(1, parseInt(c.getAttribute('colspan'), 10) || 1), 0);
      columns = Math.max(columns, span);
    }
    if (columns < 2) return;
    for (const tr of trs) {
      const cells = Array.from(tr.children);
      if (cells.length !== columns || cells.some((c) => (parseInt(c.getAttribute('colspan'), 10) || 1) > 1)) continue;
      const widths = cells.map((c) => c.getBoundingClientRect().width);
      if (widths.every((w) => w > 0)) node.colWidths = widths;
      return;
    }
  }

  // What the slide shows of an SVG shape's paint: the painted element's
  // computed value, which a theme token (fill="var(--od-accent)") or a style
  // rule decides over what the shape was drawn with; the attributes only
  // where no style can be read.
  function shownPaint(name, svg, drawing, computed) {
    if (computed !== undefined && computed !== null && computed !== '') return computed;
    if (drawing && drawing.hasAttribute(name)) return drawing.getAttribute(name);
    return svg.hasAttribute(name) ? svg.getAttribute(name) : '';
  }

  function shapeOf(node, el, style) {
    node.shape = el.getAttribute('data-od-shape');
    if (el.namespaceURI === SVG_NS && tagOf(el) === 'SVG') {
      let drawing = null;
      for (const d of el.querySelectorAll(DRAWINGS)) {
        if (!d.closest('defs, marker')) {
          drawing = d;
          break;
        }
      }
      const s = (drawing && styleOf(drawing)) || style;
      const isLine = drawing && tagOf(drawing) === 'LINE';
      node.style.fill = isLine ? 'none' : shownPaint('fill', el, drawing, s ? s.fill : '');
      node.style.stroke = shownPaint('stroke', el, drawing, s ? s.stroke : '');
      const width = parseFloat(shownPaint('stroke-width', el, drawing, s ? s.strokeWidth : ''));
      // A stroke of no width is not drawn.
      if (!(width > 0)) node.style.stroke = 'none';
      const box = el.viewBox && el.viewBox.baseVal;
      const nonScaling = (drawing && drawing.getAttribute('vector-effect') === 'non-scaling-stroke') ||
        (s && s.vectorEffect === 'non-scaling-stroke');
      const stretch = !nonScaling && box && box.width > 0 ? node.rect.w / box.width : 1;
      if (width * stretch > 0) node.style.strokeWidth = width * stretch;
      const dash = R.dashRatio(shownPaint('stroke-dasharray', el, drawing, s ? s.strokeDasharray : ''), width);
      if (dash) node.style.dash = dash;
      if (isLine) {
        const n = (a) => parseFloat(drawing.getAttribute(a));
        if (n('x1') > n('x2')) node.flipH = true;
        if (n('y1') > n('y2')) node.flipV = true;
        const r = drawing.getBoundingClientRect();
        if (r.width > 0 || r.height > 0) node.rect = rectOf(r);
        if (el.hasAttribute('data-od-head')) node.head = el.getAttribute('data-od-head');
        if (el.hasAttribute('data-od-tail')) node.tail = el.getAttribute('data-od-tail');
      }
      return;
    }
    const bg = style ? style.backgroundColor : '';
    node.style.fill = R.isTransparent(bg) ? 'none' : bg;
    const top = style ? parseFloat(style.borderTopWidth) : 0;
    node.style.stroke = top > 0 && style.borderTopStyle !== 'none' ? style.borderTopColor : 'none';
    if (top > 0) node.style.strokeWidth = top;
    if (style && (style.borderTopStyle === 'dashed' || style.borderTopStyle === 'dotted')) node.style.borderStyle = style.borderTopStyle;
  }

  function parsed(text) {
    if (typeof text !== 'string') return undefined;
    try {
      return JSON.parse(text);
    } catch (_) {
      return undefined;
    }
  }

  function chartOf(node, el) {
    if (!el.hasAttribute('data-od-chart')) return;
    const binding = parsed(el.getAttribute('data-od-chart'));
    let chart = binding !== null && typeof binding === 'object' && !Array.isArray(binding) ? binding : null;
    let series = null;
    try {
      const drawn = el.__odChartSeries;
      if (Array.isArray(drawn)) series = JSON.parse(JSON.stringify(drawn));
    } catch (_) {
      series = null;
    }
    if (!series) {
      const kept = parsed(el.getAttribute('data-od-chart-series'));
      if (Array.isArray(kept)) series = kept;
    }
    if (series && series.length) {
      chart = chart || {};
      chart.series = series;
    }
    if (chart) chart.themeColors = R.themeSeries(el);
    node.chart = chart;
  }

  function pictureOf(node, el) {
    const img = Array.from(el.children).find((k) => tagOf(k) === 'IMG');
    if (!img) return false;
    const whole = R.wholeImage(el);
    if (!whole) {
      node.unreadPicture = true;
      return true;
    }
    node.src = whole.getAttribute('src');
    const crop = R.cropOf(whole);
    if (crop) node.crop = crop;
    const recolour = R.recolourOf(el.getAttribute('data-od-recolour'));
    if (recolour) {
      const fade = el.style.opacity === '' ? 1 : Number(el.style.opacity);
      if (Number.isFinite(fade) && fade >= 0 && fade < 1) recolour.alpha = fade;
      node.recolour = recolour;
    }
    return true;
  }

  function contentFields(node, el, ctx) {
    const tag = tagOf(el);
    const role = node.role;
    if (role === 'bullets' || tag === 'UL' || tag === 'OL') {
      if (!role) node.role = 'bullets';
      bulletsOf(node, el);
    } else if (role === 'table' || tag === 'TABLE') {
      if (!role) node.role = 'table';
      tableOf(node, el);
    } else if (role === 'shape') {
      shapeOf(node, el, ctx.style);
    } else if (ctx.media) {
      if (!role) node.role = 'image';
      let src = el.getAttribute('src');
      if (src === null && tag === 'SVG') src = R.svgDataUri(el, node.rect);
      node.src = src;
    } else if (role === 'image' && pictureOf(node, el)) {
      // the picture box's own image, with its crop and recolouring
    } else if (role === 'model') {
      node.role = 'image';
      const still = el.querySelector('img[data-od-model-capture]');
      node.src = still ? still.getAttribute('src') : null;
    } else if (role === 'chart') {
      chartOf(node, el);
    } else if (role === 'equation') {
      const tex = el.getAttribute('data-od-tex');
      node.text = (tex !== null ? tex : deepText(el)).trim();
      node.degraded = node.degraded ? node.degraded + ' equation-source' : 'equation-source';
    } else {
      node.role = role || ctx.inferred || null;
      node.text = R.linedText(el);
      const runs = R.textRuns(el);
      if (runs) node.runs = runs;
      const holder = R.firstTextHolder(el);
      if (holder && holder !== el) {
        const held = styleOf(holder);
        for (const k of TEXT_KEYS) {
          if (runs && RUN_KEYS.has(k)) continue;
          if (k === 'fontFamily') node.style[k] = firstFamily(held ? held.fontFamily : '');
          else if (k === 'textDecorationLine') node.style[k] = held ? held.textDecorationLine || held.textDecoration || '' : '';
          else node.style[k] = held ? held[k] || '' : '';
        }
      }
    }
  }

  // ---- passes after the walk ---------------------------------------------------

  function msOf(value) {
    const m = /^(\d+(?:\.\d+)?|\.\d+)(ms|s)$/i.exec(String(value).trim());
    if (!m) return null;
    const ms = Number(m[1]) * (m[2].toLowerCase() === 's' ? 1000 : 1);
    return Math.min(MAX_MS, Math.max(0, Math.round(ms)));
  }

  // Times from the element's own style attribute: the settle step has
  // flattened every running animation.
  function effectOf(el) {
    const name = el.getAttribute('data-od-anim');
    if (!/^[a-z][a-z-]{0,40}$/.test(name || '')) return null;
    const times = { 'animation-delay': undefined, 'animation-duration': undefined };
    for (const decl of String(el.getAttribute('style') || '').split(';')) {
      const colon = decl.indexOf(':');
      if (colon < 0) continue;
      const prop = decl.slice(0, colon).trim().toLowerCase();
      if (prop in times && times[prop] === undefined) times[prop] = msOf(decl.slice(colon + 1));
    }
    const t = (k) => (times[k] === undefined ? null : times[k]);
    return { name, delayMs: t('animation-delay'), durMs: t('animation-duration') };
  }

  function attachInherited(doc, nodes, owners) {
    const occurrence = new Map();
    const counts = new Map();
    for (const el of doc.querySelectorAll('[data-pptx]')) {
      const id = el.getAttribute('data-pptx');
      const n = counts.get(id) || 0;
      counts.set(id, n + 1);
      occurrence.set(el, id + '#' + n);
    }
    nodes.forEach((node, k) => {
      const el = owners[k];
      const origin = el.closest('[data-pptx]');
      if (origin) {
        node.pptx = occurrence.get(origin);
        if (origin.hasAttribute('data-pptx-group')) node.pptxGroup = origin.getAttribute('data-pptx-group');
      }
      const grouped = el.closest('[data-od-group]');
      if (grouped) node.odGroup = grouped.getAttribute('data-od-group');
      const animated = el.closest('[data-od-anim]');
      if (animated) {
        const anim = effectOf(animated);
        if (anim) node.odAnim = anim;
      }
    });
  }

  // ---- the walk ----------------------------------------------------------------

  function describeSlide(doc, options) {
    return R.withStyles(() => describeWith(doc, options));
  }

  function describeWith(doc, options) {
    const body = doc && doc.body;
    if (!body) return { viewport: { w: 0, h: 0 }, background: null, backgroundGradient: null, nodes: [], unsupported: [] };
    const win = doc.defaultView || {};
    const opts = options || {};
    const vw = opts.width > 0 ? opts.width : (win.innerWidth > 0 ? win.innerWidth : body.clientWidth);
    const vh = opts.height > 0 ? opts.height : (win.innerHeight > 0 ? win.innerHeight : body.clientHeight);
    const nodes = [];
    const owners = [];
    const unsupported = [];
    const fullBleeds = [];
    const taken = new Set(Array.from(doc.querySelectorAll('[' + ID_ATTR + ']'), (e) => e.getAttribute(ID_ATTR)));
    const keepsDate = !!doc.querySelector('script[data-od-generated="fields"]');
    const mayDrawBefore = R.beforeTest(doc);
    let counter = 0;

    const idOf = (el) => {
      let id = el.getAttribute(ID_ATTR);
      if (id !== null) return id;
      do {
        counter += 1;
        id = 'e' + counter;
      } while (taken.has(id));
      taken.add(id);
      el.setAttribute(ID_ATTR, id);
      return id;
    };
    const add = (node, el) => {
      nodes.push(node);
      owners.push(el);
    };

    // Depth-first in document order, without recursion: a slide may nest
    // deeper than a call stack.
    const rootStyle = doc.documentElement ? styleOf(doc.documentElement) : null;
    const rootOpacity = rootStyle ? parseFloat(rootStyle.opacity) : NaN;
    const stack = [{
      el: body, hidden: false, turned: false, inSvg: false, inEquation: false,
      opacity: Number.isFinite(rootOpacity) ? rootOpacity : 1, ancestors: [],
    }];
    while (stack.length) {
      const at = stack.pop();
      const el = at.el;
      const tag = tagOf(el);
      const style = styleOf(el);
      // What every element is asked, read once.
      const known = style ? {
        display: style.display, visibility: style.visibility, opacity: style.opacity, rotate: style.rotate, transform: style.transform,
      } : null;
      const ownOpacity = known ? parseFloat(known.opacity) : NaN;
      const opacity = Math.round(at.opacity * (Number.isFinite(ownOpacity) ? ownOpacity : 1) * 1000) / 1000;
      const below = el !== body;
      let hidden = at.hidden;
      let rect = null;

      if (tag === 'IMG' && el.getAttribute('src') && (!el.complete || el.naturalWidth === 0)) {
        rect = rectOf(el.getBoundingClientRect());
        unsupported.push({ tag: 'img', reason: 'image-not-loaded', rect });
      }
      const equation = at.inEquation || el.hasAttribute('data-od-omml');
      const skipped = SKIP_TAGS.has(tag) || el.hasAttribute('data-od-model-capture') || el.hasAttribute('data-od-geom') ||
        (at.inSvg && !el.hasAttribute('data-od-role')) || equation;
      if (!hidden && !SKIP_TAGS.has(tag) && known && R.isHidden(el, known)) hidden = true;
      const turned = !!known && below && R.isTurned(known);

      if (!skipped && !hidden) {
        rect = rect || rectOf(el.getBoundingClientRect());
        const role = el.getAttribute('data-od-role');
        const hasOwnText = ownText(el) !== '';
        const leaf = el.firstElementChild === null;
        const media = MEDIA.has(tag);
        const inferred = INFERRED_ROLE[tag] || null;
        const hasText = hasOwnText || ((inferred || (!role && !media && !leaf)) && deepText(el) !== '');
        const textBlock = !role && !media && !leaf && !inferred && hasText && R.isTextBlock(el);
        const fullBleed = below && rect.w >= 0.98 * vw && rect.h >= 0.98 * vh;
        if (fullBleed) fullBleeds.push({ el, style });
        if (UNSUPPORTED[tag] && rect.w > 0 && rect.h > 0) unsupported.push({ tag: tag.toLowerCase(), reason: UNSUPPORTED[tag], rect });
        const range = tag === 'INPUT' && String(el.type).toLowerCase() === 'range';
        const paintable = !media && !fullBleed && !range;
        const action = R.actionOf(el);
        const withAction = (node) => {
          if (action) Object.assign(node, action);
          return node;
        };
        if (below && range && rect.w > 0 && rect.h > 0) {
          for (const piece of sliderNodes(el, rect, style, idOf(el), at.ancestors)) add(piece, el);
        }
        const outline = Array.from(el.children).find((k) => k.hasAttribute('data-od-geom')) || null;
        const paint = below && paintable ? (outline ? R.geomPaint(outline, el) : R.panelPaint(el, style)) : null;
        if (below) {
          const swatch = mayDrawBefore(el) ? swatchOf(el, rect) : null;
          if (swatch) {
            add({ id: idOf(el) + '-before', tag: 'before', role: 'panel', rect: swatch.rect, style: { opacity }, ancestors: at.ancestors, paint: swatch.paint }, el);
          }
        }
        const cssShape = role === 'shape' && el.namespaceURI !== SVG_NS;
        if (paint) {
          const panel = withAction({
            id: idOf(el), tag: tag.toLowerCase(), role: 'panel', rect, style: pickStyle(style, opacity, known),
            ancestors: at.ancestors, paint, shape: cssShape || outline ? el.getAttribute('data-od-shape') : null,
          });
          if (outline) {
            panel.outline = true;
            const path = outline.querySelector('path');
            const vb = String(outline.getAttribute('viewBox') || '').trim().split(/[\s,]+/).map(Number);
            if (el.getAttribute('data-od-shape') === 'custom' && path && vb.length === 4 && vb.every(Number.isFinite) && vb[2] > 0 && vb[3] > 0) {
              panel.path = { d: path.getAttribute('d') || '', x: vb[0], y: vb[1], w: vb[2], h: vb[3] };
            }
          }
          const flip = el.getAttribute('data-od-flip') || '';
          if (flip.indexOf('h') >= 0) panel.flipH = true;
          if (flip.indexOf('v') >= 0) panel.flipV = true;
          if (turned) {
            const turn = R.turnOf(el, known, rect);
            if (turn) panel.turn = turn;
          }
          add(panel, el);
        }
        let content = false;
        if (below && !(cssShape && paint) && (role || media || (leaf && hasOwnText) || (inferred && hasText) || textBlock)) {
          const node = withAction({
            id: idOf(el), tag: tag.toLowerCase(), role: role || null, rect, style: pickStyle(style, opacity, known), ancestors: at.ancestors,
          });
          const field = el.getAttribute('data-od-field');
          if (field === 'slide-number') node.field = 'slide-number';
          else if (field === 'date') node.field = keepsDate ? 'date-today' : 'date';
          const fit = /^(\d{1,6}) (\d{1,6})$/.exec(el.getAttribute('data-od-fit') || '');
          if (fit) node.fit = { scale: Number(fit[1]), less: Number(fit[2]) };
          if (at.turned) node.degraded = 'rotation-lost';
          else if (turned) {
            const turn = R.turnOf(el, known, rect);
            if (turn) node.turn = turn;
            else node.degraded = 'rotation-lost';
          }
          contentFields(node, el, { style, media, inferred });
          add(node, el);
          content = true;
        }
        if (below && !content && hasOwnText) {
          const id = idOf(el);
          const carried = pickStyle(style, opacity, known);
          let k = 0;
          for (const n of el.childNodes) {
            if (n.nodeType !== 3 || n.data.trim() === '') continue;
            const words = doc.createRange();
            words.selectNodeContents(n);
            const r = words.getBoundingClientRect();
            if (!(r.width > 0 && r.height > 0)) continue;
            let next = n.nextSibling;
            while (next && next.nodeType !== 1) next = next.nextSibling;
            k += 1;
            add({
              id: id + '-t' + k, tag: 'text', role: null, rect: rectOf(r),
              style: Object.assign({}, carried, { textAlign: next ? 'right' : 'left' }),
              ancestors: [id].concat(at.ancestors), text: collapse(n.data).trim(),
            }, el);
          }
        }
      }

      const ownId = below ? el.getAttribute(ID_ATTR) : null;
      const childState = {
        hidden,
        turned: at.turned || turned,
        inSvg: at.inSvg || tag === 'SVG',
        inEquation: equation,
        opacity,
        ancestors: ownId !== null ? [ownId].concat(at.ancestors) : at.ancestors,
      };
      for (let c = el.lastElementChild; c; c = c.previousElementSibling) stack.push(Object.assign({ el: c }, childState));
    }

    attachInherited(doc, nodes, owners);
    const paintOf = backgroundOf(fullBleeds, body, doc.documentElement);
    return {
      viewport: { w: vw, h: vh },
      background: paintOf.background,
      backgroundGradient: paintOf.backgroundGradient,
      nodes,
      unsupported,
    };
  }

  return Object.freeze({
    describeSlide,
    dashRatio: R.dashRatio,
    recolourOf: R.recolourOf,
    cropOf: R.cropOf,
    gradientOf: R.gradientOf,
  });
});
