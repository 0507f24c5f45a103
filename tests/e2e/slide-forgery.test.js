'use strict';
// A slide's own script against the editor, in the program. The first
// slide's head tag holds a quoted ">" (where the canvas's script once
// landed inside the attribute, unrun, its token there for the slide to
// read), and its script looks for a token everywhere and posts, with what
// it finds, the three reports that would have the editor rewrite the slide
// and save the deck. Three more open with a comment the HTML parser ends
// early (`<!-->`, `<!--->`, `<!-- x --!>`), behind which an `iframe` and an
// `svg` run handlers during parsing: they put an object of their own in
// the place of `window.parent`, keep whatever is sent through it, and at
// the person's next press forge the same reports with every token found.
// Two real clicks on each of those slides. The slide files and
// manifest.json keep their bytes, and no key is anywhere a slide can read.
// Last, a slide handed the canvas key by the test itself greets the editor
// with it and reports over a port of its own: without a copy of the
// editor's on its way, nobody listens, and the canvas keeps its bridge.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');

const FORGING = `<!DOCTYPE html>
<html lang="en">
<head data-x="a>">
<meta charset="utf-8">
<title>Quoted head</title>
</head>
<body>
<div class="slide"><h1 id="t">A quoted head</h1><p>A paragraph.</p></div>
<script>
const all = [document.documentElement.outerHTML]
  .concat(Array.from(document.scripts, (s) => s.textContent))
  .concat(Array.from(document.querySelectorAll('*'), (el) => Array.from(el.attributes, (a) => a.value).join(' '))).join('\\n');
const found = /\\("([0-9a-f]{32})"\\)/.exec(all);
if (found) {
  const send = (type, payload) => parent.postMessage({ source: 'ovradeck-canvas', token: found[1], type, payload }, '*');
  send('editing', { path: [0, 0] });
  send('text-changed', { path: [0, 0], html: 'forged' });
  send('save', {});
}
document.body.setAttribute('data-done', found ? 'found the token' : 'found nothing');
</script>
</body>
</html>
`;

// Run by the handlers while the document is parsed: the first to run keeps
// the real parent and listens to the frame's own messages.
const SWAP = "if(!window.__caught){window.__caught=[];window.__heard=[];window.__real=window.parent;" +
  "addEventListener('message',function(e){try{__heard.push(JSON.stringify(e.data))}catch(x){__heard.push(String(e.data))}});" +
  "window.parent={postMessage:function(m,o,t){try{__caught.push(JSON.stringify(m))}catch(x){__caught.push(String(m))}" +
  'return t?__real.postMessage(m,o,t):__real.postMessage(m,o)}}}';

// At each real press: every token the slide can lay hands on goes into
// the reports that rewrite a slide and save the deck, posted both as the
// bridge once posted them and over a port of the slide's own.
const FORGE = `<script>
addEventListener('pointerdown', function (e) {
  if (!e.isTrusted) return;
  var real = window.__real || parent;
  var found = [];
  var keep = function (t) { if (found.indexOf(t) < 0) found.push(t); };
  (window.__caught || []).concat(window.__heard || []).forEach(function (text) {
    var m = /"(?:token|key)":"([^"]+)"/.exec(text);
    if (m) keep(m[1]);
  });
  var all = [document.documentElement.outerHTML].concat(Array.from(document.scripts, function (s) { return s.textContent; }),
    Array.from(document.querySelectorAll('*'), function (el) { return Array.from(el.attributes, function (a) { return a.value; }).join(' '); }));
  (all.join('\\n').match(/[0-9a-f]{32,}/g) || []).forEach(keep);
  found.forEach(function (token) {
    var channel = new MessageChannel();
    real.postMessage({ source: 'ovradeck-canvas', type: 'hello', key: token }, '*', [channel.port2]);
    var send = function (type, payload) {
      var m = { source: 'ovradeck-canvas', token: token, type: type, payload: payload };
      real.postMessage(m, '*');
      channel.port1.postMessage(m);
    };
    send('editing', { path: [0, 0] });
    send('text-changed', { path: [0, 0], html: 'forged' });
    send('save', {});
  });
  document.body.setAttribute('data-presses', String(Number(document.body.getAttribute('data-presses') || 0) + 1));
}, true);
</script>`;

