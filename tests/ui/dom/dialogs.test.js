'use strict';
// The main page's dialogs and the table picker: their markup as served
// (titles, sizes, roles, close buttons, fields with their words, defaults
// and limits, footers in order), and what the browser makes of it: field
// limits, a chart preview that runs nothing, which dialogs let clicks
// through to the slides, and their widths.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');

const LIMIT = { timeout: 90000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

// Runs inside the page: one summary per dialog. A line is
// "element.classes | id | word | attributes", the word being the field's
// label, a button's or a note's text.
function describeDialogs(doc) {
  const ATTRS = ['type', 'value', 'placeholder', 'min', 'max', 'step', 'maxlength', 'rows', 'size', 'multiple', 'readonly', 'autocomplete',
    'autocapitalize', 'autocorrect', 'spellcheck', 'sandbox', 'title', 'accept', 'role', 'aria-label', 'aria-live', 'hidden', 'for'];
  const line = (e) => {
    const facts = ATTRS.filter((a) => e.hasAttribute(a)).map((a) => (e.getAttribute(a) === '' ? a : a + '=' + e.getAttribute(a)));
    let word = '';
    if (e.id) {
      const forLabel = doc.querySelector('label[for="' + e.id + '"]');
      if (forLabel && forLabel !== e) word = forLabel.textContent.trim();
    }
    if (!word && e.matches('input, select, textarea') && e.closest('label')) {
      word = Array.from(e.closest('label').childNodes).filter((n) => n !== e).map((n) => n.textContent).join('').trim();
    }
    if (!word && e.matches('button, p, span, h3, div.table-picker-label, div.pdf-warning, label') && !e.querySelector('input, select')) {
      word = e.textContent.trim();
    }
    if (!word && e.matches('label')) word = Array.from(e.childNodes).filter((n) => n.nodeType === 3).map((n) => n.textContent).join('').trim();
    return [e.tagName.toLowerCase() + (e.className ? '.' + e.className.trim().split(/\s+/).join('.') : ''), e.id, word, facts.join(' ')].join(' | ');
  };
  return Array.from(doc.querySelectorAll('body > .modal, body > .table-picker')).map((d) => {
    const content = d.querySelector(':scope > .modal-content');
    const header = d.querySelector('.modal-header');
    const footer = d.querySelector('.modal-footer');
    const close = header && header.querySelector('.modal-close');
    const inner = d.matches('.table-picker') ? d : d.querySelector('.modal-body');
    return [
      d.id,
      [d.className, ...['role', 'aria-label', 'aria-labelledby', 'aria-describedby'].map((a) => d.getAttribute(a) || '')].join(' | '),
      content ? content.className + ' (' + Array.from(content.children).map((c) => c.className).join(' ') + ')' : '',
      header ? [header.querySelector('h3').textContent, header.querySelector('h3').id, header.children.length].join(' | ') : '',
      close ? [close.id, close.textContent, close.getAttribute('aria-label') || '', close.getAttribute('type') || ''].join(' | ') : '',
      inner ? Array.from(inner.querySelectorAll('*')).filter((e) => e.id || e.matches('p, label, span[class], div[class]')).map(line) : [],
      footer ? Array.from(footer.children).map(line) : [],
    ];
  });
}

async function served(page) {
  return page.evaluate(async (src) => {
    const describe = new Function('return (' + src + ')')();
    const doc = new DOMParser().parseFromString(await (await fetch('/index.html')).text(), 'text/html');
    const ribbonIds = new Set(Array.from(doc.querySelectorAll('.ribbon [id]')).map((e) => e.id));
    const dialogIds = Array.from(doc.querySelectorAll('body > .modal [id], body > .modal, body > .table-picker, body > .table-picker [id]'))
      .map((e) => e.id);
    const selects = Object.fromEntries(Array.from(doc.querySelectorAll('body > .modal select')).map((s) =>
      [s.id, Array.from(s.options).map((o) => o.value + '|' + o.textContent + (o.hasAttribute('selected') ? '*' : ''))]));
    const code = Array.from(doc.querySelectorAll('body > .modal code')).map((c) => c.closest('.modal').id + ' ' + c.textContent);
    const file = doc.getElementById('tokens-import-file');
    return {
      dialogs: describe(doc),
      order: Array.from(doc.body.children).map((e) => e.id).filter((id, i, all) => i > all.indexOf('editor') && i < all.indexOf('effects-gallery-css')),
      shared: dialogIds.filter((id) => ribbonIds.has(id)),
      twice: dialogIds.filter((id, i) => dialogIds.indexOf(id) !== i),
      selects,
      code,
      importFile: [file.parentElement.className, file.type, file.getAttribute('accept'), file.hasAttribute('hidden')].join(' | '),
    };
  }, describeDialogs.toString());
}

// [id, outer element, content, title, close button, body lines, footer lines]
const DIALOGS = [
  ['global-css-modal', 'modal hidden |  |  |  | ', 'modal-content modal-large (modal-header modal-body modal-footer)', 'Global CSS |  | 2', 'global-css-close | × |  | ',
    [
      "textarea.code-area | global-css-editor |  | spellcheck=false",
    ],
    [
      "button.btn-primary | global-css-save | Save | ",
      "button.btn-secondary | global-css-cancel | Cancel | ",
    ]],
  ['new-presentation-modal', 'modal hidden |  |  |  | ', 'modal-content modal-picker (modal-header modal-body modal-footer)', 'New Presentation |  | 2', 'new-pres-close | × |  | ',
    [
      "label |  | Title | for=new-pres-title",
      "input | new-pres-title | Title | type=text value=New Presentation placeholder=My Presentation",
      "label |  | Author | for=new-pres-author",
      "input | new-pres-author | Author | type=text placeholder=Your name",
      "label |  | Template | ",
      "div.template-grid | template-grid |  | ",
    ],
    [
      "button.btn-primary | new-pres-create | Create | ",
      "button.btn-secondary | new-pres-cancel | Cancel | ",
    ]],
  ['new-slide-modal', 'modal hidden |  |  |  | ', 'modal-content modal-picker (modal-header modal-body)', 'Add Slide |  | 2', 'new-slide-close | × |  | ',
    [
      "label |  | Choose a template: | ",
      "div.template-grid | slide-template-grid |  | ",
    ],
    [
    ]],
  ['selection-pane', 'modal selection-pane hidden | dialog | Selection pane |  | ', 'modal-content (modal-header modal-body)', 'Selection pane |  | 2', 'selection-pane-close | × | Close | ',
    [
      "p.find-status | selection-pane-note | Objects on this slide, back to front. Click one to select it. | ",
      "ul.find-results.selection-pane-list | selection-pane-list |  | aria-label=Objects on this slide",
    ],
    [
    ]],
  ['find-modal', 'modal find-modal hidden | dialog | Find and Replace |  | ', 'modal-content (modal-header modal-body modal-footer)', 'Find and Replace |  | 2', 'find-close | × | Close | ',
    [
      "label |  | Find | for=find-query",
      "input | find-query | Find | type=text autocomplete=off spellcheck=false",
      "label |  | Replace with | for=find-replacement",
      "input | find-replacement | Replace with | type=text autocomplete=off spellcheck=false",
      "label.modal-check |  | Match case | ",
      "input | find-case | Match case | type=checkbox",
      "label.modal-check |  | Whole word | ",
      "input | find-word | Whole word | type=checkbox",
      "p.find-status | find-status |  | role=status aria-live=polite",
      "ul.find-results | find-results |  | aria-label=Matches",
    ],
    [
      "button.btn-primary | find-replace-all | Replace all | type=button",
      "button.btn-secondary | find-done | Close | type=button",
    ]],
  ['section-modal', 'modal hidden | dialog | Section name |  | ', 'modal-content (modal-header modal-body modal-footer)', 'Add section | section-modal-title | 2', 'section-close | × | Close | ',
    [
      "label |  | Section name | for=section-name",
      "input | section-name | Section name | type=text maxlength=200 autocomplete=off spellcheck=true",
      "p.layout-note |  | The section starts at this slide and runs to the next section. | ",
    ],
    [
      "button.btn-primary | section-ok | Add | type=button",
      "button.btn-secondary | section-cancel | Cancel | type=button",
    ]],
  ['confirm-modal', 'modal hidden | alertdialog |  | confirm-title | confirm-message', 'modal-content (modal-header modal-body modal-footer)', 'Are you sure? | confirm-title | 2', 'confirm-close | × | Close | ',
    [
      "p | confirm-message |  | ",
    ],
    [
      "button.btn-secondary.btn-danger | confirm-ok | Delete | type=button",
      "button.btn-secondary | confirm-cancel | Cancel | type=button",
    ]],
  ['prompt-modal', 'modal hidden | dialog |  | prompt-title | ', 'modal-content (modal-header modal-body modal-footer)', 'Name | prompt-title | 2', 'prompt-close | × | Close | ',
    [
      "label | prompt-label |  | for=prompt-input",
      "input | prompt-input |  | type=text autocomplete=off spellcheck=false",
    ],
    [
      "button.btn-primary | prompt-ok | OK | type=button",
      "button.btn-secondary | prompt-cancel | Cancel | type=button",
    ]],
  ['layout-modal', 'modal hidden |  |  |  | ', 'modal-content modal-picker (modal-header modal-body)', 'Apply a layout | layout-title | 2', 'layout-close | × | Close | ',
    [
      "p.layout-note | layout-note | The slide's content moves into the matching placeholders. Nothing is deleted. | ",
      "div.template-grid | layout-template-grid |  | ",
    ],
    [
    ]],
  ['chart-modal', 'modal hidden |  |  |  | ', 'modal-content (modal-header modal-body modal-footer)', 'Insert Chart |  | 2', 'chart-close | × |  | ',
    [
      "label |  | Numbers | for=chart-source",
      "div.chart-source-row |  |  | ",
      "select | chart-source | Numbers | ",
      "button.btn-secondary | chart-import | Import CSV | type=button",
      "div.chart-grid-wrap |  |  | ",
      "table.chart-grid | chart-grid |  | aria-label=Chart numbers",
      "div.chart-grid-actions |  |  | ",
      "button.btn-secondary | chart-add-row | Add row | type=button",
      "button.btn-secondary | chart-add-series | Add series | type=button",
      "span.chart-grid-hint |  | Type the numbers, or paste cells from a spreadsheet. | ",
      "label |  | Title | for=chart-title",
      "input | chart-title | Title | type=text placeholder=No title autocomplete=off",
      "label |  | Chart type | for=chart-type",
      "select | chart-type | Chart type | ",
      "label |  | Labels from | for=chart-x",
      "select | chart-x | Labels from | ",
      "label |  | Values from | for=chart-y",
      "select | chart-y | Values from | size=4 multiple",
      "div | chart-colours-wrap |  | ",
      "label |  | Series colours | ",
      "div.chart-colours | chart-colours |  | role=group aria-label=Series colours",
      "label |  | Preview | for=chart-preview",
      "iframe.chart-preview | chart-preview | Preview | sandbox title=Chart preview",
      "p.chart-note | chart-note |  | ",
    ],
    [
      "button.btn-primary | chart-insert | Insert | ",
      "button.btn-secondary | chart-cancel | Cancel | ",
    ]],
  ['icon-modal', 'modal hidden |  |  |  | ', 'modal-content modal-picker (modal-header modal-body)', 'Insert Icon |  | 2', 'icon-close | × |  | ',
    [
      "div.template-picker-bar |  |  | ",
      "input.template-search | icon-search |  | type=search placeholder=Search icons aria-label=Search icons",
      "div.template-cats | icon-sets |  | ",
      "div.icon-grid | icon-grid |  | ",
      "p.chart-note | icon-note |  | ",
    ],
    [
    ]],
  ['join-modal', 'modal hidden |  |  |  | ', 'modal-content (modal-header modal-body modal-footer)', 'Join a presentation |  | 2', 'join-close | × |  | ',
    [
      "p.modal-note |  | Enter the code you were given, or paste the whole link. The slides arrive from the presenter as they move, and nothing you do here changes what the room sees. | ",
      "label |  | Code or link | for=join-code",
      "input | join-code | Code or link | type=text placeholder=k3n9x2q autocomplete=off autocapitalize=none autocorrect=off spellcheck=false",
      "p.modal-note | join-status |  | ",
    ],
    [
      "button.btn-secondary | join-cancel | Cancel | ",
      "button.btn-primary | join-start | Join | ",
    ]],
  ['stream-modal', 'modal hidden |  |  |  | ', 'modal-content (modal-header modal-body modal-footer)', 'Stream this presentation |  | 2', 'stream-close | × |  | ',
    [
      "p.modal-note |  | Your deck stays on this computer. Deck sends the slides to whoever has the audience page open, and stops when you do. Facilitator slides are never sent. | ",
      "p.muted | stream-unavailable |  | hidden",
      "div | stream-picker |  | hidden",
      "label |  | Destination | for=stream-destination",
      "select | stream-destination | Destination | ",
      "div | stream-audience |  | hidden",
      "label |  | Audience link | for=stream-audience-url",
      "div.stream-audience-row |  |  | ",
      "input | stream-audience-url | Audience link | type=text readonly",
      "button.btn-secondary | stream-copy-audience | Copy link | type=button",
      "p.modal-note | stream-copy-status | Share this link with your audience. | role=status",
      "label |  | Streaming address | for=stream-url",
      "input | stream-url | Streaming address | type=password placeholder=https://ovraoffice.example/s/… autocomplete=off spellcheck=false",
      "p.modal-note |  | The private one from your account page, not the link you sent your audience. | ",
      "p.modal-note | stream-status |  | ",
    ],
    [
      "button.btn-secondary | stream-cancel | Cancel | ",
      "button.btn-primary | stream-start | Start streaming | ",
    ]],
  ['theme-modal', 'modal hidden |  |  |  | ', 'modal-content (modal-header modal-body modal-footer)', 'Edit Theme |  | 2', 'theme-close | × |  | ',
    [
      "div.theme-edit-colours |  |  | ",
      "label |  | Background | ",
      "input | theme-edit-bg | Background | type=color",
      "label |  | Text | ",
      "input | theme-edit-fg | Text | type=color",
      "label |  | Accent | ",
      "input | theme-edit-accent | Accent | type=color",
      "label |  | Secondary | ",
      "input | theme-edit-secondary | Secondary | type=color",
      "label |  | Heading font | for=theme-edit-heading",
      "select | theme-edit-heading | Heading font | ",
      "label |  | Body font | for=theme-edit-body",
      "select | theme-edit-body | Body font | ",
      "label |  | Corners | for=theme-edit-radius",
      "select | theme-edit-radius | Corners | ",
      "label |  | Shadows | for=theme-edit-shadow",
      "select | theme-edit-shadow | Shadows | ",
      "p.chart-note |  | Fonts, corners and shadows apply to cards, panels, pictures and text made from the library. A slide that sets its own keeps it. | ",
    ],
    [
      "button.btn-secondary | theme-cancel | Cancel | ",
      "button.btn-primary | theme-apply | Apply to every slide | ",
    ]],
  ['table-picker', 'table-picker hidden | dialog | Insert table |  | ', '', '', '',
    [
      "div.table-picker-grid | table-picker-grid |  | role=grid aria-label=Table size, rows by columns",
      "div.table-picker-label | table-picker-label | Choose a size | aria-live=polite",
      "div.table-picker-custom |  |  | ",
      "label |  | Rows | ",
      "input | table-picker-rows | Rows | type=number value=3 min=1 max=30",
      "label |  | Columns | ",
      "input | table-picker-cols | Columns | type=number value=3 min=1 max=12",
      "button.btn-primary | table-picker-insert | Insert | type=button",
    ],
    [
    ]],
  ['tokens-modal', 'modal hidden |  |  |  | ', 'modal-content wide (modal-header modal-body modal-footer)', 'Design Tokens |  | 2', 'tokens-close | × |  | ',
    [
      "p.chart-note |  | Every slide in this deck can use these as var(--od-name). Copy one into a style rule or into Custom styles, or change the ones you choose here. | ",
      "div.tokens-list | tokens-list |  | ",
    ],
    [
      "label.btn-secondary.tokens-import |  | Import | title=Read colours, fonts, corners and shadow from a .json or .css file of design tokens",
      "button.btn-secondary | tokens-export-json | Export JSON | title=Save as a design-tokens .json file",
      "button.btn-secondary | tokens-export-css | Export CSS | title=Save as a .css file with a :root block",
      "button.btn-primary | tokens-done | Done | ",
    ]],
  ['action-modal', 'modal hidden |  |  |  | ', 'modal-content (modal-header modal-body modal-footer)', 'Action |  | 2', 'action-close | × |  | ',
    [
      "label |  | When this is clicked in a show | for=action-kind",
      "select | action-kind | When this is clicked in a show | ",
      "label | action-slide-label | Slide | for=action-slide",
      "select | action-slide | Slide | ",
      "label | action-url-label | Address | for=action-url",
      "input | action-url | Address | type=text placeholder=https://example.com or mailto:someone@example.com",
      "label |  | Tooltip (optional) | for=action-tip",
      "input | action-tip | Tooltip (optional) | type=text placeholder=Shown when the pointer rests on it",
      "p.chart-note | action-note |  | ",
    ],
    [
      "button.btn-secondary | action-cancel | Cancel | ",
      "button.btn-primary | action-apply | Apply | ",
    ]],
  ['comments-modal', 'modal hidden |  |  |  | ', 'modal-content (modal-header modal-body modal-footer)', 'Comments on this slide |  | 2', 'comments-close | × |  | ',
    [
      "div | comments-list |  | ",
      "label |  | New comment | for=comment-text",
      "textarea | comment-text | New comment | placeholder=What needs changing? rows=3",
      "label |  | From | for=comment-author",
      "input | comment-author | From | type=text placeholder=Your name",
    ],
    [
      "button.btn-secondary | comments-cancel | Close | ",
      "button.btn-primary | comment-add | Add comment | ",
    ]],
  ['narration-modal', 'modal hidden |  |  |  | ', 'modal-content wide (modal-header modal-body modal-footer)', 'Time the slides |  | 2', 'narration-modal-close | × |  | ',
    [
      "p.chart-note | narration-help | Press play, listen, and mark each slide as it comes up. Space marks the next slide. You can correct any cue afterwards. | ",
      "div.cue-transport |  |  | ",
      "button.btn-secondary | cue-play | Play | title=Play or pause the track",
      "input | cue-scrub |  | type=range value=0 min=0 max=1000 title=Move through the track",
      "span.cue-clock | cue-position | 0:00 | ",
      "span.cue-sep |  | / | ",
      "span.cue-clock.cue-total | cue-duration | 0:00 | ",
      "div.cue-mark-row |  |  | ",
      "button.btn-primary | cue-mark | Mark slide 1 | ",
      "span | cue-next-number | 1 | ",
      "span.chart-note | cue-progress |  | ",
      "div.cue-list | cue-list |  | ",
    ],
    [
      "button.btn-secondary | cue-clear-all | Clear all cues | ",
      "button.btn-primary | narration-modal-done | Done | ",
    ]],
  ['fields-modal', 'modal hidden |  |  |  | ', 'modal-content (modal-header modal-body modal-footer)', 'Header & Footer |  | 2', 'fields-close | × |  | ',
    [
      "p.chart-note |  | These belong to the deck, not to any one slide, so a change here reaches every slide at once and a slide number stays right after a reorder. | ",
      "label |  | Header | for=fields-header",
      "input | fields-header | Header | type=text placeholder=Leave empty for no header",
      "label |  | Footer | for=fields-footer",
      "input | fields-footer | Footer | type=text placeholder=Leave empty for no footer",
      "label.modal-check |  | Slide number | ",
      "input | fields-number | Slide number | type=checkbox",
      "label.modal-check |  | Date | ",
      "input | fields-date | Date | type=checkbox",
      "label |  | Date shows | for=fields-date-mode",
      "select | fields-date-mode | Date shows | ",
      "label |  | Fixed date | for=fields-fixed-date",
      "input | fields-fixed-date | Fixed date | type=text placeholder=e.g. 12 August 2026",
      "p.chart-note | fields-date-note |  | ",
      "label.modal-check |  | Leave the first slide bare | ",
      "input | fields-skip-first | Leave the first slide bare | type=checkbox",
      "label.modal-check |  | Show the slide number without the total | ",
      "input | fields-number-only | Show the slide number without the total | type=checkbox",
      "label.modal-check |  |  | ",
      "input | fields-hide-here | Hide the fields on this slide | type=checkbox",
      "span | fields-hide-here-label | Hide the fields on this slide | ",
    ],
    [
      "button.btn-secondary | fields-cancel | Cancel | ",
      "button.btn-primary | fields-apply | Apply to deck | ",
    ]],
  ['model-modal', 'modal hidden |  |  |  | ', 'modal-content (modal-header modal-body modal-footer)', 'Insert 3D Model |  | 2', 'model-close | × |  | ',
    [
      "label |  | Model | for=model-file",
      "select | model-file | Model | ",
      "button.ribbon-btn | model-import | Import a model file... | title=Add a model file to this deck",
      "p.chart-note |  | glTF and GLB. A .glb keeps its geometry in one file, so it travels with the deck; a .gltf that points at a separate .bin will not show in the editor preview. | ",
      "label |  | Width | for=model-width",
      "input | model-width | Width | type=text value=60vmin",
      "label |  | Height | for=model-height",
      "input | model-height | Height | type=text value=42vmin",
      "label.modal-check |  | Turn slowly on its own | ",
      "input | model-autorotate | Turn slowly on its own | type=checkbox",
      "p.chart-note |  | Drag to orbit, scroll to zoom. The deck carries its own renderer, so the model still turns in a browser with Deck nowhere in sight. Materials render in their base colours: textures, animation and skinning are not drawn. | ",
    ],
    [
      "button.btn-secondary | model-cancel | Cancel | ",
      "button.btn-primary | model-insert | Insert | ",
    ]],
  ['equation-modal', 'modal hidden |  |  |  | ', 'modal-content modal-large (modal-header modal-body modal-footer)', 'Equation |  | 2', 'eq-close | × |  | ',
    [
      "label |  | Equation | for=eq-source",
      "textarea | eq-source | Equation | placeholder=\\frac{a}{b} + \\sqrt{x} rows=3 spellcheck=false",
      "p.chart-note |  | Written the way maths papers write it (LaTeX): \\frac{a}{b} for a fraction, \\sqrt{x} for a root, x^2 and x_1 for powers and subscripts, \\alpha for Greek letters. Or pick one from the list below and change it. | ",
      "label |  | Preview | ",
      "div.eq-preview | eq-preview |  | ",
      "label |  | Start from | for=eq-preset",
      "select | eq-preset | Start from | ",
    ],
    [
      "button.btn-primary | eq-apply | Insert | ",
      "button.btn-secondary | eq-cancel | Cancel | ",
    ]],
  ['save-confirm-modal', 'modal hidden |  |  |  | ', 'modal-content modal-small (modal-header modal-body modal-footer)', 'Unsaved Changes |  | 1', '',
    [
      "p.save-confirm-text |  | You have unsaved changes. What would you like to do? | ",
    ],
    [
      "button.btn-primary | save-confirm-save | Save | ",
      "button.btn-secondary.btn-danger | save-confirm-discard | Discard | ",
      "button.btn-secondary | save-confirm-cancel | Cancel | ",
    ]],
  ['pdf-export-modal', 'modal hidden |  |  |  | ', 'modal-content modal-small (modal-header modal-body modal-footer)', 'Export as PDF |  | 2', 'pdf-export-close | × |  | ',
    [
      "div.pdf-warning.hidden | pdf-narration-warning | A PDF cannot carry audio, so this deck's narration and its timings will not be in the file. Export the audio on its own from the File page if you need it. | ",
      "label |  | Slide Size | for=pdf-size-select",
      "select.ribbon-select.pdf-size-select | pdf-size-select | Slide Size | ",
      "div.pdf-custom-fields.hidden | pdf-custom-fields |  | ",
      "label |  | Width (px) | ",
      "input | pdf-custom-w |  | type=number value=1920 min=100 max=7680",
      "label |  | Height (px) | ",
      "input | pdf-custom-h |  | type=number value=1080 min=100 max=4320",
    ],
    [
      "button.btn-primary | pdf-export-go | Export | ",
      "button.btn-secondary | pdf-export-cancel | Cancel | ",
    ]],
];

test('the dialogs and the table picker stand in order, hidden, each with its title, fields and footer', LIMIT, async () => {
  const { page } = await browser.open('/index.html');
  const m = await served(page);
  assert.deepEqual(m.order, DIALOGS.map((d) => d[0]));
  assert.equal(m.dialogs.filter((d) => / modal-content/.test(' ' + d[2])).length, 23);
  for (let i = 0; i < DIALOGS.length; i++) {
    const [id, outer, content, title, close, body, footer] = DIALOGS[i];
    assert.deepEqual(m.dialogs[i], [id, outer, content, title, close, body, footer], id);
  }
  // Exactly six close buttons carry a spoken name; Unsaved Changes has none.
  assert.deepEqual(m.dialogs.filter((d) => / \| Close \| /.test(d[4])).map((d) => d[0]),
    ['selection-pane', 'find-modal', 'section-modal', 'confirm-modal', 'prompt-modal', 'layout-modal']);
  assert.deepEqual(m.shared, []);
  assert.deepEqual(m.twice, []);
  assert.deepEqual(m.selects, {
    'chart-source': [], 'chart-type': ['column|Column', 'bar|Bar', 'line|Line', 'area|Area', 'pie|Pie', 'donut|Donut', 'scatter|Scatter'],
    'chart-x': [], 'chart-y': [], 'stream-destination': [], 'theme-edit-heading': [], 'theme-edit-body': [], 'theme-edit-radius': [],
    'theme-edit-shadow': [],
    'action-kind': ['none|Do nothing', 'slide|Go to a slide', 'url|Open a web address', 'next|Go to the next slide',
      'previous|Go to the previous slide', 'first|Go to the first slide', 'last|Go to the last slide'],
    'action-slide': [],
    'fields-date-mode': ['fixed|A fixed date, written once', 'today|Today, whenever the deck is opened'],
    'model-file': [], 'eq-preset': [], 'pdf-size-select': [],
  });
  assert.deepEqual(m.code, ['tokens-modal var(--od-name)', 'model-modal .glb', 'model-modal .gltf', 'model-modal .bin',
    'equation-modal \\frac{a}{b}', 'equation-modal \\sqrt{x}', 'equation-modal x^2', 'equation-modal x_1', 'equation-modal \\alpha']);
  assert.equal(m.importFile, 'btn-secondary tokens-import | file | .json,.css,application/json,text/css | true');
  await page.close();
});

// [field, value typed, accepted]
const LIMITS = [
  ['table-picker-rows', '3', true], ['table-picker-rows', '1', true], ['table-picker-rows', '30', true],
  ['table-picker-rows', '0', false], ['table-picker-rows', '31', false],
  ['table-picker-cols', '12', true], ['table-picker-cols', '13', false], ['table-picker-cols', '0', false],
  ['pdf-custom-w', '100', true], ['pdf-custom-w', '7680', true], ['pdf-custom-w', '99', false], ['pdf-custom-w', '7681', false],
  ['pdf-custom-h', '100', true], ['pdf-custom-h', '4320', true], ['pdf-custom-h', '99', false], ['pdf-custom-h', '4321', false],
];

test('fields keep to their limits: a section name of 200 characters, table and page sizes in range', LIMIT, async () => {
  const { page } = await browser.open('/index.html');
  await page.evaluate(() => document.getElementById('section-modal').classList.remove('hidden'));
  await page.focus('#section-name');
  await page.keyboard.type('s'.repeat(201));
  assert.equal(await page.$eval('#section-name', (e) => e.value.length), 200);

  const starts = await page.evaluate(() => ['table-picker-rows', 'table-picker-cols', 'pdf-custom-w', 'pdf-custom-h']
    .map((id) => document.getElementById(id).valueAsNumber));
  assert.deepEqual(starts, [3, 3, 1920, 1080]);
  const got = await page.evaluate((cases) => cases.map(([id, value]) => {
    const field = document.getElementById(id);
    field.value = value;
    return [id, value, field.checkValidity()];
  }), LIMITS);
  assert.deepEqual(got, LIMITS);
  // Stepping stops at the ends.
  const stepped = await page.evaluate(() => {
    const rows = document.getElementById('table-picker-rows');
    rows.value = '30';
    rows.stepUp();
    const cols = document.getElementById('table-picker-cols');
    cols.value = '1';
    cols.stepDown();
    return [rows.value, cols.value];
  });
  assert.deepEqual(stepped, ['30', '1']);
  await page.close();
});

test('the chart preview runs no script where a slide frame would, and the guard refuses no frame', LIMIT, async () => {
  const { page } = await browser.open('/index.html');
  const seen = await page.evaluate(() => new Promise((resolve) => {
    const heard = [];
    const script = (name) => '<script>parent.postMessage("ran:' + name + '", "*")<\/script>';
    const chart = document.getElementById('chart-preview');
    // After the chart preview has loaded, a frame sandboxed as a slide
    // frame is, which shows the script would have told: its word arrives
    // after any the chart preview could have sent.
    addEventListener('message', (e) => {
      if (typeof e.data !== 'string' || !e.data.startsWith('ran:')) return;
      heard.push(e.data);
      if (e.data === 'ran:control') resolve({ heard, sandbox: chart.getAttribute('sandbox'), refusals: FrameGuard.violations() });
    });
    chart.addEventListener('load', () => {
      const control = document.body.appendChild(document.createElement('iframe'));
      control.setAttribute('sandbox', 'allow-scripts');
      control.srcdoc = script('control');
    }, { once: true });
    chart.srcdoc = script('chart');
  }));
  assert.deepEqual(seen.heard, ['ran:control']);
  assert.equal(seen.sandbox, '');
  assert.deepEqual(seen.refusals, []);
  await page.close();
});

// Shows the editor with its slide list and one dialog, then asks what a
// click over the middle of the slide list would land on.
async function clickLandsOn(page, id) {
  return page.evaluate((dialogId) => {
    document.getElementById('editor').classList.remove('hidden');
    document.getElementById('backstage').classList.add('hidden');
    for (const d of document.querySelectorAll('.modal, .table-picker')) d.classList.add('hidden');
    document.getElementById(dialogId).classList.remove('hidden');
    const r = document.getElementById('slide-list').getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + Math.min(r.height / 2, 200));
    return hit.closest('#slide-list') ? 'slide list' : hit.closest('.modal') ? hit.closest('.modal').id : hit.id || hit.className;
  }, id);
}

