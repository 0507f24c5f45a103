'use strict';
// The main page as the program serves it, opened in headless Chromium with
// no host behind it: its head, its script order, its regions with their
// ids, words and states at load, both ways of hiding, both palettes, and
// the sheets' layout, stacking and motion.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');
const { SCRIPTS, SHEETS, placesIn } = require('../../shared/main-page.js');

const LIMIT = { timeout: 90000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

// The page as its markup and sheets make it, before the controller has
// decided what to show.
async function mainPage(options) {
  const opened = await browser.open('/index.html', Object.assign({ empty: ['main.js'] }, options));
  await opened.page.waitForFunction(() => document.readyState === 'complete');
  return opened;
}

// Shows what the page controller shows for the start page.
const revealStart = (page) => page.evaluate(() => {
  document.getElementById('editor').classList.remove('hidden');
  document.getElementById('backstage').classList.remove('hidden');
});

test('the head, the scripts and the frames are as the page must have them', LIMIT, async () => {
  const { page, pageErrors, consoleLines, notFound } = await mainPage();
  const seen = await page.evaluate(() => {
    const rel = (url) => new URL(url, location.href).pathname.slice(1);
    const head = Array.from(document.head.children).map((e) => {
      if (e.tagName === 'META') return e.hasAttribute('charset') ? 'charset ' + e.getAttribute('charset') : e.name + ' ' + e.content;
      if (e.tagName === 'TITLE') return 'title ' + e.textContent;
      if (e.tagName === 'SCRIPT') return 'script ' + rel(e.src);
      if (e.tagName === 'LINK') return e.rel + ' ' + rel(e.href);
      return e.tagName;
    });
    const all = Array.from(document.querySelectorAll('*'));
    const ids = all.filter((e) => e.id).map((e) => e.id);
    return {
      head,
      scripts: Array.from(document.scripts).map((s) => (s.src ? rel(s.src).replace(/\.js$/, '') : 'inline')),
      modules: Array.from(document.scripts).map((s) => [s.type, s.async]).filter(([t, a]) => t || a),
      deferred: Array.from(document.scripts).map((s) => s.defer),
      handlers: all.flatMap((e) => Array.from(e.attributes).filter((a) => /^on/i.test(a.name)).map((a) => e.tagName + ' ' + a.name)),
      forbidden: document.querySelectorAll('base, meta[http-equiv], link[rel~="icon"]').length,
      twice: ids.filter((id, i) => ids.indexOf(id) !== i),
      bodyTabindex: document.body.getAttribute('tabindex'),
      lang: document.documentElement.lang,
      children: Array.from(document.body.children).filter((e) => e.tagName !== 'SCRIPT')
        .map((e) => [e.tagName.toLowerCase(), e.id, e.childNodes.length === 0]),
      lastScriptsAtEnd: Array.from(document.body.children).slice(-document.body.querySelectorAll(':scope > script').length)
        .every((e) => e.tagName === 'SCRIPT'),
      frames: Array.from(document.querySelectorAll('iframe')).map((f) => [f.id, f.getAttribute('sandbox'), f.hasAttribute('src')]),
      refusals: FrameGuard.violations(),
    };
  });
  assert.deepEqual(seen.head.slice(0, 4), [
    'charset UTF-8',
    'viewport width=device-width, initial-scale=1.0',
    'title Deck',
    'script frame-guard.js',
  ]);
  const sheets = seen.head.slice(4).map((line) => {
    assert.match(line, /^stylesheet /, 'only style sheets follow the frame guard in the head');
    return line.slice('stylesheet '.length);
  });
  const sheetPlaces = placesIn(SHEETS, sheets);
  assert.ok(sheetPlaces.every((p, i) => p >= 0 && (i === 0 || p > sheetPlaces[i - 1])), 'sheets out of place: ' + sheets);
  assert.deepEqual([sheets[0], sheets[sheets.length - 1]], ['shell/theme.css', 'editor.css']);

  assert.equal(seen.scripts[0], 'frame-guard');
  assert.ok(!seen.scripts.includes('inline'), 'an inline script');
  const places = placesIn(SCRIPTS, seen.scripts);
  assert.ok(places.every((p, i) => p >= 0 && (i === 0 || p > places[i - 1])),
    'scripts out of place: ' + seen.scripts.filter((s, i) => places[i] < 0 || (i > 0 && places[i] <= places[i - 1])));
  assert.deepEqual(seen.modules, []);
  // The frame guard runs as soon as it is read; every page script after it
  // is deferred, so the page paints its first frame before they run.
  assert.deepEqual(seen.deferred, seen.scripts.map((name) => name !== 'frame-guard'));
  assert.deepEqual(seen.handlers, []);
  assert.equal(seen.forbidden, 0);
  assert.deepEqual(seen.twice, []);
  assert.equal(seen.bodyTabindex, '-1');
  assert.equal(seen.lang, 'en');
  assert.equal(seen.lastScriptsAtEnd, true);
  // The dialogs come between the editor and the galleries' style element.
  const order = seen.children.map(([tag, id]) => tag + (id ? '#' + id : ''));
  assert.deepEqual([order[0], order[1], order[2]], ['div#viewport', 'div#update-bar', 'div#editor']);
  assert.deepEqual(order.slice(-2), ['style#effects-gallery-css', 'div#toast-container']);
  // The effect galleries fill their demo style element once, at start-up.
  assert.deepEqual(seen.children.slice(-2).map(([, , empty]) => empty), [false, true]);

  assert.deepEqual(seen.frames.filter(([id]) => ['frame-a', 'frame-b', 'visual-preview', 'slide-preview'].includes(id)), [
    ['frame-a', 'allow-scripts', false],
    ['frame-b', 'allow-scripts', false],
    ['visual-preview', 'allow-scripts', false],
    ['slide-preview', 'allow-scripts', false],
  ]);
  assert.deepEqual(seen.refusals, []);
  assert.deepEqual(pageErrors, []);
  // The browser asks for a site icon of its own accord; the page names none.
  assert.deepEqual(notFound.filter((p) => p !== '/favicon.ico'), []);
  assert.deepEqual(consoleLines.filter((l) => l.type === 'error' && !/status of 404/.test(l.text)).map((l) => l.text), []);
  await page.close();
});

// One row per element: its classes (it has at least these), attributes
// (exactly these values), words (its trimmed text).
const AT_LOAD = [
  ['#viewport', { classes: ['hidden'] }],
  ['#counter', { text: '' }],
  ['#narration-prompt', { classes: ['hidden'] }],
  ['#narration-prompt-text', { text: 'This deck has audio.' }],
  ['#narration-prompt-play', { text: 'Play it', attrs: { type: 'button' } }],
  ['#narration-prompt-skip', { text: 'No thanks', attrs: { type: 'button' } }],
  ['#update-bar', { classes: ['update-bar'], attrs: { hidden: '' } }],
  ['#update-text', { text: '' }],
  ['#update-bar > span.update-actions > #update-later', { classes: ['btn-secondary'], text: 'Later' }],
  ['#update-site', { classes: ['btn-secondary'], text: 'Open downloads', attrs: { hidden: '' } }],
  ['#update-install', { classes: ['btn-primary'], text: 'Update and restart' }],
  ['#editor', { classes: ['hidden'] }],
  ['.ribbon > .ribbon-tabs', { attrs: { 'data-oo-caption-host': '' } }],
  ['.ribbon > .ribbon-content', {}],
  // Its word gives way to the Present drawing as the page starts; the
  // tooltip keeps it.
  ['#btn-present-always', { classes: ['ribbon-present-btn'], text: '', attrs: { title: 'Present (F5)', 'aria-label': 'Present (F5)' } }],
  ['.oo-titlebar-drag > span.oo-titlebar-title', { text: '' }],
  ['#slide-panel', { classes: ['slide-panel'] }],
  ['#dock-handle', { classes: ['pane-handle'], attrs: { 'aria-label': 'Resize slide dock', 'aria-controls': 'slide-panel' } }],
  ['#dock-slides > #slide-list', { classes: ['slide-list'] }],
  ['#dock-outline > #outline-tree', { classes: ['outline-tree'] }],
  ['#dock-elements > #element-search', {
    classes: ['element-search'], attrs: { type: 'search', placeholder: 'Search elements', 'aria-label': 'Search elements' },
  }],
  ['#dock-elements > #element-list', { classes: ['element-list'] }],
  ['#facilitator-band', { classes: ['facilitator-band'], attrs: { hidden: '' } }],
  ['#facilitator-band > span.facilitator-band-mark', { text: 'Facilitator slide' }],
  ['#facilitator-band > span.facilitator-band-text', { text: 'Only you see this. It is never exported and never shown to the room.' }],
  ['#facilitator-band > #facilitator-band-exit', { text: 'Back to the audience slide', attrs: { type: 'button' } }],
  ['#editor-content > #structured-editor', { classes: ['structured-editor'] }],
  ['#editor-content > #split-divider', { classes: ['split-divider'] }],
  ['#editor-content > #canvas-stack', { classes: ['canvas-stack', 'hidden'] }],
  ['#canvas-stack > #canvas-scroll > #canvas-screen > #canvas-frame > #visual-preview', {}],
  ['#canvas-frame > #canvas-guides', { classes: ['canvas-guides'], attrs: { 'aria-hidden': 'true' } }],
  ['#canvas-guides > .guide-grid + .guide-centre + .guide-safe', {}],
  ['#canvas-frame > #canvas-overlay', { classes: ['canvas-overlay'] }],
  ['#canvas-frame > canvas#ruler-h', { classes: ['canvas-ruler', 'ruler-h'], attrs: { 'aria-hidden': 'true' } }],
  ['#canvas-frame > canvas#ruler-v', { classes: ['canvas-ruler', 'ruler-v'], attrs: { 'aria-hidden': 'true' } }],
  ['#canvas-scroll + #canvas-breadcrumb', { classes: ['canvas-breadcrumb'] }],
  ['#slide-sorter', { classes: ['slide-sorter', 'hidden'], attrs: { role: 'listbox', 'aria-label': 'Slides' } }],
  // The notes, on unless a person turned them off, stand under the slide from start-up.
  ['#view-dock', { classes: ['view-dock'] }],
  ['#view-dock > section#notes-pane', { classes: ['view-dock-pane'], attrs: { 'aria-label': 'Speaker notes' } }],
  ['#notes-pane > header.view-dock-title', { text: 'Speaker notes' }],
  ['#notes-pane > #notes-host', { classes: ['notes-host'] }],
  ['#view-dock > section#console-pane', { classes: ['view-dock-pane', 'hidden'], attrs: { 'aria-label': 'Console' } }],
  ['#console-pane > header.view-dock-title > #console-count', { classes: ['console-count'] }],
  ['#console-pane > header > #console-clear', {
    classes: ['view-dock-action'], text: 'Clear', attrs: { type: 'button', title: 'Clear the console' },
  }],
  ['#console-pane > #console-log', { classes: ['console-log'], attrs: { role: 'log', 'aria-live': 'polite' } }],
  ['.properties-panel', { attrs: { class: 'properties-panel' } }],
  ['#status-slide', { text: 'Slide 1 / 1' }],
  ['#status-saved', { classes: ['saved'], text: 'Saved' }],
  ['#status-mode', { text: 'HTML' }],
  ['#editor > #backstage:last-child', {
    classes: ['backstage', 'hidden'],
    attrs: { role: 'dialog', 'aria-modal': 'true', 'aria-label': 'File', tabindex: '-1', 'data-oo-below-caption': '' },
  }],
  ['.bs-rail > #bs-back', { classes: ['bs-back'], attrs: { title: 'Back to the deck (Esc)', 'aria-label': 'Back to the deck' } }],
  ['.bs-rail > .bs-nav:not(.bs-nav-foot)', { attrs: { role: 'tablist', 'aria-orientation': 'vertical' } }],
  ['.bs-account > #bs-account-who', { classes: ['bs-account-who'], text: 'Sign In' }],
  ['#bs-export-script-note', { classes: ['bs-note'], text: 'To export, each slide is run, so the scripts in it can draw what they draw. That happens in a frame that cannot reach Deck or the network. A script that never stops freezes this window for as long as it runs: progress stops, Cancel does not respond, and your desktop may offer to close Deck as not responding. Nothing in Deck can interrupt it; close Deck to end it.' }],
  ['#bs-join-open', { classes: ['bs-cta'], text: 'Enter a code' }],
  ['#about-body', { text: '' }],
  // The editor's start-up says who is signed in: nobody, on the stand-in.
  ['#account-who', { classes: ['bs-lede'], text: 'Not signed in on this computer.' }],
  ['.bs-actions > #account-signin', { classes: ['bs-cta'], text: 'Sign in' }],
  ['.bs-actions > #account-signout', { classes: ['bs-cta', 'bs-cta-quiet'], text: 'Sign out', attrs: { hidden: '' } }],
  // The sign-in's step, hidden until Sign in is pressed.
  ['.bs-actions + #account-step', { classes: ['bs-account-step'], attrs: { hidden: '' } }],
  ['#account-step > #account-step-text', { text: '', attrs: { role: 'status', 'aria-live': 'polite' } }],
  ['#account-step > #account-step-cancel', { classes: ['bs-cta', 'bs-cta-quiet'], text: 'Cancel' }],
  ['#account-step + [data-name-in-documents]', { text: '' }],
];

// Ordered lists: what a selector finds, each found element as one line.
const LISTS = [
  ['#editor > *', (e) => e.id || e.className,
    ['ribbon', 'editor-workspace', 'status-bar', 'backstage']],
  ['.ribbon-tabs > *', (e) => [e.tagName, e.className, e.dataset.tab, e.dataset.context, e.textContent].join('|'), [
    'BUTTON|ribbon-tab|file||File', 'BUTTON|ribbon-tab active|home||Home', 'BUTTON|ribbon-tab|insert||Insert',
    'BUTTON|ribbon-tab|design||Design', 'BUTTON|ribbon-tab|arrange||Arrange', 'BUTTON|ribbon-tab|format||Format',
    'BUTTON|ribbon-tab|animate||Animate', 'BUTTON|ribbon-tab|transitions||Transitions', 'BUTTON|ribbon-tab|show||Slide Show',
    'BUTTON|ribbon-tab|review||Review', 'BUTTON|ribbon-tab|view||View',
    'BUTTON|ribbon-tab contextual hidden|ctx-shape|shape|Shape', 'BUTTON|ribbon-tab contextual hidden|ctx-image|image|Picture',
    'BUTTON|ribbon-tab contextual hidden|ctx-table|table|Table', 'BUTTON|ribbon-tab contextual hidden|ctx-chart|chart|Chart',
    'BUTTON|ribbon-tab contextual hidden|ctx-equation|equation|Equation', 'DIV|oo-titlebar-drag|||', 'BUTTON|ribbon-present-btn ribbon-icon-btn|||',
  ]],
  ['.editor-workspace > *', (e) => e.id || e.className,
    ['slide-panel', 'dock-handle', 'editor-main', 'properties-panel']],
  ['.dock-tabs > .dock-tab', (e) => [e.dataset.dock, e.textContent, e.classList.contains('active')].join('|'),
    ['slides|Slides|true', 'elements|Elements|false', 'outline|Outline|false']],
  ['#slide-panel > .dock-pane', (e) => e.id + '|' + e.classList.contains('active'),
    ['dock-slides|true', 'dock-outline|false', 'dock-elements|false']],
  ['.editor-main > *', (e) => e.id, ['facilitator-band', 'editor-content', 'slide-sorter', 'view-dock']],
  ['#editor-content > *', (e) => e.id, ['structured-editor', 'split-divider', 'canvas-stack']],
  ['.struct-tabs > .struct-tab', (e) => [e.dataset.pane, e.textContent, e.className].join('|'), [
    'body|Body|struct-tab active', 'css|CSS|struct-tab', 'js|JS|struct-tab', 'raw|Raw HTML|struct-tab raw-tab',
  ]],
  // The editor puts its code editor after each text area as it starts.
  ['#structured-editor > .struct-pane', (e) => [e.id, e.classList.contains('active'),
    Array.from(e.children, (c) => (c.tagName === 'TEXTAREA' ? c.tagName : c.className.split(' ')[0])).join('+'),
    e.firstElementChild.id, e.firstElementChild.getAttribute('spellcheck')].join('|'), [
    'pane-body|true|TEXTAREA+CodeMirror|editor-body|false', 'pane-css|false|TEXTAREA+CodeMirror|editor-css|false',
    'pane-js|false|TEXTAREA+CodeMirror|editor-js|false', 'pane-raw|false|TEXTAREA+CodeMirror|code-editor|false',
  ]],
  ['.properties-panel > *', (e) => e.className + '|' + (e.className === 'properties-header' ? e.textContent : ''),
    ['properties-header|Properties', 'properties-body|']],
  ['.properties-body > *', (e) => [e.tagName, e.id || e.className, e.getAttribute('for') || '',
    e.children.length ? '' : e.textContent.trim()].join('|'), [
    'LABEL||slide-title|Title', 'INPUT|slide-title||', 'LABEL|slide-notes-label|slide-notes|Notes', 'DIV|notes-home||',
    'LABEL||slide-transition|Transition', 'SELECT|slide-transition||',
    'DIV|properties-divider||', 'DIV|properties-header||Selection', 'DIV|inspector-body||', 'DIV|properties-divider||',
    'DIV|properties-header||Preview', 'DIV|preview-container||',
  ]],
  // The one notes box: under the slide while the notes pane shows, else at home.
  ['#notes-home > *, #notes-host > *', (e) => [e.tagName, e.id, e.getAttribute('rows'), e.placeholder].join('|'),
    ['TEXTAREA|slide-notes|4|Speaker notes...']],
  // The editor fills the select with every name a picker may write.
  ['#slide-transition > option', (e) => e.value + '|' + e.textContent, ['|None', 'fade|Fade', 'dissolve|Dissolve',
    'push-left|Push from left', 'push-right|Push from right', 'push-top|Push from top', 'push-bottom|Push from bottom',
    'wipe-left|Wipe from left', 'wipe-right|Wipe from right', 'wipe-top|Wipe from top', 'wipe-bottom|Wipe from bottom',
    'split-h|Split horizontal', 'split-v|Split vertical', 'blinds-h|Blinds horizontal', 'blinds-v|Blinds vertical',
    'box|Box', 'zoom-in|Zoom in', 'zoom-out|Zoom out', 'flip|Flip']],
  ['.preview-container > *', (e) => e.id, ['slide-preview']],
  ['.status-bar > *', (e) => e.tagName + '|' + e.id, ['SPAN|status-slide', 'SPAN|status-saved', 'SPAN|status-mode']],
  ['#backstage > *', (e) => e.tagName + '|' + e.className, ['NAV|bs-rail', 'DIV|bs-content']],
  ['.bs-rail .bs-nav-item', (e) => [e.dataset.section, e.textContent, e.getAttribute('role'), e.getAttribute('aria-selected'),
    e.classList.contains('active'), e.parentElement.classList.contains('bs-nav-foot')].join('|'), [
    'start|Start|tab|true|true|false', 'new|New|tab|false|false|false', 'open|Open|tab|false|false|false',
    'save|Save|tab|false|false|false', 'export|Export|tab|false|false|false', 'join|Join a talk|tab|false|false|false',
    'account|Sign In|tab|false|false|true', 'about|About|tab|false|false|true',
  ]],
  ['.bs-content > section.bs-pane', (e) => [e.dataset.section, e.getAttribute('role'), e.classList.contains('active'),
    e.firstElementChild.tagName, e.firstElementChild.className, e.firstElementChild.textContent].join('|'), [
    'start|tabpanel|true|H2|bs-title|Start', 'new|tabpanel|false|H2|bs-title|New', 'open|tabpanel|false|H2|bs-title|Open',
    'save|tabpanel|false|H2|bs-title|Save', 'export|tabpanel|false|H2|bs-title|Export',
    'join|tabpanel|false|H2|bs-title|Join a talk', 'about|tabpanel|false|H2||About', 'account|tabpanel|false|H2|bs-title|Account',
  ]],
  ['.bs-tile', (e) => [e.closest('.bs-pane').dataset.section, e.id, e.dataset.bsProxy || '', e.hasAttribute('data-bs-close'),
    e.hasAttribute('hidden'), e.classList.contains('bs-tile-wide'), e.firstElementChild.tagName.toLowerCase(),
    e.querySelector(':scope > .bs-tile-label').textContent, e.querySelector(':scope > .bs-tile-note').textContent].join('|'), [
    'start||btn-file-new|false|false|false|svg|New presentation|Blank, or from a template',
    'start||btn-file-open-odsl|false|false|false|svg|Open|A presentation on this computer',
    'start||bs-join-open|false|false|false|svg|Join a talk|Watch with a code you were sent',
    'new|btn-file-new||true|false|true|svg|Blank presentation|Pick a template and give it a title',
    'new|btn-file-import-pptx||true|false|true|svg|Import PowerPoint|Bring a .pptx across as slides you can edit',
    'open|btn-file-open-odsl||true|false|false|svg|Open Presentation|One file holding the whole deck',
    'open|btn-file-open-folder||true|false|false|svg|Open folder|A deck kept as loose slide files',
    'open||btn-file-import-pptx|false|false|false|svg|Open PowerPoint|Bring a .pptx across as slides you can edit',
    'save|btn-file-save||true|false|false|svg|Save|Into this deck\'s file (Ctrl+S)',
    'save|btn-file-save-odsl||true|false|false|svg|Save As|A new file, which the deck is then saved in',
    'save|btn-file-export-folder||true|false|false|svg|Save to a folder|Slides as separate files you can edit by hand',
    'export|btn-file-export-pdf||true|false|false|svg|PDF|Handouts, or a deck to send ahead',
    'export|btn-file-export-pptx||true|false|false|svg|PowerPoint|A .pptx for somebody who does not have Deck',
    'export|btn-file-export-audio||true|true|false|svg|Audio|The narration track on its own',
  ]],
  ['.bs-tiles', (e) => e.parentElement.dataset.section + '|' + e.children.length,
    ['start|3', 'new|2', 'open|3', 'save|3', 'export|3']],
  ['.bs-pane > .bs-section-head', (e) => [e.parentElement.dataset.section,
    Array.from(e.children).map((c) => c.tagName + '.' + c.className).join(' '), e.querySelector('h3').textContent,
    e.querySelector('[data-bs-count]').textContent, e.querySelector('[data-bs-search]').type,
    e.querySelector('[data-bs-search]').placeholder, e.querySelector('[data-bs-search]').getAttribute('aria-label'),
    e.querySelector('[data-bs-search]').getAttribute('autocomplete'), e.querySelector('[data-bs-search]').getAttribute('spellcheck'),
    e.nextElementSibling.className, e.nextElementSibling.hasAttribute('data-bs-recents'), e.nextElementSibling.childNodes.length].join('|'), [
    'start|H3.bs-subtitle SPAN.bs-count INPUT.bs-search|Recent||search|Search recent|Search recent presentations|off|false|bs-recents|true|0',
    'open|H3.bs-subtitle SPAN.bs-count INPUT.bs-search|Recent||search|Search recent|Search recent presentations|off|false|bs-recents|true|0',
  ]],
  ['.bs-pane p', (e) => [e.parentElement.dataset.section, e.className, e.id].join('|') + '|' + e.textContent.slice(0, 40), [
    'new|bs-note||A new deck starts in scratch space and s',
    'export|bs-note||An export is a copy. What you carry on e',
    'export|bs-note|bs-export-script-note|To export, each slide is run, so the scr',
    'join|bs-lede||Somebody presenting from Deck can give y',
    'join|bs-note||You do not need a deck of your own, and ',
    'account|bs-lede|account-who|Not signed in on this computer.',
    '||account-step-text|',
    'account|bs-note||Signing in is for streaming to a room. M',
  ]],
];

const FULL_TEXTS = {
  '.bs-pane[data-section="new"] .bs-note': 'A new deck starts in scratch space and stays there until you save it, so nothing lands on your disk until you say where.',
  '.bs-pane[data-section="export"] .bs-note:not([id])': 'An export is a copy. What you carry on editing here is still the deck you opened.',
  '.bs-pane[data-section="join"] .bs-lede': 'Somebody presenting from Deck can give you a code. Put it in and their slides arrive on this screen as they move through them, at your screen\'s own shape and size.',
  '.bs-pane[data-section="join"] .bs-note': 'You do not need a deck of your own, and nothing you do while watching changes what the room sees.',
  '.bs-pane[data-section="account"] .bs-note': 'Signing in is for streaming to a room. Making, editing and presenting a deck on this computer never needs one.',
};

test('every region has its ids, classes, words and states at load', LIMIT, async () => {
  const { page } = await mainPage();
  await page.waitForFunction(() => document.getElementById('account-who').textContent !== '');
  const rows = await page.evaluate((table) => table.map(([selector, want]) => {
    const found = document.querySelectorAll(selector);
    if (found.length !== 1) return [selector, 'found ' + found.length];
    const e = found[0];
    const got = {};
    if (want.classes) got.classes = want.classes.filter((c) => e.classList.contains(c));
    if (want.attrs) got.attrs = Object.fromEntries(Object.keys(want.attrs).map((a) => [a, e.getAttribute(a)]));
    if ('text' in want) got.text = e.textContent.trim();
    return [selector, got];
  }), AT_LOAD);
  for (let i = 0; i < AT_LOAD.length; i++) assert.deepEqual(rows[i], AT_LOAD[i], AT_LOAD[i][0]);

  for (const [selector, line, expected] of LISTS) {
    const got = await page.evaluate(([sel, fn]) => {
      const f = new Function('return (' + fn + ')')();
      return Array.from(document.querySelectorAll(sel)).map((e) => String(f(e)));
    }, [selector, line.toString()]);
    assert.deepEqual(got, expected, selector);
  }
  for (const [selector, text] of Object.entries(FULL_TEXTS)) {
    assert.equal(await page.evaluate((s) => document.querySelector(s).textContent, selector), text, selector);
  }
  await page.close();
});

test('at load nothing is displayed; each mark hides what carries it, whatever its display', LIMIT, async () => {
  const { page } = await mainPage();
  const rows = await page.evaluate(() => {
    const shown = (e) => getComputedStyle(e).display !== 'none';
    const atLoad = ['viewport', 'update-bar', 'editor'].filter((id) => shown(document.getElementById(id)));
    const toasts = document.getElementById('toast-container').childElementCount;

    // Probes for marks no element carries at load, with the displays their
    // classes give them.
    const made = document.body.appendChild(document.createElement('div'));
    made.id = 'hiding-probe';
    made.innerHTML = '<div class="effects-notice hidden"></div><button class="ribbon-tile" hidden></button>' +
      '<div class="ribbon-row" hidden></div><label class="ribbon-switch" hidden></label>' +
      '<div class="view-dock hidden"><section class="view-dock-pane hidden"></section></div>';
    const byClass = ['#viewport', '#editor', '#narration-prompt', '#canvas-stack', '#slide-sorter', '#hiding-probe .view-dock',
      '#hiding-probe .view-dock-pane', '#console-pane', '.ribbon-tab[data-tab="ctx-shape"]', '.ribbon-tab[data-tab="ctx-equation"]', '#backstage',
      '#global-css-modal', '#find-modal', '#selection-pane', '#pdf-export-modal', '.effects-notice', '#table-picker',
      '#size-fixed-row', '#pdf-narration-warning', '#pdf-custom-fields', '.ribbon-gallery'];
    const byAttribute = ['#update-bar', '#update-site', '#facilitator-band', '#account-signout', '#btn-file-export-audio',
      '#hiding-probe .ribbon-tile', '#hiding-probe .ribbon-row', '#hiding-probe .ribbon-switch', '#narration-stop',
      '#slide-advance-value', '#titlebar-mode', 'details.group-more', '#stream-picker'];
    const flip = (selector, mark) => {
      const e = document.querySelector(selector);
      const marked = mark === 'class' ? e.classList.contains('hidden') : e.hasAttribute('hidden');
      const hiddenNow = !shown(e);
      if (mark === 'class') e.classList.remove('hidden');
      else e.removeAttribute('hidden');
      const shownAfter = shown(e);
      return [selector, marked, hiddenNow, shownAfter];
    };
    return {
      atLoad,
      toasts,
      rows: [...byClass.map((s) => flip(s, 'class')), ...byAttribute.map((s) => flip(s, 'attribute'))],
    };
  });
  assert.deepEqual(rows.atLoad, []);
  assert.equal(rows.toasts, 0);
  for (const [selector, ...states] of rows.rows) assert.deepEqual(states, [true, true, true], selector);
  await page.close();
});

test('revealed as the controller will, the start look is the File page on Start', LIMIT, async () => {
  const { page } = await mainPage();
  await revealStart(page);
  const seen = await page.evaluate(() => {
    const display = (e) => getComputedStyle(e).display;
    return {
      backstage: display(document.getElementById('backstage')),
      panes: Array.from(document.querySelectorAll('.bs-pane')).filter((p) => display(p) !== 'none').map((p) => p.dataset.section),
      audio: display(document.getElementById('btn-file-export-audio')),
      signout: display(document.getElementById('account-signout')),
      signin: display(document.getElementById('account-signin')),
      covers: (() => {
        const r = document.getElementById('backstage').getBoundingClientRect();
        return [r.left, r.top, r.width === innerWidth, r.height === innerHeight];
      })(),
    };
  });
  assert.deepEqual(seen, {
    backstage: 'flex', panes: ['start'], audio: 'none', signout: 'none', signin: 'flex', covers: [0, 0, true, true],
  });
  await page.close();
});

// The palettes: both tables as the program's own sheet gives them.
const OD_TOKENS = {
  '--od-ui-bg': ['#f4f6fa', '#0f0c29'],
  '--od-ui-surface': ['#ffffff', '#16213e'],
  '--od-ui-surface-raised': ['#eef1f7', '#1a2744'],
  '--od-ui-surface-hover': ['#e3e8f2', '#243556'],
  '--od-ui-surface-sunken': ['#e9edf5', '#0f1a30'],
  '--od-ui-border': ['#d8dee9', '#0f3460'],
  '--od-ui-border-strong': ['#c2cad9', '#2a3a5e'],
  '--od-ui-text': ['#16181d', '#ffffff'],
  '--od-ui-text-secondary': ['#4d5666', '#8899aa'],
  '--od-ui-text-muted': ['#5d667a', '#8593a8'],
  '--od-ui-accent': ['#f05a1a', '#ff8a22'],
  '--od-ui-accent-text': ['#a83a06', '#ff8a22'],
  '--od-ui-accent-hover': ['#dc4f12', '#f0761a'],
  '--od-ui-on-accent': ['#2e1206', '#2e1206'],
  '--od-ui-accent-wash': ['rgba(240, 90, 26, 0.10)', 'rgba(255, 138, 34, 0.15)'],
  '--od-ui-success': ['#1a7f4b', '#4ade80'],
  '--od-ui-warning': ['#b26a00', '#e0a83c'],
  '--od-ui-warning-wash': ['rgba(178, 106, 0, 0.12)', 'rgba(224, 168, 60, 0.16)'],
  '--od-ui-danger': ['#a02020', '#ff6b6b'],
  '--od-ui-overlay': ['rgba(20, 24, 33, 0.45)', 'rgba(0, 0, 0, 0.6)'],
  '--od-ui-shadow': ['rgba(20, 24, 33, 0.14)', 'rgba(0, 0, 0, 0.4)'],
  '--od-ui-shadow-soft': ['rgba(20, 24, 33, 0.08)', 'rgba(0, 0, 0, 0.3)'],
  '--od-ui-scrim': ['rgba(20, 24, 33, 0.10)', 'rgba(255, 255, 255, 0.2)'],
  '--od-code-bg': ['#ffffff', '#1e1e2e'],
  '--od-code-text': ['#24292f', '#d4d4d4'],
  '--od-code-tag': ['#0550ae', '#569cd6'],
  '--od-code-attr': ['#0a6e77', '#9cdcfe'],
  '--od-code-string': ['#a4271a', '#ce9178'],
  '--od-code-number': ['#1a6b34', '#b5cea8'],
  '--od-code-keyword': ['#8250df', '#c586c0'],
  '--od-code-function': ['#6f4a00', '#dcdcaa'],
  '--od-code-builtin': ['#953800', '#d7ba7d'],
  '--od-code-comment': ['#6b7280', '#6a9955'],
  '--od-code-selection': ['#cfe3ff', '#264f78'],
};

// The shell theme's own tokens (the brand ones are the program's on the
// main page, so they are checked apart).
const OO_TOKENS = {
  '--oo-ui-bg': ['#f4f6fa', '#0f0c29'],
  '--oo-ui-surface': ['#ffffff', '#16213e'],
  '--oo-ui-surface-raised': ['#eef1f7', '#1a2744'],
  '--oo-ui-surface-hover': ['#e3e8f2', '#243556'],
  '--oo-ui-surface-sunken': ['#e9edf5', '#0f1a30'],
  '--oo-ui-border': ['#d8dee9', '#0f3460'],
  '--oo-ui-border-strong': ['#c2cad9', '#2a3a5e'],
  '--oo-ui-text': ['#16181d', '#ffffff'],
  '--oo-ui-text-secondary': ['#4d5666', '#8899aa'],
  '--oo-ui-text-muted': ['#5d667a', '#8593a8'],
  '--oo-ui-accent': ['#c23049', '#e94560'],
  '--oo-ui-accent-text': ['#c23049', '#e94560'],
  '--oo-ui-accent-hover': ['#a3253c', '#d63b55'],
  '--oo-ui-on-accent': ['#ffffff', '#ffffff'],
  '--oo-ui-accent-wash': ['rgba(194, 48, 73, 0.10)', 'rgba(233, 69, 96, 0.15)'],
  '--oo-ui-success': ['#1a7f4b', '#4ade80'],
  '--oo-ui-warning': ['#b26a00', '#e0a83c'],
  '--oo-ui-warning-wash': ['rgba(178, 106, 0, 0.12)', 'rgba(224, 168, 60, 0.16)'],
  '--oo-ui-danger': ['#a02020', '#ff6b6b'],
  '--oo-ui-overlay': ['rgba(20, 24, 33, 0.45)', 'rgba(0, 0, 0, 0.6)'],
  '--oo-ui-shadow': ['rgba(20, 24, 33, 0.14)', 'rgba(0, 0, 0, 0.4)'],
  '--oo-ui-shadow-soft': ['rgba(20, 24, 33, 0.08)', 'rgba(0, 0, 0, 0.3)'],
  '--oo-ui-scrim': ['rgba(20, 24, 33, 0.10)', 'rgba(255, 255, 255, 0.2)'],
  '--oo-code-bg': ['#ffffff', '#1e1e2e'],
  '--oo-code-text': ['#24292f', '#d4d4d4'],
  '--oo-code-tag': ['#0550ae', '#569cd6'],
  '--oo-code-attr': ['#0a6e77', '#9cdcfe'],
  '--oo-code-string': ['#a4271a', '#ce9178'],
  '--oo-code-number': ['#1a6b34', '#b5cea8'],
  '--oo-code-keyword': ['#8250df', '#c586c0'],
  '--oo-code-function': ['#6f4a00', '#dcdcaa'],
  '--oo-code-builtin': ['#953800', '#d7ba7d'],
  '--oo-code-comment': ['#6b7280', '#6a9955'],
  '--oo-code-selection': ['#cfe3ff', '#264f78'],
  '--oo-chart-1': ['#2a78d6', '#3987e5'],
  '--oo-chart-2': ['#eb6834', '#d95926'],
  '--oo-chart-3': ['#1baf7a', '#199e70'],
  '--oo-chart-4': ['#eda100', '#c98500'],
  '--oo-chart-5': ['#e87ba4', '#d55181'],
  '--oo-chart-6': ['#008300', '#008300'],
  '--oo-chart-7': ['#6250d6', '#9085e9'],
  '--oo-chart-8': ['#e34948', '#e66767'],
  '--oo-ui-font': ['system-ui, -apple-system, "Segoe UI", sans-serif', 'system-ui, -apple-system, "Segoe UI", sans-serif'],
};

const ALIASES = ['bg', 'surface', 'surface-raised', 'surface-hover', 'surface-sunken', 'border', 'border-strong', 'text',
  'text-secondary', 'text-muted', 'accent', 'accent-hover', 'on-accent', 'accent-wash', 'success', 'warning', 'warning-wash',
  'danger', 'overlay', 'shadow', 'shadow-soft', 'scrim'];

function tokensIn(page, theme, names) {
  return page.evaluate(([t, list]) => {
    const root = document.documentElement;
    if (t) root.setAttribute('data-theme', t);
    else root.removeAttribute('data-theme');
    const style = getComputedStyle(root);
    return {
      scheme: style.colorScheme,
      values: Object.fromEntries(list.map((n) => [n, style.getPropertyValue(n).trim()])),
    };
  }, [theme, names]);
}

const column = (table, i) => Object.fromEntries(Object.entries(table).map(([n, v]) => [n, v[i]]));

test('light without data-theme, even when the desktop prefers dark; "dark" switches every token at once', LIMIT, async () => {
  const { page } = await mainPage({ colorScheme: 'dark' });
  const names = [...Object.keys(OD_TOKENS), ...Object.keys(OO_TOKENS), '--oo-ui-brand', '--oo-ui-brand-hover', '--oo-ui-on-brand'];
  const brand = { '--oo-ui-brand': '#F05A1A', '--oo-ui-brand-hover': '#DC4F12', '--oo-ui-on-brand': '#2E1206' };
  for (const [theme, i, scheme] of [[null, 0, 'light'], ['dark', 1, 'dark'], ['light', 0, 'light']]) {
    const got = await tokensIn(page, theme, names);
    assert.equal(got.scheme, scheme, String(theme));
    assert.deepEqual(got.values, { ...column(OD_TOKENS, i), ...column(OO_TOKENS, i), ...brand }, String(theme));
  }
  await page.close();
});

test('with the shell sheets alone each alias is its shell twin; on the main page it is the program\'s', LIMIT, async () => {
  const { page } = await browser.open('/fixtures/shell-sheets.html');
  const main = await mainPage();
  const names = ALIASES.flatMap((a) => ['--od-ui-' + a, '--oo-ui-' + a]);
  for (const theme of [null, 'dark']) {
    const shell = (await tokensIn(page, theme, names)).values;
    const ours = (await tokensIn(main.page, theme, names)).values;
    for (const a of ALIASES) {
      assert.equal(shell['--od-ui-' + a], shell['--oo-ui-' + a], a + ' ' + theme);
      assert.equal(ours['--od-ui-' + a], OD_TOKENS['--od-ui-' + a][theme ? 1 : 0], a + ' ' + theme);
    }
    // The brand falls back to the accent where no program names its own.
    const brand = await page.evaluate(() => ['--oo-ui-brand', '--oo-ui-accent'].map((n) =>
      getComputedStyle(document.documentElement).getPropertyValue(n).trim()));
    assert.equal(brand[0], brand[1]);
  }
  await page.close();
  await main.page.close();
});

test('single-line selects draw the shell\'s chevron in the secondary ink; list boxes keep their face', LIMIT, async () => {
  const { page } = await mainPage();
  for (const [theme, ink] of [['light', '#4d5666'], ['dark', '#8899aa']]) {
    const seen = await page.evaluate((t) => {
      document.documentElement.setAttribute('data-theme', t);
      const host = document.body.appendChild(document.createElement('div'));
      host.innerHTML = '<select id="t-one"><option>a</option></select><select id="t-multi" multiple><option>a</option></select>' +
        '<select id="t-size" size="3"><option>a</option></select><select id="t-off" disabled><option>a</option></select>';
      const style = (id) => getComputedStyle(document.getElementById(id));
      const out = {
        one: style('t-one').backgroundImage,
        repeat: style('t-one').backgroundRepeat,
        size: style('t-one').backgroundSize,
        room: style('t-one').paddingRight,
        multi: style('t-multi').backgroundImage,
        sized: style('t-size').backgroundImage,
        off: [style('t-off').opacity, style('t-off').cursor],
        path: /<path d="([^"]+)"/.exec(ShellIcons.ICONS.chevronDown)[1],
      };
      host.remove();
      return out;
    }, theme);
    const image = decodeURIComponent(seen.one);
    assert.ok(image.includes('<path d="' + seen.path + '"/>'), image);
    assert.ok(image.includes('stroke="' + ink + '"'), image);
    assert.ok(image.includes('stroke-width="2"') && image.includes('stroke-linecap="round"'), image);
    assert.deepEqual([seen.repeat, seen.size, seen.room], ['no-repeat', '12px 12px', '22px']);
    assert.deepEqual([seen.multi, seen.sized], ['none', 'none']);
    assert.deepEqual(seen.off, ['0.55', 'default']);
  }
  await page.close();
});

