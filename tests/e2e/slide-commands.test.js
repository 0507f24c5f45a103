'use strict';
// The slide list commands of the real program on a package deck named on
// the command line: after each command the package on disk (unzip -l and
// unzip -p) agrees with what the program answers.

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const JSZip = require('jszip');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay } = require('./lib/app');

let display;
let app;
let deck;
let single;

const slide = (title) => '<!DOCTYPE html><html><head><style>h1{}</style></head><body><h1>' + title + '</h1></body></html>';

async function writeDeck(file, titles) {
  const zip = new JSZip();
  zip.file('mimetype', 'application/vnd.ovraoffice.deck', { compression: 'STORE' });
  zip.file('manifest.json', JSON.stringify({
    title: 'Talk',
    fields: { show_slide_number: true },
    slides: titles.map((title, i) => ({ file: 's' + i + '.html', title })),
  }));
  titles.forEach((title, i) => zip.file('s' + i + '.html', slide(title)));
  fs.writeFileSync(file, await zip.generateAsync({ type: 'nodebuffer', compression: 'DEFLATE' }));
}

const listed = (file) => execFileSync('unzip', ['-Z1', file]).toString('utf8').split('\n').filter(Boolean).sort();
const unzipP = (file, name) => execFileSync('unzip', ['-p', file, name]).toString('utf8');

// The package on disk against the program's own answers: one file per
// slide, in order, each numbered where it stands, and nothing left over.
async function agrees() {
  const manifest = JSON.parse(unzipP(deck, 'manifest.json'));
  const total = (await app.deckio('get_total_slides')).value;
  assert.equal(manifest.slides.length, total);
  const names = listed(deck);
  for (let index = 0; index < total; index += 1) {
    const entry = manifest.slides[index];
    assert.equal(entry.index, index);
    const info = (await app.deckio('get_slide_info', { index })).value;
    assert.equal(info.title, entry.title);
    assert.equal(info.section ?? null, entry.section ?? null);
    assert.equal(info.has_facilitator, Boolean(entry.facilitator));
    assert.ok(names.includes(entry.file), entry.file + ' in the package');
    if (entry.facilitator) assert.ok(names.includes(entry.facilitator), entry.facilitator + ' in the package');
    assert.ok(unzipP(deck, entry.file).includes('>' + (index + 1) + ' / ' + total + '<'), entry.file + ' numbered');
    const comments = (await app.deckio('get_comments', { index })).value;
    assert.deepEqual(comments.map((c) => c.id), (entry.comments || []).map((c) => c.id));
  }
  const named = new Set(['mimetype', 'manifest.json']);
  for (const e of manifest.slides) {
    named.add(e.file);
    if (e.facilitator) named.add(e.facilitator);
  }
  assert.deepEqual(names.filter((n) => !named.has(n)), [], 'files no slide names');
  return manifest;
}

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay();
  const home = makeHome('ovra-e2e-slide-commands-');
  const work = fs.realpathSync(home.work);
  deck = path.join(work, 'talk.ovdk');
  single = path.join(work, 'one.ovdk');
  await writeDeck(deck, ['One', 'Two', 'Three']);
  await writeDeck(single, ['Only']);
  app = await startApp({ display, home, binary: PROGRAM, args: ['talk.ovdk'], cwd: work });
  assert.equal((await app.deckio('get_initial_path')).value, deck);
  assert.equal((await app.deckio('load_presentation', { folder: deck })).value.total_slides, 3);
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

describe('slide commands', () => {
  it('adds, duplicates, reorders, sections, comments, pairs and deletes', async (t) => {
    if (skipped(t)) return;
    assert.deepEqual(await app.deckio('add_slide', { afterIndex: 0, html: slide('Added'), title: 'Added' }), { value: 1 });
    let m = await agrees();
    assert.deepEqual(m.slides.map((s) => s.title), ['One', 'Added', 'Two', 'Three']);
    assert.equal(m.slides[1].transition, 'fade');

    assert.deepEqual(await app.deckio('duplicate_slide', { index: 2 }), { value: 3 });
    m = await agrees();
    assert.equal(m.slides[3].title, 'Two (copy)');

    assert.deepEqual(await app.deckio('set_slide_section', { index: 0, name: '  Intro ' }), { value: 'Intro' });
    assert.deepEqual(await app.deckio('reorder_slides', { newOrder: [1, 0, 2, 3, 4] }), { value: null });
    m = await agrees();
    assert.deepEqual(m.slides.map((s) => s.title), ['Added', 'One', 'Two', 'Two (copy)', 'Three']);
    assert.equal(m.slides[0].section, 'Intro', 'the dragged opener left its section at the top');

    const comment = (await app.deckio('add_comment', { index: 2, author: 'Ann', text: ' Check this ' })).value;
    assert.equal(comment.text, 'Check this');
    const reply = (await app.deckio('add_comment', { index: 2, author: '', text: 'Done', replyTo: comment.id })).value;
    assert.equal(reply.reply_to, comment.id);
    assert.equal(reply.author, 'Unknown');
    m = await agrees();

    const facilitator = (await app.deckio('create_facilitator_slide', { index: 2 })).value;
    assert.match(facilitator, /^[a-z0-9]{8}\.html$/);
    m = await agrees();
    assert.ok(unzipP(deck, facilitator).includes('<h2>Two</h2>'));

    const id = (await app.deckio('ensure_slide_id', { index: 2 })).value;
    assert.deepEqual(await app.deckio('save_slide', {
      index: 0, html: slide('Added') .replace('</body>', '<a data-od-action="slide:' + id + '">go</a></body>'), title: 'Added',
    }), { value: null });
    assert.ok(unzipP(deck, m.slides[0].file).includes('slide:' + id));

    assert.deepEqual(await app.deckio('delete_slide', { index: 2 }), { value: null });
    m = await agrees();
    assert.deepEqual(m.slides.map((s) => s.title), ['Added', 'One', 'Two (copy)', 'Three']);
    assert.ok(!listed(deck).includes(facilitator), 'the facilitator file went with its slide');
    assert.ok(!unzipP(deck, m.slides[0].file).includes('slide:' + id), 'the link to the deleted slide is gone');
  });

  it('refuses to delete the only slide and leaves the package as it was', async (t) => {
    if (skipped(t)) return;
    // The one-slide deck is opened through the recent list's road: granted
    // by being recorded, as a deck the user opened before.
    const granted = await app.deckio('add_recent_file', { path: single, title: 'One' });
    if (granted.error) {
      t.skip('the one-slide deck cannot be granted here: ' + granted.error);
      return;
    }
    const opened = await app.deckio('open_recent', { path: single });
    if (opened.error) {
      t.skip('the one-slide deck cannot be opened here: ' + opened.error);
      return;
    }
    assert.equal((await app.deckio('load_presentation', { folder: single })).value.total_slides, 1);
    const before = fs.readFileSync(single);
    assert.deepEqual(await app.deckio('delete_slide', { index: 0 }), { error: 'Cannot delete the last slide' });
    assert.ok(fs.readFileSync(single).equals(before));
  });
});
