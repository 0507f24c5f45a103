'use strict';
// The slide's right-click menu on the main page, in headless Chromium over
// the browser stand-in deck: the menu other modules build through
// `DeckContextMenus.canvas` is the one a real right-click in the slide
// frame opens, item for item, with the ribbon's pressed buttons shown on
// and the two sentences for what cannot be done.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');
const { canvasSettled } = require('../lib/canvas-frame.js');
const { editorPage } = require('../lib/editor-page.js');

const LIMIT = { timeout: 240000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

const PIXEL = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg==';

// A heading made bold by a weight of 600, a plain paragraph and a picture.
const SLIDE = '<!DOCTYPE html>\n<html>\n<head>\n<style>\nbody { margin: 0; }\n' +
  '.slide { position: relative; width: 100vw; height: 100vh; box-sizing: border-box; padding: 3vmin; font: 4vmin sans-serif; }\n' +
  'h1 { margin: 0 0 2vmin; font-size: 8vmin; font-weight: normal; }\np { width: 40vmin; }\n</style>\n</head>\n<body>\n' +
  '<div class="slide">\n  <h1 style="font-weight: 600">Quarterly review</h1>\n  <p class="plain">Plain words</p>\n' +
  '  <img src="' + PIXEL + '" alt="dot" style="width: 10vmin; height: 6vmin">\n</div>\n</body>\n</html>\n';

// A menu as lines: "Label", "Label [on]", "Label (why not)", a submenu
// after " > ", a separator as "---". The frame's last right-click report
// is kept in `__report`: the reports cross a port the canvas takes for
// each copy, so every handler set on a port is watched, from before the
// first copy.
function installShape(page) {
  return page.evaluate(() => {
    const slot = Object.getOwnPropertyDescriptor(MessagePort.prototype, 'onmessage');
    Object.defineProperty(MessagePort.prototype, 'onmessage', {
      configurable: true,
      get: slot.get,
      set(fn) {
        slot.set.call(this, typeof fn !== 'function' ? fn : function (e) {
          const d = e.data;
          if (d && d.source === 'ovradeck-canvas' && d.type === 'contextmenu') window.__report = d.payload;
          return fn.call(this, e);
        });
      },
    });
    window.__shape = (items) => items.map((i) => (i.separator ? '---'
      : i.label + (i.checked ? ' [on]' : '') + (i.disabled ? ' (' + i.disabled + ')' : '') +
        (i.submenu ? ' > ' + window.__shape(i.submenu).join(', ') : '')));
  });
}

async function frameBox(page, selector) {
  const b = await page.frameLocator('#visual-preview').locator(selector).first().boundingBox();
  return { x: b.x + Math.min(8, b.width / 2), y: b.y + b.height / 2 };
}

// A right-click at a point of the frame, once the canvas shows its last
// copy: answers the items of the menu it opened.
async function rightClick(page, at) {
  const before = await page.evaluate(() => __menus.length);
  await page.mouse.click(at.x, at.y, { button: 'right' });
  await page.waitForFunction((n) => __menus.length > n && __menus[__menus.length - 1].options.label === 'Slide', before);
  return page.evaluate(() => window.__shape(__menus[__menus.length - 1].items));
}

const CASES = [
  {
    name: 'the bold heading, its text edited',
    async setUp(page) {
      const at = await frameBox(page, 'h1');
      await page.mouse.dblclick(at.x, at.y);
      await page.frameLocator('#visual-preview').locator('h1[contenteditable]').waitFor();
      return { at, editable: true };
    },
    has: [
      'Font > Bold [on], Italic, Underline, Strikethrough, Bigger text, Smaller text',
    ],
  },
  {
    name: 'the plain paragraph, its text edited',
    async setUp(page) {
      const at = await frameBox(page, 'p.plain');
      await page.mouse.dblclick(at.x, at.y);
      await page.frameLocator('#visual-preview').locator('p.plain[contenteditable]').waitFor();
      return { at, editable: true };
    },
    has: ['Font > Bold, Italic, Underline, Strikethrough, Bigger text, Smaller text'],
  },
  {
    name: 'the heading selected as one object',
    async setUp(page) {
      return { at: await frameBox(page, 'h1'), editable: false };
    },
    has: ['Edit text', 'Group (This is not available here.)', 'Ungroup (This is not available here.)', 'Delete shape'],
    lacks: ['Font'],
  },
  {
    name: 'the picture selected',
    async setUp(page) {
      return { at: await frameBox(page, 'img'), editable: false };
    },
    has: ['Select parent element', 'Delete picture'],
    lacks: ['Edit text', 'Delete shape'],
  },
  {
    name: 'nothing selected: the slide tried out in Preview',
    async setUp(page) {
      await page.evaluate(() => document.getElementById('view-preview').click());
      await page.waitForFunction(() => Editor.canvasSelection === null);
      return { at: await frameBox(page, 'p.plain'), editable: false };
    },
    has: [
      'Edit text (Click an element on the slide first.)',
      'Cut (Click an element on the slide first.)',
      'Group (Click an element on the slide first.)',
      'Delete shape (Click an element on the slide first.)',
    ],
  },
];

test('the slide\'s menu: one builder for other modules and the right-click, the ribbon\'s on states, its refusals', LIMIT, async () => {
  for (const c of CASES) {
    const { page, pageErrors } = await editorPage(browser, { title: 'Menus', slides: [{ title: 'One', html: SLIDE }] },
      { beforeOpen: installShape });
    await canvasSettled(page);
    const { at, editable } = await c.setUp(page);
    await canvasSettled(page);
    const shown = await rightClick(page, at);
    const built = await page.evaluate(() => window.__shape(DeckContextMenus.canvas(window.__report)));
    assert.equal(await page.evaluate(() => window.__report.editable), editable, c.name);
    assert.deepEqual(built, shown, c.name + ': the builder and the right-click agree');
    for (const line of c.has || []) assert.ok(shown.includes(line), c.name + ': ' + line + ' in\n' + shown.join('\n'));
    for (const label of c.lacks || []) {
      assert.ok(!shown.some((l) => l === label || l.startsWith(label + ' ')), c.name + ': no ' + label + ' in\n' + shown.join('\n'));
    }
    assert.deepEqual(pageErrors, [], c.name);
    await page.close();
  }
});
