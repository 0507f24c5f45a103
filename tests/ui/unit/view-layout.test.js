'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');

const { ViewLayout: V } = loadPage(['view-layout']);

const responsive = { mode: 'responsive', width: 1920, height: 1080 };
const fixed = (width, height) => ({ mode: 'fixed', width, height });

test('the frame box for a pane, page, device and zoom', () => {
  const cases = [
    ['responsive at Fit Slide is its page letterboxed in the pane', [{ w: 960, h: 600 }, responsive, 'desktop', { fit: 'slide' }],
      { screen: null, frame: { w: 928, h: 522 }, pct: 48, fills: false }],
    ['a responsive 16:10 page keeps its own shape', [{ w: 960, h: 600 }, { mode: 'responsive', width: 1920, height: 1200 }, 'desktop',
      { fit: 'slide' }], { screen: null, frame: { w: 909, h: 568 }, pct: 47, fills: false }],
    ['a missing zoom is Fit Slide, a missing size 1920 by 1080', [{ w: 960, h: 600 }, null, 'desktop', undefined],
      { screen: null, frame: { w: 928, h: 522 }, pct: 48, fills: false }],
    ['responsive at 100 percent', [{ w: 960, h: 600 }, responsive, 'desktop', { pct: 100 }],
      { screen: null, frame: { w: 1920, h: 1080 }, pct: 100, fills: false }],
    ['fixed 4:3 at Fit Slide', [{ w: 1064, h: 800 }, fixed(1024, 768), 'desktop', { fit: 'slide' }],
      { screen: null, frame: { w: 1024, h: 768 }, pct: 100, fills: false }],
    ['fit width', [{ w: 1000, h: 100 }, fixed(1920, 1080), 'desktop', { fit: 'width' }],
      { screen: null, frame: { w: 968, h: 545 }, pct: 50, fills: false }],
    ['a zero percent counts as 100', [{ w: 500, h: 500 }, fixed(200, 100), null, { pct: 0 }],
      { screen: null, frame: { w: 200, h: 100 }, pct: 100, fills: false }],
    ['a tiny percent is held at 5', [{ w: 500, h: 500 }, fixed(1000, 1000), null, { pct: 1 }],
      { screen: null, frame: { w: 50, h: 50 }, pct: 5, fills: false }],
    ['an unknown device is the desktop', [{ w: 960, h: 600 }, responsive, 'watch', { fit: 'slide' }],
      { screen: null, frame: { w: 928, h: 522 }, pct: 48, fills: false }],
    ['a fixed 16:9 page letterboxed on the tablet', [{ w: 1000, h: 800 }, fixed(1920, 1080), 'tablet', { fit: 'slide' }],
      { screen: { w: 534, h: 768 }, frame: { w: 534, h: 300 }, pct: 65, fills: false }],
    ['a tall page letterboxed on the phone', [{ w: 1000, h: 800 }, fixed(100, 1000), 'mobile', { fit: 'slide' }],
      { screen: { w: 355, h: 768 }, frame: { w: 77, h: 768 }, pct: 91, fills: false }],
    ['a responsive page takes the whole screen', [{ w: 1000, h: 800 }, responsive, 'mobile', { pct: 50 }],
      { screen: { w: 195, h: 422 }, frame: { w: 195, h: 422 }, pct: 50, fills: false }],
    ['a pane of nothing counts as one pixel', [{ w: 0, h: -5 }, responsive, 'desktop', { fit: 'slide' }],
      { screen: null, frame: { w: 1, h: 1 }, pct: 0, fills: false }],
  ];
  for (const [label, args, expected] of cases) assert.deepEqual(plain(V.frameBox(...args)), expected, label);
});

test('zoom steps up and down, passing over the one within half a percent', () => {
  const cases = [[100, 1, 125], [100, -1, 75], [110, -1, 100], [400, 1, 400], [25, -1, 25], [100.3, 1, 125],
    [24, 1, 25], [500, -1, 400], ['x', 1, 125], [0, -1, 75], [66.8, 1, 75]];
  for (const [pct, dir, expected] of cases) assert.equal(V.stepZoom(pct, dir), expected, pct + ' ' + dir);
});

test('ruler ticks', () => {
  const ticks = V.rulerTicks(1000, 1920);
  const majors = ticks.filter((t) => t.major);
  assert.deepEqual(plain(majors.slice(0, 3)), [{ at: 0, major: true, label: '0' }, { at: 104.2, major: true, label: '200' },
    { at: 208.3, major: true, label: '400' }]);
  assert.deepEqual(plain(ticks[1]), { at: 20.8, major: false, label: null });
  assert.equal(ticks.length, 49);
  assert.deepEqual(plain(ticks[ticks.length - 1]), { at: 1000, major: false, label: null });
  // No spacing is long enough: the largest, with halves between.
  assert.deepEqual(plain(V.rulerTicks(10, 4000).map((t) => [t.at, t.label])),
    [[0, '0'], [2.5, null], [5, '2000'], [7.5, null], [10, '4000']]);
  assert.deepEqual(plain(V.rulerTicks(0, 10)), []);
  assert.deepEqual(plain(V.rulerTicks(100, -1)), []);
});

test('grid step and snapping', () => {
  assert.equal(V.gridStep(96), 4);
  assert.equal(V.gridStep(960), 30);
  assert.equal(V.gridStep(undefined), 4);
  const box = { x: 10, y: 10, w: 100, h: 50 };
  const cases = [
    ['a move lands its corner on the grid', ['move', null, box, 14, 0, 30, null], { dx: 20, dy: -10 }],
    ['guides centre a box near the middle', ['move', null, { x: 0, y: 0, w: 100, h: 50 }, 245, 0, 30, { w: 600, h: 400 }],
      { dx: 250, dy: 0 }],
    ['guides leave a box away from the middle', ['move', null, { x: 0, y: 0, w: 100, h: 50 }, 200, 0, 30, { w: 600, h: 400 }],
      { dx: 210, dy: 0 }],
    ['east edge snaps, the other offset kept', ['resize', 'e', box, 37, 7, 30, null], { dx: 40, dy: 7 }],
    ['north-west edges snap', ['resize', 'nw', box, 14, 14, 30, null], { dx: 20, dy: 20 }],
    ['south edge', ['resize', 's', box, 0, 20, 30, null], { dx: 0, dy: 30 }],
    ['a step of 0 changes nothing', ['move', null, box, 14, 3, 0, null], { dx: 14, dy: 3 }],
  ];
  for (const [label, args, expected] of cases) assert.deepEqual(plain(V.snapDelta(...args)), expected, label);
});
