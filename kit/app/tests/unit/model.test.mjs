import test from 'node:test';
import assert from 'node:assert/strict';
import JE from './engine.mjs';

// The model reads the engine the page carries, as the page does.
globalThis.JE = JE;
const { effective } = await import('../../src/model/settings.js');
const T = await import('../../src/model/tournament.js');
const { buildSample, sampleRandom } = await import('../../src/model/samples.js');
const { recomputeGroups, sortedAthletes, newAthleteId } = await import('../../src/model/athletes.js');
const { batchWrite } = await import('../../src/model/batch.js');
const { installStore } = await import('../../src/store/index.js');

const Y = 2026;

test('effective settings mend older stored values and never touch the stored document', () => {
  const doc = { sport: 'judo', tatami: 2, teamPts: '1:10, 2:7, 3:5, 5:3', ages: [{ id: 'u9', y1: 2018, y2: 2019, name: 'старое' }] };
  const frozen = JSON.stringify(doc);
  const s = effective(doc, Y);
  assert.equal(s.tatami, 3);
  assert.equal(s.teamPts, '1:7, 2:5, 3:3, 5:1');
  assert.equal(s.ages[0].name, '2018–2019 г.р.');
  assert.equal(JSON.stringify(doc), frozen);
  for (const [d, tatami] of [
    [{ sport: 'games', tatami: 2 }, 2], [{ sport: 'judo', tatami: 2, tatamiSet: true }, 2], [{ sport: 'sambo', tatami: 4 }, 4],
  ]) assert.equal(effective(d, Y).tatami, tatami, JSON.stringify(d));
  const games = { sport: 'games', ages: ['u7', 'u9', 'u11', 'u13'].map((id, i) => ({ id, y1: 2020 - 2 * i, y2: 2021 - 2 * i })) };
  assert.deepEqual(effective(games, Y).ages.map((g) => g.id), ['u7', 'u9', 'u11']);
  assert.equal(effective({ sport: 'judo', teamPts: '1:5' }, Y).teamPts, '1:5');
  assert.equal(effective(null, Y).sport, 'judo');
});

test('new tournament starts from the sport defaults with its starting groups', () => {
  const j = T.newTournament('sambo', Y, '2026-03-01', 'd1');
  assert.deepEqual([j.sport, j.tatami, j.minRest, j.adminId, j.date], ['sambo', 3, 10, 'd1', '2026-03-01']);
  assert.deepEqual(j.ages.map((g) => [g.id, g.y1, g.y2]), [['u9', 2018, 2019]]);
  const g = T.newTournament('games', Y, '2026-03-01', 'd1');
  assert.deepEqual([g.tatami, g.minRest, g.ages.map((a) => a.id).join()], [2, 3, 'u7']);
});

test('settings form: clamps instead of refusing, reads decimal commas, keeps hidden points', () => {
  const doc = { sport: 'judo', pts: { ippon: 10, waza: 7, yuko: 5 }, ages: [], keep: 'me' };
  const f = {
    name: '  Кубок  ', date: '2026-05-01', place: ' Зал ', days: '', tatami: '12', rrMax: '9', minRest: '2,5', gap: '1,5',
    teamPts: '1:7, 2:5', pts_ippon: '12', pts_waza: 'x', pts_yuko: '4,5',
  };
  const s = T.applySettingsForm(doc, f);
  assert.deepEqual(
    [s.name, s.place, s.days, s.tatami, s.tatamiSet, s.rrMax, s.minRest, s.gap, s.teamPts, s.keep],
    ['Кубок', 'Зал', 1, 8, true, 5, 2.5, 1.5, '1:7, 2:5', 'me']);
  assert.deepEqual(s.pts, { ippon: 12, waza: 0, yuko: 4.5 });
  for (const [over, key, want] of [
    [{ tatami: '' }, 'tatami', 1], [{ tatami: '0' }, 'tatami', 1], [{ tatami: '3,4' }, 'tatami', 3],
    [{ days: '45' }, 'days', 30], [{ days: 'abc' }, 'days', 1], [{ rrMax: '1' }, 'rrMax', 2], [{ rrMax: '' }, 'rrMax', 5],
    [{ gap: '' }, 'gap', 0.5], [{ gap: '-1' }, 'gap', 0], [{ minRest: '' }, 'minRest', 0], [{ minRest: '100' }, 'minRest', 60],
  ]) assert.equal(T.applySettingsForm(doc, { ...f, ...over })[key], want, JSON.stringify(over));
  const games = T.applySettingsForm({ sport: 'games', pts: { ippon: 10, waza: 7, yuko: 5 } }, { pts_ippon: '3', pts_yuko: '1', pts_waza: '99' });
  assert.deepEqual(games.pts, { ippon: 3, waza: 7, yuko: 1 });
  const sambo = T.applySettingsForm({ sport: 'sambo' }, { circle_clean_0: '0,5', circle_clean_1: 'нет', circle_min_0: '3' });
  assert.deepEqual(sambo.circle.clean, [0.5, 4]);
  assert.deepEqual(sambo.circle.min, [3, 3]);
  assert.deepEqual(sambo.circle.pts, [1, 3]);
});

