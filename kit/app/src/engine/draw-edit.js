// Edits of a drawn category by the secretary: the system choice, swapping two slots,
// a result written or taken back by hand; and the text shown for a side not yet known.
import { groupLetter } from './draw.js';

const copy = (v) => JSON.parse(JSON.stringify(v));

export const hasResults = (category) => !!(category && (category.matches || []).some((m) => m && m.res));

// A new system clears a draw without results; with results only the choice changes
// and takes effect at the next draw.
export function chooseSystem(category, key) {
  if (category.sysChoice === key) return category;
  const out = copy(category);
  out.sysChoice = key;
  if (!hasResults(category)) Object.assign(out, { drawnAt: null, matches: [], slots: [], groups: null });
  return out;
}

export function swapSlots(category, i, j) {
  const slots = category.slots || [];
  if (i === j || !(i >= 0 && i < slots.length) || !(j >= 0 && j < slots.length)) return category;
  const out = copy(category);
  [out.slots[i], out.slots[j]] = [out.slots[j], out.slots[i]];
  return out;
}

// res: a result record, or null to take the result back.
export function withResult(category, matchId, res) {
  const i = (category.matches || []).findIndex((m) => m && m.id === matchId);
  if (i < 0) return category;
  const next = res ? copy(res) : null;
  if (JSON.stringify(category.matches[i].res || null) === JSON.stringify(next)) return category;
  const out = copy(category);
  out.matches[i].res = next;
  return out;
}

const numberOf = (id) => String(id || '').replace(/^m/, '');

// What stands in a match box for a side whose athlete is not known yet.
export function refPlaceholder(ref, category) {
  if (!ref) return '—';
  if (ref.t === 'w') return `Победитель №${numberOf(ref.m)}`;
  if (ref.t === 'l') return `Проигравший №${numberOf(ref.m)}`;
  if (ref.t === 'ld') return 'Утешительная';
  if (ref.t === 'g') {
    const single = Object.keys((category && category.groups) || {}).length <= 1;
    return single ? `${ref.p}-е` : `Группа ${groupLetter(ref.g)}, ${ref.p}-е`;
  }
  return '—';
}
