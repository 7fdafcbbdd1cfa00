import test from 'node:test';
import assert from 'node:assert/strict';
import { board, play, withScore, events, at, B, JE } from './board-play.mjs';

test('the engine object carries the board functions', () => {
  const top = ['newBoard', 'clone', 'remainMs', 'gsMs', 'osaeMs', 'painMs', 'elapsedMs', 'fmtClock', 'leader',
    'leadSide', 'samboPts', 'techPts', 'gamesPts', 'gPts', 'penLabel', 'winTypes', 'winLabel', 'winShort'];
  for (const name of top) assert.equal(typeof JE[name], 'function', name);
  const ops = ['hajime', 'mate', 'osae', 'toketa', 'pain', 'painStop', 'add', 'adjust', 'tick', 'finishManual',
    'result', 'manualResult', 'step', 'noShow', 'noShowStart', 'noShowStop', 'noShowReset', 'noShowMs', 'medStart',
    'medStop', 'medMs', 'toggle', 'undoTo', 'stamp'];
  for (const name of ops) assert.equal(typeof JE.Board[name], 'function', `Board.${name}`);
  assert.equal(JE.WIN.ippon, 'Иппон');
  assert.equal(JE.WIN_SHORT.fusen, 'Ф');
});

test('a new board per sport', () => {
  const j = board('judo', { time: 90, gs: 60 });
  assert.deepEqual(
    [j.v, j.sport, j.phase, j.seq, j.bell, j.tatami, j.catId, j.matchId, j.no, j.label, j.catName, j.gs, j.gsLimit],
    [1, 'judo', 'ready', 1, 0, 2, 'u9_m_30', 'm7', '7', 'Финал', 'До 9 лет, М, до 30 кг', false, 60]);
  assert.deepEqual(j.time, { limit: 90000, remain: 90000, running: false, since: 0, gsMs: 0 });
  assert.deepEqual(j.a, { id: 'A1', name: 'Иванов Иван', club: 'Клуб 1', region: 'Край' });
  assert.deepEqual([j.log, j.ns, j.med, j.note, j.winner, j.winType, j.osae], [[], {}, {}, '', null, null,
    { side: null, since: 0 }]);
  assert.equal('pain' in j || 'stage' in j, false);
  const s = board('sambo');
  assert.deepEqual(s.score.b, { p4: 0, p2: 0, p1: 0, w: 0, h4: 0, h2: 0, hold: 0 });
  assert.deepEqual([s.pain, s.activity, s.actUsed, s.beep, s.gsLimit], [{ side: null, since: 0 }, null, false, 0, -1]);
  const g = board('games', { stage: 's1' });
  assert.deepEqual([g.score.a, g.stage, g.gsLimit], [{ p: 0, w: 0 }, 's1', -1]);
  assert.equal(JE.newBoard({}, {}, {}, {}, {}, 1, 'whatever').sport, 'judo');
  assert.equal(JE.newBoard({}, {}, {}, {}, {}, 1, 'judo').time.limit, 240000, 'a group without a time');
});

test('clock arithmetic: running, stopped, golden score, elapsed', () => {
  const b = play(board('judo', { time: 60 }), [[10, 'hajime']]);
  assert.deepEqual([JE.remainMs(b, at(25.5)), JE.elapsedMs(b, at(25.5)), JE.gsMs(b, at(25.5))], [44500, 15500, 0]);
  assert.equal(JE.remainMs(b, at(200)), 0);
  const m = play(b, [[25.5, 'mate']]);
  assert.deepEqual([m.time.remain, m.time.running, JE.remainMs(m, at(999))], [44500, false, 44500]);
  const again = play(m, [[30, 'hajime'], [40, 'mate']]);
  assert.equal(again.time.remain, 34500, 'a pause costs no time');
  const gs = play(board('judo', { time: 60 }), [[0, 'hajime'], [60.3, 'tick'], [70, 'hajime'], [82, 'mate']]);
  assert.deepEqual([gs.time.remain, gs.time.gsMs, JE.elapsedMs(gs, at(500))], [0, 12000, 72000]);
  assert.equal(JE.osaeMs(b, at(30)), 0);
  assert.equal(JE.osaeMs(play(b, [[20, 'osae', 'a']]), at(27.25)), 7250);
});

test('fmtClock', () => {
  const rows = [[0, '0:00'], [1, '0:01'], [999, '0:01'], [1000, '0:01'], [59001, '1:00'], [60000, '1:00'],
    [61000, '1:01'], [119500, '2:00'], [600000, '10:00'], [-5, '0:00']];
  for (const [ms, text] of rows) assert.equal(JE.fmtClock(ms), text, String(ms));
});

