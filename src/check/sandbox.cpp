// The runner and its sandbox. The check and its runner speak through two pipes
// in a small binary form of their own: lengths as 8-byte little-endian numbers,
// then the bytes (a program's output is any bytes at all).
#include "check/sandbox.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>

// Runs a plan's requests either in this process or in a second copy of this executable started
// inside bubblewrap, and puts each transcript at its request's index. runPlan starts that copy,
// waits for one ready byte, sends all requests, closes the pipe and reads framed transcripts until
// end of file; runnerMain takes the mirrored steps at the other end. The encoders and decoders
// must agree field by field, so a change to one needs the same change in its partner. On both
// paths runRequests does the running, its workers sharing a counter and a lock.
extern char** environ;

namespace series_solver::check {
namespace {

namespace fs = std::filesystem;

// The runner writes this before it reads any request. If bubblewrap fails to start it, runPlan
// reads end of file here instead and takes the reason from standard error.
constexpr char runnerReady = 'R';

// Low byte first, whatever the machine's own order: 258 goes out as 02 01 and six zero bytes.
void putNumber(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}
void putBytes(std::string& out, std::string_view bytes) {
  putNumber(out, bytes.size());
  out.append(bytes);
}

// A cursor over bytes it does not own, which must outlive it. `failed` is never cleared, so a
// caller may read several fields and test it once, but must not use the values if it is set.
struct Reader {
  std::string_view data;
  bool failed = false;
  std::uint64_t number() {
    if (data.size() < 8) {
      failed = true;
      return 0;
    }
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= std::uint64_t{static_cast<unsigned char>(data[static_cast<std::size_t>(i)])} << (8 * i);
    data.remove_prefix(8);
    return value;
  }
  std::string bytes() {
    auto size = number();
    // The length is compared with what is left before anything is cut: a length of 10 with 4 bytes
    // remaining is a failure, not a short string.
    if (failed || size > data.size()) {
      failed = true;
      return {};
    }
    std::string value(data.substr(0, size));
    data.remove_prefix(size);
    return value;
  }
};

// Flags take a full number each: one request with the single entry "5" is 8 + 8 + (8 + 1) + 8 + 8
// = 41 bytes.
std::string encodeRequests(const std::vector<RunRequest>& requests) {
  std::string out;
  putNumber(out, requests.size());
  for (const auto& request : requests) {
    putNumber(out, request.entries.size());
    for (const auto& entry : request.entries) putBytes(out, entry);
    putNumber(out, request.endOfInput ? 1 : 0);
    putNumber(out, request.pipes ? 1 : 0);
  }
  return out;
}

std::optional<std::vector<RunRequest>> decodeRequests(std::string_view data) {
  Reader in{data};
  std::vector<RunRequest> requests(in.number());
  for (auto& request : requests) {
    request.entries.resize(in.number());
    for (auto& entry : request.entries) entry = in.bytes();
    request.endOfInput = in.number() != 0;
    request.pipes = in.number() != 0;
    if (in.failed) return std::nullopt;
  }
  // Needed for empty input: the failed count reads as 0, the loop body never runs, and without
  // this test the result would be a valid empty list.
  if (in.failed) return std::nullopt;
  return requests;
}

// Carries the index because runs finish in any order when several go at once.
std::string encodeTranscript(std::size_t index, const Transcript& transcript) {
  std::string out;
  putNumber(out, index);
  putBytes(out, transcript.output);
  putNumber(out, transcript.waits.size());
  for (auto wait : transcript.waits) putNumber(out, wait);
  putNumber(out, transcript.entriesGiven);
  putNumber(out, transcript.endOfInputGiven ? 1 : 0);
  putNumber(out, static_cast<std::uint64_t>(transcript.end));
  // Widened with its sign, so a negative status survives: -1 travels as 64 set bits and
  // decodeFramed narrows it back to -1.
  putNumber(out, static_cast<std::uint64_t>(static_cast<std::int64_t>(transcript.status)));
  std::string framed;
  putBytes(framed, out);
  return framed;
}

// A pipe may take only part of the bytes, so the rest is offered again. With SIGPIPE ignored, as
// in runnerMain, a reader that has gone gives false here instead of ending the process.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t wrote = write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

// Returns only at end of file or on an error, so the writing side must close its end. The two look
// alike to the caller, which finds a cut only by decoding.
std::string readAll(int fd) {
  std::string data;
  char buffer[65536];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    data.append(buffer, static_cast<std::size_t>(got));
  }
  return data;
}

// The requests run `jobs` at a time on threads of this process; `done` is told
// of each transcript as it comes, under a lock.
void runRequests(const std::vector<std::string>& program, const std::vector<RunRequest>& requests,
                 const RunLimits& limits, unsigned jobs,
                 const std::function<void(std::size_t, const Transcript&)>& done) {
  runSetUp();
  std::atomic<std::size_t> next{0};
  std::mutex lock;
  auto work = [&] {
    // The atomic increment gives each index to one worker; a worker stops at the first index past
    // the end.
    for (std::size_t index; (index = next++) < requests.size();) {
      Transcript transcript = runProgram(program, requests[index], limits);
      // Taken after the run, so runs overlap and only `done` is serialised.
      std::lock_guard guard(lock);
      done(index, transcript);
    }
  };
  // Kept between 1 and the number of requests: 8 jobs for 3 requests become 3, and 0 jobs become
  // 1.
  jobs = std::max(1u, std::min<unsigned>(jobs, static_cast<unsigned>(requests.size())));
  std::vector<std::thread> workers;
  // Counts from 1 because the calling thread works too: 4 jobs start three threads.
  for (unsigned i = 1; i < jobs; ++i) workers.emplace_back(work);
  work();
  for (auto& worker : workers) worker.join();
}

// Gives the first directory's entry that this user may execute. Empty PATH elements are skipped,
// so "/a::/b" searches /a and /b.
std::optional<std::string> findInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view directories = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!directories.empty()) {
    auto colon = directories.find(':');
    std::string directory(directories.substr(0, colon));
    if (!directory.empty()) {
      std::string candidate = directory + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    // The last directory has no colon after it; npos + 1 wraps to 0, so without this break nothing
    // would be removed and the loop would not end.
    if (colon == std::string_view::npos) break;
    directories.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

// The parent's side of a started process. Nothing is released automatically: the holder closes the
// three descriptors and waits for the pid.
struct Child {
  pid_t pid = -1;
  int input = -1;   // the runner's standard input
  int output = -1;  // its standard output
  int errors = -1;  // its standard error
};

// execve does not search PATH, so command[0] must be a path, as findInPath gives. A failed exec is
// not reported here: the child exits with 127 and its pipes reach end of file.
std::optional<Child> spawn(const std::vector<std::string>& command) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0) return std::nullopt;
  if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  if (pipe2(err, O_CLOEXEC) != 0) return std::nullopt;
  // Built before the fork, since a child forked from a process with several threads should not
  // allocate memory.
  std::vector<char*> argv;
  for (const auto& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // dup2's copies lack the close-on-exec flag and survive the exec, while the original pipe ends
    // close. Otherwise the child would hold the writing end of its own input and never see it end.
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    execve(argv[0], argv.data(), environ);
    _exit(127);
  }
  // The child's ends must be closed here too, or readAll on the output would wait for ever on this
  // process's own copy.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    return std::nullopt;
  }
  return Child{pid, in[1], out[0], err[0]};
}

