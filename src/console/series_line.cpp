#include "console/series_line.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "console/number_forms.h"

namespace series_solver {

namespace {

constexpr std::size_t kMaxIndexText = std::numeric_limits<std::size_t>::digits10 + 1;

char* appendText(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

char* appendIndex(char* out, std::size_t k) { return std::to_chars(out, out + kMaxIndexText, k).ptr; }

// "+(" real ")x^": what comes before the index in every term but the first.
struct TermPrefix {
  static constexpr std::size_t kMaxText = 2 + kMaxRealText + 3;
  std::array<char, kMaxText> chars{};
  std::size_t length = 0;

  std::string_view text() const { return {chars.data(), length}; }
};

TermPrefix termPrefix(float value) {
  TermPrefix prefix;
  char* end = appendText(prefix.chars.data(), "+(");
  end = appendText(formatReal(end, value), ")x^");
  prefix.length = static_cast<std::size_t>(end - prefix.chars.data());
  return prefix;
}

constexpr std::size_t kMaxTermText = TermPrefix::kMaxText + kMaxIndexText;

void writeTerm(Output& out, std::string_view prefix, std::size_t k) {
  char* text = reserveOutput(out, kMaxTermText);
  commitOutput(out, appendIndex(appendText(text, prefix), k));
}

// The terms past the computed entries, which repeat every six indices.
struct SettledTerms {
  std::size_t from = 0;  // the first index past the computed entries
  std::array<bool, kSettledPeriod> nonZero{};
  std::array<TermPrefix, kSettledPeriod> prefixes;

  std::size_t phase(std::size_t k) const { return (k - from) % kSettledPeriod; }
};

SettledTerms settledTerms(const SeriesCoefficients& coefficients) {
  SettledTerms terms;
  terms.from = coefficients.computedCount;
  for (std::size_t i = 0; i < kSettledPeriod && terms.from + i < coefficients.size; ++i) {
    const float value = coefficientAt(coefficients, terms.from + i);
    terms.nonZero[i] = value != 0.0f;
    terms.prefixes[i] = termPrefix(value);
  }
  return terms;
}

// Writes the terms with indices in [from, to), one at a time.
void writeTerms(Output& out, const SeriesCoefficients& coefficients, const SettledTerms& settled, std::size_t from,
                std::size_t to) {
  for (std::size_t k = findNextNonZero(coefficients, from); k < to && !outputFailed(out);
       k = findNextNonZero(coefficients, k + 1)) {
    if (k < settled.from) {
      writeTerm(out, termPrefix(coefficientAt(coefficients, k)).text(), k);
    } else {
      writeTerm(out, settled.prefixes[settled.phase(k)].text(), k);
    }
  }
}

// Past the computed entries the line is written in blocks of 1000 indices,
// [b, b + 1000) with b a multiple of 1000. A block's text depends only on b mod 6,
// which takes three values as b steps by 1000, and on its leading index digits
// b / 1000, which all its terms share. So each of the three texts is built once
// (again only when the leading digits grow longer), and for each block only the
// leading digits are patched in before the text is copied out.
constexpr std::size_t kBlockIndices = 1000;
constexpr std::size_t kBlockPhases = 3;
constexpr std::size_t kLastDigits = 3;  // of each index, fixed in a block's text
static_assert(kBlockIndices * kMaxTermText <= std::numeric_limits<std::uint16_t>::max());

struct TermBlock {
  std::size_t leadLength = 0;  // 0 until the text is built
  std::vector<char> text;
  std::vector<std::uint16_t> leadOffsets;  // where each term's leading digits go
};

void buildBlock(TermBlock& block, const SettledTerms& settled, std::size_t base, std::size_t leadLength) {
  block.leadLength = leadLength;
  block.text.clear();
  block.text.reserve(kBlockIndices * kMaxTermText);
  block.leadOffsets.clear();
  block.leadOffsets.reserve(kBlockIndices);
  for (std::size_t j = 0; j < kBlockIndices; ++j) {
    const std::size_t phase = settled.phase(base + j);
    if (!settled.nonZero[phase]) continue;
    const std::string_view prefix = settled.prefixes[phase].text();
    block.text.insert(block.text.end(), prefix.begin(), prefix.end());
    block.leadOffsets.push_back(static_cast<std::uint16_t>(block.text.size()));
    block.text.resize(block.text.size() + leadLength);
    // The last three digits of base + j, with leading zeros.
    char digits[kLastDigits] = {'0', '0', '0'};
    char text[kLastDigits];
    const auto length = static_cast<std::size_t>(std::to_chars(text, text + kLastDigits, j).ptr - text);
    std::memcpy(digits + kLastDigits - length, text, length);
    block.text.insert(block.text.end(), digits, digits + kLastDigits);
  }
}

// Copies `Length` digits into every term of the block; a copy of fixed size is a
// single store, where one of variable size is a call.
template <std::size_t Length>
void patchLeadsOf(TermBlock& block, const char* lead) {
  for (const std::uint16_t offset : block.leadOffsets) std::memcpy(block.text.data() + offset, lead, Length);
}

// Patches the block's leading index digits, block.leadLength of them.
void patchLeads(TermBlock& block, const char* lead) {
  switch (block.leadLength) {
    case 1: return patchLeadsOf<1>(block, lead);
    case 2: return patchLeadsOf<2>(block, lead);
    case 3: return patchLeadsOf<3>(block, lead);
    case 4: return patchLeadsOf<4>(block, lead);
    case 5: return patchLeadsOf<5>(block, lead);
    case 6: return patchLeadsOf<6>(block, lead);
    case 7: return patchLeadsOf<7>(block, lead);  // indices below 2^31 have at most 7 leading digits
    default:
      for (const std::uint16_t offset : block.leadOffsets) {
        std::memcpy(block.text.data() + offset, lead, block.leadLength);
      }
  }
}

// Writes the terms with indices in [base, base + 1000), base a multiple of 1000 at
// or past settled.from.
void writeBlock(Output& out, std::array<TermBlock, kBlockPhases>& blocks, const SettledTerms& settled,
                std::size_t base) {
  assert(base % kBlockIndices == 0 && base >= settled.from);
  char lead[kMaxIndexText];
  const std::size_t leadValue = base / kBlockIndices;
  const auto leadLength = static_cast<std::size_t>(std::to_chars(lead, lead + kMaxIndexText, leadValue).ptr - lead);
  TermBlock& block = blocks[leadValue % kBlockPhases];
  if (block.leadLength != leadLength) buildBlock(block, settled, base, leadLength);
  patchLeads(block, lead);
  writeText(out, {block.text.data(), block.text.size()});
}

}  // namespace

void writeSeriesLine(Output& out, const SeriesCoefficients& coefficients, std::size_t z) {
  assert(z == findFirstNonZero(coefficients));
  if (z >= coefficients.size) {
    writeText(out, "0x^0");
    return;
  }
  char* text = reserveOutput(out, kMaxTermText);
  text = appendText(formatReal(text, coefficientAt(coefficients, z)), "x^");
  commitOutput(out, appendIndex(text, z));

  // Term by term up to the first whole block past the computed entries, block by
  // block while whole blocks fit, then term by term to the end.
  const SettledTerms settled = settledTerms(coefficients);
  const std::size_t blocksFrom = std::min(
      coefficients.size, (std::max(z + 1, settled.from) + kBlockIndices - 1) / kBlockIndices * kBlockIndices);
  writeTerms(out, coefficients, settled, z + 1, blocksFrom);
  std::size_t k = blocksFrom;
  if (findNextNonZero(coefficients, k) < coefficients.size) {
    std::array<TermBlock, kBlockPhases> blocks;
    for (; coefficients.size - k >= kBlockIndices && !outputFailed(out); k += kBlockIndices) {
      writeBlock(out, blocks, settled, k);
    }
  }
  writeTerms(out, coefficients, settled, k, coefficients.size);
}

}  // namespace series_solver
