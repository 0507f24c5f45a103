/* Snapshot: a slide's markup made harmless and drawn where the export can read it.
 *
 * A slide's scripts run in a frame with no origin, but the rasteriser has
 * to read the slide as it ended up, from the application's side, and a live
 * document cannot be handed over: a script in it could reach the
 * application the moment the application touched it. So the frame sends
 * its document as text, which is made harmless here and drawn in a plain
 * frame of the application's origin. Three layers, each enough should the
 * others miss something:
 *   1. the platform's parser builds a tree and runs nothing; elements that
 *      can run or load code go, and so do attributes that can run code or
 *      load a document;
 *   2. the cleaned tree is moved into the frame node by node, never turned
 *      back into text (a tree that re-parses differently is how a cleaner
 *      that looks right lets a script through);
 *   3. the frame's own policy refuses all script and all network.
 *
 * The frame guard lets one plain frame through for this module only: its
 * exception is taken as this file loads and kept in this closure.
 */
(function (root, factory) {
  'use strict';
  const asModule = typeof module === 'object' && module && module.exports;
  const Snapshot = factory(root, asModule ? require('./text-scan.js') : root.DeckTextScan);
  if (asModule) {
    module.exports = Snapshot;
  } else if (!Object.prototype.hasOwnProperty.call(root, 'Snapshot')) {
    root.Snapshot = Snapshot;
  }
})(typeof window !== 'undefined' ? window : globalThis, function (root, TextScan) {
  'use strict';

  const POLICY = "default-src 'none'; script-src 'none'; connect-src 'none'; frame-src 'none'; object-src 'none'; " +
    "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; font-src 'self' data:";

  const REMOVE = new Set(['script', 'iframe', 'frame', 'frameset', 'object', 'embed', 'applet', 'noscript',
    'template', 'base', 'audio', 'video', 'source', 'track', 'dialog', 'portal', 'fencedframe', 'title']);
  // `set` and `animate` can point a link at a script address after the fact.
  const SVG_SCRIPTING = new Set(['script', 'set', 'animate', 'animatetransform', 'handler', 'listener']);
  const URL_ATTRS = new Set(['href', 'src', 'srcset', 'action', 'formaction', 'data', 'poster', 'background',
    'xlink:href', 'ping', 'cite', 'codebase']);
  const ALWAYS_REMOVED = new Set(['srcdoc', 'is', 'csp', 'sandbox', 'nonce']);
  const META_REMOVED = new Set(['refresh', 'set-cookie', 'content-security-policy']);
  const LINKS_KEPT = new Set(['stylesheet', 'icon']);

  // Every character a parser skips in an address, wherever it stands.
  const IGNORED = /[\u0000-\u0020\u00a0\u1680\u180e\u2000-\u200a\u2028\u2029\u202f\u205f\u3000\ufeff]/;
  const SCRIPT_SCHEMES = ['javascript:', 'vbscript:', 'livescript:', 'mocha:'];
  const MARKUP_DATA = ['data:text/html', 'data:application/xhtml', 'data:text/xml', 'data:application/xml'];
  const SVG_DATA = 'data:image/svg+xml;';
  const UNSAFE_STYLE = /expression\s*\(|javascript\s*:|-moz-binding|behavior\s*:/i;

  const allowPlain = root.FrameGuard && typeof root.FrameGuard.takeAllowPlain === 'function'
    ? root.FrameGuard.takeAllowPlain() : null;

  function asciiLower(text) {
    return String(text).replace(/[A-Z]/g, (c) => c.toLowerCase());
  }

  // The longest head an address is judged by, but for the parameters of
  // an SVG data address, which run to its first comma.
  const HEAD = Math.max(...SCRIPT_SCHEMES.map((s) => s.length), ...MARKUP_DATA.map((s) => s.length), SVG_DATA.length);

  /**
   * Whether an address runs code or brings in markup. Only its head is
   * read, skipped characters left out and letters lower-cased as they come:
   * a picture's data address is hundreds of kilobytes after that.
   */
  function unsafeUrl(value) {
    const raw = String(value === undefined || value === null ? '' : value);
    let text = '';
    let at = 0;
    const more = () => {
      while (at < raw.length) {
        const c = raw[at++];
        if (IGNORED.test(c)) continue;
        return c >= 'A' && c <= 'Z' ? c.toLowerCase() : c;
      }
      return null;
    };
    for (let c = more(); c !== null && text.length < HEAD; c = text.length < HEAD ? more() : null) text += c;
    if (SCRIPT_SCHEMES.some((s) => text.startsWith(s))) return true;
    if (MARKUP_DATA.some((s) => text.startsWith(s))) return true;
    if (text.startsWith(SVG_DATA)) {
      let params = text.slice(SVG_DATA.length);
      if (!params.includes(',')) {
        for (let c = more(); c !== null && c !== ','; c = more()) params += c;
      }
      const comma = params.indexOf(',');
      if ((comma < 0 ? params : params.slice(0, comma)).includes('script')) return true;
    }
    return false;
  }

  function cleanAttributes(el) {
    for (const attr of Array.from(el.attributes)) {
      const name = asciiLower(attr.name);
      const drop = name.startsWith('on') || ALWAYS_REMOVED.has(name) ||
        (URL_ATTRS.has(name) && unsafeUrl(attr.value)) ||
        (name === 'style' && UNSAFE_STYLE.test(attr.value));
      if (drop) el.removeAttributeNode(attr);
    }
  }

  function isSvg(el) {
    return typeof el.namespaceURI === 'string' && el.namespaceURI.toLowerCase().includes('svg');
  }

  function removable(el) {
    const name = asciiLower(el.localName);
    if (REMOVE.has(name)) return true;
    if (isSvg(el) && SVG_SCRIPTING.has(name)) return true;
    if (name === 'meta') {
      const equiv = el.getAttribute('http-equiv');
      if (equiv !== null && META_REMOVED.has(asciiLower(equiv.trim()))) return true;
    }
    if (name === 'link') {
      const rel = asciiLower((el.getAttribute('rel') || '').trim());
      if (!LINKS_KEPT.has(rel)) return true;
    }
    return false;
  }

  /** Cleans the tree in place; answers the number of elements removed. */
  function cleanTree(rootEl) {
    if (!rootEl || rootEl.nodeType !== 1) return 0;
    let removed = 0;
    cleanAttributes(rootEl);
    // Depth first, without recursion: a deep tree costs no stack.
    const stack = [rootEl];
    while (stack.length > 0) {
      const el = stack.pop();
      for (const child of Array.from(el.children)) {
        if (removable(child)) {
          child.remove();
          removed += 1;
          continue;
        }
        cleanAttributes(child);
        stack.push(child);
      }
      // A template's content is a tree of its own; templates go whole above.
    }
    return removed;
  }

  /**
   * The text parsed by the platform's parser (which runs nothing) and
   * cleaned. What XML does not allow goes first: the rasteriser draws the
   * document through SVG, which one pasted control character leaves blank.
   */
  function parseClean(text) {
    const Parser = root.DOMParser;
    const markup = String(text === undefined || text === null ? '' : text);
    const doc = new Parser().parseFromString(TextScan.xmlChars(markup), 'text/html');
    const removed = cleanTree(doc.documentElement);
    return { doc, removed };
  }

  function skeleton() {
    return '<!DOCTYPE html><html><head><meta charset="utf-8">' +
      '<meta http-equiv="Content-Security-Policy" content="' + POLICY.replace(/"/g, '&quot;') + '">' +
      '</head><body></body></html>';
  }

  // The cleaned text moved into a document that holds only our skeleton:
  // the slide's root attributes, head less its policies, body. Answers the
  // number of elements the cleaning removed.
  function fill(target, text) {
    const { doc: parsed, removed } = parseClean(text);
    const srcRoot = parsed.documentElement;
    for (const name of ['lang', 'class', 'style']) {
      if (srcRoot && srcRoot.hasAttribute(name)) target.documentElement.setAttribute(name, srcRoot.getAttribute(name));
    }
    if (parsed.body) {
      for (const attr of Array.from(parsed.body.attributes)) target.body.setAttribute(attr.name, attr.value);
    }
    if (parsed.head) {
      for (const child of Array.from(parsed.head.children)) {
        if (asciiLower(child.localName) === 'meta') continue;
        target.head.appendChild(target.adoptNode(child));
      }
    }
    if (parsed.body) {
      for (const child of Array.from(parsed.body.childNodes)) target.body.appendChild(target.adoptNode(child));
    }
    return removed;
  }

  /**
   * The cleaned text drawn in a new plain frame off screen: {frame, doc,
   * removed}. The frame belongs to the caller, who takes it out of the page.
   */
  function openPlainFrame(text, size) {
    const doc = root.document;
    const frame = doc.createElement('iframe');
    if (allowPlain) allowPlain(frame);
    const w = Math.max(1, Math.round(Number(size && size.w) || 1));
    const h = Math.max(1, Math.round(Number(size && size.h) || 1));
    frame.setAttribute('aria-hidden', 'true');
    frame.tabIndex = -1;
    frame.style.cssText = 'position:fixed;left:-9999px;top:0;width:' + w + 'px;height:' + h + 'px;border:0';
    doc.body.appendChild(frame);
    const target = frame.contentDocument;
    target.open();
    target.write(skeleton());
    target.close();
    const removed = fill(target, text);
    return { frame, doc: target, removed };
  }

  /**
   * The same document as text, for the host to draw in a view of its own:
   * {markup, removed}. Turned back into text it could parse into another
   * tree, which is why that view runs no script at all, whatever the
   * markup holds, besides the policy the markup carries.
   */
  function cleanMarkup(text) {
    const target = new root.DOMParser().parseFromString(skeleton(), 'text/html');
    const removed = fill(target, text);
    return { markup: '<!DOCTYPE html>' + target.documentElement.outerHTML, removed };
  }

  return Object.freeze({
    POLICY,
    unsafeUrl,
    cleanTree,
    parseClean,
    openPlainFrame,
    cleanMarkup,
    plainFramesAllowed: () => allowPlain !== null,
  });
});
