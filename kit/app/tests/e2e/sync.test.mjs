// Several devices on one real hall server: changes travel between them, typing is
// never disturbed, and a device that loses the server loses nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHall, launchBrowser, openDevice, closeAll, waitFor } from './harness.mjs';

let hall;
let browser;
before(async () => { hall = await startHall(); browser = await launchBrowser(); });
after(() => closeAll(browser, hall));

const brand = (page) => page.locator('#top .brand small').textContent().catch(() => '');

async function createTournament(page) {
  await page.locator('button[data-act="startNew"]').first().click();
  await page.locator('#tf-name').waitFor();
}

async function saveName(page, name) {
  if (await page.locator('button[data-act="startNew"]').count()) await createTournament(page);
  await page.fill('#tf-name', name);
  await page.click('form[data-submit="saveTurnir"] button.pri');
}

test('a settings change on one device shows on another within a second', async () => {
  const a = await openDevice(browser, hall.url);
  const b = await openDevice(browser, hall.url);
  await createTournament(a.page);
  await b.page.locator('#tf-name').waitFor();
  const laps = [];
  for (const name of ['Кубок города', 'Первенство района', 'Турнир памяти']) {
    await a.page.fill('#tf-name', name);
    // Both pages share one clock: stamp the press on a and the render on b.
    await b.page.evaluate((n) => {
      window.__seen = null;
      const mark = () => { if (document.querySelector('#top .brand small')?.textContent === n && !window.__seen) window.__seen = Date.now(); };
      new MutationObserver(mark).observe(document.getElementById('top'), { childList: true, subtree: true, characterData: true });
    }, name);
    const t0 = await a.page.evaluate(() => {
      const t = Date.now();
      document.querySelector('form[data-submit="saveTurnir"] button.pri').click();
      return t;
    });
    await b.page.waitForFunction(() => window.__seen);
    laps.push(await b.page.evaluate(() => window.__seen) - t0);
  }
  console.log(`# settings latency device to device, ms: ${laps.join(', ')}`);
  assert.ok(Math.max(...laps) < 1000, `latency ${laps}`);
  assert.equal((await hall.doc('meta', 'settings')).name, 'Турнир памяти');
  assert.equal(await b.net(), 'Сеть зала подключена');
  assert.deepEqual([...a.errors, ...b.errors], []);
  await closeAll(a, b);
});

test('typing keeps value, focus and caret while another device changes data', async () => {
  const a = await openDevice(browser, hall.url);
  const b = await openDevice(browser, hall.url);
  await saveName(a.page, 'Начало');
  await b.page.locator('#tf-place').waitFor();
  await b.page.click('#tf-place');
  await b.page.fill('#tf-place', 'Дворец спорта');
  await b.page.evaluate(() => document.getElementById('tf-place').setSelectionRange(3, 3));
  await b.page.keyboard.type('ЖЖ');
  await saveName(a.page, 'Пока вы печатаете');
  await waitFor(async () => (await hall.doc('meta', 'settings')).name === 'Пока вы печатаете');
  await b.page.waitForTimeout(400); // the change has reached b: its render must wait
  const field = await b.page.evaluate(() => {
    const el = document.activeElement;
    return { id: el.id, value: el.value, caret: el.selectionStart };
  });
  assert.deepEqual(field, { id: 'tf-place', value: 'ДвоЖЖрец спорта', caret: 5 });
  // Leaving the field for something that is not a field runs the deferred render.
  await b.page.click('#top .brand');
  await b.page.waitForFunction(() => document.querySelector('#top .brand small')?.textContent === 'Пока вы печатаете');
  await closeAll(a, b);
});

test('without the server edits go on, and the newest values arrive after a restart, even across a reload', async () => {
  const a = await openDevice(browser, hall.url);
  await saveName(a.page, 'До остановки');
  await waitFor(async () => (await hall.doc('meta', 'settings')).name === 'До остановки');
  await a.page.waitForTimeout(1200); // let the saver write the data file
  await hall.stop();
  await a.page.waitForFunction(() => document.getElementById('net').textContent === 'Нет связи с сервером зала');
  await saveName(a.page, 'Без связи 1');
  await saveName(a.page, 'Без связи 2');
  assert.equal(await brand(a.page), 'Без связи 2');
  await hall.start();
  await waitFor(async () => (await hall.doc('meta', 'settings')).name === 'Без связи 2', 20000);
  await a.page.waitForFunction(() => document.getElementById('net').textContent === 'Сеть зала подключена', null, { timeout: 20000 });

  // Offline again, and this time the page is reloaded before the server is back.
  await a.page.waitForTimeout(1200);
  await hall.stop();
  await a.page.waitForFunction(() => document.getElementById('net').textContent === 'Нет связи с сервером зала');
  await saveName(a.page, 'Перед перезагрузкой');
  await a.page.reload().catch(() => {}); // the page cannot even load without its server
  await hall.start();
  await a.page.goto(hall.url);
  await waitFor(async () => (await hall.doc('meta', 'settings')).name === 'Перед перезагрузкой', 20000);
  await a.page.waitForFunction(() => document.querySelector('#top .brand small')?.textContent === 'Перед перезагрузкой');
  assert.equal(await a.net(), 'Сеть зала подключена');
  assert.equal(await a.page.evaluate(() => localStorage.getItem('tvl-pending')), null);
  await closeAll(a);
});

