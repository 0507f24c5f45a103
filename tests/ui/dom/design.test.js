'use strict';
// The Design tab's design tokens and style sheet on the main page in
// headless Chromium, over the browser stand-in deck with the recording gate
// in front of it: a tokens file that reads but holds nothing usable, one
// that does, the exports' dialog arguments, the token rows' own controls,
// and a style sheet the host refuses.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');

const LIMIT = { timeout: 180000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

function rewrite(html) {
  const host = '<script defer src="deckio.js"></script>';
  return html.replace(host, host + '\n  <script defer src="/fixtures/editor-host.js"></script>');
}

async function editorPage() {
  const opened = await browser.open('/index.html', { rewrite });
  const { page } = opened;
  await page.waitForFunction(() => document.readyState === 'complete' && typeof Editor === 'object');
  await page.evaluate(async () => {
    document.getElementById('editor').classList.remove('hidden');
    const slide = '<!DOCTYPE html>\n<html>\n<head>\n<style>\nh1 { color: var(--od-accent); }\n</style>\n</head>\n<body>\n<h1>One</h1>\n</body>\n</html>\n';
    await Editor.openEditor(__host.real.seed({ title: 'Plan', slides: [{ title: 'One', html: slide }] }));
  });
  return opened;
}

const said = (page) => page.evaluate(() => __host.said.slice());
async function waitSaid(page, words) {
  try {
    await page.waitForFunction((w) => __host.said.includes(w), words, { timeout: 20000 });
  } catch (err) {
    throw new Error('not said: ' + words + '; said: ' + JSON.stringify(await said(page)));
  }
}
const themeWrites = (page) => page.evaluate(() => __host.named('update_manifest_metadata').map((c) => c.args.theme));
const click = (page, selector) => page.evaluate((s) => document.querySelector(s).click(), selector);

async function importFile(page, name, text) {
  await page.setInputFiles('#tokens-import-file', { name, mimeType: 'text/plain', buffer: Buffer.from(text) });
}

test('a tokens file is read through the deck\'s own names, and one with nothing usable writes no theme', LIMIT, async () => {
  const { page, pageErrors } = await editorPage();
  await click(page, '#btn-design-tokens');
  assert.equal(await page.evaluate(() => document.getElementById('tokens-modal').classList.contains('hidden')), false);
  assert.equal(await page.locator('#tokens-list .tokens-row').count(), 12);

  // Reads, but nothing in it can be used: an info toast, and no write.
  await importFile(page, 'bad.css', ':root { --od-accent: tomato; --od-radius-scale: 3; --od-shadow: 0 0 9px red; }');
  await waitSaid(page, 'info: Read 0 design tokens, 3 not used (Accent: not a hex colour; Corner scale: not one OvraDeck offers; ' +
    'Shadow: not one OvraDeck offers)');
  assert.deepEqual(await themeWrites(page), []);
  assert.equal(await page.evaluate(() => document.getElementById('tokens-import-file').value), '', 'cleared for the same file again');

  // Not a tokens file at all: the module's sentence, unchanged.
  await importFile(page, 'empty.json', '{}');
  await waitSaid(page, 'error: No OvraDeck design tokens found in that file.');
  assert.deepEqual(await themeWrites(page), []);

  // Two usable tokens and one not: both go to the deck in one write.
  const file = JSON.stringify({ color: { accent: { $value: '#ABC' }, secondary: { $value: 'teal' } },
    font: { heading: { $value: 'x', $extensions: { ovraoffice: { choice: 'georgia' } } } } });
  await importFile(page, 'tokens.json', file);
  await waitSaid(page, 'info: Read 2 design tokens, 1 not used (Secondary: not a hex colour)');
  const writes = await themeWrites(page);
  assert.equal(writes.length, 1);
  assert.deepEqual(writes[0], { background: '#ffffff', foreground: '#16181d', accent: '#aabbcc', secondary: '#5b3fa8', font_heading: 'georgia' });
  assert.equal(await page.inputValue('#theme-accent'), '#aabbcc');
  const heading = await page.evaluate(() => {
    const row = document.querySelector('#tokens-list .tokens-row[data-token="--od-font-heading"]');
    return [row.querySelector('select').value, row.querySelector('.tokens-value').textContent, !!row.querySelector('.tokens-note')];
  });
  assert.deepEqual(heading, ['georgia', "Georgia, 'Times New Roman', serif", false]);
  assert.deepEqual(pageErrors, []);
});

test('exports name the deck and their kind, a cancelled dialog says nothing, and a row\'s menu writes its choice', LIMIT, async () => {
  const { page, pageErrors } = await editorPage();
  await click(page, '#btn-design-tokens');
  await click(page, '#tokens-export-json');
  await click(page, '#tokens-export-css');
  await page.waitForFunction(() => __host.named('save_export_file').length === 2);
  const sent = await page.evaluate(() => __host.named('save_export_file').map((c) => ({
    text: new TextDecoder().decode(new Uint8Array(c.args.data)), defaultName: c.args.defaultName,
    filterName: c.args.filterName, filterExt: c.args.filterExt,
  })));
  const expected = await page.evaluate(() => {
    const deps = { themeCss: DeckIO.themeCss };
    const theme = { background: '#ffffff', foreground: '#16181d', accent: '#c23049', secondary: '#5b3fa8' };
    return [DeckTokens.toJson(theme, deps), DeckTokens.toCss(theme, deps)];
  });
  assert.deepEqual(sent, [
    { text: expected[0], defaultName: 'Plan-tokens.json', filterName: 'Design tokens', filterExt: ['json'] },
    { text: expected[1], defaultName: 'Plan-tokens.css', filterName: 'Style sheet', filterExt: ['css'] },
  ]);
  // The stand-in's dialog answers as cancelled.
  assert.deepEqual(await said(page), []);

  await page.selectOption('#tokens-list .tokens-row[data-token="--od-radius-scale"] select', 'round');
  await waitSaid(page, 'success: Theme applied to all slides');
  assert.equal((await themeWrites(page)).pop().radius, 'round');
  assert.equal(await page.inputValue('#theme-effects'), 'rounded');
  await page.waitForFunction(() => document.querySelector('#tokens-list .tokens-row[data-token="--od-radius-scale"] .tokens-value').textContent === '1.8');

  // A refused copy says so, with the text that was not copied.
  await page.evaluate(() => {
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: () => Promise.reject(new Error('no')) } });
    document.execCommand = () => false;
  });
  await click(page, '#tokens-list .tokens-row[data-token="--od-accent"] button.btn-secondary');
  await waitSaid(page, 'error: Could not copy: var(--od-accent)');
  assert.deepEqual(pageErrors, []);
});

test('a style sheet the host refuses keeps the dialog open with its text', LIMIT, async () => {
  const { page, pageErrors } = await editorPage();
  await click(page, '#btn-global-css');
  await page.waitForFunction(() => !document.getElementById('global-css-modal').classList.contains('hidden'));
  await page.evaluate(() => {
    document.querySelector('#global-css-modal .CodeMirror').CodeMirror.setValue('h1 { color: red; }');
    __host.fail('save_global_css', 'the disk is full');
  });
  await click(page, '#global-css-save');
  await waitSaid(page, 'error: Failed to save global CSS: the disk is full');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('global-css-modal').classList.contains('hidden'),
    document.querySelector('#global-css-modal .CodeMirror').CodeMirror.getValue()]), [false, 'h1 { color: red; }']);

  await page.evaluate(() => __host.heal('save_global_css'));
  await click(page, '#global-css-save');
  await waitSaid(page, 'success: Global CSS saved');
  assert.equal(await page.evaluate(() => document.getElementById('global-css-modal').classList.contains('hidden')), true);
  assert.equal(await page.evaluate(() => __host.real.invoke('get_global_css')), 'h1 { color: red; }');
  assert.deepEqual(pageErrors, []);
});
