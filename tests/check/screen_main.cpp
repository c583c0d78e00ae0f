// check_screen ENTRY... -- PROGRAM [ARGUMENT...]: runs PROGRAM as the check does (a
// terminal of its own, each entry typed when it waits) and writes on standard
// output what a console window shows of the run: its output with each entry typed
// shown where it was typed, followed by its line end. The gallery's screens, which
// the page's check is given as a student pastes them, are made with it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "check/run.h"

int main(int argc, char** argv) {
  using namespace series_solver::check;
  RunRequest request;
  int at = 1;
  for (; at < argc && std::strcmp(argv[at], "--") != 0; ++at) request.entries.emplace_back(argv[at]);
  if (at + 1 >= argc) {
    std::fputs("usage: check_screen ENTRY... -- PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  const std::vector<std::string> program(argv + at + 1, argv + argc);
  runSetUp();
  const Transcript run = runProgram(program, request, RunLimits{});
  killDescendants();
  if (run.end != Transcript::End::exited) {
    std::fputs("check_screen: the program did not end by itself\n", stderr);
    return 1;
  }
  std::string screen;
  std::size_t from = 0;
  for (std::size_t wait = 0; wait < run.waits.size() && wait < run.entriesGiven; ++wait) {
    screen.append(run.output, from, run.waits[wait] - from);
    screen += request.entries[wait];
    screen += '\n';
    from = run.waits[wait];
  }
  screen.append(run.output, from);
  return std::fwrite(screen.data(), 1, screen.size(), stdout) == screen.size() ? 0 : 1;
}
