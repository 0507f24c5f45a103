/* Page API, link scheme: the `deepLink` member. Every operation goes to the
 * shell's link-scheme plugin, which answers only what the page may ask. */
(function () {
  'use strict';
  const shell = window.__OVRA_SHELL__;
  if (!shell || Object.prototype.hasOwnProperty.call(shell, 'deepLink')) return;
  const invoke = shell.core.invoke;
  const call = (op) => (args) => invoke('plugin:deep-link|' + op, args === undefined ? {} : args);
  Object.defineProperty(shell, 'deepLink', {
    enumerable: true,
    value: Object.freeze({
      getCurrent: () => call('get_current')(),
      onOpenUrl: (handler) => shell.event.listen('deep-link://new-url', (e) => handler(e.payload)),
      register: (scheme) => call('register')({ protocol: scheme }),
      unregister: (scheme) => call('unregister')({ protocol: scheme }),
      isRegistered: (scheme) => call('is_registered')({ protocol: scheme }),
    }),
  });
})();
