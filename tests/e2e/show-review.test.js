'use strict';
// The ribbon's effect, show and review panels in the real program under
// Xvfb, on a six-slide package deck made here whose fourth slide is hidden:
// pointer and keys through the X server, the package read back with
// `unzip -p`, and each slide reporting from inside the show what its body
// runs and when it arrived. The main window's clock is the test's: the
// timed show and the rehearsal run on it, held and moved by the checks.

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, beforeEach, describe, it } = require('node:test');
const JSZip = require('jszip');
const { PICTURES } = require('./lib/model-pictures');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');
const { clockEnv, countShowLoads, hold, release, runShow, showCaughtUp } = require('./lib/test-clock');

let display;
let app;
let deck;
let windowId;

// Each slide says, as it loads in a show, its title and the animation its
// body runs; a slide's h1 is big enough to click.
const PROBE = '<script>addEventListener("load", function () { parent.postMessage({ probe: document.title,' +
  ' anim: getComputedStyle(document.body).animationName }, "*"); });' +
  'document.addEventListener("animationstart", function (e) { if (!e.target.hasAttribute || !e.target.hasAttribute("data-od-anim")) return;' +
  ' parent.postMessage({ probe: document.title, element: e.animationName, after: performance.now() }, "*"); }, true);</script>';

function slideHtml(n) {
  const extra = n === 5 ? '<p data-od-anim="pulse">Beat</p>' : '';
  return '<!DOCTYPE html><html><head><meta charset="utf-8"><title>S' + n + '</title><style>' +
    'body{margin:0;font-family:sans-serif;background:#fff;color:#16181d}' +
    '.slide{height:100vh;display:flex;flex-direction:column;justify-content:center;padding:0 10vmin;box-sizing:border-box}' +
    'h1{font-size:12vmin;color:#c23049;margin:0}</style></head><body><section class="slide"><h1>Slide ' + n + '</h1>' +
    extra + '</section>' + PROBE + '</body></html>';
}

async function writeDeck(file) {
  const zip = new JSZip();
  zip.file('mimetype', 'application/vnd.ovraoffice.deck', { compression: 'STORE' });
  const slides = [1, 2, 3, 4, 5, 6].map((n) => ({ file: 's' + n + '.html', title: 'Part ' + n, hidden: n === 4 ? true : undefined }));
  zip.file('manifest.json', JSON.stringify({ title: 'Panels', author: { name: 'Test' }, slides, version: '1.0.0' }));
  for (let n = 1; n <= 6; n += 1) zip.file('s' + n + '.html', slideHtml(n));
  fs.writeFileSync(file, await zip.generateAsync({ type: 'nodebuffer', compression: 'DEFLATE' }));
}

const unzipP = (name) => execFileSync('unzip', ['-p', deck, name]).toString('utf8');
const listed = () => execFileSync('unzip', ['-Z1', deck]).toString('utf8').split('\n').filter(Boolean);
const page = async (fn, ...args) => {
  const r = await app.run(fn, ...args);
  if (r.error !== undefined) throw new Error('page: ' + r.error);
  return r.value;
};
async function call(command, args) {
  const r = await app.deckio(command, args || {});
  assert.equal(r.error, undefined, command + ': ' + r.error);
  return r.value;
}
const manifestEntry = (n) => JSON.parse(unzipP('manifest.json')).slides[n];
const effectsOf = (html) => {
  const m = /\/\* === OVRADECK EFFECTS === \*\/([\s\S]*?)\/\* === END EFFECTS === \*\//.exec(html);
  return m ? m[1] : '';
};

async function clickAt(x, y) {
  await app.xdotool('windowactivate', '--sync', windowId);
  await app.xdotool('mousemove', '--window', windowId, '--sync', String(x), String(y));
  await app.xdotool('click', '1');
}

// Holds the pointer at (x, y) of the window, moving it a pixel to and fro
// as a hand does, until `seen()` says the page has it there: a frame just
// loaded takes the pointer only once it has drawn, and the toolkit passes
// a drag on only once the page has answered the place before, so a single
// move can go unseen.
async function pointUntil(what, x, y, seen) {
  let move = 0;
  return waitFor(what, async () => {
    move += 1;
    await app.xdotool('mousemove', '--window', windowId, '--sync', String(Math.round(x)), String(Math.round(y + (move % 2))));
    return seen();
  }, { every: 200 });
}

const clickOn = (selector) => app.clickOn(selector, windowId);

async function keys(...names) {
  await app.xdotool('windowactivate', '--sync', windowId);
  await app.xdotool('windowfocus', '--sync', windowId);
  await app.xdotool('key', '--delay', '60', ...names);
}

async function typeText(text) {
  await app.xdotool('windowactivate', '--sync', windowId);
  await app.xdotool('type', '--delay', '40', text);
}

const tab = (name) => clickOn('.ribbon-tab[data-tab="' + name + '"]');
const said = () => page(() => window.__said.slice());
async function heard(sentence, timeout = 20000) {
  await waitFor('the notice ' + sentence, async () => (await said()).includes(sentence), { timeout })
    .catch(async (err) => { throw new Error(err.message + '; said ' + JSON.stringify(await said())); });
}
// Does `act` and waits for the notice it gives, one more time than before:
// a notice an earlier step gave says nothing of this one.
async function heardAgain(sentence, act) {
  const times = async () => (await said()).filter((x) => x === sentence).length;
  const before = await times();
  await act();
  await waitFor('the notice ' + sentence + ' again', async () => (await times()) > before)
    .catch(async (err) => { throw new Error(err.message + '; said ' + JSON.stringify(await said())); });
}
const canvasLog = async () => '; the canvas: ' + (await page(() => __canvasLog.slice(-40))).join(' | ');
const mode = () => page(() => window.currentMode);
const counter = () => page(() => document.getElementById('counter').textContent);

