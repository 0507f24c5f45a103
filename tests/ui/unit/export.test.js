'use strict';
// The PDF export's pure halves: the invisible text layer written into a
// recording document, and the dialog's sizes over fake elements.

const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');

const win = loadPage(['text-scan', 'slide-size', 'export'], { btoa: (s) => Buffer.from(s, 'binary').toString('base64') });
const X = win.Exporter;

// Records what the layer asks of the PDF writer, in order.
function recordingDoc() {
  const calls = [];
  return {
    calls,
    saveGraphicsState: () => calls.push(['q']),
    restoreGraphicsState: () => calls.push(['Q']),
    setFont: (name, style) => calls.push(['font', name, style]),
    setFontSize: (pt) => calls.push(['size', Math.round(pt * 100) / 100]),
    setTextColor: (...rgb) => calls.push(['colour', ...rgb]),
    internal: { write: (text) => calls.push(['write', text]) },
    text: (words, x, y, options) => calls.push(['text', words, Math.round(x * 100) / 100, Math.round(y * 100) / 100, plain(options)]),
  };
}

const node = (fields) => Object.assign({ rect: { x: 0, y: 0, w: 0, h: 0 }, style: { fontSize: '20px' } }, fields);

test('the text layer: one run per line of words, invisible, the state put back', () => {
  const doc = recordingDoc();
  const description = {
    viewport: { w: 960, h: 540 },
    nodes: [
      node({ role: 'title', text: '  Καλημέρα  ', rect: { x: 96, y: 54, w: 480, h: 60 } }),
      node({ role: 'title', text: '   ' }),
      node({ role: 'table', rows: [['', ' '], ['a', 'b'], ['c', '']], rect: { x: 0, y: 108, w: 0, h: 100 } }),
      node({ role: 'table', rows: [['', ''], [' ']] }),
      node({ role: 'bullets', items: ['one', '', 'two'], rect: { x: 0, y: 270, w: 0, h: 50 } }),
      node({ role: 'panel' }),
      node({ role: null, text: 'loose words', style: {} }),
    ],
  };
  const runs = X.drawTextLayer(doc, description, 508, 285.75, 0, 0, 'OvraDeckText');
  assert.equal(runs, 6);
  const pt = 20 * (285.75 / 540) * 2.834;
  const r = (v) => Math.round(v * 100) / 100;
  assert.deepEqual(doc.calls, [
    ['q'],
    ['font', 'OvraDeckText', 'normal'],
    ['colour', 0, 0, 0],
    ['write', '3 Tr'],
    ['size', r(pt)],
    ['text', 'Καλημέρα', r(50.8), r(28.575 + 0.35 * pt), { maxWidth: 254 }],
    ['size', r(pt)],
    ['size', r(pt)],
    // Two rows kept; each takes half the table's height.
    ['text', 'a  b', 0, r(57.15 + 0.35 * pt), {}],
    ['text', 'c  ', 0, r(57.15 + 26.458333 + 0.35 * pt), {}],
    ['size', r(pt)],
    ['size', r(pt)],
    // The empty item leaves no gap.
    ['text', 'one', 0, r(142.875 + 0.35 * pt), {}],
    ['text', 'two', 0, r(142.875 + 0.5 * pt + 0.35 * pt), {}],
    // No size of its own: 16 px.
    ['size', r(16 * (285.75 / 540) * 2.834)],
    ['text', 'loose words', 0, r(0.35 * 16 * (285.75 / 540) * 2.834), {}],
    ['write', '0 Tr'],
    ['Q'],
  ]);
});

