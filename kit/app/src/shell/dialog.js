// One toast line and one modal dialog at a time.
import { html } from '../html.js';
import { onAct } from './registry.js';
import { runPendingRender } from './render.js';

let toastTimer = 0;

export function showToast(text, ms = 4000) {
  const el = document.getElementById('toast');
  if (!el) return;
  el.textContent = String(text);
  el.hidden = false;
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => { el.hidden = true; }, ms);
}

export const dialogOpen = () => {
  const m = document.getElementById('modal');
  return !!m && !m.hidden;
};

/** Opens the dialog; markup is html`` (plain strings show as text). */
export function openDialog(markup, wide = false) {
  const m = document.getElementById('modal');
  m.classList.toggle('wide', !!wide);
  m.innerHTML = String(html`<div class="dlg" role="dialog" aria-modal="true">${markup}</div>`);
  m.hidden = false;
  const first = m.querySelector('input, select, textarea, button');
  if (first) first.focus();
}

export function closeDialog() {
  const m = document.getElementById('modal');
  if (m) {
    m.classList.remove('wide');
    m.hidden = true;
    m.innerHTML = '';
  }
  if (asking) { const r = asking; asking = null; r(false); }
  runPendingRender();
}

let asking = null;

/** Yes/no question; resolves true or false. A new question answers an open one with false. */
export function askConfirm(question, yes = 'Подтвердить') {
  if (asking) { const r = asking; asking = null; r(false); }
  return new Promise((resolve) => {
    openDialog(html`<p class="ask">${question}</p>
      <div class="btns"><button type="button" data-act="askNo">Отмена</button>
      <button type="button" class="pri" data-act="askYes">${yes}</button></div>`);
    asking = resolve;
  });
}

function answer(value) {
  const r = asking;
  asking = null;
  closeDialog();
  if (r) r(value);
}

onAct('askYes', () => answer(true));
onAct('askNo', () => answer(false));
onAct('close', () => closeDialog());