async function editorReady() {
  await waitFor('the editor showing the deck', async () => (await page(() => document.getElementById('status-saved').textContent)) === 'Saved',
    { timeout: 30000 });
  await waitFor('the editor', async () => (await mode()) === 'editor');
}

async function openSlide(index) {
  await page((i) => { document.querySelector('.slide-item[data-index="' + i + '"]').scrollIntoView({ block: 'center' }); return null; }, index);
  await clickOn('.slide-item[data-index="' + index + '"]');
  await waitFor('slide ' + (index + 1) + ' open', async () => (await page(() => Editor.currentSlideIndex)) === index);
  await canvasShows('Slide ' + (index + 1));
}

async function canvasShows(text) {
  await waitFor('the canvas showing ' + text, async () => page((t) => {
    const f = document.getElementById('visual-preview');
    return f.srcdoc.includes(t) && window.__canvasLoaded === f.srcdoc;
  }, text));
}

// A real click on the canvas at (fx, fy), fractions of the slide, once the
// canvas has no copy on its way and its frame has the pointer there (the
// canvas draws the hover box the frame reports around that place); then
// waits for `selected` to say what the selection is.
async function clickOnCanvas(what, fx, fy, selected) {
  await waitFor('no copy on its way to the canvas', () => page(() => !Editor.previewPending));
  const frame = await page(() => {
    const r = document.getElementById('visual-preview').getBoundingClientRect();
    return { x: r.left, y: r.top, w: r.width, h: r.height };
  });
  const x = Math.round(frame.x + frame.w * fx);
  const y = Math.round(frame.y + frame.h * fy);
  const explain = async (err) => { throw new Error(err.message + (await canvasLog())); };
  await app.xdotool('windowactivate', '--sync', windowId);
  await pointUntil('the pointer over ' + what + ' on the canvas', x, y, () => page((px, py) => {
    const hover = document.querySelector('#canvas-overlay .canvas-hover-box');
    if (!hover || hover.style.display !== 'block') return false;
    const r = hover.getBoundingClientRect();
    return px >= r.left && px <= r.right && py >= r.top && py <= r.bottom;
  }, x, y)).catch(explain);
  await page((w) => { __canvasNote('the check clicks ' + w); return null; }, what);
  await app.xdotool('click', '1');
  await waitFor(what + ' selected', async () => {
    const now = await page(() => (Editor.canvasSelection ? { tag: Editor.canvasSelection.tag, path: Editor.canvasSelection.path } : null));
    return !!now && selected(now);
  }).catch(explain);
}

// The heading, alone on its slide, sits in the middle of the left half.
const selectHeading = () => clickOnCanvas('the heading', 0.2, 0.5, (s) => s.tag === 'h1');

// The model that turns on its own shows another picture a moment later,
// with nobody touching it.
async function turning(selector) {
  const print = async () => {
    const turner = (await app.inFrame(selector, PICTURES)).find((p) => p.turning);
    return turner && turner.mounted && turner.drawn > 500 ? turner.print : null;
  };
  const first = await waitFor('the turning model drawn in ' + selector, print, { timeout: 40000 });
  await waitFor('the model turned in ' + selector, async () => {
    const now = await print();
    return now !== null && now !== first;
  }, { timeout: 10000 });
}

// Every text the show's counter shows from now on, in __counts.
const countChanges = () => page(() => {
  window.__counts = [];
  const c = document.getElementById('counter');
  window.__counting = new MutationObserver(() => __counts.push(c.textContent));
  __counting.observe(c, { childList: true, characterData: true, subtree: true });
  return null;
});

// A real drag in the slide list, the pointer held down through the X
// server. The toolkit's drag starts a little after the pointer has moved,
// later under load. It then passes the pointer's place on to the page only
// once the page has answered the place before, and a place the pointer
// takes while it waits is lost: on a busy machine a quick move onto the
// other slide can leave the drag where the first answer found it, with the
// pointer still. So the pointer moves a little, as a person's hand does,
// until the page has seen the drag start, and again on the other slide
// until the page has seen the drag come onto it; the button is let go
// then, on the first place the page knows there. The page's own drop event
// says whether the drag reached the place: the program then moves the
// slide in its own time (a loaded machine can take many seconds to rewrite
// the package).
async function dragSlide(from, to, done) {
  const item = (i) => '.slide-item[data-index="' + i + '"]';
  const drops = () => page((target) => {
    if (!window.__drops) {
      const d = window.__drops = { seen: [], ended: 0, entered: {}, events: [] };
      const on = (e) => (e.target.closest ? e.target.closest('.slide-item') : null);
      document.addEventListener('drop', (e) => {
        d.seen.push([String(e.dataTransfer.getData('text/plain')).trim(), on(e) ? on(e).dataset.index : null]);
      }, true);
      document.addEventListener('dragend', () => { d.ended += 1; }, true);
      document.addEventListener('dragenter', (e) => {
        const i = on(e) ? on(e).dataset.index : null;
        if (i !== null) d.entered[i] = (d.entered[i] || 0) + 1;
      }, true);
      // The drag's last events, for a failure to tell where the page saw it.
      for (const type of ['dragstart', 'dragenter', 'dragover', 'dragleave', 'drop', 'dragend']) {
        document.addEventListener(type, (e) => {
          d.events.push(type + '@' + (on(e) ? on(e).dataset.index : '-') + ':' + e.clientX + ',' + e.clientY);
          d.events.splice(0, d.events.length - 12);
        }, true);
      }
    }
    const d = window.__drops;
    return { seen: d.seen.length, ended: d.ended, entered: d.entered[target] || 0 };
  }, String(to));
  const before = await drops();
  await page((s) => { document.querySelector(s).scrollIntoView({ block: 'center' }); return null; }, item(from));
  const a = await app.steadyCentre(item(from));
  const b = await app.steadyCentre(item(to));
  const lost = async (err) => {
    throw new Error(err.message + '; drops seen ' + JSON.stringify(await page(() => window.__drops)) +
      ', the pointer taken from ' + JSON.stringify(a) + ' to ' + JSON.stringify(b));
  };
  await app.xdotool('windowactivate', '--sync', windowId);
  await app.xdotool('mousemove', '--window', windowId, '--sync', String(a.x), String(a.y));
  await app.xdotool('mousedown', '1');
  await pointUntil('the drag started', a.x, a.y + 16, () => page((s) => document.querySelector(s).style.opacity === '0.5', item(from)))
    .catch(lost);
  await pointUntil('the drag on the other slide', b.x, b.y, async () => (await drops()).entered > before.entered).catch(lost);
  await app.xdotool('mouseup', '1');
  // The drag has ended once the page saw its drop or its end.
  await waitFor('the drag ended', async () => {
    const d = await drops();
    return d.seen > before.seen || d.ended > before.ended;
  }).catch(lost);
  const dropped = (await page((n) => window.__drops.seen.slice(n), before.seen)).some(([f, t]) => f === String(from) && t === String(to));
  if (!dropped) await lost(new Error('slide ' + (from + 1) + ' was not dropped on place ' + (to + 1)));
  await waitFor('the drop', done, { timeout: 60000 });
}

