// The view state: what this window shows. In memory only, never stored.
export const view = {
  route: 'turnir',
  tat: 1,
  cat: null,
  age: '',
  g: '',
  q: '',
  sel: new Set(),
  edit: null,
  vadd: false,
  wf: 'left',
  pv: false,
};
