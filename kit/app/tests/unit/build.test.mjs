// The page build: deterministic bytes, the script layout the page relies on, editions.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, rmSync, existsSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..', '..');
const OUT = join('build', 'test-page');

function buildPage(edition, sub) {
  execFileSync('node', [join(ROOT, 'kit', 'app', 'build.mjs'), '--edition', edition, '--out', join(OUT, sub)], { cwd: ROOT });
  return readFileSync(join(ROOT, OUT, sub, 'index.html'), 'utf8');
}

test('the page is built deterministically with its scripts in order and nothing that ends them early', () => {
  const one = buildPage('games', 'a');
  const two = buildPage('games', 'b');
  assert.equal(one, two);
  const scripts = [...one.matchAll(/<script([^>]*)>([\s\S]*?)<\/script>/g)];
  assert.deepEqual(scripts.map((m) => m[1].trim()), ['data-own', 'data-own', 'data-own', 'type="application/json" id="hallfiles"', 'data-own']);
  assert.match(scripts[0][2], /window\.qrcode\s*=/);
  assert.match(scripts[1][2], /var JE\s*=/);
  assert.equal(scripts[2][2], 'window.__SPORT="games";');
  for (const m of scripts) assert.ok(!m[2].includes('</') && !m[2].includes('<!--'), m[1]);
  const kit = JSON.parse(scripts[3][2]);
  assert.equal(kit.dir, 'tavlora-set-zala');
  assert.equal(kit.port, 8082);
  const server = join(ROOT, 'kit', 'server', 'server.py');
  if (existsSync(server)) assert.equal(kit.files['server.py'], readFileSync(server, 'utf8'));
  assert.match(one, /<style id="appcss">[\s\S]*--ground:#e6ebf0/);
  const body = one.slice(one.indexOf('<body>'));
  const order = ['<header id="top">', '<div id="view">', '<noscript>', '<div id="modal" hidden>', '<div id="toast" role="status" hidden>', '<script'];
  const at = order.map((s) => body.indexOf(s));
  assert.ok(at.every((x, i) => x >= 0 && (i === 0 || x > at[i - 1])), at.join(','));
});

test('editions: a sport line for judo and sambo, none for a page without an edition', () => {
  const line = (page) => [...page.matchAll(/<script data-own>([\s\S]*?)<\/script>/g)][2][1];
  assert.equal(line(buildPage('judo', 'judo')), 'window.__SPORT="judo";');
  assert.equal(line(buildPage('sambo', 'sambo')), 'window.__SPORT="sambo";');
  assert.equal(line(buildPage('none', 'none')), '');
  assert.throws(() => buildPage('boxing', 'x'));
  rmSync(join(ROOT, OUT), { recursive: true, force: true });
});
