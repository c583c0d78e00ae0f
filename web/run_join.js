// One run, joined once: the program's record of what it read and computed
// (dialogue_record.js) and the run's series line (program_output.js) arrive on
// their own, in either order; the views are handed the two together, once, as
// {termCount, y0, dy0, coefficients, line}. A run that never prints its series
// line (its output cut, or ended before it) is handed to none.

// A joiner for one run: give it each piece as it comes; `handOn(run)` is called
// once both are there.
export function joinRun(handOn) {
  let record = null;
  let line = null;
  let handed = false;
  const offer = () => {
    if (handed || record === null || line === null) return;
    handed = true;
    handOn({...record, line});
  };
  return {
    record(made) {
      record = made;
      offer();
    },
    line(printed) {
      line = printed;
      offer();
    },
  };
}
