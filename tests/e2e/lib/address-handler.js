'use strict';
// The desktop's handler for http and https addresses in the app's home
// folders, made of a script of the check's own, so an address the program
// opens goes to the check instead of a browser.

const fs = require('node:fs');
const path = require('node:path');

// Makes `script` (its text after the first line) the handler, known to
// the desktop as `id` and to a person as `title`.
function installOpener(home, id, title, script) {
  const file = path.join(home.root, id + '.sh');
  fs.writeFileSync(file, '#!/bin/sh\n' + script, { mode: 0o755 });
  const apps = path.join(home.data, 'applications');
  fs.mkdirSync(apps, { recursive: true });
  fs.writeFileSync(path.join(apps, 'ovra-' + id + '.desktop'), '[Desktop Entry]\nType=Application\nName=' + title + '\n' +
    'Exec=' + file + ' %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\nNoDisplay=true\n');
  fs.writeFileSync(path.join(home.config, 'mimeapps.list'), '[Default Applications]\n' +
    'x-scheme-handler/https=ovra-' + id + '.desktop\nx-scheme-handler/http=ovra-' + id + '.desktop\n');
}

// The lines of a file the script appends to; none when it is not there yet.
const linesOf = (file) => (fs.existsSync(file) ? fs.readFileSync(file, 'utf8').split('\n').filter(Boolean) : []);

// A handler that only writes down each address it is given: answers them,
// in order.
function installAddressHandler(home) {
  const heard = path.join(home.root, 'opened.txt');
  installOpener(home, 'test-open', 'Test opener', 'printf "%s\\n" "$1" >> ' + JSON.stringify(heard) + '\n');
  return () => linesOf(heard);
}

module.exports = { installOpener, installAddressHandler, linesOf };
