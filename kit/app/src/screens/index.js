// Every screen module of the page. Each registers itself with screen(route, fn);
// routes without a module show a short notice until theirs is added here.
import './about.js';
import './tournament.js';
