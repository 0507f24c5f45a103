/* RegistryMenu: the item list of a menu whose commands live in a command
 * registry. The application says which commands go where; label, icon and
 * where a command applies come from the registry, so a command is named
 * once and never offered where it does not apply.
 */
(function (root) {
  'use strict';

  function serves(command, context) {
    const places = command && command.contexts;
    return Array.isArray(places) && (places.includes(context) || places.includes('any'));
  }

  function build(options) {
    const o = options || {};
    const act = o.act || {};
    const byId = new Map();
    for (const c of o.registry || []) if (c && c.id && !byId.has(c.id)) byId.set(c.id, c);

    const usable = (id) => {
      const c = byId.get(id);
      return c && (o.all || c.phone !== false) && serves(c, o.context) ? c : null;
    };

    const commandItem = (id, overrides) => {
      const c = usable(id);
      if (!c) return null;
      const blocked = typeof act.blocked === 'function' ? act.blocked(id) : false;
      const item = {
        label: c.label,
        icon: c.icon,
        disabled: blocked || false,
        action: () => (typeof act.run === 'function' ? act.run(id) : undefined),
      };
      if (typeof act.active === 'function' && act.active(id) === true) item.checked = true;
      if (overrides) {
        for (const key of Object.keys(overrides)) if (key !== 'command') item[key] = overrides[key];
      }
      return item;
    };

    const entryItem = (entry) => {
      if (entry == null) return null;
      if (typeof entry === 'string') return commandItem(entry, null);
      if (typeof entry !== 'object') return null;
      if (entry.item) return entry.item;
      if (entry.command) return commandItem(entry.command, entry);
      if (entry.group !== undefined) {
        const submenu = (entry.commands || []).map(entryItem).filter(Boolean);
        if (!submenu.length) return null;
        return { label: entry.group, icon: entry.icon, submenu };
      }
      return null;
    };

    const items = [];
    for (const section of o.spec || []) {
      const shown = (section || []).map(entryItem).filter(Boolean);
      if (!shown.length) continue;
      if (items.length) items.push({ separator: true });
      items.push(...shown);
    }
    return items;
  }

  root.RegistryMenu = Object.freeze({ build, serves });
})(typeof window !== 'undefined' ? window : globalThis);
