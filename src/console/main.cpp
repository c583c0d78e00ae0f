// The program entry: binds the dialogue to the process's standard input, output
// and error, and ends the process with the dialogue's status.
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <span>

#include "console/dialogue.h"
#include "console/io.h"

#ifdef _WIN32
#include <io.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace {

using series_solver::Input;
using series_solver::Output;

#ifdef _WIN32
// The C runtime's descriptors in text mode: "\r\n" typed arrives as "\n", and a
// written "\n" reaches the console as its line end.
long long readSome(int fd, char* data, std::size_t size) {
  return _read(fd, data, static_cast<unsigned>(size));
}
long long writeSome(int fd, const char* data, std::size_t size) {
  return _write(fd, data, static_cast<unsigned>(size));
}
bool waitUntilReadable(int) { return false; }
bool waitUntilWritable(int) { return false; }
#else
long long readSome(int fd, char* data, std::size_t size) { return read(fd, data, size); }
long long writeSome(int fd, const char* data, std::size_t size) { return write(fd, data, size); }
// A descriptor left non-blocking by whoever started us reports EAGAIN when it has
// nothing to read or no room to write; then we wait for it as a blocking one would.
bool waitFor(int fd, short event) {
  pollfd request{fd, event, 0};
  // Defensive: with no signal handler installed, Linux restarts an endless poll
  // after any signal, so EINTR cannot come here; kept for systems that do not.
  return poll(&request, 1, -1) >= 0 || errno == EINTR;
}
bool waitUntilReadable(int fd) { return waitFor(fd, POLLIN); }
bool waitUntilWritable(int fd) { return waitFor(fd, POLLOUT); }
#endif

#ifdef __wasi__
// In the page, its runtime (web/worker.js) takes what the dialogue read and
// computed for the plot and the table of coefficients: N, y(0), y'(0) and the
// computed coefficients, whose memory it copies during the call. The page's side
// of this import, and of the record it makes, is web/dialogue_record.js.
extern "C" __attribute__((import_module("series_solver"), import_name("dialogue_record"))) void
reportDialogueRecord(std::int32_t termCount, float y0, float dy0, const float* computed, std::size_t computedCount);

void reportToPage(const series_solver::DialogueRecord& record) {
  reportDialogueRecord(record.termCount, record.y0, record.dy0, record.coefficients->computed.data(),
                       record.coefficients->computedCount);
}
constexpr series_solver::DialogueObserver kObserver = reportToPage;
#else
constexpr series_solver::DialogueObserver kObserver = nullptr;
#endif

// EINTR comes even though no signal handler is installed: a socket with a time
// limit (SO_RCVTIMEO, SO_SNDTIMEO) fails a blocked read or write with it when the
// process is stopped and continued (Linux's signal(7)). Both are then tried again.
std::size_t readInput(int fd, std::span<char> buffer) {
  for (;;) {
    const long long got = readSome(fd, buffer.data(), buffer.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR || (errno == EAGAIN && waitUntilReadable(fd))) continue;
    // A read error ends the input like end of file does.
    return 0;
  }
}

int writeAll(int fd, std::span<const char> bytes) {
  while (!bytes.empty()) {
    const long long written = writeSome(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes = bytes.subspan(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN && waitUntilWritable(fd)) {
      continue;
    } else {
      return written < 0 ? errno : EIO;
    }
  }
  return 0;
}

}  // namespace

int main() {
#ifdef SIGPIPE
  // A closed reader of standard output is a failed write to report, not a reason
  // to die by a signal.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  Output out = series_solver::makeOutput([](std::span<const char> bytes) { return writeAll(1, bytes); });
  Output err = series_solver::makeOutput([](std::span<const char> bytes) { return writeAll(2, bytes); }, 256);
  // Standard input tied to standard output: what is pending goes out before the
  // program waits for input.
  Input in = series_solver::makeInput([](std::span<char> buffer) { return readInput(0, buffer); }, &out);
  return series_solver::runDialogue(in, out, err, kObserver);
}
