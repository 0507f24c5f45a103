'use strict';
// A name resolver of the check's own, so a check sees every name the
// program looks up: it answers each address question with 127.0.0.1 (so a
// lookup that leads to a connection reaches the check's listener too) and
// keeps the names asked. The program runs in a mount namespace of its own
// whose /etc/resolv.conf names this resolver, on an address of the loopback
// range that no other check uses; nothing else on the machine changes.
//
//   const resolver = await startResolver(home);
//   startApp({ binary: resolver.wrap(PROGRAM), ... })   // or spawnProgram
//   resolver.asked()   // the names looked up, in order, once each
//   resolver.stop()
//
// Making a mount namespace takes root: without it the check cannot see
// lookups, which `resolver.lacking()` says.

const dgram = require('node:dgram');
const fs = require('node:fs');
const path = require('node:path');

const A = 1;

// The question's name and type, from a query (RFC 1035, 4.1), or null.
function question(message) {
  const labels = [];
  let at = 12;
  while (at < message.length && message[at] !== 0) {
    const length = message[at];
    if (length > 63 || at + 1 + length > message.length) return null;
    labels.push(message.subarray(at + 1, at + 1 + length).toString('latin1'));
    at += 1 + length;
  }
  if (at + 5 > message.length) return null;
  return { name: labels.join('.').toLowerCase(), type: message.readUInt16BE(at + 1), end: at + 5 };
}

// The answer: the question back, with 127.0.0.1 for an address question
// and nothing for any other kind.
function answer(message, q) {
  const head = Buffer.from(message.subarray(0, 12));
  head[2] = 0x81; // a response, recursion as asked
  head[3] = 0x80; // recursion available, no error
  head.writeUInt16BE(1, 4);
  head.writeUInt16BE(q.type === A ? 1 : 0, 6);
  head.writeUInt32BE(0, 8);
  const parts = [head, message.subarray(12, q.end)];
  if (q.type === A) parts.push(Buffer.from([0xc0, 0x0c, 0, A, 0, 1, 0, 0, 0, 5, 0, 4, 127, 0, 0, 1]));
  return Buffer.concat(parts);
}

function bind(socket, host) {
  return new Promise((resolve, reject) => {
    socket.once('error', reject);
    socket.bind(53, host, () => {
      socket.off('error', reject);
      resolve();
    });
  });
}

function lacking() {
  if (typeof process.getuid === 'function' && process.getuid() !== 0) return 'seeing name lookups needs root (a mount namespace of the program\'s own)';
  if (!fs.existsSync('/usr/bin/unshare')) return 'seeing name lookups needs unshare (util-linux)';
  return null;
}

async function startResolver(home) {
  const names = [];
  let socket;
  let host;
  // An address of the loopback range of this check's own: another check's
  // resolver may hold the one tried first.
  for (let tries = 0; ; tries += 1) {
    host = '127.' + (53 + (process.pid % 150)) + '.' + ((process.pid >> 8) % 250 + 1) + '.' + (1 + Math.floor(Math.random() * 250));
    socket = dgram.createSocket('udp4');
    try {
      await bind(socket, host);
      break;
    } catch (err) {
      socket.close();
      if (err.code !== 'EADDRINUSE' || tries > 20) throw err;
    }
  }
  socket.on('message', (message, from) => {
    const q = question(message);
    if (!q) return;
    if (!names.includes(q.name)) names.push(q.name);
    socket.send(answer(message, q), from.port, from.address);
  });
  const resolvConf = path.join(home.root, 'resolv.conf');
  fs.writeFileSync(resolvConf, 'nameserver ' + host + '\noptions attempts:1\n');
  const quote = (t) => "'" + String(t).replace(/'/g, "'\\''") + "'";
  return {
    host,
    asked: () => names.slice(),
    // A script that runs `binary` with its arguments where this resolver
    // answers every lookup.
    wrap(binary) {
      const file = path.join(home.root, 'resolving-' + path.basename(binary) + '.sh');
      fs.writeFileSync(file, [
        '#!/bin/sh',
        'exec unshare --mount --propagation private sh -c ' +
          quote('mount --bind "$0" /etc/resolv.conf && exec "$@"') + ' ' + quote(resolvConf) + ' ' + quote(binary) + ' "$@"',
        '',
      ].join('\n'), { mode: 0o755 });
      return file;
    },
    stop: () => new Promise((resolve) => socket.close(resolve)),
  };
}

module.exports = { startResolver, lacking };
