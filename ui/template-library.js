/* TemplateLibrary: the slide templates the account site serves beside the
 * built-in ones, with a copy kept through the host for when the site cannot
 * be asked.
 *
 * The built-in set is never replaced, only added to, and every failure
 * (no network, a site that is down or not set up, a copy that does not read)
 * ends silently in the same place: the built-in set, with a line in the log.
 * The kept copy is read first and used at once; the request to the site
 * runs behind it, so the template grid never waits on the network when
 * something is already held.
 */
(function (root, factory) {
  'use strict';
  const TemplateLibrary = factory(root);
  if (typeof module === 'object' && module && module.exports) {
    module.exports = TemplateLibrary;
  } else {
    root.TemplateLibrary = TemplateLibrary;
  }
})(typeof window !== 'undefined' ? window : globalThis, function (root) {
  'use strict';

  const REFRESH_AFTER_MS = 86400000;
  // Catalogue templates are slide documents with scripts, so they are
  // fetched only over https, or from this machine.
  const SAFE_SITE = /^(https:\/\/|http:\/\/(127\.0\.0\.1|localhost|\[::1\])(:\d+)?(\/|$))/i;

  let invoke = null;
  let site = null;
  let log = () => {};
  let held = { version: null, templates: [], fetchedAt: 0 };
  let cacheRead = null;

  function now() {
    return root.Date ? root.Date.now() : Date.now();
  }

  function textOr(value, fallback) {
    return value === undefined || value === null || value === false || value === 0 || value === '' ? fallback : String(value);
  }

  function templateOf(item) {
    if (!item || typeof item !== 'object' || Array.isArray(item)) return null;
    if (typeof item.name !== 'string' || item.name === '' || typeof item.html !== 'string' || item.html === '') return null;
    return Object.freeze({
      slug: textOr(item.slug, ''),
      name: item.name,
      category: textOr(item.category, 'Content'),
      description: textOr(item.description, ''),
      html: item.html,
      source: 'platform',
    });
  }

  /** {version, templates} of catalogue text or a parsed value, or null. */
  function readCatalogue(raw) {
    let value = raw;
    if (typeof raw === 'string') {
      try {
        value = JSON.parse(raw);
      } catch (_) {
        return null;
      }
    }
    if (!value || typeof value !== 'object' || Array.isArray(value) || !Array.isArray(value.templates)) return null;
    return {
      version: typeof value.version === 'string' ? value.version : null,
      templates: value.templates.map(templateOf).filter((t) => t !== null),
    };
  }

  function init(context) {
    const c = context || {};
    invoke = typeof c.invoke === 'function' ? c.invoke : null;
    site = typeof c.site === 'function' ? c.site : null;
    if (typeof c.log === 'function') log = c.log;
  }

  async function readCache() {
    if (!invoke) return;
    try {
      const text = await invoke('cached_platform_templates');
      const catalogue = typeof text === 'string' ? readCatalogue(text) : null;
      if (catalogue) held = { version: catalogue.version, templates: catalogue.templates, fetchedAt: 0 };
    } catch (err) {
      log('templates: no usable cache:', err);
    }
  }

  // Asks the site; answers the held list once done, new or as it was.
  async function refresh() {
    if (!site) return held.templates;
    let body;
    try {
      const base = String(await site());
      if (!SAFE_SITE.test(base)) throw new Error('the site address must start with https:// (' + base + ')');
      const reply = await root.fetch(base + '/api/templates/', { credentials: 'omit' });
      if (!reply.ok) return held.templates;
      body = await reply.text();
    } catch (err) {
      log('templates: could not reach the site:', err);
      return held.templates;
    }
    // A sign-in page put in the way by a network portal is no catalogue,
    // and never replaces a good kept copy.
    const catalogue = readCatalogue(body);
    if (!catalogue) return held.templates;
    if (invoke) {
      try {
        await invoke('cache_platform_templates', { payload: body });
      } catch (err) {
        log('templates: could not keep a copy:', err);
      }
    }
    held = { version: catalogue.version, templates: catalogue.templates, fetchedAt: now() };
    return held.templates;
  }

  /** A promise of the catalogue's templates; never fails. With `force`
   * the site is asked and the answer waited for. */
  async function templates(options) {
    const force = !!(options && options.force);
    if (!cacheRead) cacheRead = readCache();
    await cacheRead;
    const stale = held.fetchedAt === 0 || now() - held.fetchedAt > REFRESH_AFTER_MS;
    if (!force && !stale) return held.templates.slice();
    const run = refresh();
    if (force || held.templates.length === 0) return (await run).slice();
    return held.templates.slice();
  }

  function current() {
    return held.templates.slice();
  }

  return Object.freeze({ init, templates, current, readCatalogue, REFRESH_AFTER_MS });
});
