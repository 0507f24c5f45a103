/* The Insert galleries: shapes, elements, the element pane and its drag
 * onto the canvas, the dock's tabs and the icon picker. */
Editor.controller('galleries', function (ctx) {
  'use strict';

  const { el, messageOf, toast, onClick } = ctx.common;

  function escapeText(text) {
    return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  }

  function pickElement(item) {
    if (item.pick === 'image') {
      ctx.clipboard.importImage();
      return;
    }
    ctx.placement.insertElement('\n' + item.html + '\n');
    toast(item.name + ' inserted', 'success');
  }

  function elementItems() {
    const E = window.Elements;
    if (!E || !Array.isArray(E.ELEMENTS)) return [];
    return E.ELEMENTS.map((e) => ({
      id: e.id || e.name, name: e.name, icon: escapeText(e.icon), category: e.category, html: e.html, pick: e.pick,
    }));
  }

  function initShapesGallery() {
    const S = window.Shapes;
    const G = window.RibbonGallery;
    if (!S || !G || !Array.isArray(S.SHAPES)) return;
    const items = S.SHAPES.map((shape) => ({ id: shape.id || shape.name, name: shape.name, icon: escapeText(shape.icon), shape }));
    const onPick = (item) => {
      ctx.placement.insertIntoSlide(S.markup(item.shape, { onSlide: true }));
      toast(item.name + ' inserted', 'success');
    };
    for (const [expander, panel, prefix] of [['home-btn-shapes', 'home-shapes-gallery', 'home-'], ['btn-shapes', 'shapes-gallery', '']]) {
      if (!el(expander) || !el(panel)) continue;
      G.create({ expander: el(expander), panel: el(panel), items, inline: 0, idPrefix: prefix, onPick });
      ctx.wired.add(expander);
    }
  }

  function initElementsGallery() {
    const G = window.RibbonGallery;
    const items = elementItems();
    if (!G || items.length === 0 || !el('btn-elements') || !el('elements-gallery')) return;
    G.create({
      expander: el('btn-elements'), panel: el('elements-gallery'), strip: el('elements-strip'), items, inline: 4,
      groups: Array.from(window.Elements.CATEGORIES), onPick: pickElement,
    });
    ctx.wired.add('btn-elements');
    const strip = el('elements-strip');
    if (strip) for (const tile of strip.querySelectorAll('button[id]')) ctx.wired.add(tile.id);
  }

  let draggedElement = null;

  function initElementLibrary() {
    const list = el('element-list');
    const items = elementItems();
    if (!list || items.length === 0) return;
    const search = el('element-search');
    const draw = () => {
      const q = search ? search.value.trim().toLowerCase() : '';
      list.replaceChildren();
      for (const category of window.Elements.CATEGORIES) {
        const members = items.filter((i) => i.category === category &&
          (q === '' || i.name.toLowerCase().includes(q) || i.category.toLowerCase().includes(q)));
        if (members.length === 0) continue;
        const head = document.createElement('div');
        head.className = 'element-group';
        head.textContent = category;
        list.appendChild(head);
        for (const item of members) {
          const b = document.createElement('button');
          b.type = 'button';
          b.className = 'element-item';
          b.draggable = true;
          b.title = item.name;
          const icon = document.createElement('span');
          icon.className = 'element-icon';
          icon.innerHTML = item.icon;
          const name = document.createElement('span');
          name.className = 'element-name';
          name.textContent = item.name;
          b.append(icon, name);
          b.addEventListener('click', () => pickElement(item));
          b.addEventListener('dragstart', (e) => {
            e.dataTransfer.setData('text/plain', item.html);
            e.dataTransfer.effectAllowed = 'copy';
            draggedElement = item;
          });
          b.addEventListener('dragend', () => { draggedElement = null; });
          list.appendChild(b);
        }
      }
    };
    if (search) search.addEventListener('input', draw);
    draw();
  }

  function initCanvasDrop() {
    const stack = el('canvas-stack');
    if (!stack) return;
    stack.addEventListener('dragover', (e) => {
      // Files and text from elsewhere keep their own handling.
      if (!draggedElement) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = 'copy';
      stack.classList.add('drop-target');
    });
    stack.addEventListener('dragleave', () => stack.classList.remove('drop-target'));
    stack.addEventListener('drop', (e) => {
      stack.classList.remove('drop-target');
      if (!draggedElement) return;
      e.preventDefault();
      const item = draggedElement;
      draggedElement = null;
      if (item.pick === 'image') {
        ctx.clipboard.importImage();
        return;
      }
      const placed = ctx.selection.canvasSelection() && ctx.canvasEdits.mutateSelection((node) => ctx.placement.insertAfter(node, item.html));
      if (!placed) ctx.placement.setBody(ctx.panes.getCMValue('body') + '\n' + item.html + '\n');
      toast(item.name + ' added', 'success');
    });
  }

  function initDockTabs() {
    const tabs = Array.from(document.querySelectorAll('.dock-tab'));
    for (const tab of tabs) {
      tab.addEventListener('click', () => {
        for (const other of tabs) other.classList.toggle('active', other === tab);
        for (const pane of document.querySelectorAll('.dock-pane')) pane.classList.toggle('active', pane.id === 'dock-' + tab.dataset.dock);
      });
    }
  }

  const ICON_PAGE = 240;
  const iconPicker = { activeSet: 'bootstrap', query: '' };

  function drawIconSets() {
    const I = window.IconLib;
    const sets = el('icon-sets');
    if (!sets) return;
    const counts = I.counts();
    sets.replaceChildren(...I.SETS.map((set) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.className = 'template-cat' + (set.key === iconPicker.activeSet ? ' active' : '');
      b.textContent = set.label + ' (' + (counts[set.key] || 0) + ')';
      b.addEventListener('click', () => {
        iconPicker.activeSet = set.key;
        drawIconSets();
        drawIcons();
      });
      return b;
    }));
  }

  function drawIcons() {
    const I = window.IconLib;
    const grid = el('icon-grid');
    if (!grid) return;
    const names = I.search(iconPicker.activeSet, iconPicker.query);
    const shown = names.slice(0, ICON_PAGE);
    grid.replaceChildren(...shown.map((name) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.className = 'icon-tile';
      b.title = name;
      b.innerHTML = I.preview(iconPicker.activeSet, name, 22);
      b.addEventListener('click', () => {
        ctx.placement.insertIntoSlide(I.markup(iconPicker.activeSet, name));
        el('icon-modal').classList.add('hidden');
        toast(name + ' inserted', 'success');
      });
      return b;
    }));
    const note = el('icon-note');
    if (note) {
      note.textContent = names.length > shown.length
        ? 'Showing ' + shown.length + ' of ' + names.length + ' matches. Refine the search to see more.'
        : names.length + (names.length === 1 ? ' icon.' : ' icons.');
    }
  }

  async function openIconPicker() {
    const modal = el('icon-modal');
    const note = el('icon-note');
    modal.classList.remove('hidden');
    if (note) note.textContent = 'Loading icons...';
    try {
      await window.IconLib.load();
    } catch (err) {
      if (note) note.textContent = 'Could not load the icon set: ' + messageOf(err);
      return;
    }
    drawIconSets();
    drawIcons();
    const search = el('icon-search');
    if (search) search.focus();
  }

  function initIconPicker() {
    if (!window.IconLib || !el('icon-modal') || !el('icon-grid')) return;
    onClick('btn-insert-icon', () => openIconPicker());
    const search = el('icon-search');
    if (search) {
      search.addEventListener('input', () => {
        iconPicker.query = search.value;
        drawIcons();
      });
    }
    const close = el('icon-close');
    if (close) close.addEventListener('click', () => el('icon-modal').classList.add('hidden'));
  }

  return Object.freeze({
    initShapesGallery,
    initElementsGallery,
    initElementLibrary,
    initCanvasDrop,
    initDockTabs,
    initIconPicker,
  });
});
