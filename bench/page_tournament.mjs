// Render time of the tournament screen in Chromium with 2,000 athletes (half of the
// categories drawn), next to the same screen of an empty tournament and the «О программе»
// screen, measured in the same run. A tab switch is timed as the synchronous click that
// renders; a change (one athlete withdrawn or taken back through the hall server) is timed
// as the longest task of the page while it arrives and the view is replaced.
//   node bench/page_tournament.mjs        (builds the page first when it is missing)
import { existsSync, readFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('..', import.meta.url));
const page = `${root}build/kit/index.html`;
if (!existsSync(page)) execFileSync('node', [`${root}kit/app/build.mjs`], { stdio: 'inherit' });
const { startHall, launchBrowser, openDevice, closeAll } = await import(`${root}kit/app/tests/e2e/harness.mjs`);
const JE = new Function(`${readFileSync(`${root}build/app/engine.js`, 'utf8')}\nreturn JE;`)();

const N = 2000;
const ROUNDS = 40;
const Y = new Date().getFullYear();

function rng(seed) { let s = seed; return () => { s = (s * 9301 + 49297) % 233280; return s / 233280; }; }

function tournament(n) {
  const r = rng(5);
  const settings = { ...JE.DEFAULT_SETTINGS(Y, 'judo'), name: 'Нагрузочный турнир', date: `${Y}-05-01`, tatami: 6, tatamiSet: true };
  const athletes = {};
  for (let i = 0; i < n; i++) {
    const g = settings.ages[Math.floor(r() * settings.ages.length)];
    const by = g.y1 + Math.floor(r() * (g.y2 - g.y1 + 1));
    const sex = r() < 0.3 ? 'f' : 'm';
    const list = g[sex].filter((c) => !c.endsWith('+')).map(Number);
    const kg = Math.round((list[0] + r() * (list[list.length - 1] - list[0] + 8)) * 2) / 2;
    const id = `b${i}`;
    const age = JE.ageGroupFor(settings, by, Y);
    const cat = JE.weightFor(settings, age, sex, kg);
    athletes[id] = { id, name: `Спортсмен ${i}`, g: sex, by, dob: `${by}-03-04`, kg, age, cat, status: cat ? 'ok' : 'reg',
      club: `Клуб ${i % 37}`, region: 'Москва', coach: '', rank: '' };
  }
  const cats = {};
  JE.categoryList(settings, athletes, {}, Y).forEach((c, i) => {
    if (i % 2 === 0 && c.roster.length >= 2) cats[c.id] = JE.drawCategory(c, settings, athletes, r, 1);
  });
  return { meta: { settings }, athletes, cats, tatami: {}, devices: {}, grants: {}, archive: {} };
}

async function timeRenders(dev, route, other) {
  return dev.page.evaluate(([r, o, rounds]) => {
    const click = (x) => document.querySelector(`#top [data-act="nav"][data-r="${x}"]`).click();
    const out = [];
    for (let i = 0; i < rounds; i++) {
      click(o);
      const t = performance.now();
      click(r);
      out.push(performance.now() - t);
    }
    return out;
  }, [route, other, ROUNDS]);
}

// The engine object is read-only, so a change is timed from outside: a message loop
// probes the event loop, and the longest gap between two probes while the change
// arrives and the view is replaced is the task that handled it.
async function timeChanges(dev, hall, rounds) {
  await dev.page.evaluate(() => {
    const ch = new MessageChannel();
    window.__probe = { on: false, last: 0, max: 0, seen: 0 };
    ch.port1.onmessage = () => {
      const p = window.__probe;
      const t = performance.now();
      if (p.last) p.max = Math.max(p.max, t - p.last);
      p.last = t;
      if (p.on) ch.port2.postMessage(0);
    };
    window.__start = () => { Object.assign(window.__probe, { on: true, last: 0, max: 0 }); ch.port2.postMessage(0); };
    new MutationObserver(() => { window.__probe.seen++; }).observe(document.getElementById('view'), { childList: true });
  });
  const a = big.athletes.b7;
  const out = [];
  for (let i = 0; i < rounds; i++) {
    const seen = await dev.page.evaluate(() => { window.__start(); return window.__probe.seen; });
    await hall.write([{ col: 'athletes', id: a.id, val: { ...a, status: i % 2 ? a.status : 'out' } }]);
    await dev.page.waitForFunction((n) => window.__probe.seen > n, seen, { polling: 5 });
    out.push(await dev.page.evaluate(() => new Promise((r) => setTimeout(() => {
      window.__probe.on = false; r(window.__probe.max);
    }, 20))));
  }
  return out;
}

const pct = (xs, p) => { const s = xs.slice().sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(p / 100 * s.length))]; };
const fmt = (xs) => `p50 ${pct(xs, 50).toFixed(1)} ms, p90 ${pct(xs, 90).toFixed(1)} ms, max ${Math.max(...xs).toFixed(1)} ms`;

const big = tournament(N);
const small = tournament(0);
const browser = await launchBrowser();
const halls = [];
try {
  const results = {};
  for (const [key, data] of [['big', big], ['empty', small]]) {
    const hall = await startHall({ data });
    halls.push(hall);
    const dev = await openDevice(browser, hall.url);
    await dev.page.locator('#tf-name').waitFor();
    await timeRenders(dev, 'turnir', 'about'); // warm-up
    results[key] = await timeRenders(dev, 'turnir', 'about');
    if (key === 'big') {
      results.about = await timeRenders(dev, 'about', 'turnir');
      await dev.page.click('#top [data-act="nav"][data-r="turnir"]');
      results.change = await timeChanges(dev, hall, 20);
    }
    await dev.close();
  }
  const cats = Object.keys(big.cats).length;
  console.log(`tournament screen render, ${ROUNDS} renders each (${N} athletes, ${cats} drawn categories):`);
  console.log(`  baseline «О программе»:         ${fmt(results.about)}`);
  console.log(`  empty tournament:               ${fmt(results.empty)}`);
  console.log(`  ${N} athletes:                  ${fmt(results.big)}`);
  console.log(`  ratio ${N} athletes / empty (p50): ${(pct(results.big, 50) / pct(results.empty, 50)).toFixed(1)}x`);
  console.log(`  ${N} athletes, after a change:   ${fmt(results.change)} (${results.change.length} changes)`);
} finally {
  await closeAll(browser, ...halls);
}