test('adjust only with the clock stopped and within 0 … limit', () => {
  const r = board('judo', { time: 60 });
  const rows = [
    [r, -1000, 59000], [r, 1000, 60000], [r, -10000, 50000],
    [play(r, [[0, 'hajime'], [55, 'mate']]), -10000, 0],
    [play(r, [[0, 'hajime'], [55, 'mate']]), 10000, 15000],
    [play(r, [[0, 'hajime'], [15, 'mate']]), 10000, 55000],
    [play(r, [[0, 'hajime'], [5, 'mate']]), 10000, 60000],
  ];
  for (const [b, d, remain] of rows) assert.equal(B.adjust(b, d).time.remain, remain, `${b.time.remain} ${d}`);
  assert.equal(B.adjust(r, 1000), r, 'already at the limit');
  const runningBoard = play(r, [[0, 'hajime']]);
  assert.equal(B.adjust(runningBoard, -1000), runningBoard);
  const gs = play(r, [[0, 'hajime'], [61, 'tick'], [70, 'hajime'], [75, 'mate']]);
  assert.deepEqual([B.adjust(gs, 10000).time.gsMs, B.adjust(gs, -10000).time.gsMs, B.adjust(gs, -1000).time.remain],
    [15000, 0, 0]);
});

test('operations out of phase return the very board they were given', () => {
  const ready = board('sambo');
  const live = play(ready, [[0, 'hajime']]);
  const paused = play(live, [[5, 'mate']]);
  const ended = play(live, [[3, 'add', 'a', 'tv', 1]]);
  const games = play(board('games'), [[0, 'hajime']]);
  const rows = [
    ['hajime live', live, (b) => B.hajime(b, at(9))],
    ['hajime end', ended, (b) => B.hajime(b, at(9))],
    ['mate ready', ready, (b) => B.mate(b, at(9))],
    ['mate paused', paused, (b) => B.mate(b, at(9))],
    ['osae paused', paused, (b) => B.osae(b, 'a', at(9))],
    ['osae bad side', live, (b) => B.osae(b, 'c', at(9))],
    ['osae twice', play(live, [[1, 'osae', 'a']]), (b) => B.osae(b, 'b', at(9))],
    ['toketa without hold', live, (b) => B.toketa(b, at(9))],
    ['pain in judo', play(board('judo'), [[0, 'hajime']]), (b) => B.pain(b, 'a', at(9))],
    ['pain in games', games, (b) => B.pain(b, 'a', at(9))],
    ['pain twice', play(live, [[1, 'pain', 'a']]), (b) => B.pain(b, 'b', at(9))],
    ['pain paused', paused, (b) => B.pain(b, 'a', at(9))],
    ['painStop without pain', live, (b) => B.painStop(b, at(9))],
    ['add after the end', ended, (b) => B.add(b, 'b', 'p4', 1, at(9))],
    ['add unknown kind', live, (b) => B.add(b, 'a', 'i', 1, at(9))],
    ['add bad delta', live, (b) => B.add(b, 'a', 'p4', 2, at(9))],
    ['add removal at zero', live, (b) => B.add(b, 'a', 'p1', -1, at(9))],
    ['tv taken back', live, (b) => B.add(b, 'a', 'tv', -1, at(9))],
    ['finishManual unknown type', live, (b) => B.finishManual(b, 'a', 'ippon', at(9))],
    ['finishManual bad side', live, (b) => B.finishManual(b, null, 'points', at(9))],
    ['adjust by nothing', paused, (b) => B.adjust(b, 0)],
    ['toggle after the end', ended, (b) => B.toggle(b, at(9))],
    ['noShowStart live', live, (b) => B.noShowStart(b, 'a', at(9))],
    ['noShowStart running', play(ready, [[1, 'noShowStart', 'a']]), (b) => B.noShowStart(b, 'a', at(9))],
    ['noShowStop not running', ready, (b) => B.noShowStop(b, 'a', at(9))],
    ['noShowReset without timer', ready, (b) => B.noShowReset(b, 'a')],
    ['medStart ready', ready, (b) => B.medStart(b, 'a', at(9))],
    ['medStop not running', paused, (b) => B.medStop(b, 'b', at(9))],
    ['a board with no clock', { phase: 'live' }, (b) => B.mate(b, at(9))],
  ];
  const holding = play(live, [[1, 'osae', 'a']]);
  const parse = JSON.parse;
  let copies = 0;
  JSON.parse = (...args) => { copies += 1; return parse(...args); };
  try {
    for (const [name, b, op] of rows) assert.equal(op(b), b, name);
    for (const b of [ready, paused, ended, live, holding]) {
      assert.equal(B.tick(b, at(9)), null, b.phase);
      assert.equal(B.step(b, at(9)), null, b.phase);
    }
    assert.equal(B.tick({ phase: 'live' }, at(1)), null, 'no clock');
  } finally {
    JSON.parse = parse;
  }
  assert.equal(copies, 0, 'nothing is copied when nothing changes');
  // Operations never touch the board they were given.
  const before = JSON.stringify(live);
  play(live, [[1, 'osae', 'a'], [30, 'tick'], [31, 'add', 'b', 'p2', 1], [40, 'mate']]);
  assert.equal(JSON.stringify(live), before);
});

