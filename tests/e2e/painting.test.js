'use strict';
// How the program's web engine paints where the system has no GPU (this
// machine and CI have none): it draws its tiles and a slide's 2D canvas on
// the CPU. With the engine's GPU painting threads and accelerated canvases
// sharing Mesa's software GL with its compositing thread, the web process
// crashed inside the driver under load. A slide whose canvas draws every
// frame still draws; 3D models keep WebGL (models.test.js draws them).

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');

// Whether the engine draws with the software GL here: no render node of a
// GPU, or software GL asked for.
function softwareGl() {
  const asked = String(process.env.LIBGL_ALWAYS_SOFTWARE || '').toLowerCase();
  if (asked !== '' && !['0', 'n', 'no', 'f', 'false'].includes(asked)) return true;
  try {
    return !fs.readdirSync('/dev/dri').some((name) => name.startsWith('renderD'));
  } catch (_) {
    return true;
  }
}

// A bar that moves across the canvas every frame, and the frame count.
const SLIDE = `<!DOCTYPE html>
<html>
<head><meta charset="utf-8"><title>Moving</title>
<style>body { margin: 0; } canvas { width: 100vw; height: 100vh; display: block; }</style></head>
<body>
<canvas id="c" width="320" height="180"></canvas>
<script>
const g = document.getElementById('c').getContext('2d');
window.drawn = 0;
function frame() {
  window.drawn += 1;
  g.fillStyle = '#ffffff';
  g.fillRect(0, 0, 320, 180);
  g.fillStyle = '#c23049';
  g.fillRect(window.drawn % 320, 0, 40, 180);
  requestAnimationFrame(frame);
}
frame();
</script>
</body>
</html>
`;

let display;
let app;

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay({ windowManager: true });
  const home = makeHome('ovra-e2e-painting-');
  const deck = path.join(home.work, 'moving');
  fs.mkdirSync(deck);
  fs.writeFileSync(path.join(deck, 's0000001.html'), SLIDE);
  fs.writeFileSync(path.join(deck, 'manifest.json'), JSON.stringify({
    title: 'Moving', author: { name: 'Checks' }, version: '1.0.0', created: '2026-12-19T09:00:00+00:00',
    slides: [{ file: 's0000001.html', id: 's0000001', title: 'Moving' }],
  }, null, 2));
  app = await startApp({ display, binary: PROGRAM, args: [deck], home });
  await app.windowId('Deck — Moving');
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

// The program's web processes: their environment and their threads' names.
function webProcesses() {
  return app.ownProcesses().map((pid) => {
    try {
      if (fs.readFileSync('/proc/' + pid + '/comm', 'utf8').trim() !== 'WebKitWebProces') return null;
      const env = fs.readFileSync('/proc/' + pid + '/environ', 'utf8').split('\0');
      const threads = fs.readdirSync('/proc/' + pid + '/task').map((t) => {
        try {
          return fs.readFileSync('/proc/' + pid + '/task/' + t + '/comm', 'utf8').trim();
        } catch (_) {
          return '';
        }
      });
      return { pid, env, threads };
    } catch (_) {
      return null;
    }
  }).filter(Boolean);
}

describe('painting without a GPU', () => {
  it('draws tiles and a slide\'s canvas on the CPU, and the canvas goes on drawing', async (t) => {
    if (!app) {
      t.skip('the program has no window in this build');
      return;
    }
    await waitFor('the slide on the canvas', async () => (await app.run(() =>
      document.getElementById('status-slide').textContent)).value === 'Slide 1 / 1');
    // The bar's left edge, read back from the canvas, moves on.
    const bar = () => app.inFrame('#visual-preview', () => {
      const c = document.getElementById('c');
      if (!c || !(window.drawn > 0)) return null;
      const row = c.getContext('2d').getImageData(0, 90, 320, 1).data;
      for (let x = 0; x < 320; x += 1) if (row[x * 4] === 0xc2 && row[x * 4 + 1] === 0x30) return x;
      return -1;
    }).catch(() => null);
    const first = await waitFor('the canvas drawn', async () => {
      const x = await bar();
      return x !== null && x >= 0 ? { x } : null;
    });
    await waitFor('the bar moved on', async () => {
      const x = await bar();
      return x !== null && x >= 0 && x !== first.x;
    });

    const web = webProcesses();
    assert.ok(web.length > 0, 'the program has a web process');
    const gpuPainters = web.flatMap((p) => p.threads.filter((name) => name.startsWith('SkiaGPU')));
    if (softwareGl()) {
      assert.deepEqual(gpuPainters, [], 'no GPU painting thread beside the compositor');
      for (const p of web) assert.ok(p.env.includes('WEBKIT_SKIA_ENABLE_CPU_RENDERING=1'), 'web process ' + p.pid + ' paints on the CPU');
    } else {
      for (const p of web) assert.ok(!p.env.includes('WEBKIT_SKIA_ENABLE_CPU_RENDERING=1'), 'with a GPU the engine paints as it chooses');
    }
  });
});
