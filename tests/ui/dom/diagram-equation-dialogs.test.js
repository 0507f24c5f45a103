'use strict';
// The smart diagram and equation dialogs on the main page in headless
// Chromium, over the browser stand-in deck: opened from the Insert tab and
// from the canvas, inserting, updating in place with the kept style, the
// refusals of a stale selection, and text from a shared deck that must put
// no markup into the page.

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { startBrowser } = require('../lib/browser.js');
const { editorPage } = require('../lib/editor-page.js');

const UI = path.resolve(__dirname, '../../../ui');
const S = require(path.join(UI, 'smart-diagram.js'));
const E = require(path.join(UI, 'equations.js'));

const LIMIT = { timeout: 180000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });


const STYLE = 'body { margin: 0; }\n.slide { position: relative; width: 100vw; height: 100vh; font: 4vmin sans-serif; }';
const KEPT = 'position: absolute; left: 10%; top: 30%; width: 60%; height: 50%; font-size: 2vmin;';
const HOSTILE = '<img src=x onerror="window.parent.__ran = 1"> & "quoted"\n  <b>point</b>';

function slide(body) {
  return '<!DOCTYPE html>\n<html>\n<head>\n<style>\n' + STYLE + '\n</style>\n</head>\n<body>\n' + body + '\n</body>\n</html>\n';
}

function editorWith(body) {
  return editorPage(browser, { title: 'Dialogs', slides: [{ title: 'One', html: slide(body) }] });
}

const body = (page) => page.evaluate(() => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue());
const setBody = (page, text) => page.evaluate((t) => document.querySelector('#pane-body .CodeMirror').CodeMirror.setValue(t), text);
const click = (page, selector) => page.evaluate((s) => document.querySelector(s).click(), selector);
const open = (page, id) => page.evaluate((i) => !!document.getElementById(i) && !document.getElementById(i).classList.contains('hidden'), id);
const saidSince = (page, n) => page.evaluate((k) => __host.said.slice(k), n);
const saidCount = (page) => page.evaluate(() => __host.said.length);
const reports = (page) => page.evaluate(() => window.__reports.length);
async function waitSaid(page, from, words) {
  try {
    await page.waitForFunction(([k, w]) => __host.said.slice(k).includes(w), [from, words], { timeout: 20000 });
  } catch (err) {
    throw new Error('not said: ' + words + '; said ' + JSON.stringify(await saidSince(page, from)));
  }
}

// Picks an object on the canvas with the pointer, waiting for its report.
// A frame that was still being replaced misses the press, or is taken out
// of the page under it (a new copy goes into a new browsing context):
// pressed again on the copy that stands.
async function pick(page, selector, role, twice) {
  for (let attempt = 1; ; attempt += 1) {
    const from = await reports(page);
    const target = page.frameLocator('#visual-preview').locator(selector).first();
    try {
      await target.waitFor();
      if (twice) await target.dblclick();
      else await target.click();
      // A double click is done once its dialog stands open.
      await page.waitForFunction(([n, r, dialogs]) => window.__reports.slice(n).some((d) => d && d.role === r) &&
        (!dialogs || !!document.querySelector('#diagram-modal:not(.hidden), #equation-modal:not(.hidden)')), [from, role, !!twice],
      { timeout: 4000 });
      return;
    } catch (err) {
      if (attempt === 4) throw err;
    }
  }
}

const dialog = (page) => page.evaluate(() => {
  const m = document.getElementById('diagram-modal');
  return {
    shown: !m.classList.contains('hidden'),
    title: m.querySelector('h3').textContent,
    pressed: [...m.querySelectorAll('.diagram-kind')].filter((b) => b.getAttribute('aria-pressed') === 'true').map((b) => b.dataset.kind),
    kinds: [...m.querySelectorAll('.diagram-kind')].map((b) => b.querySelector('strong').textContent + ': ' + b.querySelector('span').textContent),
    group: m.querySelector('[role="group"]').getAttribute('aria-label'),
    text: m.querySelector('textarea').value,
    focused: document.activeElement === m.querySelector('textarea'),
    main: m.querySelector('.btn-primary').textContent,
    disabled: m.querySelector('.btn-primary').disabled,
    boxes: m.querySelectorAll('.diagram-preview [data-od-role="body"]').length,
    lines: m.querySelectorAll('.diagram-preview svg').length,
    tags: [...new Set([...m.querySelectorAll('.diagram-preview *')].map((n) => n.localName))].sort(),
  };
});
const typeText = (page, text) => page.evaluate((t) => {
  const area = document.querySelector('#diagram-modal textarea');
  area.value = t;
  area.dispatchEvent(new Event('input'));
}, text);

