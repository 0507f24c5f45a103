/* Whether this copy takes its updates from the system's package manager,
 * in which case nothing here ever contacts the update feed. The host is
 * asked once per page; the answer stands for the page's life.
 */
(function (root) {
  'use strict';

  const MESSAGE = "Updates for this copy come from your system's package manager";

  function create() {
    let kept = null;
    function managed(invoke) {
      if (!kept) {
        kept = Promise.resolve()
          .then(() => invoke('package_managed', {}))
          .then((answer) => answer === true, () => false);
      }
      return kept;
    }
    return { MESSAGE, managed, create };
  }

  root.OvraUpdateGate = Object.freeze(create());
})(typeof window !== 'undefined' ? window : globalThis);
