// The page's entry, the one script of the page, in its head: the first run's
// worker starts and the module is compiled at once (program_start.js), before
// the body is parsed, and the console (page.js), which needs the body, is set up
// once it has been, in a task of its own: starting a worker takes the browser
// round trips through the page's thread, which would otherwise wait for the
// setting up.
import "./program_start.js";

const mount = () => setTimeout(() => import("./page.js"));
if (document.readyState === "loading") {
  document.addEventListener("DOMContentLoaded", mount, {once: true});
} else {
  mount();
}
