// The comparison of a program's run with the course program's: one class for the
// first difference that matters and a sentence that says it in words.
//
// Pure logic on strings (no processes, files or exceptions), so that the page can
// run the same code on output pasted into it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "check/transcript.h"

namespace series_solver::check {

enum class Verdict {
  same,           // byte for byte, waits and ending included
  lineEnds,       // the same but for CR LF against LF
  spacing,        // spaces, tabs, empty lines or line ends differ
  letterCase,     // the same letters in another case
  numberText,     // every number equal to the printed precision, its text other
  value,          // a number differs beyond the printed precision
  missingOutput,  // text the course program prints is missing
  extraOutput,    // text the course program does not print
  prompt,         // a prompt's (or other fixed text's) wording or place differs
  waits,          // the program waited where the course program does not
  unreadEntries,  // it ended with entries left unread
  busy,           // stopped at the time limit while not waiting
  crash,          // a signal, or an exit status the course program does not give
  outputLimit,    // stopped at the output limit
  exitStatus,     // the same output, another exit status
};

// The class's name in reports: "same", "line-ends", "spacing", "letter-case",
// "number-text", "value", "missing-output", "extra-output", "prompt", "waits",
// "unread-entries", "busy", "crash", "output-limit", "exit-status".
std::string_view verdictName(Verdict verdict);

struct Difference {
  Verdict verdict = Verdict::same;
  // One sentence (or two) in words: the line and column, expected and got side
  // by side, invisible characters named (CR, tab, trailing space, no final
  // newline, non-breaking space).
  std::string sentence;
  // 1-based line and column (in characters) of the first difference on the screen,
  // that is in the output with each typed entry shown where it was typed, as a
  // terminal echoes it; 0 when there is none.
  std::size_t line = 0, column = 0;
  // The two lines at the difference with invisible characters escaped (\t, \r,
  // \u00a0, \xNN), cut to a window around the column when long.
  std::string expectedLine, gotLine;
};

// Compares a program's run with the course program's for the dialogue `entries`
// (the ones both were given). Output, waits and ending are taken in the order they
// happened; the first difference decides, except that CR LF line ends and number
// text that is only written otherwise decide only when nothing else differs.
Difference compareTranscripts(const Transcript& expected, const Transcript& got,
                              const std::vector<std::string>& entries);

// The same comparison on output text alone (no waits, no ending): for output
// pasted as it stands on a screen, typed entries included.
Difference compareOutputs(std::string_view expected, std::string_view got);

}  // namespace series_solver::check
