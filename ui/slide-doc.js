/* SlideDoc: a slide's markup split into its style, body and script regions,
 * and put back together.
 *
 * This is a tag scanner, not a parser. Parsing a slide and serialising it
 * again would normalise what it touches (`<br/>` to `<br>`, quotes added to
 * unquoted attributes, entities re-encoded): invisible on screen, but it shows
 * in every diff of a slide file. So regions are found by offset and edits are
 * spliced into the text as it was read; every character outside an edited
 * region is written back as it stood.
 *
 * Pure: no document, no window, no state between calls, and nothing throws.
 */
(function (root, factory) {
  'use strict';
  const SlideDoc = factory();
  if (typeof module === 'object' && module && module.exports) {
    module.exports = SlideDoc;
  } else {
    root.SlideDoc = SlideDoc;
  }
})(typeof window !== 'undefined' ? window : globalThis, function () {
  'use strict';

  const VOID_TAGS = new Set(['area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta',
    'param', 'source', 'track', 'wbr']);
  const RAW_TEXT_TAGS = new Set(['script', 'style', 'textarea', 'title']);
  const NAME_LOOK = 39;

  function textOf(value) {
    return typeof value === 'string' ? value : '';
  }

  function isBlank(text) {
    return text.trim() === '';
  }

  function isLetter(ch) {
    return ch !== undefined && ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'));
  }

  function isNameChar(ch) {
    return isLetter(ch) || (ch >= '0' && ch <= '9') || ch === '-';
  }

  // -- comments

  /** [start, end) of every comment, in text order. */
  function commentRanges(s) {
    const ranges = [];
    let at = s.indexOf('<!--');
    while (at >= 0) {
      const close = s.indexOf('-->', at + 4);
      if (close < 0) {
        ranges.push([at, s.length]);
        break;
      }
      ranges.push([at, close + 3]);
      at = s.indexOf('<!--', close + 3);
    }
    return ranges;
  }

  function rangesOr(comments, s) {
    return Array.isArray(comments) ? comments : commentRanges(s);
  }

  /** The comment range holding `pos`, or null. */
  function commentAt(comments, pos) {
    let lo = 0;
    let hi = comments.length - 1;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      const [start, end] = comments[mid];
      if (pos < start) hi = mid - 1;
      else if (pos >= end) lo = mid + 1;
      else return comments[mid];
    }
    return null;
  }

  // -- tags

  /** Just past the ">" that ends the tag starting at `tagStart`, skipping
   * quoted runs (a handler comparing two values with ">"); -1 when none. */
  function openTagEnd(s, tagStart) {
    let quote = null;
    for (let i = tagStart + 1; i < s.length; i += 1) {
      const ch = s[i];
      if (quote) {
        if (ch === quote) quote = null;
      } else if (ch === '"' || ch === '\'') {
        quote = ch;
      } else if (ch === '>') {
        return i + 1;
      }
    }
    return -1;
  }

  function escapeName(name) {
    return name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  }

  // Searches for "<name" or "</name" (letter case ignored, the name ended by
  // ">", "/" or white space, never inside a comment). Each finder remembers
  // its last answer: a later search from a point at or before that answer
  // gets it at once, so walks over many elements stay linear.
  function finders(s, comments) {
    const cache = new Map();
    return function find(prefix, name, from) {
      const key = prefix + name;
      let entry = cache.get(key);
      if (!entry) {
        entry = { re: new RegExp(escapeName(prefix + name) + '(?=[\\t\\n\\f\\r />])', 'gi'), from: -1, at: -1 };
        cache.set(key, entry);
      }
      if (entry.from >= 0 && entry.from <= from && (entry.at < 0 || entry.at >= from)) return entry.at;
      let pos = from;
      let at = -1;
      for (;;) {
        entry.re.lastIndex = pos;
        const m = entry.re.exec(s);
        if (!m) break;
        const comment = commentAt(comments, m.index);
        if (!comment) {
          at = m.index;
          break;
        }
        pos = comment[1];
      }
      entry.from = from;
      entry.at = at;
      return at;
    };
  }

  function findTagWith(find, tag, from) {
    return find('<', tag, from);
  }

  function findCloseTagWith(find, tag, from) {
    return find('</', tag, from);
  }

  function rawTextElement(s, find, tag, from) {
    const openStart = findTagWith(find, tag, from);
    if (openStart < 0) return null;
    const contentStart = openTagEnd(s, openStart);
    if (contentStart < 0) return null;
    const contentEnd = findCloseTagWith(find, tag, contentStart);
    if (contentEnd < 0) return null;
    const closeEnd = openTagEnd(s, contentEnd);
    if (closeEnd < 0) return null;
    return { openStart, contentStart, contentEnd, closeEnd };
  }

  function bodyRange(s, find) {
    const open = findTagWith(find, 'body', 0);
    if (open < 0) return null;
    const contentStart = openTagEnd(s, open);
    if (contentStart < 0) return null;
    const close = findCloseTagWith(find, 'body', contentStart);
    if (close < 0) return { contentStart, contentEnd: s.length, synthetic: true };
    return { contentStart, contentEnd: close, synthetic: false };
  }

  /** The offsets of the first `tag` element from `from`: openStart,
   * contentStart, contentEnd and closeEnd; null when it is not complete. */
  function findRawTextElement(html, tag, from, comments) {
    const s = textOf(html);
    const name = String(tag || '').toLowerCase();
    if (name === '') return null;
    const start = Number.isInteger(from) && from > 0 ? from : 0;
    return rawTextElement(s, finders(s, rangesOr(comments, s)), name, start);
  }

  /** The body's content offsets, `synthetic` when its closing tag is
   * missing (the content then runs to the end); null without a body tag. */
  function findBodyRange(html, comments) {
    const s = textOf(html);
    return bodyRange(s, finders(s, rangesOr(comments, s)));
  }

  // -- the three regions

  function parseSlideDocument(html) {
    const source = textOf(html);
    const comments = commentRanges(source);
    const find = finders(source, comments);
    const body = bodyRange(source, find);
    if (!body) {
      return { css: '', js: '', body: source.trim(), envelope: { kind: 'fragment' } };
    }
    const { contentStart, contentEnd } = body;

    // A style block inside the body belongs to the body pane.
    let style = rawTextElement(source, find, 'style', 0);
    if (style && style.openStart >= contentStart) style = null;

    // A script in the head is never the script pane. One whose end lies
    // past the body's end would overlap the body's own edit.
    let script = rawTextElement(source, find, 'script', contentStart);
    if (script && (script.openStart >= contentEnd || script.closeEnd > contentEnd)) script = null;

    const bodyText = source.slice(contentStart, contentEnd);
    const bodyPane = script
      ? source.slice(contentStart, script.openStart) + source.slice(script.closeEnd, contentEnd)
      : bodyText;
    const styleText = style ? source.slice(style.contentStart, style.contentEnd) : '';
    const css = styleText.trim();
    const js = script ? source.slice(script.contentStart, script.contentEnd).trim() : '';
    const pane = bodyPane.trim();

    return {
      css,
      js,
      body: pane,
      envelope: {
        kind: 'document',
        source,
        style: style ? { start: style.contentStart, end: style.contentEnd } : null,
        script: script ? {
          start: script.openStart,
          end: script.closeEnd,
          openTag: source.slice(script.openStart, script.contentStart),
          closeTag: source.slice(script.contentEnd, script.closeEnd),
        } : null,
        body: { start: contentStart, end: contentEnd },
        original: { css, js, body: pane },
        raw: { styleText, bodyText },
      },
    };
  }

  function minimalDocument(css, js, body) {
    let out = '<!DOCTYPE html>\n<html>\n<head>\n<style>\n' + css + '\n</style>\n</head>\n<body>\n' + body;
    if (!isBlank(js)) out += '\n<script>\n' + js + '\n</script>';
    return out + '\n</body>\n</html>';
  }

  function rebuiltBody(env, body, js) {
    const script = env.script;
    let text = body;
    if (!isBlank(js)) {
      text += '\n' + (script ? script.openTag : '<script>') + '\n' + js + '\n' + (script ? script.closeTag : '</script>');
    } else if (script && isBlank(env.original.js)) {
      // A script that only names its file (`src`) has nothing for the pane
      // to hold; an edited body keeps it rather than dropping it silently.
      text += '\n' + env.source.slice(script.start, script.end);
    }
    return '\n' + text + '\n';
  }

  // Where a slide without a style block gets its first one: inside the
  // document, never ahead of the doctype (that would switch the slide into
  // quirks mode) and never inside a `header` element.
  function withNewStyle(text, css) {
    const block = '<style>\n' + css + '\n</style>\n';
    const find = finders(text, commentRanges(text));
    const headClose = findCloseTagWith(find, 'head', 0);
    if (headClose >= 0) return text.slice(0, headClose) + block + text.slice(headClose);
    for (const tag of ['head', 'html']) {
      const open = findTagWith(find, tag, 0);
      if (open < 0) continue;
      const end = openTagEnd(text, open);
      if (end < 0) break;
      return text.slice(0, end) + '\n' + block + text.slice(end);
    }
    return text + '\n' + block;
  }

  function assembleSlideDocument(parts) {
    const p = parts && typeof parts === 'object' ? parts : {};
    const css = textOf(p.css);
    const js = textOf(p.js);
    const body = textOf(p.body);
    const env = p.envelope;
    if (!env || env.kind !== 'document') {
      if (isBlank(css) && isBlank(js)) return body;
      return minimalDocument(css, js, body);
    }

    const source = textOf(env.source);
    const original = env.original || {};
    const raw = env.raw || {};
    const styleSame = css === original.css;
    // `asPanes` builds the body as the panes hold it, the script after the
    // body's elements, even when nothing changed: a copy whose elements
    // count the same as the Body pane's, for pointing into.
    const bodySame = !p.asPanes && body === original.body && js === original.js;

    const edits = [{
      start: env.body.start,
      end: env.body.end,
      text: bodySame ? textOf(raw.bodyText) : rebuiltBody(env, body, js),
    }];
    if (env.style) {
      edits.push({ start: env.style.start, end: env.style.end, text: styleSame ? textOf(raw.styleText) : '\n' + css + '\n' });
    }
    edits.sort((a, b) => a.start - b.start);
    for (let i = 0; i + 1 < edits.length; i += 1) {
      // Losing one edit can be redone; a mangled file cannot be repaired.
      if (edits[i].end > edits[i + 1].start) return source;
    }
    let out = source;
    for (let i = edits.length - 1; i >= 0; i -= 1) {
      const e = edits[i];
      out = out.slice(0, e.start) + e.text + out.slice(e.end);
    }
    if (!env.style && !isBlank(css)) out = withNewStyle(out, css);
    return out;
  }

  // -- elements by index path

  function readName(s, at) {
    if (!isLetter(s[at])) return '';
    let end = at + 1;
    const limit = Math.min(s.length, at + NAME_LOOK);
    while (end < limit && isNameChar(s[end])) end += 1;
    return s.slice(at, end);
  }

  // The end of an element of a nesting tag whose opening tag ends at
  // `openEnd`: nested openings and closings of the same name are counted.
  function nestedEnd(s, find, name, openEnd, to) {
    let depth = 1;
    let walk = openEnd;
    while (depth > 0 && walk < to) {
      const close = findCloseTagWith(find, name, walk);
      if (close < 0) break;
      const open = findTagWith(find, name, walk);
      const at = open >= 0 && open < close ? open : close;
      const end = openTagEnd(s, at);
      if (end < 0) return to;
      depth += at === open ? 1 : -1;
      walk = end;
    }
    return walk;
  }

  /** The `index`-th element child of the region [from, to): its start, end
   * and content start; null when there are not that many. */
  function nthChild(s, find, comments, from, to, index) {
    let pos = from;
    let count = 0;
    while (pos < to) {
      const lt = s.indexOf('<', pos);
      if (lt < 0 || lt >= to) return null;
      const comment = commentAt(comments, lt);
      if (comment) {
        pos = comment[1];
        continue;
      }
      const next = s[lt + 1];
      const name = next === '/' || next === '!' || next === '?' ? '' : readName(s, lt + 1).toLowerCase();
      if (name === '') {
        pos = lt + 1;
        continue;
      }
      const openEnd = openTagEnd(s, lt);
      if (openEnd < 0) return null;
      let end;
      if (VOID_TAGS.has(name) || s[openEnd - 2] === '/') {
        end = openEnd;
      } else if (RAW_TEXT_TAGS.has(name)) {
        const close = findCloseTagWith(find, name, openEnd);
        const closeEnd = close >= 0 && close < to ? openTagEnd(s, close) : -1;
        end = closeEnd < 0 ? to : closeEnd;
      } else {
        end = nestedEnd(s, find, name, openEnd, to);
      }
      if (count === index) return { start: lt, end, contentStart: openEnd };
      count += 1;
      pos = Math.max(end, lt + 1);
    }
    return null;
  }

  function elementAt(s, path) {
    if (!Array.isArray(path) || path.length === 0) return null;
    const comments = commentRanges(s);
    const find = finders(s, comments);
    let from = 0;
    let to = s.length;
    let found = null;
    for (const index of path) {
      if (!Number.isInteger(index) || index < 0) return null;
      found = nthChild(s, find, comments, from, to, index);
      if (!found) return null;
      from = found.contentStart;
      to = found.end;
    }
    return found;
  }

  /** [start, end) of the element at the index path, tags included. */
  function findElementRange(html, path) {
    const found = elementAt(textOf(html), path);
    return found ? { start: found.start, end: found.end } : null;
  }

  function spliceElementAt(html, path, replacement) {
    const s = textOf(html);
    const found = elementAt(s, path);
    if (!found) return null;
    return s.slice(0, found.start) + textOf(replacement) + s.slice(found.end);
  }

  /** Where a new element goes inside a body pane's single wrapper (as its
   * last child), or null to append it to the pane. A wrapper that fills a
   * slide with hidden overflow would clip anything appended after it. */
  function contentInsertionPoint(html) {
    const s = textOf(html);
    const found = elementAt(s, [0]);
    if (!found) return null;
    if (!isBlank(s.slice(0, found.start)) || !isBlank(s.slice(found.end))) return null;
    const m = /^<\s*([A-Za-z][A-Za-z0-9-]*)/.exec(s.slice(found.start, found.start + NAME_LOOK + 64));
    if (!m) return null;
    const name = m[1].toLowerCase();
    // Taken from the end of the range: a search would find the first inner
    // closing tag of the same name.
    const closeStart = found.end - (name.length + 3);
    if (closeStart <= found.start) return null;
    if (s.slice(closeStart, found.end).toLowerCase() !== '</' + name + '>') return null;
    const openEnd = openTagEnd(s, found.start);
    if (openEnd < 0 || openEnd > closeStart) return null;
    return closeStart;
  }

  return Object.freeze({
    parseSlideDocument,
    assembleSlideDocument,
    findRawTextElement,
    findBodyRange,
    findElementRange,
    spliceElementAt,
    contentInsertionPoint,
  });
});
