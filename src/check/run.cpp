// The run: a pseudo-terminal, a session, and the program watched through /proc.
//
// "The program waits to read" is what a person at the terminal sees: the prompt is
// out and nothing happens until they type. Here it is known for certain rather
// than guessed from a quiet spell: some process of the run's session is blocked in
// a read system call on the terminal (/proc/PID/syscall names the call and its
// descriptor, /proc/PID/fd/N what that descriptor is). A reader that was just
// given a line may still show the read it was blocked in until the scheduler runs
// it, so a wait counts only once the reader has finished a read since the last
// line was typed (its count of read calls, /proc/PID/io, has moved on), the count
// taken before the call is looked at.
#include "check/run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

extern char** environ;

namespace series_solver::check {
namespace {

using Clock = std::chrono::steady_clock;

// A whole small file of /proc (they are read in one go), or nothing when the
// process has gone.
std::optional<std::string> readProcFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return text;
}

// The session of a process (/proc/PID/stat, after the command name, which may
// itself hold spaces and parentheses), or 0 when it has gone.
pid_t sessionOf(pid_t pid) {
  auto stat = readProcFile("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return 0;
  auto close = stat->rfind(')');
  if (close == std::string::npos) return 0;
  // ") S ppid pgrp session"
  std::string_view rest(*stat);
  rest.remove_prefix(close + 1);
  int field = 0;
  std::size_t at = 0;
  while (at < rest.size()) {
    while (at < rest.size() && rest[at] == ' ') ++at;
    std::size_t end = rest.find(' ', at);
    if (end == std::string_view::npos) end = rest.size();
    if (field == 3) {
      pid_t session = 0;
      std::from_chars(rest.data() + at, rest.data() + end, session);
      return session;
    }
    ++field;
    at = end;
  }
  return 0;
}

// Every descendant of this process: the children of each of its threads, theirs,
// and so on (orphans come back here, as this process is their reaper).
std::vector<pid_t> descendants() {
  std::vector<pid_t> found;
  std::vector<pid_t> parents{getpid()};
  while (!parents.empty()) {
    pid_t parent = parents.back();
    parents.pop_back();
    std::error_code error;
    std::filesystem::directory_iterator tasks("/proc/" + std::to_string(parent) + "/task", error);
    for (; !error && tasks != std::filesystem::directory_iterator(); tasks.increment(error)) {
      auto children = readProcFile(tasks->path().string() + "/children");
      if (!children) continue;
      const char* at = children->data();
      const char* end = at + children->size();
      while (at < end) {
        pid_t child = 0;
        auto [next, status] = std::from_chars(at, end, child);
        if (status != std::errc{}) {
          ++at;
          continue;
        }
        found.push_back(child);
        parents.push_back(child);
        at = next;
      }
    }
  }
  return found;
}

std::vector<pid_t> sessionMembers(pid_t session) {
  std::vector<pid_t> members;
  for (pid_t pid : descendants())
    if (sessionOf(pid) == session) members.push_back(pid);
  return members;
}

// The count of read calls a process has finished (/proc/PID/io), or -1.
long long readCalls(pid_t pid) {
  auto io = readProcFile("/proc/" + std::to_string(pid) + "/io");
  if (!io) return -1;
  auto at = io->find("syscr: ");
  if (at == std::string::npos) return -1;
  long long count = -1;
  std::from_chars(io->data() + at + 7, io->data() + io->size(), count);
  return count;
}

// Whether the thread whose /proc folder is `task` is blocked in a read of the
// terminal `terminal` (a path under /dev/pts), through a descriptor of process
// `pid`.
bool taskBlockedReading(const std::string& task, pid_t pid, const std::string& terminal) {
  auto syscall = readProcFile(task + "/syscall");
  if (!syscall || syscall->empty() || !std::isdigit(static_cast<unsigned char>((*syscall)[0]))) return false;
  const char* at = syscall->data();
  const char* end = at + syscall->size();
  long number = -1;
  auto parsed = std::from_chars(at, end, number);
  if (number != SYS_read && number != SYS_readv && number != SYS_pread64) return false;
  at = parsed.ptr;
  while (at < end && *at == ' ') ++at;
  if (end - at > 2 && at[0] == '0' && at[1] == 'x') at += 2;
  unsigned long fd = 0;
  if (std::from_chars(at, end, fd, 16).ec != std::errc{}) return false;
  char target[256];
  std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  ssize_t length = readlink(link.c_str(), target, sizeof target);
  return length > 0 && std::string_view(target, static_cast<std::size_t>(length)) == terminal;
}

// Whether some thread of `pid` is blocked in a read of the terminal `terminal`.
// The main thread is looked at first: it is the reader of almost every program.
bool blockedReadingTerminal(pid_t pid, const std::string& terminal) {
  std::string base = "/proc/" + std::to_string(pid);
  if (taskBlockedReading(base, pid, terminal)) return true;
  std::error_code error;
  std::filesystem::directory_iterator tasks(base + "/task", error);
  for (; !error && tasks != std::filesystem::directory_iterator(); tasks.increment(error)) {
    if (tasks->path().filename() == std::to_string(pid)) continue;
    if (taskBlockedReading(tasks->path().string(), pid, terminal)) return true;
  }
  return false;
}

// PATH lookup as execvp would do it, done before the fork: the child of a
// threaded process should call nothing that may allocate.
std::string findProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string_view directories = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    auto colon = directories.find(':');
    std::string directory(directories.substr(0, colon));
    if (directory.empty()) directory = ".";
    std::string candidate = directory + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) return name;
    directories.remove_prefix(colon + 1);
  }
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t wrote = write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
}

