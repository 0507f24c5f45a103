/* Stream: a running talk shown to a room on the room's own devices, through
 * the relay on the account site.
 *
 * The presenter's session sends the deck once, as self-contained slide
 * pages, then the slide index at every move and what the presenter does
 * inside a slide; every device draws the slides at its own size. A watcher's
 * connection receives the same. The broadcast key in the presenter's
 * address is the session's only credential (no account token travels), the
 * audience code the watcher's; the two are never derived from each other.
 *
 * Facilitator slides never travel: the deck is gathered by walking the
 * running order with `get_slide`, which reads nothing else.
 *
 * Loads as a plain script (the global `Stream`) and as a module outside a
 * browser; the socket class is the global `WebSocket`, looked up at every
 * connection.
 */
(function (root, factory) {
  'use strict';
  const Stream = factory(root);
  if (typeof module === 'object' && module && module.exports) {
    module.exports = Stream;
  } else {
    root.Stream = Stream;
  }
})(typeof window !== 'undefined' ? window : globalThis, function (root) {
  'use strict';

  const PING_MS = 15000;
  const MAX_ATTEMPTS = 20;
  const OPEN = 1;
  const DEFAULT_SHAPE = Object.freeze({ mode: 'responsive', width: 1920, height: 1080 });

  const KEY = /^[A-Za-z0-9_-]{16,}$/;
  const CODE = /^[A-Za-z0-9]{5,16}$/;
  const WEB_ADDRESS = /^https?:\/\//i;

  const REFUSED = {
    4001: 'Something else is already presenting there.',
    4002: 'The relay rejected what this app sent.',
    4003: 'That destination has expired.',
    4004: 'That streaming address was not recognised.',
  };
  const GAVE_UP = 'Lost the connection and could not get it back.';
  const WATCHER_ENDS = { 4003: 'expired', 4004: 'unknown', 4005: 'full' };

  // Taken once, as the page loads. Through DeckIO only, which marks what
  // changes the deck.
  const bridge = root.DeckIO && typeof root.DeckIO.invoke === 'function' ? root.DeckIO : null;

  const READS_AT_ONCE = 4;
  // Where a gathered deck keeps its slides written out as JSON.
  const WRITTEN = typeof Symbol === 'function' ? Symbol('written') : '__written';

  function call(cmd, args) {
    if (bridge) return bridge.invoke(cmd, args);
    return Promise.reject(new Error('Streaming needs the desktop app.'));
  }

  function delayFor(attempt) {
    return Math.min(1000 * attempt, 8000);
  }

  // ---- addresses -----------------------------------------------------------

  // Literal IPv4 only, each part written plainly: "10.evil.example" is a
  // name anyone can point anywhere, and an address parser reads "010.0.0.5"
  // as 8.0.0.5.
  function ipv4(host) {
    const m = /^(0|[1-9]\d{0,2})\.(0|[1-9]\d{0,2})\.(0|[1-9]\d{0,2})\.(0|[1-9]\d{0,2})$/.exec(host);
    if (!m) return null;
    const parts = m.slice(1).map(Number);
    return parts.every((n) => n <= 255) ? parts : null;
  }

  // The host of "host:port", "[v6]:port" or a bare v6 literal, lower-cased.
  function hostOnly(hostPort) {
    const text = String(hostPort).toLowerCase();
    if (text.startsWith('[')) {
      const end = text.indexOf(']');
      return end === -1 ? text.slice(1) : text.slice(1, end);
    }
    const colon = text.indexOf(':');
    if (colon === -1 || text.indexOf(':', colon + 1) !== -1) return text;
    return text.slice(0, colon);
  }

  // Plain sockets go only to hosts on this machine or its network: a deck
  // sent unencrypted across the internet would put every slide on the wire.
  function isLocalHost(hostPort) {
    const host = hostOnly(hostPort);
    if (host === 'localhost' || host === '127.0.0.1' || host === '::1' || host.endsWith('.local')) return true;
    const v4 = ipv4(host);
    if (!v4) return false;
    return v4[0] === 10 || (v4[0] === 192 && v4[1] === 168) || (v4[0] === 172 && v4[1] >= 16 && v4[1] <= 31);
  }

  // The socket address on `origin` for `path`, or null when the origin is
  // plain and not local.
  function socketOn(origin, path) {
    if (typeof origin !== 'string' || origin.trim() === '') return null;
    const text = origin.trim();
    const secure = /^https:\/\//i.test(text);
    const host = text.replace(/^[A-Za-z][A-Za-z0-9+.-]*:\/\//, '').replace(/\/+$/, '');
    if (host === '') return null;
    if (!secure && !isLocalHost(host.split('/')[0])) return null;
    return (secure ? 'wss://' : 'ws://') + host + path;
  }

  function socketUrlFor(input, base) {
    const text = String(input === null || input === undefined ? '' : input).trim();
    if (text === '') return null;
    const hasScheme = WEB_ADDRESS.test(text);
    const at = /\/s\/([^/]+)\/?$/.exec(text);
    let key;
    if (at) key = at[1];
    else if (hasScheme) return null;
    else key = text;
    if (!KEY.test(key)) return null;
    const origin = hasScheme ? text.slice(0, at.index) : base;
    return socketOn(origin, '/ws/present/' + key);
  }

  function watchUrlFor(input, base) {
    let text = String(input === null || input === undefined ? '' : input).trim();
    if (text === '') return null;
    const cut = text.search(/[?#]/);
    if (cut !== -1) text = text.slice(0, cut);
    let code;
    let origin;
    const web = /^(https?):\/\/([^/]+)(\/.*)?$/i.exec(text);
    if (web) {
      // Most likely the presenter's private address: never turned into
      // anything usable here.
      const path = /^\/p\/([^/]+)\/?$/i.exec(web[3] || '');
      if (!path) return null;
      code = path[1];
      origin = web[1] + '://' + web[2];
    } else if (WEB_ADDRESS.test(text)) {
      return null;
    } else {
      const hosted = /^([A-Za-z0-9.-]+(?::\d+)?)\/p\/([^/]+)\/?$/i.exec(text);
      const bare = /^\/?p\/([^/]+)\/?$/i.exec(text);
      if (hosted) {
        code = hosted[2];
        origin = (isLocalHost(hosted[1]) ? 'http://' : 'https://') + hosted[1];
      } else if (bare) {
        code = bare[1];
        origin = base;
      } else if (/^[A-Za-z0-9]+$/.test(text)) {
        code = text;
        origin = base;
      } else {
        return null;
      }
    }
    if (!CODE.test(code)) return null;
    return socketOn(origin, '/ws/watch/' + code);
  }

  function positive(n) {
    return typeof n === 'number' && Number.isFinite(n) && n > 0;
  }

  // A deck that never left the default has no size record: responsive.
  function normaliseShape(size) {
    const s = size && typeof size === 'object' ? size : {};
    return {
      mode: s.mode === 'fixed' ? 'fixed' : 'responsive',
      width: positive(s.width) ? s.width : DEFAULT_SHAPE.width,
      height: positive(s.height) ? s.height : DEFAULT_SHAPE.height,
    };
  }

  // ---- the deck --------------------------------------------------------------

  async function gatherDeck(onProgress) {
    const total = await call('get_total_slides', {});
    const count = Number.isInteger(total) && total > 0 ? total : 0;
    const slides = new Array(count).fill('');
    const written = new Array(count).fill('""');
    // A few reads in flight, so that the host reads the next slide while the
    // last one is on its way here; each is reported, a step of its own,
    // before it is read, and written out for the message while the others
    // are read.
    let next = 0;
    const reader = async () => {
      while (next < count) {
        const index = next;
        next += 1;
        if (typeof onProgress === 'function') onProgress(index + 1, count);
        const html = await call('get_slide', { index });
        slides[index] = typeof html === 'string' ? html : '';
        written[index] = JSON.stringify(slides[index]);
      }
    };
    const readers = [];
    for (let k = 0; k < Math.min(READS_AT_ONCE, count); k += 1) {
      if (k > 0) await null;
      readers.push(reader());
    }
    await Promise.all(readers);
    let size = null;
    try {
      size = await call('get_slide_size', {});
    } catch (_) {
      // Streamed at the default shape.
    }
    const deck = { slides, shape: normaliseShape(size) };
    Object.defineProperty(deck, WRITTEN, { value: { slides: slides.slice(), written } });
    return deck;
  }

  // The "deck" message as JSON text: from the slides written out while they
  // were gathered, when the deck still holds exactly those, else afresh.
  function deckText(deck, given) {
    const kept = given && given[WRITTEN];
    const same = !!kept && kept.slides.length === deck.slides.length &&
      deck.slides.every((s, i) => s === kept.slides[i]);
    if (!same) return JSON.stringify({ type: 'deck', slides: deck.slides, shape: deck.shape });
    return '{"type":"deck","slides":[' + kept.written.join(',') + '],"shape":' + JSON.stringify(deck.shape) + '}';
  }

  // ---- sockets ---------------------------------------------------------------

  // One connection to the relay that reopens itself: `live` is the socket
  // of the moment, and every listener belongs to its own socket and does
  // nothing once that socket is replaced, so a late close of an old one can
  // neither end the new one's keep-alive nor start a second reconnection.
  function connection(socketUrl, events) {
    let live = null;
    let attempts = 0;
    let ended = false;
    let retry = null;

    function failed(conn, code) {
      if (conn.ping !== null) {
        clearInterval(conn.ping);
        conn.ping = null;
      }
      if (conn !== live || ended) return;
      if (events.closed(code)) {
        ended = true;
        return;
      }
      attempts += 1;
      if (attempts > MAX_ATTEMPTS) {
        ended = true;
        events.gaveUp();
        return;
      }
      events.reconnecting();
      retry = setTimeout(open, delayFor(attempts));
    }

    function open() {
      retry = null;
      if (ended) return;
      const conn = { socket: null, ping: null };
      live = conn;
      let socket;
      try {
        socket = new root.WebSocket(socketUrl);
      } catch (_) {
        // A socket the engine will not make fails like one that closed.
        Promise.resolve().then(() => failed(conn, 0));
        return;
      }
      conn.socket = socket;
      socket.onopen = () => {
        if (conn !== live || ended) {
          try {
            socket.close();
          } catch (_) {
            // It is going anyway.
          }
          return;
        }
        attempts = 0;
        if (events.keepAlive) {
          conn.ping = setInterval(() => {
            if (socket.readyState === OPEN) socket.send(JSON.stringify({ type: 'ping' }));
          }, PING_MS);
        }
        events.opened();
      };
      socket.onmessage = (e) => {
        if (conn === live && !ended && events.message) events.message(e ? e.data : undefined);
      };
      // The close that always follows an error does the handling.
      socket.onerror = () => {};
      socket.onclose = (e) => failed(conn, e && typeof e.code === 'number' ? e.code : 0);
    }

    return {
      open,
      isOpen: () => !!live && !!live.socket && live.socket.readyState === OPEN,
      send(message) {
        return this.sendText(JSON.stringify(message));
      },
      sendText(text) {
        if (!live || !live.socket || live.socket.readyState !== OPEN) return false;
        live.socket.send(text);
        return true;
      },
      end() {
        ended = true;
        if (retry !== null) {
          clearTimeout(retry);
          retry = null;
        }
        const conn = live;
        if (!conn) return;
        if (conn.ping !== null) {
          clearInterval(conn.ping);
          conn.ping = null;
        }
        if (conn.socket) {
          try {
            conn.socket.close();
          } catch (_) {
            // Closed already.
          }
        }
      },
    };
  }

  function tell(handler, ...args) {
    if (typeof handler !== 'function') return;
    try {
      handler(...args);
    } catch (_) {
      // A caller's trouble never stops the connection.
    }
  }

  // The presenter's side. The relay drops a room when its presenter leaves,
  // so every new connection hands over the deck and the slide again.
  function Session(socketUrl, handlers) {
    const on = handlers || {};
    let deck = null;
    // The deck message as it is sent, made once a deck and sent again as it
    // is after a reconnection.
    let deckMessage = null;
    let index = 0;
    let stopped = false;

    const link = connection(socketUrl, {
      keepAlive: true,
      opened() {
        tell(on.state, 'live');
        if (deck) {
          link.sendText(deckMessage);
          link.send({ type: 'slide', index });
        }
      },
      closed(code) {
        if (!Object.prototype.hasOwnProperty.call(REFUSED, code)) return false;
        tell(on.state, 'refused', REFUSED[code]);
        return true;
      },
      gaveUp: () => tell(on.state, 'refused', GAVE_UP),
      reconnecting: () => tell(on.state, 'reconnecting'),
    });

    const session = {
      send(given, shape) {
        const slides = Array.isArray(given) ? given : given && Array.isArray(given.slides) ? given.slides : [];
        const own = given && !Array.isArray(given) && given.shape !== undefined && given.shape !== null ? given.shape : null;
        deck = { slides: slides.slice(), shape: own !== null ? own : shape !== undefined ? shape : null };
        deckMessage = deckText(deck, Array.isArray(given) ? null : given);
        index = 0;
        if (!stopped) link.sendText(deckMessage);
      },
      show(at) {
        if (!Number.isInteger(at) || at < 0) return;
        index = at;
        if (!stopped) link.send({ type: 'slide', index });
      },
      // Never queued: applied after a reconnection it would hit a slide the
      // room has left.
      interact(event) {
        if (!stopped) link.send({ type: 'interact', event });
      },
      stop() {
        if (stopped) return;
        stopped = true;
        link.send({ type: 'end' });
        link.end();
        tell(on.state, 'stopped');
      },
      get index() {
        return index;
      },
    };
    link.open();
    return session;
  }

  const KINDS = ['click', 'keydown', 'input', 'change'];

  function wholeAtLeastZero(n) {
    return Number.isInteger(n) && n >= 0;
  }

  // A replayed interaction, rebuilt from the fields it may carry; null when
  // one of them is of the wrong kind.
  function interaction(event) {
    if (!event || typeof event !== 'object' || Array.isArray(event)) return null;
    if (!KINDS.includes(event.kind) || !Array.isArray(event.path) || !event.path.every(wholeAtLeastZero)) return null;
    const out = { kind: event.kind, path: event.path.slice() };
    for (const name of ['key', 'code', 'value']) {
      if (event[name] === undefined) continue;
      if (typeof event[name] !== 'string') return null;
      out[name] = event[name];
    }
    if (event.checked !== undefined) {
      if (typeof event.checked !== 'boolean') return null;
      out.checked = event.checked;
    }
    return out;
  }

  // A watcher. It sends nothing; what arrives in a broken or wrongly typed
  // form is ignored.
  function Audience(socketUrl, handlers) {
    const on = handlers || {};
    let left = false;

    function message(data) {
      if (typeof data !== 'string') return;
      let m;
      try {
        m = JSON.parse(data);
      } catch (_) {
        return;
      }
      if (!m || typeof m !== 'object' || Array.isArray(m)) return;
      switch (m.type) {
        case 'deck': {
          if (!Array.isArray(m.slides) || !m.slides.every((s) => typeof s === 'string')) return;
          const at = m.index === undefined || m.index === null ? 0 : m.index;
          if (!wholeAtLeastZero(at)) return;
          tell(on.deck, m.slides.slice(), at, normaliseShape(m.shape));
          return;
        }
        case 'slide':
          if (wholeAtLeastZero(m.index)) tell(on.slide, m.index);
          return;
        case 'interact': {
          const event = interaction(m.event);
          if (event) tell(on.interact, event);
          return;
        }
        case 'waiting':
        case 'ended':
          tell(on.state, m.type);
          return;
        default:
      }
    }

    const link = connection(socketUrl, {
      keepAlive: false,
      opened: () => tell(on.state, 'connected'),
      message,
      closed(code) {
        if (left) return true;
        if (!Object.prototype.hasOwnProperty.call(WATCHER_ENDS, code)) return false;
        tell(on.state, WATCHER_ENDS[code]);
        return true;
      },
      gaveUp: () => tell(on.state, 'lost'),
      reconnecting: () => tell(on.state, 'reconnecting'),
    });

    const audience = {
      leave() {
        if (left) return;
        left = true;
        link.end();
        tell(on.state, 'left');
      },
    };
    link.open();
    return audience;
  }

  return Object.freeze({
    PING_MS,
    MAX_ATTEMPTS,
    socketUrlFor,
    watchUrlFor,
    normaliseShape,
    isLocalHost,
    gatherDeck,
    Session,
    Audience,
  });
});
