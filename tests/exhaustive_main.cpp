// Every one of the 2^32 float bit patterns through both sweeps, on every core.
// Prints the time each sweep took; exits 1 on any mismatch.
#include <chrono>
#include <cstdio>
#include <thread>

#include "float_sweep.h"

int main() {
  using series_solver::testing::SweepResult;
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  int status = 0;
  const struct {
    const char* name;
    SweepResult (*run)(std::uint64_t, unsigned);
  } sweeps[] = {{"formatReal against %.6g", series_solver::testing::sweepFormatReal},
                {"readReal of %.9g", series_solver::testing::sweepReadReal}};
  for (const auto& s : sweeps) {
    const auto start = std::chrono::steady_clock::now();
    const SweepResult result = s.run(1, threads);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("%s: %llu patterns, %llu mismatches, %.0f s on %u threads\n", s.name,
                static_cast<unsigned long long>(result.checked), static_cast<unsigned long long>(result.mismatches),
                seconds.count(), threads);
    if (result.mismatches != 0) {
      std::printf("  first: %s\n", result.firstMismatch.c_str());
      status = 1;
    }
    std::fflush(stdout);
  }
  return status;
}
