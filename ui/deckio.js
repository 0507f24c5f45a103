/* DeckIO: the one road from page modules to the host.
 *
 * Inside the desktop program every call goes to the shell's page bridge
 * (`window.__OVRA_SHELL__`). In a plain browser there is no bridge and the
 * browser stand-in deck (deckio-standin.js) answers instead, so the
 * interface runs without a host. On the program's own origin a missing
 * bridge is a fault, never a reason to fall back: the stand-in would report
 * saves that never happened.
 *
 * The files that load right after this one (deckio-blocks.js, the slide-block
 * twins; deckio-standin.js and deckio-standin-slides.js, the stand-in deck)
 * are handed DeckIO and add their parts to it with `addPart`: a part's
 * operations become DeckIO's own, and a later part takes an earlier one
 * with `part`.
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

  function noStandin(cmd) {
    return new Error('No browser stand-in for the command ' + cmd +
      '. Add one to deckio or the control that calls it cannot be tested outside the desktop.');
  }

  // ---- parts added by the files after this one ------------------------------

  const parts = Object.create(null);

  // A part's `operations` join DeckIO's published members. The stand-in's
  // part answers `answers(cmd)` and `call(cmd, args)`.
  function addPart(name, added) {
    parts[name] = added;
    const operations = added.operations || {};
    for (const key of Object.keys(operations)) DeckIO[key] = operations[key];
  }

  function part(name) {
    return parts[name] || null;
  }

  function callStandin(cmd, args) {
    const standin = parts.standin;
    if (!standin || !standin.answers(cmd)) return Promise.reject(noStandin(cmd));
    return standin.call(cmd, args);
  }

  // ---- what changes the open deck ---------------------------------------------

  // The commands after which the open deck is not what it was. The host
  // writes each change where the deck lives at once, which for a new deck
  // or one opened from PowerPoint is a working folder, not the file the
  // person keeps; so whoever shows what is saved has to hear of them all,
  // whichever control called. Opening, leaving and saving a deck are not
  // changes, nor is what is written elsewhere (exports, settings,
  // templates) or only read.
  const DECK_CHANGES = new Set([
    'add_comment', 'add_library_model', 'add_slide', 'clear_narration', 'create_facilitator_slide',
    'delete_slide', 'duplicate_slide', 'ensure_slide_id', 'import_asset', 'import_csv', 'import_image',
    'remove_facilitator_slide', 'reorder_slides', 'save_facilitator_slide', 'save_global_css',
    'save_recording', 'save_screenshot', 'save_slide', 'set_deck_fields', 'set_narration',
    'set_narration_autoplay', 'set_show_setup', 'set_slide_advance', 'set_slide_cue', 'set_slide_cue_end',
    'set_slide_duration', 'set_slide_hidden', 'set_slide_hide_fields', 'set_slide_section', 'set_slide_size',
    'update_comment', 'update_manifest_metadata', 'write_data_file',
  ]);
  // These answer null when the person cancelled their file dialog: then
  // nothing was added.
  const CANCELLABLE = new Set(['import_asset', 'import_csv', 'import_image']);
  // These change the deck only sometimes: the question asked first, whose
  // answer says whether the command will.
  const CHANGES_IF = Object.freeze({
    // A slide that has its id keeps it, and nothing is written.
    ensure_slide_id: (args) => Promise.resolve(send('get_slide_ids', {})).then((ids) => {
      const index = args && typeof args === 'object' ? args.index : undefined;
      return !(Array.isArray(ids) && typeof ids[index] === 'string' && ids[index] !== '');
    }, () => true),
  });

  const changeListeners = new Set();

  // `listener(cmd)` runs once a command that changed the open deck has
  // answered, before its caller goes on. Answers the way to stop it.
  function onDeckChange(listener) {
    changeListeners.add(listener);
    return () => changeListeners.delete(listener);
  }

  function tellChange(cmd, answer) {
    if (CANCELLABLE.has(cmd) && (answer === null || answer === undefined)) return;
    for (const listener of Array.from(changeListeners)) {
      // The change was made whatever a listener does with the news.
      try {
        listener(cmd);
      } catch (err) {
        if (root.console) root.console.error('[deckio] a deck change listener failed:', err);
      }
    }
  }

  // ---- published operations ---------------------------------------------------

  function invoke(cmd, args) {
    if (!DECK_CHANGES.has(cmd)) return send(cmd, args);
    const told = (value) => {
      tellChange(cmd, value);
      return value;
    };
    // Sent at once, in the order called, unless a question goes first.
    if (!Object.prototype.hasOwnProperty.call(CHANGES_IF, cmd)) return Promise.resolve(send(cmd, args)).then(told);
    return CHANGES_IF[cmd](args).then((changes) => Promise.resolve(send(cmd, args)).then(changes ? told : (value) => value));
  }

  function send(cmd, args) {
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

  const DeckIO = {
    invoke,
    onDeckChange,
    DECK_CHANGES: Object.freeze(Array.from(DECK_CHANGES)),
    getCurrentWindow,
    hasBackend,
    addPart,
    part,
  };
  return DeckIO;
});
