// The application script of the page.
import './screens/index.js';
import { boot } from './shell/boot.js';

boot();
