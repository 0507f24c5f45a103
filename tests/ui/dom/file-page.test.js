'use strict';
// The start page and the File page on the main page, with a stand-in host:
// what the start shows, the recent list with its headings, search, forget
// and open, leaving the page with and without a deck, and the reveal item.
// The clock and the time zone are fixed.

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { startBrowser, FIXTURES } = require('../lib/browser.js');
const { EDITOR_SCRIPTS } = require('../../shared/main-page.js');

const LIMIT = { timeout: 90000 };
const HOST = { path: path.join(FIXTURES, 'fake-host.js') };
// 1 March 2026, 01:00 in Berlin.
const NOW = Date.parse('2026-03-01T00:00:00Z');
let browser;
test.before(async () => { browser = await startBrowser({ timezoneId: 'Europe/Berlin' }); });
test.after(async () => { await browser.stop(); });

// The main page over the stand-in host; `answers` is the source of an
// object literal of command answers, evaluated in the page.
// The clock stands still unless a check moves it.
async function mainPage(answers, mode = 'start', empty = []) {
  const opened = await browser.open('/index.html', {
    empty,
    init: [{ content: 'window.__answers = ' + (answers || '{}') + ';' }, HOST],
    clock: { time: NOW, paused: true },
  });
  await opened.page.waitForFunction((m) => document.readyState === 'complete' && window.currentMode === m, mode);
  return opened;
}

const RECENTS = `[
  { path: '/home/ann/decks/talk.ovdk', title: 'talk', last_opened: '2026-02-28T23:59:30Z' },
  { path: '/home/ann/decks/plan', title: '<b>x</b>', last_opened: '2026-02-28T22:00:00Z' },
]`;

const calls = (page, name) => page.evaluate((n) => __calls.filter((c) => !n || c[0] === n), name);

test('no launch path: the start page, titled Deck, with the launch refusal for 3 s', LIMIT, async () => {
  const { page, pageErrors } = await mainPage(`{
    launch_refusal: 'notes.txt was not opened: Deck opens .ovdk and .odsl presentations and PowerPoint .pptx decks',
  }`);
  await page.waitForSelector('.toast.error');
  const seen = await page.evaluate(() => ({
    editor: !document.getElementById('editor').classList.contains('hidden'),
    viewer: !document.getElementById('viewport').classList.contains('hidden'),
    filePage: Backstage.isOpen(),
    pane: document.querySelector('.bs-pane.active').dataset.section,
    // The page covers the ribbon's panels, so no tab is lit under it.
    litTabs: Array.from(document.querySelectorAll('.ribbon-tab.active'), (t) => t.dataset.tab),
    title: __win.title,
    toast: document.querySelector('.toast.error').textContent,
    stayAwake: __calls.filter((c) => c[0] === 'set_stay_awake').map((c) => c[1].on),
    order: __calls.map((c) => c[0]).filter((c) => ['convert_job', 'get_initial_path', 'launch_refusal'].includes(c)),
  }));
  assert.deepEqual(seen, {
    editor: true,
    viewer: false,
    filePage: true,
    pane: 'start',
    litTabs: [],
    title: 'Deck',
    toast: 'notes.txt was not opened: Deck opens .ovdk and .odsl presentations and PowerPoint .pptx decks',
    stayAwake: [false],
    order: ['convert_job', 'get_initial_path', 'launch_refusal'],
  });
  await page.clock.runFor(2999);
  assert.equal(await page.locator('.toast').count(), 1, 'still there just before 3 s');
  await page.clock.runFor(302);
  assert.equal(await page.locator('.toast').count(), 0, 'gone after its fade');
  assert.deepEqual(pageErrors, []);
  await page.close();
});

