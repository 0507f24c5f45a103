'use strict';
// What the main page loads, in its order: every page module and style
// sheet the program has when it is whole. A build carries a part of each
// list; whatever it carries must stand in these places.

const SHEETS = [
  'shell/theme.css',
  'shell/chrome.css',
  'shell/ribbon-collapse.css',
  'shell/titlebar.css',
  'style.css',
  'vendor/codemirror/codemirror.min.css',
  'vendor/codemirror/addon/hint/show-hint.min.css',
  'editor-shell.css',
  'editor-panes.css',
  'editor-file-page.css',
  'editor-ribbon.css',
  'editor-dialogs.css',
  'editor.css',
];

// The editor's files, in their order: the context first, start-up last.
const EDITOR_SCRIPTS = [
  'editor/context', 'editor/common', 'editor/thumbnails', 'editor/panes', 'editor/preview', 'editor/canvas-edits',
  'editor/selection', 'editor/view-and-fields', 'editor/saving', 'editor/import-export', 'editor/opening',
  'editor/effects', 'editor/slide-list', 'editor/dialogs', 'editor/sections', 'editor/menus',
  'editor/slide-commands', 'editor/ribbon', 'editor/placement', 'editor/clipboard', 'editor/painter',
  'editor/templates', 'editor/layouts', 'editor/find', 'editor/galleries', 'editor/equations', 'editor/charts',
  'editor/slide-show', 'editor/keys', 'editor/theme', 'editor/file-page', 'editor/account-pane', 'editor/streaming',
  'editor/formatting',
  'editor/start',
];

const SCRIPTS = [
  'frame-guard', 'sections', 'text-scan', 'deckio', 'deckio-blocks', 'deckio-standin', 'deckio-standin-slides',
  'vendor/codemirror/codemirror.min', 'vendor/codemirror/mode/xml', 'vendor/codemirror/mode/javascript',
  'vendor/codemirror/mode/css', 'vendor/codemirror/mode/htmlmixed', 'vendor/codemirror/addon/hint/show-hint.min',
  'vendor/codemirror/addon/hint/xml-hint.min', 'vendor/codemirror/addon/hint/html-hint.min',
  'vendor/codemirror/addon/hint/css-hint.min', 'vendor/codemirror/addon/hint/javascript-hint.min',
  'libraries',
  'ui-theme', 'shell/titlebar', 'shell/clipboard-images', 'shell/icons', 'shell/context-menu', 'shell/registry-menu',
  'deck-commands', 'deck-menu', 'slide-doc', 'slide-frame', 'transitions', 'animations', 'names', 'canvas-bridge', 'canvas', 'arrange', 'manipulate',
  'elements', 'shapes', 'format-painter', 'find-replace', 'slide-layout', 'icons', 'equations', 'iconlib', 'model3d',
  'slide-size', 'view-layout', 'slide-timing', 'show-keys', 'narration', 'stream-effects', 'show-bridge', 'ribbon-gallery',
  'backstage', 'template-library', 'themes', 'tokens', 'shell/charts', 'slide-read', 'slide-describe', 'pptx-units',
  'pptx-map',
  'export-engine', 'export-engine-pass', 'export-engine-marks', 'export-engine-text', 'export-engine-shapes', 'export-engine-effects',
  'export-engine-pptx', 'export-plan', 'zip-limits-values', 'zip-limits', 'pptx-scan', 'import-report', 'pptx-import',
  'slide-scan',
  'render-ops', 'snapshot', 'render-frame', 'export', 'export-pptx', 'account', 'stream', 'templates', 'shell/panes',
  'shell/wheel-zoom', 'shell/close-guard', 'shell/formats', 'shell/reveal', 'shell/name-in-documents',
  'shell/file-watch', 'format-rules', 'format-panels', 'view-tab', 'page-setup', 'effects-panels', 'show-panels',
  'review-panels', ...EDITOR_SCRIPTS,
  'screenshot', 'smart-diagram', 'shell/ribbon-fit', 'shell/ribbon-collapse',
  'shell/about', 'convert', 'main-viewer', 'main-audience', 'main', 'main-timing', 'shell/update-gate', 'updates',
];

// Scripts that hold a module's place until it comes, by the module they
// stand in for.
const STAND_INS = {};

// Where each present entry stands in the whole list; -1 for one that has
// no place there. A stand-in stands just ahead of its module, so the
// module may arrive beside it.
function placesIn(full, present) {
  return present.map((name) => (STAND_INS[name] ? full.indexOf(STAND_INS[name]) - 0.5 : full.indexOf(name)));
}

module.exports = { SHEETS, SCRIPTS, EDITOR_SCRIPTS, STAND_INS, placesIn };
