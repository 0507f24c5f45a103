'use strict';
// The describe, map and PowerPoint writer files are plain scripts of the
// page: loaded into a vm context in the page's own order, with nothing but
// a window, they set their globals, the writer files fill one ExportEngine,
// and a build there writes the same slide parts as the modules under node.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const JSZip = require('jszip');

const UI = path.join(__dirname, '../../../ui');
const OURS = ['text-scan', 'slide-read', 'slide-describe', 'pptx-units', 'pptx-map', 'export-engine', 'export-engine-marks', 'export-engine-text',
  'export-engine-shapes', 'export-engine-effects', 'export-engine-pptx'];

// The page's script list, from the part of the page that holds it.
function pageScripts() {
  const html = fs.readFileSync(path.join(UI, 'index/7-scripts.html'), 'utf8');
  return [...html.matchAll(/<script (?:defer )?src="([^"]+)\.js"><\/script>/g)].map((m) => m[1]);
}

function loadPage() {
  const win = { console, setTimeout, clearTimeout, btoa, atob, TextEncoder, TextDecoder };
  win.window = win;
  win.self = win;
  const context = vm.createContext(win);
  const bundle = path.join(path.dirname(require.resolve('pptxgenjs')), 'pptxgen.bundle.js');
  vm.runInContext(fs.readFileSync(bundle, 'utf8'), context, { filename: 'vendor/pptxgenjs.bundle.min.js' });
  const order = pageScripts().filter((name) => OURS.includes(name) || name === 'animations');
  for (const name of order) vm.runInContext(fs.readFileSync(path.join(UI, name + '.js'), 'utf8'), context, { filename: name + '.js' });
  return { win, context, order };
}

const DECK = () => {
  const slides = [{
    index: 0, background: 'FFFFFF', dropped: [], notes: 'One\n\nTwo', section: 'A',
    stats: { native: 3, rasterised: 0, byReason: {}, degraded: {}, droppedBy: {} },
    shapes: [
      { type: 'text', id: 'a', text: 'Hello', opts: { x: 1, y: 1, w: 3, h: 1, fontSize: 20 }, anim: { name: 'rise', delayMs: 100, durMs: 300 }, action: 'next', group: 'group:g' },
      { type: 'shape', id: 'b', shapeType: 'ellipse', opts: { x: 5, y: 1, w: 1, h: 1, fill: { color: '336699' } }, group: 'group:g' },
      { type: 'text', id: 'c', text: 'x', runs: [{ text: 'x', options: {}, omml: '<m:oMath xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math"><m:r><m:t>x</m:t></m:r></m:oMath>' }], opts: { x: 1, y: 3, w: 2, h: 1 } },
    ],
  }];
  return slides;
};

async function slideParts(data) {
  const zip = await JSZip.loadAsync(data);
  const out = {};
  for (const name of Object.keys(zip.files).filter((n) => /^ppt\/(slides|notesSlides)\/[^/]+\.xml$/.test(n))) out[name] = await zip.file(name).async('string');
  return out;
}

test('the page loads the files in an order where each finds what it needs', () => {
  const order = pageScripts();
  const at = (name) => order.indexOf(name);
  for (const name of OURS) assert.ok(at(name) >= 0, name + ' is not in the page');
  assert.ok(at('slide-read') < at('slide-describe') && at('pptx-units') < at('pptx-map'));
  assert.ok(at('animations') < at('export-engine-effects'));
  const writer = OURS.slice(4);
  writer.forEach((name, k) => { if (k) assert.ok(at(writer[k - 1]) < at(name), name + ' comes after ' + writer[k - 1]); });
  // The PowerPoint writer library is not in the page: the loader brings it
  // in when an export asks, and the writer files look it up only then.
  assert.equal(at('vendor/pptxgenjs.bundle.min'), -1);
  assert.ok(at('libraries') >= 0 && at('libraries') < at('export-engine-pptx'));
  assert.match(fs.readFileSync(path.join(UI, 'libraries.js'), 'utf8'), /file: 'vendor\/pptxgenjs\.bundle\.min\.js'/);
});

test('in a vm context the files set their globals and fill one ExportEngine', () => {
  const { win } = loadPage();
  for (const name of ['SlideRead', 'SlideDescribe', 'PptxUnits', 'PptxMap', 'ExportEngine']) assert.equal(typeof win[name], 'object', name);
  const E = win.ExportEngine;
  for (const name of ['buildPptx', 'emitSlide', 'toBase64', 'withPptxMark', 'privateBack', 'unescapeMarks', 'paragraphsBack', 'equationsBack', 'looksBack',
    'notesBack', 'onePprEach', 'looksInSlide', 'fitInShape', 'notesInSlide', 'onceEach', 'xmlText', 'withGroupMark', 'groupsBack', 'picturesBack',
    'backgroundsBack', 'scatterAxes', 'groupsInSlide', 'picturesInSlide', 'backgroundsInSlide', 'recolourXml', 'cropXml', 'gradFillXml', 'animOf',
    'withAnimMark', 'animsBack', 'animsInSlide', 'timingFor', 'withActionMark', 'withLinkMarks', 'hlinkFor', 'actionsBack', 'actionsInSlide']) {
    assert.equal(typeof E[name], 'function', name);
  }
  assert.equal(typeof E.scan.shapePieces, 'function');
  assert.equal(Object.keys(E.ANIM_OUT).length, 18);
  assert.equal(E.MARKS.ESCAPE, '\uE00F');
  assert.throws(() => E.addPart({ buildPptx: null }), /already has buildPptx/);
});

test('a build in the vm context writes the same slide parts as the modules under node', async () => {
  const { win, context } = loadPage();
  win.deck = DECK();
  const page = await vm.runInContext('ExportEngine.buildPptx(deck, { slideInches: { w: 10, h: 7.5 } })', context);
  const node = await require('../../../ui/export-engine-pptx.js').buildPptx(DECK(), { slideInches: { w: 10, h: 7.5 } });
  const [a, b] = [await slideParts(page.data), await slideParts(node.data)];
  assert.deepEqual(Object.keys(a).sort(), Object.keys(b).sort());
  for (const name of Object.keys(a)) assert.equal(a[name], b[name], name);
  assert.match(a['ppt/slides/slide1.xml'], /<p:grpSp>[^]*<mc:AlternateContent[^]*presetID="42"/);
  assert.deepEqual(JSON.parse(JSON.stringify(page.stats)), JSON.parse(JSON.stringify(node.stats)));
});
