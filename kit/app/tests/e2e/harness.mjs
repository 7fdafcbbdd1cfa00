// End-to-end harness: a real hall server in a temporary folder, real Chromium, one
// browser context per device. Every later screen's e2e test builds on this.
//
//   const hall = await startHall();            // server.py + the built page, free ports
//   const browser = await launchBrowser();     // one per test file
//   const a = await openDevice(browser, hall.url);          // served page, its own context
//   const b = await openDevice(browser, hall.url2);         // via a relay from 127.0.0.2: not local
//   const c = await openDevice(browser, hall.fileUrl);      // from disk: local mode
//   await a.page.clock.install({ time: ... })  or openDevice(..., { clock: { time } })
//   const full = await hall.store();           // the server's whole store (GET since=-1)
//   await hall.stop(); await hall.start();     // same port, same data file
//   await closeAll(browser, hall);
import { spawn } from 'node:child_process';
import { mkdtempSync, copyFileSync, readFileSync, existsSync, rmSync, writeFileSync } from 'node:fs';
import { createServer, connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..', '..');
export const PAGE = join(ROOT, 'build', 'kit', 'index.html');
export const SERVER = join(ROOT, 'kit', 'server', 'server.py');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Servers still running when the test process ends (a failed test, an interrupt) go with it.
const running = new Set();
process.on('exit', () => { for (const p of running) p.kill('SIGKILL'); });

function portFree(port, host = '0.0.0.0') {
  return new Promise((resolve) => {
    const s = createServer();
    s.once('error', () => resolve(false));
    s.listen(port, host, () => s.close(() => resolve(true)));
  });
}

/** A free port whose secure partner (port + 363) is free too. */
export async function freePort() {
  for (let i = 0; i < 50; i++) {
    const port = await new Promise((resolve, reject) => {
      const s = createServer();
      s.once('error', reject);
      s.listen(0, '0.0.0.0', () => { const p = s.address().port; s.close(() => resolve(p)); });
    });
    if (port + 363 < 65536 && await portFree(port + 363)) return port;
  }
  throw new Error('no free port pair');
}

/** Waits until fn() gives a truthy value (polling), or throws after ms. */
export async function waitFor(fn, ms = 5000, step = 25) {
  const end = Date.now() + ms;
  let last;
  for (;;) {
    try { last = await fn(); if (last) return last; } catch (e) { last = e; }
    if (Date.now() > end) throw new Error('waitFor timed out' + (last instanceof Error ? ': ' + last.message : ''));
    await sleep(step);
  }
}

/**
 * A relay on 127.0.0.2 whose connections reach the server from the source address
 * 127.0.0.2. A browser that simply connects to 127.0.0.2 still speaks from
 * 127.0.0.1, which the server counts as the server computer itself; through the
 * relay the page is an ordinary hall device.
 */
async function remoteRelay(port) {
  const relay = createServer((sock) => {
    relay.sockets.add(sock);
    const up = connect({ host: '127.0.0.1', port, localAddress: '127.0.0.2' });
    const end = () => { sock.destroy(); up.destroy(); relay.sockets.delete(sock); };
    sock.on('error', end); up.on('error', end); sock.on('close', end); up.on('close', end);
    sock.pipe(up); up.pipe(sock);
  });
  relay.sockets = new Set();
  await new Promise((resolve, reject) => { relay.once('error', reject); relay.listen(0, '127.0.0.2', resolve); });
  return relay;
}

/**
 * Starts server.py in a fresh temporary folder beside the built page.
 * options.data: a data-file object to start from; options.page: another page file.
 */
export async function startHall(options = {}) {
  if (!existsSync(PAGE)) throw new Error('build the page first: node kit/app/build.mjs');
  const dir = mkdtempSync(join(tmpdir(), 'tvl-hall-'));
  copyFileSync(SERVER, join(dir, 'server.py'));
  copyFileSync(options.page || PAGE, join(dir, 'index.html'));
  const dataFile = join(dir, 'turnir-data.json');
  if (options.data) writeFileSync(dataFile, JSON.stringify(options.data));
  const port = await freePort();
  const relay = await remoteRelay(port);
  const hall = {
    dir, port, dataFile,
    url: `http://127.0.0.1:${port}/`,
    url2: `http://127.0.0.2:${relay.address().port}/`,
    fileUrl: 'file://' + join(dir, 'index.html'),
    proc: null,
    output: '',
    async start() {
      const proc = spawn('python3', [join(dir, 'server.py'), String(port), dataFile], {
        cwd: dir, stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, PYTHONUNBUFFERED: '1' },
      });
      hall.proc = proc;
      running.add(proc);
      proc.once('exit', () => running.delete(proc));
      proc.stdout.on('data', (d) => { hall.output += d; });
      proc.stderr.on('data', (d) => { hall.output += d; });
      await waitFor(async () => {
        if (proc.exitCode != null) throw new Error('server exited: ' + hall.output);
        const r = await fetch(`http://127.0.0.1:${port}/api/ping`);
        return r.ok;
      }, 15000, 50);
    },
    /** Stops the server (SIGTERM, then SIGKILL) and waits for it to exit. */
    async stop() {
      const proc = hall.proc;
      if (!proc || proc.exitCode != null) return;
      const gone = new Promise((r) => proc.once('exit', r));
      proc.kill('SIGTERM');
      const t = setTimeout(() => proc.kill('SIGKILL'), 3000);
      await gone;
      clearTimeout(t);
      hall.proc = null;
    },
    /** The server's whole store, as a local device sees it. */
    async store() {
      const r = await fetch(`http://127.0.0.1:${port}/api/changes?since=-1`);
      return (await r.json()).full;
    },
    /** One document as the server holds it (undefined when absent). */
    async doc(col, id) {
      const full = await hall.store();
      return col === 'meta' ? full.meta[id] : (full[col] || {})[id];
    },
    /** Writes documents straight to the server as a local device (items: [{col,id,val}]). */
    async write(items) {
      const r = await fetch(`http://127.0.0.1:${port}/api/setm`, {
        method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ items }),
      });
      if (!r.ok) throw new Error('write refused: ' + r.status);
      return r.json();
    },
    readDataFile() { return JSON.parse(readFileSync(dataFile, 'utf8')); },
    async close() {
      relay.close();
      for (const sock of relay.sockets) sock.destroy();
      await hall.stop();
      rmSync(dir, { recursive: true, force: true });
    },
  };
  await hall.start();
  return hall;
}

