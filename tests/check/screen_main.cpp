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
#include "check/transcript.h"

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
  const std::string screen = screenText(run, request.entries);
  return std::fwrite(screen.data(), 1, screen.size(), stdout) == screen.size() ? 0 : 1;
}
