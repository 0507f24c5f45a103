/* The changed-file bar: says under the ribbon that another program changed
 * or removed the open file, offers the answers, and asks before a save
 * would write over a change nobody has answered. The app says which file
 * it shows and how to reload it or mark it unsaved.
 */
(function (root) {
  'use strict';

  const EVENT = 'file-changed';

  function quoted(name) {
    return '\u201c' + name + '\u201d';
  }

  function describe(change, doc) {
    const name = quoted(doc && doc.name !== undefined ? String(doc.name) : '');
    if (change === 'removed') {
      const tail = doc && doc.cannotSave
        ? ' was deleted or moved. This window shows what it has already read.'
        : ' was deleted or moved. Your version is still open; Save writes it back.';
      return { text: name + tail, actions: [{ action: 'dismiss', label: 'OK' }] };
    }
    const dirty = !!(doc && typeof doc.dirty === 'function' && doc.dirty());
    const actions = [{ action: 'reload', label: 'Reload' }, { action: 'keep', label: 'Keep this version' }];
    if (dirty && doc && typeof doc.saveCopy === 'function') actions.push({ action: 'copy', label: 'Save a copy\u2026' });
    return {
      text: name + ' was changed by another program.' + (dirty ? ' Reload discards your unsaved changes.' : ''),
      actions,
    };
  }

  function shellInvoke() {
    const shell = root.__OVRA_SHELL__;
    return shell && shell.core && typeof shell.core.invoke === 'function' ? shell.core.invoke : null;
  }

  function shellListen() {
    const shell = root.__OVRA_SHELL__;
    return shell && shell.event && typeof shell.event.listen === 'function' ? shell.event.listen : null;
  }

  // Every host call catches its own failure: the bar is advice, and a
  // window without the host still works.
  function quietly(promise) {
    return Promise.resolve(promise).then(() => undefined, () => undefined);
  }

  function controller(opts) {
    const o = opts || {};
    const call = o.invoke || shellInvoke();
    const docOf = (id) => {
      try {
        return typeof o.doc === 'function' ? o.doc(id) || null : null;
      } catch (_) {
        return null;
      }
    };
    const show = typeof o.show === 'function' ? o.show : () => {};
    const host = (cmd, args) => quietly(call ? Promise.resolve().then(() => call(cmd, args)) : null);
    const pending = new Map();
    let current = null;
    let tracked = null;

    function showNext() {
      current = null;
      for (const [id, change] of Array.from(pending)) {
        const doc = docOf(id);
        if (!doc) {
          pending.delete(id);
          continue;
        }
        current = { id, change };
        show(Object.assign({ id, change }, describe(change, doc)));
        return;
      }
      show(null);
    }

    function changed(id, change) {
      const doc = docOf(id);
      if (!doc || (change !== 'changed' && change !== 'removed')) return;
      if (change === 'removed') {
        try {
          doc.markDirty();
        } catch (_) {
          // Marking is advice too.
        }
      }
      pending.set(id, change);
      if (typeof o.changed === 'function') o.changed(id, change);
      if (!current || current.id === id) showNext();
    }

    async function answer(action) {
      if (!current) return;
      const { id, change } = current;
      pending.delete(id);
      current = null;
      show(null);
      const doc = docOf(id);
      if (doc) {
        if (action === 'reload') {
          await host('file_keep', { id });
          let read = false;
          try {
            read = (await doc.reload()) !== false;
          } catch (_) {
            read = false;
          }
          // Nothing was read, so the window still shows the old document
          // and the question stands.
          if (!read && docOf(id) && !pending.has(id)) pending.set(id, change);
        } else if (action === 'keep') {
          await host('file_keep', { id });
          try {
            doc.markDirty();
          } catch (_) {
            // Marking is advice.
          }
        } else if (action === 'copy' && typeof doc.saveCopy === 'function') {
          try {
            await doc.saveCopy();
          } catch (_) {
            // The app reports its own failure.
          }
        }
      }
      if (!current) showNext();
    }

    function ids() {
      if (typeof o.ids === 'function') return o.ids() || [];
      return tracked ? [tracked] : [];
    }

    function checkAll() {
      for (const id of ids()) host('file_check', { id });
    }

    async function beforeSave(id) {
      if (pending.get(id) !== 'changed') return true;
      const doc = docOf(id);
      const ask = typeof o.confirm === 'function' ? o.confirm : confirmDialog;
      const yes = await ask(doc ? String(doc.name) : '');
      if (!yes) return false;
      await host('file_keep', { id });
      pending.delete(id);
      if (current && current.id === id) showNext();
      return true;
    }

    function forget(id) {
      pending.delete(id);
      if (current && current.id === id) showNext();
    }

    function track(id) {
      const next = id === null || id === undefined || id === '' ? null : String(id);
      if (next === tracked) return;
      const before = tracked;
      tracked = next;
      if (before !== null) {
        forget(before);
        host('file_unwatch', { id: before });
      }
      if (next !== null) host('file_watch', { id: next });
    }

    return {
      changed, answer, checkAll, beforeSave, forget, track,
      get pending() { return pending; },
      get current() { return current; },
    };
  }

  // The question before a save; it borrows the close guard's look.
  function confirmDialog(name) {
    const doc = root.document;
    return new Promise((resolve) => {
      const dialog = doc.createElement('dialog');
      dialog.className = 'oo-close-guard oo-file-confirm';
      const heading = doc.createElement('h2');
      heading.textContent = 'Changed by another program';
      const text = doc.createElement('p');
      text.textContent = quoted(name) + ' was changed by another program after you opened it. Saving replaces that version with yours.';
      const row = doc.createElement('div');
      row.className = 'oo-close-guard-actions';
      const save = doc.createElement('button');
      save.type = 'button';
      save.dataset.value = 'save';
      save.textContent = 'Save over it';
      const cancel = doc.createElement('button');
      cancel.type = 'button';
      cancel.dataset.value = 'cancel';
      cancel.textContent = 'Cancel';
      row.append(save, cancel);
      dialog.append(heading, text, row);
      doc.body.appendChild(dialog);
      let done = false;
      const finish = (yes) => {
        if (done) return;
        done = true;
        if (dialog.open) dialog.close();
        dialog.remove();
        resolve(yes);
      };
      save.addEventListener('click', () => finish(true));
      cancel.addEventListener('click', () => finish(false));
      dialog.addEventListener('cancel', (e) => {
        e.preventDefault();
        finish(false);
      });
      dialog.addEventListener('close', () => finish(false));
      dialog.showModal();
      cancel.focus();
    });
  }

  function install(opts) {
    const o = opts || {};
    const call = o.invoke || shellInvoke();
    if (!call) return null;
    const doc = root.document;
    const old = doc.querySelector('.oo-file-bar');
    if (old) old.remove();

    const bar = doc.createElement('div');
    bar.className = 'oo-file-bar';
    bar.setAttribute('role', 'status');
    bar.hidden = true;
    const text = doc.createElement('span');
    text.className = 'oo-file-bar-text';
    const actions = doc.createElement('span');
    actions.className = 'oo-file-bar-actions';
    bar.append(text, actions);
    if (o.after && o.after.parentNode) o.after.after(bar);
    else doc.body.insertBefore(bar, doc.body.firstChild);

    let ctl = null;
    function draw(state) {
      actions.replaceChildren();
      if (!state) {
        bar.hidden = true;
        bar.removeAttribute('data-id');
        bar.removeAttribute('data-change');
        text.textContent = '';
        return;
      }
      bar.dataset.id = state.id;
      bar.dataset.change = state.change;
      text.textContent = state.text;
      for (const { action, label } of state.actions) {
        const button = doc.createElement('button');
        button.type = 'button';
        button.dataset.action = action;
        button.textContent = label;
        button.addEventListener('click', () => ctl.answer(action));
        actions.appendChild(button);
      }
      bar.hidden = false;
    }
    ctl = controller(Object.assign({}, o, { invoke: call, show: draw }));

    bar.addEventListener('keydown', (e) => {
      if (e.key !== 'Escape' || !ctl.current) return;
      e.preventDefault();
      e.stopPropagation();
      ctl.answer(ctl.current.change === 'removed' ? 'dismiss' : 'keep');
    });

    const listen = o.listen || shellListen();
    if (listen) {
      Promise.resolve()
        .then(() => listen(EVENT, (e) => {
          const payload = e && e.payload;
          if (!payload || typeof payload !== 'object') return;
          ctl.changed(payload.id, payload.change);
        }))
        .catch(() => {});
    }
    root.addEventListener('focus', () => ctl.checkAll());
    doc.addEventListener('visibilitychange', () => {
      if (doc.visibilityState === 'visible') ctl.checkAll();
    });
    return Object.assign(ctl, { element: bar });
  }

  root.OvraFileWatch = Object.freeze({ install, controller, describe });
})(typeof window !== 'undefined' ? window : globalThis);
