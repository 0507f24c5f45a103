'use strict';
// The shell's smaller widgets in a real engine: a remembered pane width,
// wheel zoom that keeps the spot under the pointer, a gallery's dropdown,
// the close question over a stand-in window, and the format module's
// notice and blocked controls. Saves build/ui-shots/close-question.png.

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
  await opened.page.waitForFunction(() => !!window.OvraFormats);
  return opened;
}

test('a pane opens at its remembered width held inside today\'s limits, and its handle answers the keys', LIMIT, async () => {
  const { page, pageErrors } = await widgets();
  const seen = await page.evaluate(() => {
    document.getElementById('stage').innerHTML = '<div id="h" class="pane-handle"></div><div id="h2" aria-label="Resize slide dock"></div>';
    const key = 'ovraoffice.pane.test.side';
    const css = () => document.documentElement.style.getPropertyValue('--pane-side');
    const out = {};
    const make = (extra) => Panes.resizable(Object.assign({
      handle: document.getElementById('h'), variable: '--pane-side', key: 'test.side', min: 150, max: 520, initial: 180,
    }, extra));
    const at = (stored, extra) => {
      if (stored === null) localStorage.removeItem(key);
      else localStorage.setItem(key, stored);
      const p = make(extra);
      const r = [p.width(), css(), localStorage.getItem(key)];
      p.destroy();
      return r;
    };
    out.opened = [at('900'), at('abc'), at(null), at('300'), at('20'), at('')];
    const h = document.getElementById('h');
    out.described = ['role', 'aria-orientation', 'aria-valuemin', 'aria-valuemax', 'aria-valuenow', 'tabindex', 'aria-label']
      .map((a) => h.getAttribute(a));
    const named = Panes.resizable({ handle: document.getElementById('h2'), key: 'other' });
    out.ownName = [document.getElementById('h2').getAttribute('aria-label'), named.width()];
    named.destroy();
    out.noHandle = Panes.resizable({ key: 'x' });
    return out;
  });
  assert.deepEqual(seen.opened, [
    [520, '520px', '900'],
    [180, '180px', 'abc'],
    [180, '180px', null],
    [300, '300px', '300'],
    [150, '150px', '20'],
    [180, '180px', ''],
  ]);
  assert.deepEqual(seen.described, ['separator', 'vertical', '150', '520', '180', '0', 'Resize panel']);
  assert.deepEqual(seen.ownName, ['Resize slide dock', 120]);
  assert.equal(seen.noHandle, null);

  // Keys, with the pane before the handle and after it.
  const keys = await page.evaluate(() => {
    const out = [];
    for (const edge of ['start', 'end']) {
      localStorage.setItem('ovraoffice.pane.k', '300');
      const h = document.getElementById('h');
      const p = Panes.resizable({ handle: h, key: 'k', min: 150, max: 520, initial: 180, edge });
      const press = (key, shiftKey) => {
        h.dispatchEvent(new KeyboardEvent('keydown', { key, shiftKey, bubbles: true, cancelable: true }));
        return [key + (shiftKey ? '+Shift' : ''), p.width(), localStorage.getItem('ovraoffice.pane.k')];
      };
      out.push([edge, press('ArrowRight', true), press('ArrowLeft'), press('End'), press('Home'), press('Enter')]);
      localStorage.setItem('ovraoffice.pane.k', '300');
      p.destroy();
    }
    return out;
  });
  assert.deepEqual(keys, [
    ['start', ['ArrowRight+Shift', 348, '348'], ['ArrowLeft', 332, '332'], ['End', 520, '520'], ['Home', 150, '150'], ['Enter', 180, '180']],
    ['end', ['ArrowRight+Shift', 252, '252'], ['ArrowLeft', 268, '268'], ['End', 520, '520'], ['Home', 150, '150'], ['Enter', 180, '180']],
  ]);

  // A drag is stored once, at its end; a double click forgets.
  await page.evaluate(() => {
    document.getElementById('stage').innerHTML = '<div id="h" style="position:absolute;left:300px;top:100px;width:6px;height:200px"></div>';
    localStorage.removeItem('ovraoffice.pane.drag');
    window.__writes = 0;
    const set = Storage.prototype.setItem;
    Storage.prototype.setItem = function (k, v) { if (k === 'ovraoffice.pane.drag') window.__writes += 1; return set.call(this, k, v); };
    window.__pane = Panes.resizable({ handle: document.getElementById('h'), key: 'drag', min: 100, max: 600, initial: 200 });
  });
  await page.mouse.move(303, 200);
  await page.mouse.down();
  assert.equal(await page.evaluate(() => document.documentElement.classList.contains('pane-resizing')), true);
  for (const x of [340, 400, 453]) await page.mouse.move(x, 210);
  assert.deepEqual(await page.evaluate(() => [window.__pane.width(), window.__writes]), [350, 0]);
  await page.mouse.up();
  assert.deepEqual(await page.evaluate(() => [window.__pane.width(), window.__writes, localStorage.getItem('ovraoffice.pane.drag'),
    document.documentElement.classList.contains('pane-resizing')]), [350, 1, '350', false]);
  await page.mouse.click(303, 200, { button: 'right' });
  assert.equal(await page.evaluate(() => window.__pane.width()), 350, 'a right click is no drag');
  await page.mouse.dblclick(303, 200);
  assert.deepEqual(await page.evaluate(() => [window.__pane.width(), localStorage.getItem('ovraoffice.pane.drag')]), [200, null]);

  // Storage that throws: still resizes.
  const locked = await page.evaluate(() => {
    Storage.prototype.getItem = () => { throw new Error('locked'); };
    Storage.prototype.setItem = () => { throw new Error('locked'); };
    const p = Panes.resizable({ handle: document.getElementById('h'), key: 'drag', min: 100, max: 600, initial: 220 });
    p.set(400);
    return [p.width(), Panes.remembered('drag')];
  });
  assert.deepEqual(locked, [400, null]);
  assert.deepEqual(pageErrors, []);
  await page.close();
});

