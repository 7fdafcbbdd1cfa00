// Sports, age groups and weight categories: the vocabulary of each sport, the default
// tables, and how an athlete is placed into an age group and a weight class.
// Pure: the tournament year is always an argument, never read from a clock.

const copy = (v) => JSON.parse(JSON.stringify(v));
const deepFreeze = (v) => {
  if (v && typeof v === 'object') { Object.values(v).forEach(deepFreeze); Object.freeze(v); }
  return v;
};

export const SPORTS = deepFreeze({ judo: 'Дзюдо', sambo: 'Самбо', games: 'Игры в борьбу' });

// The sport key of a settings document or of a bare key; anything else counts as judo.
export function sportOf(s) {
  const k = s && typeof s === 'object' ? s.sport : s;
  return Object.prototype.hasOwnProperty.call(SPORTS, k) ? k : 'judo';
}

export const sportName = (s) => SPORTS[sportOf(s)];

const RED = { color: 'красный', Color: 'Красный', gen: 'красного', letter: 'К' };
const WHITE = { color: 'белый', Color: 'Белый', gen: 'белого', letter: 'Б' };
const BLUE = { color: 'синий', Color: 'Синий', gen: 'синего', letter: 'С' };
const CARPET = {
  mat: 'Ковёр', mats: 'ковров', acrossMats: 'по коврам', ofMat: 'этого ковра',
  thisMat: 'этот ковёр', panel: 'Пульт ковра', a: RED, b: BLUE,
};
const TATAMI = {
  mat: 'Татами', mats: 'татами', acrossMats: 'по татами', ofMat: 'этого татами',
  thisMat: 'этот татами', panel: 'Пульт татами', a: WHITE, b: BLUE,
};
const VOCAB = deepFreeze({ judo: TATAMI, sambo: CARPET, games: CARPET });

// Words and side colours of a sport (sambo and games share them).
export const vocab = (s) => VOCAB[sportOf(s)];

export const GENDERS = deepFreeze({ m: 'М', f: 'Ж', x: 'Mix' });

export const STAGES = deepFreeze([
  { key: 's1', name: 'Игра «Борьба за поясок»' },
  { key: 's2', name: 'Игра «Перевёртыши»' },
]);

export const LEVELS = deepFreeze({ new: 'Новичок', exp: 'Опытный' });

// Weight lists are written compactly: "22 24 26 40+".
const w = (text) => text.split(' ');
const grp = (id, name, min, max, time, m, f = m, x = '') =>
  ({ id, name, min, max, time, gs: 0, m: w(m), f: w(f), x: w(x).filter(Boolean), start: '' });

const U7 = grp('u7', 'До 7 лет', 5, 6, 60, '18 20 22 24 27 30 30+');
const U9 = grp('u9', 'До 9 лет', 7, 8, 90, '22 24 26 28 30 33 36 40 40+');
const U11 = grp('u11', 'До 11 лет', 9, 10, 120, '26 28 30 33 36 40 45 50 50+', '24 26 28 30 33 36 40 45 45+');

const JUDO_AGES = [
  U7, U9, U11,
  grp('u13', 'До 13 лет', 11, 12, 120, '31 34 38 42 46 50 55 60 66 66+', '27 30 33 36 40 44 48 52 57 57+'),
  grp('u15', 'До 15 лет', 13, 14, 180, '38 42 46 50 55 60 66 73 73+', '33 36 40 44 48 52 57 63 63+'),
  grp('u18', 'До 18 лет', 15, 17, 240, '46 50 55 60 66 73 81 90 90+', '40 44 48 52 57 63 70 70+'),
  grp('u21', 'До 21 года', 18, 20, 240, '55 60 66 73 81 90 100 100+', '44 48 52 57 63 70 78 78+'),
  grp('u23', 'До 23 лет', 21, 22, 240, '60 66 73 81 90 100 100+', '48 52 57 63 70 78 78+'),
  grp('sen', 'Мужчины и женщины', 23, 99, 240, '60 66 73 81 90 100 100+', '48 52 57 63 70 78 78+'),
];

