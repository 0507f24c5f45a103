'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');

const CONTENT = "A frame may not be given content without a sandbox that withholds the application's origin: ";
const SANDBOX = "A frame's sandbox may not allow the application's origin.";
const MARKUP = "Markup may not bring in a frame without a sandbox that withholds the application's origin, " +
  'or an object or embed element: ';

const LIMIT = { timeout: 60000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

async function guardPage() {
  const opened = await browser.open('/fixtures/frame-guard.html');
  await opened.page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
  return opened;
}

test('frames the parser met are judged as the page loads', LIMIT, async () => {
  const { page, consoleLines } = await guardPage();
  const seen = await page.evaluate(() => ({
    parsed: !!document.getElementById('parsed'),
    kept: !!document.getElementById('kept'),
    inShadow: !!document.getElementById('declarative').shadowRoot.getElementById('in-shadow'),
    inLateShadow: !!document.getElementById('late').shadowRoot.getElementById('in-late-shadow'),
    inLastShadow: !!document.getElementById('last').shadowRoot.getElementById('in-last-shadow'),
    whileParsed: window.__framesInShadows,
    violations: FrameGuard.violations(),
  }));
  // A declarative shadow root is swept with the document when the parser
  // hands it over filled, and watched on its own when the engine attaches it
  // first and streams its children in (newer Chromium does): either way the
  // frame inside it is judged and removed. One whose host was handed over
  // before the root was attached is found at the parser's next step (gone
  // by the time a later script runs), or when the parse ends.
  const shadowWhere = seen.violations[1] && seen.violations[1].where;
  assert.ok(['document (shadow root)', 'shadow root'].includes(shadowWhere), 'shadow frame seen as ' + shadowWhere);
  assert.deepEqual(seen, {
    parsed: false,
    kept: true,
    inShadow: false,
    inLateShadow: false,
    inLastShadow: false,
    whileParsed: [[], []],
    violations: [
      { where: 'document', why: 'no sandbox attribute', srcdoc: true, id: 'parsed' },
      { where: shadowWhere, why: 'no sandbox attribute', srcdoc: true, id: 'in-shadow' },
      { where: 'document (shadow root)', why: 'no sandbox attribute', srcdoc: true, id: 'in-late-shadow' },
      { where: 'document (shadow root)', why: 'no sandbox attribute', srcdoc: true, id: 'in-last-shadow' },
    ],
  });
  const guardLines = consoleLines.filter((l) => l.type === 'error' && l.text.startsWith('[frame-guard]'));
  assert.deepEqual(guardLines.map((l) => l.text), [
    '[frame-guard] document: no sandbox attribute',
    '[frame-guard] ' + shadowWhere + ': no sandbox attribute',
    '[frame-guard] document (shadow root): no sandbox attribute',
    '[frame-guard] document (shadow root): no sandbox attribute',
  ]);
  await page.close();
});

test('script routes that would give an unsafe frame content are refused', LIMIT, async () => {
  const { page } = await guardPage();
  const rows = await page.evaluate(() => {
    const attempt = (fn) => {
      const before = FrameGuard.violations().length;
      try {
        fn();
        return { threw: null, recorded: FrameGuard.violations().slice(before) };
      } catch (e) {
        return { threw: e.message, recorded: FrameGuard.violations().slice(before) };
      }
    };
    const frame = (sandbox) => {
      const f = document.createElement('iframe');
      if (sandbox !== undefined) f.sandbox.value = sandbox;
      f.id = 'f';
      return f;
    };
    return {
      srcdocWithoutSandbox: attempt(() => { frame().srcdoc = '<p>slide</p>'; }),
      srcWithoutSandbox: attempt(() => { frame().src = 'slide.html'; }),
      srcdocSameOrigin: attempt(() => { frame('allow-scripts allow-same-origin').srcdoc = '<p>slide</p>'; }),
      srcdocCapitals: attempt(() => { frame('ALLOW-SAME-ORIGIN').srcdoc = '<p>slide</p>'; }),
      emptySrcdoc: attempt(() => { frame().srcdoc = ''; }),
      blankSrc: attempt(() => { frame().src = 'about:blank'; }),
      emptySandboxSrcdoc: attempt(() => { frame('').srcdoc = '<p>slide</p>'; }),
      sandboxThenSrcdoc: attempt(() => {
        const f = frame();
        f.setAttribute('sandbox', 'allow-scripts');
        f.srcdoc = '<p>slide</p>';
        f.setAttribute('srcdoc', '<p>again</p>');
      }),
      setSandboxSameOrigin: attempt(() => { frame().setAttribute('sandbox', 'allow-scripts allow-same-origin'); }),
      setSandboxCapitals: attempt(() => { frame('allow-scripts').setAttribute('SANDBOX', 'Allow-Same-Origin'); }),
      setSrcdocWithoutSandbox: attempt(() => { frame().setAttribute('SrcDoc', '<p>slide</p>'); }),
      setSrcWithoutSandbox: attempt(() => { frame().setAttribute('src', 'slide.html'); }),
      setBlankSrc: attempt(() => { frame().setAttribute('src', 'about:blank'); }),
      otherElements: attempt(() => {
        const d = document.createElement('div');
        d.setAttribute('sandbox', 'allow-same-origin');
        d.setAttribute('srcdoc', 'x');
      }),
    };
  });
  const refused = (message, where, why) => ({
    threw: message,
    recorded: [{ where, why, srcdoc: false, id: 'f' }],
  });
  const passed = { threw: null, recorded: [] };
  const sameOrigin = (value) => "sandbox allows the application's origin (" + value + ')';
  assert.deepEqual(rows, {
    srcdocWithoutSandbox: refused(CONTENT + 'no sandbox attribute.', 'iframe.srcdoc', 'no sandbox attribute'),
    srcWithoutSandbox: refused(CONTENT + 'no sandbox attribute.', 'iframe.src', 'no sandbox attribute'),
    srcdocSameOrigin: refused(CONTENT + sameOrigin('allow-scripts allow-same-origin') + '.', 'iframe.srcdoc',
      sameOrigin('allow-scripts allow-same-origin')),
    srcdocCapitals: refused(CONTENT + sameOrigin('ALLOW-SAME-ORIGIN') + '.', 'iframe.srcdoc', sameOrigin('ALLOW-SAME-ORIGIN')),
    emptySrcdoc: passed,
    blankSrc: passed,
    emptySandboxSrcdoc: passed,
    sandboxThenSrcdoc: passed,
    setSandboxSameOrigin: refused(SANDBOX, 'setAttribute(sandbox)',
      "sandbox would allow the application's origin (allow-scripts allow-same-origin)"),
    setSandboxCapitals: refused(SANDBOX, 'setAttribute(sandbox)',
      "sandbox would allow the application's origin (Allow-Same-Origin)"),
    setSrcdocWithoutSandbox: refused(CONTENT + 'no sandbox attribute.', 'setAttribute(srcdoc)', 'no sandbox attribute'),
    setSrcWithoutSandbox: refused(CONTENT + 'no sandbox attribute.', 'setAttribute(src)', 'no sandbox attribute'),
    setBlankSrc: passed,
    otherElements: passed,
  });
  await page.close();
});

test('a refused frame is left without the refused content or sandbox', LIMIT, async () => {
  const { page } = await guardPage();
  const left = await page.evaluate(() => {
    const f = document.createElement('iframe');
    try { f.srcdoc = '<p>slide</p>'; } catch (_) { /* refused */ }
    const g = document.createElement('iframe');
    g.setAttribute('sandbox', 'allow-scripts');
    try { g.setAttribute('sandbox', 'allow-scripts allow-same-origin'); } catch (_) { /* refused */ }
    return [f.hasAttribute('srcdoc'), g.getAttribute('sandbox')];
  });
  assert.deepEqual(left, [false, 'allow-scripts']);
  await page.close();
});

test('frames that arrive by other routes are removed and recorded', LIMIT, async () => {
  const { page, consoleLines } = await guardPage();
  const tick = () => new Promise((r) => setTimeout(r, 0));
  const rows = await page.evaluate(async () => {
    const stage = document.getElementById('stage');
    const settle = () => new Promise((r) => setTimeout(r, 0));
    const after = async (fn) => {
      const before = FrameGuard.violations().length;
      const subject = await fn();
      await settle();
      return {
        present: subject.isConnected,
        recorded: FrameGuard.violations().slice(before).map((v) => [v.where, v.why, v.srcdoc, v.id]),
        attributes: [subject.hasAttribute('srcdoc'), subject.hasAttribute('src')],
      };
    };
    return {
      markup: await after(() => {
        stage.innerHTML = '<div><iframe id="m" srcdoc="<p>x</p>"></iframe></div>';
        return stage.querySelector('#m');
      }),
      emptyFrame: await after(() => stage.appendChild(document.createElement('iframe'))),
      safeFrame: await after(() => {
        const f = document.createElement('iframe');
        f.setAttribute('sandbox', 'allow-scripts');
        f.srcdoc = '<p>fine</p>';
        return stage.appendChild(f);
      }),
      tokenList: await after(async () => {
        const f = document.createElement('iframe');
        f.id = 't';
        f.setAttribute('sandbox', 'allow-scripts');
        f.srcdoc = '<p>fine</p>';
        stage.appendChild(f);
        await settle();
        f.sandbox.add('allow-same-origin');
        return f;
      }),
      sandboxRemoved: await after(async () => {
        const f = document.createElement('iframe');
        f.id = 'r';
        f.setAttribute('sandbox', 'allow-scripts');
        stage.appendChild(f);
        await settle();
        f.removeAttribute('sandbox');
        return f;
      }),
      attachedShadow: await after(() => {
        const host = stage.appendChild(document.createElement('div'));
        const root = host.attachShadow({ mode: 'closed' });
        const f = document.createElement('iframe');
        f.id = 's';
        return root.appendChild(f);
      }),
      openShadowArriving: await after(() => {
        const host = document.createElement('div');
        const root = host.attachShadow({ mode: 'open' });
        const f = document.createElement('iframe');
        f.id = 'o';
        root.appendChild(f);
        stage.appendChild(host);
        return f;
      }),
      declarativeShadowLater: await after(() => {
        const root = document.getElementById('declarative').shadowRoot;
        const f = document.createElement('iframe');
        f.id = 'd';
        return root.getElementById('shadow-stage').appendChild(f);
      }),
    };
  });
  await tick();
  assert.deepEqual(rows, {
    markup: { present: false, recorded: [['document', 'no sandbox attribute', true, 'm']], attributes: [false, false] },
    emptyFrame: { present: false, recorded: [['document', 'no sandbox attribute', false, '']], attributes: [false, false] },
    safeFrame: { present: true, recorded: [], attributes: [true, false] },
    tokenList: {
      present: false,
      recorded: [['document: attribute changed', "sandbox allows the application's origin (allow-scripts allow-same-origin)", true, 't']],
      attributes: [false, false],
    },
    sandboxRemoved: { present: false, recorded: [['document: attribute changed', 'no sandbox attribute', false, 'r']], attributes: [false, false] },
    attachedShadow: { present: false, recorded: [['shadow root', 'no sandbox attribute', false, 's']], attributes: [false, false] },
    openShadowArriving: { present: false, recorded: [['document (shadow root)', 'no sandbox attribute', false, 'o']], attributes: [false, false] },
    declarativeShadowLater: { present: false, recorded: [['shadow root', 'no sandbox attribute', false, 'd']], attributes: [false, false] },
  });
  assert.ok(consoleLines.some((l) => l.type === 'error' && l.text === '[frame-guard] document: attribute changed: ' +
    "sandbox allows the application's origin (allow-scripts allow-same-origin)"));
  await page.close();
});

test('the exemption for a plain frame goes to the export\'s snapshot module alone', LIMIT, async () => {
  const { page } = await guardPage();
  const seen = await page.evaluate(async () => {
    const load = (src, text) => new Promise((resolve) => {
      const s = document.createElement('script');
      if (src) {
        s.src = src;
        s.onload = resolve;
      } else {
        s.textContent = text;
      }
      document.head.appendChild(s);
      if (!src) resolve();
    });
    const before = FrameGuard.violations().length;
    // An early script, inline or from a file of its own, asks first.
    window.__early = FrameGuard.takeAllowPlain();
    await load(null, 'window.__inline = FrameGuard.takeAllowPlain();');
    const f = document.createElement('iframe');
    f.id = 'snapshot';
    let threw = null;
    try {
      f.srcdoc = '<p>inert snapshot</p>';
    } catch (e) {
      threw = e.message;
    }
    await load('../text-scan.js');
    await load('../snapshot.js');
    const frame = Snapshot.openPlainFrame('<p>a slide</p>', { w: 10, h: 10 });
    await new Promise((r) => setTimeout(r, 0));
    const out = {
      early: window.__early,
      inline: window.__inline,
      threw,
      snapshotHasIt: Snapshot.plainFramesAllowed(),
      kept: frame.frame.isConnected,
      after: FrameGuard.takeAllowPlain(),
      plainFrames: FrameGuard.plainFrames(),
      recorded: FrameGuard.violations().length - before,
    };
    frame.frame.remove();
    return out;
  });
  assert.deepEqual(seen, {
    early: null, inline: null, threw: CONTENT + 'no sandbox attribute.', snapshotHasIt: true, kept: true, after: null,
    plainFrames: 1, recorded: 1,
  });
  await page.close();
});

// A frame that reached our origin says so on the page: what the markup
// below would make it do.
const REACHING = '<script>try { parent.__reached.push(typeof parent.FrameGuard); } catch (e) {}</script>';

test('markup that makes closed shadow roots is refused when it would bring in an unsafe frame', LIMIT, async () => {
  const { page } = await guardPage();
  const rows = await page.evaluate(async (reaching) => {
    window.__reached = [];
    const stage = document.getElementById('stage');
    const closed = (inner) => '<div><template shadowrootmode="closed">' + inner + '</template></div>';
    const unsafe = '<iframe srcdoc="' + reaching.replace(/"/g, '&quot;') + '"></iframe>';
    const attempt = (fn) => {
      const before = FrameGuard.violations().length;
      let threw = null;
      try {
        fn();
      } catch (e) {
        threw = e.message;
      }
      return { threw, recorded: FrameGuard.violations().slice(before).map((v) => [v.where, v.why]) };
    };
    const shadowHost = stage.appendChild(document.createElement('div'));
    const shadow = shadowHost.attachShadow({ mode: 'open' });
    const out = {
      element: attempt(() => stage.setHTMLUnsafe(closed(unsafe))),
      shadowRoot: attempt(() => shadow.setHTMLUnsafe(closed(unsafe))),
      parsed: attempt(() => {
        const doc = Document.parseHTMLUnsafe(closed(unsafe));
        stage.appendChild(doc.body.firstChild);
      }),
      nested: attempt(() => stage.setHTMLUnsafe(closed('<template>' + closed('<object data="x.html"></object>') + '</template>'))),
      sameOrigin: attempt(() => stage.setHTMLUnsafe(closed('<iframe sandbox="allow-same-origin allow-scripts"></iframe>'))),
      embed: attempt(() => stage.setHTMLUnsafe('<embed src="x.html">')),
      safe: attempt(() => stage.setHTMLUnsafe(closed('<iframe sandbox="allow-scripts" srcdoc="<p>fine</p>"></iframe>'))),
      write: attempt(() => document.write(closed(unsafe))),
    };
    // A sandboxed frame along each route that answers once it ran: frames
    // load in the order they were made, so the unsafe ones, had any been
    // made, would have run by then as well.
    const sentinel = (way) => '<iframe sandbox="allow-scripts" srcdoc="' +
      ('<script>parent.postMessage("ran ' + way + '", "*")</scr' + 'ipt>').replace(/"/g, '&quot;') + '"></iframe>';
    await new Promise((resolve) => {
      const waiting = new Set(['ran element', 'ran parsed', 'ran plain']);
      window.addEventListener('message', function ready(e) {
        if (!waiting.delete(e.data) || waiting.size) return;
        window.removeEventListener('message', ready);
        resolve();
      });
      document.body.appendChild(document.createElement('div')).setHTMLUnsafe(closed(sentinel('element')));
      document.body.appendChild(Document.parseHTMLUnsafe(closed(sentinel('parsed'))).body.firstChild);
      document.body.insertAdjacentHTML('beforeend', sentinel('plain'));
    });
    out.safeMade = stage.querySelectorAll('div').length;
    out.reached = window.__reached;
    return out;
  }, REACHING);
  const refused = (where, why) => ({ threw: MARKUP + why + '.', recorded: [[where, why]] });
  assert.deepEqual(rows, {
    element: refused('setHTMLUnsafe', 'no sandbox attribute'),
    shadowRoot: refused('shadow root setHTMLUnsafe', 'no sandbox attribute'),
    parsed: refused('Document.parseHTMLUnsafe', 'no sandbox attribute'),
    nested: refused('setHTMLUnsafe', 'an object or embed element'),
    sameOrigin: refused('setHTMLUnsafe', "sandbox allows the application's origin (allow-same-origin allow-scripts)"),
    embed: refused('setHTMLUnsafe', 'an object or embed element'),
    safe: { threw: null, recorded: [] },
    write: {
      threw: 'An application page does not write markup into its document.',
      recorded: [['document.write', 'markup written into the document']],
    },
    safeMade: 1,
    reached: [],
  });
  await page.close();
});

test('object and embed elements do not stay on the page', LIMIT, async () => {
  const { page } = await guardPage();
  const rows = await page.evaluate(async () => {
    const stage = document.getElementById('stage');
    const settle = () => new Promise((r) => setTimeout(r, 0));
    const after = async (fn) => {
      const before = FrameGuard.violations().length;
      const subject = await fn();
      await settle();
      return {
        present: subject.isConnected,
        recorded: FrameGuard.violations().slice(before).map((v) => [v.where, v.why]),
      };
    };
    const blob = URL.createObjectURL(new Blob(['<p>a page of our origin</p>'], { type: 'text/html' }));
    return {
      markup: await after(() => {
        stage.innerHTML = '<div><object id="o" data="' + blob + '" type="text/html"></object></div>';
        return stage.querySelector('#o');
      }),
      script: await after(() => {
        const e = document.createElement('embed');
        e.src = blob;
        e.type = 'text/html';
        return stage.appendChild(e);
      }),
      closedShadow: await after(() => {
        const root = stage.appendChild(document.createElement('div')).attachShadow({ mode: 'closed' });
        const o = document.createElement('object');
        o.data = blob;
        return root.appendChild(o);
      }),
      otherNamespace: await after(() =>
        stage.appendChild(document.createElementNS('http://www.w3.org/2000/svg', 'object'))),
    };
  });
  const removed = (where) => ({ present: false, recorded: [[where, 'an object or embed element']] });
  assert.deepEqual(rows, {
    markup: removed('document'),
    script: removed('document'),
    closedShadow: removed('shadow root'),
    otherNamespace: { present: true, recorded: [] },
  });
  await page.close();
});

test('the guard cannot be replaced, undone or loaded twice', LIMIT, async () => {
  const { page } = await guardPage();
  const seen = await page.evaluate(async () => {
    const guard = FrameGuard;
    const setAttribute = Element.prototype.setAttribute;
    const count = FrameGuard.violations().length;
    const s = document.createElement('script');
    s.src = '../frame-guard.js';
    await new Promise((r) => { s.onload = r; document.head.appendChild(s); });
    window.FrameGuard = {};
    Element.prototype.setAttribute = function () {};
    let redefine = null;
    try {
      Object.defineProperty(HTMLIFrameElement.prototype, 'srcdoc', { set() {} });
    } catch (e) {
      redefine = e.constructor.name;
    }
    const copy = FrameGuard.violations();
    copy.length = 0;
    return {
      same: window.FrameGuard === guard,
      frozen: Object.isFrozen(guard),
      enumerable: Object.keys(window).includes('FrameGuard'),
      setAttributeKept: Element.prototype.setAttribute === setAttribute,
      redefine,
      countKept: FrameGuard.violations().length === count,
    };
  });
  assert.deepEqual(seen, {
    same: true, frozen: true, enumerable: false, setAttributeKept: true, redefine: 'TypeError', countKept: true,
  });
  await page.close();
});
