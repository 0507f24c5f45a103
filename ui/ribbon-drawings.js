/* The ribbon's drawings, put in place once the page has been read: the
 * icon buttons and the Present button take their drawing in place of their
 * words (the tooltip stays their name), colour tools their drawing over a
 * bar of the chosen colour, and every tile and line that names a drawing
 * gets it in its icon span, wherever it stands.
 *
 * This holds the editor's place in the page until the editor comes, which
 * then draws the same at its own start. Until then nothing acts on the
 * panels' controls, so they are disabled and say so; the theme and title
 * bar choices, whose modules are here, stay usable.
 */
(function (root) {
  'use strict';

  const doc = root.document;
  if (!doc) return;

  const ICON_BUTTONS = [
    ['btn-undo', 'undo'], ['btn-bold', 'bold'], ['btn-italic', 'italic'], ['btn-underline', 'underline'], ['btn-strike', 'strike'],
    ['font-grow', 'fontGrow'], ['font-shrink', 'fontShrink'], ['btn-clear-format', 'clear'], ['para-left', 'alignLeft'],
    ['para-center', 'alignCenter'], ['para-right', 'alignRight'], ['para-justify', 'justify'], ['indent-less', 'indentLess'],
    ['indent-more', 'indentMore'], ['list-toggle', 'numbering'], ['show-from-start', 'playFromStart'], ['show-from-here', 'playFromHere'],
    ['show-presenter', 'presenterView'], ['show-rehearse', 'rehearse'], ['show-clear-timings', 'clearTimings'],
    ['narration-import', 'narrationAdd'], ['narration-record', 'narrationRecord'], ['narration-stop', 'narrationStop'],
    ['narration-time', 'narrationTime'], ['narration-remove', 'narrationRemove'], ['stream-open', 'stream'], ['stream-stop', 'streamStop'],
    ['join-open', 'join'], ['facilitator-add', 'facilitatorAdd'], ['facilitator-edit', 'facilitatorEdit'],
    ['facilitator-remove', 'facilitatorRemove'], ['arr-front', 'front'], ['arr-back', 'back'], ['arr-up', 'sendBackward'],
    ['arr-down', 'bringForward'], ['arr-align-left', 'objLeft'], ['arr-align-center', 'objCentre'], ['arr-align-right', 'objRight'],
    ['arr-align-top', 'objTop'], ['arr-align-middle', 'objMiddle'], ['arr-align-bottom', 'objBottom'], ['arr-dist-h', 'distributeH'],
    ['arr-dist-v', 'distributeV'], ['arr-group', 'groupObjects'], ['arr-ungroup', 'ungroupObjects'], ['arr-rot-left', 'rotateLeft'],
    ['arr-rot-right', 'rotateRight'], ['arr-flip-h', 'flipHorizontal'], ['arr-flip-v', 'flipVertical'], ['arr-lock', 'lockAspect'],
    ['arr-pane', 'selectionPane'], ['btn-present-always', 'present'],
  ];

  // Controls whose modules are in this build and act on them.
  const WORKING = { 'ui-theme': 'UiTheme', 'titlebar-mode': 'OvraTitlebar' };
  const NOT_YET = 'not in this version yet';

  function has(icons, name) {
    return !!icons && !!icons.ICONS && Object.prototype.hasOwnProperty.call(icons.ICONS, name);
  }

  function initRibbonIcons() {
    const icons = root.Icons;
    if (!icons || typeof icons.apply !== 'function') return;
    for (const [id, name] of ICON_BUTTONS) icons.apply(id, name);
    for (const tool of doc.querySelectorAll('.color-tool')) {
      const holder = tool.querySelector('.color-tool-icon[data-icon]');
      const input = tool.querySelector('input[type="color"]');
      if (!holder || !input || !has(icons, holder.dataset.icon)) continue;
      holder.innerHTML = icons.ICONS[holder.dataset.icon] + '<span class="color-tool-bar" data-colour-bar></span>';
      const paint = () => {
        for (const bar of tool.querySelectorAll('[data-colour-bar]')) bar.style.background = input.value;
      };
      paint();
      input.addEventListener('input', paint);
      input.addEventListener('change', paint);
    }
  }

  function placeTileDrawings() {
    const icons = root.Icons;
    for (const el of doc.querySelectorAll('.ribbon .ribbon-tile[data-icon], .ribbon .ribbon-line[data-icon]')) {
      const span = el.querySelector('.tile-icon, .line-icon');
      if (span && has(icons, el.dataset.icon)) span.innerHTML = icons.ICONS[el.dataset.icon];
    }
  }

  function editorPresent() {
    // A top-level constant of a later script is seen by name, not on window.
    try {
      // eslint-disable-next-line no-undef
      return typeof Editor !== 'undefined' || !!root.Editor;
    } catch (_) {
      return !!root.Editor;
    }
  }

  function markUnbuilt() {
    for (const control of doc.querySelectorAll('.ribbon-panel :is(button, select, input)')) {
      const owner = WORKING[control.id];
      if (owner && root[owner]) continue;
      control.disabled = true;
      const drawn = control.matches('input, select') && control.closest('label') ? control.closest('label') : control;
      const name = drawn.getAttribute('title') || control.getAttribute('title') || drawn.textContent.trim() || control.id;
      drawn.setAttribute('title', name + ': ' + NOT_YET);
      if (drawn !== control && control.hasAttribute('title')) control.setAttribute('title', name + ': ' + NOT_YET);
    }
  }

  function start() {
    initRibbonIcons();
    placeTileDrawings();
    if (!editorPresent()) markUnbuilt();
  }

  if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', start, { once: true });
  else start();
})(typeof window !== 'undefined' ? window : globalThis);
