'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');

const LIMIT = { timeout: 60000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

async function themePage(query, colorScheme) {
  const opened = await browser.open('/fixtures/ui-theme.html' + query, { colorScheme });
  await opened.page.evaluate(() => UiTheme.init());
  return opened;
}

const state = (page) => page.evaluate(async () => ({
  theme: document.documentElement.getAttribute('data-theme'),
  current: UiTheme.current,
  list: document.getElementById('ui-theme').value,
  stored: window.__OVRA_SHELL__ ? undefined : await DeckIO.invoke('get_setting', { key: 'uiTheme' }),
}));

// Switches the system preference and waits until the page has been told:
// a query made after the module's own hears of the change after it does.
async function flipSystem(page, colorScheme) {
  const before = await page.evaluate(() => {
    if (!window.__changes) {
      window.__changes = { count: 0 };
      matchMedia('(prefers-color-scheme: dark)').addEventListener('change', () => { window.__changes.count += 1; });
    }
    return window.__changes.count;
  });
  await page.emulateMedia({ colorScheme });
  await page.waitForFunction((n) => window.__changes.count > n, before);
}

const settle = (page) => page.evaluate(() => new Promise((r) => setTimeout(r, 0)));

test('the stored choice and the system preference decide the theme at start', LIMIT, async () => {
  const cases = [
    ['', 'dark', { theme: 'dark', current: 'system', list: 'system', stored: null }],
    ['', 'light', { theme: 'light', current: 'system', list: 'system', stored: null }],
    ['?stored=light', 'dark', { theme: 'light', current: 'light', list: 'light', stored: 'light' }],
    ['?stored=dark', 'light', { theme: 'dark', current: 'dark', list: 'dark', stored: 'dark' }],
    ['?stored=system', 'dark', { theme: 'dark', current: 'system', list: 'system', stored: 'system' }],
    ['?stored=blue', 'dark', { theme: 'dark', current: 'system', list: 'system', stored: 'blue' }],
    ['?stored=', 'light', { theme: 'light', current: 'system', list: 'system', stored: '' }],
  ];
  for (const [query, scheme, expected] of cases) {
    const { page } = await themePage(query, scheme);
    assert.deepEqual(await state(page), expected, query + ' with the system ' + scheme);
    await page.close();
  }
});

test('while the choice is "system" the page follows the system without a reload', LIMIT, async () => {
  const { page } = await themePage('', 'dark');
  await flipSystem(page, 'light');
  assert.equal((await state(page)).theme, 'light');
  await flipSystem(page, 'dark');
  assert.equal((await state(page)).theme, 'dark');
  assert.deepEqual(await page.evaluate(() => window.__themePaints), ['dark', 'light', 'dark']);
  await page.close();
});

test('a stored light or dark ignores changes of the system preference', LIMIT, async () => {
  const { page } = await themePage('?stored=light', 'dark');
  await flipSystem(page, 'light');
  await flipSystem(page, 'dark');
  assert.equal((await state(page)).theme, 'light');
  assert.deepEqual(await page.evaluate(() => window.__themePaints), ['light']);
  await page.close();
});

test('choosing in the drop-down list stores the choice and paints it', LIMIT, async () => {
  const { page } = await themePage('?stored=blue', 'light');
  await page.selectOption('#ui-theme', 'dark');
  await settle(page);
  assert.deepEqual(await state(page), { theme: 'dark', current: 'dark', list: 'dark', stored: 'dark' });
  await page.selectOption('#ui-theme', 'system');
  await settle(page);
  assert.deepEqual(await state(page), { theme: 'light', current: 'system', list: 'system', stored: 'system' });
  assert.deepEqual(await page.evaluate(() => window.__themePaints), ['light', 'dark', 'light']);
  await page.close();
});

test('set paints, aligns the list, and stores unless told not to', LIMIT, async () => {
  const { page } = await themePage('?stored=dark', 'dark');
  await page.evaluate(() => UiTheme.set('light', { save: false }));
  assert.deepEqual(await state(page), { theme: 'light', current: 'light', list: 'light', stored: 'dark' });
  await page.evaluate(() => UiTheme.set('dark'));
  assert.deepEqual(await state(page), { theme: 'dark', current: 'dark', list: 'dark', stored: 'dark' });
  await page.evaluate(() => UiTheme.set('purple'));
  assert.deepEqual(await state(page), { theme: 'dark', current: 'system', list: 'system', stored: 'system' });
  const readOnly = await page.evaluate(() => {
    try { UiTheme.current = 'light'; } catch (_) { /* strict callers get a TypeError */ }
    return [UiTheme.current, UiTheme.resolve()];
  });
  assert.deepEqual(readOnly, ['system', 'dark']);
  await page.close();
});

test('settings that cannot be read or stored are warnings, and the theme still applies', LIMIT, async () => {
  const { page, consoleLines } = await themePage('?shell=failing', 'dark');
  assert.equal((await state(page)).theme, 'dark');
  await page.evaluate(() => UiTheme.set('light'));
  assert.equal((await state(page)).theme, 'light');
  const calls = await page.evaluate(() => window.__shellCalls);
  assert.deepEqual(calls, [
    ['get_setting', { key: 'uiTheme' }],
    ['set_setting', { key: 'uiTheme', value: 'light' }],
  ]);
  const warnings = consoleLines.filter((l) => l.type === 'warning').map((l) => l.text);
  assert.deepEqual(warnings, [
    '[ovradeck] could not read ui theme: settings are out of reach',
    '[ovradeck] could not persist ui theme: settings are out of reach',
  ]);
  await page.close();
});
