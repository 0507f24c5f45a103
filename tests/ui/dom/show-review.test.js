'use strict';
// The ribbon's effect, show and review panels on the main page, in headless
// Chromium over the browser stand-in deck with the recording gate in front
// of it: transitions and animations, show setup, narration and its timing
// editor, comments, click actions and 3D models. What each control stores
// is read back from the stand-in deck, and what it says from the toasts.

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { startBrowser } = require('../lib/browser.js');
const { canvasSettled } = require('../lib/canvas-frame.js');
const { editorPage } = require('../lib/editor-page.js');

const UI = path.join(__dirname, '..', '..', '..', 'ui');
const { parseClock } = require(path.join(UI, 'show-panels.js'));
const { goodAddress } = require(path.join(UI, 'review-panels.js'));
const { wav } = require('../../shared/tone');

const LIMIT = { timeout: 240000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });


function slideHtml(title, body) {
  return '<!DOCTYPE html>\n<html>\n<head>\n<title>' + title + '</title>\n<style>\nbody { margin: 0; }\n' +
    '.slide { position: relative; width: 100vw; height: 100vh; padding: 4vmin; box-sizing: border-box; font: 4vmin sans-serif; }\n' +
    'h1 { margin: 0 0 2vmin; font-size: 8vmin; }\n</style>\n</head>\n<body>\n<div class="slide">\n' +
    (body || '  <h1>' + title + '</h1>') + '\n</div>\n</body>\n</html>\n';
}

// A deck of slides {title, body?, transition?, ...} in the editor, on slide 1.
function editorWith(slides, more) {
  return editorPage(browser, Object.assign({ title: 'Panels', slides: slides.map((s) => Object.assign({ html: slideHtml(s.title, s.body) }, s)) },
    more || {}));
}

const settled = canvasSettled;

const body = (page) => page.evaluate(() => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue());
const click = (page, id) => page.evaluate((i) => document.getElementById(i).click(), id);
const said = (page) => page.evaluate(() => __host.said.slice());
const mark = (page) => page.evaluate(() => __host.calls.length);
const callsSince = (page, n, name) => page.evaluate(([k, c]) => __host.calls.slice(k).filter((x) => !c || x.cmd === c), [n, name]);
const digest = async (page) => JSON.parse(await page.evaluate(() => __host.real.digest()));
const real = (page, cmd, args) => page.evaluate(([c, a]) => __host.real.invoke(c, a), [cmd, args || {}]);

async function heard(page, sentence) {
  try {
    await page.waitForFunction((s) => __host.said.includes(s), sentence, { timeout: 10000 });
  } catch (err) {
    throw new Error('never said: ' + sentence + '; said ' + JSON.stringify(await said(page)));
  }
}

async function change(page, id, value) {
  await page.evaluate(([i, v]) => {
    const box = document.getElementById(i);
    if (box.type === 'checkbox') box.checked = v;
    else box.value = v;
    box.dispatchEvent(new Event('change', { bubbles: true }));
  }, [id, value]);
}

async function select(page, selector, tag) {
  for (let attempt = 1; ; attempt += 1) {
    const from = await page.evaluate(() => window.__reports.length);
    const b = await page.frameLocator('#visual-preview').locator(selector).first().boundingBox();
    await page.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
    const ok = await page.waitForFunction(([n, t]) => window.__reports.slice(n).some((r) => r && r.tag === t), [from, tag],
      { timeout: 5000 }).then(() => true, () => false);
    if (ok || attempt === 3) return;
    await settled(page);
  }
}

async function goTo(page, index) {
  await page.evaluate((i) => document.querySelectorAll('#slide-list .slide-item')[i].click(), index);
  await page.waitForFunction((i) => Editor.currentSlideIndex === i, index);
  await settled(page);
}

test('typed times and addresses', () => {
  const clocks = [
    ['105', 105], ['1:45', 105], ['1:02:03', 3723], ['1:30.5', 90.5], ['1:75', 135], ['  0:02 ', 2],
    ['', null], ['1:-2', null], ['1:x', null], ['1::2', null], ['abc', null], [':30', null],
  ];
  for (const [text, seconds] of clocks) assert.equal(parseClock(text), seconds, JSON.stringify(text));
  const addresses = [
    ['https://example.com/a?b=1', true], ['HTTP://EXAMPLE.COM', true], ['mailto:someone@example.com', true],
    ['javascript:alert(1)', false], ['https://a b', false], ['https://a"b', false], ['https://a<b>', false],
    ['https://a\u0007b', false], ['ftp://example.com', false], ['example.com', false], ['', false],
  ];
  for (const [text, ok] of addresses) assert.equal(goodAddress(text), ok, JSON.stringify(text));
});

