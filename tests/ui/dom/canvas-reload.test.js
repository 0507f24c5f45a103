'use strict';
// The canvas taking new copies of the slide after an edit, in headless
// Chromium over the browser stand-in deck, with the host's answers held and
// the page's clock moved by the check, as a busy machine would order them.
// The clock belongs to the whole browser, so each case has a browser of
// its own.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');
const { editorPage } = require('../lib/editor-page.js');

const LIMIT = { timeout: 240000 };

const SLIDE = '<!DOCTYPE html>\n<html>\n<head>\n<style>\nbody { margin: 0; }\n' +
  '.slide { width: 100vw; height: 100vh; padding: 3vmin; box-sizing: border-box; font: 4vmin sans-serif; }\n' +
  'h1 { margin: 0 0 2vmin; font-size: 8vmin; }\n</style>\n</head>\n<body>\n<div class="slide">\n' +
  '  <h1 style="font-weight: 600">Plan</h1>\n  <p>Body</p>\n</div>\n</body>\n</html>\n';

const press = (page, id) => page.evaluate((i) => document.getElementById(i).click(), id);
const reports = (page) => page.evaluate(() => window.__reports.length);
const reportsSince = (page, n) => page.evaluate((k) => window.__reports.slice(k), n);
const heardSelect = (page, from, tag) => page.waitForFunction(([n, t]) => window.__reports.slice(n).some((r) => r && r.tag === t),
  [from, tag]);

// The editor on the slide with its heading selected, and from then on the
// page's timers standing still until the check moves the clock.
async function headingSelected(browser) {
  const { page } = await editorPage(browser, { title: 'Reload', slides: [{ title: 'One', html: SLIDE }] });
  await clickHeading(page);
  await page.clock.install();
  await page.clock.pauseAt(Date.now() + 1000);
  return page;
}

async function clickHeading(page) {
  for (let attempt = 1; ; attempt += 1) {
    const from = await reports(page);
    const b = await page.frameLocator('#visual-preview').locator('h1').boundingBox();
    await page.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
    // A click landing while the frame still takes its copy goes unheard.
    const ok = await heardSelect(page, from, 'h1').then(() => true, (err) => {
      if (attempt === 3) throw err;
      return false;
    });
    if (ok) break;
  }
}

// Nothing is asked of the host or waits to be drawn, and the canvas shows
// the copy it was given last.
const still = (page) => page.waitForFunction(() => __host.busy() === 0 && !Editor.previewPending &&
  window.__loaded === document.getElementById('visual-preview').srcdoc);

async function ownBrowser(fn) {
  const browser = await startBrowser();
  try {
    await fn(browser);
  } finally {
    await browser.stop();
  }
}

// An edit made of two changes in one turn (an action and its tip) asks the
// host twice for the copy with its pictures put in; on a busy machine the
// answers may come back the other way round, and the debounced reload that
// follows may come late. The canvas ends on the newer copy, never shows the
// older one after it, and keeps the selection.
test('an edit in two changes answered out of order, with the debounce late: the newer copy stays, selected', LIMIT, () => ownBrowser(async (browser) => {
  const page = await headingSelected(browser);
  await press(page, 'btn-insert-action');
  await page.waitForFunction(() => !document.getElementById('action-modal').classList.contains('hidden'));
  await page.evaluate(() => {
    for (const [id, value] of [['action-kind', 'url'], ['action-url', 'https://example.com/'], ['action-tip', 'Read more']]) {
      const box = document.getElementById(id);
      box.value = value;
      box.dispatchEvent(new Event('change', { bubbles: true }));
    }
    // Whether each copy the canvas takes from here on has the tip.
    window.__tips = [];
    document.getElementById('visual-preview').addEventListener('load',
      (e) => window.__tips.push(/data-od-action-tip="Read more"/.test(e.target.srcdoc)));
  });
  const from = await reports(page);
  await page.evaluate(() => __host.hold('inline_slide_images'));
  await press(page, 'action-apply');
  await page.waitForFunction(() => __host.waiting('inline_slide_images') === 2);
  await page.evaluate(() => __host.releaseNewest('inline_slide_images'));
  await page.waitForFunction(() => window.__tips.length === 1);
  await heardSelect(page, from, 'h1');
  await page.evaluate(() => __host.release('inline_slide_images'));
  await page.waitForFunction(() => __host.busy() === 0);
  // The clock jumps: the debounce fires a second and a half late, as on a
  // loaded machine.
  await page.clock.fastForward(2000);
  await still(page);
  const shown = await page.evaluate(() => ({
    tips: window.__tips,
    tipShown: /data-od-action-tip="Read more"/.test(document.getElementById('visual-preview').srcdoc),
    selected: window.__reports[window.__reports.length - 1],
  }));
  assert.deepEqual([shown.tips, shown.tipShown, shown.selected && shown.selected.tag], [[true], true, 'h1'], JSON.stringify(shown));
  const body = await page.evaluate(() => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue());
  assert.ok(body.includes(' data-od-action="url:https://example.com/" data-od-action-tip="Read more"'), body);
}));

