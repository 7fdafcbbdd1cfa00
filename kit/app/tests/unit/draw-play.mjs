// Shared fixtures of the draw, places and count tests: a repeatable random source,
// drawn categories and a way to play their matches through the real resolver.
import JE from './engine.mjs';

// mulberry32: a small repeatable random source in [0, 1).
export function rng(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = Math.imul(s ^ (s >>> 15), 1 | s);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export const ids = (n, prefix = 'a') => Array.from({ length: n }, (_, i) => `${prefix}${i + 1}`);

// A drawn category of n athletes (or of the given entries).
export function drawn(key, n, settings = {}, random = rng(1), entries = null) {
  const list = entries || ids(n).map((id) => ({ id, club: '', seed: 0 }));
  const d = JE.buildDraw(list, key, settings, random);
  const roster = list.map((e) => e.id);
  return { id: 'c1', ...d, sysChoice: key, drawnAt: 1, ath: roster, roster, manualOrder: {} };
}

const copy = (v) => JSON.parse(JSON.stringify(v));

// The result record of a match won by side `win` of its current sides.
export function result(cat, matchId, win, extra = {}, settings = {}) {
  const s = JE.resolver(cat, settings).st[matchId];
  if (s.status !== 'ready' && s.status !== 'done') throw new Error(`${matchId} is ${s.status}`);
  const out = copy(cat);
  out.matches.find((m) => m.id === matchId).res = { aId: s.a, bId: s.b, win, type: 'ippon', sec: 60, ...extra };
  return out;
}

// Plays every match that becomes ready; `pick(status, match)` says the winning side
// (by default the athlete in the earlier slot).
export function play(cat, settings = {}, pick = null, extra = () => ({})) {
  let out = copy(cat);
  const at = (id) => out.slots.indexOf(id);
  const choose = pick || ((s) => (at(s.a) <= at(s.b) ? 'a' : 'b'));
  for (let guard = 0; guard < 1000; guard++) {
    const r = JE.resolver(out, settings);
    const m = out.matches.find((x) => r.st[x.id].status === 'ready');
    if (!m) return out;
    out = result(out, m.id, choose(r.st[m.id], m), extra(r.st[m.id], m), settings);
  }
  throw new Error('matches never end');
}

export const statuses = (cat, settings = {}) => {
  const r = JE.resolver(cat, settings);
  return cat.matches.map((m) => r.st[m.id].status);
};
