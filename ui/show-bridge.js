/* ShowBridge: the show's relay inside a slide's frame, as one function.
 *
 * In a show the person's keys, pointer and presses land in the slide, a
 * page somebody else wrote, and the show has to hear them: Escape and the
 * keys that move the show must work whatever the slide's scripts do, and
 * a link's address opens only from a press the show saw. So the relay is
 * out of the slide's reach, as the canvas bridge is. In the program the
 * shell runs it in every frame from document start, in a script world of
 * its own: its listeners are the first of every frame, on globals no
 * script of the slide can see or replace, and a slide that stops every
 * event it gets still lets them through. In a slide that one of our pages
 * shows directly it greets the page with the shell's bridge key and a
 * message port, and stays silent until the page takes the port; from then
 * on every report and the page's replays cross that port, which no slide
 * script holds. In a plain browser, with no shell, main-viewer.js writes
 * it into the displayed copy instead, as the first script, with a key for
 * that copy alone.
 *
 * It reports only what the person did (trusted events): the keys pressed,
 * pointer movement, clicks on click actions and whether a press of the
 * pointer landed on that element first, plain clicks on nothing of the
 * slide's own, the interactions a broadcast carries, and once the effects
 * report. Whether the slide gave an element a press handler of its own it
 * learns from the press watch the copy runs first (main-viewer.js), by an
 * event the watch answers.
 *
 * Published as `ShowBridge` before main-viewer.js loads, which takes it.
 */
