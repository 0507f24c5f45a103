'use strict';
// The caption's page half over a stand-in bridge: which mode a start
// takes, the buttons it adds to the tab strip and what they do, what a
// press moves, a refused install, the Maximise report and the choice in
// the View tab. The real window does the rest (tests/e2e).

const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');

const LIMIT = { timeout: 60000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

async function caption(query) {
  const opened = await browser.open('/fixtures/titlebar.html?' + query);
  await opened.page.waitForFunction(() => document.documentElement.hasAttribute('data-titlebar'));
  return opened;
}

const buttons = (page) => page.evaluate(() =>
  Array.from(document.querySelectorAll('[data-oo-caption-host] > .oo-caption-buttons > button'))
    .map((b) => [b.className, b.getAttribute('aria-label'), b.type, b.tabIndex]));

test('the mode comes from the setting, else the host\'s default, else the system frame', LIMIT, async () => {
  const cases = [
    ['', 'integrated'],
    ['setting=system', 'system'],
    ['setting=integrated&default=false', 'integrated'],
    ['setting=sideways', 'integrated'],
    ['setting=sideways&default=false', 'system'],
    ['setting=fail', 'integrated'],
    ['default=fail', 'system'],
    ['window=none', 'system'],
    ['install=refuse', 'system'],
  ];
  for (const [query, want] of cases) {
    const { page, consoleLines } = await caption(query);
    await page.waitForFunction((w) => w === 'system' || !!document.querySelector('.oo-caption-max[aria-label]'), want);
    const got = await page.evaluate(() => [document.documentElement.getAttribute('data-titlebar'), OvraTitlebar.mode(),
      document.querySelectorAll('.oo-caption-btn').length, document.querySelectorAll('.oo-resize-edge').length]);
    const integrated = want === 'integrated';
    assert.deepEqual(got, [want, want, integrated ? 3 : 0, integrated ? 3 : 0], query);
    if (/refuse|none|fail/.test(query)) {
      assert.ok(consoleLines.some((l) => l.type === 'warning' && /^\[ovradeck:warn\]/.test(l.text)), query + ' logs a warning');
    }
    if (query === 'install=refuse') {
      const seen = await page.evaluate(() => window.__calls.filter((c) => /^titlebar_install|^background/.test(c)));
      assert.deepEqual(seen, ['titlebar_install'], 'the refused caption keeps nothing of its own');
    }
    await page.close();
  }
});

test('the integrated caption ends the tab strip with the window buttons, and each does its part', LIMIT, async () => {
  const { page, pageErrors } = await caption('');
  await page.waitForFunction(() => window.__calls.includes('titlebar_install'));
  assert.deepEqual(await buttons(page), [
    ['oo-caption-btn oo-caption-min', 'Minimise', 'button', -1],
    ['oo-caption-btn oo-caption-max', 'Maximise', 'button', -1],
    ['oo-caption-btn oo-caption-close', 'Close', 'button', -1],
  ]);
  const root = await page.evaluate(() => ['data-titlebar-mount', 'data-caption-platform', 'data-caption-style', 'data-window-maximized']
    .map((a) => document.documentElement.getAttribute(a)));
  assert.deepEqual(root, ['host', 'windows', 'system', 'false']);
  // The buttons are the strip's last children, 46 by 32, at its right end.
  const box = await page.evaluate(() => {
    const strip = document.querySelector('[data-oo-caption-host]').getBoundingClientRect();
    const group = document.querySelector('.oo-caption-buttons');
    return [group === group.parentElement.lastElementChild, group.getBoundingClientRect().right === strip.right,
      Array.from(group.children).map((b) => [b.offsetWidth, b.offsetHeight])];
  });
  assert.deepEqual(box, [true, true, [[46, 32], [46, 32], [46, 32]]]);

  const calls = async (fn) => {
    await page.evaluate(() => { window.__calls.length = 0; });
    await fn();
    return page.evaluate(() => window.__calls.filter((c) => !/^titlebar_(set_max_button|max_hovered)/.test(c)));
  };
  const at = async (selector) => {
    const b = await page.locator(selector).boundingBox();
    return [b.x + b.width / 2, b.y + b.height / 2];
  };
  const [dx, dy] = await at('.oo-titlebar-drag');
  const cases = [
    ['a press on the empty strip moves the window', () => page.mouse.click(dx, dy), ['startDragging']],
    ['a press on a tab does not', async () => page.mouse.click(...(await at('[data-tab="home"]'))), []],
    ['nor a press on the Present button', async () => page.mouse.click(...(await at('#btn-present-always'))), []],
    ['a right press does not', () => page.mouse.click(dx, dy, { button: 'right' }), []],
    ['Minimise', async () => page.mouse.click(...(await at('.oo-caption-min'))), ['minimize']],
    ['Close', async () => page.mouse.click(...(await at('.oo-caption-close'))), ['close']],
    ['the top edge', () => page.mouse.click(640, 2), ['resize North']],
    ['the top-left corner', () => page.mouse.click(3, 2), ['resize NorthWest']],
    ['the top-right corner', () => page.mouse.click(1277, 2), ['resize NorthEast']],
    ['a double click maximises', () => page.mouse.dblclick(dx, dy), ['startDragging', 'toggleMaximize']],
  ];
  for (const [what, act, want] of cases) assert.deepEqual(await calls(act), want, what);

  // Maximised: the button says Restore, the root says so, the top strips go.
  await page.waitForFunction(() => document.documentElement.getAttribute('data-window-maximized') === 'true');
  assert.deepEqual(await page.evaluate(() => [document.querySelector('.oo-caption-max').getAttribute('aria-label'),
    getComputedStyle(document.querySelector('.oo-resize-n')).display,
    document.documentElement.style.getPropertyValue('--oo-caption-inset')]), ['Restore', 'none', '0px']);
  assert.deepEqual(await calls(async () => page.mouse.click(...(await at('.oo-caption-max')))), ['toggleMaximize']);
  await page.waitForFunction(() => document.documentElement.getAttribute('data-window-maximized') === 'false');
  assert.equal(await page.evaluate(() => document.querySelector('.oo-caption-max').getAttribute('aria-label')), 'Maximise');

  // The window's background follows the page's.
  const colours = await calls(() => page.evaluate(async () => {
    document.body.style.background = 'rgb(10, 20, 30)';
    await new Promise((r) => setTimeout(r, 0));
    document.documentElement.setAttribute('data-theme', 'dark');
    await new Promise((r) => setTimeout(r, 0));
  }));
  assert.deepEqual(colours, ['background [10,20,30,255]']);
  assert.deepEqual(pageErrors, []);
  await page.close();
});

test('the host hears where Maximise is, and nothing while the caption is withdrawn', LIMIT, async () => {
  const { page } = await caption('');
  await page.waitForFunction(() => window.__calls.includes('titlebar_install'));
  const reports = () => page.evaluate(() => window.__calls.filter((c) => c.startsWith('titlebar_set_max_button')).map((c) => JSON.parse(c.slice(24))));
  await page.waitForFunction(() => window.__calls.some((c) => c.startsWith('titlebar_set_max_button')));
  const max = await page.evaluate(() => {
    const r = document.querySelector('.oo-caption-max').getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  });
  assert.deepEqual((await reports()).pop(), max);
  assert.equal(await page.evaluate(() => document.documentElement.style.getPropertyValue('--oo-caption-height')),
    (await page.evaluate(() => document.querySelector('[data-oo-caption-host]').getBoundingClientRect().height)) + 'px');
  await page.evaluate(() => { window.__calls.length = 0; OvraTitlebar.suppress(true); });
  await page.waitForFunction(() => window.__calls.some((c) => c.startsWith('titlebar_set_max_button')));
  assert.deepEqual((await reports()).pop(), { x: 0, y: 0, width: 0, height: 0 });
  assert.equal(await page.evaluate(() => document.documentElement.getAttribute('data-caption-suppressed')), 'true');
  await page.evaluate(() => { window.__calls.length = 0; OvraTitlebar.suppress(false); });
  await page.waitForFunction(() => window.__calls.some((c) => c.startsWith('titlebar_set_max_button')));
  assert.deepEqual((await reports()).pop(), max);
  // The File page starts below the caption.
  assert.equal(await page.evaluate(() => {
    document.getElementById('backstage').hidden = false;
    return getComputedStyle(document.getElementById('backstage')).top;
  }), await page.evaluate(() => document.documentElement.style.getPropertyValue('--oo-caption-height')));
  await page.evaluate(() => OvraTitlebar.setTitle('Quarterly <b>review</b>'));
  assert.equal(await page.evaluate(() => document.querySelector('.oo-titlebar-title').innerHTML), 'Quarterly &lt;b&gt;review&lt;/b&gt;');
  await page.close();
});

test('choosing the System bar stores it for the next start and keeps this window\'s caption', LIMIT, async () => {
  const { page } = await caption('');
  await page.waitForFunction(() => !document.getElementById('titlebar-mode').hidden);
  assert.equal(await page.evaluate(() => document.getElementById('titlebar-mode').value), 'integrated');
  await page.evaluate(() => { window.__calls.length = 0; });
  await page.selectOption('#titlebar-mode', 'system');
  await page.waitForFunction(() => window.__toasts.length > 0);
  assert.deepEqual(await page.evaluate(() => [window.__toasts, window.__calls.filter((c) => c.startsWith('set_setting')),
    document.documentElement.getAttribute('data-titlebar'), document.querySelectorAll('.oo-caption-btn').length]),
  [['Title bar changes when OvraDeck next starts'], ['set_setting {"key":"titlebar","value":"system"}'], 'integrated', 3]);
  await page.evaluate(() => { window.__calls.length = 0; OvraTitlebar.setMode('sideways'); });
  assert.deepEqual(await page.evaluate(() => window.__calls), []);
  await page.close();

  // Where the host offers no integrated caption, the choice is not shown.
  const other = await caption('default=false');
  await other.page.waitForFunction(() => window.__calls.filter((c) => c === 'titlebar_default').length >= 2);
  assert.equal(await other.page.evaluate(() => document.getElementById('titlebar-mode').hidden), true);
  await other.page.close();
});
