/* Page API, core: makes `window.__OVRA_SHELL__` with the command call, the
 * events and the application facts.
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
  const PromiseRef = Promise;
  const then = Promise.prototype.then;
  const defineProperty = Object.defineProperty;
  const freeze = Object.freeze;
  const isView = ArrayBuffer.isView;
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

  function toBase64(bytes) {
    let text = '';
    const step = 0x8000;
    for (let i = 0; i < bytes.length; i += step) {
      text += fromCharCode.apply(null, bytes.subarray(i, i + step));
    }
    return btoaRef(text);
  }

  function fromBase64(text) {
    const binary = atobRef(text);
    const bytes = new Uint8ArrayRef(binary.length);
    for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
    return bytes.buffer;
  }

  // "J" JSON text, "B" base64 bytes, "E" the host's sentence (rejected as
  // a bare string, the way commands report failure).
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
        resolve(fromBase64(body));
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
      if (bytes) message.bytes = toBase64(bytes);
      else message.args = args === undefined ? {} : args;
      let text;
      try {
        text = stringify(message);
      } catch (err) {
        reject(String(err && err.message ? err.message : err));
        return;
      }
      then.call(post(text), function (reply) {
        settle(reply, resolve, reject);
      }, function (err) {
        reject(String(err && err.message ? err.message : err));
      });
    });
  }

  // ---- events -----------------------------------------------------------

  const listeners = new MapRef();
  let nextId = 1;

  function listen(event, handler) {
    if (typeof handler !== 'function') return PromiseRef.reject('An event listener must be a function');
    const name = String(event);
    const id = nextId;
    nextId += 1;
    if (!listeners.has(name)) listeners.set(name, new MapRef());
    listeners.get(name).set(id, handler);
    return PromiseRef.resolve(function unlisten() {
      const set = listeners.get(name);
      if (set) set.delete(id);
    });
  }

  function once(event, handler) {
    let unlisten = null;
    const promise = listen(event, function (e) {
      if (unlisten) unlisten();
      handler(e);
    });
    then.call(promise, function (u) {
      unlisten = u;
    });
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

  // The host calls this to hand an event to the page.
  function deliver(event, payloadText) {
    const set = listeners.get(event);
    if (!set) return;
    for (const [id, handler] of Array.from(set)) {
      try {
        handler(freeze({ event: event, id: id, payload: parse(payloadText) }));
      } catch (err) {
        consoleError(err);
      }
    }
  }

  const app = freeze({
    getName: () => PromiseRef.resolve(FACTS.name),
    getVersion: () => PromiseRef.resolve(FACTS.version),
    getIdentifier: () => PromiseRef.resolve(FACTS.identifier),
  });

  const shell = {};
  defineProperty(shell, 'core', { value: freeze({ invoke: invoke }), enumerable: true });
  defineProperty(shell, 'event', {
    value: freeze({ listen: listen, once: once, emit: emit, emitTo: emitTo }),
    enumerable: true,
  });
  defineProperty(shell, 'app', { value: app, enumerable: true });
  defineProperty(shell, 'label', { value: FACTS.label, enumerable: true });
  defineProperty(shell, '__deliver', { value: deliver });
  defineProperty(window, GLOBAL, { value: shell, enumerable: false });
})();
