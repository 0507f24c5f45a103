'use strict';
// The PowerPoint import's page parts in headless Chromium: the report
// window (its words as plain text, OK and Escape), a slide printed without
// its backgrounds, and the File page's Import tile on the main page over
// the browser stand-in host.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');
const { standInRewrite } = require('../lib/editor-page.js');

const LIMIT = { timeout: 90000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

// Opens the report and answers what it shows; its answer lands in
// `window.__answered`.
function showReport(page, info) {
  return page.evaluate((i) => {
    window.__answered = null;
    ImportReport.show(document, i).then((a) => { window.__answered = a; });
    const d = document.querySelector('dialog.oo-import-report');
    return {
      classes: d.className,
      open: d.open,
      modal: d.matches(':modal'),
      label: d.getAttribute('aria-labelledby'),
      width: getComputedStyle(d).maxWidth,
      heading: [d.querySelector('h2').id, d.querySelector('h2').textContent],
      intro: d.querySelector('p').textContent,
      items: Array.from(d.querySelectorAll('ul.oo-import-report-list > li'))
        .map((li) => [li.textContent, li.hasAttribute('data-fate') ? li.dataset.fate : null, li.children.length]),
      buttons: Array.from(d.querySelectorAll('.oo-close-guard-actions > button'))
        .map((b) => [b.type, b.className, b.textContent]),
      focused: document.activeElement === d.querySelector('button'),
    };
  }, info);
}

const closed = (page) => page.waitForFunction(() => window.__answered === 'ok' &&
  !document.querySelector('dialog.oo-import-report'));

test('the report: its default words, lines with and without a fate, skipped texts, all as plain text', LIMIT, async () => {
  const { page, pageErrors } = await browser.open('/fixtures/import.html');
  const shown = await showReport(page, {
    slides: 1,
    images: 2,
    lines: [{ text: 'A <b>video</b> & its poster', fate: 'kept' }, { text: 'Speaker notes are plain text' }],
    skipped: ['3 × a chart', '<img src=x onerror=alert(1)>'],
  });
  assert.deepEqual(shown, {
    classes: 'oo-close-guard oo-format-loss oo-import-report',
    open: true,
    modal: true,
    label: 'oo-import-report-title',
    width: '560px',
    heading: ['oo-import-report-title', 'Imported 1 slide. Some of it did not come across as it was.'],
    intro: 'The PowerPoint file is untouched. This is what the new deck does not have, or has in a plainer form:',
    items: [
      ['A <b>video</b> & its poster', 'kept', 0],
      ['Speaker notes are plain text', null, 0],
      ['The importer could not read 3 × a chart.', null, 0],
      ['The importer could not read <img src=x onerror=alert(1)>.', null, 0],
    ],
    buttons: [['button', 'oo-close-guard-save', 'OK']],
    focused: true,
  });
  // Escape answers as OK does, and takes the dialog away.
  await page.keyboard.press('Escape');
  await closed(page);

  const own = await showReport(page, { slides: 4, title: 'Exported 4 slides', intro: 'Some of it changed:' });
  assert.deepEqual([own.heading[1], own.intro, own.items], ['Exported 4 slides', 'Some of it changed:', []]);
  await page.click('dialog.oo-import-report button');
  await closed(page);

  const many = await showReport(page, { slides: 3, lines: [], skipped: [] });
  assert.equal(many.heading[1], 'Imported 3 slides. Some of it did not come across as it was.');
  await page.keyboard.press('Enter');
  await closed(page);
  assert.deepEqual(pageErrors, []);
});

test('printing without backgrounds: covering pictures and marked backgrounds go, light text on white turns dark', LIMIT, async () => {
  const { page, pageErrors } = await browser.open('/fixtures/import.html');
  const slide = '<!DOCTYPE html><html><head><style>html,body{margin:0;width:100%;height:100%;background:#123}' +
    '.abs{position:absolute}</style></head><body style="background-image:linear-gradient(red,blue)">' +
    '<svg id="cover" class="abs" style="left:0;top:0;width:100%;height:100%"><rect width="10" height="10"/></svg>' +
    '<div id="marked" class="abs" data-pptx="k3/bg" style="left:0;top:0;width:10px;height:10px;background:red"></div>' +
    '<div id="panel" class="abs" style="inset:0;background:#000"><p id="light" style="color:#f0f0f0">Light</p></div>' +
    '<div id="dark" class="abs" style="left:0;top:50%;width:40%;height:20%;background:#202020">' +
    '<span id="on-dark" style="color:#eeeeee">On dark</span></div>' +
    '<div id="picture" class="abs" style="left:50%;top:50%;width:40%;height:20%;background-image:linear-gradient(#fff,#fff)">' +
    '<span id="on-picture" style="color:#eeeeee">On a picture</span></div>' +
    '<p id="black" class="abs" style="left:0;top:80%;color:#333">Dark already</p>' +
    '</body></html>';
  const seen = await page.evaluate(async (markup) => {
    const frame = document.createElement('iframe');
    frame.style.cssText = 'width:800px;height:450px';
    const loaded = new Promise((r) => frame.addEventListener('load', r, { once: true }));
    frame.srcdoc = DeckConvert.plainHtml(markup);
    document.getElementById('stage').appendChild(frame);
    await loaded;
    const d = frame.contentDocument;
    const w = frame.contentWindow;
    const style = (id) => w.getComputedStyle(d.getElementById(id));
    return {
      html: w.getComputedStyle(d.documentElement).backgroundColor,
      body: [w.getComputedStyle(d.body).backgroundColor, w.getComputedStyle(d.body).backgroundImage],
      hidden: ['cover', 'marked', 'panel', 'dark', 'picture'].map((id) => [id, style(id).display]),
      panel: style('panel').backgroundColor,
      colours: ['light', 'on-dark', 'on-picture', 'black'].map((id) => [id, style(id).color]),
    };
  }, slide);
  assert.deepEqual(seen, {
    html: 'rgb(255, 255, 255)',
    body: ['rgb(255, 255, 255)', 'none'],
    hidden: [['cover', 'none'], ['marked', 'none'], ['panel', 'block'], ['dark', 'block'], ['picture', 'block']],
    panel: 'rgba(0, 0, 0, 0)',
    colours: [['light', 'rgb(26, 26, 26)'], ['on-dark', 'rgb(238, 238, 238)'], ['on-picture', 'rgb(238, 238, 238)'],
      ['black', 'rgb(51, 51, 51)']],
  });
  assert.deepEqual(pageErrors, []);
});


test('the Import tile: live, the import runs, the new deck opens with its toast and the report', LIMIT, async () => {
  const { page, pageErrors } = await browser.open('/index.html', { rewrite: standInRewrite });
  await page.waitForFunction(() => document.readyState === 'complete' && typeof Editor === 'object' &&
    !!window.__backstage && typeof window.__backstage.onOpen === 'function');
  const tiles = await page.evaluate(() => ['btn-file-import-pptx'].concat('[data-bs-proxy="btn-file-import-pptx"]')
    .map((s) => document.querySelector(s.startsWith('[') ? s : '#' + s))
    .map((b) => [b.disabled, b.title]));
  assert.deepEqual(tiles, [[false, ''], [false, '']]);

  await page.evaluate(() => __host.real.invoke('standin_setup', {
    import_as: '/home/ann/talk.pptx', import_skipped: ['a chart', 'a SmartArt graphic', 'a chart'],
  }));
  await page.evaluate(() => document.getElementById('btn-file-import-pptx').click());
  await page.waitForSelector('dialog.oo-import-report');
  const seen = await page.evaluate(() => ({
    said: __host.said.slice(),
    items: Array.from(document.querySelectorAll('.oo-import-report li')).map((li) => li.textContent),
    asked: __host.named('import_pptx').map((c) => c.args),
    slide: document.getElementById('status-slide').textContent,
    cleared: __host.named('clear_import_source').length,
  }));
  assert.deepEqual(seen, {
    said: ['info: Reading the PowerPoint file...',
      'info: Imported 1 slide. 2 things did not come across as they were. What the file contained could not be checked'],
    items: ['The importer could not read 2 × a chart.', 'The importer could not read a SmartArt graphic.'],
    asked: [{}],
    slide: 'Slide 1 / 1',
    cleared: 1,
  });
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.querySelector('dialog.oo-import-report'));
  assert.deepEqual(pageErrors, []);
});