test('a launch deck that fails to load: the start page and its sentence for 12 s', LIMIT, async () => {
  const { page } = await mainPage(`{
    get_initial_path: '/d/broken',
    load_presentation: () => { throw 'Invalid manifest.json: expected value at line 1 column 1'; },
  }`);
  await page.waitForSelector('.toast.error');
  assert.equal(await page.textContent('.toast.error'),
    'Failed to open for editing: Invalid manifest.json: expected value at line 1 column 1');
  assert.equal(await page.evaluate(() => Backstage.isOpen() && currentMode), 'start');
  assert.equal((await calls(page, 'cleanup_scratch')).length, 0, 'a failed open removes nothing');
  await page.clock.runFor(11999);
  assert.equal(await page.locator('.toast').count(), 1);
  await page.clock.runFor(302);
  assert.equal(await page.locator('.toast').count(), 0);
  await page.close();
});

test('a deck that opens while the editor is missing: recorded, and the editor\'s absence said', LIMIT, async () => {
  const { page } = await mainPage(`{ get_initial_path: '/d/talk.ovdk' }`, 'editor', EDITOR_SCRIPTS.map((name) => name + '.js'));
  await page.waitForSelector('.toast.error');
  const seen = await page.evaluate(() => ({
    toast: document.querySelector('.toast.error').textContent,
    loaded: loadedPath,
    mode: currentMode,
    filePage: Backstage.isOpen(),
    recent: __calls.filter((c) => c[0] === 'add_recent_file').map((c) => c[1]),
  }));
  assert.deepEqual(seen, {
    toast: 'Editor failed to initialize. Check console for errors.',
    loaded: '/d/talk.ovdk',
    mode: 'editor',
    filePage: false,
    recent: [{ path: '/d/talk.ovdk', title: 'talk.ovdk' }],
  });
  await page.close();
});

test('a launch deck opens in the editor, which puts the File page away', LIMIT, async () => {
  const { page } = await mainPage(`{ get_initial_path: '/d/talk.ovdk' };
    window.__deck = { slides: [{ title: 'One', html: '<!DOCTYPE html><html><head></head><body><h1>One</h1></body></html>' }] }`,
  'editor');
  await page.waitForFunction(() => __calls.some((c) => c[0] === 'get_slide_raw'));
  const seen = await page.evaluate(() => ({
    filePage: Backstage.isOpen(),
    toasts: Array.from(document.querySelectorAll('.toast')).map((t) => t.textContent),
    order: __calls.map((c) => c[0]).filter((c) => ['load_presentation', 'add_recent_file', 'get_slide_raw'].includes(c)),
    cleanup: __calls.filter((c) => c[0] === 'cleanup_scratch').length,
  }));
  assert.deepEqual(seen, { filePage: false, toasts: [], order: ['load_presentation', 'add_recent_file', 'get_slide_raw'], cleanup: 0 });
  await page.close();
});

test('two opens started together run one after the other', LIMIT, async () => {
  const { page } = await mainPage(`{
    load_presentation: (a) => new Promise((resolve) => {
      window.__release = window.__release || {};
      window.__release[a.folder] = () => resolve({ title: a.folder, total_slides: 1 });
    }),
  }`);
  await page.evaluate(() => {
    window.__opened = [];
    loadPresentationForEditing('/d/one').then((r) => __opened.push(['/d/one', r]));
    loadPresentationForEditing('/d/two').then((r) => __opened.push(['/d/two', r]));
  });
  await page.waitForFunction(() => window.__release && window.__release['/d/one']);
  assert.deepEqual((await calls(page, 'load_presentation')).map((c) => c[1].folder), ['/d/one'],
    'the second waits while the first is under way');
  await page.evaluate(() => __release['/d/one']());
  await page.waitForFunction(() => window.__release['/d/two']);
  await page.evaluate(() => __release['/d/two']());
  await page.waitForFunction(() => __opened.length === 2);
  assert.deepEqual(await page.evaluate(() => [__opened.map((o) => o[0]), loadedPath]), [['/d/one', '/d/two'], '/d/two']);
  await page.close();
});

