'use strict';
// The account site's template catalogue in the program: with `accountSite`
// naming a server on 127.0.0.1 that answers the program's origin, the
// catalogue's template follows the built-in ones in both pickers, in a
// frame that runs its scripts apart from the page, and the copy kept for
// offline use is the body the site sent, byte for byte.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');

let display;
let app;
let server;
let home;
const asked = [];

// A name and a script that would reach the page if either were let in.
const BODY = JSON.stringify({
  version: '7',
  templates: [
    { slug: 'q', name: 'Quarterly <b>numbers</b>', category: 'Data', description: 'From the site',
      html: '<!DOCTYPE html><html><head><style>body{background:var(--od-accent)}</style></head><body>' +
        '<h1 data-od-role="title">Quarter</h1><script>try { parent.document.title = "reached"; } catch (e) {}</script></body></html>' },
    { name: '', html: '<p>dropped</p>' },
  ],
}, null, 1);

before(async () => {
  if (!(await programHasWindow())) return;
  server = http.createServer((req, res) => {
    asked.push([req.method, req.url, req.headers.origin || '']);
    res.writeHead(req.url === '/api/templates/' ? 200 : 404, {
      'content-type': 'application/json',
      'access-control-allow-origin': 'ovra-app://localhost',
    });
    res.end(req.url === '/api/templates/' ? BODY : '{}');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  display = await startDisplay();
  home = makeHome('ovra-e2e-catalogue-');
  const config = path.join(home.config, 'com.ovraoffice.deck');
  fs.mkdirSync(config, { recursive: true });
  fs.writeFileSync(path.join(config, 'settings.json'),
    JSON.stringify({ accountSite: 'http://127.0.0.1:' + server.address().port + '/' }));
  app = await startApp({ display, home, binary: PROGRAM });
  await app.windowId();
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
  if (server) await new Promise((resolve) => server.close(resolve));
});

const skipped = (t) => {
  if (app) return false;
  t.skip('the program has no window in this build');
  return true;
};

const page = (fn, ...args) => app.run(fn, ...args).then((r) => {
  if (r.error) throw new Error(r.error);
  return r.value;
});

const cards = (grid) => page((id) => [...document.querySelectorAll('#' + id + ' .template-card')].map((card) => ({
  name: card.querySelector('.template-card-name').textContent,
  bold: card.querySelector('.template-card-name b') !== null,
  sandbox: card.querySelector('iframe').getAttribute('sandbox'),
})), grid);

describe('the template catalogue', () => {
  it('asks the site once at start and keeps its answer as it came', async (t) => {
    if (skipped(t)) return;
    const kept = path.join(home.data, 'com.ovraoffice.deck', 'platform_templates.json');
    await waitFor('the catalogue to be kept', async () => fs.existsSync(kept) && fs.readFileSync(kept, 'utf8') === BODY,
      { timeout: 30000 });
    assert.deepEqual(asked, [['GET', '/api/templates/', 'ovra-app://localhost']]);
  });

  it('shows its template after the 37 built-in ones, with its name as text and its scripts kept apart', async (t) => {
    if (skipped(t)) return;
    await page(() => Editor.showNewPresentationModal());
    await waitFor('the picker with the catalogue', async () => (await cards('template-grid')).length === 38, { timeout: 20000 });
    const shown = await cards('template-grid');
    assert.equal(shown[0].name, 'Blank');
    assert.deepEqual(shown[37], { name: 'Quarterly <b>numbers</b>', bold: false, sandbox: 'allow-scripts' });
    assert.ok(shown.every((c) => c.sandbox === 'allow-scripts'));
    // Found by its words, beside the built-in Data templates.
    await page(() => {
      const box = document.querySelector('#template-grid .template-search');
      box.value = 'quarter';
      box.dispatchEvent(new Event('input'));
      return null;
    });
    assert.deepEqual((await cards('template-grid')).map((c) => c.name), ['Quarterly <b>numbers</b>']);
    await app.settle(800);
    await app.windowShot('catalogue-new-presentation', await app.windowId());
    assert.notEqual(await page(() => document.title), 'reached');

    // Opening the dialog asks the catalogue again; a day has not passed, so
    // the site is not.
    assert.equal(asked.length, 1);
    await page(() => document.getElementById('new-pres-close').click());
  });

  it('picks the catalogue template for a new deck', async (t) => {
    if (skipped(t)) return;
    await page(() => Editor.showNewPresentationModal());
    await waitFor('the picker with the catalogue', async () => (await cards('template-grid')).length === 38);
    await page(() => {
      const all = document.querySelectorAll('#template-grid .template-card');
      all[all.length - 1].click();
      document.getElementById('new-pres-create').click();
      return null;
    });
    await waitFor('the new deck', async () => (await page(() => document.getElementById('slide-title').value)) === 'Quarterly <b>numbers</b>',
      { timeout: 20000 });
    const body = await page(() => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue());
    assert.match(body, /<h1 data-od-role="title">Quarter<\/h1>/);

    await page(() => document.getElementById('btn-new-slide-more').click());
    await waitFor('the New Slide picker', async () => (await cards('slide-template-grid')).length === 38);
    await page(() => document.getElementById('new-slide-close').click());
  });
});