test('the smart diagram dialog: a new diagram, kinds and indenting, an update in place, a stale one refused', LIMIT, async () => {
  const diagram = S.markup({ kind: 'cycle', text: 'Plan\nDo\nCheck' }, KEPT);
  const { page, pageErrors } = await editorWith('<div class="slide">\n  <h1>Loop</h1>\n  ' + diagram + '\n</div>');
  const original = await body(page);

  // Insert with nothing selected: a new process, offered with its sample.
  await click(page, '#btn-insert-diagram');
  let d = await dialog(page);
  assert.deepEqual(d, Object.assign({}, d, {
    shown: true, title: 'Smart Diagram', pressed: ['process'], text: S.SAMPLES.process, focused: true, main: 'Insert', disabled: false,
    boxes: 5, lines: 4, group: 'Kind of diagram',
  }));
  assert.deepEqual(d.kinds, ['List: Items one under another, each with its points', 'Process: Steps from left to right, joined by arrows',
    'Cycle: Steps around a circle, each leading to the next', 'Hierarchy: A tree from the indenting: who is under whom']);

  // A sample gives way to the next kind's; the person's own text does not.
  await click(page, '#diagram-modal .diagram-kind[data-kind="hierarchy"]');
  d = await dialog(page);
  assert.deepEqual([d.pressed, d.text, d.boxes], [['hierarchy'], S.SAMPLES.hierarchy, 6]);
  await typeText(page, ' \n ');
  assert.equal((await dialog(page)).disabled, true);
  await typeText(page, 'Alpha\nBeta\nGamma');
  await click(page, '#diagram-modal .diagram-kind[data-kind="list"]');
  d = await dialog(page);
  assert.deepEqual([d.pressed, d.text, d.boxes, d.disabled], [['list'], 'Alpha\nBeta\nGamma', 3, false]);

  // Tab indents the lines of the selection, Shift+Tab takes it back.
  await page.evaluate(() => {
    const area = document.querySelector('#diagram-modal textarea');
    area.focus();
    area.setSelectionRange(7, 13);
  });
  await page.keyboard.press('Tab');
  d = await dialog(page);
  assert.deepEqual([d.text, d.boxes], ['Alpha\n\tBeta\n\tGamma', 1]);
  assert.deepEqual(await page.evaluate(() => {
    const a = document.querySelector('#diagram-modal textarea');
    return [a.selectionStart, a.selectionEnd];
  }), [6, 18]);
  await page.keyboard.press('Shift+Tab');
  assert.equal((await dialog(page)).text, 'Alpha\nBeta\nGamma');
  await page.evaluate(() => document.querySelector('#diagram-modal textarea').setSelectionRange(8, 8));
  await page.keyboard.press('Tab');
  assert.deepEqual(await page.evaluate(() => {
    const a = document.querySelector('#diagram-modal textarea');
    return [a.value, a.selectionStart, a.selectionEnd];
  }), ['Alpha\n\tBeta\nGamma', 9, 9]);

  // Escape puts it away with nothing changed.
  await page.keyboard.press('Escape');
  assert.equal(await open(page, 'diagram-modal'), false);
  assert.equal(await body(page), original);

  // Inserted inside the slide, after what is there.
  let n = await saidCount(page);
  await click(page, '#btn-insert-diagram');
  await click(page, '#diagram-modal .btn-primary');
  assert.equal(await open(page, 'diagram-modal'), false);
  let text = await body(page);
  assert.ok(text.includes(S.markup({ kind: 'process', text: S.SAMPLES.process }).split('\n')[0]), text);
  assert.equal(text.split('data-od-role="body"').length - 1, 3 + 5);
  assert.deepEqual(await saidSince(page, n), []);
  await setBody(page, original);

  // A double click on the diagram opens it for editing; Update redraws it
  // in place and keeps the place and size it was given.
  await page.waitForFunction(() => window.__loads > 0);
  await pick(page, '[data-od-role="diagram"] [data-od-role="body"]', 'diagram', true);
  await page.waitForFunction(() => !document.getElementById('diagram-modal').classList.contains('hidden'));
  d = await dialog(page);
  assert.deepEqual([d.pressed, d.text, d.main, d.boxes], [['cycle'], 'Plan\nDo\nCheck', 'Update', 3]);
  await typeText(page, 'Plan\nDo\nCheck\nAct');
  const loads = await page.evaluate(() => window.__loads);
  await click(page, '#diagram-modal .btn-primary');
  text = await body(page);
  const [before, after] = [original.slice(0, original.indexOf('<div data-od-role="diagram"')), original.slice(original.indexOf(diagram) +
    diagram.length)];
  assert.ok(text.startsWith(before) && text.endsWith(after), text);
  const redrawn = text.slice(before.length, text.length - after.length);
  assert.equal(redrawn.replace(/od-sd-[a-z0-9]+-\d+/g, 'ID'),
    S.markup({ kind: 'cycle', text: 'Plan\nDo\nCheck\nAct' }, KEPT).replace(/od-sd-[a-z0-9]+-\d+/g, 'ID'));

  // Opened again, then the slide changes under it: Update refuses and
  // changes nothing, and the dialog keeps the text.
  await page.waitForFunction((k) => window.__loads > k, loads);
  await pick(page, '[data-od-role="diagram"] [data-od-role="body"]', 'diagram', true);
  await page.waitForFunction(() => !document.getElementById('diagram-modal').classList.contains('hidden'));
  const changed = text.replace('<h1>Loop</h1>', '<p>First</p>\n  <h1>Loop</h1>');
  await setBody(page, changed);
  n = await saidCount(page);
  await click(page, '#diagram-modal .btn-primary');
  await waitSaid(page, n, 'error: The diagram is out of date, click it again');
  assert.equal(await body(page), changed);
  assert.equal(await open(page, 'diagram-modal'), true);
  await click(page, '#diagram-modal .modal-close');
  assert.equal(await open(page, 'diagram-modal'), false);
  assert.deepEqual(pageErrors, []);
  await page.close();
});

