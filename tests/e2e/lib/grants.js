'use strict';
// The shell's operations that no page may call, tried from whichever
// window's page the app is talking to.

// As the page API offers them; a bare name is a window operation.
const OUTSIDE_THE_LIST = [
  'show', 'hide', 'set_focus', 'maximize', 'unminimize', 'deep-link|get_current', 'deep-link|register',
  'deep-link|is_registered', 'dialog|open', 'process|exit', 'event|emit_to',
];

// What each call answered, in the list's order.
async function tryOutsideTheList(app) {
  const got = await app.run(async (names) => {
    const s = window.__OVRA_SHELL__;
    const w = s.window.getCurrentWindow();
    const calls = {
      show: () => w.show(),
      hide: () => w.hide(),
      set_focus: () => w.setFocus(),
      maximize: () => w.maximize(),
      unminimize: () => w.unminimize(),
      'deep-link|get_current': () => s.deepLink.getCurrent(),
      'deep-link|register': () => s.deepLink.register('ovradeck'),
      'deep-link|is_registered': () => s.deepLink.isRegistered('ovradeck'),
      'dialog|open': () => s.dialog.open(),
      'process|exit': () => s.process.exit(0),
      'event|emit_to': () => s.event.emitTo('main', 'x', null),
    };
    const out = [];
    for (const n of names) out.push(await calls[n]().then(() => 'resolved', (e) => e));
    return out;
  }, OUTSIDE_THE_LIST);
  return got.value;
}

// The refusals a window of this label gets for them.
function refusals(label) {
  return OUTSIDE_THE_LIST.map((n) => 'The window "' + label + '" may not call ' + (n.includes('|') ? n : 'window|' + n));
}

module.exports = { OUTSIDE_THE_LIST, tryOutsideTheList, refusals };
