/* Page API, process control: the `process` member. */
(function () {
  'use strict';
  const shell = window.__OVRA_SHELL__;
  if (!shell || Object.prototype.hasOwnProperty.call(shell, 'process')) return;
  const invoke = shell.core.invoke;
  Object.defineProperty(shell, 'process', {
    enumerable: true,
    value: Object.freeze({
      exit: (code) => invoke('plugin:process|exit', { code: code === undefined ? 0 : code }),
      relaunch: () => invoke('plugin:process|restart', {}),
    }),
  });
})();
