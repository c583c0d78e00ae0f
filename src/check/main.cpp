// series-solver-check [options] -- PROGRAM [ARGS...]: a student's program run
// through the course's dialogues and compared with the course program's own
// transcript of each, made in-process by the same dialogue.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "check/compare.h"
#include "check/dialogues.h"
#include "check/report.h"
#include "check/sandbox.h"
#include "check/transcript.h"

namespace {

using namespace series_solver::check;

// Status 2 also covers a run that fails as a whole and a report that cannot be written, so that 1
// is left to mean a real difference.
constexpr int exitSame = 0, exitDifferent = 1, exitUsage = 2;

constexpr const char* usage =
    "Usage: series-solver-check [OPTION...] -- PROGRAM [ARGUMENT...]\n"
    "       series-solver-check --list\n"
    "Runs PROGRAM in a terminal of its own through the course's dialogues, typing each\n"
    "entry when it waits for one, and says for each dialogue whether its output is the\n"
    "course program's, and if not, its first difference in words.\n"
    "\n"
    "  --list               print the built-in dialogues as JSON and end\n"
    "  --dialogues FILE     the dialogues of FILE, in the form --list prints\n"
    "  --only NAME          only the dialogue NAME (may be given more than once)\n"
    "  --timeout SECONDS    time limit of each run (default 10)\n"
    "  --output-limit BYTES output limit of each run (default 1048576)\n"
    "  -j, --jobs N         runs at once (default 1)\n"
    "  --sandbox auto|required|off\n"
    "                       bubblewrap where it starts (auto, the default), always, or never\n"
    "  --line-ends lf|crlf  hold PROGRAM to these line ends (default: crlf for Wine or a\n"
    "                       Windows executable, else lf)\n"
    "  --json               this program's JSON report on standard output\n"
    "  --tap                a TAP report on standard output\n"
    "  --junit FILE         a JUnit XML report to FILE\n"
    "  --gradescope FILE    Gradescope's results.json to FILE\n"
    "  --prairielearn FILE  PrairieLearn's results.json to FILE\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0 when every dialogue is the same, 1 when any is not, 2 for a usage\n"
    "error or a program that cannot be started.\n";

// Filled by parseOptions and only read by check. An empty file name means that the report or
// dialogue file was not asked for, and an empty lineEnds leaves the choice to windowsReason. The
// defaults are repeated by hand in the usage text (1 << 20 is its 1048576), so change both
// together.
struct Options {
  bool list = false;
  std::string dialoguesFile;
  std::vector<std::string> only;
  double timeoutSeconds = 10;
  std::size_t outputLimit = std::size_t{1} << 20;
  unsigned jobs = 1;
  SandboxMode sandbox = SandboxMode::automatic;
  std::optional<LineEnds> lineEnds;
  bool json = false, tap = false;
  std::string junit, gradescope, prairielearn;
  std::vector<std::string> program;
};

// Returns the status so that a caller can report and leave in one statement, from a function
// returning int or optional<int> alike.
int usageError(const std::string& message) {
  std::cerr << "series-solver-check: " << message << "\nTry 'series-solver-check --help'.\n";
  return exitUsage;
}

// The whole text must be the number: "4x" stops at the x and fails, as do "", " 4" and "+4", which
// from_chars does not accept. A value too large for Number fails as well and does not wrap round.
template <typename Number>
bool parseNumber(const std::string& text, Number& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size();
}

// Options, or the exit status of a usage error (or of --help and --version).
std::optional<int> parseOptions(const std::vector<std::string>& arguments, Options& options) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    // Takes the next argument as the option's value, whatever it looks like, and moves i past it
    // so that the loop does not read it as an option. Returns false when the option came last.
    auto value = [&](std::string& into) {
      if (i + 1 >= arguments.size()) return false;
      into = arguments[++i];
      return true;
    };
    std::string text;
    if (option == "--") {
      // Everything after the first "--" belongs to PROGRAM, including words that look like options
      // of this program; the + 1 skips the "--" itself.
      options.program.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
      break;
    } else if (option == "--help" || option == "-h") {
      std::cout << usage;
      return exitSame;
    } else if (option == "--version") {
      std::cout << "series-solver-check 1.0.0\n";
      return exitSame;
    } else if (option == "--list") {
      options.list = true;
    } else if (option == "--json") {
      options.json = true;
    } else if (option == "--tap") {
      options.tap = true;
    } else if (option == "--dialogues") {
      if (!value(options.dialoguesFile)) return usageError("--dialogues needs a FILE");
    } else if (option == "--only") {
      if (!value(text)) return usageError("--only needs a dialogue's NAME");
      options.only.push_back(text);
    } else if (option == "--junit") {
      if (!value(options.junit)) return usageError("--junit needs a FILE");
    } else if (option == "--gradescope") {
      if (!value(options.gradescope)) return usageError("--gradescope needs a FILE");
    } else if (option == "--prairielearn") {
      if (!value(options.prairielearn)) return usageError("--prairielearn needs a FILE");
    } else if (option == "--timeout") {
      char* end = nullptr;
      if (!value(text)) return usageError("--timeout needs SECONDS");
      options.timeoutSeconds = std::strtod(text.c_str(), &end);
      // Written as !(x > 0) so that "nan", which strtod accepts, is refused: a comparison with NaN
      // is false. The two tests on end refuse text without a number and text with a tail, such as
      // "10s".
      if (end == text.c_str() || *end != '\0' || !(options.timeoutSeconds > 0) || options.timeoutSeconds > 86400)
        return usageError("--timeout takes seconds, more than 0 and at most 86400: " + text);
    } else if (option == "--output-limit") {
      if (!value(text) || !parseNumber(text, options.outputLimit) || options.outputLimit == 0)
        return usageError("--output-limit takes a number of bytes, more than 0");
    } else if (option == "-j" || option == "--jobs" || (option.rfind("-j", 0) == 0 && option.size() > 2)) {
      // Three spellings meet here: "-j4" carries its number in the same argument, while "-j 4" and
      // "--jobs 4" take the next one. The second character tells "-j4" from "--jobs", since both
      // are longer than two. "-jobs" is read as "-j" with the number "obs" and refused below.
      if (option.size() > 2 && option[1] == 'j') {
        text = option.substr(2);
      } else if (!value(text)) {
        return usageError(option + " needs a number");
      }
      if (!parseNumber(text, options.jobs) || options.jobs == 0 || options.jobs > 256)
        return usageError("-j takes a number from 1 to 256: " + text);
    } else if (option == "--sandbox") {
      if (!value(text)) return usageError("--sandbox needs auto, required or off");
      if (text == "auto") options.sandbox = SandboxMode::automatic;
      else if (text == "required") options.sandbox = SandboxMode::required;
      else if (text == "off") options.sandbox = SandboxMode::off;
      else return usageError("--sandbox takes auto, required or off: " + text);
    } else if (option == "--line-ends") {
      if (!value(text)) return usageError("--line-ends needs lf or crlf");
      if (text == "lf") options.lineEnds = LineEnds::lf;
      else if (text == "crlf") options.lineEnds = LineEnds::crlf;
      else return usageError("--line-ends takes lf or crlf: " + text);
    } else {
      // A word without a dash is most likely PROGRAM given without "--", hence the hint.
      return usageError("unknown option " + option + (option.rfind("-", 0) == 0 ? "" : " (PROGRAM goes after --)"));
    }
  }
  // Checked after the loop because the options may come in any order.
  if (options.json && options.tap) return usageError("--json and --tap both write to standard output: choose one");
  if (!options.list && options.program.empty()) return usageError("no PROGRAM: give it after --");
  return std::nullopt;
}

