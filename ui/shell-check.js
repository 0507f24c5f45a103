/* The stand-in start page: asks the host what was named on the command line
 * and lists the events the host sends, until the editor page takes over. */
(function () {
  'use strict';
  const shell = window.__OVRA_SHELL__;
  const show = (id, text) => {
    document.getElementById(id).textContent = text;
  };
  const answer = (value) => (value === null || value === undefined ? 'nothing' : String(value));

  if (shell && shell.app) {
    Promise.all([shell.app.getName(), shell.app.getVersion()]).then(([name, version]) => show('version', name + ' ' + version));
  } else {
    show('version', 'unknown (no desktop bridge)');
  }
  show('host', window.DeckIO && window.DeckIO.hasBackend() ? 'connected' : 'not connected');

  // A conversion job comes first. The page that carries jobs out is not part
  // of this build yet, so the job ends with a failed outcome rather than
  // leaving the converter waiting on a window nobody uses. A page under a
  // WebDriver session leaves the job to the driver, which carries it out
  // step by step the way the conversion page will.
  window.DeckIO.invoke('convert_job', {}).then((job) => {
    if (!job || navigator.webdriver) return;
    if (window.DeckConvert) {
      window.DeckConvert.run(job, { invoke: window.DeckIO.invoke });
      return;
    }
    window.DeckIO.invoke('convert_done', {
      outcome: {
        ok: false,
        notes: [],
        error: 'this build of Deck cannot carry out conversion jobs yet',
        code: 'failed',
      },
    });
  });

  function ask(command, id) {
    window.DeckIO.invoke(command, {}).then(
      (value) => show(id, answer(value)),
      (error) => show(id, 'failed: ' + String(error)));
  }
  ask('get_initial_path', 'initial-path');
  ask('launch_refusal', 'launch-refusal');

  if (shell && shell.event) {
    const list = document.getElementById('events');
    for (const name of ['file-changed', 'deck-write-held']) {
      shell.event.listen(name, (e) => {
        const item = document.createElement('li');
        item.textContent = e.event + ' ' + JSON.stringify(e.payload);
        list.appendChild(item);
      });
    }
  }
})();
