'use strict';
// Facilitator slides, smart diagrams and equations in the program, over a
// copy of the sample deck, with the X server's own pointer and keys: the
// facilitator page's surface, where its saves go on disk and what its
// removal leaves; a process diagram inserted, moved, double-clicked,
// edited and updated in place, and refused once the slide changed under
// it; the "Manning" equation from its dialog, selected by its formula,
// edited with quotes and ampersands, and sized. Shots of each are kept.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');

const SAMPLE = path.resolve(__dirname, '../../samples/welcome');
const FIRST = 'k3v9q2ab.html';
const SECOND = 'p8d2m4xz.html';
const MANNING = 'v = \\frac{1}{n} R^{2/3} S^{1/2}';
const QUOTED = 'Q = \\text{"peak" & <base>} & A';

let display;
before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay();
});
after(async () => {
  if (display) await display.stop();
});

const state = (app) => app.run(() => {
  const cm = document.querySelector('#pane-body .CodeMirror');
  const sel = window.Editor && Editor.canvasSelection;
  const shown = (id) => {
    const e = document.getElementById(id);
    return !!e && !e.hidden && !e.classList.contains('hidden');
  };
  const edit = document.getElementById('facilitator-edit');
  return {
    slide: document.getElementById('status-slide').textContent,
    saved: document.getElementById('status-saved').textContent,
    dirty: Editor.isDirty,
    body: cm ? cm.CodeMirror.getValue() : null,
    selected: sel ? { role: sel.role, tag: sel.tag, path: sel.path } : null,
    band: shown('facilitator-band'),
    add: shown('facilitator-add'),
    edit: shown('facilitator-edit'),
    remove: shown('facilitator-remove'),
    editTip: edit ? edit.title : null,
    fields: ['slide-title', 'slide-notes', 'slide-transition'].map((id) => {
      const f = document.getElementById(id);
      return (f.disabled ? 'off:' : 'on:') + f.value;
    }),
    diagram: shown('diagram-modal'),
    equation: shown('equation-modal'),
    confirm: shown('confirm-modal'),
    tabs: Array.from(document.querySelectorAll('.ribbon-tab.contextual:not(.hidden)'), (t) => t.dataset.tab),
    toasts: Array.from(document.querySelectorAll('#toast-container .toast'), (t) => t.className.replace('toast ', '') + ': ' + t.textContent),
  };
}).then((r) => r.value);

async function until(app, what, test, timeout = 20000) {
  let last = null;
  try {
    return await waitFor(what, async () => {
      last = await state(app);
      return test(last) ? last : null;
    }, { timeout });
  } catch (err) {
    if (last) delete last.body;
    err.message += ': ' + JSON.stringify(last);
    throw err;
  }
}

const said = async (app) => (await app.run(() => window.__said.slice())).value;
async function waitSaid(app, words) {
  await waitFor('"' + words + '" said', async () => (await said(app)).includes(words)).catch(async (err) => {
    err.message += '; said ' + JSON.stringify(await said(app));
    throw err;
  });
  await app.run((w) => { window.__said = window.__said.filter((t) => t !== w); }, words);
}

// Where something of the page, or of the slide in the canvas, is on screen.
async function onPage(app, selector) {
  return (await app.run((s) => {
    const r = document.querySelector(s).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  }, selector)).value;
}
async function onSlide(app, selector) {
  const f = (await app.run(() => {
    const r = document.getElementById('visual-preview').getBoundingClientRect();
    return { x: r.left, y: r.top };
  })).value;
  const r = await app.inFrame('#visual-preview', new Function('const r = document.querySelector(' + JSON.stringify(selector) +
    ').getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 };'));
  return { x: f.x + r.x, y: f.y + r.y };
}

