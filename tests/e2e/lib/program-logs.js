'use strict';
// What each program a test starts leaves behind, kept in build/test-logs/e2e/
// under "<test file>-<test process>-<n>-<program>": its output (.log), its
// exit status (.status) and any core file it dumped (.core). A check that
// finds the program gone reads how it ended from here.
//
//   const kept = keepRun(binary, cwd);
//   // WebKitWebDriver starts kept.wrapper() in the program's place
//   await kept.fate();   // null while it runs, else "the program ended with signal SIGSEGV …"

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const REPO = path.resolve(__dirname, '../../..');
const BUILD = process.env.OVRA_BUILD_DIR || path.join(REPO, 'build');
const LOGS = process.env.OVRA_TEST_LOGS || path.join(BUILD, 'test-logs', 'e2e');
const FILE = path.basename(process.argv[1] || 'e2e', '.js').replace(/\.test$/, '');
// By number, the first name of each (SIGABRT, not its alias SIGIOT).
const SIGNALS = {};
for (const [name, n] of Object.entries(os.constants.signals)) if (!(n in SIGNALS)) SIGNALS[n] = name;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let runs = 0;

// This file's logs of earlier runs go when its first program starts; those
// of a run of it still going stay.
function clearEarlier() {
  fs.mkdirSync(LOGS, { recursive: true });
  // "import-…" is also how "import-actions-…" begins: only this file's own
  // names, the test process's number right after the file's name, are ours.
  const own = new RegExp('^' + FILE.replace(/[.*+?^${}()|[\]\\]/g, '\\$&') + '-(\\d+)-');
  for (const name of fs.readdirSync(LOGS)) {
    const m = own.exec(name);
    if (!m) continue;
    const pid = Number(m[1]);
    if (pid !== process.pid && running(pid)) continue;
    fs.rmSync(path.join(LOGS, name), { force: true });
  }
}

const quote = (t) => "'" + String(t).replace(/'/g, "'\\''") + "'";
const shown = (file) => path.relative(process.cwd(), file) || file;

// A core the program dumped lands in its working folder ("core" or
// "core.<pid>", as the system names it).
function coresIn(folder) {
  try {
    return fs.readdirSync(folder).filter((n) => /^core(\.\d+)?$/.test(n)).map((n) => path.join(folder, n));
  } catch (_) {
    return [];
  }
}

function running(pid) {
  try {
    const stat = fs.readFileSync('/proc/' + pid + '/stat', 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) !== 'Z';
  } catch (_) {
    return false;
  }
}

function tail(file, lines = 15) {
  let text = '';
  try {
    text = fs.readFileSync(file, 'utf8');
  } catch (_) {
    return '';
  }
  return text.trimEnd().split('\n').slice(-lines).join('\n');
}

// How a status as a shell reports it reads: 128 + N for signal N.
function ending(code) {
  if (code > 128 && SIGNALS[code - 128]) return 'the program ended with signal ' + SIGNALS[code - 128];
  return 'the program exited with status ' + code;
}

function keepRun(binary, cwd) {
  if (runs === 0) clearEarlier();
  runs += 1;
  const base = path.join(LOGS, [FILE, process.pid, runs, path.basename(binary)].join('-'));
  const kept = {
    log: base + '.log',
    status: base + '.status',
    pidFile: base + '.pid',
    core: base + '.core',
    cwd,
  };
  fs.writeFileSync(kept.log, '');

  // A script for WebKitWebDriver to start in the program's place. The
  // program runs as its child and ends with it (the driver ends this script
  // rather than the program when a session closes); cores are allowed.
  kept.wrapper = () => {
    const file = base + '.sh';
    fs.writeFileSync(file, [
      '#!/bin/sh',
      'ulimit -c unlimited 2>/dev/null',
      "sh -c 'echo $$ >\"$0\"; exec setpriv --pdeathsig TERM -- \"$@\"' " + quote(kept.pidFile) + ' ' + quote(binary) +
        ' "$@" >>' + quote(kept.log) + ' 2>&1',
      'echo $? >' + quote(kept.status),
      '',
    ].join('\n'), { mode: 0o755 });
    return file;
  };

  // The program's exit status once it has ended, or null.
  kept.exitCode = () => {
    try {
      const t = fs.readFileSync(kept.status, 'utf8');
      return t.endsWith('\n') ? Number(t.trim()) : null;
    } catch (_) {
      return null;
    }
  };

  kept.output = () => {
    try {
      return fs.readFileSync(kept.log, 'utf8');
    } catch (_) {
      return '';
    }
  };

  // Moves a core the program left into the logs; answers where it is.
  kept.keepCore = () => {
    const [core] = coresIn(kept.cwd);
    if (!core) return fs.existsSync(kept.core) ? kept.core : null;
    fs.renameSync(core, kept.core);
    return kept.core;
  };

  // Null while the program runs; else one sentence: how it ended, where its
  // core and output are, and the output's last lines.
  kept.fate = async ({ patience = 5000 } = {}) => {
    let pid = 0;
    try {
      pid = Number(fs.readFileSync(kept.pidFile, 'utf8').trim());
    } catch (_) {
      // Not started yet, or never: the status may still say why.
    }
    if (pid && running(pid)) return null;
    // Ended: the script writes the status right after.
    const until = Date.now() + patience;
    let code = kept.exitCode();
    while (code === null && Date.now() < until) {
      await sleep(50);
      code = kept.exitCode();
    }
    if (code === null && !pid) return null;
    const said = code === null ? 'the program ended (its status was not kept)' : ending(code);
    const core = kept.keepCore();
    const last = tail(kept.log);
    return said + (core ? '; its core is in ' + shown(core) : '') + '; its output is in ' + shown(kept.log) +
      (last ? ', ending:\n' + last : '');
  };

  // For a program run without the driver: what it printed and how it ended.
  kept.record = ({ stdout = '', stderr = '', code = null, signal = null }) => {
    fs.writeFileSync(kept.log, stdout + (stdout && stderr ? '\n' : '') + stderr);
    const status = signal ? 128 + (os.constants.signals[signal] || 0) : code;
    if (status !== null && status !== undefined) fs.writeFileSync(kept.status, status + '\n');
    if (signal) kept.keepCore();
  };

  return kept;
}

// The program started directly (runProgram, spawnProgram), with cores
// allowed; exec keeps its process, so signals reach it as before.
function coreAllowed(binary, args) {
  return { file: '/bin/sh', args: ['-c', 'ulimit -c unlimited 2>/dev/null; exec "$0" "$@"', binary, ...args] };
}

module.exports = { LOGS, keepRun, coreAllowed, ending };