test('a diagram opens with its own text: a shared deck\'s stays text, one like a sample stays as it is', LIMIT, async () => {
  const diagram = S.markup({ kind: 'list', text: HOSTILE }, 'position: absolute; left: 50%; top: 50%; width: 45%; height: 45%;');
  const sampled = S.markup({ kind: 'cycle', text: S.SAMPLES.process }, 'position: absolute; left: 2%; top: 2%; width: 40%; height: 40%;');
  const { page, pageErrors } = await editorWith('<div class="slide">\n  ' + sampled + '\n  ' + diagram + '\n</div>');
  await pick(page, '[data-od-diagram*="cycle"] [data-od-role="body"]', 'diagram', true);
  await page.waitForFunction(() => !document.getElementById('diagram-modal').classList.contains('hidden'));
  assert.deepEqual((({ pressed, text, main }) => [pressed, text, main])(await dialog(page)), [['cycle'], S.SAMPLES.process, 'Update']);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.getElementById('diagram-modal').classList.contains('hidden'));
  await pick(page, '[data-od-diagram*="list"] [data-od-role="body"]', 'diagram', true);
  await page.waitForFunction(() => !document.getElementById('diagram-modal').classList.contains('hidden'));
  const d = await dialog(page);
  assert.equal(d.text, HOSTILE);
  assert.deepEqual(d.tags, ['defs', 'div', 'line', 'marker', 'path', 'span', 'svg'].filter((t) => d.tags.includes(t)));
  assert.ok(!d.tags.includes('img') && !d.tags.includes('b'), JSON.stringify(d.tags));
  assert.equal(await page.evaluate(() => document.querySelector('#diagram-modal .diagram-preview span').textContent),
    '<img src=x onerror="window.parent.__ran = 1"> & "quoted"');
  assert.equal(await page.evaluate(() => window.__ran), undefined);
  assert.deepEqual(pageErrors, []);
  await page.close();
});