test('stacking follows the one order, lowest first', LIMIT, async () => {
  const { page } = await mainPage();
  const levels = await page.evaluate(() => {
    const made = document.body.appendChild(document.createElement('div'));
    made.innerHTML = '<div id="pen-icon"></div><div class="effects-notice"></div><div class="join-notice"></div>' +
      '<div class="modal"></div><div class="context-menu"></div><div class="table-picker"></div><div class="CodeMirror-hints"></div>';
    document.getElementById('viewport').appendChild(document.getElementById('pen-icon'));
    document.getElementById('frame-a').classList.add('active');
    const z = (sel) => getComputedStyle(document.querySelector(sel)).zIndex;
    return [['#frame-a', 1], ['#split-divider', 5], ['#pen-icon', 10], ['#counter', 10], ['#narration-prompt', 40],
      ['.effects-notice', 45], ['.join-notice', 50], ['.ribbon', 60], ['#backstage', 60], ['.modal', 100],
      ['.context-menu', 150], ['#toast-container', 200], ['.CodeMirror-hints', 200], ['.table-picker', 1200]]
      .map(([sel]) => [sel, Number(z(sel))]);
  });
  assert.deepEqual(levels, [['#frame-a', 1], ['#split-divider', 5], ['#pen-icon', 10], ['#counter', 10], ['#narration-prompt', 40],
    ['.effects-notice', 45], ['.join-notice', 50], ['.ribbon', 60], ['#backstage', 60], ['.modal', 100],
    ['.context-menu', 150], ['#toast-container', 200], ['.CodeMirror-hints', 200], ['.table-picker', 1200]]);
  await page.close();
});

