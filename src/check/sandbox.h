// The runs of one program, all inside one sandbox: the check starts itself once
// more inside bubblewrap as a small runner, hands it every dialogue's entries
// through a pipe, and reads each run's transcript back. One sandbox a program,
// not one a run: starting bubblewrap costs more than a whole run of a small
// program.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "check/run.h"
#include "check/transcript.h"

namespace series_solver::check {

enum class SandboxMode {
  automatic,  // bubblewrap where it starts; else the runs go on without it, with a warning
  required,   // bubblewrap or nothing: a check that cannot start it fails
  off,        // no sandbox: the program runs as the check's user, in the check's folder
};

struct RunPlan {
  std::vector<std::string> program;  // PROGRAM [ARGS...]
  std::vector<RunRequest> requests;  // one a dialogue
  RunLimits limits;
  unsigned jobs = 1;  // runs at once
  SandboxMode sandbox = SandboxMode::automatic;
};

struct RunOutcome {
  std::vector<Transcript> transcripts;  // one a request, in the requests' order
  bool sandboxed = false;
  std::string warning;  // why the runs went on outside the sandbox, if they did
  std::string error;    // why none could run (the sandbox required but not there...)
};

// Runs every request of `plan`, `plan.jobs` at a time.
RunOutcome runPlan(const RunPlan& plan);

// The runner's own entry, inside the sandbox: `series-solver-check --runner`
// followed by its settings and `-- PROGRAM [ARGS...]`, the requests on standard
// input, the transcripts on standard output. Returns the process's exit status.
int runnerMain(const std::vector<std::string>& arguments);

// The arguments with which bubblewrap starts the runner (the sandbox's
// description), for `program` run from `workingDirectory` by the check at `self`.
std::vector<std::string> sandboxCommand(const std::string& bwrap, const std::string& self,
                                        const std::string& workingDirectory,
                                        const std::vector<std::string>& program);

}  // namespace series_solver::check
