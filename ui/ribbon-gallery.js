/* RibbonGallery: every ribbon gallery. A few tiles in the ribbon itself
 * and an expander that drops down the full set, grouped by category when
 * asked. The dropdown is built on its first opening, not at start-up.
 */
(function (root) {
  'use strict';

  const INLINE_COUNT = 6;

  function featuredItems(items, featured, inlineCount) {
    const list = Array.isArray(items) ? items : [];
    if (!Array.isArray(featured) || featured.length === 0) {
      return list.slice(0, typeof inlineCount === 'number' ? inlineCount : INLINE_COUNT);
    }
    const out = [];
    for (const id of featured) {
      const item = list.find((it) => it && it.id === id);
      if (item && !out.includes(item)) out.push(item);
    }
    return out;
  }

  function create(opts) {
    const o = opts || {};
    if (!o.expander || !o.panel || !Array.isArray(o.items) || o.items.length === 0) return null;
    const doc = o.expander.ownerDocument;
    const items = o.items;
    const inline = typeof o.inline === 'number' ? o.inline : INLINE_COUNT;
    const prefix = o.idPrefix ? String(o.idPrefix) : '';
    const pick = (item) => {
      if (typeof o.onPick === 'function') o.onPick(item);
    };
    let built = false;

    function tile(item, className, idHead) {
      const b = doc.createElement('button');
      b.type = 'button';
      b.className = className;
      if (item.id != null && item.id !== '') b.id = idHead + prefix + item.id;
      const name = item.name == null ? '' : String(item.name);
      b.title = name;
      b.setAttribute('aria-label', name);
      const icon = doc.createElement('span');
      icon.className = 'gallery-icon';
      // Icon markup is the caller's own drawing (an inline SVG or a swatch).
      icon.innerHTML = item.icon || '';
      b.appendChild(icon);
      return b;
    }

    function decorate(el, item) {
      if (typeof o.decorate === 'function') o.decorate(el, item);
    }

    if (o.strip) {
      o.strip.replaceChildren();
      const labelled = o.strip.classList.contains('labelled');
      for (const item of featuredItems(items, o.featured, inline)) {
        const b = tile(item, 'ribbon-strip-tile', 'strip-');
        if (labelled) {
          const label = doc.createElement('span');
          label.className = 'strip-tile-label';
          label.textContent = item.name == null ? '' : String(item.name);
          b.appendChild(label);
        }
        b.addEventListener('click', () => pick(item));
        decorate(b, item);
        o.strip.appendChild(b);
      }
    }

    function build() {
      if (built) return;
      built = true;
      const groups = Array.isArray(o.groups) && o.groups.length ? o.groups : [null];
      for (const group of groups) {
        const members = group === null ? items : items.filter((it) => it && it.category === group);
        if (!members.length) continue;
        if (group !== null) {
          const head = doc.createElement('div');
          head.className = 'gallery-group';
          head.textContent = String(group);
          o.panel.appendChild(head);
        }
        const rowEl = doc.createElement('div');
        rowEl.className = 'gallery-row';
        for (const item of members) {
          const b = tile(item, 'gallery-tile', 'tile-');
          b.setAttribute('role', 'menuitem');
          const label = doc.createElement('span');
          label.className = 'gallery-label';
          label.textContent = item.name == null ? '' : String(item.name);
          b.appendChild(label);
          b.addEventListener('click', () => {
            close();
            pick(item);
          });
          decorate(b, item);
          rowEl.appendChild(b);
        }
        o.panel.appendChild(rowEl);
      }
    }

    const host = () => (o.expander.closest && o.expander.closest('.ribbon-menu')) || o.expander.parentElement;

    function onDocClick(e) {
      const h = host();
      if (h && h.contains(e.target)) return;
      close();
    }

    function onDocKey(e) {
      if (e.key === 'Escape') close();
    }

    let listening = false;

    function open() {
      build();
      o.panel.classList.remove('hidden');
      o.expander.setAttribute('aria-expanded', 'true');
      if (!listening) {
        doc.addEventListener('click', onDocClick, true);
        doc.addEventListener('keydown', onDocKey, true);
        listening = true;
      }
    }

    function close() {
      o.panel.classList.add('hidden');
      o.expander.setAttribute('aria-expanded', 'false');
      if (listening) {
        doc.removeEventListener('click', onDocClick, true);
        doc.removeEventListener('keydown', onDocKey, true);
        listening = false;
      }
    }

    o.expander.addEventListener('click', (e) => {
      e.stopPropagation();
      if (o.panel.classList.contains('hidden')) open();
      else close();
    });

    return { open, close, build };
  }

  root.RibbonGallery = Object.freeze({ create, featuredItems, INLINE_COUNT });
})(typeof window !== 'undefined' ? window : globalThis);
