/* Page API, updates: the `updater` member.
 *
 *   const update = await __OVRA_SHELL__.updater.check();   // null when current
 *   update.version, update.currentVersion, update.date, update.body
 *   await update.downloadAndInstall((notice) => ...);        // then process.relaunch()
 *
 * A notice is { event: 'started', contentLength } (null when the server
 * did not say), { event: 'progress', chunkLength } (bytes since the last
 * one) or { event: 'finished' }. Both calls reject with the host's sentence.
 */
(function () {
  'use strict';
  const shell = window.__OVRA_SHELL__;
  if (!shell || Object.prototype.hasOwnProperty.call(shell, 'updater')) return;
  const invoke = shell.core.invoke;
  const listen = shell.event.listen;
  const PROGRESS = 'ovra://update-progress';

  function offered(found) {
    const version = String(found.version);
    return Object.freeze({
      version: version,
      currentVersion: String(found.currentVersion),
      date: String(found.date || ''),
      body: String(found.body || ''),
      downloadAndInstall: function (onEvent) {
        const hear = function (e) {
          if (typeof onEvent !== 'function') return;
          try {
            onEvent(e.payload);
          } catch (err) {
            console.error(err);
          }
        };
        return listen(PROGRESS, hear).then(function (unlisten) {
          return invoke('plugin:updater|download_and_install', { version: version }).then(
            function () {
              unlisten();
              return null;
            },
            function (err) {
              unlisten();
              throw err;
            },
          );
        });
      },
    });
  }

  Object.defineProperty(shell, 'updater', {
    enumerable: true,
    value: Object.freeze({
      check: () => invoke('plugin:updater|check', {}).then((found) => (found ? offered(found) : null)),
    }),
  });
})();
