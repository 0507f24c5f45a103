'use strict';
// The editor's canvas, as browser checks of the main page see it. Their
// pages count the frame's loads in `__loads` and keep the copy last
// loaded in `__loaded`.

// The canvas shows the copy it was last given and no edit is still on its
// way to it: a click before that may land in a copy about to be replaced,
// and its report is dropped.
function canvasSettled(page) {
  return page.waitForFunction(() => {
    const frame = document.getElementById('visual-preview');
    return window.__loads > 0 && window.__loaded === frame.srcdoc && frame.srcdoc !== '' && !Editor.previewPending;
  });
}

module.exports = { canvasSettled };
