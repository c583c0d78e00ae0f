#include "check/transcript.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "console/dialogue.h"
#include "console/io.h"

namespace series_solver::check {

namespace {

// Appends bytes to the transcript, each "\n" as "\r\n" for the Windows build.
void record(Transcript& transcript, LineEnds ends, std::span<const char> bytes) {
  const std::string_view text(bytes.data(), bytes.size());
  if (ends == LineEnds::lf) {
    transcript.output.append(text);
    return;
  }
  for (const char c : text) {
    if (c == '\n') transcript.output.push_back('\r');
    transcript.output.push_back(c);
  }
}

}  // namespace

Transcript expectedTranscript(const std::vector<std::string>& entries, LineEnds ends) {
  Transcript transcript;
  // Both streams go to the one transcript; each hands over its bytes when it flushes,
  // so the order is the order in which a terminal would show them.
  Output out = makeOutput([&](std::span<const char> bytes) {
    record(transcript, ends, bytes);
    return 0;
  });
  Output err = makeOutput(
      [&](std::span<const char> bytes) {
        record(transcript, ends, bytes);
        return 0;
      },
      256);
  // The input asks its source only when it has nothing left to give: that is where
  // a program on a terminal waits for the user, who then types one line.
  std::string pending;  // the line being handed over, when larger than the buffer
  std::size_t pendingNext = 0;
  Input in = makeInput(
      [&](std::span<char> buffer) -> std::size_t {
        if (pendingNext == pending.size()) {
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
  transcript.status = runDialogue(in, out, err);
  flushOutput(err);
  flushOutput(out);
  transcript.end = Transcript::End::exited;
  return transcript;
}

}  // namespace series_solver::check
