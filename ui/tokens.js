/* DeckTokens: a deck's design tokens, the `--od-*` properties its theme
 * block writes into every slide, listed, written out as a design-tokens file
 * or a style sheet, and read back into a theme.
 *
 * Nothing is stored beyond the deck's Theme. Font, corner and shadow values
 * are never kept here: they are read from the theme block itself by asking
 * the theme style function (`deps.themeCss`) for the block of a theme. A
 * value read from a file is only ever matched against what that function
 * writes for a known name, and a colour must be hex, so no text typed into
 * a file reaches a slide's style sheet.
 */
(function (root, factory) {
  'use strict';
  const DeckTokens = factory(root);
  if (typeof module === 'object' && module && module.exports) {
    module.exports = DeckTokens;
  } else {
    root.DeckTokens = DeckTokens;
  }
})(typeof window !== 'undefined' ? window : globalThis, function (root) {
  'use strict';

  const MAX = 200000;
  const COLOURS = Object.freeze(['background', 'foreground', 'accent', 'secondary']);
  const COLOUR_LABELS = { background: 'Background', foreground: 'Text', accent: 'Accent', secondary: 'Secondary' };
  const DERIVED = [
    ['muted', 'Muted', 'The text colour softened until it still reads at 4.5:1 on the background.'],
    ['on-accent', 'On accent', 'Black or white, whichever reads better on the accent.'],
    ['surface', 'Surface', 'The background nudged toward the text colour, for cards and panels.'],
    ['border', 'Border', 'The surface nudged a little further, for lines.'],
  ];
  const CHOICES = [
    { key: 'font_heading', token: 'font-heading', kind: 'font', label: 'Heading font', group: 'font', leaf: 'heading', rows: 'Type', table: 'FONTS' },
    { key: 'font_body', token: 'font-body', kind: 'font', label: 'Body font', group: 'font', leaf: 'body', rows: 'Type', table: 'FONTS' },
    { key: 'radius', token: 'radius-scale', kind: 'radius', label: 'Corner scale', group: 'radius', leaf: 'scale', rows: 'Shape', table: 'RADII' },
    { key: 'shadow', token: 'shadow', kind: 'shadow', label: 'Shadow', group: 'shadow', leaf: 'default', rows: 'Shape', table: 'SHADOWS' },
  ];
  const FILE_TYPES = { font: 'fontFamily', radius: 'number', shadow: 'shadow' };
  const DESCRIPTION = 'OvraDeck design tokens. Colours are hex. Fonts, corner scale and shadow carry the CSS value and, ' +
    'in $extensions.ovraoffice.choice, the name OvraDeck stores.';
  const NOT_SET = 'Not set: each template uses its own.';
  const TOO_LARGE = 'That file is too large to be a set of design tokens.';

  function themes() {
    if (root && root.Themes) return root.Themes;
    return typeof require === 'function' ? require('./themes.js') : null;
  }

  function own(object, key) {
    return !!object && typeof object === 'object' && Object.prototype.hasOwnProperty.call(object, key);
  }

  function isRecord(value) {
    return !!value && typeof value === 'object' && !Array.isArray(value);
  }

  /** The names a choice accepts, in table order. */
  function namesOf(choice) {
    const T = themes();
    return (T ? T[choice.table] : []).map((row) => row.id).filter((id) => id !== '');
  }

  function isNameChar(code) {
    return (code >= 97 && code <= 122) || code === 45;
  }

  function isWhite(ch) {
    return ch === ' ' || ch === '\t' || ch === '\n' || ch === '\r' || ch === '\f';
  }

  /** Every `--od-` property of the text, name after the prefix to value.
   * Linear in the text: the last search for a ";" or "}" is reused while
   * it still lies ahead, so many starts with no ";" cost one pass. */
  function parseProps(css) {
    const s = typeof css === 'string' ? css : '';
    const out = {};
    const stops = /[;}]/g;
    let stopFrom = -1;
    let stopAt = -1;
    const nextStop = (from) => {
      if (stopFrom >= 0 && stopFrom <= from && (stopAt < 0 || stopAt >= from)) return stopAt;
      stops.lastIndex = from;
      const m = stops.exec(s);
      stopFrom = from;
      stopAt = m ? m.index : -1;
      return stopAt;
    };
    let i = 0;
    for (;;) {
      const at = s.indexOf('--od-', i);
      if (at < 0) break;
      let end = at + 5;
      while (end < s.length && isNameChar(s.charCodeAt(end))) end += 1;
      i = end;
      if (end === at + 5) continue;
      let colon = end;
      while (colon < s.length && isWhite(s[colon])) colon += 1;
      if (s[colon] !== ':') continue;
      const stop = nextStop(colon + 1);
      if (stop < 0 || s[stop] !== ';' || stop < colon + 2) continue;
      out[s.slice(at + 5, end)] = s.slice(colon + 1, stop).trim();
      i = stop + 1;
    }
    return out;
  }

  /** Lower-case "#rrggbb" of a hex colour, or null. */
  function hex(value) {
    const v = (value === null || value === undefined ? '' : String(value)).trim().toLowerCase();
    if (/^#[0-9a-f]{6}$/.test(v)) return v;
    if (/^#[0-9a-f]{3}$/.test(v)) return '#' + v[1] + v[1] + v[2] + v[2] + v[3] + v[3];
    return null;
  }

  function blockOf(theme, deps) {
    const fn = deps && typeof deps.themeCss === 'function' ? deps.themeCss : null;
    return fn ? String(fn(theme || {})) : '';
  }

  function squash(value) {
    return String(value).replace(/\s+/g, ' ').trim().toLowerCase();
  }

  // The choice's name whose written value is this value, or "".
  function nameForValue(choice, value, deps) {
    const wanted = squash(value);
    for (const name of namesOf(choice)) {
      const props = parseProps(blockOf({ [choice.key]: name }, deps));
      if (own(props, choice.token) && squash(props[choice.token]) === wanted) return name;
    }
    return '';
  }

  function knownName(choice, value) {
    return typeof value === 'string' && namesOf(choice).includes(value) ? value : '';
  }

  function rows(theme, deps) {
    const t = isRecord(theme) ? theme : {};
    const props = parseProps(blockOf(t, deps));
    const value = (token) => (own(props, token) ? props[token] : '');
    const out = COLOURS.map((key) => ({
      token: '--od-' + key, label: COLOUR_LABELS[key], group: 'Colours you choose', kind: 'colour', editable: true,
      key, name: '', value: value(key), note: '',
    }));
    for (const [token, label, note] of DERIVED) {
      out.push({ token: '--od-' + token, label, group: 'Colours worked out from those', kind: 'colour', editable: false,
        key: token, name: '', value: value(token), note });
    }
    for (const choice of CHOICES) {
      const name = knownName(choice, t[choice.key]);
      out.push({ token: '--od-' + choice.token, label: choice.label, group: choice.rows, kind: choice.kind, editable: true,
        key: choice.key, name, value: value(choice.token), note: name ? '' : NOT_SET });
    }
    return out;
  }

  /** The design-tokens file (Design Tokens Community Group format). */
  function toJson(theme, deps) {
    const t = isRecord(theme) ? theme : {};
    const props = parseProps(blockOf(t, deps));
    const value = (token) => (own(props, token) ? props[token] : '');
    const file = { $description: DESCRIPTION, color: {} };
    for (const key of COLOURS) file.color[key] = { $type: 'color', $value: value(key) };
    for (const [token] of DERIVED) {
      file.color[token] = { $type: 'color', $value: value(token), $extensions: { ovraoffice: { derived: true } } };
    }
    for (const choice of CHOICES) {
      const name = knownName(choice, t[choice.key]);
      if (!name) continue;
      const written = value(choice.token);
      if (!file[choice.group]) file[choice.group] = {};
      file[choice.group][choice.leaf] = {
        $type: FILE_TYPES[choice.kind],
        $value: choice.kind === 'radius' ? Number(written) : written,
        $extensions: { ovraoffice: { choice: name } },
      };
    }
    return JSON.stringify(file, null, 2) + '\n';
  }

  function toCss(theme, deps) {
    return blockOf(isRecord(theme) ? theme : {}, deps) + '\n';
  }

  function result(theme, ignored) {
    return { theme, applied: Object.keys(theme).length, ignored };
  }

  function fromJson(text, deps) {
    const s = typeof text === 'string' ? text : String(text === undefined || text === null ? '' : text);
    if (s.length > MAX) return { error: TOO_LARGE };
    let parsed;
    try {
      parsed = JSON.parse(s);
    } catch (_) {
      return { error: 'That file is not valid JSON.' };
    }
    if (!isRecord(parsed)) return { error: 'No OvraDeck design tokens found in that file.' };
    const theme = {};
    const ignored = [];
    const colours = isRecord(parsed.color) && own(parsed, 'color') ? parsed.color : null;
    for (const key of COLOURS) {
      if (!colours || !own(colours, key)) continue;
      const token = colours[key];
      const colour = hex(isRecord(token) && own(token, '$value') ? token.$value : null);
      if (colour) theme[key] = colour;
      else ignored.push(COLOUR_LABELS[key] + ': not a hex colour');
    }
    for (const choice of CHOICES) {
      const group = own(parsed, choice.group) && isRecord(parsed[choice.group]) ? parsed[choice.group] : null;
      if (!group || !own(group, choice.leaf)) continue;
      const token = group[choice.leaf];
      const ext = isRecord(token) && isRecord(token.$extensions) && isRecord(token.$extensions.ovraoffice)
        ? token.$extensions.ovraoffice.choice : undefined;
      let name = knownName(choice, ext);
      if (!name && isRecord(token) && own(token, '$value') && token.$value !== null && typeof token.$value !== 'object') {
        name = nameForValue(choice, token.$value, deps);
      }
      if (name) theme[choice.key] = name;
      else ignored.push(choice.label + ': not one OvraDeck offers');
    }
    if (Object.keys(theme).length === 0 && ignored.length === 0) return { error: 'No OvraDeck design tokens found in that file.' };
    return result(theme, ignored);
  }

  function fromCss(text, deps) {
    const s = typeof text === 'string' ? text : String(text === undefined || text === null ? '' : text);
    if (s.length > MAX) return { error: TOO_LARGE };
    const props = parseProps(s);
    const theme = {};
    const ignored = [];
    let present = 0;
    for (const key of COLOURS) {
      if (!own(props, key)) continue;
      present += 1;
      const colour = hex(props[key]);
      if (colour) theme[key] = colour;
      else ignored.push(COLOUR_LABELS[key] + ': not a hex colour');
    }
    for (const choice of CHOICES) {
      if (!own(props, choice.token)) continue;
      present += 1;
      const name = nameForValue(choice, props[choice.token], deps);
      if (name) theme[choice.key] = name;
      else ignored.push(choice.label + ': not one OvraDeck offers');
    }
    if (present === 0) return { error: 'No --od- properties found in that file.' };
    return result(theme, ignored);
  }

  function fromText(text, deps) {
    const s = typeof text === 'string' ? text : '';
    if (s.length > MAX) return { error: TOO_LARGE };
    return /^\s*\{/.test(s) ? fromJson(s, deps) : fromCss(s, deps);
  }

  return Object.freeze({ MAX, COLOURS, parseProps, hex, rows, toJson, toCss, fromJson, fromCss, fromText });
});
