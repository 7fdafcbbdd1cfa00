// The registries that tie markup to code. Screens register here when their module
// loads; the shell looks names up when it renders and when events arrive.

/** route -> function (S, view) returning html`` markup */
export const screens = new Map();
/** data-act name -> (data, el, event) */
export const acts = new Map();
/** data-submit name -> (form, event) */
export const submits = new Map();
/** data-chg name -> (el, event); the name "kg" serves data-kg weight fields */
export const changes = new Map();
/** data-inp name -> (el, event); "q" is the shell's own search field */
export const inputs = new Map();

export const screen = (route, fn) => { screens.set(route, fn); };
export const onAct = (name, fn) => { acts.set(name, fn); };
export const onSubmit = (name, fn) => { submits.set(name, fn); };
export const onChange = (name, fn) => { changes.set(name, fn); };
export const onInput = (name, fn) => { inputs.set(name, fn); };

/**
 * Extension points for later parts of the page.
 *  afterRender: functions run after every render (refresh clocks, fit texts in place)
 *  key: (event) => boolean, the mat panel's keys; true when handled
 *  board: (board) => board, the clock-offset step every accepted board passes
 *  access: see access/index.js
 */
export const hooks = {
  afterRender: [],
  key: null,
  board: (b) => b,
};
