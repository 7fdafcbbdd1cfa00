// Small driver for board tests: a fresh board per sport and a match played from a script of
// [second, operation, ...arguments] steps against a fixed wall clock.
import JE from './engine.mjs';

export const T0 = 1_700_000_000_000;
export const at = (sec) => T0 + Math.round(sec * 1000);
export const B = JE.Board;

export function board(sport, { time = 120, gs = 0, stage = '', matchStage = '' } = {}) {
  return JE.newBoard(
    { id: 'u9_m_30', title: 'До 9 лет, М, до 30 кг', stage },
    { id: 'm7', label: 'Финал', stage: matchStage },
    { id: 'A1', name: 'Иванов Иван', club: 'Клуб 1', region: 'Край' },
    { id: 'B1', name: 'Петров Пётр', club: 'Клуб 2', region: 'Область' },
    { time, gs }, 2, sport,
  );
}

// Steps: 'tick' and 'step' keep the board when nothing is due; 'adjust' takes ms and no time;
// 'noShowReset' takes no time; everything else gets the step's time as its last argument.
export function play(b, script) {
  for (const [sec, op, ...args] of script) {
    if (op === 'tick' || op === 'step') b = B[op](b, at(sec)) ?? b;
    else if (op === 'adjust' || op === 'noShowReset') b = B[op](b, ...args);
    else b = B[op](b, ...args, at(sec));
  }
  return b;
}

/** As `play`, but each change is stored as the panel stores it (`stamp`), so events carry their match time. */
export function playStored(b, script) {
  let cur = B.stamp(null, b, at(0));
  for (const step of script) {
    const next = play(cur, [step]);
    if (next !== cur) cur = B.stamp(cur, next, at(step[0]));
  }
  return cur;
}

/** The board with its scores and phase fields overridden, as if it had got there by play. */
export function withScore(b, sa, sb, extra = {}) {
  const c = JE.clone(b);
  Object.assign(c.score.a, sa);
  Object.assign(c.score.b, sb);
  return Object.assign(c, extra);
}

export const events = (b, name) => b.log.filter((e) => e.e === name);
export { JE };
