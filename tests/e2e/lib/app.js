'use strict';
// Starts the real program under Xvfb and drives its page through
// WebKitWebDriver.
//
//   const display = await startDisplay();
//   const app = await startApp({ display, args: ['deck.ovdk'] });
//   await app.invoke('get_initial_path');        // { value } or { error }
//   await app.run(() => document.title);          // any page code
//   await app.windowShot('start-page');           // PNG of the X window
//   await app.stop();
//   await display.stop();
//
// Every app gets its own home, data, config and cache folders, so storage,
// settings and recent lists of one test never reach another.

const { spawn, execFile } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { newSession, status } = require('./webdriver');

const REPO = path.resolve(__dirname, '../../..');
const BUILD = process.env.OVRA_BUILD_DIR || path.join(REPO, 'build');
const PROGRAM = process.env.OVRA_E2E_PROGRAM || path.join(BUILD, 'ovradeck');
// The program's window modes, which it loads from beside itself.
const WINDOW_MODULE = path.join(path.dirname(PROGRAM), 'ovradeck-window.so');
// The real window layer with a handler of its own (host/window/tests/probe).
const PROBE = path.join(BUILD, 'ovradeck-shell-probe');
const XWINDOW = path.join(BUILD, 'ovra-xwindow');
const SHOTS = process.env.OVRA_E2E_SHOTS || path.join(BUILD, 'e2e-shots');
const DRIVER = process.env.OVRA_WEBDRIVER || '/usr/bin/WebKitWebDriver';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Generous: several programs start side by side, and a loaded machine is slow, not wrong.
async function waitFor(what, probe, { timeout = 30000, every = 100 } = {}) {
  const until = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      const v = await probe();
      if (v) return v;
    } catch (err) {
      last = err;
    }
    if (Date.now() > until) throw new Error('timed out waiting for ' + what + (last ? ': ' + last.message : ''));
    await sleep(every);
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function run(file, args, env) {
  return new Promise((resolve) => {
    execFile(file, args, { env, encoding: 'utf8' }, (err, stdout, stderr) => {
      resolve({ code: err ? (typeof err.code === 'number' ? err.code : 1) : 0, stdout, stderr });
    });
  });
}

// The window manager some tests need (full screen, minimising and drags are
// the window manager's to carry out); null when none is installed.
const WINDOW_MANAGER = ['/usr/bin/openbox'].find((f) => fs.existsSync(f)) || null;

// An X server of our own; the display number is Xvfb's choice. With
// `windowManager` it also runs WINDOW_MANAGER (check `display.wm` first:
// false when there is none to run).
async function startDisplay({ width = 1920, height = 1080, windowManager = false } = {}) {
  const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', width + 'x' + height + 'x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  let errors = '';
  child.stderr.on('data', (d) => (errors += d));
  const number = await new Promise((resolve, reject) => {
    let text = '';
    child.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve(text.trim());
    });
    child.on('exit', (code) => reject(new Error('Xvfb ended with ' + code + ': ' + errors)));
  });
  const display = ':' + number;
  const env = { ...process.env, DISPLAY: display };
  let wm = null;
  if (windowManager && WINDOW_MANAGER) {
    const wmHome = fs.mkdtempSync(path.join(os.tmpdir(), 'ovra-e2e-wm-'));
    homes.push(wmHome);
    wm = spawn(WINDOW_MANAGER, [], { env: { ...env, HOME: wmHome, XDG_CONFIG_HOME: wmHome }, stdio: 'ignore' });
    // Running once it has said so on the root window. Several displays
    // start at once when the files run side by side. A display that never
    // gets its window manager is taken down, or its server would keep the
    // test file's process alive after the failure.
    try {
      await waitFor('the window manager', async () => {
        const r = await run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], env);
        return /window id/.test(r.stdout);
      }, { timeout: 60000 });
    } catch (err) {
      for (const p of [wm, child]) if (p.exitCode === null) p.kill('SIGKILL');
      throw err;
    }
  }
  return {
    display,
    wm: !!wm,
    env: { DISPLAY: display },
    xdotool: (...args) => run('xdotool', args, { ...process.env, DISPLAY: display }),
    // Asks a window to close, as a window manager's close button does.
    close: (id) => run(XWINDOW, ['close', String(id)], { ...process.env, DISPLAY: display }),
    async stop() {
      for (const p of [wm, child]) {
        if (p && p.exitCode === null) {
          p.kill('SIGTERM');
          await new Promise((r) => p.once('exit', r));
        }
      }
    },
  };
}

