'use strict';
// Imported charts in the program: every corpus file is imported through the
// real command channel, and each chart frame is held to what the test reads
// out of the PowerPoint file itself: a chart element with its picture for
// each drawn kind, "a chart" for the others, the data files numbered in
// slide and shape order, and each series column equal to the cached points
// of its chart part. Then, with each new deck open, the page reads every
// chart's data file back and redraws it; and a slide of cht-chart-type.pptx
// is looked at beside its redraws.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const JSZip = require('jszip');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');
const { CORPUS, corpusFiles, needCorpus } = require('../shared/corpus');
const { attr, decode, rels, resolve, slideParts, text } = require('./lib/pptx-parts');
const Charts = require('../../ui/shell/charts.js');

const FILES = corpusFiles();
const DRAWN = /<c:(barChart|bar3DChart|lineChart|line3DChart|areaChart|area3DChart|pieChart|pie3DChart|doughnutChart|scatterChart)[\s>]/;

let display;
let app;
let work;
let temp;
// File name to { report, folder, manifest, frames, redrawn } (or { error }).
const imported = new Map();

// ---- the test's own reading of a PowerPoint file ---------------------------------

// Each series' value points by index, from its c:val or c:yVal cache.
function seriesPoints(chartXml) {
  const out = [];
  for (const ser of chartXml.match(/<c:ser>[\s\S]*?<\/c:ser>/g) || []) {
    const block = (ser.match(/<c:(val|yVal)>[\s\S]*?<\/c:\1>/) || [''])[0];
    const points = [];
    for (const m of block.matchAll(/<c:pt idx="(\d+)"[^>]*>\s*<c:v>([^<]*)<\/c:v>/g)) points[Number(m[1])] = decode(m[2]).trim();
    out.push(points);
  }
  return out;
}

// Every chart frame of the file in slide and shape order: its slide, its
// part's text, and whether its kind is one the deck draws.
async function chartFrames(zip) {
  const frames = [];
  const slides = await slideParts(zip);
  for (let s = 0; s < slides.length; s++) {
    const xml = await text(zip, slides[s]);
    const r = await rels(zip, slides[s]);
    for (const m of xml.matchAll(/<c:chart\b[^>]*>/g)) {
      const target = r[attr(m[0], 'id')];
      const part = target ? await text(zip, resolve(slides[s].slice(0, slides[s].lastIndexOf('/')), target)) : undefined;
      // A drawn kind with no series that holds a value is not read either.
      const drawn = !!part && DRAWN.test(part) && seriesPoints(part).some((p) => p.some((v) => v !== undefined && v !== ''));
      frames.push({ slide: s, part, drawn });
    }
  }
  return frames;
}

// The chart elements of a slide page: binding and series, as written.
function chartElements(html) {
  const out = [];
  for (const m of html.matchAll(/<div\b[^>]*? data-od-role="chart" data-od-chart="([^"]*)" data-od-chart-series="([^"]*)"[^>]*>([\s\S]{0,5})/g)) {
    const unescape = (s) => s.replace(/&quot;/g, '"').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&');
    out.push({ binding: JSON.parse(unescape(m[1])), series: JSON.parse(unescape(m[2])), starts: m[3] });
  }
  return out;
}

const slideHtml = (deck, i) => fs.readFileSync(path.join(deck.folder, deck.manifest.slides[i].file), 'utf8');

// In the page, with the deck open: each binding's data file read through
// the host, turned into plot data and drawn off screen.
function redraw(bindings) {
  return app.run(async (list) => {
    const host = document.createElement('div');
    host.style.cssText = 'position: fixed; left: -10000px; top: 0; width: 640px; height: 360px;';
    document.body.appendChild(host);
    const out = [];
    try {
      for (const binding of list) {
        const csv = await DeckIO.invoke('read_data_file', { name: binding.source });
        const data = Charts.buildSeries(Charts.toRecords(Charts.parseCsv(csv)).records, binding);
        Charts.render(host, data, binding);
        out.push({ series: host.__odChartSeries, svg: !!host.querySelector('svg') });
      }
    } finally {
      host.remove();
    }
    return out;
  }, bindings);
}

