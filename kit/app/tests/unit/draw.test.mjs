import { test } from 'node:test';
import assert from 'node:assert/strict';
import JE from './engine.mjs';
import { rng, ids, drawn, result, play, statuses } from './draw-play.mjs';

test('the engine carries the draw, places and count operations', () => {
  for (const name of ['resolveSystem', 'buildDraw', 'seedOrder', 'nextPow2', 'roundRobin', 'shuffle',
    'clubOrder', 'resolver', 'categoryList', 'catDoc', 'catTitle', 'drawCategory', 'pointsOf',
    'samboCirclePts', 'rankGroup', 'computePlaces', 'fixPlaces', 'addTieBreak', 'stageHeld',
    'teamStandings', 'matchCount', 'spreadMats', 'spreadCategories', 'drawAll', 'groupLetter', 'systemLabel']) {
    assert.equal(typeof JE[name], 'function', name);
  }
  assert.equal(JE.EMPTY, '__empty');
  assert.equal(JE.UNK, '__unk');
  assert.deepEqual(Object.keys(JE.SYSTEMS), ['auto', 'rr', 'groups', 'fours', 'ko', 'repf', 'repfin']);
  assert.deepEqual(JE.SAMBO_CIRCLE, { clean: [0, 4], pts: [1, 3], small: [2, 3], min: [2.5, 3] });
});

test('resolveSystem corrects impossible choices', () => {
  const cases = [
    ['auto', 5, { rrMax: 5 }, 'rr'], ['auto', 6, {}, 'repf'], ['auto', 5, {}, 'rr'],
    ['auto', 4, { rrMax: 3 }, 'repf'], ['auto', 3, { rrMax: 3 }, 'rr'], ['auto', 6, { rrMax: 9 }, 'repf'],
    ['rr', 5, {}, 'rr'], ['rr', 6, {}, 'repf'],
    ['groups', 5, {}, 'rr'], ['groups', 6, {}, 'groups'], ['groups', 8, {}, 'groups'], ['groups', 9, {}, 'repf'],
    ['fours', 5, {}, 'rr'], ['fours', 6, {}, 'fours'], ['fours', 40, {}, 'fours'],
    ['ko', 2, {}, 'ko'], ['ko', 100, {}, 'ko'], ['repf', 3, {}, 'repf'], ['repfin', 200, {}, 'repfin'],
    ['repq', 8, {}, 'repf'], ['bo3', 4, {}, 'rr'], ['bo3', 7, {}, 'repf'],
    ['repf', 1, {}, 'solo'], ['auto', 0, {}, 'solo'], [undefined, 3, null, 'rr'],
  ];
  for (const [key, n, settings, want] of cases) {
    assert.equal(JE.resolveSystem(key, n, settings), want, `${key} ${n} ${JSON.stringify(settings)}`);
  }
});

test('seed order, powers of two and the round-robin pair order', () => {
  assert.deepEqual(JE.seedOrder(8), [1, 8, 4, 5, 2, 7, 3, 6]);
  assert.deepEqual(JE.seedOrder(16), [1, 16, 8, 9, 4, 13, 5, 12, 2, 15, 7, 10, 3, 14, 6, 11]);
  assert.deepEqual([0, 1, 2, 3, 8, 9, 65].map(JE.nextPow2), [1, 1, 2, 4, 8, 16, 128]);
  const pairs = (n) => JE.roundRobin(n).flat();
  assert.deepEqual(pairs(3), [[1, 2], [0, 2], [0, 1]]);
  assert.deepEqual(pairs(4), [[0, 3], [1, 2], [0, 2], [3, 1], [0, 1], [2, 3]]);
  assert.deepEqual(pairs(5), [[1, 4], [2, 3], [0, 4], [1, 2], [0, 3], [4, 2], [0, 2], [3, 1], [0, 1], [3, 4]]);
});

const refText = (r) => (r.t === 's' ? `s${r.i}` : r.t === 'ld' ? `ld:${r.qf}:${r.k}` : r.t === 'g' ? `${r.g}${r.p}` : `${r.t}:${r.m}`);
const shape = (cat) => cat.matches.map((m) => [m.id, m.stage, m.label, refText(m.a), refText(m.b), m.placeW ?? '', m.placeL ?? ''].join(' '));

