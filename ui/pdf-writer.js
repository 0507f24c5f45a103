/* A worker that writes the PDF export's pages, off the page's thread.
 *
 * The page hands it each page as it comes (its picture's bytes, its
 * description, its notes) and at the end asks for the file: the writer's
 * work, and its last step above all (the whole file made into one text),
 * held the page's thread for seconds on a large deck. The pages are the
 * ones the page would write itself (Exporter.pdfBook).
 *
 * Messages in: {id, op: "open", args: {layout, font}}, {id, op: "page",
 * args: {image, described, notes}}, {id, op: "finish"}. Out: {id, ok: true,
 * result} (a page's text runs; the file's bytes, handed over) or {id, ok:
 * false, error}.
 */
'use strict';

importScripts('text-scan.js', 'export.js', 'vendor/jspdf.umd.min.js');

let book = null;
// One step after another: a page's picture is named by an awaited digest.
let queue = Promise.resolve();

async function run(message) {
  const { id, op, args } = message || {};
  try {
    if (op === 'open') {
      book = self.Exporter.pdfBook(self.jspdf.jsPDF, args.layout, args.font);
      self.postMessage({ id, ok: true, result: true });
    } else if (op === 'page') {
      if (!book) throw new Error('the PDF was not begun');
      self.postMessage({ id, ok: true, result: await book.page(args) });
    } else if (op === 'finish') {
      if (!book) throw new Error('the PDF was not begun');
      const bytes = await book.finish();
      book = null;
      self.postMessage({ id, ok: true, result: bytes }, [bytes.buffer]);
    } else {
      throw new Error('no such step: ' + op);
    }
  } catch (err) {
    self.postMessage({ id, ok: false, error: String(err && err.message !== undefined ? err.message : err) });
  }
}

self.onmessage = (event) => {
  queue = queue.then(() => run(event.data));
};
