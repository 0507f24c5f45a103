'use strict';
// Every PowerPoint file a program started by the harness writes (an
// export, a save back into the file a deck came from, a conversion job's
// output) is checked when that program ends: each relationship reference
// a part holds must name one of that part's relationships. The program's
// files are told from the tests' own fixtures by the name it stamps on
// what it writes. The folders looked in are every folder this test
// process makes for its work (the harness's homes among them), so no
// check has to say where its files go. A file found wrong fails the test
// file once its own hooks have run.

const fs = require('node:fs');
const path = require('node:path');
const JSZip = require('jszip');
const { unresolvedReferences } = require('./pptx-parts');

const folders = new Set();
const made = fs.mkdtempSync;
fs.mkdtempSync = function mkdtempSync(...args) {
  const folder = made.apply(this, args);
  folders.add(path.resolve(typeof folder === 'string' ? folder : folder.toString()));
  return folder;
};

// Files already looked at, by path, size and time: a file is read again
// only when a later program wrote it again.
const seen = new Map();
const problems = [];

function pptxUnder(folder, out, depth = 0) {
  let entries;
  try {
    entries = fs.readdirSync(folder, { withFileTypes: true });
  } catch (_) {
    return out;
  }
  for (const e of entries) {
    const file = path.join(folder, e.name);
    if (e.isDirectory() && depth < 8) pptxUnder(file, out, depth + 1);
    else if (e.isFile() && /\.pptx$/i.test(e.name)) out.push(file);
  }
  return out;
}

/** Checks the program's PowerPoint files written since `since` (ms); `who` names the program in a problem. */
async function checkWritten(since, who) {
  for (const folder of folders) {
    for (const file of pptxUnder(folder, [])) {
      let stat;
      try {
        stat = fs.statSync(file);
      } catch (_) {
        continue;
      }
      // A second's slack for file systems that keep coarse times.
      if (stat.mtimeMs < since - 1000) continue;
      const key = stat.size + ' ' + stat.mtimeMs;
      if (seen.get(file) === key) continue;
      seen.set(file, key);
      let zip;
      try {
        zip = await JSZip.loadAsync(fs.readFileSync(file));
      } catch (_) {
        continue;
      }
      const app = zip.file('docProps/app.xml');
      if (!app || !/<Application>OvraOffice\b/.test(await app.async('string'))) continue;
      for (const fault of await unresolvedReferences(zip)) problems.push(file + ' (written by ' + who + '): ' + fault);
    }
  }
}

if (process.env.NODE_TEST_CONTEXT) {
  require('node:test').after(() => {
    if (problems.length) throw new Error('PowerPoint files the program wrote name relationships they lack:\n' + problems.join('\n'));
  });
}

module.exports = { checkWritten, problems };
