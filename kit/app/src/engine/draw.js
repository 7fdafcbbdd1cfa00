// Draw systems: which system a category gets, and the draw itself (slots, matches,
// groups). Olympic brackets live in bracket-olympic.js, the resolver that tells the
// status of every match in resolver.js, the category list in draw-cats.js.
import { shuffle, clubOrder, seedOf, roundRobin, sameClub } from './draw-core.js';
import { olympicDraw } from './bracket-olympic.js';

export { EMPTY, UNK, shuffle, clubOrder, seedOrder, nextPow2, roundRobin } from './draw-core.js';
export { roundLabel } from './bracket-olympic.js';
export { resolver } from './resolver.js';
export * from './draw-cats.js';
export * from './draw-edit.js';

// The systems offered, in the order of the choice list.
export const SYSTEMS = Object.freeze({
  auto: 'Автовыбор по числу участников',
  rr: 'Круговая (2–5 участников)',
  groups: 'Смешанная система (6–8 участников)',
  fours: 'Круговая (по четвёркам)',
  ko: 'Олимпийская (без утешения)',
  repf: 'Олимпийская (с утешением от полуфиналиста)',
  repfin: 'Олимпийская (с утешением от финалистов)',
});

// Older stored categories may still carry these; they are never offered.
const LEGACY = { bo3: 'До двух побед', repq: 'Сетка с утешительными от 1/4 финала' };

export const systemLabel = (key) => SYSTEMS[key] || LEGACY[key] || '';

// The entry of the choice list that shows a stored key.
export const systemChoiceKey = (key) => (key === 'repq' ? 'repf' : key === 'bo3' ? 'auto' : key);

export const SEED_LABELS = Object.freeze({
  1: 'М1', 2: 'М2', 3: 'М3', 4: 'М4', 5: 'ПМ1', 6: 'ПМ2', 7: 'ПМ3', 8: 'ПМ4',
});

const CYR = { A: 'А', B: 'Б', C: 'В', D: 'Г', E: 'Д', F: 'Е', G: 'Ж', H: 'З', I: 'И', K: 'К' };

// Group names are Latin in the data and shown in Cyrillic.
export const groupLetter = (name) => CYR[name] || String(name == null ? '' : name);

const OLYMPIC = new Set(['ko', 'repf', 'repfin']);
export const isOlympic = (system) => OLYMPIC.has(system);

// The system that is actually drawn: impossible choices are corrected, not refused.
export function resolveSystem(key, n, settings) {
  const k = systemChoiceKey(key);
  if (n <= 1) return 'solo';
  if (k === 'groups') return n < 6 ? 'rr' : n > 8 ? 'repf' : 'groups';
  if (k === 'rr') return n > 5 ? 'repf' : 'rr';
  if (k === 'fours') return n <= 5 ? 'rr' : 'fours';
  if (OLYMPIC.has(k)) return k;
  const raw = settings ? settings.rrMax : undefined;
  const rrMax = raw === undefined || raw === null || raw === '' ? NaN : Number(raw);
  return n <= Math.min(5, Number.isFinite(rrMax) ? rrMax : 5) ? 'rr' : 'repf';
}

const slotRef = (i) => ({ t: 's', i });
const groupRef = (g, p) => ({ t: 'g', g, p });
const winRef = (m) => ({ t: 'w', m });

// Seeded entries by seed, then the others in club order.
const placingOrder = (entries, random) => [
  ...entries.filter((e) => seedOf(e) > 0).sort((x, y) => seedOf(x) - seedOf(y)),
  ...clubOrder(entries.filter((e) => seedOf(e) === 0), random),
];

function matchList() {
  const matches = [];
  const add = (fields) => {
    const id = `m${matches.length + 1}`;
    matches.push({ id, ...fields, res: null });
    return id;
  };
  return { matches, add };
}

function roundRobinDraw(entries, random) {
  const slots = shuffle(entries, random).map((e) => e.id);
  const { matches, add } = matchList();
  for (const [x, y] of roundRobin(slots.length).flat()) {
    add({ stage: 'rr', group: 'all', label: 'Круговая', a: slotRef(x), b: slotRef(y) });
  }
  return { slots, matches, groups: { all: slots.map((_, i) => i) } };
}

