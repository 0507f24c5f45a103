'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');

const { Model3D } = loadPage(['model3d']);

test('markup: the model box, exactly', () => {
  const cases = [
    ['plain, in the flow', ['models/a.glb'],
      '<div data-od-role="model" data-od-model="models/a.glb" aria-label="3D model: a.glb" ' +
      'style="width: 60vmin; height: 42vmin; margin: 2vmin auto; position: relative; display: block;">' +
      '<canvas style="width: 100%; height: 100%; display: block;"></canvas></div>'],
    ['centred on the slide, turning, named', ['models/cube.glb', { label: 'Cube', onSlide: true, autoRotate: true }],
      '<div data-od-role="model" data-od-model="models/cube.glb" data-od-model-autorotate="1" aria-label="3D model: Cube" ' +
      'style="width: 60vmin; height: 42vmin; position: absolute; left: calc(50% - (60vmin) / 2); ' +
      'top: calc(50% - (42vmin) / 2); display: block;"><canvas style="width: 100%; height: 100%; display: block;">' +
      '</canvas></div>'],
    ['its own size', ['m.glb', { width: '30vw', height: '20vh' }],
      '<div data-od-role="model" data-od-model="m.glb" aria-label="3D model: m.glb" ' +
      'style="width: 30vw; height: 20vh; margin: 2vmin auto; position: relative; display: block;">' +
      '<canvas style="width: 100%; height: 100%; display: block;"></canvas></div>'],
    ['escaped for an attribute', ['models/"a"&<b>.glb', { label: 'R&D "x" <y>', width: '10vmin" onload="x' }],
      '<div data-od-role="model" data-od-model="models/&quot;a&quot;&amp;&lt;b&gt;.glb" ' +
      'aria-label="3D model: R&amp;D &quot;x&quot; &lt;y&gt;" style="width: 10vmin&quot; onload=&quot;x; height: 42vmin; ' +
      'margin: 2vmin auto; position: relative; display: block;"><canvas style="width: 100%; height: 100%; display: block;">' +
      '</canvas></div>'],
  ];
  for (const [label, args, html] of cases) assert.equal(Model3D.markup(...args), html, label);
  assert.equal(Model3D.ROLE, 'model');
  assert.deepEqual(plain(Model3D.DEFAULT_SIZE), { width: '60vmin', height: '42vmin' });
});

// A model box as the editor's document holds one: attributes, an inline
// style and the canvas the viewer draws into.
function box(attrs) {
  const map = Object.assign({}, attrs);
  const canvas = { nodeType: 1, tagName: 'CANVAS', context: { drawing: true } };
  return {
    nodeType: 1,
    style: { width: '', height: '' },
    canvas,
    getAttribute: (name) => (name in map ? map[name] : null),
    setAttribute: (name, value) => { map[name] = String(value); },
    removeAttribute: (name) => { delete map[name]; },
    querySelector: (sel) => (sel === 'canvas' ? canvas : null),
  };
}

test('read and apply change the box in place', () => {
  const host = box({ 'data-od-role': 'model', 'data-od-model': 'models/a.glb', 'data-od-model-autorotate': '1' });
  assert.deepEqual(plain(Model3D.read(host)), { path: 'models/a.glb', autoRotate: true, width: '60vmin', height: '42vmin' });

  const canvas = host.querySelector('canvas');
  assert.equal(Model3D.apply(host, { width: '30vmin', autoRotate: false }), true);
  assert.equal(host.querySelector('canvas'), canvas);
  assert.equal(canvas.context.drawing, true);
  assert.deepEqual(plain(Model3D.read(host)), { path: 'models/a.glb', autoRotate: false, width: '30vmin', height: '42vmin' });

  assert.equal(Model3D.apply(host, { height: '10vmin' }), true);
  assert.deepEqual(plain(Model3D.read(host)), { path: 'models/a.glb', autoRotate: false, width: '30vmin', height: '10vmin' });
  assert.equal(Model3D.apply(host, { autoRotate: true }), true);
  assert.equal(host.getAttribute('data-od-model-autorotate'), '1');

  const picture = box({ 'data-od-role': 'picture' });
  assert.equal(Model3D.isModel(picture), false);
  assert.equal(Model3D.read(picture), null);
  assert.equal(Model3D.apply(picture, { width: '1px' }), false);
  assert.equal(picture.style.width, '');
  assert.equal(Model3D.read(null), null);
  assert.equal(Model3D.isModel({ nodeType: 3 }), false);
});
