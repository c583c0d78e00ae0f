// The whole dialogue, in-process, over arbitrary input bytes: it always returns,
// with status 0 or 1; the output starts with the banner; on 0 it ends with the
// second pause prompt and nothing went to the error output, on 1 it ends with a
// line end and the error output says why.
#include <cstdint>
#include <string>
#include <string_view>

#include "console/dialogue.h"
#include "console/number_forms.h"
#include "fuzz_check.h"
#include "test_support.h"

namespace {

constexpr std::string_view kBanner = "This program solves the differential equation y''=-xy\n";

// Larger counts only lengthen the series line with the same repeating terms, which
// this fuzzer holds whole in memory and takes longer to write.
constexpr std::int32_t kMaxTermCount = 10000;

// The term count the dialogue will accept from this input, or 0 when none.
std::int32_t acceptedTermCount(const std::string& input) {
  series_solver::Input in = series_solver::testing::inputFrom(input);
  while (const std::optional<std::int32_t> n = series_solver::readTermCount(in)) {
    if (*n > 1) return *n;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (acceptedTermCount(input) > kMaxTermCount) return 0;

  std::string written, diagnostics;
  series_solver::Output out = series_solver::testing::outputTo(written);
  series_solver::Output err = series_solver::testing::outputTo(diagnostics);
  series_solver::Input in = series_solver::testing::inputFrom(input, series_solver::testing::kWhole, &out);
  const int status = series_solver::runDialogue(in, out, err);

  FUZZ_CHECK(status == 0 || status == 1);
  FUZZ_CHECK(std::string_view(written).starts_with(kBanner));
  if (status == 0) {
    FUZZ_CHECK(std::string_view(written).ends_with("\nPress enter to continue"));
    FUZZ_CHECK(diagnostics.empty());
  } else {
    FUZZ_CHECK(written.ends_with('\n'));
    FUZZ_CHECK(std::string_view(diagnostics).starts_with("series-solver: no number for "));
  }
  return 0;
}
