'use strict';
// Builds mapped slides into a PowerPoint package with the page's writer
// under node (pinned pptxgenjs and jszip) and reads the parts back.

const JSZip = require('jszip');
const E = require('../../../ui/export-engine-pptx.js');

const MARK_RANGE = /[\uE000-\uE011]/;

// A mapped slide: shapes and the counts the mapper gives, and any fields.
function slide(shapes, fields) {
  const list = shapes || [];
  return Object.assign({
    index: 0, background: 'FFFFFF', shapes: list, dropped: [],
    stats: { native: list.filter((s) => s.type !== 'fallbackImage').length, rasterised: list.filter((s) => s.type === 'fallbackImage').length, byReason: {}, degraded: {}, droppedBy: {} },
  }, fields);
}

// Slides numbered by their place unless they say otherwise.
function deck(slides, fields) {
  const list = slides.map((s, k) => (s.index === 0 && k > 0 ? Object.assign({}, s, { index: k }) : s));
  return Object.assign(list, fields);
}

const box = (x, y, w, h) => ({ x, y, w, h });
const text = (id, words, fields) => Object.assign({ type: 'text', id, text: words, opts: Object.assign(box(1, 1, 4, 1), { fontSize: 18 }) }, fields);

async function open(data) {
  const zip = await JSZip.loadAsync(data);
  const names = Object.keys(zip.files).filter((n) => !zip.files[n].dir);
  const parts = {};
  for (const n of names) if (/\.(xml|rels)$/.test(n)) parts[n] = await zip.file(n).async('string');
  return { zip, names, parts, slide: (k) => parts['ppt/slides/slide' + k + '.xml'] };
}

async function build(slides, meta) {
  const out = await E.buildPptx(slides, meta || {});
  return Object.assign(await open(out.data), { data: out.data, stats: out.stats });
}

const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

module.exports = { E, JSZip, slide, deck, box, text, open, build, PNG, MARK_RANGE };
