/* DeckScreenshot: the dialog behind Insert > Screenshot.
 *
 * It shows what the host can take, the screens and the other programs'
 * windows, as a grid of thumbnails. A window goes in whole; a screen is
 * shown full size first, so the part to keep can be dragged out. The chosen
 * picture is made small enough for the deck, stored by the host, and placed
 * on the slide the way Insert > Image places one. Where the desktop's own
 * screenshot dialog does the choosing (mode "portal"), the grid is skipped.
 */
(function (root, factory) {
  'use strict';
  const DeckScreenshot = factory(root);
  if (typeof module === 'object' && module && module.exports) {
    module.exports = DeckScreenshot;
  } else {
    root.DeckScreenshot = DeckScreenshot;
  }
})(typeof window !== 'undefined' ? window : globalThis, function (root) {
  'use strict';

  // The base64 length of the largest picture the deck keeps (5 MiB).
  const limits = Object.freeze({ url: Math.floor((5 * 1024 * 1024 * 4) / 3) });
  const JPEG_SCALES = [1, 0.75, 0.5];
  const JPEG_QUALITY = 0.9;
  const MIN_SELECTION = 4;
  const BUTTON_ID = 'btn-insert-screenshot';

  const STYLE = [
    '#screenshot-modal.hidden { display: none; }',
    '#screenshot-modal .screenshot-content { width: min(880px, 94vw); max-width: none; max-height: 88vh;',
    '  display: flex; flex-direction: column; }',
    '#screenshot-body { overflow: auto; min-height: 0; }',
    '.screenshot-group + .screenshot-group { margin-top: 14px; }',
    '.screenshot-group h4 { margin: 0 0 8px; font-size: 12px; font-weight: 600; color: var(--od-ui-text-muted); }',
    '.screenshot-grid { display: grid; grid-template-columns: repeat(auto-fill, minmax(180px, 1fr)); gap: 10px; }',
    '.screenshot-card { display: flex; flex-direction: column; gap: 4px; min-width: 0; padding: 6px; text-align: left;',
    '  font: inherit; color: var(--od-ui-text); background: var(--od-ui-surface-raised);',
    '  border: 1px solid var(--od-ui-border); border-radius: 6px; cursor: pointer; }',
    '.screenshot-card:hover, .screenshot-card:focus-visible { border-color: var(--od-ui-accent); outline: none; }',
    '.screenshot-card img { width: 100%; height: 110px; object-fit: contain; background: rgba(128, 128, 128, 0.12);',
    '  border-radius: 3px; }',
    '.screenshot-card-title, .screenshot-card-detail { overflow: hidden; white-space: nowrap; text-overflow: ellipsis; }',
    '.screenshot-card-title { font-size: 12px; }',
    '.screenshot-card-detail { font-size: 11px; color: var(--od-ui-text-muted); min-height: 1em; }',
    '.screenshot-crop { position: relative; display: inline-block; max-width: 100%; overflow: hidden; cursor: crosshair;',
    '  touch-action: none; user-select: none; line-height: 0; }',
    '.screenshot-crop img { display: block; max-width: 100%; max-height: 60vh; pointer-events: none; }',
    '.screenshot-selection { position: absolute; border: 2px solid var(--od-ui-accent);',
    '  box-shadow: 0 0 0 9999px rgba(0, 0, 0, 0.45); pointer-events: none; }',
    '.screenshot-selection.hidden { display: none; }',
    '.screenshot-actions { display: flex; justify-content: flex-end; gap: 8px; margin-top: 10px; }',
    '.screenshot-note { margin: 0 0 8px; font-size: 12px; color: var(--od-ui-text-muted); }',
    '.screenshot-error { margin: 0; font-size: 12px; color: var(--od-ui-danger); }',
  ].join('\n');

  // Taken once: a later swap of window.DeckIO must not reroute our calls.
  // Through DeckIO only, which marks what changes the deck.
  const deckio = root.DeckIO && typeof root.DeckIO.invoke === 'function' ? root.DeckIO : null;

  function invoke(cmd, args) {
    if (deckio) return Promise.resolve().then(() => deckio.invoke(cmd, args));
    return Promise.reject(new Error('There is no way to reach the host from this page.'));
  }

  let busy = false;
  let modal = null;
  let body = null;

  function doc() {
    return root.document;
  }

  function el(tag, attrs, text) {
    const node = doc().createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) node.setAttribute(k, v);
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function build() {
    if (modal) return;
    const d = doc();
    const sheet = el('style', { 'data-od-sheet': 'screenshot' });
    sheet.textContent = STYLE;
    d.head.appendChild(sheet);

    modal = el('div', {
      id: 'screenshot-modal',
      class: 'modal hidden',
      role: 'dialog',
      'aria-modal': 'true',
      'aria-labelledby': 'screenshot-title',
    });
    const content = el('div', { class: 'modal-content screenshot-content' });
    const header = el('div', { class: 'modal-header' });
    header.appendChild(el('h3', { id: 'screenshot-title' }, 'Screenshot'));
    const close = el('button', { type: 'button', class: 'modal-close', 'aria-label': 'Close', title: 'Close' }, '×');
    close.addEventListener('click', hide);
    header.appendChild(close);
    body = el('div', { id: 'screenshot-body', class: 'modal-body' });
    content.appendChild(header);
    content.appendChild(body);
    modal.appendChild(content);
    modal.addEventListener('keydown', (e) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        hide();
      }
    });
    d.body.appendChild(modal);
  }

  function show() {
    modal.classList.remove('hidden');
  }

  function hide() {
    if (modal) modal.classList.add('hidden');
  }

  function clear() {
    while (body.firstChild) body.removeChild(body.firstChild);
  }

  function messageOf(err) {
    if (err && typeof err === 'object' && 'message' in err && err.message !== undefined) return String(err.message);
    return String(err);
  }

  // One user action at a time; one started while another runs is dropped.
  function step(work) {
    if (busy) return Promise.resolve();
    busy = true;
    return Promise.resolve()
      .then(work)
      .catch((err) => {
        build();
        clear();
        body.appendChild(el('p', { class: 'screenshot-error' }, 'Could not take the screenshot: ' + messageOf(err)));
        show();
      })
      .finally(() => {
        busy = false;
      });
  }

  function take(kind, id) {
    return invoke('screenshot_take', { kind, id });
  }

  // ---- The grid ---------------------------------------------------------------

  function card(source, pick) {
    const title = source.title || (source.kind === 'screen' ? 'Screen' : 'Window');
    const detail = source.kind === 'screen' ? source.width + ' × ' + source.height : source.app || '';
    const button = el('button', { type: 'button', class: 'screenshot-card', title: source.title || '' });
    const img = el('img', { alt: '', src: source.thumb || '' });
    button.appendChild(img);
    button.appendChild(el('div', { class: 'screenshot-card-title' }, title));
    button.appendChild(el('div', { class: 'screenshot-card-detail' }, detail));
    button.addEventListener('click', () => pick(source));
    return button;
  }

  function group(heading, sources, pick) {
    const section = el('section', { class: 'screenshot-group' });
    section.appendChild(el('h4', {}, heading));
    const grid = el('div', { class: 'screenshot-grid' });
    for (const s of sources) grid.appendChild(card(s, pick));
    section.appendChild(grid);
    return section;
  }

  function showPicker(sources) {
    const windows = sources.filter((s) => s && s.kind === 'window');
    const screens = sources.filter((s) => s && s.kind === 'screen');
    clear();
    if (windows.length) {
      body.appendChild(group('Windows', windows, (s) => step(async () => {
        const url = await take('window', s.id);
        if (url) await insert(url);
      })));
    }
    const screenGroup = group('Screens: choose one, then drag out the part you want', screens, (s) => step(async () => {
      // The host takes our window out of the way; the dialog goes first.
      hide();
      const url = await take('screen', s.id);
      if (url) showCrop(url, sources);
    }));
    if (!windows.length && !screens.length) {
      screenGroup.appendChild(el('p', { class: 'screenshot-note' }, 'No windows or screens could be taken.'));
    }
    body.appendChild(screenGroup);
  }

  // ---- The crop view ----------------------------------------------------------

  /** The rectangle between two points, whichever way it was dragged. */
  function between(a, b) {
    return { x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), w: Math.abs(a.x - b.x), h: Math.abs(a.y - b.y) };
  }

  function keptSelection(rect) {
    return rect && rect.w >= MIN_SELECTION && rect.h >= MIN_SELECTION ? rect : null;
  }

  function showCrop(url, sources) {
    clear();
    body.appendChild(el('p', { class: 'screenshot-note' }, 'Drag across the part of the screen to keep, or insert all of it.'));
    const frame = el('div', { class: 'screenshot-crop' });
    const img = el('img', { alt: 'The screen as it was taken', draggable: 'false', src: url });
    const box = el('div', { class: 'screenshot-selection hidden' });
    frame.appendChild(img);
    frame.appendChild(box);
    body.appendChild(frame);

    const actions = el('div', { class: 'screenshot-actions' });
    const back = el('button', { type: 'button', class: 'btn-secondary' }, 'Back');
    const whole = el('button', { type: 'button', class: 'btn-secondary' }, 'Insert the whole screen');
    const part = el('button', { type: 'button', class: 'btn-primary', disabled: '' }, 'Insert the part chosen');
    actions.appendChild(back);
    actions.appendChild(whole);
    actions.appendChild(part);
    body.appendChild(actions);

    let start = null;
    let selection = null;

    function point(e) {
      const r = frame.getBoundingClientRect();
      return {
        x: Math.min(Math.max(e.clientX - r.left, 0), r.width),
        y: Math.min(Math.max(e.clientY - r.top, 0), r.height),
      };
    }

    function draw() {
      box.classList.toggle('hidden', !selection);
      if (selection) {
        box.style.left = selection.x + 'px';
        box.style.top = selection.y + 'px';
        box.style.width = selection.w + 'px';
        box.style.height = selection.h + 'px';
      }
      part.disabled = !selection;
    }

    frame.addEventListener('pointerdown', (e) => {
      if (e.button !== undefined && e.button !== 0) return;
      e.preventDefault();
      try {
        frame.setPointerCapture(e.pointerId);
      } catch (_) { /* the drag still works without capture */ }
      start = point(e);
      selection = null;
      draw();
    });
    frame.addEventListener('pointermove', (e) => {
      if (!start) return;
      selection = between(start, point(e));
      box.classList.remove('hidden');
      box.style.left = selection.x + 'px';
      box.style.top = selection.y + 'px';
      box.style.width = selection.w + 'px';
      box.style.height = selection.h + 'px';
    });
    const end = (e) => {
      if (!start) return;
      selection = keptSelection(between(start, point(e)));
      start = null;
      draw();
    };
    frame.addEventListener('pointerup', end);
    frame.addEventListener('pointercancel', end);

    back.addEventListener('click', () => step(async () => {
      showPicker(sources);
    }));
    whole.addEventListener('click', () => step(() => insert(url)));
    part.addEventListener('click', () => step(() => {
      if (!selection) return undefined;
      const k = img.naturalWidth / img.getBoundingClientRect().width;
      const w = Math.max(1, Math.round(selection.w * k));
      const h = Math.max(1, Math.round(selection.h * k));
      const canvas = doc().createElement('canvas');
      canvas.width = w;
      canvas.height = h;
      canvas.getContext('2d').drawImage(img, Math.round(selection.x * k), Math.round(selection.y * k), w, h, 0, 0, w, h);
      return insert(canvas.toDataURL('image/png'));
    }));
    show();
  }

  // ---- Keeping and placing ----------------------------------------------------

  function load(url) {
    return new Promise((resolve, reject) => {
      const img = new root.Image();
      img.onload = () => resolve(img);
      img.onerror = () => reject(new Error('the screenshot could not be read'));
      img.src = url;
    });
  }

  /** The data URL itself when the deck can keep it, else a JPEG of it small enough. */
  async function keepable(url) {
    if (url.length <= limits.url) return url;
    const img = await load(url);
    for (const scale of JPEG_SCALES) {
      const canvas = doc().createElement('canvas');
      canvas.width = Math.round(img.naturalWidth * scale);
      canvas.height = Math.round(img.naturalHeight * scale);
      canvas.getContext('2d').drawImage(img, 0, 0, canvas.width, canvas.height);
      const jpeg = canvas.toDataURL('image/jpeg', JPEG_QUALITY);
      if (jpeg.length <= limits.url) return jpeg;
    }
    throw new Error('the screenshot is too large to keep in the deck');
  }

  async function insert(url) {
    const kept = await keepable(url);
    // Asked before storing: a picture nothing can place is not kept.
    if (typeof root.DeckInsertPicture !== 'function') throw new Error('the editor cannot take a picture here');
    const path = await invoke('save_screenshot', { dataUrl: kept });
    root.DeckInsertPicture(path, 'Screenshot');
    hide();
  }

  // ---- Opening ----------------------------------------------------------------

  /** Runs the whole interaction; settles when the first view is shown. */
  function open() {
    return step(async () => {
      build();
      const listing = await invoke('screenshot_sources', {});
      if (listing && listing.mode === 'portal') {
        const url = await take('portal', 0);
        if (url) await insert(url);
        return;
      }
      showPicker((listing && Array.isArray(listing.sources)) ? listing.sources : []);
      show();
    });
  }

  // Insert > Screenshot. A second wiring of the same button is harmless:
  // the click that finds a step running is dropped.
  if (root.document && typeof root.document.getElementById === 'function') {
    const button = root.document.getElementById(BUTTON_ID);
    if (button) button.addEventListener('click', () => open());
  }

  return Object.freeze({ open, limits, between, keptSelection });
});
