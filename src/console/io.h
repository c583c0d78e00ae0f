// Buffered console input and output that a test can supply.
//
// Input reads from a function (the process's standard input, or a string in a
// test) and keeps its own stack of characters given back, so that a failed read can
// return every character it took. Output collects bytes in a buffer and hands them
// to a function in large blocks; a line end flushes.
#pragma once

#include <cassert>
#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace series_solver {

// Fills the buffer with the next bytes of input, blocking until at least one is
// available; returns how many, 0 at end of input (or when reading failed). Once it
// has returned 0 it is not called again.
using ReadFunction = std::function<std::size_t(std::span<char> buffer)>;

// Writes all of the bytes; returns 0, or an errno value when the destination failed.
using WriteFunction = std::function<int(std::span<const char> bytes)>;

struct Output {
  WriteFunction sink;
  std::vector<char> buffer;  // its size is the capacity; `used` bytes are pending
  std::size_t used = 0;
  int error = 0;  // the first failure of the sink; from then on text is dropped
};

Output makeOutput(WriteFunction sink, std::size_t capacity = std::size_t{1} << 16);

// Appends text (dropped once the sink has failed).
void writeText(Output& out, std::string_view text);
// Appends a line feed and flushes.
void writeLineEnd(Output& out);
// Hands every pending byte to the sink.
void flushOutput(Output& out);
// Hands the pending bytes and then `bytes` to the sink, without copying `bytes`
// into the buffer: for large blocks of text that the caller keeps (dropped once
// the sink has failed).
void writeThrough(Output& out, std::span<const char> bytes);

// Room for at most `size` bytes (no more than the capacity) at the end of the
// pending output; the caller writes there and passes the end of what it wrote to
// commitOutput. Lets a writer format straight into the buffer.
inline char* reserveOutput(Output& out, std::size_t size) {
  assert(size <= out.buffer.size());
  if (out.buffer.size() - out.used < size) flushOutput(out);
  return out.buffer.data() + out.used;
}

inline void commitOutput(Output& out, const char* end) {
  assert(end >= out.buffer.data() + out.used && end <= out.buffer.data() + out.buffer.size());
  if (out.error == 0) out.used = static_cast<std::size_t>(end - out.buffer.data());
}

inline bool outputFailed(const Output& out) { return out.error != 0; }

inline constexpr int kEndOfInput = -1;

struct Input {
  ReadFunction source;
  Output* tie = nullptr;  // flushed before the source is asked for more bytes
  std::vector<char> buffer;
  std::size_t next = 0;  // buffer[next, end) is read but not yet taken
  std::size_t end = 0;
  // The source has reported end of input. A terminal would answer another read by
  // waiting for the user again, so the end, once seen, stays seen.
  bool sourceEnded = false;
  std::vector<char> givenBack;  // characters returned by unreadChar, the last on top
};

// Input from `source`; when `tie` is given, that output is flushed whenever the
// input is about to wait for the source, so that a prompt is out while the user
// types the answer.
Input makeInput(ReadFunction source, Output* tie = nullptr, std::size_t capacity = std::size_t{1} << 16);

// The next character (0..255) without taking it, or kEndOfInput. Blocks, after
// flushing the tied output, when nothing is waiting.
int peekChar(Input& in);
// Takes the character that peekChar just returned.
void takeChar(Input& in);
// Returns a taken character to the input; the next peekChar sees it.
void unreadChar(Input& in, char c);

}  // namespace series_solver
