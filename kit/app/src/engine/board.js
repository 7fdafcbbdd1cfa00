// The match board: the live state of the one match a mat is running, and the rules that move it.
// Every operation takes the board and the caller's `now`; one that does not apply returns the
// very board it was given, otherwise a changed deep copy. The panel's 150 ms loop calls
// `Board.step`, which must cost nothing and return null while nothing is due.
import { winTypes } from './board-wins.js';
import { noteMarks, noteLog } from './board-note.js';

export { WIN, WIN_SHORT, winTypes, winLabel, winShort } from './board-wins.js';

export const clone = (x) => JSON.parse(JSON.stringify(x));

const HOLD_IPPON = 20000;
const HOLD_WAZA = 10000;
const HOLD_YUKO = 5000;
const PAIN_LIMIT = 60000;
const NOSHOW_STEP = 30000;
const NOSHOW_LOSS = 120000;
const REPECHAGE_MAX_S = 180;
const DEFAULT_TIME_S = 240;

const COUNTERS = {
  judo: ['i', 'w', 'y', 's', 'h'],
  sambo: ['p4', 'p2', 'p1', 'w', 'h4', 'h2', 'hold'],
  games: ['p', 'w'],
};
// Hold-down counters of sambo move only through timed holds, never by hand.
const MANUAL_KINDS = { judo: COUNTERS.judo, sambo: ['p4', 'p2', 'p1', 'w'], games: COUNTERS.games };
const JUDO_WIN = { i: 'ippon', w: 'waza', y: 'yuko' };

const isSide = (s) => s === 'a' || s === 'b';
const other = (s) => (s === 'a' ? 'b' : 'a');
const sportKey = (b) => (b.sport === 'sambo' || b.sport === 'games' ? b.sport : 'judo');
const noHold = () => ({ side: null, since: 0 });
const running = (h) => !!(h && isSide(h.side));
const num = (v) => (Number.isFinite(+v) ? +v : 0);

// ---- clock and derived values -------------------------------------------------------------

export function remainMs(board, now) {
  const t = board.time;
  return t.running && !board.gs ? Math.max(0, t.remain - (now - t.since)) : t.remain;
}

export function gsMs(board, now) {
  const t = board.time;
  return t.running && board.gs ? t.gsMs + (now - t.since) : t.gsMs;
}

export const osaeMs = (board, now) => (running(board.osae) ? now - board.osae.since : 0);
export const painMs = (board, now) => (running(board.pain) ? now - board.pain.since : 0);

/** Match time used so far: regulation time spent, plus golden score once it began. */
export function elapsedMs(board, now) {
  return board.gs ? board.time.limit + gsMs(board, now) : board.time.limit - remainMs(board, now);
}

