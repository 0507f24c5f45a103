// The page's PowerPoint writer under node (pinned pptxgenjs and jszip).
//
// 1. Builds of 20 and 100 generated slides (text with runs and links,
//    lists with bullet looks, shapes with gradients, pictures with crops,
//    tables, charts, groups, entrance effects, click actions, equations),
//    beside floors in the same run: PptxGenJS writing the same objects,
//    no marks and no passes, once as the build asks it (an uncompressed
//    package) and once into a package compressed with deflate, as the
//    build's own package is. Goal: at most 1.5 times the floor; the
//    compressed floor is the one that does the same work of compressing
//    the package once, and both ratios are printed.
// 2. Each slide pass over a 1 MB malformed part (a thousand times more
//    shape starts than ends, marks in every name and text) beside one
//    indexOf walk of it. Goal: at most 10 times the walk, and twice the
//    size at most twice the time.
// Prints every run; never fails.
import os from 'node:os';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const PptxGenJS = require('pptxgenjs');
const E = require('../ui/export-engine-pptx.js');
const { median } = require('./lib/deck.js');

const ROUNDS = 7;
const WARM = 2;
const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
const MATH = 'http://schemas.openxmlformats.org/officeDocument/2006/math';

function generatedSlide(k) {
  const box = (x, y, w, h) => ({ x, y, w, h });
  const stops = [{ color: 'FF0000', pos: 0, transparency: 0 }, { color: '0000FF', pos: 1, transparency: 20 }];
  const shapes = [
    { type: 'text', id: 'title', text: 'Slide ' + k + ' title', opts: Object.assign(box(0.5, 0.3, 9, 0.8), { fontSize: 36, bold: true, fontFace: 'DejaVu Sans' }), anim: { name: 'fade-in', delayMs: 0, durMs: 400 } },
    {
      type: 'text', id: 'body', text: 'x', opts: Object.assign(box(0.5, 1.3, 6, 1.5), { fontSize: 18 }), look: { smallCaps: k % 2 === 0, columns: { count: 2, gapPt: 18 }, fit: { scale: 90000, less: 10000 } },
      runs: [{ text: 'Some words ', options: { color: '202020' } }, { text: 'in colour', options: { color: 'C23049', bold: true }, link: { action: 'next', tip: 'Next' } },
        { text: ' and ', options: {} }, { text: 'a/b', options: {}, omml: '<m:oMath xmlns:m="' + MATH + '"><m:f><m:num><m:r><m:t>a</m:t></m:r></m:num><m:den><m:r><m:t>b</m:t></m:r></m:den></m:f></m:oMath>' }],
    },
    { type: 'bullets', id: 'list', items: ['One', 'Two', 'Three', 'Four'], itemLooks: [{ color: 'FF0000', sizePct: 120 }, null, null, { color: '00AA00' }], opts: Object.assign(box(7, 1.3, 5.5, 2), { bullet: true, fontSize: 16 }), anim: { name: 'fly-in-left', delayMs: 300, durMs: 500 } },
    { type: 'shape', id: 'panel', shapeType: 'roundRect', opts: Object.assign(box(0.5, 3.2, 3, 2), { fill: { color: 'EEEEEE' }, rectRadius: 0.1 }), gradient: { type: 'linear', angle: 180, stops }, group: 'group:g' + k },
    { type: 'text', id: 'card', text: 'Card words', opts: Object.assign(box(0.7, 3.4, 2.6, 0.6), { fontSize: 14 }), group: 'group:g' + k, action: 'url:https://example.org/' + k },
    { type: 'image', id: 'pic', data: PNG, opts: box(4, 3.2, 2, 2), crop: { l: 0.1, t: 0, r: 0, b: 0.2 }, recolour: { grey: true }, anim: { name: 'zoom-in', delayMs: 600, durMs: 300 } },
    { type: 'table', id: 'tab', rows: [['Region', 'Sales'], ['North', '12'], ['South', { text: '30', options: { bold: true } }]], opts: Object.assign(box(6.5, 3.5, 3, 1.5), { fontSize: 12, border: { pt: 0.5, color: '888888' } }) },
    { type: 'chart', id: 'chart', chartType: 'bar', data: [{ name: 'S', labels: ['a', 'b', 'c'], values: [1, 3, 2] }], opts: Object.assign(box(9.8, 3.5, 3, 2.5), { barDir: 'col' }) },
    { type: 'shape', id: 'ring', shapeType: 'ellipse', opts: Object.assign(box(0.5, 5.6, 1, 1), { fill: { color: '5B3FA8' } }), anim: { name: 'rise', delayMs: 900, durMs: 300 } },
  ];
  return {
    index: k, background: 'FFFFFF', backgroundGradient: k % 3 === 0 ? { type: 'radial', cx: 0.5, cy: 0.5, stops } : undefined, notes: 'Notes of slide ' + k + '\n\nSecond line',
    shapes, dropped: [], stats: { native: shapes.length, rasterised: 0, byReason: {}, degraded: {}, droppedBy: {} },
  };
}