async function saveAll() {
  await keys('ctrl+s');
  await waitFor('the package written', async () => (await page(() => document.getElementById('status-saved').textContent)) === 'Saved');
}

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay({ windowManager: true });
  const home = makeHome('ovra-e2e-panels-');
  const work = fs.realpathSync(home.work);
  deck = path.join(work, 'panels.ovdk');
  await writeDeck(deck);
  app = await startApp({ display, home, binary: PROGRAM, args: ['panels.ovdk'], cwd: work,
    env: { OVRADECK_TEST_MICROPHONE: '1', ...clockEnv(home, { main: 'running' }) } });
  await waitFor('the deck opened', async () => (await page(() => window.loadedPath)) !== null, { timeout: 30000 });
  await editorReady();
  windowId = await app.windowId('Deck.*');
  // Wide enough that no ribbon control is folded into a group's More menu.
  await app.xdotool('windowsize', '--sync', windowId, '1880', '1000');
  await app.keepNotices({ kind: false });
  await page(() => {
    window.__probes = [];
    addEventListener('message', (e) => {
      if (e.data && e.data.probe) {
        __probes.push({ title: e.data.probe, anim: e.data.anim, element: e.data.element, after: e.data.after,
          at: __OVRA_TEST_CLOCK__.realNow() });
      }
    });
    const f = document.getElementById('visual-preview');
    window.__canvasLoaded = f.srcdoc;
    f.addEventListener('load', () => { window.__canvasLoaded = f.srcdoc; });
    // What the canvas was handed, loaded and reported, and when (ms of the
    // real clock), for a failure to say: a selection lost under load is
    // otherwise a bare "null".
    window.__canvasLog = [];
    window.__canvasNote = (what) => {
      __canvasLog.push(Math.round(__OVRA_TEST_CLOCK__.realNow() % 100000) + ' ' + what);
      if (__canvasLog.length > 200) __canvasLog.shift();
    };
    let copies = 0;
    new MutationObserver(() => { copies += 1; __canvasNote('copy ' + copies + ' handed'); })
      .observe(f, { attributes: true, attributeFilter: ['srcdoc'] });
    f.addEventListener('load', () => __canvasNote('copy ' + copies + ' loaded'));
    let reported = '';
    const watch = () => {
      const s = Editor.canvasSelection;
      const now = s ? s.tag + JSON.stringify(s.path) : 'none';
      if (now !== reported) __canvasNote('selection ' + (reported = now) + (Editor.previewPending ? ' (a copy pending)' : ''));
      requestAnimationFrame(watch);
    };
    watch();
    document.addEventListener('mousedown', (e) => __canvasNote('press on the page at ' + e.clientX + ',' + e.clientY + ' ' +
      (e.target.id || e.target.localName)), true);
    return null;
  });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

