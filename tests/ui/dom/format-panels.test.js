'use strict';
// The ribbon's formatting and arranging controls, the Outline pane, the
// Selection pane and the table picker on the main page, in headless
// Chromium over the browser stand-in deck: each control is used on an
// object picked with the pointer, the Body pane's text is checked around
// the changed element (every byte outside it stays), and one undo gives the
// text back byte for byte.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');
const { canvasSettled } = require('../lib/canvas-frame.js');
const { editorPage } = require('../lib/editor-page.js');

const LIMIT = { timeout: 300000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });


const STYLE = `body { margin: 0; }
.slide { position: relative; width: 100vw; height: 100vh; box-sizing: border-box; padding: 3vmin; font: 3vmin sans-serif; }
h1 { margin: 0 0 1vmin; font-size: 2.2vmin; }
p { margin: 0 0 1vmin; width: 40vmin; }
.box { width: 10vmin; height: 6vmin; margin: 0; background: #dde; }
td, th { padding: 0.5vmin 2vmin; border: 1px solid #999; }`;

// What a hand-written slide has: a self-closed line break, unquoted
// attributes and an entity, none of which an edit elsewhere may touch.
const BODY = `<div class="slide">
  <h1 data-od-role="title" style="text-align: center">Plans for <em>spring</em></h1>
  <p class=lead style="padding: 2vmin">First<br/>second &amp; last</p>
  <ul class=list><li>One</li><li>Two</li></ul>
  <svg data-od-role="shape" viewBox="0 0 100 100" preserveAspectRatio="none" style="width:8vmin;height:6vmin;display:block" fill="#336699" stroke="#112233"><rect x="1" y="1" width="98" height="98"/></svg>
  <img class=pic src="data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg==" alt="old" style="width:8vmin;height:5vmin">
  <table class=t><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>
  <table class=one><tr><td>x</td></tr></table>
  <div class="box b1" data-od-group="g1"></div>
  <div class="box b2" data-od-group="g1" style="margin-left: 20vmin"></div>
  <div class="box b3" style="margin-left: 40vmin"></div>
</div>`;

function slide(body) {
  return '<!DOCTYPE html>\n<html>\n<head>\n<style>\n' + STYLE + '\n</style>\n</head>\n<body>\n' + body + '\n</body>\n</html>\n';
}

function editorWith(html) {
  return editorPage(browser, { title: 'Formats', slides: [{ title: 'One', html }] }, {
    // The slide gets the canvas's whole height: the notes pane under it is put away.
    async beforeOpen(page) {
      await page.waitForFunction(() => document.getElementById('panel-notes').getAttribute('aria-checked') === 'true');
      await page.evaluate(() => document.getElementById('panel-notes').click());
    },
  });
}

const settled = canvasSettled;

const body = (page) => page.evaluate(() => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue());
const undoDepth = (page) => page.evaluate(() => document.querySelector('#pane-body .CodeMirror').CodeMirror.historySize().undo);
const said = (page) => page.evaluate(() => __host.said.slice());

// Clicks an object in the slide (with Shift to add it), once the frame
// shows its last copy, and waits for the report naming it.
async function pick(page, selector, options) {
  await settled(page);
  // A second click on a selected object picks its part: start afresh
  // from the slide's empty corner.
  if (!(options && options.shift)) {
    const start = await page.evaluate(() => window.__reports.length);
    const f = await page.locator('#visual-preview').boundingBox();
    await page.mouse.click(f.x + f.width - 12, f.y + f.height - 12);
    await page.waitForFunction((n) => window.__reports.length > n, start, { timeout: 1500 }).catch(() => null);
    await settled(page);
  }
  const from = await page.evaluate(() => window.__reports.length);
  const target = page.frameLocator('#visual-preview').locator(selector).first();
  const b = await target.boundingBox();
  // Where the element stands under the body, as reports name it.
  const path = await target.evaluate((el) => {
    const out = [];
    for (let at = el; at !== el.ownerDocument.body; at = at.parentElement) out.unshift([...at.parentElement.children].indexOf(at));
    return out;
  });
  if (options && options.shift) await page.keyboard.down('Shift');
  await page.mouse.click(b.x + Math.min(b.width / 2, 6), b.y + b.height / 2);
  if (options && options.shift) await page.keyboard.up('Shift');
  // The report that names the element picked, last: an element of the same
  // kind elsewhere, or anything reported after it, is a wrong pick.
  await page.waitForFunction(([n, p]) => {
    const last = window.__reports[window.__reports.length - 1];
    return window.__reports.length > n && !!last && JSON.stringify(last.path) === JSON.stringify(p);
  }, [from, path]).catch(async (e) => {
    const state = await page.evaluate((n) => ({
      reports: window.__reports.slice(n), loads: window.__loads,
      same: window.__loaded === document.getElementById('visual-preview').srcdoc,
    }), from);
    const now = await page.frameLocator('#visual-preview').locator(selector).first().boundingBox();
    e.message += '\n' + JSON.stringify({ selector, path, clicked: b, now, state });
    throw e;
  });
}

