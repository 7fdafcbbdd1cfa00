// The store every screen writes through. Boot picks one adapter (hall, db or local)
// and installs it here; screens only ever see this facade.
//   store.set(col, id, doc) / store.del(col, id): apply at once, resolve at once, never reject
//   store.mode, store.fail, store.readonly, store.info (hall ping reply)
import { hooks } from '../shell/registry.js';

let impl = null;
let guard = () => true;
let refused = () => {};

export const store = {
  get mode() { return impl ? impl.mode : 'local'; },
  get fail() { return !!(impl && impl.fail); },
  get readonly() { return !!(impl && impl.readonly); },
  get info() { return impl ? impl.info : null; },
  /** False until a shared store has sent the tournament for the first time. */
  get ready() { return !impl || impl.ready !== false; },
  set(col, id, doc) {
    if (!guard(col, id, doc)) { refused(); return Promise.resolve(); }
    return impl.set(col, id, doc);
  },
  del(col, id) {
    if (!guard(col, id, null)) { refused(); return Promise.resolve(); }
    return impl.del(col, id);
  },
  start(onChange) { return impl.start(onChange); },
};

/** Installs the chosen adapter and the write check that runs before every write. */
export function installStore(adapter, check, onRefused) {
  impl = adapter;
  if (check) guard = check;
  if (onRefused) refused = onRefused;
}

export { hooks };
