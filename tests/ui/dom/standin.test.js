'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');

const LIMIT = { timeout: 60000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

// Shows stand-in slides the way the viewer does, in sandboxed frames, and
// answers what each frame's document shows.
async function shownSlides(page) {
  await page.evaluate(async () => {
    const stage = document.getElementById('stage');
    stage.textContent = '';
    const total = await DeckIO.invoke('get_total_slides');
    for (let index = 0; index < total; index += 1) {
      const frame = document.createElement('iframe');
      frame.setAttribute('sandbox', 'allow-scripts');
      const loaded = new Promise((resolve) => frame.addEventListener('load', resolve, { once: true }));
      frame.srcdoc = await DeckIO.invoke('get_slide', { index });
      stage.appendChild(frame);
      await loaded;
    }
  });
  const shown = [];
  for (const element of await page.$$('#stage iframe')) {
    const frame = await element.contentFrame();
    shown.push(await frame.evaluate(() => ({
      heading: document.querySelector('h1').textContent,
      number: (document.querySelector('[data-od-field="slide-number"]') || {}).textContent || null,
      footer: (document.querySelector('[data-od-field="footer-text"]') || {}).textContent || null,
      accent: getComputedStyle(document.documentElement).getPropertyValue('--od-accent').trim(),
    })));
  }
  return shown;
}

test('slides made by the stand-in render with their theme and furniture in sandboxed frames', LIMIT, async () => {
  const { page, pageErrors } = await browser.open('/fixtures/standin.html');
  await page.evaluate(async () => {
    DeckIO.seed();
    await DeckIO.invoke('add_slide', { title: 'Second <b>' });
    await DeckIO.invoke('update_manifest_metadata', { theme: { accent: '#123456' } });
    await DeckIO.invoke('set_deck_fields', { fields: { footer: 'ACME & Co', show_slide_number: true } });
  });
  assert.deepEqual(await shownSlides(page), [
    { heading: 'Title', number: '1 / 2', footer: 'ACME & Co', accent: '#123456' },
    { heading: 'Second <b>', number: '2 / 2', footer: 'ACME & Co', accent: '#123456' },
  ]);

  await page.evaluate(() => DeckIO.invoke('reorder_slides', { newOrder: [1, 0] }));
  assert.deepEqual((await shownSlides(page)).map((s) => [s.heading, s.number]), [['Second <b>', '1 / 2'], ['Title', '2 / 2']]);
  assert.deepEqual(pageErrors, []);
});
