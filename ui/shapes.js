/* Shapes: the shapes a presentation needs, as inline SVG. SVG rather than
 * boxes drawn with style tricks, because each one maps to a native
 * PowerPoint shape (the exporter writes an editable object) and scales
 * cleanly in a PDF. Every shape is drawn in a 100 by 100 box and stretched
 * over whatever box it is given, so resizing changes the shape with it.
 */
(function (root, factory) {
  'use strict';
  const Shapes = factory();
  if (typeof module === 'object' && module && module.exports) {
    module.exports = Shapes;
  } else {
    root.Shapes = Shapes;
  }
})(typeof window !== 'undefined' ? window : globalThis, function () {
  'use strict';

  const SHAPES = Object.freeze([
    ['Rectangle', '\u25ad', 'rect', '<rect x="1" y="1" width="98" height="98"/>'],
    ['Rounded', '\u25a2', 'roundRect', '<rect x="1" y="1" width="98" height="98" rx="10" ry="10"/>'],
    ['Ellipse', '\u25ef', 'ellipse', '<ellipse cx="50" cy="50" rx="49" ry="49"/>'],
    ['Triangle', '\u25b3', 'triangle', '<polygon points="50,2 98,98 2,98"/>'],
    ['Diamond', '\u25c7', 'diamond', '<polygon points="50,2 98,50 50,98 2,50"/>'],
    ['Line', '\u2571', 'line', '<line x1="2" y1="98" x2="98" y2="2"/>', true],
    ['Arrow', '\u2192', 'rightArrow', '<polygon points="2,38 62,38 62,14 98,50 62,86 62,62 2,62"/>'],
    ['Callout', '\ud83d\udde9', 'wedgeRectCallout', '<path d="M4,4 H96 V70 H40 L22,94 V70 H4 Z"/>'],
  ].map(([name, icon, pptx, geometry, stroke]) => Object.freeze({ name, icon, pptx, geometry, stroke: !!stroke })));

  // Placed at the middle of the slide, floating over the text.
  const ON_SLIDE = 'position:absolute;left:calc(50% - 14vmin);top:calc(50% - 10vmin);';

  function byName(name) {
    return SHAPES.find((s) => s.name === name) || null;
  }

  /** The shape's SVG markup; `onSlide` places it over the slide. */
  function markup(shape, options) {
    const s = typeof shape === 'string' ? byName(shape) : SHAPES.find((known) => known === shape || (shape && known.name === shape.name));
    if (!s) return '';
    const onSlide = !!(options && options.onSlide);
    return '<svg data-od-role="shape" data-od-shape="' + s.pptx + '" viewBox="0 0 100 100" preserveAspectRatio="none" ' +
      'style="' + (onSlide ? ON_SLIDE : '') + 'width:28vmin;height:20vmin;overflow:visible;" ' +
      'fill="' + (s.stroke ? 'none' : 'var(--od-accent)') + '" stroke="var(--od-accent)" ' +
      'stroke-width="' + (s.stroke ? 3 : 0) + '">' + s.geometry + '</svg>';
  }

  return Object.freeze({ SHAPES, markup, byName });
});