// The Body text before and after the element a selector names.
function around(page, selector) {
  return page.evaluate((sel) => {
    const text = document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue();
    const doc = new DOMParser().parseFromString('<body>' + text + '</body>', 'text/html');
    const node = doc.querySelector(sel);
    const path = [];
    for (let at = node; at !== doc.body; at = at.parentElement) path.unshift([...at.parentElement.children].indexOf(at));
    const range = SlideDoc.findElementRange(text, path);
    return [text.slice(0, range.start), text.slice(range.end)];
  }, selector);
}

// Uses a control: a button is pressed, a select or box given a value.
function use(page, id, value) {
  return page.evaluate(([i, v]) => {
    const control = document.getElementById(i);
    if (v === undefined) return control.click();
    control.value = v;
    control.dispatchEvent(new Event('change'));
    return undefined;
  }, [id, value]);
}

test('each text, box, shape, picture, list and table control changes only its element, in one undo step', LIMIT, async () => {
  const { page, pageErrors } = await editorWith(slide(BODY));
  const original = await body(page);
  const CASES = [
    // [picked, changed element, control, value, the changed element's markup afterwards]
    ['h1', 'h1', 'font-family', "Georgia, 'Times New Roman', serif",
      '<h1 data-od-role="title" style="text-align: center; font-family: Georgia, &quot;Times New Roman&quot;, serif;">Plans for <em>spring</em></h1>'],
    ['h1', 'h1', 'text-highlight', '#fde047', '<h1 data-od-role="title" style="text-align: center; background-color: rgb(253, 224, 71);">Plans for <em>spring</em></h1>'],
    ['h1', 'h1', 'text-case', 'uppercase', '<h1 data-od-role="title" style="text-align: center; text-transform: uppercase;">Plans for <em>spring</em></h1>'],
    ['h1', 'h1', 'letter-spacing', 'normal', '<h1 data-od-role="title" style="text-align: center; letter-spacing: normal;">Plans for <em>spring</em></h1>'],
    ['h1', 'h1', 'line-height', '1.7', '<h1 data-od-role="title" style="text-align: center; line-height: 1.7;">Plans for <em>spring</em></h1>'],
    ['h1', 'h1', 'text-direction', 'rtl', '<h1 data-od-role="title" style="text-align: center; direction: rtl;">Plans for <em>spring</em></h1>'],
    // 2.2 vmin grows to the next step; a size on a step is not between steps.
    ['h1', 'h1', 'font-grow', undefined, '<h1 data-od-role="title" style="text-align: center; font-size: 2.6vmin;">Plans for <em>spring</em></h1>'],
    ['h1', 'h1', 'font-shrink', undefined, '<h1 data-od-role="title" style="text-align: center; font-size: 2vmin;">Plans for <em>spring</em></h1>'],
    ['h1', 'h1', 'btn-strike', undefined, '<h1 data-od-role="title" style="text-align: center; text-decoration: line-through;">Plans for <em>spring</em></h1>'],
    ['h1', 'h1', 'para-left', undefined, '<h1 data-od-role="title">Plans for <em>spring</em></h1>'],
    ['h1', 'h1', 'para-right', undefined, '<h1 data-od-role="title" style="text-align: right;">Plans for <em>spring</em></h1>'],
    ['h1', 'h1', 'para-justify', undefined, '<h1 data-od-role="title" style="text-align: justify;">Plans for <em>spring</em></h1>'],
    ['h1', 'h1', 'indent-more', undefined, '<h1 data-od-role="title" style="text-align: center; padding-inline-start: 24px;">Plans for <em>spring</em></h1>'],
    ['h1', 'h1', 'btn-clear-format', undefined, '<h1 data-od-role="title">Plans for <em>spring</em></h1>'],
    // Padding None removes a padding; Small writes one; Pill corners.
    ['p.lead', 'p.lead', 'fmt-padding', '0', '<p class="lead">First<br>second &amp; last</p>'],
    ['p.lead', 'p.lead', 'fmt-padding', '1.5vmin', '<p class="lead" style="padding: 1.5vmin;">First<br>second &amp; last</p>'],
    ['p.lead', 'p.lead', 'fmt-radius', '9999px', '<p class="lead" style="padding: 2vmin; border-radius: 9999px;">First<br>second &amp; last</p>'],
    // Clicking an item changes the list that holds it.
    ['ul li', 'ul', 'bullet-style', 'dash', '<ul class="list" data-od-bullet="glyph" style="--od-bullet: \'\\2013\'; --od-bullet-shape: 0;"><li>One</li><li>Two</li></ul>'],
    ['ul li', 'ul', 'bullet-style', 'none', '<ul class="list" data-od-bullet="drawn" style="--od-bullet: \'\'; --od-bullet-shape: 0; --od-bullet-size: 0;"><li>One</li><li>Two</li></ul>'],
    ['ul li', 'ul', 'number-style', 'lower-alpha', '<ol class="list" style="--od-number-style: lower-alpha;"><li>One</li><li>Two</li></ol>'],
    ['ul li', 'ul', 'list-toggle', undefined, '<ol class="list"><li>One</li><li>Two</li></ol>'],
    ['svg', 'svg', 'home-shape-fill', '#aa0000', null],
    ['svg', 'svg', 'shape-fill-none', undefined, null],
    ['svg', 'svg', 'shape-stroke', '#00aa00', null],
    ['svg', 'svg', 'shape-stroke-width', '0', null],
    ['svg', 'svg', 'shape-opacity', '0.5', null],
    ['img', 'img', 'pic-fit', 'cover', null],
    ['img', 'img', 'pic-radius', '50%', null],
    ['table.t td', 'table.t', 'tbl-row-after', undefined,
      '<table class="t"><tbody><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr><tr><td></td><td></td></tr></tbody></table>'],
    ['table.t td', 'table.t', 'tbl-col-after', undefined,
      '<table class="t"><tbody><tr><td>a</td><td>b</td><td></td></tr><tr><td>c</td><td>d</td><td></td></tr></tbody></table>'],
    ['table.t td', 'table.t', 'tbl-row-del', undefined, '<table class="t"><tbody><tr><td>a</td><td>b</td></tr></tbody></table>'],
    ['table.t td', 'table.t', 'tbl-col-del', undefined, '<table class="t"><tbody><tr><td>a</td></tr><tr><td>c</td></tr></tbody></table>'],
    ['table.t td', 'table.t', 'tbl-header', undefined,
      '<table class="t"><thead><tr><th style="">a</th><th style="">b</th></tr></thead><tbody><tr><td>c</td><td>d</td></tr></tbody></table>'],
    ['table.t td', 'table.t', 'tbl-density', '2.2vmin',
      '<table class="t"><tbody><tr><td style="padding: 2.2vmin;">a</td><td style="padding: 2.2vmin;">b</td></tr>' +
      '<tr><td style="padding: 2.2vmin;">c</td><td style="padding: 2.2vmin;">d</td></tr></tbody></table>'],
  ];
  const SHAPE = {
    'home-shape-fill': ['fill', '#aa0000'], 'shape-fill-none': ['fill', 'none'], 'shape-stroke': ['stroke', '#00aa00'],
    'shape-stroke-width': ['stroke-width', '0'],
  };
  for (const [picked, changed, id, value, expected] of CASES) {
    await pick(page, picked);
    const [before, after] = await around(page, changed);
    const depth = await undoDepth(page);
    await use(page, id, value);
    await page.waitForFunction((t) => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue() !== t, original)
      .catch(async () => { throw new Error(id + ' wrote nothing; said ' + JSON.stringify(await said(page))); });
    const text = await body(page);
    assert.ok(text.startsWith(before) && text.endsWith(after), id + ' changed bytes outside its element:\n' + text);
    const middle = text.slice(before.length, text.length - after.length);
    if (expected !== null) assert.equal(middle, expected, id);
    else if (SHAPE[id]) assert.ok(middle.includes(' ' + SHAPE[id][0] + '="' + SHAPE[id][1] + '"'), id + ': ' + middle);
    else if (id === 'shape-opacity') assert.ok(middle.includes('opacity: 0.5;'), middle);
    else if (id === 'pic-fit') assert.ok(middle.includes('object-fit: cover;'), middle);
    else if (id === 'pic-radius') assert.ok(middle.includes('border-radius: 50%;'), middle);
    assert.equal(await undoDepth(page), depth + 1, id + ' is one undo step');
    await use(page, 'btn-undo');
    assert.equal(await body(page), original, id + ' undone');
  }
  assert.deepEqual(pageErrors, []);
  await page.close();
});

