import test from 'node:test';
import assert from 'node:assert/strict';
import { board, play, withScore, events, at, B, JE } from './board-play.mjs';

const live = () => play(board('sambo', { time: 240 }), [[0, 'hajime']]);
const holdOf = (s) => [s.h4, s.h2, s.hold];

test('sambo hold-downs: at most 4 points a match, and only scoring holds are logged', () => {
  // [holds of side a as [start s, end s, how it ends], h4-h2-hold after, osae events logged]
  const rows = [
    ['a 20 s hold ends itself with 4', [[1, 21.1, 'tick']], [1, 0, 4], [20000]],
    ['a second 20 s hold earns nothing', [[1, 21.1, 'tick'], [30, 50.1, 'tick']], [1, 0, 4], [20000]],
    ['two 10 s holds make 4', [[1, 12, 'toketa'], [20, 31, 'toketa']], [0, 2, 4], [11000, 11000]],
    ['a third 10 s hold earns nothing', [[1, 12, 'toketa'], [20, 31, 'toketa'], [40, 52, 'toketa']], [0, 2, 4],
      [11000, 11000]],
    ['a 4 point hold after a 2 point hold leaves 4', [[1, 12, 'toketa'], [20, 40.2, 'tick']], [1, 0, 4],
      [11000, 20000]],
    ['a 10 s hold after the 4 point hold earns nothing', [[1, 21.1, 'tick'], [30, 42, 'toketa']], [1, 0, 4], [20000]],
    ['shorter than 10 s earns nothing', [[1, 10.9, 'toketa']], [0, 0, 0], []],
    ['mate ends a hold and scores it', [[1, 16, 'mate']], [0, 1, 2], [15000]],
  ];
  for (const [name, holds, hold, logged] of rows) {
    let b = live();
    for (const [from, to, how] of holds) {
      b = play(b, [[from, 'osae', 'a'], [to, how]]);
      if (b.phase === 'paused') b = play(b, [[to, 'hajime']]);
    }
    assert.deepEqual(holdOf(b.score.a), hold, name);
    assert.deepEqual(events(b, 'osae').map((e) => e.ms), logged, name);
    assert.equal(JE.samboPts(b, 'a'), hold[2], name);
    assert.equal(b.phase, 'live', name);
  }
});

test('sambo pain hold stops the clock at 60 s and settles a running hold-down', () => {
  const p = play(live(), [[10, 'pain', 'a']]);
  assert.equal(B.tick(p, at(69.9)), null);
  const b = B.tick(p, at(70.1));
  assert.deepEqual([b.phase, b.beep, b.bell, b.pain.side, b.time.running], ['paused', 1, 0, null, false]);
  assert.equal(b.time.remain, 240000 - 70000, 'the clock stops when the pain hold reached 60 s');
  assert.deepEqual(b.log.at(-1), { e: 'pain-end' });
  const again = play(b, [[80, 'hajime'], [81, 'pain', 'b'], [141.1, 'tick']]);
  assert.deepEqual([again.phase, again.beep, again.bell], ['paused', 2, 0], 'each pain hold at its limit beeps once');

  // A hold-down under way is scored by its time up to the stop, not by the pause that follows.
  for (const [holdFrom, hold, logged] of [[65, [0, 0, 0], 0], [55, [0, 1, 2], 1], [49, [1, 0, 4], 1]]) {
    const h = play(p, [[holdFrom, 'osae', 'b'], [70.1, 'tick']]);
    assert.equal(h.osae.side, null, `hold from ${holdFrom}`);
    assert.deepEqual(holdOf(h.score.b), hold, `hold from ${holdFrom}`);
    assert.equal(events(h, 'osae').length, logged, `hold from ${holdFrom}`);
    const later = play(h, [[100, 'hajime'], [101, 'mate']]);
    assert.deepEqual(holdOf(later.score.b), hold, `nothing accrues during the stop (${holdFrom})`);
  }
  // Stopped by hand before 60 s: no event and the clock runs on.
  const stopped = play(p, [[40, 'painStop']]);
  assert.deepEqual([stopped.phase, stopped.pain.side, stopped.log.length], ['live', null, p.log.length]);
  // mate ends the pain hold silently too.
  const mate = play(p, [[40, 'mate']]);
  assert.deepEqual([mate.phase, mate.pain.side, mate.beep, mate.log.at(-1)], ['paused', null, 0, { e: 'mate' }]);
});

