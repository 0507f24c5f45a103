'use strict';
// Save to a folder and the Audio tile in the program, by mouse and keys:
// the sample deck as a package, an unsaved edit on its second slide, the
// File page's tile, GTK's "Choose Export Folder" dialog answered by typing
// the folder; the folder holds the edit and opens in the program with the
// same slides; a folder the export cannot write into says why. The Audio
// tile is hidden until a track is added, and its "Export" dialog writes
// the track as it is, replacing a link typed there rather than writing
// through it.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');

const SAMPLE = path.resolve(__dirname, '../../samples/welcome');
const SECOND = 'p8d2m4xz.html';

let display;
let app;
let windowId;
let work;
let deck;

const page = async (fn, ...args) => {
  const r = await app.run(fn, ...args);
  if (r.error !== undefined) throw new Error('page: ' + r.error);
  return r.value;
};

// Half a second of quiet as a WAV file the web view can read the length of.
function wav() {
  const rate = 8000;
  const samples = rate / 2;
  const b = Buffer.alloc(44 + samples * 2);
  b.write('RIFF', 0);
  b.writeUInt32LE(36 + samples * 2, 4);
  b.write('WAVEfmt ', 8);
  b.writeUInt32LE(16, 16);
  b.writeUInt16LE(1, 20);
  b.writeUInt16LE(1, 22);
  b.writeUInt32LE(rate, 24);
  b.writeUInt32LE(rate * 2, 28);
  b.writeUInt16LE(2, 32);
  b.writeUInt16LE(16, 34);
  b.write('data', 36);
  b.writeUInt32LE(samples * 2, 40);
  for (let i = 0; i < samples; i += 1) b.writeInt16LE(Math.round(800 * Math.sin(i / 6)), 44 + i * 2);
  return b;
}

function packageOf(folder, file) {
  fs.writeFileSync(path.join(folder, 'mimetype'), 'application/vnd.ovraoffice.deck');
  execFileSync('zip', ['-q', '-X', '-0', file, 'mimetype'], { cwd: folder });
  const rest = fs.readdirSync(folder).filter((name) => name !== 'mimetype');
  execFileSync('zip', ['-q', '-X', '-r', file, ...rest], { cwd: folder });
  return file;
}

const clickOn = (selector) => app.clickOn(selector, windowId);

async function typeText(id, text) {
  await app.xdotool('windowactivate', '--sync', id);
  await app.xdotool('windowfocus', '--sync', id);
  await app.xdotool('type', '--delay', '30', text);
}

async function keys(id, ...names) {
  await app.xdotool('windowactivate', '--sync', id);
  await app.xdotool('windowfocus', '--sync', id);
  await app.xdotool('key', '--delay', '60', ...names);
}

const said = () => page(() => window.__said.slice());
async function heard(sentence, timeout = 30000) {
  await waitFor('the notice ' + sentence, async () => (await said()).includes(sentence), { timeout })
    .catch(async (err) => { throw new Error(err.message + '; said ' + JSON.stringify(await said())); });
}

const titles = () => page(() => Array.from(document.querySelectorAll('#slide-list .slide-item .slide-item-title'), (e) => e.textContent));
const status = () => page(() => document.getElementById('status-saved').textContent);

async function chooseFolder(folder, shot) {
  const id = await app.windowId('Choose Export Folder');
  // The whole screen, for the dialog's title in its frame.
  if (shot) await app.windowShot(shot);
  await app.answerOpenDialog('Choose Export Folder', id, folder + '/');
}

// The File page, on one section of its rail.
async function filePage(section) {
  await clickOn('.ribbon-tab[data-tab="file"]');
  await waitFor('the File page', async () => page(() => !document.getElementById('backstage').classList.contains('hidden')));
  await clickOn('#backstage .bs-nav-item[data-section="' + section + '"]');
  await waitFor('the ' + section + ' section', async () => page((s) =>
    document.querySelector('#backstage .bs-pane[data-section="' + s + '"]').classList.contains('active'), section));
}

async function saveToFolder(folder, shot) {
  await filePage('save');
  if (shot) await app.windowShot(shot + '-tile', windowId);
  await clickOn('#btn-file-export-folder');
  await chooseFolder(folder, shot);
}

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay({ windowManager: true });
  const home = makeHome('ovra-e2e-folder-export-');
  work = fs.realpathSync(home.work);
  const folder = path.join(work, 'welcome');
  fs.cpSync(SAMPLE, folder, { recursive: true });
  deck = packageOf(folder, path.join(work, 'welcome.ovdk'));
  fs.rmSync(folder, { recursive: true });
  fs.writeFileSync(path.join(work, 'voice.wav'), wav());
  fs.mkdirSync(path.join(work, 'out'));
  fs.mkdirSync(path.join(work, 'taken/manifest.json'), { recursive: true });
  fs.mkdirSync(path.join(work, 'taken/kept'));
  fs.writeFileSync(path.join(work, 'taken/notes.txt'), 'mine');
  app = await startApp({ display, home, binary: PROGRAM, args: [deck], cwd: work });
  windowId = await app.windowId('Deck — Welcome to OvraDeck');
  await app.xdotool('windowsize', '--sync', windowId, '1600', '1000');
  await waitFor('the deck in the editor', async () => (await titles()).length === 2, { timeout: 30000 });
  await app.keepNotices({ kind: false });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

const skipped = (t) => {
  if (app) return false;
  t.skip('the program has no window in this build');
  return true;
};

