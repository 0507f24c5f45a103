'use strict';
// Every corpus PowerPoint file imported by the program (a conversion job to
// a deck package, as a script would run one), then each slide laid out in
// headless Chromium at the export's render size, described and mapped: no
// visible word is lost on the way to the PowerPoint shapes, and every
// imported shape keeps its origin as the stored-source merge numbers it.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const JSZip = require('jszip');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, spawnProgram, startDisplay } = require('./lib/app');
const { startBrowser } = require('../ui/lib/browser.js');
const { slidePage } = require('../ui/lib/slide-page.js');

const { CORPUS, corpusFiles, needCorpus } = require('../shared/corpus');
const FILES = corpusFiles();
const AT_ONCE = 4;
const TYPES = { png: 'image/png', jpg: 'image/jpeg', jpeg: 'image/jpeg', gif: 'image/gif', svg: 'image/svg+xml', webp: 'image/webp', bmp: 'image/bmp' };

let display;
let browser;
let slide;
let why = null;
// File name to { zip, manifest } for every file the program imported.
const decks = new Map();
const refused = [];

async function importAll(work) {
  const queue = FILES.slice();
  const one = async () => {
    for (let name = queue.shift(); name; name = queue.shift()) {
      const out = path.join(work, name.replace(/\.pptx$/, '.ovdk'));
      const job = path.join(work, name + '.job.json');
      const result = path.join(work, name + '.result.json');
      fs.writeFileSync(job, JSON.stringify({ version: 1, hidden_window: true, overwrite: false, input: path.join(CORPUS, name), output: out, from: 'pptx', to: 'ovdk' }));
      const ended = await spawnProgram({ display, binary: PROGRAM, args: ['--convert', job, '--result', result] }).ended;
      const answer = JSON.parse(fs.readFileSync(result, 'utf8'));
      if (ended.code !== 0 || !answer.ok) {
        refused.push([name, answer.error]);
        continue;
      }
      const zip = await JSZip.loadAsync(fs.readFileSync(out));
      decks.set(name, { zip, manifest: JSON.parse(await zip.file('manifest.json').async('string')) });
    }
  };
  await Promise.all(Array.from({ length: AT_ONCE }, one));
}

// A slide's markup with its pictures inlined, as the export is handed it.
async function inlined(zip, markup) {
  let out = markup;
  for (const m of new Set(markup.match(/(?:images|media)\/[A-Za-z0-9._-]+/g) || [])) {
    const file = zip.file(m);
    if (!file) continue;
    const type = TYPES[m.split('.').pop().toLowerCase()] || 'application/octet-stream';
    out = out.split(m).join('data:' + type + ';base64,' + (await file.async('base64')));
  }
  return out;
}

// In the page, after the describe step: each visible word and whether the
// mapped slide carries it, as text or as the picture or chart it sits in.
function wordsAndCover(mapped) {
  const drawn = new Set(mapped.shapes.filter((s) => s.type === 'fallbackImage' || s.type === 'image' || s.type === 'chart').map((s) => s.id));
  const carried = new Set();
  const add = (text) => String(text || '').toLowerCase().split(/\s+/).forEach((w) => w && carried.add(w));
  for (const s of mapped.shapes) {
    add(s.text);
    (s.items || []).forEach(add);
    (s.rows || []).forEach((row) => row.forEach((cell) => add(typeof cell === 'string' ? cell : cell.text)));
    (s.data || []).forEach && Array.isArray(s.data) && s.data.forEach((series) => {
      add(series.name);
      (series.labels || []).forEach(add);
    });
  }
  const hidden = (el) => {
    for (let e = el; e && e.nodeType === 1; e = e.parentElement) {
      const st = getComputedStyle(e);
      if (st.display === 'none' || st.visibility === 'hidden' || parseFloat(st.opacity) === 0) return true;
    }
    return false;
  };
  // A word may be split over runs of one look each ("F" "ee"): the words
  // are those of each block's visible text, read in order.
  const blocks = new Map();
  const blockOf = (el) => {
    let e = el;
    while (e.parentElement && e !== document.body && getComputedStyle(e).display.startsWith('inline')) e = e.parentElement;
    return e;
  };
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    if (n.nodeType === 1) {
      if (n.tagName === 'BR') blocks.set(blockOf(n), (blocks.get(blockOf(n)) || '') + ' ');
      continue;
    }
    const el = n.parentElement;
    if (!el || el.closest('script, style, title') || hidden(el)) continue;
    if (n.data.trim() !== '') {
      const range = document.createRange();
      range.selectNodeContents(n);
      const r = range.getBoundingClientRect();
      if (!(r.width > 0 && r.height > 0) || r.right <= 0 || r.bottom <= 0 || r.left >= innerWidth || r.top >= innerHeight) continue;
    }
    let inPicture = false;
    for (let e = el; e && !inPicture; e = e.parentElement) inPicture = drawn.has(e.getAttribute && e.getAttribute('data-od-export-id'));
    if (inPicture) continue;
    const block = blockOf(el);
    blocks.set(block, (blocks.get(block) || '') + n.data);
  }
  const lost = [];
  for (const text of blocks.values()) {
    for (const w of text.trim().split(/\s+/)) if (w && !carried.has(w.toLowerCase())) lost.push(w);
  }
  return lost;
}