test('the recent list: headings, times, search on both panes, forget and open', LIMIT, async () => {
  const { page } = await mainPage(`{ get_recent_files: ${RECENTS} }`);
  await page.waitForSelector('[data-section="start"] .bs-recent');
  const drawn = await page.evaluate(() => Array.from(
    document.querySelectorAll('.bs-pane[data-section="start"] [data-bs-recents] > *')).map((e) =>
    (e.tagName === 'H3' ? 'h3 ' + e.textContent : [e.querySelector('.bs-recent-title').textContent,
      e.querySelector('.bs-recent-path').textContent, e.querySelector('.bs-recent-when').textContent,
      e.querySelector('.bs-recent-forget').getAttribute('aria-label'), e.querySelector('svg') ? 'icon' : 'none'].join(' | '))));
  assert.deepEqual(drawn, [
    'h3 Today',
    'talk | /home/ann/decks/talk.ovdk | Just now | Remove talk from recent | icon',
    'h3 Yesterday',
    '<b>x</b> | /home/ann/decks/plan | 2h ago | Remove <b>x</b> from recent | icon',
  ]);
  assert.equal(await page.locator('#backstage b').count(), 0, 'a title is text, never markup');

  await page.fill('.bs-pane[data-section="start"] [data-bs-search]', 'talk');
  const searched = await page.evaluate(() => ({
    counts: Array.from(document.querySelectorAll('[data-bs-count]')).map((e) => e.textContent),
    boxes: Array.from(document.querySelectorAll('[data-bs-search]')).map((e) => e.value),
    rows: Array.from(document.querySelectorAll('.bs-pane[data-section="open"] .bs-recent-title')).map((e) => e.textContent),
  }));
  assert.deepEqual(searched, { counts: ['1 of 2', '1 of 2'], boxes: ['talk', 'talk'], rows: ['talk'] });
  await page.fill('.bs-pane[data-section="start"] [data-bs-search]', 'autumn');
  assert.equal(await page.textContent('.bs-pane[data-section="open"] .bs-empty'), 'Nothing matches \u201cautumn\u201d.');
  await page.fill('.bs-pane[data-section="start"] [data-bs-search]', '');
  assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll('[data-bs-count]')).map((e) => e.textContent)),
    ['', '']);

  const before = (await calls(page)).length;
  await page.click('.bs-pane[data-section="start"] .bs-recent:has-text("plan") .bs-recent-forget');
  await page.waitForFunction((n) => __calls.slice(n).some((c) => c[0] === 'get_recent_files'), before);
  // The redraw asks for the account line too.
  assert.deepEqual((await calls(page)).slice(before).map((c) => c[0]),
    ['remove_recent_file', 'get_recent_files', 'account_signed_in']);
  assert.deepEqual((await calls(page, 'remove_recent_file')).map((c) => c[1]), [{ path: '/home/ann/decks/plan' }]);
  assert.equal(await page.evaluate(() => Backstage.isOpen()), true, 'forgetting opens nothing');

  await page.click('.bs-pane[data-section="start"] .bs-recent:has-text("talk")');
  await page.waitForFunction(() => __calls.some((c) => c[0] === 'load_presentation'));
  const opened = (await calls(page)).filter((c) => ['open_recent', 'load_presentation'].includes(c[0]));
  assert.deepEqual(opened, [
    ['open_recent', { path: '/home/ann/decks/talk.ovdk' }],
    ['load_presentation', { folder: '/home/ann/decks/talk.ovdk' }],
  ]);
  await page.close();
});

