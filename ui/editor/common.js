/* Helpers every editor file takes from `ctx.common`: host calls, element
 * lookup, the console, the message strip and a few small text rules. */
Editor.controller('common', function (ctx) {
  'use strict';

  // Through DeckIO only, which marks what changes the deck.
  function invoke(cmd, args) {
    if (ctx.io && typeof ctx.io.invoke === 'function') return ctx.io.invoke(cmd, args);
    return Promise.reject(new Error('No host to run ' + cmd));
  }

  function el(id) {
    return document.getElementById(id);
  }

  function log(...args) {
    console.log('[editor]', ...args);
  }

  function messageOf(err) {
    if (err && typeof err === 'object' && typeof err.message === 'string' && err.message !== '') return err.message;
    return String(err);
  }

  function showing(element) {
    return !!element && !element.classList.contains('hidden');
  }

  function toast(message, type) {
    const kind = type === 'success' || type === 'error' ? type : 'info';
    // Nothing but an error is said over a slide being presented.
    if (kind !== 'error' && showing(el('viewport'))) return;
    const box = el('toast-container');
    if (!box) return;
    const note = document.createElement('div');
    note.className = 'toast ' + kind;
    note.textContent = String(message);
    box.appendChild(note);
    setTimeout(() => {
      note.style.transition = 'opacity 0.3s';
      note.style.opacity = '0';
      setTimeout(() => note.remove(), 300);
    }, 3000);
  }

  function fileNameOf(path) {
    const text = String(path === null || path === undefined ? '' : path);
    return text.slice(Math.max(text.lastIndexOf('/'), text.lastIndexOf('\\')) + 1);
  }

  function field(id) {
    const box = el(id);
    return box ? box.value : '';
  }

  function whole(value) {
    return Number.isInteger(value);
  }

  function parseBody(markup) {
    const doc = new DOMParser().parseFromString('<!DOCTYPE html><html><head></head><body>' + markup + '</body></html>', 'text/html');
    return doc;
  }

  function escapeAttribute(text) {
    return String(text).replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  }

  function onClick(id, action) {
    const button = el(id);
    if (!button) return;
    button.addEventListener('click', () => action());
    ctx.wired.add(id);
  }

  function plural(n, one, many) {
    return n + ' ' + (n === 1 ? one : many);
  }

  return Object.freeze({
    invoke,
    el,
    log,
    messageOf,
    showing,
    toast,
    fileNameOf,
    field,
    whole,
    parseBody,
    escapeAttribute,
    onClick,
    plural,
  });
});
