// The local adapter: the tournament lives in this browser's storage and is shared
// only with other tabs of the same browser.
import { S, applyChange } from './state.js';
import { hooks } from '../shell/registry.js';

/** The storage key: the stored format's own name, per edition sport. */
export function localKey() {
  const sport = typeof window !== 'undefined' && window.__SPORT;
  return 'judo-turnir-v1' + (sport ? '-' + sport : '');
}

function readJson(key) {
  try {
    const v = JSON.parse(localStorage.getItem(key) || '{}');
    return v && typeof v === 'object' && !Array.isArray(v) ? v : {};
  } catch (e) {
    return {};
  }
}

const obj = (v) => (v && typeof v === 'object' && !Array.isArray(v) ? v : {});

export function localAdapter(toast) {
  const KEY = localKey();
  const ARCH = KEY + '-archive';
  const a = { mode: 'local', fail: false, readonly: false, info: null, set: (c, i, d) => write(c, i, d), del: (c, i) => write(c, i, null), start };
  let onChange = () => {};
  let wc = {};
  let unsaved = false;
  let channel = null;

  function load() {
    wc = readJson(KEY);
    const meta = obj(wc.meta);
    S.settings = meta.settings && typeof meta.settings === 'object' ? meta.settings : null;
    S.athletes = { ...obj(wc.athletes) };
    S.cats = { ...obj(wc.cats) };
    const boards = {};
    for (const [id, b] of Object.entries(obj(wc.tatami))) boards[id] = hooks.board(b);
    S.tatami = boards;
    S.archive = { ...readJson(ARCH) };
  }

  function save() {
    if (!unsaved) return;
    unsaved = false;
    try {
      localStorage.setItem(KEY, JSON.stringify(wc));
    } catch (e) {
      toast('Браузер не сохранил данные: закончилось место или запрещено хранилище');
    }
    if (channel) channel.postMessage('changed');
  }

  function write(col, id, val) {
    if (col === 'archive') return writeArchive(id, val);
    if (!unsaved) wc = readJson(KEY);
    const m = { ...obj(wc[col]) };
    if (val == null) delete m[id]; else m[id] = val;
    wc[col] = m;
    applyChange(col, id, val);
    if (!unsaved) { unsaved = true; queueMicrotask(save); }
    onChange();
    return Promise.resolve();
  }

  function writeArchive(id, val) {
    const arch = readJson(ARCH);
    if (val == null) delete arch[id]; else arch[id] = val;
    try {
      localStorage.setItem(ARCH, JSON.stringify(arch));
    } catch (e) {
      toast('Браузер не сохранил историю: закончилось место. Скачайте копии старых турниров и удалите их из истории.', 7000);
      return Promise.resolve();
    }
    save();
    S.archive = arch;
    if (channel) channel.postMessage('changed');
    onChange();
    return Promise.resolve();
  }

  function fromOtherTab() {
    if (unsaved) return;
    load();
    onChange();
  }

  function start(handler) {
    onChange = handler;
    load();
    onChange();
    try {
      channel = new BroadcastChannel(KEY);
      channel.onmessage = fromOtherTab;
    } catch (e) { channel = null; }
    window.addEventListener('storage', (e) => { if (e.key === KEY || e.key === ARCH) fromOtherTab(); });
    window.addEventListener('pagehide', save);
    document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'hidden') save(); });
  }

  return a;
}
