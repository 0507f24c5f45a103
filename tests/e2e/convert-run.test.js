'use strict';
// Conversion jobs carried out by the program on its own, without WebDriver,
// as a script calling it would: a PowerPoint file of the corpus to a deck
// package, that package to the older kind and back, and the outputs this
// version does not write, each ending with its status and its result.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, spawnProgram, startDisplay } = require('./lib/app');
const { CORPUS, needCorpus } = require('../shared/corpus');

const SOURCE = path.join(CORPUS, 'txt-font-props.pptx');

let display;
let work;
let home;

before(async () => {
  if (!(await programHasWindow()) || !fs.existsSync(SOURCE)) return;
  display = await startDisplay();
  home = makeHome('ovra-e2e-convert-run-');
  work = fs.realpathSync(home.work);
});

after(async () => {
  if (display) await display.stop();
});

function skipped(t) {
  if (!needCorpus(t, path.basename(SOURCE))) return true;
  if (display) return false;
  t.skip('the program has no window in this build');
  return true;
}

// Runs one job to its end; answers the exit status and the result.
async function convert(name, job) {
  const jobFile = path.join(work, name + '.job.json');
  const result = path.join(work, name + '.result.json');
  fs.writeFileSync(jobFile, JSON.stringify({ version: 1, hidden_window: true, overwrite: false, ...job }));
  const p = spawnProgram({ display, binary: PROGRAM, home, args: ['--convert', jobFile, '--result', result] });
  const ended = await p.ended;
  return { code: ended.code, result: JSON.parse(fs.readFileSync(result, 'utf8')) };
}

// The slide titles a deck package holds, from its manifest.
function slidesOf(file) {
  const manifest = JSON.parse(execFileSync('unzip', ['-p', file, 'manifest.json']).toString('utf8'));
  for (const slide of manifest.slides) execFileSync('unzip', ['-l', file, slide.file]);
  return manifest.slides.map((s) => s.title);
}

const slideCount = (file) => (execFileSync('unzip', ['-p', file, 'ppt/presentation.xml']).toString('utf8')
  .match(/<p:sldId /g) || []).length;

describe('conversion jobs run by the program', () => {
  it('imports a PowerPoint file into a package, changes its kind and back, and refuses what it cannot write', async (t) => {
    if (skipped(t)) return;
    const count = slideCount(SOURCE);
    assert.ok(count > 1);

    const ovdk = path.join(work, 'fonts.ovdk');
    const imported = await convert('import', { input: SOURCE, output: ovdk, from: 'pptx', to: 'ovdk' });
    assert.equal(imported.code, 0, JSON.stringify(imported.result));
    assert.deepEqual([imported.result.ok, imported.result.pages, imported.result.code], [true, count, null]);
    assert.ok(imported.result.notes.every((n) => n.kind === 'lost'), JSON.stringify(imported.result.notes));
    const titles = slidesOf(ovdk);
    assert.equal(titles.length, count);

    const odsl = path.join(work, 'fonts.odsl');
    const older = await convert('older', { input: ovdk, output: odsl, from: 'ovdk', to: 'odsl' });
    assert.deepEqual([older.code, older.result], [0, { ok: true, pages: count, notes: [], error: null, code: null, outputs: [] }]);
    assert.deepEqual(slidesOf(odsl), titles);

    const again = path.join(work, 'again.ovdk');
    const back = await convert('back', { input: odsl, output: again, from: 'odsl', to: 'ovdk' });
    assert.deepEqual([back.code, back.result.ok, back.result.pages], [0, true, count]);
    assert.deepEqual(slidesOf(again), titles);

    for (const [to, words] of [['pdf', 'This build cannot export PDF files.'], ['pptx', 'This build cannot write PowerPoint files.']]) {
      const output = path.join(work, 'fonts.' + to);
      const refused = await convert('to-' + to, { input: ovdk, output, from: 'ovdk', to });
      assert.deepEqual([refused.code, refused.result.ok, refused.result.code, refused.result.error],
        [1, false, 'export', 'Deck could not write ' + output + ': ' + words]);
      assert.equal(fs.existsSync(output), false);
    }

    const unreadable = path.join(work, 'notes.pptx');
    fs.writeFileSync(unreadable, 'These are my notes.\n');
    const nothing = await convert('unreadable', { input: unreadable, output: path.join(work, 'notes.ovdk'), from: 'pptx', to: 'ovdk' });
    assert.equal(nothing.code, 1);
    assert.equal(nothing.result.code, 'unreadable');
    assert.match(nothing.result.error, /^Deck could not open .*notes\.pptx: Not a readable PowerPoint file: i\/o error: /);
  });
});
