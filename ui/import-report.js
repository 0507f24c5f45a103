/* ImportReport: the one dialog that lists what did not come across as it
 * was, after a PowerPoint import (or, with its own title and introduction,
 * after an export). A toast holds one sentence; this holds the list.
 *
 * It only draws the lines it is given and keeps nothing: every call builds
 * its own dialog and takes it away again when it closes. Every text goes in
 * as plain text, so a line read from a file cannot become markup.
 */
(function (root, factory) {
  'use strict';
  const ImportReport = factory();
  if (typeof module === 'object' && module && module.exports) {
    module.exports = ImportReport;
  } else {
    root.ImportReport = ImportReport;
  }
})(typeof window !== 'undefined' ? window : globalThis, function () {
  'use strict';

  const TITLE_ID = 'oo-import-report-title';

  function listOf(value) {
    return Array.isArray(value) ? value : [];
  }

  function slideCount(slides) {
    return slides === 1 ? '1 slide' : String(slides) + ' slides';
  }

  function show(doc, info) {
    const record = info || {};
    const lines = listOf(record.lines);
    const skipped = listOf(record.skipped);

    const dialog = doc.createElement('dialog');
    dialog.className = 'oo-close-guard oo-format-loss oo-import-report';
    dialog.setAttribute('aria-labelledby', TITLE_ID);
    dialog.style.maxWidth = '560px';

    const heading = doc.createElement('h2');
    heading.id = TITLE_ID;
    heading.className = 'oo-format-loss-title';
    heading.textContent = typeof record.title === 'string' ? record.title
      : 'Imported ' + slideCount(record.slides) + '. Some of it did not come across as it was.';
    dialog.appendChild(heading);

    const intro = doc.createElement('p');
    intro.textContent = typeof record.intro === 'string' ? record.intro
      : 'The PowerPoint file is untouched. This is what the new deck does not have, or has in a plainer form:';
    dialog.appendChild(intro);

    const list = doc.createElement('ul');
    list.className = 'oo-import-report-list';
    for (const line of lines) {
      const item = doc.createElement('li');
      item.textContent = String(line && line.text !== undefined ? line.text : line);
      if (line && typeof line.fate === 'string' && line.fate !== '') item.dataset.fate = line.fate;
      list.appendChild(item);
    }
    for (const text of skipped) {
      const item = doc.createElement('li');
      item.textContent = 'The importer could not read ' + String(text) + '.';
      list.appendChild(item);
    }
    dialog.appendChild(list);

    const actions = doc.createElement('div');
    actions.className = 'oo-close-guard-actions';
    const ok = doc.createElement('button');
    ok.type = 'button';
    ok.className = 'oo-close-guard-save';
    ok.textContent = 'OK';
    actions.appendChild(ok);
    dialog.appendChild(actions);

    return new Promise((resolve) => {
      let done = false;
      const finish = () => {
        if (done) return;
        done = true;
        if (dialog.open) dialog.close();
        dialog.remove();
        resolve('ok');
      };
      ok.addEventListener('click', finish);
      // Escape answers as the button does, so the caller always goes on.
      dialog.addEventListener('cancel', (event) => {
        event.preventDefault();
        finish();
      });
      doc.body.appendChild(dialog);
      if (typeof dialog.showModal === 'function') dialog.showModal();
      else dialog.setAttribute('open', '');
      ok.focus();
    });
  }

  return Object.freeze({ show });
});