test('Ctrl and the wheel zoom the application\'s view, never the page, and keep the spot under the pointer', LIMIT, async () => {
  const { page } = await widgets();
  const seen = await page.evaluate(() => {
    document.getElementById('stage').innerHTML =
      '<div id="scroll" style="position:absolute;left:50px;top:40px;width:400px;height:300px;overflow:auto">' +
      '<div id="content" style="width:2000px;height:2000px"></div></div>';
    const scroller = document.getElementById('scroll');
    let zoom = 100;
    let enabled = true;
    const sets = [];
    const later = [];
    document.addEventListener('wheel', (e) => later.push(e.defaultPrevented));
    const z = OvraWheelZoom.attach({
      get: () => zoom,
      set: (v, at) => { zoom = v; sets.push([Math.round(v * 1000) / 1000, at && at.x, at && at.y]); },
      min: 25, max: 400, scroller: () => scroller, enabled: () => enabled, isMac: false,
    });
    const wheel = (init) => {
      const e = new WheelEvent('wheel', Object.assign({ bubbles: true, cancelable: true, clientX: 150, clientY: 140 }, init));
      scroller.dispatchEvent(e);
      return e.defaultPrevented;
    };
    const out = {};
    scroller.scrollLeft = 100;
    scroller.scrollTop = 50;
    out.zoomIn = [wheel({ ctrlKey: true, deltaY: -100 }), zoom, scroller.scrollLeft, scroller.scrollTop];
    out.plain = [wheel({ deltaY: 100 }), zoom];
    zoom = 400;
    out.atLimit = [wheel({ ctrlKey: true, deltaY: -100 }), zoom, scroller.scrollLeft];
    enabled = false;
    out.declined = [wheel({ ctrlKey: true, deltaY: 100 }), zoom];
    enabled = true;
    out.later = later.slice();
    z.detach();
    out.detached = [wheel({ ctrlKey: true, deltaY: 100 }), zoom];
    out.sets = sets;
    return out;
  });
  // 110 %: the point (100, 100) inside the box, scrolled by (100, 50),
  // stays under the pointer: (100 + 100) * 1.1 - 100 = 120.
  assert.deepEqual(seen.zoomIn, [true, 110.00000000000001, 120, 65]);
  assert.deepEqual(seen.plain, [false, 110.00000000000001]);
  assert.deepEqual(seen.atLimit, [true, 400, 120]);
  assert.deepEqual(seen.declined, [true, 400]);
  // What the zoom took, the page's own wheel handlers never saw; a plain
  // scroll and a declined zoom go on to them.
  assert.deepEqual(seen.later, [false, true]);
  assert.deepEqual(seen.detached, [false, 400]);
  assert.deepEqual(seen.sets, [[110, 150, 140]]);
  await page.close();
});

