/* SlideScan: what a rendered slide says that the PowerPoint writer drops.
 *
 * The describe step reads a handful of computed properties of each element
 * and the writer writes them; a slide says far more, and everything not
 * written is a silent difference between the slide and the file. The scan
 * reads the live, settled slide inside its render frame (computed styles,
 * so a style sheet counts as much as an inline declaration) and counts,
 * per kind, what it knows is not written; whatever it does not recognise
 * still makes a line. The build adds the slides' scans into one total and
 * the report reads one line per kind, never one per element.
 */
(function (root, factory) {
  'use strict';
  const SlideScan = factory(root);
  if (typeof module === 'object' && module && module.exports) {
    module.exports = SlideScan;
  } else if (!Object.prototype.hasOwnProperty.call(root, 'SlideScan')) {
    root.SlideScan = SlideScan;
  }
})(typeof window !== 'undefined' ? window : globalThis, function (root) {
  'use strict';

  const freezeAll = (list) => Object.freeze(list.map((x) => Object.freeze(x)));
  const set = (words) => Object.freeze(new Set(words.trim().split(/\s+/)));

  const ANIM_WRITTEN = set(`fade-in rise sink fly-in-left fly-in-right fly-in-up fly-in-down zoom-in grow-turn
    wipe-in-up wipe-in-down wipe-in-left wipe-in-right split-in-h split-in-v swivel bounce-in stretch`);
  const ANIM_AS_FADE = set('grow-turn swivel bounce-in');
  const FORM_TAGS = set('input button select textarea');
  const HANDLER = /^on(click|dblclick|mouse|key|touch|pointer|change|input)/i;

  const px = (v) => {
    const n = parseFloat(v);
    return Number.isFinite(n) ? n : 0;
  };
  const isSet = (v) => typeof v === 'string' && v !== '' && v !== 'none';

  function gradientReader() {
    for (const name of ['SlideRead', 'SlideDescribe']) {
      const m = root[name];
      if (m && typeof m.gradientOf === 'function') return m.gradientOf;
    }
    return () => null;
  }

  function sideStyles(s) {
    return [s.borderTopStyle, s.borderRightStyle, s.borderBottomStyle, s.borderLeftStyle];
  }

  // A recoloured whole picture's filter is its recolouring, which is written.
  function recolouredPicture(el) {
    const recolour = el.getAttribute('data-od-recolour');
    if (!recolour || recolour.trim() === '') return false;
    return Array.from(el.children).filter((c) => String(c.localName).toLowerCase() === 'img').length === 1;
  }

  // More than one shadow: a comma outside every colour's brackets. The
  // engines write the colour first ("rgb(…) 0px 0px 1px 0px, rgb(…) …"), so
  // a bracket is not what comes before the comma.
  function layered(shadows) {
    let depth = 0;
    for (const c of shadows) {
      if (c === '(') depth += 1;
      else if (c === ')') depth = Math.max(0, depth - 1);
      else if (c === ',' && depth === 0) return true;
    }
    return false;
  }

  function matrixHit(transform) {
    if (typeof transform !== 'string' || transform === 'none' || transform === '') return false;
    if (transform.startsWith('matrix3d(')) return true;
    const m = /^matrix\(([^)]*)\)/.exec(transform);
    if (!m) return false;
    const [a, b, c, d] = m[1].split(',').map((v) => Number(v));
    if (![a, b, c, d].every(Number.isFinite)) return false;
    return Math.abs(Math.hypot(a, b) - 1) > 0.001 || Math.abs(Math.hypot(c, d) - 1) > 0.001 ||
      Math.abs(a * c + b * d) > 0.001;
  }

  function fittedPicture(el, s) {
    if (String(el.localName).toLowerCase() !== 'img' || !s.objectFit || s.objectFit === 'fill') return false;
    const nw = el.naturalWidth;
    const nh = el.naturalHeight;
    const bw = el.clientWidth;
    const bh = el.clientHeight;
    if (!(nw > 0 && nh > 0 && bw > 0 && bh > 0)) return true;
    const natural = nw / nh;
    return Math.abs(natural - bw / bh) > 0.03 * natural;
  }

  function writtenEntrance(el) {
    const value = el.getAttribute('data-od-anim');
    if (value === null) return null;
    const A = root.Animations;
    const name = A && typeof A.resolve === 'function' ? A.resolve(value) : value;
    return typeof name === 'string' && ANIM_WRITTEN.has(name) ? name : null;
  }

  const tagIs = (el, ...names) => names.includes(String(el.localName).toLowerCase());

  // What is recognised and not written, in the order the report tells it.
  const CSS_ROWS = freezeAll([
    { id: 'word-spacing', fate: 'lost', noun: 'word spacing', test: (el, s, t) => t && px(s.wordSpacing) !== 0 },
    { id: 'text-shadow', fate: 'lost', noun: 'text shadows', test: (el, s, t) => t && isSet(s.textShadow) },
    { id: 'text-indent', fate: 'lost', noun: 'first-line indents', test: (el, s, t) => t && px(s.textIndent) !== 0 },
    { id: 'text-stroke', fate: 'lost', noun: 'text outlines', test: (el, s, t) => t && px(s.webkitTextStrokeWidth) !== 0 },
    {
      id: 'font-variant', fate: 'lost', noun: 'font variants other than small capitals',
      test: (el, s, t) => t && !!s.fontVariantCaps && s.fontVariantCaps !== 'normal' && s.fontVariantCaps !== 'small-caps',
    },
    {
      id: 'vertical-text', fate: 'lost', noun: 'vertical text',
      test: (el, s, t) => t && !!s.writingMode && s.writingMode !== 'horizontal-tb',
    },
    {
      id: 'columns', fate: 'lost', noun: 'text columns set by width',
      test: (el, s, t) => t && s.columnCount === 'auto' && !!s.columnWidth && s.columnWidth !== 'auto',
    },
    {
      id: 'box-gradient', fate: 'lost', noun: 'picture backgrounds, layered and repeating gradients on boxes',
      test: (el, s) => !tagIs(el, 'body') && typeof s.backgroundImage === 'string' &&
        (s.backgroundImage.includes('gradient(') || s.backgroundImage.includes('url(')) &&
        !gradientReader()(s.backgroundImage),
    },
    {
      id: 'border-style', fate: 'lost', noun: 'double borders, and dashes on some sides of a box only',
      test: (el, s) => {
        const sides = sideStyles(s);
        if (sides.some((v) => v === 'double' || v === 'groove' || v === 'ridge')) return true;
        return sides.some((v) => v === 'dashed' || v === 'dotted') && !sides.every((v) => v === sides[0]);
      },
    },
    { id: 'outline', fate: 'lost', noun: 'outlines', test: (el, s) => isSet(s.outlineStyle) && px(s.outlineWidth) !== 0 },
    {
      id: 'filter', fate: 'lost', noun: 'filters and blur',
      test: (el, s) => (isSet(s.filter) && !recolouredPicture(el)) || isSet(s.backdropFilter) ||
        isSet(s.webkitBackdropFilter),
    },
    { id: 'blend', fate: 'lost', noun: 'blend modes', test: (el, s) => !!s.mixBlendMode && s.mixBlendMode !== 'normal' },
    {
      id: 'clip', fate: 'lost', noun: 'clipping and masks',
      test: (el, s) => isSet(s.clipPath) || isSet(s.maskImage) || isSet(s.webkitMaskImage),
    },
    {
      id: 'shadow-complex', fate: 'lost', noun: 'inset and layered shadows',
      test: (el, s) => isSet(s.boxShadow) && (s.boxShadow.includes('inset') || layered(s.boxShadow)),
    },
    { id: 'transform-other', fate: 'lost', noun: 'scaling and skewing', test: (el, s) => matrixHit(s.transform) },
    { id: 'object-fit', fate: 'lost', noun: 'cropped and fitted pictures', test: (el, s) => fittedPicture(el, s) },
    {
      id: 'embedded-frame', fate: 'lost', noun: 'embedded frames (nothing inside them is written)',
      test: (el) => tagIs(el, 'iframe'),
    },
    { id: 'embedded-object', fate: 'lost', noun: 'embedded objects', test: (el) => tagIs(el, 'object', 'embed') },
    { id: 'audio', fate: 'lost', noun: 'audio', test: (el) => tagIs(el, 'audio') },
    {
      id: 'canvas', fate: 'degraded', noun: 'canvases drawn by a script (written as a picture of what they show, not editable)',
      test: (el) => tagIs(el, 'canvas'),
    },
    {
      id: 'form-control', fate: 'lost',
      noun: 'form controls and buttons (drawn as static shapes or text; they do nothing in the file)',
      test: (el) => FORM_TAGS.has(String(el.localName).toLowerCase()),
    },
    {
      id: 'inline-handler', fate: 'lost', noun: 'elements that react to a click or a key (the reaction is not kept)',
      test: (el) => Array.from(el.attributes).some((a) => HANDLER.test(a.name)),
    },
    {
      id: 'script', fate: 'degraded',
      noun: 'scripts on the slide (what they leave is written, what they do afterwards is not)', test: () => false,
    },
    {
      id: 'animation', fate: 'lost', noun: 'animations',
      test: (el, s) => isSet(s.animationName) && writtenEntrance(el) === null,
    },
    {
      id: 'animation-fade', fate: 'degraded',
      noun: 'entrance effects PowerPoint has no match for (grow and turn, swivel, bounce: written as a fade)',
      test: (el) => ANIM_AS_FADE.has(writtenEntrance(el)),
    },
    {
      id: 'numbered-list', fate: 'degraded', noun: 'numbered lists (written as bullets)',
      test: (el) => tagIs(el, 'ol') && el.getAttribute('data-od-role') === 'bullets',
    },
    {
      id: 'loose-list', fate: 'degraded',
      noun: 'lists written as plain HTML (each item is its own text box, with no bullet mark)',
      test: (el) => tagIs(el, 'ol', 'ul') && !el.closest('[data-od-role="bullets"]'),
    },
    {
      id: 'loose-table', fate: 'degraded', noun: 'tables written as plain HTML (each cell is its own text box, not a table)',
      test: (el) => tagIs(el, 'table') && !el.closest('[data-od-role="table"]'),
    },
  ]);

  const CARRIED_PROPS = set(`color font-family font-size font-weight font-style text-align text-transform
    text-decoration text-decoration-line opacity background-color background border border-color border-width
    border-radius box-shadow transform border-top border-right border-bottom border-left border-top-color
    border-right-color border-bottom-color border-left-color border-top-width border-right-width
    border-bottom-width border-left-width border-top-left-radius border-top-right-radius
    border-bottom-left-radius border-bottom-right-radius fill stroke stroke-width line-height letter-spacing`);

  const ROUTINE_PROPS = Object.freeze({
    'layout: measured from the rendered slide, carried by the object\'s place and size': set(`position top left right
      bottom inset width height min-width min-height max-width max-height margin margin-top margin-right
      margin-bottom margin-left padding padding-top padding-right padding-bottom padding-left display flex
      flex-direction flex-wrap flex-grow flex-shrink flex-basis gap row-gap column-gap align-items align-content
      align-self justify-content justify-items justify-self place-items grid grid-template-columns
      grid-template-rows grid-column grid-row grid-area grid-gap order float clear box-sizing z-index overflow
      overflow-x overflow-y aspect-ratio vertical-align white-space text-wrap word-break overflow-wrap list-style
      list-style-type list-style-position border-collapse border-spacing table-layout line-clamp
      -webkit-line-clamp -webkit-box-orient`),
    'interaction, rendering hint or motion with no content by itself': set(`cursor pointer-events user-select
      -webkit-user-select will-change transition transition-property transition-duration transition-delay
      transition-timing-function animation animation-name animation-duration animation-delay animation-fill-mode
      animation-timing-function animation-iteration-count visibility content contain isolation touch-action
      scroll-behavior caret-color accent-color appearance -webkit-appearance resize outline-offset tab-size
      text-rendering -webkit-font-smoothing -moz-osx-font-smoothing font-smooth image-rendering
      print-color-adjust -webkit-print-color-adjust forced-color-adjust`),
  });

  const ROW_PROPS = set(`word-spacing text-shadow text-indent -webkit-text-stroke -webkit-text-stroke-width
    -webkit-text-stroke-color font-variant font-variant-caps font-variant-numeric writing-mode columns column-count
    background-image background-size background-position background-repeat border-style border-top-style
    border-right-style border-bottom-style border-left-style outline outline-style outline-width outline-color
    filter backdrop-filter -webkit-backdrop-filter mix-blend-mode clip-path mask -webkit-mask -webkit-mask-image
    mask-image object-fit object-position text-decoration-style text-decoration-color text-decoration-thickness
    text-underline-offset font-stretch text-overflow hyphens perspective transform-origin transform-style
    backface-visibility`);

  const KNOWN_TAGS = set(`html head body div span p h1 h2 h3 h4 h5 h6 ul ol li a b i em strong u s small sub sup br
    hr blockquote figure figcaption img svg canvas table thead tbody tfoot tr td th caption colgroup col section
    article header footer nav aside main mark code pre kbd cite q abbr time label button input style script meta
    link title noscript video audio source track iframe object embed
    math mi mo mn mrow msub msup msubsup mfrac msqrt mroot munder mover munderover mtext mspace mfenced mtable mtr
    mtd semantics annotation
    g path rect circle ellipse line polyline polygon text tspan defs use symbol lineargradient radialgradient stop
    clippath mask pattern filter image marker desc foreignobject animate animatetransform fegaussianblur feoffset
    feblend fecolormatrix femerge femergenode feflood fecomposite fedropshadow fecomponenttransfer fefuncr fefuncg
    fefuncb fefunca`);

  // The program's own slide vocabulary is known: what it writes into slides
  // (groups, click actions, imported flips, recolouring, lists and fits,
  // model settings, layouts, diagrams) is never "not recognised".
  const KNOWN_ATTRS = set(`data-od-role data-od-anim data-od-shape data-od-chart data-od-chart-series data-od-tex
    data-od-model data-od-model-capture data-od-generated data-od-field data-od-export-id data-od-delay
    data-od-duration data-od-omml
    data-od-group data-od-action data-od-action-tip data-od-flip data-od-recolour data-od-geom data-od-head
    data-od-tail data-od-fit data-od-level data-od-num data-od-bullet data-od-icon data-od-layout data-od-diagram
    data-od-model-autorotate data-od-model-note data-od-model-error data-od-model-mounted data-od-model-yaw
    data-od-model-pitch data-od-model-zoom`);

  const KNOWN_ROLES = set(`title subtitle caption eyebrow body bullets quote attribution metric label button image
    shape panel video chart table equation model icon diagram`);

  const SKIP = set('script style meta link title head br hr noscript');
  const KINDS = Object.freeze(['tags', 'attrs', 'roles', 'inline']);

  function withoutComments(text) {
    const T = root.DeckTextScan;
    if (T && typeof T.withoutComments === 'function') return T.withoutComments(text);
    return String(text).replace(/\/\*[\s\S]*?\*\//g, '');
  }

  function emptyParens(text) {
    const T = root.DeckTextScan;
    if (T && typeof T.emptyParens === 'function') return T.emptyParens(text);
    return String(text).replace(/\([^)]*\)/g, '()');
  }

  /** The names of the properties an inline style declares, lower-cased. */
  function inlineProps(style) {
    const out = [];
    for (const part of emptyParens(withoutComments(String(style || ''))).split(';')) {
      const colon = part.indexOf(':');
      if (colon < 1) continue;
      const name = part.slice(0, colon).trim().toLowerCase();
      if (name !== '') out.push(name);
    }
    return out;
  }

  function accounted(name) {
    if (name.startsWith('--') || CARRIED_PROPS.has(name) || ROW_PROPS.has(name)) return true;
    return Object.values(ROUTINE_PROPS).some((names) => names.has(name));
  }

  function ownText(el) {
    for (const node of el.childNodes) if (node.nodeType === 3 && node.nodeValue.trim() !== '') return true;
    return false;
  }

  function insideSvg(el) {
    for (let p = el.parentElement; p; p = p.parentElement) if (String(p.localName).toLowerCase() === 'svg') return true;
    return false;
  }

  function hiddenStyle(s) {
    return !s || s.display === 'none' || s.visibility === 'hidden' || s.opacity === '0';
  }

  function emptyScan() {
    return { rows: {}, other: { tags: {}, attrs: {}, roles: {}, inline: {} } };
  }

  function bump(map, key) {
    map[key] = (Object.prototype.hasOwnProperty.call(map, key) ? map[key] : 0) + 1;
  }

  function slideScripts(doc) {
    for (const script of doc.querySelectorAll('script')) {
      if (script.hasAttribute('data-od-generated')) continue;
      if (script.hasAttribute('src') || script.textContent.trim() !== '') return true;
    }
    return false;
  }

  /** The scan of one rendered slide: {rows, other {tags, attrs, roles, inline}}. */
  function scanDocument(doc) {
    const scan = emptyScan();
    const view = doc && doc.defaultView;
    if (!doc || !doc.body || !view) return scan;
    const elements = [doc.documentElement, ...doc.body.querySelectorAll('*')];
    for (const el of elements) {
      const tag = String(el.localName).toLowerCase();
      if (SKIP.has(tag) || insideSvg(el)) continue;
      let s;
      try {
        s = view.getComputedStyle(el);
      } catch (_) {
        s = null;
      }
      if (el !== doc.documentElement && hiddenStyle(s)) continue;
      if (!KNOWN_TAGS.has(tag)) bump(scan.other.tags, tag);
      const role = el.getAttribute('data-od-role');
      if (role !== null && !KNOWN_ROLES.has(role)) bump(scan.other.roles, role);
      for (const attr of Array.from(el.attributes)) {
        const name = attr.name.toLowerCase();
        if (name.startsWith('data-od-') && !KNOWN_ATTRS.has(name)) bump(scan.other.attrs, name);
      }
      const inline = el.getAttribute('style');
      if (inline) for (const name of inlineProps(inline)) if (!accounted(name)) bump(scan.other.inline, name);
      if (!s) continue;
      const text = ownText(el);
      for (const row of CSS_ROWS) {
        let hit = false;
        try {
          hit = !!row.test(el, s, text);
        } catch (_) {
          hit = false;
        }
        if (hit) bump(scan.rows, row.id);
      }
    }
    if (slideScripts(doc)) scan.rows.script = 1;
    return scan;
  }

  function emptyTotal() {
    return { rows: {}, other: { tags: {}, attrs: {}, roles: {}, inline: {} } };
  }

  function addOne(map, key, count, slide) {
    if (!Object.prototype.hasOwnProperty.call(map, key)) map[key] = { count: 0, slides: [] };
    map[key].count += count;
    if (!map[key].slides.includes(slide)) map[key].slides.push(slide);
  }

  const countOf = (v) => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? Math.floor(v) : 0);

  /**
   * A slide's scan added into the total under its slide number. The scan
   * came out of the slide's own frame: only counts are taken from it.
   */
  function add(total, slide, scan) {
    if (!scan || typeof scan !== 'object') return total;
    const rows = scan.rows && typeof scan.rows === 'object' ? scan.rows : {};
    for (const row of CSS_ROWS) {
      const n = countOf(Object.prototype.hasOwnProperty.call(rows, row.id) ? rows[row.id] : 0);
      if (n > 0) addOne(total.rows, row.id, n, slide);
    }
    const other = scan.other && typeof scan.other === 'object' ? scan.other : {};
    for (const kind of KINDS) {
      const names = other[kind] && typeof other[kind] === 'object' ? other[kind] : {};
      for (const name of Object.keys(names)) {
        const n = countOf(names[name]);
        if (n > 0) addOne(total.other[kind], name, n, slide);
      }
    }
    return total;
  }

  function slidesLabel(slides) {
    const shown = slides.slice(0, 6).join(', ');
    const more = slides.length > 6 ? ' and ' + (slides.length - 6) + ' more' : '';
    return (slides.length === 1 ? 'slide ' : 'slides ') + shown + more;
  }

  /** The report's lines: one per row the total has, then one for what was not recognised. */
  function lines(total) {
    const out = [];
    const rows = (total && total.rows) || {};
    for (const row of CSS_ROWS) {
      const entry = rows[row.id];
      if (!entry || !(entry.count > 0)) continue;
      out.push({
        id: row.id,
        fate: row.fate,
        text: row.noun.charAt(0).toUpperCase() + row.noun.slice(1) + ' on ' + slidesLabel(entry.slides) + ': ' +
          (row.fate === 'degraded' ? 'kept in a plainer form.' : 'not written into PowerPoint files yet.'),
      });
    }
    const other = (total && total.other) || {};
    const names = [];
    for (const kind of KINDS) {
      const map = other[kind] || {};
      for (const name of Object.keys(map)) {
        const n = map[name].count;
        if (kind === 'tags') names.push('<' + name + '> (' + n + ')');
        else if (kind === 'roles') names.push('role ' + name + ' (' + n + ')');
        else names.push(name + ' (' + n + ')');
      }
    }
    if (names.length > 0) {
      out.push({ id: 'other', text: 'Other content this program does not recognise, so it is not written: ' + names.join(', ') + '.' });
    }
    return out;
  }

  return Object.freeze({
    CSS_ROWS,
    ANIM_WRITTEN,
    ANIM_AS_FADE,
    CARRIED_PROPS,
    ROUTINE_PROPS,
    ROW_PROPS,
    KNOWN_TAGS,
    KNOWN_ATTRS,
    KNOWN_ROLES,
    SKIP,
    scanDocument,
    add,
    emptyTotal,
    lines,
    inlineProps,
  });
});
