/* The slide list: its items, thumbnails, section headers and folding,
 * picking several slides, dragging them into place, and its own keys. */
Editor.controller('slideList', function (ctx) {
  'use strict';

  const { invoke, el, log, whole } = ctx.common;

  let slidePanelRun = 0;
  let lazyPanelTimer = null;

  // Reads still on their way at once. The host answers them in turn;
  // waiting for each answer before asking again made a long deck's list
  // wait a round trip per slide.
  const INFO_READS = 64;

  // Past this many slides, reading each slide's record and drawing each
  // item takes minutes: the list says so instead of showing nothing.
  const MOST_LISTED = 10000;

  /** The sentence standing in for the list of a deck too long for it, or
   * null. */
  function tooManySlides(count) {
    if (!(count > MOST_LISTED)) return null;
    const note = document.createElement('p');
    note.className = 'slide-list-note';
    note.textContent = 'This deck has ' + count + ' slides, more than the ' + MOST_LISTED + ' the slide list shows.';
    return note;
  }

  async function slideInfos(count) {
    const infos = new Array(count);
    const readOne = async (i) => {
      try {
        const info = await invoke('get_slide_info', { index: i });
        infos[i] = info && typeof info === 'object' ? info : {};
      } catch (err) {
        log('get_slide_info failed for slide', i + 1, err);
        infos[i] = {};
      }
    };
    let next = 0;
    const reader = async () => {
      while (next < count) await readOne(next++);
    };
    await Promise.all(Array.from({ length: Math.min(INFO_READS, count) }, reader));
    const rules = window.DeckSections;
    ctx.sectionNames = infos.map((info) => (rules ? rules.nameOf(info) : (info.section || null)));
    return infos;
  }

  function runsOf(names) {
    return window.DeckSections ? window.DeckSections.ranges(names) : [];
  }

  function countText(n) {
    return n === 1 ? '1 slide' : n + ' slides';
  }

  function sectionHeader(run, where) {
    const head = document.createElement('div');
    const count = run.end - run.start;
    head.dataset.name = run.name;
    head.dataset.start = String(run.start);
    const name = document.createElement('span');
    name.className = 'section-name';
    name.textContent = run.name;
    const tally = document.createElement('span');
    tally.className = 'section-count';
    tally.textContent = countText(count);
    if (where === 'sorter') {
      head.className = 'sorter-section';
      head.append(name, tally);
    } else {
      head.className = 'slide-section';
      head.tabIndex = 0;
      head.setAttribute('role', 'button');
      head.title = 'Click to fold or unfold this section, right-click for its menu';
      const chevron = document.createElement('span');
      chevron.className = 'section-chevron';
      chevron.setAttribute('aria-hidden', 'true');
      head.append(chevron, name, tally);
      const toggle = () => {
        if (ctx.collapsedSections.has(run.name)) ctx.collapsedSections.delete(run.name);
        else ctx.collapsedSections.add(run.name);
        applySectionCollapse();
      };
      head.addEventListener('click', toggle);
      head.addEventListener('keydown', (e) => {
        if (e.key === 'Enter' || e.key === ' ') {
          e.preventDefault();
          toggle();
        }
      });
    }
    head.addEventListener('contextmenu', (e) => {
      e.preventDefault();
      e.stopPropagation();
      ctx.sections.openSectionMenu(run.start, e.clientX, e.clientY);
    });
    return head;
  }

  function applySectionCollapse() {
    const list = el('slide-list');
    if (!list) return;
    let folded = false;
    for (const child of Array.from(list.children)) {
      if (child.classList.contains('slide-list-add')) continue;
      if (child.classList.contains('slide-section')) {
        folded = ctx.collapsedSections.has(child.dataset.name);
        child.classList.toggle('collapsed', folded);
        const expanded = folded ? 'false' : 'true';
        if (child.getAttribute('aria-expanded') !== expanded) child.setAttribute('aria-expanded', expanded);
      } else if (child.classList.contains('slide-item')) {
        child.classList.toggle('section-collapsed', folded);
        // The open slide stays in view inside a folded section.
        const hide = folded && Number(child.dataset.index) !== ctx.currentSlideIndex;
        if (child.hidden !== hide) child.hidden = hide;
      }
    }
  }

  function newSlideIcon() {
    const icons = window.Icons && window.Icons.ICONS;
    return icons && typeof icons.newSlide === 'string' ? icons.newSlide : '';
  }

  function paintSelection() {
    const list = el('slide-list');
    if (!list) return;
    for (const item of list.querySelectorAll('.slide-item')) {
      item.classList.toggle('selected', ctx.slideSelection.has(Number(item.dataset.index)));
    }
  }

  function toggleSlideSelection(index) {
    if (ctx.slideSelection.size === 0) ctx.slideSelection.add(ctx.currentSlideIndex);
    if (ctx.slideSelection.has(index)) ctx.slideSelection.delete(index);
    else ctx.slideSelection.add(index);
    // One slide picked is no pick: it is the slide on screen.
    if (ctx.slideSelection.size <= 1) ctx.slideSelection = new Set();
    paintSelection();
  }

  function selectSlideRange(index) {
    ctx.slideSelection = new Set();
    if (index !== ctx.currentSlideIndex) {
      const [from, to] = index < ctx.currentSlideIndex ? [index, ctx.currentSlideIndex] : [ctx.currentSlideIndex, index];
      for (let i = from; i <= to; i += 1) ctx.slideSelection.add(i);
    }
    paintSelection();
  }

  function layoutTargets() {
    const picked = Array.from(ctx.slideSelection).filter((i) => i < ctx.totalSlides).sort((a, b) => a - b);
    return picked.length > 0 ? picked : [ctx.currentSlideIndex];
  }

  // The list's thumbnails: read, framed and dropped as they come near the
  // list's view and leave it.
  const shelf = ctx.thumbnails.shelf(() => el('slide-list'), null);

  // Shows `html` in a slide's thumbnail: in its frame, or, before the frame
  // is made, in the frame it will get.
  function showInThumbnail(index, html) {
    shelf.show(index, html);
  }

  function slideItem(index, info, thumbBoxes) {
    const item = document.createElement('div');
    item.className = 'slide-item';
    if (index === ctx.currentSlideIndex) item.classList.add('active');
    if (ctx.slideSelection.has(index)) item.classList.add('selected');
    item.dataset.index = String(index);
    item.draggable = true;
    item.tabIndex = index === ctx.currentSlideIndex ? 0 : -1;
    const title = info && typeof info.title === 'string' && info.title !== '' ? info.title : 'Slide ' + (index + 1);
    const number = document.createElement('span');
    number.className = 'slide-item-number';
    number.textContent = String(index + 1);
    const name = document.createElement('span');
    name.className = 'slide-item-title';
    name.textContent = title;
    if (ctx.thumbnailsEnabled) {
      item.classList.add('has-thumbnail');
      const box = document.createElement('div');
      box.className = 'slide-item-thumbnail';
      const cover = document.createElement('div');
      cover.className = 'slide-item-cover';
      box.append(cover);
      thumbBoxes.push([box, index]);
      const row = document.createElement('div');
      row.className = 'slide-item-info';
      row.append(number, name);
      item.append(box, row);
    } else {
      item.append(number, name);
    }
    item.addEventListener('click', (e) => {
      if (e.ctrlKey || e.metaKey) toggleSlideSelection(index);
      else if (e.shiftKey) selectSlideRange(index);
      else {
        ctx.slideSelection = new Set();
        paintSelection();
        ctx.opening.loadSlide(index);
      }
    });
    item.addEventListener('contextmenu', (e) => {
      e.preventDefault();
      e.stopPropagation();
      ctx.menus.openSlideMenu(index, e.clientX, e.clientY);
    });
    slideDragging(item, index);
    item.addEventListener('dragstart', () => { item.style.opacity = '0.5'; });
    item.addEventListener('dragend', () => { item.style.opacity = ''; });
    return item;
  }

  // A slide's item, in the list or the sorter, carries its index when
  // dragged, and moves a slide dropped on it to its place.
  function slideDragging(item, index) {
    item.addEventListener('dragstart', (e) => {
      e.dataTransfer.setData('text/plain', String(index));
      e.dataTransfer.effectAllowed = 'move';
    });
    // Taken as the drag comes in as well as while it moves over: on a busy
    // machine the toolkit may pass on only the first place over the item
    // before the button is let go, and a drag refused there drops nothing.
    const takeDrag = (e) => {
      e.preventDefault();
      e.dataTransfer.dropEffect = 'move';
      item.classList.add('drag-over');
    };
    item.addEventListener('dragenter', takeDrag);
    item.addEventListener('dragover', takeDrag);
    item.addEventListener('dragleave', () => item.classList.remove('drag-over'));
    item.addEventListener('drop', (e) => {
      e.preventDefault();
      item.classList.remove('drag-over');
      const text = String(e.dataTransfer.getData('text/plain') || '').trim();
      const from = /^\d+$/.test(text) ? Number(text) : NaN;
      if (whole(from) && from !== index) ctx.slideCommands.reorderSlide(from, index);
    });
  }

  async function refreshSlidePanel() {
    const list = el('slide-list');
    if (!list) return;
    const run = ++slidePanelRun;
    try {
      const total = await invoke('get_total_slides');
      ctx.totalSlides = whole(total) ? total : 0;
    } catch (err) {
      log('get_total_slides failed:', err);
      return;
    }
    const count = ctx.totalSlides;
    const tooMany = tooManySlides(count);
    if (tooMany) {
      if (run !== slidePanelRun) return;
      ctx.sectionNames = [];
      ctx.thumbnails.forgetAll();
      list.replaceChildren(tooMany);
      shelf.sweep();
      ctx.opening.setStatusSlide();
      return;
    }
    const infos = await slideInfos(count);
    if (run !== slidePanelRun) return;
    const fragment = document.createDocumentFragment();
    const thumbBoxes = [];
    const openers = new Map(runsOf(ctx.sectionNames).filter((r) => !r.lead).map((r) => [r.start, r]));
    for (let i = 0; i < count; i += 1) {
      try {
        if (openers.has(i)) fragment.appendChild(sectionHeader(openers.get(i), 'panel'));
        fragment.appendChild(slideItem(i, infos[i], thumbBoxes));
      } catch (err) {
        log('slide list item failed for slide', i + 1, err);
      }
    }
    const add = document.createElement('button');
    add.type = 'button';
    add.className = 'slide-list-add';
    add.id = 'btn-list-new-slide';
    add.title = 'New slide at the end of the deck';
    add.innerHTML = newSlideIcon();
    add.appendChild(document.createTextNode('New slide'));
    fragment.appendChild(add);
    const hadFocus = list.contains(document.activeElement);
    // The documents read for the list before may show other slides now.
    ctx.thumbnails.forgetAll();
    list.replaceChildren(fragment);
    shelf.sweep();
    for (const [box, index] of thumbBoxes) shelf.watch(box, index);
    if (hadFocus) {
      const open = list.querySelector('.slide-item.active');
      if (open) open.focus({ preventScroll: true });
    }
    applySectionCollapse();
    ctx.opening.setStatusSlide();
    if (ctx.view.workspace === 'sorter' && ctx.viewTab) ctx.viewTab.renderSorter();
  }

  function refreshSlidePanelLazy() {
    clearTimeout(lazyPanelTimer);
    lazyPanelTimer = setTimeout(() => {
      lazyPanelTimer = null;
      refreshSlidePanel();
    }, 200);
  }

  function highlightActiveSlide() {
    const list = el('slide-list');
    if (!list) return;
    // Only the items whose state changes are touched: a long deck's list
    // is not restyled on every switch.
    for (const item of list.querySelectorAll('.slide-item.active, .slide-item[data-index="' + ctx.currentSlideIndex + '"]')) {
      const open = Number(item.dataset.index) === ctx.currentSlideIndex;
      item.classList.toggle('active', open);
      if (item.tabIndex !== (open ? 0 : -1)) item.tabIndex = open ? 0 : -1;
      if (open) item.scrollIntoView({ block: 'nearest' });
    }
    applySectionCollapse();
  }

  // ---- the slide list's own keys and menus ---------------------------------------------------

  function initSlideListActions() {
    const dock = el('dock-slides');
    if (!dock) return;
    dock.addEventListener('keydown', (e) => {
      if (e.key !== 'Enter' || e.ctrlKey || e.metaKey || e.altKey || e.shiftKey) return;
      const item = e.target;
      if (!item || !item.classList || !item.classList.contains('slide-item')) return;
      e.preventDefault();
      ctx.slideCommands.addSlideAfter(Number(item.dataset.index));
    });
    dock.addEventListener('contextmenu', (e) => {
      if (e.target.closest && e.target.closest('.slide-item, .slide-section')) return;
      e.preventDefault();
      ctx.menus.showSlideListMenu(e.clientX, e.clientY);
    });
    dock.addEventListener('click', (e) => {
      if (e.target.closest && e.target.closest('.slide-list-add')) ctx.slideCommands.addSlideAfter(ctx.totalSlides - 1);
    });
  }

  return Object.freeze({
    tooManySlides,
    slideInfos,
    runsOf,
    sectionHeader,
    applySectionCollapse,
    layoutTargets,
    showInThumbnail,
    slideDragging,
    refreshSlidePanel,
    refreshSlidePanelLazy,
    highlightActiveSlide,
    initSlideListActions,
  });
});
