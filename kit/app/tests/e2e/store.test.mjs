// The hall adapter against the real server, driven directly in the browser: batches,
// limits, refusals, restarts and the board sequence rule.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHall, launchBrowser, openDevice, closeAll, bundleSource, waitFor } from './harness.mjs';

let hall;
let browser;
let code;
before(async () => {
  hall = await startHall();
  browser = await launchBrowser();
  code = await bundleSource(`
    import { hallAdapter } from './store/hall.js';
    import { S } from './store/state.js';
    const t = window.__t = { S, toasts: [], changes: 0 };
    t.start = async () => {
      const info = await (await fetch('/api/ping')).json();
      t.a = hallAdapter(info, (m) => t.toasts.push(m));
      t.a.start(() => { t.changes++; });
    };`);
});
after(() => closeAll(browser, hall));

/** A device whose page runs only the hall adapter, on a page of the server's origin. */
async function adapterDevice(base = hall.url) {
  const d = await openDevice(browser, base + 'api/ping', { wait: false });
  d.posts = [];
  d.page.on('request', (r) => {
    if (r.method() === 'POST') d.posts.push({ path: new URL(r.url()).pathname, body: JSON.parse(r.postData()) });
  });
  await d.page.addScriptTag({ content: code });
  await d.page.evaluate(() => window.__t.start());
  await d.page.waitForFunction(() => window.__t.changes > 0);
  return d;
}

const serverHas = (id, pred) => waitFor(async () => pred((await hall.store()).athletes[id]), 8000);

test('writes of one task leave together, newest value only, in batches of at most 2000', async () => {
  const d = await adapterDevice();
  await d.page.evaluate(() => { window.__t.a.set('athletes', 'c1', { v: 1 }); window.__t.a.set('athletes', 'c1', { v: 2 }); });
  await serverHas('c1', (a) => a && a.v === 2);
  await waitFor(() => d.posts.length >= 1);
  assert.deepEqual(d.posts, [{ path: '/api/setm', body: { items: [{ col: 'athletes', id: 'c1', val: { v: 2 } }] } }]);

  d.posts.length = 0;
  await d.page.evaluate(() => { for (let i = 0; i < 4100; i++) window.__t.a.set('athletes', 'b' + i, { i }); });
  await serverHas('b4099', (a) => a && a.i === 4099);
  // The browser reports its requests asynchronously: the server may hold the last batch
  // before the test has heard of the request that carried it.
  await waitFor(() => d.posts.length >= 3);
  assert.deepEqual(d.posts.map((p) => p.body.items.length), [2000, 2000, 100]);
  const full = await hall.store();
  assert.equal(Object.keys(full.athletes).filter((k) => k.startsWith('b')).length, 4100);
  await closeAll(d);
});

test('a document the server cannot take is dropped with a message naming it; the rest is stored', async () => {
  const d = await adapterDevice();
  await d.page.evaluate(() => {
    const a = window.__t.a;
    for (let i = 0; i < 6; i++) a.set('athletes', 'g' + i, { i });
    a.set('athletes', 'bad/id', { broken: true }); // an id the server refuses with 400
    a.set('athletes', 'huge', { t: 'x'.repeat(17 * 1024 * 1024) }); // over the 16 MiB body limit
  });
  await serverHas('g5', (a) => a && a.i === 5);
  await d.page.waitForFunction(() => window.__t.toasts.length >= 2);
  const toasts = await d.page.evaluate(() => window.__t.toasts);
  assert.ok(toasts.some((t) => t.includes('athletes/bad/id')), toasts.join('\n'));
  assert.ok(toasts.some((t) => t.includes('athletes/huge')), toasts.join('\n'));
  const full = await hall.store();
  for (let i = 0; i < 6; i++) assert.deepEqual(full.athletes['g' + i], { i });
  assert.equal(full.athletes.huge, undefined);
  assert.ok(d.posts.every((p) => JSON.stringify(p.body).length < 16 * 1024 * 1024), 'the huge item never left');
  // Dropped documents are rolled back, and later writes are not blocked.
  assert.deepEqual(await d.page.evaluate(() => [window.__t.S.athletes['bad/id'], window.__t.S.athletes.huge]), [undefined, undefined]);
  await d.page.evaluate(() => window.__t.a.set('athletes', 'after', { ok: 1 }));
  await serverHas('after', (a) => a && a.ok === 1);
  assert.equal(await d.page.evaluate(() => window.__t.a.fail), false);
  await closeAll(d);
});

