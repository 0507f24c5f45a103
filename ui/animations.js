/* Animations: the named element effects of a slide.
 *
 * An element records its effect on itself, as `data-od-anim="rise"`; the
 * style sheet that plays the effects is made again from those records on
 * every save and never read back, so it cannot keep a keyframe the slide
 * stopped using. Every effect fires when the slide loads; there is no step
 * model, hence no exit effects. Pure: it reads no document and no global.
 */
(function (root, factory) {
  'use strict';
  const Animations = factory();
  if (typeof module === 'object' && module && module.exports) {
    module.exports = Animations;
  } else {
    root.Animations = Animations;
  }
})(typeof window !== 'undefined' ? window : globalThis, function () {
  'use strict';

  const ATTR = 'data-od-anim';
  const PREFIX = 'od-a-';
  const DEFAULT_DURATION = '0.6s';

  const SHOWN = 'opacity: 1; transform: none';
  const CLIP_FULL = 'clip-path: inset(0 0 0 0)';

  function freezeEntry(entry) {
    if (entry.steps) entry.steps = Object.freeze(entry.steps.map((step) => Object.freeze(step)));
    return Object.freeze(entry);
  }

  function table(rows) {
    const out = {};
    for (const [name, entry] of rows) out[name] = freezeEntry(entry);
    return Object.freeze(out);
  }

  // In entrance names a direction names the motion: fly-in-up comes from
  // below, wipe-in-left reveals from the right edge.
  const ENTRANCE = table([
    ['fade-in', { label: 'Fade in', from: 'opacity: 0', to: 'opacity: 1' }],
    ['rise', { label: 'Rise', from: 'opacity: 0; transform: translateY(3vmin)', to: SHOWN }],
    ['sink', { label: 'Sink', from: 'opacity: 0; transform: translateY(-3vmin)', to: SHOWN }],
    ['fly-in-left', { label: 'Fly in from left', from: 'opacity: 0; transform: translateX(-60vw)', to: SHOWN }],
    ['fly-in-right', { label: 'Fly in from right', from: 'opacity: 0; transform: translateX(60vw)', to: SHOWN }],
    ['fly-in-up', { label: 'Fly in from bottom', from: 'opacity: 0; transform: translateY(60vh)', to: SHOWN }],
    ['fly-in-down', { label: 'Fly in from top', from: 'opacity: 0; transform: translateY(-60vh)', to: SHOWN }],
    ['zoom-in', { label: 'Zoom in', from: 'opacity: 0; transform: scale(0.8)', to: SHOWN }],
    ['grow-turn', { label: 'Grow and turn', from: 'opacity: 0; transform: scale(0.6) rotate(-12deg)', to: SHOWN }],
    ['wipe-in-up', { label: 'Wipe up', from: 'clip-path: inset(100% 0 0 0)', to: CLIP_FULL }],
    ['wipe-in-down', { label: 'Wipe down', from: 'clip-path: inset(0 0 100% 0)', to: CLIP_FULL }],
    ['wipe-in-left', { label: 'Wipe from right', from: 'clip-path: inset(0 0 0 100%)', to: CLIP_FULL }],
    ['wipe-in-right', { label: 'Wipe from left', from: 'clip-path: inset(0 100% 0 0)', to: CLIP_FULL }],
    ['split-in-h', { label: 'Split horizontally', from: 'clip-path: inset(50% 0 50% 0)', to: CLIP_FULL }],
    ['split-in-v', { label: 'Split vertically', from: 'clip-path: inset(0 50% 0 50%)', to: CLIP_FULL }],
    ['swivel', { label: 'Swivel', from: 'opacity: 0; transform: perspective(60vmin) rotateY(90deg)',
      to: 'opacity: 1; transform: perspective(60vmin) rotateY(0)' }],
    ['bounce-in', { label: 'Bounce in', steps: [
      ['0%', 'opacity: 0; transform: translateY(-6vmin)'],
      ['60%', 'opacity: 1; transform: translateY(1.2vmin)'],
      ['80%', 'transform: translateY(-0.5vmin)'],
      ['100%', 'opacity: 1; transform: none'],
    ] }],
    ['stretch', { label: 'Stretch', from: 'opacity: 0; transform: scaleX(0)', to: SHOWN,
      extra: 'transform-origin: left center' }],
  ]);

  const EMPHASIS = table([
    ['pulse', { label: 'Pulse', steps: [['0%', 'transform: none'], ['50%', 'transform: scale(1.08)'],
      ['100%', 'transform: none']] }],
    ['grow', { label: 'Grow', steps: [['0%', 'transform: none'], ['100%', 'transform: scale(1.15)']] }],
    ['shrink', { label: 'Shrink', steps: [['0%', 'transform: none'], ['100%', 'transform: scale(0.85)']] }],
    ['spin', { label: 'Spin', steps: [['0%', 'transform: rotate(0)'], ['100%', 'transform: rotate(360deg)']] }],
    ['teeter', { label: 'Teeter', steps: [['0%', 'transform: rotate(0)'], ['25%', 'transform: rotate(4deg)'],
      ['75%', 'transform: rotate(-4deg)'], ['100%', 'transform: rotate(0)']] }],
    ['shake', { label: 'Shake', steps: [['0%', 'transform: translateX(0)'], ['25%', 'transform: translateX(-1.2vmin)'],
      ['75%', 'transform: translateX(1.2vmin)'], ['100%', 'transform: translateX(0)']] }],
  ]);

  // The entrance an earlier build always brought in from the left.
  const LEGACY = Object.freeze({ 'slide-in': 'fly-in-left' });

  const NAMES = Object.freeze(Object.keys(ENTRANCE).concat(Object.keys(EMPHASIS)));
  const own = (t, key) => Object.prototype.hasOwnProperty.call(t, key);

  /** "entrance", "emphasis" or null, for the name exactly as written. */
  function groupOf(name) {
    if (typeof name !== 'string') return null;
    if (own(ENTRANCE, name)) return 'entrance';
    return own(EMPHASIS, name) ? 'emphasis' : null;
  }

  /** The canonical effect name, or null: never the nearest one. */
  function resolve(name) {
    const text = String(name === null || name === undefined ? '' : name).trim().toLowerCase();
    if (text === '') return null;
    if (own(LEGACY, text)) return LEGACY[text];
    return groupOf(text) === null ? null : text;
  }

  function names() {
    return NAMES.slice();
  }

  function keyframeName(name) {
    return PREFIX + name;
  }

  function entryOf(name) {
    const group = groupOf(name);
    if (group === null) return null;
    return group === 'entrance' ? ENTRANCE[name] : EMPHASIS[name];
  }

  function keyframesFor(name) {
    const entry = entryOf(name);
    if (!entry) return '';
    const stops = entry.steps || [['from', entry.from], ['to', entry.to]];
    return '@keyframes ' + PREFIX + name + ' {\n' +
      stops.map(([stop, declarations]) => '  ' + stop + ' { ' + declarations + ' }').join('\n') + '\n}';
  }

  function ruleFor(name) {
    const entry = entryOf(name);
    if (!entry) return '';
    // An entrance holds its start state through its delay, so a late element
    // never flashes in full; an emphasis must not change the slide before it
    // plays.
    const fill = groupOf(name) === 'emphasis' ? 'forwards' : 'both';
    return '[' + ATTR + '="' + name + '"] { animation: ' + PREFIX + name + ' ' + DEFAULT_DURATION + ' ' + fill +
      (entry.extra ? '; ' + entry.extra : '') + ' }';
  }

  // A text scan, not a parse: the slide's bytes are never normalised by a
  // document parser on the way.
  const ATTR_VALUE = /data-od-anim\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>`=]+))/gi;

  function namesInHtml(html) {
    const text = typeof html === 'string' ? html : '';
    const found = [];
    for (const m of text.matchAll(ATTR_VALUE)) {
      const value = m[1] !== undefined ? m[1] : m[2] !== undefined ? m[2] : m[3];
      const name = resolve(value);
      if (name !== null && !found.includes(name)) found.push(name);
    }
    return found;
  }

  // In the library's order, so two slides using the same effects get the
  // same bytes, and reordering a body changes nothing in its style sheet.
  function cssForNames(list) {
    const wanted = new Set();
    for (const name of Array.isArray(list) ? list : []) {
      const canonical = resolve(name);
      if (canonical !== null) wanted.add(canonical);
    }
    const pieces = [];
    for (const name of NAMES) {
      if (wanted.has(name)) pieces.push(keyframesFor(name), ruleFor(name));
    }
    return pieces.join('\n');
  }

  function cssForHtml(html) {
    return cssForNames(namesInHtml(html));
  }

  return Object.freeze({
    ATTR,
    PREFIX,
    DEFAULT_DURATION,
    ENTRANCE,
    EMPHASIS,
    LEGACY,
    groupOf,
    resolve,
    names,
    keyframeName,
    keyframesFor,
    ruleFor,
    namesInHtml,
    cssForNames,
    cssForHtml,
  });
});