test('widths: the rail narrows below 720, the side panes keep theirs', LIMIT, async () => {
  const { page } = await mainPage();
  await revealStart(page);
  const widths = [];
  for (const width of [1280, 720, 719, 700]) {
    await page.setViewportSize({ width, height: 600 });
    widths.push(await page.evaluate(() => {
      const w = (sel) => Math.round(document.querySelector(sel).getBoundingClientRect().width);
      document.getElementById('backstage').classList.add('hidden');
      const panes = [w('.slide-panel'), w('.properties-panel')];
      document.getElementById('backstage').classList.remove('hidden');
      return [innerWidth, w('.bs-rail'), w('.bs-pane[data-section="start"] .bs-search'), ...panes];
    }));
  }
  assert.deepEqual(widths, [[1280, 216, 220, 180, 250], [720, 216, 220, 180, 250], [719, 150, 150, 180, 250], [700, 150, 150, 180, 250]]);
  await page.close();
});

test('the frame on screen is the only one that takes the pointer; the join notice follows its own display', LIMIT, async () => {
  const { page } = await mainPage();
  const seen = await page.evaluate(() => {
    document.getElementById('viewport').classList.remove('hidden');
    const a = document.getElementById('frame-a');
    const b = document.getElementById('frame-b');
    const at = () => document.elementFromPoint(innerWidth / 2, innerHeight / 2).id;
    const look = (f) => [getComputedStyle(f).opacity, getComputedStyle(f).pointerEvents];
    a.classList.add('active');
    const first = [at(), look(a), look(b)];
    a.classList.remove('active');
    b.classList.add('active');
    const second = [at(), look(a), look(b)];
    const notice = document.body.appendChild(document.createElement('div'));
    notice.className = 'join-notice';
    const displays = [getComputedStyle(notice).display];
    notice.style.display = 'flex';
    displays.push(getComputedStyle(notice).display);
    notice.style.display = 'none';
    displays.push(getComputedStyle(notice).display);
    return { first, second, displays };
  });
  assert.deepEqual(seen, {
    first: ['frame-a', ['1', 'auto'], ['0', 'none']],
    second: ['frame-b', ['0', 'none'], ['1', 'auto']],
    displays: ['none', 'flex', 'none'],
  });
  await page.close();
});

