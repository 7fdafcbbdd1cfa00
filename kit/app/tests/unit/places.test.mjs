import { test } from 'node:test';
import assert from 'node:assert/strict';
import JE from './engine.mjs';
import { drawn, result, play } from './draw-play.mjs';

const placesOf = (cat, settings = {}) => JE.computePlaces(cat, settings).rows.map((r) => r.place);

test('circle points of a win', () => {
  const judo = { pts: { ippon: 10, waza: 7, yuko: 5 } };
  const cases = [['ippon', 10], ['awasete', 10], ['hansoku', 10], ['fusen', 10], ['early', 10], ['chist', 10],
    ['waza', 7], ['adv', 7], ['yuko', 5], ['hantei', 5], ['points', 5], ['act', 5], ['warn', 5]];
  for (const [type, want] of cases) assert.equal(JE.pointsOf({ type }, judo), want, type);
  assert.equal(JE.pointsOf({ type: 'yuko' }, { pts: { yuko: 2 } }), 2);
  assert.equal(JE.pointsOf({ type: 'waza' }, {}), 7, 'defaults without settings');

  const p = (a, b) => ({ type: 'points', a, b });
  const sambo = [
    [{ type: 'chist' }, [0, 4]], [{ type: 'snyat' }, [0, 4]], [{ type: 'adv' }, [0, 4]],
    [p({ p4: 1, p2: 0, p1: 1 }, { p4: 0, p2: 0, p1: 0 }), [1, 3]],   // 5 : 0
    [p({ p4: 0, p2: 1, p1: 0 }, { p4: 0, p2: 0, p1: 0 }), [2, 3]],   // 2 : 0
    [p({ p4: 0, p2: 1, p1: 0 }, { p4: 0, p2: 1, p1: 0 }), [2.5, 3]], // level, decided on quality
    [p({ p4: 0, p2: 0, p1: 0, hold: 2 }, { p4: 0, p2: 0, p1: 0, w: 3 }), [1, 3]], // 2 + 3 warning points
    [p({ i: 0, w: 0, y: 0, s: 0, h: 0 }, { i: 0, w: 0, y: 0, s: 0, h: 0 }), [1, 3]], // by hand
    [{ type: 'hantei' }, [2.5, 3]], [{ type: 'act' }, [2.5, 3]],
  ];
  for (const [res, want] of sambo) assert.deepEqual(JE.samboCirclePts(res, {}), want, JSON.stringify(res));
  assert.deepEqual(JE.samboCirclePts({ type: 'chist' }, { circle: { clean: [0, 5], pts: 'bad' } }), [0, 5]);
  assert.deepEqual(JE.samboCirclePts(p({}, {}), { circle: { pts: 'bad' } }), [1, 3]);
});

test('places of every system when all is fought', () => {
  const games = { sport: 'games' };
  const cases = [
    ['ko', 8, {}, [1, 2, 3, 3, 5, 5, 5, 5]],
    ['repf', 8, {}, [1, 2, 3, 3, 5, 5, 7, 7]],
    ['repfin', 8, {}, [1, 2, 3, 3, 5, 5, 7, 7]],
    ['repfin', 4, {}, [1, 2, 3, 3]],
    // The finalist had a first-round bye: its semifinal loser is still 5th, not 7th.
    ['repfin', 15, {}, [1, 2, 3, 3, 5, 5, 7, 8, 8, 10, 10, 10, 10, 10, 10]],
    // Beaten in the repechage chain ranks above beaten in the first round without one.
    ['repf', 16, {}, [1, 2, 3, 3, 5, 5, 7, 7, 9, 9, 9, 9, 13, 13, 13, 13]],
    ['repf', 6, {}, [1, 2, 3, 3, 5, 5]],
    ['groups', 6, {}, [1, 2, 3, 3, 5, 5]],
    ['groups', 8, {}, [1, 2, 3, 3, 5, 5, 7, 7]],
    ['rr', 4, {}, [1, 2, 3, 4]],
    ['rr', 5, games, [1, 2, 3, 3, 3]],
    ['auto', 1, {}, [1]],
  ];
  for (const [key, n, settings, want] of cases) {
    const out = JE.computePlaces(play(drawn(key, n, settings), settings), settings);
    assert.equal(out.finished, true, `${key} ${n}`);
    assert.deepEqual(out.rows.map((r) => r.place), want, `${key} ${n}`);
  }
  const g5 = JE.computePlaces(play(drawn('rr', 5, games), games), games).rows;
  assert.deepEqual(g5.map((r) => [r.place, r.sub]), [[1, undefined], [2, undefined], [3, 1], [3, 2], [3, 3]]);

  // Groups of four are placed on their own; their rows carry the group.
  const f = JE.computePlaces(play(drawn('fours', 7, games), games), games);
  assert.deepEqual(f.rows.map((r) => `${r.group}${r.place}${r.sub ? `(${r.sub})` : ''}`),
    ['A1', 'A2', 'A3(1)', 'A3(2)', 'B1', 'B2', 'B3']);

  // Unfinished: a knock-out half way has the places of the matches done and no more.
  const half = result(result(drawn('ko', 4), 'm1', 'a'), 'm2', 'b');
  assert.deepEqual(JE.computePlaces(half, {}), {
    finished: false,
    rows: [{ id: half.slots[1], place: 3 }, { id: half.slots[2], place: 3 }],
  });
  assert.deepEqual(JE.computePlaces({ system: 'auto', roster: ['a'] }, {}), { finished: false, rows: [] });
});

