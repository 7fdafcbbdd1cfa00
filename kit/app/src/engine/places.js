// Places: circle points of a win, the ranking of a round-robin group with its
// tie-breaks, the places of every system, hand corrections and the team standing.
import { sportOf } from './sports.js';
import { EMPTY, UNK } from './draw-core.js';
import { resolver } from './resolver.js';
import { winTypes } from './board-wins.js';

const real = (id) => typeof id === 'string' && id !== '' && id !== EMPTY && id !== UNK;
const num = (v, dflt) => (typeof v === 'number' && Number.isFinite(v) ? v : dflt);

const PTS = { ippon: 10, waza: 7, yuko: 5 };

// Circle points of the winner (judo, games); the loser gets nothing.
export function pointsOf(res, settings) {
  if (!res) return 0;
  const p = (settings && settings.pts) || {};
  const t = res.type;
  if (t === 'waza' || t === 'adv') return num(p.waza, PTS.waza);
  if (['yuko', 'hantei', 'points', 'act', 'warn'].includes(t)) return num(p.yuko, PTS.yuko);
  return num(p.ippon, PTS.ippon);
}

// Sambo circle points [to the winner, to the loser]; fewer is better.
export const SAMBO_CIRCLE = Object.freeze({
  clean: Object.freeze([0, 4]), pts: Object.freeze([1, 3]),
  small: Object.freeze([2, 3]), min: Object.freeze([2.5, 3]),
});

const CLEAN = ['chist', 'sub', 'adv', 'hansoku', 'snyat', 'fusen', 'kiken'];
const warnPts = (w) => { const n = Number(w) || 0; return n >= 3 ? 3 : n === 2 ? 1 : 0; };
const hasThrows = (s) => !!s && ['p4', 'p2', 'p1'].some((k) => k in s);
const total = (s, other) => 4 * (Number(s.p4) || 0) + 2 * (Number(s.p2) || 0) + (Number(s.p1) || 0)
  + (Number(s.hold) || 0) + warnPts(other && other.w);

export function circleOf(settings) {
  const own = (settings && settings.circle) || {};
  const out = {};
  for (const k of Object.keys(SAMBO_CIRCLE)) {
    const v = own[k];
    out[k] = Array.isArray(v) && v.length === 2 && v.every((x) => typeof x === 'number' && Number.isFinite(x))
      ? v.slice() : SAMBO_CIRCLE[k].slice();
  }
  return out;
}

export function samboCirclePts(res, settings) {
  const c = circleOf(settings);
  const t = res && res.type;
  if (CLEAN.includes(t)) return c.clean;
  if (t === 'points') {
    if (!hasThrows(res.a) || !hasThrows(res.b)) return c.pts;
    const d = Math.abs(total(res.a, res.b) - total(res.b, res.a));
    return d >= 4 ? c.pts : d >= 1 ? c.small : c.min;
  }
  return c.min;
}

