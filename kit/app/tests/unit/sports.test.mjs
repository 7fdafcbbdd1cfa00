import test from 'node:test';
import assert from 'node:assert/strict';
import JE from './engine.mjs';

const Y = 2026;
const judo = JE.DEFAULT_SETTINGS(Y, 'judo');
const sambo = JE.DEFAULT_SETTINGS(Y, 'sambo');
const games = JE.DEFAULT_SETTINGS(Y, 'games');

test('default settings differ per sport as the tables say', () => {
  for (const [s, tatami, minRest, ids] of [
    [judo, 3, 10, 'u7 u9 u11 u13 u15 u18 u21 u23 sen'],
    [sambo, 3, 10, 'u7 u9 u11 s11 s12 s14 s16 s18 s24 sen'],
    [games, 2, 3, 'u7'],
  ]) {
    assert.equal(s.tatami, tatami);
    assert.equal(s.minRest, minRest);
    assert.equal(s.rrMax, 5);
    assert.equal(s.gap, 0.5);
    assert.deepEqual(s.pts, { ippon: 10, waza: 7, yuko: 5 });
    assert.equal(s.teamPts, '1:7, 2:5, 3:3, 5:1');
    assert.equal(s.ages.map((g) => g.id).join(' '), ids);
    for (const g of s.ages) {
      assert.equal(g.y1, Y - g.max);
      assert.equal(g.y2, Y - g.min);
      assert.equal(g.gs, 0);
    }
  }
  assert.equal(JE.DEFAULT_SETTINGS(Y, 'nonsense').sport, 'judo');
  assert.equal(JE.DEFAULT_SETTINGS(undefined, 'judo').ages[0].y1, undefined);
});

test('default tables hold the weight classes and times of each group', () => {
  const g = (s, id) => s.ages.find((x) => x.id === id);
  const rows = [
    [judo, 'u7', 5, 6, 60, '18 20 22 24 27 30 30+', '18 20 22 24 27 30 30+', ''],
    [judo, 'u11', 9, 10, 120, '26 28 30 33 36 40 45 50 50+', '24 26 28 30 33 36 40 45 45+', ''],
    [judo, 'u13', 11, 12, 120, '31 34 38 42 46 50 55 60 66 66+', '27 30 33 36 40 44 48 52 57 57+', ''],
    [judo, 'u18', 15, 17, 240, '46 50 55 60 66 73 81 90 90+', '40 44 48 52 57 63 70 70+', ''],
    [judo, 'sen', 23, 99, 240, '60 66 73 81 90 100 100+', '48 52 57 63 70 78 78+', ''],
    [sambo, 'u9', 7, 8, 90, '22 24 26 28 30 33 36 40 40+', '22 24 26 28 30 33 36 40 40+', ''],
    [sambo, 's11', 11, 11, 180, '30 33 36 40 45 50 55 60 60+', '28 31 34 37 40 44 48 52 52+', ''],
    [sambo, 's14', 14, 16, 240, '42 46 49 53 58 64 71 79 88 88+', '37 41 44 47 50 54 59 65 72 72+', ''],
    [sambo, 's24', 18, 23, 300, '53 58 64 71 79 88 98 98+', '50 54 59 65 72 80 80+', ''],
    [games, 'u7', 6, 7, 120, '18 20 22 24 26 28 30 32 32+', '18 20 22 24 26 28 30 32 32+', '18 20 22 24 26 28 30 32 32+'],
    [judo, 'u9', 7, 8, 90, '22 24 26 28 30 33 36 40 40+', '22 24 26 28 30 33 36 40 40+', ''],
    [judo, 'u15', 13, 14, 180, '38 42 46 50 55 60 66 73 73+', '33 36 40 44 48 52 57 63 63+', ''],
    [judo, 'u21', 18, 20, 240, '55 60 66 73 81 90 100 100+', '44 48 52 57 63 70 78 78+', ''],
    [judo, 'u23', 21, 22, 240, '60 66 73 81 90 100 100+', '48 52 57 63 70 78 78+', ''],
    [sambo, 'u7', 5, 6, 60, '18 20 22 24 27 30 30+', '18 20 22 24 27 30 30+', ''],
    [sambo, 'u11', 9, 10, 120, '26 28 30 33 36 40 45 50 50+', '24 26 28 30 33 36 40 45 45+', ''],
    [sambo, 's12', 12, 14, 180, '35 38 42 46 50 54 59 65 71 71+', '34 37 40 43 47 51 55 59 65 65+', ''],
    [sambo, 's16', 16, 18, 240, '49 53 58 64 71 79 88 98 98+', '44 47 50 54 59 65 72 80 80+', ''],
    [sambo, 's18', 18, 20, 300, '53 58 64 71 79 88 98 98+', '47 50 54 59 65 72 80 80+', ''],
    [sambo, 'sen', 18, 99, 300, '53 58 64 71 79 88 98 98+', '50 54 59 65 72 80 80+', ''],
  ];
  for (const [s, id, min, max, time, m, f, x] of rows) {
    const a = g(s, id);
    assert.deepEqual([a.min, a.max, a.time, a.m.join(' '), a.f.join(' '), a.x.join(' ')], [min, max, time, m, f, x], id);
  }
  assert.deepEqual(JE.GAMES_EXTRA.map((a) => [a.id, a.name, a.min, a.max, a.time, a.m.join(' '), a.f.join(' '), a.x.join(' ')]), [
    ['u9', 'До 10 лет', 8, 9, 120, '20 22 24 26 28 30 32 34 34+', '20 22 24 26 28 30 32 34 34+', '20 22 24 26 28 30 32 34 34+'],
    ['u11', 'До 12 лет', 10, 11, 120, '26 28 30 33 36 40 45 50 50+', '24 26 28 30 33 36 40 45 45+', '26 28 30 33 36 40 45 50 50+'],
  ]);
  // Names as stored in the defaults (screens show the birth-year name instead).
  assert.deepEqual(judo.ages.map((a) => a.name), ['До 7 лет', 'До 9 лет', 'До 11 лет', 'До 13 лет', 'До 15 лет',
    'До 18 лет', 'До 21 года', 'До 23 лет', 'Мужчины и женщины']);
  assert.deepEqual(sambo.ages.map((a) => a.name), ['До 7 лет', 'До 9 лет', 'До 11 лет', '11–12 лет', '12–14 лет',
    '14–16 лет', '16–18 лет', 'Юниоры 18–20 лет', 'Юниоры до 24 лет', 'Мужчины и женщины']);
  assert.deepEqual(games.ages.map((a) => [a.name, a.start]), [['До 8 лет', '']]);
  assert.deepEqual(JE.startingAges('judo', Y).map((a) => a.id), ['u9']);
  assert.deepEqual(JE.startingAges('games', Y).map((a) => a.id), ['u7']);
});