async function pointAt(app, id, at, clicks) {
  await app.xdotool('mousemove', '--window', id, '--sync', String(Math.round(at.x)), String(Math.round(at.y)));
  if (clicks) await app.xdotool('click', '--repeat', String(clicks), '--delay', '80', '1');
}
// Short messages stand over the lower right corner, where dialogs keep
// their buttons: a press there waits until they have gone.
async function press(app, id, selector) {
  await waitFor('the messages gone', async () => (await app.run(() => document.querySelectorAll('#toast-container .toast').length)).value === 0);
  await pointAt(app, id, await onPage(app, selector), 1);
}
async function keys(app, id, ...names) {
  await app.xdotool('windowfocus', '--sync', id);
  await app.xdotool('key', ...names);
}
// A shot with the pointer resting on the slide list's empty end, so no tooltip stands over it.
async function shot(app, id, name) {
  await app.xdotool('mousemove', '--window', id, '--sync', '80', '800');
  await app.windowShot(name, id);
}
const tab = (app, name) => app.run((n) => document.querySelector('.ribbon-tab[data-tab="' + n + '"]').click(), name);
const appendToBody = (app, text) => app.run((t) => {
  const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
  cm.replaceRange(t, { line: cm.lineCount(), ch: 0 }, undefined, '+input');
}, text);
const choose = (app, id, value) => app.run((i, v) => {
  const select = document.getElementById(i);
  select.value = v;
  select.dispatchEvent(new Event('change', { bubbles: true }));
}, id, value);
const frameDrawn = (app, selector) => waitFor('the slide shows ' + selector,
  () => app.inFrame('#visual-preview', new Function('return !!document.querySelector(' + JSON.stringify(selector) + ');')).catch(() => false));

