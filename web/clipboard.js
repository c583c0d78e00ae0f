// Copying a text: the field that shows it is focused and selected, then the text
// goes to the clipboard where the browser allows it (not in an older browser,
// nor from a page on disk in some); where it does not, the selection is there to
// copy by hand.

/** Selects `field` and copies `text`; settles to whether the clipboard took it.
 * @param {HTMLInputElement} field @param {string} text @returns {Promise<boolean>} */
export async function copyText(field, text) {
  field.focus();
  field.select();
  try {
    if (!navigator.clipboard || !navigator.clipboard.writeText) return false;
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}