test('transitions: picking, directions, notes, kept values and Apply to All', LIMIT, async () => {
  const { page } = await editorWith([
    { title: 'Wiped', transition: 'wipe-top', body: '  <h1 data-od-anim="rise">Wiped</h1>' },
    { title: 'Legacy', transition: 'slide-left' },
    { title: 'Imported', transition: 'pptx:foo' },
    { title: 'Unknown', transition: 'sparkle' },
  ]);
  const tab = () => page.evaluate(() => {
    const active = (id) => Array.from(document.querySelectorAll('#' + id + ' .active')).map((t) => t.getAttribute('data-base'));
    const direction = document.getElementById('transition-direction');
    const select = document.getElementById('slide-transition');
    return {
      value: select.value,
      shown: select.selectedOptions[0] ? select.selectedOptions[0].textContent : null,
      strip: active('transition-strip'),
      directions: Array.from(direction.options).map((o) => o.textContent),
      direction: direction.value,
      directionOff: direction.disabled,
      note: document.getElementById('transition-note').textContent,
      allOff: document.getElementById('btn-apply-transition-all').disabled,
    };
  });
  let t = await tab();
  assert.deepEqual([t.value, t.strip, t.direction, t.directionOff], ['wipe-top', ['wipe'], 'top', false]);

  // Push keeps the edge; Fade has none to keep.
  await click(page, 'strip-transition-push');
  t = await tab();
  assert.deepEqual([t.value, t.strip, t.direction], ['push-top', ['push'], 'top']);
  assert.deepEqual(t.directions, ['From left', 'From right', 'From top', 'From bottom']);
  await click(page, 'strip-transition-fade');
  t = await tab();
  assert.deepEqual([t.value, t.directions, t.directionOff], ['fade', ['No options'], true]);
  assert.equal(await page.evaluate(() => Editor.isDirty), true);

  // The dropdown says what PDF makes of an approximate effect.
  await click(page, 'btn-transition-more');
  const zoomNote = await page.evaluate(() => document.querySelector('#tile-transition-zoom .gallery-note').textContent);
  assert.equal(zoomNote, 'PDF: Fly');
  const tiles = await page.evaluate(() => Array.from(document.querySelectorAll('#transition-gallery .gallery-tile')).map((b) => b.title));
  assert.deepEqual(tiles, ['None', 'Fade', 'Dissolve', 'Push', 'Wipe', 'Split horizontal', 'Blinds horizontal', 'Box', 'Zoom in', 'Flip']);
  await click(page, 'tile-transition-zoom');
  t = await tab();
  assert.deepEqual([t.value, t.note], ['zoom-in', 'PDF has no match for this; it exports as Fly.']);
  await click(page, 'strip-transition-push');
  let at = await mark(page);
  assert.equal(await page.evaluate(() => Editor.saveCurrentSlide()), true);
  const saved = (await callsSince(page, at, 'save_slide'))[0].args;
  assert.equal(saved.transition, 'push-left');
  assert.ok(saved.effectsCss.includes('@keyframes od-t-push-left') && saved.effectsCss.includes('od-a-rise'), saved.effectsCss);

  // Values the select does not offer are shown and kept as they are.
  const kept = [
    [1, 'slide-left', 'Push from left', ['push'], false, ''],
    [2, 'pptx:foo', 'PowerPoint foo (imported)', [], true,
      'This PowerPoint effect is not played here; its original is retained for PowerPoint export while transition settings are unchanged.'],
    [3, 'sparkle', 'sparkle (not in this build)', [], false, ''],
  ];
  for (const [index, value, shown, strip, allOff, note] of kept) {
    await goTo(page, index);
    t = await tab();
    assert.deepEqual([t.value, t.shown, t.strip, t.allOff, t.note], [value, shown, strip, allOff, note], value);
    await page.evaluate(() => Editor.saveCurrentSlide !== null && document.getElementById('slide-title').dispatchEvent(new Event('input')));
    at = await mark(page);
    await page.evaluate(() => Editor.saveCurrentSlide());
    assert.equal((await callsSince(page, at, 'save_slide'))[0].args.transition, value, value + ' saved untouched');
  }
  // Pressed anyway on an imported value: refused.
  await goTo(page, 2);
  await page.evaluate(() => { document.getElementById('btn-apply-transition-all').disabled = false; });
  await click(page, 'btn-apply-transition-all');
  await heard(page, 'info: Choose a supported transition before applying it to all slides.');

  // Apply to All: every slide with the chosen effect and its own animations.
  await goTo(page, 1);
  await click(page, 'strip-transition-wipe');
  at = await mark(page);
  await click(page, 'btn-apply-transition-all');
  await heard(page, 'success: Transition applied to all slides');
  const writes = (await callsSince(page, at, 'save_slide')).map((c) => c.args);
  assert.deepEqual(writes.map((w) => [w.index, w.transition, w.transitionEdited]),
    [[1, 'wipe-left', true], [0, 'wipe-left', true], [1, 'wipe-left', true], [2, 'wipe-left', true], [3, 'wipe-left', true]]);
  assert.ok(writes[1].effectsCss.includes('od-a-rise'), 'the first slide keeps its animation');
  assert.ok(!writes[2].effectsCss.includes('od-a-'), 'the second has none of its own');
  assert.deepEqual((await digest(page)).slides.map((s) => s.transition), ['wipe-left', 'wipe-left', 'wipe-left', 'wipe-left']);

  // A failing write stops the run and says so.
  await page.evaluate(() => __host.fail('save_slide', 'The disk is full'));
  await click(page, 'strip-transition-fade');
  await click(page, 'btn-apply-transition-all');
  await heard(page, 'error: Failed to save: The disk is full');
});