describe('facilitator slides, smart diagrams and equations in the program', () => {
  it('edits a facilitator page, a diagram and an equation with the real pointer and keys', async (t) => {
    if (!display) {
      t.skip('the program has no window in this build');
      return;
    }
    const home = makeHome('ovra-e2e-special-');
    const deck = path.join(home.work, 'welcome');
    fs.cpSync(SAMPLE, deck, { recursive: true });
    const file = (name) => path.join(deck, name);
    const manifest = () => JSON.parse(fs.readFileSync(file('manifest.json'), 'utf8'));
    const audience = fs.readFileSync(file(FIRST));

    const app = await startApp({ display, binary: PROGRAM, args: [deck], home });
    try {
      const id = await app.windowId('Deck — Welcome to OvraDeck');
      // Room for the whole ribbon: none of its groups folded into a menu.
      await app.xdotool('windowsize', '--sync', id, '1600', '960');
      await waitFor('the ribbon unfolded', async () => (await app.run(() =>
        document.getElementById('btn-insert-equation').getBoundingClientRect().width > 0)).value);
      await until(app, 'the deck open', (s) => s.slide === 'Slide 1 / 2' && s.body && s.body.includes('Welcome'), 30000);
      await app.keepNotices();

      // -- the facilitator page

      await tab(app, 'show');
      let s = await state(app);
      assert.deepEqual([s.band, s.add, s.edit, s.remove], [false, true, false, false]);
      await press(app, id, '#facilitator-add');
      s = await until(app, 'the facilitator surface', (x) => x.band);
      assert.deepEqual([s.add, s.edit, s.remove, s.dirty, s.editTip], [false, true, true, false, 'Back to the audience slide']);
      assert.deepEqual(s.fields, ['off:Welcome', 'off:Welcome everyone.\nThis deck is a folder: a manifest and one page per slide.', 'off:']);
      assert.ok(s.body.includes('<div class="facilitator">') && s.body.includes('<h2>Welcome</h2>'), s.body);
      assert.ok(!s.body.includes('OVRADECK THEME'), 'the panes hold no generated block');
      const paired = manifest().slides[0].facilitator;
      assert.match(paired, /^[a-z0-9]{8}\.html$/);
      assert.ok(fs.readFileSync(file(paired), 'utf8').includes('/* === OVRADECK THEME === */'));
      assert.deepEqual(await app.run(() => [...document.querySelectorAll('#facilitator-band > *')].map((e) => e.textContent)).then((r) => r.value),
        ['Facilitator slide', 'Only you see this. It is never exported and never shown to the room.', 'Back to the audience slide']);
      await frameDrawn(app, '.facilitator');
      await shot(app, id, 'facilitator-band');

      // Ctrl+S writes the facilitator page only.
      await appendToBody(app, '<p>Ask who has opened a deck folder before.</p>');
      await until(app, 'unsaved', (x) => x.dirty);
      await keys(app, id, 'ctrl+s');
      await waitSaid(app, 'success: Facilitator slide saved');
      await waitFor('the facilitator file written', () => fs.readFileSync(file(paired), 'utf8').includes('opened a deck folder'));
      assert.ok(fs.readFileSync(file(FIRST)).equals(audience), 'the audience file is byte for byte as it was');

      // Another slide: the facilitator page is saved first, and the other
      // slide opens on its audience side.
      await appendToBody(app, '<p>Then show the manifest.</p>');
      await until(app, 'unsaved again', (x) => x.dirty);
      await press(app, id, '.slide-item[data-index="1"]');
      s = await until(app, 'slide two', (x) => x.slide === 'Slide 2 / 2');
      assert.deepEqual([s.band, s.add, s.edit, s.fields[0]], [false, true, false, 'on:What a deck holds']);
      assert.ok(fs.readFileSync(file(paired), 'utf8').includes('Then show the manifest.'));
      assert.ok(fs.readFileSync(file(FIRST)).equals(audience));

      // Back, Edit, and Remove with unsaved edits on the page.
      await press(app, id, '.slide-item[data-index="0"]');
      s = await until(app, 'slide one, paired', (x) => x.slide === 'Slide 1 / 2' && x.edit && !x.band);
      assert.equal(s.editTip, 'Edit the facilitator slide instead of the audience one');
      await press(app, id, '#facilitator-edit');
      await until(app, 'the facilitator surface again', (x) => x.band && x.body.includes('Then show the manifest.'));
      await appendToBody(app, '<p>never kept</p>');
      await press(app, id, '#facilitator-remove');
      await until(app, 'the question', (x) => x.confirm);
      assert.equal((await app.run(() => document.getElementById('confirm-title').textContent)).value, 'Delete the facilitator slide?');
      await shot(app, id, 'facilitator-remove');
      await press(app, id, '#confirm-ok');
      await waitSaid(app, 'success: Facilitator slide removed');
      s = await until(app, 'unpaired', (x) => !x.band && x.add && !x.edit);
      assert.ok(s.body.includes('Welcome to OvraDeck'));
      assert.equal(manifest().slides[0].facilitator, undefined);
      assert.equal(fs.existsSync(file(paired)), false);
      assert.ok(fs.readFileSync(file(FIRST)).equals(audience));

      // A pairing whose file has gone: Edit says so, and Remove still unpairs.
      await press(app, id, '#facilitator-add');
      await until(app, 'a new facilitator page', (x) => x.band);
      const lost = manifest().slides[0].facilitator;
      await press(app, id, '#facilitator-band-exit');
      await until(app, 'the audience side', (x) => !x.band && x.edit);
      fs.rmSync(file(lost));
      await press(app, id, '#facilitator-edit');
      await waitSaid(app, 'error: Failed to open facilitator slide: could not open the facilitator slide');
      s = await state(app);
      assert.deepEqual([s.band, s.edit, s.fields[0]], [false, true, 'on:Welcome']);
      await press(app, id, '#facilitator-remove');
      await until(app, 'the question again', (x) => x.confirm);
      await press(app, id, '#confirm-ok');
      await waitSaid(app, 'success: Facilitator slide removed');
      await until(app, 'unpaired again', (x) => x.add && !x.edit);
      assert.equal(manifest().slides[0].facilitator, undefined);

      // -- a smart diagram

      await tab(app, 'insert');
      await press(app, id, '#btn-insert-diagram');
      s = await until(app, 'the diagram dialog', (x) => x.diagram);
      await waitFor('the preview drawn', async () => (await app.run(() =>
        document.querySelectorAll('#diagram-modal .diagram-preview [data-od-role="body"]').length)).value === 5);
      await shot(app, id, 'diagram-dialog');
      const before = s.body;
      await press(app, id, '#diagram-modal .btn-primary');
      s = await until(app, 'the diagram in the slide', (x) => !x.diagram && x.body.includes('data-od-role="diagram"'));
      assert.ok(s.body.includes('&quot;kind&quot;:&quot;process&quot;'), s.body);
      await frameDrawn(app, '[data-od-role="diagram"]');

      // Moved on the canvas, so its style is its own, then double-clicked.
      const box = await onSlide(app, '[data-od-role="diagram"] [data-od-role="body"]');
      await pointAt(app, id, box, 1);
      await until(app, 'the diagram selected', (x) => x.selected && x.selected.role === 'diagram');
      await app.xdotool('mousedown', '1');
      for (let i = 1; i <= 6; i += 1) {
        await app.xdotool('mousemove', '--window', id, '--sync', String(Math.round(box.x + i * 8)), String(Math.round(box.y + i * 5)));
      }
      await app.xdotool('mouseup', '1');
      s = await until(app, 'the diagram moved', (x) => /data-od-role="diagram"[^>]*transform: translate/.test(x.body));
      const style = /<div data-od-role="diagram" data-od-diagram="[^"]*" style="([^"]*)">/.exec(s.body)[1];
      assert.ok(style.startsWith('position: absolute; left: 8%; top: 24%; width: 84%; height: 64%; font-size: 2.6vmin;'), style);
      await frameDrawn(app, '[data-od-role="diagram"][style*="translate"]');
      await pointAt(app, id, await onSlide(app, '[data-od-role="diagram"] [data-od-role="body"]'), 2);
      s = await until(app, 'the dialog for the diagram', (x) => x.diagram);
      assert.equal((await app.run(() => [document.querySelector('#diagram-modal .btn-primary').textContent,
        document.querySelector('#diagram-modal textarea').value])).value.join('|'),
      'Update|Collect data\nBuild the model\nCalibrate\nValidate\nReport');
      // Typed: a new last step, and a point under it by Tab.
      await app.run(() => {
        const area = document.querySelector('#diagram-modal textarea');
        area.focus();
        area.setSelectionRange(area.value.length, area.value.length);
      });
      await keys(app, id, 'Return');
      await app.xdotool('type', '--delay', '30', 'Share');
      await keys(app, id, 'Return', 'Tab');
      await app.xdotool('type', '--delay', '30', 'with the team');
      await waitFor('the typed text', async () => (await app.run(() => document.querySelector('#diagram-modal textarea').value)).value
        .endsWith('Report\nShare\n\twith the team'));
      await shot(app, id, 'diagram-dialog-update');
      await press(app, id, '#diagram-modal .btn-primary');
      s = await until(app, 'the diagram updated', (x) => !x.diagram && x.body.includes('with the team'));
      const kept = /<div data-od-role="diagram" data-od-diagram="([^"]*)" style="([^"]*)">/.exec(s.body);
      assert.equal(kept[2], style, 'the place and size it was given stay');
      assert.equal(JSON.parse(kept[1].replace(/&quot;/g, '"')).text, 'Collect data\nBuild the model\nCalibrate\nValidate\nReport\nShare\n\twith the team');
      assert.equal(s.body.split('data-od-role="diagram"').length, 2, 'one diagram, replaced where it stood');
      assert.ok(s.body.startsWith(before.slice(0, before.indexOf('</section>'))));
      await frameDrawn(app, '[data-od-diagram*="team"]');
      await shot(app, id, 'diagram-on-slide');

      // The slide changes under an open dialog: Update refuses, nothing changes.
      await pointAt(app, id, await onSlide(app, '[data-od-role="diagram"] [data-od-role="body"]'), 2);
      await until(app, 'the dialog once more', (x) => x.diagram);
      await app.run(() => {
        const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
        cm.setValue(cm.getValue().replace('<h1>', '<p>Added meanwhile</p>\n<h1>'));
      });
      const changed = (await state(app)).body;
      await press(app, id, '#diagram-modal .btn-primary');
      await waitSaid(app, 'error: The diagram is out of date, click it again');
      s = await state(app);
      assert.equal(s.body, changed);
      assert.equal(s.diagram, true);
      await keys(app, id, 'Escape');
      await until(app, 'the dialog put away', (x) => !x.diagram);

      // -- an equation, on the second slide: leaving the first writes it

      await press(app, id, '.slide-item[data-index="1"]');
      await until(app, 'slide two for the equation', (x) => x.slide === 'Slide 2 / 2' && !x.dirty);
      assert.ok(fs.readFileSync(file(FIRST), 'utf8').includes('with the team'));
      await tab(app, 'insert');
      await press(app, id, '#btn-insert-equation');
      await until(app, 'the equation dialog', (x) => x.equation);
      await choose(app, 'eq-preset', MANNING);
      await waitFor('the preview', async () => (await app.run(() => !!document.querySelector('#eq-preview math mfrac'))).value);
      await shot(app, id, 'equation-dialog');
      await press(app, id, '#eq-apply');
      await waitSaid(app, 'success: Equation inserted');
      s = await until(app, 'the equation in the slide', (x) => !x.equation && x.body.includes('data-od-role="equation"'));
      assert.ok(s.body.includes('<div data-od-role="equation" data-od-tex="v = \\frac{1}{n} R^{2/3} S^{1/2}" ' +
        'style="font-size: 3vmin; color: var(--od-foreground); text-align: center;"><math'), s.body);
      await frameDrawn(app, 'math mfrac');

      // A click on the formula selects the equation and shows its tab.
      await pointAt(app, id, await onSlide(app, 'math mfrac'), 1);
      s = await until(app, 'the equation selected', (x) => x.selected && x.selected.role === 'equation');
      assert.deepEqual(s.tabs, ['ctx-equation']);
      await tab(app, 'ctx-equation');
      await shot(app, id, 'equation-tab');

      // Edit: the source as typed; one with quotes and ampersands reads back.
      await press(app, id, '#eq-edit');
      await until(app, 'the dialog for the equation', (x) => x.equation);
      assert.deepEqual((await app.run(() => [document.getElementById('eq-source').value, document.getElementById('eq-apply').textContent])).value,
        [MANNING, 'Update']);
      await app.run((q) => {
        const area = document.getElementById('eq-source');
        area.value = q;
        area.dispatchEvent(new Event('input'));
      }, QUOTED);
      await press(app, id, '#eq-apply');
      await waitSaid(app, 'success: Equation updated');
      s = await until(app, 'the equation updated', (x) => !x.equation && x.body.includes('&amp;&lt;base&gt;'));
      assert.ok(s.body.includes('data-od-tex="Q = \\text{&quot;peak&quot; &amp; <base>} &amp; A"'), s.body);
      await frameDrawn(app, 'math mtext');
      await pointAt(app, id, await onSlide(app, 'math mtext'), 1);
      await until(app, 'the equation selected again', (x) => x.selected && x.selected.role === 'equation');
      await tab(app, 'ctx-equation');
      await press(app, id, '#eq-edit');
      await until(app, 'the dialog again', (x) => x.equation);
      assert.equal((await app.run(() => document.getElementById('eq-source').value)).value, QUOTED);
      await press(app, id, '#eq-cancel');
      await until(app, 'the dialog closed', (x) => !x.equation);

      // Size.
      await choose(app, 'eq-size', '4.5vmin');
      s = await until(app, 'the equation sized', (x) => x.body.includes('data-od-role="equation"') &&
        /data-od-role="equation"[^>]*style="font-size: 4.5vmin;/.test(x.body));

      // Saved with the deck: the slide file carries both.
      await keys(app, id, 'ctrl+s');
      await waitFor('the slide file written', () => {
        const text = fs.readFileSync(file(SECOND), 'utf8');
        return text.includes('data-od-tex="Q = ') && text.includes('font-size: 4.5vmin');
      });
      await shot(app, id, 'equation-sized');
    } finally {
      await app.stop();
    }
  });
});
