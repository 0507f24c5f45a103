'use strict';
// The chart dialog in the program, over a package deck, with the X server's
// own pointer and keys: Insert > Chart puts a chart in the slide and its
// numbers in the package; a double click on it, a number typed and Update
// draw the new bar on the canvas and in the show; the saved package
// exported as PowerPoint carries the typed numbers in its chart part.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, spawnProgram, startApp, startDisplay, waitFor } = require('./lib/app');

const SLIDE = '<!DOCTYPE html>\n<html>\n<head>\n<meta charset="utf-8">\n<title>Numbers</title>\n<style>\n' +
  '.slide { position: relative; width: 100vw; height: 100vh; box-sizing: border-box; padding: 5vmin; font: 3vmin sans-serif; }\n' +
  '</style>\n</head>\n<body>\n<div class="slide">\n  <h1 data-od-role="title">Numbers</h1>\n</div>\n</body>\n</html>\n';

function makeDeck(dir) {
  const folder = path.join(dir, 'numbers');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 's0000001.html'), SLIDE);
  fs.writeFileSync(path.join(folder, 'manifest.json'), JSON.stringify({
    title: 'Numbers', author: { name: 'Checks' }, version: '1.0.0', created: '2026-12-17T09:00:00+00:00',
    theme: { accent: '#c23049', background: '#ffffff', foreground: '#16181d', secondary: '#5b3fa8' },
    slides: [{ file: 's0000001.html', id: 'i0000001', title: 'Numbers' }],
  }, null, 2));
  fs.writeFileSync(path.join(folder, 'mimetype'), 'application/vnd.ovraoffice.deck');
  const file = path.join(dir, 'numbers.ovdk');
  execFileSync('zip', ['-q', '-X', '-0', file, 'mimetype'], { cwd: folder });
  execFileSync('zip', ['-q', '-X', '-r', file, 'manifest.json', 's0000001.html'], { cwd: folder });
  return file;
}

let display;
let app;
let id;
let deck;
let home;

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay({ windowManager: true });
  home = makeHome('ovra-e2e-chart-dialog-');
  deck = makeDeck(home.work);
  app = await startApp({ display, binary: PROGRAM, args: [deck], home });
  id = await app.windowId('Deck — Numbers');
  await waitFor('the deck in the editor', async () => (await look()).slide === 'Slide 1 / 1', { timeout: 30000 });
  await app.keepNotices({ kind: false });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

const page = (fn, ...args) => app.run(fn, ...args).then((r) => {
  if (r.error) throw new Error(r.error);
  return r.value;
});

const look = () => app.run(() => {
  const frame = document.getElementById('visual-preview').getBoundingClientRect();
  const modal = document.getElementById('chart-modal');
  return {
    slide: document.getElementById('status-slide').textContent,
    frame: { x: frame.left, y: frame.top },
    dialog: modal && !modal.classList.contains('hidden') ? modal.querySelector('h3').textContent : null,
    said: window.__said ? window.__said.slice() : [],
    selected: window.Editor && Editor.canvasSelection ? Editor.canvasSelection.role : null,
  };
}).then((r) => r.value);

async function pointAt(x, y) {
  await app.xdotool('mousemove', '--window', id, '--sync', String(Math.round(x)), String(Math.round(y)));
}

// Where a control stands once the ribbon has fitted its groups, which it
// does a frame after a tab opens and which can move the control or fold it
// into its group's More menu: the same for two frames, and either on screen
// or in a closed More menu (answered as that menu's summary).
function restingPlace(selector) {
  return waitFor(selector + ' at rest', () => page((s) => new Promise((done) => {
    const at = () => {
      const node = document.querySelector(s);
      const r = node.getBoundingClientRect();
      const menu = node.closest('details.group-more');
      return { x: r.left + r.width / 2, y: r.top + r.height / 2, w: r.width, folded: !!menu && !menu.open && node.localName !== 'summary' };
    };
    const first = at();
    requestAnimationFrame(() => requestAnimationFrame(() => {
      const second = at();
      if (JSON.stringify(first) !== JSON.stringify(second)) return done(null);
      if (second.folded) {
        const menu = document.querySelector(s).closest('details.group-more');
        menu.id = menu.id || 'more-' + Math.random().toString(36).slice(2);
        return done({ more: '#' + menu.id + ' > summary' });
      }
      done(second.w > 0 ? second : null);
    }));
  }), selector));
}

// Presses a control with the pointer, in its group's More menu when the
// ribbon folded it there, as a person would.
async function pressControl(selector) {
  let place = await restingPlace(selector);
  if (place.more) {
    await pressControl(place.more);
    place = await restingPlace(selector);
  }
  assert.ok(!place.more, selector + ' is on screen');
  await pointAt(place.x, place.y);
  await app.xdotool('click', '1');
}

async function key(...keys) {
  await app.xdotool('windowfocus', '--sync', id);
  await app.xdotool('key', '--clearmodifiers', ...keys);
}

const said = (words) => waitFor('"' + words + '"', async () => (await look()).said.includes(words));
const part = (file, name) => execFileSync('unzip', ['-p', file, name]).toString('utf8');

// The chart on the canvas, with the height of each of its bars, once the
// canvas shows the slide's last copy.
async function canvasChart() {
  await waitFor('the canvas copy', async () => page(() => !Editor.previewPending));
  return waitFor('the chart on the canvas', async () => app.inFrame('#visual-preview', () => {
    const chart = document.querySelector('[data-od-role="chart"]');
    if (!chart || document.readyState !== 'complete') return null;
    const r = chart.getBoundingClientRect();
    return {
      x: r.left, y: r.top, w: r.width, h: r.height,
      style: chart.getAttribute('style'),
      series: JSON.parse(chart.getAttribute('data-od-chart-series')),
      bars: [...chart.querySelectorAll('svg rect')].map((b) => Number(b.getAttribute('height'))).filter((n) => n > 0),
    };
  }).catch(() => null));
}