bool isSystemPath(const fs::path& path) {
  static const char* const systems[] = {"/usr/", "/etc/", "/bin/", "/sbin/", "/lib/", "/lib32/", "/lib64/", "/opt/"};
  // The added slash lets "/usr" itself match "/usr/" while "/usrdata" does not.
  std::string text = path.string() + "/";
  for (const char* system : systems)
    if (text.rfind(system, 0) == 0) return true;
  return false;
}

bool isWine(const std::vector<std::string>& program) {
  if (program.empty()) return false;
  std::string name = fs::path(program[0]).filename().string();
  return name.rfind("wine", 0) == 0;
}

}  // namespace

// bubblewrap applies its operations in the order given, so order matters: the empty /tmp comes
// before the folder binds, which keeps a working folder under /tmp visible. The command ends at
// `--runner`, ready for runPlan to append the settings.
std::vector<std::string> sandboxCommand(const std::string& bwrap, const std::string& self,
                                        const std::string& workingDirectory,
                                        const std::vector<std::string>& program) {
  std::vector<std::string> command{bwrap,           "--unshare-all",  "--die-with-parent", "--new-session",
                                   "--proc",        "/proc",          "--dev",             "/dev",
                                   "--tmpfs",       "/tmp",           "--tmpfs",           "/run",
                                   "--ro-bind",     "/usr",           "/usr",              "--ro-bind-try",
                                   "/etc",          "/etc",           "--ro-bind-try",     "/opt",
                                   "/opt"};
  // The merged /usr's links (/bin to usr/bin...) as links; older trees as folders.
  for (const char* top : {"/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"}) {
    std::error_code error;
    // Does not follow links, so a linked /bin is seen as a link and not as the folder it leads to.
    auto status = fs::symlink_status(top, error);
    if (error || !fs::exists(status)) continue;
    if (fs::is_symlink(status)) {
      command.insert(command.end(), {"--symlink", fs::read_symlink(top, error).string(), top});
    } else {
      command.insert(command.end(), {"--ro-bind", top, top});
    }
  }
  // Read-only: the folder the check runs in (a relative PROGRAM or script is
  // found there), the check itself, and the folders of PROGRAM and of every
  // argument that names an existing file. Nothing else of the machine's files.
  std::set<std::string> folders{workingDirectory};
  folders.insert(fs::path(self).parent_path().string());
  bool first = true;
  for (const auto& argument : program) {
    std::error_code error;
    fs::path path = argument;
    // Only the first argument is looked up in PATH; a later bare name such as "script.py" is
    // tested as a file relative to the current folder.
    if (first && argument.find('/') == std::string::npos) {
      first = false;
      continue;  // found in PATH, which is the system's
    }
    first = false;
    if (!fs::exists(path, error)) continue;
    fs::path absolute = fs::weakly_canonical(fs::absolute(path, error), error);
    if (error) continue;
    // A folder is bound itself, a file through its parent: /home/u/a/x.py gives /home/u/a. The set
    // drops repeats.
    fs::path folder = fs::is_directory(absolute, error) ? absolute : absolute.parent_path();
    if (!isSystemPath(folder)) folders.insert(folder.string());
  }
  for (const auto& folder : folders)
    if (!isSystemPath(folder)) command.insert(command.end(), {"--ro-bind", folder, folder});
  // A scratch home; Wine's prefix, where Wine runs, writable (Wine keeps its
  // registry and its server's state there).
  command.insert(command.end(), {"--setenv", "HOME", "/tmp", "--setenv", "TMPDIR", "/tmp"});
  if (isWine(program)) {
    const char* prefix = std::getenv("WINEPREFIX");
    const char* home = std::getenv("HOME");
    // Read from the check's own environment, where HOME is still the user's. The bind comes after
    // the read-only ones, so a prefix inside one of those folders is still writable.
    std::string wineprefix = prefix ? prefix : (home ? std::string(home) + "/.wine" : "");
    if (!wineprefix.empty() && fs::is_directory(wineprefix)) {
      command.insert(command.end(), {"--bind", wineprefix, wineprefix, "--setenv", "WINEPREFIX", wineprefix});
    }
  }
  command.insert(command.end(), {"--chdir", workingDirectory, self, "--runner"});
  return command;
}