// Where the program's standard streams go: the child's end (a terminal's slave,
// or for pipes the reading end of its input and the writing end of its output),
// and the check's: `output` to read what it writes, `input` to type into, and
// `name`, what /proc shows for the child's standard input.
struct Channel {
  bool terminal = true;
  int childInput = -1, childOutput = -1;  // the same descriptor for a terminal
  int output = -1, input = -1;            // the same descriptor for a terminal
  std::string name;
};

void closeChannel(Channel& channel) {
  for (int* fd : {&channel.childInput, &channel.childOutput, &channel.output, &channel.input}) {
    if (*fd < 0) continue;
    int closing = *fd;
    for (int* same : {&channel.childInput, &channel.childOutput, &channel.output, &channel.input})
      if (*same == closing) *same = -1;
    close(closing);
  }
}

std::optional<Channel> openTerminal() {
  Channel terminal;
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return std::nullopt;
  char name[128];
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
    close(master);
    return std::nullopt;
  }
  terminal.name = name;
  int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    close(master);
    return std::nullopt;
  }
  terminal.output = terminal.input = master;
  terminal.childInput = terminal.childOutput = slave;
  // A terminal as a console has it, but raw on the way out: no echo of what is
  // typed (the transcript is the program's output alone), and no output
  // processing, so that a "\n" the program writes stays "\n" and its "\r\n" stays
  // "\r\n". Lines are typed whole (canonical input), Ctrl-D ends input.
  termios modes{};
  tcgetattr(slave, &modes);
  modes.c_lflag |= ICANON | ISIG;
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
  modes.c_cc[VEOF] = 4;
  tcsetattr(slave, TCSANOW, &modes);
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  ioctl(slave, TIOCSWINSZ, &size);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  return terminal;
}

// Two pipes, for a program under Wine: in a terminal Wine's console reads the
// keys itself whether the program waits or not, and draws the screen with escape
// sequences and its own echo; from a pipe the program's own thread reads.
std::optional<Channel> openPipes() {
  Channel pipes;
  pipes.terminal = false;
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return std::nullopt;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return std::nullopt;
  }
  pipes.childInput = in[0];
  pipes.input = in[1];
  pipes.output = out[0];
  pipes.childOutput = out[1];
  char target[256];
  ssize_t length = readlink(("/proc/self/fd/" + std::to_string(in[0])).c_str(), target, sizeof target);
  if (length > 0) pipes.name.assign(target, static_cast<std::size_t>(length));
  fcntl(pipes.output, F_SETFL, fcntl(pipes.output, F_GETFL) | O_NONBLOCK);
  return pipes;
}

