/* The render agent: the export's helper inside a slide's sealed frame.
 *
 * The last of the scripts the application puts first into a slide's head
 * (after the export engine, the describer, the scanners and the model
 * module), so it runs before any of the slide's own. It installs the frame
 * pump at once, so that the slide's frames and timers can be played to the
 * end, and then answers the application's requests by message: settle,
 * models, describe, scan, animations and snapshot. It only listens to the
 * window above it and only answers as data; it holds nothing the slide
 * could use against the application.
 */
(function (root) {
  'use strict';

  const parent = root.parent;
  if (!parent || parent === root || root.top === root) return;

  const MARK = 'od-render';
  const doc = root.document;
  const realSetTimeout = root.setTimeout.bind(root);
  const sleep = (ms) => new Promise((resolve) => realSetTimeout(resolve, ms));
  const Engine = root.ExportEngine;
  const pump = Engine && typeof Engine.installFramePump === 'function' ? Engine.installFramePump(root) : null;
  const log = (text) => {
    try {
      root.console.log('[render] ' + text);
    } catch (_) {
      // A slide may take its console away.
    }
  };

  function post(message) {
    parent.postMessage(Object.assign({ mark: MARK }, message), '*');
  }

  async function settle() {
    await sleep(250);
    if (Engine) Engine.settleDocument(doc);
    await sleep(60);
    if (pump) {
      pump.run();
      pump.restore();
    }
    return true;
  }

  async function models() {
    if (root.RenderOps && doc.readyState === 'complete') await root.RenderOps.settleModels(doc, log);
    return true;
  }

  function describe(args) {
    const describer = root.SlideDescribe;
    if (!describer || typeof describer.describeSlide !== 'function') throw new Error('the slide describer did not load');
    return describer.describeSlide(doc, { width: args.width, height: args.height });
  }

  function scan() {
    const scanner = root.SlideScan;
    return scanner && typeof scanner.scanDocument === 'function' ? scanner.scanDocument(doc) : null;
  }

  function animations() {
    const ops = root.RenderOps;
    return ops ? ops.countAnimations(doc) : { animations: 0, handWrittenAnimations: 0 };
  }

  // The document as text, each canvas as a picture of its pixels (the
  // rasteriser finds it by its export id); a canvas that cannot be read
  // stays empty. Scripts are left out only to keep the message small: the
  // application cleans the text whatever it holds.
  function snapshot() {
    const live = Array.from(doc.querySelectorAll('canvas'));
    const clone = doc.documentElement.cloneNode(true);
    const copies = Array.from(clone.querySelectorAll('canvas'));
    live.forEach((canvas, i) => {
      const copy = copies[i];
      if (!copy) return;
      let src;
      try {
        src = canvas.toDataURL('image/png');
      } catch (_) {
        return;
      }
      const img = doc.createElement('img');
      img.setAttribute('src', src);
      img.setAttribute('style', canvas.getAttribute('style') || '');
      for (const name of ['width', 'height', 'data-od-export-id']) {
        if (canvas.hasAttribute(name)) img.setAttribute(name, canvas.getAttribute(name));
      }
      copy.replaceWith(img);
    });
    for (const script of Array.from(clone.querySelectorAll('script'))) script.remove();
    return '<!DOCTYPE html>' + clone.outerHTML;
  }

  const STEPS = Object.freeze({ settle, models, describe, scan, animations, snapshot });

  root.addEventListener('message', (event) => {
    if (event.source !== parent) return;
    const data = event.data;
    if (!data || typeof data !== 'object' || data.mark !== MARK || typeof data.id !== 'number' ||
      typeof data.op !== 'string') return;
    const id = data.id;
    const op = data.op;
    // Only our own steps: a name found further up the prototype chain is none.
    if (!Object.prototype.hasOwnProperty.call(STEPS, op)) {
      post({ id, ok: false, error: 'no such step: ' + op });
      return;
    }
    const args = data.args && typeof data.args === 'object' ? data.args : {};
    Promise.resolve().then(() => STEPS[op](args)).then(
      (result) => {
        try {
          post({ id, ok: true, result });
        } catch (err) {
          post({ id, ok: false, error: 'the answer could not be sent: ' + String(err && err.message) });
        }
      },
      (err) => post({ id, ok: false, error: String(err && err.message !== undefined ? err.message : err) }));
  });

  if (doc.readyState === 'complete') post({ ready: true });
  else root.addEventListener('load', () => post({ ready: true }), { once: true });
})(typeof window !== 'undefined' ? window : globalThis);
