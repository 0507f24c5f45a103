/* EditorPageSetup: what every slide of the deck shares: the page shape
 * (Design's Slide size group) and the header, footer, date and slide
 * number (Insert's On every slide group and its dialog). Both rewrite
 * every slide file on the host, so the open slide is saved first.
 */
(function (root) {
  'use strict';

  const DATE_NOTE_TODAY = 'The deck carries a few lines of script to read the clock when it opens.';
  const DATE_NOTE_FIXED = "Written into the slides as text. Leave it empty to use today's date.";

  function trimmedOrNull(value) {
    const text = typeof value === 'string' ? value.trim() : '';
    return text === '' ? null : text;
  }

  /** The whole deck record the dialog's controls stand for. */
  function fieldsRecord(c) {
    return {
      header: trimmedOrNull(c.header),
      footer: trimmedOrNull(c.footer),
      show_slide_number: !!c.number,
      show_date: !!c.date,
      date_mode: c.dateMode === 'today' ? 'today' : 'fixed',
      fixed_date: trimmedOrNull(c.fixedDate),
      skip_first_slide: !!c.skipFirst,
      number_only: !!c.numberOnly,
    };
  }

  function create(core) {
    const doc = root.document;
    const el = (id) => doc.getElementById(id);
    const log = (...args) => core.log(...args);
    const invoke = (cmd, args) => core.invoke(cmd, args);
    const toast = (text, kind) => core.toast(text, kind);

    function normalise(size) {
      return core.normalisedSize(size);
    }

    // The open slide goes first: every slide file is about to be
    // rewritten, and an unsaved edit would lose to what is on disk.
    async function saveOpenSlide() {
      if (!core.isDirty()) return true;
      return !!(await core.saveCurrentSlide());
    }

    function afterDeckRewrite() {
      core.loadSlide(core.currentIndex());
      core.refreshSlidePanelLazy();
    }

    // ---- the slide size group ---------------------------------------------------------------

    function applyFrameShape(size) {
      core.view.size = normalise(size);
      const page = core.view.size;
      // The slide list's pictures take the page's shape too.
      const list = el('slide-list');
      if (list) {
        const fixed = page.mode === 'fixed';
        list.style.setProperty('--od-thumb-ratio', fixed ? page.width + ' / ' + page.height : '16 / 9');
        list.style.setProperty('--od-thumb-height', (fixed ? Math.round(960 * page.height / page.width) : 540) + 'px');
      }
      core.layoutCanvas();
    }

    function fillPresets(select) {
      const S = root.SlideSize;
      select.replaceChildren(...S.PRESETS.map((p) => {
        const option = doc.createElement('option');
        option.value = p.id;
        option.textContent = p.short || p.label;
        option.title = p.id === 'custom' ? p.label : p.label + ', ' + p.w + ' × ' + p.h;
        return option;
      }));
    }

    function readControls() {
      return normalise({
        mode: el('size-fixed').checked ? 'fixed' : 'responsive',
        preset: el('size-preset').value,
        width: Number(el('size-width').value),
        height: Number(el('size-height').value),
      });
    }

    function syncControls(size) {
      const on = el('size-fixed').checked;
      const row = el('size-fixed-row');
      if (row) row.classList.toggle('hidden', !on);
      const label = el('size-mode-label');
      if (label) label.textContent = on ? 'Fixed size' : 'Responsive';
      const custom = el('size-preset').value === 'custom';
      for (const [id, key] of [['size-width', 'width'], ['size-height', 'height']]) {
        const field = el(id);
        if (!field) continue;
        field.value = String(size[key]);
        field.disabled = !custom;
      }
    }

    function showSize(size) {
      const s = normalise(size);
      el('size-fixed').checked = s.mode === 'fixed';
      // A record without a preset has taken the default one; a blank one is custom.
      el('size-preset').value = typeof s.preset === 'string' && s.preset !== '' ? s.preset : 'custom';
      syncControls(s);
    }

    async function loadSize() {
      let size = null;
      try {
        size = await invoke('get_slide_size');
      } catch (err) {
        log('get_slide_size failed:', err);
      }
      applyFrameShape(size);
      showSize(size);
    }

    async function applySize() {
      if (!(await saveOpenSlide())) {
        await loadSize();
        return;
      }
      const size = readControls();
      syncControls(size);
      const record = { mode: size.mode, width: size.width, height: size.height, preset: size.preset };
      record.css = root.SlideSize.css(record);
      try {
        await invoke('set_slide_size', { size: record });
      } catch (err) {
        toast('Could not set the slide size: ' + core.messageOf(err), 'error');
        return;
      }
      toast(size.mode === 'fixed' ? 'Fixed at ' + size.width + ' × ' + size.height : 'Responsive: slides fill the screen', 'success');
      applyFrameShape(size);
      afterDeckRewrite();
    }

    function initSlideSize() {
      const select = el('size-preset');
      const fixed = el('size-fixed');
      if (!select || !fixed || !root.SlideSize) return;
      fillPresets(select);
      for (const id of ['size-fixed', 'size-preset', 'size-width', 'size-height']) {
        const control = el(id);
        if (!control) continue;
        core.wire(id);
        control.addEventListener('change', () => applySize());
      }
      core.setSizeReload(loadSize);
      loadSize();
    }

    // ---- header, footer, date and number -----------------------------------------------------

    let slideHidesFields = false;

    function syncDateControls() {
      const date = el('fields-date').checked;
      const mode = el('fields-date-mode');
      mode.disabled = !date;
      el('fields-fixed-date').disabled = !date || mode.value !== 'fixed';
      const note = el('fields-date-note');
      if (note) note.textContent = mode.value === 'today' ? DATE_NOTE_TODAY : DATE_NOTE_FIXED;
    }

    async function openFields() {
      try {
        const f = (await invoke('get_deck_fields')) || {};
        el('fields-header').value = typeof f.header === 'string' ? f.header : '';
        el('fields-footer').value = typeof f.footer === 'string' ? f.footer : '';
        el('fields-number').checked = !!f.show_slide_number;
        el('fields-date').checked = !!f.show_date;
        el('fields-date-mode').value = f.date_mode === 'today' ? 'today' : 'fixed';
        el('fields-fixed-date').value = typeof f.fixed_date === 'string' ? f.fixed_date : '';
        el('fields-skip-first').checked = !!f.skip_first_slide;
        el('fields-number-only').checked = !!f.number_only;
      } catch (err) {
        log('get_deck_fields failed:', err);
      }
      const index = core.currentIndex();
      try {
        slideHidesFields = (await invoke('get_slide_hide_fields', { index })) === true;
      } catch (err) {
        log('get_slide_hide_fields failed:', err);
        slideHidesFields = false;
      }
      el('fields-hide-here').checked = slideHidesFields;
      const label = el('fields-hide-here-label');
      if (label) label.textContent = 'Hide the fields on slide ' + (index + 1);
      syncDateControls();
      el('fields-modal').classList.remove('hidden');
    }

    function closeFields() {
      el('fields-modal').classList.add('hidden');
    }

    async function applyFields() {
      if (!(await saveOpenSlide())) return;
      const index = core.currentIndex();
      const hide = el('fields-hide-here').checked;
      const fields = fieldsRecord({
        header: el('fields-header').value,
        footer: el('fields-footer').value,
        number: el('fields-number').checked,
        date: el('fields-date').checked,
        dateMode: el('fields-date-mode').value,
        fixedDate: el('fields-fixed-date').value,
        skipFirst: el('fields-skip-first').checked,
        numberOnly: el('fields-number-only').checked,
      });
      try {
        if (hide !== slideHidesFields) {
          await invoke('set_slide_hide_fields', { index, hide });
          slideHidesFields = hide;
        }
        await invoke('set_deck_fields', { fields });
      } catch (err) {
        toast('Could not apply: ' + core.messageOf(err), 'error');
        return;
      }
      closeFields();
      toast('Applied to every slide', 'success');
      afterDeckRewrite();
    }

    function initFields() {
      if (!el('fields-modal')) return;
      core.onClick('btn-header-footer', () => openFields());
      core.onClick('btn-insert-date', async () => {
        await openFields();
        el('fields-date').checked = true;
        syncDateControls();
      });
      core.onClick('btn-insert-slidenumber', async () => {
        await openFields();
        el('fields-number').checked = true;
      });
      for (const id of ['fields-date', 'fields-date-mode']) {
        const control = el(id);
        if (control) control.addEventListener('change', syncDateControls);
      }
      for (const id of ['fields-cancel', 'fields-close']) {
        const button = el(id);
        if (button) button.addEventListener('click', closeFields);
      }
      const apply = el('fields-apply');
      if (apply) apply.addEventListener('click', () => applyFields());
    }

    return Object.freeze({ initSlideSize, applyFrameShape, loadSize, initFields });
  }

  const api = Object.freeze({ create, fieldsRecord });
  if (typeof module === 'object' && module && module.exports) module.exports = api;
  else root.EditorPageSetup = api;
})(typeof window !== 'undefined' ? window : globalThis);
