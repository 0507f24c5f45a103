/* PptxImport: a PowerPoint file brought in as a new deck, the page's half.
 *
 * The host reads the file and writes the new deck into a scratch folder;
 * this writes the effects block of the slides that play something, opens
 * the deck, says in one toast what came across, reads the package itself
 * (the host's list of what it skipped is short) and prepares the list a
 * first Save over the same PowerPoint file shows before it writes.
 *
 * The editor owns the state this fills (the file the deck came from, its
 * loss list and the promise a Save waits on) and hands it in with the
 * operations this needs, so this module keeps nothing of its own. The
 * wording rules are pure functions, published for the tests.
 */
(function (root, factory) {
  'use strict';
  const PptxImport = factory(root);
  if (typeof module === 'object' && module && module.exports) {
    module.exports = PptxImport;
  } else {
    root.PptxImport = PptxImport;
  }
})(typeof window !== 'undefined' ? window : globalThis, function (root) {
  'use strict';

  const UNCHECKED = 'What the file contained could not be checked';
  const UNKNOWN_LOSSES = 'What the file contained could not be checked, so what a save over it leaves out is not known.';

  function plural(count, word) {
    return count + ' ' + word + (count === 1 ? '' : 's');
  }

  function whole(value) {
    return typeof value === 'number' && Number.isInteger(value) && value >= 0 ? value : 0;
  }

  function messageOf(err) {
    if (err && typeof err === 'object' && typeof err.message === 'string' && err.message !== '') return err.message;
    return String(err);
  }

  /** The distinct skipped texts with how often each came, in first order. */
  function groupSkipped(skipped) {
    const groups = [];
    const at = new Map();
    for (const line of Array.isArray(skipped) ? skipped : []) {
      const text = String(line);
      if (at.has(text)) {
        groups[at.get(text)].count += 1;
      } else {
        at.set(text, groups.length);
        groups.push({ text, count: 1 });
      }
    }
    return groups;
  }

  /** A group as a person reads it; `times` is " × " or, in notes, " x ". */
  function groupText(group, times) {
    return group.count > 1 ? group.count + (times || ' × ') + group.text : group.text;
  }

  /**
   * The toast's words and kind. `facts`: slides, images, importLines (the
   * scan's lines), groups (grouped skipped texts), scanFailed, refusal.
   */
  function importMessage(facts) {
    const slides = whole(facts.slides);
    const images = whole(facts.images);
    const lines = Array.isArray(facts.importLines) ? facts.importLines.length : 0;
    const groups = Array.isArray(facts.groups) ? facts.groups.length : 0;
    let text = 'Imported ' + plural(slides, 'slide');
    if (images > 0) text += ' and ' + plural(images, 'image');
    const lost = lines + groups;
    if (lost > 0) text += '. ' + plural(lost, 'thing') + ' did not come across as they were';
    if (facts.scanFailed) text += facts.refusal ? '. ' + facts.refusal + ' ' + UNCHECKED : '. ' + UNCHECKED;
    return { text, kind: lost > 0 || facts.scanFailed ? 'info' : 'success' };
  }

  /** What a first Save over the PowerPoint file shows before it writes. */
  function saveLosses(facts) {
    const out = Array.isArray(facts.saveLines) ? facts.saveLines.slice() : [];
    const groups = Array.isArray(facts.groups) ? facts.groups : [];
    if (groups.length > 0) {
      out.push('Not read from the file, so not written back into it: ' +
        groups.map((g) => groupText(g, ' × ')).join(', ') + '.');
    }
    if (facts.scanFailed) out.push(UNKNOWN_LOSSES);
    return out;
  }

  /** The notes a conversion job collects. */
  function conversionNotes(facts) {
    const notes = [];
    for (const line of Array.isArray(facts.importLines) ? facts.importLines : []) {
      notes.push({ kind: 'lost', what: String(line && line.text !== undefined ? line.text : line) });
    }
    for (const group of Array.isArray(facts.groups) ? facts.groups : []) {
      notes.push({ kind: 'lost', what: groupText(group, ' x ') + ' (not read)' });
    }
    if (facts.scanFailed) notes.push({ kind: 'lost', what: facts.refusal ? facts.refusal : UNCHECKED + '.' });
    return notes;
  }

  /**
   * The effects block's content for one slide: the transition's rules, at
   * the imported duration while the record is an untouched import, then the
   * rules of every effect the body names; "" when neither has any.
   */
  function effectsCssFor(transition, body, source) {
    const T = root.Transitions;
    const A = root.Animations;
    const parts = [];
    if (T && typeof T.cssFor === 'function' && transition) {
      const duration = typeof T.importDuration === 'function' ? T.importDuration(source) : null;
      const css = T.cssFor(transition, duration);
      if (css) parts.push(css);
    }
    if (A && typeof A.cssForHtml === 'function') {
      const css = A.cssForHtml(body || '');
      if (css) parts.push(css);
    }
    return parts.join('\n');
  }

  const ANIMATED = /<[a-z][^>]*\sdata-od-anim\s*=/i;

  /** Whether an imported slide plays something the saved file must carry. */
  function needsEffects(transition, body) {
    if (ANIMATED.test(String(body || ''))) return true;
    const T = root.Transitions;
    if (!T || typeof T.resolve !== 'function' || !transition) return false;
    const name = T.resolve(transition);
    return name !== null && name !== 'none';
  }

  function bodyOf(html) {
    const doc = root.SlideDoc;
    if (doc && typeof doc.parseSlideDocument === 'function') return doc.parseSlideDocument(html).body;
    return String(html);
  }

  /**
   * The import for the editor. `ctx`: invoke, toast, log, openEditor,
   * showSaveStatus, doc, and `state`, whose properties file, losses,
   * answered, reported and ready are the editor's own.
   */
  function create(ctx) {
    const { invoke, log, state } = ctx;
    const toast = (text, kind) => ctx.toast(text, kind);

    async function writeEffects(report) {
      const total = whole(report.info && report.info.total_slides) || whole(report.slides);
      for (let index = 0; index < total; index += 1) {
        try {
          const raw = await invoke('get_slide_raw', { index });
          const html = raw && typeof raw === 'object' ? raw.html : raw;
          const transition = raw && typeof raw.transition === 'string' ? raw.transition : null;
          const body = bodyOf(html);
          if (!needsEffects(transition, body)) continue;
          const source = raw && raw.transition_source !== undefined ? raw.transition_source : null;
          await invoke('save_slide', {
            index,
            html,
            title: raw.title,
            notes: raw.notes === undefined ? null : raw.notes,
            transition,
            effectsCss: effectsCssFor(transition, body, source),
          });
        } catch (err) {
          log('animation styles not written for slide ' + (index + 1) + ':', err);
        }
      }
    }

    async function scanPackage() {
      const found = { importLines: [], saveLines: [], scanFailed: false, refusal: null };
      try {
        const scanner = root.PptxScan;
        if (!scanner || typeof scanner.scan !== 'function') throw new Error('the package scan is not part of this version');
        const reply = await invoke('import_source_bytes');
        const bytes = reply instanceof Uint8Array ? reply : new Uint8Array(reply);
        let kept = false;
        try {
          kept = (await invoke('keeps_pptx_source')) === true;
        } catch (_) {
          kept = false;
        }
        // The zip reader comes with the PowerPoint writer, loaded on first use.
        const zip = root.JSZip || (root.DeckLibraries ? await root.DeckLibraries.zipReader() : undefined);
        const scan = await scanner.scan(bytes, zip);
        found.importLines = scanner.lines(scan, { design: false, kept });
        found.saveLines = scanner.lines(scan, { kept }).map((line) => line.text);
      } catch (err) {
        log('package scan failed:', err);
        found.scanFailed = true;
        found.importLines = [];
        found.saveLines = [];
        if (err && err.refusal) found.refusal = messageOf(err);
      }
      try {
        await invoke('clear_import_source');
      } catch (_) {
        // The bytes go with the next import or the next deck anyway.
      }
      return found;
    }

    async function importPptx(path, options) {
      const opts = options || {};
      const convert = opts.convert === true;
      let settle = null;
      let ready = null;
      let listed = false;
      toast('Reading the PowerPoint file...', 'info');
      try {
        const report = await invoke('import_pptx', path !== undefined && path !== null ? { path } : {});
        if (report === null || report === undefined) return undefined;
        const counts = { slides: whole(report.slides), images: whole(report.images) };
        ready = new Promise((resolve) => { settle = resolve; });
        state.ready = ready;

        await writeEffects(report);
        await ctx.openEditor(report.info, convert ? { convert: true } : undefined);

        const found = await scanPackage();
        const groups = groupSkipped(report.skipped);
        const facts = Object.assign({ groups }, counts, found);
        const message = importMessage(facts);
        if (!convert) toast(message.text, message.kind);

        let origin = null;
        try {
          origin = await invoke('deck_origin');
        } catch (_) {
          origin = null;
        }
        state.file = typeof origin === 'string' && origin !== '' ? origin : null;
        state.losses = saveLosses(facts);
        state.answered = false;
        state.reported = false;
        listed = true;
        settle();
        if (state.ready === ready) state.ready = null;
        ctx.showSaveStatus();

        if (convert && Array.isArray(opts.collect)) opts.collect.push(...conversionNotes(facts));
        if (!convert && (found.importLines.length > 0 || groups.length > 0) && root.ImportReport) {
          await root.ImportReport.show(ctx.doc || root.document, {
            slides: counts.slides,
            images: counts.images,
            lines: found.importLines,
            skipped: groups.map((g) => groupText(g, ' × ')),
          });
        }
        return counts;
      } catch (err) {
        log('importPptx error:', err);
        if (convert) throw err;
        toast('Could not import that file: ' + messageOf(err), 'error');
        return undefined;
      } finally {
        if (ready && !listed) await unknownLosses(ready, settle);
      }
    }

    // An import that stopped after the new deck arrived still leaves a Save
    // over its file with something to show, never an empty list.
    async function unknownLosses(ready, settle) {
      let origin = null;
      try {
        origin = await invoke('deck_origin');
      } catch (_) {
        origin = null;
      }
      if (typeof origin === 'string' && origin !== '') {
        state.file = origin;
        state.losses = [UNKNOWN_LOSSES];
        state.answered = false;
      }
      settle();
      if (state.ready === ready) state.ready = null;
    }

    return Object.freeze({ importPptx });
  }

  return Object.freeze({
    UNCHECKED,
    UNKNOWN_LOSSES,
    groupSkipped,
    groupText,
    importMessage,
    saveLosses,
    conversionNotes,
    effectsCssFor,
    needsEffects,
    create,
  });
});
