/* FormatPanels: the ribbon's formatting and arranging controls and the two
 * lists of the slide's objects: Home's Font, Paragraph, Drawing and Select
 * all, the Arrange tab with its Selection pane, the Format tab's Box group,
 * the Shape, Picture and Table tabs, the Insert tab's table picker and the
 * Outline pane.
 *
 * Every change is an edit of the Body pane's source made through the
 * editor's own operations (handed in as `core`), so each is one undo step
 * and leaves every byte outside the element it changed as written. The
 * lists are drawn from the Body pane's text, never from the preview, since
 * the two differ while an edit is in flight; their labels go in as text.
 * The rules that need no page are format-rules.js (`FormatRules`), loaded
 * before this file.
 */
(function (root) {
  'use strict';

  const rules = root.FormatRules;
  if (!rules) return;
  const {
    outlineRows, outlineLabel, selectionPaneRows, paneLabel, makeTable, toggleHeaderRow, rowsOf, cellsOf, fontStep,
    emptyStyle, setCustom, setBullet, retag, FONT_STEPS, INDENT_STEP, BULLET_STYLES, CLEARABLE,
  } = rules;

  // ---- the wiring ----------------------------------------------------------------------------

  function install(core) {
    const el = (id) => document.getElementById(id);
    const A = () => root.Arrange || null;
    const D = () => root.SlideDoc || null;
    const canvas = () => core.canvas();
    let arrangeLock = true;

    function onChange(id, action) {
      const control = el(id);
      if (!control) return;
      core.wire(id);
      control.addEventListener('change', () => action(control.value, control));
    }

    // A select whose first entry is its label goes back to it, so the same
    // choice can be made twice.
    function onChoice(id, action) {
      onChange(id, (value, control) => {
        action(value);
        if (control.options && control.options.length && control.options[0].value === '') control.value = '';
      });
    }

    function bodyElement() {
      return core.parse(core.getBody()).body;
    }

    // ---- the outline and the Selection pane ----

    function selectedKey(join) {
      const sel = core.selection();
      return sel && Array.isArray(sel.path) ? sel.path.join(join) : null;
    }

    function refreshOutline() {
      const tree = el('outline-tree');
      if (!tree) return;
      const rows = outlineRows(bodyElement());
      const key = selectedKey('.');
      tree.replaceChildren();
      if (rows.length === 0) {
        const p = document.createElement('p');
        p.className = 'inspector-empty';
        p.style.padding = '10px';
        p.textContent = 'This slide has no elements yet.';
        tree.appendChild(p);
        return;
      }
      for (const row of rows) {
        const b = document.createElement('button');
        b.type = 'button';
        b.className = 'outline-row' + (row.path.join('.') === key ? ' selected' : '');
        b.style.paddingLeft = (8 + 12 * row.depth) + 'px';
        b.textContent = row.label;
        b.addEventListener('click', () => {
          const c = canvas();
          if (c) c.selectPath(row.path);
        });
        tree.appendChild(b);
      }
    }

    function drawSelectionPane() {
      const list = el('selection-pane-list');
      if (!list) return;
      const rows = selectionPaneRows(bodyElement());
      const key = selectedKey(',');
      list.replaceChildren();
      for (const row of rows) {
        const li = document.createElement('li');
        const b = document.createElement('button');
        b.type = 'button';
        b.className = 'selection-pane-row' + (row.path.join(',') === key ? ' current' : '');
        b.style.paddingLeft = (4 + 14 * row.depth) + 'px';
        const kind = document.createElement('span');
        kind.className = 'kind';
        kind.textContent = row.kind;
        b.appendChild(kind);
        b.appendChild(document.createTextNode(row.text));
        b.addEventListener('click', () => {
          const c = canvas();
          if (c) c.selectPath(row.path);
        });
        li.appendChild(b);
        list.appendChild(li);
      }
      const note = el('selection-pane-note');
      if (note) note.textContent = rows.length ? 'Objects on this slide, back to front. Click one to select it.' : 'This slide has no objects yet.';
    }

    const paneOpen = () => !!el('selection-pane') && !el('selection-pane').classList.contains('hidden');

    function toggleSelectionPane() {
      const pane = el('selection-pane');
      if (!pane) return;
      if (paneOpen()) {
        pane.classList.add('hidden');
        return;
      }
      pane.classList.remove('hidden');
      drawSelectionPane();
    }

    function closeSelectionPane() {
      const pane = el('selection-pane');
      if (pane) pane.classList.add('hidden');
    }

    function refreshSelectionPane() {
      if (paneOpen()) drawSelectionPane();
    }

    // ---- Arrange ----

    const hasRect = (d) => !!(d && d.rect && [d.rect.x, d.rect.y, d.rect.w, d.rect.h].every(Number.isFinite));
    const placed = (d) => hasRect(d) && hasRect({ rect: d.slide });
    const alignTo = () => (el('arr-align-to') && el('arr-align-to').value === 'selection' ? 'selection' : 'slide');

    function arrangeTarget() {
      const sel = core.selection();
      return placed(sel) ? sel : null;
    }

    function arrangeArea(sels) {
      const rules = A();
      return rules ? rules.unionRect(sels.map((d) => d.rect)) : null;
    }

    function moveEach(moves) {
      const rules = A();
      if (!rules) return false;
      const pairs = moves.filter((m) => m.dx !== 0 || m.dy !== 0).map((m) => ({
        path: m.sel.path,
        styles: { transform: rules.change(m.sel.computed && m.sel.computed.transform ? m.sel.computed.transform : 'none', { move: [m.dx, m.dy] },
          m.sel.vmin) },
      }));
      if (pairs.length === 0) return false;
      return core.applyStylesEach(pairs);
    }

    function moveUnits(list, deltas) {
      const moves = [];
      list.forEach((unit, i) => {
        const d = deltas[i] || { dx: 0, dy: 0 };
        for (const member of unit.members) moves.push({ sel: member, dx: d.dx, dy: d.dy });
      });
      return moveEach(moves);
    }

    function alignSelection(kind) {
      const rules = A();
      const sels = core.selectedObjects().filter(placed);
      if (!rules || sels.length === 0) return void core.toast('Select an object on the slide first', 'info');
      if (sels.length === 1) {
        if (alignTo() === 'selection') return void core.toast('Select two or more objects to align them to each other', 'info');
        const d = rules.alignDelta(kind, sels[0].rect, sels[0].slide);
        if (d.dx !== 0 || d.dy !== 0) core.moveObjects(d.dx, d.dy);
        return;
      }
      const list = rules.units(sels);
      const area = alignTo() === 'selection' ? arrangeArea(sels) : sels[0].slide;
      moveUnits(list, list.map((u) => rules.alignDelta(kind, u.rect, area)));
    }

    function distributeSelection(axis) {
      const rules = A();
      const sels = core.selectedObjects().filter(hasRect);
      if (!rules) return;
      const toSlide = alignTo() === 'slide';
      const list = rules.units(sels);
      const area = toSlide && sels.length && hasRect({ rect: sels[0].slide }) ? sels[0].slide : null;
      const offsets = list.length >= (area ? 2 : 3) ? rules.distributeUnits(axis, list, area) : null;
      if (!offsets) {
        core.toast(area || toSlide ? 'Select two or more objects to spread across the slide'
          : 'Select three or more objects to spread between the outer two', 'info');
        return;
      }
      moveUnits(list, offsets);
    }

    function usedGroups(doc) {
      const ids = [];
      for (const node of doc.querySelectorAll('[data-od-group]')) {
        const id = node.getAttribute('data-od-group');
        if (!ids.includes(id)) ids.push(id);
      }
      return ids;
    }

    function markGroup(id, sels) {
      const text = core.getBody();
      const doc = core.parse(text);
      const nodes = sels.map((d) => core.walkPath(doc, d.path));
      if (nodes.some((n) => !n || n === doc.body)) return void core.toast('Selection is out of date, click the objects again', 'error');
      const all = nodes.slice();
      if (id === null) {
        const groups = new Set(nodes.map((n) => n.getAttribute('data-od-group')).filter((g) => g !== null));
        for (const node of doc.querySelectorAll('[data-od-group]')) {
          if (groups.has(node.getAttribute('data-od-group')) && !all.includes(node)) all.push(node);
        }
      }
      let next = text;
      for (const node of all) {
        if (id === null) node.removeAttribute('data-od-group');
        else node.setAttribute('data-od-group', id);
      }
      for (const node of all) {
        const spliced = next === null ? null : core.spliceChecked(next, core.pathIn(doc, node), node.localName, node.outerHTML);
        next = spliced;
      }
      if (next === null) next = core.wholeBody(doc);
      const c = canvas();
      if (c) c.keepSelection();
      core.setBody(next);
      core.edited();
      core.toast(id === null ? 'Ungrouped' : 'Grouped ' + sels.length + ' objects', 'success');
    }

    function groupSelection() {
      const sels = core.selectedObjects();
      if (sels.length < 2) return void core.toast('Select two or more objects to group', 'info');
      const rules = A();
      const used = usedGroups(core.parse(core.getBody()));
      let id = rules ? rules.newGroupId(used) : null;
      for (let n = used.length + 1; !id || used.includes(id); n += 1) id = 'g' + n;
      markGroup(id, sels);
    }

    function ungroupSelection() {
      const sels = core.selectedObjects();
      if (!sels.some((d) => d.group !== null && d.group !== undefined)) {
        return void core.toast('The selection has no group to take apart', 'info');
      }
      markGroup(null, sels);
    }

    function reorderMany(where, sels) {
      const parentKey = sels[0].path.slice(0, -1).join(',');
      if (sels.some((d) => d.path.slice(0, -1).join(',') !== parentKey)) {
        return void core.toast('Select objects that sit together to change their order', 'info');
      }
      const text = core.getBody();
      const doc = core.parse(text);
      const nodes = sels.map((d) => core.walkPath(doc, d.path));
      if (nodes.some((n) => !n || n === doc.body)) return void core.toast('Selection is out of date, click the objects again', 'error');
      const parent = nodes[0].parentElement;
      const inOrder = nodes.slice().sort((a, b) => (a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1));
      const picked = new Set(inOrder);
      if (where === 'front') {
        for (const n of inOrder) parent.appendChild(n);
      } else if (where === 'back') {
        const first = parent.firstChild;
        for (const n of inOrder) parent.insertBefore(n, first);
      } else if (where === 'up') {
        for (const n of inOrder) {
          const prev = n.previousElementSibling;
          if (prev && !picked.has(prev)) parent.insertBefore(n, prev);
        }
      } else {
        for (const n of inOrder.slice().reverse()) {
          const after = n.nextElementSibling;
          if (after && !picked.has(after)) parent.insertBefore(after, n);
        }
      }
      const parentPath = sels[0].path.slice(0, -1);
      let next = parent === doc.body ? null : core.spliceChecked(text, parentPath, parent.localName, parent.outerHTML);
      if (next === null) next = core.wholeBody(doc);
      const c = canvas();
      if (c) c.keepPaths(nodes.map((n) => core.pathIn(doc, n)));
      core.setBody(next);
      core.edited();
    }

    function moveSelection(where) {
      const sels = core.selectedObjects();
      if (sels.length >= 2) return reorderMany(where, sels);
      const sel = core.selection();
      if (sel && Array.isArray(sel.path)) {
        // A move with nowhere to go writes nothing.
        const node = core.walkPath(core.parse(core.getBody()), sel.path);
        const first = node && !node.previousElementSibling;
        const last = node && !node.nextElementSibling;
        if (node && (((where === 'up' || where === 'back') && first) || ((where === 'down' || where === 'front') && last))) return;
      }
      core.mutateSelection((node) => {
        const parent = node.parentNode;
        if (where === 'front') parent.appendChild(node);
        else if (where === 'back') parent.insertBefore(node, parent.firstChild);
        else if (where === 'up') parent.insertBefore(node, node.previousElementSibling);
        else parent.insertBefore(node.nextElementSibling, node);
      });
    }

    function changeTransform(op) {
      const rules = A();
      if (!rules) return;
      const sels = core.selectedObjects().filter(hasRect);
      const transformOf = (d) => rules.change(d.computed && d.computed.transform ? d.computed.transform : 'none', op, d.vmin);
      if (sels.length >= 2) {
        core.applyStylesEach(sels.map((d) => ({ path: d.path, styles: { transform: transformOf(d) } })));
        return;
      }
      const target = arrangeTarget();
      if (!target) return void core.toast('Select an object on the slide first', 'info');
      core.applyStyles({ transform: transformOf(target) });
    }

    function designWidth() {
      return core.designWidth();
    }

    const BOXES = ['arr-w', 'arr-h', 'arr-x', 'arr-y', 'arr-rot'];

    function syncMultiControls() {
      const sels = core.selectedObjects();
      const to = el('arr-align-to');
      if (to) {
        const option = Array.from(to.options).find((o) => o.value === 'selection');
        if (option) {
          option.textContent = 'To selection';
          option.disabled = sels.length < 2;
          if (option.disabled && to.value === 'selection') to.value = 'slide';
        }
      }
      const rules = A();
      const unitCount = rules ? rules.units(sels.filter(hasRect)).length : 0;
      const grouped = sels.length >= 2 && sels.every((d) => d.group !== null && d.group !== undefined) && unitCount === 1;
      const set = (id, on) => {
        if (el(id)) el(id).disabled = !on;
      };
      set('arr-dist-h', unitCount >= 2);
      set('arr-dist-v', unitCount >= 2);
      set('arr-group', sels.length >= 2 && !grouped);
      set('arr-ungroup', sels.some((d) => d.group !== null && d.group !== undefined));
    }

    function syncArrangeBoxes() {
      syncMultiControls();
      const rules = A();
      if (!rules || BOXES.some((id) => !el(id))) return;
      const fill = (values, enabled) => {
        BOXES.forEach((id, i) => {
          el(id).value = values[i] === null || values[i] === undefined ? '' : String(values[i]);
          el(id).disabled = !enabled[i];
        });
      };
      const sels = core.selectedObjects().filter(hasRect);
      const primary = core.selection();
      if (sels.length >= 2 && primary && hasRect({ rect: primary.slide })) {
        const union = arrangeArea(sels);
        const r = rules.readout({ rect: union, box: { w: union.w, h: union.h }, slide: primary.slide, vmin: primary.vmin }, designWidth());
        fill([r.width, r.height, r.x, r.y, null], [false, false, true, true, false]);
      } else if (placed(primary)) {
        const r = rules.readout(primary, designWidth());
        fill([r.width, r.height, r.x, r.y, r.rotation], [true, true, true, true, true]);
      } else {
        fill([null, null, null, null, null], [false, false, false, false, false]);
      }
    }

    function typedSize(side) {
      const rules = A();
      const target = arrangeTarget();
      const value = Number(el(side === 'width' ? 'arr-w' : 'arr-h').value);
      if (!rules || !target || !(value > 0)) return void syncArrangeBoxes();
      core.applyStyles(rules.sizeStyles(target, side, value, arrangeLock, designWidth()));
    }

    function typedPosition() {
      const rules = A();
      const sels = core.selectedObjects().filter(hasRect);
      const primary = core.selection();
      let target;
      if (sels.length >= 2 && primary) target = { rect: arrangeArea(sels), slide: primary.slide };
      else target = arrangeTarget();
      if (!rules || !target) return void syncArrangeBoxes();
      const read = (id) => (el(id).value.trim() === '' ? null : Number(el(id).value));
      const d = rules.positionDelta(target, read('arr-x'), read('arr-y'), designWidth());
      if (d.dx !== 0 || d.dy !== 0) core.moveObjects(d.dx, d.dy);
    }

    function typedRotation() {
      const text = el('arr-rot').value.trim();
      const value = text === '' ? 0 : Number(text);
      if (!Number.isFinite(value)) return void syncArrangeBoxes();
      changeTransform({ turnTo: value });
    }

    function initArrangeBoxes() {
      core.onClick('arr-rot-left', () => changeTransform({ turn: -90 }));
      core.onClick('arr-rot-right', () => changeTransform({ turn: 90 }));
      core.onClick('arr-flip-h', () => changeTransform({ flip: 'x' }));
      core.onClick('arr-flip-v', () => changeTransform({ flip: 'y' }));
      onChange('arr-w', () => typedSize('width'));
      onChange('arr-h', () => typedSize('height'));
      onChange('arr-x', () => typedPosition());
      onChange('arr-y', () => typedPosition());
      onChange('arr-rot', () => typedRotation());
      const lock = el('arr-lock');
      if (lock) lock.setAttribute('aria-pressed', arrangeLock ? 'true' : 'false');
      core.onClick('arr-lock', () => {
        arrangeLock = !arrangeLock;
        lock.setAttribute('aria-pressed', arrangeLock ? 'true' : 'false');
      });
      core.onClick('arr-pane', () => toggleSelectionPane());
      const close = el('selection-pane-close');
      if (close) close.addEventListener('click', closeSelectionPane);
      syncArrangeBoxes();
    }

    const ARRANGE_MENU = [
      ['front', 'Bring to front', 'front'], ['back', 'Send to back', 'back'], ['down', 'Bring forward', 'bringForward'],
      ['up', 'Send backward', 'sendBackward'], ['left', 'Align left', 'objLeft'], ['centre', 'Align centre', 'objCentre'],
      ['right', 'Align right', 'objRight'],
    ];

    function initHomeArrangeMenu() {
      const G = root.RibbonGallery;
      const icons = root.Icons;
      if (!G || !icons || !icons.ICONS || !el('home-btn-arrange') || !el('home-arrange-gallery')) return;
      const items = ARRANGE_MENU.map(([id, name, icon]) => ({ id, name, icon: icons.ICONS[icon] || '' }));
      G.create({
        expander: el('home-btn-arrange'), panel: el('home-arrange-gallery'), items, inline: 0, idPrefix: 'arrange-',
        onPick: (item) => (['left', 'centre', 'right'].includes(item.id) ? alignSelection(item.id) : moveSelection(item.id)),
      });
      core.wire('home-btn-arrange');
    }

    function initArrangeAndAnimate() {
      const kinds = { left: 'left', center: 'centre', right: 'right', top: 'top', middle: 'middle', bottom: 'bottom' };
      for (const [suffix, kind] of Object.entries(kinds)) core.onClick('arr-align-' + suffix, () => alignSelection(kind));
      if (el('arr-align-to')) core.wire('arr-align-to');
      core.onClick('arr-dist-h', () => distributeSelection('h'));
      core.onClick('arr-dist-v', () => distributeSelection('v'));
      core.onClick('arr-group', () => groupSelection());
      core.onClick('arr-ungroup', () => ungroupSelection());
      core.onClick('arr-front', () => moveSelection('front'));
      core.onClick('arr-back', () => moveSelection('back'));
      core.onClick('arr-down', () => moveSelection('down'));
      core.onClick('arr-up', () => moveSelection('up'));
      initHomeArrangeMenu();
      initArrangeBoxes();
      // The Format tab's box, Home's drawing colours and Select all.
      onChoice('fmt-padding', (v) => core.styleSelection('padding', v));
      onChoice('fmt-radius', (v) => core.styleSelection('border-radius', v));
      onChange('home-shape-fill', (v) => core.setShapeAttr('fill', v));
      onChange('home-shape-stroke', (v) => core.setShapeAttr('stroke', v));
      core.onClick('home-select-all', () => {
        const c = canvas();
        if (!c || !core.slideOpen()) return void core.toast('Open a slide first', 'info');
        c.editCommand('selectAll');
      });
    }

    // ---- font and paragraph ----

    function stepFontSize(direction) {
      const sel = core.selection();
      if (!sel) return void core.toast('Click the text on the slide first', 'info');
      const px = parseFloat(sel.computed ? sel.computed.fontSize : '');
      const now = px / Number(sel.vmin);
      if (!(px > 0) || !(Number(sel.vmin) > 0) || !Number.isFinite(now)) {
        return void core.toast('The size of this text could not be read', 'info');
      }
      const next = fontStep(now, direction);
      if (next !== null) core.styleSelection('font-size', next + 'vmin');
    }

    function stepIndent(direction) {
      const sel = core.selection();
      if (!sel) return void core.toast('Select an element to indent', 'info');
      const now = parseFloat(sel.computed ? sel.computed.paddingInlineStart : '');
      const next = Math.max(0, (Number.isFinite(now) ? now : 0) + INDENT_STEP * direction);
      core.styleSelection('padding-inline-start', next === 0 ? null : next + 'px');
    }

    const CLEAR_TAGS = /<\/?(?:strong|em|u|s|span)(?=[\s>/])/i;

    function clearFormatting() {
      if (core.paneSelectionText(true) !== '') {
        const cm = core.getActiveCM();
        const T = root.DeckTextScan;
        if (!cm || !T) return;
        cm.replaceSelection(T.withoutTags(cm.getSelection(), CLEAR_TAGS));
        core.markDirty();
        core.updatePreview();
        return;
      }
      if (!core.selection()) return void core.toast('Select an element to clear', 'info');
      const done = core.mutateSelection((node) => {
        for (const prop of CLEARABLE) node.style.removeProperty(prop);
        emptyStyle(node);
      });
      if (done) core.toast('Formatting cleared', 'success');
    }

    function strikethrough() {
      if (core.paneSelectionText(true) !== '') return void core.wrapSelection('<s>', '</s>');
      const sel = core.selection();
      if (!sel) return void core.toast('Select some text, or click an element on the canvas', 'info');
      const struck = /line-through/.test(String(sel.computed ? sel.computed.textDecoration : ''));
      core.styleSelection('text-decoration', struck ? null : 'line-through');
    }

    // The element `opens` names that holds the selection, looked for from
    // the selected element upward (a click usually lands on an item or a
    // cell), changed on a parsed copy of its markup, and whatever then
    // stands in its place spliced back over its range, so every other byte
    // stays; `fn` answering false refuses, writing nothing.
    function withEnclosing(opens, words, fn) {
      const sel = core.selection();
      if (!sel || !Array.isArray(sel.path)) return void core.toast(words.none, 'info');
      const text = core.getBody();
      const S = D();
      if (!S || !core.walkPath(core.parse(text), sel.path)) return void core.toast(words.stale, 'error');
      for (let n = sel.path.length; n >= 1; n -= 1) {
        const at = sel.path.slice(0, n);
        const range = S.findElementRange(text, at);
        if (!range) continue;
        const markup = text.slice(range.start, range.end);
        if (!opens.test(markup)) continue;
        const doc = core.parse(markup);
        const found = doc.body.firstElementChild;
        if (!found || fn(found, doc) === false) return undefined;
        const now = doc.body.firstElementChild;
        const next = now ? S.spliceElementAt(text, at, now.outerHTML) : null;
        if (typeof next !== 'string') return void core.toast(words.stale, 'error');
        const c = canvas();
        if (c) c.keepSelection();
        core.setBody(next);
        core.edited();
        return undefined;
      }
      core.toast(words.none, 'info');
      return undefined;
    }

    const LIST_WORDS = { none: 'Select a list, or an item inside one', stale: 'List is out of date, click it again' };
    const TABLE_WORDS = { none: 'Select a table, or a cell inside one', stale: 'Table is out of date, click it again' };

    function withSelectedList(fn) {
      return withEnclosing(/^<(ul|ol)[\s>]/i, LIST_WORDS, fn);
    }

    function initFontAndParagraph() {
      onChange('font-family', (v) => {
        if (v !== '') core.applyTextValue('font-family', v, (x) => '<span style="font-family: ' + x + '">');
      });
      onChange('text-highlight', (v) => core.applyTextValue('background-color', v, (x) => '<span style="background-color: ' + x + '">'));
      onChoice('text-case', (v) => core.styleSelection('text-transform', v));
      onChoice('letter-spacing', (v) => core.styleSelection('letter-spacing', v));
      onChoice('line-height', (v) => core.styleSelection('line-height', v));
      onChoice('text-direction', (v) => core.styleSelection('direction', v));
      core.onClick('font-grow', () => stepFontSize(1));
      core.onClick('font-shrink', () => stepFontSize(-1));
      core.onClick('btn-strike', () => strikethrough());
      core.onClick('btn-clear-format', () => clearFormatting());
      core.onClick('indent-less', () => stepIndent(-1));
      core.onClick('indent-more', () => stepIndent(1));
      core.onClick('para-left', () => core.styleSelection('text-align', null));
      core.onClick('para-center', () => core.styleSelection('text-align', 'center'));
      core.onClick('para-right', () => core.styleSelection('text-align', 'right'));
      core.onClick('para-justify', () => core.styleSelection('text-align', 'justify'));
    }

    function initListControls() {
      onChoice('bullet-style', (v) => {
        if (v !== '') withSelectedList((list) => setBullet(list, v));
      });
      onChoice('number-style', (v) => {
        if (v === '') return;
        withSelectedList((list) => {
          const ol = retag(list, 'ol');
          setCustom(ol, { '--od-number-style': v });
        });
      });
      core.onClick('list-toggle', () => withSelectedList((list) => retag(list, list.localName === 'ul' ? 'ol' : 'ul')));
    }

    // ---- tables ----

    function withSelectedTable(fn) {
      return withEnclosing(/^<table[\s>]/i, TABLE_WORDS, fn);
    }

    function tableAddRow() {
      withSelectedTable((table) => {
        if (rowsOf(table).length === 0) return false;
        core.appendEmptyRow(table);
        return true;
      });
    }

    function tableAddColumn() {
      withSelectedTable((table) => {
        let added = false;
        for (const row of rowsOf(table)) {
          const cells = cellsOf(row);
          if (cells.length === 0) continue;
          const copy = cells[cells.length - 1].cloneNode(true);
          copy.textContent = '';
          row.appendChild(copy);
          added = true;
        }
        return added;
      });
    }

    function tableRemoveRow() {
      withSelectedTable((table) => {
        const rows = rowsOf(table);
        if (rows.length <= 1) {
          core.toast('A table needs at least one row', 'info');
          return false;
        }
        rows[rows.length - 1].remove();
        return true;
      });
    }

    function tableRemoveColumn() {
      withSelectedTable((table) => {
        const rows = rowsOf(table);
        if (rows.length === 0 || cellsOf(rows[0]).length <= 1) {
          core.toast('A table needs at least one column', 'info');
          return false;
        }
        for (const row of rows) {
          const cells = cellsOf(row);
          if (cells.length) cells[cells.length - 1].remove();
        }
        return true;
      });
    }

    function initTablePicker() {
      const tile = el('btn-insert-table');
      const picker = el('table-picker');
      const grid = el('table-picker-grid');
      if (!tile || !picker || !grid) return;
      core.wire('btn-insert-table');
      const label = el('table-picker-label');
      const cells = [];
      for (let i = 1; i <= 8; i += 1) {
        for (let j = 1; j <= 10; j += 1) {
          const b = document.createElement('button');
          b.type = 'button';
          b.className = 'table-picker-cell';
          b.dataset.row = String(i);
          b.dataset.col = String(j);
          b.setAttribute('aria-label', i + ' rows by ' + j + ' columns');
          b.addEventListener('click', () => insert(i, j));
          grid.appendChild(b);
          cells.push(b);
        }
      }
      const lightFrom = (e) => {
        const b = e.target && e.target.closest ? e.target.closest('.table-picker-cell') : null;
        if (b) light(Number(b.dataset.row), Number(b.dataset.col));
      };
      grid.addEventListener('mouseover', lightFrom);
      grid.addEventListener('mousemove', lightFrom);
      grid.addEventListener('focusin', lightFrom);
      function light(r, c) {
        for (const b of cells) b.dataset.on = Number(b.dataset.row) <= r && Number(b.dataset.col) <= c ? 'true' : 'false';
        if (!label) return;
        label.textContent = r === 0 || c === 0 ? 'Choose a size'
          : r + (r === 1 ? ' row' : ' rows') + ' \u00d7 ' + c + (c === 1 ? ' column' : ' columns');
      }
      const open = () => !picker.classList.contains('hidden');
      const close = () => picker.classList.add('hidden');
      function insert(r, c) {
        close();
        core.insertIntoSlide(makeTable(r, c));
        core.toast('Table inserted', 'success');
      }
      const go = el('table-picker-insert');
      if (go) {
        go.addEventListener('click', () => insert(el('table-picker-rows').value, el('table-picker-cols').value));
      }
      tile.addEventListener('click', (e) => {
        e.stopPropagation();
        if (open()) return close();
        light(0, 0);
        const box = tile.getBoundingClientRect();
        picker.style.position = 'fixed';
        picker.style.left = Math.max(4, Math.min(box.left, window.innerWidth - 248)) + 'px';
        picker.style.top = (box.bottom + 4) + 'px';
        picker.classList.remove('hidden');
        return undefined;
      });
      document.addEventListener('mousedown', (e) => {
        if (open() && !picker.contains(e.target) && !tile.contains(e.target)) close();
      });
      document.addEventListener('keydown', (e) => {
        if (open() && e.key === 'Escape') close();
      });
    }

    function initTableControls() {
      initTablePicker();
      core.onClick('tbl-row-after', () => tableAddRow());
      core.onClick('tbl-row-del', () => tableRemoveRow());
      core.onClick('tbl-col-after', () => tableAddColumn());
      core.onClick('tbl-col-del', () => tableRemoveColumn());
    }

    // ---- the Shape, Picture and Table tabs ----

    async function replacePicture() {
      let name;
      try {
        name = await core.invoke('import_image');
      } catch (err) {
        core.toast(core.messageOf(err), 'error');
        return;
      }
      if (typeof name !== 'string' || name === '') return;
      if (core.setShapeAttr('src', './' + name.replace(/^\.\//, ''))) core.toast('Image replaced', 'success');
    }

    async function altText() {
      const sel = core.selection();
      if (!sel) return void core.toast('Select a picture first', 'info');
      const text = await core.promptDialog('Describe this image for screen readers:', {
        title: 'Picture description', value: typeof sel.alt === 'string' ? sel.alt : '', ok: 'Save',
      });
      if (text !== null) core.setShapeAttr('alt', text);
    }

    function initContextualPanels() {
      onChange('shape-fill', (v) => core.setShapeAttr('fill', v));
      core.onClick('shape-fill-none', () => core.setShapeAttr('fill', 'none'));
      onChange('shape-stroke', (v) => core.setShapeAttr('stroke', v));
      onChange('shape-stroke-width', (v) => core.setShapeAttr('stroke-width', v));
      onChange('shape-opacity', (v) => core.styleSelection('opacity', v === '1' ? null : v));
      core.onClick('pic-replace', () => replacePicture());
      onChoice('pic-fit', (v) => core.styleSelection('object-fit', v));
      onChoice('pic-radius', (v) => core.styleSelection('border-radius', v));
      core.onClick('pic-alt', () => altText());
      core.onClick('tbl-header', () => withSelectedTable((table) => toggleHeaderRow(table)));
      onChoice('tbl-density', (v) => {
        if (v === '') return;
        withSelectedTable((table) => {
          for (const cell of table.querySelectorAll('th, td')) cell.style.setProperty('padding', v);
        });
      });
    }

    return Object.freeze({
      refreshOutline, refreshSelectionPane, toggleSelectionPane, closeSelectionPane, drawSelectionPane,
      syncArrangeBoxes, syncMultiControls, alignSelection, distributeSelection, moveSelection, groupSelection, ungroupSelection,
      changeTransform, moveEach, withSelectedTable, withSelectedList, stepFontSize, stepIndent, clearFormatting,
      initArrangeAndAnimate, initFontAndParagraph, initListControls, initTableControls, initContextualPanels,
    });
  }

  root.FormatPanels = Object.freeze({
    install, outlineRows, outlineLabel, selectionPaneRows, paneLabel, makeTable, toggleHeaderRow, fontStep,
    FONT_STEPS, BULLET_STYLES, CLEARABLE,
  });
})(typeof window !== 'undefined' ? window : globalThis);
