'use strict';
// PowerPoint files that say what the deck says, in the program by mouse and
// keys: a deck with a titled chart, an ellipse drawn and then recoloured by
// a Design theme, and a picture whose base64 does not read goes out through
// File > Export > PowerPoint with the chart's title, the ellipse in the
// colour the slide shows and the picture left out and named; LibreOffice
// opens the file with the deck's slides. A corpus file with its title
// edited and saved back keeps its title placeholder and gains no notes
// slide, and an imported chart of long words is drawn inside its frame.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const JSZip = require('jszip');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');
const { missingTools, toPdf, pageCount } = require('./lib/libreoffice');
const { CORPUS, needCorpus, underCi } = require('../shared/corpus');
const { slideParts, typed } = require('./lib/pptx-parts');

const SLIDE = (body) => '<!DOCTYPE html>\n<html>\n<head>\n<meta charset="utf-8">\n<title>Says</title>\n<style>\n' +
  '.slide { position: relative; width: 100vw; height: 100vh; box-sizing: border-box; padding: 5vmin; font: 3vmin sans-serif; }\n' +
  '</style>\n</head>\n<body>\n<div class="slide">\n' + body + '\n</div>\n</body>\n</html>\n';
const esc = (v) => JSON.stringify(v).replace(/&/g, '&amp;').replace(/"/g, '&quot;');
const BINDING = { type: 'column', source: 'data/ships.csv', x: 'Week', y: ['Ships'], title: 'Ships per week' };
const SERIES = [{ labels: ['1', '2', '3'], name: 'Ships', values: [4, 7, 5] }];
// A picture of one pixel with one character too many for its base64 to read.
const BROKEN = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==A';
const SLIDES = [
  '  <h1 data-od-role="title">Ships</h1>\n  <div data-od-role="chart" data-od-chart="' + esc(BINDING) + '" data-od-chart-series="' + esc(SERIES) +
    '" style="position: absolute; left: 10%; top: 25%; width: 60%; height: 60%"><svg viewBox="0 0 160 90" width="100%" height="100%"></svg></div>',
  '  <h1 data-od-role="title">Harbour</h1>',
  '  <h1 data-od-role="title">Crew</h1>\n  <img data-od-role="image" src="' + BROKEN + '" alt="crew" style="position: absolute; left: 20%; top: 30%; width: 30vmin; height: 20vmin">',
];

let display;
let app;
let home;
let work;
let deck;
let why = null;

before(async () => {
  if (!(await programHasWindow())) {
    why = 'the program has no window in this build';
    return;
  }
  why = missingTools();
  if (why) return;
  display = await startDisplay({ windowManager: true });
  home = makeHome('ovra-e2e-pptx-says-');
  work = fs.realpathSync(home.work);
  deck = path.join(work, 'says');
  fs.mkdirSync(path.join(deck, 'data'), { recursive: true });
  const files = SLIDES.map((_, k) => 'slide' + (k + 1) + '.html');
  files.forEach((file, k) => fs.writeFileSync(path.join(deck, file), SLIDE(SLIDES[k])));
  fs.writeFileSync(path.join(deck, 'data', 'ships.csv'), 'Week,Ships\n1,4\n2,7\n3,5\n');
  fs.writeFileSync(path.join(deck, 'manifest.json'), JSON.stringify({
    title: 'Says', author: { name: 'Checks' }, version: '1.0.0', created: '2026-12-20T09:00:00+00:00',
    theme: { background: '#ffffff', foreground: '#16181d', accent: '#c23049', secondary: '#5b3fa8' },
    slides: files.map((file, k) => ({ file, id: 'says000' + k, title: ['Ships', 'Harbour', 'Crew'][k] })),
  }, null, 2));
  app = await startApp({ display, home, binary: PROGRAM, args: [deck] });
  await waitFor('the deck in the editor', async () => (await look()).slide === 'Slide 1 / 3', { timeout: 60000 });
  await app.keepNotices();
  await app.run(() => {
    window.__lists = [];
    new MutationObserver(() => {
      for (const d of document.querySelectorAll('dialog.oo-import-report[open]')) {
        if (d.dataset.seen) continue;
        d.dataset.seen = '1';
        window.__lists.push({ title: d.querySelector('h2').textContent, items: Array.from(d.querySelectorAll('li')).map((li) => li.textContent) });
      }
    }).observe(document.body, { childList: true, subtree: true });
  });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

function skipped(t, corpusFile) {
  if (corpusFile && !needCorpus(t, corpusFile)) return true;
  if (app) return false;
  if (underCi() && why !== 'the program has no window in this build') assert.fail('cannot run: ' + why);
  t.skip(why);
  return true;
}

const page = (fn, ...args) => app.run(fn, ...args).then((r) => {
  if (r.error) throw new Error(r.error);
  return r.value;
});

const look = () => app.run(() => ({
  slide: document.getElementById('status-slide').textContent,
  status: document.getElementById('status-saved').textContent,
  said: window.__said ? window.__said.slice() : [],
  lists: window.__lists ? window.__lists.slice() : [],
  listOpen: !!document.querySelector('dialog.oo-import-report[open]'),
})).then((r) => r.value);

const mainWindow = () => app.windowId('Deck( — .*)?');

const clickOn = async (selector) => app.clickOn(selector, await mainWindow());

// The report dialog's lines of the list shown since `from`, the dialog closed.
async function listSince(from, timeout = 180000) {
  await waitFor('the export\'s list', async () => (await look()).lists.length > from, { timeout });
  const list = (await look()).lists[from];
  await clickOn('dialog.oo-import-report[open] button');
  await waitFor('the list to close', async () => !(await look()).listOpen);
  return list;
}

const hex = (rgb) => {
  const m = /^rgba?\((\d+), (\d+), (\d+)/.exec(rgb);
  return m ? m.slice(1, 4).map((n) => Number(n).toString(16).padStart(2, '0')).join('').toUpperCase() : rgb;
};

async function zipOf(file) {
  return JSZip.loadAsync(fs.readFileSync(file));
}

async function slideXml(zip, n) {
  return zip.file('ppt/slides/slide' + n + '.xml').async('string');
}

// A corpus file chosen from the recent list, so the program may open it and
// write it back, imported as the File page imports it.
async function importFile(file) {
  const folder = path.join(home.data, 'com.ovraoffice.deck');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'recent_files.json'),
    JSON.stringify([{ path: file, title: path.basename(file, '.pptx'), last_opened: '2026-01-01T00:00:00+00:00' }]));
  const opened = await app.deckio('open_recent', { path: file });
  assert.equal(opened.error, undefined, 'open_recent: ' + opened.error);
  const from = (await look()).lists.length;
  await page((p) => {
    window.__imported = null;
    DeckIO.invoke('cleanup_scratch').then(() => Editor.importPptx(p)).then((counts) => { window.__imported = counts || {}; });
  }, file);
  await waitFor('the import', async () => {
    const s = await look();
    if (s.listOpen) await clickOn('dialog.oo-import-report[open] button');
    return (await page(() => window.__imported)) !== null && s.slide.startsWith('Slide 1 /') ? true : null;
  }, { timeout: 120000 });
  return from;
}

describe('PowerPoint files that say what the deck says', { timeout: 900000 }, () => {
  it('exports a titled chart, a shape in its theme\'s colour and a picture that does not read, and says which slide lost it', async (t) => {
    if (skipped(t)) return;
    // Slide 2: an ellipse from the Shapes gallery, then the Midnight theme.
    await clickOn('#slide-list .slide-item[data-index="1"]');
    await waitFor('slide 2', async () => (await look()).slide === 'Slide 2 / 3');
    await clickOn('.ribbon-tab[data-tab="home"]');
    await clickOn('#home-btn-shapes');
    await clickOn('#home-shapes-gallery button[aria-label="Ellipse"]');
    await waitFor('the ellipse', async () => (await look()).said.some((w) => w === 'success: Ellipse inserted'));
    await clickOn('.ribbon-tab[data-tab="design"]');
    await clickOn('#strip-theme-midnight');
    await waitFor('the theme', async () => (await look()).said.some((w) => w.endsWith('Theme applied to all slides')));
    const accent = JSON.parse(fs.readFileSync(path.join(deck, 'manifest.json'), 'utf8')).theme.accent;
    const shown = await waitFor('the ellipse in the new colour', () => app.inFrame('#visual-preview', () => {
      const e = document.querySelector('svg[data-od-shape="ellipse"] ellipse');
      return e ? getComputedStyle(e).fill : null;
    }).then((fill) => (fill && hex(fill) === accent.slice(1).toUpperCase() ? fill : null)), { timeout: 30000 });
    assert.notEqual(hex(shown), 'C23049', 'the theme changed the accent');
    await app.windowShot('pptx-says-ellipse', await mainWindow());

    // File > Export > PowerPoint.
    const file = path.join(work, 'says.pptx');
    const from = (await look()).lists.length;
    await clickOn('.ribbon-tab[data-tab="file"]');
    await clickOn('.bs-nav-item[data-section="export"]');
    await clickOn('#btn-file-export-pptx');
    await app.answerChooser('Export', file);
    const list = await listSince(from);
    assert.ok(list.items.includes('1 picture could not be read and is left out (slide 3).'), JSON.stringify(list.items));
    assert.ok(fs.existsSync(file), 'the file is written');

    const zip = await zipOf(file);
    const chart = await zip.file('ppt/charts/chart1.xml').async('string');
    assert.match(chart, /<c:title>[\s\S]*<a:t>Ships per week<\/a:t>[\s\S]*<\/c:title>/);
    assert.doesNotMatch(chart, /<c:autoTitleDeleted val="1"\/>/);
    const ellipse = (await slideXml(zip, 2)).match(/<p:sp>(?:(?!<\/p:sp>)[\s\S])*prst="ellipse"[\s\S]*?<\/p:sp>/);
    assert.ok(ellipse, 'the ellipse is a shape of slide 2');
    assert.match(ellipse[0], new RegExp('<a:solidFill><a:srgbClr val="' + hex(shown) + '"'), 'the colour shown: ' + ellipse[0]);
    assert.doesNotMatch(await slideXml(zip, 3), /<p:pic>/, 'the picture is left out');
    assert.match(await slideXml(zip, 3), /Crew/);

    const pdf = await toPdf(file, fs.mkdtempSync(path.join(work, 'lo-')));
    assert.equal(pageCount(pdf), 3);
    execFileSync('pdftoppm', ['-png', '-r', '40', pdf, path.join(path.dirname(pdf), 'page')]);
  });

  it('saves a corpus file with a title edited back with the title placeholder and no notes slide', async (t) => {
    const name = 'ph-populated-placeholders.pptx';
    if (skipped(t, name)) return;
    const file = path.join(work, name);
    fs.copyFileSync(path.join(CORPUS, name), file);
    const source = await zipOf(file);
    assert.deepEqual(Object.keys(source.files).filter((n) => /notesSlide/.test(n)), [], 'the file has no notes');
    const parts = await slideParts(source);
    const TITLE = /<p:sp>(?:(?!<\/p:sp>)[\s\S])*?<p:ph type="(?:ctr)?[tT]itle"[^>]*\/>[\s\S]*?<\/p:sp>/;
    let at = -1;
    let words = '';
    for (const [k, part] of parts.entries()) {
      const title = TITLE.exec(await source.file(part).async('string'));
      if (title && k > 0) {
        at = k;
        words = [...title[0].matchAll(/<a:t>([^<]*)<\/a:t>/g)].map((m) => m[1]).join('');
        break;
      }
    }
    assert.ok(at > 0 && words.length > 2, 'a slide after the first with a titled placeholder: ' + words);
    await importFile(file);

    // The title of that slide edited, as its pane saves it.
    const raw = await page((k) => DeckIO.invoke('get_slide_raw', { index: k }), at);
    assert.ok(raw.html.includes(words), raw.html);
    await page((k, r, w) => DeckIO.invoke('save_slide', { index: k, html: r.html.replace(w, 'Edited ' + w), title: r.title, notes: null })
      .then(() => null), at, raw, words);
    await app.xdotool('windowfocus', '--sync', await mainWindow());
    await app.xdotool('key', 'ctrl+s');
    await waitFor('the save', async () => {
      if (await page(() => !!document.querySelector('dialog[open].oo-format-loss:not(.oo-import-report) .oo-close-guard-discard'))) {
        await clickOn('dialog[open].oo-format-loss:not(.oo-import-report) .oo-close-guard-discard');
      }
      const s = await look();
      if (s.listOpen) await clickOn('dialog.oo-import-report[open] button');
      return s.said.some((w) => w === 'success: Saved ' + name) && !s.listOpen;
    }, { timeout: 180000 });

    const written = await zipOf(file);
    const slide = await written.file((await slideParts(written))[at]).async('string');
    const edited = /<p:sp>(?:(?!<\/p:sp>)[\s\S])*?Edited [\s\S]*?<\/p:sp>/.exec(slide);
    assert.ok(edited, 'the edited title is on its slide: ' + slide);
    assert.match(edited[0], /<p:nvPr><p:ph type="(?:ctr)?[tT]itle"[^>]*\/>/, 'the title keeps its placeholder: ' + edited[0]);
    assert.deepEqual(Object.keys(written.files).filter((n) => /notesSlide/.test(n)), [], 'no notes slide for a slide without notes');
  });

  it('draws an imported chart of long words inside its frame, every category named', async (t) => {
    if (skipped(t, 'cht-charts.pptx')) return;
    const zip = await zipOf(path.join(CORPUS, 'cht-charts.pptx'));
    const names = ['Professional, scientific and technical services', 'Educational services, health care and social assistance',
      'Finance, insurance and real estate', 'Arts, entertainment and recreation'];
    let chart = await zip.file('ppt/charts/chart1.xml').async('string');
    chart = chart.replace('<c:barDir val="bar"/>', '<c:barDir val="col"/>').replace('<c:autoTitleDeleted val="0"/>',
      '<c:title><c:tx><c:rich><a:bodyPr/><a:p><a:pPr><a:defRPr sz="2800"/></a:pPr><a:r><a:t>Percent of workers with a Bachelor\'s degree ' +
      'or higher, by industry and year</a:t></a:r></a:p></c:rich></c:tx><c:overlay val="0"/></c:title><c:autoTitleDeleted val="0"/>');
    names.forEach((n, k) => { chart = chart.split('<c:v>Category ' + (k + 1) + '</c:v>').join('<c:v>' + n + '</c:v>'); });
    zip.file('ppt/charts/chart1.xml', chart);
    const file = path.join(work, 'long-words.pptx');
    fs.writeFileSync(file, await typed(zip).generateAsync({ type: 'nodebuffer' }));
    await importFile(file);

    const drawn = await waitFor('the chart in the canvas', () => app.inFrame('#visual-preview', () => {
      const svg = document.querySelector('[data-od-role="chart"] svg');
      if (!svg) return null;
      const box = svg.viewBox.baseVal;
      return {
        frame: [box.width, box.height],
        texts: Array.from(svg.querySelectorAll('text')).map((e) => {
          const b = e.getBBox();
          const turned = (e.getAttribute('transform') || '').startsWith('rotate(-90');
          return { words: e.textContent, box: turned ? [b.x, b.y, b.width, b.height, 'turned'] : [b.x, b.y, b.width, b.height] };
        }),
      };
    }));
    const [W, H] = drawn.frame;
    const outside = drawn.texts.filter(({ box: [x, y, w, h, turned] }) => (turned
      ? false
      : x < -0.5 || y < -0.5 || x + w > W + 0.5 || y + h > H + 0.5));
    assert.deepEqual(outside, [], 'every text inside the ' + W + ' by ' + H + ' frame');
    const shown = drawn.texts.map((x) => x.words);
    for (const n of names) assert.ok(shown.some((w) => w === n || (w.endsWith('\u2026') && n.startsWith(w.slice(0, -1)))), n + ' in ' + JSON.stringify(shown));
    assert.ok(shown.some((w) => w.startsWith('Percent of workers')), JSON.stringify(shown));
    await app.windowShot('pptx-says-long-words', await mainWindow());
  });
});
