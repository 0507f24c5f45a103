'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const JSZip = require('jszip');
const { UI, loadPage, plain, outcome } = require('../lib/load.js');

const MiB = 1048576;
const page = loadPage(['zip-limits-values', 'zip-limits']);
const { ZipLimits, ZipLimitValues } = page;

// A real package read back by the page's zip reader.
async function packageOf(parts, options) {
  const zip = new JSZip();
  for (const [name, content] of parts) zip.file(name, content);
  const bytes = await zip.generateAsync({ type: 'uint8array', compression: 'DEFLATE', ...options });
  return JSZip.loadAsync(bytes);
}

// Makes the directory of a loaded package declare other sizes, as a package
// somebody else made may (check reads nothing but these).
function declare(zip, name, packed, unpacked) {
  zip.files[name]._data.compressedSize = packed;
  zip.files[name]._data.uncompressedSize = unpacked;
}

function refusalOf(fn) {
  try {
    fn();
  } catch (err) {
    return { message: err.message, refusal: err.refusal, part: err.part };
  }
  return null;
}

test('the published values', () => {
  assert.deepEqual(plain(ZipLimitValues), {
    part_bytes: 134217728,
    media_bytes: 536870912,
    package_bytes: 2147483648,
    entries: 20000,
    ratio: 200,
    ratio_from_bytes: 1048576,
    large_part_bytes: 1073741824,
    large_media_bytes: 2147483648,
    large_package_bytes: 8589934592,
    native_package_bytes: 536870912,
  });
  assert.deepEqual(plain(ZipLimits.DEFAULT), {
    part: 134217728, media: 536870912, package: 2147483648, entries: 20000, ratio: 200, ratioFrom: 1048576,
  });
  assert.deepEqual(Object.keys(ZipLimits), ['make', 'DEFAULT', 'check', 'readBytes', 'readText', 'limitFor', 'size']);
});

test('make replaces only the values it is given', () => {
  const cases = [
    [{ part_bytes: 10 }, { part: 10 }],
    [{ entries: 3, ratio: 5 }, { entries: 3, ratio: 5 }],
    [{ part: 99, not_a_limit: 1 }, {}],
    [undefined, {}],
  ];
  for (const [overrides, changed] of cases) {
    assert.deepEqual(plain(ZipLimits.make(overrides)), { ...plain(ZipLimits.DEFAULT), ...changed }, JSON.stringify(overrides));
  }
});

test('size writes a byte count as a person reads it', () => {
  const cases = [
    [0, '0 bytes'],
    [1, '1 bytes'],
    [1023, '1023 bytes'],
    [1024, '1 KB'],
    [1025, '2 KB'],
    [1048575, '1024 KB'],
    [1048576, '1 MB'],
    [1048577, '2 MB'],
    [134217728, '128 MB'],
    [1073741823, '1024 MB'],
    [1073741824, '1.0 GB'],
    [1342177280, '1.3 GB'],
    [2147483648, '2.0 GB'],
    [5 * 500 * MiB, '2.4 GB'],
    [2684354560, '2.5 GB'],
  ];
  for (const [bytes, text] of cases) assert.equal(ZipLimits.size(bytes), text, String(bytes));
});

test('limitFor: .xml and .rels are ordinary parts, everything else media', () => {
  const { part, media } = ZipLimits.DEFAULT;
  const cases = [
    ['ppt/slides/slide1.xml', part],
    ['customXml/item1.xml', part],
    ['[Content_Types].xml', part],
    ['_rels/.rels', part],
    ['PPT/SLIDES/SLIDE1.XML', part],
    ['ppt/slides/_rels/slide1.xml.RELS', part],
    ['mimetype', media],
    ['ppt/printerSettings/printerSettings1.bin', media],
    ['ppt/media/image1.png', media],
    ['ppt/slides/slide1.xml.bak', media],
    ['xml', media],
  ];
  for (const [name, limit] of cases) assert.equal(ZipLimits.limitFor(name, ZipLimits.DEFAULT), limit, name);
  assert.equal(ZipLimits.limitFor('a.xml', ZipLimits.make({ part_bytes: 7 })), 7);
});

test('check counts files, not folders', async () => {
  const parts = [];
  for (let i = 0; i < 20000; i++) parts.push(['d' + (i % 20) + '/p' + i + '.xml', '']);
  const zip = await packageOf(parts, { compression: 'STORE' });
  assert.ok(Object.keys(zip.files).length > 20000, 'the package also lists its folders');
  assert.equal(refusalOf(() => ZipLimits.check(zip)), null);

  zip.file('one-more.xml', '');
  assert.deepEqual(refusalOf(() => ZipLimits.check(zip)), {
    message: 'The file has 20001 parts; the most it may have is 20000.', refusal: true, part: undefined,
  });
});