test('Find and Replace and the Selection pane leave the slide list in reach; every other dialog holds it off', LIMIT, async () => {
  const { page } = await browser.open('/index.html');
  await page.setViewportSize({ width: 1280, height: 720 });
  // The page starts on the File page, over the slide list; an open deck leaves it.
  await page.waitForFunction(() => window.Backstage && Backstage.isOpen());
  await page.evaluate(() => Backstage.dismiss());
  await page.waitForFunction(() => !Backstage.isOpen());
  for (const [id] of DIALOGS) {
    if (id === 'table-picker') continue;
    const modeless = id === 'find-modal' || id === 'selection-pane';
    assert.equal(await clickLandsOn(page, id), modeless ? 'slide list' : id, id);
  }
  // The modeless boxes themselves still take clicks.
  const own = await page.evaluate(() => ['find-modal', 'selection-pane'].map((id) => {
    for (const d of document.querySelectorAll('.modal')) d.classList.add('hidden');
    const d = document.getElementById(id);
    d.classList.remove('hidden');
    const r = d.querySelector('.modal-content').getBoundingClientRect();
    return [id, !!document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2).closest('#' + id),
      r.right <= innerWidth && r.bottom <= innerHeight && r.left > innerWidth / 2];
  }));
  assert.deepEqual(own, [['find-modal', true, true], ['selection-pane', true, true]]);
  await page.close();
});

