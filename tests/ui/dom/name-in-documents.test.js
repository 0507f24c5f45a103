'use strict';
// The "Put my name in documents I save" switch in a real engine: it mounts
// itself into the first marked container through the shell's bridge, says
// which name the next save records each time it comes into view or the
// account changes, and puts the box back when the host does not keep the
// change.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');

const LIMIT = { timeout: 60000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

// A shell bridge answering from `window.__names`: `on`, `preview` (a name or
// null), `fail` (command → sentence), `hold` (command → held until
// `__names.release(cmd)`); every call lands in `__names.calls`.
function shell(names) {
  window.__names = Object.assign({ on: true, preview: null, fail: {}, hold: {}, calls: [], waiting: {} }, names);
  window.__names.release = (cmd) => (window.__names.waiting[cmd] || []).splice(0).forEach((go) => go());
  window.__OVRA_SHELL__ = {
    core: {
      invoke(cmd, args) {
        const n = window.__names;
        n.calls.push([cmd, args]);
        const answer = () => {
          if (n.fail[cmd]) return Promise.reject(n.fail[cmd]);
          if (cmd === 'name_in_documents_get') return Promise.resolve(n.on);
          if (cmd === 'name_in_documents_set') {
            n.on = args.on;
            return Promise.resolve(null);
          }
          if (cmd === 'name_in_documents_preview') return Promise.resolve(n.preview);
          return Promise.reject('unexpected ' + cmd);
        };
        if (!n.hold[cmd]) return answer();
        return new Promise((resolve) => (n.waiting[cmd] = n.waiting[cmd] || []).push(resolve)).then(answer);
      },
    },
  };
}

async function open(names) {
  const opened = await browser.open('/fixtures/name-in-documents.html', {
    init: names === undefined ? [] : [{ content: '(' + shell + ')(' + JSON.stringify(names) + ')' }],
  });
  return opened;
}

const look = (page) => page.evaluate(() => {
  const at = (id) => {
    const box = document.getElementById(id);
    return {
      mounted: box.getAttribute('data-mounted'),
      label: (box.querySelector('label.name-in-documents') || {}).textContent || null,
      ticked: box.querySelector('input[type=checkbox]') ? box.querySelector('input[type=checkbox]').checked : null,
      lines: Array.from(box.querySelectorAll('p.backstage-note')).map((p) => p.textContent),
    };
  };
  return { first: at('first'), second: at('second') };
});

const lineIs = (page, text) => page.waitForFunction(
  (t) => (document.querySelector('#first p.backstage-note') || {}).textContent === t, text);

test('the switch mounts itself once, into the first marked container, and names who saves', LIMIT, async () => {
  const { page, pageErrors } = await open({ on: true, preview: 'Ann Example' });
  await lineIs(page, 'Documents you save record Ann Example as the last person to save them.');
  const seen = await look(page);
  assert.deepEqual(seen.first, {
    mounted: '1',
    label: ' Put my name in documents I save',
    ticked: true,
    lines: ['Documents you save record Ann Example as the last person to save them.'],
  });
  assert.deepEqual(seen.second, { mounted: null, label: null, ticked: null, lines: [] });

  // A sign-in beside the switch changes the name a save records.
  await page.evaluate(() => {
    __names.preview = 'Bo Other';
    dispatchEvent(new Event('ovraoffice-account-changed'));
  });
  await lineIs(page, 'Documents you save record Bo Other as the last person to save them.');
  assert.equal(await page.evaluate(() => OvraNameInDocuments.LABEL), 'Put my name in documents I save');
  assert.deepEqual(pageErrors, []);
});

test('turning it off and on says what a save records, and a refused change goes back', LIMIT, async () => {
  const { page } = await open({ on: false, preview: null });
  await lineIs(page, 'Documents you save record no name. The author you set in a document stays.');
  assert.equal((await look(page)).first.ticked, false);
  await page.click('#first input');
  await lineIs(page, 'There is no name to record on this computer, so documents you save record none.');
  assert.deepEqual(await page.evaluate(() => __names.calls.filter(([c]) => c === 'name_in_documents_set')), [
    ['name_in_documents_set', { on: true }],
  ]);

  await page.evaluate(() => { __names.fail.name_in_documents_set = 'Access denied (os error 13)'; });
  await page.click('#first input');
  await lineIs(page, 'The setting was not saved: Access denied (os error 13)');
  assert.equal((await look(page)).first.ticked, true, 'the box is back as it was');
});

test('only the latest question writes the line, and a failed preview leaves it empty', LIMIT, async () => {
  const { page } = await open({ on: true, preview: 'Ann' });
  await lineIs(page, 'Documents you save record Ann as the last person to save them.');
  const lines = await page.evaluate(async () => {
    const into = document.getElementById('second');
    const control = await OvraNameInDocuments.mount({ into, invoke: (c, a) => __OVRA_SHELL__.core.invoke(c, a) });
    const line = () => into.querySelector('p.backstage-note').textContent;
    __names.preview = 'Slow Name';
    __names.hold.name_in_documents_preview = true;
    const slow = control.refresh();
    __names.hold.name_in_documents_preview = false;
    __names.preview = 'Fast Name';
    await control.refresh();
    const before = line();
    __names.release('name_in_documents_preview');
    await slow;
    const after = line();
    __names.fail.name_in_documents_preview = 'no';
    await control.refresh();
    return [before, after, line()];
  });
  assert.deepEqual(lines, [
    'Documents you save record Fast Name as the last person to save them.',
    'Documents you save record Fast Name as the last person to save them.',
    '',
  ]);
});

test('a scope line is drawn under the switch, and nothing without a host', LIMIT, async () => {
  const { page } = await open({ on: true, preview: 'Ann' });
  await lineIs(page, 'Documents you save record Ann as the last person to save them.');
  const scoped = await page.evaluate(async () => {
    const into = document.getElementById('second');
    const control = await OvraNameInDocuments.mount({ into, invoke: (c, a) => __OVRA_SHELL__.core.invoke(c, a), scope: into.dataset.nameInDocuments });
    await control.refresh();
    return Array.from(into.querySelectorAll('p.backstage-note')).map((p) => p.textContent);
  });
  assert.deepEqual(scoped, [
    'Documents you save record Ann as the last person to save them.',
    'Shared by every OvraOffice application on this computer.',
  ]);

  const refused = await open({ fail: { name_in_documents_get: 'no prefs' } });
  await refused.page.waitForFunction(() => __names.calls.length === 1);
  assert.equal(await refused.page.evaluate(async () => OvraNameInDocuments.mount({
    into: document.getElementById('second'), invoke: () => Promise.reject('no'),
  })), null);
  assert.deepEqual((await look(refused.page)).first, { mounted: '1', label: null, ticked: null, lines: [] });

  const bare = await open();
  await bare.page.waitForFunction(() => !!window.OvraNameInDocuments);
  assert.deepEqual((await look(bare.page)).first, { mounted: null, label: null, ticked: null, lines: [] });
});
