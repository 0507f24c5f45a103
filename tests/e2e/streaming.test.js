'use strict';
// Streaming a show from one copy of the program to another, through the
// stand-in relay on the stand-in account site's port: the presenter signs
// in through the stand-in browser, picks the destination and starts; the
// watcher, with no deck open, joins from File > Join a talk by the audience
// link. The show's moves and a click in a slide reach the watcher, hidden
// slides travel and facilitator slides never, typing in a password field
// sends nothing, another deck opened goes to the room, Stop ends the talk
// for the room, and a pasted private address streams with nobody signed
// in. The broadcast key stays out of both programs' output, joined slides
// run in script-only sandboxes and reach no host command. Saves
// build/e2e-shots/streaming-*.png.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');
const { DESTINATION, startAccountSite, installBrowser, startKeyring } = require('./lib/account-site');
const { attackScript, REFUSED } = require('./lib/boundary');
const { attachRelay } = require('../shared/relay.js');

const { key: KEY, code: CODE } = DESTINATION;
const SECRET_TYPED = 'hunter2';
const FACILITATOR_TEXT = 'Only you see this';

let display;
let keyring;
let site;
let relay;

// Slide 1 has a button that says when it is pressed (to its own page and,
// for the test, to the page around it) and a password field that says when
// it has the focus and how much it holds; slide 3 tries
// the host channel as soon as it is shown.
const PRESS = '<button id="press" style="position:fixed;left:0;top:0;width:40vw;height:30vh;font:700 5vmin sans-serif" ' +
  'onclick="this.textContent=\'Pressed\';parent.postMessage({ pressed: true }, \'*\')">Press me</button>' +
  '<input id="pin" type="password" style="position:fixed;left:0;bottom:0;width:40vw;height:20vh;font-size:5vmin" ' +
  'onfocus="parent.postMessage({ focused: true }, \'*\')" oninput="parent.postMessage({ typed: this.value.length }, \'*\')">';
const TRY_HOST = '<script>' + attackScript('set_setting', { key: 'uiTheme', value: 'from-a-slide' }) +
  ' done.then((r) => parent.postMessage({ slide: r }, "*"));</' + 'script>';

function slideHtml(title, extra = '') {
  return '<!DOCTYPE html><html><head><meta charset="utf-8"><title>' + title + '</title><style>' +
    'html, body { margin: 0; height: 100%; background: #1d4e89; } h1 { color: #fff; font: 700 14vmin sans-serif; ' +
    'text-align: center; margin-top: 36vh; }</style></head><body><h1>' + title + '</h1>' + extra + '</body></html>';
}

function writeDeck(folder) {
  fs.mkdirSync(folder, { recursive: true });
  const slides = [['One', PRESS], ['Two', ''], ['Three', TRY_HOST]].map(([title, extra], i) => {
    const entry = { file: 's' + (i + 1) + '.html', id: 'slide00' + (i + 1), title };
    fs.writeFileSync(path.join(folder, entry.file), slideHtml(title, extra));
    return entry;
  });
  slides[1].hidden = true;
  slides[0].facilitator = 'f1.html';
  fs.writeFileSync(path.join(folder, 'f1.html'), slideHtml(FACILITATOR_TEXT));
  fs.writeFileSync(path.join(folder, 'manifest.json'), JSON.stringify({ version: '1.0.0', title: 'Talk', slides }, null, 2));
  return folder;
}

// A second deck, of two plain slides, for opening while streaming.
function writeSecondDeck(folder) {
  fs.mkdirSync(folder, { recursive: true });
  const slides = ['Alpha', 'Beta'].map((title, i) => {
    const entry = { file: 'b' + (i + 1) + '.html', id: 'second00' + (i + 1), title };
    fs.writeFileSync(path.join(folder, entry.file), slideHtml(title));
    return entry;
  });
  fs.writeFileSync(path.join(folder, 'manifest.json'), JSON.stringify({ version: '1.0.0', title: 'Second talk', slides }, null, 2));
  return folder;
}

