import { test } from 'node:test';
import assert from 'node:assert/strict';
import JE from './engine.mjs';
import { rng, ids, drawn, result, play, statuses } from './draw-play.mjs';

const undrawn = (n, sysChoice = 'auto') => ({ id: 'c', roster: ids(n), sysChoice, system: 'auto', matches: [], slots: [] });

test('match counts of undrawn categories', () => {
  const games = { sport: 'games' };
  const cases = [
    [undrawn(0), {}, 0], [undrawn(1), {}, 0],
    [undrawn(6, 'groups'), {}, 9],   // 3 in each group, 2 semifinals, the final
    [undrawn(6), {}, 7],             // repf of 8 with two byes: 2 quarterfinals, 2 semis, 2 bronzes, final
    [undrawn(8, 'groups'), {}, 15],
    [undrawn(5), { rrMax: 5 }, 10],
    [undrawn(4), { rrMax: 3 }, 3],   // repf of 4: every quarterfinal a bye, the bronzes byes too
    [undrawn(8, 'ko'), {}, 7], [undrawn(8, 'repf'), {}, 11], [undrawn(8, 'repfin'), {}, 9],
    [undrawn(13, 'fours'), {}, 15], [undrawn(6, 'ko'), games, 6],
  ];
  for (const [cat, settings, all] of cases) {
    assert.deepEqual(JE.matchCount(cat, settings, {}), { all, left: all }, `${cat.sysChoice} ${cat.roster.length}`);
  }
  const six = drawn('repf', 6);
  assert.equal(statuses(play(six)).filter((s) => s === 'done').length, 7, 'the count is what is fought');
});

test('a simulated mixed system of 8 always resolves its groups', () => {
  // Had every match gone to side a, each group of four would end in a three-way tie
  // and the semifinals would never be fought: 12 instead of 15.
  const sideA = play(drawn('groups', 8), {}, () => 'a');
  assert.equal(JE.resolver(sideA, {}).group('A').unresolved, true);
  assert.equal(statuses(sideA).filter((s) => s === 'done').length, 12);
  assert.deepEqual(JE.matchCount(drawn('groups', 8), {}, {}), { all: 15, left: 15 });
  assert.deepEqual(JE.matchCount(undrawn(8, 'groups'), { sport: 'sambo' }, {}), { all: 15, left: 15 });
  // A real tie not settled yet still counts the semifinals and the final.
  assert.deepEqual(JE.matchCount(sideA, {}, {}), { all: 15, left: 3 });
});

test('left counts what real results have not yet fought', () => {
  let cat = drawn('repf', 8);
  cat = result(result(result(cat, 'm1', 'a'), 'm2', 'b'), 'm3', 'a');
  const before = JSON.stringify(cat);
  assert.deepEqual(JE.matchCount(cat, {}, {}), { all: 11, left: 8 });
  assert.equal(JSON.stringify(cat), before, 'the category is not changed');
  assert.deepEqual(JE.matchCount(play(cat), {}, {}), { all: 11, left: 0 });
  // A stale draw (the roster changed) is counted as a fresh provisional draw: repf of 5
  // fights one quarterfinal, the semifinals, one bronze match and the final.
  const stale = { ...cat, roster: ids(5) };
  assert.deepEqual(JE.matchCount(stale, {}, {}), { all: 5, left: 5 });
  assert.deepEqual(JE.matchCount({ ...stale, sysChoice: 'auto' }, {}, {}), { all: 10, left: 10 });
  // A bare stored document finds its roster among the athletes.
  const settings = { ages: [{ id: 'u9', m: ['30'] }] };
  const athletes = Object.fromEntries(ids(3).map((id) => [id, { id, status: 'ok', age: 'u9', g: 'm', cat: '30' }]));
  assert.deepEqual(JE.matchCount({ id: 'u9_m_30' }, settings, athletes), { all: 3, left: 3 });
});

test('spreading units over the mats', () => {
  const cases = [
    [[20, 12, 10], 2, [1, 2, 2], [20, 22]],
    [[{ load: 5 }, { load: 5 }, { load: 5 }], 3, [1, 2, 3], [5, 5, 5]],
    [[3, 0, 9, 3], 2, [2, 0, 1, 2], [9, 6]],
    [[4, 4], 1, [1, 1], [8]],
  ];
  for (const [units, mats, mat, loads] of cases) assert.deepEqual(JE.spreadMats(units, mats), { mat, loads }, JSON.stringify(units));
});

