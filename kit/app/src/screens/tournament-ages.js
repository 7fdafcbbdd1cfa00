// The age-group editor of the tournament screen and the sport switch: both rewrite the
// groups and then re-assign the athletes.
import { html } from '../html.js';
import { onAct, onSubmit, onChange } from '../shell/registry.js';
import { showToast, askConfirm } from '../shell/dialog.js';
import { render } from '../shell/render.js';
import { view } from '../shell/view.js';
import { store } from '../store/index.js';
import { S } from '../store/state.js';
import JE from '../model/je.js';
import { settings, effective, yearOf, editionSport } from '../model/settings.js';
import { agesFromRows, nextAgeGroup, withAgeGroup, switchedSettings } from '../model/tournament.js';
import { recomputeGroups } from '../model/athletes.js';
import { batchWrite } from '../model/batch.js';

const minutes = (sec) => (Number.isFinite(Number(sec)) && sec !== '' ? String(Math.round(Number(sec) / 60 * 100) / 100).replace('.', ',') : '');

/** Ticked rows, kept in the view state so that a render keeps them. */
const ticked = () => { if (!(view.ageSel instanceof Set)) view.ageSel = new Set(); return view.ageSel; };

function delButton(ages) {
  const sel = ages.filter((g) => ticked().has(g.id));
  const n = sel.length;
  const ok = n >= 1 && n < ages.length;
  const title = ok ? 'Удалить отмеченные' : n ? 'Должен остаться хотя бы один возраст' : 'Отметьте галочкой возраст в таблице';
  return { label: n > 1 ? `− Удалить возрасты (${n})` : '− Удалить возраст', title, ok };
}

export function agesCard(s) {
  const ages = s.ages || [];
  const judo = JE.sportOf(s) === 'judo';
  const games = JE.sportOf(s) === 'games';
  const full = games && ages.length >= JE.GAMES_MAX_AGES;
  const year = yearOf(S.settings);
  const del = delButton(ages);
  const listText = (l) => (Array.isArray(l) ? l.join(', ') : '');
  const inp = (name, i, value, extra = '') => html`<input name="ag_${name}_${ages[i].id}" id="ag-${name}-${i}" data-keep value="${value == null ? '' : value}" ${extra}>`;
  const rows = ages.map((g, i) => {
    const ys = JE.groupYears(g, year) || ['', ''];
    return html`<tr data-age="${g.id}">
      <td><input type="checkbox" class="agesel" data-chg="agesel" data-id="${g.id}" title="Отметьте возраст, чтобы удалить" ${ticked().has(g.id) ? html`checked` : ''}></td>
      <td class="years"><b>${g.name}</b><br>${inp('y1', i, ys[0], html`type="text" inputmode="numeric" size="4" aria-label="с"`)} – ${inp('y2', i, ys[1], html`type="text" inputmode="numeric" size="4" aria-label="по"`)}</td>
      <td>${inp('start', i, g.start, html`type="time"`)}</td>
      <td>${inp('m', i, listText(g.m), html`type="text"`)}</td>
      <td>${inp('f', i, listText(g.f), html`type="text"`)}</td>
      <td>${inp('x', i, listText(g.x), html`type="text" placeholder="как у мальчиков"`)}</td>
      <td>${inp('time', i, minutes(g.time), html`type="text" inputmode="decimal" size="4"`)}</td>
      ${judo ? html`<td>${inp('gs', i, minutes(g.gs || 0), html`type="text" inputmode="decimal" size="4"`)}</td>` : ''}
      <td>${ages.length >= 2 ? html`<button type="button" data-act="delAge" data-id="${g.id}" title="Удалить этот возраст">Удалить</button>` : ''}</td>
    </tr>`;
  });
  return html`<section class="card ages"><h2>Возрастные группы, весовые категории, время схваток</h2>
    <p class="hint">Спортсмен попадает в группу по году рождения. Проверьте значения по регламенту своих соревнований. Начало: время старта схваток группы, по нему инфотабло показывает примерное время предстоящих схваток. ${judo ? 'Лимит golden score: 0 означает без ограничения.' : ''}</p>
    <form data-submit="saveAges" id="agesform" autocomplete="off">
      <div class="scroll"><table class="tbl agetbl"><thead><tr><th>✓</th><th>Возраст (годы рождения)</th><th>Начало</th>
        <th>Весовые категории, мальчики и мужчины</th><th>Весовые категории, девочки и женщины</th><th>Весовые категории, Mix</th>
        <th>Время, мин</th>${judo ? html`<th>Лимит golden score, мин</th>` : ''}<th></th></tr></thead>
        <tbody>${rows}</tbody></table></div>
      <div class="btns"><button class="pri">Сохранить группы</button>
        ${full ? html`<span class="hint">В «Играх в борьбу» — до 3 возрастных групп.</span>`
    : html`<button type="button" data-act="addAge">+ Добавить возраст</button>`}
        <button type="button" id="delAges" data-act="delAges" title="${del.title}" ${del.ok ? '' : html`disabled`}>${del.label}</button>
      </div>
    </form></section>`;
}

