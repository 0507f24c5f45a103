/* The stand-in start script, in the place the page controller will take.
 *
 * Two things may not wait for the controller: a conversion job must end
 * (the converter waits on the program's exit), and a launch refusal must
 * be said. Everything else of the start waits for the controller.
 */
(function () {
  'use strict';
  const deckio = window.DeckIO;
  if (!deckio) return;

  // The page that carries jobs out is not part of this build yet, so an
  // accepted job ends with a failed outcome rather than leaving the
  // converter waiting on a window nobody uses. A page under a WebDriver
  // session leaves the job to the driver, which carries it out step by
  // step the way the conversion page will.
  deckio.invoke('convert_job', {}).then((job) => {
    if (!job || navigator.webdriver) return;
    if (window.DeckConvert) {
      window.DeckConvert.run(job, { invoke: deckio.invoke });
      return;
    }
    deckio.invoke('convert_done', {
      outcome: {
        ok: false,
        notes: [],
        error: 'this build of Deck cannot carry out conversion jobs yet',
        code: 'failed',
      },
    });
  }, (err) => console.warn('[ovradeck] could not ask for a conversion job:', err));

  // An "error" toast for three seconds, then a 0.3 s fade.
  function errorToast(message) {
    const container = document.getElementById('toast-container');
    if (!container) return;
    const toast = document.createElement('div');
    toast.className = 'toast error';
    toast.setAttribute('role', 'alert');
    toast.textContent = message;
    container.appendChild(toast);
    setTimeout(() => {
      toast.style.opacity = '0';
      setTimeout(() => toast.remove(), 300);
    }, 3000);
  }

  deckio.invoke('launch_refusal', {}).then((refusal) => {
    if (typeof refusal === 'string' && refusal !== '') errorToast(refusal);
  }, (err) => console.warn('[ovradeck] could not ask why the launch path was refused:', err));
})();
