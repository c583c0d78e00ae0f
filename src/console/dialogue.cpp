#include "console/dialogue.h"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "console/number_forms.h"
#include "console/series_line.h"
#include "series/coefficients.h"

namespace series_solver {

namespace {

void writeLine(Output& out, std::string_view text) {
  writeText(out, text);
  writeLineEnd(out);
}

// One diagnostic line on the error output.
void report(Output& err, std::string_view message) {
  writeText(err, "series-solver: ");
  writeLine(err, message);
}

// Flushes the output and turns a failed write into status 1 with a message.
int finish(Output& out, Output& err, int status) {
  flushOutput(out);
  if (!outputFailed(out)) return status;
  report(err, std::string("cannot write to standard output: ") + std::strerror(out.error));
  return 1;
}

// Ends the dialogue early: closes the open prompt line and says why.
int giveUp(Output& out, Output& err, std::string_view message) {
  writeLineEnd(out);
  report(err, message);
  return finish(out, err, 1);
}

// Writes a line end and "Press enter to continue", then takes one character of
// input, whatever it is; returns at once once input has ended.
void pauseForEnter(Input& in, Output& out) {
  writeLineEnd(out);
  writeText(out, "Press enter to continue");
  // The input flushes its tied output before it waits, so the prompt is visible then.
  if (peekChar(in) != kEndOfInput) takeChar(in);
}

}  // namespace

int runDialogue(Input& in, Output& out, Output& err, DialogueObserver observe) {
  // Untied, a prompt would still be in the buffer while the program waits for its answer.
  assert(in.tie == &out && "runDialogue's input must be tied to its output (see makeInput)");
  writeLine(out, "This program solves the differential equation y''=-xy");
  writeLine(out, "using the method of undetermined coefficients.");
  writeLineEnd(out);
  writeLine(out, "Written by Velmora for the Numerical Analysis course.");
  writeLineEnd(out);
  writeLine(out, "Please enter how many terms you need in your solution.");

  std::int32_t termCount = 0;
  for (;;) {
    writeText(out, "N=");
    const std::optional<std::int32_t> entry = readTermCount(in);
    if (!entry) return giveUp(out, err, "no number for N");
    if (*entry > 1) {
      termCount = *entry;
      break;
    }
    writeLine(out, "Please enter a value larger than 1");
  }

  writeLineEnd(out);
  writeLine(out, "Please enter the boundary values:");
  writeText(out, "y(0)=");
  const std::optional<float> y0 = readReal(in);
  if (!y0) return giveUp(out, err, "no number for y(0)");

  writeLineEnd(out);
  writeText(out, "y'(0)=");
  const std::optional<float> dy0 = readReal(in);
  if (!dy0) return giveUp(out, err, "no number for y'(0)");

  const SeriesCoefficients coefficients = computeSeriesCoefficients(static_cast<std::size_t>(termCount), *y0, *dy0);
  if (observe != nullptr) observe(DialogueRecord{termCount, *y0, *dy0, &coefficients});

  pauseForEnter(in, out);
  writeLineEnd(out);
  writeLineEnd(out);
  writeSeriesLine(out, coefficients);
  pauseForEnter(in, out);
  return finish(out, err, 0);
}

}  // namespace series_solver
