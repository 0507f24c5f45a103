'use strict';
// The screenshot picker in headless Chromium over a stand-in host and
// editor (fixtures/screenshot-host.js): the grid and its words, what a card
// takes, the crop view's drag and its scale, making a picture small enough
// for the deck, one step at a time, the desktop's own dialog, and failures.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');

const LIMIT = { timeout: 120000 };
const URL_LIMIT = 6990506;
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

// A PNG drawn in the page: four quadrants red, green, blue and white, so a
// crop can be checked by its colour.
const QUADRANTS = `(w, h) => {
  const c = document.createElement('canvas');
  c.width = w; c.height = h;
  const g = c.getContext('2d');
  [['#f00', 0, 0], ['#0f0', 1, 0], ['#00f', 0, 1], ['#fff', 1, 1]].forEach(([f, x, y]) => {
    g.fillStyle = f; g.fillRect(x * w / 2, y * h / 2, w / 2, h / 2);
  });
  return c.toDataURL('image/png');
}`;

const SOURCES = {
  mode: 'list',
  sources: [
    { kind: 'screen', id: 7, title: 'HDMI-1', app: '', width: 1920, height: 1080, thumb: 'data:image/png;base64,AAAA' },
    { kind: 'window', id: 41, title: 'Probe', app: 'OvraTestWindows', width: 200, height: 100, thumb: '' },
    { kind: 'window', id: 42, title: '', app: '', width: 300, height: 200, thumb: '' },
    { kind: 'screen', id: 8, title: '', app: '', width: 1366, height: 768, thumb: '' },
  ],
};

async function picker(query, answers) {
  const opened = await browser.open('/fixtures/screenshot.html' + (query || ''));
  const { page } = opened;
  await page.waitForFunction(() => window.DeckScreenshot && window.__shot);
  await page.evaluate((a) => Object.assign(window.__shot.answers, a), answers || {});
  return opened;
}

const calls = (page, cmd) => page.evaluate((c) => window.__shot.calls.filter((x) => x.cmd === c), cmd);
const view = (page) => page.evaluate(() => window.__shot.view());

test('the grid: groups in their order, each card\'s words, and the dialog itself', LIMIT, async () => {
  const { page, pageErrors } = await picker('', { screenshot_sources: SOURCES });
  // The ribbon's button opens it.
  await page.click('#btn-insert-screenshot');
  await page.waitForFunction(() => window.__shot.view() && !window.__shot.view().hidden);
  const v = await view(page);
  assert.deepEqual(v.headings, ['Windows', 'Screens: choose one, then drag out the part you want']);
  assert.deepEqual(v.cards.map((c) => [c.title, c.detail, c.tooltip]), [
    ['Probe', 'OvraTestWindows', 'Probe'],
    ['Window', '', ''],
    ['HDMI-1', '1920 × 1080', 'HDMI-1'],
    ['Screen', '1366 × 768', ''],
  ]);
  assert.equal(v.cards[2].src, 'data:image/png;base64,AAAA');
  assert.equal(v.cards[1].src, '');
  const dialog = await page.evaluate(() => {
    const m = document.getElementById('screenshot-modal');
    const close = m.querySelector('.modal-close');
    return {
      role: m.getAttribute('role'), modal: m.getAttribute('aria-modal'), labelledBy: m.getAttribute('aria-labelledby'),
      title: document.getElementById('screenshot-title').textContent, close: close.textContent,
      closeLabel: close.getAttribute('aria-label'), sheets: document.querySelectorAll('style[data-od-sheet="screenshot"]').length,
      width: m.querySelector('.screenshot-content').getBoundingClientRect().width,
    };
  });
  assert.deepEqual(dialog, { role: 'dialog', modal: 'true', labelledBy: 'screenshot-title', title: 'Screenshot', close: '×',
    closeLabel: 'Close', sheets: 1, width: dialog.width });
  assert.ok(dialog.width <= 880, 'the dialog is at most 880px wide: ' + dialog.width);

  // Escape inside the dialog closes it; the close button too; a second open
  // reuses the one dialog and sheet.
  await page.focus('#screenshot-modal .screenshot-card');
  await page.keyboard.press('Escape');
  assert.equal((await view(page)).hidden, true);
  await page.evaluate(() => window.DeckScreenshot.open());
  assert.equal((await view(page)).hidden, false);
  await page.click('#screenshot-modal .modal-close');
  assert.equal((await view(page)).hidden, true);
  assert.equal(await page.evaluate(() => document.querySelectorAll('#screenshot-modal, style[data-od-sheet]').length), 2);

  // Only screens: no Windows group. Nothing at all: the heading and the note.
  await page.evaluate(() => { window.__shot.answers.screenshot_sources = { mode: 'list', sources: [
    { kind: 'screen', id: 1, title: 'A', app: '', width: 10, height: 10, thumb: '' }] }; });
  await page.evaluate(() => window.DeckScreenshot.open());
  assert.deepEqual((await view(page)).headings, ['Screens: choose one, then drag out the part you want']);
  for (const answer of [{ mode: 'list', sources: [] }, { mode: 'list' }]) {
    await page.evaluate((a) => { window.__shot.answers.screenshot_sources = a; }, answer);
    await page.evaluate(() => window.DeckScreenshot.open());
    const empty = await view(page);
    assert.deepEqual(empty.headings, ['Screens: choose one, then drag out the part you want']);
    assert.match(empty.text, /No windows or screens could be taken\./);
  }
  assert.deepEqual(pageErrors, []);
});

