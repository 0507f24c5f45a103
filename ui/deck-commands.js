/* DeckCommands: the editing commands a right-click menu may offer. Each
 * names the ribbon button that carries it out (`control`): a menu item
 * presses that button, so every command has one handler, the ribbon's.
 */
(function (root) {
  'use strict';

  const TABS = Object.freeze([
    Object.freeze({ id: 'home', label: 'Home' }),
    Object.freeze({ id: 'insert', label: 'Insert' }),
    Object.freeze({ id: 'arrange', label: 'Arrange' }),
    Object.freeze({ id: 'format', label: 'Format' }),
  ]);

  const CONTEXTS = Object.freeze(['slide', 'shape', 'text', 'table', 'image']);

  // What a selected element on the canvas can be.
  const OBJECTS = ['shape', 'image', 'table'];

  const row = (id, label, tab, control, contexts, icon) =>
    Object.freeze({ id, label, tab, control, phone: true, contexts: Object.freeze(contexts.slice()), icon });

  // "Bring forward" presses `arr-down` and "Send backward" `arr-up`: those
  // are the ids the ribbon gives those two buttons.
  const COMMANDS = Object.freeze([
    row('cut', 'Cut', 'home', 'btn-cut', OBJECTS, 'cut'),
    row('copy', 'Copy', 'home', 'btn-copy', OBJECTS, 'copy'),
    row('paste', 'Paste', 'home', 'btn-paste', OBJECTS, 'paste'),
    row('bold', 'Bold', 'home', 'btn-bold', ['text'], 'bold'),
    row('italic', 'Italic', 'home', 'btn-italic', ['text'], 'italic'),
    row('underline', 'Underline', 'home', 'btn-underline', ['text'], 'underline'),
    row('strike', 'Strikethrough', 'home', 'btn-strike', ['text'], 'strike'),
    row('font-grow', 'Bigger text', 'home', 'font-grow', ['text'], 'fontGrow'),
    row('font-shrink', 'Smaller text', 'home', 'font-shrink', ['text'], 'fontShrink'),
    row('list-toggle', 'Bulleted or numbered', 'home', 'list-toggle', ['text'], 'numbering'),
    row('indent-less', 'Decrease indent', 'home', 'indent-less', ['text'], 'indentLess'),
    row('indent-more', 'Increase indent', 'home', 'indent-more', ['text'], 'indentMore'),
    row('para-left', 'Align left', 'home', 'para-left', ['text'], 'alignLeft'),
    row('para-center', 'Align centre', 'home', 'para-center', ['text'], 'alignCenter'),
    row('para-right', 'Align right', 'home', 'para-right', ['text'], 'alignRight'),
    row('insert-link', 'Link', 'insert', 'btn-insert-link', ['text'], 'link'),
    row('front', 'Bring to front', 'arrange', 'arr-front', OBJECTS, 'front'),
    row('forward', 'Bring forward', 'arrange', 'arr-down', OBJECTS, 'bringForward'),
    row('backward', 'Send backward', 'arrange', 'arr-up', OBJECTS, 'sendBackward'),
    row('back', 'Send to back', 'arrange', 'arr-back', OBJECTS, 'back'),
    row('align-left', 'Align left', 'arrange', 'arr-align-left', OBJECTS, 'alignLeft'),
    row('align-center', 'Align centre', 'arrange', 'arr-align-center', OBJECTS, 'alignCenter'),
    row('align-right', 'Align right', 'arrange', 'arr-align-right', OBJECTS, 'alignRight'),
    row('align-top', 'Align top', 'arrange', 'arr-align-top', OBJECTS, 'valignTop'),
    row('align-middle', 'Align middle', 'arrange', 'arr-align-middle', OBJECTS, 'valignMiddle'),
    row('align-bottom', 'Align bottom', 'arrange', 'arr-align-bottom', OBJECTS, 'valignBottom'),
    row('group', 'Group', 'arrange', 'arr-group', OBJECTS, 'groupObjects'),
    row('ungroup', 'Ungroup', 'arrange', 'arr-ungroup', OBJECTS, 'ungroupObjects'),
    row('rotate-left', 'Rotate left', 'arrange', 'arr-rot-left', OBJECTS, 'rotateLeft'),
    row('rotate-right', 'Rotate right', 'arrange', 'arr-rot-right', OBJECTS, 'rotateRight'),
    row('flip-h', 'Flip horizontal', 'arrange', 'arr-flip-h', OBJECTS, 'flipHorizontal'),
    row('flip-v', 'Flip vertical', 'arrange', 'arr-flip-v', OBJECTS, 'flipVertical'),
    row('element-delete', 'Delete', 'home', 'insp-delete', OBJECTS, 'trash'),
    row('shape-action', 'Action\u2026', 'format', 'btn-shape-action', ['shape'], 'arrow'),
    row('pic-replace', 'Replace picture\u2026', 'format', 'pic-replace', ['image'], 'image'),
    row('pic-alt', 'Alt text\u2026', 'format', 'pic-alt', ['image'], 'altText'),
    row('pic-action', 'Action\u2026', 'format', 'btn-pic-action', ['image'], 'arrow'),
    row('row-after', 'Add row', 'format', 'tbl-row-after', ['table'], 'rowBelow'),
    row('col-after', 'Add column', 'format', 'tbl-col-after', ['table'], 'columnRight'),
    row('row-delete', 'Delete last row', 'format', 'tbl-row-del', ['table'], 'deleteRow'),
    row('col-delete', 'Delete last column', 'format', 'tbl-col-del', ['table'], 'deleteColumn'),
    row('header-row', 'Header row', 'format', 'tbl-header', ['table'], 'header'),
  ]);

  root.DeckCommands = Object.freeze({ TABS, CONTEXTS, COMMANDS });
})(typeof window !== 'undefined' ? window : globalThis);
