// The match board under the panel's 150 ms loop: what a tick with nothing due costs next to a tick
// that changes the board (and so copies it), and how large a board grows over a long match.
//   node bench/engine_board.mjs        (builds the engine bundle first when it is missing)
import { existsSync, readFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('..', import.meta.url));
const bundle = `${root}build/app/engine.js`;
if (!existsSync(bundle)) execFileSync('node', [`${root}kit/app/build.mjs`], { stdio: 'inherit' });
const JE = new Function(`${readFileSync(bundle, 'utf8')}\nreturn JE;`)();
const B = JE.Board;

const T0 = 1_700_000_000_000;
const at = (s) => T0 + Math.round(s * 1000);

// A long sambo match, stored as the panel stores it after every write: many scores, removals,
// penalties, holds, pain holds, pauses and medical breaks over five minutes, then the verdict.
function longMatch() {
  let cur = null;
  let b = JE.newBoard({ id: 's16_m_71', title: '16–18 лет, М, до 71 кг' }, { id: 'm12', label: 'Финал' },
    { id: 'a1', name: 'Константинов Константин', club: 'СШОР № 2', region: 'Свердловская область' },
    { id: 'b1', name: 'Александров Александр', club: 'ДЮСШ «Самбо-70»', region: 'Московская область' },
    { time: 300 }, 1, 'sambo');
  const write = (next, s) => { if (next && next !== b) { cur = B.stamp(cur, next, at(s)); b = cur; } };
  write(B.hajime(b, at(0)), 0);
  let s = 0;
  for (let round = 0; round < 22; round++) {
    const side = round % 2 ? 'b' : 'a';
    write(B.add(b, side, 'p1', 1, at(s += 1)), s);
    write(B.add(b, side, 'p2', 1, at(s += 1)), s);
    write(B.add(b, side, 'p2', -1, at(s += 1)), s);
    write(B.add(b, side, 'p1', -1, at(s += 1)), s);
    if (round % 5 === 0) { write(B.osae(b, side, at(s += 0.5)), s); write(B.toketa(b, at(s += 4)), s); }
    if (round % 7 === 0) { write(B.pain(b, side, at(s += 0.5)), s); write(B.painStop(b, at(s += 3)), s); }
    if (round % 4 === 0) {
      write(B.medStart(b, side, at(s += 0.5)), s); write(B.medStop(b, side, at(s += 20)), s);
      write(B.hajime(b, at(s)), s);
    }
    write(B.add(b, side, 'act', 1, at(s += 1)), s);
    write(B.add(b, side, 'act', -1, at(s += 1)), s);
    write(B.mate(b, at(s += 1)), s);
    write(B.hajime(b, at(s += 2)), s);
  }
  write(B.add(b, 'a', 'p2', 1, at(s += 1)), s);
  for (let t = s; b.phase === 'live' && t < s + 400; t += 0.15) write(B.step(b, at(t)), t);
  return b;
}

let sink = 0; // results feed this so the calls cannot be optimised away
function rate(fn, ms = 300) {
  let n = 0;
  const start = process.hrtime.bigint();
  const stop = start + BigInt(ms * 1e6);
  let now;
  do {
    for (let i = 0; i < 200; i++) sink += fn() ? 1 : 0;
    n += 200;
    now = process.hrtime.bigint();
  } while (now < stop);
  return n / (Number(now - start) / 1e9);
}

const pct = (xs, p) => {
  const s = [...xs].sort((x, y) => x - y);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
};
const fmt = (x) => Math.round(x).toLocaleString('en-US');

const ended = longMatch();
const midLog = ended.log.slice(0, Math.floor(ended.log.length / 2));
// Live boards mid-match, with half of the long match's log behind them.
const idle = { ...JE.clone(ended), phase: 'live', winner: null, winType: null, log: midLog,
  time: { ...ended.time, remain: 150000, running: true, since: at(0) } };
const due = { ...idle, time: { ...idle.time, remain: 1000 } }; // time is up: the tick ends the match
if (B.tick(idle, at(1)) !== null || !B.tick(due, at(2))) throw new Error('bench boards are not what they should be');

const rounds = 7;
rate(() => B.step(idle, at(1)), 100); // warm-up
rate(() => B.step(due, at(2)), 100);
const quiet = [];
const busy = [];
const copy = [];
for (let r = 0; r < rounds; r++) {
  quiet.push(rate(() => B.step(idle, at(1))));
  busy.push(rate(() => B.step(due, at(2))));
  copy.push(rate(() => JE.clone(idle)));
}
const q = pct(quiet, 50);
const w = pct(busy, 50);
console.log('tick, calls per second (median of 7 rounds; p10 … p90)');
console.log(`  nothing due         ${fmt(q)}  (${fmt(pct(quiet, 10))} … ${fmt(pct(quiet, 90))})`);
console.log(`  time-up, new board  ${fmt(w)}  (${fmt(pct(busy, 10))} … ${fmt(pct(busy, 90))})`);
console.log(`  baseline: one deep copy of the same board  ${fmt(pct(copy, 50))}`);
console.log(`  ratio nothing-due / changing tick: ${(q / w).toFixed(1)}x`);
console.log(`  a 150 ms loop uses ${(100 * (1000 / 150) / q).toFixed(5)} % of one core while idle`);

const bytes = (x) => Buffer.byteLength(JSON.stringify(x), 'utf8');
const res = B.record(ended, at(400));
console.log('board after a long match');
if (sink < 0) console.log(sink);
console.log(`  ${ended.log.length} log events, phase ${ended.phase}, ${JE.winLabel(ended.winType, 'sambo')}, seq ${ended.seq}`);
console.log(`  board document ${fmt(bytes(ended))} bytes (${fmt(bytes(ended.log))} of them the log, `
  + `${(bytes(ended.log) / ended.log.length).toFixed(1)} bytes per event)`);
console.log(`  baseline: a fresh board ${fmt(bytes(JE.newBoard({}, {}, {}, {}, { time: 300 }, 1, 'sambo')))} bytes; `
  + `the stored result with its note marks ${fmt(bytes(res))} bytes`);
