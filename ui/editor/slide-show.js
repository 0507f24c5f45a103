/* The Slide Show tab's editor half: a show or Presenter View started from
 * the editor, and facilitator slides. */
Editor.controller('slideShow', function (ctx) {
  'use strict';

  const { invoke, el, log, messageOf, toast, onClick } = ctx.common;

  async function presentMode(from) {
    if (!(await ctx.saving.commitFirst())) return;
    const start = typeof from === 'number' ? from : ctx.currentSlideIndex;
    if (typeof window.enterViewerFromEditor === 'function') await window.enterViewerFromEditor(start);
  }

  async function presenterMode() {
    if (!(await ctx.saving.commitFirst())) return;
    if (typeof window.enterPresenterMode === 'function') await window.enterPresenterMode(ctx.currentSlideIndex);
  }

  //
  // ---- facilitator slides --------------------------------------------------------------------

  // The presenter's private page beside a slide, edited on the same panes,
  // canvas and preview. The pairing belongs to the slide, so the slide list,
  // the numbering and the open index go on meaning the audience deck; only
  // what the surface loads and where a save goes change. The band above
  // the surface says which one is open, since the two often look alike.

  const FACILITATOR_TIP = 'Edit the facilitator slide instead of the audience one';
  const AUDIENCE_TIP = 'Back to the audience slide';

  function refreshFacilitatorUI(hasPair) {
    const paired = !!hasPair;
    const band = el('facilitator-band');
    if (band) band.hidden = !ctx.editingFacilitator;
    const add = el('facilitator-add');
    if (add) add.hidden = paired;
    const edit = el('facilitator-edit');
    if (edit) {
      edit.hidden = !paired;
      const tip = ctx.editingFacilitator ? AUDIENCE_TIP : FACILITATOR_TIP;
      edit.title = tip;
      edit.setAttribute('aria-label', tip);
    }
    const remove = el('facilitator-remove');
    if (remove) remove.hidden = !paired;
    // Title, notes and transition belong to the audience slide.
    for (const id of ['slide-title', 'slide-notes', 'slide-transition']) {
      const box = el(id);
      if (box) box.disabled = ctx.editingFacilitator;
    }
    ctx.ribbon.ribbonPanels().effects.refreshTransitionUI();
  }

  async function editFacilitatorSlide() {
    // Opening the other surface would replace edits that could not be saved.
    if (ctx.isDirty && !(await ctx.saving.saveCurrentSlide())) return;
    const index = ctx.currentSlideIndex;
    let raw;
    try {
      raw = await invoke('get_facilitator_slide_raw', { index });
      if (raw === null || raw === undefined) {
        await invoke('create_facilitator_slide', { index });
        raw = await invoke('get_facilitator_slide_raw', { index });
      }
      if (raw === null || raw === undefined) throw new Error('could not open the facilitator slide');
    } catch (err) {
      log('editFacilitatorSlide error:', err);
      toast('Failed to open facilitator slide: ' + messageOf(err), 'error');
      return;
    }
    // The person moved on while the page was read.
    if (index !== ctx.currentSlideIndex || ctx.isDirty) return;
    ctx.editingFacilitator = true;
    ctx.panes.setEditorContent(typeof raw.html === 'string' ? raw.html : '');
    ctx.frameShows = null;
    if (ctx.canvas) {
      ctx.canvas.keepPaths([]);
      ctx.canvas.clear();
    }
    refreshFacilitatorUI(true);
    ctx.saving.markClean();
    ctx.preview.updatePreview();
    log('editing facilitator slide for', index);
  }

  async function editAudienceSlide() {
    // Going on would load the audience slide over presenter-only text, and
    // the next save would write that text into the audience slide.
    if (ctx.isDirty && !(await ctx.saving.saveCurrentSlide())) return;
    // The slide is read again: the facilitator save may have changed the
    // deck's blocks. The mode ends once the audience slide is in the panes.
    await ctx.opening.loadSlide(ctx.currentSlideIndex);
  }

  async function saveFacilitatorSlide() {
    const index = ctx.currentSlideIndex;
    try {
      let written = false;
      let mark = null;
      for (let attempt = 0; attempt < 5 && !written; attempt += 1) {
        mark = ctx.saving.commitBegins();
        await invoke('save_facilitator_slide', { index, html: ctx.panes.getEditorContent() });
        written = !ctx.saving.typedSince(mark);
      }
      if (!written) {
        toast('The slide kept changing while it was being saved, so it is still unsaved. Save again.', 'error');
        return false;
      }
      if (ctx.saving.commitWasHeld(mark)) ctx.saving.writeHeld();
      else toast('Facilitator slide saved', 'success');
      ctx.preview.updatePreview();
      log('saved facilitator slide for', index);
      return true;
    } catch (err) {
      log('saveFacilitatorSlide error:', err);
      toast('Failed to save: ' + messageOf(err), 'error');
      return false;
    }
  }

  async function removeFacilitatorSlide() {
    // There is no undo for a deck operation, and what is on a facilitator
    // slide exists nowhere else.
    const sure = await ctx.dialogs.confirmDialog(
      'The notes, timings and answers on the facilitator slide go with it. The audience slide is not touched.',
      { title: 'Delete the facilitator slide?', ok: 'Delete' });
    if (!sure) return;
    const index = ctx.currentSlideIndex;
    try {
      await invoke('remove_facilitator_slide', { index });
    } catch (err) {
      log('removeFacilitatorSlide error:', err);
      toast('Failed to remove: ' + messageOf(err), 'error');
      return;
    }
    // Unsaved facilitator edits go with it. Until the audience slide is
    // read, the panes hold no slide, so nothing of them is written anywhere.
    ctx.editingFacilitator = false;
    ctx.panesHold = null;
    ctx.saving.markClean();
    await ctx.opening.loadSlide(index);
    toast('Facilitator slide removed', 'success');
  }

  // The Slide Show tab's Stream and Facilitator groups, and the File page's
  // account buttons.
  function initSlideShow() {
    ctx.streaming.initStreaming();
    onClick('account-signin', () => ctx.accountPane.signInToAccount());
    onClick('account-step-cancel', () => ctx.accountPane.cancelSignIn());
    onClick('account-signout', () => ctx.accountPane.signOutOfAccount());
    ctx.accountPane.redraw();
    onClick('facilitator-add', () => editFacilitatorSlide());
    onClick('facilitator-edit', () => (ctx.editingFacilitator ? editAudienceSlide() : editFacilitatorSlide()));
    onClick('facilitator-remove', () => removeFacilitatorSlide());
    const exit = el('facilitator-band-exit');
    if (exit) exit.addEventListener('click', () => editAudienceSlide());
    ctx.ribbon.ribbonPanels().show.initSlideShow();
  }

  return Object.freeze({
    presentMode,
    presenterMode,
    refreshFacilitatorUI,
    saveFacilitatorSlide,
    initSlideShow,
  });
});
