import test from 'node:test';
import assert from 'node:assert/strict';
import { board, playStored, at, B } from './board-play.mjs';

const rows = (b) => B.record(b, at(200)) ? B.record(b, at(200)).log : null;

test("judge's note marks per sport, with removals taking back their own mark", () => {
  const cases = [
    ['judo', board('judo'), [
      [0, 'hajime'], [10, 'add', 'a', 'w', 1], [20, 'add', 'b', 's', 1], [30, 'add', 'a', 'y', 1],
      [35, 'add', 'a', 'y', -1], [40, 'osae', 'b'], [51, 'toketa'], [60, 'add', 'b', 's', 1], [61, 'add', 'b', 's', -1],
      [70, 'add', 'b', 'h', 1],
    ], [[10000, 'W']], [[20000, 'SH1'], [51000, '(W)'], [70000, 'H']]],
    ['sambo', board('sambo'), [
      [0, 'hajime'], [5, 'add', 'a', 'w', 1], [10, 'add', 'a', 'w', 1], [15, 'add', 'a', 'w', 1],
      [16, 'add', 'a', 'w', -1], [20, 'add', 'b', 'p2', 1], [21, 'add', 'b', 'p2', -1],
      [30, 'osae', 'a'], [41, 'toketa'], [50, 'osae', 'a'], [70, 'tick'], [80, 'medStart', 'b'],
      [90, 'add', 'a', 'act', 1], [91, 'add', 'a', 'act', -1], [95, 'add', 'b', 'act', 1],
    ], [[5000, 'О'], [70000, '(4)']], [[10000, '[1]'], [80000, '✚'], [80000, 'А']]],
    ['games', board('games', { stage: 's2' }), [
      [0, 'hajime'], [5, 'add', 'a', 'p', 1], [10, 'add', 'b', 'w', 1], [11, 'add', 'b', 'w', 1],
      [12, 'add', 'b', 'w', 1], [13, 'add', 'b', 'w', 1], [14, 'add', 'a', 'p', 1], [15, 'add', 'a', 'p', -1],
    ], [[5000, '1'], [11000, '[1]'], [12000, '[2]']], [[10000, 'О']]],
    ['sambo, removed by the fourth penalty', board('sambo'), [
      [0, 'hajime'], [5, 'add', 'b', 'w', 1], [10, 'add', 'b', 'w', 1], [15, 'add', 'b', 'w', 1], [20, 'add', 'b', 'w', 1],
    ], [[10000, '[1]'], [15000, '[2]']], [[5000, 'О'], [20000, 'С']]],
  ];
  for (const [name, start, script, a, b] of cases) {
    const end = playStored(start, [...script, [150, 'finishManual', 'a', 'hantei']]);
    const log = rows(end);
    assert.deepEqual([log.a, log.b], [a, b], name);
  }
});

test('the stored record carries the note text and the medical time of each side', () => {
  let b = playStored(board('sambo'), [[0, 'hajime'], [10, 'medStart', 'a'], [40, 'medStop', 'a'], [41, 'medStart', 'b']]);
  b = { ...b, note: 'Протест тренера' };
  b = playStored(b, [[50, 'add', 'a', 'tv', 1]]);
  const res = B.record(b, at(60));
  // b's medical timer was still running at the end: it stops there.
  assert.deepEqual([res.win, res.type, res.note, res.log.medA, res.log.medB, res.sec], ['a', 'chist', 'Протест тренера',
    30000, 9000, 10]);
  assert.equal(b.med.b.start, 0);
  assert.deepEqual(res.log.b, [[10000, '✚']]);
  assert.equal(B.record(board('sambo'), at(1)), null);
  const marks = B.marks(b, at(60));
  assert.deepEqual(marks.a, [{ at: 10000, text: '✚', shape: 'med' }]);
});
