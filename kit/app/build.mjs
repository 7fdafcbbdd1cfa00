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
if (!['games', 'judo', 'sambo', 'none'].includes(edition)) {
  console.error(`build: unknown edition "${edition}" (games, judo, sambo or none)`);
  process.exit(2);
}
const outDir = join(root, opt('out', 'build/kit'));

async function bundle(options) {
  const r = await build({
    bundle: true, write: false, format: 'iife', target: 'es2020', charset: 'utf8',
    legalComments: 'none', logLevel: 'error', minifyWhitespace: true, minifySyntax: true, ...options,
  });
  return r.outputFiles[0].text;
}

// Inline scripts must never contain "</" or the HTML parser would end them early.
const inline = (text) => text.replace(/<\//g, '<\\/');
// JSON inside a script element: no "<" at all, so neither "</script" nor "<!--" can occur.
const inlineJson = (value) => JSON.stringify(value).replace(/</g, '\\u003c');

const qr = await bundle({
  stdin: { contents: "import qrcode from 'qrcode-generator'; window.qrcode = qrcode;", resolveDir: here, loader: 'js' },
});
const engine = await bundle({ entryPoints: [join(here, 'src', 'engine', 'index.js')], globalName: 'JE' });
mkdirSync(join(root, 'build', 'app'), { recursive: true });
// Node tests load exactly this bundle, the one the page carries. Unchanged bytes are not
// rewritten, so tests reading it while a build runs never see a half-written file.
const enginePath = join(root, 'build', 'app', 'engine.js');
if (!existsSync(enginePath) || readFileSync(enginePath, 'utf8') !== engine) writeFileSync(enginePath, engine);

const app = await bundle({ entryPoints: [join(here, 'src', 'main.js')] });
const sportLine = edition === 'none' ? '' : `window.__SPORT=${JSON.stringify(edition)};`;
const style = readFileSync(join(here, 'style.css'), 'utf8');

// The hall kit the page can hand out as an archive: the kit files that exist, byte for byte.
const KIT_FILES = {
  'server.py': join(root, 'kit', 'server', 'server.py'),
  'start.bat': join(root, 'kit', 'start.bat'),
  'start.command': join(root, 'kit', 'start.command'),
  'razreshit-v-brandmauere.bat': join(root, 'kit', 'razreshit-v-brandmauere.bat'),
  'README.txt': join(root, 'kit', 'README.txt'),
  'LICENZIYA.txt': join(root, 'kit', 'LICENZIYA.txt'),
};
const files = {};
for (const name of Object.keys(KIT_FILES).sort()) {
  if (existsSync(KIT_FILES[name])) files[name] = readFileSync(KIT_FILES[name], 'utf8');
}
const hallfiles = { dir: 'tavlora-set-zala', port: 8082, files };

const parts = {
  '<!--APPCSS-->': style.replace(/<\//g, '<\\/'),
  '<!--QR-->': inline(qr),
  '<!--ENGINE-->': inline(engine),
  '<!--SPORT-->': inline(sportLine),
  '<!--HALLFILES-->': inlineJson(hallfiles),
  '<!--APP-->': inline(app),
};
let page = readFileSync(join(here, 'page.html'), 'utf8');
for (const [mark, text] of Object.entries(parts)) {
  if (!page.includes(mark)) throw new Error(`page.html lacks ${mark}`);
  page = page.replace(mark, () => text);
}
mkdirSync(outDir, { recursive: true });
writeFileSync(join(outDir, 'index.html'), page);
console.log(`page: ${join(outDir, 'index.html')} (${Buffer.byteLength(page)} bytes, edition ${edition}, kit files: ${Object.keys(files).join(' ') || 'none'})`);