int runnerMain(const std::vector<std::string>& arguments) {
  // --runner TIMEOUT_MS OUTPUT_CAP JOBS -- PROGRAM [ARGS...]
  if (arguments.size() < 6 || arguments[4] != "--") return 2;
  RunLimits limits;
  limits.timeout = std::chrono::milliseconds(std::strtoll(arguments[1].c_str(), nullptr, 10));
  limits.outputCap = std::strtoull(arguments[2].c_str(), nullptr, 10);
  unsigned jobs = static_cast<unsigned>(std::strtoul(arguments[3].c_str(), nullptr, 10));
  std::vector<std::string> program(arguments.begin() + 5, arguments.end());
  signal(SIGPIPE, SIG_IGN);
  // Comes before Wine's server is started, so that the server, orphaned when it goes into the
  // background, falls to this process and killDescendants can find it.
  runSetUp();
  // Wine's server for all the runs, started once: the first run's Wine would
  // start one in that run's session, which that run's end kills, so that every
  // run would start Wine's server anew. Ended with the runner's descendants.
  if (isWine(program)) {
    if (auto server = findInPath("wineserver")) {
      // It puts itself in the background once it is ready; its streams go
      // nowhere, so that nothing waits for it to close them.
      std::vector<char*> argv{server->data(), const_cast<char*>("-p"), nullptr};
      pid_t pid = fork();
      if (pid == 0) {
        int nothing = open("/dev/null", O_RDWR);
        dup2(nothing, 0);
        dup2(nothing, 1);
        dup2(nothing, 2);
        execve(argv[0], argv.data(), environ);
        _exit(127);
      }
      // Waits for the launching process only, which exits once the server is in the background;
      // the first run then finds it ready.
      if (pid > 0) waitpid(pid, nullptr, 0);
    }
  }
  // Must precede the reading of requests: runPlan sends none until it has this byte, so the other
  // order would leave both sides waiting.
  if (!writeAll(1, std::string_view(&runnerReady, 1))) return 1;
  auto requests = decodeRequests(readAll(0));
  if (!requests) return 2;
  bool written = true;
  runRequests(program, *requests, limits, jobs, [&](std::size_t index, const Transcript& transcript) {
    // Called under runRequests' lock, so frames never mix. After one failed write the rest are
    // skipped, though the runs go on.
    written = written && writeAll(1, encodeTranscript(index, transcript));
  });
  killDescendants();
  return written ? 0 : 1;
}

