'use strict';
// Imported text in the program. Every PowerPoint file of the corpus (or
// those named after the test file on the command line) is imported, and
// each slide's words, read from the package with the test's own scan, are
// in that slide's page in their order. A deck of bullet levels, a lettered
// list from c and a red, one and a half size Wingdings bullet shows its
// lists on the canvas; the slide page alone in headless Chromium draws the
// red marker red at 1.5 times its item's size; deleting that list and
// saving drops its marker rule and keeps the others in their one form.
// Grouped and styled corpus shapes stand in the same places on the canvas
// and in the show. Shots of each are kept.

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const JSZip = require('jszip');
const { chromium } = require('playwright-core');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');
const { CORPUS, needCorpus } = require('../shared/corpus');
const { typed } = require('./lib/pptx-parts');

const NAMED = process.argv.slice(2).filter((a) => /\.pptx$/i.test(a));
const FILES = (NAMED.length ? NAMED.map((n) => path.resolve(CORPUS, n))
  : (fs.existsSync(CORPUS) ? fs.readdirSync(CORPUS).filter((n) => n.endsWith('.pptx')).sort().map((n) => path.join(CORPUS, n)) : []))
  .filter((f) => fs.existsSync(f));

// ---- the test's own reading of a package -------------------------------------------------

function part(file, name) {
  try {
    return execFileSync('unzip', ['-p', file, name], { maxBuffer: 256 << 20, stdio: ['ignore', 'pipe', 'ignore'] }).toString('utf8');
  } catch (_) {
    return null;
  }
}

function entries(file) {
  return execFileSync('unzip', ['-Z1', file], { maxBuffer: 16 << 20 }).toString('utf8').split('\n').filter(Boolean);
}

function attr(tag, name) {
  const m = new RegExp('\\s' + name + '="([^"]*)"').exec(tag);
  return m ? m[1] : null;
}