test('a row pressed while the page reads the list again still opens its deck', LIMIT, async () => {
  // The File page opens with the rows it drew last time and asks for the list
  // again; a row the answer replaced under the person's press took no click.
  const { page } = await mainPage(`{ get_recent_files: () => {
    const list = ${RECENTS};
    if (!window.__hold) return list;
    return new Promise((resolve) => { window.__release = () => resolve(list); });
  } }`);
  await page.waitForSelector('[data-section="start"] .bs-recent');
  await page.click('#bs-back');
  await page.waitForFunction(() => !Backstage.isOpen());

  // Talk was opened 30 s before the page's clock; two minutes on, it was 2m ago.
  await page.clock.runFor(120000);
  await page.evaluate(() => { window.__hold = true; });
  await page.click('.ribbon-tab[data-tab="file"]');
  await page.waitForFunction(() => typeof window.__release === 'function');
  await page.click('.bs-nav-item[data-section="open"]');
  const box = await page.locator('.bs-pane[data-section="open"] .bs-recent:has-text("talk")').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  // The answer comes between press and release; a message task runs after
  // every promise the page chained on it.
  await page.evaluate(() => {
    window.__release();
    return new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = resolve;
      channel.port2.postMessage(0);
    });
  });
  assert.deepEqual(await page.evaluate(() => Array.from(
    document.querySelectorAll('.bs-pane[data-section="open"] .bs-recent-when'), (e) => e.textContent)),
  ['2m ago', '2h ago'], 'the times are of the new answer');
  await page.mouse.up();
  await page.waitForFunction(() => __calls.some((c) => c[0] === 'load_presentation'));
  assert.deepEqual((await calls(page, 'load_presentation')).map((c) => c[1]), [{ folder: '/home/ann/decks/talk.ovdk' }]);
  await page.close();
});

test('rail keys wrap; leaving with no deck makes one, and stays when that fails', LIMIT, async () => {
  const { page } = await mainPage(`{
    create_scratch_presentation: () => {
      window.__blank = (window.__blank || 0) + 1;
      if (window.__blank === 1) throw 'Failed to create scratch folder: No space left on device';
      return { title: 'Untitled Presentation', total_slides: 1 };
    },
  }`);
  await page.focus('.bs-nav-item[data-section="start"]');
  await page.keyboard.press('ArrowUp');
  const up = await page.evaluate(() => [document.activeElement.dataset.section,
    document.querySelector('.bs-pane.active').dataset.section]);
  assert.deepEqual(up, ['about', 'about'], 'ArrowUp on Start moves to the last rail item and shows it');
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.evaluate(() => document.querySelector('.bs-pane.active').dataset.section), 'start');

  await page.click('#bs-back');
  await page.waitForFunction(() => window.__blank === 1);
  assert.equal(await page.evaluate(() => Backstage.isOpen()), true, 'a failed blank deck keeps the page');
  await page.click('#bs-back');
  await page.waitForFunction(() => !Backstage.isOpen());
  assert.equal(await page.evaluate(() => [window.__blank, currentMode, deckOpen].join()), '2,editor,true');
  // The tab that was lit before the start page covered it is lit again.
  assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll('.ribbon-tab.active'), (t) => t.dataset.tab)),
    ['home']);
  await page.close();
});

test('Open containing folder is dimmed with its reason while the deck is not a file', LIMIT, async () => {
  const { page } = await mainPage(`{ deck_file: () => window.__deckFile || null }`);
  const read = () => page.evaluate(() => {
    const b = document.querySelector('#backstage .bs-nav .reveal-item');
    const why = document.getElementById('reveal-why');
    return [b.textContent, b.disabled, b.title, why.textContent, why.hidden, b.nextElementSibling === why,
      b.parentElement.firstElementChild === b];
  });
  await page.waitForFunction(() => __calls.some((c) => c[0] === 'deck_file'));
  assert.deepEqual(await read(), ['Open containing folder', true, 'Save the document first. It is not a file on disk yet.',
    'Needs a saved file', false, true, true]);
  // Where the rail's items stand, which the deck's state must not move.
  const rail = () => page.evaluate(() => Array.from(document.querySelectorAll('#backstage .bs-nav-item'),
    (n) => Math.round(n.getBoundingClientRect().top)));
  const dimmedRail = await rail();
  await page.evaluate(() => {
    window.__deckFile = '/d/talk.ovdk';
    Backstage.dismiss();
    Backstage.open('start');
  });
  await page.waitForFunction(() => !document.querySelector('.reveal-item').disabled);
  assert.deepEqual((await read()).slice(1, 5), [false, 'Show this file in the file manager', 'Needs a saved file', true]);
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('reveal-why')).visibility), 'hidden');
  assert.deepEqual(await rail(), dimmedRail, 'Start, New, Open and the rest stay where they were');
  await page.click('.reveal-item');
  await page.waitForFunction(() => __calls.some((c) => c[0] === 'reveal_in_folder'));
  await page.waitForSelector('.toast.error');
  assert.equal(await page.textContent('.toast.error'), 'The command reveal_in_folder is not built into this stand-in',
    'a refusal is said as an error toast');
  await page.close();
});

