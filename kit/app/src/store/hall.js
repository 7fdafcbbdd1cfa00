// The hall adapter: writes go to the hall server in batches, everyone's changes
// come back through the long poll. The screen never waits for the network.
import { S, COLS, applyChange, applyFull } from './state.js';
import { hooks } from '../shell/registry.js';
import { request, RequestFailed } from './http.js';
import { keep, forget, loadKept } from './pending.js';

export const MAX_ITEMS = 2000;
export const MAX_BYTES = 16 * 1024 * 1024 - 64; // body limit less the {"items":[]} wrapper
const NO_ACCESS = 'Нет доступа к изменению. Доступ выдаёт главный компьютер.';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const keyOf = (it) => it.col + '/' + it.id;
const utf8 = new TextEncoder();

/** Splits items into batches the server accepts; items too large to send alone come back in `tooBig`. */
export function splitBatches(items, maxItems = MAX_ITEMS, maxBytes = MAX_BYTES) {
  const batches = [];
  const tooBig = [];
  let cur = [];
  let bytes = 0;
  for (const it of items) {
    const n = utf8.encode(JSON.stringify(it)).length + 1;
    if (n > maxBytes) { tooBig.push(it); continue; }
    if (cur.length && (cur.length >= maxItems || bytes + n > maxBytes)) { batches.push(cur); cur = []; bytes = 0; }
    cur.push(it);
    bytes += n;
  }
  if (cur.length) batches.push(cur);
  return { batches, tooBig };
}

/** The board sequence rule: an older echo of the same match must not replace the board. */
export function staleBoard(id, incoming) {
  const have = S.tatami[id];
  return !!(have && incoming && have.matchId === incoming.matchId
    && typeof have.seq === 'number' && typeof incoming.seq === 'number' && have.seq > incoming.seq);
}

