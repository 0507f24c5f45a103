'use strict';
// A PowerPoint deck with a link to its second slide and a chart, opened in
// the program and worked with the X server's own pointer and keys: the
// Action dialog applied to the link unchanged leaves the deck "Saved"; a
// right-click on the chart offers no text edit; Replace All changes the words of the slide and
// leaves the chart's drawing and its data as they were, in agreement.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const PptxGenJS = require('pptxgenjs');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');
const { slideView } = require('./lib/slide-view');

let display;
let app;
let id;

async function harbour(file) {
  const pres = new PptxGenJS();
  pres.layout = 'LAYOUT_16x9';
  const first = pres.addSlide();
  first.addText('Harbour traffic', { x: 0.5, y: 0.3, w: 9, h: 0.8, fontSize: 32 });
  first.addText('See the figures', { x: 0.5, y: 1.5, w: 4, h: 0.8, fontSize: 20, hyperlink: { slide: 2 } });
  const second = pres.addSlide();
  second.addText('Quay figures', { x: 0.5, y: 0.3, w: 9, h: 0.8, fontSize: 28 });
  second.addChart(pres.charts.BAR, [{ name: 'Ships per week', labels: ['Quay 1', 'Quay 2', 'Quay 3'], values: [12, 30, 21] }],
    { x: 0.5, y: 1.3, w: 6, h: 3.5, barDir: 'col', showLegend: false });
  second.addText('Quay 2 is the busiest berth', { x: 6.8, y: 1.5, w: 3, h: 1, fontSize: 16 });
  fs.writeFileSync(file, await pres.write({ outputType: 'nodebuffer' }));
  return file;
}

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay({ windowManager: true });
  const home = makeHome('ovra-e2e-charts-and-links-');
  const deck = await harbour(path.join(home.work, 'harbour.pptx'));
  app = await startApp({ display, home, binary: PROGRAM, args: [deck], env: { TMPDIR: home.work } });
  id = await app.windowId('Deck( — .*)?');
  await app.keepNotices({ kind: false });
  view = slideView(app, id);
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

function skipped(t) {
  if (app) return false;
  t.skip('the program has no window in this build');
  return true;
}

// The test's eyes, once the program runs.
let view;
const page = (...args) => view.page(...args);
const inFrame = (...args) => view.inFrame(...args);
const onSlide = (selector) => view.onSlide(selector);

const look = () => page(() => {
  const cm = document.querySelector('#pane-body .CodeMirror');
  const sel = window.Editor && Editor.canvasSelection;
  const frame = document.getElementById('visual-preview').getBoundingClientRect();
  const hidden = (name) => { const n = document.getElementById(name); return !n || n.classList.contains('hidden'); };
  return {
    status: document.getElementById('status-saved').textContent,
    slide: document.getElementById('status-slide').textContent,
    body: cm ? cm.CodeMirror.getValue() : null,
    selected: sel ? { tag: sel.tag, path: sel.path, role: sel.role } : null,
    frame: { x: frame.left, y: frame.top, w: frame.width, h: frame.height },
    report: !!document.querySelector('dialog.oo-import-report[open]'),
    action: hidden('action-modal') ? null : { kind: document.getElementById('action-kind').value, slide: document.getElementById('action-slide').value },
    find: hidden('find-modal') ? null : document.getElementById('find-status').textContent,
    asks: hidden('confirm-modal') ? null : document.getElementById('confirm-title').textContent,
    menu: Array.from(document.querySelectorAll('.context-menu [role="menuitem"]'), (n) => n.textContent.trim()),
    said: window.__said.slice(),
  };
});

const until = (...args) => view.untilSeen(look, (s) => ({ ...s, body: s.body && s.body.slice(0, 300) }))(...args);

const pointAt = (...args) => view.pointAt(...args);
const clickOn = (selector) => view.clickOn(selector);
const keys = (...names) => view.keys(...names);

async function typeInto(selector, words) {
  await clickOn(selector);
  await waitFor(selector + ' with the focus', () => page((s) => document.activeElement === document.querySelector(s), selector));
  // Over what the field holds: the query starts as the selection's words.
  await app.xdotool('key', 'ctrl+a');
  await app.xdotool('type', '--delay', '30', words);
  await waitFor(selector + ' typed', () => page((s) => document.querySelector(s).value, selector).then((v) => v === words));
}

// What the chart draws, what its binding and series say, and the deck's
// data file: the words of each, to see that they agree.
function chartOf(body) {
  const element = /<div [^>]*data-od-role="chart"[^>]*>[\s\S]*?<\/svg><\/div>/.exec(body);
  if (!element) return null;
  const decode = (s) => s.replace(/&quot;/g, '"').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&');
  const attr = (name) => JSON.parse(decode(new RegExp(name + '="([^"]*)"').exec(element[0])[1]));
  return {
    drawn: Array.from(element[0].matchAll(/<text [^>]*>([^<]*)<\/text>/g), (m) => m[1]).filter((w) => /\D/.test(w)),
    series: attr('data-od-chart-series')[0].labels,
    source: attr('data-od-chart').source,
  };
}

