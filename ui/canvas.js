/* Canvas: the selection bridge that runs inside the sandboxed preview frame.
 *
 * The preview frame has scripts but no same-origin access: reading its
 * document from the editor would need same-origin, which is exactly what
 * would let a slide's script reach back into the editor and drive the host.
 * So the direction is inverted. A bridge in the frame does all hit-testing
 * and posts element descriptions and events out; the editor never touches
 * the frame's document.
 *
 * The bridge shares its frame with the slide's own scripts, which must not
 * be able to forge its reports nor read what marks them. In the program the
 * shell runs the bridge (canvas-bridge.js, `CanvasBridge`) in every frame
 * in a script world of its own, from before the slide's first byte: it
 * greets this page with the shell's canvas key and a message port, and
 * reports and commands cross only that port. The copy shown then carries
 * only the console hook. In a plain browser there is no shell: the copy
 * carries the bridge as its first script, with a key for that copy alone.
 */
(function (root, factory) {
  'use strict';
  const Canvas = factory(root);
  if (typeof module === 'object' && module && module.exports) {
    module.exports = Canvas;
  } else {
    root.Canvas = Canvas;
  }
})(typeof window !== 'undefined' ? window : globalThis, function (root) {
  'use strict';

  const TOKEN = /^[A-Za-z0-9_-]{16,128}$/;

  // Where the copy's first script goes: ahead of anything of the slide that
  // can run; in front of it all without the scan.
  function firstScriptAt(s) {
    const T = root.DeckTextScan;
    return T ? T.firstScriptAt(s) : 0;
  }

  function freshToken() {
    const bytes = new Uint8Array(16);
    root.crypto.getRandomValues(bytes);
    return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  }

  // Runs first in the copy, among the slide's own scripts: a sandboxed
  // frame's output reaches no console anyone can open, so every line and
  // uncaught error goes to the bridge, by an event on the window, and from
  // there to the editor's Console. It holds nothing a slide may not read.
  function consoleHook() {
    'use strict';
    const script = document.currentScript;
    if (script && script.parentNode) script.parentNode.removeChild(script);
    const win = window;
    const Custom = win.CustomEvent;
    const dispatch = win.dispatchEvent.bind(win);
    const stringify = JSON.stringify;
    const apply = Reflect.apply;
    const WITHHELD = 'A script on this slide threw an error. The preview is sandboxed, so the browser withholds its message and line.';
    const tell = (level, text) => {
      try {
        dispatch(new Custom('ovradeck-console', { detail: stringify({ level, text: text.slice(0, 2000) }) }));
      } catch (_) {
        // Nobody to tell.
      }
    };
    const textOf = (value) => {
      if (value instanceof Error) return value.name + ': ' + value.message;
      if (value !== null && typeof value === 'object') {
        try {
          const json = stringify(value);
          return json === undefined ? String(value) : json;
        } catch (_) {
          return String(value);
        }
      }
      return String(value);
    };
    const con = win.console;
    for (const level of ['log', 'info', 'warn', 'error', 'debug']) {
      const original = con && con[level];
      if (typeof original !== 'function') continue;
      con[level] = function (...args) {
        tell(level, args.map(textOf).join(' '));
        return apply(original, con, args);
      };
    }
    win.addEventListener('error', (e) => {
      if (!e.isTrusted) return;
      let text = e.error instanceof Error ? e.error.name + ': ' + e.error.message : String(e.message || '');
      if (text === '' || text === 'Script error.') text = WITHHELD;
      if (e.lineno) text += ' (line ' + e.lineno + ')';
      tell('error', text);
    });
    win.addEventListener('unhandledrejection', (e) => {
      if (!e.isTrusted) return;
      const reason = e.reason;
      const text = reason && typeof reason.message === 'string' ? reason.message : textOf(reason);
      tell('error', 'Unhandled rejection: ' + text);
    });
  }
  const CONSOLE_TAG = '<script>(' + consoleHook.toString() + ')();</script>';

  const bridge = root.CanvasBridge || (typeof require === 'function' ? require('./canvas-bridge.js') : null);
  if (typeof bridge !== 'function') throw new Error('canvas needs canvas-bridge to be loaded before it.');
  const SOURCE = '(' + bridge.toString() + ')';

  const MISPLACED = "This slide's markup would put the canvas's script where the slide could read it " +
    'instead of running it, so this copy of the slide is not shown.';

  const pageOrigin = () => (root.location && typeof root.location.origin === 'string' ? root.location.origin : 'null');

  // Whether the markup up to the end of the bridge's tag, read as the
  // frame's parser reads it, makes that tag the first element of the
  // document after html and head: then nothing of the slide (a script, a
  // handler, a frame, a drawing) ran before it, and its key is nowhere but
  // in a script that removes itself as it runs.
  function bridgePlaced(copy, at, tag, mark) {
    if (copy.indexOf(mark) !== copy.lastIndexOf(mark)) return false;
    const Parser = root.DOMParser;
    if (typeof Parser !== 'function') return true;
    const doc = new Parser().parseFromString(copy.slice(0, at + tag.length), 'text/html');
    const all = doc.getElementsByTagName('*');
    const script = all[2];
    return !!script && all[0] === doc.documentElement && all[1] === doc.head && script.localName === 'script' &&
      doc.getElementsByTagName('script').length === 1 && script.textContent === tag.slice(8, -9);
  }

  /** The display copy of a slide for a page without the shell: the bridge
   * as its first script, greeting the page with `token` (a fresh one when
   * none is given), then the console hook. Throws when the copy would not
   * run the bridge first. */
  function withBridge(html, token) {
    const s = typeof html === 'string' ? html : '';
    const mark = typeof token === 'string' && TOKEN.test(token) ? token : freshToken();
    const tag = '<script>' + SOURCE + '(' + JSON.stringify(mark) + ', ' + JSON.stringify(pageOrigin()) + ');</script>';
    const at = firstScriptAt(s);
    const copy = s.slice(0, at) + tag + CONSOLE_TAG + s.slice(at);
    if (!bridgePlaced(copy, at, tag, mark)) throw new Error(MISPLACED);
    return copy;
  }

  // The display copy where the shell runs the bridge: the console hook first.
  function withConsole(html) {
    const s = typeof html === 'string' ? html : '';
    const at = firstScriptAt(s);
    return s.slice(0, at) + CONSOLE_TAG + s.slice(at);
  }

  // ---- the controller, in the editor window ------------------------------------

  const own = (o, k) => Object.prototype.hasOwnProperty.call(o, k);
  const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
  const isNumber = (v) => typeof v === 'number' && Number.isFinite(v);
  const isString = (v) => typeof v === 'string';
  const isFlag = (v) => typeof v === 'boolean';
  const orNull = (test) => (v) => v === null || test(v);
  const isPath = (v) => Array.isArray(v) && v.length <= 256 && v.every((n) => Number.isInteger(n) && n >= 0);
  const isRect = (v) => isObject(v) && ['x', 'y', 'w', 'h'].every((k) => isNumber(v[k]));
  const COMPUTED = ['color', 'fontSize', 'fontFamily', 'fontWeight', 'fontStyle', 'textAlign', 'textDecoration', 'textTransform',
    'letterSpacing', 'lineHeight', 'paddingInlineStart', 'direction', 'transform', 'backgroundColor'];

  function isDescription(d, nested) {
    if (!isObject(d)) return false;
    if (!isString(d.id) || !isPath(d.path) || !isString(d.tag) || !isNumber(d.vmin)) return false;
    if (!isObject(d.computed) || !COMPUTED.every((k) => isString(d.computed[k]))) return false;
    if (!['role', 'group', 'alt', 'action', 'actionTip'].every((k) => orNull(isString)(d[k]))) return false;
    if (!isString(d.className) || !isString(d.text) || !isRect(d.rect) || !isRect(d.slide)) return false;
    if (!isObject(d.box) || !isNumber(d.box.w) || !isNumber(d.box.h)) return false;
    if (!Number.isInteger(d.childCount) || d.childCount < 0) return false;
    if (!Array.isArray(d.ancestors) || !d.ancestors.every((a) => isObject(a) && isString(a.id) && isString(a.tag) && orNull(isString)(a.role))) {
      return false;
    }
    if (own(d, 'also')) return !nested && Array.isArray(d.also) && d.also.every((one) => isDescription(one, true));
    return true;
  }

  const pathOnly = (p) => isObject(p) && isPath(p.path);
  const empty = (p) => isObject(p);

  // Keys for the objects on the slide that the frame passes up.
  const OBJECT_KEYS = new Set(['Delete', 'Backspace', 'd', 'c', 'x', 'v']);

  // What each report from the frame must look like to be acted on.
  const SHAPES = Object.freeze({
    ready: (p) => isObject(p) && Number.isInteger(p.elements) && p.elements >= 0,
    hover: (p) => p === null || isDescription(p, false),
    select: (p) => p === null || isDescription(p, false),
    editing: pathOnly,
    typing: pathOnly,
    'text-changed': (p) => pathOnly(p) && isString(p.html) && (!own(p, 'next') || isPath(p.next)) && (!own(p, 'addRow') || isFlag(p.addRow)),
    moved: (p) => isObject(p) && isNumber(p.dx) && isNumber(p.dy),
    'chart-edit': pathOnly,
    'diagram-edit': pathOnly,
    'equation-edit': pathOnly,
    contextmenu: (p) => isObject(p) && isNumber(p.x) && isNumber(p.y) && isFlag(p.editable) && isFlag(p.selected),
    wheel: (p) => isObject(p) && isNumber(p.dy) && isNumber(p.mode) && isNumber(p.x) && isNumber(p.y),
    'edit-result': (p) => isObject(p) && isString(p.command) && isFlag(p.ok),
    save: empty,
    undo: (p) => isObject(p) && isFlag(p.redo),
    present: (p) => isObject(p) && (p.key === 'F5' || p.key === 'F6') && isFlag(p.shift),
    escape: empty,
    'object-key': (p) => isObject(p) && OBJECT_KEYS.has(p.key),
    console: (p) => isObject(p) && ['log', 'info', 'warn', 'error', 'debug'].includes(p.level) && isString(p.text),
  });

  // Reports that change the slide or the deck, or start a show: they count
  // only when made by hand (createCanvas). The end of an edit counts for
  // the edit this controller saw open, which was.
  const BY_HAND = new Set(['editing', 'moved', 'chart-edit', 'diagram-edit', 'equation-edit', 'contextmenu', 'save', 'undo',
    'present', 'object-key']);
  // Reports of keys that ask something of the deck, not of the copy shown:
  // the objects a key acts on are the editor's selection, which outlives
  // the copy.
  const DECK_KEYS = new Set(['save', 'undo', 'present', 'object-key']);

  const samePath = (a, b) => isPath(a) && isPath(b) && a.length === b.length && a.every((n, i) => n === b[i]);
  const copyPath = (p) => p.slice();

  function labelOf(d) {
    const names = root.DeckNames;
    if (names && typeof names.friendly === 'function') return names.friendly(d.tag, d.role);
    return d.role ? d.tag + ' · ' + d.role : d.tag;
  }

  /** The editor's side of the bridge: receives what the frame reports,
   * draws the overlay and posts commands in. It never touches the frame's
   * document. It takes the port of a greeting that comes from the frame's
   * window, from an opaque origin, with the key of a copy it handed over
   * and not yet heard from; a report acts only when it comes over the port
   * of the copy last greeted, in the shape its type has. */
  function createCanvas(frame, overlay, options) {
    const opts = options || {};
    const doc = overlay.ownerDocument;
    const win = doc.defaultView;
    const now = () => Date.now();
    const call = (name, arg) => (typeof opts[name] === 'function' ? opts[name](arg) : undefined);

    // With the shell, its key marks every greeting; without, each copy has
    // a key of its own.
    const shell = root.__OVRA_SHELL__;
    const shellKey = shell && typeof shell.canvasKey === 'string' && TOKEN.test(shell.canvasKey) ? shell.canvasKey : null;
    // The keys of copies handed over and not yet heard from, oldest first.
    const awaited = [];
    let port = null;
    let expectLoads = 0;
    let selection = null;
    let ready = false;
    let editing = false;
    let editPathOpen = null;
    let restorePath = null;
    let restorePaths = null;
    let pendingEdit = null;
    let resumed = null;
    let hold = false;
    // Edits this controller asked the frame to open, each answered by one
    // "editing" report.
    let editsAsked = 0;

    function box(className) {
      const el = doc.createElement('div');
      el.className = className;
      el.style.display = 'none';
      overlay.appendChild(el);
      return el;
    }
    const hoverBox = box('canvas-hover-box');
    const selectBox = box('canvas-select-box');
    const label = box('canvas-select-label');
    const members = [];

    function place(el, rect) {
      if (!rect || !(rect.w > 0)) {
        el.style.display = 'none';
        return;
      }
      el.style.display = 'block';
      el.style.left = rect.x + 'px';
      el.style.top = rect.y + 'px';
      el.style.width = rect.w + 'px';
      el.style.height = rect.h + 'px';
    }

    function selectionsOf(sel) {
      return sel ? [sel].concat(Array.isArray(sel.also) ? sel.also : []) : [];
    }

    function paint() {
      const all = selectionsOf(selection);
      const several = all.length >= 2;
      while (members.length < (several ? all.length : 0)) members.push(box('canvas-select-box canvas-select-member'));
      members.forEach((el, i) => place(el, several && all[i] ? all[i].rect : null));
      let rect = selection ? selection.rect : null;
      if (several) {
        const rects = all.map((d) => d.rect).filter(Boolean);
        const x = Math.min(...rects.map((r) => r.x));
        const y = Math.min(...rects.map((r) => r.y));
        rect = { x, y, w: Math.max(...rects.map((r) => r.x + r.w)) - x, h: Math.max(...rects.map((r) => r.y + r.h)) - y };
      }
      selectBox.classList.toggle('canvas-select-union', several);
      place(selectBox, rect);
      if (!selection || !rect) {
        label.style.display = 'none';
        return;
      }
      label.textContent = several ? all.length + ' objects' : labelOf(selection);
      label.style.display = 'block';
      label.style.left = rect.x + 'px';
      label.style.top = (rect.y > 20 ? rect.y - 19 : rect.y + 2) + 'px';
    }

    function post(type, fields) {
      // Nothing goes to a document the editor did not load.
      if (!port) return;
      if (type === 'edit-path' || (type === 'set-editable' && fields && fields.enabled)) editsAsked += 1;
      try {
        port.postMessage(Object.assign({}, fields || {}, { source: 'ovradeck-editor', type }));
      } catch (_) {
        // A frame going away takes the command with it.
      }
    }

    // Copies on their way out, oldest first. Each is still heard for the
    // keys that ask something of the deck: pressed in the frame before the
    // next copy came, they are the person's. What a copy sends through its
    // port can come after the next copy has greeted (the greeting takes a
    // quicker road on a busy machine), so its port stays open until the
    // copy says it is gone, its last word.
    const leaving = [];
    const LEAVING_MAX = 8;

    function closePort(p) {
      p.onmessage = null;
      p.close();
    }

    // `keepKeys`: a copy that follows takes over the keys for the deck that
    // still wait for the person's press.
    function dropPort(keepKeys) {
      dropQueue(keepKeys);
      for (const p of leaving.splice(0)) closePort(p);
      if (port) closePort(port);
      port = null;
    }

    // Another copy takes the frame; the one shown keeps the keys until then.
    function retirePort() {
      dropQueue(true);
      if (!port) return;
      const was = port;
      port = null;
      leaving.push(was);
      if (leaving.length > LEAVING_MAX) closePort(leaving.shift());
      was.onmessage = (m) => {
        const d = m.data;
        if (!leaving.includes(was) || !isObject(d) || d.source !== 'ovradeck-canvas') return;
        if (d.type === 'gone') {
          leaving.splice(leaving.indexOf(was), 1);
          closePort(was);
        } else if (DECK_KEYS.has(d.type)) {
          onReport(d);
        }
      };
    }

    function dropHold() {
      if (!hold) return;
      hold = false;
      win.removeEventListener('pointerdown', onHoldPress, true);
    }

    function onHoldPress(e) {
      const t = e.target;
      if (t && t.closest && t.closest('.context-menu')) return;
      dropHold();
      post('release-edit');
    }

    function restore() {
      if (restorePaths && restorePaths.length >= 2) {
        post('select-paths', { paths: restorePaths });
        restorePaths = null;
        restorePath = null;
        return;
      }
      if (pendingEdit) {
        resumed = Object.assign({}, pendingEdit, { until: now() + 1500 });
        pendingEdit = null;
      } else if (resumed && now() > resumed.until) {
        resumed = null;
      }
      if (resumed) restorePath = copyPath(resumed.path);
      if (restorePath) {
        post('select-path', { path: restorePath });
        if (resumed) post('edit-path', Object.assign({ path: copyPath(resumed.path) }, resumed.caret ? { caret: resumed.caret } : {}));
        restorePath = null;
        return;
      }
      selection = null;
      paint();
      call('onSelect', null);
    }

    const HANDLERS = {
      ready() {
        ready = true;
        editing = false;
        editPathOpen = null;
        editsAsked = 0;
        // What the last copy hovered is gone with it.
        place(hoverBox, null);
        call('onReady');
        restore();
      },
      hover(p) {
        place(hoverBox, p ? p.rect : null);
      },
      select(p) {
        // The selection box says more than a hover box over the same thing,
        // and a hover box drawn before a relayout would be out of place.
        place(hoverBox, null);
        selection = p;
        paint();
        call('onSelect', p);
      },
      editing(p) {
        editing = true;
        editPathOpen = copyPath(p.path);
        refocus();
        call('onEditing', p);
      },
      typing(p) {
        call('onTyping', p);
      },
      'text-changed'(p) {
        // Only the end of an edit this controller saw open.
        if (!editing || !samePath(editPathOpen, p.path)) return;
        editing = false;
        editPathOpen = null;
        call('onTextChanged', p);
        if (p.next) {
          restorePath = copyPath(p.next);
          pendingEdit = { path: copyPath(p.next) };
          restorePaths = null;
          post('select-path', { path: copyPath(p.next) });
          post('edit-path', { path: copyPath(p.next) });
        }
      },
      moved(p) {
        call('onMoved', p);
      },
      'chart-edit'(p) {
        call('onChartEdit', p);
      },
      'diagram-edit'(p) {
        call('onDiagramEdit', p);
      },
      'equation-edit'(p) {
        call('onEquationEdit', p);
      },
      contextmenu(p) {
        const r = frame.getBoundingClientRect();
        if (p.editable && !hold) {
          hold = true;
          win.addEventListener('pointerdown', onHoldPress, true);
        }
        call('onContextMenu', { x: p.x + r.left, y: p.y + r.top, editable: p.editable, selected: p.selected });
      },
      wheel(p) {
        const r = frame.getBoundingClientRect();
        call('onWheel', { deltaY: p.dy, deltaMode: p.mode, clientX: p.x + r.left, clientY: p.y + r.top });
      },
      'edit-result'(p) {
        call('onEditResult', p);
      },
      save() {
        call('onSave');
      },
      undo(p) {
        call('onUndo', { redo: p.redo });
      },
      present(p) {
        call('onPresent', { key: p.key, shift: p.shift });
      },
      escape() {
        call('onEscape');
      },
      'object-key'(p) {
        call('onObjectKey', { key: p.key });
      },
      console(p) {
        call('onConsole', { level: p.level, text: p.text });
      },
    };

    // The person is at the frame: it holds the focus, and the window has
    // the short-lived activation that only a real press or key gives (in
    // the frame or on this page). A slide's own script makes neither.
    function byHand() {
      const activation = win.navigator && win.navigator.userActivation;
      return !!activation && activation.isActive === true && doc.activeElement === frame;
    }

    const asked = (type) => type === 'editing' && editsAsked > 0;

    // A browser that runs the slide in a process of its own tells this
    // page of the press (its activation, the frame's focus) by another
    // way than the port: the report it made can come first. So a report
    // that needs the hand waits for it, as long as a press stays news,
    // and the reports after it wait behind it, in their order.
    const HAND_WAIT_MS = 5000;
    const HAND_LOOK_MS = 20;
    // Reports not yet acted on, each with the time it came.
    const queue = [];
    let lookTimer = null;

    // What a copy reported is about that copy, unless it is a key for the
    // deck and a copy follows.
    function dropQueue(keepKeys) {
      const kept = keepKeys ? queue.filter((q) => DECK_KEYS.has(q.d.type)) : [];
      queue.length = 0;
      queue.push(...kept);
      if (kept.length) return;
      if (lookTimer !== null) clearTimeout(lookTimer);
      lookTimer = null;
    }

    function drain() {
      lookTimer = null;
      while (queue.length) {
        const { d, at } = queue[0];
        if (BY_HAND.has(d.type) && !asked(d.type) && !byHand()) {
          if (now() - at < HAND_WAIT_MS) {
            lookTimer = setTimeout(drain, HAND_LOOK_MS);
            return;
          }
          // No press came: not the person's.
          queue.shift();
          continue;
        }
        queue.shift();
        if (asked(d.type)) editsAsked -= 1;
        HANDLERS[d.type](d.payload);
      }
    }

    function onReport(d) {
      if (!isObject(d) || d.source !== 'ovradeck-canvas' || !isString(d.type)) return;
      if (!own(SHAPES, d.type) || !SHAPES[d.type](d.payload)) return;
      queue.push({ d, at: now() });
      if (lookTimer === null) drain();
    }

    // The bridge of a copy this controller handed over greets it once, with
    // the copy's key and the port it reports through. A greeting with any
    // other key, or a second one, is not the bridge of a copy of ours.
    function onGreeting(e) {
      if (!frame.contentWindow || e.source !== frame.contentWindow || e.origin !== 'null') return;
      const d = e.data;
      if (!isObject(d) || d.source !== 'ovradeck-canvas' || d.type !== 'hello' || !isString(d.key)) return;
      const given = e.ports && e.ports.length === 1 ? e.ports[0] : null;
      const at = awaited.indexOf(d.key);
      if (!given || at < 0) return;
      awaited.splice(0, at + 1);
      // The copy that greets has taken the place of the one shown.
      retirePort();
      port = given;
      port.onmessage = (m) => {
        if (port === given) onReport(m.data);
      };
      post('welcome');
    }

    // A load the editor started was announced by `withBridge`; any other
    // (the slide navigating itself) leaves the canvas deaf until the next.
    // Copies handed over in quick succession may each end in a load, or
    // only the last: each is counted, so none is taken for a stranger.
    function onLoad() {
      if (expectLoads > 0) {
        expectLoads -= 1;
        return;
      }
      if (!port) return;
      dropPort();
      editing = false;
      editPathOpen = null;
      editsAsked = 0;
      selection = null;
      place(hoverBox, null);
      paint();
      call('onSelect', null);
    }

    win.addEventListener('message', onGreeting);
    // The text open in the frame has the focus there, but this page may
    // still hold its own on the body: when the window is activated again
    // the keys would land here and never reach the text. It is given back
    // once the window's own focus handling is done, unless this page's
    // focus went somewhere of its own meanwhile (the menu of a right-click
    // in the text, which taking the focus away would close).
    const refocus = () => {
      if (!editing) return;
      setTimeout(() => {
        const held = doc.activeElement;
        if (held && held !== doc.body && held !== frame) return;
        if (editing && frame.contentWindow) frame.contentWindow.focus();
      }, 0);
    };
    win.addEventListener('focus', refocus);
    // The focus going into the frame may be the press a report waits for.
    // It is looked at once the blur is over: the engine is still moving
    // the focus while the window hears of it, and a dialog a report opens
    // there would have its focus taken back into the frame straight after
    // (typed keys, Escape too, would then go to the slide).
    const lookNow = () => {
      if (lookTimer === null) return;
      clearTimeout(lookTimer);
      lookTimer = setTimeout(drain, 0);
    };
    win.addEventListener('blur', lookNow);
    frame.addEventListener('load', onLoad);

    function keep(paths) {
      const list = paths.filter(isPath).map(copyPath);
      restorePath = list.length ? list[0] : null;
      restorePaths = list.length >= 2 ? list : null;
    }

    return Object.freeze({
      withBridge(html) {
        const key = shellKey || freshToken();
        const copy = shellKey ? withConsole(html) : withBridge(html, key);
        // What the copy on its way out still reports is not heard, but for
        // the keys for the deck.
        retirePort();
        awaited.push(key);
        if (awaited.length > 64) awaited.shift();
        expectLoads += 1;
        editsAsked = 0;
        return copy;
      },
      get selection() { return selection; },
      get selections() { return selectionsOf(selection); },
      get ready() { return ready; },
      selectParent() { post('select-parent'); },
      setSelectMode(enabled) { post('set-select-mode', { enabled: !!enabled }); },
      setPainting(enabled) { post('set-painting', { enabled: !!enabled }); },
      selectPath(path) { if (isPath(path)) post('select-path', { path: copyPath(path) }); },
      selectPaths(paths) { if (Array.isArray(paths)) post('select-paths', { paths: paths.filter(isPath).map(copyPath) }); },
      isEditing() { return editing; },
      resumeEditAt(path) { if (isPath(path)) pendingEdit = { path: copyPath(path), caret: 'end' }; },
      editPath(path) { if (isPath(path)) post('edit-path', { path: copyPath(path), caret: 'end' }); },
      keepPaths(paths) { keep(Array.isArray(paths) ? paths : []); },
      // A selection waits for the next copy.
      get keeping() { return restorePath !== null || restorePaths !== null; },
      keepSelection() {
        if (!selection) return;
        const all = selectionsOf(selection).filter((d) => isPath(d.path));
        keep(all.length >= 2 ? all.map((d) => d.path) : [selection.path]);
      },
      setEditable(enabled) { post('set-editable', { enabled: !!enabled }); },
      selectId(id) { if (isString(id)) post('select-id', { id }); },
      editCommand(command) {
        dropHold();
        post('edit-command', { command: String(command) });
      },
      resync() { post('resync'); },
      clear() {
        selection = null;
        place(hoverBox, null);
        paint();
        call('onSelect', null);
      },
      destroy() {
        dropHold();
        dropPort();
        win.removeEventListener('message', onGreeting);
        win.removeEventListener('focus', refocus);
        win.removeEventListener('blur', lookNow);
        frame.removeEventListener('load', onLoad);
        while (overlay.firstChild) overlay.removeChild(overlay.firstChild);
      },
    });
  }

  return Object.freeze({ withBridge, createCanvas });
});