function needBuilt(file) {
  if (!fs.existsSync(file)) {
    throw new Error(file + ' is not built: run `cmake -S . -B build -G Ninja && ninja -C build` first');
  }
}

// Homes go when the test process ends; screenshots stay in SHOTS.
const homes = [];
process.on('exit', () => {
  for (const root of homes) fs.rmSync(root, { recursive: true, force: true });
});

function makeHome(prefix) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  homes.push(root);
  const dirs = {
    root,
    home: path.join(root, 'home'),
    data: path.join(root, 'data'),
    config: path.join(root, 'config'),
    cache: path.join(root, 'cache'),
    work: path.join(root, 'work'),
  };
  for (const d of Object.values(dirs)) fs.mkdirSync(d, { recursive: true });
  return dirs;
}

function homeEnv(home) {
  return {
    HOME: home.home,
    XDG_DATA_HOME: home.data,
    XDG_CONFIG_HOME: home.config,
    XDG_CACHE_HOME: home.cache,
    XDG_RUNTIME_DIR: home.root,
    // A bus that is not there: nothing autolaunches one, and GTK's portals
    // and the accessibility bus stay out of it.
    DBUS_SESSION_BUS_ADDRESS: 'unix:path=' + path.join(home.root, 'no-bus'),
    NO_AT_BRIDGE: '1',
    GTK_USE_PORTAL: '0',
    // One media plugin registry for every test's home: each fresh home
    // would otherwise rebuild it at its first media element, which takes
    // long on a busy machine.
    GST_REGISTRY: path.join(BUILD, 'e2e-gst-registry.bin'),
  };
}

// The page code given as a function. The driver reads a result that has an
// "error" member as a failed script, so the page answers in other words and
// run() turns them into { value } or { error }.
function pageCall(fn, args) {
  return (
    'const done = arguments[arguments.length - 1];\n' +
    'const args = arguments[0];\n' +
    'Promise.resolve().then(() => (' + fn.toString() + ')(...args)).then(\n' +
    '  (value) => done({ resolved: true, with: value === undefined ? null : value }),\n' +
    '  (error) => done({ resolved: false, with: error instanceof Error ? "Error: " + error.message : error }));'
  );
}

class App {
  constructor(opts) {
    Object.assign(this, opts);
    this.output = '';
    // Windows found by windowId(), by title, so stop() can wait for them.
    this.windows = new Map();
  }

  // Runs `fn(...args)` in the page and answers { value } or { error }.
  async run(fn, ...args) {
    const r = await this.session.executeAsync(pageCall(fn, args), [args]);
    return r.resolved ? { value: r.with } : { error: r.with };
  }

  // A call straight through the shell's page bridge.
  invoke(cmd, args) {
    return this.run((c, a) => window.__OVRA_SHELL__.core.invoke(c, a), cmd, args === undefined ? {} : args);
  }

  // A call the way page modules make it.
  deckio(cmd, args) {
    return this.run((c, a) => window.DeckIO.invoke(c, a), cmd, args === undefined ? {} : args);
  }

  async waitForPage() {
    await waitFor('the page to load', async () => {
      const state = await this.session.executeSync('return document.readyState + " " + location.href;');
      return state.startsWith('complete ovra-app://localhost/');
    });
    // A window found before the caption is in place may be the one that
    // taking the frame replaces.
    await this.run(() => (window.OvraTitlebar && window.OvraTitlebar.ready ? window.OvraTitlebar.ready().then(() => null) : null));
  }

  xdotool(...args) {
    return this.displayInfo.xdotool(...args);
  }

