// «Экраны для зала»: where each device of the hall opens its screen.
import { html } from '../html.js';
import { store } from '../store/index.js';
import JE from '../model/je.js';

const hallAddress = (host, port) => `http://${host}:${port}`;

export function hallCard(s, extras = []) {
  const v = JE.vocab(s);
  const hall = store.mode === 'hall';
  const info = (hall && store.info) || {};
  const addrs = Array.isArray(info.addrs) ? info.addrs.filter((a) => typeof a === 'string' && a) : [];
  const base = addrs.length ? hallAddress(addrs[0], info.port) : '';
  let lead;
  if (!hall) lead = html`<p>Откройте эту же ссылку на каждом устройстве и выберите экран.</p>`;
  else if (!addrs.length) {
    lead = html`<p class="note warn">Компьютер с сервером не подключён к сети. Подключите его к Wi-Fi или роутеру зала и перезапустите сервер.</p>`;
  } else {
    lead = html`<p>На каждом устройстве в сети Wi-Fi зала откройте в браузере адрес <b class="addr">${base}</b> и выберите экран. Прямые адреса экранов — в таблице.</p>
      ${addrs.length > 1 ? html`<p>Если адрес не открывается, попробуйте: ${addrs.slice(1).map((a) => hallAddress(a, info.port)).join(', ')}</p>` : ''}`;
  }
  const link = (frag) => (base ? html`<br><small class="addr">${base}/#${frag}</small>` : '');
  const mats = Math.max(1, Math.min(8, Math.round(Number(s.tatami)) || 1));
  const rows = [];
  for (let n = 1; n <= mats; n++) {
    rows.push(html`<tr><td>${v.mat} ${n}</td>
      <td><button type="button" data-act="nav" data-r="tatami" data-t="${n}">Открыть пульт</button>${link(`tatami-${n}`)}</td>
      <td><button type="button" data-act="nav" data-r="tablo" data-t="${n}">Открыть табло</button>${link(`tablo-${n}`)}</td></tr>`);
  }
  return html`<section class="card hallscreens"><h2>Экраны для зала</h2>
    ${lead}
    <table class="tbl"><thead><tr><th>${v.mat}</th><th>Пульт судьи-секретаря</th><th>Табло для зала</th></tr></thead>
      <tbody>${rows}</tbody></table>
    <p><button type="button" data-act="nav" data-r="info">Открыть инфотабло</button>${link('info')}</p>
    ${extras.map((fn) => fn(s))}
  </section>`;
}
