/* The File page: the rail, its panes, the recent list with its search, and
 * the rules for leaving the page. Everything it needs from the rest of the
 * page (the recent list, opening a deck, making a blank one, whether a deck
 * is open) reaches it as hooks handed to `init`.
 *
 * Titles and paths come from the user and the disk, so rows are built from
 * text nodes and properties, never from markup.
 */
(function (root) {
  'use strict';

  const SECTIONS = Object.freeze(['start', 'new', 'open', 'save', 'export', 'join', 'account', 'about']);
  const BUCKETS = Object.freeze(['Today', 'Yesterday', 'Earlier this week', 'Earlier this month', 'Older']);
  const DAY_MS = 86400000;

  // ---- rules over plain values -------------------------------------------

  function timeOf(iso) {
    if (typeof iso !== 'string' || iso === '') return NaN;
    return Date.parse(iso);
  }

  function nowMs(now) {
    if (now instanceof Date) return now.getTime();
    if (typeof now === 'number') return now;
    return Date.now();
  }

  // By calendar day, not by elapsed hours: 23:00 yesterday is "Yesterday"
  // at 01:00 today.
  function bucketOf(iso, now) {
    const t = timeOf(iso);
    if (Number.isNaN(t)) return 'Older';
    const today = new Date(nowMs(now));
    const start = new Date(today.getFullYear(), today.getMonth(), today.getDate()).getTime();
    if (t >= start) return 'Today';
    if (t >= start - DAY_MS) return 'Yesterday';
    if (t >= start - 6 * DAY_MS) return 'Earlier this week';
    if (t >= start - 30 * DAY_MS) return 'Earlier this month';
    return 'Older';
  }

  function relativeTime(iso, now) {
    const t = timeOf(iso);
    if (Number.isNaN(t)) return '';
    const minutes = Math.floor((nowMs(now) - t) / 60000);
    if (minutes < 1) return 'Just now';
    if (minutes < 60) return minutes + 'm ago';
    const hours = Math.floor(minutes / 60);
    if (hours < 24) return hours + 'h ago';
    const days = Math.floor(hours / 24);
    if (days < 7) return days + 'd ago';
    return new Date(t).toLocaleDateString();
  }

  // Title and path both count: decks of one name in different folders
  // differ only by their path.
  function matches(entry, query) {
    const q = String(query === undefined || query === null ? '' : query).trim().toLowerCase();
    if (q === '') return true;
    const title = entry && typeof entry.title === 'string' ? entry.title.toLowerCase() : '';
    const path = entry && typeof entry.path === 'string' ? entry.path.toLowerCase() : '';
    return title.includes(q) || path.includes(q);
  }

  function nameOf(entry) {
    const title = entry && typeof entry.title === 'string' ? entry.title : '';
    if (title !== '') return title;
    const path = entry && typeof entry.path === 'string' ? entry.path : '';
    const pieces = path.split(/[/\\]/).filter((p) => p !== '');
    return pieces.length ? pieces[pieces.length - 1] : path;
  }

  function isDeckFile(path) {
    return /\.(ovdk|odsl)$/i.test(String(path));
  }

  // ---- the page ----------------------------------------------------------

  const state = {
    hooks: {},
    entries: [],
    query: '',
    section: 'start',
    open: false,
    returnFocus: null,
    wired: false,
    // What the lists show, but for the times; see `draw`.
    drawn: null,
  };

  function doc() {
    return typeof document === 'undefined' ? null : document;
  }

  function page() {
    const d = doc();
    return d ? d.getElementById('backstage') : null;
  }

  function all(selector) {
    const p = page();
    return p ? Array.from(p.querySelectorAll(selector)) : [];
  }

  function say(...values) {
    const log = state.hooks.log;
    if (typeof log === 'function') log(...values);
    else console.log(...values);
  }

  function hasDeck() {
    const hook = state.hooks.hasDeck;
    return typeof hook !== 'function' || !!hook();
  }

  function iconFor(path) {
    const icons = root.Icons && root.Icons.ICONS;
    if (!icons) return '';
    return icons[isDeckFile(path) ? 'fileOpen' : 'folderOpen'] || '';
  }

  function row(entry) {
    const d = doc();
    const name = nameOf(entry);
    const item = d.createElement('div');
    item.className = 'bs-recent';
    item.setAttribute('role', 'button');
    item.tabIndex = 0;

    const icon = d.createElement('span');
    icon.className = 'bs-recent-icon';
    icon.setAttribute('aria-hidden', 'true');
    // The icon set is the program's own drawings, never text from a deck.
    icon.innerHTML = iconFor(entry.path);

    const title = d.createElement('span');
    title.className = 'bs-recent-title';
    title.textContent = name;

    const path = d.createElement('span');
    path.className = 'bs-recent-path';
    path.textContent = entry.path;
    path.title = entry.path;

    const when = d.createElement('span');
    when.className = 'bs-recent-when';
    when.textContent = relativeTime(entry.last_opened, Date.now());

    const forget = d.createElement('button');
    forget.type = 'button';
    forget.className = 'bs-recent-forget';
    forget.title = 'Remove from recent';
    forget.setAttribute('aria-label', 'Remove ' + name + ' from recent');
    forget.textContent = '\u00d7';
    forget.addEventListener('click', (e) => {
      e.stopPropagation();
      e.preventDefault();
      forgetEntry(entry.path);
    });
    forget.addEventListener('keydown', (e) => e.stopPropagation());

    const go = () => {
      dismiss();
      const openDeck = state.hooks.openDeck;
      if (typeof openDeck === 'function') openDeck(entry.path);
    };
    item.addEventListener('click', go);
    item.addEventListener('keydown', (e) => {
      if (e.key !== 'Enter' && e.key !== ' ') return;
      e.preventDefault();
      go();
    });
    item.append(icon, title, path, when, forget);
    return item;
  }

  async function forgetEntry(path) {
    const hook = state.hooks.forgetRecent;
    if (typeof hook === 'function') {
      try {
        await hook(path);
      } catch (err) {
        say('backstage: could not forget a recent entry:', err);
        return;
      }
    }
    await refresh();
  }

  function draw() {
    const d = doc();
    if (!d) return;
    const q = state.query.trim();
    const shown = state.entries.filter((e) => matches(e, q));
    const now = Date.now();
    const groups = BUCKETS.map((bucket) => [bucket, shown.filter((e) => bucketOf(e.last_opened, now) === bucket)])
      .filter(([, inBucket]) => inBucket.length > 0);
    const ordered = groups.flatMap(([, inBucket]) => inBucket);
    // The page reads the list again each time it opens, while the rows of
    // the last visit can already be under the person's pointer: a row put
    // back in its own place would take their press without its click. The
    // same list keeps its rows and has its times brought up to date.
    const lists = all('[data-bs-recents]');
    const drawn = JSON.stringify([q, state.entries.length,
      groups.map(([bucket, inBucket]) => [bucket, inBucket.map((e) => [e.path, nameOf(e)])])]);
    const timesOf = (list) => list.querySelectorAll('.bs-recent-when');
    if (drawn === state.drawn && lists.every((list) => timesOf(list).length === ordered.length)) {
      for (const list of lists) {
        timesOf(list).forEach((when, i) => { when.textContent = relativeTime(ordered[i].last_opened, now); });
      }
      return;
    }
    state.drawn = drawn;
    for (const list of lists) {
      list.replaceChildren();
      if (state.entries.length === 0 || shown.length === 0) {
        const note = d.createElement('p');
        note.className = 'bs-empty';
        note.textContent = state.entries.length === 0
          ? 'Nothing opened yet. Anything you make or open shows up here.'
          : 'Nothing matches \u201c' + q + '\u201d.';
        list.appendChild(note);
        continue;
      }
      for (const [bucket, inBucket] of groups) {
        const head = d.createElement('h3');
        head.className = 'bs-recent-bucket';
        head.textContent = bucket;
        list.appendChild(head);
        for (const entry of inBucket) list.appendChild(row(entry));
      }
    }
    const count = q !== '' && state.entries.length > 0 ? shown.length + ' of ' + state.entries.length : '';
    for (const label of all('[data-bs-count]')) label.textContent = count;
  }

  async function refresh() {
    const hook = state.hooks.recentFiles;
    if (typeof hook !== 'function') {
      state.entries = [];
      draw();
      return;
    }
    let reading;
    try {
      reading = Promise.resolve(hook());
    } catch (err) {
      reading = Promise.reject(err);
    }
    if (typeof state.hooks.onRefresh === 'function') {
      try {
        state.hooks.onRefresh();
      } catch (err) {
        say('backstage: could not refresh:', err);
      }
    }
    try {
      const list = await reading;
      state.entries = Array.isArray(list)
        ? list.filter((e) => e && typeof e === 'object' && typeof e.path === 'string') : [];
    } catch (err) {
      say('backstage: could not read recents:', err);
      state.entries = [];
    }
    draw();
  }

  function setQuery(text) {
    state.query = String(text === undefined || text === null ? '' : text);
    for (const box of all('[data-bs-search]')) {
      if (box.value !== state.query) box.value = state.query;
    }
    draw();
  }

  function show(name) {
    const section = SECTIONS.includes(name) ? name : 'start';
    state.section = section;
    for (const item of all('.bs-nav-item')) {
      const on = item.getAttribute('data-section') === section;
      item.classList.toggle('active', on);
      item.setAttribute('aria-selected', on ? 'true' : 'false');
    }
    for (const pane of all('.bs-pane')) {
      pane.classList.toggle('active', pane.getAttribute('data-section') === section);
    }
    if (section === 'about' && root.OvraAbout && typeof root.OvraAbout.fill === 'function') {
      const body = doc().getElementById('about-body');
      if (body) root.OvraAbout.fill(body);
    }
  }

  function open(name) {
    const p = page();
    if (!p) return;
    const d = doc();
    if (!state.open) state.returnFocus = d.activeElement;
    state.open = true;
    p.classList.remove('hidden');
    show(name);
    refresh();
    p.focus();
    if (typeof state.hooks.onOpen === 'function') state.hooks.onOpen();
  }

  function dismiss() {
    const p = page();
    if (!p) return;
    const wasOpen = state.open;
    state.open = false;
    p.classList.add('hidden');
    const back = state.returnFocus;
    state.returnFocus = null;
    if (back && back.isConnected && typeof back.focus === 'function' && back !== doc().body) back.focus();
    if (wasOpen && typeof state.hooks.onClose === 'function') state.hooks.onClose();
  }

  async function close() {
    if (hasDeck()) {
      dismiss();
      return;
    }
    const startBlank = state.hooks.startBlank;
    if (typeof startBlank !== 'function') return;
    try {
      await startBlank();
    } catch (err) {
      // Leaving now would show an empty editor with no way back.
      say('backstage: could not start a blank deck:', err);
      return;
    }
    if (hasDeck()) dismiss();
  }

  function isOpen() {
    return state.open;
  }

  function wire(p) {
    const items = () => all('.bs-nav-item');
    for (const item of items()) {
      item.addEventListener('click', () => show(item.getAttribute('data-section')));
      item.addEventListener('keydown', (e) => {
        if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp') return;
        e.preventDefault();
        const list = items();
        const at = list.indexOf(item);
        const next = list[(at + (e.key === 'ArrowDown' ? 1 : -1) + list.length) % list.length];
        next.focus();
        show(next.getAttribute('data-section'));
      });
    }
    const back = doc().getElementById('bs-back');
    if (back) back.addEventListener('click', () => close());
    for (const box of all('[data-bs-search]')) {
      box.addEventListener('input', () => setQuery(box.value));
    }
    p.addEventListener('click', (e) => {
      const target = e.target && e.target.closest ? e.target : null;
      if (!target) return;
      const proxy = target.closest('[data-bs-proxy]');
      if (proxy && p.contains(proxy)) {
        e.preventDefault();
        if (proxy.disabled) return;
        const named = doc().getElementById(proxy.getAttribute('data-bs-proxy'));
        if (named) named.click();
        return;
      }
      const closer = target.closest('[data-bs-close]');
      if (closer && p.contains(closer) && !closer.disabled && hasDeck()) dismiss();
    });
    const join = doc().getElementById('bs-join-open');
    if (join) {
      join.addEventListener('click', () => {
        if (typeof root.openJoinDialog !== 'function') return;
        dismiss();
        root.openJoinDialog();
      });
    }
  }

  // Hooks may be handed again later (the editor adds what only it knows);
  // the page is wired once.
  function init(context) {
    const p = page();
    if (!p) return;
    state.hooks = Object.assign({}, context || {});
    if (!state.wired) {
      state.wired = true;
      wire(p);
    }
    if (state.open) refresh();
  }

  root.Backstage = Object.freeze({
    init, open, close, dismiss, show, refresh, isOpen, setQuery,
    bucketOf, relativeTime, matches, nameOf, SECTIONS, BUCKETS,
  });
})(typeof window !== 'undefined' ? window : globalThis);