describe('the show and review panels in the program', () => {
  // Each check starts in the editor with no dialog open and the clock
  // running, whatever a check that failed part way left: a show still
  // running, a dialog or a held clock would fail the next check as well.
  beforeEach(async () => {
    if (!app) return;
    await release(app);
    await waitFor('the editor with no dialog open', async () => {
      if ((await mode()) === 'editor' && !(await page(() => !!document.querySelector('.modal:not(.hidden)')))) return true;
      await keys('Escape');
      return false;
    }, { every: 500 });
  });

  it('Transitions: Push from top reaches the file and plays in the show; Apply to All; a kept PowerPoint value rests', async (t) => {
    if (!app) return t.skip('the program has no window in this build');
    await openSlide(0);
    await tab('transitions');
    await clickOn('#strip-transition-push');
    await waitFor('Push chosen', async () => (await page(() => document.getElementById('slide-transition').value)) === 'push-left');
    await page(() => {
      const d = document.getElementById('transition-direction');
      d.value = 'top';
      d.dispatchEvent(new Event('change'));
      return null;
    });
    assert.equal(await page(() => document.getElementById('slide-transition').value), 'push-top');
    await clickOn('#btn-transition-more');
    await app.windowShot('panels-transitions-gallery', windowId);
    await keys('Escape');
    await saveAll();
    const first = unzipP(manifestEntry(0).file);
    assert.ok(effectsOf(first).includes('@keyframes od-t-push-top'), first);
    assert.equal(manifestEntry(0).transition, 'push-top');

    // In the show the slide's own probe reports the transition running.
    await page(() => { __probes.length = 0; return null; });
    await tab('show');
    await clickOn('#show-from-here');
    await waitFor('the show', async () => (await mode()) === 'viewer');
    await waitFor('the probe of slide 1', async () => (await page(() => __probes.find((p) => p.title === 'S1') || null)) !== null);
    assert.equal((await page(() => __probes.find((p) => p.title === 'S1'))).anim, 'od-t-push-top');
    await keys('Escape');
    await waitFor('the editor again', async () => (await mode()) === 'editor');

    await tab('transitions');
    await clickOn('#btn-apply-transition-all');
    await heard('Transition applied to all slides');
    await saveAll();
    for (let n = 0; n < 6; n += 1) {
      const html = unzipP(manifestEntry(n).file);
      assert.ok(effectsOf(html).includes('od-t-push-top'), 'slide ' + (n + 1));
      assert.equal(effectsOf(html).includes('od-a-pulse'), n === 4, 'slide ' + (n + 1) + ' has only its own animations');
    }

    // A slide holding a PowerPoint value this build does not play.
    const raw = await call('get_slide_raw', { index: 5 });
    await call('save_slide', { index: 5, html: raw.html, title: 'Part 6', notes: null, transition: 'pptx:foo', effectsCss: '' });
    await openSlide(5);
    assert.deepEqual(await page(() => [document.getElementById('slide-transition').selectedOptions[0].textContent,
      document.getElementById('btn-apply-transition-all').disabled]), ['PowerPoint foo (imported)', true]);
    await openSlide(0);
  });

  it('Animate: Rise with no delay and the default length writes only its name', async (t) => {
    if (!app) return t.skip('the program has no window in this build');
    await openSlide(1);
    await selectHeading();
    await tab('animate');
    await clickOn('#strip-anim-rise');
    await heard('Animation applied');
    await clickOn('#btn-anim-more');
    await app.windowShot('panels-animate-gallery', windowId);
    await keys('Escape');
    await saveAll();
    const html = unzipP(manifestEntry(1).file);
    assert.ok(html.includes('<h1 data-od-anim="rise">Slide 2</h1>'), html);
    assert.ok(effectsOf(html).includes('@keyframes od-a-rise'));
  });

  it('Animate: Fade in with a delay of 0.8s starts that long after the slide in the show', async (t) => {
    if (!app) return t.skip('the program has no window in this build');
    await openSlide(2);
    await selectHeading();
    await tab('animate');
    await page(() => {
      const d = document.getElementById('anim-delay');
      d.value = '0.8s';
      d.dispatchEvent(new Event('change'));
      return null;
    });
    await clickOn('#strip-anim-fade-in');
    await heard('Animation applied');
    await saveAll();
    const html = unzipP(manifestEntry(2).file);
    assert.ok(html.includes('<h1 data-od-anim="fade-in" style="animation-delay: 0.8s;">Slide 3</h1>'), html);
    await page(() => {
      const d = document.getElementById('anim-delay');
      d.value = '0s';
      return null;
    });

    await page(() => { __probes.length = 0; return null; });
    await tab('show');
    await clickOn('#show-from-here');
    await waitFor('slide 3 in the show', async () => (await page(() => __probes.some((p) => p.title === 'S3' && p.anim !== undefined))));
    const loaded = await page(() => __probes.find((p) => p.title === 'S3' && p.anim !== undefined).at);
    // Time is the subject: a picture of the heading 0.4 s into its 0.8 s delay, not shown yet.
    await new Promise((r) => setTimeout(r, Math.max(0, loaded + 400 - Date.now())));
    await app.windowShot('panels-delay-at-0.4s', windowId);
    await waitFor('the heading\'s fade', async () => (await page(() => __probes.some((p) => p.title === 'S3' && p.element))), { timeout: 10000 });
    const fade = await page(() => __probes.find((p) => p.title === 'S3' && p.element));
    assert.equal(fade.element, 'od-a-fade-in');
    // The fade's active phase begins once the delay is over, on the slide's own clock.
    assert.ok(fade.after >= 750, 'the fade started ' + fade.after + ' ms into the slide');
    await keys('Escape');
    await waitFor('the editor again', async () => (await mode()) === 'editor');
  });

  it('Animate: Clear takes off an animation written as a class as well', async (t) => {
    if (!app) return t.skip('the program has no window in this build');
    const raw = await call('get_slide_raw', { index: 3 });
    await call('save_slide', { index: 3, html: raw.html.replace('<h1>Slide 4</h1>', '<h1 class="od-anim-slide-in">Slide 4</h1>'),
      title: 'Part 4', notes: null, transition: raw.transition, effectsCss: '' });
    await openSlide(3);
    await selectHeading();
    await tab('animate');
    await clickOn('#anim-clear');
    await heard('Animation cleared');
    await saveAll();
    const html = unzipP(manifestEntry(3).file);
    assert.ok(html.includes('<h1>Slide 4</h1>'), html);
  });

  it('Slide Show: on timings with Hold each 2 the show runs past the hidden slide and loops', async (t) => {
    if (!app) return t.skip('the program has no window in this build');
    await tab('show');
    await page(() => {
      const a = document.getElementById('show-advance');
      a.value = 'timed';
      a.dispatchEvent(new Event('change'));
      return null;
    });
    await waitFor('timings on', async () => !(await page(() => document.getElementById('show-advance-seconds').disabled)));
    await clickOn('#show-advance-seconds');
    await typeText('abc');
    await keys('Tab');
    await heard('Try 8s, 90, or 1:30');
    assert.equal((await call('get_show_setup')).default_seconds, null);
    assert.equal(await page(() => document.getElementById('show-advance-seconds').classList.contains('rejected')), true);
    await clickOn('#show-advance-seconds');
    await keys('ctrl+a', 'BackSpace');
    await typeText('2');
    await keys('Tab');
    await waitFor('the hold stored', async () => (await call('get_show_setup')).default_seconds === 2);
    assert.equal(await page(() => document.getElementById('show-advance-seconds').value), '2s');
    await clickOn('#show-loop + .ribbon-switch-track');
    await waitFor('looping stored', async () => (await call('get_show_setup')).loop_show === true);
    await app.windowShot('panels-show-tab', windowId);

    await countChanges();
    await countShowLoads(app);
    await hold(app);
    await clickOn('#show-from-start');
    await waitFor('the show', async () => (await page(() => __counts.slice())).includes('1 / 6'));
    await showCaughtUp(app);
    // Five shown slides of 2 s each, then the first again.
    await runShow(app, 10000);
    const seen = await page(() => __counts.slice());
    assert.ok(seen.lastIndexOf('1 / 6') > seen.indexOf('6 / 6') && seen.includes('6 / 6'), 'wrapped: ' + seen);
    const run = seen.slice(0, seen.indexOf('6 / 6') + 1).filter((c, i, all) => i === 0 || all[i - 1] !== c);
    assert.deepEqual(run.slice(run.indexOf('1 / 6')), ['1 / 6', '2 / 6', '3 / 6', '5 / 6', '6 / 6']);
    await keys('Escape');
    await waitFor('the editor again', async () => (await mode()) === 'editor');
    await release(app);
    await page(() => {
      __counting.disconnect();
      const a = document.getElementById('show-advance');
      a.value = 'manual';
      a.dispatchEvent(new Event('change'));
      return null;
    });
    await clickOn('#show-loop + .ribbon-switch-track');
    await waitFor('looping off', async () => (await call('get_show_setup')).loop_show === false);
  });

  it('Review: a comment typed with markup is kept as text; spell check underlines and stops', async (t) => {
    if (!app) return t.skip('the program has no window in this build');
    await openSlide(0);
    await tab('review');
    await clickOn('#review-add');
    await waitFor('the comment box', async () => page(() => document.activeElement && document.activeElement.id === 'comment-text'));
    await typeText('<b>x</b> is wrong');
    await clickOn('#comment-author');
    await typeText('Ann');
    await clickOn('#comment-add');
    await heard('Comment added');
    const comments = await call('get_comments', { index: 0 });
    assert.deepEqual(comments.map((c) => [c.author, c.text, c.resolved]), [['Ann', '<b>x</b> is wrong', false]]);
    assert.equal(await page(() => document.querySelector('#comments-modal h3').textContent), 'Comments on this slide (1 open)');
    await app.windowShot('panels-comments', windowId);
    await clickOn('#comments-close');

    // The notes are prose: a misspelling is underlined, and not once the switch is off.
    await clickOn('#slide-notes');
    await typeText(' Teh qiuck brwon fox');
    await app.windowShot('panels-spell-on', windowId);
    await clickOn('#review-spellcheck + .ribbon-switch-track');
    await waitFor('spell check off', async () => !(await page(() => document.getElementById('slide-notes').spellcheck)));
    await clickOn('#slide-notes');
    await app.windowShot('panels-spell-off', windowId);
    await clickOn('#review-spellcheck + .ribbon-switch-track');
  });

  it('Action: Go to a slide follows the slide when it moves, and a real click in the show reaches it', async (t) => {
    if (!app) return t.skip('the program has no window in this build');
    await openSlide(0);
    await selectHeading();
    await tab('insert');
    await clickOn('#btn-insert-action');
    await waitFor('the Action dialog', async () => page(() => !document.getElementById('action-modal').classList.contains('hidden')))
      .catch(async (err) => { throw new Error(err.message + '; said ' + JSON.stringify(await said()) + (await canvasLog())); });
    await page(() => {
      const k = document.getElementById('action-kind');
      k.value = 'slide';
      k.dispatchEvent(new Event('change'));
      const s = document.getElementById('action-slide');
      s.value = '2';
      s.dispatchEvent(new Event('change'));
      return null;
    });
    await app.windowShot('panels-action-dialog', windowId);
    await clickOn('#action-apply');
    await heard('Action set');
    const ids = await call('get_slide_ids');
    assert.ok((await page(() => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue()))
      .includes('data-od-action="slide:' + ids[2] + '"'));
    await saveAll();

    // Slide 3 is dragged to place 5 in the slide list; the link still names it.
    await dragSlide(2, 4, async () => JSON.stringify(await call('get_slide_ids')) ===
      JSON.stringify([ids[0], ids[1], ids[3], ids[4], ids[2], ids[5]]));
    await openSlide(0);
    await page(() => { __probes.length = 0; return null; });
    await tab('show');
    await clickOn('#show-from-start');
    await waitFor('the show on slide 1', async () => (await mode()) === 'viewer' && (await counter()) === '1 / 6');
    await waitFor('the first slide loaded', async () => (await page(() => __probes.some((p) => p.title === 'S1'))));
    await waitFor('the show settled', async () => page(() => !window.isTransitioning));
    const shown = await page(() => {
      const f = Array.from(document.querySelectorAll('#frame-a, #frame-b')).find((x) => getComputedStyle(x).opacity === '1');
      const r = f.getBoundingClientRect();
      return { x: r.left, y: r.top, w: r.width, h: r.height };
    });
    await clickAt(Math.round(shown.x + shown.w * 0.2), Math.round(shown.y + shown.h * 0.5));
    await waitFor('the linked slide', async () => (await counter()) === '5 / 6', { timeout: 15000 });
    assert.ok(await page(() => __probes.some((p) => p.title === 'S3')));
    await keys('Escape');
    await waitFor('the editor again', async () => (await mode()) === 'editor');
  });

  it('3D models: the cube twice is one file and two elements; a model turns on its own', async (t) => {
    if (!app) return t.skip('the program has no window in this build');
    await openSlide(5);
    await tab('insert');
    await clickOn('#btn-models');
    await waitFor('the models gallery', async () => page(() => document.querySelectorAll('#models-gallery .gallery-tile').length === 12));
    assert.deepEqual(await page(() => Array.from(document.querySelectorAll('#models-gallery .gallery-group')).map((g) => g.textContent)),
      ['Primitives', 'Diagram', 'Figures']);
    await app.windowShot('panels-models-gallery', windowId);
    await clickOn('#tile-model-cube');
    await heard('Cube inserted');
    await waitFor('the first cube on the canvas', async () => page(() =>
      document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue().includes('models/cube.glb') &&
      window.__canvasLoaded === document.getElementById('visual-preview').srcdoc));
    const galleryOpen = () => page(() => !document.getElementById('models-gallery').classList.contains('hidden'));
    // A pick closes the gallery; a press on the button while it is open would close it.
    await waitFor('the gallery closed', async () => !(await galleryOpen()));
    await clickOn('#btn-models');
    await waitFor('the gallery open again', galleryOpen);
    await clickOn('#tile-model-cube');
    await waitFor('the second cube', async () => (await said()).filter((s) => s === 'Cube inserted').length === 2);
    const body = await page(() => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue());
    assert.equal(body.split('data-od-model="models/cube.glb"').length - 1, 2);

    await clickOn('#btn-insert-model');
    await waitFor('the model dialog', async () => page(() => document.getElementById('model-file').value === 'models/cube.glb'));
    await page(() => { document.getElementById('model-width').value = ''; return null; });
    await clickOn('#model-autorotate');
    await app.windowShot('panels-model-dialog', windowId);
    await clickOn('#model-insert');
    await heard('Model inserted');
    await saveAll();
    assert.equal(listed().filter((n) => n === 'models/cube.glb').length, 1);
    const html = unzipP(manifestEntry(5).file);
    assert.ok(html.includes('data-od-model-autorotate="1"') && html.includes('width: 60vmin'), html);
    // A file of one's own through the real chooser: the path typed into GTK's location box.
    fs.writeFileSync(path.join(path.dirname(deck), 'ship.glb'), execFileSync('unzip', ['-p', deck, 'models/cube.glb']));
    await clickOn('#btn-insert-model');
    await waitFor('the model dialog', async () => page(() => !document.getElementById('model-modal').classList.contains('hidden')));
    await clickOn('#model-import');
    await app.answerOpenDialog('Import 3D models', await app.windowId('Import 3D models'), path.join(path.dirname(deck), 'ship.glb'));
    await heard('Model imported');
    assert.equal(await page(() => document.getElementById('model-file').value), 'models/ship.glb');
    await clickOn('#model-cancel');

    await app.windowShot('panels-model-turning-1', windowId);
    await turning('#visual-preview');
    await app.windowShot('panels-model-turning-2', windowId);
    await tab('show');
    await clickOn('#show-from-here');
    await waitFor('the show on slide 6', async () => (await mode()) === 'viewer' && (await counter()) === '6 / 6');
    await turning('#frame-a.active, #frame-b.active');
    await app.windowShot('panels-model-turning-show', windowId);
    await keys('Escape');
    await waitFor('the editor again', async () => (await mode()) === 'editor');
  });

  it('Rehearse with real keys stores each slide\'s time; Clear keeps an authored dwell', async (t) => {
    if (!app) return t.skip('the program has no window in this build');
    await openSlide(0);
    await tab('show');
    await countShowLoads(app);
    await hold(app);
    // The first three slides the show shows: the hidden one is passed,
    // wherever the slide drag left it.
    const shown = (await call('get_narration')).hidden.map((h, i) => (h ? -1 : i)).filter((i) => i >= 0).slice(0, 3);
    await clickOn('#show-rehearse');
    await heard('Rehearsing. Each slide\'s time is saved as you move on.');
    await waitFor('the rehearsal', async () => (await mode()) === 'viewer' && (await counter()) === '1 / 6');
    for (const next of shown.slice(1).map((i) => (i + 1) + ' / 6')) {
      await showCaughtUp(app);
      await runShow(app, 900);
      await waitFor('the show settled', async () => page(() => !window.isTransitioning));
      await keys('Right');
      await waitFor('slide ' + next, async () => (await counter()) === next).catch(async (err) => {
        throw new Error(err.message + '; the show at ' + (await counter()) + ', hidden ' + JSON.stringify((await call('get_narration')).hidden));
      });
    }
    await showCaughtUp(app);
    await runShow(app, 700);
    await keys('Escape');
    await waitFor('the editor again', async () => (await mode()) === 'editor');
    await release(app);
    await waitFor('three times stored', async () => (await call('get_show_setup')).durations[shown[2]] !== null);
    const durations = (await call('get_show_setup')).durations;
    assert.deepEqual(shown.map((i) => durations[i]), [0.9, 0.9, 0.7], 'rehearsed: ' + durations);

    // On timings, a slide set to On click names its rehearsed time.
    await page(() => {
      const a = document.getElementById('show-advance');
      a.value = 'timed';
      a.dispatchEvent(new Event('change'));
      return null;
    });
    await openSlide(1);
    await waitFor('the rehearsed note', async () => /^After \d+(\.\d)?s \(rehearsed\)$/.test(await page(() =>
      document.getElementById('slide-advance-note').textContent)));
    await page(() => {
      const m = document.getElementById('slide-advance-mode');
      m.value = 'after';
      m.dispatchEvent(new Event('change'));
      const v = document.getElementById('slide-advance-value');
      v.value = '8';
      v.dispatchEvent(new Event('change'));
      return null;
    });
    await waitFor('the dwell stored', async () => JSON.stringify((await call('get_show_setup')).advances[1]) === '{"mode":"after","seconds":8}');
    await clickOn('#show-clear-timings');
    await heard('Rehearsed timings cleared');
    const after = await call('get_show_setup');
    assert.deepEqual([after.durations, after.advances[1]], [[null, null, null, null, null, null], { mode: 'after', seconds: 8 }]);
    await page(() => {
      const a = document.getElementById('show-advance');
      a.value = 'manual';
      a.dispatchEvent(new Event('change'));
      return null;
    });
  });

  it('Narration: six seconds of the test microphone, then the timing editor playing', async (t) => {
    if (!app) return t.skip('the program has no window in this build');
    await openSlide(0);
    await tab('show');
    // The microphone gives sound in real time: the recording lasts from the
    // press on Record to the press on Stop, however long a busy machine
    // takes over them, and is measured so.
    const pressed = Date.now();
    await clickOn('#narration-record');
    await heard('Recording.');
    await waitFor('Stop shown', async () => !(await page(() => document.getElementById('narration-stop').hidden)));
    // Time is the subject: six seconds of sound before Stop.
    await new Promise((r) => setTimeout(r, 6000));
    await clickOn('#narration-stop');
    const stopped = Date.now();
    await heard('Recording saved. Time the slides to let it drive the deck.', 30000);
    const state = await call('get_narration');
    assert.match(state.file, /^audio\/narration-[A-Za-z0-9]+\.[a-z0-9]+$/);
    assert.ok(state.duration_seconds >= 5.9 && state.duration_seconds <= (stopped - pressed) / 1000 + 0.5,
      state.duration_seconds + ' s recorded in ' + (stopped - pressed) / 1000 + ' s');
    const note = await page(() => document.getElementById('narration-note').textContent);
    assert.ok(note.startsWith((await page((d) => Narration.clock(d), state.duration_seconds)) + '. '), note);

    await clickOn('#narration-time');
    await waitFor('the timing editor', async () => page(() => !document.getElementById('narration-modal').classList.contains('hidden')));
    await clickOn('#cue-play');
    await waitFor('the track playing', async () => page(() => document.getElementById('cue-position').textContent !== '0:00'), { timeout: 10000 });
    await app.windowShot('panels-timing-editor', windowId);
    // Space marks at the playhead, one slide after another, past the hidden
    // one; each press once the one before has its cue.
    const hidden = (await call('get_narration')).hidden;
    const shown = hidden.map((h, i) => (h ? -1 : i)).filter((i) => i >= 0);
    for (let k = 0; k < shown.length; k += 1) {
      await keys('space');
      await waitFor('a cue for slide ' + (shown[k] + 1), async () => typeof (await call('get_narration')).cues[shown[k]] === 'number');
    }
    const marked = (await call('get_narration')).cues;
    assert.equal(marked[hidden.indexOf(true)], null, 'the hidden slide is not cued');
    assert.equal(await page(() => document.getElementById('cue-progress').textContent), 'Every slide has a cue. The deck follows the audio.');
    assert.equal(await page(() => document.getElementById('cue-mark').disabled), true);
    const typeCue = async (index, text) => {
      await clickOn('#cue-list .cue-row:nth-child(' + (index + 1) + ') .cue-at:not(.cue-until)');
      await keys('ctrl+a', 'BackSpace');
      await typeText(text);
      await keys('Tab');
    };
    // Written as no mark could show it, so the field's text always changes.
    await typeCue(1, '0:00:01');
    await waitFor('the cue moved', async () => (await call('get_narration')).cues[1] === 1).catch(async (err) => {
      await app.windowShot('panels-cue-typed', windowId);
      throw new Error(err.message + '; cues ' + JSON.stringify((await call('get_narration')).cues) + ' fields ' +
        JSON.stringify(await page(() => Array.from(document.querySelectorAll('#cue-list .cue-at'), (x) => x.value))) + ' said ' +
        JSON.stringify(await said()) + ' focus ' + (await page(() => document.activeElement && document.activeElement.className)));
    });
    await typeCue(1, '1:x');
    await heard('A cue is a time like 1:45.');
    assert.equal((await call('get_narration')).cues[1], 1);
    await typeCue(5, '9:00');
    await waitFor('a cue past the end stored', async () => (await call('get_narration')).cues[5] === 540);
    const lengths = await call('narration_slide_lengths');
    assert.equal(lengths[5], null, 'the last slide has no length: ' + JSON.stringify(lengths));
    await keys('Escape');
    await waitFor('the timing editor closed', async () => page(() => document.getElementById('narration-modal').classList.contains('hidden')));

    // Cues a second and a half apart; once "Play it" is pressed the show
    // follows the track, past the hidden slide, with no key pressed.
    // (Slides have moved since the marks: the hidden one is found again.)
    const shownNow = (await call('get_narration')).hidden.map((h, i) => (h ? -1 : i)).filter((i) => i >= 0);
    for (let k = 0; k < 4; k += 1) await call('set_slide_cue', { index: shownNow[k], seconds: k * 1.5 });
    await countChanges();
    await clickOn('#show-from-start');
    await waitFor('the show on slide 1', async () => (await mode()) === 'viewer' && (await counter()) === '1 / 6');
    await waitFor('the offer of the audio', async () => page(() => !document.getElementById('narration-prompt').classList.contains('hidden')));
    assert.match(await page(() => document.getElementById('narration-prompt-text').textContent), /^This deck has audio\./);
    await app.windowShot('panels-narration-offer', windowId);
    await clickOn('#narration-prompt-play');
    const counts = shownNow.slice(0, 4).map((i) => (i + 1) + ' / 6');
    await waitFor('the show following the track to ' + counts[3], async () => (await counter()) === counts[3], { timeout: 20000 });
    const followed = (await page(() => __counts.slice())).filter((c, i, all) => i === 0 || all[i - 1] !== c);
    assert.deepEqual(followed.slice(followed.indexOf('1 / 6'), followed.indexOf(counts[3]) + 1), counts);
    await keys('Escape');
    await waitFor('the editor again', async () => (await mode()) === 'editor');
    await page(() => { __counting.disconnect(); return null; });

    await clickOn('#narration-remove');
    await waitFor('the question', async () => page(() => !document.getElementById('confirm-modal').classList.contains('hidden')));
    assert.equal(await page(() => document.getElementById('confirm-title').textContent), 'Remove the audio and 5 cues?');
    await clickOn('#confirm-ok');
    await heard('Audio removed.');
    await waitFor('Add Audio again', async () => !(await page(() => document.getElementById('narration-import').hidden)));
    await page(() => { document.documentElement.setAttribute('data-theme', 'dark'); return null; });
    await app.windowShot('panels-show-tab-dark', windowId);
    await page(() => { document.documentElement.removeAttribute('data-theme'); return null; });
  });

  it('Action: a bad address keeps the dialog open; Do nothing takes the action off; a pasted link to a deleted slide opens on Do nothing', async (t) => {
    if (!app) return t.skip('the program has no window in this build');
    const refusal = 'Type a web address starting with http:// or https://, or a mailto: address';
    const dialogOpen = () => page(() => !document.getElementById('action-modal').classList.contains('hidden'));
    const body = () => page(() => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue());
    const openAction = async () => {
      await tab('insert');
      await clickOn('#btn-insert-action');
      await waitFor('the Action dialog', dialogOpen)
        .catch(async (err) => { throw new Error(err.message + '; said ' + JSON.stringify(await said()) + (await canvasLog())); });
    };
    // The dialog reads the action from the canvas's report of the selected
    // heading, which comes again once the canvas has drawn the change; until
    // then there is no selection, and the dialog is refused.
    const reported = (pattern) => waitFor('the canvas reporting the heading with ' + pattern, async () => page((p) =>
      !!Editor.canvasSelection && Editor.canvasSelection.tag === 'h1' &&
      new RegExp(p).test(Editor.canvasSelection.action || ''), pattern.source))
      .catch(async (err) => {
        throw new Error(err.message + '; the canvas reports ' + JSON.stringify(await page(() => Editor.canvasSelection &&
          { tag: Editor.canvasSelection.tag, path: Editor.canvasSelection.path, action: Editor.canvasSelection.action })) +
          '; said ' + JSON.stringify(await said()) + (await canvasLog()));
      });
    const choose = (kind) => page((k) => {
      const select = document.getElementById('action-kind');
      select.value = k;
      select.dispatchEvent(new Event('change'));
      return null;
    }, kind);
    const typeInto = async (selector, text) => {
      await clickOn(selector);
      await keys('ctrl+a', 'BackSpace');
      await typeText(text);
    };
    await openSlide(1);
    await selectHeading();
    await openAction();
    await choose('url');
    for (const [n, address] of [[1, 'javascript:alert(1)'], [2, 'https://a b']]) {
      await typeInto('#action-url', address);
      await clickOn('#action-apply');
      await waitFor('the refusal of ' + address, async () => (await said()).filter((x) => x === refusal).length === n);
      assert.equal(await dialogOpen(), true, address);
    }
    assert.ok(!(await body()).includes('data-od-action='));
    await typeInto('#action-url', 'https://example.org/more');
    await typeInto('#action-tip', 'Read more');
    await heardAgain('Action set', () => clickOn('#action-apply'));
    const set = await body();
    assert.ok(set.includes('data-od-action="url:https://example.org/more"') && set.includes('data-od-action-tip="Read more"'), set);
    await reported(/^url:https:\/\/example\.org\/more$/);

    await openAction();
    assert.equal(await page(() => document.getElementById('action-kind').value), 'url');
    await choose('none');
    await heardAgain('Action removed', () => clickOn('#action-apply'));
    assert.ok(!/data-od-action(-tip)?=/.test(await body()), await body());
    await reported(/^$/);

    // The heading points at the last slide and is copied; that slide goes
    // (and with it the heading's link); the copy comes back next to it.
    await openAction();
    const last = await page(() => document.getElementById('action-slide').options.length - 1);
    await choose('slide');
    await page((i) => {
      const s = document.getElementById('action-slide');
      s.value = String(i);
      s.dispatchEvent(new Event('change'));
      return null;
    }, last);
    await heardAgain('Action set', () => clickOn('#action-apply'));
    await reported(/^slide:/);
    await tab('home');
    await clickOn('#btn-copy');
    await heard('Element copied');
    await openSlide(last);
    await clickOn('#btn-delete-slide');
    await waitFor('the question', async () => page(() => !document.getElementById('confirm-modal').classList.contains('hidden')));
    await clickOn('#confirm-ok');
    await waitFor('the slide gone', async () => (await call('get_slide_ids')).length === last);
    await openSlide(1);
    await selectHeading();
    await clickOn('#btn-paste');
    await heard('Element pasted');
    await waitFor('the copy on the canvas', async () => page(() => {
      const f = document.getElementById('visual-preview');
      // Deleting the slide took the link off the heading; the copy still has it.
      return /<h1(?![^>]*data-od-action)[^>]*>Slide 2<\/h1><h1[^>]*data-od-action="slide:/.test(f.srcdoc) &&
        window.__canvasLoaded === f.srcdoc && !Editor.previewPending;
    })).catch(async (err) => {
      throw new Error(err.message + ': ' + JSON.stringify(await page(() => [document.getElementById('visual-preview').srcdoc.slice(-3000),
        window.__canvasLoaded === document.getElementById('visual-preview').srcdoc, Editor.previewPending])) + ' body ' + (await body()));
    });
    // Two headings now share the middle of the slide; the copy is the lower.
    await clickOnCanvas('the copied heading', 0.2, 0.57, (s) => s.tag === 'h1' && s.path[s.path.length - 1] === 1);
    await openAction();
    await heard('The slide this pointed at is gone');
    assert.equal(await page(() => document.getElementById('action-kind').value), 'none');
    await clickOn('#action-cancel');
  });
});