namespace {

// `transcripts` and `seen` must already have one element a request. On false, frames decoded
// earlier stay stored.
bool decodeFramed(std::string_view data, std::vector<Transcript>& transcripts, std::vector<bool>& seen) {
  Reader frames{data};
  while (!frames.data.empty()) {
    std::string frame = frames.bytes();
    if (frames.failed) return false;
    Reader in{frame};
    std::size_t index = in.number();
    Transcript transcript;
    transcript.output = in.bytes();
    std::uint64_t waits = in.number();
    // Each wait takes 8 bytes of the frame, so a count above the frame's size cannot be true;
    // refusing it keeps the loop from growing the list without end.
    if (in.failed || waits > frame.size()) return false;
    for (std::uint64_t i = 0; i < waits; ++i) transcript.waits.push_back(in.number());
    transcript.entriesGiven = in.number();
    transcript.endOfInputGiven = in.number() != 0;
    transcript.end = static_cast<Transcript::End>(in.number());
    transcript.status = static_cast<int>(static_cast<std::int64_t>(in.number()));
    if (in.failed || index >= transcripts.size()) return false;
    transcripts[index] = std::move(transcript);
    seen[index] = true;
  }
  return true;
}

}  // namespace

RunOutcome runPlan(const RunPlan& plan) {
  RunOutcome outcome;
  // Sized first, because both paths store by index and decodeFramed refuses an index beyond this
  // size.
  outcome.transcripts.resize(plan.requests.size());
  auto inProcess = [&] {
    runRequests(plan.program, plan.requests, plan.limits, plan.jobs,
                [&](std::size_t index, const Transcript& transcript) { outcome.transcripts[index] = transcript; });
  };
  if (plan.sandbox == SandboxMode::off) {
    inProcess();
    return outcome;
  }

  std::string why;
  auto bwrap = findInPath("bwrap");
  std::error_code error;
  // Names the running executable however it was started; on failure the string is empty, which is
  // tested below.
  std::string self = fs::read_symlink("/proc/self/exe", error).string();
  std::string here = fs::current_path(error).string();
  if (!bwrap) {
    why = "bubblewrap (bwrap) is not installed";
  } else if (self.empty() || here.empty()) {
    why = "the check could not find itself or its folder";
  } else {
    auto command = sandboxCommand(*bwrap, self, here, plan.program);
    command.push_back(std::to_string(plan.limits.timeout.count()));
    command.push_back(std::to_string(plan.limits.outputCap));
    command.push_back(std::to_string(plan.jobs));
    command.push_back("--");
    command.insert(command.end(), plan.program.begin(), plan.program.end());
    auto child = spawn(command);
    if (!child) {
      why = "bubblewrap could not be started";
    } else {
      char ready = 0;
      ssize_t got;
      do got = read(child->output, &ready, 1);
      while (got < 0 && errno == EINTR);
      if (got == 1 && ready == runnerReady) {
        bool sent = writeAll(child->input, encodeRequests(plan.requests));
        // The runner reads its requests to end of file, so without this close it would never begin
        // and the next read would never end.
        close(child->input);
        std::string results = readAll(child->output);
        std::string messages = readAll(child->errors);
        int status = 0;
        waitpid(child->pid, &status, 0);
        close(child->output);
        close(child->errors);
        std::vector<bool> seen(plan.requests.size(), false);
        bool decoded = decodeFramed(results, outcome.transcripts, seen);
        // `seen` catches what decoding cannot: output cut exactly between frames decodes well, yet
        // with 3 frames for 5 requests two flags stay false.
        if (!sent || !decoded || std::find(seen.begin(), seen.end(), false) != seen.end()) {
          outcome.error = "the sandboxed runner ended before every run was done" +
                          (messages.empty() ? std::string() : ": " + messages);
        }
        // Set even with an error: once the runner has reported ready, the plan is not run again
        // outside the sandbox.
        outcome.sandboxed = true;
        return outcome;
      }
      close(child->input);
      why = readAll(child->errors);
      while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
      if (why.empty()) why = "bubblewrap ended at once";
      int status = 0;
      waitpid(child->pid, &status, 0);
      close(child->output);
      close(child->errors);
    }
  }
  // Reached only when no runner became ready. `off` has returned already, so past this test the
  // mode is `automatic`.
  if (plan.sandbox == SandboxMode::required) {
    outcome.error = "the sandbox cannot start: " + why;
    return outcome;
  }
  outcome.warning = "the sandbox cannot start (" + why + "); the program runs without it";
  inProcess();
  return outcome;
}

}  // namespace series_solver::check