export const CHROMIUM_ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

/** One browser per test file; Playwright gives it a fresh temporary profile (user-data-dir). */
export async function launchBrowser() {
  return chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS });
}

/**
 * Opens a device: a new browser context (its own storage, so its own device id) and a page.
 * options.clock: {time} installs a controllable clock before the page loads.
 * options.init: a function or script text run before the page's scripts (e.g. a fake hosting environment).
 * options.wait: false to skip waiting for the first render.
 */
export async function openDevice(browser, url, options = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 }, ...(options.context || {}) });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  if (options.init) await page.addInitScript(options.init, options.initArg);
  if (options.clock) await page.clock.install(options.clock);
  if (url) await page.goto(url);
  if (url && options.wait !== false) await rendered(page);
  const device = {
    context, page, errors,
    /** Opens another tab of the same device (same storage). */
    async tab(u = url) {
      const p = await context.newPage();
      p.on('pageerror', (e) => errors.push(e));
      await p.goto(u);
      await rendered(p);
      return p;
    },
    net: () => page.locator('#net').textContent(),
    close: () => context.close(),
  };
  return device;
}

/** Waits until the page has rendered its first screen (the loading text is gone). */
export async function rendered(page) {
  await page.waitForFunction(() => {
    const v = document.getElementById('view');
    return v && !/Загружаем программу/.test(v.textContent) && document.getElementById('top');
  }, null, { timeout: 20000 });
}

/** Closes browsers and halls, ignoring what is already closed. */
export async function closeAll(...things) {
  for (const t of things) {
    if (!t) continue;
    try { await t.close(); } catch (e) { /* already closed */ }
  }
}

/**
 * Bundles page modules for injection into a browser page (page.addScriptTag({content})),
 * to drive one part of the page directly. `code` imports from kit/app/src, e.g.
 * "import { saveFile } from './shell/output.js'; window.t = { saveFile };".
 */
export async function bundleSource(code) {
  const { build } = await import('esbuild');
  const r = await build({
    stdin: { contents: code, resolveDir: join(ROOT, 'kit', 'app', 'src'), loader: 'js' },
    bundle: true, write: false, format: 'iife', target: 'es2020', logLevel: 'error',
  });
  return r.outputFiles[0].text;
}
