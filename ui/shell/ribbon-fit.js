/* RibbonFit: every ribbon panel fits the width it has without scrolling
 * sideways, by moving controls into their own group's More.
 *
 * Shedding is even-handed: each pass takes one control from every group in
 * turn, so no group is emptied while another keeps everything, and a
 * group keeps its floor while any other can still give one up. Controls
 * are moved, never copied, so their ids, listeners and state stay one, and
 * every fitting starts from the ribbon put back whole, so narrowing and
 * widening reach the same arrangement for the same width.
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
  const records = new WeakMap();
  const rowsWeHid = new WeakSet();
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
    return { group, menu, more, label, items, floor, total, shed: [], queue: [], ownTitle: null, named: false };
  }

  function recordOf(group) {
    const total = group.querySelectorAll('[data-shed]').length;
    let rec = records.get(group);
    if (rec && rec.total === total && rec.menu === group.querySelector('[data-more-menu]')) return rec;
    if (rec) putBack(rec);
    rec = buildRecord(group, total);
    records.set(group, rec);
    return rec;
  }

  // Back in descending order of former place, each in front of the node it
  // used to precede when that node is still beside it, else at its
  // parent's end (the application may have rebuilt the row).
  function putBack(rec) {
    const back = rec.shed.slice().sort((a, b) => b.index - a.index);
    for (const item of back) {
      if (item.next && item.next.parentNode === item.parent) item.parent.insertBefore(item.el, item.next);
      else item.parent.appendChild(item.el);
    }
    rec.shed = [];
    const box = rec.menu && rec.menu.firstElementChild;
    if (box && box.classList.contains('more-shed') && !box.firstChild) box.remove();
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

  // A control the application has taken out of the display is no candidate:
  // moved into a shown More it would appear.
  function computeQueue(rec) {
    rec.queue = rec.items.filter((item) => item.el.getClientRects().length > 0);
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

  function shedBox(menu) {
    const first = menu.firstElementChild;
    if (first && first.classList.contains('more-shed')) return first;
    const box = doc.createElement('div');
    box.className = 'more-shed';
    menu.insertBefore(box, menu.firstChild);
    return box;
  }

  function shedNext(rec) {
    const item = rec.queue[rec.shed.length];
    shedBox(rec.menu).appendChild(item.el);
    rec.shed.push(item);
    updateMore(rec);
    updateRows(rec);
  }

  function fits(panel) {
    return panel.scrollWidth <= panel.clientWidth;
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
    menu.style.left = (left - box.left) + 'px';
  }

  // Every panel is put back whole before anything is measured, so one
  // layout serves the measuring of them all.
  function prepare(panel) {
    panel.classList.remove('ribbon-overflowing');
    const recs = Array.from(panel.querySelectorAll('.ribbon-group')).map(recordOf);
    const openBefore = recs.filter((rec) => rec.more && rec.more.open);
    for (const rec of recs) {
      putBack(rec);
      updateRows(rec);
    }
    return { panel, recs, openBefore };
  }

  function measureItems(plan) {
    plan.limit = plan.panel.clientWidth;
    plan.width = plan.panel.scrollWidth;
    const gaps = new Map();
    for (const rec of plan.recs) {
      for (const item of rec.queue) {
        // What leaving can take off the group's width at most: the item and
        // the gap beside it.
        if (!gaps.has(item.parent)) gaps.set(item.parent, parseFloat(root.getComputedStyle(item.parent).columnGap) || 0);
        item.width = item.el.getBoundingClientRect().width + gaps.get(item.parent);
      }
    }
  }

  // Sheds as the passes say, stopping at the first step after which the
  // panel fits. A forced layout is spent on a step only when the panel may
  // fit after it: the width is tracked from the last measuring, taking off
  // at most what each shed control can free and adding at least what a
  // More appearing in a group's own line costs, so the tracked width never
  // exceeds the real one and no fitting step goes unmeasured.
  function shedPanel(plan) {
    const { panel, recs, limit } = plan;
    if (plan.width <= limit) return;
    let predicted = plan.width;
    let moreWidth = 0;
    const measure = () => {
      predicted = panel.scrollWidth;
      if (!moreWidth) {
        const shown = panel.querySelector('details.group-more:not([hidden]):not(.collapsed) > summary');
        if (shown) moreWidth = shown.getBoundingClientRect().width;
      }
      return predicted <= limit;
    };
    const cap = recs.reduce((sum, rec) => sum + rec.queue.length, 0) + 1;
    for (const keepFloors of [true, false]) {
      for (let pass = 0; pass < cap; pass++) {
        let moved = false;
        for (const rec of recs) {
          const most = keepFloors ? rec.queue.length - rec.floor : rec.queue.length;
          if (!rec.menu || rec.shed.length >= most) continue;
          const item = rec.queue[rec.shed.length];
          const moreAppears = rec.shed.length === 0 && rec.more && rec.more.hidden && rec.more.parentElement === rec.group;
          shedNext(rec);
          moved = true;
          predicted -= item.width;
          if (moreAppears) predicted += moreWidth;
          // A group wearing its name has grown by a width not known yet.
          if ((rec.named || predicted <= limit) && measure()) return;
        }
        if (!moved) break;
      }
    }
  }

  function finish(plan) {
    for (const rec of plan.openBefore) {
      if (rec.more.hidden) continue;
      rec.more.open = true;
      place(rec.more);
    }
    if (!fits(plan.panel)) plan.panel.classList.add('ribbon-overflowing');
  }

  function layout() {
    if (running) return;
    running = true;
    try {
      const plans = Array.from(doc.querySelectorAll('.ribbon-content .ribbon-panel')).map(prepare);
      for (const plan of plans) for (const rec of plan.recs) computeQueue(rec);
      for (const plan of plans) for (const rec of plan.recs) updateMore(rec);
      for (const plan of plans) measureItems(plan);
      for (const plan of plans) shedPanel(plan);
      for (const plan of plans) finish(plan);
    } finally {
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

    doc.addEventListener('click', (e) => {
      for (const more of openMores()) if (!more.contains(e.target)) more.open = false;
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
    if (typeof root.ResizeObserver === 'function') new root.ResizeObserver(relayout).observe(content);
    else root.addEventListener('resize', relayout);
    doc.addEventListener('click', (e) => {
      if (e.target instanceof root.Element && e.target.closest('.ribbon-tab')) relayout();
    });
    if (doc.fonts && typeof doc.fonts.addEventListener === 'function') doc.fonts.addEventListener('loadingdone', relayout);
    if (doc.fonts && doc.fonts.ready) doc.fonts.ready.then(relayout, () => {});
    layout();
  }

  root.RibbonFit = Object.freeze({ relayout, layout });

  if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', start, { once: true });
  else start();
})(typeof window !== 'undefined' ? window : globalThis);
