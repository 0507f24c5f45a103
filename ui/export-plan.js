/* ExportPlan: what the steps of a PowerPoint export need of the deck, and
 * the sentences a person reads about the file afterwards.
 *
 * The page's writer lays the slides out on a page, the host's passes write
 * transitions and timings, and the merge keeps the PowerPoint source; none
 * knows of the others, and each needs something the deck knows: the stored
 * slide size, each slide's transition, the narration lengths, which slides
 * are hidden, which section each slide is in. This works them out in one
 * place, as pure functions of plain values (no host, no document), keyed
 * by each slide's deck position: once a slide has been given up on, the
 * slides that came through no longer line up with the deck's lists.
 */
(function (root, factory) {
  'use strict';
  const load = typeof module === 'object' && module && module.exports ? require : null;
  const ExportPlan = factory(root, load);
  if (load) {
    module.exports = ExportPlan;
  } else if (!Object.prototype.hasOwnProperty.call(root, 'ExportPlan')) {
    root.ExportPlan = ExportPlan;
  }
})(typeof window !== 'undefined' ? window : globalThis, function (root, load) {
  'use strict';

  // What a picture that stands for an object is called, once and many times.
  const PICTURE_REASONS = Object.freeze({
    'svg-picture': ['drawing', 'drawings'],
    'canvas-picture': ['canvas', 'canvases'],
    'video-poster': ['video (first frame only)', 'videos (first frame only)'],
    'image-not-raster': ['picture in a format PowerPoint does not take', 'pictures in a format PowerPoint does not take'],
    'image-no-source': ['picture with no source', 'pictures with no source'],
    'picture-unread': ['picture from PowerPoint placed in a way PowerPoint has no form for',
      'pictures from PowerPoint placed in a way PowerPoint has no form for'],
    'empty-element': ['box with no text', 'boxes with no text'],
    'shape-unnamed': ['shape PowerPoint has no name for', 'shapes PowerPoint has no name for'],
    'table-empty': ['empty table', 'empty tables'],
    'chart-unbound': ['chart with no data', 'charts with no data'],
    'chart-type-unknown': ['chart of a type PowerPoint has no name for', 'charts of a type PowerPoint has no name for'],
    'role-unmapped': ['other element', 'other elements'],
    'slide-picture': ['whole slide', 'whole slides'],
  });

  // What was written plainer, per kind, for a count.
  const DEGRADED = Object.freeze({
    'equation-source': (n) => n + (n === 1 ? ' equation is' : ' equations are') + ' written as source text, not as maths.',
    'custom-shape-as-box': (n) => n + (n === 1 ? ' hand-drawn shape is' : ' hand-drawn shapes are') +
      ' written as a rectangle (the outline could not be read).',
    'rotation-lost': (n) => n + (n === 1 ? ' rotated object is' : ' rotated objects are') +
      ' written upright (skewed, mirrored and SVG objects, and anything inside a rotated group, cannot be turned yet).',
  });

  // What was not written at all, for one and for more.
  const DROPPED_REASONS = Object.freeze({
    'embedded-frame': ['embedded frame', 'embedded frames'],
    'embedded-object': ['embedded object', 'embedded objects'],
    audio: ['audio', 'audio'],
    'image-not-loaded': ['picture that did not load', 'pictures that did not load'],
  });

  const hasOwn = (o, k) => !!o && typeof o === 'object' && Object.prototype.hasOwnProperty.call(o, k);
  const count = (v) => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : 0);
  const list = (v) => (Array.isArray(v) ? v : []);

  /** "3 canvases": the one-form for 1, else the many-form (the one-form and "s" by default). */
  function counted(n, one, many) {
    return n + ' ' + (n === 1 ? one : (many || one + 's'));
  }

  /** Deck positions as the numbers people read, all of them. */
  function numbers(positions) {
    return list(positions).map((p) => p + 1).join(', ');
  }

  // A module of the page, or the file beside this one outside it.
  function module_(name, file) {
    if (root[name]) return root[name];
    if (!load) return null;
    try {
      return load(file);
    } catch (_) {
      return null;
    }
  }

  /** The page the deck declares in inches, or null (the writer's 16:9). */
  function pageFor(storedSize) {
    if (!storedSize) return null;
    const SlideSize = module_('SlideSize', './slide-size.js');
    return SlideSize && typeof SlideSize.pptxInches === 'function' ? SlideSize.pptxInches(storedSize) : null;
  }

  /**
   * The plan for the slide records that came through: one transition and
   * one advance time per record, looked up by the record's deck position,
   * and each record marked with `hidden` and `section` for the writer.
   */
  function build(input) {
    const o = input && typeof input === 'object' ? input : {};
    const slides = list(o.slides);
    const lengths = list(o.lengths);
    const sections = list(o.sections);
    const hidden = o.hidden instanceof Set ? o.hidden : new Set(list(o.hidden));
    const transitions = [];
    const advanceMs = [];
    slides.forEach((record, place) => {
      const at = record && Number.isInteger(record.index) ? record.index : place;
      transitions.push(record && typeof record.transition === 'string' ? record.transition : null);
      const length = lengths[at];
      advanceMs.push(typeof length === 'number' && Number.isFinite(length) ? length : null);
      if (record && typeof record === 'object') {
        record.hidden = hidden.has(at);
        record.section = typeof sections[at] === 'string' ? sections[at] : null;
      }
    });
    return { slideInches: pageFor(o.storedSize), transitions, advanceMs };
  }

  // The slides that records name, in order of first mention.
  function slidesNamed(failed) {
    const seen = [];
    for (const f of failed) {
      if (f && Number.isInteger(f.slide) && seen.indexOf(f.slide) < 0) seen.push(f.slide);
    }
    return seen;
  }

  /** The report lines of a PowerPoint build, from its statistics alone. */
  function lines(stats) {
    const s = stats && typeof stats === 'object' ? stats : {};
    const out = [];
    const gaveUp = list(s.gaveUp);
    if (gaveUp.length === 1) {
      out.push({ id: 'gave-up', text: 'Slide ' + numbers(gaveUp) + ' could not be read and is not in the file.' });
    } else if (gaveUp.length > 1) {
      out.push({ id: 'gave-up', text: 'Slides ' + numbers(gaveUp) + ' could not be read and are not in the file.' });
    }
    if (s.stopped && typeof s.stopped === 'object') {
      const at = Number(s.stopped.at) || 0;
      const why = s.stopped.reason === 'budget' ? 'out of time' : 'cancelled';
      out.push({
        id: 'stopped',
        text: 'The export stopped (' + why + ') after ' + counted(at, 'slide') + '; slides ' + numbers(s.notReached) +
          ' were not read.',
      });
    }
    const where = (records) => {
      const named = slidesNamed(records);
      return named.length === 0 ? '' : ' (' + (named.length === 1 ? 'slide ' : 'slides ') + numbers(named) + ')';
    };
    const failed = list(s.failed);
    if (failed.length > 0) out.push({ id: 'failed', text: counted(failed.length, 'object') + ' could not be written' + where(failed) + '.' });
    const unread = list(s.unreadPictures);
    if (unread.length > 0) {
      out.push({
        id: 'unread-pictures',
        text: counted(unread.length, 'picture') + ' could not be read and ' + (unread.length === 1 ? 'is' : 'are') + ' left out' + where(unread) + '.',
      });
    }
    const pictured = list(s.pictured);
    if (pictured.length === 1) {
      out.push({ id: 'pictured', text: 'Slide ' + numbers(pictured) + ' could not be read as objects and is written as one picture each.' });
    } else if (pictured.length > 1) {
      out.push({ id: 'pictured', text: 'Slides ' + numbers(pictured) + ' could not be read as objects and are written as one picture each.' });
    }
    const degraded = s.degraded && typeof s.degraded === 'object' ? s.degraded : {};
    for (const kind of Object.keys(degraded)) {
      const n = count(degraded[kind]);
      if (n === 0) continue;
      const text = hasOwn(DEGRADED, kind) ? DEGRADED[kind](n) : counted(n, kind) + ' written in a plainer form.';
      out.push({ id: 'degraded:' + kind, text });
    }
    const scanRows = s.slideScan && s.slideScan.rows && typeof s.slideScan.rows === 'object' ? s.slideScan.rows : {};
    // Told by the loss scan's own line when it has a row for the same thing.
    const inScan = (row) => hasOwn(scanRows, row) && count(scanRows[row].count) > 0;
    const pictures = [];
    const byReason = s.byReason && typeof s.byReason === 'object' ? s.byReason : {};
    for (const reason of Object.keys(byReason)) {
      const n = count(byReason[reason]);
      if (n === 0 || reason === 'slide-picture' || (reason === 'canvas-picture' && inScan('canvas'))) continue;
      const [one, many] = hasOwn(PICTURE_REASONS, reason) ? PICTURE_REASONS[reason] : [reason, reason + 's'];
      pictures.push(counted(n, one, many));
    }
    if (pictures.length > 0) out.push({ id: 'pictures', text: 'Kept as pictures, not editable shapes: ' + pictures.join(', ') + '.' });
    const dropped = [];
    const droppedBy = s.droppedBy && typeof s.droppedBy === 'object' ? s.droppedBy : {};
    for (const reason of Object.keys(droppedBy)) {
      const n = count(droppedBy[reason]);
      if (n === 0 || inScan(reason)) continue;
      const [one, many] = hasOwn(DROPPED_REASONS, reason) ? DROPPED_REASONS[reason] : [reason, reason];
      dropped.push(counted(n, one, many));
    }
    if (dropped.length > 0) out.push({ id: 'dropped', text: 'Not written at all: ' + dropped.join(', ') + '.' });
    const SlideScan = s.slideScan ? module_('SlideScan', './slide-scan.js') : null;
    if (SlideScan && typeof SlideScan.lines === 'function') {
      for (const line of SlideScan.lines(s.slideScan)) out.push(line);
    }
    return out;
  }

  // "a", "a and b", "a, b and c".
  function joined(items) {
    if (items.length < 2) return items.join('');
    return items.slice(0, -1).join(', ') + ' and ' + items[items.length - 1];
  }

  /** The lines about the PowerPoint source's animations, from the merge's report. */
  function keptAnimationLines(report) {
    if (!report || typeof report !== 'object') return [];
    const changed = count(report.animationsChanged);
    const dropped = count(report.animationsDropped);
    const lost = report.animationsLost && typeof report.animationsLost === 'object' ? report.animationsLost : {};
    const out = [];
    const slides = (n) => counted(n, 'slide');
    if (changed > 0) {
      out.push({
        id: 'animations',
        text: 'On ' + slides(changed) + ' an animation was changed here, so the animations are written from the deck, not as PowerPoint had them.',
      });
    }
    if (dropped > 0) {
      out.push({
        id: 'animations',
        text: 'On ' + slides(dropped) + ' a shape PowerPoint animated was changed, so the animations are written from the deck, not as PowerPoint had them.',
      });
    }
    if (changed === 0 && dropped === 0) return out;
    const kinds = [['exits', 'exit'], ['emphasis', 'emphasis effect'], ['paths', 'motion path'], ['other', 'other effect']];
    const names = [];
    for (const [key, noun] of kinds) {
      const n = count(lost[key]);
      if (n > 0) names.push(counted(n, noun));
    }
    if (names.length > 0) {
      out.push({ id: 'animations-lost', text: 'Not in the file from those slides, since Deck cannot play them: ' + joined(names) + '.' });
    }
    const restarted = count(lost.restarted);
    if (restarted === 1) {
      out.push({
        id: 'animations-restarted',
        text: '1 entrance that waited for a click or came in a paragraph at a time now plays on its own when the slide opens.',
      });
    } else if (restarted > 1) {
      out.push({
        id: 'animations-restarted',
        text: restarted + ' entrances that waited for a click or came in a paragraph at a time now play on their own when the slide opens.',
      });
    }
    return out;
  }

  // Why a slide of the PowerPoint original did not go back into the file
  // as it was, by the merge's reason for it.
  const KEPT_REASONS = Object.freeze({
    added: 'it was not in the PowerPoint file',
    repeated: 'the slide it came from is already in the file',
    unrecorded: 'the original holds no record of how it looked when it was brought in',
    edited: 'it was changed here',
    properties: 'its notes, comments, section, transition or hiding were changed here',
    timing: 'its timing or the show\'s settings were changed here',
    transition: 'its transition\'s sound was not kept with the file',
    fields: 'the header and footer were changed here',
    'not-kept': 'the original slide was not kept, for safety',
    unresolved: 'something on it was left out of the original, for safety (such as a link to outside the file)',
    refused: 'part of it was not kept, for safety',
  });

  function keptReason(outcome) {
    if (outcome.why === 'refused' && typeof outcome.note === 'string' && outcome.note !== '') {
      return outcome.note + ' (not kept, for safety)';
    }
    return hasOwn(KEPT_REASONS, outcome.why) ? KEPT_REASONS[outcome.why] : 'it could not go back as it was';
  }

  /**
   * How the slides went back into the file, from the merge's report: how
   * many went back as PowerPoint had them, and why each other one did not.
   * `inFile` gives the deck position of each slide of the file; nothing is
   * said when every slide went back whole or the original was not used.
   */
  function keptSlideLines(report, inFile) {
    if (!report || typeof report !== 'object' || (typeof report.notKept === 'string' && report.notKept !== '')) return [];
    const outcomes = Array.isArray(report.slides) ? report.slides.filter((o) => o && typeof o === 'object') : [];
    if (outcomes.length === 0) return [];
    const whole = count(report.whole);
    const spliced = count(report.spliced);
    const fresh = count(report.new);
    const total = whole + spliced + fresh;
    let text = whole + ' of ' + total + (total === 1 ? ' slide' : ' slides') + ' went back into the file as PowerPoint had ' +
      (whole === 1 || total === 1 ? 'it' : 'them');
    if (spliced > 0) text += '; ' + spliced + (spliced === 1 ? ' is' : ' are') + ' rebuilt from the deck around what was not changed';
    if (fresh > 0) text += '; ' + fresh + (fresh === 1 ? ' is' : ' are') + ' new from the deck';
    const out = [{ id: 'kept-slides', text: text + '.' }];
    const positions = Array.isArray(inFile) ? inFile : [];
    for (const o of outcomes) {
      const at = Number.isInteger(o.slide) ? o.slide - 1 : -1;
      const number = Number.isInteger(positions[at]) ? positions[at] + 1 : o.slide;
      const way = o.way === 'new' ? ' is new from the deck: ' : ' is rebuilt from the deck around what was not changed: ';
      out.push({ id: 'kept-slide', text: 'Slide ' + number + way + keptReason(o) + '.' });
    }
    return out;
  }

  return Object.freeze({
    PICTURE_REASONS,
    KEPT_REASONS,
    keptSlideLines,
    DEGRADED,
    DROPPED_REASONS,
    pageFor,
    build,
    lines,
    keptAnimationLines,
    counted,
    numbers,
  });
});
