// The competition engine, window.JE in the page: pure operations on plain JSON.
// No DOM, no clock and no randomness of its own: `now` and random sources are arguments.
export * from './sports.js';
export * from './draw.js';
export * from './places.js';
export * from './counts.js';
export * from './board.js';
