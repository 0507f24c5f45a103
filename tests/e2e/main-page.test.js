'use strict';
// The main page in the program's own WebKitGTK view: every file it names is
// served, the palettes switch as in Chromium, the slide frames carry their
// sandbox and the guard refuses none. Regions are revealed the way the page
// controller will, and screenshots of the start look and of the shell with
// the File page away are taken light and dark, at 1280x720 and 720x480
// (build/e2e-shots/main-*.png).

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
  const home = makeHome('ovra-e2e-main-page-');
  // The theme is stored before the program starts, as a user's would be;
  // the desktop's frame keeps the window's size the page's (the caption's
  // own looks are checked with the caption).
  const folder = path.join(home.config, 'com.ovraoffice.deck');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'settings.json'), JSON.stringify({ uiTheme: 'dark', titlebar: 'system' }));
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

describe('the main page in the program', () => {
  it('is served whole: no file it names is missing, and no frame is refused', async (t) => {
    if (skipped(t)) return;
    const got = await app.run(async () => {
      const names = [
        ...Array.from(document.scripts).map((s) => s.getAttribute('src')),
        ...Array.from(document.querySelectorAll('link[rel="stylesheet"]')).map((l) => l.getAttribute('href')),
      ];
      const imports = Array.from(document.styleSheets).flatMap((s) => Array.from(s.cssRules))
        .filter((r) => r instanceof CSSImportRule)
        // An import is written relative to the sheet that holds it.
        .map((r) => new URL(r.href, r.parentStyleSheet.href || document.baseURI).pathname);
      const answers = await Promise.all([...names, ...imports].map((n) => fetch(n).then((r) => [n, r.status], (e) => [n, String(e)])));
      return {
        missing: answers.filter(([, status]) => status !== 200),
        count: answers.length,
        sheetsRead: Array.from(document.styleSheets).filter((s) => s.href).every((s) => s.cssRules.length > 0),
        frames: Array.from(document.querySelectorAll('iframe')).map((f) => [f.id, f.getAttribute('sandbox'), f.hasAttribute('src')]),
        refusals: FrameGuard.violations().length,
        globals: [typeof DeckIO, typeof UiTheme, typeof ShellIcons, typeof Icons, typeof CodeMirror, typeof PptxGenJS],
        // The export libraries come when asked for, once however often asked.
        later: await Promise.all([DeckLibraries.exportLibraries(), DeckLibraries.exportLibraries()]).then(() => [
          typeof jspdf.jsPDF, typeof PptxGenJS, typeof html2canvas, typeof JSZip,
          document.querySelectorAll('script[src*="vendor/jspdf"], script[src*="vendor/pptxgenjs"], script[src*="vendor/html2canvas"]').length,
        ], (err) => String(err)),
      };
    });
    assert.deepEqual(got.value.missing, []);
    assert.ok(got.value.count > 20, JSON.stringify(got.value));
    assert.equal(got.value.sheetsRead, true);
    assert.deepEqual(got.value.frames, [
      ['frame-a', 'allow-scripts', false], ['frame-b', 'allow-scripts', false],
      ['visual-preview', 'allow-scripts', false], ['slide-preview', 'allow-scripts', false],
      // The chart dialog's preview runs no script at all.
      ['chart-preview', '', false],
    ]);
    assert.equal(got.value.refusals, 0);
    assert.deepEqual(got.value.globals, ['object', 'object', 'object', 'object', 'function', 'undefined']);
    assert.deepEqual(got.value.later, ['function', 'function', 'function', 'function', 3]);
    assert.doesNotMatch(app.output, /\[frame-guard\]|CONSOLE JS ERROR/);
  });

  it('shows the stored dark palette at once, light without the mark, and selects with the themed arrow', async (t) => {
    if (skipped(t)) return;
    await waitFor('the stored theme painted', async () =>
      (await app.run(() => document.documentElement.getAttribute('data-theme'))).value === 'dark');
    const got = await app.run(() => {
      const root = document.documentElement;
      const read = () => {
        const s = getComputedStyle(root);
        return [s.colorScheme, ...['--od-ui-bg', '--od-ui-accent', '--oo-ui-text', '--oo-chart-7', '--oo-ui-brand']
          .map((n) => s.getPropertyValue(n).trim())];
      };
      const select = document.getElementById('slide-transition');
      const arrow = () => decodeURIComponent(getComputedStyle(select).backgroundImage);
      const dark = [...read(), arrow().includes('stroke="#8899aa"')];
      root.removeAttribute('data-theme');
      const bare = [...read(), arrow().includes('stroke="#4d5666"')];
      root.setAttribute('data-theme', 'dark');
      return { dark, bare };
    });
    assert.deepEqual(got.value, {
      dark: ['dark', '#0f0c29', '#ff8a22', '#ffffff', '#9085e9', '#F05A1A', true],
      bare: ['light', '#f4f6fa', '#f05a1a', '#16181d', '#6250d6', '#F05A1A', true],
    });
  });

  it('looks finished, light and dark, wide and narrow', async (t) => {
    if (skipped(t)) return;
    const reveal = (withFilePage) => app.run((w) => {
      document.getElementById('editor').classList.remove('hidden');
      document.getElementById('backstage').classList.toggle('hidden', !w);
      return null;
    }, withFilePage);
    const size = async (width, height) => {
      await app.xdotool('windowsize', windowId, String(width), String(height));
      await waitFor(width + 'x' + height, async () =>
        (await app.run(() => [innerWidth, innerHeight])).value.join('x') === width + 'x' + height);
    };
    const shots = [];
    for (const theme of ['dark', 'light']) {
      if (theme === 'light') {
        assert.deepEqual(await app.deckio('set_setting', { key: 'uiTheme', value: 'light' }), { value: null });
        await app.run(() => {
          window.__beforeReload = true;
          location.reload();
          return null;
        });
        await waitFor('the page loaded again', async () =>
          (await app.run(() => !window.__beforeReload && document.readyState === 'complete').catch(() => ({}))).value === true);
        await waitFor('light painted', async () => (await app.run(() => document.documentElement.getAttribute('data-theme'))).value === 'light');
      }
      // The page controller starts on the editor shell with the File page
      // over it; nothing else of the page shows (the caption's top resize
      // strips draw nothing).
      await waitFor('the start look', async () => (await app.run(() => Array.from(document.body.children)
        .filter((e) => e.tagName !== 'SCRIPT' && e.tagName !== 'STYLE' && !e.classList.contains('oo-resize-edge') &&
          getComputedStyle(e).display !== 'none' && e.getBoundingClientRect().height > 0)
        .map((e) => e.id).join(' '))).value === 'editor');
      for (const [width, height] of [[1280, 720], [720, 480]]) {
        await size(width, height);
        for (const [look, withFilePage] of [['start', true], ['shell', false]]) {
          await reveal(withFilePage);
          // Nothing of the tab strip may fall outside the window.
          const strip = await app.run(() => {
            const last = document.querySelector('#btn-present-always').getBoundingClientRect();
            const cut = Array.from(document.querySelectorAll('.ribbon-tab:not(.hidden)')).filter((b) => b.scrollWidth > b.clientWidth + 1);
            return [Math.round(last.right) <= innerWidth, cut.map((b) => b.textContent)];
          });
          if (!withFilePage) assert.deepEqual(strip.value, [true, []], theme + ' ' + width);
          shots.push(await app.windowShot('main-' + look + '-' + theme + '-' + width + 'x' + height, windowId));
        }
      }
      await size(1280, 720);
    }
    for (const file of shots) assert.ok(fs.statSync(file).size > 5000, file);
  });
});
