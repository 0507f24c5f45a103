/* RibbonFit: every ribbon panel fits the width it has without scrolling
 * sideways, by moving controls into their own group's More.
 *
 * Shedding is even-handed: each pass takes one control from every group in
 * turn, so no group is emptied while another keeps everything, and a
 * group keeps its floor while any other can still give one up. Controls
 * are moved, never copied, so their ids, listeners and state stay one.
 *
 * The order of leaving depends only on the markup, never on widths: a
 * panel's arrangements form one sequence, step after step, and a width
 * only decides how far along it the panel goes (the first step after which
 * it fits). So narrowing and widening reach the same arrangement for the
 * same width, and the sequence is worked out once and kept, with how wide
 * the panel is after every step. Groups stand side by side keeping their
 * own widths, so a step moves the groups after its one group by what that
 * group gained or lost: each group's width, and how far its content
 * reaches, after each of its own steps is measured once for all panels
 * together (a layout per step of the longest group). A fitting is then a
 * look-up, one write of what changed and one layout that confirms it. The
 * kept widths are dropped when the application changes a panel's content
 * (watched, the fitting's own moves left out) and when fonts load, and a
 * confirming layout that disagrees with them has the panel measured anew.
 *
 * The markup declares everything: `data-shed` (order of leaving, 1 first)
 * on what is drawn, `data-floor` on a group, `data-more-menu` inside the
 * group's More, `data-permanent` on a More shown even with nothing shed.
 */
