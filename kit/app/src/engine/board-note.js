// The judge's note: the marks of each side's row, read from the board's log, and the form in
// which they are stored with the result.

const SCORE_MARKS = {
  judo: { i: 'I', w: 'W', y: 'Y', h: 'H' },
  sambo: { p4: '4', p2: '2', p1: '1' },
  games: { p: '1' },
};
const JUDO_HOLD = { i: 'I', w: 'W', y: 'Y' };

const sportKey = (b) => (b.sport === 'sambo' || b.sport === 'games' ? b.sport : 'judo');
const other = (s) => (s === 'a' ? 'b' : 'a');
const isSide = (s) => s === 'a' || s === 'b';

// The n-th penalty of a side: where its mark goes and what it reads (null: no mark).
function penaltyMark(sport, side, n) {
  if (sport === 'judo') return { row: side, text: n <= 3 ? `SH${n}` : 'H', shape: 'bold' };
  // In sambo and the games the 2nd and 3rd penalties show the points they gave the opponent.
  if (n === 2 || n === 3) return { row: other(side), text: String(n - 1), shape: 'square' };
  if (n === 1) return { row: side, text: 'О', shape: 'bold' };
  return sport === 'sambo' ? { row: side, text: 'С', shape: 'bold' } : null;
}

/**
 * Marks of rows a and b, oldest first: {at, text, shape}, shape one of plain, bold (penalties),
 * circle (hold-downs), square (points from the opponent's penalties), med (a medical call).
 * A removal takes back the latest mark it answers. Events not yet stamped sit at `now`'s match time.
 */
export function noteMarks(board, elapsedNow) {
  const sport = sportKey(board);
  const rows = { a: [], b: [] };
  const pens = { a: [], b: [] };
  const penKind = sport === 'judo' ? 's' : 'w';
  const put = (row, mark) => { rows[row].push(mark); return mark; };
  const drop = (row, mark) => { const i = rows[row].indexOf(mark); if (i >= 0) rows[row].splice(i, 1); };
  const dropLatest = (row, src) => {
    for (let i = rows[row].length - 1; i >= 0; i--) if (rows[row][i].src === src) { rows[row].splice(i, 1); return; }
  };
  for (const ev of Array.isArray(board.log) ? board.log : []) {
    const side = ev.side;
    if (!isSide(side)) continue;
    const at = Number.isFinite(ev.at) ? ev.at : elapsedNow;
    if (ev.e === 'score' && ev.kind === penKind) {
      if (ev.delta > 0) {
        const m = penaltyMark(sport, side, pens[side].length + 1);
        pens[side].push(m ? { row: m.row, mark: put(m.row, { at, text: m.text, shape: m.shape, src: 'pen' }) } : null);
      } else if (ev.delta < 0 && pens[side].length) {
        const last = pens[side].pop();
        if (last) drop(last.row, last.mark);
      }
    } else if (ev.e === 'score' && SCORE_MARKS[sport][ev.kind]) {
      if (ev.delta > 0) put(side, { at, text: SCORE_MARKS[sport][ev.kind], shape: 'plain', src: ev.kind });
      else if (ev.delta < 0) dropLatest(side, ev.kind);
    } else if (ev.e === 'osae') {
      if (sport === 'sambo') {
        if (ev.ms >= 20000) {
          for (let k = 0; k < 3; k++) dropLatest(side, 'hold2');
          put(side, { at, text: '4', shape: 'circle', src: 'hold4' });
        } else put(side, { at, text: '2', shape: 'circle', src: 'hold2' });
      } else if (JUDO_HOLD[ev.kind]) put(side, { at, text: JUDO_HOLD[ev.kind], shape: 'circle', src: 'hold' });
    } else if (ev.e === 'med') put(side, { at, text: '✚', shape: 'med', src: 'med' });
    else if (ev.e === 'act') {
      if (ev.delta > 0) put(side, { at, text: 'А', shape: 'plain', src: 'act' });
      else dropLatest(side, 'act');
    }
  }
  const strip = (list) => list.map(({ at, text, shape }) => ({ at, text, shape }));
  return { a: strip(rows.a), b: strip(rows.b) };
}

const stored = (m) => (m.shape === 'square' ? `[${m.text}]` : m.shape === 'circle' ? `(${m.text})` : m.text);

/** The marks as stored with the result: [time, text] pairs per side, circled "(n)", squared "[n]". */
export function noteLog(marks, medA, medB) {
  return { a: marks.a.map((m) => [m.at, stored(m)]), b: marks.b.map((m) => [m.at, stored(m)]), medA, medB };
}
