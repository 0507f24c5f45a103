/* Model3D: the editor's side of a 3D model on a slide.
 *
 * A model is a sized box carrying the model's path with a canvas inside;
 * the viewer the deck carries (viewer/od-model.js) draws into the canvas.
 * This module writes that box, reads and changes its settings in place (the
 * canvas and its live drawing context must survive), and turns live model
 * canvases into still pictures before an export rasterises a slide, which
 * would otherwise draw every canvas blank.
 */
(function (root, factory) {
  'use strict';
  const Model3D = factory();
  if (typeof module === 'object' && module && module.exports) {
    module.exports = Model3D;
  } else {
    root.Model3D = Model3D;
  }
})(typeof window !== 'undefined' ? window : globalThis, function () {
  'use strict';

  const ROLE = 'model';
  const DEFAULT_SIZE = Object.freeze({ width: '60vmin', height: '42vmin' });
  const CAPTURE_STYLE = 'width:100%;height:100%;display:block;object-fit:contain;';

  function attr(text) {
    return String(text).replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  }

  function given(value) {
    return value !== null && value !== undefined && String(value).trim() !== '';
  }

  function lastSegment(path) {
    const parts = String(path).split('/');
    return parts[parts.length - 1];
  }

  /** The markup of a new model box. */
  function markup(path, options) {
    const o = options || {};
    // Lengths are escaped too: a stray quote in one must not end the style.
    const width = attr(given(o.width) ? o.width : DEFAULT_SIZE.width);
    const height = attr(given(o.height) ? o.height : DEFAULT_SIZE.height);
    const label = given(o.label) ? String(o.label) : lastSegment(path);
    const place = o.onSlide
      ? ' position: absolute; left: calc(50% - (' + width + ') / 2); top: calc(50% - (' + height + ') / 2); display: block;'
      : ' margin: 2vmin auto; position: relative; display: block;';
    return '<div data-od-role="' + ROLE + '" data-od-model="' + attr(path) + '"' +
      (o.autoRotate ? ' data-od-model-autorotate="1"' : '') +
      ' aria-label="3D model: ' + attr(label) + '"' +
      ' style="width: ' + width + '; height: ' + height + ';' + place + '">' +
      '<canvas style="width: 100%; height: 100%; display: block;"></canvas></div>';
  }

  function isModel(node) {
    return !!node && node.nodeType === 1 && typeof node.getAttribute === 'function' &&
      node.getAttribute('data-od-role') === ROLE;
  }

  /** {path, autoRotate, width, height} of a model box, or null. */
  function read(node) {
    if (!isModel(node)) return null;
    const style = node.style || {};
    return {
      path: node.getAttribute('data-od-model'),
      autoRotate: node.getAttribute('data-od-model-autorotate') === '1',
      width: style.width || DEFAULT_SIZE.width,
      height: style.height || DEFAULT_SIZE.height,
    };
  }

  /** Changes a model box in place; answers whether it was one. */
  function apply(node, settings) {
    if (!isModel(node)) return false;
    const s = settings || {};
    if (given(s.width)) node.style.width = String(s.width);
    if (given(s.height)) node.style.height = String(s.height);
    if (s.autoRotate === true) node.setAttribute('data-od-model-autorotate', '1');
    else if (s.autoRotate === false) node.removeAttribute('data-od-model-autorotate');
    return true;
  }

  /** Replaces every drawn model canvas by a still picture; answers how many. */
  function flattenForCapture(doc) {
    if (!doc || typeof doc.querySelectorAll !== 'function') return 0;
    let replaced = 0;
    for (const host of doc.querySelectorAll('[data-od-role="model"], [data-od-model]')) {
      const canvas = host.querySelector('canvas');
      if (!canvas || !canvas.width || !canvas.height) continue;
      let src;
      try {
        src = canvas.toDataURL('image/png');
      } catch (_) {
        continue;
      }
      if (typeof src !== 'string' || !src.startsWith('data:image/png')) continue;
      const img = doc.createElement('img');
      img.setAttribute('src', src);
      img.setAttribute('data-od-model-capture', '1');
      img.setAttribute('style', CAPTURE_STYLE);
      canvas.replaceWith(img);
      replaced += 1;
    }
    return replaced;
  }

  return Object.freeze({ ROLE, DEFAULT_SIZE, markup, isModel, read, apply, flattenForCapture });
});