function decode(text) {
  return text.replace(/&(#x[0-9a-fA-F]+|#[0-9]+|amp|lt|gt|quot|apos);/g, (_, e) => {
    if (e[0] === '#') return String.fromCodePoint(e[1] === 'x' ? parseInt(e.slice(2), 16) : parseInt(e.slice(1), 10));
    return { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" }[e];
  });
}

function resolvePart(folder, target) {
  const parts = target.startsWith('/') ? [] : folder.split('/');
  for (const piece of target.replace(/^\//, '').split('/')) {
    if (piece === '..') parts.pop();
    else if (piece !== '.' && piece !== '') parts.push(piece);
  }
  return parts.join('/');
}

// The slide parts in the presentation's order, those the package holds.
function slideParts(file) {
  const names = new Set(entries(file));
  const presentation = part(file, 'ppt/presentation.xml') || '';
  const targets = {};
  for (const [tag] of (part(file, 'ppt/_rels/presentation.xml.rels') || '').matchAll(/<Relationship\b[^>]*>/g)) {
    targets[attr(tag, 'Id')] = attr(tag, 'Target');
  }
  let listed = [...presentation.matchAll(/<p:sldId\b[^>]*>/g)]
    .map(([tag]) => targets[attr(tag, 'r:id')])
    .filter(Boolean)
    .map((t) => resolvePart('ppt', t));
  if (listed.length === 0) {
    const number = (n) => Number((/(\d+)\.xml$/.exec(n) || [0, Infinity])[1]);
    listed = [...names].filter((n) => /^ppt\/slides\/slide[^/]*\.xml$/.test(n)).sort((a, b) => number(a) - number(b));
  }
  return listed.filter((n) => names.has(n));
}

// A slide's words in document order: tables are drawn apart, and a shape
// of header and footer fields alone may give way to the deck's own fields.
function slideWords(xml) {
  const shapes = xml.replace(/<a:tbl>[\s\S]*?<\/a:tbl>/g, '').replace(/<p:sp\b[\s\S]*?<\/p:sp>/g, (sp) => {
    const ph = /<p:ph\b[^>]*>/.exec(sp);
    if (ph && ['sldNum', 'dt', 'ftr'].includes(attr(ph[0], 'type'))) return '';
    const outsideFields = sp.replace(/<a:fld\b[\s\S]*?<\/a:fld>/g, '');
    return /<a:t[\s>]/.test(outsideFields) ? sp : '';
  });
  const words = [];
  for (const m of shapes.matchAll(/<a:t(?:\s[^>]*)?>([\s\S]*?)<\/a:t>/g)) {
    const w = decode(m[1]).replace(/\s+/g, '');
    if (w) words.push(w);
  }
  return words;
}

// The words of a slide page's body, white space left out.
function pageWords(html) {
  const body = html.slice(Math.max(0, html.indexOf('<body')));
  return decode(body.replace(/<style[\s\S]*?<\/style>/g, '').replace(/<[^>]*>/g, '')).replace(/\s+/g, '');
}

// ---- fixtures ----------------------------------------------------------------------------

const NS = ' xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"' +
  ' xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"' +
  ' xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"';

function textBox(id, ph, [x, y, cx, cy], paragraphs) {
  return '<p:sp><p:nvSpPr><p:cNvPr id="' + id + '" name="S' + id + '"/><p:cNvSpPr txBox="1"/><p:nvPr>' +
    (ph ? '<p:ph type="' + ph + '"/>' : '') + '</p:nvPr></p:nvSpPr><p:spPr><a:xfrm><a:off x="' + x + '" y="' + y + '"/>' +
    '<a:ext cx="' + cx + '" cy="' + cy + '"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr>' +
    '<p:txBody><a:bodyPr/><a:lstStyle/>' +
    paragraphs.map(([ppr, text]) => '<a:p>' + ppr + '<a:r><a:rPr lang="en-GB" sz="2400"/><a:t>' + text + '</a:t></a:r></a:p>').join('') +
    '</p:txBody></p:sp>';
}

const BLUE = '<a:buClr><a:srgbClr val="0070C0"/></a:buClr><a:buChar char="&#8226;"/>';
const RED = '<a:buClr><a:srgbClr val="FF0000"/></a:buClr><a:buSzPct val="150000"/><a:buFont typeface="Wingdings"/>' +
  '<a:buChar char="&#167;"/>';

async function listsDeck(file) {
  const tree = textBox(2, 'title', [457200, 228600, 11277600, 914400], [['', 'Lists']]) +
    textBox(3, 'body', [457200, 1371600, 5486400, 2286000], [
      ['<a:pPr marL="342900" indent="-342900">' + BLUE + '</a:pPr>', 'Level one'],
      ['<a:pPr marL="342900" lvl="1" indent="-342900">' + BLUE + '</a:pPr>', 'Level two'],
      ['<a:pPr marL="342900" lvl="2" indent="-342900">' + BLUE + '</a:pPr>', 'Level three'],
    ]) +
    textBox(4, '', [6400800, 1371600, 5334000, 2286000], [
      ['<a:pPr marL="457200" indent="-457200"><a:buAutoNum type="alphaLcPeriod" startAt="3"/></a:pPr>', 'Third'],
      ['<a:pPr marL="457200" indent="-457200"><a:buAutoNum type="alphaLcPeriod" startAt="3"/></a:pPr>', 'Fourth'],
      ['<a:pPr marL="457200" indent="-457200"><a:buAutoNum type="alphaLcPeriod" startAt="3"/></a:pPr>', 'Fifth'],
    ]) +
    textBox(5, '', [457200, 3886200, 11277600, 2743200], [
      ['<a:pPr marL="457200" indent="-457200">' + RED + '</a:pPr>', 'Red and large'],
      ['<a:pPr marL="457200" indent="-457200">' + RED + '</a:pPr>', 'And again'],
    ]);
  const zip = new JSZip();
  zip.file('ppt/presentation.xml', '<p:presentation' + NS + '><p:sldIdLst><p:sldId id="256" r:id="rId2"/></p:sldIdLst>' +
    '<p:sldSz cx="12192000" cy="6858000"/></p:presentation>');
  zip.file('ppt/_rels/presentation.xml.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
    '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide" ' +
    'Target="slides/slide1.xml"/></Relationships>');
  zip.file('ppt/slides/slide1.xml', '<p:sld' + NS + '><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/>' +
    '<p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>' + tree + '</p:spTree></p:cSld></p:sld>');
  fs.writeFileSync(file, await typed(zip).generateAsync({ type: 'nodebuffer', compression: 'DEFLATE' }));
  return file;
}

// ---- the program ---------------------------------------------------------------------------

let display;
let app;
let work;
let home;

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay({ windowManager: true });
  home = makeHome('ovra-e2e-pptx-text-');
  work = fs.realpathSync(home.work);
  await listsDeck(path.join(work, 'lists.pptx'));
  app = await startApp({ display, binary: PROGRAM, home });
  await waitFor('the start page', () => app.run(() => typeof window.openChosenFile === 'function').then((r) => r.value));
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

function skipped(t) {
  if (display) return false;
  t.skip('the program has no window in this build');
  return true;
}

// A file is the user's once it is chosen from the recent list, as from the
// File page: the list the File page shows is written for it first.
async function grant(file) {
  const folder = path.join(home.data, 'com.ovraoffice.deck');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'recent_files.json'),
    JSON.stringify([{ path: file, title: path.basename(file), last_opened: '2026-01-01T00:00:00+00:00' }]));
  const r = await app.deckio('open_recent', { path: file });
  assert.equal(r.error, undefined, 'open_recent: ' + r.error);
}

