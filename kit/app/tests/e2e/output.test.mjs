// Dialogs, confirmations, the search field and the document channel (preview, print,
// print from a frame), driven in Chromium on the page skeleton.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { launchBrowser, closeAll, bundleSource } from './harness.mjs';

let browser;
let code;
before(async () => {
  browser = await launchBrowser();
  code = await bundleSource(`
    import { installEvents } from './shell/events.js';
    import * as out from './shell/output.js';
    import * as dlg from './shell/dialog.js';
    import { view } from './shell/view.js';
    installEvents();
    window.__s = { ...out, ...dlg, view };`);
});
after(() => closeAll(browser));

const SKELETON = '<!DOCTYPE html><html lang="ru"><head><meta charset="utf-8"></head><body><header id="top"></header>'
  + '<div id="view"></div><div id="modal" hidden></div><div id="toast" role="status" hidden></div></body></html>';
const DOC = '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Протокол &laquo;А&raquo;</title></head><body>'
  + '<button class="docprint" onclick="print()">Печать</button><h1>Протокол</h1></body></html>';

async function shellPage() {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.setContent(SKELETON);
  await page.addScriptTag({ content: code });
  return { context, page };
}

test('a confirmation names its action, answers once and closes the dialog', async () => {
  const { context, page } = await shellPage();
  const answer = page.evaluate(() => window.__s.askConfirm('Удалить <b>категорию</b>?', 'Удалить'));
  await page.locator('#modal .dlg[role="dialog"][aria-modal="true"]').waitFor();
  assert.equal(await page.locator('#modal .ask').textContent(), 'Удалить <b>категорию</b>?');
  assert.deepEqual(await page.locator('#modal button').allTextContents(), ['Отмена', 'Удалить']);
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Отмена');
  await page.click('#modal button[data-act="askYes"]');
  assert.equal(await answer, true);
  assert.equal(await page.locator('#modal').isHidden(), true);

  const second = page.evaluate(() => window.__s.askConfirm('Ещё раз?'));
  await page.click('#modal button[data-act="askNo"]');
  assert.equal(await second, false);
  // A new question answers an open one with "no".
  const first = page.evaluate(() => window.__s.askConfirm('Первый?'));
  await page.locator('#modal .ask').waitFor();
  const third = page.evaluate(() => window.__s.askConfirm('Третий?'));
  assert.equal(await first, false);
  await page.click('#modal button[data-act="askYes"]');
  assert.equal(await third, true);
  await context.close();
});

test('a preview shows the document without its own print button, and prints it in a hidden frame', async () => {
  const { context, page } = await shellPage();
  await page.evaluate((doc) => { window.__s.view.pv = true; window.__s.printDocument('protokol.html', doc); }, DOC);
  await page.locator('#modal.wide #docframe').waitFor();
  assert.equal(await page.locator('#modal h3').textContent(), 'Протокол «А»');
  const frame = page.frameLocator('#docframe');
  await frame.locator('h1').waitFor();
  assert.equal(await frame.locator('.docprint').count(), 0);
  assert.equal(await frame.locator('style#docfont').count(), 1);
  assert.equal(await page.evaluate(() => window.__s.view.pv), false);

  await page.click('#modal button[data-act="docPrev"]');
  const hidden = page.locator('body > iframe[aria-hidden="true"]');
  await hidden.waitFor({ state: 'attached' });
  const box = await hidden.evaluate((f) => [f.style.left, f.style.width, f.style.height, f.style.visibility]);
  assert.deepEqual(box, ['-10000px', '794px', '1123px', 'hidden']);
  await context.close();
});

test('printing from a page inside a frame saves a file that opens its own print window', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.setContent(`<iframe id="f" style="width:800px;height:600px" srcdoc='${SKELETON.replace(/'/g, '&#39;')}'></iframe>`);
  const frame = page.frames().find((f) => f !== page.mainFrame());
  await frame.waitForSelector('#toast', { state: 'attached' });
  await frame.addScriptTag({ content: code });
  const download = page.waitForEvent('download');
  await frame.evaluate((doc) => window.__s.printDocument('protokol.html', doc), DOC);
  const file = await download;
  assert.equal(file.suggestedFilename(), 'protokol.html');
  const text = readFileSync(await file.path(), 'utf8');
  assert.match(text, /setTimeout\(function\(\)\{print\(\)\},300\)/);
  assert.match(text, /<style id="docfont">/);
  assert.equal(await frame.locator('#toast').textContent(),
    'Документ сохранён файлом protokol.html. Откройте его — окно печати появится само.');
  await context.close();
});

test('the search field filters 200 ms after the last key and keeps focus and caret', async () => {
  const app = await bundleSource(`
    import { html } from './html.js';
    import { screen } from './shell/registry.js';
    import { boot } from './shell/boot.js';
    const names = ['Иванов', 'Иваненко', 'Петров', 'Сидоров'];
    screen('turnir', (S, view) => html\`<input id="q" data-inp="q" data-keep value="\${view.q}">
      <ul>\${names.filter((n) => n.toLowerCase().includes(view.q.toLowerCase())).map((n) => html\`<li>\${n}</li>\`)}</ul>\`);
    boot();`);
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.setContent(SKELETON);
  await page.addScriptTag({ content: app });
  await page.locator('#q').waitFor();
  await page.evaluate(() => {
    window.__views = 0;
    new MutationObserver(() => { window.__views++; }).observe(document.getElementById('view'), { childList: true });
  });
  await page.click('#q');
  await page.keyboard.type('ива', { delay: 60 });
  assert.equal(await page.evaluate(() => window.__views), 0);
  await page.waitForFunction(() => window.__views === 1);
  assert.deepEqual(await page.locator('#view li').allTextContents(), ['Иванов', 'Иваненко']);
  assert.deepEqual(await page.evaluate(() => [document.activeElement.id, document.activeElement.value, document.activeElement.selectionStart]), ['q', 'ива', 3]);
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.type('н');
  await page.waitForFunction(() => window.__views === 2);
  assert.deepEqual(await page.evaluate(() => [document.activeElement.id, document.activeElement.value, document.activeElement.selectionStart]), ['q', 'ивна', 3]);
  assert.deepEqual(await page.locator('#view li').allTextContents(), []);
  await context.close();
});