  // The program's exit status, once it has ended; started with
  // `keepStatus` only.
  async exitStatus({ timeout = 15000 } = {}) {
    if (!this.statusFile) throw new Error('startApp was not asked to keepStatus');
    const text = await waitFor('the program to end', async () => {
      const t = fs.existsSync(this.statusFile) ? fs.readFileSync(this.statusFile, 'utf8') : '';
      return t.endsWith('\n') ? t : null;
    }, { timeout });
    return Number(text.trim());
  }

  // Makes the page of another window the one run() and invoke() talk to:
  // the window whose page answers `probe` with true.
  async switchToWindow(probe, ...args) {
    return waitFor('a window whose page matches', async () => {
      for (const handle of await this.session.windowHandles()) {
        await this.session.switchToWindow(handle);
        const r = await this.run(probe, ...args).catch(() => ({}));
        if (r.value === true) return handle;
      }
      return null;
    });
  }

  // The X id of the visible window with this title.
  async windowId(title = 'Deck') {
    const id = await waitFor('a window titled ' + title, async () => {
      const r = await this.xdotool('search', '--onlyvisible', '--name', '^' + title + '$');
      return r.code === 0 && r.stdout.trim() ? r.stdout.trim().split('\n')[0] : null;
    });
    this.windows.set(id, title);
    return id;
  }

  // Waits until the windows windowId() found are gone from the screen: the
  // next program on the display, with the same title, would find those.
  async windowsGone({ timeout = 15000 } = {}) {
    for (const [id, title] of this.windows) {
      await waitFor('window ' + id + ' to close', async () => {
        const r = await this.xdotool('search', '--onlyvisible', '--name', '^' + title + '$');
        return !r.stdout.split('\n').includes(id);
      }, { timeout });
    }
    this.windows.clear();
  }

  // Ends the program behind windows that outlived the session: one whose
  // window is still up when the driver has gone. Only a process that runs
  // with this app's home is ours to end.
  async endProgram() {
    for (const id of this.windows.keys()) {
      const r = await this.xdotool('getwindowpid', id);
      const pid = Number(r.stdout.trim());
      if (!Number.isInteger(pid) || pid <= 0) continue;
      let environ = '';
      try {
        environ = fs.readFileSync('/proc/' + pid + '/environ', 'utf8');
      } catch (_) {
        continue;
      }
      if (!environ.split('\0').includes('HOME=' + this.home.home)) continue;
      try {
        process.kill(pid, 'SIGTERM');
      } catch (_) {
        // It ended meanwhile.
      }
    }
  }

  async geometry(id) {
    const r = await this.xdotool('getwindowgeometry', id);
    const m = /Geometry: (\d+)x(\d+)/.exec(r.stdout);
    return m ? { width: Number(m[1]), height: Number(m[2]) } : null;
  }

  // What the page shows, as WebDriver sees it.
  async screenshot(name) {
    const file = path.join(SHOTS, name + '.png');
    fs.mkdirSync(SHOTS, { recursive: true });
    fs.writeFileSync(file, await this.session.screenshot());
    return file;
  }