// The strip's marks, once they show the effects named.
async function marked(page, effects) {
  const now = () => page.evaluate(() => Array.from(document.querySelectorAll('#animation-strip .active')).map((b) => b.getAttribute('data-effect')));
  await page.waitForFunction((want) => JSON.stringify(Array.from(document.querySelectorAll('#animation-strip .active'))
    .map((b) => b.getAttribute('data-effect'))) === want, JSON.stringify(effects), { timeout: 10000 })
    .catch(async (err) => { err.message += '; marked ' + JSON.stringify(await now()); throw err; });
}

test('animations: apply with timing, change timing, clear, and the selection refusal', LIMIT, async () => {
  const { page } = await editorWith([{
    title: 'Moving',
    body: '  <h1>Moving</h1>\n  <p class="od-anim-slide-in">Old way</p>\n  <h2 style="color: red">Second</h2>',
  }]);
  await click(page, 'strip-anim-rise');
  await heard(page, 'info: Select an element first');

  await select(page, 'h1', 'h1');
  await click(page, 'strip-anim-rise');
  await heard(page, 'success: Animation applied');
  assert.ok((await body(page)).includes('<h1 data-od-anim="rise">Moving</h1>'), await body(page));
  await marked(page, ['rise']);
  await change(page, 'anim-delay', '0.4s');
  await page.waitForFunction(() => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue()
    .includes('<h1 data-od-anim="rise" style="animation-delay: 0.4s;">'));
  // Default duration and no delay take the properties off again.
  await change(page, 'anim-delay', '0s');
  await change(page, 'anim-duration', '1s');
  await page.waitForFunction(() => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue()
    .includes('<h1 data-od-anim="rise" style="animation-duration: 1s;">'));

  // The dropdown groups entrance before emphasis; picking keeps others' style.
  await click(page, 'btn-anim-more');
  const groups = await page.evaluate(() => Array.from(document.querySelectorAll('#animation-gallery .gallery-group')).map((g) => g.textContent));
  assert.deepEqual(groups, ['Entrance', 'Emphasis']);
  assert.equal(await page.evaluate(() => document.querySelectorAll('#animation-gallery .gallery-tile').length), 24);
  await select(page, 'h2', 'h2');
  await change(page, 'anim-duration', '');
  await change(page, 'anim-delay', '0.8s');
  assert.ok(!(await body(page)).includes('<h2 data-od-anim'), 'a timing change alone animates nothing');
  await click(page, 'tile-anim-fade-in');
  await page.waitForFunction(() => document.querySelector('#pane-body .CodeMirror').CodeMirror.getValue()
    .includes('<h2 style="color: red; animation-delay: 0.8s;" data-od-anim="fade-in">Second</h2>'));

  // An element of an earlier build: its class is what marks it, and clearing drops it whole.
  await select(page, 'p', 'p');
  await marked(page, ['fly-in-left']);
  await click(page, 'anim-clear');
  await heard(page, 'success: Animation cleared');
  assert.ok((await body(page)).includes('<p>Old way</p>'), await body(page));
  assert.ok((await page.evaluate(() => document.getElementById('effects-gallery-css').textContent)).includes('[data-od-fx="a:rise"]:hover .animation-demo'));
});