before(async () => {
  if (!(await programHasWindow()) || FILES.length === 0) return;
  display = await startDisplay({ windowManager: true });
  const home = makeHome('ovra-e2e-charts-');
  work = fs.realpathSync(home.work);
  temp = path.join(work, 'tmp');
  fs.mkdirSync(temp);
  const recent = [];
  for (const name of FILES) {
    fs.copyFileSync(path.join(CORPUS, name), path.join(work, name));
    recent.push({ path: path.join(work, name), title: name, last_opened: '2026-01-01T00:00:00Z' });
  }
  fs.mkdirSync(path.join(home.data, 'com.ovraoffice.deck'), { recursive: true });
  fs.writeFileSync(path.join(home.data, 'com.ovraoffice.deck', 'recent_files.json'), JSON.stringify(recent));
  app = await startApp({ display, binary: PROGRAM, home, env: { TMPDIR: temp } });
  await waitFor('the start page', async () => (await app.run(() => !!window.Editor && !!window.Charts)).value);
  for (const name of FILES) {
    const file = path.join(work, name);
    const granted = await app.invoke('open_recent', { path: file });
    assert.equal(granted.error, undefined, name + ': ' + granted.error);
    const known = new Set(fs.readdirSync(temp));
    const r = await app.invoke('import_pptx', { path: file });
    if (r.error) {
      imported.set(name, { error: r.error });
      continue;
    }
    const made = fs.readdirSync(temp).filter((d) => d.startsWith('ovradeck-import-') && !known.has(d));
    assert.equal(made.length, 1, name + ': one new deck folder');
    const deck = {
      report: r.value,
      folder: path.join(temp, made[0]),
      frames: await chartFrames(await JSZip.loadAsync(fs.readFileSync(file))),
    };
    deck.manifest = JSON.parse(fs.readFileSync(path.join(deck.folder, 'manifest.json'), 'utf8'));
    deck.elements = deck.manifest.slides.map((_, i) => chartElements(slideHtml(deck, i)));
    // The import leaves the new deck open, so its data files are the ones read.
    const all = [].concat(...deck.elements);
    if (all.length) {
      const back = await redraw(all.map((e) => e.binding));
      assert.equal(back.error, undefined, name + ': ' + back.error);
      deck.redrawn = back.value;
    }
    imported.set(name, deck);
  }
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

function skipped(t) {
  if (!needCorpus(t)) return true;
  if (display) return false;
  t.skip('the program has no window in this build');
  return true;
}

const decks = () => [...imported].filter(([, d]) => !d.error && d.frames.length);

describe('imported charts', () => {
  it('finds the corpus chart frames', (t) => {
    if (skipped(t)) return;
    const total = decks().reduce((n, [, d]) => n + d.frames.length, 0);
    assert.equal(total, 95);
  });

  it('draws each frame of a drawn kind as a chart element, and names the others', (t) => {
    if (skipped(t)) return;
    for (const [name, deck] of decks()) {
      const drawnPerSlide = deck.manifest.slides.map((_, i) => deck.frames.filter((f) => f.slide === i && f.drawn).length);
      assert.deepEqual(deck.elements.map((e) => e.length), drawnPerSlide, name);
      for (const e of [].concat(...deck.elements)) assert.equal(e.starts, '<svg ', name);
      const notDrawn = deck.frames.filter((f) => !f.drawn).length;
      assert.equal(deck.report.skipped.filter((l) => l === 'a chart').length, notDrawn, name + ': ' + deck.report.skipped.join(' | '));
    }
    // The corpus has radar and bubble plots; they, and charts without a
    // value, are the ones named.
    const named = [].concat(...decks().map(([, d]) => d.frames.filter((f) => !f.drawn)));
    for (const kind of ['radarChart', 'bubbleChart']) assert.ok(named.some((f) => f.part.includes('<c:' + kind)), kind);
    for (const f of named) assert.ok(!DRAWN.test(f.part) || /<c:(radarChart|bubbleChart)[\s>]/.test(f.part) || !f.part.includes('<c:ser>'));
  });

  it('numbers the data files in slide and shape order, all in the manifest', (t) => {
    if (skipped(t)) return;
    for (const [name, deck] of decks()) {
      const sources = [].concat(...deck.elements).map((e) => e.binding.source);
      const expected = sources.map((_, i) => 'data/pptx-chart-' + (i + 1) + '.csv');
      assert.deepEqual(sources, expected, name);
      assert.deepEqual(deck.manifest.data, expected, name);
      for (const s of sources) assert.ok(fs.existsSync(path.join(deck.folder, s)), name + ': ' + s);
    }
  });

  it('writes each series column as the cached points of its chart part', (t) => {
    if (skipped(t)) return;
    let gaps = 0;
    for (const [name, deck] of decks()) {
      const drawn = deck.frames.filter((f) => f.drawn);
      const elements = [].concat(...deck.elements);
      drawn.forEach((frame, k) => {
        const e = elements[k];
        const where = name + ' ' + e.binding.source;
        const rows = Charts.parseCsv(fs.readFileSync(path.join(deck.folder, e.binding.source), 'utf8'));
        assert.deepEqual(rows[0], [e.binding.x].concat(e.binding.y), where + ': the header');
        const points = seriesPoints(frame.part).filter((p) => p.some((v) => v !== undefined && v !== ''));
        assert.equal(e.binding.y.length, points.length, where + ': a column per series with values');
        const count = Math.max(...points.map((p) => p.length));
        assert.equal(rows.length - 1, count, where + ': a row per point index');
        points.forEach((p, i) => {
          for (let j = 0; j < count; j++) {
            const field = rows[j + 1][i + 1];
            if (p[j] === undefined) {
              assert.equal(field, '', where + ' row ' + (j + 1));
              if (name === 'cht-series.pptx') gaps++;
            } else {
              assert.equal(Number(field), Number(p[j]), where + ' row ' + (j + 1) + ' series ' + (i + 1));
            }
          }
        });
      });
    }
    assert.ok(gaps > 0, 'the gap in cht-series.pptx is an empty field');
  });

  it('redraws every chart from its data file with the same values', (t) => {
    if (skipped(t)) return;
    let charts = 0;
    for (const [name, deck] of decks()) {
      const elements = [].concat(...deck.elements);
      elements.forEach((e, k) => {
        const back = deck.redrawn[k];
        assert.ok(back.svg, name + ' ' + e.binding.source);
        assert.deepEqual(back.series.map((s) => s.values), e.series.map((s) => s.values), name + ' ' + e.binding.source);
        charts++;
      });
    }
    assert.ok(charts > 0);
  });

  it('shows a slide of cht-chart-type.pptx beside its redraws', async (t) => {
    if (skipped(t)) return;
    const name = 'cht-chart-type.pptx';
    await app.run((p) => {
      window.__imported = null;
      window.Editor.importPptx(p).then((done) => { window.__imported = String(done); },
        (err) => { window.__imported = 'failed: ' + err; });
      return true;
    }, path.join(work, name));
    const reported = () => app.run(() => !!document.querySelector('dialog.oo-import-report[open]')).then((r) => r.value);
    await waitFor(name + ' imported', async () => (await app.run(() => window.__imported)).value || reported(), { timeout: 30000 });
    if (await reported()) {
      await app.run(() => document.querySelector('dialog.oo-import-report[open] button').click());
      await waitFor(name + ' imported', async () => (await app.run(() => window.__imported)).value);
    }
    await waitFor(name + ' on the canvas', () => app.run(() => {
      const frame = document.getElementById('visual-preview');
      return frame.srcdoc.includes('data-od-role="chart"') && frame.getBoundingClientRect().width > 0;
    }).then((r) => r.value), { timeout: 30000 });
    const bindings = imported.get(name).elements[0].map((e) => e.binding);
    const shown = await app.run(async (list) => {
      const panel = document.createElement('div');
      panel.id = 'chart-redraws';
      panel.style.cssText = 'position: fixed; right: 8px; top: 80px; width: 330px; z-index: 100000; background: #fff;' +
        'border: 1px solid #999; padding: 6px; display: grid; gap: 6px; color: #222;';
      document.body.appendChild(panel);
      for (const binding of list) {
        const host = document.createElement('div');
        host.style.cssText = 'width: 320px; height: 180px; --od-accent: #4472C4; --od-secondary: #ED7D31; --od-muted: #777; --od-foreground: #222; --od-border: #ccc;';
        panel.appendChild(host);
        const csv = await DeckIO.invoke('read_data_file', { name: binding.source });
        Charts.render(host, Charts.buildSeries(Charts.toRecords(Charts.parseCsv(csv)).records, binding),
          Object.assign({}, binding, { legend: 'bottom', fontSize: 12 }));
      }
      return panel.querySelectorAll('svg').length;
    }, bindings);
    assert.equal(shown.value, bindings.length);
    await app.windowShot('charts-cht-chart-type-redraws', await app.windowId('Deck( — .*)?'));
    await app.run(() => document.getElementById('chart-redraws').remove());
  });
});
