'use strict';
// Streaming and joining from the editor, on the main page in headless
// Chromium over the browser stand-in deck, with a fake account and the
// stand-in relay on 127.0.0.1: the stream dialog and its destinations, what
// starting, following, stopping and restreaming send the room, the effects
// notice, and joining a talk with each of its notices.

const test = require('node:test');
const assert = require('node:assert/strict');
const { WebSocket } = require('ws');
const { startBrowser } = require('../lib/browser.js');
const { editorPage } = require('../lib/editor-page.js');
const { startRelay } = require('../../shared/relay.js');

const LIMIT = { timeout: 180000 };
let browser;
let relay;
let rooms = 0;
test.before(async () => {
  browser = await startBrowser();
  relay = await startRelay();
});
test.after(async () => {
  await browser.stop();
  await relay.stop();
});

// A room of its own for each check.
function room() {
  rooms += 1;
  const n = String(rooms).padStart(2, '0');
  const r = { key: 'key-' + n + '-abcdefghijklmn', code: 'room' + n + 'x' };
  relay.register(r.key, r.code);
  return r;
}

const slideHtml = (title, extra = '') => '<!DOCTYPE html>\n<html>\n<head>\n<title>' + title + '</title>\n</head>\n' +
  '<body>\n<h1>' + title + '</h1>\n' + extra + '\n</body>\n</html>\n';
const CARD = '<style>.card:hover { color: red }</style><div class="card">card</div>';

const DECK = {
  title: 'Talk',
  slides: [
    { title: 'One', html: slideHtml('One', CARD + '<button id="b">press</button><input id="pw" type="password">'),
      facilitator: slideHtml('Only you see this') },
    { title: 'Two', html: slideHtml('Two'), hidden: true },
    { title: 'Three', html: slideHtml('Three', CARD) },
  ],
};

const SITE_NOTE = 'Streaming is not available from this account system yet.';

// The editor with a fake account at the relay's site; the dialog's status
// lines are kept as they change.
async function streamPage({ destinations = [], note = null } = {}) {
  const opened = await editorPage(browser, DECK);
  const { page } = opened;
  // Chromium asks before a page reaches a port of this machine; the
  // program's own policy admits the relay there.
  await page.context().grantPermissions(['local-network-access']);
  await page.evaluate(([site, list, why]) => {
    window.Account = {
      site: async () => site,
      destinations: async () => list,
      streamingUnavailable: () => why,
      whoAmI: async () => null,
      signOutReason: () => null,
    };
    window.__statuses = [];
    const status = document.getElementById('stream-status');
    // Every text the status is given, as it is given: an observer's batches
    // join texts set within one turn, which depends on how fast replies come.
    const own = Object.getOwnPropertyDescriptor(Node.prototype, 'textContent');
    Object.defineProperty(status, 'textContent', {
      configurable: true,
      get() { return own.get.call(this); },
      set(text) { own.set.call(this, text); window.__statuses.push(own.get.call(this)); },
    });
  }, [relay.site, destinations, note]);
  await page.click('.ribbon-tab[data-tab="show"]');
  // On a miss, what the page said and showed.
  const until = (what, fn, arg) => page.waitForFunction(fn, arg, { timeout: 20000 }).catch(async () => {
    const seen = await page.evaluate(() => ({
      said: __host.said.slice(), mode: currentMode, joined: joinedSlides && joinedSlides.length,
      notice: (document.getElementById('join-notice-text') || {}).textContent,
    }));
    throw new Error('not reached: ' + what + '; ' + JSON.stringify(seen) + ' ' +
      JSON.stringify(opened.consoleLines.slice(-6).map((l) => l.text.slice(0, 160))));
  });
  const said = () => page.evaluate(() => __host.said.slice());
  const text = (id) => page.evaluate((i) => document.getElementById(i).textContent, id);
  const shown = (id) => page.evaluate((i) => {
    const e = document.getElementById(i);
    return !!e && !e.hidden && !e.classList.contains('hidden');
  }, id);
  return Object.assign(opened, { until, said, text, shown });
}

async function openDialog(p) {
  await p.page.click('#stream-open');
  await p.until('the stream dialog', () => !document.getElementById('stream-modal').classList.contains('hidden'));
}

async function startWith(p, address) {
  await openDialog(p);
  await p.page.fill('#stream-url', address);
  await p.page.click('#stream-start');
}

const heardFor = (code) => relay.heard.filter((h) => h.code === code || h.key === code);

