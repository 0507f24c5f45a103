'use strict';
// A joined talk on the main page over a stand-in host, the slides handed
// to the window functions as the stream would: the notice, a deck held in
// memory, replays into the slide on screen only, and where leaving lands.

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { startBrowser, FIXTURES } = require('../lib/browser.js');

const LIMIT = { timeout: 120000 };
const HOST = { path: path.join(FIXTURES, 'fake-host.js') };
let browser;
// The show's frames in their page's process, as the program's engine keeps
// them: in processes of their own, a frame the show empties swaps process,
// and the driver, told of it out of order, failed on its own assertion after
// the checks were done.
test.before(async () => { browser = await startBrowser({ framesInPage: true }); });
test.after(async () => { await browser.stop(); });

// Each slide keeps the types of the messages it was posted.
const slideDoc = (name) => '<!DOCTYPE html><html><head><title>' + name + '</title></head><body><h1>' + name +
  '</h1><button id="b">press</button><script>window.__got = []; addEventListener("message", (e) => ' +
  '__got.push(e.data && e.data.type)); document.getElementById("b").addEventListener("click", () => ' +
  '__got.push("clicked"));</' + 'script></body></html>';

const SETUP = `
  window.__deck = { loop: false, slides: [1, 2, 3].map((n) => ({ title: 'Own ' + n, id: 'o' + n,
    html: '<!DOCTYPE html><html><body><h1>Own ' + n + '</h1></body></html>' })) };
`;

async function talkPage() {
  const opened = await browser.open('/index.html', { init: [{ content: SETUP }, HOST] });
  const { page } = opened;
  await page.waitForFunction(() => document.readyState === 'complete' && window.currentMode === 'start');
  // The slide on screen and the one behind it, as their headings say.
  async function frames() {
    const ids = await page.evaluate(() => [activeFrame.id, bufferFrame.id]);
    const read = async (id) => {
      const frame = await (await page.$('#' + id)).contentFrame();
      return frame.evaluate(() => ({ h1: (document.querySelector('h1') || {}).textContent || '', got: window.__got || [] }))
        .catch(() => ({ h1: '', got: [] }));
    };
    return { active: await read(ids[0]), buffer: await read(ids[1]) };
  }
  async function onScreen(name) {
    await page.waitForFunction((n) => {
      const f = activeFrame;
      return f.classList.contains('active') && f.srcdoc.includes('<h1>' + n + '</h1>') && bufferFrame.onload === null;
    }, name);
    const f = await frames();
    assert.equal(f.active.h1, name);
    return f;
  }
  const notice = () => page.evaluate(() => {
    const n = document.getElementById('join-notice');
    return n ? [n.style.display, document.getElementById('join-notice-text').textContent] : null;
  });
  const calls = () => page.evaluate(() => __calls.map((c) => c[0]));
  return Object.assign(opened, { frames, onScreen, notice, calls });
}

test('waiting, a deck held in memory, clamped slides and a second deck', LIMIT, async () => {
  const { page, onScreen, notice, calls } = await talkPage();
  await page.evaluate(() => { advanceTimer = setTimeout(() => { window.__moved = true; }, 60000); });
  await page.evaluate(() => enterAudienceMode());
  assert.deepEqual(await notice(), ['flex', 'Waiting for the presenter...']);
  assert.deepEqual(await page.evaluate(() => [currentMode, document.body.classList.contains('presenting'),
    advanceTimer, joinedSlides, currentIndex]), ['viewer', true, null, [], -1]);
  // With no slides nothing is shown and the notice stays.
  await page.evaluate(() => showJoinedSlide(0));
  assert.deepEqual(await notice(), ['flex', 'Waiting for the presenter...']);

  const before = (await calls()).length;
  await page.evaluate((docs) => setJoinedDeck(docs, 7), ['A', 'B', 'C'].map(slideDoc));
  await onScreen('C');
  assert.equal(await page.textContent('#counter'), '3 / 3');
  assert.equal((await notice())[0], 'none');
  assert.deepEqual((await calls()).slice(before), [], 'a joined slide asks the host nothing');

  await page.evaluate(() => showJoinedSlide(-3));
  await onScreen('A');
  assert.equal(await page.textContent('#counter'), '1 / 3');

  // The stream's state comes back as a sentence over the slides.
  await page.evaluate(() => setJoinNotice('The presenter has ended the talk.'));
  assert.deepEqual(await notice(), ['flex', 'The presenter has ended the talk.']);
  await page.evaluate((docs) => setJoinedDeck(docs, 5), ['X', 'Y'].map(slideDoc));
  await onScreen('Y');
  assert.equal(await page.textContent('#counter'), '2 / 2');
  assert.equal((await notice())[0], 'none');
  assert.deepEqual((await calls()).slice(before), []);
  await page.close();
});

