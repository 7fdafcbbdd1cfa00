// The page inside a hosting environment, against a small fake of our own that the
// test injects as window.claude before the page's scripts run.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { pathToFileURL } from 'node:url';
import { launchBrowser, openDevice, closeAll, rendered, bundleSource, PAGE } from './harness.mjs';

const FILE = pathToFileURL(PAGE).href;
let browser;
before(async () => { browser = await launchBrowser(); });
after(() => closeAll(browser));

/** The fake environment: an in-memory database with live subscriptions, a user, downloads. */
function fakeHosting(opts) {
  const subs = {};
  const docs = {};
  const fake = { docs, writes: [], saved: [], failWith: opts.failWith || null };
  window.__fake = fake;
  const snap = (col) => ({
    docs: Object.entries(docs[col] || {}).map(([id, v]) => ({ id, data: () => JSON.parse(JSON.stringify(v)) })),
    metadata: { fromCache: false },
  });
  const emit = (col) => { for (const s of subs[col] || []) s.ok(snap(col)); };
  fake.remote = (path, v) => { const [col, id] = path.split('/'); docs[col] = { ...(docs[col] || {}), [id]: v }; emit(col); };
  fake.breakSubscriptions = (code) => { for (const c of Object.keys(subs)) for (const s of subs[c]) s.err({ code }); };
  const db = {
    collection(name) {
      return {
        onSnapshot(ok, err) {
          (subs[name] = subs[name] || []).push({ ok, err });
          ok({ docs: [], metadata: { fromCache: true } });
          setTimeout(() => emit(name), 5);
          return () => {};
        },
      };
    },
    doc(path) {
      const [col, id] = path.split('/');
      const write = (v) => {
        fake.writes.push([path, v]);
        if (fake.failWith) return Promise.reject({ code: fake.failWith });
        docs[col] = { ...(docs[col] || {}) };
        if (v == null) delete docs[col][id]; else docs[col][id] = v;
        setTimeout(() => emit(col), 5);
        return Promise.resolve();
      };
      return { set: (v) => write(v), delete: () => write(null) };
    },
  };
  window.claude = {
    use(name) {
      if (name === 'db') return opts.db === 'never' ? new Promise(() => {}) : Promise.resolve(db);
      if (name === 'user') return Promise.resolve({ can: async (what) => !(what === 'data.write' && opts.readonly) });
      if (name === 'downloads') {
        return Promise.resolve({
          save: async (x) => { fake.saved.push(x); if (fake.saveFails) throw { code: fake.saveFails }; },
        });
      }
      return Promise.reject({ code: 'unknown' });
    },
  };
}

const open = (opts = {}, url = FILE, extra = {}) => openDevice(browser, url, { init: fakeHosting, initArg: opts, ...extra });
const toast = (page, text) => page.waitForFunction((t) => document.getElementById('toast').textContent === t && !document.getElementById('toast').hidden, text);
const netIs = (page, text) => page.waitForFunction((t) => document.getElementById('net')?.textContent === t, text);
const create = (page) => page.locator('button[data-act="startNew"]').first().click();

test('connects to the shared database, writes to it and follows its snapshots', async () => {
  const d = await open();
  const { page } = d;
  await netIs(page, 'Общая база подключена');
  await create(page);
  await page.waitForFunction(() => window.__fake.docs.meta && window.__fake.docs.meta.settings);
  await page.fill('#tf-name', 'Общий турнир');
  await page.click('form[data-submit="saveTurnir"] button.pri');
  await page.waitForFunction(() => window.__fake.docs.meta.settings.name === 'Общий турнир');
  // A change made elsewhere arrives through the subscription.
  await page.evaluate(() => window.__fake.remote('meta/settings', { ...window.__fake.docs.meta.settings, name: 'Изменено на другом устройстве' }));
  await page.waitForFunction(() => document.querySelector('#top .brand small')?.textContent === 'Изменено на другом устройстве');
  assert.deepEqual(d.errors, []);
  await closeAll(d);
});

test('a user without the write right only looks', async () => {
  const d = await open({ readonly: true });
  await netIs(d.page, 'Только просмотр');
  await create(d.page);
  await toast(d.page, 'Только просмотр: изменения не сохраняются.');
  assert.equal(await d.page.evaluate(() => window.__fake.writes.length), 0);
  assert.equal(await d.page.locator('button[data-act="startNew"]').count() > 0, true);
  await closeAll(d);
});

