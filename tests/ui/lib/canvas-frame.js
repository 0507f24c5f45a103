'use strict';
// The editor's canvas, as browser checks of the main page see it. Their
// pages count the frame's loads in `__loads` and keep the copy last
// loaded in `__loaded`.

// The canvas shows the copy it was last given and no edit is still on its
// way to it: a click before that may land in a copy about to be replaced,
// and its report is dropped.
async function canvasSettled(page) {
  await page.waitForFunction(() => {
    const frame = document.getElementById('visual-preview');
    return window.__loads > 0 && window.__loaded === frame.srcdoc && frame.srcdoc !== '' && !Editor.previewPending;
  });
  // A frame out of sight draws nothing, and takes no press either.
  const inSight = await page.evaluate(() => {
    const r = document.getElementById('visual-preview').getBoundingClientRect();
    return r.width > 0 && r.height > 0 && r.bottom > 0 && r.right > 0 && r.top < innerHeight && r.left < innerWidth;
  });
  if (inSight) await drawn(await (await page.$('#visual-preview')).contentFrame());
}

// A slide frame whose document has drawn: Chromium runs it in a process of
// its own and loses a press sent to a new document there before it has
// drawn a frame (one in a hundred or so on a busy machine).
async function drawn(frame) {
  if (!frame) return;
  // A document replaced meanwhile is not the one pressed next: its
  // successor is waited for by whoever presses.
  await frame.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))).catch((err) => {
    if (!/context was destroyed|detached|navigat/i.test(String(err && err.message))) throw err;
  });
}

// Runs `act` (a switch on the page that sends the frame a command), then
// waits until the frame has done what the canvas asked of it. Commands
// cross a port while a press goes by the browser's input, and the press
// can come first: a click right after a switch would find the frame as it
// was. The frame is asked for its selection on the port the last command
// took, and answers after everything sent before.
async function frameCaughtUp(page, act) {
  await page.evaluate(() => {
    if (window.__canvasPort !== undefined) return;
    window.__canvasPort = null;
    const send = MessagePort.prototype.postMessage;
    MessagePort.prototype.postMessage = function (message, ...rest) {
      if (message && message.source === 'ovradeck-editor') window.__canvasPort = this;
      return send.call(this, message, ...rest);
    };
    window.__selectReports = 0;
    Editor.onCanvasSelect(() => { window.__selectReports += 1; });
  });
  await act();
  const heard = await page.evaluate(() => {
    window.__canvasPort.postMessage({ source: 'ovradeck-editor', type: 'resync' });
    return window.__selectReports;
  });
  await page.waitForFunction((n) => window.__selectReports > n, heard);
}

module.exports = { canvasSettled, drawn, frameCaughtUp };