test('where animations never run a toast and the File page are fully visible; reduced motion keeps the pane still', LIMIT, async () => {
  const { page } = await mainPage();
  await revealStart(page);
  const still = await page.evaluate(() => {
    document.head.appendChild(document.createElement('style')).textContent =
      '*, *::before, *::after { animation: none !important; transition: none !important; }';
    const toast = document.getElementById('toast-container').appendChild(document.createElement('div'));
    toast.className = 'toast error';
    toast.textContent = 'x';
    const pane = document.querySelector('.bs-pane.active');
    return [getComputedStyle(toast).opacity, getComputedStyle(pane).opacity, getComputedStyle(pane).transform,
      getComputedStyle(document.getElementById('backstage')).opacity];
  });
  assert.deepEqual(still, ['1', '1', 'none', '1']);
  await page.close();

  for (const [motion, name] of [['no-preference', 'bs-in'], ['reduce', 'none']]) {
    const opened = await browser.open('/index.html');
    await opened.page.emulateMedia({ reducedMotion: motion });
    await revealStart(opened.page);
    assert.equal(await opened.page.evaluate(() => getComputedStyle(document.querySelector('.bs-pane.active')).animationName), name, motion);
    await opened.page.close();
  }
});

test('an error toast takes the accent, a success toast the success colour', LIMIT, async () => {
  const { page } = await mainPage();
  const seen = await page.evaluate(() => ['error', 'success', 'info'].map((kind) => {
    const toast = document.getElementById('toast-container').appendChild(document.createElement('div'));
    toast.className = 'toast ' + kind;
    const s = getComputedStyle(toast);
    return [kind, s.color, s.borderTopColor, s.maxWidth];
  }));
  assert.deepEqual(seen, [
    ['error', 'rgb(240, 90, 26)', 'rgb(240, 90, 26)', '360px'],
    ['success', 'rgb(26, 127, 75)', 'rgb(26, 127, 75)', '360px'],
    ['info', 'rgb(22, 24, 29)', 'rgb(216, 222, 233)', '360px'],
  ]);
  await page.close();
});
