'use strict';
// Headless Chromium over playwright-core, and a small HTTP server on the
// loopback address that serves the page folder at "/" (the main page made
// from its parts, as the build makes it) and the test fixtures at
// "/fixtures/" (file:// would change the origin rules the pages rely on).

const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { UI } = require('./load.js');
const { assemblePage } = require('../../../scripts/page.js');

const FIXTURES = path.resolve(__dirname, '../fixtures');
const CHROMIUM = process.env.OVRA_CHROMIUM || '/usr/bin/chromium';
const FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

function fileFor(urlPath) {
  let rel;
  try {
    rel = decodeURIComponent(urlPath.split('?')[0].split('#')[0]);
  } catch (_) {
    return null;
  }
  const [base, below] = rel.startsWith('/fixtures/') ? [FIXTURES, rel.slice('/fixtures/'.length)] : [UI, rel.slice(1)];
  const file = path.resolve(base, below || 'index.html');
  if (file !== base && !file.startsWith(base + path.sep)) return null;
  return file;
}

function startServer() {
  const server = http.createServer((req, res) => {
    const file = fileFor(req.url);
    // The main page as the build makes it from its parts, so a check never
    // sees a page older than the parts it changed.
    if (file === path.join(UI, 'index.html')) {
      res.writeHead(200, { 'content-type': TYPES['.html'], 'cache-control': 'no-store' });
      res.end(assemblePage(UI));
      return;
    }
    if (!file || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404, { 'content-type': 'text/plain' });
      res.end('not found');
      return;
    }
    res.writeHead(200, {
      'content-type': TYPES[path.extname(file)] || 'application/octet-stream',
      'cache-control': 'no-store',
    });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      resolve({ server, origin: 'http://127.0.0.1:' + server.address().port });
    });
  });
}

// One browser and one server per test file; each page gets a fresh context.
// `options.timezoneId` fixes the pages' time zone. `options.framesInPage`
// runs sandboxed frames in their page's process, as the program's engine
// does: in a process of their own, a press whose document a reload replaced
// before the release (the painter paints on the press) never completes, the
// release waiting for the gone document's answer for ever. Left off
// elsewhere, since only frames of their own keep a press dragged out of the
// frame from being seen there.
async function startBrowser(options) {
  const { server, origin } = await startServer();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'ovra-chromium-'));
  const context = await chromium.launchPersistentContext(profile, Object.assign({
    executablePath: CHROMIUM,
    headless: true,
    args: options && options.framesInPage ? [...FLAGS, '--disable-features=IsolateSandboxedIframes'] : FLAGS,
  }, options && options.timezoneId ? { timezoneId: options.timezoneId } : {}));
  for (const p of context.pages()) await p.close();

  async function open(fixture, options) {
    const page = await context.newPage();
    const consoleLines = [];
    const pageErrors = [];
    const notFound = [];
    page.on('console', (m) => consoleLines.push({ type: m.type(), text: m.text() }));
    page.on('response', (r) => {
      const url = new URL(r.url());
      if (r.status() >= 400 && url.origin === origin) notFound.push(url.pathname);
    });
    page.on('pageerror', (e) => pageErrors.push(e));
    // The family's site is never reached from a check: it answers as a site
    // with no catalogue set up would, so the page keeps its built-in set.
    await page.route((url) => url.hostname === 'ovraoffice.example', (route) => route.fulfill({
      status: 404, contentType: 'text/plain', headers: { 'access-control-allow-origin': '*' }, body: 'not here',
    }));
    if (options && options.colorScheme) await page.emulateMedia({ colorScheme: options.colorScheme });
    // Page files served empty, for a test of what the page is before they run.
    for (const name of (options && options.empty) || []) {
      await page.route((url) => url.pathname === '/' + name, (route) => route.fulfill({
        status: 200, contentType: TYPES[path.extname(name)] || 'text/plain', body: '',
      }));
    }
    // Scripts run before any of the page's own, in the order given.
    for (const script of [].concat((options && options.init) || [])) await page.addInitScript(script);
    // A clock `{ time, paused }`: a paused one stands at `time` and moves
    // only when a check says. It is installed a minute early, since it runs
    // until it is paused.
    if (options && options.clock) {
      const { time, paused } = options.clock;
      await page.clock.install({ time: paused ? time - 60000 : time });
      if (paused) await page.clock.pauseAt(time);
    }
    // A page served with its text changed first (extra scripts put in).
    if (options && typeof options.rewrite === 'function') {
      const target = new URL(fixture, origin).pathname;
      await page.route((url) => url.pathname === target, async (route) => {
        const response = await route.fetch();
        route.fulfill({ response, body: options.rewrite(await response.text()) });
      });
    }
    await page.goto(origin + fixture);
    return { page, consoleLines, pageErrors, notFound };
  }

  async function stop() {
    await context.close().catch(() => {});
    await new Promise((r) => server.close(r));
    fs.rmSync(profile, { recursive: true, force: true });
  }

  return { origin, open, stop };
}

module.exports = { startBrowser, FIXTURES };
