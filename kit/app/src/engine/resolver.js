// The resolver: from the stored results, the status and the athletes of every match.
// Side references are resolved lazily and memoised for one call; a stored result that
// no longer names the athletes of its sides is ignored, never deleted.
import { EMPTY, UNK } from './draw-core.js';
import { rankGroup } from './places.js';

const real = (id) => typeof id === 'string' && id !== '' && id !== EMPTY && id !== UNK;
const rec = (status, a, b, winner = null, loser = null) => ({ status, a, b, winner, loser });

export function resolver(category, settings) {
  const cat = category || {};
  const matches = Array.isArray(cat.matches) ? cat.matches.filter((m) => m && m.id) : [];
  const slots = Array.isArray(cat.slots) ? cat.slots : [];
  const byId = {};
  for (const m of matches) byId[m.id] = m;
  const st = {};
  const busy = new Set();
  const groups = {};
  const beatenMemo = {};

  function group(name) {
    if (!groups[name]) groups[name] = rankGroup(cat, settings, name, status);
    return groups[name];
  }

  const groupSize = (name) => ((cat.groups && cat.groups[name]) || [])
    .filter((i) => real(slots[i])).length;

  // Athletes beaten by the winner of a match on the way to it and in it, oldest first.
  // A bye keeps its round's place as nobody, so entry k is always the one beaten in
  // round k: when the winner passed the first round on a bye, the chain is shortened
  // at its start and the semifinal loser still meets the last chain match (the bronze),
  // instead of an earlier repechage match with its lower place.
  function beaten(id) {
    if (beatenMemo[id]) return beatenMemo[id];
    const s = status(id);
    let list = [];
    if (s && (s.status === 'done' || s.status === 'bye')) {
      const m = byId[id];
      const from = s.winner === s.a ? m.a : m.b;
      if (from && from.t === 'w' && byId[from.m]) list = beaten(from.m).slice();
      list.push(s.status === 'done' ? s.loser : EMPTY);
    }
    beatenMemo[id] = list;
    return list;
  }

  function side(ref) {
    if (!ref || typeof ref !== 'object') return UNK;
    switch (ref.t) {
      case 's': return real(slots[ref.i]) ? slots[ref.i] : EMPTY;
      case 'a': return real(ref.id) ? ref.id : EMPTY;
      case 'w': {
        const s = status(ref.m);
        if (!s) return UNK;
        if (s.status === 'done' || s.status === 'bye') return s.winner;
        return s.status === 'void' ? EMPTY : UNK;
      }
      case 'l': {
        const s = status(ref.m);
        if (!s) return UNK;
        if (s.status === 'done') return s.loser;
        return s.status === 'bye' || s.status === 'void' ? EMPTY : UNK;
      }
      case 'ld': {
        const s = status(ref.qf);
        if (!s) return UNK;
        if (s.status === 'void') return EMPTY;
        if (s.status !== 'done' && s.status !== 'bye') return UNK;
        return beaten(ref.qf)[ref.k] || EMPTY;
      }
      case 'g': {
        if (groupSize(ref.g) < ref.p) return EMPTY;
        const g = group(ref.g);
        if (!g.complete || g.unresolved) return UNK;
        return (g.rows[ref.p - 1] && g.rows[ref.p - 1].id) || EMPTY;
      }
      default: return UNK;
    }
  }

  function compute(m) {
    // Legacy best-of-three: the third match waits for the first two and is not
    // fought when one athlete won both.
    if (Array.isArray(m.dep) && m.dep.length) {
      const deps = m.dep.map(status);
      if (deps.some((s) => !s || s.status !== 'done')) return rec('pending', UNK, UNK);
      if (m.cond && deps.every((s) => s.winner === deps[0].winner)) return rec('void', EMPTY, EMPTY, EMPTY, EMPTY);
    }
    const a = side(m.a), b = side(m.b);
    if (a === UNK || b === UNK) return rec('pending', a, b);
    if (a === EMPTY && b === EMPTY) return rec('void', a, b, EMPTY, EMPTY);
    if (a === EMPTY) return rec('bye', a, b, b, EMPTY);
    if (b === EMPTY) return rec('bye', a, b, a, EMPTY);
    const r = m.res;
    if (r && r.aId === a && r.bId === b && (r.win === 'a' || r.win === 'b')) {
      return r.win === 'a' ? rec('done', a, b, a, b) : rec('done', a, b, b, a);
    }
    return rec('ready', a, b);
  }

  function status(id) {
    if (st[id]) return st[id];
    const m = byId[id];
    if (!m) return null;
    // A reference loop in a damaged document waits instead of recursing forever.
    if (busy.has(id)) return rec('pending', UNK, UNK);
    busy.add(id);
    const r = compute(m);
    busy.delete(id);
    st[id] = r;
    return r;
  }

  for (const m of matches) status(m.id);
  return { st, group, byId };
}