// Every control a person can see on the start page, pane by pane: the
// File page over the editor shell with nothing open, and with a recent
// list. Each enabled one is clicked on a fresh page and must do something a
// person sees or the host hears (the File page going away alone is not
// that); each dimmed one must say why.
const CONTROL = ':is(button, input, select, textarea, a[href], [role="button"], [role="tab"])';

test('every control on the start page and the File page does something or says why it is dimmed', { timeout: 600000 }, async () => {
  const answers = `{ get_recent_files: ${RECENTS} }`;
  const { page } = await mainPage(answers);
  await page.waitForSelector('.bs-recent');
  const controls = await page.evaluate((selector) => {
    const seen = [];
    const all = Array.from(document.querySelectorAll(selector));
    for (const pane of Backstage.SECTIONS) {
      Backstage.show(pane);
      all.forEach((c, index) => {
        const r = c.getBoundingClientRect();
        if (r.width === 0 || r.height === 0 || getComputedStyle(c).visibility === 'hidden') return;
        const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        if (!top || (top !== c && !c.contains(top))) return;
        if (seen.some((s) => s.index === index)) return;
        const label = (c.getAttribute('aria-label') || c.textContent || c.placeholder || c.id || c.className).trim().replace(/\s+/g, ' ');
        seen.push({ pane, index, label, disabled: !!c.disabled, title: c.title, section: c.dataset.section || null });
      });
    }
    return seen;
  }, CONTROL);
  await page.close();
  assert.ok(controls.length > 20, 'the walk found the page\'s controls: ' + controls.length);

  const silent = controls.filter((c) => c.disabled && c.title.trim() === '').map((c) => c.label);
  assert.deepEqual(silent, [], 'dimmed without saying why');

  const idle = [];
  for (const c of controls.filter((x) => !x.disabled)) {
    const { page: p } = await mainPage(answers);
    await p.waitForSelector('.bs-recent');
    // A rail item is clicked from another pane than its own.
    const from = c.section === c.pane ? (c.pane === 'about' ? 'start' : 'about') : c.pane;
    await p.evaluate((pane) => Backstage.show(pane), from);
    await p.evaluate((selector) => {
      const shown = () => Array.from(document.querySelectorAll('.modal:not(.hidden), dialog[open], .toast, .context-menu'))
        .filter((n) => n.getBoundingClientRect().width > 0).length;
      window.__before = { calls: __calls.length, pane: document.querySelector('.bs-pane.active').dataset.section, shown: shown() };
      window.__didSomething = (target) => __calls.length > __before.calls || shown() > __before.shown ||
        (Backstage.isOpen() && document.querySelector('.bs-pane.active').dataset.section !== __before.pane) ||
        (document.activeElement === target && target.matches('input, select, textarea'));
    }, CONTROL);
    // What a control does shows whenever the page gets to it: a busy
    // machine makes that late, never wrong, so only a control that never
    // answers runs the wait out.
    const target = p.locator(CONTROL).nth(c.index);
    await target.click();
    const handle = await target.elementHandle().catch(() => null);
    const did = await p.waitForFunction((t) => window.__didSomething(t), handle).then(() => true, () => false);
    if (!did) idle.push(c.pane + ': ' + c.label);
    await p.close();
  }
  assert.deepEqual(idle, [], 'clicked and nothing happened');
});
