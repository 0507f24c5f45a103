'use strict';
// Save As through GTK's save dialog: a package whose first entry is
// "mimetype" at the chosen path, which deck_file then answers; a .pptx name
// that becomes the one granted export; cancelling that changes nothing;
// and the added ".ovdk" ending, which the dialog's own check for an
// existing file never saw, asked about again before a file is replaced;
// and a link at the chosen path replaced, never written through.
// Without a window manager every dialog opens at the screen's top left.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, sleep, startApp, startDisplay, waitFor } = require('./lib/app');

let display;
let app;
let work;
let deck;

async function dialogIds() {
  const r = await app.xdotool('search', '--onlyvisible', '--name', '^Save Presentation$');
  return r.stdout.trim().split('\n').filter(Boolean);
}

// Starts Save As without waiting for it; `answer()` waits.
async function saveAs() {
  await app.run(() => {
    window.__saveAs = window.DeckIO.invoke('save_as_odsl').then((value) => ({ value }), (error) => ({ error }));
    return null;
  });
  const id = await app.windowId('Save Presentation');
  return { id, answer: async () => (await app.run(() => window.__saveAs)).value };
}

// Types a name, or a whole path, over the proposed one and saves.
async function typeName(id, name) {
  await app.xdotool('windowfocus', '--sync', id);
  await app.xdotool('key', 'ctrl+a');
  await app.xdotool('type', '--delay', '10', name);
  await app.xdotool('key', 'Return');
}

async function closed(id) {
  await waitFor('the dialog to close', async () => !(await dialogIds()).includes(id));
}

function firstEntryName(file) {
  const bytes = fs.readFileSync(file);
  assert.equal(bytes.readUInt32LE(0), 0x04034b50, 'a zip local header first');
  return bytes.subarray(30, 30 + bytes.readUInt16LE(26)).toString('utf8');
}

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay();
  const home = makeHome('ovra-e2e-save-as-');
  work = fs.realpathSync(home.work);
  deck = path.join(work, 'talk');
  fs.mkdirSync(deck);
  fs.writeFileSync(path.join(deck, 'manifest.json'), JSON.stringify({ title: 'Talk', slides: [{ title: 'One', file: 'one.html' }] }));
  fs.writeFileSync(path.join(deck, 'one.html'), '<!doctype html><p>One</p>');
  fs.writeFileSync(path.join(work, 'old.txt.ovdk'), 'old');
  app = await startApp({ display, home, binary: PROGRAM, args: ['talk'] });
  assert.equal((await app.deckio('get_initial_path')).value, deck);
  assert.equal((await app.deckio('load_presentation', { folder: deck })).value.total_slides, 1);
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

const skipped = (t) => {
  if (app) return false;
  t.skip('ovradeck has no window layer in this build yet');
  return true;
};

describe('Save As', () => {
  it('writes the package with ".ovdk" added and makes it the deck\'s file', async (t) => {
    if (skipped(t)) return;
    assert.deepEqual(await app.deckio('deck_file'), { value: deck });
    const dialog = await saveAs();
    // The proposed name is the deck's title: a person can see it here.
    await app.windowShot('save-as-dialog', dialog.id);
    await typeName(dialog.id, path.join(work, 'talk.txt'));
    await closed(dialog.id);
    const written = path.join(work, 'talk.txt.ovdk');
    assert.deepEqual(await dialog.answer(), { value: written });
    assert.equal(firstEntryName(written), 'mimetype');
    assert.deepEqual(await app.deckio('deck_file'), { value: written });
  });

  it('grants a .pptx name for one export and keeps the deck\'s file', async (t) => {
    if (skipped(t)) return;
    // The deck is a package now: the dialog starts in its folder, so a
    // bare name lands there.
    const dialog = await saveAs();
    await typeName(dialog.id, 'talk.PPTX');
    await closed(dialog.id);
    assert.deepEqual(await dialog.answer(), { value: path.join(work, 'talk.PPTX') });
    assert.equal(fs.existsSync(path.join(work, 'talk.PPTX')), false);
    assert.deepEqual(await app.deckio('deck_file'), { value: path.join(work, 'talk.txt.ovdk') });
  });

  it('changes nothing when cancelled', async (t) => {
    if (skipped(t)) return;
    const before = fs.readdirSync(work).sort();
    const dialog = await saveAs();
    await app.xdotool('windowfocus', '--sync', dialog.id);
    await app.xdotool('key', 'Escape');
    await closed(dialog.id);
    assert.deepEqual(await dialog.answer(), { value: null });
    assert.deepEqual(fs.readdirSync(work).sort(), before);
    assert.deepEqual(await app.deckio('deck_file'), { value: path.join(work, 'talk.txt.ovdk') });
  });

  it('asks again before the added ending replaces a file', async (t) => {
    if (skipped(t)) return;
    const old = path.join(work, 'old.txt.ovdk');
    // Asked again, then cancelled: the file stays as it was.
    let dialog = await saveAs();
    await typeName(dialog.id, 'old.txt');
    await closed(dialog.id);
    let again = await waitFor('the dialog to ask again', async () => (await dialogIds()).find((d) => d !== dialog.id));
    await app.windowShot('save-as-asked-again', again);
    await app.xdotool('windowfocus', '--sync', again);
    await app.xdotool('key', 'Escape');
    await closed(again);
    assert.deepEqual(await dialog.answer(), { value: null });
    assert.equal(fs.readFileSync(old, 'utf8'), 'old');

    // Asked again, the longer name saved, and the dialog's own question
    // about the existing file answered with Replace.
    dialog = await saveAs();
    await typeName(dialog.id, 'old.txt');
    await closed(dialog.id);
    again = await waitFor('the dialog to ask again', async () => (await dialogIds()).find((d) => d !== dialog.id));
    await app.xdotool('windowfocus', '--sync', again);
    await app.xdotool('key', 'Return');
    await sleep(500);
    await app.windowShot('save-as-replace-question');
    assert.equal(fs.readFileSync(old, 'utf8'), 'old');
    await app.xdotool('key', 'alt+r');
    await closed(again);
    assert.deepEqual(await dialog.answer(), { value: old });
    assert.equal(firstEntryName(old), 'mimetype');
    assert.deepEqual(await app.deckio('deck_file'), { value: old });
  });
});

describe('Save As onto a link', () => {
  it('replaces the link with the package and leaves the file the link named as it was', async (t) => {
    if (skipped(t)) return;
    const victim = path.join(work, 'notes.txt');
    const link = path.join(work, 'linked.ovdk');
    fs.writeFileSync(victim, 'my notes');
    fs.symlinkSync(victim, link);
    const dialog = await saveAs();
    await app.xdotool('windowfocus', '--sync', dialog.id);
    await app.xdotool('key', 'ctrl+a');
    await app.xdotool('type', '--delay', '10', link);
    const question = await app.returnUntilDialog(dialog.id, 'the question about the file there');
    await app.windowShot('save-as-onto-a-link');
    await app.xdotool('windowfocus', '--sync', question);
    await app.xdotool('key', 'alt+r');
    await closed(dialog.id);
    assert.deepEqual(await dialog.answer(), { value: link });
    assert.equal(fs.lstatSync(link).isSymbolicLink(), false);
    assert.equal(firstEntryName(link), 'mimetype');
    assert.equal(fs.readFileSync(victim, 'utf8'), 'my notes');
    assert.deepEqual(await app.deckio('deck_file'), { value: link });
  });
});