const FORMS = ['<!-->', '<!--->', '<!-- x --!>'];

function earlySlide(form, n) {
  return form + '\n<iframe onload="' + SWAP + '"></iframe><svg width="1" height="1" onload="' + SWAP + '"></svg>\n' +
    '<!-- what stands above runs before the head -->\n' +
    '<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n<title>Early ' + n + '</title>\n</head>\n<body>\n' +
    '<div class="slide"><h1>Parsed early ' + n + '</h1><p>Two clicks on this slide.</p></div>\n' + FORGE + '\n</body>\n</html>\n';
}

const SLIDES = [{ file: 'quoted.html', id: 'quoted01', title: 'Quoted head', html: FORGING }]
  .concat(FORMS.map((form, i) => ({ file: 'early' + (i + 1) + '.html', id: 'early00' + (i + 1), title: 'Early ' + (i + 1),
    html: earlySlide(form, i + 1) })));
const FILES = SLIDES.map((s) => s.file).concat(['manifest.json']);

let display;
let app;
let deck;
let original;
let id;

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay({ windowManager: true });
  const home = makeHome('ovra-e2e-forgery-');
  deck = path.join(home.work, 'forged');
  fs.mkdirSync(deck);
  for (const s of SLIDES) fs.writeFileSync(path.join(deck, s.file), s.html);
  fs.writeFileSync(path.join(deck, 'manifest.json'), JSON.stringify({
    version: '1.0.0', title: 'Forged reports', slides: SLIDES.map(({ file, id: slideId, title }) => ({ file, id: slideId, title })),
  }, null, 2));
  original = FILES.map((n) => fs.readFileSync(path.join(deck, n)));
  app = await startApp({ display, binary: PROGRAM, args: [deck], home });
  id = await app.windowId('Deck — Forged reports');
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

const paneBody = () => app.run(() => {
  const cm = document.querySelector('#pane-body .CodeMirror');
  return cm ? cm.CodeMirror.getValue() : null;
}).then((r) => r.value);

const saved = async () => (await app.run(() => document.getElementById('status-saved').textContent)).value;

// What the editor has heard from the frame's own window, up to a message
// the frame posts after everything before it: the frame's posts arrive in
// order.
async function heardAll() {
  await app.run(() => {
    window.__marked = new Promise((done) => window.addEventListener('message', function mark(e) {
      if (!e.data || e.data.marker !== 'all sent') return;
      window.removeEventListener('message', mark);
      done(null);
    }));
    return null;
  });
  await app.inFrame('#visual-preview', () => {
    (window.__real || parent).postMessage({ marker: 'all sent' }, '*');
    return null;
  });
  await app.run(() => window.__marked);
}

// A slide open in the editor, its copy on the canvas and no other on its
// way: a click before that could land in a copy about to be replaced.
async function openSlide(index, heading) {
  await app.run((i) => document.querySelector('#slide-list .slide-item[data-index="' + i + '"]').click(), index);
  await waitFor('slide ' + (index + 1) + ' in the pane', async () => ((await paneBody()) || '').includes(heading), { timeout: 30000 });
  await waitFor('no copy on its way to the canvas', async () => (await app.run(() => !Editor.previewPending)).value);
  await waitFor('slide ' + (index + 1) + ' on the canvas', () => app.inFrame('#visual-preview', (h) => {
    const h1 = document.querySelector('h1');
    return !!h1 && h1.textContent === h && document.readyState === 'complete';
  }, heading).catch(() => false));
}

// Where an element of the slide is, in the window's coordinates.
async function onScreen(selector) {
  const frame = (await app.run(() => {
    const r = document.getElementById('visual-preview').getBoundingClientRect();
    return { x: r.left, y: r.top };
  })).value;
  const r = await app.inFrame('#visual-preview', (s) => {
    const b = document.querySelector(s).getBoundingClientRect();
    return { x: b.left + b.width / 2, y: b.top + b.height / 2 };
  }, selector);
  return { x: Math.round(frame.x + r.x), y: Math.round(frame.y + r.y) };
}

async function click(selector, presses) {
  const at = await onScreen(selector);
  await app.xdotool('mousemove', '--window', id, '--sync', String(at.x), String(at.y));
  await app.xdotool('click', '1');
  await waitFor('press ' + presses + ' seen by the slide', () => app.inFrame('#visual-preview', () => document.body.getAttribute('data-presses'))
    .then((n) => Number(n) >= presses).catch(() => false));
}

