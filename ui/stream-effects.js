/* StreamEffects: what on a slide a streamed room will not see.
 *
 * A room replays the presenter's clicks, keys and typing, but no dispatched
 * event can set the states a browser sets only from real input: hover,
 * press and focus. A slide styled on them, or scripted on the pointer
 * entering something, therefore looks different on the presenter's screen
 * than in the room, and the presenter is told so.
 *
 * The scan runs inside every slide frame of the viewer: the frames are
 * sandboxed, so the page cannot look in, and the viewer's frame bridge
 * carries the scanner's own text (`scannerSource`). The scanner therefore
 * uses nothing outside itself and never holds the text that closes a script
 * element.
 */
(function (root, factory) {
  'use strict';
  const StreamEffects = factory();
  if (typeof module === 'object' && module && module.exports) {
    module.exports = StreamEffects;
  } else {
    root.StreamEffects = StreamEffects;
  }
})(typeof window !== 'undefined' ? window : globalThis, function () {
  'use strict';

  function effectsScanner() {
    // In this order: the focus forms that begin with ":focus" go before it.
    var UNCROSSABLE = [':hover', ':active', ':focus-visible', ':focus-within', ':focus'];
    var MAX_SELECTORS = 8;
    var POINTER_LISTENER = /addEventListener\s*\(\s*["'`](?:mouseenter|mouseover|pointerenter|pointerover)["'`]/g;
    var POINTER_ATTRIBUTES = '[onmouseenter],[onmouseover],[onmousemove],[onpointerenter],[onpointerover]';

    function withoutPseudo(selector) {
      var rest = String(selector);
      for (var i = 0; i < UNCROSSABLE.length; i += 1) rest = rest.split(UNCROSSABLE[i]).join('');
      return rest.trim();
    }

    function pseudosIn(selector) {
      var text = String(selector);
      var noted = [];
      for (var i = 0; i < UNCROSSABLE.length; i += 1) {
        var name = UNCROSSABLE[i];
        if (text.indexOf(name) === -1) continue;
        var longer = false;
        for (var k = 0; k < noted.length; k += 1) if (noted[k].indexOf(name) === 0) longer = true;
        if (!longer) noted.push(name);
      }
      return noted;
    }

    // Mouse-move listeners in scripts are nearly always tracking or chrome,
    // and a leave listener is the partner of an enter already counted.
    function scanPointerHandlers(doc) {
      if (!doc) return 0;
      var count = 0;
      var scripts = doc.getElementsByTagName('script');
      for (var i = 0; i < scripts.length; i += 1) {
        var hits = String(scripts[i].textContent || '').match(POINTER_LISTENER);
        if (hits) count += hits.length;
      }
      return count + doc.querySelectorAll(POINTER_ATTRIBUTES).length;
    }

    function collectRules(list, into) {
      for (var i = 0; i < list.length; i += 1) {
        var rule = list[i];
        if (typeof rule.selectorText === 'string') into.push(rule);
        var inner = null;
        try {
          inner = rule.cssRules;
        } catch (_) {
          inner = null;
        }
        if (inner && inner.length) collectRules(inner, into);
      }
    }

    function scan(doc) {
      var found = { hover: 0, active: 0, focus: 0, pointer: 0, selectors: [] };
      if (!doc) return found;
      found.pointer = scanPointerHandlers(doc);
      var rules = [];
      var sheets = doc.styleSheets || [];
      for (var s = 0; s < sheets.length; s += 1) {
        try {
          collectRules(sheets[s].cssRules, rules);
        } catch (_) {
          // A sheet of another origin keeps its rules to itself.
        }
      }
      for (var r = 0; r < rules.length; r += 1) {
        var selector = rules[r].selectorText;
        var noted = pseudosIn(selector);
        if (!noted.length) continue;
        var base = withoutPseudo(selector);
        if (!base) continue;
        var matched;
        try {
          matched = doc.querySelector(base);
        } catch (_) {
          continue;
        }
        // A rule for a component this slide does not use is not reported.
        if (!matched) continue;
        for (var n = 0; n < noted.length; n += 1) {
          if (noted[n] === ':hover') found.hover += 1;
          else if (noted[n] === ':active') found.active += 1;
          else found.focus += 1;
        }
        if (found.selectors.length < MAX_SELECTORS) found.selectors.push(selector);
      }
      return found;
    }

    return {
      UNCROSSABLE: UNCROSSABLE,
      withoutPseudo: withoutPseudo,
      pseudosIn: pseudosIn,
      scanPointerHandlers: scanPointerHandlers,
      scan: scan,
    };
  }

  const scanner = effectsScanner();

  function count(found, name) {
    const n = found && typeof found === 'object' ? Number(found[name]) : 0;
    return Number.isFinite(n) && n > 0 ? n : 0;
  }

  function anything(found) {
    return count(found, 'hover') + count(found, 'active') + count(found, 'focus') + count(found, 'pointer') > 0;
  }

  // Pointer handlers are named only without hover rules: the two are the
  // same thing to a presenter.
  function describe(found) {
    const kinds = [];
    if (count(found, 'hover')) kinds.push('hover');
    if (count(found, 'active')) kinds.push('press');
    if (count(found, 'focus')) kinds.push('focus');
    if (count(found, 'pointer') && !count(found, 'hover')) kinds.push('pointer');
    if (kinds.length === 0) return '';
    const named = kinds.length === 1 ? kinds[0] : kinds.slice(0, -1).join(', ') + ' and ' + kinds[kinds.length - 1];
    return 'This slide has ' + named + ' effects your audience will not see. They happen on your screen alone. ' +
      'Clicks and typing do reach the room.';
  }

  return Object.freeze({
    UNCROSSABLE: Object.freeze(scanner.UNCROSSABLE.slice()),
    withoutPseudo: scanner.withoutPseudo,
    pseudosIn: scanner.pseudosIn,
    scanPointerHandlers: scanner.scanPointerHandlers,
    scan: scanner.scan,
    anything,
    describe,
    // A function expression that answers the scanner, for a slide frame.
    scannerSource: effectsScanner.toString(),
  });
});
