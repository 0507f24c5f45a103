/* Page API, native dialogs: the `dialog` member. */
(function () {
  'use strict';
  const shell = window.__OVRA_SHELL__;
  if (!shell || Object.prototype.hasOwnProperty.call(shell, 'dialog')) return;
  const invoke = shell.core.invoke;
  const call = (op) => (options) => invoke('plugin:dialog|' + op, options === undefined ? {} : options);
  Object.defineProperty(shell, 'dialog', {
    enumerable: true,
    value: Object.freeze({
      open: call('open'),
      save: call('save'),
      message: (message, options) => call('message')(Object.assign({}, options, { message: String(message) })),
      ask: (message, options) => call('ask')(Object.assign({}, options, { message: String(message) })),
      confirm: (message, options) => call('confirm')(Object.assign({}, options, { message: String(message) })),
    }),
  });
})();
