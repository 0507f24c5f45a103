'use strict';
// The peers of the program's sign-in, each started by its test on
// 127.0.0.1 and stopped by it: a stand-in account site that logs every
// request, a stand-in browser (the desktop's handler for web addresses
// follows the site's redirect back to the program's listener), and a key
// ring on a session bus of the test's own.

const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { spawn, execFile } = require('node:child_process');
const { installOpener, linesOf } = require('./address-handler');

const ANN = { name: 'Ann Example', username: 'ann@example.org' };
// Ann's one destination: the private key she streams with, the code her
// audience is sent.
const DESTINATION = { key: 'key-abcdefghijklmnop', code: 'k3n9x2q' };

// The account site: `/account/authorize/` sends the browser back with a
// code for the proof key it was shown (or the user's refusal), the code
// and its verifier buy a token, the token names Ann and her destinations,
// and signing out revokes it. `heard` holds every request.
async function startAccountSite() {
  const heard = [];
  const challenges = new Map();
  const tokens = new Set();
  let declineNext = false;
  let issued = 0;

  const json = (res, status, body) => {
    res.writeHead(status, { 'content-type': 'application/json' });
    res.end(JSON.stringify(body));
  };
  const server = http.createServer((req, res) => {
    let body = '';
    req.on('data', (d) => (body += d));
    req.on('end', () => {
      const url = new URL(req.url, 'http://127.0.0.1');
      heard.push({
        method: req.method, path: url.pathname, query: Object.fromEntries(url.searchParams),
        keys: [...url.searchParams.keys()], headers: req.headers, body,
      });
      const bearer = /^Bearer (.+)$/.exec(req.headers.authorization || '');
      const known = bearer && tokens.has(bearer[1]);
      if (req.method === 'GET' && url.pathname === '/account/authorize/') {
        const back = new URL(url.searchParams.get('redirect_uri'));
        back.searchParams.set('state', url.searchParams.get('state'));
        if (declineNext) {
          declineNext = false;
          back.searchParams.set('error', 'access_denied');
        } else {
          const code = 'code-' + ++issued;
          challenges.set(code, url.searchParams.get('code_challenge'));
          back.searchParams.set('code', code);
        }
        res.writeHead(302, { location: back.toString() });
        res.end();
        return;
      }
      if (req.method === 'POST' && url.pathname === '/api/token/') {
        let sent = {};
        try {
          sent = JSON.parse(body);
        } catch (_) {
          // An unreadable request has no code.
        }
        const challenge = challenges.get(sent.code);
        const proof = typeof sent.verifier === 'string' ? crypto.createHash('sha256').update(sent.verifier).digest('base64url') : null;
        if (!challenge || proof !== challenge) return json(res, 400, { error: 'That sign-in code is not valid.' });
        challenges.delete(sent.code);
        const token = 'tok-' + crypto.randomBytes(12).toString('hex');
        tokens.add(token);
        return json(res, 200, { token });
      }
      if (req.method === 'GET' && url.pathname === '/api/whoami/') return known ? json(res, 200, ANN) : json(res, 401, { detail: 'Invalid token.' });
      if (req.method === 'GET' && url.pathname === '/api/destinations/') {
        if (!known) return json(res, 401, { detail: 'Invalid token.' });
        return json(res, 200, { destinations: [{ name: 'Main hall', broadcast_path: '/s/' + DESTINATION.key, code: DESTINATION.code, expired: false }] });
      }
      if (req.method === 'POST' && url.pathname === '/api/sign-out/') {
        if (bearer) tokens.delete(bearer[1]);
        return json(res, 200, {});
      }
      json(res, 404, { detail: 'Not found.' });
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const site = 'http://127.0.0.1:' + server.address().port;
  return {
    site,
    // For a relay to share the port, as the real site's does.
    server,
    heard,
    paths: () => heard.map((r) => r.method + ' ' + r.path),
    decline: () => { declineNext = true; },
    revokeAll: () => tokens.clear(),
    tokens: () => [...tokens],
    stop: () => new Promise((resolve) => server.close(resolve)),
  };
}

// The desktop's handler for http and https addresses in the app's home: it
// fetches the address as a browser would, following redirects, and keeps
// the last page it was shown. Answers what it opened and saw.
function installBrowser(home) {
  const opened = path.join(home.root, 'browser-opened.txt');
  const pages = path.join(home.root, 'browser-pages');
  fs.mkdirSync(pages, { recursive: true });
  installOpener(home, 'test-browser', 'Test browser',
    'printf "%s\\n" "$1" >> ' + JSON.stringify(opened) + '\n' +
    'n=$(ls ' + JSON.stringify(pages) + ' | wc -l)\n' +
    'curl -sS -L --max-redirs 5 -o ' + JSON.stringify(pages) + '/page-$n.tmp "$1" && ' +
    'mv ' + JSON.stringify(pages) + '/page-$n.tmp ' + JSON.stringify(pages) + '/page-$n.html\n');
  return {
    opened: () => linesOf(opened),
    pages: () => fs.readdirSync(pages).filter((f) => f.endsWith('.html')).sort().map((f) => fs.readFileSync(path.join(pages, f), 'utf8')),
  };
}

// A session bus of the test's own with gnome-keyring in it, its login key
// ring unlocked; pass `env` to the program. It ends when `stop` closes the
// pipe its shell waits on.
function startKeyring() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ovra-keyring-'));
  const env = { ...process.env, HOME: dir, XDG_DATA_HOME: path.join(dir, 'data'), XDG_CONFIG_HOME: path.join(dir, 'config'), XDG_RUNTIME_DIR: dir };
  delete env.DBUS_SESSION_BUS_ADDRESS;
  delete env.DISPLAY;
  const child = spawn('dbus-run-session', ['--', 'sh', '-c',
    'printf %s ovra-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || exit 1; ' +
    'printf "%s\\n" "$DBUS_SESSION_BUS_ADDRESS"; cat >/dev/null'], { env, stdio: ['pipe', 'pipe', 'ignore'] });
  return new Promise((resolve, reject) => {
    let out = '';
    child.on('exit', (code) => reject(new Error('the key ring session ended at once (' + code + ')')));
    child.stdout.on('data', (d) => {
      out += d;
      const line = out.split('\n')[0];
      if (!out.includes('\n')) return;
      const address = line.trim();
      const gdbus = (...args) => new Promise((done) => execFile('gdbus', args, { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address } },
        (err, stdout, stderr) => done({ code: err ? err.code || 1 : 0, stdout, stderr })));
      resolve({
        env: { DBUS_SESSION_BUS_ADDRESS: address },
        // The paths of the items the program keeps, locked or not.
        async items() {
          const r = await gdbus('call', '--session', '--dest', 'org.freedesktop.secrets', '--object-path', '/org/freedesktop/secrets',
            '--method', 'org.freedesktop.Secret.Service.SearchItems', "{'application': 'com.ovraoffice.deck'}");
          if (r.code !== 0) throw new Error('the key ring was not searched: ' + r.stderr);
          return r.stdout.match(/\/org\/freedesktop\/secrets\/collection\/[^']+/g) || [];
        },
        keyringFolder: dir,
        stop() {
          child.removeAllListeners('exit');
          return new Promise((done) => {
            child.on('exit', () => {
              fs.rmSync(dir, { recursive: true, force: true });
              done();
            });
            child.stdin.end();
          });
        },
      });
    });
  });
}

module.exports = { ANN, DESTINATION, startAccountSite, installBrowser, startKeyring };
