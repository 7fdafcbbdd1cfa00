// The escaping template, the route table and the store's pure helpers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { html, raw, esc, safeUrl } from '../../src/html.js';
import { parseHash, wantedRole, tabsFor, TABS, hashFor, tabLabel } from '../../src/shell/routes.js';
import { splitBatches } from '../../src/store/hall.js';
import { S, applyChange, applyFull, sealMaps } from '../../src/store/state.js';
import { deviceCode } from '../../src/access/device.js';

test('html escapes every interpolated value and passes nested markup once', () => {
  const name = `<img src=x onerror="alert('x')">&amp;`;
  assert.equal(String(html`<b title="${name}">${name}</b>`),
    '<b title="&lt;img src=x onerror=&quot;alert(&#39;x&#39;)&quot;&gt;&amp;amp;">&lt;img src=x onerror=&quot;alert(&#39;x&#39;)&quot;&gt;&amp;amp;</b>');
  const list = html`<ul>${['<a>', 'b`c'].map((x) => html`<li>${x}</li>`)}</ul>`;
  assert.equal(String(list), '<ul><li>&lt;a&gt;</li><li>b&#96;c</li></ul>');
  assert.equal(String(html`${null}${undefined}${false}${0}${raw('<i>ok</i>')}${[['<x>']]}`), '0<i>ok</i>&lt;x&gt;');
  assert.equal(esc('"\'<>&'), '&quot;&#39;&lt;&gt;&amp;');
});

test('addresses from outside text cannot run script', () => {
  for (const ok of ['https://x.ru/a?b=1', 'http://192.168.0.2:8082/#tablo-1', '#info', '/media/a1', 'media/a.png',
    'blob:http://x/1', 'data:image/png;base64,AAAA', 'data:video/mp4;base64,AA']) assert.equal(safeUrl(ok), ok);
  for (const bad of ['javascript:alert(1)', ' JavaScript:alert(1)', 'vbscript:x', 'data:text/html,<script>', 'file:///etc/passwd']) {
    assert.equal(safeUrl(bad), '#', bad);
  }
});

test('address fragments: screens, mats and the roles they ask for', () => {
  const cases = [
    ['#tatami-2', { route: 'tatami', tat: 2 }, 'tatami-2'],
    ['#tablo-12', { route: 'tablo', tat: 12 }, 'tablo-12'],
    ['#turnir', { route: 'turnir' }, 'full'],
    ['#vesy', { route: 'vesy' }, 'vesy'],
    ['#uchastniki', { route: 'uchastniki' }, ''],
    ['#tatami-x', null, ''],
    ['#nonsense', null, ''],
    ['', null, ''],
  ];
  for (const [hash, route, role] of cases) {
    assert.deepEqual(parseHash(hash), route, hash);
    assert.equal(wantedRole(hash), role, hash);
  }
  assert.equal(hashFor('tablo', 3), '#tablo-3');
  assert.equal(hashFor('itogi', 3), '#itogi');
});

test('the mat panel tab says mat in the tournament\'s own words', () => {
  for (const [sport, label] of [['judo', 'Пульт татами'], ['sambo', 'Пульт ковра'], ['games', 'Пульт ковра'], [undefined, 'Пульт татами']]) {
    applyFull({ meta: { settings: { sport } } });
    assert.equal(tabLabel('tatami'), label, sport);
  }
  assert.equal(tabLabel('setki'), 'Жеребьёвка и протоколы');
});

test('tabs by role', () => {
  assert.equal(tabsFor(null).length, 17);
  assert.deepEqual(tabsFor('full'), TABS.filter((t) => t !== 'svyaz'));
  assert.deepEqual(tabsFor('glavsud'), ['sudi', 'setki', 'glavsud', 'itogi', 'otchet', 'sayt', 'pechat'], 'in the tab bar\'s order');
  assert.deepEqual(tabsFor('nagrada'), ['nagrada', 'itogi']);
  for (const r of ['tatami-1', 'tablo-2', 'info', 'vesy', 'uchtablo', '', 'toString']) assert.deepEqual(tabsFor(r), []);
});

test('batches stay within the item and byte limits; an item too large alone is set apart', () => {
  const items = Array.from({ length: 4500 }, (_, i) => ({ col: 'athletes', id: 'a' + i, val: { n: i } }));
  const { batches, tooBig } = splitBatches(items);
  assert.deepEqual(batches.map((b) => b.length), [2000, 2000, 500]);
  assert.deepEqual(batches.flat(), items);
  assert.equal(tooBig.length, 0);

  const big = (id, kb) => ({ col: 'archive', id, val: { t: 'ж'.repeat(kb * 512) } }); // 2 bytes a letter
  const r = splitBatches([big('a', 10), big('b', 10), big('c', 30), big('d', 3)], 2000, 16 * 1024);
  assert.deepEqual(r.batches.map((b) => b.map((i) => i.id)), [['a'], ['b', 'd']]);
  assert.deepEqual(r.tooBig.map((i) => i.id), ['c']);
  for (const b of r.batches) assert.ok(Buffer.byteLength(JSON.stringify({ items: b })) <= 16 * 1024);
});

test('device code is four digits from the id', () => {
  assert.match(deviceCode('dk3j5h2abc123'), /^[1-9]\d{3}$/);
  assert.equal(deviceCode('x'), String(1000 + ('x'.charCodeAt(0) % 9000)));
  assert.equal(deviceCode('d1'), '4149'); // 100 × 31 + 49 = 3149
  let h = 0;
  for (const c of 'dabc') h = (h * 31 + c.charCodeAt(0)) % 2 ** 32;
  assert.equal(deviceCode('dabc'), String(1000 + (h % 9000)));
});

test('a change replaces the collection map, once per burst, and never alters a map already seen', async () => {
  applyFull({ meta: { settings: { name: 'А' } }, athletes: { a1: { n: 1 } } });
  const seen = S.athletes;
  applyChange('athletes', 'a2', { n: 2 });
  applyChange('athletes', 'a1', null);
  assert.notEqual(S.athletes, seen);
  assert.deepEqual(seen, { a1: { n: 1 } });
  assert.deepEqual(S.athletes, { a2: { n: 2 } });
  const burst = S.athletes;
  sealMaps(); // a render looked at the maps
  applyChange('athletes', 'a3', {});
  assert.notEqual(S.athletes, burst);
  assert.deepEqual(Object.keys(burst), ['a2']);
  await Promise.resolve(); // the burst also ends with the running code
  const after = S.athletes;
  applyChange('athletes', 'a4', {});
  assert.notEqual(S.athletes, after);
  const cats = S.cats;
  applyChange('meta', 'settings', null);
  assert.equal(S.settings, null);
  assert.equal(S.cats, cats);
});
