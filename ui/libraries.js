/* DeckLibraries: the page's large libraries that only some commands use,
 * loaded when one of those commands starts rather than with the page.
 *
 * The PDF writer (jsPDF), the PowerPoint writer (PptxGenJS, whose bundle
 * also carries the zip reader JSZip) and the slide painter (html2canvas)
 * are a megabyte of script that the first screen never runs. Each is loaded
 * once, by adding its script to the page; every later call answers the same
 * promise. A library that cannot be loaded rejects with a sentence saying
 * which, and the next call tries again.
 *
 *   await DeckLibraries.exportLibraries();   // all three, before an export
 *   const JSZip = await DeckLibraries.zipReader();
 */
(function (root, factory) {
  'use strict';
  const DeckLibraries = factory(root);
  if (typeof module === 'object' && module && module.exports) {
    module.exports = DeckLibraries;
  } else {
    root.DeckLibraries = DeckLibraries;
  }
})(typeof window !== 'undefined' ? window : globalThis, function (root) {
  'use strict';

  // Each library: its file beside the page, and the global it makes.
  const LIBRARIES = Object.freeze({
    html2canvas: Object.freeze({ file: 'vendor/html2canvas.min.js', global: 'html2canvas', name: 'the slide painter' }),
    jspdf: Object.freeze({ file: 'vendor/jspdf.umd.min.js', global: 'jspdf', name: 'the PDF writer' }),
    pptxgenjs: Object.freeze({ file: 'vendor/pptxgenjs.bundle.min.js', global: 'PptxGenJS', name: 'the PowerPoint writer' }),
  });

  const loading = new Map();

  function present(lib) {
    return root[lib.global] !== undefined && root[lib.global] !== null;
  }

  function addScript(lib) {
    return new Promise((resolve, reject) => {
      const doc = root.document;
      if (!doc || typeof doc.createElement !== 'function') {
        reject(new Error('Deck could not load ' + lib.name + ': this page has no document'));
        return;
      }
      const script = doc.createElement('script');
      // Added scripts run as soon as they arrive; in order is what a
      // library that builds on another needs.
      script.async = false;
      script.src = lib.file;
      script.addEventListener('load', () => {
        if (present(lib)) resolve();
        else reject(new Error('Deck could not load ' + lib.name + ': ' + lib.file + ' ran but made no ' + lib.global));
      }, { once: true });
      script.addEventListener('error', () => {
        script.remove();
        reject(new Error('Deck could not load ' + lib.name + ' (' + lib.file + ')'));
      }, { once: true });
      (doc.head || doc.documentElement).appendChild(script);
    });
  }

  /** Loads one library ("html2canvas", "jspdf" or "pptxgenjs") once. */
  function load(key) {
    const lib = Object.prototype.hasOwnProperty.call(LIBRARIES, key) ? LIBRARIES[key] : null;
    if (!lib) return Promise.reject(new Error('Deck has no library called ' + key));
    if (present(lib)) return Promise.resolve();
    if (!loading.has(key)) {
      const run = addScript(lib);
      loading.set(key, run);
      run.catch(() => loading.delete(key));
    }
    return loading.get(key);
  }

  /** The three libraries an export uses; settles once all have run. */
  function exportLibraries() {
    return Promise.all([load('html2canvas'), load('jspdf'), load('pptxgenjs')]).then(() => undefined);
  }

  /** The zip reader that the PowerPoint writer's bundle carries. */
  function zipReader() {
    return load('pptxgenjs').then(() => {
      if (!root.JSZip) throw new Error('Deck could not load the zip reader: the PowerPoint writer carries none');
      return root.JSZip;
    });
  }

  return Object.freeze({ LIBRARIES, load, exportLibraries, zipReader });
});
