// The shell opened from disk: local mode, routes and the address, tabs, the fatal
// banner, and two tabs of one browser sharing the tournament.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { pathToFileURL } from 'node:url';
import { launchBrowser, openDevice, closeAll, PAGE } from './harness.mjs';

const FILE = pathToFileURL(PAGE).href;
let browser;
before(async () => { browser = await launchBrowser(); });
after(() => closeAll(browser));

const onTab = (page) => page.locator('#top .tabs button.on').textContent();
const brandName = (page) => page.locator('#top .brand small').textContent();

test('routes follow the address, tabs and buttons; unknown addresses change nothing', async () => {
  const d = await openDevice(browser, FILE + '#tatami-2');
  const { page } = d;
  assert.equal(await onTab(page), 'Пульт ковра');
  assert.equal(await d.net(), 'Данные только в этом браузере');
  assert.equal(await page.locator('#net').getAttribute('class'), 'net warn');
  assert.deepEqual(await page.evaluate(() => [document.documentElement.dataset.sport, document.documentElement.dataset.games]), ['sambo', '1']);
  assert.equal(await page.locator('#top .tabs button').count(), 17);

  await page.click('#top .tabs button[data-r="about"]');
  assert.equal(new URL(page.url()).hash, '#about');
  assert.equal(await page.locator('#view h1').textContent(), 'Тавлора');

  await page.evaluate(() => { location.hash = '#nonsense'; });
  await page.waitForTimeout(100);
  assert.equal(await onTab(page), 'О программе');
  await page.evaluate(() => { location.hash = '#itogi'; });
  await page.waitForFunction(() => document.querySelector('#top .tabs button.on')?.textContent === 'Итоги');
  assert.match(await page.locator('#view').textContent(), /появится в следующей версии/);

  // Full-screen routes hide the header.
  await page.evaluate(() => { location.hash = '#tablo-3'; });
  await page.waitForFunction(() => document.body.classList.contains('full'));
  assert.equal(await page.locator('#top').innerHTML(), '');
  assert.equal(await page.locator('#top').isVisible(), false);

  await page.goto(FILE + '#whatever');
  await page.reload();
  await page.waitForFunction(() => document.querySelector('#top .tabs button.on'));
  assert.equal(await onTab(page), 'Турнир');
  await closeAll(d);
});

test('uncaught errors show one banner, cut to 300 characters, and a later error shows again', async () => {
  const d = await openDevice(browser, FILE + '#about');
  const { page } = d;
  const fail = (msg) => page.evaluate((m) => { setTimeout(() => { throw new Error(m); }); }, msg);
  await fail('П'.repeat(500));
  await fail('second');
  await page.waitForSelector('#view > .fatal');
  await page.waitForTimeout(100);
  assert.equal(await page.locator('.fatal').count(), 1);
  assert.equal(await page.locator('.fatal code').textContent(), 'П'.repeat(300));
  assert.match(await page.locator('.fatal').textContent(), /Программа столкнулась с ошибкой\./);
  await page.click('.fatal button[data-act="fatalClose"]');
  assert.equal(await page.locator('.fatal').count(), 0);
  await page.evaluate(() => { Promise.reject({ code: 'declined' }); }); // refusals with a code are not faults
  await page.waitForTimeout(100);
  assert.equal(await page.locator('.fatal').count(), 0);
  await page.evaluate(() => { Promise.reject(new Error('after closing')); });
  await page.waitForSelector('.fatal');
  assert.equal(await page.locator('.fatal code').textContent(), 'after closing');

  await page.click('#top .tabs button[data-r="itogi"]'); // the next render removes it
  assert.equal(await page.locator('.fatal').count(), 0);
  await fail('after render');
  await page.waitForSelector('.fatal');
  await closeAll(d);
});

test('local mode: two tabs see each other\'s changes and the data survive a reload', async () => {
  const d = await openDevice(browser, FILE);
  const one = d.page;
  await one.locator('button[data-act="startNew"]').first().click();
  await one.fill('#tf-name', 'Кубок <b>школы</b>');
  await one.click('form[data-submit="saveTurnir"] button.pri');
  assert.equal(await brandName(one), 'Кубок <b>школы</b>');

  const two = await d.tab(FILE);
  assert.equal(await brandName(two), 'Кубок <b>школы</b>');
  await two.fill('#tf-name', 'Из второй вкладки');
  await two.click('form[data-submit="saveTurnir"] button.pri');
  await one.waitForFunction(() => document.querySelector('#top .brand small')?.textContent === 'Из второй вкладки');

  await one.reload();
  await one.waitForFunction(() => document.querySelector('#top .brand small')?.textContent === 'Из второй вкладки');
  const kept = await one.evaluate(() => JSON.parse(localStorage.getItem('judo-turnir-v1-games')));
  assert.equal(kept.meta.settings.name, 'Из второй вкладки');
  assert.deepEqual(d.errors, []);
  await closeAll(d);
});

test('local mode says so when the browser storage is full', async () => {
  const d = await openDevice(browser, FILE);
  const { page } = d;
  await page.evaluate(() => {
    let i = 0;
    for (let size = 1 << 20; size >= 1; size >>= 1) {
      const chunk = 'x'.repeat(size);
      try { for (;;) localStorage.setItem('junk' + i++, chunk); } catch (e) { /* full at this size */ }
    }
  });
  await page.locator('button[data-act="startNew"]').first().click();
  await page.waitForFunction(() => document.getElementById('toast').textContent
    === 'Браузер не сохранил данные: закончилось место или запрещено хранилище');
  // The tournament still works in this tab.
  await page.locator('#tf-name').waitFor();
  await closeAll(d);
});
