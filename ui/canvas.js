/* Canvas: the selection bridge that runs inside the sandboxed preview frame.
 *
 * The preview frame has scripts but no same-origin access: reading its
 * document from the editor would need same-origin, which is exactly what
 * would let a slide's script reach back into the editor and drive the host.
 * So the direction is inverted. A bridge script, put into the display copy
 * of the slide only, does all hit-testing inside the frame and posts
 * element descriptions and events out; the editor never touches the
 * frame's document.
 *
 * The bridge shares its frame with the slide's own scripts, which must not
 * be able to forge its reports. So the bridge is the copy's first script:
 * nothing of the slide runs before it. It removes its own element at once
 * and keeps the token that marks its messages, the parent window and the
 * function it posts through in its closure, where no slide script can reach
 * them. It obeys only messages from the parent window and acts only on
 * trusted input: a slide's synthetic clicks, drags and keys send nothing.
 */
(function (root, factory) {
  'use strict';
  const Canvas = factory(root);
  if (typeof module === 'object' && module && module.exports) {
    module.exports = Canvas;
  } else {
    root.Canvas = Canvas;
  }
})(typeof window !== 'undefined' ? window : globalThis, function (root) {
  'use strict';

  // Runs inside the frame, from its source text: it may use nothing outside
  // its own body.
  function bridge(TOKEN) {
    'use strict';
    const script = document.currentScript;
    if (script && script.parentNode) script.parentNode.removeChild(script);

    const win = window;
    const doc = document;
    const parentWin = win.parent;
    const postMessage = parentWin.postMessage;
    const apply = Reflect.apply;
    const setTimer = win.setTimeout.bind(win);
    const clearTimer = win.clearTimeout.bind(win);
    const styleOf = win.getComputedStyle.bind(win);
    const stringify = JSON.stringify;
    const isMac = /Mac|iPhone|iPad/i.test(String(win.navigator && win.navigator.platform));

    function send(type, payload) {
      try {
        apply(postMessage, parentWin, [{ source: 'ovradeck-canvas', token: TOKEN, type, payload }, '*']);
      } catch (_) {
        // The editor may be gone; nothing to do.
      }
    }

    // -- console hook: a sandboxed frame's output reaches no console anyone
    // can open, so it goes to the editor's.
    const WITHHELD = 'A script on this slide threw an error. The preview is sandboxed, so the browser withholds its message and line.';
    const textOf = (value) => {
      if (value instanceof Error) return value.name + ': ' + value.message;
      if (value !== null && typeof value === 'object') {
        try {
          const json = stringify(value);
          return json === undefined ? String(value) : json;
        } catch (_) {
          return String(value);
        }
      }
      return String(value);
    };
    const con = win.console;
    for (const level of ['log', 'info', 'warn', 'error', 'debug']) {
      const original = con && con[level];
      if (typeof original !== 'function') continue;
      con[level] = function (...args) {
        send('console', { level, text: args.map(textOf).join(' ').slice(0, 2000) });
        return apply(original, con, args);
      };
    }
    win.addEventListener('error', (e) => {
      if (!e.isTrusted) return;
      let text = e.error instanceof Error ? e.error.name + ': ' + e.error.message : String(e.message || '');
      if (text === '' || text === 'Script error.') text = WITHHELD;
      if (e.lineno) text += ' (line ' + e.lineno + ')';
      send('console', { level: 'error', text: text.slice(0, 2000) });
    });
    win.addEventListener('unhandledrejection', (e) => {
      if (!e.isTrusted) return;
      const reason = e.reason;
      const text = reason && typeof reason.message === 'string' ? reason.message : textOf(reason);
      send('console', { level: 'error', text: ('Unhandled rejection: ' + text).slice(0, 2000) });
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
      // A second click on a word of the selected heading picks the word.
      return block !== target && block === selected ? target : block;
    }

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

    win.addEventListener('focusout', (e) => {
      if (editing && e.target === editing && !menuHold) endEdit();
    }, true);
    win.addEventListener('focus', () => { menuHold = false; });
    win.addEventListener('input', (e) => {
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

    win.addEventListener('pointermove', (e) => {
      if (!e.isTrusted) return;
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

    win.addEventListener('pointerout', (e) => {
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
    win.addEventListener('pointerdown', (e) => {
      pressHandled = false;
      pressSelected = false;
      if (!e.isTrusted || e.button !== 0 || !selectMode || !isElement(e.target)) return;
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
    win.addEventListener('mousedown', (e) => {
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

    win.addEventListener('pointerup', (e) => {
      if (!e.isTrusted) return;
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
    }, true);

    win.addEventListener('click', (e) => {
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

    win.addEventListener('dblclick', (e) => {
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

    win.addEventListener('contextmenu', (e) => {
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

    win.addEventListener('wheel', (e) => {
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

    win.addEventListener('keydown', (e) => {
      if (!e.isTrusted) return;
      const key = e.key;
      const mod = e.ctrlKey || e.metaKey;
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
      if (mod && (key === 's' || key === 'S')) {
        e.preventDefault();
        blurEdit();
        send('save', {});
        return;
      }
      if (mod && !e.altKey && ['z', 'Z', 'y', 'Y'].includes(key) && !inEdit(e.target) && !inEdit(doc.activeElement)) {
        e.preventDefault();
        send('undo', { redo: key === 'y' || key === 'Y' || e.shiftKey });
        return;
      }
      if (key === 'F5' || key === 'F6') {
        e.preventDefault();
        blurEdit();
        send('present', { key, shift: e.shiftKey });
        return;
      }
      if (key === 'Escape' && !inEdit(doc.activeElement)) send('escape', {});
    }, true);

    // A resized frame moves what the boxes outline.
    win.addEventListener('resize', () => {
      if (selected) report();
      if (hovered && hovered !== body() && hovered !== doc.documentElement && hovered !== wrapper()) send('hover', describe(hovered));
    });

    // -- commands from the editor: only from the parent window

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
        if (!el || el === body() || isSkipped(el)) return;
        openEdit(el);
        if (m.caret === 'end') win.getSelection().collapseToEnd();
        selectAlone(el);
        report();
        send('editing', { path: pathOf(el) });
      },
      'set-editable'(m) {
        if (!selected) return;
        if (m.enabled) {
          openEditOn(selected);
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

    win.addEventListener('message', (e) => {
      if (e.source !== parentWin) return;
      const m = e.data;
      if (!m || typeof m !== 'object' || m.source !== 'ovradeck-editor' || typeof m.type !== 'string') return;
      if (Object.prototype.hasOwnProperty.call(COMMANDS, m.type)) COMMANDS[m.type](m);
    });

    // "ready" once the body is built.
    const ready = () => send('ready', { elements: body() ? body().getElementsByTagName('*').length : 0 });
    if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', ready, { once: true });
    else ready();
  }

  const TOKEN = /^[A-Za-z0-9_-]{16,128}$/;

  function isSpace(ch) {
    return ch === ' ' || ch === '\t' || ch === '\n' || ch === '\r' || ch === '\f';
  }

  // The end of a leading doctype, or -1.
  function doctypeEnd(s) {
    let i = 0;
    while (i < s.length && isSpace(s[i])) i += 1;
    if (s.slice(i, i + 9).toLowerCase() !== '<!doctype') return -1;
    const end = s.indexOf('>', i);
    return end < 0 ? -1 : end + 1;
  }

  // Whether only a doctype, comments, white space and the html start tag
  // stand before `limit`: then nothing of the slide can run before it.
  function onlyPreamble(s, limit) {
    let i = 0;
    let doctype = false;
    let html = false;
    while (i < limit) {
      if (isSpace(s[i])) {
        i += 1;
      } else if (s.startsWith('<!--', i)) {
        const close = s.indexOf('-->', i + 4);
        if (close < 0 || close + 3 > limit) return false;
        i = close + 3;
      } else if (!doctype && !html && s.slice(i, i + 9).toLowerCase() === '<!doctype') {
        const end = s.indexOf('>', i);
        if (end < 0 || end + 1 > limit) return false;
        doctype = true;
        i = end + 1;
      } else if (!html && /^<html(?=[\s/>])/i.test(s.slice(i, i + 6))) {
        // Read to the next ">", as the head tag is: a ">" inside a quoted
        // attribute leaves text that is no preamble, and the bridge then
        // goes earlier, never later.
        const end = s.indexOf('>', i);
        if (end < 0 || end + 1 > limit) return false;
        html = true;
        i = end + 1;
      } else {
        return false;
      }
    }
    return true;
  }

  function freshToken() {
    const bytes = new Uint8Array(16);
    root.crypto.getRandomValues(bytes);
    return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  }

  const SOURCE = '(' + bridge.toString() + ')';

  /** The display copy of a slide: the bridge as its first script, marking
   * its messages with `token` (a fresh one when none is given). */
  function withBridge(html, token) {
    const s = typeof html === 'string' ? html : '';
    const mark = typeof token === 'string' && TOKEN.test(token) ? token : freshToken();
    const tag = '<script>' + SOURCE + '(' + JSON.stringify(mark) + ');</script>';
    const T = root.DeckTextScan;
    const head = T ? T.startTag(s, /<head(?=[\s/>])/i) : null;
    let at = 0;
    if (head && onlyPreamble(s, head[0])) at = head[1];
    else if (doctypeEnd(s) >= 0) at = doctypeEnd(s);
    return s.slice(0, at) + tag + s.slice(at);
  }

  // ---- the controller, in the editor window ------------------------------------

  const own = (o, k) => Object.prototype.hasOwnProperty.call(o, k);
  const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
  const isNumber = (v) => typeof v === 'number' && Number.isFinite(v);
  const isString = (v) => typeof v === 'string';
  const isFlag = (v) => typeof v === 'boolean';
  const orNull = (test) => (v) => v === null || test(v);
  const isPath = (v) => Array.isArray(v) && v.length <= 256 && v.every((n) => Number.isInteger(n) && n >= 0);
  const isRect = (v) => isObject(v) && ['x', 'y', 'w', 'h'].every((k) => isNumber(v[k]));
  const COMPUTED = ['color', 'fontSize', 'fontFamily', 'fontWeight', 'fontStyle', 'textAlign', 'textDecoration', 'textTransform',
    'letterSpacing', 'lineHeight', 'paddingInlineStart', 'direction', 'transform', 'backgroundColor'];

  function isDescription(d, nested) {
    if (!isObject(d)) return false;
    if (!isString(d.id) || !isPath(d.path) || !isString(d.tag) || !isNumber(d.vmin)) return false;
    if (!isObject(d.computed) || !COMPUTED.every((k) => isString(d.computed[k]))) return false;
    if (!['role', 'group', 'alt', 'action', 'actionTip'].every((k) => orNull(isString)(d[k]))) return false;
    if (!isString(d.className) || !isString(d.text) || !isRect(d.rect) || !isRect(d.slide)) return false;
    if (!isObject(d.box) || !isNumber(d.box.w) || !isNumber(d.box.h)) return false;
    if (!Number.isInteger(d.childCount) || d.childCount < 0) return false;
    if (!Array.isArray(d.ancestors) || !d.ancestors.every((a) => isObject(a) && isString(a.id) && isString(a.tag) && orNull(isString)(a.role))) {
      return false;
    }
    if (own(d, 'also')) return !nested && Array.isArray(d.also) && d.also.every((one) => isDescription(one, true));
    return true;
  }

  const pathOnly = (p) => isObject(p) && isPath(p.path);
  const empty = (p) => isObject(p);

  // What each report from the frame must look like to be acted on.
  const SHAPES = Object.freeze({
    ready: (p) => isObject(p) && Number.isInteger(p.elements) && p.elements >= 0,
    hover: (p) => p === null || isDescription(p, false),
    select: (p) => p === null || isDescription(p, false),
    editing: pathOnly,
    typing: pathOnly,
    'text-changed': (p) => pathOnly(p) && isString(p.html) && (!own(p, 'next') || isPath(p.next)) && (!own(p, 'addRow') || isFlag(p.addRow)),
    moved: (p) => isObject(p) && isNumber(p.dx) && isNumber(p.dy),
    'chart-edit': pathOnly,
    'diagram-edit': pathOnly,
    'equation-edit': pathOnly,
    contextmenu: (p) => isObject(p) && isNumber(p.x) && isNumber(p.y) && isFlag(p.editable) && isFlag(p.selected),
    wheel: (p) => isObject(p) && isNumber(p.dy) && isNumber(p.mode) && isNumber(p.x) && isNumber(p.y),
    'edit-result': (p) => isObject(p) && isString(p.command) && isFlag(p.ok),
    save: empty,
    undo: (p) => isObject(p) && isFlag(p.redo),
    present: (p) => isObject(p) && (p.key === 'F5' || p.key === 'F6') && isFlag(p.shift),
    escape: empty,
    console: (p) => isObject(p) && ['log', 'info', 'warn', 'error', 'debug'].includes(p.level) && isString(p.text),
  });

  const samePath = (a, b) => isPath(a) && isPath(b) && a.length === b.length && a.every((n, i) => n === b[i]);
  const copyPath = (p) => p.slice();

  function labelOf(d) {
    const names = root.DeckNames;
    if (names && typeof names.friendly === 'function') return names.friendly(d.tag, d.role);
    return d.role ? d.tag + ' · ' + d.role : d.tag;
  }

  /** The editor's side of the bridge: receives what the frame reports,
   * draws the overlay and posts commands in. It never touches the frame's
   * document. A report acts only when it comes from the frame's window,
   * from an opaque origin, carrying the token of the copy last loaded, in
   * the shape its type has. */
  function createCanvas(frame, overlay, options) {
    const opts = options || {};
    const doc = overlay.ownerDocument;
    const win = doc.defaultView;
    const now = () => Date.now();
    const call = (name, arg) => (typeof opts[name] === 'function' ? opts[name](arg) : undefined);

    let token = null;
    let expectLoads = 0;
    let selection = null;
    let ready = false;
    let editing = false;
    let editPathOpen = null;
    let restorePath = null;
    let restorePaths = null;
    let pendingEdit = null;
    let resumed = null;
    let keptAt = 0;
    let hold = false;

    function box(className) {
      const el = doc.createElement('div');
      el.className = className;
      el.style.display = 'none';
      overlay.appendChild(el);
      return el;
    }
    const hoverBox = box('canvas-hover-box');
    const selectBox = box('canvas-select-box');
    const label = box('canvas-select-label');
    const members = [];

    function place(el, rect) {
      if (!rect || !(rect.w > 0)) {
        el.style.display = 'none';
        return;
      }
      el.style.display = 'block';
      el.style.left = rect.x + 'px';
      el.style.top = rect.y + 'px';
      el.style.width = rect.w + 'px';
      el.style.height = rect.h + 'px';
    }

    function selectionsOf(sel) {
      return sel ? [sel].concat(Array.isArray(sel.also) ? sel.also : []) : [];
    }

    function paint() {
      const all = selectionsOf(selection);
      const several = all.length >= 2;
      while (members.length < (several ? all.length : 0)) members.push(box('canvas-select-box canvas-select-member'));
      members.forEach((el, i) => place(el, several && all[i] ? all[i].rect : null));
      let rect = selection ? selection.rect : null;
      if (several) {
        const rects = all.map((d) => d.rect).filter(Boolean);
        const x = Math.min(...rects.map((r) => r.x));
        const y = Math.min(...rects.map((r) => r.y));
        rect = { x, y, w: Math.max(...rects.map((r) => r.x + r.w)) - x, h: Math.max(...rects.map((r) => r.y + r.h)) - y };
      }
      selectBox.classList.toggle('canvas-select-union', several);
      place(selectBox, rect);
      if (!selection || !rect) {
        label.style.display = 'none';
        return;
      }
      label.textContent = several ? all.length + ' objects' : labelOf(selection);
      label.style.display = 'block';
      label.style.left = rect.x + 'px';
      label.style.top = (rect.y > 20 ? rect.y - 19 : rect.y + 2) + 'px';
    }

    function post(type, fields) {
      const target = frame.contentWindow;
      // Nothing goes to a document the editor did not load.
      if (!target || token === null) return;
      try {
        target.postMessage(Object.assign({}, fields || {}, { source: 'ovradeck-editor', type }), '*');
      } catch (_) {
        // A frame going away takes the command with it.
      }
    }

    function dropHold() {
      if (!hold) return;
      hold = false;
      win.removeEventListener('pointerdown', onHoldPress, true);
    }

    function onHoldPress(e) {
      const t = e.target;
      if (t && t.closest && t.closest('.context-menu')) return;
      dropHold();
      post('release-edit');
    }

    function restore() {
      if (restorePaths && restorePaths.length >= 2) {
        post('select-paths', { paths: restorePaths });
        restorePaths = null;
        restorePath = null;
        return;
      }
      if (pendingEdit) {
        resumed = Object.assign({}, pendingEdit, { until: now() + 1500 });
        pendingEdit = null;
      } else if (resumed && now() > resumed.until) {
        resumed = null;
      }
      if (resumed) restorePath = copyPath(resumed.path);
      if (restorePath) {
        post('select-path', { path: restorePath });
        if (resumed) post('edit-path', Object.assign({ path: copyPath(resumed.path) }, resumed.caret ? { caret: resumed.caret } : {}));
        restorePath = null;
        return;
      }
      selection = null;
      paint();
      call('onSelect', null);
    }

    const HANDLERS = {
      ready() {
        ready = true;
        editing = false;
        editPathOpen = null;
        // What the last copy hovered is gone with it.
        place(hoverBox, null);
        call('onReady');
        restore();
      },
      hover(p) {
        place(hoverBox, p ? p.rect : null);
      },
      select(p) {
        // The selection box says more than a hover box over the same thing,
        // and a hover box drawn before a relayout would be out of place.
        place(hoverBox, null);
        selection = p;
        paint();
        call('onSelect', p);
      },
      editing(p) {
        editing = true;
        editPathOpen = copyPath(p.path);
        refocus();
        call('onEditing', p);
      },
      typing(p) {
        call('onTyping', p);
      },
      'text-changed'(p) {
        // Only the end of an edit this controller saw open.
        if (!editing || !samePath(editPathOpen, p.path)) return;
        editing = false;
        editPathOpen = null;
        call('onTextChanged', p);
        if (p.next) {
          restorePath = copyPath(p.next);
          pendingEdit = { path: copyPath(p.next) };
          restorePaths = null;
          post('select-path', { path: copyPath(p.next) });
          post('edit-path', { path: copyPath(p.next) });
        }
      },
      moved(p) {
        call('onMoved', p);
      },
      'chart-edit'(p) {
        call('onChartEdit', p);
      },
      'diagram-edit'(p) {
        call('onDiagramEdit', p);
      },
      'equation-edit'(p) {
        call('onEquationEdit', p);
      },
      contextmenu(p) {
        const r = frame.getBoundingClientRect();
        if (p.editable && !hold) {
          hold = true;
          win.addEventListener('pointerdown', onHoldPress, true);
        }
        call('onContextMenu', { x: p.x + r.left, y: p.y + r.top, editable: p.editable, selected: p.selected });
      },
      wheel(p) {
        const r = frame.getBoundingClientRect();
        call('onWheel', { deltaY: p.dy, deltaMode: p.mode, clientX: p.x + r.left, clientY: p.y + r.top });
      },
      'edit-result'(p) {
        call('onEditResult', p);
      },
      save() {
        call('onSave');
      },
      undo(p) {
        call('onUndo', { redo: p.redo });
      },
      present(p) {
        call('onPresent', { key: p.key, shift: p.shift });
      },
      escape() {
        call('onEscape');
      },
      console(p) {
        call('onConsole', { level: p.level, text: p.text });
      },
    };

    function onMessage(e) {
      if (token === null || !frame.contentWindow || e.source !== frame.contentWindow || e.origin !== 'null') return;
      const d = e.data;
      if (!isObject(d) || d.source !== 'ovradeck-canvas' || d.token !== token || !isString(d.type)) return;
      if (!own(SHAPES, d.type) || !SHAPES[d.type](d.payload)) return;
      HANDLERS[d.type](d.payload);
    }

    // A load the editor started was announced by `withBridge`; any other
    // (the slide navigating itself) leaves the canvas deaf until the next.
    // Copies handed over in quick succession may each end in a load, or
    // only the last: each is counted, so none is taken for a stranger.
    function onLoad() {
      if (expectLoads > 0) {
        expectLoads -= 1;
        return;
      }
      if (token === null) return;
      token = null;
      editing = false;
      editPathOpen = null;
      selection = null;
      place(hoverBox, null);
      paint();
      call('onSelect', null);
    }

    win.addEventListener('message', onMessage);
    // The text open in the frame has the focus there, but this page may
    // still hold its own on the body: when the window is activated again
    // the keys would land here and never reach the text. It is given back
    // once the window's own focus handling is done.
    const refocus = () => {
      if (!editing) return;
      setTimeout(() => {
        if (editing && frame.contentWindow) frame.contentWindow.focus();
      }, 0);
    };
    win.addEventListener('focus', refocus);
    frame.addEventListener('load', onLoad);

    function keep(paths) {
      const list = paths.filter(isPath).map(copyPath);
      restorePath = list.length ? list[0] : null;
      restorePaths = list.length >= 2 ? list : null;
      keptAt = now();
    }

    return Object.freeze({
      withBridge(html) {
        token = freshToken();
        expectLoads += 1;
        return withBridge(html, token);
      },
      get selection() { return selection; },
      get selections() { return selectionsOf(selection); },
      get ready() { return ready; },
      selectParent() { post('select-parent'); },
      setSelectMode(enabled) { post('set-select-mode', { enabled: !!enabled }); },
      setPainting(enabled) { post('set-painting', { enabled: !!enabled }); },
      selectPath(path) { if (isPath(path)) post('select-path', { path: copyPath(path) }); },
      selectPaths(paths) { if (Array.isArray(paths)) post('select-paths', { paths: paths.filter(isPath).map(copyPath) }); },
      isEditing() { return editing; },
      resumeEditAt(path) { if (isPath(path)) pendingEdit = { path: copyPath(path), caret: 'end' }; },
      editPath(path) { if (isPath(path)) post('edit-path', { path: copyPath(path), caret: 'end' }); },
      keepPaths(paths) { keep(Array.isArray(paths) ? paths : []); },
      keptRecently(ms) { return keptAt > 0 && now() - keptAt < ms; },
      keepSelection() {
        if (!selection) return;
        const all = selectionsOf(selection).filter((d) => isPath(d.path));
        keep(all.length >= 2 ? all.map((d) => d.path) : [selection.path]);
      },
      setEditable(enabled) { post('set-editable', { enabled: !!enabled }); },
      selectId(id) { if (isString(id)) post('select-id', { id }); },
      editCommand(command) {
        dropHold();
        post('edit-command', { command: String(command) });
      },
      resync() { post('resync'); },
      clear() {
        selection = null;
        place(hoverBox, null);
        paint();
        call('onSelect', null);
      },
      destroy() {
        dropHold();
        win.removeEventListener('message', onMessage);
        win.removeEventListener('focus', refocus);
        frame.removeEventListener('load', onLoad);
        while (overlay.firstChild) overlay.removeChild(overlay.firstChild);
      },
    });
  }

  return Object.freeze({ withBridge, createCanvas });
});
