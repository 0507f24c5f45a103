'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');

const { Animations: A } = loadPage(['animations']);

test('resolve and groupOf', () => {
  const resolved = [
    [' RISE ', 'rise'],
    ['pulse', 'pulse'],
    ['slide-in', 'fly-in-left'],
    ['Bounce-In', 'bounce-in'],
    ['fly-in', null],
    ['fade', null],
    ['constructor', null],
    ['hasOwnProperty', null],
    ['', null],
    [null, null],
    [undefined, null],
  ];
  for (const [name, canonical] of resolved) assert.equal(A.resolve(name), canonical, String(name));

  // Groups are looked up as written, never resolved.
  const groups = [
    ['pulse', 'emphasis'],
    ['shake', 'emphasis'],
    ['rise', 'entrance'],
    ['stretch', 'entrance'],
    ['slide-in', null],
    ['Rise', null],
    ['constructor', null],
    [7, null],
  ];
  for (const [name, group] of groups) assert.equal(A.groupOf(name), group, String(name));

  assert.equal(A.names().length, 24);
  assert.deepEqual(plain(A.names().slice(0, 3)), ['fade-in', 'rise', 'sink']);
  assert.deepEqual(plain(A.names().slice(18)), ['pulse', 'grow', 'shrink', 'spin', 'teeter', 'shake']);
  assert.ok(Object.isFrozen(A) && Object.isFrozen(A.ENTRANCE) && Object.isFrozen(A.EMPHASIS.pulse.steps));
});

test('rules and keyframes, exactly', () => {
  assert.equal(A.ruleFor('stretch'),
    '[data-od-anim="stretch"] { animation: od-a-stretch 0.6s both; transform-origin: left center }');
  assert.equal(A.ruleFor('pulse'), '[data-od-anim="pulse"] { animation: od-a-pulse 0.6s forwards }');
  assert.equal(A.ruleFor('rise'), '[data-od-anim="rise"] { animation: od-a-rise 0.6s both }');
  assert.equal(A.keyframesFor('pulse'), '@keyframes od-a-pulse {\n  0% { transform: none }\n' +
    '  50% { transform: scale(1.08) }\n  100% { transform: none }\n}');
  assert.equal(A.keyframesFor('stretch'), '@keyframes od-a-stretch {\n  from { opacity: 0; transform: scaleX(0) }\n' +
    '  to { opacity: 1; transform: none }\n}');
  // Only a canonical name has a rule: the selector matches it exactly.
  for (const name of ['slide-in', 'Rise', 'vortex']) {
    assert.equal(A.ruleFor(name), '', name);
    assert.equal(A.keyframesFor(name), '', name);
  }
  assert.equal(A.keyframeName('rise'), 'od-a-rise');
});

test('namesInHtml and the block, in library order', () => {
  const body = '<p data-od-anim=\'sink\'>a</p><p DATA-OD-ANIM = "rise">b</p><p data-od-anim=pulse>c</p>' +
    '<p data-od-anim="sink">d</p><p data-od-anim="vortex">e</p><p data-od-anim-delay="x">f</p>';
  assert.deepEqual(plain(A.namesInHtml(body)), ['sink', 'rise', 'pulse']);
  assert.equal(A.cssForHtml(body), [
    A.keyframesFor('rise'), A.ruleFor('rise'),
    A.keyframesFor('sink'), A.ruleFor('sink'),
    A.keyframesFor('pulse'), A.ruleFor('pulse'),
  ].join('\n'));

  const names = [
    ['three elements, one effect', '<i data-od-anim="rise"></i><b data-od-anim="rise"></b><u data-od-anim=rise></u>',
      ['rise']],
    ['legacy and capitalised values resolve', '<i data-od-anim="slide-in"></i><b data-od-anim="Shake"></b>',
      ['fly-in-left', 'shake']],
    ['unquoted up to the tag end', '<i data-od-anim=spin>x</i>', ['spin']],
    ['no effect attribute', '<p class="rise">x</p>', []],
    ['only unknown names', '<p data-od-anim="vortex"></p>', []],
    ['not text', null, []],
  ];
  for (const [label, html, list] of names) assert.deepEqual(plain(A.namesInHtml(html)), list, label);

  assert.equal(A.cssForHtml('<p data-od-anim="vortex">x</p>'), '');
  assert.equal(A.cssForNames(['pulse', 'RISE', 'pulse', null, 'vortex']), A.cssForNames(['rise', 'pulse']));
  assert.equal(A.cssForNames('rise'), '');
});

test('every effect the PowerPoint import plays is an entrance of the library', () => {
  const fs = require('node:fs');
  const path = require('node:path');
  const source = fs.readFileSync(path.join(__dirname, '../../../host/pptx_import/src/pptx_anim.cpp'), 'utf8');
  const table = source.slice(source.indexOf('kEntrances{{'), source.indexOf('}};', source.indexOf('kEntrances{{')));
  const names = Array.from(table.matchAll(/\{\d+, (?:std::nullopt|\d+), "([^"]+)"/g), (m) => m[1]);
  assert.equal(names.length, 22);
  for (const name of names) assert.equal(A.groupOf(name), 'entrance', name);
});
