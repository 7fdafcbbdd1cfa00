// Boot: read the address, find a store (shared database, hall server or this
// browser), start it and render.
import { html } from '../html.js';
import { view } from './view.js';
import { onAct } from './registry.js';
import { parseHash, wantedRole } from './routes.js';
import { render, onStoreChange } from './render.js';
import { showToast } from './dialog.js';
import { installEvents } from './events.js';
import { watchErrors } from './fatal.js';
import { store, installStore } from '../store/index.js';
import { ping } from '../store/http.js';
import { hallAdapter } from '../store/hall.js';
import { localAdapter } from '../store/local.js';
import { dbAdapter } from '../store/db.js';
import { access, device } from '../access/index.js';

const NO_ACCESS = 'Нет доступа к изменению. Доступ выдаёт главный компьютер.';

let stopped = false;
let giveUp = () => {};
onAct('noDb', () => { stopped = true; giveUp(); });

/** Resolves with the value, or with `fallback` after ms or as soon as the user stops waiting. */
function within(promise, ms, fallback) {
  return new Promise((resolve) => {
    const done = (v) => { clearTimeout(t); resolve(v); };
    const t = setTimeout(() => done(fallback), ms);
    giveUp = () => done(fallback);
    Promise.resolve(promise).then(done, () => done(fallback));
  });
}

function waitCard(slow) {
  document.getElementById('view').innerHTML = String(html`<div class="card connect">
<h2>Подключаемся к общей базе турнира…</h2><p>Обычно это занимает пару секунд.</p>
${slow ? html`<p class="mute">Подключение идёт дольше обычного. Проверьте интернет и что вы вошли в аккаунт Claude.</p>
<button type="button" data-act="noDb">Работать без общей базы, только в этом браузере</button>` : ''}</div>`);
}

async function connectHosting() {
  const use = (name) => Promise.resolve().then(() => window.claude.use(name));
  waitCard(false);
  const slowTimer = setTimeout(() => { if (!stopped) waitCard(true); }, 5000);
  try {
    const db = await within(use('db'), 15000, null);
    if (!db || stopped) return { db: null, readonly: false };
    const user = await within(use('user'), 3000, null);
    if (stopped) return { db: null, readonly: false };
    let readonly = false;
    if (user && typeof user.can === 'function') {
      readonly = (await within(Promise.resolve().then(() => user.can('data.write')), 3000, true)) === false;
    }
    return { db: stopped ? null : db, readonly };
  } finally {
    clearTimeout(slowTimer);
    giveUp = () => {};
  }
}

export async function boot() {
  watchErrors();
  installEvents();
  const p = parseHash(location.hash);
  if (p) { view.route = p.route; if (p.tat) view.tat = p.tat; }
  device.want = wantedRole(location.hash);

  let db = null;
  let readonly = false;
  if (typeof window.claude === 'object' && window.claude && typeof window.claude.use === 'function') {
    ({ db, readonly } = await connectHosting());
  }
  let info = null;
  if (!db && /^https?:$/.test(location.protocol)) info = await ping();

  const adapter = db ? dbAdapter(db, readonly, showToast)
    : info ? hallAdapter(info, showToast)
      : localAdapter(showToast);
  installStore(adapter, (col, id, doc) => access.canWrite(col, id, doc), () => showToast(NO_ACCESS));
  store.start(onStoreChange);
  setInterval(() => access.sendHeartbeat(), 20000);
  render();
}