test('refusals say what to select and write nothing; a stale path is refused', LIMIT, async () => {
  const { page, pageErrors } = await editorWith(slide(BODY));
  const original = await body(page);
  const CASES = [
    // [picked (null: nothing), control, value, what it says]
    [null, 'font-grow', undefined, 'info: Click the text on the slide first'],
    [null, 'indent-more', undefined, 'info: Select an element to indent'],
    [null, 'btn-clear-format', undefined, 'info: Select an element to clear'],
    [null, 'list-toggle', undefined, 'info: Select a list, or an item inside one'],
    [null, 'tbl-row-after', undefined, 'info: Select a table, or a cell inside one'],
    [null, 'arr-align-left', undefined, 'info: Select an object on the slide first'],
    [null, 'arr-rot-right', undefined, 'info: Select an object on the slide first'],
    [null, 'pic-alt', undefined, 'info: Select a picture first'],
    ['h1', 'list-toggle', undefined, 'info: Select a list, or an item inside one'],
    ['h1', 'tbl-col-after', undefined, 'info: Select a table, or a cell inside one'],
    ['h1', 'arr-group', undefined, 'info: Select two or more objects to group'],
    ['h1', 'arr-ungroup', undefined, 'info: The selection has no group to take apart'],
    ['table.one td', 'tbl-col-del', undefined, 'info: A table needs at least one column'],
    ['table.one td', 'tbl-row-del', undefined, 'info: A table needs at least one row'],
  ];
  for (const [picked, id, value, words] of CASES) {
    if (picked) await pick(page, picked);
    else {
      await page.evaluate(() => document.querySelector('#pane-body .CodeMirror').CodeMirror.focus());
      await page.keyboard.press('Escape');
    }
    const n = (await said(page)).length;
    await page.evaluate((i) => { document.getElementById(i).disabled = false; }, id);
    await use(page, id, value);
    await page.waitForFunction(([k, w]) => __host.said.slice(k).includes(w), [n, words])
      .catch(async () => { throw new Error(id + ' did not say ' + words + '; said ' + JSON.stringify((await said(page)).slice(n))); });
    assert.equal(await body(page), original, id + ' wrote nothing');
  }

  // The slide changes under a selected cell: the table is out of date.
  // The canvas keeps the old copy meanwhile; once it shows the new text
  // the selection is gone, and the words are those for no selection.
  await pick(page, 'table.t td');
  await page.evaluate(() => __host.hold('inline_slide_images'));
  await page.evaluate(() => {
    const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
    cm.setValue('<p>only</p>');
  });
  const stale = await body(page);
  for (const [id, words] of [['tbl-row-after', 'error: Table is out of date, click it again'],
    ['list-toggle', 'error: List is out of date, click it again']]) {
    const n = (await said(page)).length;
    await use(page, id);
    await page.waitForFunction(([k, w]) => __host.said.slice(k).includes(w), [n, words]);
    assert.equal(await body(page), stale);
  }
  await page.evaluate(() => __host.release('inline_slide_images'));
  assert.deepEqual(pageErrors, []);
  await page.close();
});

