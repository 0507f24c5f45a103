/* The effects block: the transition and animation rules made again for
 * every save and display, and the slide's transition picker. */
Editor.controller('effects', function (ctx) {
  'use strict';

  const { invoke, el, messageOf, toast, field } = ctx.common;

  // Made again from the slide's transition and its data-od-anim records on
  // every save and display, never read back out of the slide's text.
  const EFFECTS_START = '/* === OVRADECK EFFECTS === */';
  const EFFECTS_END = '/* === END EFFECTS === */';

  function effectsCssFor(transitionName, bodyHtml, source) {
    const T = window.Transitions;
    const A = window.Animations;
    const parts = [];
    if (T && transitionName) {
      const css = T.cssFor(transitionName, T.importDuration(source === undefined ? null : source));
      if (css !== '') parts.push(css);
    }
    if (A) {
      const css = A.cssForHtml(typeof bodyHtml === 'string' ? bodyHtml : '');
      if (css !== '') parts.push(css);
    }
    return parts.join('\n');
  }

  // The imported record counts only while the slide keeps the transition
  // it came with, untouched.
  function currentEffectsCss() {
    const value = field('slide-transition');
    const name = value !== '' ? value : null;
    const source = !ctx.transitionEdited && name === ctx.importedTransitionValue ? ctx.importedTransitionSource : null;
    return effectsCssFor(name, ctx.panes.getCMValue('body'), source);
  }

  // Where the host puts the block in the saved file: the top of the first
  // style element, so the slide's own rules come after it and win.
  function withEffects(html) {
    const text = String(html);
    const css = currentEffectsCss();
    if (css === '') return text;
    const block = '\n' + EFFECTS_START + '\n' + css + '\n' + EFFECTS_END + '\n';
    const style = /<style\b[^>]*>/i.exec(text);
    if (style) {
      const at = style.index + style[0].length;
      return text.slice(0, at) + '\n' + block + text.slice(at);
    }
    const element = '<style>\n' + block + '</style>\n';
    const head = /<\/head\s*>/i.exec(text);
    return head ? text.slice(0, head.index) + element + text.slice(head.index) : element + text;
  }

  // Every name a picker may write, each under the library's label.
  function refillTransitionSelect() {
    const select = el('slide-transition');
    const T = window.Transitions;
    if (!select || !T) return;
    const previous = select.value;
    const none = document.createElement('option');
    none.value = '';
    none.textContent = 'None';
    const options = [none];
    for (const name of T.galleryNames()) {
      if (name === 'none') continue;
      const option = document.createElement('option');
      option.value = name;
      option.textContent = T.TRANSITIONS[name].label;
      options.push(option);
    }
    select.replaceChildren(...options);
    ctx.opening.ensureTransitionOption(previous);
    select.value = previous;
  }

  // Every slide gets the open slide's transition and keeps its own
  // animations; the open slide is committed first.
  async function applyTransitionToAll() {
    const chosen = field('slide-transition');
    if (chosen.startsWith('pptx:')) {
      toast('Choose a supported transition before applying it to all slides.', 'info');
      return;
    }
    if (!(await ctx.saving.commitFirst())) return;
    const name = chosen !== '' ? chosen : null;
    try {
      for (let index = 0; index < ctx.totalSlides; index += 1) {
        const raw = await invoke('get_slide_raw', { index });
        const html = raw && typeof raw.html === 'string' ? raw.html : '';
        await invoke('save_slide', {
          index,
          html,
          title: raw && typeof raw.title === 'string' && raw.title !== '' ? raw.title : 'Slide ' + (index + 1),
          notes: raw && typeof raw.notes === 'string' ? raw.notes : null,
          transition: name,
          effectsCss: effectsCssFor(name, SlideDoc.parseSlideDocument(html).body),
          transitionEdited: true,
        });
      }
    } catch (err) {
      toast('Failed to apply transition: ' + messageOf(err), 'error');
      return;
    }
    ctx.transitionEdited = false;
    ctx.importedTransitionValue = name;
    ctx.importedTransitionSource = null;
    toast('Transition applied to all slides', 'success');
    ctx.slideList.refreshSlidePanelLazy();
  }

  return Object.freeze({
    effectsCssFor,
    currentEffectsCss,
    withEffects,
    refillTransitionSelect,
    applyTransitionToAll,
  });
});
