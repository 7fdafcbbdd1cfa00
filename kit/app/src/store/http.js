// Requests to the hall server. Every request names this device and proves it with
// the device key. Failures are thrown as {status} or {net: true}, never as errors
// with a `code`, and are always caught by the adapter.
import { deviceHeaders } from '../access/device.js';

export class RequestFailed {
  constructor(status) { this.status = status; this.net = status === 0; }
}

export async function request(method, path, body, timeoutMs = 30000) {
  const ctl = new AbortController();
  const timer = setTimeout(() => ctl.abort(), timeoutMs);
  const headers = deviceHeaders();
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  let res;
  try {
    res = await fetch(path, {
      method, headers, signal: ctl.signal, cache: 'no-store',
      body: body === undefined ? undefined : typeof body === 'string' ? body : JSON.stringify(body),
    });
  } catch (e) {
    clearTimeout(timer);
    throw new RequestFailed(0);
  }
  try {
    const text = await res.text();
    if (res.status < 200 || res.status > 299) throw new RequestFailed(res.status);
    return JSON.parse(text);
  } catch (e) {
    if (e instanceof RequestFailed) throw e;
    throw new RequestFailed(ctl.signal.aborted ? 0 : res.status === 200 ? -1 : res.status);
  } finally {
    clearTimeout(timer);
  }
}

/** The boot-time question whether a hall server stands behind this page. */
export async function ping() {
  const ctl = new AbortController();
  const timer = setTimeout(() => ctl.abort(), 3000);
  try {
    const res = await fetch('/api/ping', { signal: ctl.signal, cache: 'no-store' });
    const j = await res.json();
    return j && j.ok === true ? j : null;
  } catch (e) {
    return null;
  } finally {
    clearTimeout(timer);
  }
}