test('show setup: hold time, this slide\'s timing, hiding, clearing and starting', LIMIT, async () => {
  const { page } = await editorWith(['One', 'Two', 'Three'].map((title, i) => ({
    title, duration_seconds: i === 0 ? 7.5 : 4, advance: i === 2 ? { mode: 'after', seconds: 8 } : null,
  })));
  const setup = () => real(page, 'get_show_setup');
  const look = (id) => page.evaluate((i) => {
    const box = document.getElementById(i);
    return { value: box.value, rejected: box.classList.contains('rejected'), disabled: box.disabled, hidden: box.hidden };
  }, id);
  assert.equal((await look('show-advance-seconds')).disabled, true, 'timings rest while slides advance on click');
  assert.equal(await page.evaluate(() => document.getElementById('slide-advance-note').textContent), '');
  await change(page, 'show-advance', 'timed');
  await page.waitForFunction(() => document.getElementById('slide-advance-note').textContent === 'After 7.5s (rehearsed)');
  assert.equal((await setup()).advance, 'timed');

  const holds = [
    ['90', 90, '1:30', false, null],
    ['abc', 90, 'abc', true, 'error: Try 8s, 90, or 1:30'],
    ['8s', 8, '8s', false, null],
    ['', null, '', false, null],
  ];
  for (const [typed, stored, shown, rejected, message] of holds) {
    const before = (await said(page)).length;
    await change(page, 'show-advance-seconds', typed);
    await page.waitForFunction(([v]) => document.getElementById('show-advance-seconds').value === v, [shown]);
    assert.equal((await setup()).default_seconds, stored, typed);
    assert.equal((await look('show-advance-seconds')).rejected, rejected, typed);
    assert.deepEqual((await said(page)).slice(before).filter((s) => s.startsWith('error')), message ? [message] : [], typed);
  }

  // This slide: After with nothing typed waits; 0 is the host's refusal.
  let at = await mark(page);
  await change(page, 'slide-advance-mode', 'after');
  assert.equal((await look('slide-advance-value')).hidden, false);
  assert.deepEqual(await callsSince(page, at, 'set_slide_advance'), []);
  await change(page, 'slide-advance-value', '0');
  await heard(page, 'error: A slide has to be held for longer than that');
  await change(page, 'slide-advance-value', '12');
  await page.waitForFunction(() => document.getElementById('slide-advance-value').value === '12s');
  assert.deepEqual((await setup()).advances[0], { mode: 'after', seconds: 12 });
  await change(page, 'slide-advance-mode', 'manual');
  await page.waitForFunction(() => document.getElementById('slide-advance-value').hidden);
  assert.equal((await setup()).advances[0], null);

  // Hiding: the last slide showing stays shown.
  await change(page, 'show-hide-slide', true);
  await page.waitForFunction(() => document.getElementById('show-hide-label').textContent === 'Hidden');
  await goTo(page, 1);
  await change(page, 'show-hide-slide', true);
  await goTo(page, 2);
  assert.equal(await page.evaluate(() => document.getElementById('show-hide-label').textContent), 'Shown');
  assert.deepEqual((await setup()).hidden, [0, 1]);
  await change(page, 'show-hide-slide', true);
  await heard(page, 'error: That is the last slide still showing');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('show-hide-slide').checked, document.getElementById('show-hide-label').textContent]),
    [false, 'Shown']);

  // Clear goes slide by slide and keeps the authored dwell.
  at = await mark(page);
  await click(page, 'show-clear-timings');
  await heard(page, 'success: Rehearsed timings cleared');
  assert.deepEqual((await callsSince(page, at, 'set_slide_duration')).map((c) => c.args), [0, 1, 2].map((index) => ({ index, seconds: 0 })));
  const after = await setup();
  assert.deepEqual([after.durations, after.advances[2]], [[null, null, null], { mode: 'after', seconds: 8 }]);

  // A deck that cannot be written does not start a show.
  await page.evaluate(() => __host.fail('save_presentation', 'The folder is read-only'));
  await click(page, 'show-from-start');
  await heard(page, 'error: The show could not start: The folder is read-only');
  assert.equal(await page.evaluate(() => document.getElementById('viewport').classList.contains('hidden')), true);
});