// After an edit on the canvas the debounced reload of the panes may still
// draw a new copy (a picture changed meanwhile), and on a busy machine it
// fires late: the selection the edit kept holds however late it comes. A
// line typed in the Body pane meanwhile moves things, and the heading's
// old place is not selected in the new copy.
test('the debounced reload after a canvas edit keeps the selection, late or not, unless the panes were typed in', LIMIT, async () => {
  const rows = [
    // [what happens after the edit, how late the debounce fires (ms), what is selected at the end]
    ['picture', 0, 'h1'],
    ['picture', 1500, 'h1'],
    ['typed', 0, null],
  ];
  for (const [meanwhile, late, expected] of rows) {
    await ownBrowser(async (browser) => {
      const page = await headingSelected(browser);
      const loads = await page.evaluate(() => window.__loads);
      const from = await reports(page);
      await press(page, 'insp-bold');
      await page.waitForFunction((n) => window.__loads === n + 1, loads);
      await heardSelect(page, from, 'h1');
      await page.evaluate((what) => {
        if (what === 'picture') {
          __host.hook('inline_slide_images', (args) => __host.answer('inline_slide_images', args.html + '<!-- the picture, changed -->'));
        } else {
          const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
          const at = cm.posFromIndex(cm.getValue().indexOf('<h1'));
          cm.replaceRange('<p>New</p>\n  ', at, at, '+input');
        }
      }, meanwhile);
      // A late timer fires after the clock has jumped past its time.
      if (late > 0) await page.clock.fastForward(500 + late);
      else await page.clock.runFor(500);
      await page.waitForFunction((n) => window.__loads === n + 2, loads);
      await still(page);
      // The new copy says what it selected once its bridge is ready, which
      // may be after its frame has loaded: one report for each copy.
      await page.waitForFunction((n) => window.__reports.length >= n + 2, from);
      const seen = await reportsSince(page, from);
      assert.deepEqual(seen.map((r) => r && r.tag), ['h1', expected], JSON.stringify([meanwhile, late, seen]));
    });
  }
});

// A click in the slide list reads that slide from the host; on a busy
// machine the person may click the heading before the answer comes. On the
// slide already open that is the same slide and the selection stays; on
// another slide nothing selected is anything there.
test('a heading clicked while a slide clicked in the list is read: kept on the same slide, dropped on another', LIMIT, () => ownBrowser(async (browser) => {
  const { page } = await editorPage(browser, { title: 'Reload', slides: [{ title: 'One', html: SLIDE }, { title: 'Two', html: SLIDE }] });
  for (const [index, expected] of [[0, 'h1'], [1, null]]) {
    await page.evaluate(() => __host.hold('get_slide_raw'));
    await page.evaluate((i) => document.querySelector('.slide-item[data-index="' + i + '"]').click(), index);
    await page.waitForFunction(() => __host.busy() > 0);
    await clickHeading(page);
    await page.evaluate(() => __host.release('get_slide_raw'));
    await page.waitForFunction((i) => Editor.currentSlideIndex === i, index);
    await still(page);
    assert.equal(await page.evaluate(() => Editor.canvasSelection && Editor.canvasSelection.tag), expected, 'slide ' + index);
  }
}));

