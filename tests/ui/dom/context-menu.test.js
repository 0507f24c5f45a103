'use strict';
// The right-click menu in a real engine: what right-clicking shows on
// fields and on everything else, the text menu's reasons and what its
// items do, the keys, a late answer, the touch rules, and a frame's menu
// drawn in the top window. Saves build/ui-shots/context-menu.png.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startBrowser } = require('../lib/browser.js');

const SHOTS = process.env.OVRA_UI_SHOTS || path.resolve(__dirname, '../../../build/ui-shots');
const LIMIT = { timeout: 60000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

async function widgets() {
  const opened = await browser.open('/fixtures/shell-widgets.html');
  await opened.page.waitForFunction(() => !!window.ContextMenu);
  return opened;
}

// What the open menus show: per menu its items as "Label", "Label (reason)"
// or "---", and the focused item's label.
const menus = (page) => page.evaluate(() => ({
  menus: Array.from(document.querySelectorAll('.context-menu')).map((m) => Array.from(m.children).map((e) => {
    if (e.getAttribute('role') === 'separator') return '---';
    const label = e.querySelector('.context-menu-label').textContent;
    const why = e.getAttribute('aria-disabled') === 'true' ? ' (' + (e.title || 'off') + ')' : '';
    return label + why;
  })),
  focus: document.activeElement && document.activeElement.classList.contains('context-menu-item')
    ? document.activeElement.querySelector('.context-menu-label').textContent
    : null,
}));

const rightClick = async (page, selector) => {
  const box = await page.locator(selector).boundingBox();
  await page.mouse.click(box.x + 5, box.y + 5, { button: 'right' });
};

// The right-click's own event without its press, which would move the
// caret: the menu for a selection made beforehand.
const menuOn = (page, selector) => page.evaluate((sel) => {
  const el = document.querySelector(sel);
  const r = el.getBoundingClientRect();
  el.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: r.left + 5, clientY: r.top + 5 }));
}, selector);

test('right-clicking a field gives the text menu with its reasons, and anything else nothing', LIMIT, async () => {
  const { page, pageErrors } = await widgets();
  await page.evaluate(() => {
    document.getElementById('stage').innerHTML =
      '<input id="plain" value="some words"> <input id="ro" readonly value="fixed"> ' +
      '<input id="secret" type="password" value="hunter2"> <input id="find" type="search" value="talk"> ' +
      '<input id="tick" type="checkbox"> <button id="go" type="button">Go</button> ' +
      '<input id="num" type="number" value="3"> <input id="range" type="range"> ' +
      '<div id="area" contenteditable="true">An <b id="bold">editable</b> area</div> <p id="still">Plain text</p>';
    window.__prevented = [];
    window.addEventListener('contextmenu', (e) => window.__prevented.push(e.defaultPrevented));
    ContextMenu.install({ label: 'Deck' });
    document.getElementById('plain').setSelectionRange(0, 4);
    document.getElementById('ro').setSelectionRange(0, 5);
  });
  const TEXT = (cut, copy, paste) => [cut, copy, paste, '---', 'Select All'];
  const CANNOT = 'This field cannot be edited.';
  const SECRET = 'A password is not copied out of its field.';
  const cases = [
    ['#plain', TEXT('Cut', 'Copy', 'Paste'), 'Cut'],
    ['#ro', TEXT('Cut (' + CANNOT + ')', 'Copy', 'Paste (' + CANNOT + ')'), 'Copy'],
    ['#secret', TEXT('Cut (' + SECRET + ')', 'Copy (' + SECRET + ')', 'Paste'), 'Paste'],
    ['#find', TEXT('Cut (Select some text to cut it.)', 'Copy (Select some text to copy it.)', 'Paste'), 'Paste'],
    ['#num', TEXT('Cut (Select some text to cut it.)', 'Copy (Select some text to copy it.)', 'Paste'), 'Paste'],
    ['#bold', TEXT('Cut (Select some text to cut it.)', 'Copy (Select some text to copy it.)', 'Paste'), 'Paste'],
    ['#tick', null],
    ['#go', null],
    ['#range', null],
    ['#still', null],
  ];
  for (const [selector, want, focus] of cases) {
    if (want && selector !== '#find') await menuOn(page, selector);
    else await rightClick(page, selector);
    const seen = await menus(page);
    if (want) {
      assert.deepEqual(seen, { menus: [want], focus }, selector);
      await page.keyboard.press('Escape');
    } else {
      assert.deepEqual(seen.menus, [], selector + ' shows nothing');
    }
  }
  const label = await page.evaluate(() => {
    ContextMenu.open([{ label: 'x' }], { label: 'Deck' });
    return document.querySelector('.context-menu').getAttribute('aria-label');
  });
  assert.equal(label, 'Deck');
  assert.ok((await page.evaluate(() => window.__prevented)).every(Boolean), 'the engine\'s menu is never let through');
  // A right-click an application handler took is left alone.
  const left = await page.evaluate(() => {
    ContextMenu.close();
    const go = document.getElementById('go');
    go.addEventListener('contextmenu', (e) => {
      e.preventDefault();
      ContextMenu.open([{ label: 'Own menu' }], { x: 10, y: 10 });
    });
    go.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 5, clientY: 5 }));
    return Array.from(document.querySelectorAll('.context-menu-label')).map((e) => e.textContent);
  });
  assert.deepEqual(left, ['Own menu']);
  assert.deepEqual(pageErrors, []);
  await page.close();
});