  // Waits until the page has painted what it shows now: the X server lags
  // the page by a frame or more.
  async settle(ms = 400) {
    if (this.session) {
      await this.run(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    }
    await sleep(ms);
  }

  // What the X server shows: one window, or the whole screen without an id.
  async windowShot(name, id) {
    await this.settle();
    const file = path.join(SHOTS, name + '.png');
    fs.mkdirSync(SHOTS, { recursive: true });
    const r = await run(XWINDOW, id ? ['shot', file, String(id)] : ['shot', file], { ...process.env, DISPLAY: this.display });
    if (r.code !== 0) throw new Error('window shot failed: ' + r.stderr);
    return file;
  }

  async stop() {
    if (this.session) {
      try {
        await this.session.delete();
      } catch (_) {
        // Closing the last window ends the program, which the driver
        // reports as a missing window.
      }
      this.session = null;
    }
    if (this.driver.exitCode === null) {
      this.driver.kill('SIGTERM');
      await new Promise((r) => this.driver.once('exit', r));
    }
    // The driver's goodbye does not always reach the program; a program
    // left running would keep its window in the next one's way.
    await this.windowsGone({ timeout: 5000 }).catch(async () => {
      await this.endProgram();
      await this.windowsGone().catch((err) => { this.output += '\n' + err.message + '\n'; });
    });
  }
}

// Starts `binary` (the probe unless told otherwise) with `args` after
// "--automation", in `cwd` (the home's work folder by default). With
// `keepStatus` the program runs under a small shell script that keeps its
// exit status for `app.exitStatus()`, which WebDriver would not tell. With
// `early` the session does not wait for page loads, and startApp answers
// before the page has loaded: for what the page shows only while it starts.
async function startApp({ display, binary = PROBE, args = [], env = {}, cwd, home, keepStatus = false, early = false } = {}) {
  if (!display) throw new Error('startApp needs a display from startDisplay()');
  needBuilt(binary);
  needBuilt(XWINDOW);
  const h = home || makeHome('ovra-e2e-');
  let statusFile = null;
  if (keepStatus) {
    statusFile = path.join(h.root, 'exit-status');
    const wrapper = path.join(h.root, 'with-status.sh');
    const quote = (t) => "'" + t.replace(/'/g, "'\\''") + "'";
    fs.writeFileSync(wrapper, '#!/bin/sh\n' + quote(binary) + ' "$@"\necho $? > ' + quote(statusFile) + '\n', { mode: 0o755 });
    binary = wrapper;
  }
  const port = await freePort();
  const driverEnv = { ...process.env, ...homeEnv(h), ...display.env, ...env };
  const driver = spawn(DRIVER, ['--port=' + port], {
    cwd: cwd || h.work,
    env: driverEnv,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const app = new App({ driver, home: h, display: display.display, displayInfo: display, binary, statusFile });
  driver.stdout.on('data', (d) => (app.output += d));
  driver.stderr.on('data', (d) => (app.output += d));
  const base = 'http://127.0.0.1:' + port;
  try {
    await waitFor('WebKitWebDriver', async () => (await status(base)).ready !== undefined);
    app.session = await newSession(base, {
      browserName: 'OvraDeck',
      'webkitgtk:browserOptions': { binary, args: ['--automation', ...args] },
      ...(early ? { pageLoadStrategy: 'none' } : {}),
    });
    if (!early) await app.waitForPage();
  } catch (err) {
    // A driver left running would keep the test process alive.
    await app.stop().catch(() => {});
    throw err;
  }
  return app;
}

// Runs the program without WebDriver and waits for it to end.
function runProgram({ display, binary = PROBE, args = [], env = {}, cwd, home, timeout = 30000 } = {}) {
  const h = home || makeHome('ovra-e2e-');
  return new Promise((resolve) => {
    execFile(
      binary,
      args,
      { cwd: cwd || h.work, env: { ...process.env, ...homeEnv(h), ...(display ? display.env : {}), ...env }, timeout },
      (err, stdout, stderr) => {
        resolve({ code: err ? (typeof err.code === 'number' ? err.code : null) : 0, stdout, stderr, home: h });
      },
    );
  });
}

// Starts the program without WebDriver and leaves it running.
function spawnProgram({ display, binary = PROBE, args = [], env = {}, cwd, home } = {}) {
  const h = home || makeHome('ovra-e2e-');
  const child = spawn(binary, args, {
    cwd: cwd || h.work,
    env: { ...process.env, ...homeEnv(h), ...(display ? display.env : {}), ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const out = { stdout: '', stderr: '' };
  child.stdout.on('data', (d) => (out.stdout += d));
  child.stderr.on('data', (d) => (out.stderr += d));
  const ended = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal, ...out })));
  return { child, home: h, output: out, ended };
}

// Whether the ovradeck program of this build carries the window layer yet.
async function programHasWindow() {
  if (!fs.existsSync(PROGRAM)) return false;
  const r = await runProgram({ binary: PROGRAM, args: [], env: { DISPLAY: ':none' }, timeout: 10000 });
  return !/has no window shell/.test(r.stderr);
}

module.exports = {
  WINDOW_MANAGER,
  XWINDOW,
  run,
  PROGRAM,
  WINDOW_MODULE,
  PROBE,
  SHOTS,
  REPO,
  startDisplay,
  startApp,
  runProgram,
  spawnProgram,
  programHasWindow,
  makeHome,
  waitFor,
  sleep,
};