// The floor: the writer alone, given the same objects; `deflate` has it
// write a compressed package (node's buffer output, the writer's only
// compressed one).
async function floorBuild(slides, deflate) {
  const pres = new PptxGenJS();
  pres.defineLayout({ name: 'WIDE16x9', width: 13.333, height: 7.5 });
  pres.layout = 'WIDE16x9';
  const copy = (v) => JSON.parse(JSON.stringify(v));
  for (const m of slides) {
    const slide = pres.addSlide();
    slide.background = { color: m.background };
    for (const s of m.shapes) {
      if (s.type === 'text') slide.addText(s.runs ? s.runs.map((r) => ({ text: r.text, options: copy(r.options) })) : [{ text: s.text, options: {} }], copy(s.opts));
      else if (s.type === 'bullets') slide.addText(s.items.map((t, i) => ({ text: t, options: i < s.items.length - 1 ? { bullet: true, breakLine: true } : { bullet: true } })), copy(s.opts));
      else if (s.type === 'shape') slide.addShape(pres.ShapeType[s.shapeType], copy(s.opts));
      else if (s.type === 'image') slide.addImage(Object.assign(copy(s.opts), { data: s.data }));
      else if (s.type === 'table') slide.addTable(copy(s.rows), copy(s.opts));
      else if (s.type === 'chart') slide.addChart(pres.ChartType[s.chartType], copy(s.data), copy(s.opts));
    }
    slide.addNotes(m.notes);
  }
  return deflate ? pres.write({ outputType: 'STREAM', compression: true }) : pres.write({ outputType: 'arraybuffer' });
}

const fmt = (xs) => xs.map((t) => t.toFixed(1)).join(' ');

async function measureBuilds(count) {
  const slides = Array.from({ length: count }, (_, k) => generatedSlide(k));
  const floor = [];
  const packed = [];
  const work = [];
  let bytes = 0;
  let floorBytes = 0;
  let packedBytes = 0;
  for (let r = -WARM; r < ROUNDS; r += 1) {
    let t = performance.now();
    floorBytes = (await floorBuild(slides, false)).byteLength;
    if (r >= 0) floor.push(performance.now() - t);
    t = performance.now();
    packedBytes = (await floorBuild(slides, true)).byteLength;
    if (r >= 0) packed.push(performance.now() - t);
    t = performance.now();
    const out = await E.buildPptx(slides, { slideIds: slides.map((s) => 's' + s.index) });
    if (r >= 0) work.push(performance.now() - t);
    bytes = out.data.byteLength;
    if (out.stats.failed.length) throw new Error(JSON.stringify(out.stats.failed));
  }
  const kb = (n) => (n / 1024).toFixed(0) + ' KB';
  console.log(`${count} slides`);
  console.log('  floor: PptxGenJS alone, uncompressed     ms: ' + fmt(floor) + '   median ' + median(floor).toFixed(1) + '   (' + kb(floorBytes) + ')');
  console.log('  floor: PptxGenJS alone, deflate          ms: ' + fmt(packed) + '   median ' + median(packed).toFixed(1) + '   (' + kb(packedBytes) + ')');
  console.log('  buildPptx with marks and passes          ms: ' + fmt(work) + '   median ' + median(work).toFixed(1) + '   (' + kb(bytes) + ', deflate)');
  console.log('  ratio to the deflate floor ' + (median(work) / median(packed)).toFixed(2) + ' (goal at most 1.5); to the uncompressed floor ' +
    (median(work) / median(floor)).toFixed(2));
}