// A round robin of three where each athlete wins once; `types` and `secs` are the win
// types and durations of the matches 1-2, 0-2, 0-1 (slot pairs) won by their sides.
function triangle(types, secs = [60, 60, 60], settings = {}) {
  let cat = drawn('rr', 3, settings);
  // Slot pairs: m1 (1,2), m2 (0,2), m3 (0,1). 1 beats 2, 2 beats 0, 0 beats 1.
  cat = result(cat, 'm1', 'a', { type: types[0], sec: secs[0] });
  cat = result(cat, 'm2', 'b', { type: types[1], sec: secs[1] });
  cat = result(cat, 'm3', 'a', { type: types[2], sec: secs[2] });
  return cat;
}

test('a three-way tie is broken by quality, else reported and not finished', () => {
  const order = (cat, settings = {}) => JE.resolver(cat, settings).group('all').rows.map((r) => cat.slots.indexOf(r.id));
  // All three score the same circle points (ippon, awasete, hansoku all count as ippon).
  const byType = triangle(['awasete', 'hansoku', 'ippon']);
  assert.deepEqual(order(byType), [0, 1, 2], 'ippon before awasete before hansoku');
  assert.equal(JE.computePlaces(byType, {}).finished, true);

  const byTime = triangle(['ippon', 'ippon', 'ippon'], [30, 90, 60]);
  assert.deepEqual(order(byTime), [1, 0, 2], 'the shorter total fighting time first');

  const equal = triangle(['ippon', 'ippon', 'ippon']);
  const g = JE.resolver(equal, {}).group('all');
  assert.deepEqual([g.complete, g.unresolved, g.ties.map((t) => t.length)], [true, true, [3]]);
  assert.deepEqual(g.rows.map((r) => [r.wins, r.pts, r.played]), [[1, 10, 2], [1, 10, 2], [1, 10, 2]]);
  assert.deepEqual(JE.computePlaces(equal, {}), { finished: false, rows: [] });

  // Sambo ranks by fewer circle points.
  const sambo = { sport: 'sambo' };
  const s = triangle(['chist', 'points', 'hantei'], undefined, sambo);
  // slot 1: clean win 0 + loss 3; slot 2: loss 4 + win by points 1; slot 0: decision 2.5 + loss 3.
  assert.deepEqual(JE.resolver(s, sambo).group('all').rows.map((r) => [s.slots.indexOf(r.id), r.pts]),
    [[1, 3], [2, 5], [0, 5.5]]);
});

test('a tie-break match decides without counting in wins', () => {
  const equal = triangle(['ippon', 'ippon', 'ippon']);
  const [s0, , s2] = equal.slots;
  let cat = JE.addTieBreak(equal, 'all', s2, s0);
  assert.notEqual(cat, equal);
  assert.deepEqual(cat.matches[3], {
    id: 'm4', stage: 'group', group: 'all', tb: true, label: 'Контрольная схватка',
    a: { t: 'a', id: s2 }, b: { t: 'a', id: s0 }, res: null,
  });
  assert.equal(JE.resolver(cat, {}).st.m4.status, 'ready');
  assert.equal(JE.computePlaces(cat, {}).finished, false, 'a ready tie-break keeps the category open');
  // slot 2 had beaten slot 0; the tie-break goes the other way and is the one that counts.
  cat = result(cat, 'm4', 'b');
  const g = JE.resolver(cat, {}).group('all');
  assert.deepEqual(g.rows.map((r) => [cat.slots.indexOf(r.id), r.wins]), [[0, 1], [1, 1], [2, 1]]);
  assert.equal(g.unresolved, false);
  assert.deepEqual(placesOf(cat), [1, 2, 3]);
});

