// The engine the page carries in its own script (window.JE): the application uses that
// one copy rather than bundling the engine a second time.
const JE = globalThis.JE;
if (!JE) throw new Error('engine script missing');
export default JE;
