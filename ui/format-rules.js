/* FormatRules: the rules of the ribbon's formatting controls that work on
 * plain elements and values, apart from the page: the two lists of the
 * slide's objects (the Outline pane's and the Selection pane's rows), new
 * tables and their header row, font size steps, bullets and the styles a
 * clear takes away.
 *
 * format-panels.js takes them from here and publishes the ones the rest of
 * the page uses as members of `FormatPanels`.
 */
(function (root) {
  'use strict';

  // ---- the two lists of objects ------------------------------------------------------

  const OUTLINE_TAGS = {
    H1: 'Heading', H2: 'Heading', H3: 'Subheading', H4: 'Subheading', H5: 'Subheading', H6: 'Subheading',
    P: 'Text', SPAN: 'Text', UL: 'Bulleted list', OL: 'Numbered list', LI: 'Item', IMG: 'Picture', SVG: 'Drawing',
    TABLE: 'Table', BLOCKQUOTE: 'Quote', PRE: 'Code', A: 'Link', FIGURE: 'Figure', FIGCAPTION: 'Caption', VIDEO: 'Video',
    MATH: 'Equation', BUTTON: 'Button', HR: 'Line',
  };
  const OUTLINE_ROLES = { image: 'Picture', eyebrow: 'Small heading', title: 'Title', subtitle: 'Subtitle' };
  const OUTLINE_WHOLE_TAGS = new Set(['SVG', 'IMG', 'TABLE', 'MATH', 'VIDEO', 'PRE', 'P', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'LI',
    'BLOCKQUOTE', 'A', 'SPAN', 'FIGCAPTION', 'BUTTON', 'HR']);
  const OUTLINE_WHOLE_ROLES = new Set(['chart', 'diagram', 'equation', 'image', 'shape', 'icon', 'table', 'model', 'video']);
  const OUTLINE_SKIP = new Set(['SCRIPT', 'STYLE', 'TEMPLATE', 'BR']);
  const OUTLINE_NAME_ONLY_TAGS = new Set(['SVG', 'IMG', 'MATH', 'VIDEO']);
  const OUTLINE_DEPTH = 6;

  const PANE_SKIP = new Set(['SCRIPT', 'STYLE', 'TEMPLATE']);
  const PANE_WHOLE_TAGS = new Set(['SVG', 'TABLE', 'UL', 'OL', 'PRE', 'P', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'IMG', 'FIGURE']);
  const PANE_WHOLE_ROLES = new Set(['chart', 'diagram', 'equation']);
  const PANE_DEPTH = 3;

  const tagOf = (node) => String(node.localName || node.tagName || '').toUpperCase();
  const roleOf = (node) => node.getAttribute('data-od-role');
  const plain = (text) => String(text || '').replace(/\s+/g, ' ').trim();

  function outlineName(node) {
    const role = roleOf(node);
    if (role !== null && role !== '') {
      if (Object.prototype.hasOwnProperty.call(OUTLINE_ROLES, role)) return OUTLINE_ROLES[role];
      return role.charAt(0).toUpperCase() + role.slice(1).replace(/[-_]/g, ' ');
    }
    const tag = tagOf(node);
    return Object.prototype.hasOwnProperty.call(OUTLINE_TAGS, tag) ? OUTLINE_TAGS[tag] : 'Group';
  }

  function outlineWhole(node) {
    return OUTLINE_WHOLE_TAGS.has(tagOf(node)) || OUTLINE_WHOLE_ROLES.has(roleOf(node));
  }

  function outlineLabel(node) {
    const name = outlineName(node);
    const role = roleOf(node);
    if (role === 'chart' || role === 'diagram' || OUTLINE_NAME_ONLY_TAGS.has(tagOf(node))) return name;
    const text = plain(node.textContent);
    if (text === '' || name === 'Group') return name;
    return name + ': ' + (text.length > 32 ? text.slice(0, 31) + '\u2026' : text);
  }

  /** The Outline pane's rows, {path, depth, label}, for a parsed body. */
  function outlineRows(body) {
    const rows = [];
    const top = Array.from(body.children).filter((c) => !OUTLINE_SKIP.has(tagOf(c)));
    let start = body;
    let base = [];
    if (top.length === 1 && !outlineWhole(top[0])) {
      start = top[0];
      base = [Array.prototype.indexOf.call(body.children, top[0])];
    }
    const walk = (node, path, depth) => {
      Array.from(node.children).forEach((child, i) => {
        if (OUTLINE_SKIP.has(tagOf(child))) return;
        const at = path.concat(i);
        rows.push({ path: at, depth, label: outlineLabel(child) });
        if (depth < OUTLINE_DEPTH && !outlineWhole(child)) walk(child, at, depth + 1);
      });
    };
    walk(start, base, 0);
    return rows;
  }

  /** The Selection pane's row text for one object: {kind, text}. */
  function paneLabel(node) {
    const role = roleOf(node);
    return { kind: role !== null && role !== '' ? role : tagOf(node).toLowerCase(), text: plain(node.textContent).slice(0, 40) };
  }

  /** The Selection pane's rows, {path, depth, kind, text}, back to front. */
  function selectionPaneRows(body) {
    const rows = [];
    const walk = (node, path, depth) => {
      Array.from(node.children).forEach((child, i) => {
        if (PANE_SKIP.has(tagOf(child)) || child.hasAttribute('data-od-generated')) return;
        const at = path.concat(i);
        rows.push(Object.assign({ path: at, depth }, paneLabel(child)));
        if (!PANE_WHOLE_ROLES.has(roleOf(child)) && !PANE_WHOLE_TAGS.has(tagOf(child)) && depth < PANE_DEPTH) walk(child, at, depth + 1);
      });
    };
    walk(body, [], 0);
    return rows;
  }

  // ---- tables ----------------------------------------------------------------------------

  const TABLE_CELL = 'padding:1.4vmin;border-bottom:1px solid var(--od-border);';
  const TABLE_HEAD = 'text-align:left;' + TABLE_CELL + 'color:var(--od-accent);';
  const MAX_ROWS = 30;
  const MAX_COLS = 12;

  function clampCount(value, most) {
    let n = Math.trunc(Number(value));
    if (!Number.isFinite(n) || n === 0) n = 1;
    return Math.min(most, Math.max(1, n));
  }

  /** The markup of a new table: a header row and rows - 1 empty body rows. */
  function makeTable(rows, cols) {
    const r = clampCount(rows, MAX_ROWS);
    const c = clampCount(cols, MAX_COLS);
    let out = '<table data-od-role="table" style="width:100%;border-collapse:collapse;font-size:2vmin;">\n  <thead><tr>';
    for (let j = 1; j <= c; j += 1) out += '<th style="' + TABLE_HEAD + '">Column ' + j + '</th>';
    out += '</tr></thead>\n  <tbody>';
    for (let i = 1; i < r; i += 1) {
      out += '<tr>';
      for (let j = 1; j <= c; j += 1) out += '<td style="' + TABLE_CELL + '">&nbsp;</td>';
      out += '</tr>';
    }
    return out + '</tbody>\n</table>';
  }

  const rowsOf = (table) => Array.from(table.rows || []);
  const cellsOf = (row) => Array.from(row.cells || []);

  /** A cell of another kind with the same contents and style attribute. */
  function recast(cell, tag) {
    const next = cell.ownerDocument.createElement(tag);
    next.setAttribute('style', cell.getAttribute('style') || '');
    while (cell.firstChild) next.appendChild(cell.firstChild);
    cell.replaceWith(next);
    return next;
  }

  /** Header row on or off: a thead's rows go to the start of the body as
   * plain cells; else the first row becomes the thead's. */
  function toggleHeaderRow(table) {
    const rows = rowsOf(table);
    if (rows.length === 0) return false;
    const doc = table.ownerDocument;
    const head = table.tHead;
    if (head) {
      const into = table.tBodies[0] || table;
      const moved = Array.from(head.rows);
      let before = into === table ? head.nextSibling : into.firstChild;
      for (const row of moved) {
        for (const cell of cellsOf(row)) if (cell.localName === 'th') recast(cell, 'td');
        into.insertBefore(row, before);
        before = row.nextSibling;
      }
      head.remove();
      return true;
    }
    const first = rows[0];
    for (const cell of cellsOf(first)) if (cell.localName === 'td') recast(cell, 'th');
    const thead = doc.createElement('thead');
    thead.appendChild(first);
    table.insertBefore(thead, table.firstChild);
    return true;
  }

  // ---- text and lists ----------------------------------------------------------------------

  const FONT_STEPS = Object.freeze([1.2, 1.4, 1.6, 1.8, 2, 2.2, 2.6, 3, 3.6, 4.2, 5, 6.2, 8, 10]);
  const INDENT_STEP = 24;
  const CLEARABLE = Object.freeze(['font-family', 'font-size', 'font-weight', 'font-style', 'color', 'text-decoration',
    'text-transform', 'letter-spacing', 'line-height', 'text-align', 'padding-inline-start', 'direction']);
  const BULLET_STYLES = Object.freeze({
    disc: { bullet: "''", shape: '50%', size: null },
    square: { bullet: "''", shape: '0', size: null },
    dash: { bullet: "'\\2013'", shape: '0', size: null },
    arrow: { bullet: "'\\203A'", shape: '0', size: null },
    check: { bullet: "'\\2713'", shape: '0', size: null },
    none: { bullet: "''", shape: '0', size: '0' },
  });

  /** The step Grow (+1) or Shrink (-1) goes to from a size in vmin, or null. */
  function fontStep(now, direction) {
    if (direction > 0) return FONT_STEPS.find((s) => s > now + 0.05) || null;
    const below = FONT_STEPS.filter((s) => s < now - 0.05);
    return below.length ? below[below.length - 1] : null;
  }

  function emptyStyle(element) {
    const left = element.getAttribute('style');
    if (left !== null && left.trim() === '') element.removeAttribute('style');
  }

  // The declarations of a style attribute, split at the semicolons that
  // stand outside quotes and brackets.
  function declarations(text) {
    const out = [];
    let quote = null;
    let depth = 0;
    let from = 0;
    for (let i = 0; i < text.length; i += 1) {
      const ch = text[i];
      if (quote) {
        if (ch === '\\') i += 1;
        else if (ch === quote) quote = null;
      } else if (ch === '"' || ch === "'") quote = ch;
      else if (ch === '(') depth += 1;
      else if (ch === ')') depth = Math.max(0, depth - 1);
      else if (ch === ';' && depth === 0) {
        out.push(text.slice(from, i));
        from = i + 1;
      }
    }
    out.push(text.slice(from));
    return out.map((d) => d.trim()).filter((d) => d !== '');
  }

  // Custom properties written as text: the engine's style object would
  // write a character escape back as the character itself.
  function setCustom(element, props) {
    const names = Object.keys(props);
    const kept = declarations(element.getAttribute('style') || '')
      .filter((d) => !names.includes(d.slice(0, d.indexOf(':') < 0 ? d.length : d.indexOf(':')).trim().toLowerCase()));
    for (const name of names) if (props[name] !== null) kept.push(name + ': ' + props[name]);
    if (kept.length) element.setAttribute('style', kept.join('; ') + ';');
    else element.removeAttribute('style');
  }

  function setBullet(list, choice) {
    const b = BULLET_STYLES[choice];
    if (!b) return false;
    list.setAttribute('data-od-bullet', b.bullet === "''" ? 'drawn' : 'glyph');
    setCustom(list, { '--od-bullet': b.bullet, '--od-bullet-shape': b.shape, '--od-bullet-size': b.size });
    return true;
  }

  /** The list as the other kind of list, with its children and attributes. */
  function retag(list, tag) {
    if (list.localName === tag) return list;
    const next = list.ownerDocument.createElement(tag);
    for (const a of Array.from(list.attributes)) next.setAttribute(a.name, a.value);
    while (list.firstChild) next.appendChild(list.firstChild);
    list.replaceWith(next);
    return next;
  }

  root.FormatRules = Object.freeze({
    outlineRows, outlineLabel, selectionPaneRows, paneLabel, makeTable, toggleHeaderRow, rowsOf, cellsOf, fontStep,
    emptyStyle, setCustom, setBullet, retag, FONT_STEPS, INDENT_STEP, BULLET_STYLES, CLEARABLE,
  });
})(typeof window !== 'undefined' ? window : globalThis);
