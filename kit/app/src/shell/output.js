// Where documents go: saved as files, previewed in a dialog or printed.
import { html } from '../html.js';
import { onAct } from './registry.js';
import { view } from './view.js';
import { showToast, openDialog } from './dialog.js';

const FONT_LINK = '<link rel="stylesheet" href="https://fonts.googleapis.com/css2?family=Golos+Text:wght@400;500;600;700&amp;subset=cyrillic&amp;display=swap">';
const FONT_STYLE = '<style id="docfont">*:not(svg):not(svg *){font-family:"Golos Text","Segoe UI",Arial,sans-serif!important}</style>';

/** Gives a document the document font, unless it already has it. */
export function withDocFont(doc) {
  if (/id=["']?docfont\b/.test(doc)) return doc;
  const add = FONT_LINK + FONT_STYLE;
  if (/<\/head>/i.test(doc)) return doc.replace(/<\/head>/i, add + '</head>');
  return add + doc;
}

function hosting() {
  return typeof window.claude === 'object' && window.claude && typeof window.claude.use === 'function';
}

function browserDownload(name, data) {
  try {
    const blob = data instanceof Blob ? data
      : new Blob([data], { type: typeof data === 'string' ? 'text/plain;charset=utf-8' : 'application/octet-stream' });
    const url = URL.createObjectURL(blob);
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    a.style.display = 'none';
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    showToast('Файл ' + name + ' сохранён');
  } catch (e) {
    showToast('Браузер запретил сохранение файла');
  }
}

/**
 * Saves text, bytes or a Blob under a file name. The hosting environment's download
 * service takes text only, so bytes and Blobs (workbooks, archives) always go to the
 * browser's own download.
 */
export async function saveFile(name, data) {
  if (hosting() && typeof data === 'string') {
    try {
      const dl = await window.claude.use('downloads');
      await dl.save({ filename: name, data });
      return;
    } catch (e) {
      const code = e && e.code;
      if (code === 'declined') return;
      if (code === 'rate_limited') { showToast('Подтвердите или закройте предыдущее сохранение'); return; }
    }
  }
  browserDownload(name, data);
}

function inFrame() {
  try { return window.self !== window.top; } catch (e) { return true; }
}

function titleOf(doc) {
  const m = /<title[^>]*>([\s\S]*?)<\/title>/i.exec(doc);
  if (!m) return '';
  // The parser decodes entities in a document of its own, which never runs anything.
  return new DOMParser().parseFromString('<title>' + m[1] + '</title>', 'text/html').title;
}

function selfPrinting(doc) {
  const s = '<script>addEventListener("load",function(){setTimeout(function(){print()},300)})<\/script>';
  return /<\/body>/i.test(doc) ? doc.replace(/<\/body>(?![\s\S]*<\/body>)/i, s + '</body>') : doc + s;
}

/** Prints a complete HTML document (or previews it when a preview was asked for). */
export function printDocument(name, doc) {
  doc = withDocFont(String(doc));
  if (view.pv) {
    view.pv = false;
    previewDocument(titleOf(doc) || 'Просмотр', name, () => doc);
    return;
  }
  if (inFrame()) {
    saveFile(name, selfPrinting(doc));
    showToast('Документ сохранён файлом ' + name + '. Откройте его — окно печати появится само.', 7000);
    return;
  }
  let frame;
  try {
    frame = document.createElement('iframe');
    frame.setAttribute('aria-hidden', 'true');
    frame.style.cssText = 'position:fixed;left:-10000px;top:0;width:794px;height:1123px;border:0;visibility:hidden';
    frame.onload = () => {
      try {
        frame.contentWindow.focus();
        frame.contentWindow.print();
      } catch (e) {
        saveFile(name, doc);
      }
    };
    frame.srcdoc = doc;
    document.body.appendChild(frame);
    setTimeout(() => frame.remove(), 60000);
  } catch (e) {
    if (frame) frame.remove();
    saveFile(name, doc);
  }
}

let remembered = null;

/** Shows a document in a wide dialog with its own print button removed. */
export function previewDocument(title, name, build) {
  const doc = withDocFont(String(build()));
  remembered = { name, doc };
  const parsed = new DOMParser().parseFromString(doc, 'text/html');
  parsed.querySelectorAll('.docprint').forEach((el) => el.remove());
  const shown = '<!DOCTYPE html>' + parsed.documentElement.outerHTML;
  openDialog(html`<div class="prevhead"><h3>${title}</h3>
<button type="button" class="pri" data-act="docPrev">Печать</button>
<button type="button" data-act="close">Закрыть</button></div>
<iframe id="docframe" title="${title}" srcdoc="${shown}"></iframe>`, true);
}

onAct('docPrev', () => {
  if (remembered) { view.pv = false; printDocument(remembered.name, remembered.doc); }
});
