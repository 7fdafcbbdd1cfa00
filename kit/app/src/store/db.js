// The database adapter: the hosting environment's shared database, one live
// subscription per collection and one writer per document.
import { S, COLS, applyChange } from './state.js';
import { hooks } from '../shell/registry.js';
import { staleBoard } from './hall.js';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export function dbAdapter(db, readonly, toast) {
  const a = { mode: 'db', fail: false, readonly: !!readonly, ready: false, info: null, set: (c, i, d) => write(c, i, d), del: (c, i) => write(c, i, null), start };
  let onChange = () => {};
  let live = false;
  let timer = 0;
  let deniedOnce = false;
  const pending = new Map();
  const running = new Set();
  const seen = {}; // the last snapshot of each collection, for rolling back refused writes
  let retries = 0;

  function onSnap(col, snap) {
    if (!live && !(snap.metadata && snap.metadata.fromCache)) {
      live = true;
      clearTimeout(timer);
      a.fail = false;
    }
    const docs = {};
    for (const d of snap.docs || []) docs[d.id] = d.data();
    seen[col] = docs;
    if (col === 'meta') {
      // An empty cached snapshot may only mean the cache is cold: wait for the database.
      if ((snap.docs || []).length || !(snap.metadata && snap.metadata.fromCache)) a.ready = true;
      S.settings = pending.has('meta/settings') ? S.settings : docs.settings || null;
    } else {
      const map = {};
      for (const [id, v] of Object.entries(docs)) {
        if (col === 'tatami') map[id] = staleBoard(id, v) ? S.tatami[id] : hooks.board(v);
        else map[id] = v;
      }
      for (const [k, v] of pending) {
        const i = k.indexOf('/');
        if (k.slice(0, i) !== col) continue;
        if (v == null) delete map[k.slice(i + 1)]; else map[k.slice(i + 1)] = v;
      }
      S[col] = map;
    }
    onChange();
  }

  function onError(err) {
    a.fail = true;
    // A withdrawn access must not leave the status saying the database is connected.
    if (err && err.code === 'revoked') toast('Доступ к базе отозван.');
    else toast('Соединение с базой потеряно. Обновите страницу.');
    onChange();
  }

  function rollBack(col, id) {
    if (pending.has(col + '/' + id)) return;
    const v = seen[col] ? seen[col][id] : undefined;
    applyChange(col, id, v == null ? null : v);
    onChange();
  }

  async function writer(key) {
    running.add(key);
    const i = key.indexOf('/');
    const col = key.slice(0, i);
    const id = key.slice(i + 1);
    try {
      while (pending.has(key)) {
        const val = pending.get(key);
        pending.delete(key);
        try {
          const ref = db.doc(col + '/' + id);
          if (val == null) await ref.delete(); else await ref.set(val);
          retries = 0;
          if (a.fail && live) { a.fail = false; onChange(); }
        } catch (e) {
          const code = e && e.code;
          if (code === 'invalid_argument') {
            if (!deniedOnce) {
              deniedOnce = true;
              a.readonly = true;
              toast('Нет права менять данные. Попросите владельца выдать доступ участника или редактора.');
            }
            pending.delete(key);
            rollBack(col, id);
            return;
          }
          if (code === 'quota_exceeded') {
            toast('База заполнена: удалите лишние данные или очистите старый турнир.');
            rollBack(col, id);
            return;
          }
          if (code === 'revoked') {
            a.fail = true;
            toast('Доступ к базе отозван.');
            rollBack(col, id);
            return;
          }
          retries++;
          a.fail = true;
          onChange();
          if (retries >= 7) {
            toast('Не удалось сохранить изменения. Проверьте интернет и повторите действие.');
            return;
          }
          if (!pending.has(key)) pending.set(key, val);
          await sleep(400 * retries + Math.random() * 300);
        }
      }
    } finally {
      running.delete(key);
    }
  }

  function write(col, id, val) {
    if (a.readonly) {
      toast('Только просмотр: изменения не сохраняются.');
      return Promise.resolve();
    }
    applyChange(col, id, val);
    const key = col + '/' + id;
    pending.set(key, val);
    if (!running.has(key)) writer(key);
    onChange();
    return Promise.resolve();
  }

  function start(handler) {
    onChange = handler;
    for (const col of COLS) {
      try {
        db.collection(col).onSnapshot((snap) => onSnap(col, snap), onError);
      } catch (e) {
        onError(e);
      }
    }
    timer = setTimeout(() => { if (!live) { a.fail = true; a.ready = true; onChange(); } }, 10000);
  }

  return a;
}
