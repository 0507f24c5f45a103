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
// settings and recent lists of one test never reach another. Every program
// started here leaves its output, its exit status and any core file in
// build/test-logs/e2e/, and a WebDriver call made after the program went
// away says how it ended ("the program ended with signal SIGSEGV", "the
// program exited with status 1") instead of "invalid session id".

const { spawn, execFile } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { newSession, status } = require('./webdriver');
const { keepRun, coreAllowed } = require('./program-logs');
const { checkWritten } = require('./written-pptx');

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
const LOGS = process.env.OVRA_TEST_LOGS || path.join(BUILD, 'test-logs', 'e2e');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Generous: several programs start side by side, and a loaded machine is slow, not wrong.
// A program that went away ends the wait at once: nothing can come of it.
async function waitFor(what, probe, { timeout = 30000, every = 100 } = {}) {
  const until = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      const v = await probe();
      if (v) return v;
    } catch (err) {
      if (err.programEnded) throw Object.assign(new Error('waiting for ' + what + ': ' + err.message), { programEnded: true });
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
  // The server's and the window manager's output are kept with the
  // programs' (build/test-logs/e2e), each with its own empty working folder
  // for a core.
  const serverHome = fs.mkdtempSync(path.join(os.tmpdir(), 'ovra-e2e-x-'));
  homes.push(serverHome);
  const serverKept = keepRun('Xvfb', serverHome);
  // -noreset: a server resets when its last client leaves, and a program
  // connecting while it does is let in and hung up on ("cannot open the
  // display"); short clients such as xdotool come and go all the time.
  const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', width + 'x' + height + 'x24', '-nolisten', 'tcp', '-noreset'], {
    cwd: serverHome,
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  let errors = '';
  child.stderr.on('data', (d) => (errors += d));
  child.on('exit', (code, signal) => serverKept.record({ stderr: errors, code, signal }));
  const number = await new Promise((resolve, reject) => {
    let text = '';
    child.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve(text.trim());
    });
    child.on('exit', (code, signal) => reject(new Error('Xvfb ended with ' + (signal || code) + ': ' + errors)));
  });
  const display = ':' + number;
  const env = { ...process.env, DISPLAY: display };
  // One sentence on the server: whether it still runs, and what it said.
  const serverState = () => 'display ' + display + ', whose server ' +
    (child.exitCode === null && child.signalCode === null ? 'runs' : 'ended with ' + (child.signalCode || 'status ' + child.exitCode)) +
    ' and said: ' + (errors.trim().slice(-600) || 'nothing') + ' (' + path.relative(process.cwd(), serverKept.log) + ')';
  const stopAll = (procs) => {
    for (const p of procs) if (p && p.exitCode === null && p.signalCode === null) p.kill('SIGKILL');
  };
  // Ready once a client is let in; a program started before would find no
  // display, so a server that never lets one in is said here, by name.
  try {
    await waitFor('the display to let a client in', async () => {
      if (child.exitCode !== null || child.signalCode !== null) throw Object.assign(new Error('the server ended'), { programEnded: true });
      return (await run('xdpyinfo', [], env)).code === 0;
    }, { timeout: 30000, every: 200 });
  } catch (err) {
    const r = await run('xdpyinfo', [], env);
    stopAll([child]);
    throw new Error(err.message + '; ' + serverState() + '; xdpyinfo said: ' + (r.stderr.trim() || 'nothing'));
  }
  let wm = null;
  if (windowManager && WINDOW_MANAGER) {
    const wmHome = fs.mkdtempSync(path.join(os.tmpdir(), 'ovra-e2e-wm-'));
    homes.push(wmHome);
    const wmKept = keepRun(WINDOW_MANAGER, wmHome);
    wm = spawn(WINDOW_MANAGER, [], { cwd: wmHome, env: { ...env, HOME: wmHome, XDG_CONFIG_HOME: wmHome }, stdio: ['ignore', 'pipe', 'pipe'] });
    let said = '';
    wm.stdout.on('data', (d) => (said += d));
    wm.stderr.on('data', (d) => (said += d));
    let gone = null;
    wm.on('exit', (code, signal) => {
      gone = signal ? 'signal ' + signal : 'status ' + code;
      wmKept.record({ stderr: said, code, signal });
    });
    // Running once it has said so on the root window. Several displays
    // start at once when the files run side by side. A display that never
    // gets its window manager is taken down, or its server would keep the
    // test file's process alive after the failure.
    try {
      await waitFor('the window manager', async () => {
        if (gone) throw Object.assign(new Error('the window manager ended with ' + gone + ': ' + said.trim()), { programEnded: true });
        const r = await run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], env);
        return /window id/.test(r.stdout);
      }, { timeout: 60000 });
    } catch (err) {
      const r = await run('xprop', ['-root'], env);
      const state = serverState();
      stopAll([wm, child]);
      throw new Error(err.message + '; it said: ' + (said.trim() || 'nothing') + '; ' + state +
        '; its root window: ' + (r.stdout + r.stderr).trim().slice(0, 400));
    }
  }
  return {
    display,
    wm: !!wm,
    env: { DISPLAY: display },
    state: serverState,
    xdotool: (...args) => run('xdotool', args, { ...process.env, DISPLAY: display }),
    // Asks a window to close, as a window manager's close button does.
    close: (id) => run(XWINDOW, ['close', String(id)], { ...process.env, DISPLAY: display }),
    async stop() {
      for (const p of [wm, child]) {
        if (p && p.exitCode === null && p.signalCode === null) {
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

// Homes go when the test process ends; screenshots stay in SHOTS. One a
// process still writes into is left, and said so, rather than failing the
// file after its tests have run.
const homes = [];
process.on('exit', () => {
  for (const root of homes) {
    try {
      fs.rmSync(root, { recursive: true, force: true, maxRetries: 3 });
    } catch (err) {
      process.stderr.write('[harness] could not remove ' + root + ': ' + err.message + '\n');
    }
  }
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
    // One shader cache too: the web view draws with software GL here,
    // which compiles each shader it first needs, and a fresh home's empty
    // cache made every program do that again (a second or more of CPU for
    // the first frames of a page; half a minute and more on a busy machine).
    MESA_SHADER_CACHE_DIR: path.join(BUILD, 'e2e-shader-cache'),
    // The pages' console lines in the program's output, where checks read
    // the page's log; a person's run keeps them out.
    OVRADECK_PAGE_CONSOLE: '1',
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
    // What the driver printed; the program's own output is in its log.
    this.driverOutput = '';
    // Windows found by windowId(), by title, so stop() can wait for them.
    this.windows = new Map();
  }

  // What the program and the driver printed (the page's console lines
  // among it).
  get output() {
    return this.kept.output() + this.driverOutput;
  }

  // A WebDriver call that failed because the program went away fails with
  // how it ended, marked so that waits stop at once.
  async explain(err) {
    if (err.programEnded) return err;
    const fate = await this.kept.fate();
    if (!fate) return err;
    const display = this.displayInfo && this.displayInfo.state ? '; ' + this.displayInfo.state() : '';
    return Object.assign(new Error(fate + display), { programEnded: true, driverError: err });
  }

  // Runs `fn(...args)` in the page and answers { value } or { error }.
  async run(fn, ...args) {
    const r = await this.session.executeAsync(pageCall(fn, args), [args]);
    return r.resolved ? { value: r.with } : { error: r.with };
  }

  // Keeps every notice the page shows in `window.__said`, after it has faded:
  // "kind: text", or the text alone with { kind: false }.
  async keepNotices({ kind = true } = {}) {
    const r = await this.run((withKind) => {
      window.__said = [];
      new MutationObserver((changes) => {
        for (const change of changes) {
          for (const node of change.addedNodes) {
            if (!node.classList || !node.classList.contains('toast')) continue;
            window.__said.push(withKind ? node.className.replace('toast ', '') + ': ' + node.textContent : node.textContent);
          }
        }
      }).observe(document.getElementById('toast-container'), { childList: true });
    }, kind);
    if (r.error) throw new Error('the page\'s notices cannot be kept: ' + r.error);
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

  // The program's exit status, once it has ended.
  async exitStatus({ timeout = 15000 } = {}) {
    return waitFor('the program to end', async () => {
      const code = this.kept.exitCode();
      return code === null ? null : { code };
    }, { timeout }).then((r) => r.code);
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

  // The dialogs on the screen: GTK's question about a file that is there
  // opens as one without a title; a field's completion list or a menu is
  // none, nor is a window manager's frame.
  async dialogs() {
    const r = await this.xdotool('search', '--onlyvisible', '--name', '');
    const out = [];
    for (const id of r.stdout.trim().split('\n').filter(Boolean)) {
      const type = await run('xprop', ['-id', id, '_NET_WM_WINDOW_TYPE'], { ...process.env, DISPLAY: this.display });
      if (/_NET_WM_WINDOW_TYPE_DIALOG/.test(type.stdout)) out.push(id);
    }
    return out;
  }

  // Return pressed in a file dialog `id` until the dialog it opens is on
  // the screen (the question about a file that is there), answering that
  // one's id: the name field's completion list can take a Return for
  // itself on a busy machine, and a person presses Return again.
  async returnUntilDialog(id, what) {
    const before = await this.dialogs();
    for (let attempt = 1; ; attempt += 1) {
      await this.xdotool('windowfocus', '--sync', id, 'key', 'Return');
      const found = await waitFor(what, async () => (await this.dialogs()).find((d) => !before.includes(d)), { timeout: 5000 })
        .catch(() => null);
      if (found) return found;
      if (attempt === 4) throw new Error('timed out waiting for ' + what + ' after four presses of Return');
    }
  }

  // Waits until the windows windowId() found are gone from the screen: the
  // next program on the display, with the same title, would find those. A
  // window is looked for by its id: its title may have changed since.
  async windowsGone({ timeout = 15000 } = {}) {
    for (const id of this.windows.keys()) {
      await waitFor('window ' + id + ' to close', async () => {
        const r = await run('xwininfo', ['-id', id], { ...process.env, DISPLAY: this.display });
        return r.code !== 0 || !/Map State: IsViewable/.test(r.stdout);
      }, { timeout });
    }
    this.windows.clear();
  }

  // The processes that run with this app's home: the program, its web
  // processes, one it started again. Only those are ours to end.
  ownProcesses() {
    const mark = 'HOME=' + this.home.home;
    const own = [];
    for (const entry of fs.readdirSync('/proc')) {
      if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
      try {
        const stat = fs.readFileSync('/proc/' + entry + '/stat', 'utf8');
        if (stat[stat.lastIndexOf(')') + 2] === 'Z') continue;
        if (fs.readFileSync('/proc/' + entry + '/environ', 'utf8').split('\0').includes(mark)) own.push(Number(entry));
      } catch (_) {
        // Gone meanwhile, or not ours to read.
      }
    }
    return own;
  }

  // Waits until none of this app's processes runs; those that outlast
  // `patience` are ended, and noted in the output.
  async processesEnded({ patience = 10000 } = {}) {
    for (const [signal, wait] of [[null, patience], ['SIGTERM', 5000], ['SIGKILL', 5000]]) {
      let left = this.ownProcesses();
      if (signal && left.length) {
        this.driverOutput += '\n[harness] ' + signal + ' to processes that outlived the session: ' + left.join(' ') + '\n';
        for (const pid of left) {
          try {
            process.kill(pid, signal);
          } catch (_) {
            // It ended meanwhile.
          }
        }
      }
      const until = Date.now() + wait;
      while (left.length && Date.now() < until) {
        await sleep(100);
        left = this.ownProcesses();
      }
      if (!left.length) return;
    }
  }

  // The X ids of the visible windows with this title (a GTK dialog's).
  async dialogsNamed(title) {
    const r = await this.xdotool('search', '--onlyvisible', '--name', '^' + title + '$');
    return r.stdout.trim().split('\n').filter(Boolean);
  }

  // Types a path into the GTK file chooser with this title and answers it,
  // as a person does; with `shot`, a picture of the chooser by that name.
  async answerChooser(title, file, { shot, timeout = 180000 } = {}) {
    const chooser = await waitFor('the ' + title + ' dialog', async () => (await this.dialogsNamed(title))[0], { timeout });
    if (shot) await this.windowShot(shot, chooser);
    await this.xdotool('windowfocus', '--sync', chooser);
    await this.xdotool('key', 'ctrl+a');
    await this.xdotool('type', '--delay', '10', file);
    await this.xdotool('key', 'Return');
    await waitFor('the ' + title + ' dialog to close', async () => !(await this.dialogsNamed(title)).includes(chooser));
  }

  async geometry(id) {
    const r = await this.xdotool('getwindowgeometry', id);
    const m = /Geometry: (\d+)x(\d+)/.exec(r.stdout);
    return m ? { width: Number(m[1]), height: Number(m[2]) } : null;
  }

  // Where a pointer click on `selector` lands, in the window's page: the
  // middle of the element (of its label, for a control inside one) once it
  // stays put from one frame to the next inside the window. Layout done at
  // the next frame (the ribbon fitting a tab just shown, a list drawn again)
  // comes late on a loaded machine, and a place measured before it can lie
  // past the window's edge.
  // With `enabled`, also once the control is no longer disabled.
  steadyCentre(selector, { enabled = false } = {}) {
    return waitFor('a steady place for ' + selector, async () => {
      const r = await this.run((s, usable) => new Promise((done) => {
        const node = document.querySelector(s);
        if (!node || (usable && node.disabled)) return done(null);
        const box = () => {
          const b = (node.closest('label') || node).getBoundingClientRect();
          return [b.left, b.top, b.width, b.height];
        };
        const first = box();
        requestAnimationFrame(() => requestAnimationFrame(() => {
          const [left, top, width, height] = box();
          const x = left + width / 2;
          const y = top + height / 2;
          const still = [left, top, width, height].every((v, i) => v === first[i]) && node.isConnected;
          const inside = width > 0 && x >= 0 && y >= 0 && x < innerWidth && y < innerHeight;
          done(still && inside ? { x: Math.round(x), y: Math.round(y), w: width, h: height } : null);
        }));
      }), selector, enabled);
      if (r.error) throw new Error(r.error);
      return r.value;
    });
  }

  // A person's click on `selector` in the page of window `id` (an X id from
  // windowId()). A control the ribbon folded into a More menu is clicked
  // there, the menu opened first; the click is aimed once the control stays
  // put and can be used (steadyCentre), the window is given the focus, and
  // the call returns once the page has seen the click: xdotool returns once
  // its events are sent, and what is looked at next must come after the
  // click's handlers have run.
  async clickOn(selector, id) {
    // The ribbon fits a tab just shown at the next frames, moving controls
    // into More menus: the menu is looked for after them.
    const more = await this.run((s) => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => {
      const node = document.querySelector(s);
      const menu = node && node.closest('details.group-more');
      if (!menu || menu.open || node.matches('details.group-more > summary')) return done(null);
      menu.id = menu.id || 'more-' + Math.random().toString(36).slice(2);
      return done('#' + menu.id + ' > summary');
    }))), selector);
    if (more.error) throw new Error('clicking ' + selector + ': ' + more.error);
    if (more.value) await this.clickOn(more.value, id);
    const at = await this.steadyCentre(selector, { enabled: true });
    const before = await this.run(() => {
      if (window.__clicks === undefined) {
        window.__clicks = 0;
        window.addEventListener('click', () => { window.__clicks += 1; }, true);
      }
      return window.__clicks;
    });
    await this.xdotool(this.displayInfo.wm ? 'windowactivate' : 'windowfocus', '--sync', String(id));
    await this.xdotool('mousemove', '--window', String(id), '--sync', String(at.x), String(at.y));
    await this.xdotool('click', '1');
    await waitFor('the click on ' + selector, async () => (await this.run((n) => window.__clicks > n, before.value)).value)
      .catch(async (err) => {
        // A click the page never saw went to another window: say which.
        const mouse = (await this.xdotool('getmouselocation', '--shell')).stdout.trim().replace(/\n/g, ' ');
        const popups = (await run(XWINDOW, ['popups'], { ...process.env, DISPLAY: this.display })).stdout.trim().replace(/\n/g, ', ');
        const now = (await this.run((s) => {
          const b = document.querySelector(s).getBoundingClientRect();
          return [b.left, b.top, b.width, b.height].map(Math.round);
        }, selector)).value;
        const shot = await this.windowShot('click-lost', id).catch(() => null);
        throw new Error(err.message + ' (clicked at ' + at.x + ',' + at.y + ' in window ' + id + '; pointer ' + mouse + '; popups: ' +
          (popups || 'none') + '; the element now at ' + JSON.stringify(now) + (shot ? '; ' + path.relative(REPO, shot) : '') + ')');
      });
  }

  // Waits until the dialog `id` titled `title` has gone from the screen.
  async dialogGone(title, id, { timeout = 30000 } = {}) {
    await waitFor(title + ' to close', async () => {
      const r = await this.xdotool('search', '--onlyvisible', '--name', '^' + title + '$');
      return !r.stdout.split('\n').includes(String(id));
    }, { timeout });
  }

  // Return in a GTK file dialog, pressed again while the dialog stays: a
  // path typed in a folder the dialog has not read yet takes one Return to
  // go there first, and the field's completion list can take one on a busy
  // machine; a person presses Return again. A dialog left on screen after
  // that is said. One xdotool run each, so that no Return reaches anything
  // else once the dialog has gone.
  async pressReturn(title, id) {
    for (let press = 1; ; press += 1) {
      await this.xdotool('windowactivate', '--sync', String(id), 'key', 'Return');
      try {
        await this.dialogGone(title, id, { timeout: 10000 });
        return;
      } catch (err) {
        if (press === 4) throw err;
      }
    }
  }

  // A GTK open dialog answered by keys, once it has drawn itself (keys sent
  // before are lost): Alt+Home leaves the Recent list the dialog opens on
  // (where a typed place is not taken), Ctrl+L opens the location field,
  // the path is typed and Return pressed. A folder is typed with its
  // closing slash; the field would complete a folder's one sub-folder by
  // itself, so a folder chosen so holds two or none.
  async answerOpenDialog(title, id, place) {
    await waitFor(title + ' drawn', async () => (await run(XWINDOW, ['painted', String(id)], { ...process.env, DISPLAY: this.display })).code === 0);
    await this.xdotool(this.displayInfo.wm ? 'windowactivate' : 'windowfocus', '--sync', String(id));
    await this.xdotool('windowfocus', '--sync', String(id));
    await this.xdotool('key', '--delay', '60', 'alt+Home', 'ctrl+l');
    await this.xdotool('type', '--delay', '30', place);
    await this.pressReturn(title, id);
  }

  // Runs `steps` with the session inside the frame `selector` finds in the
  // page (the canvas is '#visual-preview'), given a `run(fn, ...args)` for
  // page code there that answers its value and throws what it throws; the
  // session is back on the page afterwards. Back in the parent WebKit gives
  // the page the focus, so keys still on their way to text open in the
  // frame are typed, and waited for, from in here.
  async withinFrame(selector, steps) {
    const frame = await this.session.command('POST', '/element', { using: 'css selector', value: selector });
    await this.session.command('POST', '/frame', { id: frame });
    try {
      return await steps(async (fn, ...args) => {
        const r = await this.run(fn, ...args);
        if (r.error !== undefined) throw new Error('in ' + selector + ': ' + r.error);
        return r.value;
      });
    } finally {
      await this.session.command('POST', '/frame/parent', {});
    }
  }

  // `fn(...args)` run in the frame `selector` finds, as withinFrame does.
  inFrame(selector, fn, ...args) {
    return this.withinFrame(selector, (run) => run(fn, ...args));
  }

  // What the page shows, as WebDriver sees it.
  async screenshot(name) {
    const file = path.join(SHOTS, name + '.png');
    fs.mkdirSync(SHOTS, { recursive: true });
    fs.writeFileSync(file, await this.session.screenshot());
    return file;
  }

  // Waits until the page has painted what it shows now: the X server lags
  // the page by a frame or more. The two frames are asked for once and
  // then looked for: the first frames of new content compile shaders when
  // the cache lacks them, which on a busy machine outlasts the longest a
  // single script may run.
  async settle(ms = 400) {
    if (this.session) {
      const asked = await this.run(() => {
        const turn = (window.__ovraFrames || 0) + 1;
        window.__ovraFrames = turn;
        window.__ovraPainted = 0;
        requestAnimationFrame(() => requestAnimationFrame(() => { window.__ovraPainted = turn; }));
        return turn;
      });
      if (asked.error) throw new Error('the page cannot be asked to paint: ' + asked.error);
      await waitFor('the page to paint', async () => (await this.run((turn) => window.__ovraPainted === turn, asked.value)).value,
        { timeout: 90000 });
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
    // The driver's goodbye does not always reach the program, and a program
    // on its way out may still write into its home: a program left running
    // would keep its window in the next one's way, and its files would be
    // in the way of the home's removal.
    await this.processesEnded();
    await this.windowsGone({ timeout: 5000 }).catch((err) => { this.driverOutput += '\n' + err.message + '\n'; });
    fs.writeFileSync(this.kept.log.replace(/\.log$/, '.driver.log'), this.driverOutput);
    this.kept.keepCore();
    await checkWritten(this.started, path.basename(this.binary));
  }
}

// Starts `binary` (the probe unless told otherwise) with `args` after
// "--automation", in `cwd` (the home's work folder by default). The driver
// starts it through a small script that keeps its output, its exit status
// (`app.exitStatus()`, which WebDriver would not tell) and any core file
// (lib/program-logs.js). With `early` the session does not wait for page
// loads, and startApp answers before the page has loaded: for what the
// page shows only while it starts.
async function startApp({ display, binary = PROBE, args = [], env = {}, cwd, home, early = false } = {}) {
  if (!display) throw new Error('startApp needs a display from startDisplay()');
  needBuilt(binary);
  needBuilt(XWINDOW);
  const h = home || makeHome('ovra-e2e-');
  const kept = keepRun(binary, cwd || h.work);
  const port = await freePort();
  const driverEnv = { ...process.env, ...homeEnv(h), ...display.env, ...env };
  const driver = spawn(DRIVER, ['--port=' + port], {
    cwd: cwd || h.work,
    env: driverEnv,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const app = new App({ driver, home: h, display: display.display, displayInfo: display, binary, kept, started: Date.now() });
  driver.stdout.on('data', (d) => (app.driverOutput += d));
  driver.stderr.on('data', (d) => (app.driverOutput += d));
  const base = 'http://127.0.0.1:' + port;
  try {
    await waitFor('WebKitWebDriver', async () => (await status(base)).ready !== undefined);
    app.session = await newSession(base, {
      browserName: 'OvraDeck',
      'webkitgtk:browserOptions': { binary: kept.wrapper(), args: ['--automation', ...args] },
      ...(early ? { pageLoadStrategy: 'none' } : {}),
    }).catch(async (err) => { throw await app.explain(err); });
    const command = app.session.command.bind(app.session);
    app.session.command = (...call) => command(...call).catch(async (err) => { throw await app.explain(err); });
    if (!early) await app.waitForPage();
  } catch (err) {
    // A driver left running would keep the test process alive.
    await app.stop().catch(() => {});
    throw err;
  }
  return app;
}

// Runs the program without WebDriver and waits for it to end; its output
// and status are kept as a driven program's are.
function runProgram({ display, binary = PROBE, args = [], env = {}, cwd, home, timeout = 30000 } = {}) {
  const h = home || makeHome('ovra-e2e-');
  const kept = keepRun(binary, cwd || h.work);
  const start = coreAllowed(binary, args);
  const started = Date.now();
  return new Promise((resolve) => {
    execFile(
      start.file,
      start.args,
      { cwd: cwd || h.work, env: { ...process.env, ...homeEnv(h), ...(display ? display.env : {}), ...env }, timeout },
      (err, stdout, stderr) => {
        const code = err ? (typeof err.code === 'number' ? err.code : null) : 0;
        kept.record({ stdout, stderr, code, signal: err ? err.signal : null });
        checkWritten(started, path.basename(binary)).then(() => resolve({ code, stdout, stderr, home: h }));
      },
    );
  });
}

// Starts the program without WebDriver and leaves it running.
function spawnProgram({ display, binary = PROBE, args = [], env = {}, cwd, home } = {}) {
  const h = home || makeHome('ovra-e2e-');
  const kept = keepRun(binary, cwd || h.work);
  const start = coreAllowed(binary, args);
  const started = Date.now();
  const child = spawn(start.file, start.args, {
    cwd: cwd || h.work,
    env: { ...process.env, ...homeEnv(h), ...(display ? display.env : {}), ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const out = { stdout: '', stderr: '' };
  child.stdout.on('data', (d) => (out.stdout += d));
  child.stderr.on('data', (d) => (out.stderr += d));
  const ended = new Promise((resolve) => child.on('exit', (code, signal) => {
    checkWritten(started, path.basename(binary)).then(() => resolve({ code, signal, ...out }));
  }));
  child.on('close', (code, signal) => kept.record({ ...out, code, signal }));
  return { child, home: h, output: out, ended };
}

// Whether the ovradeck program and the window module it loads are built.
async function programHasWindow() {
  return fs.existsSync(PROGRAM) && fs.existsSync(WINDOW_MODULE);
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
