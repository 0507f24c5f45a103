/* The equation dialog. */
Editor.controller('equations', function (ctx) {
  'use strict';

  const { el, toast, field, onClick } = ctx.common;

  // An equation keeps its source on the element, so selecting it reopens
  // what was typed rather than an opaque block of MathML.

  let editingEquationPath = null;
  let editingEquationHtml = null;
  let equationPresetsFilled = false;

  function renderEquationPreview() {
    const E = window.Equations;
    const box = el('eq-preview');
    if (!E || !box) return;
    // Every text of the source is escaped: the markup holds no tag of the person's.
    box.innerHTML = E.toMathML(field('eq-source'), { display: true });
  }

  // The start tag of an element's markup, to the first ">" outside quotes.
  function startTagOf(markup) {
    let quote = null;
    for (let i = 0; i < markup.length; i += 1) {
      const ch = markup[i];
      if (quote) {
        if (ch === quote) quote = null;
      } else if (ch === '"' || ch === "'") {
        quote = ch;
      } else if (ch === '>') {
        return markup.slice(0, i + 1);
      }
    }
    return markup;
  }

  function showEquationModal() {
    const E = window.Equations;
    const modal = el('equation-modal');
    const source = el('eq-source');
    if (!E || !modal || !source) return;
    editingEquationPath = null;
    editingEquationHtml = null;
    let tex = '';
    const selection = ctx.selection.canvasSelection();
    if (selection && selection.role === 'equation' && Array.isArray(selection.path)) {
      const text = ctx.panes.getCMValue('body');
      const range = SlideDoc.findElementRange(text, selection.path);
      const markup = range ? text.slice(range.start, range.end) : '';
      // Read by the page's own parser from the start tag alone, inert, so
      // every entity a rewrite of the body may have used reads back.
      const start = startTagOf(markup);
      const holder = /\sdata-od-tex="/.test(start)
        ? new DOMParser().parseFromString('<body>' + start + '</body>', 'text/html').body.firstElementChild : null;
      if (holder && holder.hasAttribute('data-od-tex')) {
        tex = holder.getAttribute('data-od-tex');
        editingEquationPath = selection.path.slice();
        editingEquationHtml = markup;
      }
    }
    source.value = tex;
    const apply = el('eq-apply');
    if (apply) apply.textContent = editingEquationPath ? 'Update' : 'Insert';
    const presets = el('eq-preset');
    if (presets && !equationPresetsFilled) {
      equationPresetsFilled = true;
      const none = document.createElement('option');
      none.value = '';
      none.textContent = 'Choose an example';
      presets.appendChild(none);
      for (const preset of E.PRESETS) {
        const option = document.createElement('option');
        option.value = preset.tex;
        option.textContent = preset.name;
        presets.appendChild(option);
      }
    }
    if (presets) presets.value = '';
    renderEquationPreview();
    modal.classList.remove('hidden');
    source.focus();
  }

  function hideEquationModal() {
    const modal = el('equation-modal');
    if (modal) modal.classList.add('hidden');
  }

  function applyEquation() {
    const E = window.Equations;
    if (!E) return;
    const tex = field('eq-source').trim();
    if (tex === '') {
      toast('Type an equation first', 'info');
      return;
    }
    const html = E.markup(tex);
    const updating = editingEquationPath !== null;
    if (updating) {
      const text = ctx.panes.getCMValue('body');
      const range = SlideDoc.findElementRange(text, editingEquationPath);
      // Another element now standing at that path is not the equation.
      const same = !!range && text.slice(range.start, range.end) === editingEquationHtml;
      const next = same ? SlideDoc.spliceElementAt(text, editingEquationPath, html) : null;
      if (typeof next !== 'string') {
        toast('Equation is out of date, click it again', 'error');
        return;
      }
      const c = ctx.selection.canvasController();
      if (c && typeof c.keepSelection === 'function') c.keepSelection();
      ctx.placement.setBody(next);
    } else {
      ctx.placement.insertIntoSlide(html);
    }
    editingEquationPath = null;
    editingEquationHtml = null;
    hideEquationModal();
    toast('Equation ' + (updating ? 'updated' : 'inserted'), 'success');
  }

  function initEquations() {
    if (!window.Equations) return;
    onClick('btn-insert-equation', () => showEquationModal());
    onClick('eq-edit', () => showEquationModal());
    onClick('eq-apply', () => applyEquation());
    for (const id of ['eq-cancel', 'eq-close']) {
      const button = el(id);
      if (button) button.addEventListener('click', () => hideEquationModal());
    }
    const source = el('eq-source');
    if (source) source.addEventListener('input', () => renderEquationPreview());
    const presets = el('eq-preset');
    if (presets) {
      presets.addEventListener('change', () => {
        if (presets.value === '' || !source) return;
        source.value = presets.value;
        renderEquationPreview();
      });
    }
    const size = el('eq-size');
    if (size) {
      ctx.wired.add('eq-size');
      size.addEventListener('change', () => ctx.canvasEdits.styleSelection('font-size', size.value));
    }
  }

  return Object.freeze({
    startTagOf,
    showEquationModal,
    initEquations,
  });
});
