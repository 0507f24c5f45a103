/* ShowKeys: the one key map of a running show.
 *
 * The audience window and the presenter window both read a key through
 * these rules, so the two can never disagree about what a key means. A key
 * that belongs to a field, or to a control that Enter presses, is left to
 * it; Escape in a field only gives the keys back to the show.
 */
(function (root, factory) {
  'use strict';
  const ShowKeys = factory();
  if (typeof module === 'object' && module && module.exports) {
    module.exports = ShowKeys;
  } else {
    root.ShowKeys = ShowKeys;
  }
})(typeof window !== 'undefined' ? window : globalThis, function () {
  'use strict';

  // What another window may ask the presenter window to do.
  const NAVIGATION = Object.freeze(['next', 'prev', 'first', 'last']);

  const EDITABLE_TAGS = new Set(['INPUT', 'TEXTAREA', 'SELECT']);
  const EDITABLE_ROLES = new Set(['textbox', 'combobox', 'searchbox']);
  const ENTER_TAGS = new Set(['BUTTON', 'SUMMARY']);
  const ENTER_ROLES = new Set(['button', 'link', 'menuitem', 'tab']);

  const KEYS = Object.freeze({
    ArrowRight: 'next',
    ArrowDown: 'next',
    PageDown: 'next',
    Enter: 'next',
    ArrowLeft: 'prev',
    ArrowUp: 'prev',
    PageUp: 'prev',
    Backspace: 'prev',
    Home: 'first',
    End: 'last',
    Escape: 'exit',
  });

  function isElement(node) {
    return !!node && typeof node === 'object' && node.nodeType === 1;
  }

  function tagOf(node) {
    return String(node.tagName || '').toUpperCase();
  }

  // The first token of the role attribute: the one a reader acts on.
  function roleOf(node) {
    const role = typeof node.getAttribute === 'function' ? node.getAttribute('role') : null;
    return role ? String(role).trim().toLowerCase().split(/\s+/)[0] : '';
  }

  /** Whether keys typed on this node belong to it. */
  function isEditable(node) {
    if (!isElement(node)) return false;
    if (EDITABLE_TAGS.has(tagOf(node))) return true;
    if (node.isContentEditable === true) return true;
    return EDITABLE_ROLES.has(roleOf(node));
  }

  /** Whether Enter on this node presses it. */
  function pressedByEnter(node) {
    if (!isElement(node)) return false;
    const tag = tagOf(node);
    if (ENTER_TAGS.has(tag)) return true;
    if (tag === 'A' && typeof node.hasAttribute === 'function' && node.hasAttribute('href')) return true;
    return ENTER_ROLES.has(roleOf(node));
  }

  function isSpace(key) {
    return key === ' ' || key === 'Spacebar';
  }

  /** The show action of a key-down event, or null. */
  function actionFor(event) {
    if (!event || event.ctrlKey || event.metaKey || event.altKey) return null;
    const key = event.key;
    const target = event.target;
    if (isEditable(target)) return key === 'Escape' ? 'blur' : null;
    if (key === 'Enter' && pressedByEnter(target)) return null;
    if (isSpace(key)) return event.shiftKey ? 'prev' : 'next';
    return Object.prototype.hasOwnProperty.call(KEYS, key) ? KEYS[key] : null;
  }

  /** Runs the key's action; answers whether the key was the show's. */
  function handle(event, run) {
    const action = actionFor(event);
    if (action === null) return false;
    if (typeof event.preventDefault === 'function') event.preventDefault();
    if (action === 'blur') {
      if (event.target && typeof event.target.blur === 'function') event.target.blur();
    } else if (typeof run === 'function') {
      run(action);
    }
    return true;
  }

  return Object.freeze({ NAVIGATION, actionFor, handle, isEditable, pressedByEnter });
});
