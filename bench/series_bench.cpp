// Speed of the coefficients, the number form and the series writer, each beside
// the baseline it is measured against.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <streambuf>
#include <vector>

#include "console/series_line.h"
#include "console/io.h"
#include "console/number_forms.h"
#include "series/coefficients.h"

namespace series_solver {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The coefficients for N terms, from y(0) = y'(0) = 1 (finite: the chains die out
// within 55 entries) or y(0) = 1e39, y'(0) = -1e39 (infinite: every term to the
// end is written).
SeriesCoefficients coefficientsFor(std::size_t n, bool infinite) {
  return computeSeriesCoefficients(n, infinite ? kInfinity : 1.0f, infinite ? -kInfinity : 1.0f);
}

// The coefficient value at any N: its work does not depend on N.
void BM_ComputeSeriesCoefficients(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(coefficientsFor(n, state.range(1) != 0));
}
BENCHMARK(BM_ComputeSeriesCoefficients)->ArgNames({"n", "infinite"})->ArgsProduct({{10, 2147483647}, {0, 1}});

// The recurrence filling a table of N entries, as a program holding the table does.
void BM_FillTableByRecurrence(benchmark::State& state) {
  std::vector<float> table(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    table[0] = table[1] = 1.0f;
    computeSeriesCoefficientsByRecurrence(table);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FillTableByRecurrence)->ArgName("n")->Arg(10)->Arg(10000000)->Unit(benchmark::kMillisecond);

std::vector<float> randomFiniteFloats() {
  std::mt19937 random(7);
  std::vector<float> values;
  while (values.size() < 4096) {
    const auto value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (std::isfinite(value)) values.push_back(value);
  }
  return values;
}

void BM_FormatReal(benchmark::State& state) {
  const std::vector<float> values = randomFiniteFloats();
  char text[kMaxRealText];
  for (auto _ : state) {
    for (const float value : values) benchmark::DoNotOptimize(formatReal(text, value));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_FormatReal);

void BM_SnprintfG6(benchmark::State& state) {
  const std::vector<float> values = randomFiniteFloats();
  char text[32];
  for (auto _ : state) {
    for (const float value : values) {
      benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.6g", static_cast<double>(value)));
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_SnprintfG6);

// The series line for N = 10^7, y(0) = 1e39, y'(0) = -1e39: about 6.7 million
// infinite terms, some 136 MB of text.
constexpr std::size_t kLongLine = 10000000;

// A sink that copies every block into a cache-sized scratch area and counts bytes.
struct MemorySink {
  std::vector<char> scratch = std::vector<char>(std::size_t{1} << 16);
  std::size_t bytes = 0;
  void take(const char* data, std::size_t size) {
    std::memcpy(scratch.data(), data, std::min(size, scratch.size()));
    bytes += size;
  }
};

Output outputTo(MemorySink& sink) {
  return makeOutput([&sink](std::span<const char> block) {
    sink.take(block.data(), block.size());
    return 0;
  });
}

void BM_WriteSeriesLine(benchmark::State& state) {
  const SeriesCoefficients coefficients = coefficientsFor(kLongLine, true);
  MemorySink sink;
  for (auto _ : state) {
    Output out = outputTo(sink);
    writeSeriesLine(out, coefficients);
    flushOutput(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(sink.bytes));
}
BENCHMARK(BM_WriteSeriesLine)->Unit(benchmark::kMillisecond);

// The floor for the writer: the same number of bytes copied from a prepared block of
// text through the same output buffer and sink.
void BM_CopySameBytes(benchmark::State& state) {
  MemorySink lineSink;
  {
    Output out = outputTo(lineSink);
    const SeriesCoefficients coefficients = coefficientsFor(kLongLine, true);
    writeSeriesLine(out, coefficients);
    flushOutput(out);
  }
  const std::size_t total = lineSink.bytes;
  const std::vector<char> block(16384, 'x');
  MemorySink sink;
  for (auto _ : state) {
    Output out = outputTo(sink);
    for (std::size_t left = total; left > 0;) {
      const std::size_t size = std::min(left, block.size());
      writeText(out, {block.data(), size});
      left -= size;
    }
    flushOutput(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(sink.bytes));
}
BENCHMARK(BM_CopySameBytes)->Unit(benchmark::kMillisecond);

// The same line written with std::ostream's operator<< for every number.
struct MemoryStreamBuffer : std::streambuf {
  MemorySink& sink;
  std::vector<char> buffer = std::vector<char>(std::size_t{1} << 16);
  explicit MemoryStreamBuffer(MemorySink& s) : sink(s) { setp(buffer.data(), buffer.data() + buffer.size()); }
  int_type overflow(int_type c) override {
    sync();
    if (c != traits_type::eof()) sputc(static_cast<char>(c));
    return 0;
  }
  int sync() override {
    sink.take(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(buffer.data(), buffer.data() + buffer.size());
    return 0;
  }
};

void writeNumber(std::ostream& os, float value) {
  if (std::isinf(value)) {
    os << (value < 0 ? "-Infinity" : "Infinity");
  } else {
    os << value;
  }
}

void BM_WriteSeriesLineWithOstream(benchmark::State& state) {
  const SeriesCoefficients coefficients = coefficientsFor(kLongLine, true);
  MemorySink sink;
  for (auto _ : state) {
    MemoryStreamBuffer buffer(sink);
    std::ostream os(&buffer);
    writeNumber(os, coefficientAt(coefficients, 0));
    os << "x^" << 0;
    for (std::size_t k = 1; k < coefficients.size; ++k) {
      const float value = coefficientAt(coefficients, k);
      if (value == 0.0f) continue;
      os << "+(";
      writeNumber(os, value);
      os << ")x^" << k;
    }
    os.flush();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(sink.bytes));
}
BENCHMARK(BM_WriteSeriesLineWithOstream)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace series_solver

BENCHMARK_MAIN();