test('narration: the group, the timing editor and removing', LIMIT, async () => {
  const slides = ['One', 'Two', 'Three', 'Four', 'Five'].map((title, i) => ({ title, cue_seconds: i < 3 ? i * 1.5 : undefined }));
  slides[1].cue_end_seconds = 2.5;
  slides[4].hidden = true;
  const { page } = await editorWith(slides, {
    narration: { file: 'audio/talk.wav', duration_seconds: 6, autoplay: false },
    files: { 'audio/talk.wav': Array.from(wav(6)) },
  });
  await page.waitForFunction(() => !document.getElementById('narration-time').hidden);
  assert.deepEqual(await page.evaluate(() => ['narration-import', 'narration-record', 'narration-stop', 'narration-time', 'narration-remove']
    .map((id) => document.getElementById(id).hidden)), [true, true, true, false, false]);
  assert.equal(await page.evaluate(() => document.getElementById('narration-note').textContent),
    '0:06. The audio plays and the slides stay until you move them. 1 slide has no cue.');

  await click(page, 'narration-time');
  await page.waitForFunction(() => !document.getElementById('narration-modal').classList.contains('hidden') &&
    document.getElementById('cue-duration').textContent === '0:06');
  const list = () => page.evaluate(() => ({
    next: document.getElementById('cue-next-number').textContent,
    markOff: document.getElementById('cue-mark').disabled,
    progress: document.getElementById('cue-progress').textContent,
    rows: Array.from(document.querySelectorAll('#cue-list .cue-row')).map((r) => [r.className, r.querySelector('.cue-title').textContent,
      r.querySelector('.cue-at').value, r.querySelector('.cue-at').placeholder, r.querySelector('.cue-until').disabled]),
  }));
  let l = await list();
  assert.equal(l.next, '4');
  assert.equal(l.progress, '3 of 4 timed. The deck follows the audio once every slide has a cue.');
  assert.deepEqual(l.rows[4], ['cue-row cue-hidden', 'Five', '', 'skipped', true]);
  assert.deepEqual(l.rows[3], ['cue-row cue-next', 'Four', '', 'not set', true]);

  // Space in a cue field types; outside it marks, past the hidden slide.
  await page.focus('#cue-list .cue-row:nth-child(4) .cue-at');
  await page.keyboard.press('Space');
  assert.equal((await digest(page)).slides[3].cue_seconds, null);
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('Space');
  await page.waitForFunction(() => document.getElementById('cue-mark').disabled);
  l = await list();
  assert.equal(l.progress, 'Every slide has a cue. The deck follows the audio.');
  assert.equal(typeof (await digest(page)).slides[3].cue_seconds, 'number');

  // Typed cues: a time, a refusal, a time past the track's end.
  const typed = [
    ['1:75', 135, null],
    ['1:x', 135, 'error: A cue is a time like 1:45.'],
    ['0:02', 2, null],
    ['9:00', 540, null],
  ];
  for (const [text, stored, message] of typed) {
    const before = (await said(page)).length;
    await page.evaluate((t) => {
      const box = document.querySelectorAll('#cue-list .cue-at:not(.cue-until)')[3];
      box.value = t;
      box.dispatchEvent(new Event('change'));
    }, text);
    await page.waitForFunction((s) => __host.calls.length > 0 && true, stored);
    await page.waitForFunction((k) => __host.said.length >= k, before);
    await page.waitForFunction(async (s) => (await __host.real.invoke('get_narration')).cues[3] === s, stored);
    assert.deepEqual((await said(page)).slice(before).filter((x) => x.startsWith('error')), message ? [message] : [], text);
  }

  // Clearing a cue that has an end clears the end too.
  const at = await mark(page);
  await page.evaluate(() => document.querySelectorAll('#cue-list .cue-row')[1].querySelectorAll('.cue-jump')[1].click());
  await page.waitForFunction(() => document.querySelectorAll('#cue-list .cue-row')[1].querySelector('.cue-until').disabled);
  assert.deepEqual((await callsSince(page, at)).filter((c) => c.cmd.startsWith('set_slide_cue')).map((c) => [c.cmd, c.args.seconds]),
    [['set_slide_cue', null], ['set_slide_cue_end', null]]);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.getElementById('narration-modal').classList.contains('hidden'));

  // Removing names the cues left, in the plural.
  await click(page, 'narration-remove');
  await page.waitForFunction(() => !document.getElementById('confirm-modal').classList.contains('hidden'));
  assert.equal(await page.evaluate(() => document.getElementById('confirm-title').textContent), 'Remove the audio and 3 cues?');
  await click(page, 'confirm-ok');
  await heard(page, 'success: Audio removed.');
  await page.waitForFunction(() => !document.getElementById('narration-record').hidden);
  assert.equal((await digest(page)).narration, null);

  // No microphone permission in this browser: the sentence, nothing else.
  await click(page, 'narration-record');
  await heard(page, 'error: Deck needs permission to use the microphone.');
  assert.equal(await page.evaluate(() => document.getElementById('narration-stop').hidden), true);
  await click(page, 'narration-time');
  await heard(page, 'error: Add audio before timing the slides.');
});

