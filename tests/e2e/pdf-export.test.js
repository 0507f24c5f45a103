'use strict';
// File > Export > PDF in the program, by mouse and keys: the dialog, the
// progress in the status strip, GTK's "Export" dialog answered by typing,
// and the notice; then the file itself as a reader's tools see it: five
// 1440 × 810 pt pages whose words search in Greek too, the transitions and
// timings, full screen, the title, and pages that show a list's entrance
// and a script's drawing at their end.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');
const { writePdfDeck, readPdf, pagePicture, WORDS, SLIDES } = require('./lib/pdf-deck');
const { quartersPng } = require('../ui/lib/pptx-fixture');

// The closing slide also shows a picture of the deck, in four colours, in
// its lower right corner: the page picture draws it from the deck.
const QUARTERS = Buffer.from(quartersPng(64, 48).split(',')[1], 'base64');
const DECK_SLIDES = SLIDES.map((s, k) => (k === 4 ? Object.assign({}, s, {
  html: s.html.replace('</body>', '<img src="images/quarters.png" alt="" style="position: absolute; right: 4vmin; bottom: 4vmin; ' +
    'width: 32vmin; height: 24vmin"></body>'),
}) : s));

const SHOTS = process.env.OVRA_E2E_SHOTS || path.resolve(__dirname, '../../build/e2e-shots');

let display;
let app;
let work;
let deck;

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay();
  const home = makeHome('ovra-e2e-pdf-export-');
  work = fs.realpathSync(home.work);
  deck = writePdfDeck(path.join(work, 'review.ovdk'), DECK_SLIDES, [{ name: 'images/quarters.png', bytes: QUARTERS }]);
  app = await startApp({ display, home, binary: PROGRAM, args: [deck] });
  await app.keepNotices();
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

const mainWindow = () => app.windowId('Deck( — .*)?');

const clickOn = async (selector) => app.clickOn(selector, await mainWindow());

const look = () => app.run(() => ({
  dialog: !document.getElementById('pdf-export-modal').classList.contains('hidden'),
  size: document.getElementById('pdf-size-select').selectedOptions[0]?.textContent || null,
  narration: !document.getElementById('pdf-narration-warning').classList.contains('hidden'),
  status: document.getElementById('status-saved').textContent,
  said: window.__said.slice(),
  filePage: !!(window.Backstage && Backstage.isOpen()),
})).then((r) => r.value);

async function saveDialogs() {
  const r = await app.xdotool('search', '--onlyvisible', '--name', '^Export$');
  return r.stdout.trim().split('\n').filter(Boolean);
}