// A malformed part of about `size` bytes: shapes that never end.
function malformed(size) {
  const piece = '<p:sp><p:nvSpPr><p:cNvPr id="7" name="s\uE0040\uE005\uE00D0\uE00E\uE0100\uE011\uE0020\uE003"/><p:txBody><a:bodyPr/>' +
    '<a:p><a:pPr/><a:r><a:rPr lang="en-US" sz="1800"/><a:t>\uE0000\uE001\uE008\uE0090\uE00A words</a:t></a:r><a:pPr><a:r><a:rPr b="1"<a:t>x' +
    '<p:pic><a:blip r:embed="x"><mc:AlternateContent <c:valAx><c:xVal>';
  const parts = [];
  for (let n = 0; n < size; n += piece.length) parts.push(piece);
  return '<p:sld><p:cSld><p:bg><p:bgPr><a:solidFill>' + parts.join('') + '<c:scatterChart>';
}

function walk(text) {
  let n = 0;
  for (let k = text.indexOf('<'); k >= 0; k = text.indexOf('<', k + 1)) n += 1;
  return n;
}

const PASS_ROUNDS = 15;

function timeOf(fn, text) {
  const ts = [];
  for (let r = -2; r < PASS_ROUNDS; r += 1) {
    const t = performance.now();
    fn(text);
    if (r >= 0) ts.push(performance.now() - t);
  }
  return median(ts);
}

function measurePasses() {
  const anims = [{ name: 'fade-in', delayMs: 0, durMs: 300 }];
  const passes = {
    onePprEach: (x) => E.onePprEach(x),
    equationsInSlide: (x) => E.equationsInSlide(x, [{ omml: '<m:oMath/>', text: 'x' }]),
    looksInSlide: (x) => E.looksInSlide(x, [{ color: 'FF0000', sizePct: 100 }]),
    groupsInSlide: (x) => E.groupsInSlide(x, ['group:a']),
    picturesInSlide: (x) => E.picturesInSlide(x, [{ effects: '<a:grayscl/>', crop: '<a:srcRect l="1"/>' }]),
    backgroundsInSlide: (x) => E.backgroundsInSlide(x, '<a:gradFill/>'),
    animsInSlide: (x) => E.animsInSlide(x, anims),
    actionsInSlide: (x) => E.actionsInSlide(x, true, [{ action: 'next', tip: null }], []),
    notesInSlide: (x) => E.notesInSlide(x),
    scatterInChart: (x) => E.scatterInChart(x),
    unescapeMarks: (x) => E.unescapeMarks(x),
  };
  const one = malformed(1 << 20);
  const two = malformed(2 << 20);
  const walkOne = timeOf(walk, one);
  const walkTwo = timeOf(walk, two);
  console.log(`slide passes over a malformed part: ${(one.length / 1048576).toFixed(2)} and ${(two.length / 1048576).toFixed(2)} MB; one indexOf walk ${walkOne.toFixed(2)} ms and ${walkTwo.toFixed(2)} ms`);
  for (const [name, fn] of Object.entries(passes)) {
    const a = timeOf(fn, one);
    const b = timeOf(fn, two);
    console.log(`  ${name.padEnd(20)} 1 MB ${a.toFixed(2).padStart(7)} ms (${(a / walkOne).toFixed(1)}x the walk, goal at most 10)   2 MB ${b.toFixed(2).padStart(7)} ms (${(b / a).toFixed(2)}x the 1 MB time, goal at most 2)`);
  }
}

console.log('pptx-build: node ' + process.version + ', builds ' + ROUNDS + ' rounds after ' + WARM + ' not counted, passes ' + PASS_ROUNDS + ' rounds (medians); load ' + os.loadavg().map((l) => l.toFixed(2)).join(' '));
await measureBuilds(20);
await measureBuilds(100);
measurePasses();
