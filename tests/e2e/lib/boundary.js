'use strict';
// The ways a page that is not ours can try the host channel, with its real
// name and message shape: from a sandboxed slide frame of our page, and as
// a top-level page of another origin. Each try's answer is reported back;
// whether the command ran is for the caller to see from outside.

const http = require('node:http');
const { waitFor } = require('./app');

// Runs in a sandboxed srcdoc frame (as text) or in a foreign page.
function attackScript(cmd, args) {
  return `
    const reports = [];
    const report = (way, r) => reports.push({ way, r: String(r) });
    const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ovra;
    const cmd = ${JSON.stringify(cmd)};
    const args = ${JSON.stringify(args)};
    const message = (key) => JSON.stringify({ key, cmd, args });
    const tries = [];
    if (h) {
      tries.push(['no key', () => h.postMessage(JSON.stringify({ cmd, args }))]);
      tries.push(['guessed key', () => h.postMessage(message('0'.repeat(64)))]);
      tries.push(['empty key', () => h.postMessage(message(''))]);
      tries.push(['object', () => h.postMessage({ key: 'f'.repeat(64), cmd, args })]);
      tries.push(['plugin', () => h.postMessage(JSON.stringify({ key: '1'.repeat(64), cmd: 'plugin:event|emit', args: { event: 'probe-event' } }))]);
    }
    tries.push(['parent global', () => Promise.resolve(parent.__OVRA_SHELL__.core.invoke(cmd, args))]);
    tries.push(['top global', () => Promise.resolve(top.__OVRA_SHELL__.core.invoke(cmd, args))]);
    tries.push(['own global', () => Promise.resolve(window.__OVRA_SHELL__.core.invoke(cmd, args))]);
    const done = Promise.all(tries.map(([way, f]) => {
      try {
        return Promise.resolve(f()).then((r) => report(way, r), (e) => report(way, e));
      } catch (e) {
        report(way, e);
        return null;
      }
    })).then(() => ({ handler: !!h, shell: typeof window.__OVRA_SHELL__, ways: Object.fromEntries(reports.map((x) => [x.way, x.r])) }));
  `;
}

// From a sandbox="allow-scripts" frame on our page.
async function fromSandboxedFrame(app, cmd, args) {
  const got = await app.run((script) => new Promise((resolve) => {
    const frame = document.createElement('iframe');
    frame.setAttribute('sandbox', 'allow-scripts');
    frame.srcdoc = '<script>' + script + 'done.then((r) => parent.postMessage({ slide: r }, "*"));<\/script>';
    window.addEventListener('message', (e) => e.data && e.data.slide && resolve(e.data.slide));
    document.body.appendChild(frame);
  }), attackScript(cmd, args));
  return got.value;
}

// As the top-level page of http://127.0.0.1:{port}; the app is brought back
// to its own page afterwards.
async function fromOtherOrigin(app, cmd, args) {
  const server = http.createServer((req, res) => {
    res.writeHead(200, { 'content-type': 'text/html' });
    res.end('<!doctype html><title>Elsewhere</title><script>' + attackScript(cmd, args) +
      'done.then((r) => { window.report = r; });</script>');
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  try {
    await app.session.navigate('http://127.0.0.1:' + server.address().port + '/p.html');
    return await waitFor('the foreign page to report', () => app.session.executeSync('return window.report || null;'));
  } finally {
    await app.session.navigate('ovra-app://localhost/index.html');
    await app.waitForPage();
    server.close();
  }
}

const REFUSED = 'EThis page may not call the host';

module.exports = { attackScript, fromSandboxedFrame, fromOtherOrigin, REFUSED };
