// Access state of this window. Identity is complete here; roles, grants, the
// waiting screen and the heartbeat are filled in by the access screens' module,
// which replaces the functions of `access` it implements.
import { S } from '../store/state.js';
import { store } from '../store/index.js';
import { html } from '../html.js';
import { deviceId, deviceCode } from './device.js';

export const device = { id: deviceId, want: '', beat: 0, seen: {} };

const DISPLAY_ONLY = (r) => /^tablo-\d+$/.test(r) || r === 'info' || r === 'uchtablo';

export const access = {
  accessActive() {
    return (store.mode === 'hall' || store.mode === 'db') && !!S.settings && !!S.settings.adminId;
  },
  isMainComputer() {
    if (!access.accessActive()) return true;
    if (store.mode === 'hall' && store.info && store.info.local) return true;
    return S.settings.adminId === device.id;
  },
  activeGrant() {
    const g = S.grants[device.id];
    return g && !g.revoked && g.role ? g : null;
  },
  grantRoles(g) {
    if (!g || g.revoked || !g.role) return [];
    const extra = Array.isArray(g.extra) ? g.extra.filter((r) => r && r !== g.role) : [];
    return [g.role, ...extra];
  },
  windowRole() {
    const roles = access.grantRoles(access.activeGrant());
    if (!roles.length) return '';
    if (device.want && (roles.includes(device.want) || DISPLAY_ONLY(device.want))) return device.want;
    return roles[0];
  },
  effectiveRole() { return access.isMainComputer() ? 'admin' : access.windowRole(); },
  /** Write check before a write leaves this page; the server makes the same check. */
  canWrite(/* col, id, doc */) { return true; },
  /** Moves the view to what the role allows; false when this device may see nothing. */
  applyRoleRoute() { return access.isMainComputer() || !!access.windowRole(); },
  waitingScreen() {
    return html`<div class="card wait"><h2>Ожидание доступа</h2>
      <p>Код устройства: <b class="code">${deviceCode(device.id)}</b></p></div>`;
  },
  sendHeartbeat() {},
  claimMainComputer() {},
};
