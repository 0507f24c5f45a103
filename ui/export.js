/* Exporter: the open deck written out as a file, from the editor's commands.
 *
 * Made once by the editor with `createExporter(ctx)`, handed the few editor
 * facilities an export needs (ctx: invoke, el, log, toast, markClean,
 * showSaveStatus, saveCurrentSlide, isDirty, getPresentation, pdfSizes); it
 * reaches nothing else of the editor. What needs no application (settling,
 * describing, the pass) is the export engine's; what only the application
 * has is here: slides fetched from the host, rendered in the sealed frame,
 * each slide's transition and notes, the dialog and its notices, and the
 * host commands that stamp and write the file.
 *
 * A PDF export renders every slide once, at the chosen size; the same pass
 * gives each slide's picture and its description. A picture becomes a page
 * (or the top of a notes page) with an invisible text layer drawn from the
 * description, so the page searches and selects in any writing system; the
 * host adds full screen, page transitions and timings and writes the file.
 * A slide that could not be drawn is named, never silently left out.
 *
 * Other flows (the PowerPoint export) join the commands with `addFlow`.
 */
(function (root, factory) {
  'use strict';
  const asModule = typeof module === 'object' && module && module.exports;
  const Exporter = factory(root, asModule ? require('./text-scan.js') : root.DeckTextScan);
  if (asModule) {
    module.exports = Exporter;
  } else if (!Object.prototype.hasOwnProperty.call(root, 'Exporter')) {
    root.Exporter = Exporter;
  }
})(typeof window !== 'undefined' ? window : globalThis, function (root, TextScan) {
  'use strict';

  const TEXT_FONT = 'OvraDeckText';
  const TEXT_ROLES = Object.freeze(['title', 'subtitle', 'eyebrow', 'body', 'quote', 'attribution', 'metric', 'label',
    'button']);
  const SLIDE_NOT_SAVED = 'The open slide could not be saved, so nothing was exported.';
  const NO_FRAME = 'The export cannot run: the isolated render frame did not load.';
  const NO_ENGINE = 'The export cannot run: the export engine did not load.';
  const NO_WRITER = 'The export cannot run: the PDF writer did not load.';
  const PAGE_JPEG = 0.85;
  const NOTES_MARGIN = 15;
  const PX_PER_INCH = 96;
  const CUSTOM = { w: [100, 7680, 1920], h: [100, 4320, 1080] };
  const DEFAULT_SIZE = Object.freeze({ pxW: 1920, pxH: 1080, mmW: 508, mmH: 285.75 });
  // Slides taken through their attempts ahead of the one being read: an
  // attempt is mostly waiting (the settle, the frame loading, the frame's
  // answers), so many overlap at little cost to the thread. A PDF page's
  // drawing is the thread's own work and holds a copy of the slide and a
  // canvas of the page's size, so fewer slides go ahead there and they are
  // drawn one at a time.
  const LOOK_AHEAD = 16;
  const PDF_AHEAD = 16;
  const PDF_DRAWS = 1;

  const flows = [];

  const mmOf = (px) => (px * 25.4) / PX_PER_INCH;
  // Work that runs longer than this at a stretch gives the page's thread a
  // turn, so the window keeps answering while hundreds of pages are made.
  const TURN_AFTER_MS = 40;
  const aTurn = () => new Promise((resolve) => setTimeout(resolve, 0));

  /**
   * The PDF writer's file (a text of one character a byte) as bytes, a
   * slice at a time with a turn of the event loop between slices.
   */
  async function binaryBytes(text) {
    const out = new Uint8Array(text.length);
    const SLICE = 1 << 20;
    let ranFrom = Date.now();
    for (let at = 0; at < text.length; at += SLICE) {
      const end = Math.min(text.length, at + SLICE);
      for (let i = at; i < end; i += 1) out[i] = text.charCodeAt(i) & 255;
      if (Date.now() - ranFrom > TURN_AFTER_MS) {
        await aTurn();
        ranFrom = Date.now();
      }
    }
    return out;
  }

  /**
   * A file's bytes as a Uint8Array, from the byte buffer the host answers
   * (or a view of one, or a number list from a host that sends one); null
   * for anything else. Files cross the bridge as bytes, never as numbers.
   */
  function bytesOf(value) {
    if (value instanceof Uint8Array) return value;
    if (value instanceof ArrayBuffer) return new Uint8Array(value);
    if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
    if (Array.isArray(value)) return Uint8Array.from(value);
    return null;
  }
  const finite = (v, fallback) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);
  const messageOf = (err) => String(err && err.message !== undefined ? err.message : err).replace(/^Error: /, '');
  // Words the PDF's text layer and notes write, less what XML does not
  // allow: a pasted control character cut off the rest of its run.
  const printable = (s) => TextScan.xmlChars(s);

  /**
   * The invisible text layer of one slide over the box its picture fills
   * (millimetres); the number of runs drawn. Rendering mode 3 puts words
   * where search and selection find them without painting them.
   */
  function drawTextLayer(doc, description, boxW, boxH, offsetX, offsetY, fontName) {
    const d = description && typeof description === 'object' ? description : null;
    if (!d || !Array.isArray(d.nodes) || d.nodes.length === 0) return 0;
    const ox = finite(offsetX, 0);
    const oy = finite(offsetY, 0);
    const viewport = d.viewport && typeof d.viewport === 'object' ? d.viewport : {};
    const vw = finite(viewport.w, 0) || 1;
    const vh = finite(viewport.h, 0) || 1;
    const sx = boxW / vw;
    const sy = boxH / vh;
    // A list or a table whose items the walk described one by one is drawn
    // from those, at their own boxes; a block drawn whole claims what it holds.
    const ancestorsOf = (node) => (Array.isArray(node.ancestors) ? node.ancestors.filter((a) => typeof a === 'string') : []);
    const holding = new Set();
    for (const node of d.nodes) {
      if (node && typeof node === 'object' && typeof node.text === 'string' && node.text.trim() !== '') {
        for (const a of ancestorsOf(node)) holding.add(a);
      }
    }
    const claimed = new Set();
    let runs = 0;
    doc.saveGraphicsState();
    if (fontName) doc.setFont(fontName, 'normal');
    doc.setTextColor(0, 0, 0);
    doc.internal.write('3 Tr');
    for (const node of d.nodes) {
      if (!node || typeof node !== 'object') continue;
      if (ancestorsOf(node).some((a) => claimed.has(a))) continue;
      const id = typeof node.id === 'string' ? node.id : null;
      const rows = Array.isArray(node.rows) ? node.rows : null;
      const items = Array.isArray(node.items) ? node.items : null;
      const text = printable(node.text);
      let kind = null;
      if (rows) kind = 'table';
      else if (node.role === 'bullets' || items) kind = 'list';
      else if (TEXT_ROLES.includes(node.role) || text.trim() !== '') kind = 'text';
      if (!kind) continue;
      if (kind !== 'text' && id !== null && holding.has(id)) continue;
      if (id !== null) claimed.add(id);
      const rect = node.rect && typeof node.rect === 'object' ? node.rect : {};
      const style = node.style && typeof node.style === 'object' ? node.style : {};
      const f = parseFloat(style.fontSize);
      const pt = Math.max(4, (Number.isFinite(f) && f > 0 ? f : 16) * sy * 2.834);
      const x = ox + finite(rect.x, 0) * sx;
      const top = oy + finite(rect.y, 0) * sy;
      const width = Math.max(0, finite(rect.w, 0) * sx);
      const baseline = 0.35 * pt;
      doc.setFontSize(pt);
      // Lines wrap at the box, but never inside a word the layer's font
      // draws wider than the slide's did.
      const fit = (words) => {
        if (!(width > 0)) return {};
        let widest = 0;
        if (typeof doc.getTextWidth === 'function') {
          for (const word of words.split(/\s+/)) if (word !== '') widest = Math.max(widest, doc.getTextWidth(word));
        }
        return { maxWidth: Math.max(width, widest * 1.01) };
      };
      if (kind === 'table') {
        const kept = rows.filter((row) => Array.isArray(row) && row.some((cell) => printable(String(cell)).trim() !== ''));
        const step = kept.length > 0 ? (finite(rect.h, 0) * sy) / kept.length : 0;
        kept.forEach((row, k) => {
          const words = printable(row.map((cell) => String(cell)).join('  '));
          doc.text(words, x, top + k * step + baseline, fit(words));
          runs += 1;
        });
      } else if (kind === 'list') {
        let y = top;
        for (const item of items || []) {
          const words = printable(item).trim();
          if (words === '') continue;
          doc.text(words, x, y + baseline, fit(words));
          runs += 1;
          y += 0.5 * pt;
        }
      } else {
        const words = text.trim();
        if (words !== '') {
          doc.text(words, x, top + baseline, fit(words));
          runs += 1;
        }
      }
    }
    doc.internal.write('0 Tr');
    doc.restoreGraphicsState();
    return runs;
  }

  // The time the slides took, for the log a slow export is looked into by.
  function timingLine(records, totalMs) {
    const took = Array.isArray(records.took) ? records.took.slice().sort((a, b) => a - b) : [];
    const at = (q) => (took.length > 0 ? Math.round(took[Math.min(took.length - 1, Math.ceil(q * took.length) - 1)]) : 0);
    return 'PDF export: ' + took.length + ' slides drawn in ' + Math.round(totalMs) + ' ms; a slide took ' + at(0.5) +
      ' ms (median), ' + at(0.95) + ' ms (95th percentile)';
  }

  /** "slide 3" or "slides 3, 5", for sentences about slides by number. */
  function slidesText(positions) {
    const numbers = positions.map((p) => p + 1);
    return (numbers.length === 1 ? 'slide ' : 'slides ') + numbers.join(', ');
  }

  function missingSentence(positions) {
    return 'Not in the file: ' + slidesText(positions) + ', which could not be drawn.';
  }

  // What a page shows: the slide's picture, or the picture the pass drew
  // of a slide written as one (which has no words to lay over it).
  function pageImage(record) {
    if (typeof record.image === 'string' && record.image.startsWith('data:image/')) return record.image;
    if (ArrayBuffer.isView(record.image) && record.image.byteLength > 0) return record.image;
    if (record.image && typeof record.image.toDataURL === 'function') {
      try {
        return record.image.toDataURL('image/jpeg', PAGE_JPEG);
      } catch (_) {
        return null;
      }
    }
    if (record.pictured && Array.isArray(record.shapes) && record.shapes[0] &&
      typeof record.shapes[0].data === 'string' && record.shapes[0].data.startsWith('data:image/')) {
      return record.shapes[0].data;
    }
    return null;
  }

  // The name a page picture goes into the writer by: its digest, for bytes;
  // none (the writer's own) where the platform has no digest.
  async function pictureName(data) {
    const subtle = root.crypto && root.crypto.subtle;
    if (typeof data === 'string' || !subtle) return undefined;
    const sum = new Uint8Array(await subtle.digest('SHA-256', data));
    let name = 'page-';
    for (const b of sum) name += (b < 16 ? '0' : '') + b.toString(16);
    return name;
  }

  // A page picture is a data address or the encoded bytes themselves.
  const formatOf = (data) => (typeof data === 'string' ? (data.startsWith('data:image/jpeg') ? 'JPEG' : 'PNG')
    : (data[0] === 0xff && data[1] === 0xd8 && data[2] === 0xff ? 'JPEG' : 'PNG'));

  /**
   * Page pictures encoded as JPEG by a worker, so that tens of milliseconds
   * of encoding a page no longer hold the page's thread: the thread only
   * hands the worker a bitmap of the canvas. The answer is the JPEG's bytes,
   * which the PDF writer takes as they are: the same encoder, the same bytes
   * as the canvas's own data address (with no base64 made of them). Where
   * the platform has no such worker, or it fails, the canvas encodes itself;
   * a worker that has not answered within the export's picture deadline
   * (`deadlineMs`) counts as failed, and so does every page after it.
   * `stop` ends the worker.
   */
  function pageEncoder(quality, options) {
    const o = options || {};
    const Engine = root.ExportEngine;
    const deadlineMs = Number.isFinite(o.deadlineMs) ? o.deadlineMs
      : (Engine && Number.isFinite(Engine.PICTURE_DEADLINE_MS) ? Engine.PICTURE_DEADLINE_MS : 8000);
    const Maker = o.Worker !== undefined ? o.Worker : root.Worker;
    const bitmapOf = o.createImageBitmap !== undefined ? o.createImageBitmap
      : (typeof root.createImageBitmap === 'function' ? (c) => root.createImageBitmap(c) : null);
    const usable = typeof Maker === 'function' && typeof bitmapOf === 'function' &&
      (o.Worker !== undefined || typeof root.OffscreenCanvas === 'function');
    const own = (canvas) => canvas.toDataURL('image/jpeg', quality);
    let worker = null;
    let broken = !usable;
    let next = 1;
    const waiting = new Map();

    function giveUp(why) {
      broken = true;
      for (const pending of waiting.values()) pending.reject(new Error(why));
      waiting.clear();
      if (worker) worker.terminate();
      worker = null;
    }

    function started() {
      if (worker || broken) return worker;
      try {
        worker = new Maker(o.script || 'jpeg-worker.js');
      } catch (_) {
        broken = true;
        return null;
      }
      worker.onmessage = (event) => {
        const answer = event.data || {};
        const pending = waiting.get(answer.id);
        if (!pending) return;
        waiting.delete(answer.id);
        if (ArrayBuffer.isView(answer.bytes) && answer.bytes.length > 0) pending.resolve(answer.bytes);
        else pending.reject(new Error(answer.error || 'the worker encoded nothing'));
      };
      worker.onerror = () => giveUp('the picture worker stopped');
      return worker;
    }

    async function encode(canvas) {
      if (!started()) return own(canvas);
      const id = next++;
      let timer = null;
      let bytes;
      try {
        bytes = await new Promise((resolve, reject) => {
          waiting.set(id, { resolve, reject });
          // A worker that keeps a page past the deadline is given up on:
          // this page and every one after it are encoded by the canvas.
          timer = setTimeout(() => giveUp('the picture worker did not answer in time'), deadlineMs);
          Promise.resolve().then(() => bitmapOf(canvas)).then((picture) => {
            if (waiting.has(id)) worker.postMessage({ id, picture, quality }, [picture]);
            else if (picture && typeof picture.close === 'function') picture.close();
          }).catch((err) => {
            waiting.delete(id);
            reject(err);
          });
        });
      } catch (_) {
        return own(canvas);
      } finally {
        clearTimeout(timer);
      }
      return bytes;
    }

    return { encode, stop: () => giveUp('the export ended') };
  }

  /**
   * Page pictures drawn by the host: the slide's snapshot, cleaned here,
   * drawn by the engine in a view of the host's own at twice its size and
   * encoded as JPEG at the page quality there, where the page's thread drew
   * each with html2canvas for a fifth of a second. Resolves with the bytes.
   */
  function hostPainter(invoke) {
    const S = root.Snapshot;
    if (!S || typeof S.cleanMarkup !== 'function') return null;
    return async (text, size) => bytesOf(await invoke('draw_page_picture', {
      html: S.cleanMarkup(text).markup, width: size.w, height: size.h, scale: 2, quality: PAGE_JPEG,
    }));
  }

  function drawNotes(doc, notes, width, top, paperH, fontName) {
    const said = printable(notes);
    if (said.trim() === '') return;
    // The text font has every writing system Helvetica lacks.
    doc.setFont(fontName || 'helvetica', 'normal');
    doc.setFontSize(11);
    doc.setTextColor(30);
    let y = top + 10;
    for (const line of doc.splitTextToSize(said, width)) {
      if (y > paperH - NOTES_MARGIN) break;
      doc.text(line, NOTES_MARGIN, y);
      y += 5;
    }
  }

  /**
   * A PDF made page by page with the writer (jsPDF), here or in a worker:
   * `page({image, described, notes})` adds one page and answers its text
   * runs; `finish()` answers the file's bytes. `layout` is {paperW, paperH
   * (mm), notesPages, mmW, mmH (the slide's size)}; `font`, the host's
   * text font as base64 text, or null for the writer's own.
   */
  function pdfBook(Writer, layout, font) {
    const { paperW, paperH, notesPages } = layout;
    const orientation = paperW >= paperH ? 'landscape' : 'portrait';
    let doc = new Writer({ orientation, unit: 'mm', format: [paperW, paperH], compress: true });
    let fontName = null;
    if (typeof font === 'string' && font !== '') {
      doc.addFileToVFS(TEXT_FONT + '.ttf', font);
      doc.addFont(TEXT_FONT + '.ttf', TEXT_FONT, 'normal');
      fontName = TEXT_FONT;
    }
    let pages = 0;
    return {
      async page({ image, described, notes }) {
        if (pages > 0) doc.addPage([paperW, paperH], orientation);
        pages += 1;
        // Named by its bytes' digest: the same picture on two pages is one
        // object, as the writer's own (slower) naming of it would make it.
        const alias = await pictureName(image);
        if (notesPages) {
          const slideW = paperW - 2 * NOTES_MARGIN;
          const slideH = (slideW * layout.mmH) / layout.mmW;
          doc.addImage(image, formatOf(image), NOTES_MARGIN, NOTES_MARGIN, slideW, slideH, alias);
          doc.setDrawColor(190);
          doc.rect(NOTES_MARGIN, NOTES_MARGIN, slideW, slideH);
          const runs = drawTextLayer(doc, described, slideW, slideH, NOTES_MARGIN, NOTES_MARGIN, fontName);
          drawNotes(doc, notes, slideW, NOTES_MARGIN + slideH, paperH, fontName);
          return runs;
        }
        doc.addImage(image, formatOf(image), 0, 0, paperW, paperH, alias);
        return drawTextLayer(doc, described, paperW, paperH, 0, 0, fontName);
      },
      async finish() {
        const text = doc.output();
        // Its bytes are all there is of the document from here on.
        doc = null;
        return binaryBytes(text);
      },
      stop() {},
    };
  }

  // Where this file was loaded from: the worker's script sits beside it.
  const HERE = (() => {
    try {
      const script = root.document && root.document.currentScript;
      return script && script.src ? new URL('.', script.src).href : '';
    } catch (_) {
      return '';
    }
  })();

  /**
   * The same book written by a worker (pdf-writer.js), so that the
   * writer's work, its last step above all (the whole file made into one
   * text, a third of a second and more), holds none of the page's thread;
   * each step under the slide deadline. Answers null where no worker can
   * start: the page writes the book itself.
   */
  function workerBook(layout, font, options) {
    const o = options || {};
    const Maker = o.Worker !== undefined ? o.Worker : root.Worker;
    if (typeof Maker !== 'function') return Promise.resolve(null);
    const Engine = root.ExportEngine;
    const deadlineMs = Number.isFinite(o.deadlineMs) ? o.deadlineMs
      : (Engine && Number.isFinite(Engine.SLIDE_DEADLINE_MS) ? Engine.SLIDE_DEADLINE_MS : 45000);
    let worker;
    try {
      worker = new Maker(o.script || HERE + 'pdf-writer.js');
    } catch (_) {
      return Promise.resolve(null);
    }
    let next = 1;
    let broken = null;
    const waiting = new Map();
    const giveUp = (why) => {
      if (!broken) broken = why;
      for (const pending of waiting.values()) pending.reject(new Error(broken));
      waiting.clear();
      worker.terminate();
    };
    worker.onmessage = (event) => {
      const answer = event.data || {};
      const pending = waiting.get(answer.id);
      if (!pending) return;
      waiting.delete(answer.id);
      if (answer.ok === true) pending.resolve(answer.result);
      else pending.reject(new Error(answer.error || 'the PDF writer failed'));
    };
    worker.onerror = () => giveUp('the PDF writer stopped');
    const ask = (op, args, transfer) => {
      if (broken) return Promise.reject(new Error(broken));
      const id = next++;
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => giveUp('the PDF writer did not answer in time'), deadlineMs);
        waiting.set(id, {
          resolve: (v) => { clearTimeout(timer); resolve(v); },
          reject: (e) => { clearTimeout(timer); reject(e); },
        });
        worker.postMessage({ id, op, args }, transfer || []);
      });
    };
    const book = {
      page: ({ image, described, notes }) => ask('page', { image, described, notes },
        ArrayBuffer.isView(image) ? [image.buffer] : []),
      finish: async () => {
        const bytes = await ask('finish', {});
        giveUp('the PDF is written');
        return bytes;
      },
      stop: () => giveUp('the export ended'),
    };
    return ask('open', { layout, font }).then(() => book, () => null);
  }

  function createExporter(ctx) {
    const invoke = ctx.invoke;
    const el = (id) => (typeof ctx.el === 'function' ? ctx.el(id) : null);
    const log = (...args) => { if (typeof ctx.log === 'function') ctx.log(...args); };
    const toast = (text, kind) => { if (typeof ctx.toast === 'function') ctx.toast(text, kind); };
    const sizes = Array.isArray(ctx.pdfSizes) ? ctx.pdfSizes : [];
    let fontRegistered = false;
    let dialogWired = false;

    async function describeAllSlides(progress, pxW, pxH, captureImages, slideInches, limits) {
      // Every export begins here: the writers and the painter come with the first.
      if (root.DeckLibraries) await root.DeckLibraries.exportLibraries();
      const lim = limits && typeof limits === 'object' ? limits : {};
      if (typeof ctx.isDirty === 'function' && ctx.isDirty()) {
        if (!(await ctx.saveCurrentSlide())) throw new Error(SLIDE_NOT_SAVED);
      }
      await invoke('save_presentation');
      const count = Number(await invoke('get_total_slides')) || 0;
      const renderW = Math.round((pxW || 1920) / 2);
      const renderH = Math.round((pxH || 1080) / 2);
      const Frame = root.RenderFrame;
      if (!Frame || typeof Frame.renderer !== 'function') throw new Error(NO_FRAME);
      const Engine = root.ExportEngine;
      if (!Engine || typeof Engine.describeSlides !== 'function') throw new Error(NO_ENGINE);
      const transform = typeof lim.transformHtml === 'function' ? lim.transformHtml : null;
      const options = {
        count,
        renderW,
        renderH,
        captureImages: !!captureImages,
        onProgress: typeof progress === 'function' ? progress : undefined,
        getSlide: async (index) => {
          // The export's own copy names the deck's pictures by address
          // where the flow reads them so; the shown copy carries them.
          const html = await invoke(lim.linkedPictures === true ? 'get_export_slide' : 'get_slide', { index });
          return transform ? transform(html) : html;
        },
        renderer: Frame.renderer(),
        prepare: true,
        inspect: true,
      };
      if (slideInches) options.slideInches = slideInches;
      if ('budgetMs' in lim) options.budgetMs = lim.budgetMs;
      if (typeof lim.shouldCancel === 'function') options.shouldCancel = lim.shouldCancel;
      if (lim.drawFallbacks === false) options.drawFallbacks = false;
      if (typeof lim.encodeImage === 'function') options.encodeImage = lim.encodeImage;
      if (typeof lim.paintPage === 'function') options.paintPage = lim.paintPage;
      if (lim.lookAhead === true || Number.isInteger(lim.lookAhead)) options.lookAhead = lim.lookAhead;
      if (Number.isInteger(lim.drawAhead)) options.drawAhead = lim.drawAhead;
      // A slide's transition and notes from its own summary, by its deck
      // position.
      const infoOf = (index) => invoke('get_slide_info', { index }).then((info) => ({ info }), () => null);
      function complete(record, answer) {
        if (!answer) {
          record.transition = null;
          return;
        }
        const info = answer.info;
        const T = root.Transitions;
        const named = info && typeof info.transition === 'string' ? info.transition : null;
        record.transition = named !== null && T && typeof T.resolve === 'function' ? T.resolve(named) : null;
        if (info && typeof info.notes === 'string' && info.notes.trim() !== '') record.notes = info.notes;
      }
      // A flow that takes each record as it comes (`onRecord`, in deck
      // order) has every summary asked for first, all at once.
      const onRecord = typeof lim.onRecord === 'function' ? lim.onRecord : null;
      const early = onRecord ? Array.from({ length: count }, (_, index) => infoOf(index)) : null;
      if (onRecord) {
        options.onRecord = async (record, i) => {
          complete(record, await early[Number.isInteger(record.index) ? record.index : i]);
          await onRecord(record);
        };
      }
      const records = await Engine.describeSlides(options);
      records.count = count;
      if (onRecord) return records;
      // Asked in deck order all at once: one round trip after another was
      // seconds of waiting on a deck of a few hundred slides.
      const infos = records.map((record, i) => infoOf(Number.isInteger(record.index) ? record.index : i));
      for (let i = 0; i < records.length; i++) complete(records[i], await infos[i]);
      return records;
    }

    // The deck's own size in pixels, or null.
    async function deckPixels() {
      try {
        const stored = await invoke('get_slide_size');
        const S = root.SlideSize;
        if (!stored || !S || typeof S.normalise !== 'function') return null;
        const size = S.normalise(stored);
        return { w: Math.round(size.width), h: Math.round(size.height) };
      } catch (err) {
        log('slide size unavailable:', err);
        return null;
      }
    }

    function showCustom(shown) {
      const fields = el('pdf-custom-fields');
      if (fields) fields.classList.toggle('hidden', !shown);
    }

    function fillCustom(size) {
      const w = el('pdf-custom-w');
      const h = el('pdf-custom-h');
      if (w) w.value = String(size ? size.w : CUSTOM.w[2]);
      if (h) h.value = String(size ? size.h : CUSTOM.h[2]);
    }

    async function showPdfExportModal() {
      const warning = el('pdf-narration-warning');
      if (warning) {
        let narrated = false;
        try {
          const narration = await invoke('get_narration');
          narrated = !!(narration && typeof narration.file === 'string' && narration.file !== '');
        } catch (err) {
          log('narration unavailable:', err);
        }
        warning.classList.toggle('hidden', !narrated);
      }
      const select = el('pdf-size-select');
      if (select) {
        select.textContent = '';
        const doc = select.ownerDocument;
        sizes.forEach((size, i) => {
          const option = doc.createElement('option');
          option.value = String(i);
          option.textContent = size.label;
          select.appendChild(option);
        });
        const custom = doc.createElement('option');
        custom.value = 'custom';
        custom.textContent = 'Custom';
        select.appendChild(custom);
        const deck = await deckPixels();
        const match = deck ? sizes.findIndex((s) => s.pxW === deck.w && s.pxH === deck.h) : 1;
        if (deck && match < 0) {
          select.value = 'custom';
          showCustom(true);
        } else {
          select.value = String(deck ? match : 1);
          showCustom(false);
        }
        fillCustom(deck);
        if (!dialogWired) {
          dialogWired = true;
          select.addEventListener('change', () => showCustom(select.value === 'custom'));
        }
      }
      const modal = el('pdf-export-modal');
      if (modal) modal.classList.remove('hidden');
      if (select && typeof select.focus === 'function') select.focus();
    }

    function readField(id, [low, high, fallback]) {
      const field = el(id);
      const n = parseInt(field ? field.value : '', 10);
      return Number.isFinite(n) ? Math.min(high, Math.max(low, n)) : fallback;
    }

    function getPdfExportSize() {
      const select = el('pdf-size-select');
      if (select && select.value === 'custom') {
        const pxW = readField('pdf-custom-w', CUSTOM.w);
        const pxH = readField('pdf-custom-h', CUSTOM.h);
        return { pxW, pxH, mmW: mmOf(pxW), mmH: mmOf(pxH) };
      }
      const preset = sizes[select ? parseInt(select.value, 10) : 1] || sizes[1];
      if (!preset) return Object.assign({}, DEFAULT_SIZE);
      return { pxW: preset.pxW, pxH: preset.pxH, mmW: preset.mmW, mmH: preset.mmH };
    }

    function showProgress(current, total) {
      const status = el('status-saved');
      if (!status) return;
      status.textContent = 'Exporting ' + current + '/' + total + '...';
      status.classList.add('unsaved');
      status.classList.remove('saved');
    }

    // The book the pages go into: a worker's, else one written here.
    async function openBook(layout, font) {
      const inWorker = await workerBook(layout, font);
      if (inWorker) return inWorker;
      const Writer = root.jspdf && root.jspdf.jsPDF;
      if (typeof Writer !== 'function') throw new Error(NO_WRITER);
      return pdfBook(Writer, layout, font);
    }

    // The host's text font as base64 text, or null.
    async function textFont() {
      fontRegistered = false;
      try {
        const font = await invoke('pdf_text_font');
        if (typeof font === 'string' && font !== '') {
          fontRegistered = true;
          return font;
        }
      } catch (err) {
        // Helvetica still searches for Latin text.
        log('the text-layer font is not available:', err);
      }
      return null;
    }

    /**
     * The PDF's pages, written as the slides come: `add(record)` puts a
     * slide's page in (a record without a picture, or not asked for, has
     * none) and lets go of its picture; `finish(records)` answers {bytes,
     * written, runs, missing}, or null when there is nothing to write
     * (said by a notice, or thrown in conversion mode). The pages are
     * written by a worker where the platform has one, else here.
     */
    function pdfPages(size, conv) {
      const wantedPages = conv && Array.isArray(conv.pages) ? conv.pages : null;
      const wanted = (index) => !wantedPages || wantedPages.includes(index + 1);
      const notesPages = !!(conv && conv.notes);
      const paper = notesPages
        ? (Array.isArray(conv.paperMm) && conv.paperMm.length === 2 ? conv.paperMm : [210, 297])
        : [size.mmW, size.mmH];
      const layout = { paperW: paper[0], paperH: paper[1], notesPages, mmW: size.mmW, mmH: size.mmH };
      let book = null;
      const written = [];
      let drawable = 0;
      let runs = 0;

      async function add(record) {
        const data = pageImage(record);
        if (!data) return;
        drawable += 1;
        if (!wanted(record.index)) return;
        if (!book) {
          const font = await textFont();
          book = await openBook(layout, font);
        }
        // The writer holds the page's picture now; the record's copy can go.
        if (typeof record.image === 'string' || ArrayBuffer.isView(record.image)) record.image = null;
        runs += await book.page({ image: data, described: record.described, notes: record.notes });
        written.push(record.index);
      }

      async function finish(records) {
        if (drawable === 0) {
          if (conv) throw new Error('the deck has no slides to print');
          toast('No slides to export', 'error');
          return null;
        }
        if (!book) throw new Error('none of the pages asked for is in the deck, which has ' + records.count + ' slides');
        const bytes = await book.finish();
        // Wanted slides of the deck with no page: given up on, never reached, or not drawn.
        const deckCount = Number(records.count) || 0;
        const missing = [];
        for (let p = 0; p < deckCount; p++) if (wanted(p) && !written.includes(p)) missing.push(p);
        return { bytes, written, runs, missing };
      }

      return { add, finish, stop: () => book && book.stop() };
    }

    async function exportToPdf(options) {
      const conv = options && typeof options === 'object' && options.convert === true ? options : null;
      let encoder = null;
      let pages = null;
      try {
        let size;
        if (conv) {
          const deck = await deckPixels();
          const px = deck || { w: DEFAULT_SIZE.pxW, h: DEFAULT_SIZE.pxH };
          size = { pxW: px.w, pxH: px.h, mmW: mmOf(px.w), mmH: mmOf(px.h) };
        } else {
          size = getPdfExportSize();
          const modal = el('pdf-export-modal');
          if (modal) modal.classList.add('hidden');
        }
        toast('Rendering slides for PDF...', 'info');
        encoder = pageEncoder(PAGE_JPEG);
        const limits = {
          drawFallbacks: false,
          lookAhead: PDF_AHEAD,
          drawAhead: PDF_DRAWS,
          encodeImage: encoder.encode,
          linkedPictures: true,
          paintPage: hostPainter(invoke),
        };
        if (conv && typeof conv.transformHtml === 'function') limits.transformHtml = conv.transformHtml;
        // Each page goes into the file as its slide comes, while the next
        // ones are read: the file is the same, its writing no longer waits
        // for the last slide.
        pages = pdfPages(size, conv);
        limits.onRecord = pages.add;
        const began = Date.now();
        const records = await describeAllSlides(showProgress, size.pxW, size.pxH, true, null, limits);
        log(timingLine(records, Date.now() - began));
        const built = await pages.finish(records);
        if (!built) {
          if (typeof ctx.showSaveStatus === 'function') ctx.showSaveStatus();
          return undefined;
        }
        let data = built.bytes;
        built.bytes = null;
        let stamped = false;
        // What the write is given: the bytes, or the stamped file the host
        // kept for it, which then crosses to the page no more.
        let file = { data };
        try {
          const out = await invoke('add_pdf_presentation_features', { data, autoAdvanceSeconds: null, slides: built.written, hold: true });
          const bytes = bytesOf(out);
          if (bytes && bytes.length > 0) {
            file = { data: bytes };
            stamped = true;
          } else if (typeof out === 'number' && out > 0) {
            file = { held: true };
            stamped = true;
          }
        } catch (err) {
          log('pdf presentation features failed, exporting plain:', err);
        }
        data = null;
        const presentation = typeof ctx.getPresentation === 'function' ? ctx.getPresentation() : null;
        const title = presentation && typeof presentation.title === 'string' && presentation.title.trim() !== ''
          ? presentation.title : 'presentation';
        if (conv) {
          await invoke('write_granted_export', Object.assign({ path: conv.path }, file));
          if (built.missing.length > 0 && Array.isArray(conv.collect)) {
            conv.collect.push({ kind: 'lost', what: missingSentence(built.missing) });
          }
          return { pages: built.written.length };
        }
        const path = await invoke('save_export_file', Object.assign({
          // A separator in the title would make the proposed name a folder.
          defaultName: title.replace(/[/\\]/g, '-') + '.pdf',
          filterName: 'PDF Document',
          filterExt: ['pdf'],
        }, file));
        if (path) {
          const parts = [];
          if (stamped) parts.push('transitions');
          if (built.runs > 0) parts.push(built.runs + ' searchable text runs');
          const done = parts.length > 0 ? 'Exported to PDF with ' + parts.join(' and ') : 'Exported to PDF';
          if (built.missing.length > 0) toast(done + '. ' + missingSentence(built.missing), 'error');
          else toast(done, 'success');
        }
        if (typeof ctx.markClean === 'function') ctx.markClean();
        return undefined;
      } catch (err) {
        if (conv) throw err;
        log('exportToPdf error:', err);
        if (typeof ctx.showSaveStatus === 'function') ctx.showSaveStatus();
        toast('Failed to export PDF: ' + messageOf(err), 'error');
        return undefined;
      } finally {
        if (encoder) encoder.stop();
        if (pages) pages.stop();
      }
    }

    const commands = { describeAllSlides, showPdfExportModal, getPdfExportSize, exportToPdf };
    const shared = Object.freeze({ describeAllSlides, messageOf, slidesText, bytesOf, lookAhead: LOOK_AHEAD });
    for (const flow of flows) Object.assign(commands, flow(ctx, shared));
    return commands;
  }

  /** A flow's commands join every exporter made from now on. */
  function addFlow(flow) {
    if (typeof flow === 'function') flows.push(flow);
  }

  return Object.freeze({
    TEXT_FONT,
    TEXT_ROLES,
    LOOK_AHEAD,
    SLIDE_NOT_SAVED,
    bytesOf,
    createExporter,
    drawTextLayer,
    pdfBook,
    workerBook,
    pageEncoder,
    timingLine,
    addFlow,
  });
});
