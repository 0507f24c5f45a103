'use strict';
// What the update tests make for themselves: a certificate for 127.0.0.1,
// minisign key pairs and signatures, an https feed that logs every request,
// update packages, and a copy of the program in a folder of its own.
// Nothing here is a stored key: each run makes its own.

const crypto = require('node:crypto');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const https = require('node:https');
const path = require('node:path');

// A self-signed certificate the program is told to trust.
function makeCertificate(folder) {
  const key = path.join(folder, 'server-key.pem');
  const cert = path.join(folder, 'server-cert.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes',
    '-keyout', key, '-out', cert, '-days', '1', '-subj', '/CN=127.0.0.1',
    '-addext', 'subjectAltName=IP:127.0.0.1', '-addext', 'basicConstraints=critical,CA:TRUE'], { stdio: 'ignore' });
  return { key: fs.readFileSync(key), cert: fs.readFileSync(cert), caFile: cert };
}

const b64 = (buf) => Buffer.from(buf).toString('base64');

// An Ed25519 pair and the minisign files made with it.
function makeSigningKey(idSeed) {
  const { publicKey, privateKey } = crypto.generateKeyPairSync('ed25519');
  const id = Buffer.from(Array.from({ length: 8 }, (_, i) => (idSeed + i * 17) & 0xff));
  const raw = Buffer.from(publicKey.export({ format: 'jwk' }).x, 'base64url');
  const publicFile = 'untrusted comment: minisign public key\n' + b64(Buffer.concat([Buffer.from('Ed'), id, raw])) + '\n';
  return {
    publicKey: b64(publicFile),
    // The signature file in base64, as the feed carries it.
    sign(file, trustedComment) {
      const digest = crypto.createHash('blake2b512').update(file).digest();
      const signature = crypto.sign(null, digest, privateKey);
      const global = crypto.sign(null, Buffer.concat([signature, Buffer.from(trustedComment)]), privateKey);
      return b64('untrusted comment: signature from a test key\n' +
        b64(Buffer.concat([Buffer.from('ED'), id, signature])) + '\ntrusted comment: ' + trustedComment + '\n' +
        b64(global) + '\n');
    },
  };
}

// An https server on 127.0.0.1 answering `routes[path]` = {status, body}.
async function startFeed(certificate) {
  const requests = [];
  const routes = new Map();
  const server = https.createServer({ key: certificate.key, cert: certificate.cert }, (req, res) => {
    requests.push(req.url);
    const route = routes.get(req.url);
    if (!route) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(route.status, route.body ? { 'Content-Length': route.body.length } : {});
    res.end(route.body || undefined);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const site = 'https://127.0.0.1:' + server.address().port;
  return {
    site,
    requests,
    route: (p, status, body) => routes.set(p, { status, body: body === undefined ? null : Buffer.from(body) }),
    stop: () => new Promise((resolve) => server.close(resolve)),
  };
}

// A zip of `files` ({name: {text, mode}}), made by the system's zip so the
// modes are kept: { bytes, files: the snapshot of what it holds }.
function makePackage(folder, files) {
  const stage = fs.mkdtempSync(path.join(folder, 'stage-'));
  for (const [name, { text, mode = 0o644 }] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(stage, name)), { recursive: true });
    fs.writeFileSync(path.join(stage, name), text, { mode });
    fs.chmodSync(path.join(stage, name), mode);
  }
  const out = path.join(folder, path.basename(stage) + '.zip');
  execFileSync('zip', ['-q', '-r', '-X', out, '.'], { cwd: stage });
  const held = snapshot(stage);
  fs.rmSync(stage, { recursive: true, force: true });
  return { bytes: fs.readFileSync(out), files: held };
}

// Every file below `root` with its mode and bytes.
function snapshot(root) {
  const out = {};
  const walk = (dir) => {
    for (const name of fs.readdirSync(dir).sort()) {
      const full = path.join(dir, name);
      const st = fs.lstatSync(full);
      const rel = path.relative(root, full);
      if (st.isDirectory()) {
        out[rel + '/'] = st.mode.toString(8);
        walk(full);
      } else {
        out[rel] = st.mode.toString(8) + ':' + crypto.createHash('sha256').update(fs.readFileSync(full)).digest('hex');
      }
    }
  };
  walk(root);
  return out;
}

module.exports = { makeCertificate, makeSigningKey, startFeed, makePackage, snapshot };