test('a window card takes that window and places it; a host sentence shows as it came', LIMIT, async () => {
  const { page } = await picker('', {
    screenshot_sources: SOURCES,
    screenshot_take: 'data:image/png;base64,iVBORw0KGgo=',
    save_screenshot: './images/screenshot-20260105-093012.png',
  });
  await page.evaluate(() => window.DeckScreenshot.open());
  await page.click('.screenshot-card >> nth=0');
  await page.waitForFunction(() => window.__shot.inserted.length === 1);
  assert.deepEqual((await calls(page, 'screenshot_take')).map((c) => c.args), [{ kind: 'window', id: 41 }]);
  assert.deepEqual((await calls(page, 'save_screenshot')).map((c) => c.args), [{ dataUrl: 'data:image/png;base64,iVBORw0KGgo=' }]);
  assert.deepEqual(await page.evaluate(() => window.__shot.inserted),
    [{ src: './images/screenshot-20260105-093012.png', alt: 'Screenshot' }]);
  assert.equal((await view(page)).hidden, true);

  // The host's own sentence, a string rejection, and an Error's message.
  for (const [reject, shown] of [['That window has closed', 'That window has closed'],
    [{ message: 'worker gone' }, 'worker gone']]) {
    await page.evaluate((r) => { window.__shot.answers.screenshot_take = { reject: r }; }, reject);
    await page.evaluate(() => window.DeckScreenshot.open());
    await page.click('.screenshot-card >> nth=0');
    await page.waitForFunction(() => document.querySelector('#screenshot-body .screenshot-error'));
    const v = await view(page);
    assert.equal(v.hidden, false);
    assert.equal(v.text.trim(), 'Could not take the screenshot: ' + shown);
  }
  // An empty answer places nothing.
  await page.evaluate(() => { window.__shot.answers.screenshot_take = ''; });
  await page.evaluate(() => window.DeckScreenshot.open());
  await page.click('.screenshot-card >> nth=0');
  await page.waitForFunction(() => window.__shot.calls.filter((c) => c.cmd === 'screenshot_take').length === 4);
  assert.equal((await calls(page, 'save_screenshot')).length, 1);
});

test('without the editor nothing is stored and the dialog says why', LIMIT, async () => {
  const { page } = await picker('?insert=none', { screenshot_sources: SOURCES, screenshot_take: 'data:image/png;base64,AAAA' });
  await page.evaluate(() => window.DeckScreenshot.open());
  await page.click('.screenshot-card >> nth=0');
  await page.waitForFunction(() => document.querySelector('#screenshot-body .screenshot-error'));
  assert.equal((await view(page)).text.trim(), 'Could not take the screenshot: the editor cannot take a picture here');
  assert.equal((await calls(page, 'save_screenshot')).length, 0);
});

