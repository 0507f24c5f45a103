#!/usr/bin/env node
'use strict';
// Assembles the main page, ui/index.html, from its parts in ui/index/: the
// parts laid end to end in the order of their names, each without its first
// line, the comment that says what the part holds. The page is generated,
// as ui/vendor is: the build writes it before the page files are compiled
// in, and the browser checks serve what this makes. Edit the parts, never
// the page.
//
//   node scripts/page.js   write ui/index.html

const fs = require('node:fs');
const path = require('node:path');

const UI = path.resolve(__dirname, '../ui');
const PART = /^<!--[^\n]*-->\n/;

// The parts' file names, in the page's order.
function pageParts(ui = UI) {
  return fs.readdirSync(path.join(ui, 'index')).filter((name) => name.endsWith('.html')).sort();
}

function assemblePage(ui = UI) {
  return pageParts(ui).map((name) => {
    const text = fs.readFileSync(path.join(ui, 'index', name), 'utf8');
    if (!PART.test(text)) throw new Error('ui/index/' + name + ' does not begin with a comment saying what it holds');
    return text.replace(PART, '');
  }).join('');
}

// Always written, so the build sees it newer than the parts it came from.
function writePage(ui = UI) {
  fs.writeFileSync(path.join(ui, 'index.html'), assemblePage(ui));
}

if (require.main === module) {
  try {
    writePage();
    console.log('page: ui/index.html made from ' + pageParts().length + ' parts');
  } catch (err) {
    console.error('page: ' + err.message);
    process.exit(1);
  }
}

module.exports = { assemblePage, pageParts, writePage };
