'use strict';
// A slide's snapshot made harmless and drawn in a plain frame, and the loss
// scan of rendered slides with the report lines it makes (headless
// Chromium: the cleaner uses the platform's parser, the scan computed
// styles).

const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');

const LIMIT = { timeout: 60000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

async function fixture() {
  const opened = await browser.open('/fixtures/export.html');
  await opened.page.waitForFunction(() => !!window.Exporter);
  return opened;
}

const SLIDE = `<!DOCTYPE html><html lang="el" class="deck" style="font-size:10px" onload="x()"><head>
<meta charset="utf-8"><meta http-equiv="Content-Security-Policy" content="default-src *">
<meta http-equiv="REFRESH " content="0;url=javascript:alert(1)"><title>Slide</title>
<style>h1{color:rgb(1,2,3)}</style><link rel="stylesheet" href="deck.css"><link rel="stylesheet icon" href="x">
<link rel="preload" href="y"><base href="https://example.org/"><script>parent.stolen = 1</script></head>
<body class="slide" style="background: linear-gradient(90deg, red, blue)" onclick="x()">
<h1 onmouseover="x()">Title</h1>
<a href=" Java&#9;Scr&#xFEFF;ipt:alert(1)">link</a><a href="https://example.org/ok">fine</a>
<img src="data:image/png;base64,iVBORw0KGgo=" alt="p"><object data="data:text/html,<b>x</b>"></object>
<svg><animate attributeName="href" to="javascript:alert(1)"/><set attributeName="x" to="1"/><script>alert(1)</script><rect width="1" height="1"/></svg>
<math onclick="x()"><mi>x</mi></math>
<p style="behavior: url(x.htc); color: red">styled</p>
<div srcdoc="x" is="x-y" nonce="n" sandbox="">attrs</div>
<iframe srcdoc="<p>x</p>"></iframe><template><script>1</script></template><noscript>n</noscript>
</body></html>`;

test('cleaning: what can run or load code goes; the slide\'s look stays', LIMIT, async () => {
  const { page } = await fixture();
  const seen = await page.evaluate((text) => {
    const { doc, removed } = Snapshot.parseClean(text);
    const html = doc.documentElement.outerHTML;
    // The serialiser writes an element's custom-element name back even
    // once the attribute is gone; the attribute is what counts.
    return { removed, html, is: doc.querySelector('[is]') !== null };
  }, SLIDE);
  const { html } = seen;
  for (const gone of ['<script', '<animate', '<set ', '<iframe', '<object', '<template', '<noscript', '<title', '<base',
    'REFRESH', 'rel="preload"', 'stylesheet icon', 'onload', 'onclick', 'onmouseover', 'javascript', 'Java', 'behavior',
    'srcdoc', 'nonce', 'sandbox', 'Content-Security-Policy']) {
    assert.ok(!html.includes(gone), gone + ' is gone: ' + html);
  }
  for (const kept of ['<link rel="stylesheet" href="deck.css">', 'href="https://example.org/ok"', 'src="data:image/png;base64,iVBORw0KGgo="',
    '<rect width="1" height="1"></rect>', '<math><mi>x</mi></math>', '<p>styled</p>', 'class="slide"', 'linear-gradient']) {
    assert.ok(html.includes(kept), kept + ' is kept: ' + html);
  }
  // The slide's policy, refresh, title, "stylesheet icon", preload, base,
  // script, object, the two SVG scripting elements and the SVG script,
  // iframe, template, noscript.
  assert.equal(seen.removed, 14);
  assert.equal(seen.is, false);
  await page.close();
});

test('the plain frame: the cleaned slide, its root and body looks, and no policy but its own', LIMIT, async () => {
  const { page } = await fixture();
  const seen = await page.evaluate((text) => {
    const { frame, doc, removed } = Snapshot.openPlainFrame(text, { w: 480, h: 270 });
    const metas = Array.from(doc.querySelectorAll('meta[http-equiv]')).map((m) => m.getAttribute('content'));
    const out = {
      guardLetItIn: frame.isConnected && FrameGuard.plainFrames() === 1,
      sandbox: frame.getAttribute('sandbox'),
      size: [frame.style.width, frame.style.height, frame.style.left],
      root: [doc.documentElement.getAttribute('lang'), doc.documentElement.getAttribute('class'), doc.documentElement.getAttribute('style'),
        doc.documentElement.hasAttribute('onload')],
      body: [doc.body.getAttribute('class'), doc.body.getAttribute('style'), doc.body.hasAttribute('onclick')],
      head: Array.from(doc.head.children).map((c) => c.localName + (c.getAttribute('rel') ? ':' + c.getAttribute('rel') : '')),
      metas,
      heading: doc.querySelector('h1').textContent,
      colour: doc.defaultView.getComputedStyle(doc.querySelector('h1')).color,
      stolen: window.stolen === undefined,
      removed,
      second: Snapshot.openPlainFrame('<p>x</p>', { w: 10, h: 10 }).frame.isConnected,
    };
    return out;
  }, SLIDE);
  assert.equal(seen.guardLetItIn, true, 'the frame guard let the declared frame in');
  assert.equal(seen.sandbox, null);
  assert.deepEqual(seen.size, ['480px', '270px', '-9999px']);
  assert.deepEqual(seen.root, ['el', 'deck', 'font-size:10px', false]);
  assert.deepEqual(seen.body, ['slide', 'background: linear-gradient(90deg, red, blue)', false]);
  assert.deepEqual(seen.head, ['meta', 'meta', 'style', 'link:stylesheet']);
  assert.equal(seen.metas.length, 1, 'the slide\'s own policy is not carried in');
  assert.ok(seen.metas[0].startsWith("default-src 'none'; script-src 'none';"));
  assert.equal(seen.heading, 'Title');
  assert.equal(seen.colour, 'rgb(1, 2, 3)', 'the slide\'s style sheet applies');
  assert.equal(seen.stolen, true);
  assert.equal(seen.second, true, 'every plain frame the module makes is let in');
  await page.close();
});

test('the cleaned slide as text for the host: the plain frame\'s document, our policy first in its head', LIMIT, async () => {
  const { page } = await fixture();
  const seen = await page.evaluate((text) => {
    const { markup, removed } = Snapshot.cleanMarkup(text);
    const doc = new DOMParser().parseFromString(markup, 'text/html');
    return {
      doctype: markup.startsWith('<!DOCTYPE html><html'),
      removed,
      first: [doc.head.children[0].getAttribute('charset'), doc.head.children[1].getAttribute('http-equiv'), doc.head.children[1].getAttribute('content')],
      metas: doc.querySelectorAll('meta[http-equiv]').length,
      root: [doc.documentElement.getAttribute('lang'), doc.documentElement.getAttribute('class'), doc.documentElement.hasAttribute('onload')],
      body: [doc.body.getAttribute('style'), doc.body.hasAttribute('onclick')],
      heading: doc.querySelector('h1').outerHTML,
      scripts: doc.querySelectorAll('script, iframe, object, noscript, template, base, title').length,
      handlers: /\son[a-z]+=/i.test(markup),
    };
  }, SLIDE);
  assert.equal(seen.doctype, true);
  assert.equal(seen.removed, 14, 'the same cleaning as the plain frame\'s');
  assert.deepEqual(seen.first, ['utf-8', 'Content-Security-Policy', "default-src 'none'; script-src 'none'; connect-src 'none'; " +
    "frame-src 'none'; object-src 'none'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; font-src 'self' data:"]);
  assert.equal(seen.metas, 1, 'the slide\'s own policy is not carried in');
  assert.deepEqual(seen.root, ['el', 'deck', false]);
  assert.deepEqual(seen.body, ['background: linear-gradient(90deg, red, blue)', false]);
  assert.equal(seen.heading, '<h1>Title</h1>');
  assert.equal(seen.scripts, 0);
  assert.equal(seen.handlers, false);
  await page.close();
});

test('a slide whose text holds what XML does not allow is drawn whole: the rasteriser\'s SVG would be unreadable', LIMIT, async () => {
  const { page } = await fixture();
  const seen = await page.evaluate(async () => {
    const pasted = 'A\u0001B\u000BC\u001FD\uFFFEE\uFFFFF';
    const text = '<!DOCTYPE html><html><head><style>body { margin: 0; background: #fff; } h1 { color: #000; font-size: 60px; }</style>' +
      '</head><body><h1 title="' + pasted + '">' + pasted + '</h1><p>' + pasted + ' ]]&gt; &lt;</p></body></html>';
    const { frame, doc } = Snapshot.openPlainFrame(text, { w: 480, h: 270 });
    let canvas = null;
    let failed = null;
    try {
      canvas = await ExportEngine.captureDocument(doc, { w: 480, h: 270 });
    } catch (err) {
      failed = 'the drawing failed: ' + (err && err.type ? 'an ' + err.type + ' event' : String(err));
    }
    const out = {
      failed,
      heading: doc.querySelector('h1').textContent,
      title: doc.querySelector('h1').getAttribute('title'),
      words: doc.querySelector('p').textContent,
      drawn: !!canvas && ExportEngine.pictureUsable(canvas, 480, 270),
    };
    frame.remove();
    return out;
  });
  assert.equal(seen.failed, null);
  assert.equal(seen.heading, 'ABCDEF');
  assert.equal(seen.title, 'ABCDEF');
  assert.equal(seen.words, 'ABCDEF ]]> <');
  assert.equal(seen.drawn, true, 'the slide is drawn, not given up on');
  await page.close();
});

// A slide of elements as its own page, scanned there as the frame's agent
// scans it.
async function scanOf(page, body, head = '') {
  const base = new URL('/', page.url()).href;
  await page.setContent('<!DOCTYPE html><html><head>' + head + '<script src="' + base + 'text-scan.js"></script>' +
    '<script src="' + base + 'slide-scan.js"></script></head><body>' + body + '</body></html>', { waitUntil: 'load' });
  return page.evaluate(() => {
    document.querySelectorAll('script[src]').forEach((s) => s.setAttribute('data-od-generated', 'export'));
    return SlideScan.scanDocument(document);
  });
}

test('the scan counts what is recognised and not written, per kind', LIMIT, async () => {
  const { page } = await fixture();
  const cases = [
    ['a title with a text shadow', '<h1 style="text-shadow: 1px 1px 2px black">T</h1>', { 'text-shadow': 1 }],
    ['dashes on one side only', '<div style="border-top: 2px dashed red">x</div>', { 'border-style': 1 }],
    ['dashes on all four sides are written', '<div style="border: 2px dashed red">x</div>', {}],
    ['a double border', '<div style="border: 3px double red">x</div>', { 'border-style': 1 }],
    ['a scale of 1.2', '<div style="transform: scale(1.2)">x</div>', { 'transform-other': 1 }],
    ['a rotation alone is written', '<div style="transform: rotate(30deg)">x</div>', {}],
    ['a contained picture in a box of its own shape draws what fill draws',
      '<img style="width:100px;height:50px;object-fit:contain" src="data:image/svg+xml,<svg xmlns=%22http://www.w3.org/2000/svg%22 width=%22202%22 height=%22100%22/>">', {}],
    ['a contained picture in a box of another shape',
      '<img style="width:100px;height:100px;object-fit:contain" src="data:image/svg+xml,<svg xmlns=%22http://www.w3.org/2000/svg%22 width=%22200%22 height=%22100%22/>">', { 'object-fit': 1 }],
    ['a canvas, a click handler and a form control', '<canvas></canvas><div onclick="1">x</div><input>', { canvas: 1, 'inline-handler': 1, 'form-control': 1 }],
    ['an inset shadow and a layered one', '<div style="box-shadow: inset 0 0 2px red">a</div><div style="box-shadow: 0 0 1px red, 0 0 2px blue">b</div>', { 'shadow-complex': 2 }],
    ['a plain list and a numbered bullets list', '<ul><li>a</li></ul><ol data-od-role="bullets"><li>b</li></ol>', { 'loose-list': 1, 'numbered-list': 1 }],
    ['an entrance effect that is written as a fade', '<style>@keyframes k{from{color:red}}</style><p data-od-anim="swivel" style="animation: k 1s">a</p>', { 'animation-fade': 1 }],
    ['a hand-written animation', '<style>@keyframes k{from{color:red}}</style><p style="animation: k 1s">a</p>', { animation: 1 }],
    ['a hidden element is not examined', '<h1 style="text-shadow: 1px 1px red; display:none">T</h1><h1 style="text-shadow: 1px 1px red; opacity:0">T</h1>', {}],
    ['a child of a hidden parent that does not hide itself still is', '<div style="display:none"><h1 style="text-shadow: 1px 1px red">T</h1></div>', { 'text-shadow': 1 }],
    ['the slide\'s own script, once', '<script>var a = 1;</script><script>var b = 2;</script>', { script: 1 }],
    ['generated scripts alone are none', '<script data-od-generated="fields">1</script><script data-od-generated="export" src="x.js"></script>', {}],
  ];
  for (const [name, body, rows] of cases) {
    const scan = await scanOf(page, body);
    assert.deepEqual(scan.rows, rows, name);
  }
  await page.close();
});

test('what the scan does not recognise is named; the program\'s own markup is known', LIMIT, async () => {
  const { page } = await fixture();
  const strange = await scanOf(page, '<x-box data-od-zz="1" style="tab-size: 4; --od-x: 1; zoom: 2; transform: scale(2); color: red">x</x-box>' +
    '<div data-od-role="sparkle">y</div>');
  assert.deepEqual(strange.other, { tags: { 'x-box': 1 }, attrs: { 'data-od-zz': 1 }, roles: { sparkle: 1 }, inline: { zoom: 1 } });
  assert.deepEqual(strange.rows, { 'transform-other': 1 });
  const own = await scanOf(page, '<div data-od-role="diagram" data-od-diagram="{}" data-od-group="g1" data-od-action="next" data-od-action-tip="t" ' +
    'data-od-flip="h" data-od-layout="Title"><p data-od-level="1" data-od-fit="90000 10000">a</p></div>' +
    '<div data-od-role="model" data-od-model="models/a.glb" data-od-model-autorotate="1">m</div>' +
    '<ul data-od-role="bullets" data-od-bullet="glyph"><li>b</li></ul><svg data-od-role="icon" data-od-icon="bootstrap:star"></svg>');
  assert.deepEqual(own.other, { tags: {}, attrs: {}, roles: {}, inline: {} });
  await page.close();
});

test('the report lines: one per kind, slides named, most six and the rest counted', LIMIT, async () => {
  const { page } = await fixture();
  const lines = await page.evaluate(() => {
    const total = SlideScan.emptyTotal();
    SlideScan.add(total, 2, { rows: { 'text-shadow': 1 }, other: { tags: {}, attrs: {}, roles: {}, inline: {} } });
    for (let n = 1; n <= 9; n++) SlideScan.add(total, n, { rows: { canvas: 2 }, other: { tags: n === 4 ? { 'x-box': 1 } : {}, attrs: n === 4 ? { 'data-od-zz': 1 } : {} } });
    // A scan is data from the slide's frame: nonsense in it counts for nothing.
    SlideScan.add(total, 3, { rows: { canvas: -5, made: 9, 'text-shadow': 'x' }, other: 7 });
    return SlideScan.lines(total);
  });
  assert.deepEqual(lines, [
    { id: 'text-shadow', fate: 'lost', text: 'Text shadows on slide 2: not written into PowerPoint files yet.' },
    { id: 'canvas', fate: 'degraded', text: 'Canvases drawn by a script (written as a picture of what they show, not editable) on slides 1, 2, 3, 4, 5, 6 and 3 more: kept in a plainer form.' },
    { id: 'other', text: 'Other content this program does not recognise, so it is not written: <x-box> (1), data-od-zz (1).' },
  ]);
  await page.close();
});
