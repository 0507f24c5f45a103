'use strict';
// The page chart module drawing in a real engine: bars about zero, fixed
// axes, percent stacks, tooltips, a secondary axis, scatter axes across,
// legends, and the series it leaves on the host.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');

const LIMIT = { timeout: 60000 };
let browser;
let page;
test.before(async () => {
  browser = await startBrowser();
  ({ page } = await browser.open('/fixtures/charts.html'));
  await page.waitForFunction(() => !!window.Charts);
});
test.after(async () => { await browser.stop(); });

// Draws into the stage and answers what the test looks at.
function draw(data, config) {
  return page.evaluate(([data, config]) => {
    const host = document.getElementById('stage');
    Charts.render(host, data, config);
    const svg = host.querySelector('svg');
    const list = (sel) => [...svg.querySelectorAll(sel)];
    const box = (n) => ({ x: +n.getAttribute('x'), y: +n.getAttribute('y'), w: +n.getAttribute('width'), h: +n.getAttribute('height') });
    return {
      html: host.innerHTML,
      viewBox: svg.getAttribute('viewBox'),
      role: svg.getAttribute('role'),
      firstTitle: svg.firstElementChild && svg.firstElementChild.tagName === 'title' ? svg.firstElementChild.textContent : null,
      rects: list(':scope > rect[rx="2"]').map((r) => Object.assign(box(r), { title: r.querySelector('title') ? r.querySelector('title').textContent : null, fill: r.getAttribute('fill') })),
      texts: list(':scope > text').map((t) => t.textContent),
      lines: list(':scope > line').length,
      polylines: list('polyline').map((p) => p.getAttribute('points')),
      circles: list('circle').map((c) => ({ cx: +c.getAttribute('cx'), cy: +c.getAttribute('cy') })),
      paths: list('path').length,
      series: JSON.parse(JSON.stringify(host.__odChartSeries)),
    };
  }, [data, config]);
}

test('columns of 5, a gap and -5 stand on either side of zero', LIMIT, async () => {
  const got = await draw({ labels: ['a', 'b', 'c'], series: [{ name: 'S', values: [5, null, -5] }] }, { type: 'column', width: 640, height: 360 });
  assert.equal(got.viewBox, '0 0 640 360');
  assert.equal(got.rects.length, 2);
  const [up, down] = got.rects;
  assert.ok(Math.abs(up.y + up.h - down.y) < 0.02, 'the positive bar ends where the negative one starts');
  assert.ok(got.texts.includes('-5'));
  assert.deepEqual(got.series, [{ name: 'S', labels: ['a', 'b', 'c'], values: [5, null, -5] }]);
});

test('fixed axes, percent stacks and missing segments', LIMIT, async () => {
  const fixed = await draw({ labels: ['a'], series: [{ name: 'S', values: [7] }] },
    { type: 'column', width: 640, height: 360, axes: { y: { min: 0, max: 20, grid: false } } });
  assert.deepEqual(fixed.texts.slice(0, 5), ['0', '5', '10', '15', '20']);
  assert.equal(fixed.lines, 1);

  const percent = await draw({ labels: ['a'], series: [{ name: 'A', values: [1] }, { name: 'B', values: [3] }] },
    { type: 'column', stacked: 'percent', width: 640, height: 360 });
  assert.equal(percent.texts[4], '100%');
  assert.ok(Math.abs(percent.rects[1].h / percent.rects[0].h - 3) < 0.01);

  const stacked = await draw({ labels: ['a', 'b'], series: [{ name: 'A', values: [null, 2] }, { name: 'B', values: [3, 3] }] },
    { type: 'column', stacked: 'stacked', width: 640, height: 360 });
  assert.equal(stacked.rects.length, 3);
  const bottomOf = (r) => r.y + r.h;
  // B stands on the plot's base where A is missing, and on A where it is not.
  assert.ok(Math.abs(bottomOf(stacked.rects[1]) - bottomOf(stacked.rects[0])) < 0.02);
  assert.ok(Math.abs(bottomOf(stacked.rects[2]) - stacked.rects[0].y) < 0.02);
});