test('matches created per system and size, in their printed order', () => {
  const QF = 'Четвертьфинал', SF = 'Полуфинал', F = 'Финал', REP = 'Утешительная', BR = 'За 3-е место';
  const cases = [
    ['ko', 8, [
      `m1 main ${QF} s0 s1  5`, `m2 main ${QF} s2 s3  5`, `m3 main ${QF} s4 s5  5`, `m4 main ${QF} s6 s7  5`,
      `m5 main ${SF} w:m1 w:m2  3`, `m6 main ${SF} w:m3 w:m4  3`, `m7 final ${F} w:m5 w:m6 1 2`]],
    ['repf', 8, [
      `m1 main ${QF} s0 s1  `, `m2 main ${QF} s2 s3  `, `m3 main ${QF} s4 s5  `, `m4 main ${QF} s6 s7  `,
      `m5 rep ${REP} ld:m1:0 ld:m2:0  7`, `m6 rep ${REP} ld:m3:0 ld:m4:0  7`,
      `m7 main ${SF} w:m1 w:m2  `, `m8 main ${SF} w:m3 w:m4  `,
      `m9 bronze ${BR} w:m5 l:m8 3 5`, `m10 bronze ${BR} w:m6 l:m7 3 5`, `m11 final ${F} w:m7 w:m8 1 2`]],
    ['repfin', 8, [
      `m1 main ${QF} s0 s1  `, `m2 main ${QF} s2 s3  `, `m3 main ${QF} s4 s5  `, `m4 main ${QF} s6 s7  `,
      `m5 main ${SF} w:m1 w:m2  `, `m6 main ${SF} w:m3 w:m4  `, `m7 final ${F} w:m5 w:m6 1 2`,
      `m8 bronze ${BR} ld:m5:0 ld:m5:1 3 5`, `m9 bronze ${BR} ld:m6:0 ld:m6:1 3 5`]],
    ['repfin', 4, [`m1 main ${SF} s0 s1  3`, `m2 main ${SF} s2 s3  3`, `m3 final ${F} w:m1 w:m2 1 2`]],
    ['groups', 6, [
      'm1 group Группа A s1 s2  ', 'm2 group Группа A s0 s2  ', 'm3 group Группа A s0 s1  ',
      'm4 group Группа B s4 s5  ', 'm5 group Группа B s3 s5  ', 'm6 group Группа B s3 s4  ',
      `m7 semi ${SF} A1 B2  3`, `m8 semi ${SF} B1 A2  3`, `m9 final ${F} w:m7 w:m8 1 2`]],
  ];
  for (const [key, n, want] of cases) assert.deepEqual(shape(drawn(key, n)), want, `${key} ${n}`);

  // Longer brackets: the chains step by step, then the repechage finals, semifinals, bronzes, final.
  const r16 = shape(drawn('repf', 16)).slice(12);
  assert.deepEqual(r16, [
    `m13 rep ${REP} ld:m9:0 ld:m9:1  `, `m14 rep ${REP} ld:m10:0 ld:m10:1  `,
    `m15 rep ${REP} ld:m11:0 ld:m11:1  `, `m16 rep ${REP} ld:m12:0 ld:m12:1  `,
    `m17 rep ${REP} w:m13 w:m14  7`, `m18 rep ${REP} w:m15 w:m16  7`,
    `m19 main ${SF} w:m9 w:m10  `, `m20 main ${SF} w:m11 w:m12  `,
    `m21 bronze ${BR} w:m17 l:m20 3 5`, `m22 bronze ${BR} w:m18 l:m19 3 5`, `m23 final ${F} w:m19 w:m20 1 2`]);
  const f16 = shape(drawn('repfin', 16));
  assert.equal(f16[8], `m9 main ${QF} w:m1 w:m2  `);
  assert.equal(drawn('repfin', 16).matches[0].label, '1/8 финала');
  assert.deepEqual(f16.slice(15), [
    `m16 rep ${REP} ld:m13:0 ld:m13:1  7`, `m17 rep ${REP} ld:m14:0 ld:m14:1  7`,
    `m18 bronze ${BR} w:m16 ld:m13:2 3 5`, `m19 bronze ${BR} w:m17 ld:m14:2 3 5`]);
  assert.equal(drawn('ko', 32).matches[0].label, '1/16 финала');
  assert.equal(drawn('ko', 16).matches[0].placeL, 9);
});

