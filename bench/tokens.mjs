// Reading a design-tokens file built to defeat a naive scan: 200,000
// characters of "--od-a:" with no ";", so every start looks for a stop
// that never comes. Beside it, the floor of one indexOf pass over the same
// text, stepping from each "--od-" to the next. Goal: within 3 times the
// floor. Prints figures; never fails.
import { createRequire } from 'node:module';
import { performance } from 'node:perf_hooks';

const require = createRequire(import.meta.url);
const { themeCss } = require('../ui/deckio-blocks.js');
const DeckTokens = require('../ui/tokens.js');

const deps = { themeCss };
const text = '--od-a:'.repeat(Math.floor(200000 / 7));

function median(run, runs = 9) {
  const times = [];
  for (let i = 0; i < runs; i += 1) {
    const start = performance.now();
    run();
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return times[runs >> 1];
}

function indexOfPass() {
  let starts = 0;
  for (let at = text.indexOf('--od-'); at >= 0; at = text.indexOf('--od-', at + 5)) starts += 1;
  return starts;
}

// Warm both paths before measuring.
for (let i = 0; i < 20; i += 1) {
  DeckTokens.fromText(text, deps);
  indexOfPass();
}
const read = median(() => DeckTokens.fromText(text, deps));
const floor = median(indexOfPass);
console.log('tokens: fromText on ' + text.length + ' characters of "--od-a:" (' + indexOfPass() + ' starts)');
console.log('  fromText ' + read.toFixed(3) + ' ms   floor (one indexOf pass) ' + floor.toFixed(3) + ' ms   ratio ' +
  (read / floor).toFixed(2) + ' (goal 3)');
