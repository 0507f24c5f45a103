/* The editor's half of the File page: its hooks, and the commands whose
 * features are not built, dimmed. */
Editor.controller('filePage', function (ctx) {
  'use strict';

  const { invoke, el, log, messageOf, toast, onClick } = ctx.common;

  // What only the editor knows of the File page: the unsaved question, the
  // tab memory and whether a deck is open. The page controller adds the
  // host's and its own hooks to these; without it they go to the File page
  // directly.
  function backstageHooks() {
    return {
      onOpen: () => {
        const active = document.querySelector('.ribbon-tab.active');
        ctx.tabBeforeBackstage = active ? active.dataset.tab : null;
        for (const tab of document.querySelectorAll('.ribbon-tab')) tab.classList.remove('active');
      },
      onClose: () => {
        if (ctx.tabBeforeBackstage) ctx.ribbon.activateTab(ctx.tabBeforeBackstage);
        ctx.tabBeforeBackstage = null;
      },
      hasDeck: () => ctx.presentationInfo !== null,
      confirm: (go) => ctx.saving.confirmSaveBeforeAction(go),
      // The File page asks for its account line each time it redraws.
      onRefresh: () => ctx.accountPane.redraw(),
      log,
    };
  }

  function initBackstage() {
    const page = window.Backstage;
    if (!page || typeof page.init !== 'function') return;
    const hooks = backstageHooks();
    if (typeof window.initBackstage === 'function') window.initBackstage(hooks);
    else initOwnBackstage(page, hooks);
    // The start page may have opened the File page before its hooks were
    // handed over: the tab it covers loses its highlight now, as on any
    // opening, and comes back when the page is left.
    if (typeof page.isOpen === 'function' && page.isOpen()) hooks.onOpen();
  }

  function initOwnBackstage(page, hooks) {
    page.init({
      onOpen: hooks.onOpen,
      onClose: hooks.onClose,
      recentFiles: () => invoke('get_recent_files'),
      forgetRecent: (path) => invoke('remove_recent_file', { path }),
      hasDeck: hooks.hasDeck,
      startBlank: () => (typeof window.createBlankPresentation === 'function' ? window.createBlankPresentation() : null),
      openDeck: (path) => ctx.saving.confirmSaveBeforeAction(async () => {
        try {
          await invoke('open_recent', { path });
          if (typeof window.loadPresentationForEditing === 'function') await window.loadPresentationForEditing(path);
        } catch (err) {
          toast('Could not open that presentation: ' + messageOf(err), 'error');
        }
      }),
      onRefresh: hooks.onRefresh,
      log,
    });
  }

  // The File page's tiles that work on the deck, wired with the ribbon's
  // buttons.
  function initFileCommands() {
    // The File page puts itself away when one of its tiles is used over a deck.
    onClick('btn-file-new', () => ctx.saving.confirmSaveBeforeAction(() => ctx.templates.showNewPresentationModal()));
    onClick('btn-file-open-odsl', () => ctx.saving.confirmSaveBeforeAction(() => {
      if (typeof window.editFile === 'function') window.editFile();
    }));
    onClick('btn-file-open-folder', () => ctx.saving.confirmSaveBeforeAction(() => {
      if (typeof window.editFolder === 'function') window.editFolder();
    }));
    onClick('btn-file-import-pptx', () => ctx.saving.confirmSaveBeforeAction(() => ctx.importExport.importPptx()));
    onClick('btn-file-save-odsl', () => ctx.saving.saveAsOdsl());
    onClick('btn-file-save', () => ctx.saving.saveDeck());
    onClick('btn-file-export-folder', () => ctx.saving.exportToFolder());
    onClick('btn-file-export-audio', async () => {
      try {
        const answer = await invoke('export_narration');
        if (answer !== null && answer !== undefined) toast('Audio exported.', 'success');
      } catch (err) {
        toast(messageOf(err), 'error');
      }
    });
  }

  // File page commands whose features come later: dimmed, saying so. Join
  // a talk waits for the dialog that takes a code; Sign in for the sign-in
  // to be wired to it; the export tiles for the export module that writes
  // their kind of file.
  const NOT_YET = 'Not in this version of Deck yet';

  function laterCommands() {
    const later = [];
    if (!ctx.importExport.canExportPdf()) later.push('btn-file-export-pdf');
    if (!ctx.importExport.canWritePptx()) later.push('btn-file-export-pptx');
    if (typeof window.openJoinDialog !== 'function') later.push('bs-join-open');
    if (!ctx.wired.has('account-signin')) later.push('account-signin');
    return later;
  }

  function dimLaterCommands() {
    for (const id of laterCommands()) {
      for (const control of [el(id), ...document.querySelectorAll('[data-bs-proxy="' + id + '"]')]) {
        if (!control) continue;
        control.disabled = true;
        control.title = NOT_YET;
      }
    }
  }

  return Object.freeze({
    initBackstage,
    initFileCommands,
    dimLaterCommands,
  });
});
