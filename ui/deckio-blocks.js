/* The slide-block twins: the page's copies of the host's generators of the
 * blocks kept inside every slide file (theme, global style sheet, effects,
 * size, header and footer fields), twin of the host's slide_blocks.cpp.
 * For the same input they give the host's text character for character:
 * other code reads the furniture's inline styles, the empty spans that keep
 * the footer's three slots apart, the field names and the order of the
 * blocks.
 *
 * Handed DeckIO, to which it adds `withoutSlideAction`, `themeCss`,
 * `fieldsBlock`, `injectFields` and `applySlideCss`; the stand-in deck takes
 * the rest of what it needs from its part, "blocks".
 */
(function (root, install) {
  'use strict';
  const asModule = typeof module === 'object' && module && module.exports;
  const DeckIO = asModule ? require('./deckio.js') : root.DeckIO;
  if (!DeckIO || typeof DeckIO.addPart !== 'function') return;
  install(root, DeckIO);
  if (asModule) module.exports = DeckIO;
})(typeof window !== 'undefined' ? window : globalThis, function (root, DeckIO) {
  'use strict';

  const MARK = {
    theme: ['/* === OVRADECK THEME === */', '/* === END THEME === */'],
    global: ['/* === OVRADECK GLOBAL CSS === */', '/* === END GLOBAL CSS === */'],
    effects: ['/* === OVRADECK EFFECTS === */', '/* === END EFFECTS === */'],
    size: ['/* === OVRADECK SIZE === */', '/* === END SIZE === */'],
    viewer: ['<!-- === OVRADECK MODEL VIEWER === -->', '<!-- === END MODEL VIEWER === -->'],
    fields: ['<!-- === OVRADECK FIELDS === -->', '<!-- === END FIELDS === -->'],
  };

  // The host trims and tests for blanks with the Unicode White_Space set,
  // which is not String.prototype.trim's (that one drops U+FEFF and keeps
  // U+0085), so we carry the set ourselves.
  const WHITE_SPACE = '\t\n\v\f\r \u0085\u00a0\u1680\u2000\u2001\u2002\u2003\u2004\u2005' +
    '\u2006\u2007\u2008\u2009\u200a\u2028\u2029\u202f\u205f\u3000';

  function isWhite(ch) {
    return ch.length === 1 && WHITE_SPACE.indexOf(ch) >= 0;
  }

  function trimWhite(text) {
    let a = 0;
    let b = text.length;
    while (a < b && isWhite(text[a])) a += 1;
    while (b > a && isWhite(text[b - 1])) b -= 1;
    return text.slice(a, b);
  }

  function isBlank(text) {
    return trimWhite(text) === '';
  }

  const given = (value) => value !== undefined && value !== null;
  const textOr = (value, otherwise) => (typeof value === 'string' ? value : otherwise);

  function escapeHtml(text) {
    return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;')
      .replace(/>/g, '&gt;').replace(/"/g, '&quot;');
  }

  // Removes every start marker through the first end marker at or after it,
  // with the line feed before and the one after, which are exactly those the
  // writers below put around a block. A lone start marker stops the removal.
  function stripMarkedBlock(text, start, end) {
    let s = text;
    let from = 0;
    for (;;) {
      const a = s.indexOf(start, from);
      if (a < 0) return s;
      const b = s.indexOf(end, a);
      if (b < 0) return s;
      let cutEnd = b + end.length;
      if (s[cutEnd] === '\n') cutEnd += 1;
      const cutStart = a > 0 && s[a - 1] === '\n' ? a - 1 : a;
      s = s.slice(0, cutStart) + s.slice(cutEnd);
      // Text before the cut held no start marker, but one may now straddle it.
      from = Math.max(0, cutStart - start.length + 1);
    }
  }

  function injection(content, start, end) {
    return start + '\n' + content + '\n' + end + '\n';
  }

  // Just past the first opening style tag, or -1. "<style" must be followed
  // by ">" or by white space and then a ">"; anything else is a longer name.
  function styleOpenEnd(text) {
    let from = 0;
    for (;;) {
      const at = text.indexOf('<style', from);
      if (at < 0) return -1;
      const next = at + '<style'.length;
      if (next >= text.length) return -1;
      const ch = text[next];
      if (ch === '>') return next + 1;
      if (isWhite(ch)) {
        const close = text.indexOf('>', next);
        return close < 0 ? -1 : close + 1;
      }
      from = next;
    }
  }

  // Of two blocks written one after the other the later stands first in the
  // style element, and so gives way to the earlier in the cascade.
  function injectMarkedBlock(text, content, start, end) {
    const block = injection(content, start, end);
    const point = styleOpenEnd(text);
    if (point >= 0) return text.slice(0, point) + '\n' + block + text.slice(point);
    const head = text.indexOf('</head>');
    if (head >= 0) return text.slice(0, head) + '<style>\n' + block + '</style>\n' + text.slice(head);
    const body = text.indexOf('<body');
    if (body >= 0) return text.slice(0, body) + '<head><style>\n' + block + '</style></head>\n' + text.slice(body);
    return '<style>\n' + block + '</style>\n' + text;
  }

  // Only the SIZE block is written at the end of a style element: it must
  // come after the template's rule that makes the document fill the screen.
  function appendMarkedBlock(text, content) {
    const close = text.indexOf('</style>');
    if (close < 0) return injectMarkedBlock(text, content, MARK.size[0], MARK.size[1]);
    return text.slice(0, close) + '\n' + injection(content, MARK.size[0], MARK.size[1]) + text.slice(close);
  }

  function existingSize(text) {
    const [start, end] = MARK.size;
    const a = text.indexOf(start);
    if (a < 0) return '';
    const b = text.indexOf(end, a + start.length);
    if (b < 0) return '';
    return trimWhite(text.slice(a + start.length, b));
  }

  /** The slide with its theme, global style sheet, effects and size blocks
   * rewritten. An absent (undefined or null) `effectsCss` or `sizeCss` keeps
   * that block as the slide has it; a given blank one removes it. */
  function applySlideCss(html, globalCss, theme, effectsCss, sizeCss) {
    let text = textOr(html, '');
    if (given(effectsCss)) {
      text = stripMarkedBlock(text, MARK.effects[0], MARK.effects[1]);
      const effects = String(effectsCss);
      if (!isBlank(effects)) text = injectMarkedBlock(text, effects, MARK.effects[0], MARK.effects[1]);
    }
    const size = given(sizeCss) ? trimWhite(String(sizeCss)) : existingSize(text);
    text = stripMarkedBlock(text, MARK.global[0], MARK.global[1]);
    text = stripMarkedBlock(text, MARK.theme[0], MARK.theme[1]);
    text = stripMarkedBlock(text, MARK.size[0], MARK.size[1]);
    const global = textOr(globalCss, '');
    if (!isBlank(global)) text = injectMarkedBlock(text, global, MARK.global[0], MARK.global[1]);
    if (given(theme)) text = injectMarkedBlock(text, themeCss(theme), MARK.theme[0], MARK.theme[1]);
    if (size !== '') text = appendMarkedBlock(text, size);
    return text;
  }

  // -- theme tokens

  const DEFAULT_THEME = Object.freeze({
    background: '#ffffff',
    foreground: '#16181d',
    accent: '#c23049',
    secondary: '#5b3fa8',
  });

  const FONT_STACKS = Object.freeze({
    system: "'Segoe UI', system-ui, sans-serif",
    inter: 'Inter, system-ui, sans-serif',
    georgia: "Georgia, 'Times New Roman', serif",
    times: "'Times New Roman', Times, serif",
    arial: 'Arial, Helvetica, sans-serif',
    courier: "'Courier New', ui-monospace, monospace",
    mono: "ui-monospace, 'JetBrains Mono', monospace",
  });
  const RADIUS_SCALES = Object.freeze({ square: '0', soft: '1', round: '1.8' });
  const SHADOWS = Object.freeze({
    none: 'none',
    soft: '0 0.4vmin 1.2vmin rgba(0, 0, 0, 0.14)',
    lift: '0 1vmin 3vmin rgba(0, 0, 0, 0.24)',
  });

  const SOFT_BLACK = [0.086, 0.094, 0.114];
  const WHITE = [1, 1, 1];
  const BLACK = [0, 0, 0];
  const FALLBACK = { background: WHITE, foreground: SOFT_BLACK, accent: [0.76, 0.19, 0.29] };

  function parseHex(text) {
    let s = trimWhite(String(text));
    let i = 0;
    while (s[i] === '#') i += 1;
    s = s.slice(i);
    if (!/^[0-9A-Fa-f]*$/.test(s)) return null;
    if (s.length === 3) s = s[0] + s[0] + s[1] + s[1] + s[2] + s[2];
    else if (s.length !== 6) return null;
    return [0, 2, 4].map((at) => parseInt(s.slice(at, at + 2), 16) / 255);
  }

  function linear(c) {
    return c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4);
  }

  function luminance(rgb) {
    return 0.2126 * linear(rgb[0]) + 0.7152 * linear(rgb[1]) + 0.0722 * linear(rgb[2]);
  }

  function contrast(a, b) {
    const la = luminance(a);
    const lb = luminance(b);
    return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
  }

  function mix(a, b, t) {
    return [0, 1, 2].map((i) => a[i] + (b[i] - a[i]) * t);
  }

  function colourText(rgb) {
    return '#' + rgb.map((c) => {
      const byte = Math.min(255, Math.max(0, Math.round(Math.min(1, Math.max(0, c)) * 255)));
      return (byte < 16 ? '0' : '') + byte.toString(16);
    }).join('');
  }

  // Readable secondary text: the foreground pushed toward the background as
  // far as 4.5:1 against the background allows.
  function mutedOf(fg, bg) {
    let t = 0;
    let result = fg;
    for (;;) {
      const step = mix(fg, bg, t);
      if (contrast(step, bg) < 4.5) break;
      result = step;
      t += 0.05;
      if (t > 0.75) break;
    }
    return result;
  }

  function onAccentOf(accent) {
    const candidate = contrast(SOFT_BLACK, accent) >= contrast(WHITE, accent) ? SOFT_BLACK : WHITE;
    if (contrast(candidate, accent) >= 4.5) return candidate;
    return contrast(BLACK, accent) >= contrast(WHITE, accent) ? BLACK : WHITE;
  }

  // A hairline pushed until it can be seen against its own panel.
  function borderOf(bg, fg, surface) {
    let t = 0.16;
    for (;;) {
      const step = mix(bg, fg, t);
      if (contrast(step, surface) >= 1.3 || t > 0.6) return step;
      t += 0.04;
    }
  }

  function choiceOf(table, value) {
    return typeof value === 'string' && Object.prototype.hasOwnProperty.call(table, value) ? table[value] : null;
  }

  /** The theme token block's text (without its markers). A colour that is
   * absent takes its default; one that is present is written as it stands,
   * even empty, and only the derivations fall back when it does not parse. */
  function themeCss(theme) {
    const record = theme && typeof theme === 'object' ? theme : {};
    const colour = (key) => textOr(record[key], DEFAULT_THEME[key]);
    const parsed = (key) => parseHex(colour(key)) || FALLBACK[key];
    const bg = parsed('background');
    const fg = parsed('foreground');
    const accent = parsed('accent');
    const surface = mix(bg, fg, 0.06);
    const lines = [
      ['--od-background', colour('background')],
      ['--od-foreground', colour('foreground')],
      ['--od-accent', colour('accent')],
      ['--od-secondary', colour('secondary')],
      ['--od-muted', colourText(mutedOf(fg, bg))],
      ['--od-on-accent', colourText(onAccentOf(accent))],
      ['--od-surface', colourText(surface)],
      ['--od-border', colourText(borderOf(bg, fg, surface))],
      ['--od-font-heading', choiceOf(FONT_STACKS, record.font_heading)],
      ['--od-font-body', choiceOf(FONT_STACKS, record.font_body)],
      ['--od-radius-scale', choiceOf(RADIUS_SCALES, record.radius)],
      ['--od-shadow', choiceOf(SHADOWS, record.shadow)],
    ];
    let css = ':root {\n';
    for (const [name, value] of lines) {
      if (value !== null) css += '  ' + name + ': ' + value + ';\n';
    }
    return css + '}';
  }

  // -- header and footer furniture

  const ROW_STYLE = 'position:absolute;left:5vmin;right:5vmin;display:flex;gap:2vmin;' +
    'align-items:baseline;font-size:1.7vmin;line-height:1.4;color:var(--od-muted);';
  const DATE_SCRIPT = 'document.querySelectorAll(\'[data-od-field="date"]\').forEach(function(n)' +
    '{n.textContent=new Date().toLocaleDateString(undefined,{year:\'numeric\',month:\'long\',day:\'numeric\'});});';
  const MONTHS = ['January', 'February', 'March', 'April', 'May', 'June', 'July',
    'August', 'September', 'October', 'November', 'December'];

  function todayText() {
    const now = new Date();
    return now.getUTCDate() + ' ' + MONTHS[now.getUTCMonth()] + ' ' + String(now.getUTCFullYear()).padStart(4, '0');
  }

  /** The fields block, markers included, for the slide at `index` of
   * `total`; "" when that slide shows no furniture. */
  function fieldsBlock(fields, index, total) {
    if (!fields || typeof fields !== 'object') return '';
    const number = Number(index);
    if (fields.skip_first_slide === true && number === 0) return '';
    const header = trimWhite(textOr(fields.header, ''));
    const footer = trimWhite(textOr(fields.footer, ''));
    const showDate = fields.show_date === true;
    const showNumber = fields.show_slide_number === true;
    const footerRow = footer !== '' || showDate || showNumber;
    if (header === '' && !footerRow) return '';

    const lines = [
      MARK.fields[0],
      '<div data-od-generated="fields" aria-hidden="false" style="position:absolute;inset:0;pointer-events:none;">',
    ];
    if (header !== '') {
      lines.push('  <div data-od-field="header" style="' + ROW_STYLE + 'top:3vmin;justify-content:center;">' +
        escapeHtml(header) + '</div>');
    }
    if (footerRow) {
      const fixed = textOr(fields.fixed_date, '');
      const date = showDate ? escapeHtml(isBlank(fixed) ? todayText() : fixed) : '';
      const slideNumber = showNumber
        ? (fields.number_only === true ? String(number + 1) : (number + 1) + ' / ' + total)
        : '';
      lines.push('  <div data-od-field="footer" style="' + ROW_STYLE + 'bottom:3vmin;justify-content:space-between;">');
      lines.push('    <span data-od-field="footer-text">' + escapeHtml(footer) + '</span>');
      lines.push('    <span data-od-field="date">' + date + '</span>');
      lines.push('    <span data-od-field="slide-number">' + slideNumber + '</span>');
      lines.push('  </div>');
    }
    lines.push('</div>');
    if (showDate && fields.date_mode === 'today') {
      lines.push('<script data-od-generated="fields">' + DATE_SCRIPT + '</script>');
    }
    lines.push(MARK.fields[1]);
    return lines.join('\n') + '\n';
  }

  /** The slide with its fields block rewritten, after the slide's own
   * elements: the canvas finds an element by its index among its siblings. */
  function injectFields(html, fields, index, total) {
    const text = stripMarkedBlock(textOr(html, ''), MARK.fields[0], MARK.fields[1]);
    if (!given(fields)) return text;
    const block = fieldsBlock(fields, index, total);
    if (block === '') return text;
    const at = text.lastIndexOf('</body>');
    if (at < 0) return text + '\n' + block;
    return text.slice(0, at) + '\n' + block + text.slice(at);
  }

  function textScan() {
    const scan = root.DeckTextScan || (typeof require === 'function' ? require('./text-scan.js') : null);
    if (!scan) throw new Error('deckio needs text-scan to be loaded before it.');
    return scan;
  }

  /** One start tag without its first link to a slide and its first tip. */
  function withoutSlideAction(tag) {
    const scan = textScan();
    const unlinked = scan.withoutAttribute(String(tag), 'data-od-action="slide:', {});
    return scan.withoutAttribute(unlinked, 'data-od-action-tip="', {});
  }

  // Every generated block out, as the editor edits a slide.
  function cleanForEditor(html) {
    let text = textOr(html, '');
    for (const key of ['global', 'theme', 'effects', 'viewer', 'size', 'fields']) {
      text = stripMarkedBlock(text, MARK[key][0], MARK[key][1]);
    }
    return text;
  }

  DeckIO.addPart('blocks', {
    operations: { withoutSlideAction, themeCss, fieldsBlock, injectFields, applySlideCss },
    DEFAULT_THEME,
    given,
    textOr,
    trimWhite,
    isBlank,
    escapeHtml,
    appendSizeBlock: appendMarkedBlock,
    cleanForEditor,
  });
});
