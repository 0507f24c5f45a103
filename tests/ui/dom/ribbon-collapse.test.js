'use strict';
// Folding the ribbon on the real page, started as the editor starts it
// ("ovradeck.ribbonCollapsed") with the editor's tab switching stood in by
// the test: the remembered state, the toggle's words, the overlay's tab,
// click, key and focus rules, and a locked-down profile.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');
const { EDITOR_SCRIPTS } = require('../../shared/main-page.js');

const LIMIT = { timeout: 120000 };
const KEY = 'ovradeck.ribbonCollapsed';
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

// Opens the page with `stored` in web storage (null: nothing), shows the
// editor, switches tabs as the editor does, and starts the module. The
// editor's own scripts are served empty: they would start the module first,
// with the storage as they found it and without the test's change record.
async function started(stored, { width = 1280, lockedStorage = false } = {}) {
  const opened = await browser.open('/index.html', { empty: EDITOR_SCRIPTS.map((name) => name + '.js') });
  const { page } = opened;
  await page.setViewportSize({ width, height: 720 });
  await page.waitForFunction(() => window.OvraRibbonCollapse && document.readyState === 'complete');
  // The page starts on the File page, over the ribbon; the editor leaves it.
  await page.waitForFunction(() => window.Backstage && Backstage.isOpen());
  await page.evaluate(() => Backstage.dismiss());
  await page.waitForFunction(() => !Backstage.isOpen());
  await page.evaluate(([key, value, locked]) => {
    if (value === null) localStorage.removeItem(key);
    else localStorage.setItem(key, value);
    window.__stored = () => localStorage.getItem(key);
    if (locked) {
      Object.defineProperty(window, 'localStorage', { get() { throw new DOMException('denied', 'SecurityError'); } });
    }
    document.getElementById('editor').classList.remove('hidden');
    document.getElementById('backstage').classList.add('hidden');
    for (const tab of document.querySelectorAll('.ribbon-tab')) {
      tab.addEventListener('click', () => {
        if (tab.dataset.tab === 'file') return;
        for (const e of document.querySelectorAll('.ribbon-tab, .ribbon-panel')) e.classList.toggle('active', e.dataset.tab === tab.dataset.tab);
      });
    }
    window.__changes = [];
    window.__collapse = OvraRibbonCollapse.init({ storageKey: key, onChange: (s) => window.__changes.push(s) });
  }, [KEY, stored, lockedStorage]);
  return opened;
}

const look = (page) => page.evaluate(() => {
  const ribbon = document.querySelector('.ribbon');
  const button = document.querySelector('.ribbon-collapse-btn');
  const content = document.querySelector('.ribbon-content');
  let stored;
  try { stored = window.__stored(); } catch (_) { stored = 'unreadable'; }
  return {
    state: (ribbon.classList.contains('is-collapsed') ? 'collapsed' : 'expanded') + (ribbon.classList.contains('is-open') ? ' open' : ''),
    expanded: button.getAttribute('aria-expanded'),
    name: button.getAttribute('aria-label'),
    tip: button.title,
    away: [content.getAttribute('aria-hidden'), content.inert].join(' '),
    stored,
  };
});

const COLLAPSED = { state: 'collapsed', expanded: 'false', name: 'Expand the ribbon', tip: 'Keep the ribbon open (Ctrl+F1)', away: 'true true' };
const EXPANDED = { state: 'expanded', expanded: 'true', name: 'Collapse the ribbon', tip: 'Collapse the ribbon (Ctrl+F1)', away: 'false false' };
const OPEN = { ...COLLAPSED, state: 'collapsed open', away: 'false false' };

const tab = (name) => '.ribbon-tab[data-tab="' + name + '"]';

// [what happens, how the ribbon looks after it, what is stored]
const EVENTS = [
  ['start with "1" stored', null, { ...COLLAPSED, stored: '1' }],
  ['Ctrl+F1', (p) => p.keyboard.press('Control+F1'), { ...EXPANDED, stored: '0' }],
  ['Ctrl+F1 again', (p) => p.keyboard.press('Control+F1'), { ...COLLAPSED, stored: '1' }],
  ['click Home', (p) => p.click(tab('home')), { ...OPEN, stored: '1' }],
  ['click Home again', (p) => p.click(tab('home')), { ...COLLAPSED, stored: '1' }],
  ['click Insert', (p) => p.click(tab('insert')), { ...OPEN, stored: '1' }],
  ['click File', (p) => p.click(tab('file')), { ...COLLAPSED, stored: '1' }],
  ['double click File', (p) => p.dblclick(tab('file')), { ...COLLAPSED, stored: '1' }],
  ['double click Insert', (p) => p.dblclick(tab('insert')), { ...EXPANDED, stored: '0' }],
  ['double click Insert again', (p) => p.dblclick(tab('insert')), { ...COLLAPSED, stored: '1' }],
  ['Shift+Ctrl+F1 does nothing', (p) => p.keyboard.press('Shift+Control+F1'), { ...COLLAPSED, stored: '1' }],
];

test('one table of what the user does and how the ribbon answers', LIMIT, async () => {
  const { page, pageErrors } = await started('1');
  for (const [what, act, want] of EVENTS) {
    if (act) await act(page);
    assert.deepEqual(await look(page), want, what);
  }
  // Every change told the application, and asked for a refit.
  assert.ok(await page.evaluate(() => window.__changes.length >= 8));
  assert.deepEqual(pageErrors, []);
  await page.close();
});