const mainWindow = () => app.windowId('Deck( — .*)?');

// Opens a file as the File page does, and waits for its first slide on the canvas.
// Every import has ids of its own, so the canvas then holds another page.
async function openInEditor(file, contains) {
  await grant(file);
  const before = (await app.run(() => document.getElementById('visual-preview').srcdoc || '')).value;
  await app.run((f) => { window.openChosenFile(f); }, file);
  await waitFor(path.basename(file) + ' on the canvas', () => app.run((c, b) => {
    const frame = document.getElementById('visual-preview');
    return window.currentMode === 'editor' && !!frame.srcdoc && frame.srcdoc !== b && frame.srcdoc.includes(c) &&
      frame.getBoundingClientRect().width > 0;
  }, contains, before).then((r) => r.value), { timeout: 30000 });
}

// Where the imported elements stand, as fractions of the slide.
function placesOnSlide() {
  const slide = document.querySelector('.slide').getBoundingClientRect();
  return Array.from(document.querySelectorAll('[data-pptx]'), (el) => {
    const r = el.getBoundingClientRect();
    return {
      id: el.getAttribute('data-pptx').split('/').slice(1).join('/'),
      x: (r.left - slide.left) / slide.width, y: (r.top - slide.top) / slide.height,
      w: r.width / slide.width, h: r.height / slide.height,
    };
  });
}

async function rawSlide(index) {
  const r = await app.deckio('get_slide_raw', { index });
  assert.equal(r.error, undefined, 'get_slide_raw: ' + r.error);
  return r.value.html;
}