describe('the Audio tile', () => {
  it('is hidden without a track, shows once one is added, and writes the track', async (t) => {
    if (skipped(t)) return;
    const shown = () => page(() => !document.getElementById('btn-file-export-audio').hidden);
    assert.equal(await shown(), false);

    // Added from the Slide Show tab, the file typed into GTK's open dialog.
    await clickOn('.ribbon-tab[data-tab="show"]');
    await clickOn('#narration-import');
    const pick = await app.windowId('Import Audio');
    await app.answerOpenDialog('Import Audio', pick, path.join(work, 'voice.wav'));
    await heard('Audio added. Time the slides to let it drive the deck.');
    await waitFor('the Audio tile', shown);

    await filePage('export');
    await app.windowShot('audio-tile', windowId);
    await clickOn('#btn-file-export-audio');
    const dialog = await app.windowId('Export');
    await app.windowShot('audio-export-dialog');
    const written = path.join(work, 'talk-audio.wav');
    await keys(dialog, 'ctrl+a');
    await typeText(dialog, written);
    await app.pressReturn('Export', dialog);
    await heard('Audio exported.');
    await app.windowShot('audio-exported', windowId);
    assert.deepEqual(fs.readFileSync(written), wav());
  });

  it('written onto a link typed in the dialog, replaces the link and leaves the file it named as it was', async (t) => {
    if (skipped(t)) return;
    const victim = path.join(work, 'diary.txt');
    const link = path.join(work, 'voice-link.wav');
    fs.writeFileSync(victim, 'dear diary');
    fs.symlinkSync(victim, link);
    const before = (await said()).filter((s) => s === 'Audio exported.').length;
    await filePage('export');
    await clickOn('#btn-file-export-audio');
    const dialog = await app.windowId('Export');
    await keys(dialog, 'ctrl+a');
    await typeText(dialog, link);
    const question = await app.returnUntilDialog(dialog, 'the question about the file there');
    await app.windowShot('audio-export-onto-a-link');
    await keys(question, 'alt+r');
    await app.dialogGone('Export', dialog);
    await waitFor('the second notice', async () => (await said()).filter((s) => s === 'Audio exported.').length === before + 1);
    assert.equal(fs.lstatSync(link).isSymbolicLink(), false);
    assert.deepEqual(fs.readFileSync(link), wav());
    assert.equal(fs.readFileSync(victim, 'utf8'), 'dear diary');
  });
});

describe('Save to a folder', () => {
  it('writes the deck with the unsaved edit on slide 2 into the folder typed in the dialog', async (t) => {
    if (skipped(t)) return;
    await clickOn('.ribbon-tab[data-tab="home"]');
    await clickOn('#slide-list .slide-item[data-index="1"]');
    await waitFor('slide 2', async () => (await page(() => document.getElementById('status-slide').textContent)) === 'Slide 2 / 2');
    await page(() => {
      if (document.getElementById('status-mode').textContent !== 'Split') document.getElementById('view-split').click();
      const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
      cm.focus();
      cm.setCursor(cm.lineCount(), 0);
      return null;
    });
    await typeText(windowId, '<p>Osprey</p>');
    await waitFor('the edit in the pane', async () => page(() =>
      document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue().includes('<p>Osprey</p>')));
    assert.equal(await status(), 'Unsaved');

    const out = path.join(work, 'out');
    await saveToFolder(out, 'export-folder-dialog');
    await heard('Exported to folder');
    await app.windowShot('export-folder-done', windowId);

    const files = fs.readdirSync(out).sort();
    assert.deepEqual(files, ['audio', 'k3v9q2ab.html', 'manifest.json', SECOND]);
    // The person's own folder beside the export's, for the dialog below.
    fs.mkdirSync(path.join(out, 'kept'));
    const second = fs.readFileSync(path.join(out, SECOND), 'utf8');
    assert.match(second, /<p>Osprey<\/p>/);
    assert.match(second, /<meta name="generator" content="OvraOffice Deck [0-9][^"]*">/);
    assert.deepEqual(fs.readFileSync(path.join(out, JSON.parse(fs.readFileSync(path.join(out, 'manifest.json'), 'utf8')).narration.file)),
      wav());
  });

  it('says why when the folder holds a folder named like one of its files, and leaves it as it was', async (t) => {
    if (skipped(t)) return;
    const taken = path.join(work, 'taken');
    await saveToFolder(taken);
    const refusal = 'Failed to export: manifest.json is a folder in the destination, so the file of that name could not be written. ' +
      'The folder was left as it was.';
    await heard(refusal);
    await app.windowShot('export-folder-refused', windowId);
    assert.deepEqual(fs.readdirSync(taken).sort(), ['kept', 'manifest.json', 'notes.txt']);
    assert.deepEqual(fs.readdirSync(path.join(taken, 'manifest.json')), []);
  });

  it('opens in the program with the same slides', async (t) => {
    if (skipped(t)) return;
    const before = await titles();
    await filePage('open');
    await clickOn('#btn-file-open-folder');
    const id = await app.windowId('Open Presentation Folder');
    await app.answerOpenDialog('Open Presentation Folder', id, path.join(work, 'out') + '/');
    await waitFor('the exported folder open', async () => (await page(() => window.loadedPath)) === path.join(work, 'out'),
      { timeout: 30000 });
    await waitFor('its slides listed', async () => (await titles()).length === 2);
    assert.deepEqual(await titles(), before);
    await clickOn('#slide-list .slide-item[data-index="1"]');
    await waitFor('slide 2 of the copy', async () => page(() =>
      document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue().includes('<p>Osprey</p>')));
    await app.windowShot('export-folder-reopened', windowId);
  });
});

