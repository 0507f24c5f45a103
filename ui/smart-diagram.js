/* DeckSmartDiagram: lists, processes, cycles and hierarchies made from
 * lines of text, and redrawn whenever the text changes.
 *
 * A diagram is a container (`data-od-role` "diagram") that keeps its kind
 * and text as JSON in `data-od-diagram` and holds ordinary slide pieces
 * placed in percent of it: boxes are "body" elements with a fill, arrows
 * and connectors are the same line shapes the PowerPoint import writes. So
 * a diagram shows in a show and exports as shapes, lines and text with
 * nothing written for it alone. The text is what gets edited; the pieces
 * are made again from it. Every text and attribute is escaped, so a shared
 * deck's diagram puts no markup into the page.
 */
(function (root, factory) {
  'use strict';
  const DeckSmartDiagram = factory(root);
  if (typeof module === 'object' && module && module.exports) {
    module.exports = DeckSmartDiagram;
  } else {
    root.DeckSmartDiagram = DeckSmartDiagram;
  }
})(typeof window !== 'undefined' ? window : globalThis, function (root) {
  'use strict';

  const KINDS = Object.freeze([
    Object.freeze({ id: 'list', name: 'List', note: 'Items one under another, each with its points' }),
    Object.freeze({ id: 'process', name: 'Process', note: 'Steps from left to right, joined by arrows' }),
    Object.freeze({ id: 'cycle', name: 'Cycle', note: 'Steps around a circle, each leading to the next' }),
    Object.freeze({ id: 'hierarchy', name: 'Hierarchy', note: 'A tree from the indenting: who is under whom' }),
  ]);
  const SAMPLES = Object.freeze({
    list: 'Collect data\n  Weather, soils, land use\nBuild the model\n  Watersheds and HRUs\nCalibrate\n  Against measured flow',
    process: 'Collect data\nBuild the model\nCalibrate\nValidate\nReport',
    cycle: 'Plan\nDo\nCheck\nAct',
    hierarchy: 'Director\n  Hydrology\n    Modelling\n    Field work\n  Water quality\n    Laboratory',
  });
  const DEFAULT_STYLE = 'position: absolute; left: 8%; top: 24%; width: 84%; height: 64%; font-size: 2.6vmin;';

  const BOX_STYLE = 'margin: 0; box-sizing: border-box; display: flex; flex-direction: column; align-items: center; ' +
    'justify-content: center; text-align: center; gap: 0.2em; padding: 0.4em 0.6em; background: {fill}; ' +
    'color: var(--od-background, #ffffff); border-radius: 0.5em; font-weight: 600; line-height: 1.15; overflow: hidden;';
  const POINT_STYLE = 'display: block; font-size: 0.72em; font-weight: 400; opacity: 0.92;';
  const LINE_COLOUR = 'var(--od-muted, #718096)';
  let markerCount = 0;

  // -- the text as a tree

  function parse(text) {
    const lines = String(typeof text === 'string' ? text : '').replace(/\r/g, '').split('\n');
    const top = [];
    const stack = [{ depth: -1, children: top }];
    for (const line of lines) {
      if (line.trim() === '') continue;
      const lead = /^[\t ]*/.exec(line)[0];
      const tabs = (lead.match(/\t/g) || []).length;
      const depth = Math.floor(tabs + (lead.length - tabs) / 2);
      let words = line.trim();
      const bullet = /^[-*\u2022]\s+/.exec(words);
      if (bullet) words = words.slice(bullet[0].length);
      while (stack.length > 1 && stack[stack.length - 1].depth >= depth) stack.pop();
      const item = { text: words, children: [] };
      stack[stack.length - 1].children.push(item);
      stack.push({ depth, children: item.children, item });
    }
    return top;
  }

  // -- layout, in percent of the container

  function box(x, y, w, h, item, level, points) {
    return { type: 'box', x, y, w, h, text: item.text, points, level };
  }

  function centre(b) {
    return { x: b.x + b.w / 2, y: b.y + b.h / 2 };
  }

  // Where the line from a box's centre toward a point leaves the box.
  function edgePoint(b, to) {
    const c = centre(b);
    const dx = to.x - c.x;
    const dy = to.y - c.y;
    if (dx === 0 && dy === 0) return c;
    const sx = dx === 0 ? Infinity : (b.w / 2) / Math.abs(dx);
    const sy = dy === 0 ? Infinity : (b.h / 2) / Math.abs(dy);
    const s = Math.min(sx, sy);
    return { x: c.x + dx * s, y: c.y + dy * s };
  }

  function arrow(a, b) {
    const p1 = edgePoint(a, centre(b));
    const p2 = edgePoint(b, centre(a));
    const length = Math.hypot(p2.x - p1.x, p2.y - p1.y) || 1;
    const cut = Math.min(1.5, length / 4);
    const ux = (p2.x - p1.x) / length;
    const uy = (p2.y - p1.y) / length;
    return { type: 'line', x1: p1.x + ux * cut, y1: p1.y + uy * cut, x2: p2.x - ux * cut, y2: p2.y - uy * cut, arrow: true };
  }

  const pointsOf = (item) => item.children.map((c) => c.text);

  function listLayout(items) {
    const n = items.length;
    const gap = n === 1 ? 0 : Math.min(4, 24 / n);
    const h = (100 - gap * (n - 1)) / n;
    return items.map((item, i) => box(0, i * (h + gap), 100, h, item, 0, pointsOf(item)));
  }

  function processLayout(items) {
    const n = items.length;
    const gap = n === 1 ? 0 : Math.min(7, 36 / n);
    const w = (100 - gap * (n - 1)) / n;
    const most = Math.max(...items.map((item) => item.children.length));
    const h = Math.min(70, 40 + 6 * most);
    const boxes = items.map((item, i) => box(i * (w + gap), (100 - h) / 2, w, h, item, 0, pointsOf(item)));
    const lines = [];
    for (let i = 0; i + 1 < boxes.length; i += 1) lines.push(arrow(boxes[i], boxes[i + 1]));
    return boxes.concat(lines);
  }

  function cycleLayout(items) {
    const n = items.length;
    if (n === 1) return [box(30, 35, 40, 30, items[0], 0, pointsOf(items[0]))];
    const w = Math.min(30, 150 / n);
    const h = Math.min(24, 110 / n);
    const rx = 50 - w / 2;
    const ry = 50 - h / 2;
    const boxes = items.map((item, i) => {
      const angle = (-90 + 360 * i / n) * Math.PI / 180;
      return box(50 + rx * Math.cos(angle) - w / 2, 50 + ry * Math.sin(angle) - h / 2, w, h, item, 0, pointsOf(item));
    });
    const lines = boxes.map((b, i) => arrow(b, boxes[(i + 1) % n]));
    return boxes.concat(lines);
  }

  function hierarchyLayout(items) {
    const rows = [];
    let leaves = 0;
    // Depth first: a leaf takes the next free column, a parent the middle of
    // its first and last child.
    function place(item, level) {
      const node = { item, level, col: 0, children: [] };
      (rows[level] = rows[level] || []).push(node);
      if (item.children.length === 0) {
        node.col = leaves;
        leaves += 1;
      } else {
        node.children = item.children.map((child) => place(child, level + 1));
        node.col = (node.children[0].col + node.children[node.children.length - 1].col) / 2;
      }
      return node;
    }
    items.forEach((item) => place(item, 0));
    const cols = Math.max(1, leaves);
    const levels = rows.length;
    const cw = 100 / cols;
    const w = Math.min(0.86 * cw, 30);
    const gap = levels === 1 ? 0 : Math.min(12, 40 / levels);
    const h = Math.min(26, (100 - gap * (levels - 1)) / levels);
    const top = (100 - (levels * h + (levels - 1) * gap)) / 2;
    const pieces = [];
    const order = [];
    for (const row of rows) {
      for (const node of row) {
        node.box = box(node.col * cw + (cw - w) / 2, top + node.level * (h + gap), w, h, node.item, node.level, []);
        pieces.push(node.box);
        order.push(node);
      }
    }
    const line = (x1, y1, x2, y2) => ({ type: 'line', x1, y1, x2, y2, arrow: false });
    for (const node of order) {
      if (node.children.length === 0) continue;
      const b = node.box;
      const x = b.x + b.w / 2;
      const mid = b.y + b.h + gap / 2;
      pieces.push(line(x, b.y + b.h, x, mid));
      const xs = node.children.map((c) => c.box.x + c.box.w / 2);
      if (node.children.length > 1) pieces.push(line(Math.min(...xs), mid, Math.max(...xs), mid));
      node.children.forEach((c, i) => pieces.push(line(xs[i], mid, xs[i], c.box.y)));
    }
    return pieces;
  }

  const LAYOUTS = { list: listLayout, process: processLayout, cycle: cycleLayout, hierarchy: hierarchyLayout };

  /** The pieces of a diagram, boxes first. */
  function layout(spec) {
    const s = spec || {};
    const items = parse(s.text);
    if (items.length === 0) return [];
    const kind = typeof s.kind === 'string' && Object.prototype.hasOwnProperty.call(LAYOUTS, s.kind) ? s.kind : 'list';
    return LAYOUTS[kind](items);
  }

  // -- markup

  function num(value) {
    const r = Math.round(value * 100) / 100;
    return String(r === 0 ? 0 : r);
  }

  function escape(text) {
    return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
  }

  function boxMarkup(b) {
    const fill = b.level === 0 ? 'var(--od-accent, #2b6cb0)' : 'var(--od-secondary, #4a5568)';
    const style = 'position: absolute; left: ' + num(b.x) + '%; top: ' + num(b.y) + '%; width: ' + num(b.w) + '%; height: ' +
      num(b.h) + '%; ' + BOX_STYLE.replace('{fill}', fill);
    return '<div data-od-role="body" style="' + style + '"><span style="display: block;">' + escape(b.text) + '</span>' +
      b.points.map((p) => '<span style="' + POINT_STYLE + '">' + escape(p) + '</span>').join('') + '</div>';
  }

  function lineMarkup(l) {
    const left = Math.min(l.x1, l.x2);
    const top = Math.min(l.y1, l.y2);
    const w = Math.abs(l.x2 - l.x1);
    const h = Math.abs(l.y2 - l.y1);
    const side = (length) => (num(length) === '0' ? '1px' : num(length) + '%');
    const at = (value, start, length) => (num(length) === '0' ? '50' : num((value - start) / length * 100)) + '%';
    let defs = '';
    let end = '';
    if (l.arrow) {
      markerCount += 1;
      const id = 'od-sd-' + Date.now().toString(36) + '-' + markerCount;
      defs = '<defs><marker id="' + id + '" viewBox="0 0 10 10" refX="9" refY="5" markerUnits="strokeWidth" markerWidth="4" ' +
        'markerHeight="4" orient="auto-start-reverse"><path d="M0,0 L10,5 L0,10 z" fill="' + LINE_COLOUR + '"/></marker></defs>';
      end = ' marker-end="url(#' + id + ')"';
    }
    // No view box: stretched over a box a few pixels high, one squashed
    // the arrowhead to nothing.
    return '<svg data-od-role="shape" data-od-shape="line"' + (l.arrow ? ' data-od-tail="triangle"' : '') +
      ' style="position: absolute; left: ' + num(left) + '%; top: ' + num(top) + '%; width: ' + side(w) + '; height: ' + side(h) +
      '; overflow: visible;">' + defs + '<line x1="' + at(l.x1, left, w) + '" y1="' + at(l.y1, top, h) + '" x2="' +
      at(l.x2, left, w) + '" y2="' + at(l.y2, top, h) + '" stroke="' + LINE_COLOUR + '" stroke-width="2" ' +
      'vector-effect="non-scaling-stroke"' + end + '/></svg>';
  }

  /** The container's markup with its pieces; the style kept as given. */
  function markup(spec, style) {
    const s = spec || {};
    const kind = typeof s.kind === 'string' ? s.kind : 'list';
    const text = typeof s.text === 'string' ? s.text : '';
    const pieces = layout({ kind, text }).map((p) => (p.type === 'box' ? boxMarkup(p) : lineMarkup(p)));
    const kept = typeof style === 'string' && style !== '' ? style : DEFAULT_STYLE;
    return '<div data-od-role="diagram" data-od-diagram="' + escape(JSON.stringify({ kind, text })) + '" style="' +
      escape(kept) + '">\n' + pieces.join('\n') + '\n</div>';
  }

  /** The kind, text and style of the first diagram in the markup, or null. Read
   * in an inert document of its own, so nothing in it runs or loads. */
  function read(html) {
    const Parser = root && root.DOMParser;
    if (typeof Parser !== 'function') return null;
    const doc = new Parser().parseFromString(typeof html === 'string' ? html : '', 'text/html');
    const el = doc.querySelector('[data-od-diagram]');
    if (!el) return null;
    let kept;
    try {
      kept = JSON.parse(el.getAttribute('data-od-diagram'));
    } catch (_) {
      return null;
    }
    const spec = kept && typeof kept === 'object' && !Array.isArray(kept) ? kept : {};
    return {
      kind: typeof spec.kind === 'string' && spec.kind !== '' ? spec.kind : 'list',
      text: spec.text === undefined || spec.text === null ? '' : String(spec.text),
      style: el.hasAttribute('style') ? el.getAttribute('style') : DEFAULT_STYLE,
    };
  }

  // -- the dialog, built on first use and kept hidden in the page after

  const HELP = 'One item a line. Indent a line (Tab) to put it under the one above: a point in a list, a process or a cycle, ' +
    'a child in a hierarchy.';
  let dialog = null;

  function isSample(text) {
    return KINDS.some((k) => SAMPLES[k.id] === text);
  }

  // Tab puts a tab before every line the selection touches; Shift+Tab takes
  // one tab, or one or two spaces, off each.
  function indentLines(area, outdent) {
    const value = area.value;
    const start = area.selectionStart;
    const end = area.selectionEnd;
    const from = value.lastIndexOf('\n', start - 1) + 1;
    let to = value.indexOf('\n', end);
    if (to < 0) to = value.length;
    const lines = value.slice(from, to).split('\n');
    const changed = lines.map((line) => (outdent ? line.replace(/^(?:\t| {1,2})/, '') : '\t' + line));
    const text = changed.join('\n');
    area.value = value.slice(0, from) + text + value.slice(to);
    if (start === end) {
      // A caret stays a caret, moved with its line, so typing goes on.
      const shift = changed[0].length - lines[0].length;
      const at = Math.max(from, start + shift);
      area.setSelectionRange(at, at);
    } else {
      area.setSelectionRange(from, from + text.length);
    }
  }

  function build(doc) {
    const make = (tag, props, children) => {
      const node = doc.createElement(tag);
      for (const [k, v] of Object.entries(props || {})) {
        if (k === 'text') node.textContent = v;
        else if (k === 'className') node.className = v;
        else node.setAttribute(k, v);
      }
      for (const child of children || []) node.appendChild(child);
      return node;
    };
    const close = make('button', { type: 'button', className: 'modal-close', 'aria-label': 'Close', title: 'Close', text: '\u00d7' });
    const kinds = KINDS.map((k) => make('button', { type: 'button', className: 'diagram-kind', 'data-kind': k.id, 'aria-pressed': 'false' },
      [make('strong', { text: k.name }), make('span', { text: k.note })]));
    const area = make('textarea', { className: 'diagram-text', 'aria-label': 'Diagram text', spellcheck: 'true' });
    const preview = make('div', { className: 'diagram-preview', role: 'img', 'aria-label': 'Preview' });
    const cancel = make('button', { type: 'button', className: 'btn-secondary', text: 'Cancel' });
    const apply = make('button', { type: 'button', className: 'btn-primary', text: 'Insert' });
    const title = make('h3', { id: 'diagram-modal-title', text: 'Smart Diagram' });
    const modal = make('div', { id: 'diagram-modal', className: 'modal hidden', role: 'dialog', 'aria-modal': 'true',
      'aria-labelledby': 'diagram-modal-title' }, [
      make('div', { className: 'modal-content diagram-dialog' }, [
        make('div', { className: 'modal-header' }, [title, close]),
        make('div', { className: 'modal-body diagram-body' }, [
          make('div', { className: 'diagram-side' }, [
            make('div', { className: 'diagram-kinds', role: 'group', 'aria-label': 'Kind of diagram' }, kinds),
            area,
            make('p', { className: 'diagram-help', text: HELP }),
          ]),
          make('div', { className: 'diagram-side' }, [preview]),
        ]),
        make('div', { className: 'modal-footer' }, [cancel, apply]),
      ]),
    ]);
    doc.body.appendChild(modal);

    const d = { modal, area, preview, apply, kinds, kind: 'process', editing: null };
    const hide = () => modal.classList.add('hidden');
    d.redraw = () => {
      const items = parse(area.value);
      apply.disabled = items.length === 0;
      // Escaped markup of the text in the box: nothing of it can run.
      preview.innerHTML = markup({ kind: d.kind, text: area.value });
    };
    d.choose = (kind) => {
      if (area.value.trim() === '' || isSample(area.value)) area.value = SAMPLES[kind] || '';
      d.kind = kind;
      for (const b of kinds) b.setAttribute('aria-pressed', String(b.dataset.kind === kind));
      d.redraw();
    };
    for (const b of kinds) b.addEventListener('click', () => d.choose(b.dataset.kind));
    area.addEventListener('input', () => d.redraw());
    area.addEventListener('keydown', (e) => {
      // One engine reports Shift+Tab with no usable key name.
      if (e.key !== 'Tab' && e.keyCode !== 9) return;
      if (e.ctrlKey || e.altKey || e.metaKey) return;
      e.preventDefault();
      indentLines(area, e.shiftKey);
      d.redraw();
    });
    modal.addEventListener('keydown', (e) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      e.stopPropagation();
      hide();
    });
    close.addEventListener('click', hide);
    cancel.addEventListener('click', hide);
    apply.addEventListener('click', () => {
      const host = root.DeckDiagramHost;
      if (!host || parse(area.value).length === 0) return;
      const editing = d.editing;
      const html = markup({ kind: d.kind, text: area.value }, editing ? editing.style : undefined);
      if (editing) {
        if (!host.replace(editing.path, html, editing.html)) return;
      } else {
        host.insert(html);
      }
      hide();
    });
    return d;
  }

  /** The dialog for the diagram selected in the editor, or for a new one. */
  function open() {
    const doc = root && root.document;
    if (!doc || !doc.body) return;
    if (!dialog) dialog = build(doc);
    const host = root.DeckDiagramHost;
    const chosen = host && typeof host.selected === 'function' ? host.selected() : null;
    const spec = chosen && typeof chosen.html === 'string' ? read(chosen.html) : null;
    if (spec && Array.isArray(chosen.path)) {
      dialog.editing = { path: chosen.path.slice(), style: spec.style, html: chosen.html };
      dialog.area.value = spec.text;
      dialog.apply.textContent = 'Update';
    } else {
      dialog.editing = null;
      dialog.area.value = SAMPLES.process;
      dialog.apply.textContent = 'Insert';
    }
    dialog.choose(spec ? spec.kind : 'process');
    dialog.modal.classList.remove('hidden');
    dialog.area.focus();
  }

  return Object.freeze({ KINDS, SAMPLES, DEFAULT_STYLE, parse, layout, markup, read, open });
});
