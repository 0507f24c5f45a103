#!/usr/bin/env node
'use strict';
// Counts one test layer for scripts/test.sh from what the layer left behind:
//
//   node scripts/test-count.js ctest build/test-logs/ctest.xml   (CTest's JUnit file)
//   node scripts/test-count.js tap build/test-logs/unit.tap       (node's TAP, tests/shared/tap-reporter.mjs)
//
// Prints "P F S" (passed, failed, skipped) on the first line, then one line
// per skipped test ("skipped: <test>: <reason>") and per failed one
// ("failed: <test>"). A skip is never a pass: a case that did not run is
// either skipped with its reason or failed.

const fs = require('node:fs');

function unescape(text) {
  return text
    .replace(/&lt;/g, '<')
    .replace(/&gt;/g, '>')
    .replace(/&quot;/g, '"')
    .replace(/&apos;/g, "'")
    .replace(/&#(\d+);/g, (_, n) => String.fromCodePoint(Number(n)))
    .replace(/&amp;/g, '&');
}

// GoogleTest prints "<file>:<line>: Skipped" and then the message, up to
// the "[  SKIPPED ]" line of the case.
function gtestSkipReason(output) {
  const m = /: Skipped\n([\s\S]*?)\n\[  SKIPPED \]/.exec(output);
  const reason = m ? m[1].trim().replace(/\s*\n\s*/g, ' ') : '';
  return reason || 'no reason given';
}

// The first failure GoogleTest printed: "<file>:<line>: Failure" and what
// follows it, on one line.
function gtestFailure(output) {
  const m = /^(\S+:\d+): Failure\n((?:(?!\[  FAILED  \]|Google Test trace:).*\n){1,4})/m.exec(output);
  if (!m) return '';
  const said = m[2].split('\n').map((l) => l.trim()).filter((l) => l && l !== 'Failed').join(' ');
  return (m[1] + ': ' + said).slice(0, 300);
}

function ctest(file) {
  const xml = fs.readFileSync(file, 'utf8');
  const out = { passed: 0, failed: 0, skipped: 0, lines: [] };
  for (const m of xml.matchAll(/<testcase\b([^>]*?)(?:\/>|>([\s\S]*?)<\/testcase>)/g)) {
    const attrs = Object.fromEntries([...m[1].matchAll(/(\w+)="([^"]*)"/g)].map((a) => [a[1], unescape(a[2])]));
    const body = m[2] || '';
    const skippedTag = /<skipped\b[^>]*?message="([^"]*)"/.exec(body);
    const output = unescape((/<system-out>([\s\S]*?)<\/system-out>/.exec(body) || ['', ''])[1]);
    if (attrs.status === 'run') {
      out.passed += 1;
    } else if (attrs.status === 'notrun' && skippedTag && skippedTag[1] === 'SKIP_REGULAR_EXPRESSION_MATCHED') {
      out.skipped += 1;
      out.lines.push('skipped: ' + attrs.name + ': ' + gtestSkipReason(output));
    } else if (attrs.status === 'disabled') {
      out.skipped += 1;
      out.lines.push('skipped: ' + attrs.name + ': disabled');
    } else {
      // Failed, timed out, crashed, or could not be started.
      out.failed += 1;
      const why = gtestFailure(output) || (skippedTag ? unescape(skippedTag[1]) : '');
      out.lines.push('failed: ' + attrs.name + (why ? ': ' + why : ''));
    }
  }
  if (out.passed + out.failed + out.skipped === 0) {
    out.failed = 1;
    out.lines.push('failed: CTest ran no tests');
  }
  return out;
}

function tap(file) {
  const text = fs.readFileSync(file, 'utf8');
  const count = (word) => {
    const all = [...text.matchAll(new RegExp('^# ' + word + ' (\\d+)$', 'gm'))];
    return all.length ? Number(all[all.length - 1][1]) : null;
  };
  const pass = count('pass');
  const fail = count('fail');
  const out = { passed: 0, failed: 0, skipped: 0, lines: [] };
  if (pass === null || fail === null) {
    out.failed = 1;
    out.lines.push('failed: the layer did not report a summary');
    return out;
  }
  out.passed = pass;
  // A cancelled test did not finish: its file ended, or a hook before it failed.
  out.failed = fail + (count('cancelled') || 0);
  const named = [...text.matchAll(/^# skipped: (.*)$/gm)].map((m) => 'skipped: ' + m[1]);
  // The reporter names every skip, a skipped suite as one; the bare
  // counts stand where it was not used.
  out.skipped = Math.max(named.length, (count('skipped') || 0) + (count('todo') || 0));
  out.lines.push(...named);
  out.lines.push(...tapFailures(text));
  return out;
}

// Every failed test, under the suites it is in, with the first line of its
// error. A suite that failed only by its tests is not named again.
function tapFailures(text) {
  const lines = text.split('\n');
  const open = [];
  const found = [];
  for (let i = 0; i < lines.length; i += 1) {
    const sub = /^(\s*)# Subtest: (.*)$/.exec(lines[i]);
    if (sub) {
      while (open.length && open[open.length - 1].indent >= sub[1].length) open.pop();
      open.push({ indent: sub[1].length, name: sub[2] });
      continue;
    }
    const end = /^(\s*)(not )?ok \d+ - (.*?)(?: # (?:SKIP|TODO).*)?$/.exec(lines[i]);
    if (!end) continue;
    const indent = end[1].length;
    while (open.length && open[open.length - 1].indent > indent) open.pop();
    if (open.length && open[open.length - 1].indent === indent) open.pop();
    if (!end[2]) continue;
    const block = [];
    for (let j = i + 1; j < lines.length && (lines[j].startsWith(end[1] + ' ') || lines[j] === ''); j += 1) block.push(lines[j]);
    const detail = block.join('\n');
    if (/^\s*failureType: 'subtestsFailed'$/m.test(detail)) continue;
    const error = /^\s*error: (?:[|>]-?\n\s*)?['"`]?(.*?)['"`]?$/m.exec(detail);
    const where = open.map((o) => o.name).concat(end[3]).join(' › ');
    found.push('failed: ' + where + (error && error[1] ? ': ' + error[1].slice(0, 300) : ''));
  }
  return found;
}

const [kind, file] = process.argv.slice(2);
let result;
try {
  result = kind === 'ctest' ? ctest(file) : tap(file);
} catch (err) {
  result = { passed: 0, failed: 1, skipped: 0, lines: ['failed: ' + err.message] };
}
process.stdout.write([result.passed + ' ' + result.failed + ' ' + result.skipped, ...result.lines].join('\n') + '\n');