describe('PDF export in the program', () => {
  it('exports the five slides by mouse and keys as searchable pages with their transitions and timings', async (t) => {
    if (skipped(t)) return;
    await waitFor('the deck', async () => (await app.run(() => document.getElementById('status-slide').textContent)).value === 'Slide 1 / 5');

    await clickOn('.ribbon-tab[data-tab="file"]');
    await waitFor('the File page', async () => (await look()).filePage);
    await clickOn('.bs-nav-item[data-section="export"]');
    await clickOn('#btn-file-export-pdf');
    const opened = await waitFor('the export dialog', async () => {
      const s = await look();
      return s.dialog && s.size ? s : null;
    });
    assert.equal(opened.narration, false, 'no narration, no notice');
    assert.equal(opened.filePage, false, 'the tile puts the File page away');
    await app.windowShot('pdf-export-dialog', await mainWindow());

    await clickOn('#pdf-export-go');
    const progress = await waitFor('the progress', async () => {
      const s = await look();
      return /^Exporting \d\/5\.\.\.$/.test(s.status) ? s : null;
    });
    assert.equal(progress.dialog, false);
    await app.windowShot('pdf-export-progress', await mainWindow());

    const save = await waitFor('the Export dialog', async () => (await saveDialogs())[0], { timeout: 120000 });
    await app.windowShot('pdf-export-save-dialog', save);
    const file = path.join(work, 'review.pdf');
    await app.xdotool('windowfocus', '--sync', save);
    await app.xdotool('key', 'ctrl+a');
    await app.xdotool('type', '--delay', '10', file);
    await app.xdotool('key', 'Return');
    await waitFor('the Export dialog to close', async () => !(await saveDialogs()).includes(save));

    const done = await waitFor('the notice', async () => {
      const s = await look();
      return s.said.some((w) => w.startsWith('success: Exported')) ? s : null;
    }, { timeout: 60000 });
    const notice = done.said.find((w) => w.startsWith('success: Exported'));
    const runs = Number(/^success: Exported to PDF with transitions and (\d+) searchable text runs$/.exec(notice)?.[1]);
    // One run a title, subtitle, list item and table cell: 2 + 4 + 10 + 2 + 2.
    assert.equal(runs, 20, notice);
    assert.deepEqual(done.said.filter((w) => w.startsWith('error:')), []);
    assert.deepEqual(await app.invoke('channel|count'), { value: { putting: 0, held: 0 } }, 'the export leaves no byte pieces with the host');
    await app.windowShot('pdf-export-done', await mainWindow());

    const pdf = readPdf(file);
    assert.equal(pdf.check, 0, pdf.checkSays);
    assert.deepEqual(pdf.size, [1440, 810]);
    assert.equal(pdf.pageMode, '/FullScreen');
    assert.equal(pdf.title, 'Quarterly review');
    assert.equal(pdf.pages.length, 5, 'the hidden slide is a page too');
    pdf.pages.forEach((page, k) => {
      const words = page.text.replace(/\s+/g, ' ');
      for (const w of WORDS[k]) assert.ok(words.includes(w), 'page ' + (k + 1) + ' finds "' + w + '" in ' + JSON.stringify(words));
    });
    assert.deepEqual(pdf.pages.map((p) => [p.trans, p.dur]),
      [['/Fade', 5], ['/Push', 6], ['/Wipe', null], [null, 4], ['/Split', 3]]);

    // The list, entering late and from below, stands in its place; the
    // circle the script grows is whole; the throwing slide still drew.
    fs.mkdirSync(SHOTS, { recursive: true });
    const pages = [1, 2, 3, 4, 5].map((k) => pagePicture(file, k, { png: path.join(SHOTS, 'pdf-export-page-' + k + '.png') }));
    const dark = (rgb) => rgb[0] + rgb[1] + rgb[2] < 300;
    const ink = (page, x0, x1, y0, y1) => {
      let n = 0;
      for (let x = x0; x < x1; x += 0.005) for (let y = y0; y < y1; y += 0.005) if (dark(page.at(x, y))) n += 1;
      return n;
    };
    assert.ok(ink(pages[1], 0.05, 0.3, 0.18, 0.32) > 20, 'the list is drawn where it ends');
    const [r, g, b] = pages[3].at(0.158, 0.4);
    assert.ok(r > 150 && g < 100 && b < 100, 'the middle of the circle is red: ' + [r, g, b]);
    const rim = pages[3].at(0.158 + 0.048, 0.4);
    assert.ok(rim[0] > 150 && rim[1] < 100, 'near its rim too: it has grown to its end ' + rim);
    assert.deepEqual(pages[3].at(0.158 + 0.07, 0.4).map((v) => v > 180), [true, true, true], 'and no further');
    assert.ok(ink(pages[4], 0.02, 0.5, 0.05, 0.2) > 20, 'the closing title is drawn');
    // The deck's picture, each quarter where it belongs: its box runs from
    // 0.7975 to 0.9775 across and 0.72 to 0.96 down.
    const near = (rgb, want) => rgb.every((v, c) => Math.abs(v - want[c]) < 40);
    for (const [x, y, want] of [[0.84, 0.78, [204, 40, 60]], [0.93, 0.78, [40, 120, 200]], [0.84, 0.9, [250, 190, 30]],
      [0.93, 0.9, [30, 150, 80]]]) {
      assert.ok(near(pages[4].at(x, y), want), 'the picture of the deck at ' + x + ', ' + y + ': ' + pages[4].at(x, y));
    }
  });
});