test('sambo time-up cancels a pain hold and scores a running hold by its time so far', () => {
  const b = play(board('sambo', { time: 60 }), [[0, 'hajime'], [45, 'pain', 'b'], [48, 'osae', 'a'], [60.1, 'tick']]);
  assert.deepEqual([b.phase, b.winner, b.winType], ['end', 'a', 'points']);
  assert.deepEqual(holdOf(b.score.a), [0, 1, 2], 'a hold of 12 s at time-up');
  assert.deepEqual(events(b, 'pain-cancel'), [{ e: 'pain-cancel', side: 'b' }]);
  assert.equal(events(b, 'osae')[0].ms, 12000);
  // A pain hold stopped by hand after the clock ran out, before the loop noticed: time-up follows.
  const late = play(board('sambo', { time: 60 }), [[0, 'hajime'], [5, 'add', 'a', 'p1', 1], [45, 'pain', 'b'],
    [60.05, 'painStop']]);
  assert.deepEqual([late.phase, late.winner, late.winType, late.time.remain], ['end', 'a', 'points', 0]);
});

test('sambo activity is credited once; only its holder can lose it, which allows it again', () => {
  const rows = [
    [[['a', 1]], 'a', true, 1],
    [[['a', 1], ['b', 1]], 'a', true, 1],
    [[['a', 1], ['b', -1]], 'a', true, 1],
    [[['a', 1], ['a', -1]], null, false, 2],
    [[['a', 1], ['a', -1], ['b', 1]], 'b', true, 3],
    [[['b', -1]], null, false, 0],
  ];
  for (const [acts, activity, used, logged] of rows) {
    const b = play(live(), acts.map(([s, d], i) => [1 + i, 'add', s, 'act', d]));
    assert.deepEqual([b.activity, b.actUsed, events(b, 'act').length], [activity, used, logged], JSON.stringify(acts));
  }
});

test('sambo automatic ends: clean win, submission, fourth penalty, both fourth, 8 points', () => {
  const rows = [
    ['clean throw', [['b', 'tv']], 'end', 'b', 'chist'],
    ['submission', [['a', 'sub']], 'end', 'a', 'sub'],
    ['fourth penalty', [['a', 'w'], ['a', 'w'], ['a', 'w'], ['a', 'w']], 'end', 'b', 'snyat'],
    ['8 by throws', [['a', 'p4'], ['a', 'p4']], 'end', 'a', 'adv'],
    ['8 with penalty points', [['b', 'p4'], ['a', 'w'], ['a', 'w'], ['a', 'w'], ['b', 'p1']], 'end', 'b', 'adv'],
    ['7 goes on', [['b', 'p4'], ['a', 'w'], ['a', 'w'], ['a', 'w']], 'live', null, null],
  ];
  for (const [name, adds, phase, winner, type] of rows) {
    const b = play(live(), adds.map(([s, k], i) => [1 + i, 'add', s, k, 1]));
    assert.deepEqual([b.phase, b.winner, b.winType], [phase, winner, type], name);
  }
  const snyat = play(live(), [1, 2, 3, 4].map((i) => [i, 'add', 'b', 'w', 1]));
  assert.equal(JE.winLabel(snyat.winType, 'sambo'), 'Снятие врачом');
  // A removal that opens a lead of 8 is a correction, not an end.
  const removal = play(live(), [[1, 'add', 'b', 'p1', 1], [2, 'add', 'a', 'p4', 1], [3, 'add', 'a', 'p2', 1],
    [4, 'add', 'a', 'p1', 1], [5, 'add', 'a', 'p1', 1], [6, 'add', 'b', 'p1', -1]]);
  assert.deepEqual([removal.phase, JE.samboPts(removal, 'a') - JE.samboPts(removal, 'b')], ['live', 8]);
  const both = B.add(withScore(live(), { w: 3 }, { w: 4 }), 'a', 'w', 1, at(9));
  assert.deepEqual([both.phase, both.winner], ['decision', null]);
  // Hold-down counters move only through timed holds.
  const l = live();
  assert.equal(B.add(l, 'a', 'hold', 1, at(1)), l);
  assert.equal(B.add(l, 'a', 'h4', 1, at(1)), l);
});