// The file PROGRAM names, looked up in PATH as the run will; empty if none.
std::string resolveProgram(const std::string& name) {
  // A name with a slash is a path and is not searched for in PATH, as a shell treats it.
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string directories = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::stringstream split(directories);
  std::string directory;
  while (std::getline(split, directory, ':')) {
    // An empty item in PATH means the current directory: "/usr/bin::/bin" tries "./name" second.
    std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
    // Directories usually carry the execute bit as well, so access() alone would accept one of the
    // same name.
    if (access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) return candidate;
  }
  return {};
}

// Whether PROGRAM's expected transcript is the Windows build's, and why: Wine in
// front of it, or PROGRAM itself a Windows executable (its first bytes "MZ", as a
// machine whose binfmt_misc runs those through Wine would start it).
std::optional<std::string> windowsReason(const std::vector<std::string>& program, const std::string& file) {
  // Only the last part of the path counts, and only its beginning: "/usr/bin/wine64" is taken as
  // Wine.
  std::string name = std::filesystem::path(program[0]).filename().string();
  if (name.rfind("wine", 0) == 0) return "PROGRAM runs under Wine (" + name + ")";
  std::ifstream in(file, std::ios::binary);
  char magic[2] = {};
  // A file that cannot be opened or is shorter than two bytes fails the read and counts as not
  // Windows.
  if (in.read(magic, 2) && magic[0] == 'M' && magic[1] == 'Z') return "PROGRAM is a Windows executable (it begins with MZ)";
  return std::nullopt;
}

