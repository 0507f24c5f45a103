'use strict';
// The test's own eyes and hands on the editor of a running program: page
// code whose failure throws, page code run inside the canvas frame (which
// the editor never reads), where an element of the slide stands in the
// window once two readings agree, a wait on what the page shows that says
// it when it times out, and a person's clicks and keys.

const { waitFor } = require('./app');

// `id`: the X window the pointer and the keys go to.
function slideView(app, id) {
  async function page(fn, ...args) {
    const r = await app.run(fn, ...args);
    if (r.error) throw new Error(r.error);
    return r.value;
  }

  // In the canvas frame (app.withinFrame).
  const withinFrame = (steps) => app.withinFrame('#visual-preview', steps);
  const inFrame = (fn, ...args) => app.inFrame('#visual-preview', fn, ...args);

  // On a busy machine the frame or the slide may be laid out anew after a
  // first reading, and a click aimed there lands beside the element.
  async function onSlide(selector) {
    const read = async () => {
      const frame = await page(() => {
        const b = document.getElementById('visual-preview').getBoundingClientRect();
        return { x: b.left, y: b.top };
      });
      const r = await inFrame((s) => {
        const node = document.querySelector(s);
        if (!node) return null;
        const b = node.getBoundingClientRect();
        return { x: b.left, y: b.top, w: b.width, h: b.height };
      }, selector).catch(() => null);
      return r && { x: frame.x + r.x, y: frame.y + r.y, w: r.w, h: r.h, cx: frame.x + r.x + r.w / 2, cy: frame.y + r.y + r.h / 2 };
    };
    let last = await read();
    return waitFor('a steady place for ' + selector + ' on the slide', async () => {
      const now = await read();
      const still = now && last && ['x', 'y', 'w', 'h'].every((k) => now[k] === last[k]);
      last = now;
      return still ? now : null;
    });
  }

  // `look()` read until `probe` takes it; a timeout says what was read last.
  function untilSeen(look, shown = (s) => s) {
    return async (what, probe, timeout = 30000) => {
      let last = null;
      try {
        return await waitFor(what, async () => {
          last = await look();
          return probe(last) ? last : null;
        }, { timeout });
      } catch (err) {
        err.message += '; the page shows ' + JSON.stringify(last && shown(last));
        throw err;
      }
    };
  }

  // A press of a mouse button (1 left, 3 right), once or more, at a place
  // of the window.
  async function pointAt(at, button = 1, clicks = 1) {
    await app.xdotool('mousemove', '--window', id, '--sync', String(Math.round(at.x)), String(Math.round(at.y)));
    await app.xdotool('click', '--repeat', String(clicks), '--delay', '80', String(button));
  }

  // A control of the page, clicked once it stays put and can be used; the
  // page has seen the click when this returns.
  const clickOn = (selector) => app.clickOn(selector, id);

  // Keys go where the focus is, as a person's do.
  async function keys(...names) {
    await app.xdotool('windowactivate', '--sync', id);
    await app.xdotool('windowfocus', '--sync', id);
    await app.xdotool('key', ...names);
  }

  return { page, inFrame, withinFrame, onSlide, untilSeen, pointAt, clickOn, keys };
}

module.exports = { slideView };
