'use strict';
// What program checks read of the 3D models drawn in a slide frame.

// Every model box of the document it runs in: its label, whether the
// viewer took it and whether it turns on its own, its note, how many
// pixels of its canvas are drawn, and a fingerprint of the picture. Runs
// inside a slide frame.
const PICTURES = () => Array.from(document.querySelectorAll('[data-od-model], [data-od-model-error]'), (host) => {
  const note = host.querySelector('[data-od-model-note]');
  const canvas = host.querySelector('canvas');
  let drawn = 0;
  let print = 0;
  if (canvas && canvas.width > 1 && canvas.height > 1) {
    const copy = document.createElement('canvas');
    copy.width = canvas.width;
    copy.height = canvas.height;
    const g = copy.getContext('2d');
    g.drawImage(canvas, 0, 0);
    const px = g.getImageData(0, 0, copy.width, copy.height).data;
    for (let i = 0; i < px.length; i += 4) {
      if (px[i + 3] > 0) drawn += 1;
      print = (print * 31 + px[i] * 7 + px[i + 1] * 3 + px[i + 2] + (i >> 2)) % 2147483647;
    }
  }
  return {
    label: host.getAttribute('aria-label'),
    turning: host.getAttribute('data-od-model-autorotate') === '1',
    mounted: host.getAttribute('data-od-model-mounted') === '1',
    note: note ? note.getAttribute('data-od-model-note') + ': ' + note.textContent : null,
    drawn,
    print,
    size: canvas ? canvas.width + 'x' + canvas.height : null,
  };
});

module.exports = { PICTURES };
