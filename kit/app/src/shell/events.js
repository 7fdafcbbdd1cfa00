// All handling hangs on the document: elements name their handler by attribute.
import { acts, submits, changes, inputs, hooks, onAct } from './registry.js';
import { view } from './view.js';
import { render, renderState } from './render.js';
import { showToast, dialogOpen } from './dialog.js';
import { parseHash, wantedRole, hashFor } from './routes.js';
import { access, device } from '../access/index.js';

export function submitForm(form, ev) {
  const fn = submits.get(form.dataset.submit);
  if (!fn) return;
  const pick = form.querySelector('.winpick');
  if (pick && !pick.querySelector('input:checked')) {
    showToast('Выберите победителя: нажмите на спортсмена');
    return;
  }
  if (!form.checkValidity()) { form.reportValidity(); return; }
  fn(form, ev);
}

function inView(el) {
  const v = document.getElementById('view');
  return !!el && !!v && v.contains(el);
}

const isField = (el) => !!el && (el.tagName === 'TEXTAREA' || el.tagName === 'INPUT');

/** Shows a route: sets it, replaces the address without a history entry, renders, scrolls up. */
export function navigate(route, tat) {
  view.route = route;
  if (tat != null) view.tat = Math.max(1, parseInt(tat, 10) || 1);
  const hash = hashFor(view.route, view.tat);
  try { history.replaceState(null, '', hash); } catch (e) { location.hash = hash; }
  const a = document.activeElement;
  if (inView(a)) a.blur();
  render();
  window.scrollTo(0, 0);
}

let qTimer = 0;
let qCaret = null;

export function installEvents() {
  document.addEventListener('click', (ev) => {
    const t = ev.target instanceof Element ? ev.target : null;
    if (!t) return;
    const btn = t.closest('button');
    const form = btn && btn.type !== 'button' ? btn.closest('form[data-submit]') : null;
    if (form) { ev.preventDefault(); submitForm(form, ev); return; }
    const el = t.closest('[data-act]');
    if (!el || el.disabled || el.getAttribute('aria-disabled') === 'true') return;
    const fn = acts.get(el.dataset.act);
    if (fn) fn({ ...el.dataset }, el, ev);
  });

  document.addEventListener('submit', (ev) => {
    ev.preventDefault();
    const form = ev.target;
    if (form instanceof HTMLFormElement && form.dataset.submit) submitForm(form, ev);
  });

  document.addEventListener('keydown', (ev) => {
    const t = ev.target;
    if (ev.key === 'Enter' && t instanceof HTMLInputElement && !t.hasAttribute('data-kg')) {
      const form = t.closest('form[data-submit]');
      if (form) { ev.preventDefault(); submitForm(form, ev); return; }
    }
    if (hooks.key && view.route === 'tatami' && !dialogOpen() && !isField(t) && !(t instanceof HTMLSelectElement)) {
      if (hooks.key(ev)) ev.preventDefault();
    }
  });

  document.addEventListener('change', (ev) => {
    const el = ev.target;
    if (!(el instanceof Element)) return;
    if (el.dataset.chg) { const fn = changes.get(el.dataset.chg); if (fn) fn(el, ev); }
    else if (el.hasAttribute('data-kg')) { const fn = changes.get('kg'); if (fn) fn(el, ev); }
    else if (el.classList.contains('agesel')) { const fn = changes.get('agesel'); if (fn) fn(el, ev); }
  });

  document.addEventListener('input', (ev) => {
    const el = ev.target;
    if (!(el instanceof Element) || !el.dataset.inp) return;
    if (el.dataset.inp === 'q') {
      view.q = el.value;
      qCaret = [el.selectionStart, el.selectionEnd];
      clearTimeout(qTimer);
      qTimer = setTimeout(() => {
        const a = document.activeElement;
        if (a && a.id === 'q') a.blur();
        render();
        const q = document.getElementById('q');
        if (q) {
          q.focus();
          if (qCaret) try { q.setSelectionRange(qCaret[0], qCaret[1]); } catch (e) { /* not a text field */ }
        }
      }, 200);
      return;
    }
    const fn = inputs.get(el.dataset.inp);
    if (fn) fn(el, ev);
  });

  document.addEventListener('focusout', (ev) => {
    if (!renderState.pending || dialogOpen()) return;
    const next = ev.relatedTarget;
    if (isField(next) && inView(next)) return;
    setTimeout(() => { if (renderState.pending) render(); }, 0);
  });

  window.addEventListener('hashchange', () => {
    const p = parseHash(location.hash);
    if (p) { view.route = p.route; if (p.tat) view.tat = p.tat; }
    const want = wantedRole(location.hash);
    if (want) { device.want = want; access.sendHeartbeat(); }
    const a = document.activeElement;
    if (inView(a)) a.blur();
    render();
  });

  document.addEventListener('fullscreenchange', () => { if (view.route === 'tatami') render(); });
}

onAct('nav', (d) => navigate(d.r, d.t != null ? d.t : undefined));
onAct('fs', () => enterFullscreen());
onAct('fsToggle', () => {
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  else enterFullscreen();
});

function enterFullscreen() {
  const el = document.documentElement;
  const refuse = () => showToast('Браузер не разрешил полный экран');
  try {
    const p = el.requestFullscreen ? el.requestFullscreen() : null;
    if (!p) { if (!el.requestFullscreen) refuse(); return; }
    p.catch(refuse);
  } catch (e) { refuse(); }
}
