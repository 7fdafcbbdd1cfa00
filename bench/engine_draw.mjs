// Draws, places and match counts: timings with a baseline from the same run.
//   node kit/app/build.mjs && node bench/engine_draw.mjs
// Baseline: a JSON round trip (the engine's copy of a document) of the same data, so the
// figures read as "this many copies of the document".
import { performance } from 'node:perf_hooks';
// The same engine bundle and repeatable random source as the draw tests.
import JE from '../kit/app/tests/unit/engine.mjs';
import { rng } from '../kit/app/tests/unit/draw-play.mjs';

function measure(fn, { runs, warm = 3 }) {
  for (let i = 0; i < warm; i++) fn();
  const t = [];
  for (let i = 0; i < runs; i++) {
    const s = performance.now();
    fn();
    t.push(performance.now() - s);
  }
  t.sort((a, b) => a - b);
  const p = (q) => t[Math.min(t.length - 1, Math.floor(q * t.length))];
  return { p50: p(0.5), p90: p(0.9), p99: p(0.99), ops: 1000 / (t.reduce((a, b) => a + b, 0) / t.length) };
}

const fmt = (ms) => (ms >= 10 ? ms.toFixed(1) : ms.toFixed(3));
function report(name, r, base) {
  console.log(`${name.padEnd(34)} p50 ${fmt(r.p50).padStart(8)} ms  p90 ${fmt(r.p90).padStart(8)} ms  `
    + `p99 ${fmt(r.p99).padStart(8)} ms  ${r.ops.toFixed(1).padStart(9)} ops/s  ×${(r.p50 / base.p50).toFixed(1)} baseline`);
}
const copy = (v) => JSON.parse(JSON.stringify(v));

// A tournament of 300 categories and 3,000 athletes: 10 age groups × 3 genders × 10 weights.
const weights = ['20', '22', '24', '26', '28', '30', '33', '36', '40', '40+'];
const settings = {
  sport: 'judo', tatami: 4, rrMax: 5,
  ages: Array.from({ length: 10 }, (_, i) => ({ id: `g${i}`, y1: 2000 + i, y2: 2000 + i, m: weights, f: weights, x: weights })),
};
const random = rng(42);
const athletes = {};
for (let i = 0; i < 3000; i++) {
  const id = `a${i}`;
  athletes[id] = {
    id, status: 'ok', age: `g${i % 10}`, g: ['m', 'f', 'x'][Math.floor(i / 10) % 3],
    cat: weights[Math.floor(random() * weights.length)], club: `club${Math.floor(random() * 40)}`,
  };
}
const list = JE.categoryList(settings, athletes, {});
console.log(`engine_draw: ${list.length} categories, ${Object.keys(athletes).length} athletes`);

const base1 = measure(() => copy({ list, athletes }), { runs: 30 });
report('baseline: copy of the tournament', base1, base1);
report('categoryList', measure(() => JE.categoryList(settings, athletes, {}), { runs: 30 }), base1);
report('drawAll + spread (300 categories)', measure(() => JE.drawAll(list, settings, athletes, rng(7), 1), { runs: 10, warm: 1 }), base1);
const drawnAll = JE.drawAll(list, settings, athletes, rng(7), 1);
const stored = Object.fromEntries(drawnAll.writes.map((d) => [d.id, d]));
const drawnList = JE.categoryList(settings, athletes, stored);
report('spreadCategories (drawn)', measure(() => JE.spreadCategories(drawnList, settings, athletes), { runs: 10, warm: 1 }), base1);

// One repf bracket of 128, fully fought (the earlier slot always wins).
const roster = Array.from({ length: 128 }, (_, i) => `b${i}`);
const d = JE.buildDraw(roster.map((id, i) => ({ id, club: `c${i % 16}`, seed: i < 8 ? i + 1 : 0 })), 'repf', settings, rng(3));
const fresh = { id: 'big', ...d, drawnAt: 1, ath: roster, roster };
let cat = copy(fresh);
for (;;) {
  const r = JE.resolver(cat, settings);
  const ready = cat.matches.filter((m) => r.st[m.id].status === 'ready');
  if (!ready.length) break;
  for (const m of ready) {
    const s = r.st[m.id];
    m.res = { aId: s.a, bId: s.b, win: cat.slots.indexOf(s.a) < cat.slots.indexOf(s.b) ? 'a' : 'b', type: 'ippon', sec: 60 };
  }
}
console.log(`repf of 128: ${cat.matches.length} matches, places finished: ${JE.computePlaces(cat, settings).finished}`);
const base2 = measure(() => copy(cat), { runs: 300 });
report('baseline: copy of the category', base2, base2);
report('resolver (fought)', measure(() => JE.resolver(cat, settings), { runs: 300 }), base2);
report('computePlaces (fought)', measure(() => JE.computePlaces(cat, settings), { runs: 300 }), base2);
report('matchCount (drawn, nothing fought)', measure(() => JE.matchCount(fresh, settings, athletes), { runs: 50 }), base2);
report('matchCount (fought)', measure(() => JE.matchCount(cat, settings, athletes), { runs: 100 }), base2);
