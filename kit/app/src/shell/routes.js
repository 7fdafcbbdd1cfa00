// The route table: tab order, labels, full-screen routes and the address fragment.
import { S } from '../store/state.js';

export const TABS = ['turnir', 'sudi', 'uchastniki', 'vzveshivanie', 'setki', 'tatami', 'svyaz', 'glavsud',
  'nagrada', 'info', 'itogi', 'otchet', 'sayt', 'pechat', 'reklama', 'istoriya', 'about'];
export const ROUTES = [...TABS, 'tablo', 'vesy', 'uchtablo'];
export const FULL_SCREEN = new Set(['tablo', 'info', 'uchtablo']);

const LABELS = {
  turnir: 'Турнир', sudi: 'Судьи', uchastniki: 'Участники', vzveshivanie: 'Взвешивание',
  setki: 'Жеребьёвка и протоколы', svyaz: 'Подключение устройств', glavsud: 'Главный судья',
  nagrada: 'Награждение', info: 'Инфотабло', itogi: 'Итоги', otchet: 'Отчёт', sayt: 'Отправка на сайт',
  pechat: 'Печать', reklama: 'Реклама', istoriya: 'История', about: 'О программе',
};

/** The sport of the tournament (a missing key is judo); before there is one, the edition's. */
export function sportKey() {
  const s = S.settings ? S.settings.sport : typeof window !== 'undefined' && window.__SPORT;
  return s === 'sambo' || s === 'games' ? s : 'judo';
}

export function tabLabel(route) {
  if (route === 'tatami') return sportKey() === 'judo' ? 'Пульт татами' : 'Пульт ковра';
  return LABELS[route] || route;
}

// Roles that see some tabs; the tabs keep the tab bar's order.
const ROLE_TABS = {
  glavsud: ['glavsud', 'setki', 'itogi', 'sudi', 'otchet', 'sayt', 'pechat'],
  nagrada: ['nagrada', 'itogi'],
};

/** Tabs a device sees; role is null when every tab shows (no access control or main computer). */
export function tabsFor(role) {
  if (role == null) return TABS;
  if (role === 'full') return TABS.filter((r) => r !== 'svyaz');
  const only = Object.prototype.hasOwnProperty.call(ROLE_TABS, role) ? ROLE_TABS[role] : null;
  return only ? TABS.filter((r) => only.includes(r)) : [];
}

/** Reads an address fragment: {route, tat} or null when it names no screen. */
export function parseHash(hash) {
  const h = String(hash || '').replace(/^#/, '');
  const m = /^(tatami|tablo)-(\d+)$/.exec(h);
  if (m) return { route: m[1], tat: Math.max(1, parseInt(m[2], 10) || 1) };
  return ROUTES.includes(h) ? { route: h } : null;
}

/** The role a fragment asks for ("turnir" asks for full), or "". */
export function wantedRole(hash) {
  const h = String(hash || '').replace(/^#/, '');
  if (/^(tatami|tablo)-\d+$/.test(h)) return h;
  if (h === 'turnir') return 'full';
  return ['info', 'vesy', 'glavsud', 'nagrada', 'uchtablo'].includes(h) ? h : '';
}

export function hashFor(route, tat) {
  return route === 'tatami' || route === 'tablo' ? `#${route}-${tat}` : `#${route}`;
}