const SAMBO_AGES = [
  U7, U9, U11,
  grp('s11', '11–12 лет', 11, 11, 180, '30 33 36 40 45 50 55 60 60+', '28 31 34 37 40 44 48 52 52+'),
  grp('s12', '12–14 лет', 12, 14, 180, '35 38 42 46 50 54 59 65 71 71+', '34 37 40 43 47 51 55 59 65 65+'),
  grp('s14', '14–16 лет', 14, 16, 240, '42 46 49 53 58 64 71 79 88 88+', '37 41 44 47 50 54 59 65 72 72+'),
  grp('s16', '16–18 лет', 16, 18, 240, '49 53 58 64 71 79 88 98 98+', '44 47 50 54 59 65 72 80 80+'),
  grp('s18', 'Юниоры 18–20 лет', 18, 20, 300, '53 58 64 71 79 88 98 98+', '47 50 54 59 65 72 80 80+'),
  grp('s24', 'Юниоры до 24 лет', 18, 23, 300, '53 58 64 71 79 88 98 98+', '50 54 59 65 72 80 80+'),
  grp('sen', 'Мужчины и женщины', 18, 99, 300, '53 58 64 71 79 88 98 98+', '50 54 59 65 72 80 80+'),
];

const G7 = '18 20 22 24 26 28 30 32 32+';
const G9 = '20 22 24 26 28 30 32 34 34+';
const G11M = '26 28 30 33 36 40 45 50 50+';
const GAMES_AGES = [grp('u7', 'До 8 лет', 6, 7, 120, G7, G7, G7)];

// Games tournaments may add these two groups (at most three groups in all).
export const GAMES_EXTRA = deepFreeze([
  grp('u9', 'До 10 лет', 8, 9, 120, G9, G9, G9),
  grp('u11', 'До 12 лет', 10, 11, 120, G11M, '24 26 28 30 33 36 40 45 45+', G11M),
]);

export const GAMES_MAX_AGES = 3;

const withYears = (g, year) => (Number.isInteger(year) ? { ...g, y1: year - g.max, y2: year - g.min } : { ...g });

// The full default list of a sport, birth years filled from the tournament year when given.
export function defaultAges(sport, year) {
  const list = { judo: JUDO_AGES, sambo: SAMBO_AGES, games: GAMES_AGES }[sportOf(sport)];
  return copy(list.map((g) => withYears(g, year)));
}

// The groups a new tournament starts with: only "u9" in judo and sambo, the whole list in games.
export function startingAges(sport, year) {
  const all = defaultAges(sport, year);
  return sportOf(sport) === 'games' ? all : all.filter((g) => g.id === 'u9');
}

// A default group of a sport (games: including the further groups) by id, with birth years.
export function defaultGroup(sport, id, year) {
  const pool = sportOf(sport) === 'games' ? [...GAMES_AGES, ...GAMES_EXTRA] : defaultAges(sport);
  const g = pool.find((x) => x.id === id);
  return g ? copy(withYears(g, year)) : null;
}

export const DEFAULT_TEAM_PTS = '1:7, 2:5, 3:3, 5:1';

export function DEFAULT_SETTINGS(year, sport) {
  const k = sportOf(sport);
  return {
    name: '', date: '', days: 1, place: '', sport: k,
    tatami: k === 'games' ? 2 : 3,
    rrMax: 5,
    minRest: k === 'games' ? 3 : 10,
    gap: 0.5,
    pts: { ippon: 10, waza: 7, yuko: 5 },
    teamPts: DEFAULT_TEAM_PTS,
    ages: defaultAges(k, year),
  };
}

const isInt = (v) => typeof v === 'number' && Number.isInteger(v);

// Birth years a group covers: its own fields, else derived from the age range.
export function groupYears(g, year) {
  if (isInt(g.y1) && isInt(g.y2)) return [g.y1, g.y2];
  if (isInt(year) && isInt(g.min) && isInt(g.max)) return [year - g.max, year - g.min];
  return null;
}

export function groupName(g, year) {
  const ys = g ? groupYears(g, year) : null;
  if (!ys) return (g && g.name) || '';
  const [y1, y2] = ys;
  if (y2 - y1 >= 40) return `${y2} г.р. и старше`;
  return `${y1 === y2 ? y1 : `${y1}–${y2}`} г.р.`;
}

export function ageGroupFor(settings, by, year) {
  const b = Number(by);
  if (!Number.isFinite(b) || !settings || !Array.isArray(settings.ages)) return null;
  for (const g of settings.ages) {
    if (!g) continue;
    if (g.y1 !== undefined && g.y1 !== null && g.y1 !== '') {
      if (g.y1 <= b && b <= g.y2) return g.id;
    } else if (isInt(year) && g.min <= year - b && year - b <= g.max) return g.id;
  }
  return null;
}

const findGroup = (settings, id) =>
  (settings && Array.isArray(settings.ages) ? settings.ages.find((g) => g && g.id === id) : null) || null;

