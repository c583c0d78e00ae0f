#include "check/transcript.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>
#include <string_view>

#include "console/dialogue.h"
#include "console/io.h"

namespace series_solver::check {

namespace {

// Appends bytes to the transcript, each "\n" as "\r\n" for the Windows build;
// past `cap` bytes in all, cuts it there, marks it ended at the output limit and
// returns EFBIG, which ends the dialogue's output; else returns 0.
int record(Transcript& transcript, LineEnds ends, std::size_t cap, std::span<const char> bytes) {
  if (transcript.end == Transcript::End::outputLimit) return EFBIG;
  const std::string_view text(bytes.data(), bytes.size());
  if (ends == LineEnds::lf) {
    // One byte past the cap at most, which tells that it was passed.
    const std::size_t room = cap - std::min(cap, transcript.output.size());
    transcript.output.append(text.substr(0, room >= text.size() ? text.size() : room + 1));
  } else {
    for (const char c : text) {
      if (transcript.output.size() > cap) break;
      if (c == '\n') transcript.output.push_back('\r');
      transcript.output.push_back(c);
    }
  }
  if (transcript.output.size() <= cap) return 0;
  transcript.output.resize(cap);
  transcript.end = Transcript::End::outputLimit;
  return EFBIG;
}

}  // namespace

Transcript expectedTranscript(const std::vector<std::string>& entries, LineEnds ends, std::size_t cap) {
  Transcript transcript;
  // Both streams go to the one transcript; each hands over its bytes when it flushes,
  // so the order is the order in which a terminal would show them.
  Output out = makeOutput([&](std::span<const char> bytes) { return record(transcript, ends, cap, bytes); });
  Output err = makeOutput([&](std::span<const char> bytes) { return record(transcript, ends, cap, bytes); }, 256);
  // The input asks its source only when it has nothing left to give: that is where
  // a program on a terminal waits for the user, who then types one line.
  std::string pending;  // the line being handed over, when larger than the buffer
  std::size_t pendingNext = 0;
  Input in = makeInput(
      [&](std::span<char> buffer) -> std::size_t {
        if (pendingNext == pending.size()) {
          // Cut at the output limit, a run is stopped there: it waits no more.
          if (transcript.end == Transcript::End::outputLimit) return 0;
          transcript.waits.push_back(transcript.output.size());
          if (transcript.entriesGiven == entries.size()) {
            transcript.endOfInputGiven = true;
            return 0;
          }
          pending = entries[transcript.entriesGiven++];
          pending.push_back('\n');
          pendingNext = 0;
        }
        // A terminal hands over a long line in pieces, none of them a new wait.
        const std::size_t size = std::min(buffer.size(), pending.size() - pendingNext);
        std::memcpy(buffer.data(), pending.data() + pendingNext, size);
        pendingNext += size;
        return size;
      },
      &out);
  const int status = runDialogue(in, out, err);
  flushOutput(err);
  flushOutput(out);
  if (transcript.end == Transcript::End::outputLimit) return transcript;
  transcript.status = status;
  transcript.end = Transcript::End::exited;
  return transcript;
}

std::string screenText(const Transcript& run, const std::vector<std::string>& entries) {
  std::string screen;
  screen.reserve(run.output.size() + 64);
  std::size_t from = 0;
  for (std::size_t wait = 0; wait < run.waits.size() && wait < run.entriesGiven && wait < entries.size(); ++wait) {
    const std::size_t at = std::clamp(run.waits[wait], from, run.output.size());
    screen.append(run.output, from, at - from);
    screen += entries[wait];
    screen += '\n';
    from = at;
  }
  screen.append(run.output, from);
  return screen;
}

}  // namespace series_solver::check