test('a replay reaches the slide on screen only; the own deck is never shown', LIMIT, async () => {
  const { page, onScreen, frames, calls } = await talkPage();
  await page.evaluate((docs) => { enterAudienceMode(); setJoinedDeck(docs, 0); }, ['A', 'B'].map(slideDoc));
  await onScreen('A');
  await page.evaluate(() => showJoinedSlide(1));
  await onScreen('B');
  // The button is the second child of the body, which is the second child
  // of the root.
  await page.evaluate(() => applyJoinedInteract({ kind: 'click', path: [1, 1] }));
  let f;
  for (let i = 0; i < 50; i += 1) {
    f = await frames();
    if (f.active.got.includes('clicked')) break;
    await new Promise((r) => setTimeout(r, 50));
  }
  // The replay crosses the bridge's port: the slide hears only its click.
  assert.deepEqual(f.active.got.filter((t) => t !== 'ovradeck-visible'), ['clicked']);
  assert.ok(!f.buffer.got.includes('clicked'), 'the buffer frame was sent a replay: ' + JSON.stringify(f.buffer));

  // Keys and click actions that would move a local show do nothing here.
  const before = (await calls()).length;
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Home');
  await page.evaluate(() => runAction('next'));
  await new Promise((r) => setTimeout(r, 300));
  assert.deepEqual((await calls()).slice(before).filter((c) => c.startsWith('get_slide')), []);
  assert.equal(await page.textContent('#counter'), '2 / 2');

  // A click that follows a move at once belongs to the slide moved to,
  // though the slide being left is still the one on screen.
  await page.evaluate(() => {
    showJoinedSlide(0);
    applyJoinedInteract({ kind: 'click', path: [1, 1] });
  });
  f = await onScreen('A');
  for (const until = Date.now() + 10000; !f.active.got.includes('clicked') && Date.now() < until;) f = await frames();
  assert.deepEqual(f.active.got.filter((t) => t !== 'ovradeck-visible'), ['clicked']);
  assert.equal(f.buffer.h1, 'B');
  assert.deepEqual(f.buffer.got.filter((t) => t !== 'ovradeck-visible'), ['clicked'], 'B had only its own click');
  await page.close();
});

test('leaving lands on the editor or the start page, and Escape leaves full screen and the talk', LIMIT, async () => {
  const { page, notice } = await talkPage();
  const cases = [
    ['editor with a deck opened by path', () => { showEditor(); loadedPath = '/decks/talk'; }, 'editor'],
    ['the start page', () => { showStartPage(); loadedPath = '/decks/talk'; }, 'start'],
    ['editor with no path', () => { showEditor(); loadedPath = null; }, 'start'],
  ];
  for (const [label, from, lands] of cases) {
    await page.evaluate(from);
    await page.evaluate(() => {
      window.__left = 0;
      enterAudienceMode();
      setJoinedSession({ leave: () => { window.__left += 1; } });
    });
    assert.equal((await notice())[1], 'Waiting for the presenter...', label);
    await page.click('#join-notice-leave');
    assert.deepEqual(await page.evaluate(() => [currentMode, window.__left, joinedSlides, joinedSession, joinedFrom,
      !!document.getElementById('join-notice')]), [lands, 1, null, null, null, false], label);
  }

  await page.evaluate((doc) => {
    showEditor();
    loadedPath = '/decks/talk';
    enterAudienceMode();
    setJoinedDeck([doc], 0);
    __win.full = true;
  }, slideDoc('A'));
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => currentMode === 'editor');
  assert.deepEqual(await page.evaluate(() => [__win.full, joinedSlides]), [false, null]);
  await page.close();
});
