'use strict';
// The ribbon's drawings on the loaded page: icon buttons and the Present
// button wear their drawings and keep their names, colour tools show the
// chosen colour, every tile and line naming a drawing shows it, in a More
// too; and a control dimmed for want of its feature keeps its name and
// says why where it is drawn.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');

const LIMIT = { timeout: 90000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

// [button, drawing, its name]
const BUTTONS = [
  ['btn-undo', 'undo', 'Undo'], ['btn-bold', 'bold', 'Bold'], ['btn-italic', 'italic', 'Italic'],
  ['btn-underline', 'underline', 'Underline'], ['btn-strike', 'strike', 'Strikethrough'], ['font-grow', 'fontGrow', 'Grow font'],
  ['font-shrink', 'fontShrink', 'Shrink font'], ['btn-clear-format', 'clear', 'Clear formatting'], ['para-left', 'alignLeft', 'Align left'],
  ['para-center', 'alignCenter', 'Align centre'], ['para-right', 'alignRight', 'Align right'], ['para-justify', 'justify', 'Justify'],
  ['indent-less', 'indentLess', 'Decrease indent'], ['indent-more', 'indentMore', 'Increase indent'],
  ['list-toggle', 'numbering', 'Switch bulleted and numbered'], ['show-from-start', 'playFromStart', 'Present from the first slide'],
  ['show-from-here', 'playFromHere', 'Present from the current slide'], ['show-presenter', 'presenterView', 'Presenter view with notes and timer'],
  ['show-rehearse', 'rehearse', 'Rehearse: present and record how long each slide takes'],
  ['show-clear-timings', 'clearTimings', 'Forget the recorded timings'], ['narration-import', 'narrationAdd', 'Add a recording the slides can follow'],
  ['narration-record', 'narrationRecord', 'Record narration with your microphone'], ['narration-stop', 'narrationStop', 'Stop recording and keep it'],
  ['narration-time', 'narrationTime', 'Play the audio and mark where each slide belongs'],
  ['narration-remove', 'narrationRemove', 'Remove the track and every cue'],
  ['stream-open', 'stream', 'Stream: present to a room on their own devices'], ['stream-stop', 'streamStop', 'Stop streaming'],
  ['join-open', 'join', 'Join: watch a presentation somebody else is giving'],
  ['facilitator-add', 'facilitatorAdd', 'Add a facilitator slide: one only you see in Presenter View'],
  ['facilitator-edit', 'facilitatorEdit', 'Edit the facilitator slide instead of the audience one'],
  ['facilitator-remove', 'facilitatorRemove', 'Remove the facilitator slide paired with this one'],
  ['arr-front', 'front', 'Bring to front'], ['arr-back', 'back', 'Send to back'], ['arr-up', 'sendBackward', 'Send backward'],
  ['arr-down', 'bringForward', 'Bring forward'], ['arr-align-left', 'objLeft', 'Align left'], ['arr-align-center', 'objCentre', 'Align centre'],
  ['arr-align-right', 'objRight', 'Align right'], ['arr-align-top', 'objTop', 'Align top'], ['arr-align-middle', 'objMiddle', 'Align middle'],
  ['arr-align-bottom', 'objBottom', 'Align bottom'],
  ['arr-dist-h', 'distributeH', 'Distribute horizontally (select three or more objects, or two to the slide)'],
  ['arr-dist-v', 'distributeV', 'Distribute vertically (select three or more objects, or two to the slide)'],
  ['arr-group', 'groupObjects', 'Group (select two or more objects)'], ['arr-ungroup', 'ungroupObjects', 'Ungroup'],
  ['arr-rot-left', 'rotateLeft', 'Rotate left 90°'], ['arr-rot-right', 'rotateRight', 'Rotate right 90°'],
  ['arr-flip-h', 'flipHorizontal', 'Flip horizontal'], ['arr-flip-v', 'flipVertical', 'Flip vertical'],
  ['arr-lock', 'lockAspect', 'Lock aspect ratio'], ['arr-pane', 'selectionPane', 'Selection pane'],
];

async function loaded(options) {
  const opened = await browser.open('/index.html', options);
  await opened.page.waitForFunction(() => document.readyState === 'complete' && window.RibbonFit);
  // A drawing as the page writes it back once parsed.
  await opened.page.addScriptTag({ content: 'function normal(html) { const t = document.createElement("template"); t.innerHTML = html; return t.innerHTML; }' });
  return opened;
}

test('icon buttons and the Present button wear their drawings and keep their names', LIMIT, async () => {
  const { page, pageErrors } = await loaded();
  const got = await page.evaluate((rows) => {
    const drawn = rows.map(([id, name]) => {
      const b = document.getElementById(id);
      return [id, name, b.innerHTML === normal(Icons.ICONS[name]), b.getAttribute('aria-label'), b.classList.contains('ribbon-icon-btn')];
    });
    const present = document.getElementById('btn-present-always');
    return {
      drawn,
      iconOnly: document.querySelectorAll('.ribbon-btn.icon-only').length,
      undrawn: Array.from(document.querySelectorAll('.ribbon-btn.icon-only')).filter((b) => !b.querySelector('svg')).map((b) => b.id),
      present: [present.innerHTML === normal(Icons.ICONS.present), present.title, present.getAttribute('aria-label')],
    };
  }, BUTTONS);
  assert.deepEqual(got.drawn, BUTTONS.map(([id, name, label]) => [id, name, true, label, true]));
  assert.equal(got.iconOnly, 51);
  assert.deepEqual(got.undrawn, []);
  assert.deepEqual(got.present, [true, 'Present (F5)', 'Present (F5)']);
  assert.deepEqual(pageErrors, []);
  await page.close();
});

test('a colour tool shows its drawing over the colour of its input, at once and as it changes', LIMIT, async () => {
  const { page } = await loaded();
  const got = await page.evaluate(() => ['home-shape-fill', 'home-shape-stroke'].map((id) => {
    const input = document.getElementById(id);
    const tool = input.closest('.color-tool');
    const holder = tool.querySelector('.color-tool-icon');
    const bar = holder.querySelector('[data-colour-bar]');
    const first = getComputedStyle(bar).backgroundColor;
    input.value = '#123456';
    input.dispatchEvent(new Event('input', { bubbles: true }));
    const onInput = getComputedStyle(bar).backgroundColor;
    input.value = '#00ff00';
    input.dispatchEvent(new Event('change', { bubbles: true }));
    return [id, holder.querySelector('svg').outerHTML === new DOMParser().parseFromString(Icons.ICONS[holder.dataset.icon], 'text/html').body.innerHTML,
      first, onInput, getComputedStyle(bar).backgroundColor];
  }));
  assert.deepEqual(got, [
    ['home-shape-fill', true, 'rgb(194, 48, 73)', 'rgb(18, 52, 86)', 'rgb(0, 255, 0)'],
    ['home-shape-stroke', true, 'rgb(194, 48, 73)', 'rgb(18, 52, 86)', 'rgb(0, 255, 0)'],
  ]);
  await page.close();
});

test('every tile and line naming a drawing shows it, also once fitting has moved it into a More', LIMIT, async () => {
  const { page } = await loaded();
  await page.setViewportSize({ width: 560, height: 700 });
  const got = await page.evaluate(() => {
    document.getElementById('editor').classList.remove('hidden');
    document.getElementById('backstage').classList.add('hidden');
    RibbonFit.layout();
    const named = Array.from(document.querySelectorAll('.ribbon [data-icon]')).filter((e) => !e.classList.contains('color-tool-icon'));
    return {
      count: named.length,
      missing: named.filter((e) => e.querySelector('.tile-icon, .line-icon').innerHTML !== normal(Icons.ICONS[e.dataset.icon])).map((e) => e.id || e.dataset.icon),
      inMores: named.filter((e) => e.closest('.more-shed')).length,
    };
  });
  assert.ok(got.count > 90, 'tiles, lines and tile selects: ' + got.count);
  assert.deepEqual(got.missing, []);
  assert.ok(got.inMores > 10, 'some stand in a More: ' + got.inMores);
  await page.close();
});

test('a control dimmed for want of its feature keeps its name and says why where it is drawn; the theme choice works', LIMIT, async () => {
  const { page, pageErrors } = await loaded();
  const got = await page.evaluate(() => {
    const controls = Array.from(document.querySelectorAll('.ribbon-panel :is(button, select, input)'));
    const drawnBy = (c) => (c.matches('input, select') && c.closest('label') ? c.closest('label') : c);
    // Built, and off until the selection gives them something to act on.
    const waiting = ['arr-dist-h', 'arr-dist-v', 'arr-group', 'arr-ungroup', 'arr-w', 'arr-h', 'arr-x', 'arr-y', 'arr-rot'];
    const dimmed = controls.filter((c) => c.disabled && !waiting.includes(c.id));
    return {
      some: dimmed.length,
      silent: dimmed.filter((c) => !/: Not in this version of Deck yet$/.test(drawnBy(c).title)).map((c) => c.id),
      // A field in a label with a tooltip of its own says it there too.
      ownTip: dimmed.filter((c) => drawnBy(c) !== c && c.hasAttribute('title') && c.title !== drawnBy(c).title).map((c) => c.id),
      // An icon button is still named by its word, not by the reason.
      names: dimmed.filter((c) => c.classList.contains('ribbon-icon-btn') &&
        (!c.getAttribute('aria-label') || /Not in this version of Deck yet/.test(c.getAttribute('aria-label')))).map((c) => c.id),
      theme: !document.getElementById('ui-theme').disabled,
    };
  });
  assert.ok(got.some > 5, 'dimmed controls: ' + got.some);
  // Off by their own rule: a page size is typed only for a custom page, a
  // direction only for a transition that has one, a timing only for a deck
  // that advances by itself.
  assert.deepEqual(got.silent.sort(), ['show-advance-seconds', 'size-height', 'size-width', 'slide-advance-mode',
    'slide-advance-value', 'transition-direction']);
  assert.deepEqual(got.ownTip, []);
  assert.deepEqual(got.names, []);
  assert.equal(got.theme, true);
  assert.deepEqual(pageErrors, []);
  await page.close();
});