export function weightFor(settings, ageId, g, kg) {
  const grp = findGroup(settings, ageId);
  const wt = Number(kg);
  if (!grp || kg === null || kg === undefined || kg === '' || !Number.isFinite(wt)) return null;
  let list = g === 'x' ? (grp.x && grp.x.length ? grp.x : grp.m) : g === 'm' || g === 'f' ? grp[g] : null;
  if (!Array.isArray(list)) return null;
  list = list.map((c) => String(c).trim());
  const limits = list.filter((c) => !c.endsWith('+') && c !== '' && Number.isFinite(Number(c)))
    .sort((p, q) => Number(p) - Number(q));
  const hit = limits.find((c) => Number(c) >= wt);
  if (hit !== undefined) return hit;
  return list.find((c) => c.endsWith('+')) || null;
}

// True when the athlete's age group still exists: athletes of a deleted group wait for
// re-assignment and enter no category in the meantime.
export const hasAgeGroup = (settings, ageId) => !!findGroup(settings, ageId);

export function weightLabel(cls) {
  const c = String(cls == null ? '' : cls).trim();
  return c.endsWith('+') ? `св. ${c.slice(0, -1)} кг` : `до ${c} кг`;
}

// Category id; a games category carries the game key ("s1", "s2") after a hyphen.
export function catId(ageId, g, cls, stage) {
  const id = [ageId, g, String(cls).replace(/\+/g, 'p')].join('_');
  return stage ? `${id}-${stage}` : id;
}

export function normWeight(text) {
  const t = String(text == null ? '' : text);
  const m = t.match(/\d+(?:[.,]\d+)?/);
  if (!m) return '';
  return m[0].replace(',', '.') + (/\+|св/i.test(t) ? '+' : '');
}

export function genderOf(text) {
  const t = String(text == null ? '' : text).trim().toLowerCase();
  if (!t) return null;
  if (/^(mix|микс|смеш)/.test(t) || /^[xх](?![a-zа-яё])/.test(t)) return 'x';
  if (/^[ждf]/.test(t) || t.includes('юниорк')) return 'f';
  if (/^[мюm]/.test(t)) return 'm';
  return null;
}

const pad2 = (n) => String(n).padStart(2, '0');

export function parseDob(text) {
  const t = String(text == null ? '' : text).trim();
  let y; let mo; let d;
  let m = t.match(/^(\d{4})-(\d{1,2})-(\d{1,2})$/);
  if (m) [, y, mo, d] = m;
  else if ((m = t.match(/^(\d{1,2})[./-](\d{1,2})[./-](\d{4})$/))) [, d, mo, y] = m;
  else return null;
  y = +y; mo = +mo; d = +d;
  if (y < 1920 || mo < 1 || mo > 12 || d < 1) return null;
  const days = new Date(Date.UTC(y, mo, 0)).getUTCDate();
  if (d > days) return null;
  return `${y}-${pad2(mo)}-${pad2(d)}`;
}

export function fmtDob(a) {
  const m = a && typeof a.dob === 'string' ? a.dob.match(/^(\d{4})-(\d{2})-(\d{2})$/) : null;
  if (m) return `${m[3]}.${m[2]}.${m[1]}`;
  return a && a.by ? String(a.by) : '';
}

export function shortName(full) {
  const words = String(full == null ? '' : full).trim().split(/\s+/).filter(Boolean);
  if (words.length >= 2) return `${words[0]} ${words[1][0]}.`;
  return words[0] || '';
}

// Re-assignment of one athlete after the groups changed. The hand-chosen age group stays
// unless `force` (a sport switch). Returns the athlete itself when nothing changes.
export function regroupAthlete(a, settings, year, force) {
  const keep = a.ageManual && !force;
  const age = keep ? (a.age == null ? null : a.age) : ageGroupFor(settings, a.by, year);
  const kg = typeof a.kg === 'number' ? a.kg : null;
  const cat = age && kg !== null ? weightFor(settings, age, a.g, kg) : null;
  const status = a.status === 'out' ? 'out' : cat ? 'ok' : 'reg';
  const manual = keep ? !!a.ageManual : false;
  if ((a.age == null ? null : a.age) === age && (a.cat == null ? null : a.cat) === cat
      && a.status === status && !!a.ageManual === manual) return a;
  const b = copy(a);
  b.age = age; b.cat = cat; b.ageManual = manual; b.status = status;
  return b;
}
