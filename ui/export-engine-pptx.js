/* The PowerPoint writer: mapped slides (PptxMap) put onto a PptxGenJS
 * presentation, the package written, the package passes run over it in a
 * fixed order, and a slide with an object that would not go on written
 * again as one picture. What the writer has no options for travels through
 * it as marks (export-engine-marks.js) and is written by the passes
 * (export-engine-text.js, -shapes.js, -effects.js). It calls no host
 * command and keeps no application state: mapped slides and build options
 * in, bytes and a report out.
 *
 * The mapped slides are only read: every object handed to the writer is a
 * copy, since the writer converts options in place, and every mark goes on
 * a copy made for that emission. A value the writer would put into the XML
 * unescaped (a typeface, a language) is escaped first.
 *
 * Adds to ExportEngine: `buildPptx`, `buildOnce`, `emitSlide`, `toBase64`,
 * `runPasses`, `layoutFor`.
 */
(function (root, install) {
  'use strict';
  const asModule = typeof module === 'object' && module && module.exports;
  let ExportEngine = root.ExportEngine;
  if (asModule) {
    ExportEngine = require('./export-engine-marks.js');
    require('./export-engine-text.js');
    require('./export-engine-shapes.js');
    require('./export-engine-effects.js');
  }
  if (!ExportEngine || typeof ExportEngine.addPart !== 'function' || !ExportEngine.animsIn || !ExportEngine.looksIn) return;
  install(root, ExportEngine, asModule ? require : null);
  if (asModule) module.exports = ExportEngine;
})(typeof window !== 'undefined' ? window : globalThis, function (root, E, load) {
  'use strict';

  const { MARKS, deepCopy, attrText, xmlChars } = E;
  const U = load ? load('./pptx-units.js') : root.PptxUnits;
  const hasOwn = Object.prototype.hasOwnProperty;
  const DEFAULT_INCHES = { w: 13.333, h: 7.5 };
  const YIELD_AFTER_MS = 40;
  // A text from outside the mapper (notes, a section's or the deck's title)
  // loses what XML does not allow.
  const plainText = xmlChars;
  // A mark character the mapper did not escape (PptxUnits.safeText writes
  // the slide's own as U+E00F and a letter) is escaped the same way, so no
  // text can pass for a mark; the escape itself is left as it stands.
  const RAW_MARK = /[\uE000-\uE00E\uE010\uE011]/g;
  const cleanText = (v) => xmlChars(v).replace(RAW_MARK, (c) => MARKS.ESCAPE + String.fromCharCode(0x41 + c.charCodeAt(0) - 0xE000));

  // A copy of a mapped shape with every text cleaned.
  function cleaned(value, depth) {
    const d = depth || 0;
    if (typeof value === 'string') return cleanText(value);
    if (d > 64 || value === null || typeof value !== 'object') return value;
    if (Array.isArray(value)) return value.map((v) => cleaned(v, d + 1));
    const out = {};
    for (const key of Object.keys(value)) {
      if (key !== '__proto__') out[key] = cleaned(value[key], d + 1);
    }
    return out;
  }

  function writerModule() {
    if (typeof root.PptxGenJS === 'function') return root.PptxGenJS;
    if (load) {
      try {
        const m = load('pptxgenjs');
        return typeof m === 'function' ? m : m && m.default;
      } catch (_) {
        return null;
      }
    }
    return null;
  }

  /**
   * Bytes as base64 text, by the program's one encoder (the shell's, which
   * builds it in chunks of 32,768 bytes where the platform has no encoder
   * of its own); a page without the shell (the browser stand-in, checks
   * outside the program) has the platform's.
   */
  function toBase64(buffer) {
    const bytes = ArrayBuffer.isView(buffer) ? new Uint8Array(buffer.buffer, buffer.byteOffset, buffer.byteLength)
      : new Uint8Array(buffer);
    const shell = root.__OVRA_SHELL__;
    if (shell && shell.core && typeof shell.core.toBase64 === 'function') return shell.core.toBase64(bytes);
    if (typeof bytes.toBase64 === 'function') return bytes.toBase64();
    return Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength).toString('base64');
  }

  // Options the writer copies into XML attributes as they are: escaped here,
  // in the copy handed to it.
  function guarded(value, depth) {
    const d = depth || 0;
    if (d > 64 || value === null || typeof value !== 'object') return value;
    if (Array.isArray(value)) {
      for (const v of value) guarded(v, d + 1);
      return value;
    }
    for (const key of Object.keys(value)) {
      const v = value[key];
      if (typeof v === 'string' && (/fontface$/i.test(key) || key === 'lang')) value[key] = attrText(v);
      else if (v && typeof v === 'object') guarded(v, d + 1);
    }
    return value;
  }

  // Pictures go through the writer as stand-ins, a few bytes naming each,
  // and go into the package as bytes once it is written: the writer's zip
  // reads every picture's base64 in one go, which held the page for seconds
  // on a deck of a few hundred pictures.
  const STAND_IN = 'OvraDeck picture ';
  const MEDIA_READERS = 6;
  const RASTER_BASE64 = /^data:image\/(?:png|jpe?g|gif|webp|bmp);base64,/i;

  // A picture's base64 as the platform reads a data address (white space
  // passed over, the padding optional), padded; null where it does not
  // read, which the slide shows as a broken picture.
  function readBase64(text) {
    let clean = text.replace(/[\t\n\f\r ]+/g, '');
    if (clean.length % 4 === 0) clean = clean.replace(/={1,2}$/, '');
    if (clean.length % 4 === 1 || !/^[A-Za-z0-9+/]*$/.test(clean)) return null;
    return clean + '=='.slice(0, (4 - (clean.length % 4)) % 4);
  }

  // The picture the writer is handed: a stand-in when there is a list to
  // keep its base64 in; null for a raster picture whose base64 does not read.
  // A picture of the deck named by its address is read from it when the
  // package is written, its stand-in typed as a data address of it would be.
  function standIn(data, media) {
    if (typeof data !== 'string') return data;
    const addressed = media && U && U.addressType(data);
    if (addressed) {
      media.push({ address: data });
      return 'data:' + addressed + ';base64,' + toBase64(new TextEncoder().encode(STAND_IN + (media.length - 1)));
    }
    if (!RASTER_BASE64.test(data)) return data;
    const comma = data.indexOf(',');
    const base64 = readBase64(data.slice(comma + 1));
    if (base64 === null) return null;
    if (!media) return data.slice(0, comma + 1) + base64;
    media.push(base64);
    return data.slice(0, comma + 1) + toBase64(new TextEncoder().encode(STAND_IN + (media.length - 1)));
  }

  // A picture's bytes: from its address, or from its base64.
  async function mediaBytes(entry) {
    if (typeof entry === 'string') return pictureBytes(entry);
    const answer = await root.fetch(entry.address);
    if (!answer.ok) throw new Error('a picture of the deck could not be read (' + answer.status + ')');
    return new Uint8Array(await answer.arrayBuffer());
  }

  // Padded base64 of the alphabet (what readBase64 answers) as bytes.
  const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=';
  function pictureBytes(clean) {
    if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(clean);
    let length = (3 * clean.length) / 4;
    if (clean.charAt(clean.length - 1) === '=') length -= 1;
    if (clean.charAt(clean.length - 2) === '=') length -= 1;
    const out = new Uint8Array(length);
    let at = 0;
    for (let i = 0; i < clean.length;) {
      const a = ALPHABET.indexOf(clean.charAt(i++));
      const b = ALPHABET.indexOf(clean.charAt(i++));
      const c = ALPHABET.indexOf(clean.charAt(i++));
      const d = ALPHABET.indexOf(clean.charAt(i++));
      out[at++] = (a << 2) | (b >> 4);
      if (c !== 64) out[at++] = ((b & 15) << 4) | (c >> 2);
      if (d !== 64) out[at++] = ((c & 3) << 6) | d;
    }
    return out;
  }

  // The stand-ins in the written package replaced by their pictures, a
  // turn of the event loop given whenever a stretch has run a while.
  async function mediaIn(pkg, media) {
    if (!media || media.length === 0) return;
    // Which stand-in each media part holds, then the pictures read a few
    // at a time: one address after another was a round trip to the host
    // for every picture of the deck in turn.
    const parts = [];
    for (const name of pkg.names) {
      if (!name.startsWith('ppt/media/')) continue;
      const bytes = await pkg.readBytes(name);
      if (!bytes || bytes.length > 64) continue;
      const text = String.fromCharCode.apply(null, bytes);
      if (!text.startsWith(STAND_IN)) continue;
      const n = Number(text.slice(STAND_IN.length));
      if (Number.isInteger(n) && n >= 0 && n < media.length) parts.push({ name, n });
    }
    let ranFrom = Date.now();
    let next = 0;
    async function reader() {
      while (next < parts.length) {
        const part = parts[next++];
        const bytes = await mediaBytes(media[part.n]);
        if (Date.now() - ranFrom > YIELD_AFTER_MS) {
          await new Promise((resolve) => setTimeout(resolve, 0));
          ranFrom = Date.now();
        }
        pkg.write(part.name, bytes);
      }
    }
    await Promise.all(Array.from({ length: Math.min(MEDIA_READERS, parts.length) }, reader));
  }

  // The writer gives every slide a notes slide; one whose slide has no
  // notes is taken out again, with its relationship and its content type.
  async function notesOut(pkg, withNotes) {
    if (!Array.isArray(withNotes)) return;
    const types = await pkg.read('[Content_Types].xml');
    let typesNow = types;
    for (const slide of pkg.slides()) {
      const k = Number(/(\d+)\.xml$/.exec(slide)[1]) - 1;
      if (withNotes[k] === true) continue;
      const relsName = 'ppt/slides/_rels/' + slide.slice('ppt/slides/'.length) + '.rels';
      const rels = await pkg.read(relsName);
      const rel = rels && /<Relationship [^>]*Type="[^"]*\/notesSlide"[^>]*\/>/.exec(rels);
      const target = rel && /Target="\.\.\/notesSlides\/([^"\/]+\.xml)"/.exec(rel[0]);
      if (!target) continue;
      pkg.write(relsName, rels.replace(rel[0], ''));
      pkg.remove('ppt/notesSlides/' + target[1]);
      pkg.remove('ppt/notesSlides/_rels/' + target[1] + '.rels');
      if (typesNow) typesNow = typesNow.replace(new RegExp('<Override PartName="/ppt/notesSlides/' + target[1].replace(/\./g, '\\.') + '"[^>]*/>'), '');
    }
    if (typesNow && typesNow !== types) pkg.write('[Content_Types].xml', typesNow);
  }

  const runCopy = (run) => ({ text: typeof run.text === 'string' ? run.text : '', options: guarded(deepCopy(run.options || {})) });

  // The marks on a copy of the shape's options, in the order the passes
  // read them from the name: columns and fit, origin, effect, picture,
  // gradient, group, action (last: it is looked for at the end).
  function marked(shape, lists, keepPptx) {
    let s = E.withColumnMark(shape);
    if (keepPptx && typeof shape.pptx === 'string') s = E.withPptxMark(s);
    s = E.withAnimMark(s, lists.anims);
    if (s.type === 'image') s = E.withPictureMark(s, lists.pictures);
    s = E.withGradientMark(s, lists.pictures);
    s = E.withGroupMark(s, lists.groups);
    s = E.withActionMark(s, lists.actions);
    return s;
  }

  function textRuns(shape, lists, counts) {
    const caps = !!(shape.look && shape.look.smallCaps);
    if (Array.isArray(shape.runs)) {
      let runs = shape.runs.filter((r) => r && typeof r === 'object');
      runs = E.withEquationMarks(runs, lists.equations, () => bump(counts.degraded, 'equation-source'));
      runs = E.withLinkMarks(runs, lists.actions);
      runs = E.withCapsMarks(runs, caps);
      runs = E.withBulletMarks(runs, lists.bulletLooks);
      return runs.map(runCopy);
    }
    // Handed as one run per line, which the writer writes as it writes a
    // text of lines, but with the box's name escaped once (given a plain
    // text, it escapes the name twice).
    const lines = (typeof shape.text === 'string' ? shape.text : '').split(/\r\n|\r|\n/);
    return lines.map((line, k) => ({
      text: caps && line !== '' ? MARKS.CAPS + line : line,
      options: k < lines.length - 1 ? { breakLine: true } : {},
    }));
  }

  function bulletRuns(shape, lists) {
    const caps = !!(shape.look && shape.look.smallCaps);
    const items = Array.isArray(shape.items) ? shape.items : [];
    const looks = Array.isArray(shape.itemLooks) ? shape.itemLooks : [];
    return items.map((item, k) => ({
      text: E.bulletMark(looks[k], lists.bulletLooks) + (caps ? MARKS.CAPS : '') + (typeof item === 'string' ? item : ''),
      options: k < items.length - 1 ? { bullet: true, breakLine: true } : { bullet: true },
    }));
  }

  function bump(counts, key) {
    if (!counts) return;
    Object.defineProperty(counts, key, { value: (hasOwn.call(counts, key) ? counts[key] : 0) + 1, enumerable: true, writable: true, configurable: true });
  }

  function emitOne(pres, slide, mappedShape, lists, keepPptx, counts) {
    const media = counts && Array.isArray(counts.media) ? counts.media : null;
    const shape = cleaned(mappedShape);
    // The origin key loses the whole private range when it is marked.
    if (typeof mappedShape.pptx === 'string') shape.pptx = xmlChars(mappedShape.pptx);
    const s = marked(shape, lists, keepPptx);
    const opts = guarded(deepCopy(s.type === 'fallbackImage' ? s.box : s.opts) || {});
    switch (s.type) {
      case 'text':
        slide.addText(textRuns(shape, lists, counts), opts);
        return;
      case 'bullets':
        slide.addText(bulletRuns(shape, lists), opts);
        return;
      case 'shape': {
        const table = pres.ShapeType || {};
        if (typeof s.shapeType !== 'string' || !hasOwn.call(table, s.shapeType)) throw new Error('no PowerPoint shape named ' + s.shapeType);
        slide.addShape(table[s.shapeType], opts);
        return;
      }
      case 'table':
        slide.addTable(guarded(deepCopy(Array.isArray(s.rows) ? s.rows : [])), opts);
        return;
      case 'chart': {
        const table = pres.ChartType || {};
        if (typeof s.chartType !== 'string' || !hasOwn.call(table, s.chartType)) throw new Error('no PowerPoint chart type named ' + s.chartType);
        slide.addChart(table[s.chartType], deepCopy(Array.isArray(s.data) ? s.data : []), opts);
        return;
      }
      case 'image':
      case 'fallbackImage': {
        if (s.type === 'fallbackImage' && (typeof s.data !== 'string' || s.data === '')) throw new Error('no picture could be made');
        const data = standIn(s.data, media);
        // The slide shows nothing there either: the picture is left out, and
        // said, rather than costing the file.
        if (data === null) {
          if (counts && Array.isArray(counts.unread)) counts.unread.push(typeof shape.id === 'string' ? shape.id : null);
          return;
        }
        slide.addImage(Object.assign(opts, { data }));
        return;
      }
      default:
        throw new Error('no PowerPoint object for ' + String(s.type));
    }
  }

  /**
   * One mapped slide onto one writer slide; answers the failures, each
   * {id, type, reason, error}. `counts` (optional, last) gathers what was
   * written plainer (`degraded`), the ids of pictures left out because
   * their base64 does not read (`unread`, a list) and, given a list as
   * `media`, takes each picture's base64 and hands the writer a stand-in
   * for it (the build puts the pictures into the package afterwards).
   */
  function emitSlide(pres, slide, mapped, equations, actions, groups, keepPptx, bulletLooks, anims, pictures, counts) {
    const lists = { equations, actions, groups, bulletLooks, anims, pictures };
    const failures = [];
    if (mapped && typeof mapped.background === 'string' && /^[0-9A-Fa-f]{6}$/.test(mapped.background)) {
      slide.background = { color: mapped.background };
    }
    const shapes = mapped && Array.isArray(mapped.shapes) ? mapped.shapes : [];
    for (const shape of shapes) {
      if (!shape || typeof shape !== 'object') continue;
      try {
        emitOne(pres, slide, shape, lists, keepPptx, counts);
      } catch (err) {
        let reason = typeof shape.reason === 'string' ? shape.reason : null;
        if (shape.type === 'fallbackImage' && !reason) reason = 'role-unmapped';
        failures.push({
          id: typeof shape.id === 'string' ? shape.id : null,
          type: typeof shape.type === 'string' ? shape.type : null,
          reason,
          error: err && err.message ? String(err.message) : String(err),
        });
      }
    }
    return failures;
  }

  /** The layout: its name, width and height in inches. */
  function layoutFor(slideInches) {
    const w = slideInches && Number.isFinite(slideInches.w) && slideInches.w > 0 ? slideInches.w : DEFAULT_INCHES.w;
    const h = slideInches && Number.isFinite(slideInches.h) && slideInches.h > 0 ? slideInches.h : DEFAULT_INCHES.h;
    const wide = w === DEFAULT_INCHES.w && h === DEFAULT_INCHES.h;
    return { name: wide ? 'WIDE16x9' : 'DECK_' + Math.round(w * 1000) + 'x' + Math.round(h * 1000), width: w, height: h };
  }

  function addCounts(into, from) {
    if (!from || typeof from !== 'object') return;
    for (const key of Object.keys(from)) {
      const n = from[key];
      if (typeof n === 'number' && Number.isFinite(n)) {
        Object.defineProperty(into, key, { value: (hasOwn.call(into, key) ? into[key] : 0) + n, enumerable: true, writable: true, configurable: true });
      }
    }
  }

  const copyList = (v) => (Array.isArray(v) ? v.slice() : []);

  /** The package passes in their fixed order, over one open package. */
  async function runPasses(data, lists, slideIds, stored) {
    const pkg = await E.openPackage(data);
    if (!pkg) return data;
    await mediaIn(pkg, lists.media);
    await E.scatterIn(pkg);
    await E.paragraphsIn(pkg);
    await E.equationsIn(pkg, lists.equations);
    await E.looksIn(pkg, lists.bulletLooks);
    await E.groupsIn(pkg, lists.groups);
    await E.picturesIn(pkg, lists.pictures);
    await E.backgroundsIn(pkg, lists.backgrounds);
    await E.animsIn(pkg, lists.anims);
    await E.actionsIn(pkg, lists.actions, slideIds);
    await E.privateIn(pkg);
    await E.notesIn(pkg);
    await notesOut(pkg, lists.withNotes);
    return pkg.close(data, stored === true);
  }

  /** One build: the presentation, its slides, the package and the passes. */
  async function buildOnce(mappedSlides, meta) {
    const Writer = writerModule();
    if (!Writer) throw new Error('The PowerPoint writer is not loaded');
    const options = meta && typeof meta === 'object' ? meta : {};
    const slides = Array.isArray(mappedSlides) ? mappedSlides : [];
    const lists = { equations: [], bulletLooks: [], actions: [], groups: [], anims: [], pictures: [], backgrounds: [], media: [], withNotes: [] };
    const pres = new Writer();
    const layout = layoutFor(options.slideInches);
    pres.defineLayout(layout);
    pres.layout = layout.name;
    if (typeof options.title === 'string' && options.title) pres.title = plainText(options.title);
    if (typeof options.author === 'string' && options.author) pres.author = plainText(options.author);

    const sectionOf = (m) => (m && typeof m.section === 'string' && plainText(m.section).trim() !== '' ? plainText(m.section) : null);
    const sections = [];
    for (const m of slides) {
      const title = sectionOf(m);
      if (title !== null && sections.indexOf(title) < 0) sections.push(title);
    }
    for (const title of sections) pres.addSection({ title });

    const SlideScan = root.SlideScan;
    const scanning = !!(SlideScan && typeof SlideScan.emptyTotal === 'function' && typeof SlideScan.add === 'function');
    const stats = {
      native: 0, rasterised: 0, notes: 0, slides: 0, failed: [], unreadPictures: [], byReason: {}, degraded: {}, droppedBy: {}, dropped: 0,
      gaveUp: copyList(slides.gaveUp), stopped: slides.stopped && typeof slides.stopped === 'object' ? Object.assign({}, slides.stopped) : null,
      notReached: copyList(slides.notReached), retried: copyList(slides.retried), pictured: copyList(slides.pictured), rescued: [],
    };
    if (scanning) stats.slideScan = SlideScan.emptyTotal();

    // The slides go on one after another with a turn of the event loop
    // whenever a stretch has run a while, so the window keeps answering
    // during a build of hundreds of slides.
    let ranFrom = Date.now();
    for (const m of slides) {
      if (!m || typeof m !== 'object') continue;
      if (Date.now() - ranFrom > YIELD_AFTER_MS) {
        await new Promise((resolve) => setTimeout(resolve, 0));
        ranFrom = Date.now();
      }
      const title = sectionOf(m);
      const slide = title !== null ? pres.addSlide({ sectionTitle: title }) : pres.addSlide();
      lists.backgrounds.push(E.gradFillXml(m.backgroundGradient));
      if (m.hidden === true) slide.hidden = true;
      const s = m.stats && typeof m.stats === 'object' ? m.stats : {};
      if (Number.isFinite(s.native)) stats.native += s.native;
      if (Number.isFinite(s.rasterised)) stats.rasterised += s.rasterised;
      if (Array.isArray(m.dropped)) stats.dropped += m.dropped.length;
      addCounts(stats.byReason, s.byReason);
      addCounts(stats.degraded, s.degraded);
      addCounts(stats.droppedBy, s.droppedBy);
      if (scanning && m.slideScan) stats.slideScan = SlideScan.add(stats.slideScan, m.index + 1, m.slideScan);
      const unread = [];
      const failures = emitSlide(pres, slide, m, lists.equations, lists.actions, lists.groups, options.keepPptx === true,
        lists.bulletLooks, lists.anims, lists.pictures, { degraded: stats.degraded, media: lists.media, unread });
      for (const f of failures) stats.failed.push(Object.assign({ slide: m.index }, f));
      for (const id of unread) stats.unreadPictures.push({ slide: m.index, id });
      const notes = plainText(m.notes);
      lists.withNotes.push(false);
      if (notes.trim() !== '' && typeof slide.addNotes === 'function') {
        try {
          slide.addNotes(notes);
          stats.notes += 1;
          lists.withNotes[lists.withNotes.length - 1] = true;
        } catch (_) {
          // Notes are worth having and not worth losing an export over.
        }
      }
      stats.slides += 1;
    }
    const written = await pres.write({ outputType: 'arraybuffer' });
    // One entry per slide of the file: a slide without an id keeps its
    // place, so the slides after it are still found by theirs.
    const slideIds = Array.isArray(options.slideIds) ? options.slideIds.map((id) => (typeof id === 'string' ? id : null)) : [];
    // The writer's package is stored (it packs nothing); with `stored` the
    // passes leave it so, for a caller that has it packed again.
    const data = await E.runPasses(written, lists, slideIds, options.stored === true);
    return { data, stats };
  }

  /** The full build: the first build, and a rescue of its broken slides. */
  async function buildPptx(mappedSlides, meta) {
    // The page loads the writer library only when something needs it.
    if (!writerModule() && root.DeckLibraries) await root.DeckLibraries.load('pptxgenjs');
    const first = await E.buildOnce(mappedSlides, meta);
    const slides = Array.isArray(mappedSlides) ? mappedSlides : [];
    const broken = [];
    for (const f of first.stats.failed) {
      if (Number.isInteger(f.slide) && broken.indexOf(f.slide) < 0) broken.push(f.slide);
    }
    if (!broken.length || typeof slides.pictureOf !== 'function') return first;
    const replaced = [];
    const next = [];
    for (const m of slides) {
      if (!m || typeof m !== 'object' || broken.indexOf(m.index) < 0) {
        next.push(m);
        continue;
      }
      let picture = null;
      try {
        picture = await slides.pictureOf(m.index);
      } catch (_) {
        picture = null;
      }
      if (!picture || typeof picture !== 'object') {
        next.push(m);
        continue;
      }
      const kept = Object.assign({}, picture, { index: m.index, transition: m.transition, hidden: m.hidden, section: m.section });
      if (typeof m.notes === 'string' && m.notes !== '') kept.notes = m.notes;
      else delete kept.notes;
      next.push(kept);
      replaced.push(m.index);
    }
    if (!replaced.length) return first;
    next.gaveUp = slides.gaveUp;
    next.retried = slides.retried;
    next.stopped = slides.stopped;
    next.notReached = slides.notReached;
    next.pictureOf = slides.pictureOf;
    next.pictured = copyList(slides.pictured).concat(replaced.filter((i) => copyList(slides.pictured).indexOf(i) < 0));
    const second = await E.buildOnce(next, meta);
    second.stats.rescued = replaced;
    second.stats.rescuedFrom = first.stats.failed;
    return second;
  }

  E.addPart({
    buildPptx,
    buildOnce,
    emitSlide,
    toBase64,
    runPasses,
    layoutFor,
  });
});
