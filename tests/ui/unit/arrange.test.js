'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');

const { Arrange: A } = loadPage(['text-scan', 'arrange']);
const near = (m) => plain(m).map((v) => Math.round(v * 1e9) / 1e9 + 0);

test('parse reads the transforms it can rewrite, and nothing else', () => {
  const cases = [
    ['none', 'none', [1, 0, 0, 1, 0, 0]],
    ['empty', '', [1, 0, 0, 1, 0, 0]],
    ['blanks', '  \n ', [1, 0, 0, 1, 0, 0]],
    ['translate(0)', 'translate(0)', [1, 0, 0, 1, 0, 0]],
    ['translateX in vmin', 'translateX(2vmin)', [1, 0, 0, 1, 10, 0]],
    ['translate in px and vmin', 'translate(3px, -1.5vmin)', [1, 0, 0, 1, 3, -7.5]],
    ['rotate a quarter turn', 'rotate(0.25turn)', [0, 1, -1, 0, 0, 0]],
    ['rotate in radians', 'rotate(3.141592653589793rad)', [-1, 0, 0, -1, 0, 0]],
    ['scale one number', 'scale(2)', [2, 0, 0, 2, 0, 0]],
    ['scaleY', 'scaleY(-1)', [1, 0, 0, -1, 0, 0]],
    ['rightmost first', 'translate(10px, 0) scale(2)', [2, 0, 0, 2, 10, 0]],
    ['scale then move', 'scale(2) translate(10px, 0)', [2, 0, 0, 2, 20, 0]],
    ['matrix', 'matrix(1, 0, 0, 1, 4, 5)', [1, 0, 0, 1, 4, 5]],
    ['a percentage', 'translate(10%, 0)', null],
    ['a skew', 'rotate(45deg) skewX(10deg)', null],
    ['a bare number', 'translate(3)', null],
    ['three lengths', 'translate(1px, 2px, 3px)', null],
    ['an exponent', 'translate(1e2px)', null],
    ['a plus sign', 'translate(+1px)', null],
    ['3D', 'matrix3d(1)', null],
    ['five numbers', 'matrix(1, 0, 0, 1, 4)', null],
    ['text between', 'translate(1px) x rotate(0)', null],
    ['no function', 'flip', null],
    ['an unclosed call', 'translate(1px', null],
  ];
  for (const [label, text, expected] of cases) {
    const m = A.parse(text, 5);
    assert.deepEqual(m === null ? null : near(m), expected, label);
  }
  assert.deepEqual(near(A.parse('translate(1vmin)', 0)), [1, 0, 0, 1, 1, 0], 'a vmin of 0 counts as 1');
  assert.equal(A.matrixOf, A.parse);
});

test('change rewrites the whole transform in the one written form', () => {
  const cases = [
    ['move from none', 'none', { move: [50, 25] }, 'translate(10vmin, 5vmin)'],
    ['turn', 'translate(10vmin, 5vmin)', { turn: 90 }, 'translate(10vmin, 5vmin) rotate(90deg)'],
    ['a move after a turn stays on the slide\'s axes', 'translate(10vmin, 5vmin) rotate(90deg)', { move: [5, 0] },
      'translate(11vmin, 5vmin) rotate(90deg)'],
    ['flip sideways', 'none', { flip: 'x' }, 'scale(-1, 1)'],
    ['a flip undone', 'scale(-1, 1)', { flip: 'x' }, ''],
    ['flip upside down', 'none', { flip: 'y' }, 'rotate(180deg) scale(-1, 1)'],
    ['turn to 270', 'none', { turnTo: 270 }, 'rotate(-90deg)'],
    ['turn to -180', 'none', { turnTo: -180 }, 'rotate(180deg)'],
    ['a fraction of a degree', 'rotate(30deg)', { turnTo: 12.34 }, 'rotate(12.34deg)'],
    ['turns wrap', 'rotate(170deg)', { turn: 20 }, 'rotate(-170deg)'],
    ['scale kept through a move', 'scale(1.5)', { move: [5, 5] }, 'translate(1vmin, 1vmin) scale(1.5, 1.5)'],
    ['an unread base is appended to: move', 'perspective(100px)', { move: [10, 0] },
      'perspective(100px) translate(2vmin, 0vmin)'],
    ['an unread base is appended to: turn', 'skewX(5deg)', { turn: 15 }, 'skewX(5deg) rotate(15deg)'],
    ['an unread base is appended to: flips', 'translate(5%)', { flip: 'x' }, 'translate(5%) scaleX(-1)'],
    ['an unread base is appended to: flip y', 'translate(5%)', { flip: 'y' }, 'translate(5%) scaleY(-1)'],
    ['the computed matrix of a turned object', 'matrix(0, 1, -1, 0, 10, 20)', { move: [0, 0] },
      'translate(2vmin, 4vmin) rotate(90deg)'],
  ];
  for (const [label, base, op, expected] of cases) assert.equal(A.change(base, op, 5), expected, label);
});