test('narration: the panel records from when the recorder starts, which the engine may put off', LIMIT, async () => {
  const { page } = await editorWith([{ title: 'Spoken' }]);
  await page.waitForFunction(() => !document.getElementById('narration-record').hidden);
  // A microphone, and a recorder that starts only when the test says, as an
  // engine on a busy machine does; stopped, it hands over three bytes.
  await page.evaluate(() => {
    navigator.mediaDevices.getUserMedia = async () => ({ getTracks: () => [{ stop() {} }] });
    window.MediaRecorder = class extends EventTarget {
      static isTypeSupported(mime) { return mime === 'audio/webm'; }
      constructor() { super(); window.__recorder = this; }
      start() { this.asked = true; }
      stop() {
        this.dispatchEvent(Object.assign(new Event('dataavailable'), { data: new Blob([new Uint8Array([1, 2, 3])]) }));
        this.dispatchEvent(new Event('stop'));
      }
    };
  });
  const panel = () => page.evaluate(() => ({
    shown: ['narration-import', 'narration-record', 'narration-stop'].filter((id) => !document.getElementById(id).hidden),
    note: document.getElementById('narration-note').textContent,
    told: __host.said.includes('info: Recording.'),
  }));
  await click(page, 'narration-record');
  await page.waitForFunction(() => window.__recorder && __recorder.asked);
  await page.waitForFunction(() => document.getElementById('narration-record').hidden);
  assert.deepEqual(await panel(), { shown: [], note: '', told: false });
  await page.evaluate(() => __recorder.dispatchEvent(new Event('start')));
  await heard(page, 'info: Recording.');
  await page.waitForFunction(() => !document.getElementById('narration-stop').hidden);
  assert.deepEqual(await panel(), { shown: ['narration-stop'], note: 'Recording. Stop when you are done.', told: true });
  await click(page, 'narration-stop');
  await heard(page, 'success: Recording saved. Time the slides to let it drive the deck.');
  const narration = (await digest(page)).narration;
  assert.match(narration.file, /^audio\/narration-[a-z0-9-]+\.webm$/);
  assert.ok(narration.duration_seconds > 0, JSON.stringify(narration));
});

test('comments: threads, resolving, deleting and the refusals', LIMIT, async () => {
  const { page } = await editorWith([{ title: 'Reviewed' }]);
  const view = () => page.evaluate(() => ({
    heading: document.querySelector('#comments-modal .modal-header h3').textContent,
    threads: Array.from(document.querySelectorAll('#comments-list .comment-thread')).map((t) => ({
      className: t.className,
      rows: Array.from(t.querySelectorAll('.comment-row')).map((r) => [r.className, r.querySelector('.comment-meta').textContent.split(' · ')[0],
        r.querySelector('.comment-text').textContent, Array.from(r.querySelectorAll('.comment-actions button')).map((b) => b.textContent)]),
    })),
    empty: (document.querySelector('#comments-list .chart-note') || {}).textContent || null,
  }));
  const buttonIn = (page, row, text) => page.evaluate(([r, t]) => {
    const rowEl = document.querySelectorAll('#comments-list .comment-row')[r];
    Array.from(rowEl.querySelectorAll('button')).find((b) => b.textContent === t).click();
  }, [row, text]);

  await click(page, 'review-add');
  await page.waitForFunction(() => document.activeElement === document.getElementById('comment-text'));
  assert.deepEqual(await view(), { heading: 'Comments on this slide', threads: [], empty: 'No comments on this slide yet.' });
  await click(page, 'comment-add');
  await heard(page, 'info: Type a comment first');
  await change(page, 'comment-text', '<b>x</b>');
  await change(page, 'comment-author', 'Ann');
  await click(page, 'comment-add');
  await heard(page, 'success: Comment added');
  await page.waitForFunction(() => document.querySelectorAll('#comments-list .comment-row').length === 1);

  // A reply: empty refused, then sent under the thread.
  await buttonIn(page, 0, 'Reply');
  await page.evaluate(() => Array.from(document.querySelectorAll('.comment-reply-form button')).find((b) => b.textContent === 'Send reply').click());
  await heard(page, 'info: Type a reply first');
  await page.fill('.comment-reply-form textarea', 'Agreed');
  await change(page, 'comment-author', '');
  await page.evaluate(() => document.querySelector('.comment-reply-form button').click());
  await page.waitForFunction(() => document.querySelectorAll('#comments-list .comment-row').length === 2);
  let v = await view();
  assert.equal(v.heading, 'Comments on this slide (1 open)');
  assert.deepEqual(v.threads[0].rows, [
    ['comment-row', 'Ann', '<b>x</b>', ['Reply', 'Resolve', 'Delete']],
    ['comment-row comment-reply', '', 'Agreed', ['Delete']],
  ]);
  assert.equal(await page.evaluate(() => document.querySelectorAll('#comments-list b').length), 0, 'markup stays text');

  await buttonIn(page, 0, 'Resolve');
  await page.waitForFunction(() => document.querySelector('#comments-modal h3').textContent === 'Comments on this slide (0 open)');
  v = await view();
  assert.deepEqual(v.threads[0].rows.map((r) => r[0]), ['comment-row resolved', 'comment-row comment-reply resolved']);
  await buttonIn(page, 0, 'Reopen');
  await page.waitForFunction(() => document.querySelector('#comments-modal h3').textContent === 'Comments on this slide (1 open)');

  await buttonIn(page, 1, 'Delete');
  await page.waitForFunction(() => document.querySelectorAll('#comments-list .comment-row').length === 1);

  // The root goes while its reply form is open: the reply is refused.
  await buttonIn(page, 0, 'Reply');
  await page.fill('.comment-reply-form textarea', 'Late');
  const rootId = await page.evaluate(() => document.querySelector('#comments-list .comment-row').dataset.commentId);
  await real(page, 'update_comment', { index: 0, id: rootId, resolved: null, delete: true });
  await page.evaluate(() => document.querySelector('.comment-reply-form button').click());
  await heard(page, 'error: Could not add that reply: The comment being answered is gone');

  // A failed change says so and leaves the list.
  await click(page, 'review-show');
  await page.waitForFunction(() => document.querySelector('#comments-list .chart-note'));
  await change(page, 'comment-text', 'Second');
  await click(page, 'comment-add');
  await page.waitForFunction(() => document.querySelectorAll('#comments-list .comment-row').length === 1);
  await page.evaluate(() => __host.fail('update_comment', 'The deck is read-only'));
  await buttonIn(page, 0, 'Resolve');
  await heard(page, 'error: Could not change that comment: The deck is read-only');
  assert.equal((await view()).heading, 'Comments on this slide (1 open)');
  await page.evaluate(() => __host.heal('update_comment'));
  await buttonIn(page, 0, 'Delete');
  await page.waitForFunction(() => document.querySelector('#comments-list .chart-note'));
  assert.equal((await digest(page)).slides[0].comments, 0);
});

