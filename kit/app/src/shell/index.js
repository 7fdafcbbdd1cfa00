// What the shell offers every screen.
export { navigate } from './events.js';
export { render } from './render.js';
export { showToast, openDialog, closeDialog, askConfirm } from './dialog.js';
export { saveFile, printDocument, previewDocument, withDocFont } from './output.js';
export { view } from './view.js';
export { S } from '../store/state.js';
export { store } from '../store/index.js';