test('saving the age groups from the editor rows', () => {
  const ages = [{ id: 'u9', name: 'x', min: 7, max: 8, y1: 2018, y2: 2019, time: 90, gs: 0, m: ['30'], f: ['28'], x: [], start: '' }];
  const [g] = T.agesFromRows(ages, [{ y1: '2020', y2: '2017', time: '1,5', gs: '0,75', m: ' 22, 24 ,, 24+ ', f: '', x: '20', start: '09:30' }]);
  assert.deepEqual([g.y1, g.y2, g.time, g.gs, g.m, g.f, g.x, g.start, g.min], [2017, 2020, 90, 45, ['22', '24', '24+'], [], ['20'], '09:30', 7]);
  const [h] = T.agesFromRows(ages, [{ y1: '', y2: '', time: '0', gs: '', start: 'утром' }]);
  assert.deepEqual(T.agesFromRows(ages, [{}]), ages, 'a row that leaves fields out keeps them');
  assert.deepEqual([h.y1, h.y2, h.time, h.gs, h.start, h.m], [2018, 2019, 240, 0, '', ['30']]);
});

test('adding age groups: older defaults first, then a copy two years older; games stop at three', () => {
  let s = T.newTournament('judo', Y, '', 'd');
  const ids = [];
  for (let i = 0; i < 9; i++) {
    const g = T.nextAgeGroup(s, Y, `g${i}`);
    ids.push(g.id);
    s = { ...s, ages: T.withAgeGroup(s.ages, g, Y) };
  }
  assert.deepEqual(ids, ['u11', 'u13', 'u15', 'u18', 'u21', 'u23', 'sen', 'u7', 'g8']);
  const sen = s.ages.find((g) => g.id === 'sen');
  const extra = s.ages.find((g) => g.id === 'g8');
  assert.deepEqual([extra.y1, extra.y2, extra.start], [sen.y1 - 2, sen.y1 - 1, '']);
  assert.equal(s.ages[0].id, 'u7', 'youngest first');
  assert.equal(s.ages.at(-1).id, 'g8');
  let g = T.newTournament('games', Y, '', 'd');
  for (const want of ['u9', 'u11']) {
    const a = T.nextAgeGroup(g, Y, 'gx');
    assert.equal(a.id, want);
    g = { ...g, ages: T.withAgeGroup(g.ages, a, Y) };
  }
  assert.equal(T.nextAgeGroup(g, Y, 'gx'), null);
});

test('re-assignment writes only changed athletes; a sport switch drops hand-chosen groups', () => {
  const s = effective(T.newTournament('judo', Y, '2026-01-01', 'd'), Y); // only u9
  const athletes = {
    a: { id: 'a', g: 'm', by: 2018, kg: 30, age: 'u9', cat: '30', status: 'ok', ageManual: false },
    b: { id: 'b', g: 'm', by: 2016, kg: 30, age: null, cat: null, status: 'reg', ageManual: false },
    c: { id: 'c', g: 'f', by: 2018, kg: 25, age: null, cat: null, status: 'reg' },
    d: { id: 'd', g: 'm', by: 2016, kg: 30, age: 'u9', cat: '30', status: 'ok', ageManual: true },
  };
  const w = recomputeGroups(s, false, athletes, Y);
  assert.deepEqual(w.map((x) => [x.id, x.doc.age, x.doc.cat, x.doc.status]), [['c', 'u9', '26', 'ok']]);
  const forced = recomputeGroups(effective(T.switchedSettings(s, 'sambo', Y), Y), true, athletes, Y);
  assert.deepEqual(forced.map((x) => [x.id, x.doc.age, x.doc.ageManual]), [['c', 'u9', false], ['d', null, false]]);
});

