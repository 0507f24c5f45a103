'use strict';
// The program logs of one test file are cleared when its first program
// starts; those of another file whose name begins the same stay, and so do a
// running test process's.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const LIB = path.join(__dirname, 'lib', 'program-logs.js');

test('a test file clears its own earlier logs and no other file\'s', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ovra-logs-'));
  const logs = path.join(dir, 'logs');
  fs.mkdirSync(logs);
  const gone = 2147483646; // no process has this number
  const files = {
    ['import-' + gone + '-1-ovradeck.log']: false, // this file's, of a run that ended
    ['import-' + process.pid + '-1-ovradeck.log']: true, // this file's, of a run still going
    ['import-actions-' + gone + '-1-ovradeck.log']: true, // another file's
    ['import-actions-' + gone + '-2-Xvfb.status']: true,
  };
  for (const name of Object.keys(files)) fs.writeFileSync(path.join(logs, name), 'x');
  // The file's name is the test script's: a script called import.test.js.
  const script = path.join(dir, 'import.test.js');
  fs.writeFileSync(script, 'require(' + JSON.stringify(LIB) + ').keepRun("/bin/true", ' + JSON.stringify(dir) + ');\n');
  try {
    execFileSync(process.execPath, [script], { env: { ...process.env, OVRA_TEST_LOGS: logs } });
    for (const [name, stays] of Object.entries(files)) assert.equal(fs.existsSync(path.join(logs, name)), stays, name);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
