import test from 'node:test';
import assert from 'node:assert/strict';
import { board, play, withScore, events, at, B, JE } from './board-play.mjs';

const counts = (s) => `${s.i}${s.w}${s.y}`;

test('judo hold-downs score by duration; a hold that earns nothing leaves no osae event', () => {
  // [script after hajime at 0 and osae of side a at 1, counters i-w-y of a, phase, win type, osae event]
  const rows = [
    ['toketa at 4.9 s', [[5.9, 'toketa']], '000', 'live', null, null],
    ['toketa at 5 s', [[6, 'toketa']], '001', 'live', null, { kind: 'y', ms: 5000 }],
    ['toketa at 9.9 s', [[10.9, 'toketa']], '001', 'live', null, { kind: 'y', ms: 9900 }],
    ['toketa at 10 s', [[11, 'toketa']], '010', 'live', null, { kind: 'w', ms: 10000 }],
    ['mate at 12 s', [[13, 'mate']], '010', 'paused', null, { kind: 'w', ms: 12000 }],
    ['the hold runs out at 20 s', [[20.9, 'tick'], [21.1, 'tick']], '100', 'end', 'ippon', { kind: 'i', ms: 20000 }],
    ['a waza-ari already scored: 10 s ends it', [[0.5, 'add', 'a', 'w', 1], [10.9, 'tick'], [11.2, 'tick']],
      '020', 'end', 'awasete', { kind: 'w', ms: 10000 }],
  ];
  for (const [name, script, c, phase, type, ev] of rows) {
    const b = play(board('judo'), [[0, 'hajime'], [1, 'osae', 'a'], ...script]);
    assert.equal(counts(b.score.a), c, name);
    assert.equal(b.phase, phase, name);
    assert.equal(b.winType, type, name);
    assert.equal(b.osae.side, null, name);
    const os = events(b, 'osae');
    if (ev) assert.deepEqual(os, [{ e: 'osae', side: 'a', ...ev }], name);
    else assert.deepEqual(os, [], name);
    assert.equal(counts(b.score.b), '000', name);
  }
});

test('judo automatic ends: ippon, awasete, shido and hansoku-make, both disqualified', () => {
  const live = play(board('judo'), [[0, 'hajime']]);
  const rows = [
    ['ippon', [['b', 'i']], 'b', 'ippon'],
    ['two waza-ari', [['a', 'w'], ['a', 'w']], 'a', 'awasete'],
    ['two waza-ari, blue', [['b', 'w'], ['b', 'w']], 'b', 'awasete'],
    ['third shido', [['a', 's'], ['a', 's'], ['a', 's']], 'b', 'hansoku'],
    ['hansoku-make', [['b', 'h']], 'a', 'hansoku'],
    ['one waza-ari each goes on', [['a', 'w'], ['b', 'w']], null, null],
    ['two shido go on', [['b', 's'], ['b', 's']], null, null],
  ];
  for (const [name, adds, winner, type] of rows) {
    const b = play(live, adds.map(([side, kind], i) => [1 + i, 'add', side, kind, 1]));
    assert.equal(b.winner, winner, name);
    assert.equal(b.winType, type, name);
    assert.equal(b.phase, winner ? 'end' : 'live', name);
    if (winner) {
      assert.equal(b.bell, 1, name);
      assert.equal(b.time.running, false, name);
      assert.deepEqual(b.log.at(-1), { e: 'end', side: winner, type }, name);
    }
  }
  // Disqualified together (say, restored by undo): the next penalty sends it to the judges.
  const both = B.add(withScore(live, { s: 2 }, { h: 1 }), 'a', 's', 1, at(5));
  assert.equal(both.phase, 'decision');
  assert.equal(both.winner, null);
  assert.equal(both.bell, 1);
  assert.equal(B.add(both, 'b', 's', 1, at(6)).bell, 1, 'waiting for the judges does not ring again');
  const decided = B.finishManual(both, 'b', 'hantei', at(30));
  assert.deepEqual([decided.phase, decided.winner, decided.winType, decided.bell], ['end', 'b', 'hantei', 2]);
  // Removing a score never ends a match, and a removal at zero changes nothing.
  const one = play(live, [[1, 'add', 'a', 'w', 1], [2, 'add', 'b', 'w', 1]]);
  assert.equal(B.add(one, 'a', 'y', -1, at(3)), one);
  assert.equal(B.add(one, 'a', 'w', -1, at(3)).phase, 'live');
});

