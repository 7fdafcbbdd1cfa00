// Match counts of categories and their spread over the mats.
import { sportOf, catId, hasAgeGroup } from './sports.js';
import { buildDraw } from './draw.js';
import { resolver } from './resolver.js';
import { drawCategory } from './draw-cats.js';
import { sameMembers } from './draw-core.js';

// At most this many provisional results are given while counting.
const SIM_LIMIT = 2000;

// A bare stored document carries no roster: its athletes are found by their category.
function rosterOf(category, athletes, settings) {
  if (Array.isArray(category.roster)) return category.roster;
  const want = category.base || category.id;
  return Object.entries(athletes || {})
    .filter(([, a]) => a && a.status === 'ok' && a.cat && a.age && hasAgeGroup(settings, a.age)
      && catId(a.age, a.g, a.cat) === want)
    .map(([key, a]) => a.id || key);
}

const doneCount = (r) => Object.values(r.st).filter((s) => s.status === 'done').length;

// {all, left}: the matches that will actually be fought, and those not fought yet.
// The draw is played out with provisional results; the athlete in the earlier slot
// always wins, so results are transitive and every group resolves by wins alone.
export function matchCount(category, settings, athletes) {
  const cat = category || {};
  const roster = rosterOf(cat, athletes, settings);
  if (roster.length < 2) return { all: 0, left: 0 };
  let sim;
  if (cat.drawnAt && sameMembers(cat.ath, roster)) {
    sim = { ...cat, matches: (cat.matches || []).map((m) => ({ ...m })) };
  } else {
    const key = sportOf(settings) === 'games' ? 'fours' : cat.sysChoice || cat.system || 'auto';
    const d = buildDraw(roster.map((id) => ({ id, club: '', seed: 0 })), key, settings, () => 0.5);
    sim = { ...cat, ...d, manualOrder: {}, placeFix: {} };
  }
  const rank = new Map();
  (sim.slots || []).forEach((id, i) => { if (!rank.has(id)) rank.set(id, i); });
  const at = (id) => (rank.has(id) ? rank.get(id) : Infinity);

  let r = resolver(sim, settings);
  const before = doneCount(r);
  for (let given = 0; given < SIM_LIMIT;) {
    const ready = sim.matches.filter((m) => r.st[m.id] && r.st[m.id].status === 'ready');
    if (!ready.length) {
      // A real tie the secretary has not settled yet will be settled: take the order
      // as it stands, so the matches after the group are counted too.
      const tied = Object.keys(sim.groups || {}).filter((g) => r.group(g).complete && r.group(g).unresolved);
      if (!tied.length) break;
      sim.manualOrder = { ...sim.manualOrder };
      for (const g of tied) sim.manualOrder[g] = r.group(g).rows.map((x) => x.id);
      r = resolver(sim, settings);
      continue;
    }
    // A result depends only on the two sides, so all ready matches can take theirs
    // at once; the outcome is that of giving them one by one.
    for (const m of ready.slice(0, SIM_LIMIT - given)) {
      const s = r.st[m.id];
      m.res = { aId: s.a, bId: s.b, win: at(s.a) <= at(s.b) ? 'a' : 'b', type: 'ippon', sec: 0 };
      given += 1;
    }
    r = resolver(sim, settings);
  }
  const all = doneCount(r);
  return { all, left: all - before };
}

// units: loads (numbers or {load}); the heaviest first, each to the least loaded mat
// (the lowest number on ties). → {mat: mat of each unit (0 without load), loads}.
export function spreadMats(units, mats) {
  const n = Math.max(1, Math.floor(Number(mats)) || 1);
  const loadOf = (u) => Number(u && typeof u === 'object' ? u.load : u) || 0;
  const list = (units || []).map(loadOf);
  const loads = new Array(n).fill(0);
  const mat = list.map(() => 0);
  const order = list.map((_, i) => i).filter((i) => list[i] > 0).sort((x, y) => list[y] - list[x] || x - y);
  for (const i of order) {
    let k = 0;
    for (let j = 1; j < n; j++) if (loads[j] < loads[k]) k = j;
    mat[i] = k + 1;
    loads[k] += list[i];
  }
  return { mat, loads };
}

const matsOf = (settings) => Math.max(1, Math.floor(Number(settings && settings.tatami)) || 1);
// The document to write: the derived fields dropped. Unchanged parts are shared with the
// category read, as documents are never edited in place.
const docOf = ({ stale, title, roster, ...doc }) => doc;
const moved = (before, after) => before.tatami !== after.tatami || before.order !== after.order;

// Units of the spread: in games both games of one weight go together.
function unitsOf(categories, games) {
  const units = new Map();
  categories.forEach((c, pos) => {
    const key = games && c.base ? `b:${c.base}` : `c:${c.id}`;
    if (!units.has(key)) units.set(key, []);
    units.get(key).push({ c, pos });
  });
  return [...units.values()];
}

// Spread over the mats by match counts. categories: the category list in its order.
// → {list: the categories with their new mats and orders, writes: changed documents, loads}.
export function spreadCategories(categories, settings, athletes) {
  const games = sportOf(settings) === 'games';
  const units = unitsOf(categories, games);
  const loads = units.map((u) => u.reduce((sum, { c }) => sum
    + (rosterOf(c, athletes, settings).length >= 2 ? matchCount(c, settings, athletes).all : 0), 0));
  const spread = spreadMats(loads, matsOf(settings));
  const list = categories.slice();
  units.forEach((u, i) => {
    for (const { c, pos } of u) {
      if (spread.mat[i]) {
        const order = pos + 1 + (games && c.stage === 's2' ? 1000 : 0);
        list[pos] = { ...c, tatami: spread.mat[i], order };
      } else if (c.tatami) list[pos] = { ...c, tatami: 0 };
    }
  });
  const writes = list.filter((c, i) => moved(categories[i], c)).map(docOf);
  return { list, writes, loads: spread.loads };
}

const hasResults = (c) => (c.matches || []).some((m) => m && m.res);

// Draw every category that needs it, then (when nothing has been fought yet) spread
// them over the mats. → {drawn: number drawn, writes: changed documents, loads}.
export function drawAll(categories, settings, athletes, random, now) {
  const roster = (c) => rosterOf(c, athletes, settings);
  const stale = (c) => !!c.drawnAt && !sameMembers(c.ath, roster(c));
  const due = (c) => roster(c).length > 0 && (!c.drawnAt || (stale(c) && !hasResults(c)));
  const todo = categories.map(due);
  const drawn = todo.filter(Boolean).length;
  if (!drawn) return { drawn: 0, writes: [], loads: null };
  const mats = matsOf(settings);
  const loads = new Array(mats).fill(0);
  let list = categories.map((c, pos) => {
    const x = todo[pos] ? { ...c, ...drawCategory(c, settings, athletes, random, now), stale: false } : c;
    let tatami = x.tatami;
    if (!(tatami > 0)) {
      let k = 0;
      for (let j = 1; j < mats; j++) if (loads[j] < loads[k]) k = j;
      tatami = k + 1;
    }
    if (tatami <= mats) loads[tatami - 1] += (x.matches || []).length || roster(x).length;
    return { ...x, tatami, order: pos + 1 };
  });
  let final = loads;
  if (!list.some(hasResults)) {
    const s = spreadCategories(list, settings, athletes);
    list = s.list;
    final = s.loads;
  }
  const writes = list.filter((c, i) => todo[i] || moved(categories[i], c)).map(docOf);
  return { drawn, writes, loads: final };
}
