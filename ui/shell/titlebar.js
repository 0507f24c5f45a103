/* OvraTitlebar: the window's own caption, drawn in the page.
 *
 * The integrated caption makes the ribbon's tab strip the title bar: the
 * window's name in its empty middle, Minimise, Maximise and Close at its
 * right end, a press on its empty parts moving the window. The choice
 * between it and the desktop's own frame is the `titlebar` window setting
 * and takes effect at the next start. Every host call is best-effort: a
 * failure is logged and the module goes on with its fallback.
 */
(function (root) {
  'use strict';

  const WINDOWS_RECORD = Object.freeze({ platform: 'windows', style: 'system', layout: ':minimize,maximize,close', icons: {} });
  const TOAST = 'Title bar changes when OvraDeck next starts';
  const POLL_MS = 32;
  const CONTROLS = 'button, a[href], input, select, textarea, label, summary, details, [role="button"], [role="textbox"], ' +
    '[role="tab"], [role="checkbox"], [role="menuitem"], [contenteditable], [data-oo-no-drag], .oo-caption-buttons';
  const GLYPHS = { min: '\ue921', max: '\ue922', restore: '\ue923', close: '\ue8bb' };
  const SVG_OPEN = '<svg viewBox="0 0 10 10" width="10" height="10" fill="none" stroke="currentColor" stroke-width="1" ' +
    'shape-rendering="crispEdges" aria-hidden="true" focusable="false">';
  const DRAWINGS = {
    min: SVG_OPEN + '<path d="M0 5.5h10"/></svg>',
    max: SVG_OPEN + '<rect x="0.5" y="0.5" width="9" height="9"/></svg>',
    restore: SVG_OPEN + '<path d="M2.5 2.5V0.5h7v7h-2"/><rect x="0.5" y="2.5" width="7" height="7"/></svg>',
    close: SVG_OPEN + '<path d="M0.5 0.5l9 9M9.5 0.5l-9 9" shape-rendering="geometricPrecision"/></svg>',
  };

  let mode = 'system';
  let appearance = { platform: WINDOWS_RECORD.platform, style: WINDOWS_RECORD.style, layout: WINDOWS_RECORD.layout, icons: {} };
  let installed = false;
  let suppressed = false;
  let pollTimer = null;
  let started = null;

  let row = null;
  let win = null;
  let maximized = false;
  let glyphFont = null;

  const doc = () => root.document;
  const rootEl = () => doc().documentElement;

  // Taken once: a later swap of window.DeckIO must not reroute our calls.
  const deckio = root.DeckIO && typeof root.DeckIO.invoke === 'function' ? root.DeckIO : null;

  function invoke(cmd, args) {
    if (deckio) return Promise.resolve().then(() => deckio.invoke(cmd, args || {}));
    const shell = root.__OVRA_SHELL__;
    if (shell && shell.core && typeof shell.core.invoke === 'function') {
      return Promise.resolve().then(() => shell.core.invoke(cmd, args || {}));
    }
    return Promise.reject(new Error('There is no way to reach the host from this page.'));
  }

  function warn(text, err) {
    if (root.console && typeof root.console.warn === 'function') root.console.warn('[ovradeck:warn] ' + text, err);
  }

  function currentWindow() {
    const shell = root.__OVRA_SHELL__;
    try {
      return shell && shell.window && typeof shell.window.getCurrentWindow === 'function'
        ? shell.window.getCurrentWindow()
        : null;
    } catch (_) {
      return null;
    }
  }

  // ---- published operations ------------------------------------------------

  function setTitle(text) {
    const title = doc().querySelector('.oo-titlebar-title');
    if (title) title.textContent = text == null ? '' : String(text);
  }

  function suppress(hide) {
    suppressed = !!hide;
    rootEl().setAttribute('data-caption-suppressed', suppressed ? 'true' : 'false');
    root.dispatchEvent(new root.Event('oo-titlebar-layout'));
  }

  function setMode(next) {
    if (next !== 'system' && next !== 'integrated') return;
    mode = next;
    invoke('set_setting', { key: 'titlebar', value: next }).catch((err) => warn('could not store the title bar choice:', err));
  }

  function available() {
    return invoke('titlebar_default').then((v) => v === true, () => false);
  }

  // ---- the mode ------------------------------------------------------------

  async function resolveMode() {
    let stored = null;
    try {
      stored = await invoke('get_setting', { key: 'titlebar' });
    } catch (err) {
      warn('could not read the title bar setting:', err);
    }
    if (stored === 'system' || stored === 'integrated') return stored;
    try {
      return (await invoke('titlebar_default')) === true ? 'integrated' : 'system';
    } catch (err) {
      warn('could not ask for the default title bar:', err);
      return 'system';
    }
  }

  async function adoptSelect() {
    const select = doc().getElementById('titlebar-mode');
    if (!select) return;
    if (!(await available())) {
      select.hidden = true;
      return;
    }
    select.hidden = false;
    select.classList.remove('hidden');
    select.value = mode;
    select.addEventListener('change', () => {
      setMode(select.value);
      if (typeof root.showToast === 'function') root.showToast(TOAST);
    });
  }

  // ---- building the row ----------------------------------------------------

  function hasGlyphFont() {
    if (glyphFont !== null) return glyphFont;
    glyphFont = false;
    try {
      const ctx = doc().createElement('canvas').getContext('2d');
      if (ctx) {
        const probe = GLYPHS.max + GLYPHS.close + 'mmwwii';
        ctx.font = '10px monospace';
        const plain = ctx.measureText(probe).width;
        for (const family of ['Segoe Fluent Icons', 'Segoe MDL2 Assets']) {
          ctx.font = '10px "' + family + '", monospace';
          if (ctx.measureText(probe).width !== plain) {
            glyphFont = true;
            break;
          }
        }
      }
    } catch (_) {
      glyphFont = false;
    }
    return glyphFont;
  }

  const PNG = /^data:image\/png;base64,[A-Za-z0-9+/=]+$/;

  function paint(button, kind) {
    const icons = appearance.icons || {};
    const name = { min: 'minimize', max: 'maximize', restore: 'restore', close: 'close' }[kind];
    const picture = typeof icons[name] === 'string' && PNG.test(icons[name]) ? icons[name] : null;
    button.replaceChildren();
    if (picture) {
      const mask = doc().createElement('span');
      mask.className = 'oo-caption-mask';
      mask.style.setProperty('-webkit-mask-image', 'url("' + picture + '")');
      mask.style.setProperty('mask-image', 'url("' + picture + '")');
      button.appendChild(mask);
    } else if (hasGlyphFont()) {
      button.textContent = GLYPHS[kind];
    } else {
      button.innerHTML = DRAWINGS[kind];
    }
  }

  function buildRow() {
    const d = doc();
    let mount = 'host';
    let r = d.querySelector('[data-oo-caption-host]');
    if (!r) {
      mount = 'standalone';
      r = d.querySelector('.oo-titlebar');
      if (!r) {
        r = d.createElement('div');
        r.className = 'oo-titlebar';
        const title = d.createElement('span');
        title.className = 'oo-titlebar-title';
        title.textContent = d.title || '';
        r.appendChild(title);
        d.body.insertBefore(r, d.body.firstChild);
      }
      if (!r.querySelector('.oo-titlebar-drag')) {
        const drag = d.createElement('div');
        drag.className = 'oo-titlebar-drag';
        const title = r.querySelector('.oo-titlebar-title');
        if (title) drag.appendChild(title);
        r.appendChild(drag);
      }
    }
    rootEl().setAttribute('data-titlebar-mount', mount);
    if (!r.querySelector('.oo-caption-buttons')) {
      const group = d.createElement('div');
      group.className = 'oo-caption-buttons';
      for (const [kind, label] of [['min', 'Minimise'], ['max', 'Maximise'], ['close', 'Close']]) {
        const b = d.createElement('button');
        b.type = 'button';
        b.className = 'oo-caption-btn oo-caption-' + kind;
        b.setAttribute('aria-label', label);
        b.tabIndex = -1;
        paint(b, kind);
        group.appendChild(b);
      }
      r.appendChild(group);
    }
    return r;
  }

  function removeButtons() {
    const group = row && row.querySelector('.oo-caption-buttons');
    if (group) group.remove();
    for (const edge of doc().querySelectorAll('.oo-resize-edge')) edge.remove();
  }

  // ---- wiring ----------------------------------------------------------------

  const maxButton = () => row && row.querySelector('.oo-caption-max');

  function report() {
    if (!row) return;
    const height = row.getBoundingClientRect().height;
    if (height > 0) rootEl().style.setProperty('--oo-caption-height', height + 'px');
    const b = maxButton();
    let rect = { x: 0, y: 0, width: 0, height: 0 };
    if (!suppressed && mode === 'integrated' && b) {
      const r = b.getBoundingClientRect();
      rect = { x: r.left, y: r.top, width: r.width, height: r.height };
    }
    invoke('titlebar_set_max_button', rect).catch(() => {});
  }

  function showMaximized(on) {
    maximized = !!on;
    const b = maxButton();
    if (b) {
      paint(b, maximized ? 'restore' : 'max');
      b.setAttribute('aria-label', maximized ? 'Restore' : 'Maximise');
    }
    rootEl().setAttribute('data-window-maximized', maximized ? 'true' : 'false');
    // The window manager here keeps a maximised window on the screen: no
    // side of it hangs over the edge, so nothing is inset.
    rootEl().style.setProperty('--oo-caption-inset', '0px');
  }

  function askMaximized() {
    return Promise.resolve()
      .then(() => win.isMaximized())
      .then((on) => {
        showMaximized(on === true);
        report();
      }, () => {});
  }

  function stopPolling() {
    if (pollTimer !== null) {
      root.clearInterval(pollTimer);
      pollTimer = null;
    }
    const b = maxButton();
    if (b) b.classList.remove('is-hovered');
  }

  function startPolling() {
    if (pollTimer !== null) return;
    pollTimer = root.setInterval(() => {
      invoke('titlebar_max_hovered').then((on) => {
        const b = maxButton();
        if (b && pollTimer !== null) b.classList.toggle('is-hovered', on === true);
      }, () => {});
    }, POLL_MS);
  }

  function inControl(target) {
    const el = target && target.nodeType === 3 ? target.parentElement : target;
    return !!(el && typeof el.closest === 'function' && el.closest(CONTROLS));
  }

  function wire(r) {
    const d = doc();
    // A press on the row's empty parts, or on anything marked as a drag
    // surface, moves the window; the second press of a double click
    // maximises or restores instead. The move is handed to the window
    // manager once the pointer moves with the button still down: the call
    // reaches the host after the page has seen the press, and a move begun
    // after a quick click's release would leave the window following the
    // pointer with no button held.
    let pressed = false;
    d.addEventListener('mousedown', (e) => {
      pressed = false;
      if (e.button !== 0) return;
      const el = e.target && e.target.nodeType === 3 ? e.target.parentElement : e.target;
      if (!el || typeof el.closest !== 'function') return;
      if (!r.contains(el) && !el.closest('[data-oo-caption-drag]')) return;
      if (inControl(el)) return;
      e.preventDefault();
      if (e.detail === 2) Promise.resolve().then(() => win.toggleMaximize()).catch((err) => warn('could not maximise:', err));
      else pressed = true;
    });
    d.addEventListener('mousemove', (e) => {
      if (!pressed) return;
      pressed = false;
      if (!(e.buttons & 1)) return;
      Promise.resolve().then(() => win.startDragging()).catch((err) => warn('could not move the window:', err));
    });
    d.addEventListener('mouseup', () => {
      pressed = false;
    });

    for (const [kind, edge] of [['n', 'North'], ['nw', 'NorthWest'], ['ne', 'NorthEast']]) {
      let strip = d.querySelector('.oo-resize-edge.oo-resize-' + kind);
      if (!strip) {
        strip = d.createElement('div');
        strip.className = 'oo-resize-edge oo-resize-' + kind;
        strip.setAttribute('aria-hidden', 'true');
        d.body.appendChild(strip);
      }
      strip.addEventListener('mousedown', (e) => {
        if (e.button !== 0) return;
        e.preventDefault();
        e.stopPropagation();
        const sel = d.getSelection && d.getSelection();
        if (sel) sel.removeAllRanges();
        Promise.resolve().then(() => win.startResizeDragging(edge)).catch((err) => warn('could not resize the window:', err));
      });
    }

    const act = (selector, op) => {
      const b = r.querySelector(selector);
      if (b) b.addEventListener('click', () => Promise.resolve().then(() => win[op]()).catch((err) => warn('the window did not ' + op + ':', err)));
    };
    act('.oo-caption-min', 'minimize');
    act('.oo-caption-max', 'toggleMaximize');
    act('.oo-caption-close', 'close');

    const listen = (subscribe) => Promise.resolve().then(subscribe).catch(() => {});
    listen(() => win.onResized(() => askMaximized()));
    listen(() => win.onFocusChanged((e) => {
      const active = e && e.payload === true;
      rootEl().setAttribute('data-window-active', active ? 'true' : 'false');
      if (!active) stopPolling();
    }));
    root.addEventListener('resize', () => {
      report();
      askMaximized();
    });
    r.addEventListener('pointerenter', startPolling);
    r.addEventListener('pointerleave', stopPolling);
    root.addEventListener('blur', stopPolling);
    rootEl().setAttribute('data-window-active', d.hasFocus() ? 'true' : 'false');
  }

  // ---- the window's own background ---------------------------------------------

  let lastColour = null;

  function colourOf(el) {
    const m = /rgba?\(\s*([\d.]+)[,\s]+([\d.]+)[,\s]+([\d.]+)(?:[,\s/]+([\d.]+%?))?\s*\)/.exec(root.getComputedStyle(el).backgroundColor);
    if (!m) return null;
    const alpha = m[4] === undefined ? 1 : parseFloat(m[4]) / (m[4].endsWith('%') ? 100 : 1);
    if (!(alpha > 0)) return null;
    return [m[1], m[2], m[3]].map((n) => Math.round(Number(n)));
  }

  function keepBackground() {
    const d = doc();
    const rgb = colourOf(d.body) || colourOf(d.documentElement);
    if (!rgb) return;
    const key = rgb.join(',');
    if (key === lastColour) return;
    lastColour = key;
    Promise.resolve().then(() => win.setBackgroundColor([rgb[0], rgb[1], rgb[2], 255])).catch(() => {});
  }

  function watchBackground() {
    keepBackground();
    if (typeof root.MutationObserver === 'function') {
      new root.MutationObserver(keepBackground).observe(rootEl(), { attributes: true, attributeFilter: ['class', 'data-theme', 'style'] });
    }
    if (typeof root.matchMedia === 'function') {
      const q = root.matchMedia('(prefers-color-scheme: dark)');
      if (q && typeof q.addEventListener === 'function') q.addEventListener('change', keepBackground);
    }
  }

  // ---- starting ------------------------------------------------------------------

  async function run() {
    mode = await resolveMode();
    rootEl().setAttribute('data-titlebar', mode);
    adoptSelect().catch(() => {});
    if (mode !== 'integrated') return;

    try {
      const record = await invoke('titlebar_appearance');
      if (record && typeof record === 'object') appearance = Object.assign({}, appearance, record);
    } catch (err) {
      warn('could not ask how the caption looks:', err);
    }
    rootEl().setAttribute('data-caption-platform', String(appearance.platform));
    rootEl().setAttribute('data-caption-style', String(appearance.style));

    try {
      win = currentWindow();
      if (!win) throw new Error('the shell gives this page no window to move');
      row = buildRow();
      wire(row);
      await invoke('titlebar_install');
    } catch (err) {
      mode = 'system';
      rootEl().setAttribute('data-titlebar', 'system');
      removeButtons();
      warn('the window keeps the system title bar:', err);
      return;
    }

    root.addEventListener('oo-titlebar-layout', () => root.dispatchEvent(new root.Event('resize')));
    watchBackground();
    await askMaximized();
  }

  function start() {
    if (installed) return started;
    installed = true;
    started = run().catch((err) => warn('the title bar did not start:', err));
    return started;
  }

  root.OvraTitlebar = Object.freeze({
    mode: () => mode,
    // Settles once the caption is in place: taking the frame makes the
    // system window anew, so the window is the final one only then.
    ready: () => started || Promise.resolve(),
    setTitle,
    suppress,
    setMode,
    available,
  });

  const d = doc();
  if (d) {
    // Deferred page scripts run while the page is interactive, before DOMContentLoaded.
    if (d.readyState === 'loading' || d.readyState === 'interactive') d.addEventListener('DOMContentLoaded', start, { once: true });
    else start();
  }
})(typeof window !== 'undefined' ? window : globalThis);
