/* DeckNames: the plain name of an object on a slide, shown by the canvas
 * label, the breadcrumb and the Selection pane, so one thing has one name
 * wherever it appears. An object is named by its role when it has one,
 * otherwise by its tag in plain words: "div" or "svg" means nothing to a
 * person who does not write markup.
 */
(function (root, factory) {
  'use strict';
  const DeckNames = factory();
  if (typeof module === 'object' && module && module.exports) {
    module.exports = DeckNames;
  } else {
    root.DeckNames = DeckNames;
  }
})(typeof window !== 'undefined' ? window : globalThis, function () {
  'use strict';

  const ROLES = Object.freeze({
    image: 'Picture', eyebrow: 'Small heading', title: 'Title', subtitle: 'Subtitle', body: 'Text',
    model: '3D model', shape: 'Shape', chart: 'Chart', table: 'Table', equation: 'Equation', icon: 'Icon',
    video: 'Video', diagram: 'Diagram', box: 'Box', card: 'Card', quote: 'Quote', code: 'Code', list: 'List',
  });

  const GROUPED = [
    ['Slide', 'body'], ['Heading', 'h1 h2'], ['Subheading', 'h3 h4 h5 h6'],
    ['Text', 'p span strong em b i u small mark sup sub'], ['Bulleted list', 'ul'], ['Numbered list', 'ol'],
    ['Item', 'li'], ['Picture', 'img'], ['Drawing', 'svg'], ['Table', 'table'], ['Table header', 'thead'],
    ['Table body', 'tbody'], ['Table footer', 'tfoot'], ['Row', 'tr'], ['Cell', 'td'], ['Header cell', 'th'],
    ['Table caption', 'caption'], ['Quote', 'blockquote'], ['Code', 'pre code'], ['Link', 'a'], ['Figure', 'figure'],
    ['Caption', 'figcaption'], ['Video', 'video'], ['Audio', 'audio'], ['Equation', 'math'], ['Button', 'button'],
    ['Line', 'hr'], ['3D view', 'canvas'], ['Section', 'section article'], ['Header', 'header'], ['Footer', 'footer'],
    ['Navigation', 'nav'], ['Side panel', 'aside'], ['Content', 'main'], ['Box', 'div'], ['Form', 'form'],
    ['Field', 'input'], ['Label', 'label'],
  ];
  const TAGS = Object.freeze(GROUPED.reduce((table, [name, tags]) => {
    for (const tag of tags.split(' ')) table[tag] = name;
    return table;
  }, {}));

  function own(table, key) {
    return Object.prototype.hasOwnProperty.call(table, key);
  }

  /** The object's plain name from its tag and role. */
  function friendly(tag, role) {
    const r = typeof role === 'string' ? role.trim() : '';
    if (r !== '') {
      // Looked up only as the table's own key: a role such as "constructor"
      // is worded like any other.
      if (own(ROLES, r)) return ROLES[r];
      const words = r.replace(/[-_]+/g, ' ').trim();
      if (words !== '') return words[0].toUpperCase() + words.slice(1);
    }
    const t = typeof tag === 'string' ? tag.toLowerCase() : '';
    return own(TAGS, t) ? TAGS[t] : 'Group';
  }

  return Object.freeze({ ROLES, TAGS, friendly });
});