test('defaults are fresh objects: changing one never changes the next', () => {
  const a = JE.DEFAULT_SETTINGS(Y, 'judo');
  a.ages[0].m.push('99');
  a.pts.ippon = 1;
  const b = JE.DEFAULT_SETTINGS(Y, 'judo');
  assert.equal(b.ages[0].m.includes('99'), false);
  assert.equal(b.pts.ippon, 10);
  assert.throws(() => { 'use strict'; JE.GAMES_EXTRA[0].m.push('1'); });
});

test('vocabulary and side colours per sport', () => {
  assert.equal(JE.sportOf({}), 'judo');
  assert.equal(JE.sportOf({ sport: 'toString' }), 'judo');
  assert.equal(JE.sportName('games'), 'Игры в борьбу');
  const j = JE.vocab('judo'); const s = JE.vocab({ sport: 'sambo' }); const g = JE.vocab('games');
  assert.deepEqual([j.mat, j.mats, j.acrossMats, j.ofMat, j.thisMat, j.panel], ['Татами', 'татами', 'по татами', 'этого татами', 'этот татами', 'Пульт татами']);
  assert.deepEqual([s.mat, s.mats, s.acrossMats, s.ofMat, s.thisMat, s.panel], ['Ковёр', 'ковров', 'по коврам', 'этого ковра', 'этот ковёр', 'Пульт ковра']);
  assert.deepEqual([j.a.Color, j.a.gen, j.a.letter, s.a.color, g.a.letter, j.b.letter, g.b.gen], ['Белый', 'белого', 'Б', 'красный', 'К', 'С', 'синего']);
  assert.deepEqual(JE.STAGES.map((x) => x.key), ['s1', 's2']);
  assert.deepEqual(JE.LEVELS, { new: 'Новичок', exp: 'Опытный' });
});

test('groupName by birth years', () => {
  for (const [g, year, want] of [
    [{ y1: 2016, y2: 2017 }, Y, '2016–2017 г.р.'],
    [{ y1: 2015, y2: 2015 }, Y, '2015 г.р.'],
    [{ min: 7, max: 8 }, 2026, '2018–2019 г.р.'],
    [{ y1: 1960, y2: 2000 }, Y, '2000 г.р. и старше'],
    [{ y1: 1961, y2: 2000 }, Y, '1961–2000 г.р.'],
    [{ min: 23, max: 99 }, 2026, '2003 г.р. и старше'],
  ]) assert.equal(JE.groupName(g, year), want);
});

test('ageGroupFor: birth years first, else the age range; first match wins', () => {
  for (const [s, by, want] of [
    [sambo, Y - 14, 's12'], // both s12 and s14 hold 14-year-olds
    [sambo, Y - 11, 's11'],
    [judo, Y - 7, 'u9'],
    [judo, Y - 4, null],
    [judo, 'abc', null],
    [{ ages: [{ id: 'a', min: 7, max: 8 }] }, Y - 8, 'a'],
    [{ ages: [{ id: 'a', y1: 2000, y2: 2001, min: 0, max: 99 }] }, 2010, null],
  ]) assert.equal(JE.ageGroupFor(s, by, Y), want, `${by}`);
});