// Moves whatever output is waiting on `master` into `transcript`, up to the cap.
// False once the program has closed its end (or the cap is passed).
bool drain(int master, Transcript& transcript, std::size_t cap, bool& overCap) {
  char buffer[16384];
  for (;;) {
    ssize_t got = read(master, buffer, sizeof buffer);
    if (got > 0) {
      std::size_t room = cap + 1 - std::min(cap + 1, transcript.output.size());
      transcript.output.append(buffer, std::min(room, static_cast<std::size_t>(got)));
      if (transcript.output.size() > cap) {
        transcript.output.resize(cap);
        overCap = true;
        return false;
      }
      continue;
    }
    if (got == 0) return false;  // a pipe: no process has it open any more
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return true;
    return false;  // EIO: no process has the terminal open any more
  }
}

void killSession(pid_t session) {
  kill(-session, SIGKILL);
  // Members that moved to a process group of their own within the session.
  for (pid_t pid : sessionMembers(session)) kill(pid, SIGKILL);
}

void reapSession(pid_t session) {
  // Reap the group's orphans that came back to this process; a member of another
  // group is reaped by the runner's end.
  while (waitpid(-session, nullptr, WNOHANG) > 0) {
  }
}

}  // namespace

void runSetUp() {
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  signal(SIGPIPE, SIG_IGN);
}

void killDescendants() {
  for (int round = 0; round < 8; ++round) {
    auto pids = descendants();
    if (pids.empty()) break;
    for (pid_t pid : pids) kill(pid, SIGKILL);
    while (waitpid(-1, nullptr, 0) > 0) {
    }
  }
}