test('a gallery builds its dropdown once, on opening, and closes on a click elsewhere or Escape', LIMIT, async () => {
  const { page } = await widgets();
  const seen = await page.evaluate(() => {
    document.getElementById('stage').innerHTML =
      '<div class="ribbon-menu" id="host"><div id="strip" class="labelled"></div><button id="more" type="button">More</button>' +
      '<div id="panel" class="hidden"></div></div><div id="strip2"></div><button id="more2" type="button"></button>' +
      '<div id="panel2" class="hidden"></div><p id="away">away</p>';
    const items = [
      { id: 'a', name: 'Alpha <b>', icon: '<svg viewBox="0 0 2 2"></svg>', category: 'One' },
      { id: 'b', name: 'Beta', category: 'Two' },
      { id: 'c', name: 'Gamma', category: 'One' },
      { id: 'd', name: 'Delta', category: 'Elsewhere' },
    ];
    const picked = [];
    const decorated = [];
    const $ = (id) => document.getElementById(id);
    const g = RibbonGallery.create({
      strip: $('strip'), expander: $('more'), panel: $('panel'), items, inline: 2, groups: ['One', 'Two', 'Empty'],
      onPick: (item) => picked.push(item.id), decorate: (el, item) => decorated.push(el.id + ':' + item.id),
    });
    const g2 = RibbonGallery.create({ strip: $('strip2'), expander: $('more2'), panel: $('panel2'), items, featured: ['c', 'a'], idPrefix: 'again-' });
    const before = document.body.innerHTML;
    const none = RibbonGallery.create({ strip: $('strip'), expander: $('more'), panel: $('panel') });
    const out = { none: none === null && document.body.innerHTML === before };
    out.strip = Array.from($('strip').children).map((b) => [b.id, b.title, b.getAttribute('aria-label'), b.textContent]);
    out.builtAtStart = $('panel').children.length;
    let outsideClicks = 0;
    document.addEventListener('click', () => { outsideClicks += 1; });
    $('more').click();
    out.open = [$('panel').classList.contains('hidden'), $('more').getAttribute('aria-expanded'), outsideClicks];
    out.panel = Array.from($('panel').children).map((e) => e.className + ' ' + (e.className === 'gallery-row'
      ? Array.from(e.children).map((t) => t.id + '/' + t.getAttribute('role') + '/' + t.querySelector('.gallery-label').textContent).join(',')
      : e.textContent));
    $('more').click();
    out.toggled = $('panel').classList.contains('hidden');
    g.open();
    g.close();
    g.open();
    out.builtOnce = $('panel').querySelectorAll('.gallery-tile').length;
    $('away').click();
    out.outside = $('panel').classList.contains('hidden');
    g.open();
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    out.escape = $('panel').classList.contains('hidden');
    g.open();
    $('tile-c').click();
    $('strip-a').click();
    out.picked = [picked, $('panel').classList.contains('hidden')];
    g2.open();
    const ids = Array.from(document.querySelectorAll('[id]')).map((e) => e.id);
    out.twice = ids.filter((id, i) => ids.indexOf(id) !== i);
    out.strip2 = Array.from($('strip2').children).map((b) => b.id);
    out.decorated = decorated;
    return out;
  });
  assert.equal(seen.none, true, 'no items: null, and nothing changed');
  assert.deepEqual(seen.strip, [
    ['strip-a', 'Alpha <b>', 'Alpha <b>', 'Alpha <b>'],
    ['strip-b', 'Beta', 'Beta', 'Beta'],
  ]);
  assert.equal(seen.builtAtStart, 0);
  assert.deepEqual(seen.open, [false, 'true', 0]);
  assert.deepEqual(seen.panel, [
    'gallery-group One',
    'gallery-row tile-a/menuitem/Alpha <b>,tile-c/menuitem/Gamma',
    'gallery-group Two',
    'gallery-row tile-b/menuitem/Beta',
  ]);
  assert.equal(seen.toggled, true);
  assert.equal(seen.builtOnce, 3);
  assert.equal(seen.outside, true);
  assert.equal(seen.escape, true);
  assert.deepEqual(seen.picked, [['c', 'a'], true]);
  assert.deepEqual(seen.twice, []);
  assert.deepEqual(seen.strip2, ['strip-again-c', 'strip-again-a']);
  assert.deepEqual(seen.decorated, ['strip-a:a', 'strip-b:b', 'tile-a:a', 'tile-c:c', 'tile-b:b']);
  await page.close();
});