test('a manual order settles a group; athletes it leaves out go after the ordered ones', () => {
  const equal = triangle(['ippon', 'ippon', 'ippon']);
  const [s0, s1, s2] = equal.slots;
  const cat = { ...equal, manualOrder: { all: [s2, s0] } };
  const out = JE.computePlaces(cat, {});
  assert.equal(out.finished, true);
  assert.deepEqual(out.rows.map((r) => [r.id, r.place]), [[s2, 1], [s0, 2], [s1, 3]]);
  // It waits for the group to be complete.
  const open = { ...drawn('rr', 3), manualOrder: { all: [s2, s0, s1] } };
  assert.deepEqual(JE.computePlaces(open, {}).rows, []);
});

test('places fixed by hand', () => {
  const cat = play(drawn('ko', 4));
  const [first, second] = JE.computePlaces(cat, {}).rows.map((r) => r.id);
  const fixed = JE.fixPlaces(cat, {}, { [first]: 1, [second]: 1 });
  assert.deepEqual(fixed.placeFix, { [second]: 1 }, 'only what differs from the computation');
  assert.deepEqual(placesOf(fixed), [1, 1, 3, 3]);
  assert.equal(cat.placeFix, undefined);
  assert.equal(JE.fixPlaces(fixed, {}, { [second]: 1 }), fixed, 'unchanged gives the same object');
  const back = JE.fixPlaces(fixed, {}, {});
  assert.deepEqual([back.placeFix, placesOf(back)], [{}, [1, 2, 3, 3]]);
  // A fix for an athlete without a computed place is ignored.
  assert.deepEqual(placesOf({ ...drawn('ko', 4), placeFix: { a1: 1 } }), []);
});

test('team standings: points, then golds, silvers, bronzes, then club name in Russian order', () => {
  const club = (c) => ({ club: c });
  const athletes = {
    a: club('Жук'), b: club('Ёж'), c: club('Дуб'), d: club('Дуб'), e: club(''), f: club('Ёж'), g: club('Жук'), h: club('Ива'),
  };
  const rows = [
    [{ id: 'a', place: 1 }, { id: 'b', place: 1 }, { id: 'c', place: 2 }, { id: 'd', place: 5 }, { id: 'e', place: 3 }],
    [{ id: 'f', place: 5 }, { id: 'g', place: 5 }, { id: 'h', place: 7 }, { id: 'c', place: 1 }],
  ];
  const out = JE.teamStandings(rows, athletes, '1:7, 2:5, 3:3, 5:1');
  assert.deepEqual(out.map((t) => [t.club, t.pts, t.g, t.s, t.b, t.f]), [
    ['Дуб', 13, 1, 1, 0, 1], ['Ёж', 8, 1, 0, 0, 1], ['Жук', 8, 1, 0, 0, 1],
    ['Без клуба', 3, 0, 0, 1, 0], ['Ива', 0, 0, 0, 0, 0]]);
  const tie = JE.teamStandings([[{ id: 'a', place: 2 }, { id: 'b', place: 3 }, { id: 'f', place: 3 }, { id: 'h', place: 3 }]],
    athletes, '2:6, 3:3');
  assert.deepEqual(tie.map((t) => t.club), ['Жук', 'Ёж', 'Ива'], 'a silver beats two bronzes at equal points');
  // Unreadable pairs and place 0 are ignored; missing points count 0.
  assert.deepEqual([...JE.readTeamPts('1:7, x:3, 0:9, 2 : 5,3,5:1')], [[1, 7], [2, 5], [3, 0], [5, 1]]);

  // Games: every third place of a group of five is a bronze.
  const games = { sport: 'games' };
  const cat = play(drawn('rr', 5, games), games);
  const team = JE.teamStandings([JE.computePlaces(cat, games).rows],
    Object.fromEntries(cat.slots.map((id) => [id, { club: 'Клуб' }])), '1:7, 2:5, 3:3, 5:1');
  assert.deepEqual(team, [{ club: 'Клуб', g: 1, s: 1, b: 3, f: 0, pts: 7 + 5 + 9 }]);
});

test('games: the second game waits for the first game of the same weight', () => {
  const games = { sport: 'games' };
  const first = { ...drawn('fours', 6, games), id: 'w-s1', base: 'w', stage: 's1' };
  const second = { id: 'w-s2', base: 'w', stage: 's2', roster: first.roster };
  const cases = [
    [[{ ...first, drawnAt: null }, second], true],
    [[first, second], true],
    [[play(first, games), second], false],
    [[{ ...first, roster: [], ath: [] }, second], false],
  ];
  for (const [cats, want] of cases) assert.equal(JE.stageHeld(second, cats, games), want);
  assert.equal(JE.stageHeld(second, [first, second], {}), false, 'only in games');
  assert.equal(JE.stageHeld(first, [first, second], games), false);
});