test('the text items act on the field, and a refused clipboard read says how to paste', LIMIT, async () => {
  const { page } = await widgets();
  await page.evaluate(() => {
    document.getElementById('stage').innerHTML =
      '<input id="field" value="hello world"> <div id="area" contenteditable="true">one two</div>';
    window.__clip = { text: 'pasted', refuse: false, written: [] };
    Object.defineProperty(navigator, 'clipboard', {
      configurable: true,
      value: {
        readText: () => (window.__clip.refuse ? Promise.reject(new DOMException('no', 'NotAllowedError')) : Promise.resolve(window.__clip.text)),
        writeText: (t) => { window.__clip.written.push(t); return Promise.resolve(); },
      },
    });
    window.__inputs = [];
    document.getElementById('field').addEventListener('input', (e) => window.__inputs.push([e.inputType, e.data]));
    ContextMenu.install({});
  });
  const choose = async (selector, label, before) => {
    if (before) await page.evaluate(before);
    await menuOn(page, selector);
    await page.locator('.context-menu-item', { hasText: label }).click();
    await page.waitForFunction(() => !ContextMenu.isOpen());
  };
  await choose('#field', 'Paste', () => document.getElementById('field').setSelectionRange(6, 11));
  await page.waitForFunction(() => document.getElementById('field').value !== 'hello world');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('field').value, window.__inputs,
    document.getElementById('field').selectionStart]), ['hello pasted', [['insertFromPaste', 'pasted']], 12]);

  await choose('#field', 'Select All');
  assert.deepEqual(await page.evaluate(() => {
    const f = document.getElementById('field');
    return [document.activeElement === f, f.selectionStart, f.selectionEnd];
  }), [true, 0, 12]);

  // An editable area gets back the selection the menu took away.
  await choose('#area', 'Select All');
  assert.equal(await page.evaluate(() => String(getSelection())), 'one two');
  await page.evaluate(() => {
    const r = document.createRange();
    const text = document.getElementById('area').firstChild;
    r.setStart(text, 4);
    r.setEnd(text, 7);
    getSelection().removeAllRanges();
    getSelection().addRange(r);
  });
  await choose('#area', 'Paste');
  await page.waitForFunction(() => document.getElementById('area').textContent !== 'one two');
  assert.equal(await page.evaluate(() => document.getElementById('area').textContent), 'one pasted');

  await choose('#field', 'Paste', () => { window.__clip.refuse = true; document.getElementById('field').select(); });
  await page.waitForFunction(() => document.getElementById('context-menu-live'));
  assert.deepEqual(await page.evaluate(() => {
    const live = document.getElementById('context-menu-live');
    return [live.textContent, live.getAttribute('role'), live.className, document.getElementById('field').value];
  }), ['This window cannot read the clipboard. Paste with Ctrl+V.', 'status', 'context-menu-live', 'hello pasted']);
  await page.close();
});

