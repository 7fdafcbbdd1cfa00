// Outside text never becomes markup: a tournament and athletes whose names carry HTML,
// and a category whose age group was deleted, opened on every screen of the page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHall, launchBrowser, openDevice, closeAll, waitFor } from './harness.mjs';

const TNAME = '<img src=x onerror="window.__pwned=(window.__pwned||0)+1">Кубок';
const ANAME = '<script>window.__pwned=1</script><img src=x onerror=alert(1)>Иванов Пётр';
const CLUB = '"><svg onload=alert(2)>';
const Y = new Date().getFullYear();

const ROUTES = ['turnir', 'sudi', 'uchastniki', 'vzveshivanie', 'setki', 'tatami-1', 'svyaz', 'glavsud', 'nagrada',
  'info', 'itogi', 'otchet', 'sayt', 'pechat', 'reklama', 'istoriya', 'about', 'tablo-1', 'vesy', 'uchtablo'];

const ages = [{ id: 'u9', name: '<b>bold</b>', min: 7, max: 8, y1: Y - 8, y2: Y - 7, time: 90, gs: 0,
  m: ['30', '30+'], f: ['30', '30+'], x: [], start: '' }];
const athlete = (id, o) => ({ id, name: ANAME, g: 'm', by: Y - 8, dob: `${Y - 8}-01-02`, kg: 29, age: 'u9', cat: '30',
  status: 'ok', club: CLUB, coach: CLUB, region: CLUB, rank: '', ...o });
const data = {
  meta: { settings: { name: TNAME, sport: 'judo', date: `${Y}-05-01`, place: CLUB, tatami: 2, tatamiSet: true, ages } },
  athletes: {
    a1: athlete('a1'),
    a2: athlete('a2', { name: `${ANAME} 2` }),
    // Athletes of an age group that was deleted: they wait for re-assignment.
    g1: athlete('g1', { age: 'gone', name: `${ANAME} 3` }),
  },
  cats: {
    gone_m_30: { id: 'gone_m_30', age: 'gone', g: 'm', w: '30', drawnAt: 1, ath: ['g1'], slots: ['g1'], matches: [] },
  },
  tatami: {}, devices: {}, grants: {}, archive: {},
};

let hall;
let browser;
before(async () => { hall = await startHall({ data }); browser = await launchBrowser(); });
after(() => closeAll(browser, hall));

test('names with markup show as text on every screen and run nothing; a deleted group crashes nothing', async () => {
  const dev = await openDevice(browser, hall.url);
  const { page } = dev;
  const dialogs = [];
  page.on('dialog', (d) => { dialogs.push(d.message()); d.dismiss().catch(() => {}); });
  await page.locator('#tf-name').waitFor();
  assert.equal(await page.inputValue('#tf-name'), TNAME);
  assert.equal(await page.inputValue('#tf-place'), CLUB);
  assert.ok((await page.locator('#top').innerText()).includes(TNAME), 'the name shows as text in the header');
  assert.equal(await page.locator('.agetbl b').first().textContent(), `${Y - 8}–${Y - 7} г.р.`);

  const seen = [];
  for (const r of ROUTES) {
    await page.evaluate((h) => { location.hash = h; }, `#${r}`);
    await page.waitForTimeout(150);
    const state = await page.evaluate(() => ({
      pwned: window.__pwned,
      injected: document.querySelectorAll('img[src="x"], svg[onload], #view script, #top script').length,
      fatal: document.querySelectorAll('.fatal').length,
      text: document.body.innerText,
    }));
    assert.equal(state.pwned, undefined, r);
    assert.equal(state.injected, 0, r);
    assert.equal(state.fatal, 0, `${r}: ${state.text.slice(0, 300)}`);
    if (state.text.includes(ANAME)) seen.push(r);
  }
  console.log(`# athlete name shown as text on: ${seen.join(', ') || 'no screen yet'}`);
  // The question dialogs escape too: the delete question names the group.
  await page.evaluate(() => { location.hash = '#turnir'; });
  await page.locator('button[data-act="addAge"]').click();
  await waitFor(async () => (await page.locator('tr[data-age]').count()) === 2);
  await page.locator('tr[data-age="u9"] button[data-act="delAge"]').click();
  assert.match(await page.locator('#modal .ask').textContent(), /^Удалить возраст .* В нём заявлено спортсменов: 2 — они останутся без группы\.$/);
  await page.click('#modal button[data-act="askNo"]');
  assert.deepEqual(dialogs, []);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.deepEqual(dev.errors.map(String), []);
});
