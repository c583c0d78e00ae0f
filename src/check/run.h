// One run of a student's program as a person runs it at a terminal: in a
// pseudo-terminal of its own, each entry typed only once the program waits to read
// it, within a time limit and an output cap, and ended whole at the end.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "check/transcript.h"

namespace series_solver::check {

struct RunLimits {
  std::chrono::milliseconds timeout{10'000};  // from the start to the end of the run
  std::size_t outputCap = std::size_t{1} << 20;  // bytes of output kept before the run is ended
};

// What one run types: the entries in order and, once they are used up, whether
// the program may be given end of input (Ctrl-D) the first time it waits again,
// as the course program was at that point of the same dialogue.
struct RunRequest {
  std::vector<std::string> entries;
  bool endOfInput = false;
  // Pipes in place of a terminal, each entry ended by CR LF as Windows' console
  // gives it, and end of input by closing the pipe: for a program under Wine,
  // whose console in a terminal reads the keys itself.
  bool pipes = false;
};

// Runs `program` (argv[0] looked up in PATH as a shell would, never through a
// shell) once in a new session whose controlling terminal is a fresh
// pseudo-terminal: canonical input with no echo, output passed on unchanged (a
// program's CR LF is seen as it wrote it). The run ends when the program's first
// process exits, when it waits for input that the request does not have, at the
// time limit, or at the output cap; then every process of its session is killed.
// Needs runSetUp() once in the process first. Safe to call from several threads.
Transcript runProgram(const std::vector<std::string>& program, const RunRequest& request, const RunLimits& limits);

// Makes this process the reaper of its descendants' orphans (so that a program's
// forked children stay where the run can find and end them) and ignores SIGPIPE.
void runSetUp();

// Kills every descendant of this process that is still there: for the end of a
// runner, after its runs.
void killDescendants();

}  // namespace series_solver::check
