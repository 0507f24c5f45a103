/* The PowerPoint export: the Exporter's `exportToPptx`, joined to its
 * commands with `Exporter.addFlow`.
 *
 * Every slide is rendered, described and mapped to native PowerPoint
 * objects in the page (the describe pass and the export engine's build);
 * the host then adds what the page's writer cannot (transitions, timings
 * and fields, then review comments), merges the stored PowerPoint source
 * back in when the deck keeps one, and writes the file. Before a byte is
 * written the flow knows what the file will lack: a strict save refuses to
 * write over somebody's file when anything is missing, every other export
 * writes what it has and says, in one list, how the file differs from the
 * deck.
 *
 * Four callers, told apart by their options: the File page's tile (none:
 * the save dialog, the deck marked clean afterwards), Save As to a .pptx
 * ({path}), the save into the file a deck was imported from ({path, strict,
 * report}), and a conversion job ({convert, path, collect}).
 */
(function (root, install) {
  'use strict';
  const asModule = typeof module === 'object' && module && module.exports;
  const Exporter = asModule ? require('./export.js') : root.Exporter;
  if (!Exporter || typeof Exporter.addFlow !== 'function') return;
  const flow = install(root);
  Exporter.addFlow(flow);
  if (asModule) module.exports = flow;
})(typeof window !== 'undefined' ? window : globalThis, function (root) {
  'use strict';

  const SLIDE_PART = (name) => name.startsWith('ppt/slides/') && name.endsWith('.xml');
  // The merge's keys at the end of shape names, U+E006 to U+E007, taken out
  // as the host takes them out when it answers without the stored source.
  const ORIGIN_MARK = /\uE006[^\uE007]*\uE007?|\uE007/g;

  // Only a plain record counts as options: a button passes its click event.
  function optionsOf(value) {
    if (!value || typeof value !== 'object' || Array.isArray(value)) return {};
    const proto = Object.getPrototypeOf(value);
    return proto === Object.prototype || proto === null ? value : {};
  }

  const plural = (n, one, many) => (n === 1 ? one : many);
  const capitalised = (s) => s.charAt(0).toUpperCase() + s.slice(1);

  /** What the build's statistics say the file lacks, as missing sentences. */
  function missingFrom(stats, slidesText) {
    const out = [];
    const gaveUp = Array.isArray(stats.gaveUp) ? stats.gaveUp : [];
    if (gaveUp.length > 0) {
      out.push(slidesText(gaveUp) + (gaveUp.length === 1 ? ' could not be read and is not in the file' : ' could not be read and are not in the file'));
    }
    if (stats.stopped && typeof stats.stopped === 'object') {
      const at = Number(stats.stopped.at) || 0;
      const notReached = Array.isArray(stats.notReached) ? stats.notReached : [];
      out.push('it ran out of time after ' + at + plural(at, ' slide', ' slides') + '; slides ' +
        notReached.map((p) => p + 1).join(', ') + ' were not read');
    }
    const failed = Array.isArray(stats.failed) ? stats.failed : [];
    if (failed.length > 0) {
      const named = [];
      for (const f of failed) if (f && Number.isInteger(f.slide) && named.indexOf(f.slide) < 0) named.push(f.slide);
      out.push(failed.length + plural(failed.length, ' object', ' objects') + ' could not be written' +
        (named.length > 0 ? ' (' + slidesText(named) + ')' : ''));
    }
    return out;
  }

  return function pptxFlow(ctx, shared) {
    const invoke = ctx.invoke;
    const el = (id) => (typeof ctx.el === 'function' ? ctx.el(id) : null);
    const log = (...args) => { if (typeof ctx.log === 'function') ctx.log(...args); };
    const { describeAllSlides, messageOf, slidesText, bytesOf } = shared;
    // A host answer that is a file, or a failure saying it is none.
    const fileOf = (answer) => {
      const bytes = bytesOf(answer);
      if (!bytes) throw new Error('the host answered no file');
      return bytes;
    };

    function showProgress(current, total) {
      const status = el('status-saved');
      if (!status) return;
      status.textContent = 'Exporting ' + current + '/' + total + '...';
      status.classList.add('unsaved');
      status.classList.remove('saved');
    }

    // The marks the build put into shape names for the merge, out of every
    // slide part, for a file written without the merge.
    async function withoutOriginMarks(data) {
      const E = root.ExportEngine;
      if (!E || typeof E.overPackage !== 'function' || typeof E.eachPart !== 'function') return data;
      return E.overPackage(data, (pkg) => E.eachPart(pkg, SLIDE_PART, (text) => text.replace(ORIGIN_MARK, '')));
    }

    async function exportToPptx(options) {
      const opts = optionsOf(options);
      const strict = opts.strict === true;
      const chosen = typeof opts.path === 'string' ? opts.path : '';
      const conv = !!opts.convert;
      const wantDialog = !conv && opts.report !== false;
      const collect = Array.isArray(opts.collect) ? opts.collect : null;
      // A conversion shows nothing; its window is hidden and its failures
      // are its caller's.
      const toast = (text, kind) => { if (!conv && typeof ctx.toast === 'function') ctx.toast(text, kind); };
      const doc = root.document;
      let cancelled = false;
      const onKey = (event) => { if (event.key === 'Escape') cancelled = true; };
      if (doc) doc.addEventListener('keydown', onKey, true);
      const redraw = () => { if (typeof ctx.showSaveStatus === 'function') ctx.showSaveStatus(); };
      try {
        toast('Building PowerPoint objects... (Esc cancels)', 'info');
        // The writer, its zip reader and the slide painter come when an
        // export starts, not with the page.
        if (root.DeckLibraries && typeof root.DeckLibraries.exportLibraries === 'function') {
          await root.DeckLibraries.exportLibraries();
        }

        let storedSize = null;
        try {
          storedSize = await invoke('get_slide_size');
        } catch (err) {
          log('get_slide_size failed:', err);
        }
        const SlideSize = root.SlideSize;
        const size = storedSize && SlideSize && typeof SlideSize.normalise === 'function' ? SlideSize.normalise(storedSize) : null;
        const pxW = size ? Math.round(size.width) : 1920;
        const pxH = size ? Math.round(size.height) : 1080;
        const Plan = root.ExportPlan;
        if (!Plan) throw new Error('The export cannot run: the export plan did not load.');
        const pageInches = Plan.pageFor(storedSize);

        // How long each step took, for the log a slow export is looked into by.
        const took = [];
        let stepAt = Date.now();
        const stepDone = (name) => {
          const at = Date.now();
          took.push(name + ' ' + (at - stepAt) + ' ms');
          stepAt = at;
        };
        const records = await describeAllSlides(showProgress, pxW, pxH, false, pageInches,
          // The next slides settle while one is described and drawn: most
          // of a settle is waiting.
          { shouldCancel: () => cancelled, lookAhead: shared.lookAhead, linkedPictures: true });
        const stopped = records.stopped && typeof records.stopped === 'object' ? records.stopped : null;
        if (conv && stopped) throw new Error('the export stopped: ' + (stopped.reason || 'unknown'));
        if (stopped && stopped.reason === 'cancelled') {
          const total = stopped.at + (Array.isArray(records.notReached) ? records.notReached.length : 0);
          toast('Export cancelled after ' + stopped.at + ' of ' + total + ' slides. Nothing was written.', 'info');
          redraw();
          return undefined;
        }
        if (records.length === 0) {
          const reason = Array.isArray(records.gaveUp) && records.gaveUp.length > 0 ? 'No slide could be read' : 'No slides to export';
          if (conv) throw new Error(reason);
          toast(reason, 'error');
          redraw();
          return undefined;
        }

        let hidden = new Set();
        let hiddenUnknown = false;
        try {
          const setup = await invoke('get_show_setup');
          hidden = new Set(setup && Array.isArray(setup.hidden) ? setup.hidden : []);
        } catch (err) {
          log('hidden slides not read:', err);
          hiddenUnknown = true;
        }
        let lengths = [];
        try {
          const answer = await invoke('narration_slide_lengths');
          if (Array.isArray(answer)) lengths = answer;
        } catch (err) {
          log('narration timings not read:', err);
        }
        let sections = [];
        let sectionsUnknown = false;
        try {
          const Sections = root.DeckSections;
          const total = Number(await invoke('get_total_slides')) || 0;
          // Asked in deck order all at once, as the describe step asks.
          const infos = await Promise.all(Array.from({ length: total }, (_, index) => invoke('get_slide_info', { index })));
          const names = infos.map((info) => (Sections ? Sections.nameOf(info) : null));
          sections = Sections ? Sections.pptxNames(names) : [];
        } catch (err) {
          log('sections not read:', err);
          sectionsUnknown = true;
          sections = [];
        }

        const plan = Plan.build({ storedSize, slides: records, lengths, hidden, sections });

        // The slides in the file are the records' own positions, in deck
        // order, whatever the ids say: comments and the kept source follow
        // them even when the ids cannot be read.
        const inFile = records.map((r, place) => (Number.isInteger(r.index) ? r.index : place));
        let slideIds = [];
        try {
          const ids = await invoke('get_slide_ids');
          slideIds = inFile.map((p) => (Array.isArray(ids) && typeof ids[p] === 'string' ? ids[p] : null));
        } catch (err) {
          log('slide ids unavailable:', err);
        }

        let keeps = false;
        if (inFile.length > 0) {
          try {
            keeps = (await invoke('keeps_pptx_source')) === true;
          } catch (err) {
            log('whether the deck keeps a PowerPoint original is unknown:', err);
          }
        }

        const Engine = root.ExportEngine;
        if (!Engine || typeof Engine.buildPptx !== 'function') throw new Error('The export cannot run: the export engine did not load.');
        const presentation = typeof ctx.getPresentation === 'function' ? ctx.getPresentation() : null;
        const title = presentation && typeof presentation.title === 'string' ? presentation.title : '';
        const author = presentation && typeof presentation.author === 'string' ? presentation.author : '';
        // Packed once, by the host's transitions pass, which rewrites every
        // entry deflated (should that pass fail, the file is written stored).
        const meta = { keepPptx: keeps, title, author, slideIds, stored: true };
        if (plan.slideInches) meta.slideInches = plan.slideInches;
        stepDone('describe');
        const built = await Engine.buildPptx(records, meta);
        stepDone('build');
        const stats = built.stats;
        let data = bytesOf(built.data);

        const wanted = plan.transitions.filter((t) => typeof t === 'string' && t !== 'none').length;
        let carriedTransitions = 0;
        let carriedTimings = 0;
        let transitionsFailed = null;
        // The review comments are read first: the last pass before the
        // write keeps the file on the host for it (`hold`), so that it does
        // not cross to the page and back, and a pass can only be the last
        // one when the comments are known. A deck that keeps its
        // PowerPoint source, or a strict save that may write nothing, keeps
        // it here.
        let commentLists = null;
        let commentsFailed = null;
        try {
          const answers = await Promise.all(inFile.map((index) => invoke('get_comments', { index })));
          commentLists = answers.map((list) => (Array.isArray(list) ? list : []));
        } catch (err) {
          log('pptx comments not applied:', err);
          commentsFailed = messageOf(err);
        }
        const commentCount = commentLists ? commentLists.reduce((n, l) => n + l.length, 0) : 0;
        const holding = !strict && !keeps;
        let held = false;
        // A pass's answer: the file, or that the host kept it.
        const passed = (answer) => {
          if (typeof answer === 'number' && answer > 0) {
            held = true;
            data = null;
          } else {
            data = fileOf(answer);
          }
        };
        try {
          passed(await invoke('add_pptx_transitions', Object.assign({ data, transitions: plan.transitions, advanceMs: plan.advanceMs },
            holding && commentCount === 0 ? { hold: true } : {})));
          carriedTransitions = wanted;
          carriedTimings = plan.advanceMs.filter((ms) => typeof ms === 'number' && ms !== 0).length;
        } catch (err) {
          log('pptx transitions not applied:', err);
          transitionsFailed = messageOf(err);
        }

        stepDone('transitions');
        let carriedComments = 0;
        if (commentCount > 0) {
          try {
            passed(await invoke('add_pptx_comments', Object.assign({ data, comments: commentLists }, holding ? { hold: true } : {})));
            carriedComments = commentCount;
          } catch (err) {
            log('pptx comments not applied:', err);
            commentsFailed = messageOf(err);
          }
        }

        stepDone('comments');
        let keepReport = null;
        let keepFailed = null;
        if (keeps) {
          try {
            const merged = await invoke('keep_pptx_source', { data, slides: inFile });
            data = fileOf(merged && merged.data);
            keepReport = merged.report && typeof merged.report === 'object' ? merged.report : null;
          } catch (err) {
            log('pptx original not used:', err);
            keepFailed = messageOf(err);
            data = bytesOf(await withoutOriginMarks(data));
          }
        }
        stepDone('original');
        log('pptx export: ' + stats.slides + ' slides, ' + stats.native + ' objects, ' + carriedComments + ' comments' +
          (keepReport ? '; from the original ' + keepReport.whole + ' whole, ' + keepReport.spliced + ' spliced, ' + keepReport.new + ' new' : ''));

        const missing = missingFrom(stats, slidesText);
        if (keepFailed !== null) {
          missing.push('the PowerPoint original could not be used (' + keepFailed + '), so every slide is written from the deck');
        }
        if (transitionsFailed !== null) missing.push('transitions and timings could not be added');
        if (commentsFailed !== null) missing.push('the review comments could not be added');
        if (hiddenUnknown) missing.push('which slides are hidden could not be read, so any hidden slide is written as visible');
        if (sectionsUnknown) missing.push('the sections could not be read, so the file has none');

        if (strict && missing.length > 0) {
          toast('Nothing was written: ' + missing.join('; '), 'error');
          redraw();
          return undefined;
        }

        let written;
        const file = held ? { held: true } : { data };
        data = null;
        if (chosen !== '') {
          await invoke('write_granted_export', Object.assign({ path: chosen }, file));
          written = true;
        } else {
          const name = title.trim() !== '' ? title : 'presentation';
          const path = await invoke('save_export_file', Object.assign({
            // A separator in the title would make the proposed name a folder.
            defaultName: name.replace(/[/\\]/g, '-') + '.pptx',
            filterName: 'PowerPoint Presentation',
            filterExt: ['pptx'],
          }, file));
          written = path !== null && path !== undefined && path !== '';
        }

        stepDone('write');
        log('pptx export: ' + took.join(', '));
        if (written) {
          // A kind a missing sentence tells is told there only.
          const told = Object.assign({}, stats, { gaveUp: [], stopped: null, notReached: [], failed: [] });
          const lines = Plan.lines(told);
          if (carriedTimings > 0) {
            lines.push({ id: 'narration', text: carriedTimings + ' slide timings are carried, but not the audio itself: export it separately.' });
          }
          const lostTransitions = wanted - carriedTransitions;
          if (lostTransitions > 0) {
            lines.push({ id: 'transitions', text: lostTransitions + plural(lostTransitions, ' transition could', ' transitions could') + ' not be written.' });
          }
          if (keepReport && typeof keepReport.notKept === 'string' && keepReport.notKept !== '') {
            lines.push({ id: 'original', text: 'The PowerPoint original was not used (' + keepReport.notKept + '): every slide is written from the deck.' });
          }
          if (typeof Plan.keptSlideLines === 'function') for (const line of Plan.keptSlideLines(keepReport, inFile)) lines.push(line);
          for (const line of Plan.keptAnimationLines(keepReport)) lines.push(line);
          if (keepReport && Array.isArray(keepReport.refused)) {
            for (const refused of keepReport.refused) lines.push({ id: 'refused', text: 'From the PowerPoint original: ' + refused + '.' });
          }
          for (const sentence of missing) lines.unshift({ id: 'missing', text: capitalised(sentence) + '.' });
          if (collect) {
            for (const line of lines) collect.push({ kind: line.id === 'missing' ? 'lost' : 'changed', what: line.text });
          }

          const headline = 'Exported ' + stats.native + ' editable objects';
          const kind = missing.length > 0 ? 'error' : 'info';
          const things = lines.length + plural(lines.length, ' thing', ' things');
          if (lines.length === 0) {
            toast(headline, 'success');
          } else if (!wantDialog) {
            toast(headline + '. ' + things + ' differ from the deck, as at the first save.', kind);
          } else {
            toast(headline + '. ' + things + ' differ from the deck; see the list.', kind);
            const Report = root.ImportReport;
            if (Report && typeof Report.show === 'function' && doc) {
              const slides = stats.slides;
              await Report.show(doc, {
                slides,
                title: 'Exported ' + slides + plural(slides, ' slide', ' slides') + '. Some of it is not in the file as it was.',
                intro: 'The deck is untouched. The PowerPoint file differs from it in these ways:',
                lines,
                skipped: [],
              });
            }
          }
        }

        if (chosen !== '') redraw();
        else if (typeof ctx.markClean === 'function') ctx.markClean();
        return written;
      } catch (err) {
        if (conv) throw err;
        log('exportToPptx error:', err);
        redraw();
        toast('Failed to export PowerPoint: ' + messageOf(err), 'error');
        return undefined;
      } finally {
        if (doc) doc.removeEventListener('keydown', onKey, true);
      }
    }

    return { exportToPptx };
  };
});
