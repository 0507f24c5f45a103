/* Page API, core: makes `window.__OVRA_SHELL__` with the command call, the
 * events, the windows (`window`, `webviewWindow`) and the application facts.
 *
 * The shell runs this at document start in the top frame of our own pages
 * only. It keeps the invoke key in this closure and captures every built-in
 * it uses before any page script runs, so nothing a page loads later can
 * read the key off a call.
 */
(function () {
  'use strict';
  const FACTS = __OVRA_FACTS__;
  const GLOBAL = '__OVRA_SHELL__';

  if (window.top !== window || window.location.origin !== FACTS.origin) return;
  if (Object.prototype.hasOwnProperty.call(window, GLOBAL)) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers[FACTS.channel];
  if (!channel || typeof channel.postMessage !== 'function') return;

  const post = channel.postMessage.bind(channel);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const atobRef = window.atob.bind(window);
  const btoaRef = window.btoa.bind(window);
  const fromCharCode = String.fromCharCode;
  const apply = Reflect.apply;
  // The platform's own base64 of byte arrays, where it has one.
  const nativeToBase64 = typeof Uint8Array.prototype.toBase64 === 'function' ? Uint8Array.prototype.toBase64 : null;
  const nativeFromBase64 = typeof Uint8Array.fromBase64 === 'function' ? Uint8Array.fromBase64 : null;
  const PromiseRef = Promise;
  const all = Promise.all.bind(Promise);
  const then = Promise.prototype.then;
  const defineProperty = Object.defineProperty;
  const freeze = Object.freeze;
  const isView = ArrayBuffer.isView;
  const keysOf = Object.keys;
  const ArrayBufferRef = ArrayBuffer;
  const Uint8ArrayRef = Uint8Array;
  const MapRef = Map;
  const consoleError = console.error.bind(console);
  const KEY = FACTS.key;

  function bytesOf(value) {
    if (value instanceof ArrayBufferRef) return new Uint8ArrayRef(value);
    if (isView(value)) return new Uint8ArrayRef(value.buffer, value.byteOffset, value.byteLength);
    return null;
  }

  // The program's one base64 encoder of bytes: the channel's, and the one
  // page modules call (`core.toBase64`) for bytes they must hand on as text.
  function toBase64(bytes) {
    if (nativeToBase64) return apply(nativeToBase64, bytes, []);
    let text = '';
    const step = 0x8000;
    for (let i = 0; i < bytes.length; i += step) {
      text += fromCharCode.apply(null, bytes.subarray(i, i + step));
    }
    return btoaRef(text);
  }

  // Files cross as base64 text: a number list of a 50 MB package is 200 MB
  // of text for both sides to write and read. A call's byte buffers are put
  // to the host piece by piece before the call, which then names them, and
  // a large answer is taken back piece by piece: no one turn of this page's
  // thread, or of the host's window thread, handles a whole file. The host
  // says how large a piece is; what this page gives up on half way it tells
  // the host to let go of.
  const PIECE_CHARS = FACTS.pieceChars;
  const PIECE = (PIECE_CHARS / 4) * 3;
  const PUT = 'channel|put';
  const TAKE = 'channel|take';
  const DROP = 'channel|drop';
  // Looked up at each use, so the script also loads in a window without
  // timers, as the page rules' checks give it.
  const later = (step, ms) => window.setTimeout(step, ms);
  let nextPut = 1;

  function unreadable() {
    return 'The host sent an answer this page cannot read';
  }

  function reasonOf(err) {
    return String(err && err.message ? err.message : err);
  }

  // Nothing waits on the host's answer: a page that cannot reach it any
  // more leaves nothing there either.
  function letGo(what) {
    then.call(post(stringify({ key: KEY, cmd: DROP, args: what })), noop, noop);
  }

  // Base64 text of at most one piece into `out` at `into`; the bytes written.
  function decodeInto(text, out, into) {
    if (nativeFromBase64) {
      const bytes = apply(nativeFromBase64, null, [text]);
      out.set(bytes, into);
      return bytes.length;
    }
    const binary = atobRef(text);
    for (let i = 0; i < binary.length; i += 1) out[into + i] = binary.charCodeAt(i);
    return binary.length;
  }

  // The text of a "B" answer, a slice at a time with a turn between slices.
  function decodeLater(text, done, failed) {
    const pad = text.endsWith('==') ? 2 : text.endsWith('=') ? 1 : 0;
    if (text.length % 4 !== 0) {
      failed(unreadable());
      return;
    }
    const out = new Uint8ArrayRef((text.length / 4) * 3 - pad);
    const chars = (PIECE / 3) * 4;
    let at = 0;
    let into = 0;
    function step() {
      try {
        into += decodeInto(text.slice(at, at + chars), out, into);
      } catch (_) {
        failed(unreadable());
        return;
      }
      at += chars;
      if (at < text.length) later(step, 0);
      else done(out.buffer);
    }
    step();
  }

  // A "P" answer: `count` bytes held by the host as `chars` characters of
  // base64, taken piece by piece.
  function takeLater(body, done, failedHere) {
    const parts = body.split(':');
    const id = Number(parts[0]);
    const count = Number(parts[1]);
    const chars = Number(parts[2]);
    if (parts.length !== 3 || !(id >= 0) || !(count >= 0) || !(chars >= 0)) {
      failedHere(unreadable());
      return;
    }
    function failed(reason) {
      letGo({ held: id });
      failedHere(reason);
    }
    let out;
    try {
      out = new Uint8ArrayRef(count);
    } catch (err) {
      failed(reasonOf(err));
      return;
    }
    let at = 0;
    let into = 0;
    function step() {
      then.call(post(stringify({ key: KEY, cmd: TAKE, args: { id: id, at: at } })), function (reply) {
        if (typeof reply !== 'string' || reply[0] !== 'T') {
          failed(typeof reply === 'string' && reply[0] === 'E' ? reply.slice(1) : unreadable());
          return;
        }
        const piece = reply.slice(1);
        try {
          into += decodeInto(piece, out, into);
        } catch (_) {
          failed(unreadable());
          return;
        }
        at += piece.length;
        if (piece.length > 0 && at < chars) step();
        else if (into === count) done(out.buffer);
        else failed(unreadable());
      }, function (err) {
        failed(reasonOf(err));
      });
    }
    step();
  }

  // Each buffer put to the host in pieces; `done` gets the put ids in order.
  // A put that fails lets go of every piece put before it.
  function putAll(buffers, done, failedHere) {
    const ids = [];
    let which = 0;
    let at = 0;
    function failed(reason) {
      letGo({ puts: ids });
      failedHere(reason);
    }
    function step() {
      if (which === buffers.length) {
        done(ids);
        return;
      }
      let message;
      let end;
      try {
        const bytes = buffers[which];
        if (at === 0) ids[ids.length] = nextPut++;
        end = Math.min(bytes.length, at + PIECE);
        const piece = toBase64(bytes.subarray(at, end));
        message = { call: stringify({ key: KEY, cmd: PUT, args: { id: ids[which] } }), bytes: [piece] };
      } catch (err) {
        failed(reasonOf(err));
        return;
      }
      then.call(post(message), function (reply) {
        if (typeof reply !== 'string' || reply[0] !== 'J') {
          failed(typeof reply === 'string' && reply[0] === 'E' ? reply.slice(1) : 'The host did not take the file');
          return;
        }
        at = end;
        if (at >= buffers[which].length) {
          which += 1;
          at = 0;
        }
        step();
      }, function (err) {
        failed(reasonOf(err));
      });
    }
    step();
  }

  // The byte buffers among an argument object's own values, and the rest;
  // null when there are none.
  function byteFields(args) {
    if (!args || typeof args !== 'object' || bytesOf(args)) return null;
    const names = keysOf(args);
    let found = null;
    for (let i = 0; i < names.length; i += 1) {
      const bytes = bytesOf(args[names[i]]);
      if (!bytes) continue;
      if (!found) found = { names: [], buffers: [], rest: {} };
      found.names[found.names.length] = names[i];
      found.buffers[found.buffers.length] = bytes;
    }
    if (!found) return null;
    for (let i = 0; i < names.length; i += 1) {
      if (!bytesOf(args[names[i]])) found.rest[names[i]] = args[names[i]];
    }
    return found;
  }

  // "J" JSON text, "B" base64 bytes, "P" bytes to take in pieces, "E" the
  // host's sentence (rejected as a bare string, the way commands report
  // failure).
  function settle(reply, resolve, reject) {
    if (typeof reply !== 'string' || reply.length === 0) {
      reject('The host sent no answer');
      return;
    }
    const body = reply.slice(1);
    switch (reply[0]) {
      case 'J':
        resolve(body.length === 0 ? null : parse(body));
        return;
      case 'B':
        decodeLater(body, resolve, reject);
        return;
      case 'P':
        takeLater(body, resolve, reject);
        return;
      case 'E':
        reject(body);
        return;
      default:
        reject('The host sent an answer this page cannot read');
    }
  }

  function invoke(cmd, args) {
    return new PromiseRef(function (resolve, reject) {
      const message = { key: KEY, cmd: String(cmd) };
      const bytes = bytesOf(args);
      const fields = bytes ? null : byteFields(args);
      if (bytes) message.bytes = toBase64(bytes);
      else if (fields) {
        message.args = fields.rest;
        message.binary = fields.names;
      } else message.args = args === undefined ? {} : args;
      function send(payload, failed) {
        let text;
        try {
          text = stringify(payload);
        } catch (err) {
          failed(reasonOf(err));
          return;
        }
        then.call(post(text), function (reply) {
          settle(reply, resolve, failed);
        }, function (err) {
          failed(reasonOf(err));
        });
      }
      if (!fields) {
        send(message, reject);
        return;
      }
      // The rest of the call is checked before a byte is put.
      try {
        stringify(message);
      } catch (err) {
        reject(reasonOf(err));
        return;
      }
      putAll(fields.buffers, function (ids) {
        message.pieces = ids;
        // A call the host refused before taking its pieces leaves them
        // behind; one it took them with has none left to let go.
        send(message, function (reason) {
          letGo({ puts: ids });
          reject(reason);
        });
      }, reject);
    });
  }

  // ---- events -----------------------------------------------------------
  //
  // The host hands a page only the events it listens for, so each listener
  // is made known to the host; the page keeps the handlers.

  const NOTICES = freeze({
    CREATED: 'ovra://created',
    CREATION_ERROR: 'ovra://creation-error',
    DESTROYED: 'ovra://destroyed',
    CLOSE_REQUESTED: 'ovra://close-requested',
    RESIZED: 'ovra://resized',
    FOCUS_CHANGED: 'ovra://focus-changed',
  });

  const listeners = new MapRef();
  let nextId = 1;

  function noop() {}

  function dropListener(name, id) {
    const set = listeners.get(name);
    return !!set && set.delete(id);
  }

  function listen(event, handler) {
    if (typeof handler !== 'function') return PromiseRef.reject('An event listener must be a function');
    const name = String(event);
    const id = nextId;
    nextId += 1;
    if (!listeners.has(name)) listeners.set(name, new MapRef());
    listeners.get(name).set(id, handler);
    function unlisten() {
      if (dropListener(name, id)) then.call(invoke('plugin:event|unlisten', { event: name, id: id }), noop, noop);
    }
    return then.call(invoke('plugin:event|listen', { event: name, id: id }), function () {
      return unlisten;
    }, function (err) {
      dropListener(name, id);
      throw err;
    });
  }

  function once(event, handler) {
    let unlisten = null;
    let fired = false;
    const promise = listen(event, function (e) {
      if (fired) return;
      fired = true;
      if (unlisten) unlisten();
      handler(e);
    });
    then.call(promise, function (u) {
      unlisten = u;
      if (fired) u();
    }, noop);
    return promise;
  }

  function emit(event, payload) {
    return invoke('plugin:event|emit', { event: String(event), payload: payload === undefined ? null : payload });
  }

  function emitTo(target, event, payload) {
    return invoke('plugin:event|emit_to', {
      target: String(target),
      event: String(event),
      payload: payload === undefined ? null : payload,
    });
  }

  function handOut(event, payload, windowLabel) {
    const set = listeners.get(event);
    if (!set) return;
    for (const [id, handler] of Array.from(set)) {
      try {
        handler(freeze({ event: event, id: id, payload: payload, windowLabel: windowLabel }));
      } catch (err) {
        consoleError(err);
      }
    }
  }

  // The host calls this to hand an event to the page.
  function deliver(event, payloadText, windowLabel) {
    handOut(String(event), parse(payloadText), windowLabel === undefined ? null : windowLabel);
  }

  // ---- windows ------------------------------------------------------------
  //
  // A handle names a window by its label; the operation acts on that window
  // and is checked against the grants of the window that calls it.

  function windowHandle(label) {
    const call = (op, args) => invoke('plugin:window|' + op, Object.assign({ label: label }, args));
    const scoped = (event, handler) =>
      listen(event, function (e) {
        if (e.windowLabel === label) handler(e);
      });
    const handle = {
      label: label,
      setTitle: (title) => call('set_title', { value: String(title) }),
      isFullscreen: () => call('is_fullscreen'),
      setFullscreen: (on) => call('set_fullscreen', { value: !!on }),
      close: () => call('close'),
      destroy: () => call('destroy'),
      minimize: () => call('minimize'),
      toggleMaximize: () => call('toggle_maximize'),
      isMaximized: () => call('is_maximized'),
      startDragging: () => call('start_dragging'),
      startResizeDragging: (direction) => call('start_resize_dragging', { value: direction }),
      setBackgroundColor: (color) => call('set_background_color', { value: color }),
      // No page may show, hide, focus or maximise a window outright; these
      // are here so that a caller hears the refusal instead of a type error.
      show: () => call('show'),
      hide: () => call('hide'),
      setFocus: () => call('set_focus'),
      maximize: () => call('maximize'),
      unmaximize: () => call('unmaximize'),
      unminimize: () => call('unminimize'),
      listen: scoped,
      once: function (event, handler) {
        let fired = false;
        let unlisten = null;
        const promise = scoped(event, function (e) {
          if (fired) return;
          fired = true;
          if (unlisten) unlisten();
          handler(e);
        });
        then.call(promise, function (u) {
          unlisten = u;
          if (fired) u();
        }, noop);
        return promise;
      },
      emit: emit,
      // Every close handler of the window answers the same request; the
      // window goes once all of them have run and none held it back. A
      // handler that fails keeps the window, so nothing unsaved is lost to
      // an error.
      onCloseRequested: (handler) => onCloseRequested(label, scoped, handle, handler),
      onResized: (handler) => scoped(NOTICES.RESIZED, handler),
      onFocusChanged: (handler) => scoped(NOTICES.FOCUS_CHANGED, handler),
    };
    return freeze(handle);
  }

  // The close handlers of each window, by label. One host listener per
  // window carries the request; it is dropped with the last handler, so a
  // window nobody asks about closes at once.
  const closeAsks = new MapRef();

  function askAll(label, entry, handle, e) {
    let prevented = false;
    let failed = false;
    const request = freeze({
      event: e.event,
      id: e.id,
      windowLabel: label,
      preventDefault: function () {
        prevented = true;
      },
      isPreventDefault: () => prevented,
    });
    const runs = Array.from(entry.handlers.values()).map((handler) =>
      then.call(then.call(PromiseRef.resolve(), () => handler(request)), noop, function (err) {
        failed = true;
        consoleError(err);
      }));
    then.call(all(runs), function () {
      if (!prevented && !failed) then.call(handle.destroy(), noop, consoleError);
    }, consoleError);
  }

  function onCloseRequested(label, scoped, handle, handler) {
    if (typeof handler !== 'function') return PromiseRef.reject('An event listener must be a function');
    let entry = closeAsks.get(label);
    if (!entry) {
      entry = { handlers: new MapRef(), ready: null, unlisten: null };
      closeAsks.set(label, entry);
    }
    const id = nextId;
    nextId += 1;
    entry.handlers.set(id, handler);
    if (!entry.ready) {
      const ready = scoped(NOTICES.CLOSE_REQUESTED, (e) => askAll(label, entry, handle, e));
      entry.ready = ready;
      then.call(ready, function (u) {
        entry.unlisten = u;
      }, function () {
        if (entry.ready === ready) entry.ready = null;
      });
    }
    return then.call(entry.ready, function () {
      return function unlisten() {
        if (!entry.handlers.delete(id) || entry.handlers.size > 0 || !entry.unlisten) return;
        const u = entry.unlisten;
        entry.unlisten = null;
        entry.ready = null;
        u();
      };
    }, function (err) {
      entry.handlers.delete(id);
      throw err;
    });
  }

  // A new window holding a web view. Its created or creation-error notice
  // comes once the host has answered, so listeners attached right after
  // `new WebviewWindow(...)` hear it.
  function WebviewWindow(label, options) {
    const name = String(label);
    const handle = windowHandle(name);
    const args = Object.assign({}, options, { label: name });
    then.call(invoke('plugin:webview|create_webview_window', args), function () {
      handOut(NOTICES.CREATED, null, name);
    }, function (err) {
      handOut(NOTICES.CREATION_ERROR, err, name);
    });
    return handle;
  }

  const current = windowHandle(FACTS.label);

  const app = freeze({
    getName: () => invoke('plugin:app|name', {}),
    getVersion: () => invoke('plugin:app|version', {}),
    getIdentifier: () => invoke('plugin:app|identifier', {}),
  });

  const shell = {};
  defineProperty(shell, 'core', {
    value: freeze({ invoke: invoke, toBase64: (bytes) => toBase64(bytesOf(bytes) || new Uint8ArrayRef(0)) }),
    enumerable: true,
  });
  defineProperty(shell, 'event', {
    value: freeze({ listen: listen, once: once, emit: emit, emitTo: emitTo, NOTICES: NOTICES }),
    enumerable: true,
  });
  defineProperty(shell, 'window', { value: freeze({ getCurrentWindow: () => current }), enumerable: true });
  defineProperty(shell, 'webviewWindow', {
    value: freeze({ WebviewWindow: WebviewWindow, getCurrentWebviewWindow: () => current }),
    enumerable: true,
  });
  defineProperty(shell, 'app', { value: app, enumerable: true });
  defineProperty(shell, 'label', { value: FACTS.label, enumerable: true });
  // What the canvas bridge the shell runs in slide frames greets the page
  // with; a slide never sees it.
  defineProperty(shell, 'canvasKey', { value: FACTS.canvasKey, enumerable: true });
  defineProperty(shell, '__deliver', { value: deliver });
  defineProperty(window, GLOBAL, { value: shell, enumerable: false });
})();