test('Arrange lines up, spreads, groups, orders, turns and sizes the picked objects', LIMIT, async () => {
  const { page, pageErrors } = await editorWith(slide(BODY));
  const original = await body(page);
  const styleOf = (selector) => page.evaluate((s) => {
    const doc = new DOMParser().parseFromString('<body>' + document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue() + '</body>',
      'text/html');
    const node = doc.querySelector(s);
    return node ? node.getAttribute('style') : undefined;
  }, selector);
  const changed = (text) => page.waitForFunction((t) => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue() !== t, text);
  const undo = async () => {
    await use(page, 'btn-undo');
    assert.equal(await body(page), original);
  };

  // One object, to the slide: its left edge onto the slide's.
  await pick(page, '.b3');
  await use(page, 'arr-align-left');
  await changed(original);
  assert.match(await styleOf('.b3'), /^margin-left: 40vmin; transform: translate\(-4[\d.]*vmin, 0vmin\);$/);
  await undo();

  // Rotate right twice; flip twice leaves no scale.
  await pick(page, '.b3');
  await use(page, 'arr-rot-right');
  await changed(original);
  await pick(page, '.b3');
  const once = await body(page);
  await use(page, 'arr-rot-right');
  await changed(once);
  assert.equal(await styleOf('.b3'), 'margin-left: 40vmin; transform: rotate(180deg);');
  await use(page, 'btn-undo');
  await use(page, 'btn-undo');
  assert.equal(await body(page), original);

  // The boxes show design pixels; the width typed keeps the shape.
  await pick(page, '.b3');
  const boxes = () => page.evaluate(() => ['arr-w', 'arr-h', 'arr-x', 'arr-y', 'arr-rot'].map((id) => {
    const b = document.getElementById(id);
    return [b.value, b.disabled];
  }));
  const shown = await boxes();
  assert.ok(shown.every(([, off]) => !off), JSON.stringify(shown));
  const w = Number(shown[0][0]);
  const h = Number(shown[1][0]);
  await use(page, 'arr-w', String(w * 2));
  await changed(original);
  // The boxes show whole design pixels, so the written size is near twice
  // 10 by 6 vmin, in that shape.
  const sized = await styleOf('.b3');
  const m = /^margin-left: 40vmin; width: ([\d.]+)vmin; height: ([\d.]+)vmin;$/.exec(sized);
  assert.ok(m && Math.abs(Number(m[1]) - 20) < 0.2 && Math.abs(Number(m[2]) - 12) < 0.2, sized + ' from ' + w + ' x ' + h);
  await undo();

  // Three objects, two of one group: the group keeps its members' offsets.
  const top = async (sel) => (await page.frameLocator('#visual-preview').locator(sel).boundingBox()).y;
  await pick(page, '.b1');
  await pick(page, '.b3', { shift: true });
  await page.waitForFunction(() => {
    const r = window.__reports[window.__reports.length - 1];
    return r && r.also >= 2;
  });
  // Measured with the selection's breadcrumb on screen, which takes room
  // from the canvas.
  const gap = (await top('.b2')) - (await top('.b1'));
  const multi = await boxes();
  assert.deepEqual(multi.map(([, off]) => off), [true, true, false, false, true]);
  assert.equal(multi[4][0], '');
  assert.equal(await page.evaluate(() => document.getElementById('arr-group').disabled), false);
  await use(page, 'arr-align-to', 'selection');
  await use(page, 'arr-align-top');
  await changed(original);
  // Top-aligned to the selection: the group and the loose box share a top.
  await settled(page);
  const [t1, t2, t3] = [await top('.b1'), await top('.b2'), await top('.b3')];
  assert.ok(Math.abs(t1 - t3) <= 1 && Math.abs(t2 - t1 - gap) <= 1, [t1, t2, t3, gap].join(' '));
  await undo();

  // Group, then take the group apart.
  await pick(page, 'h1');
  await pick(page, 'p.lead', { shift: true });
  await use(page, 'arr-group');
  await changed(original);
  const grouped = await body(page);
  assert.ok(grouped.includes('<h1 data-od-role="title" style="text-align: center" data-od-group="g2">') ||
    grouped.includes('data-od-group="g2"'), grouped);
  assert.equal((grouped.match(/data-od-group="g2"/g) || []).length, 2);
  assert.ok((await said(page)).includes('success: Grouped 2 objects'));
  await undo();

  // Order: the loose box to the back of its parent, then forward one.
  await pick(page, '.b3');
  await use(page, 'arr-back');
  await changed(original);
  const back = await body(page);
  assert.ok(back.startsWith('<div class="slide"><div class="box b3" style="margin-left: 40vmin"></div>') ||
    /^<div class="slide">\s*<div class="box b3"/.test(back), back);
  await undo();
  // Bring forward on the last element changes nothing.
  await pick(page, '.b3');
  await use(page, 'arr-down');
  assert.equal(await body(page), original);
  assert.deepEqual(pageErrors, []);
  await page.close();
});