async function theme(value) {
  await page((v) => {
    const box = document.getElementById('ui-theme');
    box.value = v;
    box.dispatchEvent(new Event('change'));
  }, value);
}

function skipped(t) {
  if (app) return false;
  t.skip('the program has no window in this build');
  return true;
}

describe('the chart dialog in the program', () => {
  it('inserts a chart, edits its numbers in place, saves them and exports them as a native chart', async (t) => {
    if (skipped(t)) return;
    await page(() => document.querySelector('.ribbon-tab[data-tab="insert"]').click());
    await pressControl('#btn-insert-chart');
    await waitFor('the dialog', async () => (await look()).dialog === 'Insert Chart');
    await waitFor('the preview', async () => page(() => document.getElementById('chart-preview').srcdoc.includes('<svg')));
    await app.windowShot('chart-dialog-light', id);
    await theme('dark');
    await app.windowShot('chart-dialog-dark', id);
    await theme('light');
    await pressControl('#chart-insert');
    await said('Chart inserted');
    const first = await canvasChart();
    assert.deepEqual(first.series, [{ name: 'Series 1', labels: ['A', 'B', 'C'], values: [10, 20, 30] }]);
    await app.windowShot('chart-on-canvas', id);

    await key('ctrl+s');
    await said('Saved numbers.ovdk');
    const manifest = JSON.parse(part(deck, 'manifest.json'));
    assert.equal(part(deck, 'data/chart-1.csv'), 'Label,Series 1\nA,10\nB,20\nC,30\n');
    assert.match(part(deck, manifest.slides[0].file), /<div data-od-role="chart" data-od-chart="\{&quot;type&quot;:&quot;column&quot;,&quot;source&quot;:&quot;data\/chart-1\.csv&quot;/);

    // A double click on the chart opens it for editing; B's number is typed over.
    await pointAt(first.x + first.w / 2 + (await look()).frame.x, first.y + first.h / 2 + (await look()).frame.y);
    await app.xdotool('click', '--repeat', '2', '1');
    await waitFor('the chart open for editing', async () => (await look()).dialog === 'Edit Chart');
    await waitFor('the grid', async () => page(() => document.activeElement && document.activeElement.dataset.row === '0'));
    await pressControl('#chart-grid input[data-row="1"][data-col="1"]');
    await key('ctrl+a');
    await app.xdotool('type', '--delay', '20', '80');
    await waitFor('the number typed', async () => page(() => document.querySelector('#chart-grid input[data-row="1"][data-col="1"]').value === '80'));
    assert.equal(await page(() => document.getElementById('chart-insert').textContent), 'Update');
    await pressControl('#chart-insert');
    await said('Chart updated');
    const edited = await waitFor('the new bar', async () => {
      const c = await canvasChart();
      return c.series[0].values[1] === 80 ? c : null;
    });
    assert.deepEqual(edited.series[0].values, [10, 80, 30]);
    assert.ok(edited.bars.length >= 3 && Math.max(...edited.bars) > Math.max(...first.bars), 'the tallest bar grew');
    assert.equal(edited.style, first.style);

    // Selected, the chart brings its tab with its type on the tile.
    await waitFor('the chart selected', async () => (await look()).selected === 'chart');
    await page(() => document.querySelector('.ribbon-tab[data-tab="ctx-chart"]').click());
    assert.equal(await page(() => document.getElementById('chart-retype').value), 'column');
    await app.windowShot('chart-tab', id);

    await key('ctrl+s');
    await waitFor('the second save', async () => (await look()).said.filter((w) => w === 'Saved numbers.ovdk').length === 2);
    assert.equal(part(deck, 'data/chart-1.csv'), 'Label,Series 1\nA,10\nB,80\nC,30\n');

    // The show draws the saved slide's new bar.
    await page(() => document.querySelector('#slide-list .slide-item[data-index="0"]').focus());
    await key('F5');
    const shown = await waitFor('the show', async () => page(() => (typeof currentMode === 'string' && currentMode === 'viewer' &&
      typeof activeFrame === 'object' && activeFrame && activeFrame.srcdoc) || null));
    assert.match(shown, /data-od-chart-series="\[\{&quot;name&quot;:&quot;Series 1&quot;,&quot;labels&quot;:\[&quot;A&quot;,&quot;B&quot;,&quot;C&quot;\],&quot;values&quot;:\[10,80,30\]/);
    await app.windowShot('chart-in-show', id);
    await key('Escape');
    await waitFor('the editor again', async () => page(() => currentMode === 'editor'));

    // The package exported as PowerPoint by a conversion job.
    const job = path.join(home.work, 'export.job.json');
    const result = path.join(home.work, 'export.result.json');
    const pptx = path.join(home.work, 'numbers.pptx');
    fs.writeFileSync(job, JSON.stringify({ version: 1, hidden_window: true, overwrite: false, input: deck, output: pptx, from: 'ovdk', to: 'pptx' }));
    const ended = await spawnProgram({ display, binary: PROGRAM, home, args: ['--convert', job, '--result', result] }).ended;
    assert.equal(ended.code, 0, ended.stderr);
    const chart = part(pptx, 'ppt/charts/chart1.xml');
    assert.match(chart, /<c:barChart>/);
    const values = [...(chart.match(/<c:val>[\s\S]*?<\/c:val>/) || [''])[0].matchAll(/<c:v>([^<]*)<\/c:v>/g)].map((m) => Number(m[1]));
    assert.deepEqual(values, [10, 80, 30]);
  });
});