test('a screen is taken with the dialog closed, then cropped by a drag at the picture\'s own scale', LIMIT, async () => {
  const { page } = await picker('', { screenshot_sources: SOURCES, save_screenshot: './images/s.png' });
  await page.setViewportSize({ width: 1200, height: 900 });
  const screen = await page.evaluate(`(${QUADRANTS})(1600, 1200)`);
  await page.evaluate(() => window.__shot.hold('screenshot_take'));
  await page.evaluate(() => window.DeckScreenshot.open());
  await page.click('.screenshot-card >> nth=2');
  await page.waitForFunction(() => window.__shot.held.screenshot_take);
  assert.equal((await view(page)).hidden, true, 'the dialog is out of the picture while the screen is taken');
  assert.deepEqual((await calls(page, 'screenshot_take')).map((c) => c.args), [{ kind: 'screen', id: 7 }]);
  await page.evaluate((s) => window.__shot.release('screenshot_take', s), screen);
  await page.waitForFunction(() => { const i = document.querySelector('.screenshot-crop img'); return i && i.complete && i.naturalWidth; });
  const v = await view(page);
  assert.equal(v.hidden, false);
  assert.match(v.text, /Drag across the part of the screen to keep, or insert all of it\./);
  const box = await page.evaluate(() => {
    const r = document.querySelector('.screenshot-crop img').getBoundingClientRect();
    return { x: r.left, y: r.top, w: r.width, h: r.height };
  });
  assert.ok(box.w < 1600, 'the screen is shown smaller than it is: ' + box.w);
  const partDisabled = () => page.evaluate(() => [...document.querySelectorAll('.screenshot-actions button')]
    .find((b) => b.textContent === 'Insert the part chosen').disabled);
  assert.equal(await partDisabled(), true);

  const drag = async (from, to) => {
    await page.mouse.move(box.x + from[0], box.y + from[1]);
    await page.mouse.down();
    await page.mouse.move(box.x + (from[0] + to[0]) / 2, box.y + (from[1] + to[1]) / 2);
    await page.mouse.move(box.x + to[0], box.y + to[1]);
    await page.mouse.up();
    return page.evaluate(() => {
      const s = document.querySelector('.screenshot-selection');
      return s.classList.contains('hidden') ? null : [s.style.left, s.style.top, s.style.width, s.style.height].join(' ');
    });
  };
  // Either way round, the same rectangle.
  const forward = await drag([20, 30], [120, 90]);
  assert.equal(forward, '20px 30px 100px 60px');
  assert.equal(await drag([120, 90], [20, 30]), forward);
  assert.equal(await drag([20, 90], [120, 30]), forward);
  assert.equal(await partDisabled(), false);
  // Three pixels wide is dropped.
  assert.equal(await drag([50, 50], [53, 150]), null);
  assert.equal(await partDisabled(), true);
  // Held inside the picture: a drag past its corner stops at the corner.
  assert.equal(await drag([box.w - 10, box.h - 10], [box.w + 300, box.h + 300]), `${box.w - 10}px ${box.h - 10}px 10px 10px`);

  // Back shows the same grid again.
  await page.click('text=Back');
  assert.equal((await view(page)).cards.length, 4);
  await page.evaluate((s) => { window.__shot.answers.screenshot_take = s; }, screen);
  await page.click('.screenshot-card >> nth=2');
  await page.waitForFunction(() => { const i = document.querySelector('.screenshot-crop img'); return i && i.complete && i.naturalWidth; });

  // The part: the drag's size times the picture's scale, from the red quadrant.
  await drag([10, 10], [110, 60]);
  await page.click('text=Insert the part chosen');
  await page.waitForFunction(() => window.__shot.inserted.length === 1);
  const saved = (await calls(page, 'save_screenshot'))[0].args.dataUrl;
  const part = await page.evaluate(async (url) => {
    const img = new Image();
    img.src = url;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.naturalWidth; c.height = img.naturalHeight;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    let red = true;
    for (let i = 0; i < d.length; i += 4) if (d[i] !== 255 || d[i + 1] !== 0 || d[i + 2] !== 0) red = false;
    return { w: img.naturalWidth, h: img.naturalHeight, red };
  }, saved);
  const k = 1600 / box.w;
  assert.deepEqual(part, { w: Math.round(100 * k), h: Math.round(50 * k), red: true });
});