before(async () => {
  if (!FILES.length) {
    why = 'corpus';
  } else if (!(await programHasWindow())) {
    why = 'the program has no window in this build';
  }
  if (why) return;
  display = await startDisplay();
  const home = makeHome('ovra-e2e-describe-corpus-');
  await importAll(home.work);
  browser = await startBrowser();
  slide = await slidePage(browser);
});

after(async () => {
  if (browser) await browser.stop();
  if (display) await display.stop();
});

function skipped(t) {
  if (!why) return false;
  if (why === 'corpus') return !needCorpus(t);
  t.skip(why);
  return true;
}

describe('imported slides described and mapped', { timeout: 900000 }, () => {
  it('keeps every visible word of every slide, and every origin numbered from 0', async (t) => {
    if (skipped(t)) return;
    // Files of masters and layouts alone have no slide to import.
    assert.deepEqual(refused.filter(([, error]) => !/: No slides could be read from that file$/.test(error)), []);
    assert.ok(decks.size > FILES.length / 2);
    const losses = [];
    let slides = 0;
    let keyed = 0;
    for (const [name, { zip, manifest }] of decks) {
      for (const [k, entry] of manifest.slides.entries()) {
        const markup = await inlined(zip, await zip.file(entry.file).async('string'));
        await slide.load(markup);
        const got = await slide.page.evaluate(([w, h, cover]) => {
          const described = SlideDescribe.describeSlide(document, { width: w, height: h });
          const mapped = PptxMap.mapSlide(described, {});
          const origins = Array.from(document.querySelectorAll('[data-pptx]'), (e) => e.getAttribute('data-pptx'));
          // eslint-disable-next-line no-new-func
          const lost = new Function('mapped', 'return (' + cover + ')(mapped)')(mapped);
          return { lost, origins, keys: mapped.shapes.filter((s) => s.pptx).map((s) => s.pptx) };
        }, [slide.width, slide.height, wordsAndCover.toString()]);
        slides += 1;
        if (got.lost.length) losses.push(`${name} slide ${k + 1}: ${got.lost.slice(0, 8).join(' ')}`);
        const once = got.origins.filter((id, i) => got.origins.indexOf(id) === i && got.origins.lastIndexOf(id) === i);
        for (const key of got.keys) {
          const id = key.slice(0, key.lastIndexOf('#'));
          if (once.includes(id)) {
            assert.equal(key, id + '#0', `${name} slide ${k + 1}: a shape imported once is its first occurrence`);
            keyed += 1;
          }
        }
      }
    }
    assert.deepEqual(losses, [], 'words lost between the slide and its PowerPoint shapes');
    assert.ok(slides > 60 && keyed > 100, `${slides} slides and ${keyed} shapes keyed by their origin`);
  });
});
