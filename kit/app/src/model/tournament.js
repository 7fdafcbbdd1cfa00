// Changes to the tournament settings: creating a tournament, the settings form, the age
// groups and the sport switch. Pure functions of their arguments; screens write the results.
import JE from './je.js';

/** Reads a number typed with a decimal point or comma; NaN when it is not one. */
export function num(text) {
  const t = String(text == null ? '' : text).trim().replace(',', '.');
  return t === '' ? NaN : Number(t);
}

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const wholeIn = (text, lo, hi, dflt) => { const v = num(text); return Number.isFinite(v) ? clamp(Math.round(v), lo, hi) : dflt; };

/** A new tournament of a sport: the defaults with the starting groups, this device as main, today's date. */
export function newTournament(sport, year, today, deviceId) {
  const s = JE.DEFAULT_SETTINGS(year, sport);
  s.ages = JE.startingAges(sport, year);
  s.adminId = deviceId;
  s.date = today;
  return s;
}

export const DEFAULT_CIRCLE = { clean: [0, 4], pts: [1, 3], small: [2, 3], min: [2.5, 3] };
export const samboCircle = () => JE.SAMBO_CIRCLE || DEFAULT_CIRCLE;

/**
 * Saving «Положение о турнире». `f` maps field names to the typed text. Out-of-range
 * numbers are clamped, unreadable ones fall back to the defaults: the form never refuses.
 */
export function applySettingsForm(doc, f) {
  const s = { ...doc };
  const sport = JE.sportOf(doc);
  const has = (k) => Object.prototype.hasOwnProperty.call(f, k);
  for (const k of ['name', 'date']) if (has(k)) s[k] = String(f[k]).trim();
  for (const k of ['place', 'address', 'venueRep', 'orgName', 'orgRep']) if (has(k)) s[k] = String(f[k]).trim();
  s.days = wholeIn(f.days, 1, 30, 1);
  s.tatami = wholeIn(f.tatami, 1, 8, 1);
  s.tatamiSet = true;
  s.rrMax = wholeIn(f.rrMax, 2, 5, 5);
  const rest = num(f.minRest);
  s.minRest = Number.isFinite(rest) ? clamp(rest, 0, 60) : 0;
  const gap = num(f.gap);
  s.gap = Number.isFinite(gap) ? clamp(gap, 0, 10) : 0.5;
  if (has('teamPts')) s.teamPts = String(f.teamPts);
  const pts = { ippon: 10, waza: 7, yuko: 5, ...(doc.pts || {}) };
  const shown = sport === 'games' ? ['ippon', 'yuko'] : sport === 'judo' ? ['ippon', 'waza', 'yuko'] : [];
  for (const k of shown) { const v = num(f[`pts_${k}`]); pts[k] = Number.isFinite(v) ? v : 0; }
  s.pts = pts;
  if (sport === 'sambo') {
    const dflt = samboCircle();
    const circle = {};
    for (const k of Object.keys(dflt)) {
      circle[k] = [0, 1].map((i) => { const v = num(f[`circle_${k}_${i}`]); return Number.isFinite(v) ? v : dflt[k][i]; });
    }
    s.circle = circle;
  }
  return s;
}

const splitList = (t) => String(t == null ? '' : t).split(',').map((x) => x.trim()).filter(Boolean);

/**
 * Saving the age groups from the editor's rows ({y1, y2, start, m, f, x, time, gs} as typed),
 * one per group shown. Fields the editor does not show (or a row leaves out) are kept.
 */
export function agesFromRows(ages, rows) {
  return ages.map((g, i) => {
    const r = rows[i] || {};
    const out = { ...g };
    const a = num(r.y1); const b = num(r.y2);
    const ys = [a, b].filter(Number.isFinite).map(Math.round);
    if (ys.length) { out.y1 = Math.min(...ys); out.y2 = Math.max(...ys); }
    if ('time' in r) { const t = Math.round(num(r.time) * 60); out.time = Number.isFinite(t) && t > 0 ? t : 240; }
    if ('gs' in r) { const gs = Math.round(num(r.gs) * 60); out.gs = Number.isFinite(gs) && gs > 0 ? gs : 0; }
    if ('m' in r) out.m = splitList(r.m);
    if ('f' in r) out.f = splitList(r.f);
    if ('x' in r) out.x = splitList(r.x);
    if ('start' in r) out.start = /^\d{2}:\d{2}$/.test(String(r.start)) ? r.start : '';
    return out;
  });
}

const firstYear = (g, year) => { const ys = JE.groupYears(g, year); return ys ? ys[0] : Infinity; };
const byYoungest = (ages, year) => ages.slice().sort((p, q) => firstYear(q, year) - firstYear(p, year));

/**
 * The group "+ Добавить возраст" adds, or null when a games tournament already has its
 * three groups. Default groups come first (the first one older than every group present,
 * else the last left); beyond them, a copy of the oldest group two birth years older.
 */
export function nextAgeGroup(s, year, newId) {
  const sport = JE.sportOf(s);
  const ages = s.ages || [];
  if (sport === 'games' && ages.length >= JE.GAMES_MAX_AGES) return null;
  const present = new Set(ages.map((g) => g.id));
  const pool = (sport === 'games' ? JE.GAMES_EXTRA : JE.defaultAges(sport)).filter((g) => !present.has(g.id));
  const earliest = Math.min(...ages.map((g) => firstYear(g, year)));
  if (pool.length) {
    const pick = pool.find((g) => year - g.max < earliest) || pool[pool.length - 1];
    const g = JSON.parse(JSON.stringify(pick));
    return { ...g, y1: year - g.max, y2: year - g.min, name: JE.groupName({ y1: year - g.max, y2: year - g.min }, year) };
  }
  const oldest = ages.reduce((o, g) => (firstYear(g, year) < firstYear(o, year) ? g : o), ages[0]);
  const y1 = firstYear(oldest, year);
  const g = JSON.parse(JSON.stringify(oldest));
  return { ...g, id: newId, y1: y1 - 2, y2: y1 - 1, start: '', name: JE.groupName({ y1: y1 - 2, y2: y1 - 1 }, year) };
}

/** The ages list with a group added, youngest first. */
export const withAgeGroup = (ages, g, year) => byYoungest([...ages, g], year);

/** The settings of a sport switch: the sport and its starting groups; everything else stays. */
export function switchedSettings(doc, sport, year) {
  return { ...doc, sport, ages: JE.startingAges(sport, year) };
}
