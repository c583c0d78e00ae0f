// Output that a student's program printed, pasted or saved as text, checked
// against the course program's for a dialogue's entries: the same comparison, in
// the same words, as a run of the program, on what text alone can show.
//
// Pure logic on strings, like the comparison, so that the page runs it too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "check/compare.h"

namespace series_solver::check {

struct PastedCheck {
  Difference difference;
  // How many of the entries the text holds as a console window shows them, each
  // right after its prompt with its line end ("N=10"), taken out before the
  // comparison, which then sees them where they were typed; 0 for output alone,
  // as a pipe or a file has it.
  std::size_t echoesTakenOut = 0;
  // That said in words, for the reader; empty when no entry was taken out.
  std::string note;
  // The course program's text as the comparison held the text to: for a console's
  // copy its screen, each entry shown where it was typed with its line end; for
  // output alone its output. Lines and columns of `difference` count in it as in
  // the text.
  std::string expectedText;
};

// Compares `text` with the course program's output for `entries`. A text whose
// first entry follows the first prompt with a line end ("N=1" then a line end,
// for the worked example), or stands as a line of its own, is taken as a
// console's copy: each entry is found so, in order, and taken out; an empty entry's line end at the end of the text may be missing, as a
// copy often drops it. Any other text is compared as output alone. The run's
// ending (exit status, a wait for more input) is not in a text: the comparison
// takes it to be the course program's.
PastedCheck comparePasted(const std::vector<std::string>& entries, std::string_view text);

}  // namespace series_solver::check
