/* ExportEngine: the export's tools that know nothing of the application.
 *
 * The engine is one global that several files fill: each later file adds
 * its part with `addPart` (the PowerPoint writer and its package passes in
 * export-engine-*.js; the describe pass, the render frame and the PDF in
 * files of their own); a name is given once. It takes documents, records
 * and bytes only, so the same files run in the application's window and
 * under node.
 */
(function (root, factory) {
  'use strict';
  const ExportEngine = factory(root);
  if (typeof module === 'object' && module && module.exports) {
    module.exports = ExportEngine;
  } else if (!Object.prototype.hasOwnProperty.call(root, 'ExportEngine')) {
    root.ExportEngine = ExportEngine;
  }
})(typeof window !== 'undefined' ? window : globalThis, function () {
  'use strict';

  const ExportEngine = {};

  // A later file's members join the engine; one name is never given twice,
  // so two parts cannot quietly replace each other.
  Object.defineProperty(ExportEngine, 'addPart', {
    value: function addPart(members) {
      for (const key of Object.keys(members)) {
        if (Object.prototype.hasOwnProperty.call(ExportEngine, key)) {
          throw new Error('ExportEngine already has ' + key);
        }
      }
      Object.assign(ExportEngine, members);
      return ExportEngine;
    },
  });

  return ExportEngine;
});
