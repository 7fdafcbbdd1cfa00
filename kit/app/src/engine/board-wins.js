// The ways a match can be won: keys, their order per sport, labels and short marks.

const LABELS = {
  ippon: 'Иппон', awasete: 'Вадза-ари авасэтэ иппон', waza: 'Вадза-ари', yuko: 'Юко',
  hansoku: 'Хансоку-макэ', fusen: 'Фусен-гачи', kiken: 'Кикен-гачи', hantei: 'Решение судей',
  chist: 'Чистая победа', sub: 'Болевой приём', adv: 'Преимущество 8 баллов', points: 'По баллам',
  act: 'По активности', warn: 'По предупреждениям', snyat: 'Снятие врачом',
  early: 'Досрочная победа (3 балла)',
};
const SHORT = {
  ippon: 'И', awasete: 'ВИ', waza: 'В', yuko: 'Ю', hansoku: 'Х', fusen: 'Ф', kiken: 'К', hantei: 'Р',
  chist: 'Ч', sub: 'Бл', adv: 'П8', points: 'Б', act: 'А', warn: 'Пр', snyat: 'СВ', early: 'Д',
};
// Sambo and the games name three of the ends in plain words.
const LABELS_SG = { hansoku: 'Дисквалификация соперника', fusen: 'Неявка соперника', kiken: 'Отказ соперника' };
const SHORT_SG = { fusen: 'НЯ', kiken: 'О' };

const ORDER = {
  judo: ['ippon', 'awasete', 'waza', 'yuko', 'hansoku', 'fusen', 'kiken', 'hantei'],
  sambo: ['chist', 'sub', 'adv', 'points', 'act', 'warn', 'snyat', 'hansoku', 'fusen', 'kiken', 'hantei'],
  games: ['early', 'points', 'warn', 'hantei', 'hansoku', 'fusen', 'kiken'],
};

/** Judo labels and marks of every key; sambo and games differ only where noted above. */
export const WIN = Object.freeze({ ...LABELS });
export const WIN_SHORT = Object.freeze({ ...SHORT });

const own = (o, k) => typeof k === 'string' && Object.prototype.hasOwnProperty.call(o, k);
const plainWords = (sport) => sport === 'sambo' || sport === 'games';

/** The sport's win types in their fixed order (also the round-robin tie-break order). */
export function winTypes(sport) {
  return (own(ORDER, sport) ? ORDER[sport] : ORDER.judo).slice();
}

export function winLabel(type, sport) {
  if (plainWords(sport) && own(LABELS_SG, type)) return LABELS_SG[type];
  return own(LABELS, type) ? LABELS[type] : '';
}

export function winShort(type, sport) {
  if (plainWords(sport) && own(SHORT_SG, type)) return SHORT_SG[type];
  return own(SHORT, type) ? SHORT[type] : '';
}
