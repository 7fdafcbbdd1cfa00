// Builds the page: each own script is bundled as an IIFE and the page is written
// deterministically (the same sources give the same bytes).
//   node kit/app/build.mjs [--edition games|judo|sambo|none] [--out build/kit]
import { build } from 'esbuild';
import { readFileSync, writeFileSync, mkdirSync, existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..', '..');
const args = process.argv.slice(2);
const opt = (name, dflt) => { const i = args.indexOf('--' + name); return i >= 0 ? args[i + 1] : dflt; };
const edition = opt('edition', 'games');
const outDir = join(root, opt('out', 'build/kit'));

async function bundle(entry, globalName) {
  const r = await build({
    entryPoints: [entry], bundle: true, write: false, format: 'iife', globalName,
    target: 'es2020', charset: 'utf8', legalComments: 'none', logLevel: 'error',
  });
  return r.outputFiles[0].text;
}

// Inline scripts must never contain "</" or the HTML parser would end them early.
const inline = (text) => text.replace(/<\//g, '<\\/');

const engine = await bundle(join(here, 'src', 'engine', 'index.js'), 'JE');
mkdirSync(join(root, 'build', 'app'), { recursive: true });
// Node tests load exactly this bundle, the one the page carries.
writeFileSync(join(root, 'build', 'app', 'engine.js'), engine);

const mainEntry = join(here, 'src', 'main.js');
const app = existsSync(mainEntry) ? await bundle(mainEntry) : '';
const sportLine = edition === 'none' ? '' : `window.__SPORT=${JSON.stringify(edition)};`;
const style = existsSync(join(here, 'style.css')) ? readFileSync(join(here, 'style.css'), 'utf8') : '';

const page = readFileSync(join(here, 'page.html'), 'utf8')
  .replace('<!--APPCSS-->', () => style)
  .replace('<!--ENGINE-->', () => inline(engine))
  .replace('<!--SPORT-->', () => inline(sportLine))
  .replace('<!--APP-->', () => inline(app));
mkdirSync(outDir, { recursive: true });
writeFileSync(join(outDir, 'index.html'), page);
console.log(`page: ${join(outDir, 'index.html')} (${page.length} bytes, edition ${edition})`);
