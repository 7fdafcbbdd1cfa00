// The tournament screen against a real hall server: creating a tournament, the settings
// form, the samples, the age-group editor and the sport switch.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startHall, launchBrowser, openDevice, closeAll, waitFor, PAGE } from './harness.mjs';

const Y = new Date().getFullYear();
let browser;
let tmp;
let pageNone; // the page built without an edition sport: the sport is chosen per tournament

before(async () => {
  browser = await launchBrowser();
  tmp = mkdtempSync(join(tmpdir(), 'tvl-turnir-'));
  pageNone = join(tmp, 'index.html');
  const text = readFileSync(PAGE, 'utf8');
  assert.match(text, /window\.__SPORT="games";/);
  writeFileSync(pageNone, text.replace('window.__SPORT="games";', ''));
});
after(async () => { await closeAll(browser); rmSync(tmp, { recursive: true, force: true }); });

async function toast(page, text) {
  await page.waitForFunction((t) => {
    const el = document.getElementById('toast');
    return el && !el.hidden && el.textContent === t;
  }, text, { timeout: 8000 });
}

const settingsDoc = (hall) => hall.doc('meta', 'settings');

test('games edition: a new tournament, then the settings form clamps and reads decimal commas', async () => {
  const hall = await startHall();
  try {
    const a = await openDevice(browser, hall.url);
    const { page } = a;
    assert.equal(await page.locator('.sportstart').count(), 1);
    assert.equal(await page.locator('.sportstart h2').textContent(), 'Игры в борьбу');
    await page.click('button[data-act="startNew"]');
    const s = await waitFor(() => settingsDoc(hall));
    const deviceId = await page.evaluate(() => localStorage.getItem('tvl-device'));
    const today = await page.evaluate(() => { const d = new Date(); return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`; });
    assert.deepEqual([s.sport, s.tatami, s.minRest, s.adminId, s.date, s.ages.map((g) => g.id).join()],
      ['games', 2, 3, deviceId, today, 'u7']);
    assert.equal(await page.locator('text=Вид спорта').count(), 1);
    assert.equal(await page.locator('#tf-sport').count(), 0, 'an edition offers no sport switch');

    await page.fill('#tf-name', 'Кубок зала');
    await page.fill('#tf-tatami', '12');
    await page.fill('#tf-days', '');
    await page.fill('#tf-gap', '1,5');
    await page.fill('#tf-minRest', '2,5');
    await page.fill('#tf-pts_ippon', '3,5');
    await page.click('form[data-submit="saveTurnir"] button.pri');
    await toast(page, 'Положение сохранено');
    const saved = await waitFor(async () => { const d = await settingsDoc(hall); return d.tatamiSet && d; });
    assert.deepEqual([saved.name, saved.tatami, saved.days, saved.gap, saved.minRest, saved.pts],
      ['Кубок зала', 8, 1, 1.5, 2.5, { ippon: 3.5, waza: 7, yuko: 5 }]);
    await waitFor(async () => (await page.inputValue('#tf-tatami')) === '8');
    assert.equal(await page.locator('.hallscreens tbody tr').count(), 8);
    assert.equal(await page.inputValue('#tf-gap'), '1,5');

    // The small sample: the same 56 athletes on every machine.
    await hall.write([{ col: 'meta', id: 'settings', val: null }]);
    await page.locator('button[data-act="demo"][data-size="small"]').click();
    await toast(page, 'Пример загружен: 56 участников 2018–2019 г.р. Откройте «Жеребьёвка и протоколы».');
    const full = await hall.store();
    const list = Object.values(full.athletes);
    assert.equal(list.length, 56);
    assert.ok(list.every((x) => x.g === 'x' && x.age === 'u9' && x.by >= 2018 && x.by <= 2019));
    assert.equal(full.meta.settings.demo, true);
    await page.locator('text=Это пример с вымышленными спортсменами.').waitFor();
    assert.equal(await page.locator('.tile b').first().textContent(), '56');
    assert.deepEqual(a.errors, []);

    // Opened from disk there are no hall addresses to give.
    const local = await openDevice(browser, hall.fileUrl);
    await local.page.click('button[data-act="startNew"]');
    await local.page.locator('.hallscreens').waitFor();
    assert.equal(await local.page.locator('.hallscreens > p').first().textContent(),
      'Откройте эту же ссылку на каждом устройстве и выберите экран.');
    assert.equal(await local.page.locator('.hallscreens .addr').count(), 0);
    assert.deepEqual(local.errors, []);
  } finally { await hall.close(); }
});

test('no edition: age groups are added, saved, deleted, and the sport switch clears the draw', async () => {
  const hall = await startHall({ page: pageNone });
  try {
    const a = await openDevice(browser, hall.url);
    const { page } = a;
    assert.deepEqual(await page.locator('.sportstart h2').allTextContents(), ['Дзюдо', 'Самбо', 'Игры в борьбу']);
    await page.click('.sportstart[data-sport="judo"] button[data-act="startNew"]');
    await page.locator('#tf-name').waitFor();
    assert.equal(await page.locator('text=Число татами').count(), 1);
    assert.equal(await page.locator('th', { hasText: 'Лимит golden score, мин' }).count(), 1);
    const ath = (id, o) => ({ col: 'athletes', id, val: { id, name: id, g: 'm', kg: 30, cat: null, age: null, status: 'reg', ...o } });
    await hall.write([
      ath('a1', { by: Y - 8, age: 'u9', cat: '30', status: 'ok' }),
      ath('a2', { by: Y - 10 }),
      ath('a3', { by: Y - 10, age: 'u9', cat: '30', status: 'ok', ageManual: true }),
    ]);
    await waitFor(async () => (await page.locator('.tile b').first().textContent()) === '3');

    await page.click('button[data-act="addAge"]');
    await toast(page, `Добавлен возраст ${Y - 10}–${Y - 9} г.р. — проверьте веса и нажмите «Сохранить группы».`);
    await waitFor(async () => (await settingsDoc(hall)).ages.length === 2);
    assert.deepEqual((await settingsDoc(hall)).ages.map((g) => g.id), ['u9', 'u11']);
    assert.equal((await hall.doc('athletes', 'a2')).age, null, 'adding a group moves nobody yet');

    await page.locator('tr[data-age="u11"]').waitFor();
    await page.fill('#ag-time-1', '2,5');
    await page.fill('#ag-m-1', '28, 30, 30+');
    await page.click('form[data-submit="saveAges"] button.pri');
    await toast(page, 'Группы сохранены. Спортсменов перенесено: 1');
    const a2 = await waitFor(async () => { const d = await hall.doc('athletes', 'a2'); return d.age && d; });
    assert.deepEqual([a2.age, a2.cat, a2.status], ['u11', '30', 'ok']);
    const u11 = (await settingsDoc(hall)).ages[1];
    assert.deepEqual([u11.time, u11.m], [150, ['28', '30', '30+']]);
    assert.equal((await hall.doc('athletes', 'a3')).age, 'u9', 'a hand-chosen group stays');

    // Ticking rows drives the delete button; all rows ticked is refused.
    const del = page.locator('#delAges');
    assert.equal(await del.isDisabled(), true);
    assert.equal(await del.getAttribute('title'), 'Отметьте галочкой возраст в таблице');
    await page.check('tr[data-age="u11"] .agesel');
    await page.check('tr[data-age="u9"] .agesel');
    assert.equal(await del.textContent(), '− Удалить возрасты (2)');
    assert.equal(await del.isDisabled(), true);
    assert.equal(await del.getAttribute('title'), 'Должен остаться хотя бы один возраст');
    await page.uncheck('tr[data-age="u9"] .agesel');
    assert.equal(await del.textContent(), '− Удалить возраст');
    await del.click();
    const ask = page.locator('#modal .ask');
    assert.equal(await ask.textContent(),
      `Удалить возраст ${Y - 10}–${Y - 9} г.р.? В них заявлено спортсменов: 1 — они останутся без группы.`);
    await page.click('#modal button[data-act="askYes"]');
    await toast(page, `Удалён возраст ${Y - 10}–${Y - 9} г.р.`);
    await waitFor(async () => (await settingsDoc(hall)).ages.length === 1);
    assert.equal((await hall.doc('athletes', 'a2')).age, 'u11', 'athletes keep the deleted group until re-assigned');
    assert.equal(await page.locator('tr[data-age="u11"]').count(), 0);
    // a2 waits outside every category: only a1 and a3 (u9, boys, 30) make one.
    await waitFor(async () => (await page.locator('.tile b').nth(2).textContent()) === '0 из 1');

    // The sport switch: a refusal keeps everything; yes replaces the groups and clears draws and boards.
    await hall.write([
      { col: 'cats', id: 'u9_m_30', val: { id: 'u9_m_30', age: 'u9', g: 'm', w: '30', drawnAt: 1, ath: ['a1', 'a3'], slots: ['a1', 'a3'], matches: [] } },
      { col: 'tatami', id: 't1', val: { matchId: 'm1', seq: 1, phase: 'ready' } },
    ]);
    await waitFor(async () => (await page.locator('.tile b').nth(2).textContent()) === '1 из 1');
    await page.selectOption('#tf-sport', 'sambo');
    assert.equal(await ask.textContent(), 'Переключить турнир на «Самбо»? Возрастные группы, веса и время заменятся стандартными для этого вида спорта. Жеребьёвка и результаты будут удалены.');
    await page.click('#modal button[data-act="askNo"]');
    await waitFor(async () => (await page.inputValue('#tf-sport')) === 'judo');
    assert.equal((await settingsDoc(hall)).sport, 'judo');

    await page.selectOption('#tf-sport', 'sambo');
    await page.click('#modal button[data-act="askYes"]');
    await toast(page, 'Турнир переключён на «Самбо»');
    const full = await waitFor(async () => { const f = await hall.store(); return f.meta.settings.sport === 'sambo' && !Object.keys(f.cats).length && !Object.keys(f.tatami).length && f; });
    assert.deepEqual(full.meta.settings.ages.map((g) => g.id), ['u9']);
    assert.equal(full.meta.settings.tatami, 3, 'other settings stay');
    const a3 = await waitFor(async () => { const d = await hall.doc('athletes', 'a3'); return d.ageManual === false && d; });
    assert.equal(a3.age, null, 'a switch drops the hand-chosen group');
    assert.equal((await hall.doc('athletes', 'a2')).age, null);
    await page.locator('text=Число ковров').waitFor();
    assert.equal(await page.locator('th', { hasText: 'Лимит golden score, мин' }).count(), 0);
    assert.equal(await page.locator('text=Баллы в круге (меньше — лучше)').count(), 1);
    assert.deepEqual(a.errors, []);
  } finally { await hall.close(); }
});

test('no edition: the big judo sample holds 180 weighed athletes on four mats', async () => {
  const hall = await startHall({ page: pageNone });
  try {
    const a = await openDevice(browser, hall.url);
    await a.page.click('.sportstart[data-sport="judo"] button[data-size="big"]');
    await toast(a.page, 'Пробное соревнование создано: 180 участников (120 мужчин и 60 женщин), 2014–2016 г.р., все взвешены. Откройте «Жеребьёвка и протоколы».');
    const full = await hall.store();
    const list = Object.values(full.athletes);
    assert.equal(list.length, 180);
    assert.equal(list.filter((x) => x.g === 'f').length, 60);
    assert.ok(list.every((x) => x.status === 'ok' && x.age === 'u13'));
    const s = full.meta.settings;
    assert.deepEqual([s.tatami, s.ages[0].y1, s.ages[0].y2, s.name], [4, 2014, 2016, 'Пробное соревнование: открытое первенство (180 участников)']);
    await a.page.locator('.estimate').waitFor();
    assert.equal(await a.page.locator('.estimate tbody tr').count(), 4);
    assert.deepEqual(a.errors, []);
  } finally { await hall.close(); }
});