test('starting sends the running order, then every move; clicks go too, passwords never; Stop ends it', LIMIT, async () => {
  const r = room();
  const p = await streamPage();
  const { page } = p;
  const from = relay.heard.length;
  await startWith(p, r.key);
  await p.until('streaming', () => !document.getElementById('stream-stop').hidden);
  assert.deepEqual(await page.evaluate(() => __statuses.filter((s) => s !== '')),
    ['Gathering slides...', 'Gathering slides... 1 of 3', 'Gathering slides... 2 of 3', 'Gathering slides... 3 of 3']);
  assert.deepEqual(await page.evaluate(() => [document.getElementById('stream-modal').classList.contains('hidden'),
    document.getElementById('stream-open').hidden, typeof __odStreamShow, typeof __odStreamInteract]),
  [true, true, 'function', 'function']);
  await relay.next((h) => h.code === r.code && h.type === 'slide', { from });
  const [deck, slide] = relay.presented().filter((m, i, all) => i >= all.length - 2);
  assert.equal(deck.type, 'deck');
  assert.equal(deck.slides.length, 3, 'hidden slides travel');
  assert.deepEqual(deck.slides.map((s) => /<h1>(\w+)<\/h1>/.exec(s)[1]), ['One', 'Two', 'Three']);
  assert.ok(!deck.slides.some((s) => s.includes('Only you see this')), 'the facilitator slide never does');
  assert.deepEqual(deck.shape, { mode: 'responsive', width: 1920, height: 1080 });
  assert.deepEqual(slide, { type: 'slide', index: 0 });
  await p.until('the Streaming notice', () => __host.said.includes('success: Streaming'));

  // The editor's own moves.
  let mark = relay.heard.length;
  await page.locator('#slide-list .slide-item').nth(2).click();
  await relay.next((h) => h.code === r.code && h.type === 'slide', { from: mark });
  assert.deepEqual(relay.presented('slide').slice(-1), [{ type: 'slide', index: 2 }]);

  // A show from the first slide: past the hidden one on Right; the effects
  // notice, dismissed, stays away for the rest of the broadcast.
  mark = relay.heard.length;
  await page.evaluate(() => enterViewerFromEditor(0));
  await p.until('the first slide', () => document.getElementById('counter').textContent === '1 / 3' && !isTransitioning);
  await p.until('the effects notice', () => !document.getElementById('effects-notice').classList.contains('hidden'));
  assert.equal(await p.text('effects-notice-text'), 'This slide has hover effects your audience will not see. ' +
    'They happen on your screen alone. Clicks and typing do reach the room.');
  await page.click('#effects-notice-dismiss');

  const frame = await (await page.$('#' + (await page.evaluate(() => activeFrame.id)))).contentFrame();
  await frame.click('#b');
  await frame.fill('#pw', 'hunter2');
  await relay.next((h) => h.code === r.code && h.type === 'interact', { from: mark });
  await page.keyboard.press('ArrowRight');
  await p.until('the third slide', () => document.getElementById('counter').textContent === '3 / 3' && !isTransitioning);
  await relay.next((h) => h.code === r.code && h.type === 'slide' && h.message.index === 2, { from: mark });
  const during = heardFor(r.code).slice(heardFor(r.code).length - relay.heard.slice(mark).filter((h) => h.code === r.code).length);
  assert.deepEqual(during.map((h) => h.type + (h.type === 'slide' ? ' ' + h.message.index : '')), ['slide 0', 'interact', 'slide 2']);
  assert.deepEqual(during[1].message.event, { kind: 'click', path: [1, 3] }, 'the button, by its place in the slide');
  assert.ok(!JSON.stringify(relay.heard).includes('hunter2'), 'nothing typed into a password field reached the room');
  assert.equal(await p.shown('effects-notice'), false, 'Got it holds for the broadcast');

  // Stop: the room is told, and a show calls no stream function after it.
  await page.keyboard.press('Escape');
  await p.until('the editor', () => currentMode === 'editor');
  mark = relay.heard.length;
  await page.click('#stream-stop');
  await relay.next((h) => h.code === r.code && h.event === 'close', { from: mark });
  assert.deepEqual(relay.heard.slice(mark).filter((h) => h.code === r.code && h.event === 'message').map((h) => h.type), ['end']);
  assert.deepEqual(await page.evaluate(() => [window.__odStreamShow, window.__odStreamInteract,
    document.getElementById('stream-open').hidden, document.getElementById('stream-stop').hidden]), [null, null, false, true]);
  mark = relay.heard.length;
  await page.evaluate(() => enterViewerFromEditor(2));
  await p.until('the third slide', () => document.getElementById('counter').textContent === '3 / 3' && !isTransitioning);
  await page.evaluate(() => showSlide(0));
  await p.until('the first slide', () => document.getElementById('counter').textContent === '1 / 3' && !isTransitioning);
  assert.equal(await p.shown('effects-notice'), false, 'no notice without a broadcast');
  assert.deepEqual(relay.heard.slice(mark), [], 'the relay heard nothing after Stop');

  // A new broadcast offers the notice again.
  await page.keyboard.press('Escape');
  await p.until('the editor', () => currentMode === 'editor');
  await startWith(p, r.key);
  await p.until('streaming again', () => !document.getElementById('stream-stop').hidden);
  await page.evaluate(() => enterViewerFromEditor(0));
  await p.until('the effects notice again', () => !document.getElementById('effects-notice').classList.contains('hidden'));
  await page.keyboard.press('Escape');
  await page.click('#stream-stop');
  assert.deepEqual(p.pageErrors, []);
  await page.close();
});

