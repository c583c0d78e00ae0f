#include "console/dialogue.h"

#include <algorithm>
#include <array>
#include <bit>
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

char* appendText(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

constexpr std::size_t kMaxIndexText = std::numeric_limits<std::size_t>::digits10 + 1;

char* appendIndex(char* out, std::size_t k) { return std::to_chars(out, out + kMaxIndexText, k).ptr; }

// Writes the increasing indices of a series line. Neighbouring indices share all but
// their last three digits, so the leading digits are converted once per thousand
// indices and the last three are copied from a table of "000" to "999" (built with
// std::to_chars as well); a long line spends most of its time on its indices.
struct IndexWriter {
  std::size_t base = 0;  // a multiple of 1000 whose leading digits are in `lead`
  std::array<char, kMaxIndexText> lead{};
  std::size_t leadLength = 0;  // 0 until the first index of 1000 or more

  // Needs kMaxIndexText bytes of room at out.
  char* append(char* out, std::size_t k) {
    if (k < 1000) return appendIndex(out, k);
    if (leadLength == 0 || k - base >= 1000) {
      base = k - k % 1000;
      leadLength = static_cast<std::size_t>(appendIndex(lead.data(), k / 1000) - lead.data());
    }
    // Fixed-size copies, cheaper than exact ones; what lies past the end is scratch.
    std::memcpy(out, lead.data(), lead.size());
    std::memcpy(out + leadLength, kThreeDigits[k - base].data(), 3);
    return out + leadLength + 3;
  }

  static inline const std::array<std::array<char, 3>, 1000> kThreeDigits = [] {
    std::array<std::array<char, 3>, 1000> table;
    for (std::size_t i = 0; i < table.size(); ++i) {
      std::array<char, 3> digits{'0', '0', '0'};
      char text[kMaxIndexText];
      const auto length = static_cast<std::size_t>(appendIndex(text, i) - text);
      std::memcpy(digits.data() + 3 - length, text, length);
      table[i] = digits;
    }
    return table;
  }();
};

// Writes "+(a_k)x^" for the reals of later terms, keeping the texts of the two
// most recent distinct values. Past the point where a table settles, its non-zero
// entries are the same two infinities over and over, so this spares formatting
// them again.
struct LaterTermPrefixes {
  static constexpr std::size_t kMaxText = 2 + kMaxRealText + 3;
  struct Text {
    std::uint32_t bits = 0;
    std::size_t length = 0;  // 0: nothing stored yet
    std::array<char, kMaxText> chars{};
  };
  std::array<Text, 2> texts;
  std::size_t older = 0;

  // Needs kMaxText bytes of room at out.
  char* append(char* out, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    Text* text = (texts[0].length != 0 && texts[0].bits == bits)   ? &texts[0]
                 : (texts[1].length != 0 && texts[1].bits == bits) ? &texts[1]
                                                                     : nullptr;
    if (text == nullptr) {
      text = &texts[older];
      older ^= 1;
      text->bits = bits;
      char* end = appendText(text->chars.data(), "+(");
      end = appendText(formatReal(end, value), ")x^");
      text->length = static_cast<std::size_t>(end - text->chars.data());
    }
    // A fixed-size copy is cheaper than an exact one; what lies past the end is scratch.
    std::memcpy(out, text->chars.data(), kMaxText);
    return out + text->length;
  }
};

// "+(" real ")x^" index: the widest text one term takes.
constexpr std::size_t kMaxTermText = LaterTermPrefixes::kMaxText + kMaxIndexText;

// The table for n terms, or null when it does not fit in memory. On a 32-bit
// system 4*n bytes may exceed what a size_t counts, which a new-expression would
// report by throwing even in its non-throwing form.
std::unique_ptr<float[]> allocateTable(std::size_t n) {
  if (n > std::numeric_limits<std::size_t>::max() / sizeof(float)) return nullptr;
  return std::unique_ptr<float[]>(new (std::nothrow) float[n]);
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
  text = appendText(formatReal(text, table[z]), "x^");
  commitOutput(out, appendIndex(text, z));

  LaterTermPrefixes prefixes;
  IndexWriter indices;
  std::size_t k = z + 1;
  while (k < table.size() && !outputFailed(out)) {
    const std::size_t blockEnd = std::min(table.size(), k + kZeroScanBlock);
    if (blockEnd - k == kZeroScanBlock && !anyNonZero(table.subspan(k).first<kZeroScanBlock>())) {
      k = blockEnd;
      continue;
    }
    for (; k < blockEnd; ++k) {
      if (table[k] == 0.0f) continue;
      char* text = reserveOutput(out, kMaxTermText);
      commitOutput(out, indices.append(prefixes.append(text, table[k]), k));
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
  const std::unique_ptr<float[]> storage = allocateTable(size);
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
