/* Transitions: the one vocabulary of slide transitions.
 *
 * A slide file is a whole document that knows nothing of the slide before
 * it, so a transition is the arriving slide's half only: an animation on
 * its own body that plays whenever the document loads, in the editor's
 * preview, the show, the presenter window and a browser alike. The names
 * are the ones stored in a slide's `transition`; the styles, labels and the
 * PDF and PowerPoint answers all come from the one table below. Pure: it
 * reads no document and no global.
 */
(function (root, factory) {
  'use strict';
  const Transitions = factory();
  if (typeof module === 'object' && module && module.exports) {
    module.exports = Transitions;
  } else {
    root.Transitions = Transitions;
  }
})(typeof window !== 'undefined' ? window : globalThis, function () {
  'use strict';

  const PREFIX = 'od-t-';
  const DEFAULT_DURATION = '0.4s';
  const BLIND_COUNT = 8;

  const EFFECTS_START = '/* === OVRADECK EFFECTS === */';
  const EFFECTS_END = '/* === END EFFECTS === */';

  // Bands drawn as explicit polygons rather than a repeating mask, so each
  // band grows in place and the points interpolate one for one.
  function blindsPolygon(fraction, vertical) {
    const band = 100 / BLIND_COUNT;
    const size = band * fraction;
    const points = [];
    for (let i = 0; i < BLIND_COUNT; i += 1) {
      const a = (i * band).toFixed(3) + '%';
      const b = (i * band + size).toFixed(3) + '%';
      if (vertical) points.push(a + ' 0', b + ' 0', b + ' 100%', a + ' 100%');
      else points.push('0 ' + a, '100% ' + a, '100% ' + b, '0 ' + b);
    }
    return 'polygon(' + points.join(', ') + ')';
  }

  const CLIP_FULL = 'clip-path: inset(0 0 0 0)';
  const SLIDE_IN = 'transform: none';
  const pdf = (style, more) => Object.freeze(Object.assign({ style }, more || {}));

  // [name, label, from, to, pdf, pptx, extra]; the order is every gallery's.
  const ROWS = [
    ['none', 'None', null, null, null, null],
    ['fade', 'Fade', 'opacity: 0', 'opacity: 1', pdf('Fade'), 'fade'],
    ['dissolve', 'Dissolve', 'opacity: 0', 'opacity: 1', pdf('Dissolve'), 'dissolve', { timing: 'steps(12, end)' }],
    ['push-left', 'Push from left', 'transform: translateX(-100%)', SLIDE_IN, pdf('Push', { di: 0 }), 'push'],
    ['push-right', 'Push from right', 'transform: translateX(100%)', SLIDE_IN, pdf('Push', { di: 180 }), 'push'],
    ['push-top', 'Push from top', 'transform: translateY(-100%)', SLIDE_IN, pdf('Push', { di: 270 }), 'push'],
    ['push-bottom', 'Push from bottom', 'transform: translateY(100%)', SLIDE_IN, pdf('Push', { di: 90 }), 'push'],
    ['wipe-left', 'Wipe from left', 'clip-path: inset(0 100% 0 0)', CLIP_FULL, pdf('Wipe', { di: 0 }), 'wipe'],
    ['wipe-right', 'Wipe from right', 'clip-path: inset(0 0 0 100%)', CLIP_FULL, pdf('Wipe', { di: 180 }), 'wipe'],
    ['wipe-top', 'Wipe from top', 'clip-path: inset(0 0 100% 0)', CLIP_FULL, pdf('Wipe', { di: 270 }), 'wipe'],
    ['wipe-bottom', 'Wipe from bottom', 'clip-path: inset(100% 0 0 0)', CLIP_FULL, pdf('Wipe', { di: 90 }), 'wipe'],
    ['split-h', 'Split horizontal', 'clip-path: inset(50% 0 50% 0)', CLIP_FULL, pdf('Split', { dm: 'H', m: 'O' }), 'split'],
    ['split-v', 'Split vertical', 'clip-path: inset(0 50% 0 50%)', CLIP_FULL, pdf('Split', { dm: 'V', m: 'O' }), 'split'],
    ['blinds-h', 'Blinds horizontal', 'clip-path: ' + blindsPolygon(0, false), 'clip-path: ' + blindsPolygon(1, false),
      pdf('Blinds', { dm: 'H' }), 'blinds'],
    ['blinds-v', 'Blinds vertical', 'clip-path: ' + blindsPolygon(0, true), 'clip-path: ' + blindsPolygon(1, true),
      pdf('Blinds', { dm: 'V' }), 'blinds'],
    ['box', 'Box', 'clip-path: inset(50% 50% 50% 50%)', CLIP_FULL, pdf('Box', { m: 'O' }), 'box'],
    ['zoom-in', 'Zoom in', 'opacity: 0; transform: scale(0.85)', 'opacity: 1; transform: none',
      pdf('Fly', { approximate: true }), 'zoom'],
    ['zoom-out', 'Zoom out', 'opacity: 0; transform: scale(1.15)', 'opacity: 1; transform: none',
      pdf('Fly', { approximate: true }), 'zoom'],
    ['flip', 'Flip', 'opacity: 0; transform: perspective(120vmin) rotateY(90deg)',
      'opacity: 1; transform: perspective(120vmin) rotateY(0)', pdf('Fade', { approximate: true }), 'flip'],
    // Cover plays exactly as push does, so pickers leave it out; decks and
    // exports still carry it.
    ['cover-left', 'Cover from left', 'transform: translateX(-100%)', SLIDE_IN, pdf('Cover', { di: 0 }), 'cover',
      { hidden: true }],
    ['cover-right', 'Cover from right', 'transform: translateX(100%)', SLIDE_IN, pdf('Cover', { di: 180 }), 'cover',
      { hidden: true }],
    ['cover-top', 'Cover from top', 'transform: translateY(-100%)', SLIDE_IN, pdf('Cover', { di: 270 }), 'cover',
      { hidden: true }],
    ['cover-bottom', 'Cover from bottom', 'transform: translateY(100%)', SLIDE_IN, pdf('Cover', { di: 90 }), 'cover',
      { hidden: true }],
  ];

  const TRANSITIONS = {};
  for (const [name, label, from, to, pdfRecord, pptx, extra] of ROWS) {
    const entry = { label };
    if (from !== null) {
      entry.from = from;
      entry.to = to;
    }
    if (extra && extra.timing) entry.timing = extra.timing;
    entry.pdf = pdfRecord;
    entry.pptx = pptx;
    if (extra && extra.hidden) entry.hidden = true;
    TRANSITIONS[name] = Object.freeze(entry);
  }
  Object.freeze(TRANSITIONS);

  const NAMES = Object.freeze(ROWS.map((row) => row[0]));

  // Names earlier builds wrote; they resolve for ever and are never rewritten
  // unless the user picks another transition.
  const LEGACY = Object.freeze({
    'slide-left': 'push-left',
    'slide-right': 'push-right',
    zoom: 'zoom-in',
    'split-in': 'split-h',
    blinds: 'blinds-h',
  });

  const SUFFIXES = ['left', 'right', 'top', 'bottom', 'h', 'v', 'in', 'out'];
  const IMPORTED = /^pptx:[^|]+\|([a-z-]+)$/;
  const own = (table, key) => Object.prototype.hasOwnProperty.call(table, key);

  /** The canonical name of a stored transition name, or null. */
  function resolve(name) {
    const text = String(name === null || name === undefined ? '' : name).trim().toLowerCase();
    if (text === '') return null;
    if (text.startsWith('pptx:')) {
      // An imported effect this library does not play shows the file's own
      // fallback when it names one.
      const m = IMPORTED.exec(text);
      return m ? resolve(m[1]) : null;
    }
    if (own(LEGACY, text)) return LEGACY[text];
    return own(TRANSITIONS, text) ? text : null;
  }

  function entryOf(name) {
    const canonical = resolve(name);
    return canonical === null ? null : { name: canonical, entry: TRANSITIONS[canonical] };
  }

  function galleryNames() {
    return NAMES.filter((name) => !TRANSITIONS[name].hidden);
  }

  /** {base, direction}: the effect and the edge a name arrives from. */
  function parts(name) {
    const canonical = resolve(name);
    if (canonical === null || canonical === 'none') return { base: 'none', direction: null };
    for (const suffix of SUFFIXES) {
      const tail = '-' + suffix;
      if (canonical.length > tail.length && canonical.endsWith(tail)) {
        return { base: canonical.slice(0, -tail.length), direction: suffix };
      }
    }
    return { base: canonical, direction: null };
  }

  function baseNames() {
    const seen = [];
    for (const name of galleryNames()) {
      const base = parts(name).base;
      if (!seen.includes(base)) seen.push(base);
    }
    return seen;
  }

  function directionsFor(base) {
    const out = [];
    for (const name of NAMES) {
      const p = parts(name);
      if (p.base === base && p.direction !== null && !out.includes(p.direction)) out.push(p.direction);
    }
    return out;
  }

  // Keeps the current direction when the new effect has it, else takes the
  // effect's first. Answers the canonical name, so a pick never stores a
  // legacy one.
  function compose(base, direction) {
    const b = base === null || base === undefined ? '' : String(base);
    if (b === '' || b === 'none') return 'none';
    if (direction !== null && direction !== undefined && direction !== '') {
      const composed = resolve(b + '-' + direction);
      if (composed !== null) return composed;
    }
    const itself = resolve(b);
    if (itself !== null) return itself;
    const first = directionsFor(b)[0];
    return first === undefined ? 'none' : resolve(b + '-' + first);
  }

  function keyframeName(name) {
    return PREFIX + name;
  }

  function keyframesFor(name) {
    const found = entryOf(name);
    if (!found || !found.entry.from) return '';
    return '@keyframes ' + PREFIX + found.name + ' {\n  from { ' + found.entry.from + ' }\n  to { ' +
      found.entry.to + ' }\n}';
  }

  function ruleFor(name, duration) {
    const found = entryOf(name);
    if (!found || !found.entry.from) return '';
    const time = duration === null || duration === undefined || duration === '' ? DEFAULT_DURATION : String(duration);
    const timing = found.entry.timing ? ' ' + found.entry.timing : '';
    // `both` holds the first frame until the animation starts, so a slide
    // never shows fully drawn for a frame before it wipes in.
    return 'body { animation: ' + PREFIX + found.name + ' ' + time + timing + ' both }';
  }

  function cssFor(name, duration) {
    const keyframes = keyframesFor(name);
    return keyframes === '' ? '' : keyframes + '\n' + ruleFor(name, duration);
  }

  function pdfFor(name) {
    const found = entryOf(name);
    return found ? found.entry.pdf : null;
  }

  function pptxFor(name) {
    const found = entryOf(name);
    return found ? found.entry.pptx : null;
  }

  function isApproximate(name) {
    const record = pdfFor(name);
    return !!(record && record.approximate === true);
  }

  function isRecord(value) {
    return value !== null && typeof value === 'object' && !Array.isArray(value);
  }

  const SPEEDS = Object.freeze({ fast: '0.5s', med: '0.75s', slow: '1s' });

  /** The imported file's own duration while its settings are untouched. */
  function importDuration(source) {
    if (!isRecord(source) || source.settingsChanged === true || source.retained === false) return null;
    const ms = source.durationMs;
    if (ms !== null && ms !== undefined) {
      if (typeof ms !== 'number' || !Number.isInteger(ms) || ms < 0 || ms > 4294967295) return null;
      return ms === 0 ? '0.01s' : String(ms / 1000) + 's';
    }
    return typeof source.speed === 'string' && own(SPEEDS, source.speed) ? SPEEDS[source.speed] : null;
  }

  /** The paragraph the transition pane shows for an imported transition. */
  function importNote(name, source) {
    if (!isRecord(source)) return '';
    const found = entryOf(name);
    let note = '';
    if (source.unsupported === true) {
      const effect = typeof source.effect === 'string' ? source.effect : 'transition';
      note += 'PowerPoint ' + effect + ' is not played here. ' +
        (found ? 'The file\'s ' + found.entry.label + ' fallback is shown. ' : 'No preview effect is substituted. ');
    }
    if (source.settingsChanged === true) {
      note += 'Transition or timing settings changed, so the original transition will not be restored on ' +
        'PowerPoint export. ';
    } else if (source.retained === false) {
      note += 'The PowerPoint original could not be retained in this deck. ';
    } else {
      note += 'Original transition timing is retained for PowerPoint export while these settings are unchanged. ';
    }
    const duration = found ? importDuration(source) : null;
    note += duration !== null
      ? 'Preview uses the imported duration (' + duration + ') and OvraDeck\'s navigation.'
      : 'Preview uses OvraDeck\'s default duration and navigation.';
    return note;
  }

  function isSpaceChar(ch) {
    return ch === ' ' || ch === '\t' || ch === '\n' || ch === '\r' || ch === '\f';
  }

  // Where the first head start tag ends, or -1. One forward pass: a quoted
  // value may hold ">", and a tag left open runs to the end of the text, so
  // no later "<head" can start a tag either.
  function headTagEnd(html) {
    const lower = html.toLowerCase();
    let from = 0;
    for (;;) {
      const at = lower.indexOf('<head', from);
      if (at < 0) return -1;
      let i = at + 5;
      const next = html[i];
      if (next !== '>' && next !== '/' && !isSpaceChar(next)) {
        from = i;
        continue;
      }
      while (i < html.length) {
        const ch = html[i];
        if (ch === '>') return i + 1;
        if (ch === '"' || ch === '\'') {
          const close = html.indexOf(ch, i + 1);
          if (close < 0) return -1;
          i = close + 1;
        } else {
          i += 1;
        }
      }
      return -1;
    }
  }

  /** A slide that the editor never saved, with its imported transition. */
  function withImportedEffect(html, name, source) {
    if (!isRecord(source) || typeof html !== 'string' || html.includes(EFFECTS_START)) return html;
    const css = cssFor(name, importDuration(source));
    if (css === '') return html;
    const block = '<style>' + EFFECTS_START + '\n' + css + '\n' + EFFECTS_END + '</style>';
    const end = headTagEnd(html);
    return end < 0 ? block + html : html.slice(0, end) + block + html.slice(end);
  }

  return Object.freeze({
    PREFIX,
    DEFAULT_DURATION,
    BLIND_COUNT,
    TRANSITIONS,
    NAMES,
    LEGACY,
    resolve,
    galleryNames,
    baseNames,
    parts,
    compose,
    directionsFor,
    keyframeName,
    keyframesFor,
    ruleFor,
    cssFor,
    pdfFor,
    pptxFor,
    isApproximate,
    importDuration,
    importNote,
    withImportedEffect,
  });
});
