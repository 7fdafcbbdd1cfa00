// The tournament screen (route "turnir"): the welcome panel, the figures of the day,
// «Положение о турнире», «Экраны для зала», the time estimate and the age-group editor.
import { html } from '../html.js';
import { screen, onAct, onSubmit } from '../shell/registry.js';
import { showToast } from '../shell/dialog.js';
import { store } from '../store/index.js';
import { S } from '../store/state.js';
import { device } from '../access/index.js';
import JE from '../model/je.js';
import { settings, editionSport, kitSport, currentYear, yearOf } from '../model/settings.js';
import { newTournament, applySettingsForm, samboCircle } from '../model/tournament.js';
import { buildSample } from '../model/samples.js';
import { batchWrite } from '../model/batch.js';
import { agesCard } from './tournament-ages.js';
import { hallCard } from './tournament-hall.js';
import { estimateCard } from './tournament-time.js';

/**
 * Later cards of this screen (sound settings, backup, …) register here: functions of the
 * effective settings returning html``; they show inside «Экраны для зала» after the table.
 */
export const hallExtras = [];

const PRODUCT = 'Тавлора';

function welcome() {
  const ed = editionSport();
  const sports = ed ? [ed] : Object.keys(JE.SPORTS);
  return html`<section class="card welcome">
    <h1>${PRODUCT}</h1>
    <p>От заявок до протокола: взвешивание, жеребьёвка, пульты судей, табло для зала и итоги в одной программе.${ed ? '' : ' Правила, табло и оформление подстраиваются под вид спорта.'}</p>
    ${sports.map((k) => html`<div class="sportstart" data-sport="${k}">
      <h2>${JE.SPORTS[k]}</h2>
      <div class="btns">
        <button type="button" class="pri" data-act="startNew" data-sport="${k}">Создать турнир</button>
        <button type="button" data-act="demo" data-sport="${k}" data-size="small">Открыть пример</button>
        <button type="button" data-act="demo" data-sport="${k}" data-size="big"
          title="180 вымышленных участников: 120 мужчин и 60 женщин — для тренировки секретариата">Пробное соревнование (180)</button>
      </div></div>`)}
  </section>`;
}

let catMemo = { key: null, list: [] };

/** The category list, recomputed only when the settings, athletes or categories change. */
function categories(s) {
  const key = [s, S.athletes, S.cats];
  if (!catMemo.key || key.some((k, i) => k !== catMemo.key[i])) {
    catMemo = { key, list: JE.categoryList(s, S.athletes, S.cats, yearOf(S.settings)) };
  }
  return catMemo.list;
}

const COUNTED = new Set(['ready', 'done', 'pending']);

// Resolved match states per stored category document: kept until the document or the settings change.
const states = new Map();
function statesOf(c, s) {
  const doc = S.cats[c.id];
  const hit = states.get(c.id);
  if (hit && hit.doc === doc && hit.s === s) return hit.st;
  const st = JE.resolver(c, s).st;
  states.set(c.id, { doc, s, st });
  return st;
}

/** Matches of drawn categories: done, and those that will be run (ready, done or pending). */
function matchFigures(cats, s) {
  let done = 0; let total = 0;
  for (const c of cats) {
    if (!c.drawnAt || !Array.isArray(c.matches)) continue;
    const st = statesOf(c, s);
    for (const m of c.matches) {
      const x = m && st[m.id] ? st[m.id].status : '';
      if (COUNTED.has(x)) total++;
      if (x === 'done') done++;
    }
  }
  return { done, total };
}

function tiles(s, cats) {
  const list = Object.values(S.athletes);
  const drawn = cats.filter((c) => c.drawnAt).length;
  const m = matchFigures(cats, s);
  const tile = (n, label) => html`<div class="tile"><b>${n}</b><span>${label}</span></div>`;
  return html`<div class="tiles">
    ${tile(list.length, 'заявлено')}
    ${tile(list.filter((a) => a && a.status === 'ok').length, 'прошли взвешивание')}
    ${tile(`${drawn} из ${cats.length}`, 'категорий разыграно')}
    ${tile(`${m.done} из ${m.total}`, 'схваток проведено')}
  </div>`;
}

const numText = (v) => (v == null || v === '' ? '' : String(v).replace('.', ','));
const field = (label, name, value, extra = {}) => html`<label class="fld"><span>${label}</span>
  <input name="${name}" id="tf-${name}" data-keep value="${value == null ? '' : value}"
    ${extra.num ? html`type="text" inputmode="decimal" autocomplete="off"` : html`type="${extra.type || 'text'}"`}
    ${extra.ph ? html`placeholder="${extra.ph}"` : ''}></label>`;

const CIRCLE_ROWS = [
  ['clean', 'Чистая победа', 'бросок, болевой приём, преимущество 8+, дисквалификация, неявка или отказ соперника'],
  ['pts', 'Победа по баллам', 'преимущество 4–7 баллов'],
  ['small', 'Небольшое преимущество', 'преимущество 1–3 балла'],
  ['min', 'Минимальное преимущество', 'равный счёт: по качеству баллов, последнему действию или предупреждениям'],
];