test('check refuses by the sizes the directory declares', async () => {
  const names = ['ppt/slides/slide1.xml', 'ppt/media/m1.bin', 'ppt/media/m2.bin', 'ppt/media/m3.bin',
    'ppt/media/m4.bin', 'ppt/media/m5.bin', 'ppt/media/m6.bin'];
  const fresh = () => packageOf(names.map((n) => [n, 'x']));
  const cases = [
    ['a slide over its limit', { 'ppt/slides/slide1.xml': [129 * MiB, 129 * MiB] },
      ['The part ppt/slides/slide1.xml unpacks to 129 MB (the limit is 128 MB).', 'ppt/slides/slide1.xml']],
    ['a slide at its limit', { 'ppt/slides/slide1.xml': [128 * MiB, 128 * MiB] }, null],
    ['five stored media parts of 500 MiB, then one of 600 MiB',
      { 'ppt/media/m1.bin': [500 * MiB, 500 * MiB], 'ppt/media/m2.bin': [500 * MiB, 500 * MiB],
        'ppt/media/m3.bin': [500 * MiB, 500 * MiB], 'ppt/media/m4.bin': [500 * MiB, 500 * MiB],
        'ppt/media/m5.bin': [500 * MiB, 500 * MiB], 'ppt/media/m6.bin': [600 * MiB, 600 * MiB] },
      ['The part ppt/media/m6.bin unpacks to 600 MB (the limit is 512 MB).', 'ppt/media/m6.bin']],
    ['five stored media parts of 500 MiB',
      { 'ppt/media/m1.bin': [500 * MiB, 500 * MiB], 'ppt/media/m2.bin': [500 * MiB, 500 * MiB],
        'ppt/media/m3.bin': [500 * MiB, 500 * MiB], 'ppt/media/m4.bin': [500 * MiB, 500 * MiB],
        'ppt/media/m5.bin': [500 * MiB, 500 * MiB] },
      ['The file unpacks to 2.4 GB (the limit is 2.0 GB).', undefined]],
    ['four stored media parts of 500 MiB',
      { 'ppt/media/m1.bin': [500 * MiB, 500 * MiB], 'ppt/media/m2.bin': [500 * MiB, 500 * MiB],
        'ppt/media/m3.bin': [500 * MiB, 500 * MiB], 'ppt/media/m4.bin': [500 * MiB, 500 * MiB] }, null],
    ['409 to 1', { 'ppt/media/m1.bin': [10 * 1024, 4 * MiB] },
      ['The part ppt/media/m1.bin is 10 KB packed and 4 MB unpacked, more than 200 to 1.', 'ppt/media/m1.bin']],
    ['1 MiB from one byte', { 'ppt/media/m1.bin': [1, MiB] }, null],
    ['1 MiB and a byte from nothing', { 'ppt/media/m1.bin': [0, MiB + 1] },
      ['The part ppt/media/m1.bin is 0 bytes packed and 2 MB unpacked, more than 200 to 1.', 'ppt/media/m1.bin']],
    ['exactly 200 to 1 past 1 MiB', { 'ppt/media/m1.bin': [10 * 1024, 200 * 10 * 1024] }, null],
    ['too large and over the ratio: the size is told', { 'ppt/slides/slide1.xml': [1, 200 * MiB] },
      ['The part ppt/slides/slide1.xml unpacks to 200 MB (the limit is 128 MB).', 'ppt/slides/slide1.xml']],
  ];
  for (const [label, sizes, expected] of cases) {
    const zip = await fresh();
    for (const [name, [packed, unpacked]] of Object.entries(sizes)) declare(zip, name, packed, unpacked);
    const got = refusalOf(() => ZipLimits.check(zip));
    assert.deepEqual(got, expected && { message: expected[0], refusal: true, part: expected[1] }, label);
  }
});

test('check skips parts that declare no sizes and honours the given limits', async () => {
  const zip = await packageOf([['a.xml', 'abc']]);
  zip.file('made-here.bin', new Uint8Array(3000));
  assert.equal(refusalOf(() => ZipLimits.check(zip, ZipLimits.make({ media_bytes: 10 }))), null);
  assert.equal(refusalOf(() => ZipLimits.check(zip, ZipLimits.make({ part_bytes: 2 }))).message,
    'The part a.xml unpacks to 3 bytes (the limit is 2 bytes).');
});