function homeFor(prefix, theme) {
  const home = makeHome(prefix);
  const config = path.join(home.config, 'com.ovraoffice.deck');
  fs.mkdirSync(config, { recursive: true });
  fs.writeFileSync(path.join(config, 'settings.json'), JSON.stringify({ accountSite: site.site, uiTheme: theme }, null, 2));
  home.settings = path.join(config, 'settings.json');
  return home;
}

// A copy of the program, its notices kept as they are shown.
async function start(home, args, title) {
  const app = await startApp({ display, home, binary: PROGRAM, args, env: keyring.env });
  const id = await app.windowId(title);
  const page = (fn, ...a) => app.run(fn, ...a).then((r) => {
    if (r.error) throw new Error(r.error);
    return r.value;
  });
  await waitFor('the page controller', async () => page(() => typeof window.enterAudienceMode === 'function'));
  await app.keepNotices({ kind: false });
  const front = async () => {
    await app.xdotool('windowactivate', '--sync', id);
    await app.xdotool('windowfocus', '--sync', id);
  };
  // A real click at a point of the page, as a person makes it.
  const clickAt = async ({ x, y }) => {
    await front();
    await app.xdotool('mousemove', '--window', id, '--sync', String(Math.round(x)), String(Math.round(y)));
    await app.xdotool('click', '1');
  };
  // Aimed once the element is shown and stays put: a page just opened is
  // laid out a frame or more later on a busy machine, and a place measured
  // before then is nowhere (a hidden element) or where it was.
  const click = async (selector) => clickAt(await app.steadyCentre(selector));
  const keys = async (...names) => {
    await front();
    for (const k of names) await app.xdotool('key', k);
  };
  const type = async (text) => {
    await front();
    await app.xdotool('type', '--delay', '20', text);
  };
  const said = () => page(() => window.__said.slice());
  const hears = (text, timeout = 30000) => waitFor('"' + text + '"', async () => (await said()).includes(text), { timeout });
  return { app, id, page, click, clickAt, keys, type, said, hears };
}

// The point of the shown slide's frame at fractions `fx`, `fy` of its box.
const inSlide = (p, fx, fy) => p.page((x, y) => {
  const box = activeFrame.getBoundingClientRect();
  return { x: box.left + box.width * x, y: box.top + box.height * y };
}, fx, fy);

const shownSlide = (p) => p.page(() => ({
  counter: document.getElementById('counter').textContent,
  title: (/<h1>([^<]*)<\/h1>/.exec(activeFrame.srcdoc) || [])[1] || '',
}));

const shows = (p, counter, title) => waitFor('the viewer on ' + counter, async () => {
  const s = await shownSlide(p);
  return s.counter === counter && s.title === title;
});

// View > Application theme, as its list's own change makes it.
async function theme(p, name) {
  await p.page((n) => {
    const list = document.getElementById('ui-theme');
    list.value = n;
    list.dispatchEvent(new Event('change'));
  }, name);
  await waitFor('the ' + name + ' theme', async () => (await p.page(() => document.documentElement.getAttribute('data-theme'))) === name);
}

const notice = (p) => p.page(() => {
  const n = document.getElementById('join-notice');
  return n && n.style.display !== 'none' ? document.getElementById('join-notice-text').textContent : null;
});

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay({ windowManager: true });
  keyring = await startKeyring();
  site = await startAccountSite();
  relay = attachRelay(site.server);
  relay.register(KEY, CODE);
});

after(async () => {
  if (relay) relay.close();
  if (site) await site.stop();
  if (keyring) await keyring.stop();
  if (display) await display.stop();
});

