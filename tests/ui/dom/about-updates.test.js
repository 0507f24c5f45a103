'use strict';
// The About pane and the update offer on the main page, over a stand-in
// host and a stand-in update service, with the clock standing still.

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { startBrowser, FIXTURES } = require('../lib/browser.js');

const LIMIT = { timeout: 90000 };
const HOST = { path: path.join(FIXTURES, 'fake-host.js') };
const NOW = Date.parse('2026-03-01T09:00:00Z');
let browser;
test.before(async () => { browser = await startBrowser({ timezoneId: 'UTC' }); });
test.after(async () => { await browser.stop(); });

// The update service offers `version` (none when null) and records what it
// is asked; its install reports the notices given.
const SERVICE = (version, notices) => `
  window.__service = { checks: 0, installs: 0 };
  window.__updater = {
    check: () => {
      __service.checks += 1;
      return Promise.resolve(${JSON.stringify(version)} === null ? null : {
        version: ${JSON.stringify(version)}, currentVersion: '0.8.1', date: '', body: '',
        downloadAndInstall: async (hear) => {
          __service.installs += 1;
          for (const n of ${JSON.stringify(notices || [])}) {
            await Promise.resolve();
            hear(n);
          }
          return null;
        },
      });
    },
  };
  window.__texts = [];
  new MutationObserver(() => {
    const t = document.getElementById('update-text');
    if (t && __texts[__texts.length - 1] !== t.textContent) __texts.push(t.textContent);
  }).observe(document, { subtree: true, childList: true, characterData: true });
`;

async function mainPage(answers, service) {
  const opened = await browser.open('/index.html', {
    init: [{ content: 'window.__answers = ' + (answers || '{}') + ';' + (service || '') }, HOST],
    clock: { time: NOW, paused: true },
  });
  await opened.page.waitForFunction(() => document.readyState === 'complete' && window.currentMode === 'start');
  return opened;
}

const FACTS = `{ about_info: {
  app: 'Deck', version: '0.8.1', suiteVersion: '0.8.1', release: '', build: '', commit: '1a2b3c4d',
  commitDate: '', modified: true, gitState: 'modified, from git', built: '2026-11-20T04:40:14Z',
  target: 'x86_64-unknown-linux-gnu', profile: 'debug', shellVersion: '2.50.1' } }`;

test('About: the facts in order, folded build details, copy and check', LIMIT, async () => {
  const { page } = await mainPage(FACTS);
  await page.evaluate(() => Backstage.show('about'));
  await page.waitForSelector('#about-body .about-app');
  const seen = await page.evaluate(() => {
    const body = document.getElementById('about-body');
    const pairs = (list) => Array.from(list.querySelectorAll('dt')).map((dt) => dt.textContent + ': ' + dt.nextElementSibling.textContent);
    const lists = body.querySelectorAll('.about-facts');
    return {
      order: Array.from(body.children).map((e) => e.className),
      app: body.querySelector('.about-app').textContent,
      facts: pairs(lists[0]),
      build: pairs(lists[1]),
      summary: body.querySelector('.about-build summary').textContent,
      folded: !body.querySelector('.about-build').open,
      buttons: Array.from(body.querySelectorAll('button')).map((b) => b.textContent),
    };
  });
  assert.deepEqual(seen.order, ['about-app', 'about-facts', 'about-build', 'about-copy', 'about-update', 'about-update-status']);
  assert.equal(seen.app, 'Deck 0.8.1');
  assert.deepEqual(seen.facts, ['Suite: OvraOffice 0.8.1', 'Release: Development build']);
  assert.deepEqual(seen.build.slice(0, 2), ['Build: not recorded', 'Commit: 1a2b3c4d (with uncommitted changes)']);
  assert.match(seen.build[2], /^Built: Nov 20, 2026/);
  assert.deepEqual(seen.build.slice(3, 5), ['Platform: x86_64-unknown-linux-gnu, debug build', 'WebKitGTK: 2.50.1']);
  assert.match(seen.build[5], /^Engine: AppleWebKit \d/);
  assert.equal(seen.build.length, 6, 'an empty commit date is left out');
  assert.deepEqual([seen.summary, seen.folded, seen.buttons], ['Build details', true, ['Copy details', 'Check for updates']]);
  await page.close();
});

