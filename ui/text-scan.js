/* DeckTextScan: one-pass scans of slide markup and style text, and the
 * one cleaning of text for XML.
 *
 * A slide's markup and CSS are whatever the opened file says. A pattern such
 * as `<head\b[^>]*>` restarts from every "<head" it cannot finish, so a file
 * full of unterminated starts costs time in the square of its length. Each
 * scan here answers exactly what its pattern would answer, but reads the text
 * once: positions only move forward, and where one start finds no end no
 * later start can, so the scan stops there.
 */
(function (root, factory) {
  'use strict';
  const DeckTextScan = factory();
  if (typeof module === 'object' && module && module.exports) {
    module.exports = DeckTextScan;
  } else {
    root.DeckTextScan = DeckTextScan;
  }
})(typeof window !== 'undefined' ? window : globalThis, function () {
  'use strict';

  // The white space of the patterns these scans replace (`\s`).
  const SPACE = /\s/;

  function isSpace(ch) {
    return ch !== undefined && SPACE.test(ch);
  }

  function isAsciiLetter(code) {
    return (code >= 65 && code <= 90) || (code >= 97 && code <= 122);
  }

  function escapeLiteral(text) {
    return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  }

  // A caller's opening pattern, made global so that it can be stepped along
  // the text with `lastIndex`. A text is taken as a pattern source, matched
  // in any letter case.
  function stepper(pattern) {
    if (pattern instanceof RegExp ||
        Object.prototype.toString.call(pattern) === '[object RegExp]') {
      const flags = pattern.flags.includes('g') ? pattern.flags.replace('y', '') : pattern.flags.replace('y', '') + 'g';
      return new RegExp(pattern.source, flags);
    }
    return new RegExp(String(pattern), 'gi');
  }

  // The next match of the stepper at or after `from`; a match of no length
  // still moves the search on.
  function nextMatch(re, text, from) {
    re.lastIndex = from;
    const m = re.exec(text);
    if (m && m[0].length === 0) re.lastIndex = m.index + 1;
    return m;
  }

  // What ends a start tag, read as the HTML tokenizer reads it from the end
  // of the tag name: a ">" ends it except inside a quoted attribute value,
  // and a quote opens a value only where a value may begin (after "=").
  // The index of that ">", or -1 when the text ends first.
  const TAG_NAME = 0;
  const BEFORE_NAME = 1;
  const NAME = 2;
  const AFTER_NAME = 3;
  const BEFORE_VALUE = 4;
  const DOUBLE_QUOTED = 5;
  const SINGLE_QUOTED = 6;
  const UNQUOTED = 7;
  const AFTER_QUOTED = 8;
  const SELF_CLOSING = 9;

  function isTagSpace(ch) {
    return ch === ' ' || ch === '\t' || ch === '\n' || ch === '\f' || ch === '\r';
  }

  function tagEnd(s, from) {
    let state = TAG_NAME;
    let i = from;
    while (i < s.length) {
      const ch = s[i];
      switch (state) {
        case TAG_NAME:
          if (ch === '>') return i;
          if (isTagSpace(ch)) state = BEFORE_NAME;
          else if (ch === '/') state = SELF_CLOSING;
          i += 1;
          break;
        case BEFORE_NAME:
          if (isTagSpace(ch)) i += 1;
          else if (ch === '/' || ch === '>') state = AFTER_NAME;
          else {
            state = NAME;
            i += 1;
          }
          break;
        case NAME:
          if (isTagSpace(ch) || ch === '/' || ch === '>') state = AFTER_NAME;
          else {
            if (ch === '=') state = BEFORE_VALUE;
            i += 1;
          }
          break;
        case AFTER_NAME:
          if (ch === '>') return i;
          if (isTagSpace(ch)) i += 1;
          else if (ch === '/') {
            state = SELF_CLOSING;
            i += 1;
          } else if (ch === '=') {
            state = BEFORE_VALUE;
            i += 1;
          } else state = NAME;
          break;
        case BEFORE_VALUE:
          if (ch === '>') return i;
          if (isTagSpace(ch)) i += 1;
          else if (ch === '"') {
            state = DOUBLE_QUOTED;
            i += 1;
          } else if (ch === "'") {
            state = SINGLE_QUOTED;
            i += 1;
          } else state = UNQUOTED;
          break;
        case DOUBLE_QUOTED:
        case SINGLE_QUOTED: {
          const close = s.indexOf(state === DOUBLE_QUOTED ? '"' : "'", i);
          if (close < 0) return -1;
          state = AFTER_QUOTED;
          i = close + 1;
          break;
        }
        case UNQUOTED:
          if (ch === '>') return i;
          if (isTagSpace(ch)) state = BEFORE_NAME;
          i += 1;
          break;
        case AFTER_QUOTED:
          if (ch === '>') return i;
          if (isTagSpace(ch)) {
            state = BEFORE_NAME;
            i += 1;
          } else if (ch === '/') {
            state = SELF_CLOSING;
            i += 1;
          } else state = BEFORE_NAME;
          break;
        default:  // SELF_CLOSING
          if (ch === '>') return i;
          state = BEFORE_NAME;
      }
    }
    return -1;
  }

  /** [start, end) of the first tag the pattern opens, through the ">" that
   * ends it as a browser reads the tag (a ">" inside a quoted attribute
   * value does not); null when the pattern does not match or the tag never
   * ends. */
  function startTag(text, pattern) {
    const s = String(text);
    const m = nextMatch(stepper(pattern), s, 0);
    if (!m) return null;
    const close = tagEnd(s, m.index + m[0].length);
    if (close < 0) return null;
    return [m.index, close + 1];
  }

  /** The text without every tag the pattern opens (match through the first
   * ">" after it). */
  function withoutTags(text, pattern) {
    const s = String(text);
    const re = stepper(pattern);
    let out = '';
    let copied = 0;
    let from = 0;
    while (from <= s.length) {
      const m = nextMatch(re, s, from);
      if (!m) break;
      const close = s.indexOf('>', m.index + m[0].length);
      if (close < 0) break;
      out += s.slice(copied, m.index);
      copied = close + 1;
      from = m[0].length === 0 ? Math.max(close + 1, re.lastIndex) : close + 1;
    }
    return copied === 0 ? s : out + s.slice(copied);
  }

  /** The text without occurrences of `literal` (an attribute name, "=" and
   * the opening double quote) through the next double quote, each taken
   * together with the white space in front of it.
   * Options: `all` (every occurrence, else the first), `optionalSpace` (also
   * an occurrence with no white space in front), `ignoreCase`. */
  function withoutAttribute(text, literal, options) {
    const s = String(text);
    const lit = String(literal);
    const opts = options || {};
    if (lit === '') return s;
    const finder = new RegExp(escapeLiteral(lit), opts.ignoreCase ? 'gi' : 'g');
    let out = '';
    let copied = 0;
    let from = 0;
    for (;;) {
      finder.lastIndex = from;
      const m = finder.exec(s);
      if (!m) break;
      const at = m.index;
      const after = at + m[0].length;
      let begin = at;
      while (begin > copied && isSpace(s[begin - 1])) begin -= 1;
      if (begin === at && !opts.optionalSpace) {
        from = after;
        continue;
      }
      const quote = s.indexOf('"', after);
      if (quote < 0) break;
      out += s.slice(copied, begin);
      copied = quote + 1;
      from = copied;
      if (!opts.all) break;
    }
    return copied === 0 ? s : out + s.slice(copied);
  }

  /** The text without every "/*" through the next "*" + "/"; an opening
   * mark with no closing mark after it leaves the rest as it is. */
  function withoutComments(text) {
    const s = String(text);
    let out = '';
    let copied = 0;
    for (;;) {
      const open = s.indexOf('/*', copied);
      if (open < 0) break;
      const close = s.indexOf('*/', open + 2);
      if (close < 0) break;
      out += s.slice(copied, open);
      copied = close + 2;
    }
    return copied === 0 ? s : out + s.slice(copied);
  }

  /** Every "(" that a ")" follows, with what lies between, becomes "()". */
  function emptyParens(text) {
    const s = String(text);
    let out = '';
    let copied = 0;
    for (;;) {
      const open = s.indexOf('(', copied);
      if (open < 0) break;
      const close = s.indexOf(')', open + 1);
      if (close < 0) break;
      out += s.slice(copied, open) + '()';
      copied = close + 1;
    }
    return copied === 0 ? s : out + s.slice(copied);
  }

  /** Every run of ASCII letters directly followed by "(" with a ")" after
   * it: {index, end, name, args}. */
  function calls(source) {
    const s = String(source);
    const found = [];
    let done = 0;
    let from = 0;
    for (;;) {
      const open = s.indexOf('(', from);
      if (open < 0) break;
      let begin = open;
      while (begin > done && isAsciiLetter(s.charCodeAt(begin - 1))) begin -= 1;
      if (begin === open) {
        from = open + 1;
        continue;
      }
      const close = s.indexOf(')', open + 1);
      if (close < 0) break;
      found.push({ index: begin, end: close + 1, name: s.slice(begin, open), args: s.slice(open + 1, close) });
      done = close + 1;
      from = done;
    }
    return found;
  }

  // U+0000-U+0008, U+000B, U+000C, U+000E-U+001F, U+FFFE, U+FFFF: XML 1.0
  // does not allow them even escaped, they arrive by paste, and one of them
  // makes a whole part unreadable (or a picture drawn through XML blank). A
  // surrogate without its other half is no character either, and the zip
  // library writes it as bytes that are not UTF-8.
  const NOT_XML = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;
  const MAYBE_NOT_XML = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF\uD800-\uDFFF]/;

  /**
   * Any text with what XML 1.0 does not allow left out; none is empty text.
   * The one place the page's writers of XML clean what they write: the
   * PowerPoint writer and its passes, a slide's snapshot and its pictures
   * drawn through SVG.
   */
  function xmlChars(value) {
    if (typeof value !== 'string') return '';
    // The full pattern reads a character at a time (17 ms for a picture's
    // data address): text without a single candidate is kept as it is.
    return MAYBE_NOT_XML.test(value) ? value.replace(NOT_XML, '') : value;
  }

  const isHtmlSpace = (ch) => ch === ' ' || ch === '\t' || ch === '\n' || ch === '\r' || ch === '\f';

  // The end of the comment that opens at `i` ("<!--"), read as the HTML
  // tokenizer reads it: "<!-->" and "<!--->" are whole comments, and "-->"
  // or "--!>" ends any other, so "<!-- x --!>" ends at its "--!>". -1 when
  // it runs to the end of the text.
  function commentEnd(s, i) {
    const body = i + 4;
    if (s[body] === '>') return body + 1;
    if (s[body] === '-' && s[body + 1] === '>') return body + 2;
    for (let at = s.indexOf('--', body); at >= 0; at = s.indexOf('--', at + 1)) {
      if (s[at + 2] === '>') return at + 3;
      if (s[at + 2] === '!' && s[at + 3] === '>') return at + 4;
    }
    return -1;
  }

  // What opens the text and can run nothing: white space, comments, one
  // doctype and one html start tag. `stop` is where the first other thing
  // begins; `doctype` the end of the doctype, or -1.
  function preamble(s) {
    let i = 0;
    let doctype = -1;
    let html = false;
    for (;;) {
      while (i < s.length && isHtmlSpace(s[i])) i += 1;
      let end = -1;
      if (s.startsWith('<!--', i)) {
        end = commentEnd(s, i);
      } else if (doctype < 0 && !html && s.slice(i, i + 9).toLowerCase() === '<!doctype') {
        end = s.indexOf('>', i) + 1;
        if (end > 0) doctype = end;
      } else if (!html && /^<html(?=[\s/>])/i.test(s.slice(i, i + 6))) {
        // Read to the next ">", as the head tag is: a ">" inside a quoted
        // attribute leaves text that is no preamble, and the script then
        // goes earlier, never later.
        end = s.indexOf('>', i) + 1;
        html = end > 0;
      }
      if (end <= 0) return { stop: i, doctype };
      i = end;
    }
  }

  /** Where a script of ours goes at the top of a slide, to run before
   * anything of the slide can: after the head start tag when only white
   * space, comments, a doctype and the html start tag stand before it, else
   * after a doctype that opens the text (which keeps the page out of quirks
   * mode), else in front of it all. */
  function firstScriptAt(text) {
    const s = typeof text === 'string' ? text : '';
    const head = startTag(s, /<head(?=[\s/>])/i);
    const lead = preamble(s);
    if (head && head[0] === lead.stop) return head[1];
    return lead.doctype >= 0 ? lead.doctype : 0;
  }

  return Object.freeze({
    xmlChars,
    firstScriptAt,
    startTag,
    withoutTags,
    withoutAttribute,
    withoutComments,
    emptyParens,
    calls,
  });
});