test('the dialog: destinations offered, links only for real codes, a choice kept, the address sentence', LIMIT, async () => {
  const r = room();
  const destinations = [
    { name: 'Main hall', broadcast_path: '/s/' + r.key, code: 'k3n9x2q', expired: false },
    { name: 'Old room', broadcast_path: '/s/key-old-abcdefghijklmn', code: 'oldroom', expired: true },
    { name: 'Short', broadcast_path: '/s/key-short-abcdefghijkl', code: 'abcd', expired: false },
    { name: 'Hyphen', broadcast_path: '/s/key-hyphen-abcdefghijk', code: 'ab-cd1', expired: false },
  ];
  const p = await streamPage({ destinations });
  const { page } = p;
  const dialog = () => page.evaluate(() => ({
    options: Array.from(document.getElementById('stream-destination').options).map((o) => o.textContent),
    chosen: (document.getElementById('stream-destination').selectedOptions[0] || { textContent: null }).textContent,
    url: document.getElementById('stream-url').value,
    link: document.getElementById('stream-audience').hidden ? null : document.getElementById('stream-audience-url').value,
    picker: !document.getElementById('stream-picker').hidden,
    unavailable: document.getElementById('stream-unavailable').hidden ? null : document.getElementById('stream-unavailable').textContent,
  }));
  await openDialog(p);
  await p.until('the destinations', () => !document.getElementById('stream-picker').hidden);
  assert.deepEqual(await dialog(), {
    options: ['Choose a destination...', 'Main hall', 'Short', 'Hyphen'], chosen: 'Choose a destination...', url: '', link: null,
    picker: true, unavailable: null,
  });
  const value = (name) => page.evaluate((n) => Array.from(document.getElementById('stream-destination').options)
    .find((o) => o.textContent === n).value, name);
  await page.selectOption('#stream-destination', await value('Main hall'));
  assert.deepEqual(await dialog(), {
    options: ['Choose a destination...', 'Main hall', 'Short', 'Hyphen'], chosen: 'Main hall', url: relay.site + '/s/' + r.key,
    link: relay.site + '/p/k3n9x2q/', picker: true, unavailable: null,
  });
  for (const name of ['Short', 'Hyphen']) {
    await page.selectOption('#stream-destination', await value(name));
    assert.equal((await dialog()).link, null, name + ' has no audience link');
  }
  await page.selectOption('#stream-destination', await value('Main hall'));
  // Editing the address hides the link until it is a destination's again.
  await page.type('#stream-url', 'x');
  assert.deepEqual([(await dialog()).chosen, (await dialog()).link], ['Choose a destination...', null]);
  await page.press('#stream-url', 'Backspace');
  assert.deepEqual([(await dialog()).chosen, (await dialog()).link], ['Main hall', relay.site + '/p/k3n9x2q/']);

  // Reopened, the choice stands.
  await page.click('#stream-cancel');
  await openDialog(p);
  await p.until('the destinations', () => document.getElementById('stream-destination').options.length === 4);
  assert.deepEqual([(await dialog()).chosen, (await dialog()).link], ['Main hall', relay.site + '/p/k3n9x2q/']);

  // A copy the destination outruns writes no status.
  await page.evaluate(() => {
    window.__copies = [];
    Object.defineProperty(navigator, 'clipboard', { configurable: true, value: {
      writeText: (t) => new Promise((resolve) => window.__copies.push({ t, resolve })),
    } });
  });
  await page.click('#stream-copy-audience');
  await p.until('the clipboard asked', () => window.__copies.length === 1);
  await page.selectOption('#stream-destination', await value('Short'));
  await page.evaluate(() => __copies[0].resolve());
  await page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
  assert.equal(await p.text('stream-copy-status'), 'Share this link with your audience.');
  await page.selectOption('#stream-destination', await value('Main hall'));
  await page.click('#stream-copy-audience');
  await p.until('the clipboard asked again', () => window.__copies.length === 2);
  await page.evaluate(() => __copies[1].resolve());
  await p.until('copied', () => document.getElementById('stream-copy-status').textContent === 'Audience link copied.');
  assert.equal(await page.evaluate(() => __copies[1].t), relay.site + '/p/k3n9x2q/');

  // The audience link pasted as the streaming address.
  const from = relay.heard.length;
  await page.fill('#stream-url', relay.site + '/p/k3n9x2q/');
  await page.click('#stream-start');
  assert.equal(await p.text('stream-status'), 'That does not look like a streaming address. It is the private one from ' +
    'your account page, not the link you sent your audience.');
  assert.deepEqual(relay.heard.slice(from), [], 'the relay heard nothing');
  assert.equal(await p.shown('stream-modal'), true);
  await page.click('#stream-close');

  // An account system without streaming says so, and offers no list.
  await page.evaluate((why) => {
    Account.destinations = async () => [];
    Account.streamingUnavailable = () => why;
  }, SITE_NOTE);
  await openDialog(p);
  await p.until('the note', () => !document.getElementById('stream-unavailable').hidden);
  assert.deepEqual([(await dialog()).unavailable, (await dialog()).picker], [SITE_NOTE, false]);
  assert.deepEqual(p.pageErrors, []);
  await page.close();
});

