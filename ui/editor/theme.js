/* The deck's theme, its own style sheet and its design tokens. */
Editor.controller('theme', function (ctx) {
  'use strict';

  const { invoke, el, messageOf, toast, onClick } = ctx.common;

  // What a new deck starts with; the host writes the same when a deck has
  // no theme.
  const DEFAULT_THEME = Object.freeze({ background: '#ffffff', foreground: '#16181d', accent: '#c23049', secondary: '#5b3fa8' });
  const THEME_INPUTS = Object.freeze({ background: 'theme-bg', foreground: 'theme-fg', accent: 'theme-accent', secondary: 'theme-secondary' });
  const THEME_EDIT_INPUTS = Object.freeze({
    background: 'theme-edit-bg', foreground: 'theme-edit-fg', accent: 'theme-edit-accent', secondary: 'theme-edit-secondary',
  });
  const CHOICE_SELECTS = Object.freeze({
    font_heading: 'theme-edit-heading', font_body: 'theme-edit-body', radius: 'theme-edit-radius', shadow: 'theme-edit-shadow',
  });
  const AS_DESIGNED = 'As designed';
  // The deck's font, corner and shadow names; "" leaves each template its own.
  const themeChoices = { font_heading: '', font_body: '', radius: '', shadow: '' };
  let globalCssCodeMirror = null;

  // A colour picker holds only "#rrggbb".
  function pickerColour(value) {
    const m = typeof value === 'string' ? /^#?([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(value.trim()) : null;
    if (!m) return null;
    const d = m[1].toLowerCase();
    return '#' + (d.length === 3 ? d[0] + d[0] + d[1] + d[1] + d[2] + d[2] : d);
  }

  function pickedPalette() {
    const out = {};
    for (const [key, id] of Object.entries(THEME_INPUTS)) {
      const input = el(id);
      out[key] = input ? input.value : DEFAULT_THEME[key];
    }
    return out;
  }

  function currentTheme() {
    const theme = pickedPalette();
    for (const key of Object.keys(themeChoices)) if (themeChoices[key] !== '') theme[key] = themeChoices[key];
    return theme;
  }

  function setPalette(colours) {
    for (const [key, id] of Object.entries(THEME_INPUTS)) {
      const input = el(id);
      const colour = colours ? pickerColour(colours[key]) : null;
      if (input && colour) {
        input.value = colour;
        input.dispatchEvent(new Event('input'));
      }
    }
  }

  // The one writer of the deck's theme: the host stores it whole, works out
  // the other colours and rewrites every slide, so everything drawn before
  // is stale afterwards.
  async function applyTheme() {
    const theme = currentTheme();
    try {
      await invoke('update_manifest_metadata', { theme });
    } catch (err) {
      toast('Failed to update theme: ' + messageOf(err), 'error');
      return false;
    }
    if (ctx.presentationInfo) ctx.presentationInfo.theme = theme;
    await ctx.preview.refreshDeckStyles();
    refreshThemeControls();
    await ctx.opening.loadSlide(ctx.currentSlideIndex);
    await ctx.slideList.refreshSlidePanel();
    await ctx.preview.updatePreview();
    toast('Theme applied to all slides', 'success');
    return true;
  }

  function resetTheme() {
    for (const key of Object.keys(themeChoices)) themeChoices[key] = '';
    setPalette(DEFAULT_THEME);
    return applyTheme();
  }

  // A deck without a theme, or without some colour, is drawn in the
  // default one, so that is what the controls show.
  function loadThemeToUI(theme) {
    const t = theme && typeof theme === 'object' ? theme : {};
    const colours = {};
    for (const key of Object.keys(THEME_INPUTS)) colours[key] = pickerColour(t[key]) || DEFAULT_THEME[key];
    setPalette(colours);
    for (const key of Object.keys(themeChoices)) themeChoices[key] = typeof t[key] === 'string' ? t[key] : '';
    refreshThemeControls();
  }

  function refreshThemeControls() {
    const T = window.Themes;
    if (!T) return;
    const strip = el('variants-strip');
    const list = T.variants(pickedPalette());
    for (let i = 0; i < Math.max(list.length, 5); i += 1) {
      let button = el('variant-' + i);
      const variant = list[i];
      if (!variant) {
        if (button) button.hidden = true;
        continue;
      }
      if (!button) {
        if (!strip) continue;
        // Made once and then changed in place: fitting the ribbon to a
        // narrow window may have moved it into the group's More menu.
        button = document.createElement('button');
        button.type = 'button';
        button.id = 'variant-' + i;
        button.className = 'variant-swatch';
        button.addEventListener('click', () => {
          const chosen = T.variants(pickedPalette())[i];
          if (!chosen) return;
          setPalette(chosen.theme);
          applyTheme();
        });
        strip.appendChild(button);
        ctx.wired.add(button.id);
      }
      button.hidden = false;
      button.dataset.shed = String(list.length - i);
      button.title = variant.name;
      button.setAttribute('aria-label', 'Variant: ' + variant.name);
      button.setAttribute('aria-pressed', i === 0 ? 'true' : 'false');
      button.innerHTML = T.swatch(variant.theme);
    }
    const effects = el('theme-effects');
    if (effects) {
      if (effects.options.length === 0) {
        const option = (value, text) => {
          const o = document.createElement('option');
          o.value = value;
          o.textContent = text;
          return o;
        };
        effects.appendChild(option('', 'Effects'));
        for (const effect of T.EFFECTS) effects.appendChild(option(effect.id, effect.name));
        const custom = option('custom', 'Custom');
        custom.hidden = true;
        effects.appendChild(custom);
      }
      const effect = T.effectOf(themeChoices);
      effects.value = effect !== '' ? effect : (themeChoices.radius !== '' || themeChoices.shadow !== '' ? 'custom' : '');
    }
  }

  function fillChoiceSelect(select, first, rows) {
    if (!select || select.options.length > 0) return;
    for (const row of (first === null ? [] : [{ id: '', name: first }]).concat(rows)) {
      const o = document.createElement('option');
      o.value = row.id;
      o.textContent = row.name;
      select.appendChild(o);
    }
  }

  function initThemeOptions() {
    const T = window.Themes;
    // The pickers write nothing by themselves; Apply Theme does.
    for (const id of Object.values(THEME_INPUTS)) if (el(id)) ctx.wired.add(id);
    const effects = el('theme-effects');
    if (effects) {
      ctx.wired.add('theme-effects');
      effects.addEventListener('change', () => {
        const effect = T ? T.EFFECTS.find((e) => e.id === effects.value) : null;
        if (!effect) {
          refreshThemeControls();
          return;
        }
        themeChoices.radius = effect.radius;
        themeChoices.shadow = effect.shadow;
        applyTheme();
      });
    }
    const modal = el('theme-modal');
    onClick('btn-edit-theme', () => {
      if (!modal || !T) return;
      const picked = pickedPalette();
      for (const [key, id] of Object.entries(THEME_EDIT_INPUTS)) if (el(id)) el(id).value = picked[key];
      fillChoiceSelect(el('theme-edit-heading'), null, T.FONTS);
      fillChoiceSelect(el('theme-edit-body'), null, T.FONTS);
      fillChoiceSelect(el('theme-edit-radius'), AS_DESIGNED, T.RADII);
      fillChoiceSelect(el('theme-edit-shadow'), AS_DESIGNED, T.SHADOWS);
      for (const [key, id] of Object.entries(CHOICE_SELECTS)) {
        const select = el(id);
        if (!select) continue;
        select.value = themeChoices[key];
        if (select.value !== themeChoices[key]) select.value = '';
      }
      modal.classList.remove('hidden');
    });
    const hide = () => {
      if (modal) modal.classList.add('hidden');
    };
    for (const id of ['theme-close', 'theme-cancel']) {
      const b = el(id);
      if (b) b.addEventListener('click', hide);
    }
    const apply = el('theme-apply');
    if (apply) {
      apply.addEventListener('click', () => {
        const colours = {};
        for (const [key, id] of Object.entries(THEME_EDIT_INPUTS)) if (el(id)) colours[key] = el(id).value;
        setPalette(colours);
        for (const [key, id] of Object.entries(CHOICE_SELECTS)) if (el(id)) themeChoices[key] = el(id).value;
        hide();
        applyTheme();
      });
    }
    refreshThemeControls();
  }

  // The preset gallery: picking one shows its colours in the pickers and
  // applies them with the deck's own font, corner and shadow choices.
  function initThemeGallery() {
    const T = window.Themes;
    const G = window.RibbonGallery;
    if (!T || !G || typeof G.create !== 'function') return;
    const strip = el('themes-strip');
    const expander = el('btn-themes');
    const gallery = G.create({
      strip,
      expander,
      panel: el('themes-gallery'),
      groups: T.GROUPS,
      idPrefix: 'theme-',
      items: T.THEMES.map((t) => ({ id: t.id, name: t.name, icon: T.swatch(t), category: t.group })),
      onPick: (item) => {
        const preset = T.THEMES.find((t) => t.id === item.id);
        if (!preset) return;
        setPalette(T.palette(preset));
        applyTheme();
      },
    });
    if (!gallery) return;
    if (expander) ctx.wired.add(expander.id);
    if (strip) for (const tile of strip.querySelectorAll('button[id]')) ctx.wired.add(tile.id);
  }

  function tokenDeps() {
    return { themeCss: ctx.io && typeof ctx.io.themeCss === 'function' ? ctx.io.themeCss : () => '' };
  }

  async function copyTokenReference(text) {
    if (await ctx.clipboard.copyText(text)) toast('Copied ' + text, 'success');
    else toast('Could not copy: ' + text, 'error');
  }

  function tokenControl(row, render) {
    const T = window.Themes;
    if (row.kind === 'colour' && row.editable) {
      const input = document.createElement('input');
      input.type = 'color';
      input.value = pickerColour(row.value) || DEFAULT_THEME[row.key] || '#000000';
      input.setAttribute('aria-label', row.label);
      input.addEventListener('change', async () => {
        setPalette({ [row.key]: input.value });
        await applyTheme();
        render();
      });
      return input;
    }
    if (row.kind === 'colour') {
      const swatch = document.createElement('span');
      swatch.className = 'tokens-swatch';
      // Set through the style object, never as markup.
      swatch.style.background = row.value;
      return swatch;
    }
    const select = document.createElement('select');
    select.setAttribute('aria-label', row.label);
    const table = !T ? [] : row.kind === 'font' ? T.FONTS : row.kind === 'radius' ? T.RADII : T.SHADOWS;
    fillChoiceSelect(select, row.kind === 'font' ? 'Template default' : AS_DESIGNED, table.filter((r) => r.id !== ''));
    select.value = row.name;
    select.addEventListener('change', async () => {
      themeChoices[row.key] = select.value;
      await applyTheme();
      render();
    });
    return select;
  }

  function renderTokens() {
    const D = window.DeckTokens;
    const list = el('tokens-list');
    if (!D || !list) return;
    list.replaceChildren();
    let group = null;
    for (const row of D.rows(currentTheme(), tokenDeps())) {
      if (row.group !== group) {
        group = row.group;
        const head = document.createElement('div');
        head.className = 'tokens-group';
        head.textContent = group;
        list.appendChild(head);
      }
      const line = document.createElement('div');
      line.className = 'tokens-row';
      line.dataset.token = row.token;
      const about = document.createElement('div');
      const label = document.createElement('span');
      label.className = 'tokens-label';
      label.textContent = row.label;
      const name = document.createElement('code');
      name.className = 'tokens-name';
      name.textContent = row.token;
      about.append(label, name);
      if (row.note) {
        const note = document.createElement('span');
        note.className = 'tokens-note';
        note.textContent = row.note;
        about.appendChild(note);
      }
      const control = document.createElement('div');
      control.appendChild(tokenControl(row, renderTokens));
      const value = document.createElement('span');
      value.className = 'tokens-value';
      value.textContent = row.value || '';
      const copy = document.createElement('button');
      copy.type = 'button';
      copy.className = 'btn-secondary';
      copy.textContent = 'Copy';
      const reference = 'var(' + row.token + ')';
      copy.title = 'Copy ' + reference;
      copy.setAttribute('aria-label', 'Copy ' + reference);
      copy.addEventListener('click', () => copyTokenReference(reference));
      line.append(about, control, value, copy);
      list.appendChild(line);
    }
  }

  async function exportTokens(kind) {
    const D = window.DeckTokens;
    if (!D) return;
    const json = kind === 'json';
    const text = json ? D.toJson(currentTheme(), tokenDeps()) : D.toCss(currentTheme(), tokenDeps());
    const title = ctx.presentationInfo && typeof ctx.presentationInfo.title === 'string' && ctx.presentationInfo.title !== ''
      ? ctx.presentationInfo.title : 'presentation';
    try {
      const path = await invoke('save_export_file', {
        data: Array.from(new TextEncoder().encode(text)),
        defaultName: title + '-tokens.' + (json ? 'json' : 'css'),
        filterName: json ? 'Design tokens' : 'Style sheet',
        filterExt: [json ? 'json' : 'css'],
      });
      if (typeof path === 'string') toast('Design tokens saved', 'success');
    } catch (err) {
      toast('Could not save the design tokens: ' + messageOf(err), 'error');
    }
  }

  async function importTokens(input) {
    const D = window.DeckTokens;
    const file = input.files && input.files[0];
    // Cleared at once, so that the same file can be chosen again.
    input.value = '';
    if (!file || !D) return;
    let text;
    try {
      text = await file.text();
    } catch (err) {
      toast('Could not read that file: ' + messageOf(err), 'error');
      return;
    }
    const answer = D.fromText(text, tokenDeps());
    if (answer.error) {
      toast(answer.error, 'error');
      return;
    }
    const colours = {};
    for (const [key, value] of Object.entries(answer.theme)) {
      if (Object.prototype.hasOwnProperty.call(THEME_INPUTS, key)) colours[key] = value;
      else themeChoices[key] = value;
    }
    setPalette(colours);
    if (answer.applied > 0) await applyTheme();
    renderTokens();
    let words = 'Read ' + answer.applied + ' design token' + (answer.applied === 1 ? '' : 's');
    if (answer.ignored.length > 0) words += ', ' + answer.ignored.length + ' not used (' + answer.ignored.join('; ') + ')';
    toast(words, answer.ignored.length > 0 ? 'info' : 'success');
  }

  function initTokens() {
    const modal = el('tokens-modal');
    if (!window.DeckTokens || !modal || !el('tokens-list')) return;
    onClick('btn-design-tokens', () => {
      renderTokens();
      modal.classList.remove('hidden');
    });
    for (const id of ['tokens-close', 'tokens-done']) {
      const b = el(id);
      if (b) b.addEventListener('click', () => modal.classList.add('hidden'));
    }
    const json = el('tokens-export-json');
    if (json) json.addEventListener('click', () => exportTokens('json'));
    const css = el('tokens-export-css');
    if (css) css.addEventListener('click', () => exportTokens('css'));
    const file = el('tokens-import-file');
    if (file) file.addEventListener('change', () => importTokens(file));
  }

  async function openGlobalCSSModal() {
    const modal = el('global-css-modal');
    const area = el('global-css-editor');
    if (!modal || !area) return;
    let css;
    try {
      css = await invoke('get_global_css');
    } catch (err) {
      toast('Failed to load global CSS: ' + messageOf(err), 'error');
      return;
    }
    const text = typeof css === 'string' ? css : '';
    if (!globalCssCodeMirror && typeof window.CodeMirror === 'function' && typeof window.CodeMirror.fromTextArea === 'function') {
      globalCssCodeMirror = window.CodeMirror.fromTextArea(area, {
        mode: 'css', lineNumbers: true, lineWrapping: true, indentUnit: 2, tabSize: 2, indentWithTabs: false,
      });
    }
    if (globalCssCodeMirror) globalCssCodeMirror.setValue(text);
    else area.value = text;
    modal.classList.remove('hidden');
    if (globalCssCodeMirror) setTimeout(() => globalCssCodeMirror.refresh(), 50);
  }

  function initGlobalCSSModal() {
    const modal = el('global-css-modal');
    if (!modal) return;
    const hide = () => modal.classList.add('hidden');
    const save = el('global-css-save');
    if (save) {
      save.addEventListener('click', async () => {
        const area = el('global-css-editor');
        const css = globalCssCodeMirror ? globalCssCodeMirror.getValue() : (area ? area.value : '');
        try {
          await invoke('save_global_css', { css });
        } catch (err) {
          toast('Failed to save global CSS: ' + messageOf(err), 'error');
          return;
        }
        await ctx.preview.refreshDeckStyles();
        hide();
        toast('Global CSS saved', 'success');
        await ctx.preview.updatePreview();
      });
    }
    for (const id of ['global-css-cancel', 'global-css-close']) {
      const b = el(id);
      if (b) b.addEventListener('click', hide);
    }
  }

  return Object.freeze({
    applyTheme,
    resetTheme,
    loadThemeToUI,
    initThemeOptions,
    initThemeGallery,
    initTokens,
    openGlobalCSSModal,
    initGlobalCSSModal,
  });
});