test('the small sample is the same on every run; the big one has its 120 men and 60 women', () => {
  const opts = { year: Y, today: '2026-03-01', deviceId: 'd', now: 1e12, rnd: Math.random };
  const a = buildSample(false, 'judo', opts);
  const b = buildSample(false, 'judo', { ...opts, now: 2e12, rnd: () => 0.3 });
  const strip = (list) => list.map(({ id, ...rest }) => rest);
  assert.deepEqual(strip(a.athletes), strip(b.athletes));
  assert.equal(a.athletes.length, 56);
  assert.equal(new Set(a.athletes.map((x) => x.name)).size, 56);
  assert.deepEqual(a.athletes.slice(0, 4).map((x) => x.g), ['m', 'm', 'm', 'f']);
  assert.ok(a.athletes.every((x) => x.by >= 2018 && x.by <= 2019 && x.kg >= 18 && x.kg <= 40 && x.kg * 2 === Math.round(x.kg * 2)));
  assert.ok(a.athletes.every((x) => JE.parseDob(x.dob) === x.dob && /^[a-z0-9]+$/.test(x.id)));
  assert.equal(new Set(a.athletes.map((x) => x.id)).size, 56);
  assert.deepEqual([a.settings.ages[0].y1, a.settings.ages[0].y2, a.settings.demo, a.settings.name], [2018, 2019, true, 'Пример: открытое первенство клуба']);
  const big = buildSample(true, 'sambo', opts);
  assert.deepEqual(strip(big.athletes), strip(buildSample(true, 'sambo', opts).athletes));
  assert.equal(big.athletes.filter((x) => x.g === 'f').length, 60);
  assert.ok(big.athletes.every((x) => x.status === 'ok' && x.cat && x.age === 's11' && x.kg >= 24 && x.kg <= 70));
  assert.deepEqual([big.settings.tatami, big.settings.ages[0].id, big.settings.ages[0].y1], [4, 's11', 2014]);
  assert.match(big.done, /^Пробное соревнование создано: 180 участников \(120 мужчин и 60 женщин\), 2014–2016 г\.р\./);
  const games = buildSample(true, 'games', opts);
  assert.ok(games.athletes.every((x) => x.g === 'x' && x.age === 'u9'));
  assert.match(games.done, /смешанные пары/);
  const r = sampleRandom(7);
  assert.equal(r(), ((7 * 9301 + 49297) % 233280) / 233280);
});

test('athletes sort by name in Russian collation; ids follow the id rule', () => {
  const list = sortedAthletes({ 1: { name: 'Ёлкин' }, 2: { name: 'Абрамов' }, 3: { name: 'Жуков' }, 4: { name: 'Есенин' } });
  assert.deepEqual(list.map((a) => a.name), ['Абрамов', 'Ёлкин', 'Есенин', 'Жуков']);
  const id = newAthleteId(1700000000000, () => 0.99, 2);
  assert.match(id, /^a[0-9a-z]+z{7}$/);
});

test('batchWrite feeds the shared database one by one with progress; other stores at once', async () => {
  const log = [];
  const toasts = [];
  const adapter = (mode) => ({
    mode,
    set: (c, id) => { log.push(`set ${id}`); return new Promise((r) => setTimeout(r, 1)); },
    del: (c, id) => { log.push(`del ${id}`); return Promise.resolve(); },
  });
  const writes = Array.from({ length: 11 }, (_, i) => ({ col: 'athletes', id: `a${i}`, doc: i === 10 ? null : { id: `a${i}` } }));
  installStore(adapter('db'), () => true);
  assert.equal(await batchWrite(writes, 'Грузим', (t, ms) => toasts.push([t, ms])), 11);
  assert.deepEqual(toasts, [['Грузим: 5 из 11', 900], ['Грузим: 10 из 11', 900]]);
  assert.equal(log.at(-1), 'del a10');
  log.length = 0; toasts.length = 0;
  installStore(adapter('hall'), () => true);
  const p = batchWrite(writes, 'Грузим', (t) => toasts.push(t));
  assert.equal(log.length, 11, 'all writes start at once');
  await p;
  assert.deepEqual(toasts, []);
});
