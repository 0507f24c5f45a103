/* ClipboardImages: the pictures on a clipboard or drag transfer, decoded
 * to data addresses. Where they land, and how large is too large, are the
 * caller's.
 */
(function (root) {
  'use strict';

  const isImage = (file) => !!file && /^image\//i.test(String(file.type || ''));

  // The transfer's files, then its file items; the same file object reached
  // both ways counts once. Names are never compared: every engine names a
  // pasted bitmap alike.
  function filesOn(transfer) {
    const out = [];
    if (!transfer) return out;
    const add = (file) => {
      if (isImage(file) && !out.includes(file)) out.push(file);
    };
    for (const file of Array.from(transfer.files || [])) add(file);
    for (const item of Array.from(transfer.items || [])) {
      if (!item || item.kind !== 'file' || typeof item.getAsFile !== 'function') continue;
      let file = null;
      try {
        file = item.getAsFile();
      } catch (_) {
        file = null;
      }
      add(file);
    }
    return out;
  }

  function hasImages(transfer) {
    return filesOn(transfer).length > 0;
  }

  function read(file, Reader) {
    return new Promise((resolve) => {
      let reader;
      try {
        reader = new Reader();
      } catch (_) {
        resolve(null);
        return;
      }
      reader.onload = () => resolve(typeof reader.result === 'string' ? reader.result : null);
      reader.onerror = () => resolve(null);
      reader.onabort = () => resolve(null);
      try {
        reader.readAsDataURL(file);
      } catch (_) {
        resolve(null);
      }
    });
  }

  function imagesFrom(transfer, options) {
    const Reader = (options && options.FileReader) || root.FileReader;
    if (typeof Reader !== 'function') return Promise.resolve([]);
    const files = filesOn(transfer);
    return Promise.all(files.map((f) => read(f, Reader))).then((urls) => {
      const seen = new Set();
      const out = [];
      urls.forEach((dataUrl, i) => {
        // A file that could not be read is left out; the same bytes by two
        // routes are one picture.
        if (!dataUrl || seen.has(dataUrl)) return;
        seen.add(dataUrl);
        const f = files[i];
        out.push({
          dataUrl,
          name: f.name ? String(f.name) : '',
          type: f.type ? String(f.type) : '',
          bytes: typeof f.size === 'number' ? f.size : 0,
        });
      });
      return out;
    });
  }

  root.ClipboardImages = Object.freeze({ imagesFrom, hasImages, filesOn });
})(typeof window !== 'undefined' ? window : globalThis);