describe('streaming a show between two copies of the program', () => {
  it('streams to a watcher who joined by the link, and a pasted key streams signed out', async (t) => {
    if (!display) return t.skip('the program has no window in this build');
    if (!display.wm) return t.skip('no window manager to bring either copy to the front');

    const presenterHome = homeFor('ovra-e2e-stream-presenter-', 'light');
    installBrowser(presenterHome);
    const deck = writeDeck(path.join(fs.realpathSync(presenterHome.work), 'talk'));
    const second = writeSecondDeck(path.join(fs.realpathSync(presenterHome.work), 'second'));
    fs.mkdirSync(path.join(presenterHome.data, 'com.ovraoffice.deck'), { recursive: true });
    fs.writeFileSync(path.join(presenterHome.data, 'com.ovraoffice.deck', 'recent_files.json'),
      JSON.stringify([{ path: second, title: 'Second talk', last_opened: '2026-01-01T00:00:00Z' }]));
    const watcherHome = homeFor('ovra-e2e-stream-watcher-', 'dark');
    let presenter = null;
    let watcher = null;
    try {
      presenter = await start(presenterHome, [deck], 'Deck \u2014 Talk');
      const P = presenter;
      await waitFor('the deck in the editor', async () => (await P.page(() => document.getElementById('status-slide').textContent)) ===
        'Slide 1 / 3', { timeout: 60000 });

      // Signed in through the stand-in browser from File > Account.
      await P.click('.ribbon-tab[data-tab="file"]');
      await waitFor('the File page', async () => P.page(() => Backstage.isOpen()));
      await P.click('.bs-nav-item.bs-account');
      await P.click('#account-signin');
      await P.hears('Signed in as Ann Example', 60000);
      await P.keys('Escape');
      await waitFor('the editor again', async () => !(await P.page(() => Backstage.isOpen())));

      // Slide Show > Stream: the destination and its audience link.
      await P.click('.ribbon-tab[data-tab="show"]');
      await P.click('#stream-open');
      await waitFor('the destinations', async () => P.page(() => !document.getElementById('stream-picker').hidden));
      assert.deepEqual(await P.page(() => Array.from(document.getElementById('stream-destination').options).map((o) => o.textContent)),
        ['Choose a destination...', 'Main hall']);
      // The list is a native pop-up the test cannot drive; the choice is
      // made as the list's own change would make it.
      await P.page(() => {
        const list = document.getElementById('stream-destination');
        list.selectedIndex = 1;
        list.dispatchEvent(new Event('change'));
      });
      const audienceLink = await P.page(() => document.getElementById('stream-audience-url').value);
      assert.equal(audienceLink, site.site + '/p/' + CODE + '/');
      assert.equal(await P.page(() => document.getElementById('stream-url').type), 'password', 'the private address is not shown');
      await P.app.screenshot('streaming-dialog-light');
      await theme(P, 'dark');
      await P.app.screenshot('streaming-dialog-dark');
      await theme(P, 'light');

      await P.page(() => {
        window.__status = [];
        const line = document.getElementById('stream-status');
        new MutationObserver(() => __status.push(line.textContent)).observe(line, { childList: true, characterData: true, subtree: true });
      });
      const heardFrom = relay.heard.length;
      await P.click('#stream-start');
      await P.hears('Streaming');
      const first = await relay.next((h) => h.role === 'presenter' && h.type === 'deck', { from: heardFrom });
      assert.deepEqual((await P.page(() => __status)).filter((s) => s.endsWith(' of 3')),
        ['Gathering slides... 1 of 3', 'Gathering slides... 2 of 3', 'Gathering slides... 3 of 3']);
      assert.deepEqual(first.message.slides.map((s) => (/<h1>([^<]*)<\/h1>/.exec(s) || [])[1]), ['One', 'Two', 'Three'],
        'the hidden slide travels');
      assert.ok(!first.text.includes(FACILITATOR_TEXT), 'the facilitator slide never does');
      assert.deepEqual(await P.page(() => [document.getElementById('stream-open').hidden, document.getElementById('stream-stop').hidden]),
        [true, false]);
      await P.app.screenshot('streaming-ribbon-light');

      // The watcher: no deck, File > Join a talk > Enter a code, the link.
      watcher = await start(watcherHome, [], 'Deck');
      const W = watcher;
      await waitFor('the File page', async () => W.page(() => Backstage.isOpen()));
      await W.click('.bs-nav-item[data-section="join"]');
      await waitFor('the Join a talk pane', async () => W.page(() => {
        const active = document.querySelector('.bs-pane.active');
        return !!active && active.dataset.section === 'join';
      }));
      assert.equal(await W.page(() => document.getElementById('bs-join-open').disabled), false);
      await W.click('#bs-join-open');
      await waitFor('the join dialog', async () => W.page(() => !document.getElementById('join-modal').classList.contains('hidden') &&
        document.activeElement === document.getElementById('join-code')));
      await W.type(audienceLink);
      await W.keys('Return');
      await shows(W, '1 / 3', 'One');
      assert.deepEqual(await W.page(() => ['frame-a', 'frame-b'].map((id) => {
        const f = document.getElementById(id);
        return Array.from(f.attributes).filter((a) => a.name === 'sandbox' || a.name === 'allow').map((a) => a.name + '=' + a.value);
      })), [['sandbox=allow-scripts'], ['sandbox=allow-scripts']]);
      await W.page(() => {
        window.__fromSlides = [];
        window.addEventListener('message', (e) => {
          if (e.data && (e.data.pressed || e.data.slide)) __fromSlides.push({ ...e.data, onScreen: e.source === activeFrame.contentWindow });
        });
      });
      await W.app.screenshot('streaming-watcher-dark');

      // The presenter's show: a click in the slide reaches the watcher.
      await P.click('#show-from-start');
      await shows(P, '1 / 3', 'One');
      const beforeClick = relay.heard.length;
      await P.clickAt(await inSlide(P, 0.2, 0.15));
      await relay.next((h) => h.type === 'interact' && h.message.event.kind === 'click', { from: beforeClick });
      await waitFor('the watcher\'s copy pressed', async () => (await W.page(() => __fromSlides)).some((m) => m.pressed && m.onScreen));
      await W.page(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      await W.app.screenshot('streaming-watcher-pressed-dark');

      // Typing a password: the relay hears nothing of the field, only the
      // next click after it.
      const beforeSecret = relay.heard.length;
      await P.page(() => {
        window.__typed = 0;
        window.__pinFocused = false;
        addEventListener('message', (e) => {
          if (e.data && typeof e.data.typed === 'number') window.__typed = e.data.typed;
          if (e.data && e.data.focused) window.__pinFocused = true;
        });
      });
      await P.clickAt(await inSlide(P, 0.2, 0.9));
      // Typed once the click has focused the field: keys would otherwise go
      // ahead of it, to the show. Keys still on their way when the next
      // click comes would land on what it focuses: that click waits for
      // the field to hold them all.
      await waitFor('the password field focused', async () => P.page(() => window.__pinFocused));
      await P.type(SECRET_TYPED);
      await waitFor('the password typed', async () => (await P.page(() => window.__typed)) === SECRET_TYPED.length);
      await P.clickAt(await inSlide(P, 0.2, 0.15));
      await relay.next((h) => h.type === 'interact' && h.message.event.kind === 'click', { from: beforeSecret });
      const afterSecret = relay.heard.slice(beforeSecret).filter((h) => h.role === 'presenter' && h.event === 'message' && h.type !== 'ping');
      assert.deepEqual(afterSecret.map((h) => [h.type, h.message.event && h.message.event.kind]), [['interact', 'click']]);
      assert.ok(!relay.heard.some((h) => (h.text || '').includes(SECRET_TYPED)), 'the typed password reached the relay');

      // On past the hidden slide, for the presenter and the room.
      const beforeMove = relay.heard.length;
      await P.keys('Right');
      await shows(P, '3 / 3', 'Three');
      await shows(W, '3 / 3', 'Three');
      assert.deepEqual(relay.presented('slide').slice(-1), [{ type: 'slide', index: 2 }]);
      assert.ok(!relay.heard.slice(beforeMove).some((h) => h.type === 'slide' && h.message.index === 1), 'the hidden slide was shown');

      // The joined slide's tries at the host are refused, and ran nothing.
      const tried = await waitFor('the joined slide\'s tries', async () => (await W.page(() => __fromSlides)).find((m) => m.slide));
      assert.equal(tried.slide.shell, 'undefined');
      for (const way of ['no key', 'guessed key', 'empty key', 'object']) assert.equal(tried.slide.ways[way], REFUSED, way);
      // A call of the page's own, answered after the slide's.
      await W.app.deckio('get_setting', { key: 'uiTheme' });
      for (const home of [watcherHome, presenterHome]) {
        assert.doesNotMatch(fs.readFileSync(home.settings, 'utf8'), /from-a-slide/, 'a slide changed a setting');
      }

      // Another deck opened from File > Open while streaming goes to the room.
      await P.keys('Escape');
      await waitFor('the editor', async () => (await P.page(() => currentMode)) === 'editor');
      await P.click('.ribbon-tab[data-tab="file"]');
      await waitFor('the File page', async () => P.page(() => Backstage.isOpen()));
      await P.click('.bs-nav-item[data-section="open"]');
      const recentRow = () => P.page((file) => {
        const row = Array.from(document.querySelectorAll('.bs-pane.active .bs-recent'))
          .find((r) => r.querySelector('.bs-recent-path').textContent === file);
        if (!row) return null;
        const box = row.getBoundingClientRect();
        return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
      }, second);
      const beforeSecond = relay.heard.length;
      await P.clickAt(await waitFor('the second deck among the recent ones', recentRow));
      await P.hears('Sending the new presentation to the room...');
      await P.hears('The room is on the new presentation');
      const resent = await relay.next((h) => h.role === 'presenter' && h.type === 'deck', { from: beforeSecond });
      assert.deepEqual(resent.message.slides.map((s) => (/<h1>([^<]*)<\/h1>/.exec(s) || [])[1]), ['Alpha', 'Beta']);
      await shows(W, '1 / 2', 'Alpha');

      // Stop: the room is told.
      await P.click('.ribbon-tab[data-tab="show"]');
      await P.click('#stream-stop');
      await relay.next((h) => h.role === 'presenter' && h.type === 'end');
      await waitFor('the watcher told', async () => (await notice(W)) === 'The presentation has ended.');
      await W.app.screenshot('streaming-watcher-ended-dark');
      await theme(W, 'light');
      await W.app.screenshot('streaming-watcher-ended-light');
      assert.deepEqual(await P.page(() => [document.getElementById('stream-open').hidden, document.getElementById('stream-stop').hidden]),
        [false, true]);
      await W.click('#join-notice-leave');
      await waitFor('the File page again', async () => W.page(() => currentMode !== 'viewer'));

      // Signed out, the pasted private address streams.
      await P.click('.ribbon-tab[data-tab="file"]');
      await waitFor('the File page', async () => P.page(() => Backstage.isOpen()));
      await P.click('.bs-nav-item.bs-account');
      await P.click('#account-signout');
      await P.hears('Signed out on this computer');
      await P.keys('Escape');
      await P.click('.ribbon-tab[data-tab="show"]');
      await P.click('#stream-open');
      await waitFor('the dialog', async () => P.page(() => !document.getElementById('stream-modal').classList.contains('hidden')));
      // The engine queues a person's keys and clicks apart, and on a busy
      // machine a click overtakes keys still on their way: the typing
      // starts once the field has the focus, and Start is pressed once the
      // field holds every key, or the address it reads would be cut short.
      await P.click('#stream-url');
      await waitFor('the address field focused', async () => P.page(() => document.activeElement === document.getElementById('stream-url')));
      await P.page(() => { document.getElementById('stream-url').value = ''; });
      const pasted = site.site + '/s/' + KEY;
      await P.type(pasted);
      await waitFor('the address typed', async () => (await P.page(() => document.getElementById('stream-url').value)) === pasted);
      const beforePasted = relay.heard.length;
      await P.click('#stream-start');
      await relay.next((h) => h.role === 'presenter' && h.type === 'deck', { from: beforePasted });
      await theme(P, 'dark');
      await P.app.screenshot('streaming-ribbon-dark');
      await P.click('#stream-stop');
      await relay.next((h) => h.role === 'presenter' && h.type === 'end', { from: beforePasted });

      // The key is in neither program's output or console, nor in any
      // notice the presenter was shown.
      for (const [who, p] of [['presenter', P], ['watcher', W]]) {
        assert.ok(!p.app.output.includes(KEY), who + ' output holds the broadcast key');
        assert.ok(!(await p.said()).some((s) => s.includes(KEY)), who + ' was shown the key');
      }
    } finally {
      if (watcher) await watcher.app.stop();
      if (presenter) await presenter.app.stop();
    }
  });
});
