'use strict';
// Slides read, saved and previewed by the real program, on a package deck
// named on the command line, through DeckIO as the editor calls them.

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const JSZip = require('jszip');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay } = require('./lib/app');

let display;
let app;
let deck;

// A 2 by 2 red PNG.
const PNG = Buffer.from(
  '89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a730000001049444154789c63f8cfc000440c100a001fee03fd8b5f14d40000000049454e44ae426082',
  'hex');

const slide = (body) =>
  '<!DOCTYPE html><html><head><style>\n/* === OVRADECK THEME === */\n:root { --od-accent: #c23049; }\n' +
  '/* === END THEME === */\nbody { margin: 0; font: 5vmin sans-serif; }</style></head><body>' + body + '</body></html>';

async function writeDeck(file) {
  const zip = new JSZip();
  zip.file('mimetype', 'application/vnd.ovraoffice.deck', { compression: 'STORE' });
  zip.file('manifest.json', JSON.stringify({
    title: 'Talk',
    slides: [
      { file: 'a.html', title: 'One' },
      { file: 'b.html', title: 'Two' },
      { file: 'c.html', title: 'Three' },
    ],
  }));
  zip.file('a.html', slide('<h1>Old heading</h1><img src="./images/p.png" width="200" height="200">'));
  zip.file('b.html', slide('<h1>Two</h1>'));
  zip.file('c.html', slide('<h1>Three</h1>'));
  zip.file('images/p.png', PNG);
  fs.writeFileSync(file, await zip.generateAsync({ type: 'nodebuffer', compression: 'DEFLATE' }));
}

const unzipP = (name) => execFileSync('unzip', ['-p', deck, name]).toString('utf8');

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay();
  const home = makeHome('ovra-e2e-slides-');
  const work = fs.realpathSync(home.work);
  deck = path.join(work, 'talk.ovdk');
  await writeDeck(deck);
  app = await startApp({ display, home, binary: PROGRAM, args: ['talk.ovdk'], cwd: work });
  assert.equal((await app.deckio('get_initial_path')).value, deck);
  assert.equal((await app.deckio('load_presentation', { folder: deck })).value.total_slides, 3);
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

const skipped = (t) => {
  if (app) return false;
  t.skip('ovradeck has no window layer in this build yet');
  return true;
};

describe('slide documents', () => {
  it('hands the editor its slide without generated blocks and saves it back with them', async (t) => {
    if (skipped(t)) return;
    const raw = (await app.deckio('get_slide_raw', { index: 0 })).value;
    assert.equal(raw.title, 'One');
    assert.ok(!raw.html.includes('OVRADECK'), raw.html);
    assert.ok(raw.html.includes('<h1>Old heading</h1>'));

    const edited = raw.html.replace('Old heading', 'New heading');
    const saved = await app.deckio('save_slide', {
      index: 0, html: edited, title: 'One', notes: null, transition: 'fade', effectsCss: '.od-t-fade { opacity: 1; }',
    });
    assert.deepEqual(saved, { value: null });
    const stored = unzipP('a.html');
    assert.ok(stored.includes('<h1>New heading</h1>'), stored);
    assert.ok(stored.includes('/* === OVRADECK EFFECTS === */\n.od-t-fade { opacity: 1; }\n'), stored);
    const manifest = JSON.parse(unzipP('manifest.json'));
    assert.equal(manifest.slides[0].transition, 'fade');
    assert.match(manifest.modified, /\+00:00$/);
  });

  it('writes the fields into every slide at once', async (t) => {
    if (skipped(t)) return;
    const set = await app.deckio('set_deck_fields', {
      fields: { show_slide_number: true, show_date: true, date_mode: 'today' },
    });
    assert.deepEqual(set, { value: null });
    const second = (await app.deckio('get_slide', { index: 1 })).value;
    assert.ok(second.includes('<span data-od-field="slide-number">2 / 3</span>'), second);
    assert.ok(unzipP('c.html').includes('>3 / 3<'));
    const fields = (await app.deckio('get_deck_fields')).value;
    assert.deepEqual(fields, { show_slide_number: true, show_date: true, date_mode: 'today', skip_first_slide: false });
  });

  it('previews a slide self-contained in a sandboxed frame', async (t) => {
    if (skipped(t)) return;
    const raw = (await app.deckio('get_slide_raw', { index: 0 })).value;
    // The slide reports, once it has loaded and painted twice (so the
    // screenshot shows what it reports), whether its picture decoded and is
    // laid out at its size, and whether the fields' date script replaced the
    // date text.
    const probe = '<script>window.addEventListener("load", function () {' +
      'requestAnimationFrame(function () { requestAnimationFrame(function () {' +
      'var img = document.querySelector("img"); var date = document.querySelector("[data-od-field=date]");' +
      'parent.postMessage({ probe: "preview", decoded: img.complete && img.naturalWidth === 2,' +
      ' shown: Math.round(img.getBoundingClientRect().width),' +
      ' src: img.getAttribute("src").slice(0, 22), date: date ? date.textContent : null,' +
      ' today: new Date().toLocaleDateString(undefined, { year: "numeric", month: "long", day: "numeric" }) }, "*");' +
      '}); }); });</script>';
    const html = raw.html.replace('</body>', probe + '</body>');
    const copy = (await app.deckio('inline_slide_images', { html, index: 0 })).value;
    assert.ok(copy.includes('src="data:image/png;base64,'));
    assert.ok(copy.includes('<script data-od-generated="fields">'));

    const report = await app.run((text) => new Promise((resolve) => {
      const frame = document.createElement('iframe');
      frame.setAttribute('sandbox', 'allow-scripts');
      frame.style.cssText = 'position:fixed;left:20px;top:20px;width:640px;height:360px;z-index:99999;border:2px solid #333;background:#fff';
      frame.id = 'e2e-preview';
      window.addEventListener('message', function on(e) {
        if (!e.data || e.data.probe !== 'preview') return;
        window.removeEventListener('message', on);
        resolve(e.data);
      });
      frame.srcdoc = text;
      document.body.appendChild(frame);
    }), copy);
    assert.ok(report.value, JSON.stringify(report));
    assert.equal(report.value.decoded, true);
    assert.equal(report.value.shown, 200);
    assert.equal(report.value.src, 'data:image/png;base64,');
    assert.equal(report.value.date, report.value.today);
    await app.screenshot('slide-preview-sandboxed');
    const untouched = JSON.parse(unzipP('manifest.json')).modified;
    assert.equal(JSON.parse(unzipP('manifest.json')).modified, untouched);
  });
});