/** Whole seconds rounded up, as m:ss. */
export function fmtClock(ms) {
  const s = Math.max(0, Math.ceil(num(ms) / 1000));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

// Points a side gets from the opponent's penalties (sambo and games alike).
const warnPts = (w) => (w >= 3 ? 3 : w === 2 ? 1 : 0);

export function techPts(board, side) {
  const s = board.score[side];
  return 4 * s.p4 + 2 * s.p2 + s.p1 + s.hold;
}

export const samboPts = (board, side) => techPts(board, side) + warnPts(board.score[other(side)].w);

/** Games points from two bare counter objects: the side's own and the opponent's. */
export const gPts = (own, opp) => num(own && own.p) + warnPts(num(opp && opp.w));
export const gamesPts = (board, side) => gPts(board.score[side], board.score[other(side)]);

/** Penalty chip: games "З", "1П", "2П"; sambo "З", "П1", "П2", "С". */
export function penLabel(w, games = true) {
  const n = Math.max(0, Math.floor(num(w)));
  if (games) return ['', 'З', '1П', '2П'][Math.min(n, 3)];
  return ['', 'З', 'П1', 'П2', 'С'][Math.min(n, 4)];
}

/** Judo: the side ahead on ippon, then waza-ari, then yuko, with the kind that decides; shido never count. */
export function leader(board) {
  const A = board.score.a;
  const B = board.score.b;
  for (const k of ['i', 'w', 'y']) {
    if (A[k] !== B[k]) return { side: A[k] > B[k] ? 'a' : 'b', kind: k };
  }
  return null;
}

/** Side that owns the latest scoring entry still standing, removals undoing their own kind. */
function lastScorer(log, kinds) {
  const kept = [];
  for (const ev of Array.isArray(log) ? log : []) {
    if (ev.e === 'osae' && kinds.includes('hold')) kept.push({ side: ev.side, kind: 'hold' });
    else if (ev.e === 'score' && kinds.includes(ev.kind)) {
      if (ev.delta > 0) kept.push({ side: ev.side, kind: ev.kind });
      else if (ev.delta < 0) {
        for (let i = kept.length - 1; i >= 0; i--) {
          if (kept[i].side === ev.side && kept[i].kind === ev.kind) { kept.splice(i, 1); break; }
        }
      }
    }
  }
  return kept.length ? kept[kept.length - 1].side : null;
}

function samboVerdict(board) {
  const A = board.score.a;
  const B = board.score.b;
  const more = (x, y, type) => (x > y ? { side: 'a', type } : y > x ? { side: 'b', type } : null);
  const more2 = () => more(A.p2 + A.h2, B.p2 + B.h2, 'points');
  const last = () => {
    const s = lastScorer(board.log, ['p4', 'p2', 'p1', 'hold']);
    return s ? { side: s, type: 'points' } : null;
  };
  const lastPenalty = () => {
    if (A.w !== B.w || A.w === 0) return null;
    const s = lastScorer(board.log, ['w']);
    return s ? { side: other(s), type: 'warn' } : null;
  };
  return more(samboPts(board, 'a'), samboPts(board, 'b'), 'points')
    || more(techPts(board, 'a'), techPts(board, 'b'), 'points')
    || more(A.p4 + A.h4, B.p4 + B.h4, 'points')
    || more2()
    || last()
    || more(B.w, A.w, 'warn')
    || lastPenalty()
    || (isSide(board.activity) ? { side: board.activity, type: 'act' } : null);
}

const wellFormed = (board, keys) => ['a', 'b'].every((s) => {
  const c = board.score && board.score[s];
  return c && typeof c === 'object' && keys.every((k) => Number.isFinite(c[k]));
});

/** Who is ahead right now, as the boards show it; null when level or the board is malformed. */
export function leadSide(board) {
  try {
    const sport = sportKey(board);
    if (!wellFormed(board, COUNTERS[sport])) return null;
    if (sport === 'judo') { const l = leader(board); return l ? l.side : null; }
    if (sport === 'sambo') { const v = samboVerdict(board); return v ? v.side : null; }
    const pa = gamesPts(board, 'a');
    const pb = gamesPts(board, 'b');
    if (pa !== pb) return pa > pb ? 'a' : 'b';
    const { w: wa } = board.score.a;
    const { w: wb } = board.score.b;
    return wa === wb ? null : wa < wb ? 'a' : 'b';
  } catch {
    return null;
  }
}

// ---- a fresh board --------------------------------------------------------------------------

const person = (p) => ({
  id: (p && p.id) || '', name: (p && p.name) || '', club: (p && p.club) || '', region: (p && p.region) || '',
});
const zeros = (keys) => Object.fromEntries(keys.map((k) => [k, 0]));

/** A board in phase `ready` for a match called onto mat `tatami`. */
export function newBoard(category, match, sideA, sideB, age, tatami, sport) {
  const sp = sport === 'sambo' || sport === 'games' ? sport : 'judo';
  const cat = category || {};
  const m = match || {};
  // A group without a usable match time gets the time its editor falls back to.
  let sec = num(age && age.time) > 0 ? num(age.time) : DEFAULT_TIME_S;
  if (sp === 'sambo' && m.stage === 'rep') sec = Math.min(sec, REPECHAGE_MAX_S);
  const limit = Math.round(sec * 1000);
  const matchId = String(m.id || '');
  const b = {
    v: 1, sport: sp, tatami: num(tatami), catId: String(cat.id || ''), matchId,
    label: String(m.label || ''), catName: String(cat.title || ''), no: matchId.replace(/^m/, ''),
    a: person(sideA), b: person(sideB),
    score: { a: zeros(COUNTERS[sp]), b: zeros(COUNTERS[sp]) },
    time: { limit, remain: limit, running: false, since: 0, gsMs: 0 },
    gs: false,
    gsLimit: sp === 'judo' ? Math.max(0, num(age && age.gs)) : -1,
    osae: noHold(),
    phase: 'ready', winner: null, winType: null, log: [], seq: 1, bell: 0,
    ns: {}, med: {}, note: '',
  };
  if (sp === 'games') b.stage = String(cat.stage || '');
  if (sp === 'sambo') Object.assign(b, { pain: noHold(), activity: null, actUsed: false, beep: 0 });
  return b;
}

// ---- steps that change a copy in place (only ever called on a fresh clone) -------------------

function stopClock(b, at) {
  const t = b.time;
  if (!t.running) return;
  const d = Math.max(0, at - t.since);
  if (b.gs) t.gsMs += d;
  else t.remain = Math.max(0, t.remain - d);
  t.running = false;
}

function clearHolds(b) {
  b.osae = noHold();
  if (b.pain) b.pain = noHold();
}

// The end of a match also ends waiting for a late athlete and a medical break still running:
// the panel no longer shows those timers, and their time belongs to this match.
function stopTimers(b, at) {
  foldTimers(b.ns, at);
  foldTimers(b.med, at);
}

function endMatch(b, side, type, at) {
  stopClock(b, at);
  clearHolds(b);
  stopTimers(b, at);
  b.phase = 'end';
  b.winner = side;
  b.winType = type;
  b.bell = num(b.bell) + 1;
  b.log.push({ e: 'end', side, type });
}

function toDecision(b, at) {
  stopClock(b, at);
  clearHolds(b);
  stopTimers(b, at);
  // A board already waiting for the judges does not ring again.
  if (b.phase !== 'decision') b.bell = num(b.bell) + 1;
  b.phase = 'decision';
}

function awardHold(b, side, d) {
  const s = b.score[side];
  const sport = sportKey(b);
  if (sport === 'judo') {
    const kind = d >= HOLD_IPPON ? 'i' : d >= HOLD_WAZA ? 'w' : d >= HOLD_YUKO ? 'y' : null;
    if (!kind) return;
    s[kind] += 1;
    b.log.push({ e: 'osae', side, ms: d, kind });
  } else if (sport === 'sambo') {
    // A side earns at most 4 hold-down points a match: one 20-s hold, or two 10-s holds.
    if (d >= HOLD_IPPON && !s.h4) { s.h4 = 1; s.h2 = 0; }
    else if (d >= HOLD_WAZA && d < HOLD_IPPON && s.hold < 4) s.h2 += 1;
    else return;
    s.hold = 4 * s.h4 + 2 * s.h2;
    b.log.push({ e: 'osae', side, ms: d });
  }
}

function finishHold(b, at) {
  if (!running(b.osae)) return;
  const { side, since } = b.osae;
  b.osae = noHold();
  awardHold(b, side, Math.max(0, at - since));
  checkAutoEnd(b, at);
}

function checkAutoEnd(b, at) {
  const sport = sportKey(b);
  const A = b.score.a;
  const B = b.score.b;
  if (sport === 'games') {
    if (b.stage !== 's1') return;
    if (gamesPts(b, 'a') >= 3) endMatch(b, 'a', 'early', at);
    else if (gamesPts(b, 'b') >= 3) endMatch(b, 'b', 'early', at);
  } else if (sport === 'sambo') {
    if (A.w >= 4 && B.w >= 4) toDecision(b, at);
    else if (A.w >= 4) endMatch(b, 'b', 'snyat', at);
    else if (B.w >= 4) endMatch(b, 'a', 'snyat', at);
    else {
      const d = samboPts(b, 'a') - samboPts(b, 'b');
      if (Math.abs(d) >= 8) endMatch(b, d > 0 ? 'a' : 'b', 'adv', at);
    }
  } else {
    const out = (s) => s.h >= 1 || s.s >= 3;
    if (out(A) && out(B)) toDecision(b, at);
    else if (out(A)) endMatch(b, 'b', 'hansoku', at);
    else if (out(B)) endMatch(b, 'a', 'hansoku', at);
    else if (A.i >= 1) endMatch(b, 'a', 'ippon', at);
    else if (B.i >= 1) endMatch(b, 'b', 'ippon', at);
    else if (A.w >= 2) endMatch(b, 'a', 'awasete', at);
    else if (B.w >= 2) endMatch(b, 'b', 'awasete', at);
    else if (b.gs) {
      const l = leader(b);
      if (l) endMatch(b, l.side, JUDO_WIN[l.kind], at);
    }
  }
}

function timeUp(b, at) {
  stopClock(b, at);
  b.time.remain = 0;
  const sport = sportKey(b);
  if (sport === 'sambo') {
    const v = samboVerdict(b);
    if (v) endMatch(b, v.side, v.type, at);
    else toDecision(b, at);
  } else if (sport === 'games') {
    const pa = gamesPts(b, 'a');
    const pb = gamesPts(b, 'b');
    const { w: wa } = b.score.a;
    const { w: wb } = b.score.b;
    if (pa !== pb) endMatch(b, pa > pb ? 'a' : 'b', 'points', at);
    else if (wa !== wb) endMatch(b, wa < wb ? 'a' : 'b', 'warn', at);
    else toDecision(b, at);
  } else {
    const l = leader(b);
    if (l) endMatch(b, l.side, JUDO_WIN[l.kind], at);
    else {
      b.gs = true;
      b.phase = 'paused';
      b.bell = num(b.bell) + 1;
      b.log.push({ e: 'gs' });
    }
  }
}

function canAdd(board, side, kind, delta) {
  if (!board.time || board.phase === 'end' || !isSide(side) || (delta !== 1 && delta !== -1)) return false;
  const sport = sportKey(board);
  if (sport === 'sambo') {
    if (kind === 'tv' || kind === 'sub') return delta === 1;
    if (kind === 'act') {
      return delta === 1 ? !isSide(board.activity) && !board.actUsed : board.activity === side;
    }
  }
  if (!MANUAL_KINDS[sport].includes(kind)) return false;
  const c = num(board.score[side][kind]);
  if (sport === 'games' && kind === 'w' && delta === 1 && c >= 3) return false;
  return Math.max(0, c + delta) !== c;
}

function doAdd(b, side, kind, delta, at) {
  if (kind === 'tv') return endMatch(b, side, 'chist', at);
  if (kind === 'sub') return endMatch(b, side, 'sub', at);
  if (kind === 'act') {
    b.activity = delta > 0 ? side : null;
    b.actUsed = delta > 0;
    b.log.push({ e: 'act', side, delta });
    return undefined;
  }
  const s = b.score[side];
  s[kind] = Math.max(0, num(s[kind]) + delta);
  b.log.push({ e: 'score', side, kind, delta });
  // A removal corrects the sheet; it never ends a match.
  if (delta > 0) checkAutoEnd(b, at);
  return undefined;
}

const timerMs = (t, now) => (t ? num(t.acc) + (t.start ? now - t.start : 0) : 0);

function foldTimers(map, now) {
  for (const s of ['a', 'b']) {
    const t = map && map[s];
    if (t && t.start) { t.acc = num(t.acc) + Math.max(0, now - t.start); t.start = 0; }
  }
}

const anyRunning = (map) => !!map && ['a', 'b'].some((s) => map[s] && map[s].start);

// ---- operations -----------------------------------------------------------------------------

function hajime(board, now) {
  if (!board.time || (board.phase !== 'ready' && board.phase !== 'paused')) return board;
  const b = clone(board);
  // Starting the match ends waiting for a late athlete and any medical break.
  stopTimers(b, now);
  b.phase = 'live';
  b.time.running = true;
  b.time.since = now;
  b.log.push({ e: 'hajime' });
  return b;
}

function mate(board, now) {
  if (!board.time || board.phase !== 'live') return board;
  const b = clone(board);
  finishHold(b, now);
  if (b.pain) b.pain = noHold();
  if (b.phase === 'live') {
    stopClock(b, now);
    b.phase = 'paused';
    b.log.push({ e: 'mate' });
    if (!b.gs && b.time.remain <= 0) timeUp(b, now);
  }
  return b;
}

function osae(board, side, now) {
  if (!board.time || board.phase !== 'live' || !isSide(side) || running(board.osae)) return board;
  if (sportKey(board) === 'games') return board;
  const b = clone(board);
  b.osae = { side, since: now };
  b.log.push({ e: 'osae-start', side });
  return b;
}

function toketa(board, now) {
  if (!board.time || !running(board.osae)) return board;
  const b = clone(board);
  finishHold(b, now);
  if (b.phase === 'live' && !b.gs && !running(b.pain) && remainMs(b, now) <= 0) timeUp(b, now);
  return b;
}

function pain(board, side, now) {
  if (!board.time || board.phase !== 'live' || sportKey(board) !== 'sambo' || !isSide(side)) return board;
  if (running(board.pain)) return board;
  const b = clone(board);
  b.pain = { side, since: now };
  b.log.push({ e: 'pain', side });
  return b;
}

function painStop(board, now) {
  if (!board.time || !running(board.pain)) return board;
  const b = clone(board);
  b.pain = noHold();
  if (b.phase === 'live' && !running(b.osae) && remainMs(b, now) <= 0) timeUp(b, now);
  return b;
}

function add(board, side, kind, delta, now) {
  if (!canAdd(board, side, kind, delta)) return board;
  const b = clone(board);
  doAdd(b, side, kind, delta, now);
  return b;
}

function adjust(board, delta) {
  const t = board.time;
  if (!t || t.running || !Number.isFinite(delta)) return board;
  const gsNext = Math.max(0, t.gsMs + delta);
  const remainNext = Math.min(t.limit, Math.max(0, t.remain + delta));
  if (board.gs ? gsNext === t.gsMs : remainNext === t.remain) return board;
  const b = clone(board);
  if (b.gs) b.time.gsMs = gsNext;
  else b.time.remain = remainNext;
  return b;
}

// Each automatic change is applied at the instant it fell due, not at the tick that notices it,
// so the clock and hold times come out exact however late the loop runs.
function tickSambo(board, now) {
  const holdOn = running(board.osae);
  const painOn = running(board.pain);
  const remain = remainMs(board, now);
  const clockEnd = board.time.since + board.time.remain;
  if ((holdOn || painOn) && remain <= 0) {
    const at = Math.min(now, clockEnd);
    const b = clone(board);
    if (painOn) { b.log.push({ e: 'pain-cancel', side: b.pain.side }); b.pain = noHold(); }
    finishHold(b, at);
    if (b.phase === 'live') timeUp(b, at);
    return b;
  }
  if (painOn && painMs(board, now) >= PAIN_LIMIT) {
    const at = board.pain.since + PAIN_LIMIT;
    const b = clone(board);
    b.pain = noHold();
    b.log.push({ e: 'pain-end' });
    // The clock stops here, so a hold-down under way is settled now: no hold time accrues while it stands.
    finishHold(b, at);
    if (b.phase === 'live') {
      stopClock(b, at);
      if (b.time.remain <= 0) timeUp(b, at);
      else { b.phase = 'paused'; b.beep = num(b.beep) + 1; }
    }
    return b;
  }
  if (holdOn && osaeMs(board, now) >= HOLD_IPPON) {
    const b = clone(board);
    finishHold(b, board.osae.since + HOLD_IPPON);
    return b;
  }
  if (!holdOn && !painOn && remain <= 0) {
    const b = clone(board);
    timeUp(b, Math.min(now, clockEnd));
    return b;
  }
  return null;
}

function tickJudoGames(board, now) {
  if (running(board.osae)) {
    const holder = board.score[board.osae.side];
    const limit = board.gs ? HOLD_YUKO : num(holder && holder.w) >= 1 ? HOLD_WAZA : HOLD_IPPON;
    if (osaeMs(board, now) < limit) return null;
    const b = clone(board);
    finishHold(b, board.osae.since + limit);
    if (b.phase === 'live' && !b.gs && remainMs(b, now) <= 0) timeUp(b, now);
    return b;
  }
  if (!board.gs) {
    if (remainMs(board, now) > 0) return null;
    const b = clone(board);
    timeUp(b, Math.min(now, board.time.since + board.time.remain));
    return b;
  }
  const cap = num(board.gsLimit) * 1000;
  if (cap <= 0 || gsMs(board, now) < cap) return null;
  const b = clone(board);
  toDecision(b, board.time.since + (cap - board.time.gsMs));
  return b;
}

function tick(board, now) {
  if (!board || !board.time || board.phase !== 'live') return null;
  return sportKey(board) === 'sambo' ? tickSambo(board, now) : tickJudoGames(board, now);
}

function finishManual(board, side, type, now) {
  if (!board.time || !isSide(side) || !winTypes(sportKey(board)).includes(type)) return board;
  const b = clone(board);
  endMatch(b, side, type, now);
  return b;
}

/** The result record of an ended board; the panel adds the judge's note (`log`, `note`). */
function result(board, now) {
  if (!board || !board.time || !isSide(board.winner)) return null;
  return {
    aId: board.a.id, bId: board.b.id, win: board.winner, type: board.winType,
    a: clone(board.score.a), b: clone(board.score.b),
    sec: Math.round(elapsedMs(board, now) / 1000), gs: !!board.gs, at: now, tatami: board.tatami,
  };
}

/** What "Записать" stores on the match: the result record with the judge's note marks and text. */
function record(board, now) {
  const res = result(board, now);
  if (!res) return null;
  const marks = noteMarks(board, elapsedMs(board, now));
  res.log = noteLog(marks, medMs(board, 'a', now), medMs(board, 'b', now));
  res.note = typeof board.note === 'string' ? board.note : '';
  return res;
}

/** A result entered by hand from the bracket: no counters, no time. */
function manualResult(aId, bId, win, type, now, tatami) {
  const z = () => zeros(COUNTERS.judo);
  return { aId, bId, win, type, a: z(), b: z(), sec: 0, gs: false, at: now, tatami: num(tatami), manual: true };
}

// ---- no-show and medical timers -------------------------------------------------------------

function noShowStart(board, side, now) {
  if (!board.time || board.phase !== 'ready' || !isSide(side)) return board;
  const t = board.ns && board.ns[side];
  if (t && t.start) return board;
  const b = clone(board);
  b.ns = b.ns || {};
  b.ns[side] = { acc: num(t && t.acc), start: now, pen: num(t && t.pen) };
  return b;
}

function noShowStop(board, side, now) {
  const t = board.ns && board.ns[side];
  if (!isSide(side) || !t || !t.start) return board;
  const b = clone(board);
  const u = b.ns[side];
  u.acc = num(u.acc) + Math.max(0, now - u.start);
  u.start = 0;
  return b;
}

function noShowReset(board, side) {
  if (!isSide(side) || !board.ns || !board.ns[side]) return board;
  const b = clone(board);
  delete b.ns[side];
  return b;
}

const noShowMs = (board, side, now) => timerMs(board.ns && board.ns[side], now);

/** What a late athlete is owed by now: a penalty every 30 s, the loss at 2 min. Null when nothing is due. */
function noShow(board, now) {
  if (!board || !board.time || board.phase !== 'ready' || sportKey(board) === 'judo') return null;
  const due = (t) => t && t.start && (timerMs(t, now) >= NOSHOW_LOSS
    || Math.min(3, Math.floor(timerMs(t, now) / NOSHOW_STEP)) > num(t.pen));
  if (!board.ns || !(due(board.ns.a) || due(board.ns.b))) return null;
  const b = clone(board);
  for (const side of ['a', 'b']) {
    const t = b.ns[side];
    if (b.phase !== 'ready') break;
    if (!t || !t.start) continue;
    const ms = timerMs(t, now);
    if (ms >= NOSHOW_LOSS) {
      t.acc = ms;
      t.start = 0;
      endMatch(b, other(side), 'fusen', now);
      break;
    }
    const owed = Math.min(3, Math.floor(ms / NOSHOW_STEP));
    while (num(t.pen) < owed && b.phase === 'ready') {
      t.pen = num(t.pen) + 1;
      if (canAdd(b, side, 'w', 1)) doAdd(b, side, 'w', 1, now);
    }
  }
  return b;
}

function medStart(board, side, now) {
  if (!board.time || !isSide(side) || (board.phase !== 'live' && board.phase !== 'paused')) return board;
  const t = board.med && board.med[side];
  if (t && t.start) return board;
  const b = board.phase === 'live' ? mate(board, now) : clone(board);
  b.med = b.med || {};
  b.med[side] = { acc: num(t && t.acc), start: now };
  b.log.push({ e: 'med', side });
  return b;
}

function medStop(board, side, now) {
  const t = board.med && board.med[side];
  if (!isSide(side) || !t || !t.start) return board;
  const b = clone(board);
  const u = b.med[side];
  u.acc = num(u.acc) + Math.max(0, now - u.start);
  u.start = 0;
  return b;
}

const medMs = (board, side, now) => timerMs(board.med && board.med[side], now);

/** The judge's note rows of the board as it stands: {a, b} lists of {at, text, shape}. */
const marks = (board, now) => noteMarks(board, elapsedMs(board, now));

// ---- what the panel does around the operations ----------------------------------------------

/** The main button: stop a running clock, otherwise start it. */
function toggle(board, now) {
  return board.phase === 'live' ? mate(board, now) : hajime(board, now);
}

/** One turn of the panel's loop: the no-show rule first, then the automatic ends. Null when nothing is due. */
function step(board, now) {
  return noShow(board, now) || tick(board, now);
}

/**
 * Undo to `prev` while `cur` is on the mat. When undo restarts a clock that `cur` had stopped,
 * the clock goes on from the time shown now (a pause is not given back) and running holds are
 * moved on by the pause, so they do not count the time the clock stood.
 */
function undoTo(prev, cur, now) {
  if (!prev || !prev.time || !cur || !cur.time) return prev;
  if (!prev.time.running || cur.time.running || !!prev.gs !== !!cur.gs) return prev;
  const b = clone(prev);
  const used = prev.gs ? cur.time.gsMs - prev.time.gsMs : prev.time.remain - cur.time.remain;
  const pause = Math.max(0, now - (prev.time.since + Math.max(0, used)));
  b.time.remain = cur.time.remain;
  b.time.gsMs = cur.time.gsMs;
  b.time.since = now;
  if (running(b.osae)) b.osae.since += pause;
  if (running(b.pain)) b.pain.since += pause;
  return b;
}

const hasAt = (e) => Object.prototype.hasOwnProperty.call(e, 'at');

/**
 * The document to store when `next` replaces `cur` on the mat: the next `seq`, the match time on
 * every new log event, and `endAt` kept from the moment the match first ended.
 */
function stamp(cur, next, now) {
  const at = elapsedMs(next, now);
  const out = { ...next, log: next.log.map((e) => (hasAt(e) ? e : { ...e, at })) };
  out.seq = cur && Number.isFinite(cur.seq) ? cur.seq + 1 : num(next.seq) || 1;
  const sameMatch = cur && cur.catId === next.catId && cur.matchId === next.matchId;
  if (next.phase !== 'end') delete out.endAt;
  else if (!(sameMatch && cur.phase === 'end' && Number.isFinite(cur.endAt))) out.endAt = now;
  else out.endAt = cur.endAt;
  return out;
}

export const Board = Object.freeze({
  hajime, mate, osae, toketa, pain, painStop, add, adjust, tick, finishManual, result,
  record, marks, manualResult, noShow, noShowStart, noShowStop, noShowReset, noShowMs, medStart, medStop, medMs,
  toggle, step, undoTo, stamp,
});
