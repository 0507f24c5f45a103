/* The PowerPoint writer's marks, its one-pass XML matchers and the package
 * it rewrites.
 *
 * PptxGenJS writes text, shapes, tables, pictures and charts and nothing
 * else. Everything else travels through it as private-use characters
 * (U+E000 to U+E011) in a shape's name or a run's text, and the package
 * passes that follow find each mark, write what it stands for and take it
 * out. A slide's own characters in that range were written as U+E00F and a
 * letter (PptxUnits.safeText); the last pass puts them back.
 *
 * Slide XML reaching the passes can be malformed (an equation is written as
 * the slide gave it), so every search here reads its text once: the first
 * ">" after a start ends its tag, the first end tag after that ends the
 * element, and where a start has no end no later start has one, so a miss
 * is remembered and a search position never moves back.
 *
 * Adds to ExportEngine: `MARKS`, `scan`, `withPptxMark`, `privateBack`,
 * `unescapeMarks`, and the helpers the other writer files share
 * (`markText`, `withName`, `deepCopy`, `xmlChars`, `xmlText`, `attrText`, `openPackage`,
 * `overPackage`, `zipModule`).
 */
(function (root, install) {
  'use strict';
  const asModule = typeof module === 'object' && module && module.exports;
  const ExportEngine = asModule ? require('./export-engine.js') : root.ExportEngine;
  if (!ExportEngine || typeof ExportEngine.addPart !== 'function') return;
  install(root, ExportEngine, asModule ? require : null);
  if (asModule) module.exports = ExportEngine;
})(typeof window !== 'undefined' ? window : globalThis, function (root, E, load) {
  'use strict';

  const MARKS = Object.freeze({
    EQUATION_OPEN: '\uE000', EQUATION_CLOSE: '\uE001',
    ACTION_OPEN: '\uE002', ACTION_CLOSE: '\uE003',
    GROUP_OPEN: '\uE004', GROUP_CLOSE: '\uE005',
    ORIGIN_OPEN: '\uE006', ORIGIN_CLOSE: '\uE007',
    CAPS: '\uE008',
    BULLET_OPEN: '\uE009', BULLET_CLOSE: '\uE00A',
    COLUMNS_OPEN: '\uE00B', COLUMNS_CLOSE: '\uE00C',
    EFFECT_OPEN: '\uE00D', EFFECT_CLOSE: '\uE00E',
    ESCAPE: '\uE00F',
    PICTURE_OPEN: '\uE010', PICTURE_CLOSE: '\uE011',
  });
  const SLIDE_PART = /^ppt\/slides\/slide(\d+)\.xml$/;

  // ---- small shared helpers ---------------------------------------------------

  const markText = (open, n, close) => open + String(n) + close;

  // What XML does not allow is left out in one place.
  const { xmlChars } = root.DeckTextScan || load('./text-scan.js');

  /** Element text: "&", "<" and ">" as entities, what XML does not allow left out. */
  function xmlText(s) {
    return xmlChars(String(s === null || s === undefined ? '' : s)).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  }

  /** Attribute text: as `xmlText`, and the double quote as "&quot;". */
  function attrText(s) {
    return xmlText(s).replace(/"/g, '&quot;');
  }

  /** A copy of plain data: objects by their own keys, lists, values. */
  function deepCopy(value, depth) {
    const d = depth || 0;
    if (d > 64 || value === null || typeof value !== 'object') return value;
    if (Array.isArray(value)) return value.map((v) => deepCopy(v, d + 1));
    const out = {};
    for (const key of Object.keys(value)) {
      if (key === '__proto__') continue;
      out[key] = deepCopy(value[key], d + 1);
    }
    return out;
  }

  /**
   * The shape with `text` appended to the name of a copy of its options (a
   * fallback picture's box): the shape itself is never changed.
   */
  function withName(shape, text) {
    if (!text) return shape;
    const key = shape.type === 'fallbackImage' ? 'box' : 'opts';
    const options = Object.assign({}, shape[key]);
    options.objectName = (typeof options.objectName === 'string' ? options.objectName : '') + text;
    return Object.assign({}, shape, { [key]: options });
  }

  // ---- the matchers -------------------------------------------------------------

  const isBoundary = (c) => c === 32 || c === 9 || c === 10 || c === 13 || c === 62 || c === 47;

  /** Positions of one literal: asked positions only grow; a miss is kept. */
  function nextIndex(text, literal) {
    let found = -1;
    let missed = false;
    return function at(from) {
      if (missed) return -1;
      if (found >= from) return found;
      found = text.indexOf(literal, from);
      if (found < 0) missed = true;
      return found;
    };
  }

  /** The same for a pattern; answers the match or null. */
  function nextMatch(text, pattern) {
    const re = new RegExp(pattern.source, pattern.flags.includes('g') ? pattern.flags : pattern.flags + 'g');
    let found = null;
    let missed = false;
    return function at(from) {
      if (missed) return null;
      if (found && found.index >= from) return found;
      re.lastIndex = from;
      found = re.exec(text);
      if (!found) missed = true;
      return found;
    };
  }

  /** The last index of a sorted list whose item passes, or -1. */
  function lastWhere(list, test) {
    let lo = 0;
    let hi = list.length - 1;
    let found = -1;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      if (test(list[mid])) {
        found = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    return found;
  }

  // Start tags of one element name: each {start, gt} (gt the first ">").
  function startTags(text, name) {
    const open = '<' + name;
    const gt = nextIndex(text, '>');
    let pos = 0;
    let done = false;
    return function next() {
      while (!done) {
        const s = text.indexOf(open, pos);
        if (s < 0) break;
        pos = s + 1;
        if (!isBoundary(text.charCodeAt(s + open.length))) continue;
        const g = gt(s + open.length);
        if (g < 0) break;
        return { start: s, gt: g, selfClosed: text.charCodeAt(g - 1) === 47 };
      }
      done = true;
      return null;
    };
  }

  /** The elements of one name, in order (no nesting considered). */
  function elementsOf(text, name, limit) {
    const max = limit > 0 ? limit : Infinity;
    const close = '</' + name + '>';
    const end = nextIndex(text, close);
    const tags = startTags(text, name);
    const out = [];
    let after = 0;
    for (let t = tags(); t && out.length < max; t = tags()) {
      if (t.start < after) continue;
      if (t.selfClosed) {
        out.push({ start: t.start, end: t.gt + 1, gt: t.gt, selfClosed: true, close: -1 });
        after = t.gt + 1;
        continue;
      }
      const c = end(t.gt + 1);
      if (c < 0) continue;
      out.push({ start: t.start, end: c + close.length, gt: t.gt, selfClosed: false, close: c });
      after = c + close.length;
    }
    return out;
  }

  function cutOut(text, ranges) {
    if (!ranges.length) return text;
    let out = '';
    let at = 0;
    for (const r of ranges) {
      out += text.slice(at, r.start);
      at = r.end;
    }
    return out + text.slice(at);
  }

  /** The text with the elements of one name cut out. */
  function withoutElements(text, name) {
    return cutOut(text, elementsOf(text, name));
  }

  // `id` attributes of digits, in order, with their places.
  function idsOf(text) {
    const out = [];
    const re = /\sid="(\d+)"/g;
    for (let m = re.exec(text); m; m = re.exec(text)) out.push({ at: m.index, id: m[1] });
    return out;
  }

  function lastIdIn(ids, start, end) {
    const k = lastWhere(ids, (x) => x.at < end);
    return k >= 0 && ids[k].at > start ? ids[k].id : null;
  }

  /**
   * The first start tag of a name, through its first ">": {start, end, tag};
   * with `withId`, the first that holds an id of digits, with `id` the last.
   */
  function firstTag(text, name, withId) {
    const tags = startTags(text, name);
    const ids = withId ? idsOf(text) : null;
    let after = 0;
    for (let t = tags(); t; t = tags()) {
      if (t.start < after) continue;
      const found = { start: t.start, end: t.gt + 1, tag: text.slice(t.start, t.gt + 1) };
      if (!withId) return found;
      const id = lastIdIn(ids, t.start, t.gt);
      if (id !== null) return Object.assign(found, { id });
      after = t.gt + 1;
    }
    return null;
  }

  /** The first self-closed element of a name: {start, end}. */
  function firstSelfClosed(text, name) {
    const tags = startTags(text, name);
    for (let t = tags(); t; t = tags()) if (t.selfClosed) return { start: t.start, end: t.gt + 1 };
    return null;
  }

  /** The text without the first `open` and the first `close` after it. */
  function withoutFirst(text, open, close) {
    const s = text.indexOf(open);
    if (s < 0) return text;
    const c = text.indexOf(close, s + open.length);
    if (c < 0) return text;
    return text.slice(0, s) + text.slice(c + close.length);
  }

  /**
   * The shapes of a slide: each kind from "<p:{kind}>" to the first end tag
   * of that kind after it, and with `withMc` alternate content as one piece
   * of kind "mc"; the start met first wins.
   */
  function shapePieces(text, kinds, withMc) {
    const finders = kinds.map((kind) => ({
      kind, openLen: kind.length + 4, closeLen: kind.length + 5,
      open: nextIndex(text, '<p:' + kind + '>'), close: nextIndex(text, '</p:' + kind + '>'),
    }));
    if (withMc) {
      finders.push({
        kind: 'mc', openLen: 20, closeLen: 22,
        open: nextIndex(text, '<mc:AlternateContent'), close: nextIndex(text, '</mc:AlternateContent>'),
      });
    }
    const pieces = [];
    let pos = 0;
    for (;;) {
      let best = null;
      let at = Infinity;
      for (const f of finders) {
        const a = f.open(pos);
        if (a >= 0 && a < at) {
          best = f;
          at = a;
        }
      }
      if (!best) break;
      const c = best.close(at + best.openLen);
      if (c < 0) {
        pos = at + 1;
        continue;
      }
      pieces.push({ start: at, end: c + best.closeLen, kind: best.kind });
      pos = c + best.closeLen;
    }
    return pieces;
  }

  /** The text with each piece replaced by fn(its text, its kind). */
  function replacePieces(text, pieces, fn) {
    if (!pieces.length) return text;
    let out = '';
    let at = 0;
    for (const p of pieces) {
      out += text.slice(at, p.start) + fn(text.slice(p.start, p.end), p.kind);
      at = p.end;
    }
    return out + text.slice(at);
  }

  /** The greatest id of the `p:cNvPr` start tags (each tag's last), or 0. */
  function greatestCnvId(text) {
    const tags = startTags(text, 'p:cNvPr');
    const ids = idsOf(text);
    let greatest = 0;
    let after = 0;
    for (let t = tags(); t; t = tags()) {
      if (t.start < after) continue;
      after = t.gt + 1;
      const id = lastIdIn(ids, t.start, t.gt);
      if (id !== null) {
        const n = Number(id);
        if (n > greatest) greatest = n;
      }
    }
    return greatest;
  }

  /**
   * Each `a:rPr`, `a:endParaRPr` or `a:defRPr` start tag up to its first
   * `sz` of digits replaced by fn(name, text before the size, size).
   */
  function replaceSizes(text, fn) {
    const starts = nextMatch(text, /<(a:rPr|a:endParaRPr|a:defRPr)(?=[\s/>])/g);
    const gt = nextIndex(text, '>');
    let out = '';
    let at = 0;
    let pos = 0;
    for (let m = starts(pos); m; m = starts(pos)) {
      const s = m.index;
      const g = gt(s + 1);
      if (g < 0) break;
      const tag = text.slice(s, g);
      const sz = /\ssz="(\d+)"/.exec(tag);
      if (!sz) {
        pos = g + 1;
        continue;
      }
      const sizeAt = s + sz.index + 1;
      const end = s + sz.index + sz[0].length;
      out += text.slice(at, s) + fn(m[1], text.slice(s, sizeAt), sz[1]);
      at = end;
      pos = end;
    }
    return at ? out + text.slice(at) : text;
  }

  /** The first `a:pPr` through the first `</a:pPr>` replaced by fn(it). */
  function replaceFirstPpr(text, fn) {
    const t = startTags(text, 'a:pPr')();
    if (!t) return text;
    const c = text.indexOf('</a:pPr>', t.gt + 1);
    if (c < 0) return text;
    const end = c + 8;
    return text.slice(0, t.start) + fn(text.slice(t.start, end)) + text.slice(end);
  }

  /**
   * In a shape: the first `p:spPr` start tag, the text after it up to the
   * first `<a:ln` or `</p:spPr>`, and that token, handed to fn(tag, middle,
   * token), whose answer replaces the three.
   */
  function replaceFirstSpPr(shape, fn) {
    const t = startTags(shape, 'p:spPr')();
    if (!t || t.selfClosed) return shape;
    const from = t.gt + 1;
    let ln = -1;
    for (let k = shape.indexOf('<a:ln', from); k >= 0; k = shape.indexOf('<a:ln', k + 1)) {
      if (isBoundary(shape.charCodeAt(k + 5))) {
        ln = k;
        break;
      }
    }
    const close = shape.indexOf('</p:spPr>', from);
    let token;
    let at;
    if (ln >= 0 && (close < 0 || ln < close)) {
      at = ln;
      token = '<a:ln';
    } else if (close >= 0) {
      at = close;
      token = '</p:spPr>';
    } else {
      return shape;
    }
    return shape.slice(0, t.start) + fn(shape.slice(t.start, from), shape.slice(from, at), token) + shape.slice(at + token.length);
  }

  /** The first `<a:solidFill>` element or `<a:noFill/>` replaced by `fill`. */
  function swapFill(text, fill) {
    const solid = text.indexOf('<a:solidFill>');
    const none = text.indexOf('<a:noFill/>');
    if (solid >= 0 && (none < 0 || solid < none)) {
      const end = text.indexOf('</a:solidFill>', solid);
      if (end < 0) return text;
      return text.slice(0, solid) + fill + text.slice(end + 14);
    }
    if (none >= 0) return text.slice(0, none) + fill + text.slice(none + 11);
    return text;
  }

  /**
   * The first `a:blip` start tag and, when it is open, the self-closed
   * `a:alphaModFix` elements and white space after it, handed to fn(tag,
   * fades, selfClosed), whose answer replaces them.
   */
  function replaceFirstBlip(text, fn) {
    const t = startTags(text, 'a:blip')();
    if (!t) return text;
    let end = t.gt + 1;
    if (!t.selfClosed) {
      const fade = /\s+|<a:alphaModFix\b[^<>]*\/>/y;
      for (;;) {
        fade.lastIndex = end;
        const m = fade.exec(text);
        if (!m) break;
        end += m[0].length;
      }
    }
    return text.slice(0, t.start) + fn(text.slice(t.start, t.gt + 1), text.slice(t.gt + 1, end), t.selfClosed) + text.slice(end);
  }

  const ACTION_AT_END = /\uE002(\d+)\uE003$/;

  /**
   * The `p:cNvPr` start tags whose name ends with an action mark: fn gets
   * {tag, name, before, number, selfClosed, closed} (closed: its end tag
   * follows at once) and answers what replaces the tag (and that end tag).
   */
  function replaceActionTags(text, fn) {
    const tags = startTags(text, 'p:cNvPr');
    let out = '';
    let at = 0;
    for (let t = tags(); t; t = tags()) {
      if (t.start < at) continue;
      const tag = text.slice(t.start, t.gt + 1);
      const name = /\sname="([^"]*)"/.exec(tag);
      const mark = name && ACTION_AT_END.exec(name[1]);
      if (!mark) continue;
      const closed = !t.selfClosed && text.startsWith('</p:cNvPr>', t.gt + 1);
      const through = t.gt + 1 + (closed ? 10 : 0);
      out += text.slice(at, t.start) + fn({
        tag, name, before: name[1].slice(0, mark.index), number: Number(mark[1]), selfClosed: t.selfClosed, closed,
      });
      at = through;
    }
    return at ? out + text.slice(at) : text;
  }

  const ACTION_START = /^\uE002(\d+)\uE003/;

  /**
   * Run properties directly followed by `<a:t>` and an action mark: fn gets
   * {props, selfClosed, number} and answers what replaces the properties,
   * the `<a:t>` and the mark.
   */
  function replaceLinkRuns(text, fn) {
    const tags = startTags(text, 'a:rPr');
    const ends = nextIndex(text, '</a:rPr>');
    let out = '';
    let at = 0;
    let after = 0;
    for (let t = tags(); t; t = tags()) {
      if (t.start < after) continue;
      let propsEnd = t.gt + 1;
      if (!t.selfClosed) {
        const c = ends(t.gt + 1);
        if (c < 0) {
          after = t.gt + 1;
          continue;
        }
        propsEnd = c + 8;
      }
      after = t.gt + 1;
      if (!text.startsWith('<a:t>\uE002', propsEnd)) continue;
      const mark = ACTION_START.exec(text.slice(propsEnd + 5, propsEnd + 5 + 24));
      if (!mark) continue;
      const end = propsEnd + 5 + mark[0].length;
      out += text.slice(at, t.start) + fn({ props: text.slice(t.start, propsEnd), selfClosed: t.selfClosed, number: Number(mark[1]) });
      at = end;
      after = end;
    }
    return at ? out + text.slice(at) : text;
  }

  /**
   * Each `a:rPr` start tag followed, before any `</a:r>`, by `<a:t>` and
   * the small-capitals mark: the tag replaced by fn(tag) and the mark out.
   */
  function smallCapsMarks(text, fn) {
    const tags = startTags(text, 'a:rPr');
    const texts = nextIndex(text, '<a:t>');
    const runEnds = nextIndex(text, '</a:r>');
    let out = '';
    let at = 0;
    for (let t = tags(); t; t = tags()) {
      if (t.start < at) continue;
      const k = texts(t.gt + 1);
      if (k < 0) break;
      const r = runEnds(t.gt + 1);
      if ((r >= 0 && r < k) || text.charCodeAt(k + 5) !== 0xE008) continue;
      out += text.slice(at, t.start) + fn(text.slice(t.start, t.gt + 1)) + text.slice(t.gt + 1, k + 5);
      at = k + 6;
    }
    return at ? out + text.slice(at) : text;
  }

  /** Whether a shape has a `p:ph` start tag with `type="body"`. */
  function hasBodyPlaceholder(shape) {
    const tags = startTags(shape, 'p:ph');
    for (let t = tags(); t; t = tags()) {
      if (/\stype="body"/.test(shape.slice(t.start, t.gt))) return true;
    }
    return false;
  }

  /**
   * Stretches from `open` to the first `close` with no other `open` between
   * (a paragraph, a shape): each {start, end}.
   */
  function spansOf(text, open, close) {
    const opens = nextIndex(text, open);
    const closes = nextIndex(text, close);
    const out = [];
    let pos = 0;
    for (let s = opens(pos); s >= 0; s = opens(pos)) {
      const c = closes(s + open.length);
      if (c < 0) break;
      const again = opens(s + open.length);
      if (again >= 0 && again < c) {
        pos = again;
        continue;
      }
      out.push({ start: s, end: c + close.length });
      pos = c + close.length;
    }
    return out;
  }

  /** The text with each span replaced by fn(its text). */
  function replaceSpans(text, spans, fn) {
    return replacePieces(text, spans, (piece) => fn(piece));
  }

  // ---- the origin mark and the slide's own characters --------------------------

  /** The origin mark on the name of a copy of the shape's options. */
  function withPptxMark(shape) {
    if (!shape || typeof shape.pptx !== 'string') return shape;
    const id = shape.pptx.replace(/[\uE000-\uF8FF]/g, '');
    return withName(shape, MARKS.ORIGIN_OPEN + id + MARKS.ORIGIN_CLOSE);
  }

  /** Every U+E00F and a letter A to R back as the character it stands for. */
  function unescapeMarks(xml) {
    return String(xml).replace(/\uE00F([A-R])/g, (_, letter) => String.fromCharCode(0xE000 + letter.charCodeAt(0) - 65));
  }

  // ---- the package ----------------------------------------------------------------

  function zipModule() {
    if (root.JSZip) return root.JSZip;
    if (load) {
      try {
        return load('jszip');
      } catch (_) {
        return null;
      }
    }
    return null;
  }

  /**
   * The package opened once for any number of passes: parts are read as
   * text once, and only the parts a pass changed are written back when the
   * package is closed. Null when there is no zip module or the bytes do not
   * load.
   */
  async function openPackage(data) {
    const JSZip = zipModule();
    if (!JSZip) return null;
    let zip;
    try {
      zip = await JSZip.loadAsync(data);
    } catch (_) {
      return null;
    }
    const texts = new Map();
    const changed = new Set();
    let removed = 0;
    const names = Object.keys(zip.files).filter((n) => !zip.files[n].dir);
    return {
      names,
      has: (name) => !!zip.file(name),
      slides: () => names.filter((n) => SLIDE_PART.test(n)),
      // A part's bytes as stored, for a pass over pictures.
      async readBytes(name) {
        const file = zip.file(name);
        return file ? file.async('uint8array') : null;
      },
      async read(name) {
        if (!texts.has(name)) {
          const file = zip.file(name);
          texts.set(name, file ? await file.async('string') : null);
        }
        return texts.get(name);
      },
      write(name, text) {
        if (texts.get(name) === text) return;
        texts.set(name, text);
        changed.add(name);
      },
      remove(name) {
        const at = names.indexOf(name);
        if (at < 0) return;
        names.splice(at, 1);
        zip.remove(name);
        texts.delete(name);
        changed.delete(name);
        removed += 1;
      },
      changed: () => changed.size > 0 || removed > 0,
      // `stored` packs nothing, for a package the host packs again entry by
      // entry: deflating tens of megabytes of pictures here is spent twice.
      async close(input, stored) {
        if (!changed.size && !removed) return input;
        for (const name of changed) zip.file(name, texts.get(name));
        return zip.generateAsync({ type: 'arraybuffer', compression: stored === true ? 'STORE' : 'DEFLATE' });
      },
    };
  }

  /**
   * One pass over the package's parts: `test` picks part names, `fn(text,
   * name, pkg)` answers the part's new text (or the same). Answers the input
   * when nothing changed or the package cannot be read.
   */
  async function overPackage(data, pass) {
    const pkg = await openPackage(data);
    if (!pkg) return data;
    await pass(pkg);
    return pkg.close(data);
  }

  async function eachPart(pkg, test, fn) {
    for (const name of pkg.names) {
      if (!test(name)) continue;
      const text = await pkg.read(name);
      if (text === null) continue;
      const next = await fn(text, name);
      if (typeof next === 'string') pkg.write(name, next);
    }
  }

  // The private-character pass over an open package.
  async function privateIn(pkg) {
    await eachPart(pkg, (n) => SLIDE_PART.test(n), (text) => (text.indexOf(MARKS.ESCAPE) >= 0 ? unescapeMarks(text) : text));
  }

  /** The private-character pass: the slide's own U+E000 to U+E011 back. */
  function privateBack(data) {
    return overPackage(data, privateIn);
  }

  E.addPart({
    MARKS,
    scan: Object.freeze({
      nextIndex, nextMatch, lastWhere, elementsOf, withoutElements, firstTag, firstSelfClosed, withoutFirst,
      shapePieces, replacePieces, greatestCnvId, replaceSizes, replaceFirstPpr, replaceFirstSpPr, swapFill,
      replaceFirstBlip, replaceActionTags, replaceLinkRuns, smallCapsMarks, hasBodyPlaceholder, spansOf, replaceSpans,
    }),
    withPptxMark,
    privateBack,
    unescapeMarks,
    markText,
    withName,
    deepCopy,
    xmlChars,
    xmlText,
    attrText,
    zipModule,
    openPackage,
    overPackage,
    eachPart,
    privateIn,
    SLIDE_PART,
  });
});
