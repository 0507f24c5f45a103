/* RenderFrame: each slide run in a frame that cannot reach the program or the network.
 *
 * Exporting means running the slide, and in a frame of the program's own
 * origin its scripts would be one step from the host commands. So a slide
 * runs in a frame sandboxed with scripts and without same-origin access,
 * under a policy of its own that lets nothing load from outside: its
 * scripts cannot send out what they read. A small agent put first into the
 * slide's head does what needs the live document (settling, models,
 * describing, scanning, counting animations, the snapshot) and answers by
 * message. Every message from the frame is data from an untrusted source:
 * a slide script can post whatever it likes, a reply with the right mark
 * and id included, so an answer is only ever used as the data it claims to
 * be, and the snapshot is cleaned before anything draws it.
 */
(function (root, factory) {
  'use strict';
  const RenderFrame = factory(root);
  if (typeof module === 'object' && module && module.exports) {
    module.exports = RenderFrame;
  } else if (!Object.prototype.hasOwnProperty.call(root, 'RenderFrame')) {
    root.RenderFrame = RenderFrame;
  }
})(typeof window !== 'undefined' ? window : globalThis, function (root) {
  'use strict';

  const MARK = 'od-render';
  const AGENT_SCRIPTS = Object.freeze(['export-engine', 'text-scan', 'slide-read', 'slide-describe', 'slide-scan', 'render-ops',
    'model3d', 'render-agent']);
  const READY_MS = 15000;
  const DEFAULT_ANSWER_MS = 30000;
  const ANSWER_MS = Object.freeze({ settle: 30000, models: 20000, describe: 30000, scan: 20000, animations: 20000,
    snapshot: 30000 });
  const ERROR_CHARS = 300;
  // Below the program's origin: the deck's pictures an export copy names.
  const DECK_PICTURES = '/.deck/';

  /**
   * The frame's policy: nothing by default; scripts and styles inline or
   * from the program's own page files (the agent's), pictures, fonts and
   * media only from data and blob addresses, and pictures also from where
   * the export's copy names the deck's own. A policy that closed only
   * connections would let pictures, styles, fonts and media carry what a
   * script read out of the frame.
   */
  function framePolicy(origin) {
    const own = origin ? ' ' + origin : '';
    const pictures = origin ? ' ' + origin + DECK_PICTURES : '';
    return "default-src 'none'; script-src 'unsafe-inline'" + own + "; style-src 'unsafe-inline'" + own +
      '; img-src data: blob:' + pictures + '; font-src data: blob:; media-src data: blob:';
  }

  function pageBase() {
    try {
      return new URL('.', root.document.baseURI).href;
    } catch (_) {
      return '';
    }
  }

  // Scheme and host, written out: the address API names the origin of a
  // scheme of our own "null".
  function originOf(base) {
    try {
      const url = new URL(base);
      return url.host ? url.protocol + '//' + url.host : '';
    } catch (_) {
      return '';
    }
  }

  function attr(text) {
    return String(text).replace(/&/g, '&amp;').replace(/"/g, '&quot;');
  }

  /**
   * The agent's page files as text, fetched once per address. A frame with
   * a policy of its own no longer counts the program's origin as its
   * inherited policy's own, so the engine refuses the files by address;
   * the same files put in as inline scripts run.
   */
  const agentTexts = new Map();
  function loadAgent(base) {
    const from = base === undefined ? pageBase() : String(base);
    if (!agentTexts.has(from)) {
      const loading = Promise.all(AGENT_SCRIPTS.map(async (name) => {
        const response = await root.fetch(new URL(name + '.js', from).href);
        // A module this build does not have is left out; its steps say so.
        if (response.status === 404) return null;
        if (!response.ok) throw new Error('the export cannot load ' + name + '.js: ' + response.status);
        return response.text();
      }));
      // A failed load is tried again next time.
      loading.catch(() => agentTexts.delete(from));
      agentTexts.set(from, loading);
    }
    return agentTexts.get(from);
  }

  // An inline script ends at the first "</script": written "<\/script", it
  // reads the same in a string, a pattern or a comment.
  const inlineScript = (text) => '<script data-od-generated="export">' + String(text).replace(/<\/script/gi, '<\\/script') +
    '</script>';

  /**
   * The policy and the agent's scripts, as markup for a slide's head: the
   * scripts' texts when given (in AGENT_SCRIPTS order), else their addresses.
   * The scripts are marked as the program's own, so the loss scan does not
   * count them as the slide's.
   */
  function agentMarkup(base, texts) {
    const from = base === undefined ? pageBase() : String(base);
    let out = '<meta http-equiv="Content-Security-Policy" content="' + attr(framePolicy(originOf(from))) + '">';
    AGENT_SCRIPTS.forEach((name, i) => {
      if (texts) {
        if (typeof texts[i] === 'string') out += inlineScript(texts[i]);
        return;
      }
      let address;
      try {
        address = new URL(name + '.js', from).href;
      } catch (_) {
        address = from + name + '.js';
      }
      out += '<script data-od-generated="export" src="' + attr(address) + '"></script>';
    });
    return out;
  }

  /** The slide's markup with the agent first in its head, before any of its own scripts. */
  function withAgent(markup, base, texts) {
    const text = String(markup === undefined || markup === null ? '' : markup);
    const agent = agentMarkup(base, texts);
    const head = /<head\b[^>]*>/i.exec(text);
    if (head) {
      const at = head.index + head[0].length;
      return text.slice(0, at) + agent + text.slice(at);
    }
    const html = /<html\b[^>]*>/i.exec(text);
    if (html) {
      const at = html.index + html[0].length;
      return text.slice(0, at) + '<head>' + agent + '</head>' + text.slice(at);
    }
    // A slide that starts at its body would get its agent after its own scripts.
    const doctype = /^\s*<!doctype[^>]*>/i.exec(text);
    const at = doctype ? doctype[0].length : 0;
    return text.slice(0, at) + '<html><head>' + agent + '</head><body>' + text.slice(at) + '</body></html>';
  }

  function offScreen(frame, size) {
    const w = Math.max(1, Math.round(Number(size && size.w) || 1));
    const h = Math.max(1, Math.round(Number(size && size.h) || 1));
    frame.setAttribute('aria-hidden', 'true');
    frame.tabIndex = -1;
    frame.style.cssText = 'position:fixed;left:-9999px;top:0;width:' + w + 'px;height:' + h + 'px;border:0';
  }

  // A plain frame taken out of the page with its document emptied first:
  // nodes no script holds go at once, and with them the decoded pictures,
  // where the document itself waits for the collector.
  function dropPlain(frame) {
    try {
      const doc = frame.contentDocument;
      if (doc && doc.documentElement) doc.documentElement.textContent = '';
    } catch (_) {
      // A frame that lost its document has nothing to let go.
    }
    frame.remove();
  }

  function snapshotModule() {
    const S = root.Snapshot;
    if (!S || typeof S.openPlainFrame !== 'function') throw new Error('the export cannot read slides: the snapshot module did not load');
    return S;
  }

  /**
   * A render handle for the slide, once it has loaded in its sealed frame.
   * Options: baseUrl (where the agent's scripts are), readyMs, answerMs
   * (one answer time for every step, for checks).
   */
  function openIsolated(markup, size, options) {
    const o = options || {};
    const doc = root.document;
    const frame = doc.createElement('iframe');
    frame.setAttribute('sandbox', 'allow-scripts');
    offScreen(frame, size);
    const pending = new Map();
    const plainFrames = [];
    let nextId = 1;
    let closed = false;
    let markReady = null;
    const ready = new Promise((resolve) => { markReady = resolve; });
    let snapshot = null;

    function listener(event) {
      if (closed || event.source !== frame.contentWindow || event.source === null) return;
      const data = event.data;
      if (!data || typeof data !== 'object' || data.mark !== MARK) return;
      if (data.ready === true && !('id' in data)) {
        markReady();
        return;
      }
      const waiting = pending.get(data.id);
      if (!waiting) return;
      pending.delete(data.id);
      root.clearTimeout(waiting.timer);
      if (data.ok === true) waiting.resolve(data.result);
      else waiting.reject(new Error(typeof data.error === 'string' ? data.error.slice(0, ERROR_CHARS) : 'the slide frame failed'));
    }

    function request(op, args) {
      if (closed) return Promise.reject(new Error('the slide frame is closed'));
      const id = nextId++;
      const ms = o.answerMs !== undefined ? o.answerMs : (ANSWER_MS[op] || DEFAULT_ANSWER_MS);
      return new Promise((resolve, reject) => {
        const timer = root.setTimeout(() => {
          if (!pending.has(id)) return;
          pending.delete(id);
          reject(new Error('the slide frame did not answer: ' + op));
        }, ms);
        pending.set(id, { resolve, reject, timer });
        frame.contentWindow.postMessage({ mark: MARK, id, op, args: args || {} }, '*');
      });
    }

    function close() {
      if (closed) return;
      closed = true;
      root.removeEventListener('message', listener);
      for (const [, waiting] of pending) {
        root.clearTimeout(waiting.timer);
        waiting.reject(new Error('the slide frame was closed'));
      }
      pending.clear();
      for (const plain of plainFrames.splice(0)) dropPlain(plain);
      frame.remove();
    }

    // The live frame is read once, as text, and never again.
    let snapshotText = null;
    function textOf() {
      if (!snapshotText) {
        snapshotText = request('snapshot').then((text) => {
          if (typeof text !== 'string') throw new Error('the slide frame sent no snapshot');
          return text;
        });
      }
      return snapshotText;
    }

    function documentOf() {
      if (!snapshot) {
        snapshot = textOf().then((text) => {
          if (closed) throw new Error('the slide frame was closed');
          const plain = snapshotModule().openPlainFrame(text, size);
          plainFrames.push(plain.frame);
          return plain.doc;
        });
      }
      return snapshot;
    }

    const handle = {
      frame,
      isolated: true,
      settle: () => request('settle'),
      models: () => request('models'),
      describe: (args) => request('describe', args),
      scan: () => request('scan'),
      // A function cannot cross into the frame: the counts are the agent's own.
      inspect: () => request('animations'),
      document: documentOf,
      // The same snapshot as text, not yet cleaned, for a reader that draws
      // it elsewhere.
      snapshot: textOf,
      close,
      abandon: close,
    };

    return loadAgent(o.baseUrl).then((texts) => new Promise((resolve, reject) => {
      root.addEventListener('message', listener);
      frame.srcdoc = withAgent(markup, o.baseUrl, texts);
      doc.body.appendChild(frame);
      const timer = root.setTimeout(() => {
        close();
        reject(new Error('the slide did not load'));
      }, o.readyMs !== undefined ? o.readyMs : READY_MS);
      ready.then(() => {
        root.clearTimeout(timer);
        if (closed) reject(new Error('the slide frame was closed'));
        else resolve(handle);
      });
    }));
  }

  /** The markup drawn in a plain frame with nothing in it run. */
  function openStatic(markup, size) {
    try {
      const plain = snapshotModule().openPlainFrame(markup, size);
      const close = () => dropPlain(plain.frame);
      return Promise.resolve({
        frame: plain.frame,
        isolated: false,
        document: () => Promise.resolve(plain.doc),
        close,
        abandon: close,
      });
    } catch (err) {
      return Promise.reject(err);
    }
  }

  /** What the describe pass takes: {isolated, open, openStatic}. */
  function renderer(options) {
    const o = options || {};
    return {
      isolated: true,
      open: (markup, size) => openIsolated(markup, size, o),
      openStatic,
    };
  }

  return Object.freeze({
    MARK,
    FRAME_POLICY: framePolicy(originOf(pageBase())),
    AGENT_SCRIPTS,
    framePolicy,
    renderer,
    openIsolated,
    openStatic,
    agentMarkup,
    withAgent,
    loadAgent,
  });
});