// A stand-in for the shell's window: close requests as the shell hands
// them over, and what the guard did with them.
const STAND_IN = () => {
  window.__win = { handlers: [], destroyed: 0 };
  window.__OVRA_SHELL__ = {
    window: {
      getCurrentWindow: () => ({
        onCloseRequested: (h) => { window.__win.handlers.push(h); return Promise.resolve(() => {}); },
        destroy: () => { window.__win.destroyed += 1; return Promise.resolve(); },
      }),
    },
  };
  // Asks to close; answers whether the close was held back.
  window.__close = () => {
    let prevented = false;
    const event = { preventDefault: () => { prevented = true; } };
    const done = Promise.all(window.__win.handlers.map((h) => h(event)));
    return { prevented: () => prevented, done };
  };
};

test('closing with unsaved work asks, and each answer does what it says', LIMIT, async () => {
  const { page } = await widgets();
  await page.evaluate(STAND_IN);
  assert.equal(await page.evaluate(() => {
    const shell = window.__OVRA_SHELL__;
    delete window.__OVRA_SHELL__;
    const without = OvraCloseGuard.install({ isDirty: () => true });
    window.__OVRA_SHELL__ = shell;
    return without;
  }), false, 'no shell window, no guard');
  await page.evaluate(() => {
    window.__state = { dirty: true, saves: [], saveAnswer: true, discards: 0, throwDirty: false };
    const s = window.__state;
    OvraCloseGuard.install({
      what: 'presentation',
      isDirty: () => { if (s.throwDirty) throw new Error('broken'); return s.dirty; },
      save: () => { s.saves.push(s.saveAnswer); if (s.saveAnswer === 'throw') throw new Error('disk full'); return Promise.resolve(s.saveAnswer); },
      discard: () => { s.discards += 1; return Promise.reject(new Error('no recovery copy')); },
    });
  });
  const dialog = () => page.evaluate(() => {
    const d = document.querySelector('dialog.oo-close-guard');
    if (!d) return null;
    return {
      open: d.open,
      title: d.querySelector('.oo-close-guard-title').textContent,
      labelled: document.getElementById(d.getAttribute('aria-labelledby')) === d.querySelector('h2'),
      text: d.querySelector('p').textContent,
      buttons: Array.from(d.querySelectorAll('.oo-close-guard-actions button')).map((b) => b.className + ' ' + b.textContent),
      focus: document.activeElement.textContent,
    };
  });
  const request = () => page.evaluate(() => { window.__req = window.__close(); });
  const outcome = () => page.evaluate(async () => {
    await window.__req.done;
    return { prevented: window.__req.prevented(), destroyed: window.__win.destroyed, saves: window.__state.saves, discards: window.__state.discards };
  });

  await request();
  await page.waitForSelector('dialog.oo-close-guard');
  assert.deepEqual(await dialog(), {
    open: true,
    title: 'Unsaved changes',
    labelled: true,
    text: 'This presentation has changes that are not saved. Save them before closing?',
    buttons: ['oo-close-guard-save Save', "oo-close-guard-discard Don't save", 'oo-close-guard-cancel Cancel'],
    focus: 'Save',
  });
  fs.mkdirSync(SHOTS, { recursive: true });
  await page.screenshot({ path: path.join(SHOTS, 'close-question.png') });

  // [what, set up, how it is answered, outcome]
  const cases = [
    ['Cancel keeps the window', {}, (p) => p.click('.oo-close-guard-cancel'), { prevented: true, destroyed: 0, saves: [], discards: 0 }],
    ['Escape keeps the window', {}, (p) => p.keyboard.press('Escape'), { prevented: true, destroyed: 0, saves: [], discards: 0 }],
    ['a save that answers false keeps it', { saveAnswer: false }, (p) => p.click('.oo-close-guard-save'),
      { prevented: true, destroyed: 0, saves: [false], discards: 0 }],
    ['a save that throws keeps it', { saveAnswer: 'throw' }, (p) => p.click('.oo-close-guard-save'),
      { prevented: true, destroyed: 0, saves: [false, 'throw'], discards: 0 }],
    ['an isDirty that throws still asks', { throwDirty: true, saveAnswer: true }, (p) => p.click('.oo-close-guard-cancel'),
      { prevented: true, destroyed: 0, saves: [false, 'throw'], discards: 0 }],
    ['Don\'t save runs the discard step, whose failure does not keep the window', { throwDirty: false },
      (p) => p.click('.oo-close-guard-discard'), { prevented: true, destroyed: 1, saves: [false, 'throw'], discards: 1 }],
  ];
  let first = true;
  for (const [what, setUp, answer, want] of cases) {
    await page.evaluate((s) => Object.assign(window.__state, s), setUp);
    if (!first) await request();
    first = false;
    await page.waitForSelector('dialog.oo-close-guard');
    await answer(page);
    assert.deepEqual(await outcome(), want, what);
    assert.equal(await page.evaluate(() => document.querySelectorAll('dialog').length), 0, what + ': the dialog is gone');
  }
  // Once let go, a close passes untouched.
  await request();
  assert.deepEqual(await outcome(), { prevented: false, destroyed: 1, saves: [false, 'throw'], discards: 1 });
  await page.close();
});

