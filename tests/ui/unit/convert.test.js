'use strict';
// Conversion jobs, the page's half, over a fake host and editor: page
// ranges, the markup that prints without backgrounds, and the outcome each
// way a job can end hands to the host.

const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');

const { DeckConvert: C } = loadPage(['convert']);

test('page ranges: written order, each slide once; a bad range names itself', () => {
  const cases = [
    [undefined, null],
    ['', null],
    ['3,1-2,2', [3, 1, 2]],
    [' 2 - 4 , 1', [2, 3, 4, 1]],
    ['5', [5]],
    ['1-100001', Array.from({ length: 100001 }, (_, i) => i + 1)],
    ['0', '"0" is not a page range'],
    ['3-1', '"3-1" is not a page range'],
    ['1,,2', '"" is not a page range'],
    ['1-100002', '"1-100002" is not a page range'],
    ['a', '"a" is not a page range'],
    ['-2', '"-2" is not a page range'],
    ['1.5', '"1.5" is not a page range'],
  ];
  for (const [text, expected] of cases) {
    if (typeof expected === 'string') assert.throws(() => C.slideNumbers(text), { message: expected }, String(text));
    else assert.deepEqual(plain(C.slideNumbers(text)), expected, String(text));
  }
});

test('plain markup: the white page and its step go before the last body end, or at the end', () => {
  const style = '<style>html,body{background:#fff !important;background-image:none !important}</style><script>';
  const once = C.plainHtml('<html><body><p>a</p></body><!-- </body> --></html>');
  assert.ok(once.startsWith('<html><body><p>a</p></body><!-- ' + style), 'placed before the last body end');
  assert.ok(once.endsWith('</script></body> --></html>'));
  const bare = C.plainHtml('<p>fragment</p>');
  assert.ok(bare.startsWith('<p>fragment</p>' + style));
  assert.ok(bare.endsWith('</script>'));
  assert.equal((bare.match(/<\/script>/g) || []).length, 1, 'the step itself never ends its script early');
});

function job(from, to, options) {
  return { input: '/in/talk.' + from, output: '/out/talk.' + to, from, to, options };
}

// Runs a job over fakes; answers the outcome handed to the host and the
// calls the editor saw.
async function runJob(j, { opened = { slides: 3 }, openFails, saved = '/out/talk.ovdk', pdf, pdfLost, pptx } = {}) {
  const seen = [];
  let done = null;
  const api = {
    invoke: async (cmd, args) => {
      seen.push(cmd);
      if (cmd === 'convert_done') done = plain(args.outcome);
      if (cmd === 'convert_save_deck') return saved;
      return null;
    },
    openFile: async (path, options) => {
      seen.push(['open', path, options.convert, options.kind]);
      options.collect.push({ kind: 'lost', what: 'a chart (not read)' });
      if (openFails) throw openFails;
      return opened;
    },
    Editor: {
      convertExportPdf: async (options) => {
        seen.push(['pdf', plain(Object.assign({}, options, { transformHtml: typeof options.transformHtml }))]);
        if (pdfLost) options.collect.push({ kind: 'lost', what: pdfLost });
        if (pdf instanceof Error) throw pdf;
        return pdf;
      },
      convertExportPptx: async (options) => {
        seen.push(['pptx', options.path]);
        if (pptx instanceof Error) throw pptx;
        return pptx;
      },
    },
  };
  await C.run(j, api);
  return { done, seen };
}

