/* FrameGuard: no frame on an application page gets the application's origin.
 *
 * Slides are other people's pages and they run scripts; a frame that shares
 * our origin is one step from the host commands. This is the first script of
 * every application page: script routes that would give an unsafe frame
 * content are refused as they happen; frames that arrive any other way
 * (markup, the parser, shadow roots, a sandbox weakened later) are found by
 * an observer and removed. Markup that can make closed shadow roots, which
 * no observer sees into, is examined before it is parsed and refused when
 * it would bring in such a frame. An object or embed element can load a
 * page of our origin and cannot be sandboxed: none stays on an
 * application page.
 */
(function (root) {
  'use strict';

  const SAME_ORIGIN = 'allow-same-origin';
  const CONTENT_REFUSED =
    "A frame may not be given content without a sandbox that withholds the application's origin: ";
  const SANDBOX_REFUSED = "A frame's sandbox may not allow the application's origin.";
  const MARKUP_REFUSED = 'Markup may not bring in a frame without a sandbox that withholds ' +
    "the application's origin, or an object or embed element: ";
  const WRITE_REFUSED = 'An application page does not write markup into its document.';
  const PLUGIN_PROBLEM = 'an object or embed element';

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
  const nativeCreateElement = root.Document.prototype.createElement;
  const nativeInnerHTML = (Object.getOwnPropertyDescriptor(ElementProto, 'innerHTML') ||
    Object.getOwnPropertyDescriptor(root.HTMLElement.prototype, 'innerHTML')).set;
  const nativeContent = Object.getOwnPropertyDescriptor(root.HTMLTemplateElement.prototype, 'content').get;
  const nativeFragmentQuery = root.DocumentFragment.prototype.querySelectorAll;
  const Observer = root.MutationObserver;
  const consoleRef = root.console;

  const records = [];
  const exempt = new WeakSet();
  let exemptCount = 0;
  const watched = new WeakSet();

  // The one script that may take the exemption: the export's snapshot
  // module, beside this file, as it loads.
  const nativeCurrentScript = Object.getOwnPropertyDescriptor(root.Document.prototype, 'currentScript').get;
  const nativeScriptSrc = Object.getOwnPropertyDescriptor(root.HTMLScriptElement.prototype, 'src').get;
  const ownScript = nativeCurrentScript.call(document);
  const TAKER = ownScript ? new URL('snapshot.js', nativeScriptSrc.call(ownScript) || document.baseURI).href : null;

  // Tag names can be faked by custom elements only in other namespaces, so
  // the namespace is part of the test.
  function isFrame(node) {
    return !!node && node.nodeType === 1 && node.localName === 'iframe' && node.namespaceURI === HTML_NS;
  }

  function isPlugin(node) {
    return !!node && node.nodeType === 1 && node.namespaceURI === HTML_NS &&
      (node.localName === 'object' || node.localName === 'embed');
  }

  // `frame` is null for markup refused before it was parsed.
  function record(frame, where, why) {
    const entry = {
      where,
      why,
      srcdoc: !!frame && nativeHasAttribute.call(frame, 'srcdoc'),
      id: (frame && nativeGetAttribute.call(frame, 'id')) || '',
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

  // In the program's engine a frame given new markup replaces the document
  // it shows instead of adding one to the page's session history, where
  // every entry keeps a copy of the whole tree of frames, frames long
  // removed included: a day of slide changes, with the slide list making
  // and dropping thumbnails, grew the program and its pages by hundreds of
  // megabytes. There a location change asked for after the one the new
  // markup started is the one carried out, with the same single load;
  // other engines would load twice, so there the frame's own navigation
  // stands.
  const nativeContentWindow = Object.getOwnPropertyDescriptor(IFrame.prototype, 'contentWindow').get;
  const replacesInPlace = !!(root.webkit && root.webkit.messageHandlers);

  function replaceDocument(frame) {
    if (!replacesInPlace || !frame.isConnected) return;
    const win = nativeContentWindow.call(frame);
    if (!win) return;
    try {
      win.location.replace('about:srcdoc');
    } catch (_) {
      // The navigation the markup started still shows it.
    }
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
        if (name === 'srcdoc') replaceDocument(this);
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
    const done = nativeSetAttribute.apply(this, arguments);
    if (isFrame(this) && asciiLower(String(name)) === 'srcdoc') replaceDocument(this);
    return done;
  });

  if (typeof nativeAttachShadow === 'function') {
    lock(ElementProto, 'attachShadow', function attachShadow() {
      const shadow = nativeAttachShadow.apply(this, arguments);
      watch(shadow, 'shadow root');
      return shadow;
    });
  }

  // The markup as a parse that runs nothing would make it, closed
  // declarative shadow roots included (they stay templates there): the
  // first frame or element that must not be brought in, or null.
  function markupProblem(markup) {
    const template = nativeCreateElement.call(document, 'template');
    nativeInnerHTML.call(template, String(markup));
    const pending = [nativeContent.call(template)];
    while (pending.length) {
      const found = nativeFragmentQuery.call(pending.pop(), 'iframe, object, embed, template');
      for (let i = 0; i < found.length; i++) {
        const node = found[i];
        if (isPlugin(node)) return PLUGIN_PROBLEM;
        if (isFrame(node)) {
          const why = problemWith(node);
          if (why) return why;
        } else if (node.localName === 'template' && node.namespaceURI === HTML_NS) {
          pending.push(nativeContent.call(node));
        }
      }
    }
    return null;
  }

  function guardMarkup(target, name, where) {
    const native = target && target[name];
    if (typeof native !== 'function') return;
    lock(target, name, function () {
      const why = markupProblem(arguments[0]);
      if (why) {
        record(null, where, why);
        throw new Error(MARKUP_REFUSED + why + '.');
      }
      return native.apply(this, arguments);
    });
  }

  guardMarkup(ElementProto, 'setHTMLUnsafe', 'setHTMLUnsafe');
  if (root.ShadowRoot) guardMarkup(root.ShadowRoot.prototype, 'setHTMLUnsafe', 'shadow root setHTMLUnsafe');
  guardMarkup(root.Document, 'parseHTMLUnsafe', 'Document.parseHTMLUnsafe');

  // The document's own parser makes declarative shadow roots too; nothing
  // on an application page writes into it.
  for (const name of ['write', 'writeln']) {
    if (typeof root.Document.prototype[name] !== 'function') continue;
    lock(root.Document.prototype, name, function () {
      record(null, 'document.' + name, 'markup written into the document');
      throw new Error(WRITE_REFUSED);
    });
  }

  function examine(frame, where) {
    if (!frame.isConnected) return;
    const why = isPlugin(frame) ? PLUGIN_PROBLEM : problemWith(frame, exempt);
    if (!why) return;
    record(frame, where, why);
    nativeRemoveAttribute.call(frame, 'srcdoc');
    nativeRemoveAttribute.call(frame, 'src');
    nativeRemoveAttribute.call(frame, 'data');
    if (frame.parentNode) frame.parentNode.removeChild(frame);
  }

  function sweep(node, where) {
    if (!node || (node.nodeType !== 1 && node.nodeType !== 11)) return;
    if (isFrame(node) || isPlugin(node)) examine(node, where);
    if (typeof node.querySelectorAll === 'function') {
      const frames = node.querySelectorAll('iframe, object, embed');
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
      const frames = shadow.querySelectorAll('iframe, object, embed');
      for (let i = 0; i < frames.length; i++) examine(frames[i], inner);
      sweepShadows(shadow, inner);
      watch(shadow, 'shadow root');
    }
  }

  // The parser may stop between a host's start tag and the declarative
  // shadow root it then attaches to it, and no observer is told of that
  // root. While the document is parsed, the node it last handed over and
  // the elements around it (the ones it may still be filling) are looked at
  // again at its next step, and the whole document when it is done.
  let openPoint = null;

  function sweepOpenHosts() {
    for (let node = openPoint; node; node = node.parentNode) {
      if (node.nodeType === 1 && node.shadowRoot && !watched.has(node.shadowRoot)) sweepShadows(node, 'document');
    }
  }

  function noteOpenPoint(mutations) {
    if (document.readyState !== 'loading') return;
    for (let i = mutations.length - 1; i >= 0; i--) {
      const added = mutations[i].type === 'childList' ? mutations[i].addedNodes : null;
      if (added && added.length) {
        openPoint = added[added.length - 1];
        return;
      }
    }
  }

  function watch(node, where) {
    if (!node || watched.has(node)) return;
    watched.add(node);
    const isDocument = node === document;
    const observer = new Observer((mutations) => {
      if (isDocument) sweepOpenHosts();
      for (const m of mutations) {
        if (m.type === 'childList') {
          for (let i = 0; i < m.addedNodes.length; i++) sweep(m.addedNodes[i], where);
        } else if (m.type === 'attributes' && (isFrame(m.target) || isPlugin(m.target))) {
          examine(m.target, where + ': attribute changed');
        }
      }
      if (isDocument) noteOpenPoint(mutations);
    });
    observer.observe(node, {
      childList: true,
      subtree: true,
      attributes: true,
      attributeFilter: ['sandbox', 'src', 'srcdoc', 'data'],
    });
    sweep(node.nodeType === 9 ? node.documentElement : node, where);
  }

  watch(document, 'document');
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', () => {
      openPoint = null;
      sweep(document.documentElement, 'document');
    }, true);
  }

  let capability = function allowPlain(frame) {
    if (!exempt.has(frame)) {
      exempt.add(frame);
      exemptCount += 1;
    }
    return frame;
  };

  // The one frame that may keep our origin is the export's snapshot of a
  // slide, made script-free: the exemption goes to the snapshot module as
  // it loads, and to no other script, however early it asks.
  function takerIsRunning() {
    const script = nativeCurrentScript.call(document);
    return !!script && TAKER !== null && nativeScriptSrc.call(script) === TAKER;
  }

  const FrameGuard = Object.freeze({
    isSafeSandbox,
    problemWith,
    violations: () => records.map((r) => ({ where: r.where, why: r.why, srcdoc: r.srcdoc, id: r.id })),
    plainFrames: () => exemptCount,
    takeAllowPlain: () => {
      if (!capability || !takerIsRunning()) return null;
      const handed = capability;
      capability = null;
      return handed;
    },
  });

  lock(root, 'FrameGuard', FrameGuard);
})(typeof window !== 'undefined' ? window : globalThis);
