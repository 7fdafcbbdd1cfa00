// Athlete helpers shared by every screen that lists or changes athletes.
import JE from './je.js';

const collator = new Intl.Collator('ru');

/** The athletes of a map, sorted by name in Russian collation. */
export function sortedAthletes(map) {
  return Object.values(map || {}).filter(Boolean)
    .sort((a, b) => collator.compare(String(a.name || ''), String(b.name || '')));
}

const rand36 = (n, rnd) => { let s = ''; for (let i = 0; i < n; i++) s += Math.floor(rnd() * 36).toString(36); return s; };

/** "a" + time in base 36 + random base-36 characters (5 from a form, 7 from a list import). */
export function newAthleteId(now = Date.now(), rnd = Math.random, extra = 0) {
  return `a${now.toString(36)}${rand36(5 + extra, rnd)}`;
}

/**
 * The writes that re-assign athletes to age groups and weight classes after the groups
 * changed (`force`: a sport switch drops the hand-chosen groups). `s` are the effective
 * settings that will hold; unchanged athletes give no write.
 */
export function recomputeGroups(s, force, athletes, year) {
  const out = [];
  for (const a of Object.values(athletes || {})) {
    if (!a) continue;
    const b = JE.regroupAthlete(a, s, year, !!force);
    if (b !== a) out.push({ col: 'athletes', id: a.id, doc: b });
  }
  return out;
}

/** Whether the athlete can enter a category now: admitted, weighed into a class of a group that exists. */
export const inCategory = (s, a) => !!(a && a.status === 'ok' && a.cat && a.age && JE.hasAgeGroup(s, a.age));
