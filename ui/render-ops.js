/* RenderOps: the render steps that need a slide's live document.
 *
 * They run inside the slide's sealed frame, handed its document: 3D models
 * are waited for and frozen into still pictures before anything measures
 * the slide, and its animations are counted. Nothing of the application
 * is reached from here.
 */
(function (root, factory) {
  'use strict';
  const RenderOps = factory(root);
  if (typeof module === 'object' && module && module.exports) {
    module.exports = RenderOps;
  } else if (!Object.prototype.hasOwnProperty.call(root, 'RenderOps')) {
    root.RenderOps = RenderOps;
  }
})(typeof window !== 'undefined' ? window : globalThis, function (root) {
  'use strict';

  const MODEL_WAIT_MS = 4000;
  const POLL_MS = 100;
  const AFTER_DRAW_MS = 120;
  const ANIM_ATTR = 'data-od-anim';

  // The frame pump replaces the window's timers while a slide settles; the
  // waits here are real ones.
  const realSetTimeout = typeof root.setTimeout === 'function' ? root.setTimeout.bind(root) : null;
  const sleep = (ms) => new Promise((resolve) => realSetTimeout(resolve, ms));
  const clock = () => Date.now();

  function modelHosts(doc) {
    return Array.from(doc.querySelectorAll('[data-od-role="model"]'));
  }

  function pending(host) {
    if (host.querySelector('[data-od-model-note="error"]')) return false;
    const canvas = host.querySelector('canvas');
    return !canvas || !(canvas.width > 0);
  }

  /** Waits until every model has drawn or shown its error note, at most `limit` ms. */
  async function awaitModels(doc, limit, log) {
    if (!doc || modelHosts(doc).length === 0) return;
    const until = clock() + (limit === undefined ? MODEL_WAIT_MS : limit);
    while (clock() < until) {
      if (!modelHosts(doc).some(pending)) {
        // The draw that follows the last resize lands first.
        await sleep(AFTER_DRAW_MS);
        return;
      }
      await sleep(POLL_MS);
    }
    if (typeof log === 'function') log('timed out waiting for a 3D model to draw');
  }

  /** Models drawn and frozen into pictures, so the description sees a picture. */
  async function settleModels(doc, log) {
    const Model3D = root.Model3D;
    if (!doc || !Model3D || typeof Model3D.flattenForCapture !== 'function') return;
    await awaitModels(doc, MODEL_WAIT_MS, log);
    const n = Model3D.flattenForCapture(doc);
    if (n > 0 && typeof log === 'function') log('flattened ' + n + ' model canvas(es) for capture');
  }

  /** {animations, handWrittenAnimations}: marked effects plus hand-written ones. */
  function countAnimations(doc, attribute) {
    const attr = attribute || ANIM_ATTR;
    if (!doc) return { animations: 0, handWrittenAnimations: 0 };
    const marked = doc.querySelectorAll('[' + attr + ']').length;
    let hand = 0;
    const view = doc.defaultView;
    const body = doc.body;
    if (body && view && typeof view.getComputedStyle === 'function') {
      for (const el of [body, ...body.querySelectorAll('*')]) {
        if (el.hasAttribute(attr)) continue;
        const name = view.getComputedStyle(el).animationName;
        if (name && name !== 'none') hand += 1;
      }
    }
    return { animations: marked + hand, handWrittenAnimations: hand };
  }

  return Object.freeze({ awaitModels, settleModels, countAnimations });
});