/** The rows as typed in the editor, one per group shown. */
function typedRows(form) {
  const f = form || document.getElementById('agesform');
  if (!f) return [];
  const val = (k, id) => { const el = f.elements.namedItem(`ag_${k}_${id}`); return el && 'value' in el ? el.value : undefined; };
  return settings().ages.map((g) => {
    const r = {};
    for (const k of ['y1', 'y2', 'start', 'm', 'f', 'x', 'time', 'gs']) { const v = val(k, g.id); if (v !== undefined) r[k] = v; }
    return r;
  });
}

/** The groups with what is typed in the editor, so that adding or deleting loses no edit. */
const currentAges = (form) => agesFromRows(settings().ages, typedRows(form));
const baseDoc = () => S.settings || settings();
const nowYear = () => yearOf(S.settings);

async function writeGroups(doc, force) {
  const s = effective(doc, yearOf(doc));
  store.set('meta', 'settings', doc);
  const writes = recomputeGroups(s, force, S.athletes, yearOf(doc));
  await batchWrite(writes, 'Переносим спортсменов', showToast);
  return writes.length;
}

onSubmit('saveAges', async (form) => {
  const doc = { ...baseDoc(), ages: currentAges(form) };
  const n = await writeGroups(doc, false);
  showToast(`Группы сохранены${n ? `. Спортсменов перенесено: ${n}` : ''}`, 5000);
});

onAct('addAge', () => {
  const year = nowYear();
  const s = { ...settings(), ages: currentAges() };
  const g = nextAgeGroup(s, year, `g${Date.now().toString(36)}`);
  if (!g) { showToast('В «Играх в борьбу» не больше 3 возрастных групп.'); return; }
  const ages = withAgeGroup(s.ages, g, year);
  store.set('meta', 'settings', { ...baseDoc(), ages });
  showToast(`Добавлен возраст ${JE.groupName(g, year)} — проверьте веса и нажмите «Сохранить группы».`, 6000);
});

const enteredIn = (ids) => Object.values(S.athletes).filter((a) => a && ids.has(a.age)).length;

async function removeGroups(ids, single) {
  const ages = currentAges();
  const gone = ages.filter((g) => ids.has(g.id));
  if (!gone.length) return;
  const names = gone.map((g) => g.name).join(', ');
  const n = enteredIn(ids);
  const many = gone.length > 1;
  const q = `${many ? 'Удалить возрасты ' : 'Удалить возраст '}${names}?`
    + (n ? ` ${single ? 'В нём' : 'В них'} заявлено спортсменов: ${n} — они останутся без группы.` : '');
  if (!(await askConfirm(q, 'Удалить'))) return;
  const keep = ages.filter((g) => !ids.has(g.id));
  // The athletes keep the deleted group's id and enter no category until the groups are saved.
  store.set('meta', 'settings', { ...baseDoc(), ages: keep });
  for (const id of ids) ticked().delete(id);
  showToast(single ? `Возраст ${names} удалён` : `${many ? 'Удалены возрасты ' : 'Удалён возраст '}${names}`);
}

onAct('delAges', () => {
  const ages = settings().ages;
  const ids = new Set(ages.filter((g) => ticked().has(g.id)).map((g) => g.id));
  if (!ids.size) { showToast('Отметьте галочкой возраст, который нужно удалить.'); return; }
  if (ids.size >= ages.length) { showToast('Должен остаться хотя бы один возраст.'); return; }
  removeGroups(ids, false);
});

onAct('delAge', (d) => {
  if (settings().ages.length < 2) { showToast('Должен остаться хотя бы один возраст.'); return; }
  removeGroups(new Set([d.id]), true);
});

onChange('agesel', (el) => {
  if (el.checked) ticked().add(el.dataset.id); else ticked().delete(el.dataset.id);
  const b = document.getElementById('delAges');
  if (!b) return;
  const d = delButton(settings().ages);
  b.textContent = d.label;
  b.title = d.title;
  b.disabled = !d.ok;
});

onChange('sport', async (el) => {
  const cur = JE.sportOf(settings());
  const k = el.value;
  if (editionSport() || k === cur || !Object.prototype.hasOwnProperty.call(JE.SPORTS, k)) { el.value = cur; return; }
  const name = JE.SPORTS[k];
  const wipes = Object.keys(S.cats).length > 0 || Object.keys(S.tatami).length > 0;
  const q = `Переключить турнир на «${name}»? Возрастные группы, веса и время заменятся стандартными для этого вида спорта.`
    + (wipes ? ' Жеребьёвка и результаты будут удалены.' : '');
  if (!(await askConfirm(q, 'Переключить'))) { el.value = cur; render(); return; }
  const year = nowYear();
  const doc = switchedSettings(baseDoc(), k, year);
  const gone = [...Object.keys(S.cats).map((id) => ({ col: 'cats', id, doc: null })),
    ...Object.keys(S.tatami).map((id) => ({ col: 'tatami', id, doc: null }))];
  await batchWrite(gone, 'Удаляем жеребьёвку', showToast);
  await writeGroups(doc, true);
  ticked().clear();
  showToast(`Турнир переключён на «${name}»`);
});

