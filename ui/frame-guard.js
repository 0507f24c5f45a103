/* FrameGuard: no frame on an application page gets the application's origin.
 *
 * Slides are other people's pages and they run scripts; a frame that shares
 * our origin is one step from the host commands. This is the first script of
 * every application page: script routes that would give an unsafe frame
 * content are refused as they happen; frames that arrive any other way
 * (markup, the parser, shadow roots, a sandbox weakened later) are found by
 * an observer and removed.
 */
(function (root) {
  'use strict';

  const SAME_ORIGIN = 'allow-same-origin';
  const CONTENT_REFUSED =
    "A frame may not be given content without a sandbox that withholds the application's origin: ";
  const SANDBOX_REFUSED = "A frame's sandbox may not allow the application's origin.";

  function asciiLower(text) {
    return text.replace(/[A-Z]/g, (c) => c.toLowerCase());
  }

  function isSafeSandbox(value) {
    if (value === null || value === undefined) return false;
    const tokens = String(value).split(/[ \t\n\f\r]+/).filter((t) => t !== '').map(asciiLower);
    return tokens.indexOf(SAME_ORIGIN) === -1;
  }

  function problemWith(frame, exempt) {
    if (!frame || typeof frame.getAttribute !== 'function') return null;
    if (exempt && typeof exempt.has === 'function' && exempt.has(frame)) return null;
    if (!frame.hasAttribute('sandbox')) return 'no sandbox attribute';
    const value = frame.getAttribute('sandbox');
    if (!isSafeSandbox(value)) return "sandbox allows the application's origin (" + value + ')';
    return null;
  }

  const pure = { isSafeSandbox, problemWith };

  if (typeof root.document === 'undefined' || !root.document) {
    if (typeof module === 'object' && module && module.exports) {
      module.exports = Object.freeze(pure);
    } else if (!Object.prototype.hasOwnProperty.call(root, 'FrameGuard')) {
      root.FrameGuard = Object.freeze(pure);
    }
    return;
  }
  if (Object.prototype.hasOwnProperty.call(root, 'FrameGuard')) return;

  const document = root.document;
  const IFrame = root.HTMLIFrameElement;
  const ElementProto = root.Element.prototype;
  const HTML_NS = 'http://www.w3.org/1999/xhtml';

  // Our own references, taken before any other script can swap them.
  const nativeSetAttribute = ElementProto.setAttribute;
  const nativeRemoveAttribute = ElementProto.removeAttribute;
  const nativeAttachShadow = ElementProto.attachShadow;
  const nativeHasAttribute = ElementProto.hasAttribute;
  const nativeGetAttribute = ElementProto.getAttribute;
  const Observer = root.MutationObserver;
  const consoleRef = root.console;

  const records = [];
  const exempt = new WeakSet();
  let exemptCount = 0;
  const watched = new WeakSet();

  // Tag names can be faked by custom elements only in other namespaces, so
  // the namespace is part of the test.
  function isFrame(node) {
    return !!node && node.nodeType === 1 && node.localName === 'iframe' && node.namespaceURI === HTML_NS;
  }

  function record(frame, where, why) {
    const entry = {
      where,
      why,
      srcdoc: nativeHasAttribute.call(frame, 'srcdoc'),
      id: nativeGetAttribute.call(frame, 'id') || '',
    };
    records.push(entry);
    try {
      if (consoleRef && typeof consoleRef.error === 'function') {
        consoleRef.error('[frame-guard] ' + where + ': ' + why);
      }
    } catch (_) { /* a console that throws changes nothing */ }
  }

  function isEmpty(value, blankCounts) {
    return value === '' || value === null || value === undefined ||
      (blankCounts && value === 'about:blank');
  }

  function guardContentProperty(name) {
    const before = Object.getOwnPropertyDescriptor(IFrame.prototype, name);
    if (!before || typeof before.set !== 'function') return;
    const nativeSet = before.set;
    const where = 'iframe.' + name;
    Object.defineProperty(IFrame.prototype, name, {
      get: before.get,
      set: function (value) {
        if (!isEmpty(value, name === 'src')) {
          const why = problemWith(this, exempt);
          if (why) {
            record(this, where, why);
            throw new Error(CONTENT_REFUSED + why + '.');
          }
        }
        nativeSet.call(this, value);
      },
      enumerable: before.enumerable,
      configurable: false,
    });
  }

  function lock(target, name, value) {
    Object.defineProperty(target, name, {
      value,
      writable: false,
      configurable: false,
      enumerable: false,
    });
  }

  guardContentProperty('srcdoc');
  guardContentProperty('src');

  lock(ElementProto, 'setAttribute', function setAttribute(name, value) {
    if (isFrame(this)) {
      const attr = asciiLower(String(name));
      if (attr === 'sandbox') {
        if (!isSafeSandbox(String(value)) && !exempt.has(this)) {
          record(this, 'setAttribute(sandbox)',
            "sandbox would allow the application's origin (" + String(value) + ')');
          throw new Error(SANDBOX_REFUSED);
        }
      } else if (attr === 'src' || attr === 'srcdoc') {
        const text = String(value);
        if (text !== '' && text !== 'about:blank') {
          const why = problemWith(this, exempt);
          if (why) {
            record(this, 'setAttribute(' + attr + ')', why);
            throw new Error(CONTENT_REFUSED + why + '.');
          }
        }
      }
    }
    return nativeSetAttribute.apply(this, arguments);
  });

  if (typeof nativeAttachShadow === 'function') {
    lock(ElementProto, 'attachShadow', function attachShadow() {
      const shadow = nativeAttachShadow.apply(this, arguments);
      watch(shadow, 'shadow root');
      return shadow;
    });
  }

  function examine(frame, where) {
    if (!frame.isConnected) return;
    const why = problemWith(frame, exempt);
    if (!why) return;
    record(frame, where, why);
    nativeRemoveAttribute.call(frame, 'srcdoc');
    nativeRemoveAttribute.call(frame, 'src');
    if (frame.parentNode) frame.parentNode.removeChild(frame);
  }

  function sweep(node, where) {
    if (!node || (node.nodeType !== 1 && node.nodeType !== 11)) return;
    if (isFrame(node)) examine(node, where);
    if (typeof node.querySelectorAll === 'function') {
      const frames = node.querySelectorAll('iframe');
      for (let i = 0; i < frames.length; i++) examine(frames[i], where);
    }
    sweepShadows(node, where);
  }

  // Open shadow roots made without attachShadow (declarative markup) are
  // watched from the moment a sweep finds them, so later frames in them are
  // seen as well.
  function sweepShadows(node, where) {
    const inner = where + ' (shadow root)';
    const hosts = [];
    if (node.nodeType === 1 && node.shadowRoot) hosts.push(node);
    if (typeof node.querySelectorAll === 'function') {
      const all = node.querySelectorAll('*');
      for (let i = 0; i < all.length; i++) if (all[i].shadowRoot) hosts.push(all[i]);
    }
    for (const host of hosts) {
      const shadow = host.shadowRoot;
      const frames = shadow.querySelectorAll('iframe');
      for (let i = 0; i < frames.length; i++) examine(frames[i], inner);
      sweepShadows(shadow, inner);
      watch(shadow, 'shadow root');
    }
  }

  function watch(node, where) {
    if (!node || watched.has(node)) return;
    watched.add(node);
    const observer = new Observer((mutations) => {
      for (const m of mutations) {
        if (m.type === 'childList') {
          for (let i = 0; i < m.addedNodes.length; i++) sweep(m.addedNodes[i], where);
        } else if (m.type === 'attributes' && isFrame(m.target)) {
          examine(m.target, where + ': attribute changed');
        }
      }
    });
    observer.observe(node, {
      childList: true,
      subtree: true,
      attributes: true,
      attributeFilter: ['sandbox', 'src', 'srcdoc'],
    });
    sweep(node.nodeType === 9 ? node.documentElement : node, where);
  }

  watch(document, 'document');

  let capability = function allowPlain(frame) {
    if (!exempt.has(frame)) {
      exempt.add(frame);
      exemptCount += 1;
    }
    return frame;
  };

  const FrameGuard = Object.freeze({
    isSafeSandbox,
    problemWith,
    violations: () => records.map((r) => ({ where: r.where, why: r.why, srcdoc: r.srcdoc, id: r.id })),
    plainFrames: () => exemptCount,
    takeAllowPlain: () => {
      const handed = capability;
      capability = null;
      return handed;
    },
  });

  lock(root, 'FrameGuard', FrameGuard);
})(typeof window !== 'undefined' ? window : globalThis);
