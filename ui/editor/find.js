/* Find and Replace across the deck. */
Editor.controller('find', function (ctx) {
  'use strict';

  const { invoke, el, messageOf, toast, whole, field, plural, onClick } = ctx.common;

  // The dialog leaves the editor usable, so every search and replacement
  // reads the slides again, and a single replacement checks that its match
  // is still where the list said.

  const FIELD_LABELS = { title: 'Title', text: 'Text', notes: 'Notes' };
  let findRows = [];
  let findTimer = null;

  function rowIdentity(row) {
    return [row.slide, row.field, row.occurrence, row.before, row.match, row.after].join('\u0000');
  }

  function findOptions() {
    const on = (id) => !!(el(id) && el(id).checked);
    return { matchCase: on('find-case'), wholeWord: on('find-word') };
  }

  async function readDeckForFind() {
    if (!(await ctx.saving.commitFirst())) return null;
    const count = await invoke('get_total_slides');
    const slides = [];
    for (let index = 0; index < (whole(count) ? count : 0); index += 1) {
      const raw = (await invoke('get_slide_raw', { index })) || {};
      const text = (v) => (typeof v === 'string' ? v : '');
      const slide = { html: text(raw.html), title: text(raw.title), notes: text(raw.notes),
        transition: typeof raw.transition === 'string' && raw.transition !== '' ? raw.transition : null };
      if (raw.transition_source !== undefined) slide.transitionSource = raw.transition_source;
      slides.push(slide);
    }
    return slides;
  }

  function findStatus(text) {
    const status = el('find-status');
    if (status) status.textContent = text;
  }

  function replaceAllEnabled(on) {
    const button = el('find-replace-all');
    if (button) button.disabled = !on;
  }

  function findRow(row) {
    const item = document.createElement('li');
    item.className = 'find-row';
    const go = document.createElement('button');
    go.type = 'button';
    go.className = 'find-row-go';
    const where = document.createElement('span');
    where.className = 'find-row-where';
    where.textContent = 'Slide ' + (row.slide + 1) + ' \u00b7 ' + (FIELD_LABELS[row.field] || row.field);
    const words = document.createElement('span');
    words.className = 'find-row-text';
    const mark = document.createElement('mark');
    mark.textContent = row.match;
    // Slide text decoded from markup can hold "<": it goes in as text.
    words.append(document.createTextNode(row.before), mark, document.createTextNode(row.after));
    go.append(where, words);
    go.addEventListener('click', () => {
      if (row.slide !== ctx.currentSlideIndex) ctx.opening.loadSlide(row.slide);
    });
    const replace = document.createElement('button');
    replace.type = 'button';
    replace.className = 'btn-secondary find-row-replace';
    replace.textContent = 'Replace';
    replace.addEventListener('click', () => {
      replaceOneMatch(row).catch((err) => toast('Replace failed: ' + messageOf(err), 'error'));
    });
    item.append(go, replace);
    return item;
  }

  function drawFindRows(rows) {
    findRows = rows;
    const list = el('find-results');
    if (list) list.replaceChildren(...rows.map(findRow));
  }

  async function runFind(prefix) {
    const query = field('find-query');
    if (query === '') {
      drawFindRows([]);
      findStatus('');
      replaceAllEnabled(false);
      return;
    }
    const slides = await readDeckForFind();
    if (!slides) {
      drawFindRows([]);
      findStatus('The search did not run because the open slide could not be saved.');
      replaceAllEnabled(false);
      return;
    }
    const found = FindReplace.findInDeck(slides, query, findOptions());
    drawFindRows(found.rows);
    let text;
    if (found.total === 0) text = 'No matches.';
    else {
      text = plural(found.total, 'match', 'matches');
      if (found.total > found.rows.length) text += ', the first ' + found.rows.length + ' are listed';
      else text += ' in ' + plural(new Set(found.rows.map((r) => r.slide)).size, 'slide', 'slides');
    }
    // Words a chart, diagram or equation draws come from its data: changed
    // in the drawing alone, the next drawing would bring them back.
    if (found.drawn > 0) {
      text += (text.endsWith('.') ? ' ' : '. ') + 'Words drawn in charts, diagrams and equations are left as they are: change those in their own dialogs.';
    }
    findStatus((prefix || '') + text);
    replaceAllEnabled(found.total !== 0);
  }

  function searchNow(prefix) {
    clearTimeout(findTimer);
    findTimer = null;
    return runFind(prefix).catch((err) => toast('Search failed: ' + messageOf(err), 'error'));
  }

  function searchSoon() {
    clearTimeout(findTimer);
    findTimer = setTimeout(() => {
      findTimer = null;
      searchNow();
    }, 200);
  }

  async function writeChangedSlides(before, after, changed) {
    for (const index of changed) {
      const slide = after[index];
      await invoke('save_slide', {
        index,
        html: slide.html,
        title: slide.title !== '' ? slide.title : 'Slide ' + (index + 1),
        notes: slide.notes !== '' ? slide.notes : null,
        transition: slide.transition,
        effectsCss: ctx.effects.effectsCssFor(slide.transition, SlideDoc.parseSlideDocument(slide.html).body, slide.transitionSource),
      });
    }
    ctx.saving.markClean();
    await ctx.opening.loadSlide(ctx.currentSlideIndex);
    await ctx.slideList.refreshSlidePanel();
  }

  async function replaceOneMatch(row) {
    const query = field('find-query');
    const slides = query === '' ? null : await readDeckForFind();
    if (!slides) return;
    const options = findOptions();
    const now = FindReplace.findInDeck(slides, query, options, Number.MAX_SAFE_INTEGER).rows;
    const wanted = rowIdentity(row);
    const still = now.find((r) => rowIdentity(r) === wanted);
    if (!still) {
      toast('That slide has changed, so the list was updated', 'info');
      await searchNow();
      return;
    }
    const done = FindReplace.replaceInDeck(slides, query, field('find-replacement'), options,
      { slide: still.slide, field: still.field, occurrence: still.occurrence });
    if (done.count > 0) await writeChangedSlides(slides, done.slides, done.changed);
    await searchNow();
  }

  async function replaceAllMatches() {
    const query = field('find-query');
    if (query === '') return;
    const slides = await readDeckForFind();
    if (!slides) return;
    const done = FindReplace.replaceInDeck(slides, query, field('find-replacement'), findOptions());
    if (done.count === 0) {
      await searchNow();
      return;
    }
    const what = plural(done.count, 'match', 'matches') + ' in ' + plural(done.changed.length, 'slide', 'slides');
    const sure = await ctx.dialogs.confirmDialog('Undo cannot bring them back.', { title: 'Replace ' + what + '?', ok: 'Replace' });
    if (!sure) return;
    await writeChangedSlides(slides, done.slides, done.changed);
    toast('Replaced ' + what, 'success');
    await searchNow('Replaced ' + done.count + ' in ' + plural(done.changed.length, 'slide', 'slides') + '. ');
  }

  function openFind(focusReplace) {
    const modal = el('find-modal');
    if (!modal) return;
    modal.classList.remove('hidden');
    const query = el('find-query');
    const selection = ctx.selection.canvasSelection();
    const words = selection && typeof selection.text === 'string' ? selection.text : '';
    // A word selected on the slide is the likeliest thing to look for.
    if (query && query.value === '' && words !== '' && words.length < 60 && !/[\r\n]/.test(words)) query.value = words;
    if (focusReplace) {
      const box = el('find-replacement');
      if (box) box.focus();
    } else if (query) {
      query.focus();
      query.select();
    }
    searchSoon();
  }

  function closeFind() {
    const modal = el('find-modal');
    if (modal) modal.classList.add('hidden');
  }

  function initFindReplace() {
    if (!window.FindReplace) return;
    onClick('home-find', () => openFind(false));
    onClick('home-replace', () => openFind(true));
    const query = el('find-query');
    if (query) {
      query.addEventListener('input', searchSoon);
      query.addEventListener('keydown', (e) => {
        if (e.key !== 'Enter') return;
        e.preventDefault();
        searchNow();
      });
    }
    for (const id of ['find-case', 'find-word']) {
      const box = el(id);
      if (box) box.addEventListener('change', searchSoon);
    }
    const all = el('find-replace-all');
    if (all) {
      all.disabled = true;
      all.addEventListener('click', () => {
        replaceAllMatches().catch((err) => toast('Replace failed: ' + messageOf(err), 'error'));
      });
    }
    for (const id of ['find-close', 'find-done']) {
      const b = el(id);
      if (b) b.addEventListener('click', closeFind);
    }
  }

  return Object.freeze({
    openFind,
    initFindReplace,
  });
});
