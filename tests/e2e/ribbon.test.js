'use strict';
// The ribbon and the dialogs in the program's own WebKitGTK view, with the
// desktop drawing the caption. The editor is shown, tabs are switched and
// the ribbon folded the way the editor will do it; screenshots of every
// tab light and dark at 1280x720, Home and View at 720x480 with a More
// open, the folded ribbon's overlay, and three dialogs
// (build/e2e-shots/ribbon-*.png).

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');

let display;
let app;
let windowId;

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay();
  // The desktop's own frame: the window's sizes here are the system
  // window's, which the page's caption would widen by its resize border.
  const home = makeHome('ovra-e2e-ribbon-');
  const folder = path.join(home.config, 'com.ovraoffice.deck');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'settings.json'), JSON.stringify({ titlebar: 'system' }));
  app = await startApp({ display, home, binary: PROGRAM });
  windowId = await app.windowId();
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

const skipped = (t) => {
  if (app) return false;
  t.skip('ovradeck has no window layer in this build yet');
  return true;
};

async function size(width, height) {
  await app.xdotool('windowsize', windowId, String(width), String(height));
  await waitFor(width + 'x' + height, async () => (await app.run(() => [innerWidth, innerHeight])).value.join('x') === width + 'x' + height);
}

// Shows the tab's panel, as the editor's tab switching will, and waits for
// the fitting that follows.
async function openTab(tab, theme) {
  await app.run((name, dark) => {
    document.documentElement.setAttribute('data-theme', dark ? 'dark' : 'light');
    document.getElementById('editor').classList.remove('hidden');
    document.getElementById('backstage').classList.add('hidden');
    for (const e of document.querySelectorAll('.ribbon-tab, .ribbon-panel')) e.classList.toggle('active', e.dataset.tab === name);
    for (const e of document.querySelectorAll('.ribbon-tab.contextual')) e.classList.toggle('hidden', e.dataset.tab !== name);
    RibbonFit.layout();
    return null;
  }, tab, theme === 'dark');
}

const TABS = ['home', 'insert', 'design', 'arrange', 'format', 'animate', 'transitions', 'show', 'review', 'view',
  'ctx-shape', 'ctx-image', 'ctx-table', 'ctx-chart', 'ctx-equation'];

describe('the ribbon and the dialogs in the program', () => {
  it('every tab is drawn whole, light and dark, and keeps the ribbon one height', async (t) => {
    if (skipped(t)) return;
    await waitFor('the page', async () => (await app.run(() => document.readyState === 'complete' && !!window.RibbonFit)).value === true);
    await size(1280, 720);
    const shots = [];
    for (const theme of ['light', 'dark']) {
      const heights = new Set();
      for (const tab of TABS) {
        await openTab(tab, theme);
        const seen = await app.run(() => ({
          height: document.querySelector('.ribbon').offsetHeight,
          undrawn: Array.from(document.querySelectorAll('.ribbon-panel.active [data-icon]'))
            .filter((e) => e.getClientRects().length && !e.querySelector('svg')).map((e) => e.id || e.dataset.icon),
          overflowing: !!document.querySelector('.ribbon-panel.active.ribbon-overflowing'),
        }));
        heights.add(seen.value.height);
        assert.deepEqual([tab, seen.value.undrawn, seen.value.overflowing], [tab, [], false]);
        shots.push(await app.windowShot('ribbon-' + tab + '-' + theme + '-1280x720', windowId));
      }
      assert.equal(heights.size, 1, theme + ' heights ' + [...heights]);
    }
    for (const file of shots) assert.ok(fs.statSync(file).size > 5000, file);
  });

  it('narrow, Home and View shed into their Mores, and an open More hangs over the slide dock', async (t) => {
    if (skipped(t)) return;
    await size(720, 480);
    for (const tab of ['home', 'view']) {
      await openTab(tab, 'light');
      const seen = await app.run(() => {
        const more = document.querySelector('.ribbon-panel.active details.group-more:not([hidden])');
        more.open = true;
        const ids = Array.from(document.querySelectorAll('[id]')).map((e) => e.id);
        return { shed: document.querySelectorAll('.ribbon-panel.active .more-shed > *').length, twice: ids.filter((id, i) => ids.indexOf(id) !== i) };
      });
      assert.ok(seen.value.shed > 0, tab);
      assert.deepEqual(seen.value.twice, []);
      await waitFor('the More placed', async () => (await app.run(() => {
        const menu = document.querySelector('details.group-more[open] .group-more-menu').getBoundingClientRect();
        return menu.width > 0 && menu.left >= 8 && menu.right <= innerWidth - 8;
      })).value === true);
      await app.windowShot('ribbon-' + tab + '-more-720x480', windowId);
      await app.run(() => {
        for (const d of document.querySelectorAll('details.group-more[open]')) d.open = false;
        return null;
      });
    }
  });

  it('folded, the ribbon is its tab strip and a tab drops its panel over the document', async (t) => {
    if (skipped(t)) return;
    await size(1280, 720);
    await openTab('home', 'light');
    const folded = await app.run(() => {
      for (const tab of document.querySelectorAll('.ribbon-tab')) {
        tab.addEventListener('click', () => {
          if (tab.dataset.tab === 'file') return;
          for (const e of document.querySelectorAll('.ribbon-tab, .ribbon-panel')) e.classList.toggle('active', e.dataset.tab === tab.dataset.tab);
        });
      }
      const collapse = OvraRibbonCollapse.init({ storageKey: 'ovradeck.ribbonCollapsed' });
      const top = () => Math.round(document.querySelector('.editor-workspace').getBoundingClientRect().top);
      const open = top();
      collapse.collapse();
      const away = top();
      return { open, away, stored: localStorage.getItem('ovradeck.ribbonCollapsed') };
    });
    assert.ok(folded.value.away < folded.value.open, JSON.stringify(folded.value));
    assert.equal(folded.value.stored, '1');
    await app.windowShot('ribbon-folded-1280x720', windowId);
    await app.run(() => {
      document.querySelector('.ribbon-tab[data-tab="insert"]').click();
      return null;
    });
    await waitFor('the overlay', async () => (await app.run(() => document.querySelector('.ribbon').classList.contains('is-open'))).value === true);
    await app.windowShot('ribbon-folded-overlay-1280x720', windowId);
    await app.run(() => {
      OvraRibbonCollapse.init().expand();
      return null;
    });
  });

  it('the dialogs show whole over the editor', async (t) => {
    if (skipped(t)) return;
    await size(1280, 720);
    await openTab('home', 'light');
    for (const id of ['new-presentation-modal', 'find-modal', 'pdf-export-modal']) {
      const seen = await app.run((dialogId) => {
        for (const d of document.querySelectorAll('.modal')) d.classList.add('hidden');
        const d = document.getElementById(dialogId);
        d.classList.remove('hidden');
        const r = d.querySelector('.modal-content').getBoundingClientRect();
        return [r.top >= 0, r.left >= 0, r.bottom <= innerHeight, r.right <= innerWidth, r.width > 200];
      }, id);
      assert.deepEqual(seen.value, [true, true, true, true, true], id);
      await app.windowShot('ribbon-dialog-' + id + '-1280x720', windowId);
    }
    await app.run(() => {
      for (const d of document.querySelectorAll('.modal')) d.classList.add('hidden');
      return null;
    });
  });
});
