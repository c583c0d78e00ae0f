#include "console/series_line.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>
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

// Past the computed entries the line is written in blocks of 3000 indices,
// [b, b + 3000) with b a multiple of 3000. As 3000 is a multiple of the period 6,
// every such block has its terms at the same places with the same values, and
// their indices differ only in the leading digits: b / 1000, b / 1000 + 1 and
// b / 1000 + 2 for the three thousands a block spans. So the block's text is built
// once (again only when the leading digits grow longer), and for each block only
// those digits are patched in before the text goes out as it is.
constexpr std::size_t kIndicesPerLead = 1000;  // indices that share their leading digits
constexpr std::size_t kLeadsPerBlock = 3;
constexpr std::size_t kBlockIndices = kLeadsPerBlock * kIndicesPerLead;
static_assert(kBlockIndices % kSettledPeriod == 0);

struct TermBlock {
  std::size_t leadLength = 0;  // 0 until the text is built
  std::vector<char> text;
  // For each thousand of the block, where its terms' leading digits go.
  std::array<std::vector<std::uint32_t>, kLeadsPerBlock> leadOffsets;
};

void buildBlock(TermBlock& block, const SettledTerms& settled, std::size_t base, std::size_t leadLength) {
  block.leadLength = leadLength;
  block.text.clear();
  block.text.reserve(kBlockIndices * kMaxTermText);
  for (std::size_t thousand = 0; thousand < kLeadsPerBlock; ++thousand) {
    std::vector<std::uint32_t>& offsets = block.leadOffsets[thousand];
    offsets.clear();
    offsets.reserve(kIndicesPerLead);
    for (std::size_t j = 0; j < kIndicesPerLead; ++j) {
      const std::size_t phase = settled.phase(base + thousand * kIndicesPerLead + j);
      if (!settled.nonZero[phase]) continue;
      const std::string_view prefix = settled.prefixes[phase].text();
      block.text.insert(block.text.end(), prefix.begin(), prefix.end());
      offsets.push_back(static_cast<std::uint32_t>(block.text.size()));
      block.text.resize(block.text.size() + leadLength);
      // The last three digits of the index, j, with leading zeros.
      char digits[3] = {'0', '0', '0'};
      char text[3];
      const auto length = static_cast<std::size_t>(std::to_chars(text, text + 3, j).ptr - text);
      std::memcpy(digits + 3 - length, text, length);
      block.text.insert(block.text.end(), digits, digits + 3);
    }
  }
}

// Copies `Length` digits to each offset; a copy of fixed size is a single store,
// where one of variable size is a call. (A plain memcpy of the lead's length made
// the writer three times slower into memory, and the whole program about a third
// slower writing a long line through a pipe to a reader.)
template <std::size_t Length>
void patchLeadsOf(std::vector<char>& text, std::span<const std::uint32_t> offsets, const char* lead) {
  for (const std::uint32_t offset : offsets) std::memcpy(text.data() + offset, lead, Length);
}

using PatchLeads = void (*)(std::vector<char>& text, std::span<const std::uint32_t> offsets, const char* lead);

template <std::size_t... Lengths>
constexpr std::array<PatchLeads, sizeof...(Lengths)> patchesOf(std::index_sequence<Lengths...>) {
  return {&patchLeadsOf<Lengths>...};
}

// kPatchLeads[n] patches leading digits n long: one function for each length that
// an index can have, each copy of fixed size.
constexpr auto kPatchLeads = patchesOf(std::make_index_sequence<kMaxIndexText + 1>{});

// Writes the terms with indices in [base, base + 3000), base a multiple of 3000 at
// or past settled.from; false, writing nothing, when the leading digits grow longer
// within the block.
bool writeBlock(Output& out, TermBlock& block, const SettledTerms& settled, std::size_t base) {
  assert(base % kBlockIndices == 0 && base >= settled.from);
  std::array<std::array<char, kMaxIndexText>, kLeadsPerBlock> leads;
  std::array<std::string_view, kLeadsPerBlock> leadTexts;
  for (std::size_t thousand = 0; thousand < kLeadsPerBlock; ++thousand) {
    char* const text = leads[thousand].data();
    leadTexts[thousand] = {text, appendIndex(text, base / kIndicesPerLead + thousand)};
  }
  if (leadTexts.front().size() != leadTexts.back().size()) return false;
  if (block.leadLength != leadTexts.front().size()) buildBlock(block, settled, base, leadTexts.front().size());
  for (std::size_t thousand = 0; thousand < kLeadsPerBlock; ++thousand) {
    kPatchLeads[leadTexts[thousand].size()](block.text, block.leadOffsets[thousand], leadTexts[thousand].data());
  }
  writeThrough(out, block.text);
  return true;
}

}  // namespace

void writeSeriesLine(Output& out, const SeriesCoefficients& coefficients) {
  const std::size_t z = findFirstNonZero(coefficients);
  if (z == coefficients.size) {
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
    TermBlock block;
    for (; coefficients.size - k >= kBlockIndices && !outputFailed(out); k += kBlockIndices) {
      if (!writeBlock(out, block, settled, k)) writeTerms(out, coefficients, settled, k, k + kBlockIndices);
    }
  }
  writeTerms(out, coefficients, settled, k, coefficients.size);
}

}  // namespace series_solver
