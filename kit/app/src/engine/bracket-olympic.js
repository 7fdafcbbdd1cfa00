// Olympic brackets: plain knock-out (ko), repechage from the finalists (repfin) and
// from the semifinalists (repf). The creation order of matches gives their printed
// numbers, so it is fixed: main rounds top to bottom, the repechage chains step by
// step, then (repf) the repechage finals, semifinals, bronze matches and the final.
import { shuffle, clubOrder, seedOf, seedOrder, nextPow2, sameClub } from './draw-core.js';

const MIN_SIZE = { ko: 2, repfin: 4, repf: 8 };

const slotRef = (i) => ({ t: 's', i });
const winRef = (m) => ({ t: 'w', m });
const loseRef = (m) => ({ t: 'l', m });
const beatenRef = (qf, k) => ({ t: 'ld', qf, k });

export function roundLabel(roundsLeft) {
  if (roundsLeft === 1) return 'Финал';
  if (roundsLeft === 2) return 'Полуфинал';
  if (roundsLeft === 3) return 'Четвертьфинал';
  return `1/${2 ** (roundsLeft - 1)} финала`;
}

// Slot of every entry in a bracket of `size`; positions above the number of entries
// stay empty (byes). Seeds take their positions; the others go, in club order, to the
// free slot where they would meet their clubmates as late as possible.
function olympicSlots(entries, size, random) {
  const n = entries.length;
  const pos = seedOrder(size);
  const slotOfPos = new Map(pos.map((p, j) => [p, j]));
  const slots = new Array(size).fill(null);
  const usable = (j) => j !== undefined && pos[j] <= n;
  const firstFree = () => slots.findIndex((e, j) => !e && usable(j));
  const p34 = shuffle([3, 4], random);
  const p58 = shuffle([5, 6, 7, 8], random);
  const seeded = entries.filter((e) => seedOf(e) > 0).sort((x, y) => seedOf(x) - seedOf(y));
  for (const e of seeded) {
    const s = seedOf(e);
    let j = slotOfPos.get(s <= 2 ? s : s <= 4 ? p34[s - 3] : p58[s - 5]);
    if (!usable(j) || slots[j]) j = firstFree();
    slots[j] = e;
  }
  const bits = Math.log2(size);
  for (const e of clubOrder(entries.filter((x) => seedOf(x) === 0), random)) {
    const free = [];
    slots.forEach((x, j) => { if (!x && usable(j)) free.push(j); });
    let best = -1, bestCost = Infinity;
    for (const c of shuffle(free, random)) {
      let cost = 0;
      slots.forEach((x, j) => {
        if (x && sameClub(x, e)) cost += 2 ** (bits - Math.floor(Math.log2(c ^ j)));
      });
      if (cost < bestCost) { best = c; bestCost = cost; }
    }
    slots[best] = e;
  }
  return slots.map((e) => (e ? e.id : null));
}

export function olympicDraw(entries, system, random) {
  const size = Math.max(nextPow2(entries.length), MIN_SIZE[system]);
  const slots = olympicSlots(entries, size, random);
  const P = Math.log2(size);
  const matches = [];
  const add = (fields) => {
    const id = `m${matches.length + 1}`;
    matches.push({ id, ...fields, res: null });
    return id;
  };

  const mainRounds = system === 'repf' ? P - 2 : P;
  const rounds = [];
  for (let u = 0; u < mainRounds; u++) {
    const left = P - u;
    const ids = [];
    for (let j = 0; j < size / 2 ** (u + 1); j++) {
      const m = {
        stage: left === 1 ? 'final' : 'main', round: u, label: roundLabel(left),
        a: u === 0 ? slotRef(2 * j) : winRef(rounds[u - 1][2 * j]),
        b: u === 0 ? slotRef(2 * j + 1) : winRef(rounds[u - 1][2 * j + 1]),
      };
      if (left === 1) { m.placeW = 1; m.placeL = 2; }
      else if (system === 'ko') m.placeL = 2 ** (left - 1) + 1;
      else if (system === 'repfin' && size === 4) m.placeL = 3;
      ids.push(add(m));
    }
    rounds.push(ids);
  }

  // A chain of the athletes beaten by the winner of each head match, oldest first:
  // the first two meet, then each winner meets the next one beaten.
  const chains = (heads, steps, fieldsOf) => {
    const last = heads.map(() => null);
    for (let t = 0; t < steps; t++) {
      heads.forEach((h, i) => {
        last[i] = add({
          ...fieldsOf(t),
          a: t === 0 ? beatenRef(h, 0) : winRef(last[i]),
          b: beatenRef(h, t + 1),
        });
      });
    }
    return last;
  };

  if (system === 'repfin' && P > 2) {
    const steps = P - 2;
    chains(rounds[P - 2], steps, (t) => (t === steps - 1
      ? { stage: 'bronze', label: 'За 3-е место', placeW: 3, placeL: 5 }
      : { stage: 'rep', label: 'Утешительная', placeL: 7 }));
  }
  if (system === 'repf') {
    const qf = rounds[P - 3];
    const last = chains(qf, P - 3, () => ({ stage: 'rep', label: 'Утешительная' }));
    const out = qf.map((h, i) => (last[i] ? winRef(last[i]) : beatenRef(h, 0)));
    const rep = { stage: 'rep', round: 'rep', label: 'Утешительная', placeL: 7 };
    const r1 = add({ ...rep, a: out[0], b: out[1] });
    const r2 = add({ ...rep, a: out[2], b: out[3] });
    const semi = { stage: 'main', round: P - 2, label: 'Полуфинал' };
    const s1 = add({ ...semi, a: winRef(qf[0]), b: winRef(qf[1]) });
    const s2 = add({ ...semi, a: winRef(qf[2]), b: winRef(qf[3]) });
    const bronze = { stage: 'bronze', label: 'За 3-е место', placeW: 3, placeL: 5 };
    add({ ...bronze, a: winRef(r1), b: loseRef(s2) });
    add({ ...bronze, a: winRef(r2), b: loseRef(s1) });
    add({ stage: 'final', round: P - 1, label: 'Финал', a: winRef(s1), b: winRef(s2), placeW: 1, placeL: 2 });
  }
  return { slots, matches, groups: null };
}