test('the outline and the Selection pane list the slide from its source; a row selects its path', LIMIT, async () => {
  const long = 'x'.repeat(33);
  const nested = '<div>'.repeat(8) + 'deep' + '</div>'.repeat(8);
  const source = '<div>\n  <h1 data-od-role="title">Annual load</h1>\n  <ul><li>One</li><li>Two</li></ul>\n' +
    '  <p>' + long + '</p>\n  <div data-od-role="chart"><span>inside</span></div>\n  <ul data-od-role="bullets"><li>b</li></ul>\n' +
    '  <div data-od-generated="1"><p>made</p></div>\n  <p>&lt;img src=x onerror=window.__ran=1&gt;</p>\n</div>';
  const { page, pageErrors } = await editorWith(slide(source));
  const outline = () => page.evaluate(() => [...document.querySelectorAll('#outline-tree > *')].map((b) => [b.textContent,
    parseInt(b.style.paddingLeft, 10), b.className]));
  const rows = await outline();
  assert.deepEqual(rows.map((r) => r[0]), ['Title: Annual load', 'Bulleted list: OneTwo', 'Item: One', 'Item: Two',
    'Text: ' + 'x'.repeat(31) + '\u2026', 'Chart', 'Bullets: b', 'Item: b', 'Group', 'Text: made',
    'Text: <img src=x onerror=window.__ran\u2026']);
  assert.deepEqual(rows.slice(0, 3).map((r) => r[1]), [8, 8, 20]);

  await page.evaluate(() => document.getElementById('arr-pane').click());
  const pane = () => page.evaluate(() => [...document.querySelectorAll('#selection-pane-list .selection-pane-row')].map((b) =>
    [b.querySelector('.kind').textContent, b.textContent.slice(b.querySelector('.kind').textContent.length), parseInt(b.style.paddingLeft, 10)]));
  const listed = await pane();
  assert.deepEqual(listed.map((r) => r[0]), ['div', 'title', 'ul', 'p', 'chart', 'bullets', 'p']);
  assert.deepEqual(listed.map((r) => r[2]), [4, 18, 18, 18, 18, 18, 18]);
  assert.equal(listed[3][1], long);
  assert.equal(await page.evaluate(() => document.getElementById('selection-pane-note').textContent),
    'Objects on this slide, back to front. Click one to select it.');

  // A row selects its path.
  const from = await page.evaluate(() => window.__reports.length);
  await page.evaluate(() => document.querySelectorAll('#selection-pane-list .selection-pane-row')[3].click());
  await page.waitForFunction((n) => window.__reports.slice(n).some((r) => r && r.tag === 'p'), from).catch(async () => {
    throw new Error('the row selected no paragraph; reports: ' + JSON.stringify(await page.evaluate((n) => window.__reports.slice(n), from)));
  });
  const path = await page.evaluate(() => window.__reports[window.__reports.length - 1].path);
  assert.deepEqual(path, [0, 2]);
  await page.waitForFunction(() => document.querySelector('#selection-pane-list .selection-pane-row.current') &&
    document.querySelector('#outline-tree .outline-row.selected'), null, { timeout: 5000 }).catch(async (e) => {
    e.message += ' ' + JSON.stringify(await page.evaluate(() => [Editor.canvasSelection && Editor.canvasSelection.path,
      document.getElementById('selection-pane').className, document.querySelectorAll('#selection-pane-list li').length,
      document.querySelectorAll('#outline-tree .selected').length]));
    throw e;
  });
  assert.equal(await page.evaluate(() => document.querySelector('#outline-tree .outline-row.selected').textContent),
    'Text: ' + 'x'.repeat(31) + '\u2026');
  await page.evaluate(() => document.getElementById('arr-pane').click());
  assert.equal(await page.evaluate(() => document.getElementById('selection-pane').classList.contains('hidden')), true);

  // Depth limits: seven levels in the outline, four in the pane.
  await page.evaluate((t) => document.querySelector('#pane-body .CodeMirror').CodeMirror.setValue(t), '<p>a</p>' + nested);
  await page.waitForFunction(() => document.querySelectorAll('#outline-tree .outline-row').length === 8);
  await page.evaluate(() => document.getElementById('arr-pane').click());
  assert.equal(await page.evaluate(() => Math.max(...[...document.querySelectorAll('#outline-tree .outline-row')]
    .map((b) => parseInt(b.style.paddingLeft, 10)))), 8 + 12 * 6);
  assert.equal(await page.evaluate(() => document.querySelectorAll('#selection-pane-list .selection-pane-row').length), 5);

  // An empty body.
  await page.evaluate(() => document.querySelector('#pane-body .CodeMirror').CodeMirror.setValue(''));
  await page.waitForFunction(() => document.querySelector('#outline-tree .inspector-empty'));
  assert.equal(await page.evaluate(() => document.querySelector('#outline-tree').textContent), 'This slide has no elements yet.');
  await page.evaluate(() => { document.getElementById('arr-pane').click(); document.getElementById('arr-pane').click(); });
  assert.equal(await page.evaluate(() => document.getElementById('selection-pane-note').textContent), 'This slide has no objects yet.');
  assert.equal(await page.evaluate(() => document.querySelectorAll('#selection-pane-list li').length), 0);
  assert.equal(await page.evaluate(() => window.__ran), undefined);
  assert.deepEqual(pageErrors, []);
  await page.close();
});