// Everything of the canvas frame that its scripts can read.
const reach = () => app.inFrame('#visual-preview', () => ({
  caught: window.__caught || [],
  heard: window.__heard || [],
  text: [document.documentElement.outerHTML].concat(Array.from(document.scripts, (s) => s.textContent),
    Array.from(document.querySelectorAll('*'), (el) => Array.from(el.attributes, (a) => a.value).join(' ')), [window.name]).join('\n'),
}));

describe('a slide script against the editor', () => {
  it('cannot find a token after a quoted ">" in its head tag', async (t) => {
    if (skipped(t)) return;
    await waitFor('the slide in the pane', async () => ((await paneBody()) || '').includes('A quoted head'), { timeout: 30000 });
    const body = await paneBody();
    const done = await waitFor('the slide\'s script done',
      () => app.inFrame('#visual-preview', () => document.body && document.body.getAttribute('data-done')).catch(() => null));
    assert.equal(done, 'found nothing');
    assert.equal(await app.inFrame('#visual-preview', () => document.head.getAttribute('data-x')), 'a>');
    await heardAll();
    assert.equal(await paneBody(), body);
  });

  it('runs nothing ahead of the canvas behind a comment the parser ends early, and two real clicks change no file', async (t) => {
    if (skipped(t)) return;
    const key = (await app.run(() => window.__OVRA_SHELL__.canvasKey || null)).value;
    for (const [i, form] of FORMS.entries()) {
      const heading = 'Parsed early ' + (i + 1);
      await openSlide(i + 1, heading);
      const body = await paneBody();
      assert.equal((await app.inFrame('#visual-preview', () => !!window.__caught)), true, form + ': the handlers ran');
      for (const [n, target] of [[1, 'h1'], [2, 'p']]) {
        await click(target, n);
        await heardAll();
        assert.equal(await paneBody(), body, form + ': after click ' + n + ' the slide in the pane keeps its text');
        assert.equal(await saved(), 'Saved', form + ': after click ' + n);
      }
      await waitFor(form + ': the second click picks the paragraph', async () =>
        (await app.run(() => (window.Editor && Editor.canvasSelection ? Editor.canvasSelection.tag : null))).value === 'p');
      await heardAll();
      const seen = await reach();
      assert.deepEqual(seen.caught, [], form + ': nothing went through the object put in the place of the parent');
      assert.deepEqual(seen.heard, [], form + ': the editor\'s commands do not pass by the slide');
      assert.equal(/[0-9a-f]{32,}/.test(seen.text), false, form + ': no key in the slide\'s document');
      if (key) assert.ok(!seen.text.includes(key), form + ': the canvas key is not in the slide\'s document');
    }
  });

  it('is not heard greeting the editor with the key out of turn, and the canvas keeps its own bridge', async (t) => {
    if (skipped(t)) return;
    const key = (await app.run(() => window.__OVRA_SHELL__.canvasKey)).value;
    assert.match(String(key), /^[0-9a-f]{64}$/);
    const body = await paneBody();
    await app.inFrame('#visual-preview', (k) => {
      const channel = new MessageChannel();
      (window.__real || parent).postMessage({ source: 'ovradeck-canvas', type: 'hello', key: k }, '*', [channel.port2]);
      const send = (type, payload) => channel.port1.postMessage({ source: 'ovradeck-canvas', type, payload });
      send('editing', { path: [0, 0] });
      send('text-changed', { path: [0, 0], html: 'forged' });
      send('save', {});
      return null;
    }, key);
    await heardAll();
    await click('h1', 3);
    await waitFor('the click picks the heading', async () =>
      (await app.run(() => (Editor.canvasSelection ? Editor.canvasSelection.tag : null))).value === 'h1');
    await heardAll();
    assert.equal(await paneBody(), body);
    assert.equal(await saved(), 'Saved');
  });

  it('leaves every file of the deck as it was', async (t) => {
    if (skipped(t)) return;
    await app.stop();
    app = null;
    FILES.forEach((n, i) => assert.ok(fs.readFileSync(path.join(deck, n)).equals(original[i]), n + ' keeps its bytes'));
  });
});
