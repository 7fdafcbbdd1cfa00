// The category list: derived at every reading from the athletes and merged with the
// stored category documents; and the draw of one category from its roster.
import { sportOf, GENDERS, STAGES, catId, groupName, weightLabel, hasAgeGroup } from './sports.js';
import { shuffle, sameMembers } from './draw-core.js';
import { buildDraw } from './draw.js';

const GENDER_ORDER = { x: 0, m: 1, f: 2 };
const DERIVED = ['stale', 'title', 'roster'];

const weightKey = (w) => {
  const s = String(w == null ? '' : w).trim();
  const n = parseFloat(s);
  if (!Number.isFinite(n)) return Infinity;
  return s.endsWith('+') ? n + 0.5 : n;
};

// The tournament year of the settings' date, else the caller's year.
const yearOf = (settings, year) => {
  const m = /^(\d{4})/.exec(String((settings && settings.date) || ''));
  return m ? Number(m[1]) : year;
};

export function catTitle(cat, settings, year) {
  const ages = (settings && settings.ages) || [];
  const group = ages.find((g) => g && g.id === cat.age);
  const stage = sportOf(settings) === 'games' && STAGES.find((s) => s.key === cat.stage);
  return `${stage ? `${stage.name}: ` : ''}${group ? groupName(group, yearOf(settings, year)) : cat.age || ''}, `
    + `${GENDERS[cat.g] || ''}, ${weightLabel(cat.w)}`;
}

// Categories of the tournament, in the order of the draw screen.
// athletes: id → athlete document; cats: id → stored category document.
export function categoryList(settings, athletes, cats, year) {
  const games = sportOf(settings) === 'games';
  const found = new Map();
  for (const [key, a] of Object.entries(athletes || {})) {
    // Athletes of a deleted age group wait for re-assignment in no category.
    if (!a || a.status !== 'ok' || !a.cat || !a.age || !GENDERS[a.g] || !hasAgeGroup(settings, a.age)) continue;
    const base = catId(a.age, a.g, a.cat);
    const ids = games ? STAGES.map((s) => ({ id: catId(a.age, a.g, a.cat, s.key), base, stage: s.key })) : [{ id: base }];
    for (const k of ids) {
      if (!found.has(k.id)) found.set(k.id, { ...k, age: a.age, g: a.g, w: a.cat, roster: [] });
      found.get(k.id).roster.push(a.id || key);
    }
  }
  for (const [id, doc] of Object.entries(cats || {})) {
    if (!doc || found.has(id)) continue;
    const d = { id, age: doc.age, g: doc.g, w: doc.w, roster: [] };
    if (doc.base !== undefined) d.base = doc.base;
    if (doc.stage !== undefined) d.stage = doc.stage;
    found.set(id, d);
  }
  const ages = ((settings && settings.ages) || []).map((g) => g && g.id);
  const ageKey = (c) => { const i = ages.indexOf(c.age); return i < 0 ? Infinity : i; };
  const list = [...found.values()].map((derived) => {
    const doc = (cats && cats[derived.id]) || {};
    const c = { system: 'auto', tatami: 0, order: 999, matches: [], slots: [], ...doc, ...derived };
    c.stale = !!c.drawnAt && !sameMembers(c.ath, c.roster);
    c.title = catTitle(c, settings, year);
    return c;
  });
  return list.sort((x, y) => String(x.stage || '').localeCompare(String(y.stage || ''))
    || ageKey(x) - ageKey(y)
    || (GENDER_ORDER[x.g] ?? 9) - (GENDER_ORDER[y.g] ?? 9)
    || weightKey(x.w) - weightKey(y.w)
    || (x.id < y.id ? -1 : x.id > y.id ? 1 : 0));
}

// The stored document of a category: what is derived at reading is stripped.
export function catDoc(category) {
  const out = JSON.parse(JSON.stringify(category));
  for (const k of DERIVED) delete out[k];
  return out;
}

export const isDrawn = (category) => !!(category && category.drawnAt);

// The draw step: the roster with each athlete's club and seed; in games the entries are
// shuffled first and always drawn in groups of four. Returns the document to write.
export function drawCategory(category, settings, athletes, random, now) {
  const roster = category.roster || [];
  const seeds = category.seeds || {};
  let entries = roster.map((id) => ({
    id, club: (athletes && athletes[id] && athletes[id].club) || '', seed: Number(seeds[id]) || 0,
  }));
  let key = category.sysChoice || category.system || 'auto';
  if (sportOf(settings) === 'games') { entries = shuffle(entries, random); key = 'fours'; }
  const d = buildDraw(entries, key, settings, random);
  const { stale, title, roster: _, ...doc } = category;
  return {
    ...JSON.parse(JSON.stringify(doc)),
    system: d.system, sysChoice: category.sysChoice || 'auto',
    slots: d.slots, matches: d.matches, groups: d.groups,
    ath: roster.slice(), drawnAt: now, manualOrder: {},
  };
}