test('a refused write is rolled back to the server\'s value, by batch or by single writes', async () => {
  await hall.write([
    { col: 'meta', id: 'settings', val: { name: 'Чужой турнир', adminId: 'dsomeoneelse' } },
    { col: 'athletes', id: 'r1', val: { v: 'server' } },
  ]);
  const d = await adapterDevice(hall.url2); // not the server computer, not the main computer
  await d.page.waitForFunction(() => window.__t.S.athletes.r1);
  await d.page.evaluate(() => window.__t.a.set('athletes', 'r1', { v: 'mine' }));
  await d.page.waitForFunction(() => window.__t.toasts.length === 1);
  assert.deepEqual(await d.page.evaluate(() => [window.__t.toasts[0], window.__t.S.athletes.r1]),
    ['Нет доступа к изменению. Доступ выдаёт главный компьютер.', { v: 'server' }]);

  // A server without the batch route gets single writes; its 403 is handled the same way.
  await d.page.route('**/api/setm', (r) => r.fulfill({ status: 404, contentType: 'application/json', body: '{}' }));
  await d.page.evaluate(() => { window.__t.a.set('athletes', 'r1', { v: 'again' }); window.__t.a.set('athletes', 'r2', { v: 'new' }); });
  await d.page.waitForFunction(() => window.__t.toasts.length === 2);
  assert.deepEqual(await d.page.evaluate(() => [window.__t.S.athletes.r1, window.__t.S.athletes.r2]), [{ v: 'server' }, undefined]);
  assert.deepEqual(d.posts.slice(-2).map((p) => [p.path, p.body.id]), [['/api/set', 'r1'], ['/api/set', 'r2']]);
  assert.equal((await hall.store()).athletes.r1.v, 'server');
  await hall.write([{ col: 'meta', id: 'settings', val: null }]);
  await closeAll(d);
});

test('a restarted server is recognised by its boot id and the whole store is taken again', async () => {
  const d = await adapterDevice();
  await d.page.evaluate(() => { for (let i = 0; i < 5; i++) window.__t.a.set('athletes', 'old' + i, { i }); });
  await serverHas('old4', Boolean);
  await d.page.waitForTimeout(1200); // the saver writes the data file
  await d.page.route('**/api/changes**', (r) => r.abort()); // hold the device's polls back
  await hall.stop();
  await hall.start();
  // The restarted server passes the device's revision with writes of another device.
  const items = Array.from({ length: 12 }, (_, i) => ({ col: 'athletes', id: 'new' + i, val: { i } }));
  await hall.write(items);
  await d.page.unroute('**/api/changes**');
  await d.page.waitForFunction(() => Object.keys(window.__t.S.athletes).filter((k) => k.startsWith('new')).length === 12, null, { timeout: 10000 });
  assert.deepEqual(await d.page.evaluate(() => window.__t.S.athletes.old4), { i: 4 });
  assert.equal(await d.page.evaluate(() => window.__t.a.fail), false);
  await closeAll(d);
});

test('an older echo of a board does not replace it; a new match always does', async () => {
  const d = await adapterDevice();
  await d.page.evaluate(() => window.__t.a.set('tatami', 't1', { matchId: 'm1', seq: 5 }));
  await waitFor(async () => (await hall.store()).tatami.t1);
  const board = () => d.page.evaluate(() => window.__t.S.tatami.t1);
  let n = await d.page.evaluate(() => window.__t.changes);
  await hall.write([{ col: 'tatami', id: 't1', val: { matchId: 'm1', seq: 3 } }, { col: 'athletes', id: 'mark1', val: {} }]);
  await d.page.waitForFunction((c) => window.__t.changes > c && window.__t.S.athletes.mark1, n);
  assert.deepEqual(await board(), { matchId: 'm1', seq: 5 });
  n = await d.page.evaluate(() => window.__t.changes);
  await hall.write([{ col: 'tatami', id: 't1', val: { matchId: 'm2', seq: 1 } }]);
  await d.page.waitForFunction((c) => window.__t.changes > c, n);
  assert.deepEqual(await board(), { matchId: 'm2', seq: 1 });
  await closeAll(d);
});

test('a change from the feed does not overwrite a write of this device that has not left yet', async () => {
  const d = await adapterDevice();
  await d.page.route('**/api/setm', (r) => r.abort()); // the write cannot leave for now
  await d.page.evaluate(() => window.__t.a.set('athletes', 'p1', { v: 'local' }));
  await d.page.waitForFunction(() => window.__t.a.fail === true);
  const n = await d.page.evaluate(() => window.__t.changes);
  await hall.write([{ col: 'athletes', id: 'p1', val: { v: 'other device' } }, { col: 'athletes', id: 'p2', val: { v: 'mark' } }]);
  await d.page.waitForFunction((c) => window.__t.changes > c && window.__t.S.athletes.p2, n);
  assert.deepEqual(await d.page.evaluate(() => window.__t.S.athletes.p1), { v: 'local' });
  await d.page.unroute('**/api/setm');
  await serverHas('p1', (a) => a && a.v === 'local');
  await d.page.waitForFunction(() => window.__t.a.fail === false);
  assert.deepEqual(await d.page.evaluate(() => window.__t.S.athletes.p1), { v: 'local' });
  await closeAll(d);
});
