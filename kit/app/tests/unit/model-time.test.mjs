import test from 'node:test';
import assert from 'node:assert/strict';
import JE from './engine.mjs';

globalThis.JE = JE;
const { spreadTime, duration } = await import('../../src/screens/tournament-time.js');

test('durations read as minutes, or hours with two-digit minutes', () => {
  for (const [m, want] of [[0, '0 мин'], [44.6, '45 мин'], [59.4, '59 мин'], [59.6, '1 ч 00 мин'], [125, '2 ч 05 мин'], [600, '10 ч 00 мин']])
    assert.equal(duration(m), want, String(m));
});

test('categories without a mat go, largest first, to the least loaded mat', () => {
  const cat = (all, left, minutes, tatami = 0) => ({ all, left, minutes, tatami });
  const { per, loose } = spreadTime([
    cat(10, 10, 2, 2), // placed on mat 2: 20 min
    cat(3, 1, 5),      // 15 min
    cat(20, 5, 1),     // 20 min
    cat(1, 0, 4, 9),   // a mat that no longer exists counts as none: 4 min
  ], 2);
  assert.equal(loose, true);
  // 20 min to the empty mat 1; 15 min to mat 1 again (20 : 20, ties go to the first); 4 min to mat 2.
  assert.deepEqual(per.map((p) => [p.n, p.left, p.time, p.leftTime]), [[23, 6, 35, 10], [11, 10, 24, 20]]);
  assert.equal(spreadTime([cat(4, 4, 3, 1)], 3).loose, false);
});
