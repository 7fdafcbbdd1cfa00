// The render loop: header and view are rebuilt whole from the state, skipped when
// nothing a screen reads has changed, and deferred while the user types.
import { html, raw } from '../html.js';
import { S, sealMaps } from '../store/state.js';
import { store } from '../store/index.js';
import { view } from './view.js';
import { screens, hooks } from './registry.js';
import { FULL_SCREEN, ROUTES, tabsFor, tabLabel, sportKey } from './routes.js';
import { access } from '../access/index.js';
import { showFatal, clearFatal } from './fatal.js';

export const renderState = { pending: false, count: 0, snap: null };

function dialogIsOpen() {
  const m = document.getElementById('modal');
  return !!m && !m.hidden;
}

/** True while the user works in a text field of the view. */
export function typing() {
  const a = document.activeElement;
  const v = document.getElementById('view');
  if (!a || !v || !v.contains(a)) return false;
  return a.tagName === 'TEXTAREA' || (a.tagName === 'INPUT' && a.type !== 'checkbox');
}

export function snapshot() {
  sealMaps(); // the maps seen now must not change in place afterwards
  const r = view.route;
  const mat = r === 'tatami' || r === 'tablo' ? S.tatami['t' + view.tat] : undefined;
  const boards = Object.keys(S.tatami).sort().map((k) => {
    const b = S.tatami[k] || {};
    return `${k}:${b.matchId}:${b.phase === 'end'}`;
  }).join(',');
  return [S.settings, S.athletes, S.cats, r === 'svyaz' ? S.devices : undefined, S.grants, S.archive,
    r, view.tat, mat, boards];
}

export function sameSnapshot(a, b) {
  return !!a && !!b && a.length === b.length && a.every((x, i) => x === b[i]);
}

const NET = {
  local: () => ['Данные только в этом браузере', 'warn'],
  hall: () => (store.fail ? ['Нет связи с сервером зала', 'bad'] : ['Сеть зала подключена', 'ok']),
  db: () => (store.readonly ? ['Только просмотр', 'warn']
    : store.fail ? ['Нет связи с базой', 'bad'] : ['Общая база подключена', 'ok']),
};

export function netStatus() { return (NET[store.mode] || NET.local)(); }

/** Refreshes the network status in place. */
export function refreshNet() {
  const el = document.getElementById('net');
  if (!el) return;
  const [text, cls] = netStatus();
  if (el.textContent !== text) el.textContent = text;
  const want = 'net ' + cls;
  if (el.className !== want) el.className = want;
}

const EMBLEM = raw('<svg class="emblem" viewBox="0 0 24 24" width="28" height="28" aria-hidden="true">'
  + '<rect x="1" y="1" width="22" height="22" rx="3" fill="var(--tatami)"/>'
  + '<rect x="5" y="5" width="14" height="14" fill="none" stroke="var(--red)" stroke-width="2"/></svg>');

function header() {
  const role = access.accessActive() && !access.isMainComputer() ? access.windowRole() : null;
  const name = S.settings && S.settings.name;
  const [text, cls] = netStatus();
  return html`<div class="brand">${EMBLEM}<div><b>Тавлора</b>${name ? html`<small>${name}</small>` : ''}</div></div>
<nav class="tabs">${tabsFor(role).map((r) => html`<button type="button" data-act="nav" data-r="${r}"${
  r === view.route ? raw(' class="on"') : ''}>${tabLabel(r)}</button>`)}</nav>
<span id="net" class="net ${cls}">${text}</span>`;
}

const LOADING = html`<p style="padding:24px">Загружаем программу…</p>`;

function notice(route) {
  return html`<div class="card"><h2>${tabLabel(route)}</h2><p class="mute">Этот раздел появится в следующей версии программы.</p></div>`;
}

function rememberFocus() {
  const a = document.activeElement;
  if (!a || !a.id || !a.hasAttribute('data-keep')) return null;
  const k = { id: a.id, value: a.value, start: null, end: null };
  try { k.start = a.selectionStart; k.end = a.selectionEnd; } catch (e) { /* no selection on this type */ }
  return k;
}

function restoreFocus(k) {
  if (!k) return;
  const el = document.getElementById(k.id);
  if (!el || el === document.activeElement) return;
  if (k.value != null) el.value = k.value;
  el.focus();
  try { if (k.start != null) el.setSelectionRange(k.start, k.end); } catch (e) { /* not a text field */ }
}

export function render() {
  const r = view.route;
  const live = r === 'tatami' || r === 'tablo' || r === 'info';
  if ((!live && (typing() || dialogIsOpen())) || (r === 'tatami' && dialogIsOpen())) {
    renderState.pending = true;
    return;
  }
  renderState.pending = false;
  renderState.count++;
  renderState.snap = snapshot();
  const top = document.getElementById('top');
  const v = document.getElementById('view');
  const root = document.documentElement;
  const keep = rememberFocus();
  try {
    if (access.accessActive() && !access.isMainComputer() && !access.applyRoleRoute()) {
      document.body.classList.add('full');
      top.innerHTML = '';
      v.innerHTML = String(access.waitingScreen());
      clearFatal();
      return;
    }
    const route = ROUTES.includes(view.route) ? view.route : 'turnir';
    const sport = sportKey();
    root.dataset.sport = sport === 'judo' ? 'judo' : 'sambo';
    root.dataset.games = sport === 'games' ? '1' : '';
    const full = FULL_SCREEN.has(route);
    document.body.classList.toggle('full', full);
    // Until a shared store has sent the tournament, an empty screen would offer to
    // create a new one over it; show the loading text instead.
    const fn = screens.get(route);
    const body = !store.ready ? LOADING : fn ? fn(S, view) : notice(route);
    const vid = document.getElementById('vidbox');
    if (vid && v.contains(vid)) document.body.appendChild(vid);
    top.innerHTML = full ? '' : String(header());
    const note = access.requestNote ? access.requestNote() : '';
    v.innerHTML = String(note) + String(body);
    clearFatal();
  } catch (err) {
    showFatal(err);
    return;
  }
  restoreFocus(keep);
  refreshNet();
  for (const f of hooks.afterRender) {
    try { f(); } catch (err) { showFatal(err); }
  }
}

/** Runs a render that was deferred, if there is one. */
export function runPendingRender() {
  if (renderState.pending) render();
}

let queued = false;
let heartbeatSent = false;

/** The store calls this after every applied change; renders are coalesced per turn. */
export function onStoreChange() {
  refreshNet();
  if (queued) return;
  queued = true;
  const countAtChange = renderState.count;
  setTimeout(() => {
    queued = false;
    access.claimMainComputer();
    if (!heartbeatSent && S.settings) { heartbeatSent = true; access.sendHeartbeat(); }
    if (renderState.pending) { render(); return; }
    if (renderState.count !== countAtChange) return;
    if (view.route !== 'info' && view.route !== 'glavsud' && sameSnapshot(snapshot(), renderState.snap)) return;
    render();
  }, 0);
}