test('rotation, format and decompose', () => {
  assert.equal(A.rotationOf('rotate(-180deg)', 5), 180);
  assert.equal(A.rotationOf('rotate(45deg)', 5), 45);
  assert.equal(A.rotationOf('skewX(1deg)', 5), 0);
  // A mirrored object reads its added half turn.
  assert.equal(A.rotationOf('scaleX(-1) rotate(30deg)', 5), 330);
  assert.equal(A.format({ x: -0.001, y: 0.004, rotate: 360, sx: 1.00001, sy: 1 }), '');
  assert.equal(A.format({ x: 1.006, y: 0, rotate: 0, sx: 1, sy: 1 }), 'translate(1.01vmin, 0vmin)');
  assert.deepEqual(plain(A.decompose([0, 0, 0, 0, 10, 5], 5)), { x: 2, y: 1, rotate: 0, sx: 1, sy: 1 });
  assert.deepEqual(near(A.multiply([2, 0, 0, 2, 0, 0], [1, 0, 0, 1, 3, 4])), [2, 0, 0, 2, 6, 8]);
  // Anything that is not a matrix or parts counts as none at all.
  assert.deepEqual(plain(A.decompose(undefined, 5)), { x: 0, y: 0, rotate: 0, sx: 1, sy: 1 });
  assert.deepEqual(near(A.multiply(null, [1, 2])), [1, 0, 0, 1, 0, 0]);
  assert.equal(A.format(null), '');
});

test('aligning objects and units', () => {
  const slide = { x: 0, y: 0, w: 1000, h: 500 };
  const rect = { x: 100, y: 50, w: 200, h: 100 };
  const cases = [
    ['left', { dx: -100, dy: 0 }], ['centre', { dx: 300, dy: 0 }], ['right', { dx: 700, dy: 0 }],
    ['top', { dx: 0, dy: -50 }], ['middle', { dx: 0, dy: 150 }], ['bottom', { dx: 0, dy: 350 }],
    ['diagonal', { dx: 0, dy: 0 }], ['toString', { dx: 0, dy: 0 }],
  ];
  for (const [kind, expected] of cases) assert.deepEqual(plain(A.alignDelta(kind, rect, slide)), expected, kind);
  assert.deepEqual(plain(A.alignDelta('centre', { x: 0, y: 0, w: 1, h: 1 }, { x: 0, y: 0, w: 2.333, h: 1 })), { dx: 0.67, dy: 0 });

  const d = (x, group) => ({ rect: { x, y: 0, w: 10, h: 10 }, group });
  const list = A.units([d(0, 'g1'), d(50, null), d(20, 'g1'), { rect: null, group: 'g1' }, d(90, 'g2')]);
  assert.deepEqual(plain(list.map((u) => [u.members.length, u.rect])), [
    [2, { x: 0, y: 0, w: 30, h: 10 }], [1, { x: 50, y: 0, w: 10, h: 10 }], [1, { x: 90, y: 0, w: 10, h: 10 }]]);
  assert.deepEqual(plain(A.alignUnits('left', list, { x: 5, y: 0, w: 100, h: 10 })),
    [{ dx: 5, dy: 0 }, { dx: -45, dy: 0 }, { dx: -85, dy: 0 }]);
  assert.equal(A.unionRect([]), null);
  assert.deepEqual(plain(A.unionRect([{ x: 5, y: 5, w: 5, h: 5 }, null, { x: 0, y: 8, w: 1, h: 10 }])), { x: 0, y: 5, w: 10, h: 13 });
});