describe('page pictures encoded off the page thread', () => {
  it('give the bytes the canvas itself gives, for pictures with clear parts and opaque ones, one after another', async (t) => {
    if (skipped(t)) return;
    const r = await app.run(async () => {
      // A page-sized picture: a gradient, words and squares, `clear` leaving a band and some squares see-through.
      const picture = (seed, clear) => {
        const c = document.createElement('canvas');
        c.width = 1920;
        c.height = 1080;
        const g = c.getContext('2d');
        const grad = g.createLinearGradient(0, 0, 1920, 1080);
        grad.addColorStop(0, 'rgb(' + (seed * 40 % 255) + ',20,60)');
        grad.addColorStop(1, clear ? 'rgba(0,0,255,0.4)' : 'rgb(250,240,200)');
        g.fillStyle = grad;
        g.fillRect(0, 0, clear ? 1500 : 1920, 1080);
        g.fillStyle = '#123';
        g.font = '80px sans-serif';
        g.fillText('Page ' + seed, 100, 300);
        for (let i = 0; i < 400; i++) {
          g.fillStyle = 'rgba(' + ((i * 7 + seed) % 255) + ',' + (i * 13 % 255) + ',90,' + (clear ? (i % 10) / 10 : 1) + ')';
          g.fillRect((i * 37 + seed) % 1900, (i * 91) % 1060, 24, 24);
        }
        return c;
      };
      const bytesOf = (address) => atob(address.slice(address.indexOf(',') + 1));
      const encoder = window.Exporter.pageEncoder(0.85);
      const out = [];
      try {
        for (const [seed, clear] of [[1, false], [2, true], [3, false]]) {
          const c = picture(seed, clear);
          const own = c.toDataURL('image/jpeg', 0.85);
          // The page's own encoder is not called: the worker encodes.
          let called = 0;
          c.toDataURL = () => {
            called += 1;
            return own;
          };
          const theirs = await encoder.encode(c);
          let text = null;
          if (ArrayBuffer.isView(theirs)) {
            text = '';
            for (let at = 0; at < theirs.length; at += 8192) text += String.fromCharCode(...theirs.subarray(at, at + 8192));
          }
          out.push({ seed, called, same: text === bytesOf(own), size: text ? text.length : 0 });
        }
      } finally {
        encoder.stop();
      }
      return out;
    });
    for (const p of r.value) {
      assert.ok(p.size > 10000, 'page ' + p.seed + ' has a picture');
      assert.equal(p.called, 0, 'page ' + p.seed + ' was encoded by the worker');
      assert.equal(p.same, true, 'page ' + p.seed + ': the same bytes as the canvas gives');
    }
  });
});

describe('page pictures the host draws', () => {
  it('run nothing the markup holds and go nowhere it points: a script, a handler and a refresh leave the page white', async (t) => {
    if (skipped(t)) return;
    const red = 'document.body.style.background=\'rgb(255,0,0)\'';
    const pages = [
      '<script>' + red + '</script>',
      '<img src="nowhere.png" onerror="' + red + '">',
      '<meta http-equiv="refresh" content="0;url=data:text/html,&lt;body style=background:red&gt;">',
    ];
    const r = await app.run(async (bodies) => {
      const out = [];
      for (const body of bodies) {
        const html = '<!DOCTYPE html><html><head><meta charset="utf-8"></head><body style="margin:0;background:rgb(255,255,255)">' +
          body + '</body></html>';
        const bytes = await window.DeckIO.invoke('draw_page_picture', { html, width: 64, height: 32, scale: 2, quality: 0.9 });
        const picture = await createImageBitmap(new Blob([bytes], { type: 'image/jpeg' }));
        const c = document.createElement('canvas');
        c.width = picture.width;
        c.height = picture.height;
        const g = c.getContext('2d');
        g.drawImage(picture, 0, 0);
        out.push([picture.width, picture.height, ...g.getImageData(100, 40, 1, 1).data.slice(0, 3)]);
      }
      return out;
    }, pages);
    assert.deepEqual(r.value.map((p) => [p[0], p[1], p.slice(2).every((v) => v > 240)]),
      [[128, 64, true], [128, 64, true], [128, 64, true]], JSON.stringify(r.value));
  });
});
