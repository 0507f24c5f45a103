'use strict';
// The PowerPoint writer in the program's own page (the real engine under
// Xvfb): ExportEngine.buildPptx of a mapped deck, its bytes handed back as
// base64 text (toBase64), writes the same slide and notes parts as the
// modules under node for the same input; the equation check there uses the
// engine's XML parser, and the slides' loss scans are added up by the
// page's SlideScan as by node's.

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const JSZip = require('jszip');
const { PROGRAM, programHasWindow, startApp, startDisplay } = require('./lib/app');
const { startBrowser } = require('../ui/lib/browser.js');
const { mapFixture } = require('../ui/lib/pptx-fixture.js');
const E = require('../../ui/export-engine-pptx.js');

const MATH = 'http://schemas.openxmlformats.org/officeDocument/2006/math';
const eq = (omml, letters) => ({ text: letters, options: {}, omml });

let why = null;
let display;
let app;
let mapped;

before(async () => {
  if (!(await programHasWindow())) {
    why = 'the program has no window in this build';
    return;
  }
  const browser = await startBrowser();
  try {
    mapped = (await mapFixture(browser)).mapped;
  } finally {
    await browser.stop();
  }
  // Equations the page's parser must judge as node's reader does.
  mapped.push({
    index: mapped.length, background: 'FFFFFF', dropped: [], notes: 'Equations', stats: { native: 1, rasterised: 0, byReason: {}, degraded: {}, droppedBy: {} },
    shapes: [{
      type: 'text', id: 'q', text: 'x', opts: { x: 1, y: 1, w: 6, h: 1, fontSize: 20 },
      runs: [
        eq('<m:oMath xmlns:m="' + MATH + '" xmlns:m="' + MATH + '"><m:r><m:t>x</m:t></m:r></m:oMath>', 'x'),
        { text: ' and ', options: {} },
        eq('<m:oMath xmlns:m="' + MATH + '"><m:r>', 'y'),
        eq('<m:oMath><m:r><m:t>z</m:t></m:r></m:oMath>', 'z'),
        eq('<m:oMathPara xmlns:m="' + MATH + '"><m:oMath><m:r><a:rPr/><m:t>w</m:t></m:r></m:oMath></m:oMathPara>', 'w'),
        eq('text <m:oMath xmlns:m="' + MATH + '"/>', 'v'),
      ],
      anim: { name: 'stretch', delayMs: 0, durMs: 400 }, action: 'first',
    }],
  });
  mapped[0].slideScan = { rows: { 'text-shadow': 2 }, other: { tags: { video: 1 } } };
  mapped[2].slideScan = { rows: { 'text-shadow': 1, 'not-a-row': 4 }, other: {} };
  display = await startDisplay();
  app = await startApp({ display, binary: PROGRAM });
  await app.waitForPage();
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

async function partsOf(data) {
  const zip = await JSZip.loadAsync(data);
  const out = {};
  for (const name of Object.keys(zip.files).filter((n) => !zip.files[n].dir && /^ppt\/(slides|notesSlides|charts)\/[^/]+\.xml$|^ppt\/slides\/_rels\//.test(n))) {
    out[name] = await zip.file(name).async('string');
  }
  return out;
}

describe('the PowerPoint writer in the program\'s engine', { timeout: 240000 }, () => {
  it('writes the same slide parts as node for the same mapped deck', async (t) => {
    if (why) {
      assert.ok(!process.env.CI, why);
      return t.skip(why);
    }
    const meta = { slideInches: { w: 13.333, h: 7.5 }, title: 'Engine', slideIds: ['a', 'b', 'c', 'd', 'e', 'f'] };
    const ran = await app.run(async (deck, options) => {
      const out = await ExportEngine.buildPptx(deck, options);
      return { base64: ExportEngine.toBase64(out.data), stats: out.stats };
    }, mapped, meta);
    assert.equal(ran.error, undefined, String(ran.error));
    const page = ran.value;
    globalThis.SlideScan = require('../../ui/slide-scan.js');
    let node;
    try {
      node = await E.buildPptx(mapped, meta);
    } finally {
      delete globalThis.SlideScan;
    }
    assert.deepEqual(page.stats, JSON.parse(JSON.stringify(node.stats)));
    assert.deepEqual(page.stats.degraded, { 'equation-source': 3 });
    assert.deepEqual(page.stats.slideScan, {
      rows: { 'text-shadow': { count: 3, slides: [1, 3] } },
      other: { tags: { video: { count: 1, slides: [1] } }, attrs: {}, roles: {}, inline: {} },
    });
    const [a, b] = [await partsOf(Buffer.from(page.base64, 'base64')), await partsOf(node.data)];
    assert.deepEqual(Object.keys(a).sort(), Object.keys(b).sort());
    for (const name of Object.keys(b)) assert.equal(a[name], b[name], name);
    const last = a['ppt/slides/slide' + mapped.length + '.xml'];
    assert.equal((last.match(/<a14:m>/g) || []).length, 2, 'two equations kept, once in the Choice copy each');
    assert.match(last, /<a:t>y<\/a:t>[^]*<a:t>z<\/a:t>[^]*<a:t>v<\/a:t>/);
    t.diagnostic('slide parts compared: ' + Object.keys(a).length);
  });
});
