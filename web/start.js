// The page's entry, the one script of the page, in its head: the first run's
// worker starts and the module is compiled at once (program_start.js), before
// the body is parsed. The console (page.js), which needs the body, is set up once
// it has been parsed and the first run's worker has been given the module, in a
// task of its own: the worker's start, the longest step, takes the browser round
// trips through the page's thread, and the module reaches the worker through it
// too; setting the console up in the meantime made both wait. The worker then
// runs the program to its first prompt while the console is set up.
import { whenFirstStarted } from "./program_start.js";

let waitingFor = 2;  // the body parsed, the first run's program started
const mount = () => {
  if (--waitingFor === 0) setTimeout(() => import("./page.js"));
};
whenFirstStarted(mount);
if (document.readyState === "loading") {
  document.addEventListener("DOMContentLoaded", mount, {once: true});
} else {
  mount();
}
