/* Themes: the Design tab's theme presets, the five variants worked out from
 * any palette, and the type, corner and shadow menus with the quick Effects.
 *
 * A deck stores four colours; everything else of its palette (muted text,
 * the colour on the accent, surface and border) is derived by the theme
 * style generator with contrast rules, so a preset names only the four.
 * Pure: no document, no host.
 */
(function (root, factory) {
  'use strict';
  const Themes = factory();
  if (typeof module === 'object' && module && module.exports) {
    module.exports = Themes;
  } else {
    root.Themes = Themes;
  }
})(typeof window !== 'undefined' ? window : globalThis, function () {
  'use strict';

  const freezeAll = (rows) => Object.freeze(rows.map((row) => Object.freeze(row)));

  const THEMES = freezeAll([
    ['paper', 'Paper', 'Light', '#ffffff', '#16181d', '#c23049', '#5b3fa8'],
    ['sand', 'Sand', 'Light', '#faf6ef', '#2a2320', '#b45309', '#7c5e3b'],
    ['mist', 'Mist', 'Light', '#f4f7fa', '#152030', '#0f6f8c', '#3b5a7a'],
    ['sage', 'Sage', 'Light', '#f3f7f2', '#1b2a1e', '#2f7d4f', '#4a6b52'],
    ['blush', 'Blush', 'Light', '#fdf5f6', '#2b1b20', '#b03060', '#7a4a63'],
    ['midnight', 'Midnight', 'Dark', '#0f0c29', '#ffffff', '#e94560', '#533483'],
    ['slate', 'Slate', 'Dark', '#12161c', '#eef2f6', '#4aa8ff', '#7c8ea0'],
    ['forest', 'Forest', 'Dark', '#0e1a14', '#eaf4ee', '#4ade80', '#2f6b4a'],
    ['ember', 'Ember', 'Dark', '#1a1210', '#f8efe9', '#ff7a45', '#a3542f'],
    ['ink', 'Ink', 'Dark', '#000000', '#f5f5f5', '#ffd166', '#8d99ae'],
  ].map(([id, name, group, background, foreground, accent, secondary]) => ({ id, name, group, background, foreground, accent, secondary })));
  const GROUPS = Object.freeze(['Light', 'Dark']);

  // The CSS value is what the theme style generator writes for each id.
  const FONTS = freezeAll([
    { id: '', name: 'Template default', css: '' },
    { id: 'system', name: 'Segoe UI', css: "'Segoe UI', system-ui, sans-serif" },
    { id: 'inter', name: 'Inter', css: 'Inter, system-ui, sans-serif' },
    { id: 'georgia', name: 'Georgia', css: "Georgia, 'Times New Roman', serif" },
    { id: 'times', name: 'Times', css: "'Times New Roman', Times, serif" },
    { id: 'arial', name: 'Arial', css: 'Arial, Helvetica, sans-serif' },
    { id: 'courier', name: 'Courier', css: "'Courier New', ui-monospace, monospace" },
    { id: 'mono', name: 'Monospace', css: "ui-monospace, 'JetBrains Mono', monospace" },
  ]);
  const RADII = freezeAll([
    { id: 'square', name: 'Square', css: '0' },
    { id: 'soft', name: 'Soft', css: '1' },
    { id: 'round', name: 'Round', css: '1.8' },
  ]);
  const SHADOWS = freezeAll([
    { id: 'none', name: 'None', css: 'none' },
    { id: 'soft', name: 'Soft', css: '0 0.4vmin 1.2vmin rgba(0, 0, 0, 0.14)' },
    { id: 'lift', name: 'Lifted', css: '0 1vmin 3vmin rgba(0, 0, 0, 0.24)' },
  ]);
  const EFFECTS = freezeAll([
    { id: 'flat', name: 'Flat', radius: 'square', shadow: 'none' },
    { id: 'soft', name: 'Soft', radius: 'soft', shadow: 'soft' },
    { id: 'rounded', name: 'Rounded', radius: 'round', shadow: 'none' },
    { id: 'lifted', name: 'Lifted', radius: 'soft', shadow: 'lift' },
  ]);

  const COLOUR_KEYS = ['background', 'foreground', 'accent', 'secondary'];
  const BLACK = [0, 0, 0];
  const WHITE = [255, 255, 255];
  const HEX = /^#?([0-9a-fA-F]{3}|[0-9a-fA-F]{6})$/;

  /** [r, g, b] in 0..255 of a hex colour, or null. */
  function parse(text) {
    const m = typeof text === 'string' ? HEX.exec(text) : null;
    if (!m) return null;
    let digits = m[1];
    if (digits.length === 3) digits = digits[0] + digits[0] + digits[1] + digits[1] + digits[2] + digits[2];
    return [0, 2, 4].map((at) => parseInt(digits.slice(at, at + 2), 16));
  }

  function write(rgb) {
    return '#' + rgb.map((c) => Math.min(255, Math.max(0, Math.round(c))).toString(16).padStart(2, '0')).join('');
  }

  function mix(a, b, amount) {
    return [0, 1, 2].map((i) => a[i] + (b[i] - a[i]) * amount);
  }

  function luminance(rgb) {
    const lin = (v) => {
      const c = v / 255;
      return c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(rgb[0]) + 0.7152 * lin(rgb[1]) + 0.0722 * lin(rgb[2]);
  }

  function ratio(a, b) {
    const la = luminance(a);
    const lb = luminance(b);
    return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
  }

  /** The WCAG 2.x contrast ratio of two hex colours; NaN when either is
   * not one. */
  function contrast(a, b) {
    const pa = parse(a);
    const pb = parse(b);
    return pa && pb ? ratio(pa, pb) : NaN;
  }

  function isDark(rgb) {
    return luminance(rgb) < 0.18;
  }

  // The colour, or the first step from it toward black or white that reads
  // at `floor` against `against`; the end colour when no step does.
  function reading(text, against, floor) {
    const colour = parse(text);
    if (ratio(colour, against) >= floor) return text;
    const end = luminance(against) > 0.18 ? BLACK : WHITE;
    for (let step = 1; step < 20; step += 1) {
      const candidate = write(mix(colour, end, step / 20));
      if (ratio(parse(candidate), against) >= floor) return candidate;
    }
    return write(end);
  }

  function finished(background, foreground, accent, secondary) {
    const bg = parse(background);
    return {
      background,
      foreground: reading(foreground, bg, 4.5),
      accent: reading(accent, bg, 3),
      secondary: reading(secondary, bg, 3),
    };
  }

  /** Five variants of a palette; empty when a colour is not hex. */
  function variants(theme) {
    const t = theme || {};
    if (!COLOUR_KEYS.every((k) => parse(t[k]))) return [];
    const [bg, fg, accent, secondary] = COLOUR_KEYS.map((k) => parse(t[k]));
    const dark = isDark(bg);
    return [
      { id: 'original', name: 'As chosen', theme: finished(t.background, t.foreground, t.accent, t.secondary) },
      {
        id: 'inverted',
        name: dark ? 'Light' : 'Dark',
        theme: finished(write(dark ? mix(fg, WHITE, 0.9) : mix(fg, BLACK, 0.35)),
          write(dark ? mix(bg, BLACK, 0.2) : mix(bg, WHITE, 0.9)), t.accent, t.secondary),
      },
      { id: 'swapped', name: 'Accents swapped', theme: finished(t.background, t.foreground, t.secondary, t.accent) },
      { id: 'tinted', name: 'Tinted', theme: finished(write(mix(bg, accent, dark ? 0.14 : 0.07)), t.foreground, t.accent, t.secondary) },
      {
        id: 'bold',
        name: 'Bold',
        theme: finished(write(mix(accent, BLACK, dark ? 0.55 : 0.4)), '#ffffff', write(mix(secondary, WHITE, 0.55)),
          write(mix(accent, WHITE, 0.7))),
      },
    ];
  }

  function palette(theme) {
    const out = {};
    for (const key of COLOUR_KEYS) if (theme && theme[key] !== undefined) out[key] = theme[key];
    return out;
  }

  function sameColour(a, b) {
    return typeof a === 'string' && typeof b === 'string' && a.toLowerCase() === b.toLowerCase();
  }

  /** The first preset with this background and accent, or null. */
  function match(current) {
    if (!current || typeof current !== 'object') return null;
    return THEMES.find((t) => sameColour(t.background, current.background) && sameColour(t.accent, current.accent)) || null;
  }

  function chosen(value) {
    return typeof value === 'string' && value !== '' ? value : null;
  }

  /** The effect this theme's corner and shadow make, or "". */
  function effectOf(theme) {
    const t = theme || {};
    const radius = chosen(t.radius);
    const shadow = chosen(t.shadow);
    if (radius === null && shadow === null) return '';
    const effect = EFFECTS.find((e) => e.radius === (radius || 'soft') && e.shadow === (shadow || 'none'));
    return effect ? effect.id : '';
  }

  // Only a hex colour goes into the markup; anything else is left out, so
  // a colour from a shared deck can put nothing into the editor's page.
  function fill(colour) {
    return parse(colour) ? 'background:' + colour + ';' : '';
  }

  /** A small tile showing the palette itself. */
  function swatch(theme) {
    const t = theme || {};
    return '<span style="display:block;width:100%;height:100%;border-radius:3px;' + fill(t.background) +
      'position:relative;overflow:hidden">' +
      '<span style="position:absolute;left:2px;right:2px;top:3px;height:3px;border-radius:2px;' + fill(t.foreground) + 'opacity:0.75"></span>' +
      '<span style="position:absolute;left:2px;bottom:3px;width:8px;height:8px;border-radius:2px;' + fill(t.accent) + '"></span>' +
      '<span style="position:absolute;left:12px;bottom:3px;width:6px;height:8px;border-radius:2px;' + fill(t.secondary) + '"></span>' +
      '</span>';
  }

  return Object.freeze({
    THEMES, GROUPS, FONTS, RADII, SHADOWS, EFFECTS,
    swatch, palette, match, contrast, variants, effectOf,
  });
});