test('click actions: slides by id, addresses, removing and a gone target', LIMIT, async () => {
  const { page } = await editorWith(['One', 'Two', 'Three', 'Four'].map((title) => ({ title })));
  const dialog = () => page.evaluate(() => {
    const shown = (id) => document.getElementById(id).style.display !== 'none';
    return {
      open: !document.getElementById('action-modal').classList.contains('hidden'),
      kind: document.getElementById('action-kind').value,
      slide: shown('action-slide'), url: shown('action-url'),
      tipOff: document.getElementById('action-tip').disabled,
      note: document.getElementById('action-note').textContent,
    };
  });
  await click(page, 'btn-insert-action');
  await heard(page, 'info: Select a shape, picture or text box first');

  await select(page, 'h1', 'h1');
  await click(page, 'btn-insert-action');
  await page.waitForFunction(() => !document.getElementById('action-modal').classList.contains('hidden'));
  assert.deepEqual(await dialog(), { open: true, kind: 'none', slide: false, url: false, tipOff: true, note: '' });
  assert.deepEqual(await page.evaluate(() => Array.from(document.getElementById('action-slide').options).map((o) => o.textContent)),
    ['1. One', '2. Two', '3. Three', '4. Four']);
  await change(page, 'action-kind', 'slide');
  assert.deepEqual(await dialog(), { open: true, kind: 'slide', slide: true, url: false, tipOff: false,
    note: 'The link follows the slide when slides are moved, and is taken off if that slide is deleted.' });
  await change(page, 'action-slide', '2');
  await change(page, 'action-tip', '  Skip ahead ');
  // The canvas has not shown the change yet when the dialog opens again:
  // it opens on what was set, not on what the slide's copy last said.
  await page.evaluate(() => __host.hold('inline_slide_images'));
  await click(page, 'action-apply');
  await heard(page, 'success: Action set');
  const ids = await real(page, 'get_slide_ids');
  assert.ok(typeof ids[2] === 'string' && ids[2] !== '', JSON.stringify(ids));
  assert.ok((await body(page)).includes('<h1 data-od-action="slide:' + ids[2] + '" data-od-action-tip="Skip ahead">One</h1>'), await body(page));
  await click(page, 'btn-insert-action');
  await page.waitForFunction(() => !document.getElementById('action-modal').classList.contains('hidden'));
  const fields = () => page.evaluate(() => ['action-slide', 'action-tip'].map((id) => document.getElementById(id).value));
  assert.deepEqual([await dialog(), await fields()], [{ open: true, kind: 'slide', slide: true, url: false, tipOff: false,
    note: 'The link follows the slide when slides are moved, and is taken off if that slide is deleted.' }, ['2', 'Skip ahead']]);
  await click(page, 'action-cancel');
  await page.evaluate(() => __host.release('inline_slide_images'));

  // Addresses: refused with the dialog open, then a good one.
  for (const bad of ['javascript:alert(1)', 'https://a b']) {
    await click(page, 'btn-insert-action');
    await page.waitForFunction(() => !document.getElementById('action-modal').classList.contains('hidden'));
    await change(page, 'action-kind', 'url');
    await change(page, 'action-url', bad);
    const before = (await said(page)).length;
    await click(page, 'action-apply');
    await heard(page, 'error: Type a web address starting with http:// or https://, or a mailto: address');
    assert.equal((await dialog()).open, true, bad);
    assert.equal((await said(page)).slice(before).some((s) => s.startsWith('success')), false);
    await click(page, 'action-cancel');
  }

  // Do nothing takes both attributes off.
  await click(page, 'btn-insert-action');
  await page.waitForFunction(() => document.getElementById('action-kind').value === 'slide');
  await change(page, 'action-kind', 'none');
  await click(page, 'action-apply');
  await heard(page, 'success: Action removed');
  assert.ok((await body(page)).includes('<h1>One</h1>'), await body(page));

  // A link whose slide is gone opens on Do nothing.
  await page.evaluate(() => {
    const cm = document.querySelector('#pane-body .CodeMirror').CodeMirror;
    cm.setValue(cm.getValue().replace('<h1>One</h1>', '<h1 data-od-action="slide:gone1234">One</h1>'));
  });
  await page.waitForFunction(() => window.__loaded && window.__loaded.includes('gone1234'));
  await settled(page);
  await select(page, 'h1', 'h1');
  await click(page, 'btn-insert-action');
  await heard(page, 'info: The slide this pointed at is gone');
  assert.equal((await dialog()).kind, 'none');
});

