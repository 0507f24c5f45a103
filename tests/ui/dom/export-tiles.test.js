'use strict';
// The File page's Save to a folder and Audio tiles in headless Chromium,
// over the browser stand-in deck with the recording gate in front of it:
// the order of the host calls, what a cancelled dialog, an answer and a
// refusal each say, and the Audio tile showing only with a track.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');
const { editorPage } = require('../lib/editor-page.js');

const LIMIT = { timeout: 120000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

const DECK = {
  title: 'Q3 review',
  slides: [{ title: 'One', html: '<!DOCTYPE html><html><body><h1>One</h1></body></html>' }],
};

const toasts = (page) => page.evaluate(() => __host.said.slice());
const commands = (page, names) => page.evaluate((n) => __host.calls.filter((c) => n.includes(c.cmd)).map((c) =>
  c.cmd + (c.cmd === 'export_to_folder' ? ' ' + c.args.destination : '')), names);
const click = (page, id) => page.evaluate((i) => document.getElementById(i).click(), id);

async function typeInBody(page, words) {
  await page.evaluate(() => {
    if (document.getElementById('status-mode').textContent !== 'Split') document.getElementById('view-split').click();
    const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
    cm.focus();
    cm.setCursor(cm.lineCount(), 0);
  });
  await page.keyboard.type(words);
}

async function clearCalls(page) {
  await page.evaluate(() => {
    __host.calls.length = 0;
    __host.said.length = 0;
  });
}

// The open slide's commit, in a deck that has no file of its own yet.
const COMMITTED = 'info: Not saved yet: this deck has no file. Use File > Save As.';
const FOLDER_ROAD = ['save_slide', 'save_presentation', 'choose_export_folder', 'export_to_folder'];

test('Save to a folder commits the slide, saves, asks for the folder and writes there', LIMIT, async () => {
  const { page, pageErrors } = await editorPage(browser, DECK);
  const tile = await page.evaluate(() => {
    const b = document.getElementById('btn-file-export-folder');
    return [b.disabled, b.title];
  });
  assert.deepEqual(tile, [false, '']);

  const cases = [
    {
      what: 'the dialog cancelled, as the stand-in answers',
      setup: () => {},
      calls: ['save_slide', 'save_presentation', 'choose_export_folder'],
      said: [COMMITTED],
    },
    {
      what: 'a folder chosen',
      setup: () => __host.answer('choose_export_folder', '/home/ann/Talk export'),
      calls: FOLDER_ROAD.slice(0, 3).concat(['export_to_folder /home/ann/Talk export']),
      said: [COMMITTED, 'success: Exported to folder'],
    },
    {
      what: 'the host refusing the folder',
      setup: () => __host.fail('export_to_folder', 'Destination was not chosen as an export folder: /home/ann'),
      calls: FOLDER_ROAD.slice(0, 3).concat(['export_to_folder /home/ann/Talk export']),
      said: [COMMITTED, 'error: Failed to export: Destination was not chosen as an export folder: /home/ann'],
    },
    {
      what: 'the deck not saved',
      setup: () => __host.fail('save_presentation', 'No presentation loaded'),
      calls: ['save_slide', 'save_presentation'],
      said: [COMMITTED, 'error: Failed to export: No presentation loaded'],
    },
    {
      what: 'the open slide not written',
      setup: () => __host.fail('save_slide', 'disk full'),
      calls: ['save_slide'],
      said: ['error: Failed to save: disk full'],
    },
  ];
  for (const c of cases) {
    await page.evaluate(() => {
      for (const name of ['save_slide', 'save_presentation', 'export_to_folder']) __host.heal(name);
    });
    await page.evaluate(`(${c.setup})()`);
    await typeInBody(page, 'x');
    await clearCalls(page);
    await click(page, 'btn-file-export-folder');
    await page.waitForFunction((n) => __host.said.length >= n, c.said.length);
    assert.deepEqual(await commands(page, FOLDER_ROAD), c.calls, c.what);
    assert.deepEqual(await toasts(page), c.said, c.what);
  }

  // With nothing unsaved the slide is not written again.
  await page.evaluate(() => {
    for (const name of ['save_slide', 'save_presentation', 'export_to_folder']) __host.heal(name);
  });
  assert.equal(await page.evaluate(() => Editor.saveCurrentSlide()), true);
  await clearCalls(page);
  await click(page, 'btn-file-export-folder');
  await page.waitForFunction(() => __host.said.length >= 1);
  assert.deepEqual(await commands(page, FOLDER_ROAD), FOLDER_ROAD.slice(1, 3).concat(['export_to_folder /home/ann/Talk export']));
  assert.deepEqual(await toasts(page), ['success: Exported to folder']);
  assert.deepEqual(pageErrors, []);
});

test('the Audio tile shows only with a track, and says what its export did', LIMIT, async () => {
  const shown = (page) => page.evaluate(() => {
    const b = document.getElementById('btn-file-export-audio');
    return !b.hidden && getComputedStyle(b).display !== 'none' && !b.disabled;
  });
  const without = await editorPage(browser, DECK);
  // Settled once the Slide Show tab has asked about the track.
  await without.page.waitForFunction(() => __host.calls.some((c) => c.cmd === 'get_narration'));
  assert.equal(await shown(without.page), false);
  await without.page.close();

  const track = { file: 'audio/narration-ab12cd34.webm', duration_seconds: 3 };
  const { page, pageErrors } = await editorPage(browser, Object.assign({ narration: track }, DECK));
  await page.waitForFunction(() => !document.getElementById('btn-file-export-audio').hidden);
  assert.equal(await shown(page), true);

  const cases = [
    { what: 'cancelled, as the stand-in answers', setup: () => {}, said: [] },
    { what: 'written', setup: () => __host.answer('export_narration', '/home/ann/Q3 review.webm'), said: ['success: Audio exported.'] },
    { what: 'refused', setup: () => __host.fail('export_narration', 'File not found in archive: audio/x.webm'),
      said: ['error: File not found in archive: audio/x.webm'] },
  ];
  for (const c of cases) {
    await page.evaluate(`(${c.setup})()`);
    await clearCalls(page);
    // The answer is held until the click has been taken, then let go. The
    // stand-in answers without a timer, so the tile's notice, if any, is
    // there by the page's next turn.
    await page.evaluate(() => __host.hold('export_narration'));
    await click(page, 'btn-file-export-audio');
    await page.waitForFunction(() => __host.waiting('export_narration') === 1);
    await page.evaluate(() => __host.release('export_narration'));
    assert.deepEqual(await toasts(page), c.said, c.what);
  }
  assert.deepEqual(pageErrors, []);
});
