// The one way screens build markup. Every interpolated value is escaped unless it
// is markup that was already made safe: the result of another html`` or raw().
class Safe {
  constructor(text) { this.text = text; }
  toString() { return this.text; }
}

const ENT = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;', '`': '&#96;' };

/** Escapes text for element content and quoted attribute values. */
export function esc(value) {
  return String(value).replace(/[&<>"'`]/g, (c) => ENT[c]);
}

/** Marks text as safe markup. Only for markup this page made itself. */
export function raw(text) {
  return text instanceof Safe ? text : new Safe(text == null ? '' : String(text));
}

function piece(value) {
  if (value == null || value === false) return '';
  if (value instanceof Safe) return value.text;
  if (Array.isArray(value)) return value.map(piece).join('');
  return esc(value);
}

/** Tagged template: html`<b>${name}</b>`. Arrays are joined; null, undefined and false give nothing. */
export function html(strings, ...values) {
  let out = strings[0];
  for (let i = 0; i < values.length; i++) out += piece(values[i]) + strings[i + 1];
  return new Safe(out);
}

/** True for values made by html`` or raw(). */
export const isSafe = (value) => value instanceof Safe;

/**
 * An address from outside text that is safe in href or src: web, relative, fragment,
 * blob and image data addresses pass; anything else (javascript:, vbscript:, …) gives "#".
 */
export function safeUrl(url) {
  const u = String(url == null ? '' : url).trim();
  if (/^(https?:|blob:|data:image\/(png|jpe?g|gif|webp|svg\+xml);|data:video\/(mp4|webm);|#|\/|\.{0,2}\/|\?)/i.test(u)) return u;
  return /^[^:/?#]*([/?#]|$)/.test(u) && !/^[\w+.-]+:/.test(u) ? u : '#';
}
