'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');

const LIMIT = { timeout: 60000 };
let browser;
let page;
test.before(async () => {
  browser = await startBrowser();
  ({ page } = await browser.open('/fixtures/modules.html'));
});
test.after(async () => { await browser.stop(); });

// Runs SlideLayout.apply in the page with the editor's kind of parser.
function apply(slide, layout, name, withSamples) {
  return page.evaluate(([slideBody, layoutBody, layoutName, samples]) => {
    const parser = (m) => new DOMParser().parseFromString('<!DOCTYPE html><html><head></head><body>' + m + '</body></html>', 'text/html');
    const bodies = SLIDE_TEMPLATES.map((t) => SlideDoc.parseSlideDocument(t.html).body);
    return SlideLayout.apply(slideBody, layoutBody, layoutName, parser, samples ? SlideLayout.samplesOf(bodies, parser) : undefined);
  }, [slide, layout, name, withSamples]);
}

test('content moves into the matching placeholders and nothing is lost', LIMIT, async () => {
  const cases = [
    ['title, body, body into title, subtitle: moved 2, kept 1',
      '<div class="old"><h1 data-od-role="title">Q3</h1><p data-od-role="body">One</p><p data-od-role="body">Two</p></div>',
      '<div class="slide"><h2 data-od-role="title">T</h2><p data-od-role="subtitle">S</p><footer>f</footer></div>',
      { body: '<div class="slide" data-od-layout="L"><h2 data-od-role="title">Q3</h2><p data-od-role="subtitle">One</p>' +
        '<footer>f</footer><p data-od-role="body">Two</p></div>', moved: 2, kept: 1 }],
    ['a picture into a div placeholder goes inside it',
      '<div><img data-od-role="image" src="a.png" width="10"></div>',
      '<div><div data-od-role="image" class="frame">prompt</div></div>',
      { body: '<div data-od-layout="L"><div data-od-role="image" class="frame"><img data-od-role="image" src="a.png" width="10"></div></div>',
        moved: 1, kept: 0 }],
    ['a picture into a picture replaces it with its own source',
      '<div><img data-od-role="image" src="mine.png" alt="m"></div>',
      '<div><img data-od-role="image" src="./images/your-image.png" class="x" data-od-layout="slot"></div>',
      { body: '<div data-od-layout="L"><img data-od-role="image" src="mine.png" alt="m" data-od-layout="slot"></div>', moved: 1, kept: 0 }],
    ['text does not go into a picture: kept at the end',
      '<div><p data-od-role="image">words</p></div>',
      '<div><img data-od-role="image" src="p.png"></div>',
      { body: '<div data-od-layout="L"><img data-od-role="image" src="p.png"><p data-od-role="image">words</p></div>', moved: 0, kept: 1 }],
    ['an entrance effect travels with the content; the layout\'s role stays',
      '<div><h1 data-od-role="subtitle" data-od-anim="fade-up" data-od-role-note="n">Hi</h1></div>',
      '<div><p data-od-role="body" data-od-anim="zoom">B</p></div>',
      { body: '<div data-od-layout="L"><p data-od-role="body" data-od-anim="fade-up" data-od-role-note="n">Hi</p></div>', moved: 1, kept: 0 }],
    ['a role inside a role belongs to the outer one',
      '<div><div data-od-role="body"><span data-od-role="title">x</span> y</div></div>',
      '<div><h2 data-od-role="title">T</h2><p data-od-role="body">B</p></div>',
      { body: '<div data-od-layout="L"><h2 data-od-role="title">T</h2><p data-od-role="body"><span data-od-role="title">x</span> y</p></div>',
        moved: 1, kept: 0 }],
    ['the slide\'s own style and script follow; a generated block is no wrapper',
      '<div data-od-generated="fields">f</div><section><p data-od-role="body">b</p></section><style>.own{}</style><script>go()</script>',
      '<div><p data-od-role="body">B</p></div>',
      { body: '<div data-od-layout="L"><p data-od-role="body">b</p></div>\n<div data-od-generated="fields">f</div>\n<style>.own{}</style>\n<script>go()</script>',
        moved: 1, kept: 0 }],
    ['a layout without a wrapper leaves the slide alone',
      '<div><p data-od-role="body">b<br/></p></div>', '<style>x{}</style>',
      { body: '<div><p data-od-role="body">b<br/></p></div>', moved: 0, kept: 0 }],
  ];
  for (const [label, slide, layout, expected] of cases) {
    assert.deepEqual(await apply(slide, layout, 'L', false), expected, label);
  }
});

test('built-in prompts are left behind, typed text moves', LIMIT, async () => {
  const titleAndBody = await page.evaluate(() => SlideDoc.parseSlideDocument(SLIDE_TEMPLATES[6].html).body);
  const twoColumn = await page.evaluate(() => SlideDoc.parseSlideDocument(SLIDE_TEMPLATES[7].html).body);
  const typed = titleAndBody.replace('>Heading<', '>Budget<');
  const prompt = await apply(titleAndBody, twoColumn, 'Two column', true);
  const moved = await apply(typed, twoColumn, 'Two column', true);
  // The untouched heading stays behind: the new layout shows its own.
  assert.ok(prompt.body.includes('>Two columns</h2>'), prompt.body);
  assert.ok(moved.body.includes('>Budget</h2>'), moved.body);
  assert.equal(moved.moved, prompt.moved + 1);
  assert.ok(moved.body.startsWith('<div class="slide columns" data-od-layout="Two column">'), moved.body);
  const layout = await page.evaluate((body) => {
    const parser = (m) => new DOMParser().parseFromString('<body>' + m + '</body>', 'text/html');
    return [SlideLayout.layoutOf(body, parser), SlideLayout.layoutOf('<p>loose</p>', parser), SlideLayout.layoutOf('', parser)];
  }, moved.body);
  assert.deepEqual(layout, ['Two column', null, null]);
});