test('an open slide that cannot be written keeps the stream from starting', LIMIT, async () => {
  const r = room();
  const p = await streamPage();
  const { page } = p;
  await page.evaluate(() => {
    __host.fail('save_slide', 'Failed to write s1.html: No space left on device');
    document.querySelector('#pane-body .CodeMirror').CodeMirror.replaceRange('<p>late edit</p>', { line: 0, ch: 0 });
  });
  await p.until('the edit', () => Editor.isDirty);
  const from = relay.heard.length;
  const reads = await page.evaluate(() => __host.named('get_slide').length);
  await startWith(p, r.key);
  await p.until('the sentence', () => document.getElementById('stream-status').textContent !== '');
  assert.equal(await p.text('stream-status'), 'Streaming did not start because the open slide could not be saved.');
  assert.deepEqual(relay.heard.slice(from), []);
  assert.deepEqual(await page.evaluate((n) => [__host.named('get_slide').length - n, window.__odStreamShow,
    document.getElementById('stream-stop').hidden], reads), [0, null, true], 'nothing gathered, nothing published');
  await page.close();
});

test('another deck opened while streaming goes to the room; one that cannot be gathered stops the stream', LIMIT, async () => {
  const r = room();
  const p = await streamPage();
  const { page } = p;
  await startWith(p, r.key);
  await p.until('streaming', () => !document.getElementById('stream-stop').hidden);
  await relay.next((h) => h.code === r.code && h.type === 'slide');
  const from = relay.heard.length;
  await page.evaluate(() => Editor.openEditor(__host.real.seed({ title: 'Second', slides: [{ title: 'New A' }, { title: 'New B' }] })));
  await p.until('the room on the new deck', () => __host.said.includes('success: The room is on the new presentation'));
  const said = await p.said();
  assert.ok(said.indexOf('info: Sending the new presentation to the room...') < said.indexOf('success: The room is on the new presentation'));
  await relay.next((h) => h.code === r.code && h.type === 'deck', { from });
  const after = relay.heard.slice(from).filter((h) => h.code === r.code && h.event === 'message');
  assert.deepEqual(after.map((h) => h.type).slice(-2), ['deck', 'slide']);
  assert.equal(after[after.length - 2].message.slides.length, 2);
  assert.deepEqual(after[after.length - 1].message, { type: 'slide', index: 0 });

  const mark = relay.heard.length;
  await page.evaluate(() => __host.fail('get_slide', 'Slide index 1 out of range'));
  await page.evaluate(() => Editor.openEditor(__host.real.seed({ title: 'Third', slides: [{ title: 'X' }, { title: 'Y' }] })));
  await p.until('the stop', () => !document.getElementById('stream-open').hidden);
  assert.ok((await p.said()).includes('error: Could not restream this deck, so streaming stopped: Slide index 1 out of range'));
  await relay.next((h) => h.code === r.code && h.event === 'close', { from: mark });
  assert.deepEqual(await page.evaluate(() => [window.__odStreamShow, document.getElementById('stream-stop').hidden]), [null, true]);
  await page.close();
});

