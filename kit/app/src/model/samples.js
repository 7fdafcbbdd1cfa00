// The two sample tournaments. A fixed generator drives every choice (the weight noise of
// the big sample too), so every machine builds the same athletes; only the ids (time and
// the page's random source) differ.
import JE from './je.js';
import { newTournament } from './tournament.js';
import { newAthleteId } from './athletes.js';

const SURNAMES = ['Иванов', 'Смирнов', 'Кузнецов', 'Попов', 'Васильев', 'Петров', 'Соколов', 'Михайлов',
  'Новиков', 'Фёдоров', 'Морозов', 'Волков', 'Алексеев', 'Лебедев', 'Семёнов', 'Егоров', 'Павлов',
  'Козлов', 'Степанов', 'Николаев', 'Орлов', 'Андреев', 'Макаров', 'Никитин', 'Захаров', 'Зайцев',
  'Соловьёв', 'Борисов', 'Яковлев', 'Григорьев', 'Романов', 'Воробьёв', 'Сергеев', 'Кузьмин', 'Фролов',
  'Александров', 'Дмитриев', 'Королёв', 'Гусев', 'Киселёв', 'Ильин', 'Максимов', 'Поляков', 'Сорокин',
  'Виноградов', 'Ковалёв'];
const MALE = ['Александр', 'Максим', 'Иван', 'Артём', 'Дмитрий', 'Никита', 'Михаил', 'Даниил', 'Егор',
  'Андрей', 'Кирилл', 'Илья', 'Матвей', 'Тимофей', 'Роман', 'Владимир', 'Ярослав', 'Фёдор'];
const FEMALE = ['Анастасия', 'Мария', 'Анна', 'Виктория', 'Екатерина', 'Дарья', 'Полина', 'Софья',
  'Алиса', 'Ксения', 'Варвара', 'Елизавета', 'Вероника', 'Ульяна'];
const CLUBS = [
  ['СШОР «Самбо-70»', 'Орлов С. В.'], ['ДЮСШ «Факел»', 'Кравцов А. Н.'], ['Клуб «Витязь»', 'Белов И. П.'],
  ['СК «Олимп»', 'Громова Е. А.'], ['ДЮСШ № 3', 'Тихонов В. В.'], ['СК «Звезда»', 'Рябов Д. О.'],
  ['Клуб «Патриот»', 'Суханов М. Ю.'], ['СШ «Юность»', 'Ларина О. Г.'], ['СК «Атлант»', 'Никонов П. Р.'],
  ['Клуб «Сокол»', 'Зуев К. Е.']];
const RANKS = ['б/р', 'б/р', 'б/р', '3 юн.', '2 юн.', '1 юн.', '3 разряд'];

export const SAMPLE_NAME = { big: 'Пробное соревнование: открытое первенство (180 участников)', small: 'Пример: открытое первенство клуба' };

/** The fixed generator: state' = (state × 9301 + 49297) mod 233280, value = state / 233280. */
export function sampleRandom(seed) {
  let state = seed;
  return () => { state = (state * 9301 + 49297) % 233280; return state / 233280; };
}

const feminine = (s) => (s.endsWith('ь') ? `${s.slice(0, -1)}я` : s.endsWith('й') ? s : `${s}а`);

/** A normal variate from a uniform source (Box–Muller). */
export const gauss = (rnd) => Math.sqrt(-2 * Math.log(1 - rnd())) * Math.cos(2 * Math.PI * rnd());

/**
 * Builds a sample tournament. `big` picks the 180-athlete one; `opts` carries the things
 * that are not the sample's own: year, today, deviceId, now, the page's random source.
 */
export function buildSample(big, sport, opts) {
  const { year, today, deviceId, now = Date.now(), rnd = Math.random } = opts;
  const k = JE.sportOf(sport);
  const games = k === 'games';
  const s = newTournament(k, year, today, deviceId);
  let first = 2018; let last = 2019; let gid = 'u9';
  if (big && !games) { first = 2014; last = 2016; gid = k === 'sambo' ? 's11' : 'u13'; }
  const g = JE.defaultGroup(k, gid, year);
  Object.assign(g, { y1: first, y2: last, name: `${first}–${last} г.р.` });
  Object.assign(s, {
    ages: [g], demo: true, name: big ? SAMPLE_NAME.big : SAMPLE_NAME.small, place: 'Спортивный зал',
    judge: 'Судья Пример', secretary: 'Секретарь Пример',
  });
  if (big) { s.tatami = 4; s.tatamiSet = true; }

  const r = sampleRandom(big ? 11 : 7);
  const n = big ? 180 : 56;
  const clubs = big ? CLUBS : CLUBS.slice(0, 6);
  const used = new Set();
  const athletes = [];
  const idBase = newAthleteId(now, rnd);
  for (let i = 0; i < n; i++) {
    const woman = big ? i >= 120 : i % 4 === 3;
    const gender = games ? 'x' : woman ? 'f' : 'm';
    let name;
    do {
      const sur = SURNAMES[Math.floor(r() * SURNAMES.length)];
      const firsts = woman ? FEMALE : MALE;
      const fn = firsts[Math.floor(r() * firsts.length)];
      name = `${woman ? feminine(sur) : sur} ${fn}`;
    } while (used.has(name));
    used.add(name);
    const by = first + Math.floor(r() * (last - first + 1));
    const month = 1 + Math.floor(r() * 12);
    const day = 1 + Math.floor(r() * 28);
    let base; let noise;
    if (big && !games) base = ({ 2014: 40, 2015: 36, 2016: 33 })[by] - (woman ? 2 : 0);
    else if (big) base = (by === 2018 ? 28 : 25.5) - (woman ? 1 : 0);
    else base = by === 2018 ? 27 : 24.5;
    if (big) noise = gauss(r) * (games ? 3.8 : 6);
    else noise = (r() + r() + r() + r() - 2) * 4.3;
    const [lo, hi] = big && !games ? [24, 70] : [18, 40];
    const kg = Math.min(hi, Math.max(lo, Math.round((base + noise) * 2) / 2));
    const [club, coach] = clubs[Math.floor(r() * clubs.length)];
    const rank = big ? RANKS[Math.floor(r() * RANKS.length)] : 'б/р';
    const cat = JE.weightFor(s, gid, gender, kg);
    const id = `${idBase}${i + 1}`;
    athletes.push({
      id, name, g: gender, dob: `${by}-${String(month).padStart(2, '0')}-${String(day).padStart(2, '0')}`, by,
      age: gid, ageManual: false, decl: cat || '', kg, cat, status: cat ? 'ok' : 'reg',
      club, region: big ? 'Москва' : '', coach, rank, ias: '', level: '',
    });
  }
  const who = games ? 'смешанные пары' : '120 мужчин и 60 женщин';
  const done = big
    ? `Пробное соревнование создано: 180 участников (${who}), ${first}–${last} г.р., все взвешены. Откройте «Жеребьёвка и протоколы».`
    : 'Пример загружен: 56 участников 2018–2019 г.р. Откройте «Жеребьёвка и протоколы».';
  return { settings: s, athletes, label: big ? 'Создаём пробное соревнование' : 'Загружаем пример', done };
}
