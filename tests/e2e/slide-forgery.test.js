'use strict';
// A slide's own script against the editor, in the program: its head tag
// holds a quoted ">" (where the canvas's script once landed inside the
// attribute, unrun, its token there for the slide to read), and the script
// looks for the token everywhere and posts, with what it finds, the three
// reports that would have the editor rewrite the slide and save the deck.
// The slide's file and manifest.json keep their bytes. The test then
// plays a slide that did learn the token (it reads it from the editor's
// own page): without a person at the frame, its reports change nothing.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');

const SAMPLE = path.resolve(__dirname, '../../samples/welcome');
const FIRST = 'k3v9q2ab.html';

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

let display;

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay({ windowManager: true });
});

after(async () => {
  if (display) await display.stop();
});

const paneBody = (app) => app.run(() => {
  const cm = document.querySelector('#pane-body .CodeMirror');
  return cm ? cm.CodeMirror.getValue() : null;
}).then((r) => r.value);

async function inFrame(app, fn, ...args) {
  const frame = await app.session.command('POST', '/element', { using: 'css selector', value: '#visual-preview' });
  await app.session.command('POST', '/frame', { id: frame });
  try {
    return (await app.run(fn, ...args)).value;
  } finally {
    await app.session.command('POST', '/frame/parent', {});
  }
}

// What the editor has heard from the frame, up to a report the frame posts
// after everything before it: the frame's posts arrive in order.
async function heardAll(app) {
  await app.run(() => {
    window.__marked = new Promise((done) => window.addEventListener('message', function mark(e) {
      if (!e.data || e.data.marker !== 'all sent') return;
      window.removeEventListener('message', mark);
      done(null);
    }));
    return null;
  });
  await inFrame(app, () => {
    parent.postMessage({ marker: 'all sent' }, '*');
    return null;
  });
  await app.run(() => window.__marked);
}

describe('a slide script against the editor', () => {
  it('cannot make the editor rewrite its file or save the deck', async (t) => {
    if (!display) {
      t.skip('the program has no window in this build');
      return;
    }
    const home = makeHome('ovra-e2e-forgery-');
    const deck = path.join(home.work, 'welcome');
    fs.cpSync(SAMPLE, deck, { recursive: true });
    fs.writeFileSync(path.join(deck, FIRST), FORGING);
    const bytes = () => [FIRST, 'manifest.json'].map((n) => fs.readFileSync(path.join(deck, n)));
    const before = bytes();

    const app = await startApp({ display, binary: PROGRAM, args: [deck], home });
    try {
      await app.windowId('Deck — Welcome to OvraDeck');
      await waitFor('the slide in the pane', async () => ((await paneBody(app)) || '').includes('A quoted head'), { timeout: 30000 });
      const original = await paneBody(app);
      const done = await waitFor('the slide\'s script done',
        () => inFrame(app, () => document.body && document.body.getAttribute('data-done')).catch(() => null));
      assert.equal(done, 'found nothing');
      assert.equal(await inFrame(app, () => document.head.getAttribute('data-x')), 'a>');
      await heardAll(app);
      assert.equal(await paneBody(app), original);

      // A slide that had the token anyway: the editor's page shows it.
      const token = (await app.run(() =>
        /\)\("([0-9a-f]{32})"\);<\/script>/.exec(document.getElementById('visual-preview').srcdoc)[1])).value;
      await inFrame(app, (tk) => {
        const send = (type, payload) => parent.postMessage({ source: 'ovradeck-canvas', token: tk, type, payload }, '*');
        send('editing', { path: [0, 0] });
        send('text-changed', { path: [0, 0], html: 'forged' });
        send('save', {});
        return null;
      }, token);
      await heardAll(app);
      assert.equal(await paneBody(app), original);
      assert.equal((await app.run(() => document.getElementById('status-saved').textContent)).value, 'Saved');
    } finally {
      await app.stop();
    }
    const after = bytes();
    assert.ok(after[0].equals(before[0]), 'the slide file keeps its bytes');
    assert.ok(after[1].equals(before[1]), 'manifest.json keeps its bytes');
  });
});