test('joining: bad addresses open nothing; a talk arrives, moves and ends; each state has its notice', LIMIT, async () => {
  const r = room();
  const p = await streamPage();
  const { page } = p;
  const notice = () => page.evaluate(() => {
    const n = document.getElementById('join-notice');
    return n && n.style.display !== 'none' ? document.getElementById('join-notice-text').textContent : null;
  });
  const mode = await page.evaluate(() => currentMode);
  await page.click('#join-open');
  await p.until('the join dialog', () => !document.getElementById('join-modal').classList.contains('hidden') &&
    document.activeElement === document.getElementById('join-code'));
  for (const typed of ['', relay.site + '/s/' + r.key]) {
    await page.fill('#join-code', typed);
    await page.click('#join-start');
    assert.equal(await p.text('join-status'), 'That does not look like a presentation link. It is the one you were sent, ' +
      'ending in /p/ and a short code.', JSON.stringify(typed));
    assert.deepEqual(await page.evaluate(() => [currentMode, joinedSlides]), [mode, null], 'the viewer did not open');
  }

  await page.fill('#join-code', r.code);
  await page.press('#join-code', 'Enter');
  await p.until('waiting', () => {
    const n = document.getElementById('join-notice-text');
    return !!n && n.textContent === 'Nobody is presenting yet. This starts on its own when they begin.';
  });
  assert.deepEqual(await page.evaluate(() => [currentMode, document.getElementById('join-modal').classList.contains('hidden')]),
    ['viewer', true]);

  // A presenter elsewhere.
  const presenter = new WebSocket(relay.site.replace('http:', 'ws:') + '/ws/present/' + r.key);
  await new Promise((resolve) => presenter.once('open', resolve));
  presenter.send(JSON.stringify({ type: 'deck', slides: [slideHtml('Far one'), slideHtml('Far two')], shape: null }));
  await p.until('the talk', () => activeFrame.srcdoc.includes('<h1>Far one</h1>') && bufferFrame.onload === null);
  assert.equal(await notice(), null);
  presenter.send(JSON.stringify({ type: 'slide', index: 1 }));
  await p.until('the second slide', () => activeFrame.srcdoc.includes('<h1>Far two</h1>') && bufferFrame.onload === null);
  assert.equal(await p.text('counter'), '2 / 2');
  assert.deepEqual(await page.evaluate(() => [activeFrame.getAttribute('sandbox'), frameA.getAttribute('sandbox'),
    frameB.getAttribute('sandbox')]), ['allow-scripts', 'allow-scripts', 'allow-scripts']);
  presenter.send(JSON.stringify({ type: 'end' }));
  await p.until('the end', () => document.getElementById('join-notice-text').textContent === 'The presentation has ended.');
  presenter.close();
  await page.click('#join-notice-leave');
  await p.until('the talk left', () => currentMode !== 'viewer' && joinedSlides === null);

  // Every other state, from a stand-in connection the page is handed.
  await page.evaluate(() => {
    const real = window.Stream;
    window.Stream = Object.assign({}, real, {
      Audience(url, handlers) {
        window.__audience = handlers;
        return { leave() {} };
      },
    });
  });
  await page.evaluate((code) => joinByCode(code), r.code);
  const cases = [
    ['reconnecting', 'Lost the connection. Trying again...'],
    ['full', 'This talk has all the viewers it can take. Try again in a little while.'],
    ['expired', 'That link has expired.'],
    ['unknown', 'That code was not recognised.'],
    ['lost', 'Lost the connection and could not get it back.'],
    ['waiting', 'Nobody is presenting yet. This starts on its own when they begin.'],
    ['ended', 'The presentation has ended.'],
  ];
  for (const [state, sentence] of cases) {
    await page.evaluate((s) => __audience.state(s), state);
    assert.equal(await notice(), sentence, state);
  }
  await page.evaluate(() => __audience.state('connected'));
  assert.equal(await notice(), 'The presentation has ended.', 'connected changes nothing on screen');
  assert.deepEqual(p.pageErrors, []);
  await page.close();
});