// Ranking of one round-robin group. `status` is the resolver's status of a match id.
export function rankGroup(category, settings, name, status) {
  const sport = sportOf(settings);
  const slots = category.slots || [];
  const ids = [];
  for (const i of (category.groups && category.groups[name]) || []) {
    if (real(slots[i]) && !ids.includes(slots[i])) ids.push(slots[i]);
  }
  const row = {}, types = {}, secs = {};
  for (const id of ids) { row[id] = { id, wins: 0, pts: 0, played: 0 }; types[id] = {}; secs[id] = 0; }
  const inGroup = (category.matches || []).filter((m) => m && m.group === name);
  const counted = inGroup.filter((m) => !m.tb);
  const done = (m) => { const s = status(m.id); return s && s.status === 'done' ? s : null; };
  const complete = counted.length > 0 && counted.every((m) => done(m));

  for (const m of counted) {
    const s = done(m);
    if (!s || !row[s.winner] || !row[s.loser]) continue;
    const w = row[s.winner], l = row[s.loser];
    w.wins += 1; w.played += 1; l.played += 1;
    if (sport === 'sambo') {
      const [pw, pl] = samboCirclePts(m.res, settings);
      w.pts += pw; l.pts += pl;
    } else w.pts += pointsOf(m.res, settings);
    const t = m.res && m.res.type;
    types[s.winner][t] = (types[s.winner][t] || 0) + 1;
    secs[s.winner] += Number(m.res && m.res.sec) || 0;
  }

  const better = sport === 'sambo'
    ? (x, y) => row[x].pts - row[y].pts || row[y].wins - row[x].wins
    : (x, y) => row[y].wins - row[x].wins || row[y].pts - row[x].pts;
  let order = ids.slice().sort(better);
  const ties = [];

  if (complete) {
    // The latest done match of a pair decides, tie-break matches included.
    const h2h = new Map();
    const key = (x, y) => (x < y ? `${x}\n${y}` : `${y}\n${x}`);
    for (const m of inGroup) { const s = done(m); if (s) h2h.set(key(s.winner, s.loser), s.winner); }
    const winnerOf = (x, y) => h2h.get(key(x, y)) || null;
    const kinds = winTypes(sport);
    const quality = (x, y) => {
      for (const k of kinds) { const d = (types[y][k] || 0) - (types[x][k] || 0); if (d) return d; }
      return secs[x] - secs[y];
    };
    const orderRun = (run) => {
      if (run.length < 2) return run;
      if (sport !== 'games' && run.some((x, i) => run.slice(i + 1).some((y) => !winnerOf(x, y)))) {
        ties.push(run.slice()); return run;
      }
      if (run.length === 2) {
        const [x, y] = run;
        const w = winnerOf(x, y);
        if (w) return w === x ? [x, y] : [y, x];
        const q = quality(x, y);
        if (q) return q < 0 ? [x, y] : [y, x];
        ties.push(run.slice()); return run;
      }
      const mini = new Map(run.map((x) => [x, run.filter((y) => y !== x && winnerOf(x, y) === x).length]));
      const levels = [...new Set(mini.values())].sort((p, q) => q - p);
      if (levels.length > 1) return levels.flatMap((v) => orderRun(run.filter((x) => mini.get(x) === v)));
      const sorted = run.slice().sort(quality);
      const parts = [];
      for (const x of sorted) {
        const last = parts[parts.length - 1];
        if (last && quality(last[0], x) === 0) last.push(x); else parts.push([x]);
      }
      if (parts.length === 1) { ties.push(run.slice()); return run; }
      return parts.flatMap(orderRun);
    };
    const out = [];
    for (let i = 0; i < order.length;) {
      let j = i + 1;
      while (j < order.length && row[order[j]].wins === row[order[i]].wins && row[order[j]].pts === row[order[i]].pts) j++;
      out.push(...orderRun(order.slice(i, j)));
      i = j;
    }
    order = out;
  }

  const manual = category.manualOrder && category.manualOrder[name];
  if (complete && Array.isArray(manual) && manual.length) {
    // Athletes the hand order does not name keep their computed order after it.
    const listed = manual.filter((id, i) => row[id] && manual.indexOf(id) === i);
    order = [...listed, ...order.filter((id) => !listed.includes(id))];
    ties.length = 0;
  }
  return { rows: order.map((id) => row[id]), complete, unresolved: ties.length > 0, ties };
}

const DRAWN = new Set(['solo', 'rr', 'groups', 'fours', 'ko', 'repf', 'repfin', 'repq', 'bo3']);
const OLYMPIC = new Set(['ko', 'repf', 'repfin', 'repq']);

function computed(cat, settings, r) {
  const system = cat.system;
  const slots = (cat.slots || []).filter(real);
  const places = new Map();
  const give = (id, place, extra) => {
    if (!real(id) || !(place >= 1)) return;
    const old = places.get(id);
    if (!old || place < old.place) places.set(id, { id, place, ...extra });
  };
  if (!DRAWN.has(system) || !slots.length) return { finished: false, places };
  if (system === 'solo') { give(slots[0], 1); return { finished: true, places }; }

  let finished = true;
  const matches = (cat.matches || []).filter((m) => m && m.id);
  for (const m of matches) {
    const s = r.st[m.id];
    if (!s) continue;
    if (s.status === 'pending' || s.status === 'ready') finished = false;
    else if (s.status === 'done') { give(s.winner, m.placeW); give(s.loser, m.placeL); }
    else if (s.status === 'bye') give(s.winner, m.placeW);
  }

  const games = sportOf(settings) === 'games';
  for (const name of Object.keys(cat.groups || {})) {
    const g = r.group(name);
    if (!g.complete || g.unresolved) { finished = false; continue; }
    const ids = g.rows.map((x) => x.id);
    if (system === 'groups') { give(ids[2], 5); give(ids[3], 7); continue; }
    const extra = system === 'fours' ? { group: name } : {};
    const sub = games && ids.length >= 4;
    ids.forEach((id, i) => {
      if (sub && i >= 2) give(id, 3, { ...extra, sub: i - 1 });
      else give(id, i + 1, extra);
    });
  }

  if (system === 'bo3') {
    const wins = new Map();
    for (const m of matches) {
      const s = r.st[m.id];
      if (s && s.status === 'done') wins.set(s.winner, (wins.get(s.winner) || 0) + 1);
    }
    const champ = slots.find((id) => wins.get(id) >= 2);
    if (champ) { give(champ, 1); slots.forEach((id) => { if (id !== champ) give(id, 2); }); }
  }

  if (OLYMPIC.has(system) && finished) {
    // The rest by how far they went: the round they lost in, or above every round
    // the repechage they reached (longer chains higher).
    const chain = new Map();
    const chainLen = (m) => {
      if (chain.has(m.id)) return chain.get(m.id);
      chain.set(m.id, 0);
      let n = 0;
      for (const ref of [m.a, m.b]) {
        const prev = ref && ref.t === 'w' ? r.byId[ref.m] : null;
        if (prev && typeof prev.round !== 'number') n = Math.max(n, 1 + chainLen(prev));
      }
      chain.set(m.id, n);
      return n;
    };
    const reach = new Map();
    for (const m of matches) {
      const s = r.st[m.id];
      if (!s || s.status !== 'done') continue;
      const v = typeof m.round === 'number' ? m.round : 100 + chainLen(m);
      if (!reach.has(s.loser) || reach.get(s.loser) < v) reach.set(s.loser, v);
    }
    const rest = slots.filter((id) => !places.has(id))
      .sort((x, y) => (reach.has(y) ? reach.get(y) : -1) - (reach.has(x) ? reach.get(x) : -1));
    let next = places.size + 1;
    for (let i = 0; i < rest.length;) {
      let j = i + 1;
      const v = reach.get(rest[i]);
      while (j < rest.length && reach.get(rest[j]) === v) j++;
      for (let k = i; k < j; k++) give(rest[k], next);
      next += j - i;
      i = j;
    }
  }
  return { finished, places };
}

