// A region that scrolls sideways says so where it does: when its content is wider
// than it, the region gets the class "scrolls" (page.css draws a shadow at the
// edge that has more) and its cue, a line of text under it, is shown; when the
// content fits, neither. Watched for as the region changes size (a window turned,
// a section opened) and as its content changes (a new run's table).
export function mountScrollCue(region, cue) {
  const update = () => {
    const scrolls = region.scrollWidth > region.clientWidth + 1;
    region.classList.toggle("scrolls", scrolls);
    cue.hidden = !scrolls;
  };
  new ResizeObserver(update).observe(region);
  new MutationObserver(update).observe(region, {childList: true, subtree: true});
  return {update};
}
