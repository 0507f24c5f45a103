/* Layout and Reset: slides moved onto a template's layout. */
Editor.controller('layouts', function (ctx) {
  'use strict';

  const { invoke, el, log, messageOf, toast, plural, parseBody, onClick } = ctx.common;

  let layoutCache = null;

  // What the built-in templates ship, worked out once: their style rules
  // and their placeholders' prompts.
  function layoutCaches() {
    if (!layoutCache) {
      const parts = (typeof SLIDE_TEMPLATES !== 'undefined' ? Array.from(SLIDE_TEMPLATES) : [])
        .map((t) => SlideDoc.parseSlideDocument(t.html));
      layoutCache = {
        known: SlideLayout.knownRules(parts.map((p) => p.css)),
        samples: SlideLayout.samplesOf(parts.map((p) => p.body), parseBody),
      };
    }
    return layoutCache;
  }

  function layoutSummary(verb, result) {
    let text = verb + ' ' + plural(result.slides, 'slide', 'slides');
    if (result.kept > 0) text += '. ' + plural(result.kept, 'object', 'objects') + ' with no place in the layout stayed at the end';
    return text;
  }

  async function relayoutSlides(indexes, choose) {
    if (!(await ctx.saving.commitFirst())) return null;
    const caches = layoutCaches();
    const theme = ctx.presentationInfo && ctx.presentationInfo.theme ? ctx.presentationInfo.theme : {};
    const result = { moved: 0, kept: 0, skipped: 0, slides: 0 };
    let wrote = false;
    try {
      for (const index of indexes) {
        const first = await invoke('get_slide_raw', { index });
        const template = choose(index, first);
        if (!template) {
          result.skipped += 1;
          continue;
        }
        const raw = await invoke('get_slide_raw', { index });
        const slide = SlideDoc.parseSlideDocument(raw && raw.html);
        const html = typeof resolveTemplate === 'function' ? resolveTemplate(template.html, theme) : template.html;
        const layout = SlideDoc.parseSlideDocument(html);
        const applied = SlideLayout.apply(slide.body, layout.body, template.name, parseBody, caches.samples);
        const css = SlideLayout.mergeCss(slide.css, layout.css, caches.known);
        const out = SlideDoc.assembleSlideDocument({ css, body: applied.body, js: slide.js, envelope: slide.envelope });
        await invoke('save_slide', {
          index,
          html: out,
          title: raw && typeof raw.title === 'string' && raw.title !== '' ? raw.title : 'Slide ' + (index + 1),
          notes: raw && typeof raw.notes === 'string' && raw.notes !== '' ? raw.notes : null,
          transition: raw && typeof raw.transition === 'string' && raw.transition !== '' ? raw.transition : null,
          effectsCss: ctx.effects.effectsCssFor(raw && raw.transition, applied.body, raw ? raw.transition_source : null),
        });
        wrote = true;
        result.moved += applied.moved;
        result.kept += applied.kept;
      }
    } finally {
      if (wrote) {
        ctx.saving.markClean();
        await ctx.opening.loadSlide(ctx.currentSlideIndex);
        await ctx.slideList.refreshSlidePanel();
      }
    }
    result.slides = indexes.length - result.skipped;
    return result;
  }

  function showLayoutModal() {
    const modal = el('layout-modal');
    if (!modal) return;
    const targets = ctx.slideList.layoutTargets();
    const note = el('layout-note');
    if (note) {
      note.textContent = (targets.length === 1 ? 'The slide\'s content moves' : 'The ' + targets.length + ' slides\' content moves') +
        ' into the matching placeholders. Nothing is deleted.';
    }
    ctx.templates.populateTemplateGrid('layout-template-grid', async (index) => {
      const template = ctx.templates.allTemplates()[index];
      modal.classList.add('hidden');
      if (!template) return;
      try {
        const result = await relayoutSlides(targets, () => template);
        if (result) toast(layoutSummary(template.name + ' layout applied to', result), 'success');
      } catch (err) {
        log('layout failed:', err);
        toast('Could not apply the layout: ' + messageOf(err), 'error');
      }
    });
    modal.classList.remove('hidden');
  }

  async function resetSlides() {
    const targets = ctx.slideList.layoutTargets();
    const templateOf = (index, raw) => {
      const body = SlideDoc.parseSlideDocument(raw && raw.html).body;
      const name = SlideLayout.layoutOf(body, parseBody);
      return name === null ? null : ctx.templates.allTemplates().find((t) => t.name === name) || null;
    };
    try {
      const result = await relayoutSlides(targets, templateOf);
      if (!result) return;
      if (result.slides === 0) {
        toast(targets.length === 1 ? 'This slide has no layout yet. Choose one with Layout first.'
          : 'None of those slides has a layout yet. Choose one with Layout first.', 'info');
        return;
      }
      let text = layoutSummary('Reset', result);
      if (result.skipped > 0) text += '. ' + result.skipped + ' had no layout and were left alone';
      toast(text, 'success');
    } catch (err) {
      log('reset failed:', err);
      toast('Could not reset: ' + messageOf(err), 'error');
    }
  }

  function initLayout() {
    if (!window.SlideLayout) return;
    onClick('btn-layout', () => showLayoutModal());
    onClick('btn-reset-slide', () => resetSlides());
    const close = el('layout-close');
    if (close) close.addEventListener('click', () => el('layout-modal').classList.add('hidden'));
  }

  return Object.freeze({
    initLayout,
  });
});
