'use strict';
// The peak memory of the processes this benchmark started: their
// proportional set sizes summed, sampled every 200 ms while a measurement
// runs. The X server and its window manager are not counted.

const fs = require('node:fs');

const NOT_COUNTED = new Set(['Xvfb', 'openbox', 'xvfb-run']);

function descendants() {
  const children = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync('/proc/' + name + '/stat', 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(name));
    } catch (_) {
      // Gone meanwhile.
    }
  }
  const out = [];
  const stack = [process.pid];
  while (stack.length) {
    for (const c of children.get(stack.pop()) || []) {
      out.push(c);
      stack.push(c);
    }
  }
  return out;
}

function pssKiB(pid) {
  try {
    if (NOT_COUNTED.has(fs.readFileSync('/proc/' + pid + '/comm', 'utf8').trim())) return 0;
    const m = /^Pss:\s+(\d+)/m.exec(fs.readFileSync('/proc/' + pid + '/smaps_rollup', 'utf8'));
    return m ? Number(m[1]) : 0;
  } catch (_) {
    return 0;
  }
}

/** Starts sampling every `every` ms; `stop()` answers the peak in MiB. */
function memoryWatch({ every = 200 } = {}) {
  let peak = 0;
  const sample = () => {
    let total = 0;
    for (const pid of descendants()) total += pssKiB(pid);
    peak = Math.max(peak, total);
  };
  sample();
  const timer = setInterval(sample, every);
  return { stop: () => { clearInterval(timer); sample(); return Math.round(peak / 1024); } };
}

module.exports = { memoryWatch, pssKiB };
