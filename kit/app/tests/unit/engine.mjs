// Loads the engine bundle that the page carries (build/app/engine.js), as the page does.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const file = fileURLToPath(new URL('../../../../build/app/engine.js', import.meta.url));
const code = readFileSync(file, 'utf8');
const JE = new Function(`${code}\nreturn JE;`)();
export default JE;
