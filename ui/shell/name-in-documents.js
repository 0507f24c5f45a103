/* The family's "Put my name in documents I save" switch, and the line under
 * it saying which name the next save records. The preference lives with the
 * host (shared by the family's applications on this computer); the name is
 * asked afresh every time the switch comes into view, and whenever the page
 * raises the window event "ovraoffice-account-changed" (a sign-in or a
 * sign-out beside the switch), so the line never names someone who is gone.
 */
(function (root) {
  'use strict';

  const LABEL = 'Put my name in documents I save';
  const NO_NAME = 'Documents you save record no name. The author you set in a document stays.';
  const NOBODY = 'There is no name to record on this computer, so documents you save record none.';

  function messageOf(err) {
    if (err && typeof err.message === 'string') return err.message;
    return String(err);
  }

  async function mount(options) {
    const opts = options || {};
    const into = opts.into;
    const invoke = opts.invoke;
    if (!into || typeof invoke !== 'function') return null;
    let on;
    try {
      on = await invoke('name_in_documents_get', {});
    } catch (_) {
      return null;
    }
    const doc = into.ownerDocument || root.document;

    const label = doc.createElement('label');
    label.className = 'name-in-documents';
    const input = doc.createElement('input');
    input.type = 'checkbox';
    input.checked = on !== false;
    label.appendChild(input);
    label.appendChild(doc.createTextNode(' ' + LABEL));
    const line = doc.createElement('p');
    line.className = 'backstage-note';
    into.appendChild(label);
    into.appendChild(line);
    if (typeof opts.scope === 'string' && opts.scope !== '') {
      const scope = doc.createElement('p');
      scope.className = 'backstage-note';
      scope.textContent = opts.scope;
      into.appendChild(scope);
    }

    // Only the latest turn writes the line: a slow preview must not undo a
    // newer answer.
    let turn = 0;
    async function refresh() {
      turn += 1;
      const mine = turn;
      if (!input.checked) {
        line.textContent = NO_NAME;
        return;
      }
      let text;
      try {
        const name = await invoke('name_in_documents_preview', {});
        text = typeof name === 'string' && name !== ''
          ? 'Documents you save record ' + name + ' as the last person to save them.'
          : NOBODY;
      } catch (_) {
        text = '';
      }
      if (mine === turn) line.textContent = text;
    }

    input.addEventListener('change', async () => {
      const now = input.checked;
      try {
        await invoke('name_in_documents_set', { on: now });
      } catch (err) {
        input.checked = !now;
        turn += 1;
        line.textContent = 'The setting was not saved: ' + messageOf(err);
        return;
      }
      refresh();
    });

    return { input, refresh };
  }

  // Mounts itself into the first free container the page marks, through
  // the shell's own bridge; without the host there is nothing to show.
  function mountMarked() {
    const doc = root.document;
    const shell = root.__OVRA_SHELL__;
    if (!doc || !shell || !shell.core || typeof shell.core.invoke !== 'function') return;
    const into = doc.querySelector('[data-name-in-documents]:not([data-mounted])');
    if (!into) return;
    into.setAttribute('data-mounted', '1');
    const invoke = (cmd, args) => shell.core.invoke(cmd, args || {});
    Promise.resolve(mount({ into, invoke, scope: into.getAttribute('data-name-in-documents') })).then((control) => {
      if (!control) return;
      root.addEventListener('ovraoffice-account-changed', () => control.refresh());
      if (typeof root.IntersectionObserver === 'function') {
        const seen = new root.IntersectionObserver((entries) => {
          if (entries.some((e) => e.isIntersecting)) control.refresh();
        });
        seen.observe(into);
      } else {
        control.refresh();
      }
    });
  }

  root.OvraNameInDocuments = Object.freeze({ mount, LABEL });

  if (root.document) {
    // Deferred page scripts run while the page is interactive, before DOMContentLoaded.
    const state = root.document.readyState;
    if (state === 'loading' || state === 'interactive') {
      root.document.addEventListener('DOMContentLoaded', mountMarked, { once: true });
    } else {
      mountMarked();
    }
  }
})(typeof window !== 'undefined' ? window : globalThis);
