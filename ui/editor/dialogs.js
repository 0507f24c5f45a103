/* The page's own question and name dialogs. */
Editor.controller('dialogs', function (ctx) {
  'use strict';

  const { el } = ctx.common;

  // The page's own dialogs: the system's look foreign, and a menu that
  // opened one left the page waiting on it.
  function confirmDialog(message, options) {
    const opts = options || {};
    const modal = el('confirm-modal');
    if (!modal) return Promise.resolve(window.confirm(String(message)));
    return new Promise((resolve) => {
      const ok = el('confirm-ok');
      const cancel = el('confirm-cancel');
      const closer = el('confirm-close');
      el('confirm-title').textContent = opts.title || 'Are you sure?';
      el('confirm-message').textContent = String(message);
      if (ok) ok.textContent = opts.ok || 'OK';
      const finish = (answer) => {
        if (ok) ok.removeEventListener('click', yes);
        if (cancel) cancel.removeEventListener('click', no);
        if (closer) closer.removeEventListener('click', no);
        modal.removeEventListener('keydown', keys, true);
        modal.classList.add('hidden');
        if (ctx.pendingQuestion && ctx.pendingQuestion.modal === modal) ctx.pendingQuestion = null;
        resolve(answer);
      };
      const yes = () => finish(true);
      const no = () => finish(false);
      const keys = (e) => {
        if (e.key === 'Escape') {
          e.preventDefault();
          e.stopPropagation();
          finish(false);
        }
      };
      if (ok) ok.addEventListener('click', yes);
      if (cancel) cancel.addEventListener('click', no);
      if (closer) closer.addEventListener('click', no);
      modal.addEventListener('keydown', keys, true);
      ctx.pendingQuestion = { modal, cancel: no };
      modal.classList.remove('hidden');
      if (cancel) cancel.focus();
    });
  }

  function promptDialog(label, options) {
    const opts = options || {};
    const modal = el('prompt-modal');
    if (!modal) {
      const answer = window.prompt(String(label), opts.value || '');
      return Promise.resolve(answer === null ? null : answer);
    }
    return new Promise((resolve) => {
      const input = el('prompt-input');
      const ok = el('prompt-ok');
      const cancel = el('prompt-cancel');
      const closer = el('prompt-close');
      el('prompt-title').textContent = opts.title || 'Name';
      el('prompt-label').textContent = String(label);
      if (ok) ok.textContent = opts.ok || 'OK';
      input.value = typeof opts.value === 'string' ? opts.value : '';
      const finish = (answer) => {
        if (ok) ok.removeEventListener('click', yes);
        if (cancel) cancel.removeEventListener('click', no);
        if (closer) closer.removeEventListener('click', no);
        input.removeEventListener('keydown', keys);
        modal.classList.add('hidden');
        if (ctx.pendingQuestion && ctx.pendingQuestion.modal === modal) ctx.pendingQuestion = null;
        resolve(answer);
      };
      const yes = () => finish(input.value);
      const no = () => finish(null);
      const keys = (e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          yes();
        } else if (e.key === 'Escape') {
          e.preventDefault();
          e.stopPropagation();
          no();
        }
      };
      if (ok) ok.addEventListener('click', yes);
      if (cancel) cancel.addEventListener('click', no);
      if (closer) closer.addEventListener('click', no);
      input.addEventListener('keydown', keys);
      ctx.pendingQuestion = { modal, cancel: no };
      modal.classList.remove('hidden');
      input.focus();
      input.select();
    });
  }

  return Object.freeze({
    confirmDialog,
    promptDialog,
  });
});
