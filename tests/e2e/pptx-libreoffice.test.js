'use strict';
// The PowerPoint writer's package opened by another reader: a fixture deck
// laid out and described in headless Chromium, mapped and built, is
// converted by LibreOffice Impress to a PDF of one page per slide; each
// page's text holds its slide's words, and each page is drawn beside the
// same slide in Chromium for a person to look at. A deck of hostile values
// opens too.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { after, before, describe, it } = require('node:test');
const { SHOTS } = require('./lib/app');
const { missingTools, toPdf, pageCount, pageText } = require('./lib/libreoffice.js');
const { startBrowser } = require('../ui/lib/browser.js');
const { buildFixture, SLIDES } = require('../ui/lib/pptx-fixture.js');
const { E, slide, deck, text } = require('../ui/lib/pptx-package.js');

const why = missingTools();

let work;
let browser;
let built;

before(async () => {
  if (why) return;
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'ovra-pptx-lo-'));
  browser = await startBrowser();
  built = await buildFixture(browser);
});

after(async () => {
  if (browser) await browser.stop();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

describe('the built package in LibreOffice Impress', { timeout: 600000 }, () => {
  it('converts to a PDF of one page per slide, each page holding its slide\'s words', async (t) => {
    if (why) {
      assert.ok(!process.env.CI, why);
      return t.skip(why);
    }
    assert.deepEqual(built.stats.failed, []);
    const file = path.join(work, 'fixture.pptx');
    fs.writeFileSync(file, built.data);
    const pdf = await toPdf(file, work, { hidden: true });
    assert.equal(pageCount(pdf), SLIDES.length);
    for (const [k, s] of SLIDES.entries()) {
      const words = pageText(pdf, k + 1);
      for (const w of s.words) assert.ok(words.includes(w), `page ${k + 1} lacks "${w}": ${words}`);
    }
    // Each page beside the same slide in Chromium, for a person to look at.
    spawnSync('pdftoppm', ['-r', '72', '-png', pdf, path.join(work, 'page')]);
    const shown = fs.readdirSync(work).filter((f) => /^page-\d+\.png$/.test(f)).sort();
    assert.equal(shown.length, SLIDES.length);
    fs.mkdirSync(SHOTS, { recursive: true });
    const { page } = await browser.open('/fixtures/modules.html');
    await page.setViewportSize({ width: 1920 + 30, height: 540 + 40 });
    for (const [k, name] of shown.entries()) {
      const lo = 'data:image/png;base64,' + fs.readFileSync(path.join(work, name)).toString('base64');
      const chromium = 'data:image/png;base64,' + built.shots[k].toString('base64');
      await page.setContent(`<body style="margin:0;background:#888;font:14px sans-serif;color:#fff">
        <div style="display:flex;gap:30px;padding:4px 0 0"><span style="width:960px">Chromium: the slide</span><span>LibreOffice: page ${k + 1} of the package</span></div>
        <div style="display:flex;gap:30px"><img src="${chromium}" width="960" height="540"><img src="${lo}" width="960" height="540"></div></body>`);
      const out = path.join(SHOTS, 'pptx-libreoffice-' + (k + 1) + '.png');
      await page.screenshot({ path: out });
      t.diagnostic('side by side: ' + out);
    }
  });

  it('opens a deck of hostile values', async (t) => {
    if (why) {
      assert.ok(!process.env.CI, why);
      return t.skip(why);
    }
    const H = 'A"<b>&amp;\'\u0001\u000B\uFFFE\uE000\uE0011\uE001\uE00F\uE011 end';
    const out = await E.buildPptx(deck([
      slide([text('t1', H, { opts: { x: 1, y: 1, w: 5, h: 1, objectName: H, fontFace: H }, action: 'url:https://x.org/?' + H, actionTip: H, anim: { name: 'rise', delayMs: 0, durMs: 100 } }),
        { type: 'table', id: 'tb', rows: [[H, { text: H, options: { fontFace: H } }]], opts: { x: 1, y: 3, w: 5, h: 1, fontFace: H } },
        { type: 'chart', id: 'c1', chartType: 'bar', data: [{ name: H, labels: [H], values: [1] }], opts: { x: 6, y: 1, w: 4, h: 3, catAxisLabelFontFace: H } }],
      { notes: H, section: H }),
      slide([text('t2', 'Second ' + H, { runs: [{ text: H, options: { fontFace: H }, link: { action: 'url:https://y.org/' + H, tip: H } }] })], { section: H }),
    ]), { title: H, author: H, keepPptx: true });
    const file = path.join(work, 'hostile.pptx');
    fs.writeFileSync(file, Buffer.from(out.data));
    const pdf = await toPdf(file, work, { hidden: true });
    assert.equal(pageCount(pdf), 2);
    assert.ok(pageText(pdf, 1).includes('A"<b>&amp;'), pageText(pdf, 1));
    assert.ok(pageText(pdf, 2).includes('A"<b>&amp;'), pageText(pdf, 2));
  });
});
