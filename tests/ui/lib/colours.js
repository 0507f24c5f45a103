'use strict';
// Finds colour literals in style text, for checks that markup takes its
// colours from the theme tokens only.

// CSS's named colours, and the system colours.
const NAMED_COLOURS = new Set(('aliceblue antiquewhite aqua aquamarine azure beige bisque black blanchedalmond blue ' +
  'blueviolet brown burlywood cadetblue chartreuse chocolate coral cornflowerblue cornsilk crimson cyan darkblue ' +
  'darkcyan darkgoldenrod darkgray darkgreen darkgrey darkkhaki darkmagenta darkolivegreen darkorange darkorchid ' +
  'darkred darksalmon darkseagreen darkslateblue darkslategray darkslategrey darkturquoise darkviolet deeppink ' +
  'deepskyblue dimgray dimgrey dodgerblue firebrick floralwhite forestgreen fuchsia gainsboro ghostwhite gold ' +
  'goldenrod gray green greenyellow grey honeydew hotpink indianred indigo ivory khaki lavender lavenderblush ' +
  'lawngreen lemonchiffon lightblue lightcoral lightcyan lightgoldenrodyellow lightgray lightgreen lightgrey ' +
  'lightpink lightsalmon lightseagreen lightskyblue lightslategray lightslategrey lightsteelblue lightyellow lime ' +
  'limegreen linen magenta maroon mediumaquamarine mediumblue mediumorchid mediumpurple mediumseagreen ' +
  'mediumslateblue mediumspringgreen mediumturquoise mediumvioletred midnightblue mintcream mistyrose moccasin ' +
  'navajowhite navy oldlace olive olivedrab orange orangered orchid palegoldenrod palegreen paleturquoise ' +
  'palevioletred papayawhip peachpuff peru pink plum powderblue purple rebeccapurple red rosybrown royalblue ' +
  'saddlebrown salmon sandybrown seagreen seashell sienna silver skyblue slateblue slategray slategrey snow ' +
  'springgreen steelblue tan teal thistle tomato turquoise violet wheat white whitesmoke yellow yellowgreen ' +
  'currentcolor canvas canvastext transparent').split(' '));

/** The values of every declaration in style text (rules or a style
 * attribute's declarations). */
function cssValues(css) {
  return String(css).replace(/\/\*[\s\S]*?\*\//g, '').split(/[;{}]/)
    .filter((d) => d.includes(':') && !/^[^:]*::/.test(d.trim()))
    .map((d) => d.slice(d.indexOf(':') + 1).trim());
}

/** The text of every style attribute in markup. */
function styleAttributes(markup) {
  return [...String(markup).matchAll(/\sstyle="([^"]*)"/g)].map((m) => m[1]);
}

/** The colour literals of one value: "hex", "function" or the name. */
function colourLiterals(value) {
  const found = [];
  if (/#[0-9a-f]{3,8}\b/i.test(value)) found.push('hex');
  if (/\b(rgba?|hsla?|hwb|lab|lch|oklab|oklch|color)\(/i.test(value)) found.push('function');
  for (const word of value.toLowerCase().match(/[a-z][a-z0-9-]*/g) || []) {
    if (NAMED_COLOURS.has(word)) found.push(word);
  }
  return found;
}

module.exports = { cssValues, styleAttributes, colourLiterals };