test('the table picker lights a size and inserts the markup of its size, clamped', LIMIT, async () => {
  const { page, pageErrors } = await editorWith(slide('<div class="slide">\n  <h1>T</h1>\n</div>'));
  const original = await body(page);
  await page.evaluate(() => document.querySelector('.ribbon-tab[data-tab="insert"]').click());
  await page.click('#btn-insert-table');
  assert.equal(await page.evaluate(() => document.querySelectorAll('#table-picker-grid .table-picker-cell').length), 80);
  assert.equal(await page.textContent('#table-picker-label'), 'Choose a size');
  await page.hover('#table-picker-grid [data-row="2"][data-col="1"]');
  assert.equal(await page.textContent('#table-picker-label'), '2 rows \u00d7 1 column');
  assert.equal(await page.evaluate(() => document.querySelectorAll('#table-picker-grid [data-on="true"]').length), 2);
  await page.click('#table-picker-grid [data-row="1"][data-col="1"]');
  assert.equal(await page.evaluate(() => document.getElementById('table-picker').classList.contains('hidden')), true);
  const one = await body(page);
  assert.ok(one.includes('<table data-od-role="table" style="width:100%;border-collapse:collapse;font-size:2vmin;">\n  <thead><tr>' +
    '<th style="text-align:left;padding:1.4vmin;border-bottom:1px solid var(--od-border);color:var(--od-accent);">Column 1</th>' +
    '</tr></thead>\n  <tbody></tbody>\n</table>'), one);
  assert.ok((await said(page)).includes('success: Table inserted'));
  await use(page, 'btn-undo');
  assert.equal(await body(page), original);

  await page.click('#btn-insert-table');
  await page.fill('#table-picker-rows', '50');
  await page.fill('#table-picker-cols', '20');
  await page.click('#table-picker-insert');
  const big = await body(page);
  assert.equal((big.match(/<tr>/g) || []).length, 30);
  assert.equal((big.match(/<th /g) || []).length, 12);
  assert.equal((big.match(/<td /g) || []).length, 29 * 12);

  // Escape and a press outside close it.
  await page.click('#btn-insert-table');
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.getElementById('table-picker').classList.contains('hidden')), true);
  await page.click('#btn-insert-table');
  await page.mouse.click(5, 880);
  assert.equal(await page.evaluate(() => document.getElementById('table-picker').classList.contains('hidden')), true);
  assert.deepEqual(pageErrors, []);
  await page.close();
});

