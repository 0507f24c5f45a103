/* Opening a deck and a slide: the deck's summary and window title, and a
 * slide read into the panes with its title, notes and transition. */
Editor.controller('opening', function (ctx) {
  'use strict';

  const { invoke, el, log, messageOf, toast, whole } = ctx.common;

  function restoreTitle() {
    const title = ctx.presentationInfo && typeof ctx.presentationInfo.title === 'string' && ctx.presentationInfo.title !== ''
      ? ctx.presentationInfo.title : '';
    try {
      const win = ctx.io && typeof ctx.io.getCurrentWindow === 'function' ? ctx.io.getCurrentWindow() : null;
      if (win && typeof win.setTitle === 'function') {
        Promise.resolve(win.setTitle(title ? 'Deck — ' + title : 'Deck')).catch(() => {});
      }
    } catch (_) {
      // A window that cannot be renamed keeps its name.
    }
    if (window.OvraTitlebar && typeof window.OvraTitlebar.setTitle === 'function') {
      window.OvraTitlebar.setTitle(title || 'Deck');
    }
  }

  // ---- opening a slide -----------------------------------------------------------------------

  function transitionOption(select, value) {
    return Array.from(select.options).some((option) => option.value === value);
  }

  // The select shows canonical names only; a stored name it lacks gets a
  // hidden option, so the next save does not write "none" over it.
  function ensureTransitionOption(value) {
    const select = el('slide-transition');
    if (!select || typeof value !== 'string' || value === '' || transitionOption(select, value)) return;
    const T = window.Transitions;
    let label;
    if (value.startsWith('pptx:')) {
      label = 'PowerPoint ' + value.slice(5).split('|')[0] + ' (imported)';
    } else {
      const canonical = T && typeof T.resolve === 'function' ? T.resolve(value) : null;
      const entry = canonical && T.TRANSITIONS ? T.TRANSITIONS[canonical] : null;
      label = entry && entry.label ? entry.label : value + ' (not in this build)';
    }
    const option = document.createElement('option');
    option.value = value;
    option.textContent = label;
    option.hidden = true;
    select.appendChild(option);
  }

  function setStatusSlide() {
    const status = el('status-slide');
    if (status) status.textContent = 'Slide ' + (ctx.currentSlideIndex + 1) + ' / ' + ctx.totalSlides;
  }

  async function loadSlide(index) {
    if (ctx.slideSelection.size > 0 && !ctx.slideSelection.has(index)) ctx.slideSelection = new Set();
    if (!(await ctx.saving.commitFirst())) return;
    let raw;
    try {
      raw = await invoke('get_slide_raw', { index });
    } catch (err) {
      log('loadSlide failed:', err);
      toast('Failed to load slide: ' + messageOf(err), 'error');
      return;
    }
    const html = raw && typeof raw.html === 'string' ? raw.html : '';
    // The slide already open, read again unchanged (its item clicked once
    // more): what the person selected meanwhile, while the host answered,
    // is still there.
    const same = index === ctx.currentSlideIndex && ctx.panesHold === index && !ctx.editingFacilitator &&
      html === ctx.panes.getEditorContent();
    ctx.currentSlideIndex = index;
    ctx.editingFacilitator = false;
    ctx.panes.setEditorContent(html);
    // Nothing selected on one slide is anything on the next.
    ctx.frameShows = null;
    if (ctx.canvas && !same) {
      ctx.canvas.keepPaths([]);
      ctx.canvas.clear();
    }
    ctx.panesHold = index;
    const title = el('slide-title');
    if (title) title.value = raw && typeof raw.title === 'string' ? raw.title : '';
    const notes = el('slide-notes');
    if (notes) notes.value = raw && typeof raw.notes === 'string' ? raw.notes : '';
    const transition = raw && typeof raw.transition === 'string' ? raw.transition : '';
    ensureTransitionOption(transition);
    const select = el('slide-transition');
    if (select) select.value = transition;
    ctx.importedTransitionSource = raw && raw.transition_source !== undefined ? raw.transition_source : null;
    ctx.importedTransitionValue = transition !== '' ? transition : null;
    ctx.transitionEdited = false;
    ctx.slideShow.refreshFacilitatorUI(!!(raw && raw.has_facilitator));
    ctx.ribbon.ribbonPanels().effects.refreshTransitionUI();
    ctx.ribbon.ribbonPanels().show.refreshShowTabForSlide();
    ctx.saving.markClean();
    await ctx.preview.updatePreview();
    ctx.slideList.highlightActiveSlide();
    setStatusSlide();
    ctx.streaming.streamCurrentSlide();
  }

  function initProperties() {
    for (const id of ['slide-title', 'slide-notes']) {
      const box = el(id);
      if (box) box.addEventListener('input', () => ctx.saving.markDirty());
    }
    ctx.effects.refillTransitionSelect();
    const select = el('slide-transition');
    if (select) {
      select.addEventListener('change', () => {
        ctx.transitionEdited = true;
        ctx.importedTransitionSource = null;
        ctx.saving.markDirty();
        ctx.preview.updatePreview();
      });
    }
  }

  // ---- opening a deck ------------------------------------------------------------------------

  // `options.convert`: the deck is opened for a conversion job, which
  // writes it out and never shows it: neither the list is made nor a slide
  // drawn, so a slide of a hundred thousand shapes or a 3D model costs the
  // job no drawing, and no graphics context, that nobody sees.
  async function openEditor(info, options) {
    const converting = !!(options && options.convert);
    ctx.presentationInfo = info;
    const page = window.Backstage;
    if (page && typeof page.dismiss === 'function' && typeof page.isOpen === 'function' && page.isOpen()) page.dismiss();
    ctx.totalSlides = info && whole(info.total_slides) ? info.total_slides : 0;
    ctx.currentSlideIndex = 0;
    ctx.panesHold = null;
    ctx.editingFacilitator = false;
    ctx.isDirty = false;
    ctx.everChanged = false;
    ctx.saving.forgetDeckFile();
    ctx.theme.loadThemeToUI(info ? info.theme : null);
    await ctx.preview.refreshDeckStyles();
    // The first slide shows while the list still reads the others' records:
    // in a long deck those take a while, and the list marks the open slide
    // whenever its rows are made.
    const listed = converting ? null : ctx.slideList.refreshSlidePanel();
    if (!converting) await loadSlide(0);
    await listed;
    restoreTitle();
    ctx.saving.markClean();
    ctx.saving.refreshDeckFile();
    ctx.viewAndFields.setEditMode('visual');
    if (typeof ctx.reloadSlideSize === 'function') await ctx.reloadSlideSize();
    await ctx.ribbon.ribbonPanels().show.refreshShowTab();
    await ctx.streaming.restreamOpenDeck();
  }

  function forgetDeck() {
    ctx.presentationInfo = null;
  }

  return Object.freeze({
    restoreTitle,
    ensureTransitionOption,
    setStatusSlide,
    loadSlide,
    initProperties,
    openEditor,
    forgetDeck,
  });
});