test('lines break at gaps; tooltips and a label for screen readers', LIMIT, async () => {
  const line = await draw({ labels: ['a', 'b', 'c', 'd', 'e'], series: [{ name: 'S', values: [1, 2, null, 4, 5] }] }, { type: 'line' });
  assert.equal(line.polylines.length, 2);
  assert.equal(line.circles.length, 4);

  const tipped = await draw({ labels: ['a', 'b'], series: [{ name: 'Flow', values: [3, 4] }] },
    { type: 'column', tooltips: true, label: 'Flow by quarter', width: 640, height: 360 });
  assert.equal(tipped.role, 'img');
  assert.equal(tipped.firstTitle, 'Flow by quarter');
  assert.equal(tipped.rects[0].title, 'Flow, a: 3');
  // Text only ever takes the theme's text and muted colours.
  const fills = await page.evaluate(() => [...document.querySelectorAll('#stage text')].map((t) => t.getAttribute('fill')));
  assert.ok(fills.every((f) => f === 'var(--od-muted)' || f === 'var(--od-foreground)'));
});

test('a secondary axis beside columns', LIMIT, async () => {
  const got = await draw({ labels: ['a', 'b', 'c'], series: [
    { name: 'Sales', values: [100, 200, 400] },
    { name: 'Production', values: [1, 2, 4], axis: 'secondary', kind: 'line' },
  ] }, { type: 'column', legend: 'bottom', tooltips: true, width: 640, height: 360 });
  assert.ok(got.texts.includes('Production (right axis)'));
  const top = Math.min(...got.rects.map((r) => r.y));
  const highest = Math.min(...got.circles.map((c) => c.cy));
  assert.ok(Math.abs(top - highest) < 0.02, 'the highest point is level with the highest column');
  assert.ok(got.texts.includes('4'), 'the right axis shows its numbers');
});

test('scatter axes across: fitted years and dates', LIMIT, async () => {
  const years = await draw({ labels: ['2002', '2010', '2022'], x: [2002, 2010, 2022], series: [{ name: 'S', values: [1, 2, 3] }] },
    { type: 'scatter', width: 640, height: 360 });
  assert.deepEqual(years.texts.slice(5), ['2000', '2005', '2010', '2015', '2020', '2025']);

  const spread = await draw({ labels: ['1', '2', '4'], x: [1, 2, 4], series: [{ name: 'S', values: [1, 1, 1] }] }, { type: 'scatter' });
  const [a, b, c] = spread.circles.map((p) => p.cx);
  assert.ok(Math.abs((c - b) / (b - a) - 2) < 0.01);
  assert.equal(spread.texts[5], '0');

  const dates = await draw({ labels: ['2013-01-31', '2013-02-28'], x: [41305, 41333], xDates: true, series: [{ name: 'S', values: [1, 2] }] },
    { type: 'scatter', lines: true, markers: false, xFormat: 'mmm\\-yy', width: 640, height: 360 });
  assert.equal(dates.polylines.length, 1);
  assert.match(dates.polylines[0], /^\d+\.\d\d,\d+\.\d\d \d+\.\d\d,\d+\.\d\d$/);
  assert.equal(dates.circles.length, 0);
  assert.ok(dates.texts.includes('Jan-13'));
  assert.deepEqual(dates.series, [{ name: 'S', labels: ['2013-01-31', '2013-02-28'], values: [1, 2], x: [41305, 41333], xDates: true }]);
});

test('legends, pies and the same markup twice', LIMIT, async () => {
  const two = await draw({ labels: ['a'], series: [{ name: 'A', values: [1] }, { name: 'B', values: [2] }] }, { type: 'column', legend: 'bottom' });
  assert.ok(two.texts.includes('A') && two.texts.includes('B'));
  const one = await draw({ labels: ['a'], series: [{ name: 'A', values: [1] }] }, { type: 'column', legend: 'bottom' });
  assert.ok(!one.texts.includes('A'));

  const zero = await draw({ labels: ['x', 'y'], series: [{ name: 'S', values: [0, -2] }] }, { type: 'pie', legend: 'right' });
  assert.equal(zero.paths, 0);
  assert.deepEqual(zero.texts, ['x', 'y']);
  const whole = await draw({ labels: ['x'], series: [{ name: 'S', values: [4] }] }, { type: 'donut' });
  assert.equal(whole.paths, 1);

  const data = { labels: ['a', 'b'], series: [{ name: 'A', values: [1, null] }, { name: 'B', values: [2, 3] }] };
  const config = { type: 'area', stacked: 'stacked', legend: 'top', tooltips: true, title: 'Twice' };
  const first = await draw(data, config);
  const second = await draw(data, config);
  assert.equal(first.html, second.html);
  assert.ok(first.texts.includes('Twice'));
  // A stacked area with a gap breaks every series there.
  assert.ok(first.polylines.every((p) => p.split(' ').length === 1));
});
