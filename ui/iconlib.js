/* IconLib: the icons of two icon sets, inserted as inline SVG (not an icon
 * font, not a sprite reference), so a slide carries the shape and renders in
 * any browser with nothing else present.
 *
 * The data file is large and most sessions never open the picker, so it is
 * fetched the first time it is asked for, once however many ask at the same
 * time, and kept for the page's life; a failed load is forgotten so the next
 * call tries again.
 */
(function (root, factory) {
  'use strict';
  const IconLib = factory(root);
  if (typeof module === 'object' && module && module.exports) {
    module.exports = IconLib;
  } else {
    root.IconLib = IconLib;
  }
})(typeof window !== 'undefined' ? window : globalThis, function (root) {
  'use strict';

  const SOURCE = 'vendor/icons/icon-data.json';
  const SETS = Object.freeze([
    Object.freeze({ key: 'bootstrap', label: 'Bootstrap' }),
    Object.freeze({ key: 'material', label: 'Material' }),
  ]);

  let data = null;
  let pending = null;

  function own(object, key) {
    return !!object && typeof object === 'object' && Object.prototype.hasOwnProperty.call(object, key);
  }

  function escapeAttr(value) {
    return String(value).replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  }

  /** A promise of the icon data. */
  function load() {
    if (data) return Promise.resolve(data);
    if (pending) return pending;
    const request = Promise.resolve().then(() => root.fetch(SOURCE)).then((reply) => {
      if (!reply || !reply.ok) throw new Error('icon data unavailable (' + (reply ? reply.status : 'no reply') + ')');
      return reply.json();
    }).then((parsed) => {
      if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) throw new Error('icon data unavailable (not icon data)');
      data = parsed;
      pending = null;
      return data;
    }, (err) => {
      pending = null;
      throw err;
    });
    pending = request;
    return request;
  }

  function setOf(key) {
    return data && own(data, key) && data[key] && own(data[key], 'icons') ? data[key] : null;
  }

  /** Icon names of a set holding the query, in the data's order. */
  function search(setKey, query, limit) {
    const set = setOf(setKey);
    if (!set) return [];
    const q = typeof query === 'string' ? query.trim().toLowerCase() : '';
    let names = Object.keys(set.icons);
    if (q !== '') names = names.filter((n) => n.toLowerCase().includes(q));
    const cap = Number(limit);
    if (typeof limit === 'number' && Number.isFinite(cap)) names = names.slice(0, Math.max(0, Math.floor(cap)));
    return names;
  }

  /** {viewBox, parts} of an icon, or null. */
  function shapes(setKey, name) {
    const set = setOf(setKey);
    if (!set || typeof name !== 'string' || !own(set.icons, name) || !Array.isArray(set.icons[name])) return null;
    return { viewBox: set.viewBox, parts: set.icons[name] };
  }

  function partsMarkup(parts) {
    return parts.map((part) => {
      if (part && Array.isArray(part.c)) {
        return '<circle cx="' + escapeAttr(part.c[0]) + '" cy="' + escapeAttr(part.c[1]) + '" r="' + escapeAttr(part.c[2]) + '"/>';
      }
      if (part && typeof part.d === 'string') {
        return '<path ' + (part.r ? 'fill-rule="' + escapeAttr(part.r) + '" ' : '') + 'd="' + escapeAttr(part.d) + '"/>';
      }
      return '';
    }).join('');
  }

  /** A small picker tile, or the empty text. */
  function preview(setKey, name, size) {
    const icon = shapes(setKey, name);
    if (!icon) return '';
    const px = Number.isFinite(Number(size)) && Number(size) > 0 ? Number(size) : 22;
    return '<svg viewBox="' + escapeAttr(icon.viewBox) + '" width="' + px + '" height="' + px +
      '" fill="currentColor" aria-hidden="true">' + partsMarkup(icon.parts) + '</svg>';
  }

  /** The icon for a slide: it takes the colour of what it sits in, so it
   * changes with the deck's theme. The empty text for an unknown name. */
  function markup(setKey, name, options) {
    const icon = shapes(setKey, name);
    if (!icon) return '';
    const opts = options || {};
    const size = opts.size === undefined || opts.size === null || opts.size === '' ? '6vmin' : String(opts.size);
    const color = opts.color === undefined || opts.color === null || opts.color === '' ? 'var(--od-accent)' : String(opts.color);
    return '<svg data-od-role="icon" data-od-icon="' + escapeAttr(setKey + ':' + name) + '" viewBox="' +
      escapeAttr(icon.viewBox) + '" style="' + escapeAttr('width:' + size + ';height:' + size + ';color:' + color + ';') +
      '" fill="currentColor" role="img" aria-label="' + escapeAttr(name.replace(/[-_]/g, ' ')) + '">' +
      partsMarkup(icon.parts) + '</svg>';
  }

  /** Icons per set key; empty before the data is loaded. */
  function counts() {
    const out = {};
    if (!data) return out;
    for (const { key } of SETS) {
      const set = setOf(key);
      if (set) out[key] = Object.keys(set.icons).length;
    }
    return out;
  }

  return Object.freeze({ SOURCE, SETS, load, search, shapes, preview, markup, counts });
});