describe('imported text in the program', () => {
  it('puts every slide\'s words in its page, in their order', async (t) => {
    if (skipped(t) || (NAMED.length === 0 && !needCorpus(t))) return;
    assert.ok(FILES.length > 0, 'no corpus files at ' + CORPUS);
    for (const file of FILES) {
      const parts = slideParts(file);
      await grant(file);
      await app.deckio('cleanup_scratch');
      const report = await app.deckio('import_pptx', { path: file });
      if (parts.length === 0) {
        assert.equal(report.error, 'No slides could be read from that file', path.basename(file));
        continue;
      }
      assert.equal(report.error, undefined, path.basename(file) + ': ' + report.error);
      assert.equal(report.value.slides, parts.length, path.basename(file));
      for (let i = 0; i < parts.length; i += 1) {
        const body = pageWords(await rawSlide(i));
        let at = 0;
        for (const word of slideWords(part(file, parts[i]))) {
          const found = body.indexOf(word, at);
          assert.ok(found >= 0, path.basename(file) + ' slide ' + (i + 1) + ': "' + word + '" after ' + at + ' in ' + body);
          at = found + word.length;
        }
      }
    }
  });

  it('shows lists with their markers, and a deleted list takes its marker rule with it', async (t) => {
    if (skipped(t)) return;
    const file = path.join(work, 'lists.pptx');
    await openInEditor(file, 'Red and large');
    const page = await rawSlide(0);
    const id = /data-pptx="([a-z0-9]+)\/1\/5"/.exec(page)[1];
    assert.ok(page.includes('<ol data-od-role="bullets" data-od-num="alphaLcPeriod" start="3" '), 'the lettered list from c');
    await app.windowShot('pptx-text-lists', await mainWindow());

    // The page alone, as any browser shows it.
    const browser = await chromium.launch({
      executablePath: process.env.OVRA_CHROMIUM || '/usr/bin/chromium',
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync'],
    });
    try {
      const tab = await browser.newPage({ viewport: { width: 1280, height: 720 } });
      await tab.setContent(page);
      const markers = await tab.evaluate(() => Array.from(document.querySelectorAll('li'), (li) => {
        const marker = getComputedStyle(li, '::marker');
        return {
          shape: li.closest('[data-pptx]').getAttribute('data-pptx').split('/').pop(),
          text: li.textContent,
          colour: marker.color,
          ratio: parseFloat(marker.fontSize) / parseFloat(getComputedStyle(li).fontSize),
          list: getComputedStyle(li.parentElement).listStyleType,
        };
      }));
      const red = markers.filter((m) => m.shape === '5');
      assert.equal(red.length, 2);
      for (const m of red) {
        assert.equal(m.colour, 'rgb(255, 0, 0)', m.text);
        assert.ok(Math.abs(m.ratio - 1.5) < 0.01, m.text + ' marker at ' + m.ratio);
      }
      for (const m of markers.filter((x) => x.shape === '3')) assert.equal(m.colour, 'rgb(0, 112, 192)', m.text);
      assert.deepEqual(markers.filter((m) => m.shape === '4').map((m) => m.list), ['lower-alpha', 'lower-alpha', 'lower-alpha']);
      fs.mkdirSync(path.resolve(__dirname, '../../build/e2e-shots'), { recursive: true });
      await tab.screenshot({ path: path.resolve(__dirname, '../../build/e2e-shots/pptx-text-lists-chromium.png') });
    } finally {
      await browser.close();
    }

    // The red list's box is picked by a click on its empty lower part, removed, and the slide saved.
    const win = await mainWindow();
    const frame = (await app.run(() => {
      const r = document.getElementById('visual-preview').getBoundingClientRect();
      return { x: r.left, y: r.top };
    })).value;
    const box = await app.inFrame('#visual-preview', () => {
      const r = document.querySelector('[data-pptx$="/1/5"]').getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.bottom - 6 };
    });
    await app.xdotool('windowfocus', '--sync', win);
    await app.xdotool('mousemove', '--window', win, '--sync', String(Math.round(frame.x + box.x)), String(Math.round(frame.y + box.y)));
    await app.xdotool('click', '1');
    await waitFor('the red list selected', () => app.run(() => {
      const sel = window.Editor && Editor.canvasSelection;
      return !!sel && sel.tag === 'div';
    }).then((r) => r.value));
    await app.windowShot('pptx-text-red-list-selected', win);
    await app.run(() => document.getElementById('insp-delete').click());
    await waitFor('the list gone from the canvas', () => app.run(() =>
      !document.getElementById('visual-preview').srcdoc.includes('Red and large')).then((r) => r.value));
    await app.xdotool('windowfocus', '--sync', win);
    await app.xdotool('key', 'ctrl+s');
    // An imported deck lives in a scratch folder until it is saved as a file,
    // so the slide's own file is what the save changes.
    await waitFor('the slide saved', async () => !(await rawSlide(0)).includes('Red and large'), { timeout: 30000 });
    const saved = await rawSlide(0);
    assert.ok(!saved.includes('Red and large'));
    assert.ok(!saved.includes('#FF0000'), 'the red marker rule is gone');
    const blue = (n) => '[data-pptx="' + id + '/1/3"] li.pptx-bu-' + n + '::marker { color: #0070C0; }';
    assert.ok(saved.includes('<style data-pptx-style>' + blue(1) + blue(2) + blue(3) + '</style>'), saved);
    await app.windowShot('pptx-text-red-list-deleted', win);
  });

  it('shows the bullets and styled words of real files', async (t) => {
    // File and slide shown, from 0.
    const shown = [['shp-shapes.pptx', 0], ['txt-font-props.pptx', 3], ['txt-paragraph-spacing.pptx', 2], ['txt-text.pptx', 0]];
    if (skipped(t) || !needCorpus(t, ...shown.map(([name]) => name))) return;
    for (const [name, index] of shown) {
      const file = path.join(CORPUS, name);
      const copy = path.join(work, name);
      fs.copyFileSync(file, copy);
      await openInEditor(copy, 'data-od-role');
      if (index) {
        await waitFor('the slide list', () => app.run((n) => document.getElementById('status-slide').textContent === 'Slide 1 / ' + n &&
          !!document.querySelector('.slide-item[data-index="' + (n - 1) + '"]'), slideParts(copy).length).then((r) => r.value));
        await app.run((i) => document.querySelector('.slide-item[data-index="' + i + '"]').click(), index);
        await waitFor('slide ' + (index + 1), () => app.run((i) => document.getElementById('status-slide').textContent
          .startsWith('Slide ' + (i + 1) + ' /'), index).then((r) => r.value));
      }
      await app.windowShot('pptx-text-' + name.replace(/\.pptx$/, ''), await mainWindow());
    }
  });

  it('draws grouped and styled shapes in the same places on the canvas and in the show', async (t) => {
    const names = ['shp-groupshape.pptx', 'shp-common-props.pptx'];
    if (skipped(t) || !needCorpus(t, ...names)) return;
    for (const name of names) {
      const file = path.join(CORPUS, name);
      const copy = path.join(work, name);
      fs.copyFileSync(file, copy);
      await openInEditor(copy, 'data-pptx');
      const stem = name.replace(/\.pptx$/, '');
      const onCanvas = await app.inFrame('#visual-preview', placesOnSlide);
      await app.windowShot('pptx-text-' + stem + '-canvas', await mainWindow());
      await app.run(() => document.getElementById('btn-present-always').click());
      await waitFor('the show', () => app.run(() => window.currentMode === 'viewer' &&
        !!document.querySelector('iframe.active')).then((r) => r.value));
      await waitFor('the slide in the show', () => app.inFrame('iframe.active', () => document.querySelectorAll('[data-pptx]').length)
        .then((n) => n === onCanvas.length));
      const inShow = await app.inFrame('iframe.active', placesOnSlide);
      await app.windowShot('pptx-text-' + stem + '-show', await mainWindow());
      await app.xdotool('windowfocus', '--sync', await mainWindow());
      await app.xdotool('key', 'Escape');
      await waitFor('the editor again', () => app.run(() => window.currentMode === 'editor').then((r) => r.value));
      assert.ok(onCanvas.length > 0);
      for (let i = 0; i < onCanvas.length; i += 1) {
        const a = onCanvas[i];
        const b = inShow[i];
        assert.equal(a.id, b.id);
        for (const k of ['x', 'y', 'w', 'h']) assert.ok(Math.abs(a[k] - b[k]) < 0.01, name + ' ' + a.id + ' ' + k + ': ' + a[k] + ' and ' + b[k]);
      }
    }
  });
});
