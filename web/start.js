// The page's entry, the one script of the page, in its head: the first run's
// worker starts and the module is compiled at once (program_start.js), before
// the body is parsed. The console (page.js), which needs the body, is set up once
// it has been parsed and the first run's worker has been given the module, in a
// task of its own: the worker's start, the longest step, takes the browser round
// trips through the page's thread, and the module reaches the worker through it
// too; setting the console up in the meantime made both wait. The worker then
// runs the program to its first prompt while the console is set up.
import { firstStarted } from "./program_start.js";

let waitingFor = 2;  // the body parsed, the first run's program started
const mount = () => {
  if (--waitingFor === 0) setTimeout(() => import("./page.js"));
};
// The field where typing goes has the focus as soon as it is there, before the
// page has loaded: a screen reader that finds no focus in a page when it has
// loaded reads it through (Orca), and stays out of the mode in which keys go to
// the page, whatever has the focus later.
const parsed = () => {
  document.getElementById("keys").focus({preventScroll: true});
  mount();
};
firstStarted.then(mount);
if (document.readyState === "loading") {
  document.addEventListener("DOMContentLoaded", parsed, {once: true});
} else {
  parsed();
}
