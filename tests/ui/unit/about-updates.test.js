'use strict';
// The About pane's copied lines and outcome words, the package-managed gate,
// and the update check's outcomes, with no page and a stand-in update
// service.

const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');

const AGENT = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15';
const FACTS = {
  app: 'Deck', version: '0.8.1', suiteVersion: '0.8.1', release: '0.8.1-r20', build: '412', commit: '1a2b3c4d',
  commitDate: '', modified: false, gitState: 'clean', built: '2026-11-20T04:40:14Z', target: 'x86_64-unknown-linux-gnu',
  profile: 'release', shellVersion: '2.50.1',
};

test('lines: the six lines a report quotes', () => {
  const { OvraAbout: A } = loadPage(['shell/about'], { navigator: { userAgent: AGENT } });
  const cases = [
    ['a release build', FACTS, [
      'Deck 0.8.1',
      'OvraOffice 0.8.1 (0.8.1-r20)',
      'Build 412, commit 1a2b3c4d',
      'Built 2026-11-20T04:40:14Z for x86_64-unknown-linux-gnu (release)',
      'WebKitGTK 2.50.1',
      AGENT,
    ]],
    ['a development build with changes', Object.assign({}, FACTS, { release: '', build: '', modified: true }), [
      'Deck 0.8.1',
      'OvraOffice 0.8.1, development build',
      'Build not recorded, commit 1a2b3c4d with uncommitted changes',
      'Built 2026-11-20T04:40:14Z for x86_64-unknown-linux-gnu (release)',
      'WebKitGTK 2.50.1',
      AGENT,
    ]],
    ['a commit git could not find', Object.assign({}, FACTS, { gitState: 'git failed: no repository', modified: true }), null],
  ];
  for (const [why, info, expected] of cases) {
    const got = plain(A.lines(info));
    if (expected) assert.deepEqual(got, expected, why);
    else assert.equal(got[2], 'Build 412, commit unknown (git failed: no repository)', why);
  }
});

test('updateWording: one sentence per outcome', () => {
  const { OvraAbout: A } = loadPage(['shell/about']);
  const cases = [
    ['latest', undefined, 'You have the latest version'],
    ['unreachable', undefined, 'Could not reach the update server'],
    ['managed', "Updates for this copy come from your system's package manager", "Updates for this copy come from your system's package manager"],
    ['unsupported', undefined, 'This build cannot update itself'],
    ['available', '1.2.3', 'Version 1.2.3 is available'],
    ['something else', 'x', ''],
  ];
  for (const [kind, detail, words] of cases) assert.equal(A.updateWording(kind, detail), words, kind);
});

test('the gate asks the host once per page; only a true reply counts, a refusal is false', async () => {
  const cases = [[true, true], [false, false], ['true', false], [1, false], [new Error('no'), false]];
  for (const [reply, managed] of cases) {
    const { OvraUpdateGate: G } = loadPage(['shell/update-gate']);
    const gate = G.create();
    let asked = 0;
    const invoke = (cmd) => {
      asked += 1;
      assert.equal(cmd, 'package_managed');
      return reply instanceof Error ? Promise.reject(reply) : Promise.resolve(reply);
    };
    assert.equal(await gate.managed(invoke), managed, String(reply));
    assert.equal(await gate.managed(invoke), managed, String(reply));
    assert.equal(asked, 1, String(reply));
  }
});

// The update module with a stand-in shell whose check answers `found` (or
// throws it) and a host whose package question answers `managed`.
function updatesWith({ managed = false, found = null, updater = true } = {}) {
  const asked = [];
  const toasts = [];
  const deckio = {
    invoke: (cmd) => {
      asked.push(cmd);
      if (cmd === 'package_managed') return Promise.resolve(managed);
      if (cmd === 'get_setting') return Promise.resolve('https://updates.example.org/');
      return Promise.resolve(null);
    },
  };
  const shell = {};
  let checks = 0;
  if (updater) {
    shell.updater = {
      check: () => {
        checks += 1;
        return found instanceof Error ? Promise.reject(found) : Promise.resolve(found);
      },
    };
  }
  const page = loadPage(['shell/update-gate', 'updates'], {
    DeckIO: deckio,
    __OVRA_SHELL__: shell,
    showToast: (message, tone) => toasts.push([message, tone]),
    console: { log() {}, error() {} },
  });
  return { page, asked, toasts, checks: () => checks };
}

test('checkForUpdates: each outcome, reported or toasted when asked for, silent otherwise', async () => {
  const managedWords = "Updates for this copy come from your system's package manager";
  const cases = [
    ['managed', { managed: true }, ['managed', managedWords], [managedWords, 'info'], 0],
    ['no update service', { updater: false }, ['unsupported', null], ['This build cannot update itself.', 'info'], 0],
    ['unreachable', { found: new Error('offline') }, ['unreachable', null],
      ['Could not reach updates.example.org to check for updates.', 'error'], 1],
    ['latest', { found: null }, ['latest', null], ['Deck is up to date.', 'success'], 1],
  ];
  for (const [why, setup, reported, toast, checks] of cases) {
    for (const mode of ['report', 'toast', 'quiet']) {
      const u = updatesWith(setup);
      const seen = [];
      const options = mode === 'quiet' ? { interactive: false }
        : mode === 'report' ? { interactive: true, report: (k, d) => seen.push([k, d === undefined ? null : d]) }
          : { interactive: true };
      assert.equal(await u.page.checkForUpdates(options), null, why);
      assert.deepEqual(seen, mode === 'report' ? [reported] : [], why + ' ' + mode);
      assert.deepEqual(u.toasts, mode === 'toast' ? [toast] : [], why + ' ' + mode);
      assert.equal(u.checks(), checks, why + ': the feed is asked only when the copy may update');
    }
  }
});