test('keys move through the menu, open and close submenus, and give the focus back', LIMIT, async () => {
  const { page } = await widgets();
  await page.evaluate(() => {
    document.getElementById('stage').innerHTML = '<button id="origin" type="button">origin</button>';
    document.getElementById('origin').focus();
    window.__ran = [];
    const run = (name) => () => window.__ran.push(name);
    window.__items = [
      { label: 'Alpha', icon: 'cut', shortcut: 'Mod+X', action: run('Alpha') },
      { separator: true },
      { label: 'Beta', disabled: 'Beta is off.', action: run('Beta') },
      { label: 'Order', icon: 'arrange', submenu: [
        { label: 'Front', action: run('Front') }, { separator: true }, { label: 'Back', action: run('Back') }] },
      { separator: true },
      { separator: true },
      { label: 'Bravo', action: run('Bravo') },
      { separator: true },
    ];
    window.__open = () => ContextMenu.open(window.__items, { x: 40, y: 40, label: 'Test' });
  });
  const focus = async () => (await menus(page)).focus;
  const count = async () => (await menus(page)).menus.length;
  await page.evaluate(() => window.__open());
  assert.deepEqual((await menus(page)).menus, [['Alpha', '---', 'Beta (Beta is off.)', 'Order', '---', 'Bravo']]);
  const steps = [
    // [key, focused label after, open menus after]
    ['ArrowDown', 'Beta', 1],
    ['ArrowDown', 'Order', 1],
    ['ArrowDown', 'Bravo', 1],
    ['ArrowDown', 'Alpha', 1],
    ['ArrowUp', 'Bravo', 1],
    ['Home', 'Alpha', 1],
    ['End', 'Bravo', 1],
    ['b', 'Beta', 1],
    ['B', 'Bravo', 1],
    ['o', 'Order', 1],
    ['ArrowRight', 'Front', 2],
    ['ArrowDown', 'Back', 2],
    ['ArrowDown', 'Front', 2],
    ['ArrowLeft', 'Order', 1],
    ['ArrowLeft', 'Order', 1],
    ['Enter', 'Front', 2],
    ['Escape', 'Order', 1],
  ];
  for (const [key, want, open] of steps) {
    await page.keyboard.press(key);
    assert.deepEqual([await focus(), await count()], [want, open], 'after ' + key);
  }
  assert.equal(await page.evaluate(() => document.querySelector('[aria-haspopup="menu"]').getAttribute('aria-expanded')), 'false');
  await page.keyboard.press('Escape');
  assert.deepEqual([await count(), await page.evaluate(() => document.activeElement.id)], [0, 'origin']);

  // Tab closes too; a disabled item does nothing; an item runs once the
  // menu has closed and the focus has gone back.
  await page.evaluate(() => window.__open());
  await page.keyboard.press('Tab');
  assert.deepEqual([await count(), await page.evaluate(() => document.activeElement.id)], [0, 'origin']);
  await page.evaluate(() => window.__open());
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press(' ');
  assert.equal(await count(), 1, 'a disabled item keeps the menu');
  await page.keyboard.press('End');
  await page.keyboard.press('Enter');
  assert.deepEqual([await count(), await page.evaluate(() => [document.activeElement.id, window.__ran])], [0, ['origin', ['Bravo']]]);

  // The pointer: moving onto a submenu's item opens it without taking the
  // focus in; a click runs an item; a press outside closes all.
  await page.evaluate(() => window.__open());
  await page.locator('.context-menu-item', { hasText: 'Order' }).hover();
  assert.deepEqual([await focus(), await count()], ['Order', 2]);
  await page.locator('.context-menu-item', { hasText: 'Back' }).click();
  assert.deepEqual(await page.evaluate(() => window.__ran), ['Bravo', 'Back']);
  await page.evaluate(() => window.__open());
  await page.mouse.click(600, 500);
  assert.equal(await count(), 0);
  assert.equal(await page.evaluate(() => ContextMenu.open([{ separator: true }, null])), null, 'nothing to show');

  fs.mkdirSync(SHOTS, { recursive: true });
  await page.evaluate(() => window.__open());
  await page.locator('.context-menu-item', { hasText: 'Order' }).hover();
  await page.screenshot({ path: path.join(SHOTS, 'context-menu.png') });
  await page.close();
});

