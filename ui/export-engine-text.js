/* The PowerPoint writer's text passes: one paragraph properties element per
 * paragraph, PowerPoint's own equations written back as Office Math, the
 * looks the writer has no options for (small capitals, a bullet's own
 * colour and size, text columns, shrink text on overflow) and speaker notes
 * with a paragraph per line. The marks they read are put on at emission by
 * the functions at the top (export-engine-marks.js has the marks).
 *
 * Adds to ExportEngine: `withEquationMarks`, `withCapsMarks`,
 * `withBulletMarks`, `bulletMark`, `withColumnMark`, `paragraphsBack`,
 * `equationsBack`, `looksBack`, `notesBack`, `onePprEach`,
 * `equationsInSlide`, `looksInSlide`, `fitInShape`, `notesInSlide`,
 * `onceEach`, `ommlUsable`, `xmlParts`, and the passes over an open package
 * the build runs (`paragraphsIn`, `equationsIn`, `looksIn`, `notesIn`).
 */
(function (root, install) {
  'use strict';
  const asModule = typeof module === 'object' && module && module.exports;
  const ExportEngine = asModule ? require('./export-engine-marks.js') : root.ExportEngine;
  if (!ExportEngine || typeof ExportEngine.addPart !== 'function' || !ExportEngine.scan) return;
  install(root, ExportEngine);
  if (asModule) module.exports = ExportEngine;
})(typeof window !== 'undefined' ? window : globalThis, function (root, E) {
  'use strict';

  const { MARKS, scan, markText, withName, xmlText, overPackage, eachPart, SLIDE_PART } = E;
  const NOTES_PART = /^ppt\/notesSlides\/notesSlide\d+\.xml$/;
  const MATH_NS = 'http://schemas.openxmlformats.org/officeDocument/2006/math';
  const MC_NS = 'http://schemas.openxmlformats.org/markup-compatibility/2006';
  const A14_NS = 'http://schemas.microsoft.com/office/drawing/2010/main';
  // The namespaces a slide part declares where an equation is written.
  const SLIDE_NS = {
    a: 'http://schemas.openxmlformats.org/drawingml/2006/main',
    r: 'http://schemas.openxmlformats.org/officeDocument/2006/relationships',
    p: 'http://schemas.openxmlformats.org/presentationml/2006/main',
    mc: MC_NS,
    a14: A14_NS,
  };
  const MAX_EMU_GAP = 51206400;
  const EQUATION_RUN = /^\uE000(\d+)\uE001$/;
  const BULLET_ELEMENTS = ['a:buSzTx', 'a:buSzPct', 'a:buSzPts', 'a:buFontTx', 'a:buFont', 'a:buNone', 'a:buAutoNum', 'a:buChar', 'a:buBlip'];

  const startsWithEquation = (text) => typeof text === 'string' && text.charAt(0) === MARKS.EQUATION_OPEN;

  // ---- an equation's XML ------------------------------------------------------

  /** The Office Math XML with each attribute of its start tag kept once. */
  function onceEach(omml) {
    const text = String(omml);
    const s = text.indexOf('<');
    const g = s < 0 ? -1 : text.indexOf('>', s);
    if (g < 0) return text;
    const tag = text.slice(s, g + 1);
    const name = /^<([^\s/>]+)/.exec(tag);
    if (!name) return text;
    const seen = new Set();
    const kept = [];
    const re = /\s([^\s=/>]+)\s*=\s*("[^"]*"|'[^']*')/g;
    for (let m = re.exec(tag); m; m = re.exec(tag)) {
      if (seen.has(m[1])) continue;
      seen.add(m[1]);
      kept.push(m[1] + '=' + m[2]);
    }
    const end = /\/\s*>$/.test(tag) ? '/>' : '>';
    return text.slice(0, s) + '<' + name[1] + (kept.length ? ' ' + kept.join(' ') : '') + end + text.slice(g + 1);
  }

  // A small well-formedness reader for where there is no DOMParser (node):
  // the top-level elements of the text as {prefix, local, ns}, and whether
  // any text stands beside them; null when the text is not well formed.
  const NAME = /[A-Za-z_][\w.-]*(?::[A-Za-z_][\w.-]*)?/y;
  const REFERENCE = /&(?:amp|lt|gt|quot|apos|#\d{1,7}|#x[0-9A-Fa-f]{1,6});/y;

  function referencesOk(text) {
    for (let k = text.indexOf('&'); k >= 0; k = text.indexOf('&', k + 1)) {
      REFERENCE.lastIndex = k;
      if (!REFERENCE.test(text)) return false;
    }
    return true;
  }

  function xmlParts(text, scope) {
    const stack = [];
    const top = [];
    let beside = false;
    let i = 0;
    const n = text.length;
    const skip = (j) => {
      while (j < n && /\s/.test(text[j])) j += 1;
      return j;
    };
    const nameAt = (j) => {
      NAME.lastIndex = j;
      const m = NAME.exec(text);
      return m ? m[0] : null;
    };
    while (i < n) {
      const lt = text.indexOf('<', i);
      const chunk = lt < 0 ? text.slice(i) : text.slice(i, lt);
      if (!referencesOk(chunk)) return null;
      if (!stack.length && chunk.trim() !== '') beside = true;
      if (lt < 0) break;
      if (text.startsWith('<!--', lt)) {
        const e = text.indexOf('-->', lt + 4);
        if (e < 0) return null;
        i = e + 3;
        continue;
      }
      if (text.startsWith('<![CDATA[', lt)) {
        const e = text.indexOf(']]>', lt);
        if (e < 0 || !stack.length) return null;
        i = e + 3;
        continue;
      }
      if (text.startsWith('<?', lt)) {
        const e = text.indexOf('?>', lt);
        if (e < 0) return null;
        i = e + 2;
        continue;
      }
      if (text.startsWith('</', lt)) {
        const name = nameAt(lt + 2);
        if (!name) return null;
        const j = skip(lt + 2 + name.length);
        const open = stack.pop();
        if (text[j] !== '>' || !open || open.name !== name) return null;
        i = j + 1;
        continue;
      }
      const name = nameAt(lt + 1);
      if (!name) return null;
      let j = lt + 1 + name.length;
      const attrs = new Map();
      let closed = false;
      for (;;) {
        const k = skip(j);
        if (text[k] === '>') {
          j = k + 1;
          break;
        }
        if (text.startsWith('/>', k)) {
          j = k + 2;
          closed = true;
          break;
        }
        if (k === j) return null;
        const attr = nameAt(k);
        if (!attr || attrs.has(attr)) return null;
        let v = skip(k + attr.length);
        if (text[v] !== '=') return null;
        v = skip(v + 1);
        const quote = text[v];
        if (quote !== '"' && quote !== "'") return null;
        const e = text.indexOf(quote, v + 1);
        if (e < 0) return null;
        const value = text.slice(v + 1, e);
        if (value.indexOf('<') >= 0 || !referencesOk(value)) return null;
        attrs.set(attr, value);
        j = e + 1;
      }
      const parent = stack.length ? stack[stack.length - 1].ns : scope;
      const ns = Object.assign({}, parent);
      for (const [attr, value] of attrs) {
        if (attr.startsWith('xmlns:')) ns[attr.slice(6)] = value;
        else if (attr === 'xmlns') ns[''] = value;
      }
      const bound = (qname, element) => {
        const colon = qname.indexOf(':');
        if (colon < 0) return element ? (ns[''] || '') : '';
        const prefix = qname.slice(0, colon);
        if (prefix === 'xml' || prefix === 'xmlns') return prefix;
        return Object.prototype.hasOwnProperty.call(ns, prefix) ? ns[prefix] : null;
      };
      const elementNs = bound(name, true);
      if (elementNs === null) return null;
      for (const attr of attrs.keys()) if (bound(attr, false) === null) return null;
      if (!stack.length) {
        const colon = name.indexOf(':');
        top.push({ prefix: colon < 0 ? '' : name.slice(0, colon), local: colon < 0 ? name : name.slice(colon + 1), ns: elementNs });
      }
      if (!closed) stack.push({ name, ns });
      i = j;
    }
    if (stack.length) return null;
    return { top, beside };
  }

  // The top-level elements as the page's XML parser reads the text, in a
  // wrapper declaring the slide's namespaces; null when it does not parse.
  function parsedTop(text) {
    const Parser = root.DOMParser;
    if (typeof Parser !== 'function') return xmlParts(text, SLIDE_NS);
    const declared = Object.keys(SLIDE_NS).map((p) => ' xmlns:' + p + '="' + SLIDE_NS[p] + '"').join('');
    let doc;
    try {
      doc = new Parser().parseFromString('<w' + declared + '>' + text + '</w>', 'application/xml');
    } catch (_) {
      return null;
    }
    if (!doc || !doc.documentElement || doc.getElementsByTagNameNS('*', 'parsererror').length) return null;
    const top = [];
    let beside = false;
    for (const child of Array.from(doc.documentElement.childNodes)) {
      if (child.nodeType === 1) top.push({ prefix: child.prefix || '', local: child.localName, ns: child.namespaceURI || '' });
      else if ((child.nodeType === 3 || child.nodeType === 4) && child.nodeValue.trim() !== '') beside = true;
    }
    return { top, beside };
  }

  /**
   * Whether an equation's XML (its attributes kept once) is one `m:oMath` or
   * `m:oMathPara` element; one that is not would make the slide part
   * unreadable and is written as its letters.
   */
  function ommlUsable(omml) {
    if (typeof omml !== 'string' || omml.trim() === '') return false;
    const read = parsedTop(onceEach(omml));
    if (!read || read.beside || read.top.length !== 1) return false;
    const el = read.top[0];
    return el.ns === MATH_NS && (el.local === 'oMath' || el.local === 'oMathPara');
  }

  // ---- marks at emission ----------------------------------------------------

  /**
   * Each run with `omml` listed in `equations` and replaced by a run of the
   * equation mark with the run's options. One whose XML is not usable keeps
   * its letters, and `refused` (when given) is called for it.
   */
  function withEquationMarks(runs, equations, refused) {
    return runs.map((run) => {
      if (!run || typeof run.omml !== 'string') return run;
      if (!ommlUsable(run.omml)) {
        if (typeof refused === 'function') refused(run);
        const rest = Object.assign({}, run);
        delete rest.omml;
        return rest;
      }
      equations.push({ omml: run.omml, text: typeof run.text === 'string' ? run.text : '' });
      return { text: markText(MARKS.EQUATION_OPEN, equations.length - 1, MARKS.EQUATION_CLOSE), options: run.options };
    });
  }

  /** The small-capitals mark in front of each run set in small capitals. */
  function withCapsMarks(runs, caps) {
    return runs.map((run) => {
      if (!run || typeof run.omml === 'string' || startsWithEquation(run.text)) return run;
      if (!(caps || run.smallCaps === true)) return run;
      return Object.assign({}, run, { text: MARKS.CAPS + (typeof run.text === 'string' ? run.text : '') });
    });
  }

  /** Empty text for no look; else the look is listed and marked. */
  function bulletMark(look, bulletLooks) {
    if (!look || typeof look !== 'object') return '';
    bulletLooks.push({ color: look.color, sizePct: look.sizePct });
    return markText(MARKS.BULLET_OPEN, bulletLooks.length - 1, MARKS.BULLET_CLOSE);
  }

  /** The bullet-look mark in front of each run with a `bulletLook`. */
  function withBulletMarks(runs, bulletLooks) {
    return runs.map((run) => {
      if (!run || !run.bulletLook) return run;
      return Object.assign({}, run, { text: bulletMark(run.bulletLook, bulletLooks) + (typeof run.text === 'string' ? run.text : '') });
    });
  }

  const fitCounts = (fit) => !!fit && fit.scale >= 5000 && fit.scale <= 100000 && fit.less >= 0 && fit.less <= 90000;

  /** The columns-and-fit mark on the name of a copy of the shape's options. */
  function withColumnMark(shape) {
    const look = shape && shape.look;
    if (!look || (!look.columns && !look.fit)) return shape;
    const columns = look.columns;
    const count = columns ? Math.round(columns.count) : 1;
    const gap = Math.round(Math.max(0, columns ? columns.gapPt : 0) * 12700);
    const fits = fitCounts(look.fit);
    if (!Number.isFinite(gap) || !((count >= 2 && count <= 16) || (count === 1 && fits))) return shape;
    const fit = fits ? ',' + Math.round(look.fit.scale) + ',' + Math.round(look.fit.less) : '';
    return withName(shape, MARKS.COLUMNS_OPEN + count + ',' + gap + fit + MARKS.COLUMNS_CLOSE);
  }

  // ---- one paragraph properties element per paragraph --------------------------

  function onePprEach(xml) {
    const paragraphs = scan.spansOf(xml, '<a:p>', '</a:p>');
    return scan.replaceSpans(xml, paragraphs, (para) => {
      const pprs = scan.elementsOf(para, 'a:pPr');
      return pprs.length > 1 ? scanCut(para, pprs.slice(1)) : para;
    });
  }

  function scanCut(text, ranges) {
    let out = '';
    let at = 0;
    for (const r of ranges) {
      out += text.slice(at, r.start);
      at = r.end;
    }
    return out + text.slice(at);
  }

  // ---- equations ------------------------------------------------------------

  function equationCopies(shape, equations) {
    const runs = scan.spansOf(shape, '<a:r>', '</a:r>');
    const marked = [];
    for (const run of runs) {
      const text = shape.slice(run.start, run.end);
      const t = text.indexOf('<a:t>');
      const e = text.lastIndexOf('</a:t>');
      if (t < 0 || e < t) continue;
      const m = EQUATION_RUN.exec(text.slice(t + 5, e));
      if (m) marked.push({ start: run.start, end: run.end, number: Number(m[1]), t: t + 5, e, text });
    }
    if (!marked.length) return null;
    const equation = (r) => (r.number < equations.length ? equations[r.number] : null);
    let k = 0;
    const choiceText = scan.replacePieces(shape, marked, () => {
      const eq = equation(marked[k]);
      k += 1;
      return eq && typeof eq.omml === 'string' ? '<a14:m>' + onceEach(eq.omml) + '</a14:m>' : '';
    });
    k = 0;
    const fallbackText = scan.replacePieces(shape, marked, () => {
      const r = marked[k];
      k += 1;
      const eq = equation(r);
      return r.text.slice(0, r.t) + (eq ? xmlText(eq.text) : '') + r.text.slice(r.e);
    });
    return { choice: choiceText, fallback: fallbackText };
  }

  function equationsInSlide(xml, equations) {
    if (xml.indexOf(MARKS.EQUATION_OPEN) < 0) return xml;
    const shapes = scan.spansOf(xml, '<p:sp>', '</p:sp>');
    return scan.replaceSpans(xml, shapes, (shape) => {
      if (shape.indexOf(MARKS.EQUATION_OPEN) < 0) return shape;
      const copies = equationCopies(shape, equations);
      if (!copies) return shape;
      return '<mc:AlternateContent xmlns:mc="' + MC_NS + '"><mc:Choice xmlns:a14="' + A14_NS + '" Requires="a14">' +
        copies.choice + '</mc:Choice><mc:Fallback>' + copies.fallback + '</mc:Fallback></mc:AlternateContent>';
    });
  }

  // ---- looks ------------------------------------------------------------------

  const COLUMN_MARK = /\uE00B(\d+),(\d+)(?:,(\d+),(\d+))?\uE00C/;

  function withAttrsAtEnd(tag, drop, add) {
    let t = tag;
    for (const name of drop) t = t.replace(new RegExp('\\s' + name + '="[^"]*"', 'g'), '');
    return /\/>$/.test(t) ? t.slice(0, -2).replace(/\s+$/, '') + add + '/>' : t.slice(0, -1) + add + '>';
  }

  function columnsInShape(shape) {
    const m = COLUMN_MARK.exec(shape);
    if (!m) return shape;
    let out = shape.split(m[0]).join('');
    const count = Number(m[1]);
    const gap = Number(m[2]);
    if (count >= 2 && count <= 16 && gap <= MAX_EMU_GAP) {
      const body = scan.firstTag(out, 'a:bodyPr', false);
      if (body) {
        out = out.slice(0, body.start) + withAttrsAtEnd(body.tag, ['numCol', 'spcCol'], ' numCol="' + count + '" spcCol="' + gap + '"') + out.slice(body.end);
      }
    }
    if (m[3] !== undefined) out = fitInShape(out, Number(m[3]), Number(m[4]));
    return out;
  }

  /** Shrink text on overflow: sizes back to full and the autofit element. */
  function fitInShape(shape, scale, less) {
    if (!(scale >= 5000 && scale <= 100000 && less >= 0 && less <= 90000)) return shape;
    let out = shape;
    if (scale < 100000) {
      out = scan.replaceSizes(out, (name, before, size) => {
        const sz = Math.min(400000, Math.max(100, Math.round(Number(size) * 100000 / scale)));
        return before + 'sz="' + sz + '"';
      });
    }
    const fit = '<a:normAutofit' + (scale < 100000 ? ' fontScale="' + scale + '"' : '') +
      (less > 0 && out.indexOf('<a:lnSpc>') < 0 ? ' lnSpcReduction="' + less + '"' : '') + '/>';
    const body = scan.firstTag(out, 'a:bodyPr', false);
    if (!body) return out;
    if (/\/>$/.test(body.tag)) {
      return out.slice(0, body.start) + body.tag.slice(0, -2).replace(/\s+$/, '') + '>' + fit + '</a:bodyPr>' + out.slice(body.end);
    }
    const close = out.indexOf('</a:bodyPr>', body.end);
    if (close < 0) return out;
    let inner = out.slice(body.end, close);
    for (const name of ['a:noAutofit', 'a:spAutoFit', 'a:normAutofit']) inner = scan.withoutElements(inner, name);
    const warp = scan.elementsOf(inner, 'a:prstTxWarp', 1)[0];
    if (warp && inner.slice(0, warp.start).trim() === '') inner = inner.slice(0, warp.end) + fit + inner.slice(warp.end);
    else inner = fit + inner;
    return out.slice(0, body.end) + inner + out.slice(close);
  }

  function bulletInPpr(ppr, colour, size) {
    const has = (text) => {
      let first = -1;
      for (const name of BULLET_ELEMENTS) {
        const t = scan.firstTag(text, name, false);
        if (t && (first < 0 || t.start < first)) first = t.start;
      }
      return first;
    };
    if (has(ppr) < 0) return ppr;
    let out = ppr;
    const clr = scan.elementsOf(out, 'a:buClr', 1)[0];
    if (clr) out = out.slice(0, clr.start) + out.slice(clr.end);
    if (size) {
      const sz = scan.elementsOf(out, 'a:buSzPct', 1)[0];
      if (sz) out = out.slice(0, sz.start) + out.slice(sz.end);
    }
    const add = colour + size;
    if (!add) return out;
    const at = has(out);
    return at < 0 ? out : out.slice(0, at) + add + out.slice(at);
  }

  function bulletsInParagraph(para, bulletLooks) {
    const m = /<a:t>(\uE009(\d+)\uE00A)/.exec(para);
    if (!m) return para;
    const markAt = m.index + 5;
    let out = para.slice(0, markAt) + para.slice(markAt + m[1].length);
    const look = bulletLooks[Number(m[2])];
    if (!look) return out;
    const colour = typeof look.color === 'string' && /^[0-9A-Fa-f]{6}$/.test(look.color)
      ? '<a:buClr><a:srgbClr val="' + look.color.toUpperCase() + '"/></a:buClr>' : '';
    const size = look.sizePct >= 25 && look.sizePct <= 400 ? '<a:buSzPct val="' + Math.round(look.sizePct) * 1000 + '"/>' : '';
    out = scan.replaceFirstPpr(out, (ppr) => bulletInPpr(ppr, colour, size));
    return out;
  }

  function looksInSlide(xml, bulletLooks) {
    let out = xml;
    if (out.indexOf(MARKS.COLUMNS_OPEN) >= 0) {
      out = scan.replaceSpans(out, scan.spansOf(out, '<p:sp>', '</p:sp>'), (shape) => (shape.indexOf(MARKS.COLUMNS_OPEN) >= 0 ? columnsInShape(shape) : shape));
    }
    if (out.indexOf('<a:t>' + MARKS.BULLET_OPEN) >= 0) {
      const looks = Array.isArray(bulletLooks) ? bulletLooks : [];
      out = scan.replaceSpans(out, scan.spansOf(out, '<a:p>', '</a:p>'), (para) => (para.indexOf('<a:t>' + MARKS.BULLET_OPEN) >= 0 ? bulletsInParagraph(para, looks) : para));
    }
    if (out.indexOf(MARKS.CAPS) >= 0) out = scan.smallCapsMarks(out, (tag) => withAttrsAtEnd(tag, ['cap'], ' cap="small"'));
    return out.replace(/\uE008|\uE00A|\uE00C|\uE009\d*|\uE00B[\d,]*/g, '');
  }

  // ---- speaker notes ------------------------------------------------------------

  const ONE_RUN = /^<a:p>(<a:pPr\b[^<>]*\/>)?<a:r>(<a:rPr\b[^<>]*\/>)<a:t>([^<]*)<\/a:t><\/a:r>(<a:endParaRPr\b[^<>]*\/>)?<\/a:p>$/;
  const BREAK = /&#10;|&#x[aA];|\r\n|\r|\n/;

  function notesInSlide(xml) {
    const shapes = scan.spansOf(xml, '<p:sp>', '</p:sp>');
    return scan.replaceSpans(xml, shapes, (shape) => {
      if (!scan.hasBodyPlaceholder(shape)) return shape;
      return scan.replaceSpans(shape, scan.spansOf(shape, '<a:p>', '</a:p>'), (para) => {
        const m = ONE_RUN.exec(para);
        if (!m || !BREAK.test(m[3])) return para;
        const ppr = m[1] || '';
        const rpr = m[2];
        const end = '<a:endParaRPr' + rpr.slice(6);
        return m[3].split(new RegExp(BREAK.source, 'g')).map((line) => (line === ''
          ? '<a:p>' + ppr + end + '</a:p>'
          : '<a:p>' + ppr + '<a:r>' + rpr + '<a:t>' + line + '</a:t></a:r></a:p>')).join('');
      });
    });
  }

  // ---- the passes -----------------------------------------------------------

  const paragraphsIn = (pkg) => eachPart(pkg, (n) => SLIDE_PART.test(n), (xml) => onePprEach(xml));

  function equationsIn(pkg, equations) {
    if (!equations || !equations.length) return undefined;
    return eachPart(pkg, (n) => SLIDE_PART.test(n), (xml) => equationsInSlide(xml, equations));
  }

  function looksIn(pkg, bulletLooks) {
    return eachPart(pkg, (n) => SLIDE_PART.test(n), (xml) => (/[\uE008\uE009\uE00B]/.test(xml) ? looksInSlide(xml, bulletLooks) : xml));
  }

  const notesIn = (pkg) => eachPart(pkg, (n) => NOTES_PART.test(n), (xml) => notesInSlide(xml));

  E.addPart({
    withEquationMarks,
    withCapsMarks,
    withBulletMarks,
    bulletMark,
    withColumnMark,
    onceEach,
    ommlUsable,
    xmlParts,
    onePprEach,
    equationsInSlide,
    looksInSlide,
    fitInShape,
    notesInSlide,
    paragraphsIn,
    equationsIn,
    looksIn,
    notesIn,
    paragraphsBack: (data) => overPackage(data, paragraphsIn),
    equationsBack: (data, equations) => (equations && equations.length ? overPackage(data, (pkg) => equationsIn(pkg, equations)) : Promise.resolve(data)),
    looksBack: (data, bulletLooks) => overPackage(data, (pkg) => looksIn(pkg, bulletLooks)),
    notesBack: (data) => overPackage(data, notesIn),
  });
});