test('starting only reads the stored choice; with none the ribbon starts open; a second start answers the first', LIMIT, async () => {
  const { page } = await started(null);
  assert.deepEqual(await look(page), { ...EXPANDED, stored: null });
  assert.deepEqual(await page.evaluate(() => [OvraRibbonCollapse.init({ storageKey: 'x' }) === window.__collapse,
    OvraRibbonCollapse.init({ ribbon: '#no-such-ribbon' }), window.__changes.length]), [true, null, 0]);
  await page.close();
});

test('in the overlay a command runs and then closes it; choosing controls keep it', LIMIT, async () => {
  const { page } = await started('1', { width: 1000 });
  await page.evaluate(() => {
    for (const id of ['btn-insert-textbox', 'font-family', 'home-btn-shapes']) document.getElementById(id).disabled = false;
    window.__ran = [];
    document.getElementById('btn-insert-textbox').addEventListener('click', () => window.__ran.push(document.querySelector('.ribbon').classList.contains('is-open')));
  });
  // [tab, control pressed, overlay still up afterwards]
  const KEEPS = [
    ['home', '#font-family', true],
    ['home', '#home-btn-shapes', true],
    ['home', '.ribbon-panel.active details.group-more:not([hidden]) > summary', true],
    ['insert', '#btn-insert-textbox', false],
  ];
  for (const [name, selector, stays] of KEEPS) {
    await page.click(tab(name));
    assert.equal((await look(page)).state, 'collapsed open', name);
    await page.click(selector);
    if (stays) {
      // A later task would have closed it; one round of the event loop shows it did not.
      await page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
      assert.equal((await look(page)).state, 'collapsed open', selector);
      await page.evaluate(() => window.__collapse.close());
    } else {
      await page.waitForFunction(() => !document.querySelector('.ribbon').classList.contains('is-open'));
    }
  }
  assert.deepEqual(await page.evaluate(() => window.__ran), [true], 'the command ran while the overlay was up');
  await page.close();
});

test('an outside press or focus going to a frame closes the overlay without moving the focus; the workspace stays put', LIMIT, async () => {
  const { page } = await started('0');
  const top = () => page.evaluate(() => Math.round(document.querySelector('.editor-workspace').getBoundingClientRect().top));
  const expandedTop = await top();
  await page.keyboard.press('Control+F1');
  const collapsedTop = await top();
  assert.ok(collapsedTop < expandedTop, 'folded, the panel area leaves the flow');
  await page.click(tab('home'));
  assert.equal(await top(), collapsedTop, 'the overlay moves nothing');

  await page.focus('#slide-title');
  await page.evaluate(() => document.getElementById('slide-list').dispatchEvent(new PointerEvent('pointerdown', { bubbles: true })));
  assert.deepEqual([(await look(page)).state, await page.evaluate(() => document.activeElement.id)], ['collapsed', 'slide-title']);

  await page.click(tab('home'));
  await page.evaluate(() => document.getElementById('slide-preview').focus());
  await page.waitForFunction(() => !document.querySelector('.ribbon').classList.contains('is-open'));
  assert.equal(await page.evaluate(() => document.activeElement.id), 'slide-preview');
  await page.close();
});

test('opened from the keyboard the first usable control takes the focus; Escape closes the innermost popup, then the overlay', LIMIT, async () => {
  const { page } = await started('1', { width: 900 });
  await page.evaluate(() => {
    for (const e of document.querySelectorAll('.ribbon-panel[data-tab="home"] :is(button, select, input)')) e.disabled = false;
  });
  await page.focus('#slide-title');
  // A click with no mouse behind it, as a key press on a focused tab gives.
  await page.evaluate(() => document.querySelector('.ribbon-tab[data-tab="home"]').click());
  const first = await page.evaluate(() => {
    const panel = document.querySelector('.ribbon-panel.active');
    const usable = Array.from(panel.querySelectorAll('button, select, input, summary'))
      .find((e) => !e.disabled && e.getClientRects().length && getComputedStyle(e).visibility !== 'hidden');
    return [document.activeElement === usable, document.activeElement.id || document.activeElement.tagName];
  });
  assert.equal(first[0], true, 'focused ' + first[1]);

  const more = '.ribbon-panel.active details.group-more:not([hidden])';
  await page.click(more + ' > summary');
  await page.keyboard.press('Escape');
  assert.deepEqual(await page.evaluate((sel) => [document.querySelector(sel).open, document.activeElement === document.querySelector(sel + ' > summary'),
    document.querySelector('.ribbon').classList.contains('is-open')], more), [false, true, true]);
  await page.keyboard.press('Escape');
  assert.deepEqual([(await look(page)).state, await page.evaluate(() => document.activeElement.id)], ['collapsed', 'slide-title']);

  // Folding with the focus on the toggle hands it to the active tab.
  await page.keyboard.press('Control+F1');
  await page.focus('.ribbon-collapse-btn');
  await page.keyboard.press('Enter');
  assert.deepEqual([(await look(page)).state, await page.evaluate(() => document.activeElement.dataset.tab)], ['collapsed', 'home']);
  await page.close();
});

test('with storage that cannot be used the ribbon still folds, for as long as the page lives', LIMIT, async () => {
  const { page, pageErrors } = await started('0', { lockedStorage: true });
  assert.equal((await look(page)).state, 'expanded');
  await page.keyboard.press('Control+F1');
  assert.deepEqual(await look(page), { ...COLLAPSED, stored: 'unreadable' });
  await page.click(tab('home'));
  assert.equal((await look(page)).state, 'collapsed open');
  assert.deepEqual(pageErrors, []);
  await page.close();
});