test('every request names the device and carries its secret key', async () => {
  const a = await openDevice(browser, hall.url, { wait: false });
  const seen = [];
  a.page.on('request', (r) => { if (r.url().includes('/api/') && !r.url().includes('/api/ping')) seen.push(r.headers()); });
  await a.page.reload();
  await waitFor(() => seen.length > 0);
  const ids = await a.page.evaluate(() => [localStorage.getItem('tvl-device'), localStorage.getItem('tvl-device-key')]);
  assert.match(ids[0], /^d[0-9a-z]+$/);
  assert.match(ids[1], /^[0-9a-f]{64}$/);
  for (const h of seen) {
    assert.equal(h['x-device'], ids[0]);
    assert.equal(h['x-device-key'], ids[1]);
  }
  // An id whose key is lost is bound to that key on the server: the browser starts afresh.
  await a.page.evaluate(() => localStorage.removeItem('tvl-device-key'));
  await a.page.reload();
  const now = await a.page.evaluate(() => [localStorage.getItem('tvl-device'), localStorage.getItem('tvl-device-key')]);
  assert.notEqual(now[0], ids[0]);
  assert.match(now[1], /^[0-9a-f]{64}$/);
  await closeAll(a);
});

test('a device that is not the main computer waits for a grant, then sees the tabs of its role', async () => {
  await hall.write([{ col: 'meta', id: 'settings', val: { name: 'Турнир с доступом', adminId: 'dmaincomputer' } }]);
  const d = await openDevice(browser, hall.url2);
  await d.page.waitForFunction(() => document.querySelector('#view .wait .code'));
  assert.equal(await d.page.locator('#top').innerHTML(), '');
  const id = await d.page.evaluate(() => localStorage.getItem('tvl-device'));
  for (const [role, tabs] of [['nagrada', ['Награждение', 'Итоги']], ['full', 16], ['vesy', []]]) {
    await hall.write([{ col: 'grants', id, val: { role, extra: [], revoked: false, at: 1 } }]);
    const count = typeof tabs === 'number' ? tabs : tabs.length;
    await d.page.waitForFunction((n) => document.querySelector('#top .tabs')
      && document.querySelectorAll('#top .tabs button').length === n, count);
    const shown = await d.page.locator('#top .tabs button').allTextContents();
    if (typeof tabs === 'number') assert.equal(shown.length, tabs, role);
    else assert.deepEqual(shown, tabs, role);
  }
  await hall.write([{ col: 'grants', id, val: null }, { col: 'meta', id: 'settings', val: null }]);
  await closeAll(d);
});

test('a screen is rebuilt only when something it shows can have changed', async () => {
  const views = async (d) => d.page.evaluate(() => window.__views);
  const watch = (d) => d.page.evaluate(() => {
    window.__views = 0;
    new MutationObserver(() => { window.__views++; }).observe(document.getElementById('view'), { childList: true });
  });
  const about = await openDevice(browser, hall.url + '#about');
  const info = await openDevice(browser, hall.url + '#info');
  await hall.write([{ col: 'tatami', id: 't1', val: { matchId: 'm1', seq: 1, phase: 'run' } }]);
  await about.page.waitForTimeout(500);
  await watch(about);
  await watch(info);
  for (let seq = 2; seq <= 4; seq++) {
    await hall.write([{ col: 'tatami', id: 't1', val: { matchId: 'm1', seq, phase: 'run' } }]);
    await about.page.waitForTimeout(150);
  }
  // A running match changes nothing the secretary's screens show; the information board follows every change.
  await info.page.waitForFunction(() => window.__views >= 3);
  assert.equal(await views(about), 0);
  await hall.write([{ col: 'tatami', id: 't1', val: { matchId: 'm1', seq: 5, phase: 'end' } }]);
  await about.page.waitForFunction(() => window.__views === 1);
  await about.page.waitForTimeout(300);
  assert.equal(await views(about), 1);
  await hall.write([{ col: 'tatami', id: 't1', val: null }]);
  await closeAll(about, info);
});

test('until the tournament has arrived the page offers nothing to create over it', async () => {
  await hall.write([{ col: 'meta', id: 'settings', val: { name: 'Идущий турнир' } }]);
  const d = await openDevice(browser, null);
  let held = 0;
  await d.page.route('**/api/changes?since=-1**', async (route) => {
    held++;
    await new Promise((r) => setTimeout(r, 1500));
    await route.continue();
  });
  await d.page.goto(hall.url);
  await d.page.waitForFunction(() => document.getElementById('net')?.textContent === 'Сеть зала подключена');
  assert.match(await d.page.locator('#view').textContent(), /Загружаем программу/);
  assert.equal(await d.page.locator('[data-act="startNew"]').count(), 0);
  await d.page.waitForFunction(() => document.querySelector('#top .brand small')?.textContent === 'Идущий турнир');
  assert.equal(await d.page.locator('[data-act="startNew"]').count(), 0);
  assert.equal(held, 1);
  await hall.write([{ col: 'meta', id: 'settings', val: null }]);
  await closeAll(d);
});
