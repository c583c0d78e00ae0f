// The page's elements, by id, for the module that owns them.

/** The element with this id; the page holds every id the modules ask for.
 * @param {string} id @returns {any} */
export const $ = (id) => document.getElementById(id);

/**
 * A view's section folded or open (its <details>), for the view's handle: the
 * lecture link and print open and close views through it.
 * @typedef {{isOpen: () => boolean, setOpen: (open: boolean) => void}} Fold
 */
/** @param {HTMLElement} section @returns {Fold} */
export function foldOf(section) {
  const details = section.querySelector("details");
  return {isOpen: () => details.open, setOpen: (open) => { details.open = open; }};
}