const GAMES = { sport: 'games', tatami: 2, ages: [{ id: 'u7', y1: 2019, y2: 2020, m: ['20', '24', '30'], f: [], x: [] }] };
function gamesAthletes(counts) {
  const out = {};
  Object.entries(counts).forEach(([w, n]) => {
    for (let i = 0; i < n; i++) out[`${w}-${i}`] = { id: `${w}-${i}`, status: 'ok', age: 'u7', g: 'm', cat: w, club: `K${i % 2}` };
  });
  return out;
}

test('games: both games of a weight share a mat and the second game follows the first', () => {
  const athletes = gamesAthletes({ 20: 6, 24: 4, 30: 1 });
  const cats = { 'u7_m_30-s1': { id: 'u7_m_30-s1', base: 'u7_m_30', stage: 's1', tatami: 2 } };
  const list = JE.categoryList(GAMES, athletes, cats);
  const { writes, loads } = JE.spreadCategories(list, GAMES, athletes);
  const put = Object.fromEntries(writes.map((d) => [d.id, d]));
  // 6 athletes: two groups of three (3 + 3) per game; 4: one group of six matches per game.
  assert.deepEqual(loads, [12, 12]);
  assert.equal(put['u7_m_20-s1'].tatami, put['u7_m_20-s2'].tatami);
  assert.equal(put['u7_m_24-s1'].tatami, put['u7_m_24-s2'].tatami);
  assert.notEqual(put['u7_m_20-s1'].tatami, put['u7_m_24-s1'].tatami);
  for (const mat of [1, 2]) {
    const orders = (stage) => writes.filter((d) => d.tatami === mat && d.stage === stage).map((d) => d.order);
    assert.ok(Math.max(...orders('s1')) < Math.min(...orders('s2')), `mat ${mat}`);
  }
  // A category of one athlete counts no matches and loses its mat.
  assert.equal(put['u7_m_30-s1'].tatami, 0);
  assert.equal(put['u7_m_30-s2'], undefined, 'it had no mat, nothing to write');
  assert.ok(writes.every((d) => !('roster' in d) && !('title' in d)));
});

test('drawing all: what is drawn, and mats from the spread when nothing was fought', () => {
  const settings = { sport: 'judo', tatami: 2, ages: [{ id: 'u9', y1: 2017, y2: 2018, m: ['22', '26', '30', '34'] }] };
  const athletes = {};
  const add = (w, n) => { for (let i = 0; i < n; i++) athletes[`${w}-${i}`] = { id: `${w}-${i}`, status: 'ok', age: 'u9', g: 'm', cat: w }; };
  add('22', 6); add('26', 5); add('30', 4); add('34', 2);
  let list = JE.categoryList(settings, athletes, {});
  const out = JE.drawAll(list, settings, athletes, rng(5), 777);
  assert.equal(out.drawn, 4);
  const byId = Object.fromEntries(out.writes.map((d) => [d.id, d]));
  assert.deepEqual(Object.values(byId).map((d) => [d.system, d.drawnAt, d.ath.length]),
    [['repf', 777, 6], ['rr', 777, 5], ['rr', 777, 4], ['rr', 777, 2]]);
  // The spread of 7, 10, 6 and 1 fought matches; the walk, loading the mats by the 11
  // matches created in the bracket of 6, would have given mats 1, 2, 2, 1.
  assert.deepEqual(out.loads, [11, 13]);
  assert.deepEqual(['u9_m_22', 'u9_m_26', 'u9_m_30', 'u9_m_34'].map((id) => byId[id].tatami), [2, 1, 2, 1]);
  assert.deepEqual(['u9_m_22', 'u9_m_26', 'u9_m_30', 'u9_m_34'].map((id) => byId[id].order), [1, 2, 3, 4]);

  // Nothing left to draw.
  const stored = Object.fromEntries(out.writes.map((d) => [d.id, d]));
  list = JE.categoryList(settings, athletes, stored);
  assert.deepEqual(JE.drawAll(list, settings, athletes, rng(5), 778), { drawn: 0, writes: [], loads: null });

  // With a result somewhere, a stale category without results is drawn again and the
  // mats of the walk stay (no spread).
  const fought = result({ ...stored.u9_m_22, roster: stored.u9_m_22.ath }, 'm2', 'a');
  athletes['30-9'] = { id: '30-9', status: 'ok', age: 'u9', g: 'm', cat: '30' };
  list = JE.categoryList(settings, athletes, { ...stored, u9_m_22: JE.catDoc(fought) });
  const again = JE.drawAll(list, settings, athletes, rng(6), 900);
  assert.equal(again.drawn, 1);
  assert.deepEqual(again.writes.map((d) => [d.id, d.drawnAt, d.ath.length, d.tatami]), [['u9_m_30', 900, 5, 2]]);
});