// [dialog, width in a wide window]
const WIDTHS = [
  ['section-modal', 480], ['chart-modal', 480], ['global-css-modal', 720], ['equation-modal', 720], ['tokens-modal', 720],
  ['narration-modal', 720], ['save-confirm-modal', 400], ['pdf-export-modal', 400], ['new-presentation-modal', 940],
  ['layout-modal', 940], ['icon-modal', 940],
];

test('dialogs take their widths and show whole with animations off, above the ribbon', LIMIT, async () => {
  const { page } = await browser.open('/index.html');
  await page.setViewportSize({ width: 1600, height: 1000 });
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await page.addStyleTag({ content: '*, *::before, *::after { animation: none !important; transition: none !important; }' });
  const got = await page.evaluate((rows) => {
    document.getElementById('editor').classList.remove('hidden');
    document.getElementById('backstage').classList.add('hidden');
    return rows.map(([id]) => {
      for (const d of document.querySelectorAll('.modal')) d.classList.add('hidden');
      const d = document.getElementById(id);
      d.classList.remove('hidden');
      const box = d.querySelector('.modal-content');
      const r = box.getBoundingClientRect();
      const style = getComputedStyle(box);
      const whole = r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth && style.opacity === '1' &&
        style.visibility === 'visible' && getComputedStyle(d).zIndex === '100';
      return [id, Math.round(r.width), whole];
    });
  }, WIDTHS);
  assert.deepEqual(got, WIDTHS.map(([id, width]) => [id, width, true]));
  const picker = await page.evaluate(() => {
    const p = document.getElementById('table-picker');
    p.classList.remove('hidden');
    return getComputedStyle(p).zIndex;
  });
  assert.equal(picker, '1200');
  await page.close();
});
