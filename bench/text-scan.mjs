// Text scans on slides of 0.5, 1 and 2 MB built to defeat their patterns:
// starts that never end, and long runs before the one place that could
// match. Each scan should take about twice as long for twice the text. The
// patterns they replace are timed on far smaller texts, beside them, as the
// floor they improve on (those grow with the square of the length).
// Prints figures; never fails on a slow one.
import { createRequire } from 'node:module';
import { performance } from 'node:perf_hooks';

const require = createRequire(import.meta.url);
const T = require('../ui/text-scan.js');
const F = require('../ui/find-replace.js');

const MB = 1024 * 1024;
const fill = (unit, bytes, tail = '') => unit.repeat(Math.ceil(bytes / unit.length)) + tail;

const SCANS = [
  ['startTag, "<head" never closed', (n) => fill('<head', n), (t) => T.startTag(t, /<head\b/i),
    (t) => /<head\b[^>]*>/i.exec(t)],
  ['withoutTags, "<head" never closed', (n) => fill('<head', n), (t) => T.withoutTags(t, /<head\b/i),
    (t) => t.replace(/<head\b[^>]*>/gi, '')],
  ['withoutAttribute, white space then an open value', (n) => fill(' ', n, 'contenteditable="x'),
    (t) => T.withoutAttribute(t, 'contenteditable="', { all: true, optionalSpace: true, ignoreCase: true }),
    (t) => t.replace(/\s*contenteditable="[^"]*"/gi, '')],
  ['calls, letters then one "("', (n) => fill('a', n, '('), (t) => T.calls(t),
    (t) => [...t.matchAll(/[A-Za-z]+\([^)]*\)/g)]],
  ['emptyParens, "(" never closed', (n) => fill('(', n), (t) => T.emptyParens(t),
    (t) => t.replace(/\([^)]*\)/g, '()')],
  ['withoutComments, comments then one open', (n) => fill('/* c */ x ', n, '/* open'), (t) => T.withoutComments(t),
    (t) => t.replace(/\/\*[\s\S]*?\*\//g, '')],
  ['textRanges, markup of many short elements', (n) => '<body>' + fill('<p class="a">word <b>x</b> &amp; y</p>', n),
    (t) => F.textRanges(t), null],
  ['textRanges, quoted ">" and an open comment', (n) => '<body>' + fill('<p title="a>b">t</p>', n, '<!-- open'),
    (t) => F.textRanges(t), null],
  ['findInDeck, one slide, a word on every element', (n) => '<body>' + fill('<p>the cat sat</p>', n),
    (t) => F.findInDeck([{ title: '', html: t, notes: '' }], 'cat', { wholeWord: true }), null],
];

function median(run, text, runs = 7) {
  const times = [];
  for (let i = 0; i < runs; i += 1) {
    const start = performance.now();
    run(text);
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return times[runs >> 1];
}

const ms = (t) => t.toFixed(t < 10 ? 2 : 1).padStart(8) + ' ms';

for (const [name, make, scan, pattern] of SCANS) {
  const scanTimes = [0.5, 1, 2].map((size) => median(scan, make(size * MB)));
  console.log(name);
  console.log('  scan     0.5 MB' + ms(scanTimes[0]) + '   1 MB' + ms(scanTimes[1]) + '   2 MB' + ms(scanTimes[2]) +
    '   2 MB / 1 MB ' + (scanTimes[2] / scanTimes[1]).toFixed(2));
  if (!pattern) continue;
  const patternTimes = [16, 32].map((kib) => median(pattern, make(kib * 1024), 3));
  console.log('  pattern  16 KiB' + ms(patternTimes[0]) + '  32 KiB' + ms(patternTimes[1]) +
    '   32 / 16 ' + (patternTimes[1] / patternTimes[0]).toFixed(2));
}