test('judo time-up: a leader wins by the deciding kind; level goes to golden score', () => {
  const rows = [
    ['yuko ahead', [['a', 'y']], 'end', 'a', 'yuko'],
    ['waza-ari beats two yuko', [['a', 'y'], ['a', 'y'], ['b', 'w']], 'end', 'b', 'waza'],
    ['shido do not count', [['a', 's'], ['a', 's']], 'paused', null, null],
    ['level', [['a', 'y'], ['b', 'y']], 'paused', null, null],
  ];
  for (const [name, adds, phase, winner, type] of rows) {
    const b = play(board('judo', { time: 60 }), [
      [0, 'hajime'], ...adds.map(([s, k], i) => [1 + i, 'add', s, k, 1]), [59.9, 'tick'], [60.1, 'tick'],
    ]);
    assert.deepEqual([b.phase, b.winner, b.winType, b.gs, b.bell], [phase, winner, type, !winner, 1], name);
    assert.equal(b.time.remain, 0, name);
    assert.equal(events(b, 'gs').length, winner ? 0 : 1, name);
  }
  // mate with the clock already at zero is time-up too.
  const m = play(board('judo', { time: 60 }), [[0, 'hajime'], [1, 'add', 'b', 'y', 1], [60.1, 'mate']]);
  assert.deepEqual([m.phase, m.winner, m.winType], ['end', 'b', 'yuko']);
});

test('judo golden score: first lead wins, a 5 s hold gives yuko, the limit sends it to the judges', () => {
  const gs = play(board('judo', { time: 60, gs: 60 }), [[0, 'hajime'], [60.2, 'tick'], [70, 'hajime']]);
  assert.deepEqual([gs.phase, gs.gs, JE.gsMs(gs, at(75)), JE.remainMs(gs, at(75))], ['live', true, 5000, 0]);

  const hold = play(gs, [[71, 'osae', 'b'], [75.9, 'tick'], [76.1, 'tick']]);
  assert.deepEqual([hold.phase, hold.winner, hold.winType, hold.score.b.y], ['end', 'b', 'yuko', 1]);
  assert.equal(hold.time.gsMs, 6000, 'the clock stops when the hold reached 5 s');
  assert.equal(hold.bell, 2);

  const shido = play(gs, [[72, 'add', 'a', 's', 1]]);
  assert.equal(shido.phase, 'live', 'a shido is no lead');
  const undone = play(board('judo', { time: 60, gs: 60 }), [[0, 'hajime'], [1, 'add', 'a', 'y', 1],
    [2, 'add', 'b', 'y', 1], [60.2, 'tick'], [70, 'hajime'], [72, 'add', 'b', 'y', -1]]);
  assert.deepEqual([undone.phase, undone.gs, JE.leadSide(undone)], ['live', true, 'a'],
    'a removal never decides golden score');
  const waza = play(gs, [[72, 'add', 'a', 'w', 1]]);
  assert.deepEqual([waza.phase, waza.winner, waza.winType], ['end', 'a', 'waza']);

  assert.equal(B.tick(gs, at(129.9)), null);
  assert.equal(B.tick(gs, at(130)).phase, 'decision', 'the limit itself is reached');
  const limit = B.tick(gs, at(130.1));
  assert.deepEqual([limit.phase, limit.bell, limit.time.gsMs, limit.time.running], ['decision', 2, 60000, false]);

  const unlimited = play(board('judo', { time: 60, gs: 0 }), [[0, 'hajime'], [60.2, 'tick'], [70, 'hajime']]);
  assert.equal(B.tick(unlimited, at(70 + 3600)), null, 'gs 0 is unlimited');
  assert.equal(JE.fmtClock(JE.gsMs(unlimited, at(70 + 61.2))), '1:02');
});

test('judo hold-down keeps the match going past 0:00', () => {
  const base = play(board('judo', { time: 60 }), [[0, 'hajime'], [57, 'osae', 'a']]);
  assert.equal(B.tick(base, at(61)), null, 'clock shows 0:00 but the hold runs on');
  assert.equal(JE.remainMs(base, at(61)), 0);
  const full = B.tick(base, at(77.05));
  assert.deepEqual([full.phase, full.winner, full.winType], ['end', 'a', 'ippon']);
  // toketa at 12 s: a waza-ari, and time-up at once with the leader.
  const tok = play(base, [[69, 'toketa']]);
  assert.deepEqual([tok.phase, tok.winner, tok.winType, tok.score.a.w], ['end', 'a', 'waza', 1]);
  // A short hold past time: no score, level, golden score.
  const short = play(base, [[60.5, 'toketa']]);
  assert.deepEqual([short.phase, short.gs, short.score.a.y], ['paused', true, 0]);
});
