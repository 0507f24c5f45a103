/* ZipLimitValues: the numbers that bound reading a package somebody else
 * made. The first six are the host's own limits under the host's key names,
 * so what the page refuses the host refuses too.
 */
(function (root) {
  'use strict';
  const ZipLimitValues = Object.freeze({
    part_bytes: 134217728,
    media_bytes: 536870912,
    package_bytes: 2147483648,
    entries: 20000,
    ratio: 200,
    ratio_from_bytes: 1048576,
    // Carried with the others for the family's readers; nothing here applies them.
    large_part_bytes: 1073741824,
    large_media_bytes: 2147483648,
    large_package_bytes: 8589934592,
    native_package_bytes: 536870912,
  });
  if (typeof module === 'object' && module && module.exports) {
    module.exports = ZipLimitValues;
  } else {
    root.ZipLimitValues = ZipLimitValues;
  }
})(typeof window !== 'undefined' ? window : globalThis);
