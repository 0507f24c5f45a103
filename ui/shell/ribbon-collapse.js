/* OvraRibbonCollapse: folds the ribbon to its tab strip. Folded, picking a
 * tab drops that tab's panel over the document as an overlay, which leaves
 * the document where it is; the choice is kept across starts.
 *
 * The application keeps choosing the active tab; this module only decides
 * whether the panel area is in the flow, over the document, or away.
 */
(function (root) {
  'use strict';

  const doc = root.document;
  if (!doc) return;

  const started = new WeakMap();
  const NS = 'http://www.w3.org/2000/svg';
  const GLYPHS = [
    ['rc-up', 'M4 10l4-4 4 4'],
    ['rc-pin', 'M6 2h4M7 2v4L5 9h6L9 6V2M8 9v5'],
  ];
  const USABLE = 'button, a[href], input, select, textarea, summary, [tabindex]';
  const CHOOSING_INPUTS = ['checkbox', 'radio', 'button', 'submit'];

  function resolve(value, fallback) {
    if (!value) return fallback;
    if (typeof value === 'string') return doc.querySelector(value);
    return value;
  }

  function readStored(key) {
    if (!key) return null;
    try {
      return root.localStorage.getItem(key);
    } catch (_) {
      return null;
    }
  }

  function store(key, value) {
    if (!key) return;
    try {
      root.localStorage.setItem(key, value);
    } catch (_) { /* a locked-down profile keeps the state for this page only */ }
  }

  function makeToggle(content) {
    const button = doc.createElement('button');
    button.type = 'button';
    button.className = 'ribbon-collapse-btn';
    button.setAttribute('aria-controls', content.id);
    for (const [cls, d] of GLYPHS) {
      const svg = doc.createElementNS(NS, 'svg');
      svg.setAttribute('class', cls);
      svg.setAttribute('viewBox', '0 0 16 16');
      svg.setAttribute('width', '14');
      svg.setAttribute('height', '14');
      svg.setAttribute('fill', 'none');
      svg.setAttribute('stroke', 'currentColor');
      svg.setAttribute('stroke-width', '1.6');
      svg.setAttribute('stroke-linecap', 'round');
      svg.setAttribute('stroke-linejoin', 'round');
      svg.setAttribute('aria-hidden', 'true');
      const path = doc.createElementNS(NS, 'path');
      path.setAttribute('d', d);
      svg.appendChild(path);
      button.appendChild(svg);
    }
    content.appendChild(button);
    return button;
  }

  function init(opts) {
    const options = opts || {};
    const ribbon = resolve(options.ribbon, doc.querySelector('.ribbon'));
    if (!ribbon) return null;
    if (started.has(ribbon)) return started.get(ribbon);
    const tabs = resolve(options.tabs, ribbon.querySelector('.ribbon-tabs'));
    const content = resolve(options.content, ribbon.querySelector('.ribbon-content'));
    if (!tabs || !content) return null;
    const key = options.storageKey || null;
    const destination = options.destination || '[data-destination], [data-tab="file"]';
    const keep = options.keep || null;
    const onChange = typeof options.onChange === 'function' ? options.onChange : null;

    if (!content.id) content.id = 'ribbon-content';
    const toggleButton = makeToggle(content);

    const stored = readStored(key);
    let collapsed = stored === '1' ? true : stored === '0' ? false : !!options.collapsed;
    let open = false;
    let returnTo = null;

    const activeTab = () => tabs.querySelector('.ribbon-tab.active');
    const isDestination = (tab) => !!tab && tab.matches(destination);

    function paint() {
      ribbon.classList.toggle('is-collapsed', collapsed);
      ribbon.classList.toggle('is-open', collapsed && open);
      toggleButton.setAttribute('aria-expanded', collapsed ? 'false' : 'true');
      toggleButton.setAttribute('aria-label', collapsed ? 'Expand the ribbon' : 'Collapse the ribbon');
      toggleButton.title = (collapsed ? 'Keep the ribbon open' : 'Collapse the ribbon') + ' (Ctrl+F1)';
      const away = collapsed && !open;
      content.setAttribute('aria-hidden', away ? 'true' : 'false');
      content.inert = away;
    }

    function changed() {
      paint();
      if (onChange) {
        try {
          onChange({ collapsed, open: collapsed && open });
        } catch (err) {
          if (root.console) root.console.warn('ribbon collapse: onChange failed:', err);
        }
      }
      if (root.RibbonFit && typeof root.RibbonFit.relayout === 'function') root.RibbonFit.relayout();
    }

    function firstUsable() {
      const panel = content.querySelector('.ribbon-panel.active');
      if (!panel) return null;
      return Array.from(panel.querySelectorAll(USABLE)).find((e) => !e.disabled && e.tabIndex >= 0 &&
        e.getClientRects().length > 0 && root.getComputedStyle(e).visibility !== 'hidden') || null;
    }

    function openOverlay(byKeyboard) {
      if (!collapsed) return;
      if (!open) {
        const focused = doc.activeElement;
        if (focused && focused !== doc.body && !ribbon.contains(focused)) returnTo = focused;
        open = true;
        changed();
      }
      if (byKeyboard) {
        const first = firstUsable();
        if (first) first.focus();
      }
    }

    function closeOverlay(giveBack) {
      if (!open) return;
      const focused = doc.activeElement;
      const inside = !!focused && ribbon.contains(focused) && focused !== toggleButton;
      for (const d of content.querySelectorAll('details[open]')) d.open = false;
      open = false;
      changed();
      if (giveBack !== false && inside) {
        const target = returnTo && returnTo.isConnected ? returnTo : activeTab();
        if (target) target.focus();
      }
      returnTo = null;
    }

    function setCollapsed(value) {
      const next = !!value;
      if (next === collapsed) return;
      const onToggle = doc.activeElement === toggleButton;
      closeOverlay(true);
      collapsed = next;
      open = false;
      store(key, collapsed ? '1' : '0');
      changed();
      if (collapsed && onToggle) {
        const tab = activeTab();
        if (tab) tab.focus();
      }
    }

    const toggle = () => setCollapsed(!collapsed);

    toggleButton.addEventListener('click', toggle);

    let closingActive = false;
    tabs.addEventListener('click', (e) => {
      const tab = e.target instanceof root.Element ? e.target.closest('.ribbon-tab') : null;
      closingActive = !!tab && tab.classList.contains('active') && collapsed && open && !isDestination(tab);
    }, true);
    tabs.addEventListener('click', (e) => {
      const tab = e.target instanceof root.Element ? e.target.closest('.ribbon-tab') : null;
      if (!tab || !collapsed) return;
      if (isDestination(tab)) closeOverlay(false);
      else if (closingActive) closeOverlay(true);
      else openOverlay(e.detail === 0);
      closingActive = false;
    });
    tabs.addEventListener('dblclick', (e) => {
      const tab = e.target instanceof root.Element ? e.target.closest('.ribbon-tab') : null;
      if (tab && !isDestination(tab)) toggle();
    });

    function popupStillOpen() {
      if (content.querySelector('details[open]')) return true;
      if (Array.from(content.querySelectorAll('.ribbon-gallery')).some((g) => !g.hidden && !g.classList.contains('hidden'))) return true;
      return !!content.querySelector('[aria-haspopup]:not([aria-haspopup="false"])[aria-expanded="true"]');
    }

    // A control that only opens something to choose from keeps the overlay.
    function opensChoice(control) {
      const target = control.matches('label') && control.control ? control.control : control;
      if (target.closest('summary') || target.closest('[data-keep-ribbon]')) return true;
      if (target.matches('select, textarea')) return true;
      if (target.matches('input') && !CHOOSING_INPUTS.includes(target.type)) return true;
      const popup = target.closest('[aria-haspopup]');
      return !!popup && popup.getAttribute('aria-haspopup') !== 'false';
    }

    content.addEventListener('click', (e) => {
      if (!collapsed || !open || !(e.target instanceof root.Element)) return;
      const control = e.target.closest('button, [role="button"], label, input, a, .ribbon-btn');
      if (!control || control === toggleButton || !content.contains(control) || opensChoice(control)) return;
      root.setTimeout(() => {
        const details = control.closest('details');
        if (details) details.open = false;
        if (!popupStillOpen()) closeOverlay(true);
      }, 0);
    });

    content.addEventListener('change', (e) => {
      if (!collapsed || !open) return;
      const t = e.target;
      if (t instanceof root.HTMLSelectElement || (t instanceof root.HTMLInputElement && t.type === 'color')) {
        root.setTimeout(() => closeOverlay(true), 0);
      }
    });

    doc.addEventListener('pointerdown', (e) => {
      if (!collapsed || !open || !(e.target instanceof root.Node)) return;
      if (ribbon.contains(e.target)) return;
      if (keep && e.target instanceof root.Element && e.target.closest(keep)) return;
      closeOverlay(false);
    }, true);

    root.addEventListener('blur', () => {
      const check = () => {
        const active = doc.activeElement;
        if (active && active.tagName === 'IFRAME') closeOverlay(false);
      };
      check();
      root.setTimeout(check, 0);
    });

    function handleKey(e) {
      if (e.key === 'F1' && e.ctrlKey && !e.altKey && !e.shiftKey && !e.metaKey) {
        toggle();
        e.preventDefault();
        e.stopPropagation();
        return true;
      }
      if (e.key === 'Escape' && collapsed && open) {
        const opened = Array.from(content.querySelectorAll('details[open]'));
        const innermost = opened.find((d) => !opened.some((o) => o !== d && d.contains(o)));
        if (innermost) {
          innermost.open = false;
          const summary = innermost.querySelector(':scope > summary');
          if (summary) summary.focus();
        } else {
          closeOverlay(true);
        }
        e.preventDefault();
        e.stopPropagation();
        return true;
      }
      return false;
    }

    doc.addEventListener('keydown', handleKey, true);

    paint();

    const api = Object.freeze({
      toggle,
      collapse: () => setCollapsed(true),
      expand: () => setCollapsed(false),
      open: () => openOverlay(false),
      close: () => closeOverlay(true),
      isCollapsed: () => collapsed,
      isOpen: () => collapsed && open,
      handleKey,
    });
    started.set(ribbon, api);
    return api;
  }

  root.OvraRibbonCollapse = Object.freeze({ init });
})(typeof window !== 'undefined' ? window : globalThis);