test('a package-managed copy: the gate\'s sentence, the host asked once, the feed never', LIMIT, async () => {
  const { page } = await mainPage(FACTS.replace('about_info', 'package_managed: true, about_info'), SERVICE('1.2.3'));
  await page.evaluate(() => Backstage.show('about'));
  await page.waitForSelector('.about-update');
  for (let i = 0; i < 2; i += 1) {
    await page.click('.about-update');
    await page.waitForFunction(() => document.querySelector('.about-update-status').textContent.startsWith('Updates'));
    assert.equal(await page.textContent('.about-update-status'), "Updates for this copy come from your system's package manager");
    await page.evaluate(() => { document.querySelector('.about-update-status').textContent = ''; });
  }
  assert.deepEqual(await page.evaluate(() => [__calls.filter((c) => c[0] === 'package_managed').length, __service.checks]), [1, 0]);
  await page.close();
});

test('Check for updates finds one: the wording, the pane left, the bar under the tab strip', LIMIT, async () => {
  const { page } = await mainPage(FACTS + '', SERVICE('1.2.3'));
  await page.evaluate(() => createBlankPresentation().then(() => Backstage.open('about')));
  await page.waitForSelector('.about-update');
  await page.click('.about-update');
  await page.waitForFunction(() => !Backstage.isOpen());
  const seen = await page.evaluate(() => ({
    status: document.querySelector('.about-update-status').textContent,
    bar: !document.getElementById('update-bar').hidden,
    text: document.getElementById('update-text').textContent,
    after: document.getElementById('update-bar').previousElementSibling.className,
    install: !document.getElementById('update-install').hidden,
    site: !document.getElementById('update-site').hidden,
  }));
  assert.deepEqual(seen, {
    status: 'Version 1.2.3 is available', bar: true, text: 'Deck 1.2.3 is available.', after: 'ribbon-tabs', install: true, site: false,
  });
  await page.click('#update-later');
  assert.equal(await page.evaluate(() => document.getElementById('update-bar').hidden), true);
  await page.close();
});

test('an update found during a show is offered within 60 s after it', LIMIT, async () => {
  const { page } = await mainPage(`{ get_total_slides: 0 }`, SERVICE('1.2.3'));
  await page.evaluate(() => enterViewerFromEditor(0));
  await page.evaluate(() => checkForUpdates({ interactive: false }));
  await page.clock.runFor(60000);
  assert.equal(await page.evaluate(() => document.getElementById('update-bar').hidden), true, 'not over the slides');
  await page.evaluate(() => showEditor());
  await page.clock.runFor(60000);
  assert.deepEqual(await page.evaluate(() => [document.getElementById('update-bar').hidden,
    document.getElementById('update-text').textContent]), [false, 'Deck 1.2.3 is available.']);
  await page.close();
});

test('install: kept in the save question, or downloaded with its progress and restarted', LIMIT, async () => {
  const notices = [{ event: 'started', contentLength: 200 }, { event: 'progress', chunkLength: 50 },
    { event: 'progress', chunkLength: 150 }, { event: 'finished' }];
  const { page } = await mainPage(`{}`, SERVICE('1.2.3', notices));
  await page.evaluate(() => createBlankPresentation().then(() => Backstage.dismiss()));
  await page.evaluate(() => document.getElementById('toast-container').replaceChildren());
  await page.evaluate(() => {
    window.__saves = [];
    window.Editor = {
      saveBeforeUpdate: (again) => {
        __saves.push(again);
        if (__saves.length === 1) return Promise.reject(Object.assign(new Error('kept'), { kept: true }));
        return Promise.resolve();
      },
    };
    return checkForUpdates({ interactive: false });
  });
  await page.click('#update-install');
  await page.waitForSelector('.toast.error');
  const kept = await page.evaluate(() => ({
    toast: document.querySelector('.toast.error').textContent,
    text: document.getElementById('update-text').textContent,
    enabled: !document.getElementById('update-install').disabled,
    installs: __service.installs,
  }));
  assert.deepEqual(kept, {
    toast: 'Could not install the update: The update was not installed. The deck is as you left it; install the update when you are ready',
    text: 'That update could not be installed.',
    enabled: true,
    installs: 0,
  });
  await page.evaluate(() => { __texts.length = 0; });
  await page.click('#update-install');
  await page.waitForFunction(() => __calls.some((c) => c[0] === 'plugin:process|restart'));
  assert.deepEqual(await page.evaluate(() => [__saves, __texts, __service.installs]), [
    [false, false, true],
    ['Downloading...', 'Downloading... 25%', 'Downloading... 100%', 'Installing...', 'Restarting into the new version...'],
    1,
  ]);
  await page.close();
});