test('a clean window closes unasked, and a save that works lets it go', LIMIT, async () => {
  const { page } = await widgets();
  await page.evaluate(STAND_IN);
  const seen = await page.evaluate(async () => {
    let dirty = false;
    let saved = 0;
    OvraCloseGuard.install({ isDirty: () => dirty, save: () => { saved += 1; return true; } });
    const clean = window.__close();
    await clean.done;
    const out = { clean: [clean.prevented(), window.__win.destroyed, document.querySelectorAll('dialog').length] };
    dirty = true;
    const busy = window.__close();
    await new Promise((r) => setTimeout(r, 0));
    // A second request while the question is up holds the window, once.
    const again = window.__close();
    await again.done;
    out.again = [again.prevented(), document.querySelectorAll('dialog').length];
    document.querySelector('.oo-close-guard-save').click();
    await busy.done;
    out.saved = [busy.prevented(), saved, window.__win.destroyed];
    out.asked = await Promise.all([
      [undefined, undefined], ['presentation', 'installing the update'],
    ].map(([what, action]) => {
      const p = OvraCloseGuard.ask(what, action);
      const text = document.querySelector('dialog p').textContent;
      document.querySelector('.oo-close-guard-discard').click();
      return p.then((answer) => [answer, text]);
    }));
    return out;
  });
  assert.deepEqual(seen.clean, [false, 0, 0]);
  assert.deepEqual(seen.again, [true, 1]);
  assert.deepEqual(seen.saved, [true, 1, 1]);
  assert.deepEqual(seen.asked, [
    ['discard', 'This document has changes that are not saved. Save them before closing?'],
    ['discard', 'This presentation has changes that are not saved. Save them before installing the update?'],
  ]);
  await page.close();
});

