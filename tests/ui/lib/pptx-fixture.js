'use strict';
// A fixture deck for the PowerPoint writer's end-to-end checks: slides laid
// out in headless Chromium at the export's render size, described and
// mapped as the export does, each fallback picture drawn from its element,
// and built into a package with the page's writer under node. Every kind of
// shape is in it, a table, each chart type, cropped and recoloured
// pictures, groups, equations, links, entrance effects, notes and a
// gradient background.

const zlib = require('node:zlib');
const E = require('../../../ui/export-engine-pptx.js');
const { slidePage } = require('./slide-page.js');

// ---- a picture of four coloured quarters -------------------------------------

const CRC = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xFFFFFFFF;
  for (const b of bytes) c = CRC[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}
function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}
function quartersPng(w, h) {
  const colours = [[204, 40, 60], [40, 120, 200], [250, 190, 30], [30, 150, 80]];
  const rows = [];
  for (let y = 0; y < h; y += 1) {
    const row = Buffer.alloc(1 + w * 3);
    for (let x = 0; x < w; x += 1) {
      const c = colours[(y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1)];
      row[1 + x * 3] = c[0];
      row[2 + x * 3] = c[1];
      row[3 + x * 3] = c[2];
    }
    rows.push(row);
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr[8] = 8;
  ihdr[9] = 2;
  const png = Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr), chunk('IDAT', zlib.deflateSync(Buffer.concat(rows))), chunk('IEND', Buffer.alloc(0))]);
  return 'data:image/png;base64,' + png.toString('base64');
}
const PICTURE = quartersPng(64, 48);

// ---- the slides ------------------------------------------------------------------

