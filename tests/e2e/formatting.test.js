'use strict';
// The formatting and arranging controls in the program, over a three-slide
// package, with the X server's own pointer and keys: a highlighted range of
// the Body pane made bold, italic, bigger, coloured, set in another face and
// highlighted; text on the canvas centred, bulleted with dashes and spaced;
// three shapes Shift-clicked, aligned, spread and one picked in the
// Selection pane; a table grown by a row and a column with its header row
// switched. Every edit is undone with Ctrl+Z and redone, then saved,
// checked in the package file itself, and read back after a restart.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');

const STYLE = '.slide { position: relative; width: 100vw; height: 100vh; box-sizing: border-box; padding: 5vmin; font: 3vmin sans-serif; }\n' +
  'td, th { padding: 1vmin 2vmin; border: 1px solid #999; }';

const SLIDES = [
  '<div class="slide">\n  <h1 data-od-role="title">Quarter three</h1>\n  <p data-od-role="body">Sales grew in the north</p>\n' +
    '  <ul class=points><li>Ships</li><li>Trains</li></ul>\n</div>',
  '<div class="slide">\n' + [['a', 10, 8], ['b', 40, 20], ['c', 70, 14]].map(([name, left, top]) =>
    '  <svg class="' + name + '" data-od-role="shape" viewBox="0 0 100 100" preserveAspectRatio="none" ' +
    'style="position:absolute;left:' + left + 'vmin;top:' + top + 'vmin;width:12vmin;height:9vmin" fill="#336699"><rect width="100" height="100"/></svg>')
    .join('\n') + '\n</div>',
  '<div class="slide">\n  <table class=grid><tr><td>a1</td><td>b1</td><td>c1</td></tr><tr><td>a2</td><td>b2</td><td>c2</td></tr>' +
    '<tr><td>a3</td><td>b3</td><td>c3</td></tr></table>\n</div>',
];

function slideFile(n) {
  return '<!DOCTYPE html>\n<html>\n<head>\n<meta charset="utf-8">\n<title>Part ' + (n + 1) + '</title>\n<style>\n' + STYLE +
    '\n</style>\n</head>\n<body>\n' + SLIDES[n] + '\n</body>\n</html>\n';
}

const fileOf = (n) => 's' + String(n).padStart(7, '0') + '.html';

function makeDeck(dir) {
  const folder = path.join(dir, 'parts');
  fs.mkdirSync(folder, { recursive: true });
  const slides = [];
  for (let n = 0; n < SLIDES.length; n += 1) {
    fs.writeFileSync(path.join(folder, fileOf(n)), slideFile(n));
    slides.push({ file: fileOf(n), id: 'i' + String(n).padStart(7, '0'), title: 'Part ' + (n + 1) });
  }
  fs.writeFileSync(path.join(folder, 'manifest.json'), JSON.stringify({
    title: 'Parts', author: { name: 'Checks' }, version: '1.0.0', created: '2026-12-16T09:00:00+00:00',
    theme: { accent: '#c23049', background: '#ffffff', foreground: '#16181d', secondary: '#5b3fa8' }, slides,
  }, null, 2));
  fs.writeFileSync(path.join(folder, 'mimetype'), 'application/vnd.ovraoffice.deck');
  const file = path.join(dir, 'parts.ovdk');
  execFileSync('zip', ['-q', '-X', '-0', file, 'mimetype'], { cwd: folder });
  execFileSync('zip', ['-q', '-X', '-r', file, ...fs.readdirSync(folder).filter((f) => f !== 'mimetype')], { cwd: folder });
  return file;
}

let display;
let app;
let id;
let deck;
let home;

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay({ windowManager: true });
  home = makeHome('ovra-e2e-formatting-');
  deck = makeDeck(home.work);
  app = await startApp({ display, binary: PROGRAM, args: [deck], home });
  id = await app.windowId('Deck — Parts');
  await waitFor('the deck in the editor', async () => (await look()).slide === 'Slide 1 / 3', { timeout: 30000 });
  await app.keepNotices({ kind: false });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

const page = (fn, ...args) => app.run(fn, ...args).then((r) => {
  if (r.error) throw new Error(r.error);
  return r.value;
});