test('sambo verdict at time-up, rule by rule', () => {
  // Each row: scores added during the match (in order, [side, kind, delta]); winner and type at time-up.
  const rows = [
    // Each row is built so that the rules after the deciding one would pick the other side (or none).
    ['more points', [['a', 'p2', 1], ['b', 'p1', 1]], 'a', 'points'],
    ['more points from penalties, fewer technical points',
      [['a', 'p2', 1], ['b', 'p1', 1], ['a', 'w', 1], ['a', 'w', 1], ['a', 'w', 1]], 'b', 'points'],
    ['more technical points (penalty points level it), fewer 2 point actions',
      [['a', 'p1', 1], ['a', 'p1', 1], ['a', 'p1', 1], ['b', 'p2', 1], ['a', 'w', 1], ['a', 'w', 1]], 'a', 'points'],
    ['more 4 point actions', [['b', 'p2', 1], ['b', 'p2', 1], ['a', 'p4', 1]], 'a', 'points'],
    ['more 2 point actions, not the last scorer', [['a', 'p2', 1], ['b', 'p1', 1], ['b', 'p1', 1]], 'a', 'points'],
    ['the last scorer', [['a', 'p2', 1], ['b', 'p2', 1]], 'b', 'points'],
    ['the last scorer, a removed score undone', [['a', 'p2', 1], ['b', 'p2', 1], ['a', 'p1', 1], ['a', 'p1', -1]],
      'b', 'points'],
    ['the last scorer, a removal takes back the latest score of its own kind',
      [['a', 'p1', 1], ['b', 'p2', 1], ['a', 'p2', 1], ['a', 'p1', -1]], 'a', 'points'],
    ['fewer penalties', [['a', 'w', 1]], 'b', 'warn'],
    ['equal penalties: not the last penalised', [['a', 'w', 1], ['b', 'w', 1]], 'a', 'warn'],
    ['equal penalties, a removal undone', [['b', 'w', 1], ['a', 'w', 1], ['b', 'w', 1], ['b', 'w', -1]], 'b', 'warn'],
    ['activity', [['b', 'act', 1]], 'b', 'act'],
    ['nothing separates them', [], null, null],
  ];
  for (const [name, adds, winner, type] of rows) {
    const b = play(board('sambo', { time: 60 }), [
      [0, 'hajime'], ...adds.map(([s, k, d], i) => [1 + i, 'add', s, k, d]), [60.1, 'tick'],
    ]);
    assert.deepEqual([b.winner, b.winType, b.phase], [winner, type, winner ? 'end' : 'decision'], name);
    assert.equal(b.bell, 1, name);
  }
  // A hold-down counts as a score for the last scorer.
  const hold = play(board('sambo', { time: 60 }), [
    [0, 'hajime'], [1, 'add', 'a', 'p2', 1], [5, 'osae', 'b'], [16, 'toketa'], [60.1, 'tick'],
  ]);
  assert.deepEqual([hold.winner, hold.winType], ['b', 'points']);
  // A 4-point hold-down counts as a 4-point action.
  const hold4 = play(board('sambo', { time: 60 }), [
    [0, 'hajime'], [1, 'osae', 'a'], [21.1, 'tick'], [30, 'add', 'b', 'p2', 1], [31, 'add', 'b', 'p2', 1], [60.1, 'tick'],
  ]);
  assert.deepEqual([hold4.winner, hold4.winType, hold4.score.a.h4], ['a', 'points', 1]);
  // leadSide follows the same verdict while the match runs.
  const lead = play(board('sambo'), [[0, 'hajime'], [1, 'add', 'a', 'p2', 1], [2, 'add', 'b', 'p2', 1]]);
  assert.equal(JE.leadSide(lead), 'b');
});

test('sambo repechage matches last at most 3 minutes', () => {
  for (const [time, stage, limit] of [[300, 'rep', 180000], [120, 'rep', 120000], [300, 'final', 300000]]) {
    const b = board('sambo', { time, matchStage: stage });
    assert.deepEqual([b.time.limit, b.time.remain, b.gsLimit], [limit, limit, -1], `${time} ${stage}`);
  }
  assert.equal(board('judo', { time: 300, matchStage: 'rep' }).time.limit, 300000);
});
