/* A worker that encodes page pictures as JPEG off the page's thread.
 *
 * Encoding a page-sized picture is tens of milliseconds of one unbroken
 * task; on the page's thread it held every answer the window waited for
 * and every slide behind it. The worker is given the picture as a bitmap
 * and answers the same encoder's bytes.
 *
 * Message in: {id, picture: ImageBitmap, quality}. Message out: {id, bytes}
 * (a Uint8Array, handed over) or {id, error}.
 */
'use strict';

// One canvas for every picture: a new one each time held a page's worth
// of pixels apiece until the worker's collector came by.
let canvas = null;
// Pictures are encoded one after another, since they share the canvas.
let queue = Promise.resolve();

async function encode(message) {
  const { id, picture, quality } = message || {};
  try {
    if (!canvas) canvas = new OffscreenCanvas(picture.width, picture.height);
    if (canvas.width !== picture.width) canvas.width = picture.width;
    if (canvas.height !== picture.height) canvas.height = picture.height;
    const g = canvas.getContext('2d');
    // Cleared, so a picture with clear parts is encoded as on a new canvas.
    g.clearRect(0, 0, canvas.width, canvas.height);
    g.drawImage(picture, 0, 0);
    const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality });
    const bytes = new Uint8Array(await blob.arrayBuffer());
    self.postMessage({ id, bytes }, [bytes.buffer]);
  } catch (err) {
    self.postMessage({ id, error: String(err && err.message !== undefined ? err.message : err) });
  } finally {
    if (picture && typeof picture.close === 'function') picture.close();
  }
}

self.onmessage = (event) => {
  queue = queue.then(() => encode(event.data));
};