const byPlace = (x, y) => {
  const gx = x.group || '', gy = y.group || '';
  if (gx !== gy) return gx < gy ? -1 : 1;
  return x.place - y.place || (x.sub || 0) - (y.sub || 0);
};

function rowsOf(cat, places) {
  const order = (cat.slots || []).filter(real);
  return order.filter((id, i) => places.has(id) && order.indexOf(id) === i)
    .map((id) => places.get(id)).sort(byPlace);
}

// Places of a category: { finished, rows: [{id, place, group?, sub?}] }.
export function computePlaces(category, settings, r) {
  const cat = category || {};
  const res = r || resolver(cat, settings);
  const { finished, places } = computed(cat, settings, res);
  const fix = cat.placeFix || {};
  for (const id of Object.keys(fix)) {
    const p = Number(fix[id]);
    const row = places.get(id);
    if (!row || !Number.isInteger(p) || p < 1 || p === row.place) continue;
    const { sub, ...rest } = row;
    places.set(id, { ...rest, place: p });
  }
  return { finished, rows: rowsOf(cat, places) };
}

// The category with `placeFix` holding the wanted places that differ from the computed
// ones (an empty map returns every place to the computation).
export function fixPlaces(category, settings, wanted) {
  const base = computePlaces({ ...category, placeFix: {} }, settings);
  const fix = {};
  for (const row of base.rows) {
    const p = Number(wanted && wanted[row.id]);
    if (Number.isInteger(p) && p >= 1 && p !== row.place) fix[row.id] = p;
  }
  if (JSON.stringify(fix) === JSON.stringify(category.placeFix || {})) return category;
  const out = JSON.parse(JSON.stringify(category));
  out.placeFix = fix;
  return out;
}

// A tie-break match between two athletes of a group; it counts only as head-to-head.
export function addTieBreak(category, group, idA, idB) {
  const out = JSON.parse(JSON.stringify(category));
  out.matches = out.matches || [];
  out.matches.push({
    id: `m${out.matches.length + 1}`, stage: 'group', group, tb: true, label: 'Контрольная схватка',
    a: { t: 'a', id: idA }, b: { t: 'a', id: idB }, res: null,
  });
  return out;
}

// Games: a second-game category waits while the first game of the same weight has
// athletes and is not both drawn and finished.
export function stageHeld(category, categories, settings) {
  if (!category || category.stage !== 's2' || sportOf(settings) !== 'games') return false;
  const first = (categories || []).find((c) => c && c.stage === 's1' && c.base === category.base);
  if (!first || !(first.roster || first.ath || []).length) return false;
  return !(first.drawnAt && computePlaces(first, settings).finished);
}

// The team points table, "1:7, 2:5, 3:3, 5:1" → Map(place → points).
export function readTeamPts(text) {
  const table = new Map();
  for (const pair of String(text == null ? '' : text).split(',')) {
    const [p, v] = pair.split(':');
    const place = Number(String(p == null ? '' : p).trim());
    if (!Number.isFinite(place) || place === 0 || String(p).trim() === '') continue;
    const pts = Number(String(v == null ? '' : v).trim().replace(',', '.'));
    table.set(place, Number.isFinite(pts) ? pts : 0);
  }
  return table;
}

const NO_CLUB = 'Без клуба';
const ru = new Intl.Collator('ru');
const MEDAL = { 1: 'g', 2: 's', 3: 'b', 5: 'f' };

// Team standing over place-row lists: by points, then golds, silvers, bronzes, then name.
export function teamStandings(lists, athletes, teamPts) {
  const table = readTeamPts(teamPts);
  const teams = new Map();
  for (const rows of lists || []) {
    for (const row of rows || []) {
      const a = athletes && athletes[row.id];
      const club = String((a && a.club) || '').trim() || NO_CLUB;
      if (!teams.has(club)) teams.set(club, { club, g: 0, s: 0, b: 0, f: 0, pts: 0 });
      const t = teams.get(club);
      if (MEDAL[row.place]) t[MEDAL[row.place]] += 1;
      t.pts += table.get(row.place) || 0;
    }
  }
  return [...teams.values()].sort((x, y) => y.pts - x.pts || y.g - x.g || y.s - x.s || y.b - x.b
    || ru.compare(x.club, y.club));
}
