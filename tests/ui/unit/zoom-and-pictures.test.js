'use strict';
// Wheel zoom's factor for each kind of wheel, and which pictures a
// clipboard or drag transfer holds.

const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');

const page = loadPage(['shell/wheel-zoom', 'shell/clipboard-images']);
const { OvraWheelZoom, ClipboardImages } = page;

const close = (a, b) => Math.abs(a - b) < 1e-12;

test('a wheel event zooms by notches for a mouse and smoothly for a touchpad', () => {
  const cases = [
    ['one notch down zooms out', { deltaY: 100 }, undefined, 1 / 1.1],
    ['one notch up zooms in', { deltaY: -100 }, undefined, 1.1],
    ['a flick is at most three notches', { deltaY: 1000 }, undefined, Math.pow(1.1, -3)],
    ['and so the other way', { deltaY: -5000 }, undefined, Math.pow(1.1, 3)],
    ['half a notch from 50 px on', { deltaY: 50 }, undefined, Math.pow(1.1, -0.5)],
    ['a touchpad pinch follows the fingers', { deltaY: 4 }, undefined, Math.exp(-0.04)],
    ['just under a wheel notch is still a pinch', { deltaY: -49 }, undefined, Math.exp(0.49)],
    ['lines count 16 px each', { deltaY: 1, deltaMode: 1 }, undefined, Math.pow(1.1, -0.16)],
    ['pages 800 px each, held to three notches', { deltaY: 1, deltaMode: 2 }, undefined, Math.pow(1.1, -3)],
    ['the caller\'s notch factor', { deltaY: 100 }, 1.25, 1 / 1.25],
    ['a notch factor not above 1 is the default', { deltaY: 100 }, 0.9, 1 / 1.1],
    ['no travel, nothing to do', { deltaY: 0 }, undefined, 1],
    ['no vertical delta at all', {}, undefined, 1],
  ];
  for (const [what, event, notch, want] of cases) {
    const got = OvraWheelZoom.factorFor(event, notch);
    assert.ok(close(got, want), what + ': ' + got + ' for ' + want);
  }
});

test('only Ctrl, or Cmd on macOS, makes a wheel event a zoom', () => {
  const cases = [
    [{ ctrlKey: true }, false, true],
    [{ ctrlKey: true }, true, true],
    [{ metaKey: true }, true, true],
    [{ metaKey: true }, false, false],
    [{ shiftKey: true }, false, false],
    [{}, true, false],
  ];
  for (const [event, mac, want] of cases) assert.equal(OvraWheelZoom.wants(event, mac), want, JSON.stringify(event) + mac);
});

// A file reader that answers each file's own text as its data address, or
// fails for a file marked so.
class FakeReader {
  readAsDataURL(file) {
    setTimeout(() => {
      if (file.unreadable) {
        this.onerror();
        return;
      }
      this.result = 'data:' + file.type + ';base64,' + file.bytes;
      this.onload();
    });
  }
}

const file = (name, type, bytes, extra) => Object.assign({ name, type, bytes, size: bytes.length }, extra);
const itemOf = (f) => ({ kind: 'file', getAsFile: () => f });
const textItem = { kind: 'string', getAsFile: () => null };

test('a transfer yields each picture once, whatever route it came by', async () => {
  const png = file('image.png', 'image/png', 'AAAA');
  const sameBytes = file('image.png', 'image/png', 'AAAA');
  const other = file('image.png', 'image/png', 'AAAB');
  const notes = file('notes.txt', 'text/plain', 'aGk=');
  const broken = file('broken.png', 'image/png', 'x', { unreadable: true });
  const cases = [
    ['one screenshot listed as file and as item', { files: [png], items: [itemOf(png)] }, ['AAAA']],
    ['a text file beside a picture', { files: [notes, png], items: [textItem] }, ['AAAA']],
    ['two file objects with the same bytes', { files: [png, sameBytes] }, ['AAAA']],
    ['two screenshots a pixel apart, named alike', { files: [png], items: [itemOf(other)] }, ['AAAA', 'AAAB']],
    ['an unreadable picture is left out, the rest kept', { files: [broken, other] }, ['AAAB']],
    ['only items', { items: [textItem, itemOf(other)] }, ['AAAB']],
    ['nothing on it', {}, []],
  ];
  for (const [what, transfer, want] of cases) {
    const got = await ClipboardImages.imagesFrom(transfer, { FileReader: FakeReader });
    assert.deepEqual(plain(got.map((p) => p.dataUrl.split(',')[1])), want, what);
  }
  const [one] = await ClipboardImages.imagesFrom({ files: [png] }, { FileReader: FakeReader });
  assert.deepEqual(plain(one), { dataUrl: 'data:image/png;base64,AAAA', name: 'image.png', type: 'image/png', bytes: 4 });
  assert.deepEqual(plain(await ClipboardImages.imagesFrom({ files: [png] })), [], 'no file reader in the page');
  assert.equal(ClipboardImages.hasImages({ files: [notes], items: [itemOf(png)] }), true);
  assert.equal(ClipboardImages.hasImages({ files: [notes] }), false);
  assert.equal(ClipboardImages.filesOn(null).length, 0);
});