(function (root) {
  'use strict';

  const doc = root.document;
  if (!doc) return;

  const MARGIN = 8;
  // Between a More's button and its menu, as the style sheet has it.
  const MENU_GAP = 4;
  // A group's scroll width rounds its reach by under a pixel, differently
  // where it stands, so a kept reach and a laid-out one differ by under two.
  const ROUNDING = 2;
  const records = new WeakMap();
  const plans = new WeakMap();
  const rowsWeHid = new WeakSet();
  // Attribute changes that never change a control's width: states drawn by
  // colour, names, and the More set's own opening and placing.
  const WIDTHLESS = new Set(['title', 'disabled', 'open', 'value', 'checked', 'selected', 'tabindex', 'inert']);
  let observer = null;
  let running = false;
  let scheduled = false;
  let wired = false;

  function shedOrder(el) {
    const n = parseFloat(el.getAttribute('data-shed'));
    return Number.isFinite(n) ? n : 0;
  }

  function buildRecord(group, total) {
    const menu = group.querySelector('[data-more-menu]');
    const more = menu ? menu.closest('details') : null;
    const items = Array.from(group.querySelectorAll('[data-shed]'))
      .filter((el) => !(menu && menu.contains(el)))
      .map((el, position) => ({
        el,
        order: shedOrder(el),
        position,
        parent: el.parentNode,
        next: el.nextSibling,
        index: Array.prototype.indexOf.call(el.parentNode.childNodes, el),
      }))
      .sort((a, b) => a.order - b.order || a.position - b.position);
    const floor = Math.max(1, Number(group.getAttribute('data-floor')) || 1);
    const label = group.querySelector(':scope > .ribbon-group-label');
    return { group, menu, more, label, items, floor, total, shed: [], queue: [], left: 0, widths: [], reaches: [], ownTitle: null, named: false };
  }

  function recordOf(group) {
    const total = group.querySelectorAll('[data-shed]').length;
    let rec = records.get(group);
    if (rec && rec.total === total && rec.menu === group.querySelector('[data-more-menu]')) return rec;
    if (rec) putBack(rec, rec.shed.length);
    rec = buildRecord(group, total);
    records.set(group, rec);
    return rec;
  }

  // The last `count` shed controls go back, in descending order of former
  // place, each in front of the node it used to precede; a former neighbour
  // still in the More is passed over to the one it preceded in turn. Where
  // that node is no longer beside it (the application rebuilt the row) the
  // control goes to its parent's end.
  function putBack(rec, count) {
    if (!count) return;
    const back = rec.shed.splice(rec.shed.length - count, count).sort((a, b) => b.index - a.index);
    const away = new Map(rec.shed.map((item) => [item.el, item]));
    for (const item of back) {
      let next = item.next;
      while (next && away.has(next)) next = away.get(next).next;
      if (next && next.parentNode === item.parent) item.parent.insertBefore(item.el, next);
      else item.parent.appendChild(item.el);
    }
    const box = rec.menu && rec.menu.firstElementChild;
    if (!rec.shed.length && box && box.classList.contains('more-shed') && !box.firstChild) box.remove();
  }

  function shedBox(menu) {
    const first = menu.firstElementChild;
    if (first && first.classList.contains('more-shed')) return first;
    const box = doc.createElement('div');
    box.className = 'more-shed';
    menu.insertBefore(box, menu.firstChild);
    return box;
  }

  // Moves controls out or back until `count` are shed, in queue order, so
  // the More always reads in the order they left.
  function shedTo(rec, count) {
    if (count === rec.shed.length) return;
    if (count < rec.shed.length) {
      putBack(rec, rec.shed.length - count);
    } else {
      const box = shedBox(rec.menu);
      while (rec.shed.length < count) {
        const item = rec.queue[rec.shed.length];
        box.appendChild(item.el);
        rec.shed.push(item);
      }
    }
    updateMore(rec);
    updateRows(rec);
  }

  function updateRows(rec) {
    for (const row of rec.group.querySelectorAll('.ribbon-row')) {
      if (rec.menu && rec.menu.contains(row)) continue;
      const empty = row.children.length === 0;
      if (empty && !row.hidden) {
        row.hidden = true;
        rowsWeHid.add(row);
      } else if (!empty && rowsWeHid.has(row)) {
        row.hidden = false;
        rowsWeHid.delete(row);
      }
    }
  }

  function groupName(rec) {
    const text = rec.label ? rec.label.textContent.trim() : '';
    return text || 'More';
  }

  function updateMore(rec) {
    const more = rec.more;
    if (!more) return;
    if (!more.hasAttribute('data-permanent')) more.hidden = rec.shed.length === 0;
    if (rec.shed.length === 0) more.open = false;
    const summary = more.querySelector(':scope > summary');
    const collapsed = rec.queue.length > 0 && rec.shed.length >= rec.queue.length;
    if (collapsed && !rec.named) {
      const name = groupName(rec);
      more.classList.add('collapsed');
      if (rec.label) rec.label.hidden = true;
      if (summary) {
        const span = doc.createElement('span');
        span.className = 'more-name';
        span.textContent = name;
        summary.insertBefore(span, summary.firstChild);
        rec.ownTitle = summary.getAttribute('title');
        summary.setAttribute('title', name);
      }
      rec.named = true;
    } else if (!collapsed && rec.named) {
      more.classList.remove('collapsed');
      if (rec.label) rec.label.hidden = false;
      if (summary) {
        for (const span of summary.querySelectorAll(':scope > .more-name')) span.remove();
        // The More's own tooltip comes back; a name tooltip does not stay.
        if (rec.ownTitle === null) summary.removeAttribute('title');
        else summary.setAttribute('title', rec.ownTitle);
      }
      rec.ownTitle = null;
      rec.named = false;
    }
  }

  function place(more) {
    const menu = more.querySelector('[data-more-menu]');
    if (!menu) return;
    const w = menu.offsetWidth;
    const box = more.getBoundingClientRect();
    const width = root.innerWidth || doc.documentElement.clientWidth;
    let left = box.right - w;
    left = Math.max(MARGIN, left);
    left = Math.min(left, width - w - MARGIN);
    if (left < MARGIN) left = MARGIN;
    menu.style.right = '';
    // A panel that scrolls sideways clips what hangs out of it: its Mores'
    // menus are placed against the window instead, under their button.
    const scrolls = !!more.closest('.ribbon-overflowing');
    menu.style.position = scrolls ? 'fixed' : '';
    menu.style.top = scrolls ? (box.bottom + MENU_GAP) + 'px' : '';
    menu.style.left = (scrolls ? left : left - box.left) + 'px';
  }

  // The groups, in document order, that shed at each step: passes keeping
  // the floors, then passes ignoring them, each pass one control from every
  // group that may still give one up. A pass that moves nothing ends a
  // stage, and a stage has at most as many passes as there are candidates
  // plus one.
  function sequence(recs) {
    const steps = [];
    const taken = recs.map(() => 0);
    const cap = recs.reduce((sum, rec) => sum + rec.queue.length, 0) + 1;
    for (const keepFloors of [true, false]) {
      for (let pass = 0; pass < cap; pass++) {
        let moved = false;
        recs.forEach((rec, g) => {
          const most = keepFloors ? rec.queue.length - rec.floor : rec.queue.length;
          if (!rec.menu || taken[g] >= most) return;
          steps.push(g);
          taken[g] += 1;
          moved = true;
        });
        if (!moved) break;
      }
    }
    return steps;
  }

  // Measures the panels afresh: every control put back (the queue is what
  // has a box then: a control the application took out of the display is no
  // candidate, since a shown More would put it on screen), all panels in one
  // layout. For each group and each count shed come its width, which moves
  // the groups after it, and how far its content reaches (its scroll width:
  // anything in it may run past its edge): the panel's content ends at the
  // furthest reach. Counts beyond none are measured as steps need them.
  function measure(panels) {
    const fresh = panels.map((panel) => {
      const recs = Array.from(panel.querySelectorAll('.ribbon-group')).map(recordOf);
      for (const rec of recs) {
        putBack(rec, rec.shed.length);
        updateRows(rec);
        rec.queue = [];
        updateMore(rec);
        unsetNameWidth(rec);
      }
      return { panel, recs, steps: [], need: [], reach: [], layers: 0, at: 0, dirty: false, checked: true };
    });
    setNameWidths(fresh);
    for (const plan of fresh) {
      const box = plan.panel.getBoundingClientRect();
      const left = box.left + plan.panel.clientLeft;
      for (const rec of plan.recs) {
        rec.queue = rec.items.filter((item) => item.el.getClientRects().length > 0);
        rec.left = rec.group.getBoundingClientRect().left - left;
        rec.widths = [];
        rec.reaches = [];
        size(rec);
      }
    }
    for (const plan of fresh) {
      plan.steps = sequence(plan.recs);
      // The most any group has shed by each step: the count measured so far
      // must reach it before the step's width is known.
      const taken = plan.recs.map(() => 0);
      let most = 0;
      plan.need.push(0);
      for (const g of plan.steps) {
        taken[g] += 1;
        most = Math.max(most, taken[g]);
        plan.need.push(most);
      }
      reachOut(plan);
      plans.set(plan.panel, plan);
    }
  }

  // A group is at least as wide as its name, however many controls it has
  // shed. The name stands under the controls on a line of its own in the
  // group's wrapping row, where it would add its whole width to theirs, so
  // it adds none and its text's width is given to the group here.
  function setNameWidths(plans) {
    const range = doc.createRange();
    const least = [];
    for (const plan of plans) {
      for (const rec of plan.recs) {
        if (!rec.label || rec.label.hidden || !rec.label.getClientRects().length) continue;
        range.selectNodeContents(rec.label);
        const text = range.getBoundingClientRect().width;
        if (text > 0) least.push([rec, Math.ceil(text + rec.group.clientWidth - rec.label.clientWidth)]);
      }
    }
    for (const [rec, width] of least) rec.group.style.minWidth = width + 'px';
  }

  function unsetNameWidth(rec) {
    if (!rec.group.style.minWidth) return;
    rec.group.style.removeProperty('min-width');
    if (!rec.group.getAttribute('style')) rec.group.removeAttribute('style');
  }

  function size(rec) {
    const width = rec.group.getBoundingClientRect().width;
    rec.widths.push(width);
    rec.reaches.push(Math.max(width, rec.group.scrollWidth));
  }

  // Every group of the panel one control further at a time, up to `count`,
  // a layout for each.
  function measureTo(plan, count) {
    while (plan.layers < count) {
      const k = plan.layers + 1;
      const growing = plan.recs.filter((rec) => rec.menu && rec.queue.length >= k);
      for (const rec of growing) shedTo(rec, k);
      for (const rec of growing) size(rec);
      plan.layers = k;
    }
    plan.at = -1;
    reachOut(plan);
  }

  // The panel's reach after each step whose counts are measured.
  function reachOut(plan) {
    const taken = plan.recs.map(() => 0);
    let s = plan.reach.length;
    for (let t = 0; t < s; t++) taken[plan.steps[t]] += 1;
    for (; s <= plan.steps.length && plan.need[s] <= plan.layers; s++) {
      let shift = 0;
      let most = 0;
      plan.recs.forEach((rec, g) => {
        most = Math.max(most, rec.left + shift + rec.reaches[taken[g]]);
        shift += rec.widths[taken[g]] - rec.widths[0];
      });
      plan.reach.push(most);
      if (s < plan.steps.length) taken[plan.steps[s]] += 1;
    }
  }

  // How far the panel's content reaches as laid out now, measured as the
  // kept reaches are (the panel's own scroll width stops at its client
  // width while the content is narrower).
  function reachNow(plan) {
    const box = plan.panel.getBoundingClientRect();
    const left = box.left + plan.panel.clientLeft;
    let most = 0;
    for (const rec of plan.recs) {
      const r = rec.group.getBoundingClientRect();
      most = Math.max(most, r.left - left + Math.max(r.width, rec.group.scrollWidth));
    }
    return most;
  }

  // Brings the panel to the arrangement after `step` steps, writing only
  // the groups whose count changes.
  function goTo(plan, step) {
    if (plan.at === step) return;
    const counts = plan.recs.map(() => 0);
    for (let s = 0; s < step; s++) counts[plan.steps[s]] += 1;
    plan.recs.forEach((rec, g) => shedTo(rec, counts[g]));
    plan.at = step;
  }

  // The first step from `from` on that may fit: one whose reach, less the
  // rounding, is within the limit. No step passed over could fit.
  function candidate(plan, from, limit) {
    const last = plan.steps.length;
    for (let s = from; s < last; s++) {
      if (plan.need[s] > plan.layers) measureTo(plan, plan.need[s]);
      if (plan.reach[s] - ROUNDING <= limit) return s;
    }
    return last;
  }

  // Every panel goes to the first step after which it fits, or to the last.
  // Panels move together, so one layout serves the confirming of them all.
  // A panel that overflows by other than its kept reach changed unseen and
  // is measured again; if even fresh widths disagree (the groups do not
  // stand side by side as they are taken to), they still bound it from
  // below, so the steps are tried in turn without the check.
  function fitPanels(fits, measuredNow) {
    let pending = fits.map((fit) => ({ fit, plan: plans.get(fit.panel), step: -1, fresh: measuredNow.has(fit.panel) }));
    while (pending.length) {
      for (const p of pending) {
        p.step = candidate(p.plan, p.step + 1, p.fit.limit);
        goTo(p.plan, p.step);
      }
      const again = [];
      const stale = [];
      for (const p of pending) {
        const real = reachNow(p.plan);
        if (real <= p.fit.limit || p.step === p.plan.steps.length) {
          p.fit.width = real;
        } else if (p.plan.checked && Math.abs(real - p.plan.reach[p.step]) >= ROUNDING) {
          if (p.fresh) {
            p.plan.checked = false;
            again.push(p);
          } else {
            p.step = -1;
            stale.push(p);
          }
        } else {
          again.push(p);
        }
      }
      if (stale.length) {
        measure(stale.map((p) => p.fit.panel));
        for (const p of stale) {
          p.plan = plans.get(p.fit.panel);
          p.fresh = true;
          again.push(p);
        }
      }
      pending = again;
    }
  }

  function layout() {
    if (running) return;
    running = true;
    try {
      if (observer) noteChanges(observer.takeRecords());
      const panels = Array.from(doc.querySelectorAll('.ribbon-content .ribbon-panel'));
      // An open More's panel is out of the measuring: it is closed now and
      // opened again, placed, once the ribbon fits.
      const openBefore = Array.from(doc.querySelectorAll('.ribbon-content details.group-more[open]'));
      for (const more of openBefore) more.open = false;
      for (const panel of panels) if (panel.classList.contains('ribbon-overflowing')) panel.classList.remove('ribbon-overflowing');
      const fits = [];
      for (const panel of panels) {
        if (panel.getClientRects().length) {
          // The end padding keeps the content clear of what stands in the
          // panel's corner; it counts, as in the panel's scroll width once
          // the panel scrolls.
          const end = parseFloat(root.getComputedStyle(panel).paddingRight) || 0;
          fits.push({ panel, limit: panel.clientWidth - end, width: 0 });
          continue;
        }
        // Out of the display (the editor not shown): everything in place,
        // and measured afresh once it shows.
        plans.delete(panel);
        for (const rec of Array.from(panel.querySelectorAll('.ribbon-group')).map(recordOf)) {
          putBack(rec, rec.shed.length);
          updateRows(rec);
          rec.queue = [];
          updateMore(rec);
          unsetNameWidth(rec);
        }
      }
      const unmeasured = fits.filter((fit) => {
        const plan = plans.get(fit.panel);
        return !plan || plan.dirty || !observer;
      });
      const measuredNow = new Set(unmeasured.map((fit) => fit.panel));
      if (measuredNow.size) measure(Array.from(measuredNow));
      fitPanels(fits, measuredNow);
      for (const fit of fits) if (fit.width > fit.limit) fit.panel.classList.add('ribbon-overflowing');
      // A More open before the fitting and still shown is open after it,
      // placed against where its button now stands.
      for (const more of openBefore) {
        if (more.hidden || !more.isConnected) continue;
        more.open = true;
        place(more);
      }
    } finally {
      if (observer) observer.takeRecords();
      running = false;
    }
  }

  function relayout() {
    if (scheduled || running) return;
    scheduled = true;
    const run = () => {
      scheduled = false;
      layout();
    };
    if (typeof root.requestAnimationFrame === 'function') root.requestAnimationFrame(run);
    else root.setTimeout(run, 16);
  }

  // The application's changes inside a panel make its kept widths stale;
  // the fitting's own moves are taken off the record before they are heard.
  function noteChanges(changes) {
    for (const change of changes) {
      if (change.type === 'attributes') {
        const name = change.attributeName;
        const target = change.target;
        if (WIDTHLESS.has(name) || name.startsWith('aria-')) continue;
        if (name === 'style' && target.hasAttribute('data-more-menu')) continue;
        if (name === 'class' && target.classList.contains('ribbon-panel')) continue;
      }
      const node = change.target.nodeType === 1 ? change.target : change.target.parentElement;
      const panel = node && node.closest('.ribbon-panel');
      const plan = panel && plans.get(panel);
      if (plan) plan.dirty = true;
    }
  }

  function forgetWidths() {
    for (const panel of doc.querySelectorAll('.ribbon-content .ribbon-panel')) {
      const plan = plans.get(panel);
      if (plan) plan.dirty = true;
    }
    relayout();
  }

  function openMores() {
    return Array.from(doc.querySelectorAll('details.group-more[open]'));
  }

  // The innermost open popup: an open More, or an open `details` inside
  // one, that holds no other open one.
  function innermostOpen() {
    const open = [];
    for (const more of openMores()) {
      open.push(more);
      for (const d of more.querySelectorAll('details[open]')) open.push(d);
    }
    return open.find((d) => !open.some((other) => other !== d && d.contains(other))) || null;
  }

  // A gallery or menu drawn next to its button needs the More to stay.
  function anchorsPopup(button) {
    const popup = button.getAttribute('aria-haspopup');
    return popup !== null && popup !== 'false' && popup !== 'dialog';
  }

  function wireMoreSet() {
    if (wired) return;
    wired = true;
    // `toggle` does not bubble; it is heard on the way down.
    doc.addEventListener('toggle', (e) => {
      const more = e.target;
      if (!(more instanceof root.HTMLDetailsElement) || !more.classList.contains('group-more') || !more.open) return;
      for (const other of openMores()) if (other !== more) other.open = false;
      place(more);
    }, true);

    // A menu placed against the window follows its button when the panel
    // scrolls sideways under it.
    doc.addEventListener('scroll', (e) => {
      const scroller = e.target;
      if (!(scroller instanceof root.Element)) return;
      for (const more of openMores()) if (scroller.contains(more)) place(more);
    }, true);

    doc.addEventListener('click', (e) => {
      const button = e.target && e.target.closest ? e.target.closest('button') : null;
      for (const more of openMores()) {
        if (!more.contains(e.target)) {
          more.open = false;
        } else if (button && more.contains(button) && !button.disabled && !anchorsPopup(button)) {
          // A command taken from a More ends it, as a menu item does; its
          // own handler runs first, so a dialog it opens is not left under
          // the panel.
          root.setTimeout(() => { more.open = false; }, 0);
        }
      }
    }, true);

    root.addEventListener('blur', () => {
      const check = () => {
        const active = doc.activeElement;
        if (active && active.tagName === 'IFRAME') for (const more of openMores()) more.open = false;
      };
      check();
      root.setTimeout(check, 0);
    });

    let escapeTarget = null;
    root.addEventListener('keydown', (e) => {
      escapeTarget = e.key === 'Escape' ? innermostOpen() : null;
    }, true);
    root.addEventListener('keydown', (e) => {
      const target = escapeTarget;
      escapeTarget = null;
      if (e.key !== 'Escape' || !target || !target.open || e.defaultPrevented) return;
      target.open = false;
      const summary = target.querySelector(':scope > summary');
      if (summary) summary.focus();
      e.preventDefault();
      e.stopPropagation();
    });
  }

  function start() {
    const content = doc.querySelector('.ribbon-content');
    if (!content) return;
    wireMoreSet();
    if (typeof root.MutationObserver === 'function') {
      observer = new root.MutationObserver(noteChanges);
      observer.observe(content, { subtree: true, childList: true, characterData: true, attributes: true });
    }
    if (typeof root.ResizeObserver === 'function') new root.ResizeObserver(relayout).observe(content);
    else root.addEventListener('resize', relayout);
    doc.addEventListener('click', (e) => {
      if (e.target instanceof root.Element && e.target.closest('.ribbon-tab')) relayout();
    });
    if (doc.fonts && typeof doc.fonts.addEventListener === 'function') doc.fonts.addEventListener('loadingdone', forgetWidths);
    if (doc.fonts && doc.fonts.ready) doc.fonts.ready.then(forgetWidths, () => {});
    layout();
  }

  root.RibbonFit = Object.freeze({ relayout, layout });

  // Deferred page scripts run while the page is interactive, before DOMContentLoaded.
  if (doc.readyState === 'loading' || doc.readyState === 'interactive') doc.addEventListener('DOMContentLoaded', start, { once: true });
  else start();
})(typeof window !== 'undefined' ? window : globalThis);
