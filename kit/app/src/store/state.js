// The tournament as this page holds it. Collection maps are replaced, never
// changed in place, so a render can tell by identity whether anything changed.
export const COLS = ['meta', 'athletes', 'cats', 'tatami', 'devices', 'grants', 'archive'];
export const MAPS = COLS.slice(1);

export const S = {
  settings: null,
  athletes: {},
  cats: {},
  tatami: {},
  devices: {},
  grants: {},
  archive: {},
};

/** Applies one document write (val null = delete) to the state record. */
export function applyChange(col, id, val) {
  if (col === 'meta') {
    if (id === 'settings') S.settings = val || null;
    return;
  }
  if (!MAPS.includes(col)) return;
  const map = { ...S[col] };
  if (val == null) delete map[id]; else map[id] = val;
  S[col] = map;
}

/** Replaces the whole state record with a store in the data-file form. */
export function applyFull(full) {
  const f = full || {};
  S.settings = (f.meta && f.meta.settings) || null;
  for (const c of MAPS) S[c] = f[c] && typeof f[c] === 'object' ? { ...f[c] } : {};
}
