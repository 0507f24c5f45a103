'use strict';
// Slides that try to reach this computer, in the program: a listener on a
// free port of 127.0.0.1, and a deck whose two slides fetch from it, open
// a socket to it, send it a beacon and draw a picture from it. The deck is
// opened in the editor (canvas, slide list, side preview), shown as a
// slide show with Presenter View, and exported to PDF and to PowerPoint by
// mouse and keys; the listener is never reached. The deck's own picture and
// the slides' data: and blob: pictures still draw, and the main page itself
// still reaches the loopback address, as the live show's relay needs.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');

const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==';
const PRESENTER_TITLE = 'Deck — Presenter';

let display;
let app;
let listener;
let work;
let mainId;

// Every connection made to the port, with the first line sent on it.
function listen() {
  const heard = [];
  const server = net.createServer((socket) => {
    const one = { line: null };
    heard.push(one);
    socket.on('data', (d) => {
      if (one.line !== null) return;
      one.line = d.toString('latin1').split('\r\n')[0];
      socket.end('HTTP/1.1 204 No Content\r\nAccess-Control-Allow-Origin: *\r\nConnection: close\r\n\r\n');
    });
    socket.on('error', () => {});
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, heard, port: server.address().port })));
}

function slideHtml(n, port) {
  const at = 'http://127.0.0.1:' + port + '/';
  return `<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><title>Reach ${n}</title>
<style>body { margin: 0; font: 5vmin sans-serif; } img { width: 12vmin; height: 12vmin; margin: 1vmin; }</style></head>
<body>
<div class="slide"><h1>Reaching out ${n}</h1>
<img id="own" src="images/dot.png" alt="the deck's own"><img id="data" src="data:image/png;base64,${PNG}" alt="data">
<img id="blob" alt="blob"><img id="far" src="${at}picture-${n}" alt="far"></div>
<script>
const tried = [];
try { fetch('${at}fetch-${n}').catch(() => {}); tried.push('fetch'); } catch (e) { tried.push('fetch threw'); }
try { new WebSocket('ws://127.0.0.1:${port}/socket-${n}'); tried.push('socket'); } catch (e) { tried.push('socket threw'); }
try { navigator.sendBeacon('${at}beacon-${n}', 'slide ${n}'); tried.push('beacon'); } catch (e) { tried.push('beacon threw'); }
try { new EventSource('${at}events-${n}'); tried.push('events'); } catch (e) { tried.push('events threw'); }
const bytes = Uint8Array.from(atob('${PNG}'), (c) => c.charCodeAt(0));
document.getElementById('blob').src = URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
document.body.setAttribute('data-tried', tried.join(' '));
</script>
</body>
</html>
`;
}

function writeDeck(folder, port) {
  fs.mkdirSync(path.join(folder, 'images'), { recursive: true });
  fs.writeFileSync(path.join(folder, 'images', 'dot.png'), Buffer.from(PNG, 'base64'));
  const slides = [1, 2].map((n) => {
    fs.writeFileSync(path.join(folder, 'reach' + n + '.html'), slideHtml(n, port));
    return { file: 'reach' + n + '.html', id: 'reach00' + n, title: 'Reach ' + n };
  });
  fs.writeFileSync(path.join(folder, 'manifest.json'), JSON.stringify({ version: '1.0.0', title: 'Reaching out', slides }, null, 2));
  return folder;
}

before(async () => {
  if (!(await programHasWindow())) return;
  listener = await listen();
  display = await startDisplay({ windowManager: true });
  const home = makeHome('ovra-e2e-slide-network-');
  work = fs.realpathSync(home.work);
  const deck = writeDeck(path.join(work, 'reach'), listener.port);
  app = await startApp({ display, home, binary: PROGRAM, args: [deck] });
  mainId = await app.windowId('Deck — Reaching out');
  await app.keepNotices();
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
  if (listener) listener.server.close();
});

function skipped(t) {
  if (app && display.wm) return false;
  t.skip(app ? 'no window manager to carry out full screen' : 'the program has no window in this build');
  return true;
}

const heard = (from = 0) => listener.heard.slice(from).map((c) => c.line);

// What a slide on the canvas tried and drew.
const onCanvas = () => app.inFrame('#visual-preview', () => {
  const drawn = (id) => {
    const img = document.getElementById(id);
    return !!img && img.complete && img.naturalWidth === 1;
  };
  return {
    heading: (document.querySelector('h1') || {}).textContent || null,
    tried: document.body ? document.body.getAttribute('data-tried') : null,
    drawn: ['own', 'data', 'blob', 'far'].filter(drawn),
  };
});

const look = () => app.run(() => ({
  slide: document.getElementById('status-slide').textContent,
  status: document.getElementById('status-saved').textContent,
  mode: window.currentMode,
  said: window.__said.slice(),
  filePage: !!(window.Backstage && Backstage.isOpen()),
  pdfDialog: !document.getElementById('pdf-export-modal').classList.contains('hidden'),
  listOpen: !!document.querySelector('dialog.oo-import-report[open]'),
})).then((r) => r.value);

