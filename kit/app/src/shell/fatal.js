// The red banner for uncaught errors. One banner at a time; once the user closes
// it or the next render removes it, a later error shows a new one.
import { html } from '../html.js';
import { onAct } from './registry.js';

export function showFatal(err) {
  const v = document.getElementById('view');
  if (!v) return;
  console.error(err);
  if (v.querySelector(':scope > .fatal')) return;
  const msg = String(err && err.message != null ? err.message : err).slice(0, 300);
  const box = document.createElement('div');
  box.className = 'note bad fatal';
  box.innerHTML = String(html`<b>Программа столкнулась с ошибкой.</b>
<p>Обновите страницу. Если не поможет, сохраните копию турнира на вкладке «Турнир» и напишите разработчику текст ошибки:</p>
<code>${msg}</code>
<div class="btns"><button type="button" class="pri" data-act="reload">Обновить страницу</button>
<button type="button" data-act="fatalClose">Закрыть</button></div>`);
  v.prepend(box);
}

export function clearFatal() {
  const v = document.getElementById('view');
  const box = v && v.querySelector(':scope > .fatal');
  if (box) box.remove();
}

export function watchErrors() {
  window.addEventListener('error', (e) => {
    const m = String(e.message || '');
    if (m.includes('ResizeObserver') || m.includes('Script error')) return;
    showFatal(e.error || m);
  });
  window.addEventListener('unhandledrejection', (e) => {
    const r = e.reason;
    if (r && typeof r === 'object' && 'code' in r) return;
    showFatal(r);
  });
}

onAct('reload', () => location.reload());
onAct('fatalClose', () => clearFatal());