// Two groups, semifinals crosswise (A1–B2, B1–A2) and the final.
function mixedDraw(entries, random) {
  const sizeA = Math.ceil(entries.length / 2);
  const sizeB = entries.length - sizeA;
  const A = [], B = [];
  const mates = (list, e) => list.filter((x) => sameClub(x, e)).length;
  for (const e of placingOrder(entries, random)) {
    const ca = mates(A, e), cb = mates(B, e);
    let toA = ca !== cb ? ca < cb : A.length <= B.length;
    if (toA && A.length >= sizeA) toA = false;
    else if (!toA && B.length >= sizeB) toA = true;
    (toA ? A : B).push(e);
  }
  const slots = [...A, ...B].map((e) => e.id);
  const { matches, add } = matchList();
  const groupMatches = (name, offset, size) => {
    for (const [x, y] of roundRobin(size).flat()) {
      add({ stage: 'group', group: name, label: `Группа ${name}`, a: slotRef(offset + x), b: slotRef(offset + y) });
    }
  };
  groupMatches('A', 0, A.length);
  groupMatches('B', A.length, B.length);
  const semi = { stage: 'semi', label: 'Полуфинал', placeL: 3 };
  const s1 = add({ ...semi, a: groupRef('A', 1), b: groupRef('B', 2) });
  const s2 = add({ ...semi, a: groupRef('B', 1), b: groupRef('A', 2) });
  add({ stage: 'final', label: 'Финал', a: winRef(s1), b: winRef(s2), placeW: 1, placeL: 2 });
  const groups = {
    A: A.map((_, i) => i),
    B: B.map((_, i) => A.length + i),
  };
  return { slots, matches, groups };
}

const fourName = (i) => (i < 26 ? String.fromCharCode(65 + i) : `G${i + 1}`);

// Rounds of one group: a group of four has its own fixed rounds, any other size the
// circle schedule cut into rounds of ⌊size / 2⌋ matches.
function groupRounds(size) {
  if (size === 4) return [[[0, 1], [2, 3]], [[0, 2], [3, 1]], [[0, 3], [1, 2]]];
  const flat = roundRobin(size).flat();
  const per = Math.max(1, Math.floor(size / 2));
  const rounds = [];
  for (let i = 0; i < flat.length; i += per) rounds.push(flat.slice(i, i + per));
  return rounds;
}

// Round robins in groups of about four; each group is placed on its own.
function foursDraw(entries, random) {
  const n = entries.length;
  const g = Math.ceil(n / 4);
  const sizes = Array.from({ length: g }, (_, i) => Math.floor(n / g) + (i < n % g ? 1 : 0));
  const members = sizes.map(() => []);
  for (const e of placingOrder(entries, random)) {
    let best = -1, bestKey = null;
    members.forEach((list, i) => {
      if (list.length >= sizes[i]) return;
      const key = [list.filter((x) => sameClub(x, e)).length, list.length];
      if (best < 0 || key[0] < bestKey[0] || (key[0] === bestKey[0] && key[1] < bestKey[1])) {
        best = i; bestKey = key;
      }
    });
    members[best].push(e);
  }
  const slots = [];
  const groups = {};
  const starts = [];
  members.forEach((list, i) => {
    starts.push(slots.length);
    groups[fourName(i)] = list.map((_, k) => slots.length + k);
    slots.push(...list.map((e) => e.id));
  });
  const rounds = members.map((list) => groupRounds(list.length));
  const { matches, add } = matchList();
  const most = Math.max(0, ...rounds.map((r) => r.length));
  for (let r = 0; r < most; r++) {
    rounds.forEach((list, i) => {
      const name = fourName(i);
      for (const [x, y] of list[r] || []) {
        add({ stage: 'group', group: name, label: `Группа ${name}`, a: slotRef(starts[i] + x), b: slotRef(starts[i] + y) });
      }
    });
  }
  return { slots, matches, groups };
}

// entries: [{id, club, seed}]; random: the caller's source, 0 <= x < 1.
export function buildDraw(entries, key, settings, random) {
  if (typeof random !== 'function') throw new TypeError('random source required');
  const list = (entries || []).filter((e) => e && e.id);
  const system = resolveSystem(key, list.length, settings);
  let draw;
  if (system === 'solo') draw = { slots: list.map((e) => e.id), matches: [], groups: null };
  else if (system === 'rr') draw = roundRobinDraw(list, random);
  else if (system === 'groups') draw = mixedDraw(list, random);
  else if (system === 'fours') draw = foursDraw(list, random);
  else draw = olympicDraw(list, system, random);
  return { system, ...draw };
}