test('3D models: the gallery, the deck\'s models and the dialog', LIMIT, async () => {
  const { page } = await editorWith([{ title: 'Models' }]);
  await click(page, 'btn-models');
  await page.waitForFunction(() => document.querySelectorAll('#models-gallery .gallery-tile').length > 0);
  const groups = await page.evaluate(() => Array.from(document.querySelectorAll('#models-gallery .gallery-group')).map((g) => [g.textContent,
    Array.from(g.nextElementSibling.querySelectorAll('.gallery-label')).map((l) => l.textContent)]));
  assert.deepEqual(groups.map((g) => g[0]), ['Primitives', 'Diagram', 'Figures']);
  assert.ok(groups[1][1].includes('Map pin'));
  assert.ok(await page.evaluate(() => document.querySelector('#tile-model-cube .gallery-icon').innerHTML.includes('<path')));
  await click(page, 'tile-model-cube');
  await heard(page, 'success: Cube inserted');
  await click(page, 'btn-models');
  await click(page, 'tile-model-cube');
  await page.waitForFunction(() => __host.said.filter((s) => s === 'success: Cube inserted').length === 2);
  assert.equal((await body(page)).split('data-od-model="models/cube.glb"').length - 1, 2);
  assert.deepEqual((await digest(page)).files.filter((f) => f.startsWith('models/')), ['models/cube.glb']);

  // The dialog on a deck with no model files listed.
  await page.evaluate(() => __host.fail('list_assets', 'No such folder'));
  await click(page, 'btn-insert-model');
  await page.waitForFunction(() => document.getElementById('model-file').options[0] &&
    document.getElementById('model-file').options[0].textContent === 'No models in this deck yet');
  await click(page, 'model-insert');
  await heard(page, 'error: Import a model file first');

  await page.evaluate(() => {
    __host.heal('list_assets');
    __host.answer('list_assets', ['models/cube.glb', 'models/ship.glb']);
    __host.answer('import_asset', 'models/ship.glb');
  });
  await click(page, 'model-import');
  await heard(page, 'success: Model imported');
  assert.equal(await page.evaluate(() => document.getElementById('model-file').value), 'models/ship.glb');
  await change(page, 'model-width', '  ');
  await change(page, 'model-autorotate', true);
  await click(page, 'model-insert');
  await heard(page, 'success: Model inserted');
  const text = await body(page);
  assert.ok(text.includes('data-od-model="models/ship.glb" data-od-model-autorotate="1" aria-label="3D model: ship.glb" style="width: 60vmin; height: 42vmin;'), text);
});
