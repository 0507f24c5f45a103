/* Equations: a compact syntax modelled on TeX, drawn as MathML, which the
 * web view renders natively; no math library is involved, and an equation
 * stays readable markup that renders outside the application. The source
 * stays on the element in `data-od-tex`, so it can be edited again.
 *
 * A subset: fractions, powers, subscripts, roots, sums and integrals with
 * limits, bars, Greek letters and the common operators. It promises no more
 * than it draws. Every text it writes is escaped, so a shared deck's source
 * can put no markup into the page. Pure: text in, markup out.
 */
(function (root, factory) {
  'use strict';
  const Equations = factory();
  if (typeof module === 'object' && module && module.exports) {
    module.exports = Equations;
  } else {
    root.Equations = Equations;
  }
})(typeof window !== 'undefined' ? window : globalThis, function () {
  'use strict';

  const MATHML = 'http://www.w3.org/1998/Math/MathML';

  const GREEK = Object.freeze({
    alpha: '\u03b1', beta: '\u03b2', gamma: '\u03b3', delta: '\u03b4', epsilon: '\u03b5', zeta: '\u03b6', eta: '\u03b7',
    theta: '\u03b8', iota: '\u03b9', kappa: '\u03ba', lambda: '\u03bb', mu: '\u03bc', nu: '\u03bd', xi: '\u03be',
    pi: '\u03c0', rho: '\u03c1', sigma: '\u03c3', tau: '\u03c4', upsilon: '\u03c5', phi: '\u03c6', chi: '\u03c7',
    psi: '\u03c8', omega: '\u03c9',
    Gamma: '\u0393', Delta: '\u0394', Theta: '\u0398', Lambda: '\u039b', Xi: '\u039e', Pi: '\u03a0', Sigma: '\u03a3',
    Phi: '\u03a6', Psi: '\u03a8', Omega: '\u03a9',
  });

  const OPERATORS = Object.freeze({
    times: '\u00d7', div: '\u00f7', pm: '\u00b1', mp: '\u2213', cdot: '\u22c5', leq: '\u2264', geq: '\u2265',
    neq: '\u2260', approx: '\u2248', equiv: '\u2261', propto: '\u221d', infty: '\u221e', partial: '\u2202',
    nabla: '\u2207', sum: '\u2211', prod: '\u220f', int: '\u222b', iint: '\u222c', rightarrow: '\u2192',
    leftarrow: '\u2190', Rightarrow: '\u21d2', in: '\u2208', forall: '\u2200', angle: '\u2220', degree: '\u00b0',
  });
  const LARGE = new Set(['sum', 'prod', 'int', 'iint']);

  const PRESETS = Object.freeze([
    ['Fraction', '\\frac{a}{b}'],
    ['Power', 'x^{2}'],
    ['Subscript', 'Q_{peak}'],
    ['Root', '\\sqrt{x}'],
    ['Sum', '\\sum_{i=1}^{n} x_{i}'],
    ['Integral', '\\int_{0}^{T} Q dt'],
    ['Rational method', 'Q = C i A'],
    ['Manning', 'v = \\frac{1}{n} R^{2/3} S^{1/2}'],
    ['Water balance', '\\Delta S = P - Q - ET'],
    ['Mean', '\\bar{x} = \\frac{1}{n} \\sum x_{i}'],
  ].map(([name, tex]) => Object.freeze({ name, tex })));

  // Deeper groups than this are not drawn: a source of thousands of
  // opening braces must not exhaust the stack.
  const MAX_DEPTH = 200;
  const EMPTY = '<mi></mi>';

  function own(table, key) {
    return Object.prototype.hasOwnProperty.call(table, key);
  }

  function escape(text) {
    return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  }

  function unescape(text) {
    return String(text).replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&');
  }

  const isAsciiLetter = (ch) => (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
  const isDigit = (ch) => ch >= '0' && ch <= '9';
  const isLetter = (ch) => /^\p{L}$/u.test(ch);
  const isSpace = (ch) => /^\s$/u.test(ch);

  function tokenize(source) {
    const chars = Array.from(typeof source === 'string' ? source : '');
    const tokens = [];
    let i = 0;
    while (i < chars.length) {
      const ch = chars[i];
      if (ch === '\\') {
        let j = i + 1;
        while (j < chars.length && isAsciiLetter(chars[j])) j += 1;
        // A backslash before anything else is dropped, so "\{" is a brace.
        if (j > i + 1) tokens.push({ type: 'cmd', value: chars.slice(i + 1, j).join('') });
        i = j > i + 1 ? j : i + 1;
      } else if (ch === '{' || ch === '}' || ch === '^' || ch === '_') {
        tokens.push({ type: ch });
        i += 1;
      } else if (isSpace(ch)) {
        i += 1;
      } else if (isDigit(ch)) {
        let j = i + 1;
        while (j < chars.length && isDigit(chars[j])) j += 1;
        if (chars[j] === '.' && isDigit(chars[j + 1])) {
          j += 1;
          while (j < chars.length && isDigit(chars[j])) j += 1;
        }
        tokens.push({ type: 'num', value: chars.slice(i, j).join('') });
        i = j;
      } else if (isLetter(ch)) {
        let j = i + 1;
        while (j < chars.length && isLetter(chars[j])) j += 1;
        tokens.push({ type: 'ident', value: chars.slice(i, j).join('') });
        i = j;
      } else {
        tokens.push({ type: 'op', value: ch });
        i += 1;
      }
    }
    return tokens;
  }

  function parse(tokens) {
    let pos = 0;
    let depth = 0;
    const peek = () => tokens[pos];

    function sequence(inGroup) {
      let out = '';
      while (pos < tokens.length && !(inGroup && peek().type === '}')) out += scripted();
      return out;
    }

    function scripted() {
      const base = atom();
      let sub = null;
      let sup = null;
      while (peek() && (peek().type === '_' || peek().type === '^')) {
        const kind = tokens[pos].type;
        pos += 1;
        const script = atom() || EMPTY;
        if (kind === '_') sub = script;
        else sup = script;
      }
      if (sub === null && sup === null) return base;
      const b = base || EMPTY;
      if (sub !== null && sup !== null) return '<msubsup>' + b + sub + sup + '</msubsup>';
      return sub !== null ? '<msub>' + b + sub + '</msub>' : '<msup>' + b + sup + '</msup>';
    }

    function command(name) {
      if (name === 'frac') return '<mfrac>' + (atom() || EMPTY) + (atom() || EMPTY) + '</mfrac>';
      if (name === 'sqrt') return '<msqrt>' + (atom() || EMPTY) + '</msqrt>';
      if (name === 'bar') return '<mover accent="true">' + (atom() || EMPTY) + '<mo>\u00af</mo></mover>';
      if (name === 'text') return '<mtext>' + escape(unescape(atom().replace(/<[^>]*>/g, ''))) + '</mtext>';
      if (own(GREEK, name)) return '<mi>' + GREEK[name] + '</mi>';
      if (own(OPERATORS, name)) {
        return (LARGE.has(name) ? '<mo movablelimits="false">' : '<mo>') + OPERATORS[name] + '</mo>';
      }
      return '<mi>' + escape(name) + '</mi>';
    }

    function atom() {
      const t = tokens[pos];
      if (!t) return '';
      pos += 1;
      switch (t.type) {
        case '{': {
          if (depth >= MAX_DEPTH) {
            // Skip the whole group unread.
            let open = 1;
            while (pos < tokens.length && open > 0) {
              if (tokens[pos].type === '{') open += 1;
              else if (tokens[pos].type === '}') open -= 1;
              pos += 1;
            }
            return '';
          }
          depth += 1;
          const inner = sequence(true);
          depth -= 1;
          if (peek() && peek().type === '}') pos += 1;
          return '<mrow>' + inner + '</mrow>';
        }
        case '}':
        case '^':
        case '_':
          return '';
        case 'cmd':
          if (depth >= MAX_DEPTH) return '';
          depth += 1;
          try {
            return command(t.value);
          } finally {
            depth -= 1;
          }
        case 'num':
          return '<mn>' + t.value + '</mn>';
        case 'ident':
          // A name of several letters is a function name, set upright.
          return Array.from(t.value).length > 1
            ? '<mi mathvariant="normal">' + escape(t.value) + '</mi>'
            : '<mi>' + escape(t.value) + '</mi>';
        default:
          return '<mo>' + escape(t.value) + '</mo>';
      }
    }

    return sequence(false);
  }

  /** The source as a `math` element. */
  function toMathML(source, options) {
    const display = !(options && options.display === false);
    const body = parse(tokenize(source));
    return '<math xmlns="' + MATHML + '" display="' + (display ? 'block' : 'inline') + '">' + (body || EMPTY) + '</math>';
  }

  /** The equation element for a slide, its source kept for editing. */
  function markup(source, options) {
    const tex = typeof source === 'string' ? source : '';
    return '<div data-od-role="equation" data-od-tex="' + tex.replace(/&/g, '&amp;').replace(/"/g, '&quot;') +
      '" style="font-size: 3vmin; color: var(--od-foreground); text-align: center;">' + toMathML(tex, options) + '</div>';
  }

  return Object.freeze({ GREEK, OPERATORS, PRESETS, tokenize, toMathML, markup });
});
