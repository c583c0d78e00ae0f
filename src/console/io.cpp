/*
 * Moves bytes between callers and a sink or source function, with one buffer for each direction.
 * Written text gathers until the buffer fills, a line ends or a tied input needs more bytes, and
 * the first sink error is kept. Reading peeks at a character, then takes it, serving given-back
 * characters before buffered ones.
 */
#include "console/io.h"

#include <algorithm>
#include <cstring>

namespace series_solver {

Output makeOutput(WriteFunction sink, std::size_t capacity) {
  Output out;
  out.sink = std::move(sink);
  out.buffer.resize(capacity);
  return out;
}

void flushOutput(Output& out) {
  if (out.used == 0) return;
  const std::span<const char> pending(out.buffer.data(), out.used);
  // Reset even after a failure, so the buffer has room again and lost bytes are not retried.
  out.used = 0;
  if (out.error == 0) out.error = out.sink(pending);
}

void writeThrough(Output& out, std::span<const char> bytes) {
  // Pending bytes were written earlier, so they must go out first.
  flushOutput(out);
  if (out.error == 0 && !bytes.empty()) out.error = out.sink(bytes);
}

void writeText(Output& out, std::string_view text) {
  while (!text.empty() && out.error == 0) {
    if (out.used == out.buffer.size()) flushOutput(out);
    // With 10 bytes free, a 25-byte text is split: 10 now, the rest after a flush.
    const std::size_t chunk = std::min(text.size(), out.buffer.size() - out.used);
    std::memcpy(out.buffer.data() + out.used, text.data(), chunk);
    out.used += chunk;
    text.remove_prefix(chunk);
  }
}

void writeLineEnd(Output& out) {
  if (out.error != 0) {
    // Text is dropped after a failure, but a line end is still offered to the sink,
    // as a stream would; the first error is the one kept.
    static constexpr char kLineFeed[] = {'\n'};
    out.sink(kLineFeed);
    return;
  }
  if (out.used == out.buffer.size()) flushOutput(out);
  out.buffer[out.used++] = '\n';
  flushOutput(out);
}

Input makeInput(ReadFunction source, Output* tie, std::size_t capacity) {
  Input in;
  in.source = std::move(source);
  in.tie = tie;
  in.buffer.resize(capacity);
  return in;
}

int peekChar(Input& in) {
  // The cast keeps byte 0xFF at 255, distinct from kEndOfInput (-1).
  if (!in.givenBack.empty()) return static_cast<unsigned char>(in.givenBack.back());
  if (in.next == in.end) {
    if (in.sourceEnded) return kEndOfInput;
    if (in.tie != nullptr) flushOutput(*in.tie);
    in.next = 0;
    in.end = in.source(in.buffer);
    if (in.end == 0) {
      in.sourceEnded = true;
      return kEndOfInput;
    }
  }
  return static_cast<unsigned char>(in.buffer[in.next]);
}

void takeChar(Input& in) {
  // Same order as peekChar, so the character taken is the one peeked; at end of input nothing
  // changes.
  if (!in.givenBack.empty()) {
    in.givenBack.pop_back();
  } else if (in.next < in.end) {
    ++in.next;
  }
}

// Last in, first out: to restore "e+", give back '+' and then 'e'.
void unreadChar(Input& in, char c) { in.givenBack.push_back(c); }

}  // namespace series_solver