test('the loss notice asks before anything is lost, and answers without asking when nothing is', LIMIT, async () => {
  const { page } = await widgets();
  const read = () => page.evaluate(() => {
    const d = document.querySelector('dialog.oo-format-loss');
    return d && {
      classes: d.className,
      title: d.querySelector('.oo-format-loss-title').textContent,
      intro: d.querySelector('p').textContent,
      list: Array.from(d.querySelectorAll('li')).map((li) => li.textContent),
      buttons: Array.from(d.querySelectorAll('.oo-close-guard-actions button')).map((b) => b.className + ' ' + b.textContent),
      focus: document.activeElement.textContent,
    };
  });
  assert.equal(await page.evaluate(() => OvraFormats.confirmLoss({ intent: 'save', losses: [] })
    .then((a) => a + ' ' + document.querySelectorAll('dialog').length)), 'go 0');

  const cases = [
    ['saving over the PowerPoint file',
      { intent: 'save', losses: [{ label: 'Animations', reason: 'Not kept.' }], sentences: ['Slide 2 <b>loses</b> its animations.'],
        fileLabel: 'PowerPoint file', offerCopy: false },
      { classes: 'oo-close-guard oo-format-loss', title: 'Before this replaces the PowerPoint file',
        intro: 'Saving writes this document over the file, and the file as it is now is replaced. About what goes in:',
        list: ['Slide 2 <b>loses</b> its animations.'],
        buttons: ['oo-close-guard-discard Save over it', 'oo-close-guard-cancel Cancel'], focus: 'Save over it' },
      '.oo-close-guard-discard', 'go'],
    ['a format change, with a copy offered',
      { losses: [{ label: 'Comments', count: 3, reason: 'Comments are not written yet.' }], offerCopy: true, targetLabel: 'Word (.docx)' },
      { classes: 'oo-close-guard oo-format-loss', title: 'Before the format changes', intro: 'Saved as Word (.docx), about what goes in:',
        list: ['Comments (3): Comments are not written yet, so it would be left out.'],
        buttons: ['oo-close-guard-save Save as another file', 'oo-close-guard-discard Continue', 'oo-close-guard-cancel Cancel'],
        focus: 'Save as another file' },
      '.oo-close-guard-save', 'copy'],
    ['a change to an unnamed format, left with Escape',
      { losses: [{ label: 'Macros', reason: 'No scripts.' }] },
      { classes: 'oo-close-guard oo-format-loss', title: 'Before the format changes', intro: 'Saved as the new format, about what goes in:',
        list: ['Macros: No scripts, so it would be left out.'],
        buttons: ['oo-close-guard-discard Continue', 'oo-close-guard-cancel Cancel'], focus: 'Continue' },
      'Escape', 'cancel'],
  ];
  for (const [what, request, want, answer, result] of cases) {
    await page.evaluate((r) => { window.__answer = OvraFormats.confirmLoss(r); }, request);
    await page.waitForSelector('dialog.oo-format-loss');
    assert.deepEqual(await read(), want, what);
    if (answer === 'Escape') await page.keyboard.press('Escape');
    else await page.click(answer);
    assert.deepEqual(await page.evaluate(async () => [await window.__answer, document.querySelectorAll('dialog').length]), [result, 0], what);
  }
  assert.deepEqual(await page.evaluate(async () => {
    const asked = [];
    OvraFormats.setPrompt((r) => { asked.push(r.intent); return 'cancel'; });
    const a = await OvraFormats.confirmLoss({ intent: 'save', sentences: ['x'], losses: [{ label: 'x', reason: 'y' }] });
    OvraFormats.setPrompt(null);
    return [a, asked, document.querySelectorAll('dialog').length];
  }), ['cancel', ['save'], 0]);
  await page.close();
});