test('the text layer draws a list or table from its items where the walk described them, and a block once', () => {
  const doc = recordingDoc();
  const description = {
    viewport: { w: 100, h: 100 },
    nodes: [
      node({ id: 'e1', role: 'bullets', items: ['Revenue grew', 'Costs fell'], rect: { x: 10, y: 10, w: 0, h: 0 } }),
      node({ id: 'e2', role: 'body', text: 'Revenue grew', ancestors: ['e1'], rect: { x: 20, y: 10, w: 0, h: 0 } }),
      node({ id: 'e3', role: 'body', text: 'Costs fell', ancestors: ['e1'], rect: { x: 20, y: 20, w: 0, h: 0 } }),
      node({ id: 'e4', role: 'table', rows: [['Northern', '12']], rect: { x: 10, y: 40, w: 0, h: 0 } }),
      node({ id: 'e6', role: null, text: 'Northern', ancestors: ['e5', 'e4'], rect: { x: 12, y: 40, w: 0, h: 0 } }),
      node({ id: 'e7', role: null, text: '12', ancestors: ['e5', 'e4'], rect: { x: 40, y: 40, w: 0, h: 0 } }),
      node({ id: 'e8', role: 'bullets', items: ['only here'], rect: { x: 10, y: 60, w: 0, h: 0 } }),
      node({ id: 'e9', role: 'body', text: 'Thank you all', rect: { x: 10, y: 80, w: 0, h: 0 } }),
      node({ id: 'e10', role: null, text: 'all', ancestors: ['e9'], rect: { x: 30, y: 80, w: 0, h: 0 } }),
    ],
  };
  assert.equal(X.drawTextLayer(doc, description, 100, 100), 6);
  assert.deepEqual(doc.calls.filter((c) => c[0] === 'text').map((c) => [c[1], c[2]]), [
    ['Revenue grew', 20], ['Costs fell', 20], ['Northern', 12], ['12', 40], ['only here', 10], ['Thank you all', 10],
  ]);
});

test('the text layer wraps at the box but never inside a word its font draws wider', () => {
  const doc = recordingDoc();
  doc.getTextWidth = (word) => word.length * 2;
  const description = { viewport: { w: 100, h: 100 }, nodes: [
    node({ role: null, text: 'Southern', rect: { x: 0, y: 0, w: 10, h: 5 } }),
    node({ role: null, text: 'a b', rect: { x: 0, y: 10, w: 10, h: 5 } }),
  ] };
  X.drawTextLayer(doc, description, 100, 100);
  assert.deepEqual(doc.calls.filter((c) => c[0] === 'text').map((c) => c[4]), [{ maxWidth: 16.16 }, { maxWidth: 10 }]);
});

test('the log line of an export: the median and 95th percentile of the time a slide took', () => {
  const took = Object.assign([], { took: Array.from({ length: 20 }, (_, i) => (i + 1) * 10) });
  assert.equal(X.timingLine(took, 4321.4), 'PDF export: 20 slides drawn in 4321 ms; a slide took 100 ms (median), 190 ms (95th percentile)');
  assert.equal(X.timingLine([], 0), 'PDF export: 0 slides drawn in 0 ms; a slide took 0 ms (median), 0 ms (95th percentile)');
});

test('the text layer draws nothing for no description, no nodes, or a tiny font below 4 pt', () => {
  for (const d of [null, undefined, {}, { viewport: { w: 1, h: 1 }, nodes: [] }]) {
    const doc = recordingDoc();
    assert.equal(X.drawTextLayer(doc, d, 100, 100), 0);
    assert.deepEqual(doc.calls, []);
  }
  const doc = recordingDoc();
  X.drawTextLayer(doc, { viewport: { w: 0, h: 0 }, nodes: [node({ role: 'label', text: 'x', style: { fontSize: '0.1px' } })] }, 10, 10, 15, 15);
  assert.deepEqual(doc.calls.filter((c) => c[0] === 'size' || c[0] === 'text' || c[0] === 'font'),
    [['size', 4], ['text', 'x', 15, 16.4, {}]], 'a zero viewport counts as 1; the box offsets apply; no font given keeps the standard one');
});

// The dialog's elements, as far as the export reads and writes them.
function dialog() {
  const made = {};
  const element = (id) => {
    const classes = new Set(id === 'pdf-custom-fields' || id === 'pdf-export-modal' ? ['hidden'] : []);
    return {
      id,
      value: '',
      children: [],
      listeners: {},
      textContent: '',
      ownerDocument: { createElement: () => ({ value: '', textContent: '' }) },
      classList: {
        add: (c) => classes.add(c),
        remove: (c) => classes.delete(c),
        toggle: (c, on) => (on ? classes.add(c) : classes.delete(c)),
        contains: (c) => classes.has(c),
      },
      appendChild(child) { this.children.push(child); },
      addEventListener(type, fn) { this.listeners[type] = fn; },
      focus() {},
      set textContent(v) { if (v === '') this.children = []; },
      get textContent() { return ''; },
    };
  };
  for (const id of ['pdf-export-modal', 'pdf-narration-warning', 'pdf-size-select', 'pdf-custom-fields', 'pdf-custom-w', 'pdf-custom-h']) made[id] = element(id);
  return made;
}

