'use strict';
// The File page's rules over plain values: which heading an entry is filed
// under, the time beside it, the search and the name a row shows. The clock
// and the time zone are fixed, since headings go by the local calendar day.
process.env.TZ = 'Europe/Berlin';

const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('../lib/load.js');

const { Backstage: B } = loadPage(['backstage']);

// 1 March 2026, 01:00 in Berlin (winter time, UTC+1).
const NOW = Date.parse('2026-03-01T00:00:00Z');

test('bucketOf files by calendar day, not by elapsed hours', () => {
  const cases = [
    ['a minute ago', '2026-02-28T23:59:00Z', 'Today'],
    ['local midnight today', '2026-02-28T23:00:00Z', 'Today'],
    ['23:00 yesterday, two hours ago', '2026-02-28T22:00:00Z', 'Yesterday'],
    ['the first minute of yesterday', '2026-02-27T23:00:00Z', 'Yesterday'],
    ['the day before yesterday', '2026-02-27T22:59:00Z', 'Earlier this week'],
    ['six days before today', '2026-02-22T23:00:00Z', 'Earlier this week'],
    ['seven days before today', '2026-02-22T22:59:00Z', 'Earlier this month'],
    ['thirty days before today', '2026-01-29T23:00:00Z', 'Earlier this month'],
    ['thirty-one days before today', '2026-01-29T22:59:00Z', 'Older'],
    ['a time that does not parse', 'yesterday', 'Older'],
    ['no time at all', undefined, 'Older'],
    ['a time in the future', '2026-03-02T10:00:00Z', 'Today'],
  ];
  for (const [why, iso, bucket] of cases) assert.equal(B.bucketOf(iso, NOW), bucket, why);
  assert.deepEqual(plain(B.BUCKETS), ['Today', 'Yesterday', 'Earlier this week', 'Earlier this month', 'Older']);
});

test('relativeTime counts whole minutes, hours and days, then gives the date', () => {
  const cases = [
    ['now', '2026-03-01T00:00:00Z', 'Just now'],
    ['59 seconds', '2026-02-28T23:59:01Z', 'Just now'],
    ['one minute', '2026-02-28T23:59:00Z', '1m ago'],
    ['59 minutes 59 seconds', '2026-02-28T23:00:01Z', '59m ago'],
    ['23:00 yesterday seen at 01:00', '2026-02-28T22:00:00Z', '2h ago'],
    ['23 hours 59 minutes', '2026-02-28T00:01:00Z', '23h ago'],
    ['a day', '2026-02-28T00:00:00Z', '1d ago'],
    ['six days and a half', '2026-02-22T12:00:00Z', '6d ago'],
    ['a time that does not parse', 'not a time', ''],
  ];
  for (const [why, iso, words] of cases) assert.equal(B.relativeTime(iso, NOW), words, why);
  const week = B.relativeTime('2026-02-20T10:00:00Z', NOW);
  assert.equal(week, new Date('2026-02-20T10:00:00Z').toLocaleDateString(), 'a week or more gives the date');
});

test('matches looks in the title and the path, trimmed and without case', () => {
  const talk = { title: 'Quarterly Talk', path: '/home/ann/Work/q3.ovdk' };
  const untitled = { title: '', path: 'C:\\Decks\\Spring\\' };
  const cases = [
    [talk, '', true],
    [talk, '   ', true],
    [talk, 'talk', true],
    [talk, '  TALK ', true],
    [talk, 'work', true],
    [talk, 'q3.ovdk', true],
    [talk, 'annual', false],
    [untitled, 'spring', true],
    [untitled, 'autumn', false],
    [{ path: '/x' }, 'x', true],
  ];
  for (const [entry, query, expected] of cases) assert.equal(B.matches(entry, query), expected, JSON.stringify([entry, query]));
});

test('nameOf: the title, else the last piece of the path, else the path', () => {
  const cases = [
    [{ title: 'Launch', path: '/d/launch.ovdk' }, 'Launch'],
    [{ title: '', path: '/home/ann/decks/launch.ovdk' }, 'launch.ovdk'],
    [{ title: '', path: 'C:\\Decks\\Spring\\' }, 'Spring'],
    [{ title: '', path: '/' }, '/'],
    [{ path: 'alone' }, 'alone'],
  ];
  for (const [entry, name] of cases) assert.equal(B.nameOf(entry), name, JSON.stringify(entry));
});