(function (root, bridge) {
  'use strict';
  if (typeof module === 'object' && module && module.exports) {
    module.exports = bridge;
  } else {
    root.ShowBridge = bridge;
  }
})(typeof window !== 'undefined' ? window : globalThis, (function () {
  'use strict';

  // Runs inside the frame, from its source text: it may use nothing outside
  // its own body, and never holds the text that closes a script element.
  // KEY marks the greeting; ORIGIN is that of the page that shows the
  // slide; makeScanner answers the effects scanner (an object with
  // scan(document)), or is null.
  function bridge(KEY, ORIGIN, makeScanner) {
    'use strict';
    const script = document.currentScript;
    if (script && script.parentNode) script.parentNode.removeChild(script);

    const win = window;
    const doc = document;
    if (win === win.top) return;
    const ancestors = win.location.ancestorOrigins;
    if (ancestors && (ancestors.length === 0 || ancestors[ancestors.length - 1] !== ORIGIN)) return;
    // A slide that one of our pages shows as its own frame, or a frame
    // inside such a slide, where a click can take the keys: that one only
    // relays keys and pointer movement. Not the frame's empty first page.
    const slide = win.parent === win.top && String(win.location.href) === 'about:srcdoc';
    if (!slide && win.parent === win.top) return;

    const apply = Reflect.apply;
    const topWin = win.top;
    const postToWindow = topWin.postMessage;
    const postToPort = win.MessagePort.prototype.postMessage;
    const channel = new win.MessageChannel();
    const port = channel.port1;
    const later = win.setTimeout.bind(win);
    const styleOf = win.getComputedStyle.bind(win);
    const Custom = win.CustomEvent;
    const Mouse = win.MouseEvent;
    const Keyboard = win.KeyboardEvent;
    const Plain = win.Event;

    // Until the page takes the port the frame is some other view of a slide
    // (the canvas, a thumbnail, the presenter's panes, an export): nothing
    // is listened to or sent.
    let active = false;

    function send(type, payload) {
      if (!active) return;
      try {
        apply(postToPort, port, [{ source: 'ovradeck-show', type, payload }]);
      } catch (_) {
        // The page may be gone; nothing to do.
      }
    }

    const on = (target, type, fn, capture) => target.addEventListener(type, (e) => {
      if (active && e.isTrusted) fn(e);
    }, capture);

    const isElement = (node) => !!node && node.nodeType === 1;

    function isEditable(node) {
      if (!isElement(node)) return false;
      const tag = node.tagName;
      return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || !!node.isContentEditable;
    }

    // What is typed into a password field never leaves the slide: a
    // broadcast would hand it to every watcher.
    const isSecret = (node) => isElement(node) && node.tagName === 'INPUT' && String(node.type).toLowerCase() === 'password';

    function pathOf(node) {
      const top = doc.documentElement;
      const path = [];
      let at = node;
      while (at && at !== top) {
        const parent = at.parentElement;
        if (!parent) return null;
        path.unshift(Array.prototype.indexOf.call(parent.children, at));
        at = parent;
      }
      return at === top ? path : null;
    }

    function interact(kind, target, extra) {
      if (isSecret(target)) return;
      const path = pathOf(target);
      if (!path) return;
      send('interact', Object.assign({ kind, path }, extra));
    }

    const actionOf = (node) => {
      let at = node;
      while (isElement(at) && !at.hasAttribute('data-od-action')) at = at.parentElement;
      return isElement(at) ? at : null;
    };

    // -- keys: every one the person presses, the slide's handlers still get it
    on(win, 'keydown', (e) => {
      send('key', {
        key: e.key, code: e.code, keyCode: e.keyCode, ctrlKey: e.ctrlKey, shiftKey: e.shiftKey, altKey: e.altKey,
        metaKey: e.metaKey, editable: isEditable(e.target),
      });
      if (slide) interact('keydown', e.target, { key: e.key, code: e.code });
    }, true);

    on(win, 'mousemove', () => send('pointer', {}), true);

    const greet = () => apply(postToWindow, topWin, [{ source: 'ovradeck-show', type: 'hello', key: KEY, nested: !slide },
      ORIGIN, [channel.port2]]);
    if (!slide) {
      port.onmessage = (e) => {
        const m = e.data;
        if (m && typeof m === 'object' && m.source === 'ovradeck-viewer' && m.type === 'welcome') active = true;
      };
      greet();
      return;
    }

    ['input', 'change'].forEach((kind) => on(win, kind, (e) => {
      const t = e.target;
      interact(kind, t, { value: t && t.value !== undefined ? t.value : undefined, checked: !!(t && t.checked) });
    }, true));

    // -- presses and clicks
    const CONTROLS = ['button', 'input', 'select', 'textarea', 'option', 'optgroup', 'label', 'summary', 'video', 'audio',
      'embed', 'object', 'iframe'];
    const ROLES = ['button', 'link', 'checkbox', 'radio', 'switch', 'tab', 'menuitem', 'menuitemcheckbox', 'menuitemradio',
      'option', 'slider', 'spinbutton', 'textbox', 'combobox', 'searchbox', 'treeitem'];
    const HANDLER_ATTRIBUTES = ['click', 'dblclick', 'mousedown', 'mouseup', 'pointerdown', 'pointerup', 'touchstart', 'touchend']
      .map((type) => 'on' + type);
    // A press that moved further than this between down and up is a drag.
    const DRAG_PX = 6;

    const roleOf = (node) => String(node.getAttribute('role') || '').trim().toLowerCase().split(/\s+/)[0];

    // Whether the slide's own script gave the element, or one above it, a
    // press handler: the press watch answers by cancelling the question.
    function hasScriptHandler(target) {
      const asked = new Custom('ovradeck-press-handler', { cancelable: true });
      try {
        target.dispatchEvent(asked);
      } catch (_) {
        return false;
      }
      return asked.defaultPrevented;
    }

    // The body and the root stand for the slide as a whole: a handler there
    // keeps a click only by cancelling it.
    function isSlidesOwn(target) {
      try {
        if (styleOf(target).cursor === 'pointer') return true;
      } catch (_) {
        // Not an element with a style: the walk decides.
      }
      const top = doc.documentElement;
      for (let at = target; isElement(at) && at !== top && at !== doc.body; at = at.parentElement) {
        const tag = at.localName;
        if (at.hasAttribute('data-od-action')) return true;
        if ((tag === 'a' || tag === 'area') && (at.hasAttribute('href') || at.hasAttribute('xlink:href'))) return true;
        if (CONTROLS.indexOf(tag) !== -1 || at.isContentEditable || ROLES.indexOf(roleOf(at)) !== -1) return true;
        if (HANDLER_ATTRIBUTES.some((name) => at.hasAttribute(name))) return true;
      }
      return hasScriptHandler(target);
    }

    // The press that a click ends: where the primary button went down, and
    // the click action the element there carried then.
    let press = null;
    on(win, 'pointerdown', (e) => {
      const action = e.button === 0 ? actionOf(e.target) : null;
      press = e.button === 0 ? { x: e.clientX, y: e.clientY, action, value: action ? action.getAttribute('data-od-action') : null } : null;
    }, true);

    let reached = null;
    on(win, 'click', (e) => {
      const from = press;
      press = null;
      reached = null;
      interact('click', e.target, {});
      const action = actionOf(e.target);
      if (action) {
        const value = action.getAttribute('data-od-action');
        // A click the keyboard made, or one whose press went down elsewhere
        // or on another action, is no press on this element.
        const pressed = e.detail > 0 && !!from && from.action === action && from.value === value;
        send('action', { action: value, pressed });
        // A link that carries an action does not also navigate.
        e.preventDefault();
        return;
      }
      if (e.button !== 0 || e.ctrlKey || e.metaKey || e.altKey) return;
      if (!from || Math.abs(e.clientX - from.x) + Math.abs(e.clientY - from.y) > DRAG_PX) return;
      const seen = { target: e.target, event: e, last: false };
      reached = seen;
      // Judged once every handler of this click has had its turn.
      later(() => {
        if (seen.last && !e.defaultPrevented && !isSlidesOwn(seen.target)) send('plain', {});
      }, 0);
    }, true);
    // On the window, where a click arrives last unless the slide kept it.
    on(win, 'click', (e) => {
      if (reached && reached.event === e) reached.last = true;
    }, false);

    // -- the effects report, once the slide's markup is all there
    function scanEffects() {
      try {
        const scanner = typeof makeScanner === 'function' ? makeScanner() : null;
        if (scanner) return scanner.scan(doc);
      } catch (_) {
        // A slide the scan trips over reports nothing.
      }
      return { hover: 0, active: 0, focus: 0, pointer: 0, selectors: [] };
    }

    // -- the presenter's interactions, repeated in this copy; what they
    // raise is no press of this person's and is not reported
    function replay(event) {
      if (!event || typeof event !== 'object' || !Array.isArray(event.path)) return;
      let node = doc.documentElement;
      for (let i = 0; i < event.path.length; i += 1) {
        node = node && node.children[event.path[i]];
        if (!node) return;
      }
      try {
        if (event.kind === 'click') {
          node.dispatchEvent(new Mouse('click', { bubbles: true, cancelable: true, view: win }));
        } else if (event.kind === 'keydown') {
          node.dispatchEvent(new Keyboard('keydown', { bubbles: true, cancelable: true, key: event.key, code: event.code }));
        } else if (event.kind === 'input' || event.kind === 'change') {
          if ('checked' in node) node.checked = !!event.checked;
          if ('value' in node) node.value = event.value;
          node.dispatchEvent(new Plain(event.kind, { bubbles: true }));
        }
      } catch (_) {
        // A replay that throws is the slide's own trouble.
      }
    }

    function addPointerStyle() {
      try {
        const style = doc.createElement('style');
        style.textContent = '[data-od-action]{cursor:pointer}';
        (doc.head || doc.documentElement).appendChild(style);
      } catch (_) {
        // The pointer cursor is a nicety.
      }
    }

    // The page takes the port with "welcome"; every later message on it is
    // a replay.
    port.onmessage = (e) => {
      const m = e.data;
      if (!m || typeof m !== 'object' || m.source !== 'ovradeck-viewer') return;
      if (active) {
        if (m.type === 'replay') replay(m.event);
        return;
      }
      if (m.type !== 'welcome') return;
      active = true;
      const loaded = () => {
        addPointerStyle();
        send('effects', { found: scanEffects() });
      };
      if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', loaded, { once: true });
      else loaded();
    };
    greet();
  }

  return bridge;
})());