// Replaces what the file held. The stream is closed before it is tested because buffered text may
// reach the disk only then, and a full disk would otherwise go unnoticed.
bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) {
    std::cerr << "series-solver-check: cannot write " << path << ": " << std::strerror(errno) << "\n";
    return false;
  }
  return true;
}

// Runs the whole check in order: choose the dialogues, find PROGRAM, work out the expected
// transcripts, run, compare, report. The expected transcripts come before the runs because each
// request takes a field from its own. Any failure on the way returns exitUsage.
int check(const Options& options) {
  // A copy, since the shared table is const and this list may be replaced or narrowed below.
  std::vector<Dialogue> dialogues = builtInDialogues();
  if (!options.dialoguesFile.empty()) {
    std::ifstream in(options.dialoguesFile, std::ios::binary);
    if (!in) return usageError("cannot read " + options.dialoguesFile + ": " + std::strerror(errno));
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto parsed = parseDialogues(text.str(), error);
    if (!parsed) return usageError(options.dialoguesFile + ": " + error);
    dialogues = std::move(*parsed);
  }
  if (!options.only.empty()) {
    std::vector<Dialogue> chosen;
    // The order of the --only options decides the order of the runs, and a name given twice is run
    // twice, so entries are copied and not moved out.
    for (const auto& name : options.only) {
      auto found = std::find_if(dialogues.begin(), dialogues.end(), [&](const Dialogue& d) { return d.name == name; });
      if (found == dialogues.end()) return usageError("no dialogue is named \"" + name + "\" (see --list)");
      chosen.push_back(*found);
    }
    dialogues = std::move(chosen);
  }
  // Placed after --dialogues and --only so that it lists what they select, and before PROGRAM is
  // looked up, because with --list options.program may be empty and program[0] would not exist.
  if (options.list) {
    std::cout << dialoguesJson(dialogues);
    return exitSame;
  }

  std::string file = resolveProgram(options.program[0]);
  if (file.empty()) {
    std::cerr << "series-solver-check: cannot start " << options.program[0] << ": "
              << (options.program[0].find('/') != std::string::npos ? "no such executable file" : "not found in PATH")
              << "\n";
    return exitUsage;
  }

  CheckReport report;
  report.program = options.program;
  if (options.lineEnds) {
    report.lineEnds = *options.lineEnds;
    report.lineEndsReason = "as --line-ends asks";
  }
  // A Windows program runs in Wine, whose console in a terminal reads the keys
  // itself: it is given pipes instead (see RunRequest).
  bool windows = false;
  // Asked even when --line-ends is given, because that option settles only the expected line ends:
  // with "--line-ends lf -- wine a.exe" the expected text has LF while the requests are still
  // marked as Windows.
  if (auto reason = windowsReason(options.program, file)) {
    windows = true;
    if (!options.lineEnds) {
      report.lineEnds = LineEnds::crlf;
      report.lineEndsReason = *reason;
    }
  }

  RunPlan plan;
  plan.program = options.program;
  // Seconds are rounded to whole milliseconds, 2.5 becoming 2500; parseOptions has already limited
  // them to 86400.
  plan.limits.timeout = std::chrono::milliseconds(static_cast<long long>(std::llround(options.timeoutSeconds * 1000)));
  plan.limits.outputCap = options.outputLimit;
  plan.jobs = options.jobs;
  plan.sandbox = options.sandbox;
  std::vector<Transcript> expected;
  // Keeps dialogues, expected and plan.requests in step, one item each per turn; the loop after
  // the run pairs them by index. The request reads expected.back(), so the push before it must
  // stay first.
  for (const auto& dialogue : dialogues) {
    expected.push_back(expectedTranscript(dialogue.entries, report.lineEnds, options.outputLimit));
    plan.requests.push_back({dialogue.entries, expected.back().endOfInputGiven, windows});
  }
  RunOutcome outcome = runPlan(plan);
  // An error concerns the plan as a whole and ends the check without a report, while a warning
  // goes to standard error and leaves standard output to the report.
  if (!outcome.error.empty()) {
    std::cerr << "series-solver-check: " << outcome.error << "\n";
    return exitUsage;
  }
  if (!outcome.warning.empty()) std::cerr << "series-solver-check: warning: " << outcome.warning << "\n";
  report.sandboxed = outcome.sandboxed;

  for (std::size_t i = 0; i < dialogues.size(); ++i) {
    const Transcript& got = outcome.transcripts[i];
    // One run that did not start ends everything: no report is written and the status is
    // exitUsage, so it is not counted as a difference in the student's output. A status other than
    // 0 is read as an errno value.
    if (got.end == Transcript::End::notStarted) {
      std::cerr << "series-solver-check: cannot start " << options.program[0] << ": "
                << (got.status ? std::strerror(got.status) : "no terminal or process for it") << "\n";
      return exitUsage;
    }
    DialogueResult result{dialogues[i], expected[i], got, compareTranscripts(expected[i], got, dialogues[i].entries)};
    report.results.push_back(std::move(result));
  }

  // writeFile stands to the left of && so that each requested file is still attempted after an
  // earlier one failed; the other way round, the first failure would skip the rest.
  bool written = true;
  if (!options.junit.empty()) written = writeFile(options.junit, junitReport(report)) && written;
  if (!options.gradescope.empty()) written = writeFile(options.gradescope, gradescopeReport(report)) && written;
  if (!options.prairielearn.empty()) written = writeFile(options.prairielearn, prairieLearnReport(report)) && written;
  if (options.json) {
    std::cout << jsonReport(report);
  } else if (options.tap) {
    std::cout << tapReport(report);
  } else {
    // Colour only for a terminal that asked for none to be left out.
    bool colour = isatty(STDOUT_FILENO) && std::getenv("NO_COLOR") == nullptr;
    std::cout << textReport(report, colour);
  }
  // Flushed before the test so that a write error on standard output, such as a full disk, shows
  // in the exit status. It overrides the result of the comparison.
  std::cout.flush();
  if (!std::cout || !written) return exitUsage;
  return allSame(report) ? exitSame : exitDifferent;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  // Handled before parseOptions, which would refuse it as an unknown option. It counts only as the
  // first argument, so a PROGRAM given its own "--runner" after "--" is unaffected.
  if (!arguments.empty() && arguments[0] == "--runner") return runnerMain(arguments);
  Options options;
  // A status here means the work is already done or refused: 0 after --help or --version, 2 after
  // a usage error.
  if (auto status = parseOptions(arguments, options)) return *status;
  return check(options);
}