export function hallAdapter(info, toast) {
  const a = { mode: 'hall', info, fail: false, readonly: false, ready: false, set: (c, i, d) => write(c, i, d), del: (c, i) => write(c, i, null), start };
  let onChange = () => {};
  let rev = -1;
  let boot = '';
  let ready = false;
  const pending = new Map();
  const inflight = new Map();
  const server = {}; // what the server last sent, for rolling back refused writes
  for (const c of COLS) server[c] = {};
  let flushAsked = false;
  let flushing = false;
  let failures = 0;
  let batchRoute = true;

  function setFail(v) {
    if (a.fail === v) return;
    a.fail = v;
    onChange();
  }

  function write(col, id, val) {
    applyChange(col, id, val);
    const k = col + '/' + id;
    pending.set(k, val);
    keep(k, val);
    if (!flushAsked) { flushAsked = true; queueMicrotask(() => { flushAsked = false; flush(); }); }
    onChange();
    return Promise.resolve();
  }

  function overlayLocal() {
    for (const m of [inflight, pending]) for (const [k, v] of m) {
      const i = k.indexOf('/');
      applyChange(k.slice(0, i), k.slice(i + 1), v);
    }
  }

  function takeFull(full) {
    const f = { ...full };
    const boards = {};
    for (const [id, b] of Object.entries(f.tatami || {})) boards[id] = hooks.board(b);
    f.tatami = boards;
    applyFull(f);
    for (const c of COLS) server[c] = { ...(f[c] || {}) };
    overlayLocal();
  }

  function takeChange(ch) {
    const { col, id } = ch;
    let val = ch.val == null ? null : ch.val;
    if (!server[col]) return;
    if (val == null) delete server[col][id]; else server[col][id] = val;
    if (col === 'tatami' && val) {
      if (staleBoard(id, val)) return;
      val = hooks.board(val);
    }
    if (pending.has(col + '/' + id)) return;
    applyChange(col, id, val);
  }

  function rollBack(col, id) {
    if (pending.has(col + '/' + id)) return;
    const v = server[col] && Object.prototype.hasOwnProperty.call(server[col], id) ? server[col][id] : null;
    applyChange(col, id, v);
  }

  async function poll() {
    for (;;) {
      try {
        const q = `/api/changes?since=${rev}` + (boot ? `&boot=${encodeURIComponent(boot)}` : '');
        const r = await request('GET', q, undefined, 35000);
        if (!r || typeof r !== 'object') throw new Error('shape');
        if (r.boot && boot && r.boot !== boot && !r.full) {
          // The server restarted: its revisions mean something else now.
          boot = String(r.boot);
          rev = -1;
          continue;
        }
        if (r.boot) boot = String(r.boot);
        let changed = false;
        if (r.full) {
          if (!ready) {
            // Writes an earlier page load left unsent. Read now, not at start: another
            // tab may have sent some of them (and forgotten them) or kept newer values.
            for (const [k, v] of Object.entries(loadKept())) if (!pending.has(k)) pending.set(k, v);
          }
          takeFull(r.full);
          changed = true;
          if (!ready) { ready = true; a.ready = true; if (pending.size) flush(); }
        } else if (Array.isArray(r.ch)) {
          for (const ch of r.ch) takeChange(ch);
          changed = r.ch.length > 0;
        }
        if (typeof r.rev === 'number') rev = r.rev;
        const was = a.fail;
        a.fail = false;
        if (changed || was) onChange();
      } catch (e) {
        // A fault of this page (not of the network) must reach the error banner.
        if (!(e instanceof RequestFailed) && e.message !== 'shape') setTimeout(() => { throw e; });
        setFail(true);
        await sleep(1500);
      }
    }
  }

  async function sendBatch(batch, out) {
    if (batchRoute) {
      try {
        const r = await request('POST', '/api/setm', { items: batch }, 15000);
        for (const d of (r && Array.isArray(r.denied) ? r.denied : [])) out.denied.add(String(d));
        for (const it of batch) out.done.add(it);
        return;
      } catch (e) {
        if (e.status === 404) {
          batchRoute = false;
        } else if (e.status === 400 || e.status === 413) {
          // One bad document must not block every later write: find it and drop it.
          if (batch.length === 1) { out.dropped.push(batch[0]); out.done.add(batch[0]); return; }
          const half = Math.ceil(batch.length / 2);
          await sendBatch(batch.slice(0, half), out);
          await sendBatch(batch.slice(half), out);
          return;
        } else throw e;
      }
    }
    for (const it of batch) {
      if (out.done.has(it)) continue;
      try {
        await request('POST', '/api/set', it, 10000);
      } catch (e) {
        if (e.status === 403) out.denied.add(keyOf(it));
        else if (e.status === 400 || e.status === 413) out.dropped.push(it);
        else throw e;
      }
      out.done.add(it);
    }
  }

  async function flush() {
    if (flushing || !ready) return;
    flushing = true;
    try {
      while (pending.size) {
        const items = [];
        for (const [k, v] of pending) {
          const i = k.indexOf('/');
          items.push({ col: k.slice(0, i), id: k.slice(i + 1), val: v });
          inflight.set(k, v);
        }
        pending.clear();
        const out = { denied: new Set(), dropped: [], done: new Set() };
        try {
          const { batches, tooBig } = splitBatches(items);
          out.dropped.push(...tooBig);
          tooBig.forEach((it) => out.done.add(it));
          for (const b of batches) await sendBatch(b, out);
          failures = 0;
          a.fail = false;
        } catch (e) {
          if (!(e instanceof RequestFailed)) setTimeout(() => { throw e; });
          failures++;
          a.fail = true;
          // Put back what did not leave, ahead of newer writes, unless a newer value exists.
          const newer = new Map(pending);
          pending.clear();
          for (const it of items) if (!out.done.has(it) && !newer.has(keyOf(it))) pending.set(keyOf(it), it.val);
          for (const [k, v] of newer) pending.set(k, v);
        }
        inflight.clear();
        const sent = items.filter((it) => out.done.has(it));
        forget(sent);
        if (out.denied.size) {
          for (const k of out.denied) { const i = k.indexOf('/'); rollBack(k.slice(0, i), k.slice(i + 1)); }
          toast(NO_ACCESS);
        }
        for (const it of out.dropped) {
          rollBack(it.col, it.id);
          toast(`Сервер не принял документ ${keyOf(it)}: он слишком большой или повреждён. Остальные изменения сохранены.`, 7000);
        }
        onChange();
        if (a.fail) await sleep(Math.min(5000, 400 * failures));
      }
    } finally {
      flushing = false;
    }
  }

  function start(handler) {
    onChange = handler;
    poll();
  }

  return a;
}