test('repeated presses, lists, pictures and the Home Arrange menu', LIMIT, async () => {
  const { page, pageErrors } = await editorWith(slide(BODY));
  const original = await body(page);
  const elementOf = (selector) => page.evaluate((s) => {
    const doc = new DOMParser().parseFromString('<body>' + document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue() + '</body>',
      'text/html');
    const node = doc.querySelector(s);
    return node ? node.outerHTML : null;
  }, selector);
  // Presses a control `times` times on what `picked` names, each after the
  // canvas has the element back.
  const press = async (picked, id, value, times) => {
    for (let i = 0; i < (times || 1); i += 1) {
      await pick(page, picked);
      const before = await body(page);
      await use(page, id, value);
      await page.waitForFunction((t) => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue() !== t, before);
    }
  };
  const reset = async () => {
    await page.evaluate((t) => document.querySelector('#pane-body .CodeMirror').CodeMirror.setValue(t), original);
    await settled(page);
  };

  // Strikethrough twice; indent three times in and out.
  await press('p.lead', 'btn-strike');
  assert.equal(await elementOf('p.lead'), '<p class="lead" style="padding: 2vmin; text-decoration: line-through;">First<br>second &amp; last</p>');
  await press('p.lead', 'btn-strike');
  assert.equal(await elementOf('p.lead'), '<p class="lead" style="padding: 2vmin;">First<br>second &amp; last</p>');
  await reset();
  await press('h1', 'indent-more', undefined, 3);
  assert.match(await elementOf('h1'), /style="text-align: center; padding-inline-start: 72px;"/);
  await press('h1', 'indent-less', undefined, 3);
  assert.equal(await elementOf('h1'), '<h1 data-od-role="title" style="text-align: center;">Plans for <em>spring</em></h1>');
  await reset();

  // Bullets: Dash then Dot; None then Square takes the size off again.
  await press('ul li', 'bullet-style', 'dash');
  await press('ul li', 'bullet-style', 'disc');
  assert.equal(await elementOf('ul'), '<ul class="list" data-od-bullet="drawn" style="--od-bullet: \'\'; --od-bullet-shape: 50%;"><li>One</li><li>Two</li></ul>');
  await press('ul li', 'bullet-style', 'none');
  await press('ul li', 'bullet-style', 'square');
  assert.equal(await elementOf('ul'), '<ul class="list" data-od-bullet="drawn" style="--od-bullet: \'\'; --od-bullet-shape: 0;"><li>One</li><li>Two</li></ul>');
  await reset();
  // Switched twice, a list is a bulleted list again with its items.
  await press('li', 'list-toggle', undefined, 2);
  assert.equal(await elementOf('ul'), '<ul class="list"><li>One</li><li>Two</li></ul>');
  await reset();

  // Header row twice gives the plain cells back at the start of the body;
  // a table with two header rows keeps their order.
  await press('table.t td', 'tbl-header', undefined, 2);
  assert.equal(await elementOf('table.t'),
    '<table class="t"><tbody><tr><td style="">a</td><td style="">b</td></tr><tr><td>c</td><td>d</td></tr></tbody></table>');
  await page.evaluate(() => {
    const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
    cm.setValue(cm.getValue().replace('<table class=one><tr><td>x</td></tr></table>',
      '<table class=two><thead><tr><th>h1</th></tr><tr><th>h2</th></tr></thead><tbody><tr><td>x</td></tr></tbody></table>'));
  });
  await press('table.two td', 'tbl-header');
  assert.equal(await elementOf('table.two'),
    '<table class="two"><tbody><tr><td style="">h1</td></tr><tr><td style="">h2</td></tr><tr><td>x</td></tr></tbody></table>');
  await reset();

  // Clear formatting on highlighted code keeps only the words.
  await use(page, 'view-split');
  await page.evaluate(() => {
    const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
    cm.setValue('<p>Say <strong>loud</strong> and <span style="color: red">red</span> now</p>');
    cm.focus();
    cm.setSelection(cm.posFromIndex(3), cm.posFromIndex(cm.getValue().length - 4));
  });
  await use(page, 'btn-clear-format');
  assert.equal(await body(page), '<p>Say loud and red now</p>');
  await page.evaluate(() => {
    const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
    cm.setSelection(cm.posFromIndex(7), cm.posFromIndex(11));
  });
  await use(page, 'btn-strike');
  assert.equal(await body(page), '<p>Say <s>loud</s> and red now</p>');
  await use(page, 'view-design');
  await reset();

  // Alt text saved empty marks the picture decorative; Cancel changes
  // nothing; a cancelled Replace says nothing, a refused one says why.
  await pick(page, 'img');
  await use(page, 'pic-alt');
  await page.waitForFunction(() => !document.getElementById('prompt-modal').classList.contains('hidden'));
  assert.deepEqual(await page.evaluate(() => [document.getElementById('prompt-title').textContent,
    document.getElementById('prompt-label').textContent, document.getElementById('prompt-input').value,
    document.getElementById('prompt-ok').textContent]), ['Picture description', 'Describe this image for screen readers:', 'old', 'Save']);
  await page.fill('#prompt-input', '');
  await page.click('#prompt-ok');
  await page.waitForFunction((t) => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue() !== t, original);
  assert.match(await elementOf('img'), / alt=""/);
  await reset();
  await pick(page, 'img');
  await use(page, 'pic-alt');
  await page.waitForFunction(() => !document.getElementById('prompt-modal').classList.contains('hidden'));
  await page.click('#prompt-cancel');
  const heard = (await said(page)).length;
  await use(page, 'pic-replace');
  await page.waitForFunction(() => __host.named('import_image').length === 1);
  await page.evaluate(() => __host.fail('import_image', new Error('Image too large: 6000000 bytes (max 5242880 bytes / 5 MB)')));
  await use(page, 'pic-replace');
  await page.waitForFunction(() => __host.said.includes('error: Image too large: 6000000 bytes (max 5242880 bytes / 5 MB)'));
  assert.deepEqual((await said(page)).slice(heard), ['error: Image too large: 6000000 bytes (max 5242880 bytes / 5 MB)']);
  assert.equal(await body(page), original);

  // The Home Arrange menu's picks act.
  await pick(page, 'p.lead');
  await use(page, 'home-btn-arrange');
  await page.waitForFunction(() => !!document.getElementById('tile-arrange-front'));
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#home-arrange-gallery button')].map((b) => b.title)),
    ['Bring to front', 'Send to back', 'Bring forward', 'Send backward', 'Align left', 'Align centre', 'Align right']);
  await use(page, 'tile-arrange-front');
  await page.waitForFunction((t) => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue() !== t, original);
  // Its parent is written back as parsed, the rest of the text as it was.
  assert.match(await body(page), /<div class="box b3" style="margin-left: 40vmin"><\/div>\n<p class="lead" style="padding: 2vmin">First<br>second &amp; last<\/p><\/div>$/);
  await reset();
  // Objects of different parents have no one order.
  await pick(page, 'h1');
  await pick(page, 'ul li', { shift: true });
  const n = (await said(page)).length;
  await use(page, 'arr-front');
  await page.waitForFunction((k) => __host.said.slice(k).includes('info: Select objects that sit together to change their order'), n);
  assert.equal(await body(page), original);
  // Two at once to the back keep their order; two between the outer two
  // are too few.
  await pick(page, 'p.lead');
  await pick(page, 'svg', { shift: true });
  await use(page, 'arr-align-to', 'selection');
  const m = (await said(page)).length;
  await page.evaluate(() => { document.getElementById('arr-dist-h').disabled = false; });
  await use(page, 'arr-dist-h');
  await page.waitForFunction((k) => __host.said.slice(k).includes('info: Select three or more objects to spread between the outer two'), m);
  await use(page, 'arr-back');
  await page.waitForFunction((t) => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue() !== t, original);
  assert.match(await body(page), /^<div class="slide"><p class="lead" style="padding: 2vmin">First<br>second &amp; last<\/p><svg /);
  assert.deepEqual(pageErrors, []);
  await page.close();
});

