// Writes that have not reached the hall server yet, kept in this origin's local
// storage until the server has taken them, so a reload (or a crash) of a device
// that worked offline loses nothing. Several tabs may share the key: each only
// adds its own values and removes the values it saw acknowledged.
const KEY = 'tvl-pending';

function read() {
  try {
    const v = JSON.parse(localStorage.getItem(KEY) || '{}');
    return v && typeof v === 'object' && !Array.isArray(v) ? v : {};
  } catch (e) {
    return {};
  }
}

function write(obj) {
  try {
    if (Object.keys(obj).length) localStorage.setItem(KEY, JSON.stringify(obj));
    else localStorage.removeItem(KEY);
  } catch (e) { /* storage full or forbidden: the values stay in memory */ }
}

export function loadKept() { return read(); }

let toKeep = new Map();
let queued = false;

/** Remembers a value to send (null deletes); written on the next microtask. */
export function keep(key, val) {
  toKeep.set(key, val);
  if (queued) return;
  queued = true;
  queueMicrotask(() => {
    queued = false;
    const obj = read();
    for (const [k, v] of toKeep) obj[k] = v;
    toKeep = new Map();
    write(obj);
  });
}

/** Forgets values the server has taken (only if no newer value was kept since). */
export function forget(items) {
  const obj = read();
  let changed = false;
  for (const it of items) {
    const k = it.col + '/' + it.id;
    if (k in obj && !toKeep.has(k) && JSON.stringify(obj[k]) === JSON.stringify(it.val)) {
      delete obj[k];
      changed = true;
    }
  }
  if (changed) write(obj);
}
