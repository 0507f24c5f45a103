/* The slide drawn from the panes: the display copy with the deck's styles
 * and effects, handed to the canvas frame, the thumbnail and the side preview. */
Editor.controller('preview', function (ctx) {
  'use strict';

  const { invoke, el, log, messageOf, showing, toast } = ctx.common;

  // The deck's global style sheet, put in front of every display copy
  // with the theme's tokens: both are stripped from what the panes hold.
  let cachedGlobalCss = '';

  function withDeckStylesForPreview(html) {
    const css = [ctx.cachedThemeCss, cachedGlobalCss].filter((text) => text !== '').join('\n');
    const text = String(html);
    if (css === '') return text;
    const block = '<style data-od-preview-styles>\n' + css + '\n</style>';
    const T = window.DeckTextScan;
    const head = T && typeof T.startTag === 'function' ? T.startTag(text, /<head(?=[\s/>])/i) : null;
    if (head) return text.slice(0, head[1]) + block + text.slice(head[1]);
    const m = /<head(?=[\s/>])[^>]*>/i.exec(text);
    return m ? text.slice(0, m.index + m[0].length) + block + text.slice(m.index + m[0].length) : block + text;
  }

  function refreshThemeCss() {
    return invoke('get_theme_css').then((css) => {
      ctx.cachedThemeCss = typeof css === 'string' ? css : '';
      return ctx.cachedThemeCss;
    }, (err) => {
      log('get_theme_css failed:', err);
      ctx.cachedThemeCss = '';
      return '';
    });
  }

  async function refreshDeckStyles() {
    await refreshThemeCss();
    try {
      const css = await invoke('get_global_css');
      cachedGlobalCss = typeof css === 'string' ? css : '';
    } catch (_) {
      cachedGlobalCss = '';
    }
  }

  // While the canvas frame loads, what else shows the slide waits here.
  let afterCanvas = null;

  function canvasLoaded() {
    const next = afterCanvas;
    afterCanvas = null;
    if (!next) return;
    // The small copies wait for the canvas's first painted frame as well:
    // they load in the same process, and a slide's effects start with its
    // first frame. A page out of sight paints nothing, so a timer bounds it.
    let done = false;
    const run = () => {
      if (done) return;
      done = true;
      next();
    };
    requestAnimationFrame(() => setTimeout(run, 0));
    setTimeout(run, 100);
  }

  // Each copy asked for is numbered: the host may answer two asks in the
  // other order, and an older copy must never replace a newer one.
  let asked = 0;
  let newest = Promise.resolve();
  // The slide and pane text a selection was last kept for: the edit that
  // kept it wrote them, so its place holds in any copy of that text.
  let keptFor = null;

  function updatePreview() {
    return drawPreview(false);
  }

  // `again`: the panes drawn once more after a pause in their changes.
  function drawPreview(again) {
    const run = draw(asked += 1, again);
    newest = run;
    return run;
  }

  async function draw(number, again) {
    ctx.previewsRunning += 1;
    try {
      const html = ctx.panes.getEditorContent();
      if (!ctx.slideEnvelope) return;
      if (ctx.canvas && ctx.canvas.keeping) keptFor = { index: ctx.currentSlideIndex, html };
      // The canvas points at elements by their place in the Body pane, so
      // the copy shown holds the script where the panes put it.
      const moved = ctx.activePane !== 'raw' && ctx.slideEnvelope.script;
      let display = !moved ? html : SlideDoc.assembleSlideDocument({
        css: ctx.panes.getCMValue('css'), body: ctx.panes.getCMValue('body'), js: ctx.panes.getCMValue('js'),
        envelope: ctx.slideEnvelope, asPanes: true,
      });
      const shownHtml = display;
      try {
        const inlined = await invoke('inline_slide_images', { html: shownHtml, index: ctx.currentSlideIndex });
        if (typeof inlined === 'string') display = inlined;
      } catch (_) {
        // The undecorated slide is still the slide.
      }
      // A later ask draws the panes as they are now; whoever waits on this
      // one waits on that.
      if (number !== asked) return newest;
      display = withDeckStylesForPreview(ctx.effects.withEffects(display));

      const frame = el('visual-preview');
      const others = () => {
        // The list shows the audience slides, never a facilitator page.
        if (!ctx.editingFacilitator) ctx.slideList.showInThumbnail(ctx.currentSlideIndex, display);
        const side = el('slide-preview');
        if (side) {
          if (side.srcdoc !== display) SlideFrame.put(side, display);
          scaleSidePreview();
        }
      };
      // The slide being edited is drawn first; the small copies of it
      // follow once it stands, rather than competing with it.
      // After words typed in the frame, the frame already shows them.
      const framed = ctx.frameShows && ctx.frameShows.index === ctx.currentSlideIndex && ctx.frameShows.html === html;
      if (frame && showing(el('canvas-stack')) && ctx.shownOnCanvas !== display && !framed) {
        // Drawn again after an edit on the canvas (a picture changed
        // meanwhile), the slide keeps what the edit kept selected, however
        // late; after a change typed in the panes places may have moved.
        const same = keptFor && keptFor.index === ctx.currentSlideIndex && keptFor.html === html;
        if (again && same && ctx.canvas && ctx.canvas.selection && !ctx.canvas.keeping) ctx.canvas.keepSelection();
        ctx.shownOnCanvas = display;
        ctx.frameShows = null;
        afterCanvas = others;
        // A new run of the slide's scripts: what the last one printed goes.
        if (ctx.viewTab) ctx.viewTab.resetConsole();
        SlideFrame.put(frame, ctx.canvas ? ctx.canvas.withBridge(display) : display, { keepFocused: true });
      } else if (afterCanvas) {
        afterCanvas = others;
      } else {
        others();
      }
      if (ctx.panels) ctx.panels.refreshOutline();
    } catch (err) {
      log('updatePreview failed:', err);
      toast('Preview could not be refreshed: ' + messageOf(err), 'error');
    } finally {
      ctx.previewsRunning -= 1;
    }
  }

  function updatePreviewDebounced() {
    clearTimeout(ctx.previewTimer);
    ctx.previewTimer = setTimeout(() => {
      ctx.previewTimer = null;
      // A reload would end the words being typed in the slide; the end of
      // the edit redraws it.
      if (ctx.canvas && ctx.canvas.isEditing()) return;
      drawPreview(true);
    }, 500);
  }

  function scaleSidePreview() {
    const box = document.querySelector('.preview-container');
    const side = el('slide-preview');
    if (box && side) side.style.transform = 'scale(' + (box.clientWidth / 960) + ')';
  }

  function initPreviewScaling() {
    const box = document.querySelector('.preview-container');
    if (!box || typeof ResizeObserver !== 'function') return;
    new ResizeObserver(scaleSidePreview).observe(box);
  }

  return Object.freeze({
    refreshThemeCss,
    refreshDeckStyles,
    canvasLoaded,
    updatePreview,
    updatePreviewDebounced,
    initPreviewScaling,
  });
});
