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

function stored(key, valid) {
  try {
    const v = localStorage.getItem(key);
    return v && valid(v) ? v : null;
  } catch (e) {
    return null;
  }
}

function store(key, value) {
  try {
    localStorage.setItem(key, value);
    return localStorage.getItem(key) === value;
  } catch (e) {
    return false;
  }
}

const validId = (v) => /^[0-9A-Za-z._:@+~-]{1,200}$/.test(v);
const validSecret = (v) => /^[0-9a-f]{32,128}$/.test(v);

// The server binds an id to its key on first sight, so an id whose key is lost is
// useless: a missing key means a new id as well.
function identity() {
  const key = stored(SECRET_KEY, validSecret);
  const id = key && stored(ID_KEY, validId);
  if (key && id) return { id, key };
  const made = { id: newId(), key: newSecret() };
  if (store(SECRET_KEY, made.key)) store(ID_KEY, made.id);
  return made;
}

const me = identity();
export const deviceId = me.id;
export const deviceKey = me.key;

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
