'use strict';
// The chart dialog on the main page in headless Chromium, over the browser
// stand-in deck: a chart made from the default numbers, the grid typed and
// pasted into, the refusals that leave the slide alone, charts edited in
// place from the canvas and the Chart tab, and a shared deck's CSV whose
// text must put no markup into the page.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');
const { editorPage } = require('../lib/editor-page.js');
const { canvasSettled } = require('../lib/canvas-frame.js');

const LIMIT = { timeout: 240000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

const CHART_STYLE = 'width: 100%; max-width: 150vmin; height: 55vmin;';
const KEPT = 'position: absolute; left: 12vmin; top: 20vmin; width: 70vmin; height: 40vmin;';
const STYLE = 'body { margin: 0; }\n.slide { position: relative; width: 100vw; height: 100vh; font: 4vmin sans-serif; }';

const attr = (value) => JSON.stringify(value).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

// A chart as a slide file holds it, drawn or not: the dialog draws it again.
function chartElement(binding, style) {
  return '<div data-od-role="chart" data-od-chart="' + attr(binding) + '" data-od-chart-series="[]" style="' + (style || KEPT) + '">\n' +
    '<svg viewBox="0 0 960 540" width="100%" height="100%"><rect width="960" height="540" fill="#eee"/></svg>\n</div>';
}

function slide(body) {
  return '<!DOCTYPE html>\n<html>\n<head>\n<style>\n' + STYLE + '\n</style>\n</head>\n<body>\n<div class="slide">\n  <h1>Sales</h1>\n' +
    (body ? '  ' + body + '\n' : '') + '</div>\n</body>\n</html>\n';
}

function editorWith(body, data) {
  return editorPage(browser, { title: 'Charts', slides: [{ title: 'One', html: slide(body) }], data: data || {} });
}

const body = (page) => page.evaluate(() => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue());
const click = (page, selector) => page.evaluate((s) => document.querySelector(s).click(), selector);
const said = (page) => page.evaluate(() => __host.said.slice());
const calls = (page, cmd) => page.evaluate((c) => __host.named(c).map((x) => x.args), cmd);
const deckData = (page) => page.evaluate(() => __host.real.invoke('list_data_files').then((names) =>
  Promise.all(names.map((n) => __host.real.invoke('read_data_file', { name: n }).then((t) => [n, t])))).then(Object.fromEntries));

async function waitSaid(page, words, times) {
  try {
    await page.waitForFunction(([w, n]) => __host.said.filter((s) => s === w).length >= n, [words, times || 1], { timeout: 20000 });
  } catch (err) {
    throw new Error('not said: ' + words + '; said ' + JSON.stringify(await said(page)));
  }
}

// The dialog as a person sees it.
const dialog = (page) => page.evaluate(() => {
  const m = document.getElementById('chart-modal');
  const values = (sel) => [...document.querySelectorAll(sel)].map((i) => i.value);
  const grid = document.getElementById('chart-grid');
  const rows = [...grid.querySelectorAll('tr')].slice(1).filter((tr) => tr.querySelector('input'));
  const y = document.getElementById('chart-y');
  return {
    shown: !m.classList.contains('hidden'),
    heading: m.querySelector('h3').textContent,
    button: document.getElementById('chart-insert').textContent,
    source: document.getElementById('chart-source').value,
    sources: [...document.getElementById('chart-source').options].map((o) => o.textContent),
    title: document.getElementById('chart-title').value,
    type: document.getElementById('chart-type').value,
    columns: values('#chart-grid tr:first-child input'),
    rows: rows.map((tr) => [...tr.querySelectorAll('input')].map((i) => i.value)),
    removeSeries: grid.querySelectorAll('button[title="Remove this series"]').length,
    x: document.getElementById('chart-x').value,
    y: [...y.selectedOptions].map((o) => o.value),
    colours: document.getElementById('chart-colours-wrap').style.display === 'none' ? null
      : [...document.querySelectorAll('.chart-colour-row')].map((r) => r.querySelector('span').textContent + ' ' + r.querySelector('input').value),
    note: document.getElementById('chart-note').textContent,
  };
});

// Opens the dialog with a button and waits until it is filled: the first
// cell then has the focus.
async function openWith(page, selector) {
  await click(page, selector);
  await page.waitForFunction(() => !document.getElementById('chart-modal').classList.contains('hidden') &&
    document.activeElement && document.activeElement.dataset.row === '0' && document.activeElement.dataset.col === '0');
}

const cell = (row, col) => '#chart-grid input[data-row="' + row + '"][data-col="' + col + '"]';

function setCell(page, row, col, value) {
  return page.evaluate(([s, v]) => {
    const input = document.querySelector(s);
    input.value = v;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  }, [cell(row, col), value]);
}

function paste(page, row, col, text) {
  return page.evaluate(([s, t]) => {
    const data = new DataTransfer();
    data.setData('text/plain', t);
    document.querySelector(s).dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, [cell(row, col), text]);
}

function choose(page, id, value) {
  return page.evaluate(([i, v]) => {
    const box = document.getElementById(i);
    if (box.multiple) for (const o of box.options) o.selected = v.includes(o.value);
    else box.value = v;
    box.dispatchEvent(new Event('change', { bubbles: true }));
  }, [id, value]);
}

// The chart elements of the body pane, with their attributes read back.
const charts = (page) => page.evaluate(() => {
  const text = document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue();
  const doc = new DOMParser().parseFromString(text, 'text/html');
  return [...doc.querySelectorAll('[data-od-role="chart"]')].map((n) => ({
    binding: JSON.parse(n.getAttribute('data-od-chart')),
    series: JSON.parse(n.getAttribute('data-od-chart-series')),
    style: n.getAttribute('style'),
    svg: !!n.querySelector(':scope > svg'),
    parent: n.parentElement.className,
  }));
});

// Selects the chart on the canvas with the pointer (twice: the dialog
// opens), waiting for its report; a frame still being replaced misses the
// press, so it is pressed again.
async function pickChart(page, twice) {
  for (let attempt = 1; ; attempt += 1) {
    await canvasSettled(page);
    const from = await page.evaluate(() => window.__reports.length);
    const target = page.frameLocator('#visual-preview').locator('[data-od-role="chart"]').first();
    if (twice) await target.dblclick();
    else await target.click();
    try {
      await page.waitForFunction(([n, dialog]) => window.__reports.slice(n).some((d) => d && d.role === 'chart') &&
        (!dialog || !document.getElementById('chart-modal').classList.contains('hidden')), [from, !!twice], { timeout: 4000 });
      return;
    } catch (err) {
      if (attempt === 4) throw err;
    }
  }
}

async function pickedDialog(page) {
  await pickChart(page, true);
  await page.waitForFunction(() => document.activeElement && document.activeElement.dataset.row === '0');
}

test('a new chart from the default numbers: the data file first, then the element exactly', LIMIT, async () => {
  const { page, pageErrors } = await editorWith('');
  await openWith(page, '#btn-insert-chart');
  assert.deepEqual(await dialog(page), {
    shown: true, heading: 'Insert Chart', button: 'Insert', source: '__new__', sources: ['New numbers, typed here'], title: '',
    type: 'column', columns: ['Label', 'Series 1'], rows: [['A', '10'], ['B', '20'], ['C', '30']], removeSeries: 0,
    x: 'Label', y: ['Series 1'], colours: ['Series 1 #c23049'], note: '3 rows.',
  });
  // The preview is a page of the deck's colours holding the drawing, with
  // no permission to run anything.
  const preview = await page.evaluate(() => {
    const f = document.getElementById('chart-preview');
    return { sandbox: f.getAttribute('sandbox'), svg: f.srcdoc.includes('<svg'), theme: /--od-accent/.test(f.srcdoc) };
  });
  assert.deepEqual(preview, { sandbox: '', svg: true, theme: true });
  await click(page, '#chart-insert');
  await waitSaid(page, 'success: Chart inserted');
  assert.deepEqual(await calls(page, 'write_data_file'), [{ name: null, text: 'Label,Series 1\nA,10\nB,20\nC,30\n' }]);
  assert.deepEqual(await deckData(page), { 'data/chart-1.csv': 'Label,Series 1\nA,10\nB,20\nC,30\n' });
  const text = await body(page);
  const start = text.indexOf('<div data-od-role="chart"');
  const binding = '{&quot;type&quot;:&quot;column&quot;,&quot;source&quot;:&quot;data/chart-1.csv&quot;,&quot;x&quot;:&quot;Label&quot;,&quot;y&quot;:[&quot;Series 1&quot;]}';
  const series = attr([{ name: 'Series 1', labels: ['A', 'B', 'C'], values: [10, 20, 30] }]);
  assert.ok(start > 0, text);
  assert.equal(text.slice(start, text.indexOf('<svg', start)),
    '<div data-od-role="chart" data-od-chart="' + binding + '" data-od-chart-series="' + series + '" style="' + CHART_STYLE + '">\n');
  const end = text.indexOf('</div>', start);
  assert.match(text.slice(start, end + 6), /<\/svg>\n<\/div>$/);
  assert.equal(await page.evaluate(() => document.getElementById('chart-modal').classList.contains('hidden')), true);
  assert.deepEqual(pageErrors, []);
});

const GRID = [
  {
    name: 'three pasted lines of two cells at the header name the columns and fill two rows',
    act: (page) => paste(page, -1, 0, 'Month\tSales\nJan\t5\nFeb\t7\n'),
    want: { columns: ['Month', 'Sales'], rows: [['Jan', '5'], ['Feb', '7'], ['C', '30']], x: 'Month', y: ['Sales'], note: '3 rows.' },
  },
  {
    name: 'a paste past the right edge adds a series named by its place',
    act: (page) => paste(page, 1, 1, ' 21 \t22\n31\t32'),
    want: { columns: ['Label', 'Series 1', 'Series 2'], rows: [['A', '10', ''], ['B', '21', '22'], ['C', '31', '32']], removeSeries: 2 },
  },
  {
    name: 'one line pasted into a cell is an ordinary paste',
    act: async (page) => {
      await paste(page, 0, 1, '  7  ');
      return page.evaluate(() => __host.said.length);
    },
    want: { rows: [['A', '10'], ['B', '20'], ['C', '30']] },
  },
  {
    name: 'Enter moves down the column and adds a row at the end',
    act: async (page) => {
      await page.focus(cell(1, 1));
      await page.keyboard.press('Enter');
      const first = await page.evaluate(() => [document.activeElement.dataset.row, document.activeElement.dataset.col]);
      await page.keyboard.press('Enter');
      const second = await page.evaluate(() => [document.activeElement.dataset.row, document.activeElement.dataset.col]);
      assert.deepEqual([first, second], [['2', '1'], ['3', '1']]);
    },
    want: { rows: [['A', '10'], ['B', '20'], ['C', '30'], ['', '']], note: '3 rows.' },
  },
  {
    name: 'Add series makes a column and chooses it among the values',
    act: (page) => click(page, '#chart-add-series'),
    want: { columns: ['Label', 'Series 1', 'Series 2'], y: ['Series 1', 'Series 2'], removeSeries: 2 },
  },
  {
    name: 'the label column and the last series stay; a third column goes',
    act: async (page) => {
      await click(page, '#chart-add-series');
      await click(page, '#chart-grid button[title="Remove this series"]');
    },
    want: { columns: ['Label', 'Series 2'], rows: [['A', ''], ['B', ''], ['C', '']], removeSeries: 0, y: ['Series 2'] },
  },
  {
    name: 'rows removed down to one: an all-empty row is no data',
    act: async (page) => {
      await click(page, '#chart-grid tr:nth-child(2) button[title="Remove this row"]');
      await click(page, '#chart-grid tr:nth-child(2) button[title="Remove this row"]');
      await click(page, '#chart-add-row');
      await setCell(page, 1, 0, '   ');
    },
    want: { rows: [['C', '30'], ['   ', '']], note: '1 row.' },
  },
];

test('the grid: pasted, typed, grown and shrunk, as a spreadsheet would', LIMIT, async () => {
  const { page, pageErrors } = await editorWith('');
  for (const c of GRID) {
    await openWith(page, '#btn-insert-chart');
    await c.act(page);
    const d = await dialog(page);
    const picked = Object.fromEntries(Object.keys(c.want).map((k) => [k, d[k]]));
    assert.deepEqual(picked, c.want, c.name);
    await click(page, '#chart-cancel');
  }

  // Typing changes the cell in place: the same input keeps the focus, and
  // the numbers reach the preview.
  await openWith(page, '#btn-insert-chart');
  await page.evaluate((s) => { window.__cell = document.querySelector(s); window.__cell.focus(); window.__cell.select(); }, cell(2, 1));
  await page.keyboard.type('12345');
  assert.deepEqual(await page.evaluate(() => [document.activeElement === window.__cell, window.__cell.isConnected]), [true, true]);
  assert.equal((await dialog(page)).rows[2][1], '12345');
  assert.ok(await page.evaluate(() => document.getElementById('chart-preview').srcdoc.includes('12')));
  await click(page, '#chart-cancel');
  assert.deepEqual(await calls(page, 'write_data_file'), []);
  assert.deepEqual(pageErrors, []);
});

test('refusals leave the slide as it was', LIMIT, async () => {
  const { page, pageErrors } = await editorWith(chartElement({ type: 'column', source: 'data/q.csv', x: 'Q', y: ['N'] }),
    { 'data/q.csv': 'Q,N\nq1,1\nq2,2\n', 'data/bad.csv': 'x\n' });
  const original = await body(page);
  const refusals = [
    {
      sentence: 'error: Choose at least one series for the values',
      act: (p) => choose(p, 'chart-y', []),
    },
    {
      sentence: 'error: Type at least one row of numbers',
      act: async (p) => {
        for (let n = 0; n < 3; n += 1) await click(p, '#chart-grid tr:nth-child(2) button[title="Remove this row"]');
      },
    },
    {
      sentence: 'error: Could not keep the numbers: The disk is full',
      act: (p) => p.evaluate(() => __host.fail('write_data_file', 'The disk is full')),
    },
  ];
  for (const r of refusals) {
    await openWith(page, '#btn-insert-chart');
    await r.act(page);
    await click(page, '#chart-insert');
    await waitSaid(page, r.sentence);
    assert.equal((await dialog(page)).shown, true, r.sentence);
    assert.equal(await body(page), original, r.sentence);
    await click(page, '#chart-cancel');
  }
  await page.evaluate(() => __host.heal('write_data_file'));

  // The chart moved away under the dialog: its path leads nowhere now.
  await pickedDialog(page);
  await page.evaluate(() => {
    const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
    cm.setValue('<div class="slide"></div>');
  });
  const moved = await body(page);
  await click(page, '#chart-insert');
  await waitSaid(page, 'error: Chart is out of date, click it again');
  assert.equal((await dialog(page)).shown, true);
  assert.equal(await body(page), moved);
  await click(page, '#chart-close');

  // A data file that cannot be read: the default grid and why.
  await page.evaluate(() => __host.fail('read_data_file', 'The file is locked'));
  await openWith(page, '#btn-insert-chart');
  await choose(page, 'chart-source', 'data/bad.csv');
  await page.waitForFunction(() => document.getElementById('chart-note').textContent.startsWith('Could'));
  const d = await dialog(page);
  assert.deepEqual([d.columns, d.rows.length, d.note], [['Label', 'Series 1'], 3, 'Could not read that file: The file is locked']);
  await setCell(page, 0, 1, '11');
  assert.equal((await dialog(page)).note, '3 rows.');
  assert.deepEqual(pageErrors, []);
});

test('editing in place: what was typed comes back, size and place stay, colours follow their series', LIMIT, async () => {
  const { page, pageErrors } = await editorWith(chartElement({ type: 'column', source: 'data/q.csv', x: 'Q', y: ['N'] }),
    { 'data/q.csv': 'Q,N\nq1,1\nq2,2\n' });
  await pickedDialog(page);
  let d = await dialog(page);
  assert.deepEqual([d.heading, d.button, d.source, d.columns, d.rows, d.x, d.y], ['Edit Chart', 'Update', 'data/q.csv', ['Q', 'N'],
    [['q1', '1'], ['q2', '2']], 'Q', ['N']]);

  // A title and column names holding markup, quotes and apostrophes.
  const title = 'Sales <2026> "east" & co';
  await page.evaluate((t) => {
    const box = document.getElementById('chart-title');
    box.value = t;
    box.dispatchEvent(new Event('input'));
  }, title);
  await setCell(page, -1, 1, 'It\'s "N"');
  await click(page, '#chart-add-series');
  await setCell(page, -1, 2, 'M\'s');
  await setCell(page, 0, 2, '5');
  // A row with a label and no number is skipped and counted.
  await click(page, '#chart-add-row');
  await setCell(page, 2, 0, 'q3');
  // A renamed column is no longer among the values until chosen again.
  assert.deepEqual((await dialog(page)).y, ['It\'s "N"']);
  await choose(page, 'chart-y', ['It\'s "N"', 'M\'s']);
  await page.evaluate(() => {
    const c = document.getElementById('chart-colour-1');
    c.value = '#112233';
    c.dispatchEvent(new Event('input'));
  });
  // The first series is dropped: the chosen colour stays with its series.
  await choose(page, 'chart-y', ['M\'s']);
  assert.deepEqual((await dialog(page)).colours, ['M\'s #112233']);
  await choose(page, 'chart-y', ['It\'s "N"', 'M\'s']);
  await click(page, '#chart-insert');
  await waitSaid(page, 'info: Chart updated, 1 rows without numbers skipped');
  assert.deepEqual(await charts(page), [{
    binding: { type: 'column', source: 'data/q.csv', x: 'Q', y: ['It\'s "N"', 'M\'s'], title, colors: ['', '#112233'] },
    series: [{ name: 'It\'s "N"', labels: ['q1', 'q2'], values: [1, 2] }, { name: 'M\'s', labels: ['q1', 'q2'], values: [5, null] }],
    style: KEPT, svg: true, parent: 'slide',
  }]);
  // The edited grid went into the chart's own file.
  assert.deepEqual(await deckData(page), { 'data/q.csv': 'Q,"It\'s ""N""",M\'s\nq1,1,5\nq2,2,\nq3,,\n' });
  assert.deepEqual((await calls(page, 'write_data_file')).map((a) => a.name), ['data/q.csv']);

  // Reopened, everything reads as typed; Auto forgets the colour, Pie
  // hides the colours and keeps none.
  await pickedDialog(page);
  d = await dialog(page);
  assert.deepEqual([d.title, d.columns, d.y, d.colours], [title, ['Q', 'It\'s "N"', 'M\'s'], ['It\'s "N"', 'M\'s'],
    ['It\'s "N" #c23049', 'M\'s #112233']]);
  assert.deepEqual(await page.evaluate(() => [1, 0].map((i) => document.getElementById('chart-colour-auto-' + i).disabled)), [false, true]);
  await click(page, '#chart-colour-auto-1');
  // Back to the theme's colour for its place: the second is the secondary.
  assert.deepEqual((await dialog(page)).colours, ['It\'s "N" #c23049', 'M\'s #5b3fa8']);
  await page.evaluate(() => {
    const c = document.getElementById('chart-colour-0');
    c.value = '#445566';
    c.dispatchEvent(new Event('input'));
  });
  await choose(page, 'chart-type', 'pie');
  assert.equal((await dialog(page)).colours, null);
  await click(page, '#chart-insert');
  await waitSaid(page, 'info: Chart updated, 1 rows without numbers skipped', 2);
  const [pie] = await charts(page);
  assert.deepEqual([pie.binding.type, 'colors' in pie.binding, pie.style], ['pie', false, KEPT]);
  // Nothing new was written: the grid was not changed.
  assert.deepEqual((await calls(page, 'write_data_file')).length, 1);
  assert.deepEqual(pageErrors, []);
});

test('an imported scatter keeps its look; a binding whose file is gone starts from new numbers', LIMIT, async () => {
  const scatter = { type: 'scatter', source: 'data/s.csv', x: 'X', y: ['Y'], lines: true, markers: false, xFormat: '0.0' };
  const { page, pageErrors } = await editorWith(chartElement(scatter), { 'data/s.csv': 'X,Y\n1,2\n2,4\n' });
  await pickedDialog(page);
  await setCell(page, 1, 1, '5');
  await click(page, '#chart-insert');
  await waitSaid(page, 'success: Chart updated');
  assert.deepEqual((await charts(page))[0].binding, Object.assign({}, scatter));

  // Line again: nothing of the scatter's look is carried.
  await pickedDialog(page);
  await choose(page, 'chart-type', 'line');
  await click(page, '#chart-insert');
  await page.waitForFunction(() => __host.said.filter((s) => s === 'success: Chart updated').length === 2);
  assert.deepEqual((await charts(page))[0].binding, { type: 'line', source: 'data/s.csv', x: 'X', y: ['Y'] });

  // The data file leaves the deck behind the dialog's back.
  await page.evaluate(() => __host.answer('list_data_files', []));
  await pickedDialog(page);
  const d = await dialog(page);
  assert.deepEqual([d.source, d.columns, d.rows.length], ['__new__', ['Label', 'Series 1'], 3]);
  await click(page, '#chart-insert');
  await page.waitForFunction(() => __host.said.filter((s) => s === 'success: Chart updated').length === 3);
  assert.deepEqual((await calls(page, 'write_data_file')).map((a) => a.name), ['data/s.csv', null]);
  const [fresh] = await charts(page);
  assert.deepEqual([fresh.binding.source, fresh.style], ['data/chart-1.csv', KEPT]);
  assert.deepEqual(pageErrors, []);
});

test('a shared deck\'s CSV with markup and a script is shown as text and runs nothing', LIMIT, async () => {
  const hostile = '<img src=x onerror="window.__ran=1">';
  const csv = '"' + hostile.replace(/"/g, '""') + '",<b>bold</b>\n<script>window.__ran=2</script>,1\n';
  const { page, pageErrors } = await editorWith('', { 'data/<i>odd</i>.csv': csv });
  await page.evaluate(() => { window.__ran = 0; });
  await openWith(page, '#btn-insert-chart');
  const before = await page.evaluate(() => __host.calls.length);
  await choose(page, 'chart-source', 'data/<i>odd</i>.csv');
  await page.waitForFunction(() => document.querySelector('#chart-grid input[data-row="0"]').value !== 'A');
  const d = await dialog(page);
  assert.deepEqual([d.sources, d.columns, d.rows], [['New numbers, typed here', '<i>odd</i>.csv'], [hostile, '<b>bold</b>'],
    [['<script>window.__ran=2</script>', '1']]]);
  const seen = await page.evaluate(() => ({
    tags: [...document.querySelectorAll('#chart-modal img, #chart-modal b, #chart-modal script, #chart-modal i')].length,
    options: [...document.querySelectorAll('#chart-x option, #chart-y option')].map((o) => o.textContent),
    colours: [...document.querySelectorAll('.chart-colour-row span')].map((s) => s.textContent),
  }));
  assert.deepEqual(seen, { tags: 0, options: [hostile, '<b>bold</b>', hostile, '<b>bold</b>'], colours: ['<b>bold</b>'] });
  await click(page, '#chart-insert');
  await waitSaid(page, 'success: Chart inserted');
  await canvasSettled(page);
  const inFrame = await page.frameLocator('#visual-preview').locator('[data-od-role="chart"] :is(img, b, script)').count();
  assert.equal(inFrame, 0);
  // Only the dialog's read of the file reached the host (the file was
  // not changed, so it is not written), besides the canvas's own calls.
  const after = await page.evaluate((n) => __host.calls.slice(n).map((c) => c.cmd), before);
  assert.deepEqual(after.filter((c) => c !== 'inline_slide_images'), ['read_data_file']);
  assert.equal(await page.evaluate(() => window.__ran), 0);
  assert.equal(await page.evaluate(() => [...document.querySelectorAll('.modal')].filter((m) => !m.classList.contains('hidden')).length), 0);
  assert.deepEqual(pageErrors, []);
});

test('the Chart tab: Edit data, Type and its tile; a double click on the canvas edits', LIMIT, async () => {
  const { page, pageErrors } = await editorWith(chartElement({ type: 'column', source: 'data/q.csv', x: 'Q', y: ['N'] }),
    { 'data/q.csv': 'Q,N\nq1,1\nq2,2\n' });
  const tile = () => page.evaluate(() => {
    const s = document.getElementById('chart-retype');
    return { value: s.value, icon: s.closest('.ribbon-tile').querySelector('.tile-icon').innerHTML };
  });
  const drawing = (type) => page.evaluate((t) => {
    const holder = document.createElement('span');
    holder.innerHTML = Icons.chartTypeIcon(t);
    return holder.innerHTML;
  }, type);
  await pickChart(page, false);
  assert.equal(await page.evaluate(() => !document.querySelector('.ribbon-tab[data-tab="ctx-chart"]').classList.contains('hidden')), true);
  assert.deepEqual(await tile(), { value: 'column', icon: await drawing('column') });

  await openWith(page, '#chart-edit');
  assert.deepEqual((({ heading, button }) => ({ heading, button }))(await dialog(page)), { heading: 'Edit Chart', button: 'Update' });
  await click(page, '#chart-cancel');

  await choose(page, 'chart-retype', 'bar');
  await page.waitForFunction(() => !document.getElementById('chart-modal').classList.contains('hidden') &&
    document.getElementById('chart-type').value === 'bar' && document.getElementById('chart-preview').srcdoc.includes('<svg'));
  assert.deepEqual(await tile(), { value: 'bar', icon: await drawing('bar') });
  assert.notEqual(await drawing('bar'), await drawing('column'));
  assert.equal((await dialog(page)).button, 'Update');
  // Closed with Escape, without Update: the tile shows the chart's own type again.
  await page.keyboard.press('Escape');
  assert.equal((await dialog(page)).shown, false);
  assert.deepEqual(await tile(), { value: 'column', icon: await drawing('column') });

  // The empty choice does nothing.
  await choose(page, 'chart-retype', '');
  assert.equal((await dialog(page)).shown, false);

  // A chart of a type the tab does not offer.
  await page.evaluate(() => {
    const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
    cm.setValue(cm.getValue().replace('&quot;column&quot;', '&quot;radar&quot;'));
  });
  await pickChart(page, false);
  assert.deepEqual(await tile(), { value: '', icon: await drawing('') });
  assert.equal(await drawing(''), await drawing('column'));

  await pickedDialog(page);
  assert.equal((await dialog(page)).heading, 'Edit Chart');
  assert.deepEqual(pageErrors, []);
});

test('Import CSV: a picked file becomes the source, a cancel changes nothing, a refusal is said', LIMIT, async () => {
  const { page, pageErrors } = await editorWith('', { 'data/picked.csv': 'Year,Rain\n2024,7\n2025,9\n' });
  await openWith(page, '#btn-insert-chart');
  const cases = [
    { name: 'cancelled', set: () => page.evaluate(() => __host.answer('import_csv', null)), source: '__new__', said: null },
    { name: 'refused', set: () => page.evaluate(() => __host.fail('import_csv', 'That file is larger than 2 MiB')),
      source: '__new__', said: 'error: That file is larger than 2 MiB' },
    { name: 'picked', set: () => page.evaluate(() => { __host.heal('import_csv'); __host.answer('import_csv', 'data/picked.csv'); }),
      source: 'data/picked.csv', said: 'success: CSV imported' },
  ];
  for (const c of cases) {
    const before = (await said(page)).length;
    await c.set();
    await click(page, '#chart-import');
    await page.waitForFunction((n) => __host.named('import_csv').length === n, cases.indexOf(c) + 1);
    if (c.said) await waitSaid(page, c.said);
    else await page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
    const d = await dialog(page);
    assert.equal(d.source, c.source, c.name);
    assert.deepEqual((await said(page)).slice(before), c.said ? [c.said] : [], c.name);
  }
  const d = await dialog(page);
  assert.deepEqual([d.columns, d.rows, d.x, d.y], [['Year', 'Rain'], [['2024', '7'], ['2025', '9']], 'Year', ['Rain']]);
  assert.deepEqual(pageErrors, []);
});
