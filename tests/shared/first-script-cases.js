'use strict';
// Where a script of ours goes at the top of a slide, as the text before
// it: ahead of anything of the slide that can run. DeckTextScan answers
// the place; the canvas puts its bridge there. Each case: what it shows,
// the slide's text, the text that stands before the script.

const FIRST_SCRIPT_CASES = [
  ['after the head tag of a plain document', '<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="UTF-8">',
    '<!DOCTYPE html>\n<html lang="en">\n<head>'],
  ['comments and white space may come first', '<!doctype html><!-- made by hand -->\n<html>\n  <HEAD data-x="a">',
    '<!doctype html><!-- made by hand -->\n<html>\n  <HEAD data-x="a">'],
  ['a slide script before the head: first of all', '<html><script>watch()</script><head></head>', ''],
  ['a slide script after the doctype: right after the doctype', '<!DOCTYPE html><script>watch()</script><head>', '<!DOCTYPE html>'],
  ['a header is not the head', '<!DOCTYPE html><body><header><h1>x</h1></header></body>', '<!DOCTYPE html>'],
  ['no head: after the doctype', '<!doctype html><body onload="go()">x', '<!doctype html>'],
  ['a head tag inside a comment is not the head', '<!-- <head> --><p>x</p>', ''],
  ['a fragment', '<div class="slide">x</div>', ''],
  ['not text', null, ''],
  ['an html tag with a ">" in a quoted attribute: earlier, never later', '<html data-a="x>y"><head>', ''],
  ['an html tag that never ends', '<html lang="en', ''],
  ['two html tags are not a preamble', '<html><html><head>', ''],
  ['a head tag with a ">" in a quoted value: after the whole tag', '<!DOCTYPE html><html><head data-x="a>"><title>',
    '<!DOCTYPE html><html><head data-x="a>">'],
  // The tokenizer ends these comments where a search for "-->" does not.
  ['"<!-->" is a whole comment: a frame after it is no preamble',
    '<!--><iframe onload="swap()"></iframe><!-- x --><!DOCTYPE html><html><head>', ''],
  ['and so is "<!--->"', '<!---><svg onload="swap()"></svg><!-- x --><!DOCTYPE html><html><head>', ''],
  ['"--!>" ends a comment', '<!-- x --!><svg onload="swap()"></svg><!-- y --><!DOCTYPE html><html><head>', ''],
  ['"<!---->" and "--->" end where they stand', '<!----><!-- a ---><!DOCTYPE html><html><head>',
    '<!----><!-- a ---><!DOCTYPE html><html><head>'],
  ['a comment that never ends is no preamble either', '<!-- open <head>', ''],
  ['comments before the doctype and no head: after the doctype, out of quirks mode', '<!-- by hand --><!DOCTYPE html><p>x',
    '<!-- by hand --><!DOCTYPE html>'],
];

module.exports = { FIRST_SCRIPT_CASES };
