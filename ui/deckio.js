/* DeckIO: the one road from page modules to the host.
 *
 * Inside the desktop program every call goes to the shell's page bridge
 * (`window.__OVRA_SHELL__`). In a plain browser there is no bridge and the
 * browser stand-in deck below answers instead, so the interface runs without
 * a host. On the program's own origin a missing bridge is a fault, never a
 * reason to fall back: the stand-in would report saves that never happened.
 */
(function (root, factory) {
  'use strict';
  const DeckIO = factory(root);
  if (typeof module === 'object' && module && module.exports) {
    module.exports = DeckIO;
  } else {
    root.DeckIO = DeckIO;
  }
})(typeof window !== 'undefined' ? window : globalThis, function (root) {
  'use strict';

  const SHELL_GLOBAL = '__OVRA_SHELL__';
  const APP_PROTOCOL = 'ovra-app:';

  // ---- the shell's bridge -------------------------------------------------

  let keptShell = null;

  function offersInvoke(shell) {
    return !!shell && typeof shell === 'object' &&
      !!shell.core && typeof shell.core.invoke === 'function';
  }

  function offersWindow(shell) {
    return !!shell.window && typeof shell.window.getCurrentWindow === 'function';
  }

  // A plain script can run before the shell has put its bridge on the page,
  // so we keep looking until we have seen it once; after that it is never
  // dropped, even when the global goes away.
  function findShell() {
    if (keptShell) return keptShell;
    let shell;
    try {
      shell = root[SHELL_GLOBAL];
    } catch (_) {
      shell = undefined;
    }
    if (offersInvoke(shell)) keptShell = shell;
    return keptShell;
  }

  function onAppOrigin() {
    try {
      return !!root.location && root.location.protocol === APP_PROTOCOL;
    } catch (_) {
      return false;
    }
  }

  function bridgeMissing(cmd) {
    return 'The desktop bridge is missing from this window, so the command ' + cmd +
      ' did not run and nothing was saved or changed. Close the window and open it again.';
  }

  // ---- copies and argument decoding ---------------------------------------

  // Everything crossing the stand-in's edge goes through JSON text, as it
  // would on the wire: neither side can hold an object of the other.
  function copy(value) {
    if (value === null || typeof value !== 'object') return value;
    return JSON.parse(JSON.stringify(value));
  }

  function snakeName(key) {
    return key.replace(/[A-Z]/g, (c) => '_' + c.toLowerCase());
  }

  // Handlers read the host's snake_case parameter names; callers send the
  // channel's camelCase keys. Only the top level is renamed.
  function decode(args) {
    if (args === null || typeof args !== 'object' || Array.isArray(args)) return args;
    const out = {};
    for (const key of Object.keys(args)) out[key] = args[key];
    for (const key of Object.keys(args)) {
      if (!/[A-Z]/.test(key)) continue;
      const twin = snakeName(key);
      if (!Object.prototype.hasOwnProperty.call(args, twin)) out[twin] = args[key];
    }
    return out;
  }

  // ---- slide block twins ------------------------------------------------------
  //
  // The page's copies of the host's generators of the blocks kept inside every
  // slide file. For the same input they give the host's text character for
  // character: other code reads the furniture's inline styles, the empty
  // spans that keep the footer's three slots apart, the field names and the
  // order of the blocks.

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

  // ---- the browser stand-in deck ----------------------------------------------
  //
  // A working deck in the page's memory, so that every control can be used and
  // tested in a plain browser: New Slide makes a slide, a theme change rewrites
  // every slide's theme block, and reading back gives what was written. It
  // never touches a disk, a network or the platform: what would read or write
  // a file answers as a cancelled dialog does (null), and what needs the
  // desktop refuses in a sentence that says so.

  const BLANK_SLIDE = '<!doctype html><html><head><meta charset="utf-8"><style id="ovrdeck-generated"></style>' +
    '</head><body><div class="slide"><h1 class="title">Slide</h1></div></body></html>';
  const BLANK_TITLE = '<h1 class="title">Slide</h1>';

  const MODELS = Object.freeze([
    ['cube', 'Cube', 'Primitives'],
    ['sphere', 'Sphere', 'Primitives'],
    ['cylinder', 'Cylinder', 'Primitives'],
    ['cone', 'Cone', 'Primitives'],
    ['pyramid', 'Pyramid', 'Primitives'],
    ['torus', 'Torus', 'Primitives'],
    ['arrow', 'Arrow', 'Diagram'],
    ['pin', 'Map pin', 'Diagram'],
    ['person', 'Person', 'Figures'],
    ['car', 'Car', 'Figures'],
    ['tree', 'Tree', 'Figures'],
    ['building', 'Building', 'Figures'],
  ].map(([id, name, category]) => Object.freeze({ id, name, category })));

  // The eight keys of a fields record in the host's order, each a text
  // (null when missing) or a flag (false when missing).
  const FIELD_KEYS = [['header', 'text'], ['footer', 'text'], ['show_slide_number', 'flag'], ['show_date', 'flag'],
    ['date_mode', 'text'], ['fixed_date', 'text'], ['skip_first_slide', 'flag'], ['number_only', 'flag']];

  function fieldsRecord(sent) {
    const fields = {};
    for (const [key, kind] of FIELD_KEYS) {
      fields[key] = kind === 'flag' ? sent[key] === true : (given(sent[key]) ? sent[key] : null);
    }
    return fields;
  }

  // What the stand-in keeps for the life of the page. Settings and templates
  // belong to the page and outlive any deck.
  const standin = {
    deck: null,
    settings: Object.create(null),
    templates: [],
    fileName: null,
    fileImage: null,
    changedOnDisk: false,
    saveAsTo: null,
    grantedExport: null,
    pptxOrigin: null,
    originKept: false,
    importAs: null,
    importSkipped: [],
    pptxRewrite: false,
    scanDelay: 0,
    originAsked: 0,
    fileWatch: [],
    revealed: [],
    exports: [],
  };

  // -- small helpers

  function refuse(sentence) {
    return new Error(sentence);
  }

  const own = (object, key) => Object.prototype.hasOwnProperty.call(object, key);
  const isNumber = (value) => typeof value === 'number' && !Number.isNaN(value);
  const pad = (n) => (n < 10 ? '0' : '') + n;

  function randomChars(count) {
    const alphabet = '0123456789abcdefghijklmnopqrstuvwxyz';
    const bytes = new Uint8Array(count);
    const crypto = root.crypto;
    if (crypto && typeof crypto.getRandomValues === 'function') crypto.getRandomValues(bytes);
    else for (let i = 0; i < count; i += 1) bytes[i] = Math.floor(Math.random() * 256);
    let out = '';
    for (const b of bytes) out += alphabet[b % 36];
    return out;
  }

  // A file name stamp: local date and time, then four random characters.
  function stamp() {
    const d = new Date();
    return d.getFullYear() + pad(d.getMonth() + 1) + pad(d.getDate()) + '-' +
      pad(d.getHours()) + pad(d.getMinutes()) + pad(d.getSeconds()) + '-' + randomChars(4);
  }

  function utf8Bytes(text) {
    return Array.from(new root.TextEncoder().encode(text));
  }

  const BASE64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';

  // Strict: a length that is a multiple of four, padding only at the end.
  function base64Bytes(text) {
    if (text.length % 4 !== 0 || !/^[A-Za-z0-9+/]*={0,2}$/.test(text)) return null;
    const bytes = [];
    for (let i = 0; i < text.length; i += 4) {
      const quad = text.slice(i, i + 4);
      const values = [...quad].map((ch) => (ch === '=' ? 0 : BASE64.indexOf(ch)));
      const n = (values[0] << 18) | (values[1] << 12) | (values[2] << 6) | values[3];
      bytes.push((n >> 16) & 255);
      if (quad[2] !== '=') bytes.push((n >> 8) & 255);
      if (quad[3] !== '=') bytes.push(n & 255);
    }
    return bytes;
  }

  // -- the deck

  function newSlide(title, transition) {
    const name = typeof title === 'string' ? title : 'Slide';
    return {
      title: name,
      // Escaped, as the host writes a title into markup.
      html: BLANK_SLIDE.replace(BLANK_TITLE, '<h1 class="title">' + escapeHtml(name) + '</h1>'),
      notes: '',
      transition: transition === undefined ? null : transition,
      hidden: false,
      section: null,
      duration_seconds: null,
      advance: null,
      facilitator: null,
      facilitatorFile: null,
      comments: [],
      narration: null,
    };
  }

  function freshDeck(title) {
    return {
      title: typeof title === 'string' ? title : 'Untitled Presentation',
      author: 'Unknown',
      description: '',
      aspect_ratio: 'auto',
      theme: Object.assign({}, DEFAULT_THEME),
      globalCss: '',
      slideSize: null,
      show: { loop_show: false, advance: 'manual', advance_seconds: null },
      fields: allOffFields(),
      tags: [],
      narration: null,
      slides: [newSlide('Title', 'fade')],
      files: {},
      data: {},
    };
  }

  function allOffFields() {
    return fieldsRecord({});
  }

  // A deck record handed to `seed`, with whatever it leaves out taken from a
  // fresh deck and a new slide, so that tests need only say what matters.
  function deckFrom(record) {
    const deck = freshDeck();
    const sent = copy(record);
    for (const key of Object.keys(sent)) {
      if (key !== 'slides') deck[key] = sent[key];
    }
    if (Array.isArray(sent.slides) && sent.slides.length > 0) {
      deck.slides = sent.slides.map((slide) => Object.assign(newSlide(slide && slide.title), slide));
    }
    return deck;
  }

  function need() {
    if (!standin.deck) throw refuse('No presentation loaded');
    return standin.deck;
  }

  function slideAt(index) {
    const deck = need();
    if (!Number.isInteger(index) || index < 0 || index >= deck.slides.length) {
      throw refuse('Slide index ' + index + ' out of range');
    }
    return deck.slides[index];
  }

  function info(deck) {
    return {
      title: deck.title,
      author: deck.author,
      description: deck.description,
      total_slides: deck.slides.length,
      theme: deck.theme === undefined ? null : deck.theme,
    };
  }

  function openDeck(deck) {
    standin.deck = deck;
    standin.fileName = null;
    standin.fileImage = null;
    standin.changedOnDisk = false;
    return info(deck);
  }

  function sizeStyle(deck) {
    const css = deck.slideSize && deck.slideSize.css;
    return typeof css === 'string' && !isBlank(css) ? css : '';
  }

  function fieldsFor(deck, slide) {
    return slide && slide.hide_fields ? null : deck.fields;
  }

  function refreshFurniture(deck) {
    const total = deck.slides.length;
    deck.slides.forEach((slide, i) => {
      slide.html = injectFields(slide.html, fieldsFor(deck, slide), i, total);
    });
  }

  // Every slide and facilitator slide gets the deck's styling again; the
  // effects stay as each slide has them.
  function regenerate(deck, sizeCss) {
    const size = sizeCss === undefined ? sizeStyle(deck) : sizeCss;
    for (const slide of deck.slides) {
      slide.html = applySlideCss(slide.html, deck.globalCss, deck.theme, undefined, size);
      if (typeof slide.facilitator === 'string') {
        slide.facilitator = applySlideCss(slide.facilitator, deck.globalCss, deck.theme, undefined, size);
        if (slide.facilitatorFile) deck.files[slide.facilitatorFile] = utf8Bytes(slide.facilitator);
      }
    }
  }

  function fileContent(deck) {
    return JSON.stringify(deck.slides.map((slide) => slide.html));
  }

  function recordSave() {
    standin.fileImage = fileContent(need());
  }

  function forgetOrigin() {
    standin.pptxOrigin = null;
    standin.originKept = false;
  }

  function isoNow() {
    return new Date().toISOString();
  }

  // The start tags that link to slide `id`, each without that link.
  function unlinkSlide(html, id) {
    const needle = 'data-od-action="slide:' + id + '"';
    let out = '';
    let copied = 0;
    let from = 0;
    for (;;) {
      const at = html.indexOf(needle, from);
      if (at < 0) break;
      from = at + needle.length;
      const open = html.lastIndexOf('<', at);
      const close = html.indexOf('>', from);
      if (open < copied || close < 0) continue;
      if (html.lastIndexOf('>', at) > open) continue;
      out += html.slice(copied, open) + withoutSlideAction(html.slice(open, close + 1));
      copied = close + 1;
      from = copied;
    }
    return copied === 0 ? html : out + html.slice(copied);
  }

  function unusedId(taken, make) {
    let id = make();
    while (taken.has(id)) id = make();
    return id;
  }

  // -- the handler table

  const nothing = () => null;
  const no = () => false;
  const emptyList = () => [];
  const offline = () => ({ status: 0, body: null });
  const desktopOnly = (sentence) => () => { throw refuse(sentence); };

  // The stand-in's handlers by command name, in declaration order (that order
  // is `COMMANDS`). Each takes the decoded argument object and answers a
  // value, a promise, or throws. Refusals are errors carrying the sentence,
  // except the few the host sends as a bare sentence, thrown as text here.
  const HANDLERS = {
    // Dialogs answered as cancelled, and the rest of the desktop's services.
    open_presentation_dialog: nothing,
    open_folder_dialog: nothing,
    choose_export_folder: nothing,
    save_export_file: nothing,
    export_to_folder: nothing,
    get_initial_path: nothing,
    convert_job: nothing,
    convert_save_deck: nothing,
    convert_done: nothing,
    launch_refusal: nothing,
    account_sign_out: nothing,
    open_recent: nothing,
    add_recent_file: nothing,
    remove_recent_file: nothing,
    export_narration: nothing,
    screenshot_take: nothing,
    import_image: nothing,
    import_asset: nothing,
    import_csv: nothing,
    clear_import_source: nothing,
    cache_platform_templates: nothing,
    cached_platform_templates: nothing,
    pdf_text_font: nothing,
    open_in_browser: nothing,
    cancel_sign_in: nothing,
    account_signed_in: no,
    set_stay_awake: no,
    keeps_pptx_source: no,
    can_update_in_place: no,
    get_recent_files: emptyList,
    narration_slide_lengths: emptyList,
    list_assets: emptyList,
    account_whoami: offline,
    account_destinations: offline,
    clear_macos_quarantine: () => 'not macOS',
    screenshot_sources: () => ({ mode: 'list', sources: [] }),
    account_exchange() { throw 'this needs the desktop app'; },
    begin_sign_in: desktopOnly('Signing in needs the desktop application.'),
    await_sign_in: desktopOnly('Signing in needs the desktop application.'),
    add_pdf_presentation_features: desktopOnly('Rewriting a PDF needs the desktop application.'),

    // Opening and saving.
    create_scratch_presentation() {
      forgetOrigin();
      return openDeck(freshDeck());
    },
    load_presentation() {
      forgetOrigin();
      return standin.deck ? info(standin.deck) : openDeck(freshDeck());
    },
    save_presentation() {
      need();
      if (standin.fileName && !standin.changedOnDisk) recordSave();
      return null;
    },
    save_as_odsl() {
      const path = standin.saveAsTo;
      if (path === null || path === undefined) return null;
      if (/\.pptx$/i.test(String(path))) {
        standin.grantedExport = path;
        return path;
      }
      need();
      standin.fileName = path;
      recordSave();
      standin.changedOnDisk = false;
      forgetOrigin();
      return path;
    },
    deck_file: () => standin.fileName,
    deck_origin() {
      standin.originAsked += 1;
      return standin.pptxOrigin;
    },
    prepare_origin_save() {
      const origin = standin.pptxOrigin;
      if (!origin) throw 'This deck was not opened from a PowerPoint file';
      let copyName = null;
      if (!standin.originKept) {
        const name = String(origin).split('/').pop();
        copyName = /\.pptx$/i.test(name) ? name.slice(0, -5) + '.original.pptx' : name + '.original.pptx';
        standin.originKept = true;
      }
      standin.grantedExport = origin;
      return { path: origin, copy: copyName };
    },
    reveal_in_folder() {
      if (!standin.fileName) throw 'Save the deck first. It is not a file on disk yet.';
      standin.revealed.push(standin.fileName);
      return null;
    },
    file_watch: (a) => watchCall('file_watch', a),
    file_unwatch: (a) => watchCall('file_unwatch', a),
    file_check: (a) => watchCall('file_check', a),
    file_keep(a) {
      standin.changedOnDisk = false;
      return watchCall('file_keep', a);
    },
    write_granted_export(a) {
      if (standin.grantedExport === null || a.path !== standin.grantedExport) {
        throw refuse('That file was not chosen in a Save As dialog');
      }
      standin.grantedExport = null;
      const bytes = Array.isArray(a.data) || typeof a.data === 'string' ? a.data.length : 0;
      standin.exports.push({ path: a.path, bytes });
      return a.path;
    },
    cleanup_scratch() {
      forgetOrigin();
      return null;
    },
    import_pptx() {
      if (standin.importAs === null || standin.importAs === undefined) return null;
      const summary = openDeck(freshDeck());
      standin.pptxOrigin = standin.importAs;
      standin.originKept = false;
      return { info: summary, slides: summary.total_slides, images: 0, skipped: copy(standin.importSkipped) };
    },
    import_source_bytes() {
      const delay = standin.scanDelay;
      if (!(delay > 0)) return null;
      return new Promise((resolve) => root.setTimeout(() => resolve(null), delay));
    },

    // The deck's slides.
    get_total_slides: () => need().slides.length,
    get_slide: (a) => slideAt(a.index).html,
    get_slide_raw(a) {
      const slide = slideAt(a.index);
      return {
        html: cleanForEditor(slide.html),
        global_css: need().globalCss,
        title: slide.title,
        notes: slide.notes ? slide.notes : null,
        transition: slide.transition,
        has_facilitator: typeof slide.facilitator === 'string',
      };
    },
    get_slide_info(a) {
      const slide = slideAt(a.index);
      return {
        title: slide.title,
        notes: slide.notes ? slide.notes : null,
        transition: slide.transition,
        has_facilitator: typeof slide.facilitator === 'string',
        section: slide.section ? slide.section : null,
      };
    },
    save_slide(a) {
      const deck = need();
      const slide = slideAt(a.index);
      if (typeof a.html === 'string') slide.html = a.html;
      if (typeof a.title === 'string') slide.title = a.title;
      if (a.notes !== undefined) slide.notes = a.notes;
      if (a.transition !== undefined) slide.transition = a.transition;
      const effects = given(a.effects_css) ? String(a.effects_css) : undefined;
      if (effects !== undefined) slide.effectsCss = effects;
      slide.html = applySlideCss(slide.html, deck.globalCss, deck.theme, effects, sizeStyle(deck));
      slide.html = injectFields(slide.html, fieldsFor(deck, slide), a.index, deck.slides.length);
      return null;
    },
    add_slide(a) {
      const deck = need();
      const count = deck.slides.length;
      const title = typeof a.title === 'string' ? a.title : 'Slide ' + (count + 1);
      const slide = newSlide(title);
      if (typeof a.html === 'string') slide.html = a.html;
      slide.html = applySlideCss(slide.html, deck.globalCss, deck.theme, undefined, sizeStyle(deck));
      const after = Number.isFinite(a.after_index) ? Math.trunc(a.after_index) : count - 1;
      const at = Math.min(Math.max(after + 1, 0), count);
      deck.slides.splice(at, 0, slide);
      refreshFurniture(deck);
      return at;
    },
    duplicate_slide(a) {
      const deck = need();
      const twin = copy(slideAt(a.index));
      twin.title += ' (copy)';
      for (const key of ['id', 'cue_seconds', 'cue_end_seconds']) delete twin[key];
      twin.section = null;
      twin.comments = [];
      twin.facilitator = null;
      twin.facilitatorFile = null;
      deck.slides.splice(a.index + 1, 0, twin);
      refreshFurniture(deck);
      return a.index + 1;
    },
    delete_slide(a) {
      const deck = need();
      const slide = slideAt(a.index);
      if (deck.slides.length === 1) throw refuse('A presentation needs at least one slide');
      sections().passOn(deck.slides, a.index);
      deck.slides.splice(a.index, 1);
      if (typeof slide.id === 'string' && /^[A-Za-z0-9_-]+$/.test(slide.id)) {
        for (const other of deck.slides) other.html = unlinkSlide(other.html, slide.id);
      }
      refreshFurniture(deck);
      return null;
    },
    reorder_slides(a) {
      const deck = need();
      const order = a.new_order;
      const count = deck.slides.length;
      // An order that names a slide twice or not at all would lose slides.
      const whole = Array.isArray(order) && order.length === count &&
        order.every((old) => Number.isInteger(old) && old >= 0 && old < count) &&
        new Set(order).size === count;
      if (!whole) throw refuse('reorder_slides wants the whole new order');
      const rules = sections();
      const opener = rules.movedOpener(order, deck.slides);
      if (opener !== null) rules.passOn(deck.slides, opener);
      deck.slides = order.map((old) => deck.slides[old]);
      refreshFurniture(deck);
      return null;
    },
    set_slide_hidden(a) {
      const deck = need();
      const slide = slideAt(a.index);
      const hidden = a.hidden === true;
      if (hidden && deck.slides.every((other) => other === slide || other.hidden)) {
        throw refuse('That is the last slide still showing');
      }
      slide.hidden = hidden;
      return hidden;
    },
    set_slide_section(a) {
      const name = typeof a.name === 'string' ? trimWhite(a.name) : '';
      if ([...name].length > 200) throw refuse('A section name can be at most 200 characters');
      const slide = slideAt(a.index);
      slide.section = name === '' ? null : name;
      return slide.section;
    },
    get_slide_ids: () => need().slides.map((slide) => (slide.id === undefined ? null : slide.id)),
    ensure_slide_id(a) {
      const deck = need();
      const slide = slideAt(a.index);
      if (!slide.id) {
        const taken = new Set(deck.slides.map((other) => other.id));
        slide.id = unusedId(taken, () => randomChars(8));
      }
      return slide.id;
    },
    get_slide_hide_fields: (a) => slideAt(a.index).hide_fields === true,
    set_slide_hide_fields(a) {
      const deck = need();
      const slide = slideAt(a.index);
      slide.hide_fields = a.hide === true;
      refreshFurniture(deck);
      return slide.hide_fields;
    },
    inline_slide_images(a) {
      let html = textOr(a.html, '');
      const deck = standin.deck;
      if (deck && isNumber(a.index)) {
        html = injectFields(html, fieldsFor(deck, deck.slides[a.index]), a.index, deck.slides.length);
      }
      const size = deck ? sizeStyle(deck) : '';
      if (size !== '') html = appendMarkedBlock(html, size);
      return html;
    },
    open_external(a) {
      const url = a.url;
      if (typeof url !== 'string' || !/^(https?:\/\/|mailto:)/i.test(url) || /[\s"<>]/.test(url)) {
        throw refuse('That address is not one a link may open');
      }
      return null;
    },

    // Timing, show and narration.
    set_slide_duration(a) {
      const slide = slideAt(a.index);
      slide.duration_seconds = isNumber(a.seconds) && a.seconds > 0 ? a.seconds : null;
      return null;
    },
    set_slide_advance(a) {
      const slide = slideAt(a.index);
      const mode = a.mode;
      if (mode === undefined || mode === null || mode === '' || mode === 'manual') {
        slide.advance = null;
        return null;
      }
      if (mode !== 'after' && mode !== 'at') throw refuse('Unknown advance mode: ' + mode);
      const seconds = typeof a.seconds === 'number' ? a.seconds : 0;
      if (!Number.isFinite(seconds) || seconds < 0) throw refuse('A timing must be zero or more seconds');
      if (mode === 'after' && seconds === 0) throw refuse('A slide has to be held for longer than that');
      slide.advance = { mode, seconds };
      return null;
    },
    set_slide_cue(a) {
      const slide = slideAt(a.index);
      if (!given(a.seconds)) {
        delete slide.cue_seconds;
        return null;
      }
      if (typeof a.seconds !== 'number' || !Number.isFinite(a.seconds) || a.seconds < 0) {
        throw refuse('A cue is a position in the track, in seconds');
      }
      slide.cue_seconds = a.seconds;
      return null;
    },
    set_slide_cue_end(a) {
      const slide = slideAt(a.index);
      if (!given(a.seconds)) {
        delete slide.cue_end_seconds;
        return null;
      }
      if (typeof a.seconds !== 'number' || !Number.isFinite(a.seconds) || a.seconds < 0) {
        throw refuse('An end is a position in the track, in seconds');
      }
      if (!isNumber(slide.cue_seconds)) throw refuse('Give the slide a cue before saying where it ends');
      if (!(a.seconds > slide.cue_seconds)) throw refuse('A section has to end after it starts');
      slide.cue_end_seconds = a.seconds;
      return null;
    },
    get_show_setup() {
      const deck = standin.deck;
      if (!deck) {
        return { loop_show: false, advance: 'manual', hidden: [], durations: [], advances: [], default_seconds: null };
      }
      return {
        loop_show: deck.show.loop_show,
        advance: deck.show.advance,
        hidden: hiddenIndexes(deck),
        durations: deck.slides.map((slide) => (isNumber(slide.duration_seconds) ? slide.duration_seconds : null)),
        advances: deck.slides.map((slide) => slide.advance || null),
        default_seconds: deck.show.advance_seconds === undefined ? null : deck.show.advance_seconds,
      };
    },
    set_show_setup(a) {
      const deck = need();
      deck.show = {
        loop_show: !!a.loop_show,
        advance: typeof a.advance === 'string' && a.advance !== '' ? a.advance : 'manual',
        advance_seconds: isNumber(a.advance_seconds) && a.advance_seconds > 0 ? a.advance_seconds : null,
      };
      return null;
    },
    get_narration() {
      const deck = need();
      const narration = deck.narration;
      const cueOf = (slide) => (isNumber(slide.cue_seconds) ? slide.cue_seconds : null);
      const shown = deck.slides.map((slide, i) => [slide, i]).filter(([slide]) => !slide.hidden);
      const untimed = shown.filter(([slide]) => cueOf(slide) === null).map(([, i]) => i);
      return {
        file: narration ? narration.file : null,
        duration_seconds: narration ? narration.duration_seconds : null,
        autoplay: narration ? narration.autoplay === true : false,
        cues: deck.slides.map(cueOf),
        timed: !!narration && untimed.length === 0,
        untimed,
        ends: deck.slides.map((slide) => (isNumber(slide.cue_end_seconds) ? slide.cue_end_seconds : null)),
        hidden: deck.slides.map((slide) => slide.hidden === true),
      };
    },
    set_narration(a) {
      const deck = need();
      deck.narration = {
        file: typeof a.file === 'string' && a.file !== '' ? a.file : null,
        duration_seconds: isNumber(a.duration_seconds) ? a.duration_seconds : null,
        autoplay: deck.narration ? deck.narration.autoplay === true : false,
      };
      return null;
    },
    clear_narration() {
      const deck = need();
      if (deck.narration && deck.narration.file) delete deck.files[deck.narration.file];
      deck.narration = null;
      for (const slide of deck.slides) {
        delete slide.cue_seconds;
        delete slide.cue_end_seconds;
      }
      return null;
    },
    set_narration_autoplay(a) {
      const deck = need();
      if (deck.narration) deck.narration.autoplay = a.autoplay === true;
      return null;
    },
    read_narration_bytes() {
      const deck = need();
      const file = deck.narration && deck.narration.file;
      if (!file) throw refuse('This deck has no narration track');
      return own(deck.files, file) ? deck.files[file] : [];
    },
    save_recording(a) {
      const deck = need();
      let ext = typeof a.ext === 'string' ? trimWhite(a.ext) : 'webm';
      if (ext.startsWith('.')) ext = ext.slice(1);
      ext = ext.toLowerCase() || 'webm';
      const name = 'audio/narration-' + stamp() + '.' + ext;
      deck.files[name] = Array.isArray(a.bytes) ? a.bytes : [];
      return name;
    },

    // Theme, style sheet, size and fields.
    get_theme_css: () => themeCss(standin.deck ? standin.deck.theme : DEFAULT_THEME),
    get_global_css: () => need().globalCss,
    save_global_css(a) {
      const deck = need();
      deck.globalCss = textOr(a.css, '');
      regenerate(deck);
      return null;
    },
    get_slide_size: () => (standin.deck ? standin.deck.slideSize : null),
    set_slide_size(a) {
      const deck = need();
      const size = a.size;
      const kept = size && typeof size === 'object' && !Array.isArray(size) &&
        (size.mode === 'fixed' || given(size.preset));
      deck.slideSize = kept ? size : null;
      regenerate(deck, sizeStyle(deck));
      return null;
    },
    get_deck_fields: () => (standin.deck ? standin.deck.fields : allOffFields()),
    set_deck_fields(a) {
      const deck = need();
      const sent = a.fields && typeof a.fields === 'object' ? a.fields : {};
      deck.fields = fieldsRecord(sent);
      refreshFurniture(deck);
      return null;
    },
    update_manifest_metadata(a) {
      const deck = need();
      if (typeof a.title === 'string') deck.title = a.title;
      if (typeof a.author_name === 'string') deck.author = a.author_name;
      if (typeof a.description === 'string') deck.description = a.description;
      if (Array.isArray(a.tags)) deck.tags = a.tags;
      if (a.theme && typeof a.theme === 'object' && !Array.isArray(a.theme)) {
        deck.theme = a.theme;
        regenerate(deck);
      }
      return null;
    },

    // Facilitator slides, comments, settings, data and libraries.
    get_facilitator_slide_raw(a) {
      const slide = slideAt(a.index);
      if (typeof slide.facilitator !== 'string') return null;
      return {
        html: cleanForEditor(slide.facilitator),
        global_css: need().globalCss,
        title: slide.title,
        notes: null,
        transition: null,
        has_facilitator: true,
      };
    },
    create_facilitator_slide(a) {
      const deck = need();
      const slide = slideAt(a.index);
      if (typeof slide.facilitator === 'string' && slide.facilitatorFile) return slide.facilitatorFile;
      const name = 'slide-' + stamp() + '.html';
      slide.facilitator = BLANK_SLIDE;
      slide.facilitatorFile = name;
      deck.files[name] = utf8Bytes(BLANK_SLIDE);
      return name;
    },
    save_facilitator_slide(a) {
      const deck = need();
      const slide = slideAt(a.index);
      // Without a pairing there is no member to update; the host refuses too.
      if (typeof slide.facilitator !== 'string') throw refuse('This slide has no facilitator slide');
      slide.facilitator = textOr(a.html, '');
      if (slide.facilitatorFile) deck.files[slide.facilitatorFile] = utf8Bytes(slide.facilitator);
      return null;
    },
    remove_facilitator_slide(a) {
      const deck = need();
      const slide = slideAt(a.index);
      if (slide.facilitatorFile) delete deck.files[slide.facilitatorFile];
      slide.facilitator = null;
      slide.facilitatorFile = null;
      return null;
    },
    get_comments(a) {
      const deck = standin.deck;
      const slide = deck && Number.isInteger(a.index) ? deck.slides[a.index] : undefined;
      return slide ? slide.comments : [];
    },
    add_comment(a) {
      const slide = slideAt(a.index);
      const text = typeof a.text === 'string' ? trimWhite(a.text) : '';
      if (text === '') throw refuse('A comment needs some text');
      let thread = null;
      if (given(a.reply_to)) {
        const answered = slide.comments.find((c) => c.id === a.reply_to);
        if (!answered) throw refuse('The comment being answered is gone');
        thread = answered.reply_to || answered.id;
      }
      // The count can repeat once a comment is gone, so the suffix moves on
      // until the id is free.
      const taken = new Set(slide.comments.map((c) => c.id));
      const ms = Date.now();
      let n = slide.comments.length;
      let id = ms + '-' + n;
      while (taken.has(id)) id = ms + '-' + (++n);
      const comment = {
        id,
        author: typeof a.author === 'string' ? a.author : '',
        text,
        created: isoNow(),
        resolved: false,
      };
      if (thread !== null) comment.reply_to = thread;
      slide.comments.push(comment);
      return comment;
    },
    update_comment(a) {
      const slide = slideAt(a.index);
      if (!slide.comments.some((c) => c.id === a.id)) throw refuse('No such comment: ' + a.id);
      const inThread = (c) => c.id === a.id || c.reply_to === a.id;
      if (a.delete === true) {
        slide.comments = slide.comments.filter((c) => !inThread(c));
      } else if (typeof a.resolved === 'boolean') {
        for (const c of slide.comments) if (inThread(c)) c.resolved = a.resolved;
      }
      return null;
    },
    get_setting(a) {
      const key = String(a.key);
      return own(standin.settings, key) ? standin.settings[key] : null;
    },
    set_setting(a) {
      standin.settings[String(a.key)] = a.value === undefined ? null : a.value;
      return null;
    },
    list_data_files: () => Object.keys(need().data).sort(),
    read_data_file(a) {
      const deck = need();
      if (typeof a.name !== 'string' || !own(deck.data, a.name)) throw refuse('No such file: ' + a.name);
      return deck.data[a.name];
    },
    write_data_file(a) {
      const deck = need();
      let name = a.name;
      if (!given(name)) {
        let n = 1;
        while (own(deck.data, 'data/chart-' + n + '.csv')) n += 1;
        name = 'data/chart-' + n + '.csv';
      }
      if (typeof name !== 'string' || !/^data\/[^/]+\.csv$/.test(name)) {
        throw refuse("Chart data has to be a CSV in the deck's data folder");
      }
      deck.data[name] = textOr(a.text, '');
      return name;
    },
    save_screenshot(a) {
      const deck = need();
      const m = typeof a.dataUrl === 'string' && /^data:image\/(png|jpeg);base64,(.*)$/s.exec(a.dataUrl);
      const bytes = m ? base64Bytes(m[2]) : null;
      if (!bytes) throw refuse('A screenshot must be a PNG or a JPEG');
      const name = 'images/screenshot-' + stamp() + (m[1] === 'png' ? '.png' : '.jpg');
      deck.files[name] = bytes;
      return './' + name;
    },
    list_user_templates: () => standin.templates,
    save_user_template(a) {
      const name = typeof a.name === 'string' ? trimWhite(a.name) : '';
      if (name === '') throw refuse('Template name cannot be empty');
      const template = { id: 'tpl-' + stamp(), name, html: textOr(a.html, ''), created: isoNow() };
      standin.templates.push(template);
      return template;
    },
    list_model_library: () => MODELS,
    add_library_model(a) {
      if (!MODELS.some((model) => model.id === a.id)) throw refuse('No such model: ' + a.id);
      const deck = need();
      const name = 'models/' + a.id + '.glb';
      if (!own(deck.files, name)) deck.files[name] = [];
      return name;
    },
    add_pptx_transitions: (a) => pptxPass(a),
    add_pptx_comments: (a) => pptxPass(a),
    keep_pptx_source(a) {
      return {
        data: a.data,
        report: {
          whole: 0,
          spliced: 0,
          new: Array.isArray(a.slides) ? a.slides.length : 0,
          shapes: 0,
          animationsDropped: 0,
          notKept: 'the deck keeps no original',
          refused: [],
        },
      };
    },

    // Set-up and read-back, which the host does not have: they put the
    // stand-in into the situations a desktop produces and read what it saw.
    standin_setup(a) {
      if (a.save_as_to !== undefined) standin.saveAsTo = a.save_as_to;
      if (a.origin !== undefined) {
        standin.pptxOrigin = a.origin;
        standin.originKept = false;
        standin.fileName = null;
        standin.fileImage = null;
      }
      if (a.import_as !== undefined) {
        standin.importAs = a.import_as;
        standin.importSkipped = Array.isArray(a.import_skipped) ? a.import_skipped : [];
      } else if (a.import_skipped !== undefined) {
        standin.importSkipped = Array.isArray(a.import_skipped) ? a.import_skipped : [];
      }
      if (a.pptx_rewrite !== undefined) standin.pptxRewrite = a.pptx_rewrite === true;
      if (a.scan_delay_ms !== undefined) standin.scanDelay = isNumber(a.scan_delay_ms) ? a.scan_delay_ms : 0;
      if (a.file !== undefined) {
        if (typeof a.file === 'string' && a.file !== '') {
          standin.fileName = a.file;
          standin.fileImage = standin.deck ? fileContent(standin.deck) : null;
        } else {
          standin.fileName = null;
          standin.fileImage = null;
        }
      }
      if (a.changed_on_disk !== undefined) standin.changedOnDisk = a.changed_on_disk === true;
      return null;
    },
    standin_file_image: () => standin.fileImage,
    standin_origin_asked: () => standin.originAsked,
    standin_revealed: () => standin.revealed,
    standin_file_watch: () => standin.fileWatch,
    standin_written_exports: () => standin.exports,
  };

  function watchCall(command, a) {
    standin.fileWatch.push({ command, id: a.id === undefined ? null : a.id });
    return null;
  }

  function pptxPass(a) {
    if (!standin.pptxRewrite) throw refuse('Rewriting a PowerPoint file needs the desktop application.');
    return a.data;
  }

  function hiddenIndexes(deck) {
    const out = [];
    deck.slides.forEach((slide, i) => { if (slide.hidden) out.push(i); });
    return out;
  }

  function sections() {
    const rules = root.DeckSections || (typeof require === 'function' ? require('./sections.js') : null);
    if (!rules) throw new Error('deckio needs sections to be loaded before it.');
    return rules;
  }

  const COMMANDS = Object.freeze(Object.keys(HANDLERS));

  function noStandin(cmd) {
    return new Error('No browser stand-in for the command ' + cmd +
      '. Add one to deckio or the control that calls it cannot be tested outside the desktop.');
  }

  function callStandin(cmd, args) {
    if (!own(HANDLERS, cmd)) {
      return Promise.reject(noStandin(cmd));
    }
    try {
      const decoded = decode(copy(args === undefined || args === null ? {} : args));
      const answer = HANDLERS[cmd](decoded);
      if (answer && typeof answer.then === 'function') {
        return Promise.resolve(answer).then(copy);
      }
      return Promise.resolve(copy(answer));
    } catch (err) {
      return Promise.reject(err);
    }
  }

  // -- seed, digest, reset: putting a deck in and reading it back whole

  function seed(record) {
    const deck = record && typeof record === 'object' ? deckFrom(record) : freshDeck();
    return copy(openDeck(deck));
  }

  function digest() {
    const deck = standin.deck;
    if (!deck) return 'no deck';
    const orNull = (value) => (value === undefined ? null : value);
    return JSON.stringify({
      title: deck.title,
      author: deck.author,
      description: deck.description,
      theme: orNull(deck.theme),
      fields: orNull(deck.fields),
      show: orNull(deck.show),
      slideSize: orNull(deck.slideSize),
      globalCss: deck.globalCss,
      narration: orNull(deck.narration),
      settings: standin.settings,
      templates: standin.templates.length,
      files: Object.keys(deck.files).sort(),
      slides: deck.slides.map((slide) => ({
        title: slide.title,
        notes: orNull(slide.notes),
        transition: orNull(slide.transition),
        hidden: slide.hidden === true,
        section: slide.section ? slide.section : null,
        duration_seconds: orNull(slide.duration_seconds),
        advance: orNull(slide.advance),
        cue_seconds: orNull(slide.cue_seconds),
        cue_end_seconds: orNull(slide.cue_end_seconds),
        effectsCss: orNull(slide.effectsCss),
        facilitator: typeof slide.facilitator === 'string',
        comments: Array.isArray(slide.comments) ? slide.comments.length : 0,
      })),
    });
  }

  function reset() {
    standin.deck = null;
    standin.fileName = null;
    standin.fileImage = null;
    standin.changedOnDisk = false;
    standin.saveAsTo = null;
  }

  // ---- published operations ---------------------------------------------------

  function invoke(cmd, args) {
    const shell = findShell();
    if (shell) {
      try {
        return shell.core.invoke(cmd, args === undefined || args === null ? {} : args);
      } catch (err) {
        return Promise.reject(err);
      }
    }
    // Same form as the host's refusals: a bare sentence.
    if (onAppOrigin()) return Promise.reject(bridgeMissing(String(cmd)));
    return callStandin(String(cmd), args);
  }

  function hasBackend() {
    return !!findShell();
  }

  const resolved = (value) => () => Promise.resolve(value);

  function windowShim() {
    return {
      setTitle: resolved(undefined),
      isFullscreen: resolved(false),
      setFullscreen: resolved(undefined),
      close: resolved(undefined),
      show: resolved(undefined),
      onCloseRequested: () => Promise.resolve(function unlisten() {}),
      destroy: resolved(undefined),
    };
  }

  function getCurrentWindow() {
    const shell = findShell();
    if (shell && offersWindow(shell)) return shell.window.getCurrentWindow();
    return windowShim();
  }

  return {
    invoke,
    withoutSlideAction,
    themeCss,
    fieldsBlock,
    injectFields,
    applySlideCss,
    getCurrentWindow,
    seed,
    digest,
    reset,
    hasBackend,
    COMMANDS,
  };
});