test('no-show: a penalty every 30 s and the loss at 2 min, sambo and games; a plain stopwatch in judo', () => {
  // [sport, stage, seconds waited, penalties of a, opponent points, phase, winner, type]
  const rows = [
    ['sambo', '', 29.9, 0, 0, 'ready', null, null],
    ['sambo', '', 30, 1, 0, 'ready', null, null],
    ['sambo', '', 60, 2, 1, 'ready', null, null],
    ['sambo', '', 90, 3, 3, 'ready', null, null],
    ['sambo', '', 119.9, 3, 3, 'ready', null, null],
    ['sambo', '', 120, 3, 3, 'end', 'b', 'fusen'],
    ['games', 's2', 60, 2, 1, 'ready', null, null],
    ['games', 's2', 120, 3, 3, 'end', 'b', 'fusen'],
    ['games', 's1', 90, 3, 3, 'end', 'b', 'early'],
  ];
  for (const [sport, stage, sec, pens, oppPts, phase, winner, type] of rows) {
    const name = `${sport} ${stage} ${sec}`;
    let b = play(board(sport, { stage }), [[0, 'noShowStart', 'a']]);
    for (let t = 0.15; t < sec; t += 0.15) b = play(b, [[t, 'step']]);
    b = play(b, [[sec, 'step']]);
    assert.deepEqual([b.score.a.w, b.ns.a.pen >= b.score.a.w, b.phase, b.winner, b.winType],
      [pens, true, phase, winner, type], name);
    assert.equal(sport === 'sambo' ? JE.samboPts(b, 'b') : JE.gamesPts(b, 'b'), oppPts, name);
    assert.equal(events(b, 'score').length, pens, name);
    if (phase === 'end') assert.equal(b.ns.a.start, 0, `${name}: the timer stops`);
  }
  // A jump after a long gap owes every penalty at once, each logged once.
  const jump = play(board('sambo'), [[0, 'noShowStart', 'b'], [95, 'step']]);
  assert.deepEqual([jump.score.b.w, jump.ns.b.pen, events(jump, 'score').length], [3, 3, 3]);
  assert.equal(B.step(jump, at(96)), null);

  const judo = play(board('judo'), [[0, 'noShowStart', 'a']]);
  assert.equal(B.step(judo, at(500)), null, 'judo: the board never changes');
  assert.equal(B.noShowMs(judo, 'a', at(130.5)), 130500);

  // Stopping keeps the time; restarting continues it; hajime folds it; reset removes it.
  const s = play(board('sambo'), [[0, 'noShowStart', 'a'], [20, 'noShowStop', 'a']]);
  assert.deepEqual(s.ns.a, { acc: 20000, start: 0, pen: 0 });
  assert.equal(B.step(s, at(500)), null);
  const s2 = play(s, [[100, 'noShowStart', 'a'], [110.5, 'step']]);
  assert.deepEqual([s2.score.a.w, B.noShowMs(s2, 'a', at(111))], [1, 31000]);
  const started = play(s2, [[112, 'hajime']]);
  assert.deepEqual([started.ns.a.start, started.ns.a.acc], [0, 32000]);
  assert.equal(play(s, [[30, 'noShowReset', 'a']]).ns.a, undefined);
});

