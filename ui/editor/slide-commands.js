/* Slide commands: adding, duplicating, deleting, moving and reordering slides. */
Editor.controller('slideCommands', function (ctx) {
  'use strict';

  const { invoke, log, messageOf, toast, whole, parseBody, escapeAttribute } = ctx.common;

  async function templateForNewSlide(index) {
    const templates = ctx.templates.allTemplates();
    const content = templates.find((t) => t.name === 'Title and body') ||
      templates.find((t) => t.name === 'Blank') || templates[0] || null;
    try {
      const raw = await invoke('get_slide_raw', { index });
      const body = SlideDoc.parseSlideDocument(raw && raw.html).body;
      const layout = window.SlideLayout ? window.SlideLayout.layoutOf(body, (text) => parseBody(text)) : null;
      const found = layout ? templates.find((t) => t.name === layout) : null;
      if (!found) return content;
      // A title slide is followed by a content slide.
      if (found.category === 'Title' && found.name !== 'Blank') return content;
      return found;
    } catch (_) {
      return content;
    }
  }

  // The layout's name on the slide's wrapper, written into the opening tag
  // as text so every other byte stays as the template has it.
  function markLayout(html, name) {
    const parts = SlideDoc.parseSlideDocument(html);
    const range = SlideDoc.findElementRange(parts.body, [0]);
    if (!range) return html;
    const source = String(html);
    const env = parts.envelope;
    let bodyStart = 0;
    if (env && env.kind === 'document') {
      const text = source.slice(env.body.start, env.body.end);
      bodyStart = env.body.start + text.indexOf(parts.body);
    } else {
      bodyStart = source.indexOf(parts.body);
    }
    const at = bodyStart + range.start;
    const tagEnd = (() => {
      let quote = null;
      for (let i = at + 1; i < source.length; i += 1) {
        const ch = source[i];
        if (quote) { if (ch === quote) quote = null; } else if (ch === '"' || ch === '\'') quote = ch;
        else if (ch === '>') return i;
      }
      return -1;
    })();
    if (tagEnd < 0) return html;
    const tag = source.slice(at, tagEnd + 1);
    const attr = 'data-od-layout="' + escapeAttribute(name) + '"';
    const existing = /\sdata-od-layout\s*=\s*("[^"]*"|'[^']*'|[^\s>]*)/i;
    let marked;
    if (existing.test(tag)) marked = tag.replace(existing, ' ' + attr);
    else {
      const close = tag.endsWith('/>') ? tag.length - 2 : tag.length - 1;
      marked = tag.slice(0, close).replace(/\s*$/, '') + ' ' + attr + tag.slice(close);
    }
    return source.slice(0, at) + marked + source.slice(tagEnd + 1);
  }

  function clampIndex(index) {
    const i = whole(index) ? index : ctx.currentSlideIndex;
    return Math.min(Math.max(i, 0), Math.max(ctx.totalSlides - 1, 0));
  }

  async function addSlideAfter(index) {
    if (!(await ctx.saving.commitFirst())) return null;
    const after = clampIndex(index);
    try {
      const template = await templateForNewSlide(after);
      if (!template) throw new Error('no slide template is available');
      return await addNewSlide(template.html, template.name, after);
    } catch (err) {
      toast('Failed to add slide: ' + messageOf(err), 'error');
      return null;
    }
  }

  async function addNewSlide(templateHtml, layoutName, afterIndex) {
    if (!(await ctx.saving.commitFirst())) return null;
    try {
      const theme = ctx.presentationInfo && ctx.presentationInfo.theme ? ctx.presentationInfo.theme : {};
      let html = typeof resolveTemplate === 'function' ? resolveTemplate(templateHtml, theme) : templateHtml;
      if (layoutName) html = markLayout(html, layoutName);
      const added = await invoke('add_slide', {
        afterIndex: whole(afterIndex) ? afterIndex : ctx.currentSlideIndex,
        html,
        title: 'New Slide',
      });
      ctx.totalSlides += 1;
      ctx.currentSlideIndex = added;
      ctx.slideSelection = new Set();
      await ctx.slideList.refreshSlidePanel();
      await ctx.opening.loadSlide(added);
      ctx.slideList.highlightActiveSlide();
      toast('Slide added', 'success');
      return added;
    } catch (err) {
      log('add_slide failed:', err);
      toast('Failed to add slide: ' + messageOf(err), 'error');
      return null;
    }
  }

  async function duplicateSlide(index) {
    if (!(await ctx.saving.commitFirst())) return;
    try {
      const copyIndex = await invoke('duplicate_slide', { index: whole(index) ? index : ctx.currentSlideIndex });
      ctx.totalSlides += 1;
      ctx.currentSlideIndex = copyIndex;
      await ctx.slideList.refreshSlidePanel();
      await ctx.opening.loadSlide(copyIndex);
      toast('Slide duplicated', 'success');
    } catch (err) {
      log('duplicate_slide failed:', err);
      toast('Failed to duplicate: ' + messageOf(err), 'error');
    }
  }

  async function deleteSlide(index) {
    const target = whole(index) ? index : ctx.currentSlideIndex;
    if (ctx.totalSlides <= 1) {
      toast('Cannot delete the last slide', 'error');
      return;
    }
    let name = 'slide ' + (target + 1);
    try {
      const info = await invoke('get_slide_info', { index: target });
      if (info && typeof info.title === 'string' && info.title.trim() !== '') name = '"' + info.title + '"';
    } catch (_) {
      // The question still names the slide by its number.
    }
    const sure = await ctx.dialogs.confirmDialog('Delete ' + name + '? This cannot be undone.', { title: 'Delete slide', ok: 'Delete' });
    if (!sure) return;
    if (!(await ctx.saving.commitFirst())) return;
    try {
      await invoke('delete_slide', { index: target });
    } catch (err) {
      log('delete_slide failed:', err);
      toast('Failed to delete: ' + messageOf(err), 'error');
      return;
    }
    ctx.panesHold = null;
    ctx.totalSlides -= 1;
    if (target < ctx.currentSlideIndex) ctx.currentSlideIndex -= 1;
    else if (target === ctx.currentSlideIndex) ctx.currentSlideIndex = Math.min(target, ctx.totalSlides - 1);
    await ctx.slideList.refreshSlidePanel();
    await ctx.opening.loadSlide(ctx.currentSlideIndex);
    toast('Slide deleted', 'success');
  }

  function moveSlide(index, direction) {
    const to = index + direction;
    if (to < 0 || to >= ctx.totalSlides) return Promise.resolve();
    return reorderSlide(index, to);
  }

  async function reorderSlide(from, to) {
    if (!(await ctx.saving.commitFirst())) return;
    const order = [];
    for (let i = 0; i < ctx.totalSlides; i += 1) order.push(i);
    order.splice(from, 1);
    order.splice(to, 0, from);
    try {
      await invoke('reorder_slides', { newOrder: order });
    } catch (err) {
      log('reorder_slides failed:', err);
      toast('Failed to reorder: ' + messageOf(err), 'error');
      return;
    }
    const open = ctx.currentSlideIndex;
    let moved = open;
    if (open === from) moved = to;
    else if (from < open && to >= open) moved = open - 1;
    else if (from > open && to <= open) moved = open + 1;
    ctx.panesHold = ctx.panesHold === open ? moved : null;
    ctx.currentSlideIndex = moved;
    await ctx.slideList.refreshSlidePanel();
    toast('Slides reordered', 'success');
  }

  return Object.freeze({
    addSlideAfter,
    addNewSlide,
    duplicateSlide,
    deleteSlide,
    moveSlide,
    reorderSlide,
  });
});
