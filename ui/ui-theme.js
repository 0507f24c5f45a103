/* UiTheme: light or dark chrome for the program's own interface.
 *
 * The choice ("system", "light" or "dark") lives in the settings under
 * `uiTheme`; "system" follows the system's colour-scheme preference while
 * the page is open. The deck's own theme is another matter entirely.
 */
(function (root, factory) {
  'use strict';
  const UiTheme = factory(root);
  if (typeof module === 'object' && module && module.exports) {
    module.exports = UiTheme;
  } else {
    root.UiTheme = UiTheme;
  }
})(typeof window !== 'undefined' ? window : globalThis, function (root) {
  'use strict';

  const SETTING = 'uiTheme';
  const CHOICES = ['system', 'light', 'dark'];
  const EVENT = 'ovradeck-ui-theme';
  const DARK_QUERY = '(prefers-color-scheme: dark)';
  const SELECT_ID = 'ui-theme';

  // Taken once: a later swap of window.DeckIO must not reroute our calls.
  // Through DeckIO only, which marks what changes the deck.
  const deckio = root.DeckIO && typeof root.DeckIO.invoke === 'function' ? root.DeckIO : null;

  function invoke(cmd, args) {
    if (deckio) return deckio.invoke(cmd, args);
    return Promise.reject(new Error('There is no way to reach the host from this page.'));
  }

  function warn(text, err) {
    try {
      if (root.console && typeof root.console.warn === 'function') root.console.warn(text, err);
    } catch (_) { /* nothing more to do */ }
  }

  function normalise(choice) {
    return CHOICES.indexOf(choice) === -1 ? 'system' : choice;
  }

  let current = 'system';
  let query = null;
  let started = null;
  let chosenSinceStart = false;

  function resolve() {
    if (current === 'light' || current === 'dark') return current;
    return query && query.matches ? 'dark' : 'light';
  }

  function paint() {
    const doc = root.document;
    const theme = resolve();
    if (doc && doc.documentElement) doc.documentElement.setAttribute('data-theme', theme);
    if (typeof root.dispatchEvent === 'function' && typeof root.CustomEvent === 'function') {
      root.dispatchEvent(new root.CustomEvent(EVENT, { detail: { choice: current, theme } }));
    }
  }

  function selectList() {
    const doc = root.document;
    return doc && typeof doc.getElementById === 'function' ? doc.getElementById(SELECT_ID) : null;
  }

  // Answers a promise that settles once the choice is stored (or the store
  // failed and was reported); it never rejects.
  function set(choice, options) {
    current = normalise(choice);
    paint();
    const list = selectList();
    if (list && list.value !== current) list.value = current;
    if (options && options.save === false) return Promise.resolve();
    return Promise.resolve()
      .then(() => invoke('set_setting', { key: SETTING, value: current }))
      .then(() => undefined, (err) => warn('[ovradeck] could not persist ui theme:', err));
  }

  function followSystem() {
    if (current === 'system') paint();
  }

  function init() {
    if (started) return started;
    if (typeof root.matchMedia === 'function') {
      query = root.matchMedia(DARK_QUERY);
      if (typeof query.addEventListener === 'function') query.addEventListener('change', followSystem);
      else if (typeof query.addListener === 'function') query.addListener(followSystem);
    }
    // Listening from the start means a choice made while the stored value is
    // still on its way is neither lost nor overwritten by it.
    const list = selectList();
    if (list) {
      list.addEventListener('change', () => {
        chosenSinceStart = true;
        set(list.value);
      });
    }
    started = Promise.resolve()
      .then(() => invoke('get_setting', { key: SETTING }))
      .then((value) => value, (err) => {
        warn('[ovradeck] could not read ui theme:', err);
        return null;
      })
      .then((stored) => {
        if (chosenSinceStart) return;
        return set(stored === null || stored === undefined ? 'system' : stored, { save: false });
      });
    return started;
  }

  const UiTheme = {
    init,
    set,
    resolve,
  };
  Object.defineProperty(UiTheme, 'current', { get: () => current, enumerable: true });

  const doc = root.document;
  if (doc && typeof doc.addEventListener === 'function') {
    // Deferred page scripts run while the page is interactive, before DOMContentLoaded.
    if (doc.readyState === 'loading' || doc.readyState === 'interactive') doc.addEventListener('DOMContentLoaded', () => { init(); });
    else init();
  }

  return UiTheme;
});
