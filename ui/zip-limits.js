/* ZipLimits: the page's bounds on reading a package somebody else made.
 *
 * Same numbers and sentences as the host's bounded reader. `check` looks at
 * the sizes the directory declares and unpacks nothing; `readBytes` counts
 * what really comes out of a part and stops as soon as the count passes the
 * part's limit, because a directory can understate a size. It works on the
 * zip objects of the page's zip reader (JSZip) and touches nothing else.
 */
(function (root, factory) {
  'use strict';
  if (typeof module === 'object' && module && module.exports) {
    module.exports = factory(require('./zip-limits-values.js'), root);
  } else {
    root.ZipLimits = factory(root.ZipLimitValues, root);
  }
})(typeof window !== 'undefined' ? window : globalThis, function (VALUES, root) {
  'use strict';
  if (!VALUES) throw new Error('zip-limits needs zip-limits-values to be loaded before it.');

  const KIB = 1024;
  const MIB = 1048576;
  const GIB = 1073741824;

  const FIELDS = {
    part: 'part_bytes',
    media: 'media_bytes',
    package: 'package_bytes',
    entries: 'entries',
    ratio: 'ratio',
    ratioFrom: 'ratio_from_bytes',
  };

  function make(overrides) {
    const source = {};
    for (const key of Object.keys(VALUES)) source[key] = VALUES[key];
    if (overrides && typeof overrides === 'object') {
      for (const key of Object.keys(overrides)) {
        if (Object.prototype.hasOwnProperty.call(VALUES, key) && overrides[key] !== undefined) {
          source[key] = overrides[key];
        }
      }
    }
    const limits = {};
    for (const field of Object.keys(FIELDS)) limits[field] = source[FIELDS[field]];
    return Object.freeze(limits);
  }

  const DEFAULT = make();

  function limitFor(name, limits) {
    const lim = limits || DEFAULT;
    return /\.(xml|rels)$/i.test(String(name)) ? lim.part : lim.media;
  }

  function size(bytes) {
    if (bytes >= GIB) return (bytes / GIB).toFixed(1) + ' GB';
    if (bytes >= MIB) return Math.ceil(bytes / MIB) + ' MB';
    if (bytes >= KIB) return Math.ceil(bytes / KIB) + ' KB';
    return bytes + ' bytes';
  }

  function refusal(sentence, part) {
    const err = new Error(sentence);
    err.refusal = true;
    if (part !== undefined) err.part = part;
    return err;
  }

  function ownEntry(zip, name) {
    const files = zip && zip.files;
    if (!files || !Object.prototype.hasOwnProperty.call(files, name)) return null;
    return files[name];
  }

  // JSZip keeps the directory's sizes on entries it read from a file; entries
  // made in the page carry none and are not the directory's to vouch for.
  function declaredSizes(entry) {
    const data = entry && entry._data;
    if (!data || typeof data.uncompressedSize !== 'number' || typeof data.compressedSize !== 'number') {
      return null;
    }
    return { unpacked: data.uncompressedSize, packed: data.compressedSize };
  }

  function check(zip, limits) {
    const lim = limits || DEFAULT;
    const names = Object.keys(zip.files).filter((name) => !zip.files[name].dir);
    if (names.length > lim.entries) {
      throw refusal('The file has ' + names.length + ' parts; the most it may have is ' + lim.entries + '.');
    }
    let total = 0;
    for (const name of names) {
      const sizes = declaredSizes(zip.files[name]);
      if (!sizes) continue;
      total += sizes.unpacked;
      const limit = limitFor(name, lim);
      if (sizes.unpacked > limit) {
        throw refusal('The part ' + name + ' unpacks to ' + size(sizes.unpacked) +
          ' (the limit is ' + size(limit) + ').', name);
      }
      if (sizes.unpacked > lim.ratioFrom &&
          Math.floor(sizes.unpacked / Math.max(sizes.packed, 1)) > lim.ratio) {
        throw refusal('The part ' + name + ' is ' + size(sizes.packed) + ' packed and ' +
          size(sizes.unpacked) + ' unpacked, more than ' + lim.ratio + ' to 1.', name);
      }
    }
    if (total > lim.package) {
      throw refusal('The file unpacks to ' + size(total) + ' (the limit is ' + size(lim.package) + ').');
    }
  }

  // What counted reads have handed out per zip. Without it, parts whose
  // directory understates them could each unpack to their own limit and
  // together far past the package's.
  const handedOut = new WeakMap();

  function readBytes(zip, name, limits) {
    const lim = limits || DEFAULT;
    return new Promise((resolve, reject) => {
      const entry = ownEntry(zip, name);
      if (!entry || entry.dir) {
        reject(new Error('The part ' + name + ' is not in the file.'));
        return;
      }
      const limit = limitFor(name, lim);
      // A stream that outgrows the size its directory declares is not the
      // part the file says it holds: a few kilobytes can inflate to
      // gigabytes, and the zip reader would only say so at the end.
      const sizes = declaredSizes(entry);
      const declared = sizes && sizes.unpacked < limit ? sizes.unpacked : null;
      const chunks = [];
      let count = 0;
      let settled = false;
      let stream;

      function settle(fn, value) {
        if (settled) return;
        settled = true;
        fn(value);
      }

      try {
        stream = entry.internalStream('uint8array');
      } catch (err) {
        settle(reject, err);
        return;
      }
      stream.on('data', (chunk) => {
        if (settled) return;
        count += chunk.length;
        if (declared !== null && count > declared) {
          try { stream.pause(); } catch (_) { /* already stopped */ }
          chunks.length = 0;
          settle(reject, new Error('The part ' + name + ' cannot be read (it unpacks to more than the ' + declared +
            ' bytes its directory declares).'));
          return;
        }
        if (count > limit) {
          try { stream.pause(); } catch (_) { /* already stopped */ }
          chunks.length = 0;
          settle(reject, refusal('The part ' + name + ' unpacks to more than ' + size(limit) +
            ' (the limit is ' + size(limit) + ').', name));
          return;
        }
        chunks.push(chunk);
      });
      stream.on('error', (err) => settle(reject, err));
      stream.on('end', () => {
        if (settled) return;
        const total = (handedOut.get(zip) || 0) + count;
        handedOut.set(zip, total);
        if (total > lim.package) {
          chunks.length = 0;
          settle(reject, refusal('The file unpacks to ' + size(total) +
            ' (the limit is ' + size(lim.package) + ').'));
          return;
        }
        const bytes = new Uint8Array(count);
        let at = 0;
        for (const chunk of chunks) {
          bytes.set(chunk, at);
          at += chunk.length;
        }
        settle(resolve, bytes);
      });
      stream.resume();
    });
  }

  function readText(zip, name, limits) {
    return readBytes(zip, name, limits).then((bytes) => new root.TextDecoder('utf-8').decode(bytes));
  }

  return Object.freeze({
    make,
    DEFAULT,
    check,
    readBytes,
    readText,
    limitFor,
    size,
  });
});