test('jobs: what is opened, what is written, and the outcome with its code', async () => {
  const chart = { kind: 'lost', what: 'a chart (not read)' };
  const cases = [
    ['pptx to ovdk', job('pptx', 'ovdk'), {}, { ok: true, pages: 3, notes: [chart] }],
    ['odsl to ovdk', job('odsl', 'ovdk'), {}, { ok: true, pages: 3, notes: [chart] }],
    ['unopened deck', job('ovdk', 'odsl'), { openFails: new Error('Error: That presentation is no longer there: /in/talk.ovdk') },
      { ok: false, notes: [chart], error: 'Deck could not open /in/talk.ovdk: That presentation is no longer there: /in/talk.ovdk', code: 'unreadable' }],
    ['empty import', job('pptx', 'odsl'), { opened: null },
      { ok: false, notes: [chart], error: 'Deck read nothing from /in/talk.pptx', code: 'unreadable' }],
    ['unsaved deck', job('pptx', 'odsl'), { saved: null },
      { ok: false, notes: [chart], error: 'Deck could not write /out/talk.odsl: the deck was not saved', code: 'export' }],
    ['pdf not built', job('pptx', 'pdf'), { pdf: new Error('This version of Deck does not export PDF files.') },
      { ok: false, notes: [chart], error: 'Deck could not write /out/talk.pdf: This version of Deck does not export PDF files.', code: 'export' }],
    ['pptx not built', job('ovdk', 'pptx'), { pptx: new Error('This version of Deck does not export PowerPoint files.') },
      { ok: false, notes: [chart], error: 'Deck could not write /out/talk.pptx: This version of Deck does not export PowerPoint files.', code: 'export' }],
    ['pptx not written', job('ovdk', 'pptx'), { pptx: false },
      { ok: false, notes: [chart], error: 'Deck could not write /out/talk.pptx: the PowerPoint file was not written', code: 'export' }],
    ['pptx written', job('ovdk', 'pptx'), { pptx: true }, { ok: true, pages: 3, notes: [chart] }],
    ['bad range', job('ovdk', 'pdf', { pages: '3-1' }), { pdf: { pages: 1 } },
      { ok: false, notes: [chart], error: 'Deck could not write /out/talk.pdf: "3-1" is not a page range', code: 'export' }],
    ['pdf pages', job('ovdk', 'pdf', { pages: '2,1' }), { pdf: { pages: 2 } }, { ok: true, pages: 2, notes: [chart] }],
    ['pdf unknown count', job('ovdk', 'pdf'), { pdf: {} }, { ok: true, notes: [chart] }],
    ['pdf short of a slide', job('ovdk', 'pdf'), { pdf: { pages: 2 }, pdfLost: 'Not in the file: slide 3, which could not be drawn.' },
      { ok: true, pages: 2, notes: [chart, { kind: 'lost', what: 'Not in the file: slide 3, which could not be drawn.' }] }],
  ];
  for (const [name, j, fakes, expected] of cases) {
    const { done } = await runJob(j, fakes);
    assert.deepEqual(done, expected, name);
  }
});

test('pdf options: paper by name in any case, else a4; notes; printing without backgrounds; the notes to fill', async () => {
  const chart = { kind: 'lost', what: 'a chart (not read)' };
  const cases = [
    [{ paper: 'A5', notes: true, pages: '3,1-2' }, { path: '/out/talk.pdf', pages: [3, 1, 2], notes: true, paperMm: [148, 210], transformHtml: 'undefined', collect: [chart] }],
    [{ paper: 'b4' }, { path: '/out/talk.pdf', pages: null, notes: false, paperMm: [210, 297], transformHtml: 'undefined', collect: [chart] }],
    [{ backgrounds: false }, { path: '/out/talk.pdf', pages: null, notes: false, paperMm: [210, 297], transformHtml: 'function', collect: [chart] }],
    [undefined, { path: '/out/talk.pdf', pages: null, notes: false, paperMm: [210, 297], transformHtml: 'undefined', collect: [chart] }],
  ];
  for (const [options, expected] of cases) {
    const { seen } = await runJob(job('ovdk', 'pdf', options), { pdf: { pages: 1 } });
    assert.deepEqual(seen.find((s) => s[0] === 'pdf')[1], expected, JSON.stringify(options));
    assert.deepEqual(seen[0], ['open', '/in/talk.ovdk', true, 'deck']);
  }
  assert.deepEqual(plain(C.PAPER_MM.letter), [215.9, 279.4]);
  assert.deepEqual(Object.keys(C.PAPER_MM), ['a3', 'a4', 'a5', 'letter', 'legal', 'tabloid']);
});

test('the job names how its input is read, whatever the file is called', async () => {
  const cases = [
    ['a PowerPoint file without its ending', { input: '/in/talk.bin', from: 'pptx' }, 'pptx'],
    ['a deck package named like PowerPoint', { input: '/in/talk.pptx', from: 'ovdk' }, 'deck'],
    ['an older package', { input: '/in/talk', from: 'odsl' }, 'deck'],
  ];
  for (const [what, named, kind] of cases) {
    const { seen } = await runJob(Object.assign(job('ovdk', 'pdf'), named), { pdf: { pages: 1 } });
    assert.deepEqual(seen[0], ['open', named.input, true, kind], what);
  }
});
