/* The editor's menus: a slide's, the slide list's, the canvas's and the
 * code panes'. */
Editor.controller('menus', function (ctx) {
  'use strict';

  const { el, toast } = ctx.common;

  function openMenu(items, x, y, label) {
    const menu = window.ContextMenu;
    if (menu && typeof menu.open === 'function') menu.open(items, { x, y, label });
  }

  function buildMenu(facts, actions) {
    const D = window.DeckMenu;
    const C = window.DeckCommands;
    if (!D || typeof D.build !== 'function' || !C) return null;
    return D.build(C.COMMANDS, facts, actions);
  }

  function openSlideMenu(index, x, y) {
    const items = buildMenu({
      context: 'slide',
      first: index === 0,
      last: index >= ctx.totalSlides - 1,
      hasSection: typeof ctx.sectionNames[index] === 'string' && ctx.sectionNames[index] !== '',
    }, {
      newSlide: () => ctx.slideCommands.addSlideAfter(index),
      duplicate: () => ctx.slideCommands.duplicateSlide(index),
      moveUp: () => ctx.slideCommands.moveSlide(index, -1),
      moveDown: () => ctx.slideCommands.moveSlide(index, 1),
      addSection: () => ctx.sections.openSectionDialog('Add section', 'Add', '', index),
      remove: () => ctx.slideCommands.deleteSlide(index),
    });
    if (items) openMenu(items, x, y, 'Slide ' + (index + 1));
  }

  function commandControl(id) {
    const C = window.DeckCommands;
    const command = C ? C.COMMANDS.find((c) => c.id === id) : null;
    return command ? el(command.control) : null;
  }

  const TABLE_TAGS = new Set(['table', 'td', 'th', 'tr', 'thead', 'tbody', 'tfoot', 'caption']);
  // Objects drawn from their data (a chart's binding, a diagram's words, an
  // equation's source), which a text edit would only scribble over.
  const DRAWN_ROLES = new Set(['chart', 'diagram', 'equation', 'model']);

  // Which of the menus a right-click on the slide gets: text while text is
  // edited, else by what is selected.
  function canvasContext(report, sel) {
    if (report.editable) return 'text';
    const role = sel ? sel.role : null;
    const tag = sel ? String(sel.tag || '').toLowerCase() : '';
    if (role === 'image' || tag === 'img') return 'image';
    if (role === 'table' || TABLE_TAGS.has(tag)) return 'table';
    return 'shape';
  }

  // The slide's own menu for a right-click the canvas reported: its items
  // press the ribbon's buttons, so each does what the ribbon does with the
  // selection the right-click made, and shows on when that button is.
  function menuCanvasItems(report) {
    const p = report || {};
    const sel = ctx.selection.canvasSelection();
    const canvas = ctx.canvas;
    const inFrame = (command) => () => {
      if (canvas) canvas.editCommand(command);
    };
    const drawn = !!sel && (DRAWN_ROLES.has(sel.role) || String(sel.tag || '').toLowerCase() === 'math');
    return buildMenu({ context: canvasContext(p, sel), hasSelection: !!sel, selected: !!p.selected, drawn }, {
      editText: () => {
        if (canvas && sel && Array.isArray(sel.path)) canvas.editPath(sel.path);
      },
      selectParent: () => {
        if (canvas) canvas.selectParent();
      },
      cut: inFrame('cut'),
      copy: inFrame('copy'),
      paste: inFrame('paste'),
      selectAll: inFrame('selectAll'),
      run: (id) => {
        const control = commandControl(id);
        if (control && !control.disabled) control.click();
      },
      blocked: (id) => {
        if (!sel) return 'Click an element on the slide first.';
        const control = commandControl(id);
        return !control || control.disabled ? 'This is not available here.' : false;
      },
      active: (id) => {
        const control = commandControl(id);
        return !!control && (control.classList.contains('active') || control.getAttribute('aria-pressed') === 'true');
      },
    }) || [];
  }

  function openCanvasMenu(p) {
    if (!ctx.canvas || !p) return;
    const items = menuCanvasItems(p);
    if (items.length) openMenu(items, p.x, p.y, 'Slide');
  }

  function showSlideListMenu(x, y) {
    const items = buildMenu({ context: 'slides' }, { newSlide: () => ctx.slideCommands.addSlideAfter(ctx.totalSlides - 1) });
    if (items) openMenu(items, x, y, 'Slides');
  }

  // ---- the code panes' menu ------------------------------------------------------------------

  function paneAt(target) {
    if (!target || !target.closest) return null;
    const box = target.closest('.struct-pane');
    if (!box) return null;
    const key = box.id.replace(/^pane-/, '');
    return ctx.PANES.some((p) => p.key === key) ? key : null;
  }

  function menuPasteRefused() {
    toast('Paste with Ctrl+V. The clipboard is only readable from a keystroke.', 'info');
  }

  function paneMenuItems(key) {
    const cm = ctx.cmInstances[key];
    const area = ctx.panes.textareaOf(key);
    const readOnly = cm ? !!cm.getOption('readOnly') : !!(area && area.readOnly);
    const selection = cm ? cm.getSelection() : area ? area.value.slice(area.selectionStart, area.selectionEnd) : '';
    const focus = () => (cm ? cm.focus() : area && area.focus());
    const replace = (text) => {
      if (cm) cm.replaceSelection(text);
      else if (area) area.setRangeText(text, area.selectionStart, area.selectionEnd, 'end');
    };
    return [
      { label: 'Cut', shortcut: 'Mod+X',
        disabled: readOnly ? 'This editor is read-only.' : selection === '' ? 'Select some code to cut it.' : false,
        action: async () => {
          if (await ctx.clipboard.copyText(selection)) replace('');
          focus();
        } },
      { label: 'Copy', shortcut: 'Mod+C', disabled: selection === '' ? 'Select some code to copy it.' : false,
        action: async () => {
          await ctx.clipboard.copyText(selection);
          focus();
        } },
      { label: 'Paste', shortcut: 'Mod+V', disabled: readOnly ? 'This editor is read-only.' : false,
        action: async () => {
          focus();
          try {
            replace(await navigator.clipboard.readText());
          } catch (_) {
            menuPasteRefused();
          }
        } },
      { separator: true },
      { label: 'Select All', shortcut: 'Mod+A', disabled: false,
        action: () => {
          focus();
          if (cm) cm.execCommand('selectAll');
          else if (area) area.select();
        } },
    ];
  }

  // The window's menu for the code panes, and the slide's menu for other
  // modules, through the page global they look for.
  function installMenus() {
    installPaneMenu();
    window.DeckContextMenus = Object.freeze({ canvas: menuCanvasItems });
  }

  function installPaneMenu() {
    const menu = window.ContextMenu;
    if (!menu || typeof menu.install !== 'function') return;
    menu.install({
      label: 'Deck',
      provide: (e, target) => {
        const key = paneAt(target || e.target);
        return key ? paneMenuItems(key) : null;
      },
    });
  }

  return Object.freeze({
    openMenu,
    openSlideMenu,
    menuCanvasItems,
    openCanvasMenu,
    showSlideListMenu,
    menuPasteRefused,
    installMenus,
  });
});
