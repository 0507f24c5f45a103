'use strict';
// The shared PowerPoint corpus, beside the checkout (../shared/corpus/pptx).
// A check that needs it and cannot find it skips and says so; under CI
// (CI=true) it fails instead, naming what is missing, so a run that could
// not look is never read as a run that found nothing wrong.
//
//   if (!needCorpus(t, 'sld-slides.pptx')) return;   // in a test
//   const files = corpusFiles();                     // every .pptx, sorted
//
// Ask before anything that can fail, or last: node:test reports a test
// that skipped and then threw as skipped, so a skip hides what follows it.

const fs = require('node:fs');
const path = require('node:path');

const CORPUS = path.resolve(__dirname, '../../../shared/corpus/pptx');

function underCi() {
  const v = process.env.CI;
  return !!v && v !== 'false' && v !== '0';
}

// The corpus's PowerPoint files, by name; none when it is not here.
function corpusFiles() {
  return fs.existsSync(CORPUS) ? fs.readdirSync(CORPUS).filter((n) => n.endsWith('.pptx')).sort() : [];
}

// What of the corpus (the files named, or the corpus itself) is not here.
function missingFromCorpus(...names) {
  if (corpusFiles().length === 0) return [CORPUS];
  return names.map((n) => path.join(CORPUS, n)).filter((f) => !fs.existsSync(f));
}

// True when the corpus and the files named are here. Otherwise the test
// `t` is skipped with the reason, or, under CI, this throws naming them.
function needCorpus(t, ...names) {
  const missing = missingFromCorpus(...names);
  if (missing.length === 0) return true;
  if (underCi()) throw new Error('the shared PowerPoint corpus is missing (CI=true): ' + missing.join(', '));
  t.skip('the shared PowerPoint corpus is not beside this checkout: ' + missing.join(', '));
  return false;
}

module.exports = { CORPUS, corpusFiles, missingFromCorpus, needCorpus, underCi };
