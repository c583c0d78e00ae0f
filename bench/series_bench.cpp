// Speed of the coefficient fill, the zero scan, the number form and the series
// writer, each beside the baseline it is measured against.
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

#include "console/dialogue.h"
#include "console/io.h"
#include "console/number_forms.h"
#include "series/coefficients.h"

namespace series_solver {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Boundary values: range(1) == 0 gives the finite y(0) = 1, y'(0) = 1 (the chains
// die out within 85 entries), 1 the infinite y(0) = 1e39, y'(0) = -1e39.
std::vector<float> boundaryTable(std::size_t n, bool infinite) {
  std::vector<float> table(n, 0.5f);  // touched once here, not in the timed loop
  table[0] = infinite ? kInfinity : 1.0f;
  table[1] = infinite ? -kInfinity : 1.0f;
  return table;
}

void setTableCounters(benchmark::State& state, std::size_t n) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n * sizeof(float)));
}

// The memory limit: storing one value over the same table.
void stdFill(std::span<float> table) { std::fill(table.begin() + 2, table.end(), 0.25f); }

// Fills the table once per iteration with `fill`: the fast fill, std::fill, or the
// recurrence run for every entry.
void BM_Fill(benchmark::State& state, void (*fill)(std::span<float>)) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<float> table = boundaryTable(n, state.range(1) != 0);
  for (auto _ : state) {
    fill(table);
    benchmark::DoNotOptimize(table.data());
    benchmark::ClobberMemory();
  }
  setTableCounters(state, n);
}

void fillArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"n", "infinite"});
  for (const std::int64_t n : {1000, 1000000, 10000000}) {
    for (const std::int64_t infinite : {0, 1}) b->Args({n, infinite});
  }
}
BENCHMARK_CAPTURE(BM_Fill, computeSeriesCoefficients, computeSeriesCoefficients)->Apply(fillArguments);
BENCHMARK_CAPTURE(BM_Fill, stdFill, stdFill)->Apply(fillArguments);
BENCHMARK_CAPTURE(BM_Fill, recurrence, computeSeriesCoefficientsByRecurrence)->Apply(fillArguments);

// The whole scan of an all-zero table of 10^7 entries.
void BM_FindFirstNonZero(benchmark::State& state) {
  const std::vector<float> table(10000000, -0.0f);
  for (auto _ : state) benchmark::DoNotOptimize(findFirstNonZero(table));
  setTableCounters(state, table.size());
}
BENCHMARK(BM_FindFirstNonZero);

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
struct LongSeries {
  std::vector<float> table = boundaryTable(10000000, true);
  std::size_t z;
  LongSeries() {
    computeSeriesCoefficients(table);
    z = findFirstNonZero(table);
  }
};

// A sink that copies every block into a cache-sized scratch area and counts bytes.
struct MemorySink {
  std::vector<char> scratch = std::vector<char>(std::size_t{1} << 16);
  std::size_t bytes = 0;
  void take(const char* data, std::size_t size) {
    std::memcpy(scratch.data(), data, std::min(size, scratch.size()));
    bytes += size;
  }
};

void BM_WriteSeriesLine(benchmark::State& state) {
  static const LongSeries series;
  MemorySink sink;
  for (auto _ : state) {
    Output out = makeOutput([&sink](std::span<const char> block) {
      sink.take(block.data(), block.size());
      return 0;
    });
    writeSeriesLine(out, series.table, series.z);
    flushOutput(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(sink.bytes));
}
BENCHMARK(BM_WriteSeriesLine)->Unit(benchmark::kMillisecond);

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
  static const LongSeries series;
  MemorySink sink;
  for (auto _ : state) {
    MemoryStreamBuffer buffer(sink);
    std::ostream os(&buffer);
    writeNumber(os, series.table[series.z]);
    os << "x^" << series.z;
    for (std::size_t k = series.z + 1; k < series.table.size(); ++k) {
      if (series.table[k] == 0.0f) continue;
      os << "+(";
      writeNumber(os, series.table[k]);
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