test('round robin, groups of four and solo', () => {
  const rr = drawn('rr', 5);
  assert.equal(rr.system, 'rr');
  assert.deepEqual(rr.groups, { all: [0, 1, 2, 3, 4] });
  assert.equal(rr.matches.length, 10);
  assert.ok(rr.matches.every((m) => m.stage === 'rr' && m.group === 'all' && m.label === 'Круговая'));

  const f13 = drawn('fours', 13);
  assert.deepEqual(Object.values(f13.groups).map((g) => g.length), [4, 3, 3, 3]);
  assert.deepEqual(Object.keys(f13.groups), ['A', 'B', 'C', 'D']);
  assert.equal(f13.matches.length, 6 + 3 * 3);
  // Round by round across the groups: the first round of every group comes first.
  assert.deepEqual(f13.matches.slice(0, 5).map((m) => m.group), ['A', 'A', 'B', 'C', 'D']);
  assert.deepEqual(f13.matches.slice(0, 2).map((m) => [m.a.i, m.b.i]), [[0, 1], [2, 3]]);
  assert.deepEqual(f13.matches.slice(5, 7).map((m) => [m.a.i, m.b.i]), [[0, 2], [3, 1]]);
  assert.ok(f13.matches.every((m) => m.stage === 'group' && m.label === `Группа ${m.group}`));
  assert.deepEqual(Object.values(drawn('fours', 6).groups).map((g) => g.length), [3, 3]);

  const solo = drawn('auto', 1);
  assert.deepEqual([solo.system, solo.slots, solo.matches], ['solo', ['a1'], []]);
  assert.throws(() => JE.buildDraw([{ id: 'x' }, { id: 'y' }], 'rr', {}), /random/);
});

test('seeds take their slots for any random source', () => {
  const sources = [() => 0, () => 0.999999, rng(7), rng(99), rng(2024)];
  for (const random of sources) {
    const entries = ids(8).map((id, i) => ({ id, club: '', seed: i + 1 }));
    const slots = JE.buildDraw(entries, 'ko', {}, random).slots;
    const slotOf = (seed) => slots.indexOf(`a${seed}`);
    assert.equal(slotOf(1), 0);
    assert.equal(slotOf(2), 4);
    assert.deepEqual([slotOf(3), slotOf(4)].sort(), [2, 6]);
    assert.deepEqual([5, 6, 7, 8].map(slotOf).sort(), [1, 3, 5, 7]);

    // 16 athletes: seeds 1–4 in four quarters, sub-seeds one per quarter.
    const more = ids(16).map((id, i) => ({ id, club: '', seed: i < 8 ? i + 1 : 0 }));
    const s16 = JE.buildDraw(more, 'repf', {}, random).slots;
    const quarter = (seed) => Math.floor(s16.indexOf(`a${seed}`) / 4);
    assert.deepEqual([1, 2].map((s) => s16.indexOf(`a${s}`)), [0, 8]);
    assert.deepEqual([1, 2, 3, 4].map(quarter).sort(), [0, 1, 2, 3]);
    assert.deepEqual([5, 6, 7, 8].map(quarter).sort(), [0, 1, 2, 3]);
  }
  // Two athletes with the same seed: the second takes the first free slot.
  const twice = JE.buildDraw([{ id: 'x', seed: 1 }, { id: 'y', seed: 1 }, { id: 'z' }], 'ko', {}, rng(3));
  assert.equal(twice.slots[0], 'x');
  assert.equal(twice.slots[1], null, 'position 4 of 3 stays a bye');
  assert.equal(twice.slots[2], 'y');
});

test('clubmates are kept apart for every random source tried', () => {
  for (let seed = 1; seed <= 150; seed++) {
    const random = rng(seed);
    const entries = ids(8).map((id, i) => ({ id, club: i < 2 ? 'Динамо' : i < 4 ? `К${i}` : '' }));
    const slots = JE.buildDraw(entries, 'repf', {}, random).slots;
    assert.notEqual(slots.indexOf('a1') < 4, slots.indexOf('a2') < 4, `seed ${seed}: same half`);

    const mixed = JE.buildDraw(ids(7).map((id, i) => ({ id, club: i < 2 ? 'Д' : i < 4 ? 'С' : '' })), 'groups', {}, random);
    const inA = (id) => mixed.groups.A.some((i) => mixed.slots[i] === id);
    assert.notEqual(inA('a1'), inA('a2'));
    assert.notEqual(inA('a3'), inA('a4'));

    const fours = JE.buildDraw(ids(12).map((id, i) => ({ id, club: i < 3 ? 'Д' : '' })), 'fours', {}, random);
    const groupOf = (id) => Object.keys(fours.groups).find((g) => fours.groups[g].some((i) => fours.slots[i] === id));
    assert.equal(new Set(['a1', 'a2', 'a3'].map(groupOf)).size, 3);
  }
});

