'use strict';
// Transitions and element effects in the program: one slide per
// transition name and one with all 24 effects, saved through the host with
// the library's effects block, then shown in the viewer, where each slide
// pauses its own animations a quarter of the way through and reports what
// its elements compute then. A declaration WebKitGTK drops leaves the
// property where it was, which the quarter shows. The saved file also plays
// in a browser straight from the deck folder. Then the editor: a transition
// chosen in the select reaches the file; a legacy name saved untouched
// stays as it was.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { chromium } = require('playwright-core');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');
const Transitions = require('../../ui/transitions.js');
const Animations = require('../../ui/animations.js');

const SHOT_AT = new Set(['blinds-h', 'box', 'flip', 'effects']);

let display;
let app;
let deck;
let mainId;

// Runs inside each slide: pauses every animation, reads its element at the
// start, the end and a quarter of the way, and stays at the quarter.
function probe() {
  function read(el) {
    const cs = getComputedStyle(el);
    return { opacity: cs.opacity, transform: cs.transform, clipPath: cs.clipPath };
  }
  function named() {
    return [document.body].concat(Array.from(document.querySelectorAll('[data-od-anim]')))
      .filter((el) => getComputedStyle(el).animationName !== 'none').length;
  }
  function go() {
    const list = document.getAnimations();
    if (list.length < named()) {
      requestAnimationFrame(go);
      return;
    }
    const out = list.map((a) => {
      a.pause();
      const length = a.effect.getComputedTiming().duration;
      const el = a.effect.target;
      a.currentTime = 0;
      const start = read(el);
      a.currentTime = length;
      const end = read(el);
      a.currentTime = length / 4;
      const quarter = read(el);
      return { name: a.animationName, on: el === document.body ? 'body' : el.getAttribute('data-od-anim'), start, quarter, end };
    });
    window.__probe = out;
    parent.postMessage({ probe: document.title, out }, '*');
  }
  if (document.readyState === 'complete') go();
  else addEventListener('load', go);
}

const PROBE = '<script>(' + probe.toString() + ')();</' + 'script>';

function slideHtml(title, body) {
  return '<!DOCTYPE html><html><head><meta charset="utf-8"><title>' + title + '</title><style>\n' +
    'html, body { margin: 0; height: 100%; overflow: hidden; background: #f3efe6; }\n' +
    'h1 { font: 700 11vmin system-ui, sans-serif; color: #1d2a44; margin: 0; padding: 30vh 0 0; text-align: center; }\n' +
    '.panel { position: absolute; inset: 12vh 10vw; background: #1d4e89; border-radius: 2vmin; }\n' +
    '.grid { display: grid; grid-template-columns: repeat(6, 1fr); gap: 2vmin; padding: 6vmin; }\n' +
    '.grid div { height: 18vmin; background: #c23049; color: #fff; font: 600 2.4vmin system-ui; display: flex; ' +
    'align-items: center; justify-content: center; border-radius: 1vmin; }\n' +
    '</style></head><body>' + body + PROBE + '</body></html>';
}

const EFFECTS_BODY = '<div class="grid">' + Animations.names().map((n) => '<div data-od-anim="' + n + '">' + n + '</div>').join('') +
  '</div>';

function writeDeck(folder) {
  fs.mkdirSync(folder, { recursive: true });
  const slides = Transitions.NAMES.map((name) => {
    fs.writeFileSync(path.join(folder, 't-' + name + '.html'),
      slideHtml(name, '<div class="panel"></div><h1 style="position: relative; color: #fff">' + name + '</h1>'));
    return { file: 't-' + name + '.html', id: ('t' + name.replace(/-/g, '')).slice(0, 8).padEnd(8, '0'), title: name, transition: name };
  });
  fs.writeFileSync(path.join(folder, 'effects.html'), slideHtml('effects', EFFECTS_BODY));
  slides.push({ file: 'effects.html', id: 'effects0', title: 'effects' });
  fs.writeFileSync(path.join(folder, 'legacy.html'), slideHtml('legacy', '<h1>legacy</h1>'));
  slides.push({ file: 'legacy.html', id: 'legacy00', title: 'legacy', transition: 'slide-left' });
  slides.forEach((s, i) => { s.id = 's' + String(i).padStart(7, '0'); });
  fs.writeFileSync(path.join(folder, 'manifest.json'), JSON.stringify({ version: '1.0.0', title: 'Effects', slides }, null, 2));
  return slides;
}

