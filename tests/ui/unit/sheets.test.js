'use strict';
// The interface's style sheets name colours only through tokens: outside a
// token's definition the only colours are the fixed ones the look keeps on
// purpose (a slide's white ground, the device bezel, shadows of the
// floating panels and the viewer's overlays, which read over any slide).

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { UI } = require('../lib/load.js');

const SHEETS = ['shell/theme.css', 'shell/chrome.css', 'shell/context-menu.css', 'shell/ribbon-collapse.css', 'style.css', 'editor.css'];
const OVERLAYS = /^(#pen-icon|#counter|\.join-notice|\.effects-notice|#narration-prompt)/;

// [sheet, which rules, colour]
const FIXED = [
  // The show's bars beside a page of a fixed shape are black in both themes.
  ['style.css', /^#viewport\.fixed-page$/, '#000'],
  // Slides are drawn on white wherever they are shown.
  ['editor.css', /^\.canvas-frame$|^\.preview-container$|^\.chart-preview$|^\.slide-item-thumbnail$|^\.sorter-thumb$|^\.template-card-preview$|^\.diagram-preview$/, '#fff'],
  ['editor.css', /^\.canvas-screen\.device$|^\.diagram-preview$/, '#16181d'],
  ['editor.css', /^\.table-picker$/, 'rgba(20, 24, 33, 0.18)'],
  ['editor.css', /^details\.group-more/, 'rgba(0, 0, 0, 0.18)'],
  ['editor.css', /find-modal|selection-pane/, 'rgba(0, 0, 0, 0.28)'],
];

const COLOUR = /#[0-9a-fA-F]{3,8}\b|\b(?:rgba?|hsla?|hwb|lab|lch|oklab|oklch|color)\([^)]*\)|\b(?:white|black|red|green|blue|gray|grey|orange|yellow|purple|pink|silver|navy|maroon)\b/g;

// Every rule as [selector, declarations], nested blocks included.
function rules(css) {
  const out = [];
  let text = css.replace(/\/\*[\s\S]*?\*\//g, '');
  for (;;) {
    let found = false;
    text = text.replace(/([^{}]*)\{([^{}]*)\}/g, (_, selector, body) => {
      found = true;
      out.push([selector.trim().replace(/\s+/g, ' '), body]);
      return '';
    });
    if (!found) break;
  }
  return out;
}

function strays(sheet, css) {
  const found = [];
  for (const [selector, body] of rules(css)) {
    for (const decl of body.split(/;(?![^(]*\))/)) {
      const [prop, ...rest] = decl.split(':');
      if (!prop || prop.trim().startsWith('--')) continue;
      const value = rest.join(':');
      for (const m of value.matchAll(COLOUR)) {
        const colour = m[0];
        if (sheet === 'style.css' && selector.split(',').every((s) => OVERLAYS.test(s.trim()))) continue;
        if (FIXED.some(([s, sel, c]) => s === sheet && c === colour && sel.test(selector))) continue;
        found.push(sheet + ' ' + selector + ' { ' + prop.trim() + ': ' + colour + ' }');
      }
    }
  }
  return found;
}

// The editor's face is one sheet in several files, read here as one.
const EDITOR_SHEETS = ['editor-shell.css', 'editor-panes.css', 'editor-file-page.css', 'editor-ribbon.css',
  'editor-dialogs.css', 'editor.css'];
const read = (sheet) => (sheet === 'editor.css' ? EDITOR_SHEETS : [sheet])
  .map((file) => fs.readFileSync(path.join(UI, file), 'utf8')).join('\n');

test('no sheet names a colour outside a token or the fixed colours', () => {
  for (const sheet of SHEETS) {
    assert.deepEqual(strays(sheet, read(sheet)), [], sheet);
  }
});

test('the scan sees colours in every form, and lets the fixed ones by only where they belong', () => {
  const cases = [
    ['editor.css', '.a { color: #abc; }', ['editor.css .a { color: #abc }']],
    ['editor.css', '.a { box-shadow: 0 1px 2px rgba(0, 0, 0, 0.5); }', ['editor.css .a { box-shadow: rgba(0, 0, 0, 0.5) }']],
    ['editor.css', '@media (max-width: 9px) { .a { border: 1px solid white; } }', ['editor.css .a { border: white }']],
    ['editor.css', '.a { --x: #abc; color: var(--x); background: transparent; }', []],
    ['editor.css', '.canvas-frame { background: #fff; }', []],
    ['editor.css', '.bs-tile { background: #fff; }', ['editor.css .bs-tile { background: #fff }']],
    ['style.css', '#counter { color: rgba(255, 255, 255, 0.5); }', []],
    ['style.css', '#counter, .toast { color: #fff; }', ['style.css #counter, .toast { color: #fff }']],
    ['chrome.css', '#counter { color: #fff; }', ['chrome.css #counter { color: #fff }']],
  ];
  for (const [sheet, css, expected] of cases) assert.deepEqual(strays(sheet, css), expected, css);
});
