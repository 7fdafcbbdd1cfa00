import test from 'node:test';
import assert from 'node:assert/strict';
import { board, play, at, B, JE } from './board-play.mjs';

const live = (stage) => play(board('games', { stage }), [[0, 'hajime']]);

test('games: early end at 3 points in the first game only', () => {
  const rows = [
    ['s1', [['a', 'p'], ['a', 'p'], ['a', 'p']], 'end', 'a', 'early'],
    ['s1', [['a', 'w'], ['a', 'w'], ['a', 'w']], 'end', 'b', 'early'],
    ['s1', [['a', 'p'], ['a', 'p'], ['b', 'p'], ['b', 'p']], 'live', null, null],
    ['s2', [['a', 'p'], ['a', 'p'], ['a', 'p'], ['a', 'p']], 'live', null, null],
    ['s2', [['a', 'w'], ['a', 'w'], ['a', 'w']], 'live', null, null],
  ];
  for (const [stage, adds, phase, winner, type] of rows) {
    const b = play(live(stage), adds.map(([s, k], i) => [1 + i, 'add', s, k, 1]));
    assert.deepEqual([b.phase, b.winner, b.winType], [phase, winner, type], `${stage} ${JSON.stringify(adds)}`);
  }
  assert.equal(live('s1').stage, 's1');
  assert.equal(board('games').stage, '');
  assert.equal(B.osae(live('s2'), 'a', at(1)).osae.side, null, 'games have no hold-downs');
});

test('games: a fourth penalty is refused; penalties give the opponent 1 and then 2 more points', () => {
  const three = play(live('s2'), [[1, 'add', 'b', 'w', 1], [2, 'add', 'b', 'w', 1], [3, 'add', 'b', 'w', 1]]);
  assert.equal(B.add(three, 'b', 'w', 1, at(4)), three);
  assert.deepEqual([1, 2, 3].map((n) => JE.gPts({ p: 0 }, { w: n })), [0, 1, 3]);
  assert.equal(JE.gamesPts(three, 'a'), 3);
  assert.equal(JE.gamesPts(B.add(three, 'b', 'w', -1, at(5)), 'a'), 1);
});

test('games time-up: points, then fewer penalties, then the judges', () => {
  const rows = [
    ['more points', [['b', 'p']], 'b', 'points'],
    ['penalty points count', [['a', 'p'], ['a', 'w'], ['a', 'w']], 'b', 'warn'],
    ['level points, fewer penalties', [['a', 'w']], 'b', 'warn'],
    ['level in both', [['a', 'p'], ['b', 'p'], ['a', 'w'], ['b', 'w']], null, null],
  ];
  for (const [name, adds, winner, type] of rows) {
    const b = play(board('games', { time: 60, stage: 's2' }), [
      [0, 'hajime'], ...adds.map(([s, k], i) => [1 + i, 'add', s, k, 1]), [60.1, 'tick'],
    ]);
    assert.deepEqual([b.winner, b.winType, b.phase, b.bell], [winner, type, winner ? 'end' : 'decision', 1], name);
    assert.equal(JE.leadSide(play(board('games', { stage: 's2' }), [
      [0, 'hajime'], ...adds.map(([s, k], i) => [1 + i, 'add', s, k, 1])])), winner, name);
  }
});

test('penalty chips', () => {
  const rows = [[0, '', ''], [1, 'З', 'З'], [2, '1П', 'П1'], [3, '2П', 'П2'], [4, '2П', 'С'], [7, '2П', 'С']];
  for (const [w, games, sambo] of rows) {
    assert.equal(JE.penLabel(w, true), games, `games ${w}`);
    assert.equal(JE.penLabel(w), games, `default ${w}`);
    assert.equal(JE.penLabel(w, false), sambo, `sambo ${w}`);
  }
});
