/* Sections of the slide list: naming, removing and moving them, the
 * section dialog and the section menu. */
Editor.controller('sections', function (ctx) {
  'use strict';

  const { invoke, el, log, messageOf, toast } = ctx.common;

  let sectionDialog = null;

  function openSectionDialog(title, ok, name, index) {
    const modal = el('section-modal');
    const input = el('section-name');
    if (!modal || !input) return;
    sectionDialog = { title, ok, name, index };
    const heading = el('section-modal-title');
    if (heading) heading.textContent = title;
    const button = el('section-ok');
    if (button) button.textContent = ok;
    input.maxLength = 200;
    input.value = name;
    modal.classList.remove('hidden');
    input.focus();
    input.select();
  }

  function closeSectionDialog() {
    const modal = el('section-modal');
    if (modal) modal.classList.add('hidden');
    sectionDialog = null;
  }

  function confirmSectionDialog() {
    const input = el('section-name');
    if (!sectionDialog || !input) return;
    const name = input.value.trim();
    if (name === '') {
      input.focus();
      return;
    }
    const index = sectionDialog.index;
    closeSectionDialog();
    setSectionName(index, name);
  }

  // ---- sections ------------------------------------------------------------------------------

  async function setSectionName(index, name) {
    if (!(await ctx.saving.commitFirst())) return;
    try {
      await invoke('set_slide_section', { index, name });
    } catch (err) {
      log('set_slide_section failed:', err);
      toast('Could not change the section: ' + messageOf(err), 'error');
      return;
    }
    await ctx.slideList.refreshSlidePanel();
  }

  async function moveSection(k, stepBy) {
    const order = window.DeckSections ? window.DeckSections.moveOrder(ctx.sectionNames, k, stepBy) : null;
    if (!order) return;
    if (!(await ctx.saving.commitFirst())) return;
    try {
      await invoke('reorder_slides', { newOrder: order });
    } catch (err) {
      log('moving a section failed:', err);
      toast('Failed to move the section: ' + messageOf(err), 'error');
      return;
    }
    const place = order.indexOf(ctx.currentSlideIndex);
    ctx.panesHold = ctx.panesHold === ctx.currentSlideIndex ? place : null;
    ctx.currentSlideIndex = place;
    await ctx.slideList.refreshSlidePanel();
  }

  function sectionMenuItems(index) {
    const runs = ctx.slideList.runsOf(ctx.sectionNames);
    const k = runs.findIndex((r) => r.start <= index && index < r.end);
    const run = k >= 0 ? runs[k] : null;
    const inSection = !!run && !run.lead;
    const rules = window.DeckSections;
    const notIn = 'This slide is not in a section.';
    const opens = typeof ctx.sectionNames[index] === 'string' && ctx.sectionNames[index] !== '';
    const none = !(rules && rules.any(ctx.sectionNames)) ? 'The deck has no sections.' : false;
    const up = !inSection ? notIn : rules.moveOrder(ctx.sectionNames, k, -1) === null ? 'It is already the first section.' : false;
    const down = !inSection ? notIn : rules.moveOrder(ctx.sectionNames, k, 1) === null ? 'It is already the last section.' : false;
    return [
      { label: 'Add section here', icon: 'section', disabled: opens ? 'This slide already opens a section.' : false,
        action: () => openSectionDialog('Add section', 'Add', '', index) },
      { label: 'Rename section', icon: 'rename', disabled: inSection ? false : notIn,
        action: () => openSectionDialog('Rename section', 'Rename', run.name, run.start) },
      { label: 'Remove section', icon: 'clear', disabled: inSection ? false : notIn,
        action: () => setSectionName(run.start, null) },
      { separator: true },
      { label: 'Move section up', icon: 'up', disabled: up, action: () => moveSection(k, -1) },
      { label: 'Move section down', icon: 'down', disabled: down, action: () => moveSection(k, 1) },
      { separator: true },
      { label: 'Fold all sections', icon: 'zoomOut', disabled: none, action: () => {
        ctx.collapsedSections.clear();
        for (const r of runs) if (!r.lead) ctx.collapsedSections.add(r.name);
        ctx.slideList.applySectionCollapse();
      } },
      { label: 'Unfold all sections', icon: 'zoomIn', disabled: none, action: () => {
        ctx.collapsedSections.clear();
        ctx.slideList.applySectionCollapse();
      } },
    ];
  }

  function openSectionMenu(index, x, y) {
    ctx.menus.openMenu(sectionMenuItems(index), x, y, 'Section');
  }

  function initSections() {
    const button = el('btn-section');
    if (button) {
      ctx.wired.add('btn-section');
      button.addEventListener('click', () => {
        const box = button.getBoundingClientRect();
        openSectionMenu(ctx.currentSlideIndex, box.left, box.bottom + 2);
      });
    }
    const ok = el('section-ok');
    if (ok) ok.addEventListener('click', confirmSectionDialog);
    for (const id of ['section-cancel', 'section-close']) {
      const b = el(id);
      if (b) b.addEventListener('click', closeSectionDialog);
    }
    const input = el('section-name');
    if (input) {
      input.addEventListener('keydown', (e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          confirmSectionDialog();
        } else if (e.key === 'Escape') {
          e.preventDefault();
          e.stopPropagation();
          closeSectionDialog();
        }
      });
    }
  }

  return Object.freeze({
    openSectionDialog,
    closeSectionDialog,
    openSectionMenu,
    initSections,
  });
});
