/* SlideSize: the deck's page presets and the arithmetic over its stored
 * size record ({mode, width, height, preset, css}).
 *
 * Responsive (the default) lets a slide fill whatever frame shows it;
 * fixed letterboxes the frame to the page's aspect, so vmin inside the
 * frame keeps matching the page as the window changes. Preset sizes are
 * pixels: the aspect and the default export resolution. Pure functions; the
 * same file loads as a page script and as a module.
 */
(function (root, factory) {
  'use strict';
  const SlideSize = factory();
  if (typeof module === 'object' && module && module.exports) {
    module.exports = SlideSize;
  } else {
    root.SlideSize = SlideSize;
  }
})(typeof window !== 'undefined' ? window : globalThis, function () {
  'use strict';

  const PRESETS = Object.freeze([
    { id: '16-9', label: 'Widescreen 16:9', short: '16:9', w: 1920, h: 1080 },
    { id: '16-10', label: 'Widescreen 16:10', short: '16:10', w: 1920, h: 1200 },
    { id: '4-3', label: 'Standard 4:3', short: '4:3', w: 1024, h: 768 },
    { id: 'a4-landscape', label: 'A4 landscape', short: 'A4 wide', w: 1122, h: 794 },
    { id: 'a4-portrait', label: 'A4 portrait', short: 'A4 tall', w: 794, h: 1122 },
    { id: 'letter-landscape', label: 'Letter landscape', short: 'Letter', w: 1056, h: 816 },
    { id: 'custom', label: 'Custom', short: 'Custom', w: 0, h: 0 },
  ].map(Object.freeze));

  const DEFAULT = Object.freeze({ mode: 'responsive', preset: '16-9', width: 1920, height: 1080 });

  // The page a PowerPoint file declares, in inches. Pixel presets are screen
  // sizes; dividing them by 96 would declare a twenty-inch slide, so each
  // names a real page (16:9 is PowerPoint's own widescreen page).
  const PAGE_INCHES = Object.freeze({
    '16-9': Object.freeze({ w: 13.333, h: 7.5 }),
    '16-10': Object.freeze({ w: 12, h: 7.5 }),
    '4-3': Object.freeze({ w: 10, h: 7.5 }),
    'a4-landscape': Object.freeze({ w: 11.693, h: 8.268 }),
    'a4-portrait': Object.freeze({ w: 8.268, h: 11.693 }),
    'letter-landscape': Object.freeze({ w: 11, h: 8.5 }),
  });

  function preset(id) {
    return PRESETS.find((p) => p.id === id) || null;
  }

  function gcd(a, b) {
    while (b) [a, b] = [b, a % b];
    return a;
  }

  function side(value) {
    return Math.max(1, Math.round(Number(value)) || 1);
  }

  /** The aspect in smallest whole numbers. */
  function ratio(width, height) {
    const w = side(width);
    const h = side(height);
    const d = gcd(w, h);
    return { w: w / d, h: h / d };
  }

  function dimension(value, fallback) {
    const n = typeof value === 'number' && Number.isFinite(value) && value !== 0 ? value : fallback;
    return Math.max(1, n);
  }

  /** A complete record: the stored fields over the default. */
  function normalise(stored) {
    const out = Object.assign({}, DEFAULT, stored && typeof stored === 'object' ? stored : {});
    if (out.mode !== 'fixed' && out.mode !== 'responsive') out.mode = 'responsive';
    const p = preset(out.preset);
    if (p && p.id !== 'custom') {
      out.width = p.w;
      out.height = p.h;
    }
    out.width = dimension(out.width, 1920);
    out.height = dimension(out.height, 1080);
    return out;
  }

  function aspect(size) {
    const s = normalise(size);
    const r = ratio(s.width, s.height);
    return r.w + ' / ' + r.h;
  }

  function aspectNumber(size) {
    const s = normalise(size);
    return s.width / s.height;
  }

  function thousandths(n) {
    return Math.round(n * 1000) / 1000;
  }

  const EMU_PER_INCH = 914400;

  // The page a PowerPoint file declared, as its import keeps it beside the
  // size ("pptx_page", EMU): a 16:9 file's page may be 10 by 5.625 inches
  // as well as 13.333 by 7.5, and its slides only fit their own.
  function filePage(size) {
    const page = size && typeof size === 'object' ? size.pptx_page : null;
    if (!page || typeof page !== 'object') return null;
    const { cx, cy } = page;
    if (!(typeof cx === 'number' && Number.isFinite(cx) && cx > 0)) return null;
    if (!(typeof cy === 'number' && Number.isFinite(cy) && cy > 0)) return null;
    return { w: cx / EMU_PER_INCH, h: cy / EMU_PER_INCH };
  }

  function pptxInches(size) {
    const file = filePage(size);
    if (file) return file;
    const s = normalise(size);
    const page = Object.prototype.hasOwnProperty.call(PAGE_INCHES, s.preset) ? PAGE_INCHES[s.preset] : null;
    if (page) return { w: page.w, h: page.h };
    const r = s.width / s.height;
    return r >= 1 ? { w: thousandths(7.5 * r), h: 7.5 } : { w: 7.5, h: thousandths(7.5 / r) };
  }

  // Slides carry no size rules: the frame is letterboxed instead, and the
  // empty text makes the host remove any size block an older deck still has.
  function css() {
    return '';
  }

  return Object.freeze({ PRESETS, DEFAULT, PAGE_INCHES, preset, ratio, normalise, aspect, aspectNumber, pptxInches, css });
});
