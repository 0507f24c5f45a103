'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const vm = require('node:vm');
const { execFileSync } = require('node:child_process');
const { DECKIO, loadPage, plain } = require('../lib/load.js');

const REPO = path.resolve(__dirname, '../../..');
const VIEWER = path.join(REPO, 'host/lib/model_viewer/od-model.js');
const BUILD = process.env.OVRA_BUILD_DIR || path.join(REPO, 'build');
const TABLE = JSON.parse(fs.readFileSync(path.join(REPO, 'tests/shared/model_library.json'), 'utf8'));

// The viewer in a small window: a document that has loaded and holds no
// model yet, and what a fake slide needs for `mount`.
function viewerWindow() {
  const win = loadPage([], {
    atob,
    Uint8Array,
    document: {
      readyState: 'complete',
      querySelectorAll: () => [],
      createElement: () => element(),
    },
    getComputedStyle: () => ({ position: 'static' }),
  });
  vm.runInContext(fs.readFileSync(VIEWER, 'utf8'), win, { filename: VIEWER });
  return win;
}

const win = viewerWindow();
const M = win.OdModel;

function element(attrs = {}, canvas = null) {
  const el = {
    attrs: Object.assign({}, attrs),
    children: [],
    style: {},
    textContent: '',
    getAttribute(name) { return name in this.attrs ? this.attrs[name] : null; },
    setAttribute(name, value) { this.attrs[name] = String(value); },
    hasAttribute(name) { return name in this.attrs; },
    appendChild(child) { this.children.push(child); child.parent = this; return child; },
    remove() { if (this.parent) this.parent.children = this.parent.children.filter((c) => c !== this); },
    querySelector(sel) {
      if (sel === 'canvas') return canvas;
      if (sel === '[data-od-model-note]') return this.children.find((c) => 'data-od-model-note' in c.attrs) || null;
      return null;
    },
  };
  return el;
}

// ---- building model files in the test -------------------------------------

function glb(doc, bin, { version = 2, jsonChunk = true } = {}) {
  const json = Buffer.from(JSON.stringify(doc));
  const chunks = [];
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32LE(data.length, 0);
    head.write(type, 4, 'latin1');
    const pad = Buffer.alloc((4 - (data.length % 4)) % 4, type === 'JSON' ? 0x20 : 0);
    chunks.push(head, data, pad);
  };
  if (jsonChunk) chunk('JSON', json);
  if (bin) chunk('BIN\0', bin);
  const body = Buffer.concat(chunks);
  const header = Buffer.alloc(12);
  header.write('glTF', 0, 'latin1');
  header.writeUInt32LE(version, 4);
  header.writeUInt32LE(12 + body.length, 8);
  return new Uint8Array(Buffer.concat([header, body]));
}

const floats = (list) => Buffer.from(new Float32Array(list).buffer);
const TRIANGLE = [0, 0, 0, 1, 0, 0, 0, 1, 0];

// One triangle, its positions in buffer 0.
function triangleDoc(extra = {}) {
  return Object.assign({
    scenes: [{ nodes: [0] }],
    nodes: [{ mesh: 0 }],
    meshes: [{ primitives: [{ attributes: { POSITION: 0 } }] }],
    accessors: [{ bufferView: 0, componentType: 5126, count: 3, type: 'VEC3' }],
    bufferViews: [{ buffer: 0, byteLength: 36 }],
    buffers: [{ byteLength: 36 }],
  }, extra);
}

// ---- the host's library files, read back ------------------------------------

