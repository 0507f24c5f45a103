/* Page API, updates: the `updater` member. */
(function () {
  'use strict';
  const shell = window.__OVRA_SHELL__;
  if (!shell || Object.prototype.hasOwnProperty.call(shell, 'updater')) return;
  const invoke = shell.core.invoke;
  Object.defineProperty(shell, 'updater', {
    enumerable: true,
    value: Object.freeze({
      check: (options) => invoke('plugin:updater|check', options === undefined ? {} : options),
      downloadAndInstall: (options) =>
        invoke('plugin:updater|download_and_install', options === undefined ? {} : options),
    }),
  });
})();
