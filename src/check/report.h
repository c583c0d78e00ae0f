// The check's results: for people on the terminal, and for graders in their own
// forms (this program's JSON, JUnit XML, TAP, Gradescope's and PrairieLearn's
// results.json).
#pragma once

#include <string>
#include <vector>

#include "check/compare.h"
#include "check/transcript.h"

namespace series_solver::check {

struct DialogueResult {
  Dialogue dialogue;
  Transcript expected;
  Transcript got;
  Difference difference;
};

struct CheckReport {
  std::vector<std::string> program;  // PROGRAM [ARGS...] as given
  LineEnds lineEnds = LineEnds::lf;  // the transcript it was held to
  std::string lineEndsReason;        // why CR LF, when it is
  bool sandboxed = false;
  std::vector<DialogueResult> results;
};

// Whether every dialogue is `same`.
bool allSame(const CheckReport& report);

// The terminal's report; `colour` for a terminal that shows it.
std::string textReport(const CheckReport& report, bool colour);
std::string jsonReport(const CheckReport& report);
std::string junitReport(const CheckReport& report);
std::string tapReport(const CheckReport& report);
std::string gradescopeReport(const CheckReport& report);
std::string prairieLearnReport(const CheckReport& report);

// Commands that run one dialogue again: the check on it alone, and the program
// fed its entries through a pipe in sh and in Windows' cmd.exe (a pipe gives every
// entry at once, so a fault of waiting may not show there).
std::string checkCommand(const CheckReport& report, const DialogueResult& result);
std::string shCommand(const std::vector<std::string>& program, const std::vector<std::string>& entries);
std::string cmdCommand(const std::vector<std::string>& program, const std::vector<std::string>& entries);

}  // namespace series_solver::check
