// Bulk writes. The hall and local stores take a whole list at once (the hall store
// coalesces them into batches); the shared database is fed one write at a time with
// a short pause so that it is not flooded, and the user sees the progress.
import { store } from '../store/index.js';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** A write operation: {col, id, doc} (doc null deletes) or a function returning a promise. */
const run = (w) => (typeof w === 'function' ? w()
  : w.doc == null ? store.del(w.col, w.id) : store.set(w.col, w.id, w.doc));

export async function batchWrite(writes, label, toast) {
  const list = writes.filter(Boolean);
  if (store.mode !== 'db') {
    await Promise.all(list.map(run));
    return list.length;
  }
  for (let i = 0; i < list.length; i++) {
    await run(list[i]);
    const n = i + 1;
    if (n % 5 === 0 && n < list.length) {
      if (toast && label) toast(`${label}: ${n} из ${list.length}`, 900);
      await sleep(180);
    }
  }
  return list.length;
}
