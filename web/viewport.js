// The console in the browser's window: its transcript's end kept in view, the
// on-screen keyboard, the focus, the console brought back into view, and print.
//
// The console (#console: the header with its buttons, #screen, the status line)
// is the one area that scrolls within itself, as a terminal's window does. Its
// end stays in view while it grows, unless the reader has scrolled back; and
// while its height changes under it (an on-screen keyboard coming up, the views
// appearing below it or beside it). The page scrolls as a document, the views
// under the console or beside it (page.css): what is typed brings the console
// back into view when the page has been scrolled to a view, as a terminal's
// window comes to the front.
//
// On a phone the on-screen keyboard covers the bottom of the page, where the
// prompt being answered is. Where the browser does not shrink the page for it
// (the viewport's interactive-widget=resizes-content asks that of those that
// can), the page is fitted to what is visible (--visible; not while it is
// zoomed in), and the line being typed is scrolled into view. The console's
// buttons do not take the focus from where typing goes, and give it back after
// a click; not after a tap, which would bring a phone's keyboard up.
//
// Printed, every view is open, whatever is closed on the screen; as they were
// after.
import { $ } from "./element.js";

/**
 * @typedef {object} Wiring
 * @property {() => void} placed the console's text has been laid out: the typing
 *   field can follow the cursor
 * @property {() => void} showCaret the line being typed scrolled into view
 * @property {() => boolean} typingHasFocus whether typing has the focus
 * @property {() => void} focusTyping the focus given to typing
 * @property {() => void} pointed the console was clicked or tapped
 * @property {import("./element.js").Fold[]} views the views' sections, opened for print
 */

/** @param {Wiring} wiring */
export function mountViewport(wiring) {
  const consoleColumn = $("console");
  const screen = $("screen");

  let following = true;
  let scrollPending = false;
  let placed = -1;  // where the page itself last scrolled the console to
  screen.addEventListener("scroll", () => {
    // The page's own scrolling is reported late, when more may have been written
    // or the console been made shorter: only the reader's counts.
    if (screen.scrollTop === placed) return;
    following = screen.scrollTop + screen.clientHeight >= screen.scrollHeight - 8;
  });
  // After a change: once laid out, the typing field placed, and the end of the
  // transcript in view unless the reader has scrolled back.
  function follow() {
    if (scrollPending) return;
    scrollPending = true;
    requestAnimationFrame(() => {
      scrollPending = false;
      wiring.placed();
      if (!following) return;
      screen.scrollTop = screen.scrollHeight;
      placed = screen.scrollTop;
    });
  }
  new ResizeObserver(follow).observe(screen);
  screen.addEventListener("mouseup", wiring.pointed);

  // The buttons of the console's header and footer, whichever part has them.
  let tapped = false;
  /** @param {Event} event @returns {HTMLButtonElement | null} */
  const buttonOf = (event) => (event.target instanceof Element ? event.target.closest("nav button, footer button") : null);
  consoleColumn.addEventListener("mousedown", (event) => {
    if (buttonOf(event)?.disabled === false) event.preventDefault();
  });
  consoleColumn.addEventListener("pointerdown", (event) => {
    if (buttonOf(event) !== null) tapped = event.pointerType === "touch";
  });

  if (window.visualViewport) {
    visualViewport.addEventListener("resize", () => {
      if (visualViewport.scale === 1) {
        document.documentElement.style.setProperty("--visible", `${visualViewport.height}px`);
      } else {
        document.documentElement.style.removeProperty("--visible");
      }
      if (wiring.typingHasFocus()) requestAnimationFrame(wiring.showCaret);
    });
  }

  /** @type {import("./element.js").Fold[]} */
  let closedForPrint = [];
  addEventListener("beforeprint", () => {
    closedForPrint = wiring.views.filter((view) => !view.isOpen());
    for (const view of closedForPrint) view.setOpen(true);
  });
  addEventListener("afterprint", () => {
    for (const view of closedForPrint) view.setOpen(false);
    closedForPrint = [];
  });

  return {
    follow,
    // A run starts: the transcript emptied is scrolled to its top by the page
    // itself, so that the scroll this reports, which may come after more is
    // written, is not taken for the reader's.
    restart() {
      following = true;
      screen.scrollTop = 0;
      placed = screen.scrollTop;
    },
    // The console brought into view where the page has been scrolled from it.
    inView() {
      const box = consoleColumn.getBoundingClientRect();
      const visible = window.visualViewport ? visualViewport.height : innerHeight;
      if (box.top < -1 || box.bottom > visible + 1) consoleColumn.scrollIntoView({block: "nearest"});
    },
    // After a button: the focus back to typing, unless it was tapped.
    typeHere() {
      if (!tapped) wiring.focusTyping();
    },
  };
}
