/* OvraCloseGuard: closing a window with unsaved work asks first, in the
 * application's own dialog, whether to save, not save or stay. The
 * application says what counts as unsaved and how to save; the guard asks
 * and closes.
 */
(function (root) {
  'use strict';

  let asked = 0;

  // Resolves to "save", "discard" or "cancel".
  function ask(what, action) {
    const doc = root.document;
    return new Promise((resolve) => {
      const dialog = doc.createElement('dialog');
      dialog.className = 'oo-close-guard';
      const heading = doc.createElement('h2');
      heading.className = 'oo-close-guard-title';
      asked += 1;
      heading.id = 'oo-close-guard-title-' + asked;
      heading.textContent = 'Unsaved changes';
      dialog.setAttribute('aria-labelledby', heading.id);
      const text = doc.createElement('p');
      text.textContent = 'This ' + (what || 'document') + ' has changes that are not saved. Save them before ' +
        (action || 'closing') + '?';
      const row = doc.createElement('div');
      row.className = 'oo-close-guard-actions';
      let done = false;
      const finish = (answer) => {
        if (done) return;
        done = true;
        if (dialog.open) dialog.close();
        dialog.remove();
        resolve(answer);
      };
      const button = (label, className, answer) => {
        const b = doc.createElement('button');
        b.type = 'button';
        b.className = className;
        b.textContent = label;
        b.addEventListener('click', () => finish(answer));
        row.appendChild(b);
        return b;
      };
      const save = button('Save', 'oo-close-guard-save', 'save');
      button("Don't save", 'oo-close-guard-discard', 'discard');
      button('Cancel', 'oo-close-guard-cancel', 'cancel');
      // Escape asks the dialog to cancel; it is answered here rather than
      // letting the dialog close by itself.
      dialog.addEventListener('cancel', (e) => {
        e.preventDefault();
        finish('cancel');
      });
      dialog.append(heading, text, row);
      doc.body.appendChild(dialog);
      if (typeof dialog.showModal === 'function') dialog.showModal();
      else dialog.setAttribute('open', '');
      save.focus();
    });
  }

  function currentWindow() {
    const shell = root.__OVRA_SHELL__;
    try {
      return shell && shell.window && typeof shell.window.getCurrentWindow === 'function'
        ? shell.window.getCurrentWindow()
        : null;
    } catch (_) {
      return null;
    }
  }

  function install(opts) {
    const o = opts || {};
    const win = currentWindow();
    if (!win || typeof win.onCloseRequested !== 'function' || typeof win.destroy !== 'function') return false;
    const what = o.what || 'document';
    let lettingGo = false;
    let asking = false;

    const dirty = () => {
      if (typeof o.isDirty !== 'function') return false;
      try {
        return !!o.isDirty();
      } catch (err) {
        // Not knowing is not clean: closing would lose whatever was there.
        console.warn('[ovradeck:warn] could not tell whether there is unsaved work:', err);
        return true;
      }
    };

    win.onCloseRequested(async (event) => {
      if (lettingGo) return;
      if (asking) {
        event.preventDefault();
        return;
      }
      if (!dirty()) return;
      event.preventDefault();
      asking = true;
      let answer;
      try {
        answer = await (typeof o.ask === 'function' ? o.ask(what) : ask(what));
      } catch (_) {
        answer = 'cancel';
      } finally {
        asking = false;
      }
      if (answer !== 'save' && answer !== 'discard') return;
      if (answer === 'save') {
        let saved = false;
        try {
          saved = (await o.save()) === true;
        } catch (_) {
          saved = false;
        }
        if (!saved) return;
      }
      if (answer === 'discard' && typeof o.discard === 'function') {
        try {
          await o.discard();
        } catch (_) {
          /* a failed clean-up does not keep the window open */
        }
      }
      lettingGo = true;
      try {
        await win.destroy();
      } catch (err) {
        lettingGo = false;
        console.warn('[ovradeck:warn] the window could not be closed:', err);
      }
    });
    return true;
  }

  root.OvraCloseGuard = Object.freeze({ install, ask });
})(typeof window !== 'undefined' ? window : globalThis);
