/* Unsaved changes and saving: the edit counters, committing the open slide,
 * writing the deck's file or the PowerPoint file it came from, the close
 * guard and the file watch. */
Editor.controller('saving', function (ctx) {
  'use strict';

  const { invoke, el, log, messageOf, toast, fileNameOf, field } = ctx.common;

  // The deck's own file and the watch over it, and whether the person was
  // told that a write was held back since the file last changed.
  let deckFile = null;
  let fileWatch = null;
  let heldSaid = false;
  let closeGuardOn = false;
  // How many writes the host has said it held back, and how often the edit
  // counter moved for something the host did rather than for an edit (a
  // held write, a change of a deck with no file of its own). A commit
  // tells those from typing.
  let heldWrites = 0;
  let hostMoves = 0;

  function showSaveStatus() {
    const status = el('status-saved');
    if (!status) return;
    const target = deckFile || ctx.pptxFile;
    const saved = !!target && !ctx.everChanged;
    status.textContent = !target ? 'Not saved yet' : saved ? 'Saved' : 'Unsaved';
    status.classList.toggle('saved', saved);
    status.classList.toggle('unsaved', !saved);
  }

  function markDirty() {
    // An edit with no slide in the panes is none: nothing could save it.
    if (ctx.loadingSlide > 0 || ctx.panesHold === null) return;
    ctx.editRevision += 1;
    ctx.everChanged = true;
    if (!ctx.isDirty) {
      ctx.isDirty = true;
      showSaveStatus();
    }
  }

  function markUnsavedFile() {
    ctx.editRevision += 1;
    ctx.everChanged = true;
    showSaveStatus();
  }

  function movedByHost() {
    hostMoves += 1;
    markUnsavedFile();
  }

  // The host changed the deck (a slide added, the theme, a timing, a slide
  // written by a command of its own...) and wrote the change where the deck
  // lives. For a deck with a file of its own that is the file, and a write
  // held back over a change on disk has its own notice; a new deck and one
  // opened from PowerPoint live in a working folder that is not their file.
  function deckChanged() {
    if (!deckFile) movedByHost();
  }
  if (ctx.io && typeof ctx.io.onDeckChange === 'function') ctx.io.onDeckChange(deckChanged);

  function markClean() {
    ctx.isDirty = false;
    showSaveStatus();
  }

  function fileWritten(revision, name) {
    if (ctx.editRevision === revision) {
      ctx.everChanged = false;
      markClean();
      return true;
    }
    showSaveStatus();
    toast('Saved ' + name + ', but not what you changed while it was saving. Save again to include it.', 'info');
    return false;
  }

  // A deck is being opened: until the host says where it lives, its
  // commits count as not in a file of its own, never as in the last deck's.
  function forgetDeckFile() {
    deckFile = null;
  }

  async function refreshDeckFile() {
    let file = null;
    try {
      file = await invoke('deck_file');
    } catch (_) {
      file = null;
    }
    deckFile = typeof file === 'string' && file !== '' ? file : null;
    let origin = null;
    if (deckFile === null) {
      try {
        origin = await invoke('deck_origin');
      } catch (_) {
        origin = null;
      }
      if (typeof origin !== 'string' || origin === '') origin = null;
    }
    if (origin !== ctx.pptxFile) {
      ctx.pptxLosses = [];
      ctx.pptxLossesAnswered = false;
      ctx.pptxReported = false;
    }
    ctx.pptxFile = origin;
    if (fileWatch && typeof fileWatch.track === 'function') fileWatch.track(deckFile);
    if (!ctx.isDirty) markClean();
  }

  function fileWritesHeld() {
    if (!fileWatch || !deckFile || !fileWatch.pending) return false;
    const pending = fileWatch.pending;
    const change = typeof pending.get === 'function' ? pending.get(deckFile) : pending[deckFile];
    return change === 'changed';
  }

  function writeHeld() {
    heldWrites += 1;
    movedByHost();
    if (heldSaid) return;
    heldSaid = true;
    toast('Not written to the file: it changed on disk. Your edits are kept here. Choose Reload or Keep this version in the bar.', 'info');
  }

  // Two paths name one file when they read the same once backslashes are
  // turned and the long-path prefix is gone; Windows paths ignore case.
  // Links are not followed: a link to a file is another file.
  function sameFilePath(a, b) {
    const norm = (p) => {
      let s = String(p === null || p === undefined ? '' : p).replace(/\\/g, '/');
      if (s.startsWith('//?/')) s = s.slice(4);
      return s;
    };
    const x = norm(a);
    const y = norm(b);
    if (x === '' || y === '') return false;
    const windows = /^[A-Za-z]:\//.test(x) || x.startsWith('//');
    return windows ? x.toLowerCase() === y.toLowerCase() : x === y;
  }

  async function saveCurrentSlide() {
    if (ctx.editingFacilitator) return ctx.slideShow.saveFacilitatorSlide();
    if (ctx.panesHold !== ctx.currentSlideIndex) {
      log('not saving slide', ctx.currentSlideIndex, 'the panes hold', ctx.panesHold);
      ctx.isDirty = false;
      return true;
    }
    try {
      let written = false;
      let mark = null;
      for (let attempt = 0; attempt < 5 && !written; attempt += 1) {
        mark = commitBegins();
        const title = field('slide-title');
        const notes = field('slide-notes');
        const transition = field('slide-transition');
        await invoke('save_slide', {
          index: ctx.currentSlideIndex,
          html: ctx.panes.getEditorContent(),
          title: title !== '' ? title : 'Slide ' + (ctx.currentSlideIndex + 1),
          notes: notes !== '' ? notes : null,
          transition: transition !== '' ? transition : null,
          effectsCss: ctx.effects.currentEffectsCss(),
          transitionEdited: ctx.transitionEdited,
        });
        written = !typedSince(mark);
      }
      if (!written) {
        toast('The slide kept changing while it was being saved, so it is still unsaved. Save again.', 'error');
        return false;
      }
      ctx.transitionEdited = false;
      if (commitWasHeld(mark)) writeHeld();
      else if (deckFile) toast('Slide saved', 'success');
      else if (ctx.pptxFile) toast('Slide saved in the deck. Use File > Save to write it into ' + fileNameOf(ctx.pptxFile) + '.', 'info');
      else toast('Not saved yet: this deck has no file. Use File > Save As.', 'info');
      ctx.preview.updatePreview();
      ctx.slideList.refreshSlidePanelLazy();
      log('saved slide', ctx.currentSlideIndex);
      return true;
    } catch (err) {
      log('saveCurrentSlide error:', err);
      toast('Failed to save: ' + messageOf(err), 'error');
      return false;
    }
  }

  // A slide commit (of the open slide, or of its facilitator page) reads
  // this before each write and asks `typedSince` after it.
  function commitBegins() {
    return { revision: ctx.editRevision, moves: hostMoves, held: heldWrites };
  }

  // Whether the panes changed during the write. What the host did meanwhile
  // moved the counter too, and is no edit to write again.
  function typedSince(mark) {
    return ctx.editRevision - (hostMoves - mark.moves) !== mark.revision;
  }

  // The panes' content is in the deck. The host writes a commit into the
  // deck where it lives, so a deck with a file of its own has nothing left
  // unsaved, unless that write was held back over a change on disk. A new
  // deck's commits, and those of a deck opened from PowerPoint, go to a
  // working folder instead. Answers whether the write was held back.
  function commitWasHeld(mark) {
    const held = heldWrites !== mark.held || fileWritesHeld();
    ctx.isDirty = false;
    if (deckFile && !held) ctx.everChanged = false;
    markClean();
    return held;
  }

  // Commits the open slide when it has edits; false stops the caller.
  async function commitFirst() {
    return ctx.isDirty ? saveCurrentSlide() : true;
  }

  async function saveDeck() {
    try {
      if (deckFile && fileWatch && typeof fileWatch.beforeSave === 'function') {
        if (!(await fileWatch.beforeSave(deckFile))) return false;
      }
      if (ctx.isDirty && !(await saveCurrentSlide())) return false;
      if (!deckFile) return ctx.pptxFile ? await saveIntoPptx() : await saveAsOdsl();
      const file = deckFile;
      const revision = ctx.editRevision;
      await invoke('save_presentation');
      if (!fileWritten(revision, fileNameOf(file))) return false;
      toast('Saved ' + fileNameOf(file), 'success');
      return true;
    } catch (err) {
      toast('Could not save the presentation: ' + messageOf(err), 'error');
      return false;
    }
  }

  async function saveIntoPptx() {
    if (!ctx.importExport.canWritePptx()) {
      toast('This build cannot write PowerPoint files. Use File > Save As.', 'error');
      return false;
    }
    const file = ctx.pptxFile;
    const revision = ctx.editRevision;
    await invoke('save_presentation');
    if (ctx.pptxLossesReady) {
      toast('Checking what the PowerPoint file contains before saving over it...', 'info');
      await ctx.pptxLossesReady;
    }
    if (ctx.pptxLosses.length > 0 && !ctx.pptxLossesAnswered && window.OvraFormats &&
        typeof window.OvraFormats.confirmLoss === 'function') {
      const answer = await window.OvraFormats.confirmLoss({
        intent: 'save', losses: ctx.pptxLosses, sentences: ctx.pptxLosses, fileLabel: 'PowerPoint file', offerCopy: false,
      });
      if (answer === 'cancel') return false;
      ctx.pptxLossesAnswered = true;
    }
    const target = await invoke('prepare_origin_save');
    if (target && target.copy) toast('Kept a copy of the original as ' + target.copy, 'success');
    const wrote = await ctx.importExport.exportToPptx({ path: target && target.path, strict: true, report: !ctx.pptxReported });
    if (!wrote) {
      showSaveStatus();
      return false;
    }
    ctx.pptxReported = true;
    if (!fileWritten(revision, fileNameOf(file))) return false;
    toast('Saved ' + fileNameOf(file), 'success');
    return true;
  }

  async function saveAsOdsl() {
    try {
      if (ctx.isDirty && !(await saveCurrentSlide())) return false;
      const revision = ctx.editRevision;
      await invoke('save_presentation');
      const path = await invoke('save_as_odsl');
      if (path === null || path === undefined || path === '') return false;
      if (/\.pptx$/i.test(String(path))) {
        if (ctx.pptxFile && sameFilePath(ctx.pptxFile, path)) return await saveIntoPptx();
        if (!ctx.importExport.canWritePptx()) {
          toast('This build cannot write PowerPoint files. Use File > Save As.', 'error');
          return false;
        }
        return !!(await ctx.importExport.exportToPptx({ path }));
      }
      deckFile = String(path);
      ctx.pptxFile = null;
      if (fileWatch) {
        if (typeof fileWatch.forget === 'function') fileWatch.forget(deckFile);
        if (typeof fileWatch.track === 'function') fileWatch.track(deckFile);
      }
      if (!fileWritten(revision, fileNameOf(deckFile))) return false;
      const title = ctx.presentationInfo && ctx.presentationInfo.title ? ctx.presentationInfo.title : fileNameOf(deckFile);
      try {
        await invoke('add_recent_file', { path: deckFile, title });
      } catch (_) {
        // The recent list is a convenience; the deck is saved.
      }
      toast('Saved as ' + fileNameOf(deckFile), 'success');
      return true;
    } catch (err) {
      toast('Could not save the presentation: ' + messageOf(err), 'error');
      return false;
    }
  }

  async function saveBeforeUpdate(again) {
    let changed = again ? ctx.isDirty : ctx.isDirty || ctx.everChanged;
    if (ctx.isDirty && !(await saveCurrentSlide())) throw new Error('the open slide could not be saved');
    // The commit reached a deck's own file: only what that file still lacks
    // needs a Save.
    if (deckFile) changed = changed && ctx.everChanged;
    if (!changed) return;
    if (deckFile) {
      if (!(await saveDeck())) throw new Error('the deck could not be saved');
      return;
    }
    const guard = window.OvraCloseGuard;
    if (!guard || typeof guard.ask !== 'function') throw new Error('this deck has no file to be saved into');
    const answer = await guard.ask('presentation', 'installing the update');
    if (answer === 'cancel') {
      const err = new Error('the update was put off, so the deck is kept as it is');
      err.kept = true;
      throw err;
    }
    if (answer === 'save' && !(await saveDeck())) throw new Error('the deck could not be saved');
  }

  // What an action that leaves the deck would drop: the panes' edits, and
  // for a deck with a file of its own whatever that file still lacks (a
  // write held back over a change on disk, a version kept on screen).
  function unsavedHere() {
    return ctx.isDirty || (!!deckFile && ctx.everChanged);
  }

  function confirmSaveBeforeAction(callback) {
    if (!unsavedHere()) {
      callback();
      return;
    }
    const modal = el('save-confirm-modal');
    if (!modal) {
      // Without the dialog nothing may drop the edits unasked.
      (deckFile ? saveDeck() : saveCurrentSlide()).then((ok) => { if (ok) callback(); });
      return;
    }
    const buttons = {
      save: el('save-confirm-save'),
      discard: el('save-confirm-discard'),
      cancel: el('save-confirm-cancel'),
    };
    const close = () => {
      for (const [key, button] of Object.entries(buttons)) if (button) button.removeEventListener('click', handlers[key]);
      modal.classList.add('hidden');
      if (ctx.pendingQuestion && ctx.pendingQuestion.modal === modal) ctx.pendingQuestion = null;
    };
    const handlers = {
      async save() {
        close();
        // Into a deck's own file through Save, which asks before writing
        // over a change on disk that has no answer yet.
        if (deckFile) {
          if (await saveDeck()) callback();
          return;
        }
        if (!(await saveCurrentSlide())) return;
        try {
          await invoke('save_presentation');
        } catch (err) {
          toast('Could not save the presentation: ' + messageOf(err), 'error');
          return;
        }
        callback();
      },
      discard() {
        close();
        markClean();
        callback();
      },
      cancel() {
        close();
      },
    };
    for (const [key, button] of Object.entries(buttons)) if (button) button.addEventListener('click', handlers[key]);
    ctx.pendingQuestion = { modal, cancel: handlers.cancel };
    modal.classList.remove('hidden');
  }

  // Writes the deck out as plain files into a folder picked in the host's
  // own folder dialog, which is what lets the host write there.
  async function exportToFolder() {
    if (!(await commitFirst())) return false;
    try {
      await invoke('save_presentation');
      const destination = await invoke('choose_export_folder');
      if (destination === null || destination === undefined) return false;
      await invoke('export_to_folder', { destination });
      toast('Exported to folder', 'success');
      return true;
    } catch (err) {
      toast('Failed to export: ' + messageOf(err), 'error');
      return false;
    }
  }

  function installCloseGuard(again) {
    if (closeGuardOn && !again) return;
    const guard = window.OvraCloseGuard;
    const shell = window.__OVRA_SHELL__;
    if (!guard || typeof guard.install !== 'function' || !shell || !shell.window) return;
    guard.install({
      what: 'presentation',
      isDirty: () => ctx.isDirty || ctx.everChanged,
      save: () => saveDeck(),
    });
    closeGuardOn = true;
  }

  function installFileWatch(again) {
    if (fileWatch && !again) return;
    const watch = window.OvraFileWatch;
    const shell = window.__OVRA_SHELL__;
    if (!watch || typeof watch.install !== 'function' || !shell || !shell.event) return;
    if (fileWatch && fileWatch.element) fileWatch.element.remove();
    fileWatch = watch.install({
      invoke,
      after: document.querySelector('.ribbon'),
      changed: () => { heldSaid = false; },
      doc: (id) => (id !== deckFile || !deckFile ? null : {
        name: fileNameOf(deckFile),
        dirty: () => ctx.isDirty || ctx.everChanged,
        reload: () => (typeof window.loadPresentationForEditing === 'function'
          ? window.loadPresentationForEditing(id) : false),
        markDirty: markUnsavedFile,
      }),
    });
    if (!fileWatch) return;
    fileWatch.track(deckFile);
    if (typeof shell.event.listen === 'function') shell.event.listen('deck-write-held', () => writeHeld());
  }

  return Object.freeze({
    showSaveStatus,
    markDirty,
    markClean,
    commitBegins,
    typedSince,
    commitWasHeld,
    writeHeld,
    forgetDeckFile,
    refreshDeckFile,
    sameFilePath,
    saveCurrentSlide,
    commitFirst,
    saveDeck,
    saveAsOdsl,
    saveBeforeUpdate,
    confirmSaveBeforeAction,
    exportToFolder,
    installCloseGuard,
    installFileWatch,
  });
});