test('only the newest right-click\'s answer is shown', LIMIT, async () => {
  const { page } = await widgets();
  const shown = await page.evaluate(async () => {
    let release;
    const slow = new Promise((resolve) => { release = resolve; });
    let calls = 0;
    ContextMenu.install({
      provide: () => {
        calls += 1;
        if (calls === 1) return slow;
        if (calls === 2) return [{ label: 'Second' }];
        return Promise.reject(new Error('nothing here'));
      },
    });
    const click = (x) => document.body.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: x, clientY: 20 }));
    const labels = () => Array.from(document.querySelectorAll('.context-menu-label')).map((e) => e.textContent);
    click(20);
    click(40);
    release([{ label: 'First' }]);
    await slow;
    await new Promise((r) => setTimeout(r, 0));
    const after = labels();
    click(60);
    await new Promise((r) => setTimeout(r, 0));
    return [after, labels()];
  });
  // A refused answer over no field shows nothing, and the earlier menu
  // has gone with the new offer's press.
  assert.deepEqual(shown, [['Second'], ['Second']]);
  await page.close();
});

test('a menu opened by touch survives what a finger and a rising keyboard do', LIMIT, async () => {
  const { page } = await widgets();
  await page.setViewportSize({ width: 1000, height: 700 });
  const open = (touch) => page.evaluate((t) => ContextMenu.open([{ label: 'One' }], { x: 30, y: 30, touch: t }), touch);
  const isOpen = () => page.evaluate(() => ContextMenu.isOpen());
  const cases = [
    // [touch, what happens, still open]
    [true, () => page.setViewportSize({ width: 1000, height: 500 }), true],
    [true, () => page.evaluate(() => window.dispatchEvent(new Event('blur'))), true],
    [true, () => page.evaluate(() => document.dispatchEvent(new Event('scroll'))), true],
    [true, () => page.setViewportSize({ width: 800, height: 500 }), false],
    [false, () => page.setViewportSize({ width: 800, height: 400 }), false],
    [false, () => page.evaluate(() => window.dispatchEvent(new Event('blur'))), false],
    [false, () => page.evaluate(() => document.dispatchEvent(new Event('scroll'))), false],
  ];
  await page.evaluate(() => {
    window.__seen = 0;
    const seen = () => { window.__seen += 1; };
    window.addEventListener('resize', seen);
    window.addEventListener('blur', seen);
    document.addEventListener('scroll', seen, true);
  });
  for (const [touch, happen, want] of cases) {
    await open(touch);
    await page.evaluate(() => { window.__seen = 0; });
    await happen();
    await page.waitForFunction(() => window.__seen > 0);
    assert.equal(await isOpen(), want, (touch ? 'touch ' : 'mouse ') + happen.toString());
    await page.evaluate(() => ContextMenu.close());
  }
  await page.close();
});

test('a frame\'s menu is drawn in the top window where the pointer is, scaled with the frame', LIMIT, async () => {
  const { page } = await widgets();
  const at = await page.evaluate(async () => {
    const frame = document.createElement('iframe');
    frame.style.cssText = 'position:absolute;left:100px;top:80px;width:800px;height:400px;border:0;' +
      'transform:scale(0.5);transform-origin:0 0';
    frame.srcdoc = '<body style="margin:0"><p id="t" contenteditable="true">slide text</p></body>';
    await new Promise((r) => { frame.onload = r; document.body.appendChild(frame); });
    const doc = frame.contentDocument;
    ContextMenu.install({ doc, frame, provide: () => [{ label: 'Inside' }] });
    doc.getElementById('t').dispatchEvent(new doc.defaultView.MouseEvent('contextmenu',
      { bubbles: true, cancelable: true, clientX: 200, clientY: 100 }));
    const menu = document.querySelector('.context-menu');
    return { left: menu.style.left, top: menu.style.top, inTop: menu.ownerDocument === document, inFrame: !!doc.querySelector('.context-menu') };
  });
  assert.deepEqual(at, { left: '200px', top: '130px', inTop: true, inFrame: false });
  await page.close();
});