test('byes and void matches resolve on their own', () => {
  // repf of 6: two quarterfinals are byes; their repechage side is nobody and the other
  // repechage athlete goes straight to the bronze match.
  const six = drawn('repf', 6);
  assert.deepEqual(six.slots.map((x) => x !== null), [true, false, true, true, true, false, true, true]);
  assert.deepEqual(statuses(six), ['bye', 'ready', 'bye', 'ready', 'pending', 'pending', 'pending', 'pending', 'pending', 'pending', 'pending']);
  const afterQf = play(six);
  const r = JE.resolver(afterQf, {});
  assert.equal(r.st.m5.status, 'bye');
  assert.equal(r.st.m5.winner, r.st.m2.loser);
  assert.equal(r.st.m9.status, 'done');
  assert.equal(afterQf.matches[8].res.aId, r.st.m2.loser);

  // repf of 5: both repechage athletes of the lower half are nobody, so that match is void
  // and its bronze match a bye.
  const five = play(drawn('repf', 5));
  const st = JE.resolver(five, {}).st;
  assert.deepEqual([st.m6.status, st.m6.winner], ['void', JE.EMPTY]);
  assert.deepEqual([st.m10.status, st.m10.winner], ['bye', st.m7.loser]);
  assert.ok(Object.values(st).every((s) => ['done', 'bye', 'void'].includes(s.status)));

  // repfin of 15: the top finalist passed the first round on a bye, so its chain is
  // shortened at the start and the semifinal loser still fights for the bronze.
  const fifteen = play(drawn('repfin', 15));
  const f = JE.resolver(fifteen, {}).st;
  assert.deepEqual([f.m1.status, f.m15.winner], ['bye', fifteen.slots[0]]);
  assert.deepEqual([f.m16.status, f.m16.winner], ['bye', f.m9.loser]);
  assert.deepEqual([f.m18.status, f.m18.a, f.m18.b], ['done', f.m9.loser, f.m13.loser]);
});

test('a changed earlier result makes a later done match ready and keeps its stored result', () => {
  let cat = play(drawn('ko', 4));
  const final = () => cat.matches.find((m) => m.id === 'm3');
  const stored = final().res;
  assert.deepEqual(statuses(cat), ['done', 'done', 'done']);
  cat = result(cat, 'm1', 'b');
  const st = JE.resolver(cat, {}).st;
  assert.deepEqual([st.m3.status, st.m3.a, st.m3.winner], ['ready', cat.slots[1], null]);
  assert.deepEqual(final().res, stored, 'the old result is not deleted');
  cat = result(cat, 'm1', 'a');
  assert.equal(JE.resolver(cat, {}).st.m3.status, 'done', 'the old result fits again');
});

test('references: pending before results, group places after the groups', () => {
  const g = drawn('groups', 6);
  const r0 = JE.resolver(g, {});
  assert.deepEqual(['m1', 'm7', 'm9'].map((id) => r0.st[id].status), ['ready', 'pending', 'pending']);
  assert.equal(r0.st.m7.a, JE.UNK);
  assert.equal(r0.byId.m9.label, 'Финал');
  let cat = g;
  for (const id of ['m1', 'm2', 'm3', 'm4', 'm5', 'm6']) cat = result(cat, id, 'a');
  const r = JE.resolver(cat, {});
  // A beat everyone as slot 0 (m2, m3), slot 1 beat slot 2 (m1): A ranks s0, s1, s2.
  assert.deepEqual(r.group('A').rows.map((x) => x.id), [cat.slots[0], cat.slots[1], cat.slots[2]]);
  assert.deepEqual([r.st.m7.status, r.st.m7.a, r.st.m7.b], ['ready', cat.slots[0], cat.slots[4]]);
  // A group smaller than the place asked for gives nobody.
  const tiny = { slots: ['x', 'y'], groups: { A: [0, 1] }, matches: [{ id: 'm1', a: { t: 'g', g: 'A', p: 3 }, b: { t: 's', i: 0 } }] };
  assert.equal(JE.resolver(tiny, {}).st.m1.status, 'bye');
  // Legacy best-of-three: the third match is void when one athlete won both.
  const bo3 = {
    system: 'bo3', slots: ['x', 'y'], matches: [1, 2, 3].map((i) => ({ id: `m${i}`, a: { t: 's', i: 0 }, b: { t: 's', i: 1 }, res: null, ...(i === 3 ? { dep: ['m1', 'm2'], cond: 'split' } : {}) })),
  };
  assert.deepEqual(statuses(bo3), ['ready', 'ready', 'pending']);
  const won = result(result(bo3, 'm1', 'a'), 'm2', 'a');
  assert.deepEqual(statuses(won), ['done', 'done', 'void']);
  assert.deepEqual(statuses(result(result(bo3, 'm1', 'a'), 'm2', 'b')), ['done', 'done', 'ready']);
});

