/* Elements: the insert palette, named snippets of token-first markup.
 * Each carries a `data-od-role` where one applies, so an inserted element
 * takes the deck's theme the way the built-in templates do and is exported
 * to PowerPoint as a native object rather than a picture.
 */
(function (root, factory) {
  'use strict';
  const Elements = factory();
  if (typeof module === 'object' && module && module.exports) {
    module.exports = Elements;
  } else {
    root.Elements = Elements;
  }
})(typeof window !== 'undefined' ? window : globalThis, function () {
  'use strict';

  const CATEGORIES = Object.freeze(['Text', 'Media', 'Layout', 'Components']);
  const radius = (base) => 'border-radius: calc(' + base + 'vmin * var(--od-radius-scale, 1));';
  const SHADOW = 'box-shadow: var(--od-shadow, none);';
  const FRAME = 'background: var(--od-surface); border: 1px solid var(--od-border);';
  const CELL = 'padding: 1.4vmin; border-bottom: 1px solid var(--od-border);';

  const ELEMENTS = Object.freeze([
    ['Heading', 'Text', 'H', '<h2 data-od-role="title">Heading</h2>'],
    ['Subheading', 'Text', 'h', '<h3 data-od-role="subtitle">Subheading</h3>'],
    ['Paragraph', 'Text', '\u00b6', '<p data-od-role="body">Text goes here.</p>'],
    ['Eyebrow', 'Text', '\u2014', '<div class="eyebrow" data-od-role="eyebrow">Section</div>'],
    ['Bulleted list', 'Text', '\u2022', `<ul data-od-role="bullets">
  <li>First point</li>
  <li>Second point</li>
  <li>Third point</li>
</ul>`],
    ['Numbered list', 'Text', '1.', `<ol data-od-role="bullets" style="--od-number-style: decimal;">
  <li>First step</li>
  <li>Second step</li>
</ol>`],
    ['Quote', 'Text', '\u201c', '<blockquote data-od-role="quote">A line worth quoting.</blockquote>'],
    ['Code block', 'Text', '</>', `<pre style="${FRAME} ${radius(1)} padding: 2.4vmin; font-size: 1.7vmin; overflow: auto; ${SHADOW}"><code>code here</code></pre>`],
    ['Link', 'Text', '\u2197', '<a href="#" style="color: var(--od-accent);">Link text</a>'],
    ['Image', 'Media', '\u25a3', '<img src="./images/your-image.png" alt="" data-od-role="image" style="max-width: 100%;">', 'image'],
    ['Image frame', 'Media', '\u2b1a', `<div data-od-role="image" style="aspect-ratio: 16 / 9; ${FRAME} ${radius(1.2)} ${SHADOW}"></div>`],
    ['Video', 'Media', '\u25b6', `<video src="./images/clip.mp4" controls data-od-role="video" style="width: 100%; ${radius(1.2)}"></video>`],
    ['Row', 'Layout', '\u2261', `<div style="display: flex; gap: 4vmin; align-items: center;">
  <div style="flex: 1;">Left</div>
  <div style="flex: 1;">Right</div>
</div>`],
    ['Columns (3)', 'Layout', '\u2016', `<div style="display: grid; grid-template-columns: repeat(3, 1fr); gap: 4vmin;">
  <div>One</div>
  <div>Two</div>
  <div>Three</div>
</div>`],
    ['Spacer', 'Layout', '\u2195', '<div style="height: 4vmin;"></div>'],
    ['Divider', 'Layout', '\u2500', '<div class="rule"></div>'],
    ['Container', 'Layout', '\u25ad', '<div style="padding: 3vmin;">Content</div>'],
    ['Card', 'Components', '\u25a2', `<div class="card">
  <h3 data-od-role="subtitle">Card title</h3>
  <p>Card description.</p>
</div>`],
    ['Button', 'Components', '\u2b1c', '<a class="pill" href="#" data-od-role="button">Button</a>'],
    ['Ghost button', 'Components', '\u2b1a', '<a class="pill ghost" href="#" data-od-role="button">Button</a>'],
    ['Stat', 'Components', '#', `<div style="text-align: center;">
  <div data-od-role="metric" style="font-size: 7vmin; font-weight: 800; color: var(--od-accent); line-height: 1;">42%</div>
  <p class="muted" style="margin-top: 1vmin;">Label</p>
</div>`],
    // Head and body rows written out, so the rows' index paths are the same
    // in the source and in the parsed preview.
    ['Table', 'Components', '\u229e', `<table data-od-role="table" style="width: 100%; border-collapse: collapse; font-size: 2vmin;">
  <thead>
    <tr><th style="text-align: left; ${CELL} color: var(--od-accent);">Column</th><th style="text-align: left; ${CELL} color: var(--od-accent);">Value</th></tr>
  </thead>
  <tbody>
    <tr><td style="${CELL}">Row</td><td style="${CELL}">1</td></tr>
  </tbody>
</table>`],
    ['Callout', 'Components', '!', `<div style="background: var(--od-surface); border-left: 0.7vmin solid var(--od-accent); border-radius: 0 calc(1vmin * var(--od-radius-scale, 1)) calc(1vmin * var(--od-radius-scale, 1)) 0; padding: 3vmin; ${SHADOW}">
  <p>Something worth calling out.</p>
</div>`],
    ['Progress bar', 'Components', '\u25ac', `<div>
  <label style="font-size: 1.7vmin;">Label</label>
  <div style="height: 1.5vmin; ${FRAME} ${radius(1)} overflow: hidden; margin-top: 0.8vmin; ${SHADOW}"><span style="display: block; width: 60%; height: 100%; background: var(--od-accent);"></span></div>
</div>`],
    ['Badge', 'Components', '\u25cf', '<span style="display: inline-block; padding: 0.6vmin 1.8vmin; border-radius: 9999px; background: var(--od-accent); color: var(--od-on-accent); font-size: 1.4vmin; font-weight: 600;">New</span>'],
  ].map(([name, category, icon, html, pick]) => Object.freeze(pick ? { name, category, icon, pick, html } : { name, category, icon, html })));

  return Object.freeze({ CATEGORIES, ELEMENTS });
});
