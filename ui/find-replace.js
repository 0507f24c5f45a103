/* FindReplace: searching and replacing the words of a deck.
 *
 * A slide is its markup text, and only the text between tags is searched:
 * tag names, attributes, comments, scripts and styles are never matched or
 * changed, and every other byte of the slide stays as it was, so a diff of
 * the slide stays readable. Slide text is matched as the file writes it, so a
 * query's "&", "<" and ">" are looked for as their entities. Titles and notes
 * are plain text and matched as typed.
 */
(function (root, factory) {
  'use strict';
  const FindReplace = factory();
  if (typeof module === 'object' && module && module.exports) {
    module.exports = FindReplace;
  } else {
    root.FindReplace = FindReplace;
  }
})(typeof window !== 'undefined' ? window : globalThis, function () {
  'use strict';

  const FIELDS = Object.freeze(['title', 'text', 'notes']);
  const CONTEXT = 28;
  const ROW_LIMIT = 500;
  const WORD = '[\\p{L}\\p{N}_]';

  function encodeText(text) {
    return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  }

  function decodeText(text) {
    return String(text).replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"')
      .replace(/&#39;/g, "'").replace(/&nbsp;/g, ' ').replace(/&amp;/g, '&');
  }

  /** The search expression for a query, or null for a missing or empty one. */
  function build(query, options, encode) {
    if (typeof query !== 'string' || query === '') return null;
    const opts = options || {};
    const text = encode ? encodeText(query) : query;
    let source = text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    if (opts.wholeWord) source = '(?<!' + WORD + ')' + source + '(?!' + WORD + ')';
    return new RegExp(source, opts.matchCase ? 'gu' : 'giu');
  }

  // -- runs of text

  function isLetter(ch) {
    return ch !== undefined && /[A-Za-z]/.test(ch);
  }

  function startsTag(s, i) {
    const next = s[i + 1];
    if (next === '!' || next === '?') return true;
    if (isLetter(next)) return true;
    return next === '/' && isLetter(s[i + 2]);
  }

  // Just past the first ">" of the tag that is not inside a quoted value, or
  // the end of the text.
  function tagEnd(s, i) {
    let quote = null;
    for (let j = i + 1; j < s.length; j += 1) {
      const ch = s[j];
      if (quote) {
        if (ch === quote) quote = null;
      } else if (ch === '"' || ch === "'") {
        quote = ch;
      } else if (ch === '>') {
        return j + 1;
      }
    }
    return s.length;
  }

  function tagName(s, i) {
    const m = /^<([A-Za-z][A-Za-z0-9:-]*)/.exec(s.slice(i, i + 40));
    return m ? m[1].toLowerCase() : null;
  }

  function closingName(s, i) {
    const m = /^<\/([A-Za-z][A-Za-z0-9:-]*)/.exec(s.slice(i, i + 41));
    return m ? m[1].toLowerCase() : null;
  }

  const VOID = new Set(['area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'source', 'track', 'wbr']);
  const DRAWN_ROLE = /\sdata-od-role\s*=\s*(?:"(?:chart|diagram|equation)"|'(?:chart|diagram|equation)'|(?:chart|diagram|equation)(?=[\s/>]))/i;
  const GENERATED = /\sdata-od-generated(?=[\s=/>])/i;

  // Whether the start tag `tag` (named `name`) opens a drawing made from
  // data: a chart, a diagram, an equation, formula markup, or content the
  // program generates. Its words come from that data, and the next drawing
  // would bring back any word changed in it.
  function opensDrawing(name, tag) {
    if (VOID.has(name) || /\/\s*>$/.test(tag)) return false;
    return name === 'math' || DRAWN_ROLE.test(tag) || GENERATED.test(tag);
  }

  /** The runs of text [start, end) of a slide's markup, in order, leaving
   * out those inside drawings made from data, which go to `drawn` when
   * it is given. */
  function textRanges(markup, drawn) {
    const s = String(markup);
    const runs = [];
    // Everything before the body start tag is the head, when there is one.
    let counting = !/<body[\s>]/i.test(s);
    let runStart = -1;
    // The drawing the scan is inside: its tag's name, and how many of that
    // name are open.
    let drawing = null;
    let depth = 0;
    const close = (at) => {
      if (runStart >= 0 && counting && at > runStart) {
        if (drawing === null) runs.push([runStart, at]);
        else if (Array.isArray(drawn)) drawn.push([runStart, at]);
      }
      runStart = -1;
    };
    let i = 0;
    while (i < s.length) {
      if (s[i] !== '<' || !(s.startsWith('<!--', i) || startsTag(s, i))) {
        if (runStart < 0) runStart = i;
        i += 1;
        continue;
      }
      close(i);
      if (s.startsWith('<!--', i)) {
        const end = s.indexOf('-->', i + 4);
        i = end < 0 ? s.length : end + 3;
        continue;
      }
      const name = tagName(s, i);
      const isBody = name === 'body' && /^<body[\s>]/i.test(s.slice(i, i + 6));
      const start = i;
      i = tagEnd(s, i);
      if (isBody) counting = true;
      if (drawing === null) {
        if (name && opensDrawing(name, s.slice(start, i))) {
          drawing = name;
          depth = 1;
        }
      } else if (name === drawing && !/\/\s*>$/.test(s.slice(start, i))) {
        depth += 1;
      } else if (closingName(s, start) === drawing) {
        depth -= 1;
        if (depth === 0) drawing = null;
      }
      if (name === 'script' || name === 'style') {
        const closing = new RegExp('</' + name, 'gi');
        closing.lastIndex = i;
        const m = closing.exec(s);
        i = m ? m.index : s.length;
      }
    }
    close(s.length);
    return runs;
  }

  // -- hits

  function hitsIn(text, re, offset, out) {
    re.lastIndex = 0;
    for (;;) {
      const m = re.exec(text);
      if (!m) break;
      if (m[0].length === 0) {
        re.lastIndex += 1;
        continue;
      }
      out.push({ index: offset + m.index, length: m[0].length });
    }
    return out;
  }

  function hitsInHtml(markup, query, options) {
    const re = build(query, options, true);
    if (!re) return [];
    const s = String(markup);
    const hits = [];
    for (const [start, end] of textRanges(s)) hitsIn(s.slice(start, end), re, start, hits);
    return hits;
  }

  function hitsInPlain(text, query, options) {
    const re = build(query, options, false);
    return re ? hitsIn(String(text), re, 0, []) : [];
  }

  function replaceHits(text, hits, replacement, only) {
    let out = '';
    let copied = 0;
    let count = 0;
    hits.forEach((hit, n) => {
      if (only !== undefined && only !== null && n !== only) return;
      out += text.slice(copied, hit.index) + replacement;
      copied = hit.index + hit.length;
      count += 1;
    });
    return { text: count ? out + text.slice(copied) : text, count };
  }

  function replaceHtml(markup, query, replacement, options, only) {
    const s = String(markup);
    return replaceHits(s, hitsInHtml(s, query, options), encodeText(replacement), only);
  }

  function replacePlain(text, query, replacement, options, only) {
    const s = String(text);
    return replaceHits(s, hitsInPlain(s, query, options), String(replacement), only);
  }

  // -- the deck

  const propOf = (field) => (field === 'text' ? 'html' : field);
  const valueOf = (slide, field) => {
    const v = slide ? slide[propOf(field)] : undefined;
    return typeof v === 'string' ? v : '';
  };

  function hitsOf(slide, field, query, options) {
    const text = valueOf(slide, field);
    return field === 'text' ? hitsInHtml(text, query, options) : hitsInPlain(text, query, options);
  }

  // The words of a slide's markup as the results list shows them: the runs
  // decoded and joined by single blanks, each run knowing where it starts in
  // the markup and in the words.
  function plainWords(markup) {
    const runs = textRanges(markup).map(([start, end]) => ({ start, end, text: decodeText(markup.slice(start, end)) }));
    let at = 0;
    for (const run of runs) {
      run.plain = at;
      at += run.text.length + 1;
    }
    return { text: runs.map((run) => run.text).join(' '), runs };
  }

  function contextOf(text, place, length) {
    const from = Math.max(0, place - CONTEXT);
    const to = Math.min(text.length, place + length + CONTEXT);
    const before = text.slice(from, place).replace(/\s+/g, ' ').replace(/^\s+/, '');
    const after = text.slice(place + length, to).replace(/\s+/g, ' ').replace(/\s+$/, '');
    return {
      before: (from > 0 ? '…' : '') + before,
      match: text.slice(place, place + length),
      after: after + (to < text.length ? '…' : ''),
    };
  }

  function markupContext(markup, words, hit) {
    const run = words.runs.find((r) => r.start <= hit.index && hit.index < r.end);
    if (!run) return contextOf(words.text, 0, 0);
    const place = run.plain + decodeText(markup.slice(run.start, hit.index)).length;
    const length = decodeText(markup.slice(hit.index, hit.index + hit.length)).length;
    return contextOf(words.text, place, length);
  }

  // How many matches lie in the drawings of a slide's markup, which
  // nothing here changes.
  function drawnHits(markup, query, options) {
    const re = build(query, options, true);
    if (!re) return 0;
    const s = String(markup);
    const drawn = [];
    textRanges(s, drawn);
    const hits = [];
    for (const [start, end] of drawn) hitsIn(s.slice(start, end), re, start, hits);
    return hits.length;
  }

  /** One row per match, in reading order, up to the limit; the count; and
   * how many more lie in drawings made from data, which are left alone. */
  function findInDeck(slides, query, options, limit) {
    const max = Number.isInteger(limit) && limit >= 0 ? limit : ROW_LIMIT;
    const rows = [];
    let total = 0;
    let drawn = 0;
    (Array.isArray(slides) ? slides : []).forEach((slide, index) => {
      drawn += drawnHits(valueOf(slide, 'text'), query, options);
      for (const field of FIELDS) {
        const hits = hitsOf(slide, field, query, options);
        total += hits.length;
        if (rows.length >= max || hits.length === 0) continue;
        const text = valueOf(slide, field);
        const words = field === 'text' ? plainWords(text) : null;
        hits.forEach((hit, occurrence) => {
          if (rows.length >= max) return;
          const context = words ? markupContext(text, words, hit) : contextOf(text, hit.index, hit.length);
          rows.push(Object.assign({ slide: index, field, occurrence }, context));
        });
      }
    });
    return { rows, total, drawn };
  }

  /** Every match replaced, or only the one `where` points at. Unchanged
   * slides stay the same objects. */
  function replaceInDeck(slides, query, replacement, options, where) {
    let count = 0;
    const changed = [];
    const list = (Array.isArray(slides) ? slides : []).map((slide, index) => {
      if (where && where.slide !== index) return slide;
      let copy = null;
      for (const field of FIELDS) {
        if (where && where.field !== field) continue;
        const only = where ? where.occurrence : undefined;
        const text = valueOf(slide, field);
        const done = field === 'text'
          ? replaceHtml(text, query, replacement, options, only)
          : replacePlain(text, query, replacement, options, only);
        if (done.count === 0) continue;
        copy = copy || Object.assign({}, slide);
        copy[propOf(field)] = done.text;
        count += done.count;
      }
      if (!copy) return slide;
      changed.push(index);
      return copy;
    });
    return { slides: list, count, changed };
  }

  return Object.freeze({
    build,
    textRanges,
    hitsInHtml,
    hitsInPlain,
    replaceHtml,
    replacePlain,
    findInDeck,
    replaceInDeck,
    encodeText,
    decodeText,
    FIELDS,
  });
});