const SETTINGS = {
  sport: 'judo', date: '2026-03-01',
  ages: [
    { id: 'u9', y1: 2017, y2: 2018, m: ['22', '30', '30+'], f: ['22', '30'] },
    { id: 'u11', y1: 2015, y2: 2016, m: ['30', '40'] },
  ],
};
const ATHLETES = {
  p1: { id: 'p1', status: 'ok', age: 'u9', g: 'm', cat: '30+', club: 'A' },
  p2: { id: 'p2', status: 'ok', age: 'u9', g: 'm', cat: '22', club: 'B' },
  p3: { id: 'p3', status: 'ok', age: 'u9', g: 'm', cat: '22', club: 'A' },
  p4: { id: 'p4', status: 'ok', age: 'u9', g: 'f', cat: '22' },
  p5: { id: 'p5', status: 'ok', age: 'u11', g: 'm', cat: '30' },
  p6: { id: 'p6', status: 'reg', age: 'u9', g: 'm', cat: '22' },
  p7: { id: 'p7', status: 'ok', age: 'gone', g: 'm', cat: '22' },
  p8: { id: 'p8', status: 'out', age: 'u9', g: 'm', cat: '30' },
  p9: { id: 'p9', status: 'ok', age: 'u9', g: 'x', cat: '30' },
};

test('the category list is derived from the athletes and merged with stored documents', () => {
  const cats = {
    u9_m_22: { id: 'u9_m_22', system: 'rr', sysChoice: 'auto', drawnAt: 5, ath: ['p2'], tatami: 2, slots: ['p2'] },
    u11_f_40: { id: 'u11_f_40', age: 'u11', g: 'f', w: '40', tatami: 1 },
  };
  const list = JE.categoryList(SETTINGS, ATHLETES, cats, 2030);
  assert.deepEqual(list.map((c) => c.id), ['u9_x_30', 'u9_m_22', 'u9_m_30p', 'u9_f_22', 'u11_m_30', 'u11_f_40']);
  const byId = Object.fromEntries(list.map((c) => [c.id, c]));
  assert.deepEqual(byId.u9_m_22.roster, ['p2', 'p3']);
  assert.equal(byId.u9_m_22.stale, true, 'drawn with p2 alone');
  assert.equal(byId.u9_m_22.tatami, 2);
  assert.equal(byId.u9_m_30p.stale, false);
  assert.deepEqual([byId.u9_m_30p.system, byId.u9_m_30p.tatami, byId.u9_m_30p.order], ['auto', 0, 999]);
  assert.deepEqual(byId.u11_f_40.roster, [], 'a stored category stays without athletes');
  assert.equal(byId.u9_m_30p.title, '2017–2018 г.р., М, св. 30 кг');
  assert.equal(byId.u9_x_30.title, '2017–2018 г.р., Mix, до 30 кг');
  assert.ok(!list.some((c) => c.roster.includes('p7')), 'an athlete of a deleted age group is in no category');
  assert.ok(!list.some((c) => c.age === 'gone'));

  const doc = JE.catDoc(byId.u9_m_22);
  assert.deepEqual(['stale', 'title', 'roster'].filter((k) => k in doc), []);
  assert.equal(doc.tatami, 2);

  const games = JE.categoryList({ ...SETTINGS, sport: 'games' }, { p2: ATHLETES.p2, p4: ATHLETES.p4 }, {});
  assert.deepEqual(games.map((c) => [c.id, c.base, c.stage]), [
    ['u9_m_22-s1', 'u9_m_22', 's1'], ['u9_f_22-s1', 'u9_f_22', 's1'],
    ['u9_m_22-s2', 'u9_m_22', 's2'], ['u9_f_22-s2', 'u9_f_22', 's2']]);
  assert.equal(games[0].title, 'Игра «Борьба за поясок»: 2017–2018 г.р., М, до 22 кг');
});