const equationState = (page) => page.evaluate(() => ({
  shown: !document.getElementById('equation-modal').classList.contains('hidden'),
  source: document.getElementById('eq-source').value,
  apply: document.getElementById('eq-apply').textContent,
  presets: [...document.getElementById('eq-preset').options].map((o) => o.textContent),
  preview: document.getElementById('eq-preview').innerHTML,
  tab: [...document.querySelectorAll('.ribbon-tab.contextual:not(.hidden)')].map((t) => t.dataset.tab),
}));

test('the equation dialog and tab: a preset inserted, selected by its formula, edited with its quotes, sized', LIMIT, async () => {
  const { page, pageErrors } = await editorWith('<div class="slide">\n  <h1>Flow</h1>\n</div>');
  const manning = E.PRESETS.find((p) => p.name === 'Manning').tex;

  let n = await saidCount(page);
  await click(page, '#btn-insert-equation');
  let q = await equationState(page);
  assert.deepEqual([q.shown, q.source, q.apply], [true, '', 'Insert']);
  assert.deepEqual(q.presets, ['Choose an example', ...E.PRESETS.map((p) => p.name)]);
  await click(page, '#eq-apply');
  await waitSaid(page, n, 'info: Type an equation first');
  await page.selectOption('#eq-preset', { label: 'Manning' });
  q = await equationState(page);
  assert.equal(q.source, manning);
  assert.equal(q.preview, E.toMathML(manning));
  await click(page, '#eq-apply');
  await waitSaid(page, n, 'success: Equation inserted');
  assert.equal((await equationState(page)).shown, false);
  let text = await body(page);
  assert.ok(text.indexOf(E.markup(manning)) > text.indexOf('<h1>Flow</h1>'), text);

  // A click on the formula selects the equation, and its tab shows.
  await page.waitForFunction(() => window.__loads > 1);
  await pick(page, 'math mfrac mn', 'equation');
  assert.deepEqual((await equationState(page)).tab, ['ctx-equation']);

  // Edit reopens the source as typed, quotes and ampersands included.
  await click(page, '#eq-edit');
  q = await equationState(page);
  assert.deepEqual([q.source, q.apply], [manning, 'Update']);
  const quoted = 'a = \\text{"b" & <c>} & d';
  await page.fill('#eq-source', quoted);
  n = await saidCount(page);
  const loads = await page.evaluate(() => window.__loads);
  await click(page, '#eq-apply');
  await waitSaid(page, n, 'success: Equation updated');
  await page.waitForFunction((k) => window.__loads > k, loads);
  text = await body(page);
  assert.ok(text.includes(E.markup(quoted)) && !text.includes('data-od-tex="v ='), text);
  await pick(page, 'math mtext', 'equation');
  await click(page, '#eq-edit');
  assert.equal((await equationState(page)).source, quoted);
  await click(page, '#eq-cancel');

  // Size: the chosen size inline, and the empty choice takes it away.
  const styleOf = () => page.evaluate(() => {
    const doc = new DOMParser().parseFromString('<body>' + document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue() + '</body>',
      'text/html');
    return doc.querySelector('[data-od-role="equation"]').getAttribute('style');
  });
  await click(page, '.ribbon-tab[data-tab="ctx-equation"]');
  await page.selectOption('#eq-size', '4.5vmin');
  await page.waitForFunction(() => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue().includes('font-size: 4.5vmin'));
  assert.equal(await styleOf(), 'font-size: 4.5vmin; color: var(--od-foreground); text-align: center;');
  await pick(page, 'math', 'equation');
  await page.selectOption('#eq-size', '');
  await page.waitForFunction(() => !document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue().includes('font-size'));
  assert.equal(await styleOf(), 'color: var(--od-foreground); text-align: center;');

  // A double click on the formula opens it too; a slide changed under it
  // is refused with the dialog still open.
  await pick(page, 'math', 'equation', true);
  await page.waitForFunction(() => !document.getElementById('equation-modal').classList.contains('hidden'));
  assert.equal((await equationState(page)).apply, 'Update');
  const changed = (await body(page)).replace('<h1>Flow</h1>', '<p>Note</p><h1>Flow</h1>');
  await setBody(page, changed);
  n = await saidCount(page);
  await click(page, '#eq-apply');
  await waitSaid(page, n, 'error: Equation is out of date, click it again');
  assert.equal(await body(page), changed);
  assert.equal((await equationState(page)).shown, true);
  assert.deepEqual(pageErrors, []);
  await page.close();
});
