// Size of the page and boot-to-first-render in Chromium, opened from disk and served
// by the hall server, next to an empty page loaded the same way in the same run.
// "First render" is the moment the loading text in #view is replaced; for the empty
// page, the moment its one inline script fills #view.
//   node bench/page_boot.mjs        (builds the page first when it is missing)
import { existsSync, readFileSync, writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { gzipSync } from 'node:zlib';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = fileURLToPath(new URL('..', import.meta.url));
const PAGE = join(root, 'build', 'kit', 'index.html');
if (!existsSync(PAGE)) execFileSync('node', [join(root, 'kit', 'app', 'build.mjs')], { stdio: 'inherit' });
const { startHall, launchBrowser, closeAll } = await import(pathToFileURL(join(root, 'kit', 'app', 'tests', 'e2e', 'harness.mjs')).href);

const ROUNDS = 25;
const tmp = mkdtempSync(join(tmpdir(), 'tvl-bench-'));
const EMPTY = join(tmp, 'index.html');
writeFileSync(EMPTY, '<!DOCTYPE html><html lang="ru"><head><meta charset="utf-8"><title>x</title></head><body>'
  + '<div id="view"><p>Загружаем программу…</p></div><script>document.getElementById("view").textContent="готово"</script></body></html>');

// Notes the time (ms since navigation start) at which #view first loses the loading text.
function watchFirstRender() {
  const done = () => {
    const v = document.getElementById('view');
    if (v && !/Загружаем программу/.test(v.textContent) && window.__first == null) window.__first = performance.now();
  };
  new MutationObserver(done).observe(document, { childList: true, subtree: true, characterData: true });
}

const page = readFileSync(PAGE);
console.log(`page_boot: index.html ${page.length} bytes (${gzipSync(page).length} gzipped)`);

const hall = await startHall();
const emptyHall = await startHall({ page: EMPTY });
const browser = await launchBrowser();

async function once(url) {
  const context = await browser.newContext();
  const p = await context.newPage();
  await p.addInitScript(watchFirstRender);
  await p.goto(url);
  await p.waitForFunction(() => window.__first != null, null, { timeout: 20000 });
  const t = await p.evaluate(() => window.__first);
  await context.close();
  return t;
}

const pct = (xs, q) => { const s = [...xs].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(q * s.length))]; };
const fmt = (xs) => `p50 ${pct(xs, 0.5).toFixed(1)} ms, p90 ${pct(xs, 0.9).toFixed(1)} ms`;

for (const [mode, ours, empty] of [
  ['from disk', pathToFileURL(PAGE).href, pathToFileURL(EMPTY).href],
  ['served by the hall server', hall.url, emptyHall.url],
]) {
  const a = [];
  const b = [];
  await once(ours); await once(empty); // warm up
  for (let i = 0; i < ROUNDS; i++) { a.push(await once(ours)); b.push(await once(empty)); }
  console.log(`page_boot ${mode}: page ${fmt(a)}; empty page ${fmt(b)}; ratio of p50 ${(pct(a, 0.5) / pct(b, 0.5)).toFixed(2)}`);
}
await closeAll(browser, hall, emptyHall);
rmSync(tmp, { recursive: true, force: true });