// After an edit on the canvas the slide frame keeps the keys while it
// changes copies: for a moment they reach the copy on its way out, then
// the new copy before the canvas has heard from it. A save or an undo
// pressed then is the person's, and is done once the new copy is taken.
// What the copy on its way out sends crosses its port, which on a busy
// machine can be slower than the next copy's greeting: it still counts.
test('a save or an undo pressed in the slide while it changes copies is done', LIMIT, () => ownBrowser(async (browser) => {
  const rows = [
    // [the copy the keys reach, the keys, what they do]
    ['outgoing', 'Control+s', 'saved'],
    ['outgoing', 'Control+z', 'undone'],
    ['outgoing, heard after the next greets', 'Control+s', 'saved'],
    ['outgoing, heard after the next greets', 'Control+z', 'undone'],
    ['not yet heard', 'Control+s', 'saved'],
    ['not yet heard', 'Control+z', 'undone'],
  ];
  for (const [where, keys, effect] of rows) {
    const { page } = await editorPage(browser, { title: 'Reload', slides: [{ title: 'One', html: SLIDE }] });
    await clickHeading(page);
    const late = where === 'outgoing, heard after the next greets';
    await page.evaluate(([outgoing, slow]) => {
      const frame = document.getElementById('visual-preview');
      if (slow) {
        // The ports already greeted are held back from the canvas until
        // the next copy has greeted (its greeting and port are let
        // through), and then heard in their order.
        const greeted = new Set();
        window.__greetings = 0;
        window.addEventListener('message', (e) => {
          if (e.ports.length === 0) return;
          window.__greetings += 1;
          for (const p of e.ports) greeted.add(p);
        }, true);
        window.__slow = [];
        window.__holding = true;
        const slot = Object.getOwnPropertyDescriptor(MessagePort.prototype, 'onmessage');
        Object.defineProperty(MessagePort.prototype, 'onmessage', {
          configurable: true,
          get() { return slot.get.call(this); },
          set(fn) {
            const port = this;
            const held = (e) => (window.__holding ? window.__slow.push(() => fn.call(port, e)) : fn.call(port, e));
            slot.set.call(this, typeof fn === 'function' && !greeted.has(port) ? held : fn);
          },
        });
        window.__hear = () => {
          window.__holding = false;
          for (const heard of window.__slow.splice(0)) heard();
        };
      }
      if (outgoing) {
        // The next copy is kept from the frame, which goes on showing the old one.
        const slot = Object.getOwnPropertyDescriptor(HTMLIFrameElement.prototype, 'srcdoc');
        window.__held = null;
        Object.defineProperty(frame, 'srcdoc', {
          configurable: true,
          get() { return slot.get.call(this); },
          set(copy) { window.__held = copy; },
        });
        window.__let = () => {
          delete frame.srcdoc;
          frame.srcdoc = window.__held;
        };
      } else {
        // The canvas's welcome to the new copy is kept from it, with what
        // follows on that port: the copy has the keys and is not yet heard.
        const kept = [];
        const send = MessagePort.prototype.postMessage;
        window.__welcomes = 0;
        MessagePort.prototype.postMessage = function (message, ...rest) {
          if (message && message.type === 'welcome') window.__welcomes += 1;
          if (window.__welcomes > 0) kept.push([this, message, rest]);
          else send.call(this, message, ...rest);
        };
        window.__let = () => {
          MessagePort.prototype.postMessage = send;
          for (const [port, message, rest] of kept.splice(0)) send.call(port, message, ...rest);
        };
      }
    }, [where !== 'not yet heard', late]);
    const saves = await page.evaluate(() => __host.named('save_presentation').length);
    await press(page, 'insp-delete');
    if (where === 'not yet heard') {
      await page.waitForFunction(() => window.__welcomes === 1 && !window.__loaded.includes('Plan'));
    } else {
      await page.waitForFunction(() => typeof window.__held === 'string');
    }
    await page.keyboard.press(keys);
    if (late) await page.waitForFunction(() => window.__slow.length > 0);
    await page.evaluate(() => window.__let());
    if (late) {
      await page.waitForFunction(() => window.__greetings === 1);
      await page.evaluate(() => window.__hear());
    }
    const done = effect === 'saved'
      ? page.waitForFunction((n) => __host.named('save_presentation').length > n, saves)
      : page.waitForFunction(() => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue().includes('>Plan</h1>'));
    await done.catch((err) => {
      throw new Error(where + ', ' + keys + ': not ' + effect + ': ' + err.message);
    });
    await page.close();
  }
}));
