/* DeckMenu: which commands go into which of the program's menus (a slide
 * in the slide list, the space under the slides, a shape, text being edited
 * inside a shape, a table, a picture), with the items only this program
 * has. Built anew for every right-click from the facts of that moment.
 */
(function (root) {
  'use strict';

  const SHORTCUTS = Object.freeze({ bold: 'Mod+B', italic: 'Mod+I', underline: 'Mod+U' });
  const NOTHING_SELECTED = 'Click an element on the slide first.';

  // An item of the program's own, running one of the caller's actions.
  function own(act, name, fields) {
    const fn = act && act[name];
    return { item: Object.assign({ action: () => (typeof fn === 'function' ? fn() : undefined) }, fields) };
  }

  function newSlide(act) {
    return own(act, 'newSlide', { label: 'New slide', icon: 'newSlide', shortcut: 'Mod+M' });
  }

  function slideSections(f, act) {
    return [
      [
        newSlide(act),
        own(act, 'duplicate', { label: 'Duplicate', icon: 'duplicate' }),
        own(act, 'moveUp', { label: 'Move Up', icon: 'up', disabled: f.first ? 'This is the first slide.' : false }),
        own(act, 'moveDown', { label: 'Move Down', icon: 'down', disabled: f.last ? 'This is the last slide.' : false }),
      ],
      [
        own(act, 'addSection', {
          label: 'Add section here',
          icon: 'section',
          disabled: f.hasSection ? 'This slide already opens a section.' : false,
        }),
      ],
      [own(act, 'remove', { label: 'Delete slide', icon: 'trash', danger: true })],
    ];
  }

  function textSections(f, act) {
    const none = f.selected ? false : 'Select some text first.';
    const styled = (id) => (SHORTCUTS[id] ? { command: id, shortcut: SHORTCUTS[id] } : id);
    return [
      [
        own(act, 'cut', { label: 'Cut', icon: 'cut', shortcut: 'Mod+X', disabled: none }),
        own(act, 'copy', { label: 'Copy', icon: 'copy', shortcut: 'Mod+C', disabled: none }),
        own(act, 'paste', { label: 'Paste', icon: 'paste', shortcut: 'Mod+V' }),
      ],
      [
        { group: 'Font', icon: 'text', commands: ['bold', 'italic', 'underline', 'strike', 'font-grow', 'font-shrink'].map(styled) },
        { group: 'Paragraph', icon: 'alignLeft', commands: ['para-left', 'para-center', 'para-right', 'list-toggle', 'indent-less', 'indent-more'] },
        'insert-link',
      ],
      [own(act, 'selectAll', { label: 'Select All', icon: 'selectAll', shortcut: 'Mod+A' })],
    ];
  }

  function elementSections(context, f, act) {
    const reason = f.hasSelection ? false : NOTHING_SELECTED;
    const first = [];
    // A chart, diagram or equation is drawn from its data, not typed into.
    if (context !== 'image' && !f.drawn) first.push(own(act, 'editText', { label: 'Edit text', icon: 'rename', disabled: reason }));
    first.push(own(act, 'selectParent', { label: 'Select parent element', icon: 'up', disabled: reason }));
    const own_ = context === 'table'
      ? ['row-after', 'col-after', 'row-delete', 'col-delete', 'header-row']
      : context === 'image' ? ['pic-replace', 'pic-alt'] : [];
    const action = context === 'shape' ? ['shape-action'] : context === 'image' ? ['pic-action'] : [];
    const deleteLabel = { table: 'Delete table', image: 'Delete picture', shape: 'Delete shape' }[context];
    return [
      first,
      ['cut', 'copy', 'paste'],
      own_,
      [
        { group: 'Order', icon: 'arrange', commands: ['front', 'forward', 'backward', 'back'] },
        {
          group: 'Align',
          icon: 'alignLeft',
          commands: ['align-left', 'align-center', 'align-right', 'align-top', 'align-middle', 'align-bottom'],
        },
        { group: 'Rotate and flip', icon: 'rotateRight', commands: ['rotate-left', 'rotate-right', 'flip-h', 'flip-v'] },
        'group',
        'ungroup',
      ],
      action,
      [{ command: 'element-delete', danger: true, label: deleteLabel }],
    ];
  }

  function contextOf(facts) {
    return (facts && facts.context) || 'shape';
  }

  function spec(facts, act) {
    const f = facts || {};
    const context = contextOf(f);
    if (context === 'slides') return [[newSlide(act)]];
    if (context === 'slide') return slideSections(f, act);
    if (context === 'text') return textSections(f, act);
    return elementSections(context, f, act);
  }

  function build(registry, facts, act) {
    const menus = root.RegistryMenu;
    if (!menus) return [];
    return menus.build({ registry, context: contextOf(facts), spec: spec(facts, act), act: act || {} });
  }

  root.DeckMenu = Object.freeze({ SHORTCUTS, spec, build });
})(typeof window !== 'undefined' ? window : globalThis);