function pointsFields(s) {
  const sport = JE.sportOf(s);
  const pts = { ippon: 10, waza: 7, yuko: 5, ...(s.pts || {}) };
  if (sport === 'games') {
    return html`${field('Баллы в круге: неявка, отказ, дисквалификация', 'pts_ippon', numText(pts.ippon), { num: 1 })}
      ${field('Баллы в круге: по баллам, решение судей', 'pts_yuko', numText(pts.yuko), { num: 1 })}`;
  }
  if (sport === 'judo') {
    return html`${field('Баллы в круге: иппон', 'pts_ippon', numText(pts.ippon), { num: 1 })}
      ${field('Вадза-ари', 'pts_waza', numText(pts.waza), { num: 1 })}
      ${field('Юко', 'pts_yuko', numText(pts.yuko), { num: 1 })}`;
  }
  const dflt = samboCircle();
  const circle = s.circle || {};
  const cell = (k, i) => {
    const pair = Array.isArray(circle[k]) ? circle[k] : dflt[k];
    return html`<td><input name="circle_${k}_${i}" id="tf-circle_${k}_${i}" data-keep type="text" inputmode="decimal"
      value="${numText(pair[i])}" aria-label="${i ? 'Проигравшему' : 'Победителю'}"></td>`;
  };
  return html`<fieldset class="circle"><legend>Баллы в круге (меньше — лучше)</legend>
    <table><thead><tr><th>Результат схватки</th><th>Победителю</th><th>Проигравшему</th></tr></thead>
    <tbody>${CIRCLE_ROWS.map(([k, name, hint]) => html`<tr><td><b>${name}</b><br><small>${hint}</small></td>${cell(k, 0)}${cell(k, 1)}</tr>`)}</tbody>
    </table></fieldset>`;
}

function sportField(s) {
  const ed = editionSport();
  const k = JE.sportOf(s);
  if (ed) return html`<div class="fld"><span>Вид спорта</span><b>${JE.SPORTS[k]}</b></div>`;
  return html`<label class="fld"><span>Вид спорта</span><select id="tf-sport" data-chg="sport">
    ${Object.entries(JE.SPORTS).map(([key, name]) => html`<option value="${key}" ${key === k ? html`selected` : ''}>${name}</option>`)}
  </select></label>`;
}

function settingsCard(s) {
  const act = s.act || {};
  const judo = JE.sportOf(s) === 'judo';
  return html`<section class="card"><h2>Положение о турнире</h2>
    <form data-submit="saveTurnir" class="grid" autocomplete="off">
      ${sportField(s)}
      ${field('Название', 'name', s.name)}
      ${field('Дата проведения соревнования', 'date', s.date, { type: 'date' })}
      ${field('Место проведения соревнования', 'place', s.place)}
      ${field('Адрес спортсооружения', 'address', s.address || act.address, { ph: 'г. Москва, ул. Спортивная, д. 1' })}
      ${field('Представитель спортсооружения (ФИО)', 'venueRep', s.venueRep || act.rep, { ph: 'Иванов Иван Иванович' })}
      ${field('Организация, проводящая мероприятие', 'orgName', s.orgName || act.org || s.venueOrg, { ph: 'Спортивная школа № 1' })}
      ${field('Представитель проводящей организации (ФИО)', 'orgRep', s.orgRep, { ph: 'Петров Пётр Петрович' })}
      ${field('Количество дней соревнования', 'days', s.days || 1, { num: 1 })}
      ${field(judo ? 'Число татами' : 'Число ковров', 'tatami', s.tatami, { num: 1 })}
      ${field('Автовыбор: круговая, если участников не больше', 'rrMax', Math.min(5, Number(s.rrMax) || 5), { num: 1 })}
      ${field('Отдых между схватками, мин', 'minRest', numText(s.minRest), { num: 1 })}
      ${pointsFields(s)}
      ${field('Очки команде за места (место:очки)', 'teamPts', s.teamPts)}
      ${field('Запас на схватку для расчёта времени, мин', 'gap', numText(s.gap), { num: 1 })}
      <div class="btns"><button class="pri">Сохранить положение</button></div>
    </form></section>`;
}

function tournamentScreen() {
  const s = settings();
  if (!S.settings && !Object.keys(S.athletes).length) return welcome();
  const cats = categories(s);
  return html`${S.settings && S.settings.demo ? html`<p class="note">Это пример с вымышленными спортсменами.
      <a href="#turnir" data-act="clearAll">Очистить и начать свой турнир</a></p>` : ''}
    ${tiles(s, cats)}
    ${settingsCard(s)}
    ${hallCard(s, hallExtras)}
    ${estimateCard(s, cats)}
    ${agesCard(s)}`;
}

screen('turnir', tournamentScreen);

/** Today as year-month-day in the local time of this computer. */
export function today(now = new Date()) {
  const p = (n) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${p(now.getMonth() + 1)}-${p(now.getDate())}`;
}

const sportArg = (k) => editionSport() || JE.sportOf(k || kitSport());

onAct('startNew', (d) => {
  store.set('meta', 'settings', newTournament(sportArg(d.sport), currentYear(), today(), device.id));
});

onAct('demo', async (d) => {
  const big = d.size === 'big';
  const sample = buildSample(big, sportArg(d.sport), { year: currentYear(), today: today(), deviceId: device.id });
  store.set('meta', 'settings', sample.settings);
  await batchWrite(sample.athletes.map((a) => ({ col: 'athletes', id: a.id, doc: a })), sample.label, showToast);
  showToast(sample.done, 6000);
});

onSubmit('saveTurnir', (form) => {
  const f = {};
  for (const el of form.elements) if (el.name) f[el.name] = el.value;
  const base = S.settings || settings();
  store.set('meta', 'settings', applySettingsForm(base, f));
  showToast('Положение сохранено');
});

