'use strict';
// The PowerPoint writer's package read back by the program's own import (a
// pptx to ovdk conversion job under Xvfb): each slide's words, its entrance
// effects (grow and turn, swivel and bounce come back as fades), its links,
// groups and notes, the hidden slide and the sections.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const JSZip = require('jszip');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, programHasWindow, spawnProgram, startDisplay } = require('./lib/app');
const { startBrowser } = require('../ui/lib/browser.js');
const { buildFixture, SLIDES } = require('../ui/lib/pptx-fixture.js');

let why = null;
let work;
let imported;

const decode = (t) => t.replace(/&(#x[0-9a-fA-F]+|#\d+|amp|lt|gt|quot|apos);/g, (all, n) => (n[0] === '#'
  ? String.fromCodePoint(n[1] === 'x' ? parseInt(n.slice(2), 16) : Number(n.slice(1)))
  : { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" }[n]));
const wordsOf = (html) => decode(html.replace(/<style[^]*?<\/style>|<script[^]*?<\/script>/g, ' ').replace(/<[^>]*>/g, ' ')).split(/\s+/).filter(Boolean);
const attrs = (html, name) => [...html.matchAll(new RegExp('\\s' + name + '="([^"]*)"', 'g'))].map((m) => decode(m[1]));

before(async () => {
  if (!(await programHasWindow())) {
    why = 'the program has no window in this build';
    return;
  }
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'ovra-pptx-back-'));
  const browser = await startBrowser();
  let built;
  try {
    built = await buildFixture(browser);
  } finally {
    await browser.stop();
  }
  const input = path.join(work, 'fixture.pptx');
  fs.writeFileSync(input, built.data);
  const output = path.join(work, 'fixture.ovdk');
  const job = path.join(work, 'job.json');
  const result = path.join(work, 'result.json');
  fs.writeFileSync(job, JSON.stringify({ version: 1, hidden_window: true, overwrite: false, input, output, from: 'pptx', to: 'ovdk' }));
  const display = await startDisplay();
  try {
    const ended = await spawnProgram({ display, binary: PROGRAM, args: ['--convert', job, '--result', result] }).ended;
    const answer = JSON.parse(fs.readFileSync(result, 'utf8'));
    assert.equal(ended.code, 0, JSON.stringify(answer));
    assert.equal(answer.ok, true, JSON.stringify(answer));
  } finally {
    await display.stop();
  }
  const zip = await JSZip.loadAsync(fs.readFileSync(output));
  const manifest = JSON.parse(await zip.file('manifest.json').async('string'));
  const slides = [];
  for (const entry of manifest.slides) slides.push(Object.assign({}, entry, { html: await zip.file(entry.file).async('string') }));
  imported = { manifest, slides };
});

after(() => {
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

describe('the built package read back by the program\'s import', { timeout: 300000 }, () => {
  const skip = (t) => {
    if (!why) return false;
    assert.ok(!process.env.CI, why);
    t.skip(why);
    return true;
  };

  it('gives back every slide with its words, notes, sections and the hidden slide', (t) => {
    if (skip(t)) return;
    assert.equal(imported.slides.length, SLIDES.length);
    for (const [k, s] of SLIDES.entries()) {
      const words = new Set(wordsOf(imported.slides[k].html));
      for (const w of s.words) assert.ok(words.has(w), `slide ${k + 1} lacks "${w}"`);
      assert.equal(imported.slides[k].notes || '', s.notes || '', `slide ${k + 1}'s notes`);
    }
    assert.deepEqual(imported.slides.map((s) => s.hidden === true), SLIDES.map((s) => s.hidden === true));
    assert.deepEqual(imported.slides.map((s) => s.section || null), ['Opening', 'Body', null, null, null]);
  });

  it('gives back the entrance effects, grow and turn, swivel and bounce as fades', (t) => {
    if (skip(t)) return;
    const [first, second] = imported.slides;
    const effectOf = (html, words) => {
      const at = html.indexOf(words);
      const open = html.lastIndexOf('data-od-anim="', at);
      assert.ok(at > 0 && open > 0, words);
      return /^data-od-anim="([^"]*)"/.exec(html.slice(open))[1];
    };
    assert.equal(effectOf(first.html, 'Quarterly'), 'fade-in', 'grow-turn');
    assert.equal(effectOf(first.html, 'Revenue grew'), 'fade-in', 'swivel');
    assert.equal(effectOf(first.html, 'Plan'), 'fade-in', 'bounce-in');
    assert.equal(effectOf(second.html, 'Next slide'), 'fly-in-left');
    assert.deepEqual(attrs(imported.slides[2].html, 'data-od-anim'), []);
  });

  it('gives back links, groups and the equation', (t) => {
    if (skip(t)) return;
    const [first, second] = imported.slides;
    assert.deepEqual(attrs(first.html, 'data-od-action'), ['url:https://example.org/more']);
    assert.deepEqual(attrs(first.html, 'data-od-action-tip'), ['The long story']);
    assert.ok(attrs(second.html, 'data-od-action').includes('next'));
    const groups = attrs(second.html, 'data-od-group');
    assert.ok(groups.length >= 2 && groups.every((g) => g === groups[0]), JSON.stringify(groups));
    const wordsInGroup = second.html.slice(second.html.indexOf('data-od-group'));
    assert.ok(wordsInGroup.includes('Grouped card'));
    const omml = attrs(first.html, 'data-od-omml');
    assert.equal(omml.length, 1);
    assert.match(omml[0], /<m:f>[^]*<m:t>a<\/m:t>[^]*<m:t>b<\/m:t>/);
  });
});
