/* DeckSections: the section rules, as pure functions over plain values.
 *
 * A section is stored as a name on the slide that opens it and runs to the
 * slide before the next slide that names one; slides before the first name
 * belong to no section. Because the name lives on a slide, no reorder or
 * delete can leave a separate list out of step: the section moves with its
 * opening slide unless one of these rules hands it on. The slide list, the
 * section menu, the sorter, the browser stand-in deck and the PowerPoint
 * export all ask these rules, and the host applies the same ones.
 */
(function (root, factory) {
  'use strict';
  const DeckSections = factory();
  if (typeof module === 'object' && module && module.exports) {
    module.exports = DeckSections;
  } else {
    root.DeckSections = DeckSections;
  }
})(typeof window !== 'undefined' ? window : globalThis, function () {
  'use strict';

  // Blank means empty once the Unicode White_Space characters are trimmed,
  // the test the host makes of a section name.
  const BLANK = /^[\t\n\v\f\r \u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]*$/;

  // PowerPoint's own name for the slides before the first section.
  const DEFAULT_SECTION = 'Default Section';

  function isName(value) {
    return typeof value === 'string' && value !== '';
  }

  /** The section a slide (or its info reply) opens, as stored, or null. */
  function nameOf(slide) {
    if (!slide || typeof slide !== 'object') return null;
    const name = slide.section;
    return typeof name === 'string' && !BLANK.test(name) ? name : null;
  }

  /** The runs {name, start, end, lead} of a names list, in deck order. */
  function ranges(names) {
    const runs = [];
    const list = Array.isArray(names) ? names : [];
    for (let i = 0; i < list.length; i += 1) {
      if (isName(list[i])) {
        runs.push({ name: list[i], start: i, end: i + 1, lead: false });
      } else if (runs.length === 0) {
        runs.push({ name: null, start: 0, end: 1, lead: true });
      } else {
        runs[runs.length - 1].end = i + 1;
      }
    }
    return runs;
  }

  function any(names) {
    return Array.isArray(names) && names.some(isName);
  }

  function rangeOf(names, index) {
    for (const run of ranges(names)) {
      if (run.start <= index && index < run.end) return run;
    }
    return null;
  }

  /** Hands the section of the slide at `index` to the slide after it, for a
   * slide about to leave its place. The next slide keeps a section of its
   * own; with no taker the section is gone. */
  function passOn(slides, index) {
    const slide = slides[index];
    const name = nameOf(slide);
    if (name === null) return;
    slide.section = null;
    const next = slides[index + 1];
    if (next && typeof next === 'object' && nameOf(next) === null) next.section = name;
  }

  function increasingWithout(order, skip) {
    let last = -Infinity;
    for (let i = 0; i < order.length; i += 1) {
      if (i === skip) continue;
      if (!(order[i] > last)) return false;
      last = order[i];
    }
    return true;
  }

  /** The old index of the section-opening slide that the new order moves by
   * itself, or null (also for the identity and for a whole section moved). */
  function movedOpener(newOrder, slides) {
    if (!Array.isArray(newOrder)) return null;
    if (newOrder.every((old, place) => old === place)) return null;
    for (let place = 0; place < newOrder.length; place += 1) {
      const old = newOrder[place];
      if (nameOf(slides[old]) === null) continue;
      if (increasingWithout(newOrder, place)) return old;
    }
    return null;
  }

  /** The new order that swaps run `k` with its neighbour (`step` -1 up, 1
   * down); null when either is missing or is the lead run. */
  function moveOrder(names, k, step) {
    const runs = ranges(names);
    const here = runs[k];
    const there = runs[k + step];
    if (!here || !there || here.lead || there.lead) return null;
    const [first, second] = step < 0 ? [there, here] : [here, there];
    const order = [];
    const count = Array.isArray(names) ? names.length : 0;
    for (let i = 0; i < count; i += 1) order.push(i);
    let at = first.start;
    for (const i of slidesOf(second)) order[at++] = i;
    for (const i of slidesOf(first)) order[at++] = i;
    return order;
  }

  function slidesOf(run) {
    const out = [];
    for (let i = run.start; i < run.end; i += 1) out.push(i);
    return out;
  }

  /** One section name per slide for a PowerPoint file, which wants every
   * slide in a section once it has any; empty when nothing is named. */
  function pptxNames(names) {
    if (!any(names)) return [];
    let current = DEFAULT_SECTION;
    return names.map((name) => {
      if (isName(name)) current = name;
      return current;
    });
  }

  return Object.freeze({
    nameOf,
    ranges,
    any,
    rangeOf,
    passOn,
    movedOpener,
    moveOrder,
    slidesOf,
    pptxNames,
  });
});