const look = () => app.run(() => {
  const sel = window.Editor && Editor.canvasSelection;
  const frame = document.getElementById('visual-preview').getBoundingClientRect();
  const cm = document.querySelector('#pane-body .CodeMirror');
  return {
    slide: document.getElementById('status-slide').textContent,
    body: cm ? cm.CodeMirror.getValue() : '',
    selected: sel ? { tag: sel.tag, path: sel.path, also: (sel.also || []).length } : null,
    frame: { x: frame.left, y: frame.top },
    said: window.__said ? window.__said.slice() : [],
  };
}).then((r) => r.value);

// Where an element of the slide is, in the window's coordinates.
async function onScreen(selector) {
  const { frame } = await look();
  const r = await app.inFrame('#visual-preview', new Function('const r = document.querySelector(' + JSON.stringify(selector) +
    ').getBoundingClientRect(); return { x: r.left, y: r.top, w: r.width, h: r.height };'));
  return { x: frame.x + r.x, y: frame.y + r.y, w: r.w, h: r.h, cx: frame.x + r.x + r.w / 2, cy: frame.y + r.y + r.h / 2 };
}

async function clickAt(x, y, shift) {
  await app.xdotool('mousemove', '--window', id, '--sync', String(Math.round(x)), String(Math.round(y)));
  if (shift) await app.xdotool('keydown', 'shift');
  await app.xdotool('click', '1');
  if (shift) await app.xdotool('keyup', 'shift');
}

async function pressControl(controlId) {
  const b = await page((i) => {
    const r = document.getElementById(i).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, w: r.width };
  }, controlId);
  assert.ok(b.w > 0, controlId + ' is on screen');
  await clickAt(b.x, b.y);
}

async function key(...keys) {
  await app.xdotool('windowfocus', '--sync', id);
  await app.xdotool('key', '--clearmodifiers', ...keys);
}

const tab = (name) => page((n) => document.querySelector('.ribbon-tab[data-tab="' + n + '"]').click(), name);

// The canvas shows its last copy, and a picked object has come back.
async function canvasSettled() {
  await waitFor('the canvas copy', async () => app.inFrame('#visual-preview', () => document.readyState === 'complete').catch(() => false));
  await app.settle(300);
}

async function pick(selector, tag, shift) {
  await canvasSettled();
  const at = await onScreen(selector);
  await clickAt(at.x + Math.min(8, at.w / 2), at.cy, shift);
  return waitFor(selector + ' selected', async () => {
    const l = await look();
    return l.selected && l.selected.tag === tag ? l : null;
  });
}

// Undoes `steps` edits with Ctrl+Z back to `before`, then redoes them to
// `after`, from outside any field.
async function undoRedo(steps, before, afterText) {
  await page(() => document.querySelector('.slide-item.active').focus());
  for (let i = 0; i < steps; i += 1) await key('ctrl+z');
  await waitFor('the edits undone', async () => (await look()).body === before);
  for (let i = 0; i < steps; i += 1) await key('ctrl+shift+z');
  await waitFor('the edits redone', async () => (await look()).body === afterText);
}

async function openSlide(n) {
  await page((i) => document.querySelector('.slide-item[data-index="' + i + '"]').click(), n);
  await waitFor('slide ' + (n + 1), async () => (await look()).slide === 'Slide ' + (n + 1) + ' / 3');
  await canvasSettled();
}

function part(name) {
  return execFileSync('unzip', ['-p', deck, name]).toString('utf8');
}

function skipped(t) {
  if (app) return false;
  t.skip('the program has no window in this build');
  return true;
}

