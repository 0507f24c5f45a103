'use strict';
// A slide show in the program as a person runs it: the window WebDriver
// talks to, the slide on screen, real clicks on it and real keys.
//
//   const show = showDriver(app, mainId);
//   await show.press(mainId, 'F5');
//   await show.mainOn('1 / 3');
//   await show.clickSlide(0.5, 0.8);   // fractions of the slide on screen

const { waitFor } = require('./app');

function showDriver(app, mainId) {
  // The page code's value; its failure as an error.
  const run = async (fn, ...args) => {
    const r = await app.run(fn, ...args);
    if (r.error) throw new Error(r.error);
    return r.value;
  };
  // Switching to a window gives its page the focus: a key pressed after it
  // lands in that page, not in a slide clicked before.
  const onMain = () => app.switchToWindow(() => window.__OVRA_SHELL__.label === 'main');
  const onPresenter = () => app.switchToWindow(() => window.__OVRA_SHELL__.label === 'presenter' && document.readyState === 'complete');

  // The main window's show on `counter`, its slide shown and settled.
  async function mainOn(counter) {
    await onMain();
    await waitFor('the show on ' + counter, async () => run((c) =>
      document.getElementById('counter').textContent === c && activeFrame.classList.contains('active') && !isTransitioning, counter));
  }

  // A real left click at a point of the slide on screen, given in fractions.
  async function clickSlide(x, y) {
    await onMain();
    const at = await run(([fx, fy]) => {
      const box = activeFrame.getBoundingClientRect();
      return { x: Math.round(box.left + box.width * fx), y: Math.round(box.top + box.height * fy) };
    }, [x, y]);
    await app.xdotool('windowactivate', '--sync', mainId);
    await app.xdotool('mousemove', '--window', mainId, '--sync', String(at.x), String(at.y));
    await app.xdotool('click', '1');
  }

  async function press(id, key) {
    await app.xdotool('windowactivate', '--sync', id);
    await app.xdotool('windowfocus', '--sync', id);
    await app.xdotool('key', key);
  }

  return { run, onMain, onPresenter, mainOn, clickSlide, press };
}

module.exports = { showDriver };