const SIZES = [
  { label: '1440p (2560 × 1440)', pxW: 2560, pxH: 1440, mmW: 677.333, mmH: 381 },
  { label: '1080p (1920 × 1080)', pxW: 1920, pxH: 1080, mmW: 508, mmH: 285.75 },
  { label: '720p (1280 × 720)', pxW: 1280, pxH: 720, mmW: 338.667, mmH: 190.5 },
  { label: 'A4 Landscape', pxW: 1122, pxH: 794, mmW: 297, mmH: 210 },
  { label: 'A4 Portrait', pxW: 794, pxH: 1122, mmW: 210, mmH: 297 },
  { label: 'Letter Landscape', pxW: 1056, pxH: 816, mmW: 279.4, mmH: 215.9 },
  { label: 'Letter Portrait', pxW: 816, pxH: 1056, mmW: 215.9, mmH: 279.4 },
];

function exporterWith(answers) {
  const els = dialog();
  const exporter = X.createExporter({
    invoke: async (cmd) => {
      const a = answers[cmd];
      if (a instanceof Error) throw a;
      return a === undefined ? null : a;
    },
    el: (id) => els[id] || null,
    pdfSizes: SIZES,
  });
  return { exporter, els };
}

test('the dialog opens on the deck\'s own size', async (t) => {
  const cases = [
    ['a deck with no size: 1080p, custom fields 1920 × 1080', null, '1', false, ['1920', '1080']],
    ['a failed size query counts as none', new Error('no deck'), '1', false, ['1920', '1080']],
    ['a 4:3 deck: Custom, 1024 × 768', { mode: 'fixed', preset: 'custom', width: 1024, height: 768 }, 'custom', true, ['1024', '768']],
    ['an A4 landscape deck: A4 Landscape', { mode: 'fixed', preset: 'a4-landscape', width: 1122, height: 794 }, '3', false, ['1122', '794']],
  ];
  for (const [name, stored, selected, custom, fields] of cases) {
    await t.test(name, async () => {
      const { exporter, els } = exporterWith({ get_slide_size: stored, get_narration: { file: '' } });
      await exporter.showPdfExportModal();
      const select = els['pdf-size-select'];
      assert.deepEqual(select.children.map((o) => o.textContent), [...SIZES.map((s) => s.label), 'Custom']);
      assert.deepEqual(select.children.map((o) => o.value), ['0', '1', '2', '3', '4', '5', '6', 'custom']);
      assert.equal(select.value, selected);
      assert.equal(els['pdf-custom-fields'].classList.contains('hidden'), !custom);
      assert.deepEqual([els['pdf-custom-w'].value, els['pdf-custom-h'].value], fields);
      assert.equal(els['pdf-export-modal'].classList.contains('hidden'), false);
      assert.equal(els['pdf-narration-warning'].classList.contains('hidden'), true);
    });
  }
});

test('the narration notice shows only for a deck with a track', async () => {
  for (const [answer, shown] of [[{ file: 'audio/n.webm' }, true], [{ file: '' }, false], [new Error('No presentation is open'), false]]) {
    const { exporter, els } = exporterWith({ get_narration: answer });
    await exporter.showPdfExportModal();
    assert.equal(!els['pdf-narration-warning'].classList.contains('hidden'), shown, JSON.stringify(String(answer && answer.file)));
  }
});