describe('formatting in the program', () => {
  it('formats a range, canvas text, three shapes and a table; undoes, redoes, saves and reads them back', async (t) => {
    if (skipped(t)) return;
    await app.windowShot('format-home', id);

    // A range highlighted in the Body pane: each control wraps it once.
    await page(() => document.getElementById('view-split').click());
    const start = (await look()).body;
    const highlight = () => page(() => {
      const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
      const at = cm.getValue().indexOf('grew');
      cm.focus();
      cm.setSelection(cm.posFromIndex(at), cm.posFromIndex(at + 4));
    });
    const choose = (i, v) => page(([c, value]) => {
      const box = document.getElementById(c);
      box.value = value;
      box.dispatchEvent(new Event('change'));
    }, [i, v]);
    const steps = [
      () => pressControl('btn-bold'),
      () => pressControl('btn-italic'),
      () => choose('font-size', '3vmin'),
      () => choose('text-color', '#c23049'),
      () => choose('font-family', 'Georgia, \'Times New Roman\', serif'),
      () => choose('text-highlight', '#fde047'),
    ];
    for (const step of steps) {
      const before = (await look()).body;
      await highlight();
      await step();
      await waitFor('the range wrapped', async () => (await look()).body !== before);
    }
    const ranged = (await look()).body;
    assert.ok(ranged.includes('<strong><em><span style="font-size: 3vmin"><span style="color: #c23049">' +
      '<span style="font-family: Georgia, \'Times New Roman\', serif"><span style="background-color: #fde047">grew</span></span></span></span>' +
      '</em></strong>'), ranged);
    assert.equal(ranged.replace(/<\/?(strong|em|span)[^>]*>/g, ''), start);
    await undoRedo(steps.length, start, ranged);

    // Canvas text: a real click on the paragraph, then Align centre and
    // Relaxed spacing; on a list item, Dash bullets for its list.
    await page(() => document.getElementById('view-design').click());
    await pick('p', 'p');
    const beforeCanvas = (await look()).body;
    await tab('home');
    await pressControl('para-center');
    await waitFor('centred', async () => (await look()).body.includes('<p data-od-role="body" style="text-align: center;">'));
    await pick('p', 'p');
    const centred = (await look()).body;
    await page(() => {
      const box = document.getElementById('line-height');
      box.value = '1.7';
      box.dispatchEvent(new Event('change'));
    });
    await waitFor('spaced', async () => (await look()).body !== centred);
    await pick('li', 'li');
    const spaced = (await look()).body;
    await page(() => {
      const box = document.getElementById('bullet-style');
      box.value = 'dash';
      box.dispatchEvent(new Event('change'));
    });
    await waitFor('dashes', async () => (await look()).body !== spaced);
    const canvasText = (await look()).body;
    assert.ok(canvasText.includes('<p data-od-role="body" style="text-align: center; line-height: 1.7;">'), canvasText);
    assert.ok(canvasText.includes('<ul class="points" data-od-bullet="glyph" style="--od-bullet: \'\\2013\'; --od-bullet-shape: 0;">'),
      canvasText);
    await undoRedo(3, beforeCanvas, canvasText);

    // Three shapes, Shift-clicked: aligned top, spread across, one picked
    // in the Selection pane.
    await openSlide(1);
    const shapes = (await look()).body;
    await pick('svg.a', 'svg');
    await pick('svg.b', 'svg', true);
    await pick('svg.c', 'svg', true);
    await waitFor('three objects', async () => ((await look()).selected || {}).also === 2);
    await tab('arrange');
    await pressControl('arr-align-top');
    await waitFor('aligned', async () => (await look()).body !== shapes);
    await canvasSettled();
    const tops = [];
    for (const s of ['svg.a', 'svg.b', 'svg.c']) tops.push(Math.round((await onScreen(s)).y));
    assert.ok(Math.max(...tops) - Math.min(...tops) <= 1, 'tops ' + tops);
    const aligned = (await look()).body;
    await waitFor('still three', async () => ((await look()).selected || {}).also === 2);
    await pressControl('arr-dist-h');
    await waitFor('spread', async () => (await look()).body !== aligned);
    const spread = (await look()).body;
    await pressControl('arr-pane');
    await waitFor('the pane', async () => (await page(() => document.querySelectorAll('#selection-pane-list .selection-pane-row').length)) === 4);
    await app.windowShot('format-arrange-selection-pane', id);
    const row = await page(() => {
      const r = document.querySelectorAll('#selection-pane-list .selection-pane-row')[2].getBoundingClientRect();
      return { x: r.left + 20, y: r.top + r.height / 2 };
    });
    await clickAt(row.x, row.y);
    await waitFor('b picked in the pane', async () => {
      const l = await look();
      return l.selected && l.selected.tag === 'svg' && l.selected.also === 0 && l.selected.path.join(',') === '0,1';
    });
    await pressControl('selection-pane-close');
    await undoRedo(2, shapes, spread);

    // A 3 x 3 table: a row, a column, the header row.
    await openSlide(2);
    const grid = (await look()).body;
    await pick('td', 'td');
    await tab('ctx-table');
    await pressControl('tbl-row-after');
    await waitFor('a row', async () => (await look()).body !== grid);
    await canvasSettled();
    const rowAdded = (await look()).body;
    await pressControl('tbl-col-after');
    await waitFor('a column', async () => (await look()).body !== rowAdded);
    await canvasSettled();
    const colAdded = (await look()).body;
    await pressControl('tbl-header');
    await waitFor('a header', async () => (await look()).body !== colAdded);
    const table = (await look()).body;
    assert.ok(table.includes('<table class="grid"><thead><tr><th style="">a1</th><th style="">b1</th><th style="">c1</th><th style=""></th></tr>' +
      '</thead><tbody><tr><td>a2</td><td>b2</td><td>c2</td><td></td></tr><tr><td>a3</td><td>b3</td><td>c3</td><td></td></tr>' +
      '<tr><td></td><td></td><td></td><td></td></tr></tbody></table>'), table);
    await app.windowShot('format-table-tab', id);
    await undoRedo(3, grid, table);

    // Saved, then read back from the package and after a restart.
    const saves = (await look()).said.filter((w) => w === 'Saved parts.ovdk').length;
    await key('ctrl+s');
    await waitFor('the save', async () => (await look()).said.filter((w) => w === 'Saved parts.ovdk').length > saves);
    const files = JSON.parse(part('manifest.json')).slides.map((s) => part(s.file));
    assert.ok(files[0].includes('<strong><em><span style="font-size: 3vmin">') && files[0].includes('line-height: 1.7;'), files[0]);
    assert.ok(files[1].includes(spread.split('\n')[1]), files[1]);
    assert.ok(files[2].includes('<thead><tr><th style="">a1</th>'), files[2]);
    await app.stop();
    app = await startApp({ display, binary: PROGRAM, args: [deck], home });
    id = await app.windowId('Deck — Parts');
    await waitFor('the deck again', async () => (await look()).slide === 'Slide 1 / 3', { timeout: 30000 });
    await openSlide(2);
    assert.equal((await look()).body, table);
  });

  it('the tabs in light and dark, the table picker and the canvas menu', async (t) => {
    if (skipped(t)) return;
    await openSlide(1);
    const theme = (v) => page((value) => {
      const box = document.getElementById('ui-theme');
      box.value = value;
      box.dispatchEvent(new Event('change'));
    }, v);
    for (const mode of ['light', 'dark']) {
      await theme(mode);
      await pick('svg.a', 'svg');
      for (const name of ['home', 'arrange', 'format', 'ctx-shape']) {
        await tab(name);
        if (name === 'arrange') await page(() => document.getElementById('arr-pane').click());
        await app.windowShot('format-' + mode + '-' + name, id);
        if (name === 'arrange') await page(() => document.getElementById('arr-pane').click());
      }
      await tab('insert');
      await pressControl('btn-insert-table');
      // The click is the program's to take in its time: the picker's cells
      // have no place until it is open.
      const cell = await waitFor('the table picker open', () => page(() => {
        if (document.getElementById('table-picker').classList.contains('hidden')) return null;
        const r = document.querySelector('#table-picker-grid [data-row="2"][data-col="3"]').getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
      }));
      await app.xdotool('mousemove', '--window', id, '--sync', String(Math.round(cell.x)), String(Math.round(cell.y)));
      await waitFor('the size lit', async () => (await page(() => document.getElementById('table-picker-label').textContent)) === '2 rows \u00d7 3 columns');
      await app.windowShot('format-' + mode + '-insert-picker', id);
      await key('Escape');
      await waitFor('the table picker closed', () => page(() => document.getElementById('table-picker').classList.contains('hidden')));
    }
    await theme('light');

    // A picture for the Picture tab.
    await openSlide(0);
    await page(() => {
      const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
      const text = cm.getValue();
      const end = text.lastIndexOf('</div>');
      cm.replaceRange('<img class="pic" alt="" style="width:20vmin" src="data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg==">', cm.posFromIndex(end));
    });
    await waitFor('the picture on the canvas', async () => app.inFrame('#visual-preview', () => !!document.querySelector('img.pic')).catch(() => false));
    await pick('img.pic', 'img');
    await tab('ctx-image');
    await app.windowShot('format-light-picture', id);
    await key('ctrl+z');

    // The canvas menu's Order item presses the ribbon's button.
    await openSlide(1);
    const before = (await look()).body;
    // A right click on an object not yet selected picks it.
    await canvasSettled();
    const a = await onScreen('svg.a');
    await app.xdotool('mousemove', '--window', id, '--sync', String(Math.round(a.cx)), String(Math.round(a.cy)));
    await app.xdotool('click', '3');
    await waitFor('the menu', async () => page(() => !!document.querySelector('.context-menu')));
    await app.windowShot('format-canvas-menu', id);
    const front = await page(() => {
      const item = [...document.querySelectorAll('[role="menuitem"]')].find((n) => /Bring to front/.test(n.textContent));
      if (!item) return null;
      const r = item.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2, w: r.width };
    });
    if (front && front.w > 0) {
      await clickAt(front.x, front.y);
    } else {
      // Order is a group: open it, then its item.
      const group = await page(() => {
        const item = [...document.querySelectorAll('[role="menuitem"]')].find((n) => /^\s*Order/.test(n.textContent));
        const r = item.getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
      });
      await clickAt(group.x, group.y);
      const item = await waitFor('Bring to front', async () => page(() => {
        const n = [...document.querySelectorAll('[role="menuitem"]')].find((m) => /Bring to front/.test(m.textContent) && m.getBoundingClientRect().width > 0);
        if (!n) return null;
        const r = n.getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
      }));
      await clickAt(item.x, item.y);
    }
    await waitFor('a brought to front', async () => {
      const b = (await look()).body;
      return b !== before && b.indexOf('class="a"') > b.indexOf('class="c"');
    });
  });
  it('a right-click in the bold title\'s text shows Bold on, light and dark', async (t) => {
    if (skipped(t)) return;
    await openSlide(0);
    const theme = (v) => page((value) => {
      const box = document.getElementById('ui-theme');
      box.value = value;
      box.dispatchEvent(new Event('change'));
    }, v);
    const itemAt = (label) => page((l) => {
      const item = [...document.querySelectorAll('.context-menu [role^="menuitem"]')].find((n) => n.getBoundingClientRect().width > 0 &&
        (n.querySelector('.context-menu-label') || {}).textContent === l);
      if (!item) return null;
      const r = item.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2, role: item.getAttribute('role'), checked: item.getAttribute('aria-checked') };
    }, label);
    for (const mode of ['light', 'dark']) {
      await theme(mode);
      await canvasSettled();
      const title = await onScreen('h1');
      await app.xdotool('mousemove', '--window', id, '--sync', String(Math.round(title.x + Math.min(20, title.w / 2))), String(Math.round(title.cy)));
      await app.xdotool('click', '--repeat', '2', '1');
      await waitFor('the title open for typing', async () => app.inFrame('#visual-preview', () => !!document.querySelector('h1[contenteditable]')).catch(() => false));
      // Held down a while, as a person's finger does, and let go over the text.
      await app.xdotool('mousedown', '3');
      const font = await waitFor('the menu', async () => itemAt('Font'));
      await app.xdotool('mouseup', '3');
      // The release and the focus it moves are handled in the page's next
      // tasks: two frames and a task later they have run.
      await page(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 0)))));
      assert.ok(await itemAt('Font'), 'the menu stays open once the button is let go');
      await clickAt(font.x, font.y);
      const bold = await waitFor('the Font submenu', async () => itemAt('Bold'));
      assert.deepEqual([bold.role, bold.checked], ['menuitemcheckbox', 'true']);
      assert.equal((await itemAt('Italic')).checked, null, 'Italic is not on');
      await app.windowShot('format-' + mode + '-text-menu', id);
      await key('Escape');
      await key('Escape');
      await waitFor('the menu closed', async () => page(() => !document.querySelector('.context-menu')));
    }
    await theme('light');
  });
});
