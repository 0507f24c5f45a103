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

self.onmessage = async (event) => {
  const { id, picture, quality } = event.data || {};
  try {
    const canvas = new OffscreenCanvas(picture.width, picture.height);
    canvas.getContext('2d').drawImage(picture, 0, 0);
    picture.close();
    const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality });
    const bytes = new Uint8Array(await blob.arrayBuffer());
    self.postMessage({ id, bytes }, [bytes.buffer]);
  } catch (err) {
    self.postMessage({ id, error: String(err && err.message !== undefined ? err.message : err) });
  }
};
