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

// Maps already replaced during the current run of code: further changes in the same
// run go into that new map, so a burst of changes costs one copy, not one per change.
const fresh = new Set();

/** Ends the current burst: the next change replaces the map again. Renders call this. */
export function sealMaps() { fresh.clear(); }

/** Applies one document write (val null = delete) to the state record. */
export function applyChange(col, id, val) {
  if (col === 'meta') {
    if (id === 'settings') S.settings = val || null;
    return;
  }
  if (!MAPS.includes(col)) return;
  if (!fresh.has(col)) {
    if (!fresh.size) queueMicrotask(sealMaps);
    S[col] = { ...S[col] };
    fresh.add(col);
  }
  if (val == null) delete S[col][id]; else S[col][id] = val;
}

/** Replaces the whole state record with a store in the data-file form. */
export function applyFull(full) {
  sealMaps();
  const f = full || {};
  S.settings = (f.meta && f.meta.settings) || null;
  for (const c of MAPS) S[c] = f[c] && typeof f[c] === 'object' ? { ...f[c] } : {};
}