const MATH = 'http://schemas.openxmlformats.org/officeDocument/2006/math';
const omml = (inner) => ('<m:oMathPara xmlns:m="' + MATH + '"><m:oMath>' + inner + '</m:oMath></m:oMathPara>').replace(/"/g, '&quot;').replace(/</g, '&lt;');
const FRACTION = omml('<m:f><m:num><m:r><m:t>a</m:t></m:r></m:num><m:den><m:r><m:t>b</m:t></m:r></m:den></m:f>');
const base = 'position:absolute;margin:0;font-family:\'DejaVu Sans\',sans-serif;';
const at = (x, y, w, h) => `left:${x}px;top:${y}px;width:${w}px;height:${h}px;`;
// Each preset drawn as the preset's own outline, so the page shows what the
// file should.
const OUTLINES = {
  ellipse: '<ellipse cx="50" cy="50" rx="50" ry="50"/>',
  rightArrow: '<polygon points="0,25 50,25 50,0 100,50 50,100 50,75 0,75"/>',
  star5: '<polygon points="50,0 61,35 98,35 68,57 79,91 50,70 21,91 32,57 2,35 39,35"/>',
  triangle: '<polygon points="50,0 100,100 0,100"/>',
  roundRect: '<rect width="100" height="100" rx="17" ry="17"/>',
};
const svgShape = (name, x, y, w, h, colour) => `<svg data-od-role="shape" data-od-shape="${name}" viewBox="0 0 100 100" preserveAspectRatio="none" style="${base}${at(x, y, w, h)}"><g fill="${colour}">${OUTLINES[name]}</g></svg>`;
const chart = (type, x, y, series, extra) => `<div data-od-role="chart" style="${base}${at(x, y, 300, 220)}" data-od-chart='${JSON.stringify(Object.assign({ type }, extra))}' data-od-chart-series='${JSON.stringify(series)}'></div>`;
// The page's chart module draws the charts as a slide shows them.
const THEME = '<style>:root { --od-accent: rgb(91, 63, 168); --od-secondary: rgb(30, 150, 80); --od-muted: rgb(204, 40, 60); --od-foreground: rgb(32, 32, 32); --od-border: rgb(200, 200, 200); }</style>';
const DRAW_CHARTS = '<script src="/shell/charts.js"></script><script>' +
  'for (const el of document.querySelectorAll("[data-od-role=chart]")) { const c = JSON.parse(el.dataset.odChart); const s = JSON.parse(el.dataset.odChartSeries);' +
  ' Charts.render(el, { labels: s[0].labels || [], series: s, x: s[0].x }, { type: c.type, width: 300, height: 220, fontSize: 12 });' +
  ' el.setAttribute("data-od-chart-series", JSON.stringify(s)); }</script>';
const months = ['Jan', 'Feb', 'Mar', 'Apr'];

const SLIDES = [
  {
    words: ['Quarterly', 'review', 'Revenue', 'grew', 'steadily', 'Plan', 'Build', 'Ship', 'Ratio', 'Read', 'more'],
    notes: 'Open with the numbers.\n\nThen ask for questions.',
    section: 'Opening',
    markup: `<div style="position:absolute;inset:0;background:linear-gradient(180deg, rgb(255, 250, 240), rgb(220, 232, 250));"></div>
<h1 data-od-anim="grow-turn" style="${base}${at(60, 40, 840, 70)}font-size:48px;color:rgb(30,30,40)">Quarterly <span style="color:rgb(194,48,73)">review</span></h1>
<p data-od-anim="swivel" style="${base}${at(60, 130, 560, 40)}font-size:24px;color:rgb(60,60,70)">Revenue grew steadily</p>
<ul data-od-role="bullets" data-od-anim="bounce-in" style="${base}${at(60, 190, 400, 140)}font-size:22px;color:rgb(40,40,40)"><li>Plan</li><li>Build</li><li>Ship</li></ul>
<p style="${base}${at(520, 200, 380, 60)}font-size:26px">Ratio <span data-od-omml="${FRACTION}" style="display:inline-block">a/b</span></p>
<p style="${base}${at(520, 300, 380, 40)}font-size:22px">Read <a data-od-action="url:https://example.org/more" data-od-action-tip="The long story">more</a></p>`,
  },
  {
    words: ['Shapes', 'Grouped', 'card', 'Next', 'slide'],
    section: 'Body',
    markup: `<div style="position:absolute;inset:0;background:rgb(250,250,247)"></div>
<h2 style="${base}${at(40, 20, 600, 50)}font-size:36px">Shapes</h2>
${svgShape('ellipse', 40, 100, 140, 100, 'rgb(91,63,168)')}
${svgShape('rightArrow', 200, 100, 160, 100, 'rgb(30,150,80)')}
${svgShape('star5', 380, 100, 120, 120, 'rgb(250,190,30)')}
${svgShape('triangle', 520, 100, 120, 110, 'rgb(204,40,60)')}
${svgShape('roundRect', 660, 100, 160, 100, 'rgb(40,120,200)')}
<div data-od-group="g1" style="${base}${at(40, 260, 300, 160)}background:rgb(255,255,255);border:2px solid rgb(40,40,40);border-radius:10px"></div>
<p data-od-group="g1" style="${base}${at(60, 300, 260, 40)}font-size:24px">Grouped card</p>
<p data-od-action="next" data-od-anim="fly-in-left" style="${base}${at(420, 300, 300, 50)}font-size:26px;background:rgb(230,240,255)">Next slide</p>`,
  },
  {
    words: ['Team', 'Role', 'Ann', 'Design', 'Bo', 'Build', 'Cy', 'Test'],
    hidden: true,
    section: 'Body',
    markup: `<h2 style="${base}${at(40, 20, 600, 50)}font-size:36px">Team</h2>
<table data-od-role="table" style="${base}${at(60, 100, 600, 200)}font-size:22px;border-collapse:collapse">
<tr><th style="background:rgb(40,60,90);color:rgb(255,255,255)">Role</th><th style="background:rgb(40,60,90);color:rgb(255,255,255)">Team</th></tr>
<tr><td>Ann</td><td>Design</td></tr><tr><td>Bo</td><td>Build</td></tr><tr><td>Cy</td><td>Test</td></tr></table>`,
  },
  {
    words: ['Charts'],
    section: 'Body',
    markup: `${THEME}<h2 style="${base}${at(20, 0, 400, 40)}font-size:28px">Charts</h2>
${chart('bar', 10, 50, [{ name: 'Sales', labels: months, values: [3, 5, 4, 6] }])}
${chart('column', 330, 50, [{ name: 'Sales', labels: months, values: [3, 5, 4, 6] }, { name: 'Costs', labels: months, values: [2, 3, 3, 4] }])}
${chart('line', 650, 50, [{ name: 'Trend', labels: months, values: [1, 3, 2, 5] }])}
${chart('area', 10, 300, [{ name: 'Area', labels: months, values: [2, 4, 3, 5] }])}
${chart('pie', 330, 300, [{ name: 'Share', labels: ['A', 'B', 'C'], values: [5, 3, 2] }])}
${chart('donut', 650, 300, [{ name: 'Share', labels: ['A', 'B', 'C'], values: [2, 3, 5] }])}${DRAW_CHARTS}`,
  },
  {
    words: ['Pictures', 'Scatter'],
    notes: 'Pictures: plain, cropped and recoloured.',
    section: 'Body',
    markup: `${THEME}<h2 style="${base}${at(20, 0, 400, 40)}font-size:28px">Pictures</h2>
<img src="${PICTURE}" style="${base}${at(40, 60, 200, 150)}">
<div data-od-role="image" style="${base}${at(280, 60, 200, 150)}overflow:hidden"><img src="${PICTURE}" style="position:absolute;width:200%;height:100%;left:-100%;top:0%"></div>
<div data-od-role="image" data-od-recolour="grey" style="${base}${at(520, 60, 200, 150)}overflow:hidden"><img src="${PICTURE}" style="position:absolute;width:100%;height:100%;left:0%;top:0%"></div>
<p style="${base}${at(40, 260, 300, 40)}font-size:24px">Scatter</p>
${chart('scatter', 40, 300, [{ name: 'Points', x: [1, 2, 3, 4], values: [2, 4, 3, 5] }])}${DRAW_CHARTS}`,
  },
];

// Each slide described and mapped in the page, its fallback pictures drawn
// from their elements; answers the mapped deck and a screenshot per slide.
async function mapFixture(browser, slides) {
  const list = slides || SLIDES;
  const slide = await slidePage(browser);
  const mapped = [];
  const shots = [];
  for (const [k, s] of list.entries()) {
    await slide.load(s.markup);
    const m = await slide.page.evaluate(() => {
      const described = SlideDescribe.describeSlide(document, { width: 960, height: 540 });
      return PptxMap.mapSlide(described, { widthIn: 13.333, heightIn: 7.5 });
    });
    for (const shape of m.shapes) {
      if (shape.type !== 'fallbackImage') continue;
      if (shape.src) shape.data = shape.src;
      else {
        const el = await slide.page.$('[data-od-export-id="' + shape.id + '"]');
        if (el) shape.data = 'data:image/png;base64,' + (await el.screenshot()).toString('base64');
      }
    }
    shots.push(await slide.page.screenshot());
    mapped.push(Object.assign(m, { index: k, notes: s.notes || '', section: s.section, hidden: s.hidden === true }));
  }
  await slide.page.close();
  return { mapped, shots };
}

async function buildFixture(browser, meta) {
  const { mapped, shots } = await mapFixture(browser);
  const out = await E.buildPptx(mapped, Object.assign({ title: 'Fixture deck', author: 'Tests' }, meta));
  return { mapped, shots, data: Buffer.from(out.data), stats: out.stats };
}

module.exports = { SLIDES, PICTURE, mapFixture, buildFixture, quartersPng };
