// «Примерное время соревнований»: matches per mat times the match time of each group.
import { html } from '../html.js';
import { S } from '../store/state.js';
import JE from '../model/je.js';

/** Minutes as the card shows them: "45 мин", "2 ч 05 мин". */
export function duration(min) {
  const m = Math.round(min);
  if (m < 60) return `${m} мин`;
  return `${Math.floor(m / 60)} ч ${String(m % 60).padStart(2, '0')} мин`;
}

/**
 * Spreads the categories over the mats. `cats`: [{all, left, minutes, tatami}]. Categories
 * without a mat go, largest first, to the least loaded mat (the first one on ties).
 */
export function spreadTime(cats, mats) {
  const per = Array.from({ length: mats }, () => ({ n: 0, left: 0, time: 0, leftTime: 0 }));
  const put = (c, i) => {
    per[i].n += c.all; per[i].left += c.left;
    per[i].time += c.all * c.minutes; per[i].leftTime += c.left * c.minutes;
  };
  const loose = [];
  for (const c of cats) {
    const t = Number(c.tatami);
    if (Number.isInteger(t) && t >= 1 && t <= mats) put(c, t - 1); else loose.push(c);
  }
  loose.sort((a, b) => b.all * b.minutes - a.all * a.minutes);
  for (const c of loose) {
    let best = 0;
    for (let i = 1; i < mats; i++) if (per[i].time < per[best].time) best = i;
    put(c, best);
  }
  return { per, loose: loose.length > 0 };
}

// Match counts play every category out, which is the costly part of this screen; a
// category's count is kept until its document, its roster or the settings change.
const counts = new Map();
function countOf(c, s) {
  const doc = S.cats[c.id];
  const roster = c.roster.join(',');
  const hit = counts.get(c.id);
  if (hit && hit.doc === doc && hit.s === s && hit.roster === roster) return hit.cnt;
  let cnt = null;
  try { cnt = JE.matchCount(c, s, S.athletes); } catch (e) { cnt = null; }
  counts.set(c.id, { doc, s, roster, cnt });
  return cnt;
}

export function estimateCard(s, list) {
  const cats = list.filter((c) => c.roster && c.roster.length >= 2);
  if (!cats.length) return '';
  const mats = Math.max(1, Math.min(8, Math.round(Number(s.tatami)) || 1));
  const gap = Number.isFinite(Number(s.gap)) ? Number(s.gap) : 0.5;
  const rows = [];
  for (const c of cats) {
    let cnt = null;
    cnt = countOf(c, s);
    if (!cnt) continue;
    const g = (s.ages || []).find((x) => x.id === c.age);
    const minutes = (g && Number(g.time) > 0 ? g.time / 60 : 4) + gap;
    rows.push({ all: cnt.all || 0, left: cnt.left || 0, minutes, tatami: c.tatami });
  }
  const { per, loose } = spreadTime(rows, mats);
  const judo = JE.sportOf(s) === 'judo';
  const v = JE.vocab(s);
  const total = Math.max(...per.map((p) => p.time));
  const left = Math.max(...per.map((p) => p.leftTime));
  const n = per.reduce((a, p) => a + p.n, 0);
  const matsWord = judo ? 'татами' : mats === 1 ? 'ковре' : 'коврах';
  const gapText = String(gap).replace('.', ',');
  return html`<section class="card estimate"><h2>Примерное время соревнований</h2>
    <div class="tiles"><div class="tile"><b>≈ ${duration(total)}</b><span>всего, ${n} схваток на ${mats} ${matsWord}</span></div>
      <div class="tile"><b>≈ ${duration(left)}</b><span>осталось</span></div></div>
    <table class="tbl"><thead><tr><th>${v.mat}</th><th>Схваток</th><th>Осталось</th><th>Время</th><th>Осталось времени</th></tr></thead>
      <tbody>${per.map((p, i) => html`<tr><td>${v.mat} ${i + 1}</td><td>${p.n}</td><td>${p.left}</td><td>${duration(p.time)}</td><td>${duration(p.leftTime)}</td></tr>`)}</tbody></table>
    <p class="hint">Считается как время схватки по возрастной группе плюс ${gapText} мин на вызов, остановки и смену пар. ${loose ? `Категории без ${judo ? 'татами' : 'ковров'} распределены поровну. ` : ''}Схватки на разных ${judo ? 'татами' : 'коврах'} идут одновременно, поэтому общее время — по самому загруженному. Без учёта перерывов и награждения.</p>
  </section>`;
}
