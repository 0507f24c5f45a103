'use strict';
// An edit saved back into the PowerPoint file it came from, in the program,
// by mouse and keys: poi-cropped-bitmap.pptx of the shared corpus (one
// slide of cropped pictures on blue boxes) opened from the command line, a
// title typed into a box on the canvas and the box dragged, then Ctrl+S
// pressed in the slide at once, while the canvas changes copies. The
// question before the file is replaced and the export's list answered, the
// file holds the title and the moved box, the original is kept beside
// it and the status says Saved.

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');
const { CORPUS, needCorpus } = require('../shared/corpus');

const NAME = 'poi-cropped-bitmap.pptx';

let display;
let app;
let xid;
let file;

const page = async (fn, ...args) => {
  const r = await app.run(fn, ...args);
  if (r.error !== undefined) throw new Error('page: ' + r.error);
  return r.value;
};
const status = () => page(() => document.getElementById('status-saved').textContent);
const slideXml = (f) => execFileSync('unzip', ['-p', f, 'ppt/slides/slide1.xml']).toString('utf8');
// Where a shape stands in a slide part: the one of an id, or the last
// placed before some text.
const offsetOf = (xml, id) => {
  const at = xml.indexOf('<p:cNvPr id="' + id + '"');
  const m = at < 0 ? null : /<a:off x="(\d+)" y="(\d+)"\/>/.exec(xml.slice(at));
  return m ? [Number(m[1]), Number(m[2])] : null;
};
const offsetBefore = (xml, text) => {
  const all = [...xml.slice(0, Math.max(0, xml.indexOf(text))).matchAll(/<a:off x="(\d+)" y="(\d+)"\/>/g)];
  return all.length ? [Number(all.at(-1)[1]), Number(all.at(-1)[2])] : null;
};

// A point of the slide on the canvas, in the window, at fractions of its size.
async function onSlide(fx, fy) {
  const r = await page(() => {
    const b = document.getElementById('visual-preview').getBoundingClientRect();
    return [b.left, b.top, b.width, b.height];
  });
  return [Math.round(r[0] + fx * r[2]), Math.round(r[1] + fy * r[3])];
}

before(async () => {
  if (!(await programHasWindow()) || !fs.existsSync(path.join(CORPUS, NAME))) return;
  display = await startDisplay();
  const home = makeHome('ovra-e2e-pptx-save-edit-');
  file = path.join(fs.realpathSync(home.work), 'poi.pptx');
  fs.copyFileSync(path.join(CORPUS, NAME), file);
  app = await startApp({ display, home, binary: PROGRAM, args: [file] });
  xid = await app.windowId();
  await waitFor('the imported slide', async () => /^Slide 1 \//.test(await page(() => document.getElementById('status-slide').textContent)),
    { timeout: 60000 });
  await app.keepNotices({ kind: false });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

describe('an edit saved back into its PowerPoint file', () => {
  it('writes a title typed on the canvas and a box moved, with Ctrl+S pressed as the canvas changes copies', async (t) => {
    if (!needCorpus(t, NAME)) return;
    if (!app) {
      assert.ok(!process.env.CI, 'the program has no window in this build');
      t.skip('the program has no window in this build');
      return;
    }
    const original = fs.readFileSync(file);
    const before = slideXml(file);
    await waitFor('the import\'s list', async () => page(() => !!document.querySelector('dialog[open].oo-import-report')));
    await app.clickOn('dialog[open].oo-import-report button', xid);

    // The lower box, above its picture: a double click edits its text.
    const [bx, by] = await onSlide(0.3, 0.77);
    await app.xdotool('windowfocus', '--sync', xid);
    await app.xdotool('mousemove', '--window', xid, '--sync', String(bx), String(by));
    await app.xdotool('click', '--repeat', '2', '--delay', '80', '1');
    await waitFor('the box\'s text to be edited', async () => page(() => Editor.canvasSelection !== null));
    await app.xdotool('type', '--delay', '40', 'Cropped pictures');
    await app.xdotool('key', 'Escape');
    await waitFor('the title in the slide', async () => page(() =>
      document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue().includes('Cropped pictures')));

    // The box dragged by the same place, and Ctrl+S at once, in the slide.
    const [px, py] = [bx, by];
    await app.xdotool('mousemove', '--window', xid, '--sync', String(px), String(py));
    await app.xdotool('mousedown', '1');
    for (let k = 1; k <= 10; k += 1) {
      await app.xdotool('mousemove', '--window', xid, '--sync', String(px + 4 * k), String(py + 2 * k));
    }
    await app.xdotool('mouseup', '1');
    await app.xdotool('key', 'ctrl+s');

    await waitFor('the question before the file is replaced', async () =>
      page(() => !!document.querySelector('dialog[open].oo-format-loss:not(.oo-import-report)')));
    await app.windowShot('pptx-save-edit-question', xid);
    await app.clickOn('dialog[open].oo-format-loss .oo-close-guard-discard', xid);
    await waitFor('the export\'s list', async () => page(() => !!document.querySelector('dialog[open].oo-import-report')),
      { timeout: 120000 });
    await app.clickOn('dialog[open].oo-import-report button', xid);
    await waitFor('the deck saved', async () => (await status()) === 'Saved' && (await page(() => window.__said.slice())).includes('Saved poi.pptx'));
    await app.windowShot('pptx-save-edit-saved', xid);

    const after = slideXml(file);
    assert.ok(after.includes('Cropped pictures'), 'the title is in the file');
    // The box, text and all, stands further right than it stood.
    const [was, now] = [offsetOf(before, 7), offsetBefore(after, 'Cropped pictures')];
    assert.ok(was && now && now[0] - was[0] > 400000, 'the box moved right: ' + JSON.stringify([was, now]));
    assert.deepEqual(fs.readFileSync(file.replace(/\.pptx$/, '.original.pptx')), original, 'the original kept beside it');
  });
});
