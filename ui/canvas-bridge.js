/* CanvasBridge: the selection bridge that runs inside the sandboxed
 * preview frame, as one function (see canvas.js for why the direction is
 * inverted).
 *
 * In the program the shell runs it in every frame from document start, in
 * a script world of its own: before the slide's first byte is parsed, with
 * globals no script of the slide can see or replace. Outside a slide that
 * one of our pages shows directly it does nothing. In a slide it greets
 * the page with the canvas key and a message port, and stays silent until
 * the canvas takes the port; from then on every report and every command
 * crosses that port, which no slide script holds, and no message the slide
 * could read carries anything of the bridge's. In a plain browser, with no
 * shell, canvas.js writes it into the displayed copy instead, as the first
 * script, with a key for that copy alone.
 *
 * It acts only on trusted input: a slide's synthetic clicks, drags and
 * keys send nothing. What the slide prints reaches it from the console
 * hook canvas.js puts in the copy, by an event on the window.
 *
 * Published as `CanvasBridge` before canvas.js loads, which takes it.
 */
(function (root, bridge) {
  'use strict';
  if (typeof module === 'object' && module && module.exports) {
    module.exports = bridge;
  } else {
    root.CanvasBridge = bridge;
  }
})(typeof window !== 'undefined' ? window : globalThis, (function () {
  'use strict';

  // Runs inside the frame, from its source text: it may use nothing outside
  // its own body. KEY marks the greeting; ORIGIN is that of the page that
  // shows the slide.
  function bridge(KEY, ORIGIN) {
    'use strict';
    const script = document.currentScript;
    if (script && script.parentNode) script.parentNode.removeChild(script);

    const win = window;
    const doc = document;
    // A slide that one of our pages shows as its own frame: not the page
    // itself, not a frame inside a slide, not the frame's empty first page.
    if (win === win.top || win.parent !== win.top || String(win.location.href) !== 'about:srcdoc') return;
    const ancestors = win.location.ancestorOrigins;
    if (ancestors && (ancestors.length !== 1 || ancestors[0] !== ORIGIN)) return;

    const parentWin = win.parent;
    const apply = Reflect.apply;
    const postToWindow = parentWin.postMessage;
    const postToPort = win.MessagePort.prototype.postMessage;
    const channel = new win.MessageChannel();
    const port = channel.port1;
    const setTimer = win.setTimeout.bind(win);
    const clearTimer = win.clearTimeout.bind(win);
    const styleOf = win.getComputedStyle.bind(win);
    const parse = JSON.parse;
    const hasOwn = Object.prototype.hasOwnProperty;
    const own = (o, k) => apply(hasOwn, o, [k]);
    const isMac = /Mac|iPhone|iPad/i.test(String(win.navigator && win.navigator.platform));

    // Until the canvas takes the port, the frame is some other view of a
    // slide (a thumbnail, the show, the export): the bridge listens to
    // nothing and sends nothing, and keeps only the last lines the slide
    // printed, as many as the editor's Console keeps.
    let active = false;
    const early = [];

    function send(type, payload) {
      if (!active) {
        if (type !== 'console') return;
        early.push(payload);
        if (early.length > 500) early.shift();
        return;
      }
      try {
        apply(postToPort, port, [{ source: 'ovradeck-canvas', type, payload }]);
      } catch (_) {
        // The editor may be gone; nothing to do.
      }
    }

    // Listeners are in place before any of the slide's, and idle until
    // the canvas takes the port.
    const on = (type, fn, options) => win.addEventListener(type, (e) => {
      if (active) fn(e);
    }, options === undefined ? true : options);

    // -- the slide's console, from the hook in the copy
    win.addEventListener('ovradeck-console', (e) => {
      let line = null;
      try {
        line = parse(String(e.detail));
      } catch (_) {
        return;
      }
      if (!line || typeof line.text !== 'string' || !['log', 'info', 'warn', 'error', 'debug'].includes(line.level)) return;
      send('console', { level: line.level, text: line.text.slice(0, 2000) });
    });

    // -- the slide's elements

    const SKIPPED = new Set(['HTML', 'HEAD', 'SCRIPT', 'STYLE', 'META', 'TITLE', 'LINK']);
    const INLINE = new Set(['SPAN', 'STRONG', 'EM', 'B', 'I', 'U', 'S', 'A', 'SMALL', 'SUP', 'SUB', 'CODE', 'MARK', 'BR']);
    const WHOLE = new Set(['svg', 'table', 'ul', 'ol', 'pre', 'p', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'img', 'figure',
      'button', 'canvas', 'video', 'a']);
    const isElement = (node) => !!node && node.nodeType === 1;
    const tagOf = (el) => String(el.localName || '').toUpperCase();
    const isSkipped = (el) => SKIPPED.has(tagOf(el));
    const body = () => doc.body;

    function wrapper() {
      const b = body();
      if (!b) return null;
      const kids = Array.from(b.children).filter((el) => !['SCRIPT', 'STYLE', 'TEMPLATE'].includes(tagOf(el)));
      return kids.length === 1 ? kids[0] : null;
    }

    function pathOf(el) {
      const b = body();
      const path = [];
      for (let at = el; at && at !== b; at = at.parentElement) {
        const parent = at.parentElement;
        if (!parent) return null;
        path.unshift(Array.prototype.indexOf.call(parent.children, at));
      }
      return b ? path : null;
    }

    function walk(path) {
      if (!Array.isArray(path)) return null;
      let at = body();
      for (const index of path) {
        if (!at || !Number.isInteger(index) || index < 0) return null;
        at = at.children[index] || null;
      }
      return at;
    }

    function slideBox() {
      const w = wrapper();
      if (w) {
        const r = w.getBoundingClientRect();
        if (r.width > 0 && r.height > 0) return { x: r.left, y: r.top, w: r.width, h: r.height };
      }
      return { x: 0, y: 0, w: win.innerWidth, h: win.innerHeight };
    }

    let counter = 0;
    function idOf(el) {
      let id = el.getAttribute('data-od-id');
      if (!id) {
        counter += 1;
        id = 'od' + counter;
        el.setAttribute('data-od-id', id);
      }
      return id;
    }

    const generated = (el) => !!(el.closest && el.closest('[data-od-generated]'));
    const attr = (el, name) => (el.hasAttribute(name) ? el.getAttribute(name) : null);

    function describe(el) {
      if (!isElement(el) || isSkipped(el) || generated(el) || !body() || !body().contains(el)) return null;
      const cs = styleOf(el);
      const r = el.getBoundingClientRect();
      const ancestors = [];
      for (let up = el.parentElement; up && up !== doc.documentElement; up = up.parentElement) {
        ancestors.unshift({ id: idOf(up), tag: String(up.localName), role: attr(up, 'data-od-role') });
      }
      return {
        id: idOf(el),
        path: pathOf(el),
        tag: String(el.localName),
        computed: {
          color: cs.color, fontSize: cs.fontSize, fontFamily: cs.fontFamily, fontWeight: cs.fontWeight,
          fontStyle: cs.fontStyle, textAlign: cs.textAlign, textDecoration: cs.textDecorationLine || cs.textDecoration,
          textTransform: cs.textTransform, letterSpacing: cs.letterSpacing, lineHeight: cs.lineHeight,
          paddingInlineStart: cs.paddingInlineStart, direction: cs.direction, transform: cs.transform,
          backgroundColor: cs.backgroundColor,
        },
        vmin: Math.min(win.innerWidth, win.innerHeight) / 100,
        role: attr(el, 'data-od-role'),
        group: attr(el, 'data-od-group'),
        alt: attr(el, 'alt'),
        action: attr(el, 'data-od-action'),
        actionTip: attr(el, 'data-od-action-tip'),
        className: typeof el.className === 'string' ? el.className : '',
        text: String(el.textContent || '').trim().slice(0, 60),
        rect: { x: r.left, y: r.top, w: r.width, h: r.height },
        box: el.offsetWidth ? { w: el.offsetWidth, h: el.offsetHeight } : { w: r.width, h: r.height },
        slide: slideBox(),
        ancestors,
        childCount: el.children.length,
      };
    }

    function isBackground(el) {
      if (!isElement(el) || el === body() || el === doc.documentElement || el === wrapper()) return true;
      const r = el.getBoundingClientRect();
      const s = slideBox();
      return r.width * r.height >= 0.9 * s.w * s.h;
    }

    // The object a press or click on `target` means.
    function blockOf(target) {
      const chart = target.closest('[data-od-role="chart"], [data-od-role="diagram"], [data-od-role="model"]');
      if (chart) return chart;
      // A glyph of a formula is its equation: the formula is drawn from its
      // source and never edited piece by piece.
      const formula = target.closest('math');
      if (formula) return formula.closest('[data-od-role="equation"]') || formula;
      if (target.closest('svg')) {
        let svg = target.closest('svg');
        for (let up = svg.parentElement && svg.parentElement.closest('svg'); up; up = up.parentElement && up.parentElement.closest('svg')) {
          svg = up;
        }
        return svg;
      }
      let at = target;
      while (INLINE.has(tagOf(at)) && at.parentElement && at.parentElement !== body()) at = at.parentElement;
      return at;
    }

    const roleOf = (el) => el.getAttribute('data-od-role');

    // A model's drawing surface: a drag there turns the model in its own
    // viewer, so it must not also move the model on the slide.
    const turnsUnder = (el) => tagOf(el) === 'CANVAS' && !!el.parentElement && el.parentElement.hasAttribute('data-od-model');

    function pickOf(target) {
      const block = blockOf(target);
      const role = roleOf(block);
      if (role === 'chart' || role === 'diagram' || role === 'equation' || role === 'model' || tagOf(block) === 'MATH') return block;
      // A drawing is one object: a piece of it (the ellipse of a shape)
      // copied, moved or deleted alone leaves markup that draws nothing.
      if (block !== target && tagOf(block) === 'SVG') return block;
      // A second click on a word of the selected heading picks the word.
      return block !== target && block === selected ? target : block;
    }

    // Drawn from its data (a chart's binding, a diagram's kind and words,
    // an equation's source): words typed into the drawing would be lost at
    // its next drawing, and the data would still say the old ones.
    const drawnFromData = (el) => !!(el.closest('[data-od-role="chart"], [data-od-role="diagram"], [data-od-role="equation"], ' +
      '[data-od-role="model"]') || el.closest('math'));

    function membersOf(group) {
      return Array.from(doc.querySelectorAll('[data-od-group]')).filter((el) => el.getAttribute('data-od-group') === group);
    }

    // -- selection

    let selected = null;
    let extras = [];

    function currentSet() {
      const set = [];
      if (selected && selected !== body() && selected !== wrapper()) set.push(selected);
      return set.concat(extras);
    }

    function report() {
      if (!selected) {
        send('select', null);
        return;
      }
      const d = describe(selected);
      if (!d) {
        send('select', null);
        return;
      }
      const also = extras.map(describe).filter(Boolean);
      if (also.length) d.also = also;
      send('select', d);
    }

    function selectAlone(el) {
      selected = el;
      extras = [];
    }

    // The first click on a grouped object selects its group; a second
    // narrows the selection to that one object.
    function selectPick(pick) {
      const group = pick.getAttribute('data-od-group');
      if (group !== null) {
        const members = membersOf(group);
        const set = currentSet();
        const isGroup = set.length === members.length && set.every((el) => el.getAttribute('data-od-group') === group);
        if (!isGroup) {
          selected = pick;
          extras = members.filter((el) => el !== pick);
          report();
          return;
        }
      }
      selectAlone(pick);
      report();
    }

    function toggle(block) {
      const set = currentSet();
      const group = block.getAttribute('data-od-group');
      const members = group !== null ? membersOf(group) : [block];
      if (set.includes(block)) {
        const left = set.filter((el) => !members.includes(el));
        const primary = left.includes(selected) ? selected : left[left.length - 1] || null;
        selected = primary;
        extras = left.filter((el) => el !== primary);
      } else {
        const all = set.concat(members.filter((el) => !set.includes(el)));
        selected = block;
        extras = all.filter((el) => el !== block);
      }
      report();
    }

    // -- text editing

    let editing = null;
    let editStart = '';
    let typingReported = false;
    let menuHold = false;
    let growTimer = null;

    function openEdit(el) {
      editing = el;
      editStart = el.innerHTML;
      typingReported = false;
      el.setAttribute('contenteditable', 'true');
      el.focus();
      const range = doc.createRange();
      range.selectNodeContents(el);
      const sel = win.getSelection();
      sel.removeAllRanges();
      sel.addRange(range);
    }

    function endEdit(extra) {
      const el = editing;
      if (!el) return;
      editing = null;
      el.removeAttribute('contenteditable');
      typingReported = false;
      send('text-changed', Object.assign({ path: pathOf(el), html: el.innerHTML }, extra || {}));
    }

    // Ends the open edit through blur when it has the focus, so the words
    // are sent before whatever the key does next.
    function blurEdit() {
      if (editing && (editing === doc.activeElement || editing.contains(doc.activeElement))) doc.activeElement.blur();
      if (editing && !menuHold) endEdit();
    }

    const inEdit = (node) => !!(editing && node && editing.contains(node));

    on('focusout', (e) => {
      if (editing && e.target === editing && !menuHold) endEdit();
    }, true);
    on('focus', () => { menuHold = false; }, false);
    on('input', (e) => {
      if (!e.isTrusted || !inEdit(e.target)) return;
      if (!typingReported) {
        typingReported = true;
        send('typing', { path: pathOf(editing) });
      }
      // The outline and the Selection pane follow the growing text.
      if (editing === selected && growTimer === null) {
        const el = editing;
        growTimer = setTimer(() => {
          growTimer = null;
          if (selected === el) report();
        }, 120);
      }
    }, true);

    function openEditOn(el) {
      if (growTimer !== null) {
        clearTimer(growTimer);
        growTimer = null;
      }
      openEdit(el);
      selectAlone(el);
      report();
      send('editing', { path: pathOf(el) });
    }

    // -- pointer

    let hovered = null;
    let selectMode = true;
    let drag = null;
    let marquee = null;
    let marqueeBox = null;
    let swallow = false;
    let pressSelected = false;

    function swallowNextClick() {
      swallow = true;
      setTimer(() => { swallow = false; }, 0);
    }

    on('pointermove', (e) => {
      if (!e.isTrusted) return;
      // The button came up where this frame did not see it (outside the
      // frame, or the frame moved under a still pointer): the press ends
      // now, or the next click would close a marquee left open.
      if ((drag || marquee) && !(e.buttons & 1)) endPress();
      const el = isElement(e.target) ? e.target : null;
      if (el !== hovered) {
        hovered = el;
        const over = !el || el === body() || el === doc.documentElement || el === wrapper();
        send('hover', over ? null : describe(el));
      }
      const dx = e.clientX - (drag || marquee || { x: 0 }).x;
      const dy = e.clientY - (drag || marquee || { y: 0 }).y;
      if (drag) {
        if (!drag.moved && Math.abs(dx) + Math.abs(dy) < 4) return;
        if (!drag.moved) showDrag(drag);
        drag.moved = true;
        drag.dx = dx;
        drag.dy = dy;
        // One value for every dragged element, so a move costs the same
        // for one object as for all of them.
        rootStyle().setProperty('--od-drag', dx + 'px ' + dy + 'px');
      } else if (marquee) {
        if (!marquee.moved && Math.abs(dx) + Math.abs(dy) < 4) return;
        marquee.moved = true;
        marquee.box = { x: Math.min(marquee.x, e.clientX), y: Math.min(marquee.y, e.clientY), w: Math.abs(dx), h: Math.abs(dy) };
        if (!marqueeBox) {
          marqueeBox = doc.createElement('div');
          marqueeBox.setAttribute('data-od-generated', '');
          marqueeBox.style.cssText = 'position:fixed;z-index:2147483647;pointer-events:none;border:1px dashed #2f6fed;' +
            'background:rgba(47,111,237,0.12);display:none';
        }
        // On the html element, outside the body, so no index path changes.
        if (marqueeBox.parentNode !== doc.documentElement) doc.documentElement.appendChild(marqueeBox);
        Object.assign(marqueeBox.style, {
          left: marquee.box.x + 'px', top: marquee.box.y + 'px', width: marquee.box.w + 'px', height: marquee.box.h + 'px', display: 'block',
        });
      }
    }, true);

    on('pointerout', (e) => {
      if (e.isTrusted && !e.relatedTarget && hovered) {
        hovered = null;
        send('hover', null);
      }
    }, true);

    const rootStyle = () => doc.documentElement.style;
    let dragSheet = null;

    // The elements move by the `translate` property, which applies on the
    // slide's own axes ahead of their transform, turned or not; their own
    // transforms are never touched. The rule sits in the head, outside the
    // body whose paths the editor walks.
    function showDrag(d) {
      if (!dragSheet) {
        dragSheet = doc.createElement('style');
        dragSheet.setAttribute('data-od-generated', '');
        dragSheet.textContent = '[data-od-dragging] { translate: var(--od-drag) !important; }';
      }
      if (dragSheet.parentNode !== (doc.head || doc.documentElement)) (doc.head || doc.documentElement).appendChild(dragSheet);
      d.rootStyle = doc.documentElement.getAttribute('style');
      for (const item of d.items) item.el.setAttribute('data-od-dragging', '');
    }

    function endDrag(d) {
      for (const item of d.items) item.el.removeAttribute('data-od-dragging');
      rootStyle().removeProperty('--od-drag');
      if (d.rootStyle === null) doc.documentElement.removeAttribute('style');
      if (dragSheet && dragSheet.parentNode) dragSheet.parentNode.removeChild(dragSheet);
    }

    function startDrag(set, e) {
      drag = { x: e.clientX, y: e.clientY, moved: false, dx: 0, dy: 0, items: set.map((el) => ({ el })) };
    }

    let pressHandled = false;
    on('pointerdown', (e) => {
      pressHandled = false;
      pressSelected = false;
      if (!e.isTrusted) return;
      // A new press: the last one ended unseen, and this press's own click
      // is not the one to swallow.
      if (drag || marquee) {
        endPress();
        swallow = false;
      }
      if (e.button !== 0 || !selectMode || !isElement(e.target)) return;
      const t = e.target;
      if (inEdit(t)) return;
      if (editing && !menuHold) blurEdit();
      if (e.shiftKey || e.ctrlKey || e.metaKey) return;
      pressHandled = true;
      e.preventDefault();
      // The press keeps the engine from moving the focus, yet the keys
      // that follow belong to the slide (Ctrl+Z, Ctrl+S, F5).
      if (!doc.hasFocus()) win.focus();
      const set = currentSet();
      if (turnsUnder(t)) {
        const model = t.parentElement;
        if (!set.some((el) => el === model)) {
          selectPick(model);
          pressSelected = true;
        }
      } else if (set.some((el) => el === t || el.contains(t))) {
        startDrag(set, e);
      } else if (isBackground(t)) {
        marquee = { x: e.clientX, y: e.clientY, moved: false, box: null };
      } else {
        const pick = pickOf(t);
        if (pick && !isSkipped(pick) && pick !== body() && pick !== wrapper()) {
          selectPick(pick);
          pressSelected = true;
          startDrag(currentSet(), e);
        }
      }
    }, true);
    // No text selection starts from a press the bridge took.
    on('mousedown', (e) => {
      if (e.isTrusted && pressHandled) e.preventDefault();
    }, true);

    function enclosed(box) {
      const s = slideBox();
      const inside = (el) => {
        const r = el.getBoundingClientRect();
        if (!(r.width > 0 && r.height > 0) || r.width * r.height >= 0.9 * s.w * s.h) return false;
        return r.left >= box.x - 1 && r.top >= box.y - 1 && r.right <= box.x + box.w + 1 && r.bottom <= box.y + box.h + 1;
      };
      const isObject = (el) => el.hasAttribute('data-od-role') || el.hasAttribute('data-od-group') || WHOLE.has(String(el.localName)) ||
        Array.from(el.children).every((c) => INLINE.has(tagOf(c)));
      const paintsBox = (el) => {
        const cs = styleOf(el);
        const bg = String(cs.backgroundColor).replace(/\s+/g, '');
        return (bg !== 'transparent' && bg !== 'rgba(0,0,0,0)') || cs.backgroundImage !== 'none' || parseFloat(cs.borderTopWidth) > 0;
      };
      const taken = [];
      (function visit(parent) {
        for (const el of Array.from(parent.children)) {
          if (isSkipped(el) || tagOf(el) === 'TEMPLATE' || generated(el)) continue;
          if (isObject(el)) {
            if (inside(el)) taken.push(el);
          } else if (paintsBox(el) && inside(el)) {
            taken.push(el);
          } else {
            visit(el);
          }
        }
      })(wrapper() || body());
      const out = [];
      for (const el of taken) {
        const group = el.getAttribute('data-od-group');
        for (const one of group !== null ? [el].concat(membersOf(group)) : [el]) if (!out.includes(one)) out.push(one);
      }
      return out;
    }

    // A marquee selects what it encloses; a drag that moved is sent.
    function endPress() {
      if (marquee) {
        const m = marquee;
        marquee = null;
        if (marqueeBox) marqueeBox.style.display = 'none';
        if (m.moved) {
          const found = enclosed(m.box);
          selected = found.length ? found[found.length - 1] : null;
          extras = found.slice(0, -1);
          report();
          swallowNextClick();
        }
      }
      if (drag) {
        const d = drag;
        drag = null;
        if (d.moved) {
          endDrag(d);
          hovered = null;
          send('hover', null);
          send('moved', { dx: d.dx, dy: d.dy });
          swallowNextClick();
        }
      }
    }

    on('pointerup', (e) => {
      if (e.isTrusted) endPress();
    }, true);

    on('click', (e) => {
      if (!e.isTrusted || !selectMode || !isElement(e.target)) return;
      if (swallow) {
        swallow = false;
        e.preventDefault();
        e.stopPropagation();
        return;
      }
      const t = e.target;
      if (inEdit(t)) return;
      // The slide's own handlers and links do not see clicks meant for
      // selecting; with select mode off the slide behaves as it would.
      e.preventDefault();
      e.stopPropagation();
      if (e.shiftKey || e.ctrlKey || e.metaKey) {
        const block = blockOf(t);
        if (block && !isSkipped(block) && block !== body() && block !== wrapper()) toggle(block);
        return;
      }
      if (pressSelected) {
        pressSelected = false;
        return;
      }
      const pick = pickOf(t);
      if (pick && !isSkipped(pick)) selectPick(pick);
    }, true);

    on('dblclick', (e) => {
      if (!e.isTrusted || !selectMode || !isElement(e.target) || inEdit(e.target)) return;
      e.preventDefault();
      e.stopPropagation();
      let block = blockOf(e.target);
      const role = roleOf(block);
      if (role === 'chart' || role === 'diagram' || role === 'equation') {
        selectAlone(block);
        report();
        send(role + '-edit', { path: pathOf(block) });
        return;
      }
      // The edit opens on the list, so Enter makes the next item.
      if (tagOf(block) === 'LI' && block.parentElement && ['UL', 'OL'].includes(tagOf(block.parentElement))) block = block.parentElement;
      if (isSkipped(block) || block === body()) return;
      openEditOn(block);
    }, true);

    on('contextmenu', (e) => {
      if (!e.isTrusted) return;
      e.preventDefault();
      const t = isElement(e.target) ? e.target : null;
      const editable = inEdit(t);
      if (selectMode && t && !editable && !isSkipped(t)) {
        const set = currentSet();
        // A right click on one of several selected objects keeps them all.
        if (!(set.length >= 2 && set.some((el) => el === t || el.contains(t)))) {
          const pick = pickOf(t);
          if (pick && !isSkipped(pick)) selectPick(pick);
        }
      }
      if (editable) menuHold = true;
      const sel = win.getSelection();
      send('contextmenu', { x: e.clientX, y: e.clientY, editable, selected: !!(sel && !sel.isCollapsed) });
    }, true);

    on('wheel', (e) => {
      if (!e.isTrusted || !(e.ctrlKey || (isMac && e.metaKey))) return;
      e.preventDefault();
      send('wheel', { dy: e.deltaY, mode: e.deltaMode, x: e.clientX, y: e.clientY });
    }, { capture: true, passive: false });

    // -- keys the editor's shortcuts would never hear from inside the frame

    function cellsOf(table) {
      const cells = [];
      for (const row of Array.from(table.rows)) cells.push(...Array.from(row.cells));
      return cells;
    }

    function tabInCell(e) {
      const cell = editing;
      const table = cell.closest('table');
      if (!table) return;
      e.preventDefault();
      const cells = cellsOf(table);
      const at = cells.indexOf(cell);
      const next = e.shiftKey ? at - 1 : at + 1;
      if (next < 0) return;
      if (next < cells.length) {
        const target = cells[next];
        if (cell.innerHTML === editStart) {
          // Nothing to save and no redraw: the edit moves at once.
          editing = null;
          cell.removeAttribute('contenteditable');
          openEditOn(target);
        } else {
          endEdit({ next: pathOf(target) });
        }
        return;
      }
      const rows = table.rows;
      const path = pathOf(rows[rows.length - 1]);
      path[path.length - 1] += 1;
      path.push(0);
      endEdit({ addRow: true, next: path });
    }

    on('keydown', (e) => {
      if (!e.isTrusted) return;
      const key = e.key;
      const typing = inEdit(e.target) || inEdit(doc.activeElement);
      if (editing && typing) {
        const cell = ['TD', 'TH'].includes(tagOf(editing));
        const isList = ['UL', 'OL'].includes(tagOf(editing));
        if ((key === 'Tab' || e.keyCode === 9) && !e.ctrlKey && !e.altKey && !e.metaKey && cell) {
          tabInCell(e);
          return;
        }
        if (key === 'Escape' || (key === 'Enter' && !e.shiftKey && !isList)) {
          e.preventDefault();
          blurEdit();
        }
      }
      const asked = deckKey(e);
      if (asked) {
        e.preventDefault();
        if (asked[0] !== 'undo' && asked[0] !== 'object-key') blurEdit();
        send(asked[0], asked[1]);
        return;
      }
      if (key === 'Escape' && !inEdit(doc.activeElement)) send('escape', {});
    }, true);

    // Where the slide itself takes keys: the text open for editing, or a
    // field of the slide's own (tried out with select mode off).
    const typingHere = (e) => {
      if (inEdit(e.target) || inEdit(doc.activeElement)) return true;
      const at = doc.activeElement;
      return !!at && at !== body() && (at.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(tagOf(at)));
    };

    // What a key does to the objects on the slide, pressed where the
    // editor's own shortcuts never hear it: Delete and Backspace, and
    // Ctrl with D, C, X or V. Only while objects are picked here (select
    // mode) and nothing takes typing; copy and cut leave text selected in
    // the slide to the engine.
    function objectKey(e) {
      if (!selectMode || e.altKey || typingHere(e)) return null;
      const key = e.key;
      const mod = e.ctrlKey || e.metaKey;
      if (!mod && !e.shiftKey && (key === 'Delete' || key === 'Backspace')) return key;
      if (!mod || e.shiftKey || typeof key !== 'string' || key.length !== 1) return null;
      const letter = key.toLowerCase();
      if (letter === 'd' || letter === 'v') return letter;
      if (letter !== 'c' && letter !== 'x') return null;
      const sel = win.getSelection();
      return sel && !sel.isCollapsed ? null : letter;
    }

    // A key for the deck rather than the slide: save, undo or redo, a show,
    // or one for the objects on it.
    function deckKey(e) {
      const key = e.key;
      const mod = e.ctrlKey || e.metaKey;
      if (mod && (key === 's' || key === 'S')) return ['save', {}];
      if (mod && !e.altKey && ['z', 'Z', 'y', 'Y'].includes(key) && !inEdit(e.target) && !inEdit(doc.activeElement)) {
        return ['undo', { redo: key === 'y' || key === 'Y' || e.shiftKey }];
      }
      if (key === 'F5' || key === 'F6') return ['present', { key, shift: e.shiftKey }];
      const object = objectKey(e);
      return object ? ['object-key', { key: object }] : null;
    }

    // After an edit on the canvas this copy replaces the one that had the
    // keys, and they stay in the frame: one pressed before the canvas takes
    // the port is the person's all the same, and is sent once it does. A
    // copy the canvas never takes (a thumbnail, the show) sends none, and
    // the key keeps its own meaning there.
    const earlyKeys = [];
    win.addEventListener('keydown', (e) => {
      if (active || !e.isTrusted) return;
      const asked = deckKey(e);
      if (asked && earlyKeys.length < 20) earlyKeys.push(asked);
    }, true);

    // Once the canvas has taken the port, it hears this copy for the keys
    // pressed in it after the next copy came, until this says it is gone.
    win.addEventListener('pagehide', (e) => {
      if (e.isTrusted) send('gone', {});
    }, true);

    // A resized frame moves what the boxes outline.
    on('resize', () => {
      if (selected) report();
      if (hovered && hovered !== body() && hovered !== doc.documentElement && hovered !== wrapper()) send('hover', describe(hovered));
    }, false);

    // -- commands from the editor, over the port

    const COMMANDS = {
      'select-id'(m) {
        const el = Array.from(doc.querySelectorAll('[data-od-id]')).find((one) => one.getAttribute('data-od-id') === m.id);
        if (el) {
          selectAlone(el);
          report();
        }
      },
      'select-parent'() {
        const parent = selected && selected.parentElement;
        if (parent && !isSkipped(parent)) {
          selectAlone(parent);
          report();
        }
      },
      'select-path'(m) {
        const el = walk(m.path);
        if (el && el !== body()) {
          selectAlone(el);
          report();
        }
      },
      'select-paths'(m) {
        const found = [];
        for (const path of Array.isArray(m.paths) ? m.paths : []) {
          const el = walk(path);
          if (el && el !== body() && !found.includes(el)) found.push(el);
        }
        if (found.length) {
          selected = found[0];
          extras = found.slice(1);
          report();
        }
      },
      'edit-path'(m) {
        const el = walk(m.path);
        if (!el || el === body() || isSkipped(el) || drawnFromData(el)) return;
        openEdit(el);
        if (m.caret === 'end') win.getSelection().collapseToEnd();
        selectAlone(el);
        report();
        send('editing', { path: pathOf(el) });
      },
      'set-editable'(m) {
        if (!selected) return;
        if (m.enabled) {
          if (!drawnFromData(selected)) openEditOn(selected);
        } else {
          selected.removeAttribute('contenteditable');
          if (editing === selected) editing = null;
        }
      },
      'set-select-mode'(m) {
        selectMode = !!m.enabled;
        // Nothing stays picked either, or a later report would bring it back.
        if (!selectMode) {
          if (editing) blurEdit();
          selected = null;
          extras = [];
        }
      },
      'set-painting'(m) {
        if (!doc.getElementById('od-painting-style') && doc.head) {
          const style = doc.createElement('style');
          style.id = 'od-painting-style';
          style.textContent = 'html.od-painting, html.od-painting * { cursor: copy !important; }';
          doc.head.appendChild(style);
        }
        doc.documentElement.classList.toggle('od-painting', !!m.enabled);
      },
      'edit-command'(m) {
        if (editing) editing.focus();
        let ok = false;
        try {
          ok = !!doc.execCommand(String(m.command));
        } catch (_) {
          ok = false;
        }
        menuHold = false;
        send('edit-result', { command: m.command, ok });
      },
      'release-edit'() {
        if (!menuHold) return;
        menuHold = false;
        endEdit();
      },
      resync() {
        report();
      },
    };

    // The canvas takes the port with "welcome"; every later message on it
    // is a command.
    port.onmessage = (e) => {
      const m = e.data;
      if (!m || typeof m !== 'object' || m.source !== 'ovradeck-editor' || typeof m.type !== 'string') return;
      if (active) {
        if (own(COMMANDS, m.type)) COMMANDS[m.type](m);
        return;
      }
      if (m.type !== 'welcome') return;
      active = true;
      for (const line of early.splice(0)) send('console', line);
      for (const [type, payload] of earlyKeys.splice(0)) send(type, payload);
      // "ready" once the body is built.
      const ready = () => send('ready', { elements: body() ? body().getElementsByTagName('*').length : 0 });
      if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', ready, { once: true });
      else ready();
    };
    apply(postToWindow, parentWin, [{ source: 'ovradeck-canvas', type: 'hello', key: KEY }, ORIGIN, [channel.port2]]);
  }

  return bridge;
})());
