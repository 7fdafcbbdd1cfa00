// Effective settings: the one way screens read the tournament settings. The stored
// document is read with a few older values mended; nothing here is written back.
import E from './je.js';
import { S } from '../store/state.js';

/** The sport the page was built for ("games", "judo", "sambo"), or null. */
export function editionSport() {
  const k = typeof window !== 'undefined' ? window.__SPORT : null;
  return k && Object.prototype.hasOwnProperty.call(E.SPORTS, k) ? k : null;
}

/** The sport of new tournaments: the edition's, else judo. */
export const kitSport = () => editionSport() || 'judo';

export const currentYear = (now = Date.now()) => new Date(now).getFullYear();

/** Tournament year: the year of the settings' date, else the current year. */
export function yearOf(doc, now) {
  const m = doc && typeof doc.date === 'string' ? doc.date.match(/^(\d{4})-/) : null;
  return m ? +m[1] : currentYear(now);
}

const OLD_TEAM_PTS = new Set(['1:10,2:7,3:5,5:3,7:1', '1:10,2:7,3:5,5:3']);

/** Reads a stored settings document (pure: `year` is what the names are made with). */
export function effective(doc, year) {
  if (!doc) return E.DEFAULT_SETTINGS(year, kitSport());
  const s = { ...doc };
  const sport = E.sportOf(doc);
  if (s.tatami === 2 && !s.tatamiSet && sport !== 'games') s.tatami = 3;
  if (typeof s.teamPts === 'string' && OLD_TEAM_PTS.has(s.teamPts.replace(/\s/g, ''))) s.teamPts = E.DEFAULT_TEAM_PTS;
  let ages = Array.isArray(s.ages) ? s.ages.filter((g) => g && typeof g === 'object') : [];
  if (sport === 'games') ages = ages.slice(0, E.GAMES_MAX_AGES);
  s.ages = ages.map((g) => ({ ...g, name: E.groupName(g, year) }));
  return s;
}

let memo = { doc: undefined, year: 0, value: null };

/** Effective settings of the held tournament, recomputed only when the stored document changes. */
export function settings() {
  const year = yearOf(S.settings);
  if (memo.doc !== S.settings || memo.year !== year) memo = { doc: S.settings, year, value: effective(S.settings, year) };
  return memo.value;
}

/** The tournament's sport key. */
export const sport = () => E.sportOf(settings());
