'use strict';
// The ribbon's panels as the page's markup writes them, read from the
// served page before any script has touched it: panels, groups, every
// control with its kind, word, tooltip, drawing, shed order and state, the
// option lists, the More chevrons, and the ids other modules rely on.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');

const LIMIT = { timeout: 90000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

// [panel, [group name, data-floor ('' when absent), layout, where the More stands, ids in page order]]
// layout: "direct" (controls in the group), "row" (one row), "rows" (two
// rows), "row view-tiles", "view-checks", "rows view-appearance".
// More: "group" (last in the group), "row" (last in the last row), "" none.
const GROUPS = [
  ['home', [
    ['Clipboard', '2', 'row', 'row', ['btn-paste', 'btn-cut', 'btn-copy', 'btn-format-painter', 'btn-undo']],
    ['Font', '2', 'rows', 'row', ['font-family', 'font-size', 'btn-bold', 'btn-italic', 'btn-underline', 'btn-strike', 'font-grow',
      'font-shrink', 'text-color', 'text-highlight', 'text-case', 'letter-spacing', 'btn-clear-format']],
    ['Paragraph', '2', 'rows', 'row', ['bullet-style', 'number-style', 'list-toggle', 'indent-less', 'indent-more', 'para-left',
      'para-center', 'para-right', 'para-justify', 'line-height', 'text-direction']],
    ['Drawing', '1', 'direct', 'group', ['home-shapes-menu', 'home-btn-shapes', 'home-shapes-gallery', 'home-arrange-menu',
      'home-btn-arrange', 'home-arrange-gallery', 'home-shape-fill', 'home-shape-stroke']],
    ['Editing', '1', 'direct', 'group', ['home-find', 'home-replace', 'home-select-all']],
    ['Slide', '2', 'direct', 'group', ['btn-new-slide', 'btn-new-slide-more', 'btn-layout', 'btn-reset-slide', 'btn-section',
      'btn-duplicate', 'btn-delete-slide', 'btn-save-template']],
  ]],
  ['insert', [
    ['Media', '1', 'direct', 'group', ['btn-insert-image', 'btn-insert-screenshot', 'btn-insert-diagram', 'shapes-menu', 'btn-shapes',
      'shapes-gallery', 'models-menu', 'btn-models', 'models-gallery', 'btn-insert-model']],
    ['Content', '1', 'direct', 'group', ['elements-strip', 'elements-menu', 'btn-elements', 'elements-gallery', 'btn-insert-textbox',
      'btn-insert-list', 'btn-insert-link']],
    ['Data', '1', 'direct', 'group', ['btn-insert-chart', 'btn-insert-table', 'btn-insert-equation']],
    ['Links', '', 'direct', '', ['btn-insert-action']],
    ['On every slide', '1', 'direct', 'group', ['btn-header-footer', 'btn-insert-date', 'btn-insert-slidenumber']],
    ['Symbols', '', 'direct', '', ['btn-insert-icon']],
  ]],
  ['show', [
    ['Start', '1', 'direct', 'group', ['show-from-start', 'show-from-here', 'show-presenter']],
    ['Set up', '1', 'rows', 'row', ['show-loop', 'show-advance']],
    ['Timing', '1', 'rows', 'row', ['show-advance-seconds', 'show-rehearse', 'show-clear-timings']],
    ['Narration', '1', 'rows', 'row', ['narration-import', 'narration-record', 'narration-stop', 'narration-time', 'narration-remove',
      'narration-note']],
    ['This slide', '1', 'rows', 'row', ['show-hide-slide', 'show-hide-label', 'slide-advance-mode', 'slide-advance-value',
      'slide-advance-note']],
    ['Stream', '1', 'direct', 'group', ['stream-open', 'join-open', 'stream-stop']],
    ['Facilitator', '1', 'direct', 'group', ['facilitator-add', 'facilitator-edit', 'facilitator-remove']],
  ]],
  ['review', [
    ['Comments', '1', 'direct', 'group', ['review-add', 'review-show']],
    ['Proofing', '', 'direct', '', ['review-spellcheck']],
  ]],
  ['design', [
    ['Themes', '', 'direct', '', ['themes-strip', 'themes-menu', 'btn-themes', 'themes-gallery']],
    ['Variants', '2', 'direct', 'group', ['variants-strip', 'btn-edit-theme', 'theme-effects']],
    ['Theme Colors', '2', 'direct', 'group', ['theme-bg', 'theme-fg', 'theme-accent', 'theme-secondary', 'btn-apply-theme',
      'btn-reset-theme']],
    // The More stands in the first row here, beside the switch.
    ['Slide size', '1', 'rows', 'first row', ['size-fixed', 'size-mode-label', 'size-fixed-row', 'size-preset', 'size-width',
      'size-height']],
    ['Advanced', '', 'direct', 'group', ['btn-global-css', 'btn-design-tokens']],
  ]],
  ['arrange', [
    ['Align', '1', 'rows', 'row', ['arr-align-left', 'arr-align-center', 'arr-align-right', 'arr-align-top', 'arr-align-middle',
      'arr-align-bottom', 'arr-align-to']],
    ['Distribute', '1', 'rows', 'row', ['arr-dist-h', 'arr-dist-v']],
    ['Group', '1', 'rows', 'row', ['arr-group', 'arr-ungroup']],
    ['Order', '1', 'rows', 'row', ['arr-front', 'arr-back', 'arr-down', 'arr-up']],
    ['Rotate', '1', 'rows', 'row', ['arr-rot-left', 'arr-rot-right', 'arr-flip-h', 'arr-flip-v']],
    ['Size', '1', 'rows', 'row', ['arr-w', 'arr-h', 'arr-lock']],
    ['Position', '1', 'rows', 'row', ['arr-x', 'arr-y', 'arr-rot']],
    ['Selection', '1', 'row', '', ['arr-pane']],
  ]],
  ['format', [
    ['Fill', '', 'direct', '', ['insp-bg']],
    ['Text', '2', 'direct', 'group', ['insp-color', 'insp-size', 'insp-align', 'insp-bold', 'insp-italic']],
    ['Box', '1', 'direct', 'group', ['fmt-padding', 'fmt-radius', 'insp-delete']],
  ]],
  ['animate', [
    ['Preview', '', 'direct', '', ['anim-preview']],
    ['Animation', '', 'direct', '', ['animation-strip', 'animation-menu', 'btn-anim-more', 'animation-gallery']],
    ['Timing', '1', 'direct', 'group', ['anim-duration', 'anim-delay']],
    ['Remove', '', 'direct', '', ['anim-clear']],
  ]],
  ['ctx-shape', [
    ['Fill', '', 'direct', 'group', ['shape-fill', 'shape-fill-none']],
    ['Outline', '', 'direct', 'group', ['shape-stroke', 'shape-stroke-width']],
    ['Effects', '', 'direct', 'group', ['shape-opacity']],
    ['Link', '', 'direct', '', ['btn-shape-action']],
  ]],
  ['ctx-image', [
    ['Picture', '', 'direct', 'group', ['pic-replace']],
    ['Fit', '', 'direct', 'group', ['pic-fit', 'pic-radius']],
    ['Accessibility', '', 'direct', 'group', ['pic-alt']],
    ['Link', '', 'direct', '', ['btn-pic-action']],
  ]],
  ['ctx-table', [
    ['Rows', '', 'direct', 'group', ['tbl-row-after', 'tbl-row-del']],
    ['Columns', '', 'direct', 'group', ['tbl-col-after', 'tbl-col-del']],
    ['Style', '', 'direct', 'group', ['tbl-header', 'tbl-density']],
  ]],
  ['ctx-equation', [
    ['Equation', '', 'direct', 'group', ['eq-edit']],
    ['Size', '', 'direct', 'group', ['eq-size']],
  ]],
  ['ctx-chart', [
    ['Data', '', 'direct', 'group', ['chart-edit']],
    ['Type', '', 'direct', 'group', ['chart-retype']],
  ]],
  ['transitions', [
    ['Preview', '', 'direct', 'group', ['transition-preview']],
    ['Transition to this slide', '', 'direct', 'group', ['transition-strip', 'transition-menu', 'btn-transition-more',
      'transition-gallery']],
    ['Effect options', '', 'direct', 'group', ['transition-direction', 'transition-note']],
    ['Timing', '', 'direct', 'group', ['btn-apply-transition-all']],
  ]],
  ['view', [
    ['Workspace', '3', 'row view-tiles', 'row', ['view-design', 'view-split', 'view-preview', 'view-presenter-mode', 'view-sorter']],
    ['Panels', '3', 'row view-tiles', 'row', ['panel-sidebar', 'panel-notes', 'panel-thumbnails', 'panel-inspector', 'panel-code',
      'panel-console']],
    ['Zoom', '2', 'row view-tiles', 'row', ['zoom-out', 'view-zoom', 'zoom-in', 'zoom-fit-width', 'zoom-fit-slide']],
    ['Guides', '2', 'view-checks', 'group', ['guide-ruler', 'guide-guides', 'guide-safe', 'guide-grid', 'guide-snap']],
    ['Responsive Preview', '1', 'row view-tiles', 'row', ['device-desktop', 'device-tablet', 'device-mobile']],
    ['Appearance', '1', 'rows view-appearance', 'row', ['ui-theme', 'titlebar-mode', 'theme-light', 'theme-dark']],
  ]],
];

// [id, kind, word, title, drawing, shed, state]. The shed order stands on
// the drawn element; "N on X" is a wrapper's. State lists the marks the
// control carries, in a fixed order, and nothing else.
const CONTROLS = [
  ['btn-paste', 'tile', 'Paste', 'Paste', 'paste', '4', ''],
  ['btn-cut', 'line', 'Cut', 'Cut', 'cut', '1', ''],
  ['btn-copy', 'line', 'Copy', 'Copy', 'copy', '2', ''],
  ['btn-format-painter', 'line', 'Format Painter', 'Format Painter: click to copy the look of the selected object and paint it once, double-click to keep painting until Escape', 'painter', '5', 'pressed=false'],
  ['btn-undo', 'button', 'Undo', 'Undo', '', '3', ''],
  ['font-family', 'select wide', '', 'Font family', '', '9', ''],
  ['font-size', 'select', '', 'Font size', '', '7', ''],
  ['btn-bold', 'button', 'B', 'Bold', '', '10', ''],
  ['btn-italic', 'button', 'I', 'Italic', '', '8', ''],
  ['btn-underline', 'button', 'U', 'Underline', '', '6', ''],
  ['btn-strike', 'button', 'S', 'Strikethrough', '', '4', ''],
  ['font-grow', 'button', 'Grow', 'Grow font', '', '7.5', ''],
  ['font-shrink', 'button', 'Shrink', 'Shrink font', '', '7.4', ''],
  ['text-color', 'colour', '', 'Text colour', '', '5', 'value=#16181d'],
  ['text-highlight', 'colour', '', 'Highlight colour', '', '5.5', 'value=#fde047'],
  ['text-case', 'select narrow', '', 'Change case', '', '2', ''],
  ['letter-spacing', 'select narrow', '', 'Character spacing', '', '1', ''],
  ['btn-clear-format', 'button', 'Clear', 'Clear formatting', '', '3', ''],
  ['bullet-style', 'select narrow', '', 'Bullet style', '', '10', ''],
  ['number-style', 'select narrow', '', 'Numbering style', '', '8', ''],
  ['list-toggle', 'button', 'List', 'Switch bulleted and numbered', '', '11', ''],
  ['indent-less', 'button', 'Outdent', 'Decrease indent', '', '5', ''],
  ['indent-more', 'button', 'Indent', 'Increase indent', '', '6', ''],
  ['para-left', 'button', 'Left', 'Align left', '', '12', ''],
  ['para-center', 'button', 'Centre', 'Align centre', '', '9', ''],
  ['para-right', 'button', 'Right', 'Align right', '', '7', ''],
  ['para-justify', 'button', 'Justify', 'Justify', '', '4', ''],
  ['line-height', 'select narrow', '', 'Line spacing', '', '2', ''],
  ['text-direction', 'select narrow', '', 'Text direction', '', '1', ''],
  ['home-shapes-menu', 'menu', '', '', '', '4', ''],
  ['home-btn-shapes', 'menu tile', 'Shapes', 'Shapes', 'shapes', '4 on menu', 'popup=true expanded=false'],
  ['home-shapes-gallery', 'gallery', '', '', '', '4 on menu', 'hidden-class'],
  ['home-arrange-menu', 'menu', '', '', '', '3', ''],
  ['home-btn-arrange', 'menu tile', 'Arrange', 'Arrange', 'arrange', '3 on menu', 'popup=true expanded=false'],
  ['home-arrange-gallery', 'gallery', '', '', '', '3 on menu', 'hidden-class'],
  ['home-shape-fill', 'colour tool', 'Shape fill', 'Shape fill', 'shapeFill', '2', 'value=#c23049 label=title'],
  ['home-shape-stroke', 'colour tool', 'Shape outline', 'Shape outline', 'shapeOutline', '1', 'value=#c23049 label=title'],
  ['home-find', 'line', 'Find', 'Find in every slide and its notes (Ctrl+F)', 'find', '3', ''],
  ['home-replace', 'line', 'Replace', 'Replace in every slide and its notes (Ctrl+H)', 'replace', '2', ''],
  ['home-select-all', 'line', 'Select all', 'Select all', 'selectAll', '1', ''],
  ['btn-new-slide', 'split tile', 'New slide', 'New slide (Ctrl+M): add a slide after this one, in its layout', 'newSlide', '4 on split', ''],
  ['btn-new-slide-more', 'split arrow', '', 'New slide: choose a layout', '', '4 on split', 'popup=dialog label=title'],
  ['btn-layout', 'line', 'Layout', 'Layout: put the selected slides in another layout (Ctrl-click or Shift-click slides to select several)', 'layout', '3.7', ''],
  ['btn-reset-slide', 'line', 'Reset', "Reset: put the selected slides' placeholders back as their layout has them", 'resetSlide', '3.4', ''],
  ['btn-section', 'line', 'Section', 'Section: group the slides under a name in the slide list and the sorter', 'section', '2.5', ''],
  ['btn-duplicate', 'line', 'Duplicate', 'Duplicate slide', 'duplicate', '3', ''],
  ['btn-delete-slide', 'line', 'Delete', 'Delete slide', 'trash', '2', ''],
  ['btn-save-template', 'line', 'Template', 'Save as template', 'save', '1', ''],

  ['btn-insert-image', 'tile', 'Image', 'Insert Image', 'image', '4', ''],
  ['btn-insert-screenshot', 'tile', 'Screenshot', 'Screenshot: take a picture of the screen or a window and put it on the slide', 'screenshot', '2.5', ''],
  ['btn-insert-diagram', 'tile', 'Smart Diagram', 'Smart Diagram: a process, cycle or hierarchy drawn from a list', 'diagram', '2.7', ''],
  ['shapes-menu', 'menu', '', '', '', '3', ''],
  ['btn-shapes', 'menu tile', 'Shapes', 'Shapes', 'shapes', '3 on menu', 'popup=true expanded=false'],
  ['shapes-gallery', 'gallery', '', '', '', '3 on menu', 'hidden-class'],
  ['models-menu', 'menu', '', '', '', '2', ''],
  ['btn-models', 'menu tile', '3D models', '3D models: a cube, a sphere, a cylinder and more, ready to place', 'model3d', '2 on menu', 'popup=true expanded=false'],
  ['models-gallery', 'gallery', '', '', '', '2 on menu', 'hidden-class'],
  ['btn-insert-model', 'tile', 'Import 3D', 'Import your own 3D model (glTF or GLB)', 'model3d', '1', ''],
  ['elements-strip', 'strip labelled', '', '', '', '3 on strip-set', ''],
  ['elements-menu', 'menu', '', '', '', '3 on strip-set', ''],
  ['btn-elements', 'strip opener', '▾', 'All elements', '', '3 on strip-set', 'popup=true expanded=false'],
  ['elements-gallery', 'gallery', '', '', '', '3 on strip-set', 'hidden-class'],
  ['btn-insert-textbox', 'tile', 'Text box', 'Insert Text Box', 'text', '4', ''],
  ['btn-insert-list', 'tile', 'List', 'Insert List', 'bullets', '2', ''],
  ['btn-insert-link', 'tile', 'Link', 'Insert Link', 'link', '1', ''],
  ['btn-insert-chart', 'tile', 'Chart', 'Insert a chart bound to a CSV', 'chart', '2', ''],
  ['btn-insert-table', 'tile', 'Table', 'Insert a table', 'table', '3', ''],
  ['btn-insert-equation', 'tile', 'Equation', 'Insert an equation', 'equation', '1', ''],
  ['btn-insert-action', 'tile', 'Action', 'Make the selected shape, picture or text do something when it is clicked in a show: go to a slide, open an address, or move on', 'action', '', ''],
  ['btn-header-footer', 'tile', 'Header & Footer', 'Header, footer, date and slide number', 'headerFooter', '3', ''],
  ['btn-insert-date', 'tile', 'Date & Time', 'Show the date on every slide', 'dateTime', '1', ''],
  ['btn-insert-slidenumber', 'tile', 'Slide Number', 'Show the slide number on every slide', 'slideNumber', '2', ''],
  ['btn-insert-icon', 'tile', 'Icon', 'Insert an icon', 'symbol', '', ''],

  ['show-from-start', 'button', 'From Beginning', 'Present from the first slide', '', '3', ''],
  ['show-from-here', 'button', 'From Current', 'Present from the current slide', '', '2', ''],
  ['show-presenter', 'button', 'Presenter View', 'Presenter view with notes and timer', '', '1', ''],
  ['show-loop', 'switch', 'Loop', 'Return to the first slide after the last', '', '1', ''],
  ['show-advance', 'select wide', '', 'How slides advance', '', '2', ''],
  ['show-advance-seconds', 'text', 'Hold each', 'How long a slide with no timing of its own is held. Leave empty to wait for a click.', '', '2', 'placeholder=—'],
  ['show-rehearse', 'button', 'Rehearse Timings', 'Rehearse: present and record how long each slide takes', '', '3', ''],
  ['show-clear-timings', 'button', 'Clear', 'Forget the recorded timings', '', '1', ''],
  ['narration-import', 'button', 'Add Audio', 'Add a recording the slides can follow', '', '3', ''],
  ['narration-record', 'button', 'Record', 'Record narration with your microphone', '', '5', ''],
  ['narration-stop', 'button', 'Stop Recording', 'Stop recording and keep it', '', '4', 'hidden'],
  ['narration-time', 'button', 'Time Slides', 'Play the audio and mark where each slide belongs', '', '2', 'hidden'],
  ['narration-remove', 'button', 'Remove Audio', 'Remove the track and every cue', '', '1', 'hidden'],
  ['narration-note', 'note', '', '', '', '', ''],
  ['show-hide-slide', 'switch', 'Shown', 'Keep the slide in the deck but skip it when presenting', '', '3', ''],
  ['show-hide-label', 'word', 'Shown', '', '', '3 on switch', ''],
  ['slide-advance-mode', 'select', '', 'When this slide moves on by itself', '', '2', ''],
  ['slide-advance-value', 'text', '', 'Seconds, or a clock reading like 1:45', '', '1', 'hidden placeholder=8s'],
  ['slide-advance-note', 'note', '', '', '', '', ''],
  ['stream-open', 'button', 'Stream Presentation', 'Stream: present to a room on their own devices', '', '3', ''],
  ['join-open', 'button', 'Join a Presentation', 'Join: watch a presentation somebody else is giving', '', '2', ''],
  ['stream-stop', 'button', 'Stop Streaming', 'Stop streaming', '', '1', 'hidden'],
  ['facilitator-add', 'button', 'Add Facilitator Slide', 'Add a facilitator slide: one only you see in Presenter View', '', '3', ''],
  ['facilitator-edit', 'button', 'Edit Facilitator', 'Edit the facilitator slide instead of the audience one', '', '2', 'hidden'],
  ['facilitator-remove', 'button', 'Remove', 'Remove the facilitator slide paired with this one', '', '1', 'hidden'],

  ['review-add', 'tile', 'New Comment', 'Add a comment to this slide', 'commentAdd', '2', ''],
  ['review-show', 'tile', 'Show Comments', 'Comments on this slide', 'comments', '1', ''],
  ['review-spellcheck', 'switch', 'Spell check', 'Underline misspelled words while editing', '', '', 'checked'],

  ['themes-strip', 'strip', '', '', '', '', ''],
  ['themes-menu', 'menu', '', '', '', '', ''],
  ['btn-themes', 'strip opener', '▾', 'All themes', '', '', 'popup=true expanded=false'],
  ['themes-gallery', 'gallery', '', '', '', '', 'hidden-class'],
  ['variants-strip', 'variant strip', '', '', '', '', 'role=group label=Variants of this theme'],
  ['btn-edit-theme', 'tile', 'Edit Theme', 'Colours, fonts, corners and shadows of this theme in one place', 'editTheme', '2', ''],
  ['theme-effects', 'tile select', '', 'How corners and shadows look on cards, panels and pictures made from the library', 'effects', '1', 'own-title=Effects'],
  ['theme-bg', 'colour labelled', 'BG', '', '', '5', 'value=#ffffff'],
  ['theme-fg', 'colour labelled', 'FG', '', '', '4', 'value=#16181d'],
  ['theme-accent', 'colour labelled', 'Accent', '', '', '2', 'value=#c23049'],
  ['theme-secondary', 'colour labelled', 'Secondary', '', '', '1', 'value=#5b3fa8'],
  ['btn-apply-theme', 'tile', 'Apply Theme', 'Use these four colours on every slide', 'theme', '3', ''],
  ['btn-reset-theme', 'tile', 'Reset Theme', 'Put the colours, fonts, corners and shadows back to what a new deck starts with, on every slide', 'resetTheme', '2.5', ''],
  ['size-fixed', 'switch', 'Responsive', 'Fixed keeps the shape you chose and letterboxes it; responsive fills the screen', '', '3', ''],
  ['size-mode-label', 'word', 'Responsive', '', '', '3 on switch', ''],
  ['size-fixed-row', 'row', '', '', '', '', 'hidden-class'],
  ['size-preset', 'select wide', '', 'Page size', '', '4', ''],
  ['size-width', 'number', '', 'Width in pixels', '', '2', 'min=1 step=1 label=title'],
  ['size-height', 'number', '', 'Height in pixels', '', '1', 'min=1 step=1 label=title'],
  ['btn-global-css', 'tile', 'Custom styles', 'Style rules applied to every slide, for people who write CSS', 'codeBlock', '', ''],
  ['btn-design-tokens', 'tile', 'Design Tokens', 'The named colours, fonts, corners and shadow of this deck: copy them into your CSS, edit them, export or import them', 'tokens', '1', ''],

  ['arr-align-left', 'button', 'Align left', 'Align left', '', '8', ''],
  ['arr-align-center', 'button', 'Align centre', 'Align centre', '', '7', ''],
  ['arr-align-right', 'button', 'Align right', 'Align right', '', '6', ''],
  ['arr-align-top', 'button', 'Align top', 'Align top', '', '5', ''],
  ['arr-align-middle', 'button', 'Align middle', 'Align middle', '', '4', ''],
  ['arr-align-bottom', 'button', 'Align bottom', 'Align bottom', '', '3', ''],
  ['arr-align-to', 'select', '', 'Align to', '', '2', ''],
  ['arr-dist-h', 'button', 'Distribute horizontally', 'Distribute horizontally (select three or more objects, or two to the slide)', '', '2', 'disabled'],
  ['arr-dist-v', 'button', 'Distribute vertically', 'Distribute vertically (select three or more objects, or two to the slide)', '', '1', 'disabled'],
  ['arr-group', 'button', 'Group', 'Group (select two or more objects)', '', '2', 'disabled'],
  ['arr-ungroup', 'button', 'Ungroup', 'Ungroup', '', '1', 'disabled'],
  ['arr-front', 'button', 'Bring to front', 'Bring to front', '', '4', ''],
  ['arr-back', 'button', 'Send to back', 'Send to back', '', '3', ''],
  ['arr-down', 'button', 'Bring forward', 'Bring forward', '', '2', ''],
  ['arr-up', 'button', 'Send backward', 'Send backward', '', '1', ''],
  ['arr-rot-left', 'button', 'Rotate left 90°', 'Rotate left 90°', '', '4', ''],
  ['arr-rot-right', 'button', 'Rotate right 90°', 'Rotate right 90°', '', '3', ''],
  ['arr-flip-h', 'button', 'Flip horizontal', 'Flip horizontal', '', '2', ''],
  ['arr-flip-v', 'button', 'Flip vertical', 'Flip vertical', '', '1', ''],
  ['arr-w', 'number labelled', 'Width', 'Width in pixels', '', '3', 'disabled min=1 step=1 label=title'],
  ['arr-h', 'number labelled', 'Height', 'Height in pixels', '', '2', 'disabled min=1 step=1 label=title'],
  ['arr-lock', 'button', 'Lock aspect ratio', 'Lock aspect ratio', '', '1', 'pressed=true'],
  ['arr-x', 'number labelled', 'X', 'Distance from the left of the slide, in pixels', '', '3', 'disabled step=1 label=title'],
  ['arr-y', 'number labelled', 'Y', 'Distance from the top of the slide, in pixels', '', '2', 'disabled step=1 label=title'],
  ['arr-rot', 'number labelled', 'Rotation', 'Rotation in degrees', '', '1', 'disabled step=1 label=title'],
  ['arr-pane', 'button', 'Selection pane', 'Selection pane', '', '1', ''],

  ['insp-bg', 'colour labelled', 'Background', '', '', '', 'value=#ffffff'],
  ['insp-color', 'colour labelled', 'Colour', '', '', '5', 'value=#16181d'],
  ['insp-size', 'tile select', '', 'Font size', 'fontGrow', '4', ''],
  ['insp-align', 'tile select', '', 'Alignment', 'alignLeft', '3', ''],
  ['insp-bold', 'format B', 'B', 'Bold', '', '2', ''],
  ['insp-italic', 'format I', 'I', 'Italic', '', '1', ''],
  ['fmt-padding', 'tile select', '', 'Padding', 'padding', '2', ''],
  ['fmt-radius', 'tile select', '', 'Corner radius', 'corners', '1', ''],
  ['insp-delete', 'tile', 'Delete', 'Delete the selected element', 'trash', '3', ''],

  ['anim-preview', 'tile', 'Preview', 'Replay the slide so the animations run again', 'playFromHere', '', ''],
  ['animation-strip', 'strip labelled', '', '', '', '', ''],
  ['animation-menu', 'menu', '', '', '', '', ''],
  ['btn-anim-more', 'strip opener', '▾', 'All entrance and emphasis effects', '', '', 'popup=true expanded=false'],
  ['animation-gallery', 'gallery', '', '', '', '', 'hidden-class'],
  ['anim-duration', 'tile select', '', 'Duration', 'duration', '2', ''],
  ['anim-delay', 'tile select', '', 'Delay', 'delay', '1', ''],
  ['anim-clear', 'tile', 'Clear animation', '', 'clearEffect', '', ''],

  ['shape-fill', 'colour labelled', 'Colour', '', '', '2', 'value=#c23049'],
  ['shape-fill-none', 'tile', 'No fill', 'No fill', 'clearEffect', '1', ''],
  ['shape-stroke', 'colour labelled', 'Colour', '', '', '2', 'value=#c23049'],
  ['shape-stroke-width', 'tile select', '', 'Outline width', 'shapeOutline', '1', ''],
  ['shape-opacity', 'tile select', '', 'Transparency', 'opacity', '1', ''],
  ['btn-shape-action', 'tile', 'Action', 'What happens when this is clicked in a show', 'action', '', ''],
  ['pic-replace', 'tile', 'Replace', 'Replace with another image', 'image', '1', ''],
  ['pic-fit', 'tile select', '', 'How the image fills its box', 'fit', '2', ''],
  ['pic-radius', 'tile select', '', 'Corner radius', 'corners', '1', ''],
  ['pic-alt', 'tile', 'Alt text', 'Set the alt text a screen reader announces', 'altText', '1', ''],
  ['btn-pic-action', 'tile', 'Action', 'What happens when this is clicked in a show', 'action', '', ''],
  ['tbl-row-after', 'tile', 'Add row', 'Add a row', 'rowBelow', '2', ''],
  ['tbl-row-del', 'tile', 'Remove row', 'Remove the last row', 'deleteRow', '1', ''],
  ['tbl-col-after', 'tile', 'Add column', 'Add a column', 'columnRight', '2', ''],
  ['tbl-col-del', 'tile', 'Remove column', 'Remove the last column', 'deleteColumn', '1', ''],
  ['tbl-header', 'tile', 'Header row', 'Toggle the header row styling', 'headings', '2', ''],
  ['tbl-density', 'tile select', '', 'Cell padding', 'padding', '1', ''],
  ['eq-edit', 'tile', 'Edit', 'Edit this equation', 'equation', '1', ''],
  ['eq-size', 'tile select', '', 'Equation size', 'fontGrow', '1', ''],
  ['chart-edit', 'tile', 'Edit data', "Edit this chart's data binding", 'chart', '1', ''],
  ['chart-retype', 'tile select', '', 'Change the chart type', 'chartTypes', '1', ''],

  ['transition-preview', 'tile', 'Preview', "Replay this slide's transition in the preview", 'playFromHere', '1', ''],
  ['transition-strip', 'strip labelled', '', '', '', '1', ''],
  ['transition-menu', 'menu', '', '', '', '', ''],
  ['btn-transition-more', 'strip opener', '▾', 'All transitions', '', '', 'popup=true expanded=false'],
  ['transition-gallery', 'gallery', '', '', '', '', 'hidden-class'],
  ['transition-direction', 'tile select', '', 'Direction', 'direction', '1', ''],
  ['transition-note', 'note', '', '', '', '', ''],
  ['btn-apply-transition-all', 'tile', 'Apply to All', '', 'applyAll', '1', ''],

  ['view-design', 'tile', 'Design', 'Design: select and edit what is on the slide', 'viewDesign', '5', 'pressed=false'],
  ['view-split', 'tile', 'Split', "Split: the slide's code beside the slide", 'viewSplit', '3', 'pressed=false'],
  ['view-preview', 'tile', 'Preview', 'Preview: use the slide as the audience will, with nothing selectable', 'viewPreview', '4', 'pressed=false'],
  ['view-presenter-mode', 'tile', 'Presenter', 'Presenter view: notes, timer and the next slide (F6)', 'viewPresenter', '1', ''],
  ['view-sorter', 'tile', 'Sorter', 'Slide sorter: every slide at once, to reorder and jump between', 'viewSorter', '2', 'pressed=false'],
  ['panel-sidebar', 'check tile', 'Sidebar', 'Show the slide list', 'panelSidebar', '6', 'role=switch checked=false'],
  ['panel-notes', 'check tile', 'Notes', 'Show speaker notes under the slide', 'panelNotes', '5', 'role=switch checked=false'],
  ['panel-thumbnails', 'check tile', 'Thumbnails', 'Show slides as pictures in the slide list', 'panelThumbnails', '2', 'role=switch checked=false'],
  ['panel-inspector', 'check tile', 'Inspector', 'Show the properties panel', 'panelInspector', '4', 'role=switch checked=false'],
  ['panel-code', 'check tile', 'Code', "Show the slide's code beside the slide", 'panelCode', '3', 'role=switch checked=false'],
  ['panel-console', 'check tile', 'Console', "Show what the slide's scripts print and the errors they throw", 'panelConsole', '1', 'role=switch checked=false'],
  ['zoom-out', 'tile compact', '', 'Zoom out', 'zoomOut', '3 on zoom', ''],
  ['view-zoom', 'select view-zoom-select', '', 'Zoom', '', '3 on zoom', 'label=title'],
  ['zoom-in', 'tile compact', '', 'Zoom in', 'zoomIn', '3 on zoom', ''],
  ['zoom-fit-width', 'tile', 'Fit Width', 'Zoom so the slide fills the canvas from side to side', 'fitWidth', '1', 'pressed=false'],
  ['zoom-fit-slide', 'tile', 'Fit Slide', 'Zoom so the whole slide fits the canvas', 'fitSlide', '2', 'pressed=false'],
  ['guide-ruler', 'view check', 'Ruler', 'Rulers along the top and left of the slide', '', '5', ''],
  ['guide-guides', 'view check', 'Guides', 'Centre lines, which Snap also aligns to', '', '3', ''],
  ['guide-safe', 'view check', 'Safe Area', 'The inner 90% of the slide, which a projector or a stream will not crop', '', '1', ''],
  ['guide-grid', 'view check', 'Grid', 'A 32-column grid over the slide', '', '4', ''],
  ['guide-snap', 'view check', 'Snap', 'Land moved and resized elements on the grid', '', '2', ''],
  ['device-desktop', 'tile', 'Desktop', 'Preview the slide on a desktop screen', 'deviceDesktop', '3', 'pressed=true'],
  ['device-tablet', 'tile', 'Tablet', 'Preview the slide on a tablet, 820 × 1180', 'deviceTablet', '2', 'pressed=false'],
  ['device-mobile', 'tile', 'Mobile', 'Preview the slide on a phone, 390 × 844', 'deviceMobile', '1', 'pressed=false'],
  ['ui-theme', 'select view-theme-select', '', 'Application theme', '', '', 'label=title'],
  ['titlebar-mode', 'select view-titlebar-select', '', 'Title bar', '', '', 'hidden label=title'],
  ['theme-light', 'tile wide', 'Light', 'Light editor', 'themeLight', '2', 'pressed=false'],
  ['theme-dark', 'tile wide', 'Dark', 'Dark editor', 'themeDark', '1', 'pressed=false'],
];

const SIZES = ['|Size', '1.6vmin|Small', '2.2vmin|Normal', '3vmin|Large', '4.2vmin|Heading', '6.2vmin|Title'];
// Every select of the panels with its options, value|word; "*" marks a
// disabled option. A select absent here has no options in the page.
const OPTIONS = {
  'font-family': ['|Font', "'Segoe UI', system-ui, sans-serif|Segoe UI", 'Inter, system-ui, sans-serif|Inter',
    "Georgia, 'Times New Roman', serif|Georgia", "'Times New Roman', Times, serif|Times", 'Arial, Helvetica, sans-serif|Arial',
    "'Courier New', ui-monospace, monospace|Courier", "ui-monospace, 'JetBrains Mono', monospace|Monospace"],
  'font-size': SIZES,
  'text-case': ['|Aa', 'none|Normal', 'uppercase|UPPERCASE', 'lowercase|lowercase', 'capitalize|Capitalise'],
  'letter-spacing': ['|A|A', 'normal|Normal', '-0.02em|Tight', '0.08em|Loose', '0.16em|Wide'],
  'bullet-style': ['|●', 'disc|● Dot', 'square|■ Square', 'dash|– Dash', 'arrow|› Arrow', 'check|✓ Check', 'none|None'],
  'number-style': ['|1.', 'decimal|1. 2. 3.', 'lower-alpha|a. b. c.', 'upper-alpha|A. B. C.', 'lower-roman|i. ii. iii.'],
  'line-height': ['|1.4', '1.1|Tight', '1.4|Normal', '1.7|Relaxed', '2.1|Double'],
  'text-direction': ['|↔', 'ltr|Left to right', 'rtl|Right to left'],
  'show-advance': ['manual|On click', 'timed|On timings'],
  'slide-advance-mode': ['manual|On click', 'after|After', 'at|At'],
  'arr-align-to': ['slide|To slide', 'selection|To selection*'],
  'insp-size': SIZES,
  'insp-align': ['|Align', 'left|Left', 'center|Centre', 'right|Right'],
  'fmt-padding': ['|Padding', '0|None', '1.5vmin|Small', '3vmin|Medium', '5vmin|Large'],
  'fmt-radius': ['|Corners', '0|Square', '1vmin|Rounded', '9999px|Pill'],
  'anim-duration': ['|Default 0.6s', '0.3s|0.3s', '0.6s|0.6s', '1s|1s', '1.5s|1.5s'],
  'anim-delay': ['0s|No delay', '0.2s|0.2s', '0.4s|0.4s', '0.8s|0.8s'],
  'shape-stroke-width': ['0|None', '2|Thin', '4|Medium', '8|Thick'],
  'shape-opacity': ['1|Solid', '0.75|25%', '0.5|50%', '0.25|75%'],
  'pic-fit': ['|Fit', 'cover|Cover', 'contain|Contain', 'fill|Stretch'],
  'pic-radius': ['|Corners', '0|Square', '1.2vmin|Rounded', '50%|Circle'],
  'tbl-density': ['|Density', '0.8vmin|Compact', '1.4vmin|Normal', '2.2vmin|Roomy'],
  'eq-size': ['|Size', '2.2vmin|Small', '3vmin|Normal', '4.5vmin|Large', '6vmin|Display'],
  'chart-retype': ['|Type', 'column|Column', 'bar|Bar', 'line|Line', 'area|Area', 'pie|Pie', 'donut|Donut', 'scatter|Scatter'],
  'transition-direction': ['|No options'],
  'ui-theme': ['system|System', 'light|Light', 'dark|Dark'],
  'titlebar-mode': ['integrated|App bar', 'system|System bar'],
};

const REGISTRY = ['btn-cut', 'btn-copy', 'btn-paste', 'btn-bold', 'btn-italic', 'btn-underline', 'btn-strike', 'font-grow',
  'font-shrink', 'list-toggle', 'indent-less', 'indent-more', 'para-left', 'para-center', 'para-right', 'btn-insert-link',
  'arr-front', 'arr-down', 'arr-up', 'arr-back', 'arr-align-left', 'arr-align-center', 'arr-align-right', 'arr-align-top',
  'arr-align-middle', 'arr-align-bottom', 'arr-group', 'arr-ungroup', 'arr-rot-left', 'arr-rot-right', 'arr-flip-h',
  'arr-flip-v', 'insp-delete', 'btn-shape-action', 'pic-replace', 'pic-alt', 'btn-pic-action', 'tbl-row-after',
  'tbl-col-after', 'tbl-row-del', 'tbl-col-del', 'tbl-header'];

const NEVER_SHED = ['btn-insert-action', 'btn-insert-icon', 'review-spellcheck', 'themes-strip', 'btn-themes', 'btn-global-css',
  'insp-bg', 'anim-preview', 'animation-strip', 'btn-anim-more', 'anim-clear', 'btn-shape-action', 'btn-pic-action',
  'btn-transition-more', 'ui-theme', 'titlebar-mode'];

// Reads the page's markup as served; runs inside the page.
async function readMarkup() {
  const text = await (await fetch('/index.html')).text();
  const doc = new DOMParser().parseFromString(text, 'text/html');
  const content = doc.querySelector('.ribbon > .ribbon-content');

  // The element a person sees for a control: the label around an input or
  // a tile select's box, else the control.
  const drawnOf = (e) => {
    const label = e.closest('label');
    return (e.matches('input, select') && label) ? label : e;
  };
  const wrapperOf = (e) => {
    for (const [sel, name] of [['.ribbon-split', 'split'], ['.ribbon-strip-set', 'strip-set'], ['.view-zoom', 'zoom'],
      ['.ribbon-menu', 'menu'], ['.ribbon-switch', 'switch']]) {
      const w = e.parentElement && e.parentElement.closest(sel);
      if (w && w !== e && w.hasAttribute('data-shed')) return [w, name];
    }
    return null;
  };
  const kindOf = (e) => {
    const c = e.classList;
    if (e.tagName === 'BUTTON' && c.contains('ribbon-tile')) {
      if (e.getAttribute('aria-haspopup') === 'true' && e.parentElement.classList.contains('ribbon-menu')) return 'menu tile';
      if (e.parentElement.classList.contains('ribbon-split')) return 'split tile';
      if (c.contains('check')) return 'check tile';
      return ['tile', ...['compact', 'wide'].filter((x) => c.contains(x))].join(' ');
    }
    if (e.tagName === 'SELECT' && e.parentElement.matches('label.ribbon-tile.tile-select') && c.contains('ribbon-select') &&
      c.contains('tile-select-box')) return 'tile select';
    if (e.tagName === 'SELECT' && c.contains('ribbon-select')) return ['select', ...['wide', 'narrow'].filter((x) => c.contains(x))].join(' ');
    if (e.tagName === 'SELECT') return 'select ' + e.className;
    if (e.tagName === 'BUTTON' && c.contains('ribbon-line') && e.parentElement.classList.contains('ribbon-stack')) return 'line';
    if (e.tagName === 'BUTTON' && c.contains('ribbon-btn') && c.contains('icon-only')) return 'button';
    if (e.tagName === 'BUTTON' && c.contains('ribbon-btn') && c.contains('format-btn')) {
      const mark = e.firstElementChild;
      return 'format ' + (mark && mark.tagName === 'B' ? 'B' : mark && mark.tagName === 'I' ? 'I' : '?');
    }
    if (e.tagName === 'BUTTON' && c.contains('ribbon-split-arrow')) return 'split arrow';
    if (e.tagName === 'BUTTON' && c.contains('ribbon-strip-more')) return 'strip opener';
    if (e.tagName === 'INPUT' && e.type === 'color') {
      if (c.contains('ribbon-color') && !e.closest('label')) return 'colour';
      if (e.parentElement.matches('label.ribbon-color-label')) return 'colour labelled';
      if (c.contains('color-tool-input') && e.parentElement.matches('label.ribbon-line.color-tool')) return 'colour tool';
    }
    if (e.tagName === 'INPUT' && e.type === 'checkbox') {
      if (e.parentElement.matches('label.ribbon-switch')) return 'switch';
      if (e.parentElement.matches('label.view-check') && e.closest('.view-checks')) return 'view check';
    }
    if (e.tagName === 'INPUT' && c.contains('ribbon-num')) {
      if (e.parentElement.matches('label.ribbon-num-label')) return 'number labelled';
      return e.type === 'text' ? 'text' : e.type === 'number' ? 'number' : '?';
    }
    if (e.matches('span.ribbon-field-note, div.transition-note')) return 'note';
    if (e.matches('div.ribbon-menu')) return 'menu';
    if (e.matches('div.ribbon-gallery')) return 'gallery';
    if (e.matches('div.ribbon-strip')) return c.contains('labelled') ? 'strip labelled' : 'strip';
    if (e.matches('div.variant-strip')) return 'variant strip';
    if (e.matches('div.ribbon-row')) return 'row';
    if (e.matches('span.ribbon-switch-label')) return 'word';
    return '? ' + e.tagName + '.' + e.className;
  };
  // The structure each kind must have inside, beyond its own classes.
  const shapeOf = (e, kind) => {
    const kids = Array.from(e.children).map((k) => k.tagName.toLowerCase() + (k.className ? '.' + k.className : '')).join(' ');
    if (/tile$|tile (compact|wide)$/.test(kind) && kind !== 'tile select') return kids;
    if (kind === 'line') return kids;
    if (kind === 'colour tool') return Array.from(e.parentElement.children).map((k) => k.tagName.toLowerCase() + '.' + k.className).join(' ');
    if (kind === 'switch') return Array.from(e.parentElement.children).map((k) => k.tagName.toLowerCase() + '.' + k.className).join(' ');
    if (kind === 'tile select') return Array.from(e.parentElement.children).map((k) => k.tagName.toLowerCase() + '.' + k.className).join(' ');
    return '';
  };
  const wordOf = (e, kind) => {
    const drawn = drawnOf(e);
    if (kind.startsWith('tile') || kind === 'menu tile' || kind === 'split tile' || kind === 'check tile') {
      const w = e.querySelector('.tile-label');
      return w ? w.textContent : '';
    }
    if (kind === 'line') return e.children[1] ? e.children[1].textContent : '';
    if (kind === 'colour tool') return drawn.children[1].textContent;
    if (kind === 'colour labelled') return Array.from(drawn.childNodes).filter((n) => n.nodeType === 3).map((n) => n.textContent).join('').trim();
    if (kind === 'switch') return drawn.querySelector('.ribbon-switch-label').textContent;
    if (kind === 'number labelled' || kind === 'view check') return drawn.querySelector('span').textContent;
    if (kind === 'text') {
      const label = e.id && doc.querySelector('label[for="' + e.id + '"]');
      return label ? label.textContent : '';
    }
    if (kind === 'button' || kind === 'strip opener' || kind.startsWith('format') || kind === 'word') return e.textContent;
    return '';
  };
  const stateOf = (e, drawn, kind) => {
    const facts = [];
    if (e.hasAttribute('hidden') || (drawn !== e && drawn.hasAttribute('hidden'))) facts.push('hidden');
    if (e.classList.contains('hidden')) facts.push('hidden-class');
    if (e.hasAttribute('disabled')) facts.push('disabled');
    if (e.hasAttribute('checked')) facts.push('checked');
    if (e.hasAttribute('role')) facts.push('role=' + e.getAttribute('role'));
    if (e.hasAttribute('aria-pressed')) facts.push('pressed=' + e.getAttribute('aria-pressed'));
    if (e.hasAttribute('aria-checked')) facts.push('checked=' + e.getAttribute('aria-checked'));
    if (e.hasAttribute('aria-haspopup')) facts.push('popup=' + e.getAttribute('aria-haspopup'));
    if (e.hasAttribute('aria-expanded')) facts.push('expanded=' + e.getAttribute('aria-expanded'));
    if (e.hasAttribute('value') && e.tagName === 'INPUT') facts.push('value=' + e.getAttribute('value'));
    for (const a of ['placeholder', 'min', 'max', 'step']) if (e.hasAttribute(a)) facts.push(a + '=' + e.getAttribute(a));
    if (e.hasAttribute('aria-label')) {
      facts.push('label=' + (e.getAttribute('aria-label') === (drawn.getAttribute('title') || e.getAttribute('title')) ? 'title' : e.getAttribute('aria-label')));
    }
    if (drawn !== e && drawn.hasAttribute('title') && e.hasAttribute('title') && e.getAttribute('title') !== drawn.getAttribute('title')) facts.push('own-title=' + e.title);
    return facts.filter((f) => !(kind === 'gallery' && f === 'role=menu')).join(' ');
  };

  const panels = Array.from(content.children).map((p) => [p.className, p.dataset.tab]);
  const groups = Array.from(content.children).map((p) => [p.dataset.tab, Array.from(p.querySelectorAll(':scope > .ribbon-group')).map((g) => {
    const label = g.firstElementChild;
    const rest = Array.from(g.children).slice(1);
    let layout = 'direct';
    if (rest.length === 1 && rest[0].matches('.ribbon-row')) layout = rest[0].className.replace('ribbon-row', 'row').trim();
    else if (rest.length === 1 && rest[0].matches('.ribbon-rows')) {
      layout = rest[0].className.replace('ribbon-rows', 'rows').trim();
      if (rest[0].querySelectorAll(':scope > .ribbon-row').length !== 2 || rest[0].children.length !== 2) layout += ' (not two rows)';
    } else if (rest[0] && rest[0].matches('.view-checks')) layout = 'view-checks';
    const mores = g.querySelectorAll('details.group-more');
    let where = '';
    if (mores.length === 1) {
      const m = mores[0];
      if (m.parentElement === g && g.lastElementChild === m) where = 'group';
      else if (m.parentElement.matches('.ribbon-row') && m.parentElement.lastElementChild === m) {
        const rowsBox = m.parentElement.parentElement;
        if (rowsBox === g) where = 'row';
        else where = rowsBox.lastElementChild === m.parentElement ? 'row' : 'first row';
      } else where = 'elsewhere';
    } else if (mores.length > 1) where = mores.length + ' Mores';
    return [label.className === 'ribbon-group-label' ? label.textContent : '(no label first)', g.getAttribute('data-floor') || '', layout, where,
      Array.from(g.querySelectorAll('[id]')).map((e) => e.id)];
  })]);
  const separators = Array.from(content.children).map((p) => Array.from(p.children)
    .map((c, i) => (i % 2 === 0 ? c.matches('.ribbon-group') : c.matches('div.ribbon-separator:empty'))).every(Boolean) &&
    p.lastElementChild.matches('.ribbon-group'));

  const controls = {};
  for (const e of content.querySelectorAll('[id]')) {
    const kind = kindOf(e);
    const drawn = drawnOf(e);
    let shed = drawn.getAttribute('data-shed') || '';
    if (!shed) {
      const w = wrapperOf(e);
      if (w) shed = w[0].getAttribute('data-shed') + ' on ' + w[1];
    }
    const icon = kind === 'colour tool' ? (drawn.querySelector('.color-tool-icon') || {}).dataset.icon || '' : drawn.getAttribute('data-icon') || '';
    controls[e.id] = {
      row: [e.id, kind, wordOf(e, kind), drawn.getAttribute('title') || e.getAttribute('title') || '', icon, shed, stateOf(e, drawn, kind)],
      shape: shapeOf(e, kind),
      type: e.getAttribute('type'),
      tag: e.tagName,
    };
  }
  const options = {};
  for (const s of content.querySelectorAll('select')) {
    options[s.id] = Array.from(s.options).map((o) => o.getAttribute('value') + '|' + o.textContent + (o.hasAttribute('disabled') ? '*' : ''));
  }
  const selected = Array.from(content.querySelectorAll('option[selected]')).map((o) => o.parentElement.id + '|' + o.value);

  const chevron = (svg) => svg && [svg.getAttribute('viewBox'), svg.getAttribute('width'), svg.getAttribute('height'),
    svg.getAttribute('aria-hidden'), svg.children.length, svg.firstElementChild && svg.firstElementChild.tagName,
    ...['d', 'fill', 'stroke', 'stroke-width', 'stroke-linecap', 'stroke-linejoin'].map((a) => svg.firstElementChild && svg.firstElementChild.getAttribute(a))].join('|');
  const mores = Array.from(content.querySelectorAll('details')).map((d) => [d.className, d.hasAttribute('hidden'), d.children.length,
    d.children[0].tagName, d.children[0].getAttribute('title'), d.children[0].children.length, chevron(d.children[0].firstElementChild),
    d.children[1].className, d.children[1].hasAttribute('data-more-menu'), d.children[1].childNodes.length].join('|'));
  const arrows = Array.from(content.querySelectorAll('.ribbon-split-arrow')).map((b) => b.children.length + '|' + chevron(b.firstElementChild));

  // Controls a person can use, with or without a shed order on them or
  // a wrapper.
  const usable = Array.from(content.querySelectorAll('button, select, input, .ribbon-strip')).filter((e) => !e.closest('summary'));
  const shedless = usable.filter((e) => !drawnOf(e).closest('[data-shed]')).map((e) => e.id);
  const shedOnInput = Array.from(content.querySelectorAll('label input[data-shed], label select[data-shed]')).map((e) => e.id);
  const icons = Array.from(content.querySelectorAll('[data-icon]')).map((e) => e.dataset.icon);
  const allIds = Array.from(doc.querySelectorAll('[id]')).map((e) => e.id);
  return { panels, groups, separators, controls, options, selected, mores, arrows, shedless, shedOnInput, icons, allIds };
}

test('fifteen panels stand in order, only Home open, each group as it is named, with its floor, rows and More', LIMIT, async () => {
  const { page } = await browser.open('/index.html');
  const m = await page.evaluate(readMarkup);
  assert.deepEqual(m.panels, [
    ['ribbon-panel active', 'home'], ['ribbon-panel', 'insert'], ['ribbon-panel', 'show'], ['ribbon-panel', 'review'],
    ['ribbon-panel', 'design'], ['ribbon-panel', 'arrange'], ['ribbon-panel', 'format'], ['ribbon-panel', 'animate'],
    ['ribbon-panel', 'ctx-shape'], ['ribbon-panel', 'ctx-image'], ['ribbon-panel', 'ctx-table'], ['ribbon-panel', 'ctx-equation'],
    ['ribbon-panel', 'ctx-chart'], ['ribbon-panel', 'transitions'], ['ribbon-panel view-panel', 'view'],
  ]);
  assert.deepEqual(m.separators, m.panels.map(() => true), 'groups alternate with empty separators');
  for (let i = 0; i < GROUPS.length; i++) assert.deepEqual(m.groups[i], GROUPS[i], GROUPS[i][0]);
  await page.close();
});

test('every control has its kind, word, tooltip, drawing, shed order and state', LIMIT, async () => {
  const { page } = await browser.open('/index.html');
  const m = await page.evaluate(readMarkup);
  const expectedIds = GROUPS.flatMap(([, groups]) => groups.flatMap((g) => g[4]));
  assert.deepEqual(Object.keys(m.controls), expectedIds, 'the panels hold exactly the ids of the tables');
  for (const row of CONTROLS) assert.deepEqual(m.controls[row[0]].row, row, row[0]);
  assert.deepEqual(CONTROLS.map((r) => r[0]).sort(), expectedIds.filter((id) => m.controls[id]).sort());

  // What each kind holds inside.
  const SHAPES = {
    tile: 'span.tile-icon span.tile-label',
    'menu tile': 'span.tile-icon span.tile-label',
    'split tile': 'span.tile-icon span.tile-label',
    'tile wide': 'span.tile-icon span.tile-label',
    'tile compact': 'span.tile-icon',
    'check tile': 'span.tile-icon span.tile-check span.tile-label',
    line: 'span.line-icon span',
    'colour tool': 'span.color-tool-icon span input.color-tool-input',
    switch: 'input span.ribbon-switch-track span.ribbon-switch-label',
    'tile select': 'span.tile-icon select.ribbon-select tile-select-box',
  };
  for (const [id, c] of Object.entries(m.controls)) {
    const kind = c.row[1];
    if (SHAPES[kind]) assert.equal(c.shape.replace(/\.(?=\s|$)/g, ''), SHAPES[kind], id + ' (' + kind + ')');
    if (c.tag === 'BUTTON') assert.equal(c.type, 'button', id + ' is a plain button');
  }
  await page.close();
});

test('option lists, More chevrons, shed orders and the ids other modules rely on', LIMIT, async () => {
  const { page } = await browser.open('/index.html');
  const m = await page.evaluate(readMarkup);
  const withOptions = Object.fromEntries(Object.entries(m.options).filter(([, list]) => list.length));
  assert.deepEqual(withOptions, OPTIONS);
  assert.deepEqual(m.options['insp-size'], m.options['font-size']);
  assert.deepEqual(Object.keys(m.options).filter((id) => !m.options[id].length).sort(),
    ['size-preset', 'theme-effects', 'view-zoom']);
  assert.deepEqual(m.selected, ['arr-align-to|slide']);

  const CHEVRON = '0 0 10 6|10|6|true|1|path|M1 1l4 4 4-4|none|currentColor|1.6|round|round';
  assert.ok(m.mores.length > 40);
  for (const line of m.mores) assert.equal(line, 'group-more|true|2|SUMMARY|More|1|' + CHEVRON + '|group-more-menu|true|0');
  assert.deepEqual(m.arrows, ['1|' + CHEVRON]);

  assert.deepEqual(m.shedless.sort(), NEVER_SHED.slice().sort());
  assert.deepEqual(m.shedOnInput, []);

  const known = await page.evaluate((names) => names.filter((n) => !Object.prototype.hasOwnProperty.call(Icons.ICONS, n)), m.icons);
  assert.deepEqual(known, [], 'every drawing named is in the icon table');

  for (const id of REGISTRY) assert.equal(m.allIds.filter((x) => x === id).length, 1, id);
  assert.deepEqual(m.allIds.filter((id, i) => m.allIds.indexOf(id) !== i), []);
  await page.close();
});