test('each refusal of the database has its message and the change is rolled back', async () => {
  const cases = [
    ['invalid_argument', 'Нет права менять данные. Попросите владельца выдать доступ участника или редактора.', 'Только просмотр'],
    ['quota_exceeded', 'База заполнена: удалите лишние данные или очистите старый турнир.', 'Общая база подключена'],
    ['revoked', 'Доступ к базе отозван.', 'Нет связи с базой'],
  ];
  for (const [code, message, status] of cases) {
    const d = await open({ failWith: code });
    await netIs(d.page, 'Общая база подключена');
    await create(d.page);
    await toast(d.page, message);
    await netIs(d.page, status);
    // The tournament was not stored, so the welcome screen is back.
    await d.page.locator('button[data-act="startNew"]').first().waitFor();
    await closeAll(d);
  }
});

test('other write failures are retried and given up after the seventh', async () => {
  const d = await open({ failWith: 'unavailable' }, FILE, { clock: {} });
  const { page } = d;
  await create(page);
  await netIs(page, 'Нет связи с базой');
  const writes = () => page.evaluate(() => window.__fake.writes.length);
  for (let i = 0; i < 60 && await writes() < 7; i++) await page.clock.runFor(500);
  assert.equal(await writes(), 7);
  await toast(page, 'Не удалось сохранить изменения. Проверьте интернет и повторите действие.');
  await page.evaluate(() => { window.__fake.failWith = null; });
  await page.clock.runFor(30000);
  assert.equal(await page.evaluate(() => window.__fake.writes.length), 7);
  await closeAll(d);
});

test('a broken subscription is reported, and a revoked one no longer shows the database as connected', async () => {
  for (const [code, message] of [['unavailable', 'Соединение с базой потеряно. Обновите страницу.'], ['revoked', 'Доступ к базе отозван.']]) {
    const d = await open();
    await netIs(d.page, 'Общая база подключена');
    await d.page.evaluate((c) => window.__fake.breakSubscriptions(c), code);
    await toast(d.page, message);
    await netIs(d.page, 'Нет связи с базой');
    await closeAll(d);
  }
});

test('the wait card offers to work without the database, and its button does so at once', async () => {
  const d = await open({ db: 'never' }, FILE, { clock: {}, wait: false });
  const { page } = d;
  await page.waitForFunction(() => /Подключаемся к общей базе турнира…/.test(document.getElementById('view').textContent));
  assert.match(await page.locator('#view').textContent(), /Обычно это занимает пару секунд\./);
  assert.equal(await page.locator('button[data-act="noDb"]').count(), 0);
  await page.clock.runFor(5000);
  await page.locator('button[data-act="noDb"]').waitFor();
  assert.match(await page.locator('#view').textContent(), /Подключение идёт дольше обычного\. Проверьте интернет и что вы вошли в аккаунт Claude\./);
  assert.equal(await page.locator('button[data-act="noDb"]').textContent(), 'Работать без общей базы, только в этом браузере');
  await page.click('button[data-act="noDb"]');
  await rendered(page);
  assert.equal(await d.net(), 'Данные только в этом браузере');

  // Without the button the wait ends by itself after 15 seconds.
  const e = await open({ db: 'never' }, FILE, { clock: {}, wait: false });
  await e.page.clock.runFor(14000);
  assert.match(await e.page.locator('#view').textContent(), /Подключаемся/);
  await e.page.clock.runFor(1500);
  await rendered(e.page);
  assert.equal(await e.net(), 'Данные только в этом браузере');
  await closeAll(d, e);
});

test('text goes to the environment\'s download; workbooks and archives go to the browser download', async () => {
  const d = await open();
  const { page } = d;
  await page.addScriptTag({ content: await bundleSource("import { saveFile } from './shell/output.js'; window.__save = saveFile;") });
  await page.evaluate(() => window.__save('protokol.html', '<p>текст</p>'));
  assert.deepEqual(await page.evaluate(() => window.__fake.saved), [{ filename: 'protokol.html', data: '<p>текст</p>' }]);

  for (const [name, make] of [['spisok.xlsx', 'bytes'], ['tavlora-set-zala.zip', 'blob']]) {
    const download = page.waitForEvent('download');
    await page.evaluate(([n, m]) => {
      const bytes = new Uint8Array([0x50, 0x4b, 3, 4, 0, 255]);
      return window.__save(n, m === 'blob' ? new Blob([bytes]) : bytes);
    }, [name, make]);
    const file = await download;
    assert.equal(file.suggestedFilename(), name);
    await toast(page, `Файл ${name} сохранён`);
  }
  assert.equal(await page.evaluate(() => window.__fake.saved.length), 1);

  await page.evaluate(() => { window.__fake.saveFails = 'rate_limited'; });
  await page.evaluate(() => window.__save('a.csv', 'x'));
  await toast(page, 'Подтвердите или закройте предыдущее сохранение');
  await page.evaluate(() => { window.__fake.saveFails = 'broken'; });
  const fallback = page.waitForEvent('download');
  await page.evaluate(() => window.__save('b.csv', 'y'));
  assert.equal((await fallback).suggestedFilename(), 'b.csv');
  await closeAll(d);
});