const manifest = () => JSON.parse(fs.readFileSync(path.join(deck, 'manifest.json'), 'utf8'));
const file = (name) => fs.readFileSync(path.join(deck, name), 'utf8');
const block = (text) => {
  const m = /\/\* === OVRADECK EFFECTS === \*\/\n([\s\S]*?)\n\/\* === END EFFECTS === \*\//.exec(text);
  return m ? m[1] : null;
};

function assertMoves(run, label) {
  const differs = (a, b) => a.opacity !== b.opacity || a.transform !== b.transform || a.clipPath !== b.clipPath;
  assert.ok(differs(run.quarter, run.start) && differs(run.quarter, run.end), label + ' does not move: ' + JSON.stringify(run));
}

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay();
  const home = makeHome('ovra-e2e-effects-');
  deck = path.join(fs.realpathSync(home.work), 'effects');
  writeDeck(deck);
  app = await startApp({ display, home, binary: PROGRAM, args: [deck] });
  mainId = await app.windowId('Deck \u2014 Effects');
  await waitFor('the deck in the editor', async () =>
    (await app.run(() => document.getElementById('status-slide').textContent)).value === 'Slide 1 / 25', { timeout: 30000 });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

function skipped(t) {
  if (app) return false;
  t.skip('the program has no window in this build');
  return true;
}

describe('transitions and effects', () => {
  it('saves each slide with the library\'s block', async (t) => {
    if (skipped(t)) return;
    const saved = await app.run(async (count) => {
      for (let index = 0; index < count; index += 1) {
        const raw = await DeckIO.invoke('get_slide_raw', { index });
        const body = SlideDoc.parseSlideDocument(raw.html).body;
        await DeckIO.invoke('save_slide', {
          index, html: raw.html, title: raw.title, notes: null, transition: raw.transition || null,
          effectsCss: Editor.effectsCssFor(raw.transition, body),
        });
      }
      return count;
    }, 24);
    assert.equal(saved.value, 24);
    for (const name of Transitions.NAMES) {
      const css = block(file('t-' + name + '.html'));
      if (name === 'none') assert.equal(css, null, 'none has no block');
      else assert.equal(css, Transitions.cssFor(name), name);
    }
    assert.equal(block(file('effects.html')), Animations.cssForHtml(EFFECTS_BODY));
  });

  it('plays every transition on the body and every effect on its element, in the viewer', async (t) => {
    if (skipped(t)) return;
    await app.run(() => {
      window.__probes = {};
      window.addEventListener('message', (e) => {
        if (e.data && typeof e.data.probe === 'string') __probes[e.data.probe] = e.data.out;
      });
      enterViewerFromEditor(0);
    });
    const titles = Transitions.NAMES.concat(['effects']);
    const runs = {};
    for (const [i, title] of titles.entries()) {
      if (i > 0) {
        await waitFor('the viewer to settle', async () => (await app.run(() => !isTransitioning)).value);
        await app.xdotool('windowfocus', '--sync', mainId);
        await app.xdotool('key', 'Right');
      }
      runs[title] = await waitFor('slide ' + title + ' to report', async () =>
        (await app.run((n) => (window.__probes[n] && activeFrame.classList.contains('active') ? __probes[n] : null), title)).value);
      await waitFor('slide ' + title + ' on screen', async () =>
        (await app.run(() => document.getElementById('counter').textContent)).value === (i + 1) + ' / 25');
      if (SHOT_AT.has(title)) await app.windowShot('effects-' + title, mainId);
    }
    for (const name of Transitions.NAMES) {
      if (name === 'none') {
        assert.deepEqual(runs.none, [], 'none runs nothing');
        continue;
      }
      assert.deepEqual(runs[name].map((r) => [r.on, r.name]), [['body', 'od-t-' + name]], name);
      assertMoves(runs[name][0], name);
    }
    assert.deepEqual(runs.effects.map((r) => [r.on, r.name]), Animations.names().map((n) => [n, 'od-a-' + n]));
    for (const run of runs.effects) assertMoves(run, run.on);
    await app.xdotool('key', 'Escape');
    await waitFor('the editor', async () => (await app.run(() => currentMode)).value === 'editor');
  });

  it('plays the saved file\'s transition in a browser opened on the deck folder', async (t) => {
    if (skipped(t)) return;
    const browser = await chromium.launch({
      executablePath: '/usr/bin/chromium',
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync'],
    });
    try {
      const page = await browser.newPage();
      await page.goto('file://' + path.join(deck, 't-box.html'));
      await page.waitForFunction(() => Array.isArray(window.__probe));
      const runs = await page.evaluate(() => window.__probe);
      assert.deepEqual(runs.map((r) => [r.on, r.name]), [['body', 'od-t-box']]);
      assertMoves(runs[0], 'box in the browser');
    } finally {
      await browser.close();
    }
  });
});

