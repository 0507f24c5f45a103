/* ContextMenu: the one right-click menu of the window.
 *
 * Draws a menu from plain item records at the pointer, with submenus,
 * keyboard control and disabled items that say why; takes over right-clicks
 * and the menu keys in a document (the engine's own menu never shows); and
 * offers a text menu of its own (Cut, Copy, Paste, Select All) for fields
 * the application has nothing for. Item labels are put in as text, icons
 * only from the shell's own icon set.
 */
(function (root) {
  'use strict';

  const EDGE = 4;
  const TEXT_TYPES = ['text', 'search', 'email', 'url', 'tel', 'password', 'number'];
  const GLYPHS = { Mod: '\u2318', Shift: '\u21e7', Alt: '\u2325', Ctrl: '\u2303', Delete: '\u232b' };
  const CANNOT_EDIT = 'This field cannot be edited.';
  const SECRET = 'A password is not copied out of its field.';

  // ---- pure rules ---------------------------------------------------------

  function isMac() {
    const nav = root.navigator;
    return !!nav && /mac/i.test(String(nav.platform || ''));
  }

  function shortcut(description, mac) {
    if (!description) return '';
    const text = String(description);
    if (mac) return text.split('+').map((k) => (Object.prototype.hasOwnProperty.call(GLYPHS, k) ? GLYPHS[k] : k)).join('');
    return text.split('+').map((k) => (k === 'Mod' ? 'Ctrl' : k)).join('+');
  }

  function keyShortcuts(description, mac) {
    return String(description).split('+').map((k) => (k === 'Mod' ? (mac ? 'Meta' : 'Control') : k)).join('+');
  }

  // Where a menu of w by h goes: a root menu at the pointer (x, y), a
  // submenu beside its item's rectangle `beside`; always inside the window.
  function place(x, y, w, h, vw, vh, beside) {
    let left;
    let top;
    if (beside) {
      left = beside.right - 2;
      if (left + w > vw - EDGE) left = beside.left - w + 2;
      top = beside.top - 4;
    } else {
      left = x;
      top = y;
      if (left + w > vw - EDGE) left = x - w;
      if (top + h > vh - EDGE) top = y - h;
    }
    left = Math.max(EDGE, Math.min(left, vw - w - EDGE));
    top = Math.max(EDGE, Math.min(top, vh - h - EDGE));
    return { left: Math.round(left), top: Math.round(top) };
  }

  const itemOf = (entry) => (entry && entry.item) || entry;
  const isSeparator = (entry) => !entry || !!entry.separator;
  const isOff = (entry) => !!itemOf(entry).disabled;

  function step(items, from, delta) {
    const n = items ? items.length : 0;
    if (!n) return -1;
    const d = delta < 0 ? -1 : 1;
    let i = from >= 0 && from < n ? from : (d > 0 ? -1 : n);
    for (let k = 0; k < n; k += 1) {
      i = (((i + d) % n) + n) % n;
      if (!isSeparator(items[i])) return i;
    }
    return -1;
  }

  // The first item that can be used; when none can, the first item, so
  // that its reason can be read.
  function firstUsable(items) {
    const list = items || [];
    const usable = list.findIndex((e) => !isSeparator(e) && !isOff(e));
    return usable >= 0 ? usable : list.findIndex((e) => !isSeparator(e));
  }

  // The text field a target is in: an input of a text kind, a text area,
  // or an editable area; null for anything else.
  function editableFrom(target) {
    let el = target;
    if (el && el.nodeType === 3) el = el.parentElement;
    if (!el || el.nodeType !== 1 || typeof el.closest !== 'function') return null;
    const field = el.closest('input, textarea');
    if (field) {
      if (field.tagName === 'TEXTAREA') return field;
      const type = String(field.getAttribute('type') || 'text').toLowerCase();
      return TEXT_TYPES.includes(type) ? field : null;
    }
    if (!el.isContentEditable) return null;
    for (let at = el; at && at.nodeType === 1; at = at.parentElement) {
      if (at.hasAttribute('contenteditable') && at.isContentEditable) return at;
    }
    return null;
  }

  const isFormField = (field) => field.tagName === 'INPUT' || field.tagName === 'TEXTAREA';

  function textState(field) {
    if (isFormField(field)) {
      let selected = false;
      try {
        selected = field.selectionStart != null && field.selectionStart !== field.selectionEnd;
      } catch (_) {
        selected = false;
      }
      return {
        writable: !field.disabled && !field.readOnly,
        selected,
        secret: field.tagName === 'INPUT' && String(field.type || '').toLowerCase() === 'password',
      };
    }
    const doc = field.ownerDocument;
    const sel = doc && typeof doc.getSelection === 'function' ? doc.getSelection() : null;
    const selected = !!(sel && !sel.isCollapsed && sel.rangeCount > 0 && sel.anchorNode && field.contains(sel.anchorNode));
    return { writable: !!field.isContentEditable, selected, secret: false };
  }

  function textItems(field) {
    const s = textState(field);
    let cut = false;
    if (!s.writable) cut = CANNOT_EDIT;
    else if (s.secret) cut = SECRET;
    else if (!s.selected) cut = 'Select some text to cut it.';
    let copy = false;
    if (s.secret) copy = SECRET;
    else if (!s.selected) copy = 'Select some text to copy it.';
    return [
      { label: 'Cut', icon: 'cut', shortcut: 'Mod+X', disabled: cut, action: () => cutOrCopy(field, 'cut') },
      { label: 'Copy', icon: 'copy', shortcut: 'Mod+C', disabled: copy, action: () => cutOrCopy(field, 'copy') },
      { label: 'Paste', icon: 'paste', shortcut: 'Mod+V', disabled: s.writable ? false : CANNOT_EDIT, action: () => paste(field) },
      { separator: true },
      { label: 'Select All', icon: 'selectAll', shortcut: 'Mod+A', disabled: false, action: () => selectAll(field) },
    ];
  }

  // ---- what the text items do ---------------------------------------------

  // The selection of the document a menu was opened over: opening the menu
  // moves the focus, and an editable area loses its selection with it.
  let savedSelection = null;

  function refocus(field) {
    try {
      field.focus({ preventScroll: true });
    } catch (_) {
      /* a field that cannot take the focus is acted on as it is */
    }
    if (isFormField(field) || !savedSelection) return;
    const sel = field.ownerDocument.getSelection();
    if (!sel) return;
    sel.removeAllRanges();
    sel.addRange(savedSelection);
  }

  function selectedText(field) {
    if (isFormField(field)) {
      try {
        return field.value.slice(field.selectionStart, field.selectionEnd);
      } catch (_) {
        return '';
      }
    }
    const sel = field.ownerDocument.getSelection();
    return sel ? String(sel) : '';
  }

  function removeSelection(field) {
    if (isFormField(field)) {
      try {
        field.setRangeText('', field.selectionStart, field.selectionEnd, 'end');
        field.dispatchEvent(new (field.ownerDocument.defaultView.InputEvent)('input', { bubbles: true, inputType: 'deleteByCut' }));
      } catch (_) {
        /* a field without a text selection has nothing to remove */
      }
      return;
    }
    if (!field.ownerDocument.execCommand('delete')) {
      const sel = field.ownerDocument.getSelection();
      if (sel && sel.rangeCount) sel.getRangeAt(0).deleteContents();
    }
  }

  function clipboard() {
    const nav = root.navigator;
    return nav && nav.clipboard ? nav.clipboard : null;
  }

  function cutOrCopy(field, which) {
    refocus(field);
    let done = false;
    try {
      done = field.ownerDocument.execCommand(which);
    } catch (_) {
      done = false;
    }
    if (done) return Promise.resolve();
    const clip = clipboard();
    if (!clip || typeof clip.writeText !== 'function') return Promise.resolve();
    const text = selectedText(field);
    return Promise.resolve()
      .then(() => clip.writeText(text))
      .then(() => {
        if (which === 'cut') {
          refocus(field);
          removeSelection(field);
        }
      })
      .catch(() => {});
  }

  function insert(field, text) {
    if (isFormField(field)) {
      const view = field.ownerDocument.defaultView;
      try {
        field.setRangeText(text, field.selectionStart, field.selectionEnd, 'end');
      } catch (_) {
        field.value = text;
      }
      field.dispatchEvent(new view.InputEvent('input', { bubbles: true, inputType: 'insertFromPaste', data: text }));
      return;
    }
    field.ownerDocument.execCommand('insertText', false, text);
  }

  function paste(field) {
    refocus(field);
    const clip = clipboard();
    const read = clip && typeof clip.readText === 'function'
      ? Promise.resolve().then(() => clip.readText()).catch(() => null)
      : Promise.resolve(null);
    return read.then((text) => {
      if (typeof text === 'string') {
        refocus(field);
        insert(field, text);
        return;
      }
      let done = false;
      try {
        done = field.ownerDocument.execCommand('paste');
      } catch (_) {
        done = false;
      }
      if (!done) announce('This window cannot read the clipboard. Paste with ' + shortcut('Mod+V', isMac()) + '.');
    });
  }

  function selectAll(field) {
    refocus(field);
    if (isFormField(field)) {
      field.select();
      return;
    }
    const doc = field.ownerDocument;
    const range = doc.createRange();
    range.selectNodeContents(field);
    const sel = doc.getSelection();
    sel.removeAllRanges();
    sel.addRange(range);
  }

  function announce(text) {
    const doc = root.document;
    if (!doc || !doc.body) return;
    let live = doc.getElementById('context-menu-live');
    if (!live) {
      live = doc.createElement('div');
      live.id = 'context-menu-live';
      live.className = 'context-menu-live';
      live.setAttribute('role', 'status');
      doc.body.appendChild(live);
    }
    live.textContent = text;
  }

  // ---- drawing ------------------------------------------------------------

  function iconMarkup(name) {
    const set = root.ShellIcons || root.Icons;
    const icons = set && set.ICONS;
    return icons && Object.prototype.hasOwnProperty.call(icons, name) ? icons[name] : '';
  }

  function drawItem(doc, item) {
    const b = doc.createElement('button');
    b.type = 'button';
    b.tabIndex = -1;
    b.className = 'context-menu-item' + (item.danger ? ' danger' : '');
    if (typeof item.checked === 'boolean') {
      b.setAttribute('role', 'menuitemcheckbox');
      b.setAttribute('aria-checked', item.checked ? 'true' : 'false');
    } else {
      b.setAttribute('role', 'menuitem');
    }
    if (item.submenu) {
      b.setAttribute('aria-haspopup', 'menu');
      b.setAttribute('aria-expanded', 'false');
    }
    if (item.disabled) {
      b.setAttribute('aria-disabled', 'true');
      if (typeof item.disabled === 'string') {
        b.title = item.disabled;
        b.setAttribute('aria-description', item.disabled);
      }
    }
    const mac = isMac();
    if (item.shortcut) b.setAttribute('aria-keyshortcuts', keyShortcuts(item.shortcut, mac));

    const icon = doc.createElement('span');
    icon.className = 'context-menu-icon';
    icon.setAttribute('aria-hidden', 'true');
    if (item.swatch) {
      const swatch = doc.createElement('span');
      swatch.className = 'context-menu-swatch';
      swatch.style.background = String(item.swatch);
      icon.appendChild(swatch);
    } else {
      icon.innerHTML = iconMarkup(item.checked === true ? 'check' : item.icon);
    }
    const label = doc.createElement('span');
    label.className = 'context-menu-label';
    label.textContent = item.label == null ? '' : String(item.label);
    const side = doc.createElement('span');
    if (item.submenu) {
      side.className = 'context-menu-arrow';
      side.textContent = '\u203a';
    } else {
      side.className = 'context-menu-shortcut';
      if (item.shortcut) side.textContent = shortcut(item.shortcut, mac);
      else if (item.swatch && item.checked === true) side.textContent = '\u2713';
    }
    b.append(icon, label, side);
    return b;
  }

  // One level of the open menus: its element, its shown entries and the
  // focused one.
  function draw(items, depth, label) {
    const doc = root.document;
    const menu = doc.createElement('div');
    menu.className = 'context-menu';
    menu.setAttribute('role', 'menu');
    if (label) menu.setAttribute('aria-label', String(label));
    menu.dataset.depth = String(depth);
    const entries = [];
    for (const item of items || []) {
      if (!item) continue;
      if (item.separator) {
        if (!entries.length || entries[entries.length - 1].separator) continue;
        const el = doc.createElement('div');
        el.className = 'context-menu-separator';
        el.setAttribute('role', 'separator');
        entries.push({ separator: true, el });
        continue;
      }
      entries.push({ separator: false, item, el: drawItem(doc, item) });
    }
    while (entries.length && entries[entries.length - 1].separator) entries.pop();
    for (const e of entries) menu.appendChild(e.el);
    return { el: menu, entries, focus: -1, depth, parent: null };
  }

  // ---- the open menus -----------------------------------------------------

  let stack = [];
  let opened = null; // { returnFocus, touch, width }

  function inMenus(node) {
    return stack.some((level) => level.el.contains(node));
  }

  function position(level, x, y, beside) {
    const r = level.el.getBoundingClientRect();
    const at = place(x, y, r.width, r.height, root.innerWidth, root.innerHeight, beside);
    level.el.style.left = at.left + 'px';
    level.el.style.top = at.top + 'px';
  }

  function focusEntry(level, i) {
    if (i < 0 || !level.entries[i]) return;
    level.focus = i;
    level.entries[i].el.focus({ preventScroll: true });
  }

  function closeFrom(depth) {
    while (stack.length > depth) {
      const level = stack.pop();
      level.el.remove();
      if (level.parent) level.parent.el.setAttribute('aria-expanded', 'false');
    }
  }

  function openSubmenu(level, i, moveFocus) {
    const entry = level.entries[i];
    if (!entry || entry.separator || !entry.item.submenu || entry.item.disabled) return;
    const shown = stack[level.depth + 1];
    if (shown && shown.parent === entry) {
      if (moveFocus) focusEntry(shown, firstUsable(shown.entries));
      return;
    }
    closeFrom(level.depth + 1);
    const sub = draw(entry.item.submenu, level.depth + 1, entry.item.label);
    if (!sub.entries.length) return;
    sub.parent = entry;
    root.document.body.appendChild(sub.el);
    wire(sub);
    position(sub, 0, 0, entry.el.getBoundingClientRect());
    entry.el.setAttribute('aria-expanded', 'true');
    stack.push(sub);
    if (moveFocus) focusEntry(sub, firstUsable(sub.entries));
  }

  function back(level) {
    const parent = stack[level.depth - 1];
    closeFrom(level.depth);
    if (parent) focusEntry(parent, parent.focus);
  }

  function activate(level, i) {
    const entry = level.entries[i];
    if (!entry || entry.separator || entry.item.disabled) return;
    if (entry.item.submenu) {
      openSubmenu(level, i, true);
      return;
    }
    close(true);
    if (typeof entry.item.action === 'function') {
      try {
        const done = entry.item.action();
        if (done && typeof done.catch === 'function') done.catch((err) => console.error(err));
      } catch (err) {
        console.error(err);
      }
    }
  }

  function typeAhead(level, key) {
    const n = level.entries.length;
    const letter = key.toLowerCase();
    for (let k = 1; k <= n; k += 1) {
      const i = (((level.focus < 0 ? -1 : level.focus) + k) % n + n) % n;
      const e = level.entries[i];
      if (!e.separator && String(e.item.label || '').toLowerCase().startsWith(letter)) {
        focusEntry(level, i);
        return;
      }
    }
  }

  function onKey(level, e) {
    const entries = level.entries;
    switch (e.key) {
      case 'ArrowDown': focusEntry(level, step(entries, level.focus, 1)); break;
      case 'ArrowUp': focusEntry(level, step(entries, level.focus, -1)); break;
      case 'Home': focusEntry(level, step(entries, -1, 1)); break;
      case 'End': focusEntry(level, step(entries, -1, -1)); break;
      case 'Enter':
      case ' ':
        activate(level, level.focus);
        break;
      case 'ArrowRight': openSubmenu(level, level.focus, true); break;
      case 'ArrowLeft':
        if (level.depth > 0) back(level);
        break;
      case 'Escape':
        if (level.depth > 0) back(level);
        else close(true);
        break;
      case 'Tab': close(true); break;
      default:
        if (e.keyCode === 9) {
          close(true);
          break;
        }
        if (typeof e.key === 'string' && e.key.length === 1 && !e.ctrlKey && !e.metaKey && !e.altKey) {
          typeAhead(level, e.key);
          break;
        }
        return;
    }
    e.preventDefault();
    e.stopPropagation();
  }

  function wire(level) {
    level.el.addEventListener('keydown', (e) => onKey(level, e));
    level.entries.forEach((entry, i) => {
      if (entry.separator) return;
      entry.el.addEventListener('click', (e) => {
        e.preventDefault();
        activate(level, i);
      });
      entry.el.addEventListener('mousemove', () => {
        if (stack.indexOf(level) < 0) return;
        if (level.focus !== i || root.document.activeElement !== entry.el) focusEntry(level, i);
        if (entry.item.submenu && !entry.item.disabled) openSubmenu(level, i, false);
        else closeFrom(level.depth + 1);
      });
    });
  }

  // ---- closing rules while a menu is open ---------------------------------

  function onPress(e) {
    if (!inMenus(e.target)) close(false);
  }

  function onScroll(e) {
    if (opened && opened.touch) return;
    if (!inMenus(e.target)) close(false);
  }

  function onResize() {
    if (opened && opened.touch && root.innerWidth === opened.width) return;
    close(false);
  }

  function onBlur() {
    if (opened && opened.touch) return;
    close(false);
  }

  function listenWhileOpen(on) {
    const doc = root.document;
    const method = on ? 'addEventListener' : 'removeEventListener';
    doc[method]('pointerdown', onPress, true);
    doc[method]('scroll', onScroll, true);
    root[method]('resize', onResize);
    root[method]('blur', onBlur);
  }

  function open(items, options) {
    const o = options || {};
    close(false);
    const doc = root.document;
    if (!doc || !doc.body) return null;
    const level = draw(items, 0, o.label);
    if (!level.entries.length) return null;
    doc.body.appendChild(level.el);
    stack = [level];
    opened = {
      returnFocus: o.returnFocus !== undefined ? o.returnFocus : doc.activeElement,
      touch: !!o.touch,
      width: root.innerWidth,
    };
    wire(level);
    position(level, Number(o.x) || 0, Number(o.y) || 0, null);
    focusEntry(level, firstUsable(level.entries));
    listenWhileOpen(true);
    return level.el;
  }

  function close(restore) {
    if (!stack.length && !opened) return;
    closeFrom(0);
    const was = opened;
    opened = null;
    listenWhileOpen(false);
    const target = was && was.returnFocus;
    if (restore && target && typeof target.focus === 'function' && target.isConnected) {
      try {
        target.focus({ preventScroll: true });
      } catch (_) {
        /* the element can no longer take the focus */
      }
    }
  }

  function isOpen() {
    return stack.length > 0;
  }

  // ---- taking over a document ----------------------------------------------

  // Only the newest offer's answer is shown, in whichever document it came.
  let offers = 0;

  function install(options) {
    const o = options || {};
    const doc = o.doc || root.document;
    if (!doc || typeof doc.addEventListener !== 'function') return () => {};
    const frame = o.frame || null;
    let lastPointer = '';

    const toTop = (x, y) => {
      if (!frame) return { x, y };
      const r = frame.getBoundingClientRect();
      const view = doc.defaultView;
      const iw = view ? view.innerWidth : 0;
      const ih = view ? view.innerHeight : 0;
      const sx = iw > 0 ? r.width / iw : 1;
      const sy = ih > 0 ? r.height / ih : 1;
      return { x: r.left + x * sx, y: r.top + y * sy };
    };

    const offer = (event, target, x, y) => {
      const mine = ++offers;
      let answer = null;
      try {
        answer = typeof o.provide === 'function' ? o.provide(event, target) : null;
      } catch (err) {
        console.error(err);
        answer = null;
      }
      const field = editableFrom(target);
      const sel = typeof doc.getSelection === 'function' ? doc.getSelection() : null;
      const range = sel && sel.rangeCount > 0 ? sel.getRangeAt(0).cloneRange() : null;
      const focused = doc.activeElement;
      const at = toTop(x, y);
      const touch = event.pointerType === 'touch' || lastPointer === 'touch';
      const show = (items) => {
        if (mine !== offers) return;
        let list = Array.isArray(items) && items.length ? items : null;
        if (!list && field) list = textItems(field);
        if (!list) return;
        savedSelection = range;
        open(list, { x: at.x, y: at.y, label: o.label, returnFocus: focused, touch });
      };
      if (answer && typeof answer.then === 'function') answer.then(show, () => show(null));
      else show(answer);
    };

    const onPointer = (e) => {
      lastPointer = e.pointerType || '';
    };
    const onContext = (e) => {
      if (e.defaultPrevented) return;
      e.preventDefault();
      offer(e, e.target, e.clientX, e.clientY);
    };
    const onMenuKey = (e) => {
      if (!((e.key === 'F10' && e.shiftKey) || e.key === 'ContextMenu')) return;
      e.preventDefault();
      const target = doc.activeElement || doc.body;
      const r = target.getBoundingClientRect();
      offer(e, target, r.left + Math.min(24, r.width / 2), r.top + Math.min(r.height, 24));
    };
    doc.addEventListener('pointerdown', onPointer, true);
    doc.addEventListener('contextmenu', onContext);
    doc.addEventListener('keydown', onMenuKey);
    return function remove() {
      doc.removeEventListener('pointerdown', onPointer, true);
      doc.removeEventListener('contextmenu', onContext);
      doc.removeEventListener('keydown', onMenuKey);
    };
  }

  root.ContextMenu = Object.freeze({
    open,
    close,
    install,
    isOpen,
    place,
    step,
    firstUsable,
    shortcut,
    textItems,
    textState,
    editableFrom,
  });
})(typeof window !== 'undefined' ? window : globalThis);
