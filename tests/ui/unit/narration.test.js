'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');

const { Narration: N } = loadPage(['narration']);
const _ = null;
const H = true;
const S = false;

test('slideAt: the slide a moment of the track belongs to', () => {
  const cases = [
    ['sorted, mid-stretch', [0, 10, 20], 15, undefined, 1],
    ['sorted, last stretch', [0, 10, 20], 25, undefined, 2],
    ['before the track', [0, 10, 20], -1, undefined, 0],
    ['exactly on a cue', [0, 10, 20], 10, undefined, 1],
    ['a tie goes to the first slide', [0, 10, 10], 12, undefined, 1],
    ['unsorted cues', [0, 30, 10], 15, undefined, 2],
    ['a hidden slide is passed over', [0, 10, 20], 15, [S, H, S], 0],
    ['silence first: the first shown slide', [5, 10], 2, [H, S], 1],
    ['silence first, no flags: slide 0', [5, 10], 2, undefined, 0],
    ['slides without cues never win', [0, _, 'x', 20], 15, undefined, 0],
    ['no cues', [], 4, undefined, 0],
    ['not a list', 'cues', 4, undefined, 0],
    ['a moment that is no number', [0, 10], NaN, undefined, 0],
  ];
  for (const [label, cues, seconds, hidden, index] of cases) {
    assert.equal(N.slideAt(cues, seconds, hidden), index, label);
  }
});

test('segmentEnd and seekFor: where a stretch starts and ends', () => {
  const cases = [
    ['ends at the next cue', [0, 10, 20], 0, 40, undefined, 10],
    ['the next cue in time, not the next slide\'s', [0, 30, 10], 0, 40, undefined, 10],
    ['last stretch: the track length', [0, 10, 20], 2, 40, undefined, 40],
    ['last stretch, length unknown', [0, 10, 20], 2, NaN, undefined, null],
    ['last stretch, length not past the cue', [0, 10, 20], 2, 20, undefined, null],
    ['an equal cue does not end it', [0, 10, 10, 20], 1, 40, undefined, 20],
    ['a set end shortens it', [0, 10, 20], 0, 40, [8], 8],
    ['a set end never runs into the next', [0, 10, 20], 0, 40, [12], 10],
    ['a set end of zero is ignored', [0, 10, 20], 0, 40, [0], 10],
    ['a set end alone', [0, 10, 20], 2, undefined, [_, _, 25], 25],
    ['no cue of its own', [0, _, 20], 1, 40, undefined, null],
  ];
  for (const [label, cues, index, track, ends, end] of cases) {
    assert.equal(N.segmentEnd(cues, index, track, ends), end, label);
  }
  const seeks = [[[0, 10], 1, 10], [[0, -2], 1, null], [[0, '4'], 1, null], [[0], 3, null], ['x', 0, null]];
  for (const [cues, index, seconds] of seeks) assert.equal(N.seekFor(cues, index), seconds, JSON.stringify(cues));
});

test('played, skipped and untimed slides; timed decks and their sentence', () => {
  assert.equal(N.nextPlayed([0, _, 20, 30], [S, S, H, S], 0), 3);
  assert.equal(N.nextPlayed([0, 10], undefined, 0), 1);
  assert.equal(N.nextPlayed([0, 10], [S, S], 1), -1);
  assert.equal(N.nextPlayed(null, [], 0), -1);

  assert.deepEqual(plain(N.skippedSections([0, 10, _, 30], [S, H, H, S])), [1]);
  assert.deepEqual(plain(N.skippedSections([0, 10], undefined)), []);
  assert.deepEqual(plain(N.untimedSlides([0, _, _, 'x'], [S, S, H, S])), [1, 3]);
  assert.deepEqual(plain(N.untimedSlides([0, _, _])), [1, 2]);

  const track = (cues, hidden, more = {}) => Object.assign({ file: 'audio/narration-a.m4a', cues, hidden }, more);
  const cases = [
    ['no state', null, false, ''],
    ['no file', { cues: [0], hidden: [S] }, false, ''],
    ['timed straight through', track([0, 10], [S, S]), true, 'The slides follow the audio.'],
    ['one skipped stretch', track([0, 10, 20], [S, H, S]), true,
      'The slides follow the audio. 1 hidden slide has its narration skipped.'],
    ['two skipped stretches', track([0, 10, 20, 30], [S, H, H, S]), true,
      'The slides follow the audio. 2 hidden slides have their narration skipped.'],
    ['a hidden slide needs no cue', track([0, _, 20], [S, H, S]), true, 'The slides follow the audio.'],
    ['the only shown slide lacks a cue', track([_, 5], [S, H]), false,
      'The audio plays and the slides stay until you move them. 1 slide has no cue.'],
    ['three cues missing', track([0, _, _, _], [S, S, S, S]), false,
      'The audio plays and the slides stay until you move them. 3 slides have no cue.'],
    ['own timings instead', track([0, _], [S, S], { hasAdvance: true }), false,
      'The slides are on their own timings and are not following the audio. Time the deck to let the audio drive it.'],
    ['no slide shown', track([0], [H]), false, 'The audio plays and the slides stay until you move them.'],
  ];
  for (const [label, state, timed, sentence] of cases) {
    assert.equal(N.isTimed(state), timed, label);
    assert.equal(N.describe(state), sentence, label);
  }
});

test('clock', () => {
  const cases = [[0, '0:00'], [59.5, '1:00'], [59.4, '0:59'], [61, '1:01'], [600, '10:00'], [3600, '1:00:00'],
    [3723.2, '1:02:03'], [-5, '0:00'], [NaN, '0:00'], ['12', '0:00'], [undefined, '0:00']];
  for (const [seconds, text] of cases) assert.equal(N.clock(seconds), text, String(seconds));
});

test('recordingFormat: the first container the recorder takes', () => {
  const recorder = (supported) => ({ isTypeSupported: (mime) => supported.includes(mime) });
  const cases = [
    ['webm with opus first', recorder(['audio/mp4', 'audio/webm;codecs=opus', 'audio/webm']),
      { mime: 'audio/webm;codecs=opus', ext: 'webm' }],
    ['only mp4 with its codec', recorder(['audio/mp4;codecs=mp4a.40.2', 'audio/mp4']),
      { mime: 'audio/mp4;codecs=mp4a.40.2', ext: 'm4a' }],
    ['only bare mp4', recorder(['audio/mp4']), { mime: 'audio/mp4', ext: 'm4a' }],
    ['only ogg', recorder(['audio/ogg;codecs=opus']), { mime: 'audio/ogg;codecs=opus', ext: 'ogg' }],
    ['nothing the deck plays', recorder(['audio/wav']), null],
    ['a support test that throws', { isTypeSupported: () => { throw new Error('no'); } }, null],
    ['no support test', {}, null],
  ];
  for (const [label, R, format] of cases) assert.deepEqual(plain(N.recordingFormat(R)), format, label);

  // Without an argument, the window's own recorder; none at all gives null.
  assert.equal(N.recordingFormat(), null);
  const page = loadPage(['narration'], { MediaRecorder: recorder(['audio/webm']) });
  assert.deepEqual(plain(page.Narration.recordingFormat()), { mime: 'audio/webm', ext: 'webm' });
});