test('medical timers: start stops the clock, hajime ends them, time adds up per side', () => {
  const live = play(board('judo'), [[0, 'hajime']]);
  const m = play(live, [[10, 'medStart', 'a']]);
  assert.deepEqual([m.phase, m.time.remain, m.med.a.start], ['paused', 110000, at(10)]);
  assert.deepEqual(m.log.slice(-2), [{ e: 'mate' }, { e: 'med', side: 'a' }]);
  assert.equal(B.medStart(m, 'a', at(11)), m, 'already running');
  const b = play(m, [[12, 'medStart', 'b'], [40, 'hajime'], [50, 'mate'], [60, 'medStart', 'a'], [65, 'medStop', 'a']]);
  assert.deepEqual([B.medMs(b, 'a', at(99)), B.medMs(b, 'b', at(99))], [35000, 28000]);
  assert.deepEqual([b.time.remain, b.score, b.winner], [100000, live.score, null], 'no effect on time or score');
  assert.equal(B.medMs(play(b, [[70, 'medStart', 'b']]), 'b', at(72.5)), 30500);
  assert.equal(events(b, 'med').length, 3);
  // Withdrawn on the doctor's word: the match ends and the medical timer stops with it.
  const kiken = play(b, [[70, 'medStart', 'b'], [100, 'finishManual', 'a', 'kiken']]);
  assert.deepEqual([kiken.winType, kiken.med.b.start, B.medMs(kiken, 'b', at(500))], ['kiken', 0, 58000]);
});

test('toggle, step and the panel seams', () => {
  const r = board('games', { stage: 's2' });
  const b = play(r, [[0, 'toggle'], [10, 'toggle']]);
  assert.deepEqual([b.phase, b.time.remain, b.log.map((e) => e.e).join()], ['paused', 110000, 'hajime,mate']);
  // step runs tick when no no-show is due
  const t = B.step(play(board('games', { time: 60 }), [[0, 'hajime'], [1, 'add', 'a', 'p', 1]]), at(60.2));
  assert.deepEqual([t.phase, t.winner, t.winType], ['end', 'a', 'points']);
});

test('stamp: next seq, match time on new events, endAt from the first end', () => {
  const cur = play(board('judo', { time: 60 }), [[0, 'hajime']]);
  const stored = B.stamp(null, cur, at(0));
  assert.deepEqual([stored.seq, stored.log[0].at], [1, 0]);
  const next = B.add(stored, 'a', 'w', 1, at(12.5));
  const s2 = B.stamp(stored, next, at(12.5));
  assert.deepEqual([s2.seq, s2.log.map((e) => e.at)], [2, [0, 12500]]);
  assert.equal(next.log[1].at, undefined, 'the given board is not changed');
  assert.equal('endAt' in s2, false);
  const end = B.stamp(s2, B.add(s2, 'a', 'w', 1, at(20)), at(20));
  assert.deepEqual([end.seq, end.endAt, end.log.at(-1).at], [3, at(20), 20000]);
  const later = B.stamp(end, JE.clone(end), at(45));
  assert.deepEqual([later.seq, later.endAt], [4, at(20)], 'endAt stays from the first end');
  const reopened = B.stamp(later, { ...JE.clone(later), phase: 'paused' }, at(50));
  assert.equal('endAt' in reopened, false);
  const otherMatch = B.stamp(later, { ...JE.clone(later), matchId: 'm8', endAt: undefined }, at(60));
  assert.equal(otherMatch.endAt, at(60), 'another match ended on the mat has its own end time');
});

test('undo back over a mate restarts the clock from the time shown and does not count the pause', () => {
  const before = play(board('judo'), [[0, 'hajime'], [10, 'osae', 'a']]);
  const cur = play(before, [[13, 'mate']]);
  const back = B.undoTo(before, cur, at(40));
  assert.deepEqual([back.phase, back.time.running, back.time.since, back.time.remain], ['live', true, at(40), 107000]);
  assert.equal(JE.osaeMs(back, at(40)), 3000, 'the hold goes on from where it stood');
  assert.equal(back.score.a.y, 0);
  const pain = play(board('sambo'), [[0, 'hajime'], [10, 'pain', 'b']]);
  const painBack = B.undoTo(pain, play(pain, [[30, 'mate']]), at(50));
  assert.deepEqual([JE.painMs(painBack, at(50)), painBack.time.remain], [20000, 90000], 'a pain hold goes on too');
  // Undo over the start of golden score gives the earlier board back as it was.
  const regular = play(board('judo', { time: 60 }), [[0, 'hajime']]);
  assert.equal(B.undoTo(regular, play(regular, [[60.1, 'tick']]), at(70)), regular);
  const plain = play(board('judo'), [[0, 'hajime'], [5, 'add', 'a', 'y', 1]]);
  assert.equal(B.undoTo(plain, play(plain, [[7, 'add', 'b', 'y', 1]]), at(9)), plain, 'clock still running');
});

