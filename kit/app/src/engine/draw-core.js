// Building blocks of every draw: the sentinels of side references, the shuffle,
// club order, seed positions and the round-robin schedule.

// A side that has nobody (an empty slot, a bye) and a side not yet known.
export const EMPTY = '__empty';
export const UNK = '__unk';

// The random source is always the caller's (0 <= x < 1), so a draw can be replayed.
function needRandom(random) {
  if (typeof random !== 'function') throw new TypeError('random source required');
  return random;
}

// Fisher–Yates from the last element down; returns a shuffled copy.
export function shuffle(list, random) {
  needRandom(random);
  const out = list.slice();
  for (let n = out.length - 1; n > 0; n--) {
    const j = Math.floor(random() * (n + 1));
    const t = out[n]; out[n] = out[j]; out[j] = t;
  }
  return out;
}

const clubKey = (e) => String((e && e.club) || '').trim();

// Shuffled entries grouped by club, largest club first, so that the big clubs are
// spread while there is still room; an entry without club is a club of its own.
export function clubOrder(entries, random) {
  const groups = [];
  const byClub = new Map();
  for (const e of shuffle(entries, random)) {
    const k = clubKey(e);
    if (k && byClub.has(k)) { byClub.get(k).push(e); continue; }
    const g = [e];
    groups.push(g);
    if (k) byClub.set(k, g);
  }
  groups.sort((x, y) => y.length - x.length);
  return groups.flat();
}

export const sameClub = (x, y) => { const k = clubKey(x); return k !== '' && k === clubKey(y); };

// Seeds held within 1…8; 0 means unseeded.
export function seedOf(e) {
  const s = Math.round(Number(e && e.seed));
  return Number.isFinite(s) && s > 0 ? Math.min(8, s) : 0;
}

export function nextPow2(n) {
  let p = 1;
  while (p < n) p *= 2;
  return p;
}

// Seed position of every slot of a bracket of the given size: 1 and 2 meet only in
// the final, 1–4 no earlier than the semifinals, and so on.
export function seedOrder(size) {
  let order = [1];
  while (order.length < size) {
    const L = order.length;
    order = order.flatMap((i) => [i, 2 * L + 1 - i]);
  }
  return order;
}

// Circle method: pairs of positions 0…n−1, round by round; (x, y) puts x on side a.
export function roundRobin(n) {
  const list = Array.from({ length: n }, (_, i) => i);
  if (n % 2) list.push(-1);
  const L = list.length;
  const rounds = [];
  let cur = list;
  for (let r = 0; r < L - 1; r++) {
    const pairs = [];
    for (let l = 0; l < L / 2; l++) {
      const x = cur[l], y = cur[L - 1 - l];
      if (x >= 0 && y >= 0) pairs.push([x, y]);
    }
    rounds.push(pairs);
    cur = [cur[0], cur[L - 1], ...cur.slice(1, L - 1)];
  }
  return rounds;
}

// Two id lists with the same members (the roster of a draw against today's).
export function sameMembers(x, y) {
  const a = (x || []).slice().sort(), b = (y || []).slice().sort();
  return a.length === b.length && a.every((v, i) => v === b[i]);
}