test('distributing units', () => {
  const u = (x, w = 10) => ({ members: [], rect: { x, y: x, w, h: w } });
  const cases = [
    ['two without an area', 'h', [u(0), u(50)], null, null],
    ['one with an area', 'h', [u(0)], { x: 0, y: 0, w: 100, h: 100 }, null],
    ['already even', 'h', [u(0), u(50), u(100)], null, [0, 0, 0]],
    ['the middle one moves', 'h', [u(0), u(30), u(100)], null, [0, 20, 0]],
    ['given out of order', 'h', [u(100), u(0), u(30)], null, [0, 0, 20]],
    ['into an area', 'h', [u(20), u(40)], { x: 0, y: 0, w: 100, h: 100 }, [-20, 50]],
    ['vertically', 'v', [u(0), u(10), u(100)], null, [0, 40, 0]],
    ['uneven sizes', 'h', [u(0, 20), u(25, 5), u(90, 10)], null, [0, 27.5, 0]],
  ];
  for (const [label, axis, list, area, expected] of cases) {
    const out = A.distributeUnits(axis, list, area);
    const along = out && plain(out).map((o) => (axis === 'h' ? o.dx : o.dy));
    assert.deepEqual(along, expected, label);
    if (out) assert.ok(plain(out).every((o) => (axis === 'h' ? o.dy : o.dx) === 0), label);
  }
});

test('group ids', () => {
  const cases = [[['g1', 'g2'], 'g3'], [['g2'], 'g3'], [['x'], 'g2'], [[], 'g1'], [['g1', 'g1'], 'g2'],
    [['g2', 'g3'], 'g4'], [undefined, 'g1']];
  for (const [ids, expected] of cases) assert.equal(A.newGroupId(ids), expected, JSON.stringify(ids));
});

test('design pixels: readout, position and size', () => {
  const desc = {
    rect: { x: 110, y: 60, w: 200, h: 100 },
    box: { w: 180, h: 90 },
    slide: { x: 10, y: 10, w: 960, h: 540 },
    vmin: 5.4,
    computed: { transform: 'matrix(0.866025, 0.5, -0.5, 0.866025, 0, 0)' },
  };
  assert.deepEqual(plain(A.readout(desc, 1920)), { width: 360, height: 180, x: 200, y: 100, rotation: 30 });
  assert.deepEqual(plain(A.readout({ rect: { x: 1, y: 2, w: 3, h: 4 } }, 1920)), { width: 3, height: 4, x: 1, y: 2, rotation: 0 });
  assert.equal(A.designScale({ w: 0 }, 1920), 1);
  assert.equal(A.designScale({ w: 960 }, undefined), 1);
  assert.deepEqual(plain(A.positionDelta(desc, 0, null, 1920)), { dx: -100, dy: 0 });
  assert.deepEqual(plain(A.positionDelta(desc, 300, 50, 1920)), { dx: 50, dy: -25 });

  const sizes = [
    ['width alone', ['width', 540, false], { width: '50vmin' }],
    ['width keeping the shape', ['width', 540, true], { width: '50vmin', height: '25vmin' }],
    ['height keeping the shape', ['height', 54, true], { height: '5vmin', width: '10vmin' }],
    ['zero is one design pixel', ['width', 0, false], { width: '0.09vmin' }],
    ['not a number is one design pixel', ['height', 'x', false], { height: '0.09vmin' }],
  ];
  for (const [label, [changed, value, keep], expected] of sizes) {
    assert.deepEqual(plain(A.sizeStyles(desc, changed, value, keep, 1920)), expected, label);
  }
});