test('readBytes hands out a part whole, and refuses one that unpacks past its limit', async () => {
  const slide = Buffer.from('<p:sld>' + 'x'.repeat(300000) + '</p:sld>');
  const zip = await packageOf([['ppt/slides/slide1.xml', slide], ['ppt/media/a.bin', new Uint8Array([0, 1, 255])]]);
  // A directory that states more than the limit: the read stops at the limit.
  declare(zip, 'ppt/slides/slide1.xml', 100, 200 * 1024);
  const limits = ZipLimits.make({ part_bytes: 128 * 1024 });
  const { error } = await outcome(ZipLimits.readBytes(zip, 'ppt/slides/slide1.xml', limits));
  assert.deepEqual({ message: error.message, refusal: error.refusal, part: error.part }, {
    message: 'The part ppt/slides/slide1.xml unpacks to more than 128 KB (the limit is 128 KB).',
    refusal: true, part: 'ppt/slides/slide1.xml',
  });

  // The directory understates the slide: the directory check lets it
  // through, and the read stops one chunk past what the directory says,
  // not at the limit, as a zip reader that only finds out at the end would.
  declare(zip, 'ppt/slides/slide1.xml', 100, 1024);
  assert.equal(refusalOf(() => ZipLimits.check(zip, limits)), null);
  // A slide that packs poorly, so that it unpacks chunk by chunk.
  let seed = 7;
  const noisy = Buffer.from(Array.from({ length: 2 * MiB }, () => 97 + ((seed = (seed * 48271) % 2147483647) % 26)));
  const big = await packageOf([['ppt/slides/slide1.xml', noisy]]);
  declare(big, 'ppt/slides/slide1.xml', big.files['ppt/slides/slide1.xml']._data.compressedSize, 1024);
  const chunks = [];
  const entry = big.files['ppt/slides/slide1.xml'];
  const stream = entry.internalStream;
  entry.internalStream = (type) => stream.call(entry, type).on('data', (c) => chunks.push(c.length));
  const understated = await outcome(ZipLimits.readBytes(big, 'ppt/slides/slide1.xml', ZipLimits.DEFAULT));
  entry.internalStream = stream;
  assert.equal(understated.error.message,
    'The part ppt/slides/slide1.xml cannot be read (it unpacks to more than the 1024 bytes its directory declares).');
  assert.equal(understated.error.refusal, undefined);
  assert.ok(chunks.reduce((a, b) => a + b, 0) < noisy.length / 2, 'the stream was stopped long before its end');

  const honest = await packageOf([['ppt/slides/slide1.xml', slide]]);
  const whole = await ZipLimits.readBytes(honest, 'ppt/slides/slide1.xml', ZipLimits.make({ part_bytes: slide.length }));
  assert.ok(Buffer.from(whole).equals(slide));
  const media = await ZipLimits.readBytes(zip, 'ppt/media/a.bin');
  assert.deepEqual([...media], [0, 1, 255]);
});

test('readBytes of a part that is not there is a plain error', async () => {
  const zip = await packageOf([['ppt/slides/slide1.xml', '<a/>']]);
  assert.equal(zip.files['ppt/slides/'].dir, true);
  const cases = ['ppt/slides/slide9.xml', 'PPT/Slides/Slide1.xml', 'ppt/slides/', 'toString', '__proto__'];
  for (const name of cases) {
    const { error } = await outcome(ZipLimits.readBytes(zip, name));
    assert.equal(error.message, 'The part ' + name + ' is not in the file.', name);
    assert.equal(error.refusal, undefined, name);
  }
});

test('readBytes passes on the zip reader\'s own error', async () => {
  const zip = new JSZip();
  zip.file('ppt/slides/slide1.xml', 'y'.repeat(5000), { compression: 'DEFLATE', createFolders: false });
  const bytes = Buffer.from(await zip.generateAsync({ type: 'uint8array' }));
  const dataAt = 30 + bytes.readUInt16LE(26) + bytes.readUInt16LE(28);
  bytes.fill(0xff, dataAt, dataAt + 8);
  const broken = await JSZip.loadAsync(bytes);
  const { error } = await outcome(ZipLimits.readBytes(broken, 'ppt/slides/slide1.xml'));
  assert.ok(error instanceof Error);
  assert.equal(error.refusal, undefined);
});

test('counted reads of one package stop at the package limit', async () => {
  const zip = await packageOf([['a.bin', new Uint8Array(3000)], ['b.bin', new Uint8Array(3000)]]);
  const limits = ZipLimits.make({ package_bytes: 5000 });
  assert.equal((await ZipLimits.readBytes(zip, 'a.bin', limits)).length, 3000);
  const { error } = await outcome(ZipLimits.readBytes(zip, 'b.bin', limits));
  assert.deepEqual({ message: error.message, refusal: error.refusal, part: error.part },
    { message: 'The file unpacks to 6 KB (the limit is 5 KB).', refusal: true, part: undefined });
});

test('readText decodes UTF-8 as the page does', async () => {
  const cases = [
    ['plain', Buffer.from('<a>é</a>'), '<a>é</a>'],
    ['a byte-order mark is dropped', Buffer.from([0xef, 0xbb, 0xbf, 0x3c, 0x61, 0x2f, 0x3e]), '<a/>'],
    ['a broken sequence becomes the replacement character', Buffer.from([0x61, 0xc3, 0x28]), 'a\ufffd('],
  ];
  for (const [label, bytes, text] of cases) {
    const zip = await packageOf([['x.xml', bytes]]);
    assert.equal(await ZipLimits.readText(zip, 'x.xml'), text, label);
  }
});

test('loaded as a module it takes its values from zip-limits-values', async () => {
  const mod = require(path.join(UI, 'zip-limits.js'));
  assert.equal(mod.DEFAULT.part, 134217728);
  assert.equal(mod.size(1342177280), '1.3 GB');
  const zip = await packageOf([['x.xml', '<x/>']]);
  assert.equal(refusalOf(() => mod.check(zip)), null);
  assert.equal(globalThis.ZipLimits, undefined);
});
