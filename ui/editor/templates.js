/* Slide templates (built-in, from the catalogue and the person's own), the
 * template picker, and the New Slide and New Presentation dialogs. */
Editor.controller('templates', function (ctx) {
  'use strict';

  const { invoke, el, log, messageOf, toast, field } = ctx.common;

  const MY_TEMPLATES = 'My templates';
  let userTemplates = [];
  let platformTemplates = [];

  function allTemplates() {
    const builtIn = typeof SLIDE_TEMPLATES !== 'undefined' ? Array.from(SLIDE_TEMPLATES) : [];
    return builtIn
      .concat(platformTemplates.map((t) => ({ name: t.name, category: t.category, description: t.description, html: t.html })))
      .concat(userTemplates.map((t) => ({
        name: t.name, category: MY_TEMPLATES, description: 'Saved template', html: t.html, userId: t.id,
      })));
  }

  async function refreshUserTemplates() {
    try {
      const list = await invoke('list_user_templates');
      userTemplates = Array.isArray(list) ? list.filter((t) => t && typeof t.html === 'string') : [];
    } catch (err) {
      log('list_user_templates failed:', err);
      userTemplates = [];
    }
    return userTemplates;
  }

  function withThemeForPreview(html) {
    const text = String(html);
    if (ctx.cachedThemeCss === '') return text;
    const block = '<style>\n' + ctx.cachedThemeCss + '\n</style>';
    const at = text.indexOf('</head>');
    return at < 0 ? block + text : text.slice(0, at) + block + text.slice(at);
  }

  function scaleCards(grid) {
    for (const box of grid.querySelectorAll('.template-card-preview')) {
      const w = box.clientWidth;
      const frame = box.querySelector('iframe');
      if (w > 0 && frame) frame.style.transform = 'scale(' + (w / 1280) + ')';
    }
  }

  function populateTemplateGrid(containerId, onSelect) {
    const box = el(containerId);
    if (!box) return;
    const categories = typeof TEMPLATE_CATEGORIES !== 'undefined' ? Array.from(TEMPLATE_CATEGORIES) : [];
    let active = 'All';
    let query = '';
    let selected = 0;
    const bar = document.createElement('div');
    bar.className = 'template-picker-bar';
    const search = document.createElement('input');
    search.type = 'search';
    search.className = 'template-search';
    search.placeholder = 'Search templates';
    search.setAttribute('aria-label', 'Search templates');
    const cats = document.createElement('div');
    cats.className = 'template-cats';
    bar.append(search, cats);
    const grid = document.createElement('div');
    grid.className = 'template-grid-inner';
    grid.setAttribute('role', 'listbox');
    const empty = document.createElement('p');
    empty.className = 'template-empty hidden';
    empty.textContent = 'No templates match that search.';
    box.replaceChildren(bar, grid, empty);

    const drawCategories = () => {
      const names = ['All'].concat(categories, userTemplates.length > 0 ? [MY_TEMPLATES] : []);
      cats.replaceChildren(...names.map((name) => {
        const b = document.createElement('button');
        b.type = 'button';
        b.className = 'template-cat' + (name === active ? ' active' : '');
        b.textContent = name;
        b.addEventListener('click', () => {
          active = name;
          for (const other of cats.children) other.classList.toggle('active', other === b);
          drawGrid();
        });
        return b;
      }));
    };
    const choose = (card, index) => {
      selected = index;
      for (const other of grid.children) {
        other.classList.toggle('selected', other === card);
        other.setAttribute('aria-selected', other === card ? 'true' : 'false');
      }
      onSelect(index);
    };
    const drawGrid = () => {
      const entries = allTemplates().map((t, index) => ({ t, index })).filter(({ t }) => {
        if (active !== 'All' && t.category !== active) return false;
        if (query === '') return true;
        return [t.name, t.description, t.category].some((v) => String(v || '').toLowerCase().includes(query));
      });
      grid.replaceChildren();
      empty.classList.toggle('hidden', entries.length > 0);
      entries.forEach(({ t, index }, k) => {
        const card = document.createElement('div');
        card.className = 'template-card' + (index === selected ? ' selected' : '');
        card.tabIndex = k === 0 ? 0 : -1;
        card.setAttribute('role', 'option');
        card.setAttribute('aria-selected', index === selected ? 'true' : 'false');
        card.title = t.description ? String(t.description) : String(t.name);
        const preview = document.createElement('div');
        preview.className = 'template-card-preview';
        const frame = document.createElement('iframe');
        frame.className = 'template-card-frame';
        // The template's scripts run, never with the page's origin.
        frame.setAttribute('sandbox', 'allow-scripts');
        frame.setAttribute('scrolling', 'no');
        frame.setAttribute('tabindex', '-1');
        frame.srcdoc = withThemeForPreview(t.html);
        preview.appendChild(frame);
        const name = document.createElement('div');
        name.className = 'template-card-name';
        name.textContent = String(t.name);
        card.append(preview, name);
        card.addEventListener('click', () => choose(card, index));
        card.addEventListener('keydown', (e) => {
          if (e.key !== 'Enter' && e.key !== ' ') return;
          e.preventDefault();
          choose(card, index);
        });
        grid.appendChild(card);
      });
      requestAnimationFrame(() => scaleCards(grid));
    };
    search.addEventListener('input', () => {
      query = search.value.trim().toLowerCase();
      drawGrid();
    });
    if (typeof ResizeObserver === 'function') new ResizeObserver(() => scaleCards(grid)).observe(grid);
    drawCategories();
    drawGrid();
    Promise.all([ctx.preview.refreshThemeCss(), refreshUserTemplates()]).then(() => {
      drawCategories();
      drawGrid();
    });
  }

  // ---- the New Slide and New Presentation dialogs --------------------------------------------

  let newSlideTitle = null;

  function showNewSlideModal() {
    const modal = el('new-slide-modal');
    if (!modal) return;
    populateTemplateGrid('slide-template-grid', (index) => {
      const t = allTemplates()[index];
      hideNewSlideModal();
      if (t) ctx.slideCommands.addNewSlide(t.html, t.name, ctx.currentSlideIndex);
    });
    const trigger = el('btn-new-slide-more');
    // The system tooltip would stay on screen over the dialog's close button.
    if (trigger && trigger.hasAttribute('title') && newSlideTitle === null) {
      newSlideTitle = trigger.getAttribute('title');
      trigger.removeAttribute('title');
    }
    modal.classList.remove('hidden');
  }

  function hideNewSlideModal() {
    const modal = el('new-slide-modal');
    if (modal) modal.classList.add('hidden');
    const trigger = el('btn-new-slide-more');
    if (trigger && newSlideTitle !== null) trigger.setAttribute('title', newSlideTitle);
    newSlideTitle = null;
  }

  function initNewSlideModal() {
    const close = el('new-slide-close');
    if (close) close.addEventListener('click', hideNewSlideModal);
  }

  let selectedTemplate = 0;
  let chosenTemplate = null;

  function showNewPresentationModal() {
    const modal = el('new-presentation-modal');
    if (!modal) return;
    refreshPlatformTemplates();
    const title = el('new-pres-title');
    if (title) title.value = 'New Presentation';
    const author = el('new-pres-author');
    if (author) author.value = '';
    selectedTemplate = 0;
    chosenTemplate = null;
    populateTemplateGrid('template-grid', (index) => {
      selectedTemplate = index;
      chosenTemplate = allTemplates()[index] || null;
    });
    modal.classList.remove('hidden');
  }

  async function createPresentation() {
    const title = field('new-pres-title') || 'New Presentation';
    const author = field('new-pres-author') || 'Unknown';
    const modal = el('new-presentation-modal');
    if (modal) modal.classList.add('hidden');
    try {
      await invoke('cleanup_scratch');
      const made = await invoke('create_scratch_presentation', { title });
      await invoke('update_manifest_metadata', { title, authorName: author });
      const info = Object.assign({}, made, { title, author });
      if (selectedTemplate > 0 && chosenTemplate) {
        const theme = info.theme || {};
        const html = typeof resolveTemplate === 'function' ? resolveTemplate(chosenTemplate.html, theme) : chosenTemplate.html;
        const body = SlideDoc.parseSlideDocument(html).body;
        await invoke('save_slide', {
          index: 0, html, title: chosenTemplate.name, notes: null, transition: 'fade', effectsCss: ctx.effects.effectsCssFor('fade', body),
        });
      }
      if (typeof window.showEditor === 'function') window.showEditor();
      await ctx.opening.openEditor(info);
      toast('Presentation created', 'success');
    } catch (err) {
      log('create presentation error:', err);
      toast('Failed to create: ' + messageOf(err), 'error');
    }
  }

  function initNewPresentationModal() {
    const create = el('new-pres-create');
    if (create) create.addEventListener('click', () => createPresentation());
    for (const id of ['new-pres-cancel', 'new-pres-close']) {
      const b = el(id);
      if (b) b.addEventListener('click', () => el('new-presentation-modal').classList.add('hidden'));
    }
  }

  async function saveCurrentSlideAsTemplate() {
    const name = await ctx.dialogs.promptDialog('Name for this template:', { title: 'Save as template', ok: 'Save' });
    if (name === null) return;
    try {
      await invoke('save_user_template', { name, html: ctx.panes.getEditorContent() });
    } catch (err) {
      toast(messageOf(err), 'error');
      return;
    }
    await refreshUserTemplates();
    toast('Saved as template', 'success');
  }

  // ---- the template catalogue ----------------------------------------------------------------

  const FAMILY_SITE = 'https://ovraoffice.example';

  // The account site's address: the setting without its trailing slashes,
  // else the family's own site.
  async function accountSite() {
    if (window.Account && typeof window.Account.site === 'function') return window.Account.site();
    try {
      const value = await invoke('get_setting', { key: 'accountSite' });
      const site = typeof value === 'string' ? value.trim().replace(/\/+$/, '') : '';
      if (site !== '') return site;
    } catch (_) {
      // The family's site stands.
    }
    return FAMILY_SITE;
  }

  // Nothing waits for the catalogue: a list that lands later shows the next
  // time a picker is drawn.
  function refreshPlatformTemplates() {
    const library = window.TemplateLibrary;
    if (!library || typeof library.templates !== 'function') return;
    Promise.resolve(library.templates()).then((list) => {
      platformTemplates = Array.isArray(list) ? list : [];
    }, (err) => log('platform templates unavailable:', err));
  }

  function initTemplateLibrary() {
    const library = window.TemplateLibrary;
    if (!library || typeof library.init !== 'function') return;
    library.init({ invoke, site: accountSite, log });
    refreshPlatformTemplates();
  }

  return Object.freeze({
    allTemplates,
    populateTemplateGrid,
    showNewSlideModal,
    hideNewSlideModal,
    initNewSlideModal,
    showNewPresentationModal,
    initNewPresentationModal,
    saveCurrentSlideAsTemplate,
    initTemplateLibrary,
  });
});