describe('a PowerPoint deck with a link and a chart, edited in the program', () => {
  it('leaves the deck saved when the Action dialog is applied to a link unchanged', async (t) => {
    if (skipped(t)) return;
    // The import lists what did not come across (the link's colour).
    await until('the deck in the editor, and the import\'s list', (x) => x.slide === 'Slide 1 / 2' && /See the figures/.test(x.body || '') &&
      x.report, 60000);
    await clickOn('dialog.oo-import-report[open] button');
    let s = await until('the list closed, the deck saved', (x) => !x.report && x.status === 'Saved');
    const link = /data-od-action="(slide:[a-z0-9]{8})"/.exec(s.body)[1];

    // The link's text box: its words, then the box itself on the breadcrumb.
    const words = await onSlide('[data-od-action] span span');
    await pointAt({ x: words.x + 10, y: words.cy });
    await until('the words selected', (x) => x.selected && x.selected.tag === 'p');
    await page(() => {
      const crumbs = document.querySelectorAll('#canvas-breadcrumb .canvas-crumb');
      crumbs[crumbs.length - 2].id = 'crumb-link-box';
      return true;
    });
    await clickOn('#crumb-link-box');
    await until('the link\'s box selected', (x) => x.selected && x.selected.tag === 'div' && x.selected.path.length === 2);
    await clickOn('.ribbon-tab[data-tab="insert"]');
    await clickOn('#btn-insert-action');
    s = await until('the Action dialog', (x) => x.action !== null);
    assert.deepEqual(s.action, { kind: 'slide', slide: '1' });
    await app.windowShot('charts-and-links-action', id);
    const from = s.said.length;
    await clickOn('#action-apply');
    s = await until('the action applied', (x) => x.action === null && x.said.slice(from).includes('Action set'));
    assert.equal(s.status, 'Saved', 'nothing changed, so the deck is as saved as it was');
    assert.ok(s.body.includes('data-od-action="' + link + '"'));
  });

  it('offers no text edit on a chart, whose drawing stays as it was', async (t) => {
    if (skipped(t)) return;
    await clickOn('#slide-list .slide-item[data-index="1"]');
    let s = await until('the chart\'s slide', (x) => x.slide === 'Slide 2 / 2' && chartOf(x.body || '') !== null);
    const drawn = chartOf(s.body);
    const bars = await onSlide('[data-od-role="chart"] svg');
    await pointAt({ x: bars.cx, y: bars.cy });
    await until('the chart selected', (x) => x.selected && x.selected.role === 'chart');
    await pointAt({ x: bars.cx, y: bars.cy }, 3);
    s = await until('the chart\'s menu', (x) => x.menu.length > 0);
    await app.windowShot('charts-and-links-chart-menu', id);
    assert.ok(!s.menu.includes('Edit text'), 'the menu of a chart: ' + s.menu.join(', '));
    await keys('Escape');
    s = await until('the menu closed', (x) => x.menu.length === 0);
    assert.deepEqual(chartOf(s.body), drawn);
    assert.equal(await inFrame(() => document.querySelectorAll('[contenteditable]').length), 0);
  });

  it('replaces the slide\'s words and leaves the chart\'s drawing and data in agreement', async (t) => {
    if (skipped(t)) return;
    let s = await until('the chart\'s slide', (x) => x.slide === 'Slide 2 / 2' && chartOf(x.body || '') !== null);
    const was = chartOf(s.body);
    assert.deepEqual(was.series, ['Quay 1', 'Quay 2', 'Quay 3']);
    await clickOn('.ribbon-tab[data-tab="home"]');
    await clickOn('#home-find');
    await until('the Find dialog', (x) => x.find !== null);
    await typeInto('#find-query', 'Quay');
    await typeInto('#find-replacement', 'Pier');
    s = await until('the matches', (x) => /^3 matches in 1 slide\b/.test(x.find || ''));
    await app.windowShot('charts-and-links-find', id);
    await clickOn('#find-replace-all');
    s = await until('the question', (x) => x.asks !== null);
    assert.equal(s.asks, 'Replace 3 matches in 1 slide?');
    const from = s.said.length;
    await clickOn('#confirm-ok');
    s = await until('replaced', (x) => x.said.slice(from).includes('Replaced 3 matches in 1 slide') && /Pier figures/.test(x.body || ''));
    assert.match(s.body, /Pier 2 is the busiest berth/);
    const now = chartOf(s.body);
    assert.deepEqual(now, was, 'the chart as it was drawn and bound');
    assert.deepEqual(now.drawn, now.series, 'its drawing says what its data says');
    const data = await page((name) => window.DeckIO.invoke('read_data_file', { name }), now.source);
    assert.deepEqual(data.trim().split('\n').slice(1).map((line) => line.split(',')[0]), now.series);
    await app.windowShot('charts-and-links-replaced', id);
  });
});
