'use strict';
// PowerPoint pictures, tables and notes in the program: every corpus file
// is imported through the real command channel, and the new deck's files
// on disk are held to what the test reads out of the PowerPoint file with
// its own scan: each picture part copied once and drawn from its copy,
// crops as the source rectangle says, every cell's words in its cell,
// merged cells, the table style's bold, and speaker notes. Then a few of
// the files are opened in the editor as a user opens them, and looked at.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const JSZip = require('jszip');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');
const { attr, decode, rels, resolve, slideParts, text } = require('./lib/pptx-parts');
const { CORPUS, corpusFiles, needCorpus } = require('../shared/corpus');

const FILES = corpusFiles();

let display;
let app;
let work;
let temp;
// File name to { report, folder, manifest, zip } (or { error }).
const imported = new Map();

// ---- the test's own reading of a PowerPoint file ---------------------------------

// Each element `name` in document order, as its whole text (or its tag
// alone when written empty).
function elements(xml, name) {
  const out = [];
  const re = new RegExp('<' + name + '(?=[\\s/>])[^>]*?(/?)>', 'g');
  let m;
  while ((m = re.exec(xml))) {
    if (m[1] === '/') {
      out.push(m[0]);
      continue;
    }
    const close = xml.indexOf('</' + name + '>', re.lastIndex);
    out.push(xml.slice(m.index, close + name.length + 3));
    re.lastIndex = close + name.length + 3;
  }
  return out;
}

// A paragraph's words: its text elements, with line breaks.
function paragraphWords(p) {
  let words = '';
  for (const m of p.matchAll(/<a:t>([^<]*)<\/a:t>|<a:t\/>|<a:br\b[^>]*>/g)) {
    if (m[0].startsWith('<a:br')) words += '\n';
    else if (m[1] !== undefined) words += decode(m[1]);
  }
  return words;
}

// The pictures of a slide in drawing order: its own background first, then
// every p:pic, as their relationship ids.
function pictureIds(xml) {
  const ids = [];
  const bg = elements(xml, 'p:bg')[0];
  if (bg) {
    const blip = bg.match(/<a:blip\b[^>]*>/);
    if (blip && attr(blip[0], 'embed')) ids.push(attr(blip[0], 'embed'));
  }
  for (const pic of elements(xml, 'p:pic')) {
    const blips = [...pic.matchAll(/<a:blip\b[^>]*>/g)].map((b) => attr(b[0], 'embed')).filter(Boolean);
    if (blips.length) ids.push({ id: blips[blips.length - 1], pic });
  }
  return ids.map((p) => (typeof p === 'string' ? { id: p, pic: '' } : p));
}

// Each table's cells that are written, row by row: their words and tags.
function tableCells(xml) {
  const tables = [];
  for (const tbl of elements(xml, 'a:tbl')) {
    const cells = [];
    elements(tbl, 'a:tr').forEach((tr, row) => {
      for (const tc of elements(tr, 'a:tc')) {
        const tag = tc.match(/^<a:tc\b[^>]*>/)[0];
        if (['1', 'true'].includes(attr(tag, 'hMerge')) || ['1', 'true'].includes(attr(tag, 'vMerge'))) continue;
        let words = '';
        for (const p of elements(tc, 'a:p')) {
          const w = paragraphWords(p);
          if (words !== '' && w.trim() !== '') words += '\n';
          words += w;
        }
        cells.push({ row, words: words.trim(), tag });
      }
    });
    tables.push(cells);
  }
  return tables;
}

function notesOf(xml) {
  const lines = [];
  for (const sp of elements(xml, 'p:sp')) {
    const ph = sp.match(/<p:ph\b[^>]*>/);
    if (!ph || (attr(ph[0], 'type') || 'body') !== 'body') continue;
    for (const p of elements(sp, 'a:p')) lines.push(paragraphWords(p).trim());
  }
  const joined = lines.join('\n').replace(/^\n+|\n+$/g, '');
  return joined.trim() === '' ? null : joined;
}

function fixed3(v) {
  const t = v.toFixed(3);
  return /^-0\.0+$/.test(t) ? t.slice(1) : t;
}

// ---- the imported decks ---------------------------------------------------------

const slideHtml = (deck, i) => fs.readFileSync(path.join(deck.folder, deck.manifest.slides[i].file), 'utf8');
const decodeHtml = (s) => s.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&amp;/g, '&');