describe('the transition in the editor', () => {
  // The editor writes the slide's place in the status line last, once the
  // slide is loaded; it is cleared first, since the editor may be on that
  // slide already, and an edit made before the load ends is undone by it.
  async function openSlide(index) {
    await app.run((i) => {
      document.getElementById('status-slide').textContent = '';
      document.querySelector('#slide-list .slide-item[data-index="' + i + '"]').click();
    }, index);
    await waitFor('slide ' + (index + 1) + ' in the editor', async () =>
      (await app.run(() => document.getElementById('status-slide').textContent)).value === 'Slide ' + (index + 1) + ' / 25');
  }

  async function save() {
    await app.xdotool('windowfocus', '--sync', mainId);
    await app.xdotool('key', 'ctrl+s');
    await waitFor('the slide saved', async () => (await app.run(() => !Editor.isDirty)).value);
  }

  it('writes "Push from left", chosen in the select, into the file\'s block', async (t) => {
    if (skipped(t)) return;
    const index = Transitions.NAMES.indexOf('none');
    await openSlide(index);
    const label = await app.run(() => {
      const select = document.getElementById('slide-transition');
      const option = Array.from(select.options).find((o) => o.textContent === 'Push from left');
      select.value = option.value;
      select.dispatchEvent(new Event('change', { bubbles: true }));
      return select.selectedOptions[0].textContent;
    });
    assert.equal(label.value, 'Push from left');
    await save();
    await waitFor('the file to carry the block', () => block(file('t-none.html')) !== null);
    assert.equal(manifest().slides[index].transition, 'push-left');
    assert.equal(block(file('t-none.html')), Transitions.cssFor('push-left'));
    assert.match(file('t-none.html'), /od-t-push-left/);
  });

  it('keeps "slide-left" on a slide saved without touching its transition', async (t) => {
    if (skipped(t)) return;
    await openSlide(24);
    const shown = await app.run(() => {
      const select = document.getElementById('slide-transition');
      return [select.value, select.selectedOptions[0].textContent, select.selectedOptions[0].hidden];
    });
    assert.deepEqual(shown.value, ['slide-left', 'Push from left', true]);
    await app.run(() => {
      const notes = document.getElementById('slide-notes');
      notes.value = 'Said once.';
      notes.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await save();
    await waitFor('the notes saved', () => manifest().slides[24].notes === 'Said once.');
    assert.equal(manifest().slides[24].transition, 'slide-left');
    assert.equal(block(file('legacy.html')), Transitions.cssFor('push-left'));
  });
});
