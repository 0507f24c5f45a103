/* DeckConvert: a conversion job carried out by the page.
 *
 * The host hands the job over at start; this opens the input with the same
 * code File > Open uses, writes the output with the code Save As and the
 * exports use, and hands the outcome back, after which the host ends the
 * process. Nothing here draws or converts anything itself. The rules for
 * page ranges and for printing without backgrounds are published for the
 * tests and for the PDF export.
 */
(function (root, factory) {
  'use strict';
  const DeckConvert = factory();
  if (typeof module === 'object' && module && module.exports) {
    module.exports = DeckConvert;
  } else {
    root.DeckConvert = DeckConvert;
  }
})(typeof window !== 'undefined' ? window : globalThis, function () {
  'use strict';

  const PAPER_MM = Object.freeze({
    a3: Object.freeze([297, 420]),
    a4: Object.freeze([210, 297]),
    a5: Object.freeze([148, 210]),
    letter: Object.freeze([215.9, 279.4]),
    legal: Object.freeze([215.9, 355.6]),
    tabloid: Object.freeze([279.4, 431.8]),
  });

  const MAX_RANGE = 100000;

  function failure(code, message) {
    const err = new Error(message);
    err.code = code;
    return err;
  }

  function sentenceOf(err) {
    let text;
    if (err && typeof err === 'object' && typeof err.message === 'string' && err.message !== '') text = err.message;
    else if (err !== null && err !== undefined && String(err) !== '') text = String(err);
    else text = 'unknown error';
    return text.startsWith('Error: ') ? text.slice(7) : text;
  }

  /** Slide numbers of a page-range text in the order written; null for all. */
  function slideNumbers(text) {
    if (text === null || text === undefined || text === '') return null;
    const out = [];
    const seen = new Set();
    for (const part of String(text).split(',')) {
      const m = /^\s*(\d+)\s*(?:-\s*(\d+)\s*)?$/.exec(part);
      const a = m ? Number(m[1]) : NaN;
      const b = m ? (m[2] === undefined ? a : Number(m[2])) : NaN;
      if (!m || a < 1 || b < a || b - a > MAX_RANGE) throw new Error('"' + part + '" is not a page range');
      for (let n = a; n <= b; n += 1) {
        if (!seen.has(n)) {
          seen.add(n);
          out.push(n);
        }
      }
    }
    return out;
  }

  /** Runs in a slide's page: white paper, no covering pictures, dark text. */
  function plainPage() {
    const doc = document;
    const run = () => {
      const html = doc.documentElement;
      const body = doc.body;
      if (!body) return;
      html.style.setProperty('background', '#fff', 'important');
      body.style.setProperty('background', '#fff', 'important');
      body.style.setProperty('background-image', 'none', 'important');
      const width = html.clientWidth || 1;
      const height = html.clientHeight || 1;
      const alphaOf = (colour) => {
        const m = /^rgba?\(([^)]*)\)$/.exec(String(colour).trim());
        if (!m) return null;
        const parts = m[1].split(/[\s,/]+/).filter(Boolean).map(Number);
        if (parts.length < 3 || parts.some((v) => Number.isNaN(v))) return null;
        return { r: parts[0], g: parts[1], b: parts[2], a: parts.length > 3 ? parts[3] : 1 };
      };
      const elements = Array.from(body.querySelectorAll('*')).filter((e) => !/^(script|style)$/i.test(e.tagName));
      for (const element of elements) {
        const style = getComputedStyle(element);
        const box = element.getBoundingClientRect();
        const marked = /\/bg$/.test(element.getAttribute('data-pptx') || '');
        const covers = box.width >= 0.9 * width && box.height >= 0.9 * height;
        const text = (element.textContent || '').trim() !== '';
        const fill = alphaOf(style.backgroundColor);
        const picture = /^(img|canvas|video|svg)$/i.test(element.tagName) ||
          (style.backgroundImage && style.backgroundImage !== 'none') || (fill !== null && fill.a > 0);
        if (marked || (covers && !text && picture)) element.style.setProperty('display', 'none', 'important');
        else if (covers) element.style.setProperty('background', 'none', 'important');
      }
      const linear = (c) => {
        const v = c / 255;
        return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
      };
      const luminance = (c) => 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
      const WHITE = { r: 255, g: 255, b: 255, a: 1 };
      const behind = (element) => {
        for (let at = element; at && at !== html; at = at.parentElement) {
          const style = getComputedStyle(at);
          if (style.display === 'none') return WHITE;
          if (style.backgroundImage && style.backgroundImage !== 'none') return null;
          const fill = alphaOf(style.backgroundColor);
          if (fill !== null && fill.a > 0.5) return fill;
        }
        return WHITE;
      };
      for (const element of elements) {
        const own = Array.from(element.childNodes).some((n) => n.nodeType === 3 && n.nodeValue.trim() !== '');
        if (!own) continue;
        const colour = alphaOf(getComputedStyle(element).color);
        if (colour === null) continue;
        const back = behind(element);
        if (back === null) continue;
        const l1 = luminance(colour);
        const l2 = luminance(back);
        const ratio = (Math.max(l1, l2) + 0.05) / (Math.min(l1, l2) + 0.05);
        if (ratio < 3 && l2 > 0.8) element.style.setProperty('color', '#1a1a1a', 'important');
      }
    };
    if (doc.readyState === 'complete') run();
    else window.addEventListener('load', run, { once: true });
  }

  /** Slide markup that prints on white: the step above run once it loads. */
  function plainHtml(markup) {
    const text = String(markup);
    const added = '<style>html,body{background:#fff !important;background-image:none !important}</style>' +
      '<script>(' + plainPage.toString() + ')();</scr' + 'ipt>';
    const at = text.lastIndexOf('</body>');
    return at < 0 ? text + added : text.slice(0, at) + added + text.slice(at);
  }

  async function convert(job, api, notes) {
    const options = job.options || {};
    let opened;
    try {
      // Read as the kind the job names, whatever the file is called.
      opened = await api.openFile(job.input, { convert: true, collect: notes, kind: job.from === 'pptx' ? 'pptx' : 'deck' });
    } catch (err) {
      throw failure('unreadable', 'Deck could not open ' + job.input + ': ' + sentenceOf(err));
    }
    if (job.from === 'pptx' && !opened) throw failure('unreadable', 'Deck read nothing from ' + job.input);
    const slides = opened && Number.isInteger(opened.slides) ? opened.slides : undefined;
    try {
      if (job.to === 'pdf') {
        const paperName = typeof options.paper === 'string' ? options.paper.toLowerCase() : '';
        const paper = Object.prototype.hasOwnProperty.call(PAPER_MM, paperName) ? PAPER_MM[paperName] : PAPER_MM.a4;
        const pages = slideNumbers(options.pages);
        const done = await api.Editor.convertExportPdf({
          path: job.output,
          pages,
          notes: options.notes === true,
          paperMm: paper,
          transformHtml: options.backgrounds === false ? plainHtml : undefined,
          collect: notes,
        });
        const count = done && typeof done === 'object' ? done.pages : done;
        return { ok: true, pages: Number.isInteger(count) ? count : undefined, notes };
      }
      if (job.to === 'pptx') {
        const wrote = await api.Editor.convertExportPptx({ path: job.output, collect: notes });
        if (!wrote) throw new Error('the PowerPoint file was not written');
        return { ok: true, pages: slides, notes };
      }
      const saved = await api.invoke('convert_save_deck', {});
      if (!saved) throw new Error('the deck was not saved');
      return { ok: true, pages: slides, notes };
    } catch (err) {
      throw failure('export', 'Deck could not write ' + job.output + ': ' + sentenceOf(err));
    }
  }

  async function run(job, api) {
    const notes = [];
    let outcome;
    try {
      outcome = await convert(job, api, notes);
    } catch (err) {
      outcome = { ok: false, notes, error: sentenceOf(err), code: err && typeof err.code === 'string' ? err.code : 'failed' };
    }
    if (outcome.pages === undefined) delete outcome.pages;
    return api.invoke('convert_done', { outcome });
  }

  return Object.freeze({ PAPER_MM, run, slideNumbers, plainHtml, plainPage });
});
