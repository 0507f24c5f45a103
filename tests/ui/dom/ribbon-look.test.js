'use strict';
// How the ribbon's panels lie on the page: one height whichever tab is
// open, only the open panel seen and clickable, the File tab's brand fill,
// the contextual tabs' accent and dot, and an open More hanging over the
// slide list and taking the clicks there.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');

const LIMIT = { timeout: 90000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

async function shown(width, theme) {
  const opened = await browser.open('/index.html');
  await opened.page.setViewportSize({ width, height: 720 });
  await opened.page.waitForFunction(() => document.readyState === 'complete' && window.RibbonFit);
  await opened.page.evaluate((dark) => {
    if (dark) document.documentElement.dataset.theme = 'dark';
    document.getElementById('editor').classList.remove('hidden');
    document.getElementById('backstage').classList.add('hidden');
    RibbonFit.layout();
  }, theme === 'dark');
  return opened;
}

const activate = (tab) => {
  for (const e of document.querySelectorAll('.ribbon-tab, .ribbon-panel')) e.classList.toggle('active', e.dataset.tab === tab);
  for (const e of document.querySelectorAll('.ribbon-tab.contextual')) e.classList.toggle('hidden', e.dataset.tab !== tab);
};

test('every tab leaves the ribbon as tall as it was, and only the open panel is seen or takes the pointer', LIMIT, async () => {
  for (const width of [1280, 720]) {
    const { page } = await shown(width);
    const got = await page.evaluate((fn) => {
      const activateTab = new Function('return (' + fn + ')')();
      return Array.from(document.querySelectorAll('.ribbon-panel')).map((p) => {
        activateTab(p.dataset.tab);
        const panels = Array.from(document.querySelectorAll('.ribbon-panel'));
        return [p.dataset.tab, document.querySelector('.ribbon').offsetHeight,
          panels.filter((q) => getComputedStyle(q).visibility === 'visible').map((q) => q.dataset.tab).join(),
          panels.filter((q) => getComputedStyle(q).pointerEvents !== 'none').map((q) => q.dataset.tab).join()];
      });
    }, activate.toString());
    const height = got[0][1];
    assert.ok(height > 60 && height < 140, 'ribbon height ' + height);
    assert.deepEqual(got, got.map(([tab]) => [tab, height, tab, tab]), 'at ' + width);
    await page.close();
  }
});

test('the File tab keeps the brand fill, open or not; a contextual tab shows the accent and a dot, in both palettes', LIMIT, async () => {
  // [palette, File ground, File ink, contextual ink, dot]
  const PALETTES = [
    ['light', 'rgb(240, 90, 26)', 'rgb(46, 18, 6)', 'rgb(168, 58, 6)', 'rgb(240, 90, 26)'],
    ['dark', 'rgb(240, 90, 26)', 'rgb(46, 18, 6)', 'rgb(255, 138, 34)', 'rgb(255, 138, 34)'],
  ];
  for (const [theme, ...want] of PALETTES) {
    const { page } = await shown(1280, theme);
    const got = await page.evaluate((fn) => {
      const activateTab = new Function('return (' + fn + ')')();
      const file = document.querySelector('.ribbon-tab[data-tab="file"]');
      const closed = getComputedStyle(file).backgroundColor;
      file.classList.add('active');
      const open = getComputedStyle(file).backgroundColor;
      file.classList.remove('active');
      activateTab('ctx-image');
      const ctx = document.querySelector('.ribbon-tab[data-tab="ctx-image"]');
      const dot = getComputedStyle(ctx, '::before');
      return [closed === open ? closed : closed + ' then ' + open, getComputedStyle(file).color, getComputedStyle(ctx).color,
        dot.backgroundColor, dot.borderRadius, getComputedStyle(ctx).display];
    }, activate.toString());
    assert.deepEqual(got, [...want, '50%', 'block'], theme);
    await page.close();
  }
});

test('an open More hangs over the slide list and takes the clicks there, also from a panel that scrolls sideways', LIMIT, async () => {
  const { page } = await shown(720);
  // [tab, whether its panel still overflows at 720 and scrolls]; the View
  // panel's title-bar choice is shown, as where the program draws its own
  // caption, and that panel then scrolls.
  for (const [tab, scrolls] of [['home', false], ['view', true]]) {
    const got = await page.evaluate(([fn, name]) => {
      document.getElementById('titlebar-mode').hidden = false;
      new Function('return (' + fn + ')')()(name);
      RibbonFit.layout();
      const panel = document.querySelector('.ribbon-panel.active');
      const more = panel.querySelector('details.group-more:not([hidden])');
      more.open = true;
      // The More places its menu when it hears its own toggle.
      return new Promise((resolve) => more.addEventListener('toggle', () => requestAnimationFrame(() => {
        const menu = more.querySelector('.group-more-menu').getBoundingClientRect();
        const list = document.getElementById('slide-panel').getBoundingClientRect();
        const x = Math.max(menu.left, list.left) + 4;
        const y = Math.min(menu.bottom, list.bottom) - 4;
        const overList = x < list.right && y > list.top;
        const hit = document.elementFromPoint(x, y);
        more.open = false;
        resolve([panel.classList.contains('ribbon-overflowing'), overList, !!hit.closest('.group-more-menu'),
          menu.left >= 8, menu.right <= innerWidth - 8]);
      }), { once: true }));
    }, [activate.toString(), tab]);
    assert.deepEqual(got, [scrolls, true, true, true, true], tab);
  }
  // The View panel scrolled sideways under an open More: its menu follows.
  const followed = await page.evaluate(async () => {
    const panel = document.querySelector('.ribbon-panel.active');
    const mores = Array.from(panel.querySelectorAll('details.group-more:not([hidden])'));
    const more = mores[mores.length - 1];
    const rights = () => [Math.round(more.querySelector('.group-more-menu').getBoundingClientRect().right),
      Math.round(more.getBoundingClientRect().right)];
    more.open = true;
    await new Promise((r) => more.addEventListener('toggle', r, { once: true }));
    const before = rights();
    panel.scrollLeft = panel.scrollWidth;
    await new Promise((r) => panel.addEventListener('scroll', r, { once: true }));
    return { before, after: rights(), moved: before[1] - rights()[1] };
  });
  assert.ok(followed.moved > 0, 'the panel scrolled: ' + JSON.stringify(followed));
  assert.deepEqual([followed.before[0] - followed.before[1], followed.after[0] - followed.after[1]], [0, 0],
    'the menu hangs from its More before and after: ' + JSON.stringify(followed));
  await page.close();
});