before(async () => {
  if (!(await programHasWindow()) || FILES.length === 0) return;
  // A window manager, for the full-screen audience display of Presenter View.
  display = await startDisplay({ windowManager: true });
  const home = makeHome('ovra-e2e-pptx-frames-');
  work = fs.realpathSync(home.work);
  temp = path.join(work, 'tmp');
  fs.mkdirSync(temp);
  const recent = [];
  for (const name of FILES) {
    fs.copyFileSync(path.join(CORPUS, name), path.join(work, name));
    recent.push({ path: path.join(work, name), title: name, last_opened: '2026-01-01T00:00:00Z' });
  }
  // Files the user opened before: choosing one from the list is what lets
  // the program read it.
  fs.mkdirSync(path.join(home.data, 'com.ovraoffice.deck'), { recursive: true });
  fs.writeFileSync(path.join(home.data, 'com.ovraoffice.deck', 'recent_files.json'), JSON.stringify(recent));
  app = await startApp({ display, binary: PROGRAM, home, env: { TMPDIR: temp } });
  await waitFor('the start page', async () => (await app.run(() => !!window.Editor)).value);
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
    const folder = path.join(temp, made[0]);
    imported.set(name, {
      report: r.value,
      folder,
      manifest: JSON.parse(fs.readFileSync(path.join(folder, 'manifest.json'), 'utf8')),
      zip: await JSZip.loadAsync(fs.readFileSync(file)),
    });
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

function decks() {
  return [...imported].filter(([, d]) => !d.error);
}

describe('PowerPoint pictures, tables and notes in the program', () => {
  it('copies each picture part once, byte for byte, and draws every picture from its copy', async (t) => {
    if (skipped(t)) return;
    let pictures = 0;
    for (const [name, deck] of decks()) {
      const parts = await slideParts(deck.zip);
      assert.equal(parts.length, deck.manifest.slides.length, name + ': slides');
      const files = new Map();  // media part to deck file
      for (let i = 0; i < parts.length; i += 1) {
        const xml = await text(deck.zip, parts[i]);
        const r = await rels(deck.zip, parts[i]);
        const expected = [];
        for (const { id } of pictureIds(xml)) {
          if (!r[id]) continue;
          const part = resolve(parts[i].slice(0, parts[i].lastIndexOf('/')), r[id]);
          if (!deck.zip.file(part)) continue;
          if (!files.has(part)) {
            const ext = /\.([A-Za-z0-9]+)$/.exec(part.slice(part.lastIndexOf('/') + 1));
            files.set(part, 'images/pptx-' + (files.size + 1) + '.' + (ext ? ext[1].toLowerCase() : 'png'));
          }
          expected.push(files.get(part));
        }
        // A format no web view draws (an embedded object's metafile preview) is a frame naming its copy.
        const drawn = [...slideHtml(deck, i).matchAll(/<img src="(images\/[^"]+)"|data-od-role="image"[^>]*><span>(pptx-[^<]+)<\/span>/g)]
          .map((m) => m[1] || 'images/' + m[2]);
        assert.deepEqual(drawn, expected, name + ' slide ' + (i + 1));
        pictures += drawn.length;
      }
      assert.deepEqual(deck.manifest.images || [], [...files.values()], name + ': the manifest lists each copy');
      assert.equal(deck.report.images, files.size, name + ': the report counts the copies');
      for (const [part, file] of files) {
        const copy = fs.readFileSync(path.join(deck.folder, file));
        assert.ok(copy.equals(await deck.zip.file(part).async('nodebuffer')), name + ': ' + file + ' is ' + part);
      }
    }
    assert.ok(pictures >= 15, 'the corpus draws its pictures (' + pictures + ')');
  });

  it('crops pictures as their source rectangle says', async (t) => {
    if (skipped(t)) return;
    let crops = 0;
    for (const name of ['shp-picture.pptx', 'ph-populated-placeholders.pptx']) {
      const deck = imported.get(name);
      const parts = await slideParts(deck.zip);
      for (let i = 0; i < parts.length; i += 1) {
        const xml = await text(deck.zip, parts[i]);
        const html = slideHtml(deck, i);
        const divs = [...html.matchAll(/<div\b[^>]* data-od-role="image"[^>]* style="([^"]*)">(<img [^>]*>)/g)];
        const pics = pictureIds(xml);
        assert.equal(divs.length, pics.length, name + ' slide ' + (i + 1));
        pics.forEach(({ pic }, k) => {
          const rect = pic.match(/<a:srcRect\b[^>]*>/);
          const n = (side) => Number((rect && attr(rect[0], side)) || 0);
          const [l, tp, r, b] = ['l', 't', 'r', 'b'].map(n);
          const [style, img] = [divs[k][1], divs[k][2]];
          if (!(l || tp || r || b)) {
            assert.ok(!style.includes('overflow: hidden;'), name + ': an uncropped picture');
            return;
          }
          crops += 1;
          const kw = Math.max(1 - (l + r) / 100000, 0.01);
          const kh = Math.max(1 - (tp + b) / 100000, 0.01);
          assert.ok(style.includes(' overflow: hidden;'), name + ': ' + style);
          assert.ok(img.includes('width: ' + fixed3(100 / kw) + '%; height: ' + fixed3(100 / kh) + '%; left: ' +
            fixed3(-(l / 100000) / kw * 100) + '%; top: ' + fixed3(-(tp / 100000) / kh * 100) + '%;'), name + ': ' + img);
        });
      }
    }
    assert.equal(crops, 4, 'the four cropped pictures of the two files');
  });

  it('writes every cell\'s words into its cell, merged cells spanning, and the table style\'s bold', async (t) => {
    if (skipped(t)) return;
    let cells = 0;
    for (const [name, deck] of decks()) {
      const parts = await slideParts(deck.zip);
      for (let i = 0; i < parts.length; i += 1) {
        const expected = tableCells(await text(deck.zip, parts[i])).flat().map((c) => c.words);
        const drawn = [...slideHtml(deck, i).matchAll(/<(th|td)\b[^>]*>([^<]*)<\/\1>/g)].map((m) => decodeHtml(m[2]));
        assert.deepEqual(drawn, expected, name + ' slide ' + (i + 1));
        cells += drawn.length;
      }
    }
    assert.ok(cells > 20, 'the corpus has its tables (' + cells + ' cells)');

    const merged = slideHtml(imported.get('tbl-cell.pptx'), 1);
    const spans = [...merged.matchAll(/<t[hd]\b([^>]*) style="[^"]*">merged cell<\/t[hd]>/g)].map((m) => m[1]);
    assert.deepEqual(spans, [' colspan="2" rowspan="2"', ' colspan="3" rowspan="2"']);

    const styled = slideHtml(imported.get('test_slides.pptx'), imported.get('test_slides.pptx').manifest.slides.findIndex((s, i) =>
      slideHtml(imported.get('test_slides.pptx'), i).includes('Col head')));
    const rows = [...styled.matchAll(/<tr\b[^>]*>([\s\S]*?)<\/tr>/g)].map((m) => [...m[1].matchAll(/<t[hd]\b[^>]* style="([^"]*)">([^<]*)</g)]);
    const heads = rows[0].filter((c) => c[2].includes('Col head'));
    assert.ok(heads.length > 0);
    for (const c of heads) assert.ok(c[1].includes('font-weight: 700;'), c[1]);
    for (const c of rows[1]) assert.ok(!c[1].includes('font-weight'), c[1]);
  });

  it('takes each slide\'s notes from its notes slide', async (t) => {
    if (skipped(t)) return;
    let notes = 0;
    for (const name of ['sld-notes.pptx', 'prs-notes.pptx', 'ph-inherit-props.pptx']) {
      const deck = imported.get(name);
      const parts = await slideParts(deck.zip);
      for (let i = 0; i < parts.length; i += 1) {
        const r = await rels(deck.zip, parts[i]);
        const target = Object.values(r).find((v) => v.includes('notesSlide'));
        const xml = target && (await text(deck.zip, resolve(parts[i].slice(0, parts[i].lastIndexOf('/')), target)));
        const expected = xml ? notesOf(xml) : null;
        assert.equal(deck.manifest.slides[i].notes ?? null, expected, name + ' slide ' + (i + 1));
        if (expected) notes += 1;
      }
    }
    assert.ok(notes >= 3, 'slides with notes (' + notes + ')');
  });

  it('shows an embedded object by its preview picture, or a frame naming it where that is a metafile, and says what it is', async (t) => {
    if (skipped(t)) return;
    const deck = imported.get('shp-access-ole-object.pptx');
    assert.ok(deck.report.skipped.some((line) => line.startsWith('an embedded object')), deck.report.skipped.join(' | '));
    assert.ok(deck.report.skipped.includes('a picture OvraDeck cannot show, ppt/media/image1.emf, kept as '
      + 'images/pptx-1.emf (shown as a frame with its name)'), deck.report.skipped.join(' | '));
    assert.ok(slideHtml(deck, 0).includes('<span>pptx-1.emf</span>'), 'the preview\'s frame');
    assert.ok(!slideHtml(deck, 0).includes('<img src="images/pptx-1.emf"'), 'no broken picture');
  });

  it('looks right in the editor: cropped pictures, merged cells, an embedded object\'s preview', async (t) => {
    if (skipped(t)) return;
    const shown = async (name, index, withReport) => {
      // As File > Open does with a PowerPoint file; the import's own report
      // may stay open until it is answered, so its promise is not awaited.
      await app.run((p) => {
        window.__imported = null;
        window.Editor.importPptx(p).then((done) => { window.__imported = String(done); },
          (err) => { window.__imported = 'failed: ' + err; });
        return true;
      }, path.join(work, name));
      const reported = () => app.run(() => !!document.querySelector('dialog.oo-import-report[open]')).then((r) => r.value);
      await waitFor(name + ' imported', async () => (await app.run(() => window.__imported)).value || reported(), { timeout: 30000 });
      if (await reported()) {
        if (withReport) await app.windowShot('pptx-frames-' + name.replace(/\.pptx$/, '') + '-report', await app.windowId('Deck( — .*)?'));
        await app.run(() => document.querySelector('dialog.oo-import-report[open] button').click());
        await waitFor(name + ' imported', async () => (await app.run(() => window.__imported)).value);
      }
      if (index) await app.run((i) => document.querySelector('.slide-item[data-index="' + i + '"]').click(), index);
      // The canvas shows the slide with its pictures put inline.
      await waitFor(name + ' on the canvas', () => app.run((i) => {
        const frame = document.getElementById('visual-preview');
        return document.getElementById('status-slide').textContent.startsWith('Slide ' + (i + 1) + ' /') &&
          frame.srcdoc.includes('data-od-role') && !frame.srcdoc.includes('src="images/') &&
          frame.getBoundingClientRect().width > 0;
      }, index || 0).then((r) => r.value), { timeout: 30000 });
      await app.windowShot('pptx-frames-' + name.replace(/\.pptx$/, '') + (index ? '-' + (index + 1) : ''), await app.windowId('Deck( — .*)?'));
    };
    await shown('shp-picture.pptx', 0);
    await shown('ph-populated-placeholders.pptx', 0);
    await shown('tbl-cell.pptx', 1);
    await shown('test_slides.pptx', 0);
    await shown('shp-access-ole-object.pptx', 0, true);
    // The notes are the slide's own, in the editor's Notes box.
    await shown('sld-notes.pptx', 0);
    assert.equal((await app.run(() => document.getElementById('slide-notes').value)).value,
      imported.get('sld-notes.pptx').manifest.slides[0].notes);
  });

  it('shows an imported slide\'s notes in Presenter View', async (t) => {
    if (skipped(t)) return;
    if (!display.wm) {
      t.skip('no window manager to carry out full screen');
      return;
    }
    // Left by the last check on the first slide of sld-notes.pptx.
    const notes = imported.get('sld-notes.pptx').manifest.slides[0].notes;
    assert.ok(notes);
    const main = await app.windowId('Deck( — .*)?');
    await app.xdotool('windowactivate', '--sync', main);
    await app.xdotool('windowfocus', '--sync', main);
    await app.xdotool('key', 'F6');
    const presenter = await app.windowId('Deck — Presenter');
    await app.switchToWindow(() => window.__OVRA_SHELL__.label === 'presenter' && document.readyState === 'complete');
    const shown = await waitFor('the notes in the presenter window', async () => {
      const r = await app.run(() => document.getElementById('notes').textContent);
      return r.value === notes ? r.value : null;
    }, { timeout: 30000 });
    assert.equal(shown, notes);
    await app.xdotool('windowactivate', '--sync', presenter);
    await app.windowShot('pptx-frames-presenter-notes', presenter);
    await app.switchToWindow(() => window.__OVRA_SHELL__.label === 'main');
  });
});
