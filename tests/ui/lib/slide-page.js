'use strict';
// A page of headless Chromium at the export's render size that lays out one
// slide at a time with the describe and map modules loaded in its head, as
// the export's frame has them: `describe(markup)` answers the slide's
// description and its mapping onto the 16:9 page.

const MODULES = ['text-scan', 'slide-read', 'slide-describe', 'pptx-units', 'pptx-map'];
const PATH = '/slide-under-test.html';

function withModules(markup) {
  const scripts = MODULES.map((m) => '<script src="/' + m + '.js"></script>').join('');
  const head = /<head\b[^>]*>/i.exec(markup);
  if (head) return markup.slice(0, head.index + head[0].length) + scripts + markup.slice(head.index + head[0].length);
  return '<!doctype html><html><head><meta charset="utf-8"><style>html, body { margin: 0; height: 100%; }</style>' +
    scripts + '</head><body>' + markup + '</body></html>';
}

async function slidePage(browser, options) {
  const width = (options && options.width) || 960;
  const height = (options && options.height) || 540;
  const opened = await browser.open('/fixtures/modules.html');
  const { page } = opened;
  await page.setViewportSize({ width, height });
  let current = '';
  // Files a slide names (pictures of an unpacked deck), by their path.
  const files = (options && options.files) || null;
  await page.route((url) => url.origin === browser.origin && (url.pathname === PATH || (files && files(url.pathname))), (route) => {
    const url = new URL(route.request().url());
    if (url.pathname === PATH) return route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body: current });
    const file = files(url.pathname);
    return route.fulfill({ status: 200, contentType: file.type, body: file.body });
  });

  async function load(markup) {
    current = withModules(markup);
    await page.goto(browser.origin + PATH);
    await page.waitForFunction(() => !!window.PptxMap);
  }

  async function describe(markup) {
    await load(markup);
    return page.evaluate(([w, h]) => {
      const described = SlideDescribe.describeSlide(document, { width: w, height: h });
      return { described, mapped: PptxMap.mapSlide(described, {}) };
    }, [width, height]);
  }

  return Object.assign(opened, { load, describe, width, height });
}

module.exports = { slidePage, withModules, MODULES };
