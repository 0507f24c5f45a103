'use strict';
// The main page as browser checks of the editor open it: the page with the
// browser stand-in host and stand-ins written in, at one size, a deck seeded
// and opened in the editor. The page counts the canvas frame's loads in
// `__loads`, keeps the copy last loaded in `__loaded`, and lists every
// selection report in `__reports` ({tag, role, path, also, rect}, or null).

const { canvasSettled } = require('./canvas-frame.js');
const { EDITOR_SCRIPTS } = require('../../shared/main-page.js');

// The tag of the editor's first file: the stand-ins go in before it.
const EDITOR_TAG = '<script defer src="' + EDITOR_SCRIPTS[0] + '.js"></script>';

function standInRewrite(html) {
  const host = '<script defer src="deckio.js"></script>';
  const editor = EDITOR_TAG;
  return html
    .replace(host, host + '\n  <script defer src="/fixtures/editor-host.js"></script>')
    .replace(editor, '<script defer src="/fixtures/editor-standins.js"></script>\n  ' + editor);
}

// `deck` is the stand-in host's seed; `beforeOpen(page)` runs once the page
// is ready, before the deck is opened.
async function editorPage(browser, deck, { beforeOpen } = {}) {
  const opened = await browser.open('/index.html', { rewrite: standInRewrite });
  const { page } = opened;
  await page.waitForFunction(() => document.readyState === 'complete' && typeof Editor === 'object' &&
    !!window.__backstage && typeof window.__backstage.onOpen === 'function');
  await page.setViewportSize({ width: 1400, height: 900 });
  if (beforeOpen) await beforeOpen(page);
  await page.evaluate(async (seed) => {
    const frame = document.getElementById('visual-preview');
    window.__loads = 0;
    window.__loaded = null;
    frame.addEventListener('load', () => {
      window.__loads += 1;
      window.__loaded = frame.srcdoc;
    });
    window.__reports = [];
    Editor.onCanvasSelect((d) => window.__reports.push(d
      ? { tag: d.tag, role: d.role, path: d.path, also: (d.also || []).length, rect: d.rect } : null));
    document.getElementById('editor').classList.remove('hidden');
    await Editor.openEditor(__host.real.seed(seed));
  }, deck);
  await canvasSettled(page);
  return opened;
}

module.exports = { EDITOR_TAG, standInRewrite, editorPage };