test('weightFor: a weight equal to a limit belongs to it; heavier goes to the open class', () => {
  const u9 = { ages: [{ id: 'u9', m: ['40', '22', '30', '40+'], f: ['26', 'abc', '28'], x: [] }] };
  for (const [g, kg, want] of [
    ['m', 30.0, '30'], ['m', 30.1, '40'], ['m', 40.1, '40+'], ['m', 10, '22'],
    ['f', 28, '28'], ['f', 29, null], // no open class in the list
    ['x', 31, '40'], // empty x list uses the boys' list
    ['m', null, null], ['m', '', null], ['q', 30, null],
  ]) assert.equal(JE.weightFor(u9, 'u9', g, kg), want, `${g} ${kg}`);
  assert.equal(JE.weightFor(u9, 'gone', 'm', 30), null);
  assert.equal(JE.weightFor(games, 'u7', 'x', 33), '32+');
  assert.equal(JE.hasAgeGroup(u9, 'u9'), true);
  assert.equal(JE.hasAgeGroup(u9, 'gone'), false);
});

test('labels and category ids', () => {
  assert.equal(JE.weightLabel('30'), 'до 30 кг');
  assert.equal(JE.weightLabel('30+'), 'св. 30 кг');
  assert.equal(JE.catId('u9', 'm', '30+'), 'u9_m_30p');
  assert.equal(JE.catId('u7', 'x', '24', 's2'), 'u7_x_24-s2');
});

test('text readers: weight, gender, date of birth, names', () => {
  for (const [t, want] of [['до 60 кг', '60'], ['60,5', '60.5'], ['св. 100', '100+'], ['100+', '100+'], ['СВ 90', '90+'], ['нет', ''], [null, ''], [48, '48']])
    assert.equal(JE.normWeight(t), want, String(t));
  for (const [t, want] of [
    ['Микс', 'x'], ['mix', 'x'], ['смешанные', 'x'], ['x', 'x'], ['Х', 'x'],
    ['юниорка', 'f'], ['Юниорки', 'f'], ['ж', 'f'], ['Девочки', 'f'], ['F', 'f'],
    ['юноша', 'm'], ['М', 'm'], ['мальчики', 'm'], ['male', 'm'],
    ['', null], ['кто-то', null], ['xyz', null],
  ]) assert.equal(JE.genderOf(t), want, t);
  for (const [t, want] of [
    ['2010-2-3', '2010-02-03'], ['03.02.2010', '2010-02-03'], ['3/2/2010', '2010-02-03'], ['3-2-2010', '2010-02-03'],
    ['29.02.2012', '2012-02-29'], ['29.02.2013', null], ['31.02.2010', null], ['01.01.1919', null],
    ['1920-01-01', '1920-01-01'], ['2010-13-01', null], ['10.10.10', null], ['', null],
  ]) assert.equal(JE.parseDob(t), want, t);
  assert.equal(JE.fmtDob({ dob: '2010-02-03', by: 2010 }), '03.02.2010');
  assert.equal(JE.fmtDob({ by: 2011 }), '2011');
  assert.equal(JE.fmtDob({}), '');
  assert.equal(JE.shortName('  Иванов   Пётр Сергеевич'), 'Иванов П.');
  assert.equal(JE.shortName('Иванов'), 'Иванов');
  assert.equal(JE.shortName(''), '');
});

test('regroupAthlete keeps unchanged athletes, hand-chosen ages unless forced, and withdrawals', () => {
  const s = JE.DEFAULT_SETTINGS(Y, 'judo');
  const base = { id: 'a1', g: 'm', by: Y - 8, kg: 30, age: 'u9', cat: '30', status: 'ok', ageManual: false };
  assert.equal(JE.regroupAthlete(base, s, Y, false), base);
  const cases = [
    [{ kg: 41 }, false, { age: 'u9', cat: '40+', status: 'ok' }],
    [{ kg: null }, false, { age: 'u9', cat: null, status: 'reg' }],
    [{ by: Y - 10 }, false, { age: 'u11', cat: '30', status: 'ok' }],
    [{ by: Y - 3 }, false, { age: null, cat: null, status: 'reg' }],
    [{ status: 'out', by: Y - 10 }, false, { age: 'u11', cat: '30', status: 'out' }],
    [{ age: 'u11', ageManual: true }, false, null], // the hand choice stays and is already consistent
    [{ age: 'u11', cat: '30', ageManual: true }, true, { age: 'u9', cat: '30', ageManual: false }],
    [{ age: 'gone', ageManual: true }, false, { age: 'gone', cat: null, status: 'reg' }], // deleted group: no category
  ];
  for (const [over, force, want] of cases) {
    const a = { ...base, ...over };
    const before = JSON.stringify(a);
    const b = JE.regroupAthlete(a, s, Y, force);
    assert.equal(JSON.stringify(a), before, 'the given athlete is never changed');
    if (want === null) { assert.equal(b, a); continue; }
    assert.notEqual(b, a);
    for (const [k, v] of Object.entries(want)) assert.equal(b[k], v, `${JSON.stringify(over)} ${k}`);
  }
});