test('the slide\'s right-click menu: Order, Align and table items press the ribbon\'s buttons', LIMIT, async () => {
  const { page, pageErrors } = await editorWith(slide(BODY));
  const original = await body(page);
  // Right-clicks an object and runs an item of one of the menu's groups.
  const run = async (selector, group, label) => {
    await settled(page);
    const b = await page.frameLocator('#visual-preview').locator(selector).first().boundingBox();
    await page.mouse.click(b.x + Math.min(6, b.width / 2), b.y + b.height / 2, { button: 'right' });
    await page.waitForSelector('.context-menu');
    const labels = await page.evaluate(() => [...document.querySelectorAll('.context-menu .context-menu-label')].map((l) => l.textContent));
    if (group) {
      await page.click('.context-menu-item:has(.context-menu-label:text-is("' + group + '"))');
      await page.waitForFunction(() => document.querySelectorAll('.context-menu').length === 2);
    }
    await page.click('.context-menu-item:has(.context-menu-label:text-is("' + label + '"))');
    return labels;
  };
  const labels = await run('.b3', 'Order', 'Send to back');
  assert.ok(['Order', 'Align', 'Group', 'Ungroup'].every((l) => labels.includes(l)), JSON.stringify(labels));
  await page.waitForFunction((t) => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue() !== t, original);
  assert.match(await body(page), /^<div class="slide"><div class="box b3" style="margin-left: 40vmin"><\/div>/);
  await use(page, 'btn-undo');
  await run('.b3', 'Align', 'Align left');
  await page.waitForFunction((t) => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue() !== t, original);
  assert.match(await body(page), /<div class="box b3" style="margin-left: 40vmin; transform: translate\(-4[\d.]*vmin, 0vmin\);"><\/div>/);
  await use(page, 'btn-undo');
  // On a handle of the selected object the menu is the selection's.
  await pick(page, '.b3');
  const handle = await page.locator('#canvas-overlay .manip-w').boundingBox();
  await page.mouse.click(handle.x + handle.width / 2, handle.y + handle.height / 2, { button: 'right' });
  await page.waitForSelector('.context-menu');
  await page.click('.context-menu-item:has(.context-menu-label:text-is("Order"))');
  await page.waitForFunction(() => document.querySelectorAll('.context-menu').length === 2);
  await page.click('.context-menu-item:has(.context-menu-label:text-is("Send to back"))');
  await page.waitForFunction((t) => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue() !== t, original);
  assert.match(await body(page), /^<div class="slide"><div class="box b3" style="margin-left: 40vmin"><\/div>/);
  await use(page, 'btn-undo');
  const tableLabels = await run('table.t td', null, 'Add row');
  assert.ok(tableLabels.includes('Header row'), JSON.stringify(tableLabels));
  await page.waitForFunction((t) => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue() !== t, original);
  assert.ok((await body(page)).includes('<table class="t"><tbody><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr><tr><td></td><td></td></tr></tbody></table>'));
  assert.deepEqual(pageErrors, []);
  await page.close();
});