test('drawing one category writes the draw fields and keeps the choice', () => {
  const list = JE.categoryList(SETTINGS, ATHLETES, {}, 2026);
  const cat = { ...list.find((c) => c.id === 'u9_m_22'), seeds: { p3: 1 }, manualOrder: { all: ['p2'] } };
  const doc = JE.drawCategory(cat, SETTINGS, ATHLETES, rng(4), 1234);
  assert.deepEqual([doc.system, doc.sysChoice, doc.drawnAt, doc.ath, doc.manualOrder], ['rr', 'auto', 1234, ['p2', 'p3'], {}]);
  assert.equal(doc.matches.length, 1);
  assert.ok(!('roster' in doc) && !('title' in doc));
  assert.equal(cat.drawnAt, undefined, 'the category itself is not changed');

  const eight = { id: 'k', roster: ids(8), sysChoice: 'ko' };
  assert.equal(JE.drawCategory(eight, SETTINGS, {}, rng(1), 1).system, 'ko');
  assert.equal(JE.drawCategory(eight, { ...SETTINGS, sport: 'games' }, {}, rng(1), 1).system, 'fours', 'games always draw groups of four');
});

test('edits by hand: system choice, swaps, results and placeholders', () => {
  const cat = drawn('ko', 4);
  const same = JE.chooseSystem(cat, 'ko');
  assert.equal(same, cat);
  const cleared = JE.chooseSystem(cat, 'rr');
  assert.deepEqual([cleared.sysChoice, cleared.drawnAt, cleared.matches, cleared.slots, cleared.groups], ['rr', null, [], [], null]);
  const fought = result(cat, 'm1', 'a');
  const kept = JE.chooseSystem(fought, 'rr');
  assert.deepEqual([kept.sysChoice, kept.matches.length, kept.drawnAt], ['rr', 3, 1], 'results keep the draw');
  assert.equal(cat.sysChoice, 'ko');

  const swapped = JE.swapSlots(cat, 0, 3);
  assert.deepEqual([swapped.slots[0], swapped.slots[3]], [cat.slots[3], cat.slots[0]]);
  assert.equal(JE.swapSlots(cat, 1, 1), cat);
  assert.equal(JE.swapSlots(cat, 0, 9), cat);

  const st = JE.resolver(cat, {}).st.m2;
  const res = { aId: st.a, bId: st.b, win: 'b', type: 'hantei', manual: true };
  const written = JE.withResult(cat, 'm2', res);
  assert.equal(JE.resolver(written, {}).st.m2.winner, st.b);
  assert.equal(JE.withResult(cat, 'm99', res), cat);
  assert.equal(JE.withResult(written, 'm2', { ...res }), written, 'the same result again changes nothing');
  assert.equal(JE.withResult(cat, 'm2', null), cat, 'no result to take back');
  assert.equal(JE.withResult(written, 'm2', null).matches[1].res, null);
  assert.equal(cat.matches[1].res, null);

  const g = drawn('groups', 6);
  const cases = [
    [{ t: 'w', m: 'm12' }, g, 'Победитель №12'], [{ t: 'l', m: 'm3' }, g, 'Проигравший №3'],
    [{ t: 'ld', qf: 'm1', k: 0 }, g, 'Утешительная'], [{ t: 'g', g: 'B', p: 2 }, g, 'Группа Б, 2-е'],
    [{ t: 'g', g: 'all', p: 1 }, drawn('rr', 3), '1-е'], [null, g, '—'],
  ];
  for (const [ref, c, want] of cases) assert.equal(JE.refPlaceholder(ref, c), want);
  assert.deepEqual(['A', 'C', 'K', 'G12'].map(JE.groupLetter), ['А', 'В', 'К', 'G12']);
});