Transcript runProgram(const std::vector<std::string>& program, const RunRequest& request, const RunLimits& limits) {
  Transcript transcript;
  transcript.end = Transcript::End::notStarted;
  if (program.empty()) return transcript;
  auto terminal = request.pipes ? openPipes() : openTerminal();
  if (!terminal) return transcript;

  // Everything the child needs, made before the fork.
  std::string path = findProgram(program[0]);
  std::vector<char*> argv;
  for (const auto& argument : program) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    closeChannel(*terminal);
    return transcript;
  }

  auto start = Clock::now();
  auto deadline = start + limits.timeout;
  pid_t child = fork();
  if (child == 0) {
    // The child: a session whose controlling terminal is the slave, on 0, 1 and 2
    // (or with no terminal, its pipes there).
    setsid();
    if (terminal->terminal) ioctl(terminal->childInput, TIOCSCTTY, 0);
    dup2(terminal->childInput, 0);
    dup2(terminal->childOutput, 1);
    dup2(terminal->childOutput, 2);
    // Killed if the check itself is (outside the sandbox, whose end ends
    // everything in it, this is what ends a run when the check is interrupted).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // No core files in the scratch folder; default signal dispositions.
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(path.c_str(), argv.data(), environ);
    int error = errno;
    ssize_t ignored = write(report[1], &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  close(report[1]);
  close(terminal->childInput);
  if (terminal->childOutput != terminal->childInput) close(terminal->childOutput);
  terminal->childInput = terminal->childOutput = -1;
  if (child < 0) {
    close(report[0]);
    closeChannel(*terminal);
    return transcript;
  }
  int execError = 0;
  ssize_t got;
  do got = read(report[0], &execError, sizeof execError);
  while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got > 0) {
    waitpid(child, nullptr, 0);
    closeChannel(*terminal);
    transcript.status = execError;
    return transcript;  // notStarted, with errno as the status
  }

  transcript.end = Transcript::End::busy;
  const pid_t session = child;
  // The program's end as an event beside its output (Linux 5.3 and later); without
  // it, the end is looked for at each pause.
  int exitEvent = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  bool reaped = false;
  bool open = true;
  bool overCap = false;
  bool look = false;  // whether to look for a wait now, before sleeping
  std::vector<std::pair<pid_t, long long>> typedAt;  // read counts when the last line was typed
  // Pauses between looks at /proc: short while the program answers at once (a
  // prompt's output, the next read), longer once it has been quiet for a while
  // (computing, or a busy program), so that a long run costs little processor time.
  const auto firstPause = std::chrono::microseconds(50);
  const auto longestPause = std::chrono::microseconds(1000);
  const auto quietPause = std::chrono::microseconds(10'000);
  const auto quietAfter = std::chrono::milliseconds(100);
  auto pause = firstPause;
  auto lastEvent = start;

  for (;;) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      reaped = true;
      drain(terminal->output, transcript, limits.outputCap, overCap);
      if (overCap) {
        transcript.end = Transcript::End::outputLimit;
      } else if (WIFSIGNALED(status)) {
        transcript.end = Transcript::End::signalled;
        transcript.status = WTERMSIG(status);
      } else {
        transcript.end = Transcript::End::exited;
        transcript.status = WEXITSTATUS(status);
      }
      break;
    }

    if (look) {
      // Is some member of the session blocked reading the terminal, having taken
      // what was typed last?
      look = false;
      pid_t reader = 0;
      auto members = sessionMembers(session);
      for (pid_t pid : members) {
        // The count first, then the call: a read seen blocked after a count that
        // has moved on began after that count, so it is not the read that took the
        // last line (which, just woken, may still show as blocked).
        long long calls = readCalls(pid);
        if (!blockedReadingTerminal(pid, terminal->name)) continue;
        auto before =
            std::find_if(typedAt.begin(), typedAt.end(), [&](const auto& entry) { return entry.first == pid; });
        if (before != typedAt.end() && calls <= before->second) continue;
        reader = pid;
        break;
      }
      if (reader != 0) {
        // The program waits: everything it wrote before is out (a read of the
        // master first moves what the kernel still holds for it).
        drain(terminal->output, transcript, limits.outputCap, overCap);
        if (overCap) {
          transcript.end = Transcript::End::outputLimit;
          break;
        }
        transcript.waits.push_back(transcript.output.size());
        typedAt.clear();
        for (pid_t pid : members) typedAt.emplace_back(pid, readCalls(pid));
        if (transcript.entriesGiven < request.entries.size()) {
          // Enter as the terminal gives it, or as Windows' console does.
          writeAll(terminal->input, request.entries[transcript.entriesGiven] + (terminal->terminal ? "\n" : "\r\n"));
          ++transcript.entriesGiven;
        } else if (request.endOfInput && !transcript.endOfInputGiven) {
          // Ctrl-D at the start of a line; for pipes, the writing end closed.
          if (terminal->terminal) {
            writeAll(terminal->input, "\x04");
          } else {
            close(terminal->input);
            terminal->input = -1;
          }
          transcript.endOfInputGiven = true;
        } else {
          transcript.end = Transcript::End::waiting;
          break;
        }
        pause = firstPause;
        lastEvent = Clock::now();
      }
    }

    auto now = Clock::now();
    if (now >= deadline) {
      drain(terminal->output, transcript, limits.outputCap, overCap);
      transcript.end = overCap ? Transcript::End::outputLimit : Transcript::End::busy;
      break;
    }
    // Sleep until output, the end, or the pause is over.
    auto wait = std::min<Clock::duration>(pause, deadline - now);
    auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
    timespec interval{static_cast<time_t>(nanoseconds / 1'000'000'000), static_cast<long>(nanoseconds % 1'000'000'000)};
    pollfd watch[2];
    nfds_t count = 0;
    if (open) watch[count++] = {terminal->output, POLLIN, 0};
    if (exitEvent >= 0) watch[count++] = {exitEvent, POLLIN, 0};
    int ready = ppoll(watch, count, &interval, nullptr);
    if (ready > 0 && open && watch[0].revents != 0) {
      std::size_t before = transcript.output.size();
      open = drain(terminal->output, transcript, limits.outputCap, overCap);
      if (overCap) {
        transcript.end = Transcript::End::outputLimit;
        break;
      }
      if (transcript.output.size() != before) {
        // Output: the program most often waits right after it (a prompt).
        look = true;
        pause = firstPause;
        lastEvent = Clock::now();
        continue;
      }
    }
    if (ready == 0) {
      look = true;
      pause = std::min(pause * 2, now - lastEvent > quietAfter ? quietPause : longestPause);
    }
  }

  if (exitEvent >= 0) close(exitEvent);
  killSession(session);
  if (!reaped) waitpid(child, nullptr, 0);
  reapSession(session);
  closeChannel(*terminal);
  return transcript;
}

}  // namespace series_solver::check
