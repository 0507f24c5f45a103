'use strict';
// The shared table of section hand-on cases, through the page's section
// rules and the browser stand-in deck; the host's slide commands replay the
// same table.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { DECKIO, loadPage, plain } = require('../lib/load.js');

const table = require(path.join(__dirname, '../../shared/section_cases.json'));

function rules() {
  return loadPage(['sections']).DeckSections;
}

test('deleting a slide hands its section on (section rules)', () => {
  const S = rules();
  for (const c of table.delete) {
    const slides = c.sections.map((section) => ({ section }));
    S.passOn(slides, c.index);
    slides.splice(c.index, 1);
    assert.deepEqual(plain(slides.map(S.nameOf)), c.after, c.what);
  }
});

test('reordering hands on the section of a dragged opener (section rules)', () => {
  const S = rules();
  for (const c of table.reorder) {
    const slides = c.sections.map((section) => ({ section }));
    const opener = S.movedOpener(c.order, slides);
    if (opener !== null) S.passOn(slides, opener);
    assert.deepEqual(plain(c.order.map((old) => S.nameOf(slides[old]))), c.after, c.what);
  }
});

async function standInNames(c, command, args) {
  const { DeckIO, DeckSections } = loadPage(['text-scan', 'sections', ...DECKIO]);
  DeckIO.seed({ slides: c.sections.map((section, i) => ({ title: 'S' + i, section })) });
  await DeckIO.invoke(command, args);
  const count = await DeckIO.invoke('get_total_slides', {});
  const names = [];
  for (let index = 0; index < count; index += 1) {
    names.push(DeckSections.nameOf(await DeckIO.invoke('get_slide_info', { index })));
  }
  return plain(names);
}

test('the browser stand-in deck hands sections on the same way', async () => {
  for (const c of table.delete) {
    assert.deepEqual(await standInNames(c, 'delete_slide', { index: c.index }), c.after, c.what);
  }
  for (const c of table.reorder) {
    assert.deepEqual(await standInNames(c, 'reorder_slides', { newOrder: c.order }), c.after, c.what);
  }
});
