'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');

const LIMIT = { timeout: 60000 };
let browser;
let page;
let pageErrors;
test.before(async () => {
  browser = await startBrowser();
  ({ page, pageErrors } = await browser.open('/fixtures/modules.html'));
});
test.after(async () => { await browser.stop(); });

test('reading a diagram runs and loads nothing in it', LIMIT, async () => {
  const seen = await page.evaluate(async () => {
    window.__ran = [];
    const hostile = '<div data-od-role="diagram" data-od-diagram="{&quot;kind&quot;:&quot;cycle&quot;,&quot;text&quot;:&quot;A&quot;}" ' +
      'style="left: 1%" onclick="__ran.push(\'click\')" onmouseover="__ran.push(\'over\')">' +
      '<img src="/no-such-picture.png" onerror="__ran.push(\'img\')"><script>__ran.push(\'script\')<\/script>' +
      '<svg onload="__ran.push(\'svg\')"></svg></div>';
    const spec = DeckSmartDiagram.read(hostile);
    // A picture in the page itself with the same missing address: once its
    // error has come, the diagram's would have come too.
    await new Promise((resolve) => {
      const control = new Image();
      control.onerror = resolve;
      control.src = '/no-such-picture.png?control';
    });
    return { spec, ran: window.__ran };
  });
  assert.deepEqual(seen, { spec: { kind: 'cycle', text: 'A', style: 'left: 1%' }, ran: [] });
  assert.deepEqual(pageErrors, []);
});

test('reading a diagram back from its markup', LIMIT, async () => {
  const seen = await page.evaluate(() => {
    const spec = { kind: 'hierarchy', text: 'Boss\n  "Team" & <crew>' };
    const style = 'position: absolute; left: 10%; top: 20%; width: 50%; height: 40%;';
    return [
      DeckSmartDiagram.read('<p>before</p>' + DeckSmartDiagram.markup(spec, style) + DeckSmartDiagram.markup({ kind: 'list', text: 'x' })),
      DeckSmartDiagram.read('<div data-od-diagram="{not json"></div>'),
      DeckSmartDiagram.read('<div data-od-role="diagram"></div>'),
      DeckSmartDiagram.read('<div data-od-diagram="{}"></div>'),
      DeckSmartDiagram.read('<div data-od-diagram="{&quot;kind&quot;:&quot;&quot;,&quot;text&quot;:5}"></div>'),
    ];
  });
  assert.deepEqual(seen, [
    { kind: 'hierarchy', text: 'Boss\n  "Team" & <crew>', style: 'position: absolute; left: 10%; top: 20%; width: 50%; height: 40%;' },
    null,
    null,
    { kind: 'list', text: '', style: 'position: absolute; left: 8%; top: 24%; width: 84%; height: 64%; font-size: 2.6vmin;' },
    { kind: 'list', text: '5', style: 'position: absolute; left: 8%; top: 24%; width: 84%; height: 64%; font-size: 2.6vmin;' },
  ]);
});

test('a diagram draws its pieces inside its container, the arrowheads visible', LIMIT, async () => {
  const seen = await page.evaluate(async () => {
    const stage = document.getElementById('stage');
    stage.style.cssText = 'position: relative; width: 960px; height: 540px;';
    const doc = new DOMParser().parseFromString(DeckSmartDiagram.markup({ kind: 'process', text: DeckSmartDiagram.SAMPLES.process }), 'text/html');
    stage.replaceChildren(document.adoptNode(doc.body.firstElementChild));
    const outer = stage.firstElementChild.getBoundingClientRect();
    const inside = (r) => r.left >= outer.left - 1 && r.right <= outer.right + 1 && r.top >= outer.top - 1 && r.bottom <= outer.bottom + 1;
    const boxes = [...stage.querySelectorAll('[data-od-role="body"]')].map((b) => b.getBoundingClientRect());
    const line = stage.querySelector('svg line').getBoundingClientRect();
    return { boxes: boxes.length, allInside: boxes.every(inside), lineWidth: Math.round(line.width), lines: stage.querySelectorAll('svg').length };
  });
  assert.deepEqual(seen, { boxes: 5, allInside: true, lineWidth: seen.lineWidth, lines: 4 });
  assert.ok(seen.lineWidth > 0);
});

test('an equation keeps its source in its attribute and renders as MathML', LIMIT, async () => {
  const seen = await page.evaluate(() => {
    const stage = document.getElementById('stage');
    const sources = ['a "b" & c < d', Equations.PRESETS[9].tex, '\\frac{1}{n}'];
    return sources.map((tex) => {
      const doc = new DOMParser().parseFromString(Equations.markup(tex), 'text/html');
      const el = document.adoptNode(doc.body.firstElementChild);
      stage.replaceChildren(el);
      const math = el.querySelector('math');
      return {
        back: el.getAttribute('data-od-tex') === tex,
        mathml: math.namespaceURI === 'http://www.w3.org/1998/Math/MathML',
        drawn: math.getBoundingClientRect().width > 0,
        children: el.children.length,
      };
    });
  });
  assert.deepEqual(seen, [
    { back: true, mathml: true, drawn: true, children: 1 },
    { back: true, mathml: true, drawn: true, children: 1 },
    { back: true, mathml: true, drawn: true, children: 1 },
  ]);
});