test('a picture too long for the deck becomes a JPEG at full, three quarters or half size', { timeout: 300000 }, async () => {
  const { page } = await picker('', { screenshot_sources: SOURCES, save_screenshot: './images/s.jpg' });
  await page.evaluate(() => window.DeckScreenshot.open());
  const sent = () => page.evaluate(() => window.__shot.calls.filter((c) => c.cmd === 'save_screenshot').map((c) => c.args.dataUrl));
  // `url` is the data URL, or null for the page's own window.__noisy (long
  // pictures stay in the page rather than crossing the driver each time).
  const takeWith = async (url) => {
    await page.evaluate(() => { window.__shot.calls.length = 0; });
    await page.evaluate((u) => { window.__shot.answers.screenshot_take = u === null ? window.__noisy : u; }, url);
    await page.evaluate(() => window.DeckScreenshot.open());
    await page.click('.screenshot-card >> nth=0');
    await page.waitForFunction(() => window.__shot.calls.some((c) => c.cmd === 'save_screenshot') ||
      document.querySelector('#screenshot-body .screenshot-error'));
  };
  // At the limit it goes as it is, without being read; one character more
  // has to be read, and this one cannot be.
  const atLimit = 'data:image/png;base64,' + 'A'.repeat(URL_LIMIT - 22);
  await takeWith(atLimit);
  assert.deepEqual((await sent()).map((u) => u.length), [URL_LIMIT]);
  await takeWith(atLimit + 'A');
  assert.deepEqual(await sent(), []);
  assert.equal((await view(page)).text.trim(), 'Could not take the screenshot: the screenshot could not be read');

  // A real picture of noise, too long as a PNG, fits as a JPEG at full size.
  const noisyLength = await page.evaluate(() => {
    const c = document.createElement('canvas');
    c.width = 1700; c.height = 1200;
    const g = c.getContext('2d');
    const d = g.createImageData(c.width, c.height);
    let seed = 7;
    for (let i = 0; i < d.data.length; i += 1) { seed = (Math.imul(seed, 1103515245) + 12345) >>> 0; d.data[i] = i % 4 === 3 ? 255 : seed >>> 24; }
    g.putImageData(d, 0, 0);
    window.__noisy = c.toDataURL('image/png');
    return window.__noisy.length;
  });
  assert.ok(noisyLength > URL_LIMIT, 'the noise PNG is long enough: ' + noisyLength);
  await takeWith(null);
  const [jpeg] = await sent();
  assert.match(jpeg, /^data:image\/jpeg;base64,/);
  assert.ok(jpeg.length <= URL_LIMIT);
  const size = await page.evaluate(async (u) => { const i = new Image(); i.src = u; await i.decode(); return [i.naturalWidth, i.naturalHeight]; }, jpeg);
  assert.deepEqual(size, [1700, 1200]);

  // Which size is kept, with an encoder that answers by the canvas's width.
  for (const [fits, width, error] of [[[1700], 1700], [[1275], 1275], [[850], 850], [[], null, true]]) {
    await page.evaluate((f) => {
      const real = HTMLCanvasElement.prototype.toDataURL;
      window.__realToDataURL = window.__realToDataURL || real;
      HTMLCanvasElement.prototype.toDataURL = function (type, quality) {
        window.__encoded = (window.__encoded || []).concat([[this.width, this.height, type, quality]]);
        if (type !== 'image/jpeg') return window.__realToDataURL.call(this, type, quality);
        return 'data:image/jpeg;base64,' + (f.includes(this.width) ? 'QUJD' : 'A'.repeat(7000000));
      };
      window.__encoded = [];
    }, fits);
    await takeWith(null);
    const encoded = await page.evaluate(() => window.__encoded);
    if (error) {
      assert.deepEqual(encoded.map((e) => e[0]), [1700, 1275, 850]);
      assert.equal((await view(page)).text.trim(), 'Could not take the screenshot: the screenshot is too large to keep in the deck');
      assert.deepEqual(await sent(), []);
    } else {
      assert.deepEqual(encoded.at(-1), [width, Math.round(1200 * width / 1700), 'image/jpeg', 0.9]);
      assert.deepEqual(await sent(), ['data:image/jpeg;base64,QUJD']);
    }
  }
});

test('a click while a capture runs is dropped; the desktop\'s own dialog skips the grid', LIMIT, async () => {
  const { page } = await picker('', { screenshot_sources: SOURCES, save_screenshot: './images/s.png' });
  await page.evaluate(() => window.__shot.hold('screenshot_take'));
  await page.evaluate(() => window.DeckScreenshot.open());
  await page.click('.screenshot-card >> nth=0');
  await page.waitForFunction(() => window.__shot.held.screenshot_take);
  await page.click('.screenshot-card >> nth=1');
  await page.evaluate(() => document.getElementById('btn-insert-screenshot').click());
  assert.equal((await calls(page, 'screenshot_take')).length, 1);
  assert.equal((await calls(page, 'screenshot_sources')).length, 1);
  await page.evaluate(() => window.__shot.release('screenshot_take', 'data:image/png;base64,AAAA'));
  await page.waitForFunction(() => window.__shot.inserted.length === 1);

  // Portal: no grid, the portal asked, an empty answer places nothing.
  const portal = await picker('', { screenshot_sources: { mode: 'portal', sources: [] }, screenshot_take: null });
  await portal.page.evaluate(() => window.DeckScreenshot.open());
  assert.deepEqual((await calls(portal.page, 'screenshot_take')).map((c) => c.args), [{ kind: 'portal', id: 0 }]);
  const v = await view(portal.page);
  assert.ok(v === null || v.hidden, 'no dialog is shown');
  assert.equal((await calls(portal.page, 'save_screenshot')).length, 0);
  await portal.page.evaluate(() => { Object.assign(window.__shot.answers, { screenshot_take: 'data:image/png;base64,AAAA', save_screenshot: './images/p.png' }); });
  await portal.page.evaluate(() => window.DeckScreenshot.open());
  assert.deepEqual(await portal.page.evaluate(() => window.__shot.inserted), [{ src: './images/p.png', alt: 'Screenshot' }]);
});
