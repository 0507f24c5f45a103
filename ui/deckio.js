/* DeckIO: the one road from page modules to the host.
 *
 * Inside the desktop program every call goes to the shell's page bridge
 * (`window.__OVRA_SHELL__`). In a plain browser there is no bridge and the
 * browser stand-in deck below answers instead, so the interface runs without
 * a host. On the program's own origin a missing bridge is a fault, never a
 * reason to fall back: the stand-in would report saves that never happened.
 */
(function (root, factory) {
  'use strict';
  const DeckIO = factory(root);
  if (typeof module === 'object' && module && module.exports) {
    module.exports = DeckIO;
  } else {
    root.DeckIO = DeckIO;
  }
})(typeof window !== 'undefined' ? window : globalThis, function (root) {
  'use strict';

  const SHELL_GLOBAL = '__OVRA_SHELL__';
  const APP_PROTOCOL = 'ovra-app:';

  // ---- the shell's bridge -------------------------------------------------

  let keptShell = null;

  function offersInvoke(shell) {
    return !!shell && typeof shell === 'object' &&
      !!shell.core && typeof shell.core.invoke === 'function';
  }

  function offersWindow(shell) {
    return !!shell.window && typeof shell.window.getCurrentWindow === 'function';
  }

  // A plain script can run before the shell has put its bridge on the page,
  // so we keep looking until we have seen it once; after that it is never
  // dropped, even when the global goes away.
  function findShell() {
    if (keptShell) return keptShell;
    let shell;
    try {
      shell = root[SHELL_GLOBAL];
    } catch (_) {
      shell = undefined;
    }
    if (offersInvoke(shell)) keptShell = shell;
    return keptShell;
  }

  function onAppOrigin() {
    try {
      return !!root.location && root.location.protocol === APP_PROTOCOL;
    } catch (_) {
      return false;
    }
  }

  function bridgeMissing(cmd) {
    return 'The desktop bridge is missing from this window, so the command ' + cmd +
      ' did not run and nothing was saved or changed. Close the window and open it again.';
  }

  // ---- copies and argument decoding ---------------------------------------

  // Everything crossing the stand-in's edge goes through JSON text, as it
  // would on the wire: neither side can hold an object of the other.
  function copy(value) {
    if (value === null || typeof value !== 'object') return value;
    return JSON.parse(JSON.stringify(value));
  }

  function snakeName(key) {
    return key.replace(/[A-Z]/g, (c) => '_' + c.toLowerCase());
  }

  // Handlers read the host's snake_case parameter names; callers send the
  // channel's camelCase keys. Only the top level is renamed.
  function decode(args) {
    if (args === null || typeof args !== 'object' || Array.isArray(args)) return args;
    const out = {};
    for (const key of Object.keys(args)) out[key] = args[key];
    for (const key of Object.keys(args)) {
      if (!/[A-Z]/.test(key)) continue;
      const twin = snakeName(key);
      if (!Object.prototype.hasOwnProperty.call(args, twin)) out[twin] = args[key];
    }
    return out;
  }

  // ---- the browser stand-in deck --------------------------------------------

  // What the stand-in keeps for the life of the page. The deck, its file and
  // the records of what happened join this when the stand-in deck is built out.
  const standin = {
    settings: Object.create(null),
  };

  // The stand-in's handlers by command name, in declaration order (that order
  // is `COMMANDS`). Each takes the decoded argument object and answers a
  // value, a promise, or throws. The rest of the stand-in deck's commands are
  // added here, in this one table.
  const HANDLERS = {
    get_setting(a) {
      const key = String(a.key);
      return Object.prototype.hasOwnProperty.call(standin.settings, key)
        ? standin.settings[key] : null;
    },
    set_setting(a) {
      standin.settings[String(a.key)] = a.value === undefined ? null : a.value;
      return null;
    },
  };

  const COMMANDS = Object.freeze(Object.keys(HANDLERS));

  function noStandin(cmd) {
    return new Error('No browser stand-in for the command ' + cmd +
      '. Add one to deckio or the control that calls it cannot be tested outside the desktop.');
  }

  function callStandin(cmd, args) {
    if (!Object.prototype.hasOwnProperty.call(HANDLERS, cmd)) {
      return Promise.reject(noStandin(cmd));
    }
    try {
      const decoded = decode(copy(args === undefined || args === null ? {} : args));
      const answer = HANDLERS[cmd](decoded);
      if (answer && typeof answer.then === 'function') {
        return Promise.resolve(answer).then(copy);
      }
      return Promise.resolve(copy(answer));
    } catch (err) {
      return Promise.reject(err);
    }
  }

  // ---- published operations ---------------------------------------------------

  function invoke(cmd, args) {
    const shell = findShell();
    if (shell) {
      try {
        return shell.core.invoke(cmd, args === undefined || args === null ? {} : args);
      } catch (err) {
        return Promise.reject(err);
      }
    }
    // Same form as the host's refusals: a bare sentence.
    if (onAppOrigin()) return Promise.reject(bridgeMissing(String(cmd)));
    return callStandin(String(cmd), args);
  }

  function hasBackend() {
    return !!findShell();
  }

  const resolved = (value) => () => Promise.resolve(value);

  function windowShim() {
    return {
      setTitle: resolved(undefined),
      isFullscreen: resolved(false),
      setFullscreen: resolved(undefined),
      close: resolved(undefined),
      show: resolved(undefined),
      onCloseRequested: () => Promise.resolve(function unlisten() {}),
      destroy: resolved(undefined),
    };
  }

  function getCurrentWindow() {
    const shell = findShell();
    if (shell && offersWindow(shell)) return shell.window.getCurrentWindow();
    return windowShim();
  }

  // The slide block twins go after `invoke`, and the stand-in's seed, digest
  // and reset after `getCurrentWindow`, so the members keep their fixed order.
  return {
    invoke,
    getCurrentWindow,
    hasBackend,
    COMMANDS,
  };
});