test('the size the dialog says: a preset, or custom pixels at 96 per inch', async () => {
  const { exporter, els } = exporterWith({});
  await exporter.showPdfExportModal();
  const select = els['pdf-size-select'];
  select.value = '3';
  assert.deepEqual(plain(exporter.getPdfExportSize()), { pxW: 1122, pxH: 794, mmW: 297, mmH: 210 });
  select.value = 'custom';
  select.listeners.change();
  assert.equal(els['pdf-custom-fields'].classList.contains('hidden'), false);
  const custom = (w, h) => {
    els['pdf-custom-w'].value = w;
    els['pdf-custom-h'].value = h;
    return plain(exporter.getPdfExportSize());
  };
  assert.deepEqual(custom('', ''), { pxW: 1920, pxH: 1080, mmW: 508, mmH: 285.75 });
  assert.deepEqual(custom('1024', 'x'), { pxW: 1024, pxH: 1080, mmW: 1024 * 25.4 / 96, mmH: 285.75 });
  assert.deepEqual(custom('99999', '12'), { pxW: 7680, pxH: 100, mmW: 2032, mmH: 100 * 25.4 / 96 }, 'kept to the fields\' range');
});

// A worker that answers each bitmap with `answer(message)`, or fails.
function fakeWorker(answer) {
  const made = [];
  function Worker(script) {
    this.script = script;
    this.terminated = false;
    made.push(this);
  }
  Worker.prototype.postMessage = function (message) {
    setImmediate(() => {
      const reply = answer(message);
      if (reply === 'silent') return;
      if (reply === 'crash') this.onerror({ message: 'gone' });
      else this.onmessage({ data: Object.assign({ id: message.id }, reply) });
    });
  };
  Worker.prototype.terminate = function () { this.terminated = true; };
  return { Worker, made };
}

test('page pictures: the worker\'s JPEG bytes; the canvas encodes itself where the worker cannot', async () => {
  const canvas = { toDataURL: (type, q) => 'data:' + type + ';q=' + q + ';own' };
  const bitmap = async () => ({ width: 2, height: 1 });
  const good = fakeWorker(() => ({ bytes: new Uint8Array([0xff, 0xd8, 0xff]) }));
  const enc = X.pageEncoder(0.85, { Worker: good.Worker, createImageBitmap: bitmap });
  assert.deepEqual(await enc.encode(canvas), new Uint8Array([0xff, 0xd8, 0xff]));
  assert.deepEqual(await enc.encode(canvas), new Uint8Array([0xff, 0xd8, 0xff]));
  assert.equal(good.made.length, 1, 'one worker for the whole export');
  enc.stop();
  assert.equal(good.made[0].terminated, true);

  const cases = [
    ['no worker at all', { Worker: null, createImageBitmap: bitmap }],
    ['an error answered', { Worker: fakeWorker(() => ({ error: 'no encoder' })).Worker, createImageBitmap: bitmap }],
    ['the worker gone', { Worker: fakeWorker(() => 'crash').Worker, createImageBitmap: bitmap }],
    ['no bitmap', { Worker: good.Worker, createImageBitmap: async () => { throw new Error('no'); } }],
  ];
  for (const [what, options] of cases) {
    const e = X.pageEncoder(0.85, options);
    assert.equal(await e.encode(canvas), 'data:image/jpeg;q=0.85;own', what);
    assert.equal(await e.encode(canvas), 'data:image/jpeg;q=0.85;own', what + ', again');
    e.stop();
  }
});

test('page pictures: a worker that never answers is given up on at the picture deadline, and the canvas encodes every page', async () => {
  const canvas = { toDataURL: (type, q) => 'data:' + type + ';q=' + q + ';own' };
  const silent = fakeWorker(() => 'silent');
  const e = X.pageEncoder(0.85, { Worker: silent.Worker, createImageBitmap: async () => ({ width: 2, height: 1 }), deadlineMs: 30 });
  assert.deepEqual(await Promise.all([e.encode(canvas), e.encode(canvas)]), ['data:image/jpeg;q=0.85;own', 'data:image/jpeg;q=0.85;own']);
  assert.equal(silent.made[0].terminated, true, 'the late worker is ended');
  assert.equal(await e.encode(canvas), 'data:image/jpeg;q=0.85;own', 'a page after it goes straight to the canvas');
  assert.equal(silent.made.length, 1, 'no second worker is tried');
  e.stop();
});
