'use strict';
// Loads page modules the way a page does (plain scripts, one shared global)
// into a fresh `vm` context whose global object is a minimal window.

const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const UI = path.resolve(__dirname, '../../../ui');

// DeckIO as the page loads it: the bridge, then the parts handed to it.
const DECKIO = ['deckio', 'deckio-blocks', 'deckio-standin', 'deckio-standin-slides'];

function minimalWindow(extra) {
  const win = {
    console,
    setTimeout,
    clearTimeout,
    queueMicrotask,
    TextDecoder,
    TextEncoder,
  };
  Object.assign(win, extra || {});
  return win;
}

// Answers the context's global object; `window` inside it is that object.
function loadPage(modules, extra) {
  const context = vm.createContext(minimalWindow(extra));
  vm.runInContext('var window = globalThis;', context);
  for (const name of modules) addScript(context, name);
  return context;
}

function addScript(context, name) {
  const file = path.join(UI, name.endsWith('.js') ? name : name + '.js');
  vm.runInContext(fs.readFileSync(file, 'utf8'), context, { filename: file });
  return context;
}

// Values made inside the context have that context's prototypes, which the
// strict comparisons of node:assert would count as a difference.
function plain(value) {
  return value === undefined ? undefined : JSON.parse(JSON.stringify(value));
}

// Settles a promise made in the context and answers what it settled with.
async function outcome(promise) {
  try {
    return { value: await promise };
  } catch (err) {
    return { error: err };
  }
}

module.exports = { UI, DECKIO, loadPage, addScript, plain, outcome };