test('a chosen format puts its controls out of reach, and the family\'s own format gives them back exactly', LIMIT, async () => {
  const { page } = await widgets();
  const seen = await page.evaluate(async () => {
    OvraFormats.register('page', {
      formats: [
        { id: 'page', label: 'OvraPage', ext: 'ovpg', own: true, description: 'Everything' },
        { id: 'docx', label: 'Word', ext: 'docx', description: 'For Word users', capabilities: { features: [
          { id: 'tables', label: 'Tables', state: 'carried' },
          { id: 'comments', label: 'Comments', state: 'writer-gap', reason: 'Comments are not written yet.', detect: '.comment' },
          { id: 'charts', label: 'Charts', state: 'unverified', note: 'Not tried.', undetectable: 'drawn' },
        ] } },
        { id: 'odt', label: 'OpenDocument', ext: 'odt', status: 'coming' },
      ],
    });
    const stage = document.getElementById('stage');
    stage.innerHTML =
      '<button id="b1" data-feature="comments" title="Add a comment" aria-describedby="help">Comment</button>' +
      '<button id="b2" data-feature="typo">Typo</button>' +
      '<button id="b3" data-feature="comments" disabled>Already off</button>' +
      '<button id="b4" data-feature="tables">Table</button>' +
      '<div id="m1" role="menuitem" tabindex="0" data-feature="comments">Comment item</div>' +
      '<span id="help">Adds a note</span><div id="picker"></div><span id="status" class="oo-format-status"></span>';
    const $ = (id) => document.getElementById(id);
    const look = () => ['b1', 'b2', 'b3', 'b4', 'm1'].map((id) => {
      const el = $(id);
      return [id, el.getAttribute('title'), el.getAttribute('aria-describedby'), el.getAttribute('aria-disabled'),
        el.disabled === undefined ? null : el.disabled, el.classList.contains('oo-format-blocked')];
    });
    const told = [];
    const clicks = [];
    for (const id of ['b4', 'm1']) $(id).addEventListener('click', () => clicks.push(id));
    const out = { before: look() };
    out.first = OvraFormats.apply(stage, 'page', 'docx', { onBlocked: (reason, feature) => told.push(feature + ': ' + reason) });
    out.again = OvraFormats.apply(stage, 'page', 'docx');
    out.blocked = look();
    out.reasons = Array.from(stage.querySelectorAll('.oo-visually-hidden')).map((e) => e.id + ' ' + e.textContent);
    $('m1').click();
    $('b4').click();
    $('m1').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
    // The application's own code enabling a blocked control does not bring it back.
    $('b1').disabled = false;
    await new Promise((r) => setTimeout(r, 0));
    out.reEnabled = $('b1').disabled;
    // A control drawn later is put out of reach at once.
    const stop = OvraFormats.watch(stage, 'page', () => 'docx');
    const late = document.createElement('div');
    late.innerHTML = '<button id="late" data-feature="comments">Late</button>';
    stage.appendChild(late);
    await new Promise((r) => setTimeout(r, 0));
    out.late = [$('late').disabled, $('late').title];
    stop();
    out.own = OvraFormats.apply(stage, 'page', 'page');
    out.after = look();
    out.told = told;
    out.clicks = clicks;
    out.found = OvraFormats.findInDocument(stage, 'page', 'docx');
    out.unchecked = OvraFormats.notChecked([stage], 'page', 'docx');
    out.none = OvraFormats.apply(null, 'page', 'docx');

    const chose = [];
    const picker = OvraFormats.mountPicker($('picker'), { app: 'page', onChoose: (id) => chose.push(id) });
    const cards = () => Array.from($('picker').children).map((c) => [c.dataset.format, c.getAttribute('role'), c.getAttribute('aria-checked'),
      c.getAttribute('aria-disabled'), c.textContent]);
    out.picker = [$('picker').getAttribute('role'), $('picker').getAttribute('aria-label'), cards(), picker.selected()];
    $('picker').querySelector('[data-format="odt"]').click();
    $('picker').querySelector('[data-format="docx"]').click();
    out.picked = [chose, picker.selected(), cards().map((c) => c[2])];
    const tracker = OvraFormats.track('page', 'page');
    const unbind = OvraFormats.bindLabel($('status'), 'page', tracker);
    const labels = [$('status').textContent];
    tracker.set('docx');
    labels.push($('status').textContent);
    unbind();
    tracker.reset('page');
    labels.push($('status').textContent);
    out.labels = labels;
    return out;
  });
  const restored = [
    ['b1', 'Add a comment', 'help', null, false, false],
    ['b2', null, null, null, false, false],
    ['b3', null, null, null, true, false],
    ['b4', null, null, null, false, false],
    ['m1', null, null, null, null, false],
  ];
  assert.deepEqual(seen.before, restored);
  assert.deepEqual(seen.first, { blocked: 4, unknown: ['typo'] });
  assert.deepEqual(seen.again, { blocked: 4, unknown: ['typo'] });
  const why = 'Comments are not written yet.';
  const typo = 'This control is not in the Word (.docx) feature list yet.';
  assert.deepEqual(seen.blocked, [
    ['b1', why, 'oo-format-reason-0', 'true', true, true],
    ['b2', typo, 'oo-format-reason-1', 'true', true, true],
    ['b3', why, 'oo-format-reason-0', 'true', true, true],
    ['b4', null, null, null, false, false],
    ['m1', why, 'oo-format-reason-0', 'true', null, true],
  ]);
  assert.deepEqual(seen.reasons, ['oo-format-reason-0 ' + why, 'oo-format-reason-1 ' + typo]);
  assert.equal(seen.reEnabled, true);
  assert.deepEqual(seen.late, [true, why]);
  assert.deepEqual(seen.own, { blocked: 0, unknown: [] });
  assert.deepEqual(seen.after, restored, 'every tooltip, description and enabled state as it was');
  assert.deepEqual(seen.told, ['comments: ' + why]);
  assert.deepEqual(seen.clicks, ['b4'], 'a blocked item\'s own listeners never hear the click');
  assert.deepEqual(seen.found, []);
  assert.deepEqual(seen.unchecked, []);
  assert.deepEqual(seen.none, { blocked: 0, unknown: [] });
  assert.deepEqual(seen.picker, ['radiogroup', 'Document format', [
    ['page', 'radio', 'true', null, 'OvraPage.ovpgEverything'],
    ['docx', 'radio', 'false', null, 'Word.docxFor Word users'],
    ['odt', 'radio', 'false', 'true', 'OpenDocument.odtWorking in this format comes after Word.'],
  ], 'page']);
  assert.deepEqual(seen.picked, [['docx'], 'docx', ['false', 'true', 'false']]);
  assert.deepEqual(seen.labels, ['OvraPage (.ovpg)', 'Word (.docx)', 'Word (.docx)']);
  await page.close();
});