test('every library model the host builds reads back with its counts and bounds', () => {
  const tool = path.join(BUILD, 'host/model_library/ovra-model-glb');
  assert.ok(fs.existsSync(tool), 'build the host first (scripts/build.sh): ' + tool + ' is missing');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ovra-models-'));
  try {
    execFileSync(tool, [dir]);
    for (const row of TABLE) {
      const bytes = new Uint8Array(fs.readFileSync(path.join(dir, row.id + '.glb')));
      const { json, bin } = M.parseGLB(bytes);
      const model = M.buildPrimitives(json, [bin]);
      const vertices = model.primitives.reduce((n, p) => n + p.count, 0);
      const triangles = model.primitives.reduce((n, p) => n + p.indices.length / 3, 0);
      // Every primitive reads the one position list whole.
      assert.equal(vertices, row.vertices * model.primitives.length, row.id);
      assert.equal(triangles, row.triangles, row.id);
      assert.deepEqual(plain(model.min), plain(json.accessors[0].min), row.id);
      assert.deepEqual(plain(model.max), plain(json.accessors[0].max), row.id);
      assert.deepEqual(plain(model.primitives.map((p) => p.color)),
        plain(json.materials.map((m) => m.pbrMetallicRoughness.baseColorFactor)), row.id);
      for (const p of model.primitives) {
        assert.ok(p.normals.every((n) => Number.isFinite(n)), row.id);
        assert.ok(Math.max(...p.indices) < p.count, row.id);
      }
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// ---- the reader ------------------------------------------------------------

test('parseGLB: its messages, and chunks that are not padded', () => {
  const doc = triangleDoc();
  const refused = [
    ['not a GLB file', new Uint8Array(Buffer.from('glTX0000000000000000'))],
    ['not a GLB file', new Uint8Array(8)],
    ['unsupported GLB version 1', glb(doc, floats(TRIANGLE), { version: 1 })],
    ['GLB has no JSON chunk', glb(doc, floats(TRIANGLE), { jsonChunk: false })],
  ];
  for (const [message, bytes] of refused) assert.throws(() => M.parseGLB(bytes), { message }, message);

  // A 13-byte JSON chunk with no padding: the binary chunk still starts at
  // the next multiple of four.
  const json = Buffer.from('{"asset":{} }');
  const bin = Buffer.from([1, 2, 3, 4]);
  const parts = [Buffer.from('glTF'), Buffer.alloc(8), Buffer.alloc(8), json, Buffer.alloc(3), Buffer.alloc(8), bin];
  parts[2].writeUInt32LE(json.length, 0);
  parts[2].write('JSON', 4, 'latin1');
  parts[5].writeUInt32LE(bin.length, 0);
  parts[5].write('BIN\0', 4, 'latin1');
  const file = Buffer.concat(parts);
  parts[1].writeUInt32LE(2, 0);
  parts[1].writeUInt32LE(file.length, 4);
  const read = M.parseGLB(new Uint8Array(Buffer.concat(parts)));
  assert.deepEqual(plain(read.json), { asset: {} });
  assert.deepEqual(Array.from(read.bin), [1, 2, 3, 4]);

  // A declared length shorter than the file ends the walk there.
  const cut = glb(doc, floats(TRIANGLE));
  new DataView(cut.buffer).setUint32(8, 20 + JSON.stringify(doc).length + 4, true);
  assert.equal(M.parseGLB(cut).bin, null);
});

test('readAccessor: layouts, strides and data that is not there', () => {
  const interleaved = Buffer.alloc(48);
  for (let v = 0; v < 3; v++) {
    for (let k = 0; k < 3; k++) interleaved.writeFloatLE(TRIANGLE[3 * v + k], 16 * v + 4 * k);
    interleaved.writeFloatLE(99, 16 * v + 12);
  }
  const strided = triangleDoc({ bufferViews: [{ buffer: 0, byteLength: 48, byteStride: 16 }] });
  assert.deepEqual(Array.from(M.readAccessor(strided, [new Uint8Array(interleaved)], 0)), TRIANGLE);

  const offset = triangleDoc({
    accessors: [{ bufferView: 0, byteOffset: 4, componentType: 5123, count: 2, type: 'SCALAR' }],
    bufferViews: [{ buffer: 0, byteOffset: 2, byteLength: 8 }],
  });
  const shorts = new Uint8Array([0, 0, 0, 0, 0, 0, 7, 0, 9, 0]);
  assert.deepEqual(Array.from(M.readAccessor(offset, [shorts], 0)), [7, 9]);

  const zeros = triangleDoc({ accessors: [{ componentType: 5126, count: 3, type: 'VEC3' }] });
  assert.deepEqual(Array.from(M.readAccessor(zeros, [new Uint8Array(36)], 0)), new Array(9).fill(0));

  const bin = [new Uint8Array(floats(TRIANGLE))];
  const past = 'accessor 0 runs past its data';
  const refused = [
    ['a count past the view', { accessors: [{ bufferView: 0, componentType: 5126, count: 4, type: 'VEC3' }] }, past],
    ['a huge count', { accessors: [{ bufferView: 0, componentType: 5126, count: 2 ** 40, type: 'VEC3' }] }, past],
    ['an offset past the view',
      { accessors: [{ bufferView: 0, byteOffset: 4, componentType: 5126, count: 3, type: 'VEC3' }] }, past],
    ['a view past the buffer', { bufferViews: [{ buffer: 0, byteOffset: 4, byteLength: 36 }] }, past],
    ['a stride past the view', { bufferViews: [{ buffer: 0, byteLength: 36, byteStride: 16 }] }, past],
    ['a stride that is not a number', { bufferViews: [{ buffer: 0, byteLength: 36, byteStride: 'x' }],
      accessors: [{ bufferView: 0, componentType: 5126, count: 2 ** 40, type: 'VEC3' }] }, past],
    ['an offset written as text', { bufferViews: [{ buffer: 0, byteOffset: '0', byteLength: 36 }] }, past],
    ['a view of a missing buffer', { bufferViews: [{ buffer: 3, byteLength: 36 }] }, past],
    ['a missing view', { accessors: [{ bufferView: 5, componentType: 5126, count: 3, type: 'VEC3' }] }, past],
    ['zeros larger than the file', { accessors: [{ componentType: 5126, count: 2 ** 40, type: 'VEC3' }] }, past],
    ['an unknown component type', { accessors: [{ bufferView: 0, componentType: 5130, count: 3, type: 'VEC3' }] },
      'unsupported accessor layout'],
    ['an unknown element type', { accessors: [{ bufferView: 0, componentType: 5126, count: 3, type: 'VEC5' }] },
      'unsupported accessor layout'],
    ['a count that is no whole number',
      { accessors: [{ bufferView: 0, componentType: 5126, count: 1.5, type: 'VEC3' }] }, 'unsupported accessor layout'],
  ];
  for (const [label, extra, message] of refused) {
    assert.throws(() => M.readAccessor(triangleDoc(extra), bin, 0), { message }, label);
  }
  assert.throws(() => M.readAccessor(triangleDoc(), bin, 4), { message: 'accessor 4 is missing' });
});

test('flattenNodes: matrices, cycles, shared children and diamond chains', () => {
  const placed = M.flattenNodes({
    scene: 0,
    scenes: [{ nodes: [0] }],
    nodes: [{ translation: [1, 2, 3], children: [1] }, { mesh: 0, scale: [2, 2, 2] }],
  });
  assert.equal(placed.length, 1);
  assert.deepEqual(plain(placed[0].matrix), [2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1]);

  // A node that is its own ancestor is left out, and the walk ends: from
  // each of the two roots, itself and the other.
  const cycle = M.flattenNodes({ nodes: [{ mesh: 0, children: [1] }, { mesh: 0, children: [0, 1] }] });
  assert.equal(cycle.length, 4);

  // Reached through two parents: drawn twice.
  const shared = M.flattenNodes({ scenes: [{ nodes: [0, 1] }], nodes: [{ children: [2] }, { children: [2] }, { mesh: 0 }] });
  assert.equal(shared.length, 2);

  // Each link of the chain doubles the paths to the last node.
  const diamonds = (links, meshes) => {
    const nodes = [];
    for (let i = 0; i < links; i++) {
      const next = 3 * (i + 1);
      nodes.push({ children: [3 * i + 1, 3 * i + 2] }, { children: [next] }, { children: [next] });
    }
    nodes.push(meshes ? { mesh: 0 } : {});
    return { scenes: [{ nodes: [0] }], nodes };
  };
  assert.equal(M.flattenNodes(diamonds(10, true)).length, 1024);
  for (const meshes of [true, false]) {
    assert.throws(() => M.flattenNodes(diamonds(60, meshes)), { message: 'the model repeats its nodes too often' });
  }

  // A long plain chain is walked without running out of stack.
  const chain = { nodes: Array.from({ length: 50000 }, (_, i) => (i < 49999 ? { children: [i + 1] } : { mesh: 0 })) };
  chain.scenes = [{ nodes: [0] }];
  assert.equal(M.flattenNodes(chain).length, 1);
});

test('buildPrimitives and computeNormals', () => {
  const bin = [new Uint8Array(floats(TRIANGLE))];
  const one = M.buildPrimitives(triangleDoc(), bin);
  assert.equal(one.primitives.length, 1);
  assert.deepEqual(plain(one.primitives[0].color), [0.82, 0.84, 0.88, 1]);
  assert.deepEqual(Array.from(one.primitives[0].normals), [0, 0, 1, 0, 0, 1, 0, 0, 1]);
  assert.deepEqual(plain([one.min, one.max]), [[0, 0, 0], [1, 1, 0]]);

  const lines = triangleDoc({ meshes: [{ primitives: [{ attributes: { POSITION: 0 }, mode: 1 }] }] });
  assert.throws(() => M.buildPrimitives(lines, bin), { message: 'the model has no drawable geometry' });

  const colours = Buffer.concat([floats(TRIANGLE), Buffer.from([255, 0, 51, 9, 0, 255, 0, 9, 0, 0, 255, 9])]);
  const coloured = triangleDoc({
    meshes: [{ primitives: [{ attributes: { POSITION: 0, COLOR_0: 1 }, material: 0 }] }],
    materials: [{ pbrMetallicRoughness: { baseColorFactor: [1, 0.5, 0.25, 1] }, doubleSided: true }],
    accessors: [
      { bufferView: 0, componentType: 5126, count: 3, type: 'VEC3' },
      { bufferView: 1, componentType: 5121, count: 3, type: 'VEC4', normalized: true },
    ],
    bufferViews: [{ buffer: 0, byteLength: 36 }, { buffer: 0, byteOffset: 36, byteLength: 12 }],
  });
  const p = M.buildPrimitives(coloured, [new Uint8Array(colours)]).primitives[0];
  assert.deepEqual(Array.from(p.colors).map((c) => Math.round(c * 255)), [255, 0, 51, 0, 255, 0, 0, 0, 255]);
  assert.deepEqual(plain(p.color), [1, 0.5, 0.25, 1]);
  assert.equal(p.doubleSided, true);

  // Without indices, one flat normal per triangle; a zero sum stays zero.
  const normals = M.computeNormals(new Float32Array([0, 0, 0, 0, 1, 0, 0, 0, 1, 5, 5, 5, 5, 5, 5, 5, 5, 5]), null);
  assert.deepEqual(Array.from(normals), [1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]);
});

// ---- a slide's model box, mounted ----------------------------------------------

async function mounted(attrs, { canvas = true } = {}) {
  const cv = canvas ? { getContext: () => null } : null;
  const host = element(attrs, cv);
  M.mount(host);
  // The model loads asynchronously; wait until the note says how it ended.
  for (let i = 0; i < 10000; i++) {
    const note = host.querySelector('[data-od-model-note]');
    if (!note || note.getAttribute('data-od-model-note') !== 'info') break;
    await new Promise((r) => setImmediate(r));
  }
  const note = host.querySelector('[data-od-model-note]');
  return { host, kind: note && note.getAttribute('data-od-model-note'), text: note && note.textContent };
}

test('mount: a box says what became of its model', async () => {
  const gltf = (doc) => 'data:model/gltf+json,' + encodeURIComponent(JSON.stringify(doc));
  const bytes = floats(TRIANGLE);
  // Every byte escaped, %FF and the like included: escapes are bytes.
  const percent = 'data:application/octet-stream,' + Array.from(bytes, (b) => '%' + b.toString(16).padStart(2, '0')).join('');
  const base64 = 'data:application/octet-stream;base64,' + bytes.toString('base64');
  const withBuffer = (uri) => gltf(triangleDoc({ buffers: [{ byteLength: 36, uri }] }));
  const unavailable = '3D is unavailable here: WebGL is unavailable';
  const cases = [
    ['a percent-escaped buffer', { 'data-od-model': withBuffer(percent) }, 'error', unavailable],
    ['a %FF escape on its own', { 'data-od-model': withBuffer('data:,%FF%ff' + '%00'.repeat(34)) }, 'error', unavailable],
    ['a base64 buffer', { 'data-od-model': withBuffer(base64) }, 'error', unavailable],
    ['a GLB as a data address', { 'data-od-model': 'data:model/gltf-binary;base64,' +
      Buffer.from(glb(triangleDoc(), bytes)).toString('base64') }, 'error', unavailable],
    ['broken base64', { 'data-od-model': withBuffer('data:;base64,@@@') }, 'error',
      'Model could not be shown: the model\'s data address is not valid base64'],
    ['a buffer too short', { 'data-od-model': withBuffer('data:,%00%01') }, 'error',
      'Model could not be shown: accessor 0 runs past its data'],
    ['an external buffer', { 'data-od-model': withBuffer('x.bin') }, 'error',
      'Model could not be shown: external buffer x.bin cannot be resolved here'],
    ['a GLB without its binary chunk', { 'data-od-model': 'data:;base64,' +
      Buffer.from(glb(triangleDoc(), null)).toString('base64') }, 'error', 'Model could not be shown: buffer 0 has no data'],
    ['the editor could not supply it', { 'data-od-model-error': 'Model file x.glb is missing' }, 'error',
      'Model file x.glb is missing'],
    ['no path', { 'data-od-role': 'model' }, null, null],
  ];
  for (const [label, attrs, kind, text] of cases) {
    const seen = await mounted(attrs);
    assert.deepEqual([seen.kind, seen.text], [kind, text], label);
    assert.equal(seen.host.getAttribute('data-od-model-mounted'), '1', label);
    assert.equal(seen.host.style.position, 'relative', label);
  }
  const bare = await mounted({ 'data-od-model': withBuffer(base64) }, { canvas: false });
  assert.deepEqual([bare.kind, bare.text], ['error', 'This model has no canvas to draw into']);

  // A box is mounted once; a second copy of the script installs nothing.
  const again = await mounted({ 'data-od-model-error': 'first' });
  again.host.setAttribute('data-od-model-error', 'second');
  M.mount(again.host);
  assert.equal(again.host.querySelector('[data-od-model-note]').textContent, 'first');
  const before = win.OdModel;
  vm.runInContext(fs.readFileSync(VIEWER, 'utf8'), win);
  assert.equal(win.OdModel, before);
});

// The browser stand-in deck answers the gallery rows itself; they must be
// the host's rows, which the host's tests hold to the same table.
test('the stand-in deck lists the host\'s library rows', async () => {
  const { DeckIO } = loadPage(['text-scan', 'sections', ...DECKIO]);
  const rows = plain(await DeckIO.invoke('list_model_library', {}));
  assert.deepEqual(rows, TABLE.map(({ id, name, category }) => ({ id, name, category })));
});