test('result record and a result entered by hand', () => {
  const gs = play(board('judo', { time: 60 }), [[0, 'hajime'], [60.1, 'tick'], [70, 'hajime'],
    [82.4, 'add', 'b', 'y', 1]]);
  assert.deepEqual(B.result(gs, at(90)), {
    aId: 'A1', bId: 'B1', win: 'b', type: 'yuko', a: { i: 0, w: 0, y: 0, s: 0, h: 0 }, b: { i: 0, w: 0, y: 1, s: 0, h: 0 },
    sec: 72, gs: true, at: at(90), tatami: 2,
  });
  const fusen = play(board('sambo'), [[0, 'finishManual', 'a', 'fusen']]);
  assert.deepEqual([B.result(fusen, at(1)).sec, B.result(fusen, at(1)).gs, B.result(fusen, at(1)).type], [0, false, 'fusen']);
  assert.equal(B.result(board('sambo'), at(1)), null, 'no winner, no result');
  const clean = play(board('sambo'), [[0, 'hajime'], [50.6, 'add', 'a', 'tv', 1]]);
  assert.deepEqual([B.result(clean, at(99)).sec, B.result(clean, at(99)).type], [51, 'chist'], 'whole seconds, rounded');
  const res = B.result(fusen, at(1));
  res.a.p4 = 9;
  assert.equal(fusen.score.a.p4, 0, 'the record holds its own counters');
  assert.deepEqual(B.manualResult('X', 'Y', 'b', 'hantei', at(5), 3), {
    aId: 'X', bId: 'Y', win: 'b', type: 'hantei', a: { i: 0, w: 0, y: 0, s: 0, h: 0 }, b: { i: 0, w: 0, y: 0, s: 0, h: 0 },
    sec: 0, gs: false, at: at(5), tatami: 3, manual: true,
  });
});

test('win types, labels and marks per sport', () => {
  assert.deepEqual(JE.winTypes('judo'), ['ippon', 'awasete', 'waza', 'yuko', 'hansoku', 'fusen', 'kiken', 'hantei']);
  assert.deepEqual(JE.winTypes('sambo'),
    ['chist', 'sub', 'adv', 'points', 'act', 'warn', 'snyat', 'hansoku', 'fusen', 'kiken', 'hantei']);
  assert.deepEqual(JE.winTypes('games'), ['early', 'points', 'warn', 'hantei', 'hansoku', 'fusen', 'kiken']);
  assert.deepEqual(JE.winTypes(undefined), JE.winTypes('judo'));
  JE.winTypes('judo').push('x');
  assert.equal(JE.winTypes('judo').length, 8, 'callers get their own list');
  const rows = [
    ['awasete', 'judo', 'Вадза-ари авасэтэ иппон', 'ВИ'],
    ['hansoku', 'judo', 'Хансоку-макэ', 'Х'], ['hansoku', 'sambo', 'Дисквалификация соперника', 'Х'],
    ['fusen', undefined, 'Фусен-гачи', 'Ф'], ['fusen', 'games', 'Неявка соперника', 'НЯ'],
    ['kiken', 'judo', 'Кикен-гачи', 'К'], ['kiken', 'sambo', 'Отказ соперника', 'О'],
    ['hantei', 'games', 'Решение судей', 'Р'], ['sub', 'sambo', 'Болевой приём', 'Бл'],
    ['adv', 'sambo', 'Преимущество 8 баллов', 'П8'], ['warn', 'games', 'По предупреждениям', 'Пр'],
    ['snyat', 'sambo', 'Снятие врачом', 'СВ'], ['early', 'games', 'Досрочная победа (3 балла)', 'Д'],
    ['act', 'sambo', 'По активности', 'А'], ['chist', 'judo', 'Чистая победа', 'Ч'],
    ['nope', 'judo', '', ''], ['constructor', 'sambo', '', ''], [null, 'games', '', ''],
  ];
  for (const [type, sport, label, short] of rows) {
    assert.equal(JE.winLabel(type, sport), label, `${type} ${sport}`);
    assert.equal(JE.winShort(type, sport), short, `${type} ${sport}`);
  }
});

test('leadSide per sport, and null on a malformed board', () => {
  const j = play(board('judo'), [[0, 'hajime'], [1, 'add', 'a', 'y', 1], [2, 'add', 'a', 'y', 1], [3, 'add', 'b', 'w', 1]]);
  assert.equal(JE.leadSide(j), 'b');
  assert.deepEqual(JE.leader(j), { side: 'b', kind: 'w' });
  assert.equal(JE.leadSide(board('judo')), null);
  assert.equal(JE.leadSide(withScore(board('sambo'), { p1: 1 }, {})), 'a');
  for (const bad of [null, {}, { score: {} }, { sport: 'sambo', score: { a: { p4: 1 }, b: null } },
    { sport: 'games', score: { a: { p: 'x', w: 0 }, b: { p: 0, w: 0 } } }]) {
    assert.equal(JE.leadSide(bad), null, JSON.stringify(bad));
  }
});
