/* The built-in slide templates: whole slide documents that a new deck or a
 * new slide starts from, and the editor's catalogue of layouts.
 *
 * Every template is token-first: no colour literal and no fallback palette.
 * Colours, fonts, corners and the shadow come from the deck's theme as
 * `var(--od-*)` properties, which the host writes into every slide, so a
 * theme change restyles every slide made from a template without touching
 * its markup, and a slide that lost its theme block shows plainly unstyled
 * rather than in colours that fight the deck. Elements carry `data-od-role`
 * so exporters and layouts can tell a title from a picture.
 *
 * Published as four top-level constants, shared with the scripts after this
 * one: TEMPLATE_CATEGORIES, SLIDE_TEMPLATES, buildSlide, resolveTemplate.
 */
const { TEMPLATE_CATEGORIES, SLIDE_TEMPLATES, buildSlide, resolveTemplate } = (function () {
  'use strict';

  const CATEGORIES = Object.freeze(['Title', 'Content', 'Data', 'Media', 'Layout', 'Section', 'Closing']);

  const BASE_CSS = `
*, *::before, *::after { margin: 0; padding: 0; box-sizing: border-box; }
html, body { width: 100%; height: 100%; overflow: hidden; background: var(--od-background); }
.slide { width: 100vw; height: 100vh; overflow: hidden; color: var(--od-foreground); font-family: var(--od-font-body, 'Segoe UI', system-ui, sans-serif); padding: 7vmin 8vmin; display: flex; flex-direction: column; }
h1, h2, h3 { font-family: var(--od-font-heading, inherit); line-height: 1.15; font-weight: 700; }
h1 { font-size: 6.2vmin; letter-spacing: -0.02em; }
h2 { font-size: 4.2vmin; letter-spacing: -0.01em; }
h3 { font-size: 2.4vmin; }
p { font-size: 2.2vmin; line-height: 1.6; color: var(--od-foreground); }
p.muted, .muted { color: var(--od-muted); }
.eyebrow { font-size: 1.6vmin; text-transform: uppercase; letter-spacing: 0.16em; color: var(--od-accent); font-weight: 600; margin-bottom: 2vmin; }
.accent { color: var(--od-accent); }
.fill { flex: 1; min-height: 0; }
.center { align-items: center; justify-content: center; text-align: center; }
ul { list-style: none; margin-top: 3vmin; }
li { font-size: 2.1vmin; line-height: 1.5; padding: 1vmin 0 1vmin var(--od-bullet-indent, 3.2vmin); position: relative; color: var(--od-foreground); }
li::before { content: var(--od-bullet, ''); position: absolute; left: 0; top: var(--od-bullet-top, 2.1vmin); width: var(--od-bullet-size, 1.1vmin); height: var(--od-bullet-size, 1.1vmin); border-radius: var(--od-bullet-shape, 50%); background: var(--od-bullet-color, var(--od-accent)); color: var(--od-bullet-color, var(--od-accent)); font-size: 2.1vmin; line-height: 1; }
li[data-od-bullet="glyph"]::before, ul[data-od-bullet="glyph"] li::before, ol li::before { width: auto; height: auto; background: none; border-radius: 0; }
ol { list-style: none; margin-top: 3vmin; counter-reset: od-item; }
ol li { counter-increment: od-item; }
ol li::before { content: counter(od-item, var(--od-number-style, decimal)) '.'; font-weight: 600; }
.card { background: var(--od-surface); border: 1px solid var(--od-border); border-radius: calc(1.4vmin * var(--od-radius-scale, 1)); padding: 3.2vmin; box-shadow: var(--od-shadow, none); }
.pill { display: inline-block; padding: 1vmin 2.8vmin; border-radius: 9999px; background: var(--od-accent); color: var(--od-on-accent); font-size: 1.7vmin; font-weight: 600; }
.pill.ghost { background: transparent; color: var(--od-accent); border: 2px solid var(--od-accent); }
.rule { height: 0.5vmin; width: 12vmin; background: var(--od-accent); border-radius: calc(1vmin * var(--od-radius-scale, 1)); }
.eyebrow.alt, .tag { color: var(--od-secondary); }
.card.alt { border-color: var(--od-secondary); }
.pill.alt { background: var(--od-secondary); color: var(--od-on-accent); }
img { max-width: 100%; display: block; }`;

  /** A whole slide document: the base stylesheet, the extra rules, the body. */
  function build(title, body, extraCss) {
    return [
      '<!DOCTYPE html>',
      '<html lang="en">',
      '<head>',
      '<meta charset="UTF-8">',
      '<meta name="viewport" content="width=device-width, initial-scale=1.0">',
      '<title>' + String(title) + '</title>',
      '<style>' + BASE_CSS + (extraCss ? String(extraCss) : '') + '\n</style>',
      '</head>',
      '<body>',
      String(body),
      '</body>',
      '</html>',
    ].join('\n');
  }

  // Shared looks of the picture placeholders: a box in the surface colour
  // that a dropped picture fills.
  const FRAME = 'background: var(--od-surface); border: 1px solid var(--od-border); box-shadow: var(--od-shadow, none);';
  const radius = (base) => 'border-radius: calc(' + base + 'vmin * var(--od-radius-scale, 1));';

  const DEFINITIONS = [
    ['Blank', 'Title', 'Empty slide with base styles', '<div class="slide"></div>', ''],

    ['Title', 'Title', 'Centred title with subtitle and label', `<div class="slide center">
  <h1 data-od-role="title">Presentation <span class="accent">title</span></h1>
  <p class="title-subtitle" data-od-role="subtitle">One line on what this talk is about</p>
  <span class="pill ghost title-label" data-od-role="label">Label</span>
</div>`, `
.title-subtitle { max-width: 60%; margin-top: 2vmin; }
.title-label { margin-top: 4vmin; }`],

    ['Title over image', 'Title', 'Full-bleed image with a title panel', `<div class="slide cover">
  <div class="cover-image" data-od-role="image"><!-- <img src="./images/cover.jpg" alt=""> --></div>
  <div class="cover-panel">
    <h1 data-od-role="title">Title over an image</h1>
    <p data-od-role="subtitle">A subtitle on a panel of its own</p>
  </div>
</div>`, `
.cover { position: relative; justify-content: flex-end; }
.cover-image { position: absolute; inset: 0; background: var(--od-surface); }
.cover-image img { width: 100%; height: 100%; max-width: none; object-fit: cover; }
.cover-panel { position: relative; background: var(--od-background); padding: 4vmin; ${radius(1.4)} max-width: 70%; border: 1px solid var(--od-border); }
.cover-panel p { margin-top: 1.5vmin; }`],

    ['Split title', 'Title', 'Title on one side, accent panel on the other', `<div class="slide split">
  <div class="split-text">
    <div class="eyebrow" data-od-role="eyebrow">Eyebrow</div>
    <h1 data-od-role="title">Split title</h1>
    <p data-od-role="subtitle">Words on one side, colour on the other</p>
  </div>
  <div class="split-panel" data-od-role="image"></div>
</div>`, `
.split { flex-direction: row; padding: 0; }
.split-text { flex: 1.1; padding: 8vmin; display: flex; flex-direction: column; justify-content: center; }
.split-text p { margin-top: 2vmin; }
.split-panel { flex: 1; background: var(--od-accent); }`],

    ['Section opener', 'Title', 'Large number with a section name', `<div class="slide center">
  <div class="opener-number" data-od-role="label">01</div>
  <h1 data-od-role="title">Section name</h1>
  <div class="rule opener-rule"></div>
</div>`, `
.opener-number { font-size: 16vmin; font-weight: 800; color: var(--od-accent); opacity: 0.22; line-height: 1; }
.opener-rule { margin-top: 3vmin; }`],

    ['Quote as title', 'Title', 'Opening pull quote', `<div class="slide center">
  <blockquote class="opening-quote" data-od-role="quote">\u201cA sentence worth opening with.\u201d</blockquote>
  <p class="muted opening-attribution" data-od-role="attribution">Name, role</p>
</div>`, `
.opening-quote { font-size: 5vmin; font-weight: 600; line-height: 1.3; max-width: 78%; }
.opening-attribution { margin-top: 3vmin; }`],

    ['Title and body', 'Content', 'Heading with a paragraph', `<div class="slide statement">
  <div class="eyebrow" data-od-role="eyebrow">Topic</div>
  <h2 data-od-role="title">Heading</h2>
  <p class="statement-body" data-od-role="body">A paragraph that says one thing clearly. Keep it to a few lines so it reads from the back of the room.</p>
</div>`, `
.statement { justify-content: center; }
.statement-body { max-width: 72%; margin-top: 2.5vmin; }`],

    ['Two column', 'Content', 'Text on the left, content on the right', `<div class="slide columns">
  <div class="columns-text">
    <div class="eyebrow" data-od-role="eyebrow">Overview</div>
    <h2 data-od-role="title">Two columns</h2>
    <p data-od-role="body">Text on the left explains what the right-hand side shows.</p>
    <ul data-od-role="bullets">
      <li>First point</li>
      <li>Second point</li>
      <li>Third point</li>
    </ul>
  </div>
  <div class="columns-image" data-od-role="image"><!-- <img src="./images/picture.jpg" alt=""> --></div>
</div>`, `
.columns { flex-direction: row; gap: 6vmin; align-items: center; }
.columns-text { flex: 1; }
.columns-text p { margin-top: 2vmin; }
.columns-image { flex: 1; align-self: stretch; }`],

    ['Three column', 'Content', 'Three equal text columns', `<div class="slide">
  <h2 data-od-role="title">Three columns</h2>
  <div class="thirds">
    <div>
      <h3 data-od-role="subtitle">First</h3>
      <p>A short paragraph for the first column.</p>
    </div>
    <div>
      <h3 data-od-role="subtitle">Second</h3>
      <p>A short paragraph for the second column.</p>
    </div>
    <div>
      <h3 data-od-role="subtitle">Third</h3>
      <p>A short paragraph for the third column.</p>
    </div>
  </div>
</div>`, `
.thirds { display: grid; grid-template-columns: repeat(3, 1fr); gap: 5vmin; margin-top: 5vmin; }
.thirds h3 { color: var(--od-accent); margin-bottom: 1.5vmin; }`],

    ['Bullets and image', 'Content', 'Bulleted list beside an image', `<div class="slide beside">
  <div class="beside-text">
    <h2 data-od-role="title">Bullets and an image</h2>
    <ul data-od-role="bullets">
      <li>First point</li>
      <li>Second point</li>
      <li>Third point</li>
      <li>Fourth point</li>
    </ul>
  </div>
  <div class="beside-image" data-od-role="image"><!-- <img src="./images/picture.jpg" alt=""> --></div>
</div>`, `
.beside { flex-direction: row; gap: 6vmin; }
.beside-text { flex: 1.1; }
.beside-image { flex: 1; }`],

    ['Big statement', 'Content', 'One sentence, full slide', `<div class="slide center">
  <h1 class="big-statement" data-od-role="title">One idea, <span class="accent">said plainly</span>.</h1>
</div>`, `
.big-statement { max-width: 84%; }`],

    ['Definition', 'Content', 'Term and its meaning', `<div class="slide definition">
  <div class="eyebrow" data-od-role="eyebrow">Definition</div>
  <h2 data-od-role="title">Term</h2>
  <div class="rule definition-rule"></div>
  <p class="definition-body" data-od-role="body">What the term means, in one or two sentences, and where it applies.</p>
</div>`, `
.definition { justify-content: center; }
.definition-rule { margin: 2.5vmin 0; }
.definition-body { max-width: 74%; }`],

    ['Agenda', 'Content', 'Numbered contents list', `<div class="slide">
  <h2 data-od-role="title">Agenda</h2>
  <ol class="agenda" data-od-role="bullets">
    <li><span class="agenda-number">01</span> Where we are</li>
    <li><span class="agenda-number">02</span> What changed</li>
    <li><span class="agenda-number">03</span> What we found</li>
    <li><span class="agenda-number">04</span> What comes next</li>
    <li><span class="agenda-number">05</span> Questions</li>
  </ol>
</div>`, `
.agenda li { font-size: 2.3vmin; padding: 1.6vmin 0; border-bottom: 1px solid var(--od-border); }
.agenda li::before { content: none; }
.agenda-number { color: var(--od-accent); font-weight: 700; font-size: 1.8vmin; margin-right: 2.4vmin; }`],

    ['Stat trio', 'Data', 'Three headline numbers', `<div class="slide center">
  <h2 data-od-role="title">Three numbers</h2>
  <div class="trio">
    <div>
      <div class="trio-figure" data-od-role="metric">42%</div>
      <p class="trio-caption">What the first number counts</p>
    </div>
    <div>
      <div class="trio-figure" data-od-role="metric">3.1</div>
      <p class="trio-caption">What the second number counts</p>
    </div>
    <div>
      <div class="trio-figure" data-od-role="metric">120</div>
      <p class="trio-caption">What the third number counts</p>
    </div>
  </div>
</div>`, `
.trio { display: flex; gap: 9vmin; margin-top: 6vmin; }
.trio-figure { font-size: 8vmin; font-weight: 800; color: var(--od-accent); line-height: 1.1; }
.trio-caption { font-size: 1.9vmin; }`],

    ['KPI row', 'Data', 'Four metrics in cards', `<div class="slide">
  <h2 data-od-role="title">Key figures</h2>
  <div class="kpis">
    <div class="card">
      <div class="kpi-figure" data-od-role="metric">98%</div>
      <p class="kpi-caption">First measure</p>
    </div>
    <div class="card">
      <div class="kpi-figure" data-od-role="metric">1.4k</div>
      <p class="kpi-caption">Second measure</p>
    </div>
    <div class="card">
      <div class="kpi-figure" data-od-role="metric">27</div>
      <p class="kpi-caption">Third measure</p>
    </div>
    <div class="card">
      <div class="kpi-figure" data-od-role="metric">+12</div>
      <p class="kpi-caption">Fourth measure</p>
    </div>
  </div>
</div>`, `
.kpis { display: grid; grid-template-columns: repeat(4, 1fr); gap: 3vmin; margin-top: 5vmin; }
.kpi-figure { font-size: 4.4vmin; font-weight: 800; color: var(--od-accent); }
.kpi-caption { font-size: 1.7vmin; margin-top: 1vmin; }`],

    ['Table', 'Data', 'Simple data table', `<div class="slide">
  <h2 data-od-role="title">Table</h2>
  <table class="data-table" data-od-role="table">
    <thead>
      <tr><th>Item</th><th>First</th><th>Second</th><th>Change</th></tr>
    </thead>
    <tbody>
      <tr><td>Alpha</td><td>120</td><td>140</td><td>+20</td></tr>
      <tr><td>Beta</td><td>85</td><td>80</td><td>-5</td></tr>
      <tr><td>Gamma</td><td>60</td><td>75</td><td>+15</td></tr>
    </tbody>
  </table>
</div>`, `
.data-table { width: 100%; border-collapse: collapse; font-size: 2vmin; margin-top: 4vmin; }
.data-table th, .data-table td { padding: 1.6vmin 2vmin; border-bottom: 1px solid var(--od-border); text-align: left; }
.data-table th { color: var(--od-accent); font-size: 1.6vmin; text-transform: uppercase; letter-spacing: 0.1em; }`],

    ['Chart', 'Data', 'Placeholder for a bound chart', `<div class="slide">
  <h2 data-od-role="title">Chart</h2>
  <div class="fill chart-box" data-od-role="chart">
    <p class="muted">Insert a chart here and bind it to a CSV file of the deck.</p>
  </div>
</div>`, `
.chart-box { margin-top: 4vmin; display: flex; align-items: center; justify-content: center; background: var(--od-surface); border: 1px dashed var(--od-border); ${radius(1.4)} box-shadow: var(--od-shadow, none); }`],

    ['Comparison', 'Data', 'Side by side, before and after', `<div class="slide">
  <h2 data-od-role="title">Before and after</h2>
  <div class="compare">
    <div class="card">
      <h3 data-od-role="subtitle">Before</h3>
      <ul data-od-role="bullets">
        <li>How it was</li>
        <li>What it cost</li>
      </ul>
    </div>
    <div class="card compare-after">
      <h3 data-od-role="subtitle">After</h3>
      <ul data-od-role="bullets">
        <li>How it is</li>
        <li>What it saves</li>
      </ul>
    </div>
  </div>
</div>`, `
.compare { display: flex; gap: 4vmin; margin-top: 4vmin; }
.compare .card { flex: 1; }
.compare-after { border-color: var(--od-accent); }`],

    ['Progress bars', 'Data', 'Labelled proportion bars', `<div class="slide">
  <h2 data-od-role="title">Progress</h2>
  <div class="bars">
    <div>
      <p class="bar-label">First</p>
      <div class="bar-track"><span class="bar-fill" style="width: 80%"></span></div>
    </div>
    <div>
      <p class="bar-label">Second</p>
      <div class="bar-track"><span class="bar-fill" style="width: 55%"></span></div>
    </div>
    <div>
      <p class="bar-label">Third</p>
      <div class="bar-track"><span class="bar-fill" style="width: 30%"></span></div>
    </div>
  </div>
</div>`, `
.bars { display: flex; flex-direction: column; gap: 2.6vmin; max-width: 76%; margin-top: 5vmin; }
.bar-label { font-size: 1.9vmin; margin-bottom: 0.8vmin; }
.bar-track { height: 1.6vmin; background: var(--od-surface); border: 1px solid var(--od-border); ${radius(1)} overflow: hidden; box-shadow: var(--od-shadow, none); }
.bar-fill { display: block; height: 100%; background: var(--od-accent); }`],

    ['Full bleed image', 'Media', 'Image edge to edge with a caption', `<div class="slide bleed">
  <div class="bleed-image" data-od-role="image"><!-- <img src="./images/photo.jpg" alt=""> --></div>
  <p class="bleed-caption" data-od-role="body">A caption for the picture</p>
</div>`, `
.bleed { padding: 0; position: relative; }
.bleed-image { position: absolute; inset: 0; background: var(--od-surface); }
.bleed-image img { width: 100%; height: 100%; max-width: none; object-fit: cover; }
.bleed-caption { position: absolute; left: 6vmin; bottom: 5vmin; background: var(--od-background); ${radius(0.8)} padding: 1.2vmin 2vmin; font-size: 1.8vmin; }`],

    ['Image grid', 'Media', 'Two by two image grid', `<div class="slide">
  <h2 data-od-role="title">Pictures</h2>
  <div class="fill image-grid">
    <div class="image-cell" data-od-role="image"></div>
    <div class="image-cell" data-od-role="image"></div>
    <div class="image-cell" data-od-role="image"></div>
    <div class="image-cell" data-od-role="image"></div>
  </div>
</div>`, `
.image-grid { display: grid; grid-template-columns: 1fr 1fr; grid-template-rows: 1fr 1fr; gap: 2.5vmin; margin-top: 3vmin; }
.image-cell { ${FRAME} ${radius(1)} overflow: hidden; }
.image-cell img { width: 100%; height: 100%; max-width: none; object-fit: cover; }`],

    ['Image and caption', 'Media', 'Image with explanatory text beside it', `<div class="slide captioned">
  <div class="captioned-image" data-od-role="image"><!-- <img src="./images/picture.jpg" alt=""> --></div>
  <div class="captioned-text">
    <h2 data-od-role="title">What the picture shows</h2>
    <p data-od-role="body">A few lines that explain the picture beside them.</p>
  </div>
</div>`, `
.captioned { flex-direction: row; gap: 6vmin; align-items: center; }
.captioned-image { flex: 1.3; aspect-ratio: 4 / 3; ${FRAME} ${radius(1.2)} overflow: hidden; }
.captioned-text { flex: 1; }
.captioned-text p { margin-top: 2vmin; }`],

    ['Video', 'Media', 'Embedded video frame', `<div class="slide">
  <h2 data-od-role="title">Video</h2>
  <div class="fill video-box" data-od-role="video"><!-- <video src="./images/clip.mp4" controls></video> --></div>
</div>`, `
.video-box { margin-top: 3vmin; ${FRAME} ${radius(1.2)} overflow: hidden; }
.video-box video { width: 100%; height: 100%; object-fit: contain; }`],

    ['Gallery strip', 'Media', 'Row of thumbnails under a lead image', `<div class="slide gallery">
  <div class="fill gallery-lead" data-od-role="image"></div>
  <div class="gallery-strip">
    <div class="gallery-thumb" data-od-role="image"></div>
    <div class="gallery-thumb" data-od-role="image"></div>
    <div class="gallery-thumb" data-od-role="image"></div>
    <div class="gallery-thumb" data-od-role="image"></div>
  </div>
</div>`, `
.gallery { gap: 2.5vmin; }
.gallery-lead { ${FRAME} ${radius(1.2)} overflow: hidden; }
.gallery-strip { height: 16vmin; display: grid; grid-template-columns: repeat(4, 1fr); gap: 2vmin; }
.gallery-thumb { ${FRAME} ${radius(0.8)} overflow: hidden; }`],

    ['Card grid', 'Layout', 'Three feature cards', `<div class="slide center">
  <div class="eyebrow" data-od-role="eyebrow">Features</div>
  <h2 data-od-role="title">Three cards</h2>
  <div class="feature-cards">
    <div class="card">
      <h3 data-od-role="subtitle">First</h3>
      <p class="feature-text">What the first one offers.</p>
    </div>
    <div class="card">
      <h3 data-od-role="subtitle">Second</h3>
      <p class="feature-text">What the second one offers.</p>
    </div>
    <div class="card">
      <h3 data-od-role="subtitle">Third</h3>
      <p class="feature-text">What the third one offers.</p>
    </div>
  </div>
</div>`, `
.feature-cards { display: flex; gap: 3.5vmin; margin-top: 5vmin; text-align: left; }
.feature-cards .card { width: 26vmin; }
.feature-text { font-size: 1.7vmin; margin-top: 1.2vmin; }`],

    ['Card grid of four', 'Layout', 'Two by two cards', `<div class="slide">
  <h2 data-od-role="title">Four cards</h2>
  <div class="fill card-quad">
    <div class="card">
      <h3 data-od-role="subtitle">First</h3>
      <p class="quad-text">A line about the first.</p>
    </div>
    <div class="card">
      <h3 data-od-role="subtitle">Second</h3>
      <p class="quad-text">A line about the second.</p>
    </div>
    <div class="card">
      <h3 data-od-role="subtitle">Third</h3>
      <p class="quad-text">A line about the third.</p>
    </div>
    <div class="card">
      <h3 data-od-role="subtitle">Fourth</h3>
      <p class="quad-text">A line about the fourth.</p>
    </div>
  </div>
</div>`, `
.card-quad { display: grid; grid-template-columns: 1fr 1fr; gap: 3vmin; margin-top: 4vmin; }
.quad-text { font-size: 1.7vmin; margin-top: 1vmin; }`],

    ['Timeline', 'Layout', 'Horizontal milestones', `<div class="slide">
  <h2 data-od-role="title">Timeline</h2>
  <div class="timeline">
    <div class="milestone">
      <span class="milestone-dot"></span>
      <h3 data-od-role="subtitle">Start</h3>
      <p class="milestone-text">What happened first</p>
    </div>
    <div class="milestone">
      <span class="milestone-dot"></span>
      <h3 data-od-role="subtitle">Next</h3>
      <p class="milestone-text">What followed</p>
    </div>
    <div class="milestone">
      <span class="milestone-dot"></span>
      <h3 data-od-role="subtitle">Then</h3>
      <p class="milestone-text">What came after that</p>
    </div>
    <div class="milestone">
      <span class="milestone-dot"></span>
      <h3 data-od-role="subtitle">Now</h3>
      <p class="milestone-text">Where things stand</p>
    </div>
  </div>
</div>`, `
.timeline { display: grid; grid-template-columns: repeat(4, 1fr); gap: 3vmin; margin-top: 8vmin; border-top: 2px solid var(--od-border); }
.milestone-dot { display: block; width: 2vmin; height: 2vmin; border-radius: 50%; background: var(--od-accent); margin: -1.1vmin 0 2vmin; }
.milestone:nth-child(even) .milestone-dot { background: var(--od-secondary); }
.milestone-text { font-size: 1.8vmin; margin-top: 0.8vmin; }`],

    ['Process steps', 'Layout', 'Numbered sequence with arrows', `<div class="slide center">
  <h2 data-od-role="title">How it works</h2>
  <div class="steps">
    <div class="card step">
      <div class="step-number">1</div>
      <h3 data-od-role="subtitle">First step</h3>
    </div>
    <span class="step-arrow">\u2192</span>
    <div class="card step">
      <div class="step-number step-middle">2</div>
      <h3 data-od-role="subtitle">Second step</h3>
    </div>
    <span class="step-arrow">\u2192</span>
    <div class="card step">
      <div class="step-number">3</div>
      <h3 data-od-role="subtitle">Third step</h3>
    </div>
  </div>
</div>`, `
.steps { display: flex; align-items: center; gap: 2.5vmin; margin-top: 5vmin; }
.step { width: 22vmin; }
.step-number { font-size: 3.4vmin; font-weight: 800; color: var(--od-accent); margin-bottom: 1vmin; }
.step-middle { color: var(--od-secondary); }
.step-arrow { font-size: 3vmin; color: var(--od-muted); }`],

    ['Matrix', 'Layout', 'Two by two quadrants', `<div class="slide">
  <h2 data-od-role="title">Matrix</h2>
  <div class="fill matrix">
    <div class="card"><h3 data-od-role="subtitle">First quadrant</h3></div>
    <div class="card"><h3 data-od-role="subtitle">Second quadrant</h3></div>
    <div class="card"><h3 data-od-role="subtitle">Third quadrant</h3></div>
    <div class="card"><h3 data-od-role="subtitle">Fourth quadrant</h3></div>
  </div>
</div>`, `
.matrix { display: grid; grid-template-columns: 1fr 1fr; grid-template-rows: 1fr 1fr; gap: 2.5vmin; margin-top: 3vmin; }`],

    ['Divider', 'Section', 'Minimal section break', `<div class="slide center">
  <div class="rule"></div>
  <h2 class="divider-title" data-od-role="title">Next section</h2>
</div>`, `
.divider-title { margin-top: 3vmin; }`],

    ['Numbered chapter', 'Section', 'Chapter number and name', `<div class="slide chapter">
  <div class="chapter-number" data-od-role="label">02</div>
  <div>
    <div class="eyebrow" data-od-role="eyebrow">Chapter</div>
    <h1 data-od-role="title">Chapter name</h1>
  </div>
</div>`, `
.chapter { flex-direction: row; align-items: center; gap: 6vmin; }
.chapter-number { font-size: 20vmin; font-weight: 800; color: var(--od-accent); line-height: 0.9; }`],

    ['Quote', 'Section', 'Pull quote with attribution', `<div class="slide pull">
  <blockquote class="pull-quote" data-od-role="quote">\u201cThe words someone said that make the point better than a summary could.\u201d</blockquote>
  <p class="muted pull-attribution" data-od-role="attribution">Name, role</p>
</div>`, `
.pull { justify-content: center; }
.pull-quote { font-size: 4vmin; font-weight: 600; line-height: 1.35; max-width: 80%; border-left: 0.6vmin solid var(--od-accent); padding-left: 4vmin; }
.pull-attribution { margin: 3vmin 0 0 4.6vmin; }`],

    ['Callout', 'Section', 'Single boxed warning or note', `<div class="slide center">
  <div class="callout-box">
    <h3 data-od-role="subtitle">Note</h3>
    <p data-od-role="body">One thing the audience should not miss, in a sentence or two.</p>
  </div>
</div>`, `
.callout-box { background: var(--od-surface); border-left: 0.8vmin solid var(--od-accent); border-radius: 0 calc(1.2vmin * var(--od-radius-scale, 1)) calc(1.2vmin * var(--od-radius-scale, 1)) 0; padding: 4vmin; max-width: 72%; text-align: left; box-shadow: var(--od-shadow, none); }
.callout-box p { margin-top: 1.2vmin; }`],

    ['Thank you', 'Closing', 'Closing with call to action', `<div class="slide center">
  <h1 data-od-role="title">Thank <span class="accent">you</span></h1>
  <p class="thanks-line" data-od-role="body">Where to find the slides and what to do next</p>
  <div class="thanks-actions">
    <a class="pill" href="#" data-od-role="button">Get in touch</a>
    <a class="pill ghost" href="#" data-od-role="button">Read more</a>
  </div>
</div>`, `
.thanks-line { margin-top: 2vmin; }
.thanks-actions { display: flex; gap: 2.5vmin; margin-top: 4vmin; }
.thanks-actions a { text-decoration: none; }`],

    ['Contact', 'Closing', 'Contact details card', `<div class="slide center">
  <h2 data-od-role="title">Contact</h2>
  <div class="card contact-card" data-od-role="body">
    <p class="contact-name">Your name</p>
    <p>name@example.com</p>
    <p>example.com</p>
  </div>
</div>`, `
.contact-card { min-width: 46vmin; margin-top: 4vmin; text-align: left; }
.contact-name { font-weight: 700; color: var(--od-foreground); }`],

    ['Questions', 'Closing', 'Q and A holding slide', `<div class="slide center">
  <h1 data-od-role="title">Questions<span class="accent">?</span></h1>
</div>`, ''],

    ['References', 'Closing', 'Numbered source list', `<div class="slide">
  <h2 data-od-role="title">References</h2>
  <ol class="references" data-od-role="bullets">
    <li>Author, title of the first source, year.</li>
    <li>Author, title of the second source, year.</li>
    <li>Author, title of the third source, year.</li>
  </ol>
</div>`, `
.references { list-style: var(--od-number-style, decimal) inside; }
.references li { font-size: 1.8vmin; color: var(--od-muted); padding-left: 0; }
.references li::before { content: none; }`],
  ];

  const TEMPLATES = Object.freeze(DEFINITIONS.map(([name, category, description, body, extraCss]) => Object.freeze({
    name, category, description, html: build(name, body, extraCss),
  })));

  const PLACEHOLDER = /\{\{(background|foreground|accent|secondary)\}\}/g;
  // A theme colour goes into slide markup only when it cannot leave its
  // CSS value; anything else takes the theme token.
  const SAFE_COLOUR = /^[#A-Za-z0-9(),.%\s-]+$/;

  /** Fills the old colour placeholders of a slide or template. */
  function resolve(html, theme) {
    if (typeof html !== 'string' || html === '' || !html.includes('{{')) return html;
    const colours = theme && typeof theme === 'object' ? theme : {};
    return html.replace(PLACEHOLDER, (whole, key) => {
      const value = colours[key];
      return typeof value === 'string' && value.trim() !== '' && SAFE_COLOUR.test(value) ? value : 'var(--od-' + key + ')';
    });
  }

  return { TEMPLATE_CATEGORIES: CATEGORIES, SLIDE_TEMPLATES: TEMPLATES, buildSlide: build, resolveTemplate: resolve };
})();

if (typeof module === 'object' && module && module.exports) {
  module.exports = { TEMPLATE_CATEGORIES, SLIDE_TEMPLATES, buildSlide, resolveTemplate };
}
