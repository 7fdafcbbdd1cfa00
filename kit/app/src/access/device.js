// This browser's identity: a public device id that people see as a four-digit code,
// and a secret key that proves to the hall server that a request comes from the
// browser that first used the id. Ids are public (they key devices and grants),
// so the id alone must never be enough to act as a device.
const ID_KEY = 'tvl-device';
const SECRET_KEY = 'tvl-device-key';

function randomBase36(n) {
  const bytes = crypto.getRandomValues(new Uint8Array(n));
  return Array.from(bytes, (b) => (b % 36).toString(36)).join('');
}

function newId() { return 'd' + Date.now().toString(36) + randomBase36(6); }

function newSecret() {
  const bytes = crypto.getRandomValues(new Uint8Array(32));
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

function kept(key, make, valid) {
  try {
    const have = localStorage.getItem(key);
    if (have && valid(have)) return have;
    const made = make();
    localStorage.setItem(key, made);
    return localStorage.getItem(key) === made ? made : make();
  } catch (e) {
    return make();
  }
}

export const deviceId = kept(ID_KEY, newId, (v) => /^[0-9A-Za-z._:@+~-]{1,200}$/.test(v));
export const deviceKey = kept(SECRET_KEY, newSecret, (v) => /^[0-9a-f]{32,128}$/.test(v));

/** Four digits people can read aloud; different devices may share one. */
export function deviceCode(id) {
  let h = 0;
  for (const ch of String(id)) h = (Math.imul(h, 31) + ch.codePointAt(0)) >>> 0;
  return String(1000 + (h % 9000));
}

/** Headers every request to the hall server carries. */
export function deviceHeaders() {
  return { 'X-Device': deviceId, 'X-Device-Key': deviceKey };
}