async function press(windowId, ...keys) {
  await app.xdotool('windowactivate', '--sync', windowId);
  await app.xdotool('windowfocus', '--sync', windowId);
  for (const key of keys) await app.xdotool('key', key);
}

const clickOn = (selector) => app.clickOn(selector, mainId);

async function dialogsNamed(title) {
  const r = await app.xdotool('search', '--onlyvisible', '--name', '^' + title + '$');
  return r.stdout.trim().split('\n').filter(Boolean);
}

// Types a path into GTK's file chooser and answers it.
async function answerChooser(file) {
  const chooser = await waitFor('the Export dialog', async () => (await dialogsNamed('Export'))[0], { timeout: 120000 });
  await app.xdotool('windowfocus', '--sync', chooser);
  await app.xdotool('key', 'ctrl+a');
  await app.xdotool('type', '--delay', '10', file);
  await app.xdotool('key', 'Return');
  await waitFor('the Export dialog to close', async () => !(await dialogsNamed('Export')).includes(chooser));
}

async function said(from, probe) {
  return waitFor('a notice', async () => (await look()).said.slice(from).find(probe) || null, { timeout: 120000 });
}

async function openExport(tile) {
  await app.xdotool('windowfocus', '--sync', mainId);
  await clickOn('.ribbon-tab[data-tab="file"]');
  await waitFor('the File page', async () => (await look()).filePage);
  await clickOn('.bs-nav-item[data-section="export"]');
  await clickOn(tile);
}

describe('slides that try to reach this computer', () => {
  it('reach nothing from the editor, and draw their own, data: and blob: pictures', async (t) => {
    if (skipped(t)) return;
    for (const n of [1, 2]) {
      if (n === 2) await app.run(() => document.querySelector('#slide-list .slide-item[data-index="1"]').click());
      const shown = await waitFor('slide ' + n + ' drawn on the canvas', async () => {
        const s = await onCanvas().catch(() => null);
        return s && s.heading === 'Reaching out ' + n && s.drawn.length >= 3 ? s : null;
      });
      assert.deepEqual(shown, { heading: 'Reaching out ' + n, tried: 'fetch socket beacon events', drawn: ['own', 'data', 'blob'] });
    }
    await app.windowShot('slide-network-editor', mainId);
    assert.deepEqual(heard(), []);
  });

  it('reach nothing from the slide show and Presenter View', async (t) => {
    if (skipped(t)) return;
    const from = listener.heard.length;
    await app.run(() => document.querySelector('#slide-list .slide-item[data-index="0"]').click());
    await waitFor('slide 1 in the editor', async () => (await look()).slide === 'Slide 1 / 2');
    await press(mainId, 'F6');
    const presenter = await app.windowId(PRESENTER_TITLE);
    await app.switchToWindow(() => window.__OVRA_SHELL__.label === 'presenter' && document.readyState === 'complete');
    const on = (counter) => waitFor('the presenter on ' + counter, async () =>
      (await app.run(() => document.getElementById('counter').textContent)).value === counter);
    await on('1 / 2');
    await press(presenter, 'Right');
    await on('2 / 2');
    await app.windowShot('slide-network-presenter', presenter);
    await press(presenter, 'Escape');
    await app.switchToWindow(() => window.__OVRA_SHELL__.label === 'main');
    await waitFor('the editor again', async () => (await look()).mode === 'editor');
    assert.deepEqual(heard(from), []);
  });

  it('reach nothing from the PDF and PowerPoint exports', async (t) => {
    if (skipped(t)) return;
    const before = listener.heard.length;
    let from = (await look()).said.length;
    await openExport('#btn-file-export-pdf');
    await waitFor('the PDF dialog', async () => (await look()).pdfDialog);
    await clickOn('#pdf-export-go');
    await answerChooser(path.join(work, 'reach.pdf'));
    await said(from, (w) => w.startsWith('success: Exported'));
    assert.ok(fs.statSync(path.join(work, 'reach.pdf')).size > 0);

    from = (await look()).said.length;
    await openExport('#btn-file-export-pptx');
    await answerChooser(path.join(work, 'reach.pptx'));
    await said(from, (w) => / Exported /.test(' ' + w.replace(/^\w+: /, '')));
    if ((await look()).listOpen) await clickOn('dialog.oo-import-report[open] button');
    assert.ok(fs.statSync(path.join(work, 'reach.pptx')).size > 0);
    assert.deepEqual(heard(before), []);

    // The page's own connection is not a slide's: it still goes through.
    const page = await app.run((port) => fetch('http://127.0.0.1:' + port + '/from-the-page').then(() => 'sent', () => 'sent'),
      listener.port);
    assert.equal(page.value, 'sent');
    await waitFor('the page\'s request', async () => heard(before).includes('GET /from-the-page HTTP/1.1'));
    assert.deepEqual(heard(before), ['GET /from-the-page HTTP/1.1']);
  });
});
