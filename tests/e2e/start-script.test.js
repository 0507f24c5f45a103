'use strict';
// The README's start command on a machine with no display: it runs the
// program under an X server of its own, waits for the window the page has
// put its own caption on (the first window is replaced once it does),
// writes a screenshot of it and ends with the program's status, printing
// none of the pages' console. Run twice, since the window it must not take
// is there for a moment only.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { execFile } = require('node:child_process');
const { describe, it } = require('node:test');
const { PROGRAM, REPO, XWINDOW, makeHome, programHasWindow } = require('./lib/app');

const START = path.join(REPO, 'scripts', 'start.sh');

function startScript(home, shot) {
  const env = {
    PATH: process.env.PATH,
    HOME: home.home,
    XDG_DATA_HOME: home.data,
    XDG_CONFIG_HOME: home.config,
    XDG_CACHE_HOME: home.cache,
    OVRA_BINARY: PROGRAM,
    OVRA_BUILD_DIR: path.dirname(XWINDOW),
    OVRA_SCREENSHOT: shot,
  };
  return new Promise((resolve) => {
    execFile(START, [], { env, encoding: 'utf8', timeout: 120000 }, (err, stdout, stderr) => {
      resolve({ code: err ? (typeof err.code === 'number' ? err.code : 1) : 0, stdout, stderr });
    });
  });
}

// The picture's size and how many colours it shows away from its edges.
function pngColours(file) {
  const data = fs.readFileSync(file);
  assert.equal(data.subarray(1, 4).toString('latin1'), 'PNG');
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const packed = [];
  while (at < data.length) {
    const length = data.readUInt32BE(at);
    const type = data.subarray(at + 4, at + 8).toString('latin1');
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8, 'eight bits a channel');
      channels = { 2: 3, 6: 4 }[body[9]];
    } else if (type === 'IDAT') {
      packed.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(packed));
  const stride = width * channels;
  const rows = [];
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; y += 1) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let x = 0; x < stride; x += 1) {
      const a = x >= channels ? line[x - channels] : 0;
      const b = previous[x];
      const c = x >= channels ? previous[x - channels] : 0;
      const p = a + b - c;
      const pa = Math.abs(p - a);
      const pb = Math.abs(p - b);
      const pc = Math.abs(p - c);
      const paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      const add = [0, a, b, (a + b) >> 1, paeth][filter];
      line[x] = (line[x] + add) & 0xff;
    }
    rows.push(line);
    previous = line;
  }
  const count = (top, bottom, inset, step) => {
    const colours = new Set();
    for (let y = top; y < bottom; y += step) {
      for (let x = inset; x < width - inset; x += step) {
        const i = x * channels;
        colours.add((rows[y][i] << 16) | (rows[y][i + 1] << 8) | rows[y][i + 2]);
      }
    }
    return colours.size;
  };
  // The caption row runs along the top, inside the window's thin frame.
  return { width, height, colours: count(16, height - 16, 16, 4), caption: count(8, 30, 8, 1) };
}

describe('scripts/start.sh without a display', () => {
  it('ends 0 with a screenshot of the drawn start page, run after run', async (t) => {
    if (!(await programHasWindow())) return t.skip('this build has no window layer');
    const home = makeHome('ovra-start-');
    for (const run of [1, 2]) {
      const shot = path.join(home.work, 'start-' + run + '.png');
      const r = await startScript(home, shot);
      assert.equal(r.code, 0, 'run ' + run + ' ended with ' + r.code + ':\n' + r.stderr.split('\n')
        .filter((line) => !/CONSOLE/.test(line)).join('\n'));
      assert.match(r.stdout, /screenshot of its window: /);
      // The pages' console stays out of the terminal of a person who only started the program.
      assert.doesNotMatch(r.stdout + r.stderr, /CONSOLE|\[ovradeck\] |TypeError/, 'run ' + run + ' printed the page console');
      const picture = pngColours(shot);
      assert.ok(picture.width >= 720 && picture.height >= 480, picture.width + 'x' + picture.height);
      // The File page's rail, tiles and words, not a window still blank inside its frame.
      assert.ok(picture.colours > 8, 'run ' + run + ' shows ' + picture.colours + ' colours');
      // The page's caption with its tabs and window buttons, not the page
      // as it was painted before the window was made anew for that row.
      assert.ok(picture.caption > 64, 'run ' + run + ' shows ' + picture.caption + ' colours along the top');
    }
  });
});
