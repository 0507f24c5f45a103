/* "Open containing folder" on a File page's rail: dimmed, with the reason
 * beside it, while the document is not a file on disk yet. The app says
 * how to ask and how to reveal; this module only keeps the button honest.
 */
(function (root) {
  'use strict';

  const LABEL = 'Open containing folder';
  const WHY = 'Needs a saved file';
  const DIMMED_TIP = 'Save the document first. It is not a file on disk yet.';
  const READY_TIP = 'Show this file in the file manager';

  function onAndroid() {
    const agent = root.navigator && typeof root.navigator.userAgent === 'string' ? root.navigator.userAgent : '';
    return /android/i.test(agent);
  }

  function failureText(err) {
    if (typeof err === 'string') return err;
    if (err && typeof err.message === 'string' && err.message !== '') return err.message;
    return 'The folder could not be opened.';
  }

  function mount(options) {
    const opts = options || {};
    const nav = opts.nav;
    if (!nav || onAndroid()) return null;
    const doc = opts.document || nav.ownerDocument || root.document;

    const button = doc.createElement('button');
    button.type = 'button';
    button.className = 'reveal-item';
    button.textContent = LABEL;
    button.disabled = true;
    button.title = DIMMED_TIP;
    button.setAttribute('aria-describedby', 'reveal-why');

    const why = doc.createElement('div');
    why.className = 'reveal-why';
    why.id = 'reveal-why';
    why.textContent = WHY;

    nav.insertBefore(why, nav.firstChild);
    nav.insertBefore(button, why);

    let turn = 0;
    function apply(on) {
      button.disabled = !on;
      why.hidden = !!on;
      button.title = on ? READY_TIP : DIMMED_TIP;
    }

    // Only the latest question applies its answer: an older, slower one
    // must not undo what a newer one found.
    async function refresh() {
      turn += 1;
      const mine = turn;
      let on = false;
      try {
        on = typeof opts.enabled === 'function' ? !!(await opts.enabled()) : false;
      } catch (_) {
        on = false;
      }
      if (mine === turn) apply(on);
      return on;
    }

    button.addEventListener('click', async () => {
      await refresh();
      if (button.disabled || typeof opts.reveal !== 'function') return;
      try {
        await opts.reveal();
      } catch (err) {
        if (typeof opts.say === 'function') opts.say(failureText(err));
      }
    });

    if (opts.panel && typeof root.MutationObserver === 'function') {
      new root.MutationObserver(() => refresh()).observe(opts.panel, { attributes: true, attributeFilter: ['class'] });
    }
    refresh();
    return { button, refresh };
  }

  root.OvraReveal = Object.freeze({ mount, LABEL });
})(typeof window !== 'undefined' ? window : globalThis);
