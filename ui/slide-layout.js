/* SlideLayout: moving a slide's content into another layout.
 *
 * A layout is one of the built-in slide templates; its placeholders are the
 * elements carrying `data-od-role`. Applying one builds the template's slide
 * and moves the current slide's content into the matching placeholders.
 * Nothing the person made is thrown away: a placeholder with no place in the
 * new layout stays, after the layout's own content, and the slide's own
 * style rules follow the layout's. Only placeholders still holding a
 * built-in prompt are left behind.
 *
 * The rules are plain functions over text; `apply`, `samplesOf` and
 * `layoutOf` move elements and take a parser (markup to an inert document).
 */
(function (root, factory) {
  'use strict';
  const SlideLayout = factory(root);
  if (typeof module === 'object' && module && module.exports) {
    module.exports = SlideLayout;
  } else {
    root.SlideLayout = SlideLayout;
  }
})(typeof window !== 'undefined' ? window : globalThis, function (root) {
  'use strict';

  const COMPATIBLE = Object.freeze({ subtitle: Object.freeze(['body']), body: Object.freeze(['subtitle']) });
  const MEDIA = Object.freeze(['img', 'video', 'audio', 'svg', 'canvas', 'iframe', 'picture', 'table', 'object']);
  const KEPT = Object.freeze(['data-od-layout', 'data-od-role']);
  const NOT_WRAPPERS = new Set(['style', 'script', 'template', 'link', 'meta']);
  const OWN_RULES = '\n\n/* Rules this slide had of its own */\n';

  function withoutComments(text) {
    const T = (root && root.DeckTextScan) || (typeof require === 'function' ? require('./text-scan.js') : null);
    return T.withoutComments(text);
  }

  function normalise(text) {
    return String(text).replace(/\s+/g, ' ').trim();
  }

  /** The top-level rules of a style sheet, as written and trimmed. */
  function splitRules(css) {
    const s = withoutComments(typeof css === 'string' ? css : '');
    const rules = [];
    const push = (text) => {
      const rule = text.trim();
      if (rule !== '') rules.push(rule);
    };
    let depth = 0;
    let quote = null;
    let start = 0;
    for (let i = 0; i < s.length; i += 1) {
      const ch = s[i];
      if (quote) {
        if (ch === quote) quote = null;
      } else if (ch === '"' || ch === '\'') {
        quote = ch;
      } else if (ch === '{') {
        depth += 1;
      } else if (ch === '}') {
        depth = Math.max(0, depth - 1);
        if (depth === 0) {
          push(s.slice(start, i + 1));
          start = i + 1;
        }
      } else if (ch === ';' && depth === 0) {
        // An at-rule without a block, such as an import.
        push(s.slice(start, i + 1));
        start = i + 1;
      }
    }
    push(s.slice(start));
    return rules;
  }

  function knownRules(sheets) {
    const known = new Set();
    for (const css of Array.isArray(sheets) ? sheets : []) {
      for (const rule of splitRules(css)) known.add(normalise(rule));
    }
    return known;
  }

  function isKnown(known, rule) {
    if (known instanceof Set || (known && typeof known.has === 'function')) return known.has(rule);
    return Array.isArray(known) && known.includes(rule);
  }

  /** The slide's style text after a layout: the layout's rules, then the
   * slide's own (those no built-in template ships). */
  function mergeCss(slideCss, layoutCss, known) {
    const kept = splitRules(slideCss).filter((rule) => !isKnown(known, normalise(rule)));
    const base = typeof layoutCss === 'string' ? layoutCss.trim() : '';
    return kept.length === 0 ? base : base + OWN_RULES + kept.join('\n');
  }

  /** Pairs [old index, new index] of placeholders by role, and the old
   * indexes that have no place. */
  function matchRoles(oldRoles, newRoles) {
    const olds = Array.isArray(oldRoles) ? oldRoles : [];
    const news = Array.isArray(newRoles) ? newRoles : [];
    const taken = news.map(() => false);
    const placed = olds.map(() => false);
    const take = (role) => {
      const j = news.findIndex((r, k) => !taken[k] && r === role);
      if (j >= 0) taken[j] = true;
      return j;
    };
    const pairs = [];
    olds.forEach((role, i) => {
      const j = take(role);
      if (j >= 0) {
        placed[i] = true;
        pairs.push([i, j]);
      }
    });
    olds.forEach((role, i) => {
      if (placed[i]) return;
      const alternatives = Object.prototype.hasOwnProperty.call(COMPATIBLE, role) ? COMPATIBLE[role] : [];
      for (const alt of alternatives) {
        const j = take(alt);
        if (j >= 0) {
          placed[i] = true;
          pairs.push([i, j]);
          break;
        }
      }
    });
    const extras = [];
    placed.forEach((done, i) => { if (!done) extras.push(i); });
    return { pairs, extras };
  }

  // -- elements

  function nameOf(el) {
    return String(el.localName || el.nodeName || '').toLowerCase();
  }

  function isMediaName(name) {
    return MEDIA.includes(name);
  }

  function isMediaPlaceholder(el) {
    return isMediaName(nameOf(el)) || !!el.querySelector(MEDIA.join(','));
  }

  function wrapperOf(body) {
    if (!body) return null;
    for (const child of Array.from(body.children)) {
      if (!NOT_WRAPPERS.has(nameOf(child)) && !child.hasAttribute('data-od-generated')) return child;
    }
    return null;
  }

  // Elements carrying a role with no role between them and the wrapper: a
  // role inside a role belongs to the outer one.
  function placeholdersOf(wrapper) {
    if (!wrapper) return [];
    return Array.from(wrapper.querySelectorAll('[data-od-role]')).filter((el) => {
      for (let up = el.parentElement; up && up !== wrapper; up = up.parentElement) {
        if (up.hasAttribute('data-od-role')) return false;
      }
      return true;
    });
  }

  function sampleOf(el) {
    return el.getAttribute('data-od-role') + '|' + normalise(el.textContent || '');
  }

  function parsed(markup, parser) {
    const doc = typeof parser === 'function' ? parser(typeof markup === 'string' ? markup : '') : null;
    return doc && doc.body ? doc : null;
  }

  /** The prompt texts "{role}|{text}" of the built-in layouts. */
  function samplesOf(bodies, parser) {
    const samples = new Set();
    for (const body of Array.isArray(bodies) ? bodies : []) {
      const doc = parsed(body, parser);
      for (const el of placeholdersOf(doc && wrapperOf(doc.body))) {
        if (!isMediaPlaceholder(el)) samples.add(sampleOf(el));
      }
    }
    return samples;
  }

  function keepLayoutMarks(copy, from) {
    for (const name of KEPT) {
      if (from.hasAttribute(name)) copy.setAttribute(name, from.getAttribute(name));
      else copy.removeAttribute(name);
    }
  }

  // Moves one old placeholder's content into a new one; true when filled.
  function fill(old, neu) {
    // Animations and other markers belong to the content, not the place.
    for (const attr of Array.from(old.attributes)) {
      if (attr.name.startsWith('data-od-') && !KEPT.includes(attr.name)) neu.setAttribute(attr.name, attr.value);
    }
    const oldName = nameOf(old);
    const newName = nameOf(neu);
    if (oldName === newName && isMediaName(newName)) {
      // The picture's own source and size come with it.
      const copy = old.cloneNode(true);
      keepLayoutMarks(copy, neu);
      neu.replaceWith(copy);
      return true;
    }
    if (isMediaPlaceholder(old) && !isMediaName(newName)) {
      neu.textContent = '';
      neu.appendChild(old.cloneNode(true));
      return true;
    }
    if (isMediaName(newName)) return false;
    neu.innerHTML = old.innerHTML;
    return true;
  }

  /** The slide's body after the layout: {body, moved, kept}. */
  function apply(slideBody, layoutBody, layoutName, parser, samples) {
    const source = typeof slideBody === 'string' ? slideBody : '';
    const slideDoc = parsed(source, parser);
    const layoutDoc = parsed(layoutBody, parser);
    const layoutWrapper = layoutDoc && wrapperOf(layoutDoc.body);
    if (!slideDoc || !layoutWrapper) return { body: source, moved: 0, kept: 0 };

    const slideWrapper = wrapperOf(slideDoc.body);
    const prompts = samples && typeof samples.has === 'function' ? samples : null;
    const olds = placeholdersOf(slideWrapper)
      .filter((el) => !(prompts && !isMediaPlaceholder(el) && prompts.has(sampleOf(el))));
    const news = placeholdersOf(layoutWrapper);
    const { pairs, extras } = matchRoles(olds.map((el) => el.getAttribute('data-od-role')),
      news.map((el) => el.getAttribute('data-od-role')));

    let moved = 0;
    const unplaced = extras.slice();
    for (const [i, j] of pairs) {
      if (fill(olds[i], news[j])) moved += 1;
      else unplaced.push(i);
    }
    unplaced.sort((a, b) => a - b);
    for (const i of unplaced) layoutWrapper.appendChild(olds[i].cloneNode(true));
    layoutWrapper.setAttribute('data-od-layout', String(layoutName));

    const others = slideWrapper
      ? Array.from(slideDoc.body.children).filter((el) => el !== slideWrapper).map((el) => el.outerHTML)
      : [];
    const body = layoutWrapper.outerHTML + (others.length ? '\n' + others.join('\n') : '');
    return { body, moved, kept: unplaced.length };
  }

  /** The layout a slide's wrapper records, or null. */
  function layoutOf(body, parser) {
    const doc = parsed(body, parser);
    const wrapper = doc && wrapperOf(doc.body);
    return wrapper ? wrapper.getAttribute('data-od-layout') : null;
  }

  return Object.freeze({
    COMPATIBLE,
    MEDIA,
    KEPT,
    splitRules,
    knownRules,
    mergeCss,
    matchRoles,
    samplesOf,
    apply,
    layoutOf,
  });
});
