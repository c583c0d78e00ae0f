#include "console/dialogue.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "console/number_forms.h"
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

char* append(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

char* appendIndex(char* out, std::size_t k) {
  return std::to_chars(out, out + std::numeric_limits<std::size_t>::digits10 + 1, k).ptr;
}

// "+(" real ")x^" index: the widest text one term takes.
constexpr std::size_t kMaxTermText = 2 + kMaxRealText + 3 + std::numeric_limits<std::size_t>::digits10 + 1;

void writeLaterTerm(Output& out, float value, std::size_t k) {
  char* text = reserveOutput(out, kMaxTermText);
  text = append(text, "+(");
  text = formatReal(text, value);
  text = append(text, ")x^");
  commitOutput(out, appendIndex(text, k));
}

}  // namespace

void pauseForEnter(Input& in, Output& out) {
  writeLineEnd(out);
  writeText(out, "Press enter to continue");
  // peekChar flushes the output before it blocks, so the prompt is visible then.
  if (!anyMarkSet(in) && peekChar(in) != kEndOfInput) takeChar(in);
}

void writeSeriesLine(Output& out, std::span<const float> table, std::size_t z) {
  if (z >= table.size()) {
    writeText(out, "0x^0");
    return;
  }
  char* text = reserveOutput(out, kMaxTermText);
  text = formatReal(text, table[z]);
  text = append(text, "x^");
  commitOutput(out, appendIndex(text, z));

  std::size_t k = z + 1;
  while (k < table.size() && !outputFailed(out)) {
    const std::size_t blockEnd = std::min(table.size(), k + kZeroScanBlock);
    if (blockEnd - k == kZeroScanBlock && !anyNonZero(table.subspan(k).first<kZeroScanBlock>())) {
      k = blockEnd;
      continue;
    }
    for (; k < blockEnd; ++k) {
      if (table[k] != 0.0f) writeLaterTerm(out, table[k], k);
    }
  }
}

int runDialogue(Input& in, Output& out, Output& err) {
  in.tie = &out;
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

  const auto size = static_cast<std::size_t>(termCount);
  const std::unique_ptr<float[]> storage(new (std::nothrow) float[size]);
  if (!storage) {
    return giveUp(out, err, "not enough memory for " + std::to_string(termCount) + " terms");
  }
  const std::span<float> table(storage.get(), size);

  writeLineEnd(out);
  writeLine(out, "Please enter the boundary values:");
  writeText(out, "y(0)=");
  const std::optional<float> y0 = readReal(in);
  if (!y0) return giveUp(out, err, "no number for y(0)");
  table[0] = *y0;

  writeLineEnd(out);
  writeText(out, "y'(0)=");
  const std::optional<float> dy0 = readReal(in);
  if (!dy0) return giveUp(out, err, "no number for y'(0)");
  table[1] = *dy0;

  computeSeriesCoefficients(table);
  const std::size_t z = findFirstNonZero(table);

  pauseForEnter(in, out);
  writeLineEnd(out);
  writeLineEnd(out);
  writeSeriesLine(out, table, z);
  pauseForEnter(in, out);
  return finish(out, err, 0);
}

}  // namespace series_solver
