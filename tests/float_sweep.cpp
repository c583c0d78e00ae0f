#include "float_sweep.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "console/io.h"
#include "console/number_forms.h"

namespace series_solver::testing {
namespace {

constexpr std::uint64_t kPatterns = std::uint64_t{1} << 32;

// Runs check(bits) over the strided patterns, each thread taking every
// threads-th of them, and gathers the mismatches. check returns nothing for a
// pattern it does not check, an empty text for a match, else what went wrong.
template <typename Check>
SweepResult sweep(std::uint64_t stride, unsigned threads, Check check) {
  SweepResult result;
  std::mutex lock;
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      SweepResult mine;
      for (std::uint64_t i = std::uint64_t{t} * stride; i < kPatterns; i += std::uint64_t{threads} * stride) {
        std::optional<std::string> mismatch = check(static_cast<std::uint32_t>(i));
        if (!mismatch) continue;
        ++mine.checked;
        if (mismatch->empty()) continue;
        if (mine.mismatches++ == 0) mine.firstMismatch = std::move(*mismatch);
      }
      const std::lock_guard guard(lock);
      result.checked += mine.checked;
      result.mismatches += mine.mismatches;
      if (result.firstMismatch.empty()) result.firstMismatch = mine.firstMismatch;
    });
  }
  for (std::thread& worker : workers) worker.join();
  return result;
}

std::string describe(std::uint32_t bits, const std::string& got, const char* expected) {
  char text[128];
  std::snprintf(text, sizeof text, "bits 0x%08x: got \"%s\", expected \"%s\"", bits, got.c_str(), expected);
  return text;
}

}  // namespace

SweepResult sweepFormatReal(std::uint64_t stride, unsigned threads) {
  return sweep(stride, threads, [](std::uint32_t bits) -> std::optional<std::string> {
    const auto value = std::bit_cast<float>(bits);
    char expected[32];
    if (std::isinf(value)) {
      std::strcpy(expected, value < 0 ? "-Infinity" : "Infinity");
    } else if (std::isnan(value)) {
      std::strcpy(expected, std::signbit(value) ? "-NaN" : "NaN");
    } else {
      std::snprintf(expected, sizeof expected, "%.6g", static_cast<double>(value));
    }
    const std::string got = formatReal(value);
    return got == expected ? std::string() : describe(bits, got, expected);
  });
}

SweepResult sweepReadReal(std::uint64_t stride, unsigned threads) {
  return sweep(stride, threads, [](std::uint32_t bits) -> std::optional<std::string> {
    const auto value = std::bit_cast<float>(bits);
    if (!std::isfinite(value)) return std::nullopt;
    // One input per thread, refilled with each value's text.
    thread_local char text[32];
    thread_local std::size_t length = 0;
    thread_local Input in = makeInput([](std::span<char> buffer) {
      const std::size_t size = std::min(length, buffer.size());
      std::memcpy(buffer.data(), text, size);
      length -= size;
      return size;
    });
    length = static_cast<std::size_t>(std::snprintf(text, sizeof text, "%.9g ", static_cast<double>(value)));
    // The input as new: nothing buffered or given back, and the source not ended
    // (which would fail every later read of this thread).
    in.next = in.end = 0;
    in.givenBack.clear();
    in.sourceEnded = false;
    const std::optional<float> read = readReal(in);
    // The whole text up to the space is the token.
    if (read && std::bit_cast<std::uint32_t>(*read) == bits && peekChar(in) == ' ') return std::string();
    return describe(bits, read ? formatReal(*read) : "failure", text);
  });
}

}  // namespace series_solver::testing
